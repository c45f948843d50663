/*
 * Checks the duty editor's logic against a real SQL database: duties in sluzby, their rides in
 * jizdy and each ride's time rows in casy, tied to the ride by IdeJizdy. Free-standing tests cover
 * the time and number texts. The fixture then seeds two routes with raw SQL, and the tests drive
 * the editor commands on the cursors of one TDataMod. Results are mostly read back by separate
 * queries, so a stale cursor cannot hide a wrong row. Questions and refusals go through a scripted
 * asker, whose texts are compared and whose replies are queued before the call that asks.
 */
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/duties.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// ---- time entry and display ----

struct EntryCase {
    const char* typed;
    const char* stored; // nullptr: refused with 605
};

class TimeEntry : public ::testing::TestWithParam<EntryCase> {};

// The return value has three outcomes to keep apart: no value for a refused entry, an empty text
// for an erased time, and otherwise five characters. That is why a null pointer, and not "", marks
// refusal in the cases.
TEST_P(TimeEntry, StoresFiveCharactersOrRefuses)
{
    const auto r = timeEntryToStored(GetParam().typed);
    if (!GetParam().stored)
        EXPECT_FALSE(r.has_value()) << GetParam().typed;
    else {
        // Stops here when there is no value, since the next line dereferences the optional.
        ASSERT_TRUE(r.has_value()) << GetParam().typed;
        EXPECT_EQ(*r, GetParam().stored);
    }
}

// A single minute digit counts as units, so "7:5" is 07:05 and not 07:50. 24:00 is the one entry
// past 23:59 that is taken, and it wraps to 00:00; 24:01 is refused. Cases are named by index
// because gtest allows no colons or other punctuation in test names.
INSTANTIATE_TEST_SUITE_P(
    Duties, TimeEntry,
    ::testing::Values(EntryCase{"", ""}, EntryCase{"7:5", "07:05"}, EntryCase{"07:5", "07:05"},
                      EntryCase{"7:05", "07:05"}, EntryCase{"23:59", "23:59"}, EntryCase{"0:00", "00:00"},
                      EntryCase{"24:00", "00:00"}, EntryCase{"24:01", nullptr}, EntryCase{"7:60", nullptr},
                      EntryCase{"123", nullptr}, EntryCase{"7", nullptr}, EntryCase{"7:", nullptr},
                      EntryCase{":05", nullptr}, EntryCase{"07:055", nullptr}, EntryCase{"7:5x", nullptr},
                      EntryCase{"25:00", nullptr}, EntryCase{"a7:05", nullptr}, EntryCase{"07-05", nullptr}),
    [](const auto& info) { return "entry" + std::to_string(info.index); });

TEST(TimeTexts, ConvertBothWaysAndFilterKeys)
{
    EXPECT_EQ(minutesToTimeText(0), "00:00");
    // 7 * 60 + 5 = 425.
    EXPECT_EQ(minutesToTimeText(425), "07:05");
    EXPECT_EQ(minutesToTimeText(1439), "23:59");
    // 1440 is 24 * 60 and wraps to midnight, in line with the typed entry 24:00.
    EXPECT_EQ(minutesToTimeText(1440), "00:00");
    EXPECT_EQ(timeTextToMinutes("07:05"), 425);
    EXPECT_EQ(timeTextToMinutes(""), std::nullopt);
    // Only the stored five-character form converts back; "7:05" is fine as typed input but must
    // pass through timeEntryToStored first.
    EXPECT_EQ(timeTextToMinutes("7:05"), std::nullopt);
    // Dot and comma both turn into the colon, while letters and blanks are dropped, so times can
    // be typed on a numeric keypad.
    EXPECT_EQ(filterTimeKeys("7.05"), "7:05");
    EXPECT_EQ(filterTimeKeys("7,0a5 "), "7:05");
    EXPECT_EQ(dutyNumberText(42), "000042");
    EXPECT_EQ(dutyNumberText(999999), "999999");
    // Six digits is a minimum width: a longer number is shown whole, not cut.
    EXPECT_EQ(dutyNumberText(1000000), "1000000");
    // A null number gives an empty text, where a conversion to int would have shown 000000.
    EXPECT_EQ(dutyNumberText(QVariant()), "");
    EXPECT_EQ(timeStopText(12, "Nádraží"), "0012 Nádraží");
    EXPECT_EQ(timeStopText(QVariant(), "x"), "");
}

// ---- tables ----

class DutiesTest : public ::testing::Test {
protected:
    // Seeds the routes behind the cursors' backs with raw SQL, so the order matters: newDatabase
    // first, then the inserts, then a refresh of every table.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.newDatabase();
        sql("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 7, 'Centrum')");
        // Keys and numbers differ on purpose: stop key 1 has number 11, key 6 has number 16. A
        // mix-up of the two shows in the results.
        for (int i = 1; i <= 6; ++i)
            sql(QStringLiteral("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (%1, %2, 'Stop %1')").arg(i).arg(10 + i));
        // Route 1: line 12 route 3, four stops, no characteristic. Route 2: line 5 route 1, two stops.
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (1, 12, 3, NULL, 1, 4)");
        // N is 0 here although the route has two trace stops. Rides of route 2 still get two time
        // rows in the tests below, so the row count follows the trasy rows and not this field.
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (2, 5, 1, 'Dvůr', 1, 0)");
        for (int p = 1; p <= 4; ++p)
            sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (1, %1, %1)").arg(p));
        // Route 2 runs over stop keys 5 and 6 (4 + p), so it shares no stop with route 1.
        for (int p = 1; p <= 2; ++p)
            sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (2, %1, %2)").arg(p).arg(4 + p));
        for (Table* t : dm.allTables())
            t->refresh();
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the row
    // missing.
    void sql(const QString& s)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void.
    int scalar(const QString& s)
    {
        QSqlQuery q(dm.database());
        EXPECT_TRUE(q.exec(s) && q.next()) << s.toStdString();
        return q.value(0).toInt();
    }
    // Every ride of the duty as "PorJ:route:key:course" and every time row as "key/PorZ=Cas".
    std::string dump(int dutyKey)
    {
        std::string out;
        QSqlQuery q(dm.database());
        q.exec(QStringLiteral("SELECT PorJ, IdeSmeru, IdeJizdy, Kurz FROM jizdy WHERE IdeSluzby = %1 ORDER BY PorJ")
                   .arg(dutyKey));
        while (q.next())
            out += QStringLiteral("%1:%2:%3:%4 ")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString())
                       .toStdString();
        // times() is not limited to dutyKey: it lists the whole casy table, so a row left over
        // from another ride also makes two dumps differ.
        return out + times();
    }
    // Sorting by key and PorZ makes the text comparable as a whole. A null Cas prints as nothing
    // after the equals sign, as in "3/1= ".
    std::string times()
    {
        std::string out;
        QSqlQuery q(dm.database());
        q.exec("SELECT IdeJizdy, PorZ, Cas FROM casy ORDER BY IdeJizdy, PorZ");
        while (q.next())
            out += QStringLiteral("%1/%2=%3 ").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                       .toStdString();
        return out;
    }
    // Leaves the cursor on the new duty, which is what makes a following insertRide add to it. The
    // returned value is the key, not the number passed in.
    int addDuty(int number)
    {
        Table& t = dm.TableSluzby;
        EXPECT_TRUE(t.append());
        t.setValue("Sluzba", number);
        EXPECT_TRUE(t.post());
        return t.intValue("IdeSluzby");
    }
    // A ride behind the last one on `route`, with a course, through the editor's commands.
    void addRide(int route, int course)
    {
        // The route comes last because setRideRoute also stores the ride and writes its empty time
        // rows; the course has to be in the buffer by then to be stored with it.
        ASSERT_TRUE(insertRide(dm, true));
        dm.TableJizdy.setValue("Kurz", course);
        ASSERT_TRUE(setRideRoute(dm, route));
    }
    void setTime(int porZ, const char* text)
    {
        // Works on the time rows of the current ride only, so the ride cursor must stand on the
        // wanted ride before the call.
        ASSERT_TRUE(dm.TableCasy.locate("PorZ", porZ));
        ASSERT_TRUE(setTimeText(dm, text));
        ASSERT_TRUE(dm.TableCasy.post());
    }

    // Members are destroyed in reverse order, so dm goes first, while its work directory and the
    // asker it points to still exist. Keep dm last.
    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TDataMod dm;
};

// The editor's single ride and the readers' batch writer keep the same key rules and write the same rows.
class RideTimesWrite : public DutiesTest, public ::testing::WithParamInterface<bool> {
protected:
    int write(int route, int key, const TimeList& list)
    {
        return GetParam() ? batch.write(route, key, list) : writeRideTimes(dm, route, key, list);
    }
    // One writer serves all calls of a test, so anything it keeps between writes is put to the
    // test when routes alternate. It is constructed before SetUp and before the test sets
    // nextRideKey, so it must read the counter at write time.
    RideTimesWriter batch{dm};
};

TEST_P(RideTimesWrite, KeysAndRows)
{
    // The list counts from 0 and PorZ from 1: list[0] = 425 becomes PorZ 1 at 07:05, list[1] =
    // 1440 becomes PorZ 2 at 00:00. Entries left empty give rows without a time.
    TimeList list = emptyTimeList();
    list[0] = 425;
    list[1] = 1440;
    dm.nextRideKey = 5;
    // Route 0: nothing, the key comes back unchanged.
    EXPECT_EQ(write(0, 0, list), 0);
    EXPECT_EQ(write(0, 3, list), 3);
    EXPECT_EQ(dm.nextRideKey, 5);
    // Key 0: a new key.
    EXPECT_EQ(write(2, 0, list), 5);
    EXPECT_EQ(dm.nextRideKey, 6);
    EXPECT_EQ(times(), "5/1=07:05 5/2=00:00 ");
    // A key below the counter is kept.
    EXPECT_EQ(write(2, 3, emptyTimeList()), 3);
    EXPECT_EQ(dm.nextRideKey, 6);
    // A key at or above the counter takes the counter's key, which then advances: never one key twice.
    EXPECT_EQ(write(2, 6, emptyTimeList()), 6);
    EXPECT_EQ(write(2, 40, emptyTimeList()), 7);
    // The counter moves to 8, not 41: the key 40 that was passed in is discarded and does not pull
    // the counter up.
    EXPECT_EQ(dm.nextRideKey, 8);
    EXPECT_EQ(write(2, 0, emptyTimeList()), 8);
    // Another route between rides of the same one; a route without trace stops takes a key and writes nothing.
    list[3] = 600;
    // Route 1 has four stops, so list[3] = 600 shows as 9/4=10:00 and the unset third entry as an
    // empty row. The same list on route 2 below is cut to two rows.
    EXPECT_EQ(write(1, 0, list), 9);
    // Key 10 is used up although no row carries it, so the next ride gets 11 and the expected text
    // jumps from 9 to 11.
    EXPECT_EQ(write(9, 0, list), 10);
    EXPECT_EQ(write(2, 0, list), 11);
    EXPECT_EQ(dm.nextRideKey, 12);
    EXPECT_EQ(times(), "3/1= 3/2= 5/1=07:05 5/2=00:00 6/1= 6/2= 7/1= 7/2= 8/1= 8/2= 9/1=07:05 9/2=00:00 9/3= "
                       "9/4=10:00 11/1=07:05 11/2=00:00 ");
    EXPECT_TRUE(dm.modified);
}

INSTANTIATE_TEST_SUITE_P(Duties, RideTimesWrite, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Batch" : "Single"; });

TEST_F(DutiesTest, RideKeyCounterStartsAboveRidesAndTimes)
{
    // The two tables disagree on purpose: the ride has key 40 without times, the time row has key
    // 12 without a ride. The counter must clear the larger, hence 41.
    sql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 1)");
    sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (1, 1, 2, 40, 0)");
    sql("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (12, 1, '07:00')");
    dm.openAllTables();
    EXPECT_EQ(dm.nextRideKey, 41);
}

TEST_F(DutiesTest, RideNumberingOnInsert)
{
    const int duty = addDuty(42);
    addRide(2, 1);
    addRide(2, 2);
    addRide(2, 3);
    // Make a gap: rides 1, 2, 4.
    sql("UPDATE jizdy SET PorJ = 4 WHERE PorJ = 3");
    // The cursor still holds the old number 3 after the raw UPDATE.
    dm.TableJizdy.refresh();
    ASSERT_TRUE(dm.TableJizdy.locate("PorJ", 2));
    const int before2 = dm.TableJizdy.intValue("Kurz");
    ASSERT_TRUE(insertRide(dm, false));
    // The number is already in the buffer before the ride is stored.
    EXPECT_EQ(dm.TableJizdy.intValue("PorJ"), 2);
    dm.TableJizdy.setValue("Kurz", 9);
    ASSERT_TRUE(setRideRoute(dm, 1));
    QSqlQuery q(dm.database());
    q.exec(QStringLiteral("SELECT PorJ, Kurz FROM jizdy WHERE IdeSluzby = %1 ORDER BY PorJ").arg(duty));
    std::string got;
    while (q.next())
        got += q.value(0).toString().toStdString() + "/" + q.value(1).toString().toStdString() + " ";
    // The old ride 2 moves to 3 and fills the gap, so the ride numbered 4 keeps its number instead
    // of being pushed to 5.
    EXPECT_EQ(got, "1/1 2/9 3/" + std::to_string(before2) + " 4/3 ");
    // Behind the last of four: the fifth.
    dm.TableJizdy.last();
    ASSERT_TRUE(insertRide(dm, true));
    EXPECT_EQ(dm.TableJizdy.intValue("PorJ"), 5);
    dm.TableJizdy.cancel();
}

TEST_F(DutiesTest, TheHundredthRideIsRefused)
{
    const int duty = addDuty(1);
    // Fills the duty by SQL up to the limit; the second argument serves as both ride number and
    // ride key, so no two rides share a key.
    for (int i = 1; i <= kMaxRidesInDuty; ++i)
        sql(QStringLiteral("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (%1, %2, 2, %2, 0)")
                .arg(duty)
                .arg(i));
    dm.TableJizdy.refresh();
    EXPECT_FALSE(insertRide(dm, true));
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Too many rides in duty");
    // The refusal comes before the cursor enters insert state, so there is nothing to cancel.
    EXPECT_EQ(dm.TableJizdy.state(), Table::State::Browse);
}

TEST_F(DutiesTest, ARideIsNotStoredWithoutARoute)
{
    addDuty(1);
    ASSERT_TRUE(insertRide(dm, true));
    dm.TableJizdy.setValue("Kurz", 4);
    EXPECT_FALSE(dm.TableJizdy.post());
    EXPECT_EQ(asker.texts.back(), "Route number is missing");
    // A refused post keeps the ride in the buffer, so the user can still choose a route without
    // entering the course again.
    EXPECT_EQ(dm.TableJizdy.state(), Table::State::Insert);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 0);
}

TEST_F(DutiesTest, NewRouteRewritesTheTimesUnderTheSameKey)
{
    addDuty(1);
    addRide(1, 0);
    const int key = dm.TableJizdy.intValue("IdeJizdy");
    EXPECT_EQ(times(), QStringLiteral("%1/1= %1/2= %1/3= %1/4= ").arg(key).toStdString());
    setTime(2, "7:05");
    ASSERT_TRUE(setRideRoute(dm, 2));
    EXPECT_EQ(dm.TableJizdy.intValue("IdeJizdy"), key);
    // The time set at PorZ 2 is gone as well, although route 2 also has a PorZ 2: times belong to
    // the old route's stops and are not carried over.
    EXPECT_EQ(times(), QStringLiteral("%1/1= %1/2= ").arg(key).toStdString());
    EXPECT_EQ(rideRouteText(dm, 2), " 005 01  Dvůr - Centrum");
    // Without a characteristic the first stop's name stands for it.
    EXPECT_EQ(rideRouteText(dm, 1), " 012 03  Stop 1 - Centrum");
    EXPECT_EQ(rideDestinationText(dm, 1), "007 Centrum");
    dm.maxLinka = 9999;
    dm.maxCil = 9999;
    EXPECT_EQ(rideRouteText(dm, 1), "0012 03  Stop 1 - Centrum");
    EXPECT_EQ(rideDestinationText(dm, 1), "0007 Centrum");
}

TEST_F(DutiesTest, TimeRowInsertRule)
{
    addDuty(1);
    addRide(1, 0);
    const int key = dm.TableJizdy.intValue("IdeJizdy");
    setTime(1, "6:00");
    setTime(2, "6:10");
    setTime(3, "6:20");
    setTime(4, "6:30");
    // Before the row at PorZ 2: rows from 2 on move one up, the new row takes 2.
    dutyFlags(dm).newTimePorZ = 2;
    // The insert takes its position from newTimePorZ, so the flag has to be set before insert is
    // called.
    ASSERT_TRUE(dm.TableCasy.locate("PorZ", 2));
    ASSERT_TRUE(dm.TableCasy.insert());
    EXPECT_EQ(dm.TableCasy.intValue("PorZ"), 2);
    ASSERT_TRUE(dm.TableCasy.post());
    const QString k = QString::number(key);
    // 06:10 moves from 2 to 3, 06:20 to 4 and 06:30 to 5; the new row at 2 has no time yet.
    EXPECT_EQ(times(), QStringLiteral("%1/1=06:00 %1/2= %1/3=06:10 %1/4=06:20 %1/5=06:30 ").arg(k).toStdString());
    // Behind the last stop (PorZ above n): no row moves.
    dutyFlags(dm).newTimePorZ = 6;
    // The cursor stands on the first row while the flag says 6, which shows that the flag and not
    // the cursor decides the new PorZ.
    dm.TableCasy.first();
    ASSERT_TRUE(dm.TableCasy.insert());
    ASSERT_TRUE(dm.TableCasy.post());
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(PorZ) FROM casy WHERE IdeJizdy = %1").arg(key)), 6);
    // At the end of the cursor, or an append: refused silently.
    dm.TableCasy.last();
    EXPECT_FALSE(dm.TableCasy.insert());
    dm.TableCasy.first();
    EXPECT_FALSE(dm.TableCasy.append());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy"), 6);
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(DutiesTest, TimeRowInsertRenumbersAGappedRide)
{
    // The numbers 2, 5, 7 are first closed up to 1, 2, 3; the new row at 2 then pushes b to 3 and
    // c to 4.
    sql("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (9, 2, 'a'), (9, 5, 'b'), (9, 7, 'c')");
    sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (1, 1, 1, 9, 0)");
    sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (1, 2, 1, 10, 0)"); // no rows
    // Returns the number of rides that got a row. Ride 10 is on the route too but has no time
    // rows, so it is passed over and the result is 1.
    EXPECT_EQ(insertRouteTimeRow(dm, 1, 2), 1);
    EXPECT_EQ(times(), "9/1=a 9/2= 9/3=b 9/4=c ");
    // A position past the end is taken as given: the row is stored at 9, not at 5, and the others
    // stay.
    EXPECT_EQ(insertRouteTimeRow(dm, 1, 9), 1);
    EXPECT_EQ(times(), "9/1=a 9/2= 9/3=b 9/4=c 9/9= ");
    // No ride runs on route 2 here, so nothing is inserted.
    EXPECT_EQ(insertRouteTimeRow(dm, 2, 1), 0);
}

TEST_F(DutiesTest, RouteTimeRowReachesEveryRideOfTheRoute)
{
    addDuty(1);
    addRide(1, 0);
    addRide(2, 0);
    addRide(1, 0);
    EXPECT_EQ(insertRouteTimeRow(dm, 1, 5), 2);
    // Two rides with four rows each plus one new row each make 10; the ride on route 2 keeps its
    // two and is not counted by the join.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy c JOIN jizdy j ON j.IdeJizdy = c.IdeJizdy WHERE j.IdeSmeru = 1"), 10);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy WHERE PorZ = 5 AND Cas IS NULL"), 2);
    EXPECT_TRUE(dm.modified);
}

} // namespace

// Cancel after inserting, deleting and editing rides gives back exactly the saved rides and times.
class DutyCancel : public DutiesTest, public ::testing::WithParamInterface<int> {
protected:
    void addRideP(int route, int course) { addRide(route, course); }
    void setTimeP(int porZ, const char* t) { setTime(porZ, t); }
};

TEST_P(DutyCancel, RestoresExactly)
{
    const int duty = addDuty(7);
    addRideP(1, 1);
    setTimeP(1, "6:00");
    setTimeP(3, "6:20");
    addRideP(2, 2);
    setTimeP(2, "7:40");
    addRideP(1, 3);
    // Building the duty used the same commands that take a snapshot. Dropping it makes the present
    // rows the saved state; otherwise the restore could go back to before these rides.
    dropDutySnapshot(dm);
    dm.TableSluzby.cancel();
    const std::string saved = dump(duty);
    ASSERT_TRUE(dm.TableJizdy.locate("PorJ", 2));
    switch (GetParam()) {
    case 0: // insert before ride 2 with a route and times
        // The new ride takes number 2 and pushes the old rides 2 and 3 up, so the restore has to
        // undo the renumbering as well as remove the ride.
        ASSERT_TRUE(insertRide(dm, false));
        ASSERT_TRUE(setRideRoute(dm, 1));
        setTimeP(1, "5:00");
        break;
    case 1: // insert behind the last
        dm.TableJizdy.last();
        ASSERT_TRUE(insertRide(dm, true));
        ASSERT_TRUE(setRideRoute(dm, 2));
        break;
    case 2: // delete ride 2
        // With no reply queued the scripted asker lets the deletion go ahead; a test that wants a
        // refusal has to queue Reply::No.
        ASSERT_TRUE(deleteRide(dm));
        break;
    case 3: // edit ride 2: a course, a time and another route
        ASSERT_TRUE(setCourseText(dm, "55"));
        ASSERT_TRUE(dm.TableJizdy.post());
        setTimeP(1, "9:00");
        // The new route rewrites the time rows under the same ride key, which discards both the
        // 9:00 just entered and the saved 7:40. The restore must bring the old rows back, not only
        // the route.
        ASSERT_TRUE(setRideRoute(dm, 1));
        break;
    case 4: // clear the times of ride 1, delete ride 3
        ASSERT_TRUE(dm.TableJizdy.locate("PorJ", 1));
        ASSERT_TRUE(clearRideTimes(dm, emptyTimeList()));
        ASSERT_TRUE(dm.TableJizdy.locate("PorJ", 3));
        ASSERT_TRUE(deleteRide(dm));
        break;
    }
    EXPECT_TRUE(dutySnapshotTaken(dm));
    // Guards the test itself: a case that changed nothing would pass the comparison after the
    // restore without proving anything.
    EXPECT_NE(dump(duty), saved);
    restoreDutySnapshot(dm);
    EXPECT_EQ(dump(duty), saved);
    // The restore uses the snapshot up, so the next change starts from a new one.
    EXPECT_FALSE(dutySnapshotTaken(dm));
    // No time rows under keys that no ride carries.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy WHERE IdeJizdy NOT IN (SELECT IdeJizdy FROM jizdy)"), 0);
}

INSTANTIATE_TEST_SUITE_P(Duties, DutyCancel, ::testing::Values(0, 1, 2, 3, 4));

TEST_F(DutiesTest, DeletingAndCancellingDuties)
{
    const int a = addDuty(1);
    addRide(1, 0);
    addRide(2, 0);
    const int b = addDuty(2);
    addRide(2, 0);
    // Deleting a duty asks 602 with the number as shown and takes its rides and times.
    ASSERT_TRUE(dm.TableSluzby.locate("IdeSluzby", a));
    ASSERT_TRUE(deleteCurrentDuty(dm));
    EXPECT_EQ(asker.texts.back(), "Really delete duty 000001 ?");
    // Duty a held rides with 4 + 2 time rows. What remains is the one ride of duty b with its two
    // rows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy"), 2);
    // No keeps it.
    asker.replies.push_back(Reply::No);
    ASSERT_TRUE(dm.TableSluzby.locate("IdeSluzby", b));
    EXPECT_FALSE(deleteCurrentDuty(dm));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM sluzby"), 1);
    // Cancelling a duty being inserted takes the rides already added to it.
    ASSERT_TRUE(dm.TableSluzby.append());
    dm.TableSluzby.setValue("Sluzba", 3);
    ASSERT_TRUE(insertRide(dm, true));
    ASSERT_TRUE(setRideRoute(dm, 1));
    // The ride is already in the table while its duty can still be cancelled, so the cancel has to
    // remove stored rows and not just clear a buffer.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 2);
    dm.TableSluzby.cancel();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy"), 2);
    // Delete ride asks 603 with both numbers.
    ASSERT_TRUE(dm.TableSluzby.locate("IdeSluzby", b));
    asker.replies.push_back(Reply::No);
    EXPECT_FALSE(deleteRide(dm));
    EXPECT_EQ(asker.texts.back(), "Really delete ride 1 form duty 000002 ?");
    asker.replies.push_back(Reply::No);
    EXPECT_FALSE(clearRideTimes(dm, emptyTimeList()));
    EXPECT_EQ(asker.texts.back(), "Really delete all times from ride 1 in duty 000002 ?");
    // Delete all empties the three tables and sets the counters back.
    deleteAllDuties(dm);
    // Counts are never negative, so a sum of 0 proves all three tables empty.
    EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM sluzby) + (SELECT COUNT(*) FROM jizdy) + (SELECT COUNT(*) FROM casy)"),
              0);
    EXPECT_EQ(dm.nextDutyKey, 1);
    EXPECT_EQ(dm.nextRideKey, 1);
}

// The question names the duty as stored; No leaves the duty and the ride being entered as they were, Yes takes the
// ride with the duty without a word about it.
TEST_F(DutiesTest, ADutyDeletedWhileARideIsEntered)
{
    addDuty(1);
    addRide(1, 0);
    ASSERT_TRUE(dm.TableSluzby.edit());
    // The 9 stays in the edit buffer; the question below still says 000001, the number in the
    // table.
    dm.TableSluzby.setValue("Sluzba", 9);
    ASSERT_TRUE(insertRide(dm, true));
    dm.TableJizdy.setValue("Kurz", 4); // no route yet
    asker.texts.clear();
    asker.replies.push_back(Reply::No);
    EXPECT_FALSE(deleteCurrentDuty(dm));
    EXPECT_EQ(dm.TableSluzby.intValue("Sluzba"), 9);
    EXPECT_EQ(dm.TableJizdy.state(), Table::State::Insert);
    EXPECT_EQ(dm.TableJizdy.intValue("Kurz"), 4);
    // The single queued No was used by the first call, so this one goes ahead.
    EXPECT_TRUE(deleteCurrentDuty(dm));
    // nothing is said of the ride that goes with it
    EXPECT_EQ(asker.texts, std::vector<std::string>(2, "Really delete duty 000001 ?"));
    EXPECT_FALSE(dm.TableSluzby.hasPendingEdit());
    EXPECT_EQ(scalar("SELECT (SELECT COUNT(*) FROM sluzby) + (SELECT COUNT(*) FROM jizdy) + (SELECT COUNT(*) FROM casy)"),
              0);
}

TEST_F(DutiesTest, EntriesOfTheEditor)
{
    ASSERT_TRUE(dm.TableSluzby.append());
    // 8388606 is the largest number accepted. A refused entry leaves the duty in insert state, so
    // the second entry goes into the same record.
    EXPECT_FALSE(setDutyNumberText(dm, "8388607"));
    EXPECT_EQ(asker.texts.back(), "Too big duty number!");
    EXPECT_TRUE(setDutyNumberText(dm, "8388606"));
    ASSERT_TRUE(dm.TableSluzby.post());
    addRide(2, 0);
    EXPECT_FALSE(setCourseText(dm, "100"));
    EXPECT_FALSE(setCourseText(dm, "x"));
    EXPECT_TRUE(setCourseText(dm, ""));
    // toInt gives 0 for a null value too, so this holds whether the erased course is stored as 0
    // or as null.
    EXPECT_EQ(dm.TableJizdy.value("Kurz").toInt(), 0);
    dm.TableJizdy.cancel();
    asker.texts.clear();
    // A refused time leaves the row usable: the next entry goes to the same row without a new
    // locate.
    EXPECT_FALSE(setTimeText(dm, "24:01"));
    EXPECT_EQ(asker.texts.back(), "Incorrect time setting!");
    EXPECT_TRUE(setTimeText(dm, "7:5"));
    ASSERT_TRUE(dm.TableCasy.post());
    EXPECT_EQ(dm.TableCasy.stringValue("Cas"), "07:05");
    EXPECT_TRUE(setTimeText(dm, ""));
    ASSERT_TRUE(dm.TableCasy.post());
    // An erased time is stored as NULL and not as an empty text, the same state a freshly inserted
    // time row has.
    EXPECT_TRUE(dm.TableCasy.isNull("Cas"));
}
