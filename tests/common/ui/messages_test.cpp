/*
 * Checks the message box, the Windows-1250 conversions and the recent-files list. showMessage
 * returns only once its box is answered, so a box test first queues a zero timer; its handler runs
 * in the box's own event loop, reads the box and clicks a button.
 */
#include "common/ui/messages.h"
#include "common/ui/qtext.h"
#include "common/ui/settings.h"
#include "support/captionfit.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;

TEST(Messages, BoxIsCaptionedPlainAndBreaksAtCr)
{
    QString caption, text;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                caption = box->windowTitle();
                text = box->text();
                format = box->textFormat();
                box->button(QMessageBox::No)->click();
            }
        }
    });
    // The tags must come back as plain characters and the "\r" as "\n".
    const Reply r = showMessage(nullptr, "gKEZO1", "Soubor <b>a</b> existuje.\rPřepsat?", Buttons::YesNo,
                                Severity::Question);
    EXPECT_EQ(r, Reply::No);
    EXPECT_EQ(caption, "gKEZO1");
    EXPECT_EQ(text, QString::fromUtf8("Soubor <b>a</b> existuje.\nPřepsat?"));
    EXPECT_EQ(format, Qt::PlainText);
}

TEST(Messages, ShortMessageLeavesRoomForTheWholeCaption)
{
    // If the timer finds no box, this start value stays and fails the comparison with "".
    std::string cut = "no box";
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                cut = kezo::test::cutCaptionsText(*box);
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    showMessage(nullptr, "KZLoader 3.65", "Bad format", Buttons::Ok, Severity::Error);
    EXPECT_EQ(cut, "");
}

TEST(QText, Windows1250AtTheEdge)
{
    EXPECT_EQ(fromCp1250("\x8a\x9e\xe8"), QString::fromUtf8("Šžč"));
    // The literal is split because "\xd8e" would read the e as a further hex digit.
    EXPECT_EQ(toCp1250(QString::fromUtf8("Řeka")), std::string("\xd8" "eka"));
}

TEST(Settings, RecentFilesKeepFiveNewestFirst)
{
    QStringList files;
    // After "f" the list is f, e, d, c, b, with "a" dropped; the second "c" moves to the front
    // instead of appearing twice.
    for (const char* f : {"a", "b", "c", "d", "e", "f", "c"})
        files = pushRecentFile(files, f);
    EXPECT_EQ(files, (QStringList{"c", "f", "e", "d", "b"}));
}
