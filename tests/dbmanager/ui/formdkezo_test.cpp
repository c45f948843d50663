/*
 * Exercises the main window, the check dialog, the single-instance guard and the grid model on
 * temporary directories. A dialog blocks its caller, so its answer is queued with whenModal
 * beforehand, while message boxes go to a ScriptedAsker whose replies are set before a step and
 * whose texts are read after it. The main window tests share one TDataMod between the windows they
 * make, with callbacks in place of the data set file that count reads and can fail a write. The
 * panel editor test plays the other program itself, as a local socket server in a second thread.
 */
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/strings.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formhlas.h"
#include "dbmanager/ui/singleinstance.h"
#include "support/captionfit.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Runs `act` on the modal dialog once it is up.
void whenModal(std::function<void(QWidget*)> act)
{
    // The timer fires only once an event loop runs, and the dialog's own loop is the one that
    // serves it, so whenModal has to be called before the dialog is shown. The copy of act
    // outlives this call; what a test captures by reference stays valid because the dialog call
    // blocks in the same scope.
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        // The loop may turn before the dialog is up, so the action queues itself again until there
        // is one.
        if (!w) {
            whenModal(act);
            return;
        }
        act(w);
    });
}

} // namespace

TEST(CheckDialog, AnswersEscAndTheBoxForAll)
{
    TFormHlas dlg;
    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    // Escape gives 3 in a question but 0 in an error (below), so callers can't treat the two forms
    // alike.
    EXPECT_EQ(dlg.showCheckQuestion("Condition number error", "(row 3)"), 3);
    EXPECT_EQ(dlg.findChild<QLabel*>("Label2")->text(), "(row 3)");

    bool all = false;
    whenModal([](QWidget* w) {
        w->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    // The box is reported through the last argument, by reference, and counts even when the dialog
    // is left with Escape.
    EXPECT_EQ(dlg.showCheckError("Stop 12 exists", "", "Overwrite", "Skip", false, all), 0);
    EXPECT_TRUE(all);

    bool firstEnabled = false;
    QString firstCaption;
    // Visibility has to be read while the dialog is up, since the children of a hidden window
    // never count as visible. The same dialog showed the box and the second button just before, so
    // the question form must hide them again.
    whenModal([&](QWidget* w) {
        auto* b1 = w->findChild<QPushButton*>("Button1");
        firstEnabled = b1->isEnabled();
        firstCaption = b1->text();
        EXPECT_FALSE(w->findChild<QCheckBox*>("CheckBox1")->isVisible());
        EXPECT_FALSE(w->findChild<QPushButton*>("Button2")->isVisible());
        b1->click();
    });
    EXPECT_EQ(dlg.showCheckQuestion("a", "b"), 1);
    EXPECT_TRUE(firstEnabled);
    EXPECT_EQ(firstCaption, "Continue");

    whenModal([](QWidget* w) { w->findChild<QPushButton*>("Button2")->click(); });
    EXPECT_EQ(dlg.showCheckError("a", "b", "Overwrite", "Skip", true, all), 2);

    // The "|" of a name question breaks the line, as in message boxes.
    QString shown;
    whenModal([&](QWidget* w) {
        shown = w->findChild<QLabel*>("Label1")->text();
        EXPECT_EQ(test::cutCaptions(*w), QStringList());
        test::saveShot(*w, "dkezo-check-dialog");
        w->findChild<QPushButton*>("Button2")->click();
    });
    dlg.showCheckError(nlFormat(550, "NORTH"), "(row 2)", "Yes", "No", true, all);
    EXPECT_EQ(shown, "Stop name 'NORTH' is already used.\nStill insert?");
}

// Escape passes over just this duplicate: the answer is Skip, and storno stays false.
TEST(CheckDialog, EscInADuplicateQuestionSkips)
{
    TDataMod dm;
    TFormHlas dlg;
    dm.setCheckDialog(&dlg);
    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(dm.askDuplicate(TableId::Zast, 0, "Stop 12 exists", ""), TDataMod::Duplicate::Skip);
    EXPECT_FALSE(dm.storno);
}

TEST(SingleInstanceTest, SecondStartIsRefused)
{
    QTemporaryDir dir;
    // The process number keeps test runs going on at the same time from refusing each other.
    const QString name = QStringLiteral("dKEZO-test-%1").arg(QCoreApplication::applicationPid());
    auto first = std::make_unique<SingleInstance>(name);
    ASSERT_TRUE(first->acquire(dir.path()));
    // The refused instance is a temporary that is gone at the end of the statement, so it can't
    // disturb the next attempt.
    EXPECT_FALSE(SingleInstance(name).acquire(dir.path()));
    EXPECT_FALSE(SingleInstance(name + "-other").acquire(dir.path())); // the lock alone refuses too
    QTemporaryDir otherDir;
    EXPECT_FALSE(SingleInstance(name).acquire(otherDir.path()));        // the server name alone refuses too
    // Destroying the holder gives up both the lock and the server name; with either one left, the
    // last acquire would fail.
    first.reset();
    EXPECT_TRUE(SingleInstance(name).acquire(dir.path()));
}

// The members outlive the windows, which are locals of the tests. A window gets the options when
// it is made, so a test changes them before calling makeWindow. Because dm stays from one window
// to the next, a value found in it may be left over from an earlier window.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QSettings takes a new path only for objects made later, so this comes first; it points
        // the user's settings into the temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath("settings"));
        // The temporary object writes the ini file when it is destroyed at the end of the
        // statement, before a window reads it.
        QSettings(tmp.filePath("dKEZO.ini"), QSettings::IniFormat).setValue("dKEZO/dirdb", root());
        QDir().mkpath(root());
        options.iniPath = tmp.filePath("dKEZO.ini");
        options.defaultRoot = tmp.filePath("appdata");
        // A stand-in for the data set file: reading keeps the tables, writing makes the file.
        dm.setDataSetFile([this](TDataMod&, int) { ++reads; },
                          [this](TDataMod& d, int) {
                              // Thrown before the file is touched, so a failed write leaves
                              // nothing under the target name.
                              if (failWrite)
                                  throw DbError("disk full");
                              QSaveFile f(d.fileName);
                              ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                              f.write("DTAKZ100");
                              ASSERT_TRUE(f.commit());
                              d.generateResult = "\r";
                          });
    }
    QString root() const { return tmp.filePath("root"); }
    std::unique_ptr<TFormDKezo> makeWindow()
    {
        auto w = std::make_unique<TFormDKezo>(dm, options);
        w->setAsker(&asker);
        return w;
    }
    // The file is empty, which is enough because the reading callback never looks into it.
    QString touch(const QString& name)
    {
        QFile f(tmp.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    }
    // Goes through the table's append and post rather than SQL, so that the data count as modified
    // afterwards.
    void addStop(int number)
    {
        ASSERT_TRUE(dm.TableZast.append());
        dm.TableZast.setValue("Cislo", number);
        ASSERT_TRUE(dm.TableZast.post());
    }

    QTemporaryDir tmp;
    TFormDKezo::Options options;
    TDataMod dm;
    test::ScriptedAsker asker;
    int reads = 0;
    bool failWrite = false;
};

TEST_F(MainWindowTest, NewGivesStandardGroupAndWorkDirFromIni)
{
    auto w = makeWindow();
    EXPECT_EQ(w->workDir(), QDir(root()).filePath("#DB#"));
    w->menuNovyClick();
    EXPECT_TRUE(dm.hasData);
    // The one record is the standard group that New puts in; it must not count as a change, or
    // leaving a fresh data set would ask about saving.
    EXPECT_EQ(dm.TablePovely.recordCount(), 1);
    EXPECT_FALSE(w->modified());
    EXPECT_TRUE(QFile::exists(dm.databaseFile()));
    EXPECT_TRUE(dm.databaseFile().startsWith(w->workDir()));
}

TEST_F(MainWindowTest, MenusFollowWorkingAndData)
{
    auto w = makeWindow();
    auto action = [&](const char* n) { return w->findChild<QAction*>(n); };
    w->updateMenus();
    EXPECT_FALSE(action("MenuUlozitJako")->isEnabled());
    EXPECT_FALSE(action("MenuZastavky")->isEnabled());
    EXPECT_FALSE(action("MenuUlozit")->isEnabled());
    w->menuNovyClick();
    w->updateMenus();
    EXPECT_TRUE(action("MenuUlozitJako")->isEnabled());
    // Items whose window or dialog does not exist are disabled; each comes alive with its window.
    for (const char* n : {"MenuZastavky", "MenuSmery", "MenuRidici", "MenuVolby", "MenuPlatnost"})
        EXPECT_FALSE(action(n)->isEnabled()) << n;
    // A bare widget will do: the item depends on a window being registered for it, not on its
    // kind. The main window is its parent and deletes it.
    w->registerTableWindow("MenuZastavky", new QWidget(w.get()));
    int dialogs = 0;
    // Setting the function is what brings the item to life at the next updateMenus; it isn't
    // called here.
    w->optionsDialog = [&] { ++dialogs; };
    w->propertiesDialog = [&] { ++dialogs; };
    w->updateMenus();
    for (const char* n : {"MenuZastavky", "MenuVolby", "MenuPlatnost"})
        EXPECT_TRUE(action(n)->isEnabled()) << n;
    // Having data is not enough, as no window was registered for this item.
    EXPECT_FALSE(action("MenuSmery")->isEnabled());
    dm.working = true;
    // Opening the menu must bring the items up to date by itself, so updateMenus isn't called
    // here. Items that were enabled a moment ago have to go grey too.
    emit w->findChild<QMenu*>("MenuSoubor")->aboutToShow();
    for (const char* n : {"MenuNovy", "MenuOtevrit", "MenuUlozitJako", "MenuImport", "MenuPlatnost", "MenuZastavky",
                          "MenuVolby", "MenuOprogramu"})
        EXPECT_FALSE(action(n)->isEnabled()) << n;
    dm.working = false;
    EXPECT_EQ(action("MenuNovy")->text(), "&New");
}

TEST_F(MainWindowTest, SettingsSurviveARestart)
{
    {
        // The block ends before the window is made, so the values are written out by then.
        auto s = QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kezo", "dKEZO");
        s.setValue("Destinations", 4);
        s.setValue("GPS", true);
        s.setValue("hW", false);
        s.setValue("FN1", "/data/a.zpd");
    }
    {
        auto w = makeWindow();
        EXPECT_EQ(w->cilDigits, 4);
        EXPECT_TRUE(dm.gps);
        EXPECT_FALSE(dm.hexW);
        // No value was stored for this one, so it starts as false.
        EXPECT_FALSE(dm.v16c);
        EXPECT_EQ(w->recentFiles, QStringList{"/data/a.zpd"});
        w->menuNovyClick();
        // New works the limit out from the digits: four digits allow 10^4 - 1 = 9999.
        EXPECT_EQ(dm.maxCil, 9999);
        dm.v16c = true;
        w->cilDigits = 3;
        // Closing stores the settings. Nothing was entered since New, so no question gets in the
        // way.
        EXPECT_TRUE(w->close());
    }
    // dm outlived the first window and still holds true; without this reset the next check would
    // pass even if nothing had been read.
    dm.v16c = false;
    auto w = makeWindow();
    EXPECT_TRUE(dm.v16c);
    EXPECT_EQ(w->cilDigits, 3);
    EXPECT_EQ(w->recentFiles, QStringList{"/data/a.zpd"});
    // Out-of-range values keep their defaults.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kezo", "dKEZO").setValue("Destinations", 7);
    // 7 is not taken over, and a new window comes up with 3 digits.
    EXPECT_EQ(makeWindow()->cilDigits, 3);
}

TEST_F(MainWindowTest, RecentFilesKeepCompletedNames)
{
    const QString a = touch("a.zpd"), b = touch("b.zpd");
    touch("plan.zpd");
    auto w = makeWindow();
    QString next;
    w->chooseOpenFile = [&] { return next; };
    next = a;
    w->menuOtevritClick();
    EXPECT_EQ(w->windowTitle(), "dKEZO - a.zpd");
    next = b;
    w->menuOtevritClick();
    // The list holds the files that were left, not the open one: a enters it when b is opened.
    EXPECT_EQ(w->recentFiles, QStringList{a});
    // Entries count from 1. Opening a takes it off the list and puts b, the file being left, in
    // its place.
    w->openRecent(1);
    EXPECT_EQ(w->currentFile, a);
    EXPECT_EQ(w->recentFiles, QStringList{b});
    next = tmp.filePath("plan"); // opened as plan.zpd, and listed so
    w->menuOtevritClick();
    EXPECT_EQ(w->currentFile, tmp.filePath("plan.zpd"));
    // The file left last comes first: a goes ahead of b.
    EXPECT_EQ(w->recentFiles, (QStringList{a, b}));
    // One read for each open so far: a, b, a again from the list, and plan.zpd.
    EXPECT_EQ(reads, 4);
    // A listed file that has gone: message 665 and the entry stays removed.
    QFile::remove(b);
    asker.texts.clear();
    // Entry 2 is b. The open fails, so plan.zpd stays the current file and isn't put on the list.
    w->openRecent(2);
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], formatText(665, QDir::toNativeSeparators(b).toStdString()));
    EXPECT_EQ(w->recentFiles, QStringList{a});
}

TEST_F(MainWindowTest, SaveAsCompletesNameAndRefusesMissingZpf)
{
    auto w = makeWindow();
    w->menuNovyClick();
    int filterAsked = -1;
    QString next = tmp.filePath("x");
    int nextFilter = 0;
    // The filter goes both ways: it comes in as the one proposed and goes out as the one the user
    // picked. It decides the extension: with 0, "x" becomes x.zpd, and with 1, "y" becomes y.zpf.
    w->chooseSaveFile = [&](int& filter) {
        filterAsked = filter;
        filter = nextFilter;
        return next;
    };
    ASSERT_TRUE(dm.TableLinky.append()); // a pending edit is stored before writing
    dm.TableLinky.setValue("Cislo", 3);
    EXPECT_TRUE(w->save(true));
    EXPECT_EQ(filterAsked, 0);
    EXPECT_TRUE(QFile::exists(tmp.filePath("x.zpd")));
    EXPECT_EQ(dm.TableLinky.recordCount(), 1);
    EXPECT_EQ(w->saveTarget, tmp.filePath("x.zpd"));
    EXPECT_EQ(w->currentFile, tmp.filePath("x.zpd"));
    EXPECT_EQ(w->windowTitle(), "dKEZO - x.zpd");

    nextFilter = 1;
    next = tmp.filePath("y");
    // A .zpf file has to exist already; otherwise message 632 names it and nothing is written.
    EXPECT_FALSE(w->save(true));
    EXPECT_FALSE(QFile::exists(tmp.filePath("y.zpf")));
    EXPECT_EQ(asker.texts.back(), formatText(632, QDir::toNativeSeparators(tmp.filePath("y.zpf")).toStdString()));

    nextFilter = 0;
    next = tmp.filePath("x.zpd"); // exists: asked, No stops
    asker.replies = {Reply::No};
    EXPECT_FALSE(w->save(true));
}

// The stop in the table is the witness: it must survive each way of not finishing the save, and
// may go only after a successful save or a No.
TEST_F(MainWindowTest, UnsavedChangesQuestionStopsOnCancelAndFailedSave)
{
    auto w = makeWindow();
    w->menuNovyClick();
    addStop(1);
    ASSERT_TRUE(w->modified());
    // Empty for now, which is how the save dialog reports that it was cancelled.
    QString saveName;
    w->chooseSaveFile = [&](int&) { return saveName; };

    asker.replies = {Reply::Cancel};
    w->menuNovyClick();
    EXPECT_EQ(dm.TableZast.recordCount(), 1);

    asker.replies = {Reply::Yes}; // then the save dialog is cancelled
    w->menuNovyClick();
    EXPECT_EQ(dm.TableZast.recordCount(), 1);

    saveName = tmp.filePath("keep");
    // The DbError from the write must end in a save that counts as not done, so New stops and the
    // change is still pending.
    failWrite = true;
    asker.replies = {Reply::Yes};
    w->menuNovyClick();
    EXPECT_EQ(dm.TableZast.recordCount(), 1);
    EXPECT_TRUE(w->modified());

    asker.replies = {Reply::Cancel}; // closing keeps the window and the data
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(QDir(w->workDir()).exists());
    EXPECT_EQ(dm.TableZast.recordCount(), 1);

    failWrite = false;
    // One reply is enough: the failed write left no keep.zpd, so there is no question about
    // overwriting.
    asker.replies = {Reply::Yes};
    w->menuNovyClick();
    EXPECT_TRUE(QFile::exists(tmp.filePath("keep.zpd")));
    EXPECT_EQ(dm.TableZast.recordCount(), 0);

    addStop(2);
    asker.replies = {Reply::No};
    w->menuNovyClick();
    EXPECT_EQ(dm.TableZast.recordCount(), 0);
}

TEST_F(MainWindowTest, ExitRemovesOnlyTheWorkingDirectory)
{
    // Lies beside #DB# in the same root, so removing the root instead of the working directory
    // would show.
    const QString outside = QDir(root()).filePath("keep.txt");
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QString workDir;
    {
        auto w = makeWindow();
        workDir = w->workDir();
        w->menuNovyClick();
        EXPECT_TRUE(QFile::exists(dm.databaseFile()));
        EXPECT_TRUE(w->close());
    }
    EXPECT_FALSE(QFileInfo::exists(workDir));
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(MainWindowTest, WithoutTheDataSetFormatOpenSaysSo)
{
    TDataMod plain;
    // Empty functions take the place of reading and writing. The fixture's dm has its callbacks
    // set, so this test needs a TDataMod of its own.
    plain.setDataSetFile({}, {});
    TFormDKezo w(plain, options);
    w.setAsker(&asker);
    const QString a = touch("a.zpd");
    w.chooseOpenFile = [&] { return a; };
    w.menuOtevritClick();
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), text(1004));
    // An open that failed must leave no trace, or a later save could aim at a file that was never
    // read.
    EXPECT_EQ(w.windowTitle(), "dKEZO");
    EXPECT_TRUE(w.saveTarget.isEmpty());
    EXPECT_TRUE(w.currentFile.isEmpty());
}

#include "dbmanager/ui/tablemodel.h"

TEST(TableModelTest, GridFollowsTheCursorAndEditsThroughTheRules)
{
    QTemporaryDir dir;
    TDataMod dm;
    dm.setWorkDir(dir.filePath("#DB#"));
    dm.newDatabase();
    TableModel model(dm.TableLinky, {"Cislo", "Jmeno"});
    EXPECT_EQ(model.rowCount(), 0);
    // Added out of order, so that row 0 showing 10 proves the sorting.
    for (int n : {30, 10, 20}) {
        ASSERT_TRUE(dm.TableLinky.append());
        dm.TableLinky.setValue("Cislo", n);
        ASSERT_TRUE(dm.TableLinky.post());
    }
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toInt(), 10); // "bycislo" order
    QString error;
    model.onError = [&](const QString& e) { error = e; };
    // The refusal comes back twice: as false to the view and as text through onError.
    EXPECT_FALSE(model.setData(model.index(1, 0), 1000, Qt::EditRole)); // above 999
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(model.setData(model.index(1, 1), "Centrum", Qt::EditRole));
    // The name typed into row 1 is still a pending edit here; moving the cursor posts it, and only
    // a successful post lets the row change.
    EXPECT_TRUE(model.setCurrentRow(2)); // moving on stores the edit
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), "Centrum");
    EXPECT_TRUE(dm.modified);
    EXPECT_EQ(model.currentRow(), 2);
}

#include <QLocalServer>
#include <QLocalSocket>
#include <future>
#include <thread>

TEST_F(MainWindowTest, PanelEditorRequestClosesAndReopensTables)
{
    options.panelEditorServer.clear();
    EXPECT_FALSE(makeWindow()->ddeLinked); // nobody listening: not linked

    const QString name = QStringLiteral("txtkezo-test-%1").arg(QCoreApplication::applicationPid());
    QByteArray received;
    // Written in the editor's thread and read in this one, hence atomic; received needs no guard
    // because it is read only after the join.
    std::atomic<bool> tablesClosedDuringRequest{false};
    // Tells this thread that the server listens, as a window made earlier would find nobody and
    // stay unlinked.
    std::promise<bool> listening;
    // The outside editor, in its own thread: takes the request and answers once it is complete.
    std::thread editor([&] {
        QLocalServer server;
        // Removes a socket left by a crashed run, which could make listen fail.
        QLocalServer::removeServer(name);
        listening.set_value(server.listen(name));
        if (!server.waitForNewConnection(5000))
            return;
        QLocalSocket* s = server.nextPendingConnection();
        // The request is two lines and may arrive in pieces, so it is read until both line ends
        // are there.
        while (received.count('\n') < 2 && s->waitForReadyRead(5000))
            received += s->readAll();
        // Looked at before answering: callPanelEditor is still waiting for the "ok", so its tables
        // must be closed at this point.
        tablesClosedDuringRequest = !dm.hasData;
        s->write("ok\n");
        s->waitForBytesWritten(5000);
        s->waitForDisconnected(1000);
    });
    ASSERT_TRUE(listening.get_future().get());
    options.panelEditorServer = name;
    auto w = makeWindow();
    ASSERT_TRUE(w->ddeLinked);
    w->menuNovyClick();
    EXPECT_TRUE(w->callPanelEditor(11, 815));
    // Drops the connection, which ends the editor's waitForDisconnected; then the thread can be
    // joined.
    w.reset();
    editor.join();
    // The second number is padded to four digits, so 815 goes out as 0815.
    EXPECT_EQ(received, QByteArray("11\r\n0815\r\n"));
    EXPECT_TRUE(tablesClosedDuringRequest);
    EXPECT_TRUE(dm.hasData);
}
