#pragma once
// The staff tables inspectors, servicemen and drivers: their table rules, their sections of a ZPD file, their
// key-number text files and the infra numbering of inspectors. One design, applied to each member with its values.
#include "common/core/bytes.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/zpdio.h"

#include <functional>
#include <optional>
#include <string>

namespace kezo::dkezo {

inline bool isStaffTable(TableId id)
{
    return id == TableId::Revizor || id == TableId::Technik || id == TableId::Ridic;
}

// The number as questions show it: inspectors and servicemen "%4.4d", drivers "%5.5d".
std::string staffNumberText(TableId id, int number);
// The most digits the member's number box takes (4, drivers 5).
int staffNumberDigits(TableId id);
// The selector of the member's file operations.
int staffSelector(TableId id);

// The key the next inspector gets in infra mode; none once 00000000FFFF is used.
std::optional<std::string> nextInfraKey(TDataMod& dm);

// Told when reading an inspectors section has set the infra mode (the inspectors window shows or hides its key).
void setInfraListener(TDataMod& dm, std::function<void(bool infra)> listener);

void writeStaffSection(TDataMod& dm, TableId id, ByteWriter& out);
void readStaffSection(TDataMod& dm, TableId id, const SectionInput& in);
// Reads dm.fileName; the table is emptied first when emptyBeforeNextImport marked it (the window's Read).
void importStaff(TDataMod& dm, TableId id);
// Writes dm.fileName; nothing when the table is empty.
void exportStaff(TDataMod& dm, TableId id);
void DeleteAllInspectors(TDataMod& dm);

// Installs the table rules, the text imports and the sections (called when the data module is made).
void installStaff(TDataMod& dm);

} // namespace kezo::dkezo
