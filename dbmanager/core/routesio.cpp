/*
 * Carries routes between the database and two outside forms: the binary routes section and the
 * text files. Writing starts in loadRoutes, which fills RouteData records that are then encoded as
 * section records or as text lines. Reading goes the other way: RoutesSectionReader or RouteImport
 * checks the input, looks up the keys of stops, destinations and command groups, gathers a
 * KeyedRoute and hands it to storeRoute when it is complete. Lookups must be loaded before
 * reading, and a ReadScope must be alive while routes are stored. The flag dm.storno is shared by
 * these paths and ends their loops.
 */
#include "dbmanager/core/routesio.h"

#include "common/core/asker.h"
#include "dbmanager/core/namedlist.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/routesiostrings.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/tablewalk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace kezo::dkezo {

namespace {

// Texts
constexpr int kYes = 109;
constexpr int kRoutesTitle = 204;
constexpr int kAccessDenied = 500;
constexpr int kRow = 549;
constexpr int kStopNumberError = 553;
constexpr int kRouteExists = 555;
constexpr int kDestinationNumberError = 558;
constexpr int kConditionNumberError = 565;
constexpr int kLineNumberError = 578;
constexpr int kNotDefined = 579;
constexpr int kRouteNumberError = 580;
constexpr int kIncorrectRoute = 581;
constexpr int kTooManyRoutes = 582;
constexpr int kTooLongRoute = 583;
constexpr int kStopNotDefined = 584;
constexpr int kInvalidZ = 585;
constexpr int kConditionNotDefined = 586;
constexpr int kInvalidO = 587;
constexpr int kGreatTariff = 588;
constexpr int kTariffError = 589;
constexpr int kGreatDistance = 590;
constexpr int kDistanceError = 591;
constexpr int kGreatCommandGroup = 592;
constexpr int kCommandGroupError = 593;
constexpr int kRouteOverpassed = 599;
constexpr int kGroupNotDefined = 600;
constexpr int kStandardGroupUsed = 601;
constexpr int kSavingTitle = 627;
constexpr int kRouteExistsUsed = 684;
constexpr int kGpsError = 685;
constexpr int kSwitchGps = 686;
constexpr int kDamagedSection = 1403;
constexpr int kCannotWrite = 1405;
constexpr int kTooManyRows = 1951;
constexpr int kValueTooLarge = 1952;
constexpr int kLineShown = 1954;

// The section nests two levels: a line number opens a group of route records that 0xFF closes, and
// 0xFFFF in place of a line number closes the section. Route numbers stop at 99 and lines at 9999,
// so neither value can be mistaken for its end mark.
constexpr uint16_t kSectionEnd = 0xFFFF;
constexpr uint8_t kGroupEnd = 0xFF;
// Longer characteristics are cut to this length both by the section reader and by the text import.
constexpr size_t kCharacteristicLength = 14;
// This limit and the command group limit below apply to the text import; the section reader takes
// the 16-bit number as it comes and lets the look-up decide.
constexpr int kMaxStopNumber = 9999;
constexpr int kMaxCommandGroup = 999;
constexpr int kMaxSectionLine = kMaxLineFourDigits;
// The section reader's marks for "no value".
constexpr int kNoTariff2 = 255;

// Kept per data module between two calls: emptyRoutesBeforeNextImport sets the flag, and the next
// importRoutes takes it and clears it.
struct State {
    bool emptyBeforeImport = false;
};

// Keyed by the module's address. installRoutesIO writes a fresh State, so a module made at an
// address used before does not inherit the earlier one's flag.
std::map<const TDataMod*, State>& states()
{
    static std::map<const TDataMod*, State> m;
    return m;
}

State& state(const TDataMod& dm)
{
    return states()[&dm];
}

// ---- small text helpers ----

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A whole number of the text files: digits up to a blank, a TAB, ";" or the end. `digits` false when there are
// none or another character comes before that end (the item's "number error").
struct Number {
    bool digits = false;
    long value = 0;        // stops growing above every limit
    // A view into the line being parsed, so a Number must not outlive that line.
    std::string_view text; // the digits as the file has them
    // The number as questions show it: every digit read, without leading zeros.
    std::string shown() const
    {
        // "007" is shown as 7. When there is nothing but zeros, or no digit at all, the search
        // finds nothing and 0 is shown.
        const size_t first = text.find_first_not_of('0');
        return first == std::string_view::npos ? std::string("0") : std::string(text.substr(first));
    }
};

// Leaves `pos` behind the number in both outcomes, so callers can go on with the next item. "12;"
// gives 12 with `digits` true and stops at the semicolon; "12a 5" gives `digits` false and stops
// at the blank, having passed the "a".
Number readNumber(std::string_view s, size_t& pos)
{
    Number n;
    const size_t start = pos;
    while (pos < s.size() && isDigit(s[pos])) {
        // The cap keeps a long run of digits from overflowing: the value has at most seven digits,
        // yet is above each limit it is compared with, so the range checks still refuse it. The
        // position moves on regardless.
        if (n.value < 1000000)
            n.value = n.value * 10 + (s[pos] - '0');
        ++pos;
    }
    n.text = s.substr(start, pos - start);
    n.digits = pos > start && (pos == s.size() || isBlank(s[pos]) || s[pos] == ';');
    // Whatever stands after a faulty number belongs to it.
    while (!n.digits && pos < s.size() && !isBlank(s[pos]))
        ++pos;
    return n;
}

// Accepts plain digits only, no sign and no blanks. Nine digits at most fit a 32-bit long, so stol
// cannot throw here; empty or longer text gives no value.
std::optional<long> textNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    return std::stol(text);
}

std::string trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return std::string(s);
}

std::string cut(std::string_view s, size_t n)
{
    return std::string(s.substr(0, std::min(n, s.size())));
}

std::string labelOf(int line, int route, int maxLinka)
{
    return routeLabel(line, route, maxLinka);
}

std::string rowText(int row)
{
    return rioFormat(kRow, std::to_string(row));
}

// Scales `done` of `total` to the first progress bar's range: 1 of 4 on a range of 100 gives 25. A
// total of zero is passed over because it would divide by zero, and the clamp keeps a count beyond
// the total at the end of the bar.
void stepProgress(TDataMod& dm, long done, long total)
{
    if (total <= 0)
        return;
    dm.progress().progressStep(int(std::clamp<long>(done * dm.progressMax / total, 0, dm.progressMax)));
}

void stepProgress2(TDataMod& dm, long done, long total)
{
    if (total <= 0)
        return;
    dm.progress().progressStep2(int(std::clamp<long>(done * dm.progress2Max / total, 0, dm.progress2Max)));
}

// The width follows the destination limit in force: number 7 is shown as 007 while maxCil is 999
// and as 0007 otherwise.
std::string destinationText(TDataMod& dm, long number)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, dm.maxCil == 999 ? "%3.3ld" : "%4.4ld", number);
    return buf;
}

// Pads to four digits, so stop 7 is shown as 0007; a section can bring a five-digit number, which
// is shown whole.
std::string stopText(long number)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4.4ld", std::clamp<long>(number, 0, 99999));
    return buf;
}

// ---- the section record ----

[[noreturn]] void cannotHold(int text, const RouteData& r, int maxLinka)
{
    throw std::runtime_error(rioFormat(text, labelOf(r.line, r.route, maxLinka)));
}

// Checks the values while it writes, so when it throws, `out` already holds the start of the
// record and must not be used as a finished section. `maxLinka` serves only the route's label in
// the error text. `rowWritten` gets the number of stops written so far, counted from 1.
void writeRecord(ByteWriter& out, const RouteData& r, const DeviceCodeTable& table, bool gps, int maxLinka,
                 const std::function<void(size_t)>& rowWritten)
{
    // The reader refuses a record with more stops than this, so such a route must not be written
    // either.
    if (r.stops.size() > size_t(kMaxTraceRows))
        cannotHold(kTooManyRows, r, maxLinka);
    if (r.route < 1 || r.route > kMaxRouteNumber || r.destination < 0 || r.destination > 0xFFFF)
        cannotHold(kValueTooLarge, r, maxLinka);
    out.u8(uint8_t(r.route));
    // The length is known only after the stops are written. Two bytes are reserved here and filled
    // in at the end; the reader uses them to step over a record it does not store.
    const size_t lengthPos = out.size();
    out.u16le(0);
    std::string ch = r.ch;
    // Trailing blanks are dropped before encoding; the 0x00 written after the text marks its end
    // for the reader.
    while (!ch.empty() && ch.back() == ' ')
        ch.pop_back();
    out.bytes(tbkEncodeText(table, ch));
    out.u8(0);
    out.u16le(uint16_t(r.destination));
    out.u8(uint8_t(r.stops.size()));
    // The tariff is written only when it differs from the last one written, because the reader
    // carries it on to the stops that follow. Tariffs 5, 5, 7 give an item before the first and
    // the third stop.
    std::string lastTariff;
    for (size_t i = 0; i < r.stops.size(); ++i) {
        const RouteStop& s = r.stops[i];
        if (!s.tarif.empty() && s.tarif != lastTariff) {
            const std::optional<long> v = textNumber(s.tarif);
            if (!v || *v > 0xFFFF)
                cannotHold(kValueTooLarge, r, maxLinka);
            // The short item holds one byte, so 255 still fits it and 256 takes the two-byte item.
            if (*v < 256) {
                out.u8(kItemTariff8);
                out.u8(uint8_t(*v));
            } else {
                out.u8(kItemTariff16);
                out.u16le(uint16_t(*v));
            }
            lastTariff = s.tarif;
        }
        if (!s.tarif2.empty()) {
            const std::optional<long> v = textNumber(s.tarif2);
            // 255 would read back as "no second zone".
            if (!v || *v >= kNoTariff2)
                cannotHold(kValueTooLarge, r, maxLinka);
            out.u8(kItemTariff2);
            out.u8(uint8_t(*v));
        }
        if (!s.vzd.empty()) {
            const std::optional<long> v = textNumber(s.vzd);
            if (!v || *v > 0xFFFF)
                cannotHold(kValueTooLarge, r, maxLinka);
            // Zero is not written. A stop read without a distance item gets "0" from storeRoute,
            // so the stored value is the same after a write and a read.
            if (*v != 0) {
                out.u8(kItemDistance);
                out.u16le(uint16_t(*v));
            }
        }
        // With GPS switched off the coordinates stay out of the section even when the route has
        // them.
        if (gps) {
            int32_t value = 0;
            // An unreadable coordinate is the route check's fault 5; it is not written.
            if (!s.x.empty() && parseGpsCoordinate(s.x, 180, value)) {
                out.u8(kItemLongitude);
                out.u32le(uint32_t(value));
            }
            if (!s.y.empty() && parseGpsCoordinate(s.y, 90, value)) {
                out.u8(kItemLatitude);
                out.u32le(uint32_t(value));
            }
        }
        // Group 0 stands for no group and needs no item, since the reader starts each stop with 0.
        if (s.commandGroup != 0) {
            if (s.commandGroup < 0 || s.commandGroup > 0xFFFF)
                cannotHold(kValueTooLarge, r, maxLinka);
            out.u8(kItemCommandGroup);
            out.u16le(uint16_t(s.commandGroup));
        }
        // Both conditions share one byte, four bits each, which is why the ranges are checked
        // before packing: Z runs 0 to 15, and O is either 0 or 16 to 30, stored as 1 to 15.
        const bool zValid = s.z >= 0 && s.z <= kMaxZCondition;
        const bool oValid = s.o == 0 || (s.o >= kFirstOCondition && s.o <= kMaxOCondition);
        if (!zValid || !oValid || s.stop < 0 || s.stop > 0xFFFF)
            cannotHold(kValueTooLarge, r, maxLinka);
        // The mask leaves bits 0x70, so the byte stays below 0x80, and that is how the reader
        // tells a stop from an item placed before it. The two low bits say whether a condition
        // byte follows: 1 for none, 2 for one.
        const uint8_t attributes = uint8_t(s.atr & kAtrDefined);
        if (s.z == 0 && s.o == 0) {
            out.u8(attributes | 0x01);
        } else {
            out.u8(attributes | 0x02);
            // Z 3 with O 20 gives 3 | (20 - 15) << 4 = 0x53, and the reader turns it back into 3
            // and 5 + 15 = 20.
            out.u8(uint8_t(s.z | (s.o != 0 ? (s.o - 15) << 4 : 0)));
        }
        out.u16le(uint16_t(s.stop));
        if (rowWritten)
            rowWritten(i + 1);
    }
    // Counts what follows the length word; the route number and the word itself are not part of
    // it. It has to fit 16 bits.
    const size_t length = out.size() - lengthPos - 2;
    if (length > 0xFFFF)
        cannotHold(kValueTooLarge, r, maxLinka);
    out.putU16leAt(lengthPos, uint16_t(length));
}

// The section body; `afterRoute` returns false to end it early (the end mark is written either way).
void writeSectionBody(ByteWriter& out, const std::vector<RouteData>& routes, const DeviceCodeTable& table, bool gps,
                      int maxLinka, const std::function<void(size_t, const RouteData&)>& beforeRoute,
                      const std::function<void(size_t)>& rowWritten, const std::function<bool()>& afterRoute)
{
    // Without routes nothing is written, not even the section name or the end mark.
    if (routes.empty())
        return;
    writeSectionName(out, tbkEncodeText(table, sectionInfo(Section::Routes).name));
    std::optional<int> line;
    for (size_t k = 0; k < routes.size(); ++k) {
        const RouteData& r = routes[k];
        if (beforeRoute)
            beforeRoute(k, r);
        if (r.line < 0 || r.line > kMaxSectionLine)
            cannotHold(kValueTooLarge, r, maxLinka);
        // An empty optional differs from every number, so the first route opens a group even when
        // its line is 0, and no end mark is written before it.
        if (line != r.line) {
            if (line)
                out.u8(kGroupEnd);
            out.u16le(uint16_t(r.line));
            line = r.line;
        }
        writeRecord(out, r, table, gps, maxLinka, rowWritten);
        if (afterRoute && !afterRoute())
            break;
    }
    out.u8(kGroupEnd);
    out.u16le(kSectionEnd);
}

// ---- the database side ----

QString name(TableId id)
{
    return tableDef(id).name;
}

// Empty text becomes a null value, so the column holds "no value" instead of an empty string.
QVariant textOrNull(const std::string& cp1250)
{
    return cp1250.empty() ? QVariant() : QVariant(fromFileText(cp1250));
}

// Numbers to keys of the tables a read refers to; they do not change while routes are read.
struct Lookups {
    // Maps from the number a file uses to the key the tables store. Conditions need no key, since
    // trace rows store their numbers directly; the set just tells which numbers are defined.
    std::unordered_map<int, int> stops, destinations, groups;
    std::unordered_set<int> conditions;
};

// Rows without a number are left out, and when two rows share a number the one read first stays,
// because emplace does not overwrite. A failed query throws DbError.
void loadMap(TDataMod& dm, const QString& sql, std::unordered_map<int, int>& out)
{
    QSqlQuery q(dm.database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(q.lastError().text().toStdString());
    while (q.next())
        if (!q.value(0).isNull())
            out.emplace(q.value(0).toInt(), q.value(1).toInt());
}

Lookups loadLookups(TDataMod& dm)
{
    Lookups l;
    loadMap(dm, QStringLiteral("SELECT \"Cislo\", \"Ide\" FROM \"%1\"").arg(name(TableId::Zast)), l.stops);
    loadMap(dm, QStringLiteral("SELECT \"Cislo\", \"Ide\" FROM \"%1\"").arg(name(TableId::Cile)), l.destinations);
    loadMap(dm, QStringLiteral("SELECT \"Cislo\", \"Ide\" FROM \"%1\"").arg(name(TableId::Povely)), l.groups);
    std::unordered_map<int, int> conditions;
    // The constant 0 fills the second column that loadMap expects; only the numbers are kept.
    loadMap(dm, QStringLiteral("SELECT \"Cislo\", 0 FROM \"%1\"").arg(name(TableId::Podm)), conditions);
    for (const auto& [number, _] : conditions)
        l.conditions.insert(number);
    return l;
}

// A route ready to be stored: the file's values with the keys they refer to.
struct KeyedRoute {
    RouteData data;
    int destinationKey = 0;
    std::vector<int> stopKeys, groupKeys;
    int replaceKey = 0; // the existing route this one overwrites (deleted when this one is stored)

    // The three vectors run in parallel: storeRoute reads the stop, its key and its group key by
    // the same index. Stops should be added through here so that the lengths stay equal.
    void addStop(const RouteStop& s, int stopKey, int groupKey)
    {
        data.stops.push_back(s);
        stopKeys.push_back(stopKey);
        groupKeys.push_back(groupKey);
    }
};

// Deletes the route through the routes table's rules: its trace goes with it; a route used in duties cannot go
// (an Overwrite remembered for all meets it), its message is shown and the reading ends; what it stored before
// stays.
void deleteRoute(TDataMod& dm, int key)
{
    // A route that is no longer there counts as deleted.
    if (!positionOnRoute(dm, key))
        return;
    if (!dm.TableSmery.deleteRecord())
        abortSilently();
}

// Stores the route row through TableSM1, then its stops through TableSM2 under the route's key. It
// is called only when a route has been read to its end, so a route given up halfway leaves the one
// it was to replace untouched. The section reader stores the number of stops in "N" as well; the
// text import does not.
void storeRoute(TDataMod& dm, const KeyedRoute& r, bool withCount)
{
    // The old route goes first, so that line and route number are free when the new row is posted.
    if (r.replaceKey != 0)
        deleteRoute(dm, r.replaceKey);
    Table& sm = dm.TableSM1;
    if (sm.isEditing())
        sm.cancel();
    if (!sm.insert())
        abortSilently();
    // A key already present after the insert is kept; otherwise the module's next key is used.
    if (sm.isNull("IdeSmeru"))
        sm.setValue("IdeSmeru", dm.nextRouteKey);
    sm.setValue("Linka", r.data.line);
    sm.setValue("Smer", r.data.route);
    sm.setValue("Idecil", r.destinationKey);
    sm.setValue("CH", textOrNull(r.data.ch));
    if (withCount)
        sm.setValue("N", int(r.data.stops.size()));
    if (!sm.post()) {
        sm.cancel();
        abortSilently();
    }
    // The key is read back after the post because the stops are stored under it. The next key
    // moves up only when needed: with next key 10, a stored 10 makes it 11, while a stored 4
    // leaves it at 10.
    const int key = sm.intValue("IdeSmeru");
    dm.nextRouteKey = std::max(dm.nextRouteKey, key + 1);
    Table& tr = dm.TableSM2;
    if (tr.isEditing())
        tr.cancel();
    for (size_t i = 0; i < r.data.stops.size(); ++i) {
        const RouteStop& s = r.data.stops[i];
        if (!tr.insert())
            abortSilently();
        tr.setValue("IdeSmeru", key);
        // Positions in the trace count from 1, the vector from 0.
        tr.setValue("PorZ", int(i + 1));
        tr.setValue("Idezast", r.stopKeys[i]);
        tr.setValue("Atr", s.atr);
        tr.setValue("Z", s.z);
        tr.setValue("O", s.o);
        tr.setValue("Tarif", textOrNull(s.tarif));
        tr.setValue("IdePovelu", r.groupKeys[i]);
        // A missing distance is stored as "0", while missing tariffs and coordinates are stored as
        // null.
        tr.setValue("Vzd", QString::fromStdString(s.vzd.empty() ? std::string("0") : s.vzd));
        tr.setValue("Tarif2", textOrNull(s.tarif2));
        tr.setValue("X", textOrNull(s.x));
        tr.setValue("Y", textOrNull(s.y));
        if (!tr.post()) {
            tr.cancel();
            abortSilently();
        }
    }
}

// One matching row is enough, hence the limit of 1. A query that fails counts as "no such line".
bool anyLineAboveThreeDigits(TDataMod& dm)
{
    QSqlQuery q(dm.database());
    return q.exec(QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Linka\" > %2 LIMIT 1")
                      .arg(name(TableId::Smery))
                      .arg(kMaxLineThreeDigits)) &&
           q.next();
}

// The lowest route number 1..99 that the line does not use; 0 when all are used.
int freeRouteNumber(TDataMod& dm, int line)
{
    // With 1, 2 and 4 in use the result is 3. It sees stored routes only, so the import has to
    // store the route it holds before it asks for a number for the next one.
    QSqlQuery q(dm.database());
    q.prepare(QStringLiteral("SELECT \"Smer\" FROM \"%1\" WHERE \"Linka\" = ?").arg(name(TableId::Smery)));
    q.addBindValue(line);
    if (!q.exec())
        throw DbError(q.lastError().text().toStdString());
    std::set<int> used;
    while (q.next())
        used.insert(q.value(0).toInt());
    for (int n = 1; n <= kMaxRouteNumber; ++n)
        if (!used.count(n))
            return n;
    return 0;
}

// The reader's and the import's scope: the routes tables detached from their windows, deleting a route asks
// nothing; everything restored on every way out.
class ReadScope {
public:
    // The table walks are made before the flag is set, and the flag is cleared before they are
    // undone, because members are destroyed after the destructor's body.
    explicit ReadScope(TDataMod& dm)
        : m_dm(dm), m_smery(dm.TableSmery), m_trasy(dm.TableTrasy), m_sm1(dm.TableSM1), m_sm2(dm.TableSM2)
    {
        // storeRoute deletes the route being overwritten through the table's rules, which would
        // otherwise ask once more about a choice the user has already made.
        routeFlags(dm).silentDelete = true;
    }
    ~ReadScope() { routeFlags(m_dm).silentDelete = false; }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    TDataMod& m_dm;
    // Destroyed in reverse order: the second cursors first, the windows' tables last.
    TableWalk m_smery, m_trasy, m_sm1, m_sm2;
};

// Asks about a route that exists unless the answer for all holds; the answer as askRouteExists gives it.
int routeExistsAnswer(TDataMod& dm, int key, const std::string& label, int row)
{
    // A copy of the remembered answer is used when one is set, so the dialog stays closed for the
    // later duplicates.
    TDataMod::AnswerForAll& all = dm.answerForAll(TableId::Smery, 0);
    int answer = all.answer;
    if (!all.set) {
        // The table is put on the existing route before the question, so the user sees the one
        // that would be replaced.
        if (positionOnRoute(dm, key))
            dm.TableSmery.showCurrentNow();
        bool forAll = false;
        answer = askRouteExists(dm, key, label, row, forAll);
        // An interrupt is not remembered for all: it ends this run and must not answer for a later
        // one.
        if (forAll && answer != CheckDialog::Interrupt)
            all = {true, answer};
    }
    dm.duplicateAnswer = answer;
    // The flag also stops the outer loops, which look at it between records or lines.
    if (answer == CheckDialog::Interrupt)
        dm.storno = true;
    return answer;
}

// ---- the section reader ----

struct RoutesSectionReader {
    // run() walks the groups and the records by their lengths, and readRecord() decodes one record
    // and stores it. Faults in a value go to the user as a question; faults in the structure throw
    // DamagedFile through need().
    TDataMod& dm;
    const SectionInput& in;
    const Lookups& lookups;
    std::string damaged;
    // Starts as dm.gps, so a user who has GPS switched on already is not asked, and others are
    // asked at most once in a read.
    bool gpsAsked = false;

    void need(bool ok) const
    {
        if (!ok)
            throw DamagedFile(damaged);
    }

    // A range fault of a value read: false when the user interrupted.
    bool valueFault(int text, const std::string& label) { return dm.askCheckQuestion(rioText(text), label); }

    // Reads one route record (from after its length word up to `end`) and stores it. False when the reading
    // ends (Interrupt).
    bool readRecord(ByteReader& r, int line, int route, size_t end)
    {
        const std::string label = labelOf(line, route, dm.maxLinka);
        dm.progress().progressText2(label);
        // Returning the question's answer gives the record up: on "go on" run() jumps to the
        // record's end, so the rest need not be read. The other checks that return this way work
        // alike.
        if (route < 1 || route > kMaxRouteNumber)
            return valueFault(kRouteNumberError, label);

        KeyedRoute kr;
        kr.data.line = line;
        kr.data.route = route;
        // The duplicate is settled before the rest is decoded, so a route that is kept raises no
        // questions about the values of the one passed over. CheckDialog::First means overwrite;
        // another answer except Interrupt skips the record.
        if (const int existing = routeKey(dm, line, route)) {
            const int answer = routeExistsAnswer(dm, existing, label, -1);
            if (answer == CheckDialog::Interrupt)
                return false;
            if (answer != CheckDialog::First)
                return true;
            kr.replaceKey = existing;
        }

        // The characteristic ends at its 0x00, at the record's end at the latest.
        std::string ch;
        while (r.pos() < end) {
            const uint8_t b = r.u8();
            need(r.ok());
            if (b == 0)
                break;
            // Characters beyond the limit are still read, only not kept, so that the position
            // reaches the 0x00 and the destination is read from the right place.
            if (ch.size() < kCharacteristicLength)
                ch += char(dm.tbkDecode(b));
        }
        kr.data.ch = ch;
        const uint16_t destination = r.u16le();
        const uint8_t count = r.u8();
        need(r.ok());
        kr.data.destination = destination;
        const auto dest = lookups.destinations.find(destination);
        if (dest == lookups.destinations.end())
            return dm.askCheckQuestion(rioFormat(kNotDefined, destinationText(dm, destination)), "");
        kr.destinationKey = dest->second;
        if (count > kMaxTraceRows)
            return valueFault(kTooLongRoute, label);

        // Items stand before the stop they belong to. `next` gathers them and is emptied once its
        // stop is added, while `tariff` is kept outside it because it holds for the following
        // stops until another tariff item comes.
        std::string tariff;
        RouteStop next;
        int nextGroupKey = 0;
        while (kr.data.stops.size() < count) {
            const uint8_t b = r.u8();
            need(r.ok());
            if (b < 0x80) {
                next.atr = b & kAtrDefined;
                // Undoes the writer's packing: 0x53 gives Z 3 and O 5 + 15 = 20, and a high half
                // of 0 means no O condition.
                if ((b & 3) == 2) {
                    const uint8_t c = r.u8();
                    next.z = c & 15;
                    next.o = (c >> 4) != 0 ? (c >> 4) + 15 : 0;
                }
                const uint16_t stop = r.u16le();
                need(r.ok());
                next.stop = stop;
                const auto key = lookups.stops.find(stop);
                // One unknown stop gives up the whole route. Nothing has been stored up to here,
                // so no half trace is left behind.
                if (key == lookups.stops.end())
                    return dm.askCheckQuestion(rioFormat(kStopNotDefined, stopText(stop)), rioText(kRouteOverpassed));
                next.tarif = tariff;
                kr.addStop(next, key->second, nextGroupKey);
                next = RouteStop();
                nextGroupKey = 0;
            } else if (b == kItemTariff8 || b == kItemTariff16) {
                const int v = b == kItemTariff8 ? r.u8() : r.u16le();
                need(r.ok());
                // The old tariff is cleared before the check: if 1200 comes and the user goes on,
                // the next stops have no tariff rather than the previous one.
                tariff.clear();
                if (v <= kMaxTariff)
                    tariff = std::to_string(v);
                else if (!valueFault(kGreatTariff, label))
                    return false;
            } else if (b == kItemDistance) {
                const int v = r.u16le();
                need(r.ok());
                if (v <= kMaxDistance)
                    next.vzd = std::to_string(v);
                else if (!valueFault(kGreatDistance, label))
                    return false;
            } else if (b == kItemTariff2) {
                const int v = r.u8();
                need(r.ok());
                // 255 means "no second zone" and is passed over without a question; 100 to 254 are
                // reported as too great.
                if (v <= kMaxTariff2)
                    next.tarif2 = std::to_string(v);
                else if (v != kNoTariff2 && !valueFault(kGreatTariff, label))
                    return false;
            } else if (b == kItemCommandGroup) {
                const int v = r.u16le();
                need(r.ok());
                // An unknown group does not give up the route: when the user goes on, the stop is
                // stored with group 0 and key 0.
                const auto key = lookups.groups.find(v);
                next.commandGroup = v;
                if (key != lookups.groups.end()) {
                    nextGroupKey = key->second;
                } else {
                    next.commandGroup = 0;
                    nextGroupKey = 0;
                    if (!dm.askCheckQuestion(rioFormat(kGroupNotDefined, std::to_string(v)),
                                             rioText(kStandardGroupUsed)))
                        return false;
                }
            } else if (b == kItemLongitude || b == kItemLatitude) {
                const int32_t v = int32_t(r.u32le());
                need(r.ok());
                // The answer only switches dm.gps on. The coordinates are kept whether the user
                // agrees or not.
                if (!gpsAsked) {
                    if (dm.asker().confirm(rioFormat(kSwitchGps, "")))
                        dm.gps = true;
                    gpsAsked = true;
                }
                // Widening to 64 bits before abs matters for the lowest 32-bit value, whose
                // absolute value does not fit 32 bits. A longitude of 108600000 gives 181 degrees
                // and is refused.
                const bool isX = b == kItemLongitude;
                // The texts must parse back: degrees within the coordinate's limit.
                if (std::abs(int64_t(v)) / 600000 <= (isX ? 180 : 90))
                    (isX ? next.x : next.y) = formatGpsCoordinate(v, isX);
                else if (!valueFault(kGpsError, label))
                    return false;
            } else {
                // The two low bits of an unknown item tell its size, so it can be stepped over:
                // low bits 2 mean that three bytes follow.
                std::string skipped;
                need(r.bytes(size_t(b & 3) + 1, skipped));
            }
            // An item must not reach beyond its record, even where the file has more bytes.
            need(r.pos() <= end);
            stepProgress2(dm, long(kr.data.stops.size()), count);
        }
        storeRoute(dm, kr, true);
        return true;
    }

    // Returns early when the user interrupts; routes stored before that stay. A group or record
    // that breaks off throws DamagedFile.
    void run()
    {
        ByteReader r(in.file);
        need(r.seek(in.filePos));
        for (;;) {
            const uint16_t line = r.u16le();
            need(r.ok());
            if (line == kSectionEnd)
                return;
            // A line the tables cannot hold: its routes are passed over.
            bool skipGroup = false;
            // With the group skipped, its records are still walked by their lengths, since that is
            // the only way to find the 0xFF that ends it.
            if (line > kMaxSectionLine) {
                if (!dm.askCheckQuestion(rioText(kLineNumberError), rioFormat(kLineShown, std::to_string(line))))
                    return;
                skipGroup = true;
            } else if (line > dm.maxLinka) {
                // The first line above the current limit switches the tables to four digits before
                // its routes are stored, so the field takes the number and the labels show it
                // whole.
                setMaxLinka(dm, kMaxLineFourDigits);
            }
            for (;;) {
                const uint8_t route = r.u8();
                need(r.ok());
                if (route == kGroupEnd)
                    break;
                const uint16_t length = r.u16le();
                need(r.ok());
                const size_t end = r.pos() + length;
                // Checked before the record is opened, as the length comes from the file.
                need(end <= r.size());
                if (!skipGroup) {
                    // The view is cut at the record's end but begins at the file's start, so
                    // positions mean the same in both readers and `end` can be compared directly.
                    ByteReader record(in.file.first(end));
                    need(record.seek(r.pos()));
                    if (!readRecord(record, line, route, end))
                        return;
                }
                // Goes to the end given by the length, wherever readRecord stopped, which keeps
                // the walk in step after a skipped or given-up record.
                need(r.seek(end));
                stepProgress(dm, long(r.pos() - in.filePos), in.length);
                if (dm.storno)
                    return;
            }
        }
    }
};

// ---- the text import ----

struct Header {
    // Two faults are kept apart: an empty optional means the item is missing, while a Number with
    // `digits` false means it is there but unreadable. RouteImport::header gives them different
    // messages.
    std::optional<Number> line, destination, route;
    std::optional<std::string> ch;
};

// Expects `pos` on the opening character. After "&" the text runs to the next TAB, which lets it
// hold both kinds of quotes; after a quote it runs to the same quote or a TAB, so 'A "B"' gives A
// "B".
std::string characteristicFrom(std::string_view s, size_t& pos)
{
    const char open = s[pos];
    size_t end;
    if (open == '&') {
        ++pos;
        end = std::min(s.find('\t', pos), s.size());
    } else {
        ++pos;
        end = std::min(s.find_first_of(std::string{open, '\t'}, pos), s.size());
    }
    std::string out = cut(s.substr(pos, end - pos), kCharacteristicLength);
    // A closing quote is stepped over. When it is missing, or after "&", the position stays on the
    // TAB or at the end of the text.
    pos = end < s.size() && s[end] == open ? end + 1 : end;
    return out;
}

// A plain characteristic: up to a TAB or ";", quote characters left out.
std::string plainCharacteristic(std::string_view s)
{
    std::string out;
    for (const char c : s) {
        if (c == '\t' || c == ';')
            break;
        if (c != '"' && c != '\'')
            out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return cut(out, kCharacteristicLength);
}

Header parseLineFormHeader(std::string_view s)
{
    Header h;
    size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size() && isBlank(s[pos]))
            ++pos;
        if (pos >= s.size() || s[pos] == ';')
            break;
        const char c = s[pos];
        if ((c == '"' || c == '\'' || c == '&') && !h.ch) {
            h.ch = characteristicFrom(s, pos);
            continue;
        }
        std::optional<Number>* item = c == 'L' ? &h.line : c == 'C' ? &h.destination : c == 'S' ? &h.route : nullptr;
        if (item && !*item) {
            ++pos;
            *item = readNumber(s, pos);
            continue;
        }
        // Once line, destination and route are known, a word that is none of them starts an
        // unquoted characteristic: L5 C10 S1 Centrum gives "Centrum". Before that point an unknown
        // word is skipped.
        if (h.line && h.destination && h.route && !h.ch) {
            h.ch = plainCharacteristic(s.substr(pos));
            break;
        }
        while (pos < s.size() && !isBlank(s[pos]))
            ++pos;
    }
    return h;
}

// Splits off up to `count` columns. `rest` is set only when that many TABs were found, so a line
// that ends within the columns leaves it empty, and the caller can tell "no stop part" from an
// empty one.
std::vector<std::string_view> tabColumns(std::string_view s, size_t count, std::optional<std::string_view>& rest)
{
    std::vector<std::string_view> cols;
    size_t pos = 0;
    while (cols.size() < count) {
        const size_t tab = s.find('\t', pos);
        if (tab == std::string_view::npos) {
            cols.push_back(s.substr(pos));
            return cols;
        }
        cols.push_back(s.substr(pos, tab - pos));
        pos = tab + 1;
    }
    rest = s.substr(pos);
    return cols;
}

// Here the column decides what an item is: line, destination, route, characteristic. The letter is
// searched for inside its column, so blanks before it do no harm, and a column without its letter
// counts as missing.
Header parseTabFormHeader(std::string_view s, std::optional<std::string_view>& stopPart)
{
    Header h;
    const std::vector<std::string_view> cols = tabColumns(s, 4, stopPart);
    auto numberAfter = [&](size_t col, char letter) -> std::optional<Number> {
        if (col >= cols.size())
            return std::nullopt;
        const size_t at = cols[col].find(letter);
        if (at == std::string_view::npos)
            return std::nullopt;
        size_t pos = at + 1;
        return readNumber(cols[col], pos);
    };
    h.line = numberAfter(0, 'L');
    h.destination = numberAfter(1, 'C');
    h.route = numberAfter(2, 'S');
    if (cols.size() > 3) {
        std::string_view c = cols[3];
        while (!c.empty() && c.front() == ' ')
            c.remove_prefix(1);
        size_t pos = 0;
        if (!c.empty() && (c[0] == '"' || c[0] == '\'' || c[0] == '&'))
            h.ch = characteristicFrom(c, pos);
        else
            h.ch = plainCharacteristic(c);
    }
    return h;
}

// Takes the file line by line. A header opens a route, the stop lines add to it, and it is stored
// when the next header comes or finish() is called. After a refusal the stop lines are passed over
// until a new header.
class RouteImport {
public:
    RouteImport(TDataMod& dm, RouteTextForm form, const Lookups& lookups) : m_dm(dm), m_form(form), m_l(lookups) {}

    // False when the import ends (Interrupt).
    bool line(std::string_view text, int row)
    {
        // In this form the first character after the indent decides: L or C begins a header, a
        // digit begins a stop, and other lines are passed over without a message.
        if (m_form == RouteTextForm::Line) {
            while (!text.empty() && isBlank(text.front()))
                text.remove_prefix(1);
            if (text.empty() || text[0] == ';')
                return true;
            if (text[0] == 'L' || text[0] == 'C')
                return header(parseLineFormHeader(text), row, std::nullopt, false);
            if (isDigit(text[0]))
                return stopLine(text, row);
            return true;
        }
        if (text.empty() || text[0] == ';' || text.find_first_not_of(" \t") == std::string_view::npos)
            return true;
        // A leading TAB means the line has no header columns and continues the open route; its
        // stop stands after the fourth TAB. With fewer TABs the empty part fails the stop number
        // check and the route is refused.
        if (text[0] == '\t') {
            std::optional<std::string_view> part;
            tabColumns(text, 4, part);
            return stopPart(part.value_or(std::string_view()), row);
        }
        std::optional<std::string_view> part;
        const Header h = parseTabFormHeader(text, part);
        return header(h, row, part, true);
    }

    // Stores the route read so far. False when the reading ends.
    void finish() { store(); }

private:
    // Reports a fault in one item: if the user goes on, the route continues. The result is false
    // when reading is to end.
    bool fault(const std::string& text, int row)
    {
        if (!m_dm.askCheckQuestion(text, rowText(row)))
            return false;
        return true;
    }

    // Reports a fault that costs the whole route. It empties m_route, so code running after it
    // must not touch the route.
    bool refuse(const std::string& text, int row)
    {
        m_route.reset();
        m_refused = true;
        return fault(text, row);
    }

    void store()
    {
        // A header without stops is not stored, and since an overwritten route is deleted only
        // inside storeRoute, the existing route stays in that case.
        if (m_route && !m_refused && !m_route->data.stops.empty())
            storeRoute(m_dm, *m_route, false);
        m_route.reset();
    }

    bool header(const Header& h, int row, std::optional<std::string_view> part, bool tabForm)
    {
        // The previous route must be stored before this header is examined: the look-up of
        // existing routes and the search for a free number read the database. Two headers without
        // S for one new line thus get numbers 1 and 2, provided the first has stops.
        store();
        if (m_dm.storno)
            return false;
        m_refused = false;
        // A missing item is not bad here; the check for line and destination further down reports
        // it. The line is held to the limit in force, because the text import does not switch to
        // four-digit lines.
        auto bad = [](const std::optional<Number>& n, long max) { return n && (!n->digits || n->value > max); };
        if (bad(h.line, m_dm.maxLinka))
            return refuse(rioText(kLineNumberError), row);
        if (bad(h.destination, m_dm.maxCil))
            return refuse(rioText(kDestinationNumberError), row);
        int destinationKey = 0;
        if (h.destination) {
            const auto it = m_l.destinations.find(int(h.destination->value));
            if (it == m_l.destinations.end())
                return refuse(rioFormat(kNotDefined, destinationText(m_dm, h.destination->value)), row);
            destinationKey = it->second;
        }
        if (bad(h.route, kMaxRouteNumber) || (h.route && h.route->value == 0))
            return refuse(rioText(kRouteNumberError), row);
        if (!h.line || !h.destination)
            return refuse(rioText(kIncorrectRoute), row);
        KeyedRoute r;
        r.data.line = int(h.line->value);
        r.data.destination = int(h.destination->value);
        r.destinationKey = destinationKey;
        r.data.ch = h.ch.value_or(std::string());
        if (h.route) {
            r.data.route = int(h.route->value);
        } else {
            // A number chosen here is free by definition, so the question about an existing route
            // is needed only when the file gives the number.
            r.data.route = freeRouteNumber(m_dm, r.data.line);
            if (r.data.route == 0)
                return refuse(rioText(kTooManyRoutes), row);
        }
        const std::string label = labelOf(r.data.line, r.data.route, m_dm.maxLinka);
        m_dm.progress().progressText2(label);
        if (h.route) {
            if (const int existing = routeKey(m_dm, r.data.line, r.data.route)) {
                const int answer = routeExistsAnswer(m_dm, existing, label, row);
                if (answer == CheckDialog::Interrupt)
                    return false;
                if (answer != CheckDialog::First) {
                    // The user keeps the existing route. Marking the new one as refused lets its
                    // stop lines pass without messages.
                    m_refused = true;
                    return true;
                }
                r.replaceKey = existing;
            }
        }
        m_route = std::move(r);
        if (!tabForm)
            return true;
        // In the TAB form the first stop stands on the header line itself, so a header without
        // that part is refused.
        if (!part)
            return refuse(rioText(kStopNumberError), row);
        return stopPart(*part, row);
    }

    // The checks of one item's number; false when the reading ends. `value` is set when the item is taken.
    bool item(char letter, const Number& n, RouteStop& s, int& groupKey, int row)
    {
        // A faulty item leads to a question and, if the user goes on, the stop is kept without
        // that value. The result is false only when reading ends.
        switch (letter) {
        case 'Z':
        case 'O': {
            const bool isZ = letter == 'Z';
            int& field = isZ ? s.z : s.o;
            if (!n.digits)
                return fault(rioText(kConditionNumberError), row);
            // The ranges do not overlap: 15 is the last Z and 16 the first O, so Z16 and O15 are
            // both out of range, and so is 0 for either letter.
            const bool inRange = isZ ? n.value >= 1 && n.value <= kMaxZCondition
                                     : n.value >= kFirstOCondition && n.value <= kMaxOCondition;
            if (inRange) {
                field = int(n.value);
            } else {
                field = 0;
                if (!fault(rioFormat(isZ ? kInvalidZ : kInvalidO, n.shown()), row))
                    return false;
            }
            if (!m_l.conditions.count(field))
                return fault(rioFormat(kConditionNotDefined, n.shown()), row);
            return true;
        }
        case 'T':
        case 'Q': {
            std::string& field = letter == 'T' ? s.tarif : s.tarif2;
            if (!n.digits)
                return fault(rioText(kTariffError), row);
            if (n.value > (letter == 'T' ? kMaxTariff : kMaxTariff2))
                return fault(rioText(kGreatTariff), row);
            // Converting the number back drops leading zeros, so "007" is stored as "7".
            field = std::to_string(n.value);
            return true;
        }
        case 'V':
            if (!n.digits)
                return fault(rioText(kDistanceError), row);
            if (n.value > kMaxDistance)
                return fault(rioText(kGreatDistance), row);
            s.vzd = std::to_string(n.value);
            return true;
        case 'I': {
            if (!n.digits)
                return fault(rioText(kCommandGroupError), row);
            if (n.value > kMaxCommandGroup)
                return fault(rioText(kGreatCommandGroup), row);
            const auto it = m_l.groups.find(int(n.value));
            if (it == m_l.groups.end())
                return fault(rioFormat(kGroupNotDefined, std::to_string(n.value)), row);
            s.commandGroup = int(n.value);
            groupKey = it->second;
            return true;
        }
        }
        return true;
    }

    // The text is parsed and written anew, so coordinates from text files are stored in the same
    // form as those from a section. After a fault the coordinate stays empty.
    bool coordinate(char letter, std::string_view text, RouteStop& s, int row)
    {
        const bool isX = letter == 'X';
        int32_t value = 0;
        if (!parseGpsCoordinate(text, isX ? 180 : 90, value))
            return fault(rioText(kGpsError), row);
        (isX ? s.x : s.y) = formatGpsCoordinate(value, isX);
        return true;
    }

    // The stop number at the start of `s` (blanks and TABs before it skipped); checks count, number and stop.
    // Returns false when the reading ends; `stopKey` 0 when the route was refused.
    bool beginStop(std::string_view s, size_t& pos, RouteStop& stop, int& stopKey, int row)
    {
        stopKey = 0;
        // Checked before the stop is added: with 128 stops present, the next one refuses the whole
        // route instead of cutting it short.
        if (m_route->data.stops.size() >= size_t(kMaxTraceRows))
            return refuse(rioText(kTooLongRoute), row);
        while (pos < s.size() && isBlank(s[pos]))
            ++pos;
        const Number n = readNumber(s, pos);
        if (!n.digits || n.value > kMaxStopNumber)
            return refuse(rioText(kStopNumberError), row);
        const auto it = m_l.stops.find(int(n.value));
        if (it == m_l.stops.end())
            return refuse(rioFormat(kStopNotDefined, stopText(n.value)), row);
        stop.stop = int(n.value);
        stopKey = it->second;
        return true;
    }

    bool stopLine(std::string_view s, int row)
    {
        if (!m_route || m_refused)
            return true;
        size_t pos = 0;
        RouteStop stop;
        int stopKey = 0, groupKey = 0;
        // A stop key of 0 means refuse() has emptied m_route, so the code below must not run.
        // Whether reading goes on is then told by dm.storno.
        if (!beginStop(s, pos, stop, stopKey, row) || stopKey == 0)
            return !m_dm.storno;
        // Reads blank-separated words such as 123 N Z5 T10 V350; a semicolon where a word would
        // start ends the line.
        while (pos < s.size()) {
            while (pos < s.size() && isBlank(s[pos]))
                ++pos;
            if (pos >= s.size() || s[pos] == ';')
                break;
            const char c = s[pos++];
            if (c == 'N' || c == 'K') {
                stop.atr |= c == 'N' ? kAtrEnRoute : kAtrFinal;
            } else if (std::string_view("ZOTVIQ").find(c) != std::string_view::npos) {
                if (!item(c, readNumber(s, pos), stop, groupKey, row))
                    return false;
                // readNumber has already gone to the end of the word, so the skipping below is
                // meant for N, K and unknown words.
                continue;
            }
            while (pos < s.size() && !isBlank(s[pos]))
                ++pos;
        }
        m_route->addStop(stop, stopKey, groupKey);
        return true;
    }

    bool stopPart(std::string_view s, int row)
    {
        if (!m_route || m_refused)
            return true;
        size_t pos = 0;
        RouteStop stop;
        int stopKey = 0, groupKey = 0;
        if (!beginStop(s, pos, stop, stopKey, row) || stopKey == 0)
            return !m_dm.storno;
        // Unlike stopLine this goes character by character: TABs, blanks and unknown letters
        // simply fall through. Columns are therefore known by their letter, not by their place.
        while (pos < s.size()) {
            const char c = s[pos++];
            if (c == ';')
                break;
            if (c == 'N' || c == 'K') {
                stop.atr |= c == 'N' ? kAtrEnRoute : kAtrFinal;
            } else if (std::string_view("ZOTVIQ").find(c) != std::string_view::npos) {
                if (!item(c, readNumber(s, pos), stop, groupKey, row))
                    return false;
            } else if (c == 'X' || c == 'Y') {
                // A coordinate may hold blanks and letters, so it is taken whole up to the next
                // TAB; otherwise an N inside it would be read as an attribute.
                const size_t end = std::min(s.find('\t', pos), s.size());
                if (!coordinate(c, s.substr(pos, end - pos), stop, row))
                    return false;
                pos = end;
            }
        }
        m_route->addStop(stop, stopKey, groupKey);
        return true;
    }

public:
    // Feeds the second progress bar; it is 0 while no route is open.
    size_t stopsRead() const { return m_route ? m_route->data.stops.size() : 0; }

private:
    TDataMod& m_dm;
    RouteTextForm m_form;
    const Lookups& m_l;
    std::optional<KeyedRoute> m_route;
    bool m_refused = false;
};

std::string fileNameOnly(const QString& path)
{
    return QFileInfo(path).fileName().toStdString();
}

// Settles what the routes editor left pending, as the export and the section writer need the stored rows.
void settlePendingEdits(TDataMod& dm)
{
    Table& sm = dm.TableSmery;
    Table& tr = dm.TableTrasy;
    // Without line, route number and destination the route cannot be stored as it stands, so such
    // an edit is cancelled together with its trace row.
    const bool complete = sm.isOpen() && !sm.value("Linka").toString().isEmpty() &&
                          !sm.value("Smer").toString().isEmpty() && !sm.value("Idecil").toString().isEmpty();
    if (complete) {
        // The trace row is settled before its route; a row or route that cannot be posted is
        // cancelled, so neither table is left in edit.
        if (tr.isEditing() && !tr.post())
            tr.cancel();
        if (sm.isEditing() && !sm.post())
            sm.cancel();
    } else {
        tr.cancel();
        sm.cancel();
    }
    dropRouteSnapshot(dm);
}

} // namespace

// ---- public: bytes and texts ----

void writeRouteRecord(ByteWriter& out, const RouteData& route, const DeviceCodeTable& table, bool gps)
{
    // The digit limit is taken from the route itself, since there is no data module to ask; it
    // affects only the label in an error.
    writeRecord(out, route, table, gps, route.line > kMaxLineThreeDigits ? kMaxLineFourDigits : kMaxLineThreeDigits,
                {});
}

void writeRoutesBytes(ByteWriter& out, const std::vector<RouteData>& routes, const DeviceCodeTable& table, bool gps)
{
    const bool fourDigits = std::any_of(routes.begin(), routes.end(),
                                        [](const RouteData& r) { return r.line > kMaxLineThreeDigits; });
    writeSectionBody(out, routes, table, gps, fourDigits ? kMaxLineFourDigits : kMaxLineThreeDigits, {}, {}, {});
}

RouteTextForm routeTextForm(const QString& fileName)
{
    // The extension alone decides, in upper or lower case: "txt" means the TAB form, and other
    // names the line form.
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("txt") ? RouteTextForm::Tab : RouteTextForm::Line;
}

// Turns a leading direction letter into a sign: "W 14.5" becomes "-14.5" and "N50" becomes "+50".
// Text without such a letter keeps its form, apart from blanks at its ends.
std::string gpsTextForExport(std::string_view text)
{
    std::string s = trimmed(text);
    if (s.empty())
        return s;
    const char c = s[0];
    if (c == 'W' || c == 'S' || c == 'E' || c == 'N') {
        std::string rest = s.substr(1);
        rest.erase(0, std::min(rest.find_first_not_of(' '), rest.size()));
        return std::string(1, c == 'W' || c == 'S' ? '-' : '+') + rest;
    }
    return s;
}

// Appends one route to `out` in a layout that RouteImport reads back. Values that are zero or
// empty leave their column blank, without the letter.
void appendRouteText(std::string& out, const RouteData& r, RouteTextForm form)
{
    auto letterPart = [](char letter, int value) {
        return value != 0 ? std::string(1, letter) + std::to_string(value) : std::string();
    };
    auto textPart = [](char letter, const std::string& value) {
        return value.empty() ? std::string() : std::string(1, letter) + value;
    };
    // The part both forms share: stop number up to the "Q" column.
    auto stopColumns = [&](const RouteStop& s) {
        std::string p = "\t" + std::to_string(s.stop) + "\t";
        if (s.atr == kAtrEnRoute)
            p += "N";
        else if (s.atr == kAtrFinal)
            p += "K";
        p += "\t" + letterPart('Z', s.z);
        p += "\t" + letterPart('O', s.o);
        p += "\t" + textPart('T', s.tarif);
        const std::optional<long> distance = textNumber(s.vzd);
        p += "\t" + (s.vzd.empty() || (distance && *distance == 0) ? std::string() : "V" + s.vzd);
        // This column exists only for a stop with a command group, so the ones after it shift by
        // one; the import copes because it goes by the letters.
        if (s.commandGroup != 0)
            p += "\tI" + std::to_string(s.commandGroup);
        p += "\t" + textPart('Q', s.tarif2);
        return p;
    };
    // A characteristic holding a double quote goes in single quotes, one holding both after "&".
    auto quoted = [](const std::string& ch) {
        if (ch.find('"') == std::string::npos)
            return "\"" + ch + "\"";
        if (ch.find('\'') == std::string::npos)
            return "'" + ch + "'";
        return "&" + ch;
    };
    const std::string head = "L" + std::to_string(r.line) + "\tC" + std::to_string(r.destination) + "\tS" +
                             std::to_string(r.route);
    if (form == RouteTextForm::Line) {
        out += head;
        if (!r.ch.empty())
            out += "\t" + quoted(r.ch);
        out += "\r\n";
        for (const RouteStop& s : r.stops) {
            std::string line = stopColumns(s) + "\t\t";
            // Trailing TABs are cut off. The line holds at least the stop number, so the search
            // finds something.
            line.erase(line.find_last_not_of('\t') + 1);
            out += line + "\r\n";
        }
        return;
    }
    out += head + "\t" + (r.ch.empty() ? std::string() : quoted(r.ch));
    if (r.stops.empty()) {
        out += "\r\n";
        return;
    }
    for (size_t i = 0; i < r.stops.size(); ++i) {
        const RouteStop& s = r.stops[i];
        // These three TABs and the one stopColumns begins with make the four that the import skips
        // on a continuation line.
        if (i > 0)
            out += "\t\t\t";
        out += stopColumns(s) + "\t" + textPart('X', gpsTextForExport(s.x)) + "\t" +
               textPart('Y', gpsTextForExport(s.y)) + "\r\n";
    }
}

// ---- public: the database side ----

std::vector<RouteData> loadRoutes(TDataMod& dm)
{
    QSqlQuery q(dm.database());
    q.setForwardOnly(true);
    // The left joins keep a route without stops, and rows whose stop, destination or group no
    // longer exists; the missing number then reads as 0. The order keeps the rows of a route
    // together and puts its stops in trace order, which the loop below depends on.
    const QString sql =
        QStringLiteral("SELECT s.\"IdeSmeru\", s.\"Linka\", s.\"Smer\", s.\"CH\", c.\"Cislo\", t.\"PorZ\", "
                       "z.\"Cislo\", t.\"Atr\", t.\"Z\", t.\"O\", t.\"Tarif\", t.\"Tarif2\", t.\"Vzd\", p.\"Cislo\", "
                       "t.\"X\", t.\"Y\" FROM \"%1\" s LEFT JOIN \"%2\" c ON c.\"Ide\" = s.\"Idecil\" "
                       "LEFT JOIN \"%3\" t ON t.\"IdeSmeru\" = s.\"IdeSmeru\" "
                       "LEFT JOIN \"%4\" z ON z.\"Ide\" = t.\"Idezast\" "
                       "LEFT JOIN \"%5\" p ON p.\"Ide\" = t.\"IdePovelu\" "
                       "ORDER BY s.\"Linka\", s.\"Smer\", s.\"IdeSmeru\", t.\"PorZ\"")
            .arg(name(TableId::Smery), name(TableId::Cile), name(TableId::Trasy), name(TableId::Zast),
                 name(TableId::Povely));
    if (!q.exec(sql))
        throw DbError(q.lastError().text().toStdString());
    std::vector<RouteData> routes;
    int currentKey = 0;
    while (q.next()) {
        const int key = q.value(0).toInt();
        // A new key starts a new route; the test for an empty list covers the first row whatever
        // its key is.
        if (routes.empty() || key != currentKey) {
            currentKey = key;
            RouteData r;
            r.line = q.value(1).toInt();
            r.route = q.value(2).toInt();
            r.ch = toFileText(q.value(3));
            r.destination = q.value(4).toInt();
            routes.push_back(std::move(r));
        }
        if (q.value(5).isNull())
            continue; // a route without trace rows
        RouteStop s;
        s.stop = q.value(6).toInt();
        s.atr = q.value(7).toInt();
        s.z = q.value(8).toInt();
        s.o = q.value(9).toInt();
        s.tarif = trimmed(toFileText(q.value(10)));
        s.tarif2 = trimmed(toFileText(q.value(11)));
        s.vzd = trimmed(toFileText(q.value(12)));
        s.commandGroup = q.value(13).toInt();
        s.x = toFileText(q.value(14));
        s.y = toFileText(q.value(15));
        routes.back().stops.push_back(std::move(s));
    }
    return routes;
}

void writeRoutesSection(TDataMod& dm, ByteWriter& out)
{
    const std::vector<RouteData> routes = loadRoutes(dm);
    const size_t total = routes.size();
    // Set before each route, so that the row callback can relate the rows written to that route's
    // total.
    size_t rows = 0;
    writeSectionBody(
        out, routes, dm.codeTable, dm.gps, dm.maxLinka,
        [&](size_t k, const RouteData& r) {
            stepProgress(dm, long(k + 1), long(total));
            dm.progress().progressText2(labelOf(r.line, r.route, dm.maxLinka));
            rows = r.stops.size();
        },
        [&](size_t written) { stepProgress2(dm, long(written), long(rows)); },
        [&] { return !dm.storno; });
}

void readRoutesSection(TDataMod& dm, const SectionInput& in)
{
    // Four-digit lines stay while the table holds one (a read that adds to it), also when the file has none.
    setMaxLinka(dm, anyLineAboveThreeDigits(dm) ? kMaxLineFourDigits : kMaxLineThreeDigits);
    // Position 0 means the file has no routes section.
    if (in.filePos == 0)
        return;
    const Lookups lookups = loadLookups(dm);
    ReadScope scope(dm);
    // Clears the second bar on every way out, also when a damaged section throws.
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressClear2(); }
    } end{dm};
    dm.progress().progressStart(dm.operationTitle + "  -  " + rioText(kRoutesTitle));
    dm.checkDialog().setCheckCaption(dm.operationTitle);
    // Forgets an answer for all given in an earlier read, so the first duplicate is asked about
    // again.
    dm.answerForAll(TableId::Smery, 0) = {};
    RoutesSectionReader reader{dm, in, lookups, rioFormat(kDamagedSection, in.fileName.toStdString()), dm.gps};
    reader.run();
}

void emptyRoutesBeforeNextImport(TDataMod& dm)
{
    state(dm).emptyBeforeImport = true;
}

void importRoutes(TDataMod& dm)
{
    // The request is taken and cleared before anything can fail, so it holds for one import and is
    // not carried over to a later one.
    State& st = state(dm);
    const bool emptyFirst = st.emptyBeforeImport;
    st.emptyBeforeImport = false;

    QByteArray bytes;
    // The file is read before the routes are emptied: one that cannot be read leaves them as they
    // were.
    if (!readImportFile(dm, bytes))
        return;
    if (emptyFirst)
        deleteAllRoutes(dm);

    const Lookups lookups = loadLookups(dm);
    ReadScope scope(dm);
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(dm.operationTitle + "  (" + fileNameOnly(dm.fileName) + ")");
    dm.checkDialog().setCheckCaption(dm.operationTitle);

    RouteImport import(dm, routeTextForm(dm.fileName), lookups);
    TextLineReader reader(std::string_view(bytes.constData(), size_t(bytes.size())));
    std::string line;
    // An interrupt returns without finish(), which drops the route still open. At the normal end
    // finish() is needed, as no further header comes to store the last route.
    while (reader.next(line)) {
        if (!import.line(line, reader.row()))
            return;
        stepProgress(dm, long(reader.pos()), long(reader.size()));
        stepProgress2(dm, long(import.stopsRead()), kMaxTraceRows);
        if (dm.storno)
            return;
    }
    import.finish();
}

void exportRoutes(TDataMod& dm)
{
    if (!dm.TableSmery.isOpen())
        return;
    // The export reads the database, so edits still pending in the tables have to be posted or
    // cancelled first.
    settlePendingEdits(dm);
    const std::vector<RouteData> routes = loadRoutes(dm);
    if (routes.empty())
        return;
    // QSaveFile writes beside the target and replaces it on commit, so a failed or cancelled
    // export keeps the old file.
    QSaveFile file(dm.fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        dm.asker().error(rioFormat(kAccessDenied, dm.fileName.toStdString()));
        return;
    }
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(rioText(kSavingTitle) + "  (" + fileNameOnly(dm.fileName) + ")");
    // A cancel left over from an earlier operation would otherwise stop the loop after the first
    // route.
    dm.storno = false;
    const RouteTextForm form = routeTextForm(dm.fileName);
    std::string out;
    for (size_t k = 0; k < routes.size(); ++k) {
        const RouteData& r = routes[k];
        stepProgress(dm, long(k), long(routes.size()));
        dm.progress().progressText2(labelOf(r.line, r.route, dm.maxLinka));
        appendRouteText(out, r, form);
        stepProgress2(dm, 1, 1);
        if (dm.storno)
            break;
    }
    // A cancelled export leaves the previous file as it was.
    if (dm.storno) {
        file.cancelWriting();
        return;
    }
    file.write(out.data(), qint64(out.size()));
    if (!file.commit())
        dm.asker().error(rioFormat(kCannotWrite, dm.fileName.toStdString()));
}

int askRouteExists(TDataMod& dm, int routeKey, const std::string& label, int row, bool& answerForAll)
{
    // The section reader passes -1, as it has no text row to name; the second line is then empty.
    const std::string line2 = row >= 0 ? rowText(row) : std::string();
    const bool used = routeUsedInDuties(dm, routeKey);
    const std::string line1 = rioFormat(used ? kRouteExistsUsed : kRouteExists, label);
    return dm.checkDialog().showCheckError(line1, line2, rioText(105), rioText(108), !used, answerForAll);
}

// Has to run before the module's first routes import or section work: it resets the module's state
// and registers the functions through which the text import, the section reading and writing, and
// the emptying are reached.
void installRoutesIO(TDataMod& dm)
{
    states()[&dm] = State();
    dm.registerTextImport(selRoutes, [](TDataMod& d) { importRoutes(d); });
    registerSection(
        Section::Routes, [](TDataMod& d, ByteWriter& w) { writeRoutesSection(d, w); },
        [](TDataMod& d, const SectionInput& in) { readRoutesSection(d, in); });
    registerSectionEmptier(Section::Routes, [](TDataMod& d) { deleteAllRoutes(d); });
}

} // namespace kezo::dkezo
