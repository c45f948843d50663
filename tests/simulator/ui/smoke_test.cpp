#include "simulator/ui/formmain.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(KEZSmoke, MainWindowShowsTitleAndCloses)
{
    auto* w = new TFormMAIN;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("KEZ"));
    EXPECT_TRUE(w->close());
    delete w;
}
