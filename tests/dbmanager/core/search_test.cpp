/*
 * Checks the search code from the pattern matching up to whole searches on a fixture database. The
 * plain tests call the matching, layout and kind functions with tables of cases. The database
 * tests insert rows with SQL, call refreshAll() so that the open tables see them, and then either
 * call searchQuery() and findHits() directly or drive a SearchRun. start() places the dm tables on
 * the first hit and next() moves them on, so those tests read their results from the current rows.
 * The last fixture registers itself as the search target and records the hits handed to it.
 */
#include "dbmanager/core/search.h"

#include "dbmanager/core/collation.h"
#include "dbmanager/core/routes.h"
#include "support/dkezofixture.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

TEST(CzechLike, FoldsCaseWithCzechLettersAndKeepsOnlyPercentAndUnderscoreSpecial)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // A pattern has to cover the whole text. The underscore takes exactly one character, so "a_c"
    // fails on "ac", while a percent sign may take none, so "a%%c" matches it. The literal "50\\%"
    // is the text 50\%: the backslash matches itself and the percent sign after it still works as
    // a wildcard.
    const Case cases[] = {
        {"praha", "Praha", true},
        {"praha", "Praha 2", false}, // a pattern, not a prefix
        {"čes%", "České Budějovice", true},
        {"ČESKÉ%", "české město", true},
        {"ces%", "České", false}, // č is a letter of its own
        {"Ř_", "řE", true},
        {"a_c", "abc", true},
        {"a_c", "ac", false},
        {"%b%", "abc", true},
        {"a%%c", "ac", true},
        {"%", "", true},
        {"", "", true},
        {"", "x", false},
        {"O'Brien", "o'brien", true},
        {"x' OR '1'='1", "x", false},
        {"50\\%", "50\\ and more", true}, // no escape character
        {"%ice", "Budějovice", true},
        {"%a%a%a", "banana", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(czechLike(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.match)
            << c.pattern << " ~ " << c.text;
}

TEST(SearchLayout, EntriesFollowTheKindsAndTheDigitSettings)
{
    TDataMod dm;
    struct Case {
        int kind;
        int maxLinka, maxCil;
        std::array<int, 4> lengths;
        int focus;
    };
    // The lengths are those of entries 0 to 3, and the focus belongs on the first one that is not
    // 0. Kinds 101 and 202 take the line's digits from maxLinka, so 999 gives 3 and 9999 gives 4.
    // Kinds 11 and 102 follow maxCil in the same way.
    const Case cases[] = {
        {1, 999, 999, {4, 0, 0, 0}, 0},     {2, 999, 999, {0, 12, 0, 0}, 1},
        {11, 999, 999, {3, 0, 0, 0}, 0},    {11, 999, 9999, {4, 0, 0, 0}, 0},
        {21, 999, 999, {3, 0, 0, 0}, 0},    {31, 999, 999, {4, 0, 0, 0}, 0},
        {51, 999, 999, {12, 0, 0, 0}, 0},   {52, 999, 999, {0, 4, 0, 0}, 1},
        {62, 999, 999, {0, 5, 0, 0}, 1},    {81, 999, 999, {3, 0, 0, 0}, 0},
        {101, 999, 999, {3, 0, 0, 2}, 0},   {101, 9999, 999, {4, 0, 0, 2}, 0},
        {102, 999, 9999, {0, 4, 0, 0}, 1},  {103, 999, 999, {0, 0, 4, 0}, 2},
        {201, 999, 999, {7, 0, 0, 0}, 0},   {202, 999, 999, {0, 3, 0, 2}, 1},
        {202, 9999, 999, {0, 4, 0, 2}, 1},  {203, 999, 999, {0, 0, 4, 0}, 2},
    };
    for (const Case& c : cases) {
        // Both limits are set in every pass because dm is shared by the cases and would otherwise
        // carry over the last ones.
        dm.maxLinka = c.maxLinka;
        dm.maxCil = c.maxCil;
        const SearchLayout l = searchLayout(dm, c.kind);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(l.entries[size_t(i)].maxLength, c.lengths[size_t(i)]) << c.kind << " entry " << i;
        EXPECT_EQ(l.focus, c.focus) << c.kind;
    }
    EXPECT_EQ(searchLayout(dm, 51).entries[0].chars, EntryChars::Hex);
    // The parentheses around the vector are needed: the macro would split its arguments at the
    // comma inside the braces.
    EXPECT_EQ(searchLayout(dm, 82).choices, (std::vector<int>{263, 245}));
    EXPECT_EQ(searchLayout(dm, 203).arrangement, SearchLayout::Arrangement::Duties);
}

TEST(SearchLayout, ChoicesGiveTheKindsOfTheGroupAndInfraSearchesInspectorsByNumber)
{
    TDataMod dm;
    // The kind passed in counts through its group, and the choice, counted from 0, picks the kind
    // within it. So 101 with choice 2 gives 103, and 62 with choice 0 gives 61.
    EXPECT_EQ(kindOfChoice(dm, 51, 0), 51);
    EXPECT_EQ(kindOfChoice(dm, 62, 0), 61);
    EXPECT_EQ(kindOfChoice(dm, 101, 2), 103);
    EXPECT_EQ(kindOfChoice(dm, 203, 1), 202);
    // Set only after the checks above, since the same call for kind 51 and choice 0 has to give 51
    // before this and 52 after it.
    dm.infra = true;
    EXPECT_EQ(kindOfChoice(dm, 51, 0), 52);
    EXPECT_EQ(kindOfChoice(dm, 71, 0), 71); // servicemen keep their keys
    // The entry is put in upper case and filled with zeros on the left to 12 digits, the form in
    // which the keys are stored.
    EXPECT_EQ(normalizedKeyEntry("1a2b"), "000000001A2B");
}

// Where the helpers link rows they take keys (Ide), not the numbers a user types. fillTimetable()
// makes the two differ, so a search that mixes them up fails.
class SearchTest : public test::DataModFixture {
protected:
    // The values are bound to the question marks in list order. A failed ASSERT leaves only this
    // function, which must return void for it; the calling test goes on, with the failure and its
    // SQL recorded.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant& p : params)
            q.addBindValue(p);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    void addNamed(TableId id, int ide, int number, const QString& name)
    {
        // The table name is put into the text because an identifier cannot be bound; the values
        // can be and are.
        exec(QStringLiteral("INSERT INTO \"%1\" (\"Ide\", \"Cislo\", \"Jmeno\") VALUES (?, ?, ?)")
                 .arg(tableDef(id).name),
             {ide, number, name});
    }
    // The helpers write to the database directly, past the Table objects, so this has to run after
    // the last insert or delete and before a test relies on a table's rows.
    void refreshAll()
    {
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
    }
    SearchEntries entry(int index, const QString& text)
    {
        SearchEntries e;
        e[size_t(index)] = text;
        return e;
    }
    // Routes: (key, line, route, destination key) with their traces of stop keys; duties: (key, number) with rides
    // (duty, PorJ, route, ride key) whose time rows follow their routes' traces.
    void addRoute(int key, int line, int route, int destination, const std::vector<int>& stops)
    {
        exec(QStringLiteral("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (?, ?, ?, ?)"),
             {key, line, route, destination});
        // PorZ counts from 1 in the order given, so {4, 5, 4} becomes rows 1, 2 and 3, and the
        // stop with key 4 is met twice on one route.
        for (size_t i = 0; i < stops.size(); ++i)
            exec(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (?, ?, ?)"),
                 {key, int(i) + 1, stops[i]});
    }
    void addRide(int duty, int porJ, int route, int rideKey, int timeRows)
    {
        exec(QStringLiteral("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (?, ?, ?, ?)"),
             {duty, porJ, route, rideKey});
        // PorZ is what ties a time to a row of the route's trace, so timeRows should equal the
        // length of that trace, or be 0 for a ride without times.
        for (int p = 1; p <= timeRows; ++p)
            exec(QStringLiteral("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (?, ?, '08:00')"), {rideKey, p});
    }
    // Stops 10 "Praha", 20 "PRAHA", 30 "praha", 40 "České Budějovice", 50 "O'Hara", 60 "a_b", 70 "axb";
    // destinations 5 and 1000; routes of line 12 and 1012 through stop 40; two duties.
    void fillTimetable()
    {
        const std::pair<int, const char*> stops[] = {{10, "Praha"}, {20, "PRAHA"},  {30, "praha"}, {40, "České Budějovice"},
                                                     {50, "O'Hara"}, {60, "a_b"}, {70, "axb"}};
        // The key is the place in the list plus one: stop 40 gets Ide 4, and that is the value the
        // traces below use. The bound 7 has to change with the list.
        for (int i = 0; i < 7; ++i)
            addNamed(TableId::Zast, i + 1, stops[i].first, QString::fromUtf8(stops[i].second));
        addNamed(TableId::Cile, 1, 5, "Centrum");
        addNamed(TableId::Cile, 2, 1000, "Letiště");
        addRoute(1, 12, 1, 1, {1, 4, 5});    // stop 40 at PorZ 2
        addRoute(2, 12, 2, 2, {4, 5, 4});    // stop 40 at PorZ 1 and 3
        addRoute(3, 1012, 1, 2, {6, 7});     // a four-digit line
        // Duty key 1 has number 100 and key 2 has number 50, so order by number is the reverse of
        // order by key and the tests can tell them apart.
        exec("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 100), (2, 50)");
        addRide(1, 1, 1, 11, 3);
        addRide(1, 2, 2, 12, 3);
        addRide(2, 1, 3, 21, 2);
        addRide(2, 2, 2, 22, 0); // no times: its stops are not found
        setMaxLinka(dm, kMaxLineFourDigits);
        refreshAll();
    }
    QString stopShown() { return dm.TableZast.stringValue("Jmeno"); }
};

} // namespace

TEST_F(SearchTest, NumberAndNamePatternsOfANamedList)
{
    fillTimetable();
    SearchRun run;
    // Before the first start() the counter is empty, unlike the "0/0" after a search without hits.
    EXPECT_EQ(run.counter(), "");
    ASSERT_TRUE(run.start(dm, 1, entry(0, "40")));
    EXPECT_EQ(run.counter(), "1/1");
    EXPECT_FALSE(run.hasNext());
    EXPECT_EQ(stopShown(), QString::fromUtf8("České Budějovice"));

    // "praha" finds every letter case, in the window's order; Find next walks them and stops after the last.
    ASSERT_TRUE(run.start(dm, 2, entry(1, "praha")));
    EXPECT_EQ(run.counter(), "1/3");
    std::vector<int> numbers{dm.TableZast.intValue("Cislo")};
    EXPECT_TRUE(run.hasNext());
    ASSERT_TRUE(run.next(dm));
    EXPECT_EQ(run.counter(), "2/3");
    numbers.push_back(dm.TableZast.intValue("Cislo"));
    ASSERT_TRUE(run.next(dm));
    EXPECT_EQ(run.counter(), "3/3");
    numbers.push_back(dm.TableZast.intValue("Cislo"));
    EXPECT_FALSE(run.hasNext());
    EXPECT_FALSE(run.next(dm));
    // The three names differ only in letter case. Sorting leaves their order among themselves open
    // and checks just which stops were found.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int>{10, 20, 30}));

    // Nothing found: "0/0" and the table stays where it was.
    const int before = dm.TableZast.intValue("Cislo");
    EXPECT_FALSE(run.start(dm, 2, entry(1, "Brno")));
    EXPECT_EQ(run.counter(), "0/0");
    EXPECT_FALSE(run.hasNext());
    EXPECT_EQ(dm.TableZast.intValue("Cislo"), before);
}

TEST_F(SearchTest, PatternsAreBoundValuesWithTheirOwnWildcards)
{
    fillTimetable();
    struct Case {
        const char* pattern;
        std::vector<int> numbers;
    };
    // The expected numbers must be in ascending order, as the found ones are sorted before the
    // comparison. "a_b" finds 70 as well as 60 because its underscore also takes the x of "axb".
    const Case cases[] = {
        {"čes%", {40}},
        {"ČESKÉ BUDĚJOVICE", {40}},
        {"o'hara", {50}},
        {"a_b", {60, 70}},
        {"%a_b%", {60, 70}},
        {"x' OR '1'='1", {}},
        {"%'%", {50}},
    };
    for (const Case& c : cases) {
        const auto q = searchQuery(dm, 2, entry(1, QString::fromUtf8(c.pattern)));
        ASSERT_TRUE(q);
        // The pattern must reach the query as a bound value and not as part of its text. The
        // quotes in x' OR '1'='1 are then just characters to compare with names, and no stop
        // matches.
        EXPECT_FALSE(q->sql.contains(QString::fromUtf8(c.pattern))) << c.pattern;
        std::vector<int> numbers;
        for (const SearchHit& h : findHits(dm, 2, entry(1, QString::fromUtf8(c.pattern)))) {
            // A hit carries the row's key, so the table is moved to that row to read the stop's
            // number.
            ASSERT_TRUE(dm.TableZast.locate("Ide", h.key));
            numbers.push_back(dm.TableZast.intValue("Cislo"));
        }
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, c.numbers) << c.pattern;
    }
}

TEST_F(SearchTest, HitsFollowTheWindowsOrder)
{
    fillTimetable();
    // Searches anew on each call, so it shows the order set just before.
    auto order = [&] {
        std::vector<int> ides;
        for (const SearchHit& h : findHits(dm, 2, entry(1, "%a%")))
            ides.push_back(h.key.toInt());
        return ides;
    };
    dm.setTableOrder(dm.TableZast, true);
    // Key 4 is absent because "České Budějovice" has no letter a.
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 5, 6, 7})); // by number
    dm.setTableOrder(dm.TableZast, false);
    const std::vector<int> byName = order();
    EXPECT_EQ(byName.front(), 6); // "a_b" and "axb" before "O'Hara" and the Prahas
    EXPECT_EQ(byName.size(), 6u);
}

TEST_F(SearchTest, RequiredEntriesAndWholeNumbers)
{
    fillTimetable();
    struct Case {
        int kind;
        int entry;
        const char* text;
    };
    // searchQuery() gives no query for any of these: a required entry is empty or blank, or a
    // number holds something other than digits, such as the minus in "-4" or the point in "12.5".
    const Case none[] = {{1, 0, ""}, {1, 0, "1a"}, {2, 1, ""},    {52, 1, "x"}, {51, 0, " "},
                         {101, 0, ""}, {103, 2, "-4"}, {201, 0, "12.5"}, {202, 1, ""}};
    for (const Case& c : none)
        EXPECT_FALSE(searchQuery(dm, c.kind, entry(c.entry, c.text))) << c.kind << " '" << c.text << "'";
    // Line or route number alone is enough.
    SearchEntries routeOnly;
    routeOnly[3] = "2";
    // Only the route with key 2 has Smer 2, so it is the single hit although no line is given.
    EXPECT_EQ(findHits(dm, 101, routeOnly), (std::vector<SearchHit>{{2}}));
    // An empty window's table finds nothing.
    exec("DELETE FROM zastavky");
    refreshAll();
    // The pattern would match any name, so the empty result comes from the empty table.
    EXPECT_TRUE(findHits(dm, 2, entry(1, "%")).empty());
}

TEST_F(SearchTest, DallasKeyAndStaffNumber)
{
    exec("INSERT INTO REVIZOR (Dallas, Cislo) VALUES ('000000001A2B', 7), ('0000000000FF', 8), ('000000000100', 7)");
    refreshAll();
    SearchRun run;
    ASSERT_TRUE(run.start(dm, 51, entry(0, "1a2b")));
    EXPECT_EQ(run.counter(), "1/1");
    EXPECT_EQ(dm.TableRevizor.stringValue("Dallas"), "000000001A2B");
    ASSERT_TRUE(run.start(dm, 52, entry(1, "7")));
    EXPECT_EQ(run.counter(), "1/2");
    // Both keys of number 7 are found in the order of the keys, not of insertion: the one ending
    // in 0100 was inserted last but comes first.
    EXPECT_EQ(dm.TableRevizor.stringValue("Dallas"), "000000000100");
    ASSERT_TRUE(run.next(dm));
    EXPECT_EQ(dm.TableRevizor.stringValue("Dallas"), "000000001A2B");
}

TEST_F(SearchTest, ConditionsByNumberAndDescription)
{
    exec("INSERT INTO podminky (Cislo, Popis, Podminka) VALUES (3, 'Škola', 'x'), (17, 'školní', 'y'), (20, 'Sk', 'z')");
    refreshAll();
    SearchRun run;
    // "Škola" and "školní" match whatever their letter case; "Sk" does not, since š and s are
    // different letters.
    ASSERT_TRUE(run.start(dm, 82, entry(1, QString::fromUtf8("ško%"))));
    EXPECT_EQ(run.counter(), "1/2");
    EXPECT_EQ(dm.TablePodm.intValue("Cislo"), 3);
    ASSERT_TRUE(run.next(dm));
    EXPECT_EQ(dm.TablePodm.intValue("Cislo"), 17);
    ASSERT_TRUE(run.start(dm, 81, entry(0, "20")));
    EXPECT_EQ(dm.TablePodm.intValue("Cislo"), 20);
}

TEST_F(SearchTest, RoutesByLineDestinationAndStopPositionRouteAndTraceRow)
{
    fillTimetable();
    SearchRun run;
    SearchEntries lineRoute;
    lineRoute[0] = "1012"; // four digits while four-digit lines are on
    ASSERT_TRUE(run.start(dm, 101, lineRoute));
    EXPECT_EQ(run.counter(), "1/1");
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), 3);

    // The entry is the destination's number. Number 1000 has key 2, which routes 2 and 3 refer to,
    // hence two hits.
    ASSERT_TRUE(run.start(dm, 102, entry(1, "1000")));
    EXPECT_EQ(run.counter(), "1/2");
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), 2); // line 12 before line 1012

    // Stop 40: route 1 row 2, then route 2 rows 1 and 3.
    ASSERT_TRUE(run.start(dm, 103, entry(2, "40")));
    // Pairs of route key and PorZ, which follow from the traces {1, 4, 5} and {4, 5, 4}, where
    // stop 40 appears as key 4.
    const std::pair<int, int> expected[] = {{1, 2}, {2, 1}, {2, 3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.counter(), QStringLiteral("%1/3").arg(i + 1));
        EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), expected[i].first);
        EXPECT_EQ(dm.TableTrasy.intValue("PorZ"), expected[i].second);
        EXPECT_EQ(dm.TableTrasy.intValue("Idezast"), 4);
        // Comes last in the pass because it moves the tables the checks above read. It succeeds
        // after the first two hits and fails on the third.
        EXPECT_EQ(run.next(dm), i < 2);
    }
}

TEST_F(SearchTest, DutiesByNumberLineAndStopPositionDutyRideAndTimeRow)
{
    fillTimetable();
    SearchRun run;
    ASSERT_TRUE(run.start(dm, 201, entry(0, "50")));
    EXPECT_EQ(dm.TableSluzby.intValue("IdeSluzby"), 2);

    // Rides of line 12 (routes 1 and 2): duty 50 (key 2) comes first in the duties' order.
    SearchEntries line;
    line[1] = "12";
    ASSERT_TRUE(run.start(dm, 202, line));
    // The hits are rides 22, 11 and 12. Ride 22 counts here even without time rows, because this
    // kind goes by the line of the ride's route.
    EXPECT_EQ(run.counter(), "1/3");
    EXPECT_EQ(dm.TableSluzby.intValue("Sluzba"), 50);
    EXPECT_EQ(dm.TableJizdy.intValue("PorJ"), 2);
    ASSERT_TRUE(run.next(dm));
    EXPECT_EQ(dm.TableSluzby.intValue("Sluzba"), 100);
    EXPECT_EQ(dm.TableJizdy.intValue("PorJ"), 1);

    // A four-digit line.
    line[1] = "1012";
    ASSERT_TRUE(run.start(dm, 202, line));
    EXPECT_EQ(run.counter(), "1/1");
    EXPECT_EQ(dm.TableJizdy.intValue("IdeJizdy"), 21);

    // Stop 40: ride 11 row 2, ride 12 rows 1 and 3 (ride 22 has no times).
    ASSERT_TRUE(run.start(dm, 203, entry(2, "40")));
    EXPECT_EQ(run.counter(), "1/3");
    // Pairs of ride key and PorZ. Ride 11 runs route 1 and ride 12 runs route 2, so the time rows
    // are those at which their traces hold stop 40. Both rides belong to the duty with key 1.
    const std::pair<int, int> expected[] = {{11, 2}, {12, 1}, {12, 3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(dm.TableSluzby.intValue("IdeSluzby"), 1);
        EXPECT_EQ(dm.TableJizdy.intValue("IdeJizdy"), expected[i].first);
        EXPECT_EQ(dm.TableCasy.intValue("PorZ"), expected[i].second);
        EXPECT_EQ(run.next(dm), i < 2);
    }
}

TEST_F(SearchTest, RoutesAndDutiesQueriesRunOnIndexes)
{
    fillTimetable();
    // Statistics that make a full scan look cheap must not matter: the plans are fixed.
    exec("ANALYZE");
    const std::pair<int, SearchEntries> cases[] = {
        {101, {"12", "", "", ""}}, {102, {"", "5", "", ""}},  {103, {"", "", "40", ""}}, {201, {"50", "", "", ""}},
        {202, {"", "12", "", "1"}}, {203, {"", "", "40", ""}}, {52, {"", "7", "", ""}},  {1, {"10", "", "", ""}},
    };
    for (const auto& [kind, entries] : cases) {
        const auto q = searchQuery(dm, kind, entries);
        ASSERT_TRUE(q) << kind;
        QSqlQuery plan(dm.database());
        // With this prefix SQLite describes how it would run the very same statement instead of
        // running it, one row for each step.
        ASSERT_TRUE(plan.prepare("EXPLAIN QUERY PLAN " + q->sql));
        for (const QVariant& p : q->params)
            plan.addBindValue(p);
        ASSERT_TRUE(plan.exec());
        // The steps are collected before they are checked so that a failure can print the whole
        // plan.
        QStringList steps;
        // Column 3 holds the step's description. It begins with SCAN when a table or index is
        // walked from end to end, and with SEARCH when rows are looked up.
        while (plan.next())
            steps << plan.value(3).toString();
        for (const QString& step : steps)
            EXPECT_FALSE(step.startsWith("SCAN")) << kind << ": " << steps.join(" | ").toStdString();
    }
}

// Stands in for an editor: it notes each hit it is given and then positions the tables with
// positionOnSearchHit(), so the run carries on as it would without a target.
class SearchTargetTest : public SearchTest, public SearchTarget {
protected:
    bool showSearchHit(int kind, const SearchHit& hit) override
    {
        shown.emplace_back(kind, hit);
        return positionOnSearchHit(dm, kind, hit);
    }
    std::vector<std::pair<int, SearchHit>> shown;
};

TEST_F(SearchTargetTest, TheRegisteredEditorPositionsItsOwnGroup)
{
    fillTimetable();
    // Group 10 covers kinds 101 to 103. The target is this test object itself, so it is taken out
    // again with nullptr further down.
    setSearchTarget(dm, 10, this);
    SearchRun run;
    ASSERT_TRUE(run.start(dm, 103, entry(2, "40")));
    ASSERT_TRUE(run.next(dm));
    ASSERT_TRUE(run.start(dm, 1, entry(0, "10"))); // another group: directly
    setSearchTarget(dm, 10, nullptr);
    ASSERT_TRUE(run.start(dm, 101, entry(0, "12")));
    // Just the two hits of kind 103 were recorded: kind 1 is in another group, and kind 101 ran
    // after the target was removed.
    ASSERT_EQ(shown.size(), 2u);
    // The first value is the route's key and the last is the trace row, so stop 40 gives row 2 of
    // route 1 and then row 1 of route 2.
    EXPECT_EQ(shown[0].second, (SearchHit{1, 0, 2}));
    EXPECT_EQ(shown[1].second, (SearchHit{2, 0, 1}));
}
