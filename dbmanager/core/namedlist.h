#pragma once
// The two external formats shared by dKEZO's named lists (lines, stops, destinations, extra information,
// announcements): the section record of a ZPD/ZPF data set and the number-name text file. Texts on the
// database side are the database's own characters (Windows-1250 bytes); the section holds device code.
#include "common/core/bytes.h"
#include "common/core/devicecodetable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

struct TNamedListRecord {
    uint16_t number = 0;
    std::string name;
    std::vector<std::string> commands; // memo lines
    bool operator==(const TNamedListRecord&) const = default;
};

inline constexpr uint8_t kNameLineMark = 0x80;
inline constexpr uint16_t kSectionEndWord = 0xFFFF;
inline constexpr size_t kNamedListNameLength = 12;

// The device conversion of a text with the "$hh" and "$$" escapes.
std::string encodeDeviceText(const DeviceCodeTable& table, std::string_view text);

// A memo line as it goes into a section (before conversion): leading blanks and control characters removed,
// trailing ones too for "h" lines, "v" lines cut or padded to 17 characters when v16c. Empty: left out.
std::string prepareCommandLine(std::string_view line, bool v16c);

// Writes one record: number word, length word, name line, command lines. False, with nothing written, when the
// lines take more bytes than the 16-bit length word can count.
bool writeNamedListRecord(ByteWriter& out, const TNamedListRecord& rec, const DeviceCodeTable& table, bool v16c);

// Turns one line of a section (without its CR) back into text. The first byte is the line's kind and is taken
// as it is; the name line's mark is not part of the result.
std::string decodeSectionLine(std::string_view line, bool nameLine, const DeviceCodeTable& table, bool hexW);

enum class RecordRead { Record, End, Damaged };
// Reads the record at the reader's position (its number word first). A record whose lines overrun its length
// or the buffer, or whose last line has no CR, is Damaged; the reader never reads beyond either.
RecordRead readNamedListRecord(ByteReader& in, TNamedListRecord& rec, const DeviceCodeTable& table, bool hexW);

// ---- number-name text files ----

enum class TextVariant { Plain, WithCommands };

// One record as the export writes it (CR LF line ends).
void appendNamedListText(std::string& out, const TNamedListRecord& rec, TextVariant variant);

// One line of an import, classified.
struct ImportLine {
    enum Kind { Skip, Record, Command, NumberError } kind = Skip;
    uint16_t number = 0;
    std::string name;
    std::string command; // the first command of a record line, or the text of a continuation line
};
ImportLine parseImportLine(std::string_view line, TextVariant variant, int maxNumber);

// Splits text into lines; CR LF, a lone LF and a lone CR end a line alike.
class TextLineReader {
public:
    explicit TextLineReader(std::string_view text) : m_text(text) {}
    bool next(std::string& line);
    size_t pos() const { return m_pos; }
    size_t size() const { return m_text.size(); }
    int row() const { return m_row; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
    int m_row = 0;
};

} // namespace kezo
