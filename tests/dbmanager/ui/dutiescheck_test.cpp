// The duties editor's "Time table check" with the real check: the first fault puts the three grids on the
// faulty time, the message follows with the times grid focused.
#include "dbmanager/core/duties.h"
#include "dbmanager/core/timetablecheck.h"
#include "dbmanager/ui/formsluzby.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// One route of three stops is run by duty 40 with a single ride and by duty 41 with two. The fault
// sits in the last ride, so the check has to move all three grids away from their first rows to
// show it.
class DutiesCheckWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.newDatabase();
        sql("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 7, 'Centrum')");
        for (int i = 1; i <= 3; ++i)
            sql(QStringLiteral("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (%1, %2, 'Stop %1')").arg(i).arg(10 + i));
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (1, 12, 3, 'Sever', 1, 3)");
        for (int p = 1; p <= 3; ++p)
            sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (1, %1, %1)").arg(p));
        sql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 40), (2, 41)");
        // Rides 1 and 2 rise by a few minutes at a time. Ride 3 also rises, but goes from 08:00 to
        // 10:10 in one step, and that gap is what the check reports.
        const char* times[][3] = {{"06:00", "06:05", "06:09"}, {"07:00", "07:02", "07:03"}, {"08:00", "10:10", "10:11"}};
        const int duty[] = {1, 2, 2};
        for (int r = 0; r < 3; ++r) {
            // PorJ starts again in each duty: r = 0 is ride 1 of the first duty, r = 1 and 2 are
            // rides 1 and 2 of the second. IdeJizdy simply runs on as r + 1.
            sql(QStringLiteral("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (%1, %2, 1, %3, 1)")
                    .arg(duty[r])
                    .arg(r == 0 ? 1 : r)
                    .arg(r + 1));
            for (int p = 0; p < 3; ++p)
                sql(QStringLiteral("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (%1, %2, '%3')")
                        .arg(r + 1)
                        .arg(p + 1)
                        .arg(times[r][p]));
        }
        // The keys were given out by plain SQL, so the counters are moved past the two duties and
        // three rides by hand.
        dm.nextDutyKey = 3;
        dm.nextRideKey = 4;
        for (Table* t : dm.allTables())
            t->refresh();
    }
    void sql(const QString& s)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }

    QTemporaryDir dir;
    TDataMod dm;
    test::ScriptedAsker asker;
};

TEST_F(DutiesCheckWindow, FirstFaultShownOnItsTimeRow)
{
    TFormSluzby::Services services;
    services.checkTimeTable = [this](int number) { checkTimeTable(dm, number); };
    TFormSluzby w(dm, services);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    dm.TableSluzby.first();

    std::string shownAt;
    // The cursor positions are taken while the message is being asked, which is the moment the
    // user would see them.
    asker.onAsk = [&] {
        auto* times = w.findChild<QTableView*>("DBGrid2");
        shownAt = dm.TableSluzby.value("Sluzba").toString().toStdString() + "/" +
                  dm.TableJizdy.value("PorJ").toString().toStdString() + "/" +
                  dm.TableCasy.value("PorZ").toString().toStdString() + " row " +
                  std::to_string(times->currentIndex().row()) + (times->hasFocus() ? " focused" : "");
        test::saveShot(w, QStringLiteral("dutiescheck"));
    };
    auto* check = w.findChild<QAction*>("MenuKontrolaJizd");
    ASSERT_NE(check, nullptr);
    check->trigger();
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Incorrect time sequence!\r(08:00,  10:10)"});
    // Duty 41, ride 2, PorZ 2; the grid counts its rows from zero, hence row 1.
    EXPECT_EQ(shownAt, "41/2/2 row 1 focused");
    EXPECT_TRUE(dm.storno);
    EXPECT_FALSE(dm.working);
}

} // namespace
