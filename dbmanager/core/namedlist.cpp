/*
 * Converts named-list records between memory and their two outside forms, without touching the
 * database or the user. For sections, writeNamedListRecord prepares and encodes the command lines,
 * and readNamedListRecord splits a record at its CRs and decodes the pieces. For text files,
 * appendNamedListText writes a record, while TextLineReader cuts the input into lines that
 * parseImportLine then classifies singly. The caller joins continuation lines to their record.
 */
#include "dbmanager/core/namedlist.h"

#include "dbmanager/core/services.h"

#include <algorithm>
#include <cstdio>

namespace kezo {

namespace {

// The cast matters where char is signed: without it, letters above 0x7F would be negative and be
// trimmed as blanks.
bool isBlankOrControl(char c)
{
    return uint8_t(c) <= 0x20;
}

// Two hex digits always follow the "$", so 0x0D becomes "$0d". The buffer holds just these three
// characters and the terminator.
void appendEscape(std::string& out, uint8_t b)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "$%2.2x", unsigned(b));
    out += buf;
}

} // namespace

std::string encodeDeviceText(const DeviceCodeTable& table, std::string_view text)
{
    return dkezo::tbkEncodeText(table, text);
}

std::string prepareCommandLine(std::string_view line, bool v16c)
{
    size_t b = 0;
    while (b < line.size() && isBlankOrControl(line[b]))
        ++b;
    std::string s(line.substr(b));
    if (s.empty())
        return s;
    if (s[0] == 'h') {
        while (!s.empty() && isBlankOrControl(s.back()))
            s.pop_back();
    }
    // With v16c, "v12" gains 14 spaces to reach 17 characters, the "v" included; a longer line
    // loses its end.
    if (v16c && s[0] == 'v')
        s.resize(17, ' ');
    return s;
}

bool writeNamedListRecord(ByteWriter& out, const TNamedListRecord& rec, const DeviceCodeTable& table, bool v16c)
{
    out.u16le(rec.number);
    // The length is known only after the lines are encoded, so a zero holds its place and is
    // overwritten at the end. It counts from the name mark and leaves out the number and length
    // words.
    const size_t lengthPos = out.size();
    out.u16le(0);
    const size_t start = out.size();
    out.u8(kNameLineMark);
    out.bytes(encodeDeviceText(table, rec.name));
    out.u8('\r');
    for (const std::string& memoLine : rec.commands) {
        const std::string line = prepareCommandLine(memoLine, v16c);
        if (line.empty())
            continue;
        // The CR goes after the conversion, so that a line ending in "$" cannot swallow it.
        out.bytes(encodeDeviceText(table, line));
        out.u8('\r');
    }
    const size_t length = out.size() - start;
    if (length > 0xFFFF) {
        // Cutting back to two bytes before the length word takes away the number word as well.
        out.data().resize(lengthPos - 2);
        return false;
    }
    out.putU16leAt(lengthPos, uint16_t(length));
    return true;
}

std::string decodeSectionLine(std::string_view line, bool nameLine, const DeviceCodeTable& table, bool hexW)
{
    std::string text;
    if (line.empty())
        return text;
    text += line[0];
    for (size_t i = 1; i < line.size(); ++i) {
        const uint8_t b = uint8_t(line[i]);
        // The text equals "hW" only when the third byte is reached, so just that one byte is
        // escaped whatever its value.
        if (hexW && text == "hW") {
            appendEscape(text, b);
        } else if (b >= 1 && b <= 31) {
            appendEscape(text, b);
        } else if (b == 0) {
            text += '\0';
        } else {
            const uint8_t c = table.decode(b, DeviceCodeTable::kNoCode);
            // A literal "$" is written as "$24", since a bare one would be read as the start of an
            // escape when the text is encoded again.
            if (b == '$' || (c == DeviceCodeTable::kNoCode && !nameLine))
                appendEscape(text, b);
            else
                text += char(c);
        }
    }
    return nameLine ? text.substr(1) : text;
}

RecordRead readNamedListRecord(ByteReader& in, TNamedListRecord& rec, const DeviceCodeTable& table, bool hexW)
{
    rec = TNamedListRecord();
    const uint16_t number = in.u16le();
    if (!in.ok())
        return RecordRead::Damaged;
    if (number == kSectionEndWord)
        return RecordRead::End;
    rec.number = number;
    const uint16_t length = in.u16le();
    // Checked before the lines are read, so the loops below need only watch the record's end.
    if (!in.ok() || length > in.remaining())
        return RecordRead::Damaged;
    const size_t end = in.pos() + length;
    bool haveName = false;
    while (in.pos() < end) {
        std::string line;
        bool cr = false;
        while (in.pos() < end) {
            const char c = char(in.u8());
            if (c == '\r') {
                cr = true;
                break;
            }
            line += c;
        }
        if (!cr)
            return RecordRead::Damaged;
        // Only the first marked line is the name. A later line with the same mark is kept as a
        // command.
        if (!line.empty() && uint8_t(line[0]) == kNameLineMark && !haveName) {
            haveName = true;
            std::string name = decodeSectionLine(line, true, table, hexW);
            if (name.size() > kNamedListNameLength)
                name.resize(kNamedListNameLength);
            rec.name = std::move(name);
        } else {
            rec.commands.push_back(decodeSectionLine(line, false, table, hexW));
        }
    }
    return RecordRead::Record;
}

void appendNamedListText(std::string& out, const TNamedListRecord& rec, TextVariant variant)
{
    out += std::to_string(rec.number);
    out += '\t';
    out += rec.name;
    if (variant == TextVariant::Plain || rec.commands.empty()) {
        out += "\r\n";
        return;
    }
    // The first command shares the row with the number and name; the others get rows that start
    // with two tabs, by which parseImportLine knows them.
    for (size_t i = 0; i < rec.commands.size(); ++i) {
        out += i == 0 ? "\t" : "\t\t";
        out += rec.commands[i];
        out += "\r\n";
    }
}

ImportLine parseImportLine(std::string_view line, TextVariant variant, int maxNumber)
{
    ImportLine r;
    if (line.empty() || line[0] == ';')
        return r;
    const bool withCommands = variant == TextVariant::WithCommands;
    if (line[0] == '\t') {
        if (withCommands && line.size() > 2 && line[1] == '\t') {
            const std::string_view rest = line.substr(2);
            r.command = std::string(rest.substr(0, rest.find('\t')));
            if (!r.command.empty())
                r.kind = ImportLine::Command;
        }
        return r;
    }
    size_t i = 0;
    long number = 0;
    bool valid = true;
    while (i < line.size() && line[i] != '\t' && line[i] != ' ') {
        if (line[i] >= '0' && line[i] <= '9') {
            // Digits stop being added once the number is above 100000. It then stays too large for
            // the limit check, and a long row of digits cannot overflow it.
            if (number <= 100000)
                number = number * 10 + (line[i] - '0');
        } else {
            valid = false;
        }
        ++i;
    }
    if (withCommands) {
        // In this variant the name starts after the tab, so "12 x", a tab and "Abc" gives number
        // 12 and name "Abc".
        const size_t tab = line.find('\t', i);
        i = tab == std::string_view::npos ? line.size() : tab;
    }
    if (!valid || number > maxNumber || (!withCommands && line[0] == ' ')) {
        r.kind = ImportLine::NumberError;
        return r;
    }
    r.kind = ImportLine::Record;
    r.number = uint16_t(number);
    size_t p = i < line.size() ? i + 1 : line.size();
    const size_t nameStart = p;
    while (p < line.size() && line[p] != '\t' && p - nameStart < kNamedListNameLength)
        ++p;
    r.name = std::string(line.substr(nameStart, p - nameStart));
    while (!r.name.empty() && r.name.back() == ' ')
        r.name.pop_back();
    if (withCommands) {
        // The search starts where the name was cut, so the rest of a name over 12 characters is
        // skipped and not taken for a command.
        const size_t tab = line.find('\t', p);
        if (tab != std::string_view::npos) {
            const std::string_view rest = line.substr(tab + 1);
            r.command = std::string(rest.substr(0, rest.find('\t')));
        }
    }
    return r;
}

// Text after the last line end still counts as a line, but a line end that closes the text does
// not add an empty one.
bool TextLineReader::next(std::string& line)
{
    if (m_pos >= m_text.size())
        return false;
    line.clear();
    while (m_pos < m_text.size()) {
        const char c = m_text[m_pos++];
        if (c == '\r') {
            if (m_pos < m_text.size() && m_text[m_pos] == '\n')
                ++m_pos;
            break;
        }
        if (c == '\n')
            break;
        line += c;
    }
    ++m_row;
    return true;
}

} // namespace kezo
