/*
 * Drives the data module through its table cursors and checks the outcome twice over: in what the
 * cursors show and in what the module's database holds. Most tests share a fixture that supplies
 * the module, a folder for files and an asker whose collected texts can be inspected. Records go
 * in through the cursors, which fill keys and run rules and hooks, or as raw SQL, after which the
 * cursors have to be refreshed. Hooks, dialogs and importers are replaced by lambdas and small
 * fakes, so a refusal or an interruption can be raised at a chosen moment. The working folder test
 * stands apart and builds its own module.
 */
#include "dbmanager/core/collation.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/strings.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// GoogleTest builds a new object of this class for each test. The helpers report through ASSERT
// macros, which only return from the helper itself: the calling test carries on unless it wraps
// the call in ASSERT_NO_FATAL_FAILURE.
class DataModTest : public test::DataModFixture {
protected:
    // Leaves the key field alone, so the table's own counter supplies it. The new record stays
    // current after the post, and callers read its key from there.
    void addNamed(Table& t, int number, const QString& name)
    {
        ASSERT_TRUE(t.append());
        t.setValue("Cislo", number);
        t.setValue("Jmeno", name);
        ASSERT_TRUE(t.post());
    }
    // Runs the statements, then every cursor reads its table again.
    void load(std::initializer_list<const char*> statements)
    {
        // The first statement that fails ends the helper, so the cursors are then not refreshed
        // and the caller must not go on.
        for (const char* st : statements) {
            QSqlQuery q(dm.database());
            ASSERT_TRUE(q.exec(QString::fromLatin1(st))) << st;
        }
        // Raw SQL goes past the cursors; without the refresh they would still show the rows they
        // read before.
        for (Table* t : dm.allTables())
            t->refresh();
    }
    // Walks the cursor itself and leaves it past the last record, so a caller that needs a current
    // record has to locate it again.
    QStringList names(Table& t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.stringValue("Jmeno");
        return out;
    }
};

} // namespace

TEST_F(DataModTest, NewDatabaseHasOnlyTheStandardGroupAndLanguageDrivers)
{
    EXPECT_TRUE(dm.hasData);
    EXPECT_TRUE(QFile::exists(dm.databaseFile()));
    // A stop that must be gone afterwards, so that an old table left in place would show up in the
    // count.
    addNamed(dm.TableZast, 5, "Old stop");
    dm.newDatabase(); // replaces every table
    EXPECT_EQ(dm.TableZast.recordCount(), 0);
    ASSERT_EQ(dm.TablePovely.recordCount(), 1);
    dm.TablePovely.first();
    EXPECT_EQ(dm.TablePovely.intValue("Ide"), 0);
    EXPECT_EQ(dm.TablePovely.intValue("Cislo"), 0);
    EXPECT_EQ(dm.TablePovely.stringValue("Jmeno"), "Standard");
    // The one stored group has key 0, and the counter is the largest key plus one.
    EXPECT_EQ(dm.nextCommandGroupKey, 1);
    EXPECT_EQ(dm.languageDriver(TableId::Linky), "anczech");
    EXPECT_EQ(dm.languageDriver(TableId::Casy), "anczech");
    EXPECT_EQ(dm.languageDriver(TableId::Revizor), "");
    EXPECT_EQ(dm.languageDriver(TableId::Ridic), "");
}

TEST_F(DataModTest, DriverNameIsDataNotSql)
{
    // Spliced into the text of a statement, this name would end its literal and drop the table
    // cile. Reading it back unchanged, with the table still open, shows that it travels as a
    // value.
    dm.codeTableName = "x'); DROP TABLE cile; --";
    dm.newDatabase();
    EXPECT_EQ(dm.languageDriver(TableId::Zast), dm.codeTableName);
    EXPECT_TRUE(dm.TableCile.isOpen());
}

TEST_F(DataModTest, KeyCountersFollowTheLargestKey)
{
    // An empty routes table gives key 1; the first stop key 1, then after reopening with 57 stored, 58.
    ASSERT_TRUE(dm.TableSmery.append());
    // The key is filled in by the append already, before anything is posted.
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), 1);
    dm.TableSmery.cancel();
    ASSERT_TRUE(dm.TableZast.append());
    // A key set by hand replaces the one the counter gave.
    dm.TableZast.setValue("Ide", 57);
    dm.TableZast.setValue("Cislo", 1);
    ASSERT_TRUE(dm.TableZast.post());
    dm.closeAllTables();
    // Closing drops the counters to 0, so the 58 below can only come from the stored rows: largest
    // key 57, plus one.
    EXPECT_EQ(dm.nextCommandGroupKey, 0);
    dm.openAllTables();
    EXPECT_EQ(dm.nextStopKey, 58);
    addNamed(dm.TableZast, 2, "B");
    EXPECT_EQ(dm.TableZast.intValue("Ide"), 58);
    EXPECT_EQ(dm.nextStopKey, 59);
    // Command groups: emptied table starts again at 0.
    dm.TablePovely.emptyTable();
    // With no rows the group counter is 0, while an empty routes table starts at 1, because key 0
    // is a valid group key.
    dm.openAllTables();
    EXPECT_EQ(dm.nextCommandGroupKey, 0);
    // The ride counter comes from the times.
    ASSERT_TRUE(dm.TableS3.append());
    // No ride is stored in this test, yet the counter moves: the largest ride key among the times
    // is 9, so the next is 10.
    dm.TableS3.setValue("IdeJizdy", 9);
    dm.TableS3.setValue("PorZ", 1);
    ASSERT_TRUE(dm.TableS3.post());
    dm.openAllTables();
    EXPECT_EQ(dm.nextRideKey, 10);
}

TEST_F(DataModTest, CzechCaseInsensitiveOrderAndSortSwitchKeepsRecord)
{
    // Chosen for the Czech rules: Ch is a letter of its own after H, Č, Ř and Ž follow C, R and Z,
    // while Á counts as A with an accent. Upper and lower case are mixed so that a comparison by
    // character code would give another order.
    const QStringList input{"Chrast", "cukr", "Čáslav", "Hora", "Ábel", "azyl", "Zlín", "Žatec", "Řeka", "rum"};
    int n = 1;
    for (const QString& s : input)
        addNamed(dm.TableZast, n++, s);
    // The order in the table depends on the collation the database runs with, so it is checked
    // only under CZECH. The comparisons by czechCompare below hold in either case.
    if (QLatin1String(textCollation()) == QLatin1String("CZECH")) {
        EXPECT_EQ(names(dm.TableZast), (QStringList{"Ábel", "azyl", "cukr", "Čáslav", "Hora", "Chrast", "rum",
                                                     "Řeka", "Zlín", "Žatec"}));
    }
    EXPECT_LT(czechCompare(u"hora", u"Chrast"), 0);
    EXPECT_EQ(czechCompare(u"ZLÍN", u"zlín"), 0);
    // The names helper left the cursor at the end, so a record has to be made current before the
    // switch.
    ASSERT_TRUE(dm.TableZast.locate("Jmeno", "Hora"));
    const int ide = dm.TableZast.intValue("Ide");
    // Passing true sorts by number. Hora was the fourth name added and has number 4, so it moves
    // to position 4 of 10 and stays the current record.
    dm.setTableOrder(dm.TableZast, true);
    EXPECT_EQ(dm.TableZast.intValue("Ide"), ide);
    EXPECT_EQ(dm.TableZast.recNo(), 4);
    EXPECT_TRUE(dm.sortByNumber[size_t(TableId::Zast)]);
    EXPECT_EQ(dm.TableZast.counterText(), "4/10");
    // The second argument is the width, filled up with leading zeros: 4 becomes 004. A null value
    // gives an empty text, not zeros.
    EXPECT_EQ(numberText(dm.TableZast.value("Cislo"), 3), "004");
    EXPECT_EQ(numberText(QVariant(), 4), "");
}

TEST_F(DataModTest, FieldRulesAndHooksRefuseChanges)
{
    Table& t = dm.TableCile;
    ASSERT_TRUE(t.append());
    // A refused value is not taken over: the number is still missing when the post below is tried.
    EXPECT_THROW(t.setValue("Cislo", 1000), DbError); // MaxCil 999
    t.setValue("Jmeno", "A name longer than twelve");
    // Text that is too long is cut without a fault, here to the first 12 characters, unlike a
    // number out of range, which throws.
    EXPECT_EQ(t.stringValue("Jmeno"), "A name longe");
    EXPECT_THROW(t.post(), DbError); // Cislo required
    // A failed post keeps the record in edit with what was typed, so it can be put right and
    // posted again.
    EXPECT_TRUE(t.isEditing());
    t.setValue("Cislo", 7);
    EXPECT_TRUE(t.post());
    addNamed(t, 8, "Eight");

    ASSERT_TRUE(t.append());
    t.setValue("Cislo", 7);
    // There are two ways to be refused: a hook that aborts makes post return false, while a broken
    // field rule or index throws DbError. Callers have to handle both.
    EXPECT_FALSE(t.post()); // the table's rule refuses the number in the user's words
    EXPECT_TRUE(t.isEditing());
    // The hook is kept and put back, because only without it does the duplicate 7 get as far as
    // the unique index.
    const Table::Hook rule = t.beforePost;
    t.beforePost = nullptr;
    EXPECT_THROW(t.post(), DbError); // unique "bycislo" below the rule
    t.beforePost = rule;
    EXPECT_THROW(t.setValue("Cislo", -1), DbError); // numbers are never negative
    t.cancel();

    int vetoed = 0;
    t.beforePost = [&](Table&) { ++vetoed; abortSilently(); };
    ASSERT_TRUE(t.edit());
    t.setValue("Jmeno", "Changed");
    EXPECT_FALSE(t.post());
    t.cancel();
    t.beforePost = nullptr;
    t.beforeDelete = [&](Table&) { abortSilently(); };
    // Cleared because the posts above count as changes; only then does the flag show that a
    // refused delete leaves it alone and a real one sets it.
    dm.modified = false;
    EXPECT_FALSE(t.deleteRecord());
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_FALSE(dm.modified);
    t.beforeDelete = nullptr;
    EXPECT_TRUE(t.deleteRecord());
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_TRUE(dm.modified);
    // The hook ran for the one post and not for the cancel that followed.
    EXPECT_EQ(vetoed, 1);
}

TEST_F(DataModTest, MasterDetailRangesAndSecondCursors)
{
    // Two routes with traces; the traces table follows the current route.
    for (int r = 1; r <= 2; ++r) {
        // Posting route r makes trace row 1, and the inner loop adds rows 2 to r + 1: two rows for
        // route 1, three for route 2, five in all.
        ASSERT_TRUE(dm.TableSmery.append());
        dm.TableSmery.setValue("Linka", 10);
        dm.TableSmery.setValue("Smer", r);
        dm.TableSmery.setValue("Idecil", 1);
        ASSERT_TRUE(dm.TableSmery.post());
        // A posted route has its first trace row already (without a stop).
        for (int p = 2; p <= r + 1; ++p) {
            ASSERT_TRUE(dm.TableTrasy.append());
            // A row appended to the detail takes the key of the current route by itself.
            EXPECT_EQ(dm.TableTrasy.intValue("IdeSmeru"), dm.TableSmery.intValue("IdeSmeru"));
            dm.TableTrasy.setValue("PorZ", p);
            ASSERT_TRUE(dm.TableTrasy.post());
        }
    }
    dm.TableSmery.first();
    EXPECT_EQ(dm.TableTrasy.recordCount(), 2);
    // A pending trace edit is stored before the route moves, or, when refused, keeps the route where it is.
    ASSERT_TRUE(dm.TableTrasy.edit());
    dm.TableTrasy.setValue("Tarif", "A1");
    dm.TableSmery.next();
    EXPECT_EQ(dm.TableTrasy.recordCount(), 3);
    dm.TableSmery.prior();
    EXPECT_EQ(dm.TableTrasy.stringValue("Tarif"), "A1");
    // With this hook the trace row cannot be stored, so the move of the route must fail too;
    // otherwise the typed row would be left under another route.
    dm.TableTrasy.beforePost = [](Table&) { abortSilently(); };
    ASSERT_TRUE(dm.TableTrasy.edit());
    dm.TableSmery.next();
    EXPECT_EQ(dm.TableSmery.recNo(), 1);
    EXPECT_TRUE(dm.TableTrasy.isEditing());
    dm.TableTrasy.cancel();
    dm.TableTrasy.beforePost = nullptr;
    dm.TableSmery.next();
    EXPECT_EQ(dm.TableTrasy.recordCount(), 3);
    // The second cursor on the same table sees everything the main cursor wrote.
    EXPECT_EQ(dm.TableSM2.recordCount(), 5);
    // This cursor counts the routes, the one above the trace rows of both routes, without
    // following the current route.
    EXPECT_EQ(dm.TableSM1.recordCount(), 2);
    // Both ends of a range belong to it: from 2 to 2 gives the three rows of route 2.
    dm.TableSM2.setRange({2}, {2});
    EXPECT_EQ(dm.TableSM2.recordCount(), 3);
    dm.TableSM2.cancelRange();
    EXPECT_EQ(dm.TableSM2.recordCount(), 5);
    // Look-up through the destinations.
    addNamed(dm.TableCile, 123, "Centrum");
    dm.TableSmery.first();
    // The routes were stored with destination key 1 before any destination existed. The name is
    // found through that key once the destination is there.
    EXPECT_EQ(dm.TableSmery.value("CIL").toString(), "Centrum");
    EXPECT_TRUE(dm.TableSmery.findKey({10, 2}));
    EXPECT_EQ(dm.TableSmery.intValue("Smer"), 2);
    EXPECT_FALSE(dm.TableSmery.findKey({10, 5}));
    dm.TableSmery.findNearest({11});
    EXPECT_EQ(dm.TableSmery.intValue("Smer"), 2); // none above: the last record
}

// A master's insert takes its details onto the new record: what a detail was typing is stored first, what a
// control of a detail holds but has not handed over yet too, the details and theirs show nothing there, and the
// Cancel of the new record drops what the controls hold and brings back the record's own.
TEST_F(DataModTest, AMasterInsertStoresWhatItsDetailsHoldAndItsCancelBringsThemBack)
{
    // The rows form a chain of three levels: duty 1 has ride 1, and ride 1 has two times. The test
    // pends one change on each of the two lower levels.
    ASSERT_NO_FATAL_FAILURE(load({"INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (1, 11, 'A'), (2, 12, 'B')",
                                  "INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 7, 'C')",
                                  "INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil, N) VALUES (1, 12, 3, 1, 2)",
                                  "INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (1, 1, 1), (1, 2, 2)",
                                  "INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 3)",
                                  "INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (1, 1, 1, 1, 0)",
                                  "INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (1, 1, '06:05'), (1, 2, '06:10')"}));
    // Raw SQL does not move the key counters. Key 1 is in use, so they are set to 2 by hand before
    // a new duty is inserted.
    dm.nextDutyKey = 2;
    dm.nextRideKey = 2;
    // Asks the database itself, past all cursors, so an edit that is merely pending does not show.
    // It gives the course and the times of the ride as one text, such as "0 06:05 06:10" at the
    // start.
    const auto stored = [this] {
        QSqlQuery q(dm.database());
        q.exec("SELECT j.Kurz || ' ' || group_concat(c.Cas, ' ') FROM jizdy j JOIN casy c ON c.IdeJizdy = j.IdeJizdy "
               "GROUP BY j.IdeJizdy");
        return q.next() ? q.value(0).toString() : QString();
    };
    dm.TableSluzby.first();
    ASSERT_EQ(dm.TableJizdy.recordCount(), 1);
    ASSERT_EQ(dm.TableCasy.recordCount(), 2);
    ASSERT_TRUE(dm.TableCasy.edit());
    dm.TableCasy.setValue("Cas", "09:45");
    std::vector<bool> told; // what the rides' control was told: hand over (true) or drop (false)
    // Stands for a control with typed text the table does not know of yet. It types on the first
    // call only, since it may be told to hand over more than once during one insert.
    const int holder = dm.TableJizdy.addInputHolder([&](bool handOver) {
        told.push_back(handOver);
        if (handOver && told.size() == 1) {
            ASSERT_TRUE(dm.TableJizdy.edit());
            dm.TableJizdy.setValue("Kurz", 7);
        }
    });
    // Nothing was posted by hand: the insert alone has to store the 7 held by the control and the
    // 09:45 pending two levels down.
    ASSERT_TRUE(dm.TableSluzby.insert());
    EXPECT_EQ(stored(), "7 09:45 06:10");
    EXPECT_EQ(dm.TableJizdy.recordCount(), 0);
    EXPECT_EQ(dm.TableCasy.recordCount(), 0);
    // Emptied so that only calls from the cancel are counted. A wrong hand-over there would also
    // meet the size test again and put the ride in edit.
    told.clear();
    dm.TableSluzby.cancel();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(std::count(told.begin(), told.end(), true), 0);
    EXPECT_EQ(dm.TableSluzby.intValue("Sluzba"), 3);
    EXPECT_EQ(dm.TableJizdy.recordCount(), 1);
    // Cancelling gives up the new duty alone; what was stored for the old one before the insert
    // stays.
    EXPECT_EQ(dm.TableJizdy.intValue("Kurz"), 7);
    EXPECT_EQ(dm.TableCasy.recordCount(), 2);
    EXPECT_EQ(dm.TableCasy.stringValue("Cas"), "09:45");
    // The holder refers to local variables, while the table outlives this test body, so it has to
    // go before they do.
    dm.TableJizdy.removeInputHolder(holder);
}

// A record is stored with its details' rows in edit, theirs included, before its own hooks see it: a row refused,
// or the record itself refused after its rows were written, leaves the record and every row in edit as typed, and
// nothing of them stored. Given up, the record goes with its rows.
TEST_F(DataModTest, ARecordIsStoredWithItsRowsOrNotAtAll)
{
    ASSERT_NO_FATAL_FAILURE(load({"INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 7, 'C')",
                                  "INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil, N) VALUES (1, 12, 3, 1, 2)",
                                  "INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 3), (2, 43)",
                                  "INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (1, 1, 1, 1, 0)",
                                  "INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (1, 1, '06:05'), (1, 2, '06:10')"}));
    // Duty 43 has no rides and drops out of the join, so the text describes duty 3 alone: "3 K0
    // 06:05 06:10" before any change.
    const auto stored = [this] {
        QSqlQuery q(dm.database());
        q.exec("SELECT s.Sluzba || ' K' || j.Kurz || ' ' || group_concat(c.Cas, ' ') FROM sluzby s JOIN jizdy j ON "
               "j.IdeSluzby = s.IdeSluzby JOIN casy c ON c.IdeJizdy = j.IdeJizdy GROUP BY j.IdeJizdy");
        return q.next() ? q.value(0).toString().toStdString() : std::string();
    };
    Table& duty = dm.TableSluzby;
    Table& ride = dm.TableJizdy;
    Table& time = dm.TableCasy;
    ASSERT_TRUE(duty.locate("Sluzba", 3));
    std::string seenByTheDutysHook;
    // Records what the database holds at the moment the hook runs. The new ride and time with the
    // old duty number, "3 K7 09:45 06:10", show that the rows are written first and the duty last.
    duty.beforePost = [&](Table&) { seenByTheDutysHook = stored(); };
    // Puts all three levels in edit and posts none of them, so storing or dropping them is left to
    // the duty.
    const auto typeAll = [&](int number, int course, const char* cas) {
        ASSERT_TRUE(duty.edit());
        duty.setValue("Sluzba", number);
        ASSERT_TRUE(ride.edit());
        ride.setValue("Kurz", course);
        ASSERT_TRUE(time.edit());
        time.setValue("Cas", QString::fromLatin1(cas));
    };
    // What every cursor shows: the record and its rows, each as typed while in edit.
    const auto shown = [&] {
        const auto state = [](const Table& t) { return t.isEditing() ? "*" : ""; };
        return duty.stringValue("Sluzba").toStdString() + state(duty) + " K" + ride.stringValue("Kurz").toStdString() +
               state(ride) + " " + time.stringValue("Cas").toStdString() + state(time) + " of " +
               std::to_string(time.recordCount());
    };

    typeAll(5, 7, "09:45");
    ASSERT_TRUE(duty.post());
    EXPECT_EQ(seenByTheDutysHook, "3 K7 09:45 06:10");
    EXPECT_EQ(stored(), "5 K7 09:45 06:10");
    EXPECT_FALSE(duty.hasPendingEdit());

    // Not in edit itself, the record stores its rows alone.
    ASSERT_TRUE(time.edit());
    time.setValue("Cas", QStringLiteral("09:50"));
    EXPECT_TRUE(duty.hasPendingDetails());
    ASSERT_TRUE(duty.post());
    EXPECT_EQ(stored(), "5 K7 09:50 06:10");

    // The two ways to store, by post or by moving on, share one signature so that each case can
    // name its own. Both return true when the duty has been stored.
    const auto post = [&] { return duty.post(); };
    // A move stores what is pending first: refused, the cursor stays.
    const auto move = [&] {
        duty.next();
        return !duty.isEditing();
    };
    // One way of refusing each: what sets it up, the fault expected, and how the storing is
    // started. A null fault means a hook refused silently, without an exception.
    const struct Case {
        const char* what;
        std::function<void()> refuse;
        const char* told; // the fault thrown, if any
        std::function<bool()> store;
    } cases[] = {
        {"the ride's hook refuses it", [&] { ride.beforePost = [](Table&) { abortSilently(); }; }, nullptr, post},
        {"the ride's hook refuses it as the duty moves", [&] { ride.beforePost = [](Table&) { abortSilently(); }; },
         nullptr, move},
        {"the duty's hook refuses it after its rows were written",
         [&] { duty.beforePost = [](Table&) { abortSilently(); }; }, nullptr, post},
        {"the duty's number is another duty's", [] {}, "Key violation (sluzby.db).", post},
        {"the duty's number is another duty's as the duty moves", [] {}, "Key violation (sluzby.db).", move},
    };
    for (const Case& c : cases) {
        // Hooks of the case before are taken off first, otherwise they could refuse in place of
        // the one under test.
        ride.beforePost = nullptr;
        duty.beforePost = nullptr;
        c.refuse();
        // Number 43 belongs to the second duty and breaks the unique key; 6 is free, so there only
        // the hook can refuse.
        typeAll(c.told ? 43 : 6, 8, "10:00");
        std::string fault;
        // Stays true when the storing throws, so the check below accepts either sign of a refusal:
        // a false result or a fault text.
        bool posted = true;
        try {
            posted = c.store();
        } catch (const DbError& e) {
            fault = e.what();
        }
        EXPECT_EQ(fault, c.told ? c.told : "") << c.what;
        EXPECT_FALSE(posted && fault.empty()) << c.what;
        // When the duty itself is refused, its ride and time were already written, so the old text
        // here shows that they were taken back.
        EXPECT_EQ(stored(), "5 K7 09:50 06:10") << c.what;
        EXPECT_EQ(shown(), std::string(c.told ? "43" : "6") + "* K8* 10:00* of 2") << c.what;
        // Put right, the same edit goes in whole.
        ride.beforePost = nullptr;
        duty.beforePost = nullptr;
        // For the key cases this replaces the 43; for the others it repeats the 6. No other field
        // is typed again, so the rest must have survived the refusal.
        duty.setValue("Sluzba", 6);
        ASSERT_TRUE(duty.post()) << c.what;
        EXPECT_EQ(stored(), "6 K8 10:00 06:10") << c.what;
        EXPECT_EQ(shown(), "6 K8 10:00 of 2") << c.what;
        // Brings back the state each case starts from, "5 K7 09:50 06:10".
        typeAll(5, 7, "09:50");
        ASSERT_TRUE(duty.post()) << c.what;
    }

    typeAll(6, 8, "10:00");
    duty.cancelWithDetails();
    EXPECT_FALSE(duty.hasPendingEdit());
    EXPECT_EQ(shown(), "5 K7 09:50 of 2");
    EXPECT_EQ(stored(), "5 K7 09:50 06:10");
}

TEST_F(DataModTest, DetachedWindowsHearOnceAtTheEnd)
{
    int resets = 0, others = 0;
    // Resets are counted apart, so the end of the test can tell one full repaint from a stream of
    // single events.
    dm.TableLinky.addListener([&](Table::Event e) { (e == Table::Event::Reset ? resets : others)++; });
    dm.TableLinky.disableControls();
    // Each round appends, sets fields and posts; nothing of that may reach the listener while the
    // controls are disabled.
    for (int i = 1; i <= 5; ++i)
        addNamed(dm.TableLinky, i, QString::number(i));
    EXPECT_EQ(resets + others, 0);
    dm.TableLinky.enableControls();
    EXPECT_EQ(resets, 1);
}

TEST_F(DataModTest, NewRecreatesADeletedDatabaseFile)
{
    // Tables first, then the connection, then the file: an open database file cannot be removed on
    // every platform.
    dm.closeAllTables();
    dm.closeDatabase();
    QFile::remove(dm.databaseFile());
    dm.newDatabase();
    EXPECT_TRUE(QFile::exists(dm.databaseFile()));
    EXPECT_EQ(dm.TablePovely.recordCount(), 1);
}

TEST_F(DataModTest, RunnerClearsWorkingOnEveryWayOut)
{
    // Left set as if an earlier operation had been interrupted; the runner has to clear it before
    // the new operation starts.
    dm.storno = true;
    bool sawWorking = false;
    dm.runOperation(selAll, [&](int) { sawWorking = dm.working && !dm.storno; });
    EXPECT_TRUE(sawWorking);
    EXPECT_FALSE(dm.working);
    // The exception passes through to the caller, but the working flag must not stay set behind
    // it.
    EXPECT_THROW(dm.runOperation(selAll, [](int) { throw DbError("engine"); }), DbError);
    EXPECT_FALSE(dm.working);
    // Without a data set file handler the reader refuses clearly.
    dm.setDataSetFile({}, {});
    EXPECT_THROW(dm.runOperation(selAll, [&](int s) { dm.readDatabaseFile(s); }), DbError);
    EXPECT_FALSE(dm.working);
}

TEST_F(DataModTest, PendingEditsArePostedBeforeSaving)
{
    ASSERT_TRUE(dm.TableLinky.append());
    dm.TableLinky.setValue("Cislo", 4);
    EXPECT_TRUE(dm.postPendingEdits());
    EXPECT_EQ(dm.TableLinky.recordCount(), 1);
    // This record cannot be stored, so the call returns false and one message reaches the asker,
    // instead of an exception reaching the caller.
    ASSERT_TRUE(dm.TableZast.append()); // stops need a number
    EXPECT_FALSE(dm.postPendingEdits());
    ASSERT_EQ(asker.texts.size(), 1u);
}

namespace {
// Stands in for the check dialog and hands out the prepared answers in turn. The call counter lets
// a test tell an answer that was remembered from one that was asked for.
class ScriptedCheck : public CheckDialog {
public:
    std::vector<int> answers;
    bool tick = false;
    int asked = 0;
    std::string caption;
    void setCheckCaption(const std::string& c) override { caption = c; }
    int showCheckQuestion(const std::string&, const std::string&) override { return next(); }
    int showCheckError(const std::string&, const std::string&, const std::string&, const std::string&, bool,
                       bool& all) override
    {
        // The answer-for-all box comes back through this reference, together with the answer.
        all = tick;
        return next();
    }
    int next()
    {
        ++asked;
        // With the answers used up it gives 2, which askDuplicate turns into Skip, so an
        // unexpected question shows up as a wrong result and not as a hang.
        const int a = answers.empty() ? 2 : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return a;
    }
};
} // namespace

TEST_F(DataModTest, DuplicateAnswersEscAndAnswerForAll)
{
    ScriptedCheck check;
    dm.setCheckDialog(&check);
    check.answers = {0}; // Esc
    EXPECT_EQ(dm.askDuplicate(TableId::Zast, 0, "a", "b"), TDataMod::Duplicate::Skip);
    check.answers = {1};
    check.tick = true;
    EXPECT_EQ(dm.askDuplicate(TableId::Zast, 0, "a", "b"), TDataMod::Duplicate::Overwrite);
    // The tick made the answer hold for all stops, so this call opens no dialog: two questions for
    // three calls.
    EXPECT_EQ(dm.askDuplicate(TableId::Zast, 0, "a", "b"), TDataMod::Duplicate::Overwrite);
    EXPECT_EQ(check.asked, 2);
    // Another kind still asks and keeps its own answer.
    check.tick = false;
    check.answers = {2};
    EXPECT_EQ(dm.askDuplicate(TableId::Cile, 0, "a", "b"), TDataMod::Duplicate::Skip);
    // No prepared answers are left here, and a question would give Skip. Overwrite therefore comes
    // from the answer remembered for the stops.
    EXPECT_EQ(dm.askDuplicate(TableId::Zast, 0, "a", "b"), TDataMod::Duplicate::Overwrite);
    check.answers = {3};
    EXPECT_EQ(dm.askDuplicate(TableId::Cile, 0, "a", "b"), TDataMod::Duplicate::Interrupt);
    EXPECT_TRUE(dm.storno);
    check.answers = {1};
    // With false as the last argument, the answer 1 that meant Overwrite above comes back as Skip.
    EXPECT_EQ(dm.askDuplicate(TableId::Cile, 1, "a", "b", false), TDataMod::Duplicate::Skip);
    // Cleared so that the check at the end shows the interrupt coming from askCheckQuestion.
    dm.storno = false;
    check.answers = {3};
    EXPECT_FALSE(dm.askCheckQuestion("fault", "(row 2)"));
    EXPECT_TRUE(dm.storno);
}

TEST_F(DataModTest, FolderImportOrderInterruptAndFailures)
{
    QTemporaryDir folder;
    // Neither the names nor the kinds are in the order expected below, and x.txt belongs to none
    // of the five kinds registered here.
    for (const char* f : {"b.zs", "a.zs", "c.cl", "x.txt", "d.pd", "e.sm", "f.jr"}) {
        QFile file(folder.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::vector<std::string> seen;
    // Records the file and checks that both flags are set during the import. One file fails, to
    // show that the ones after it are still read.
    auto importer = [&](TDataMod& d) {
        seen.push_back(QFileInfo(d.fileName).fileName().toStdString());
        EXPECT_TRUE(d.working && d.reading);
        if (QFileInfo(d.fileName).fileName() == "d.pd")
            throw DbError("bad condition file");
    };
    for (int s : {selStops, selDestinations, selConditions, selRoutes, selDuties})
        dm.registerTextImport(s, importer);
    dm.fileDir = folder.path();
    dm.runOperation(selAll, [&](int s) { dm.importTextFiles(s); });
    // The order goes by kind first (stops, destinations, conditions, routes, duties) and by name
    // within a kind, so a.zs comes before b.zs.
    EXPECT_EQ(seen, (std::vector<std::string>{"a.zs", "b.zs", "c.cl", "d.pd", "e.sm", "f.jr"}));
    ASSERT_EQ(asker.texts.size(), 1u); // the failing file is reported by name
    EXPECT_NE(asker.texts[0].find("d.pd"), std::string::npos);
    EXPECT_NE(asker.texts[0].find("bad condition file"), std::string::npos);
    EXPECT_FALSE(dm.working || dm.reading);

    // Interrupting during the stops skips the later kinds.
    seen.clear();
    dm.registerTextImport(selStops, [&](TDataMod& d) {
        seen.push_back("stop");
        d.storno = true;
    });
    dm.runOperation(selAll, [&](int s) { dm.importTextFiles(s); });
    // One entry, although the folder holds two stop files: the interrupt also skips the rest of
    // its own kind.
    EXPECT_EQ(seen, (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(dm.working || dm.reading);

    // An empty folder imports nothing; a one-table import uses its title.
    QTemporaryDir empty;
    dm.fileDir = empty.path();
    seen.clear();
    dm.importTextFiles(selAll);
    EXPECT_TRUE(seen.empty());
    // A single kind reads the file named here and does not search the folder, which is still the
    // empty one.
    dm.fileName = folder.filePath("c.cl");
    dm.importTextFiles(selDestinations);
    EXPECT_EQ(dm.operationTitle, "Destinations reading");
    EXPECT_EQ(seen.size(), 1u);
}

#include "dbmanager/core/workdir.h"
#include <QSettings>

TEST(WorkDir, RootFromIniPrivateFolderAndCleanExit)
{
    QTemporaryDir tmp;
    const QString ini = tmp.filePath("dKEZO.ini");
    const QString fallback = tmp.filePath("appdata");
    EXPECT_EQ(workRootFromIni(ini, fallback), fallback); // no ini
    {
        // The block ends the settings object, which writes the ini file before the next line reads
        // it.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("dKEZO/dirdb", tmp.path());
    }
    EXPECT_EQ(workRootFromIni(ini, fallback), tmp.path());
    {
        QSettings s(ini, QSettings::IniFormat);
        s.setValue("dKEZO/dirdb", "D:\\data");
    }
    // A drive path that is no usable folder here is passed over in favour of the fallback.
    EXPECT_EQ(workRootFromIni(ini, fallback), fallback);

    const QString work = workDirUnder(tmp.filePath("root"));
    std::string error;
    ASSERT_TRUE(prepareWorkDir(work, error)) << error;
    EXPECT_EQ(QFileInfo(work).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
    {
        // The module lives in a block of its own, so its database is closed before the files are
        // removed below.
        TDataMod dm;
        dm.setWorkDir(work);
        dm.newDatabase();
    }
    QFile foreign(QDir(work).filePath("notes.txt"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    // Removal goes by a list of the module's own file names and takes the folder only when nothing
    // else is left in it; the second call below, without the notes, removes it.
    removeWorkDir(work, TDataMod::ownFileNames());
    EXPECT_TRUE(QFile::exists(foreign.fileName())); // not ours: kept, and so is the folder
    EXPECT_FALSE(QFile::exists(QDir(work).filePath("dkezo.sqlite")));
    QFile::remove(foreign.fileName());
    removeWorkDir(work, TDataMod::ownFileNames());
    EXPECT_FALSE(QFileInfo::exists(work));

    // A symbolic link in place of the folder is refused and left alone.
    const QString target = tmp.filePath("elsewhere");
    // The target is a real folder, so following the link would appear to work; the refusal has to
    // come from looking at the link itself.
    QDir().mkpath(target);
    const QString link = workDirUnder(tmp.filePath("linked"));
    QDir().mkpath(tmp.filePath("linked"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(prepareWorkDir(link, error));
    EXPECT_NE(error.find("symbolic link"), std::string::npos);
    // Cleaning up through the link must not reach the folder it points to.
    removeWorkDir(link, TDataMod::ownFileNames());
    EXPECT_TRUE(QFileInfo(target).isDir());
}

namespace {

// The file name matters for its extension, because one kind of import can take files of more than
// one.
struct HugeFileCase {
    int selector;
    const char* file;
};

class HugeTextFile : public test::DataModFixture, public ::testing::WithParamInterface<HugeFileCase> {};

} // namespace

TEST_P(HugeTextFile, IsRefusedBeforeItIsReadNamingTheFile)
{
    // A sparse file one byte over 64 MB: refused at its size, whatever it holds.
    const QString path = dir.filePath(GetParam().file);
    QFile big(path);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Growing the file by resize writes no content, so the 67108865 bytes cost next to nothing.
    ASSERT_TRUE(big.resize(64 * 1024 * 1024 + 1));
    big.close();
    Table& t = dm.table(selectorTable(GetParam().selector));
    // Compared with the count before and not with zero, since a new database already holds the
    // standard command group.
    const int before = t.recordCount();
    dm.fileName = path;
    dm.runOperation(GetParam().selector, [&](int s) { dm.importTextFiles(s); });
    // The whole list is compared, so a second message would fail the test as well.
    EXPECT_EQ(asker.texts, std::vector<std::string>{"File " + path.toStdString() +
                                                    " is far larger than a text file of this kind can be; it was "
                                                    "not read."});
    EXPECT_EQ(t.recordCount(), before);
}

// The conditions stand here twice, once for each of their extensions, .pd and .txt.
INSTANTIATE_TEST_SUITE_P(EveryTextImport, HugeTextFile,
                         ::testing::Values(HugeFileCase{selConditions, "big.pd"},
                                           HugeFileCase{selConditions, "big.txt"},
                                           HugeFileCase{selCommandGroups, "big.txt"},
                                           HugeFileCase{selStops, "big.zs"}, HugeFileCase{selRoutes, "big.sm"},
                                           HugeFileCase{selDuties, "big.jr"},
                                           HugeFileCase{selInspectors, "big.txt"}));
