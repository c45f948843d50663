#pragma once
// A glyph record of the panels' dot fonts: byte 0 = column-byte count N (0 = no glyph), byte 1 = height H,
// then the column bytes. A column takes ((H - 1) / 8) + 1 bytes (H = 0 counts as 7), the top row in bit 7 of
// the column's first byte.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kezo {

class Glyph {
public:
    static constexpr size_t kRecordSize = 257;
    static constexpr int kMaxColumnBytes = 255;

    Glyph() { m_raw.fill(0); }
    static Glyph fromRecord(std::span<const uint8_t> record); // copies at most 257 bytes

    bool defined() const { return m_raw[0] != 0; }
    int columnBytes() const { return m_raw[0]; }
    int height() const { return m_raw[1]; }
    int effectiveHeight() const { return m_raw[1] == 0 ? 7 : m_raw[1]; }
    int bytesPerColumn() const { return bytesPerColumn(m_raw[1]); }
    static int bytesPerColumn(int height) { return ((height == 0 ? 7 : height) - 1) / 8 + 1; }
    int width() const { return columnBytes() / bytesPerColumn(); }

    // Dot at (column, row), rows from the top; false outside the glyph.
    bool dot(int column, int row) const;
    // Sets a dot inside the present size; false (nothing changed) outside it.
    bool setDot(int column, int row, bool on);

    // Rebuilds the glyph as `width` columns of `height` rows, all dots off. False when it would not fit.
    bool reset(int width, int height);
    void clear() { m_raw.fill(0); }

    // Column bytes only (N bytes).
    std::span<const uint8_t> columns() const { return {m_raw.data() + 2, size_t(m_raw[0])}; }
    // Dots of one column packed into an integer, bit 0 = top row (up to 32 rows).
    uint32_t columnBits(int column) const;

    const std::array<uint8_t, kRecordSize>& record() const { return m_raw; }
    std::array<uint8_t, kRecordSize>& record() { return m_raw; }
    bool operator==(const Glyph&) const = default;

private:
    std::array<uint8_t, kRecordSize> m_raw;
};

} // namespace kezo
