/*
 * Moves duties, with their rides and stop times, between the database and two kinds of file:
 * binary sections and a text file in a line or a tab form. Writing a section pairs rides with an
 * index stream built earlier in the same order; reading rebuilds the times from a packed ride
 * table that must already be in memory. Text import collects one ride at a time and stores it when
 * the next ride, the next duty or the end of the file arrives. Both readers find routes in maps
 * loaded once and add rows through one store, while scope objects mark tables and restore state on
 * exit.
 */
#include "dbmanager/core/dutiesio.h"

#include "common/core/asker.h"
#include "dbmanager/core/dutiesiostrings.h"
#include "dbmanager/core/namedlist.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/tablewalk.h"
#include "dbmanager/core/timetablecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace kezo::dkezo {

namespace {

constexpr int kAccessDenied = 500, kRowText = 549, kDutiesTitle = 205, kSavingTitle = 628;

std::string fileNameOnly(const QString& path)
{
    return QFileInfo(path).fileName().toStdString();
}

// Scales done/total to the bar's own range and clamps it, so a count that overshoots its estimate
// still gives a valid step. A total of zero or less moves nothing, which also avoids the division
// by zero.
void stepProgress(TDataMod& dm, long done, long total)
{
    if (total > 0)
        dm.progress().progressStep(int(std::clamp<long>(done * dm.progressMax / total, 0, dm.progressMax)));
}

void stepProgress2(TDataMod& dm, long done, long total)
{
    if (total > 0)
        dm.progress().progressStep2(int(std::clamp<long>(done * dm.progress2Max / total, 0, dm.progress2Max)));
}

// Writes outside the tables' own cursors: the cursors on these tables read them again when they next move.
void touched(TDataMod& dm, TableId id)
{
    // The counter's key is the connection name, a slash and the table name in lower case, so the
    // same table on another connection is not affected. The key has to be spelled the same way
    // wherever the counter is read.
    ++writeGeneration(dm.database().connectionName() + QLatin1Char('/') + tableDef(id).name.toLower());
    dm.modified = true;
}

// Parameters are bound by position, so their order must follow the question marks in the SQL. The
// query is forward only: callers step through it once with next(). A failure to prepare or to
// execute becomes a DbError, so a returned query has been executed.
QSqlQuery run(TDataMod& dm, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery q(dm.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError(q.lastError().text().toStdString());
    for (const QVariant& v : params)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError(q.lastError().text().toStdString());
    return q;
}

bool hasDuties(TDataMod& dm)
{
    QSqlQuery q = run(dm, QStringLiteral("SELECT 1 FROM sluzby LIMIT 1"));
    return q.next();
}

long dutyCount(TDataMod& dm)
{
    QSqlQuery q = run(dm, QStringLiteral("SELECT COUNT(*) FROM sluzby"));
    return q.next() ? q.value(0).toLongLong() : 0;
}

std::string dutyText(int number)
{
    return dutyNumberText(number).toStdString();
}

std::string rowText(int row)
{
    return dioFormat(kRowText, std::to_string(row));
}

// ---- what readers and imports look up, loaded once ----

struct RouteInfo {
    // The route's key in smery (IdeSmeru), which is what a ride row stores; the pair of line and
    // route number serves just for the lookup.
    int key = 0;
    // Holds -1 when the route has no destination row, so it cannot equal a destination number read
    // from a text file.
    int destination = 0;          // destination number
    // A stop that no longer exists is kept as 0, so the length of this list is also the number of
    // times a ride on the route has.
    std::vector<int> stops;       // stop numbers in trace order
};

// A snapshot of the database taken before the run. The duties map has to be kept in step by hand
// as duties are added or deleted, because the duplicate check looks there and not in the table.
struct Lookups {
    std::map<std::pair<int, int>, RouteInfo> routes; // (line, route number)
    std::unordered_map<int, int> stopKeys;           // stop number -> key (import)
    std::unordered_map<int, int> destinations;       // destination number -> key (import)
    std::unordered_map<int, int> duties;             // duty number -> key
};

// Routes and duties are loaded for both users; stops and destinations are needed just to check
// numbers in a text file, so the section reader leaves those two maps empty.
Lookups loadLookups(TDataMod& dm, bool forImport)
{
    Lookups l;
    {
        // A trace row whose stop is gone still counts: it takes a time row (stop number 0).
        QSqlQuery q = run(dm, QStringLiteral("SELECT r.Linka, r.Smer, r.IdeSmeru, c.Cislo, t.PorZ, z.Cislo FROM smery r "
                                             "LEFT JOIN cile c ON c.Ide = r.Idecil "
                                             "LEFT JOIN trasy t ON t.IdeSmeru = r.IdeSmeru "
                                             "LEFT JOIN zastavky z ON z.Ide = t.Idezast "
                                             "ORDER BY r.Linka, r.Smer, t.PorZ"));
        // The left joins give one row per trace stop, so the key and destination are set again
        // with the same values while the stops are appended. A route without a trace still yields
        // one row with a null PorZ: it enters the map with an empty stop list.
        while (q.next()) {
            RouteInfo& r = l.routes[{q.value(0).toInt(), q.value(1).toInt()}];
            r.key = q.value(2).toInt();
            r.destination = q.value(3).isNull() ? -1 : q.value(3).toInt();
            if (!q.value(4).isNull())
                r.stops.push_back(q.value(5).toInt());
        }
    }
    if (forImport) {
        QSqlQuery s = run(dm, QStringLiteral("SELECT Cislo, Ide FROM zastavky"));
        while (s.next())
            l.stopKeys[s.value(0).toInt()] = s.value(1).toInt();
        QSqlQuery c = run(dm, QStringLiteral("SELECT Cislo, Ide FROM cile"));
        while (c.next())
            l.destinations[c.value(0).toInt()] = c.value(1).toInt();
    }
    QSqlQuery d = run(dm, QStringLiteral("SELECT Sluzba, IdeSluzby FROM sluzby"));
    while (d.next())
        l.duties[d.value(0).toInt()] = d.value(1).toInt();
    return l;
}

std::string routeText(TDataMod& dm, int line, int route)
{
    return routeLabel(line, route, dm.maxLinka);
}

// Adds duties and rides through the data module's keys, with statements prepared once.
class DutyStore {
public:
    explicit DutyStore(TDataMod& dm) : m_dm(dm), m_times(dm) {}
    // Marks a table as changed once at the end, and just when rows were added to it. Being a
    // destructor, it also runs when the reader leaves by an exception or an early return.
    ~DutyStore()
    {
        if (m_duties)
            touched(m_dm, TableId::Sluzby);
        if (m_rides)
            touched(m_dm, TableId::Jizdy);
    }
    int addDuty(int number)
    {
        // The key is taken from the data module's counter before the insert, so the caller can
        // give it to the duty's rides without reading it back from the database.
        const int key = m_dm.nextDutyKey++;
        m_dm.TableS1.query(QStringLiteral("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (?, ?)"), {key, number});
        ++m_duties;
        return key;
    }
    // The ride's time rows under a new key, then the ride.
    void addRide(int dutyKey, int porJ, int routeKey, const QVariant& course, const TimeList& times)
    {
        // The writer returns the key under which it stored the times, and the ride row needs that
        // key as its IdeJizdy. This is why the times come first.
        const int rideKey = m_times.write(routeKey, 0, times);
        m_dm.TableS2.query(QStringLiteral("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {dutyKey, porJ, routeKey, rideKey, course});
        ++m_rides;
    }

private:
    TDataMod& m_dm;
    RideTimesWriter m_times;
    long m_duties = 0, m_rides = 0;
};

// The duties table on an existing duty, shown while it is asked about; then the question.
TDataMod::Duplicate askDutyExists(TDataMod& dm, int number, const std::string& line2)
{
    // Moves the visible table to the duty before the question appears, so the user can see what
    // would be replaced. When the table is closed or the duty is not found, the question is still
    // asked.
    if (dm.TableSluzby.isOpen() && dm.TableSluzby.locate("Sluzba", number))
        dm.TableSluzby.showCurrentNow();
    return dm.askDuplicate(TableId::Sluzby, 0, dioFormat(612, dutyText(number)), line2);
}

// Deletes the duty with its rides and times (the duties' own rule, asking nothing).
void deleteDuty(TDataMod& dm, Lookups& l, int number)
{
    // A number that is not in the map is left alone. Rides go before the duty row, since they are
    // found through its key, and the map entry is erased last because the iterator supplies that
    // key to both steps.
    const auto it = l.duties.find(number);
    if (it == l.duties.end())
        return;
    deleteDutyRides(dm, it->second);
    dm.TableS1.query(QStringLiteral("DELETE FROM sluzby WHERE IdeSluzby = ?"), {it->second});
    touched(dm, TableId::Sluzby);
    l.duties.erase(it);
}

// Silent deletes for the reader's or the import's run, the tables reread at the end.
class ReadScope {
public:
    explicit ReadScope(TDataMod& dm)
        : m_dm(dm), m_sluzby(dm.TableSluzby), m_jizdy(dm.TableJizdy), m_casy(dm.TableCasy), m_s1(dm.TableS1),
          m_s2(dm.TableS2), m_s3(dm.TableS3)
    {
        dutyFlags(dm).silentDelete = true;
    }
    // This body runs before the members are destroyed, so silent deleting is already off when the
    // table walks end.
    ~ReadScope() { dutyFlags(m_dm).silentDelete = false; }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    TDataMod& m_dm;
    TableWalk m_sluzby, m_jizdy, m_casy, m_s1, m_s2, m_s3;
};

} // namespace

// ---- the duties section ----

void writeDutyRecord(ByteWriter& out, int duty, const std::vector<SectionRide>& rides)
{
    const uint32_t word = uint32_t(duty) | kLongRideForm;
    out.u8(uint8_t(word));
    out.u8(uint8_t(word >> 8));
    out.u8(uint8_t(word >> 16));
    const size_t lengthAt = out.size();
    // A placeholder, filled in once the rides are written and the size is known.
    out.u16le(0);
    for (const SectionRide& r : rides) {
        out.u16le(uint16_t(r.line));
        out.u8(uint8_t(r.course));
        out.u8(uint8_t(r.route));
        out.u16le(r.firstTime);
        out.u8(uint8_t(r.position));
        out.u8(uint8_t(r.position >> 8));
        out.u8(uint8_t(r.position >> 16));
    }
    out.u16le(0xFFFF);
    // The length counts what follows the length field itself, hence the minus 2. A duty with one
    // ride gives 9 + 2 = 11, and a duty without rides gives 2 for the end mark alone.
    out.putU16leAt(lengthAt, uint16_t(out.size() - lengthAt - 2));
}

// Rebuilds a ride's times from its first time and a run of packed offsets starting at position.
// Each table byte expands to several offsets, and each offset is the minutes since the last stop
// that had a time. Entries that are not reached keep what emptyTimeList() put there.
TimeList rideTimesFromTable(std::span<const uint8_t> table, bool zeroHead, int firstTime, bool incomplete,
                            uint32_t position, int n)
{
    TimeList list = emptyTimeList();
    n = std::clamp(n, 0, kMaxRideTimes);
    if (n == 0)
        return list;
    // A first time at or past kMidnight stands for no time, and then there is nothing to count the
    // later offsets from, so the rest of the list stays without times.
    const int first = firstTime >= kMidnight ? kNoTime : firstTime;
    list[0] = uint16_t(first);
    // Position 0 of a ride with stops without time is the "later stops without time" mark, not a sequence.
    if (n == 1 || first == kNoTime || (position == 0 && zeroHead && incomplete))
        return list;
    int running = first;
    size_t at = position;
    int i = 1;
    while (i < n) {
        if (at >= table.size())
            break; // past the table's end: no time
        uint8_t offsets[10];
        const int k = expandPackedByte(table[at++], offsets);
        // Both limits are needed: the last byte may expand to more offsets than the ride has stops
        // left, and the surplus must not be written to the list.
        for (int j = 0; j < k && i < n; ++j, ++i) {
            // In an incomplete ride a zero offset means that the stop has no time. In a complete
            // ride the same zero means the same minute as the stop before, so it goes on to be
            // stored.
            if (incomplete && offsets[j] == 0)
                continue; // no time; the running time stays
            running += offsets[j];
            // Wraps past midnight: 1435 plus an offset of 10 is 1445, stored as 5. One subtraction
            // is enough, because an offset fits in a byte and 1439 + 255 - 1440 is 254.
            if (running > 1439)
                running -= 1440;
            list[size_t(i)] = uint16_t(running);
        }
    }
    return list;
}

void writeDutiesSection(TDataMod& dm, ByteWriter& out)
{
    if (!hasDuties(dm)) {
        // Without duties no section is written, not even its name. The guard below does not exist
        // yet at this point, so the index stream has to be emptied here as well.
        dm.rideIndexStream.clear();
        return;
    }
    // Empties the index stream on every way out from here on, exceptions included, so a later save
    // cannot pair its rides with old entries.
    struct Empty {
        QByteArray& stream;
        ~Empty() { stream.clear(); }
    } empty{dm.rideIndexStream};
    writeSectionName(out, dm.tbkEncodeText("SLUZBY"));
    const long duties = dutyCount(dm);
    // The same rides in the same order as the check walked them.
    QSqlQuery q = run(dm, QStringLiteral("SELECT s.Sluzba, j.IdeJizdy, r.Linka, r.Smer, j.Kurz FROM sluzby s "
                                         "LEFT JOIN jizdy j ON j.IdeSluzby = s.IdeSluzby "
                                         "LEFT JOIN smery r ON r.IdeSmeru = j.IdeSmeru ORDER BY s.Sluzba, j.PorJ"));
    const QByteArray& index = dm.rideIndexStream;
    size_t entry = 0;
    long done = 0;
    int duty = -1;
    std::vector<SectionRide> rides;
    auto endDuty = [&] {
        writeDutyRecord(out, duty, rides);
        rides.clear();
        stepProgress(dm, ++done, duties);
    };
    while (q.next()) {
        const int d = q.value(0).toInt();
        // Rows arrive sorted by duty, so a new number means the previous duty is complete and its
        // record can be written. The -1 at the start marks that there is no previous duty.
        if (d != duty) {
            if (duty >= 0) {
                endDuty();
                if (dm.storno)
                    break;
            }
            duty = d;
            dm.progress().progressText2("#" + std::to_string(d));
        }
        // The single row of a duty without rides. It uses up no index entry, and the duty still
        // gets a record with an empty ride list.
        if (q.value(1).isNull())
            continue;
        // Fewer index entries than rides means that the stream does not belong to this data, so
        // the save stops here and does not read past its end.
        if ((entry + 1) * kRideIndexEntrySize > size_t(index.size()))
            throw std::runtime_error(dioText(1972));
        const auto* e = reinterpret_cast<const uint8_t*>(index.constData()) + entry * kRideIndexEntrySize;
        ++entry;
        SectionRide r;
        r.line = q.value(2).toInt();
        r.route = q.value(3).toInt();
        r.course = q.value(4).toInt();
        // An index entry holds the first time in two bytes and the position in the ride table in
        // four, low byte first. The time word is passed on as it is, including the flag bit that
        // the reader takes out as the incomplete mark.
        r.firstTime = uint16_t(e[0] | (e[1] << 8));
        r.position = uint32_t(e[2]) | uint32_t(e[3]) << 8 | uint32_t(e[4]) << 16 | uint32_t(e[5]) << 24;
        // The record has three bytes for the position, so a larger value would lose its top byte
        // in writeDutyRecord and point to another place in the table.
        if (r.position > 0xFFFFFF)
            throw std::runtime_error(dioText(1972));
        rides.push_back(r);
        stepProgress2(dm, long(rides.size()) + 1, 50);
    }
    // The loop writes a duty when the next one begins, so the last duty is written here.
    if (duty >= 0 && !dm.storno)
        endDuty();
    // Three 0xFF bytes stand where the next record's duty number would be and end the section.
    out.u8(0xFF);
    out.u8(0xFF);
    out.u8(0xFF);
}

// Copies the packed ride table to the output and empties its stream on return, also when there are
// no duties and nothing is written.
void writeRideTableSection(TDataMod& dm, ByteWriter& out)
{
    struct Empty {
        QByteArray& stream;
        ~Empty() { stream.clear(); }
    } empty{dm.rideTableStream};
    if (!hasDuties(dm))
        return;
    writeSectionName(out, dm.tbkEncodeText("TABULKA JIZD"));
    const auto* data = reinterpret_cast<const uint8_t*>(dm.rideTableStream.constData());
    const size_t size = size_t(dm.rideTableStream.size());
    // The blocks of 4096 bytes exist so that progress can move during the copy; the bytes written
    // are the same as in one piece, the last block being shorter.
    for (size_t at = 0; at < size; at += 4096) {
        stepProgress(dm, long(at), long(size));
        out.bytes(std::span<const uint8_t>(data + at, std::min<size_t>(4096, size - at)));
    }
}

// Reads the records one by one and adds their duties, asking about numbers that already exist.
// Needs the ride table in dm.rideTableStream beforehand, since a record holds just positions in
// it. Structural damage throws DamagedFile, while an unknown route is a question to the user.
void readDutiesSection(TDataMod& dm, const SectionInput& in)
{
    // A position of 0 means that the file has no duties section.
    if (in.filePos == 0)
        return;
    const std::span<const uint8_t> table(reinterpret_cast<const uint8_t*>(dm.rideTableStream.constData()),
                                         size_t(dm.rideTableStream.size()));
    // Tells whether the table starts with a full head of zero bytes. For such a table, position 0
    // in an incomplete ride is a mark and not the start of a sequence. A table shorter than the
    // head does not count.
    const bool zeroHead = table.size() >= kRideTableHead &&
                          std::all_of(table.begin(), table.begin() + kRideTableHead, [](uint8_t b) { return b == 0; });
    const std::string damaged = dioFormat(1970, in.fileName.toStdString());
    const std::string badTime = dioFormat(1971, in.fileName.toStdString());

    dm.progress().progressStart(dm.operationTitle + "  -  " + dioText(kDutiesTitle));
    dm.checkDialog().setCheckCaption(dm.operationTitle);
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressClear2(); }
    } end{dm};
    Lookups l = loadLookups(dm, false);
    ReadScope scope(dm);
    DutyStore store(dm);

    ByteReader r(in.file);
    if (!r.seek(in.filePos))
        throw DamagedFile(damaged);
    for (;;) {
        if (r.remaining() < 3)
            throw DamagedFile(damaged);
        const uint32_t word = uint32_t(r.u8()) | uint32_t(r.u8()) << 8 | uint32_t(r.u8()) << 16;
        if (word == kDutiesEnd)
            break; // the two bytes after the end mark are not needed
        if (r.remaining() < 2)
            throw DamagedFile(damaged);
        // The record's end is fixed before its rides are read. Field reads are checked against it,
        // so a wrong ride count cannot run into the next record, and a skipped duty is passed by
        // seeking to it.
        const size_t length = r.u16le();
        const size_t recordEnd = r.pos() + length;
        if (recordEnd > r.size())
            throw DamagedFile(damaged);
        // The low 23 bits are the duty number; the flag for the ride form is taken from the same
        // three bytes.
        const int number = int(word & 0x7FFFFF);
        const bool longForm = (word & kLongRideForm) != 0;
        if (number < 1 || number > kMaxDutyNumber)
            throw DamagedFile(damaged);
        dm.progress().progressText2("#" + std::to_string(number));
        dm.progress().progressStep2(0);
        stepProgress(dm, long(r.pos() - in.filePos), in.length);

        if (l.duties.count(number)) {
            const TDataMod::Duplicate answer = askDutyExists(dm, number, "");
            if (answer == TDataMod::Duplicate::Interrupt)
                break;
            if (answer == TDataMod::Duplicate::Skip) {
                r.seek(recordEnd);
                continue;
            }
            deleteDuty(dm, l, number);
        }
        const int dutyKey = store.addDuty(number);
        // Recorded at once, so a second record with the same number in this section is also asked
        // about.
        l.duties[number] = dutyKey;
        int porJ = 1;
        for (;;) {
            int line = 0, course = 0, route = 0, first = 0;
            bool incomplete = false;
            if (longForm) {
                // A long ride takes nine bytes, but the end mark takes two. Hence the check in two
                // parts: first enough for the line number or the mark, then the other seven. The
                // short form does the same with one byte and five.
                if (recordEnd - r.pos() < 2)
                    throw DamagedFile(damaged);
                line = r.u16le();
                if (line == 0xFFFF)
                    break;
                if (recordEnd - r.pos() < 7)
                    throw DamagedFile(damaged);
                course = r.u8();
                route = r.u8();
                const uint16_t w = r.u16le();
                incomplete = (w & kIncompleteFlag) != 0;
                first = w & 0x7FFF;
            } else {
                line = number / 1000;
                course = (number / 10) % 100;
                if (recordEnd - r.pos() < 1)
                    throw DamagedFile(damaged);
                route = r.u8();
                if (route == 0xFF)
                    break;
                if (recordEnd - r.pos() < 5)
                    throw DamagedFile(damaged);
                first = r.u16le();
            }
            const uint32_t position = uint32_t(r.u8()) | uint32_t(r.u8()) << 8 | uint32_t(r.u8()) << 16;
            // A value equal to kMidnight is let through, and rideTimesFromTable turns it into no
            // time; anything above it cannot be a time.
            if (first > kMidnight)
                throw DamagedFile(badTime);
            const auto it = l.routes.find({line, route});
            if (it == l.routes.end()) {
                // The ride's bytes have been read in full by now, so continuing lands on the next
                // ride. A negative answer gives up the rest of this duty's rides.
                if (!dm.askCheckQuestion(dioFormat(longForm ? 613 : 618, routeText(dm, line, route)), ""))
                    break;
                continue;
            }
            // The file does not store how many times a ride has. The number comes from the route's
            // stops in the database, so the routes must be loaded before the duties.
            const TimeList times = rideTimesFromTable(table, zeroHead, first, incomplete, position,
                                                      int(it->second.stops.size()));
            store.addRide(dutyKey, porJ, it->second.key, course, times);
            stepProgress2(dm, porJ, 50);
            // Raised just for stored rides, so leaving out a ride with an unknown route makes no
            // gap in the order.
            ++porJ;
        }
        if (dm.storno)
            break;
        // Moves to the next record whatever the ride loop left unread, for instance after the user
        // declined to go on with this duty.
        r.seek(recordEnd);
        stepProgress(dm, long(r.pos() - in.filePos), in.length);
    }
    // DutyStore's destructor marks the duties and rides tables; the table of times is marked here.
    touched(dm, TableId::Casy);
}

// ---- the duties text file ----

DutyTextForm dutyTextForm(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ? DutyTextForm::Tab
                                                                                             : DutyTextForm::Line;
}

void exportDuties(TDataMod& dm)
{
    // Finishes edits still open in the tables, since the export reads the database and would miss
    // them. Times go first, then rides, then duties. An edit that cannot be posted is cancelled
    // and does not stop the export.
    for (Table* t : {&dm.TableCasy, &dm.TableJizdy, &dm.TableSluzby}) {
        if (!t->isOpen() || !t->isEditing())
            continue;
        try {
            if (!t->post())
                t->cancel();
        } catch (const DbError&) {
            t->cancel();
        }
    }
    dropDutySnapshot(dm);
    if (!hasDuties(dm))
        return;
    // QSaveFile writes to a temporary file and replaces the target on commit, so giving up halfway
    // leaves an existing file as it was.
    QSaveFile file(dm.fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        dm.asker().error(dioFormat(kAccessDenied, dm.fileName.toStdString()));
        return;
    }
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(dioText(kSavingTitle) + "  (" + fileNameOnly(dm.fileName) + ")");
    dm.storno = false;
    const DutyTextForm form = dutyTextForm(dm.fileName);
    const DutyEditorView* view = dutyEditorView(dm);
    // When the editor is masked to one duty, the export contains just that duty, and the progress
    // total is 1.
    const bool masked = view && view->dutyMaskDown();
    const long duties = masked ? 1 : dutyCount(dm);

    QString sql = QStringLiteral(
        "SELECT s.Sluzba, j.IdeJizdy, r.Linka, r.Smer, j.Kurz, c.PorZ, c.Cas, z.Cislo, s.IdeSluzby, j.PorJ, "
        "t.IdeSmeru, z.Ide FROM sluzby s "
        "LEFT JOIN jizdy j ON j.IdeSluzby = s.IdeSluzby LEFT JOIN smery r ON r.IdeSmeru = j.IdeSmeru "
        "LEFT JOIN casy c ON c.IdeJizdy = j.IdeJizdy "
        "LEFT JOIN trasy t ON t.IdeSmeru = j.IdeSmeru AND t.PorZ = c.PorZ "
        "LEFT JOIN zastavky z ON z.Ide = t.Idezast ");
    QVariantList params;
    if (masked) {
        sql += QStringLiteral("WHERE s.Sluzba = ? ");
        params << view->dutyMaskNumber();
    }
    // The loop below detects a new duty or ride by comparing with the previous row, so it depends
    // on this order.
    sql += QStringLiteral("ORDER BY s.Sluzba, j.PorJ, c.PorZ");
    QSqlQuery q = run(dm, sql, params);

    std::string out;
    int duty = -1;
    QVariant ride;
    long done = 0, rides = 0;
    bool dutyLineOpen = false; // tab form: the duty's "#" waits for its first time row
    std::string rideFields;     // tab form: the ride's fields wait for its first time row
    while (q.next()) {
        const int d = q.value(0).toInt();
        if (d != duty) {
            if (duty >= 0) {
                stepProgress(dm, ++done, duties);
                if (dm.storno)
                    break;
            }
            duty = d;
            // Forgets the previous duty's ride, so the first ride of the new duty is recognised as
            // a new one.
            ride = QVariant();
            rides = 0;
            dm.progress().progressText2("#" + std::to_string(d));
            if (form == DutyTextForm::Line)
                out += "#" + std::to_string(d) + "\r\n";
            dutyLineOpen = true;
        }
        // A duty without rides. The line form has already written its "#" line, while the tab form
        // leaves no trace of it.
        if (q.value(1).isNull())
            continue;
        if (q.value(1) != ride) {
            ride = q.value(1);
            stepProgress2(dm, rides++, 50);
            const std::string fields = "L" + std::to_string(q.value(2).toInt()) + "\tS" +
                                       std::to_string(q.value(3).toInt()) + "\tK" + std::to_string(q.value(4).toInt());
            if (form == DutyTextForm::Line)
                out += fields + "\r\n";
            rideFields = fields;
        }
        if (q.value(5).isNull())
            continue; // a ride without time rows
        // A row the route has no stop for would be written as stop 0, which the import refuses with the ride:
        // the file is not written, and the duties editor shows the row as the time-table check does.
        if (q.value(10).isNull() || q.value(11).isNull()) {
            file.cancelWriting();
            showTimeRowFault(dm, q.value(10).isNull() ? kTimeRowWithoutStop : kTraceRowWithoutStop, q.value(8).toInt(),
                             duty, q.value(9).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(5).toInt());
            return;
        }
        const std::string stop = std::to_string(q.value(7).toInt());
        const std::string time = q.value(6).toString().toStdString();
        if (form == DutyTextForm::Line) {
            out += "\t" + stop + "\t" + time + "\r\n";
        } else if (!rideFields.empty()) {
            // In the tab form the first time row carries everything still waiting, as in "#12",
            // "L1", "S2", "K3", "15", "8:05" with tabs between. The duty's later rides start with
            // an empty first field, and a ride's later rows have four empty fields before the
            // stop.
            out += (dutyLineOpen ? "#" + std::to_string(duty) : std::string()) + "\t" + rideFields + "\t" + stop +
                   "\t" + time + "\r\n";
            dutyLineOpen = false;
            rideFields.clear();
        } else {
            out += "\t\t\t\t" + stop + "\t" + time + "\r\n";
        }
    }
    if (duty >= 0)
        stepProgress(dm, ++done, duties);
    file.write(out.data(), qint64(out.size()));
    if (!file.commit())
        dm.asker().error(dioFormat(kAccessDenied, dm.fileName.toStdString()));
}

namespace {

// ---- the import ----

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Digits at `at` as a number (capped far above any limit); nothing when no digit is there.
std::optional<long> digitsAt(std::string_view s, size_t& at)
{
    if (at >= s.size() || !isDigit(s[at]))
        return std::nullopt;
    long v = 0;
    while (at < s.size() && isDigit(s[at])) {
        // The cap keeps the arithmetic in range: v is at most 100000000 before a step, so v * 10 +
        // 9 stays at 1000000009 and fits even a 32-bit long. A longer number remains too large and
        // fails the caller's limit check.
        v = std::min<long>(v * 10 + (s[at] - '0'), 100000000L);
        ++at;
    }
    return v;
}

// A field given after its letter: absent, not a number, or a number.
struct Field {
    bool present = false;
    std::optional<long> value;
};

// The time after a stop number: no time when at most one character follows the blanks; else "H:MM" or "HH:MM"
// up to 24:00 (-1 = malformed).
int parseTime(std::string_view rest)
{
    size_t at = 0;
    while (at < rest.size() && isBlank(rest[at]))
        ++at;
    rest = rest.substr(at);
    if (rest.size() <= 1)
        return kNoTime;
    size_t i = 0;
    if (!isDigit(rest[i]))
        return -1;
    int h = rest[i++] - '0';
    if (i < rest.size() && isDigit(rest[i]))
        h = h * 10 + (rest[i++] - '0');
    if (i + 3 > rest.size() || rest[i] != ':' || !isDigit(rest[i + 1]) || !isDigit(rest[i + 2]))
        return -1;
    const int m = (rest[i + 1] - '0') * 10 + (rest[i + 2] - '0');
    i += 3;
    while (i < rest.size() && isBlank(rest[i]))
        ++i;
    if (i < rest.size() && rest[i] != ';')
        return -1;
    if (m >= 60 || h * 60 + m > 1440)
        return -1;
    // 24:00 passes the limit as 1440 and is stored as 0, the same as 0:00.
    return (h * 60 + m) % 1440;
}

// Takes the file line by line and holds one open ride. A ride's stops come on the lines after it,
// and its route can be confirmed just when they are all known, so storing waits for the next ride
// or duty line or for finish(). Methods that return bool give false when the import must end; a
// refused ride alone is true if the user chooses to go on.
class DutyImport {
public:
    DutyImport(TDataMod& dm, DutyTextForm form, Lookups& l, DutyStore& store)
        : m_dm(dm), m_form(form), m_l(l), m_store(store)
    {
    }

    // False when the import ends (Interrupt).
    bool line(std::string_view text, int row)
    {
        m_row = row;
        if (m_form == DutyTextForm::Line) {
            size_t at = 0;
            while (at < text.size() && isBlank(text[at]))
                ++at;
            text = text.substr(at);
            if (text.empty() || text[0] == ';')
                return true;
            // The first character decides the kind of line: "#" for a duty, one of the four
            // letters for a ride, a digit for a time row. Other lines are passed over without a
            // message.
            if (text[0] == '#')
                return dutyLine(text, text);
            if (text[0] == 'L' || text[0] == 'C' || text[0] == 'K' || text[0] == 'S')
                return rideLine(text);
            if (isDigit(text[0]))
                return timeLine(text);
            return true;
        }
        if (text.empty() || text[0] == ';')
            return true;
        if (text[0] == '#') {
            const size_t tab = text.find('\t');
            if (!dutyLine(text, text.substr(0, tab)))
                return false;
            if (tab == std::string_view::npos)
                return true;
            // In the tab form the line of a new duty also carries its first ride and that ride's
            // first time row, so the rest after the first tab goes on to tabRide.
            return tabRide(text.substr(tab + 1));
        }
        if (text.size() >= 2 && text[0] == '\t' && (text[1] == 'L' || text[1] == 'S' || text[1] == 'K'))
            return tabRide(text.substr(1));
        // A further time row of the open ride. Up to four leading tabs, the places of the duty,
        // line, route and course, are dropped, and the text then starts at the stop number.
        if (text.size() >= 2 && text[0] == '\t' && text[1] == '\t') {
            size_t at = 0;
            while (at < 4 && at < text.size() && text[at] == '\t')
                ++at;
            return timeLine(text.substr(at));
        }
        return true;
    }

    // The end of the file: the open ride is stored.
    void finish() { storeRide(); }

    int rideLinesOfDuty() const { return m_rideLines; }

private:
    // None lasts until the first "#" line. Pending is a duty whose number is accepted but whose
    // row is not written yet; its first stored ride makes it Added. Rides under an Ignored duty
    // are passed over without messages.
    enum class DutyState { None, Pending, Added, Ignored };

    bool fault(const std::string& line1, int row)
    {
        return m_dm.askCheckQuestion(line1, rowText(row));
    }

    bool dutyLine(std::string_view text, std::string_view shown)
    {
        // The open ride still belongs to the previous duty, so it must be stored before the duty's
        // state and number change.
        if (!storeRide())
            return false;
        if (m_dm.storno)
            return false;
        m_dutyRow = m_row;
        m_rideLines = 0;
        size_t at = 1;
        const std::optional<long> number = digitsAt(text, at);
        if (!number || *number == 0 || *number > kMaxDutyNumber) {
            m_duty = DutyState::Ignored;
            return fault(dioText(611), m_row);
        }
        m_dutyNumber = int(*number);
        m_duty = DutyState::Pending;
        m_dm.progress().progressText2(std::string(shown));
        m_dm.progress().progressStep2(0);
        if (m_l.duties.count(m_dutyNumber)) {
            const TDataMod::Duplicate answer = askDutyExists(m_dm, m_dutyNumber, rowText(m_row));
            if (answer == TDataMod::Duplicate::Interrupt)
                return false;
            if (answer == TDataMod::Duplicate::Skip) {
                m_duty = DutyState::Ignored;
                return true;
            }
            deleteDuty(m_dm, m_l, m_dutyNumber);
        }
        return true;
    }

    void startRide()
    {
        m_ride = Ride{};
        m_ride.row = m_row;
        m_ride.open = true;
        ++m_rideLines;
    }

    // Line form: fields in any order with anything between them; ";" ends the line.
    bool rideLine(std::string_view text)
    {
        if (!storeRide())
            return false;
        if (m_dm.storno)
            return false;
        startRide();
        if (m_duty == DutyState::Ignored) {
            // The ride is opened as dropped, so the time rows after it are swallowed and not
            // reported.
            m_ride.dropped = true;
            return true;
        }
        Field line, route, dest, course;
        for (size_t at = 0; at < text.size() && text[at] != ';';) {
            Field* f = nullptr;
            switch (text[at]) {
            case 'L': f = &line; break;
            case 'S': f = &route; break;
            case 'C': f = &dest; break;
            case 'K': f = &course; break;
            default: ++at; continue;
            }
            ++at;
            std::optional<long> v = digitsAt(text, at);
            if (!f->present)
                *f = Field{true, v};
        }
        return rideFields(line, route, dest, course);
    }

    // Tab form: the fields up to the stop number, then the ride's first time row.
    bool tabRide(std::string_view text)
    {
        if (!storeRide())
            return false;
        if (m_dm.storno)
            return false;
        startRide();
        if (m_duty == DutyState::Ignored) {
            m_ride.dropped = true;
            return true;
        }
        Field line, route, course;
        size_t at = 0;
        // The loop ends with `at` on the stop number: either all three fields were found, or a
        // field starting with another character broke it off. For L1, S2, K3, 15, 8:05 it ends at
        // 9, the start of "15". Empty fields are stepped over, as are a "C" field and an "S" that
        // comes before the line.
        while (at < text.size() && !(line.present && route.present && course.present)) {
            const size_t end = std::min(text.find('\t', at), text.size());
            const std::string_view field = text.substr(at, end - at);
            Field* f = nullptr;
            if (!field.empty()) {
                if (field[0] == 'L')
                    f = &line;
                else if (field[0] == 'S' && line.present)
                    f = &route;
                else if (field[0] == 'K')
                    f = &course;
                else if (field[0] != 'C' && field[0] != 'S')
                    break;
            }
            if (f && !f->present) {
                size_t d = 1;
                std::optional<long> v = digitsAt(field, d);
                // A field must be digits to its end: "S3x" counts as given but unreadable. The
                // line form is looser and stops at the first other character.
                if (d != field.size())
                    v.reset();
                *f = Field{true, v};
            }
            at = end < text.size() ? end + 1 : end;
        }
        if (!rideFields(line, route, Field{}, course))
            return false;
        if (at < text.size())
            return timeLine(text.substr(at));
        return true;
    }

    // Checks the fields and fills in the open ride. A refused ride stays open but dropped, which
    // silences its time rows. The forms differ on the course: without a usable one the tab form
    // refuses the ride, while the line form asks and may keep it with no course.
    bool rideFields(const Field& line, const Field& route, const Field& dest, const Field& course)
    {
        stepProgress2(m_dm, m_rideLines - 1, 50);
        const bool tab = m_form == DutyTextForm::Tab;
        auto drop = [&](const std::string& message) {
            m_ride.dropped = true;
            return fault(message, m_row);
        };
        if (line.present && (!line.value || *line.value > m_dm.maxLinka))
            return drop(dioText(578));
        if (route.present && (!route.value || *route.value > 99))
            return drop(dioText(580));
        if (course.present && (!course.value || *course.value > kMaxCourse)) {
            if (tab)
                return drop(dioText(614));
            if (!fault(dioText(614), m_row))
                return false;
        } else if (course.present) {
            m_ride.course = int(*course.value);
        }
        if (dest.present && (!dest.value || *dest.value > m_dm.maxCil))
            return drop(dioText(558));
        if (!line.present)
            return drop(dioText(615));
        if (!course.present) {
            if (tab)
                return drop(dioText(616));
            if (!fault(dioText(616), m_row))
                return false;
        }
        // The line form may name a destination in place of the route number, and storeRide then
        // looks for a fitting route. The tab form requires the route.
        if (!route.present && (tab || !dest.present))
            return drop(dioText(tab ? 697 : 689));
        m_ride.line = int(*line.value);
        // The route number wins when both are given. The destination then stays -1, which tells
        // storeRide to search by number even when the route is 0.
        if (route.present) {
            m_ride.route = int(*route.value);
            if (!m_l.routes.count({m_ride.line, m_ride.route}))
                return drop(dioFormat(613, routeText(m_dm, m_ride.line, m_ride.route)));
        } else {
            m_ride.destination = int(*dest.value);
            if (!m_l.destinations.count(m_ride.destination)) {
                char buf[16];
                // Pads the destination with zeros to the width in use: 7 is shown as 007 when the
                // largest number is 999, otherwise as 0007.
                std::snprintf(buf, sizeof buf, m_dm.maxCil == 999 ? "%3.3d" : "%4.4d", m_ride.destination);
                return drop(buf + dioText(579));
            }
        }
        return true;
    }

    bool timeLine(std::string_view text)
    {
        if (!m_ride.open || m_ride.dropped || m_duty == DutyState::Ignored)
            return true;
        // Checked before anything is written, so the index into the times stays below
        // kMaxRideTimes. The message names the row of the ride line and not the current row.
        if (m_ride.stops.size() >= size_t(kMaxRideTimes)) {
            m_ride.dropped = true;
            return fault(dioText(608), m_ride.row);
        }
        size_t at = 0;
        const std::optional<long> stop = digitsAt(text, at);
        if (!stop || *stop > 9999) {
            m_ride.dropped = true;
            return fault(dioText(553), m_row);
        }
        if (!m_l.stopKeys.count(int(*stop))) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%4.4d", int(*stop));
            m_ride.dropped = true;
            return fault(dioFormat(584, buf), m_row);
        }
        const int time = parseTime(text.substr(at));
        if (time < 0) {
            m_ride.dropped = true;
            return fault(dioText(617), m_row);
        }
        // Later times need the first one: rides are saved as a first time plus offsets. A ride
        // whose first stop has no time may therefore have no times at all, whereas gaps after a
        // timed first stop are accepted.
        if (!m_ride.stops.empty() && m_ride.times[0] == kNoTime && time != kNoTime) {
            m_ride.dropped = true;
            return fault(dioFormat(633, ""), m_row);
        }
        // The number of stops so far is the index of this time, so it must be written before the
        // stop is appended.
        m_ride.times[m_ride.stops.size()] = uint16_t(time);
        m_ride.stops.push_back(int(*stop));
        return true;
    }

    // Stores the open ride (nothing when it has no stops or was dropped). False when the import ends.
    bool storeRide()
    {
        // The open ride is taken out and cleared before any check, so no way out of this method
        // can leave it to be stored or reported twice.
        Ride ride = m_ride;
        m_ride = Ride{};
        if (!ride.open || ride.dropped || ride.stops.empty())
            return true;
        if (m_duty == DutyState::None)
            return fault(dioText(607), m_dutyRow);
        if (m_duty == DutyState::Ignored)
            return true;
        const RouteInfo* found = nullptr;
        if (ride.route > 0 || ride.destination < 0) {
            const auto it = m_l.routes.find({ride.line, ride.route});
            // The stops in the file must equal the route's stops in number and order. A time
            // carries no stop of its own in the database, so a differing list would put times at
            // the wrong stops.
            if (it == m_l.routes.end() || it->second.stops != ride.stops)
                return fault(dioText(608), ride.row);
            found = &it->second;
        } else {
            // Starts at the line's lowest route number and takes the first route with the same
            // destination and the same stops. If two routes fit, the lower number is used.
            for (auto it = m_l.routes.lower_bound({ride.line, 0});
                 it != m_l.routes.end() && it->first.first == ride.line; ++it)
                if (it->second.destination == ride.destination && it->second.stops == ride.stops) {
                    found = &it->second;
                    break;
                }
            if (!found)
                return fault(dioText(609), ride.row);
        }
        // The duty's row is written with its first good ride, so a duty without any storable ride
        // is not added by the import. Recording it in the map makes a repeated number later in the
        // file a duplicate.
        if (m_duty == DutyState::Pending) {
            m_dutyKey = m_store.addDuty(m_dutyNumber);
            m_l.duties[m_dutyNumber] = m_dutyKey;
            m_duty = DutyState::Added;
            m_porJ = 1;
        }
        if (m_porJ > kMaxRidesInDuty)
            return fault(dioText(610), m_dutyRow);
        // A course of -1 means that none was accepted, and it is stored as null.
        m_store.addRide(m_dutyKey, m_porJ++, found->key, ride.course < 0 ? QVariant() : QVariant(ride.course),
                        ride.times);
        return true;
    }

    struct Ride {
        bool open = false, dropped = false;
        int row = 0;
        int line = 0, route = 0, destination = -1, course = -1;
        std::vector<int> stops;
        TimeList times = emptyTimeList();
    };

    TDataMod& m_dm;
    DutyTextForm m_form;
    Lookups& m_l;
    DutyStore& m_store;
    int m_row = 0;
    DutyState m_duty = DutyState::None;
    int m_dutyNumber = 0, m_dutyKey = 0, m_dutyRow = 0, m_porJ = 1, m_rideLines = 0;
    Ride m_ride;
};

} // namespace

void importDuties(TDataMod& dm)
{
    // The wish to empty the duties first is good for one import. It is read and reset before the
    // file is opened, so a failed read does not leave it set for the next import.
    DutyFlags& flags = dutyFlags(dm);
    const bool emptyFirst = flags.emptyBeforeImport;
    flags.emptyBeforeImport = false;
    QByteArray bytes;
    if (!readImportFile(dm, bytes))
        return;
    // Deleting waits until the file has been read, so an unreadable file costs no data. It also
    // comes before loadLookups, or the map would still list the deleted duties and ask about them.
    if (emptyFirst)
        deleteAllDuties(dm);

    Lookups l = loadLookups(dm, true);
    struct End {
        TDataMod& dm;
        ~End()
        {
            dm.progress().progressClear2();
            dm.progress().progressEnd();
        }
    } end{dm};
    // The order of these locals matters on the way out: the store marks its tables first, then the
    // scope ends its table walks, and the progress display closes last.
    ReadScope scope(dm);
    DutyStore store(dm);
    dm.progress().progressStart(dm.operationTitle + "  (" + fileNameOnly(dm.fileName) + ")");
    dm.checkDialog().setCheckCaption(dm.operationTitle);

    DutyImport import(dm, dutyTextForm(dm.fileName), l, store);
    // The reader works on a view of the bytes, so they must stay alive and unchanged until the
    // loop ends.
    TextLineReader reader(std::string_view(bytes.constData(), size_t(bytes.size())));
    std::string line;
    while (reader.next(line)) {
        // Leaving here, or on storno below, skips finish(): the ride being collected is not
        // stored, while rides stored earlier have already been written.
        if (!import.line(line, reader.row()))
            return;
        stepProgress(dm, long(reader.pos()), long(reader.size()));
        if (dm.storno)
            return;
    }
    import.finish();
}

// Connects the functions above to the file sections and the text import menu. The ride table has a
// writer but no reader of its own here, as readDutiesSection takes the table from the data
// module's stream.
void installDutiesIO(TDataMod& dm)
{
    registerSection(Section::Duties, writeDutiesSection, readDutiesSection);
    registerSection(Section::RideTable, writeRideTableSection, {});
    dm.registerTextImport(selDuties, importDuties);
}

} // namespace kezo::dkezo
