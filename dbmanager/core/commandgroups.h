#pragma once
// The command groups table: the group "Standard" (number 0, key 0, always present), what may be deleted or
// renumbered, the command check before a post, the command groups section "IBIS" of the data set file and the
// command groups text file.
#include "common/core/bytes.h"
#include "common/core/devicecodetable.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/zpdio.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kezo::dkezo {

inline constexpr int kEventCount = 10;
inline constexpr int kMaxCommandGroupNumber = 999;
// A section event holds at most this many bytes (its length is one byte).
inline constexpr size_t kMaxEventBytes = 255;

// The ten events in the table's field order, which is also the order the section writes them in.
struct CommandEvent {
    const char* field; // "P01"
    uint8_t code;      // the field's digits read as hexadecimal
    int caption;       // text number of the editor's tab
};
const std::array<CommandEvent, kEventCount>& commandEvents();
// Index into commandEvents() of an event code; -1 when no event has it.
int eventIndex(unsigned code);
// The text file writes the events in this order (indexes into commandEvents()).
const std::array<int, kEventCount>& exportEventOrder();

// One group as the section and the text file carry it: Windows-1250 texts, lines per event in field order.
struct CommandGroup {
    int number = 0;
    std::string name;
    std::array<std::vector<std::string>, kEventCount> events;
    bool hasCommands() const; // some memo has a non-empty line
    bool operator==(const CommandGroup&) const = default;
};

// The bytes of one event as the section would hold them whole (without code and length): each line prepared as
// for every section (blanks, "h" and V16c "v" lines), converted with its "$" escapes, then CR. What the editor,
// the post and the generation count against the 255 bytes an event holds.
std::string eventSectionBytes(const std::vector<std::string>& lines, const DeviceCodeTable& table, bool v16c);
// The event's bytes as the section writes them: eventSectionBytes cut at 255. Escapes are converted before the
// cut, so it never falls inside one; a line cut short has no CR.
std::string encodeEventLines(const std::vector<std::string>& lines, const DeviceCodeTable& table, bool v16c);
// The event's lines take more than a section event holds, with the data module's code table and V16c option.
bool commandEventTooLong(const TDataMod& dm, const std::vector<std::string>& lines);
// What the post refuses: the event's lines take more than a section event holds and differ from what the current
// record stores. A long event stored before (imported, or before V16c) is left to the generation's question, so
// emptying the other events or leaving its memo unchanged is never refused.
bool commandEventRefused(const TDataMod& dm, int eventIndex, const std::vector<std::string>& lines);
// "007 - Arrival" and a line break in front of "Command group is too long"; without a number only the event.
std::string commandEventTooLongText(std::optional<int> number, int eventIndex);
// The lines of a section event's bytes: CR ends a line, bytes after the last CR are dropped. Bytes 0..31, "$",
// bytes without a character in the table and, with hexW, the byte after a line's "hW", become "$" and two
// upper-case hexadecimal digits.
std::vector<std::string> decodeEventLines(std::string_view bytes, const DeviceCodeTable& table, bool hexW);

// The editor's number and name boxes, which the table's rules make read-only and consult before an edit.
struct CommandGroupBoxes {
    std::function<bool()> numberHasFocus;
    std::function<void(bool readOnly)> setReadOnly;       // number and name
    std::function<void(bool readOnly)> setNumberReadOnly; // number only
};
void setCommandGroupBoxes(TDataMod& dm, CommandGroupBoxes boxes);

// Some trace row of some route refers to this group's key.
bool commandGroupUsedInTraces(TDataMod& dm, int key);
// Some trace row exists at all.
bool traceRowsExist(TDataMod& dm);

// Empties the eight memos of the Standard group that "deleting" it empties (not P06 and P16); the group stays.
void clearStandardGroup(TDataMod& dm);
// Empties the table and creates the Standard group again (key 0).
void deleteAllCommandGroups(TDataMod& dm);

void writeCommandGroupsSection(TDataMod& dm, ByteWriter& out);
void readCommandGroupsSection(TDataMod& dm, const SectionInput& in);
// Reads dm.fileName.
void importCommandGroupsText(TDataMod& dm);
// Writes dm.fileName; nothing when the table is empty.
void exportCommandGroupsText(TDataMod& dm);
// The next command groups import runs deleteAllCommandGroups first, once its file has opened (the editor's Read).
void deleteAllBeforeNextImport(TDataMod& dm);

// Installs the table rules, the text import and the section (called when the data module is made).
void installCommandGroups(TDataMod& dm);

} // namespace kezo::dkezo
