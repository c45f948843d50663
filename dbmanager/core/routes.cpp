#include "dbmanager/core/routes.h"

#include "common/core/asker.h"
#include "dbmanager/core/routestrings.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/tablewalk.h"

#include <QSqlQuery>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <map>

namespace kezo::dkezo {

namespace {

struct State {
    RouteFlags flags;
    RouteEditorView* view = nullptr;
    // The Cancel copy: the header (-1 = empty field), the route key, the current PorZ and the rows.
    bool taken = false;
    int routeKey = 0;
    int currentPorZ = 0;
    std::array<int, 4> header{}; // line, route number, -, destination key
    QVariant characteristic;
    std::vector<TraceRow> rows;
};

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
    return dm.TableSM1.query(sql, params);
}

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

int routeKey(TDataMod& dm, int line, int route)
{
    QSqlQuery& q = run(dm, QStringLiteral("SELECT \"IdeSmeru\" FROM \"%1\" WHERE \"Linka\" = ? AND \"Smer\" = ?")
                               .arg(smery()),
                       {line, route});
    const int key = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return key;
}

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

int traceRowCount(TDataMod& dm, int key)
{
    QSqlQuery& q = run(dm, QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"IdeSmeru\" = ?").arg(trasy()), {key});
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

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

RouteFlags& routeFlags(TDataMod& dm)
{
    return state(dm).flags;
}

void setRouteEditorView(TDataMod& dm, RouteEditorView* view)
{
    state(dm).view = view;
}

RouteEditorView* routeEditorView(TDataMod& dm)
{
    return state(dm).view;
}

bool positionOnRoute(TDataMod& dm, int key, int porZ)
{
    Table& r = dm.TableSmery;
    if (!r.isOpen())
        return false;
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

bool routeSnapshotTaken(TDataMod& dm)
{
    return state(dm).taken;
}

void dropRouteSnapshot(TDataMod& dm)
{
    state(dm).taken = false;
}

void deleteAllRoutes(TDataMod& dm)
{
    for (Table* t : {&dm.TableTrasy, &dm.TableSmery})
        t->cancel();
    dm.TableSM2.emptyTable();
    dm.TableSM1.emptyTable();
    for (Table* t : {&dm.TableSmery, &dm.TableTrasy, &dm.TableSM1, &dm.TableSM2})
        if (t->isOpen())
            t->refresh();
    dm.nextRouteKey = 1;
    State& s = state(dm);
    s.flags.newTracePorZ = 1;
    s.taken = false;
    dm.modified = true;
}

void installRoutes(TDataMod& dm)
{
    states()[&dm] = State();
}

} // namespace kezo::dkezo
