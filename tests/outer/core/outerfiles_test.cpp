/*
 * Exercises export, saving and import of stop, destination and line lists against an in-memory
 * panel database. Each test fills or empties the lists, builds the file bytes by hand or through
 * exportItems, runs them through an OuterItemImport, then checks the lists together with the
 * questions gathered by the scripted asker. Record files, text and exchange files, and ZPD or ZPF
 * data sets take different read calls but end in the same lists. The database, the asker and the
 * editors are shared within one test, so steps that reuse them clear texts or restore lists first.
 */
#include "outer/core/outerfiles.h"

#include "common/core/textlines.h"
#include "common/core/zpdfile.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/panelimage.h"
#include "outer/core/strings.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;

namespace {

// Builds a string byte by byte, so zero bytes stay inside it; a string literal converted through a
// char pointer would stop at the first one.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}
// Low byte first: 129 becomes 81 00 00 00 in hex. The last shift needs no mask because only eight
// bits are left.
std::string u32(uint32_t v) { return B({int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }

// Five bytes with the CR, which is why the record files below carry the length word 5, 0; with
// "Eq" behind it the length is 7.
const std::string rec = "Brno\r";

// Googletest builds a new fixture for each test, so lists and replies do not carry over. The order
// of the members matters: editors is constructed from db, asker and host, which must therefore be
// declared before it.
struct OuterFiles : testing::Test {
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardOuterImportEditors editors{*db, imageProfile(), asker, host};
    QTemporaryDir dir;

    std::string path(const char* name) { return (dir.path() + "/" + name).toStdString(); }
    // Gives a new importer for each call, while the database, editors and asker behind it stay the
    // same. Results of one import are thus visible to the next.
    OuterItemImport import(ItemKind kind) { return OuterItemImport(*db, kind, editors, asker, host); }
};

} // namespace

TEST_F(OuterFiles, RecordFilesOfEachKind)
{
    db->ZASTAVKY.insert("0012", rec + "Eq");
    db->CILE.insert("0123", rec + "Eq");
    db->CILE.insert("XXXX", rec);
    db->LINKY.insert("0007", rec + "Eq");
    // In this mode the text after the CR, here "Eq", is left out of stop and destination records,
    // which is why their lengths below are 5 and not 7.
    db->EquivalentsMode = 1;
    struct Case {
        ItemKind kind;
        bool four;
        std::string bytes;
        std::string ext;
    } cases[] = {
        {ItemKind::Stops, false, "0012" + B({5, 0}) + rec, ".dru"},
        {ItemKind::Destinations, false, "123" + B({5, 0}) + rec + "XXX" + B({5, 0}) + rec, ".cil"},
        {ItemKind::Destinations, true, "0123" + B({5, 0}) + rec + "XXXX" + B({5, 0}) + rec, ".ci4"},
        {ItemKind::Lines, false, "007" + B({7, 0}) + rec + "Eq", ".lin"}, // lines keep what they hold
    };
    for (const Case& c : cases) {
        // The zC command sets the key width of destination files. The list holds "0123" in both
        // cases; with zC off the file gets "123" and "XXX", with it on the full four characters.
        db->Config.set(OuterCommand::zC, c.four);
        EXPECT_EQ(exportItems(*db, c.kind, FilterRecord).bytes, c.bytes) << c.ext;
        EXPECT_EQ(withExportExtension("/a/b", *db, c.kind, FilterRecord), "/a/b" + c.ext);
        // read back into an empty list: the same keys, the equivalents dropped
        const ItemList before = db->list(c.kind);
        const std::string file = path(("x" + c.ext).c_str());
        ASSERT_TRUE(saveItems(*db, c.kind, FilterRecord, file, asker));
        // The list still holds its items here; passing false makes the import empty it first, so
        // the count below proves that the keys came from the file.
        ASSERT_TRUE(import(c.kind).readRecordFile(file, false));
        ASSERT_EQ(db->list(c.kind).count(), before.count()) << c.ext;
        for (int i = 0; i < before.count(); ++i)
            EXPECT_EQ(db->list(c.kind).entry(i), before.key(i) + "  " + rec);
        // The import has dropped the equivalents, so the saved copy goes back. The second
        // destinations case exports the same list again and needs it unchanged.
        db->list(c.kind) = before;
    }
    // without equivalents the record goes whole
    db->EquivalentsMode = 0;
    EXPECT_EQ(exportItems(*db, ItemKind::Stops, FilterRecord).bytes, "0012" + B({7, 0}) + rec + "Eq");
    // Record exports append their extension even when the name already has one. Text exports
    // differ: "/a/b.Txt" is kept as it is in a later test.
    EXPECT_EQ(withExportExtension("/a/b.TXT", *db, ItemKind::Stops, FilterRecord), "/a/b.TXT.dru");
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(OuterFiles, RecordFileKeysFollowTheName)
{
    // Written with four-character keys, so reading it with a width of three goes wrong. Under
    // "a.cil" the key is "001" and the next two bytes, '2' and 5, give the length 0x0532 = 1330,
    // far beyond these 22 bytes.
    const std::string file = "0012" + B({5, 0}) + rec + "1234" + B({5, 0}) + rec;
    struct Case {
        const char* name;
        bool four;
        std::vector<Reply> replies;
        bool ok;
        std::vector<std::string> keys;
        size_t questions;
    } cases[] = {
        {"a.ci4", true, {}, true, {"0012", "1234"}, 0},
        {"a.ci4", false, {Reply::Yes}, true, {"0012"}, 1},
        {"a.ci4", false, {Reply::No}, false, {"0012"}, 1},
        {"a.dat", true, {}, true, {"0012", "1234"}, 0},               // the configured width
        {"a.cil", true, {}, false, {}, 1}, // key "001", then a length beyond the file: 415
    };
    // The extension decides the width for .cil and .ci4, other names follow zC. With zC off, key
    // "1234" from a .ci4 file raises a question: Yes skips it and reads on, No makes the import
    // return false. Either way "0012", read before it, stays in the list.
    for (const Case& c : cases) {
        db->Config.set(OuterCommand::zC, c.four);
        asker.texts.clear();
        // Replies are loaded anew for each case, so one left unused cannot answer a question of
        // the next.
        asker.replies.assign(c.replies.begin(), c.replies.end());
        EXPECT_EQ(import(ItemKind::Destinations).readRecordBytes(file, c.name, false), c.ok) << c.name;
        std::vector<std::string> keys;
        for (int i = 0; i < db->CILE.count(); ++i)
            keys.push_back(db->CILE.key(i));
        EXPECT_EQ(keys, c.keys) << c.name << c.four;
        EXPECT_EQ(asker.texts.size(), c.questions) << c.name;
    }
}

// The existing items hold "o" and the file holds "N", so the data afterwards shows which side won
// for each key.
TEST_F(OuterFiles, ImportAnswersOfTheOverwriteQuestion)
{
    std::string file;
    for (const char* k : {"0001", "0002", "0003"})
        file += std::string(k) + B({2, 0, 'N', '\r'});
    struct Case {
        OverwriteReply reply;
        std::vector<std::string> data; // of 0001, 0002, 0003 afterwards
        size_t questions;
    } cases[] = {
        {OverwriteReply::Overwrite, {"N\r", "N\r", "N\r"}, 3},
        {OverwriteReply::Skip, {"o\r", "o\r", "o\r"}, 3},
        {OverwriteReply::Storno, {"o\r", "o\r", "o\r"}, 1},
        {OverwriteReply::OverwriteAll, {"N\r", "N\r", "N\r"}, 1},
        {OverwriteReply::SkipAll, {"o\r", "o\r", "o\r"}, 1},
    };
    for (const Case& c : cases) {
        db->ZASTAVKY.clear();
        for (const char* k : {"0001", "0002", "0003"})
            db->ZASTAVKY.insert(k, "o\r");
        asker.texts.clear();
        // The same answer is queued three times because Overwrite and Skip are asked once per
        // existing item. The two "All" answers and Storno settle the rest after the first
        // question.
        asker.overwriteReplies = {c.reply, c.reply, c.reply};
        // Even Storno counts as success: the import returns true and simply leaves the items as
        // they were.
        EXPECT_TRUE(import(ItemKind::Stops).readRecordBytes(file, "s.dru", true));
        ASSERT_EQ(db->ZASTAVKY.count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(db->ZASTAVKY.data(i), c.data[size_t(i)]) << int(c.reply);
        EXPECT_EQ(asker.texts.size(), c.questions) << int(c.reply);
        EXPECT_EQ(asker.texts.front(), "Zastávka 0001 již existuje! \rPřepsat ji?");
    }
    // "Načíst" empties first and asks nothing
    asker.texts.clear();
    EXPECT_TRUE(import(ItemKind::Stops).readRecordBytes(file, "s.dru", false));
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(OuterFiles, TextAndExchangeFiles)
{
    db->EquivalentsMode = 1;
    db->ZASTAVKY.insert("0012", "AB\nC\r");
    db->ZASTAVKY.insert("0013", "D\rJine");
    db->CILE.insert("0005", "Brno\r");
    db->CILE.insert("XXXX", "S\r");
    // The text format turns the LF between pages into a tab and drops the equivalent, so "Jine"
    // does not appear.
    EXPECT_EQ(exportItems(*db, ItemKind::Stops, FilterText).bytes, "0012\tAB\tC\r\n0013\tD\r\n");
    // The exchange format strips leading zeros and puts a name before the pages. The name is the
    // equivalent if there is one ("Jine"), otherwise the pages joined by a space ("AB C").
    EXPECT_EQ(exportItems(*db, ItemKind::Stops, FilterExchange).bytes, "12\tAB C\tAB\tC\r\n13\tJine\tD\r\n");
    EXPECT_EQ(exportItems(*db, ItemKind::Destinations, FilterText).bytes, "0005\tBrno\r\nXXXX\tS\r\n");
    // "XXXX" is not a number, so the exchange file leaves that item out while the text file above
    // keeps it.
    EXPECT_EQ(exportItems(*db, ItemKind::Destinations, FilterExchange).bytes, "5\tBrno\tBrno\r\n");
    EXPECT_EQ(withExportExtension("/a/b", *db, ItemKind::Stops, FilterExchange), "/a/b.zs");
    EXPECT_EQ(withExportExtension("/a/b", *db, ItemKind::Destinations, FilterExchange), "/a/b.cl");
    EXPECT_EQ(withExportExtension("/a/b.Txt", *db, ItemKind::Lines, FilterText), "/a/b.Txt");
    // The directory does not exist, so the write fails; saveItems returns false and reports the
    // path in message 461.
    EXPECT_FALSE(saveItems(*db, ItemKind::Stops, FilterText, path("no/dir/x.txt"), asker));
    EXPECT_EQ(asker.texts.back(), FormatMsg(461, path("no/dir/x.txt")));
}

namespace {

// A ZPD of one destinations or stops section ("DTAKZ100", byte 28, the offset at 68 or 72, empty validity code).
std::string namesZpd(bool stops, uint8_t byte28, const std::string& section)
{
    // The header is 8 + 120 = 128 bytes and one zero byte for the validity code follows, so the
    // section begins at 129. An empty section is written as offset 0.
    std::string h = "DTAKZ100" + std::string(120, '\0');
    h[28] = char(byte28);
    h.replace(stops ? 72 : 68, 4, u32(section.empty() ? 0 : 129));
    return h + B({0}) + section;
}

// An entry is the number low byte first, a length, 0x80, the name and a CR. The length is the
// name's size plus two, which spans 0x80 through the CR. The bytes FF FF close the list.
std::string names(const std::vector<std::pair<int, std::string>>& list)
{
    std::string s;
    for (const auto& [n, name] : list)
        s += B({n & 0xFF, n >> 8, int(name.size() + 2), 0, 0x80}) + name + "\r";
    return s + B({0xFF, 0xFF});
}

} // namespace

TEST_F(OuterFiles, NamesFromDataSets)
{
    // KZ230 names by byte 28: a code whose KZ230 character differs from its KZ100 one
    int code = 0x80;
    // Both tables agree on many codes, and such a code could not show which table was used. The
    // search takes the first one from 0x80 upward on which they differ.
    while (code < 256 && db->Code230Decode(uint8_t(code)) == db->TbkDecode(uint8_t(code)))
        ++code;
    ASSERT_LT(code, 256);
    const std::string name = std::string("A") + char(code);
    for (uint8_t byte28 : {1, 2}) {
        ASSERT_TRUE(import(ItemKind::Destinations).readDataSetBytes(namesZpd(false, byte28, names({{5, name}})), false,
                                                                     false));
        ASSERT_EQ(db->CILE.count(), 1);
        EXPECT_EQ(db->CILE.key(0), "0005");
        // Value 1 in byte 28 selects the KZ230 table and value 2 the other one. The decoded
        // character is then put into panel code, because that is what the list stores.
        const uint8_t expected = byte28 == 1 ? db->Code230Decode(uint8_t(code)) : db->TbkDecode(uint8_t(code));
        EXPECT_NE(db->CILE.data(0).find(char(db->AnsiToPanelCode(expected))), std::string::npos) << int(byte28);
    }
    // stops: the first 12 characters; a number the kind cannot have asks the bad-number question
    ASSERT_TRUE(import(ItemKind::Stops).readDataSetBytes(
        namesZpd(true, 0, names({{7, "Hlavni nadrazi u mostu"}, {12000, "Big"}})), false, false));
    // Only stop 7 is taken; 12000 is left out after the question.
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_NE(db->ZASTAVKY.data(0).find("Hlavni nadra"), std::string::npos);
    // "Hlavni nadra" is exactly 12 characters, so finding even one letter more would mean the cut
    // came too late.
    EXPECT_EQ(db->ZASTAVKY.data(0).find("Hlavni nadraz"), std::string::npos);
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Chybné nebo příliš velké číslo!\r[12000]\rPokračovat?"});

    // offset 0: "Načíst" empties, "Přidat" keeps; an offset outside the file is 416 and empties nothing
    asker.texts.clear();
    EXPECT_TRUE(import(ItemKind::Stops).readDataSetBytes(namesZpd(true, 0, ""), false, true));
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
    // This data set is only 129 bytes long, so offset 5000 points outside. The import is told to
    // replace, which shows that the offset is checked before the list is emptied.
    std::string outside = namesZpd(true, 0, "");
    outside.replace(72, 4, u32(5000));
    EXPECT_FALSE(import(ItemKind::Stops).readDataSetBytes(outside, false, false));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Chybný formát souboru"});
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_TRUE(import(ItemKind::Stops).readDataSetBytes(namesZpd(true, 0, ""), false, false));
    EXPECT_EQ(db->ZASTAVKY.count(), 0);

    // a ".ZPF" is a ZPF; one that ends after its configuration part changes nothing
    db->ZASTAVKY.insert("0001", "x\r");
    std::vector<uint8_t> config(zpd::kConfigSize, 0);
    // The sum is taken while bytes 254 and 255 are still zero, then stored there low byte first.
    const uint16_t sum = computeExportHeaderSum(config);
    config[254] = uint8_t(sum);
    config[255] = uint8_t(sum >> 8);
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path("c.ZPF")),
                                u32(zpd::kZpfMagic) + B({0, 0x10}) + std::string(config.begin(), config.end())));
    asker.texts.clear();
    EXPECT_TRUE(import(ItemKind::Stops).readDataSet(path("c.ZPF"), false));
    // The list survives although the call asked for replacing, because the file has no names
    // section to replace it with.
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_TRUE(asker.texts.empty());
    config[3] = 1; // the check word no longer fits
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path("d.zpf")),
                                u32(zpd::kZpfMagic) + B({0, 0x10}) + std::string(config.begin(), config.end())));
    EXPECT_FALSE(import(ItemKind::Stops).readDataSet(path("d.zpf"), false));
    // Reading by file name adds the path to the message; the same error from plain bytes, earlier
    // in this test, comes without one.
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Chybný formát souboru\r" + path("d.zpf")});
}

TEST_F(OuterFiles, TextFilesReadBack)
{
    // what gKEZO0 writes reads back into the same lists: exported again, the files are the same
    db->EquivalentsMode = 1;
    db->ZASTAVKY.insert("0012", "AB\nC\r");
    db->ZASTAVKY.insert("0013", "D\rJine");
    db->CILE.insert("0005", "Brno\r");
    db->CILE.insert("0042", "Praha\nhl.n.\rPRAHA HLN");
    db->CILE.insert("XXXX", "S\r");
    db->LINKY.insert("0007", "Vlak\r");
    struct Case {
        ItemKind kind;
        int filter;
        const char* name;
    } cases[] = {
        {ItemKind::Stops, FilterText, "s.txt"},        {ItemKind::Stops, FilterExchange, "s.ZS"},
        {ItemKind::Destinations, FilterText, "c.txt"}, {ItemKind::Destinations, FilterExchange, "c.cl"},
        {ItemKind::Lines, FilterText, "l.txt"},
    };
    for (const Case& c : cases) {
        const std::string file = exportItems(*db, c.kind, c.filter).bytes;
        // Works on a copy, so that the emptying and reading below leave the source lists intact
        // for the next case. The copy gets its own editors, which must refer to the same database
        // as the importer.
        PanelDatabase back = *db;
        back.list(c.kind).clear();
        // A leftover that the replacing import must remove; if it stayed, the second export would
        // contain an extra line for 99.
        back.list(c.kind).insert("0099", "old\r");
        StandardOuterImportEditors ed{back, imageProfile(), asker, host};
        ASSERT_TRUE(writeWholeFile(path(c.name), file));
        EXPECT_TRUE(OuterItemImport(back, c.kind, ed, asker, host).readTextFile(path(c.name), false)) << c.name;
        // Compares the two exports and not the lists, so parts that a format leaves out, such as
        // "Jine" in the text file, do not count as a difference.
        EXPECT_EQ(exportItems(back, c.kind, c.filter).bytes, file) << c.name;
    }
    EXPECT_EQ(exportItems(*db, ItemKind::Destinations, FilterExchange).bytes, "5\tBrno\tBrno\r\n42\tPRAHA HLN\tPraha\thl.n.\r\n");
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_FALSE(import(ItemKind::Stops).readTextFile(path("none.txt"), true));
    EXPECT_EQ(asker.texts.back(), FormatMsg(461, path("none.txt")));
}

TEST_F(OuterFiles, TextFileColumnsAndBadNumbers)
{
    // a column line shapes the following lines: font 1, a fixed text and the first field, in panel code
    EXPECT_TRUE(import(ItemKind::Lines).readTextBytes("$f1 'Linka ' $1\r\n5\tPraha\r\n", "l.txt", false));
    ASSERT_EQ(db->LINKY.count(), 1);
    EXPECT_EQ(db->LINKY.key(0), "0005");
    // Byte 0xE1 is font 1. The hex escape ends before "L" only because "L" is not a hex digit; a
    // text starting with a letter from a to f would be swallowed by it.
    EXPECT_EQ(db->LINKY.data(0), "\xE1Linka Praha\r");
    // 1234 passes three-digit destinations' limit: Yes skips the line, No ends the reading
    asker.replies = {Reply::Yes, Reply::No};
    EXPECT_FALSE(import(ItemKind::Destinations).readTextBytes("1234\tX\tY\r\n7\tA\r\n1000\tB\r\n8\tC\r\n", "c.cl",
                                                              false));
    EXPECT_EQ(db->CILE.count(), 1);
    EXPECT_EQ(db->CILE.key(0), "0007");
    ASSERT_EQ(asker.texts.size(), 2u);
    EXPECT_EQ(asker.texts[0], resText(439) + "\r[1]\r" + resText(438));
    EXPECT_EQ(asker.texts[1], resText(439) + "\r[3]\r" + resText(438));
}
