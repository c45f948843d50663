/*
 * Draws panel text as dots: nextToken cuts the code into tokens, LineComposer collects glyphs on a
 * plane of its own, and place copies that composition into a window of the target plane. Window
 * edges count rows from the bottom and plane rows count from the top; clip makes the change and
 * cuts to the plane, and the window functions go through it. Composing before placing lets a line
 * be centred by its full width. A composer has to be cleared before a new line, since its extents
 * only grow while glyphs are drawn.
 */
#include "common/core/panelrender.h"

#include <algorithm>
#include <cstring>

namespace kezo::render {

namespace {
// x saturates here: a text of millions of glyphs must not overflow the column count.
constexpr int kColumnLimit = 1 << 24;

int escapeValue(uint8_t v) { return std::max(0, int(v) - 16); }
} // namespace

// The width is limited to the storage, whose rows are kMaxColumns apart whatever the plane's own
// width; the fill therefore also covers dots beyond m_columns.
DotPlane::DotPlane(int columns, uint8_t value) : m_columns(std::clamp(columns, 1, kMaxColumns))
{
    m_dots.fill(value);
}

uint8_t DotPlane::dot(int row, int column, uint8_t outside) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= m_columns)
        return outside;
    return at(row, column);
}

void DotPlane::fill(uint8_t value) { m_dots.fill(value); }

void DotPlane::fill(int r0, int r1, int c0, int c1, uint8_t value)
{
    r0 = std::max(r0, 0);
    r1 = std::min(r1, kRows - 1);
    c0 = std::max(c0, 0);
    c1 = std::min(c1, m_columns - 1);
    // Without this test a crossed range would wrap in the size_t length: c0 = 5 and c1 = 3 give
    // -1, a huge count for memset. Crossed rows simply end the loop.
    if (c1 < c0)
        return;
    for (int r = r0; r <= r1; ++r)
        std::memset(&at(r, c0), value, size_t(c1 - c0 + 1));
}

void DotPlane::copyFrom(const DotPlane& from, int r0, int r1, int c0, int c1)
{
    r0 = std::max(r0, 0);
    r1 = std::min(r1, kRows - 1);
    c0 = std::max(c0, 0);
    // The narrower of the two planes sets the last column, so nothing is read or written beyond
    // either width.
    c1 = std::min({c1, m_columns - 1, from.m_columns - 1});
    if (c1 < c0)
        return;
    for (int r = r0; r <= r1; ++r)
        std::memcpy(&at(r, c0), from.m_dots.data() + size_t(r * kMaxColumns + c0), size_t(c1 - c0 + 1));
}

bool DotPlane::operator==(const DotPlane& o) const
{
    if (m_columns != o.m_columns)
        return false;
    // Rows are compared one by one over the plane's own width; leftover dots to the right of it do
    // not make planes differ.
    for (int r = 0; r < kRows; ++r)
        if (std::memcmp(m_dots.data() + size_t(r * kMaxColumns), o.m_dots.data() + size_t(r * kMaxColumns), size_t(m_columns)) != 0)
            return false;
    return true;
}

PlaneRect clip(const Window& w, int columns)
{
    if (w.top < w.bottom || w.right < w.left)
        return {};
    PlaneRect r;
    // The flip swaps the roles of the edges: the window's top gives the first plane row, and
    // bottom 0 gives kRows - 1. A window wholly outside the plane comes out with crossed limits,
    // so callers test empty() before using the rectangle.
    r.r0 = std::max(0, kRows - 1 - w.top);
    r.r1 = std::min(kRows - 1, kRows - 1 - w.bottom);
    r.c0 = std::max(0, w.left);
    r.c1 = std::min(columns - 1, w.right);
    return r;
}

void fillWindow(DotPlane& plane, const Window& w, uint8_t value)
{
    const PlaneRect r = clip(w, plane.columns());
    if (!r.empty())
        plane.fill(r.r0, r.r1, r.c0, r.c1, value);
}

void invertWindow(DotPlane& plane, const Window& w)
{
    const PlaneRect r = clip(w, plane.columns());
    if (r.empty())
        return;
    // A value other than DotDark turns dark, so inverting twice restores a plane that holds just
    // DotDark and DotLit.
    for (int y = r.r0; y <= r.r1; ++y)
        for (int c = r.c0; c <= r.c1; ++c)
            plane.at(y, c) = plane.at(y, c) == DotDark ? DotLit : DotDark;
}

void rotateRowsUp(DotPlane& plane, const Window& w)
{
    const PlaneRect r = clip(w, plane.columns());
    if (r.empty())
        return;
    for (int c = r.c0; c <= r.c1; ++c) {
        // The top dot is saved before the shift overwrites it and comes back in at the bottom.
        // Going downwards matters, as each dot must be read before it is replaced.
        const uint8_t topDot = plane.at(r.r0, c);
        for (int y = r.r0; y < r.r1; ++y)
            plane.at(y, c) = plane.at(y + 1, c);
        plane.at(r.r1, c) = topDot;
    }
}

void rotateColumnsLeft(DotPlane& plane, const Window& w)
{
    const PlaneRect r = clip(w, plane.columns());
    if (r.empty())
        return;
    for (int y = r.r0; y <= r.r1; ++y) {
        // Same single step sideways: the saved left dot re-enters at the right edge.
        const uint8_t leftDot = plane.at(y, r.c0);
        for (int c = r.c0; c < r.c1; ++c)
            plane.at(y, c) = plane.at(y, c + 1);
        plane.at(y, r.c1) = leftDot;
    }
}

Token nextToken(std::string_view text, size_t& index)
{
    Token t;
    // At the end nothing is consumed and the default token is returned.
    if (index >= text.size())
        return t;
    const uint8_t b = uint8_t(text[index++]);
    // The bytes 0xB0-0xEF set formats and so are not available as glyphs: 0xC5 is shift 5, 0xE2 is
    // font 2.
    switch (b) {
    case 0x0A: t.kind = Token::LineFeed; return t;
    case 0x0B: t.kind = Token::Repeat; return t;
    case 0x0C: t.kind = Token::FormFeed; return t;
    case 0x0D: t.kind = Token::End; return t;
    case 0x1B: break;
    default:
        if (b >= 0xB0 && b <= 0xBF) {
            t.kind = Token::Spacing;
            t.value = b - 0xB0;
        } else if (b >= 0xC0 && b <= 0xDF) {
            t.kind = Token::Shift;
            t.value = b - 0xC0;
        } else if (b >= 0xE0 && b <= 0xEF) {
            t.kind = Token::Font;
            t.value = b - 0xE0;
        } else {
            t.kind = Token::Glyph;
            t.value = b;
        }
        return t;
    }
    if (index >= text.size()) {
        t.kind = Token::Truncated;
        return t;
    }
    t.kind = Token::Escape;
    const uint8_t letter = uint8_t(text[index++]);
    // The formats also have a printable form after ESC, with the value inside the letter: "5" is
    // 53, hence shift 5, and "R" is 82, hence font 2.
    if (letter >= 32 && letter <= 47) {
        t.esc = Esc::Spacing;
        t.value = letter - 32;
        return t;
    }
    if (letter >= 48 && letter <= 79) {
        t.esc = Esc::Shift;
        t.value = letter - 48;
        return t;
    }
    if (letter >= 80 && letter <= 95) {
        t.esc = Esc::Font;
        t.value = letter - 80;
        return t;
    }
    bool valued = true;
    switch (letter) {
    case 'a': t.esc = Esc::Skip; break;
    case 'd': t.esc = Esc::Bottom; break;
    case 'h': t.esc = Esc::Top; break;
    case 'l': t.esc = Esc::Left; break;
    case 'p': t.esc = Esc::Right; break;
    case 's': t.esc = Esc::Column; break;
    case 'z': t.esc = Esc::Interval; break;
    default: valued = false; break;
    }
    if (valued) {
        // The letter has been consumed and esc is already set, but kind says Truncated, so kind
        // must be tested first.
        if (index >= text.size()) {
            t.kind = Token::Truncated;
            return t;
        }
        const uint8_t v = uint8_t(text[index++]);
        // A value below 16 would wrap in a byte; it counts as 0 (and the interval as 1, as the value 16 does).
        t.value = t.esc == Esc::Interval ? std::max(1, escapeValue(v)) : escapeValue(v);
        return t;
    }
    switch (letter) {
    case 'b': t.esc = Esc::HoldOthers; break;
    case 'c': t.esc = Esc::ConfiguredWindow; break;
    case 'i': t.esc = Esc::Invert; break;
    case 'n': t.esc = Esc::RotateRows; break;
    case 'r': t.esc = Esc::RotateColumns; break;
    case 'o': t.esc = Esc::Darken; break;
    case 'w': t.esc = Esc::HoldStop; break;
    case 'x': t.esc = Esc::Transparent; break;
    // An unknown letter uses up two bytes, and reading goes on with the byte after it.
    default: t.esc = Esc::Ignored; break;
    }
    return t;
}

void LineComposer::clear(int panelHeight)
{
    // Clearing just the columns drawn so far is enough. m_used is kept apart from m_x because
    // setColumn can move back to the left.
    const int used = std::min(m_used, m_dots.columns());
    if (used > 0)
        m_dots.fill(0, kRows - 1, 0, used - 1, DotDark);
    m_used = 0;
    m_x = 0;
    m_width = 0;
    m_bottom = 0;
    // Starts at the lowest row of the panel, so that the minimum taken in drawGlyph can find the
    // highest shift; a height of 0 counts as 1.
    m_top = std::clamp(panelHeight, 1, kRows) - 1;
    m_first = true;
    resetModes();
}

void LineComposer::setColumn(int column)
{
    // A set column ends centring for the whole line, and the next glyph there gets no spacing
    // before it.
    m_centre = false;
    m_x = std::clamp(column, 0, kColumnLimit);
    m_first = true;
}

void LineComposer::drawGlyph(const kezo::Glyph& g, int spacing, int shift)
{
    const int w = g.width();
    shift = std::max(0, shift);
    if (w > 0) {
        if (!m_first)
            m_x = std::min(m_x + std::max(0, spacing), kColumnLimit);
        m_first = false;
        // Height 0 counts as 7 only for the column width; such a glyph takes its room but draws no row.
        const int h = g.height();
        const int b = g.bytesPerColumn();
        const auto& rec = g.record();
        const int rows = std::min(h, kRows - shift); // rows beyond 28 are left out
        // Negative once m_x has passed the plane; nothing is drawn then, but position and width
        // still advance, so centring works with the full length of the text.
        const int cols = std::min(w, m_dots.columns() - m_x);
        for (int c = 0; c < cols; ++c) {
            // Column data starts after two bytes, with b bytes to a column and the top dot in bit
            // 7: k = 9 reads byte 1, bit 6.
            const uint8_t* col = rec.data() + 2 + size_t(c * b);
            for (int k = 0; k < rows; ++k)
                m_dots.at(shift + k, m_x + c) = uint8_t((col[k / 8] >> (7 - k % 8)) & 1);
        }
        if (cols > 0)
            m_used = std::max(m_used, m_x + cols);
        m_x = std::min(m_x + w, kColumnLimit);
        m_width = std::max(m_width, m_x);
        // May pass the plane when the shift is large; place cuts it to kRows.
        m_bottom = std::max(m_bottom, shift + h);
    }
    // Stands outside the width test, so a glyph without columns can also raise the top.
    m_top = std::min(m_top, shift);
}

int LineComposer::startColumn(const Window& w) const
{
    if (!m_centre)
        return 0;
    // A line too wide for the window starts at its left edge and loses its end. Left 10, window
    // width 50 and line width 21 give 10 + 29 / 2 = 24.
    const int ww = w.width();
    return m_width > ww ? w.left : w.left + (ww - m_width) / 2;
}

void LineComposer::place(DotPlane& target, const Window& w, const PlaceRules& rules) const
{
    if (m_width <= 0)
        return;
    const PlaneRect r = clip(w, target.columns());
    if (r.empty())
        return;
    const int start = startColumn(w);
    // composition row j lands on plane row (28 - top) + j
    const int offset = kRows - 1 - w.top;
    // A window top above the plane makes offset negative: with -4, composition row 4 is the first
    // that lands on the plane, at row 0.
    const int j0 = std::max({m_top, 0, -offset});
    // Without clipBelowBottom a tall text may run on below the window, down to the last plane row.
    const int lastRow = rules.clipBelowBottom ? r.r1 : kRows - 1;
    const int j1 = std::min({m_bottom - 1, kRows - 1, lastRow - offset});
    // Plane rows outside j0 to j1 keep their old dots, even inside the window.
    for (int j = j0; j <= j1; ++j) {
        const int y = offset + j;
        for (int c = r.c0; c <= r.c1; ++c) {
            // Dots left of a centred line are darkened, so that an older, longer text does not
            // show through, unless the line is transparent and the rules keep them.
            if (c < start) {
                if (!m_transparent || !rules.transparentKeepsLeading)
                    target.at(y, c) = DotDark;
                continue;
            }
            const uint8_t v = m_dots.dot(j, c - start);
            // Transparent text adds lit dots and leaves the others; opaque text overwrites up to
            // the window's right edge.
            if (m_transparent) {
                if (v == DotLit)
                    target.at(y, c) = DotLit;
            } else {
                target.at(y, c) = v;
            }
        }
    }
}

} // namespace kezo::render
