/*
 * Opens the main window with its settings redirected to a temporary directory and follows it from
 * show to close.
 */
#include "dbmanager/ui/formdkezo.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(dKEZOSmoke, MainWindowShowsTitleAndCloses)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    auto* w = new TFormDKezo;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("dKEZO"));
    EXPECT_TRUE(w->workDirError().empty());
    EXPECT_TRUE(QDir(w->workDir()).exists());
    // Closing must remove the work directory while the window object still exists.
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(QDir(w->workDir()).exists());
    delete w;
}
