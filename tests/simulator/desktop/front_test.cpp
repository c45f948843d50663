// KEZ on a desktop with a window manager: its font editor is modal over the frame, and the font manager is a box
// over the editor.
#include "common/ui/fontgrid.h"
#include "common/ui/formedfont.h"
#include "common/ui/formfm.h"
#include "simulator/ui/form210.h"
#include "simulator/ui/fonts210.h"
#include "simulator/ui/formmain.h"
#include "support/desktop.h"
#include "support/modal.h"
#include "support/scriptedasker.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;

namespace {

// The font manager closes itself when the user turns to another program, here from a taskbar, as the frame fills
// the screen: that program keeps the front and the keyboard.
TEST(KezDesktopFront, AManagerLeftForAnotherProgramLeavesThatProgramInFront)
{
    test::OtherProgram other;
    ASSERT_TRUE(other.start());
    test::ScriptedAsker asker;
    TFormMAIN frame(nullptr, &asker);
    frame.show();
    ASSERT_TRUE(test::toFront(frame));
    ASSERT_TRUE(frame.panelSet().createPanel({1, 5, 16, 120}));
    auto* panel = dynamic_cast<TForm210*>(frame.panelSet().slot(1).Panel);
    ASSERT_NE(panel, nullptr);
    TFormEdFONT& editor = frame.fontEditor().editor();
    bool checked = false;
    test::onModal("FormEdFONT", [&](QWidget*) {
        EXPECT_TRUE(test::waitActive(&editor));
        QTest::mouseClick(editor.DrawGrid1, Qt::LeftButton, {}, editor.DrawGrid1->cellCentre(1, 1));
        QTest::mouseClick(editor.ButtonUloz, Qt::LeftButton);
        EXPECT_TRUE(editor.MenuFM->isEnabled());
        int editorKeys = 0;
        test::EventCounter keys(&editor, QEvent::KeyPress, editorKeys);
        bool turned = false;
        test::onModal("FormFM", [&](QWidget* fm) {
            EXPECT_TRUE(test::waitActive(fm));
            turned = other.activateAsTaskbar();
            if (!QTest::qWaitFor([fm] { return !fm->isVisible(); }, 30000))
                fm->close(); // the test goes on to tell
        });
        editor.MenuFM->trigger();
        EXPECT_TRUE(turned);
        EXPECT_FALSE(editor.manager()->isVisible());
        other.expectItKeepsTheFront(editorKeys);
        checked = true;
        editor.close();
    });
    panel->PopMenuEdFontuClick();
    EXPECT_TRUE(checked);
    frame.stopTimer();
}

} // namespace
