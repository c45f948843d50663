#pragma once
// Duties in and out of the database: the duties section "SLUZBY" and the ride-table section "TABULKA JIZD" of a
// ZPD/ZPF data set (written from the streams the time-table check builds), the duties section reader (long and
// short ride forms), and the duties text file in its line form (".jr", any extension but ".txt") and tab form
// (".txt") with its export and import.
#include "common/core/bytes.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/duties.h"
#include "dbmanager/core/zpdio.h"

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

namespace kezo::dkezo {

// ---- the duties section ----
inline constexpr uint32_t kLongRideForm = 0x800000; // bit 23 of the duty word
inline constexpr uint32_t kDutiesEnd = 0xFFFFFF;

// One ride as the long form carries it.
struct SectionRide {
    int line = 0, course = 0, route = 0;
    uint16_t firstTime = 0; // the ride index entry's first-time word
    uint32_t position = 0;  // low three bytes are written
};
// One duty record in the long form (duty word, length, rides, FFFF).
void writeDutyRecord(ByteWriter& out, int duty, const std::vector<SectionRide>& rides);

// The times of one ride read back: element 0 from the first-time word, elements 1..n-1 expanded from the ride
// table at the position. `incomplete` is the long form's flag (the short form has none); `zeroHead` tells that the
// table starts with its 128 zero bytes. Bytes past the table's end give no time.
TimeList rideTimesFromTable(std::span<const uint8_t> rideTable, bool zeroHead, int firstTime, bool incomplete,
                            uint32_t position, int n);

void writeDutiesSection(TDataMod& dm, ByteWriter& out);
void writeRideTableSection(TDataMod& dm, ByteWriter& out);
// Appends the section's duties; a damaged section throws DamagedFile (the read takes back what it stored).
void readDutiesSection(TDataMod& dm, const SectionInput& in);

// ---- the duties text file ----
enum class DutyTextForm { Line, Tab };
DutyTextForm dutyTextForm(const QString& fileName); // ".txt" (any case) is the tab form
// Writes dm.fileName; nothing when there are no duties. Only the masked duty while the editor's mask is down.
void exportDuties(TDataMod& dm);
// Reads dm.fileName (the import driver's duties import); empties the duties first, once the file has opened,
// when dutyFlags(dm).emptyBeforeImport is set.
void importDuties(TDataMod& dm);

// Registers the sections and the text import (called when the data module is made).
void installDutiesIO(TDataMod& dm);

} // namespace kezo::dkezo
