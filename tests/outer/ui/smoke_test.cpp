#include "outer/ui/formmain.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(gKEZO0Smoke, MainWindowShowsTitleAndCloses)
{
    auto* w = new TFormMAIN;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("gKEZO0"));
    EXPECT_TRUE(w->close());
    delete w;
}
