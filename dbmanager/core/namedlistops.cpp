/*
 * Moves the five named lists between their tables, data set sections and text files, and guards
 * what the user edits or deletes in them. installNamedLists hooks it all in: table rules, text
 * imports and section readers and writers, which share their code and differ by the Member entry
 * of the list. Reads and imports look for a number already in the table, ask what to do with it
 * and then store the record. Marks and callbacks for a data module are kept in a State found by
 * its address, and dm.storno stops the long loops.
 */
#include "dbmanager/core/namedlistops.h"

#include "common/core/asker.h"
#include "common/core/codepage.h"
#include "dbmanager/core/collation.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/tablewalk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_set>

namespace kezo::dkezo {

namespace {

// What a text file of dKEZO holds must fit a KZ100 data set (well under 1 MB); a file over 64 MB is far beyond
// that and is refused before it is read, as the data set reader refuses one.
constexpr qint64 kMaxTextFileSize = 64 * 1024 * 1024;

// What sets one list apart from the others. The int fields are text numbers for nlText and
// nlFormat, save the last two, which select the imports. The entries below are filled in by
// position, so a field added or moved here has to be added or moved in all five; the compiler
// cannot notice two swapped numbers.
struct Member {
    TableId id;
    Section section;
    int numberExists, nameExists, numberError, sectionTitle, commandsTitle, exportTitle;
    int deleteCommandsOne, deleteCommandsAll, deleteConfirm;
    int selector, commandsSelector;
    // Extra information and announcements: ZPD files only, the byte after "hW" always escaped by the section
    // reader, the section written in the window's order.
    bool zpdOnly = false;
};

const Member kLines{TableId::Linky, Section::Lines, 660, 661, 578, 663, 146, 664, 505, 510, 659,
                    selLines, selLineCommands};
const Member kStops{TableId::Zast, Section::Stops, 547, 550, 553, 200, 145, 624, 504, 509, 541,
                    selStops, selStopCommands};
const Member kDestinations{TableId::Cile, Section::Destinations, 556, 557, 558, 201, 144, 623, 503, 508, 542,
                           selDestinations, selDestinationCommands};
const Member kExtraInfo{TableId::MimInfo, Section::ExtraInfo, 657, 662, 681, 232, 147, 656, 506, 511, 654,
                        selExtraInfo, selExtraInfoCommands, true};
const Member kAnnouncements{TableId::HlasRev, Section::Announcements, 693, 694, 695, 427, 148, 692, 507, 512, 690,
                            selAnnouncements, selAnnouncementCommands, true};

// An id that is none of the other four gets the entry for lines, so call this only with a named
// list's id.
const Member& member(TableId id)
{
    switch (id) {
    case TableId::Zast: return kStops;
    case TableId::Cile: return kDestinations;
    case TableId::MimInfo: return kExtraInfo;
    case TableId::HlasRev: return kAnnouncements;
    default: return kLines;
    }
}

// The number in the delete-commands question of one record: lines and extra information three digits.
std::string deleteCommandsNumber(const TDataMod& dm, TableId id, int number);

struct State {
    std::map<TableId, NumberBox> numberBoxes;
    std::optional<TableId> emptyBeforeImport;
    int lastNameAnswer = 0;
    std::function<void(int)> digitsListener;
};

// Keyed by the module's address, and asking for an unknown module makes an empty entry.
// installNamedLists puts a fresh State there, which drops whatever an earlier module at the same
// address had left.
std::map<const TDataMod*, State>& states()
{
    static std::map<const TDataMod*, State> m;
    return m;
}

State& state(const TDataMod& dm)
{
    return states()[&dm];
}

// The width is a minimum: 7 at width 3 gives "007", but 1234 at width 3 stays "1234".
std::string digits(int number, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, number);
    return buf;
}

std::string utf8(std::string_view cp1250)
{
    return cp1250ToUtf8(cp1250);
}

bool exists(TDataMod& dm, const QString& sql, const QVariant& value)
{
    QSqlQuery q(dm.database());
    q.prepare(sql);
    q.addBindValue(value);
    return q.exec() && q.next();
}

// The limit for destinations follows the digits setting at the time of the call, so an import
// started after a switch to four digits accepts numbers up to 9999.
int maxImportNumber(const TDataMod& dm, TableId id)
{
    switch (id) {
    case TableId::Zast:
    case TableId::MimInfo:
    case TableId::HlasRev: return 9999;
    case TableId::Cile: return dm.maxCil;
    default: return 999;
    }
}

void stepProgress(TDataMod& dm, long done, long total)
{
    if (total <= 0)
        return;
    // With progressMax at 100, 50 of 200 gives step 25. The clamp keeps the bar in range when a
    // section's stated length is shorter than what was read.
    const long pos = std::clamp<long>(done * dm.progressMax / total, 0, dm.progressMax);
    dm.progress().progressStep(int(pos));
}

using Walk = TableWalk;

// Stores number, name and commands into the current record, which is being inserted or edited.
void storeRecord(Table& t, const TNamedListRecord& rec)
{
    t.setValue("Cislo", int(rec.number));
    t.setValue("Jmeno", fromFileText(rec.name));
    t.setValue("Povel", memoFromLines(rec.commands));
    // A record that cannot be posted is cancelled, which takes the table out of editing so that
    // the next record can be started.
    if (!t.post())
        t.cancel();
}

bool locateNumber(Table& t, int number)
{
    return t.locate("Cislo", number);
}

// Asked of the database first: moving the cursor rereads the table's order, which a read of thousands of new
// records should not do for each of them.
bool numberExists(const Table& t, int number)
{
    // The query comes back by reference and lives on after this call, so it is finished here once
    // the answer has been taken.
    QSqlQuery& q = t.query(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Cislo\" = ? LIMIT 1").arg(t.def().name),
                           {number});
    const bool found = q.next();
    q.finish();
    return found;
}

// Another record than the current one (being edited or inserted) has this number.
bool numberTakenByAnother(TDataMod& dm, const Table& t, int number)
{
    QSqlQuery q(dm.database());
    // "IS NOT" also compares with null. With "<>", a record that has no key yet would match no
    // row, and its duplicate number would go unseen.
    q.prepare(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Cislo\" = ? AND \"Ide\" IS NOT ? LIMIT 1")
                  .arg(t.def().name));
    q.addBindValue(number);
    q.addBindValue(t.value("Ide"));
    return q.exec() && q.next();
}

// The key of a record whose name equals the name exactly (the index on names ignores case).
std::optional<QVariant> exactNameKey(const Table& t, const QString& name)
{
    // The first comparison can use the index on names, the second keeps only the exact match.
    QSqlQuery& q = t.query(QStringLiteral("SELECT \"Ide\" FROM \"%1\" WHERE \"Jmeno\" = ? COLLATE %2 AND "
                                          "\"Jmeno\" = ? COLLATE BINARY LIMIT 1")
                               .arg(t.def().name, QLatin1String(textCollation())),
                           {name, name});
    std::optional<QVariant> key;
    if (q.next())
        key = q.value(0);
    // The key is copied out before this, as the query's values are gone once it is finished.
    q.finish();
    return key;
}

// The numbers and names a table held when a bulk store began, and those it stored since, read in one statement:
// the database is asked about a number or a name only when the table may hold it. Names another record gave up
// on Overwrite stay in, so a "maybe" is checked in the database; what the table holds is never missed.
class KnownRecords {
public:
    explicit KnownRecords(const Table& t)
    {
        QSqlQuery& q = t.query(QStringLiteral("SELECT \"Cislo\", \"Jmeno\" FROM \"%1\"").arg(t.def().name), {});
        while (q.next())
            add(q.value(0), q.value(1).toString());
    }
    // A number outside the table of flags gives "maybe", which sends the caller to the database.
    // Numbers from files are 16-bit and so lie inside the 65536 flags.
    bool mayHaveNumber(int number) const { return number < 0 || number >= kNumbers || m_numbers[size_t(number)]; }
    // Compares names exactly, letter case included, just as exactNameKey does, so a name ruled out
    // here could not be found there either.
    bool mayHaveName(const QString& name) const { return m_names.count(name) != 0; }
    void add(const QVariant& number, const QString& name)
    {
        if (!number.isNull() && number.toInt() >= 0 && number.toInt() < kNumbers)
            m_numbers[size_t(number.toInt())] = true;
        m_names.insert(name);
    }

private:
    static constexpr int kNumbers = 65536;
    std::vector<bool> m_numbers = std::vector<bool>(kNumbers);
    std::unordered_set<QString> m_names;
};

// Sets the checks that run before a post, a delete and, for two of the lists, an edit. A rule
// refuses by calling abortSilently after the user has been told or asked, so no second message
// follows.
void installRules(TDataMod& dm, TableId id)
{
    Table& t = dm.table(id);
    TDataMod* d = &dm;
    // Records stored by reads and imports (windows detached) are posted unchecked: the check is of what the
    // user typed into the window's command memo.
    t.beforePost = [d, id](Table& tab) {
        if (tab.controlsDisabled())
            return;
        // Said in the user's words before the unique index would refuse it, and the typed record stays.
        const QVariant number = tab.value("Cislo");
        if (!number.isNull() && numberTakenByAnother(*d, tab, number.toInt())) {
            d->asker().error(nlFormat(member(id).numberExists, namedListNumberText(*d, id, number.toInt())));
            abortSilently();
        }
        if (d->checkCommandMemo(memoLines(tab.value("Povel"))))
            abortSilently();
    };
    t.beforeDelete = [d, id](Table& tab) {
        const int number = tab.storedValue("Cislo").toInt();
        const int key = tab.storedValue("Ide").toInt();
        // Route rows point to a stop by its key, so deleting a stop in use would leave rows that
        // point to nothing. The same holds below for destinations and the Smery table.
        if (id == TableId::Zast && stopIsUsed(*d, key)) {
            d->asker().warn(nlFormat(539, ""));
            abortSilently();
        }
        if (id == TableId::Cile && destinationIsUsed(*d, key)) {
            d->asker().warn(nlFormat(554, ""));
            abortSilently();
        }
        // Lines are shown with three digits here even when their numbers may have four; the other
        // lists follow their own width.
        const std::string shown = id == TableId::Linky ? digits(number, 3) : namedListNumberText(*d, id, number);
        if (!d->asker().confirm(nlFormat(member(id).deleteConfirm, shown)))
            abortSilently();
    };
    // Only stops and destinations are referred to by other tables, so only they need the question
    // before an edit.
    if (id != TableId::Zast && id != TableId::Cile)
        return;
    t.beforeEdit = [d, id](Table& tab) {
        if (d->reading)
            return;
        // The question concerns a change of the number, so it is asked only while the number box
        // has the focus. With no box set, or a box without a focus test, editing goes on unasked.
        const auto it = state(*d).numberBoxes.find(id);
        if (it == state(*d).numberBoxes.end() || !it->second.hasFocus || !it->second.hasFocus())
            return;
        const int key = tab.intValue("Ide");
        const bool used = id == TableId::Zast ? stopIsUsed(*d, key) : destinationIsUsed(*d, key);
        if (!used)
            return;
        const bool yes = d->asker().confirm(nlFormat(id == TableId::Zast ? 540 : 546, ""));
        // The box follows the answer in both directions: No locks it, and a later Yes opens it
        // again.
        if (it->second.setReadOnly)
            it->second.setReadOnly(!yes);
        if (!yes)
            abortSilently();
    };
}

} // namespace

void setDestinationDigitsListener(TDataMod& dm, std::function<void(int digits)> listener)
{
    state(dm).digitsListener = std::move(listener);
}

namespace {
// The limit, the check on the field and the listener's view of the digits must change together, so
// switch through this function and not by setting maxCil alone. Any value but 4 means three
// digits.
void setDestinationDigits(TDataMod& dm, int digits)
{
    dm.maxCil = digits == 4 ? 9999 : 999;
    dm.TableCile.setFieldMax("Cislo", dm.maxCil);
    if (state(dm).digitsListener)
        state(dm).digitsListener(digits);
}

// The current record of a named-list table as its files hold it.
TNamedListRecord namedListRecord(const Table& t)
{
    TNamedListRecord rec;
    rec.number = uint16_t(t.intValue("Cislo"));
    rec.name = toFileText(t.value("Jmeno"));
    rec.commands = memoLines(t.value("Povel"));
    return rec;
}
} // namespace

namespace {
std::string deleteCommandsNumber(const TDataMod& dm, TableId id, int number)
{
    return id == TableId::Linky || id == TableId::MimInfo ? digits(number, 3) : namedListNumberText(dm, id, number);
}
} // namespace

// Replaces the box set earlier for the same list. Its functions are called later, from the rule
// before an edit, so what they refer to has to live that long.
void setNumberBox(TDataMod& dm, TableId id, NumberBox box)
{
    state(dm).numberBoxes[id] = std::move(box);
}

// Tries the record on a writer that is thrown away, so the answer comes from the same code and
// options as the real section. The number stays 0, because it takes two bytes whatever its value
// and is not part of the counted length.
bool namedListRecordFits(const TDataMod& dm, const QString& name, const QString& memo)
{
    TNamedListRecord rec;
    rec.name = toFileText(name);
    rec.commands = memoLines(memo);
    ByteWriter out;
    return writeNamedListRecord(out, rec, dm.codeTable, dm.v16c);
}

std::string namedListNumberText(const TDataMod& dm, TableId id, int number)
{
    return digits(number, namedListNumberDigits(dm, id));
}

// Any limit other than 999 counts as four digits, for destinations as well as for lines.
int namedListNumberDigits(const TDataMod& dm, TableId id)
{
    switch (id) {
    case TableId::Zast:
    case TableId::MimInfo:
    case TableId::HlasRev: return 4;
    case TableId::Cile: return dm.maxCil == 999 ? 3 : 4;
    default: return dm.maxLinka == 999 ? 3 : 4;
    }
}

// Lines, extra information and announcements carry commands whatever the file is called. For stops
// and destinations the extension decides: "a.TXT" has commands, "a.jr" has none.
TextVariant namedListVariant(TableId id, const QString& fileName)
{
    if (id == TableId::Linky || member(id).zpdOnly)
        return TextVariant::WithCommands;
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("txt") ? TextVariant::WithCommands
                                                                          : TextVariant::Plain;
}

bool stopIsUsed(TDataMod& dm, int stopKey)
{
    return exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Idezast\" = ? LIMIT 1")
                          .arg(tableDef(TableId::Trasy).name),
                  stopKey);
}

bool destinationIsUsed(TDataMod& dm, int destinationKey)
{
    return exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Idecil\" = ? LIMIT 1")
                          .arg(tableDef(TableId::Smery).name),
                  destinationKey);
}

bool anyTraceRows(TDataMod& dm)
{
    QSqlQuery q(dm.database());
    return q.exec(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(tableDef(TableId::Trasy).name)) && q.next();
}

bool hasFourDigitDestinations(TDataMod& dm)
{
    // A table that is not open has no such destinations as far as the caller is concerned, and the
    // database is not asked.
    if (!dm.TableCile.isOpen())
        return false;
    return exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Cislo\" > ? LIMIT 1")
                          .arg(tableDef(TableId::Cile).name),
                  999);
}

int lastNameAnswer(const TDataMod& dm)
{
    return states()[&dm].lastNameAnswer;
}

// Writes the section name, the records in the table's order and the end word. An empty or closed
// table adds nothing at all, not even the name.
void writeNamedListSection(TDataMod& dm, TableId id, ByteWriter& out)
{
    Table& t = dm.table(id);
    if (!t.isOpen() || t.isEmpty())
        return;
    Walk walk(t);
    // The order chosen here is the order of the records in the section. Lines have no branch and
    // go out in whatever order the table has.
    if (id == TableId::Zast && t.indexName() != QLatin1String("bycislo"))
        dm.setTableOrder(t, true); // the stops window shows number order afterwards
    else if (id == TableId::Cile)
        t.setIndexName(dm.destinationsByNumber ? "bycislo" : "byjmeno");
    else if (member(id).zpdOnly)
        t.setIndexName(dm.sortByNumber[size_t(id)] ? "bycislo" : "byjmeno"); // the window's sort button
    writeSectionName(out, tbkEncodeText(dm.codeTable, sectionInfo(member(id).section).name));
    const long count = t.recordCount();
    long done = 0;
    for (t.first(); !t.eof(); t.next()) {
        const TNamedListRecord rec = namedListRecord(t);
        // A record too long for its length word stops the whole write with an error that names it,
        // since leaving it out would lose data unnoticed.
        if (!writeNamedListRecord(out, rec, dm.codeTable, dm.v16c))
            throw DbError(nlFormat(1409, nlText(member(id).sectionTitle) + " " + namedListNumberText(dm, id, rec.number) +
                                             " [" + utf8(rec.name) + "]"));
        stepProgress(dm, ++done, count);
        if (dm.storno)
            break;
    }
    // Also reached after storno, so the section is closed even when the loop was left early.
    out.u16le(kSectionEndWord);
}

void readNamedListSection(TDataMod& dm, TableId id, const SectionInput& in)
{
    // Position 0 means that the data set has no such section, and the table is left as it is.
    if (in.filePos == 0)
        return;
    const Member& m = member(id);
    if (m.zpdOnly && dm.fileType != 3)
        return;
    // These sections always keep the byte after "hW" as its escape, whatever the option says.
    const bool hexW = m.zpdOnly || dm.hexW;
    Table& t = dm.table(id);
    const bool destinations = id == TableId::Cile;
    // Stays -1 when no record is read, which counts below as fitting three digits.
    int highest = -1;
    {
        Walk walk(t);
        dm.progress().progressStart(dm.operationTitle + "  -  " + nlText(m.sectionTitle));
        dm.checkDialog().setCheckCaption(dm.operationTitle);
        // Forgets a "for all" answer from an earlier run, so that the first duplicate number of
        // this read is asked about again.
        dm.answerForAll(id, 0) = {};
        ByteReader r(in.file);
        r.seek(in.filePos);
        KnownRecords known(t);
        bool ascending = true;
        int previous = -1;
        if (destinations)
            dm.destinationsByNumber = true;
        for (;;) {
            TNamedListRecord rec;
            dm.lineBuffer.clear();
            const RecordRead res = readNamedListRecord(r, rec, dm.codeTable, hexW);
            if (res == RecordRead::End)
                break;
            if (res == RecordRead::Damaged)
                throw DamagedFile(nlFormat(1403, in.fileName.toStdString()));
            dm.lineBuffer = rec.commands;
            // Once false it stays false, and an equal number breaks it too: 3, 5, 5 is not
            // ascending. The result sets the table's order after the loop.
            ascending = ascending && int(rec.number) > previous;
            previous = rec.number;
            if (destinations) {
                dm.destinationsByNumber = ascending;
                // The switch to four digits has to come before the record is stored, as it also
                // raises the highest number the field takes. Refusing it ends the read of this
                // section.
                if (dm.maxCil == 999 && rec.number > 999) {
                    if (!dm.askCheckQuestion(nlFormat(642, std::to_string(rec.number)), nlText(643)))
                        break;
                    setDestinationDigits(dm, 4);
                }
                highest = std::max(highest, int(rec.number));
            }
            // Goes from cheap to costly: the flags in memory, then a query, and the cursor moves
            // only when the number is really there. For a new number the first test is mostly
            // enough.
            if (known.mayHaveNumber(rec.number) && numberExists(t, rec.number) && locateNumber(t, rec.number)) {
                std::string shown = namedListNumberText(dm, id, rec.number) + " [" + utf8(rec.name) + "]";
                if (destinations)
                    shown += " ";
                t.showCurrentNow();
                const TDataMod::Duplicate answer = dm.askDuplicate(id, 0, nlFormat(m.numberExists, shown), "");
                if (answer == TDataMod::Duplicate::Interrupt)
                    break;
                if (answer == TDataMod::Duplicate::Skip)
                    continue;
                // The question came in between, so the cursor is set on the record again before it
                // is overwritten.
                locateNumber(t, rec.number);
                t.edit();
            } else {
                t.insert();
            }
            storeRecord(t, rec);
            // Numbers stored by this run count as known too. If the section holds 12 twice, the
            // second one is asked about like a record that was there before.
            known.add(int(rec.number), fromFileText(rec.name));
            stepProgress(dm, long(r.pos()) - long(in.filePos), in.length);
            if (dm.storno)
                break;
        }
        if (id == TableId::Linky || m.zpdOnly)
            dm.setTableOrder(t, ascending);
        if (destinations) {
            dm.setTableOrder(t, dm.destinationsByNumber);
            dm.progress().progressEnd();
        }
    }
    // Done outside the block above, so the walk has ended before the question appears. With 9999
    // as the limit and 850 as the highest number read, the user may go back to three digits.
    if (destinations && highest <= 999 && dm.maxCil == 9999) {
        if (dm.asker().confirm(nlText(501) + "\r" + nlText(502))) {
            setDestinationDigits(dm, 3);
        }
    }
}

// Takes only the commands from a section and puts them on records that the table already has.
// Numbers it does not have are passed over, and names are left alone.
void readNamedListCommands(TDataMod& dm, TableId id, const SectionInput& in)
{
    if (in.filePos == 0)
        return;
    Table& t = dm.table(id);
    Walk walk(t);
    dm.progress().progressStart(dm.operationTitle + "  -  " + nlText(member(id).commandsTitle));
    dm.checkDialog().setCheckCaption(dm.operationTitle);
    ByteReader r(in.file);
    r.seek(in.filePos);
    while (!dm.storno) {
        TNamedListRecord rec;
        const RecordRead res = readNamedListRecord(r, rec, dm.codeTable, dm.hexW);
        if (res == RecordRead::End)
            break;
        if (res == RecordRead::Damaged)
            throw DamagedFile(nlFormat(1403, in.fileName.toStdString()));
        if (numberExists(t, rec.number) && locateNumber(t, rec.number) && t.edit()) {
            t.setValue("Povel", memoFromLines(rec.commands));
            if (!t.post())
                t.cancel();
        }
        stepProgress(dm, long(r.pos()) - long(in.filePos), in.length);
    }
}

void exportNamedList(TDataMod& dm, TableId id)
{
    Table& t = dm.table(id);
    if (!t.isOpen() || t.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
    // does not destroy the file that was there.
    QSaveFile file(dm.fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        dm.asker().error(nlFormat(500, dm.fileName.toStdString()));
        return;
    }
    const TextVariant variant = namedListVariant(id, dm.fileName);
    dm.progress().progressStart(nlText(member(id).exportTitle) + "  (" +
                                QFileInfo(dm.fileName).fileName().toStdString() + ")");
    dm.storno = false;
    std::string out;
    {
        Walk walk(t);
        const bool byNumber = dm.sortByNumber[size_t(id)];
        t.setIndexName("bycislo");
        const long count = t.recordCount();
        long done = 0;
        for (t.first(); !t.eof(); t.next()) {
            const TNamedListRecord rec = namedListRecord(t);
            appendNamedListText(out, rec, variant);
            stepProgress(dm, ++done, count);
            if (dm.storno)
                break;
        }
        // The export always runs in number order; a window that was sorted by name gets its order
        // back here.
        if (!byNumber)
            t.setIndexName("byjmeno");
    }
    dm.progress().progressEnd();
    // A cancelled export leaves the previous file as it was.
    if (dm.storno) {
        file.cancelWriting();
        return;
    }
    file.write(out.data(), qint64(out.size()));
    // Also catches an error of the write above, because QSaveFile remembers it and then refuses to
    // commit.
    if (!file.commit())
        dm.asker().error(nlFormat(1405, dm.fileName.toStdString()));
}

// Holds one list at a time, so marking another list replaces the first mark. It takes effect,
// once, at the next import of that list.
void emptyBeforeNextImport(TDataMod& dm, TableId id)
{
    state(dm).emptyBeforeImport = id;
}

bool readImportFile(TDataMod& dm, QByteArray& bytes)
{
    QFile file(dm.fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        dm.asker().error(nlFormat(500, dm.fileName.toStdString()));
        return false;
    }
    if (file.size() > kMaxTextFileSize) {
        dm.asker().error(nlFormat(1410, dm.fileName.toStdString()));
        return false;
    }
    bytes = file.read(kMaxTextFileSize);
    return true;
}

// The mark is taken even if the file then cannot be read, so it cannot empty the table at some
// later import. The table itself is emptied only after the bytes are in memory.
bool openImportFile(TDataMod& dm, TableId id, QByteArray& bytes)
{
    const bool emptyFirst = takeEmptyBeforeImport(dm, id);
    if (!readImportFile(dm, bytes))
        return false;
    if (emptyFirst)
        dm.table(id).emptyTable();
    return true;
}

bool takeEmptyBeforeImport(TDataMod& dm, TableId id)
{
    State& st = state(dm);
    // False when no list is marked. A mark for a different list is left for that list's own
    // import.
    const bool marked = st.emptyBeforeImport == id;
    if (marked)
        st.emptyBeforeImport.reset();
    return marked;
}

// Gathers a record from its own row and the command rows after it, and stores it when the next
// record row or the end of the text shows that it is complete. dm.lineBuffer collects the commands
// in the meantime, so store clears it on the paths that go on to another record.
void importNamedList(TDataMod& dm, TableId id)
{
    const Member& m = member(id);
    Table& t = dm.table(id);
    State& st = state(dm);
    QByteArray bytes;
    // Comes before KnownRecords is built, so that records removed by the emptying are not taken
    // for known ones.
    if (!openImportFile(dm, id, bytes))
        return;

    const TextVariant variant = namedListVariant(id, dm.fileName);
    const int maxNumber = maxImportNumber(dm, id);
    Walk walk(t);
    KnownRecords known(t);
    // Ends the progress display on whichever way the function is left, an exception included.
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(dm.operationTitle + "  (" + QFileInfo(dm.fileName).fileName().toStdString() + ")");
    dm.checkDialog().setCheckCaption(dm.operationTitle);
    dm.lineBuffer.clear();

    // The row kept here is where the record began. By the time it is stored the reader is further
    // on, and its own row would point the user to the wrong place.
    struct Pending {
        uint16_t number = 0;
        std::string name;
        int row = 0;
    } pending;

    // Stores the record gathered so far; false when the user chose Interrupt.
    auto store = [&]() -> bool {
        TNamedListRecord rec{pending.number, pending.name, dm.lineBuffer};
        const std::string rowText = nlFormat(549, std::to_string(pending.row));
        if (known.mayHaveNumber(pending.number) && numberExists(t, pending.number) &&
            locateNumber(t, pending.number)) {
            const std::string shown =
                namedListNumberText(dm, id, pending.number) + " [" + utf8(pending.name) + "]";
            t.showCurrentNow();
            const TDataMod::Duplicate answer = dm.askDuplicate(id, 0, nlFormat(m.numberExists, shown), rowText);
            if (answer == TDataMod::Duplicate::Interrupt)
                return false;
            if (answer == TDataMod::Duplicate::Skip) {
                dm.lineBuffer.clear();
                return true;
            }
            locateNumber(t, pending.number);
            t.edit();
        } else {
            // Slot 1 holds the answer about equal names, slot 0 the one about equal numbers, so an
            // answer for all given to one question does not settle the other.
            TDataMod::AnswerForAll& all = dm.answerForAll(id, 1);
            // Once "Yes" holds for every name, the name decides nothing: it is not even looked up.
            const bool nameMatters = !(all.set && all.answer == CheckDialog::First);
            const QString name = fromFileText(pending.name);
            const std::optional<QVariant> sameName =
                nameMatters && known.mayHaveName(name) ? exactNameKey(t, name) : std::nullopt;
            if (sameName) {
                int answer = all.answer;
                if (!all.set) {
                    // The window shows the record the question is about; nothing moves when nothing is asked.
                    t.locate("Ide", *sameName);
                    t.showCurrentNow();
                    bool forAll = false;
                    answer = dm.checkDialog().showCheckError(nlFormat(m.nameExists, utf8(pending.name)), rowText,
                                                             nlText(109), nlText(110), true, forAll);
                    // Closing the question is a No, as for the number question.
                    if (answer == CheckDialog::Closed)
                        answer = CheckDialog::Second;
                    if (forAll && answer != CheckDialog::Interrupt)
                        all = {true, answer};
                }
                st.lastNameAnswer = answer;
                // Second leaves the new record out. First falls through to the insert, which gives
                // two records with the same name under different numbers.
                if (answer == CheckDialog::Second) {
                    dm.lineBuffer.clear();
                    return true;
                }
                if (answer == CheckDialog::Interrupt) {
                    dm.storno = true;
                    return false;
                }
            }
            t.insert();
        }
        storeRecord(t, rec);
        known.add(int(pending.number), fromFileText(pending.name));
        dm.lineBuffer.clear();
        return true;
    };

    TextLineReader reader(std::string_view(bytes.constData(), size_t(bytes.size())));
    bool first = true;
    bool error = false;
    std::string line;
    while (!dm.storno && reader.next(line)) {
        const ImportLine l = parseImportLine(line, variant, maxNumber);
        if (l.kind == ImportLine::Command) {
            dm.lineBuffer.push_back(l.command);
        } else if (l.kind == ImportLine::Record || l.kind == ImportLine::NumberError) {
            // A row with a bad number also completes the record before it, so that one is stored
            // before the error is shown.
            if (!first && !store())
                break;
            first = false;
            if (l.kind == ImportLine::NumberError) {
                std::string line1 = nlText(m.numberError);
                if (id == TableId::Linky)
                    line1 += "  [" + utf8(line) + "]";
                if (dm.askCheckQuestion(line1, nlFormat(549, std::to_string(reader.row()))))
                    error = true;
                // A bad number ends the import whatever the answer; the rows after it are not
                // read.
                break;
            }
            pending = {l.number, l.name, reader.row()};
            if (!l.command.empty())
                dm.lineBuffer.push_back(l.command);
        }
        stepProgress(dm, long(reader.pos()), long(reader.size()));
    }
    // The last record has no row after it to trigger its store. With first still true there was no
    // record, and nothing is stored.
    if (!error && !dm.storno && !first)
        store();
}

// Scope 1 clears the commands of the current record, any other value those of the whole list.
// Numbers and names stay, and dm.modified is set only after the user has agreed.
void deleteNamedListCommands(TDataMod& dm, TableId id, int scope)
{
    Table& t = dm.table(id);
    if (!t.isOpen() || t.isEmpty())
        return;
    const Member& m = member(id);
    if (scope == 1) {
        const int number = t.intValue("Cislo");
        if (!dm.asker().confirm(nlFormat(m.deleteCommandsOne, deleteCommandsNumber(dm, id, number))))
            return;
        dm.modified = true;
        dm.lineBuffer.clear();
        if (t.edit()) {
            t.setValue("Povel", QString());
            if (!t.post())
                t.cancel();
        }
        return;
    }
    if (!dm.asker().confirm(nlText(m.deleteCommandsAll)))
        return;
    dm.modified = true;
    Walk walk(t);
    dm.lineBuffer.clear();
    for (t.first(); !t.eof(); t.next()) {
        // A record that cannot be edited is skipped, and the loop goes on with the next one.
        if (!t.edit())
            continue;
        t.setValue("Povel", QString());
        if (!t.post())
            t.cancel();
    }
}

void installNamedLists(TDataMod& dm)
{
    states()[&dm] = State();
    // A read taken back may have switched the destination digits: the main window follows the restored value.
    TDataMod* d = &dm;
    // Runs the listener only, because maxCil has its restored value by then. A limit of 9999 is
    // reported as 4 digits, anything else as 3.
    dm.addRollbackListener([d] {
        if (state(*d).digitsListener)
            state(*d).digitsListener(d->maxCil == 9999 ? 4 : 3);
    });
    for (const Member* m : {&kLines, &kStops, &kDestinations, &kExtraInfo, &kAnnouncements}) {
        const TableId id = m->id;
        installRules(dm, id);
        // The functions registered here hold just the list's id and are given the data module when
        // called, so they are not tied to the module being set up.
        dm.registerTextImport(m->selector, [id](TDataMod& d) { importNamedList(d, id); });
        registerSection(
            m->section, [id](TDataMod& d, ByteWriter& w) { writeNamedListSection(d, id, w); },
            [id](TDataMod& d, const SectionInput& in) { readNamedListSection(d, id, in); });
        registerCommandsReader(m->commandsSelector, m->section,
                               [id](TDataMod& d, const SectionInput& in) { readNamedListCommands(d, id, in); });
    }
}

} // namespace kezo::dkezo
