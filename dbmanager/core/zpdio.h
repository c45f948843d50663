#pragma once
// Writing the database as a ZPD file or into an existing ZPF file, and reading such a file back, whole or one
// section, through the section writers and readers that the table families register.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/zpdfile.h"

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
// The commands reader of a selector 13..17, reading the given section of a ZPD file.
void registerCommandsReader(int selector, Section s, SectionReader reader);

// Checks run before a generation when routes or duties have records; they may set storno.
using GenerationCheck = std::function<void(TDataMod&)>;
void setRouteCheck(GenerationCheck check);
void setTimeTableCheck(GenerationCheck check);

// Writes dm.fileName as a ZPD (fileType 3) or into the existing ZPF (fileType 2). The file is replaced as a
// whole when the generation completes; a cancelled or failed generation leaves it as it was.
void generateDatabaseFile(TDataMod& dm, int selector);
// Reads dm.fileName whole (selAll) or one section into the open tables.
void readDatabaseFile(TDataMod& dm, int selector);
// As readDatabaseFile for one section, but empties the section's table first, once the file has opened and its
// header checked out (the tables' windows' Read command).
void readDatabaseFileReplacing(TDataMod& dm, int selector);

// Registers the data set file with the data module.
void installDataSetFile(TDataMod& dm);

} // namespace kezo::dkezo
