#pragma once
// The two-row text of the outer-family text editors (gKEZO0's three editors, KEZ's text editor): measuring a row,
// the automatic choice of font, spacing and shift from an autoformat table, and the panel code that a TEXT page
// writes. Which autoformat table and height a row gets differs between the programs; the builder asks the caller.
#include "common/core/autoformat.h"
#include "common/core/fontset.h"
#include "common/core/outerconfig.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kezo::otext {

// Control bytes of the outer-family panel code.
inline constexpr uint8_t LF = 0x0A, VT = 0x0B, FF = 0x0C, CR = 0x0D, ESC = 0x1B;
inline constexpr uint8_t FontBase = 0xE0, SpacingBase = 0xB0, ShiftBase = 0xC0;
// COL writes column + 16 in one byte.
inline constexpr int kMaxColumn = 239;

enum class TextKind { Stop, Destination, Line };

// Columns of the glyph of `code` in `font` (0 = none).
int glyphColumns(const FontSet& fonts, int font, uint8_t code);

// Width in dot columns of line `line` (0-based) of `text`, lines separated by LF or "|"; a line beyond the last
// gives the last line's width.
int MeasureRow(const FontSet& fonts, std::string_view text, int font, int spacing, int line);

// Column of a row `width` wide in a field [left, left + fieldWidth): centred, or the field's left edge when the
// row does not fit; never beyond the last column COL can write.
int centreColumn(int left, int fieldWidth, int width);

// One row's format on the TEXT page.
struct RowFormat {
    uint8_t Font = 0;    // 0-15
    uint8_t Spacing = 0; // 0-15
    uint8_t Shift = 0;   // 0-31, from the field's top
    int Column = 0;      // 0-239 when not centred
    bool Centred = true;
    int Width = 0;       // of the row's current line
    bool operator==(const RowFormat&) const = default;
};

// What the TEXT page says besides its two texts.
struct TextPage {
    bool Inverted1 = false, Inverted2 = false;
    bool Swapped = false;   // row 2 stands above row 1
    bool Block = false;     // block glyph beside the text (destinations, lines)
    bool BlockLeft = false; // its side
    bool W = false;         // destinations: ESC "w"
    bool TwoRows = false;   // destinations, lines
    bool Autoformat = false;
    int PreviewRow = 0;     // line of the edited row that the preview holds
};

// The field the text is written for.
struct TextField {
    int Left = 0, Right = 0;      // field state edges (the block button moves one of them)
    FieldWindow Window{};         // configured window: bottom, top, left, right
    int Height = 0;               // H
    int Half = 0;                 // (H - 1) div 2 + 1
    uint8_t BlockFont = 7, BlockCode = 251;
    int PanelLength = 0;
    TFieldPreset Preset;
    int width() const { return Right - Left + 1; }
};

// Result of an automatic layout of one row.
struct AutoLayout {
    uint8_t Font = 0, Spacing = 0, Shift = 0;
    int Column = 0;
    int Widest = 0, Tallest = 0;
};

// Tries the first 16 rows of `table` in order and takes the first whose widest line (lines end at LF only) fits
// `width`; none fitting keeps the last non-empty row, an empty table the preset. With `verticalCentre` a text whose
// tallest glyph is lower than `height` is centred vertically.
AutoLayout AutoformatRow(const TAutoformatTable& table, const FontSet& fonts, std::string_view text, int width,
                         int height, const TFieldPreset& preset, bool verticalCentre, int left);

// Which row the builder wants laid out: the only row, or the first or second of two.
enum class AutoSlot { OneRow, FirstOfTwo, SecondOfTwo };
// Font, spacing and shift of a row by the program's autoformat choice (table and height by slot and kind).
using AutoformatChoice = std::function<AutoLayout(AutoSlot slot, std::string_view text, int width)>;

// Field preset into both rows; row 2 starts below the window's middle.
void LoadPreset(RowFormat& r1, RowFormat& r2, const TFieldPreset& preset, const FieldWindow& window);

// The 9-byte block prefix on either side.
std::string blockPrefix(const TextField& field, bool left);
// FF ESC "h"/"d" v ESC "i" FF ESC "h"/"d" back: the inversion of the upper or lower half. The first value counts
// from the panel's bottom row, so that a field above row 0 inverts its own rows.
std::string invertUp(const TextField& field);
std::string invertDown(const TextField& field);

// The record's panel code from the TEXT page. row1 and row2 are panel code, row 2's pages separated by LF.
// Updates the fonts, spacings, shifts, widths and columns of r1 and r2 as the page computes them. `choose` is
// asked only with `page.Autoformat`.
std::string TextToCode(TextKind kind, const TextPage& page, std::string_view row1, std::string_view row2,
                       const TextField& field, const FontSet& fonts, RowFormat& r1, RowFormat& r2,
                       const AutoformatChoice& choose);

} // namespace kezo::otext
