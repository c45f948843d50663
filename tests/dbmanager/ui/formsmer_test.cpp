#include "dbmanager/core/duties.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/timetablecheck.h"
#include "dbmanager/ui/formsmer.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

class RouteWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.newDatabase();
        for (int i = 1; i <= 20; ++i)
            sql(QStringLiteral("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (%1, %2, 'Stop %2')").arg(100 + i).arg(i * 2));
        sql("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 1, 'Centre')");
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (1, 12, 1, 1), (2, 12, 2, 1), (3, 13, 1, 1)");
        for (int r = 1; r <= 3; ++r)
            for (int p = 1; p <= 3; ++p)
                sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Vzd, IdePovelu) VALUES (%1, %2, %3, 0, '0', 0)")
                        .arg(r)
                        .arg(p)
                        .arg(100 + p));
        dm.openAllTables();
        dm.nextRouteKey = 4;
    }
    void sql(const QString& s)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    void rides(int count, int route = 1)
    {
        sql("INSERT OR IGNORE INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 1)");
        for (int r = 1; r <= count; ++r) {
            sql(QStringLiteral("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (1, %1, %2, %1)").arg(r).arg(route));
            for (int p = 1; p <= 3; ++p)
                sql(QStringLiteral("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (%1, %2, '0%2:00')").arg(r).arg(p));
        }
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
    }
    std::unique_ptr<TFormSmer> window()
    {
        TFormSmer::Services services;
        services.openSearch = [this](int kind) { searches.push_back(kind); };
        auto w = std::make_unique<TFormSmer>(dm, services);
        w->chooseRecord = [this](const QString& caption, Table&, int& key, bool&, QChar first) {
            pickerCalls.push_back(caption.toStdString() + "|" + QString(first).toStdString());
            if (!nextChoice)
                return false;
            key = nextChoice;
            return true;
        };
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }
    QAction* action(QWidget* w, const char* name) { return w->findChild<QAction*>(name); }
    bool enabled(TFormSmer* w, const char* name)
    {
        w->updateMenus();
        return action(w, name)->isEnabled();
    }
    // The rows a query gives as "a=b c=d" (`between` in place of "=").
    std::string pairs(const QString& select, const char* between = "=")
    {
        QSqlQuery q(dm.database());
        q.exec(select);
        std::string out;
        while (q.next())
            out += (out.empty() ? "" : " ") + q.value(0).toString().toStdString() + between +
                   q.value(1).toString().toStdString();
        return out;
    }
    std::string timesOf(int ride)
    {
        return pairs(QStringLiteral("SELECT PorZ, Cas FROM casy WHERE IdeJizdy = %1 ORDER BY PorZ").arg(ride));
    }
    // Route 1 (L12 S1) with stops 101, 102, ... and the one ride of the duties, which runs it at `times`.
    void oneRideOnRoute1(const std::vector<const char*>& times)
    {
        sql("DELETE FROM casy");
        sql("DELETE FROM jizdy");
        sql("DELETE FROM trasy WHERE IdeSmeru = 1");
        for (int p = 1; p <= int(times.size()); ++p)
            sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Vzd, IdePovelu) VALUES (1, %1, %2, 0, '0', 0)")
                    .arg(p)
                    .arg(100 + p));
        sql("INSERT OR IGNORE INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 1)");
        sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (1, 1, 1, 1)");
        for (int p = 1; p <= int(times.size()); ++p)
            sql(QStringLiteral("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (1, %1, '%2')").arg(p).arg(times[size_t(p - 1)]));
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
    }
    // 123 typed into the distance of the trace's second stop and confirmed with Enter; `column` is the distance's.
    void enterDistanceOfTheSecondStop(TFormSmer& w, int& column)
    {
        QTableView* grid = w.grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 0)).center());
        w.setGridColumn("Vzd");
        column = grid->currentIndex().column();
        QTest::keyClick(grid, Qt::Key_1); // starts the cell's editor, which takes the rest
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, "23");
        QTest::keyClick(editor, Qt::Key_Return);
        // the cell hands its text over once the key has been dealt with
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->model()->index(1, column).data().toString() == "123"; },
                                    30000));
    }
    // A click on the navigator's button: 0 first ... 8 cancel.
    static void navigator(TFormSmer& w, int button)
    {
        w.findChild<QWidget*>("DBNavigator1")->findChildren<QToolButton*>().at(button)->click();
    }
    // A new window on route 1, its distances all 0, its file dialogs cancelled at once.
    void openOnRoute1(std::unique_ptr<TFormSmer>& w)
    {
        sql("UPDATE trasy SET Vzd = '0'");
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
        w = window();
        w->chooseOpenFile = [](const QString&, const QStringList&, QString&, int&) { return false; };
        w->chooseSaveFile = w->chooseOpenFile;
        ASSERT_TRUE(test::waitActive(w.get()));
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1));
    }
    // The data set's check writes the ride without a word.
    void expectTheTimeTableCheckSilent(const char* what)
    {
        asker.texts.clear();
        dm.storno = false;
        dutyFlags(dm).askIncompleteTimes = false;
        checkTimeTable(dm, -1);
        EXPECT_FALSE(dm.storno) << what;
        EXPECT_TRUE(asker.texts.empty()) << what << ": " << (asker.texts.empty() ? "" : asker.texts[0]);
        EXPECT_EQ(dm.rideIndexStream.size(), qsizetype(kRideIndexEntrySize)) << what;
    }

    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TDataMod dm;
    std::vector<int> searches;
    std::vector<std::string> pickerCalls;
    int nextChoice = 0;
};

TEST_F(RouteWindowTest, EightColumnsOrTenWithGps)
{
    auto w = window();
    EXPECT_EQ(w->gridColumns(), QStringList({"ZST", "Atr", "Z", "O", "Tarif", "Tarif2", "POVEL", "Vzd"}));
    dm.gps = true;
    w->applyOptions();
    EXPECT_EQ(w->gridColumns().size(), 10);
    EXPECT_EQ(w->gridColumns().last(), "Y");
    test::saveShot(*w, QStringLiteral("formsmer"));
}

TEST_F(RouteWindowTest, TypedKInAttributesOpensTheEditorWithFinalStop)
{
    auto w = window();
    int seen = -1, calls = 0;
    w->editAttributes = [&](int& atr) {
        seen = atr;
        ++calls;
        return true;
    };
    w->grid()->setFocus();
    w->setGridColumn("Atr");
    QTest::keyClick(w->grid(), Qt::Key_K);
    EXPECT_EQ(seen, kAtrFinal);
    EXPECT_EQ(dm.TableTrasy.intValue("Atr"), kAtrFinal);
    // The current cell's "..." button runs the picker too.
    const QRect cell = w->grid()->visualRect(w->grid()->currentIndex());
    QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, kAtrFinal); // the attributes as stored, no typed key
    test::saveShot(*w, QStringLiteral("formsmer-atr"));
    // The attribute dialog itself keeps only the two bits.
    TFormSetAtr atr;
    atr.setdata(0x70);
    EXPECT_TRUE(atr.findChild<QCheckBox*>("k_atr")->isChecked());
    EXPECT_TRUE(atr.findChild<QCheckBox*>("n_atr")->isChecked());
    EXPECT_EQ(atr.getdata(), 0x50);
}

TEST_F(RouteWindowTest, StopInsertedBehindTheLastOfARouteUsedByThreeRides)
{
    rides(3);
    auto w = window();
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1));
    dm.TableTrasy.last();
    nextChoice = 105;
    w->MenuVlozitZastClick(true);
    ASSERT_GE(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "L012 S01Route is used in duties.\rStill add stop into it?");
    EXPECT_EQ(traceRowCount(dm, 1), 4);
    EXPECT_EQ(dm.TableTrasy.intValue("PorZ"), 4);
    EXPECT_EQ(dm.TableTrasy.intValue("Idezast"), 105);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(timesOf(r), "1=01:00 2=02:00 3=03:00 4=") << r;
    // Before the first stop: every ride's times move with their stops.
    dm.TableTrasy.first();
    w->MenuVlozitZastClick(false);
    EXPECT_EQ(timesOf(2), "1= 2=01:00 3=02:00 4=03:00 5=");
}

TEST_F(RouteWindowTest, NavigatorCancelBringsTheTraceBackAndNextDropsTheCopy)
{
    auto w = window();
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 2));
    dm.TableTrasy.last();
    nextChoice = 110;
    w->MenuVlozitZastClick(true);
    w->MenuVlozitZastClick(false);
    EXPECT_EQ(traceRowCount(dm, 2), 5);
    auto* cancel = w->findChild<QWidget*>("DBNavigator1")->findChildren<QToolButton*>().at(8);
    cancel->click();
    EXPECT_EQ(traceRowCount(dm, 2), 3);
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), 2);
    EXPECT_FALSE(dm.TableSmery.isEditing());
    // Nothing chosen: no row is left behind.
    nextChoice = 0;
    w->MenuVlozitZastClick(true);
    EXPECT_FALSE(dm.TableTrasy.isEditing());
    EXPECT_EQ(traceRowCount(dm, 2), 3);
}

// Cancel after inserting a stop into a route that rides run gives back everything the insert did: the trace and
// every ride's time rows at the positions they had, the added row gone; the time-table check then passes.
TEST_F(RouteWindowTest, CancelAfterAStopInsertedIntoAUsedRouteGivesTheRidesTheirTimeRowsBack)
{
    const auto traceOf = [this](int route) {
        return pairs(QStringLiteral("SELECT PorZ, Idezast FROM trasy WHERE IdeSmeru = %1 ORDER BY PorZ").arg(route), ":");
    };
    const struct Case {
        const char* what;
        bool gap;     // stop 3 deleted from the used route first (kept as a gap in the trace and the rows)
        int before;   // the stop's position the insert goes before; 0: behind the last
        int choice;   // the stop chosen; 0: the picker cancelled
        const char* trace;
        const char* times;
    } cases[] = {
        {"before stop 3", false, 3, 120, "1:101 2:102 3:103 4:104 5:105",
         "1=06:00 2=06:05 3=06:10 4=06:20 5=06:25"},
        {"behind the last stop", false, 0, 120, "1:101 2:102 3:103 4:104 5:105",
         "1=06:00 2=06:05 3=06:10 4=06:20 5=06:25"},
        {"into a trace with a gap", true, 4, 120, "1:101 2:102 4:104 5:105", "1=06:00 2=06:05 4=06:20 5=06:25"},
        {"picker cancelled", false, 3, 0, "1:101 2:102 3:103 4:104 5:105", "1=06:00 2=06:05 3=06:10 4=06:20 5=06:25"},
    };
    for (const Case& c : cases) {
        oneRideOnRoute1({"06:00", "06:05", "06:10", "06:20", "06:25"});
        auto w = window();
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1)) << c.what;
        if (c.gap) {
            ASSERT_TRUE(dm.TableTrasy.locate("PorZ", 3));
            w->MenuSmazatZastClick();
        }
        if (c.before)
            ASSERT_TRUE(dm.TableTrasy.locate("PorZ", c.before)) << c.what;
        else
            dm.TableTrasy.last();
        nextChoice = c.choice;
        asker.texts.clear();
        w->MenuVlozitZastClick(c.before == 0);
        ASSERT_FALSE(asker.texts.empty()) << c.what;
        EXPECT_EQ(asker.texts[0], "L012 S01Route is used in duties.\rStill add stop into it?") << c.what;
        if (c.choice) {
            EXPECT_NE(timesOf(1), c.times) << c.what; // the insert moved the rows
            ASSERT_TRUE(dm.TableSmery.isEditing()) << c.what;
            w->findChild<QWidget*>("DBNavigator1")->findChildren<QToolButton*>().at(8)->click();
        }
        EXPECT_FALSE(dm.TableSmery.isEditing()) << c.what;
        EXPECT_EQ(traceOf(1), c.trace) << c.what;
        EXPECT_EQ(timesOf(1), c.times) << c.what;
        expectTheTimeTableCheckSilent(c.what);
    }
}

// A stop inserted into a used route is settled, trace and time rows in step, by every command that leaves the
// route or starts another one: a Cancel then gives up only what was done to the route it stands on.
TEST_F(RouteWindowTest, AStopInsertedIntoAUsedRouteStaysWhenTheWindowGoesOnToAnotherRoute)
{
    // A routes text file and a data set, each holding the route L14 S1 with stops 2 and 4.
    const QString text = dir.filePath("l14.sm");
    ASSERT_TRUE(test::writeFile(text, std::string("L14 C1 S1\r\n2\r\n4\r\n")));
    const QString zpd = dir.filePath("l14.zpd");
    {
        test::ScriptedAsker quiet;
        TDataMod source;
        source.setWorkDir(dir.filePath("source"));
        source.setAsker(&quiet);
        source.newDatabase();
        QSqlQuery q(source.database());
        for (const char* s : {"INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (1, 2, 'Stop 2'), (2, 4, 'Stop 4')",
                              "INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 1, 'Centre')",
                              "INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (1, 14, 1, 1)",
                              "INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Vzd, IdePovelu) VALUES "
                              "(1, 1, 1, 0, '0', 0), (1, 2, 2, 0, '0', 0)"})
            ASSERT_TRUE(q.exec(QLatin1String(s))) << s;
        source.openAllTables();
        source.fileName = zpd;
        source.fileType = 3;
        source.runOperation(selRoutes, [&](int sel) { source.generateDatabaseFile(sel); });
        ASSERT_TRUE(QFile::exists(zpd));
    }
    const auto add = [](TFormSmer& w, const QString& file, int filter) {
        // no file: the dialog cancelled
        w.chooseOpenFile = [file, filter](const QString&, const QStringList&, QString& f, int& chosen) {
            f = file;
            chosen = filter;
            return !file.isEmpty();
        };
        w.findChild<QAction*>("MenuPridat")->trigger();
    };
    const struct Case {
        const char* what;
        std::function<void(TFormSmer&)> command;
        int routes; // after the Cancel
    } cases[] = {
        {"the menu's Insert new route", [](TFormSmer& w) { w.findChild<QAction*>("MenuVlozitSmer")->trigger(); }, 3},
        {"the navigator's Insert", [&](TFormSmer& w) { navigator(w, 4); }, 3},
        {"File > Add, a routes text file", [&](TFormSmer& w) { add(w, text, 1); }, 4},
        {"File > Add, a data set", [&](TFormSmer& w) { add(w, zpd, 0); }, 4},
        {"the navigator's Next", [&](TFormSmer& w) { navigator(w, 2); }, 3},
        {"File > Add given up in its dialog, then the table moved to another route",
         [&](TFormSmer& w) {
             add(w, QString(), -1);
             dm.TableSmery.locate("IdeSmeru", 3);
         },
         3},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM trasy WHERE IdeSmeru IN (SELECT IdeSmeru FROM smery WHERE Linka = 14)");
        sql("DELETE FROM smery WHERE Linka = 14");
        oneRideOnRoute1({"01:00", "02:00", "03:00"});
        dm.nextRouteKey = 4;
        auto w = window();
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1)) << c.what;
        ASSERT_TRUE(dm.TableTrasy.locate("PorZ", 2)) << c.what;
        nextChoice = 120;
        asker.texts.clear();
        w->MenuVlozitZastClick(false);
        ASSERT_FALSE(asker.texts.empty()) << c.what;
        EXPECT_EQ(asker.texts[0], "L012 S01Route is used in duties.\rStill add stop into it?") << c.what;
        c.command(*w);
        navigator(*w, 8);
        EXPECT_EQ(pairs("SELECT PorZ, Idezast FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ", ":"),
                  "1:101 2:120 3:102 4:103")
            << c.what;
        EXPECT_EQ(timesOf(1), "1=01:00 2= 3=02:00 4=03:00") << c.what;
        EXPECT_EQ(pairs("SELECT COUNT(*), 0 FROM smery"), std::to_string(c.routes) + "=0") << c.what;
        expectTheTimeTableCheckSilent(c.what);
    }
}

// A post the table refuses (L12 S2 exists) leaves the route in edit with all it had: its Cancel then gives back
// the number, the trace and the ride's time rows together, whichever way the post was asked for.
TEST_F(RouteWindowTest, CancelAfterARefusedPostGivesUpTheStopInsertedIntoAUsedRoute)
{
    // Another window brought to the front: the refusal brings this one back, so nothing is done meanwhile there.
    const auto leave = [&](TFormSmer& w) {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return asker.texts.size() >= 2; }, 30000));
        ASSERT_TRUE(test::waitActive(&w));
        test::settle(); // the refusal is counted below: a second one would come with the activation's events
        EXPECT_TRUE(w.isActiveWindow());
    };
    const struct Case {
        const char* what;
        bool masked; // line 12 shown alone through the mask
        std::function<void(TFormSmer&)> post;
    } cases[] = {
        {"the navigator's Post", false, [&](TFormSmer& w) { navigator(w, 7); }},
        {"the navigator's Next", false, [&](TFormSmer& w) { navigator(w, 2); }},
        {"File > Save as", false,
         [](TFormSmer& w) {
             w.chooseSaveFile = [](const QString&, const QStringList&, QString&, int&) { return false; };
             w.findChild<QAction*>("MenuUlozitJako")->trigger();
         }},
        {"the mask released", true, [](TFormSmer& w) { w.findChild<QToolButton*>("SpeedButtonMASKA")->click(); }},
        {"closing the window", false, [](TFormSmer& w) { EXPECT_FALSE(w.close()); }},
        {"leaving the window, which comes back in front", false, leave},
        {"leaving the masked window, which comes back in front", true, leave},
    };
    for (const Case& c : cases) {
        oneRideOnRoute1({"01:00", "02:00", "03:00"});
        auto w = window();
        ASSERT_TRUE(test::waitActive(w.get())) << c.what;
        if (c.masked) {
            w->findChild<QLineEdit*>("Edit1")->setText("12");
            w->findChild<QToolButton*>("SpeedButtonMASKA")->click();
            ASSERT_TRUE(w->lineMaskActive()) << c.what;
        }
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1)) << c.what;
        QTableView* grid = w->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
        ASSERT_EQ(dm.TableTrasy.intValue("Idezast"), 102) << c.what;
        nextChoice = 120;
        asker.texts.clear();
        w->findChild<QAction*>("MenuVlozitZastPRED")->trigger();
        ASSERT_EQ(timesOf(1), "1=01:00 2= 3=02:00 4=03:00") << c.what;
        auto* route = w->findChild<QLineEdit*>("DBEdit2");
        route->setFocus();
        route->selectAll();
        QTest::keyClick(route, Qt::Key_2);
        ASSERT_EQ(dm.TableSmery.intValue("Smer"), 2) << c.what;
        c.post(*w);
        EXPECT_EQ(asker.texts, std::vector<std::string>({"L012 S01Route is used in duties.\rStill add stop into it?",
                                                         "Key violation (smery.db)."}))
            << c.what;
        ASSERT_TRUE(dm.TableSmery.isEditing()) << c.what;
        EXPECT_EQ(route->text(), "2") << c.what;
        // A refused post leaves the line shown alone as it was.
        EXPECT_EQ(w->findChild<QToolButton*>("SpeedButtonMASKA")->isChecked(), c.masked) << c.what;
        EXPECT_EQ(w->lineMaskActive(), c.masked) << c.what;
        navigator(*w, 8);
        EXPECT_FALSE(dm.TableSmery.isEditing()) << c.what;
        EXPECT_EQ(route->text(), "1") << c.what;
        EXPECT_EQ(w->lineMaskActive(), c.masked) << c.what;
        EXPECT_EQ(pairs("SELECT Linka, Smer FROM smery WHERE IdeSmeru = 1"), "12=1") << c.what;
        EXPECT_EQ(pairs("SELECT PorZ, Idezast FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ", ":"), "1:101 2:102 3:103")
            << c.what;
        EXPECT_EQ(timesOf(1), "1=01:00 2=02:00 3=03:00") << c.what;
        expectTheTimeTableCheckSilent(c.what);
    }
}

// What is typed into the route's header is part of the edit: its Cancel gives back the route as the table stores
// it, number, trace and the rides' time rows together, whether a post was refused on the way or none was asked for.
TEST_F(RouteWindowTest, CancelGivesBackTheRouteAsStoredAfterItsNumberWasTypedFirst)
{
    const auto gridRow = [](TFormSmer& w, int row) {
        QTableView* grid = w.grid();
        const QPoint cell = grid->visualRect(grid->model()->index(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    };
    const auto typeDistance = [&](TFormSmer& w) {
        gridRow(w, 1);
        w.setGridColumn("Vzd");
        QTest::keyClick(w.grid(), Qt::Key_7);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
    };
    const char* used = "Směr je použit ve službách.\rPřesto změnit linku resp. číslo směru?";
    const struct Case {
        const char* what;
        int route;         // 1: L12 S1, run by the ride; 2: L12 S2
        Qt::Key number;    // typed over the route's number
        std::function<void(TFormSmer&)> change;
        std::vector<std::string> told;
    } cases[] = {
        {"a used route: the other route's number, then Ctrl+Del on a stop", 1, Qt::Key_2,
         [&](TFormSmer& w) {
             gridRow(w, 1);
             QTest::keyClick(w.grid(), Qt::Key_Delete, Qt::ControlModifier);
         },
         {used, "Route is used in duties.\rStill delete stop 0004 from it?", "Key violation (smery.db)."}},
        {"an unused route: the other route's number, a stop inserted, then Post", 2, Qt::Key_1,
         [&](TFormSmer& w) {
             gridRow(w, 1);
             w.findChild<QAction*>("MenuVlozitZastPRED")->trigger();
             navigator(w, 7);
         },
         {"Key violation (smery.db)."}},
        {"the other route's number, then a distance typed, no post", 1, Qt::Key_2, typeDistance, {used}},
        {"a free number, then a distance typed, no post", 1, Qt::Key_5, typeDistance, {used}},
    };
    for (const Case& c : cases) {
        oneRideOnRoute1({"01:00", "02:00", "03:00"});
        auto w = window();
        ASSERT_TRUE(test::waitActive(w.get())) << c.what;
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", c.route)) << c.what;
        const std::string routes = pairs("SELECT IdeSmeru, Linka || '/' || Smer FROM smery ORDER BY IdeSmeru", ":");
        const QString traceQuery = QStringLiteral("SELECT PorZ, Idezast || '/' || Vzd FROM trasy WHERE IdeSmeru = %1 "
                                                  "ORDER BY PorZ")
                                       .arg(c.route);
        const std::string trace = pairs(traceQuery, ":");
        nextChoice = 120;
        asker.texts.clear();
        auto* route = w->findChild<QLineEdit*>("DBEdit2");
        const QString stored = route->text();
        route->setFocus();
        route->selectAll();
        QTest::keyClick(route, c.number);
        c.change(*w);
        EXPECT_EQ(asker.texts, c.told) << c.what;
        // A refused post keeps the route as typed.
        EXPECT_TRUE(dm.TableSmery.isEditing()) << c.what;
        EXPECT_EQ(route->text(), QString(QChar(c.number))) << c.what;
        navigator(*w, 8);
        EXPECT_FALSE(dm.TableSmery.isEditing()) << c.what;
        EXPECT_EQ(route->text(), stored) << c.what;
        EXPECT_EQ(pairs("SELECT IdeSmeru, Linka || '/' || Smer FROM smery ORDER BY IdeSmeru", ":"), routes) << c.what;
        EXPECT_EQ(pairs(traceQuery, ":"), trace) << c.what;
        EXPECT_EQ(timesOf(1), "1=01:00 2=02:00 3=03:00") << c.what;
        expectTheTimeTableCheckSilent(c.what);
    }
}

// On a route that duties ride, deleting or inserting a stop stores the route first; one left incomplete, its number
// cleared, is given up as by every other command, and the stop is deleted or inserted in the route as stored.
TEST_F(RouteWindowTest, AStopCommandOnAUsedRouteGivesUpAnIncompleteRoute)
{
    const char* used = "Směr je použit ve službách.\rPřesto změnit linku resp. číslo směru?";
    const struct Case {
        const char* what;
        std::function<void(TFormSmer&)> command; // on the second stop
        std::vector<std::string> told;
        const char* trace;
        const char* times;
    } cases[] = {
        {"Ctrl+Del",
         [](TFormSmer& w) { QTest::keyClick(w.grid(), Qt::Key_Delete, Qt::ControlModifier); },
         {used, "Route is used in duties.\rStill delete stop 0004 from it?"}, "1:101/0 3:103/0", "1=01:00 3=03:00"},
        {"Insert stop before", [this](TFormSmer& w) { action(&w, "MenuVlozitZastPRED")->trigger(); },
         {used, "L012 S00Route is used in duties.\rStill add stop into it?"}, "1:101/0 2:120/0 3:102/0 4:103/0",
         "1=01:00 2= 3=02:00 4=03:00"},
    };
    for (const Case& c : cases) {
        oneRideOnRoute1({"01:00", "02:00", "03:00"});
        std::unique_ptr<TFormSmer> w;
        ASSERT_NO_FATAL_FAILURE(openOnRoute1(w)) << c.what;
        nextChoice = 120;
        asker.texts.clear();
        auto* route = w->findChild<QLineEdit*>("DBEdit2");
        route->setFocus();
        route->selectAll();
        QTest::keyClick(route, Qt::Key_Backspace);
        ASSERT_TRUE(dm.TableSmery.isNull("Smer")) << c.what;
        QTableView* grid = w->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
        c.command(*w);
        test::settle(); // a message a moment later would be counted too
        EXPECT_EQ(asker.texts, c.told) << c.what;
        EXPECT_EQ(dm.TableSmery.intValue("Smer"), 1) << c.what;
        EXPECT_EQ(pairs("SELECT Linka, Smer FROM smery WHERE IdeSmeru = 1"), "12=1") << c.what;
        EXPECT_EQ(pairs("SELECT PorZ, Idezast || '/' || Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ", ":"),
                  c.trace)
            << c.what;
        EXPECT_EQ(timesOf(1), c.times) << c.what;
        expectTheTimeTableCheckSilent(c.what);
    }
}

// A stop command on a route that duties ride ends the route's edit first; the stop the user chose is then found again
// in the trace as stored, and the command deletes it, or inserts before or behind it, with the rides' times; a Cancel
// then gives back the insert alone. A given-up edit that took back a stop inserted above the chosen one moves it up a
// row, where it is found, though the same stop follows it; a stop that came in with the given-up edit is reported, and
// nothing is deleted or inserted.
TEST_F(RouteWindowTest, AStopCommandOnAUsedRouteActsOnTheStopChosenAfterTheEditEnds)
{
    const char* used = "Směr je použit ve službách.\rPřesto změnit linku resp. číslo směru?";
    const char* askDelete = "Route is used in duties.\rStill delete stop 0006 from it?";
    const char* askInsert = "L012 S01Route is used in duties.\rStill add stop into it?";
    const char* askInsertTyped = "L012 S05Route is used in duties.\rStill add stop into it?"; // the number as typed
    const auto clickRow = [](TFormSmer& w, int row) {
        QTableView* grid = w.grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
    };
    // 1001 into the third stop's distance: confirmed with Enter, or left open in its cell.
    const auto distance = [&](bool confirmed) {
        return [&, confirmed](TFormSmer& w) {
            clickRow(w, 2);
            w.setGridColumn("Vzd");
            QTest::keyClick(w.grid(), Qt::Key_1); // starts the cell's editor, which takes the rest
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, "001");
            if (!confirmed)
                return;
            const QModelIndex cell = w.grid()->currentIndex();
            QTest::keyClick(editor, Qt::Key_Return);
            // the cell hands its text over once the key has been dealt with
            ASSERT_TRUE(QTest::qWaitFor([&] { return cell.data().toString() == "1001"; }, 30000));
        };
    };
    const auto routeNumber = [](TFormSmer& w, Qt::Key key) {
        auto* route = w.findChild<QLineEdit*>("DBEdit2");
        route->setFocus();
        route->selectAll();
        QTest::keyClick(route, key);
    };
    const auto freeNumber = [&](TFormSmer& w) {
        routeNumber(w, Qt::Key_5);
        clickRow(w, 2);
    };
    // Stop 120 inserted before the stop in grid row `row`, then the route's number cleared and row `clicked` chosen,
    // which holds `stop`: the command gives the edit up, the inserted stop with it.
    const auto insertedThenCleared = [&](int row, int clicked, int stop) {
        return [&, row, clicked, stop](TFormSmer& w) {
            clickRow(w, row);
            action(&w, "MenuVlozitZastPRED")->trigger();
            ASSERT_EQ(dm.TableTrasy.intValue("Idezast"), 120);
            routeNumber(w, Qt::Key_Backspace);
            clickRow(w, clicked);
            ASSERT_EQ(dm.TableTrasy.intValue("Idezast"), stop);
            asker.texts.clear();
            nextChoice = 119;
        };
    };
    const auto ctrlDel = [](TFormSmer& w) { QTest::keyClick(w.grid(), Qt::Key_Delete, Qt::ControlModifier); };
    const auto menu = [this](const char* name) { return [this, name](TFormSmer& w) { action(&w, name)->trigger(); }; };
    const char* before = "1:101/0 2:102/0 3:103/0 4:104/0 5:105/0";
    const char* twice = "1:101/0 2:102/0 3:102/0 4:104/0 5:105/0"; // the third stop made 102 too
    const char* timesBefore = "1=06:00 2=06:05 3=06:10 4=06:20 5=06:25";
    const char* deleted = "1=06:00 2=06:05 4=06:20 5=06:25";
    const char* insertedBefore = "1=06:00 2=06:05 3= 4=06:10 5=06:20 6=06:25";
    const char* insertedBehind = "1=06:00 2=06:05 3=06:10 4= 5=06:20 6=06:25";
    const char* gone = "The route's changes were given up, and with them the row of stop 0040 that was chosen.\r"
                       "Nothing was deleted or inserted.";
    const char* askInsertCleared = "L012 S00Route is used in duties.\rStill add stop into it?";
    const struct Case {
        const char* what;
        std::function<void(TFormSmer&)> change, command;
        std::vector<std::string> told;
        const char* trace;
        const char* times;
        int route = 1;              // the route's number stored afterwards
        int standsOn = 0;           // the stop the trace stands on after an insert
        const char* shown = nullptr; // the grid's stops while a stop to insert is chosen ("-" the new one)
        bool twice = false;          // 102 stands twice in a row
    } cases[] = {
        {"a distance entered, Ctrl+Del", distance(true), ctrlDel, {askDelete}, "1:101/0 2:102/0 4:104/0 5:105/0",
         deleted},
        {"a distance open in its cell, Delete stop", distance(false), menu("MenuSmazatZast"), {askDelete},
         "1:101/0 2:102/0 4:104/0 5:105/0", deleted},
        {"a free number, Ctrl+Del", freeNumber, ctrlDel, {used, askDelete}, "1:101/0 2:102/0 4:104/0 5:105/0",
         deleted, 5},
        {"a distance entered, Insert stop before", distance(true), menu("MenuVlozitZastPRED"), {askInsert},
         "1:101/0 2:102/0 3:120/0 4:103/1001 5:104/0 6:105/0", insertedBefore, 1, 3, "0002 0004 - 0006 0008 0010"},
        {"a distance open in its cell, Insert stop before", distance(false), menu("MenuVlozitZastPRED"), {askInsert},
         "1:101/0 2:102/0 3:120/0 4:103/1001 5:104/0 6:105/0", insertedBefore, 1, 3, "0002 0004 - 0006 0008 0010"},
        {"a free number, Insert stop before", freeNumber, menu("MenuVlozitZastPRED"), {used, askInsertTyped},
         "1:101/0 2:102/0 3:120/0 4:103/0 5:104/0 6:105/0", insertedBefore, 5, 3, "0002 0004 - 0006 0008 0010"},
        {"a distance entered, Insert stop behind", distance(true), menu("MenuVlozitZastZA"), {askInsert},
         "1:101/0 2:102/0 3:103/1001 4:120/0 5:104/0 6:105/0", insertedBehind, 1, 4, "0002 0004 0006 - 0008 0010"},
        {"a distance open in its cell, Insert stop behind", distance(false), menu("MenuVlozitZastZA"), {askInsert},
         "1:101/0 2:102/0 3:103/1001 4:120/0 5:104/0 6:105/0", insertedBehind, 1, 4, "0002 0004 0006 - 0008 0010"},
        {"a free number, Insert stop behind", freeNumber, menu("MenuVlozitZastZA"), {used, askInsertTyped},
         "1:101/0 2:102/0 3:103/0 4:120/0 5:104/0 6:105/0", insertedBehind, 5, 4, "0002 0004 0006 - 0008 0010"},
        {"a stop given up with the edit, Ctrl+Del", insertedThenCleared(2, 2, 120), ctrlDel,
         {"Route is used in duties.\rStill delete stop 0040 from it?", gone}, before, timesBefore},
        {"a stop given up with the edit, Insert stop before", insertedThenCleared(2, 2, 120),
         menu("MenuVlozitZastPRED"), {askInsertCleared, gone}, before, timesBefore},
        {"a stop inserted above given up, Ctrl+Del on the first of two 102", insertedThenCleared(1, 2, 102), ctrlDel,
         {"Route is used in duties.\rStill delete stop 0004 from it?"}, "1:101/0 3:102/0 4:104/0 5:105/0",
         "1=06:00 3=06:10 4=06:20 5=06:25", 1, 0, nullptr, true},
        {"a stop inserted above given up, Insert stop behind the first of two 102", insertedThenCleared(1, 2, 102),
         menu("MenuVlozitZastZA"), {askInsertCleared}, "1:101/0 2:102/0 3:119/0 4:102/0 5:104/0 6:105/0",
         insertedBefore, 1, 3, "0002 0004 - 0004 0008 0010", true},
        {"a stop inserted above given up, Ctrl+Del", insertedThenCleared(2, 3, 103), ctrlDel, {askDelete},
         "1:101/0 2:102/0 4:104/0 5:105/0", deleted},
        {"a stop inserted above given up, Insert stop behind", insertedThenCleared(2, 3, 103),
         menu("MenuVlozitZastZA"), {askInsertCleared}, "1:101/0 2:102/0 3:103/0 4:119/0 5:104/0 6:105/0",
         insertedBehind, 1, 4, "0002 0004 0006 - 0008 0010"},
    };
    for (const Case& c : cases) {
        oneRideOnRoute1({"06:00", "06:05", "06:10", "06:20", "06:25"});
        sql("UPDATE smery SET Smer = 1 WHERE IdeSmeru = 1");
        if (c.twice)
            sql("UPDATE trasy SET Idezast = 102 WHERE IdeSmeru = 1 AND PorZ = 3");
        std::unique_ptr<TFormSmer> w;
        ASSERT_NO_FATAL_FAILURE(openOnRoute1(w)) << c.what;
        std::string shown;
        w->chooseRecord = [&, pick = w->chooseRecord](const QString& caption, Table& table, int& key, bool& byNumber,
                                                       QChar first) {
            const QAbstractItemModel* grid = w->grid()->model();
            shown.clear();
            for (int row = 0; row < grid->rowCount(); ++row) {
                const QString stop = grid->index(row, 0).data().toString().left(4);
                shown += (row ? " " : "") + (stop.isEmpty() ? std::string("-") : stop.toStdString());
            }
            return pick(caption, table, key, byNumber, first);
        };
        nextChoice = 120;
        asker.texts.clear();
        ASSERT_NO_FATAL_FAILURE(c.change(*w)) << c.what;
        shown.clear();
        c.command(*w);
        test::settle(); // a message a moment later would be counted too
        EXPECT_EQ(asker.texts, c.told) << c.what;
        EXPECT_EQ(pairs("SELECT Linka, Smer FROM smery WHERE IdeSmeru = 1"), "12=" + std::to_string(c.route))
            << c.what;
        EXPECT_EQ(pairs("SELECT PorZ, Idezast || '/' || Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ", ":"),
                  c.trace)
            << c.what;
        EXPECT_EQ(timesOf(1), c.times) << c.what;
        if (c.shown) {
            EXPECT_EQ(shown, c.shown) << c.what;
        }
        if (c.standsOn) {
            EXPECT_EQ(dm.TableTrasy.intValue("PorZ"), c.standsOn) << c.what;
            EXPECT_EQ(w->grid()->currentIndex().row(), c.standsOn - 1) << c.what;
            // Cancel gives back the insert, and nothing of the edit stored before it.
            navigator(*w, 8);
            const bool distanceStored = std::string(c.trace).find("/1001") != std::string::npos;
            EXPECT_EQ(pairs("SELECT PorZ, Idezast || '/' || Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ", ":"),
                      distanceStored ? "1:101/0 2:102/0 3:103/1001 4:104/0 5:105/0" : c.twice ? twice : before)
                << c.what;
            EXPECT_EQ(timesOf(1), timesBefore) << c.what;
            EXPECT_EQ(pairs("SELECT Linka, Smer FROM smery WHERE IdeSmeru = 1"), "12=" + std::to_string(c.route))
                << c.what;
        }
        expectTheTimeTableCheckSilent(c.what);
        dm.TableTrasy.cancel();
        dm.TableSmery.cancel();
        dropRouteSnapshot(dm);
    }
}

// A distance typed into a stop's cell, its editor still open, goes into the row before a command moves, inserts,
// posts or turns the trace, and before the window is left; the navigator's Cancel gives it up, so that no later move stores it.
TEST_F(RouteWindowTest, WhatAnOpenCellHoldsEndsAsTheNextCommandSays)
{
    const auto leave = [](TFormSmer&) {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(test::waitActive(&other));
    };
    const struct Case {
        const char* what;
        std::function<void(TFormSmer&)> command;
        const char* trace;
        // The GPS columns follow the distance. A cell closed in a window being left hands the focus on to the next
        // cell, which from the last column is on the next row: that move would store the row by the way.
        bool gps = false;
    } cases[] = {
        {"the navigator's Insert", [&](TFormSmer& w) { navigator(w, 4); }, "1=0 2=12 3=0"},
        {"the menu's Insert new route", [this](TFormSmer& w) { action(&w, "MenuVlozitSmer")->trigger(); },
         "1=0 2=12 3=0"},
        {"the navigator's Next", [&](TFormSmer& w) { navigator(w, 2); }, "1=0 2=12 3=0"},
        {"the navigator's Cancel, then Next",
         [&](TFormSmer& w) {
             navigator(w, 8);
             navigator(w, 2);
         },
         "1=0 2=0 3=0"},
        {"the navigator's Post", [&](TFormSmer& w) { navigator(w, 7); }, "1=0 2=12 3=0"},
        // The post stores the route with its trace: nothing is left for Cancel to give back.
        {"the navigator's Post, then Cancel",
         [&](TFormSmer& w) {
             navigator(w, 7);
             navigator(w, 8);
         },
         "1=0 2=12 3=0"},
        {"leaving the window", leave, "1=0 2=12 3=0", true},
        // The stops turned round, each distance is the one to the stop now before it.
        {"Turn trace", [this](TFormSmer& w) { action(&w, "MenuOtocitTrasu")->trigger(); }, "1=0 2=0 3=12"},
    };
    for (const Case& c : cases) {
        sql("UPDATE trasy SET Vzd = '0'");
        dm.gps = c.gps;
        auto w = window();
        ASSERT_TRUE(test::waitActive(w.get())) << c.what;
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1)) << c.what;
        asker.texts.clear();
        QTableView* grid = w->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(1, 0)).center());
        w->setGridColumn("Vzd");
        QTest::keyClick(grid, Qt::Key_1); // starts the cell's editor, which takes the rest
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << c.what;
        QTest::keyClick(editor, Qt::Key_2);
        c.command(*w);
        EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), c.trace) << c.what;
        test::settle(); // a message a moment later would be counted too
        EXPECT_TRUE(asker.texts.empty()) << c.what << ": " << asker.texts[0];
        dm.TableSmery.cancel();
    }
}

// A Delete answered No, or refused, leaves the route and its edit as they were: the distance entered into a stop
// is stored by the next Post or check, and given up by Cancel. A Delete that goes through takes the edit with it.
TEST_F(RouteWindowTest, ADeleteThatDoesNotGoThroughKeepsTheEnteredDistance)
{
    const auto byNavigator = [&](TFormSmer& w) { navigator(w, 5); };
    const auto byMenu = [this](TFormSmer& w) { action(&w, "MenuSmazatSmer")->trigger(); };
    const auto post = [&](TFormSmer& w) { navigator(w, 7); };
    const auto postThenCancel = [&](TFormSmer& w) {
        navigator(w, 7);
        navigator(w, 8);
    };
    const auto cancel = [&](TFormSmer& w) { navigator(w, 8); };
    const auto check = [this](TFormSmer& w) {
        action(&w, "MenuKontrolaSmeru")->trigger();
        asker.texts.clear(); // what the check finds in the routes
    };
    const char* asked = "Really delete route L012 S01 ?";
    const char* refused = "Route L012 S01 is already used in duties.\rIt can't be deleted!";
    const struct Case {
        const char* what;
        bool used; // a duty runs the route: its Delete is refused
        std::function<void(TFormSmer&)> remove;
        Reply reply;
        std::function<void(TFormSmer&)> then;
        const char* told;
        const char* trace; // route 1's distances afterwards
    } cases[] = {
        {"the navigator's Delete answered No, then Post", false, byNavigator, Reply::No, post, asked, "1=0 2=123 3=0"},
        {"the navigator's Delete answered No, then Post and Cancel", false, byNavigator, Reply::No, postThenCancel,
         asked, "1=0 2=123 3=0"},
        {"the navigator's Delete answered No, then the route check", false, byNavigator, Reply::No, check, asked,
         "1=0 2=123 3=0"},
        {"the navigator's Delete answered No, then Cancel", false, byNavigator, Reply::No, cancel, asked,
         "1=0 2=0 3=0"},
        {"the menu's Delete route answered No, then Post and Cancel", false, byMenu, Reply::No, postThenCancel, asked,
         "1=0 2=123 3=0"},
        {"the menu's Delete route answered No, then Cancel", false, byMenu, Reply::No, cancel, asked, "1=0 2=0 3=0"},
        {"a Delete refused, then Post", true, byNavigator, Reply::Ok, post, refused, "1=0 2=123 3=0"},
        {"a Delete refused, then the route check", true, byNavigator, Reply::Ok, check, refused, "1=0 2=123 3=0"},
        {"a Delete refused, then Cancel", true, byNavigator, Reply::Ok, cancel, refused, "1=0 2=0 3=0"},
        // The route goes with its trace; nothing of the edit is left to store.
        {"the navigator's Delete answered Yes, then Post", false, byNavigator, Reply::Yes, post, asked, ""},
    };
    for (const Case& c : cases) {
        oneRideOnRoute1({"01:00", "02:00", "03:00"});
        if (!c.used)
            sql("DELETE FROM jizdy");
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
        auto w = window();
        ASSERT_TRUE(test::waitActive(w.get())) << c.what;
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1)) << c.what;
        QTableView* grid = w->grid();
        int vzd = 0;
        ASSERT_NO_FATAL_FAILURE(enterDistanceOfTheSecondStop(*w, vzd)) << c.what;
        asker.texts.clear();
        asker.replies = {c.reply};
        c.remove(*w);
        EXPECT_EQ(asker.texts, std::vector<std::string>{c.told}) << c.what;
        asker.texts.clear();
        asker.replies.clear();
        c.then(*w);
        EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), c.trace) << c.what;
        test::settle(); // a message a moment later would be counted too
        EXPECT_TRUE(asker.texts.empty()) << c.what << ": " << asker.texts[0];
        if (*c.trace) {
            // what the grid shows is what the table holds
            EXPECT_EQ(grid->model()->index(1, vzd).data().toString(),
                      QString::fromLatin1(c.trace).section(' ', 1, 1).section('=', 1))
                << c.what;
        }
        dm.TableTrasy.cancel();
        dm.TableSmery.cancel();
    }
}

// A command that ends the route's edit first takes a distance entered into a stop as part of it: a complete route is
// stored with the row, so that a Cancel afterwards gives back nothing of it; one left incomplete is given up with
// the row. Delete line asks before it ends anything, and answered No leaves the edit as it was.
TEST_F(RouteWindowTest, ACommandThatEndsTheEditTakesTheStopsRowWithTheRoute)
{
    const auto menu = [this](const char* name) { return [this, name](TFormSmer& w) { action(&w, name)->trigger(); }; };
    const auto post = [&](TFormSmer& w) { navigator(w, 7); };
    const auto cancel = [&](TFormSmer& w) { navigator(w, 8); };
    const auto postThenCancel = [&](TFormSmer& w) {
        navigator(w, 7);
        navigator(w, 8);
    };
    const auto deleteLineAnsweredNo = [this](TFormSmer& w) {
        asker.replies = {Reply::No};
        action(&w, "MenuSmazatLinku")->trigger();
        EXPECT_EQ(asker.texts, std::vector<std::string>{"012Really delete all routes on line"});
        asker.texts.clear();
    };
    const auto maskDownAndUp = [](TFormSmer& w) {
        w.findChild<QLineEdit*>("Edit1")->setText("12");
        QTest::mouseClick(w.findChild<QToolButton*>("SpeedButtonMASKA"), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QToolButton*>("SpeedButtonMASKA"), Qt::LeftButton);
    };
    const auto insertRouteThenCancel = [&](TFormSmer& w) {
        action(&w, "MenuVlozitSmer")->trigger();
        EXPECT_EQ(w.table().state(), Table::State::Insert);
        navigator(w, 8);
        ASSERT_TRUE(w.table().locate("IdeSmeru", 1));
    };
    const auto routeCheck = [this](TFormSmer& w) {
        action(&w, "MenuKontrolaSmeru")->trigger();
        asker.texts.clear(); // what the check finds in the routes
    };
    const struct Case {
        const char* what;
        std::function<void(TFormSmer&)> command;
        std::function<void(TFormSmer&)> then;
        const char* trace; // route 1's distances afterwards
        bool incomplete = false; // the route's number cleared before the command
    } cases[] = {
        {"Save as cancelled, then Post and Cancel", menu("MenuUlozitJako"), postThenCancel, "1=0 2=123 3=0"},
        {"Save as cancelled, then Cancel", menu("MenuUlozitJako"), cancel, "1=0 2=123 3=0"},
        {"Add cancelled, then Post and Cancel", menu("MenuPridat"), postThenCancel, "1=0 2=123 3=0"},
        {"Read cancelled, then Cancel", menu("MenuNacist"), cancel, "1=0 2=123 3=0"},
        {"Insert route given up, then Cancel", insertRouteThenCancel, cancel, "1=0 2=123 3=0"},
        {"the line mask down and up, then Cancel", maskDownAndUp, cancel, "1=0 2=123 3=0"},
        {"the route check, then Cancel", routeCheck, cancel, "1=0 2=123 3=0"},
        {"Delete line answered No, then Post and Cancel", deleteLineAnsweredNo, postThenCancel, "1=0 2=123 3=0"},
        {"Delete line answered No, then Cancel", deleteLineAnsweredNo, cancel, "1=0 2=0 3=0"},
        {"the route incomplete, Save as cancelled, then Post", menu("MenuUlozitJako"), post, "1=0 2=0 3=0", true},
        {"the route incomplete, Add cancelled, then Cancel", menu("MenuPridat"), cancel, "1=0 2=0 3=0", true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TFormSmer> w;
        ASSERT_NO_FATAL_FAILURE(openOnRoute1(w)) << c.what;
        QTableView* grid = w->grid();
        int vzd = 0;
        ASSERT_NO_FATAL_FAILURE(enterDistanceOfTheSecondStop(*w, vzd)) << c.what;
        if (c.incomplete) {
            auto* route = w->findChild<QLineEdit*>("DBEdit2");
            route->setFocus();
            route->selectAll();
            QTest::keyClick(route, Qt::Key_Backspace);
            ASSERT_TRUE(dm.TableSmery.isNull("Smer")) << c.what;
        }
        asker.texts.clear();
        c.command(*w);
        c.then(*w);
        EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), c.trace) << c.what;
        EXPECT_EQ(pairs("SELECT Linka, Smer FROM smery WHERE IdeSmeru = 1"), "12=1") << c.what;
        test::settle(); // a message a moment later would be counted too
        EXPECT_TRUE(asker.texts.empty()) << c.what << ": " << asker.texts[0];
        EXPECT_FALSE(dm.TableSmery.hasPendingEdit()) << c.what;
        // what the grid shows is what the table holds
        EXPECT_EQ(grid->model()->index(1, vzd).data().toString(),
                  QString::fromLatin1(c.trace).section(' ', 1, 1).section('=', 1))
            << c.what;
        dm.TableTrasy.cancel();
        dm.TableSmery.cancel();
    }
}

// An edit given up, its route's number cleared before a command that ends it, leaves the data as before it: a
// distance stored meanwhile goes too, also after the route's number was refused, and a Cancel afterwards has nothing
// left to give back. A Post or Save as the route's number refuses stores nothing of the stop's row in edit.
TEST_F(RouteWindowTest, AnEditGivenUpLeavesTheRouteAsBeforeIt)
{
    const auto post = [&](TFormSmer& w) { navigator(w, 7); };
    const auto saveAs = [this](TFormSmer& w) { action(&w, "MenuUlozitJako")->trigger(); };
    const auto leave = [this](TFormSmer& w) {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isActiveWindow() || !asker.texts.empty(); }, 30000));
        // A route refused on leaving brings its window back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return asker.texts.empty() || w.isActiveWindow(); }, 30000));
        w.activateWindow();
        ASSERT_TRUE(test::waitActive(&w));
    };
    const auto nextStop = [](TFormSmer& w) {
        QTableView* grid = w.grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
    };
    const char* refused = "Key violation (smery.db).";
    const struct Case {
        const char* what;
        char number;                                // typed over route 1's (L12 S1)
        std::function<void(TFormSmer&)> refusedBy;  // a command the typed number is refused by, if any
        std::function<void(TFormSmer&)> end;        // with the number cleared
        const char* storedMeanwhile;                // route 1's distances before the number is cleared
        bool closes = false;
    } cases[] = {
        {"a taken number refused by Post, then Save as", '2', post, saveAs, "1=0 2=0 3=0"},
        {"a taken number refused by Save as, then Save as", '2', saveAs, saveAs, "1=0 2=0 3=0"},
        {"a taken number refused on leaving, then Save as", '2', leave, saveAs, "1=0 2=123 3=0"},
        {"a free number, the row stored by a move, then Save as", '5', nextStop, saveAs, "1=0 2=123 3=0"},
        {"a free number, the row stored by a move, then leaving", '5', nextStop, leave, "1=0 2=123 3=0"},
        {"a taken number refused by Post, the row stored by a move, then closing", '2',
         [&](TFormSmer& w) {
             post(w);
             nextStop(w);
         },
         [](TFormSmer& w) { EXPECT_TRUE(w.close()); }, "1=0 2=123 3=0", true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TFormSmer> w;
        ASSERT_NO_FATAL_FAILURE(openOnRoute1(w)) << c.what;
        auto* route = w->findChild<QLineEdit*>("DBEdit2");
        route->setFocus();
        route->selectAll();
        QTest::keyClick(route, c.number);
        int vzd = 0;
        ASSERT_NO_FATAL_FAILURE(enterDistanceOfTheSecondStop(*w, vzd)) << c.what;
        asker.texts.clear();
        c.refusedBy(*w);
        EXPECT_EQ(asker.texts, c.number == '2' ? std::vector<std::string>{refused} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), c.storedMeanwhile) << c.what;
        ASSERT_TRUE(dm.TableSmery.isEditing()) << c.what;
        route->setFocus();
        route->selectAll();
        QTest::keyClick(route, Qt::Key_Backspace);
        c.end(*w);
        EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), "1=0 2=0 3=0") << c.what;
        EXPECT_EQ(pairs("SELECT Linka, Smer FROM smery WHERE IdeSmeru = 1"), "12=1") << c.what;
        if (!c.closes) {
            EXPECT_FALSE(dm.TableSmery.hasPendingEdit()) << c.what;
            navigator(*w, 8);
            EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), "1=0 2=0 3=0") << c.what;
            ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1)) << c.what;
            EXPECT_EQ(w->grid()->model()->index(1, vzd).data().toString(), "0") << c.what;
        }
        test::settle(); // a message a moment later would be counted too
        EXPECT_EQ(asker.texts.size(), c.number == '2' ? 1u : 0u) << c.what << ": " << asker.texts.back();
        dm.TableTrasy.cancel();
        dm.TableSmery.cancel();
    }
}

// The route check reads what is stored: the route's edit ends first, as for every other command. An incomplete route
// is given up with the row it stored meanwhile, a complete one is stored with the row still open in its cell, and a
// taken number stores nothing, keeps the route in edit and runs no check.
TEST_F(RouteWindowTest, TheRouteCheckEndsTheEditAsEveryCommandDoes)
{
    const char* fault = "Refer to undefined condition!"; // route L13 S1's, which the check reports
    const char* refused = "Key violation (smery.db).";
    const struct Case {
        const char* what;
        char number;        // typed over route 1's (L12 S1); 0 clears it
        bool rowStored;     // the distance confirmed and stored by a move, else left open in its cell
        const char* trace;  // route 1's distances after the check
        bool checked;
    } cases[] = {
        {"an incomplete route, its row stored by a move", 0, true, "1=0 2=0 3=0", true},
        {"a complete route, its row open in its cell", '1', false, "1=0 2=123 3=0", true},
        {"a taken number, the row open in its cell", '2', false, "1=0 2=0 3=0", false},
    };
    for (const Case& c : cases) {
        sql("UPDATE trasy SET Z = 5 WHERE IdeSmeru = 3");
        std::unique_ptr<TFormSmer> w;
        ASSERT_NO_FATAL_FAILURE(openOnRoute1(w)) << c.what;
        QTableView* grid = w->grid();
        if (c.rowStored) {
            int vzd = 0;
            ASSERT_NO_FATAL_FAILURE(enterDistanceOfTheSecondStop(*w, vzd)) << c.what;
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(2, 0)).center());
            ASSERT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), "1=0 2=123 3=0")
                << c.what;
        }
        auto* route = w->findChild<QLineEdit*>("DBEdit2");
        route->setFocus();
        route->selectAll();
        if (c.number)
            QTest::keyClick(route, c.number);
        else
            QTest::keyClick(route, Qt::Key_Backspace);
        if (!c.rowStored) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(1, 0)).center());
            w->setGridColumn("Vzd");
            QTest::keyClick(grid, Qt::Key_1); // starts the cell's editor, which takes the rest and stays open
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr) << c.what;
            QTest::keyClicks(editor, "23");
        }
        asker.texts.clear();
        action(w.get(), "MenuKontrolaSmeru")->trigger();
        test::settle(); // a message a moment later would be counted too
        EXPECT_EQ(asker.texts, std::vector<std::string>{c.checked ? fault : refused}) << c.what;
        EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), c.trace) << c.what;
        EXPECT_EQ(pairs("SELECT Linka, Smer FROM smery WHERE IdeSmeru = 1"), "12=1") << c.what;
        if (c.checked) {
            EXPECT_FALSE(dm.TableSmery.hasPendingEdit()) << c.what;
        } else {
            // as typed, ready to be put right
            EXPECT_EQ(dm.TableSmery.intValue("Smer"), 2) << c.what;
            EXPECT_EQ(dm.TableTrasy.value("Vzd").toString(), "123") << c.what;
        }
        // Cancel has nothing left to give back, or gives back the whole edit.
        navigator(*w, 8);
        EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), c.trace) << c.what;
        EXPECT_FALSE(dm.TableSmery.hasPendingEdit()) << c.what;
        dm.TableTrasy.cancel();
        dm.TableSmery.cancel();
    }
}

// Delete line deletes the routes of the line its question names: the route stood on goes with the line it is
// stored under, and a line typed over it is given up with it. On a line that duties ride it is not offered, and the
// route's edit stays; asked for all the same, it keeps the routes and stores the edit as every other command does.
TEST_F(RouteWindowTest, DeleteLineDeletesTheLineItNames)
{
    sql("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (4, 14, 2, 1)");
    for (Table* t : dm.allTables())
        t->refresh();
    {
        auto w = window();
        ASSERT_TRUE(test::waitActive(w.get()));
        ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 3)); // L13 S1, line 13's only route
        auto* line = w->findChild<QLineEdit*>("DBEdit1");
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, "14");
        ASSERT_EQ(dm.TableSmery.intValue("Linka"), 14);
        EXPECT_TRUE(enabled(w.get(), "MenuSmazatLinku"));
        asker.texts.clear();
        asker.replies = {Reply::Yes};
        action(w.get(), "MenuSmazatLinku")->trigger();
        test::settle(); // a message a moment later would be counted too
        EXPECT_EQ(asker.texts, std::vector<std::string>{"013Really delete all routes on line"});
        EXPECT_EQ(pairs("SELECT IdeSmeru, Linka || '/' || Smer FROM smery ORDER BY IdeSmeru"), "1=12/1 2=12/2 4=14/2");
        EXPECT_EQ(traceRowCount(dm, 3), 0);
        EXPECT_FALSE(dm.TableSmery.hasPendingEdit());
    }

    // Line 12: both its routes are ridden by a duty.
    sql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 1)");
    sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (1, 1, 1, 1), (1, 2, 2, 2)");
    std::unique_ptr<TFormSmer> w;
    ASSERT_NO_FATAL_FAILURE(openOnRoute1(w));
    int vzd = 0;
    ASSERT_NO_FATAL_FAILURE(enterDistanceOfTheSecondStop(*w, vzd));
    ASSERT_TRUE(dm.TableSmery.hasPendingEdit());
    asker.texts.clear();
    EXPECT_FALSE(enabled(w.get(), "MenuSmazatLinku"));
    EXPECT_TRUE(dm.TableTrasy.isEditing());
    EXPECT_EQ(w->grid()->model()->index(1, vzd).data().toString(), "123");
    asker.replies = {Reply::Yes};
    w->MenuSmazatLinkuClick();
    test::settle(); // a message a moment later would be counted too
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"012Really delete all routes on line",
                                                     "Route L012 S01 is already used in duties.\rIt can't be deleted!",
                                                     "Route L012 S02 is already used in duties.\rIt can't be deleted!"}));
    EXPECT_EQ(pairs("SELECT IdeSmeru, Linka || '/' || Smer FROM smery ORDER BY IdeSmeru"), "1=12/1 2=12/2 4=14/2");
    EXPECT_EQ(pairs("SELECT PorZ, Vzd FROM trasy WHERE IdeSmeru = 1 ORDER BY PorZ"), "1=0 2=123 3=0");
    EXPECT_FALSE(dm.TableSmery.hasPendingEdit());
}

TEST_F(RouteWindowTest, ChangingTheLineOfAUsedRouteAsksFirst)
{
    rides(1, 2);
    auto w = window();
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 2));
    auto* line = w->findChild<QLineEdit*>("DBEdit1");
    ASSERT_TRUE(kezo::test::waitActive(w.get()));
    line->setFocus();
    ASSERT_TRUE(line->hasFocus());
    asker.replies.push_back(Reply::No);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_5);
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Směr je použit ve službách.\rPřesto změnit linku resp. číslo směru?");
    EXPECT_TRUE(line->isReadOnly());
    EXPECT_EQ(dm.TableSmery.intValue("Linka"), 12);
}

TEST_F(RouteWindowTest, ReadIsDisabledWhileDutiesExist)
{
    auto w = window();
    EXPECT_TRUE(enabled(w.get(), "MenuNacist"));
    EXPECT_TRUE(enabled(w.get(), "MenuSmazatVse"));
    rides(1);
    EXPECT_FALSE(enabled(w.get(), "MenuNacist"));
    EXPECT_TRUE(enabled(w.get(), "MenuPridat"));
    EXPECT_FALSE(enabled(w.get(), "MenuSmazatVse"));
    EXPECT_FALSE(enabled(w.get(), "MenuSmazatSmer")); // the current route is used
    EXPECT_FALSE(enabled(w.get(), "MenuOtocitTrasu"));
    EXPECT_TRUE(enabled(w.get(), "MenuCopy"));
    EXPECT_TRUE(enabled(w.get(), "MenuHledatSmer"));
    w->findChild<QLineEdit*>("Edit1")->setText("13");
    w->SpeedButtonMASKAClick(true);
    w->findChild<QToolButton*>("SpeedButtonMASKA")->setChecked(true);
    EXPECT_FALSE(enabled(w.get(), "MenuHledatSmer"));
}

TEST_F(RouteWindowTest, LineDeleteKeepsTheRouteUsedInDuties)
{
    rides(1, 2);
    auto w = window();
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1));
    EXPECT_FALSE(enabled(w.get(), "MenuSmazatLinku"));
    w->MenuSmazatLinkuClick();
    EXPECT_EQ(asker.texts[0], "012Really delete all routes on line");
    EXPECT_EQ(asker.texts[1], "Route L012 S02 is already used in duties.\rIt can't be deleted!");
    EXPECT_EQ(asker.texts.size(), 2u); // no question per route
    EXPECT_EQ(routeKey(dm, 12, 1), 0);
    EXPECT_EQ(routeKey(dm, 12, 2), 2);
    EXPECT_EQ(routeKey(dm, 13, 1), 3);
    EXPECT_EQ(traceRowCount(dm, 1), 0);
}

TEST_F(RouteWindowTest, FourDigitLines)
{
    setMaxLinka(dm, 9999);
    sql("UPDATE smery SET Linka = 1234 WHERE IdeSmeru = 1");
    rides(1);
    auto w = window();
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1));
    auto* line = w->findChild<QLineEdit*>("DBEdit1");
    EXPECT_EQ(line->text(), "1234");
    auto* mask = w->findChild<QLineEdit*>("Edit1");
    QTest::keyClicks(mask, "12345");
    EXPECT_EQ(mask->text(), "1234"); // four digits, no fifth
    mask->clear();
    nextChoice = 0;
    w->setGridColumn("ZST");
    w->DBGrid1EditButtonClick();
    EXPECT_EQ(asker.texts.back(), "L1234 S01Route is used in duties.\rStill change stop in it?");
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 2));
    EXPECT_EQ(line->text(), "0012");
}

TEST_F(RouteWindowTest, PasteOnlyAWellFormedTraceIntoARouteBeingEdited)
{
    auto w = window();
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 1));
    w->MenuCopyClick();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime->hasFormat("ZPD_trasa"));
    EXPECT_EQ(mime->text().toStdString(), "\t2\t\t\t\t\tV0\t\r\n\t4\t\t\t\t\tV0\t\r\n\t6\t\t\t\t\tV0\t\r\n");
    EXPECT_FALSE(enabled(w.get(), "MenuPaste")); // the route is not being edited
    ASSERT_TRUE(dm.TableSmery.locate("IdeSmeru", 3));
    ASSERT_TRUE(dm.TableSmery.edit());
    EXPECT_TRUE(enabled(w.get(), "MenuPaste"));
    auto* bad = new QMimeData;
    bad->setData("ZPD_trasa", QByteArray("\x05\x00\x00\x00", 4));
    QApplication::clipboard()->setMimeData(bad);
    EXPECT_FALSE(enabled(w.get(), "MenuPaste"));
}

TEST_F(RouteWindowTest, StopPickerSearchesAsTyped)
{
    TFormSetZast picker(dm);
    picker.prepare("Stop choice", dm.TableZast, 0, true, QChar());
    picker.search("12");
    EXPECT_EQ(dm.TableZast.intValue("Cislo"), 12);
    picker.search("13"); // no stop 13: the next higher
    EXPECT_EQ(dm.TableZast.intValue("Cislo"), 14);
    picker.setOrder(false);
    picker.search("stop 3");
    EXPECT_EQ(dm.TableZast.stringValue("Jmeno"), "Stop 30");
    // An empty table: nothing is shown.
    int key = 0;
    bool byNumber = false;
    EXPECT_FALSE(picker.ChooseFromDataset("x", dm.TableHlasRev, key, byNumber, QChar()));
}

} // namespace

namespace {

TEST_F(RouteWindowTest, PickerLooksLikeAList)
{
    TFormSetZast picker(dm);
    picker.prepare("Stop choice", dm.TableZast, 105, false, QChar('S'));
    // The first character stays what the search text starts with.
    EXPECT_EQ(picker.findChild<QLineEdit*>("Edit1")->text(), "S");
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    test::saveShot(picker, QStringLiteral("setzast"));
    TFormSetAtr atr;
    atr.setdata(kAtrFinal);
    atr.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&atr));
    test::saveShot(atr, QStringLiteral("setatr"));
    EXPECT_EQ(dm.TableZast.stringValue("Jmeno"), "Stop 10");
}

} // namespace
