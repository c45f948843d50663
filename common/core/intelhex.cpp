#include "common/core/intelhex.h"

namespace kezo::ihex {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

bool hexDigit(char c, uint8_t& value)
{
    if (c >= '0' && c <= '9')
        value = uint8_t(c - '0');
    else if (c >= 'A' && c <= 'F')
        value = uint8_t(c - 'A' + 10);
    else
        return false;
    return true;
}

bool hexByte(std::string_view two, uint8_t& value)
{
    uint8_t hi = 0, lo = 0;
    if (two.size() < 2 || !hexDigit(two[0], hi) || !hexDigit(two[1], lo))
        return false;
    value = uint8_t(hi << 4 | lo);
    return true;
}

void appendHexByte(std::string& text, uint8_t b)
{
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
}

std::string formatRecord(uint8_t type, uint16_t address, std::span<const uint8_t> data)
{
    std::string s = ":";
    uint8_t sum = uint8_t(data.size()) + uint8_t(address >> 8) + uint8_t(address) + type;
    appendHexByte(s, uint8_t(data.size()));
    appendHexByte(s, uint8_t(address >> 8));
    appendHexByte(s, uint8_t(address));
    appendHexByte(s, type);
    for (uint8_t b : data) {
        appendHexByte(s, b);
        sum = uint8_t(sum + b);
    }
    appendHexByte(s, uint8_t(-sum));
    return s;
}

bool Writer::write(uint32_t address, std::span<const uint8_t> data)
{
    if (m_started && address < m_next)
        return false;
    if (uint64_t(address) + data.size() > m_limit)
        return false;
    flush();
    m_recAddr = address;
    m_next = address;
    m_started = true;
    for (uint8_t b : data) {
        const uint32_t bank = m_next >> 16;
        if (m_rec.size() == m_recordSize || (!m_rec.empty() && (m_next & 0xFFFF) == 0))
            flush();
        if (bank != m_bank) {
            flush();
            const uint16_t seg = uint16_t(bank * 0x1000);
            const uint8_t d[2] = {uint8_t(seg >> 8), uint8_t(seg)};
            m_text += formatRecord(ExtendedSegment, 0, d);
            m_text += "\r\n";
            m_bank = bank;
        }
        if (m_rec.empty())
            m_recAddr = m_next;
        m_rec.push_back(b);
        ++m_next;
    }
    flush();
    return true;
}

void Writer::flush()
{
    if (m_rec.empty())
        return;
    m_text += formatRecord(Data, uint16_t(m_recAddr & 0xFFFF), m_rec);
    m_text += "\r\n";
    m_rec.clear();
}

void Writer::end()
{
    flush();
    m_text += kEndRecord;
    m_text += "\r\n";
}

std::string errorText(Error e)
{
    switch (e) {
    case Error::None: return "no error";
    case Error::MissingColon: return "the line does not start with \":\"";
    case Error::BadDigit: return "a character is not a hexadecimal digit";
    case Error::LengthMismatch: return "the line length does not agree with its byte count";
    case Error::BadChecksum: return "wrong checksum";
    case Error::UnknownType: return "unknown record type";
    case Error::Truncated: return "the file has no end record";
    }
    return "error";
}

Error parseRecord(std::string_view line, Record& out, bool allowLowerCase)
{
    if (line.empty() || line[0] != ':')
        return Error::MissingColon;
    std::string body(line.substr(1));
    for (char& c : body) {
        if (allowLowerCase && c >= 'a' && c <= 'f')
            c = char(c - 'a' + 'A');
        uint8_t v = 0;
        if (!hexDigit(c, v))
            return Error::BadDigit;
    }
    if (body.size() % 2 != 0 || body.size() < 10)
        return Error::LengthMismatch;
    std::vector<uint8_t> raw(body.size() / 2);
    for (size_t i = 0; i < raw.size(); ++i)
        hexByte(std::string_view(body).substr(2 * i, 2), raw[i]);
    if (raw.size() != size_t(raw[0]) + 5)
        return Error::LengthMismatch;
    uint8_t sum = 0;
    for (uint8_t v : raw)
        sum = uint8_t(sum + v);
    if (sum != 0)
        return Error::BadChecksum;
    out.type = raw[3];
    if (out.type > StartLinear)
        return Error::UnknownType;
    out.address = uint16_t(raw[1] << 8 | raw[2]);
    out.data.assign(raw.begin() + 4, raw.end() - 1);
    return Error::None;
}

ParseResult parse(std::string_view text, bool allowLowerCase)
{
    ParseResult r;
    int lineNo = 0;
    size_t i = 0;
    while (i < text.size()) {
        size_t e = i;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n')
            ++e;
        const std::string_view line = text.substr(i, e - i);
        ++lineNo;
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
            ++e;
        i = e + 1;
        if (line.empty())
            continue;
        Record rec;
        rec.line = lineNo;
        const Error err = parseRecord(line, rec, allowLowerCase);
        if (err != Error::None) {
            r.error = err;
            r.errorLine = lineNo;
            return r;
        }
        if (rec.type == EndOfFile) {
            r.sawEnd = true;
            return r;
        }
        r.records.push_back(std::move(rec));
    }
    r.error = Error::Truncated;
    r.errorLine = lineNo;
    return r;
}

Image toImage(const std::vector<Record>& records)
{
    Image img;
    uint32_t base = 0;
    for (const Record& rec : records) {
        if (rec.type == ExtendedSegment && rec.data.size() == 2)
            base = uint32_t(rec.data[0] << 8 | rec.data[1]) << 4;
        else if (rec.type == ExtendedLinear && rec.data.size() == 2)
            base = uint32_t(rec.data[0] << 8 | rec.data[1]) << 16;
        else if (rec.type == Data)
            for (size_t k = 0; k < rec.data.size(); ++k)
                img.bytes[base + rec.address + uint32_t(k)] = rec.data[k];
    }
    return img;
}

std::vector<uint8_t> Image::flat(uint32_t from, uint8_t fill) const
{
    if (bytes.empty() || highest() < from)
        return {};
    std::vector<uint8_t> out(highest() - from + 1, fill);
    for (auto it = bytes.lower_bound(from); it != bytes.end(); ++it)
        out[it->first - from] = it->second;
    return out;
}

} // namespace kezo::ihex
