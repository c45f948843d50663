/*
 * Turns a search kind and the four entry texts into one SQL statement, runs it and moves the
 * module's tables onto the rows found. searchQuery picks the statement and its bound values,
 * findHits copies key and positions from each row, and SearchRun steps through that list one hit
 * at a time. Showing a hit goes to the target registered for the module and group, or else
 * straight to the tables. The registered targets live in one map shared by the whole process,
 * which holds plain pointers, so an owner must unregister before it is destroyed. searchLayout and
 * searchQuery have to agree on which entries a kind uses.
 */
#include "dbmanager/core/search.h"

#include "common/core/formatmsg.h"
#include "dbmanager/core/collation.h"
#include "dbmanager/core/duties.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/services.h"

#include <QSqlQuery>
#include <map>

namespace kezo::dkezo {

namespace {

const StringTable& ownTexts()
{
    // Every number that searchLayout puts into its choices needs a text here: 243 to 246, 260,
    // 261, 263 and 264.
    static const StringTable table{
        {118, "Find"},        {119, "Find next"},   {120, "Close"},       {243, "Duty"},
        {244, "Line - route"}, {245, "Description"}, {246, "Key"},         {260, "Destination"},
        {261, "Stop"},        {263, "Number"},      {264, "Name"},
    };
    return table;
}

// The named lists by the tens of their kinds.
std::optional<TableId> namedListOf(int group)
{
    // Staff, conditions, routes and duties give nullopt, which tells the callers to try their next
    // case.
    switch (group) {
    case 0: return TableId::Zast;
    case 1: return TableId::Cile;
    case 2: return TableId::Povely;
    case 3: return TableId::Linky;
    case 4: return TableId::MimInfo;
    case 9: return TableId::HlasRev;
    default: return std::nullopt;
    }
}

// A value here makes searchQuery and positionOnSearchHit use the Dallas column as the key, where
// the named lists use Ide.
std::optional<TableId> staffOf(int group)
{
    switch (group) {
    case 5: return TableId::Revizor;
    case 6: return TableId::Ridic;
    case 7: return TableId::Technik;
    default: return std::nullopt;
    }
}

// The table the window of the group shows and its hits are located in.
TableId mainTableOf(int group)
{
    if (auto t = namedListOf(group))
        return *t;
    if (auto t = staffOf(group))
        return *t;
    // Any group not handled so far ends at Sluzby, so the result means something only for a kind
    // that isSearchKind accepts. findHits builds its query first and thereby makes that check.
    switch (group) {
    case 8: return TableId::Podm;
    case 10: return TableId::Smery;
    default: return TableId::Sluzby;
    }
}

// A table name cannot be a bound value, so it goes into the text as a quoted identifier.
QString name(TableId id)
{
    return QLatin1Char('"') + tableDef(id).name + QLatin1Char('"');
}

// The table with `alias`, read through its index `index` whatever the statistics say ("" = primary).
QString through(TableId id, const char* alias, const char* index)
{
    // The index name is built from the table name: Trasy with "byzast" reads the index called
    // after the table plus "_byzast". SQLite refuses to prepare a statement whose INDEXED BY names
    // a missing index, and findHits then returns no hits, so an index renamed in the schema must
    // be renamed here too.
    const QString table = tableDef(id).name;
    return QStringLiteral("\"%1\" %2 INDEXED BY \"%1_%3\"")
        .arg(table, QLatin1String(alias), *index ? QLatin1String(index) : QLatin1String("primary"));
}

// A whole number typed into a digits entry; none when empty or not a number.
std::optional<int> number(const QString& entry)
{
    // " 12 " gives 12 and "0" gives 0, while "-1", "12a" and a number too large for int give none.
    const QString t = entry.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

// The targets of one data module by search group. The pointers are borrowed; nothing here deletes
// them.
struct Group {
    std::map<int, SearchTarget*> targets;
};

// Keyed by the address of the module and created on first use. Nothing here locks the map.
std::map<const TDataMod*, Group>& groups()
{
    static std::map<const TDataMod*, Group> m;
    return m;
}

int digitsOfDestinations(const TDataMod& dm)
{
    // Only a limit of exactly 999 gives three digits; any other value gives four.
    return dm.maxCil == 999 ? 3 : 4;
}

int digitsOfLines(const TDataMod& dm)
{
    return dm.maxLinka > kMaxLineThreeDigits ? 4 : 3;
}

} // namespace

const std::string& searchText(int number)
{
    return ownTexts().text(number);
}

bool isSearchKind(int kind)
{
    // Kind 203 splits into group 20 and field 3, kind 52 into group 5 and field 2.
    const int group = searchGroup(kind), field = kind % 10;
    if (group == 10 || group == 20)
        return field >= 1 && field <= 3;
    // Groups outside routes and duties have two fields, so 12 passes, while 13 and 120 are
    // refused.
    return (namedListOf(group) || staffOf(group) || group == 8) && (field == 1 || field == 2);
}

// Each branch fills only the entries that searchQuery reads for the same kind; the others keep
// length 0 and stay disabled. The kind itself is not checked here.
SearchLayout searchLayout(const TDataMod& dm, int kind)
{
    SearchLayout l;
    const int group = searchGroup(kind), field = kind % 10;
    // A kind ending in 0 would otherwise give choice -1.
    l.choice = std::max(0, field - 1);
    auto& e = l.entries;
    if (group == 10) {
        l.arrangement = SearchLayout::Arrangement::Routes;
        l.choices = {244, 260, 261};
        if (field == 1) {
            e[0] = {digitsOfLines(dm), EntryChars::Digits};
            // Entry 3 holds the route number. It is read together with entry 0 for kind 101 and
            // with entry 1 for kind 202.
            e[3] = {2, EntryChars::Digits};
        } else if (field == 2) {
            e[1] = {digitsOfDestinations(dm), EntryChars::Digits};
            l.focus = 1;
        } else {
            e[2] = {4, EntryChars::Digits};
            l.focus = 2;
        }
        return l;
    }
    if (group == 20) {
        l.arrangement = SearchLayout::Arrangement::Duties;
        l.choices = {243, 244, 261};
        if (field == 1) {
            // Seven digits still fit an int, so number() cannot fail on the size of a duty entry.
            e[0] = {7, EntryChars::Digits};
        } else if (field == 2) {
            e[1] = {digitsOfLines(dm), EntryChars::Digits};
            e[3] = {2, EntryChars::Digits};
            l.focus = 1;
        } else {
            e[2] = {4, EntryChars::Digits};
            l.focus = 2;
        }
        return l;
    }
    // With two choices, field 1 is typed into entry 0 and field 2 into entry 1, so kind 12 puts
    // the focus on entry 1.
    l.focus = field == 2 ? 1 : 0;
    // Kinds 51, 61 and 71 take twelve hex characters, the width normalizeDallasKey produces. By
    // number, drivers (62) get five digits, and 52 and 72 get four.
    if (auto staff = staffOf(group)) {
        l.choices = {246, 263};
        if (field == 1)
            e[0] = {12, EntryChars::Hex};
        else
            e[1] = {*staff == TableId::Ridic ? 5 : 4, EntryChars::Digits};
        return l;
    }
    // Conditions are captioned by description because their text search reads Popis, where the
    // named lists read Jmeno.
    l.choices = {263, group == 8 ? 245 : 264};
    if (field == 2) {
        e[1] = {12, EntryChars::Any};
        return l;
    }
    switch (group) {
    case 1: e[0] = {digitsOfDestinations(dm), EntryChars::Digits}; break;
    case 2:
    case 8: e[0] = {3, EntryChars::Digits}; break;
    default: e[0] = {4, EntryChars::Digits}; break;
    }
    return l;
}

int kindOfChoice(const TDataMod& dm, int kind, int index)
{
    const int group = searchGroup(kind);
    // Whatever choice is passed in, infra-red inspectors end at the number search.
    if (group == 5 && dm.infra)
        return 52;
    const int choices = group == 10 || group == 20 ? 3 : 2;
    // The clamp keeps the result a valid field: kind 101 with index 2 gives 103, kind 61 with
    // index 5 gives 62, and index -1 gives the first field.
    return group * 10 + std::clamp(index, 0, choices - 1) + 1;
}

QString normalizedKeyEntry(const QString& entry)
{
    // Blanks go first, because normalizeDallasKey would count them among its twelve characters.
    return QString::fromStdString(normalizeDallasKey(entry.trimmed().toStdString()));
}

// Statement and values are built side by side: the order of q.params must follow the order of the
// question marks in the text.
std::optional<SearchQuery> searchQuery(const TDataMod& dm, int kind, const SearchEntries& in)
{
    if (!isSearchKind(kind))
        return std::nullopt;
    const int group = searchGroup(kind), field = kind % 10;
    SearchQuery q;
    if (auto list = namedListOf(group)) {
        // Follows the sort setting of the list's own table. Ide comes last so that rows with equal
        // numbers or names keep a fixed order between searches.
        const QString order = dm.sortByNumber[size_t(*list)]
                                  ? QStringLiteral("\"Cislo\", \"Ide\"")
                                  : QStringLiteral("\"Jmeno\" COLLATE %1, \"Ide\"").arg(textCollation());
        if (field == 1) {
            const auto n = number(in[0]);
            if (!n)
                return std::nullopt;
            q.sql = QStringLiteral("SELECT \"Ide\" FROM %1 WHERE \"Cislo\" = ?").arg(name(*list));
            q.params = {*n};
        } else {
            // The name is tested untrimmed, so blanks typed into it are passed on to the match
            // function as they are.
            if (in[1].isEmpty())
                return std::nullopt;
            q.sql = QStringLiteral("SELECT \"Ide\" FROM %1 WHERE %2(?, \"Jmeno\") ORDER BY %3")
                        .arg(name(*list), czechLikeFunction(), order);
            q.params = {in[1]};
        }
        return q;
    }
    if (auto staff = staffOf(group)) {
        if (field == 1) {
            // This test must come before the normalizing, since padding would turn a blank entry
            // into a full twelve-character key.
            if (in[0].trimmed().isEmpty())
                return std::nullopt;
            q.sql = QStringLiteral("SELECT \"Dallas\" FROM %1 WHERE \"Dallas\" = ?").arg(name(*staff));
            q.params = {normalizedKeyEntry(in[0])};
        } else {
            const auto n = number(in[1]);
            if (!n)
                return std::nullopt;
            // People who share a number are listed by key, so "Find next" meets them in a fixed
            // order.
            q.sql = QStringLiteral("SELECT \"Dallas\" FROM %1 WHERE \"Cislo\" = ? ORDER BY \"Dallas\"").arg(name(*staff));
            q.params = {*n};
        }
        return q;
    }
    if (group == 8) {
        if (field == 1) {
            const auto n = number(in[0]);
            if (!n)
                return std::nullopt;
            // Conditions are located by Cislo itself, so the searched column is also the key
            // returned.
            q.sql = QStringLiteral("SELECT \"Cislo\" FROM %1 WHERE \"Cislo\" = ?").arg(name(TableId::Podm));
            q.params = {*n};
        } else {
            if (in[1].isEmpty())
                return std::nullopt;
            q.sql = QStringLiteral("SELECT \"Cislo\" FROM %1 WHERE %2(?, \"Popis\") ORDER BY \"Cislo\"")
                        .arg(name(TableId::Podm), czechLikeFunction());
            q.params = {in[1]};
        }
        return q;
    }
    // Routes and duties. The join order is fixed (CROSS JOIN) and each step after the entry's own table goes
    // through an index from the few rows the entry selects, whatever the planner would make of the ORDER BY or
    // of statistics: a city's traces, rides and times are never walked.
    const QString sluzby = name(TableId::Sluzby);
    // The routes of a line through their line index; a route number alone reads the (small) routes table.
    auto routesOf = [](const QString& lineEntry) {
        // The line index helps only if the statement has a condition on Linka. lineAndRoute adds
        // that condition under the same test, so the two must stay in step.
        return number(lineEntry) ? through(TableId::Smery, "s", "bylinka")
                                 : QLatin1Char('"') + tableDef(TableId::Smery).name + QStringLiteral("\" s");
    };
    // The statements below refer to these aliases, so a change of alias must be made in both
    // places. In the destination query "c" stands for Cile, not for Casy as here.
    const QString stopByNumber = through(TableId::Zast, "z", "bycislo"),
                  traceByStop = through(TableId::Trasy, "t", "byzast"),
                  ridesByRoute = through(TableId::Jizdy, "j", "bysmer"),
                  timeRows = through(TableId::Casy, "c", ""), duty = through(TableId::Sluzby, "d", ""),
                  route = through(TableId::Smery, "s", "");
    // Line and route number: whichever are entered, at least one.
    auto lineAndRoute = [&](const QString& lineEntry, const QString& routeEntry, QStringList& conds) {
        // Inside this lambda, route is the number typed, not the table text of the same name
        // above.
        const auto line = number(lineEntry), route = number(routeEntry);
        if ((!lineEntry.trimmed().isEmpty() && !line) || (!routeEntry.trimmed().isEmpty() && !route) ||
            (!line && !route))
            return false;
        // Condition and value are added in pairs, line before route, so the joined conditions and
        // the bound values keep the same order.
        if (line) {
            conds << QStringLiteral("s.\"Linka\" = ?");
            q.params << *line;
        }
        if (route) {
            conds << QStringLiteral("s.\"Smer\" = ?");
            q.params << *route;
        }
        return true;
    };
    if (group == 10) {
        if (field == 1) {
            QStringList conds;
            if (!lineAndRoute(in[0], in[3], conds))
                return std::nullopt;
            q.sql = QStringLiteral("SELECT s.\"IdeSmeru\" FROM %1 WHERE %2 ORDER BY s.\"Linka\", s.\"Smer\"")
                        .arg(routesOf(in[0]), conds.join(QStringLiteral(" AND ")));
        } else if (field == 2) {
            const auto n = number(in[1]);
            if (!n)
                return std::nullopt;
            // Starts from the destinations with the number and reaches their routes through the
            // "bycil" index.
            q.sql = QStringLiteral("SELECT s.\"IdeSmeru\" FROM %1 CROSS JOIN %2 ON s.\"Idecil\" = c.\"Ide\" "
                                   "WHERE c.\"Cislo\" = ? ORDER BY s.\"Linka\", s.\"Smer\"")
                        .arg(through(TableId::Cile, "c", "bycislo"), through(TableId::Smery, "s", "bycil"));
            q.params = {*n};
        } else {
            const auto n = number(in[2]);
            if (!n)
                return std::nullopt;
            // Each trace row is a hit of its own: a route that calls at the stop twice gives two
            // hits with different PorZ.
            q.sql = QStringLiteral("SELECT t.\"IdeSmeru\", t.\"PorZ\" FROM %1 CROSS JOIN %2 ON t.\"Idezast\" = "
                                   "z.\"Ide\" CROSS JOIN %3 ON s.\"IdeSmeru\" = t.\"IdeSmeru\" WHERE z.\"Cislo\" = ? "
                                   "ORDER BY s.\"Linka\", s.\"Smer\", t.\"PorZ\"")
                        .arg(stopByNumber, traceByStop, route);
            q.params = {*n};
        }
        return q;
    }
    if (field == 1) {
        const auto n = number(in[0]);
        if (!n)
            return std::nullopt;
        q.sql = QStringLiteral("SELECT \"IdeSluzby\" FROM %1 WHERE \"Sluzba\" = ?").arg(sluzby);
        q.params = {*n};
    } else if (field == 2) {
        QStringList conds;
        if (!lineAndRoute(in[1], in[3], conds))
            return std::nullopt;
        // One hit for each matching ride, so a duty with two rides on the route appears twice,
        // with different PorJ.
        q.sql = QStringLiteral("SELECT j.\"IdeSluzby\", j.\"PorJ\" FROM %1 CROSS JOIN %2 ON j.\"IdeSmeru\" = "
                               "s.\"IdeSmeru\" CROSS JOIN %3 ON d.\"IdeSluzby\" = j.\"IdeSluzby\" WHERE %4 "
                               "ORDER BY d.\"Sluzba\", j.\"PorJ\"")
                    .arg(routesOf(in[1]), ridesByRoute, duty, conds.join(QStringLiteral(" AND ")));
    } else {
        const auto n = number(in[2]);
        if (!n)
            return std::nullopt;
        // Goes from the stop to its trace rows, to the rides on those routes, to the time row with
        // the same PorZ, and last to the duty for sorting. A ride without a time row at that PorZ
        // gives no hit.
        q.sql = QStringLiteral("SELECT j.\"IdeSluzby\", j.\"PorJ\", c.\"PorZ\" FROM %1 CROSS JOIN %2 ON "
                               "t.\"Idezast\" = z.\"Ide\" CROSS JOIN %3 ON j.\"IdeSmeru\" = t.\"IdeSmeru\" "
                               "CROSS JOIN %4 ON c.\"IdeJizdy\" = j.\"IdeJizdy\" AND c.\"PorZ\" = t.\"PorZ\" "
                               "CROSS JOIN %5 ON d.\"IdeSluzby\" = j.\"IdeSluzby\" WHERE z.\"Cislo\" = ? "
                               "ORDER BY d.\"Sluzba\", j.\"PorJ\", c.\"PorZ\"")
                    .arg(stopByNumber, traceByStop, ridesByRoute, timeRows, duty);
        q.params = {*n};
    }
    return q;
}

// A failed statement ends in the same empty list as a search that finds nothing.
std::vector<SearchHit> findHits(TDataMod& dm, int kind, const SearchEntries& entries)
{
    std::vector<SearchHit> hits;
    const std::optional<SearchQuery> q = searchQuery(dm, kind, entries);
    if (!q)
        return hits;
    QSqlQuery any(dm.database());
    any.setForwardOnly(true);
    // One row is enough to show that the main table has records, so nothing is counted.
    if (!any.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(name(mainTableOf(searchGroup(kind))))) ||
        !any.next())
        return hits;
    QSqlQuery query(dm.database());
    query.setForwardOnly(true);
    if (!query.prepare(q->sql))
        return hits;
    for (const QVariant& p : q->params)
        query.addBindValue(p);
    if (!query.exec())
        return hits;
    const int group = searchGroup(kind), field = kind % 10;
    while (query.next()) {
        SearchHit h;
        h.key = query.value(0);
        // The column numbers follow the select lists in searchQuery: 103 has PorZ second, 202 has
        // PorJ second, and 203 has PorJ and then PorZ. Other kinds leave both at 0, meaning no
        // position.
        if (group == 10 && field == 3) {
            h.porZ = query.value(1).toInt();
        } else if (group == 20 && field >= 2) {
            h.porJ = query.value(1).toInt();
            if (field == 3)
                h.porZ = query.value(2).toInt();
        }
        hits.push_back(std::move(h));
    }
    return hits;
}

// A new target replaces the earlier one of its group. Removing a target leaves the module's entry
// in the outer map, perhaps empty, and searchTarget answers nullptr for that too.
void setSearchTarget(TDataMod& dm, int group, SearchTarget* target)
{
    if (target)
        groups()[&dm].targets[group] = target;
    else
        groups()[&dm].targets.erase(group);
}

SearchTarget* searchTarget(const TDataMod& dm, int group)
{
    // Uses find rather than the index operator, so that asking does not add an entry.
    const auto g = groups().find(&dm);
    if (g == groups().end())
        return nullptr;
    const auto t = g->second.targets.find(group);
    return t == g->second.targets.end() ? nullptr : t->second;
}

bool positionOnSearchHit(TDataMod& dm, int kind, const SearchHit& hit)
{
    const int group = searchGroup(kind);
    if (group == 10)
        return positionOnRoute(dm, hit.key.toInt(), hit.porZ);
    if (group == 20) {
        // A hit of kind 201 carries no ride, so the duty's key is all there is to locate.
        if (hit.porJ == 0)
            return dm.TableSluzby.locate(QStringLiteral("IdeSluzby"), hit.key);
        return positionOnTime(dm, hit.key.toInt(), hit.porJ, hit.porZ);
    }
    Table& t = dm.table(mainTableOf(group));
    // Must name the column that searchQuery selects first for the group, because hit.key was read
    // from it.
    const QString field = staffOf(group) ? QStringLiteral("Dallas")
                          : group == 8   ? QStringLiteral("Cislo")
                                         : QStringLiteral("Ide");
    return t.locate(field, hit.key);
}

bool showSearchHit(TDataMod& dm, int kind, const SearchHit& hit)
{
    // The target's answer is final: on false there is no fallback to direct positioning. A target
    // that wants the direct way calls positionOnSearchHit, since calling this function again would
    // lead back to itself.
    if (SearchTarget* target = searchTarget(dm, searchGroup(kind)))
        return target->showSearchHit(kind, hit);
    return positionOnSearchHit(dm, kind, hit);
}

bool SearchRun::start(TDataMod& dm, int kind, const SearchEntries& entries)
{
    clear();
    m_kind = kind;
    // Set before the query runs, so that a search without hits shows "0/0" and not an empty
    // counter.
    m_searched = true;
    m_hits = findHits(dm, kind, entries);
    if (m_hits.empty())
        return false;
    m_shown = 1;
    // The result of showing is not passed on; true means that hits exist.
    showSearchHit(dm, kind, m_hits.front());
    return true;
}

bool SearchRun::next(TDataMod& dm)
{
    if (!hasNext())
        return false;
    ++m_shown;
    // Takes the hit from the list that start gathered, without a new query. m_shown counts from 1,
    // so the second hit is at index 1. The module should be the one given to start, since the keys
    // come from its database.
    showSearchHit(dm, m_kind, m_hits[size_t(m_shown - 1)]);
    return true;
}

QString SearchRun::counter() const
{
    if (!m_searched)
        return {};
    return QStringLiteral("%1/%2").arg(m_shown).arg(m_hits.size());
}

void SearchRun::clear()
{
    m_kind = 0;
    m_searched = false;
    m_shown = 0;
    m_hits.clear();
}

} // namespace kezo::dkezo
