#pragma once
// The destinations' equivalents exchanged with the on-board computer's data sets: read from the destinations
// section of a ZPF or ZPD (names become the stored equivalents of existing destinations) and written as the only
// section of a new ZPD or of an existing ZPF whose configuration part stays.
#include "common/core/asker.h"
#include "common/core/recordlimits.h"
#include "common/core/itemlist.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::outer {

class PanelDatabase;

// The equivalent a destination entry's text has: the stored one (after its last CR), else the automatic one.
std::string equivalentOfEntry(const PanelDatabase& db, std::string_view data);

// The destinations in the written order: (number, equivalent with its trailing blanks removed). By number: the
// list's order; by equivalent: Czech order without regard to case, equal equivalents by number. "XXXX" is left out.
std::vector<std::pair<int, std::string>> equivalentsOrder(const PanelDatabase& db, bool byEquivalent);

// The files. The ZPD: header with the data version in KZ100 code and byte 28 = 1 in the KZ230 mode, the section
// name record, the records (number, length, 0x80, the equivalent in device code, CR), 0xFFFF, and the end mark
// FF FF FF FF that the loader looks for before it appends; the header's length word excludes the mark. An
// equivalent too long for its record's length word refuses the file (443 naming its destination).
RecordBytes equivalentsZpd(const PanelDatabase& db, bool byEquivalent);
// The same section behind an existing ZPF's magic, length word and configuration part (offsets but the
// destinations' cleared, check word recomputed), refused as the ZPD. False when `existing` has no valid
// configuration part.
bool equivalentsZpf(const PanelDatabase& db, std::span<const uint8_t> existing, bool byEquivalent, RecordBytes& out);
// True when the ZPF's configuration part names sections (they are dropped by a write).
bool zpfHasSections(std::span<const uint8_t> existing);

// WriteEquivalentsToExport: ZPF by the name's extension, else ZPD. A ZPF must exist with a valid configuration
// part (421); one that holds sections asks 423 first (No writes nothing). The file is written through a save
// file (461 when it cannot be). A file the builders refuse is refused with their 443, nothing written. True when
// written (an empty list counts as written).
bool WriteEquivalentsToExport(const PanelDatabase& db, const std::string& path, bool byEquivalent, Asker& asker,
                              ProgressHost& host);

// ReadEquivalentsFromExport over bytes already read: every name of the destinations section becomes the stored
// equivalent of the destination of its number (none when it equals the automatic one); a destination the panel
// lacks asks 407 + 438 (Cancel ends); numbers the panel's destinations cannot have ask the bad-number question,
// an equivalent that would make the record pass its length word asks 443 + 438 (Yes leaves it, No ends).
// `unsorted`: some number is smaller than the one before it. False on a damaged file (416 or 415; what was read
// stays).
bool readEquivalents(PanelDatabase& db, std::string_view bytes, bool zpf, bool& unsorted, Asker& asker,
                     ProgressHost& host, const std::string& fileName = {});
bool ReadEquivalentsFromExport(PanelDatabase& db, const std::string& path, bool& unsorted, Asker& asker,
                               ProgressHost& host);

} // namespace kezo::outer
