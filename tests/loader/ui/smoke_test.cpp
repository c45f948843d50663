/*
 * Shows a main window with default options and checks its title and that it closes.
 */
#include "loader/ui/fmkzloader.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(KZLoaderSmoke, MainWindowShowsTitleAndCloses)
{
    auto* w = new TfmKZLoader;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("KZLoader 3.65"));
    EXPECT_TRUE(w->close());
    delete w;
}
