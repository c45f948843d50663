/*
 * Checks what happens at the edges of what the formats can hold, chiefly the two-byte length word
 * that ends at 65535. Writers refuse a whole list and report the first key or record that does not
 * fit, while readers ask whether to skip the offending record and go on. The same long strings are
 * run through the list check, the record builder, the record file reader and the text import, so
 * that all of them draw the line at the same byte. Two smaller groups cover font glyphs at
 * unusable codes and the ending added to a PDF name.
 */
#include "common/core/recordlimits.h"

#include "common/core/fontfile.h"
#include "common/core/printlayout.h"
#include "common/core/recordfile.h"
#include "common/core/textimport.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {

const StringTable kTexts{{438, "Pokračovat?"},
                         {439, "Chybné nebo příliš velké číslo!"},
                         {441, "Vynechány znaky s kódy řídicích znaků: $"},
                         {443, "Záznam $ je delší než 65535 bajtů"},
                         {444, "Řádek $"},
                         {448, "Chyba v databázi zastávek"},
                         {449, "Načteno pouze po číslo $"}};

// Low byte first, so 2 gives 02 00. The value must not exceed 0xFFFF, since higher bits are lost
// in the casts.
std::string le16(size_t n)
{
    // The braces make a string of these two characters; with parentheses the first would be taken
    // as a repeat count.
    return {char(n & 0xFF), char(n >> 8)};
}

ItemList listOf(std::initializer_list<std::pair<const char*, std::string>> entries)
{
    ItemList l;
    for (const auto& [key, data] : entries)
        l.insert(key, data);
    return l;
}

RecordFileProfile profile(int digits, int maxNumber = 9999)
{
    RecordFileProfile p;
    p.keyDigits = digits;
    p.maxNumber = maxNumber;
    p.strings = &kTexts;
    return p;
}

// 0xFFFE letters and the CR make 65535 bytes, so one byte more is enough to fail.
const std::string kLongest = std::string(0xFFFE, 'A') + '\r'; // exactly what a length word can say
const std::string kTooLong = std::string(70002, 'A') + '\r';

} // namespace

TEST(RecordLimits, WritersFindTheFirstKeyOrRecordThatDoesNotFit)
{
    // "one byte over" and "the cut equivalent makes it fit" use the same data: the "E" behind the
    // CR brings it to 65536 bytes, and cutting it returns it to 65535. The wide key "1234" raises
    // no fault when its record is empty, because nothing would be written for it.
    struct Case {
        const char* name;
        ItemList list;
        size_t keyChars;
        bool cut;
        int textId;
        const char* key;
    } cases[] = {
        {"all fit", listOf({{"0999", "A\r"}, {"XXXX", "B\r"}, {"0001", kLongest}}), 3, false, 0, ""},
        {"four digits in three", listOf({{"0234", "A\r"}, {"1234", "B\r"}}), 3, false, 439, "1234"},
        {"four digits in four", listOf({{"1234", "B\r"}}), 4, false, 0, ""},
        {"record too long", listOf({{"0001", "A\r"}, {"0002", kTooLong}}), 4, false, 443, "0002"},
        {"one byte over", listOf({{"0007", kLongest + "E"}}), 4, false, 443, "0007"},
        {"the cut equivalent makes it fit", listOf({{"0007", kLongest + "E"}}), 4, true, 0, ""},
        {"empty records are not written", listOf({{"1234", ""}}), 3, false, 0, ""},
    };
    for (const Case& c : cases) {
        const RecordListFault f = checkRecordList(c.list, c.keyChars, c.cut);
        EXPECT_EQ(f.textId, c.textId) << c.name;
        EXPECT_EQ(f.key, c.key) << c.name;
        // the builder refuses the same lists itself and then makes nothing: no record is ever left out unsaid
        const RecordBytes built = buildRecords(c.list, c.keyChars, c.cut);
        EXPECT_EQ(built.fault.textId, c.textId) << c.name;
        EXPECT_EQ(built.fault.key, c.key) << c.name;
        // Output is empty in just two situations: the list was refused, or its single record was
        // empty.
        EXPECT_EQ(built.bytes.empty(), c.textId != 0 || (c.list.count() == 1 && c.list.data(0).empty())) << c.name;
    }
    // "0999" loses its leading zero to fit three characters, "XXXX" shrinks to "XXX", and the
    // empty "0500" leaves no trace.
    const RecordBytes built = buildRecords(listOf({{"0999", "A\r"}, {"0500", ""}, {"XXXX", "B\r"}}), 3, false);
    EXPECT_EQ(built.bytes, "999" + le16(2) + "A\r" + "XXX" + le16(2) + "B\r");
    // The two faults place the key differently: 439 adds it in brackets on a line of its own, 443
    // puts it where the text has its $.
    EXPECT_EQ(recordFaultText(&kTexts, {439, "1234"}), "Chybné nebo příliš velké číslo!\r[1234]");
    EXPECT_EQ(recordFaultText(&kTexts, {443, "0002"}), "Záznam 0002 je delší než 65535 bajtů");
    // "XXXX" does not count as too wide for three characters, although it has four.
    EXPECT_EQ(firstKeyWiderThan(listOf({{"0999", "A\r"}, {"1000", "B\r"}, {"XXXX", "C\r"}}), 3), "1000");
    EXPECT_EQ(firstKeyWiderThan(listOf({{"0999", "A\r"}, {"XXXX", "C\r"}}), 3), "");
}

TEST(RecordLimits, ARecordFileIsRefusedNeverCut)
{
    // the longest record is written whole with its length word FF FF
    const ItemList longest = listOf({{"0001", kLongest}});
    const RecordBytes whole = recordFileBytes(longest, profile(4));
    EXPECT_FALSE(whole.refused());
    EXPECT_EQ(whole.bytes, "0001" + le16(0xFFFF) + kLongest);

    // the builder itself refuses, so no caller can write the list short of a record
    const ItemList tooLong = listOf({{"0001", kTooLong}, {"0002", "B\r"}});
    const RecordBytes refused = recordFileBytes(tooLong, profile(4));
    EXPECT_EQ(recordFileRefusalText(refused, profile(4)), "Záznam 0001 je delší než 65535 bajtů");
    EXPECT_EQ(refused.bytes, "");

    const ItemList wide = listOf({{"0234", "A\r"}, {"1234", "B\r"}});
    EXPECT_EQ(recordFileRefusalText(recordFileBytes(wide, profile(3, 999)), profile(3, 999)),
              "Chybné nebo příliš velké číslo!\r[1234]");
    // The same list passes once four digits are allowed, so the refusal above came from the key
    // width alone.
    EXPECT_FALSE(recordFileBytes(wide, profile(4)).refused());
}

TEST(RecordLimits, ARecordFileRecordThatItsCRWouldTakePastTheLengthWordIsAsked)
{
    // 65535 bytes without a CR: reading adds one
    const std::string bytes = "0001" + le16(0xFFFF) + std::string(0xFFFF, 'A') + "0002" + le16(2) + "B\r";
    for (const Reply answer : {Reply::Yes, Reply::No}) {
        test::ScriptedAsker asker;
        asker.replies = {answer};
        ProgressHost host;
        std::vector<std::string> keys;
        const bool ok = readRecordFile(bytes, profile(4), asker, host,
                                       [&](const std::string& key, std::string) { keys.push_back(key); },
                                       "/data/stops.zst");
        EXPECT_EQ(ok, answer == Reply::Yes);
        ASSERT_EQ(asker.texts.size(), 1u);
        EXPECT_EQ(asker.texts[0], "Záznam 0001 je delší než 65535 bajtů\r/data/stops.zst\rPokračovat?");
        EXPECT_EQ(keys, answer == Reply::Yes ? std::vector<std::string>{"0002"} : std::vector<std::string>{});
    }
}

namespace {

struct LongRowCase {
    const char* name;
    TextFileLayout layout;
    std::string bytes;
    // Counted from 1 and including empty rows: in the line layout the blank second row puts the
    // long one at 3.
    int line; // of the long record
};

} // namespace

TEST(RecordLimits, ATextRowThatWouldMakeARecordTooLongIsAskedWithItsLine)
{
    const std::string a(70000, 'A');
    const LongRowCase cases[] = {
        {"line layout", TextFileLayout::Line, "1\tX\r\n\r\n2\t" + a + "\r\n3\tZ\r\n", 3},
        {"block layout", TextFileLayout::Block, "@1 X\r\n@2 " + a + "\r\n@3 Z\r\n", 2},
        {"exchange layout", TextFileLayout::Exchange, "1\tX\tX\r\n2\tE\t" + a + "\r\n3\tZ\tZ\r\n", 2},
    };
    for (const LongRowCase& c : cases) {
        for (const bool yes : {true, false}) {
            std::vector<std::string> stored;
            std::vector<std::string> asked;
            TextImportHooks h;
            // the record as a caller builds it: the rows and a CR
            h.build = [](const TextImportRecord& r) { return r.firstRow + r.furtherRows + "\r"; };
            // The answer decides the rest: true drops this record and keeps reading, false ends
            // the import with a false result.
            h.tooLong = [&](const TextImportRecord& r) {
                asked.push_back(r.key + " " + std::to_string(r.line));
                return yes;
            };
            // The size stored is that of the built text, so "X" and its CR give "0001 2".
            h.record = [&](TextImportRecord&& r) { stored.push_back(r.key + " " + std::to_string(r.text.size())); };
            EXPECT_EQ(readTextImport(c.bytes, c.layout, {}, h), yes) << c.name;
            EXPECT_EQ(asked, std::vector<std::string>{"0002 " + std::to_string(c.line)}) << c.name;
            const std::vector<std::string> expected =
                yes ? std::vector<std::string>{"0001 2", "0003 2"} : std::vector<std::string>{"0001 2"};
            EXPECT_EQ(stored, expected) << c.name << (yes ? " yes" : " no");
        }
    }
    // The row is named on its own line between the path and the question.
    test::ScriptedAsker asker;
    asker.replies = {Reply::No};
    EXPECT_FALSE(askRecordTooLong(&kTexts, asker, "0002", "/data/s.txt", 3));
    EXPECT_EQ(asker.texts, std::vector<std::string>{
                               "Záznam 0002 je delší než 65535 bajtů\r/data/s.txt\rŘádek 3\rPokračovat?"});
}

TEST(FontReaders, GlyphsAtCodesThatHoldNoneAreSkippedAndNamed)
{
    // layout A: font 0 with glyphs at 65, 200 and 10; layout B: 66 in font 1, 200 in font 2, 31 in font 0
    const std::vector<uint8_t> a = {0xE0, 0x00, 0x0C, 65, 1, 7, 0x7C, 200, 1, 7, 0x7C, 10, 1, 7, 0x7C,
                                    0xFF, 0x00, 0xFF, 0x00};
    const std::vector<uint8_t> b = {66, 0xE1, 1, 7, 0x7C, 200, 0xE2, 1, 7, 0x7C, 31, 0xE0, 1, 7, 0x7C};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int font, code;
        std::vector<int> skipped;
    } cases[] = {{"per font", a, 0, 65, {200, 10}}, {"per glyph", b, 1, 66, {200, 31}}};
    for (const Case& c : cases) {
        // A fresh set for each case, so that a glyph read from the first layout cannot satisfy the
        // checks on the second.
        FontSet fonts;
        const FontReadResult r = readFontBytes(c.bytes, fonts, {});
        EXPECT_EQ(r.status, FontReadStatus::Ok) << c.name;
        // Skipped glyphs are not counted, so one remains of the three in each file.
        EXPECT_EQ(r.glyphs, 1) << c.name;
        EXPECT_TRUE(fonts[size_t(c.font)][size_t(c.code)].defined()) << c.name;
        // Looks through all the fonts, so a skipped glyph stored under the wrong font would be
        // noticed too.
        for (const Font& f : fonts)
            for (int code : c.skipped)
                EXPECT_FALSE(f[size_t(code)].defined()) << c.name << " " << code;
        EXPECT_EQ(r.skippedCodes, c.skipped) << c.name;
    }
    EXPECT_EQ(skippedGlyphsMessage(kTexts.text(441), {200, 10}, "/f/fonts.fnt"),
              "Vynechány znaky s kódy řídicích znaků: 200, 10\r/f/fonts.fnt");
    // With nothing skipped the message is empty, path included, so there is nothing to show.
    EXPECT_EQ(skippedGlyphsMessage(kTexts.text(441), {}, "/f/fonts.fnt"), "");
    std::vector<int> many;
    // Twenty codes, of which the message lists the first 16, 176 to 191, and then "...". The empty
    // path adds no second line.
    for (int c = 176; c < 196; ++c)
        many.push_back(c);
    EXPECT_EQ(skippedGlyphsMessage("$", many, ""),
              "176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, ...");
}

TEST(PdfFileName, TheFilesOwnNameDecides)
{
    const std::pair<const char*, const char*> cases[] = {
        {"report", "report.pdf"},
        {"jan.novak/report", "jan.novak/report.pdf"},
        {"/home/jan.novak/tisky/report", "/home/jan.novak/tisky/report.pdf"},
        {"C:\\Users\\jan.novak\\report", "C:\\Users\\jan.novak\\report.pdf"},
        {"/tmp/report.pdf", "/tmp/report.pdf"},
        {"/tmp/report.PDF", "/tmp/report.PDF"},
        {"/tmp/report.txt", "/tmp/report.txt"},
        {"/tmp/.report", "/tmp/.report.pdf"},
    };
    for (const auto& [chosen, written] : cases)
        EXPECT_EQ(pdfFileName(chosen), written) << chosen;
}
