#include "dbmanager/core/duties.h"
#include "dbmanager/core/dutiesio.h"
#include "dbmanager/core/timetablecheck.h"
#include "dbmanager/ui/formsluzby.h"
#include "dbmanager/ui/tablemodel.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

class DutiesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.setAsker(&asker);
        dm.newDatabase();
        sql("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 7, 'Centrum')");
        for (int i = 1; i <= 5; ++i)
            sql(QStringLiteral("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (%1, %2, 'Stop %1')").arg(i).arg(10 + i));
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (1, 12, 3, 'Sever', 1, 3)");
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (2, 14, 1, 'Jih', 1, 2)");
        for (int p = 1; p <= 3; ++p)
            sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (1, %1, %1)").arg(p));
        for (int p = 1; p <= 2; ++p)
            sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (2, %1, %2)").arg(p).arg(3 + p));
        for (Table* t : dm.allTables())
            t->refresh();
    }
    void sql(const QString& s)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    int scalar(const QString& s)
    {
        QSqlQuery q(dm.database());
        EXPECT_TRUE(q.exec(s) && q.next()) << s.toStdString();
        return q.value(0).toInt();
    }
    std::unique_ptr<TFormSluzby> window()
    {
        TFormSluzby::Services services;
        services.openSearch = [this](int kind) { searched = kind; };
        services.checkTimeTable = [this](int number) { checked = number; };
        services.exportText = [this] { exportDuties(dm); };
        auto w = std::make_unique<TFormSluzby>(dm, services);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->activateWindow();
        EXPECT_TRUE(kezo::test::waitActive(w.get()));
        return w;
    }
    int addDuty(int number)
    {
        EXPECT_TRUE(dm.TableSluzby.append());
        dm.TableSluzby.setValue("Sluzba", number);
        EXPECT_TRUE(dm.TableSluzby.post());
        return dm.TableSluzby.intValue("IdeSluzby");
    }
    // Chooses the route with that key in the route picker once it shows.
    void pickRoute(int key)
    {
        test::onModal("FormSetSmer", [key](QWidget* w) {
            auto* picker = static_cast<TFormSetSmer*>(w);
            picker->cursor().locate("IdeSmeru", key);
            QTest::mouseClick(picker->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
    }
    void activate(QWidget* w)
    {
        w->activateWindow();
        EXPECT_TRUE(kezo::test::waitActive(w));
    }
    QAction* action(QWidget* w, const char* name) { return w->findChild<QAction*>(name); }
    void openMenus(QWidget* w)
    {
        for (QMenu* m : w->findChildren<QMenu*>())
            emit m->aboutToShow();
    }

    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TDataMod dm;
    int searched = 0;
    int checked = 0;
};

} // namespace

TEST_F(DutiesWindowTest, DutyMask)
{
    addDuty(7);
    const int key42 = addDuty(42);
    addDuty(1000000);
    auto w = window();
    ASSERT_TRUE(dm.TableSluzby.locate("IdeSluzby", key42));
    dm.TableSluzby.first(); // duty 7 is shown when the mask goes down
    auto* edit = w->findChild<QLineEdit*>("Edit1");
    auto* mask = w->findChild<QToolButton*>("SpeedButtonMASKA");
    auto* number = w->findChild<QLineEdit*>("DBEdit1");
    EXPECT_EQ(number->text(), "000007");
    QTest::keyClicks(edit, "42x");
    EXPECT_EQ(edit->text(), "42");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(mask->isChecked());
    EXPECT_EQ(edit->text(), "000042");
    EXPECT_EQ(dm.TableSluzby.recordCount(), 1);
    EXPECT_EQ(number->text(), "000042");
    EXPECT_TRUE(number->isReadOnly());
    openMenus(w.get());
    for (const char* item : {"MenuSmazatVse", "MenuVlozitSluzbu", "MenuHledatSluzbu", "MenuHledatSmer",
                             "MenuHledatZastavku"})
        EXPECT_FALSE(action(w.get(), item)->isEnabled()) << item;
    EXPECT_TRUE(action(w.get(), "MenuKontrolaJizd")->isEnabled());
    // The check runs on the masked duty.
    action(w.get(), "MenuKontrolaJizd")->trigger();
    EXPECT_EQ(checked, 42);
    EXPECT_TRUE(dutyFlags(dm).askIncompleteTimes);
    // Releasing returns to the duty shown before.
    QTest::mouseClick(mask, Qt::LeftButton);
    EXPECT_FALSE(mask->isChecked());
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(dm.TableSluzby.recordCount(), 3);
    EXPECT_EQ(number->text(), "000007");
    openMenus(w.get());
    EXPECT_TRUE(action(w.get(), "MenuSmazatVse")->isEnabled());
    action(w.get(), "MenuHledatSmer")->trigger();
    EXPECT_EQ(searched, 202);
    // 8388607 is no duty number.
    QTest::keyClicks(edit, "8388607");
    QTest::mouseClick(mask, Qt::LeftButton);
    EXPECT_FALSE(mask->isChecked());
    EXPECT_EQ(asker.texts.back(), "Too big duty number!");
    // An empty edit releases the button silently.
    edit->clear();
    const size_t shown = asker.texts.size();
    QTest::mouseClick(mask, Qt::LeftButton);
    EXPECT_FALSE(mask->isChecked());
    EXPECT_EQ(asker.texts.size(), shown);
}

TEST_F(DutiesWindowTest, TypedDutyNumberAndItsLimit)
{
    auto w = window();
    w->MenuVlozitSluzbuClick();
    auto* number = w->findChild<QLineEdit*>("DBEdit1");
    ASSERT_EQ(dm.TableSluzby.state(), Table::State::Insert);
    QTest::keyClicks(number, "8388607");
    EXPECT_EQ(asker.texts.back(), "Too big duty number!");
    number->clear();
    QTest::keyClicks(number, "4a2");
    EXPECT_EQ(number->text(), "42");
    w->NavigatorClick(7); // post
    EXPECT_EQ(scalar("SELECT Sluzba FROM sluzby"), 42);
    EXPECT_EQ(number->text(), "000042");
}

TEST_F(DutiesWindowTest, NewRideTakesARouteAndTimesAreTyped)
{
    addDuty(5);
    auto w = window();
    auto* rides = w->findChild<QTableView*>("DBGrid1");
    auto* times = w->findChild<QTableView*>("DBGrid2");
    pickRoute(1);
    w->MenuVlozitSmerClick(true);
    activate(w.get());
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 1);
    EXPECT_EQ(rides->model()->rowCount(), 1);
    EXPECT_EQ(rides->model()->index(0, 2).data().toString(), " 012 03  Sever - Centrum");
    ASSERT_EQ(times->model()->rowCount(), 3);
    EXPECT_EQ(times->model()->index(1, 0).data().toString(), "0012 Stop 2");
    // "7.05" typed into the time column is 7:05 in the cell and 07:05 in the table.
    times->setFocus();
    times->setCurrentIndex(times->model()->index(1, 1));
    QTest::keyClick(times, '7'); // starts the cell's editor, which takes the rest
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, ".05");
    EXPECT_EQ(editor->text(), "7:05");
    QTest::keyClick(editor, Qt::Key_Return); // stored, and on to the next stop
    QApplication::processEvents();
    EXPECT_EQ(dm.TableCasy.intValue("PorZ"), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy WHERE PorZ = 2 AND Cas = '07:05'"), 1);
    // A new route for the ride: time rows without time for its stops, same ride key.
    const int key = dm.TableJizdy.intValue("IdeJizdy");
    rides->setFocus();
    rides->setCurrentIndex(rides->model()->index(0, 2));
    pickRoute(2);
    QTest::keyClick(rides, Qt::Key_Return);
    activate(w.get());
    EXPECT_EQ(dm.TableJizdy.intValue("IdeSmeru"), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM casy WHERE IdeJizdy = %1 AND Cas IS NULL").arg(key)), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy"), 2);
    // The navigator follows the focused grid: the rides offer no edit button, the times only the moves.
    EXPECT_EQ(&w->navigatorTable(), &dm.TableJizdy);
    times->setFocus();
    EXPECT_EQ(&w->navigatorTable(), &dm.TableCasy);
    EXPECT_FALSE(w->findChild<QToolButton*>("nbInsert")->isVisible());
    w->findChild<QLineEdit*>("DBEdit1")->setFocus();
    EXPECT_EQ(&w->navigatorTable(), &dm.TableSluzby);
    EXPECT_TRUE(w->findChild<QToolButton*>("nbEdit")->isVisible());
}

TEST_F(DutiesWindowTest, RouteChoiceNeedsADutyNumberAndCancelRestores)
{
    addDuty(3);
    auto w = window();
    pickRoute(1);
    w->MenuVlozitSmerClick(true);
    pickRoute(2);
    w->MenuVlozitSmerClick(true);
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 2);
    activate(w.get());
    // A new episode: delete ride 1, then the navigator's Cancel brings it back.
    auto* rides = w->findChild<QTableView*>("DBGrid1");
    rides->setFocus();
    w->NavigatorClick(0);
    w->MenuSmazatJizduClick();
    EXPECT_EQ(asker.texts.back(), "Really delete ride 1 form duty 000003 ?");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 1);
    w->NavigatorClick(8);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy"), 5);
    // No duty number: 607 and no picker.
    w->MenuVlozitSluzbuClick();
    ASSERT_EQ(dm.TableSluzby.state(), Table::State::Insert);
    rides->setFocus();
    w->DBGrid1EditButtonClick();
    EXPECT_EQ(asker.texts.back(), "Duty number is missing");
}

TEST_F(DutiesWindowTest, BusyRefusesNavigatorAndMenus)
{
    addDuty(1);
    addDuty(2);
    auto w = window();
    dm.TableSluzby.first();
    dm.working = true;
    w->NavigatorClick(2);
    EXPECT_EQ(dm.TableSluzby.recNo(), 1);
    openMenus(w.get());
    for (const char* item : {"MenuNacist", "MenuSmazatJizdu", "MenuVlozitSmerZA", "MenuKontrolaJizd"})
        EXPECT_FALSE(action(w.get(), item)->isEnabled()) << item;
    auto* mask = w->findChild<QToolButton*>("SpeedButtonMASKA");
    w->findChild<QLineEdit*>("Edit1")->setText("1");
    QTest::mouseClick(mask, Qt::LeftButton);
    EXPECT_FALSE(mask->isChecked());
    dm.working = false;
}

TEST_F(DutiesWindowTest, RoutePickerFilterIsItsOwn)
{
    TFormSetSmer picker(dm);
    picker.prepare(0);
    EXPECT_EQ(picker.cursor().recordCount(), 2);
    picker.findChild<QLineEdit*>("Edit1")->setText("14");
    picker.findChild<QToolButton*>("SpeedButtonMASKA")->setChecked(true);
    picker.SpeedButtonMASKAClick();
    EXPECT_EQ(picker.cursor().recordCount(), 1);
    EXPECT_EQ(picker.currentRouteKey(), 2);
    // The data module's routes cursors still see every route.
    EXPECT_EQ(dm.TableSM1.recordCount(), 2);
    EXPECT_EQ(dm.TableSmery.recordCount(), 2);
    // The filter stays for a call without a route and goes with a call that has one.
    picker.prepare(0);
    EXPECT_EQ(picker.cursor().recordCount(), 1);
    picker.prepare(1);
    EXPECT_EQ(picker.cursor().recordCount(), 2);
    EXPECT_EQ(picker.currentRouteKey(), 1);
    EXPECT_FALSE(picker.findChild<QToolButton*>("SpeedButtonMASKA")->isChecked());
}

TEST_F(DutiesWindowTest, Look)
{
    const int duty = addDuty(12);
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(insertRide(dm, true));
        dm.TableJizdy.setValue("Kurz", i);
        ASSERT_TRUE(setRideRoute(dm, i == 2 ? 2 : 1));
    }
    (void)duty;
    dm.TableJizdy.first();
    auto w = window();
    w->findChild<QTableView*>("DBGrid2")->setFocus();
    QApplication::processEvents();
    test::saveShot(*w, QStringLiteral("formsluzby"));
    EXPECT_EQ(w->windowTitle(), "Duties");
    TFormSetSmer& picker = w->routePicker();
    picker.prepare(2);
    picker.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&picker));
    test::saveShot(picker, QStringLiteral("formsetsmer"));
    EXPECT_EQ(picker.windowTitle(), "Route choice");
    picker.hide();
}

TEST_F(DutiesWindowTest, SearchHitReleasesTheMaskAndShowsTheTime)
{
    addDuty(1);
    const int key = addDuty(2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(insertRide(dm, true));
        ASSERT_TRUE(setRideRoute(dm, 1));
    }
    auto w = window();
    w->findChild<QLineEdit*>("Edit1")->setText("1");
    auto* mask = w->findChild<QToolButton*>("SpeedButtonMASKA");
    mask->setChecked(true);
    w->SpeedButtonMASKAClick();
    ASSERT_EQ(dm.TableSluzby.recordCount(), 1);
    EXPECT_TRUE(w->showSearchHit(203, SearchHit{key, 2, 3}));
    EXPECT_FALSE(mask->isChecked());
    EXPECT_EQ(dm.TableSluzby.intValue("IdeSluzby"), key);
    EXPECT_EQ(dm.TableJizdy.intValue("PorJ"), 2);
    EXPECT_EQ(dm.TableCasy.intValue("PorZ"), 3);
    EXPECT_EQ(w->findChild<QTableView*>("DBGrid2")->currentIndex().row(), 2);
}

// The check's faults leave the window on the faulty time row of the faulty ride, the times grid focused.
struct CheckFault {
    const char* first;
    const char* second;
    const char* message;
};

class DutiesCheckTest : public DutiesWindowTest, public ::testing::WithParamInterface<CheckFault> {};

TEST_P(DutiesCheckTest, StandsOnTheFaultyTime)
{
    addDuty(1);
    const int faulty = addDuty(2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(insertRide(dm, true));
        ASSERT_TRUE(setRideRoute(dm, 1));
    }
    const int ride = dm.TableJizdy.intValue("IdeJizdy");
    sql(QStringLiteral("UPDATE casy SET Cas = %1 WHERE PorZ = 1 AND IdeJizdy = %2").arg(GetParam().first).arg(ride));
    sql(QStringLiteral("UPDATE casy SET Cas = %1 WHERE PorZ = 2 AND IdeJizdy = %2").arg(GetParam().second).arg(ride));
    dm.TableSluzby.first();
    TFormSluzby::Services services;
    services.checkTimeTable = [this](int number) { checkTimeTable(dm, number); };
    TFormSluzby w(dm, services);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.MenuKontrolaJizdClick();
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_NE(asker.texts.back().find(GetParam().message), std::string::npos) << asker.texts.back();
    EXPECT_TRUE(dm.storno);
    EXPECT_FALSE(dm.working);
    EXPECT_EQ(dm.TableSluzby.intValue("IdeSluzby"), faulty);
    EXPECT_EQ(dm.TableJizdy.intValue("PorJ"), 2);
    EXPECT_EQ(dm.TableCasy.intValue("PorZ"), 2);
    EXPECT_EQ(&w.navigatorTable(), &dm.TableCasy);
    auto* times = w.findChild<QTableView*>("DBGrid2");
    EXPECT_EQ(times->currentIndex().row(), 1);
    EXPECT_EQ(times->currentIndex().column(), 1);
}

INSTANTIATE_TEST_SUITE_P(Duties, DutiesCheckTest,
                         ::testing::Values(CheckFault{"'06:00'", "'08:08'", "Incorrect time sequence!\r(06:00,  08:08)"},
                                           CheckFault{"NULL", "'06:05'", "Time on first stop isn't set."}),
                         [](const auto& info) { return info.index == 0 ? "Sequence606" : "FirstStop633"; });

TEST_F(DutiesWindowTest, TypedDutiesTravelThroughZpdAndBothTextFormsReadReplacesAddKeeps)
{
    // Typed in the window: duty 5 with two rides and times.
    auto w = window();
    w->MenuVlozitSluzbuClick();
    QTest::keyClicks(w->findChild<QLineEdit*>("DBEdit1"), "5");
    w->NavigatorClick(7);
    pickRoute(1);
    w->MenuVlozitSmerClick(true);
    pickRoute(2);
    w->MenuVlozitSmerClick(true);
    activate(w.get());
    dm.TableJizdy.first();
    for (auto [porZ, time] : {std::pair{1, "6:00"}, std::pair{2, "6:05"}}) {
        ASSERT_TRUE(dm.TableCasy.locate("PorZ", porZ));
        ASSERT_TRUE(setTimeText(dm, time));
        ASSERT_TRUE(dm.TableCasy.post());
    }
    auto dump = [this] {
        std::string out;
        QSqlQuery q(dm.database());
        q.exec("SELECT s.Sluzba, j.PorJ, j.IdeSmeru, j.Kurz, c.PorZ, c.Cas FROM sluzby s JOIN jizdy j ON "
               "j.IdeSluzby = s.IdeSluzby JOIN casy c ON c.IdeJizdy = j.IdeJizdy ORDER BY 1, 2, 5");
        while (q.next()) {
            for (int i = 0; i < 6; ++i)
                out += q.value(i).toString().toStdString() + (i < 5 ? "," : " ");
        }
        return out;
    };
    const std::string typed = dump();
    ASSERT_FALSE(typed.empty());
    for (const char* name : {"d.zpd", "d.jr", "d.txt"}) {
        const QString file = dir.filePath(name);
        const bool zpd = QString(name).endsWith(".zpd");
        if (zpd) {
            // The whole data set, the time-table check included.
            dm.fileName = file;
            dm.fileType = 3;
            dm.runOperation(selAll, [&](int s) { dm.generateDatabaseFile(s); });
        } else {
            w->chooseSaveFile = [&](const QString&, const QStringList&, QString& f, int& filter) {
                f = file;
                filter = QString(name).endsWith(".txt") ? 1 : 0;
                return true;
            };
            w->MenuUlozitJakoClick();
        }
        ASSERT_TRUE(QFile::exists(file)) << name;
        // Another duty, then Read: only the file's duties are left.
        addDuty(9);
        w->chooseOpenFile = [&](const QString&, const QStringList&, QString& f, int& filter) {
            f = file;
            filter = zpd ? 0 : QString(name).endsWith(".txt") ? 2 : 1;
            return true;
        };
        action(w.get(), "MenuNacist")->trigger();
        EXPECT_EQ(dump(), typed) << name;
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sluzby"), 1) << name;
        // Add keeps what is there: duty 9 stays beside the file's duty 5.
        addDuty(9);
        asker.replies.push_back(Reply::Yes);
        action(w.get(), "MenuPridat")->trigger();
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM sluzby"), 2) << name;
        dm.TableSluzby.locate("Sluzba", 9);
        ASSERT_TRUE(deleteCurrentDuty(dm));
        EXPECT_EQ(dump(), typed) << name;
    }
}

TEST_F(DutiesWindowTest, NewRideWithoutRouteStaysUntilTheGridIsLeft)
{
    addDuty(1);
    auto w = window();
    // The menu is used in the active window, and the picker is answered once it is active: a window's deactivation
    // arriving after its dialog has gone would count as leaving the window.
    activate(w.get());
    test::onModal("FormSetSmer", [](QWidget* picker) {
        EXPECT_TRUE(kezo::test::waitActive(picker));
        QTest::mouseClick(picker->findChild<QPushButton*>("Button2"), Qt::LeftButton); // no route chosen
    });
    w->MenuVlozitSmerClick(true);
    activate(w.get());
    EXPECT_EQ(dm.TableJizdy.state(), Table::State::Insert);
    auto* rides = w->findChild<QTableView*>("DBGrid1");
    EXPECT_EQ(rides->model()->rowCount(), 1);
    rides->setFocus();
    w->findChild<QLineEdit*>("DBEdit1")->setFocus();
    EXPECT_EQ(dm.TableJizdy.state(), Table::State::Browse);
    EXPECT_EQ(rides->model()->rowCount(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 0);
}

namespace {

// Duties 3 (and 4, and 42 when asked) as stored: duty 3 with two rides on route L12 S3, each with its three times.
class DutyCancelTest : public DutiesWindowTest {
protected:
    void SetUp() override
    {
        DutiesWindowTest::SetUp();
        sql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 3), (2, 4)");
        sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (1, 1, 1, 1, 0), (1, 2, 1, 2, 0)");
        for (int ride = 1; ride <= 2; ++ride)
            for (int p = 1; p <= 3; ++p)
                sql(QStringLiteral("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (%1, %2, '0%1:0%2')")
                        .arg(ride)
                        .arg(p));
        dm.nextDutyKey = 3;
        dm.nextRideKey = 3;
        for (Table* t : dm.allTables())
            t->refresh();
    }
    // Every duty with its rides and their times, as stored.
    std::string stored()
    {
        std::string out;
        QSqlQuery q(dm.database());
        q.exec("SELECT s.Sluzba, j.PorJ, j.IdeSmeru, c.PorZ, c.Cas FROM sluzby s LEFT JOIN jizdy j ON j.IdeSluzby = "
               "s.IdeSluzby LEFT JOIN casy c ON c.IdeJizdy = j.IdeJizdy ORDER BY 1, 2, 4");
        while (q.next()) {
            for (int i = 0; i < 5; ++i)
                out += q.value(i).toString().toStdString() + (i < 4 ? "," : " ");
        }
        return out;
    }
    void navigator(int button)
    {
        static const char* names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
                                      "nbDelete", "nbEdit", "nbPost", "nbCancel"};
        m_window->findChild<QToolButton*>(names[button])->click();
    }
    QLineEdit* number() { return m_window->findChild<QLineEdit*>("DBEdit1"); }
    QTableView* rides() { return m_window->findChild<QTableView*>("DBGrid1"); }
    QTableView* times() { return m_window->findChild<QTableView*>("DBGrid2"); }
    void typeNumber(const char* text)
    {
        number()->setFocus();
        number()->selectAll();
        QTest::keyClicks(number(), text);
    }
    void typeTime(int row, const char* hours)
    {
        times()->setFocus();
        times()->setCurrentIndex(times()->model()->index(row, 1));
        QTest::keyClick(times(), hours[0]); // starts the cell's editor, which takes the rest
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, hours + 1);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // A ride behind the current one on the route with that key, chosen in the picker: the menu is used in the active
    // window and the picker answered once it is active, as a window's deactivation arriving after its dialog has
    // gone would count as leaving the window.
    void insertRide(int route)
    {
        activate(m_window.get());
        test::onModal("FormSetSmer", [route](QWidget* w) {
            EXPECT_TRUE(kezo::test::waitActive(w));
            auto* picker = static_cast<TFormSetSmer*>(w);
            picker->cursor().locate("IdeSmeru", route);
            QTest::mouseClick(picker->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        m_window->MenuVlozitSmerClick(true);
        activate(m_window.get());
    }
    void deleteFirstRide()
    {
        rides()->setFocus();
        rides()->setCurrentIndex(rides()->model()->index(0, 2));
        m_window->MenuSmazatJizduClick();
    }

    std::unique_ptr<TFormSluzby> m_window;
};

// A post the table refuses (duty 4 exists) leaves the duty in edit with all it had: its Cancel then gives back the
// number and the rides with their times together, whichever way the post was asked for. A refused leave brings the
// window back to the front, so that nothing done meanwhile elsewhere is undone by that Cancel.
TEST_F(DutyCancelTest, CancelAfterARefusedPostGivesBackTheDutyAndItsRides)
{
    const char* deleted = "Really delete ride 1 form duty 000003 ?";
    const char* refused = "Key violation (sluzby.db).";
    const auto leave = [this, refused] {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asker.texts.empty() && asker.texts.back() == refused; }, 30000));
        ASSERT_TRUE(test::waitActive(m_window.get()));
        test::settle(); // the refusal is counted below: a second one would come with the activation's events
        EXPECT_TRUE(m_window->isActiveWindow());
    };
    const struct Case {
        const char* what;
        bool typedTime; // a time typed for ride 1, else ride 1 deleted
        std::function<void()> post;
    } cases[] = {
        {"ride deleted, the navigator's Post", false, [this] { navigator(7); }},
        {"ride deleted, the navigator's Next", false, [this] { navigator(2); }},
        {"ride deleted, the navigator's Prior", false, [this] { navigator(1); }},
        {"ride deleted, the navigator's Insert", false, [this] { navigator(4); }},
        {"ride deleted, closing the window", false, [this] { EXPECT_FALSE(m_window->close()); }},
        {"ride deleted, File > Read", false, [this] { action(m_window.get(), "MenuNacist")->trigger(); }},
        {"ride deleted, File > Add", false, [this] { action(m_window.get(), "MenuPridat")->trigger(); }},
        {"ride deleted, File > Save as", false, [this] { action(m_window.get(), "MenuUlozitJako")->trigger(); }},
        {"ride deleted, the time-table check", false, [this] { action(m_window.get(), "MenuKontrolaJizd")->trigger(); }},
        {"ride deleted, leaving the window", false, leave},
        {"time typed, the navigator's Post", true, [this] { navigator(7); }},
        {"time typed, leaving the window", true, leave},
    };
    const std::string before = stored();
    for (const Case& c : cases) {
        m_window = window();
        ASSERT_TRUE(dm.TableSluzby.locate("Sluzba", 3)) << c.what;
        asker.texts.clear();
        if (c.typedTime)
            typeTime(1, "7.05");
        else
            deleteFirstRide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored() != before; }, 30000)) << c.what;
        typeNumber("4");
        c.post();
        const std::vector<std::string> told =
            c.typedTime ? std::vector<std::string>{refused} : std::vector<std::string>{deleted, refused};
        EXPECT_EQ(asker.texts, told) << c.what;
        ASSERT_TRUE(dm.TableSluzby.isEditing()) << c.what;
        EXPECT_EQ(dm.TableSluzby.intValue("Sluzba"), 4) << c.what;
        number()->setFocus();
        navigator(8);
        EXPECT_FALSE(dm.TableSluzby.isEditing()) << c.what;
        EXPECT_EQ(number()->text(), "000003") << c.what;
        EXPECT_EQ(stored(), before) << c.what;
        EXPECT_EQ(rides()->model()->rowCount(), 2) << c.what;
        EXPECT_EQ(times()->model()->rowCount(), 3) << c.what;
        m_window.reset();
    }
}

// A Cancel copy is of the duty it was taken of: a command that goes on to another duty (here the mask) settles
// what was done to the first, and the Cancel there gives up only what was done to the other.
TEST_F(DutyCancelTest, ACancelCopyStaysWithTheDutyItWasTakenOf)
{
    m_window = window();
    ASSERT_TRUE(dm.TableSluzby.locate("Sluzba", 3));
    deleteFirstRide();
    const std::string settled = stored();
    m_window->findChild<QLineEdit*>("Edit1")->setText("4");
    QTest::mouseClick(m_window->findChild<QToolButton*>("SpeedButtonMASKA"), Qt::LeftButton);
    ASSERT_EQ(number()->text(), "000004");
    EXPECT_EQ(stored(), settled);
    insertRide(2);
    ASSERT_EQ(rides()->model()->rowCount(), 1);
    number()->setFocus();
    navigator(8);
    EXPECT_EQ(stored(), settled);
    EXPECT_EQ(rides()->model()->rowCount(), 0);
}

// A duty being inserted has no rides: the ride and time commands find nothing there, its Cancel leaves the other
// duties as they were, and the next edit of a duty starts a Cancel copy of its own.
TEST_F(DutyCancelTest, ANewDutyTouchesNoOtherDutysRides)
{
    const std::string before = stored();
    m_window = window();
    ASSERT_TRUE(dm.TableSluzby.locate("Sluzba", 3));
    ASSERT_EQ(rides()->model()->rowCount(), 2);
    number()->setFocus();
    navigator(4);
    ASSERT_EQ(dm.TableSluzby.state(), Table::State::Insert);
    EXPECT_EQ(rides()->model()->rowCount(), 0);
    EXPECT_EQ(times()->model()->rowCount(), 0);
    asker.texts.clear();
    rides()->setFocus();
    m_window->MenuSmazatJizduClick();
    times()->setFocus();
    QTest::keyClicks(times(), "7.05");
    QTest::keyClick(times(), Qt::Key_Return);
    EXPECT_TRUE(asker.texts.empty()) << asker.texts[0];
    EXPECT_EQ(stored(), before);
    // A new duty given a number and a ride, then given up, takes its ride with it.
    typeNumber("50");
    insertRide(2);
    ASSERT_EQ(rides()->model()->rowCount(), 1);
    number()->setFocus();
    navigator(8);
    EXPECT_EQ(number()->text(), "000003");
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(rides()->model()->rowCount(), 2);
    EXPECT_EQ(times()->model()->rowCount(), 3);
    // A ride inserted into duty 3 afterwards goes with its Cancel.
    insertRide(2);
    ASSERT_NE(stored(), before);
    number()->setFocus();
    navigator(8);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(rides()->model()->rowCount(), 2);
}

// What is typed for a ride goes into its row before a command inserts or checks, whether its cell is still open
// or the time was entered by a click on the ride's row (the time row waits in edit): no command drops it. The
// navigator's Cancel gives it up, open cell included, so that no later move stores it.
struct TypedBeforeACommand {
    const char* what;
    bool course;         // ride 1's course typed, else its first time
    bool entered;        // left by a click on ride 1's row, else still open
    const char* command; // a menu item, "Ctrl+Ins" in the rides grid, the navigator's "Post" or "Cancel" (then Next), or
                         // "Post the duty" from its number box
    const char* stored;  // ride 1's first time and its course, as stored afterwards
    const char* typed = nullptr; // what is typed, when not a course of 7 or a time of 9.45
    const char* told = nullptr;  // the one message it is refused with
    // Afterwards in the duty's number box, "Post and Cancel" or "Cancel": neither gives back what the command
    // stored.
    const char* then = nullptr;
    bool numberCleared = false; // the duty's number cleared before the command: the duty cannot be stored
};

void PrintTo(const TypedBeforeACommand& c, std::ostream* os)
{
    *os << c.what;
}

class TypedBeforeACommandTest : public DutyCancelTest, public ::testing::WithParamInterface<TypedBeforeACommand> {
protected:
    std::string rideOne()
    {
        QSqlQuery q(dm.database());
        q.exec("SELECT coalesce(c.Cas, '--:--') || ' K' || j.Kurz FROM jizdy j JOIN casy c ON c.IdeJizdy = j.IdeJizdy "
               "WHERE j.IdeJizdy = 1 AND c.PorZ = 1");
        return q.next() ? q.value(0).toString().toStdString() : std::string();
    }
};

TEST_P(TypedBeforeACommandTest, EndsAsTheCommandSays)
{
    const TypedBeforeACommand& c = GetParam();
    m_window = window();
    m_window->chooseOpenFile = [](const QString&, const QStringList&, QString&, int&) { return false; };
    m_window->chooseSaveFile = m_window->chooseOpenFile;
    ASSERT_TRUE(dm.TableSluzby.locate("Sluzba", 3));
    asker.texts.clear();
    QTableView* grid = c.course ? rides() : times();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1)); // the course, the time
    const char* typed = c.typed ? c.typed : c.course ? "7" : "9.45";
    QTest::keyClick(grid, typed[0]); // starts the cell's editor, which takes the rest
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << c.what;
    QTest::keyClicks(editor, typed + 1);
    if (c.entered) {
        const QRect ride = rides()->visualRect(rides()->model()->index(0, 0));
        QTest::mouseClick(rides()->viewport(), Qt::LeftButton, {}, ride.center());
        ASSERT_TRUE(dm.TableCasy.isEditing()) << c.what;
        ASSERT_EQ(times()->model()->index(0, 1).data().toString(), "09:45") << c.what;
    }
    if (c.numberCleared) {
        number()->setFocus();
        number()->selectAll();
        QTest::keyClick(number(), Qt::Key_Backspace);
        ASSERT_TRUE(dm.TableSluzby.isNull("Sluzba")) << c.what;
    }
    const std::string command = c.command;
    // The picker is answered once it is active: the window's deactivation arriving after the picker has gone
    // would count as leaving the window.
    if (command.starts_with("MenuVlozitSmer") || command == "Ctrl+Ins" || command == "a new route")
        test::onModal("FormSetSmer", [](QWidget* w) {
            EXPECT_TRUE(kezo::test::waitActive(w));
            auto* picker = static_cast<TFormSetSmer*>(w);
            picker->cursor().locate("IdeSmeru", 2);
            QTest::mouseClick(picker->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
    if (command == "Ctrl+Ins") {
        QTest::keyClick(rides(), Qt::Key_Insert, Qt::ControlModifier);
    } else if (command == "Post") {
        navigator(7);
    } else if (command == "Post the duty") {
        number()->setFocus();
        navigator(7);
    } else if (command == "Cancel") {
        navigator(8);
        navigator(2);
    } else if (command == "a new route") {
        rides()->setFocus();
        rides()->setCurrentIndex(rides()->model()->index(0, 2));
        QTest::keyClick(rides(), Qt::Key_Return);
        activate(m_window.get());
    } else if (command == "the mask") {
        m_window->findChild<QLineEdit*>("Edit1")->setText("3");
        QTest::mouseClick(m_window->findChild<QToolButton*>("SpeedButtonMASKA"), Qt::LeftButton);
        QTest::mouseClick(m_window->findChild<QToolButton*>("SpeedButtonMASKA"), Qt::LeftButton);
    } else
        action(m_window.get(), c.command)->trigger();
    EXPECT_EQ(rideOne(), c.stored) << c.what;
    if (c.then) {
        number()->setFocus();
        if (std::string(c.then) == "Post and Cancel")
            navigator(7);
        navigator(8);
        EXPECT_EQ(rideOne(), c.stored) << c.what << ", then " << c.then;
        EXPECT_FALSE(dm.TableSluzby.hasPendingEdit()) << c.what;
        EXPECT_EQ(number()->text(), "000003") << c.what;
        // what the grid shows is what the table holds
        ASSERT_TRUE(dm.TableJizdy.locate("IdeJizdy", 1)) << c.what;
        EXPECT_EQ(times()->model()->index(0, 1).data().toString().toStdString(), std::string(c.stored, 5)) << c.what;
    }
    test::settle(); // a message a moment later would be counted too
    if (c.told)
        EXPECT_EQ(asker.texts, std::vector<std::string>{c.told}) << c.what;
    else
        EXPECT_TRUE(asker.texts.empty()) << c.what << ": " << asker.texts[0];
    if (command.starts_with("MenuVlozitSmer") || command == "Ctrl+Ins") {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy WHERE IdeSluzby = 1"), 3) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedBeforeACommandTest,
    ::testing::Values(
        TypedBeforeACommand{"an open time cell, Insert ride - before", false, false, "MenuVlozitSmerPRED", "09:45 K0"},
        TypedBeforeACommand{"an open time cell, Insert ride - behind", false, false, "MenuVlozitSmerZA", "09:45 K0"},
        TypedBeforeACommand{"an open time cell, Insert duty", false, false, "MenuVlozitSluzbu", "09:45 K0"},
        TypedBeforeACommand{"an open time cell, the time-table check", false, false, "MenuKontrolaJizd", "09:45 K0"},
        TypedBeforeACommand{"an open course cell, Insert ride - before", true, false, "MenuVlozitSmerPRED", "01:01 K7"},
        TypedBeforeACommand{"an open course cell, Insert ride - behind", true, false, "MenuVlozitSmerZA", "01:01 K7"},
        TypedBeforeACommand{"an open course cell, Insert duty", true, false, "MenuVlozitSluzbu", "01:01 K7"},
        TypedBeforeACommand{"an entered time, Ctrl+Ins in the rides grid", false, true, "Ctrl+Ins", "09:45 K0"},
        TypedBeforeACommand{"an entered time, Insert ride - before", false, true, "MenuVlozitSmerPRED", "09:45 K0"},
        TypedBeforeACommand{"an entered time, Insert ride - behind", false, true, "MenuVlozitSmerZA", "09:45 K0"},
        TypedBeforeACommand{"an open time cell, the navigator's Cancel", false, false, "Cancel", "01:01 K0"},
        TypedBeforeACommand{"an open course cell, the navigator's Cancel", true, false, "Cancel", "01:01 K0"},
        TypedBeforeACommand{"an entered time, the navigator's Cancel", false, true, "Cancel", "01:01 K0"},
        TypedBeforeACommand{"an open course cell, the navigator's Post", true, false, "Post", "01:01 K7"},
        TypedBeforeACommand{"an entered time, the navigator's Post", false, true, "Post", "09:45 K0"},
        TypedBeforeACommand{"an entered time, the duty's Post", false, true, "Post the duty", "09:45 K0"},
        TypedBeforeACommand{"a course out of range in an open cell, the navigator's Post", true, false, "Post",
                            "01:01 K0", "-5", "Course number error (0 to 99)"},
        // The ride's times are those of its new route, none of them given yet: the time entered for the old one
        // has no row to go into.
        TypedBeforeACommand{"an entered time, a new route for the ride", false, true, "a new route", "--:-- K0"},
        TypedBeforeACommand{"an entered time, Save as cancelled", false, true, "MenuUlozitJako", "09:45 K0", nullptr,
                            nullptr, "Post and Cancel"},
        TypedBeforeACommand{"an open time cell, Save as cancelled", false, false, "MenuUlozitJako", "09:45 K0",
                            nullptr, nullptr, "Cancel"},
        TypedBeforeACommand{"an entered time, Read cancelled", false, true, "MenuNacist", "09:45 K0", nullptr, nullptr,
                            "Cancel"},
        TypedBeforeACommand{"an entered time, Add cancelled", false, true, "MenuPridat", "09:45 K0", nullptr, nullptr,
                            "Post and Cancel"},
        TypedBeforeACommand{"an entered time, the mask down and up", false, true, "the mask", "09:45 K0", nullptr,
                            nullptr, "Cancel"},
        TypedBeforeACommand{"an open course cell, the time-table check", true, false, "MenuKontrolaJizd", "01:01 K7",
                            nullptr, nullptr, "Cancel"},
        TypedBeforeACommand{"an entered time, the duty's number cleared, Save as cancelled", false, true,
                            "MenuUlozitJako", "01:01 K0", nullptr, nullptr, "Post and Cancel", true}));

} // namespace

// An edit given up, its duty's number cleared before a command that ends it, leaves the data as before it: the time
// entered and stored meanwhile goes too, also after the duty's number was refused, and a Cancel afterwards has
// nothing left to give back. A Post the duty's number refuses stores nothing of what was still in edit.
TEST_F(DutyCancelTest, AnEditGivenUpLeavesTheDutyAsBeforeIt)
{
    const char* refused = "Key violation (sluzby.db).";
    const auto post = [this] {
        number()->setFocus();
        navigator(7);
    };
    const auto saveAs = [this] { action(m_window.get(), "MenuUlozitJako")->trigger(); };
    const auto leave = [this] {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dm.TableSluzby.hasPendingEdit(); }, 30000));
        activate(m_window.get());
    };
    const struct Case {
        const char* what;
        const char* number;               // typed over duty 3's
        std::function<void()> refusedBy;  // a command the typed number is refused by, if any
        std::function<void()> end;        // with the number cleared
        bool closes = false;
    } cases[] = {
        {"a taken number refused by Post, then Save as", "4", post, saveAs},
        {"a taken number refused by Save as, then Save as", "4", saveAs, saveAs},
        {"a free number without Post, then Save as", "6", nullptr, saveAs},
        {"a free number, then Read", "6", nullptr, [this] { action(m_window.get(), "MenuNacist")->trigger(); }},
        {"a free number, then the navigator's Next", "6", nullptr,
         [this] {
             number()->setFocus();
             navigator(2);
         }},
        {"a taken number refused by Post, then leaving the window", "4", post, leave},
        {"a taken number refused by Post, then closing the window", "4", post,
         [this] { EXPECT_TRUE(m_window->close()); }, true},
    };
    const std::string before = stored();
    for (const Case& c : cases) {
        m_window = window();
        m_window->chooseOpenFile = [](const QString&, const QStringList&, QString&, int&) { return false; };
        m_window->chooseSaveFile = m_window->chooseOpenFile;
        ASSERT_TRUE(dm.TableSluzby.locate("Sluzba", 3)) << c.what;
        asker.texts.clear();
        typeNumber(c.number);
        typeTime(1, "9.45");
        ASSERT_TRUE(QTest::qWaitFor([&] { return stored() != before; }, 30000)) << c.what; // stored at once
        if (c.refusedBy) {
            c.refusedBy();
            EXPECT_EQ(asker.texts, std::vector<std::string>{refused}) << c.what;
            ASSERT_TRUE(dm.TableSluzby.isEditing()) << c.what;
        }
        number()->setFocus();
        number()->selectAll();
        QTest::keyClick(number(), Qt::Key_Backspace);
        c.end();
        EXPECT_EQ(stored(), before) << c.what;
        if (!c.closes) {
            EXPECT_FALSE(dm.TableSluzby.hasPendingEdit()) << c.what;
            number()->setFocus();
            navigator(8);
            EXPECT_EQ(stored(), before) << c.what;
            ASSERT_TRUE(dm.TableSluzby.locate("Sluzba", 3)) << c.what;
            ASSERT_TRUE(dm.TableJizdy.locate("IdeJizdy", 1)) << c.what;
            EXPECT_EQ(times()->model()->index(1, 1).data().toString(), "01:02") << c.what;
        }
        test::settle(); // a message a moment later would be counted too
        EXPECT_EQ(asker.texts.size(), c.refusedBy ? 1u : 0u) << c.what << ": " << asker.texts.back();
        m_window.reset();
    }

    // The number refused, what is still in edit stays there, none of it stored; put right, it goes in whole.
    m_window = window();
    ASSERT_TRUE(dm.TableSluzby.locate("Sluzba", 3));
    asker.texts.clear();
    typeNumber("4");
    times()->setFocus();
    times()->setCurrentIndex(times()->model()->index(1, 1));
    QTest::keyClick(times(), '9'); // starts the cell's editor, which takes the rest and stays open
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, ".45");
    post();
    EXPECT_EQ(asker.texts, std::vector<std::string>{refused});
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(dm.TableCasy.isEditing());
    EXPECT_EQ(times()->model()->index(1, 1).data().toString(), "09:45");
    typeNumber("6");
    post();
    EXPECT_EQ(asker.texts, std::vector<std::string>{refused});
    EXPECT_FALSE(dm.TableSluzby.hasPendingEdit());
    EXPECT_EQ(stored(), "4,,,, 6,1,1,1,01:01 6,1,1,2,09:45 6,1,1,3,01:03 6,2,1,1,02:01 6,2,1,2,02:02 6,2,1,3,02:03 ");
}

// The time-table check reads what is stored: the duty's edit ends first, as for every other command. An incomplete
// duty is given up with the time it stored meanwhile, a complete one is stored with the time still open in its cell,
// and a taken number stores nothing, keeps the duty in edit and runs no check.
TEST_F(DutyCancelTest, TheTimeTableCheckEndsTheEditAsEveryCommandDoes)
{
    const std::string before = stored();
    const std::string renumbered =
        "4,,,, 6,1,1,1,01:01 6,1,1,2,09:45 6,1,1,3,01:03 6,2,1,1,02:01 6,2,1,2,02:02 6,2,1,3,02:03 ";
    const struct Case {
        const char* what;
        const char* number;  // typed over duty 3's; "" clears it
        bool timeStored;     // the time confirmed with Enter, which stores it, else left open in its cell
        std::string after;   // what is stored after the check
        bool checked;
    } cases[] = {
        {"an incomplete duty, its time stored", "", true, before, true},
        {"a complete duty, its time open in its cell", "6", false, renumbered, true},
        {"a taken number, the time open in its cell", "4", false, before, false},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM casy WHERE IdeJizdy = 1 AND PorZ = 2");
        sql("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (1, 2, '01:02')");
        sql("UPDATE sluzby SET Sluzba = 3 WHERE IdeSluzby = 1");
        for (Table* t : dm.allTables())
            t->refresh();
        m_window = window();
        ASSERT_TRUE(dm.TableSluzby.locate("Sluzba", 3)) << c.what;
        if (c.timeStored) {
            typeTime(1, "9.45");
            ASSERT_TRUE(QTest::qWaitFor([&] { return stored() != before; }, 30000)) << c.what;
        }
        if (*c.number) {
            typeNumber(c.number);
        } else {
            number()->setFocus();
            number()->selectAll();
            QTest::keyClick(number(), Qt::Key_Backspace);
        }
        if (!c.timeStored) {
            times()->setFocus();
            times()->setCurrentIndex(times()->model()->index(1, 1));
            QTest::keyClick(times(), '9'); // starts the cell's editor, which takes the rest and stays open
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr) << c.what;
            QTest::keyClicks(editor, ".45");
        }
        asker.texts.clear();
        checked = 0;
        action(m_window.get(), "MenuKontrolaJizd")->trigger();
        test::settle(); // a message a moment later would be counted too
        EXPECT_EQ(checked, c.checked ? -1 : 0) << c.what;
        EXPECT_EQ(asker.texts, c.checked ? std::vector<std::string>{}
                                         : std::vector<std::string>{"Key violation (sluzby.db)."})
            << c.what;
        EXPECT_EQ(stored(), c.after) << c.what;
        if (c.checked) {
            EXPECT_FALSE(dm.TableSluzby.hasPendingEdit()) << c.what;
        } else {
            // as typed, ready to be put right
            EXPECT_EQ(dm.TableSluzby.intValue("Sluzba"), 4) << c.what;
            EXPECT_TRUE(dm.TableCasy.isEditing()) << c.what;
            EXPECT_EQ(times()->model()->index(1, 1).data().toString(), "09:45") << c.what;
        }
        // Cancel has nothing left to give back, or gives back the whole edit.
        number()->setFocus();
        navigator(8);
        EXPECT_EQ(stored(), c.after) << c.what;
        EXPECT_FALSE(dm.TableSluzby.hasPendingEdit()) << c.what;
        m_window.reset();
    }
}

// Releasing the duty mask shows every duty again: the duty's edit ends first, a time entered or still open in its
// cell stored with it, and the mask goes up with nothing left in edit.
TEST_F(DutyCancelTest, ReleasingTheDutyMaskEndsTheEditAsEveryCommandDoes)
{
    for (const bool entered : {false, true}) {
        const char* what = entered ? "the time entered" : "the time open in its cell";
        sql("UPDATE casy SET Cas = '01:02' WHERE IdeJizdy = 1 AND PorZ = 2");
        for (Table* t : dm.allTables())
            t->refresh();
        m_window = window();
        auto* edit = m_window->findChild<QLineEdit*>("Edit1");
        auto* mask = m_window->findChild<QToolButton*>("SpeedButtonMASKA");
        QTest::keyClicks(edit, "3");
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(mask->isChecked()) << what;
        ASSERT_EQ(dm.TableSluzby.recordCount(), 1) << what;
        if (entered) {
            ASSERT_NO_FATAL_FAILURE(typeTime(1, "9.45")) << what;
            ASSERT_TRUE(QTest::qWaitFor([&] { return stored().find("09:45") != std::string::npos; }, 30000)) << what;
        } else {
            times()->setFocus();
            times()->setCurrentIndex(times()->model()->index(1, 1));
            QTest::keyClick(times(), '9'); // starts the cell's editor, which takes the rest and stays open
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(editor, nullptr) << what;
            QTest::keyClicks(editor, ".45");
        }
        asker.texts.clear();
        QTest::mouseClick(mask, Qt::LeftButton);
        test::settle(); // a message a moment later would be counted too
        EXPECT_TRUE(asker.texts.empty()) << what << ": " << asker.texts[0];
        EXPECT_FALSE(mask->isChecked()) << what;
        EXPECT_EQ(edit->text(), "") << what;
        EXPECT_FALSE(dm.TableSluzby.hasPendingEdit()) << what;
        EXPECT_EQ(dm.TableSluzby.recordCount(), 2) << what;
        EXPECT_EQ(number()->text(), "000003") << what;
        EXPECT_EQ(stored(), "3,1,1,1,01:01 3,1,1,2,09:45 3,1,1,3,01:03 3,2,1,1,02:01 3,2,1,2,02:02 3,2,1,3,02:03 4,,,, ")
            << what;
        m_window.reset();
    }
}

// A ride belongs to a duty: with none, Insert ride is refused however it is asked for, no route is asked for and
// nothing is stored.
TEST_F(DutiesWindowTest, NoRideWithoutADuty)
{
    auto w = window();
    ASSERT_TRUE(dm.TableSluzby.isEmpty());
    // The watch for a picker that must not come outlives the test: it is shared, and ended with the test, so that it
    // neither answers a later test's picker nor writes into a flag that is gone.
    const auto asked = std::make_shared<bool>(false);
    const auto watching = std::make_shared<bool>(true);
    auto* rides = w->findChild<QTableView*>("DBGrid1");
    const std::function<void()> ways[] = {
        [&] {
            openMenus(w.get());
            action(w.get(), "MenuVlozitSmerPRED")->trigger();
        },
        [&] {
            openMenus(w.get());
            action(w.get(), "MenuVlozitSmerZA")->trigger();
        },
        [&] {
            rides->setFocus();
            QTest::keyClick(rides, Qt::Key_Insert, Qt::ControlModifier);
        },
        [&] {
            rides->setFocus();
            ASSERT_EQ(&w->navigatorTable(), &dm.TableJizdy);
            w->NavigatorClick(4);
        },
    };
    for (const auto& way : ways) {
        asker.texts.clear();
        test::onModal("FormSetSmer", [asked, watching](QWidget* picker) {
            if (!*watching)
                return;
            *asked = true;
            static_cast<QDialog*>(picker)->reject();
        });
        way();
        test::settle(); // a message or picker a moment later would be counted too
        EXPECT_EQ(asker.texts, std::vector<std::string>{"Duty number is missing"});
        EXPECT_FALSE(*asked);
        EXPECT_NE(dm.TableJizdy.state(), Table::State::Insert);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM jizdy"), 0);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM casy"), 0);
    }
    *watching = false;
}
