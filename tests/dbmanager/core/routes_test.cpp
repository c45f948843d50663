#include "dbmanager/core/datamod.h"
#include "dbmanager/core/routes.h"
#include "support/scriptedasker.h"
#include "support/scriptedcheck.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

struct QtApp : ::testing::Environment {
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "dkezo_core_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtApp);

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
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.setCheckDialog(&check);
        dm.newDatabase();
    }
    void sql(const QString& statement)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
    }

    QTemporaryDir dir;
    test::ScriptedAsker asker;
    test::ScriptedCheck check;
    TDataMod dm;
};

TEST_F(RoutesTest, KeysAndUseInDutiesAreLookUps)
{
    sql("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (4, 12, 1, 1), (5, 12, 2, 1), (6, 13, 1, 1)");
    sql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 1)");
    sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (1, 1, 5, 1)");
    EXPECT_EQ(routeKey(dm, 12, 2), 5);
    EXPECT_EQ(routeKey(dm, 12, 3), 0);
    EXPECT_TRUE(routeUsedInDuties(dm, 5));
    EXPECT_FALSE(routeUsedInDuties(dm, 4));
    EXPECT_TRUE(lineUsedInDuties(dm, 12));
    EXPECT_FALSE(lineUsedInDuties(dm, 13));
    EXPECT_TRUE(anyDuty(dm));
    EXPECT_EQ(ridesOfRoute(dm, 5), (std::vector<std::pair<int, int>>{{1, 1}}));
    // The look-ups use indexes, not a scan of the rides or trace rows.
    QSqlQuery q(dm.database());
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
    EXPECT_TRUE(dm.TableSmery.valueError("Linka", 1234).isEmpty());
    setMaxLinka(dm, 999);
    EXPECT_FALSE(dm.TableSmery.valueError("Linka", 1234).isEmpty());
}

} // namespace
