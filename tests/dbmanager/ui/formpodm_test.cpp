/*
 * Exercises the conditions window, the picker that selects a condition and the route from typed
 * text through a file back to the table. The window tests work directly on a data module with a
 * fresh database, while the round trip goes through the main program window. Table and window
 * share the current record, so a test calls locate before it checks anything that depends on the
 * record. File dialogs and questions are answered by hooks and a scripted asker, which have to be
 * in place before the command that needs them runs.
 */
#include "dbmanager/core/conditionops.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formpodm.h"
#include "support/dkezoprogram.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Gives each test a database of its own in a temporary directory. The members are destroyed in
// reverse order, so the data module goes before the asker it was given and before the directory it
// works in; keep this order when adding fields.
class ConditionWindowTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a directory
    // that could not be created.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.newDatabase();
    }
    // Uses EXPECT for the exposure check because the ASSERT macros return without a value and do
    // not compile in a function that returns one. A window that failed to appear is therefore
    // reported, but the caller still gets it.
    std::unique_ptr<TFormPodm> window()
    {
        TFormPodm::Services services;
        services.openSearch = [](int) {};
        auto w = std::make_unique<TFormPodm>(dm, services);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Appends and posts one condition, which leaves it as the current record. An ASSERT that fails
    // here leaves only this helper; the calling test goes on.
    void add(int number, const char* text, const char* description = "")
    {
        ASSERT_TRUE(dm.TablePodm.append());
        dm.TablePodm.setValue("Cislo", number);
        dm.TablePodm.setValue("Podminka", text);
        dm.TablePodm.setValue("Popis", description);
        ASSERT_TRUE(dm.TablePodm.post());
    }
    // Inserts a trace row by plain SQL, past the table classes. Z and O take condition numbers, 0
    // standing for no condition, and the counter gives each row its own PorZ.
    void traceRow(int z, int o)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Z, O) VALUES (1, %1, 1, %2, "
                                          "%3)")
                               .arg(++m_rows)
                               .arg(z)
                               .arg(o)));
    }
    QAction* action(QWidget* w, const char* name) { return w->findChild<QAction*>(name); }

    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TDataMod dm;
    int m_rows = 0;
};

// Clicks a button of the modal picker once it is shown; `row` is chosen first (-1: leave the mark).
void answerPicker(TFormSetPodm& picker, int row, const char* button)
{
    // The timer has to be started before exe is called, because exe does not return until the
    // picker closes. The zero timeout fires as soon as the picker's own event loop runs.
    QTimer::singleShot(0, &picker, [&picker, row, button] {
        if (!QTest::qWaitForWindowExposed(&picker))
            picker.reject();
        // Setting the current cell stands in for the user's choice of a row. With -1 the row that
        // fill marked stays chosen.
        if (row >= 0)
            picker.findChild<QTableWidget*>("StringGrid1")->setCurrentCell(row, 1);
        // The button is looked up by object name, so the same helper serves both confirming and
        // cancelling.
        QTest::mouseClick(picker.findChild<QPushButton*>(button), Qt::LeftButton);
    });
}

} // namespace

// Checks three states in turn: no trace rows, a trace row that uses condition 3, and a running
// operation. Delete one depends on the current record as well, which is why the test moves between
// 3 and 31.
TEST_F(ConditionWindowTest, MenusFollowWorkingAndTheConditionsTracesUse)
{
    add(3, "PO");
    add(31, "SO");
    add(16, "UT");
    auto w = window();
    const char* items[] = {"MenuNacist", "MenuPridat", "MenuUlozitJako", "MenuSmazatPodm", "MenuSmazatVse",
                           "MenuVlozitPodm", "MenuHledatCislo", "MenuHledatJmeno"};
    ASSERT_TRUE(dm.TablePodm.locate("Cislo", 3));
    // Emitting the signal refreshes the actions as opening the menu would, without a popup that
    // would wait for input.
    emit w->findChild<QMenu*>("MenuSoubor")->aboutToShow();
    for (const char* n : items)
        EXPECT_TRUE(action(w.get(), n)->isEnabled()) << n;

    // With condition 3 in use, reading over the table and deleting everything are off, while
    // appending stays on. Deleting one is off on record 3 but on again for 31, which no trace row
    // uses.
    traceRow(3, 0);
    w->updateMenus();
    EXPECT_FALSE(action(w.get(), "MenuNacist")->isEnabled());
    EXPECT_FALSE(action(w.get(), "MenuSmazatVse")->isEnabled());
    EXPECT_FALSE(action(w.get(), "MenuSmazatPodm")->isEnabled());
    EXPECT_TRUE(action(w.get(), "MenuPridat")->isEnabled());
    ASSERT_TRUE(dm.TablePodm.locate("Cislo", 31));
    w->updateMenus();
    EXPECT_TRUE(action(w.get(), "MenuSmazatPodm")->isEnabled());
    // The guarded commands do nothing either.
    w->MenuSmazatVseClick();
    EXPECT_EQ(dm.TablePodm.recordCount(), 3);

    // The working flag outweighs the rest: all eight items go off, even those that trace rows
    // leave enabled.
    dm.working = true;
    emit w->findChild<QMenu*>("MenuSmazat")->aboutToShow();
    for (const char* n : items)
        EXPECT_FALSE(action(w.get(), n)->isEnabled()) << n;
    dm.working = false;

    QSqlQuery q(dm.database());
    ASSERT_TRUE(q.exec("DELETE FROM trasy"));
    w->updateMenus();
    EXPECT_TRUE(action(w.get(), "MenuSmazatVse")->isEnabled());
    // One reply is scripted and the first call uses it up, so the table keeps its 3 records. The
    // second call finds no scripted reply and the deletion goes ahead.
    asker.replies = {Reply::No};
    w->MenuSmazatVseClick();
    EXPECT_EQ(asker.texts.back(), "Really delete all conditions?");
    EXPECT_EQ(dm.TablePodm.recordCount(), 3);
    w->MenuSmazatVseClick();
    EXPECT_EQ(dm.TablePodm.recordCount(), 0);
    EXPECT_TRUE(dm.modified);
}

// Covers two rules for the number box: which keys it takes, and when the number of a condition in
// use may no longer change.
TEST_F(ConditionWindowTest, NumberBoxTakesThreeDigitsAndStaysWhileTracesUseTheCondition)
{
    add(3, "PO");
    add(4, "UT");
    traceRow(3, 0);
    auto w = window();
    auto* number = w->findChild<QLineEdit*>("DBEdit1");
    ASSERT_TRUE(dm.TablePodm.locate("Cislo", 4));
    number->setFocus();
    number->selectAll();
    // The signs, the comma and the letters are dropped one by one, leaving 1, 2 and 3. The 4 is
    // then refused because the box already holds three digits.
    QTest::keyClicks(number, "1-2+e,E34");
    EXPECT_EQ(number->text(), "123");
    number->selectAll();
    QTest::keyClicks(number, "7");
    EXPECT_EQ(number->text(), "7");
    // Button 7 of the navigator posts the record, so condition 4 becomes 7 in the table.
    w->DBNavigator1Click(7);
    EXPECT_EQ(dm.TablePodm.intValue("Cislo"), 7);

    ASSERT_TRUE(dm.TablePodm.locate("Cislo", 3));
    // The box is not locked in advance. The first key typed into it brings the message, restores
    // the stored 3 and only then makes the box read-only.
    EXPECT_FALSE(number->isReadOnly());
    number->setFocus();
    number->selectAll();
    QTest::keyClicks(number, "9");
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Condition is already used in routes.\rIts number can't be changed!");
    EXPECT_TRUE(number->isReadOnly());
    EXPECT_EQ(number->text(), "3");
    // The text stays editable.
    auto* memo = w->findChild<QPlainTextEdit*>("DBMemo1");
    EXPECT_FALSE(memo->isReadOnly());
    // Without moving the cursor to the end, the typed text could land in front of PO.
    memo->moveCursor(QTextCursor::End);
    memo->setFocus();
    QTest::keyClicks(memo, " OR UT");
    w->DBNavigator1Click(7);
    EXPECT_EQ(dm.TablePodm.stringValue("Podminka"), "PO OR UT");
    EXPECT_EQ(dm.TablePodm.intValue("Cislo"), 3);
    // Another record makes the box editable again.
    w->DBNavigator1Click(3);
    EXPECT_FALSE(number->isReadOnly());
}

// The picker lists a range of numbers behind a first row that stands for no condition. Its exe
// takes the current number by reference and changes it only when the choice is confirmed.
TEST_F(ConditionWindowTest, PickerSelectAndCancel)
{
    add(3, "PO", "pondeli");
    add(16, "UT", "utery");
    add(20, "ST", "streda");
    add(31, "SO");
    TFormSetPodm picker;
    auto* grid = picker.findChild<QTableWidget*>("StringGrid1");

    // Range 1 takes 16 and 20 out of the four conditions and leaves out 3 and 31; with the row for
    // none that makes three rows. Column 0 carries the mark of the chosen row, column 1 the number
    // and column 2 the description.
    picker.fill(dm.TablePodm, 1, 0);
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), "   0");
    EXPECT_EQ(grid->item(0, 2)->text(), " without condition");
    EXPECT_EQ(grid->item(2, 1)->text(), "   20");
    EXPECT_EQ(grid->item(2, 2)->text(), " streda");
    EXPECT_EQ(picker.chosenIndex(), 0);
    EXPECT_NE(grid->item(0, 0)->text(), " ");
    // Range 0 keeps only 3, so the grid shrinks to two rows and the number 3 is found at index 1.
    picker.fill(dm.TablePodm, 0, 3);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(picker.chosenIndex(), 1);

    struct Case {
        int range;
        int start;
        int row;
        const char* button;
        bool result;
        int number;
    };
    // Rows count from the entry for none. With range 1, row 1 is 16 and row 2 is 20, so confirming
    // row 2 turns 16 into 20, while cancelling on row 1 leaves 20 unchanged.
    const Case cases[] = {
        {1, 0, 0, "BitBtn1", true, 0},   // O, nothing chosen, "without condition" selected
        {1, 16, 2, "BitBtn1", true, 20}, // another row
        {1, 16, 0, "BitBtn1", true, 0},  // back to none
        {1, 20, 1, "BitBtn2", false, 20}, // Cancel keeps the number
        {0, 0, 1, "BitBtn1", true, 3},   // Z lists 1..15 only
    };
    for (const Case& c : cases) {
        int number = c.start;
        answerPicker(picker, c.row, c.button);
        EXPECT_EQ(picker.exe(dm.TablePodm, c.range, number), c.result) << c.start << " " << c.row;
        EXPECT_EQ(number, c.number) << c.start << " " << c.row;
    }
    // A double click confirms.
    int number = 0;
    QTimer::singleShot(0, &picker, [&picker, grid] {
        if (QTest::qWaitForWindowExposed(&picker)) {
            // visualRect answers in viewport coordinates, so the mouse events have to go to the
            // viewport and not to the grid itself.
            const QPoint at = grid->visualRect(grid->model()->index(1, 1)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        }
        // If the double click did not close the picker, rejecting it lets exe return, and the test
        // fails instead of hanging.
        if (picker.isVisible())
            picker.reject();
    });
    EXPECT_TRUE(picker.exe(dm.TablePodm, 0, number));
    EXPECT_EQ(number, 3);
}

// The filter decides both the extension and the layout: number and text for the first, with the
// description between them for the second.
TEST_F(ConditionWindowTest, SaveAsAppendsTheExtensionOfTheChosenFilter)
{
    add(5, "PO", "popis");
    auto w = window();
    struct Case {
        const char* chosen;
        int filter;
        const char* written;
        std::string content;
    };
    // An extension that already matches the filter is kept, whatever its case, so mine.PD stays as
    // it is. With the second filter, out.pd has the wrong extension and becomes out.pd.txt.
    const Case cases[] = {
        {"out", 0, "out.pd", "5\tPO\r\n"},
        {"mine.PD", 0, "mine.PD", "5\tPO\r\n"},
        {"out.pd", 1, "out.pd.txt", "5\tpopis\tPO\r\n"},
        {"t.txt", 1, "t.txt", "5\tpopis\tPO\r\n"},
    };
    for (const Case& c : cases) {
        QStringList filters;
        // The hook refers to the locals of this pass of the loop, so it may be called only until
        // the pass ends; the next pass installs its own.
        w->chooseSaveFile = [&](const QString&, const QStringList& f, QString& file, int& filter) {
            filters = f;
            file = dir.filePath(c.chosen);
            filter = c.filter;
            return true;
        };
        w->MenuUlozitJakoClick();
        EXPECT_EQ(filters, (QStringList{"text file (*.pd)", "text file (*.txt)"}));
        EXPECT_EQ(test::readFile(dir.filePath(c.written)), c.content) << c.chosen;
    }
}

// The search by number is opened with kind 81 and the search by name with 82. The window does not
// have to be shown for its actions to work.
TEST_F(ConditionWindowTest, FindOpensTheSearchWithItsKind)
{
    TFormPodm::Services services;
    std::vector<int> kinds;
    services.openSearch = [&](int kind) { kinds.push_back(kind); };
    TFormPodm w(dm, services);
    action(&w, "MenuHledatCislo")->trigger();
    action(&w, "MenuHledatJmeno")->trigger();
    EXPECT_EQ(kinds, (std::vector<int>{81, 82}));
}

TEST_F(ConditionWindowTest, FollowsTheRoutesWindowOnActivation)
{
    add(3, "PO");
    add(7, "UT");
    ASSERT_TRUE(dm.TablePodm.locate("Cislo", 3));
    TFormPodm::Services services;
    // Stands in for the routes window by naming condition 7 while the table is still on 3, so a
    // move to 7 can only come from the activation.
    services.followRoutes = [] { return 7; };
    TFormPodm w(dm, services);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    // Activation is granted by the window system some time after the request, so the test waits
    // for it before it looks at the record.
    ASSERT_TRUE(kezo::test::waitActive(&w));
    EXPECT_EQ(dm.TablePodm.intValue("Cislo"), 7);
    EXPECT_EQ(w.findChild<QLineEdit*>("DBEdit1")->text(), "7");
}

// The argument of the read command tells appending (true) from replacing (false). The record count
// goes 1, 1, 2, 1: the missing file changes nothing, appending adds condition 7 and replacing
// leaves only that one.
TEST_F(ConditionWindowTest, ReadReplacesOnlyWhenTheFileOpens)
{
    add(5, "PO");
    auto w = window();
    const QString file = dir.filePath("in.pd");
    ASSERT_TRUE(test::writeFile(file, std::string("7\tUT\r\n")));
    auto choose = [&](const QString& f, int filter) {
        // File name and filter are captured by value, because the hook runs after this helper has
        // returned and its parameters are gone.
        w->chooseOpenFile = [f, filter](const QString&, const QStringList&, QString& out, int& chosen) {
            out = f;
            chosen = filter;
            return true;
        };
    };
    choose(dir.filePath("missing.pd"), 1);
    w->MenuNacistClick(false);
    EXPECT_EQ(dm.TablePodm.recordCount(), 1);
    choose(file, 1);
    w->MenuNacistClick(true);
    EXPECT_EQ(dm.TablePodm.recordCount(), 2);
    w->MenuNacistClick(false);
    EXPECT_EQ(dm.TablePodm.recordCount(), 1);
    EXPECT_EQ(dm.TablePodm.intValue("Cislo"), 7);
}

namespace {

// Used where the test needs the main program window, which is built in the test body from the
// options prepared here. It creates no database itself; the test does so through the menu.
class ConditionsMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options = test::privateProgramOptions(tmp);
    }
    QTemporaryDir tmp;
    TFormDKezo::Options options;
    TDataMod dm;
    test::ScriptedAsker asker;
};

} // namespace

// A condition typed in the editor is written into a ZPD, read back into a new database with the text the editor
// shows, and offered by the picker.
TEST_F(ConditionsMainWindowTest, TypedConditionTravelsThroughAZpdToThePicker)
{
    TFormDKezo main(dm, options);
    main.setAsker(&asker);
    dm.setAsker(&asker);
    // Has to come before the menu action and the lookups below, which find the conditions window
    // and the picker as children of the main window.
    createConditionWindows(main);
    main.menuNovyClick();
    main.findChild<QAction*>("MenuPodminky")->trigger();
    auto* w = main.findChild<TFormPodm*>("FormPodm");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));

    // Button 4 starts a new record and button 7 posts it once number, name and text have been
    // typed.
    w->DBNavigator1Click(4);
    QTest::keyClicks(w->findChild<QLineEdit*>("DBEdit1"), "2");
    QTest::keyClicks(w->findChild<QLineEdit*>("DBEdit2"), "vsedni");
    auto* memo = w->findChild<QPlainTextEdit*>("DBMemo1");
    memo->setFocus();
    QTest::keyClicks(memo, "po and not 24.12");
    w->DBNavigator1Click(7);
    ASSERT_EQ(dm.TablePodm.recordCount(), 1);
    EXPECT_TRUE(asker.texts.empty());
    test::saveShot(*w, QStringLiteral("formpodm"));

    const QString file = tmp.filePath("c.zpd");
    dm.fileName = file;
    dm.fileType = 3;
    dm.runOperation(selAll, [&](int s) { generateDatabaseFile(dm, s); });
    // A lone carriage return is what a completed generation leaves as its result.
    ASSERT_EQ(dm.generateResult, "\r");

    asker.replies = {Reply::No}; // no saving of the changes
    main.menuNovyClick();
    // The table has to be empty here; otherwise the record found after reading could be the one
    // typed above.
    EXPECT_EQ(dm.TablePodm.recordCount(), 0);
    w->chooseOpenFile = [&](const QString&, const QStringList&, QString& out, int& filter) {
        out = file;
        // Filter 0 reads the ZPD. The tabbed text file in the reading test goes through filter 1.
        filter = 0;
        return true;
    };
    w->MenuNacistClick(false);
    ASSERT_EQ(dm.TablePodm.recordCount(), 1);
    EXPECT_EQ(w->findChild<QLineEdit*>("DBEdit1")->text(), "2");
    EXPECT_EQ(w->findChild<QLineEdit*>("DBEdit2")->text(), "vsedni");
    // The text comes back in a uniform spelling and not as typed: po and not 24.12 returns in
    // capitals, with an equals sign before each operand and brackets after NOT.
    EXPECT_EQ(memo->toPlainText(), "=PO AND NOT(=24.12)");

    auto* picker = main.findChild<TFormSetPodm*>("FormSetPodm");
    ASSERT_NE(picker, nullptr);
    int number = 0;
    // Row 1 is the first real condition. Its number 2 falls in range 0, which lists 1 to 15.
    answerPicker(*picker, 1, "BitBtn1");
    EXPECT_TRUE(picker->exe(dm.TablePodm, 0, number));
    EXPECT_EQ(number, 2);
    test::saveShot(*picker, QStringLiteral("picker"));
    w->close();
}

// Leaving the window stores a condition that has a number and a text; one without its text is dropped.
TEST_F(ConditionWindowTest, LeavingStoresOnlyAConditionWithNumberAndText)
{
    struct Case {
        const char* number;
        const char* text;
        int stored;
    };
    const Case cases[] = {{"5", "", 0}, {"5", "PO", 1}};
    for (const Case& c : cases) {
        // Both cases share one database, so the table is emptied first and the stored count speaks
        // for the current case alone.
        dm.TablePodm.emptyTable();
        auto w = window();
        w->DBNavigator1Click(4);
        QTest::keyClicks(w->findChild<QLineEdit*>("DBEdit1"), c.number);
        QTest::keyClicks(w->findChild<QPlainTextEdit*>("DBMemo1"), c.text);
        asker.texts.clear();
        // The window closes in both cases without a message, even when the condition lacking its
        // text is dropped.
        EXPECT_TRUE(w->close());
        EXPECT_EQ(dm.TablePodm.recordCount(), c.stored) << c.text;
        EXPECT_TRUE(asker.texts.empty());
    }
}
