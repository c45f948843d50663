/*
 * Reads and changes single dots in a raw glyph record. The first two bytes fix the size, and the
 * bounds checks and byte offsets derive from them, so a glyph needs its size from fromRecord or
 * reset before setDot can place a dot.
 */
#include "common/core/glyph.h"

#include <algorithm>

namespace kezo {

Glyph Glyph::fromRecord(std::span<const uint8_t> record)
{
    Glyph g;
    // A shorter record leaves the remaining bytes zero, as the constructor set them.
    std::copy_n(record.begin(), std::min(record.size(), kRecordSize), g.m_raw.begin());
    return g;
}

bool Glyph::dot(int column, int row) const
{
    const int b = bytesPerColumn();
    if (column < 0 || row < 0 || column >= width() || row >= effectiveHeight() || row >= b * 8)
        return false;
    // With height 16 a column takes 2 bytes: column 3, row 10 lies in byte 2 + 3 * 2 + 1 = 9, bit
    // 7 - 2 = 5.
    const size_t idx = 2 + size_t(column * b + row / 8);
    return (m_raw[idx] >> (7 - row % 8)) & 1;
}

bool Glyph::setDot(int column, int row, bool on)
{
    const int b = bytesPerColumn();
    if (column < 0 || row < 0 || column >= width() || row >= effectiveHeight() || row >= b * 8)
        return false;
    const size_t idx = 2 + size_t(column * b + row / 8);
    const uint8_t mask = uint8_t(0x80 >> (row % 8));
    m_raw[idx] = on ? uint8_t(m_raw[idx] | mask) : uint8_t(m_raw[idx] & ~mask);
    return true;
}

bool Glyph::reset(int width, int height)
{
    const int b = bytesPerColumn(height);
    // Checked before the fill, so a refused size leaves the old glyph intact.
    if (width < 0 || height < 0 || height > 255 || width * b > kMaxColumnBytes)
        return false;
    m_raw.fill(0);
    m_raw[0] = uint8_t(width * b);
    m_raw[1] = uint8_t(height);
    return true;
}

uint32_t Glyph::columnBits(int column) const
{
    uint32_t bits = 0;
    const int h = std::min(effectiveHeight(), 32);
    for (int r = 0; r < h; ++r)
        if (dot(column, r))
            bits |= 1u << r;
    return bits;
}

} // namespace kezo
