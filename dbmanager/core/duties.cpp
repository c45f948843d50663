/*
 * Keeps the rules for duties, their rides and the rides' time rows. installDuties hangs hooks on
 * TableSluzby, TableJizdy and TableCasy, which then run as records are inserted, edited, posted,
 * cancelled or deleted. Bulk work goes through raw SQL on other cursors, followed by touched() so
 * that cursors reread. Each data module has a State with flags, the editor's view and a copy of
 * one duty's rides; the copy is taken before the first change, written back by restoreDutySnapshot
 * and dropped once the duty is stored or left. An insert first opens a gap in the numbering, then
 * the new record takes the freed number.
 */
#include "dbmanager/core/duties.h"

#include "common/core/asker.h"
#include "dbmanager/core/dutystrings.h"
#include "dbmanager/core/zpdio.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <set>

namespace kezo::dkezo {

namespace {

// Message numbers, turned into text by duText, duFormat and duFormat2.
constexpr int kReallyDeleteDuty = 602;
constexpr int kDutyMissing = 607;
constexpr int kReallyDeleteRide = 603;
constexpr int kReallyClearTimes = 604;
constexpr int kIncorrectTime = 605;
constexpr int kTooManyRides = 610;
constexpr int kTooBigDuty = 645;
constexpr int kRouteMissing = 697;
constexpr int kCourseError = 2081;

// One ride row as stored. The values stay QVariant so that a NULL key can be told from a number
// and goes back as NULL; a ride with a NULL key has no times here.
struct SavedRide {
    QVariant porJ, route, key, course;
    std::vector<std::pair<int, QVariant>> times; // PorZ, Cas
};

// `taken` alone says whether the copy counts: a duty without rides gives a valid copy with an
// empty list, told apart by `hadRides`. `currentPorJ` is the ride the cursor returns to after a
// restore.
struct Snapshot {
    bool taken = false;
    bool hadRides = false;
    int dutyKey = 0;
    QVariant currentPorJ;
    std::vector<SavedRide> rides;
};

struct State {
    DutyFlags flags;
    DutyEditorView* view = nullptr;
    Snapshot snapshot;
    bool insertBefore = false; // the editor's "Insert ride - before": never "at the end"
};

// Keyed by the module's address. Map nodes do not move, so a State& held by one function stays
// good while entries for other modules are added; it ends when installDuties erases the entry.
std::map<const TDataMod*, State>& states()
{
    static std::map<const TDataMod*, State> m;
    return m;
}

State& state(const TDataMod& dm)
{
    return states()[&dm];
}

QString name(TableId id)
{
    return tableDef(id).name;
}

// Tells every cursor on the table that it changed behind their backs (raw statements bypass the cursors).
void touched(TDataMod& dm, TableId id)
{
    // The key must be spelled as the cursors spell it, connection name, slash, table name, here
    // with the table in lower case. The modified flag is set by hand because a raw statement does
    // not pass through Table's onModified.
    ++writeGeneration(dm.database().connectionName() + QLatin1Char('/') + name(id).toLower());
    dm.modified = true;
}

// Runs its function when the scope is left, also by a thrown Abort or DbError, so a flag set for
// one operation cannot stay set after a veto.
template <typename Fn>
struct Restore {
    Fn fn;
    ~Restore() { fn(); }
};
template <typename Fn>
Restore(Fn) -> Restore<Fn>;

// Reads a one-number result, 0 when there is no row. finish() ends the read, because the statement
// is cached by the cursor and would otherwise stay open.
int count(QSqlQuery& q)
{
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

int dutyRideCount(TDataMod& dm, int dutyKey)
{
    return count(dm.TableS2.query(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"IdeSluzby\" = ?").arg(name(TableId::Jizdy)),
                                  {dutyKey}));
}

// Renumbers a set of rows (rowid, old number) 1..n and moves those from `gap` on one up (no gap when gap > n),
// through negative values so the unique index never sees two rows on one number.
void renumber(Table& cursor, const QString& table, const QString& field, const std::vector<std::pair<qint64, int>>& rows,
              int gap)
{
    // Rows must come sorted by their old number, since the place in the list decides the new one.
    // Rows 1, 2, 3 with gap 2 aim at 1, 3, 4, so the last two are written as -3 and -4 and then
    // flipped. Rows 1, 3, 4 with gap 2 already fit and nothing is written.
    const int n = int(rows.size());
    bool moved = false;
    for (int i = 1; i <= n; ++i) {
        const int target = i + (gap <= n && i >= gap ? 1 : 0);
        if (rows[size_t(i - 1)].second == target)
            continue;
        cursor.query(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE rowid = ?").arg(table, field),
                     {-target, rows[size_t(i - 1)].first});
        moved = true;
    }
    // The flip takes in each negative number of the table, not just these rows, so no negative
    // number may be stored there for another purpose.
    if (moved)
        cursor.query(QStringLiteral("UPDATE \"%1\" SET \"%2\" = -\"%2\" WHERE rowid IN (SELECT rowid FROM \"%1\" "
                                    "WHERE \"%2\" < 0)")
                         .arg(table, field),
                     {});
}

// The statement must select the rowid and the number, in that order, and have one "?" for the key.
// The rows are copied out so that the read is closed before the caller updates the same table.
std::vector<std::pair<qint64, int>> rowsOf(Table& cursor, const QString& sql, int key)
{
    std::vector<std::pair<qint64, int>> rows;
    QSqlQuery& q = cursor.query(sql, {key});
    while (q.next())
        rows.emplace_back(q.value(0).toLongLong(), q.value(1).toInt());
    q.finish();
    return rows;
}

// The time rows' insert rule for one ride: rows 1..n, a gap at porZ. Returns n (0: the ride has no rows).
int openTimeGap(TDataMod& dm, int rideKey, int porZ)
{
    const QString casy = name(TableId::Casy);
    const auto rows =
        rowsOf(dm.TableS3, QStringLiteral("SELECT rowid, \"PorZ\" FROM \"%1\" WHERE \"IdeJizdy\" = ? ORDER BY \"PorZ\"").arg(casy),
               rideKey);
    const int n = int(rows.size());
    if (n == 0)
        return 0;
    // Numbers with holes, say 1, 2, 4, cannot simply be shifted by one; they go through renumber,
    // which closes the holes while it opens the gap.
    bool contiguous = true;
    for (int i = 0; i < n && contiguous; ++i)
        contiguous = rows[size_t(i)].second == i + 1;
    if (contiguous) {
        // The usual case: two statements, whatever the length of the ride.
        if (porZ <= n) {
            // With rows 1 to 4 and porZ 3, row 3 becomes -4 and row 4 becomes -5, then the signs
            // turn and number 3 is free. A porZ above n needs no move, as the new row goes behind
            // the last one.
            dm.TableS3.query(QStringLiteral("UPDATE \"%1\" SET \"PorZ\" = -(\"PorZ\" + 1) WHERE \"IdeJizdy\" = ? AND "
                                            "\"PorZ\" >= ?")
                                 .arg(casy),
                             {rideKey, porZ});
            dm.TableS3.query(
                QStringLiteral("UPDATE \"%1\" SET \"PorZ\" = -\"PorZ\" WHERE \"IdeJizdy\" = ? AND \"PorZ\" < 0").arg(casy),
                {rideKey});
        }
    } else {
        renumber(dm.TableS3, casy, QStringLiteral("PorZ"), rows, porZ);
    }
    touched(dm, TableId::Casy);
    return n;
}

Asker& asker(TDataMod& dm)
{
    return dm.asker();
}

// 0 stands for no duty: the table is closed or has no key in its current record.
int currentDutyKey(TDataMod& dm)
{
    return dm.TableSluzby.isOpen() ? dm.TableSluzby.intValue("IdeSluzby") : 0;
}

void tableSluzbyNewRecord(TDataMod& dm)
{
    DutyEditorView* v = state(dm).view;
    if (v && v->isShown())
        v->focusDutyNumber();
}

// A NULL number passes. The check is repeated here although setDutyNumberText makes it too,
// because a value can reach the record without that function.
void tableSluzbyBeforePost(TDataMod& dm, Table& t)
{
    const QVariant number = t.value("Sluzba");
    if (!number.isNull() && number.toLongLong() > kMaxDutyNumber) {
        asker(dm).error(duText(kTooBigDuty));
        abortSilently();
    }
}

// Works on the stored values, since the edit buffer may hold a number typed but not posted. The
// question comes before anything is removed, so a refusal leaves the rides in place. The copy is
// dropped because its duty is about to go.
void tableSluzbyBeforeDelete(TDataMod& dm, Table& t)
{
    if (!state(dm).flags.silentDelete
        && !asker(dm).confirm(duFormat(kReallyDeleteDuty, dutyNumberText(t.storedValue("Sluzba")).toStdString())))
        abortSilently();
    deleteDutyRides(dm, t.storedValue("IdeSluzby").toInt());
    state(dm).snapshot.taken = false;
}

void tableJizdyBeforeInsert(TDataMod& dm, Table& t)
{
    State& st = state(dm);
    if (st.flags.restoringSnapshot)
        return;
    // Counted in the database by duty key rather than through the cursor, so the limit holds
    // whatever the cursor has loaded.
    const int duty = currentDutyKey(dm);
    // A ride belongs to a duty: with none shown, no window would show it and no Cancel take it back.
    if (duty == 0) {
        asker(dm).error(duText(kDutyMissing));
        abortSilently();
    }
    const int n = dutyRideCount(dm, duty);
    if (n >= kMaxRidesInDuty) {
        asker(dm).error(duText(kTooManyRides));
        abortSilently();
    }
    // Must come before the renumbering below, or the copy would hold the shifted numbers and
    // Cancel would not bring back the old ones.
    if (!st.flags.bulkDelete)
        saveDutySnapshot(dm);
    if (n == 0 || t.isEmpty()) {
        st.flags.newRidePorJ = n + 1;
        return;
    }
    // At the end the ride goes behind the current one, otherwise it takes the current one's number
    // and pushes that up. A cursor past the end counts as the end unless the editor asked for
    // "before".
    const bool atEnd = t.isAppending() || (t.eof() && !st.insertBefore);
    int newPorJ = t.intValue("PorJ") + (atEnd ? 1 : 0);
    const QString jizdy = name(TableId::Jizdy);
    const auto rides = rowsOf(
        dm.TableS2,
        QStringLiteral("SELECT rowid, \"PorJ\" FROM \"%1\" WHERE \"IdeSluzby\" = ? ORDER BY \"PorJ\"").arg(jizdy), duty);
    // The order number the new ride takes, told by the old numbers: a gap in them closes first.
    for (size_t i = 0; i < rides.size(); ++i)
        if (rides[i].second != int(i + 1) && rides[i].second == newPorJ) {
            newPorJ = int(i + 1);
            break;
        }
    // Appending behind ride 4 of the rides 1, 3, 4 gives 5, which is cut to 4; renumber then
    // closes the hole to 1, 2, 3 and the new ride follows as 4.
    if (newPorJ > int(rides.size()))
        newPorJ = int(rides.size()) + 1;
    renumber(dm.TableS2, jizdy, QStringLiteral("PorJ"), rides, newPorJ);
    touched(dm, TableId::Jizdy);
    // Handed over to onNewRecord, which writes it into PorJ once the insert has begun. The refresh
    // makes the cursor see the shifted numbers first.
    st.flags.newRidePorJ = newPorJ;
    t.refresh();
}

// The copy is taken while the time rows still exist; after deleteRideTimes there would be nothing
// left to save. A ride without a route or key has no rows to remove.
void tableJizdyBeforeDelete(TDataMod& dm, Table& t)
{
    if (!state(dm).flags.bulkDelete)
        saveDutySnapshot(dm);
    deleteRideTimes(dm, t.storedValue("IdeSmeru").toInt(), t.storedValue("IdeJizdy").toInt());
}

// A ride cannot be stored without a route; the veto leaves it in edit so that one can still be
// chosen.
void tableJizdyBeforePost(TDataMod& dm, Table& t)
{
    if (t.intValue("IdeSmeru") == 0) {
        asker(dm).error(duText(kRouteMissing));
        abortSilently();
    }
}

// A new ride given a route and then dropped leaves no time rows behind.
void tableJizdyBeforeCancel(TDataMod& dm, Table& t)
{
    // A cancelled edit of a stored ride keeps its times here; only an insert is cleaned up. Key 0
    // means the new ride never got a route and so has no time rows.
    if (t.state() != Table::State::Insert)
        return;
    const int key = t.intValue("IdeJizdy");
    if (key == 0)
        return;
    // When a stored ride carries the key, the rows are its own and stay. The -1 is just a route
    // key other than 0, which deleteRideTimes needs in order to act.
    if (count(dm.TableS2.query(
            QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"IdeJizdy\" = ?").arg(name(TableId::Jizdy)), {key}))
        == 0)
        deleteRideTimes(dm, -1, key);
}

// Time rows are inserted only in front of an existing one: append, the end of the list and an
// empty list are refused. The caller must have set newTimePorZ beforehand, as the gap is opened
// there and onNewRecord gives the new row the same number.
void tableCasyBeforeInsert(TDataMod& dm, Table& t)
{
    if (t.isAppending() || t.eof() || t.isEmpty())
        abortSilently();
    const int ride = t.intValue("IdeJizdy");
    if (ride == 0 || openTimeGap(dm, ride, state(dm).flags.newTimePorZ) == 0)
        abortSilently();
    t.refresh();
}

QString zeroPadded(int value, int digits)
{
    // The width is a minimum: 12 on four digits gives "0012", while a longer number is shown
    // whole.
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

} // namespace

// ---- times ------------------------------------------------------------------------------------------------------

TimeList emptyTimeList()
{
    TimeList t;
    t.fill(kNoTime);
    return t;
}

// Takes exactly two digits, a colon and two digits, so "7:05" is refused. It checks the shape and
// not the range: "24:00" gives 1440.
std::optional<int> timeTextToMinutes(std::string_view text)
{
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    for (size_t i : {0u, 1u, 3u, 4u})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const int h = (text[0] - '0') * 10 + (text[1] - '0');
    const int m = (text[3] - '0') * 10 + (text[4] - '0');
    return h * 60 + m;
}

std::string minutesToTimeText(int minutes)
{
    // Adding a day before the second remainder brings negative values into range: -10 becomes
    // 1430, which is "23:50", and 1440 becomes "00:00".
    const int t = ((minutes % 1440) + 1440) % 1440;
    std::string s = "00:00";
    s[0] = char('0' + t / 600);
    s[1] = char('0' + (t / 60) % 10);
    s[3] = char('0' + (t % 60) / 10);
    s[4] = char('0' + (t % 60) % 10);
    return s;
}

// Three results: no value for a wrong entry, an empty string for an empty entry (the time is
// cleared), otherwise the full "HH:MM". One digit on either side is filled up from the left, so
// "7:5" becomes "07:05".
std::optional<std::string> timeEntryToStored(std::string_view e)
{
    if (e.empty())
        return std::string();
    // Also false past the end of the text, which lets the checks below look ahead without testing
    // the length each time.
    auto digit = [&](size_t i) { return i < e.size() && e[i] >= '0' && e[i] <= '9'; };
    if (!digit(0))
        return std::nullopt;
    std::string hours;
    size_t colon = 0;
    if (digit(1)) {
        hours = std::string(e.substr(0, 2));
        colon = 2;
    } else {
        hours = std::string("0") + e[0];
        colon = 1;
    }
    if (colon >= e.size() || e[colon] != ':' || !digit(colon + 1))
        return std::nullopt;
    std::string minutes;
    if (colon + 2 < e.size()) {
        // A second minute digit must be the last character, so "7:123" and "7:5x" are refused.
        if (!digit(colon + 2) || colon + 3 < e.size())
            return std::nullopt;
        minutes = std::string(e.substr(colon + 1, 2));
    } else {
        minutes = std::string("0") + e[colon + 1];
    }
    const int h = std::stoi(hours), m = std::stoi(minutes);
    // Midnight may be typed as "24:00" and is stored as "00:00"; "24:01" is refused.
    if (m >= 60 || h * 60 + m > kMidnight)
        return std::nullopt;
    if (h * 60 + m == kMidnight)
        return std::string("00:00");
    return hours + ":" + minutes;
}

// Lets a time be typed on the number pad: "7.30" and "7,30" become "7:30", other characters
// vanish. The result may still be no time; timeEntryToStored decides that.
QString filterTimeKeys(const QString& typed)
{
    QString out;
    for (QChar c : typed) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            out += QLatin1Char(':');
        else if (c == QLatin1Char(':') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
    }
    return out;
}

// ---- displays ---------------------------------------------------------------------------------------------------

QString dutyNumberText(const QVariant& number)
{
    if (number.isNull() || number.toString().isEmpty())
        return {};
    // Six digits at least, so 1234 shows as "001234"; numbers from 1000000 on take seven.
    const int n = number.toInt();
    return zeroPadded(n, n < 1000000 ? 6 : 7);
}

QString rideRouteText(TDataMod& dm, int routeKey)
{
    if (routeKey == 0)
        return {};
    // The inner SELECT finds the name of the route's first stop (PorZ 1), used when the route's
    // own CH text is empty. The destination is a LEFT JOIN, so a route without one still shows its
    // line and number.
    QSqlQuery& q = dm.TableSM1.query(
        QStringLiteral("SELECT s.\"Linka\", s.\"Smer\", s.\"CH\", c.\"Jmeno\", "
                       "(SELECT z.\"Jmeno\" FROM \"%1\" t JOIN \"%2\" z ON z.\"Ide\" = t.\"Idezast\" "
                       "WHERE t.\"IdeSmeru\" = s.\"IdeSmeru\" AND t.\"PorZ\" = 1) "
                       "FROM \"%3\" s LEFT JOIN \"%4\" c ON c.\"Ide\" = s.\"Idecil\" WHERE s.\"IdeSmeru\" = ?")
            .arg(name(TableId::Trasy), name(TableId::Zast), name(TableId::Smery), name(TableId::Cile)),
        {routeKey});
    if (!q.next()) {
        q.finish();
        return {};
    }
    const int line = q.value(0).toInt(), route = q.value(1).toInt();
    QString from = q.value(2).toString();
    if (from.isEmpty())
        from = q.value(4).toString();
    const QString text = from + QStringLiteral(" - ") + q.value(3).toString();
    q.finish();
    // A three-digit line gets a leading space and so takes the same width as a four-digit one,
    // keeping the columns aligned.
    if (dm.maxLinka == 999)
        return QStringLiteral(" %1 %2  %3").arg(zeroPadded(line, 3), zeroPadded(route, 2), text);
    return QStringLiteral("%1 %2  %3").arg(zeroPadded(line, 4), zeroPadded(route, 2), text);
}

QString rideDestinationText(TDataMod& dm, int routeKey)
{
    if (routeKey == 0)
        return {};
    // An inner JOIN here: a route without a destination gives an empty text.
    QSqlQuery& q = dm.TableSM1.query(QStringLiteral("SELECT c.\"Cislo\", c.\"Jmeno\" FROM \"%1\" s JOIN \"%2\" c ON "
                                                    "c.\"Ide\" = s.\"Idecil\" WHERE s.\"IdeSmeru\" = ?")
                                         .arg(name(TableId::Smery), name(TableId::Cile)),
                                     {routeKey});
    QString out;
    if (q.next())
        out = QStringLiteral("%1 %2").arg(zeroPadded(q.value(0).toInt(), dm.maxCil == 999 ? 3 : 4), q.value(1).toString());
    q.finish();
    return out;
}

QString timeStopText(const QVariant& stopNumber, const QVariant& stopName)
{
    if (stopNumber.isNull() || stopNumber.toString().isEmpty())
        return {};
    return QStringLiteral("%1 %2").arg(zeroPadded(stopNumber.toInt(), 4), stopName.toString());
}

// ---- entries ----------------------------------------------------------------------------------------------------

bool setDutyNumberText(TDataMod& dm, const QString& text)
{
    Table& t = dm.TableSluzby;
    const QString s = text.trimmed();
    QVariant v;
    if (!s.isEmpty()) {
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        // Tested before valueError so that a number too large gets the duty's own message; text
        // that is no whole number falls through to the field's message.
        if (ok && n > kMaxDutyNumber) {
            asker(dm).error(duText(kTooBigDuty));
            return false;
        }
        const QString error = t.valueError("Sluzba", s);
        if (!error.isEmpty()) {
            asker(dm).error(error.toStdString());
            return false;
        }
        v = n;
    }
    // Nothing is touched until the entry has passed the checks. edit() may be vetoed by a hook,
    // and the value is then not set. An empty entry stores NULL.
    if (!t.isEditing() && !t.edit())
        return false;
    t.setValue("Sluzba", v);
    return true;
}

bool setCourseText(TDataMod& dm, const QString& text)
{
    Table& t = dm.TableJizdy;
    const QString s = text.trimmed();
    int course = 0;
    if (!s.isEmpty()) {
        bool ok = false;
        course = s.toInt(&ok);
        // The field's own message is preferred; where the field would accept the value but the
        // course limit does not, the course message is shown. An empty entry is stored as 0.
        if (!ok || course < 0 || course > kMaxCourse) {
            const QString error = t.valueError("Kurz", s);
            asker(dm).error(error.isEmpty() ? duText(kCourseError) : error.toStdString());
            return false;
        }
    }
    if (!t.isEditing() && !t.edit())
        return false;
    t.setValue("Kurz", course);
    return true;
}

bool setTimeText(TDataMod& dm, const QString& text)
{
    const std::optional<std::string> stored = timeEntryToStored(text.trimmed().toStdString());
    if (!stored) {
        asker(dm).error(duText(kIncorrectTime));
        return false;
    }
    Table& t = dm.TableCasy;
    // Without a time row there is nothing to write into: rows come from the ride's route, not from
    // typing a time.
    if (t.isEmpty() && !t.isEditing())
        return false;
    if (!t.isEditing() && !t.edit())
        return false;
    t.setValue("Cas", stored->empty() ? QVariant() : QVariant(QString::fromStdString(*stored)));
    return true;
}

// ---- flags and the editor ---------------------------------------------------------------------------------------

DutyFlags& dutyFlags(TDataMod& dm)
{
    // The reference points into the module's State, so it must not be kept across installDuties,
    // which erases that entry.
    return state(dm).flags;
}

// The pointer is kept, not owned, and is used when a new duty begins, so it has to be reset before
// the view goes away. installDuties forgets it; register the view after that call.
void setDutyEditorView(TDataMod& dm, DutyEditorView* view)
{
    state(dm).view = view;
}

DutyEditorView* dutyEditorView(TDataMod& dm)
{
    return state(dm).view;
}

bool positionOnTime(TDataMod& dm, int dutyKey, int porJ, int porZ)
{
    // The order matters: ride and time are sought by their number alone, which means something
    // only once the right duty and ride are current. A missing ride or time falls back to the
    // first one; only a missing duty gives false.
    if (!dm.TableSluzby.locate("IdeSluzby", dutyKey))
        return false;
    if (!dm.TableJizdy.locate("PorJ", porJ))
        dm.TableJizdy.first();
    if (!dm.TableCasy.locate("PorZ", porZ))
        dm.TableCasy.first();
    return true;
}

// ---- time rows --------------------------------------------------------------------------------------------------

namespace {

// A key of 0, or one at or above the counter, takes the counter's key, which then advances.
int takeRideKey(TDataMod& dm, int rideKey)
{
    // With the counter at 10, key 4 is kept; 0 or 12 yields 10 and moves the counter to 11.
    const int key = rideKey > 0 && rideKey < dm.nextRideKey ? rideKey : dm.nextRideKey;
    if (key == dm.nextRideKey)
        ++dm.nextRideKey;
    return key;
}

// What "casy.db" stores for a list element (kNoTime: NULL; 1440 and above: "00:00").
const QVariant& storedTime(int m)
{
    // The texts of the day's minutes are built once and handed out by reference, which spares a
    // string for each row in bulk writes. Apart from kNoTime, the value must not be negative, as
    // it serves as an index.
    static const std::vector<QVariant> texts = [] {
        std::vector<QVariant> t(kMidnight);
        for (int i = 0; i < kMidnight; ++i)
            t[size_t(i)] = QString::fromStdString(minutesToTimeText(i));
        return t;
    }();
    static const QVariant none;
    return m == kNoTime ? none : texts[size_t(m >= kMidnight ? 0 : m)];
}

QString insertTimeSql()
{
    return QStringLiteral("INSERT INTO \"%1\" (\"IdeJizdy\", \"PorZ\", \"Cas\") VALUES (?, ?, ?)").arg(name(TableId::Casy));
}

} // namespace

// Writes one time row for each stop of the route. Rows already under the key are not removed, so
// the caller deletes them first, and it must store the returned key in the ride, as it may differ
// from the one passed in. Route 0 writes nothing and gives the key back unchanged.
int writeRideTimes(TDataMod& dm, int routeKey, int rideKey, const TimeList& times)
{
    if (routeKey == 0)
        return rideKey;
    const int key = takeRideKey(dm, rideKey);
    std::vector<int> positions;
    positions.reserve(64);
    QSqlQuery& trace = dm.TableSM2.query(
        QStringLiteral("SELECT \"PorZ\" FROM \"%1\" WHERE \"IdeSmeru\" = ? ORDER BY \"PorZ\"").arg(name(TableId::Trasy)),
        {routeKey});
    while (trace.next())
        positions.push_back(trace.value(0).toInt());
    trace.finish();
    const QString insert = insertTimeSql();
    // Times go by place in the list, not by the stop's number: the first time belongs to the first
    // stop whatever its PorZ. Stops beyond the list get NULL.
    for (size_t i = 0; i < positions.size(); ++i)
        dm.TableS3.query(insert, {key, positions[i], storedTime(i < times.size() ? times[i] : kNoTime)});
    if (!positions.empty())
        touched(dm, TableId::Casy);
    return key;
}

RideTimesWriter::RideTimesWriter(TDataMod& dm) : m_dm(dm) {}

RideTimesWriter::~RideTimesWriter() = default;

const std::vector<int>& RideTimesWriter::positions(int routeKey)
{
    // The stops of a route are read once and kept for the writer's life, so routes must not change
    // while one writer is in use.
    const auto found = m_positions.find(routeKey);
    if (found != m_positions.end())
        return found->second;
    std::vector<int> list;
    QSqlQuery& trace = m_dm.TableSM2.query(
        QStringLiteral("SELECT \"PorZ\" FROM \"%1\" WHERE \"IdeSmeru\" = ? ORDER BY \"PorZ\"").arg(name(TableId::Trasy)),
        {routeKey});
    while (trace.next())
        list.push_back(trace.value(0).toInt());
    trace.finish();
    return m_positions.emplace(routeKey, std::move(list)).first->second;
}

// Does what writeRideTimes does, for many rides: the stops come from the cache and one prepared
// INSERT is run again and again.
int RideTimesWriter::write(int routeKey, int rideKey, const TimeList& times)
{
    if (routeKey == 0)
        return rideKey;
    const int key = takeRideKey(m_dm, rideKey);
    const std::vector<int>& at = positions(routeKey);
    if (at.empty())
        return key;
    // Prepared at the first ride that needs it. A failed prepare drops the query, so the next call
    // tries afresh instead of running a broken statement.
    if (!m_insert) {
        m_insert = std::make_unique<QSqlQuery>(m_dm.database());
        if (!m_insert->prepare(insertTimeSql())) {
            const QString err = m_insert->lastError().text();
            m_insert.reset();
            throw DbError(err.toStdString());
        }
    }
    QSqlQuery& q = *m_insert;
    // Bound once for the ride; Qt keeps bound values between executions, so the loop sets only the
    // number and the time.
    q.bindValue(0, key);
    for (size_t i = 0; i < at.size(); ++i) {
        q.bindValue(1, at[i]);
        q.bindValue(2, storedTime(i < times.size() ? times[i] : kNoTime));
        if (!q.exec()) {
            const QString err = q.lastError().text();
            // This query bypasses Table::query, so engine errors have to be turned into DbError
            // here.
            if (err.contains("UNIQUE constraint", Qt::CaseInsensitive))
                throw DbError(QStringLiteral("Key violation (%1).").arg(tableDef(TableId::Casy).fileName).toStdString());
            throw DbError(err.toStdString());
        }
    }
    // Per ride, as the single path does: a cursor reread in the middle of a read sees what was written so far.
    touched(m_dm, TableId::Casy);
    return key;
}

// The route only tells whether there is anything to delete, 0 meaning a ride without rows; the
// rows themselves are found by the ride key alone.
void deleteRideTimes(TDataMod& dm, int routeKey, int rideKey)
{
    if (routeKey == 0 || rideKey == 0)
        return;
    dm.TableS3.query(QStringLiteral("DELETE FROM \"%1\" WHERE \"IdeJizdy\" = ?").arg(name(TableId::Casy)), {rideKey});
    touched(dm, TableId::Casy);
}

// Fills the list by order of PorZ, so rows 1, 2, 4 land in elements 0, 1, 2. A NULL or unreadable
// time becomes kNoTime. `n` counts the rows found, also those beyond kMaxRideTimes that the list
// cannot hold.
TimeList rideTimes(TDataMod& dm, int rideKey, int* n)
{
    TimeList list = emptyTimeList();
    int i = 0;
    QSqlQuery& q = dm.TableS3.query(
        QStringLiteral("SELECT \"Cas\" FROM \"%1\" WHERE \"IdeJizdy\" = ? ORDER BY \"PorZ\"").arg(name(TableId::Casy)),
        {rideKey});
    while (q.next()) {
        if (i < kMaxRideTimes)
            list[size_t(i)] = uint16_t(timeTextToMinutes(q.value(0).toString().toStdString()).value_or(kNoTime));
        ++i;
    }
    q.finish();
    if (n)
        *n = i;
    return list;
}

void deleteDutyRides(TDataMod& dm, int dutyKey)
{
    const QString jizdy = name(TableId::Jizdy);
    // The times go first, since they are found through the ride rows that the second statement
    // deletes.
    dm.TableS3.query(QStringLiteral("DELETE FROM \"%1\" WHERE \"IdeJizdy\" IN (SELECT \"IdeJizdy\" FROM \"%2\" WHERE "
                                    "\"IdeSluzby\" = ?)")
                         .arg(name(TableId::Casy), jizdy),
                     {dutyKey});
    dm.TableS2.query(QStringLiteral("DELETE FROM \"%1\" WHERE \"IdeSluzby\" = ?").arg(jizdy), {dutyKey});
    touched(dm, TableId::Casy);
    touched(dm, TableId::Jizdy);
    // Cursors in edit are not refreshed here; the raised write counter still tells them that the
    // table changed.
    if (dm.TableJizdy.isOpen() && !dm.TableJizdy.isEditing())
        dm.TableJizdy.refresh();
    if (dm.TableCasy.isOpen() && !dm.TableCasy.isEditing())
        dm.TableCasy.refresh();
}

bool deleteRide(TDataMod& dm)
{
    Table& j = dm.TableJizdy;
    if (!j.isOpen())
        return false;
    // A ride not yet stored is simply given up, without a question; its beforeCancel hook clears
    // the time rows it may have got.
    if (j.state() == Table::State::Insert) {
        j.cancel();
        return true;
    }
    if (j.isEmpty() || j.bookmark() == 0)
        return false;
    const std::string porJ = std::to_string(j.intValue("PorJ"));
    const std::string duty = dutyNumberText(dm.TableSluzby.value("Sluzba")).toStdString();
    if (!asker(dm).confirm(duFormat2(kReallyDeleteRide, porJ, duty)))
        return false;
    // The copy for Cancel and the removal of the time rows happen in the beforeDelete hook.
    return j.deleteRecord();
}

bool clearRideTimes(TDataMod& dm, const TimeList& times)
{
    Table& j = dm.TableJizdy;
    if (!j.isOpen() || j.isEmpty())
        return false;
    const int key = j.intValue("IdeJizdy");
    if (key == 0)
        return false;
    const std::string porJ = std::to_string(j.intValue("PorJ"));
    const std::string duty = dutyNumberText(dm.TableSluzby.value("Sluzba")).toStdString();
    if (!asker(dm).confirm(duFormat2(kReallyClearTimes, porJ, duty)))
        return false;
    // Taken after the user agreed and before the rows go, so that a refusal changes nothing and
    // Cancel can bring the old times back.
    if (!state(dm).flags.bulkDelete)
        saveDutySnapshot(dm);
    // An edit open on a time row is dropped, because that row is deleted next.
    dm.TableCasy.cancel();
    const int route = j.intValue("IdeSmeru");
    dm.TableS3.query(QStringLiteral("DELETE FROM \"%1\" WHERE \"IdeJizdy\" = ?").arg(name(TableId::Casy)), {key});
    touched(dm, TableId::Casy);
    writeRideTimes(dm, route, key, times);
    dm.TableCasy.refresh();
    return true;
}

void deleteAllDuties(TDataMod& dm)
{
    // Pending edits are given up before the tables are emptied, in each group the times first,
    // then the rides, then the duties.
    for (Table* t : {&dm.TableS3, &dm.TableS2, &dm.TableS1})
        t->cancel();
    for (Table* t : {&dm.TableCasy, &dm.TableJizdy, &dm.TableSluzby})
        t->cancel();
    dm.TableCasy.emptyTable();
    dm.TableJizdy.emptyTable();
    dm.TableSluzby.emptyTable();
    // With no duty or ride left, no key is in use and both counters can start again at 1. The copy
    // goes as well, or a restore would bring back rides of a deleted duty.
    dm.nextDutyKey = 1;
    dm.nextRideKey = 1;
    State& st = state(dm);
    st.flags.newRidePorJ = 1;
    st.snapshot = Snapshot{};
    for (Table* t : {&dm.TableSluzby, &dm.TableJizdy, &dm.TableCasy, &dm.TableS1, &dm.TableS2, &dm.TableS3})
        t->refresh();
}

bool deleteCurrentDuty(TDataMod& dm)
{
    Table& t = dm.TableSluzby;
    if (!t.isOpen())
        return false;
    // A new duty is dropped without a question and its beforeCancel hook deletes its rides; a
    // stored one is confirmed in the beforeDelete hook.
    if (t.state() == Table::State::Insert) {
        t.cancel();
        return true;
    }
    if (t.isEmpty())
        return false;
    return t.deleteRecord();
}

// Gives each ride of the route that has time rows an empty one at porZ, and returns how many got
// it. A ride with rows 1 to 4 and porZ 3 ends with 1 to 5, number 3 being NULL.
int insertRouteTimeRow(TDataMod& dm, int routeKey, int porZ)
{
    std::vector<int> rides;
    // DISTINCT matters: a key met twice would have its gap opened twice. The keys are read to the
    // end before any write.
    QSqlQuery& q = dm.TableS2.query(
        QStringLiteral("SELECT DISTINCT \"IdeJizdy\" FROM \"%1\" WHERE \"IdeSmeru\" = ? AND \"IdeJizdy\" IS NOT NULL")
            .arg(name(TableId::Jizdy)),
        {routeKey});
    while (q.next())
        rides.push_back(q.value(0).toInt());
    q.finish();
    if (rides.empty())
        return 0;
    // A time in edit is stored before its row is renumbered, or given up if a hook refuses it.
    for (Table* t : {&dm.TableCasy, &dm.TableS3})
        if (t->isEditing() && !t->post())
            t->cancel();
    TDataMod::Transaction tx(dm);
    const QString insert =
        QStringLiteral("INSERT INTO \"%1\" (\"IdeJizdy\", \"PorZ\", \"Cas\") VALUES (?, ?, NULL)").arg(name(TableId::Casy));
    int changed = 0;
    for (int ride : rides) {
        if (openTimeGap(dm, ride, porZ) == 0)
            continue;
        dm.TableS3.query(insert, {ride, porZ});
        ++changed;
    }
    tx.commit();
    // openTimeGap raised the counter before the row was inserted, so it is raised once more for
    // the inserts.
    touched(dm, TableId::Casy);
    if (dm.TableCasy.isOpen())
        dm.TableCasy.refresh();
    return changed;
}

// ---- the Cancel copy --------------------------------------------------------------------------------------------

bool dutySnapshotTaken(TDataMod& dm)
{
    return state(dm).snapshot.taken;
}

void dropDutySnapshot(TDataMod& dm)
{
    // Clears just the mark; the old rides stay in memory until the next copy replaces them.
    state(dm).snapshot.taken = false;
}

void saveDutySnapshot(TDataMod& dm)
{
    State& st = state(dm);
    // The first call wins: later calls in the same edit change nothing, so the copy shows the duty
    // as it was before the first change. Callers must therefore call this before they write.
    if (st.snapshot.taken || !dm.TableSluzby.isOpen())
        return;
    Snapshot s;
    s.dutyKey = currentDutyKey(dm);
    QSqlQuery& q = dm.TableS2.query(QStringLiteral("SELECT \"PorJ\", \"IdeSmeru\", \"IdeJizdy\", \"Kurz\" FROM \"%1\" "
                                                   "WHERE \"IdeSluzby\" = ? ORDER BY \"PorJ\"")
                                        .arg(name(TableId::Jizdy)),
                                    {s.dutyKey});
    while (q.next())
        s.rides.push_back(SavedRide{q.value(0), q.value(1), q.value(2), q.value(3), {}});
    q.finish();
    const QString times =
        QStringLiteral("SELECT \"PorZ\", \"Cas\" FROM \"%1\" WHERE \"IdeJizdy\" = ? ORDER BY \"PorZ\"").arg(name(TableId::Casy));
    // The rides are read to the end first, then the times of each by its key.
    for (SavedRide& r : s.rides) {
        if (r.key.isNull())
            continue;
        QSqlQuery& t = dm.TableS3.query(times, {r.key});
        while (t.next())
            r.times.emplace_back(t.value(0).toInt(), t.value(1));
        t.finish();
    }
    s.hadRides = !s.rides.empty();
    if (s.hadRides) {
        s.currentPorJ = dm.TableJizdy.isOpen() ? dm.TableJizdy.value("PorJ") : QVariant();
        if (!dm.TableSluzby.isEditing() && dm.TableSluzby.bookmark() != 0)
            dm.TableSluzby.edit(); // so that the navigator offers Cancel
    }
    s.taken = true;
    // Stored last, after edit() has run its hooks; should the edit be refused, the copy is kept
    // all the same.
    st.snapshot = std::move(s);
}

void restoreDutySnapshot(TDataMod& dm)
{
    State& st = state(dm);
    if (!st.snapshot.taken)
        return;
    const Snapshot& s = st.snapshot;
    // bulkDelete stops the hooks from taking a new copy of the half-restored state,
    // restoringSnapshot stops tableJizdyBeforeInsert from renumbering. Both are cleared on
    // leaving, also after an error.
    st.flags.bulkDelete = true;
    st.flags.restoringSnapshot = true;
    Restore clear{[&st] {
        st.flags.bulkDelete = false;
        st.flags.restoringSnapshot = false;
    }};
    dm.TableCasy.cancel();
    dm.TableJizdy.cancel();
    const QString jizdy = name(TableId::Jizdy), casy = name(TableId::Casy);
    {
        TDataMod::Transaction tx(dm);
        // Every key the duty's rides carry now or carried then loses its rows; the saved rides bring theirs back.
        std::set<int> keys;
        // The present keys cover rides added or given a new key since the copy; the saved ones
        // below cover rides deleted since, so that inserting the saved times meets no rows left
        // under their keys.
        QSqlQuery& q = dm.TableS2.query(
            QStringLiteral("SELECT \"IdeJizdy\" FROM \"%1\" WHERE \"IdeSluzby\" = ? AND \"IdeJizdy\" IS NOT NULL").arg(jizdy),
            {s.dutyKey});
        while (q.next())
            keys.insert(q.value(0).toInt());
        q.finish();
        for (const SavedRide& r : s.rides)
            if (!r.key.isNull())
                keys.insert(r.key.toInt());
        const QString deleteTimes = QStringLiteral("DELETE FROM \"%1\" WHERE \"IdeJizdy\" = ?").arg(casy);
        for (int k : keys)
            dm.TableS3.query(deleteTimes, {k});
        dm.TableS2.query(QStringLiteral("DELETE FROM \"%1\" WHERE \"IdeSluzby\" = ?").arg(jizdy), {s.dutyKey});
        const QString insertRide = QStringLiteral("INSERT INTO \"%1\" (\"IdeSluzby\", \"PorJ\", \"IdeSmeru\", "
                                                  "\"IdeJizdy\", \"Kurz\") VALUES (?, ?, ?, ?, ?)")
                                       .arg(jizdy);
        const QString insertTime =
            QStringLiteral("INSERT INTO \"%1\" (\"IdeJizdy\", \"PorZ\", \"Cas\") VALUES (?, ?, ?)").arg(casy);
        for (const SavedRide& r : s.rides) {
            dm.TableS2.query(insertRide, {s.dutyKey, r.porJ, r.route, r.key, r.course});
            for (const auto& [porZ, cas] : r.times)
                dm.TableS3.query(insertTime, {r.key, porZ, cas});
            // Keeps the counter above each restored key, so none is handed out twice: key 7 with
            // the counter at 5 lifts it to 8.
            if (!r.key.isNull())
                dm.nextRideKey = std::max(dm.nextRideKey, r.key.toInt() + 1);
        }
        tx.commit();
    }
    touched(dm, TableId::Jizdy);
    touched(dm, TableId::Casy);
    const QVariant current = s.currentPorJ;
    // A duty that had no ride keeps its (empty) copy: a ride added again is taken back again.
    if (s.hadRides)
        st.snapshot.taken = false;
    dm.TableJizdy.refresh();
    // Returns to the ride that was current when the copy was taken, or to the first if there is
    // none with that number.
    if (!current.isNull() && dm.TableJizdy.locate("PorJ", current))
        return;
    dm.TableJizdy.first();
}

// ---- the editor's ride commands ---------------------------------------------------------------------------------

int currentRideRouteKey(TDataMod& dm)
{
    return dm.TableJizdy.isOpen() ? dm.TableJizdy.intValue("IdeSmeru") : 0;
}

bool insertRide(TDataMod& dm, bool behind)
{
    Table& j = dm.TableJizdy;
    if (!j.isOpen())
        return false;
    State& st = state(dm);
    // "Behind" is an insert in front of the following ride. With rides 1, 2, 3 and the cursor on
    // 2, it moves to 3 and the new ride takes 3, the old one becoming 4. From the last ride the
    // move reaches the end and the ride is appended.
    if (behind) {
        if (!j.isEmpty())
            j.next();
        return j.eof() || j.isEmpty() ? j.append() : j.insert();
    }
    // The cursor may stand on the last ride with eof set, which tableJizdyBeforeInsert would read
    // as "at the end"; the flag overrules that and is reset even when the insert is vetoed.
    st.insertBefore = true;
    Restore reset{[&st] { st.insertBefore = false; }};
    return j.insert();
}

bool setRideRoute(TDataMod& dm, int routeKey)
{
    Table& j = dm.TableJizdy;
    if (!j.isOpen() || routeKey == 0)
        return false;
    // A ride being inserted had its copy taken when the insert began.
    if (!state(dm).flags.bulkDelete && j.state() != Table::State::Insert)
        saveDutySnapshot(dm); // before the times change, so that Cancel gives them back
    const int oldRoute = j.intValue("IdeSmeru");
    int key = j.intValue("IdeJizdy");
    // Choosing the same route again keeps the times; another route replaces them with empty rows
    // for its stops.
    if (oldRoute != routeKey) {
        // A time entered for a stop of the route replaced has no row left to go into.
        dm.TableCasy.cancel();
        if (oldRoute != 0)
            deleteRideTimes(dm, oldRoute, key);
        // A new ride comes with key 0 and gets its first key here; an existing ride normally keeps
        // its own. The key must reach the record below, as it is the link to the rows just
        // written.
        key = writeRideTimes(dm, routeKey, key, emptyTimeList());
    }
    if (!j.isEditing() && !j.edit())
        return false;
    j.setValue("IdeSmeru", routeKey);
    j.setValue("IdeJizdy", key);
    return j.post();
}

// ---- rules ------------------------------------------------------------------------------------------------------

void installDuties(TDataMod& dm)
{
    // Clears what an earlier module at the same address may have left. The hooks capture the
    // pointer, so the module must stay where it is while they are in use.
    states().erase(&dm);
    TDataMod* d = &dm;
    // Ride keys are handed out by writeRideTimes alone (a new ride has none until it gets a route).
    dm.TableJizdy.setKeyCounter(QString(), nullptr);
    dm.TableS1.setKeyCounter("IdeSluzby", &dm.nextDutyKey);

    dm.TableSluzby.onNewRecord = [d](Table&) { tableSluzbyNewRecord(*d); };
    dm.TableSluzby.beforePost = [d](Table& t) { tableSluzbyBeforePost(*d, t); };
    // Only a stored duty settles its Cancel copy: a write the table refuses leaves the duty in edit, and its
    // Cancel must still give back all the edit did.
    dm.TableSluzby.afterPost = [d](Table&) { dropDutySnapshot(*d); };
    dm.TableSluzby.beforeDelete = [d](Table& t) { tableSluzbyBeforeDelete(*d, t); };
    // A new duty starts from nothing: no copy of the duty shown before goes with it, nor stays after it.
    dm.TableSluzby.beforeInsert = [d](Table&) { dropDutySnapshot(*d); };
    // A move stores or refuses a pending edit before it goes: on another duty, what was done to the one the copy
    // was taken of is settled.
    dm.TableSluzby.afterScroll = [d](Table& t) {
        Snapshot& s = state(*d).snapshot;
        if (t.bookmark() == 0 || t.intValue("IdeSluzby") != s.dutyKey)
            s.taken = false;
    };
    // Only a duty never stored loses its rides here. For a stored duty this hook does nothing:
    // giving back its rides is restoreDutySnapshot's work, called separately.
    dm.TableSluzby.beforeCancel = [d](Table& t) {
        if (t.state() != Table::State::Insert)
            return;
        deleteDutyRides(*d, t.intValue("IdeSluzby"));
        dropDutySnapshot(*d);
    };

    dm.TableJizdy.beforeInsert = [d](Table& t) { tableJizdyBeforeInsert(*d, t); };
    // Runs after beforeInsert, which has worked out newRidePorJ and opened the gap; the
    // saveDutySnapshot call then finds the copy already taken.
    dm.TableJizdy.onNewRecord = [d](Table& t) {
        if (!state(*d).flags.bulkDelete)
            saveDutySnapshot(*d);
        t.setValue("PorJ", state(*d).flags.newRidePorJ);
        t.setValue("Kurz", 0); // a course left empty is 0, as the grid stores an empty entry
    };
    dm.TableJizdy.beforeEdit = [d](Table&) {
        if (!state(*d).flags.bulkDelete)
            saveDutySnapshot(*d);
    };
    dm.TableJizdy.beforeDelete = [d](Table& t) { tableJizdyBeforeDelete(*d, t); };
    dm.TableJizdy.beforePost = [d](Table& t) { tableJizdyBeforePost(*d, t); };
    dm.TableJizdy.beforeCancel = [d](Table& t) { tableJizdyBeforeCancel(*d, t); };

    dm.TableCasy.beforeInsert = [d](Table& t) { tableCasyBeforeInsert(*d, t); };
    dm.TableCasy.onNewRecord = [d](Table& t) { t.setValue("PorZ", state(*d).flags.newTimePorZ); };
    // A changed time counts as a change of the duty, so the copy is taken here too, before the
    // first value is set.
    dm.TableCasy.beforeEdit = [d](Table&) {
        if (!state(*d).flags.bulkDelete)
            saveDutySnapshot(*d);
    };
    // The duties window's Read of a data set empties the three tables, not only the duties.
    registerSectionEmptier(Section::Duties, [](TDataMod& dd) { deleteAllDuties(dd); });
}

} // namespace kezo::dkezo
