#pragma once
// The mnemo language of gKEZO0's text editors: the readable token form of a record's panel code that the MNEMO
// page shows, one grid row per line (page) of the text.
#include "common/core/panelcodes.h"

#include <string>
#include <string_view>
#include <vector>

namespace kezo::outer {

class PanelDatabase;

// Bytes -> grid rows (DataToMnemoGrid without the grid). Every token is preceded by a blank; a row ends after LF;
// CR ends the printing. `destination`: ESC "w" is the destination editor's command.
std::vector<std::string> printMnemo(std::string_view code, const CodeMap& keys, bool destination);

// The grid text that compiling, checking and the TEXT page read: rows joined, leading blanks removed.
std::string joinMnemoRows(const std::vector<std::string>& rows);

} // namespace kezo::outer
