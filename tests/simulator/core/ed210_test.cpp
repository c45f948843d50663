// KEZ's text editor without its window: the TEXT page's panel code and its read-back, the mnemo language's table,
// the record rules of the number box, store and delete, and the preview by tick. The fixture font has solid
// glyphs: font f is f + 2 columns wide and f + 4 rows high.
#include "simulator/core/ed210.h"

#include "simulator/core/paneldatabase.h"
#include "simulator/core/simulation.h"
#include "simulator/core/strings.h"
#include "support/dotfont.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kezo;
using namespace kezo::kez;
using kezo::test::picture;
using Bytes = std::string;
using Rows = std::vector<std::string>;

namespace {

// With every dot lit, a glyph's width can be read off any of its rows, so the preview tests can
// count columns instead of comparing shapes.
Glyph solid(int w, int h)
{
    Glyph g;
    g.reset(w, h);
    for (int c = 0; c < w; ++c)
        for (int r = 0; r < h; ++r)
            g.setDot(c, r, true);
    return g;
}

// A 16 x 60 panel of display type 4: line columns 0-9, destination 10-59 (rows 0-15), stop rows 0-7.
std::unique_ptr<PanelDatabase> makePanel(int firmwareIndex = 5)
{
    auto db = std::make_unique<PanelDatabase>(3, firmwareIndex, 16, 60);
    TOuterPanelConfig& c = db->Config;
    c.DisplayType = DisplayLineDestinationStop;
    c.PanelHeight = 16;
    c.PanelLength = 60;
    c.LineWindow = {0, 15, 0, 9};
    c.DestWindow = {0, 15, 10, 59};
    // Eight rows and 20 columns. The autoformat cases for stops are worked out against this size.
    c.StopWindow = {0, 7, 0, 19};
    c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 3};
    // Font 0 has glyphs of 2 x 4 dots and font 3 of 5 x 7. The widths, shifts and dot counts
    // expected below all follow from this table.
    for (int f = 0; f < 8; ++f)
        for (int ch = 'A'; ch <= 'Z'; ++ch)
            db->Fonts.setGlyph(f, ch, solid(f + 2, f + 4));
    return db;
}

// One byte each for font, spacing and shift: fmt(3, 2, 0) gives E3 B2 C0. The greatest values the
// mnemo checker takes, 15, 15 and 31, end at EF, BF and DF, so the three groups never overlap.
Bytes fmt(int font, int spacing, int shift)
{
    return {char(0xE0 + font), char(0xB0 + spacing), char(0xC0 + shift)};
}
// The cast keeps values above 127 as a single byte, such as the 239 of l224.
Bytes esc(char letter, int value) { return {'\x1b', letter, char(uint8_t(value))}; }
// LF ends a row or a page, VT after the last page makes the pages repeat, FF stands before the
// inversion and after its edge is set, and CR ends the record.
const Bytes kLF = "\n", kVT = "\x0b", kFF = "\x0c", kCR = "\r";

// --- TEXT page ---

struct TextCase {
    const char* name;
    int kind;
    // Runs after AUTOFORMÁT has been switched on, so a case that wants fixed formats has to switch
    // it off itself.
    std::function<void(Ed210Text&, TOuterPanelConfig&)> setup;
    Bytes expected;
};

// The first edge value limits the area, ESC i inverts it and the second value widens the area
// again for what follows. These values carry an offset of 15, so invert('d', 23, 16) means d8 and
// then d1.
Bytes invert(char edge, int first, int back)
{
    return kFF + esc(edge, first) + "\x1bi" + kFF + esc(edge, back);
}

// Width is glyph widths plus the gaps between them: "AB" in font 3 with spacing 2 takes 5 + 2 + 5
// = 12 of the stop's 20 columns, so the first format tried is kept. Ten letters need 10 * 2 + 9 =
// 29 columns even in the smallest format.
const TextCase kTextCases[] = {
    // 7 rows of font 3 exceed the stop's 8 - no: 7 < 8 rows, centred by (8 - 7) / 2 = 0
    {"StopAB", EdStops, [](Ed210Text& t, TOuterPanelConfig&) { t.Edit1 = "AB"; }, fmt(3, 2, 0) + "AB" + kCR},
    {"StopABInverted", EdStops,
     [](Ed210Text& t, TOuterPanelConfig&) {
         t.Edit1 = "AB";
         t.Page.Inverted1 = true;
     },
     fmt(3, 2, 0) + "AB" + kFF + "\x1bi" + kCR},
    // 4 characters in 20 columns: 3/2 (26), 3/1 (23), 2/2 (22) are too wide, 2/1 (19) fits; 6 rows in 8: shift 1
    {"AutoformatPicksFont2Spacing1", EdStops, [](Ed210Text& t, TOuterPanelConfig&) { t.Edit1 = "ABCD"; },
     fmt(2, 1, 1) + "ABCD" + kCR},
    // ten characters fit in no row: the last one (0,1) stays, 4 rows centred in 8
    {"AutoformatNothingFits", EdStops, [](Ed210Text& t, TOuterPanelConfig&) { t.Edit1 = "ABCDEFGHIJ"; },
     fmt(0, 1, 2) + "ABCDEFGHIJ" + kCR},
    {"EmptyPage", EdDestinations, [](Ed210Text&, TOuterPanelConfig&) {}, kCR},
    // one row of a line or destination: upper half (8 rows), font 3 is 7 rows high: shift 0
    {"OneRowDestination", EdDestinations, [](Ed210Text& t, TOuterPanelConfig&) { t.Edit1 = "AB"; },
     fmt(3, 2, 0) + "AB" + kCR},
    {"TwoRowsWithPagesAndVt", EdDestinations,
     [](Ed210Text& t, TOuterPanelConfig&) {
         // The second row's shift is that of the lower half: 8 rows down plus (8 - 7) / 2 = 0 for
         // centring. The bar in Edit2 becomes an LF between pages, and the VT closes the run of
         // pages.
         t.Page.TwoRows = true;
         t.Edit1 = "LINKA";
         t.Edit2 = "A|B";
     },
     fmt(3, 2, 0) + "LINKA" + kLF + fmt(3, 2, 8) + "A" + kLF + "B" + kVT + kCR},
    {"BlockPrefixLeft", EdLines,
     [](Ed210Text& t, TOuterPanelConfig&) {
         t.Page.Block = true;
         t.Page.BlockLeft = true;
         t.Edit1 = "A";
     },
     "\x1b" "b" + esc('l', 0x10) + "\xef\xc0\xfb" + kFF + fmt(3, 2, 0) + "A" + kCR},
    {"BlockPrefixRight", EdDestinations,
     [](Ed210Text& t, TOuterPanelConfig&) {
         // BlockLeft stays off, so the glyph goes to the right end: p60 for the 60 columns, stored
         // as 60 + 15 = 75. The left variant above uses l1, stored as 16.
         t.Page.Block = true;
         t.Edit1 = "A";
     },
     "\x1b" "b" + esc('p', 60 + 15) + "\xef\xc0\xfb" + kFF + fmt(3, 2, 0) + "A" + kCR},
    // field rows 0-15, half 8: the bytes as the page counts them
    {"InversionsInAFieldAtRow0", EdDestinations,
     [](Ed210Text& t, TOuterPanelConfig&) {
         // Worked out: the first row uses 8 + 15 = 23, which is d8, and returns to d1. The second
         // uses 15 - 8 + 16 = 23, which is h8, and returns to h16.
         t.Page.TwoRows = true;
         t.Page.Inverted1 = t.Page.Inverted2 = true;
         t.Edit1 = "A";
         t.Edit2 = "B";
     },
     fmt(3, 2, 0) + "A" + invert('d', 8 + 15, 16) + kLF + fmt(3, 2, 8) + "B" + invert('h', 15 - 8 + 16, 31) + kCR},
    // field rows 8-15 (half 4): the first values count from the panel's bottom, so only this field is inverted
    {"InversionsInAFieldAboveRow0", EdDestinations,
     [](Ed210Text& t, TOuterPanelConfig& c) {
         // The field now starts at row 8 with halves of 4 rows: 8 + 4 + 15 = 27 is d12 and returns
         // to d9. For the second row 27 is h12 and returns to h16, so the area never leaves the
         // field.
         c.DestWindow = {8, 15, 10, 59};
         t.Page.TwoRows = true;
         t.Page.Inverted1 = t.Page.Inverted2 = true;
         // With AUTOFORMÁT off the formats given below are used as they stand: font 0, spacing 1,
         // and shifts 0 and 4 for the two halves.
         t.Page.Autoformat = false;
         t.Row1 = {0, 1, 0};
         t.Row2 = {0, 1, 4};
         t.Edit1 = "A";
         t.Edit2 = "B";
     },
     fmt(0, 1, 0) + "A" + invert('d', 8 + 4 + 15, 8 + 16) + kLF + fmt(0, 1, 4) + "B" +
         invert('h', 8 + 7 - 4 + 16, 15 + 16) + kCR},
    // a row wider than its field starts at the field's left edge
    {"WideRowAtTheLeftEdge", EdStops,
     [](Ed210Text& t, TOuterPanelConfig&) {
         t.Page.Autoformat = false;
         t.Row1 = {3, 2, 0, 0, false};
         t.Edit1 = "ABCDEFGHIJ";
         // Ten letters in font 3 take 10 * 5 + 9 * 2 = 68 columns. Centring in 20 would give -24,
         // so the column has to be held at 0, which is written as s1, byte 16.
         t.Row1.Column = otext::centreColumn(0, 20, 68);
     },
     fmt(3, 2, 0) + esc('s', 16) + "ABCDEFGHIJ" + kCR},
};

class TextToCodesTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextToCodesTest, WritesThePagesBytes)
{
    auto db = makePanel();
    Ed210Text t(*db, GetParam().kind);
    t.Page.Autoformat = true;
    GetParam().setup(t, db->Config);
    // Has to follow setup, because a case may move the destination window and the text object must
    // take its area from the changed configuration.
    t.resetArea();
    EXPECT_EQ(t.RebuildFromText(), GetParam().expected);
}

// gtest needs a unique name for each case, made of letters, digits or underscores, so the case
// names are written without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, TextToCodesTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    int kind;
    Bytes code;
    const char* edit1;
    const char* edit2;
    // When unrepresentable is set, the other expected values are not compared, since the text page
    // cannot show such a record.
    bool inverted1, block, multiPage, unrepresentable;
};

// Two rows are readable as long as their shifts differ: 0 and 8 come back as Edit1 and Edit2,
// while equal shifts force the mnemo page. An inversion before the LF and a rotation force it as
// well.
const ReadCase kReadCases[] = {
    {"Stop", EdStops, fmt(3, 2, 0) + "AB" + kCR, "AB", "", false, false, false, false},
    {"StopInverted", EdStops, fmt(3, 2, 0) + "AB" + kFF + "\x1bi" + kCR, "AB", "", true, false, false, false},
    {"PagesReadBackWithBar", EdDestinations, fmt(3, 2, 0) + "LINKA" + kLF + fmt(3, 2, 8) + "A" + kLF + "B" + kVT + kCR,
     "LINKA", "A|B", false, false, true, false},
    // the block glyph (no character in the key table) stays out of the text
    {"BlockPrefixRemoved", EdDestinations,
     "\x1b" "b" + esc('p', 75) + "\xef\xc0\xfb" + kFF + fmt(3, 2, 0) + "A" + kCR, "A", "", false, true, false, false},
    {"RowOneInvertedOpensMnemo", EdDestinations,
     fmt(3, 2, 0) + "A" + invert('d', 23, 16) + kLF + fmt(3, 2, 8) + "B" + kCR, "A", "B", false, false, false, true},
    {"EqualShiftsOpenMnemo", EdDestinations, fmt(3, 2, 0) + "A" + kLF + fmt(3, 2, 0) + "B" + kCR, "A", "B", false,
     false, false, true},
    {"RotateOpensMnemo", EdDestinations, fmt(3, 2, 0) + "A\x1bn" + kCR, "A", "", false, false, false, true},
};

class CodesToTextTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CodesToTextTest, ReadsTheGrid)
{
    const ReadCase& c = GetParam();
    auto db = makePanel();
    Ed210Text t(*db, c.kind);
    // The read-back goes by way of the mnemo language: the bytes become grid rows, the rows are
    // joined and the text page is filled from them. The result is true when the page cannot
    // express the record.
    const bool unrepresentable = t.CodesToText(joinMnemoRows(CodesToMnemo(c.code, mnemoRules(*db))));
    EXPECT_EQ(unrepresentable, c.unrepresentable);
    if (c.unrepresentable)
        return;
    EXPECT_EQ(t.Edit1, c.edit1);
    EXPECT_EQ(t.Edit2, c.edit2);
    EXPECT_EQ(t.Page.Inverted1, c.inverted1);
    EXPECT_EQ(t.Page.Block, c.block);
    EXPECT_EQ(t.MultiPage, c.multiPage);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodesToTextTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Ed210TextTest, RecordsOfTheTextPageComeBackUnchangedThroughTheMnemoGrid)
{
    auto db = makePanel();
    for (const TextCase& c : kTextCases) {
        // A new panel for each case, because a setup may change the configuration. One case
        // narrows the destination window, which would alter the results of those after it.
        auto fresh = makePanel();
        Ed210Text t(*fresh, c.kind);
        t.Page.Autoformat = true;
        c.setup(t, fresh->Config);
        t.resetArea();
        const Bytes code = t.RebuildFromText();
        const Ed210MnemoRules rules = mnemoRules(*fresh);
        // Not a byte may change on the way through the grid, or merely opening a record and
        // storing it again would alter it.
        EXPECT_EQ(GridToCodes(CodesToMnemo(code, rules), rules), code) << c.name;
    }
}

TEST(Ed210TextTest, ALeftAlignedRowKeepsItsColumnWhenRebuilt)
{
    auto db = makePanel();
    Ed210Text t(*db, EdStops);
    // Byte 18 means column 2 counted from zero. "AB" in font 1 is 3 + 1 + 3 = 7 columns wide and
    // would stand at column 6 if centred, so 2 has to be read as a fixed position.
    const Bytes code = fmt(1, 1, 0) + esc('s', 16 + 2) + "AB" + kCR;
    ASSERT_FALSE(t.CodesToText(joinMnemoRows(CodesToMnemo(code, mnemoRules(*db)))));
    EXPECT_FALSE(t.Row1.Centred);
    EXPECT_EQ(t.Row1.Column, 2);
    // Otherwise the rebuild would choose a font and spacing of its own instead of keeping those of
    // the record.
    t.Page.Autoformat = false;
    EXPECT_EQ(t.RebuildFromText(), code);
}

TEST(Ed210TextTest, SplitRowsFollowsThePageBeingEdited)
{
    auto db = makePanel();
    Ed210Text t(*db, EdDestinations);
    // The calls build on one another: each text is compared with the one before it to find the
    // page that changed. The x typed after the bar selects page 2, and the y before it selects
    // page 1.
    EXPECT_EQ(t.SplitRows("A|B"), "A\nB");
    EXPECT_TRUE(t.MultiPage);
    EXPECT_EQ(t.SplitRows("A|Bx"), "A\nBx");
    EXPECT_EQ(t.CurrentLine, 2);
    EXPECT_EQ(t.SplitRows("yA|Bx"), "yA\nBx");
    EXPECT_EQ(t.CurrentLine, 1);
    // A bar with nothing after it does not make a second page, so MultiPage goes off again.
    t.SplitRows("A|");
    EXPECT_FALSE(t.MultiPage);
    t.SplitRows("");
    EXPECT_EQ(t.CurrentLine, 0);
}

// --- mnemo ---

struct CheckCase {
    const char* text;
    int firmwareIndex;
    // Zero means the text is valid. The other numbers choose the message that CheckMnemo gives to
    // the user.
    int error;
};

// The same text can be right or wrong depending on the firmware: w is unknown at index 1 and valid
// at 2, o is unknown at 2 and valid at 3. Anything after CR or after VT other than the closing CR
// gives error 12.
const CheckCase kCheckCases[] = {
    {"f1 'ABC' CR", 5, 0},      {"f1 'ABC'", 5, 3},       {"f1 'ABC CR", 5, 11},  {"f16 'A' CR", 5, 4},
    {"m16 'A' CR", 5, 5},       {"y32 'A' CR", 5, 6},     {"s0 'A' CR", 5, 7},    {"h33 'A' CR", 5, 8},
    {"z240 'A' CR", 5, 9},      {"#31 CR", 5, 2},         {"#176 CR", 5, 2},      {"#256 CR", 5, 2},
    {"# CR", 5, 10},            {"f CR", 5, 1},           {"'A' LF 'B' VT CR", 5, 0},
    {"'A' VT 'B' CR", 5, 12},   {"'A' VT", 5, 3},         {"'A' CR 'B'", 5, 12},  {"w CR", 1, 10},
    {"w CR", 2, 0},             {"o CR", 2, 10},          {"o CR", 3, 0},         {"x CR", 3, 0},
    {"a20 CR", 5, 10},          {"q CR", 5, 10},          {"LX CR", 5, 10},
    // runs of digits beyond 32 bits: out of the token's range, not a missing number
    {"f4294967299 CR", 5, 4},   {"m4294967296 CR", 5, 5}, {"y4294967296 CR", 5, 6},
    {"s4294967306 CR", 5, 7},   {"#4294967361 CR", 5, 2}, {"d4294967297 CR", 5, 8},
    {"z99999999999 CR", 5, 9},
};

TEST(Ed210MnemoTest, CheckerErrors)
{
    auto db = makePanel();
    // Most of the long numbers would turn into valid ones if they wrapped at 32 bits: 4294967299
    // would become font 3 and 4294967361 the code of A. The expected range errors show that they
    // do not.
    for (const CheckCase& c : kCheckCases) {
        Ed210MnemoRules rules = mnemoRules(*db);
        rules.FirmwareIndex = c.firmwareIndex;
        EXPECT_EQ(mnemoError(c.text, rules), c.error) << c.text << " fw " << c.firmwareIndex;
    }
    std::string message;
    // The result is true when there is an error. The rows are checked as one text, so the CR in
    // the second row completes the first.
    EXPECT_TRUE(CheckMnemo({" f16 'A'", " CR"}, mnemoRules(*db), message));
    EXPECT_EQ(message, "Chybně zadané číslo fontu (f..)");
}

TEST(Ed210MnemoTest, CompilerByFirmwareAndPanelLength)
{
    auto db = makePanel(3);
    Ed210MnemoRules rules = mnemoRules(*db);
    EXPECT_EQ(MnemoToCodes("#65 CR", rules), "A\r");
    // Commands the firmware does not know are left out without an error, so only the w remains at
    // index 3.
    EXPECT_EQ(MnemoToCodes("o x w CR", rules), "\x1bw\r"); // o and x compile from index 4
    rules.FirmwareIndex = 4;
    EXPECT_EQ(MnemoToCodes("o x CR", rules), "\x1bo\x1bx\r");
    // s up to the panel's 60 columns, l and p up to 224
    EXPECT_EQ(MnemoToCodes("s60 s61 l224 l225 p1 CR", rules), esc('s', 75) + esc('l', 239) + esc('p', 16) + kCR);
    // For a the offset is 16, so 20 is stored as 36, whereas s, l and p add 15 and s60 is stored
    // as 75.
    EXPECT_EQ(MnemoToCodes("a20 CR", rules), esc('a', 36) + kCR);
    // A grid without a closing CR gets one, so the compiled record is always terminated.
    EXPECT_EQ(GridToCodes({" 'A'"}, rules), "A\r");
}

TEST(Ed210MnemoTest, PrinterRowsAndRoundTrips)
{
    auto db = makePanel();
    const Ed210MnemoRules rules = mnemoRules(*db);
    EXPECT_EQ(CodesToMnemo(fmt(2, 1, 0) + "LINKA" + kLF + fmt(1, 1, 10) + "A" + kCR, rules),
              (Rows{" f2 m1 y0 'LINKA' LF", " f1 m1 y10 'A' CR"}));
    // Each of these records is awkward to print: a bare parameter, an apostrophe, which also
    // delimits text, a command that the checker refuses, and a byte without a key.
    for (const Bytes& code : {esc('l', 0x10) + kCR, Bytes("A'B\r"), esc('a', 36) + kCR, Bytes("\xfb\r")}) {
        const Rows rows = CodesToMnemo(code, rules);
        EXPECT_EQ(GridToCodes(rows, rules), code) << rows[0];
    }
    EXPECT_EQ(CodesToMnemo(esc('l', 0x10) + kCR, rules), Rows{" l1 CR"});
    // An apostrophe cannot stand inside quotes, so the text is closed, the character is written by
    // its code 39 and the quotes are opened again.
    EXPECT_EQ(CodesToMnemo("A'B\r", rules), Rows{" 'A' #39 'B' CR"});
    EXPECT_EQ(CodesToMnemo("\xfb\r", rules), Rows{" #251 CR"});
}

// --- record rules ---

class Ed210EditorTest : public ::testing::Test {
protected:
    // Makes a new simulation and editor over the same database, so records and options set before
    // the call are seen by the editor. A start index of -1 opens it without a record.
    void open(int kind, int startIndex = -1)
    {
        sim = std::make_unique<PanelSimulation>(*db);
        ed = std::make_unique<Ed210Editor>(*db, sim.get(), asker);
        ed->Activate(kind, startIndex);
    }
    // Plays the number box key by key: a character is appended only when acceptKey allows it after
    // what is already there, so refused keys leave no trace.
    void type(const std::string& s)
    {
        for (char c : s)
            if (ed->acceptKey(c, ed->EditN))
                ed->EditN += c;
    }

    std::unique_ptr<PanelDatabase> db = makePanel();
    std::unique_ptr<PanelSimulation> sim;
    test::ScriptedAsker asker;
    std::unique_ptr<Ed210Editor> ed;
};

TEST_F(Ed210EditorTest, StartDestinationInBothWidths)
{
    // The zC option widens the box from three to four characters. Both rounds must end in the same
    // stored key.
    for (const auto& [zC, box] : {std::pair{false, "XXX"}, std::pair{true, "XXXX"}}) {
        db->Config.set(OuterCommand::z, true);
        db->Config.set(OuterCommand::zC, zC);
        // The database outlives the round, so the XXXX stored by the first one has to go before
        // the second.
        db->CILE.clear();
        db->CILE.insert("0005", "A\r");
        open(EdDestinations);
        type("X");
        // Once the box holds an X, digits are refused. Leaving it to numberEnter then fills the
        // box with X up to its width.
        EXPECT_FALSE(ed->acceptKey('1', ed->EditN));
        ed->numberEnter();
        EXPECT_EQ(ed->EditN, box);
        ed->Text.Edit1 = "AB";
        ed->textEdited();
        ASSERT_TRUE(ed->Store());
        EXPECT_EQ(db->CILE.key(1), "XXXX");
        EXPECT_EQ(ed->UpDownPosition, 1);
        EXPECT_EQ(ed->UpDownMax, 1);
        // The unnumbered destination is numbered one above the greatest value the box can hold:
        // 1000 after 999 and 10000 after 9999.
        EXPECT_EQ(ed->Preview.Field.ItemNumber, zC ? 10000 : 1000);
        // found again by "zobraz"
        ed->NewRecord();
        // The record has to be found by what the user sees in the box, which is three characters
        // in the first round although the key has four.
        ed->EditN = box;
        ed->ShowByNumber();
        EXPECT_EQ(ed->Text.Edit1, "AB");
        EXPECT_TRUE(ed->DeleteOneEnabled);
    }
}

TEST_F(Ed210EditorTest, NumbersAreFormattedByTheBoxWidth)
{
    db->Config.set(OuterCommand::l, true);
    open(EdLines);
    EXPECT_EQ(ed->MaxLength, 3);
    type("12");
    EXPECT_FALSE(ed->acceptKey('X', ed->EditN));
    ed->numberExit();
    // Leaving the box pads the number to its three characters. The key stored further down has
    // four digits all the same.
    EXPECT_EQ(ed->EditN, "012");
    ed->Text.Edit1 = "A";
    ed->textEdited();
    ASSERT_TRUE(ed->Store());
    EXPECT_EQ(db->LINKY.key(0), "0012");
    EXPECT_TRUE(db->Modified);
    // With the wider box the same record shows as 0012, so the width affects the display and not
    // the key.
    db->Config.set(OuterCommand::aL, true);
    open(EdLines, 0);
    EXPECT_EQ(ed->MaxLength, 4);
    EXPECT_EQ(ed->EditN, "0012");
}

TEST_F(Ed210EditorTest, AnExistingKeyAnsweredNoChangesNothing)
{
    db->ZASTAVKY.insert("0007", "OLD\r");
    open(EdStops);
    // The number is set without leaving the box, so it is not padded yet. Store has to find 0007
    // by itself before it asks.
    ed->EditN = "7";
    ed->Text.Edit1 = "NEW";
    ed->textEdited();
    asker.replies = {Reply::No};
    EXPECT_FALSE(ed->Store());
    EXPECT_EQ(asker.texts.back(), "Zastávka 0007 již existuje! \rPřepsat ji?");
    EXPECT_EQ(db->ZASTAVKY.data(0), "OLD\r");
    // After No the old record, the unmodified flag and the typed text must all survive, so that
    // the user can choose another number.
    EXPECT_FALSE(db->Modified);
    EXPECT_EQ(ed->Text.Edit1, "NEW");
}

TEST_F(Ed210EditorTest, DeletingTheFirstAndTheOnlyRecord)
{
    db->ZASTAVKY.insert("0001", fmt(1, 1, 0) + "A" + kCR);
    db->ZASTAVKY.insert("0002", fmt(1, 1, 0) + "B" + kCR);
    open(EdStops, 0);
    EXPECT_EQ(ed->itemCountText(), "2");
    ASSERT_TRUE(ed->DeleteOne());
    EXPECT_EQ(asker.texts.back(), "Skutečně vymazat zastávku 0001 ?");
    // The next record moves up to index 0 and is shown at once, so the position stays the same
    // while number and text change.
    EXPECT_EQ(ed->EditN, "0002");
    EXPECT_EQ(ed->Text.Edit1, "B");
    EXPECT_EQ(ed->UpDownPosition, 0);
    ASSERT_TRUE(ed->DeleteOne());
    EXPECT_TRUE(db->ZASTAVKY.empty());
    EXPECT_EQ(ed->EditN, "");
    EXPECT_EQ(ed->Text.Edit1, "");
    // An empty list shows no count at all, not a zero.
    EXPECT_EQ(ed->itemCountText(), "");
    EXPECT_FALSE(ed->DataMenusEnabled);
}

TEST_F(Ed210EditorTest, MnemoErrorBlocksTheStoreAndUnstoredEditsAreDropped)
{
    db->CILE.insert("0001", fmt(3, 2, 0) + "A" + kCR);
    open(EdDestinations, 0);
    // The active page decides what is stored, so the grid has to be the current one for its syntax
    // error to matter.
    ed->MnemoPage = true;
    ed->Grid = {" f16 'A' CR"};
    ed->gridEdited();
    EXPECT_FALSE(ed->Store());
    EXPECT_EQ(asker.texts.back(), "Syntaktická chyba v mnemo jazyce: \rChybně zadané číslo fontu (f..)");
    // Shows the record afresh from the database without asking, which throws the faulty grid away
    // and returns to the text page.
    ed->ShowRecord(0);
    EXPECT_EQ(ed->Code, fmt(3, 2, 0) + "A" + kCR);
    EXPECT_FALSE(ed->MnemoPage);
}

TEST_F(Ed210EditorTest, AStoredDestinationShowsOnThePanelAtItsNextPoll)
{
    db->Config.set(OuterCommand::z, true);
    db->FileName = "panel.hex";
    open(EdDestinations);
    IbisValues boxes;
    // Destination 5 is requested while it has no record, so the simulated panel shows its notice
    // that the destination is missing.
    boxes.upDown(BoxZ, 5);
    sim->Timer2Timer(boxes);
    EXPECT_TRUE(sim->NeniC.Visible);
    ed->EditN = "5";
    ed->Text.Edit1 = "AB";
    ed->textEdited();
    ASSERT_TRUE(ed->Store());
    // The boxes are unchanged since the last poll. The panel must still look the record up again,
    // or a text stored in the editor would not show until another number was chosen.
    sim->Timer2Timer(boxes);
    EXPECT_FALSE(sim->NeniC.Visible);
    EXPECT_EQ(sim->DestinationField.Text, ed->Code);
}

TEST_F(Ed210EditorTest, ImportReplaceAsksWithTheKindsWording)
{
    db->Config.set(OuterCommand::l, true);
    db->LINKY.insert("0012", "A\r");
    db->LINKY.insert("0013", "B\r");
    open(EdLines);
    ed->beginImport();
    // A free key needs no question. With false as the second argument an existing key is refused
    // without a question too, and the count of one further down proves that neither call asked.
    EXPECT_TRUE(ed->ConfirmReplace("0014", true));
    EXPECT_FALSE(ed->ConfirmReplace("0012", false));
    asker.overwriteReplies = {OverwriteReply::OverwriteAll};
    EXPECT_TRUE(ed->ConfirmReplace("0012", true));
    EXPECT_EQ(asker.texts.back(), "Linka 012 již existuje! \rPřepsat ji?");
    // Agreeing removes the old record straight away, so the import can insert the new one under
    // the same key.
    EXPECT_FALSE(db->LINKY.contains("0012"));
    EXPECT_TRUE(ed->ConfirmReplace("0013", true)); // the "all" answer holds
    EXPECT_EQ(asker.texts.size(), 1u);
    // A new import forgets the earlier "all" answer, so an existing key is asked about again.
    // Record 0013 has to be inserted once more because the agreement above removed it.
    ed->beginImport();
    db->LINKY.insert("0013", "B\r");
    asker.overwriteReplies = {OverwriteReply::Storno};
    EXPECT_FALSE(ed->ConfirmReplace("0013", true));
    EXPECT_TRUE(ed->importCancelled());
}

TEST_F(Ed210EditorTest, RowControlsOfTheTextPage)
{
    // a line left of its destination: the block glyph goes to the panel's right edge
    db->Config.DestWindow = {0, 15, 10, 59};
    open(EdLines);
    ed->Text.Edit1 = "A";
    ed->textEdited();
    ed->blockClicked(true);
    // Byte 75 is p60, the last of the 60 columns, because the line's field lies to the left of the
    // destination's.
    EXPECT_EQ(ed->Code.substr(0, 5), "\x1b" "b" + esc('p', 75));
    EXPECT_EQ(ed->Text.Right, 9); // the stretched edge served one regeneration
    ed->blockClicked(false);

    // spacing and shift stop at their limits and turn AUTOFORMÁT off
    ed->Text.Row1.Spacing = 15;
    // Spacing 15 is the greatest value, so a step up changes nothing and returns false. The shift
    // still has room, and its step is what counts as an edit.
    EXPECT_FALSE(ed->stepSpacing(1, 1));
    EXPECT_TRUE(ed->stepShift(1, 1));
    EXPECT_FALSE(ed->Text.Page.Autoformat);
    EXPECT_TRUE(ed->UndoEnabled);
    EXPECT_TRUE(ed->align(1, Ed210Editor::Align::FlushLeft));
    // Flush left is column 0, written as s1, byte 16.
    EXPECT_NE(ed->Code.find(esc('s', 16)), std::string::npos);

    // two rows from the selection; swapped, one row is refused
    ed->Text.Edit1 = "AB CD";
    // The selection starts at character 3 and is 2 long, so "CD" goes to the second row and the
    // space before it is dropped. oneRow puts the space back and returns the same 3 and 2.
    EXPECT_TRUE(ed->twoRows(3, 2));
    EXPECT_EQ(ed->Text.Edit1, "AB");
    EXPECT_EQ(ed->Text.Edit2, "CD");
    EXPECT_TRUE(ed->Text.Page.TwoRows);
    ed->setInverted(1, true);
    // The inversion has to travel with its row. The refused oneRow that follows must leave both
    // rows in place, and the second swap restores an order in which joining is allowed.
    ed->swapRows();
    EXPECT_TRUE(ed->Text.Page.Inverted2);
    EXPECT_FALSE(ed->Text.Page.Inverted1);
    int start = 0, length = 0;
    EXPECT_FALSE(ed->oneRow(start, length));
    EXPECT_TRUE(ed->Text.Page.TwoRows);
    ed->swapRows();
    EXPECT_TRUE(ed->oneRow(start, length));
    EXPECT_EQ(ed->Text.Edit1, "AB CD");
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 2);
    EXPECT_FALSE(ed->setInverted(2, true) && ed->Text.Edit2.empty());
}

TEST_F(Ed210EditorTest, OneRowHeightsByKindAndW)
{
    // font 0 is 4 rows high: centred in the upper half (8 rows) for a line, in the whole 16 rows with "w"
    for (int kind : {EdLines, EdDestinations}) {
        open(kind);
        // 26 letters take 26 * 2 + 25 = 77 columns even in the smallest format, so AUTOFORMÁT
        // falls back to font 0 with spacing 1. The shift is (8 - 4) / 2 = 2.
        ed->Text.Edit1 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        ed->textEdited();
        EXPECT_EQ(ed->Code.substr(0, 3), fmt(0, 1, 2)) << kind;
    }
    ed->setW(true);
    // With the whole 16 rows to centre in, the shift becomes (16 - 4) / 2 = 6, and the command
    // itself is written first.
    EXPECT_EQ(ed->Code.substr(0, 5), "\x1bw" + fmt(0, 1, 6));
}

// --- preview ---

class Ed210PreviewTest : public ::testing::Test {
protected:
    // Panel rows 15 (top) .. 0 of columns c0..c1 as the preview shows them.
    Rows shown(int c0, int c1) const { return picture(preview.Visible, 13, 28, c0, c1); }
    // True means that this tick changed the picture. The tests use it to tell a page change from a
    // tick that merely passes time.
    bool tick() { return preview.TimerEdTimer(); }
    // The lit columns of the destination field's top row.
    std::string topRow() const { return picture(preview.Visible, 13, 13, 10, 59)[0]; }

    std::unique_ptr<PanelDatabase> db = makePanel();
    // Bound to the database above, so it has to be declared after it.
    EditorPreview preview{*db};
};

TEST_F(Ed210PreviewTest, StaticPageWithSilverAroundTheField)
{
    preview.setKind(EdDestinations);
    const Bytes code = fmt(0, 1, 0) + "A" + kLF + fmt(0, 1, 8) + "B" + kLF + "CC" + kVT + kCR;
    // The second argument picks the page to hold still, here "CC", the second page of the lower
    // row.
    preview.StartPreview(code, 2);
    EXPECT_TRUE(tick());
    const Rows rows = shown(0, 59);
    EXPECT_EQ(rows[0].substr(0, 10), std::string(10, '~')); // the line field's columns are silver
    // page 2 of row 2: "CC" (5 columns) centred in 50 columns at shift 8
    EXPECT_EQ(rows[8].substr(10), std::string(22, '.') + "##.##" + std::string(23, '.'));
    // "A" is 2 columns wide, so 24 dark columns are left on either side of the 50. "CC" takes 5,
    // which leaves an odd 45, split into 22 before and 23 after.
    EXPECT_EQ(rows[0].substr(10), std::string(24, '.') + "##" + std::string(24, '.'));
    EXPECT_FALSE(tick()); // the page stands still
}

TEST_F(Ed210PreviewTest, RunningPagesRepeatAfterVt)
{
    preview.setKind(EdDestinations);
    // Each page stands for two ticks, so eight ticks bring four changes: the three pages and the
    // first one again.
    db->Config.DestPreset.Interval = 2;
    preview.setStatic(false);
    preview.StartPreview(fmt(0, 1, 8) + "A" + kLF + "A" + kLF + "BB" + kLF + "CCC" + kVT + kCR, -1);
    std::vector<int> widths;
    for (int t = 0; t < 8; ++t) {
        if (tick()) {
            const Rows r = shown(10, 59);
            // Row 8 is the top of the letters at shift 8. A letter of font 0 is two solid columns,
            // so the number of lit dots is twice the number of letters.
            widths.push_back(int(std::count(r[8].begin(), r[8].end(), '#')));
        }
    }
    // A, B B, C C C every two ticks, then A again
    EXPECT_EQ(widths, (std::vector<int>{2, 4, 6, 2}));
}

TEST_F(Ed210PreviewTest, WithoutVtTheLastPageStays)
{
    preview.setKind(EdDestinations);
    db->Config.DestPreset.Interval = 1;
    preview.setStatic(false);
    preview.StartPreview(fmt(0, 1, 8) + "A" + kLF + "A" + kLF + "BB" + kCR, -1);
    // Six ticks are more than the pages need at one tick each, so a return to the first page would
    // be noticed.
    for (int t = 0; t < 6; ++t)
        tick();
    EXPECT_TRUE(preview.Field.Finished);
    const Rows r = shown(10, 59);
    // Two letters of two columns: "BB" is still on show, because no VT asked for a repeat.
    EXPECT_EQ(std::count(r[8].begin(), r[8].end(), '#'), 4);
}

TEST_F(Ed210PreviewTest, TooWideATextWarns)
{
    preview.setKind(EdStops);
    // The text is 68 columns wide and the stop has 20. The warning is read after a tick, because
    // the width is noticed while the picture is being made.
    preview.StartPreview(fmt(3, 2, 0) + "ABCDEFGHIJ" + kCR, -1);
    tick();
    EXPECT_TRUE(preview.warning());
    preview.StartPreview(fmt(3, 2, 0) + "AB" + kCR, -1);
    // Checked before the tick on purpose: starting a new text clears the old warning at once, and
    // "AB" with its 12 columns does not bring it back.
    EXPECT_FALSE(preview.warning());
    tick();
    EXPECT_FALSE(preview.warning());
}

TEST(Ed210PreviewCellTest, CellSizeByPanelLengthScaledToTheWindow)
{
    struct Case {
        int length, width, dpi, cell;
    };
    // The cell grows with the window and shrinks with the resolution: 112 columns get 4 pixels at
    // width 638 and 8 at 1276, while 224 columns drop from 2 pixels to 1 when the dpi doubles.
    for (const Case c : {Case{112, 638, 96, 4}, Case{160, 638, 96, 3}, Case{224, 638, 96, 2}, Case{112, 1276, 96, 8},
                         Case{224, 638, 192, 1}})
        EXPECT_EQ(previewCellSize(c.length, c.width, c.dpi), c.cell) << c.length << " " << c.width;
}

} // namespace
