#pragma once
// gKEZO1's settings values: "Params" (bit 0 KZ100 equivalents, bit 7 save without confirming), "CodeTableTBK"
// (the .tbk file in use) and "FN1".."FN5" (recent files, newest first). Read when the panel object is created,
// written when it is destroyed.
#include "common/core/asker.h"
#include "common/core/settingsstore.h"

#include <array>
#include <cstdint>
#include <string>

namespace kezo::inner {

class PanelDatabase;

using RecentFiles = std::array<std::string, 5>;

// Steps 6-8 of creation: options from "Params", the KZ100 table from "CodeTableTBK" (a missing file is reported
// with message 466 and the built-in table stays), the recent files.
void readPanelSettings(PanelDatabase& db, const SettingsStore& store, RecentFiles& recent, Asker& asker);
// Destruction: "Params", "CodeTableTBK" (also when empty) and "FN1".."FN5".
void writePanelSettings(const PanelDatabase& db, SettingsStore& store, const RecentFiles& recent);

// Loads the first 128 bytes of a .tbk file as the KZ100 table; false (table unchanged) when the file cannot be
// read or is too short.
bool loadTbkTable(PanelDatabase& db, const std::string& path);

} // namespace kezo::inner
