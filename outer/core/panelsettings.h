#pragma once
// gKEZO0's settings: "Params" (bits 0-1 equivalents mode, bit 6 vertical centring off, bit 7 save without
// confirming), "CodeTableTBK" and "CodeTable230" (the code table files in use), "FN1".."FN5" (recent files, newest
// first) and "Autoformat" (144 bytes: the default one-row table's 32 rows, then the two-row table's 16, each row
// font, spacing, shift). Read when the panel object is created, written when it is destroyed.
#include "common/core/asker.h"
#include "common/core/settingsstore.h"

#include <array>
#include <string>

namespace kezo::outer {

class PanelDatabase;

using RecentFiles = std::array<std::string, 5>;
inline constexpr size_t kAutoformatValueSize = 144;

// Creation steps 7-11. A code table file that does not exist is reported ("Nenalezen soubor $"), one too short is
// reported as damaged ("Chyba v souboru $"); both keep the built-in table and an empty path. A file that exists
// but cannot be opened is passed over silently. An "Autoformat" value of another size is ignored.
void readPanelSettings(PanelDatabase& db, const SettingsStore& store, RecentFiles& recent, Asker& asker);
// Destruction steps 1-4: the machine-scope key removed where it can be, then the values written.
void writePanelSettings(const PanelDatabase& db, SettingsStore& store, const RecentFiles& recent);

} // namespace kezo::outer
