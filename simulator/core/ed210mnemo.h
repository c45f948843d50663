#pragma once
// The mnemo language of KEZ's text editor: KEZ's tokens over the shared mnemo engine. "s" compiles up to the
// panel's length, "l" and "p" up to column 224; "w" is checked from firmware index 2, "o" and "x" from index 3 and
// compiled only from index 4; "a" is printed and compiled but never accepted by the check.
#include "common/core/panelcodes.h"

#include <string>
#include <string_view>
#include <vector>

namespace kezo::kez {

class PanelDatabase;

struct Ed210MnemoRules {
    CodeMap Keys{};
    int FirmwareIndex = 5;
    int PanelLength = 224;
};
Ed210MnemoRules mnemoRules(const PanelDatabase& db);

// CodesToMnemo without the grid: one row per line of the code (Windows characters).
std::vector<std::string> CodesToMnemo(std::string_view code, const Ed210MnemoRules& rules);
// The text the compiler, the checker and the TEXT page read: rows joined, leading blanks removed.
std::string joinMnemoRows(const std::vector<std::string>& rows);
// Lenient compiler: what it cannot read it drops.
std::string MnemoToCodes(std::string_view text, const Ed210MnemoRules& rules);
// The grid compiled; a code that is not empty gets a CR when it lacks one.
std::string GridToCodes(const std::vector<std::string>& rows, const Ed210MnemoRules& rules);
// The first error of the grid text (0 when none); its message is string 350 + number.
int mnemoError(std::string_view text, const Ed210MnemoRules& rules);
// True when the grid has an error; `message` is then its text.
bool CheckMnemo(const std::vector<std::string>& rows, const Ed210MnemoRules& rules, std::string& message);

} // namespace kezo::kez
