/*
 * Feeds byte strings to the record file reader and compares the records it hands to the callback,
 * the questions it asks and its return value; then does the reverse for the writer. A record in
 * the file is a key, a two-byte length with the low byte first, and that many bytes of data. The
 * profile sets the key width, the highest number and the message for damage, while a scripted
 * asker plays the user. One test writes a list and reads it back, so both directions have to agree
 * on the format.
 */
#include "common/core/recordfile.h"

#include "support/scriptedasker.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kezo;

namespace {

// Zero bytes, as in the length {4, 0}, have to be built this way: a plain string literal would end
// at the zero when converted to a string.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

const StringTable kTexts{{415, "Čtení za koncem souboru"}, {438, "Pokračovat?"},
                         {439, "Chybné nebo příliš velké číslo!"}, {447, "Chyba v databázi cílů"},
                         {448, "Chyba v databázi zastávek"}, {449, "Načteno pouze po číslo $"}};

// The flag for unnumbered records also picks the damage message, 447 with it and 448 without, so
// the expected texts show which profile was in force.
RecordFileProfile profile(int digits, bool unnumbered, int maxNumber = 9999)
{
    RecordFileProfile p;
    p.keyDigits = digits;
    p.unnumbered = unnumbered;
    p.maxNumber = maxNumber;
    p.strings = &kTexts;
    p.damagedText = unnumbered ? 447 : 448;
    return p;
}

using Records = std::vector<std::pair<std::string, std::string>>;

struct ReadCase {
    const char* name;
    RecordFileProfile profile;
    std::string bytes;
    // With no scripted reply left, the asker's answer lets the reading go on, as "badNumberYes"
    // relies on.
    std::vector<Reply> replies;
    bool ok;
    Records records;
    std::vector<std::string> texts;
};

class RecordFileRead : public testing::TestWithParam<ReadCase> {};

} // namespace

TEST_P(RecordFileRead, YieldsRecordsAndReportsDamage)
{
    const ReadCase& c = GetParam();
    test::ScriptedAsker asker;
    asker.replies.assign(c.replies.begin(), c.replies.end());
    ProgressHost host;
    Records got;
    EXPECT_EQ(readRecordFile(c.bytes, c.profile, asker, host,
                             [&](const std::string& k, std::string t) { got.emplace_back(k, std::move(t)); }, {}),
              c.ok);
    EXPECT_EQ(got, c.records);
    EXPECT_EQ(asker.texts, c.texts);
}

// Four bytes ending in CR, hence the length {4, 0} in front of it throughout.
const std::string rec = B({0xE3, 0xB1, 'A', 0x0D});

// Three-character keys come out widened to four: "123" as "0123" and "XXX" as "XXXX". In
// "firstLineOnly" the length 6 covers the 4 bytes of rec plus "Eq", of which only rec is
// delivered, while the single byte 'B' comes out as "B\r". Records read before the damage are
// kept, and the message names the last good key, or "..." when there was none.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordFileRead,
    testing::Values(
        // the third key holds a letter: the first two stay, 449 names the second
        ReadCase{"letterInKey", profile(4, false), "0001" + B({4, 0}) + rec + "0002" + B({4, 0}) + rec + "12A4" +
                                                       B({4, 0}) + rec, {}, false,
                 {{"0001", rec}, {"0002", rec}},
                 {"Chyba v databázi zastávek\rNačteno pouze po číslo 0002"}},
        // a bad key byte counts before the file's end
        ReadCase{"letterInCutKey", profile(4, false), "12A", {}, false, {},
                 {"Chyba v databázi zastávek\rNačteno pouze po číslo ..."}},
        ReadCase{"threeCharacterKeys", profile(3, true, 999), "123" + B({4, 0}) + rec + "XXX" + B({4, 0}) + rec, {},
                 true, {{"0123", rec}, {"XXXX", rec}}, {}},
        ReadCase{"xInANumber", profile(3, true, 999), "1X3" + B({4, 0}) + rec, {}, false, {},
                 {"Chyba v databázi cílů\rNačteno pouze po číslo ..."}},
        ReadCase{"xNotAllowed", profile(3, false, 999), "XXX" + B({4, 0}) + rec, {}, false, {},
                 {"Chyba v databázi zastávek\rNačteno pouze po číslo ..."}},
        // an equivalent behind the CR is dropped, a record without CR gets one, length 0 adds nothing
        ReadCase{"firstLineOnly", profile(4, false),
                 "0001" + B({6, 0}) + rec + "Eq" + "0002" + B({1, 0, 'B'}) + "0003" + B({0, 0}), {}, true,
                 {{"0001", rec}, {"0002", "B\r"}}, {}},
        ReadCase{"cutInData", profile(4, false), "0001" + B({4, 0}) + rec + "0002" + B({4, 0, 'A'}), {}, false,
                 {{"0001", rec}}, {"Čtení za koncem souboru"}},
        ReadCase{"cutInLength", profile(4, false), "0001" + B({4}), {}, false, {}, {"Čtení za koncem souboru"}},
        ReadCase{"badNumberYes", profile(4, true, 999), "1234" + B({4, 0}) + rec + "0012" + B({4, 0}) + rec, {},
                 true, {{"0012", rec}}, {"Chybné nebo příliš velké číslo!\r[1234]\rPokračovat?"}},
        ReadCase{"badNumberNo", profile(4, true, 999), "1234" + B({4, 0}) + rec + "0012" + B({4, 0}) + rec,
                 {Reply::No}, false, {}, {"Chybné nebo příliš velké číslo!\r[1234]\rPokračovat?"}},
        ReadCase{"empty", profile(4, false), "", {}, true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordFileWrite, KeysByWidthEquivalentsByPolicy)
{
    ItemList items;
    items.insert("0123", rec + "Eq");
    // An empty record leaves no bytes in any of the outputs below, not even its key.
    items.insert("0200", "");
    items.insert("XXXX", rec);
    RecordFileProfile p = profile(3, true, 999);
    EXPECT_EQ(recordFileBytes(items, p).bytes, "123" + B({6, 0}) + rec + "Eq" + "XXX" + B({4, 0}) + rec);
    // Cutting drops what follows the CR, so the length of the first record falls from 6 to 4.
    p.cutEquivalents = true;
    EXPECT_EQ(recordFileBytes(items, p).bytes, "123" + B({4, 0}) + rec + "XXX" + B({4, 0}) + rec);
    p.keyDigits = 4;
    EXPECT_EQ(recordFileBytes(items, p).bytes, "0123" + B({4, 0}) + rec + "XXXX" + B({4, 0}) + rec);

    // what is written reads back
    test::ScriptedAsker asker;
    ProgressHost host;
    Records got;
    p.keyDigits = 3;
    EXPECT_TRUE(readRecordFile(recordFileBytes(items, p).bytes, p, asker, host,
                               [&](const std::string& k, std::string t) { got.emplace_back(k, std::move(t)); }, {}));
    EXPECT_EQ(got, (Records{{"0123", rec}, {"XXXX", rec}}));

    // Inserted last, because a key that needs four digits does not fit the three-digit files
    // written above.
    items.insert("1000", rec);
    EXPECT_EQ(firstKeyTooWide(items, p), "1000");
    EXPECT_EQ(firstKeyTooWide(items, profile(4, true)), "");
}

TEST(RecordFileStop, EndsBeforeTheNextRecordAndNamesCompareInAnyCase)
{
    test::ScriptedAsker asker;
    ProgressHost host;
    // Set before the call, so the reader meets the stop ahead of its first record. A stop is not a
    // failure: the result is still true.
    host.StopImport = true;
    int taken = 0;
    EXPECT_TRUE(readRecordFile("0001" + B({4, 0}) + rec, profile(4, false), asker, host,
                               [&](const std::string&, std::string) { ++taken; }, {}));
    EXPECT_EQ(taken, 0);
    EXPECT_TRUE(endsWithLower("a/B.CiL", ".cil"));
    // The name is shorter than the ending, which must give false.
    EXPECT_FALSE(endsWithLower("cil", ".cil"));
}
