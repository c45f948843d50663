/*
 * Tests what happens to routes and their trace rows when they are edited, posted, cancelled,
 * reversed, deleted, copied and shown. Most tests start from a new database in a temporary
 * directory, seed it with raw SQL and then drive the tables of TDataMod. Raw SQL goes past the
 * open tables, so they have to be refreshed, and the wanted route made current, before the calls
 * under test. Questions to the user go to scripted objects: replies are queued before a call and
 * the recorded texts are compared after it. The last test takes a pair of routes through a data
 * set and two text files and expects them back unchanged.
 */
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/duties.h"
#include "dbmanager/core/routecheck.h"
#include "dbmanager/core/routes.h"
#include "routedb.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"
#include "support/scriptedcheck.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <map>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

TEST(RouteLabel, ThreeOrFourDigitLines)
{
    EXPECT_EQ(routeLabel(12, 3, 999), "L012 S03");
    EXPECT_EQ(routeLabel(12, 3, 9999), "L0012 S03");
    EXPECT_EQ(routeLabel(1234, 45, 9999), "L1234 S45");
    EXPECT_EQ(lineText(7, 999), QStringLiteral("007"));
    EXPECT_EQ(lineText(7, 9999), QStringLiteral("0007"));
}

class RoutesTest : public ::testing::Test {
protected:
    // The work directory and both scripted dialogs are in place before newDatabase runs, so
    // creating the database already works with them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.setCheckDialog(&check);
        dm.newDatabase();
    }
    // Runs a statement directly on the connection, past the rules the tables apply on post and
    // delete. A failed ASSERT leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    void sql(const QString& statement)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }

    // The order of these members matters: they are destroyed in reverse, so dm goes first, while
    // the dialogs it points to and the directory it works in still exist.
    QTemporaryDir dir;
    test::ScriptedAsker asker;
    test::ScriptedCheck check;
    TDataMod dm;
};

// A database with stops 1..9 (keys 101..109), destination 1, conditions 3 and 20, command group 7 (key 5) and
// route L012 S01 (key 1) whose trace holds the given stops at the given positions.
class TraceTest : public RoutesTest {
protected:
    void SetUp() override
    {
        RoutesTest::SetUp();
        // Key and number of a stop differ (stop 3 has key 103), so a mix-up of Ide and Cislo shows
        // up in the results.
        for (int i = 1; i <= 9; ++i)
            sql(QStringLiteral("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (%1, %2, 'Stop%2')").arg(100 + i).arg(i));
        sql("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 1, 'Centre')");
        sql("INSERT INTO podminky (Cislo, Popis) VALUES (3, 'c3'), (20, 'c20')");
        sql("INSERT INTO Povely (Ide, Cislo, Jmeno) VALUES (5, 7, 'Seven')");
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (1, 12, 1, 1)");
        dm.openAllTables();
        // The raw INSERT took key 1 without moving the key counter, so it is moved by hand. The
        // next appended route then gets key 2 instead of colliding with the seeded one.
        dm.nextRouteKey = 2;
    }
    // Trace rows "stop@PorZ"; distance = 10 x stop.
    void trace(std::vector<std::pair<int, int>> rows, int key = 1)
    {
        // The pair {3, 4} becomes a row with stop key 103, PorZ 4 and distance '30'. Positions are
        // stored as given, gaps included, so a test can start from a trace that is not numbered
        // 1..n.
        for (auto [stop, porZ] : rows)
            sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Vzd, IdePovelu) VALUES (%1, %2, %3, 0, "
                               "'%4', 0)")
                    .arg(key)
                    .arg(porZ)
                    .arg(100 + stop)
                    .arg(10 * stop));
        refreshAll();
    }
    // Makes the open tables reread what raw SQL has changed, then returns to route 1, because the
    // trace functions work on the current route.
    void refreshAll()
    {
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1));
    }
    // "stop@PorZ" of the route in position order.
    std::string rows(int key = 1)
    {
        // Reads the database and not the table, so a change that is not yet posted does not
        // appear. The LEFT JOIN keeps a trace row that has no stop; such a row at position 1 would
        // come out as "@1".
        QSqlQuery q(dm.database());
        q.exec(QStringLiteral("SELECT z.Cislo, t.PorZ FROM trasy t LEFT JOIN zastavky z ON z.Ide = t.Idezast "
                              "WHERE t.IdeSmeru = %1 ORDER BY t.PorZ").arg(key));
        std::string out;
        while (q.next())
            out += (out.empty() ? "" : " ") + q.value(0).toString().toStdString() + "@" + q.value(1).toString().toStdString();
        return out;
    }
    // Inserts stop `stop` before the trace row with position `at` (0: append) through the table's rules.
    void insertStop(int stop, int at)
    {
        Table& t = dm.TableTrasy;
        if (at) {
            ASSERT_TRUE(t.locate("PorZ", at));
        }
        // True appends; false puts the new row in front of the current one, which is why that row
        // had to be located first. The helper sets just the stop and leaves the position to the
        // code under test.
        ASSERT_TRUE(insertTraceRow(dm, at == 0));
        t.setValue("Idezast", 100 + stop);
        ASSERT_TRUE(t.post());
    }
    // Creates one duty whose rides all use route 1. The ride's key equals its order number, so
    // times(2, ...) and timesOf(2) mean the second ride. Tests that go on through the tables must
    // call refreshAll afterwards.
    void rides(int count)
    {
        sql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 1)");
        for (int r = 1; r <= count; ++r)
            sql(QStringLiteral("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (1, %1, 1, %1)").arg(r));
    }
    // A position left out of the list gives the ride no time row there, which is not the same as a
    // row with an empty time.
    void times(int ride, std::vector<std::pair<int, const char*>> t)
    {
        for (auto [porZ, time] : t)
            sql(QStringLiteral("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (%1, %2, '%3')").arg(ride).arg(porZ).arg(time));
    }
    // "PorZ=Cas" of a ride.
    std::string timesOf(int ride)
    {
        // An empty time leaves nothing behind the equals sign, as in "4="; a missing row does not
        // appear at all.
        QSqlQuery q(dm.database());
        q.exec(QStringLiteral("SELECT PorZ, Cas FROM casy WHERE IdeJizdy = %1 ORDER BY PorZ").arg(ride));
        std::string out;
        while (q.next())
            out += (out.empty() ? "" : " ") + q.value(0).toString().toStdString() + "=" + q.value(1).toString().toStdString();
        return out;
    }
};

// One insertion: the trace before it, the place of the new stop and the expected trace in the
// notation of rows().
struct PositionCase {
    std::vector<std::pair<int, int>> before;
    int at; // PorZ of the current row; 0 = append
    std::string after;
};

class TracePosition : public TraceTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(TracePosition, NewRowTakesTheCurrentPlace)
{
    trace(GetParam().before);
    // Stop 9 occurs in none of the starting traces, so the new row can be told from the old ones.
    insertStop(9, GetParam().at);
    EXPECT_EQ(rows(), GetParam().after);
}

// The new row takes the place of the current one, later rows move back, and the result is numbered
// from 1 without gaps, whatever the numbering before. With rows at 1, 2 and 5, inserting at 5
// gives the new row position 3 and moves the old one to 4. With rows at 2 and 4, inserting at 2
// gives 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Rule, TracePosition,
    ::testing::Values(PositionCase{{}, 0, "9@1"},
                      PositionCase{{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 3, "1@1 2@2 9@3 3@4 4@5 5@6"},
                      PositionCase{{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 0, "1@1 2@2 3@3 4@4 5@5 9@6"},
                      PositionCase{{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 1, "9@1 1@2 2@3 3@4 4@5 5@6"},
                      PositionCase{{{1, 1}, {2, 2}, {5, 5}}, 5, "1@1 2@2 9@3 5@4"},
                      PositionCase{{{1, 1}, {2, 2}, {5, 5}}, 0, "1@1 2@2 5@3 9@4"},
                      PositionCase{{{1, 2}, {2, 4}}, 2, "9@1 1@2 2@3"}));

TEST_F(TraceTest, TheRowAfterTheLimitIsRefused)
{
    std::vector<std::pair<int, int>> full;
    // Positions run up to the limit while 1 + i % 9 keeps the stop within the nine seeded ones: i
    // = 8 gives stop 9, i = 9 gives stop 1.
    for (int i = 1; i <= kMaxTraceRows; ++i)
        full.push_back({1 + i % 9, i});
    trace(full);
    // The refusal comes before a row is begun: the table is not left in edit, the user gets the
    // message and the row count stays at the limit.
    EXPECT_FALSE(insertTraceRow(dm, true));
    EXPECT_FALSE(dm.TableTrasy.isEditing());
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Too long route");
    EXPECT_EQ(traceRowCount(dm, 1), kMaxTraceRows);
}

TEST_F(TraceTest, CancelGivesTheOldTraceBack)
{
    trace({{1, 1}, {2, 2}, {3, 3}});
    // Append two stops, delete one old row and edit another.
    insertStop(4, 0);
    insertStop(5, 0);
    ASSERT_TRUE(dm.TableTrasy.locate("PorZ", 2));
    ASSERT_TRUE(dm.TableTrasy.deleteRecord());
    ASSERT_TRUE(dm.TableTrasy.locate("PorZ", 1));
    ASSERT_TRUE(dm.TableTrasy.edit());
    dm.TableTrasy.setValue("Idezast", 109);
    ASSERT_TRUE(dm.TableTrasy.post());
    // Deleting a row does not renumber the others; position 2 just stays empty.
    EXPECT_EQ(rows(), "9@1 3@3 4@4 5@5");
    // Changing the trace has also put the route itself into Edit and kept a copy of the old trace,
    // so that the whole change can still be given up with the route.
    EXPECT_TRUE(routeSnapshotTaken(dm));
    EXPECT_EQ(dm.TableSmery.state(), Table::State::Edit);
    // The changed trace rows are already posted to the database, so giving them up means writing
    // the copy back. The route's cancel then ends its Edit state, with route 1 still current and
    // its three rows in the table again.
    restoreRouteSnapshot(dm);
    dm.TableSmery.cancel();
    EXPECT_EQ(rows(), "1@1 2@2 3@3");
    EXPECT_FALSE(routeSnapshotTaken(dm));
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), 1);
    EXPECT_EQ(dm.TableTrasy.recordCount(), 3);
}

TEST_F(TraceTest, PostingARouteDropsTheCopyAndANewRouteGetsARow)
{
    trace({{1, 1}});
    insertStop(2, 0);
    // Posting the route makes the trace changes final, so the copy is no longer needed.
    ASSERT_TRUE(dm.TableSmery.post());
    EXPECT_FALSE(routeSnapshotTaken(dm));
    ASSERT_TRUE(dm.TableSmery.append());
    dm.TableSmery.setValue("Linka", 12);
    dm.TableSmery.setValue("Smer", 2);
    dm.TableSmery.setValue("Idecil", 1);
    ASSERT_TRUE(dm.TableSmery.post());
    const int key = routeKey(dm, 12, 2);
    ASSERT_EQ(key, 2);
    QSqlQuery q(dm.database());
    // The new route comes with exactly one trace row, at position 1 and with NULL as its stop,
    // ready to be filled in.
    ASSERT_TRUE(q.exec("SELECT PorZ, Idezast FROM trasy WHERE IdeSmeru = 2"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(q.value(1).isNull());
    EXPECT_FALSE(q.next());
    // A new route given up takes the rows it got with it.
    ASSERT_TRUE(dm.TableSmery.append());
    // This route is not posted when it gets a trace row. Its key would be 3, the one after 2, and
    // rows left under that key after the cancel would belong to no route.
    dm.TableSmery.setValue("Linka", 12);
    insertStop(3, 0);
    dm.TableSmery.cancel();
    EXPECT_EQ(traceRowCount(dm, 3), 0);
}

TEST_F(TraceTest, ReverseTurnsStopsAndDistances)
{
    trace({{1, 1}, {2, 2}, {3, 3}});
    // A distance is stored with the stop it leads to: 5 lies between stops 1 and 2, 7 between
    // stops 2 and 3.
    sql("UPDATE trasy SET Vzd = '0' WHERE PorZ = 1");
    sql("UPDATE trasy SET Vzd = '5' WHERE PorZ = 2");
    sql("UPDATE trasy SET Vzd = '7', Atr = 80 WHERE PorZ = 3");
    refreshAll();
    reverseTrace(dm);
    EXPECT_EQ(rows(), "3@1 2@2 1@3");
    QSqlQuery q(dm.database());
    q.exec("SELECT Vzd, Atr FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ");
    std::string out;
    while (q.next())
        out += q.value(0).toString().toStdString() + "/" + q.value(1).toString().toStdString() + " ";
    // Distances move by one row on reversal, since they belong to the section and not to the stop:
    // stop 3 now comes first with 0, stop 2 gets the 7 and stop 1 the 5. Stop 3 had attribute 80 =
    // 64 + 16; it loses the 64 and keeps the 16.
    EXPECT_EQ(out, "0/16 7/0 5/0 ");
}

TEST_F(TraceTest, DeletingAStopOfARouteUsedInTwoRidesTakesItsTimes)
{
    trace({{1, 1}, {2, 2}, {3, 3}});
    rides(2);
    times(1, {{1, "07:00"}, {2, "07:05"}, {3, "07:10"}});
    times(2, {{1, "08:00"}, {3, "08:10"}}); // no time row at the second stop
    refreshAll();
    ASSERT_TRUE(dm.TableTrasy.locate("PorZ", 2));
    // No reply is queued here, and the scripted asker then lets the deletion go through.
    EXPECT_TRUE(deleteStopFromRoute(dm));
    EXPECT_EQ(asker.texts.back(), "Route is used in duties.\rStill delete stop 0002 from it?");
    // The trace and the times both keep their old positions, gap included, so the time at position
    // 3 still belongs to the stop at position 3. Ride 2 had no time at the deleted stop and is
    // left as it was.
    EXPECT_EQ(rows(), "1@1 3@3");
    EXPECT_EQ(timesOf(1), "1=07:00 3=07:10");
    EXPECT_EQ(timesOf(2), "1=08:00 3=08:10");
    // Not used: the other question, No keeps the row.
    sql("DELETE FROM jizdy");
    refreshAll();
    asker.replies.push_back(Reply::No);
    ASSERT_TRUE(dm.TableTrasy.locate("PorZ", 3));
    EXPECT_FALSE(deleteStopFromRoute(dm));
    EXPECT_EQ(asker.texts.back(), "Really delete stop 0003 from the route L012 S01 ?");
    EXPECT_EQ(rows(), "1@1 3@3");
}

TEST_F(TraceTest, AStopInsertedIntoARouteUsedByRidesGetsAnEmptyTimeInEach)
{
    trace({{1, 1}, {2, 2}, {3, 4}});
    rides(3);
    times(1, {{1, "07:00"}, {2, "07:05"}, {4, "07:10"}});
    times(2, {{1, "08:00"}, {2, "08:05"}, {4, "08:10"}});
    times(3, {});
    // The result is the number of rides that got a row: ride 3 has no times at all and stays
    // without. In ride 1 the times at 1, 2, 4 become 1, 2, 3 and the empty one follows at 4.
    EXPECT_EQ(insertRouteTimeRow(dm, 1, 4), 2); // behind the last of three stops (renumbered 1..3)
    EXPECT_EQ(timesOf(1), "1=07:00 2=07:05 3=07:10 4=");
    // Inserted at 2, so the later times move back by one: ride 2 has 08:05 at 3 and 08:10 at 4,
    // and the empty row from the first call ends up at 5.
    EXPECT_EQ(insertRouteTimeRow(dm, 1, 2), 2);
    EXPECT_EQ(timesOf(2), "1=08:00 2= 3=08:05 4=08:10 5=");
    EXPECT_EQ(timesOf(3), "");
}

TEST_F(TraceTest, RoutesUsedInDutiesAreNotDeleted)
{
    trace({{1, 1}, {2, 2}});
    rides(1);
    refreshAll();
    EXPECT_FALSE(dm.TableSmery.deleteRecord());
    EXPECT_EQ(asker.texts.back(), "Route L012 S01 is already used in duties.\rIt can't be deleted!");
    // The flag silences the question about deleting a route but does not lift the rule on duties:
    // the route is still refused while a ride uses it.
    routeFlags(dm).deletingLineRoutes = true;
    EXPECT_FALSE(dm.TableSmery.deleteRecord());
    sql("DELETE FROM jizdy");
    refreshAll();
    const size_t asked = asker.texts.size();
    EXPECT_TRUE(dm.TableSmery.deleteRecord());
    EXPECT_EQ(asker.texts.size(), asked); // deleting the routes of a line asks nothing
    routeFlags(dm).deletingLineRoutes = false;
    // The trace rows go together with their route.
    EXPECT_EQ(traceRowCount(dm, 1), 0);
}

// A Delete asks about the route as stored and gives up nothing before it goes through; a stop's row in edit is
// stored by the route's post and by the route check, though the route itself is not in edit.
TEST_F(TraceTest, ADeleteKeepsTheEditUntilItGoesThrough)
{
    trace({{1, 1}, {2, 2}});
    // Reads the stored distances, so a value typed but not yet posted is missing here.
    const auto distances = [this] {
        QSqlQuery q(dm.database());
        q.exec("SELECT Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ");
        std::string out;
        while (q.next())
            out += (out.empty() ? "" : " ") + q.value(0).toString().toStdString();
        return out;
    };
    // Leaves the row in edit on purpose: the table then holds the new distance while the database
    // still has the old one.
    const auto typeDistance = [this](const char* vzd) {
        Table& t = dm.TableTrasy;
        ASSERT_TRUE(t.locate("PorZ", 2));
        ASSERT_TRUE(t.edit());
        t.setValue("Vzd", QString::fromLatin1(vzd));
    };
    Table& r = dm.TableSmery;
    ASSERT_TRUE(r.edit());
    // Typed but not posted, so the question below still has to name the stored route S01.
    r.setValue("Smer", 5);
    typeDistance("55");
    asker.replies.push_back(Reply::No);
    EXPECT_FALSE(r.deleteRecord());
    EXPECT_EQ(asker.texts.back(), "Really delete route L012 S01 ?");
    // After No both edits stand as typed, the route's as well as that of its stop.
    EXPECT_EQ(r.intValue("Smer"), 5);
    EXPECT_EQ(dm.TableTrasy.value("Vzd").toString(), "55");

    r.cancel(); // the route's edit alone given up: the stop's row stays in edit
    ASSERT_TRUE(dm.TableTrasy.isEditing());
    // A pending edit of the route includes its stop's row, even when the route itself is not in
    // edit.
    EXPECT_TRUE(r.hasPendingEdit());
    EXPECT_TRUE(r.post());
    EXPECT_EQ(distances(), "10 55");
    typeDistance("66");
    r.cancel();
    checkRoutes(dm, -1);
    EXPECT_EQ(distances(), "10 66");
    EXPECT_FALSE(r.hasPendingEdit());

    // This time the deletion goes through with the stop's row still in edit; the edit is dropped
    // along with the rows.
    typeDistance("77");
    EXPECT_TRUE(r.deleteRecord());
    EXPECT_FALSE(r.hasPendingEdit());
    EXPECT_EQ(traceRowCount(dm, 1), 0);
}

TEST(TraceClipboard, BlockAndTextOfTheExamples)
{
    // The values of a row are stop, attributes, Z, O, tariff zone, command group, distance, second
    // zone and the two coordinates. Here -1 stands for an empty value, which is not the same as 0.
    const std::vector<ClipRow> rows{{12, 16, 3, 0, -1, 0, -1, -1, -1, -1},
                                    {13, 80, 0, 20, 5, 7, 120, 2, 1000, -1},
                                    {14, 64, 0, 0, 0, 0, 0, -1, -1, -1}};
    const QByteArray block = encodeTraceBlock(rows);
    // A 32-bit row count is followed by ten 32-bit values per row, hence 4 + 40 bytes for each of
    // the three rows. Numbers are little-endian: 03000000 is the count, 0c000000 is stop 12.
    ASSERT_EQ(block.size(), 4 + 40 * 3);
    EXPECT_EQ(block.left(8).toHex(), QByteArray("030000000c000000"));
    EXPECT_EQ(block.mid(4 + 40 + 4, 4).toHex(), QByteArray("50000000")); // Atr 80 travels as it is
    EXPECT_EQ(decodeTraceBlock(block), rows);
    // The text puts the distance before the command group, while the block has them the other way
    // round. Zone 0 and distance 0 are written as T0 and V0; a -1 leaves its place blank.
    // Coordinates do not appear in the text.
    EXPECT_EQ(traceText(rows), "\t12\tN\tZ3\t\t\t\t\r\n"
                               "\t13\t\t\tO20\tT5\tV120\tI7\tQ2\r\n" // 80: no letter
                               "\t14\tK\t\t\tT0\tV0\t\r\n");          // group 0: one TAB less
}

TEST(TraceClipboard, OnlyAWellFormedBlockIsATrace)
{
    const QByteArray good = encodeTraceBlock({ClipRow{1, 0, 0, 0, -1, 0, -1, -1, -1, -1}});
    // The index counts the 32-bit values behind the row count, so index 8 is at byte 4 + 4 * 8 =
    // 36. Writing through data() detaches the copy and leaves the good block unchanged.
    const auto withValue = [&](int index, int32_t v) {
        QByteArray b = good;
        qToLittleEndian<qint32>(v, reinterpret_cast<uchar*>(b.data()) + 4 + 4 * index);
        return b;
    };
    QByteArray tooMany = encodeTraceBlock(std::vector<ClipRow>(129, ClipRow{1, 0, 0, 0, -1, 0, -1, -1, -1, -1}));
    EXPECT_TRUE(decodeTraceBlock(encodeTraceBlock(std::vector<ClipRow>(128, ClipRow{}))));
    // First come blocks of the wrong size, then one row too many, then single values out of range:
    // a condition O must not be 15 or 31, for instance. Coordinates count 1/10000 of a minute, so
    // 108000001 is one more than 180 degrees (180 * 60 * 10000) and 54000001 one more than 90.
    for (const QByteArray& bad : {QByteArray(), QByteArray("\x01\x00\x00"), good.left(good.size() - 1), good + 'x',
                                  tooMany, withValue(0, 10000), withValue(0, -1), withValue(2, 16), withValue(3, 15),
                                  withValue(3, 31), withValue(4, 1000), withValue(4, -2), withValue(5, 1000),
                                  withValue(6, 32768), withValue(7, 100), withValue(8, 108000001),
                                  withValue(9, 54000001)})
        EXPECT_FALSE(decodeTraceBlock(bad)) << bad.toHex().toStdString();
}

TEST_F(TraceTest, CopyAndPasteCarryNumbersAndAskAboutWhatIsMissing)
{
    trace({{1, 1}, {2, 2}});
    sql("UPDATE trasy SET Z = 3, O = 20, IdePovelu = 5, Tarif = NULL, Vzd = NULL WHERE PorZ = 1");
    refreshAll();
    const std::vector<ClipRow> copied = currentTraceClip(dm);
    ASSERT_EQ(copied.size(), 2u);
    // The command group is copied by its number 7 and not by its key 5, as is the stop, so that
    // the rows mean the same in a database with other keys. The NULL zone and distance become -1.
    EXPECT_EQ(copied[0], (ClipRow{1, 0, 3, 20, -1, 7, -1, -1, -1, -1}));
    // Into a route of its own: empty stays empty.
    sql("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (2, 12, 2, 1)");
    refreshAll();
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 2));
    ASSERT_TRUE(pasteTrace(dm, copied));
    EXPECT_EQ(rows(2), "1@1 2@2");
    QSqlQuery q(dm.database());
    q.exec("SELECT Z, O, IdePovelu, Tarif, Vzd FROM trasy WHERE IdeSmeru = 2 AND PorZ = 1");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toInt(), 20);
    // The group number 7 has been turned back into the key 5 of this database.
    EXPECT_EQ(q.value(2).toInt(), 5);
    EXPECT_TRUE(q.value(3).isNull());
    EXPECT_TRUE(q.value(4).isNull());
    // A missing stop refuses the paste; missing conditions and groups are asked once each.
    std::vector<ClipRow> other = copied;
    other[1].stop = 77;
    EXPECT_FALSE(pasteTrace(dm, other));
    EXPECT_EQ(asker.texts.back(), "Trace is not possible paste. It contain nonexisting stop(-s).");
    other = copied;
    other[0].z = 9;
    other[1].z = 8;
    other[0].commandGroup = 99;
    other[1].commandGroup = 98;
    const size_t asked = asker.texts.size();
    ASSERT_TRUE(pasteTrace(dm, other));
    // Two rows lack a condition and two lack a group, yet there are two questions and not four.
    // When they are accepted, the missing numbers are stored as 0.
    EXPECT_EQ(asker.texts.size(), asked + 2);
    q.exec("SELECT Z, IdePovelu FROM trasy WHERE IdeSmeru = 2 ORDER BY PorZ");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 0); // the Standard group
    // No to the first of these questions gives up the whole paste.
    asker.replies.push_back(Reply::No);
    EXPECT_FALSE(pasteTrace(dm, other));
}

TEST_F(TraceTest, PastedAttributesKeepOnlyTheBitsTheFieldHas)
{
    // Block attribute -> stored Atr: the final, "C" and en-route bits stay, every other bit is dropped.
    const std::vector<std::pair<int32_t, int>> cases{{0x00, 0x00}, {0x10, 0x10}, {0x20, 0x20}, {0x40, 0x40},
                                                     {0x70, 0x70}, {0xFF, 0x70}, {0x8F, 0x00}, {0x51, 0x50},
                                                     {0x0F, 0x00}};
    std::vector<ClipRow> clip;
    for (const auto& [atr, kept] : cases)
        clip.push_back(ClipRow{1, atr, 0, 0, -1, 0, -1, -1, -1, -1});
    // Surplus attribute bits do not make a block malformed. It is accepted, and the stored value
    // is the attribute limited to 0x70: 0x51 becomes 0x50, 0x8F becomes 0.
    const auto block = decodeTraceBlock(encodeTraceBlock(clip));
    ASSERT_TRUE(block);
    ASSERT_TRUE(pasteTrace(dm, *block));
    QSqlQuery q(dm.database());
    ASSERT_TRUE(q.exec("SELECT Atr FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"));
    for (const auto& [atr, kept] : cases) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), kept) << "block attribute " << atr;
    }
    EXPECT_FALSE(q.next());
    // Copied again, the trace carries what it holds.
    refreshAll();
    const std::vector<ClipRow> copied = currentTraceClip(dm);
    ASSERT_EQ(copied.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(copied[i].atr, cases[i].second) << i;
}

// One text typed into a trace field and what becomes of it. The stored value is compared just for
// entries of kind Stored, and an empty message means that the message is not checked.
struct EntryCase {
    const char* field;
    const char* typed;
    FieldEntry::Kind kind;
    QVariant stored;
    const char* message = "";
};

class TraceEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(TraceEntry, TypedTextIsStoredIgnoredOrRefused)
{
    const EntryCase& c = GetParam();
    const FieldEntry e = traceFieldEntry(QString::fromLatin1(c.field), QString::fromUtf8(c.typed));
    EXPECT_EQ(e.kind, c.kind);
    if (c.kind == FieldEntry::Stored) {
        EXPECT_EQ(e.value, c.stored);
    }
    if (*c.message) {
        EXPECT_EQ(e.message, c.message);
    }
}

// An empty entry depends on the field: 0 for a condition or distance, NULL for a zone or
// coordinate. A zone or distance that is too large is ignored, while text that is not a plain
// number, such as "x1" or "-3", is refused. Conditions differ: a number out of range is refused
// with a message. A coordinate that cannot be read is ignored.
INSTANTIATE_TEST_SUITE_P(
    Fields, TraceEntry,
    ::testing::Values(
        EntryCase{"Z", "", FieldEntry::Stored, 0}, EntryCase{"Z", "5", FieldEntry::Stored, 5},
        EntryCase{"Z", "0", FieldEntry::Stored, 0},
        EntryCase{"Z", "20", FieldEntry::Refused, {}, "20it is invalid value.\rAllowed range is 1 to 15 or 0."},
        EntryCase{"O", "16", FieldEntry::Stored, 16}, EntryCase{"O", "30", FieldEntry::Stored, 30},
        EntryCase{"O", "5", FieldEntry::Refused, {}, "5it is invalid value.\rAllowed range is 16 to 30 or 0."},
        EntryCase{"Tarif", "", FieldEntry::Stored, QVariant()}, EntryCase{"Tarif", "999", FieldEntry::Stored, "999"},
        EntryCase{"Tarif", "1000", FieldEntry::Ignored, {}}, EntryCase{"Tarif2", "99", FieldEntry::Stored, "99"},
        EntryCase{"Tarif2", "100", FieldEntry::Ignored, {}}, EntryCase{"Tarif", "x1", FieldEntry::Refused, {}},
        EntryCase{"Vzd", "", FieldEntry::Stored, "0"}, EntryCase{"Vzd", "32767", FieldEntry::Stored, "32767"},
        EntryCase{"Vzd", "32768", FieldEntry::Ignored, {}}, EntryCase{"Vzd", "-3", FieldEntry::Refused, {}},
        EntryCase{"X", "", FieldEntry::Stored, QVariant()}, EntryCase{"X", "nonsense", FieldEntry::Ignored, {}},
        EntryCase{"Y", "95 0", FieldEntry::Ignored, {}}));

TEST_F(TraceTest, ShownTexts)
{
    trace({{1, 1}});
    std::map<QString, QVariant> row{{"CZST", 12}, {"ZST", "Main"}, {"Atr", 0x70}, {"Z", QVariant()}, {"O", 16},
                                    {"IdePovelu", QVariant()}, {"Linka", 7}, {"CCIL", 3}, {"CIL", "Zoo"}};
    // Stands in for a table row: a field missing from the map reads as NULL, as an empty column
    // would.
    const FieldValue value = [&](const QString& f) { return row.count(f) ? row[f] : QVariant(); };
    EXPECT_EQ(traceFieldText(dm, "ZST", value), "0012  Main");
    // The letters stand for the bits from high to low: K for 0x40, C for 0x20, N for 0x10.
    EXPECT_EQ(traceFieldText(dm, "Atr", value), "KCN");
    // NULL is shown like 0, both for a condition and for the command group, where it means the
    // Standard one.
    EXPECT_EQ(traceFieldText(dm, "Z", value), "0");
    EXPECT_EQ(traceFieldText(dm, "O", value), "16");
    EXPECT_EQ(traceFieldText(dm, "POVEL", value), "000 Standard");
    EXPECT_EQ(routeFieldText(dm, "Linka", value), "007");
    EXPECT_EQ(routeFieldText(dm, "CIL", value), "003 Zoo");
    setMaxLinka(dm, 9999);
    EXPECT_EQ(routeFieldText(dm, "Linka", value), "0007");
    EXPECT_EQ(routePickerText(dm, 1), "Stop1 - Centre");
}

TEST_F(RoutesTest, KeysAndUseInDutiesAreLookUps)
{
    sql("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (4, 12, 1, 1), (5, 12, 2, 1), (6, 13, 1, 1)");
    sql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 1)");
    sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (1, 1, 5, 1)");
    EXPECT_EQ(routeKey(dm, 12, 2), 5);
    // A route that does not exist gives key 0.
    EXPECT_EQ(routeKey(dm, 12, 3), 0);
    EXPECT_TRUE(routeUsedInDuties(dm, 5));
    EXPECT_FALSE(routeUsedInDuties(dm, 4));
    EXPECT_TRUE(lineUsedInDuties(dm, 12));
    EXPECT_FALSE(lineUsedInDuties(dm, 13));
    EXPECT_TRUE(anyDuty(dm));
    EXPECT_EQ(ridesOfRoute(dm, 5), (std::vector<std::pair<int, int>>{{1, 1}}));
    // The look-ups use indexes, not a scan of the rides or trace rows.
    QSqlQuery q(dm.database());
    // SQLite describes its plan in the fourth column, naming the index it chose. Without the index
    // the plan would be a scan and the name would be missing.
    ASSERT_TRUE(q.exec("EXPLAIN QUERY PLAN SELECT 1 FROM jizdy WHERE IdeSmeru = 5"));
    QString plan;
    while (q.next())
        plan += q.value(3).toString() + "\n";
    EXPECT_TRUE(plan.contains("jizdy_bysmer")) << plan.toStdString();
}

TEST_F(RoutesTest, FourDigitLinesFollowMaxLinka)
{
    dm.openAllTables();
    setMaxLinka(dm, 9999);
    EXPECT_EQ(dm.maxLinka, 9999);
    // An empty text means that the value is accepted. The limit changes while the table is open,
    // in both directions.
    EXPECT_TRUE(dm.TableSmery.valueError("Linka", 1234).isEmpty());
    setMaxLinka(dm, 999);
    EXPECT_FALSE(dm.TableSmery.valueError("Linka", 1234).isEmpty());
}

} // namespace

// ---- a route from the editor's rules to a data set and a text file ------------------------------------------------


namespace {

class RouteJourney : public test::RoutesDb {};

TEST_F(RouteJourney, BuiltCopiedAndReversedRouteTravelsUnchanged)
{
    dm.openAllTables();
    Table& r = dm.TableSmery;
    Table& t = dm.TableTrasy;
    // Built as the editor builds it: a new route, then its stops one by one.
    ASSERT_TRUE(r.append());
    r.setValue("Linka", 7);
    r.setValue("Smer", 1);
    r.setValue("Idecil", 2);
    r.setValue("CH", "Centrum");
    ASSERT_TRUE(r.post());
    // Posting the new route has already given it a first row without a stop. It is filled in here;
    // appending instead would leave that row empty.
    ASSERT_TRUE(t.locate("PorZ", 1));
    ASSERT_TRUE(t.edit());
    t.setValue("Idezast", 1);
    t.setValue("Vzd", "0");
    ASSERT_TRUE(t.post());
    for (int stop : {2, 3, 4}) {
        ASSERT_TRUE(insertTraceRow(dm, true));
        t.setValue("Idezast", stop);
        t.setValue("Vzd", QString::number(100 * stop));
        t.setValue("Tarif2", "4");
        ASSERT_TRUE(t.post());
    }
    // Adding stops has put the route back into edit, so it is posted once more.
    ASSERT_TRUE(r.post());
    // Copied into route 2, which is then reversed.
    const std::vector<ClipRow> clip = currentTraceClip(dm);
    ASSERT_TRUE(r.append());
    r.setValue("Linka", 7);
    r.setValue("Smer", 2);
    r.setValue("Idecil", 3);
    ASSERT_TRUE(pasteTrace(dm, decodeTraceBlock(encodeTraceBlock(clip)).value()));
    ASSERT_TRUE(r.post());
    // reverseTrace works on the current route, so route 2 is looked up by its key and made current
    // first.
    ASSERT_TRUE(positionOnRoute(dm, routeKey(dm, 7, 2)));
    reverseTrace(dm);
    ASSERT_TRUE(r.post());
    const std::vector<std::string> before = routes();
    ASSERT_EQ(before.size(), 2u);
    // Cleared first, so that a set flag after the check can come just from the check itself.
    dm.storno = false;
    checkRoutes(dm, -1);
    EXPECT_FALSE(dm.storno) << (asker.texts.empty() ? "" : asker.texts.back());
    // Through a data set and back.
    generate(path("j.zpd"));
    ASSERT_EQ(dm.generateResult, "\r") << (asker.texts.empty() ? "" : asker.texts.back());
    ASSERT_TRUE(read(path("j.zpd"), true));
    EXPECT_EQ(routes(), before);
    // Through both text forms and back.
    for (const char* name : {"j.sm", "j.txt"}) {
        exportTo(path(name));
        // Emptied before the import, so that what is compared afterwards can have come just from
        // the file.
        deleteAllRoutes(dm);
        import(path(name));
        EXPECT_EQ(routes(), before) << name;
    }
}

} // namespace
