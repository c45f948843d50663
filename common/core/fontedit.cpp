/*
 * Edits a glyph as a grid of cells, keeps the code and key maps consistent and copies glyphs
 * between font sets. A glyph is loaded into the grid, changed by mouse strokes or shifts, and
 * packed back into its byte record. During a stroke the cells carry preview marks in their upper
 * three bits; press sets the start, drag redraws the marks and release turns them into values. The
 * font copier holds a source and a target position that move together after each answer.
 */
#include "common/core/fontedit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kezo {

GlyphGrid::GlyphGrid(int rows) : m_rows(std::clamp(rows, 1, kMaxRows)) { clear(); }

void GlyphGrid::clear()
{
    for (auto& row : m_cells)
        row.fill(Outside);
}

// A mark overrides the value beneath it, with lit before dark before outside. An unmarked cell
// gives its lower five bits.
uint8_t GlyphGrid::resolved(uint8_t v)
{
    if (v & MarkLit)
        return Lit;
    if (v & MarkDark)
        return Dark;
    if (v & MarkOutside)
        return Outside;
    return uint8_t(v & 0x1F);
}

uint8_t GlyphGrid::value(int row, int column) const
{
    // Cells count from 1, but index 0 and rows beyond m_rows can be read too; other positions
    // count as Outside.
    return row >= 0 && row <= kMaxRows && column >= 0 && column <= kColumns ? resolved(at(row, column)) : uint8_t(Outside);
}

uint8_t GlyphGrid::raw(int row, int column) const
{
    return row >= 0 && row <= kMaxRows && column >= 0 && column <= kColumns ? at(row, column) : uint8_t(Outside);
}

void GlyphGrid::set(int row, int column, uint8_t v)
{
    if (inside(row, column))
        at(row, column) = v;
}

void GlyphGrid::load(const Glyph& g)
{
    clear();
    const int h = g.height();
    const int b = g.bytesPerColumn();
    const int w = g.width();
    const auto& rec = g.record();
    for (int c = 1; c <= std::min(w, int(kColumns)); ++c)
        for (int r = 1; r <= std::min(h, m_rows); ++r) {
            // After two header bytes come the columns, b bytes each, with the top row in the
            // highest bit. For b = 2, column 3, row 10: byte 2 + 4 + 1 = 7, shifted by 7 - 1 = 6.
            // Rows and columns beyond the grid are dropped.
            const size_t idx = 2 + size_t((c - 1) * b + (r - 1) / 8);
            at(r, c) = (rec[idx] >> (7 - (r - 1) % 8)) & 1 ? Lit : Dark;
        }
}

// The box starts at row 1, column 1, so empty space above or left of the drawing belongs to it.
// Raw cells are tested, so a preview mark counts as well. Height and width are either both 0 or
// both positive.
GlyphGrid::Extent GlyphGrid::extent() const
{
    Extent e;
    for (int r = 1; r <= m_rows; ++r)
        for (int c = 1; c <= kColumns; ++c)
            if (at(r, c) != Outside) {
                e.height = std::max(e.height, r);
                e.width = std::max(e.width, c);
            }
    return e;
}

Glyph GlyphGrid::pack() const
{
    Glyph g;
    const Extent e = extent();
    if (e.height == 0)
        return g;
    const int b = Glyph::bytesPerColumn(e.height);
    auto& rec = g.record();
    // The first byte holds the number of data bytes, not the width: 5 columns of 2 bytes give 10.
    rec[0] = uint8_t(e.width * b);
    rec[1] = uint8_t(e.height);
    // Only lit cells set a bit. An Outside cell within the box is therefore stored like a dark
    // one.
    for (int c = 1; c <= e.width; ++c)
        for (int r = 1; r <= e.height; ++r)
            if (value(r, c) == Lit)
                rec[2 + size_t((c - 1) * b + (r - 1) / 8)] |= uint8_t(0x80 >> ((r - 1) % 8));
    return g;
}

// A press outside the grid is stored as 0, 0 and switches drawing off, so later drags do nothing
// until a valid press.
void GlyphGrid::press(int row, int column)
{
    if (!inside(row, column))
        row = column = 0;
    m_downRow = m_lastRow = row;
    m_downColumn = m_lastColumn = column;
    m_drawing = row != 0 && column != 0;
}

// Corners may come in any order. The mask removes the marks and keeps the value beneath.
void GlyphGrid::clearMarks(int r0, int c0, int r1, int c1)
{
    for (int r = std::max(1, std::min(r0, r1)); r <= std::min(m_rows, std::max(r0, r1)); ++r)
        for (int c = std::max(1, std::min(c0, c1)); c <= std::min(int(kColumns), std::max(c0, c1)); ++c)
            at(r, c) &= 0x1F;
}

void GlyphGrid::markLine(int r0, int c0, int r1, int c1, uint8_t mark)
{
    // The longer side sets the number of steps, so the line has no gaps. From (1,1) to (3,5) there
    // are 4 steps with rows 1, 1.5, 2, 2.5, 3, rounded to 1, 2, 2, 2, 3. For a single point n is
    // 0, and the test avoids dividing by it.
    const int n = std::max(std::abs(r1 - r0), std::abs(c1 - c0));
    // Positions accumulate in floating point and round to the nearest cell, halves to even.
    const double dr = n ? double(r1 - r0) / n : 0, dc = n ? double(c1 - c0) / n : 0;
    double r = r0, c = c0;
    for (int i = 0; i <= n; ++i) {
        const int rr = int(std::nearbyint(r)), cc = int(std::nearbyint(c));
        if (inside(rr, cc))
            at(rr, cc) |= mark;
        r += dr;
        c += dc;
    }
}

void GlyphGrid::drag(int row, int column, Mark mark)
{
    if (!m_drawing || !inside(row, column))
        return;
    // The rectangle between the start and the last position encloses the whole previous line, so
    // clearing it removes the old preview before the new one is drawn.
    clearMarks(m_downRow, m_downColumn, m_lastRow, m_lastColumn);
    if (row == m_downRow && column == m_downColumn)
        at(row, column) |= mark;
    else
        markLine(m_downRow, m_downColumn, row, column, mark);
    m_lastRow = row;
    m_lastColumn = column;
}

void GlyphGrid::release(int row, int column, Button button, bool shift, int visibleColumns)
{
    // Release in the pressed cell is a click, or a drag that came back: then the cell carries a
    // mark, which decides. An unmarked cell becomes Outside with shift; otherwise lit turns dark,
    // dark turns lit, and an outside cell becomes lit with the left button, dark with the other.
    if (inside(row, column) && row == m_downRow && column == m_downColumn) {
        uint8_t& cell = at(row, column);
        if (cell & 0xE0)
            cell = resolved(cell);
        else if (shift)
            cell = Outside;
        else if (cell == Lit)
            cell = Dark;
        else
            cell = button == Button::Left || cell == Dark ? Lit : Dark;
    } else {
        // Ends a stroke over the whole grid: marks in visible columns become values, those further
        // right are discarded.
        for (int r = 1; r <= m_rows; ++r)
            for (int c = 1; c <= kColumns; ++c)
                at(r, c) = c <= visibleColumns ? resolved(at(r, c)) : uint8_t(at(r, c) & 0x1F);
    }
}

void GlyphGrid::shiftUp(bool inBox)
{
    if (!inBox) {
        // Going from the top, each row is read before it is overwritten; shiftDown runs the other
        // way for the same reason.
        for (int r = 1; r < m_rows; ++r)
            m_cells[size_t(r)] = m_cells[size_t(r + 1)];
        for (int c = 1; c <= kColumns; ++c)
            at(m_rows, c) = Outside;
        return;
    }
    const Extent e = extent();
    for (int r = 1; r < e.height; ++r)
        for (int c = 1; c <= e.width; ++c)
            at(r, c) = at(r + 1, c);
    // Dark, not Outside, so that the box keeps its height and repeated shifts stay within the same
    // rows.
    for (int c = 1; c <= e.width; ++c)
        at(e.height, c) = Dark;
}

void GlyphGrid::shiftDown(bool inBox)
{
    const Extent e = extent();
    if (!inBox) {
        for (int r = m_rows; r >= 2; --r)
            m_cells[size_t(r)] = m_cells[size_t(r - 1)];
        // The new top row is dark across the former width, so a glyph 5 rows high becomes 6 high.
        // Its last row is lost if it already touched the bottom.
        for (int c = 1; c <= kColumns; ++c)
            at(1, c) = c <= e.width ? Dark : Outside;
        return;
    }
    for (int r = e.height; r >= 2; --r)
        for (int c = 1; c <= e.width; ++c)
            at(r, c) = at(r - 1, c);
    if (e.height > 0)
        for (int c = 1; c <= e.width; ++c)
            at(1, c) = Dark;
}

void GlyphGrid::shiftLeft(bool inBox, int visibleColumns)
{
    const Extent e = extent();
    const int v = std::clamp(visibleColumns, 1, int(kColumns));
    // In the box the glyph's width limits the shift, otherwise the visible width; columns further
    // right stay as they are.
    const int last = inBox ? e.width : v;
    const int rows = inBox ? e.height : m_rows;
    if (last == 0)
        return;
    for (int c = 1; c < last; ++c)
        for (int r = 1; r <= rows; ++r)
            at(r, c) = at(r, c + 1);
    for (int r = 1; r <= rows; ++r)
        at(r, last) = inBox ? Dark : Outside;
}

void GlyphGrid::shiftRight(bool inBox, int visibleColumns)
{
    const Extent e = extent();
    const int v = std::clamp(visibleColumns, 1, int(kColumns));
    const int last = inBox ? e.width : v;
    const int rows = inBox ? e.height : m_rows;
    for (int c = last; c >= 2; --c)
        for (int r = 1; r <= rows; ++r)
            at(r, c) = at(r, c - 1);
    if (inBox && last == 0)
        return;
    // Dark down to the former height makes the new column part of the glyph; in an empty grid the
    // column stays Outside.
    for (int r = 1; r <= rows; ++r)
        at(r, 1) = r <= e.height ? Dark : Outside;
}

void GlyphGrid::invert()
{
    const Extent e = extent();
    // Outside cells within the box turn lit as well, since only Lit becomes Dark.
    for (int r = 1; r <= e.height; ++r)
        for (int c = 1; c <= e.width; ++c)
            at(r, c) = at(r, c) == Lit ? Dark : Lit;
}

int stepCode(int code, int delta)
{
    int n = std::clamp(code + delta, 32, 255);
    // Codes 176 to 239 are skipped in the direction of the step: 175 + 1 gives 240, and 240 - 1
    // gives 175.
    if (n >= 176 && n <= 239)
        n = delta > 0 ? 240 : 175;
    return n;
}

// There is no upper limit here: 255 gives 256, so callers must test for the end first.
int nextCode(int code)
{
    const int n = code + 1;
    return n >= 176 && n <= 239 ? 240 : n;
}

namespace {
// The value of up to three typed digits; other characters are ignored.
int digitsValue(std::string_view text, int base, size_t maxDigits)
{
    int v = 0;
    size_t n = 0;
    for (char ch : text) {
        int d = -1;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (base == 16 && ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (base == 16 && ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        // Digits past the limit are skipped like other characters: "1a234" with three digits gives
        // 123. Without any digit the result is -1, which the callers replace by their default.
        if (d < 0 || n == maxDigits)
            continue;
        v = v * base + d;
        ++n;
    }
    return n ? v : -1;
}
} // namespace

int fontFromEdit(std::string_view digits, int current)
{
    const int v = digitsValue(digits, 10, 3);
    return v < 0 ? current : std::min(v, kFontCount - 1);
}

int codeFromEdit(std::string_view digits)
{
    const int v = digitsValue(digits, 10, 3);
    return v < 0 ? 32 : std::min(v, 255);
}

int codeFromHexEdit(std::string_view hexDigits)
{
    const int v = digitsValue(hexDigits, 16, 2);
    // Two hex digits reach 255 at most, so no limit is needed.
    return v < 0 ? 32 : v;
}

KeyResult storeKey(CodeMap& keys, int code, uint8_t key, bool clearOnConflict)
{
    if (code < 0 || code > 255)
        return KeyResult::Cleared;
    if (key == 0 || key == ' ') {
        keys[size_t(code)] = 0;
        return KeyResult::Cleared;
    }
    // A key may belong to one code from 32 up. On a conflict the other code keeps it, and this
    // code's former key stays unless clearOnConflict is set.
    for (int c = 32; c <= 255; ++c)
        if (c != code && keys[size_t(c)] == key) {
            if (clearOnConflict)
                keys[size_t(code)] = 0;
            return KeyResult::Taken;
        }
    keys[size_t(code)] = key;
    return KeyResult::Stored;
}

void dropOrphanKeys(const FontSet& fonts, CodeMap& keys)
{
    for (int c = 0; c < 256; ++c)
        if (!fonts.codeHasGlyph(c))
            keys[size_t(c)] = 0;
}

void deleteGlyphs(FontSet& fonts, CodeMap& keys, DeleteScope scope, int font, int code)
{
    const Glyph empty;
    switch (scope) {
    case DeleteScope::Glyph: fonts.setGlyph(font, code, empty); break;
    case DeleteScope::Code:
        for (int f = 0; f < kFontCount; ++f)
            fonts.setGlyph(f, code, empty);
        break;
    case DeleteScope::Font:
        for (int c = 0; c < 256; ++c)
            fonts.setGlyph(font, c, empty);
        break;
    }
    // Must follow the deletion, because it looks at the glyphs that are left.
    dropOrphanKeys(fonts, keys);
}

// --- font manager ---

void FontCopier::setMode(Mode m)
{
    // AllFonts requires a file as the source. useWorkingFonts keeps this rule by switching to the
    // fallback mode when the file source is given up.
    if (m == Mode::AllFonts && !m_fileSource)
        return;
    m_mode = m;
    if (m == Mode::AllFonts) {
        sourceFont = targetFont = 0;
        sourceCode = targetCode = 32;
    }
}

void FontCopier::useWorkingFonts(const FontSet& working, Mode fallback)
{
    source = working;
    m_fileSource = false;
    if (m_mode == Mode::AllFonts)
        m_mode = fallback;
}

void FontCopier::useFile()
{
    source.clear();
    m_fileSource = true;
}

bool FontCopier::copy(FontSet& target) const
{
    const Glyph& g = source.glyph(sourceFont, sourceCode);
    // Equal glyphs are not written, so the result tells whether the target really changed.
    if (target.glyph(targetFont, targetCode) == g)
        return false;
    target.setGlyph(targetFont, targetCode, g);
    return true;
}

void FontCopier::advance()
{
    sourceCode = nextCode(sourceCode);
    targetCode = nextCode(targetCode);
}

bool FontCopier::answer(FontSet& target, bool yes)
{
    // A "no" skips the copy but still moves on below.
    const bool changed = yes && copy(target);
    switch (m_mode) {
    case Mode::OneGlyph: break;
    case Mode::WholeFont:
        if (sourceCode < 255 && targetCode < 255)
            advance();
        break;
    case Mode::AllFonts:
        // If either side has reached 255, both go to the next font at code 32; at the last font
        // the positions stay. Stepping only below 255 keeps nextCode in range.
        if (sourceCode >= 255 || targetCode >= 255) {
            if (sourceFont < kFontCount - 1 && targetFont < kFontCount - 1) {
                ++sourceFont;
                ++targetFont;
                sourceCode = targetCode = 32;
            }
        } else {
            advance();
        }
        break;
    }
    return changed;
}

bool FontCopier::copyAll(FontSet& target)
{
    if (m_mode == Mode::OneGlyph)
        return false;
    bool changed = false;
    for (;;) {
        // copy() must stand first: with the operands swapped, the first change would short-circuit
        // every later copy.
        changed = copy(target) || changed;
        if (sourceCode >= 255 || targetCode >= 255)
            break;
        advance();
    }
    // The remaining fonts keep their number on both sides; setMode starts both at 0 and answer()
    // raises them together.
    if (m_mode == Mode::AllFonts)
        for (int f = sourceFont + 1; f < kFontCount; ++f)
            for (int c = 32; c <= 255; ++c)
                if (!(target.glyph(f, c) == source.glyph(f, c))) {
                    target.setGlyph(f, c, source.glyph(f, c));
                    changed = true;
                }
    return changed;
}

} // namespace kezo
