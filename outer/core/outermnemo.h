#pragma once
// The mnemo language of gKEZO0's text editors: the readable token form of a record's panel code that the MNEMO
// page shows, one grid row per line (page) of the text. gKEZO0's tokens over the shared mnemo engine.
#include "common/core/fontset.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::outer {

class PanelDatabase;

// What decides gKEZO0's tokens: "o" and "x" need firmware "3.08", "w" (destination editor only) "2.15"; "s", "l"
// and "p" compile up to column 224, or 240 with the panel's S option.
struct OuterMnemoRules {
    CodeMap Keys{};
    bool Destination = false;
    int FwVersion = 4; // OuterFirmware
    bool FlagS = false;
};
OuterMnemoRules mnemoRules(const PanelDatabase& db, bool destination);

// Bytes -> grid rows (DataToMnemoGrid without the grid). Every token is preceded by a blank; a row ends after LF;
// CR ends the printing. `destination`: ESC "w" is the destination editor's command.
std::vector<std::string> printMnemo(std::string_view code, const CodeMap& keys, bool destination);

// The grid text that compiling, checking and the TEXT page read: rows joined, leading blanks removed.
std::string joinMnemoRows(const std::vector<std::string>& rows);

// Lenient compiler: what it cannot read it skips; the code ends with CR only where the text has "CR" (or a quote
// is left open).
std::string MnemoToCodes(std::string_view text, const OuterMnemoRules& rules);
// The grid compiled; a code that is not empty gets CR appended when it lacks one.
std::string MnemoGridToData(const std::vector<std::string>& rows, const OuterMnemoRules& rules);

// The first error of the grid (0 when none); its message is string 350 + number.
int mnemoError(std::string_view text, const OuterMnemoRules& rules);
// True when the grid has an error; `message` is then its text.
bool CheckMnemo(const std::vector<std::string>& rows, const OuterMnemoRules& rules, std::string& message);

// The characters of a record for text files: LF -> TAB, CR ends, commands and code bytes left out.
std::string PlainText(std::string_view code, const CodeMap& keys);

} // namespace kezo::outer
