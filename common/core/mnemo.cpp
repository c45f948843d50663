/*
 * Translates between panel byte code and a readable token text, in both directions, driven by a
 * Grammar. print walks the bytes and feeds a RowPrinter, which collects the rows; compileGrid
 * joins such rows, compiles them and sees to the closing CR. check scans the same kind of text on
 * its own and compile does not consult it, so a text with errors still compiles, less the parts
 * that cannot be read. No state is kept between calls.
 */
#include "common/core/mnemo.h"

#include <climits>

namespace kezo::mnemo {

namespace {

constexpr uint8_t LF = 0x0A, VT = 0x0B, FF = 0x0C, CR = 0x0D, ESC = 0x1B;

// Builds the rows of print. A quote opens at the first character and is closed by the next token,
// so neighbouring characters share one quote: A, B, LF gives " 'AB' LF".
class RowPrinter {
public:
    void token(const std::string& t)
    {
        m_row += m_quote ? "' " : " ";
        m_quote = false;
        m_row += t;
    }
    void token(char letter, int value) { token(std::string(1, letter) + std::to_string(value)); }
    void character(uint8_t ch)
    {
        if (!m_quote) {
            m_row += " '";
            m_quote = true;
        }
        m_row += char(ch);
    }
    void endRow()
    {
        m_rows.push_back(m_row);
        m_row.clear();
    }
    std::vector<std::string> finish()
    {
        // Text after the last LF has no row end of its own and would be lost without this.
        if (!m_row.empty())
            endRow();
        return std::move(m_rows);
    }

private:
    std::vector<std::string> m_rows;
    std::string m_row;
    bool m_quote = false;
};

// Byte tokens are left out because their letter never stands behind an ESC in the code. The first
// match wins; null means the grammar has no such command.
const Token* escToken(const Grammar& g, uint8_t letter)
{
    for (const Token& t : g.Tokens)
        if (t.InLanguage && t.Kind != Form::Byte && uint8_t(t.Letter) == letter)
            return &t;
    return nullptr;
}

bool onlyBlanks(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// After VT only "CR" may follow.
int checkAfterVt(std::string_view rest)
{
    // Blanks are dropped first, so "C R" passes as CR. "LF" gives ErrMissingCr, while "CR LF"
    // contains a CR but is not just that, and gives ErrAfterEnd.
    std::string s;
    for (char c : rest)
        if (c != ' ')
            s += c;
    if (s == "CR")
        return Ok;
    return s.find("CR") == std::string::npos ? ErrMissingCr : ErrAfterEnd;
}

// Callers check the range first, since the sum is cut to one byte here. An Esc token with Code 32
// and value 5 becomes ESC, the letter, 37; EscBare ignores the value.
void append(std::string& out, const Token& t, long long v)
{
    switch (t.Kind) {
    case Form::Byte: out += char(t.Code + v); break;
    case Form::Esc:
        out += char(ESC);
        out += t.Letter;
        out += char(v + t.Code);
        break;
    case Form::EscBare:
        out += char(ESC);
        out += t.Letter;
        break;
    }
}

} // namespace

const Token* Grammar::find(char letter) const
{
    for (const Token& t : Tokens)
        if (t.InLanguage && t.Letter == letter)
            return &t;
    return nullptr;
}

// Moves `i` past the whole digit run even after an overflow, so that scanning resumes behind the
// number; without digits `i` stays put. Accumulation stops once the value exceeds INT_MAX, which
// keeps Value far inside long long.
Number readNumber(std::string_view t, size_t& i)
{
    Number n;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        n.Digits = true;
        if (!n.Overflow) {
            n.Value = n.Value * 10 + (t[i] - '0');
            n.Overflow = n.Value > INT_MAX;
        }
        ++i;
    }
    return n;
}

std::vector<std::string> print(std::string_view code, const Grammar& g)
{
    RowPrinter p;
    const size_t n = code.size();
    size_t i = 0;
    while (i < n) {
        const uint8_t b = uint8_t(code[i++]);
        if (b == LF) {
            p.token("LF");
            p.endRow();
        } else if (b == CR) {
            p.token("CR");
            p.endRow();
            return p.finish();
        } else if (b == VT) {
            p.token("VT");
        } else if (b == FF) {
            p.token("FF");
        } else if (b == ESC) {
            // A command cut off by the end of the code is dropped; the rows built so far are still
            // returned.
            if (i >= n)
                break;
            const uint8_t letter = uint8_t(code[i++]);
            if (const Token* t = escToken(g, letter)) {
                if (t->Kind == Form::EscBare) {
                    p.token(std::string(1, t->Letter));
                } else {
                    if (i >= n)
                        break;
                    // Reverses the offset of append: with Code 32 the byte 37 prints as 5.
                    p.token(t->Letter, int(uint8_t(code[i++])) - t->Code);
                }
                continue;
            }
            // With EscAlias 65 and CheckHi 3, ESC 67 prints the token with number 2.
            for (const Token& t : g.Tokens)
                if (t.InLanguage && t.EscAlias && letter >= t.EscAlias && letter <= t.EscAlias + t.CheckHi) {
                    p.token(t.Letter, letter - t.EscAlias);
                    break;
                }
            // any other command goes with its ESC
        } else if (b == 0x27) {
            p.token("#39"); // an apostrophe cannot stand in a quote
        } else {
            // There is no break in this loop, so where ranges overlap the last token wins.
            // InLanguage is tested only afterwards, so that bytes of a token outside the language
            // vanish instead of printing as characters.
            const Token* byteToken = nullptr;
            for (const Token& t : g.Tokens)
                if (t.Kind == Form::Byte && b >= t.Code && b <= t.Code + t.CheckHi)
                    byteToken = &t;
            if (byteToken) {
                if (byteToken->InLanguage)
                    p.token(byteToken->Letter, b - byteToken->Code);
                continue;
            }
            const uint8_t ch = g.ToAnsi(b);
            if (ch == '@')
                p.token("#" + std::to_string(b));
            else
                p.character(ch);
        }
    }
    return p.finish();
}

// Nothing is put between the rows: "#6" followed by a row "5" reads as "#65". Rows from print
// start with a blank, which keeps their tokens apart.
std::string joinRows(const std::vector<std::string>& rows)
{
    std::string all;
    for (const auto& r : rows)
        all += r;
    size_t k = 0;
    // The cast keeps Windows-1250 letters above 127 from counting as negative, and so as blanks,
    // where char is signed.
    while (k < all.size() && uint8_t(all[k]) <= ' ')
        ++k;
    return all.substr(k);
}

std::string compile(std::string_view t, const Grammar& g)
{
    std::string out;
    size_t i = 0;
    const size_t n = t.size();
    while (i < n) {
        const char c = t[i++];
        if (c == '\'') {
            const size_t close = t.find('\'', i);
            const size_t end = close == std::string_view::npos ? n : close;
            for (size_t k = i; k < end; ++k)
                out += char(g.ToPanel(uint8_t(t[k])));
            // An unclosed quote takes in the rest of the text, so the code ends here with a CR
            // whatever CrAtEnd says.
            if (close == std::string_view::npos) {
                out += char(CR);
                return out;
            }
            i = close + 1;
        } else if (c == '#') {
            const Number num = readNumber(t, i);
            if (num.good() && isCharCode(num.Value))
                out += char(num.Value);
        } else if (const Token* tok = g.find(c)) {
            // The grammar's letters are tried before LF, VT, FF and CR. If it has a letter F, "FF"
            // is read as that letter twice and not as a form feed; check uses the same order.
            if (tok->Kind == Form::EscBare) {
                if (tok->Compiled)
                    append(out, *tok, 0);
                continue;
            }
            const Number num = readNumber(t, i);
            if (!num.good() || num.Value < tok->CompileLo || num.Value > tok->CompileHi || !tok->Compiled)
                continue;
            append(out, *tok, num.Value);
        } else if (c == 'L' || c == 'V' || c == 'F' || c == 'C') {
            if (i >= n)
                break;
            // The second character is used up even when the pair is unknown, so "LX" loses both.
            const char d = t[i++];
            if (c == 'L' && d == 'F') {
                out += char(LF);
            } else if (c == 'V' && d == 'T') {
                out += char(VT);
            } else if (c == 'F' && d == 'F') {
                if (g.FfCompiled)
                    out += char(FF);
            } else if (c == 'C' && d == 'R') {
                out += char(CR);
                return out;
            }
        }
        // anything else is skipped
    }
    // Reached only when neither a CR nor an unclosed quote has ended the code above.
    if (g.CrAtEnd)
        out += char(CR);
    return out;
}

// Returns at the first hard error, but a missing number only sets `pending`, which is reported if
// the text otherwise ends properly. Where a bare "#" does not stop the scan, "# CR" gives
// ErrNumber and "# ' CR" gives ErrUnclosed.
int check(std::string_view t, const Grammar& g)
{
    int pending = Ok; // a bad number waits for a later error to replace it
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
            if (!num.Digits) {
                if (g.HashWithoutDigitsStops)
                    return ErrUnknown;
                pending = ErrNumber;
                continue;
            }
            // Codes 176 to 239 are refused here too, not just those below 32 or above 255.
            if (num.Overflow || !isCharCode(num.Value))
                return ErrCharCode;
        } else if (const Token* tok = g.find(c)) {
            if (tok->RefusedBefore)
                return ErrUnknown;
            if (tok->Kind == Form::EscBare || tok->Error == Ok)
                continue;
            const Number num = readNumber(t, i);
            if (!num.Digits) {
                pending = ErrNumber;
                continue;
            }
            // Tested after the digits, so a letter without a number still counts as ErrNumber.
            if (tok->RefusedAfter)
                return ErrUnknown;
            // a run too long to hold lies beyond every range, as any other number too large
            if (num.Overflow || num.Value < tok->CheckLo || num.Value > tok->CheckHi)
                return tok->Error;
        } else if (c == 'F' && g.FPassesOver) {
            // passed over
        } else if (c == 'L' || c == 'V' || c == 'F' || c == 'C') {
            if (i >= n)
                return ErrUnknown;
            const char d = t[i++];
            if (c == 'L' && d == 'F') {
                if (g.LfRefused)
                    return ErrUnknown;
            } else if (c == 'V' && d == 'T') {
                // VT ends the scan: checkAfterVt judges all that follows, and a pending number
                // error shows only if that is in order.
                const int e = checkAfterVt(t.substr(i));
                return e != Ok ? e : pending;
            } else if (c == 'F' && d == 'F') {
                // a form feed; the grammar decides whether it is compiled
            } else if (c == 'C' && d == 'R') {
                return onlyBlanks(t.substr(i)) ? pending : ErrAfterEnd;
            } else {
                return ErrUnknown;
            }
        } else if (g.OtherRefused) {
            return ErrUnknown;
        }
    }
    // Without a CR or VT the loop runs out, for an empty text as well, and this error replaces a
    // pending one.
    return ErrMissingCr;
}

std::string plainText(std::string_view code, const Grammar& g)
{
    std::string out;
    size_t i = 0;
    const size_t n = code.size();
    while (i < n) {
        const uint8_t b = uint8_t(code[i]);
        if (b == CR)
            break;
        if (b == ESC) {
            if (i + 1 >= n)
                break;
            const Token* t = escToken(g, uint8_t(code[i + 1]));
            // An Esc token has a value byte to skip; bare and unknown commands are taken as two
            // bytes, as in print. `i` may pass the end, which just stops the loop.
            i += (t && t->Kind == Form::Esc) ? 3 : 2;
            continue;
        }
        ++i;
        if (b == LF)
            out += '\t';
        else if (!(b == VT || b == FF || (b >= 0xB0 && b <= 0xEF)))
            out += char(g.ToAnsi(b));
    }
    return out;
}

std::string compileGrid(const std::vector<std::string>& rows, const Grammar& g)
{
    std::string code = compile(joinRows(rows), g);
    // compile may already have written the CR, so it is not doubled; empty code stays empty.
    if (!code.empty() && code.back() != '\r')
        code += '\r';
    return code;
}

} // namespace kezo::mnemo
