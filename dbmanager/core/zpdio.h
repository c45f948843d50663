#pragma once
// Writing the database as a ZPD file or into an existing ZPF file, and reading such a file back, whole or one
// section, through the section writers and readers that the table families register.
#include "dbmanager/core/datamod.h"
#include "common/core/zpdfile.h"

#include <QString>
#include <functional>
#include <span>
#include <stdexcept>

namespace kezo::dkezo {

// What a section reader gets: the whole file, the file position of the section's first record (0 = the file has
// no such section) and the section's length for scaling the progress bar only.
struct SectionInput {
    std::span<const uint8_t> file;
    size_t filePos = 0;
    long length = 0;
    QString fileName;
};

// A section that cannot be read on; what() is the message for the user (UTF-8, naming the file).
class DamagedFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using SectionWriter = std::function<void(TDataMod&, ByteWriter&)>;
using SectionReader = std::function<void(TDataMod&, const SectionInput&)>;

// The section's writer and reader (either may be empty: nothing is written or read).
void registerSection(Section s, SectionWriter writer, SectionReader reader);
// What a table window's Read runs instead of emptying the section's table (a table that must keep a record).
using SectionEmptier = std::function<void(TDataMod&)>;
void registerSectionEmptier(Section s, SectionEmptier emptier);
// What is registered for the section (empty when nothing is): a data set section without a reader is reported
// when a file holding it is opened.
const SectionWriter& sectionWriter(Section s);
const SectionReader& sectionReader(Section s);
// The commands reader of a selector 13..17, reading the given section of a ZPD file.
void registerCommandsReader(int selector, Section s, SectionReader reader);

// Checks run before a generation when routes or duties have records; they may set storno.
using GenerationCheck = std::function<void(TDataMod&)>;
void setRouteCheck(GenerationCheck check);
void setTimeTableCheck(GenerationCheck check);

// Writes dm.fileName as a ZPD (fileType 3) or into the existing ZPF (fileType 2); the document's own file keeps
// the document's kind. The file is replaced as a whole when the generation completes, and becomes the document;
// a cancelled or failed generation leaves it as it was. Writing into the document's file is refused (message,
// storno set so the caller adds none) while the file holds sections this build could not read.
void generateDatabaseFile(TDataMod& dm, int selector);
// Reads dm.fileName whole (selAll) or one section into the open tables. False when the file was refused or a
// section found damaged: the message has been shown and the tables are as they were before the call. A whole
// read that succeeds makes the file the document (dm.document); a read of one section leaves the document's file
// name and kind in dm.fileName and dm.fileType afterwards.
bool readDatabaseFile(TDataMod& dm, int selector);
// As readDatabaseFile for one section, but empties the section's table first, once the file has opened and its
// header checked out (the tables' windows' Read command). A damaged section brings the emptied records back.
bool readDatabaseFileReplacing(TDataMod& dm, int selector);
// Open: New and a whole-file read as one unit. On success the file is the document (its name, kind and the
// sections this build cannot read, which were reported), the tables hold it and `modified` is clear. False when
// the file was refused or found damaged (message shown): tables, document, file name and kind, validity code
// and data version are all as they were before the call, so Save still writes the previous document.
bool openDataSetFile(TDataMod& dm, const QString& fileName);

// Registers the data set file with the data module.
void installDataSetFile(TDataMod& dm);

} // namespace kezo::dkezo
