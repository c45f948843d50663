/*
 * Tests the dialog that asks whether to overwrite and answers with a number from 1 to 5, alone and
 * plugged into MessageBoxAsker. Ask returns only when the dialog is answered, so each test first
 * queues an action with whenShown, which then runs while the dialog is open. Texts, buttons and
 * answers share one order, and closing the dialog counts as answer 3.
 */
#include "common/ui/overwritequestion.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kezo;

namespace {

// Text i - 1 belongs to the button named "Button" plus i and to answer i, so this order must not
// change alone.
const std::array<QString, 5> kTexts = {QString::fromUtf8("Přepsat"), QString::fromUtf8("Přeskočit"),
                                       QStringLiteral("Storno"), QString::fromUtf8("Přepsat vše"),
                                       QString::fromUtf8("Přeskočit vše")};

// Runs `act` on the dialog once it is shown.
void whenShown(std::function<void(OverwriteQuestion&)> act)
{
    // Call this before Ask, once for each Ask: the timer fires a single time, in the dialog's
    // event loop. The action is copied into it, but what the action holds by reference must
    // outlive that Ask.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<OverwriteQuestion*>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
    });
}

} // namespace

TEST(OverwriteQuestion, EachButtonGivesItsAnswer)
{
    for (int i = 1; i <= 5; ++i) {
        OverwriteQuestion q("gKEZO1", kTexts);
        whenShown([i](OverwriteQuestion& d) {
            auto* b = d.findChild<QPushButton*>(QStringLiteral("Button%1").arg(i));
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(q.Ask(QStringLiteral("x")), i);
        EXPECT_EQ(q.Buttons[size_t(i - 1)]->text(), kTexts[size_t(i - 1)]);
    }
}

TEST(OverwriteQuestion, EscAndClosingGiveStorno)
{
    OverwriteQuestion q("gKEZO1", kTexts);
    whenShown([](OverwriteQuestion& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_EQ(q.Ask(QStringLiteral("x")), 3);
    // The same dialog object is asked a second time, so an answered dialog must be usable again.
    whenShown([](OverwriteQuestion& d) { d.close(); });
    EXPECT_EQ(q.Ask(QStringLiteral("x")), 3);
}

TEST(OverwriteQuestion, TextSplitsAtTheFirstBreakAndDialogIsCentred)
{
    QMainWindow main;
    main.setGeometry(100, 100, 801, 601);
    main.show();
    OverwriteQuestion q("gKEZO1", kTexts, &main);
    EXPECT_EQ(q.objectName(), "FormHlas");
    EXPECT_EQ(q.windowTitle(), "gKEZO1");
    QString l1, l2;
    QPoint centre, mainCentre;
    // Label texts and positions are read while the dialog is still open, before the click ends
    // Ask.
    whenShown([&](OverwriteQuestion& d) {
        l1 = d.Label1->text();
        l2 = d.Label2->text();
        centre = d.frameGeometry().center();
        mainCentre = main.frameGeometry().center();
        d.Buttons[1]->click();
    });
    // Only the first "\r" splits: the space before it stays in the first label and the second "\r"
    // in the second label.
    EXPECT_EQ(q.Ask(QString::fromUtf8("Zastávka 0005 již existuje! \rPřepsat ji?\rdál")), 2);
    EXPECT_EQ(l1, QString::fromUtf8("Zastávka 0005 již existuje! "));
    EXPECT_EQ(l2, QString::fromUtf8("Přepsat ji?\rdál"));
    // The distance is the x and y differences added; 2 leaves room for rounding with the odd
    // window size.
    EXPECT_LE((centre - mainCentre).manhattanLength(), 2);

    whenShown([&](OverwriteQuestion& d) {
        l1 = d.Label1->text();
        l2 = d.Label2->text();
        d.Buttons[0]->click();
    });
    // Without a break the whole text goes to the first label, and the second must lose the text of
    // the question before.
    EXPECT_EQ(q.Ask(QStringLiteral("<b>one line</b>")), 1);
    EXPECT_EQ(l1, "<b>one line</b>");
    EXPECT_TRUE(l2.isEmpty());
    EXPECT_EQ(q.Label1->textFormat(), Qt::PlainText);
}

TEST(OverwriteQuestion, PlugsIntoTheMessageBoxAsker)
{
    MessageBoxAsker asker("gKEZO1");
    asker.setOverwriteDialog(overwriteQuestionDialog(kTexts));
    const std::pair<int, OverwriteReply> cases[] = {{1, OverwriteReply::Overwrite}, {2, OverwriteReply::Skip},
                                                    {3, OverwriteReply::Storno}, {4, OverwriteReply::OverwriteAll},
                                                    {5, OverwriteReply::SkipAll}};
    for (const auto& [button, reply] : cases) {
        QString l2;
        // `button = button` makes a plain copy, because a structured binding cannot be captured
        // directly before C++20.
        whenShown([&, button = button](OverwriteQuestion& d) {
            l2 = d.Label2->text();
            d.Buttons[size_t(button - 1)]->click();
        });
        EXPECT_EQ(asker.askOverwrite("Linka 001 již existuje! \rPřepsat ji?"), reply);
        EXPECT_EQ(l2, QString::fromUtf8("Přepsat ji?"));
    }
}
