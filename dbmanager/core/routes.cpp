/*
 * Keeps each route, its trace and the times of its rides in step while they are edited, copied,
 * reversed or deleted. The table events set by installRules carry most of it: they number new
 * trace rows, refuse or confirm deletions and take the Cancel copy before the first trace change.
 * Larger changes go through SQL past the cursors, so they take the copy themselves, mark the table
 * as written and refresh the open cursors. A stored route drops the copy; restoreRouteSnapshot
 * writes it back. The clipboard functions carry numbers instead of keys, which pasteTrace resolves
 * again.
 */
#include "dbmanager/core/routes.h"

#include "common/core/asker.h"
#include "dbmanager/core/duties.h"
#include "dbmanager/core/routestrings.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/strings.h"
#include "dbmanager/core/tablewalk.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace kezo::dkezo {

namespace {

// What the rules remember for one data module between table events. The copy's fields mean
// something only while `taken` is set, so a match on routeKey alone does not prove that a copy
// exists.
struct State {
    RouteFlags flags;
    RouteEditorView* view = nullptr;
    // The Cancel copy: the header (-1 = empty field), the route key, the current PorZ and the rows.
    bool taken = false;
    // Not cleared when the copy is dropped; test it together with `taken`.
    int routeKey = 0;
    int currentPorZ = 0;
    std::array<int, 4> header{}; // line, route number, -, destination key
    QVariant characteristic;
    std::vector<TraceRow> rows;
    // Which rows of the trace are the copy's: the rowid each had when the copy was taken, and the rows written into
    // the trace since, which may have been given a rowid freed meanwhile.
    std::vector<qint64> rowids;
    // rowids and rows run in parallel: the row with rowids[i] stood at rows[i].porZ.
    std::set<qint64> written;
    bool postingInsert = false;
    uint64_t restores = 0; // copies put back
    // The time rows of the route's rides before a stop inserted into the trace moved them: (ride, PorZ, Cas).
    bool timesTaken = false;
    std::vector<std::tuple<int, int, QVariant>> times;
};

// A std::map keeps its nodes in place, so a State& held by a function stays valid while the events
// it sets off look up states of their own. The first access creates an entry; installRoutes
// replaces it, so nothing of an earlier module at the same address lives on.
std::map<const TDataMod*, State>& states()
{
    static std::map<const TDataMod*, State> m;
    return m;
}

State& state(const TDataMod& dm)
{
    return states()[&dm];
}

QString smery()
{
    return tableDef(TableId::Smery).name;
}

QString trasy()
{
    return tableDef(TableId::Trasy).name;
}

QString jizdy()
{
    return tableDef(TableId::Jizdy).name;
}

// Statements run often (a route walk asks once per route): prepared once on a second cursor's connection.
QSqlQuery& run(TDataMod& dm, const QString& sql, const QVariantList& params)
{
    // The query belongs to the cursor, not to the caller. Read it and call finish() before the
    // same statement runs again; where rows lead to further work, copy them out first.
    return dm.TableSM1.query(sql, params);
}

// True when the statement gives at least one row. finish() ends the read at once, so the statement
// does not stay open on a table that is about to be written.
bool exists(TDataMod& dm, const QString& sql, const QVariantList& params)
{
    QSqlQuery& q = run(dm, sql, params);
    const bool found = q.next();
    q.finish();
    return found;
}

} // namespace

QString lineText(int line, int maxLinka)
{
    return QStringLiteral("%1").arg(line, maxLinka > kMaxLineThreeDigits ? 4 : 3, 10, QLatin1Char('0'));
}

std::string routeLabel(int line, int route, int maxLinka)
{
    return "L" + lineText(line, maxLinka).toStdString() + " S" +
           QStringLiteral("%1").arg(route, 2, 10, QLatin1Char('0')).toStdString();
}

std::string currentRouteLabel(TDataMod& dm)
{
    return routeLabel(dm.TableSmery.intValue("Linka"), dm.TableSmery.intValue("Smer"), dm.maxLinka);
}

// 0 means that the line has no such route.
int routeKey(TDataMod& dm, int line, int route)
{
    QSqlQuery& q = run(dm, QStringLiteral("SELECT \"IdeSmeru\" FROM \"%1\" WHERE \"Linka\" = ? AND \"Smer\" = ?")
                               .arg(smery()),
                       {line, route});
    const int key = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return key;
}

// Any value is brought to one of the two limits, three or four digits. Both cursors that write
// routes must get the same limit, or one would accept lines the other refuses.
void setMaxLinka(TDataMod& dm, int maxLinka)
{
    dm.maxLinka = maxLinka > kMaxLineThreeDigits ? kMaxLineFourDigits : kMaxLineThreeDigits;
    dm.TableSmery.setFieldMax("Linka", dm.maxLinka);
    dm.TableSM1.setFieldMax("Linka", dm.maxLinka);
}

bool routeUsedInDuties(TDataMod& dm, int key)
{
    return exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"IdeSmeru\" = ? LIMIT 1").arg(jizdy()), {key});
}

// Looks for one ride on one of the line's routes; the inner EXISTS ends the search at the first
// hit instead of joining all rides.
bool lineUsedInDuties(TDataMod& dm, int line)
{
    return exists(dm,
                  QStringLiteral("SELECT 1 FROM \"%1\" s WHERE s.\"Linka\" = ? AND EXISTS (SELECT 1 FROM \"%2\" j "
                                 "WHERE j.\"IdeSmeru\" = s.\"IdeSmeru\") LIMIT 1")
                      .arg(smery(), jizdy()),
                  {line});
}

bool anyDuty(TDataMod& dm)
{
    return exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(tableDef(TableId::Sluzby).name), {});
}

// Counts stored rows only; a trace row still being inserted is not in it.
int traceRowCount(TDataMod& dm, int key)
{
    QSqlQuery& q = run(dm, QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"IdeSmeru\" = ?").arg(trasy()), {key});
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

// Pairs of duty key and ride key, by duty and then by the ride's place in it.
std::vector<std::pair<int, int>> ridesOfRoute(TDataMod& dm, int key)
{
    std::vector<std::pair<int, int>> out;
    QSqlQuery& q = run(dm,
                       QStringLiteral("SELECT \"IdeSluzby\", \"IdeJizdy\" FROM \"%1\" WHERE \"IdeSmeru\" = ? "
                                      "ORDER BY \"IdeSluzby\", \"PorJ\"")
                           .arg(jizdy()),
                       {key});
    while (q.next())
        out.emplace_back(q.value(0).toInt(), q.value(1).toInt());
    q.finish();
    return out;
}

// A live reference: deletingLineRoutes and silentDelete, set through it, silence the question in
// the delete rule until the caller clears them again.
RouteFlags& routeFlags(TDataMod& dm)
{
    return state(dm).flags;
}

// The view is not owned. The rules and the route check test it for null, so clear it here before
// the editor goes away.
void setRouteEditorView(TDataMod& dm, RouteEditorView* view)
{
    state(dm).view = view;
}

RouteEditorView* routeEditorView(TDataMod& dm)
{
    return state(dm).view;
}

// Moves to the route first, as the trace cursor shows the rows of the route it stands on. The
// result speaks of the route only: with porZ 0 or a position the trace lacks, the first row is
// taken and it is still true. A trace row being edited is left where it is.
bool positionOnRoute(TDataMod& dm, int key, int porZ)
{
    Table& r = dm.TableSmery;
    if (!r.isOpen())
        return false;
    // A locate would end the pending edit by storing or refusing it, so a route already in edit is
    // left alone.
    if (r.isEditing() && r.intValue("IdeSmeru") == key)
        ; // already there
    else if (!r.locate("IdeSmeru", key))
        return false;
    Table& t = dm.TableTrasy;
    if (t.isOpen() && !t.isEditing()) {
        if (porZ <= 0 || !t.locate("PorZ", porZ))
            t.first();
    }
    return true;
}

// Empties routes and traces without asking and without looking at the rides. Pending edits are
// cancelled first, since a later post would write a row of a route that is gone, and the trace
// rows go before the routes they belong to.
void deleteAllRoutes(TDataMod& dm)
{
    for (Table* t : {&dm.TableTrasy, &dm.TableSmery})
        t->cancel();
    dm.TableSM2.emptyTable();
    dm.TableSM1.emptyTable();
    for (Table* t : {&dm.TableSmery, &dm.TableTrasy, &dm.TableSM1, &dm.TableSM2})
        if (t->isOpen())
            t->refresh();
    // With no route left the keys start at 1 again, and a Cancel copy would belong to a route that
    // no longer exists.
    dm.nextRouteKey = 1;
    State& s = state(dm);
    s.flags.newTracePorZ = 1;
    s.taken = false;
    dm.modified = true;
}

namespace {

constexpr int kYesNoRouteUsed = 1900;

// Statements that write through SQL tell the cursors on that table to read it again.
void touched(TDataMod& dm, TableId id)
{
    // The counter is kept per connection and lower-case table name, so a table is found whatever
    // the case of its name.
    ++writeGeneration(dm.database().connectionName() + QLatin1Char('/') + tableDef(id).name.toLower());
    dm.modified = true;
}

// Stores an empty text as null, so both read as empty later. A 0 is not empty and is kept as 0.
QVariant emptyAsNull(const QVariant& v)
{
    return v.isNull() || v.toString().isEmpty() ? QVariant() : v;
}

// Reads the stored rows of any route, not just the current one, in position order. rowids, when
// asked for, gets exactly one entry per row returned, which the search for a chosen stop relies
// on.
std::vector<TraceRow> readTrace(TDataMod& dm, int key, std::vector<qint64>* rowids = nullptr)
{
    std::vector<TraceRow> out;
    if (rowids)
        rowids->clear();
    QSqlQuery& q = run(dm,
                       QStringLiteral("SELECT \"PorZ\", \"Idezast\", \"Atr\", \"Z\", \"O\", \"Tarif\", \"IdePovelu\", "
                                      "\"Vzd\", \"Tarif2\", \"X\", \"Y\", rowid FROM \"%1\" WHERE \"IdeSmeru\" = ? "
                                      "ORDER BY \"PorZ\"")
                           .arg(trasy()),
                       {key});
    while (q.next()) {
        TraceRow r;
        r.porZ = q.value(0).toInt();
        r.idezast = q.value(1);
        r.atr = q.value(2);
        r.z = q.value(3);
        r.o = q.value(4);
        r.tarif = q.value(5);
        r.idePovelu = q.value(6);
        r.vzd = q.value(7);
        r.tarif2 = q.value(8);
        r.x = q.value(9);
        r.y = q.value(10);
        if (rowids)
            rowids->push_back(q.value(11).toLongLong());
        out.push_back(r);
    }
    q.finish();
    return out;
}

// Opens no transaction; callers that write new rows afterwards hold one, so the route is not left
// without its trace if that fails.
void deleteTraceOf(TDataMod& dm, int key)
{
    run(dm, QStringLiteral("DELETE FROM \"%1\" WHERE \"IdeSmeru\" = ?").arg(trasy()), {key});
    touched(dm, TableId::Trasy);
}

// Writes the positions as they are given and neither numbers nor checks them. Like deleteTraceOf
// it runs in the caller's transaction.
void insertRows(TDataMod& dm, int key, const std::vector<TraceRow>& rows)
{
    const QString sql = QStringLiteral("INSERT INTO \"%1\" (\"IdeSmeru\", \"PorZ\", \"Idezast\", \"Atr\", \"Z\", \"O\", "
                                       "\"Tarif\", \"IdePovelu\", \"Vzd\", \"Tarif2\", \"X\", \"Y\") "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                            .arg(trasy());
    State& s = state(dm);
    for (const TraceRow& r : rows) {
        QSqlQuery& q = run(dm, sql,
                           {key, r.porZ, emptyAsNull(r.idezast), emptyAsNull(r.atr), emptyAsNull(r.z), emptyAsNull(r.o),
                            emptyAsNull(r.tarif), emptyAsNull(r.idePovelu), emptyAsNull(r.vzd), emptyAsNull(r.tarif2),
                            emptyAsNull(r.x), emptyAsNull(r.y)});
        // Rows written while a copy exists are not the copy's, even if they get the rowid of a
        // deleted one. restoreRouteSnapshot clears `taken` before it comes here, so rows it puts
        // back are not listed.
        if (s.taken)
            s.written.insert(q.lastInsertId().toLongLong());
    }
    touched(dm, TableId::Trasy);
}

// The rides of the route that still run it get back the time rows they had (ride, PorZ, Cas), in the caller's
// unit; a ride deleted or given another route since keeps what it has.
void restoreRideTimes(TDataMod& dm, int key, const std::vector<std::tuple<int, int, QVariant>>& times)
{
    const QString casy = tableDef(TableId::Casy).name;
    const QString stillRuns = QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"IdeJizdy\" = ? AND \"IdeSmeru\" = ?").arg(jizdy());
    const QString remove = QStringLiteral("DELETE FROM \"%1\" WHERE \"IdeJizdy\" = ?").arg(casy);
    const QString insert = QStringLiteral("INSERT INTO \"%1\" (\"IdeJizdy\", \"PorZ\", \"Cas\") VALUES (?, ?, ?)").arg(casy);
    // The rows come sorted by ride, so a change of the key starts a new ride. The optional is
    // empty at first and so differs from any key.
    std::optional<int> ride;
    bool runs = false;
    for (const auto& [rideKey, porZ, cas] : times) {
        // Once per ride: does it still run the route, and if so its present rows go. For (7,1),
        // (7,2), (9,1) the deletion runs for 7 and for 9, and all three rows are then inserted;
        // doing it per row would delete (7,1) again.
        if (rideKey != ride) {
            ride = rideKey;
            runs = exists(dm, stillRuns, {rideKey, key});
            if (runs)
                run(dm, remove, {rideKey});
        }
        if (runs)
            run(dm, insert, {rideKey, porZ, cas});
    }
    touched(dm, TableId::Casy);
}

// The route's trace becomes `rows` (positions as given), in one unit; the trace cursor is read again.
void replaceTrace(TDataMod& dm, int key, const std::vector<TraceRow>& rows)
{
    // Gives up a trace row in edit, since a later post would refer to a row deleted below.
    Table& t = dm.TableTrasy;
    t.cancel();
    {
        // The block ends the transaction before the refresh, so the cursors read the committed
        // trace.
        TDataMod::Transaction tx(dm);
        deleteTraceOf(dm, key);
        insertRows(dm, key, rows);
        tx.commit();
    }
    for (Table* c : {&dm.TableTrasy, &dm.TableSM2})
        if (c->isOpen())
            c->refresh();
}

// 0 when the routes table is closed; the queries then find no rows.
int currentRouteKey(TDataMod& dm)
{
    return dm.TableSmery.isOpen() ? dm.TableSmery.intValue("IdeSmeru") : 0;
}

// Stops the display of the given tables while rows are rewritten and turns it on again in the
// destructor, thus also when a statement throws or an event aborts.
struct ControlsOff {
    explicit ControlsOff(std::initializer_list<Table*> tables) : m_tables(tables)
    {
        for (Table* t : m_tables)
            t->disableControls();
    }
    ~ControlsOff()
    {
        for (Table* t : m_tables)
            t->enableControls();
    }
    std::vector<Table*> m_tables;
};

// The position rule: closes the gaps of the trace and opens one where the new row goes.
void makeRoomForTraceRow(TDataMod& dm, Table& t)
{
    // Leaves the stored positions as 1 to n with one free place, whose number goes to newTracePorZ
    // for the new record event. The trace's master gives the route.
    State& s = state(dm);
    const int key = t.master() ? t.master()->intValue("IdeSmeru") : 0;
    std::vector<std::pair<qint64, int>> rows; // rowid, PorZ
    {
        QSqlQuery& q = run(dm,
                           QStringLiteral("SELECT rowid, \"PorZ\" FROM \"%1\" WHERE \"IdeSmeru\" = ? ORDER BY \"PorZ\"")
                               .arg(trasy()),
                           {key});
        while (q.next())
            rows.emplace_back(q.value(0).toLongLong(), q.value(1).toInt());
        q.finish();
    }
    if (rows.empty()) {
        s.flags.newTracePorZ = 1;
        return;
    }
    // Appending, standing past the end or on no row puts the new row after the last one; otherwise
    // it goes in front of the current row and takes over its position.
    int p = (t.isAppending() || t.eof() || t.bookmark() == 0) ? rows.back().second + 1 : t.intValue("PorZ");
    const int n = int(rows.size());
    const QString update = QStringLiteral("UPDATE \"%1\" SET \"PorZ\" = ? WHERE rowid = ?").arg(trasy());
    bool wrote = false;
    TDataMod::Transaction tx(dm);
    // First pass, ascending: row k gets position k. Rows only move down, so none lands on a
    // position still taken, and p follows the current row. With 1, 3, 4 and the cursor on 3, the
    // rows become 1, 2, 3 and p becomes 2.
    for (int k = 1; k <= n; ++k) {
        auto& [rowid, porZ] = rows[size_t(k - 1)];
        if (porZ == k)
            continue;
        run(dm, update, {k, rowid});
        if (porZ == p)
            p = k;
        porZ = k;
        wrote = true;
    }
    // Second pass, from the end down, so each row moves into a place already free. In the example
    // with p = 2, the third row goes to 4 and the second to 3, leaving 2 for the new row. A p
    // beyond the last row is set to n + 1, which also removes the gap an append had counted.
    if (p <= n) {
        for (int k = n; k >= p; --k) {
            run(dm, update, {k + 1, rows[size_t(k - 1)].first});
            wrote = true;
        }
    } else
        p = n + 1;
    tx.commit();
    s.flags.newTracePorZ = p;
    // The positions changed behind the cursor's back; without the refresh it would still show the
    // old ones.
    if (wrote) {
        touched(dm, TableId::Trasy);
        t.refresh();
    }
}

// Sets the table events. For a trace row the order is: beforeInsert takes the copy and makes room,
// onNewRecord sets the position found, beforePost notes that it is an insert and afterPost lists
// the stored row. The handlers keep the module's address, so it must stay in place as long as its
// tables are used.
void installRules(TDataMod& dm)
{
    TDataMod* d = &dm;
    // Routes added through the second cursor take their keys from the module's common counter,
    // too.
    dm.TableSM1.setKeyCounter("IdeSmeru", &dm.nextRouteKey);

    dm.TableSmery.onNewRecord = [d](Table&) {
        RouteEditorView* v = state(*d).view;
        if (v && v->isShown() && !v->lineMaskActive())
            v->focusLineEdit();
    };
    // A route is stored together with its trace: an open trace row is posted first, and if it is
    // refused the route is not stored either.
    dm.TableSmery.beforePost = [d](Table&) {
        State& s = state(*d);
        Table& t = d->TableTrasy;
        if (t.isOpen()) {
            if (t.isEditing()) {
                if (!t.post())
                    abortSilently();
            } else if (traceRowCount(*d, d->TableSmery.intValue("IdeSmeru")) == 0) {
                // A route always has a trace row: the first one, without a stop, until the user fills it.
                s.flags.traceInsertInternal = true;
                // The flag keeps the trace rules from making room or taking a copy for this row.
                // It must be cleared on every way out, or the user's next insert would skip those
                // rules too.
                try {
                    s.flags.newTracePorZ = 1;
                    if (t.insert()) {
                        t.setValue("IdeSmeru", d->TableSmery.intValue("IdeSmeru"));
                        t.setValue("PorZ", 1);
                        t.post();
                    }
                } catch (...) {
                    s.flags.traceInsertInternal = false;
                    throw;
                }
                s.flags.traceInsertInternal = false;
            }
        }
    };
    // Only a stored route settles its Cancel copy: a write the table refuses leaves the route in edit, and its
    // Cancel must still give back all the edit did.
    dm.TableSmery.afterPost = [d](Table&) { state(*d).taken = false; };
    // Asks only when the user is typing in the route's own fields and rides use the route; trace
    // edits and edits by the program pass. Reading is all the fields allow until the answer is
    // Yes, and a No leaves them locked without stopping the edit.
    dm.TableSmery.beforeEdit = [d](Table& r) {
        RouteEditorView* v = state(*d).view;
        if (!v || !v->routeEditsHaveFocus() || !routeUsedInDuties(*d, r.intValue("IdeSmeru")))
            return;
        v->setRouteEditsReadOnly(true);
        if (d->asker().ask(routeFormat(kYesNoRouteUsed, ""), Buttons::YesNo, Severity::Warning) == Reply::Yes)
            v->setRouteEditsReadOnly(false);
    };
    dm.TableSmery.beforeDelete = [d](Table& r) {
        State& s = state(*d);
        // The stored values, because fields in edit may already hold another line or route number
        // than the one being deleted.
        const int key = r.storedValue("IdeSmeru").toInt();
        const std::string label =
            routeLabel(r.storedValue("Linka").toInt(), r.storedValue("Smer").toInt(), d->maxLinka);
        // A route used by rides is refused whatever the flags say; they suppress only the question
        // below.
        if (routeUsedInDuties(*d, key)) {
            r.showCurrentNow();
            d->asker().error(routeFormat(572, label));
            abortSilently();
        }
        if (!s.flags.deletingLineRoutes && !s.flags.silentDelete) {
            r.showCurrentNow();
            if (!d->asker().confirm(routeFormat(545, label)))
                abortSilently();
        }
        // The trace goes before its route. A copy of this route is dropped as well, since there is
        // no longer a route to put it back on.
        d->TableTrasy.cancel();
        deleteTraceOf(*d, key);
        if (s.routeKey == key)
            s.taken = false;
    };
    dm.TableSmery.afterDelete = [d](Table&) {
        if (d->TableTrasy.isOpen())
            d->TableTrasy.refresh();
    };
    // The Cancel copy is of the route the editor stands on: another route or a new one settles what was done to
    // it, as the stored trace and time rows already show it.
    dm.TableSmery.beforeInsert = [d](Table&) { state(*d).taken = false; };
    // A move stores or refuses a pending edit before it goes, so the cursor stands on a stored route here, or on
    // none (an empty range): the copy stays only on the stored route it was taken of.
    dm.TableSmery.afterScroll = [d](Table& r) {
        State& s = state(*d);
        // Bookmark 0 means that the cursor stands on no row.
        if (r.bookmark() == 0 || r.intValue("IdeSmeru") != s.routeKey)
            s.taken = false;
    };
    // Acts on new routes only. Cancelling the edit of a stored route leaves its trace alone here;
    // restoreRouteSnapshot is what brings that back.
    dm.TableSmery.beforeCancel = [d](Table& r) {
        if (r.state() != Table::State::Insert)
            return;
        // The rows a new route got before it was given up go with it.
        d->TableTrasy.cancel();
        const int key = r.intValue("IdeSmeru");
        if (traceRowCount(*d, key) > 0)
            deleteTraceOf(*d, key);
        State& s = state(*d);
        if (s.routeKey == key)
            s.taken = false;
    };

    // The copy has to exist before the first change to the trace; later calls find it taken and do
    // nothing. Deleting a row follows the same rule through the next line.
    dm.TableTrasy.beforeEdit = [d](Table&) {
        if (!state(*d).flags.traceInsertInternal)
            saveRouteSnapshot(*d);
    };
    dm.TableTrasy.beforeDelete = dm.TableTrasy.beforeEdit;
    // Noted before the post because the table has left the insert state by the time afterPost
    // runs.
    dm.TableTrasy.beforePost = [d](Table& t) { state(*d).postingInsert = t.state() == Table::State::Insert; };
    dm.TableTrasy.afterPost = [d](Table& t) {
        State& s = state(*d);
        if (s.postingInsert && s.taken)
            s.written.insert(t.bookmark());
        s.postingInsert = false;
    };
    dm.TableTrasy.beforeInsert = [d](Table& t) {
        State& s = state(*d);
        if (s.flags.traceInsertInternal)
            return;
        const int key = t.master() ? t.master()->intValue("IdeSmeru") : 0;
        // The limit is tested before anything is changed, so a refused insert leaves neither a
        // copy nor shifted positions.
        if (traceRowCount(*d, key) >= kMaxTraceRows) {
            d->asker().error(routeText(583));
            abortSilently();
        }
        // Before makeRoomForTraceRow, which renumbers stored rows: a copy taken after it would
        // hold the shifted positions.
        saveRouteSnapshot(*d);
        ControlsOff off{&t};
        makeRoomForTraceRow(*d, t);
    };
    dm.TableTrasy.onNewRecord = [d](Table& t) {
        State& s = state(*d);
        if (!s.flags.traceInsertInternal)
            saveRouteSnapshot(*d);
        // The position makeRoomForTraceRow left free, or 1 for the row that the route's own post
        // adds.
        t.setValue("PorZ", s.flags.newTracePorZ);
    };
}

} // namespace

bool routeSnapshotTaken(TDataMod& dm)
{
    return state(dm).taken;
}

// Clears the mark only; the old data stay until the next saveRouteSnapshot overwrites them.
void dropRouteSnapshot(TDataMod& dm)
{
    state(dm).taken = false;
}

// Copies header and trace of the current route as the state Cancel returns to. The first call of
// an edit counts: further calls keep the copy, or it would take in changes already made.
void saveRouteSnapshot(TDataMod& dm)
{
    State& s = state(dm);
    Table& r = dm.TableSmery;
    if (s.taken || !r.isOpen() || (r.bookmark() == 0 && r.state() != Table::State::Insert))
        return;
    // The header as the table stores it: what is typed into the edits is part of the edit Cancel gives up.
    const bool stored = r.state() != Table::State::Insert;
    // A new route has no stored values yet, so there the fields are taken as they stand.
    const auto field = [&](const char* name) { return stored ? r.storedValue(name) : r.value(name); };
    const auto orEmpty = [&](const char* name) {
        const QVariant v = field(name);
        return v.isNull() ? -1 : v.toInt();
    };
    s.routeKey = r.intValue("IdeSmeru");
    Table& t = dm.TableTrasy;
    // 0 when there is no current trace row; positionOnRoute then goes to the first row on the way
    // back.
    s.currentPorZ = t.isOpen() && t.bookmark() != 0 ? t.intValue("PorZ") : 0;
    s.rows = readTrace(dm, s.routeKey, &s.rowids);
    s.written.clear();
    s.header = {orEmpty("Linka"), orEmpty("Smer"), 0, orEmpty("Idecil")};
    s.characteristic = field("CH");
    // The times of the rides are not copied here, only by insertStopIntoRides when they are about
    // to move.
    s.timesTaken = false;
    s.times.clear();
    s.taken = true;
    // A change of the trace is a change of its route: with the route in edit, Save and Cancel
    // cover both, and its post settles the copy.
    if (!r.isEditing())
        r.edit();
}

namespace {

// Writes header, trace and, where they were moved, the ride times back in one transaction. Called
// only by restoreRouteSnapshot, which has cleared `taken` by then.
void restoreTaken(TDataMod& dm, const State& s)
{
    Table& r = dm.TableSmery;
    Table& t = dm.TableTrasy;
    ControlsOff off{&r, &t};
    t.cancel();
    if (!exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"IdeSmeru\" = ?").arg(smery()), {s.routeKey}))
        return; // a new route: cancelling it takes its rows
    // Typed header values are given up before the stored row is rewritten; posted later, they
    // would overwrite what is put back.
    if (r.isEditing() && r.intValue("IdeSmeru") == s.routeKey)
        r.cancel();
    // Turns the copy's -1 back into an empty field.
    const auto field = [](int v) { return v < 0 ? QVariant() : QVariant(v); };
    // The time tables are about to be rewritten below their cursors, so an entry still open there
    // is stored first, or given up if the table refuses it.
    if (s.timesTaken)
        for (Table* c : {&dm.TableCasy, &dm.TableS3})
            if (c->isEditing() && !c->post())
                c->cancel();
    {
        // Header, trace and times return together or not at all; restoreRouteSnapshot counts on
        // this when it keeps the copy after an exception.
        TDataMod::Transaction tx(dm);
        run(dm,
            QStringLiteral("UPDATE \"%1\" SET \"Linka\" = ?, \"Smer\" = ?, \"CH\" = ?, \"Idecil\" = ? WHERE "
                           "\"IdeSmeru\" = ?")
                .arg(smery()),
            {field(s.header[0]), field(s.header[1]), emptyAsNull(s.characteristic), field(s.header[3]),
             s.routeKey});
        touched(dm, TableId::Smery);
        deleteTraceOf(dm, s.routeKey);
        insertRows(dm, s.routeKey, s.rows);
        if (s.timesTaken)
            restoreRideTimes(dm, s.routeKey, s.times);
        tx.commit();
    }
    for (Table* c : {&r, &t, &dm.TableSM1, &dm.TableSM2})
        if (c->isOpen())
            c->refresh();
    if (s.timesTaken && dm.TableCasy.isOpen())
        dm.TableCasy.refresh();
    // After the refresh, the cursor goes back to the row that was current when the copy was taken.
    positionOnRoute(dm, s.routeKey, s.currentPorZ);
}

} // namespace

void restoreRouteSnapshot(TDataMod& dm)
{
    State& s = state(dm);
    if (!s.taken)
        return;
    // Cleared first, so that the events and insertRows called on the way treat the rows as stored
    // ones and not as changes to a copied trace.
    s.taken = false;
    try {
        restoreTaken(dm, s);
        // Lets endRouteEditOnChosenStop see that the trace was written anew while it waited, which
        // makes its bookmark worthless.
        ++s.restores;
    } catch (...) {
        s.taken = true; // the database is as it was: the copy stays for another try
        throw;
    }
}

// Makes room for a new stop at porZ in the times of all rides of the route. Before the first such
// move of an edit the times are added to the Cancel copy; a second inserted stop must not copy
// them again, as they have moved by then.
int insertStopIntoRides(TDataMod& dm, int key, int porZ)
{
    State& s = state(dm);
    // Only a copy of this very route can take the times; without one there is nothing to put back
    // and the rides are changed directly.
    if (s.taken && s.routeKey == key && !s.timesTaken) {
        QSqlQuery& q = run(dm,
                           QStringLiteral("SELECT c.\"IdeJizdy\", c.\"PorZ\", c.\"Cas\" FROM \"%1\" c JOIN \"%2\" j ON "
                                          "j.\"IdeJizdy\" = c.\"IdeJizdy\" WHERE j.\"IdeSmeru\" = ? ORDER BY c.\"IdeJizdy\", "
                                          "c.\"PorZ\"")
                               .arg(tableDef(TableId::Casy).name, jizdy()),
                           {key});
        while (q.next())
            s.times.emplace_back(q.value(0).toInt(), q.value(1).toInt(), q.value(2));
        q.finish();
        s.timesTaken = true;
    }
    return insertRouteTimeRow(dm, key, porZ);
}

// Deletes through the cursor, so the delete rule takes the Cancel copy before the first row goes.
// The row being edited is given up first.
void deleteTraceRows(TDataMod& dm, Table& trace)
{
    ControlsOff off{&trace};
    trace.cancel();
    trace.first();
    // A refused deletion ends the loop; otherwise the same row would be tried forever.
    while (!trace.isEmpty())
        if (!trace.deleteRecord())
            break;
    dm.modified = true;
}

void cutTraceRows(TDataMod& dm)
{
    deleteTraceRows(dm, dm.TableTrasy);
}

void deleteTrace(TDataMod& dm)
{
    deleteTraceRows(dm, dm.TableTrasy);
}

// Rewrites the stored trace in the opposite order. An empty trace is left alone and takes no copy.
void reverseTrace(TDataMod& dm)
{
    const int key = currentRouteKey(dm);
    std::vector<TraceRow> rows = readTrace(dm, key);
    if (rows.empty())
        return;
    // replaceTrace works through SQL and sets off no trace events, so the copy has to be taken
    // here.
    saveRouteSnapshot(dm);
    ControlsOff off{&dm.TableTrasy};
    std::vector<TraceRow> out;
    const size_t n = std::min<size_t>(rows.size(), kMaxTraceRows);
    // Example with distances 0, 300, 500 for stops A, B, C: the new order is C, B, A with 0, 500,
    // 300, because the way from C to B is the one C had stored.
    for (size_t i = n; i-- > 0;) {
        TraceRow r = rows[i];
        r.porZ = int(out.size()) + 1;
        // The former last stop now opens the trace, so the final mark is removed from every row;
        // the other attribute bits stay, and an empty attribute stays empty.
        r.atr = r.atr.isNull() ? QVariant() : QVariant(r.atr.toInt() & ~kAtrFinal);
        // Each stop's distance is now the one to the stop that follows it in the old order.
        r.vzd = i + 1 < n ? rows[i + 1].vzd : QVariant(QStringLiteral("0"));
        out.push_back(r);
    }
    replaceTrace(dm, key, out);
    dm.TableTrasy.first();
}

// Removes the time at this position from every ride of the route and returns how many rows went.
// The other time rows keep their PorZ.
int deleteStopFromRides(TDataMod& dm, int key, int porZ)
{
    QSqlQuery& q = run(dm,
                       QStringLiteral("DELETE FROM \"%1\" WHERE \"PorZ\" = ? AND \"IdeJizdy\" IN (SELECT \"IdeJizdy\" "
                                      "FROM \"%2\" WHERE \"IdeSmeru\" = ?)")
                           .arg(tableDef(TableId::Casy).name, jizdy()),
                       {porZ, key});
    const int n = q.numRowsAffected();
    touched(dm, TableId::Casy);
    if (dm.TableCasy.isOpen())
        dm.TableCasy.refresh();
    return n;
}

// The two differ in the place the new row gets: append puts it last, insert in front of the
// current row.
bool insertTraceRow(TDataMod& dm, bool append)
{
    Table& t = dm.TableTrasy;
    return append ? t.append() : t.insert();
}

// Ends the route's edit by the given function or a plain post, and tells whether the cursor still
// stands on the stop the user chose. False means that the edit did not end or that the stop is
// gone, and the caller must not delete anything.
bool endRouteEditOnChosenStop(TDataMod& dm, const std::function<bool()>& endRouteEdit)
{
    Table& t = dm.TableTrasy;
    Table& r = dm.TableSmery;
    const State& s = state(dm);
    // All of this is read before the edit ends, since afterwards the cursor may stand elsewhere
    // and the row may have been rewritten.
    const bool pending = r.hasPendingEdit();
    const bool onStop = t.isOpen() && !t.isEmpty() && t.state() != Table::State::Insert;
    const qint64 row = onStop ? t.bookmark() : 0;
    const QVariant stop = onStop ? t.value("Idezast") : QVariant();
    const std::string number = onStop ? numberText(t.value("CZST"), 4).toStdString() : std::string();
    // A Cancel copy put back writes the trace anew, and a stop it took back moves those below it up: the chosen row
    // is then found by where it stood in the copy, and only when the copy has it.
    std::optional<int> porZInCopy;
    // A row stored since the copy was taken has no place in it. Example: the copy holds A, B, C at
    // 1, 2, 3, and X was inserted at 2. C, now at 4, kept its rowid and is found at 3 in the copy;
    // X is in `written` and has no position to return to.
    if (onStop && s.taken && !s.written.count(row)) {
        const auto at = std::find(s.rowids.begin(), s.rowids.end(), row);
        if (at != s.rowids.end())
            porZInCopy = s.rows[size_t(at - s.rowids.begin())].porZ;
    }
    const uint64_t restores = s.restores;
    if (!(endRouteEdit ? endRouteEdit() : r.post()))
        return false;
    // Nothing was pending or no stop was chosen, so the cursor had no row to lose.
    if (!pending || !onStop)
        return true;
    // Without a restore the rowid still names the row. After one the rows were inserted anew, so
    // only the position from the copy leads to it; the stop is compared as well, because another
    // one may stand there.
    const bool found = s.restores == restores ? t.gotoBookmark(row) : porZInCopy && t.locate("PorZ", *porZInCopy);
    if (found && t.value("Idezast") == stop)
        return true;
    dm.asker().error(routeFormat(1901, number));
    return false;
}

// Takes one of three ways: a row still being inserted is just given up, a stop of an unused route
// is deleted as part of the running edit, and a stop of a route with rides goes at once together
// with their times. True means that the row is gone.
bool deleteStopFromRoute(TDataMod& dm, const std::function<bool()>& endRouteEdit)
{
    Table& t = dm.TableTrasy;
    Table& r = dm.TableSmery;
    if (!t.isOpen() || t.isEmpty())
        return false;
    if (t.state() == Table::State::Insert) {
        t.cancel();
        return true;
    }
    const std::string stop = numberText(t.value("CZST"), 4).toStdString();
    const std::string label = currentRouteLabel(dm);
    const int key = currentRouteKey(dm);
    if (!routeUsedInDuties(dm, key)) {
        if (!dm.asker().confirm(formatMsg(routeFormat(574, stop), label)))
            return false;
        // The route stays in edit here, so Cancel can still bring the stop back.
        return t.deleteRecord();
    }
    if (!dm.asker().confirm(routeFormat(516, stop)))
        return false;
    // The route's edit ends before its stop leaves the rides' times.
    if (r.hasPendingEdit() && !endRouteEditOnChosenStop(dm, endRouteEdit))
        return false;
    // Read only now, because ending the edit may have put the old trace back and the stop then has
    // another position.
    const int porZ = t.intValue("PorZ");
    // Trace row and ride times change in one unit; leaving early without the commit stores
    // neither.
    TDataMod::Transaction tx(dm);
    if (!t.deleteRecord())
        return false;
    dm.progress().progressStart(routeText(434));
    deleteStopFromRides(dm, key, porZ);
    dm.progress().progressStep(dm.progressMax);
    dm.progress().progressEnd();
    // The delete rule took a copy and put the route in edit. Posting settles both; otherwise a
    // later Cancel would bring back the stop but not the times deleted with it.
    if (r.isEditing())
        r.post();
    tx.commit();
    dm.modified = true;
    return true;
}

// ---- clipboard ---------------------------------------------------------------------------------------------------

QByteArray encodeTraceBlock(const std::vector<ClipRow>& rows)
{
    // A little-endian count of 4 bytes, then ten 32-bit numbers per row: two rows take 4 + 40 * 2
    // = 84 bytes.
    QByteArray out(qsizetype(4 + 40 * rows.size()), '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    qToLittleEndian<quint32>(quint32(rows.size()), p);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ClipRow& r = rows[i];
        // The order is the format of the block; decodeTraceBlock reads the numbers back in the
        // same order, so change both together.
        const int32_t v[10] = {r.stop, r.atr, r.z, r.o, r.tarif, r.commandGroup, r.vzd, r.tarif2, r.x, r.y};
        // Field k of row i begins at 4 + 40 * i + 4 * k: z (k = 2) of the second row (i = 1) at
        // byte 52.
        for (int k = 0; k < 10; ++k)
            qToLittleEndian<qint32>(v[k], p + 4 + 40 * i + 4 * size_t(k));
    }
    return out;
}

// Gives the rows only if the whole block fits: one number out of range rejects all of it. A count
// of 0 with nothing after it is valid and gives an empty list.
std::optional<std::vector<ClipRow>> decodeTraceBlock(const QByteArray& block)
{
    if (block.size() < 4)
        return std::nullopt;
    const auto* p = reinterpret_cast<const uchar*>(block.constData());
    const quint32 n = qFromLittleEndian<quint32>(p);
    // The count is limited before it is multiplied, so 40 * n cannot overflow; the size must then
    // match to the byte, which keeps the reads below inside the block.
    if (n > quint32(kMaxTraceRows) || block.size() != qsizetype(4 + 40 * n))
        return std::nullopt;
    // Degrees * 60 * 10000, that is ten-thousandths of a minute: 180 degrees make 108000000, which
    // fits into 32 bits.
    constexpr int32_t kMaxX = 180 * 60 * 10000, kMaxY = 90 * 60 * 10000;
    const auto in = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    std::vector<ClipRow> rows;
    for (quint32 i = 0; i < n; ++i) {
        int32_t v[10];
        for (int k = 0; k < 10; ++k)
            v[k] = qFromLittleEndian<qint32>(p + 4 + 40 * i + 4 * size_t(k));
        const ClipRow r{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
        // A -1 passes for tariff, distance and second tariff because it stands for an empty field.
        // An O condition is either 0 for none or lies in its own range, which does not begin at 1.
        if (!in(r.stop, 0, 9999) || !in(r.atr, 0, 255) || !in(r.z, 0, kMaxZCondition) ||
            !(r.o == 0 || in(r.o, kFirstOCondition, kMaxOCondition)) || !in(r.tarif, -1, kMaxTariff) ||
            !in(r.commandGroup, 0, 999) || !in(r.vzd, -1, kMaxDistance) || !in(r.tarif2, -1, kMaxTariff2) ||
            !in(r.x, -kMaxX, kMaxX) || !in(r.y, -kMaxY, kMaxY))
            return std::nullopt;
        rows.push_back(r);
    }
    return rows;
}

// The trace as tab-separated text, one line per row. Stop 12, en route, condition Z3 and tariff 5
// with all else empty give tab, 12, tab, N, tab, Z3, two tabs, T5, two tabs and the line end.
std::string traceText(const std::vector<ClipRow>& rows)
{
    std::string out;
    for (const ClipRow& r : rows) {
        out += "\t" + std::to_string(r.stop) + "\t";
        // Compared as whole values, so an attribute with several bits set writes no letter.
        if (r.atr == kAtrEnRoute)
            out += "N";
        else if (r.atr == kAtrFinal)
            out += "K";
        out += "\t";
        if (r.z != 0)
            out += "Z" + std::to_string(r.z);
        out += "\t";
        if (r.o != 0)
            out += "O" + std::to_string(r.o);
        out += "\t";
        if (r.tarif >= 0)
            out += "T" + std::to_string(r.tarif);
        out += "\t";
        if (r.vzd >= 0)
            out += "V" + std::to_string(r.vzd);
        // The command group brings its own tab, so a row with group 0 has one column fewer.
        if (r.commandGroup != 0)
            out += "\tI" + std::to_string(r.commandGroup);
        out += "\t";
        if (r.tarif2 >= 0)
            out += "Q" + std::to_string(r.tarif2);
        out += "\r\n";
    }
    return out;
}

namespace {

// Fields stored as text may be empty or hold no number; both, and a number too large for an int,
// give the `empty` value.
int32_t numberOr(const QVariant& v, int32_t empty)
{
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return empty;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : empty;
}

// -1 stands for no coordinate, be the text empty or unreadable. gpsText turns it into an empty
// field again.
int32_t gpsOr(const QVariant& v, int limit)
{
    int32_t value = 0;
    if (v.isNull() || v.toString().trimmed().isEmpty() || !parseGpsCoordinate(toFileText(v), limit, value))
        return -1;
    return value;
}

QVariant gpsText(int32_t value, bool isX)
{
    return value == -1 ? QVariant() : QVariant(fromFileText(formatGpsCoordinate(value, isX)));
}

} // namespace

// The current route's stored trace with stop and group numbers instead of keys, since keys hold
// only within one database. A reference without a partner gives 0, and a text field without a
// number gives -1.
std::vector<ClipRow> currentTraceClip(TDataMod& dm)
{
    std::vector<ClipRow> out;
    QSqlQuery& q = run(dm,
                       QStringLiteral("SELECT z.\"Cislo\", t.\"Atr\", t.\"Z\", t.\"O\", t.\"Tarif\", p.\"Cislo\", "
                                      "t.\"Vzd\", t.\"Tarif2\", t.\"X\", t.\"Y\" FROM \"%1\" t LEFT JOIN \"%2\" z ON "
                                      "z.\"Ide\" = t.\"Idezast\" LEFT JOIN \"%3\" p ON p.\"Ide\" = t.\"IdePovelu\" "
                                      "WHERE t.\"IdeSmeru\" = ? ORDER BY t.\"PorZ\"")
                           .arg(trasy(), tableDef(TableId::Zast).name, tableDef(TableId::Povely).name),
                       {currentRouteKey(dm)});
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList v;
        for (int i = 0; i < 10; ++i)
            v << q.value(i);
        rows.push_back(v);
    }
    q.finish();
    for (const QVariantList& v : rows) {
        ClipRow r;
        r.stop = v[0].toInt();
        r.atr = v[1].toInt();
        r.z = v[2].toInt();
        r.o = v[3].toInt();
        r.tarif = numberOr(v[4], -1);
        r.commandGroup = v[5].toInt();
        r.vzd = numberOr(v[6], -1);
        r.tarif2 = numberOr(v[7], -1);
        r.x = gpsOr(v[8], 180);
        r.y = gpsOr(v[9], 90);
        out.push_back(r);
    }
    return out;
}

// Resolves and asks about everything before it writes: up to the copy at the end, a refusal leaves
// the trace as it was. The pasted rows replace the whole trace and are numbered from 1.
bool pasteTrace(TDataMod& dm, const std::vector<ClipRow>& rows)
{
    if (rows.size() > size_t(kMaxTraceRows)) {
        dm.asker().error(routeText(583));
        return false;
    }
    // The key for a number, or nothing if the table lacks it. finish() comes before the return, as
    // the same statement runs again for the next row.
    const auto keyOf = [&](TableId id, int number) -> std::optional<int> {
        QSqlQuery& q = run(dm, QStringLiteral("SELECT \"Ide\" FROM \"%1\" WHERE \"Cislo\" = ?").arg(tableDef(id).name),
                           {number});
        std::optional<int> key;
        if (q.next())
            key = q.value(0).toInt();
        q.finish();
        return key;
    };
    const auto conditionExists = [&](int number) {
        return exists(dm,
                      QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Cislo\" = ?").arg(tableDef(TableId::Podm).name),
                      {number});
    };
    std::vector<TraceRow> out;
    bool askedConditions = false, askedGroups = false;
    for (const ClipRow& c : rows) {
        // A stop cannot be replaced by anything, so one unknown number ends the paste.
        const std::optional<int> stop = keyOf(TableId::Zast, c.stop);
        if (!stop) {
            dm.asker().error(routeText(677));
            return false;
        }
        TraceRow r;
        r.porZ = int(out.size()) + 1;
        r.idezast = *stop;
        // A block from elsewhere may carry any bits; the row keeps those the field has.
        r.atr = c.atr & kAtrDefined;
        // Z and O go through the same steps: 0 stays none, a known number is kept and an unknown
        // one becomes 0 once the user agrees.
        for (auto [value, target] : {std::pair{c.z, &r.z}, std::pair{c.o, &r.o}}) {
            *target = 0;
            if (value == 0)
                continue;
            if (conditionExists(value)) {
                *target = value;
                continue;
            }
            // Asked at the first unknown condition only; the answer holds for both kinds and for
            // all later rows.
            if (!askedConditions && !dm.asker().confirm(routeText(678)))
                return false;
            askedConditions = true;
        }
        std::optional<int> group = keyOf(TableId::Povely, c.commandGroup);
        if (!group) {
            if (!askedGroups && !dm.asker().confirm(routeText(679)))
                return false;
            askedGroups = true;
            // An unknown group is replaced by the group with number 0. If that is missing as well,
            // key 0 is stored, which the route check accepts in just that case.
            group = keyOf(TableId::Povely, 0);
        }
        r.idePovelu = group.value_or(0);
        // Negative means empty; other values are stored as text, the form in which the entry of
        // these fields writes them.
        r.tarif = c.tarif < 0 ? QVariant() : QVariant(QString::number(c.tarif));
        r.vzd = c.vzd < 0 ? QVariant() : QVariant(QString::number(c.vzd));
        r.tarif2 = c.tarif2 < 0 ? QVariant() : QVariant(QString::number(c.tarif2));
        r.x = gpsText(c.x, true);
        r.y = gpsText(c.y, false);
        out.push_back(r);
    }
    // The copy comes first, as replaceTrace sets off none of the events that would take it.
    saveRouteSnapshot(dm);
    replaceTrace(dm, currentRouteKey(dm), out);
    dm.TableTrasy.first();
    return true;
}

// ---- showing and entering fields ---------------------------------------------------------------------------------

QString attributeLetters(int atr)
{
    // The bits are independent, so several letters may follow one another, in this fixed order.
    QString out;
    if (atr & kAtrFinal)
        out += QString::fromStdString(routeText(421));
    if (atr & kAtrC)
        out += QString::fromStdString(routeText(423));
    if (atr & kAtrEnRoute)
        out += QString::fromStdString(routeText(422));
    return out;
}

// The text a trace column shows, built from the row's values through `value`, so it works for any
// source of them. Field names are compared without regard to case.
QString traceFieldText(TDataMod& dm, const QString& field, const FieldValue& value)
{
    const auto is = [&](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("ZST")) {
        const QVariant number = value("CZST");
        if (number.isNull() || number.toString().isEmpty())
            return {};
        return numberText(number, 4) + "  " + value("ZST").toString();
    }
    if (is("Atr"))
        return attributeLetters(value("Atr").toInt());
    if (is("Z") || is("O")) {
        const QVariant v = value(field);
        return v.isNull() || v.toString().isEmpty() ? QStringLiteral("0") : QString::number(v.toInt());
    }
    if (is("POVEL")) {
        const QVariant key = value("IdePovelu");
        // A row without a group key shows the standard entry 000; a key that leads to no group
        // shows nothing, see below.
        if (key.isNull() || key.toString().isEmpty())
            return QStringLiteral("000 ") + QString::fromStdString(text(99));
        const QVariant number = value("CPOVELU");
        if (number.isNull())
            return {};
        return numberText(number, 3) + " " + value("POVEL").toString();
    }
    Q_UNUSED(dm);
    return value(field).toString();
}

QString routeFieldText(TDataMod& dm, const QString& field, const FieldValue& value)
{
    if (field.compare(QLatin1String("Linka"), Qt::CaseInsensitive) == 0) {
        const QVariant v = value("Linka");
        return v.isNull() || v.toString().isEmpty() ? QString() : lineText(v.toInt(), dm.maxLinka);
    }
    if (field.compare(QLatin1String("CIL"), Qt::CaseInsensitive) == 0) {
        const QVariant number = value("CCIL");
        if (number.isNull() || number.toString().isEmpty())
            return {};
        // Destination 45 shows as "045" and its name, or as "0045" once the module allows numbers
        // above 999.
        return numberText(number, dm.maxCil > 999 ? 4 : 3) + " " + value("CIL").toString();
    }
    return value(field).toString();
}

// The route's characteristic, or failing that the name of its first stop, followed by the
// destination: "first stop - destination". An unknown key gives an empty text.
QString routePickerText(TDataMod& dm, int key)
{
    QSqlQuery& q = run(dm,
                       QStringLiteral("SELECT s.\"CH\", c.\"Jmeno\", (SELECT z.\"Jmeno\" FROM \"%2\" t JOIN \"%3\" z ON "
                                      "z.\"Ide\" = t.\"Idezast\" WHERE t.\"IdeSmeru\" = s.\"IdeSmeru\" AND t.\"PorZ\" = 1) "
                                      "FROM \"%1\" s LEFT JOIN \"%4\" c ON c.\"Ide\" = s.\"Idecil\" WHERE s.\"IdeSmeru\" = ?")
                           .arg(smery(), trasy(), tableDef(TableId::Zast).name, tableDef(TableId::Cile).name),
                       {key});
    QString out;
    if (q.next()) {
        const QString ch = q.value(0).toString();
        out = (ch.isEmpty() ? q.value(2).toString() : ch) + " - " + q.value(1).toString();
    }
    q.finish();
    return out;
}

// Decides what a typed text means without touching a table: Stored carries the value to write,
// Refused a message, and Ignored drops the entry without a word.
FieldEntry traceFieldEntry(const QString& field, const QString& typed)
{
    const QString text = typed.trimmed();
    const auto is = [&](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt accepts a sign too, so "-5" or "+5" would pass as a number; the fields below take
    // digits only.
    const bool digits = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    const auto conversionError = [&] {
        return FieldEntry{FieldEntry::Refused, {},
                          QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString()};
    };
    if (is("Z") || is("O")) {
        const bool isZ = is("Z");
        if (text.isEmpty())
            return {FieldEntry::Stored, 0, {}};
        // 0 clears the condition in both fields; any other number must lie in the range of its own
        // kind.
        if (ok && (n == 0 || (isZ ? (n >= 1 && n <= kMaxZCondition) : (n >= kFirstOCondition && n <= kMaxOCondition))))
            return {FieldEntry::Stored, n, {}};
        return {FieldEntry::Refused, {},
                routeFormat(575, text.toStdString()) + "\r" + routeText(isZ ? 577 : 576)};
    }
    if (is("Vzd") || is("Tarif") || is("Tarif2")) {
        const int limit = is("Vzd") ? kMaxDistance : is("Tarif") ? kMaxTariff : kMaxTariff2;
        // An emptied distance becomes 0, while an emptied tariff stays empty, which the route
        // check tells apart from zone 0.
        if (text.isEmpty())
            return {FieldEntry::Stored, is("Vzd") ? QVariant(QStringLiteral("0")) : QVariant(), {}};
        if (!digits)
            return conversionError();
        // More than nine digits may not fit into an int, and toInt then gives 0, which would pass
        // the limit; the length is therefore tested first.
        if (text.size() > 9 || n > limit)
            return {FieldEntry::Ignored, {}, {}};
        // Written back from the number, so leading zeros go: "007" is stored as "7".
        return {FieldEntry::Stored, QString::number(n), {}};
    }
    if (is("X") || is("Y")) {
        if (text.isEmpty())
            return {FieldEntry::Stored, QVariant(), {}};
        int32_t value = 0;
        const bool isX = is("X");
        if (!parseGpsCoordinate(toFileText(text), isX ? 180 : 90, value))
            return {FieldEntry::Ignored, {}, {}};
        // Formatted again from the parsed value, so a coordinate is stored in one form however it
        // was typed.
        return {FieldEntry::Stored, gpsText(value, isX), {}};
    }
    return {FieldEntry::Stored, text.isEmpty() ? QVariant() : QVariant(typed), {}};
}

// True only when the value went into the row. An ignored entry gives false without a message, a
// refused one shows its own.
bool setTraceFieldText(TDataMod& dm, Table& t, const QString& field, const QString& text)
{
    const FieldEntry e = traceFieldEntry(field, text);
    if (e.kind == FieldEntry::Refused) {
        dm.asker().error(e.message);
        return false;
    }
    if (e.kind == FieldEntry::Ignored)
        return false;
    // The row is put into edit only for a value to be stored, since this already takes the Cancel
    // copy and puts the route in edit.
    if (!t.isEditing() && !t.edit())
        return false;
    t.setValue(field, e.value);
    return true;
}

// Call it before setRouteEditorView: the state starts anew here, and a view registered earlier
// would be forgotten along with flags and copy.
void installRoutes(TDataMod& dm)
{
    states()[&dm] = State();
    installRules(dm);
}

} // namespace kezo::dkezo
