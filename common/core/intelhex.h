#pragma once
// Intel HEX as the panel images and firmware files use it: the one record reader and writer of the suite. Each
// program keeps its own rules (which records it accepts, its messages and result codes) and maps the error kinds
// below to them.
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

// One record as read from a line.
struct Record {
    int line = 0;        // 1-based line number in the file
    uint8_t type = 0;    // RecordType, or any other value the line carries (the caller decides)
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

// What is wrong with a line or a file. Record errors come from readRecord and RecordReader; the last three from
// parse and toImage.
enum class Error {
    None,
    MissingColon,  // the line does not start with ":" (a line of blanks included)
    BadDigit,      // a character of the record is not a hexadecimal digit
    OddDigitCount, // the digits after ":" do not make whole bytes
    ShortLine,     // the line ends before the fields its count byte announces
    LongLine,      // characters follow the checksum
    TooLong,       // the count byte announces more data than the reader takes
    BadChecksum,
    UnknownType,   // parse: a record type other than 00-05
    Truncated,     // parse: the text ends before the end record
    OutOfRange,    // toImage: a data byte at or beyond the caller's limit
};
std::string errorText(Error e);

// How strict a reader is. The defaults are the standard's: both digit cases, nothing after the checksum.
struct ReadOptions {
    enum class Trailing {
        Refuse,   // the checksum ends the line
        Blanks,   // spaces and tabs after the checksum are ignored
        Anything, // whatever follows the checksum is ignored (readers that go by character position)
    };
    bool lowerCase = true;        // "a"-"f" count as digits
    bool skipEmptyLines = true;   // false: an empty line is MissingColon
    Trailing trailing = Trailing::Refuse;
    size_t maxData = 255;         // longest data field taken; a longer count byte is TooLong
    bool dataChecksumsOnly = false; // the checksums of end and extended segment records are not judged
};

// One line, without its line end, into `out` (its `line` is left alone). Checks, in this order: the colon, the
// count byte, every digit of the record, the line against its count (short, odd, long), the checksum.
// The record type is not judged.
Error readRecord(std::string_view line, Record& out, const ReadOptions& options = {});

// Reads the records of a text one after another. A line ends at CR LF, LF or CR. Empty lines are skipped unless
// the options say otherwise. Nothing is copied: the reader keeps a view of `text`.
class RecordReader {
public:
    explicit RecordReader(std::string_view text, ReadOptions options = {}) : m_text(text), m_options(options) {}

    // True with the next record in `out`. False at the end of the text (error() is None) or at a damaged line
    // (error() says what, line() which); once false it stays false.
    bool next(Record& out);
    Error error() const { return m_error; }
    int line() const { return m_line; }          // 1-based number of the last line read
    size_t offset() const { return m_pos; }      // bytes of the text consumed so far, line ends included
    bool atEnd() const { return m_pos >= m_text.size(); }

private:
    std::string_view m_text;
    ReadOptions m_options;
    size_t m_pos = 0;
    int m_line = 0;
    Error m_error = Error::None;
};

// A whole file: its records up to the end record, which is required. Record types other than 00-05 are
// UnknownType. Stops at the first bad line (errorLine names it).
struct ParseResult {
    std::vector<Record> records;
    Error error = Error::None;
    int errorLine = 0;
    bool sawEnd = false;
};
ParseResult parse(std::string_view text, const ReadOptions& options);
// Upper-case digits only unless `allowLowerCase`, as the files this suite writes.
ParseResult parse(std::string_view text, bool allowLowerCase = false);

// Bytes at absolute addresses. Gaps stay absent.
struct Image {
    std::map<uint32_t, uint8_t> bytes;
    uint32_t lowest() const { return bytes.empty() ? 0 : bytes.begin()->first; }
    uint32_t highest() const { return bytes.empty() ? 0 : bytes.rbegin()->first; }
    // Contiguous buffer from `from` to the highest byte, gaps filled with `fill`.
    std::vector<uint8_t> flat(uint32_t from = 0, uint8_t fill = 0xFF) const;
};
struct ImageResult {
    Image image;
    Error error = Error::None; // OutOfRange
    int errorLine = 0;         // the line of the record that reached the limit
    bool ok() const { return error == Error::None; }
};
// Places the data records at absolute addresses (types 02 and 04 set the base, the standard's way). A byte at or
// beyond `limit` stops the placing with OutOfRange: a damaged or foreign file never makes a caller allocate more
// than its own image size.
ImageResult toImage(const std::vector<Record>& records, uint32_t limit);

} // namespace kezo::ihex
