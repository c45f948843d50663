#pragma once
// The readers of the panel programs' text files: the line layout (number, separator, TAB fields, optionally shaped
// by "$" column lines), the "@" block layout of older files (device code page) and the exchange layout shared with
// the database program (number, equivalent, rows). Lines end at CR LF, a lone LF or CR, and at the byte 0x1A.
// The reader only splits and checks; what a record becomes is the caller's business.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

// Walks the lines as views into `bytes` with the offset after each line; returning false stops it.
void forEachReaderLine(std::string_view bytes, const std::function<bool(std::string_view line, size_t next)>& line);
std::vector<std::string> readerLines(std::string_view bytes);
// The text without the blanks and control characters (codes below 33) at both ends.
std::string trimText(std::string_view s);

enum class TextFileLayout { Line, Block, Exchange };
// Exchange files go by their name; another file by its first byte ("@" the block layout).
TextFileLayout chooseTextLayout(std::string_view bytes, bool exchangeName);

struct TextImportRecord {
    std::string key;           // "%4.4d" of the number, or the start destination's key
    int line = 0;              // the file line the record begins on
    std::string firstRow;      // text record: row 1
    std::string furtherRows;   // the further rows joined with LF
    std::string equivalent;    // exchange layout only
    bool column = false;       // column record: `text` is the finished record in panel code
    std::string text;          // with a `build` hook also the built record of a text record
};

struct TextImportOptions {
    int maxNumber = 9999;
    // The start destination's key ("XXXX" lines of more than four characters); empty: none.
    std::string unnumberedKey;
    // "XXX" followed by TAB also stands for the start destination.
    bool unnumberedShort = false;
    // Line layout: rows trimmed of blanks and control characters at both ends.
    bool trimRows = false;
    // Column templates ("$" lines of the line layout): template text to panel code and a field to panel code.
    // Without them a "$" line is an ordinary (bad-numbered) line.
    std::function<std::string(std::string_view)> compileTemplate;
    std::function<std::string(std::string_view)> mapField;
    // "[$n]" (one-row table) and "($n)" (two-row table): the field laid out by autoformat, codes included.
    // Without it the brackets are template text.
    std::function<std::string(std::string_view field, bool twoRows)> autoformatField;
};

struct TextImportHooks {
    std::function<bool()> stopped;                          // the main window's stop flag, seen between records
    std::function<void(size_t pos, size_t size)> progress;  // after each line
    std::function<bool(int lineNumber)> badNumber;          // the bad-number question: false (No) ends the reading
    // The data a text record becomes (its `text` then holds it). With it, a record whose data would pass its
    // 16-bit length word never reaches `record`: `tooLong` is asked instead, false (No) ending the reading.
    std::function<std::string(const TextImportRecord&)> build;
    std::function<bool(const TextImportRecord&)> tooLong;
    std::function<void(TextImportRecord&&)> record;
};

// Reads the records in file order. False when a bad-number or too-long question was answered No (records before
// stay).
bool readTextImport(std::string_view bytes, TextFileLayout layout, const TextImportOptions& options,
                    const TextImportHooks& hooks);

} // namespace kezo
