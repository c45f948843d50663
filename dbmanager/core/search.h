#pragma once
// The search of dKEZO's table windows, without a window: the search kinds, the entries each kind takes, one query
// per kind over the working tables (every entry bound as a value, never part of the query text), the hits in the
// order the windows show their records, and the positioning of a hit.
//
// Kinds: the tens give the table, the units the field searched by.
//   1, 2 stops; 11, 12 destinations; 21, 22 command groups; 31, 32 lines; 41, 42 extra information;
//   91, 92 announcements                                        - number, name
//   51, 52 inspectors; 61, 62 drivers; 71, 72 servicemen        - Dallas key, number
//   81, 82 conditions                                           - number, description
//   101, 102, 103 routes                                        - line and route, destination, stop
//   201, 202, 203 duties                                        - duty, line and route, stop
// A kind's group (kind / 10) is the window that searches with it.
#include "dbmanager/core/datamod.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

namespace kezo::dkezo {

bool isSearchKind(int kind);
inline int searchGroup(int kind)
{
    return kind / 10;
}

// ---- entries -------------------------------------------------------------------------------------------------------

// The dialog's four entries Edit1..Edit4 (index 0..3).
enum class EntryChars { Digits, Hex, Any };
struct SearchEntry {
    int maxLength = 0; // 0: the entry is not used by the kind (disabled)
    EntryChars chars = EntryChars::Digits;
};

struct SearchLayout {
    // Two choices (named lists, staff, conditions: "RadioGroup1"), or three with the routes' or the duties'
    // arrangement of the entries ("RadioGroup2").
    enum class Arrangement { TwoChoices, Routes, Duties };
    Arrangement arrangement = Arrangement::TwoChoices;
    std::vector<int> choices; // string numbers of the choices' captions
    int choice = 0;           // the kind's choice
    std::array<SearchEntry, 4> entries{};
    int focus = 0; // the entry that takes the focus
};
// What the dialog shows for `kind`; the line entries take four digits while four-digit lines are on, the
// destination entries three while destinations are three-digit.
SearchLayout searchLayout(const TDataMod& dm, int kind);
// The kind the choice `index` of the dialog gives in the group of `kind`. Inspectors identified by infra-red
// code are searched only by number.
int kindOfChoice(const TDataMod& dm, int kind, int index);
// A key entry as it is searched: upper case, left-padded with "0" to 12 digits ("1a2b" -> "000000001A2B").
QString normalizedKeyEntry(const QString& entry);

// ---- queries and hits ----------------------------------------------------------------------------------------------

using SearchEntries = std::array<QString, 4>; // the texts of Edit1..Edit4

// One hit: the key located in the kind's table (Ide, Dallas, Cislo, IdeSmeru or IdeSluzby) and, for a trace row,
// a ride or a time row, its position (PorZ in the trace or ride, PorJ of the ride in its duty).
struct SearchHit {
    QVariant key;
    int porJ = 0;
    int porZ = 0;
    bool operator==(const SearchHit&) const = default;
};

struct SearchQuery {
    QString sql;
    QVariantList params;
};
// The kind's query for the entries; none when a required entry is empty or a number entry is not a whole number
// (nothing is found then).
std::optional<SearchQuery> searchQuery(const TDataMod& dm, int kind, const SearchEntries& entries);

// The hits of the kind, in the order the window shows its records. Empty when the query finds nothing, when
// there is no query (above) or when the window's main table has no records. Runs on the tables' indexes and never
// moves a window's cursor.
std::vector<SearchHit> findHits(TDataMod& dm, int kind, const SearchEntries& entries);

// ---- positioning ---------------------------------------------------------------------------------------------------

// Shows a hit in the window that searches. The routes and duties editors implement it and register it for their
// group (10: routes, 20: duties), so that they can release a line or duty mask and show the rows; without one,
// the data module's tables are positioned directly:
//   routes: TableSmery on the route and TableTrasy on its row with the hit's PorZ (the first row for 101, 102);
//   duties: TableSluzby on the duty, TableJizdy on its ride with the hit's PorJ and TableCasy on its row with
//   the hit's PorZ (the first ride or row where the hit has none);
//   the other kinds: the window's table on the hit's key.
class SearchTarget {
public:
    virtual ~SearchTarget() = default;
    // False when the hit could not be shown (its record has gone).
    virtual bool showSearchHit(int kind, const SearchHit& hit) = 0;
};
void setSearchTarget(TDataMod& dm, int group, SearchTarget* target); // nullptr: none
SearchTarget* searchTarget(const TDataMod& dm, int group);
// Positions through the group's target, else directly (above).
bool showSearchHit(TDataMod& dm, int kind, const SearchHit& hit);
// The direct positioning of the data module's tables, for targets that first do their own part.
bool positionOnSearchHit(TDataMod& dm, int kind, const SearchHit& hit);

// A search and its "Find next": the hits and the number of the next one to show.
class SearchRun {
public:
    // Runs the kind's query and shows the first hit; false when nothing was found (no table moved).
    bool start(TDataMod& dm, int kind, const SearchEntries& entries);
    // Shows the next hit; false when there is none.
    bool next(TDataMod& dm);
    bool hasNext() const { return m_shown > 0 && m_shown < int(m_hits.size()); }
    // "k/N" of the hit shown, "0/0" when the search found nothing, "" before a search.
    QString counter() const;
    void clear();
    int kind() const { return m_kind; }
    const std::vector<SearchHit>& hits() const { return m_hits; }

private:
    int m_kind = 0;
    bool m_searched = false;
    int m_shown = 0; // 1-based number of the hit shown
    std::vector<SearchHit> m_hits;
};

// The search dialog's own texts (captions of the buttons and choices).
const std::string& searchText(int number);

} // namespace kezo::dkezo
