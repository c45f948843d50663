/*
 * Translates supplementary texts between panel codes, an editable one-line form and plain text,
 * and moves them in and out of .dop and .txt files. An import clears the texts, then reads record
 * by record or line by line, asking the confirmer before it stores each text. An export builds all
 * bytes first and writes the file only when no text was refused. SupplementaryGrid holds the texts
 * as editable lines: load must come first, and store turns the edited lines back into codes. The
 * last functions tell which texts the cycles still refer to, so that the menu can block their
 * deletion.
 */
#include "inner/core/dopln.h"

#include "common/core/bytes.h"
#include "common/core/codepage.h"
#include "common/core/recordlimits.h"
#include "common/core/textlines.h"
#include "inner/core/itemfiles.h"
#include "inner/core/mnemo.h"
#include "inner/core/strings.h"

#include <cstdio>

namespace kezo::inner {

namespace {

constexpr uint8_t kEsc = pc::ESC;

// Pads with zeros: 7 gives "007".
std::string threeDigits(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3.3d", n);
    return buf;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Builds the one-line form: tokens joined by one blank, runs of characters between apostrophes.
class LineBuilder {
public:
    // Closes an open run before the token. LF, A, B, CR come out as "LF 'AB' CR".
    void token(const std::string& t)
    {
        if (m_inRun) {
            m_out += "' ";
            m_inRun = false;
        } else if (!m_out.empty()) {
            m_out += ' ';
        }
        m_out += t;
    }
    // Opens a run on its first character. A line that begins with characters therefore starts with
    // a blank, which MnemoLineToCodes skips.
    void character(char c)
    {
        if (!m_inRun) {
            m_out += " '";
            m_inRun = true;
        }
        m_out += c;
    }
    std::string finish()
    {
        // A run still open at the end needs its closing apostrophe; after a token there is nothing
        // to close.
        if (m_inRun)
            m_out += '\'';
        m_inRun = false;
        return m_out;
    }

private:
    std::string m_out;
    // True while m_out has an opening apostrophe without its closing one.
    bool m_inRun = false;
};

// A text file's number field: digits only, at most 254; -1 otherwise.
int textNumber(std::string_view field)
{
    // Three digits at most also keep the sum below from overflowing. "007" gives 7, "255" gives
    // -1, and "0" gives 0, which the importer passes over without a question.
    if (field.empty() || field.size() > 3)
        return -1;
    int n = 0;
    for (char c : field) {
        if (!isDigit(c))
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= kSupplementaryMax ? n : -1;
}

} // namespace

std::string CodesToMnemoLine(std::string_view codes, const PanelDatabase& db)
{
    LineBuilder line;
    const size_t n = codes.size();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(codes[i]);
        switch (b) {
        case pc::LF: line.token("LF"); continue;
        case pc::VT: line.token("VT"); continue;
        case pc::FF: line.token("FF"); continue;
        // The text ends at its first CR; codes behind it do not appear in the line.
        case pc::CR: line.token("CR"); return line.finish();
        default: break;
        }
        if (b == kEsc) {
            // This leaves the loop: an ESC sequence cut off by the end of the text is dropped and
            // the line is finished as it stands.
            if (i + 1 >= n)
                break;
            const uint8_t c = uint8_t(codes[i + 1]);
            const bool withParameter = c == 'a' || c == 'l' || c == 'p' || c == 's' || c == 'z';
            if (withParameter) {
                if (i + 2 >= n)
                    break;
                const int p = uint8_t(codes[i + 2]);
                // Parameters are stored with an offset that keeps them clear of the control codes:
                // 'l' with byte 16 reads "l1", 'z' with byte 16 reads "z0".
                const int base = (c == 'a' || c == 'z') ? 16 : 15;
                line.token(std::string(1, char(c)) + std::to_string(p - base));
                i += 2;
                continue;
            }
            // The two-byte forms share their tokens with the one-byte codes below: ESC 80 and 0xE0
            // both read "f0". MnemoLineToCodes writes the one-byte code, so a round trip can
            // change the bytes without changing the line.
            if (c == 'b' || c == 'i')
                line.token(std::string(1, char(c)));
            else if (c >= 32 && c <= 47)
                line.token("m" + std::to_string(c - 32));
            else if (c >= 80 && c <= 95)
                line.token("f" + std::to_string(c - 80));
            ++i;
            continue;
        }
        if (b >= 0xB0 && b <= 0xBF) {
            line.token("m" + std::to_string(b - 0xB0));
            continue;
        }
        if (b >= 0xE0 && b <= 0xEF) {
            line.token("f" + std::to_string(b - 0xE0));
            continue;
        }
        // These codes have no token and vanish from the line, one more reason why the grid keeps
        // the original bytes of unedited rows.
        if (b >= 0xC0 && b <= 0xDF)
            continue;
        const uint8_t ch = db.PanelCodeToAnsi(b);
        // An apostrophe inside a run would end it when the line is read back: it goes as its code.
        if (ch == '@' || ch == '\'')
            line.token("#" + std::to_string(b));
        else
            line.character(char(ch));
    }
    return line.finish();
}

std::string MnemoLineToCodes(std::string_view line, const PanelDatabase& db)
{
    std::string out;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && line[i] == ' ')
        ++i;
    // The digits after a token letter; false when there are none or too many to be a valid number.
    auto number = [&](int& value) {
        const size_t start = i;
        while (i < n && isDigit(line[i]))
            ++i;
        // At most six digits, so std::stoi cannot go out of range. The digits are consumed even
        // when the number is refused, so they are not read as tokens afterwards.
        if (i == start || i - start > 6)
            return false;
        value = std::stoi(std::string(line.substr(start, i - start)));
        return true;
    };
    while (i < n) {
        const char c = line[i++];
        int v = 0;
        switch (c) {
        case '\'':
            // Characters in a run are translated to panel codes, while "#" numbers go out
            // untranslated. A run without a closing apostrophe extends to the end of the line.
            while (i < n && line[i] != '\'')
                out += char(db.AnsiToPanelCode(uint8_t(line[i++])));
            if (i < n)
                ++i;
            break;
        case '#':
            if (number(v) && v >= 32 && v <= 255)
                out += char(v);
            break;
        case 'C':
            // CR ends the line and is not put out itself; supplementaryRecords adds one to each
            // record.
            if (i < n && line[i] == 'R')
                return out;
            if (i < n)
                ++i;
            break;
        case 'L':
        case 'V':
        case 'F':
            // The second letter is consumed whether or not it fits, so an unknown pair such as
            // "LX" is dropped whole.
            if (i < n) {
                const char next = line[i++];
                if (c == 'L' && next == 'F')
                    out += char(pc::LF);
                else if (c == 'V' && next == 'T')
                    out += char(pc::VT);
                else if (c == 'F' && next == 'F')
                    out += char(pc::FF);
            }
            break;
        case 'b':
        case 'i':
            out += char(kEsc);
            out += c;
            break;
        case 'f':
            // A number out of range drops the token without a message: "f15" gives 0xEF, "f16"
            // gives nothing.
            if (number(v) && v <= 15)
                out += char(0xE0 + v);
            break;
        case 'm':
            if (number(v) && v <= 15)
                out += char(0xB0 + v);
            break;
        case 'l':
        case 'p':
        case 's':
            // The reverse of the offset in CodesToMnemoLine: "l1" becomes ESC, 'l', 16. Positions
            // beyond the panel length are dropped.
            if (number(v) && v >= 1 && v <= db.PanelLength) {
                out += char(kEsc);
                out += c;
                out += char(v + 15);
            }
            break;
        case 'z':
            // 239 is the largest value that still fits a byte after adding 16.
            if (number(v) && v <= 239) {
                out += char(kEsc);
                out += 'z';
                out += char(v + 16);
            }
            break;
        default: break;
        }
    }
    return out;
}

std::string CodesToPlainText(std::string_view codes, const PanelDatabase& db)
{
    std::string out;
    const size_t n = codes.size();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(codes[i]);
        if (b == pc::LF) {
            out += '\t';
        } else if (b == pc::CR) {
            out += "\r\n";
            break;
        } else if (b == pc::VT || b == pc::FF || (b >= 0xB0 && b <= 0xEF)) {
            continue;
        } else if (b == kEsc) {
            if (i + 1 >= n)
                break;
            const uint8_t c = uint8_t(codes[i + 1]);
            const bool three = c == 'a' || c == 'd' || c == 'h' || c == 'l' || c == 'p' || c == 's' || c == 'z';
            // Skips the letter and its parameter; the loop's own increment takes the ESC. A
            // sequence cut short moves i past the end, which just ends the loop.
            i += three ? 2 : 1;
        } else {
            out += char(db.PanelCodeToAnsi(b));
        }
    }
    return out;
}

std::string paddedTextNumber(int n)
{
    // Two blanks stand in for each missing digit: 7 gets four, 42 gets two, 120 none.
    const std::string s = std::to_string(n);
    if (n < 10)
        return "    " + s;
    if (n < 100)
        return "  " + s;
    return s;
}

RecordBytes supplementaryRecords(const SupplementaryTextArray& texts, int last)
{
    RecordBytes out;
    for (int n = 1; n <= last && n <= kSupplementaryMax; ++n) {
        const std::string& text = texts[size_t(n)];
        // Empty texts leave no record, so the numbers in the bytes may have gaps.
        if (text.empty())
            continue;
        // One text that is too long refuses the whole set: no bytes come back, only the message
        // and the text's number.
        if (!supplementaryFits(text))
            return {{}, {kTextRecordTooLong, std::to_string(n)}};
        // The length counts the CR. Text 5 holding "AB" becomes 05 03 00, the two characters, 0D.
        const size_t length = text.size() + 1;
        out.bytes += char(n);
        out.bytes += char(length & 0xFF);
        out.bytes += char(length >> 8);
        out.bytes += text;
        out.bytes += '\r';
    }
    return out;
}

bool supplementaryFits(std::string_view text)
{
    // the 16-bit length counts the CR as well
    return recordFits(text.size() + 1);
}

RecordBytes dopFileBytes(const SupplementaryTextArray& texts)
{
    RecordBytes out = supplementaryRecords(texts);
    // Stays without the end byte when there are no texts or one was refused; the refusal passes on
    // to the caller in out.
    if (!out.bytes.empty())
        out.bytes += char(0xFF);
    return out;
}

std::string supplementaryTxtBytes(const SupplementaryTextArray& texts, const PanelDatabase& db)
{
    std::string out;
    for (int n = 1; n <= kSupplementaryMax; ++n) {
        const std::string plain = CodesToPlainText(texts[size_t(n)], db);
        // Also skips texts made up only of codes that have no plain form.
        if (plain.empty())
            continue;
        out += threeDigits(n) + '\t' + plain + "\r\n";
    }
    return out;
}

// --- import ---

void SupplementaryImporter::start()
{
    // Runs once the file has been read, so a file that cannot be opened leaves the old texts in
    // place. Clearing the answer for all keeps one given in an earlier import from deciding this
    // one.
    m_host.StopImport = false;
    m_confirmer.clearAnswerForAll();
    m_db.clearSupplementaryTexts();
}

bool SupplementaryImporter::readFile(const std::string& path, size_t limit, int progressText,
                                     bool (SupplementaryImporter::*read)(std::string_view))
{
    std::string bytes;
    switch (readFileBounded(path, limit, bytes)) {
    case BoundedRead::CannotOpen: m_asker.error(FormatMsg(461, path)); return false;
    case BoundedRead::TooLarge: m_asker.error(FormatMsg(455, path)); return false;
    case BoundedRead::Ok: break;
    }
    // Set before reading, because the messages of both readers name the file. Their result is not
    // passed on: true only says that the file was read into memory.
    m_name = path;
    m_host.showProgress(resText(progressText));
    (this->*read)(bytes);
    m_host.hideProgress();
    return true;
}

bool SupplementaryImporter::readDopFile(const std::string& path)
{
    // 254 texts of the largest length and the end byte.
    return readFile(path, kSupplementaryMax * (3 + 0xFFFF) + 1, 287, &SupplementaryImporter::readDopBytes);
}

bool SupplementaryImporter::readTxtFile(const std::string& path)
{
    return readFile(path, kTextFileLimit, 278, &SupplementaryImporter::readTxtBytes);
}

bool SupplementaryImporter::readDopBytes(std::string_view bytes)
{
    start();
    ByteReader r(bytes);
    while (!r.atEnd()) {
        const uint8_t number = r.u8();
        // The end byte stops the reading, whatever follows it.
        if (number == 0xFF)
            break;
        std::string data;
        const uint16_t length = r.u16le();
        // A record cut off by the end of the file stops the import; the texts stored before it
        // stay.
        if (!r.ok() || !r.bytes(length, data)) {
            m_asker.error(resText(415) + "\r" + m_name);
            return false;
        }
        // Cut at the first CR before the size test, since supplementaryFits counts a CR of its
        // own. Without a CR the data stays whole.
        data = data.substr(0, data.find('\r'));
        if (!supplementaryFits(data)) {
            // Going on skips just this record; declining ends the import with false.
            if (!askRecordTooLong(&strings(), m_asker, std::to_string(number), m_name))
                return false;
            continue;
        }
        // The empty test comes first, so an empty record raises no question.
        if (!data.empty() && m_confirmer.ConfirmReplace(number, true))
            m_db.setSupplementaryText(number, data);
        m_host.setProgress(progressPosition(r.pos(), r.size()));
        if (m_host.StopImport)
            break;
    }
    return true;
}

bool SupplementaryImporter::readTxtBytes(std::string_view bytes)
{
    start();
    // The first byte decides the form for the whole file: "@number text" lines in the Kamenicky
    // code page, or columns separated by tabs.
    const bool headerForm = !bytes.empty() && bytes[0] == '@';
    const std::vector<std::string> lines = readerLines(bytes);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string numberField, text;
        if (headerForm) {
            const std::string line = kamenickyToCp1250(lines[i]);
            if (line.size() < 2 || line[0] != '@' || !isDigit(line[1]))
                continue;
            const size_t blank = line.find(' ');
            // In "@12 Exit" the blank is at 3, so two characters from position 1 give "12" and the
            // rest gives "Exit". Without a blank the line is all number.
            numberField = line.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
            if (blank != std::string::npos)
                text = trim(std::string_view(line).substr(blank + 1));
        } else {
            const std::string& line = lines[i];
            if (line.empty())
                continue;
            const size_t tab = line.find('\t');
            numberField = trim(std::string_view(line).substr(0, tab));
            if (tab != std::string::npos) {
                // Only the column after the number is taken: "005", tab, "Exit", tab, "more" gives
                // text 5 as "Exit".
                const size_t next = line.find('\t', tab + 1);
                text = trim(std::string_view(line).substr(tab + 1, next == std::string::npos ? std::string::npos
                                                                                                : next - tab - 1));
            }
        }
        // A number without text becomes a single blank, as StoreImportedText would pass over an
        // empty string.
        if (text.empty())
            text = " ";
        const int number = textNumber(numberField);
        if (number < 0) {
            // The question shows the line counted from 1. Going on skips the line; declining
            // returns false, and the texts stored so far stay.
            if (!m_asker.confirm(resText(439) + "\r[" + std::to_string(i + 1) + "]\r" + resText(438)))
                return false;
        } else if (number > 0 && !supplementaryFits(text)) {
            if (!askRecordTooLong(&strings(), m_asker, std::to_string(number), m_name, int(i + 1)))
                return false;
        } else if (number > 0 && m_confirmer.ConfirmReplace(number, true)) {
            StoreImportedText(number, text);
        }
        m_host.setProgress(progressPosition(i + 1, lines.size()));
        if (m_host.StopImport)
            break;
    }
    return true;
}

void SupplementaryImporter::StoreImportedText(int number, std::string text)
{
    if (text.empty())
        return;
    // Characters from a text file go through MapString first; the bytes of a .dop record are
    // stored as they come.
    m_db.MapString(text);
    m_db.setSupplementaryText(number, std::move(text));
}

// --- export ---

std::string withSupplementaryExtension(const std::string& path, int filter)
{
    const std::string ext = filter == 2 ? ".txt" : ".dop";
    // A path with another extension gets the new one appended: "a.txt" saved as .dop becomes
    // "a.txt.dop".
    return endsWithLower(path, ext) ? path : path + ext;
}

bool saveSupplementaryTexts(const SupplementaryTextArray& texts, const PanelDatabase& db, int filter,
                            const std::string& path, Asker& asker)
{
    const RecordBytes file = filter == 2 ? RecordBytes{supplementaryTxtBytes(texts, db), {}} : dopFileBytes(texts);
    // Checked before writing, so a refused set does not touch a file already at the path.
    if (file.refused()) {
        asker.error(FormatMsg(file.fault.textId, file.fault.key));
        return false;
    }
    if (!writeSaved(path, file.bytes)) {
        asker.error(FormatMsg(461, path));
        return false;
    }
    return true;
}

// --- cycle references ---

namespace {

// Visits halves of width 0 too, so a text counts as used even when the half naming it is not
// shown. Stops at the first match.
template <typename F>
bool anyHalf(const PanelDatabase& db, F f)
{
    for (const auto& cycle : db.Cycles)
        for (const auto& side : cycle)
            for (const CycleHalf& h : side)
                if (f(h))
                    return true;
    return false;
}

} // namespace

bool cyclesUseText(const PanelDatabase& db, int n)
{
    // The range test keeps 0 (no text) and 255 from counting as references.
    return n >= 1 && n <= kSupplementaryMax && anyHalf(db, [n](const CycleHalf& h) { return h.SupplementaryText == n; });
}

bool cyclesUseAnyText(const PanelDatabase& db)
{
    return anyHalf(db, [](const CycleHalf& h) { return h.SupplementaryText >= 1 && h.SupplementaryText <= kSupplementaryMax; });
}

// --- grid ---

void SupplementaryGrid::load(const PanelDatabase& db)
{
    for (int n = 1; n <= kSupplementaryMax; ++n) {
        // Rows above the highest text are loaded as empty. The conditional yields a temporary
        // string, which the const reference keeps alive for the loop body.
        const std::string& t = n <= db.SupplementaryHighest ? db.SupplementaryTexts[size_t(n)] : std::string();
        m_bytes[size_t(n)] = t;
        m_loaded[size_t(n)] = t.empty() ? std::string() : CodesToMnemoLine(t, db);
        m_rows[size_t(n)] = m_loaded[size_t(n)];
    }
}

std::string SupplementaryGrid::text(int n, const PanelDatabase& db) const
{
    const size_t i = size_t(n);
    // An unedited row gives back its original bytes, because the line form loses some: hidden
    // codes, codes behind a CR and the two-byte spellings. Only edited rows are translated. A
    // number outside the arrays throws through at().
    if (m_rows.at(i) == m_loaded.at(i))
        return m_bytes.at(i);
    return MnemoLineToCodes(m_rows.at(i), db);
}

SupplementaryTextArray SupplementaryGrid::texts(const PanelDatabase& db) const
{
    SupplementaryTextArray out;
    for (int n = 1; n <= kSupplementaryMax; ++n)
        out[size_t(n)] = text(n, db);
    return out;
}

bool SupplementaryGrid::store(PanelDatabase& db, Asker* asker, bool& changed)
{
    changed = false;
    // All rows are translated and all questions asked before the first write, so a declined
    // question leaves the database and the grid as they were.
    const SupplementaryTextArray next = texts(db);
    if (asker && db.FwVersion != Fw1xx && db.PanelType != 0)
        for (int n = 1; n <= kSupplementaryMax; ++n)
            if (next[size_t(n)].size() > 255) {
                std::string question = FormatMsg(474, threeDigits(n));
                for (char& c : question)
                    if (c == '|')
                        c = '\r';
                if (!asker->confirm(question))
                    return false;
            }
    for (int n = 1; n <= kSupplementaryMax; ++n) {
        const size_t i = size_t(n);
        if (db.SupplementaryTexts[i] != next[i]) {
            db.setSupplementaryText(n, next[i]);
            changed = true;
        }
        m_bytes[i] = next[i];
        // Makes the row count as unedited again while keeping the line as the user typed it; a
        // later load rebuilds it from the codes.
        m_loaded[i] = m_rows[i];
    }
    return true;
}

void SupplementaryGrid::clearRow(int n)
{
    const size_t i = size_t(n);
    // Line, loaded line and bytes are cleared together so that the row counts as unedited and
    // empty. The database changes only with the next store.
    m_rows.at(i).clear();
    m_loaded.at(i).clear();
    m_bytes.at(i).clear();
}

void SupplementaryGrid::clearAll()
{
    for (int n = 1; n <= kSupplementaryMax; ++n)
        clearRow(n);
}

SupplementaryMenuState supplementaryMenuState(const PanelDatabase& db, int selectedNumber)
{
    SupplementaryMenuState s;
    if (db.SupplementaryHighest == 0)
        return s;
    s.saveAs = s.deleteOne = s.deleteAll = true;
    // Only type-2 panels carry cycles. There, one reference to the selected text blocks its
    // deletion, and a reference to any text blocks deleting all.
    if (db.PanelType == 2) {
        s.deleteOne = !cyclesUseText(db, selectedNumber);
        s.deleteAll = !cyclesUseAnyText(db);
    }
    return s;
}

} // namespace kezo::inner
