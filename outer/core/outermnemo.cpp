/*
 * Builds the token table that drives the shared mnemo engine and wraps each engine operation
 * around it. Compiling and checking use the caller's OuterMnemoRules, normally taken from the
 * database by mnemoRules, so firmware and the S option shape their limits. Printing and plain text
 * need just the key table and, for printing, the editor kind. The grammar is rebuilt on each call,
 * so no state is kept here and a changed key table or firmware takes effect with the next rules
 * passed in.
 */
#include "outer/core/outermnemo.h"

#include "common/core/mnemo.h"
#include "common/core/outerconfig.h"
#include "common/core/outertext.h"
#include "common/core/panelcodes.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/strings.h"

namespace kezo::outer {

namespace {

mnemo::Grammar grammar(const OuterMnemoRules& r)
{
    using mnemo::Form;
    using mnemo::Token;
    using namespace mnemo;
    // Columns are 1-based and written + 15 in one byte.
    const int lastColumn = r.FlagS ? 240 : 224;
    // Checking and compiling have separate upper bounds: the check stops at 239 for s, l and p,
    // while the compiler follows the S option. With the offset of 15, column 1 becomes byte 16 and
    // column 240 becomes 255, the largest a byte can hold.
    const auto window = [&](char letter, int hi, int compileHi) {
        return Token{.Letter = letter, .Kind = Form::Esc, .Code = 15, .CheckLo = 1, .CheckHi = hi, .CompileLo = 1,
                     .CompileHi = compileHi, .Error = letter == 's' ? ErrColumn : ErrWindow};
    };
    const auto bare = [](char letter) { return Token{.Letter = letter, .Kind = Form::EscBare}; };
    // A gated letter stays in the table even when the firmware is too old; its flags then mark it
    // as refused and not compiled.
    const auto gated = [](char letter, bool allowed) {
        return Token{.Letter = letter, .Kind = Form::EscBare, .Compiled = allowed, .RefusedBefore = !allowed};
    };
    Grammar g;
    g.Tokens = {
        Token{.Letter = 'f', .Kind = Form::Byte, .Code = otext::FontBase, .CheckHi = 15, .CompileHi = 15,
              .Error = ErrFont, .EscAlias = 80},
        Token{.Letter = 'm', .Kind = Form::Byte, .Code = otext::SpacingBase, .CheckHi = 15, .CompileHi = 15,
              .Error = ErrSpacing, .EscAlias = 32},
        Token{.Letter = 'y', .Kind = Form::Byte, .Code = otext::ShiftBase, .CheckHi = 31, .CompileHi = 31,
              .Error = ErrShift, .EscAlias = 48},
        window('s', 239, lastColumn),
        window('l', 239, lastColumn),
        window('p', 239, lastColumn),
        window('h', 32, 32),
        window('d', 32, 32),
        Token{.Letter = 'z', .Kind = Form::Esc, .Code = 16, .CheckHi = 239, .CompileHi = 239, .Error = ErrDelay},
        // "a" is not examined by the check
        Token{.Letter = 'a', .Kind = Form::Esc, .Code = 16, .CompileHi = 239},
        bare('b'), bare('c'), bare('i'), bare('n'), bare('r'), bare('v'),
        gated('o', r.FwVersion >= Fw308),
        gated('x', r.FwVersion >= Fw308),
    };
    // Outside the destination editor "w" is no token at all, whereas "o" and "x" are listed for
    // both editors and merely gated.
    if (r.Destination)
        g.Tokens.push_back(gated('w', r.FwVersion >= Fw215));
    // Copied so that the two converters own their table: r may refer to a temporary, as it does
    // when printing.
    const CodeMap keys = r.Keys;
    g.ToAnsi = [keys](uint8_t b) { return keyToAnsi(keys, b); };
    g.ToPanel = [keys](uint8_t ch) { return ansiToKey(keys, ch); };
    return g;
}

// Firmware and S option keep the struct's defaults, since the printing callers have no database at
// hand. FlagS matters only to the compile bounds.
OuterMnemoRules printRules(const CodeMap& keys, bool destination)
{
    OuterMnemoRules r;
    r.Keys = keys;
    r.Destination = destination;
    return r;
}

} // namespace

OuterMnemoRules mnemoRules(const PanelDatabase& db, bool destination)
{
    OuterMnemoRules r;
    r.Keys = db.KeyTable;
    r.Destination = destination;
    r.FwVersion = db.Config.FwVersion;
    r.FlagS = db.FlagS;
    return r;
}

std::vector<std::string> printMnemo(std::string_view code, const CodeMap& keys, bool destination)
{
    return mnemo::print(code, grammar(printRules(keys, destination)));
}

std::string joinMnemoRows(const std::vector<std::string>& rows) { return mnemo::joinRows(rows); }

std::string MnemoToCodes(std::string_view text, const OuterMnemoRules& rules)
{
    return mnemo::compile(text, grammar(rules));
}

std::string MnemoGridToData(const std::vector<std::string>& rows, const OuterMnemoRules& rules)
{
    return mnemo::compileGrid(rows, grammar(rules));
}

int mnemoError(std::string_view text, const OuterMnemoRules& rules) { return mnemo::check(text, grammar(rules)); }

// The result is true for a faulty grid, not for a good one. Without an error `message` keeps its
// former content.
bool CheckMnemo(const std::vector<std::string>& rows, const OuterMnemoRules& rules, std::string& message)
{
    const int e = mnemoError(joinMnemoRows(rows), rules);
    if (e == mnemo::Ok)
        return false;
    message = resText(mnemo::kErrorTextBase + e);
    return true;
}

std::string PlainText(std::string_view code, const CodeMap& keys)
{
    return mnemo::plainText(code, grammar(printRules(keys, false)));
}

} // namespace kezo::outer
