/*
 * Turns the bytes of a text file into records and hands them one by one to the caller's hooks.
 * readTextImport makes a Reader and runs the one method that fits the layout; each method walks
 * the lines, checks the number field, fills a TextImportRecord and passes it to yield. yield
 * builds the record's data where a hook does so, checks its length and delivers it. The line
 * callbacks return false to end the walk, and a separate flag keeps a No to a question apart from
 * a stop, which still counts as success.
 */
#include "common/core/textimport.h"

#include "common/core/panelcodes.h"
#include "common/core/recordlimits.h"
#include "common/core/textlines.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace kezo {

namespace {

// 7 gives "0007". The width is a minimum, so a number above 9999 would give a longer key;
// maxNumber sets the bound.
std::string fourDigits(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4.4d", n);
    return buf;
}

std::string_view trimLeftView(std::string_view s)
{
    size_t i = 0;
    // Compared as unsigned, since bytes from 0x80 up could be negative as char and would be
    // trimmed as well.
    while (i < s.size() && uint8_t(s[i]) <= ' ')
        ++i;
    return s.substr(i);
}

// The result has at least one element, even for empty text, so callers may use front() unchecked.
// A TAB at the end gives a final empty field.
std::vector<std::string> splitTabs(std::string_view s)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t t = s.find('\t', start);
        if (t == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, t - start));
        start = t + 1;
    }
}

bool isBlank(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// Further text columns joined by LF: an empty one counts as one blank; blank columns at the end go with their LF.
std::string furtherLines(std::vector<std::string> cols)
{
    // Blanks are filled in first, then the end is trimmed: "", "A", "" becomes a blank, LF, "A",
    // while columns that are all blank give an empty string.
    for (auto& c : cols)
        if (c.empty())
            c = " ";
    while (!cols.empty() && isBlank(cols.back()))
        cols.pop_back();
    std::string out;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += cols[i];
    }
    return out;
}

// Holds a view and references only, so the bytes, options and hooks must outlive it;
// readTextImport uses it within a single call.
class Reader {
public:
    Reader(std::string_view bytes, const TextImportOptions& o, const TextImportHooks& h) : m_bytes(bytes), m_o(o), m_h(h)
    {
    }

    bool stopped() const { return m_h.stopped && m_h.stopped(); }
    void progress(size_t next) const
    {
        if (m_h.progress)
            m_h.progress(next, m_bytes.size());
    }
    // Without a hook the answer is Yes: the bad line is skipped and the reading goes on.
    bool badNumber(int line) const { return m_h.badNumber ? m_h.badNumber(line) : true; }
    // False when the reading is to end.
    bool yield(TextImportRecord&& r) const
    {
        // The length is checked only when a build hook is set. A column record already has its
        // text, so it is not built again but is still measured. A record that is too long is left
        // out, and the reading goes on unless the tooLong hook says No.
        if (m_h.build) {
            if (!r.column)
                r.text = m_h.build(r);
            if (!recordFits(r.text.size()))
                return m_h.tooLong ? m_h.tooLong(r) : true;
        }
        // The one hook called without a test, so the caller must set it.
        m_h.record(std::move(r));
        return true;
    }

    // Number of a line's number field; -1 when it is not a valid number within the limit.
    int number(std::string_view field) const
    {
        // Nine digits at most keep n within an int: 999999999 fits, so the sum below cannot
        // overflow before the limit is checked.
        if (field.empty() || field.size() > 9)
            return -1;
        int n = 0;
        for (char c : field) {
            if (c < '0' || c > '9')
                return -1;
            n = n * 10 + (c - '0');
        }
        return n > m_o.maxNumber ? -1 : n;
    }

    bool lineLayout();
    bool blockLayout();
    bool exchangeLayout();

private:
    std::string columnText(const std::string& templ, std::string_view numberField,
                           const std::vector<std::string>& fields) const;

    std::string_view m_bytes;
    const TextImportOptions& m_o;
    const TextImportHooks& m_h;
};

// Alternates between template text, which is compiled, and "$n" marks, which are replaced by a
// field. With autoformat set and the fields "x" and "y", "A[$2]B" gives the compiled "A", "y" laid
// out for one row, then the compiled "B"; both brackets disappear.
std::string Reader::columnText(const std::string& templ, std::string_view numberField,
                               const std::vector<std::string>& fields) const
{
    std::string out;
    std::string_view rest(templ);
    for (;;) {
        const size_t dollar = rest.find('$');
        if (dollar == std::string_view::npos) {
            out += m_o.compileTemplate(trimLeftView(rest));
            break;
        }
        std::string_view before = rest.substr(0, dollar);
        char bracket = 0;
        if (m_o.autoformatField && !before.empty() && (before.back() == '[' || before.back() == '(')) {
            bracket = before.back();
            // The opening bracket belongs to the mark, so it is taken off before the text in front
            // is compiled.
            before.remove_suffix(1);
        }
        out += m_o.compileTemplate(trimLeftView(before));
        size_t p = dollar + 1;
        const size_t digits = p;
        int n = 0;
        // At most six digits are read, which keeps n small; a seventh stays in the template as
        // text.
        while (p < rest.size() && rest[p] >= '0' && rest[p] <= '9' && p - digits < 6)
            n = n * 10 + (rest[p++] - '0');
        if (p > digits) {
            // "$0" is the line's number field as it stands; a "$" without digits chooses nothing
            std::string_view field;
            bool chosen = true;
            if (n == 0)
                field = numberField;
            else if (size_t(n) <= fields.size())
                field = fields[size_t(n) - 1];
            else
                chosen = false;
            if (chosen)
                out += bracket ? m_o.autoformatField(field, bracket == '(') : m_o.mapField(field);
        }
        if (bracket && p < rest.size() && (rest[p] == ']' || rest[p] == ')'))
            ++p;
        rest = rest.substr(p);
    }
    // The finished record ends with CR, added only when the last piece did not bring one.
    if (out.empty() || out.back() != '\r')
        out += '\r';
    return out;
}

// Reads one record per line. For "12", TAB, "A", TAB, "B" the key is "0012", the first row "A" and
// the further rows "B". A "$" line makes no record; it sets the template for the lines after it
// until the next "$" line.
bool Reader::lineLayout()
{
    const bool templates = m_o.compileTemplate && m_o.mapField;
    bool ok = true;
    int lineNumber = 0;
    std::string templ;
    forEachReaderLine(m_bytes, [&](std::string_view text, size_t next) {
        ++lineNumber;
        // ok stays true here, so a stop is not reported as a refused question.
        if (stopped())
            return false;
        progress(next);
        if (templates && !text.empty() && text[0] == '$') {
            const std::string_view t = text.substr(1);
            // The template ends at the first TAB. A "$" with nothing after it empties the
            // template, and later lines are text records again.
            templ.assign(t.substr(0, std::min(t.find('\t'), t.size())));
            return true;
        }
        const std::string_view line = trimLeftView(text);
        if (line.empty())
            return true;
        std::string key;
        std::string_view numberField;
        size_t pos = 0;
        const std::string& xKey = m_o.unnumberedKey;
        if (!xKey.empty() && line.size() > 4 && line.substr(0, 4) == xKey) {
            key = xKey;
            numberField = line.substr(0, 4);
            pos = 4;
        } else if (!xKey.empty() && m_o.unnumberedShort && line.size() > 4 && line.substr(0, 4) == "XXX\t") {
            // The size test asks for at least one character after the TAB.
            key = xKey;
            numberField = line.substr(0, 3);
            pos = 3;
        } else {
            // Without a separator the whole line is the number field and the text is empty.
            const size_t sep = std::min(line.find_first_of("\t "), line.size());
            numberField = line.substr(0, sep);
            const int n = number(numberField);
            if (n < 0) {
                // Yes leaves ok true and the walk moves on to the next line; No ends it and
                // becomes the result.
                ok = badNumber(lineNumber);
                return ok;
            }
            key = fourDigits(n);
            pos = sep;
        }
        if (pos < line.size())
            ++pos; // one separator character
        auto cols = splitTabs(line.substr(pos));
        TextImportRecord r;
        r.key = std::move(key);
        r.line = lineNumber;
        if (templates && !templ.empty()) {
            // the fields stay as they are; an empty field after a final TAB is not one
            if (cols.size() > 1 && cols.back().empty())
                cols.pop_back();
            r.column = true;
            r.text = columnText(templ, numberField, cols);
            ok = yield(std::move(r));
            return ok;
        }
        r.firstRow = m_o.trimRows ? trimText(cols.front()) : cols.front();
        cols.erase(cols.begin());
        if (m_o.trimRows)
            for (auto& c : cols)
                c = trimText(c);
        // An empty first row before further rows becomes one blank, as empty columns do in
        // furtherLines: "12", TAB, TAB, "B" gives a blank and "B".
        r.furtherRows = furtherLines(cols);
        if (!r.furtherRows.empty() && r.firstRow.empty())
            r.firstRow = " ";
        ok = yield(std::move(r));
        return ok;
    });
    return ok;
}

// A block's end shows only when the next one starts or the file ends, so its rows are gathered in
// cols and delivered by flush. "@12 A" followed by " B" gives key "0012", first row "A" and
// further row "B".
bool Reader::blockLayout()
{
    bool inBlock = false;
    bool skipBlock = false;
    std::string key, first;
    int blockLine = 0;
    std::vector<std::string> cols;
    // False when the reading is to end.
    auto flush = [&]() {
        bool goOn = true;
        // A block with a refused number, or one still open when the stop flag is set, is dropped
        // here without a record.
        if (inBlock && !skipBlock && !stopped()) {
            TextImportRecord r;
            r.key = key;
            r.line = blockLine;
            r.furtherRows = furtherLines(cols);
            r.firstRow = first;
            if (!r.furtherRows.empty() && r.firstRow.empty())
                r.firstRow = " ";
            goOn = yield(std::move(r));
        }
        inBlock = false;
        cols.clear();
        return goOn;
    };

    bool ok = true;
    bool stop = false;
    int lineNumber = 0;
    std::string line;
    forEachReaderLine(m_bytes, [&](std::string_view text, size_t next) {
        ++lineNumber;
        if (stopped()) {
            stop = true;
            return false;
        }
        progress(next);
        line.assign(text);
        // Converted before the line is examined, so the "@" test, the number and the rows all see
        // the converted characters.
        for (char& c : line)
            c = char(DefaultCodeToAnsi(uint8_t(c)));
        // "@" must be followed by a digit; otherwise the line is a further row of the open block,
        // or is ignored before the first block.
        const bool starts = line.size() >= 2 && line[0] == '@' && line[1] >= '0' && line[1] <= '9';
        if (starts) {
            // The previous block goes out before key, blockLine and first are overwritten.
            if (!flush()) {
                ok = false;
                return false;
            }
            // Looked at again because delivering the block runs the caller's hooks, which may have
            // set the flag.
            if (stopped()) {
                stop = true;
                return false;
            }
            const size_t blank = line.find(' ', 1);
            const int n = number(std::string_view(line).substr(1, blank == std::string::npos ? std::string::npos
                                                                                              : blank - 1));
            inBlock = true;
            skipBlock = n < 0;
            if (skipBlock) {
                ok = badNumber(lineNumber);
                return ok;
            }
            key = fourDigits(n);
            blockLine = lineNumber;
            first = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        } else if (inBlock) {
            // The first character of a further line is not part of the row.
            cols.push_back(line.empty() ? std::string() : line.substr(1));
        }
        return true;
    });
    if (!ok)
        return false;
    // The last block has no following "@" line to deliver it. After a stop it is left out and the
    // result is still true.
    return stop || flush();
}

// Reads one record per line: "12 ABC", TAB, "R1", TAB, "R2" gives key "0012", equivalent "ABC" and
// rows "R1" and "R2". Lines starting with ";" are passed over. Leading blanks are not trimmed, so
// a line that starts with one has an empty number field and gets the bad-number question.
bool Reader::exchangeLayout()
{
    bool ok = true;
    int lineNumber = 0;
    forEachReaderLine(m_bytes, [&](std::string_view line, size_t next) {
        ++lineNumber;
        if (stopped())
            return false;
        progress(next);
        if (line.empty() || line[0] == ';')
            return true;
        const size_t sep = std::min(line.find_first_of("\t "), line.size());
        const int n = number(line.substr(0, sep));
        if (n < 0) {
            ok = badNumber(lineNumber);
            return ok;
        }
        TextImportRecord r;
        r.key = fourDigits(n);
        r.line = lineNumber;
        size_t pos = sep == line.size() ? line.size() : sep + 1;
        const size_t tab = line.find('\t', pos);
        r.equivalent = trimText(line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
        // Trimmed first, then cut, so blanks in front do not use up the 12 bytes.
        if (r.equivalent.size() > 12)
            r.equivalent.resize(12);
        pos = tab == std::string_view::npos ? line.size() : tab + 1;
        auto cols = splitTabs(line.substr(pos));
        r.firstRow = cols.front();
        cols.erase(cols.begin());
        r.furtherRows = furtherLines(cols);
        if (!r.furtherRows.empty() && r.firstRow.empty())
            r.firstRow = " ";
        // "12 ABC" without rows shows its equivalent: the first row becomes "ABC".
        if (r.firstRow.empty() && r.furtherRows.empty())
            r.firstRow = r.equivalent;
        ok = yield(std::move(r));
        return ok;
    });
    return ok;
}

} // namespace

std::string trimText(std::string_view s)
{
    size_t a = 0, e = s.size();
    while (a < e && uint8_t(s[a]) <= ' ')
        ++a;
    while (e > a && uint8_t(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(a, e - a));
}

// Splits each line from forEachLine again at 0x1A. Pieces of one line share the same next offset,
// so progress moves only with whole lines.
void forEachReaderLine(std::string_view bytes, const std::function<bool(std::string_view, size_t)>& line)
{
    forEachLine(bytes, [&](std::string_view text, size_t next) {
        size_t start = 0;
        for (;;) {
            const size_t eof = text.find('\x1A', start);
            if (eof == std::string_view::npos)
                return line(text.substr(start), next);
            if (!line(text.substr(start, eof - start), next))
                return false;
            start = eof + 1;
            // A 0x1A at the end of a line adds no empty line after it; returning true lets the
            // outer walk go on.
            if (start >= text.size())
                return true;
        }
    });
}

// The lines are copies, so they stay valid after the bytes are gone.
std::vector<std::string> readerLines(std::string_view bytes)
{
    std::vector<std::string> out;
    forEachReaderLine(bytes, [&](std::string_view line, size_t) {
        out.emplace_back(line);
        return true;
    });
    return out;
}

TextFileLayout chooseTextLayout(std::string_view bytes, bool exchangeName)
{
    if (exchangeName)
        return TextFileLayout::Exchange;
    return !bytes.empty() && bytes[0] == '@' ? TextFileLayout::Block : TextFileLayout::Line;
}

// A stop also returns true, so a caller that must know of it has to look at its own flag.
bool readTextImport(std::string_view bytes, TextFileLayout layout, const TextImportOptions& options,
                    const TextImportHooks& hooks)
{
    Reader r(bytes, options, hooks);
    switch (layout) {
    case TextFileLayout::Block: return r.blockLayout();
    case TextFileLayout::Exchange: return r.exchangeLayout();
    default: return r.lineLayout();
    }
}

} // namespace kezo
