/*
 * Shows a main window made without arguments, checks its title, its LabelNotReady text and that no
 * caption is cut, then closes it. The window must outlive close(), since the test deletes it
 * itself.
 */
#include "simulator/ui/formmain.h"
#include "support/captionfit.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

TEST(KEZSmoke, MainWindowSaysItIsNotReadyAndCloses)
{
    auto* w = new TFormMAIN;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("KEZ"));
    auto* line = w->findChild<QLabel*>(QStringLiteral("LabelNotReady"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().contains(QStringLiteral("KEZ")));
    EXPECT_EQ(kezo::test::cutCaptionsText(*w), "");
    kezo::test::saveShot(*w, QStringLiteral("kez-start"));
    EXPECT_TRUE(w->close());
    delete w;
}
