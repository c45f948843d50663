/*
 * Checks the supplementary texts in their three forms: the stored control codes, the one-line form
 * shown for editing, and the .dop and .txt files. CodesToMnemoLine and MnemoLineToCodes convert
 * between the first two, but not every code has a line form that reads back. Imports go through a
 * SupplementaryImporter, which puts its questions to a scripted asker and writes into the database
 * it shares with its confirmer. The grid tests then show how edited lines are stored without
 * altering texts nobody touched.
 */
#include "inner/core/dopln.h"

#include "common/core/codepage.h"
#include "inner/core/mnemo.h"
#include "inner/core/panelimage.h"
#include "inner/core/strings.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

// A std::string and not a literal, so that + joins it with literals and single characters instead
// of doing pointer arithmetic.
const std::string ESC = "\x1b";

// Members are initialised in the order they are declared, so db, asker, host and confirmer must
// stay above the importer that takes them.
struct Fixture {
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    SupplementaryReplaceConfirmer confirmer{*db, asker, host};
    SupplementaryImporter importer{*db, confirmer, asker, host};
};

// --- the one-line form ---

struct LineCase {
    std::string codes;
    std::string line;
};

class CodesToMnemoLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CodesToMnemoLineTest, Renders)
{
    PanelDatabase db;
    EXPECT_EQ(CodesToMnemoLine(GetParam().codes, db), GetParam().line);
}

// Parameters are stored with an offset: 16 for a and z, 15 for l, p and s. So a with 0x20 = 32
// shows a16, z with 0xFF shows z239, and l with 0x05 shows l-10. Fonts and modes come from the low
// half of the byte, 0xE1 giving f1 and 0xB2 m2. A CR ends the line, so what follows it is not
// shown.
INSTANTIATE_TEST_SUITE_P(Tokens, CodesToMnemoLineTest, ::testing::Values(
    LineCase{test::byteString({0xE1, 0xB2, 0x41, 0x62, 0x0A, 0x43}), "f1 m2 'Ab' LF 'C'"},
    LineCase{"AB", " 'AB'"},
    LineCase{"\x0b\x0c", "VT FF"},
    LineCase{"A\rB", " 'A' CR"},
    LineCase{ESC + "a" + char(0x20), "a16"},
    LineCase{ESC + "l" + char(0x10) + ESC + "p" + char(0x14) + ESC + "s" + char(0x0F), "l1 p5 s0"},
    LineCase{ESC + "l" + char(0x05), "l-10"},
    LineCase{ESC + "z" + char(0x10) + ESC + "z" + char(0xFF), "z0 z239"},
    LineCase{ESC + "b" + ESC + "i", "b i"},
    LineCase{ESC + "\x22" + ESC + "\x53", "m2 f3"},
    LineCase{ESC + "x" + "A", " 'A'"},         // an unknown escape is left out with its letter
    LineCase{"A" + ESC, " 'A'"},               // ESC as the last byte ends the line
    LineCase{ESC + "l", ""},                   // a missing parameter too
    LineCase{test::byteString({0xC5, 0x41}), " 'A'"},      // mode bytes are not shown
    LineCase{test::byteString({0xAA}), "#170"},             // no character in the key table
    LineCase{"A'B", " 'A' #39 'B'"}));           // an apostrophe would close the run

// The opposite direction: a typed line and the codes it must give.
struct CodesCase {
    std::string line;
    std::string codes;
};

class MnemoLineToCodesTest : public ::testing::TestWithParam<CodesCase> {};

TEST_P(MnemoLineToCodesTest, Reads)
{
    PanelDatabase db; // panel length 135
    EXPECT_EQ(MnemoLineToCodes(GetParam().line, db), GetParam().codes);
}

// Values outside their range add nothing. z stops at 239 because 240 + 16 no longer fits a byte; l
// and p run from 1 to the panel length, so p135 is stored as 150 and p136 is dropped. A CR ends
// the reading, which is why the 'C' after it is missing. An unclosed quote takes the rest of the
// line, and a number too long for an integer is dropped, not wrapped.
INSTANTIATE_TEST_SUITE_P(Tokens, MnemoLineToCodesTest, ::testing::Values(
    CodesCase{"'AB' #200 f2 m1 z239 LF CR 'C'", test::byteString({0x41, 0x42, 0xC8, 0xE2, 0xB1, 0x1B, 'z', 0xFF, 0x0A})},
    CodesCase{"z240", ""},
    CodesCase{"l0 l136 p136 s0", ""},
    CodesCase{"l1 p135 s7", ESC + "l" + char(16) + ESC + "p" + char(150) + ESC + "s" + char(22)},
    CodesCase{"#31 #256 # f16 m16 f m", ""},
    CodesCase{"f15 m0", test::byteString({0xEF, 0xB0})},
    CodesCase{"b i VT FF", ESC + "b" + ESC + "i" + "\x0b\x0c"},
    CodesCase{"   'a b'", "a b"},
    CodesCase{"'open", "open"},
    CodesCase{"Cx 'A' Lx Vx Fx", "A"},     // the letter after C, L, V, F goes with it
    CodesCase{"a16 t3 'A'", "A"},           // tokens the line form does not read add nothing
    CodesCase{"z99999999999", ""}));

// Holds only for codes that the line form can express. The apostrophe in "It's" leaves its run as
// #39 and comes back as the same byte.
TEST(MnemoLine, LinesWrittenFromTextsReadBackToTheSameBytes)
{
    PanelDatabase db;
    for (const std::string& codes :
         {test::byteString({0xE1, 0xB2, 0x41, 0x62, 0x0A, 0x43}), std::string("It's"), ESC + "z" + char(0x20) + "A" + ESC + "b",
          ESC + "l" + char(16) + ESC + "i" + "\x0b" + test::byteString({0xAA, 0xEF})})
        EXPECT_EQ(MnemoLineToCodes(CodesToMnemoLine(codes, db), db), codes) << CodesToMnemoLine(codes, db);
}

TEST(MnemoLine, PlainText)
{
    PanelDatabase db;
    const std::pair<std::string, std::string> cases[] = {
        {"AB\nC", "AB\tC"},
        {"A\rB", "A\r\n"},
        {"\x0b\x0c" + test::byteString({0xB5, 0xE2, 0xEF}) + "A", "A"},
        {ESC + "a" + "xA" + ESC + "d" + "xB" + ESC + "z" + "xC", "ABC"},
        {ESC + "b" + "A" + ESC + "t" + "B", "AB"}, // two bytes for the other letters
        {"A" + ESC, "A"},
    };
    // After ESC, the letters a, d and z take a parameter with them, so "xA" leaves "A". A line
    // feed becomes a tab, a CR becomes a line end and drops the rest, and font and mode bytes
    // vanish.
    for (const auto& [codes, plain] : cases)
        EXPECT_EQ(CodesToPlainText(codes, db), plain);
}

TEST(MnemoLine, NumbersArePaddedAsInTheGrid)
{
    // Every missing digit is replaced by two blanks: four before 1, two before 42, none before
    // 254.
    EXPECT_EQ(paddedTextNumber(1), "    1");
    EXPECT_EQ(paddedTextNumber(42), "  42");
    EXPECT_EQ(paddedTextNumber(254), "254");
}

// --- files ---

SupplementaryTextArray sampleTexts()
{
    // The index is the text number. The line feed in text 1 and the gap up to 12 are there to test
    // columns and skipped numbers.
    SupplementaryTextArray t;
    t[1] = "AB\nC";
    t[12] = "x";
    return t;
}

TEST(SupplementaryFiles, DopAndTxtBytesByHand)
{
    PanelDatabase db;
    const SupplementaryTextArray t = sampleTexts();
    // Each record is the number, a length word with the low byte first, the text and a CR. The CR
    // is counted: "AB", line feed, "C" and CR make 5.
    EXPECT_EQ(dopFileBytes(t).bytes, test::byteString({1, 5, 0, 'A', 'B', 0x0A, 'C', 0x0D, 12, 2, 0, 'x', 0x0D, 0xFF}));
    // The number is padded to three digits, and the line feed inside the text becomes a tab, which
    // makes a second column.
    EXPECT_EQ(supplementaryTxtBytes(t, db), "001\tAB\tC\r\n012\tx\r\n");
    // With no texts even the closing 0xFF is left out, so the file is empty.
    EXPECT_EQ(dopFileBytes(SupplementaryTextArray{}).bytes, "");
    EXPECT_EQ(supplementaryTxtBytes(SupplementaryTextArray{}, db), "");
}

TEST(SupplementaryFiles, DopReadsBackEqual)
{
    Fixture f;
    // A text missing from the file must be gone after the import; comparing the whole array below
    // would show it if it stayed.
    f.db->setSupplementaryText(200, "old");
    EXPECT_TRUE(f.importer.readDopBytes(dopFileBytes(sampleTexts()).bytes));
    SupplementaryTextArray expected = sampleTexts();
    EXPECT_EQ(f.db->SupplementaryTexts, expected);
    EXPECT_EQ(f.db->SupplementaryHighest, 12);
    EXPECT_TRUE(f.asker.texts.empty());

    // An empty file empties the texts without a word.
    EXPECT_TRUE(f.importer.readDopBytes(""));
    EXPECT_EQ(f.db->SupplementaryHighest, 0);
    EXPECT_TRUE(f.asker.texts.empty());
}

TEST(SupplementaryFiles, DopRecordRules)
{
    Fixture f;
    // ABC CR XYZ keeps ABC; a record numbered 0 changes nothing; text 7 twice asks 500 for the second.
    const std::string file = test::byteString({7, 7, 0, 'A', 'B', 'C', 0x0D, 'X', 'Y', 'Z', 0, 1, 0, 'Q', 7, 2, 0, 'N', 0x0D, 0xFF});
    // Skip keeps the text already read, so the second record 7 leaves "ABC" in place.
    f.asker.overwriteReplies = {OverwriteReply::Skip};
    EXPECT_TRUE(f.importer.readDopBytes(file));
    EXPECT_EQ(f.db->SupplementaryTexts[7], "ABC");
    ASSERT_EQ(f.asker.texts.size(), 1u);
    EXPECT_EQ(f.asker.texts[0], "Doplňkový text 007 již existuje! \rPřepsat ho?");
    EXPECT_EQ(f.db->SupplementaryHighest, 7);

    f.asker.texts.clear();
    f.asker.overwriteReplies = {OverwriteReply::Overwrite};
    EXPECT_TRUE(f.importer.readDopBytes(file));
    // With Overwrite the later record of the same number wins.
    EXPECT_EQ(f.db->SupplementaryTexts[7], "N");
}

TEST(SupplementaryFiles, DopEndingInsideARecordKeepsTheTextsBefore)
{
    Fixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.dop");
    // Record 2 announces 9 bytes but only one follows.
    ASSERT_TRUE(test::writeFile(path, test::byteString({1, 2, 0, 'A', 0x0D, 2, 9, 0, 'B'})));
    // The result tells that the file could be opened, not that it was whole: readDopBytes returns
    // false for cut bytes, while here the message alone reports the cut.
    EXPECT_TRUE(f.importer.readDopFile(path.toStdString()));
    ASSERT_EQ(f.asker.texts.size(), 1u);
    EXPECT_EQ(f.asker.texts[0], resText(415) + "\r" + path.toStdString());
    EXPECT_EQ(f.db->SupplementaryTexts[1], "A");
    EXPECT_TRUE(f.db->SupplementaryTexts[2].empty());
    EXPECT_EQ(f.db->SupplementaryHighest, 1);

    // A file that cannot be opened changes nothing.
    f.asker.texts.clear();
    EXPECT_FALSE(f.importer.readDopFile(dir.filePath("none.dop").toStdString()));
    EXPECT_EQ(f.asker.texts[0], FormatMsg(461, dir.filePath("none.dop").toStdString()));
    EXPECT_EQ(f.db->SupplementaryTexts[1], "A");
}

TEST(SupplementaryFiles, TxtReadsBackInEveryLineEnd)
{
    for (const std::string end : {"\r\n", "\n", "\r"}) {
        // A new fixture for each line end, so that no text from the previous round can hide a
        // failed import.
        Fixture f;
        std::string file = supplementaryTxtBytes(sampleTexts(), *f.db);
        std::string converted;
        for (size_t i = 0; i < file.size(); ++i) {
            if (file.compare(i, 2, "\r\n") == 0) {
                converted += end;
                // Steps over the line feed, because the pair has been replaced as a whole.
                ++i;
            } else {
                converted += file[i];
            }
        }
        EXPECT_TRUE(f.importer.readTxtBytes(converted));
        // The second line of text 1 went out as a further column: only the first comes back.
        EXPECT_EQ(f.db->SupplementaryTexts[1], "AB");
        EXPECT_EQ(f.db->SupplementaryTexts[12], "x");
        EXPECT_EQ(f.db->SupplementaryHighest, 12);
        EXPECT_TRUE(f.asker.texts.empty());
    }
}

TEST(SupplementaryFiles, TxtAtForm)
{
    Fixture f;
    // Header lines only; Kamenický bytes are read as such; blanks trimmed.
    const std::string file = "@5 ONE \r\nX\r\n@7   TWO\x87\r\n@9\r\n@x 3\r\n";
    // The line "X" without an @ and the "@x 3" without a number are passed over without a
    // question.
    EXPECT_TRUE(f.importer.readTxtBytes(file));
    EXPECT_EQ(f.db->SupplementaryTexts[5], "ONE");
    std::string two = "TWO";
    // The expected text takes the same two steps as an import: Kamenický to code page 1250, then
    // the database's own mapping.
    two += char(kamenickyToCp1250(uint8_t(0x87)));
    f.db->MapString(two);
    EXPECT_EQ(f.db->SupplementaryTexts[7], two);
    // A number with no text stores one blank, not nothing, so the text counts as present.
    EXPECT_EQ(f.db->SupplementaryTexts[9], " ");
    EXPECT_EQ(f.db->SupplementaryHighest, 9);
    EXPECT_TRUE(f.asker.texts.empty());
}

TEST(SupplementaryFiles, TxtColumnFormNumbers)
{
    Fixture f;
    const std::string file = "300\tx\r\n12\ta\tb\r\n\r\n0\tzero\r\n5\r\n13\tq\r\n";
    f.asker.replies = {Reply::Yes};
    EXPECT_TRUE(f.importer.readTxtBytes(file));
    ASSERT_EQ(f.asker.texts.size(), 1u);
    // The number in brackets is the line of the file, counted from 1.
    EXPECT_EQ(f.asker.texts[0], resText(439) + "\r[1]\r" + resText(438));
    EXPECT_EQ(f.db->SupplementaryTexts[12], "a");
    // A line with a number alone gives one blank, as in the @ form.
    EXPECT_EQ(f.db->SupplementaryTexts[5], " ");
    EXPECT_EQ(f.db->SupplementaryTexts[13], "q");
    EXPECT_EQ(f.db->SupplementaryHighest, 13);

    // No ends the import: what came before stays.
    Fixture g;
    g.asker.replies = {Reply::No};
    EXPECT_FALSE(g.importer.readTxtBytes("3\tc\r\n1x\tb\r\n4\td\r\n"));
    EXPECT_EQ(g.db->SupplementaryTexts[3], "c");
    EXPECT_TRUE(g.db->SupplementaryTexts[4].empty());
}

TEST(SupplementaryFiles, StornoEndsTheImport)
{
    Fixture f;
    f.asker.overwriteReplies = {OverwriteReply::Storno};
    // Storno still returns true, unlike No. Whether the import was stopped is told only by
    // StopImport in the host.
    EXPECT_TRUE(f.importer.readTxtBytes("3\tc\r\n3\td\r\n4\te\r\n"));
    EXPECT_EQ(f.db->SupplementaryTexts[3], "c");
    EXPECT_TRUE(f.db->SupplementaryTexts[4].empty());
    EXPECT_TRUE(f.host.StopImport);
}

TEST(SupplementaryFiles, ExportWritesThroughASaveFile)
{
    PanelDatabase db;
    test::ScriptedAsker asker;
    QTemporaryDir dir;
    // Type 1 stands for .dop and 2 for .txt, both here and in saveSupplementaryTexts. An extension
    // already present is kept in its own case.
    const std::string dop = withSupplementaryExtension(dir.filePath("t").toStdString(), 1);
    const std::string txt = withSupplementaryExtension(dir.filePath("t.TXT").toStdString(), 2);
    EXPECT_EQ(dop, dir.filePath("t.dop").toStdString());
    EXPECT_EQ(txt, dir.filePath("t.TXT").toStdString());
    ASSERT_TRUE(saveSupplementaryTexts(sampleTexts(), db, 1, dop, asker));
    ASSERT_TRUE(saveSupplementaryTexts(sampleTexts(), db, 2, txt, asker));
    EXPECT_EQ(test::readFile(QString::fromStdString(dop)), dopFileBytes(sampleTexts()).bytes);
    EXPECT_EQ(test::readFile(QString::fromStdString(txt)), supplementaryTxtBytes(sampleTexts(), db));
    // The folder does not exist, so the save must fail with a message naming the path.
    EXPECT_FALSE(saveSupplementaryTexts(sampleTexts(), db, 1, dir.filePath("no/such/t.dop").toStdString(), asker));
    EXPECT_EQ(asker.texts.back(), FormatMsg(461, dir.filePath("no/such/t.dop").toStdString()));
}

TEST(SupplementaryFiles, DopEqualsTheImageSection)
{
    PanelDatabase db;
    db.ResetFonts(true);
    db.Fonts[0][65].reset(1, 7);
    db.Fonts[0][65].record()[2] = 0x7F;
    db.PanelType = 2;
    db.setSupplementaryText(3, "abc");
    db.setSupplementaryText(254, ESC + "a" + char(0x20) + "Z");
    const PanelImage img = buildPanelImage(db, ImageContainer::Binary);
    ASSERT_TRUE(img.ok());
    // The offset stands high byte first in the header, two bytes after that of the cycles.
    const uint32_t at = uint32_t(img.header[23] << 8 | img.header[24]);
    const std::vector<uint8_t> bin = panelImageBin(img);
    const std::string dop = dopFileBytes(db.SupplementaryTexts).bytes;
    // The ESC sequence is written byte for byte: ESC, "a", 0x20, "Z" and the CR give length 5.
    ASSERT_EQ(dop, test::byteString({3, 4, 0, 'a', 'b', 'c', 0x0D, 254, 5, 0, 0x1B, 'a', 0x20, 'Z', 0x0D, 0xFF}));
    ASSERT_GE(bin.size(), at + dop.size());
    EXPECT_EQ(std::string(bin.begin() + at, bin.begin() + at + dop.size()), dop);
}

// --- the grid ---

TEST(SupplementaryGrid, UneditedRowsKeepTheirBytes)
{
    PanelDatabase db;
    // Imported sequences the line form cannot write back: ESC "a", ESC "t", a negative parameter.
    const std::string imported = ESC + "a" + char(0x20) + "Hi" + ESC + "t" + char(3) + ESC + "l" + char(2);
    db.setSupplementaryText(4, imported);
    db.setSupplementaryText(6, "plain");
    SupplementaryGrid grid;
    grid.load(db);
    // The shown line loses information: ESC "t" disappears while its parameter 3 stays in the text
    // as a character, and l with 2 shows 2 - 15 = -13.
    EXPECT_EQ(grid.row(4), std::string("a16 'Hi\x03' l-13"));
    // This is why the grid must not rebuild a row nobody edited: reading its line back would
    // change the stored text.
    EXPECT_NE(MnemoLineToCodes(grid.row(4), db), imported);

    test::ScriptedAsker asker;
    // Starts as true so that the check below proves store sets it, not merely leaves it alone.
    bool changed = true;
    ASSERT_TRUE(grid.store(db, &asker, changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(db.SupplementaryTexts[4], imported);
    EXPECT_EQ(grid.texts(db)[4], imported);
    EXPECT_EQ(dopFileBytes(grid.texts(db)).bytes, dopFileBytes(db.SupplementaryTexts).bytes);

    // An edited row is read back from its line; storing again keeps it as stored.
    grid.setRow(6, "'new'");
    // The asker may be null here, since nothing in the row needs a question.
    ASSERT_TRUE(grid.store(db, nullptr, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(db.SupplementaryTexts[6], "new");
    EXPECT_EQ(db.SupplementaryTexts[4], imported);
    ASSERT_TRUE(grid.store(db, nullptr, changed));
    // The first store brought the row and the database into step, so a second one finds nothing to
    // write.
    EXPECT_FALSE(changed);
}

TEST(SupplementaryGrid, HighestNumberFollowsEveryStore)
{
    PanelDatabase db;
    SupplementaryGrid grid;
    grid.load(db);
    bool changed = false;
    grid.setRow(30, "'a'");
    grid.setRow(10, "'b'");
    ASSERT_TRUE(grid.store(db, nullptr, changed));
    EXPECT_EQ(db.SupplementaryHighest, 30);
    // Clearing the highest text makes the number fall to the next one in use, 10, and not merely
    // to 29.
    grid.setRow(30, "");
    ASSERT_TRUE(grid.store(db, nullptr, changed));
    EXPECT_EQ(db.SupplementaryHighest, 10);
    grid.setRow(200, "f1");
    ASSERT_TRUE(grid.store(db, nullptr, changed));
    EXPECT_EQ(db.SupplementaryHighest, 200);
}

TEST(SupplementaryGrid, LongTextsAreAskedBeforeAnythingIsStored)
{
    struct Case {
        int fw, type;
        bool asked;
    };
    // The question depends on both firmware and panel type: the same long texts pass unasked with
    // Fw1xx, and with Fw200 on type 0.
    for (const Case c : {Case{Fw200, 1, true}, Case{Fw212, 2, true}, Case{Fw1xx, 1, false}, Case{Fw200, 0, false}}) {
        PanelDatabase db;
        db.FwVersion = uint8_t(c.fw);
        db.PanelType = uint8_t(c.type);
        SupplementaryGrid grid;
        grid.load(db);
        grid.setRow(2, "'short'");
        grid.setRow(3, "'" + std::string(300, 'x') + "'");
        // One byte over the limit of 255; the apostrophes are not part of the text.
        grid.setRow(5, "'" + std::string(256, 'y') + "'");
        test::ScriptedAsker asker;
        // The Yes is for text 3 and the No for text 5, so the refusal comes after one long text
        // was already accepted.
        asker.replies = {Reply::Yes, Reply::No};
        bool changed = false;
        const bool stored = grid.store(db, &asker, changed);
        if (!c.asked) {
            EXPECT_TRUE(stored);
            EXPECT_TRUE(asker.texts.empty());
            EXPECT_EQ(db.SupplementaryHighest, 5);
            continue;
        }
        // Both long texts are asked; the No leaves every text as it was.
        ASSERT_EQ(asker.texts.size(), 2u);
        EXPECT_EQ(asker.texts[0], "Data doplňkového textu 003 jsou delší než 255 bajtů.\r V panelu nebudou "
                                  "zobrazována správně!\rPřesto uložit?");
        // Storing is all or nothing: even the short text 2, which needed no question, is not
        // written.
        EXPECT_FALSE(stored);
        EXPECT_FALSE(changed);
        EXPECT_EQ(db.SupplementaryHighest, 0);
        EXPECT_TRUE(db.SupplementaryTexts[2].empty());
    }
}

TEST(SupplementaryGrid, CyclesBlockDeletingTheirTextsOnTypeTwoPanels)
{
    PanelDatabase db;
    db.setSupplementaryText(2, "a");
    db.setSupplementaryText(3, "b");
    // The right half of step 7 in cycle 4 refers to text 3.
    db.cycleHalf(4, 2, 7) = CycleHalf{10, 3, 0, 0, 0, 5, "r"};
    db.PanelType = 2;
    SupplementaryMenuState s = supplementaryMenuState(db, 3);
    EXPECT_TRUE(s.saveAs);
    // Text 3 cannot be deleted because a cycle uses it, and that one use blocks deleting all texts
    // as well.
    EXPECT_FALSE(s.deleteOne);
    EXPECT_FALSE(s.deleteAll);
    s = supplementaryMenuState(db, 2);
    // No cycle refers to text 2, so it can go by itself.
    EXPECT_TRUE(s.deleteOne);
    EXPECT_FALSE(s.deleteAll);
    db.PanelType = 1;
    s = supplementaryMenuState(db, 3);
    // The reference is still there, but on a type 1 panel cycles do not count.
    EXPECT_TRUE(s.deleteOne && s.deleteAll);
    db.clearSupplementaryTexts();
    s = supplementaryMenuState(db, 3);
    EXPECT_FALSE(s.saveAs || s.deleteOne || s.deleteAll);
}

} // namespace

// A record's length word holds at most 65535, and the closing CR counts towards it, so a text of
// 65535 bytes is one byte too long.
TEST(SupplementaryFiles, TextsTooLongForTheirRecordAreAskedAndNotWritten)
{
    // .txt: the text and its CR pass the length word
    const std::string txt = "1\ta\r\n2\t" + std::string(0xFFFF, 'b') + "\r\n3\tc\r\n";
    // .dop: 65535 bytes without a CR
    const std::string dop = test::byteString({1, 2, 0, 'a', 0x0D, 2, 0xFF, 0xFF}) + std::string(0xFFFF, 'b') +
                            test::byteString({3, 2, 0, 'c', 0x0D, 0xFF});
    for (const bool fromTxt : {true, false}) {
        for (const Reply answer : {Reply::Yes, Reply::No}) {
            Fixture f;
            f.asker.replies = {answer};
            // Yes skips the long record and goes on to text 3; No ends the import with false. Text
            // 1 stays in both cases and text 2 stays empty.
            EXPECT_EQ(fromTxt ? f.importer.readTxtBytes(txt) : f.importer.readDopBytes(dop), answer == Reply::Yes);
            // Only the .txt import can name a line, so that part is missing for .dop.
            EXPECT_EQ(f.asker.texts, std::vector<std::string>{"Záznam 2 je delší než 65535 bajtů" +
                                                              std::string(fromTxt ? "\rŘádek 2" : "") +
                                                              "\rPřesto pokračovat?"});
            EXPECT_EQ(f.db->SupplementaryTexts[1], "a");
            EXPECT_TRUE(f.db->SupplementaryTexts[2].empty());
            EXPECT_EQ(f.db->SupplementaryTexts[3], answer == Reply::Yes ? "c" : "");
        }
    }
    // the .dop writer refuses it, the old file stays; the .txt has no length word
    PanelDatabase db;
    SupplementaryTextArray texts{};
    texts[1] = "a";
    texts[2] = std::string(0xFFFF, 'b');
    const RecordBytes refused = dopFileBytes(texts); // the builder's own refusal, not only the writer's
    // The refusal names the text at fault and returns no bytes at all, not even the record of text
    // 1 that would fit.
    EXPECT_EQ(refused.fault.key, "2");
    EXPECT_EQ(refused.bytes, "");
    test::ScriptedAsker asker;
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.dop").toStdString();
    // An existing file shows that a refused save does not touch what is on disk.
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path), std::string("old")));
    EXPECT_FALSE(saveSupplementaryTexts(texts, db, 1, path, asker));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Záznam 2 je delší než 65535 bajtů"});
    EXPECT_EQ(test::readFile(QString::fromStdString(path)), "old");
    EXPECT_TRUE(saveSupplementaryTexts(texts, db, 2, dir.filePath("t.txt").toStdString(), asker));
}
