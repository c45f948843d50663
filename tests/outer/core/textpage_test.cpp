/*
 * Checks how typed rows become a panel record, how a record is read back, and how text is measured
 * and laid out. A record is a string of format bytes, escape sequences, text and a closing CR, and
 * the small builders at the top spell out the expected bytes. A test first sets fonts, windows and
 * tables in the fixture's database, then works through a model made on it. Round trips print the
 * code as MNEMO rows and read or compile those, and both ends must agree.
 */
#include "outer/core/textpage.h"

#include "outer/core/outermnemo.h"
#include "outer/core/paneldatabase.h"

#include "support/dotfont.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace kezo;
using namespace kezo::outer;
using namespace kezo::otext;
using kezo::test::byteString;
using kezo::test::glyphOf;

namespace {

const std::string kCR = "\r";
const std::string kLF = "\n";
const std::string kVT = "\v";
const std::string kInvertRow = byteString({0x0C, 0x1B, 'i'});
// A row's format: font, spacing and shift, each added to its own base byte. Font 3, spacing 1 and
// shift 0 give E3 B1 C0.
std::string fmt(int f, int m, int y) { return byteString({0xE0 + f, 0xB0 + m, 0xC0 + y}); }
// The column goes out with 16 added, so 10 becomes 26 and 239 becomes 255, the last value a byte
// can carry.
std::string col(int c) { return byteString({0x1B, 's', c + 16}); }
// Inverts one half of a two-row field: an edge row is set, the inversion issued, and the edge set
// again to the row in back. Both rows are offset by 16, so inv('d', 7, 0) holds the edge bytes 23
// and 16.
std::string inv(char edge, int first, int back)
{
    return byteString({0x0C, 0x1B, edge, first + 16, 0x1B, 'i', 0x0C, 0x1B, edge, back + 16});
}

// A 19 x 112 panel: the line field in columns 0-27 and the destination in 28-111, both rows 0-15 (16 rows, half 8),
// the stop above them in rows 16-18. Font 0 has 3-column glyphs A and B and a 1-column C, font 3 a 5 x 7 A.
class TextPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOuterPanelConfig& c = db->Config;
        c.DisplayType = DisplayLineDestinationStop;
        c.PanelHeight = 19;
        c.PanelLength = 112;
        c.LineWindow = {0, 15, 0, 27};
        c.DestWindow = {0, 15, 28, 111};
        c.StopWindow = {16, 18, 28, 111};
        c.LinePreset = {8, 1, 0, 10};
        c.DestPreset = {3, 1, 0, 10};
        c.StopPreset = {0, 1, 0, 10};
        db->Fonts.setGlyph(0, 'A', glyphOf({"###", "#.#", "###"}));
        db->Fonts.setGlyph(0, 'B', glyphOf({"#..", "#..", "###"}));
        db->Fonts.setGlyph(0, 'C', glyphOf({"#", "#", "#"}));
        // Font 3 has no B or C, so in that font these letters add neither columns nor spacing to a
        // measured row.
        db->Fonts.setGlyph(3, 'A', glyphOf({"#####", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}));
        db->UpdateBlockGlyphFont();
    }
    TextModel model(TextKind kind) const { return TextModel(*db, kind); }
    // The record printed and read back as the MNEMO page gives it to the TEXT page.
    TextView readBack(TextModel& m, const std::string& code) const
    {
        // The model keeps the formats it reads in Row1 and Row2, so callers look there for font,
        // shift and column, and in the returned view for texts and flags.
        return m.DataToText(joinMnemoRows(printMnemo(code, db->KeyTable, m.kind() == TextKind::Destination)));
    }

    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
};

} // namespace

TEST(MeasureRowTest, LinesSpacingAndPastTheEnd)
{
    FontSet fonts;
    fonts.setGlyph(0, 'A', glyphOf({"###", "###"}));
    fonts.setGlyph(0, 'B', glyphOf({"##", "##"}));
    struct Case { const char* text; int spacing; int line; int width; };
    const Case cases[] = {
        {"AB", 1, 0, 6},    {"AB", 0, 0, 5},   {"A|B", 1, 1, 2}, {"A|B", 1, 5, 2},
        {"A\nBB", 2, 1, 6}, {"xA", 1, 0, 4},   // a glyph without columns still ends the line's first character
        {"", 1, 0, 0},      {"A|", 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasureRow(fonts, c.text, 0, c.spacing, c.line), c.width) << c.text << " line " << c.line;
}

TEST(MeasureRowTest, CentreColumnStaysInTheFieldAndInACodeByte)
{
    // The free space is halved and rounded down: (84 - 9) / 2 = 37. In the last call 250 + 5 = 255
    // would overflow a byte once the 16 of the column code is added, so the result is held at
    // kMaxColumn.
    EXPECT_EQ(centreColumn(28, 84, 9), 28 + 37);
    EXPECT_EQ(centreColumn(28, 84, 100), 28); // wider than the field: its left edge
    EXPECT_EQ(centreColumn(250, 10, 0), kMaxColumn);
}

TEST_F(TextPageTest, StopRows)
{
    TextModel m = model(TextKind::Stop);
    TextPage page;
    EXPECT_EQ(m.TextToCode(page, "", ""), kCR);
    page.Inverted1 = true;
    EXPECT_EQ(m.TextToCode(page, "", ""), kInvertRow + kCR);

    page = {};
    m.Row1 = {3, 1, 0, 0, true};
    EXPECT_EQ(m.TextToCode(page, "AB", "ignored"), fmt(3, 1, 0) + "AB" + kCR);
    // B has no glyph in font 3, so the width is that of A alone and the column is 28 + 39 = 67.
    // Both are stored in Row1 although a centred row writes no column code.
    EXPECT_EQ(m.Row1.Width, 5);
    EXPECT_EQ(m.Row1.Column, 28 + (84 - 5) / 2);
    m.Row1.Centred = false;
    m.Row1.Column = 10;
    EXPECT_EQ(m.TextToCode(page, "AB", ""), fmt(3, 1, 0) + col(10) + "AB" + kCR);
    // Held at 239, byte 255 in the record; 300 + 16 cut to a byte would have been 60.
    m.Row1.Column = 300; // never a wrapped byte
    EXPECT_EQ(m.TextToCode(page, "A", ""), fmt(3, 1, 0) + col(239) + "A" + kCR);
}

TEST_F(TextPageTest, DestinationAndLineRows)
{
    struct Case {
        const char* name;
        TextKind kind;
        TextPage page;
        const char* row1;
        const char* row2;
        std::string code;
    };
    const std::string f1 = fmt(3, 1, 0), f2 = fmt(3, 1, 9);
    // The field has 16 rows, so its halves meet between rows 7 and 8. Row 1 is inverted with down
    // and row 2 with up, and Swapped exchanges the two.
    const std::string down = inv('d', 7, 0), up = inv('h', 7, 15);
    // Left names column 0, byte 16, and right the last panel column 111, byte 127. In the scheme
    // of fmt(), 0xE7 and 0xC0 are font 7 and shift 0.
    const std::string blockLeft = byteString({0x1B, 'b', 0x1B, 'l', 0x10, 0xE7, 0xC0, 251, 0x0C});
    const std::string blockRight = byteString({0x1B, 'b', 0x1B, 'p', 112 + 15, 0xE7, 0xC0, 251, 0x0C});
    TextPage two;
    two.TwoRows = true;
    auto with = [](TextPage p, auto change) { change(p); return p; };
    // An empty row leaves out its format and LF, so an empty first row with inversion is only down
    // and CR. Several pages in row 2 end in VT, and an inverted row 2 repeats its inversion on
    // each page, ahead of that page's LF or the VT. The block and w codes come before the first
    // format.
    const Case cases[] = {
        {"empty one row", TextKind::Destination, {}, "", "", kCR},
        {"empty two rows", TextKind::Line, two, "", "", kCR},
        {"one row inverted", TextKind::Destination, with({}, [](TextPage& p) { p.Inverted1 = true; }), "AB", "",
         f1 + "AB" + kInvertRow + kCR},
        {"pages and VT", TextKind::Destination, two, "AB", "A\nB", f1 + "AB" + kLF + f2 + "A" + kLF + "B" + kVT + kCR},
        {"empty row 1 inverted", TextKind::Destination, with(two, [](TextPage& p) { p.Inverted1 = true; }), "", "",
         down + kCR},
        {"row 1 inverted", TextKind::Line, with(two, [](TextPage& p) { p.Inverted1 = true; }), "A", "B",
         f1 + "A" + down + kLF + f2 + "B" + kCR},
        {"row 1 inverted, swapped", TextKind::Line, with(two, [](TextPage& p) { p.Inverted1 = p.Swapped = true; }),
         "A", "B", f1 + "A" + up + kLF + f2 + "B" + kCR},
        {"row 2 of two pages inverted", TextKind::Destination, with(two, [](TextPage& p) { p.Inverted2 = true; }),
         "A", "A\nB", f1 + "A" + kLF + f2 + "A" + up + kLF + "B" + up + kVT + kCR},
        {"row 2 inverted, swapped", TextKind::Destination,
         with(two, [](TextPage& p) { p.Inverted2 = p.Swapped = true; }), "A", "B",
         f1 + "A" + kLF + f2 + "B" + down + kCR},
        {"block left", TextKind::Destination, with({}, [](TextPage& p) { p.Block = p.BlockLeft = true; }), "A", "",
         blockLeft + f1 + "A" + kCR},
        {"block right", TextKind::Line, with({}, [](TextPage& p) { p.Block = true; }), "A", "",
         blockRight + f1 + "A" + kCR},
        {"w", TextKind::Destination, with({}, [](TextPage& p) { p.W = true; }), "A", "",
         byteString({0x1B, 'w'}) + f1 + "A" + kCR},
        {"w is the destinations'", TextKind::Line, with({}, [](TextPage& p) { p.W = true; }), "A", "", f1 + "A" + kCR},
    };
    for (const Case& c : cases) {
        TextModel m = model(c.kind);
        m.Row1 = {3, 1, 0, 0, true};
        m.Row2 = {3, 1, 9, 0, true};
        EXPECT_EQ(m.TextToCode(c.page, c.row1, c.row2), c.code) << c.name;
    }
}

TEST_F(TextPageTest, InversionOfAFieldAboveRowZeroCountsFromThePanelBottom)
{
    // Edge codes count panel rows, so they move up by the window's first row: the middle edge is 3
    // + 7 = 10, byte 26, and the outer edges are 3 and 18. The shifts 0 and 9 are written
    // unchanged.
    db->Config.DestWindow = {3, 18, 28, 111}; // 16 rows, half 8
    TextModel m = model(TextKind::Destination);
    m.Row1 = {3, 1, 0, 0, true};
    m.Row2 = {3, 1, 9, 0, true};
    TextPage page;
    page.TwoRows = page.Inverted1 = true;
    EXPECT_EQ(m.TextToCode(page, "A", "B"), fmt(3, 1, 0) + "A" + inv('d', 3 + 7, 3) + kLF + fmt(3, 1, 9) + "B" + kCR);
    page.Swapped = true;
    EXPECT_EQ(m.TextToCode(page, "A", "B"), fmt(3, 1, 0) + "A" + inv('h', 3 + 7, 18) + kLF + fmt(3, 1, 9) + "B" + kCR);
}

TEST_F(TextPageTest, ReadBackOntoTheTextPage)
{
    struct Case {
        const char* name;
        TextKind kind;
        FieldWindow dest;
        TextPage page;
        const char* row1;
        const char* row2;
    };
    const FieldWindow low{0, 15, 28, 111}, high{3, 18, 28, 111};
    auto with = [](auto change) { TextPage p; p.TwoRows = true; change(p); return p; };
    const Case cases[] = {
        {"row 1 inverted", TextKind::Destination, low, with([](TextPage& p) { p.Inverted1 = true; }), "AB", "B"},
        {"row 1 inverted above row 0", TextKind::Destination, high, with([](TextPage& p) { p.Inverted1 = true; }),
         "AB", "B"},
        {"row 2 inverted, swapped", TextKind::Destination, low,
         with([](TextPage& p) { p.Inverted2 = p.Swapped = true; }), "AB", "B"},
        {"both inverted above row 0, swapped", TextKind::Line, high,
         with([](TextPage& p) { p.Inverted1 = p.Inverted2 = p.Swapped = true; }), "A", "B"},
        {"block left", TextKind::Destination, low, with([](TextPage& p) { p.TwoRows = false; p.Block = p.BlockLeft = true; }),
         "AB", ""},
        {"block right", TextKind::Line, low, with([](TextPage& p) { p.Block = true; }), "AB", "A|B"},
        {"pages", TextKind::Destination, low, with([](TextPage&) {}), "A", "A|B|C"},
    };
    for (const Case& c : cases) {
        db->Config.DestWindow = c.dest;
        db->Config.LineWindow = c.dest;
        TextModel m = model(c.kind);
        const bool swapped = c.page.Swapped;
        // Reading finds Swapped from the shifts: 9 in row 1 and 0 in row 2 put the first row on
        // top. The shifts set here must therefore match the case's flag.
        m.Row1 = {3, 1, uint8_t(swapped ? 9 : 0), 0, true};
        m.Row2 = {3, 1, uint8_t(swapped ? 0 : 9), 0, true};
        // BuildFromText takes the second row as typed, with | between pages, whereas TextToCode is
        // given LF.
        const std::string code = m.BuildFromText(c.page, c.row1, c.row2);
        TextModel back = model(c.kind);
        const TextView v = readBack(back, code);
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(v.NeedsMnemo);
        EXPECT_EQ(v.Edit1, c.row1);
        EXPECT_EQ(v.Edit2, c.row2);
        EXPECT_EQ(v.Inverted1, c.page.Inverted1);
        EXPECT_EQ(v.Inverted2, c.page.Inverted2);
        EXPECT_EQ(v.Swapped, c.page.Swapped && c.page.TwoRows);
        EXPECT_EQ(v.Block, c.page.Block);
        EXPECT_EQ(v.TwoRows, c.page.TwoRows);
        EXPECT_EQ(v.MultiPage, std::string(c.row2).find('|') != std::string::npos);
        EXPECT_EQ(back.Row1.Font, 3);
        EXPECT_EQ(back.Row1.Shift, m.Row1.Shift);
        if (c.page.TwoRows) {
            EXPECT_EQ(back.Row2.Shift, m.Row2.Shift);
        }
        // written again it is the same record
        back.Row1.Centred = back.Row2.Centred = true;
        // The flags come from the case, and only texts and formats from what was read. Centred is
        // set by hand so that neither row writes a column code, as in the first record.
        TextPage again = c.page;
        EXPECT_EQ(back.BuildFromText(again, v.Edit1, v.Edit2), code);
    }
}

TEST_F(TextPageTest, RecordsTheTextPageCannotHold)
{
    struct Case {
        const char* name;
        TextKind kind;
        std::string code;
        bool needsMnemo;
    };
    const std::string f1 = fmt(3, 1, 0), f2 = fmt(3, 1, 9);
    // The third case is the very record that TextToCode gives for an inverted row 2 of two pages,
    // so a page's own output can come back with NeedsMnemo. Position matters too: ESC l 20 is
    // accepted above the text but not after it.
    const Case cases[] = {
        {"plain", TextKind::Destination, f1 + "AB" + kCR, false},
        {"stop with a second line", TextKind::Stop, f1 + "A" + kLF + "B" + kCR, true},
        {"second page inverted twice", TextKind::Destination,
         f1 + "A" + kLF + f2 + "A" + inv('h', 7, 15) + kLF + "B" + inv('h', 7, 15) + kVT + kCR, true},
        {"same shift in both rows", TextKind::Line, f1 + "A" + kLF + fmt(3, 1, 0) + "B" + kCR, true},
        {"format after the text", TextKind::Destination, "A" + fmt(3, 1, 0) + kCR, true},
        {"ESC a, c and v stay out", TextKind::Destination,
         byteString({0x1B, 'a', 20, 0x1B, 'c', 0x1B, 'v'}) + f1 + "A" + kCR, false},
        {"rotation", TextKind::Destination, f1 + "A" + byteString({0x1B, 'n'}) + kCR, true},
        {"code without a character", TextKind::Destination, f1 + byteString({200 - 30}) + kCR, true},
        {"LF without text", TextKind::Destination, f1 + "A" + kLF + f2 + kLF + "B" + kVT + kCR, true},
        {"window after the text", TextKind::Line, f1 + "A" + byteString({0x1B, 'l', 20}) + kCR, true},
        {"w of a destination", TextKind::Destination, byteString({0x1B, 'w'}) + f1 + "A" + kCR, false},
        {"window above the text", TextKind::Line, byteString({0x1B, 'l', 20}) + f1 + "A" + kCR, false},
    };
    // Code 170 is the 200 - 30 of one case; a 0 in the key table leaves it without a character.
    db->KeyTable[170] = 0;
    for (const Case& c : cases) {
        TextModel m = model(c.kind);
        EXPECT_EQ(readBack(m, c.code).NeedsMnemo, c.needsMnemo) << c.name;
    }

    // NeedsMnemo is false for this record, yet rewriting it drops the ESC a, c and v codes. The
    // indexes 5 and 1 depend on the order of the cases above.
    TextModel m = model(TextKind::Destination);
    const TextView v = readBack(m, cases[5].code);
    TextPage page;
    EXPECT_EQ(m.BuildFromText(page, v.Edit1, v.Edit2), f1 + "A" + kCR);

    TextModel stop = model(TextKind::Stop);
    const TextView s = readBack(stop, cases[1].code);
    EXPECT_EQ(s.Edit1, "A");
    EXPECT_EQ(s.Edit2, "B");
    EXPECT_EQ(stop.BuildFromText(page, s.Edit1, s.Edit2), f1 + "A" + kCR);
}

TEST_F(TextPageTest, ColumnsAndStopShiftsReadBack)
{
    TextModel m = model(TextKind::Stop);
    TextView v = readBack(m, fmt(0, 2, 5) + col(10) + "AB" + kCR);
    EXPECT_FALSE(v.NeedsMnemo);
    EXPECT_EQ(m.Row1.Column, 10);
    EXPECT_EQ(m.Row1.Spacing, 2);
    EXPECT_EQ(m.Row1.Shift, 5);
    EXPECT_FALSE(v.Swapped);

    TextModel d = model(TextKind::Destination);
    v = readBack(d, fmt(0, 1, 9) + "A" + kLF + fmt(0, 1, 0) + col(20) + "B" + kCR);
    // Shift 9 in row 1 above shift 0 in row 2 gives Swapped. Only row 2 has a column code; row 1
    // gets the centred column 28 + 40 = 68 from its 3-column A.
    EXPECT_TRUE(v.Swapped);
    EXPECT_EQ(d.Row1.Shift, 9);
    EXPECT_EQ(d.Row2.Shift, 0);
    EXPECT_EQ(d.Row2.Column, 20);
    EXPECT_EQ(d.Row1.Column, 28 + (84 - 3) / 2);
}

TEST(SecondRowTest, PreviewLineAndButton)
{
    // One state runs through all the calls, so their order matters. Replacing A by X changes the
    // first page, which moves the preview to row 1. X| has nothing behind its bar, which takes the
    // button away.
    SecondRowState s;
    EXPECT_EQ(ConvertSecondRow("A|B", s), "A\nB");
    EXPECT_EQ(s.PreviewRow, 2); // grew at its end: all its "|"
    EXPECT_TRUE(s.PreviewButton);
    ConvertSecondRow("X|B", s);
    EXPECT_EQ(s.PreviewRow, 1);
    ConvertSecondRow("X|", s);
    EXPECT_FALSE(s.PreviewButton);
    ConvertSecondRow("", s);
    EXPECT_EQ(s.PreviewRow, 0);
    EXPECT_EQ(s.PrevSecondRow, "");
}

TEST(SplitLastLineTest, Cases)
{
    std::string t = "AB\rEQ";
    // The tail behind the last CR is returned and cut from the string, while the CR stays. Without
    // a CR the whole text is the last line.
    EXPECT_EQ(SplitLastLine(t), "EQ");
    EXPECT_EQ(t, "AB\r");
    t = "AB\r";
    EXPECT_EQ(SplitLastLine(t), "");
    EXPECT_EQ(t, "AB\r");
    t = "AB";
    EXPECT_EQ(SplitLastLine(t), "AB");
    EXPECT_EQ(t, "");
}

TEST(AutoformatRowTest, TableChoice)
{
    FontSet fonts;
    fonts.setGlyph(0, 'A', glyphOf({"###", "###"}));
    fonts.setGlyph(3, 'A', glyphOf({"#####", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}));
    const TFieldPreset preset{5, 2, 1, 10};
    // kezo has a type and otext a function named AutoformatRow, and both namespaces are open, so
    // each use is qualified. The table is cleared first because rows not given must count as
    // empty.
    auto table = [](std::initializer_list<kezo::AutoformatRow> rows) {
        TAutoformatTable t;
        t.clear();
        size_t i = 0;
        for (const auto& r : rows)
            t.Rows[i++] = r;
        return t;
    };
    // empty table: the preset, centred horizontally
    AutoLayout a = otext::AutoformatRow(table({}), fonts, "AA", 84, 16, preset, false, 28);
    EXPECT_EQ(a.Font, 5);
    EXPECT_EQ(a.Spacing, 2);
    EXPECT_EQ(a.Shift, 1);
    EXPECT_EQ(a.Column, 28 + 42);
    // nothing fits: the last non-empty row, an empty one in between skipped, the field's left edge
    a = otext::AutoformatRow(table({{0, 1, 0}, kEmptyRow, {3, 1, 2}}), fonts, std::string(20, 'A'), 10, 16, preset, false, 28);
    // Twenty A need 20 * 3 + 19 = 79 columns in font 0 and 119 in font 3, both more than the
    // field's 10.
    EXPECT_EQ(a.Font, 3);
    EXPECT_EQ(a.Shift, 2);
    EXPECT_EQ(a.Column, 28);
    // vertical centring of 7-row glyphs: in 16 rows, not in 7
    a = otext::AutoformatRow(table({{3, 1, 2}}), fonts, "A\nA", 84, 16, preset, true, 0);
    // (16 - 7) / 2 = 4 replaces the table's 2, which stays when the field is only 7 rows high.
    EXPECT_EQ(a.Shift, 4);
    EXPECT_EQ(a.Widest, 5); // lines end at LF
    a = otext::AutoformatRow(table({{3, 1, 2}}), fonts, "A", 84, 7, preset, true, 0);
    EXPECT_EQ(a.Shift, 2);
    // a font without glyphs measures 0 and is taken at once
    a = otext::AutoformatRow(table({{6, 1, 1}, {3, 1, 2}}), fonts, "A", 1, 16, preset, true, 0);
    EXPECT_EQ(a.Font, 6);
    EXPECT_EQ(a.Widest, 0);
    EXPECT_EQ(a.Shift, 1);
}

TEST_F(TextPageTest, ImportedRecords)
{
    // With vertical centring off, shifts come from the tables. In the 84 columns of a stop the
    // long row does not fit the first row of DefaultAFD, so it takes the second, font 0 without
    // spacing.
    db->VerticalCentre = false;
    db->DefaultAFD.clear();
    db->DefaultAFD.Rows[0] = {3, 1, 2};
    db->DefaultAFD.Rows[1] = {0, 0, 0};
    db->DefaultAFD2.clear();
    db->DefaultAFD2.Rows[0] = {0, 1, 3};
    db->DefaultAFC.clear();
    db->DefaultAFC.Rows[0] = {3, 2, 1};
    const std::string longRow(16, 'A'); // 95 dots in font 3, 48 in font 0

    TextModel stop = model(TextKind::Stop);
    // Both tables are made equal for the stop cases, so which one is used cannot matter there; the
    // second is set back before the destinations.
    db->DefaultAFD2 = db->DefaultAFD;
    const std::string stopCode = byteString({0xE0, 0xB0}) + longRow + kLF + byteString({0xE3, 0xB1}) + "B" + kLF +
                                 byteString({0xE3, 0xB1}) + "C" + kVT + kCR;
    EXPECT_EQ(stop.AddImportedStop("0001", longRow, "AAAAAAAAAAAA", "B\nC"), "0001  " + stopCode);
    EXPECT_EQ(stop.AddImportedStop("0001", longRow, "Jinak", "B\nC"), "0001  " + stopCode + "Jinak");
    EXPECT_EQ(stop.AddImportedStop("0002", "", "", ""), "0002  " + kCR);
    db->DefaultAFD2.clear();
    db->DefaultAFD2.Rows[0] = {0, 1, 3};

    TextModel dest = model(TextKind::Destination);
    // With two rows the first gets shift 0, not the table's 2, and the second gets the half height
    // 8 plus its table's 3. Its pages share one format, whereas stops and lines repeat theirs on
    // each page.
    EXPECT_EQ(dest.AddImportedDestination("0123", "A", "X|Y"),
              "0123  " + fmt(3, 1, 0) + "A" + kLF + fmt(0, 1, 8 + 3) + "X" + kLF + "Y" + kVT + kCR);
    EXPECT_EQ(dest.Row2.Shift, 11);
    EXPECT_EQ(dest.AddImportedDestination("0124", "A", ""), "0124  " + fmt(3, 1, 2) + "A" + kCR);
    // dest was made before this change, so the model has to look at the display type on each call.
    // The type stays changed for the line cases below.
    db->Config.DisplayType = DisplayLineDestination; // no stop field: the one-row table
    EXPECT_EQ(dest.AddImportedDestination("0124", "A", ""), "0124  " + fmt(3, 2, 1) + "A" + kCR);
    EXPECT_EQ(dest.AddImportedDestination("0125", "", "X"), "0125  " + kLF + fmt(0, 1, 11) + "X" + kCR);

    TextModel line = model(TextKind::Line);
    EXPECT_EQ(line.AddImportedLine("0007", "A", "B|C"), "0007  " + fmt(3, 1, 0) + "A" + kLF +
                                                           byteString({0xE3, 0xB1}) + "B" + kLF +
                                                           byteString({0xE3, 0xB1}) + "C" + kVT + kCR);
    EXPECT_EQ(line.AddImportedLine("0008", "A", ""), "0008  " + fmt(3, 2, 1) + "A" + kCR);
}

TEST_F(TextPageTest, AutomaticEquivalents)
{
    // panel codes of the device's letters: 130 í, 131 á, 132 ž
    db->KeyTable[130] = 0xED;
    db->KeyTable[131] = 0xE1;
    db->KeyTable[132] = 0x9E;
    // LF becomes a space, the font byte and the column code with its argument are skipped, and
    // device codes go through the key table. The closing word, n 131 d r a 132 130, is dropped
    // with the space before it.
    const std::string code = byteString({0xE3, 0x1B, 's', 20}) + "Praha" + kLF + "hlavn" +
                             byteString({130, ' ', 'n', 131, 'd', 'r', 'a', 132, 130}) + kCR;
    EXPECT_EQ(AutoEquivalent(*db, code, false), "Praha hlavn\xED");
    EXPECT_EQ(AutoEquivalent(*db, byteString({0x0C, ' ', 'A', 0x1B, 'i', 0xB1, ' ', 0x0B, 'B', 0x0D}), false), "A");
    // A sequence that lacks its argument, or even its letter, must end the text without a read
    // past the string.
    EXPECT_EQ(AutoEquivalent(*db, byteString({'A', 0x1B, 'd'}), false), "A");
    EXPECT_EQ(AutoEquivalent(*db, byteString({'A', 0x1B}), false), "A");

    const uint8_t a = db->Code230Encode('A');
    db->Table230Codes.Widths[a] = 6;
    // Fifteen characters of width 6 take 90. A width of 0 must not leave the text unlimited: 30
    // characters remain.
    EXPECT_EQ(CutKz230Equivalent(*db, std::string(20, 'A')), std::string(15, 'A'));
    db->Table230Codes.Widths[a] = 0;
    EXPECT_EQ(CutKz230Equivalent(*db, std::string(40, 'A')), std::string(30, 'A'));
    db->Table230Codes.Widths[a] = 6;
    EXPECT_EQ(AutoEquivalent(*db, std::string(20, 'A') + kCR, true), std::string(15, 'A'));
}

// What the TEXT page writes, printed on the MNEMO page and compiled again, is the same record and passes the check.
TEST_F(TextPageTest, MnemoPrintThenCompileIsIdentity)
{
    std::mt19937 random(29);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto text = [&](bool pages) {
        std::string s;
        // Up to five characters from A, B, C and space. Pages added behind | start with a letter,
        // so none of them is empty.
        for (int k = pick(6); k > 0; --k)
            s += "ABC C"[pick(pages ? 5 : 4)];
        if (pages && pick(2))
            s += "|B" + std::string(pick(2) ? "|CA" : "");
        return s;
    };
    for (TextKind kind : {TextKind::Stop, TextKind::Destination, TextKind::Line}) {
        const bool rows2 = kind != TextKind::Stop;
        for (int round = 0; round < 60; ++round) {
            TextModel m = model(kind);
            // Fonts 0 and 3 are the ones with glyphs here. A column below 80 fits its code byte
            // without being held at the limit.
            m.Row1 = {uint8_t(pick(2) * 3), uint8_t(pick(3)), uint8_t(pick(10)), pick(80), pick(2) == 0};
            m.Row2 = {3, uint8_t(pick(3)), uint8_t(pick(10)), pick(80), pick(2) == 0};
            TextPage page;
            page.Inverted1 = pick(2);
            // Flags that do not apply to a kind stay false: second row, swap and block for stops,
            // and w outside destinations.
            page.Inverted2 = rows2 && pick(2);
            page.TwoRows = rows2 && pick(2);
            page.Swapped = page.TwoRows && pick(2);
            page.Block = rows2 && pick(2);
            page.BlockLeft = pick(2);
            page.W = kind == TextKind::Destination && pick(2);
            const std::string code = m.BuildFromText(page, text(false), rows2 ? text(true) : "");
            const bool destination = kind == TextKind::Destination;
            const std::vector<std::string> rows = printMnemo(code, db->KeyTable, destination);
            SCOPED_TRACE(joinMnemoRows(rows));
            const OuterMnemoRules rules = mnemoRules(*db, destination);
            EXPECT_EQ(MnemoGridToData(rows, rules), code);
            TextModel editor = model(kind);
            // Set to false first, so that the check after compiling shows that the model turned
            // both back on.
            editor.Row1.Centred = editor.Row2.Centred = false;
            EXPECT_EQ(editor.MnemoGridToData(rows), code);
            EXPECT_TRUE(editor.Row1.Centred && editor.Row2.Centred);
            std::string message;
            EXPECT_FALSE(CheckMnemo(rows, rules, message)) << message;
        }
    }
}
