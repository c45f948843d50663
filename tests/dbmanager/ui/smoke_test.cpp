#include "dbmanager/ui/formdkezo.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(dKEZOSmoke, MainWindowShowsTitleAndCloses)
{
    auto* w = new TFormDKezo;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("dKEZO"));
    EXPECT_TRUE(w->close());
    delete w;
}
