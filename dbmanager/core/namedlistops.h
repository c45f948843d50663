#pragma once
// The named-list tables lines, stops and destinations: their table rules, their sections of the data set file,
// their number-name text files, and the command deletion. One design, applied to each member with its values.
#include "common/core/bytes.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/namedlist.h"
#include "dbmanager/core/zpdio.h"

#include <functional>
#include <optional>
#include <string>

namespace kezo::dkezo {

// The number box of a member's window, which the stops and destinations rules consult before an edit.
struct NumberBox {
    std::function<bool()> hasFocus;
    std::function<void(bool readOnly)> setReadOnly;
};
void setNumberBox(TDataMod& dm, TableId id, NumberBox box);

// Told when a destinations section switches between three- and four-digit destinations (3 or 4), so that the
// main window keeps its digit setting in step.
void setDestinationDigitsListener(TDataMod& dm, std::function<void(int digits)> listener);

// A number as messages and the window show it: stops "%4.4d", lines and destinations three or four digits.
std::string namedListNumberText(const TDataMod& dm, TableId id, int number);
// The most characters the member's number box takes.
int namedListNumberDigits(const TDataMod& dm, TableId id);
// The text file variant the member reads and writes for this file name.
TextVariant namedListVariant(TableId id, const QString& fileName);

// A record with this name and command memo (lines joined by CR LF) fits the 16-bit length word of its
// data set record, written with the active code table and the v16c option.
bool namedListRecordFits(const TDataMod& dm, const QString& name, const QString& memo);

bool stopIsUsed(TDataMod& dm, int stopKey);
bool destinationIsUsed(TDataMod& dm, int destinationKey);
bool anyTraceRows(TDataMod& dm);
bool hasFourDigitDestinations(TDataMod& dm);

void writeNamedListSection(TDataMod& dm, TableId id, ByteWriter& out);
void readNamedListSection(TDataMod& dm, TableId id, const SectionInput& in);
void readNamedListCommands(TDataMod& dm, TableId id, const SectionInput& in);
// Writes dm.fileName; nothing when the table is empty.
void exportNamedList(TDataMod& dm, TableId id);
// Reads dm.fileName.
void importNamedList(TDataMod& dm, TableId id);
// The next import of this member empties the table first, once its file has opened (the window's Read).
void emptyBeforeNextImport(TDataMod& dm, TableId id);
// True once after emptyBeforeNextImport marked this table: the import empties it once its file has opened.
bool takeEmptyBeforeImport(TDataMod& dm, TableId id);
// Reads dm.fileName whole for a text import. False, with the message shown naming the file, when it cannot be
// opened or is larger than a text file of dKEZO can be (64 MB): such a file is refused before it is read.
bool readImportFile(TDataMod& dm, QByteArray& bytes);
// Reads dm.fileName whole for a text import of the table and then empties the table when the window's Read
// asked for it. False, with the message shown and the table untouched, when the file cannot be read.
bool openImportFile(TDataMod& dm, TableId id, QByteArray& bytes);
// scope 1: the current record, 2: every record.
void deleteNamedListCommands(TDataMod& dm, TableId id, int scope);
// The remembered answer of the last name question (1 yes, 2 no, 3 interrupt, 0 none).
int lastNameAnswer(const TDataMod& dm);

// Installs the table rules, the text imports and the sections (called when the data module is made).
void installNamedLists(TDataMod& dm);

} // namespace kezo::dkezo
