#include "inner/core/mnemo.h"

#include <algorithm>
#include <climits>

namespace kezo::inner {

// ---------------------------------------------------------------------------------------------------------
// Printer

namespace {

class RowPrinter {
public:
    RowPrinter(std::vector<std::string>& rows) : m_rows(rows) {}

    void token(const std::string& t)
    {
        closeRun();
        m_row += ' ';
        m_row += t;
    }
    void token(char letter, int value) { token(std::string(1, letter) + std::to_string(value)); }
    void character(uint8_t ansi)
    {
        if (!m_run) {
            m_row += " '";
            m_run = true;
        }
        m_row += char(ansi);
    }
    void endRow()
    {
        m_rows.push_back(m_row);
        m_row.clear();
    }
    void finish()
    {
        if (!m_row.empty())
            endRow();
    }

private:
    void closeRun()
    {
        if (m_run) {
            m_row += '\'';
            m_run = false;
        }
    }
    std::vector<std::string>& m_rows;
    std::string m_row;
    bool m_run = false;
};

} // namespace

std::vector<std::string> printMnemo(std::string_view code, const MnemoRules& rules)
{
    std::vector<std::string> rows;
    RowPrinter p(rows);
    const size_t n = code.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = uint8_t(code[i++]);
        if (b == pc::LF) {
            p.token("LF");
            p.endRow();
        } else if (b == pc::CR) {
            p.token("CR");
            p.endRow();
            return rows;
        } else if (b == pc::VT) {
            p.token("VT");
        } else if (b == pc::FF) {
            p.token("FF");
        } else if (b == pc::ESC) {
            if (i >= n)
                break;
            const uint8_t letter = uint8_t(code[i++]);
            if (letter == 'b' || letter == 'i') {
                p.token(std::string(1, char(letter)));
            } else if (letter == 'l' || letter == 'p' || letter == 's' || letter == 't' || letter == 'z') {
                if (i >= n)
                    break;
                const int v = uint8_t(code[i++]);
                p.token(char(letter), (letter == 't' || letter == 'z') ? v - 16 : v - 15);
            } else if (letter >= 0x20 && letter <= 0x2F) {
                p.token('m', letter - 32);
            } else if (letter >= 0x50 && letter <= 0x5F) {
                p.token('f', letter - 80);
            }
            // any other letter goes silently with its ESC
        } else if (b == 0x27) {
            p.token("#39");
        } else if (b >= 0xB0 && b <= 0xBF) {
            p.token('m', b - 0xB0);
        } else if (b >= 0xE0 && b <= 0xEF) {
            p.token('f', b - 0xE0);
        } else if (b >= 0xC0 && b <= 0xDF) {
            // not used by the editors
        } else {
            const uint8_t a = rules.keys.toAnsi(b);
            if (a == '@')
                p.token("#" + std::to_string(b));
            else
                p.character(a);
        }
    }
    p.finish();
    return rows;
}

std::string joinMnemoRows(const std::vector<std::string>& rows)
{
    std::string all;
    for (const auto& r : rows)
        all += r;
    size_t k = 0;
    while (k < all.size() && uint8_t(all[k]) <= ' ')
        ++k;
    return all.substr(k);
}

// ---------------------------------------------------------------------------------------------------------
// Scanner shared by the compiler, the checker and the TEXT-page reader

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Number {
    bool digits = false;
    bool overflow = false;
    long long value = 0;
};

Number readNumber(std::string_view t, size_t& i)
{
    Number n;
    while (i < t.size() && isDigit(t[i])) {
        n.digits = true;
        if (!n.overflow) {
            n.value = n.value * 10 + (t[i] - '0');
            if (n.value > INT_MAX)
                n.overflow = true;
        }
        ++i;
    }
    return n;
}

bool validCharCode(long long n) { return (n >= 32 && n <= 175) || (n >= 240 && n <= 255); }

bool ffAllowed(const MnemoRules& r) { return r.fwVersion >= Fw209 && r.panelType == 0; }

bool modeCompiled(const MnemoRules& r)
{
    if (r.editor == MnemoEditor::Line)
        return false;
    if (r.editor == MnemoEditor::Destination && r.panelType == 2)
        return false;
    return true;
}

// Value range of a numbered command; false for letters that are not commands.
bool commandRange(char c, const MnemoRules& r, long long& lo, long long& hi)
{
    switch (c) {
    case 'm':
    case 'f': lo = 0; hi = 15; return true;
    case 's': lo = 1; hi = r.panelLength; return true;
    case 'l':
    case 'p': lo = 1; hi = 135; return true;
    case 't': lo = 0; hi = 3; return true;
    case 'z': lo = 0; hi = 239; return true;
    default: return false;
    }
}

void appendCommand(std::string& out, char c, long long v)
{
    switch (c) {
    case 'm': out += char(pc::Spacing + v); break;
    case 'f': out += char(pc::Font + v); break;
    case 's':
    case 'l':
    case 'p':
        out += char(pc::ESC);
        out += c;
        out += char(v + 15);
        break;
    case 't':
    case 'z':
        out += char(pc::ESC);
        out += c;
        out += char(v + 16);
        break;
    default: break;
    }
}

} // namespace

std::string compileMnemo(std::string_view t, const MnemoRules& rules)
{
    std::string out;
    size_t i = 0;
    const size_t n = t.size();
    while (i < n) {
        const char c = t[i++];
        if (c == '\'') {
            const size_t close = t.find('\'', i);
            const size_t end = close == std::string_view::npos ? n : close;
            out += rules.keys.toPanelText(t.substr(i, end - i));
            if (close == std::string_view::npos) {
                out += char(pc::CR);
                return out;
            }
            i = close + 1;
        } else if (c == '#') {
            const Number num = readNumber(t, i);
            if (num.digits && !num.overflow && validCharCode(num.value))
                out += char(num.value);
        } else if (c == 'i' || c == 'b') {
            out += char(pc::ESC);
            out += c;
        } else if (long long lo, hi; commandRange(c, rules, lo, hi)) {
            const Number num = readNumber(t, i);
            if (!num.digits || num.overflow || num.value < lo || num.value > hi)
                continue;
            if (c == 't' && !modeCompiled(rules))
                continue;
            appendCommand(out, c, num.value);
        } else if (c == 'L' || c == 'V' || c == 'F' || c == 'C') {
            if (i >= n)
                break;
            const char d = t[i++];
            if (c == 'L' && d == 'F')
                out += char(pc::LF);
            else if (c == 'V' && d == 'T')
                out += char(pc::VT);
            else if (c == 'F' && d == 'F') {
                if (ffAllowed(rules))
                    out += char(pc::FF);
            } else if (c == 'C' && d == 'R') {
                out += char(pc::CR);
                return out;
            }
        }
        // anything else is dropped
    }
    out += char(pc::CR);
    return out;
}

namespace {

bool onlyBlanks(std::string_view s)
{
    for (char c : s)
        if (c != ' ')
            return false;
    return true;
}

int checkAfterVt(std::string_view rest)
{
    std::string s;
    for (char c : rest)
        if (c != ' ')
            s += c;
    if (s == "CR")
        return MnemoOk;
    return s.find("CR") == std::string::npos ? ErrMissingCr : ErrAfterEnd;
}

int rangeError(char c)
{
    switch (c) {
    case 'm': return ErrSpacing;
    case 'f': return ErrFont;
    case 's': return ErrColumn;
    case 'l':
    case 'p': return ErrWindow;
    case 't': return ErrMode;
    case 'z': return ErrDelay;
    default: return ErrUnknown;
    }
}

// Commands the panel configuration does not have (checked before the number is read; "t" after it).
bool refusedBeforeNumber(char c, const MnemoRules& r)
{
    switch (c) {
    case 's': return r.fwVersion == Fw200 && (r.panelType == 1 || r.panelType == 2);
    case 'l':
    case 'p': return r.panelType != 0 || r.fwVersion < Fw209;
    case 'z': return r.panelType == 2;
    case 't': return r.editor == MnemoEditor::Line;
    default: return false;
    }
}

} // namespace

int checkMnemo(std::string_view t, const MnemoRules& rules)
{
    int pending = MnemoOk; // error 1 waits for a later error to replace it
    size_t i = 0;
    const size_t n = t.size();
    while (i < n) {
        const char c = t[i++];
        if (c == ' ')
            continue;
        if (c == '\'') {
            const size_t close = t.find('\'', i);
            if (close == std::string_view::npos)
                return ErrUnclosed;
            i = close + 1;
        } else if (c == '#') {
            const Number num = readNumber(t, i);
            if (!num.digits)
                return ErrUnknown;
            if (num.overflow || !validCharCode(num.value))
                return ErrCharCode;
        } else if (c == 'i' || c == 'b') {
            // no value
        } else if (long long lo, hi; commandRange(c, rules, lo, hi)) {
            if (refusedBeforeNumber(c, rules))
                return ErrUnknown;
            const Number num = readNumber(t, i);
            if (!num.digits || num.overflow) {
                pending = ErrNumber;
                continue;
            }
            if (c == 't' && rules.panelType == 2 && rules.fwVersion != Fw212)
                return ErrUnknown;
            // m and f have no lower bound below 0; s, l, p refuse 0
            if (num.value < lo || num.value > hi)
                return rangeError(c);
        } else if (c == 'F' && rules.panelType != 0) {
            // types 1 and 2 pass an F over without looking further
        } else if (c == 'L' || c == 'V' || c == 'F' || c == 'C') {
            if (i >= n)
                return ErrUnknown;
            const char d = t[i++];
            if (c == 'L' && d == 'F') {
                if (rules.panelType == 2 || rules.editor == MnemoEditor::Line)
                    return ErrUnknown;
            } else if (c == 'V' && d == 'T') {
                const int e = checkAfterVt(t.substr(i));
                return e != MnemoOk ? e : pending;
            } else if (c == 'F' && d == 'F') {
                // a type-0 form feed; the compiler keeps it only for firmware 2.09 and later
            } else if (c == 'C' && d == 'R') {
                if (!onlyBlanks(t.substr(i)))
                    return ErrAfterEnd;
                return pending;
            } else {
                return ErrUnknown;
            }
        } else {
            return ErrUnknown;
        }
    }
    return ErrMissingCr;
}

TextPageState readTextPage(std::string_view t, const MnemoRules& rules, int defaultFont, int defaultSpacing)
{
    TextPageState s;
    s.font = defaultFont;
    s.spacing = defaultSpacing;
    bool started = false;
    size_t i = 0;
    const size_t n = t.size();
    while (i < n) {
        const char c = t[i++];
        if (c == '\'') {
            const size_t close = t.find('\'', i);
            const size_t end = close == std::string_view::npos ? n : close;
            s.text += std::string(t.substr(i, end - i));
            started = true;
            if (close == std::string_view::npos)
                break;
            i = close + 1;
        } else if (c == '#') {
            const Number num = readNumber(t, i);
            if (num.digits && !num.overflow && validCharCode(num.value)) {
                const uint8_t a = rules.keys.toAnsi(uint8_t(num.value));
                s.text += char(a);
                if (a == '@')
                    s.needsMnemo = true;
            }
        } else if (c == 'i') {
            s.inverted = true;
        } else if (c == 'b') {
            if (started)
                s.needsMnemo = true;
        } else if (long long lo, hi; commandRange(c, rules, lo, hi)) {
            if (started)
                s.needsMnemo = true;
            const Number num = readNumber(t, i);
            if (!num.digits || num.overflow || num.value < lo || num.value > hi)
                continue;
            const int v = int(num.value);
            switch (c) {
            case 'f': s.font = v; break;
            case 'm': s.spacing = v; break;
            case 's':
                s.column = v - 1;
                s.explicitColumn = true;
                break;
            case 't':
                if (v == 1)
                    s.running = true;
                s.previewVisible = v != 0;
                if (v == 2 || v == 3)
                    s.needsMnemo = true;
                break;
            default: break; // l, p, z are passed over
            }
        } else if (c == 'L' || c == 'V' || c == 'F' || c == 'C') {
            if (i >= n)
                break;
            const char d = t[i++];
            if (c == 'L' && d == 'F') {
                s.text += '\t';
                s.needsMnemo = true;
                s.previewVisible = true;
                started = false;
            } else if (c == 'V' && d == 'T') {
                s.previewVisible = true;
                if (!started)
                    s.needsMnemo = true;
                if (!s.running)
                    started = false;
            } else if (c == 'C' && d == 'R') {
                break;
            }
        }
    }
    return s;
}

namespace {

bool threeByteEscape(uint8_t letter)
{
    return letter == 'l' || letter == 'p' || letter == 's' || letter == 't' || letter == 'z';
}

// Walks the text bytes of a line's code up to its end mark, skipping the escape sequences.
template <typename F>
void forEachTextByte(std::string_view code, bool endsAtVT, F f)
{
    size_t i = 0;
    const size_t n = code.size();
    while (i < n) {
        const uint8_t b = uint8_t(code[i]);
        if (b == pc::CR || (endsAtVT && b == pc::VT))
            break;
        if (b == pc::ESC) {
            if (i + 1 >= n)
                break;
            i += threeByteEscape(uint8_t(code[i + 1])) ? 3 : 2;
            continue;
        }
        ++i;
        f(b);
    }
}

} // namespace

std::string plainLine(std::string_view code, const KeyMap& keys)
{
    std::string out;
    forEachTextByte(code, false, [&](uint8_t b) {
        if (b == pc::LF)
            out += '\t';
        else if (!(b == pc::VT || b == pc::FF || (b >= 176 && b <= 239)))
            out += char(keys.toAnsi(b));
    });
    return out;
}

std::string defaultEquivalent(std::string_view code, const KeyMap& keys)
{
    std::string out;
    forEachTextByte(code, true, [&](uint8_t b) {
        if (b == pc::LF)
            out += ' ';
        else if (b >= 32 && b < 176)
            out += char(keys.toAnsi(b));
    });
    size_t a = 0, e = out.size();
    while (a < e && uint8_t(out[a]) <= ' ')
        ++a;
    while (e > a && uint8_t(out[e - 1]) <= ' ')
        --e;
    return out.substr(a, std::min<size_t>(e - a, 12));
}

} // namespace kezo::inner
