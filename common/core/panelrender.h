#pragma once
// The steps that the outer-panel preview of gKEZO0 and the panel renderer of KEZ share: reading panel code token
// by token, composing one text line from glyphs, placing it into a window of a dot plane and the window operations
// of the escapes. What differs between the programs (the plane's width, whether rows below a window are written,
// the transparent mode's leading columns, the firmware gate of ESC o and ESC x) is a parameter.
//
// A plane has 29 rows; plane row 28 - p holds panel row p, so the panel's lowest row is the plane's last row.
// Windows count rows upward from the panel's lowest row and columns from the left. Whatever a text, an escape value
// or a file holds, nothing is read or written outside a plane: every coordinate is clamped where it is used.
#include "common/core/glyph.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kezo::render {

inline constexpr int kRows = 29;
inline constexpr int kMaxColumns = 256;

// Dot values of the planes.
enum : uint8_t { DotDark = 0, DotLit = 1, DotNoField = 2 };

// 29 rows of up to 256 one-byte dots; the width is fixed when the plane is made (256 for gKEZO0, 224 for KEZ).
class DotPlane {
public:
    explicit DotPlane(int columns = kMaxColumns, uint8_t value = DotDark);

    int columns() const { return m_columns; }
    static constexpr int rows() { return kRows; }
    // Unchecked: 0 <= row < 29, 0 <= column < columns().
    uint8_t at(int row, int column) const { return m_dots[size_t(row * kMaxColumns + column)]; }
    uint8_t& at(int row, int column) { return m_dots[size_t(row * kMaxColumns + column)]; }
    // Checked: outside the plane gives `outside`.
    uint8_t dot(int row, int column, uint8_t outside = DotDark) const;
    std::span<const uint8_t> row(int r) const { return {m_dots.data() + size_t(r * kMaxColumns), size_t(m_columns)}; }

    void fill(uint8_t value);
    // Columns [c0, c1] of rows [r0, r1], clamped to the plane.
    void fill(int r0, int r1, int c0, int c1, uint8_t value);
    // Copies the rectangle, clamped to both planes, from `from` (same coordinates).
    void copyFrom(const DotPlane& from, int r0, int r1, int c0, int c1);

    bool operator==(const DotPlane& o) const;

private:
    std::array<uint8_t, size_t(kRows * kMaxColumns)> m_dots;
    int m_columns;
};

// A field's window: bottom and top panel rows (0 = lowest), left and right columns.
struct Window {
    int bottom = 0;
    int top = 0;
    int left = 0;
    int right = 0;
    int width() const { return right - left + 1; }
    bool operator==(const Window&) const = default;
};

// A window as plane rows and columns, clamped to a plane; empty for a window whose top lies below its bottom, whose
// right lies left of its left, or that lies outside the plane.
struct PlaneRect {
    int r0 = 0, r1 = -1, c0 = 0, c1 = -1;
    bool empty() const { return r1 < r0 || c1 < c0; }
};
PlaneRect clip(const Window& w, int columns);

// Window operations of the escapes, inside the clamped window.
void fillWindow(DotPlane& plane, const Window& w, uint8_t value); // ESC o (and darkening a window)
void invertWindow(DotPlane& plane, const Window& w);              // ESC i: a dark dot becomes lit, any other dark
void rotateRowsUp(DotPlane& plane, const Window& w);              // ESC n: the top row becomes the bottom row
void rotateColumnsLeft(DotPlane& plane, const Window& w);         // ESC r: the left column becomes the right column

// What an escape sequence does (ESC, a letter, for some a value byte).
enum class Esc : uint8_t {
    Ignored,         // ESC v and every letter without a meaning
    Spacing,         // ESC 32..47
    Shift,           // ESC 48..79
    Font,            // ESC 80..95
    Skip,            // ESC a v
    HoldOthers,      // ESC b
    ConfiguredWindow,// ESC c
    Bottom,          // ESC d v
    Top,             // ESC h v
    Left,            // ESC l v
    Right,           // ESC p v
    Invert,          // ESC i
    RotateRows,      // ESC n
    RotateColumns,   // ESC r
    Darken,          // ESC o
    Column,          // ESC s v
    HoldStop,        // ESC w
    Transparent,     // ESC x
    Interval,        // ESC z v
};

struct Token {
    enum Kind : uint8_t {
        Glyph,     // draw `value` (a code) in the current font
        Spacing,   // 0xB0..0xBF
        Shift,     // 0xC0..0xDF
        Font,      // 0xE0..0xEF
        LineFeed,  // LF
        Repeat,    // VT
        FormFeed,  // FF
        End,       // CR
        Escape,    // `esc` with its decoded `value`
        Truncated, // ESC or its value byte missing at the text's end: rendering ends
        EndOfText,
    };
    Kind kind = EndOfText;
    Esc esc = Esc::Ignored;
    // Glyph: the code. Spacing, shift, font: the value. Escapes: spacing/shift/font the value, window edges and the
    // column value byte - 16 (0 for a byte below 16), the interval value byte - 16 but at least 1.
    int value = 0;
};

// Reads the token at `index` (0-based) and moves `index` past it.
Token nextToken(std::string_view text, size_t& index);

// How a composed line is written into its window.
struct PlaceRules {
    bool clipBelowBottom = true;         // gKEZO0: rows that fall below the window's bottom are left out
    bool transparentKeepsLeading = true; // transparent mode leaves the columns before the line's start alone
};

// One text line composed from glyphs before it is placed. Composition row 0 is the window's top row, composition
// column 0 the line's first column (with ESC s: panel column 0).
class LineComposer {
public:
    explicit LineComposer(int columns = kMaxColumns) : m_dots(columns) { clear(kRows); }

    // Dark composition, x 0, width 0, bottom 0, smallest shift panel height - 1, next glyph first; centring on,
    // transparent off.
    void clear(int panelHeight);
    // The next glyph: unless it is the first of the line, x grows by the spacing; its bits go to rows shift + k.
    // A glyph of width 0 only lowers the smallest shift.
    void drawGlyph(const kezo::Glyph& g, int spacing, int shift);
    // ESC s: centring off, x = column, the next glyph counts as the first.
    void setColumn(int column);
    void setTransparent() { m_transparent = true; }
    // After a line end: centring on, transparent off.
    void resetModes()
    {
        m_centre = true;
        m_transparent = false;
    }

    int width() const { return m_width; }
    int x() const { return m_x; }
    int lowest() const { return m_bottom; }   // largest shift + height
    int smallest() const { return m_top; }    // smallest shift
    bool centred() const { return m_centre; }
    bool transparent() const { return m_transparent; }
    const DotPlane& dots() const { return m_dots; }

    // The column where the line starts in `w`: centred (the odd column on the right; the window's left when the line
    // is wider), else 0.
    int startColumn(const Window& w) const;
    // Writes the line into `w` of `target` (nothing when the width is 0): for each column of the window and each
    // composed row, columns before the start become dark, the others take the composed dot (transparent: only lit
    // dots). Rows of the window that the line does not cover keep their dots.
    void place(DotPlane& target, const Window& w, const PlaceRules& rules) const;

private:
    DotPlane m_dots;
    int m_x = 0;
    int m_width = 0;
    int m_bottom = 0;
    int m_top = 0;
    int m_used = 0; // composition columns that may hold lit dots (cleared by clear())
    bool m_first = true;
    bool m_centre = true;
    bool m_transparent = false;
};

} // namespace kezo::render
