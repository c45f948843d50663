// dKEZO on a desktop with a window manager, with the program's own message boxes and pickers: a box or picker a
// table window opens belongs to the main window, and the manager hands the front to that owner when it closes.
#include "dbmanager/core/datamod.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formsluzby.h"
#include "dbmanager/ui/formsmer.h"
#include "support/dkezoprogram.h"
#include "support/modal.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Stops 101 to 106; L7 S3 runs 101 to 105 and L7 S4 back; duty 42 rides L7 S3 from 06:00, then L7 S4 from 07:00.
class DesktopFront : public ::testing::Test {
protected:
    // The program started afresh on a new database with these records.
    void start()
    {
        ASSERT_TRUE(tmp.isValid());
        main.reset();
        dm = std::make_unique<TDataMod>();
        main = std::make_unique<TFormDKezo>(*dm, test::privateProgramOptions(tmp));
        createRouteWindow(*main);
        createDutiesWindow(*main);
        main->show();
        main->menuNovyClick();
        for (int i = 1; i <= 6; ++i)
            sql(QStringLiteral("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (%1, %2, 'Stop %2')").arg(i).arg(100 + i));
        sql("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (1, 1, 'Centre')");
        sql("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil, N) VALUES (1, 7, 3, 1, 5), (2, 7, 4, 1, 5)");
        sql("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 42)");
        sql("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (1, 1, 1, 1, 1), (1, 2, 2, 2, 1)");
        for (int p = 1; p <= 5; ++p) {
            for (int route = 1; route <= 2; ++route)
                sql(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Vzd, IdePovelu) "
                                   "VALUES (%1, %2, %3, 0, '0', 0)")
                        .arg(route)
                        .arg(p)
                        .arg(route == 1 ? p : 6 - p));
            for (int ride = 1; ride <= 2; ++ride)
                sql(QStringLiteral("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (%1, %2, '0%3:%4')")
                        .arg(ride)
                        .arg(p)
                        .arg(5 + ride)
                        .arg((p - 1) * 5, 2, 10, QLatin1Char('0')));
        }
        dm->nextRouteKey = 3;
        dm->nextDutyKey = 2;
        dm->nextRideKey = 3;
        for (Table* t : dm->allTables())
            if (t->isOpen())
                t->refresh();
    }
    void sql(const QString& s)
    {
        QSqlQuery q(dm->database());
        ASSERT_TRUE(q.exec(s)) << s.toStdString();
    }
    // Duty 42's rides in order, each as "route: times" ("-": a row without time).
    std::string rides()
    {
        QSqlQuery q(dm->database());
        q.exec("SELECT j.PorJ, j.IdeSmeru, c.Cas FROM jizdy j LEFT JOIN casy c ON c.IdeJizdy = j.IdeJizdy "
               "ORDER BY j.PorJ, c.PorZ");
        std::string out;
        int ride = 0;
        while (q.next()) {
            if (q.value(0).toInt() != ride) {
                ride = q.value(0).toInt();
                out += (out.empty() ? "" : " | ") + q.value(1).toString().toStdString() + ":";
            }
            const QString time = q.value(2).toString();
            out += " " + (time.isEmpty() ? std::string("-") : time.toStdString());
        }
        return out;
    }

    // The user turns to the main window and opens a table window from its Tables menu.
    TTableForm* open(const char* item, const char* window)
    {
        EXPECT_TRUE(test::toFront(*main));
        main->findChild<QAction*>(item)->trigger();
        auto* w = main->findChild<TTableForm*>(window);
        EXPECT_TRUE(w && test::waitActive(w)) << window;
        return w;
    }
    TFormSmer* routes() { return static_cast<TFormSmer*>(open("MenuSmery", "FormSmer")); }
    TFormSluzby* duties() { return static_cast<TFormSluzby*>(open("MenuSluzby", "FormSluzby")); }

    // Routes window: stop 106 inserted before 103 into L7 S3, which duty 42 runs; the used route's question
    // answered Yes, the stop chosen in the picker.
    void insertStop(TFormSmer& w)
    {
        ASSERT_TRUE(dm->TableSmery.locate("IdeSmeru", 1));
        QTableView* grid = w.grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
        ASSERT_EQ(dm->TableTrasy.intValue("Idezast"), 3);
        test::answerBox(QMessageBox::Yes, &question);
        test::onModal("FormSetZast", [](QWidget* picker) {
            ASSERT_TRUE(test::waitActive(picker));
            static_cast<TFormSetZast*>(picker)->search("106");
            QTest::mouseClick(picker->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        w.findChild<QAction*>("MenuVlozitZastPRED")->trigger();
        EXPECT_EQ(question, "L007 S03Route is used in duties.\nStill add stop into it?");
        EXPECT_TRUE(test::waitActive(&w)) << "the routes window has the front again";
    }
    // Duties window: ride 2 deleted, the question answered Yes.
    void deleteRide2(TFormSluzby& w)
    {
        auto* grid = w.findChild<QTableView*>("DBGrid1");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(1, 2));
        test::answerBox(QMessageBox::Yes, &question);
        w.findChild<QAction*>("MenuSmazatJizdu")->trigger();
        EXPECT_EQ(question, "Really delete ride 2 form duty 000042 ?");
        EXPECT_TRUE(test::waitActive(&w)) << "the duties window has the front again";
    }
    // Duties window: a ride on L7 S4 inserted behind ride 1 through the route picker.
    static void insertRide(TFormSluzby& w)
    {
        auto* grid = w.findChild<QTableView*>("DBGrid1");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 2));
        test::onModal("FormSetSmer", [](QWidget* picker) {
            ASSERT_TRUE(test::waitActive(picker));
            static_cast<TFormSetSmer*>(picker)->cursor().locate("IdeSmeru", 2);
            QTest::mouseClick(picker->findChild<QPushButton*>("Button1"), Qt::LeftButton);
        });
        w.findChild<QAction*>("MenuVlozitSmerZA")->trigger();
        EXPECT_TRUE(test::waitActive(&w)) << "the duties window has the front again";
    }
    // Duties window: 9.30 typed as ride 1's first time and entered.
    static void typeFirstTime(TFormSluzby& w)
    {
        auto* rides = w.findChild<QTableView*>("DBGrid1");
        rides->setFocus();
        rides->setCurrentIndex(rides->model()->index(0, 2));
        auto* times = w.findChild<QTableView*>("DBGrid2");
        times->setFocus();
        times->setCurrentIndex(times->model()->index(0, 1));
        QTest::keyClick(times, '9'); // starts the cell's editor, which takes the rest
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, ".30");
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // The navigator's Cancel of the window's record.
    static void cancel(TTableForm& w)
    {
        if (auto* number = w.findChild<QLineEdit*>("DBEdit1"))
            number->setFocus(); // the duties window's navigator follows the focused control
        w.findChild<QToolButton*>("nbCancel")->click();
    }

    QTemporaryDir tmp;
    std::unique_ptr<TDataMod> dm;
    std::unique_ptr<TFormDKezo> main;
    QString question;
};

// The window that asked, or whose picker was used, has the front again once the box or picker has gone.
TEST_F(DesktopFront, AWindowHasTheFrontAgainAfterItsQuestionOrPicker)
{
    const struct Case {
        const char* what;
        std::function<void()> step; // checks that the window has the front again
        const char* rides;          // afterwards
    } cases[] = {
        {"the duties window's question to delete a ride, answered Yes",
         [this] { deleteRide2(*duties()); },
         "1: 06:00 06:05 06:10 06:15 06:20"},
        {"the duties window's route picker, a route chosen",
         [this] { insertRide(*duties()); },
         "1: 06:00 06:05 06:10 06:15 06:20 | 2: - - - - - | 2: 07:00 07:05 07:10 07:15 07:20"},
        {"the routes window's question about a used route, answered Yes, and its stop picker",
         [this] { insertStop(*routes()); },
         "1: 06:00 06:05 - 06:10 06:15 06:20 | 2: 07:00 07:05 07:10 07:15 07:20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        c.step();
        EXPECT_EQ(rides(), c.rides);
    }
}

// What the user does in another window after a question or picker stays when the window that asked is cancelled
// later: leaving it settled its edit.
TEST_F(DesktopFront, ACancelAfterAQuestionGivesUpNothingDoneInAnotherWindow)
{
    const struct Case {
        const char* what;
        std::function<void()> path;
        const char* rides;
    } cases[] = {
        {"routes window: stop inserted; duties window: a time typed; routes window: Cancel",
         [this] {
             insertStop(*routes());
             typeFirstTime(*duties());
             cancel(*routes());
         },
         "1: 09:30 06:05 - 06:10 06:15 06:20 | 2: 07:00 07:05 07:10 07:15 07:20"},
        {"duties window: ride deleted; routes window: stop inserted; duties window: Cancel",
         [this] {
             deleteRide2(*duties());
             insertStop(*routes());
             cancel(*duties());
         },
         "1: 06:00 06:05 - 06:10 06:15 06:20"},
        {"duties window: ride inserted through the picker; routes window: stop inserted; duties window: Cancel",
         [this] {
             insertRide(*duties());
             insertStop(*routes());
             cancel(*duties());
         },
         "1: 06:00 06:05 - 06:10 06:15 06:20 | 2: - - - - - | 2: 07:00 07:05 07:10 07:15 07:20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        c.path();
        EXPECT_EQ(rides(), c.rides);
        EXPECT_EQ(dm->TableSmery.isEditing() || dm->TableSluzby.isEditing(), false);
    }
}

} // namespace
