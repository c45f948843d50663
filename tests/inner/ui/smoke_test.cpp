#include "inner/ui/formmain.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(gKEZO1Smoke, MainWindowShowsTitleAndCloses)
{
    auto* w = new TFormMAIN;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("gKEZO1"));
    EXPECT_TRUE(w->close());
    delete w;
}
