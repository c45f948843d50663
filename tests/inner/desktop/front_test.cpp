// gKEZO1 on a desktop with a window manager, with the program's own message boxes: the questions of an editor
// window belong to the main window, and the manager hands the front to a box's owner when it closes.
#include "common/ui/fontgrid.h"
#include "common/ui/formedfont.h"
#include "common/ui/formfm.h"
#include "inner/ui/formedzast.h"
#include "inner/ui/formmain.h"
#include "support/desktop.h"
#include "support/modal.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Once an editor's question is answered, the editor has the front again: the manager hands it no other window of
// the program in between, early or late, and the editor stays open until the user clicks the main window, which
// is its leave and closes it. `ask` puts the question and returns once it is answered.
void expectTheEditorKeepsTheFront(TFormMAIN& main, TFormEdItem* editor, const std::function<void()>& ask)
{
    int mainActivations = 0;
    test::EventCounter activations(&main, QEvent::WindowActivate, mainActivations);
    ask();
    ASSERT_TRUE(test::waitActive(editor));
    test::settle(); // a late hand-over to the main window would come within a moment
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), editor);
    EXPECT_EQ(mainActivations, 0);
    ASSERT_TRUE(test::clickInto(main));
    EXPECT_TRUE(QTest::qWaitFor([editor] { return !editor->isVisible(); }, 30000));
    EXPECT_TRUE(test::waitActive(&main));
}

// The stops editor asks before its text page takes a stop written in the mnemo language.
TEST(DesktopFront, TheStopsEditorHasTheFrontAgainAfterItsQuestion)
{
    TFormMAIN main;
    main.show();
    ASSERT_TRUE(test::toFront(main));
    main.panel().window(WinStop).Paused = 0; // a panel whose stops window runs
    main.PopMenuEditClick(ItemKind::Stops);
    auto* editor = main.findChild<TFormEdItem*>("FormEdZAST");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(test::waitActive(editor));
    editor->ShowRecord(3, std::string("\xE3" "A\x0A" "B\x0D"));
    auto* pages = editor->findChild<QTabWidget*>("PageControl1");
    ASSERT_EQ(pages->currentIndex(), 1);
    expectTheEditorKeepsTheFront(main, editor, [&] {
        QString question;
        test::answerBox(QMessageBox::No, &question);
        pages->setCurrentIndex(0);
        EXPECT_TRUE(question.startsWith(QString::fromUtf8("Textová editaci poruší")));
    });
}

// The lines editor: a line typed and stored, then deleted after its question.
TEST(DesktopFront, TheLinesEditorHasTheFrontAgainAfterItsDeleteQuestion)
{
    TFormMAIN main;
    main.show();
    ASSERT_TRUE(test::toFront(main));
    test::onModal("FormEdFONT", [](QWidget* w) { w->close(); }); // New shows the font editor first
    main.MenuNovyClick();
    main.PopMenuEditClick(ItemKind::Lines);
    auto* editor = main.findChild<TFormEdItem*>("FormEdLINKA");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(test::waitActive(editor));
    auto* number = editor->findChild<QLineEdit*>("EditN");
    number->setFocus();
    QTest::keyClicks(number, "12");
    auto* text = editor->findChild<QLineEdit*>("Edit1");
    text->setFocus();
    QTest::keyClicks(text, "CENTRUM");
    QTest::mouseClick(editor->findChild<QPushButton*>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(main.panel().LINKY.count(), 1);
    expectTheEditorKeepsTheFront(main, editor, [&] {
        QString question;
        test::answerBox(QMessageBox::Yes, &question);
        editor->findChild<QAction*>("MenuVymazatJednu")->trigger();
        EXPECT_TRUE(question.startsWith(QString::fromUtf8("Skutečně vymazat")));
        EXPECT_EQ(main.panel().LINKY.count(), 0);
    });
}

// The font manager closes itself when the user turns to another program: that program keeps the front and the
// keyboard, whether the user clicked into it or a taskbar activated it.
TEST(DesktopFront, AManagerLeftForAnotherProgramLeavesThatProgramInFront)
{
    for (const bool taskbar : {false, true}) {
        SCOPED_TRACE(taskbar ? "activated as a taskbar does" : "clicked");
        test::OtherProgram other;
        ASSERT_TRUE(other.start());
        TFormMAIN main;
        main.show();
        ASSERT_TRUE(test::toFront(main));
        test::onModal("FormEdFONT", [](QWidget* w) { w->close(); }); // New shows the font editor first
        main.MenuNovyClick();
        // Tools > Font editor: a dot changed and stored, then the editor's font manager.
        main.findChild<QAction*>("MenuEdFONT")->trigger();
        auto* editor = main.findChild<TFormEdFONT*>("FormEdFONT");
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(test::waitActive(editor));
        QTest::mouseClick(editor->DrawGrid1, Qt::LeftButton, {}, editor->DrawGrid1->cellCentre(1, 1));
        QTest::mouseClick(editor->ButtonUloz, Qt::LeftButton);
        ASSERT_TRUE(editor->MenuFM->isEnabled());
        int editorKeys = 0;
        test::EventCounter keys(editor, QEvent::KeyPress, editorKeys);
        bool turned = false;
        test::onModal("FormFM", [&](QWidget* fm) {
            ASSERT_TRUE(test::waitActive(fm));
            turned = taskbar ? other.activateAsTaskbar() : other.click();
            if (!QTest::qWaitFor([fm] { return !fm->isVisible(); }, 30000))
                fm->close(); // the test goes on to tell
        });
        editor->MenuFM->trigger();
        ASSERT_TRUE(turned);
        EXPECT_FALSE(editor->manager()->isVisible());
        other.expectItKeepsTheFront(editorKeys);
    }
}

} // namespace
