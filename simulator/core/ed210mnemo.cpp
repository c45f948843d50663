/*
 * Describes the editor's mnemo language as a token table and hands the work to the shared mnemo
 * engine. Printing, compiling and checking each build the table anew from the Ed210MnemoRules they
 * receive, so they agree only when given the same rules. The rules carry the key table, firmware
 * index and panel length of one panel.
 */
#include "simulator/core/ed210mnemo.h"

#include "common/core/mnemo.h"
#include "common/core/outertext.h"
#include "simulator/core/paneldatabase.h"
#include "simulator/core/strings.h"

namespace kezo::kez {

namespace {

// Each token has one range for the check and another for the compiler, and they may differ on
// purpose. A change to one of them does not carry over to the other.
mnemo::Grammar grammar(const Ed210MnemoRules& r)
{
    using mnemo::Form;
    using mnemo::Token;
    using namespace mnemo;
    // Columns and rows are 1-based and written + 15 in one byte.
    const auto window = [](char letter, int hi, int compileHi, int error) {
        // Column 1 is written as byte 16, and column 239, the highest the check allows, as 254, so
        // the value fits in one byte.
        return Token{.Letter = letter, .Kind = Form::Esc, .Code = 15, .CheckLo = 1, .CheckHi = hi, .CompileLo = 1,
                     .CompileHi = compileHi, .Error = error};
    };
    const auto bare = [](char letter) { return Token{.Letter = letter, .Kind = Form::EscBare}; };
    const auto gated = [](char letter, bool checked, bool compiled) {
        // The flag is the reverse of the argument: checked = false sets RefusedBefore. At firmware
        // index 3, 'o' and 'x' pass the check but have Compiled off; from 4 on both are allowed.
        return Token{.Letter = letter, .Kind = Form::EscBare, .Compiled = compiled, .RefusedBefore = !checked};
    };
    Grammar g;
    g.Tokens = {
        Token{.Letter = 'f', .Kind = Form::Byte, .Code = otext::FontBase, .CheckHi = 15, .CompileHi = 15,
              .Error = ErrFont, .EscAlias = 80},
        Token{.Letter = 'm', .Kind = Form::Byte, .Code = otext::SpacingBase, .CheckHi = 15, .CompileHi = 15,
              .Error = ErrSpacing, .EscAlias = 32},
        Token{.Letter = 'y', .Kind = Form::Byte, .Code = otext::ShiftBase, .CheckHi = 31, .CompileHi = 31,
              .Error = ErrShift, .EscAlias = 48},
        window('s', 239, std::min(r.PanelLength, 239), ErrColumn),
        window('l', 239, 224, ErrWindow),
        window('p', 239, 224, ErrWindow),
        window('h', 32, 32, ErrWindow),
        window('d', 32, 32, ErrWindow),
        Token{.Letter = 'z', .Kind = Form::Esc, .Code = 16, .CheckHi = 239, .CompileHi = 239, .Error = ErrDelay},
        // printed and compiled, refused by the check
        Token{.Letter = 'a', .Kind = Form::Esc, .Code = 16, .CompileHi = 239, .RefusedBefore = true},
        bare('b'), bare('c'), bare('i'), bare('n'), bare('r'), bare('v'),
        gated('w', r.FirmwareIndex >= 2, true),
        gated('o', r.FirmwareIndex >= 3, r.FirmwareIndex >= 4),
        gated('x', r.FirmwareIndex >= 3, r.FirmwareIndex >= 4),
    };
    g.HashWithoutDigitsStops = true;
    g.OtherRefused = true;
    // Captured by value in both converters, because they leave this function inside the returned
    // Grammar and must not refer to a local.
    const CodeMap keys = r.Keys;
    g.ToAnsi = [keys](uint8_t b) { return keyToAnsi(keys, b); };
    g.ToPanel = [keys](uint8_t ch) { return ansiToKey(keys, ch); };
    return g;
}

} // namespace

// Takes the values as they are now. Rules kept after the configuration changes would be out of
// date, so the editor asks for new ones at each use.
Ed210MnemoRules mnemoRules(const PanelDatabase& db)
{
    Ed210MnemoRules r;
    r.Keys = db.KeyTable;
    r.FirmwareIndex = db.firmwareIndex();
    r.PanelLength = db.Config.PanelLength;
    return r;
}

std::vector<std::string> CodesToMnemo(std::string_view code, const Ed210MnemoRules& rules)
{
    return mnemo::print(code, grammar(rules));
}

std::string joinMnemoRows(const std::vector<std::string>& rows) { return mnemo::joinRows(rows); }

std::string MnemoToCodes(std::string_view text, const Ed210MnemoRules& rules)
{
    return mnemo::compile(text, grammar(rules));
}

std::string GridToCodes(const std::vector<std::string>& rows, const Ed210MnemoRules& rules)
{
    return mnemo::compileGrid(rows, grammar(rules));
}

int mnemoError(std::string_view text, const Ed210MnemoRules& rules) { return mnemo::check(text, grammar(rules)); }

// Mind the sense of the result: true means an error was found. The rows are joined before
// checking, so the error applies to the whole text and not to one row. On success message is left
// as it was.
bool CheckMnemo(const std::vector<std::string>& rows, const Ed210MnemoRules& rules, std::string& message)
{
    const int e = mnemoError(joinMnemoRows(rows), rules);
    if (e == mnemo::Ok)
        return false;
    message = resText(mnemo::kErrorTextBase + e);
    return true;
}

} // namespace kezo::kez
