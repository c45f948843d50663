/*
 * Works the search dialog as a user does, from the menus of the table windows or by search kind,
 * and checks both the hit counter and the record the tables end on. One dialog serves all the
 * windows: the kind decides which entries and choices it offers, and a search moves the cursor of
 * the shared TDataMod, so the window behind it follows. The fixture fills the database by SQL and
 * then refreshes the open tables. Most tests type real keys, because what an entry refuses is part
 * of what they check.
 */
#include "dbmanager/ui/formhledej.h"

#include "dbmanager/core/routes.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formnamedlist.h"
#include "dbmanager/ui/formpodm.h"
#include "dbmanager/ui/formpovel.h"
#include "dbmanager/ui/formstaff.h"
#include "dbmanager/ui/formsluzby.h"
#include "support/dkezoprogram.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/textbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

class SearchDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        main = std::make_unique<TFormDKezo>(dm, test::privateProgramOptions(tmp));
        main->setAsker(&asker);
        dialog = createSearchDialog(*main);
        createNamedListWindows(*main);
        createStaffWindows(*main);
        createConditionWindows(*main);
        createCommandGroupWindow(*main);
        createDutiesWindow(*main);
        main->show();
        // New makes the database that the inserts below go into, so it has to come first.
        main->menuNovyClick();
        // Three spellings of one name, one name with letters beyond ASCII and one with an
        // apostrophe. Their numbers are 10 to 50 and their keys 1 to 5.
        const char* stops[] = {"Praha", "PRAHA", "praha", "České Brody", "O'Hara"};
        for (int i = 0; i < 5; ++i)
            exec("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (?, ?, ?)",
                 {i + 1, (i + 1) * 10, QString::fromUtf8(stops[i])});
        exec("INSERT INTO Linky (Ide, Cislo, Jmeno) VALUES (1, 7, 'Sedm')");
        exec("INSERT INTO REVIZOR (Dallas, Cislo) VALUES ('000000001A2B', 12), ('000000000001', 13)");
        refresh();
    }
    void TearDown() override { main->close(); }
    // Values are bound, not pasted into the statement; the apostrophe in O'Hara would otherwise
    // end the string early.
    void exec(const char* sql, const QVariantList& params = {})
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.prepare(QString::fromUtf8(sql))) << sql;
        for (const QVariant& p : params)
            q.addBindValue(p);
        ASSERT_TRUE(q.exec()) << sql;
    }
    // Rows inserted by SQL bypass the Table objects, which show them only after this.
    void refresh()
    {
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
    }
    QMainWindow* open(const char* menuItem, const char* window)
    {
        main->findChild<QAction*>(menuItem)->trigger();
        auto* w = main->findChild<QMainWindow*>(window);
        EXPECT_TRUE(w && QTest::qWaitForWindowExposed(w));
        return w;
    }
    // The menu is announced first, as when a user opens it, so that the item's enabled state is
    // current when it is checked.
    static void find(QMainWindow* w, const char* item)
    {
        emit w->findChild<QMenu*>("MenuHledat")->aboutToShow();
        QAction* a = w->findChild<QAction*>(item);
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    QLineEdit* edit(int n) const { return dialog->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n)); }
    QString counter() const { return dialog->findChild<QLabel*>("Label1")->text(); }
    // Also false while the whole dialog is hidden.
    bool nextShown() const { return dialog->findChild<QPushButton*>("ButtonDALSI")->isVisible(); }
    // Sends keys rather than setting the text, so the entry can refuse a character or stop at its
    // length.
    void type(int n, const QString& text)
    {
        edit(n)->setFocus();
        QTest::keyClicks(edit(n), text);
    }
    void enter(int n) { QTest::keyClick(edit(n), Qt::Key_Return); }

    QTemporaryDir tmp;
    test::ScriptedAsker asker;
    TDataMod dm;
    std::unique_ptr<TFormDKezo> main;
    TFormHledej* dialog = nullptr;
};

} // namespace

TEST_F(SearchDialogTest, NamePatternWalksItsHitsInTheStopsWindow)
{
    QMainWindow* stops = open("MenuZastavky", "FormZast");
    find(stops, "MenuHledatJmeno");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->SearchKind(), 2);
    EXPECT_TRUE(dialog->findChild<QGroupBox*>("RadioGroup1")->isVisible());
    EXPECT_FALSE(dialog->findChild<QGroupBox*>("RadioGroup2")->isVisible());
    EXPECT_FALSE(edit(1)->isEnabled());
    EXPECT_TRUE(edit(2)->isEnabled());
    EXPECT_FALSE(edit(3)->isVisible());
    EXPECT_TRUE(edit(2)->hasFocus());
    // In the bottom right corner of the work area.
    const QRect area = dialog->screen()->availableGeometry();
    EXPECT_EQ(dialog->frameGeometry().bottomRight(), area.bottomRight());

    type(2, "praha");
    enter(2);
    // Upper and lower case don't matter, so all three spellings of Praha are hits, and the first
    // is shown at once.
    EXPECT_EQ(counter(), "1/3");
    EXPECT_TRUE(nextShown());
    // This field belongs to the stops window, so its text proves that the search moved that
    // window's record.
    QLineEdit* name = stops->findChild<QLineEdit*>("DBEdit2");
    QStringList shown{name->text()};
    for (const char* expected : {"2/3", "3/3"}) {
        dialog->findChild<QPushButton*>("ButtonDALSI")->click();
        EXPECT_EQ(counter(), expected);
        shown << name->text();
    }
    // There is no going round: at the last hit the button for the next one disappears.
    EXPECT_FALSE(nextShown());
    EXPECT_EQ(shown, (QStringList{"Praha", "PRAHA", "praha"}));

    // The same item keeps the entries, another one clears them. Closed, it forgets its hits.
    dialog->findChild<QPushButton*>("ButtonZavrit")->click();
    find(stops, "MenuHledatJmeno");
    EXPECT_EQ(edit(2)->text(), "praha");
    EXPECT_TRUE(counter().isEmpty());
    // The percent sign stands for any rest of the name, and the small č has to match the capital
    // one in České Brody.
    edit(2)->setText(QString::fromUtf8("čes%"));
    dialog->ButtonHledejClick();
    EXPECT_EQ(counter(), "1/1");
    EXPECT_EQ(name->text(), QString::fromUtf8("České Brody"));
    find(stops, "MenuHledatCislo");
    EXPECT_EQ(dialog->SearchKind(), 1);
    EXPECT_TRUE(edit(2)->text().isEmpty());
    EXPECT_TRUE(counter().isEmpty());
    type(1, "12345");
    // A stop number takes four digits, and the fifth key is dropped.
    EXPECT_EQ(edit(1)->text(), "1234");
    edit(1)->clear();

    // Nothing found: "0/0" and the window stays on its record.
    type(1, "99");
    enter(1);
    EXPECT_EQ(counter(), "0/0");
    EXPECT_FALSE(nextShown());
    EXPECT_EQ(name->text(), QString::fromUtf8("České Brody"));
    // Digits only in a number entry.
    edit(1)->clear();
    type(1, "5x0");
    EXPECT_EQ(edit(1)->text(), "50");
    enter(1);
    // 50 is what is left of 5x0, and it is the number of the fifth stop.
    EXPECT_EQ(name->text(), "O'Hara");
}

TEST_F(SearchDialogTest, ClosedByAWindowOfAnotherGroupAndWithItsWindow)
{
    QMainWindow* stops = open("MenuZastavky", "FormZast");
    find(stops, "MenuHledatCislo");
    ASSERT_TRUE(dialog->isVisible());
    // Its own window activated again keeps it.
    stops->activateWindow();
    // Activation comes back from the window system later, so it is waited for before the dialog is
    // looked at.
    ASSERT_TRUE(kezo::test::waitActive(stops));
    EXPECT_TRUE(dialog->isVisible());
    QMainWindow* lines = open("MenuLinky", "FormLINKA");
    lines->activateWindow();
    ASSERT_TRUE(kezo::test::waitActive(lines));
    // The lines window doesn't take the dialog over when it is activated, as the duties window
    // does in the last test; the dialog closes and has to be opened again from the lines menu.
    EXPECT_FALSE(dialog->isVisible());

    find(lines, "MenuHledatCislo");
    EXPECT_EQ(dialog->SearchKind(), 31);
    type(1, "7");
    enter(1);
    EXPECT_EQ(lines->findChild<QLineEdit*>("DBEdit2")->text(), "Sedm");
    lines->close();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(SearchDialogTest, InspectorsByKeyAndByNumberInInfraMode)
{
    QMainWindow* inspectors = open("MenuRevizori", "FormRevizor");
    find(inspectors, "MenuHledatKlic");
    EXPECT_EQ(dialog->SearchKind(), 51);
    type(1, "1a2bz");
    // z is no hexadecimal digit and is refused, while the digits before it stay.
    EXPECT_EQ(edit(1)->text(), "1a2b");
    // No key with Alt or Meta types into an entry of digits.
    for (const auto& [k, m] : {std::pair{Qt::Key_5, Qt::AltModifier}, std::pair{Qt::Key_C, Qt::AltModifier},
                               std::pair{Qt::Key_7, Qt::MetaModifier}})
        QTest::keyClick(edit(1), k, m);
    EXPECT_EQ(edit(1)->text(), "1a2b");
    enter(1);
    // The search fills the key up with zeros to twelve digits and turns it to capitals, the form
    // in which the table holds it.
    EXPECT_EQ(edit(1)->text(), "000000001A2B");
    EXPECT_EQ(counter(), "1/1");
    EXPECT_EQ(dm.TableRevizor.intValue("Cislo"), 12);

    dialog->close();
    // With infra set, inspectors are searched by number only: neither asking for kind 51 nor
    // clicking the key's choice leads away from 52.
    dm.infra = true;
    dialog->OpenSearch(52);
    dialog->OpenSearch(51); // as the key item would
    EXPECT_EQ(dialog->SearchKind(), 52);
    EXPECT_TRUE(dialog->findChild<QRadioButton*>("RadioGroup1Item1")->isChecked());
    dialog->findChild<QRadioButton*>("RadioGroup1Item0")->click();
    EXPECT_EQ(dialog->SearchKind(), 52);
    EXPECT_FALSE(edit(1)->isEnabled());
    type(2, "13");
    enter(2);
    EXPECT_EQ(dm.TableRevizor.stringValue("Dallas"), "000000000001");
}

// An entry of digits takes a paste whole or not at all, whichever way it comes, as a number box does: never cut
// to the entry's length.
TEST_F(SearchDialogTest, AnEntryOfDigitsTakesOrRefusesAPasteWhole)
{
    // A paste is judged by what the entry would hold. After 123, pasting 45 would make five digits
    // where four fit, so nothing is taken, not even the 4. After 1a2b, eight more digits make
    // exactly twelve and go in, nine would make thirteen and don't.
    const struct {
        int kind; // 1: a stop's number, four digits; 51: an inspector's key, twelve hexadecimal digits
        const char* typed;
        const char* pasted;
        const char* holds;
    } cases[] = {
        {1, "123", "4a", "123"},
        {1, "12", "34", "1234"},
        {1, "123", "45", "123"},
        {51, "1a2b", "3c4d5e6f", "1a2b3c4d5e6f"},
        {51, "1a2b", "3c4d5e6f7", "1a2b"},
        {51, "1a2b", "3g", "1a2b"},
    };
    for (const auto& c : cases)
        for (const test::PasteWay& way : test::pasteWays) {
            const std::string what = std::string(way.what) + " of " + c.pasted + " after " + c.typed;
            // Arranging anew for each pass has to leave the entry empty, as the expected text
            // counts only what this pass typed and pasted.
            dialog->ArrangeSearchEdits(c.kind);
            ASSERT_EQ(dialog->SearchKind(), c.kind) << what;
            type(1, c.typed);
            QApplication::clipboard()->setText(c.pasted);
            EXPECT_TRUE(way.paste(*edit(1))) << what;
            EXPECT_EQ(edit(1)->text().toStdString(), c.holds) << what;
        }
}

TEST_F(SearchDialogTest, RoutesAndDutiesArrangementsAndTheStopInARoute)
{
    setMaxLinka(dm, kMaxLineFourDigits);
    exec("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (1, 1012, 1, 0), (2, 12, 3, 0)");
    exec("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (1, 1, 5), (1, 2, 4), (2, 1, 4)");
    refresh();
    dialog->OpenSearch(101);
    EXPECT_TRUE(dialog->findChild<QGroupBox*>("RadioGroup2")->isVisible());
    EXPECT_TRUE(edit(4)->isEnabled());
    EXPECT_FALSE(edit(2)->isEnabled());
    EXPECT_EQ(edit(1)->y(), edit(4)->y()); // line beside the route number
    EXPECT_LT(edit(1)->width(), edit(2)->width());
    type(1, "10123");
    // The entry follows the raised limit: four digits are kept and the fifth is dropped.
    EXPECT_EQ(edit(1)->text(), "1012");
    enter(1);
    EXPECT_EQ(counter(), "1/1");
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), 1);

    dialog->findChild<QRadioButton*>("RadioGroup2Item2")->click();
    // The third choice of the group leads from kind 101 to 103, the search for a stop within the
    // routes.
    EXPECT_EQ(dialog->SearchKind(), 103);
    type(3, "40");
    enter(3);
    EXPECT_EQ(counter(), "1/2");
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), 2); // line 12 before line 1012
    EXPECT_EQ(dm.TableTrasy.intValue("PorZ"), 1);
    dialog->ButtonDALSIClick();
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), 1);
    EXPECT_EQ(dm.TableTrasy.intValue("PorZ"), 2);

    dialog->OpenSearch(202);
    type(2, "12345");
    EXPECT_EQ(edit(2)->text(), "1234");
    EXPECT_EQ(edit(2)->y(), edit(4)->y()); // line beside the route number, below the duty
    EXPECT_GT(edit(2)->y(), edit(1)->y());
}

TEST_F(SearchDialogTest, DutiesWindowFindsTheTimeRowOfAStopAndTakesTheDialogOver)
{
    exec("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (1, 12, 1, 0)");
    exec("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (1, 1, 5), (1, 2, 4)");
    exec("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (1, 100), (2, 200)");
    // Both rides belong to duty 200 and run the same route, so stop 40 is hit once in each, at
    // PorZ 2. Duty 100 has no ride, so the search has to move on to the second duty.
    exec("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy) VALUES (2, 1, 1, 7), (2, 2, 1, 8)");
    exec("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (7, 1, '08:00'), (7, 2, '08:05'), (8, 1, '09:00'), "
         "(8, 2, '09:05')");
    refresh();
    QMainWindow* duties = open("MenuSluzby", "FormSluzby");
    find(duties, "MenuHledatZastavku");
    EXPECT_EQ(dialog->SearchKind(), 203);
    EXPECT_TRUE(dialog->findChild<QGroupBox*>("RadioGroup2")->isVisible());
    type(3, "40");
    enter(3);
    EXPECT_EQ(counter(), "1/2");
    EXPECT_EQ(dm.TableSluzby.intValue("Sluzba"), 200);
    EXPECT_EQ(dm.TableJizdy.intValue("IdeJizdy"), 7);
    EXPECT_EQ(dm.TableCasy.intValue("PorZ"), 2);
    dialog->ButtonDALSIClick();
    EXPECT_EQ(dm.TableJizdy.intValue("IdeJizdy"), 8);
    // The second hit is the same stop one ride later, so the time goes from 08:05 to 09:05.
    EXPECT_EQ(dm.TableCasy.stringValue("Cas"), "09:05");

    // Open for the stops window, the dialog turns to the duties when their window is activated.
    QMainWindow* stops = open("MenuZastavky", "FormZast");
    find(stops, "MenuHledatCislo");
    EXPECT_EQ(dialog->SearchKind(), 1);
    // Activated, the duties window turns the dialog to its own search, and the dialog comes to the front again.
    duties->activateWindow();
    // The change follows the activation, which arrives later, so it is waited for; the check after
    // it reports a wait that ran out.
    kezo::test::waitUntil([&] { return dialog->SearchKind() == 201; });
    EXPECT_EQ(dialog->SearchKind(), 201);
    EXPECT_TRUE(dialog->isVisible());
    type(1, "100");
    enter(1);
    // The number typed now is taken as a duty, not a stop: 100 leads to the duty with key 1.
    EXPECT_EQ(dm.TableSluzby.intValue("IdeSluzby"), 1);
}
