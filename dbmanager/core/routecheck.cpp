/*
 * Walks the stored routes once and stops at the first blocking fault or at an Interrupt answer.
 * Check::run first settles the editor's pending row, then loads the routes with their traces and
 * the key sets they refer to, and passes the routes to checkRoute. The routes come from SQL, not
 * from the cursors; the cursors move only to show a fault, to ask a question or to restrict the
 * table to one line. report and ask signal through dm.storno, which the loop reads after each
 * route.
 */
#include "dbmanager/core/routecheck.h"

#include "common/core/asker.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/routesiostrings.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/zpdio.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <unordered_set>
#include <vector>

namespace kezo::dkezo {

namespace {

constexpr int kGpsMissing = 687;
constexpr int kGreatTariff = 688;
// Zone 99 passes without a question, zone 100 brings it up.
constexpr int kTariffAskedAbove = 99;

// One trace row as the check needs it. stopKey stays a QVariant so that an empty stop can be told
// from key 0, and the tariff and coordinates stay text because empty is a valid state for them.
struct Row {
    int porZ = 0;
    QVariant stopKey;
    int z = 0, o = 0, groupKey = 0;
    QString tarif, x, y;
};

// A route with an empty `rows` has no trace; hasDestination tells whether its destination key was
// found in the destinations table, not merely filled in.
struct Route {
    int key = 0, line = 0;
    bool hasDestination = false;
    std::vector<Row> rows;
};

QString name(TableId id)
{
    return tableDef(id).name;
}

// The callers read each result once from front to back, so forward-only is enough. A failing
// statement throws DbError, so an unreadable table cannot pass for an empty one.
void run(QSqlQuery& q, const QString& sql)
{
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(q.lastError().text().toStdString());
}

// The first column of the result as a set. Every reference of a trace row is then a lookup in
// memory instead of a query per row.
std::unordered_set<int> keys(TDataMod& dm, const QString& sql)
{
    std::unordered_set<int> out;
    QSqlQuery q(dm.database());
    run(q, sql);
    while (q.next())
        out.insert(q.value(0).toInt());
    return out;
}

// Every route in line and route-number order with its trace in position order (one pass over the tables).
std::vector<Route> loadRoutes(TDataMod& dm)
{
    QSqlQuery q(dm.database());
    // The left joins keep routes whose destination or trace is missing; with inner joins the very
    // routes to be reported would drop out of the result. IdeSmeru in the sort order keeps the
    // rows of one route together even if two routes share line and route number.
    run(q, QStringLiteral("SELECT s.\"IdeSmeru\", s.\"Linka\", c.\"Ide\", t.\"PorZ\", t.\"Idezast\", t.\"Z\", "
                          "t.\"O\", t.\"IdePovelu\", t.\"Tarif\", t.\"X\", t.\"Y\" FROM \"%1\" s "
                          "LEFT JOIN \"%2\" c ON c.\"Ide\" = s.\"Idecil\" "
                          "LEFT JOIN \"%3\" t ON t.\"IdeSmeru\" = s.\"IdeSmeru\" "
                          "ORDER BY s.\"Linka\", s.\"Smer\", s.\"IdeSmeru\", t.\"PorZ\"")
                  .arg(name(TableId::Smery), name(TableId::Cile), name(TableId::Trasy)));
    std::vector<Route> routes;
    while (q.next()) {
        const int key = q.value(0).toInt();
        // A new key begins a new route, which works only because the statement returns the rows of
        // a route one after the other.
        if (routes.empty() || routes.back().key != key) {
            Route r;
            r.key = key;
            r.line = q.value(1).toInt();
            r.hasDestination = !q.value(2).isNull();
            routes.push_back(std::move(r));
        }
        // A null PorZ is what the left join gives for a route without trace rows: the route stays
        // in the list with no rows, and checkRoute reports it.
        if (q.value(3).isNull())
            continue;
        Row row;
        row.porZ = q.value(3).toInt();
        row.stopKey = q.value(4);
        row.z = q.value(5).toInt();
        row.o = q.value(6).toInt();
        row.groupKey = q.value(7).toInt();
        row.tarif = q.value(8).toString().trimmed();
        row.x = q.value(9).toString();
        row.y = q.value(10).toString();
        routes.back().rows.push_back(std::move(row));
    }
    return routes;
}

// One object serves one run: the key sets are read once, and each question is put at most once, as
// its flag is cleared after the first answer to go on.
class Check {
public:
    Check(TDataMod& dm, int line) : m_dm(dm), m_line(line) {}

    // Pending edits have to be settled before loadRoutes reads the tables, or the check would
    // judge an older state than the one the user sees.
    void run()
    {
        Table& smery = m_dm.TableSmery;
        if (!smery.isOpen())
            return;
        // The check reads the stored rows: what the editor left pending is stored when the route is complete (line,
        // route number and destination), else dropped, as closing the tables would.
        const bool complete = !smery.value("Linka").toString().isEmpty() &&
                              !smery.value("Smer").toString().isEmpty() && !smery.value("Idecil").toString().isEmpty();
        // A route is stored with its trace rows as one post, or nothing of it is; refused, it stays in edit.
        if (complete && !m_dm.storePendingForCheck(smery))
            return;
        smery.cancelWithDetails();
        // What was pending is stored or dropped now: a Cancel afterwards has nothing of it to give back.
        dropRouteSnapshot(m_dm);
        const std::vector<Route> routes = loadRoutes(m_dm);
        if (routes.empty())
            return;
        // The questions asked on the way move the cursor, so the route the user stood on is kept
        // to return to it at the end.
        const QVariant remembered = smery.value("IdeSmeru");

        // Trace rows refer to conditions by number but to command groups and stops by key, hence
        // Cislo here and Ide in the two sets after it. Z and O conditions share this one set.
        m_conditions = keys(m_dm, QStringLiteral("SELECT \"Cislo\" FROM \"%1\"").arg(name(TableId::Podm)));
        m_groups = keys(m_dm, QStringLiteral("SELECT \"Ide\" FROM \"%1\"").arg(name(TableId::Povely)));
        m_stops = keys(m_dm, QStringLiteral("SELECT \"Ide\" FROM \"%1\"").arg(name(TableId::Zast)));
        {
            QSqlQuery q(m_dm.database());
            ::kezo::dkezo::run(q, QStringLiteral("SELECT \"Ide\" FROM \"%1\" WHERE \"Cislo\" = 0")
                                      .arg(name(TableId::Povely)));
            // Without a group number 0 this stays 0, the value a row with an empty group key also
            // has; such rows then pass the group test.
            m_standardGroup = q.next() ? q.value(0).toInt() : 0;
        }
        for (size_t k = 0; k < routes.size(); ++k) {
            const Route& r = routes[k];
            if (m_line < 0 || r.line == m_line) {
                if (!checkRoute(r))
                    return;
            }
            // The share of routes done, scaled to progressMax: with a maximum of 100 and 40
            // routes, the tenth one (k = 9) gives 100 * 10 / 40 = 25. Routes of other lines count
            // too, so the display moves on while they are skipped.
            m_dm.progress().progressStep(
                int(std::clamp<long>(long(m_dm.progressMax) * long(k + 1) / long(routes.size()), 0, m_dm.progressMax)));
            if (m_dm.storno)
                break;
        }
        // Reached for a single line only when no fault ended the run early. The range leaves that
        // line's routes in the table, and the cursor goes back to the remembered route or, if that
        // is outside the range, to the first.
        if (m_line >= 0) {
            smery.setRange({m_line, 1}, {m_line, kMaxRouteNumber});
            if (RouteEditorView* view = routeEditorView(m_dm))
                view->setLineEditReadOnly(true);
            if (remembered.isNull() || !positionOnRoute(m_dm, remembered.toInt()))
                smery.first();
        }
    }

private:
    // Shows the route and row in the editor and the fault's message; storno set.
    void report(RouteFault fault, const Route& r, int porZ)
    {
        // The cursor goes to the faulty row before the editor opens and the message appears, so
        // the user sees the place while reading it.
        positionOnRoute(m_dm, r.key, porZ);
        m_dm.progress().progressEnd();
        if (RouteEditorView* view = routeEditorView(m_dm))
            view->showEditor();
        m_dm.asker().error(rioText(routeFaultText(fault)));
        m_dm.storno = true;
    }

    // A question about the row; false (storno set, progress ended) on Interrupt.
    bool ask(int text, const Route& r, int porZ, bool showEditor)
    {
        positionOnRoute(m_dm, r.key, porZ);
        RouteEditorView* view = routeEditorView(m_dm);
        if (showEditor && view)
            view->showEditor();
        // Any answer but the first button counts as Interrupt. The editor then stays open on the
        // row; only an answer to go on closes it again below.
        if (m_dm.checkDialog().showCheckQuestion(rioText(text), "") != CheckDialog::First) {
            m_dm.progress().progressEnd();
            m_dm.storno = true;
            return false;
        }
        if (showEditor && view)
            view->closeEditor();
        return true;
    }

    // False when the check ends at once.
    bool checkRoute(const Route& r)
    {
        // A missing destination does not end the route: its rows are still looked at and can
        // report more. The loop in run stops after this route because storno is set.
        if (!r.hasDestination)
            report(RouteFault::NoDestination, r, 0);
        if (r.rows.empty()) {
            report(RouteFault::NoTrace, r, 0);
            return false;
        }
        const bool firstWithoutTariff = r.rows.front().tarif.isEmpty();
        for (size_t i = 0; i < r.rows.size(); ++i) {
            const Row& row = r.rows[i];
            // i counts from 0, so the first row beyond the limit is the one shown to the user.
            if (i >= size_t(kMaxTraceRows)) {
                report(RouteFault::TooLong, r, row.porZ);
                return false;
            }
            const int stopKey = row.stopKey.toInt();
            if (row.stopKey.isNull() || row.stopKey.toString().isEmpty() || !m_stops.count(stopKey)) {
                report(RouteFault::UndefinedStop, r, row.porZ);
                return false;
            }
            if ((row.z != 0 && !m_conditions.count(row.z)) || (row.o != 0 && !m_conditions.count(row.o))) {
                report(RouteFault::UndefinedCondition, r, row.porZ);
                return false;
            }
            if (row.groupKey != m_standardGroup && !m_groups.count(row.groupKey)) {
                report(RouteFault::UndefinedCommandGroup, r, row.porZ);
                return false;
            }
            if (!row.tarif.isEmpty() && row.tarif.toInt() > kTariffAskedAbove && m_askTariff) {
                if (!ask(kGreatTariff, r, row.porZ, false))
                    return false;
                m_askTariff = false;
            }
            // Either every row of a route has a tariff zone or none has; the first row sets which.
            // With zones 1, 1 and empty, the third row is reported.
            if (row.tarif.isEmpty() != firstWithoutTariff) {
                report(RouteFault::TariffInterrupted, r, row.porZ);
                return false;
            }
            if (m_dm.gps) {
                // X is checked against 180 degrees and Y against 90. A faulty coordinate sets
                // storno but the rows go on; an empty one is only asked about, once for the whole
                // check.
                for (const bool isX : {true, false}) {
                    const QString& text = isX ? row.x : row.y;
                    int32_t value = 0;
                    if (!text.isEmpty() && !parseGpsCoordinate(toFileText(text), isX ? 180 : 90, value))
                        report(RouteFault::GpsError, r, row.porZ);
                    if (text.isEmpty() && m_askGps) {
                        if (!ask(kGpsMissing, r, row.porZ, true))
                            return false;
                        m_askGps = false;
                    }
                }
            }
        }
        return true;
    }

    TDataMod& m_dm;
    int m_line;
    std::unordered_set<int> m_conditions, m_groups, m_stops;
    int m_standardGroup = 0;
    bool m_askTariff = true, m_askGps = true;
};

} // namespace

// Gives the number under which report looks up the message. The return after the switch serves
// values outside the enumeration.
int routeFaultText(RouteFault fault)
{
    switch (fault) {
    case RouteFault::UndefinedCondition: return 594;
    case RouteFault::UndefinedCommandGroup: return 595;
    case RouteFault::NoDestination: return 596;
    case RouteFault::NoTrace: return 597;
    case RouteFault::TariffInterrupted: return 598;
    case RouteFault::GpsError: return 685;
    case RouteFault::UndefinedStop: return 1950;
    case RouteFault::TooLong: return 583;
    }
    return 594;
}

void checkRoutes(TDataMod& dm, int line)
{
    Check(dm, line).run();
}

// The generation calls the check with the data module only, so the registered function fixes the
// line to -1, all routes.
void installRouteCheck(TDataMod&)
{
    setRouteCheck([](TDataMod& d) { checkRoutes(d, -1); });
}

} // namespace kezo::dkezo
