/*
 * Drives the list windows of the database manager as a user would, with key events, button clicks
 * and menu handlers, then checks the outcome in the widgets, in the stored tables and in the bytes
 * of written files. Fixture tests build a window directly on a TDataMod, while the
 * NamedListInProgram tests put the main window TFormDKezo around the data module. File dialogs are
 * replaced by the chooseOpenFile and chooseSaveFile callbacks, and questions go to a ScriptedAsker
 * that records their texts. Windows and tests share the data module, including its working and
 * modified flags, so a database must exist before a window is used.
 */
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formnamedlist.h"
#include "support/dkezoprogram.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Gives each test its own temporary folder, asker and empty database. A window made in a test body
// is a local there, so it is destroyed before the data module it refers to.
class NamedListWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without a
        // usable folder.
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.newDatabase();
    }
    template <class W>
    std::unique_ptr<W> window()
    {
        // Waiting for exposure matters because the tests set focus and send keys right afterwards.
        // A timeout is recorded by EXPECT, and the window is still returned.
        auto w = std::make_unique<W>(dm);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    // Widgets are found by object name, so renaming one in the form makes this return null. The
    // same holds for action() below.
    QLineEdit* edit(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(name); }
    QAction* action(QWidget* w, const char* name) { return w->findChild<QAction*>(name); }

    // Members are destroyed in reverse order: the data module goes first, while the asker it
    // points to and the folder holding its work directory still exist.
    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TDataMod dm;
};

} // namespace

TEST_F(NamedListWindowTest, NumberBoxKeyFilter)
{
    auto w = window<TFormLINKA>();
    QLineEdit* number = edit(w.get(), "DBEdit1");
    ASSERT_NE(number, nullptr);
    number->setFocus();
    // The signs, the comma and both letters e are dropped one by one, leaving 1, 2, 3 and 4. The
    // line box has room for three digits, so the 4 is refused too.
    QTest::keyClicks(number, "1-2+e,E34");
    EXPECT_EQ(number->text(), "123"); // a fourth character is refused
    // Deleting one digit makes room again, so the 9 that follows is accepted and the box goes from
    // 12 to 129.
    QTest::keyClick(number, Qt::Key_Backspace);
    EXPECT_EQ(number->text(), "12");
    QTest::keyClicks(number, "9");
    EXPECT_EQ(number->text(), "129");
    // The box is full at this point. The 7 is accepted only because it replaces the selection, so
    // a length check that ignored the selection would fail here.
    number->selectAll();
    QTest::keyClicks(number, "7");
    EXPECT_EQ(number->text(), "7"); // with text selected the key passes

    auto s = window<TFormZast>();
    QLineEdit* stop = edit(s.get(), "DBEdit1");
    stop->setFocus();
    // Stop numbers have four digits where line numbers have three, so the 5 and the 6 are refused.
    QTest::keyClicks(stop, "123456");
    EXPECT_EQ(stop->text(), "1234");
}

TEST_F(NamedListWindowTest, SaveAsAppendsTheFilterExtension)
{
    struct Case {
        const char* chosen;
        const char* ext;
        const char* result;
    };
    // An extension counts as present whatever its case, and the name then stays as typed. A
    // different extension is kept and the filter's one is added behind it, so stops.txt saved as
    // .zs becomes stops.txt.zs.
    const Case cases[] = {
        {"/d/stops", ".zs", "/d/stops.zs"},
        {"/d/stops.ZS", ".zs", "/d/stops.ZS"},
        {"/d/stops.txt", ".zs", "/d/stops.txt.zs"},
        {"/d/lines.Txt", ".txt", "/d/lines.Txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFormNamedList::saveAsName(c.chosen, c.ext), c.result) << c.chosen;

    dm.TableZast.append();
    dm.TableZast.setValue("Cislo", 5);
    dm.TableZast.setValue("Jmeno", "FIVE");
    dm.TableZast.setValue("Povel", "c1");
    ASSERT_TRUE(dm.TableZast.post());
    auto w = window<TFormZast>();
    // The callback captures this by reference, so changing it before a click selects another
    // filter without installing a new callback.
    int asked = -1;
    QStringList filters;
    w->chooseSaveFile = [&](const QString&, const QStringList& f, QString& file, int& filter) {
        filters = f;
        // The name is given without an extension, so the name of the file found on disk shows
        // which extension the window added.
        file = dir.filePath("out");
        filter = asked;
        return true;
    };
    // Filter 0 writes the .zs form, with number and name only. Filter 1 writes the .txt form,
    // which adds the commands as a third column. Both use tabs between columns and end the line
    // with CR LF.
    asked = 0;
    w->MenuUlozitJakoClick();
    EXPECT_EQ(filters, (QStringList{"text file (*.zs)", "text file (*.txt)"}));
    EXPECT_EQ(test::readFile(dir.filePath("out.zs")), "5\tFIVE\r\n");
    asked = 1;
    w->MenuUlozitJakoClick();
    EXPECT_EQ(test::readFile(dir.filePath("out.txt")), "5\tFIVE\tc1\r\n");
}

TEST_F(NamedListWindowTest, DeleteAllGuard)
{
    for (int n : {1, 2}) {
        dm.TableZast.append();
        dm.TableZast.setValue("Cislo", n);
        ASSERT_TRUE(dm.TableZast.post());
    }
    auto w = window<TFormZast>();
    QSqlQuery q(dm.database());
    // The row goes in by plain SQL, behind the window's back, which is why updateMenus() has to be
    // called by hand. Its stop key 12345 belongs to neither stop, yet one row in trasy is enough
    // to block deleting or replacing the whole table.
    ASSERT_TRUE(q.exec("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (9, 1, 12345)"));
    w->updateMenus();
    EXPECT_FALSE(action(w.get(), "MenuSmazatVse")->isEnabled());
    EXPECT_FALSE(action(w.get(), "MenuNacist")->isEnabled());
    EXPECT_TRUE(action(w.get(), "MenuSmazatZast")->isEnabled()); // this stop is not the one the trace uses
    // Calling the handler directly bypasses the disabled menu item, so the handler itself has to
    // refuse as well.
    w->MenuSmazatVseClick();
    EXPECT_EQ(dm.TableZast.recordCount(), 2);

    ASSERT_TRUE(q.exec("DELETE FROM trasy"));
    w->updateMenus();
    EXPECT_TRUE(action(w.get(), "MenuSmazatVse")->isEnabled());
    // Only one reply is scripted. The first click uses it up and keeps both stops; the second
    // click finds no scripted reply, gets the asker's default and deletes them.
    asker.replies = {Reply::No};
    w->MenuSmazatVseClick();
    EXPECT_EQ(dm.TableZast.recordCount(), 2);
    EXPECT_EQ(asker.texts.back(), "Really delete all stops?");
    w->MenuSmazatVseClick();
    EXPECT_EQ(dm.TableZast.recordCount(), 0);
    EXPECT_TRUE(dm.modified);

    // A running operation disables adding even though the table is empty and nothing refers to it.
    dm.working = true;
    w->updateMenus();
    EXPECT_FALSE(action(w.get(), "MenuPridat")->isEnabled());
    dm.working = false;
}

TEST_F(NamedListWindowTest, StopTypedIntoTheWindowReachesTheZpdFile)
{
    auto w = window<TFormZast>();
    QLineEdit* number = edit(w.get(), "DBEdit1");
    QLineEdit* name = edit(w.get(), "DBEdit2");
    auto* memo = w->findChild<QPlainTextEdit*>("DBMemo1");
    ASSERT_TRUE(number && name && memo);
    number->setFocus();
    QTest::keyClicks(number, "12");
    QTest::keyClicks(name, "NORTH");
    memo->setFocus();
    QTest::keyClicks(memo, "zI1");
    // Post stores the record and reloads the box from it, so the typed 12 comes back padded to the
    // four digits of a stop number.
    w->findChild<QToolButton*>("nbPost")->click();
    EXPECT_EQ(dm.TableZast.recordCount(), 1);
    EXPECT_EQ(number->text(), "0012");

    const QString f = dir.filePath("out.zpd");
    // The generator is handed only the data module and an int, so the target file has to be set in
    // the data module before the operation starts.
    dm.fileName = f;
    dm.fileType = 3;
    dm.runOperation(selAll, [&](int s) { generateDatabaseFile(dm, s); });
    const std::string bytes = test::readFile(f);
    // The expected section begins with 32 bytes: 16 zeros, the eight letters of the name and 8
    // more zeros. The records follow directly.
    std::string section(16, '\0');
    section += "ZASTAVKY";
    section += std::string(8, '\0');
    // The record starts with two little-endian words: 12, the stop number, and 11, the count of
    // bytes after it. Those are the 0x80 byte, NORTH, CR, zI1 and CR, so 1+5+1+3+1. The word
    // 0xFFFF ends the list. The length 17 must be passed explicitly, since the literal contains
    // zero bytes and would otherwise be cut at the first one. Adjust it whenever the text changes.
    section += std::string("\x0C\x00\x0B\x00\x80NORTH\rzI1\r\xFF\xFF", 17);
    EXPECT_EQ(bytes.substr(129, section.size()), section);

    // Starting a new database empties the tables, so the stop checked below can only have come out
    // of the file.
    dm.newDatabase();
    dm.fileName = f;
    dm.runOperation(selAll, [&](int s) { readDatabaseFile(dm, s); });
    dm.TableZast.first();
    EXPECT_EQ(dm.TableZast.intValue("Cislo"), 12);
    EXPECT_EQ(dm.TableZast.stringValue("Jmeno"), "NORTH");
    EXPECT_EQ(dm.TableZast.stringValue("Povel"), "zI1");
}

TEST_F(NamedListWindowTest, DestinationBoxTakesFourDigitsAfterTheSwitch)
{
    auto w = window<TFormCil>();
    QLineEdit* number = edit(w.get(), "DBEdit1");
    number->setFocus();
    QTest::keyClicks(number, "1234");
    EXPECT_EQ(number->text(), "123");
    // Cancel drops the number typed so far, so the read below does not meet a half-entered record.
    w->findChild<QToolButton*>("nbCancel")->click();

    // Builds a small database file in memory whose single destination has number 1005, just above
    // the three-digit limit of 999 in force at this point.
    DataSetBuilder b = DataSetBuilder::zpd("", "");
    b.writeSection(Section::Destinations, [&](ByteWriter& out) {
        writeSectionName(out, "CILE");
        writeNamedListRecord(out, {1005, "FAR", {}}, dm.codeTable, false);
        // The word 0xFFFF takes the place of a next record number and ends the list.
        out.u16le(0xFFFF);
    });
    const QString f = dir.filePath("d.zpd");
    ASSERT_TRUE(test::writeFile(f, b.finish()));
    w->chooseOpenFile = [&](const QString& title, const QStringList&, QString& file, int& filter) {
        EXPECT_EQ(title, "Destinations - read");
        file = f;
        filter = 0;
        return true;
    };
    w->MenuNacistClick(false); // the check dialog's default answers Interrupt: nothing stored
    EXPECT_EQ(dm.maxCil, 999);
    // The limit is kept in two places, the data module and the field of the table, and both are
    // raised here. After that 1005 is in range, and the same file is read without being
    // interrupted.
    dm.maxCil = 9999;
    dm.TableCile.setFieldMax("Cislo", 9999);
    w->MenuNacistClick(false);
    EXPECT_EQ(dm.TableCile.recordCount(), 1);
    number->setFocus();
    // The window was open before the limit changed. That the box now takes a fourth digit shows
    // that it follows the current limit, not the one from when it was built.
    number->clear();
    QTest::keyClicks(number, "1234");
    EXPECT_EQ(number->text(), "1234");
}

TEST_F(NamedListWindowTest, SortButtonAndEscape)
{
    auto w = window<TFormCil>();
    auto* sort = w->findChild<QToolButton*>("SpeedButton1");
    ASSERT_NE(sort, nullptr);
    // The starting order is read instead of assumed, and the checks below are written relative to
    // it.
    const bool before = sort->isChecked();
    dm.working = true;
    sort->click();
    EXPECT_EQ(sort->isChecked(), before); // refused while busy
    dm.working = false;
    sort->click();
    EXPECT_EQ(sort->isChecked(), !before);
    // Checked means sorted by number. The button, the flag in the data module and the index of the
    // table must change together, while the tooltip names the change that the next click would
    // make.
    EXPECT_EQ(dm.destinationsByNumber, !before);
    EXPECT_EQ(dm.TableCile.indexName(), !before ? "bycislo" : "byjmeno");
    EXPECT_EQ(sort->toolTip(), !before ? "Sorting change from numerical to alphabetical"
                                       : "Sorting change from alphabetical to numerical");
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(NamedListWindowTest, ReadReplacesAddKeepsAndAMissingFileChangesNothing)
{
    dm.TableZast.append();
    dm.TableZast.setValue("Cislo", 1);
    dm.TableZast.setValue("Jmeno", "OLD");
    ASSERT_TRUE(dm.TableZast.post());
    auto w = window<TFormZast>();
    ASSERT_TRUE(test::writeFile(dir.filePath("a.zs"), std::string("2\tTWO\r\n")));
    ASSERT_TRUE(test::writeFile(dir.filePath("b.txt"), std::string("3\tTHREE\tc1\r\n")));
    // The dialog callback captures these by reference, so the steps below choose file and filter
    // by assigning to them. Filter 0 is the database format, 1 is .zs and 2 is .txt.
    QString next;
    int nextFilter = 0;
    QStringList filters;
    w->chooseOpenFile = [&](const QString&, const QStringList& f, QString& file, int& filter) {
        filters = f;
        file = next;
        filter = nextFilter;
        return true;
    };
    // Reads the stored numbers with a query of its own, which leaves the current record of
    // dm.TableZast where it is.
    auto numbers = [&] {
        std::vector<int> out;
        QSqlQuery q(dm.database());
        q.exec("SELECT Cislo FROM zastavky ORDER BY Cislo");
        while (q.next())
            out.push_back(q.value(0).toInt());
        return out;
    };
    next = dir.filePath("a.zs");
    nextFilter = 1;
    dm.modified = false;
    // False means replace: stop 1 disappears and only stop 2 from the file remains. The later call
    // with true adds stop 3 to it.
    w->MenuNacistClick(false);
    EXPECT_EQ(filters, (QStringList{"KZ100 database (*.zpd *.zpf)", "text file (*.zs)", "text file (*.txt)"}));
    EXPECT_EQ(numbers(), std::vector<int>{2});
    EXPECT_TRUE(dm.modified);
    next = dir.filePath("b.txt");
    nextFilter = 2;
    w->MenuNacistClick(true);
    EXPECT_EQ(numbers(), (std::vector<int>{2, 3}));
    // A replacing read has to open its file before it clears the table. If it cleared first, a
    // missing file would leave the table empty.
    next = dir.filePath("missing.zs");
    nextFilter = 1;
    w->MenuNacistClick(false);
    EXPECT_EQ(numbers(), (std::vector<int>{2, 3}));
    next = dir.filePath("missing.zpd");
    nextFilter = 0;
    w->MenuNacistClick(false);
    EXPECT_EQ(numbers(), (std::vector<int>{2, 3}));
    // The busy flag must be released on the failure path too, or the window would refuse further
    // work after one missing file.
    EXPECT_FALSE(dm.working);

    // The navigator does nothing while an operation runs.
    dm.TableZast.first();
    const int first = dm.TableZast.intValue("Cislo");
    dm.working = true;
    w->findChild<QToolButton*>("nbNext")->click();
    EXPECT_EQ(dm.TableZast.intValue("Cislo"), first);
    dm.working = false;
    w->findChild<QToolButton*>("nbNext")->click();
    EXPECT_NE(dm.TableZast.intValue("Cislo"), first);
}

#include "dbmanager/ui/formdkezo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSettings>

TEST(NamedListInProgram, StopTypedInTheRunningProgramIsSavedAndOpensAgain)
{
    QTemporaryDir tmp;
    const TFormDKezo::Options options = test::privateProgramOptions(tmp);
    test::ScriptedAsker asker;
    TDataMod dm;
    TFormDKezo main(dm, options);
    main.setAsker(&asker);
    // The list windows are created as children of the main window. Without this call the menu item
    // below would have no FormZast to show and findChild would return null.
    createNamedListWindows(main);
    main.show();
    main.menuNovyClick();

    main.findChild<QAction*>("MenuZastavky")->trigger();
    auto* stops = main.findChild<TFormZast*>("FormZast");
    ASSERT_NE(stops, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stops));
    auto* number = stops->findChild<QLineEdit*>("DBEdit1");
    number->setFocus();
    QTest::keyClicks(number, "7");
    auto* name = stops->findChild<QLineEdit*>("DBEdit2");
    QTest::keyClicks(name, "Hlavn");
    QKeyEvent national(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("í")); // no ASCII key for it
    QApplication::sendEvent(name, &national);
    stops->findChild<QToolButton*>("nbPost")->click();

    // No extension is given; the program completes the name, and the file is read back as
    // saved.zpd.
    const QString file = tmp.filePath("saved");
    main.chooseSaveFile = [&](int& filter) {
        filter = 0;
        return file;
    };
    ASSERT_TRUE(main.save(true));
    std::string section(16, '\0');
    section += "ZASTAVKY";
    section += std::string(8, '\0');
    // The first word is the stop number 7, the second the length 8: the 0x80 byte, five ASCII
    // letters, 0xA1 for the accented one and CR. Without commands there is no second text after
    // the CR. With the closing 0xFFFF this makes 14 bytes.
    section += std::string("\x07\x00\x08\x00\x80Hlavn\xA1\r\xFF\xFF", 14);
    const std::string bytes = test::readFile(file + ".zpd");
    // substr throws when its start lies beyond the end of the string, so a file that is too short
    // must stop the test here.
    ASSERT_GE(bytes.size(), 129 + section.size() + 4);
    EXPECT_EQ(bytes.substr(129, section.size()), section);
    // The header also carries the code 0xA1, the byte that stands for the accented letter in the
    // record above.
    EXPECT_EQ(bytes.substr(72, 4), std::string("\xA1\x00\x00\x00", 4));

    // The table is emptied first, so the stop found after opening must come from the file.
    main.menuNovyClick();
    EXPECT_EQ(dm.TableZast.recordCount(), 0);
    main.chooseOpenFile = [&] { return file + ".zpd"; };
    main.menuOtevritClick();
    ASSERT_EQ(dm.TableZast.recordCount(), 1);
    dm.TableZast.first();
    EXPECT_EQ(dm.TableZast.intValue("Cislo"), 7);
    EXPECT_EQ(dm.TableZast.stringValue("Jmeno"), QString::fromUtf8("Hlavní"));
    // Saving, starting anew and opening again went through without a single message or question.
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(NamedListWindowTest, StopsWindowFollowsTheRoutesWindowOnActivation)
{
    for (int n : {1, 2}) {
        dm.TableZast.append();
        dm.TableZast.setValue("Cislo", n);
        ASSERT_TRUE(dm.TableZast.post());
    }
    dm.TableZast.locate("Cislo", 2);
    // The service returns the record key from Ide, not the visible stop number, so it is read
    // while stop 2 is current. The table then goes back to stop 1, which makes the later move
    // visible.
    const int key2 = dm.TableZast.intValue("Ide");
    dm.TableZast.locate("Cislo", 1);
    TFormNamedList::Services services;
    int followed = 0;
    services.followRoutes = [&] {
        ++followed;
        return key2;
    };
    TFormZast w(dm, services);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(kezo::test::waitActive(&w));
    // Showing and activating the window may each trigger the callback, so only a lower limit is
    // checked.
    EXPECT_GE(followed, 1);
    EXPECT_EQ(dm.TableZast.intValue("Cislo"), 2);
    EXPECT_EQ(w.findChild<QLineEdit*>("DBEdit1")->text(), "0002");
}

namespace {

// Stores one record directly through the table, without a window. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void addRecord(Table& t, int number, const char* name)
{
    ASSERT_TRUE(t.append());
    t.setValue("Cislo", number);
    t.setValue("Jmeno", name);
    ASSERT_TRUE(t.post());
}

// Looks at what is stored in the database, not at what a window shows or a table is still editing,
// and does not move the table's current record. The table name is put into the text because SQL
// cannot bind an identifier as a parameter.
std::vector<int> storedNumbers(TDataMod& dm, const char* table)
{
    std::vector<int> out;
    QSqlQuery q(dm.database());
    q.exec(QStringLiteral("SELECT Cislo FROM %1 ORDER BY Cislo").arg(table));
    while (q.next())
        out.push_back(q.value(0).toInt());
    return out;
}

// Selecting the old text first means that the clipboard replaces the number as a whole. The paste
// goes through the real key shortcut, so the box's own filter is exercised.
void paste(QLineEdit* box, const QString& text)
{
    QApplication::clipboard()->setText(text);
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

// What is pasted into a number box is a number within the box's digits, or it is refused as a typed key is, and
// the record keeps its number.
TEST_F(NamedListWindowTest, PastedNumbersOutsideTheFieldAreRefused)
{
    struct Case {
        TFormNamedList::Kind kind;
        const char* pasted;
    };
    using K = TFormNamedList::Kind;
    // Covers a sign, letters after valid digits and one digit too many: 10000 for the four digits
    // of a stop, 1000 for the three of a destination.
    const Case cases[] = {
        {K::Stops, "-1"}, {K::Stops, "12ab"}, {K::Stops, "10000"}, {K::Destinations, "1000"}, {K::Lines, "-5"},
    };
    // One record per table makes 42 the current number in whichever window is opened, so a changed
    // value is easy to notice.
    addRecord(dm.TableZast, 42, "FORTYTWO");
    addRecord(dm.TableCile, 42, "FORTYTWO");
    addRecord(dm.TableLinky, 42, "FORTYTWO");
    for (const Case& c : cases) {
        TFormNamedList w(c.kind, dm);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QLineEdit* number = edit(&w, "DBEdit1");
        asker.texts.clear();
        paste(number, c.pasted);
        // The refusal is silent, like that of a typed key: no message appears, and the box goes on
        // showing the stored number padded to its width.
        EXPECT_TRUE(asker.texts.empty()) << c.pasted;
        EXPECT_EQ(w.table().intValue("Cislo"), 42) << c.pasted;
        EXPECT_EQ(number->text(), c.kind == K::Stops ? "0042" : "042") << c.pasted;
        // Posting after the refused paste must not write anything else either, so the table and
        // the database are both checked again.
        w.findChild<QToolButton*>("nbPost")->click();
        EXPECT_EQ(w.table().intValue("Cislo"), 42);
        // The pointer taken from the toUtf8() temporary stays valid here because the temporary
        // lives until the end of the full expression, which includes the call.
        EXPECT_EQ(storedNumbers(dm, w.table().def().name.toUtf8()), std::vector<int>{42}) << c.pasted;
    }
    // A number in range is taken as pasted.
    TFormZast w(dm);
    w.show();
    paste(edit(&w, "DBEdit1"), "7");
    w.findChild<QToolButton*>("nbPost")->click();
    EXPECT_EQ(storedNumbers(dm, "zastavky"), std::vector<int>{7});
}

// A digit typed after a redo of a digit typed after a cursor move goes in at the cursor: the stop is stored with the
// number the user typed, without a message.
TEST_F(NamedListWindowTest, AfterRedoTheNumberBoxEditsAtTheCursor)
{
    auto w = window<TFormZast>();
    QLineEdit* number = edit(w.get(), "DBEdit1");
    number->setFocus();
    QTest::keyClicks(number, "1");
    // Moving the cursor away and back makes the two digits separate undo steps. Two undos
    // therefore empty the box, and one redo brings back only the 1.
    QTest::keyClick(number, Qt::Key_Home);
    QTest::keyClick(number, Qt::Key_End);
    QTest::keyClicks(number, "2");
    QTest::keyClick(number, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(number, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(number, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(number->text(), "1");
    // The 5 must land behind the restored 1. A wrong cursor position after the redo would give 51
    // or refuse the key.
    QTest::keyClicks(number, "5");
    EXPECT_EQ(number->text(), "15");
    QTest::keyClicks(edit(w.get(), "DBEdit2"), "NORTH");
    w->findChild<QToolButton*>("nbPost")->click();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    EXPECT_EQ(storedNumbers(dm, "zastavky"), std::vector<int>{15});
}

// An inserted stop whose number exists is refused once, in the user's words, and stays in the window; the Save as
// that needed it stops and writes nothing.
TEST(NamedListInProgram, RefusedRecordStaysAndStopsTheSave)
{
    QTemporaryDir tmp;
    // Redirects the user settings into the temporary folder. It has to come before the main window
    // is built, since setPath has no effect on QSettings objects that already exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath("settings"));
    TFormDKezo::Options options;
    options.iniPath = tmp.filePath("dKEZO.ini");
    options.defaultRoot = tmp.filePath("appdata");
    test::ScriptedAsker asker;
    TDataMod dm;
    TFormDKezo main(dm, options);
    main.setAsker(&asker);
    createNamedListWindows(main);
    main.show();
    main.menuNovyClick();
    addRecord(dm.TableZast, 12, "OLD");

    main.findChild<QAction*>("MenuZastavky")->trigger();
    auto* stops = main.findChild<TFormZast*>("FormZast");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stops));
    // Insert leaves a new record pending in the table. It is given the number of the stored stop
    // OLD and is not posted by hand.
    stops->findChild<QToolButton*>("nbInsert")->click();
    auto* number = stops->findChild<QLineEdit*>("DBEdit1");
    QTest::keyClicks(number, "12");
    QTest::keyClicks(stops->findChild<QLineEdit*>("DBEdit2"), "NEW");

    const QString file = tmp.filePath("saved.zpd");
    int dialogs = 0;
    main.chooseSaveFile = [&](int& filter) {
        ++dialogs;
        filter = 0;
        return file;
    };
    asker.texts.clear();
    // Saving first posts the pending record. The refusal ends the save before the file dialog is
    // reached, hence no dialog, no file and exactly one message.
    EXPECT_FALSE(main.save(true));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Stop number 0012 already exists!"});
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(stops->isVisible());
    // The box still shows the raw 12. Padding to 0012 happens when a record is stored, and this
    // one was not.
    EXPECT_EQ(number->text(), "12");
    EXPECT_EQ(stops->findChild<QLineEdit*>("DBEdit2")->text(), "NEW");
    EXPECT_EQ(dm.TableZast.state(), Table::State::Insert);
    EXPECT_TRUE(main.currentFile.isEmpty());

    // Navigating stops the same way; mended, the record is stored and the save goes on.
    asker.texts.clear();
    stops->findChild<QToolButton*>("nbFirst")->click();
    EXPECT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(dm.TableZast.state(), Table::State::Insert);
    // Selecting first makes the new digits replace the old number. Save then posts the record as
    // stop 13 and goes on to write the file.
    number->selectAll();
    QTest::keyClicks(number, "13");
    EXPECT_TRUE(main.save(true));
    EXPECT_EQ(storedNumbers(dm, "zastavky"), (std::vector<int>{12, 13}));
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(NamedListWindowTest, NavigatorDeleteDuringAnInsertDropsOnlyTheNewRecord)
{
    addRecord(dm.TableZast, 1, "ONE");
    addRecord(dm.TableZast, 2, "TWO");
    auto w = window<TFormZast>();
    w->findChild<QToolButton*>("nbInsert")->click();
    QTest::keyClicks(edit(w.get(), "DBEdit1"), "3");
    asker.texts.clear();
    // The typed stop 3 exists only as a pending insert, so Delete cancels the insert and leaves
    // the stored neighbours 1 and 2 alone.
    w->findChild<QToolButton*>("nbDelete")->click();
    EXPECT_TRUE(asker.texts.empty()); // no question about a stored stop
    EXPECT_FALSE(dm.TableZast.isEditing());
    EXPECT_EQ(storedNumbers(dm, "zastavky"), (std::vector<int>{1, 2}));
}

namespace {

// A ZPF with a configuration part and no data sections.
std::vector<uint8_t> emptyZpf()
{
    std::vector<uint8_t> f{0x54, 0x76, 0x02, 0x10, 0x00, 0x10};
    std::vector<uint8_t> c(4096);
    // Fills the block with a repeating pattern: 3, 10, 17 and so on, each value wrapping at 256.
    // The last two bytes of the summed area are overwritten below.
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = uint8_t(i * 7 + 3);
    // Adds the first 127 little-endian words, bytes 0 to 253, to the start value 0x55. The largest
    // possible sum is far below the range of 32 bits.
    uint32_t s = 0x55;
    for (size_t i = 0; i < 127; ++i)
        s += uint32_t(c[2 * i] | (c[2 * i + 1] << 8));
    // The check word brings the sum to zero modulo 65536. If the low half of the sum is 0x1234,
    // the word is 0xEDCC, and together they make 0x10000. If the low half is already zero, the
    // cast turns 0x10000 into 0.
    const uint16_t w = uint16_t(0x10000 - (s & 0xFFFF));
    // Stored low byte first, in the order in which the words were summed.
    c[254] = uint8_t(w);
    c[255] = uint8_t(w >> 8);
    f.insert(f.end(), c.begin(), c.end());
    ZpfPrefix prefix;
    // EXPECT is used because ASSERT returns without a value and so does not compile in a function
    // that returns a vector.
    EXPECT_TRUE(parseZpfPrefix(f, prefix));
    return DataSetBuilder::zpf(prefix).finish();
}

} // namespace

TEST_F(NamedListWindowTest, LinesReadOffersNoZpfAndKeepsTheLinesForOne)
{
    addRecord(dm.TableLinky, 5, "FIVE");
    auto w = window<TFormLINKA>();
    const QString zpf = dir.filePath("panel.zpf");
    const std::vector<uint8_t> bytes = emptyZpf();
    ASSERT_TRUE(test::writeFile(zpf, std::string(bytes.begin(), bytes.end())));
    QStringList filters;
    w->chooseOpenFile = [&](const QString&, const QStringList& f, QString& file, int& filter) {
        filters = f;
        file = zpf; // typed by hand
        filter = 0;
        return true;
    };
    w->MenuNacistClick(false);
    EXPECT_EQ(filters, (QStringList{"KZ100 database (*.zpd)", "text file (*.txt)"}));
    EXPECT_EQ(storedNumbers(dm, "Linky"), std::vector<int>{5});

    auto s = window<TFormZast>(); // a ZPF does hold stops
    // The copied callback still refers to this test's filter list, so the list now receives what
    // the stops window offers.
    s->chooseOpenFile = w->chooseOpenFile;
    s->MenuNacistClick(false);
    // value(0) gives an empty string instead of failing on an empty list, so a dialog that was not
    // called shows up as a plain mismatch.
    EXPECT_EQ(filters.value(0), "KZ100 database (*.zpd *.zpf)");
}

TEST_F(NamedListWindowTest, SaveAsAsksBeforeReplacingTheCompletedName)
{
    addRecord(dm.TableZast, 5, "FIVE");
    const QString existing = dir.filePath("out.zs");
    ASSERT_TRUE(test::writeFile(existing, std::string("keep")));
    auto w = window<TFormZast>();
    w->chooseSaveFile = [&](const QString&, const QStringList&, QString& file, int& filter) {
        file = dir.filePath("out"); // the dialog asked about "out" only
        filter = 0;
        return true;
    };
    // The first click is answered No and must leave the file untouched. The second has no scripted
    // reply and gets the default.
    asker.replies = {Reply::No};
    w->MenuUlozitJakoClick();
    ASSERT_EQ(asker.texts.size(), 1u);
    // The question shows the completed name with the separators of the platform, and a CR divides
    // its two lines.
    EXPECT_EQ(asker.texts[0], "File " + QDir::toNativeSeparators(existing).toStdString()
                                  + " already exists!\rOverwrite it?");
    EXPECT_EQ(test::readFile(existing), "keep");
    w->MenuUlozitJakoClick(); // Yes
    EXPECT_EQ(test::readFile(existing), "5\tFIVE\r\n");
}

TEST_F(NamedListWindowTest, CommandMemoIsCappedWhereItIsTyped)
{
    addRecord(dm.TableZast, 5, "FIVE");
    auto w = window<TFormZast>();
    auto* memo = w->findChild<QPlainTextEdit*>("DBMemo1");
    memo->setFocus();
    QTest::keyClicks(memo, "zI1");
    const QString line = QString(60, 'x') + '\n';
    // One line is 61 characters. 65536 / 61 gives 1074, and one more makes 1075 lines or 65575
    // characters, just over the limit of 65535.
    QApplication::clipboard()->setText(line.repeated(65536 / line.size() + 1));
    asker.texts.clear();
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(asker.texts,
              std::vector<std::string>{"The commands are too long: a record of a KZ100 database holds at most 65535 "
                                       "bytes."});
    // A paste that is too long is refused as a whole, not cut to fit, so the memo keeps what it
    // held before.
    EXPECT_EQ(memo->toPlainText(), "zI1");
    w->findChild<QToolButton*>("nbPost")->click();
    EXPECT_EQ(dm.TableZast.stringValue("Povel"), "zI1");

    // Up to the limit the memo takes it.
    QApplication::clipboard()->setText(line.repeated(1000));
    QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
    w->findChild<QToolButton*>("nbPost")->click();
    // Each line break is stored as two characters, one more than in the clipboard. That gives 3 +
    // 61000 + 1000 = 62003, still under the limit.
    EXPECT_EQ(dm.TableZast.stringValue("Povel").size(), 3 + 61 * 1000 + 1000);
}

TEST_F(NamedListWindowTest, FindIsDisabledUntilTheSearchDialogIsThere)
{
    auto w = window<TFormZast>();
    w->updateMenus();
    EXPECT_FALSE(action(w.get(), "MenuHledatCislo")->isEnabled());
    EXPECT_FALSE(action(w.get(), "MenuHledatJmeno")->isEnabled());
    EXPECT_FALSE(w->findChild<QMenu*>("MenuHledat")->menuAction()->isEnabled());
    TFormNamedList::Services services;
    // A start value that no search would report, so the check below cannot pass unless the service
    // was called.
    int kind = -1;
    services.openSearch = [&](int k) { kind = k; };
    TFormCil c(dm, services);
    // Checked before updateMenus() is called, so the menu has to be enabled by the constructor
    // already when the service is present.
    EXPECT_TRUE(c.findChild<QMenu*>("MenuHledat")->menuAction()->isEnabled());
    c.updateMenus();
    EXPECT_TRUE(action(&c, "MenuHledatJmeno")->isEnabled());
    // trigger() does nothing on a disabled action, so the value received also proves that the item
    // was enabled.
    action(&c, "MenuHledatJmeno")->trigger();
    EXPECT_EQ(kind, 12);
}

#include "support/captionfit.h"
#include "support/shots.h"

#include <QMenuBar>

// The table windows open below the main window's frame, its progress display and Interrupt button in sight, at
// a size where every caption and field can be read on a 1280 x 1024 screen; so does the main window.
TEST(NamedListInProgram, WindowsOpenBelowTheMainWindowAndEveryCaptionFits)
{
    QTemporaryDir tmp;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath("settings"));
    TFormDKezo::Options options;
    options.iniPath = tmp.filePath("dKEZO.ini");
    options.defaultRoot = tmp.filePath("appdata");
    test::ScriptedAsker asker;
    TDataMod dm;
    TFormDKezo main(dm, options);
    main.setAsker(&asker);
    createNamedListWindows(main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.menuNovyClick();
    EXPECT_EQ(test::cutCaptions(main), QStringList());
    // frameGeometry() includes the title bar and borders, so the whole window has to fit the
    // screen, not just its contents.
    const QRect screen(0, 0, 1280, 1024);
    EXPECT_TRUE(screen.contains(main.frameGeometry()));
    // A long progress text is shortened to its room, never pushing the bars or the button aside.
    main.progressStart("Data import  (a-rather-long-timetable-file-name-of-the-north-depot.zs)");
    main.progressStep2(40);
    main.progressText2("Route 1234 / 5678 of the line 999");
    EXPECT_EQ(test::cutCaptions(main), QStringList());
    EXPECT_TRUE(main.findChild<QWidget*>("ButtonSTORNO")->isVisible());
    test::saveShot(main, "dkezo-main");
    main.progressEnd();

    // The highest numbers and a row of wide letters are a demanding content for the fields. The
    // records are added before the windows open, so the captions are measured with them in place.
    addRecord(dm.TableLinky, 999, "WWWWWWWWWWWW");
    addRecord(dm.TableZast, 9999, "WWWWWWWWWWWW");
    addRecord(dm.TableCile, 999, "WWWWWWWWWWWW");
    const std::pair<const char*, const char*> windows[] = {
        {"MenuLinky", "FormLINKA"}, {"MenuZastavky", "FormZast"}, {"MenuCile", "FormCil"}};
    for (const auto& [item, name] : windows) {
        main.findChild<QAction*>(item)->trigger();
        auto* window = main.findChild<TFormNamedList*>(name);
        ASSERT_NE(window, nullptr) << item;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The list window's frame has to start below the bottom edge of the main window's frame,
        // so the two do not overlap.
        EXPECT_GT(window->frameGeometry().top(), main.frameGeometry().bottom()) << item;
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << item;
        EXPECT_EQ(test::cutCaptions(*window), QStringList()) << item;
        // A menu bar narrower than its size hint would hide some of its menus behind an extension
        // button.
        EXPECT_LE(window->menuBar()->sizeHint().width(), window->menuBar()->width()) << item;
        EXPECT_FALSE(window->findChild<QLineEdit*>("DBEdit2")->text().isEmpty());
        test::saveShot(*window, window->objectName());
        window->close();
    }
}

// A file refused or found damaged at Open leaves the open document, its caption and its Save target; with
// nothing open before, the program stays without a document name and without a Save target.
TEST(NamedListInProgram, FailedOpenKeepsThePreviousDocumentAndItsSaveTarget)
{
    QTemporaryDir tmp;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath("settings"));
    TFormDKezo::Options options;
    options.iniPath = tmp.filePath("dKEZO.ini");
    options.defaultRoot = tmp.filePath("appdata");
    test::ScriptedAsker asker;
    TDataMod dm;
    TFormDKezo main(dm, options);
    main.setAsker(&asker);
    createNamedListWindows(main);
    main.show();
    auto* save = main.findChild<QAction*>("MenuUlozit");

    const QString garbage = tmp.filePath("garbage.zpd");
    ASSERT_TRUE(test::writeFile(garbage, std::string("not a data set at all")));
    // The open callback returns the current value of this variable, so each attempt only has to
    // assign another path.
    QString next = garbage;
    main.chooseOpenFile = [&] { return next; };
    main.menuOtevritClick();
    // Exactly one message per failed open. The plain window title and the two empty names show
    // that no document was taken over.
    EXPECT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(main.windowTitle(), "dKEZO");
    EXPECT_TRUE(main.saveTarget.isEmpty());
    EXPECT_TRUE(main.currentFile.isEmpty());
    main.updateMenus();
    EXPECT_FALSE(save->isEnabled());

    addRecord(dm.TableZast, 7, "SEVEN");
    const QString good = tmp.filePath("good.zpd");
    main.chooseSaveFile = [&](int& filter) {
        filter = 0;
        return good;
    };
    // Saving the stop through the dialog gives the program a document name and a save target, the
    // state which the failed opens below must preserve.
    ASSERT_TRUE(main.save(true));
    const std::string goodBytes = test::readFile(good);
    const QString cut = tmp.filePath("cut.zpd");
    ASSERT_TRUE(test::writeFile(cut, goodBytes.substr(0, goodBytes.size() - 6))); // the stops section damaged
    // The two files fail differently: one is no data set at all, the other is a real one without
    // its last six bytes. After each the program must look as it did before.
    for (const QString& bad : {garbage, cut}) {
        asker.texts.clear();
        next = bad;
        main.menuOtevritClick();
        EXPECT_EQ(asker.texts.size(), 1u) << bad.toStdString();
        EXPECT_EQ(main.windowTitle(), "dKEZO - good.zpd");
        EXPECT_EQ(main.saveTarget, good);
        EXPECT_EQ(main.currentFile, good);
        EXPECT_FALSE(main.modified());
        main.updateMenus();
        EXPECT_TRUE(save->isEnabled());
        EXPECT_EQ(storedNumbers(dm, "zastavky"), std::vector<int>{7});
    }
    addRecord(dm.TableZast, 8, "EIGHT");
    // False saves to the known target without asking for a name. The good file must change and the
    // damaged one must not, which shows that the failed open did not redirect the target.
    ASSERT_TRUE(main.save(false));
    EXPECT_NE(test::readFile(good), goodBytes);
    EXPECT_EQ(test::readFile(cut), goodBytes.substr(0, goodBytes.size() - 6));
}

TEST_F(NamedListWindowTest, LeavingTheWindowWithARefusedRecordBringsItBack)
{
    addRecord(dm.TableZast, 12, "OLD");
    auto w = window<TFormZast>();
    w->activateWindow();
    ASSERT_TRUE(kezo::test::waitActive(w.get()));
    w->findChild<QToolButton*>("nbInsert")->click();
    // The number 12 is already stored, so the pending record cannot be posted when the window
    // loses activation.
    QTest::keyClicks(edit(w.get(), "DBEdit1"), "12");
    asker.texts.clear();
    QWidget other;
    other.show();
    // Activating another window makes the list window try to post. The refusal gives the message,
    // and the list window then takes activation back.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !asker.texts.empty(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }));
    // The message list is compared only after this, so a second message caused by the return of
    // the window would be noticed.
    kezo::test::settle();
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Stop number 0012 already exists!"});
    EXPECT_EQ(dm.TableZast.state(), Table::State::Insert);
    EXPECT_EQ(edit(w.get(), "DBEdit1")->text(), "12");

    // A damaged file read into the table changes nothing, not even the modified flag.
    w->findChild<QToolButton*>("nbCancel")->click();
    const QString bad = dir.filePath("bad.zpd");
    ASSERT_TRUE(test::writeFile(bad, std::string("garbage")));
    w->chooseOpenFile = [&](const QString&, const QStringList&, QString& file, int& filter) {
        file = bad;
        filter = 0;
        return true;
    };
    // Cleared by hand, because work done earlier may have set it. If it is true afterwards, the
    // failed read did it.
    dm.modified = false;
    w->MenuNacistClick(false);
    EXPECT_FALSE(dm.modified);
    EXPECT_EQ(storedNumbers(dm, "zastavky"), std::vector<int>{12});
}

// Extra information and announcements: two more kinds of the same window.
TEST_F(NamedListWindowTest, ExtraInfoAndAnnouncementsWindows)
{
    auto m = window<TFormMimInfo>();
    auto h = window<TFormHlasRev>();
    EXPECT_EQ(m->windowTitle(), "Extra informations");
    EXPECT_EQ(h->windowTitle(), "Instector's announcement");
    EXPECT_NE(m->findChild<QMenu*>("MenuPovely"), nullptr);
    EXPECT_NE(h->findChild<QMenu*>("Povely2"), nullptr);
    EXPECT_NE(action(h.get(), "MenuSmazatHlasRev"), nullptr);
    EXPECT_NE(action(m.get(), "MenuVlozitMimInfo"), nullptr);

    // The casts give both list entries the same type; with two different pointer types the braced
    // list could not be deduced.
    for (TFormNamedList* w : {static_cast<TFormNamedList*>(m.get()), static_cast<TFormNamedList*>(h.get())}) {
        QLineEdit* number = edit(w, "DBEdit1");
        number->setFocus();
        // Signs, comma and letters are dropped, which leaves 1, 2, 3, 4 and 5. Both kinds take
        // four digits, so the 5 is refused.
        QTest::keyClicks(number, "1-2+e,E3a45");
        EXPECT_EQ(number->text(), "1234") << w->objectName().toStdString();

        // The sort button snaps back while an operation runs.
        auto* sort = w->findChild<QToolButton*>("SpeedButton1");
        const bool before = sort->isChecked();
        dm.working = true;
        sort->click();
        EXPECT_EQ(sort->isChecked(), before);
        dm.working = false;
        sort->click();
        // Each table has its own sort flag, selected here by table name, so a click in one window
        // has to reach the flag of that table.
        EXPECT_EQ(dm.sortByNumber[size_t(w->table().def().name == "MimInfo" ? TableId::MimInfo : TableId::HlasRev)],
                  !before);

        // Read offers no ZPF, and a missing file keeps the table.
        w->table().append();
        w->table().setValue("Cislo", 1);
        w->table().setValue("Jmeno", "KEEP");
        ASSERT_TRUE(w->table().post());
        // The count is taken after the post instead of assumed, since digits were typed into the
        // box earlier in the loop.
        const int held = w->table().recordCount();
        QStringList filters;
        QString next = dir.filePath("missing.txt");
        int nextFilter = 1;
        w->chooseOpenFile = [&](const QString&, const QStringList& f, QString& file, int& filter) {
            filters = f;
            file = next;
            filter = nextFilter;
            return true;
        };
        // A replacing read with a missing file, first as text and then as a database, must leave
        // the record count as it was.
        w->MenuNacistClick(false);
        EXPECT_EQ(filters, (QStringList{"KZ100 database (*.zpd)", "text file (*.txt)"}));
        EXPECT_EQ(w->table().recordCount(), held);
        next = dir.filePath("missing.zpd");
        nextFilter = 0;
        w->MenuNacistClick(false);
        EXPECT_EQ(w->table().recordCount(), held);
        // The naming rule also holds for full paths, and an extension in capitals is again
        // accepted as it is.
        EXPECT_EQ(TFormNamedList::saveAsName(dir.filePath("x"), ".txt"), dir.filePath("x.txt"));
        EXPECT_EQ(TFormNamedList::saveAsName(dir.filePath("x.TXT"), ".txt"), dir.filePath("x.TXT"));
    }
    test::saveShot(*m, "FormMimInfo");
}
