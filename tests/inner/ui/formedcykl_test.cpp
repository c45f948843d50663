/*
 * Drives the cycle editor through its own widgets and menu actions, then checks the panel
 * database, the grid cells and the questions it raised. A new database, host and scripted asker
 * are made for each test and shared with the form, which writes cycle halves straight into the
 * database. Widgets are found by object name, so a renamed one shows up as a failed lookup at run
 * time and not as a build error. A step and side are selected first, because the edit boxes act on
 * the selected half.
 */
#include "inner/ui/formedcykl.h"

#include "common/ui/updown.h"
#include "inner/core/strings.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

struct FormEdCyklTest : testing::Test {
    // The form works on db, host and asker for its whole life, so they are declared before it:
    // members are built in this order and destroyed in reverse, which takes the form down first.
    std::unique_ptr<PanelDatabase> db = [] {
        auto d = std::make_unique<PanelDatabase>();
        d->PanelType = 2;
        // All commands are cleared before the single one is switched on, which leaves "z" allowed
        // and "l" refused in the command test.
        d->IbisCommands.fill(0);
        d->setIbis(Ibis_z, true);
        d->setSupplementaryText(1, "one");
        d->setSupplementaryText(2, "two");
        return d;
    }();
    ItemEditorHost host;
    test::ScriptedAsker asker;
    std::unique_ptr<TFormEdCykl> form = std::make_unique<TFormEdCykl>(*db, host, asker);

    // The failed lookup is reported with the object name, but the null pointer is still returned,
    // so a caller that dereferences it crashes right after the report.
    template <typename T>
    T* child(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTableWidget* grid() { return child<QTableWidget>("StringGrid1"); }
    // Steps and sides count from 1, as in cycleHalf, while the grid counts from 0: select(5, 1)
    // makes row 4, column 0 current.
    void select(int step, int side) { grid()->setCurrentCell(step - 1, side - 1); }
    QString cell(int step, int side) { return grid()->item(step - 1, side - 1)->text(); }
};

} // namespace

TEST_F(FormEdCyklTest, WidthNamesTheHalfAndTheDurationServesBothHalves)
{
    form->show();
    EXPECT_EQ(child<QTabBar>("TabControl1")->tabText(3), " Cyklus 3 ");
    // The row headers count from 0, so step 5 in row 4 carries the label 4. The same label returns
    // in the box title and in the name "4L".
    EXPECT_EQ(grid()->verticalHeaderItem(4)->text(), " 4");
    select(5, 1);
    EXPECT_EQ(child<QGroupBox>("GroupBox1")->title(), " Položka:  4 (levá) ");
    // Giving an empty half a width is enough to name it: the label 4 and the left side make "4L".
    // The supplementary text stays 0, which means none.
    child<QSpinBox>("SpinEditL")->setValue(30);
    EXPECT_EQ(child<QLineEdit>("EditID")->text(), "4L");
    EXPECT_EQ(cell(5, 1), "4L");
    EXPECT_EQ(db->cycleHalf(0, 1, 5).Width, 30);
    EXPECT_EQ(db->cycleHalf(0, 1, 5).SupplementaryText, 0);

    auto* duration = child<QLineEdit>("EditDOBA");
    duration->clear();
    QTest::keyClicks(duration, QStringLiteral("25"));
    QTest::keyClick(duration, Qt::Key_Return);
    EXPECT_EQ(db->cycleHalf(0, 1, 5).Duration, 25);
    // Side 2 was never selected, yet it takes the duration as well, since both halves of a step
    // must run equally long.
    EXPECT_EQ(db->cycleHalf(0, 2, 5).Duration, 25);
    duration->clear();
    QTest::keyClicks(duration, QStringLiteral("3x00"));
    QTest::keyClick(duration, Qt::Key_Return);
    EXPECT_EQ(duration->text(), "255"); // letters never get in; a number above 255 becomes 255
    EXPECT_EQ(db->cycleHalf(0, 2, 5).Duration, 255);

    // The list index equals the text number here, because entry 0 stands for no text and texts 1
    // and 2 both exist.
    child<QComboBox>("ComboBoxDopln")->setCurrentIndex(2);
    EXPECT_EQ(db->cycleHalf(0, 1, 5).SupplementaryText, 2);
    child<QRadioButton>("RadioButtonDEC")->click();
    EXPECT_EQ(cell(5, 1), " 30   2  0 255  0 4"); // a new half keeps its text until overwritten
    child<QRadioButton>("RadioButtonHEX")->click();
    // The same record in the other base: 30 becomes 1E, text 2 becomes 02 and the duration 255
    // becomes FF.
    EXPECT_EQ(cell(5, 1), "1E 02 00 FF 04");

    // The right half: its duration box is read only and shows the step's duration.
    select(5, 2);
    EXPECT_TRUE(duration->isReadOnly());
    EXPECT_EQ(duration->text(), "255");
    EXPECT_FALSE(child<QSpinBox>("SpinEditL")->isEnabled());

    // The records in db have changed already, but the host hears of it only when the form closes.
    // Code that relies on the modified flag must not read it while the editor is open.
    EXPECT_FALSE(host.documentModified());
    form->close();
    EXPECT_TRUE(host.documentModified());
}

TEST_F(FormEdCyklTest, DisabledCommandsAndTwoRunningTextsAreRefused)
{
    form->show();
    select(1, 1);
    child<QSpinBox>("SpinEditL")->setValue(40);
    auto* code = child<QComboBox>("ComboBoxKOD");
    // Setting the index in code runs the same handling as a user's choice. A refused choice has to
    // do three things: report once, put the list back to entry 0 and leave InfoCode at 0.
    code->setCurrentIndex(1); // "l" is disabled
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Není povolen povel l");
    EXPECT_EQ(code->currentIndex(), 0);
    EXPECT_EQ(db->cycleHalf(0, 1, 1).InfoCode, 0);
    code->setCurrentIndex(2); // "z" is enabled
    EXPECT_EQ(db->cycleHalf(0, 1, 1).InfoCode, 2);

    // The right half's effects are written behind the form's back, after step 1 was selected. The
    // refusals below therefore show that the opposite half is read from db when the effect is
    // chosen.
    db->cycleHalf(0, 2, 1).StartEffect = 4;
    db->cycleHalf(0, 2, 1).EndEffect = 1;
    auto* start = child<QComboBox>("ComboBoxNAJETI");
    start->setCurrentIndex(2);
    EXPECT_EQ(asker.texts.back(), resText(642));
    EXPECT_EQ(start->currentIndex(), 0);
    EXPECT_EQ(db->cycleHalf(0, 1, 1).StartEffect, 0);
    auto* end = child<QComboBox>("ComboBoxODJETI");
    end->setCurrentIndex(3);
    EXPECT_EQ(end->currentIndex(), 0);
    EXPECT_EQ(db->cycleHalf(0, 1, 1).EndEffect, 0);
    // One message for the command and one for each refused effect. Putting a list back to 0 must
    // not raise a further one.
    EXPECT_EQ(asker.texts.size(), 3u);
    form->close();
}

TEST_F(FormEdCyklTest, ClipboardsAndCycleCommands)
{
    form->show();
    select(2, 1);
    child<QSpinBox>("SpinEditL")->setValue(10);
    child<QAction>("PopMenuCopy")->trigger();
    EXPECT_TRUE(child<QAction>("PopMenuPaste")->isEnabled());
    select(3, 2);
    child<QAction>("PopMenuPaste")->trigger();
    EXPECT_EQ(db->cycleHalf(0, 2, 3).Width, 10);
    // The pasted half keeps the name it was copied with, "1L", although it now stands on the right
    // side of step 3.
    EXPECT_EQ(cell(3, 2), "1L");

    // The two clipboards exclude each other: copying a whole cycle withdraws the half copied
    // before, so just one of the paste actions is enabled.
    child<QAction>("PopMenuCopyCykl")->trigger();
    EXPECT_FALSE(child<QAction>("PopMenuPaste")->isEnabled());
    EXPECT_TRUE(child<QAction>("PopMenuPasteCykl")->isEnabled());
    child<QAction>("MenuNextCYKL")->trigger();
    EXPECT_EQ(child<QTabBar>("TabControl1")->currentIndex(), 1);
    child<QAction>("PopMenuPasteCykl")->trigger();
    // Comparing two different halves shows that the paste covers the whole cycle and not just the
    // selected cell.
    EXPECT_EQ(db->cycleHalf(1, 1, 2), db->cycleHalf(0, 1, 2));
    EXPECT_EQ(db->cycleHalf(1, 2, 3), db->cycleHalf(0, 2, 3));
    EXPECT_EQ(cell(2, 1), "1L");
    child<QAction>("MenuVymazatJeden")->trigger();
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_EQ(db->cycleHalf(1, 1, 2).Width, 0);
    // Deleting one cycle touches the one on the current tab, so the source in cycle 0 still has
    // its width of 10.
    EXPECT_EQ(db->cycleHalf(0, 1, 2).Width, 10);
    child<QAction>("MenuVymazatVsechny")->trigger();
    EXPECT_EQ(cycleRecords(*db), "");
    form->close();
}

TEST_F(FormEdCyklTest, FilesAndTheCheck)
{
    QTemporaryDir dir;
    // The second value is the supplementary text number. Text 2 exists now and is removed before
    // the import, which creates the dangling reference.
    db->cycleHalf(3, 2, 5) = CycleHalf{40, 2, 2, 1, 4, 10, "AB"};
    const QString file = dir.filePath("c.cyk");
    ASSERT_TRUE(form->exportFile(file));
    EXPECT_FALSE(host.documentModified());
    // Emptying the cycles after the export makes sure that the record found later came from the
    // file.
    db->ClearCycles();

    // A file naming a missing text: read, reported, the list offers the missing number.
    db->setSupplementaryText(2, {});
    form->show();
    ASSERT_TRUE(form->importFile(file, 1));
    EXPECT_EQ(db->cycleHalf(3, 2, 5).Ident, "AB");
    EXPECT_TRUE(host.documentModified());
    ASSERT_EQ(asker.texts.size(), 1u);
    // The place is given in the labels the user sees: cycle index 3 is C3, and step 5 carries the
    // label 4, hence C3/4.
    EXPECT_EQ(asker.texts[0], "Upozornění:\rNačtený popis cyklů obsahuje odkaz na neexistující doplňkový "
                              "text(-y)!\r[ C3/4 ]");
    auto* texts = child<QComboBox>("ComboBoxDopln");
    EXPECT_EQ(texts->count(), 4); // none, text 1, then the missing 2 and 3
    EXPECT_EQ(texts->itemText(2), "    2:");
    // True means that the save must stop, false that it may go on.
    EXPECT_TRUE(form->CheckCycles());

    // Other panel types never stop a save.
    db->PanelType = 1;
    EXPECT_FALSE(form->CheckCycles());
    db->PanelType = 2;
    db->setSupplementaryText(2, "two");
    // Earlier messages are dropped so that the empty list below speaks for the last check alone.
    asker.texts.clear();
    EXPECT_FALSE(form->CheckCycles());
    EXPECT_TRUE(asker.texts.empty());

    child<QTabBar>("TabControl1")->setCurrentIndex(3);
    select(5, 2);
    test::saveShot(*form, QStringLiteral("gkezo1-cykl"));
    form->close();
}
