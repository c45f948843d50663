/*
 * Describes the database tables as data: fields with their limits, indexes, and look-up queries
 * that turn a stored key into a number or name from another table. Small helpers build the layouts
 * that several tables share, and one function fills an array with a definition per table id. That
 * array is made at the first request and is constant afterwards. A separate list gives the order
 * in which the tables are created.
 */
#include "dbmanager/core/schema.h"

#include <array>

namespace kezo::dkezo {

namespace {

using F = FieldDef;
constexpr auto I = FieldType::Integer;
constexpr auto S = FieldType::Small;
constexpr auto T = FieldType::Text;
constexpr auto M = FieldType::Memo;

// Size stands before the required flag and the limits, so fields without a size pass 0 to reach
// them. An empty limit means no bound on that side: Kurz, with {} and 99, has only an upper one.
F field(const char* name, FieldType type, int size = 0, bool required = false, std::optional<int> min = {},
        std::optional<int> max = {})
{
    return F{QString::fromLatin1(name), type, size, required, min, max};
}

// The columns are spelt cislo and jmeno here but Cislo and Jmeno in the field list, so code that
// compares the two has to ignore case, as SQL does with column names.
std::vector<IndexDef> namedListIndexes()
{
    return {{"", {"Ide"}, true, false},
            {"bycislo", {"cislo"}, true, false},
            {"byjmeno", {"jmeno"}, false, true}};
}

// Povel has to stay the last field, because the definition of Povely removes it with pop_back.
TableDef namedList(const char* name, const char* file, bool numberRequired, std::optional<int> max)
{
    TableDef d;
    d.name = name;
    d.fileName = file;
    // Numbers are never negative: a section stores them as an unsigned word whose 0xFFFF ends the section.
    d.fields = {field("Ide", I), field("Cislo", S, 0, numberRequired, 0, max), field("Jmeno", T, 12),
                field("Povel", M)};
    d.indexes = namedListIndexes();
    return d;
}

TableDef staff(const char* name, const char* file)
{
    TableDef d;
    d.name = name;
    d.fileName = file;
    // A staff number is never negative: the sections and text files hold it unsigned.
    d.fields = {field("Dallas", T, 12), field("Cislo", I, 0, false, 0)};
    // The search by number is indexed.
    d.indexes = {{"", {"Dallas"}, true, false}, {"bycislo", {"Cislo"}, false, false}};
    return d;
}

// Each definition is stored in the slot of its TableId, so the order of the blocks does not
// matter. A table id that gets no assignment here would keep an empty definition without any
// error.
std::array<TableDef, kTableCount> makeDefs()
{
    std::array<TableDef, kTableCount> defs;
    defs[int(TableId::Linky)] = namedList("Linky", "Linky.DB", false, 999);

    TableDef zast = namedList("zastavky", "zastavky.db", true, 9999);
    zast.fields.push_back(field("JmV", T, 24));
    zast.fields.push_back(field("JmB", T, 16));
    defs[int(TableId::Zast)] = zast;

    defs[int(TableId::Cile)] = namedList("cile", "cile.db", true, 9999); // the window's limit: MaxCil
    defs[int(TableId::MimInfo)] = namedList("MimInfo", "MimInfo.db", true, {});
    defs[int(TableId::HlasRev)] = namedList("hlasRev", "hlasRev.db", true, {});

    TableDef povely = namedList("Povely", "Povely.DB", true, 999);
    // Drops the single Povel memo, as this table has ten memo columns of its own instead. They
    // follow Ide, Cislo and Jmeno in the order of the list below, which is not numeric.
    povely.fields.pop_back();
    for (const char* p : {"P01", "P02", "P03", "P04", "P05", "P11", "P22", "P25", "P06", "P16"})
        povely.fields.push_back(field(p, M));
    defs[int(TableId::Povely)] = povely;

    TableDef podm;
    podm.name = "podminky";
    podm.fileName = "podminky.db";
    // There is no Ide column: a condition is identified by its number, which is why the trace
    // table has no look-up query for its conditions.
    podm.fields = {field("Cislo", S, 0, true, {}, 255), field("Popis", T, 12), field("Podminka", M)};
    podm.indexes = {{"", {"Cislo"}, true, false}};
    defs[int(TableId::Podm)] = podm;

    TableDef smery;
    smery.name = "smery";
    smery.fileName = "smery.db";
    smery.fields = {field("IdeSmeru", I), field("Linka", S, 0, true, 0, 999), field("Smer", I, 0, true, 1, 99),
                    field("CH", T, 14), field("Idecil", I, 0, true), field("N", I)};
    smery.indexes = {{"", {"IdeSmeru"}, true, false},
                     {"bylinka", {"Linka", "Smer"}, true, false},
                     {"bylincil", {"Linka", "IdeCil"}, false, true},
                     {"bycil", {"Idecil"}, false, false}}; // the search by destination
    // Idecil holds the Ide of a destination, not its number. If it is 7 and the cile row with Ide
    // 7 has Cislo 120, CCIL gives 120 and CIL gives that row's name.
    smery.lookups = {{"CCIL", {"Idecil"}, "SELECT Cislo FROM cile WHERE Ide = ?"},
                     {"CIL", {"Idecil"}, "SELECT Jmeno FROM cile WHERE Ide = ?"}};
    defs[int(TableId::Smery)] = smery;

    TableDef trasy;
    trasy.name = "trasy";
    trasy.fileName = "trasy.db";
    trasy.fields = {field("IdeSmeru", I), field("PorZ", S),      field("Idezast", I), field("Atr", S),
                    field("Z", S),        field("O", S),         field("Tarif", T, 3), field("IdePovelu", I),
                    field("Vzd", T, 5),   field("Tarif2", T, 2), field("X", T, 15),    field("Y", T, 15)};
    // The "is it used" look-ups of stops, command groups and conditions are indexed.
    trasy.indexes = {{"", {"IdeSmeru", "PorZ"}, true, false},
                     {"byzast", {"Idezast"}, false, false},
                     {"bypovel", {"IdePovelu"}, false, false},
                     {"byz", {"Z"}, false, false},
                     {"byo", {"O"}, false, false}};
    // ZST and ZAST run the same query under two names, so a change to one belongs in the other
    // too.
    trasy.lookups = {{"CZST", {"Idezast"}, "SELECT Cislo FROM zastavky WHERE Ide = ?"},
                     {"ZST", {"Idezast"}, "SELECT Jmeno FROM zastavky WHERE Ide = ?"},
                     {"ZAST", {"Idezast"}, "SELECT Jmeno FROM zastavky WHERE Ide = ?"},
                     {"CPOVELU", {"IdePovelu"}, "SELECT Cislo FROM Povely WHERE Ide = ?"},
                     {"POVEL", {"IdePovelu"}, "SELECT Jmeno FROM Povely WHERE Ide = ?"}};
    defs[int(TableId::Trasy)] = trasy;

    TableDef sluzby;
    sluzby.name = "sluzby";
    sluzby.fileName = "sluzby.db";
    sluzby.fields = {field("IdeSluzby", I), field("Sluzba", I, 0, true, 1, 8388606)};
    sluzby.indexes = {{"", {"IdeSluzby"}, true, false}, {"bysluzba", {"Sluzba"}, true, false}};
    defs[int(TableId::Sluzby)] = sluzby;

    TableDef jizdy;
    jizdy.name = "jizdy";
    jizdy.fileName = "jizdy.db";
    jizdy.fields = {field("IdeSluzby", I), field("PorJ", I), field("IdeSmeru", I), field("IdeJizdy", I),
                    field("Kurz", S, 0, false, {}, 99)};
    // A route "used in duties" is an indexed look-up.
    jizdy.indexes = {{"", {"IdeSluzby", "PorJ"}, true, false}, {"bysmer", {"IdeSmeru"}, false, false}};
    // A ride stores only the key of its route, so line, number and destination follow any later
    // edit of that route. The inner joins give no row when the route or its destination is
    // missing.
    jizdy.lookups = {
        {"SMER", {"IdeSmeru"}, "SELECT Smer FROM smery WHERE IdeSmeru = ?"},
        {"LINKA", {"IdeSmeru"}, "SELECT Linka FROM smery WHERE IdeSmeru = ?"},
        {"CH", {"IdeSmeru"}, "SELECT CH FROM smery WHERE IdeSmeru = ?"},
        {"CCIL", {"IdeSmeru"}, "SELECT c.Cislo FROM smery s JOIN cile c ON c.Ide = s.Idecil WHERE s.IdeSmeru = ?"},
        {"CIL", {"IdeSmeru"}, "SELECT c.Jmeno FROM smery s JOIN cile c ON c.Ide = s.Idecil WHERE s.IdeSmeru = ?"}};
    defs[int(TableId::Jizdy)] = jizdy;

    TableDef casy;
    casy.name = "casy";
    casy.fileName = "casy.db";
    casy.fields = {field("IdeJizdy", I), field("PorZ", S), field("Cas", T, 5)};
    casy.indexes = {{"", {"IdeJizdy", "PorZ"}, true, false}};
    // A time row holds no stop, only its ride and its position. For IdeJizdy 40 and PorZ 3, the
    // ride gives route 7, trace row (7, 3) gives the stop's Ide, and zastavky gives its number or
    // name. The arg call fills in the column, while the question marks stay for binding. PorZ
    // comes first in the key lists because its question mark comes first in the query.
    const char* viaTrace = "SELECT z.%1 FROM jizdy j JOIN trasy t ON t.IdeSmeru = j.IdeSmeru AND t.PorZ = ? "
                           "JOIN zastavky z ON z.Ide = t.Idezast WHERE j.IdeJizdy = ? LIMIT 1";
    casy.lookups = {{"CZST", {"PorZ", "IdeJizdy"}, QString::fromLatin1(viaTrace).arg("Cislo")},
                    {"ZST", {"PorZ", "IdeJizdy"}, QString::fromLatin1(viaTrace).arg("Jmeno")}};
    defs[int(TableId::Casy)] = casy;

    defs[int(TableId::Revizor)] = staff("REVIZOR", "REVIZOR.DB");
    defs[int(TableId::Technik)] = staff("technik", "technik.db");
    defs[int(TableId::Ridic)] = staff("ridic", "ridic.db");
    return defs;
}

} // namespace

// The index is not checked, so the id must be a real table below kTableCount. The returned
// reference stays valid until the program ends.
const TableDef& tableDef(TableId id)
{
    static const std::array<TableDef, kTableCount> defs = makeDefs();
    return defs[size_t(id)];
}

// Names the same fifteen tables that makeDefs fills, each once, so a new table has to be added in
// both places. Trasy stands before Smery although its rows carry a route key, so the order does
// not follow the references between tables.
const std::vector<TableId>& creationOrder()
{
    static const std::vector<TableId> order{TableId::Linky,   TableId::Zast,    TableId::Cile,   TableId::MimInfo,
                                            TableId::Povely,  TableId::Podm,    TableId::Trasy,  TableId::Smery,
                                            TableId::Casy,    TableId::Jizdy,   TableId::Sluzby, TableId::Revizor,
                                            TableId::Technik, TableId::Ridic,   TableId::HlasRev};
    return order;
}

} // namespace kezo::dkezo
