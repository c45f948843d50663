/*
 * Checks the logic behind the font editor without any window. GlyphGrid holds cells that are Lit,
 * Dark or Outside, counted from row 1 and column 1, and turns them into a packed Glyph counted
 * from 0. Mouse input goes through press, drag and release, and only the release turns pending
 * marks into cells. The rule functions handle code steps, edit fields and keys, and FontCopier
 * moves glyphs from a source font set into a target, keeping its own position and mode between
 * calls.
 */
#include "common/core/fontedit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

using namespace kezo;
using Cell = std::pair<int, int>; // row, column

namespace {

// Draws rows of text ("#" lit, "." dark, " " outside) from row 1, column 1.
void draw(GlyphGrid& g, std::initializer_list<std::string> rows)
{
    // The grid is emptied first, since blanks in the text set nothing and old cells would
    // otherwise stay.
    g.clear();
    int r = 1;
    for (const std::string& line : rows) {
        for (size_t c = 0; c < line.size(); ++c)
            if (line[c] != ' ')
                g.set(r, int(c) + 1, line[c] == '#' ? GlyphGrid::Lit : GlyphGrid::Dark);
        ++r;
    }
}

// The grid as text, rows 1..n and columns 1..w.
std::vector<std::string> text(const GlyphGrid& g, int n, int w)
{
    std::vector<std::string> out;
    for (int r = 1; r <= n; ++r) {
        std::string line;
        // The index works because Outside, Dark and Lit leave the remainders 2, 0 and 1 when
        // divided by 3. It is meant for settled cells, not for pending marks.
        for (int c = 1; c <= w; ++c)
            line += " .#"[(g.value(r, c) + 1) % 3];
        out.push_back(line);
    }
    return out;
}

std::set<Cell> lit(const GlyphGrid& g)
{
    std::set<Cell> out;
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= GlyphGrid::kColumns; ++c)
            if (g.value(r, c) == GlyphGrid::Lit)
                out.insert({r, c});
    return out;
}

} // namespace

// Packing: bytes per column follow the height; the bits below the last row are 0; unpacking gives the grid back.
class GlyphGridPacking : public ::testing::TestWithParam<std::tuple<int, int, int>> {}; // rows, height, bytes

// Every cell of the area is set to Lit or Dark, so the glyph's height comes from the rows drawn,
// not from the size of the grid.
TEST_P(GlyphGridPacking, PacksAndUnpacks)
{
    const auto [rows, height, bytes] = GetParam();
    GlyphGrid g(rows);
    for (int r = 1; r <= height; ++r)
        for (int c = 1; c <= 5; ++c)
            g.set(r, c, (r + c) % 3 == 0 ? GlyphGrid::Lit : GlyphGrid::Dark);
    const Glyph packed = g.pack();
    EXPECT_EQ(packed.height(), height);
    EXPECT_EQ(packed.columnBytes(), 5 * bytes);
    EXPECT_EQ(packed.width(), 5);
    // Glyph coordinates start at 0 and grid coordinates at 1, so the pattern's r + c becomes r + c
    // + 2 here.
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < height; ++r)
            EXPECT_EQ(packed.dot(c, r), (r + c + 2) % 3 == 0) << r << "," << c;
    // Bits below the last row stay 0.
    const int lastByteRows = height - (bytes - 1) * 8;
    // Height 10 uses two bytes and leaves 2 rows in the last, so the mask is 0xFF >> 2 = 0x3F. For
    // height 8 the shift by 8 gives 0 and nothing is checked.
    const uint8_t unused = uint8_t(0xFF >> lastByteRows);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(packed.record()[size_t(2 + c * bytes + bytes - 1)] & unused, 0);
    GlyphGrid back(rows);
    back.load(packed);
    // Comparing all 56 columns also shows that cells beyond the glyph come back as Outside, not
    // Dark.
    EXPECT_EQ(text(back, rows, 56), text(g, rows, 56));
}

// The heights cover one to four bytes per column, including 8 and 28, where the glyph fills its
// grid completely.
INSTANTIATE_TEST_SUITE_P(Heights, GlyphGridPacking,
                         ::testing::Values(std::make_tuple(8, 5, 1), std::make_tuple(8, 7, 1), std::make_tuple(8, 8, 1),
                                           std::make_tuple(28, 10, 2), std::make_tuple(28, 20, 3),
                                           std::make_tuple(28, 28, 4)));

TEST(GlyphGrid, PackingDetails)
{
    GlyphGrid g(28);
    // Rows 9 and 10 are the top two bits of the column's second byte, 0x80 + 0x40 = 0xC0, at
    // record position 2 + 1 = 3.
    g.set(9, 1, GlyphGrid::Lit);
    g.set(10, 1, GlyphGrid::Lit);
    // A Dark cell counts for the size as well: this one alone makes the glyph 5 columns wide,
    // hence 10 column bytes.
    g.set(1, 5, GlyphGrid::Dark);
    const Glyph p = g.pack(); // 10 rows, 5 columns: two bytes a column
    EXPECT_EQ(p.columnBytes(), 10);
    EXPECT_EQ(p.record()[3], 0xC0);
    EXPECT_EQ(p.record()[2], 0x00);
    EXPECT_EQ(GlyphGrid(8).pack(), Glyph()); // no dot: an undefined glyph

    // A 5 x 7 glyph shifted down one row stores 8 rows.
    GlyphGrid e(8);
    draw(e, {"#...#", "#...#", "#####", "#...#", "#...#", "#...#", "#...#"});
    EXPECT_EQ(e.pack().height(), 7);
    EXPECT_EQ(e.pack().columnBytes(), 5);
    e.shiftDown(false);
    EXPECT_EQ(e.pack().height(), 8);

    // A glyph taller than the grid shows its top rows; columns beyond 56 are not shown.
    Glyph tall;
    tall.reset(3, 20);
    tall.setDot(0, 0, true);
    tall.setDot(0, 19, true);
    GlyphGrid small(8);
    small.load(tall);
    EXPECT_EQ(small.extent().height, 8);
    EXPECT_EQ(small.value(1, 1), GlyphGrid::Lit);
}

TEST(GlyphGrid, ClicksFollowTheButtonTable)
{
    struct Case {
        uint8_t before;
        GlyphGrid::Button button;
        bool shift;
        uint8_t after;
    };
    // Both buttons toggle a cell inside the glyph. They differ only on an Outside cell, which Left
    // lights and Right darkens. Shift with either button puts the cell outside.
    const Case cases[] = {
        {GlyphGrid::Dark, GlyphGrid::Button::Left, false, GlyphGrid::Lit},
        {GlyphGrid::Lit, GlyphGrid::Button::Left, false, GlyphGrid::Dark},
        {GlyphGrid::Outside, GlyphGrid::Button::Left, false, GlyphGrid::Lit},
        {GlyphGrid::Dark, GlyphGrid::Button::Right, false, GlyphGrid::Lit},
        {GlyphGrid::Lit, GlyphGrid::Button::Right, false, GlyphGrid::Dark},
        {GlyphGrid::Outside, GlyphGrid::Button::Right, false, GlyphGrid::Dark},
        {GlyphGrid::Lit, GlyphGrid::Button::Left, true, GlyphGrid::Outside},
        {GlyphGrid::Dark, GlyphGrid::Button::Right, true, GlyphGrid::Outside},
    };
    for (const Case& k : cases) {
        GlyphGrid g(8);
        g.set(3, 4, k.before);
        // Press and release on the same cell with no drag between them count as a click. The last
        // argument of release() is the number of visible columns.
        g.press(3, 4);
        g.release(3, 4, k.button, k.shift, 28);
        EXPECT_EQ(g.value(3, 4), k.after) << int(k.before) << int(k.button) << k.shift;
    }
}

TEST(GlyphGrid, DragDrawsRoundedLines)
{
    GlyphGrid g(8);
    g.press(2, 2);
    g.drag(3, 3, GlyphGrid::MarkLit);
    g.drag(6, 4, GlyphGrid::MarkLit);
    EXPECT_EQ(g.extent().height, 6); // pending marks count for the size panels
    g.release(6, 4, GlyphGrid::Button::Left, false, 28);
    // The line runs from the pressed cell to the last one, 4 rows down and 2 columns right, so the
    // column grows by a half per row. Halves go to the even column: 2.5 in row 3 becomes 2 and 3.5
    // in row 5 becomes 4.
    EXPECT_EQ(lit(g), (std::set<Cell>{{2, 2}, {3, 2}, {4, 3}, {5, 4}, {6, 4}}));

    // Moving back removes the earlier line; back on the press cell marks it alone.
    GlyphGrid h(8);
    h.press(1, 1);
    h.drag(1, 6, GlyphGrid::MarkLit);
    // Each drag draws again from the pressed cell, so the marks from the previous position must
    // go; otherwise columns 2 to 6 of row 1 would be lit too.
    h.drag(4, 1, GlyphGrid::MarkLit);
    h.release(4, 1, GlyphGrid::Button::Left, false, 28);
    EXPECT_EQ(lit(h), (std::set<Cell>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    h.press(5, 5);
    h.drag(5, 8, GlyphGrid::MarkDark);
    h.drag(5, 5, GlyphGrid::MarkDark);
    h.release(5, 5, GlyphGrid::Button::Right, false, 28);
    // The pressed cell keeps its mark after the return and becomes Dark through the right button,
    // while its neighbour is Outside again.
    EXPECT_EQ(h.value(5, 5), GlyphGrid::Dark);
    EXPECT_EQ(h.value(5, 6), GlyphGrid::Outside);

    // A drag that starts on the border draws nothing.
    GlyphGrid b(8);
    // Row 0 is the border, as cells start at 1.
    b.press(0, 3);
    b.drag(4, 4, GlyphGrid::MarkLit);
    b.release(4, 4, GlyphGrid::Button::Left, false, 28);
    EXPECT_EQ(b.extent().height, 0);

    // Marks beyond the visible columns do not resolve.
    GlyphGrid v(8);
    v.press(1, 20);
    v.drag(1, 40, GlyphGrid::MarkLit);
    v.release(1, 40, GlyphGrid::Button::Left, false, 28);
    // The drag reaches column 40 but 28 columns are visible, so only columns 20 to 28 become
    // cells.
    EXPECT_EQ(v.extent().width, 28);
}

TEST(GlyphGrid, ShiftsAndInvert)
{
    // In these cases "in box" keeps the glyph's 3 x 3 extent: the row or column that leaves is
    // lost and the one freed on the other side becomes Dark. Without it, up and left leave the
    // freed cells Outside and shrink the glyph, while down and right add a Dark row or column and
    // let it grow.
    struct Case {
        const char* name;
        void (*op)(GlyphGrid&);
        std::vector<std::string> expected;
    };
    // Start: a 3 x 3 glyph in rows 1-3 of an 8-row grid, shown 5 columns and 4 rows wide.
    const Case cases[] = {
        {"up", [](GlyphGrid& g) { g.shiftUp(false); }, {"#..  ", ".#.  ", "     ", "     "}},
        {"up in box", [](GlyphGrid& g) { g.shiftUp(true); }, {"#..  ", ".#.  ", "...  ", "     "}},
        {"down", [](GlyphGrid& g) { g.shiftDown(false); }, {"...  ", "#.#  ", "#..  ", ".#.  "}},
        {"down in box", [](GlyphGrid& g) { g.shiftDown(true); }, {"...  ", "#.#  ", "#..  ", "     "}},
        {"left", [](GlyphGrid& g) { g.shiftLeft(false, 28); }, {".#   ", "..   ", "#.   ", "     "}},
        {"left in box", [](GlyphGrid& g) { g.shiftLeft(true, 28); }, {".#.  ", "...  ", "#..  ", "     "}},
        {"right", [](GlyphGrid& g) { g.shiftRight(false, 28); }, {".#.# ", ".#.. ", "..#. ", "     "}},
        {"right in box", [](GlyphGrid& g) { g.shiftRight(true, 28); }, {".#.  ", ".#.  ", "..#  ", "     "}},
        {"invert", [](GlyphGrid& g) { g.invert(); }, {".#.  ", ".##  ", "#.#  ", "     "}},
    };
    for (const Case& k : cases) {
        // Each operation changes the grid, so every case starts from a freshly drawn one.
        GlyphGrid g(8);
        draw(g, {"#.#", "#..", ".#."});
        k.op(g);
        EXPECT_EQ(text(g, 4, 5), k.expected) << k.name;
    }
    // Down without Shift on a 28-row glyph 5 wide: a dark top row over columns 1-5, row 28 lost.
    GlyphGrid t(28);
    for (int c = 1; c <= 5; ++c)
        t.set(28, c, GlyphGrid::Lit);
    // Only column 1 of row 27 is set. After the shift row 28 must be Lit there and Outside in
    // column 2, which shows that the old last row is replaced and not merged.
    t.set(27, 1, GlyphGrid::Lit);
    t.shiftDown(false);
    EXPECT_EQ(text(t, 1, 6), std::vector<std::string>{"..... "});
    EXPECT_EQ(t.value(28, 1), GlyphGrid::Lit);
    EXPECT_EQ(t.value(28, 2), GlyphGrid::Outside);
    // Invert lights outside cells inside the extent.
    GlyphGrid o(8);
    draw(o, {"#  ", "  #"});
    o.invert();
    EXPECT_EQ(text(o, 2, 3), (std::vector<std::string>{".##", "##."}));
}

TEST(FontEditRules, CodeStepsAndEdits)
{
    // Codes 176 to 239 are skipped in both directions, so 175 and 240 are neighbours. At the ends,
    // 32 and 255, the code stays.
    const std::tuple<int, int, int> steps[] = {
        {175, 1, 240}, {240, -1, 175}, {255, 1, 255}, {32, -1, 32}, {100, 1, 101}, {174, 1, 175}};
    for (const auto& [code, delta, expected] : steps)
        EXPECT_EQ(stepCode(code, delta), expected) << code << delta;
    EXPECT_EQ(nextCode(175), 240);
    EXPECT_EQ(nextCode(65), 66);

    // An empty field keeps the font passed in, and a number that is too large becomes 15, the last
    // font.
    EXPECT_EQ(fontFromEdit("", 7), 7);
    EXPECT_EQ(fontFromEdit("99", 7), 15);
    EXPECT_EQ(fontFromEdit("3", 7), 3);
    EXPECT_EQ(codeFromEdit(""), 32);
    EXPECT_EQ(codeFromEdit("300"), 255);
    EXPECT_EQ(codeFromEdit("200"), 200); // control codes are taken; storing refuses them
    // Only the upper end is limited; a value below 32 comes through unchanged.
    EXPECT_EQ(codeFromEdit("5"), 5);
    EXPECT_EQ(codeFromHexEdit("ff"), 255);
    EXPECT_EQ(codeFromHexEdit("4"), 4);
    EXPECT_EQ(codeFromHexEdit(""), 32);
    EXPECT_TRUE(isControlCode(200));
    EXPECT_TRUE(isControlCode(31));
    EXPECT_FALSE(isControlCode(240));
}

TEST(FontEditRules, KeysAndDeletes)
{
    // The map is indexed by character code and holds the key assigned to it, with 0 for none.
    CodeMap keys{};
    keys[65] = 'A';
    // Key 'A' already belongs to code 65, so it is refused both times. The flag only decides
    // whether code 170 also loses its former key 'x'; the owner keeps its key either way.
    for (bool clear : {false, true}) {
        CodeMap k = keys;
        k[170] = 'x';
        EXPECT_EQ(storeKey(k, 170, 'A', clear), KeyResult::Taken);
        EXPECT_EQ(k[170], clear ? 0 : 'x');
        EXPECT_EQ(k[65], 'A');
    }
    EXPECT_EQ(storeKey(keys, 65, 'A', false), KeyResult::Stored); // its own key is no conflict
    // A blank removes the code's key instead of being stored as one.
    EXPECT_EQ(storeKey(keys, 65, ' ', false), KeyResult::Cleared);
    EXPECT_EQ(keys[65], 0);

    // Deleting drops the keys of every code no font has, also those that never had a glyph.
    FontSet fonts;
    Glyph g;
    g.reset(3, 7);
    for (int c = 65; c <= 90; ++c) {
        fonts.setGlyph(0, c, g);
        fonts.setGlyph(4, c, g);
    }
    // Every code from 33 gets a key although only 65 to 90 have glyphs, so the clean-up after a
    // delete has something to remove.
    CodeMap k{};
    for (int c = 33; c < 256; ++c)
        k[size_t(c)] = uint8_t(c);
    deleteGlyphs(fonts, k, DeleteScope::Glyph, 0, 66);
    EXPECT_EQ(k[66], 66); // font 4 still has code 66
    // Code 97 had a key but no glyph in any font, so the first delete already drops its key.
    EXPECT_EQ(k[97], 0);
    deleteGlyphs(fonts, k, DeleteScope::Code, 0, 65);
    EXPECT_EQ(k[65], 0);
    // DeleteScope::Code removes the glyph from all fonts: font 4 loses it too, although font 0 was
    // passed.
    EXPECT_FALSE(fonts.glyph(4, 65).defined());
    deleteGlyphs(fonts, k, DeleteScope::Font, 4, 0);
    EXPECT_EQ(fonts.glyphCount(4), 0);
    // Of the 26 letters, font 0 lost 66 in the first delete and 65 in the second. Deleting font 4
    // does not touch it, but it leaves code 66 in no font, so that key goes as well.
    EXPECT_EQ(fonts.glyphCount(0), 24);
    EXPECT_EQ(k[66], 0);
    EXPECT_EQ(k[67], 67);
}

class FontCopierTest : public ::testing::Test {
protected:
    // Fills all fonts for codes 32 to 255, control codes included, with blank glyphs whose width
    // depends on code and font. Neighbouring glyphs differ in width, so a copy taken one code or
    // one font off is noticed.
    void SetUp() override
    {
        for (int f = 0; f < kFontCount; ++f)
            for (int c = 32; c <= 255; ++c) {
                Glyph g;
                g.reset(1 + (c + f) % 20, 7);
                file.setGlyph(f, c, g);
            }
        // The file has to be the source, because the all-fonts mode is refused while the working
        // fonts are selected.
        m.useFile();
        m.source = file;
    }
    FontSet file, target;
    FontCopier m;
};

TEST_F(FontCopierTest, WholeFontAdvances)
{
    m.setMode(FontCopier::Mode::WholeFont);
    m.sourceCode = 250;
    m.targetCode = 100;
    // The copy starts at the current position and ends when the source reaches 255: codes 250 to
    // 255 land on 100 to 105 and 106 stays undefined.
    EXPECT_TRUE(m.copyAll(target));
    for (int i = 0; i <= 5; ++i)
        EXPECT_EQ(target.glyph(0, 100 + i), file.glyph(0, 250 + i)) << i;
    EXPECT_FALSE(target.glyph(0, 106).defined());
    EXPECT_EQ(m.sourceCode, 255);

    m.sourceCode = m.targetCode = 175;
    // Answering no copies nothing and returns false, but both positions still move on, here over
    // the control codes from 175 to 240.
    EXPECT_FALSE(m.answer(target, false));
    EXPECT_EQ(m.sourceCode, 240);
    EXPECT_EQ(m.targetCode, 240);
    m.sourceCode = 255;
    m.answer(target, true);
    EXPECT_EQ(m.sourceCode, 255); // no step at 255
}

TEST_F(FontCopierTest, AllFontsAdvancesToTheNextFont)
{
    m.setMode(FontCopier::Mode::AllFonts);
    // Choosing this mode puts the source code back to the first one.
    EXPECT_EQ(m.sourceCode, 32);
    m.sourceFont = m.targetFont = 3;
    m.sourceCode = m.targetCode = 255;
    // Code 255 ends a font, so after the copy both sides go on with the next font at code 32.
    EXPECT_TRUE(m.answer(target, true));
    EXPECT_EQ(target.glyph(3, 255), file.glyph(3, 255));
    EXPECT_EQ(std::make_tuple(m.sourceFont, m.targetFont, m.sourceCode, m.targetCode), std::make_tuple(4, 4, 32, 32));
    m.sourceFont = 15;
    m.sourceCode = 255;
    m.answer(target, false);
    // After code 255 of font 15 there is no further font, so the source font does not change.
    EXPECT_EQ(m.sourceFont, 15);

    m.sourceFont = m.targetFont = 13;
    m.sourceCode = m.targetCode = 32;
    EXPECT_TRUE(m.copyAll(target));
    for (int f = 13; f <= 15; ++f)
        for (int c = 32; c <= 255; ++c) // the current font steps over 176-239, the further fonts copy them too
            EXPECT_TRUE(target.glyph(f, c) == file.glyph(f, c) || (f == 13 && !isGlyphCode(c))) << f << "," << c;
    // The copy goes on from the current font, so fonts before it are not touched.
    EXPECT_FALSE(target.glyph(12, 40).defined());
}

TEST_F(FontCopierTest, SourcesAndModes)
{
    Glyph g;
    g.reset(2, 7);
    target.setGlyph(0, 65, g);
    FontSet working;
    m.useWorkingFonts(working);
    // No position is set here, so the case relies on the copier starting at font 0 and code 65,
    // where the target has its only glyph.
    EXPECT_TRUE(m.answer(target, true)); // an undefined source glyph deletes the target's
    EXPECT_FALSE(target.glyph(0, 65).defined());
    EXPECT_FALSE(m.answer(target, true)); // nothing changed: no modified mark

    m.setMode(FontCopier::Mode::AllFonts); // refused with the working fonts
    EXPECT_EQ(m.mode(), FontCopier::Mode::OneGlyph);
    m.useFile();
    m.setMode(FontCopier::Mode::AllFonts);
    // The working fonts do not allow the all-fonts mode, so switching to them falls back to
    // WholeFont unless the second argument names another mode, as in the last case.
    m.useWorkingFonts(working);
    EXPECT_EQ(m.mode(), FontCopier::Mode::WholeFont);
    m.useFile();
    m.setMode(FontCopier::Mode::AllFonts);
    m.useWorkingFonts(working, FontCopier::Mode::OneGlyph);
    EXPECT_EQ(m.mode(), FontCopier::Mode::OneGlyph);
}
