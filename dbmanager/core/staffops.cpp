/*
 * Gives the inspectors, servicemen and drivers tables their editing rules, section reading and
 * writing, and text import and export. The same functions serve the three tables, with a constant
 * Member row supplying what differs, and installStaff connects them to the data module. Incoming
 * data passes through the staff.h converters, then the duplicate questions, and ends in store. The
 * flag dm.infra decides whether an inspector's key is entered or generated; reading an inspectors
 * section sets it again from the keys found. The loops over records and lines watch dm.storno to
 * stop early.
 */
#include "dbmanager/core/staffops.h"

#include "common/core/asker.h"
#include "dbmanager/core/namedlist.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/staff.h"
#include "dbmanager/core/staffstrings.h"
#include "dbmanager/core/tablewalk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>
#include <map>

namespace kezo::dkezo {

namespace {

// What differs between the three tables. A new difference belongs here as a column, so that the
// shared functions need no further tests on the table id.
struct Member {
    TableId id;
    Section section;
    int selector;
    bool wideNumber;     // drivers: a 32-bit number in the section record
    uint32_t maxImport;  // highest number of a text file line
    // Numbers of texts for stText. Those of deleteOne, keyExists and numberUsed contain a "$" and
    // go through stFormat; the others are shown as they are.
    int sectionTitle, exportTitle, deleteOne, numberError, keyExists, numberUsed;
};

const Member kInspectors{TableId::Revizor, Section::Inspectors, selInspectors, false, 9999, 206, 640, 636, 668,
                         671, 674};
const Member kServicemen{TableId::Technik, Section::Servicemen, selServicemen, false, 9999, 207, 647, 649, 667,
                         670, 673};
const Member kDrivers{TableId::Ridic, Section::Drivers, selDrivers, true, 99999, 208, 646, 648, 669, 672, 675};

const Member& member(TableId id)
{
    switch (id) {
    case TableId::Technik: return kServicemen;
    case TableId::Ridic: return kDrivers;
    // An id of some other table also gets the inspectors' row, so callers have to pass one of the
    // three staff tables.
    default: return kInspectors;
    }
}

// Listeners are keyed by the address of their data module. installStaff erases the entry, so a new
// module at a reused address does not inherit the listener of an earlier one.
std::map<const TDataMod*, std::function<void(bool)>>& infraListeners()
{
    static std::map<const TDataMod*, std::function<void(bool)>> m;
    return m;
}

void infraChanged(TDataMod& dm)
{
    const auto it = infraListeners().find(&dm);
    // An empty function may be registered, which silences the module; calling it unchecked would
    // throw.
    if (it != infraListeners().end() && it->second)
        it->second(dm.infra);
}

bool infraInspectors(const TDataMod& dm, TableId id)
{
    return id == TableId::Revizor && dm.infra;
}

std::string fileNameOnly(const QString& path)
{
    return QFileInfo(path).fileName().toStdString();
}

void stepProgress(TDataMod& dm, long done, long total)
{
    if (total <= 0)
        return;
    // Scales the work done to the bar: 50 of 200 with a progressMax of 100 gives 25. The clamp
    // holds the bar in range when done runs past total.
    dm.progress().progressStep(int(std::clamp<long>(done * dm.progressMax / total, 0, dm.progressMax)));
}

// One value of the first row a statement selects, empty when none.
QVariant firstValue(const Table& t, const QString& sql, const QVariantList& params)
{
    // The table's name is put into the statement and the values are bound. The result is copied
    // out before finish ends the query, since q is a reference to a query object held elsewhere.
    // No row gives an invalid value, a selected NULL a valid one that is null.
    QSqlQuery& q = t.query(sql.arg(t.def().name), params);
    QVariant v;
    if (q.next())
        v = q.value(0);
    q.finish();
    return v;
}

bool keyExists(const Table& t, const std::string& key)
{
    return firstValue(t, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Dallas\" = ? LIMIT 1"),
                      {QString::fromStdString(key)})
        .isValid();
}

// The key of a record with this number; empty when none (other than `except`) has it.
QString keyOfNumber(const Table& t, uint32_t number, const QString& except = {})
{
    // IS NOT also compares with NULL: without an exception the bound value is NULL and the
    // condition holds for each record that has a key. With <> it would hold for none.
    return firstValue(t, QStringLiteral("SELECT \"Dallas\" FROM \"%1\" WHERE \"Cislo\" = ? AND \"Dallas\" IS NOT ? "
                                        "LIMIT 1"),
                      {qint64(number), except.isEmpty() ? QVariant() : QVariant(except)})
        .toString();
}

// The current record's number as a section record or a text line carries it (none when empty). A number the field
// cannot hold, stored before the field refused it, stops the writer: written unsigned it would be another number.
std::optional<uint32_t> writableNumber(const Table& t)
{
    if (t.isNull("Cislo"))
        return std::nullopt;
    const QVariant number = t.value("Cislo");
    const QString error = t.valueError("Cislo", number);
    // The message names the record by its key, and the table's own reason follows after the "\r".
    if (!error.isEmpty())
        throw DbError(stFormat(1432, t.stringValue("Dallas").toStdString()) + "\r" + error.toStdString());
    return uint32_t(number.toLongLong());
}

// Fills the record that the caller has just put into insert or edit state, and posts it.
void store(Table& t, const std::string& key, std::optional<uint32_t> number)
{
    t.setValue("Dallas", QString::fromStdString(key));
    // 0 and no number are both stored as an empty field. Since an empty number is written to files
    // as 0, it comes back empty when the file is read.
    t.setValue("Cislo", number && *number != 0 ? QVariant(qint64(*number)) : QVariant());
    // A refused record is given up, so that the caller's loop can go on to the next one with no
    // edit pending.
    if (!t.post())
        t.cancel();
}

void installRules(TDataMod& dm, TableId id)
{
    Table& t = dm.table(id);
    // The handlers stay with the table after this function returns, so they capture the data
    // module's pointer and not the local reference; the module has to outlive them.
    TDataMod* d = &dm;
    // What an inspector or serviceman record carries: a 16-bit word.
    if (!member(id).wideNumber)
        t.setFieldMax("Cislo", 0xFFFF);
    if (id == TableId::Revizor) {
        t.onNewRecord = [d](Table& tab) {
            // Reads and imports set the keys they store.
            if (tab.controlsDisabled() || !d->infra)
                return;
            const std::optional<std::string> key = nextInfraKey(*d);
            if (!key) {
                d->asker().error(stText(1430));
                // *key is read right after this block, so abortSilently has to leave the handler
                // rather than return.
                abortSilently();
            }
            tab.setValue("Dallas", QString::fromStdString(*key));
        };
    }
    // Records stored by reads and imports are posted unchecked: those ask their own questions.
    t.beforePost = [d, id](Table& tab) {
        // An edit of an existing record passes unchecked; the duplicate checks below are for
        // inserts.
        if (tab.controlsDisabled() || tab.state() != Table::State::Insert)
            return;
        if (infraInspectors(*d, id)) {
            // Infra keys are generated, so here the number is what has to be unique. An empty
            // number is accepted and not compared.
            const QVariant number = tab.value("Cislo");
            if (!number.isNull() && !keyOfNumber(tab, uint32_t(number.toLongLong())).isEmpty()) {
                d->asker().error(stFormat(638, number.toString().toStdString()));
                abortSilently();
            }
            return;
        }
        // The key is normalized and stored back before the search, because keyExists compares the
        // texts exactly.
        const std::string key = normalizeDallasKey(tab.stringValue("Dallas").toStdString());
        tab.setValue("Dallas", QString::fromStdString(key));
        if (keyExists(tab, key)) {
            d->asker().error(stFormat(639, key));
            abortSilently();
        }
    };
    t.beforeDelete = [d, id](Table& tab) {
        // The question names the record as stored: its number, or its key when it has none.
        const QVariant number = tab.storedValue("Cislo");
        const std::string shown = number.toString().isEmpty() ? tab.storedValue("Dallas").toString().toStdString()
                                                              : staffNumberText(id, number.toInt());
        if (!d->asker().confirm(stFormat(member(id).deleteOne, shown)))
            abortSilently();
    };
}

// Asks the number question of a Dallas-mode import (Yes / No); true to store the line.
bool numberUsedStillInsert(TDataMod& dm, const Member& m, uint32_t number, const std::string& rowText)
{
    // Slot 1 remembers the answer about numbers, slot 0 the one about keys, so a "for all" given
    // to one question does not answer the other.
    TDataMod::AnswerForAll& all = dm.answerForAll(m.id, 1);
    int answer = all.answer;
    if (!all.set) {
        bool forAll = false;
        answer = dm.checkDialog().showCheckError(stFormat(m.numberUsed, staffNumberText(m.id, int(number))),
                                                 rowText, stText(109), stText(110), true, forAll);
        if (answer == CheckDialog::Closed)
            answer = CheckDialog::Second; // closing the question is a No
        // An interrupt is not remembered as the answer for all; it ends the run through dm.storno
        // below. Closing the question was turned into a No before this, so that is what gets
        // remembered.
        if (forAll && answer != CheckDialog::Interrupt)
            all = {true, answer};
    }
    if (answer == CheckDialog::Interrupt)
        dm.storno = true;
    return answer == CheckDialog::First;
}

} // namespace

std::string staffNumberText(TableId id, int number)
{
    char buf[16];
    // The width is a minimum: inspector 7 shows as 0007, while 12345 keeps its five digits.
    std::snprintf(buf, sizeof buf, "%0*d", staffNumberDigits(id), number);
    return buf;
}

int staffNumberDigits(TableId id)
{
    return member(id).wideNumber ? 5 : 4;
}

int staffSelector(TableId id)
{
    return member(id).selector;
}

std::optional<std::string> nextInfraKey(TDataMod& dm)
{
    // Text order equals numeric order because the keys are upper-case hexadecimal digits of one
    // length. MAX over an empty table returns a row holding NULL, which the test below turns into
    // the empty key that starts the sequence at 0.
    const QVariant greatest =
        firstValue(dm.TableR, QStringLiteral("SELECT MAX(\"Dallas\") FROM \"%1\""), {});
    return kezo::nextInfraKey(greatest.isNull() ? std::string() : greatest.toString().toStdString());
}

void setInfraListener(TDataMod& dm, std::function<void(bool infra)> listener)
{
    // Replaces an earlier listener of the same module. Call it after installStaff, which removes
    // the entry.
    infraListeners()[&dm] = std::move(listener);
}

void writeStaffSection(TDataMod& dm, TableId id, ByteWriter& out)
{
    Table& t = dm.table(id);
    // A closed or empty table writes nothing at all, neither the section name nor an end mark.
    if (!t.isOpen() || t.isEmpty())
        return;
    const Member& m = member(id);
    TableWalk walk(t);
    writeSectionName(out, dm.tbkEncodeText(sectionInfo(m.section).name));
    const long count = t.recordCount();
    long done = 0;
    for (t.first(); !t.eof(); t.next()) {
        // writableNumber may throw in the middle of the section. The name and the earlier records
        // are in out by then, so a caller that catches the error must not use those bytes.
        const uint32_t number = writableNumber(t).value_or(0);
        writeStaffRecord(out, staffRecord(t.stringValue("Dallas").toStdString(), number), m.wideNumber);
        stepProgress(dm, ++done, count);
        if (dm.storno)
            break;
    }
    // Written after a cancelled loop too, so the section stays readable, though shorter than the
    // table.
    writeStaffEndMark(out);
}

void readStaffSection(TDataMod& dm, TableId id, const SectionInput& in)
{
    if (in.filePos == 0 || dm.fileType != 3)
        return;
    const Member& m = member(id);
    Table& t = dm.table(id);
    {
        TableWalk walk(t);
        dm.progress().progressStart(dm.operationTitle + "  -  " + stText(m.sectionTitle));
        dm.checkDialog().setCheckCaption(dm.operationTitle);
        // Forgets a "for all" answer of an earlier read; it holds for one section.
        dm.answerForAll(id, 0) = {};
        ByteReader r(in.file);
        r.seek(in.filePos);
        // Ends at the end mark, an interrupt or dm.storno. Damage and numbers the field cannot
        // hold throw, and the records posted before that are not undone here.
        for (;;) {
            TStaffRecord rec;
            const StaffRead res = readStaffRecord(r, rec, m.wideNumber);
            if (res == StaffRead::End)
                break;
            if (res == StaffRead::Damaged)
                throw DamagedFile(stFormat(1431, in.fileName.toStdString()));
            const std::string key = staffKeyText(rec.key);
            // Drivers' 32 bits can hold more than the field does.
            const QString numberError = t.valueError("Cislo", qint64(rec.number));
            if (!numberError.isEmpty())
                throw DbError(stFormat(1433, key) + "\r" + numberError.toStdString());
            // locate moves the current record, so the query asks first and a new key leaves the
            // position alone.
            if (keyExists(t, key) && t.locate("Dallas", QString::fromStdString(key))) {
                t.showCurrentNow();
                const TDataMod::Duplicate answer = dm.askDuplicate(id, 0, stFormat(639, key), "");
                if (answer == TDataMod::Duplicate::Interrupt)
                    break;
                if (answer == TDataMod::Duplicate::Skip)
                    continue;
                // The question came in between, so the record is located again: edit works on
                // whatever record is current.
                t.locate("Dallas", QString::fromStdString(key));
                t.edit();
            } else {
                t.insert();
            }
            store(t, key, rec.number);
            // Both positions count from the start of the file; their difference is the part of the
            // section read so far.
            stepProgress(dm, long(r.pos()) - long(in.filePos), in.length);
            if (dm.storno)
                break;
        }
    }
    if (id != TableId::Revizor)
        return;
    // Inspectors numbered 0, 1, 2, ... without gaps were entered in infra mode.
    std::vector<std::string> keys;
    // The limit is one more than the 65536 keys a sequence can have. A larger table still comes
    // out too long for isInfraSequence, without its keys being loaded in full. The order matters
    // because each key is compared with its position.
    QSqlQuery& q = dm.TableR.query(
        QStringLiteral("SELECT \"Dallas\" FROM \"%1\" ORDER BY \"Dallas\" LIMIT 65537").arg(t.def().name), {});
    while (q.next())
        keys.push_back(q.value(0).toString().toStdString());
    q.finish();
    dm.TableR.refresh();
    // Judges the whole table, including records that were there before the read. Keys 000000000000
    // and 000000000002 alone switch infra mode off because of the gap, and so does an empty table.
    dm.infra = isInfraSequence(keys);
    infraChanged(dm);
}

// Reads the file line by line, each line ending in an insert, an overwrite or nothing. In infra
// mode the number identifies the inspector and the key is generated; otherwise the key identifies
// the record and a number in use is merely asked about.
void importStaff(TDataMod& dm, TableId id)
{
    const Member& m = member(id);
    Table& t = dm.table(id);
    QByteArray bytes;
    if (!openImportFile(dm, id, bytes))
        return;

    const bool infra = infraInspectors(dm, id);
    StaffLineRules rules;
    rules.maxNumber = m.maxImport;
    rules.emptyKeyIsError = id == TableId::Revizor;
    rules.emptyNumberIsError = id == TableId::Revizor;
    rules.keyColumnIgnored = infra;

    TableWalk walk(t);
    // Ends the progress display on each way out from here, exceptions included. Declared after
    // walk, it is destroyed before it.
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(dm.operationTitle + "  (" + fileNameOnly(dm.fileName) + ")");
    dm.checkDialog().setCheckCaption(dm.operationTitle);

    // The reader works on a view of bytes, which therefore must stay alive and unchanged during
    // the loop.
    TextLineReader reader(std::string_view(bytes.constData(), size_t(bytes.size())));
    std::string line;
    while (!dm.storno && reader.next(line)) {
        const StaffImportLine l = parseStaffLine(line, rules);
        const std::string rowText = nlFormat(549, std::to_string(reader.row()));
        stepProgress(dm, long(reader.pos()), long(reader.size()));
        // After a key or number error Continue passes the line over: the digits before the fault would make a
        // wrong key, or give a number the person does not have.
        if (l.kind == StaffImportLine::KeyError) {
            dm.askCheckQuestion(stText(666), rowText);
            continue;
        }
        if (l.kind == StaffImportLine::NumberError) {
            dm.askCheckQuestion(stText(m.numberError), rowText);
            continue;
        }
        // Empty lines and lines starting with ";" come out as Skip and are passed over without a
        // question.
        if (l.kind != StaffImportLine::Record)
            continue;
        std::string key = l.key;
        if (infra) {
            // Number 0 finds no holder among records that store has written, because store leaves
            // their field empty.
            const QString holder = keyOfNumber(t, *l.number);
            if (!holder.isEmpty() && t.locate("Dallas", holder)) {
                t.showCurrentNow();
                const TDataMod::Duplicate answer =
                    dm.askDuplicate(id, 1, stFormat(682, staffNumberText(id, int(*l.number))), rowText);
                // Skip and Interrupt both go back to the loop's head, where dm.storno decides
                // whether another line is read.
                if (answer != TDataMod::Duplicate::Overwrite)
                    continue;
                t.locate("Dallas", holder);
                // The overwritten inspector keeps the key it has; a generated one would turn it
                // into a different person's record.
                key = holder.toStdString();
                t.edit();
            } else {
                // Taken from the table anew for each line, so the record before must be posted by
                // now, or the same key would be handed out twice.
                const std::optional<std::string> next = nextInfraKey(dm);
                if (!next) {
                    dm.asker().error(stText(1430));
                    // No later insert could get a key either, so the import stops here; the lines
                    // stored so far remain.
                    dm.storno = true;
                    break;
                }
                key = *next;
                t.insert();
            }
        } else if (keyExists(t, key) && t.locate("Dallas", QString::fromStdString(key))) {
            t.showCurrentNow();
            const TDataMod::Duplicate answer = dm.askDuplicate(id, 0, stFormat(m.keyExists, key), rowText);
            if (answer != TDataMod::Duplicate::Overwrite)
                continue;
            t.locate("Dallas", QString::fromStdString(key));
            t.edit();
        } else {
            // The key is new but its number belongs to another record. Two keys may share a number
            // if the user agrees.
            const QString holder = keyOfNumber(t, *l.number);
            if (!holder.isEmpty()) {
                // The holder is shown only when the question will really appear; with an answer
                // for all in place the table need not move.
                if (!dm.answerForAll(id, 1).set && t.locate("Dallas", holder))
                    t.showCurrentNow();
                if (!numberUsedStillInsert(dm, m, *l.number, rowText))
                    continue;
            }
            t.insert();
        }
        store(t, key, l.number);
    }
}

// Collects the complete text in memory and touches the target at the very end, so an error or a
// cancel on the way costs nothing but the new text.
void exportStaff(TDataMod& dm, TableId id)
{
    Table& t = dm.table(id);
    if (!t.isOpen() || t.isEmpty())
        return;
    // A pending edit is posted first, so that the file includes it; if the table refuses it, there
    // is no export.
    if (t.isEditing() && !t.post())
        return;
    // QSaveFile writes to a temporary file and replaces the target at commit.
    QSaveFile file(dm.fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        dm.asker().error(nlFormat(500, dm.fileName.toStdString()));
        return;
    }
    const bool withoutKeys = infraInspectors(dm, id);
    dm.progress().progressStart(stText(member(id).exportTitle) + "  (" + fileNameOnly(dm.fileName) + ")");
    // A cancel left over from an earlier operation would otherwise stop the loop after its first
    // record.
    dm.storno = false;
    std::string out;
    try {
        TableWalk walk(t);
        const long count = t.recordCount();
        long done = 0;
        for (t.first(); !t.eof(); t.next()) {
            appendStaffText(out, withoutKeys ? std::string() : t.stringValue("Dallas").toStdString(),
                            writableNumber(t));
            stepProgress(dm, ++done, count);
            if (dm.storno)
                break;
        }
    } catch (const DbError& e) {
        // Nothing is written: the previous file stays.
        dm.progress().progressEnd();
        file.cancelWriting();
        dm.asker().error(e.what());
        return;
    }
    dm.progress().progressEnd();
    // A cancelled export leaves the previous file as it was.
    if (dm.storno) {
        file.cancelWriting();
        return;
    }
    file.write(out.data(), qint64(out.size()));
    if (!file.commit())
        dm.asker().error(nlFormat(1405, dm.fileName.toStdString()));
}

// Asks no question, so confirmation is up to the caller. The infra mode stays as it is.
void DeleteAllInspectors(TDataMod& dm)
{
    dm.TableRevizor.emptyTable();
    dm.modified = true;
}

void installStaff(TDataMod& dm)
{
    infraListeners().erase(&dm);
    TDataMod* d = &dm;
    // A read taken back may have switched the infra mode: the inspectors window follows the restored value.
    dm.addRollbackListener([d] { infraChanged(*d); });
    for (const Member* m : {&kInspectors, &kServicemen, &kDrivers}) {
        // The callbacks outlive this loop, so they capture a copy of the id and get the data
        // module as an argument at each call.
        const TableId id = m->id;
        installRules(dm, id);
        dm.registerTextImport(m->selector, [id](TDataMod& dd) { importStaff(dd, id); });
        registerSection(
            m->section, [id](TDataMod& dd, ByteWriter& w) { writeStaffSection(dd, id, w); },
            [id](TDataMod& dd, const SectionInput& in) { readStaffSection(dd, id, in); });
    }
    dm.TableR.setFieldMax("Cislo", 0xFFFF);
    dm.TableT.setFieldMax("Cislo", 0xFFFF);
}

} // namespace kezo::dkezo
