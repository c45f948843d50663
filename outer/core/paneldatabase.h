#pragma once
// The one outer-panel database of a gKEZO0 run (the hidden panel form FormPANEL): configuration, the three item
// record lists, fonts and key table, the panel's code table and format strings, the database's and the program's
// autoformat tables, the KZ100 and KZ230 tables of the equivalents, the options and the small derived values the
// editors use. A plain object; the windows, image files and preview work on it. The fonts alone are 1 MB: keep
// it on the heap.
#include "common/core/asker.h"
#include "common/core/autoformat.h"
#include "common/core/devicecodetable.h"
#include "common/core/fontset.h"
#include "common/core/itemlist.h"
#include "common/core/outerconfig.h"
#include "common/core/outerimage.h"
#include "common/core/panelcodes.h"

#include <array>
#include <cstdint>
#include <string>

namespace kezo::outer {

// The KZ230 tables: the character of each KZ230 code and its width in dots.
struct Table230 {
    std::array<uint8_t, 256> Chars{};
    std::array<uint8_t, 256> Widths{};
    bool operator==(const Table230&) const = default;
};
const Table230& DefaultTable230();

// The program's built-in autoformat rows (SetDefaults).
const TAutoformatTable& BuiltinDefaultAFC();
const TAutoformatTable& BuiltinDefaultAFD();

inline constexpr uint8_t kBlockGlyphCode = 251;

class PanelDatabase : public OuterPanelContent {
public:
    // FormCreate without the settings and the window: defaults, block glyph, built-in KZ100 and KZ230 tables.
    PanelDatabase();
    PanelDatabase(const PanelDatabase&) = default;
    PanelDatabase& operator=(const PanelDatabase&) = default;

    // Config, the lists LINKY, CILE and ZASTAVKY, Fonts, KeyTable, CodeTable, FormatStrings, DatabaseAFC and
    // DatabaseAFD: what the image carries (OuterPanelContent).

    // Program settings, not part of the image.
    TAutoformatTable DefaultAFC;
    TAutoformatTable DefaultAFD;
    TAutoformatTable DefaultAFD2; // always the rows of DefaultAFD
    DeviceCodeTable TbkTable;
    std::string TbkFileName; // empty = built-in
    Table230 Table230Codes;
    std::string Table230FileName; // empty = built-in
    uint8_t EquivalentsMode = 0;  // 0 none, 1 KZ100, 2 KZ230
    bool SaveWithoutConfirm = false;
    bool VerticalCentre = true;
    bool FlagM = false;
    bool FlagF = false;
    bool FlagS = false; // WideColumns: the destination window ends right of column 223

    uint8_t BlockGlyphCode = kBlockGlyphCode;
    uint8_t BlockGlyphFont = 7;
    uint8_t DestFieldHeight = 0;
    uint8_t DestFieldCentre = 0;
    uint8_t LineFieldHeight = 0;
    uint8_t LineFieldCentre = 0;
    uint8_t CellSize = 4;

    // Configuration defaults (zN, panel number, brightness kept), no code-table or format-string name, empty
    // database autoformat tables, the built-in rows in the three program tables. Fonts, key table, lists and the
    // equivalents' tables stay.
    void SetDefaults();
    void UpdateFieldCentres();
    // Font 15 when it has a glyph for code 251, else 7.
    void UpdateBlockGlyphFont();
    // Cell size of the preview for a main window `mainWidth` pixels wide; never below 1.
    static uint8_t baseCellSize(int panelLength);
    static uint8_t cellSizeFor(int panelLength, int mainWidth);
    void UpdateCellSize(int mainWidth) { CellSize = cellSizeFor(Config.PanelLength, mainWidth); }

    void ResetFonts(bool defaultKeys);
    // Reads a font file (both layouts) into Fonts and KeyTable; glyphs and keys the file does not name stay.
    // False when the file cannot be opened (461 through `asker`); a file ending inside a record keeps what was
    // read and reports 415; glyphs at codes that hold none are skipped and named (441).
    bool ReadFontFile(const std::string& fileName, ProgressHost& host, Asker& asker);

    // Character conversions (a result of 100 is "d").
    uint8_t TbkEncode(uint8_t ch) const { return TbkTable.encode(ch); }
    uint8_t TbkDecode(uint8_t code) const { return TbkTable.decode(code, 'd'); }
    uint8_t Code230Decode(uint8_t code) const { return Table230Codes.Chars[code]; }
    uint8_t Code230Encode(uint8_t ch) const;
    uint8_t AnsiToPanelCode(uint8_t ch) const { return ansiToKey(KeyTable, ch); }
    uint8_t PanelCodeToAnsi(uint8_t code) const { return keyToAnsi(KeyTable, code); }
    void MapString(std::string& text) const;

    bool hasGlyphs() const { return Fonts.hasGlyphs(); }
};
using TFormPANEL = PanelDatabase;

} // namespace kezo::outer
