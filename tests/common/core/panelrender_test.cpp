#include "common/core/panelrender.h"

#include "support/dotfont.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::render;
using kezo::test::byteString;
using kezo::test::glyphOf;
using kezo::test::picture;
using Rows = std::vector<std::string>;

namespace {

const Glyph& square() // 2 x 2
{
    static const Glyph g = glyphOf({"##", "##"});
    return g;
}
const Glyph& bar() // 1 x 3
{
    static const Glyph g = glyphOf({"#", "#", "#"});
    return g;
}
const Glyph& diagonal() // 3 x 3
{
    static const Glyph g = glyphOf({"#..", ".#.", "..#"});
    return g;
}

struct TokenCase {
    std::string text;
    Token::Kind kind;
    Esc esc;
    int value;
    size_t next; // index after the token
};

} // namespace

TEST(PanelCodeTokens, EveryByteClassAndEscapeValue)
{
    const TokenCase cases[] = {
        {"A", Token::Glyph, Esc::Ignored, 'A', 1},
        {byteString({0x07}), Token::Glyph, Esc::Ignored, 7, 1},
        {byteString({0xF5}), Token::Glyph, Esc::Ignored, 0xF5, 1},
        {byteString({0xB3}), Token::Spacing, Esc::Ignored, 3, 1},
        {byteString({0xC8}), Token::Shift, Esc::Ignored, 8, 1},
        {byteString({0xDF}), Token::Shift, Esc::Ignored, 31, 1},
        {byteString({0xEF}), Token::Font, Esc::Ignored, 15, 1},
        {"\n", Token::LineFeed, Esc::Ignored, 0, 1},
        {"\v", Token::Repeat, Esc::Ignored, 0, 1},
        {"\f", Token::FormFeed, Esc::Ignored, 0, 1},
        {"\r", Token::End, Esc::Ignored, 0, 1},
        {"", Token::EndOfText, Esc::Ignored, 0, 0},
        {"\x1b", Token::Truncated, Esc::Ignored, 0, 1},
        {"\x1bp", Token::Truncated, Esc::Right, 0, 2},
        {"\x1b#", Token::Escape, Esc::Spacing, 3, 2},
        {"\x1b" "5", Token::Escape, Esc::Shift, 5, 2},
        {"\x1bO", Token::Escape, Esc::Shift, 31, 2},
        {"\x1bS", Token::Escape, Esc::Font, 3, 2},
        {byteString({0x1B, 'a', 0x99}), Token::Escape, Esc::Skip, 0x89, 3},
        {byteString({0x1B, 'd', 20}), Token::Escape, Esc::Bottom, 4, 3},
        {byteString({0x1B, 'h', 34}), Token::Escape, Esc::Top, 18, 3},
        {byteString({0x1B, 'l', 3}), Token::Escape, Esc::Left, 0, 3}, // below 16: 0, never a wrapped byte
        {byteString({0x1B, 'p', 255}), Token::Escape, Esc::Right, 239, 3},
        {byteString({0x1B, 's', 26}), Token::Escape, Esc::Column, 10, 3},
        {byteString({0x1B, 'z', 16}), Token::Escape, Esc::Interval, 1, 3},
        {byteString({0x1B, 'z', 0}), Token::Escape, Esc::Interval, 1, 3},
        {byteString({0x1B, 'z', 17}), Token::Escape, Esc::Interval, 1, 3},
        {byteString({0x1B, 'z', 46}), Token::Escape, Esc::Interval, 30, 3},
        {"\x1b" "b", Token::Escape, Esc::HoldOthers, 0, 2},
        {"\x1b" "c", Token::Escape, Esc::ConfiguredWindow, 0, 2},
        {"\x1bi", Token::Escape, Esc::Invert, 0, 2},
        {"\x1bn", Token::Escape, Esc::RotateRows, 0, 2},
        {"\x1br", Token::Escape, Esc::RotateColumns, 0, 2},
        {"\x1bo", Token::Escape, Esc::Darken, 0, 2},
        {"\x1bw", Token::Escape, Esc::HoldStop, 0, 2},
        {"\x1bx", Token::Escape, Esc::Transparent, 0, 2},
        {"\x1bvA", Token::Escape, Esc::Ignored, 0, 2},
        {"\x1bqA", Token::Escape, Esc::Ignored, 0, 2}, // no value byte follows an unknown letter
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        size_t i = 0;
        const Token t = nextToken(c.text, i);
        EXPECT_EQ(t.kind, c.kind);
        if (t.kind == Token::Escape) {
            EXPECT_EQ(t.esc, c.esc);
        }
        if (t.kind != Token::Truncated && t.kind != Token::EndOfText) {
            EXPECT_EQ(t.value, c.value);
        }
        EXPECT_EQ(i, c.next);
    }
}

TEST(LineComposer, GlyphsWithSpacingCentredWithTheOddColumnOnTheRight)
{
    LineComposer line;
    line.clear(19);
    line.drawGlyph(square(), 1, 0);
    line.drawGlyph(square(), 1, 0);
    EXPECT_EQ(line.width(), 5);
    EXPECT_EQ(line.smallest(), 0);
    EXPECT_EQ(line.lowest(), 2);

    DotPlane plane(kMaxColumns, DotNoField);
    const Window w{0, 4, 10, 19}; // rows 0-4 (plane rows 24-28), ten columns
    line.place(plane, w, {});
    EXPECT_EQ(line.startColumn(w), 12);
    // the line's two rows are rewritten across the whole window; the rows below and the columns outside keep theirs
    EXPECT_EQ(picture(plane, 24, 26, 9, 20), (Rows{"~..##.##...~", "~..##.##...~", "~~~~~~~~~~~~"}));

    // wider than the window: starts at the left edge and is cut at the right one
    const Window narrow{0, 4, 10, 12};
    plane.fill(DotNoField);
    line.place(plane, narrow, {});
    EXPECT_EQ(picture(plane, 24, 24, 9, 13), (Rows{"~##.~"}));
}

TEST(LineComposer, ColumnEscapeUsesPanelColumnsAndTheWindowCutsTheLeft)
{
    LineComposer line;
    line.clear(19);
    line.drawGlyph(bar(), 4, 0);
    line.setColumn(18); // what was drawn keeps its columns; the next glyph is the first again (no spacing)
    line.drawGlyph(diagonal(), 4, 0);
    EXPECT_FALSE(line.centred());
    EXPECT_EQ(line.width(), 21);

    DotPlane plane;
    line.place(plane, Window{0, 2, 20, 30}, {});
    EXPECT_EQ(picture(plane, 26, 28, 19, 22), (Rows{"....", "....", ".#.."}));
    line.place(plane, Window{0, 2, 0, 30}, {});
    EXPECT_EQ(picture(plane, 26, 26, 0, 20), (Rows{"#.................#.."}));
}

TEST(LineComposer, ShiftRowsBottomClipAndPlaneEdges)
{
    LineComposer line(224);
    line.clear(29);
    line.drawGlyph(bar(), 0, 1);    // rows 1-3 below the window's top
    line.drawGlyph(Glyph{}, 0, 0);  // an undefined glyph takes no room but lowers the smallest shift
    EXPECT_EQ(line.smallest(), 0);
    EXPECT_EQ(line.lowest(), 4);
    EXPECT_EQ(line.width(), 1);
    Glyph flat = glyphOf({"##"}); // a record of height 0: one byte a column, no row drawn
    flat.record()[1] = 0;
    line.drawGlyph(flat, 1, 1);
    EXPECT_EQ(line.width(), 4);
    EXPECT_EQ(line.lowest(), 4);
    EXPECT_EQ(line.dots().at(1, 2), DotDark);

    DotPlane clipped(224, DotNoField), open(224, DotNoField);
    const Window w{25, 28, 0, 0}; // four rows: plane rows 0-3
    line.place(clipped, w, {});
    line.place(open, w, PlaceRules{false, true});
    EXPECT_EQ(picture(clipped, 0, 4, 0, 0), (Rows{".", "#", "#", "#", "~"}));
    const Window shallow{27, 28, 0, 0};
    line.place(clipped, shallow, {});
    line.place(open, shallow, PlaceRules{false, true});
    EXPECT_EQ(picture(clipped, 0, 4, 0, 0), (Rows{".", "#", "#", "#", "~"})); // rows below the bottom left out
    EXPECT_EQ(picture(open, 0, 4, 0, 0), (Rows{".", "#", "#", "#", "~"}));

    // glyphs beyond the last column or row 28 are cut, whatever the shift or the column
    line.clear(29);
    line.setColumn(223);
    line.drawGlyph(square(), 0, 27);
    line.drawGlyph(square(), 0, 31);
    EXPECT_EQ(line.width(), 227);
    EXPECT_EQ(line.dots().at(27, 223), DotLit);
    EXPECT_EQ(line.dots().at(28, 223), DotLit);
    line.setColumn(1 << 30);
    line.drawGlyph(square(), 15, 0);
    EXPECT_GT(line.width(), 1 << 20);
}

TEST(LineComposer, TransparentLinesKeepLitDotsAndByRuleTheLeadingColumns)
{
    LineComposer line;
    line.clear(19);
    line.drawGlyph(diagonal(), 1, 0);
    line.setTransparent();
    const Window w{26, 28, 0, 6}; // start column 2
    for (bool keepLeading : {true, false}) {
        DotPlane plane(kMaxColumns, DotLit);
        plane.at(1, 5) = DotDark; // right of the glyph: the line's dark dots leave it
        line.place(plane, w, PlaceRules{true, keepLeading});
        EXPECT_EQ(picture(plane, 0, 1, 0, 6), keepLeading ? (Rows{"#######", "#####.#"}) : (Rows{"..#####", "..###.#"}));
    }
    line.resetModes();
    EXPECT_FALSE(line.transparent());
    EXPECT_TRUE(line.centred());

    // a line of width 0 writes nothing
    line.clear(19);
    DotPlane plane(kMaxColumns, DotNoField);
    line.place(plane, w, {});
    EXPECT_EQ(plane, DotPlane(kMaxColumns, DotNoField));
}

TEST(WindowOperations, InvertRotateDarkenInsideTheClampedWindow)
{
    DotPlane p(8, DotDark);
    p.at(26, 1) = DotLit;
    p.at(27, 2) = DotNoField;
    const Window w{0, 2, 1, 3}; // plane rows 26-28, columns 1-3
    invertWindow(p, w);
    EXPECT_EQ(picture(p, 25, 28, 0, 4), (Rows{".....", "..##.", ".#.#.", ".###."}));
    rotateRowsUp(p, w);
    EXPECT_EQ(picture(p, 25, 28, 0, 4), (Rows{".....", ".#.#.", ".###.", "..##."}));
    rotateColumnsLeft(p, w);
    EXPECT_EQ(picture(p, 25, 28, 0, 4), (Rows{".....", "..##.", ".###.", ".##.."}));
    fillWindow(p, w, DotDark);
    EXPECT_EQ(kezo::test::litCount(p), 0);

    // reversed windows draw nothing; windows reaching beyond the plane are clamped
    DotPlane q(8, DotNoField);
    for (const Window& bad : {Window{5, 4, 0, 7}, Window{0, 28, 5, 4}, Window{40, 60, 0, 7}, Window{0, 28, 9, 300}})
        fillWindow(q, bad, DotDark);
    EXPECT_EQ(q, DotPlane(8, DotNoField));
    const Window huge{-5, 300, -7, 900};
    invertWindow(q, huge);
    rotateRowsUp(q, huge);
    rotateColumnsLeft(q, huge);
    fillWindow(q, huge, DotLit);
    EXPECT_EQ(q, DotPlane(8, DotLit));
}
