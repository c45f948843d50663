/*
 * Starts the main window without a document, checks its bare caption, the LabelNotReady text and
 * that no caption is cut off, and then expects close() to succeed without any question.
 */
#include "outer/ui/formmain.h"
#include "support/captionfit.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

TEST(gKEZO0Smoke, MainWindowSaysItIsNotReadyAndCloses)
{
    auto* w = new TFormMAIN;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("gKEZO0"));
    auto* line = w->findChild<QLabel*>(QStringLiteral("LabelNotReady"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().contains(QStringLiteral("gKEZO0")));
    EXPECT_EQ(kezo::test::cutCaptionsText(*w), "");
    kezo::test::saveShot(*w, QStringLiteral("gkezo0-start"));
    EXPECT_TRUE(w->close());
    delete w;
}
