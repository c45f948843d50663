#pragma once
// Intel HEX as the panel images and firmware files use it. Each program keeps its own rules (which records it
// accepts, its messages) and calls this code for the records themselves.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::ihex {

enum RecordType : uint8_t {
    Data = 0x00,
    EndOfFile = 0x01,
    ExtendedSegment = 0x02,
    StartSegment = 0x03,
    ExtendedLinear = 0x04,
    StartLinear = 0x05,
};

// ":" count address type data checksum, upper-case digits, no line end.
std::string formatRecord(uint8_t type, uint16_t address, std::span<const uint8_t> data);
inline const char* kEndRecord = ":00000001FF";

// Digit helpers of the line arithmetic: upper-case "0"-"9"/"A"-"F" only; false on any other character.
bool hexDigit(char c, uint8_t& value);
bool hexByte(std::string_view twoDigits, uint8_t& value);
// Two upper-case digits, high first.
void appendHexByte(std::string& text, uint8_t b);

// Streams data records for an image laid out at absolute addresses from 0: at most `recordSize` bytes a record,
// no record across a 64 KB boundary, a ":02000002" record (segment n * 0x1000) before the first byte of bank n,
// CR LF after every line. Addresses must not go backwards; bytes at or above `limit` are refused.
class Writer {
public:
    explicit Writer(uint32_t limit = 0x20000, size_t recordSize = 32) : m_limit(limit), m_recordSize(recordSize) {}

    // Writes `data` at `address`; a new record starts at `address`. False (nothing more written) when a byte
    // would reach `limit` or the address lies below what was written.
    bool write(uint32_t address, std::span<const uint8_t> data);
    bool write(uint32_t address, std::string_view data)
    {
        return write(address, std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    }
    void end(); // ":00000001FF" CR LF
    const std::string& text() const { return m_text; }
    std::string& text() { return m_text; }
    uint32_t bank() const { return m_bank; }

private:
    void flush();
    uint32_t m_limit;
    size_t m_recordSize;
    std::string m_text;
    uint32_t m_bank = 0;
    uint32_t m_next = 0;
    bool m_started = false;
    uint32_t m_recAddr = 0;
    std::vector<uint8_t> m_rec;
};

struct Record {
    int line = 0;        // 1-based line number in the file
    uint8_t type = 0;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

enum class Error {
    None,
    MissingColon,
    BadDigit,
    LengthMismatch, // the line's length does not agree with its count byte
    BadChecksum,
    UnknownType,
    Truncated,      // no end record
};
std::string errorText(Error e);

// Strict parse of one line (without its line end). Lower-case digits are accepted only when `allowLowerCase`.
Error parseRecord(std::string_view line, Record& out, bool allowLowerCase = false);

// Splits a file into records; empty lines are skipped; CR LF, LF and CR end a line. Stops at the first bad
// line (errorLine names it) or after the end record.
struct ParseResult {
    std::vector<Record> records;
    Error error = Error::None;
    int errorLine = 0;
    bool sawEnd = false;
};
ParseResult parse(std::string_view text, bool allowLowerCase = false);

// Places the data records into absolute addresses (types 02 and 04 set the base). Gaps stay absent.
struct Image {
    std::map<uint32_t, uint8_t> bytes;
    uint32_t lowest() const { return bytes.empty() ? 0 : bytes.begin()->first; }
    uint32_t highest() const { return bytes.empty() ? 0 : bytes.rbegin()->first; }
    // Contiguous buffer from `from` to the highest byte, gaps filled with `fill`.
    std::vector<uint8_t> flat(uint32_t from = 0, uint8_t fill = 0xFF) const;
};
Image toImage(const std::vector<Record>& records);

} // namespace kezo::ihex
