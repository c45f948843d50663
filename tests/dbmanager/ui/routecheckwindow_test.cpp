// The routes editor's "Route check" with the real check: the first fault puts the editor on the faulty route and
// its trace grid on the faulty row before the message shows; a check of the masked line leaves the other lines
// out.
#include "dbmanager/core/routecheck.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/ui/formsmer.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

class RouteCheckWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.newDatabase();
        for (int i = 1; i <= 4; ++i)
            sql(QStringLiteral("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (%1, %2, 'Stop %1')").arg(i).arg(10 + i));
        sql("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 7, 'Centrum')");
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (1, 12, 1, 1), (2, 12, 2, 1), (3, 13, 1, 1)");
        // Route 12/2's third row has no stop; route 13/1 refers to a condition nobody defined.
        for (int r = 1; r <= 3; ++r)
            for (int p = 1; p <= 4; ++p)
                sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Z, O, Vzd, IdePovelu) "
                                   "VALUES (%1, %2, %3, 0, %4, 0, '0', 0)")
                        .arg(r)
                        .arg(p)
                        .arg(r == 2 && p == 3 ? QString("NULL") : QString::number(p))
                        .arg(r == 3 ? 5 : 0));
        dm.openAllTables();
        dm.nextRouteKey = 4;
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

TEST_F(RouteCheckWindow, FirstFaultShownOnItsTraceRow)
{
    TFormSmer w(dm);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    dm.TableSmery.first();

    std::string shownAt;
    asker.onAsk = [&] {
        auto* grid = w.findChild<QTableView*>("DBGrid1");
        shownAt = dm.TableSmery.value("Linka").toString().toStdString() + "/" +
                  dm.TableSmery.value("Smer").toString().toStdString() + "/" +
                  dm.TableTrasy.value("PorZ").toString().toStdString() + " row " +
                  std::to_string(grid ? grid->currentIndex().row() : -1);
        test::saveShot(w, QStringLiteral("routecheck"));
    };
    w.MenuKontrolaSmeruClick();
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Refer to undefined stop!"});
    EXPECT_EQ(shownAt, "12/2/3 row 2");
}

TEST_F(RouteCheckWindow, TheMaskedLineAlone)
{
    sql("UPDATE trasy SET Idezast = 3 WHERE IdeSmeru = 2 AND PorZ = 3");
    for (Table* t : dm.allTables())
        t->refresh();
    TFormSmer w(dm);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Line 12 is sound; line 13's fault is not looked at.
    dm.storno = false;
    checkRoutes(dm, 12);
    EXPECT_FALSE(dm.storno);
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(dm.TableSmery.recordCount(), 2);
    checkRoutes(dm, -1);
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Refer to undefined condition!"});
}

} // namespace
