/*
 * Translates between panel code and its readable token text, and reads both forms for the TEXT
 * page and for plain text. The rules of a panel and editor are turned into a Grammar, which the
 * shared mnemo functions use to print, compile and check. readTextPage scans the token text itself
 * but takes its value ranges from the same Grammar. defaultEquivalent works on the raw bytes and
 * needs no Grammar.
 */
#include "inner/core/mnemo.h"

#include "common/core/mnemo.h"

#include <algorithm>

namespace kezo::inner {

namespace {

bool ffAllowed(const MnemoRules& r) { return r.fwVersion >= Fw209 && r.panelType == 0; }

// Feeds Compiled of the t token; what the checker refuses is set apart from it, in RefusedBefore
// and RefusedAfter.
bool modeCompiled(const MnemoRules& r)
{
    if (r.editor == MnemoEditor::Line)
        return false;
    if (r.editor == MnemoEditor::Destination && r.panelType == 2)
        return false;
    return true;
}

// gKEZO1's tokens: what the panel type, the firmware and the editor allow.
mnemo::Grammar grammar(const MnemoRules& r)
{
    using mnemo::Form;
    using mnemo::Token;
    // The exact opposite of ffAllowed, so l and p are refused wherever FF is not compiled. Change
    // the two conditions together.
    const bool noWindow = r.panelType != 0 || r.fwVersion < Fw209;
    mnemo::Grammar g;
    // readTextPage also takes CheckLo and CheckHi from this table, so a changed range alters the
    // TEXT page as well as the checker.
    g.Tokens = {
        Token{.Letter = 'b', .Kind = Form::EscBare},
        Token{.Letter = 'i', .Kind = Form::EscBare},
        Token{.Letter = 'm', .Kind = Form::Byte, .Code = pc::Spacing, .CheckHi = 15, .CompileHi = 15,
              .Error = ErrSpacing, .EscAlias = 0x20},
        Token{.Letter = 'f', .Kind = Form::Byte, .Code = pc::Font, .CheckHi = 15, .CompileHi = 15,
              .Error = ErrFont, .EscAlias = 0x50},
        // shifts are not the editors' own: their bytes are not printed
        Token{.Letter = 'y', .Kind = Form::Byte, .Code = 0xC0, .CheckHi = 31, .InLanguage = false},
        Token{.Letter = 's', .Kind = Form::Esc, .Code = 15, .CheckLo = 1, .CheckHi = r.panelLength, .CompileLo = 1,
              .CompileHi = r.panelLength, .Error = ErrColumn,
              .RefusedBefore = r.fwVersion == Fw200 && (r.panelType == 1 || r.panelType == 2)},
        Token{.Letter = 'l', .Kind = Form::Esc, .Code = 15, .CheckLo = 1, .CheckHi = 135, .CompileLo = 1,
              .CompileHi = 135, .Error = ErrWindow, .RefusedBefore = noWindow},
        Token{.Letter = 'p', .Kind = Form::Esc, .Code = 15, .CheckLo = 1, .CheckHi = 135, .CompileLo = 1,
              .CompileHi = 135, .Error = ErrWindow, .RefusedBefore = noWindow},
        Token{.Letter = 't', .Kind = Form::Esc, .Code = 16, .CheckHi = 3, .CompileHi = 3, .Error = ErrMode,
              .Compiled = modeCompiled(r), .RefusedBefore = r.editor == MnemoEditor::Line,
              .RefusedAfter = r.panelType == 2 && r.fwVersion != Fw212},
        Token{.Letter = 'z', .Kind = Form::Esc, .Code = 16, .CheckHi = 239, .CompileHi = 239, .Error = ErrDelay,
              .RefusedBefore = r.panelType == 2},
    };
    // The lambdas hold their own copy of the key map, so the Grammar does not refer back to r
    // after the return.
    const KeyMap keys = r.keys;
    g.ToAnsi = [keys](uint8_t b) { return keys.toAnsi(b); };
    g.ToPanel = [keys](uint8_t ch) { return keys.toPanel(ch); };
    g.FfCompiled = ffAllowed(r);
    g.LfRefused = r.panelType == 2 || r.editor == MnemoEditor::Line;
    g.FPassesOver = r.panelType != 0; // types 1 and 2 pass an F over without looking further
    g.CrAtEnd = true;
    g.HashWithoutDigitsStops = true;
    g.OtherRefused = true;
    return g;
}

} // namespace

std::vector<std::string> printMnemo(std::string_view code, const MnemoRules& rules)
{
    return mnemo::print(code, grammar(rules));
}

std::string joinMnemoRows(const std::vector<std::string>& rows) { return mnemo::joinRows(rows); }

std::string compileMnemo(std::string_view t, const MnemoRules& rules) { return mnemo::compile(t, grammar(rules)); }

int checkMnemo(std::string_view t, const MnemoRules& rules) { return mnemo::check(t, grammar(rules)); }

// One pass from left to right. `started` tells that quoted text has appeared on the current row or
// page. The state has room for a single font, spacing and column, so a code that follows text
// cannot be expressed in it and sets needsMnemo.
TextPageState readTextPage(std::string_view t, const MnemoRules& rules, int defaultFont, int defaultSpacing)
{
    const mnemo::Grammar g = grammar(rules);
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
            const mnemo::Number num = mnemo::readNumber(t, i);
            if (num.good() && mnemo::isCharCode(num.Value)) {
                const uint8_t a = rules.keys.toAnsi(uint8_t(num.Value));
                s.text += char(a);
                if (a == '@')
                    s.needsMnemo = true;
            }
        } else if (c == 'i') {
            s.inverted = true;
        } else if (c == 'b') {
            if (started)
                s.needsMnemo = true;
        } else if (const mnemo::Token* tok = g.find(c); tok && tok->Kind != mnemo::Form::EscBare) {
            // Set before the number is read, so a token with a bad value still marks the record
            // when it follows text.
            if (started)
                s.needsMnemo = true;
            const mnemo::Number num = mnemo::readNumber(t, i);
            // A rejected value leaves the state as it was. With panelLength 135, s135 is kept as
            // column 134 and s136 is dropped.
            if (!num.good() || num.Value < tok->CheckLo || num.Value > tok->CheckHi)
                continue;
            const int v = int(num.Value);
            switch (c) {
            case 'f': s.font = v; break;
            case 'm': s.spacing = v; break;
            case 's':
                s.column = v - 1;
                s.explicitColumn = true;
                break;
            case 't':
                // t1 switches running on and a later t does not switch it off. t0 hides the
                // preview until a later t, LF or VT shows it again.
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
                // While running, a VT leaves `started` set, so a code after it still counts as
                // following text.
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
            // The parameter byte has to be skipped with its letter: a value of 13 would otherwise
            // be taken for CR and end the walk.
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
    MnemoRules rules;
    rules.keys = keys;
    return mnemo::plainText(code, grammar(rules));
}

std::string defaultEquivalent(std::string_view code, const KeyMap& keys)
{
    std::string out;
    // Passing true ends the walk at the first VT, so later pages add nothing. Other control bytes
    // and the codes from 176 up, among them the spacing and font bytes, are left out.
    forEachTextByte(code, true, [&](uint8_t b) {
        if (b == pc::LF)
            out += ' ';
        else if (b >= 32 && b < 176)
            out += char(keys.toAnsi(b));
    });
    // The casts matter where char is signed: characters above 127 would compare as negative and be
    // trimmed like blanks. If nothing but blanks is there, a meets e and the result is empty.
    size_t a = 0, e = out.size();
    while (a < e && uint8_t(out[a]) <= ' ')
        ++a;
    while (e > a && uint8_t(out[e - 1]) <= ' ')
        --e;
    // The cut comes after the trimming, so leading blanks do not use up the 12 characters: "
    // Hlavni nadrazi" gives "Hlavni nadra".
    return out.substr(a, std::min<size_t>(e - a, 12));
}

} // namespace kezo::inner
