// gKEZO1 on a desktop with a window manager, with the program's own message boxes: the questions of an editor
// window belong to the main window, and the manager hands the front to that owner when one closes.
#include "inner/ui/formedzast.h"
#include "inner/ui/formmain.h"
#include "support/modal.h"

#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::inner;

namespace {

// The stops editor asks before its text page takes a stop written in the mnemo language; answered, the editor has
// the front again, so that the user's turn to another window is its leave, which closes it.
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
    QString question;
    test::answerBox(QMessageBox::No, &question);
    pages->setCurrentIndex(0);
    EXPECT_TRUE(question.startsWith(QString::fromUtf8("Textová editaci poruší")));
    EXPECT_TRUE(test::waitActive(editor));
    EXPECT_TRUE(test::toFront(main));
    EXPECT_TRUE(QTest::qWaitFor([editor] { return !editor->isVisible(); }, 30000));
}

} // namespace
