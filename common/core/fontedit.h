#pragma once
// The rules of the font editor and the font manager, without a window: the dot grid with its drag marks,
// shifts and packing, code stepping, key assignment and the manager's copy modes.
#include "common/core/fontset.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kezo {

// The editor's grid: rows 1..rows() (8 or 28) and columns 1..56; row 0 and column 0 are a border.
class GlyphGrid {
public:
    static constexpr int kColumns = 56;
    static constexpr int kMaxRows = 28;
    static constexpr int kNormalColumns = 28; // columns shown without "VELKÝ"
    enum Cell : uint8_t { Dark = 0, Lit = 1, Outside = 2 };
    // Pending marks of a drag, ORed above the cell's value.
    enum Mark : uint8_t { MarkLit = 0x80, MarkDark = 0x40, MarkOutside = 0x20 };
    enum class Button { Left, Right };

    explicit GlyphGrid(int rows = 8);
    int rows() const { return m_rows; }

    // The cell's value, or the value its pending mark will give.
    uint8_t value(int row, int column) const;
    uint8_t raw(int row, int column) const;
    void set(int row, int column, uint8_t v);
    void clear(); // every cell outside

    // Unpacks a glyph record: columns beyond its width and rows beyond its height are outside.
    void load(const Glyph& g);
    // Packs the grid: H = extent height, N = extent width x bytes per column; lit cells give 1 bits.
    Glyph pack() const;
    struct Extent {
        int height = 0;
        int width = 0;
    };
    // Lowest row and rightmost column holding a cell other than outside (a marked cell counts).
    Extent extent() const;

    // --- mouse ---
    // Button down on a cell (row and column from 0; anything outside the grid counts as the border 0).
    void press(int row, int column);
    bool drawing() const { return m_drawing; }
    void cancelDrawing() { m_drawing = false; }
    // Drag over a cell with one mark; nothing while the press was not on the drawing area or the cell is border.
    void drag(int row, int column, Mark mark);
    // Button up: on the press cell a click rule, elsewhere every mark of the visible area resolves.
    void release(int row, int column, Button button, bool shift, int visibleColumns);

    // --- buttons ---
    void shiftUp(bool inBox);
    void shiftDown(bool inBox);
    void shiftLeft(bool inBox, int visibleColumns);
    void shiftRight(bool inBox, int visibleColumns);
    void invert();

private:
    uint8_t& at(int row, int column) { return m_cells[size_t(row)][size_t(column)]; }
    uint8_t at(int row, int column) const { return m_cells[size_t(row)][size_t(column)]; }
    static uint8_t resolved(uint8_t v);
    bool inside(int row, int column) const { return row >= 1 && row <= m_rows && column >= 1 && column <= kColumns; }
    void clearMarks(int r0, int c0, int r1, int c1);
    void markLine(int r0, int c0, int r1, int c1, uint8_t mark);

    int m_rows;
    std::array<std::array<uint8_t, kColumns + 1>, kMaxRows + 1> m_cells{};
    int m_downRow = 0, m_downColumn = 0, m_lastRow = 0, m_lastColumn = 0;
    bool m_drawing = false;
};

// An up-down step of a code: a step up into 176-239 lands on 240, a step down on 175; kept within 32-255.
int stepCode(int code, int delta);
// The next code of the manager's copies: +1, 176-239 skipped.
int nextCode(int code);

// Typed font and code numbers: an emptied edit keeps the font or gives code 32; values are clamped to 15 and
// 255; a hexadecimal code takes one or two digits. Nothing typed ever fails to convert.
int fontFromEdit(std::string_view digits, int current);
int codeFromEdit(std::string_view digits);
int codeFromHexEdit(std::string_view hexDigits);

// Storing a key for a code. An empty or blank key clears the entry. A key another code 32-255 already has is
// refused (message 422): the entry is left (`clearOnConflict` false) or cleared (true).
enum class KeyResult { Stored, Cleared, Taken };
KeyResult storeKey(CodeMap& keys, int code, uint8_t key, bool clearOnConflict);
// After deletes: every code no font has a glyph for loses its key.
void dropOrphanKeys(const FontSet& fonts, CodeMap& keys);

// What the three delete commands empty (the menu items' tags 0, 1, 2).
enum class DeleteScope { Glyph = 0, Code = 1, Font = 2 };
void deleteGlyphs(FontSet& fonts, CodeMap& keys, DeleteScope scope, int font, int code);

// The font manager's copies into a target set.
class FontCopier {
public:
    enum class Mode { AllFonts, WholeFont, OneGlyph };

    FontSet source;
    int sourceFont = 0, targetFont = 0;
    int sourceCode = 65, targetCode = 65;

    Mode mode() const { return m_mode; }
    // AllFonts only with a file source; choosing it puts both sides to font 0, code 32.
    void setMode(Mode m);
    bool fileSource() const { return m_fileSource; }
    // The working fonts as the source: AllFonts falls back to WholeFont (`fallback`).
    void useWorkingFonts(const FontSet& working, Mode fallback = Mode::WholeFont);
    // A file source: the set is emptied for the reader.
    void useFile();

    // One copy of the current glyph (whole record); true when the target changed.
    bool copy(FontSet& target) const;
    // "ANO" (copy first) and "NE": copy, then advance as the mode says. True when the target changed.
    bool answer(FontSet& target, bool yes);
    // "VŠE": copies the rest of the font (and of all further fonts in AllFonts). True when the target changed.
    bool copyAll(FontSet& target);

private:
    void advance();
    Mode m_mode = Mode::OneGlyph;
    bool m_fileSource = false;
};

} // namespace kezo
