/*
 * Checks how destination names go from a panel database into ZPD and ZPF files and back again.
 * Small helpers build files byte by byte: namesSection makes the records, and namesZpd and zpfFile
 * wrap a section into a whole file. The fixture supplies a database with three destinations and a
 * scripted asker, which hands out queued replies and records each question, so a test can check
 * bytes, stored names and questions together. Recorded texts pile up from call to call, so a test
 * clears them before it compares the whole list again.
 */
#include "outer/core/equivalents.h"

#include "common/core/bytes.h"
#include "common/core/textlines.h"
#include "common/core/zpdfile.h"
#include "common/core/zpdnames.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/strings.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;

namespace {

std::string S(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
// Takes ints so that values such as 0xFF can be listed without casts. Only the low byte of each is
// kept, so callers split wider numbers themselves.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}
std::string zeros(size_t n) { return std::string(n, '\0'); }
// Low byte first: 4132 is 0x1024 and becomes 24 10 00 00.
std::string u32(uint32_t v) { return B({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }

// A destinations section as the database program writes it: records of one name line each, then 0xFFFF.
std::string namesSection(const std::vector<std::pair<int, std::string>>& names)
{
    std::string s;
    // Number and length take two bytes each, low byte first. The length counts what follows it:
    // the 0x80 byte, the name and the CR, so "Stop" gives 4 + 2 = 6. Its high byte is fixed at 0,
    // which limits names here to 253 characters; a longer record has to be put together by hand.
    for (const auto& [n, name] : names)
        s += B({n & 0xFF, n >> 8, int(name.size() + 2), 0, 0x80}) + name + "\r";
    return s + B({0xFF, 0xFF});
}

// A ZPD whose destinations section follows the header and an empty validity code.
std::string namesZpd(const std::vector<std::pair<int, std::string>>& names, uint8_t kz230 = 0)
{
    std::string h = "DTAKZ100" + zeros(120);
    h[28] = char(kz230);
    // The header takes 8 + 120 = 128 bytes and the validity code one more, so the section starts
    // at 129. Anything added in front of it must raise this offset.
    h.replace(68, 4, u32(129));
    return h + B({0}) + namesSection(names);
}

// A ZPF configuration part with a valid check word and `offset` as the stops section's offset.
std::string zpfFile(uint32_t stopsOffset, const std::string& tail)
{
    std::vector<uint8_t> config(zpd::kConfigSize, 0);
    // A pattern instead of zeros lets a later comparison notice a configuration byte that a
    // rewrite changed or moved.
    for (size_t i = 0; i < config.size(); ++i)
        config[i] = uint8_t(i * 7);
    // Without this the pattern would stand in the 28 offset bytes and read as offsets of sections.
    for (size_t i = 0; i < 28; ++i)
        config[zpd::kConfigOffsetsPos + i] = 0;
    // Only the low two bytes of the offset are written, so stopsOffset must stay below 65536.
    config[zpd::kConfigOffsetsPos + 4] = uint8_t(stopsOffset);
    config[zpd::kConfigOffsetsPos + 5] = uint8_t(stopsOffset >> 8);
    // Computed after the offsets are in place, because the check word has to match the finished
    // part.
    const uint16_t sum = computeExportHeaderSum(config);
    config[254] = uint8_t(sum);
    config[255] = uint8_t(sum >> 8);
    // 4 bytes of magic, 2 bytes holding 4096, the 4096 configuration bytes and 4 bytes of length
    // put the tail at 4106.
    return u32(zpd::kZpfMagic) + B({0x00, 0x10}) + S(config) + u32(uint32_t(tail.size())) + tail;
}

// GoogleTest builds a new fixture for every test, so changes to the database, the replies or the
// directory don't reach the next test.
struct Equivalents : testing::Test {
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    QTemporaryDir dir;

    void SetUp() override
    {
        db->EquivalentsMode = 1;
        db->Config.DataVersion = "V1";
        // The expected bytes spell names as plain letters, which is right only while the table
        // maps letters to themselves. A failed ASSERT here also skips the test body.
        ASSERT_EQ(db->TbkEncode('A'), 'A'); // letters keep their codes in the built-in table
        ASSERT_EQ(db->PanelCodeToAnsi('B'), 'B');
        // An entry is the destination's text, a CR and the stored equivalent. With nothing after
        // the CR the equivalent is derived from the text.
        db->CILE.insert("0007", "Brno\r");          // automatic equivalent "Brno"
        db->CILE.insert("0012", "Ad\rAdamov");      // stored equivalent
        db->CILE.insert("XXXX", "Start\r");         // never written
    }
    std::string path(const char* name) { return (dir.path() + "/" + name).toStdString(); }
};

} // namespace

TEST_F(Equivalents, ZpdBytesByEquivalentAndByNumber)
{
    const std::string adamov = B({12, 0, 8, 0, 0x80}) + "Adamov\r";
    const std::string brno = B({7, 0, 6, 0, 0x80}) + "Brno\r";
    // 129 + 32 = 161 first record, 161 + 12 + 10 = 183 end word, 185 - 64 = 121 at 64; the mark FF FF FF FF last
    const auto expected = [&](const std::string& records) {
        // The pieces add up to the offsets: 8 + 2 + 18 = 28 for the mode byte, 29 + 35 = 64 for
        // the two offsets, 72 + 56 = 128 for the validity code. The 32 bytes in front of the
        // records are 8 zeros, "CILE" and 20 zeros.
        return "DTAKZ100" + B({'V', '1'}) + zeros(18) + B({0}) + zeros(35) + u32(121) + u32(161) + zeros(56) +
               B({0}) + zeros(8) + "CILE" + zeros(20) + records + B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    };
    // Ordered by equivalent, Adamov (12) comes first; ordered by number, Brno (7) does.
    EXPECT_EQ(equivalentsZpd(*db, true).bytes, expected(adamov + brno));
    EXPECT_EQ(equivalentsZpd(*db, false).bytes, expected(brno + adamov));

    // KZ230 mode: byte 28 is 1, the data version stays KZ100, the names go through the KZ230 table
    db->EquivalentsMode = 2;
    const std::string kz230 = equivalentsZpd(*db, false).bytes;
    EXPECT_EQ(kz230[28], 1);
    EXPECT_EQ(kz230.substr(8, 2), "V1");
    // 161 + 4 bytes of number and length + the 0x80 byte = 166, the first letter of the first
    // record. By number that record is Brno.
    EXPECT_EQ(uint8_t(kz230[166]), db->Code230Encode('B'));
}

TEST_F(Equivalents, OrderByEquivalentKeepsLongNamesWithTheirNumbers)
{
    const std::string longName(40, 'a');
    db->CILE.insert("0003", "x\r" + longName);
    db->CILE.insert("0004", "y\r" + longName);
    // The literal is split because "a" and "b" are hex digits and would otherwise be read as part
    // of the \x escape.
    db->CILE.insert("0005", "z\r\xC8" "ab"); // "Čab" after "Brno", before "Dab"
    db->CILE.insert("0006", "z\rdab");
    const auto order = equivalentsOrder(*db, true);
    std::vector<int> numbers;
    for (const auto& [n, eq] : order)
        numbers.push_back(n);
    // Equal names fall back to number order (3 before 4), and case does not count: "dab" sorts
    // after "Brno" as "Dab" would.
    EXPECT_EQ(numbers, (std::vector<int>{3, 4, 12, 7, 5, 6}));
    EXPECT_EQ(order[1].second, longName);
}

TEST_F(Equivalents, ZpfKeepsItsConfigurationPartAndAsksBeforeDroppingSections)
{
    // The section lies at 4106 + 32 = 4138, and offsets in the part are 6 less than file
    // positions, hence 4132.
    const std::string old = zpfFile(4132, zeros(32) + namesSection({{1, "Stop"}}));
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path("a.ZPF")), old));
    asker.replies = {Reply::No};
    EXPECT_FALSE(WriteEquivalentsToExport(*db, path("a.ZPF"), false, asker, host));
    EXPECT_EQ(asker.texts, std::vector<std::string>{FormatMsg(423, path("a.ZPF"))});
    EXPECT_EQ(test::readFile(QString::fromStdString(path("a.ZPF"))), old);

    asker.texts.clear();
    ASSERT_TRUE(WriteEquivalentsToExport(*db, path("a.ZPF"), false, asker, host));
    const std::string now = test::readFile(QString::fromStdString(path("a.ZPF")));
    const std::string records = B({7, 0, 6, 0, 0x80}) + "Brno\r" + B({12, 0, 8, 0, 0x80}) + "Adamov\r";
    // The records take 10 + 12 = 22 bytes, so the file is 4106 + 32 + 22 + 2 + 4 = 4166 bytes
    // long.
    ASSERT_EQ(now.size(), 4106u + 32 + records.size() + 2 + 4);
    EXPECT_EQ(now.substr(0, 6), old.substr(0, 6));
    // the part as it was but the offsets (destinations 4138 - 6, the rest 0) and the check word
    for (size_t i = 0; i < 4096; ++i)
        if (i < 208 || (i >= 236 && i < 254) || i >= 256) {
            ASSERT_EQ(now[6 + i], old[6 + i]) << i;
        }
    // The old stops offset, in the second entry, must be gone, since that section is no longer in
    // the file.
    EXPECT_EQ(now.substr(6 + 208, 28), u32(4132) + zeros(24));
    EXPECT_TRUE(CheckExportHeaderSum(now.substr(6, 256)));
    // The length covers the block header, records and end word, 32 + 22 + 2 = 56, but not the four
    // mark bytes after them.
    EXPECT_EQ(now.substr(4102, 4), u32(uint32_t(32 + records.size() + 2)));
    EXPECT_EQ(now.substr(4106), zeros(8) + "CILE" + zeros(20) + records + B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(asker.texts, std::vector<std::string>{FormatMsg(423, path("a.ZPF"))}); // answered Yes

    // a file without a valid configuration part is not written into
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path("b.zpf")), "not a zpf"));
    EXPECT_FALSE(WriteEquivalentsToExport(*db, path("b.zpf"), false, asker, host));
    EXPECT_EQ(asker.texts.back(), FormatMsg(421, path("b.zpf")));
    EXPECT_FALSE(WriteEquivalentsToExport(*db, path("none.zpf"), false, asker, host));
    EXPECT_EQ(asker.texts.back(), FormatMsg(461, path("none.zpf")));
}

TEST_F(Equivalents, ReadStoresNamesThatDifferAndFindsTheOrder)
{
    const std::string longName = "Adamov u Brna, zastavka na znameni"; // longer than 12: kept whole
    bool unsorted = false;
    ASSERT_TRUE(readEquivalents(*db, namesZpd({{12, longName}, {7, "Brno"}}), false, unsorted, asker, host));
    EXPECT_TRUE(unsorted);
    EXPECT_EQ(db->CILE.data(0), "Brno\r"); // equal to the automatic one: none stored
    EXPECT_EQ(db->CILE.data(1), "Ad\r" + longName);
    // unsorted is still true from the first read, so this also shows that a read sets it back.
    // "Ad" equals the automatic equivalent and therefore clears the stored one.
    ASSERT_TRUE(readEquivalents(*db, namesZpd({{7, "Brno2"}, {12, "Ad"}}), false, unsorted, asker, host));
    EXPECT_FALSE(unsorted);
    EXPECT_EQ(db->CILE.data(0), "Brno\rBrno2");
    EXPECT_EQ(db->CILE.data(1), "Ad\r");
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(Equivalents, MissingDestinationsAndBadNumbersAsk)
{
    // Destination 7 comes last in the file, so its entry tells whether reading went on after the
    // questions. With three digits 1234 is too large; with four it is a valid number that is
    // merely missing.
    struct Case {
        bool four;
        std::vector<Reply> replies;
        std::vector<std::string> texts;
        std::string brno; // destination 7 afterwards
    } cases[] = {
        {false, {Reply::Ok, Reply::Yes}, {"Cíl 042 v databázi panelu neexistuje!\rPokračovat?",
                                          "Chybné nebo příliš velké číslo!\r[1234]\rPokračovat?"}, "Brno\rB2"},
        {false, {Reply::Cancel}, {"Cíl 042 v databázi panelu neexistuje!\rPokračovat?"}, "Brno\r"},
        {true, {Reply::Ok, Reply::Ok}, {"Cíl 0042 v databázi panelu neexistuje!\rPokračovat?",
                                        "Cíl 1234 v databázi panelu neexistuje!\rPokračovat?"}, "Brno\rB2"},
    };
    for (const Case& c : cases) {
        // An earlier case may have stored "B2", so the entry is put back. It returns to index 0
        // because entries are kept in key order.
        db->CILE.remove(0);
        db->CILE.insert("0007", "Brno\r");
        db->Config.set(OuterCommand::zC, c.four);
        asker.texts.clear();
        asker.replies.assign(c.replies.begin(), c.replies.end());
        bool unsorted = false;
        // Cancel ends the reading early, yet the call still returns true.
        EXPECT_TRUE(readEquivalents(*db, namesZpd({{42, "X"}, {1234, "Y"}, {7, "B2"}}), false, unsorted, asker,
                                    host));
        EXPECT_EQ(asker.texts, c.texts);
        EXPECT_EQ(db->CILE.data(0), c.brno);
    }
}

TEST_F(Equivalents, WrittenFilesReadBack)
{
    db->CILE.insert("0020", "Zlin\rZl\xEDn");
    for (const char* name : {"w.zpd", "w.zpf"}) {
        if (std::string(name) == "w.zpf") {
            // A ZPF is only updated, so one with a valid configuration part has to exist first;
            // the ZPD is created from nothing.
            ASSERT_TRUE(test::writeFile(QString::fromStdString(path(name)), zpfFile(0, "")));
        }
        ASSERT_TRUE(WriteEquivalentsToExport(*db, path(name), true, asker, host)) << name;
        PanelDatabase copy = *db;
        // Strips the stored equivalents from the copy, so what it holds after the read can come
        // only from the file. Reinserting the same key lands at the same index, which keeps the
        // loop valid.
        for (int i = 0; i < copy.CILE.count(); ++i) {
            std::string d = copy.CILE.data(i);
            const size_t cr = d.find('\r');
            const std::string key = copy.CILE.key(i);
            copy.CILE.remove(i);
            copy.CILE.insert(key, d.substr(0, cr + 1));
        }
        bool unsorted = false;
        ASSERT_TRUE(ReadEquivalentsFromExport(copy, path(name), unsorted, asker, host)) << name;
        EXPECT_TRUE(unsorted); // 12 Adamov, 7 Brno, 20 Zlín
        EXPECT_EQ(copy.CILE.entries(), db->CILE.entries()) << name;
    }
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(Equivalents, AnEquivalentTooLongForItsRecordIsAskedOnReadingAndRefusedOnWriting)
{
    // a name line that would take destination 7 past its length word ("Brno" CR and 65,532 characters)
    std::string zpd = namesZpd({});
    zpd.resize(zpd.size() - 2); // the section's end word follows the records below
    // The length 0xFFFE is right for the file: 1 + 65532 + 1 = 65534. Only the database entry
    // would overflow, at 5 + 65532 = 65537 bytes.
    zpd += B({7, 0, 0xFE, 0xFF, 0x80}) + std::string(0xFFFC, 'N') + "\r" + namesSection({{12, "Adam"}});
    for (const Reply answer : {Reply::Yes, Reply::No}) {
        db->CILE.remove(db->CILE.find("0012"));
        db->CILE.insert("0012", "Ad\rAdamov");
        asker.texts.clear();
        asker.replies = {answer};
        bool unsorted = false;
        EXPECT_TRUE(readEquivalents(*db, zpd, false, unsorted, asker, host, "/d/names.zpd"));
        EXPECT_EQ(asker.texts, std::vector<std::string>{
                                   "Záznam 0007 je delší než 65535 bajtů\r/d/names.zpd\rPokračovat?"});
        EXPECT_EQ(db->CILE.data(0), "Brno\r");
        // Yes skips just the overlong name and goes on to 12; No stops before it.
        EXPECT_EQ(db->CILE.data(1), answer == Reply::Yes ? "Ad\rAdam" : "Ad\rAdamov");
    }
    // a destination whose equivalent its record cannot carry: nothing written, the old file stays
    db->CILE.insert("0020", "\r" + std::string(0xFFFE, 'E'));
    // The entry itself is 1 + 65534 = 65535 bytes and still fits, but the export record adds the
    // 0x80 byte and a CR, 65536 in all, one more than its length word can hold.
    const RecordBytes refused = equivalentsZpd(*db, false); // the builder's own refusal, not only the writer's
    EXPECT_EQ(refused.fault.key, "0020");
    EXPECT_EQ(refused.bytes, "");
    for (const auto& [name, old] : {std::pair<std::string, std::string>{"e.zpd", "old"}, {"e.zpf", zpfFile(0, "")}}) {
        const std::string file = path(name.c_str());
        ASSERT_TRUE(writeWholeFile(file, old));
        asker.texts.clear();
        EXPECT_FALSE(WriteEquivalentsToExport(*db, file, false, asker, host));
        EXPECT_EQ(asker.texts, std::vector<std::string>{"Záznam 0020 je delší než 65535 bajtů"}) << name;
        EXPECT_EQ(test::readFile(QString::fromStdString(file)), old) << name;
    }
}
