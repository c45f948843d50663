#pragma once
// Bounded readers and writers over byte buffers. A read past the end never touches memory outside the buffer:
// it fails (ok() turns false) and returns 0, so a damaged file gives a clear error instead of a crash.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    explicit ByteReader(std::span<const uint8_t> s) : ByteReader(s.data(), s.size()) {}
    explicit ByteReader(std::string_view s) : ByteReader(reinterpret_cast<const uint8_t*>(s.data()), s.size()) {}

    size_t pos() const { return m_pos; }
    size_t size() const { return m_size; }
    size_t remaining() const { return m_pos <= m_size ? m_size - m_pos : 0; }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos >= m_size; }
    // Moving beyond the end fails (ok() false) and leaves the position unchanged.
    bool seek(size_t pos);
    bool skip(size_t n) { return seek(m_pos + n); }

    uint8_t u8();
    uint16_t u16le();
    uint16_t u16be();
    uint32_t u24be();
    uint32_t u32le();
    uint32_t u32be();
    // n bytes, or false (and nothing consumed) when fewer remain.
    bool bytes(size_t n, std::string& out);
    bool bytes(size_t n, std::vector<uint8_t>& out);
    uint8_t peek() const { return m_pos < m_size ? m_data[m_pos] : 0; }

private:
    bool need(size_t n);
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

class ByteWriter {
public:
    void u8(uint8_t v) { m_buf.push_back(v); }
    void u16le(uint16_t v);
    void u16be(uint16_t v);
    void u24be(uint32_t v);
    void u32le(uint32_t v);
    void u32be(uint32_t v);
    void bytes(std::string_view s) { m_buf.insert(m_buf.end(), s.begin(), s.end()); }
    void bytes(std::span<const uint8_t> s) { m_buf.insert(m_buf.end(), s.begin(), s.end()); }
    void fill(size_t n, uint8_t v) { m_buf.insert(m_buf.end(), n, v); }
    // Writes into an already written place (patching an offset table).
    void putU16leAt(size_t pos, uint16_t v);
    void putU32leAt(size_t pos, uint32_t v);
    void putU16beAt(size_t pos, uint16_t v);
    size_t size() const { return m_buf.size(); }
    const std::vector<uint8_t>& data() const { return m_buf; }
    std::vector<uint8_t>& data() { return m_buf; }

private:
    std::vector<uint8_t> m_buf;
};

} // namespace kezo
