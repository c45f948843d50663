#pragma once
// Autoformat tables of the outer-family panels: rows of font, spacing and shift in order of preference, tried by
// the text editors when they fit a text into a field. AFC tables (one-row texts) use up to 32 rows, AFD tables
// (two-row texts) up to 16; a row whose font is 0xFF is empty and the first empty row ends the table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

struct AutoformatRow {
    uint8_t Font = 0xFF; // 0..15 in memory; 0xE0 + font in files and images
    uint8_t Spacing = 0xFF;
    uint8_t Shift = 0xFF;
    bool empty() const { return Font == 0xFF; }
    bool operator==(const AutoformatRow&) const = default;
};

inline constexpr int kAfcRows = 32;
inline constexpr int kAfdRows = 16;
inline constexpr AutoformatRow kEmptyRow{};

// Always 32 rows of storage; an AFD table uses the first 16.
struct TAutoformatTable {
    std::array<AutoformatRow, kAfcRows> Rows{};

    void clear() { Rows.fill(kEmptyRow); }
    // Rows before the first empty one, at most `limit`.
    int usedRows(int limit = kAfcRows) const
    {
        int n = 0;
        while (n < limit && n < kAfcRows && !Rows[size_t(n)].empty())
            ++n;
        return n;
    }
    bool firstRowEmpty() const { return Rows[0].empty(); }
    bool operator==(const TAutoformatTable&) const = default;
};


// The autoformat file: ".afc" one AFC part, ".afd" one AFD part, ".afm" an AFC part then an AFD part. A part is
// rows {0xE0 + font, spacing, shift} and the terminator FF FF FF. No header, no checksum.
enum class AutoformatFile { Afm, Afc, Afd };
// By the name's extension (any case); nullopt for another one.
std::optional<AutoformatFile> autoformatFileKind(std::string_view fileName);
const char* autoformatExtension(AutoformatFile kind); // ".afm", ".afc", ".afd"

// One grid row of the autoformat page: a cell holds a decimal number or nothing (-1).
struct AutoformatGridRow {
    int font = -1;
    int spacing = -1;
    int shift = -1;
    bool operator==(const AutoformatGridRow&) const = default;
};
// StringGridC has 32 rows, StringGridD 16.
using AutoformatGrid = std::vector<AutoformatGridRow>;

AutoformatGrid emptyGrid(int rows);
// Filling a grid from a table: an 0xFF byte leaves its cell empty.
AutoformatGrid gridFromTable(const TAutoformatTable& table, int rows);
// NASTAV's check: rows up to the first empty font cell; font at most 15, a spacing at most 15, a shift at most 32.
bool gridValid(const AutoformatGrid& grid);
// Storing a checked grid: rows up to the first empty font cell; an empty spacing or shift is 0.
TAutoformatTable tableFromGrid(const AutoformatGrid& grid);

// A part from a grid: rows from the first while the font cell is not empty, each number one byte, then FF FF FF.
std::vector<uint8_t> autoformatPart(const AutoformatGrid& grid);
std::vector<uint8_t> autoformatFileBytes(AutoformatFile kind, const AutoformatGrid& afc, const AutoformatGrid& afd);
// Reading into emptied grids: a part ends at a 0xFF row byte or after its limit (32, 16) of rows; the font cell
// takes the low four bits; a row cut by the file's end is dropped. In an ".afm" the rest of the AFC terminator is
// skipped (two bytes after its 0xFF; after 32 rows the three bytes when they are FF FF FF).
void readAutoformatBytes(std::span<const uint8_t> bytes, AutoformatFile kind, AutoformatGrid& afc,
                         AutoformatGrid& afd);

// "Uložit jako": the grids the file carries are checked as NASTAV checks them (Invalid: nothing written), then
// the file is written through QSaveFile (Failed: a previous file stays).
enum class AutoformatSave { Saved, Invalid, Failed };
AutoformatSave saveAutoformatFile(const std::string& path, AutoformatFile kind, const AutoformatGrid& afc,
                                  const AutoformatGrid& afd);
// "Načíst": the grids the file carries are emptied, then read. False when the file cannot be read (they stay
// empty).
bool loadAutoformatFile(const std::string& path, AutoformatFile kind, AutoformatGrid& afc, AutoformatGrid& afd);

// The pop-up menu's items by the font cells of the first rows.
struct AutoformatMenuState {
    bool saveAs = false, clearAfc = false, clearAfd = false, clearBoth = false;
};
AutoformatMenuState autoformatMenuState(const AutoformatGrid& afc, const AutoformatGrid& afd);

} // namespace kezo
