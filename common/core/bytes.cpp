/*
 * Reads and writes integers and byte runs in either byte order. The reads here first call need(),
 * which checks the remaining length, and move the position only on success. A failure sets a flag
 * that no later call clears, so a caller can read a whole record and test ok() once at the end.
 * The writer appends to a growing buffer, while the put functions overwrite bytes at a given
 * position.
 */
#include "common/core/bytes.h"

namespace kezo {

bool ByteReader::seek(size_t pos)
{
    // A position equal to the size is allowed: it is the end, where reading a byte fails.
    if (pos > m_size) {
        m_ok = false;
        return false;
    }
    m_pos = pos;
    return true;
}

bool ByteReader::need(size_t n)
{
    // Comparing with the difference, not adding n to the position, keeps a huge n from wrapping
    // past the check.
    if (m_pos > m_size || m_size - m_pos < n) {
        m_ok = false;
        return false;
    }
    return true;
}

uint8_t ByteReader::u8()
{
    if (!need(1))
        return 0;
    return m_data[m_pos++];
}

uint16_t ByteReader::u16le()
{
    if (!need(2))
        return 0;
    const uint16_t v = uint16_t(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

uint16_t ByteReader::u16be()
{
    if (!need(2))
        return 0;
    const uint16_t v = uint16_t((m_data[m_pos] << 8) | m_data[m_pos + 1]);
    m_pos += 2;
    return v;
}

uint32_t ByteReader::u24be()
{
    if (!need(3))
        return 0;
    const uint32_t v = (uint32_t(m_data[m_pos]) << 16) | (uint32_t(m_data[m_pos + 1]) << 8) | m_data[m_pos + 2];
    m_pos += 3;
    return v;
}

uint32_t ByteReader::u32le()
{
    if (!need(4))
        return 0;
    // Starts at the highest byte, so 78 56 34 12 gives 0x12345678.
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_data[m_pos + size_t(i)];
    m_pos += 4;
    return v;
}

uint32_t ByteReader::u32be()
{
    if (!need(4))
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | m_data[m_pos + size_t(i)];
    m_pos += 4;
    return v;
}

bool ByteReader::bytes(size_t n, std::string& out)
{
    if (!need(n))
        return false;
    out.assign(reinterpret_cast<const char*>(m_data + m_pos), n);
    m_pos += n;
    return true;
}

bool ByteReader::bytes(size_t n, std::vector<uint8_t>& out)
{
    if (!need(n))
        return false;
    out.assign(m_data + m_pos, m_data + m_pos + n);
    m_pos += n;
    return true;
}

void ByteWriter::u16le(uint16_t v)
{
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
}

void ByteWriter::u16be(uint16_t v)
{
    u8(uint8_t(v >> 8));
    u8(uint8_t(v));
}

void ByteWriter::u24be(uint32_t v)
{
    u8(uint8_t(v >> 16));
    u8(uint8_t(v >> 8));
    u8(uint8_t(v));
}

void ByteWriter::u32le(uint32_t v)
{
    u16le(uint16_t(v));
    u16le(uint16_t(v >> 16));
}

void ByteWriter::u32be(uint32_t v)
{
    u16be(uint16_t(v >> 16));
    u16be(uint16_t(v));
}

void ByteWriter::putU16leAt(size_t pos, uint16_t v)
{
    // Writing past the end grows the buffer with zeros in the gap: size 4 and pos 6 give size 8,
    // bytes 4 and 5 zero.
    if (pos + 2 > m_buf.size())
        m_buf.resize(pos + 2);
    m_buf[pos] = uint8_t(v);
    m_buf[pos + 1] = uint8_t(v >> 8);
}

void ByteWriter::putU32leAt(size_t pos, uint32_t v)
{
    putU16leAt(pos, uint16_t(v));
    putU16leAt(pos + 2, uint16_t(v >> 16));
}

void ByteWriter::putU16beAt(size_t pos, uint16_t v)
{
    if (pos + 2 > m_buf.size())
        m_buf.resize(pos + 2);
    m_buf[pos] = uint8_t(v >> 8);
    m_buf[pos + 1] = uint8_t(v);
}

} // namespace kezo
