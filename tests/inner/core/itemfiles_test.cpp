/*
 * Drives the import and export of stop items between files and the ZASTAVKY list, checking results
 * byte by byte. A test fills the list or builds a file in memory, runs the importer or
 * exportItems, then compares the stored records, the messages and the return value. Messages and
 * replies go through a scripted asker, so the texts it collects also show how often the user was
 * asked. A record is a run of lines, each led by a font and a spacing code, closed by 0x0D; text
 * behind the 0x0D is the equivalent.
 */
#include "inner/core/itemfiles.h"

#include "inner/core/konf.h"
#include "inner/core/zpdnames.h"

#include "common/core/codepage.h"
#include "inner/core/strings.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

// The int list lets bytes above 0x7F and zero bytes be written plainly; char(b) converts them
// explicitly, and appending one at a time keeps a zero that a C string literal would end at.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// A panel whose font f has every code 32-255 (f + 1) columns wide; autoformat tries font 5, then 1.
std::unique_ptr<PanelDatabase> makeDb()
{
    auto db = std::make_unique<PanelDatabase>();
    db->KeyTable = DefaultKeyTable(PanelFamily::Inner);
    // Each font gets its own width, so the font code in a record proves which autoformat row was
    // chosen.
    for (int f = 0; f < kFontCount; ++f)
        for (int c = 32; c < 256; ++c)
            db->Fonts[size_t(f)][size_t(c)].reset(f + 1, 7);
    // The whole table is filled first and rows 0 and 1 are set afterwards; in the other order the
    // loop would wipe them.
    for (auto& r : db->AutoformatTable)
        r = {255, 255, 0};
    db->AutoformatTable[0] = {5, 1, 0}; // 6 columns a character + 1
    db->AutoformatTable[1] = {1, 0, 0}; // 2 columns a character
    // Font 5 takes 7 columns a character with its spacing, so 4 characters need 28 and 5 no longer
    // fit. Font 1 takes 2, so 15 characters fit.
    db->StopWindow = {0, 7, 0, 29}; // 30 columns: font 5 holds 4 characters
    return db;
}

// Gives each test a fresh database, asker, host and importer. Members are built in order of
// declaration, and the importer takes the first three by reference, so it must stay below them.
// The temporary directory is removed with the fixture.
struct Fixture : testing::Test {
    std::unique_ptr<PanelDatabase> db = makeDb();
    test::ScriptedAsker asker;
    ProgressHost host;
    ItemImporter importer{*db, EditorKind::stops(), asker, host};
    QTemporaryDir dir;

    std::string path(const char* name) { return (dir.path() + "/" + name).toStdString(); }
    // Each entry comes back as key, two blanks, then the record bytes, in list order.
    std::vector<std::string> entries() { return db->ZASTAVKY.entries(); }
};

} // namespace

TEST_F(Fixture, ImportedTextsAreAutoformattedPerLine)
{
    // "ABC" fits font 5; "ABCDEFGH" needs font 1
    EXPECT_EQ(importer.buildImported("ABC", ""), B({0xE5, 0xB1, 'A', 'B', 'C', 0x0D}));
    // The first argument is the first line, the second holds the further lines parted by "\n".
    // Each line picks its font alone: "AB" and "C" get font 5 with spacing 1 (0xE5 0xB1), while
    // the 8 characters between them get font 1 with spacing 0 (0xE1 0xB0). 0x0A parts the lines,
    // and 0x0B before the 0x0D marks a record of several lines.
    EXPECT_EQ(importer.buildImported("AB", "ABCDEFGH\nC"),
              B({0xE5, 0xB1, 'A', 'B', 0x0A, 0xE1, 0xB0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x0A, 0xE5, 0xB1, 'C',
                 0x0B, 0x0D}));
    // Without text there are no format codes either, just the terminator.
    EXPECT_EQ(importer.buildImported("", ""), B({0x0D}));
}

TEST_F(Fixture, RecordFileRoundTripDropsEquivalents)
{
    const std::string rec = B({0xE3, 0xB1, 'A', 0x0D});
    db->ZASTAVKY.insert("0005", rec + "Equiv");
    db->ZASTAVKY.insert("XXXX", rec);
    // Mode 1 cuts the exported record behind its 0x0D; mode 0 below writes the equivalent too.
    db->EquivalentsMode = 1;
    EXPECT_EQ(exportItems(*db, EditorKind::stops(), FilterRecord).bytes,
              "0005" + B({4, 0}) + rec + "XXXX" + B({4, 0}) + rec);
    db->EquivalentsMode = 0;
    const std::string withEquivalents = exportItems(*db, EditorKind::stops(), FilterRecord).bytes;
    // A record in the file is a four-character key, a two-byte length with the low byte first,
    // then the data: 4 bytes of rec plus 5 of "Equiv" give 9, 0.
    EXPECT_EQ(withEquivalents, "0005" + B({9, 0}) + rec + "Equiv" + "XXXX" + B({4, 0}) + rec);

    ASSERT_TRUE(saveItems(*db, EditorKind::stops(), FilterRecord, path("a.zst"), asker));
    // This entry is not in the file, so its absence afterwards shows that loading with false
    // replaces the list instead of adding to it.
    db->ZASTAVKY.insert("0001", rec);
    // Starts as true so that the import has to clear it: records from a record file carry their
    // own format codes.
    bool af = true;
    ASSERT_TRUE(importer.readRecordFile(path("a.zst"), false, af));
    EXPECT_FALSE(af);
    EXPECT_EQ(entries(), (std::vector<std::string>{"0005  " + rec, "XXXX  " + rec}));
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(Fixture, RecordFileDamagedKeyNamesTheLastKeyRead)
{
    std::string file;
    // The fifth key has a letter among its digits. Reading ends there, so the four records before
    // it stay and the sound "0006" behind it is not reached.
    for (const char* k : {"0001", "0002", "0003", "0004", "00X5", "0006"})
        file += std::string(k) + B({2, 0, 'A', 0x0D});
    EXPECT_FALSE(importer.readRecordBytes(file, false));
    EXPECT_EQ(db->ZASTAVKY.count(), 4);
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Chyba v databázi zastávek\rNačteno pouze po číslo 0004");

    asker.texts.clear();
    // With the very first key damaged there is no last good key, and the message shows "..." in
    // its place.
    EXPECT_FALSE(importer.readRecordBytes("X001" + B({2, 0, 'A', 0x0D}), false));
    EXPECT_EQ(asker.texts.at(0), "Chyba v databázi zastávek\rNačteno pouze po číslo ...");
}

TEST_F(Fixture, RecordFileCutShortKeepsWhatWasRead)
{
    // The second record announces 9 bytes but only one follows. It is dropped whole, not stored in
    // part.
    const std::string file = "0001" + B({2, 0, 'A', 0x0D}) + "0002" + B({9, 0, 'B'});
    EXPECT_FALSE(importer.readRecordBytes(file, false));
    EXPECT_EQ(entries(), (std::vector<std::string>{"0001  A\r"}));
    EXPECT_EQ(asker.texts.at(0), "Čtení za koncem souboru");

    // read from a file, the message names it
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path("cut.zst")), file));
    asker.texts.clear();
    bool af = false;
    EXPECT_FALSE(importer.readRecordFile(path("cut.zst"), false, af));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Čtení za koncem souboru\r" + path("cut.zst")});
    EXPECT_EQ(entries(), (std::vector<std::string>{"0001  A\r"}));
}

TEST_F(Fixture, LoadingAnUnreadableFileKeepsTheList)
{
    // Both loads below are asked to replace the list. The entry survives because a file that can't
    // be opened fails before the list is cleared.
    db->ZASTAVKY.insert("0001", "A\r");
    bool af = false;
    EXPECT_FALSE(importer.readRecordFile(path("missing.zst"), false, af));
    EXPECT_FALSE(importer.readTextFile(path("missing.txt"), false, af));
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_EQ(asker.texts.at(0), "Odepřen přístup k souboru " + path("missing.zst"));
}

TEST_F(Fixture, DuplicateKeyInOneFileAsksTheOverwriteQuestion)
{
    // The list starts empty, so the second "0007" collides with the one imported just before it.
    // Skip keeps "A", and the import still counts as successful.
    const std::string file = "0007" + B({2, 0, 'A', 0x0D}) + "0007" + B({2, 0, 'B', 0x0D});
    asker.overwriteReplies = {OverwriteReply::Skip};
    EXPECT_TRUE(importer.readRecordBytes(file, false));
    EXPECT_EQ(entries(), (std::vector<std::string>{"0007  A\r"}));
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Zastávka 0007 již existuje! \rPřepsat ji?"}));
}

TEST_F(Fixture, AddWithStornoStopsAndAllAnswersHold)
{
    db->ZASTAVKY.insert("0001", "x\r");
    db->ZASTAVKY.insert("0002", "y\r");
    db->ZASTAVKY.insert("0003", "z\r");
    std::string file;
    for (const char* k : {"0001", "0002", "0003", "0004"})
        file += std::string(k) + B({2, 0, 'N', 0x0D});
    // Three of the four keys exist already, but one OverwriteAll answer covers them all, so a
    // single question is expected.
    asker.overwriteReplies = {OverwriteReply::OverwriteAll};
    EXPECT_TRUE(importer.readRecordBytes(file, true));
    EXPECT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(db->ZASTAVKY.data(2), "N\r");

    asker.texts.clear();
    db->ZASTAVKY.clear();
    db->ZASTAVKY.insert("0001", "x\r");
    db->ZASTAVKY.insert("0002", "y\r");
    // Storno at the first collision ends the import: "0001" keeps its data and the new keys "0003"
    // and "0004" are not added. The call still returns true, so a caller learns of the stop from
    // host.StopImport.
    asker.overwriteReplies = {OverwriteReply::Storno};
    EXPECT_TRUE(importer.readRecordBytes(file, true)); // the next import asks again
    EXPECT_EQ(asker.texts.size(), 1u);
    EXPECT_TRUE(host.StopImport);
    EXPECT_EQ(entries(), (std::vector<std::string>{"0001  x\r", "0002  y\r"}));
}

TEST_F(Fixture, TextFileExportAndTabLayoutImport)
{
    db->ZASTAVKY.insert("0012", B({0xE3, 0xB1, 'A', 'B', 0x0A, 0xE3, 0xB1, 'C', 0x0B, 0x0D}));
    // 0x1B 's' 20 is one three-byte sequence inside the text. The text export drops it whole,
    // along with the font and spacing codes.
    db->ZASTAVKY.insert("XXXX", B({0xE3, 0xB1, 0x1B, 's', 20, 'X', 0x0D}));
    const std::string txt = exportItems(*db, EditorKind::stops(), FilterText).bytes;
    EXPECT_EQ(txt, "0012\tAB\tC\r\nXXXX\tX\r\n");
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path("a.txt")), txt));
    bool af = false;
    ASSERT_TRUE(importer.readTextFile(path("a.txt"), false, af));
    EXPECT_TRUE(af);
    // The text file holds no format codes, so the import chooses them anew: the records left with
    // font 3 (0xE3) and return with font 5. The flag set to true reports this autoformatting.
    EXPECT_EQ(entries(), (std::vector<std::string>{
                             "0012  " + B({0xE5, 0xB1, 'A', 'B', 0x0A, 0xE5, 0xB1, 'C', 0x0B, 0x0D}),
                             "XXXX  " + B({0xE5, 0xB1, 'X', 0x0D})}));
}

TEST_F(Fixture, TabLayoutDetails)
{
    // left trim, blank separator, empty further column as a blank, trailing blank columns dropped,
    // an empty first line before further lines becomes a blank; LF-only and CR-only line ends
    const std::string file = "  7 A\t\tB\t \t\n\n8\t\tC\r9\tD\x1A";
    EXPECT_TRUE(importer.readTextBytes(file, "x.txt", false));
    EXPECT_EQ(entries(), (std::vector<std::string>{
                             "0007  " + B({0xE5, 0xB1, 'A', 0x0A, 0xE5, 0xB1, ' ', 0x0A, 0xE5, 0xB1, 'B', 0x0B, 0x0D}),
                             "0008  " + B({0xE5, 0xB1, ' ', 0x0A, 0xE5, 0xB1, 'C', 0x0B, 0x0D}),
                             "0009  " + B({0xE5, 0xB1, 'D', 0x0D})}));
}

// One row whose number can't be used; name becomes the suffix of the test's name, so it may hold
// only letters, digits and underscores.
struct BadNumberCase {
    const char* name;
    std::string line;
};

// Fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadNumbers : public Fixture, public testing::WithParamInterface<BadNumberCase> {};

TEST_P(BadNumbers, AskWithTheLineNumberAndSkipOnlyThatLine)
{
    const std::string file = "1\tA\r\n" + GetParam().line + "\r\n3\tC\r\n";
    EXPECT_TRUE(importer.readTextBytes(file, "x.txt", false));
    // The number in brackets counts lines from 1. No reply is scripted here, and the import goes
    // on, so the rows around the bad one are both stored.
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Chybné nebo příliš velké číslo!\r[2]\rPřesto pokračovat?"}));
    ASSERT_EQ(db->ZASTAVKY.count(), 2);
    EXPECT_EQ(db->ZASTAVKY.key(1), "0003");

    asker.texts.clear();
    db->ZASTAVKY.clear();
    // Answering No ends the import with false, but the row read before the bad one stays in the
    // list.
    asker.replies = {Reply::No};
    EXPECT_FALSE(importer.readTextBytes(file, "x.txt", false));
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
}

// The rows cover a letter inside the number, the first value with five digits, a missing number,
// and one too large for a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(Cases, BadNumbers,
                         testing::Values(BadNumberCase{"letter", "1a2\tB"}, BadNumberCase{"tooBig", "10000\tB"},
                                         BadNumberCase{"none", "\tB"}, BadNumberCase{"hugeNumber", "99999999999\tB"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Fixture, BlockLayoutThroughKamenicky)
{
    // 0x9F is "č" in Kamenický
    const std::string file = "@5 Prvn\x9F\r\n druh\xA0\r\n@x not a block start\r\n@12x bad\r\n xx\r\n@6 Jen\r\n";
    EXPECT_TRUE(importer.readTextBytes(file, "x.txt", false));
    // The expected bytes come from the same two steps, file code to ANSI and ANSI to panel code,
    // so the test holds whatever the panel table maps them to.
    const std::string c = std::string(1, char(db->AnsiToPanelCode(DefaultCodeToAnsi(0x9F))));
    const std::string a = std::string(1, char(db->AnsiToPanelCode(DefaultCodeToAnsi(0xA0))));
    ASSERT_EQ(db->ZASTAVKY.count(), 2);
    // the "@x" line is a further line of block 5 (its first character dropped)
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE1, 0xB0}) + "Prvn" + c + B({0x0A, 0xE1, 0xB0}) + "druh" + a +
                                        B({0x0A, 0xE1, 0xB0}) + "x not a block start" + B({0x0B, 0x0D}));
    EXPECT_EQ(db->ZASTAVKY.key(1), "0006");
    EXPECT_EQ(asker.texts.size(), 1u); // the "@12x" block is skipped whole
    EXPECT_EQ(asker.texts[0], "Chybné nebo příliš velké číslo!\r[4]\rPřesto pokračovat?");
}

TEST_F(Fixture, ExchangeFileBothWays)
{
    db->EquivalentsMode = 1;
    db->ZASTAVKY.insert("0012", B({0xE3, 0xB1, 'A', 'B', 0x0D}) + "Jine");
    db->ZASTAVKY.insert("0013", B({0xE3, 0xB1, 'C', 0x0D}));
    db->ZASTAVKY.insert("XXXX", B({0x0D}));
    // The columns are number without leading zeros, equivalent, text. Stop 13 has no equivalent,
    // so its text fills both columns, and "XXXX" has no number and is left out.
    EXPECT_EQ(exportItems(*db, EditorKind::stops(), FilterExchange).bytes, "12\tJine\tAB\r\n13\tC\tC\r\n");

    db->ZASTAVKY.clear();
    // Comment and empty lines are passed over. Row 12 has no text, so its equivalent becomes the
    // text; row 14 has both, with the blanks around the equivalent trimmed.
    const std::string file = "; comment\r\n\r\n12\tEquivalent\t\r\n14\t  Long equivalent text \tT1\tT2\r\n";
    // the layout follows the extension, not the filter
    EXPECT_TRUE(importer.readTextBytes(file, "stops.ZS", false));
    ASSERT_EQ(db->ZASTAVKY.count(), 2);
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE1, 0xB0}) + "Equivalent" + B({0x0D}));
    // The equivalent is cut to 12 characters and stored behind the 0x0D.
    EXPECT_EQ(db->ZASTAVKY.data(1),
              B({0xE5, 0xB1, 'T', '1', 0x0A, 0xE5, 0xB1, 'T', '2', 0x0B, 0x0D}) + "Long equival");
}

TEST_F(Fixture, ExportFileNamesAndWriteFailure)
{
    const auto spec = EditorKind::stops();
    // An extension that already matches the filter in any letter case is kept. Another one is not
    // replaced: the text filter turns "b.zst" into "b.zst.txt".
    EXPECT_EQ(withFilterExtension("/a/b", spec, FilterRecord), "/a/b.zst");
    EXPECT_EQ(withFilterExtension("/a/b.ZST", spec, FilterRecord), "/a/b.ZST");
    EXPECT_EQ(withFilterExtension("/a/b.zst", spec, FilterText), "/a/b.zst.txt");
    EXPECT_EQ(withFilterExtension("/a/b", spec, FilterExchange), "/a/b.zs");
    EXPECT_FALSE(saveItems(*db, spec, FilterText, path("no/such/dir/x.txt"), asker));
    EXPECT_EQ(asker.texts.at(0), "Odepřen přístup k souboru " + path("no/such/dir/x.txt"));
}

TEST(ReaderLines, LineEnds)
{
    // CR LF counts as one line end, and a lone LF, CR or 0x1A as one each. The literal is split
    // because "\x1Ae" would be read as a single hex escape.
    EXPECT_EQ(readerLines("a\r\nb\nc\rd\x1A" "e"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST_F(Fixture, EveryImportIsBoundedBySize)
{
    db->ZASTAVKY.insert("0001", "keep\r");
    bool autoformat = false;
    KonfMsg konf;
    // Pairs a file name with its size limit and the reader that must refuse anything larger. The
    // lambdas capture by reference, so konf and autoformat must outlive the loop.
    struct Case {
        const char* name;
        size_t limit;
        std::function<bool(const std::string&)> read;
    } cases[] = {
        {"s.zst", kRecordFileLimit, [&](const std::string& p) { return importer.readRecordFile(p, false, autoformat); }},
        {"s.txt", kTextFileLimit, [&](const std::string& p) { return importer.readTextFile(p, false, autoformat); }},
        {"s.zpd", kDataSetFileLimit,
         [&](const std::string& p) { return ImportDatabaseExport(p, DataSetNames::Stops, false, importer); }},
        {"s.LA", size_t(kFormatStringFileLimit),
         [&](const std::string& p) {
             FormatStringSet strings{};
             // This reader returns its message instead of sending it to the asker, so it is kept
             // here and checked after the loop.
             konf = readFormatStringFile(QString::fromStdString(p), strings);
             return !konf.any();
         }},
    };
    for (const Case& c : cases) {
        const std::string p = path(c.name);
        QFile f(QString::fromStdString(p));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(c.limit) + 1)); // sparse: no disk space is taken
        f.close();
        asker.texts.clear();
        EXPECT_FALSE(c.read(p)) << c.name;
        if (std::string(c.name) != "s.LA") { // the configuration dialog shows its own messages
            EXPECT_EQ(asker.texts, std::vector<std::string>{FormatMsg(455, p)}) << c.name;
        }
        // The readers are called in replacing mode, so an unchanged entry proves that the size is
        // checked before the list is cleared.
        EXPECT_EQ(entries(), std::vector<std::string>{"0001  keep\r"}) << c.name;
    }
    EXPECT_EQ(konf.id, 455);
    EXPECT_EQ(konf.arg, path("s.LA"));

    // a text file of line ends only, as large as allowed: read line by line, nothing to import
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path("empty.txt")), std::string(kTextFileLimit, '\n')));
    asker.texts.clear();
    EXPECT_TRUE(importer.readTextFile(path("empty.txt"), true, autoformat));
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(entries(), std::vector<std::string>{"0001  keep\r"});
}

TEST_F(Fixture, ARowTooLongForItsRecordIsAskedAndARecordFileWithOneIsRefused)
{
    const std::string txt = path("long.txt");
    // Row 2 exceeds 65535 bytes, the largest value the two-byte length of a record file can hold.
    ASSERT_TRUE(writeSaved(txt, "1\tAB\r\n2\t" + std::string(70000, 'A') + "\r\n3\tCD\r\n"));
    bool autoformat = false;
    for (const Reply answer : {Reply::Yes, Reply::No}) {
        db->ZASTAVKY.clear();
        asker.texts.clear();
        asker.replies = {answer};
        EXPECT_EQ(importer.readTextFile(txt, false, autoformat), answer == Reply::Yes);
        EXPECT_EQ(asker.texts, std::vector<std::string>{"Záznam 0002 je delší než 65535 bajtů\r" + txt +
                                                        "\rŘádek 2\rPřesto pokračovat?"});
        std::vector<std::string> keys;
        for (int i = 0; i < db->ZASTAVKY.count(); ++i)
            keys.push_back(db->ZASTAVKY.key(i));
        // Yes leaves out only the long row and goes on to row 3; No stops there and keeps row 1.
        const std::vector<std::string> expected =
            answer == Reply::Yes ? std::vector<std::string>{"0001", "0003"} : std::vector<std::string>{"0001"};
        EXPECT_EQ(keys, expected);
    }
    // a record that came otherwise is not written to a record file, and the old file stays
    const std::string zst = path("s.zst");
    ASSERT_TRUE(writeSaved(zst, "old"));
    // Inserting directly bypasses the import's length check, so the save has to catch the record
    // itself, and must do so before it touches the existing file.
    db->ZASTAVKY.insert("0002", std::string(70002, 'A') + "\r");
    asker.texts.clear();
    EXPECT_FALSE(saveItems(*db, EditorKind::stops(), FilterRecord, zst, asker));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Záznam 0002 je delší než 65535 bajtů"});
    EXPECT_EQ(test::readFile(QString::fromStdString(zst)), "old");
}
