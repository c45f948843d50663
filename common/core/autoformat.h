#pragma once
// Autoformat tables of the outer-family panels: rows of font, spacing and shift in order of preference, tried by
// the text editors when they fit a text into a field. AFC tables (one-row texts) use up to 32 rows, AFD tables
// (two-row texts) up to 16; a row whose font is 0xFF is empty and the first empty row ends the table.
#include <array>
#include <cstdint>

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

} // namespace kezo
