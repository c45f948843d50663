/*
 * These tests drive the real main window, its stop editor and its dialogs, and check titles,
 * caption fit, window placement and shutdown. The Opened fixture writes a small panel image to a
 * temporary directory and opens it again through the window, so its tests start from a document
 * that has passed through the file format. Caption checks go through cut(), after waitForLayout()
 * where a page or document change can still move widgets. The EditorPlace test needs no window and
 * checks the position arithmetic alone.
 */
#include "common/ui/editorplace.h"
#include "inner/core/panelimage.h"
#include "inner/ui/formkonf.h"
#include "inner/ui/formmain.h"
#include "inner/ui/formvolby.h"
#include "support/captionfit.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace kezo;
using namespace kezo::inner;

TEST(gKEZO1Smoke, MainWindowShowsTitleAndCloses)
{
    // The test deletes the window itself, so close() must leave the object alive.
    auto* w = new TFormMAIN;
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("gKEZO1"));
    EXPECT_TRUE(w->close());
    delete w;
}

namespace {

// Returns the captions that do not fit, one per line, and an empty string when all fit. Comparing
// with "" therefore makes a failed check print the captions at fault.
std::string cut(QWidget& window)
{
    return (kezo::test::cutCaptions(window) + kezo::test::cutGroupAndTabCaptions(window))
        .join(QLatin1Char('\n'))
        .toStdString();
}

// Waits for the window's layout to settle, as a user sees it, so that every caption fits; a layout pass a moment
// later still comes before the captions are checked.
void waitForLayout(QWidget& window)
{
    kezo::test::waitUntil([&] { return cut(window).empty(); });
    kezo::test::settle();
}

// The main window at its start size with a document of stops only (so that the stop editor may open).
struct Opened : testing::Test {
    QTemporaryDir dir;
    // The window keeps a pointer to this asker, so it is declared before `w` and outlives it.
    kezo::test::ScriptedAsker asker;
    std::unique_ptr<TFormMAIN> w;
    // Owned by the main window as its Qt parent, so it must not be used once `w` is reset.
    QWidget* editor = nullptr;

    void SetUp() override
    {
        // The settings are emptied before the window is constructed, otherwise values left by an
        // earlier run could change its start state.
        QStandardPaths::setTestModeEnabled(true);
        QSettings("Kezo", "gKEZO1").clear();
        auto doc = std::make_unique<PanelDatabase>();
        for (int c = 32; c < 128; ++c)
            doc->Fonts[3][size_t(c)].reset(5, 8);
        // the first stop fits the TEXT page, the second needs the MNEMO page
        doc->ZASTAVKY.insert("0005", "\xE3\xB1Hlavni nadrazi\r");
        doc->ZASTAVKY.insert("0006", "Namesti\nMiru\nKonecna\r");
        const QString file = dir.filePath("panel.hex");
        ASSERT_TRUE(WritePanelImage(*doc, file.toStdString(), ImageContainer::IntelHex, asker));
        w = std::make_unique<TFormMAIN>();
        w->setAsker(&asker);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_EQ(cut(*w), "");
        kezo::test::saveShot(*w, QStringLiteral("gkezo1-start"));
        ASSERT_TRUE(w->OpenPanelDatabase(file));
    }
    void TearDown() override
    {
        // The window goes first, so that the clearing below also removes anything it stores while
        // closing.
        w.reset();
        QSettings("Kezo", "gKEZO1").clear();
    }
    void showStopEditor()
    {
        // Goes through the menu action as a user would; the editor is looked up only after the
        // trigger.
        w->findChild<QAction*>(QStringLiteral("MenuEdZAST"))->trigger();
        editor = w->findChild<QWidget*>(QStringLiteral("FormEdZAST"));
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    }
};

} // namespace

TEST_F(Opened, EveryCaptionFitsAtStartSize)
{
    waitForLayout(*w);
    EXPECT_EQ(cut(*w), "");
    kezo::test::saveShot(*w, QStringLiteral("gkezo1-open"));
    showStopEditor();
    EXPECT_EQ(cut(*editor), "");
    kezo::test::saveShot(*editor, QStringLiteral("gkezo1-zast-text"));

    // the grid was hidden at activation: five rows still fill it
    editor->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    waitForLayout(*editor);
    EXPECT_EQ(cut(*editor), "");
    kezo::test::saveShot(*editor, QStringLiteral("gkezo1-zast-mnemo"));
    auto* grid = editor->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
    // Five rows share the grid's height less 8 pixels: a height of 208 gives rows of 40. One pixel
    // of tolerance absorbs rounding. The wait only gives the resize time; the check after it
    // decides the result.
    kezo::test::waitUntil([&] { return std::abs(grid->rowHeight(0) - (grid->height() - 8) / 5) <= 1; });
    EXPECT_NEAR(grid->rowHeight(0), (grid->height() - 8) / 5, 1);
}

TEST_F(Opened, DialogCaptionsFitAtStartSize)
{
    for (QWidget* dialog : {static_cast<QWidget*>(w->formKonf()), static_cast<QWidget*>(w->formVolby())}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(cut(*dialog), "") << dialog->objectName().toStdString();
        kezo::test::saveShot(*dialog, QStringLiteral("gkezo1-") + dialog->objectName());
        // every page of the configuration dialog
        if (auto* pages = dialog->findChild<QTabWidget*>())
            for (int i = 1; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                waitForLayout(*dialog);
                EXPECT_EQ(cut(*dialog), "") << pages->tabText(i).toStdString();
                kezo::test::saveShot(*dialog, QStringLiteral("gkezo1-%1-%2").arg(dialog->objectName()).arg(i));
            }
        dialog->hide();
    }
}

TEST_F(Opened, StopEditorStandsOverTheMainWindow)
{
    // The move comes before the editor opens, because the expected place is worked out from the
    // main window's new position.
    w->move(40, 30);
    showStopEditor();
    EXPECT_EQ(editor->parentWidget(), w.get());
    const QRect main = w->frameGeometry();
    const QRect ed = editor->frameGeometry();
    EXPECT_EQ(ed.left(), main.left() + (main.width() - ed.width()) / 2);
    // The editor's bottom edge ends 3 pixels above the status bar.
    EXPECT_EQ(ed.top(), main.top() + main.height() - ed.height() - w->statusBar()->height() - 3);
    EXPECT_TRUE(main.contains(ed));
}

TEST(EditorPlace, CentredAboveTheStatusBarAndKeptOnTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        QRect main;
        QSize editor;
        QPoint at;
    } cases[] = {
        {{100, 50, 800, 560}, {580, 270}, {210, 50 + 560 - 270 - 20 - 3}},
        {{0, 0, 400, 300}, {580, 400}, {0, 0}},            // larger than the main window at the screen's corner
        {{1000, 900, 800, 560}, {580, 270}, {700, 754}},   // main window partly off the screen
    };
    // In the first case left is 100 + (800 - 580) / 2 = 210. In the third the unclamped place is
    // (1110, 1167), and the screen limits it to 1280 - 580 = 700 and 1024 - 270 = 754.
    for (const Case& c : cases)
        EXPECT_EQ(editorPosition(c.main, c.editor, 20, screen), c.at) << c.main.x();
    // An empty screen rectangle turns the clamping off, so negative results stay: (400 - 580) / 2
    // = -90 and 300 - 400 - 20 - 3 = -123.
    EXPECT_EQ(editorPosition({0, 0, 400, 300}, {580, 400}, 20, QRect()), QPoint(-90, -123)); // no screen known
}

TEST_F(Opened, KonecClosesTheEditorsAndEndsTheProgram)
{
    showStopEditor();
    w->findChild<QAction*>(QStringLiteral("MenuKonec"))->trigger();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(editor->isVisible());
    // Qt's top-level list also holds dialogs that have a parent, so a forgotten open dialog would
    // be named here.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString();
}
