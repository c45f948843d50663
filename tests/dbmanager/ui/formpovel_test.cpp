/*
 * Tests the command groups window: its ten memo pages, the checks on what is typed there,
 * deleting, menus, sorting and the exchange with files. A memo is checked when the user leaves it
 * and again when the record is posted, and a refused memo brings the user back to its page. The
 * length limit counts the bytes an event takes in the written section, so it depends on the V16c
 * setting and not only on the typed characters. New databases already contain the Standard group
 * with number 0, which record counts and read-only checks have to allow for.
 */
#include "dbmanager/core/commandgroups.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formpovel.h"
#include "dbmanager/ui/formhlas.h"
#include "support/captionfit.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Holds the database, the scripted answers and the kinds of search the window asked for. A window
// made here keeps a pointer to the fixture in its search callback, so it must not outlive the
// test.
class CommandGroupWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.newDatabase();
    }
    // Records search requests in place of opening a search window. The exposure check is an EXPECT
    // since the function returns a value, which rules out ASSERT.
    std::unique_ptr<TFormPovel> window()
    {
        TFormPovel::Services services;
        services.openSearch = [this](int kind) { searches.push_back(kind); };
        auto w = std::make_unique<TFormPovel>(dm, services);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Adds a group with at most one filled memo; with no field given, all its memos stay empty.
    // The Standard group already exists, so two calls give three records.
    void add(int number, const char* name, const char* field = nullptr, const QString& memo = {})
    {
        Table& t = dm.TablePovely;
        ASSERT_TRUE(t.append());
        t.setValue("Cislo", number);
        t.setValue("Jmeno", name);
        if (field)
            t.setValue(field, memo);
        ASSERT_TRUE(t.post());
    }
    // Takes the group's key from the Ide column, not the number the user sees in Cislo.
    void traceRow(int key)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, IdePovelu) VALUES (1, 1, 1, %1)")
                               .arg(key)));
    }
    QAction* action(QWidget* w, const char* name) { return w->findChild<QAction*>(name); }
    QTabWidget* pages(QWidget* w) { return w->findChild<QTabWidget*>("PageControl1"); }
    // Types into the memo of a page and leaves it for the name box.
    void typeAndLeave(TFormPovel& w, int page, const QString& text)
    {
        // The page has to be in front before its memo can take the focus; without focus there
        // would be no leaving, and the check would not run.
        pages(&w)->setCurrentIndex(page);
        QPlainTextEdit* m = w.memo(page);
        m->setFocus();
        m->setPlainText(text);
        w.findChild<QLineEdit*>("DBEdit2")->setFocus();
    }

    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TDataMod dm;
    std::vector<int> searches;
};

// Fixes the order of the pages, which differs from the order of the column numbers: the first page
// is P05 and the seventh P01. Code that turns a page index into a field relies on this order.
TEST_F(CommandGroupWindowTest, PagesInTheirOrderAndTheLook)
{
    auto w = window();
    EXPECT_EQ(w->windowTitle(), "Command groups");
    QTabWidget* tabs = pages(w.get());
    const char* captions[] = {"Next 1",         "Next 2",  "On demand 1", "On demand 2", "Before arrival",
                              "Before terminal", "Arrival", "Terminal",    "Blind",       "Ingoing of blind"};
    const char* memos[] = {"DBMemo05", "DBMemo02", "DBMemo25", "DBMemo22", "DBMemo06",
                           "DBMemo16", "DBMemo01", "DBMemo11", "DBMemo03", "DBMemo04"};
    // An ASSERT, because the loop below indexes the two arrays up to kPageCount.
    ASSERT_EQ(tabs->count(), TFormPovel::kPageCount);
    for (int i = 0; i < TFormPovel::kPageCount; ++i) {
        EXPECT_EQ(tabs->tabText(i), captions[i]);
        EXPECT_EQ(w->memo(i)->objectName(), memos[i]);
        // The first eight pages show commands line by line without wrapping. Only Blind and
        // Ingoing of blind wrap their text.
        EXPECT_EQ(w->memo(i)->lineWrapMode() == QPlainTextEdit::NoWrap, i < 8) << i;
    }
    EXPECT_EQ(w->findChild<QToolButton*>("nbInsert")->toolTip(), "Insert other command group");
    EXPECT_EQ(w->findChild<QToolButton*>("SpeedButton1")->toolTip(), "Sorting change from numerical to alphabetical");
    // The Standard group: number and name fixed, memos editable.
    EXPECT_EQ(w->findChild<QLineEdit*>("DBEdit2")->text(), "Standard");
    EXPECT_TRUE(w->findChild<QLineEdit*>("DBEdit1")->isReadOnly());
    EXPECT_FALSE(w->memo(4)->isReadOnly());
    EXPECT_TRUE(test::cutCaptions(*w).isEmpty()) << test::cutCaptions(*w).join(", ").toStdString();

    add(12, "Stop A", "P05", "zA 12\r\nhW1");
    // Button 3 goes to group 12, the last one, where the number may be edited again, unlike in the
    // Standard group.
    w->DBNavigator1Click(3);
    EXPECT_FALSE(w->findChild<QLineEdit*>("DBEdit1")->isReadOnly());
    w->memo(0)->setFocus();
    test::saveShot(*w, QStringLiteral("formpovel"));
}

// Tests the limit from both sides without V16c, where a line counts as its characters plus one.
TEST_F(CommandGroupWindowTest, TooLongMemoReturnsToItsPage)
{
    add(7, "Seven");
    auto w = window();
    ASSERT_TRUE(dm.TablePovely.locate("Cislo", 7));
    // 255 counted bytes: lines of 127 and 126 characters, each + 1.
    typeAndLeave(*w, 2, QString(127, 'a') + "\n" + QString(126, 'b'));
    EXPECT_TRUE(asker.texts.empty());
    pages(w.get())->setCurrentIndex(5);
    EXPECT_EQ(pages(w.get())->currentIndex(), 5);

    // 256: the message names the group and the page; the next page change returns to it.
    typeAndLeave(*w, 3, QString(127, 'a') + "\n" + QString(127, 'b'));
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "007 - On demand 2\rCommand group is too long");
    // Page 6 is asked for, but the index ends at 3, the page with the refused memo.
    pages(w.get())->setCurrentIndex(6);
    EXPECT_EQ(pages(w.get())->currentIndex(), 3);
}

// With V16c each "v" line takes 17 characters and CR in the section: twenty lines of two characters (40 typed)
// are 360 bytes, more than an event holds. Leaving the memo and posting both say so; nothing is stored.
TEST_F(CommandGroupWindowTest, TypedCommandsTheSectionWouldCutAreNotStored)
{
    // Set before anything is typed, because it decides how long each line counts.
    dm.v16c = true;
    add(1, "One");
    auto w = window();
    ASSERT_TRUE(dm.TablePovely.locate("Cislo", 1));
    pages(w.get())->setCurrentIndex(6);
    QPlainTextEdit* arrival = w->memo(6);
    ASSERT_EQ(arrival->objectName(), "DBMemo01");
    arrival->setFocus();
    for (int i = 0; i < 20; ++i) {
        if (i)
            QTest::keyClick(arrival, Qt::Key_Return);
        // Taking the remainder keeps the number to one digit, so each line has exactly two
        // characters and the sum stays easy to follow: 20 times 18 is 360.
        QTest::keyClicks(arrival, "v" + QString::number(i % 10));
    }
    const std::string tooLong = "001 - Arrival\rCommand group is too long";
    // Calling click on the button does not move the focus, so the single message comes from the
    // post and not from leaving the memo.
    w->findChild<QToolButton*>("nbPost")->click();
    EXPECT_EQ(asker.texts, std::vector<std::string>{tooLong});
    EXPECT_TRUE(dm.TablePovely.isEditing());
    EXPECT_EQ(arrival->toPlainText().count('\n'), 19); // what was typed stays to be mended
    // Reads the column with a query of its own, past the record being edited. The text for a
    // missing group keeps a lost record apart from an empty memo.
    auto stored = [&] {
        QSqlQuery q(dm.database());
        q.exec("SELECT P01 FROM Povely WHERE Cislo = 1");
        return q.next() ? q.value(0).toString() : QString("no group");
    };
    EXPECT_EQ(stored(), "");

    // Leaving the memo says it too and brings the user back to the page.
    asker.texts.clear();
    w->findChild<QLineEdit*>("DBEdit2")->setFocus();
    EXPECT_EQ(asker.texts, std::vector<std::string>{tooLong});
    pages(w.get())->setCurrentIndex(0);
    EXPECT_EQ(pages(w.get())->currentIndex(), 6);

    // Fourteen lines fit (252 bytes) and are posted.
    asker.texts.clear();
    arrival->setFocus();
    QTest::keyClick(arrival, Qt::Key_End, Qt::ControlModifier);
    // Three backspaces remove one line: the digit, the v and the line break before it. Six rounds
    // leave 14 lines, and 14 times 18 is 252; a fifteenth would make 270.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(arrival, Qt::Key_Backspace);
        QTest::keyClick(arrival, Qt::Key_Backspace);
        QTest::keyClick(arrival, Qt::Key_Backspace);
    }
    EXPECT_EQ(arrival->toPlainText().count('\n'), 13);
    w->findChild<QToolButton*>("nbPost")->click();
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_FALSE(dm.TablePovely.isEditing());
    // The memo separates lines with a single newline, the table with CR and LF. Fourteen lines
    // have thirteen separators either way.
    EXPECT_EQ(stored().count("\r\n"), 13);
}

// Commands stored before V16c was switched on: the generation asks through the check dialog, naming the group
// and the event. Interrupt leaves the file as it was; Continue writes the event cut at 255 bytes, as before.
TEST_F(CommandGroupWindowTest, GenerationAsksThroughTheCheckDialogBeforeItCuts)
{
    TFormHlas hlas;
    dm.setCheckDialog(&hlas);
    QString memo;
    for (int i = 0; i < 20; ++i)
        memo += (i ? "\r\nv" : "v") + QString::number(i % 10);
    // Stored while V16c is still off, when twenty short lines are far below the limit. Switching
    // it on afterwards makes the same memo too long without any edit.
    add(1, "One", "P01", memo);
    dm.v16c = true;
    const QString file = dir.filePath("g.zpd");
    // The known content shows whether an interrupted generation has touched the file.
    ASSERT_TRUE(test::writeFile(file, std::string("the previous file")));
    auto generate = [&](const char* button) {
        QStringList shown;
        // Registered before the operation starts, because the operation waits inside the dialog.
        // The handler copies both labels first, then presses the button that closes it.
        test::onModal("FormHlas", [&shown, button](QWidget* d) {
            shown << d->findChild<QLabel*>("Label1")->text() << d->findChild<QLabel*>("Label2")->text();
            d->findChild<QPushButton*>(button)->click();
        });
        dm.fileName = file;
        dm.fileType = 3;
        dm.runOperation(selAll, [&](int s) { dm.generateDatabaseFile(s); });
        return shown;
    };
    const QStringList question{"Command group is too long",
                               "001 - Arrival takes 360 bytes, an event holds 255: Continue writes the first 255"};
    EXPECT_EQ(generate("Button3"), question); // Interrupt
    // An interrupted run leaves the result empty, while a completed one leaves a carriage return.
    EXPECT_TRUE(dm.generateResult.empty());
    EXPECT_EQ(test::readFile(file), "the previous file");

    EXPECT_EQ(generate("Button1"), question); // Continue
    ASSERT_EQ(dm.generateResult, "\r");
    // A fresh database ensures that the group found below was read from the file.
    dm.newDatabase();
    dm.fileName = file;
    dm.runOperation(selCommandGroups, [&](int s) { readDatabaseFile(dm, s); });
    ASSERT_TRUE(dm.TablePovely.locate("Cislo", 1));
    // 255 bytes hold 14 whole lines of 18, which make 252. The 3 bytes left over do not come back
    // as a fifteenth line.
    EXPECT_EQ(dm.TablePovely.stringValue("P01").count("\r\n"), 13); // fourteen lines
    // The data module outlives the local dialog, so its pointer has to be taken back before the
    // dialog is destroyed.
    dm.setCheckDialog(nullptr);
}

// Of the values after the dollar sign, g1 and zz are refused and 41 is accepted. The check runs on
// a page change and on a post, with one message for each refusal.
TEST_F(CommandGroupWindowTest, FaultyCommandKeepsThePage)
{
    add(7, "Seven");
    auto w = window();
    ASSERT_TRUE(dm.TablePovely.locate("Cislo", 7));
    pages(w.get())->setCurrentIndex(1);
    w->memo(1)->setFocus();
    w->memo(1)->setPlainText("ok\nx$g1");
    pages(w.get())->setCurrentIndex(4);
    EXPECT_EQ(pages(w.get())->currentIndex(), 1);
    ASSERT_EQ(asker.texts.size(), 1u);
    // Mended, the page changes.
    w->memo(1)->setPlainText("ok\nx$41");
    pages(w.get())->setCurrentIndex(4);
    EXPECT_EQ(pages(w.get())->currentIndex(), 4);
    // The post checks the ten memos too.
    w->memo(4)->setPlainText("$zz");
    w->DBNavigator1Click(7);
    // The refused post leaves the record in editing, so the typed text is not lost.
    EXPECT_TRUE(dm.TablePovely.isEditing());
    EXPECT_EQ(asker.texts.size(), 2u);
    // Button 8 gives up the faulty edit, so that it is no longer pending when the window goes
    // away.
    w->DBNavigator1Click(8);
}

// The Standard group cannot be removed, so deleting it only empties its memos, apart from P06 and
// P16. Each field is first filled with its own name in small letters, which shows exactly which
// ones were kept.
TEST_F(CommandGroupWindowTest, DeleteOneOnTheStandardGroupKeepsBeforeArrivalAndBeforeTerminal)
{
    Table& t = dm.TablePovely;
    ASSERT_TRUE(t.locate("Cislo", 0));
    ASSERT_TRUE(t.edit());
    for (const char* f : {"P01", "P05", "P06", "P16", "P25"})
        t.setValue(f, QString::fromLatin1(f).toLower());
    ASSERT_TRUE(t.post());
    auto w = window();
    w->MenuSmazatPovelClick();
    EXPECT_TRUE(asker.texts.empty()); // no question
    ASSERT_TRUE(t.locate("Cislo", 0));
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.stringValue("P06"), "p06");
    EXPECT_EQ(t.stringValue("P16"), "p16");
    for (const char* f : {"P01", "P05", "P25"})
        EXPECT_TRUE(t.stringValue(f).isEmpty()) << f;
    // The window has to follow the table: page 4 shows the kept P06 and page 0 the emptied P05.
    EXPECT_EQ(w->memo(4)->toPlainText(), "p06");
    EXPECT_TRUE(w->memo(0)->toPlainText().isEmpty());
}

// A P16 stored longer than a section event holds (imported, or entered before V16c) does not stop the window's
// delete from emptying the other memos, nor keeps the user on its page: only the events a post changes are
// measured.
TEST_F(CommandGroupWindowTest, DeleteOneOnTheStandardGroupEmptiesItDespiteALongKeptEvent)
{
    Table& t = dm.TablePovely;
    ASSERT_TRUE(t.locate("Cislo", 0));
    ASSERT_TRUE(t.edit());
    t.setValue("P01", QStringLiteral("p01"));
    ASSERT_TRUE(t.post());
    const QString longEvent = QString(300, QLatin1Char('s'));
    QSqlQuery q(dm.database());
    // Written by SQL, so that the 300 characters get in without passing the checks of a post. The
    // refresh that follows brings the changed row into the open table.
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE Povely SET P16 = '%1' WHERE Cislo = 0").arg(longEvent)));
    t.refresh();
    auto w = window();
    // Leaving the long memo unchanged edits nothing: no message, and the page changes.
    int p16 = 0;
    // Finds the page from its field instead of a fixed index. The string_view makes this a
    // comparison of text and not of pointers, and the loop ends only because one page has P16.
    while (std::string_view(TFormPovel::pageField(p16)) != "P16")
        ++p16;
    pages(w.get())->setCurrentIndex(p16);
    w->memo(p16)->setFocus();
    w->findChild<QLineEdit*>("DBEdit2")->setFocus();
    pages(w.get())->setCurrentIndex(0);
    EXPECT_EQ(pages(w.get())->currentIndex(), 0);
    w->MenuSmazatPovelClick();
    // The streamed text is evaluated only if the expectation fails, thus when there is a first
    // message to show.
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    ASSERT_TRUE(t.locate("Cislo", 0));
    EXPECT_TRUE(t.stringValue("P01").isEmpty());
    EXPECT_EQ(t.stringValue("P16"), longEvent);
    // The delete has to finish its own post; a record left in editing would mean that the long P16
    // had blocked it.
    EXPECT_FALSE(t.isEditing());
}

// Follows the same items through the states without trace rows, with one and during an operation,
// then checks that navigator and sort button obey the working flag too.
TEST_F(CommandGroupWindowTest, MenusFollowWorkingAndTraceRows)
{
    add(5, "Used", "P01", "u");
    add(6, "Free", "P01", "f");
    auto w = window();
    const char* items[] = {"MenuNacist",       "MenuPridat",      "MenuUlozitJako", "MenuSmazatPovel",
                           "MenuSmazatVse",    "MenuVlozitPovely", "MenuHledatCislo", "MenuHledatJmeno"};
    emit w->findChild<QMenu*>("MenuSoubor")->aboutToShow();
    for (const char* n : items)
        EXPECT_TRUE(action(w.get(), n)->isEnabled()) << n;

    ASSERT_TRUE(dm.TablePovely.locate("Cislo", 5));
    // The trace row points to group 5 by its key, so deleting one is off there but allowed on
    // group 6.
    traceRow(dm.TablePovely.intValue("Ide"));
    emit w->findChild<QMenu*>("MenuSmazat")->aboutToShow();
    EXPECT_FALSE(action(w.get(), "MenuNacist")->isEnabled());
    EXPECT_FALSE(action(w.get(), "MenuSmazatVse")->isEnabled());
    EXPECT_FALSE(action(w.get(), "MenuSmazatPovel")->isEnabled());
    EXPECT_TRUE(action(w.get(), "MenuPridat")->isEnabled());
    ASSERT_TRUE(dm.TablePovely.locate("Cislo", 6));
    w->updateMenus();
    EXPECT_TRUE(action(w.get(), "MenuSmazatPovel")->isEnabled());
    w->MenuSmazatVseClick(); // refused while trace rows exist
    // Three records are the Standard group and the two added ones; the command called directly is
    // refused just like its menu item.
    EXPECT_EQ(dm.TablePovely.recordCount(), 3);

    action(w.get(), "MenuHledatJmeno")->trigger();
    action(w.get(), "MenuHledatCislo")->trigger();
    // Kind 22 searches by name and 21 by number, listed in the order in which the actions were
    // triggered.
    EXPECT_EQ(searches, (std::vector<int>{22, 21}));

    dm.working = true;
    emit w->findChild<QMenu*>("MenuHledat")->aboutToShow();
    for (const char* n : items)
        EXPECT_FALSE(action(w.get(), n)->isEnabled()) << n;
    // Navigator and sort button do nothing while busy; the button returns to its state.
    auto* sort = w->findChild<QToolButton*>("SpeedButton1");
    ASSERT_TRUE(sort->isChecked());
    // A click toggles a checkable button by itself, so the window has to set it back when it
    // refuses the change. Checked means sorted by number.
    QTest::mouseClick(sort, Qt::LeftButton);
    EXPECT_TRUE(sort->isChecked());
    EXPECT_EQ(dm.TablePovely.indexName(), "bycislo");
    const int at = dm.TablePovely.recNo();
    // The table stands on group 6 and not on the first record, so a button 0 that was obeyed would
    // show in recNo.
    w->DBNavigator1Click(0);
    EXPECT_EQ(dm.TablePovely.recNo(), at);
    dm.working = false;
    QTest::mouseClick(sort, Qt::LeftButton);
    EXPECT_FALSE(sort->isChecked());
    EXPECT_EQ(dm.TablePovely.indexName(), "byjmeno");
    EXPECT_EQ(sort->toolTip(), "Sorting change from alphabetical to numerical");
}

// Fields can be read-only for two reasons, a running operation or the Standard group. Ending the
// operation frees the memos, but the name stays locked for the second reason.
TEST_F(CommandGroupWindowTest, OperationsMakeAllTenMemosReadOnly)
{
    auto w = window();
    w->SetEditReadOnly(true);
    for (int i = 0; i < TFormPovel::kPageCount; ++i)
        EXPECT_TRUE(w->memo(i)->isReadOnly()) << i;
    EXPECT_TRUE(w->findChild<QLineEdit*>("DBEdit2")->isReadOnly());
    w->SetEditReadOnly(false);
    for (int i = 0; i < TFormPovel::kPageCount; ++i)
        EXPECT_FALSE(w->memo(i)->isReadOnly()) << i;
    EXPECT_TRUE(w->findChild<QLineEdit*>("DBEdit2")->isReadOnly()); // still the Standard group
}

// Enters a group by keyboard, writes it to a text file and a ZPD, then reads each into an empty
// database and compares the rows.
TEST_F(CommandGroupWindowTest, GroupEnteredOnTwoPagesTravelsThroughZpdAndTextFile)
{
    auto w = window();
    w->MenuVlozitPovelyClick();
    auto* number = w->findChild<QLineEdit*>("DBEdit1");
    auto* name = w->findChild<QLineEdit*>("DBEdit2");
    ASSERT_FALSE(number->isReadOnly());
    QTest::keyClicks(number, "42");
    name->setFocus();
    QTest::keyClicks(name, "Depot");
    pages(w.get())->setCurrentIndex(0);
    w->memo(0)->setFocus();
    QTest::keyClicks(w->memo(0), "zA 42");
    QTest::keyClick(w->memo(0), Qt::Key_Return);
    QTest::keyClicks(w->memo(0), "hW$41");
    pages(w.get())->setCurrentIndex(7);
    w->memo(7)->setFocus();
    QTest::keyClicks(w->memo(7), "t end");
    ASSERT_TRUE(asker.texts.empty());

    // The name is given without an extension on purpose; the file appears as groups.txt.
    w->chooseSaveFile = [&](const QString&, const QStringList&, QString& file, int& filter) {
        file = dir.filePath("groups");
        filter = 0;
        return true;
    };
    // The test has not posted the group by hand, yet the file contains it, so Save as includes an
    // entry still being edited.
    w->MenuUlozitJakoClick();
    // Number and name stand only on the first line of a group, and the event, 05 for P05, only on
    // the first line of a memo. Later lines keep the tabs, so the text stays in its column: hW$41
    // follows four tabs, and event 11 follows three.
    EXPECT_EQ(test::readFile(dir.filePath("groups.txt")), "0\tStandard\r\n"
                                                          "42\tDepot\t05\tzA 42\r\n"
                                                          "\t\t\t\thW$41\r\n"
                                                          "\t\t\t11\tt end\r\n");
    dm.fileName = dir.filePath("a.zpd");
    dm.fileType = 3;
    dm.runOperation(selAll, [&](int s) { dm.generateDatabaseFile(s); });
    ASSERT_EQ(dm.generateResult, "\r");

    // Turns the groups into plain strings in the order of their numbers, so that the state before
    // and after reading can be compared in one step.
    auto rows = [&] {
        std::vector<QString> out;
        QSqlQuery q(dm.database());
        q.exec("SELECT Cislo, Jmeno, P05, P11 FROM Povely ORDER BY Cislo");
        while (q.next())
            out.push_back(q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString() + "|" +
                          q.value(3).toString());
        return out;
    };
    const std::vector<QString> before = rows();
    // An ASSERT, because the comparison below changes element 1.
    ASSERT_EQ(before.size(), 2u);
    for (int filter : {0, 1}) {
        dm.newDatabase();
        w->chooseOpenFile = [&](const QString& title, const QStringList&, QString& file, int& f) {
            EXPECT_EQ(title, "Command groups - read");
            file = dir.filePath(filter == 0 ? "a.zpd" : "groups.txt");
            f = filter;
            return true;
        };
        w->MenuNacistClick(false);
        // Depot has 5 letters; padded to 12 and shortened by one it returns with 6 blanks. The
        // text file gives the name back unchanged, so only the ZPD case needs the adjustment.
        std::vector<QString> expected = before;
        // The section pads a name with blanks to 12; its reader takes one of them off.
        if (filter == 0)
            expected[1].replace("|Depot|", "|Depot      |");
        EXPECT_EQ(rows(), expected) << filter;
        EXPECT_TRUE(asker.texts.empty());
    }
}

} // namespace
