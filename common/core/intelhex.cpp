/*
 * Converts between absolute-address bytes and Intel HEX text. Writer collects bytes in m_rec and
 * flush turns them into a line by formatRecord, with a bank record put in whenever the upper
 * address half changes. In the other direction RecordReader cuts the text into lines and
 * readRecord checks and decodes each one. parse gathers the records up to the end record, and
 * toImage then places their data at absolute addresses.
 */
#include "common/core/intelhex.h"

#include <algorithm>

namespace kezo::ihex {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

bool hexDigit(char c, bool lowerCase, uint8_t& value)
{
    if (c >= '0' && c <= '9')
        value = uint8_t(c - '0');
    else if (c >= 'A' && c <= 'F')
        value = uint8_t(c - 'A' + 10);
    else if (lowerCase && c >= 'a' && c <= 'f')
        value = uint8_t(c - 'a' + 10);
    else
        return false;
    return true;
}
} // namespace

void appendHexByte(std::string& text, uint8_t b)
{
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
}

// The count field is one byte, so `data` may hold at most 255 bytes.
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
    // The checksum brings the sum of the record's bytes to 0 modulo 256. For type 02 with data 10
    // 00 the sum is 02 + 02 + 10 = 14 hex, so EC is written and the line reads ":020000021000EC".
    appendHexByte(s, uint8_t(-sum));
    return s;
}

bool Writer::write(uint32_t address, std::span<const uint8_t> data)
{
    if (m_started && address < m_next)
        return false;
    // Added in 64 bits, since a 32-bit sum could wrap round and pass the limit. Both tests come
    // before any output, so a refused call leaves the text as it was.
    if (uint64_t(address) + data.size() > m_limit)
        return false;
    flush();
    m_recAddr = address;
    m_next = address;
    m_started = true;
    for (uint8_t b : data) {
        const uint32_t bank = m_next >> 16;
        // The address field has 16 bits, so a record must stop at a 64 KB boundary. Sixteen bytes
        // at 0xFFF8 become 8 bytes at FFF8, a bank record and 8 bytes at 0000.
        if (m_rec.size() == m_recordSize || (!m_rec.empty() && (m_next & 0xFFFF) == 0))
            flush();
        if (bank != m_bank) {
            flush();
            // A segment counts in units of 16 bytes: bank 1 gives 0x1000, which stands for
            // 0x10000. The 16-bit value has room for banks up to 15.
            const uint16_t seg = uint16_t(bank * 0x1000);
            const uint8_t d[2] = {uint8_t(seg >> 8), uint8_t(seg)};
            m_text += formatRecord(ExtendedSegment, 0, d);
            m_text += "\r\n";
            m_bank = bank;
        }
        // Taken only at a record's first byte; m_next runs on with each byte after it.
        if (m_rec.empty())
            m_recAddr = m_next;
        m_rec.push_back(b);
        ++m_next;
    }
    // Nothing stays pending between calls, so the text is complete after each write and the next
    // one starts a new record.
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
    case Error::OddDigitCount: return "the digits do not make whole bytes";
    case Error::ShortLine: return "the line is shorter than its byte count says";
    case Error::LongLine: return "characters follow the checksum";
    case Error::TooLong: return "the record is too long";
    case Error::BadChecksum: return "wrong checksum";
    case Error::UnknownType: return "unknown record type";
    case Error::Truncated: return "the file has no end record";
    case Error::OutOfRange: return "an address lies beyond the image";
    }
    return "error";
}

Error readRecord(std::string_view line, Record& out, const ReadOptions& options)
{
    using Trailing = ReadOptions::Trailing;
    if (options.trailing == Trailing::Blanks)
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
    if (line.empty() || line[0] != ':')
        return Error::MissingColon;
    std::string_view digits = line.substr(1);
    auto byteAt = [&](size_t i, uint8_t& v) {
        uint8_t hi = 0, lo = 0;
        if (!hexDigit(digits[2 * i], options.lowerCase, hi) || !hexDigit(digits[2 * i + 1], options.lowerCase, lo))
            return false;
        v = uint8_t(hi << 4 | lo);
        return true;
    };
    // The count byte decides how much of the line is the record.
    uint8_t count = 0;
    // With fewer than two digits the count stays 0, and the checks below report the line as short
    // or as having a bad digit.
    if (digits.size() >= 2) {
        if (!byteAt(0, count))
            return Error::BadDigit;
        if (count > options.maxData)
            return Error::TooLong;
    }
    // Five bytes surround the data: count, two for the address, type and checksum. A count of 32
    // therefore needs 2 * 37 = 74 digits.
    const size_t need = 2 * (size_t(count) + 5);
    if (options.trailing == Trailing::Anything && digits.size() > need)
        digits = digits.substr(0, need);
    uint8_t ignored = 0;
    // Every digit is tested before the length, so a short line with a stray character is BadDigit,
    // not ShortLine. After this loop byteAt can no longer fail.
    for (char c : digits)
        if (!hexDigit(c, options.lowerCase, ignored))
            return Error::BadDigit;
    if (digits.size() < need)
        return Error::ShortLine;
    if (digits.size() % 2 != 0)
        return Error::OddDigitCount;
    if (digits.size() > need)
        return Error::LongLine;
    // The largest count of 255 plus the five other bytes fills this exactly.
    uint8_t raw[260];
    uint8_t sum = 0;
    for (size_t i = 0; i < need / 2; ++i) {
        byteAt(i, raw[i]);
        sum = uint8_t(sum + raw[i]);
    }
    const bool unchecked = options.dataChecksumsOnly && (raw[3] == EndOfFile || raw[3] == ExtendedSegment);
    // The sum includes the checksum byte itself, so an intact record gives 0. `out` is written
    // only after this test and stays untouched on any error.
    if (sum != 0 && !unchecked)
        return Error::BadChecksum;
    out.type = raw[3];
    out.address = uint16_t(raw[1] << 8 | raw[2]);
    out.data.assign(raw + 4, raw + 4 + count);
    return Error::None;
}

bool RecordReader::next(Record& out)
{
    if (m_error != Error::None)
        return false;
    while (m_pos < m_text.size()) {
        size_t e = m_pos;
        while (e < m_text.size() && m_text[e] != '\r' && m_text[e] != '\n')
            ++e;
        const std::string_view line = m_text.substr(m_pos, e - m_pos);
        // CR LF is stepped over as one line end; otherwise the LF would count as an extra empty
        // line.
        if (e < m_text.size() && m_text[e] == '\r' && e + 1 < m_text.size() && m_text[e + 1] == '\n')
            ++e;
        // The last line may lack a line end, and e + 1 would then lie past the text.
        m_pos = std::min(e + 1, m_text.size());
        // Skipped empty lines count too, so that the number matches the file.
        ++m_line;
        if (line.empty() && m_options.skipEmptyLines)
            continue;
        m_error = readRecord(line, out, m_options);
        if (m_error != Error::None)
            return false;
        out.line = m_line;
        return true;
    }
    return false;
}

ParseResult parse(std::string_view text, const ReadOptions& options)
{
    ParseResult r;
    RecordReader reader(text, options);
    Record rec;
    while (reader.next(rec)) {
        if (rec.type > StartLinear) {
            r.error = Error::UnknownType;
            r.errorLine = rec.line;
            return r;
        }
        // The end record itself is not stored, and text after it is not read.
        if (rec.type == EndOfFile) {
            r.sawEnd = true;
            return r;
        }
        r.records.push_back(rec);
    }
    // Running out of text without a reader error means that the end record is absent; errorLine is
    // then the last line read.
    r.error = reader.error() != Error::None ? reader.error() : Error::Truncated;
    r.errorLine = reader.line();
    return r;
}

ParseResult parse(std::string_view text, bool allowLowerCase)
{
    ReadOptions options;
    options.lowerCase = allowLowerCase;
    return parse(text, options);
}

ImageResult toImage(const std::vector<Record>& records, uint32_t limit)
{
    ImageResult r;
    // In 64 bits, so that base, record address and length add up without wrapping before the limit
    // test.
    uint64_t base = 0;
    for (const Record& rec : records) {
        if (rec.type == ExtendedSegment && rec.data.size() == 2) {
            // 0x1000 shifted by 4 and, in the linear case below, 0x0001 shifted by 16 both give
            // base 0x10000. An address record without exactly two data bytes leaves the base
            // alone.
            base = uint64_t(rec.data[0] << 8 | rec.data[1]) << 4;
        } else if (rec.type == ExtendedLinear && rec.data.size() == 2) {
            base = uint64_t(rec.data[0] << 8 | rec.data[1]) << 16;
        } else if (rec.type == Data) {
            const uint64_t at = base + rec.address;
            // The whole record is tested before its first byte is placed; records before it remain
            // in the returned image.
            if (at + rec.data.size() > limit) {
                r.error = Error::OutOfRange;
                r.errorLine = rec.line;
                return r;
            }
            // Where records overlap, the later one wins.
            for (size_t k = 0; k < rec.data.size(); ++k)
                r.image.bytes[uint32_t(at + k)] = rec.data[k];
        }
    }
    return r;
}

std::vector<uint8_t> Image::flat(uint32_t from, uint8_t fill) const
{
    if (bytes.empty() || highest() < from)
        return {};
    std::vector<uint8_t> out(highest() - from + 1, fill);
    // Starting at lower_bound skips bytes below `from`, which would give a negative offset.
    for (auto it = bytes.lower_bound(from); it != bytes.end(); ++it)
        out[it->first - from] = it->second;
    return out;
}

} // namespace kezo::ihex
