/*
 * Converts between the text a user edits and the panel's control codes, in both directions.
 * BuildFromText maps the edited rows and passes them to TextToCode, while DataToText reads a
 * printed code grid back into edit fields and row formats. The AddImported methods build complete
 * list entries from plain text, choosing fonts through the autoformat tables. Row1, Row2 and
 * Second are shared state: these methods overwrite them, so a row's format must be used before the
 * next row is laid out. AutoEquivalent and CutKz230Equivalent derive a short plain text from
 * finished code.
 */
#include "outer/core/textpage.h"

#include "outer/core/outermnemo.h"
#include "outer/core/paneldatabase.h"

#include <algorithm>
#include <cctype>

namespace kezo::outer {

using namespace kezo::otext;

// Cuts off what follows the last CR and returns it; the CR itself stays in text. "A\rB" leaves
// "A\r" and returns "B", a text ending in CR returns an empty string, and a text without CR is
// moved out whole, leaving it empty.
std::string SplitLastLine(std::string& text)
{
    const size_t cr = text.rfind(char(CR));
    std::string tail;
    if (cr == std::string::npos) {
        tail.swap(text);
        return tail;
    }
    tail = text.substr(cr + 1);
    text.resize(cr + 1);
    return tail;
}

// Turns the "|" page marks into LF and works out which page to preview, by comparing the text with
// the one from the previous call. From "AB|CD" to "AB|CE" the first difference is at index 4, one
// "|" precedes it, and PreviewRow becomes 2. An empty text gives 0.
std::string ConvertSecondRow(std::string_view text, SecondRowState& state)
{
    if (text.empty()) {
        state.PreviewRow = 0;
    } else {
        const std::string& prev = state.PrevSecondRow;
        size_t i = 0;
        while (i < text.size() && i < prev.size() && text[i] == prev[i])
            ++i;
        // A text that only grew at its end is edited on its last page.
        const size_t upTo = i >= prev.size() ? text.size() : i;
        state.PreviewRow = 1 + int(std::count(text.begin(), text.begin() + long(upTo), '|'));
    }
    // A "|" at the very end does not count, since no page follows it yet: "A|" leaves the button
    // off, "A|B" turns it on.
    state.PreviewButton = text.size() > 1 && text.substr(0, text.size() - 1).find('|') != std::string_view::npos;
    // Stored only after the comparison above, which still needs the old text.
    state.PrevSecondRow = std::string(text);
    std::string out(text);
    std::replace(out.begin(), out.end(), '|', char(LF));
    return out;
}

TextModel::TextModel(const PanelDatabase& db, TextKind kind) : m_db(db), m_kind(kind) {}

namespace {

const FieldWindow& windowOf(const TOuterPanelConfig& c, TextKind kind)
{
    switch (kind) {
    case TextKind::Stop: return c.StopWindow;
    case TextKind::Destination: return c.DestWindow;
    case TextKind::Line: break;
    }
    return c.LineWindow;
}

const TFieldPreset& presetOf(const TOuterPanelConfig& c, TextKind kind)
{
    switch (kind) {
    case TextKind::Stop: return c.StopPreset;
    case TextKind::Destination: return c.DestPreset;
    case TextKind::Line: break;
    }
    return c.LinePreset;
}

} // namespace

// Collects a fresh snapshot of the window, preset and panel values on each call, so configuration
// changes take effect at once. A negative Left or Right means "not set" and falls back to the
// window's edge.
TextField TextModel::field() const
{
    const TOuterPanelConfig& c = m_db.Config;
    TextField f;
    f.Window = windowOf(c, m_kind);
    f.Left = Left >= 0 ? Left : f.Window[EdgeLeft];
    f.Right = Right >= 0 ? Right : f.Window[EdgeRight];
    f.Height = fieldHeight(f.Window);
    f.Half = fieldCentre(f.Window);
    f.BlockFont = m_db.BlockGlyphFont;
    f.BlockCode = m_db.BlockGlyphCode;
    f.PanelLength = c.PanelLength;
    f.Preset = presetOf(c, m_kind);
    return f;
}

void TextModel::LoadPreset()
{
    const TextField f = field();
    otext::LoadPreset(Row1, Row2, f.Preset, f.Window);
}

std::string TextModel::MnemoGridToData(const std::vector<std::string>& rows)
{
    LoadPreset();
    // Set after LoadPreset, so that both rows are centred whatever the preset loaded.
    Row1.Centred = Row2.Centred = true;
    return outer::MnemoGridToData(rows, mnemoRules(m_db, m_kind == TextKind::Destination));
}

AutoLayout TextModel::AutoformatRow(const TAutoformatTable& table, std::string_view text, int width, int height) const
{
    const TextField f = field();
    return otext::AutoformatRow(table, m_db.Fonts, text, width, height, f.Preset, m_db.VerticalCentre, f.Left);
}

std::string TextModel::TextToCode(const TextPage& page, std::string_view row1, std::string_view row2)
{
    const TextField f = field();
    const bool wideStopPanel = m_db.Config.DisplayType == DisplayDestinationStop ||
                               m_db.Config.DisplayType == DisplayLineDestinationStop;
    // Picks the autoformat table and the height a row may fill. Two rows share the field: with
    // Height 19 and Half 9 the first gets 9 and the second 10. A single destination row is held to
    // Half on displays that also have a stop, unless page.W is set.
    auto choose = [&](AutoSlot slot, std::string_view text, int width) {
        switch (slot) {
        case AutoSlot::OneRow:
            if (m_kind == TextKind::Stop)
                return AutoformatRow(m_db.DefaultAFD2, text, width, f.Height);
            if (m_kind == TextKind::Destination && wideStopPanel && !page.W)
                return AutoformatRow(m_db.DefaultAFD, text, width, f.Half);
            return AutoformatRow(m_db.DefaultAFC, text, width, f.Height);
        case AutoSlot::FirstOfTwo:
            return AutoformatRow(m_db.DefaultAFD, text, width, f.Half);
        case AutoSlot::SecondOfTwo:
            break;
        }
        return AutoformatRow(m_db.DefaultAFD, text, width, f.Height - f.Half);
    };
    return otext::TextToCode(m_kind, page, row1, row2, f, m_db.Fonts, Row1, Row2, choose);
}

// ConvertSecondRow has to run before MapString, so that mapping cannot touch the "|" marks, and
// before page.PreviewRow is read, because it computes that value. For stops the second row still
// updates Second but is not encoded.
std::string TextModel::BuildFromText(TextPage page, std::string_view edit1, std::string_view edit2)
{
    std::string row1(edit1);
    m_db.MapString(row1);
    std::string row2 = ConvertSecondRow(edit2, Second);
    m_db.MapString(row2);
    page.PreviewRow = Second.PreviewRow;
    return TextToCode(page, row1, m_kind == TextKind::Stop ? std::string_view() : std::string_view(row2));
}

// Reads the code up to the first VT or CR and keeps only its characters, with each LF as a blank:
// "AB", LF, "CD", CR gives "AB CD". The result is trimmed, then cut to 12 characters or, for
// kz230, by width.
std::string AutoEquivalent(const PanelDatabase& db, std::string_view code, bool kz230)
{
    std::string out;
    for (size_t i = 0; i < code.size(); ++i) {
        const auto b = uint8_t(code[i]);
        if (b == VT || b == CR)
            break;
        if (b == LF) {
            out += ' ';
        } else if (b == ESC) {
            if (i + 1 >= code.size())
                break;
            const char letter = code[++i];
            // These letters are followed by one operand byte, which must be skipped too or it
            // would be taken for a character. ESC "d" 40 thus consumes three bytes, ESC "i" only
            // two. A sequence cut off by the end of the code ends the scan.
            if (std::string_view("adhlpsz").find(letter) != std::string_view::npos) {
                if (i + 1 >= code.size())
                    break;
                ++i;
            }
        } else if (b != FF && b < 176) {
            out += char(db.PanelCodeToAnsi(b));
        }
    }
    // The cast matters where char is signed: accented letters would be negative, compare below a
    // blank and be trimmed away.
    const auto isTrimmed = [](char c) { return uint8_t(c) <= ' '; };
    while (!out.empty() && isTrimmed(out.back()))
        out.pop_back();
    size_t start = 0;
    while (start < out.size() && isTrimmed(out[start]))
        ++start;
    out.erase(0, start);
    if (kz230)
        return CutKz230Equivalent(db, out);
    return out.substr(0, 12);
}

// Keeps at most 30 characters and at most 122 columns, with 2 columns of gap after each character
// that has a width. The gap after the last one is not counted. At width 5, 17 characters bring
// running to 119, and the 18th would reach 124, so 17 are kept.
std::string CutKz230Equivalent(const PanelDatabase& db, std::string_view text)
{
    std::string_view kept = text.substr(0, 30);
    int running = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const int width = db.Table230Codes.Widths[db.Code230Encode(uint8_t(kept[i]))];
        if (running + width > 122)
            return std::string(kept.substr(0, i));
        running += width + (width != 0 ? 2 : 0);
    }
    return std::string(kept);
}

namespace {

// The masks keep each value inside its own code range, font and spacing 0 to 15 and shift 0 to 31.
// A larger value wraps, so font 16 would be written as 0.
std::string rowStart(const otext::RowFormat& r, bool withShift)
{
    std::string s{char(FontBase + (r.Font & 0x0F)), char(SpacingBase + (r.Spacing & 0x0F))};
    if (withShift)
        s += char(ShiftBase + (r.Shift & 0x1F));
    return s;
}

// Takes over only font, spacing and shift; Column, Width and Centred of the row stay as they were.
void take(otext::RowFormat& r, const AutoLayout& a)
{
    r.Font = a.Font;
    r.Spacing = a.Spacing;
    r.Shift = a.Shift;
}

std::string entry(std::string_view key, std::string_view record)
{
    return std::string(key) + "  " + std::string(record);
}

} // namespace

// Appends each LF-separated part with a leading LF and its own font and spacing. Row1 is
// overwritten per part and ends with the format of the last one.
void TextModel::appendImportedRows(std::string& code, std::string_view rows, const TAutoformatTable& table, int width)
{
    size_t pos = 0;
    while (pos < rows.size()) {
        // Without a further LF, find returns npos and the minimum makes the part run to the end. A
        // final LF adds no empty part, but two LFs in a row do.
        const size_t lf = std::min(rows.find(char(LF), pos), rows.size());
        const std::string_view part = rows.substr(pos, lf - pos);
        take(Row1, AutoformatRow(table, part, width, m_db.Config.PanelHeight));
        code += char(LF) + rowStart(Row1, false);
        code += part;
        pos = lf + 1;
    }
}

void TextModel::layoutImported(const FieldWindow& w, std::string_view row1, std::string_view row2,
                               const TAutoformatTable& oneRow)
{
    // Both edges belong to the field, hence the + 1: edges 0 and 27 give 28 columns.
    const int width = w[EdgeRight] - w[EdgeLeft] + 1;
    const int height = fieldHeight(w);
    if (row2.empty()) {
        take(Row1, AutoformatRow(oneRow, row1, width, height));
        return;
    }
    const int half = fieldCentre(w);
    take(Row1, AutoformatRow(m_db.DefaultAFD, row1, width, height));
    Row1.Shift = 0;
    take(Row2, AutoformatRow(m_db.DefaultAFD2, row2, width, height - half));
    // The autoformat shift is relative to the second row's own area, so the area's start is added:
    // half 8 and shift 2 give 10.
    Row2.Shift = uint8_t(half + Row2.Shift);
}

// Builds the entry as key, two blanks, code and, if needed, the equivalent. The code closes with
// CR, preceded by VT when there are further rows. An empty first row gets no font or spacing
// codes.
std::string TextModel::AddImportedStop(std::string_view key, std::string_view firstRow, std::string_view equivalent,
                                       std::string_view furtherRows)
{
    const TextField f = field();
    const int height = m_db.Config.PanelHeight;
    std::string row(firstRow);
    m_db.MapString(row);
    take(Row1, AutoformatRow(m_db.DefaultAFD2, row, f.width(), height));
    std::string code = row.empty() ? std::string() : rowStart(Row1, false) + row;
    std::string rest(furtherRows);
    m_db.MapString(rest);
    appendImportedRows(code, rest, m_db.DefaultAFD2, f.width());
    if (!rest.empty())
        code += char(VT);
    code += char(CR);
    std::string record = code;
    // The equivalent is stored behind the CR only if it differs from the one AutoEquivalent
    // derives from the same code.
    if (equivalent != AutoEquivalent(m_db, code, false))
        record += equivalent;
    return entry(key, record);
}

std::string TextModel::AddImportedDestination(std::string_view key, std::string_view firstRow,
                                              std::string_view secondRow)
{
    std::string row1(firstRow);
    m_db.MapString(row1);
    // Pages are split before the characters are mapped, so that a "|" always separates them.
    std::string row2 = secondRow.empty() ? std::string() : ConvertSecondRow(secondRow, Second);
    m_db.MapString(row2);
    layoutImported(m_db.Config.DestWindow, row1, row2,
                   m_db.Config.hasStopField() ? m_db.DefaultAFD : m_db.DefaultAFC);
    std::string code = row1.empty() ? std::string() : rowStart(Row1, true) + row1;
    if (!row2.empty()) {
        code += char(LF) + rowStart(Row2, true) + row2;
        // VT is written only if the second row has several pages, which shows as an LF left by
        // ConvertSecondRow.
        if (row2.find(char(LF)) != std::string::npos)
            code += char(VT);
    }
    code += char(CR);
    return entry(key, code);
}

std::string TextModel::AddImportedLine(std::string_view key, std::string_view firstRow, std::string_view furtherRows)
{
    const FieldWindow& w = m_db.Config.LineWindow;
    std::string row1(firstRow);
    m_db.MapString(row1);
    std::string rest = furtherRows.empty() ? std::string() : ConvertSecondRow(furtherRows, Second);
    m_db.MapString(rest);
    layoutImported(w, row1, rest, m_db.DefaultAFC);
    // The first row's codes must be written before appendImportedRows, which reuses Row1 for the
    // further rows.
    std::string code = row1.empty() ? std::string() : rowStart(Row1, true) + row1;
    if (!rest.empty()) {
        appendImportedRows(code, rest, m_db.DefaultAFD, w[EdgeRight] - w[EdgeLeft] + 1);
        code += char(VT);
    }
    code += char(CR);
    return entry(key, code);
}

namespace {

// Blank-separated words of the grid text up to the first "FF", "LF" or "CR" (included); returns the offset after
// the last word examined.
size_t blockWords(std::string_view text, std::vector<std::string>& words)
{
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        words.emplace_back(text.substr(start, i - start));
        const std::string& w = words.back();
        if (w == "FF" || w == "LF" || w == "CR")
            break;
    }
    return i;
}

// Reads digits at i and moves i past them. Without digits it returns false with value 0.
// Accumulation stops once v reaches 100000, so a long number cannot overflow, yet its remaining
// digits are still consumed.
bool readNumber(std::string_view text, size_t& i, int& value)
{
    const size_t start = i;
    long long v = 0;
    while (i < text.size() && std::isdigit(uint8_t(text[i]))) {
        if (v < 100000)
            v = v * 10 + (text[i] - '0');
        ++i;
    }
    value = int(v);
    return i > start;
}

} // namespace

// Scans the printed grid token by token, collecting text in Edit1 and Edit2 and formats in Row1
// and Row2. Whatever the grid does not name keeps the value from LoadPreset. The local result
// marks content the scan treats as beyond the edit fields and is returned as NeedsMnemo.
TextView TextModel::DataToText(std::string_view grid)
{
    const TextField f = field();
    const bool stops = m_kind == TextKind::Stop;
    LoadPreset();
    TextView v;
    std::string text(grid);
    // For an all-blank grid the search returns npos, and the minimum then erases the whole text.
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));

    // Block prefix: the block glyph is not part of the row's text.
    {
        std::vector<std::string> words;
        const size_t end = blockWords(text, words);
        std::string spelled;
        for (const std::string& w : words) {
            if (w == "b")
                v.Block = true;
            if (w[0] != 'b' && w[0] != 'l' && w[0] != 'p' && w[0] != 'm')
                spelled += w;
        }
        if (spelled == "f" + std::to_string(f.BlockFont) + "y0#251")
            text.erase(0, end);
    }

    // The inversion sequences the builder writes, in their printed form.
    size_t downAt = std::string::npos, downEnd = 0, upAt = std::string::npos, upEnd = 0;
    if (!stops) {
        const int bottom = f.Window[EdgeBottom];
        // With bottom edge 0 and Half 8 this reads "FF d8 i FF d1". Only an exact match counts,
        // including the single blanks.
        const std::string down = "FF d" + std::to_string(bottom + f.Half) + " i FF d" + std::to_string(bottom + 1);
        const std::string up = "FF h" + std::to_string(bottom + f.Height - f.Half) + " i FF h" +
                               std::to_string(f.Window[EdgeTop] + 1);
        downAt = text.find(down);
        downEnd = downAt == std::string::npos ? 0 : downAt + down.size();
        upAt = text.find(up);
        upEnd = upAt == std::string::npos ? 0 : upAt + up.size();
    }
    const bool anySequence = downAt != std::string::npos || upAt != std::string::npos;

    // 31 is the largest y accepted below, so a second row without a y of its own counts as lying
    // after the first.
    int y1 = 0, y2 = 31;
    bool column1 = false, column2 = false;
    int row = 0;
    int lines = 0;
    // True once quoted text has appeared since the last LF or VT. Most format letters set result
    // when they come after text, because a row has just one format.
    bool textSeen = false;
    bool result = false;
    std::string* rows[2] = {&v.Edit1, &v.Edit2};

    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const size_t at = i;
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '\'') {
            const size_t close = text.find('\'', i + 1);
            // An unclosed quote takes everything up to the end as text and ends the scan.
            if (close == std::string::npos) {
                *rows[row] += text.substr(i + 1);
                break;
            }
            *rows[row] += text.substr(i + 1, close - i - 1);
            textSeen = true;
            i = close + 1;
            continue;
        }
        if (c == '#') {
            ++i;
            int n = 0;
            // Codes outside 32 to 175 and 240 to 255 are consumed but add no text.
            if (readNumber(text, i, n) && ((n >= 32 && n <= 175) || (n >= 240 && n <= 255))) {
                if (n == f.BlockCode && Row1.Font == f.BlockFont)
                    continue;
                const uint8_t ch = m_db.PanelCodeToAnsi(uint8_t(n));
                if (ch == '@')
                    result = true;
                *rows[row] += char(ch);
            }
            continue;
        }
        if (std::isupper(uint8_t(c)) && i + 1 < text.size()) {
            const std::string_view name = std::string_view(text).substr(i, 2);
            if (name == "LF") {
                i += 2;
                ++lines;
                if (stops || !textSeen)
                    result = true;
                // The first LF leads to the second row; later ones become page marks. 'A' LF 'B'
                // LF 'C' gives Edit1 "A" and Edit2 "B|C", with MultiPage set.
                if (row == 0) {
                    row = 1;
                } else {
                    v.Edit2 += '|';
                    v.MultiPage = true;
                }
                textSeen = false;
                continue;
            }
            if (name == "VT") {
                i += 2;
                v.MultiPage = true;
                if (!textSeen)
                    result = true;
                textSeen = false;
                continue;
            }
            if (name == "CR")
                break;
            if (name == "FF") {
                i += 2;
                continue;
            }
        }
        ++i;
        int n = 0;
        const bool number = readNumber(text, i, n);
        switch (c) {
        case 'f':
            if (number && n <= 15) {
                // A font given in the first row also applies to the second until that names its
                // own. Spacing is not passed on this way.
                if (row == 0)
                    Row1.Font = uint8_t(n);
                Row2.Font = uint8_t(n);
            }
            result |= textSeen;
            break;
        case 'm':
            if (number && n <= 15)
                (row == 0 ? Row1 : Row2).Spacing = uint8_t(n);
            result |= textSeen;
            break;
        case 'y':
            if (number && n <= 31)
                (row == 0 ? y1 : y2) = n;
            result |= textSeen;
            break;
        case 's':
            if (row == 0) {
                // Columns are printed from 1 and stored from 0, so s5 is stored as 4. A missing
                // number reads as 0 and is clamped to column 0.
                Row1.Column = std::clamp(n - 1, 0, kMaxColumn);
                // Tells the end of the method not to replace this column with the centred one.
                column1 = true;
            } else if (!stops && lines == 1) {
                Row2.Column = std::clamp(n - 1, 0, kMaxColumn);
                column2 = true;
            }
            result |= textSeen;
            break;
        case 'i':
            // An i within the second row inverts that row alone for stops or if one of the
            // builder's sequences was found. Otherwise it counts for both rows.
            if (stops || row == 0) {
                (row == 0 ? v.Inverted1 : v.Inverted2) = true;
            } else if (anySequence) {
                v.Inverted2 = true;
            } else {
                v.Inverted1 = v.Inverted2 = true;
                result |= textSeen;
            }
            break;
        case 'b':
            v.Block = true;
            result |= textSeen;
            break;
        case 'w':
            if (m_kind == TextKind::Destination) {
                v.W = true;
                result |= textSeen;
            }
            break;
        case 'd':
            // A d inside the recognised sequence belongs to the inversion and must not set result;
            // the h case does the same for the other sequence.
            if (!(downAt != std::string::npos && at >= downAt && at < downEnd))
                result |= textSeen;
            break;
        case 'h':
            if (!(upAt != std::string::npos && at >= upAt && at < upEnd))
                result |= textSeen;
            break;
        case 'l':
        case 'p':
        case 'z':
            result |= textSeen;
            break;
        case 'n':
        case 'o':
        case 'r':
        case 'x':
            result = true;
            break;
        default: // a, c, v and anything else
            break;
        }
    }

    // An LF with nothing after it leaves a page mark without a page: 'B' LF CR in the second row
    // is shown as "B".
    if (!v.Edit2.empty() && v.Edit2.back() == '|')
        v.Edit2.pop_back();
    // Makes the loaded text the base of comparison for the next ConvertSecondRow call.
    Second.PrevSecondRow = v.Edit2;

    if (!stops) {
        Row1.Shift = uint8_t(y1);
        Row2.Shift = uint8_t(y2);
        if (y1 == y2)
            result = true;
        v.Swapped = y2 < y1;
    } else if (y2 < y1) {
        // For stops the smaller y always goes to Row1: y1 = 10 and y2 = 2 give shifts 2 and 10. A
        // y2 of 0 leaves the shift loaded from the preset.
        v.Swapped = true;
        Row2.Shift = uint8_t(y1);
        if (y2 != 0)
            Row1.Shift = uint8_t(y2);
    } else {
        Row1.Shift = uint8_t(y1);
        if (y2 != 0)
            Row2.Shift = uint8_t(y2);
    }
    v.TwoRows = lines > 0;

    // Mapped on a copy, because widths need the panel's characters while Edit1 is returned as
    // read.
    std::string mapped1 = v.Edit1;
    m_db.MapString(mapped1);
    Row1.Width = MeasureRow(m_db.Fonts, mapped1, Row1.Font, Row1.Spacing, Second.PreviewRow);
    if (!column1)
        Row1.Column = centreColumn(f.Left, f.width(), Row1.Width);
    if (!stops) {
        std::string mapped2 = v.Edit2;
        // Page marks become LF before mapping, in the same order as when building.
        std::replace(mapped2.begin(), mapped2.end(), '|', char(LF));
        m_db.MapString(mapped2);
        Row2.Width = MeasureRow(m_db.Fonts, mapped2, Row2.Font, Row2.Spacing, Second.PreviewRow);
        if (!column2)
            Row2.Column = centreColumn(f.Left, f.width(), Row2.Width);
        v.Row2AlignEnabled = !(v.Swapped && v.MultiPage);
    }
    v.NeedsMnemo = result;
    return v;
}

} // namespace kezo::outer
