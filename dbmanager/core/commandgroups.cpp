/*
 * Holds the command groups' edit rules, their binary section and their text form.
 * installCommandGroups resets the module's state, hooks the rules onto TablePovely and registers
 * the import and section functions, so it must come before setCommandGroupBoxes, whose boxes it
 * would wipe. Writing and exporting first load the groups into CommandGroup values; reading and
 * importing fill the same type and end in storeGroup. Events travel as lists of lines, indexed by
 * position in kEvents; eventSectionBytes turns them into device bytes and decodeEventLines turns
 * them back. The loops over groups stop once dm.storno is set.
 */
#include "dbmanager/core/commandgroups.h"

#include "common/core/asker.h"
#include "dbmanager/core/commandgroupstrings.h"
#include "dbmanager/core/namedlist.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/strings.h"
#include "dbmanager/core/tablewalk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace kezo::dkezo {

namespace {

// Texts
constexpr int kStandardName = 99;
constexpr int kYes = 109;
constexpr int kNo = 110;
constexpr int kCommandGroupsTitle = 202;
constexpr int kAccessDenied = 500;
constexpr int kRow = 549;
constexpr int kDamagedSection = 1403;
constexpr int kCannotWrite = 1405;
constexpr int kUsedNoDelete = 1810;
constexpr int kReallyDelete = 1811;
constexpr int kStandardNoRenumber = 1812;
constexpr int kUsedNoRenumber = 1813;
constexpr int kNumberError = 1814;
constexpr int kNumberExists = 1815;
constexpr int kNameExists = 1816;
constexpr int kUnknownEvent = 1817;
constexpr int kSavingTitle = 1818;
constexpr int kTooLong = 1820;
constexpr int kTooLongCut = 1821;
constexpr int kNumberShown = 1890;

constexpr uint16_t kGroupsEnd = 0xFFFF;
constexpr uint8_t kEventsEnd = 0xFF;
constexpr size_t kNameBytes = 12;
constexpr int kStandardKey = 0;
// The events "deleting" the Standard group empties: all but "Before arrival" and "Before terminal".
constexpr int kClearedEvents = 8;

// The position here is the event index used in CommandGroup::events, in the column order of the
// queries, in exportEventOrder and in kClearedEvents, which takes the first eight. Moving an entry
// changes all of these.
const std::array<CommandEvent, kEventCount> kEvents = {{
    {"P01", 0x01, 1800},
    {"P02", 0x02, 1801},
    {"P03", 0x03, 1802},
    {"P04", 0x04, 1803},
    {"P05", 0x05, 1804},
    {"P11", 0x11, 1805},
    {"P22", 0x22, 1806},
    {"P25", 0x25, 1807},
    {"P06", 0x06, 1808},
    {"P16", 0x16, 1809},
}};

// Kept for each data module. clearingStandardGroup lets one edit past beforeEdit,
// deleteAllBeforeImport is used up by the next text import, and boxes holds the window's
// callbacks, which may be unset.
struct State {
    bool clearingStandardGroup = false;
    bool deleteAllBeforeImport = false;
    CommandGroupBoxes boxes;
};

std::map<const TDataMod*, State>& states()
{
    static std::map<const TDataMod*, State> m;
    return m;
}

// Creates a default entry on first use. std::map keeps its elements in place, so a reference from
// here stays valid when another module is added.
State& state(const TDataMod& dm)
{
    return states()[&dm];
}

QString tableName()
{
    return tableDef(TableId::Povely).name;
}

std::string number3(int number)
{
    return numberText(number, 3).toStdString();
}

// "007 - Arrival"; without a number only the event.
std::string commandEventPlace(std::optional<int> number, int eventIndex)
{
    return (number ? number3(*number) + " - " : std::string()) + cgText(kEvents[size_t(eventIndex)].caption);
}

std::string rowText(int row)
{
    return cgFormat(kRow, std::to_string(row));
}

// Scales done to 0..progressMax: 5 of 20 with a progressMax of 200 gives 50. A total of 0 is
// skipped, as it would divide by zero.
void stepProgress(TDataMod& dm, long done, long total)
{
    if (total <= 0)
        return;
    dm.progress().progressStep(int(std::clamp<long>(done * dm.progressMax / total, 0, dm.progressMax)));
}

// Columns come in kEvents order, so the queries that put them after Cislo and Jmeno find event i
// in column 2 + i.
QString memoColumns()
{
    QStringList cols;
    for (const CommandEvent& e : kEvents)
        cols << QStringLiteral("\"%1\"").arg(QLatin1String(e.field));
    return cols.join(", ");
}

// Every group in number order, whatever order the window shows.
std::vector<CommandGroup> loadGroups(TDataMod& dm)
{
    std::vector<CommandGroup> out;
    QSqlQuery q(dm.database());
    if (!q.exec(QStringLiteral("SELECT \"Cislo\", \"Jmeno\", %1 FROM \"%2\" ORDER BY \"Cislo\"")
                    .arg(memoColumns(), tableName())))
        throw DbError(q.lastError().text().toStdString());
    while (q.next()) {
        CommandGroup g;
        g.number = q.value(0).toInt();
        g.name = toFileText(q.value(1));
        for (int i = 0; i < kEventCount; ++i)
            g.events[size_t(i)] = memoLines(q.value(2 + i));
        out.push_back(std::move(g));
    }
    return out;
}

// The stored memos of the group with this number; nothing when there is none.
std::optional<CommandGroup> storedGroup(TDataMod& dm, int number)
{
    QSqlQuery q(dm.database());
    q.prepare(QStringLiteral("SELECT \"Cislo\", \"Jmeno\", %1 FROM \"%2\" WHERE \"Cislo\" = ?")
                  .arg(memoColumns(), tableName()));
    q.addBindValue(number);
    if (!q.exec() || !q.next())
        return std::nullopt;
    CommandGroup g;
    g.number = number;
    g.name = toFileText(q.value(1));
    for (int i = 0; i < kEventCount; ++i)
        g.events[size_t(i)] = memoLines(q.value(2 + i));
    return g;
}

bool exists(TDataMod& dm, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(dm.database());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec() && q.next();
}

bool otherGroupNamed(TDataMod& dm, const std::string& name)
{
    return exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Jmeno\" = ? LIMIT 1").arg(tableName()),
                  {fromFileText(name)});
}

// The handlers refuse an action through abortSilently and rely on it not to return. beforePost and
// beforeDelete set modified only past their last check, so a refused action does not mark the data
// as changed.
void installRules(TDataMod& dm)
{
    Table& t = dm.TablePovely;
    TDataMod* d = &dm;
    t.onNewRecord = [d](Table& tab) {
        // Key 0 makes the new record the Standard group, with number 0 and its fixed name. The
        // callback gets false for other records, so that a lock set for the Standard group can be
        // lifted.
        const bool standard = tab.intValue("Ide") == kStandardKey;
        if (standard) {
            tab.setValue("Cislo", 0);
            tab.setValue("Jmeno", fromFileText(text(kStandardName)));
        }
        if (const auto& setReadOnly = state(*d).boxes.setReadOnly)
            setReadOnly(standard);
    };
    t.beforePost = [d](Table& tab) {
        // Records that the imports and the section reader store are taken as they are.
        if (d->reading)
            return;
        const QVariant number = tab.value("Cislo");
        for (int i = 0; i < kEventCount; ++i) {
            const QLatin1String field(kEvents[size_t(i)].field);
            const std::vector<std::string> lines = memoLines(tab.value(field));
            if (d->checkCommandMemo(lines))
                abortSilently();
            // Refused here rather than cut by the writer, which keeps 255 bytes of an event.
            if (commandEventRefused(*d, i, lines)) {
                d->asker().warn(commandEventTooLongText(
                    number.isNull() ? std::nullopt : std::optional<int>(number.toInt()), i));
                abortSilently();
            }
        }
        d->modified = true;
    };
    t.beforeDelete = [d](Table& tab) {
        const int key = tab.storedValue("Ide").toInt();
        const int number = tab.storedValue("Cislo").toInt();
        if (commandGroupUsedInTraces(*d, key)) {
            d->asker().warn(cgFormat(kUsedNoDelete, ""));
            abortSilently();
        }
        if (!d->asker().confirm(cgFormat(kReallyDelete, number3(number))))
            abortSilently();
        // The Standard group's record stays: its events are emptied in place, then the delete is
        // aborted. clearStandardGroup sets modified in that case.
        if (number == 0) {
            clearStandardGroup(*d);
            abortSilently();
        }
        d->modified = true;
    };
    t.beforeEdit = [d](Table& tab) {
        if (d->reading)
            return;
        State& st = state(*d);
        // Set by clearStandardGroup around its own edit. Without it, a number box holding the
        // focus would make that edit end in the warning below, and the group could not be emptied.
        // The flag is used up at once, so the next edit is checked again.
        if (st.clearingStandardGroup) {
            st.clearingStandardGroup = false;
            return;
        }
        // An edit begun in the number box is taken as a renumbering; others pass, as they do when
        // no callback is set.
        if (!st.boxes.numberHasFocus || !st.boxes.numberHasFocus())
            return;
        const int key = tab.intValue("Ide");
        if (key == kStandardKey) {
            d->asker().warn(cgFormat(kStandardNoRenumber, ""));
            abortSilently();
        }
        // Trace rows keep the key, so a renumbered group stays theirs; the user is only asked.
        if (commandGroupUsedInTraces(*d, key)) {
            const bool yes = d->asker().confirm(cgFormat(kUsedNoRenumber, ""));
            if (st.boxes.setNumberReadOnly)
                st.boxes.setNumberReadOnly(!yes);
            if (!yes)
                abortSilently();
        }
    };
}

// Stores one group: edits the record of that number or inserts one. The Standard group keeps its name.
void storeGroup(Table& t, bool existing, const CommandGroup& g, bool withName)
{
    if (existing) {
        if (!t.locate("Cislo", g.number) || !t.edit())
            return;
    } else if (!t.insert()) {
        return;
    }
    t.setValue("Cislo", g.number);
    if (withName && !(existing && g.number == 0))
        t.setValue("Jmeno", fromFileText(g.name));
    for (int i = 0; i < kEventCount; ++i)
        t.setValue(QLatin1String(kEvents[size_t(i)].field), memoFromLines(g.events[size_t(i)]));
    if (!t.post())
        t.cancel();
}

// Three characters and the terminator fill buf exactly: 0x0D becomes "$0D".
void appendEscape(std::string& out, uint8_t b)
{
    char buf[4];
    std::snprintf(buf, sizeof buf, "$%2.2X", unsigned(b));
    out += buf;
}

std::string trimRight(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

const std::array<CommandEvent, kEventCount>& commandEvents()
{
    return kEvents;
}

int eventIndex(unsigned code)
{
    for (int i = 0; i < kEventCount; ++i)
        if (kEvents[size_t(i)].code == code)
            return i;
    return -1;
}

// Entries are indexes into kEvents: the 8 in sixth place is P06, which so follows P05 in the file
// although it stands ninth in the table.
const std::array<int, kEventCount>& exportEventOrder()
{
    // P01, P02, P03, P04, P05, P06, P11, P22, P25, P16
    static const std::array<int, kEventCount> order = {0, 1, 2, 3, 4, 8, 5, 6, 7, 9};
    return order;
}

bool CommandGroup::hasCommands() const
{
    return std::any_of(events.begin(), events.end(), [](const auto& lines) { return memoTextSize(lines) != 0; });
}

// Gives the full, uncut bytes, so that callers can measure them against kMaxEventBytes. Lines that
// prepareCommandLine leaves empty add nothing, not even a CR; each other line ends in a CR, which
// decodeEventLines depends on.
std::string eventSectionBytes(const std::vector<std::string>& lines, const DeviceCodeTable& table, bool v16c)
{
    std::string out;
    for (const std::string& memoLine : lines) {
        const std::string line = prepareCommandLine(memoLine, v16c);
        if (line.empty())
            continue;
        out += tbkEncodeText(table, line);
        out += '\r';
    }
    return out;
}

// Cuts the bytes so that their count fits the section's single length byte. A line cut short loses
// its CR, and decodeEventLines leaves it out on reading.
std::string encodeEventLines(const std::vector<std::string>& lines, const DeviceCodeTable& table, bool v16c)
{
    std::string out = eventSectionBytes(lines, table, v16c);
    // Every escape converted to one byte already, so the cut never splits one.
    out.resize(std::min(out.size(), kMaxEventBytes));
    return out;
}

bool commandEventTooLong(const TDataMod& dm, const std::vector<std::string>& lines)
{
    return eventSectionBytes(lines, dm.codeTable, dm.v16c).size() > kMaxEventBytes;
}

// Only a changed event is refused: one already stored too long does not stop the user from saving
// other changes to the record.
bool commandEventRefused(const TDataMod& dm, int eventIndex, const std::vector<std::string>& lines)
{
    const QVariant stored = dm.TablePovely.storedValue(QLatin1String(kEvents[size_t(eventIndex)].field));
    return commandEventTooLong(dm, lines) && lines != memoLines(stored);
}

std::string commandEventTooLongText(std::optional<int> number, int eventIndex)
{
    return cgFormat(kTooLong, commandEventPlace(number, eventIndex) + "\r");
}

// Turns device bytes back into memo lines, writing $XX for those without a plain character. The
// dollar, 0x24, becomes "$24", so it cannot be taken for the start of an escape. With hexW, the
// byte right after an opening "hW" is escaped too: 0x41 there gives "hW$41", and the byte after it
// is decoded normally again.
std::vector<std::string> decodeEventLines(std::string_view bytes, const DeviceCodeTable& table, bool hexW)
{
    std::vector<std::string> lines;
    std::string line;
    for (const char c : bytes) {
        const uint8_t b = uint8_t(c);
        if (b == '\r') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        const uint8_t decoded = table.decode(b, DeviceCodeTable::kNoCode);
        if ((hexW && line == "hW") || b < 0x20 || b == '$' || decoded == DeviceCodeTable::kNoCode)
            appendEscape(line, b);
        else
            line += char(decoded);
    }
    return lines; // a line without its CR is left out
}

void setCommandGroupBoxes(TDataMod& dm, CommandGroupBoxes boxes)
{
    state(dm).boxes = std::move(boxes);
}

bool commandGroupUsedInTraces(TDataMod& dm, int key)
{
    return exists(dm,
                  QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"IdePovelu\" = ? LIMIT 1")
                      .arg(tableDef(TableId::Trasy).name),
                  {key});
}

bool traceRowsExist(TDataMod& dm)
{
    return exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(tableDef(TableId::Trasy).name), {});
}

// Empties the first eight events in place; the number, the name and the last two events stay. An
// edit in progress is dropped first, and nothing happens when no record has key 0.
void clearStandardGroup(TDataMod& dm)
{
    Table& t = dm.TablePovely;
    if (!t.isOpen())
        return;
    if (t.isEditing())
        t.cancel();
    if (t.intValue("Ide") != kStandardKey && !t.locate("Ide", kStandardKey))
        return;
    State& st = state(dm);
    st.clearingStandardGroup = true;
    const bool editing = t.edit();
    // Reset here as well, because beforeEdit returns without touching the flag while reading is
    // set.
    st.clearingStandardGroup = false;
    if (!editing)
        return;
    for (int i = 0; i < kClearedEvents; ++i)
        t.setValue(QLatin1String(kEvents[size_t(i)].field), QString());
    // The rules in beforePost can end the post with an exception; the edit is cancelled before it
    // travels on, so the table does not stay in editing.
    try {
        if (!t.post())
            t.cancel();
    } catch (...) {
        t.cancel();
        throw;
    }
    dm.modified = true;
}

// Leaves the table with a Standard group without events rather than with no record. The key
// counter goes back to 0 before the insert, as key 0 belongs to that group.
void deleteAllCommandGroups(TDataMod& dm)
{
    Table& t = dm.TablePovely;
    if (!t.isOpen())
        return;
    if (t.isEditing())
        t.cancel();
    t.emptyTable();
    dm.nextCommandGroupKey = 0;
    if (t.insert()) {
        t.setValue("Cislo", 0);
        t.setValue("Jmeno", fromFileText(text(kStandardName)));
        if (!t.post())
            t.cancel();
    }
    dm.modified = true;
}

// Writes the section name, then for each group with commands its two-byte number, its events as
// code, length and bytes, and 0xFF. 0xFFFF ends the groups, and two lists of names follow. Group 7
// with three bytes in P01 gives 07 00 01 03, the three bytes, FF. readCommandGroupsSection expects
// exactly this order, so both must change together. A lone group without commands writes nothing,
// not even the section name.
void writeCommandGroupsSection(TDataMod& dm, ByteWriter& out)
{
    const std::vector<CommandGroup> groups = loadGroups(dm);
    if (groups.empty() || (groups.size() == 1 && !groups.front().hasCommands()))
        return;
    writeSectionName(out, dm.tbkEncodeText(sectionInfo(Section::CommandGroups).name));
    const long total = long(groups.size()) * 2;
    long done = 0;
    for (const CommandGroup& g : groups) {
        if (dm.storno)
            return;
        stepProgress(dm, ++done, total);
        if (!g.hasCommands())
            continue;
        out.u16le(uint16_t(g.number));
        for (int i = 0; i < kEventCount; ++i) {
            const std::vector<std::string>& lines = g.events[size_t(i)];
            if (memoTextSize(lines) == 0)
                continue;
            std::string bytes = eventSectionBytes(lines, dm.codeTable, dm.v16c);
            if (bytes.size() > kMaxEventBytes) {
                // Stored before V16c was switched on, or read as it came: the user decides whether it is cut.
                dm.checkDialog().setCheckCaption(dm.operationTitle);
                if (!dm.askCheckQuestion(cgText(kTooLong), commandEventPlace(g.number, i) + " " +
                                                               cgFormat(kTooLongCut, std::to_string(bytes.size()))))
                    return;
                bytes = encodeEventLines(lines, dm.codeTable, dm.v16c);
            }
            out.u8(kEvents[size_t(i)].code);
            out.u8(uint8_t(bytes.size()));
            out.bytes(bytes);
        }
        out.u8(kEventsEnd);
    }
    out.u16le(kGroupsEnd);
    // Numbers up to 255 go into the first list with one byte, larger ones into the second with
    // two: 255 is written FF, 256 as 00 01. Group 0 is left out, since 0 ends both lists.
    auto writeNames = [&](bool wide) {
        for (const CommandGroup& g : groups) {
            if (g.number == 0 || (g.number > 255) != wide || g.name.empty() || !g.hasCommands())
                continue;
            std::string name = dm.codeTable.encodeText(g.name.substr(0, kNameBytes));
            // Shorter names are filled up with the encoded blank, as the reader takes 12 bytes for
            // a name whatever its length.
            name.resize(kNameBytes, char(dm.tbkEncode(' ')));
            if (wide)
                out.u16le(uint16_t(g.number));
            else
                out.u8(uint8_t(g.number));
            out.bytes(name);
            stepProgress(dm, ++done, total);
        }
    };
    writeNames(false);
    out.u8(0);
    writeNames(true);
    out.u16le(0);
}

// Parses groups and names first, then stores in two steps: the events through storeGroup, the
// names afterwards. A filePos of 0 means there is nothing to read.
void readCommandGroupsSection(TDataMod& dm, const SectionInput& in)
{
    if (in.filePos == 0)
        return;
    const std::string damaged = cgFormat(kDamagedSection, in.fileName.toStdString());
    // Turns a failed read into DamagedFile. It follows the reads directly, so no value from a file
    // that ended early is used.
    auto need = [&](bool ok) {
        if (!ok)
            throw DamagedFile(damaged);
    };

    // The whole section is read before anything is stored: a damaged one changes nothing.
    std::vector<CommandGroup> groups;
    std::vector<std::pair<int, std::string>> names;
    ByteReader r(in.file);
    need(r.seek(in.filePos));
    for (;;) {
        const uint16_t number = r.u16le();
        need(r.ok());
        if (number == kGroupsEnd)
            break;
        CommandGroup g;
        g.number = number;
        for (;;) {
            const uint8_t code = r.u8();
            need(r.ok());
            if (code == kEventsEnd)
                break;
            const uint8_t length = r.u8();
            std::string bytes;
            // The bytes are taken before the code is looked up, so an unknown event is skipped
            // whole and the next code is read from the right place.
            need(r.ok() && r.bytes(length, bytes));
            const int index = eventIndex(code);
            if (index < 0)
                continue; // an event this system does not know
            for (std::string& line : decodeEventLines(bytes, dm.codeTable, dm.hexW))
                g.events[size_t(index)].push_back(std::move(line));
        }
        groups.push_back(std::move(g));
    }
    for (const bool wide : {false, true}) {
        for (;;) {
            const int number = wide ? r.u16le() : r.u8();
            need(r.ok());
            if (number == 0)
                break;
            std::string bytes;
            need(r.bytes(kNameBytes, bytes));
            // One trailing blank is taken off the 12 bytes; any other blanks stay part of the name.
            std::string name = dm.codeTable.decodeText(bytes, kUnknownCharacter);
            if (!name.empty() && name.back() == ' ')
                name.pop_back();
            names.emplace_back(number, std::move(name));
        }
    }

    Table& t = dm.TablePovely;
    TableWalk walk(t);
    dm.progress().progressStart(dm.operationTitle + "  -  " + cgText(kCommandGroupsTitle));
    dm.checkDialog().setCheckCaption(dm.operationTitle);
    std::set<int> stored;
    long done = 0;
    const long total = long(groups.size() + names.size());
    for (const CommandGroup& g : groups) {
        if (dm.storno)
            return;
        stepProgress(dm, ++done, total);
        // The section's two-byte number can exceed the limit. The user either goes on without this
        // group or ends the read, which keeps the groups stored so far.
        if (g.number > kMaxCommandGroupNumber) {
            if (!dm.askCheckQuestion(cgText(kNumberError), cgFormat(kNumberShown, std::to_string(g.number))))
                return;
            continue;
        }
        const std::optional<CommandGroup> old = storedGroup(dm, g.number);
        // A Standard group without commands is overwritten without asking, since no commands would
        // be lost.
        if (old && !(g.number == 0 && !old->hasCommands())) {
            if (!dm.answerForAll(TableId::Povely).set && t.locate("Cislo", g.number))
                t.showCurrentNow();
            const TDataMod::Duplicate answer =
                dm.askDuplicate(TableId::Povely, 0, cgFormat(kNumberExists, number3(g.number)), "");
            if (answer == TDataMod::Duplicate::Interrupt)
                return;
            if (answer == TDataMod::Duplicate::Skip)
                continue;
        }
        storeGroup(t, old.has_value(), g, false);
        stored.insert(g.number);
    }
    // Names go only to the groups this read stored: a skipped group keeps its own.
    for (const auto& [number, name] : names) {
        if (dm.storno)
            return;
        stepProgress(dm, ++done, total);
        if (!stored.count(number) || !t.locate("Cislo", number) || !t.edit())
            continue;
        t.setValue("Jmeno", fromFileText(name));
        if (!t.post())
            t.cancel();
    }
}

void deleteAllBeforeNextImport(TDataMod& dm)
{
    state(dm).deleteAllBeforeImport = true;
}

// Collects one group at a time and stores it when the next number line or the end of the file
// comes. The columns are number, name, event code and command; a line opening with three TABs
// continues the current group. So 7, Gate, 01 and AB parted by TABs, then a line of four TABs and
// CD, give group 7 named Gate the lines AB and CD in P01.
void importCommandGroupsText(TDataMod& dm)
{
    State& st = state(dm);
    const bool deleteFirst = st.deleteAllBeforeImport;
    // Used up before the file is read, so the request does not carry over to a later import when
    // this one fails. The groups themselves are deleted only after the file has been read.
    st.deleteAllBeforeImport = false;

    QByteArray bytes;
    if (!readImportFile(dm, bytes))
        return;
    Table& t = dm.TablePovely;
    if (deleteFirst)
        deleteAllCommandGroups(dm);

    TableWalk walk(t);
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(dm.operationTitle + "  (" + QFileInfo(dm.fileName).fileName().toStdString() + ")");
    dm.checkDialog().setCheckCaption(dm.operationTitle);

    // Stores the collected group; false when the user interrupted.
    auto store = [&](const CommandGroup& g, int row) {
        const std::optional<CommandGroup> old = storedGroup(dm, g.number);
        if (old) {
            const TDataMod::AnswerForAll all = dm.answerForAll(TableId::Povely, 0);
            TDataMod::Duplicate answer = TDataMod::Duplicate::Overwrite;
            // A stored Standard group is overwritten unasked, unless an answer for all was given;
            // then it goes through askDuplicate like the others.
            if (all.set || g.number != 0) {
                if (!all.set && t.locate("Cislo", g.number))
                    t.showCurrentNow();
                answer = dm.askDuplicate(TableId::Povely, 0, cgFormat(kNumberExists, number3(g.number)),
                                         rowText(row));
            }
            if (answer == TDataMod::Duplicate::Interrupt)
                return false;
            if (answer == TDataMod::Duplicate::Overwrite)
                storeGroup(t, true, g, true);
            return true;
        }
        if (!g.name.empty() && otherGroupNamed(dm, g.name)) {
            // Slot 1 keeps the answer for equal names apart from slot 0, which serves equal
            // numbers. It is taken by reference, so the assignment below stores the answer in dm.
            TDataMod::AnswerForAll& all = dm.answerForAll(TableId::Povely, 1);
            int answer = all.answer;
            if (!all.set) {
                bool forAll = false;
                answer = dm.checkDialog().showCheckError(cgFormat(kNameExists, g.name), rowText(row), cgText(kYes),
                                                         cgText(kNo), true, forAll);
                // Closing the question is a No, as for the number question.
                if (answer == CheckDialog::Closed)
                    answer = CheckDialog::Second;
                if (forAll && answer != CheckDialog::Interrupt)
                    all = {true, answer};
            }
            if (answer == CheckDialog::Interrupt) {
                dm.storno = true;
                return false;
            }
            if (answer == CheckDialog::Second)
                return true;
        }
        storeGroup(t, false, g, true);
        return true;
    };

    std::optional<CommandGroup> group;
    int groupRow = 0;
    bool skipping = false;
    int eventCode = -1; // -1: none yet in this group
    int codeRow = 0;
    bool codeReported = false;
    // After the name or the three TABs: an event code up to the next TAB, then the command line.
    auto takeEvent = [&](std::string_view rest, int row) {
        // An empty code leaves eventCode as it was, so a line with only a command continues the
        // last event. A group must exist when this is called, as the command is added to it.
        const size_t tab = rest.find('\t');
        const std::string_view code = rest.substr(0, std::min(tab, rest.size()));
        if (!code.empty()) {
            // Hexadecimal digits only; anything else (or a value beyond any code) makes the code 0.
            unsigned value = 0;
            if (std::all_of(code.begin(), code.end(), [](char c) { return std::isxdigit(uint8_t(c)) != 0; }))
                std::from_chars(code.data(), code.data() + code.size(), value, 16);
            eventCode = int(value);
            codeRow = row;
            codeReported = false;
        }
        if (tab == std::string_view::npos)
            return;
        std::string_view command = rest.substr(tab + 1);
        command = command.substr(0, std::min(command.find('\t'), command.size()));
        if (command.empty())
            return;
        const int index = eventCode < 0 ? -1 : eventIndex(unsigned(eventCode));
        if (index < 0) {
            // One message for each code met, not one for each of its lines.
            if (!codeReported)
                dm.asker().warn(cgText(kUnknownEvent) + "\r" + rowText(eventCode < 0 ? row : codeRow));
            codeReported = true;
            return;
        }
        group->events[size_t(index)].emplace_back(command);
    };

    TextLineReader reader(std::string_view(bytes.constData(), size_t(bytes.size())));
    std::string line;
    while (!dm.storno && reader.next(line)) {
        const int row = reader.row();
        stepProgress(dm, long(reader.pos()), long(reader.size()));
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] != '\t') {
            if (group && !store(*group, groupRow))
                return;
            // Emptied before the new number is checked: after a bad number the group just stored
            // would otherwise be stored again at the next number line.
            group.reset();
            const size_t end = std::min(line.find_first_of("\t "), line.size());
            const std::string_view digits = std::string_view(line).substr(0, end);
            // At most four digits, so stoi cannot overflow: "0012" gives 12, while "12345" and
            // "7a" give -1 and lead to the question.
            const bool valid = !digits.empty() && digits.size() <= 4 &&
                               std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            const int number = valid ? std::stoi(std::string(digits)) : -1;
            if (number < 0 || number > kMaxCommandGroupNumber) {
                if (!dm.askCheckQuestion(cgText(kNumberError), rowText(row)))
                    return;
                skipping = true;
                continue;
            }
            skipping = false;
            group.emplace();
            group->number = number;
            groupRow = row;
            eventCode = -1;
            const size_t nameTab = line.find('\t', end);
            if (nameTab == std::string::npos)
                continue;
            const std::string_view rest = std::string_view(line).substr(nameTab + 1);
            const size_t nameEnd = std::min(rest.find('\t'), rest.size());
            group->name = trimRight(std::string(rest.substr(0, std::min(nameEnd, kNameBytes))));
            if (nameEnd < rest.size())
                takeEvent(rest.substr(nameEnd + 1), row);
            continue;
        }
        // Lines with fewer than three TABs at the start are passed over, as are those that follow
        // a refused number, up to the next valid one.
        if (skipping || !group || line.compare(0, 3, "\t\t\t") != 0)
            continue;
        takeEvent(std::string_view(line).substr(3), row);
    }
    if (group && !dm.storno)
        store(*group, groupRow);
}

// Builds the whole text in memory before writing it. A group's first event line carries number and
// name; later events have two TABs in their place, which importCommandGroupsText reads as the same
// group. A group without commands still gets a line, so its number and name are kept.
void exportCommandGroupsText(TDataMod& dm)
{
    Table& t = dm.TablePovely;
    if (!t.isOpen() || t.isEmpty())
        return;
    // An edit in progress is posted first, because loadGroups reads the database and not the open
    // record; a failed post ends the export.
    if (t.isEditing() && !t.post())
        return;
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure
    // before that keeps the old file.
    QSaveFile file(dm.fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        dm.asker().error(cgFormat(kAccessDenied, dm.fileName.toStdString()));
        return;
    }
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(cgText(kSavingTitle) + "  (" + QFileInfo(dm.fileName).fileName().toStdString() +
                                ")");
    dm.storno = false;
    const std::vector<CommandGroup> groups = loadGroups(dm);
    std::string out;
    long done = 0;
    for (const CommandGroup& g : groups) {
        if (dm.storno)
            break;
        std::string head = std::to_string(g.number) + "\t" + g.name;
        bool anyEvent = false;
        for (const int index : exportEventOrder()) {
            std::vector<std::string> lines = g.events[size_t(index)];
            // Empty lines are dropped because the import ignores an empty command, and
            // lines.front() below needs a line to exist.
            std::erase_if(lines, [](const std::string& l) { return l.empty(); });
            if (lines.empty())
                continue;
            char code[4];
            std::snprintf(code, sizeof code, "%02X", unsigned(kEvents[size_t(index)].code));
            out += head + "\t" + code + "\t" + lines.front() + "\r\n";
            // Four TABs leave the code column empty, so takeEvent adds the command to the event
            // above.
            for (size_t k = 1; k < lines.size(); ++k)
                out += "\t\t\t\t" + lines[k] + "\r\n";
            head = "\t\t";
            anyEvent = true;
        }
        if (!anyEvent)
            out += head + "\r\n";
        stepProgress(dm, ++done, long(groups.size()));
    }
    // A cancelled export leaves the previous file as it was.
    if (dm.storno) {
        file.cancelWriting();
        return;
    }
    file.write(out.data(), qint64(out.size()));
    if (!file.commit())
        dm.asker().error(cgFormat(kCannotWrite, dm.fileName.toStdString()));
}

void installCommandGroups(TDataMod& dm)
{
    // Starts from a fresh state, so nothing remains from an earlier module that had the same
    // address.
    states()[&dm] = State();
    installRules(dm);
    dm.registerTextImport(selCommandGroups, [](TDataMod& d) { importCommandGroupsText(d); });
    registerSection(
        Section::CommandGroups, [](TDataMod& d, ByteWriter& w) { writeCommandGroupsSection(d, w); },
        [](TDataMod& d, const SectionInput& in) { readCommandGroupsSection(d, in); });
    registerSectionEmptier(Section::CommandGroups, [](TDataMod& d) { deleteAllCommandGroups(d); });
}

} // namespace kezo::dkezo
