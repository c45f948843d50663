// The configuration dialog of a KEZ panel: a new panel configured through its controls, numbers typed without Enter
// checked by NASTAVIT, Enter restoring the text an edit had, ZRUŠIT leaving the panel, the interval up-downs, the
// code table taken from a file only once read, and the autoformat grid reaching its 16th row.
#include "simulator/ui/formkonf210.h"

#include "common/ui/autoformatgrid.h"
#include "common/ui/updown.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

using namespace kezo;
using namespace kezo::kez;
using C = OuterCommand;

namespace {

// Holds one panel database and the dialog last opened on it. Each open() builds a new dialog over
// the same database, so a test can store through one dialog, or change the database by hand, and
// see in the next what the controls make of it.
class FormKonf210Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Address 10 gives the "[A]" of the captions, 4 is the firmware index, and 16 rows by 96
        // columns set the ranges the numbers are checked against, such as <1,96>.
        db = std::make_unique<PanelDatabase>(10, 4, 16, 96);
        frame.resize(800, 600);
        frame.show();
    }

    TFormKONF210* open()
    {
        // The new dialog is built before the assignment destroys the old one. Control pointers
        // fetched earlier dangle from here on, so a test that reopens has to fetch them again.
        dialog = std::make_unique<TFormKONF210>(*db, asker, &frame, &frame);
        // Stands in for the file dialog and reads `chosen` at the moment of the click, so a test
        // can change it between clicks. While `chosen` is empty it returns false, as a cancelled
        // dialog does, and leaves `file` and `filter` untouched.
        dialog->setFileDialog([this](bool save, const QString& title, const QStringList& filters, const QString&,
                                     QString& file, int& filter) {
            titles << title;
            lastFilters = filters;
            if (chosen.isEmpty())
                return false;
            file = chosen;
            filter = chosenFilter;
            (void)save;
            return true;
        });
        dialog->show();
        dialog->activateWindow();
        // The tests ask for keyboard focus with hasFocus(), which Qt grants only within an active
        // window.
        EXPECT_TRUE(kezo::test::waitActive(dialog.get()));
        return dialog.get();
    }
    template <class W> W* get(const char* name) const
    {
        W* w = dialog->findChild<W*>(QString::fromLatin1(name));
        // EXPECT and not ASSERT, since a fatal assertion cannot stand in a function returning a
        // value. A wrong name is reported here, but the null pointer still goes to the caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void type(const char* edit, const QString& text)
    {
        // Selecting the whole text first makes the keys replace it. No Enter is sent: a test that
        // wants the edit checked at once sends the key itself, otherwise the number waits for
        // NASTAVIT.
        auto* e = get<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    int page() const { return dialog->findChild<QTabWidget*>("PageControl1")->currentIndex(); }

    std::unique_ptr<PanelDatabase> db;
    QWidget frame;
    test::ScriptedAsker asker;
    // Declared after the database, the frame and the asker, so it is destroyed before them. The
    // dialog is a child of `frame` as well, and going first keeps the frame from deleting it a
    // second time.
    std::unique_ptr<TFormKONF210> dialog;
    QStringList titles, lastFilters;
    QString chosen;
    int chosenFilter = 1;
};

} // namespace

TEST_F(FormKonf210Test, NewPanelConfiguredAsLineAndDestination)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral(" [A]  Konfigurace panelu"));
    auto* typ = get<QComboBox>("ComboBoxTyp");
    EXPECT_EQ(typ->currentIndex(), -1) << "a new panel shows no display type";
    EXPECT_EQ(typ->count(), 5);
    EXPECT_FALSE(get<QLineEdit>("EditLEVYL")->isEnabled());

    // NASTAVIT without a display type names what is missing and shows it, from whichever page
    dialog->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(PageStop);
    get<QPushButton>("ButtonNASTAV")->click();
    // Exactly one message: the check stops at the first thing missing. The ASSERT also keeps
    // back() from being called on an empty list.
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts.back(), "Informační pole: Není zadána hodnota!");
    EXPECT_EQ(page(), PagePanel);
    EXPECT_TRUE(typ->hasFocus());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(db->IsNew);

    typ->setCurrentIndex(DisplayLineDestination);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the signal is emitted by hand to run the dialog's reaction.
    emit typ->activated(DisplayLineDestination);
    EXPECT_EQ(page(), PageLine);
    EXPECT_TRUE(get<QCheckBox>("CheckBox_l")->isChecked());
    EXPECT_TRUE(get<QCheckBox>("CheckBox_z")->isChecked());
    EXPECT_FALSE(get<QCheckBox>("CheckBox_zD")->isEnabled());
    EXPECT_EQ(get<QLineEdit>("EditLevyZ")->text(), QStringLiteral("1"));

    // empty windows are refused with 470 on the line's page
    get<QPushButton>("ButtonNASTAV")->click();
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Chybně zadán rozměr pole linky");
    EXPECT_TRUE(db->IsNew);

    const char* line[] = {"EditLEVYL", "EditPRAVYL", "EditHORNIL", "EditDOLNIL"};
    const char* lineValues[] = {"1", "24", "16", "1"};
    const char* dest[] = {"EditLevyC", "EditPravyC", "EditHorniC", "EditDolniC"};
    const char* destValues[] = {"25", "96", "16", "1"};
    for (int i = 0; i < 4; ++i) {
        type(line[i], QString::fromLatin1(lineValues[i]));
        type(dest[i], QString::fromLatin1(destValues[i]));
    }
    // One step up takes the destination's interval from 10 to 15, while the line's up-down is left
    // alone to show that an untouched one is not written back altered.
    get<TUpDown>("UpDownTC")->step(true);
    get<QPushButton>("ButtonNASTAV")->click();
    // On failure the last message is printed, which tells why NASTAVIT refused.
    EXPECT_FALSE(dialog->isVisible()) << (asker.texts.empty() ? "" : asker.texts.back());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(db->Config.DisplayType, DisplayLineDestination);
    // The edits count from 1 and the stored windows from 0: line columns 1 to 24 become 0 to 23,
    // destination columns 25 to 96 become 24 to 95, and rows 1 to 16 become 0 to 15. The two
    // windows share no column.
    EXPECT_EQ(db->Config.LineWindow, (FieldWindow{0, 15, 0, 23}));
    EXPECT_EQ(db->Config.DestWindow, (FieldWindow{0, 15, 24, 95}));
    EXPECT_TRUE(db->Config.on(C::l) && db->Config.on(C::z));
    EXPECT_EQ(db->Config.DestPreset.Interval, 15) << "position 3 x 5";
    EXPECT_EQ(db->Config.LinePreset.Interval, 10) << "an untouched up-down keeps the interval";
    EXPECT_FALSE(db->IsNew);
    EXPECT_TRUE(db->Modified);

    open();
    // Fetched anew, because the combo box of the first dialog was destroyed by open(). The index
    // now comes from the stored configuration and not from a choice.
    typ = get<QComboBox>("ComboBoxTyp");
    EXPECT_EQ(typ->currentIndex(), DisplayLineDestination);
    dialog->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(PageLine);
    ASSERT_FALSE(dialog->grab().isNull()); // the line page paints
    test::saveShot(*dialog, QStringLiteral("konf210-line"));
}

TEST_F(FormKonf210Test, TypedNumbersAreCheckedWithEnterAndByNastavit)
{
    // The configuration is written straight into the database, in the form a finished dialog would
    // have left it, so the test does not depend on the controls to get there.
    db->Config.DisplayType = DisplayLineDestination;
    db->Config.set(C::l, true);
    db->Config.set(C::z, true);
    db->Config.LineWindow = {0, 15, 0, 23};
    db->Config.DestWindow = {0, 15, 24, 95};
    db->IsNew = false;
    const TOuterPanelConfig before = db->Config;
    open();
    dialog->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(PageLine);

    // Enter: 430 with the range, and the text the edit had when it was entered comes back
    type("EditPRAVYL", "97");
    // 97 is one past the panel's 96 columns. The text that returns is 24, the stored right column
    // 23 counted from 1.
    QTest::keyClick(get<QLineEdit>("EditPRAVYL"), Qt::Key_Return);
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Nedovolená hodnota. Povolený rozsah <1,96>");
    EXPECT_EQ(get<QLineEdit>("EditPRAVYL")->text(), QStringLiteral("24"));
    EXPECT_TRUE(dialog->isVisible());

    // without Enter the value reaches NASTAVIT, which refuses it on its page
    dialog->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(PagePanel);
    type("EditPravyC", "200");
    // Cleared after the typing, so the single message counted below can come only from NASTAVIT.
    asker.texts.clear();
    get<QPushButton>("ButtonNASTAV")->click();
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts.back(), "Nedovolená hodnota. Povolený rozsah <1,96>");
    EXPECT_EQ(page(), PageDestination);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(db->Config, before);

    // the stop's up-down changes its own interval edit only
    db->Config.set(C::zD, true);
    // The dialog still open does not matter here: the next open() replaces it and reads the
    // changed database.
    db->Config.DisplayType = DisplayLineDestinationStop;
    open();
    // The interval 10 is shown as "1,0" with a decimal comma, and one step of 5 makes it "1,5".
    // The destination's edit must stay at "1,0".
    get<TUpDown>("UpDownTZ")->step(true);
    EXPECT_EQ(get<QLineEdit>("EditTZ")->text(), QStringLiteral("1,5"));
    EXPECT_EQ(get<QLineEdit>("EditTC")->text(), QStringLiteral("1,0"));

    // ZRUŠIT after changes leaves the panel as it was
    const TOuterPanelConfig now = db->Config;
    // A typed number and a clicked box are both pending at ZRUŠIT. Comparing with `now` shows that
    // neither reached the database, and Modified is still false after the refusals above too.
    type("EditFZ", "7");
    get<QCheckBox>("CheckBox_zN")->click();
    get<QPushButton>("ButtonSTORNO")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(db->Config, now);
    EXPECT_FALSE(db->Modified);
}

TEST_F(FormKonf210Test, CommandBoxesAndTheirGroups)
{
    db->Config.DisplayType = DisplayLineDestination;
    db->Config.set(C::l, true);
    db->Config.set(C::zC, true);
    // A destination numbered above 999 needs four digits. It is what makes the switch to `z`
    // further down refusable.
    db->CILE.insert("1234", "A\r");
    db->IsNew = false;
    open();
    EXPECT_FALSE(get<QGroupBox>("GroupBoxSTRINGY")->isEnabled());
    // `aL` and `l` exclude each other: checking the one clears the other, and the group of strings
    // becomes usable with it.
    get<QCheckBox>("CheckBox_aL")->click();
    EXPECT_FALSE(get<QCheckBox>("CheckBox_l")->isChecked());
    EXPECT_TRUE(get<QGroupBox>("GroupBoxSTRINGY")->isEnabled());

    // With 1234 stored the click is turned back at once: `z` stays clear and `zC` stays checked,
    // so the refused click does not leave the destination without a command.
    get<QCheckBox>("CheckBox_z")->click();
    EXPECT_EQ(asker.texts.back(), "Data obsahují cíl s číslem větším než 999");
    EXPECT_FALSE(get<QCheckBox>("CheckBox_z")->isChecked());
    EXPECT_TRUE(get<QCheckBox>("CheckBox_zC")->isChecked());

    auto* grids = dialog->findChild<AutoformatGrids*>();
    ASSERT_NE(grids, nullptr);
    // isHidden() tells whether the box itself was hidden, whichever page is in front. isVisible()
    // would be false on a page not shown and prove nothing.
    EXPECT_TRUE(grids->GroupBoxAFD->isHidden());
    EXPECT_FALSE(get<QGroupBox>("GroupBoxKOD")->isEnabled());
    get<QCheckBox>("CheckBox_zI")->click();
    EXPECT_TRUE(get<QGroupBox>("GroupBoxKOD")->isEnabled());
    EXPECT_FALSE(grids->GroupBoxAFD->isHidden()) << "firmware index 4 shows the autoformat tables";

    // the two-row grid scrolls to its 16th row
    dialog->findChild<QTabWidget*>("PageControl1")->setCurrentIndex(PageAutoformat);
    QTableWidget* d = grids->StringGridD;
    d->scrollToBottom();
    // Lets the pending layout and scrolling take effect before positions are read.
    QApplication::processEvents();
    // A maximum above 0 proves that the rows do not all fit at once, so finding row 16 inside the
    // viewport is the result of scrolling.
    EXPECT_GT(d->verticalScrollBar()->maximum(), 0);
    const QRect last = d->visualRect(d->model()->index(15, 0));
    EXPECT_TRUE(d->viewport()->rect().contains(last)) << "row 16 can be shown whole";
    test::saveShot(*dialog, QStringLiteral("konf210-af"));
}

// Every way of the dialog to three-digit destinations tells of the first one numbered 1000 or more, shows the
// destination's page and stores nothing: the image writer would have to cut 1234 to 234.
TEST_F(FormKonf210Test, ThreeDigitDestinationsAreRefusedWhileADestinationAbove999Exists)
{
    db->Config.DisplayType = DisplayDestination;
    db->Config.DestWindow = {0, 15, 0, 95};
    db->Config.set(C::zC, true);
    // A number below 1000 stands beside 1234 and comes first, so the message has to pick out the
    // one that is too high and not simply the first destination.
    db->CILE.insert("0234", "A\r");
    db->CILE.insert("1234", "B\r");
    db->IsNew = false;
    const TOuterPanelConfig before = db->Config;
    // the type's windows emptied by the choice are typed again: the whole panel
    const auto chooseType = [&](int type, std::array<const char*, 4> window) {
        auto* typ = get<QComboBox>("ComboBoxTyp");
        typ->setCurrentIndex(type);
        emit typ->activated(type);
        const char* whole[4] = {"1", "96", "16", "1"};
        // The lambda's parameter `type` hides the fixture's method of the same name, hence the
        // call through `this`.
        for (size_t e = 0; e < 4; ++e)
            this->type(window[e], QString::fromLatin1(whole[e]));
    };
    // Each change runs only after the loop has opened a new dialog, so its controls are looked up
    // in that dialog. `page` is where the refusal must lead: the destination's page, but the panel
    // page for linka.
    const struct {
        const char* what;
        std::function<void()> change;
        int page;
    } switches[] = {
        {"zC cleared", [&] { get<QCheckBox>("CheckBox_zC")->click(); }, PageDestination},
        {"display type chosen again", [&] { chooseType(DisplayDestination, {"EditLevyC", "EditPravyC", "EditHorniC", "EditDolniC"}); },
         PageDestination},
        {"display type linka", [&] { chooseType(DisplayLine, {"EditLEVYL", "EditPRAVYL", "EditHORNIL", "EditDOLNIL"}); },
         PagePanel},
    };
    for (const auto& s : switches) {
        // Each pass starts again from the database, which works because the refused passes before
        // it stored nothing. The checks before and after the change make sure that `zC` was really
        // switched off by it.
        open();
        ASSERT_TRUE(get<QCheckBox>("CheckBox_zC")->isChecked()) << s.what;
        s.change();
        ASSERT_FALSE(get<QCheckBox>("CheckBox_zC")->isChecked()) << s.what;
        // The change itself may already have raised a message; only the one from NASTAVIT is to be
        // counted.
        asker.texts.clear();
        get<QPushButton>("ButtonNASTAV")->click();
        EXPECT_EQ(asker.texts, std::vector<std::string>{"Data obsahují cíl s číslem větším než 999\r[1234]"})
            << s.what;
        EXPECT_EQ(page(), s.page) << s.what;
        EXPECT_TRUE(dialog->isVisible()) << s.what;
        EXPECT_EQ(db->Config, before) << s.what;
        EXPECT_FALSE(db->Modified) << s.what;
    }
    // zC kept: stored
    open();
    asker.texts.clear();
    get<QPushButton>("ButtonNASTAV")->click();
    // front() is evaluated only when the check fails, that is when there is a text to print.
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    EXPECT_TRUE(db->Config.fourDigitDestinations());
    EXPECT_TRUE(db->Modified);
}

TEST_F(FormKonf210Test, CodeTableChangesOnlyOnceTheFileWasRead)
{
    db->Config.DisplayType = DisplayDestination;
    db->Config.set(C::zA, true);
    // The value 7 marks the old table, so it can be told from the 'x' and 'y' bytes of the files.
    db->CodeTable.Codes[0] = 7;
    db->CodeTable.Name = "panel.kod";
    db->IsNew = false;
    open();
    auto* name = get<QLabel>("PanelKod");
    EXPECT_EQ(name->text(), QStringLiteral(" panel.kod"));

    get<QPushButton>("ButtonKOD")->click(); // cancelled
    EXPECT_EQ(titles.back(), QStringLiteral("[A]  Kódová tabulka"));
    EXPECT_EQ(lastFilters, (QStringList{QStringLiteral("kódová tabulka (*.kod)"),
                                        QStringLiteral("databáze panelu (*.hex)")}));
    EXPECT_EQ(name->text(), QStringLiteral(" panel.kod"));

    QTemporaryDir dir;
    chosen = dir.filePath("short.kod");
    // One byte short of the 128 that are accepted below. Neither the label nor the dialog's own
    // copy of the table may change.
    ASSERT_TRUE(test::writeFile(chosen, std::string(127, 'x')));
    get<QPushButton>("ButtonKOD")->click();
    EXPECT_EQ(asker.texts.back(), "Chybná velikost kódové tabulky");
    EXPECT_EQ(name->text(), QStringLiteral(" panel.kod"));
    EXPECT_EQ(dialog->model().codeTable.Codes[0], 7);

    chosen = dir.filePath("good.kod");
    ASSERT_TRUE(test::writeFile(chosen, std::string(128, 'y')));
    get<QPushButton>("ButtonKOD")->click();
    EXPECT_TRUE(name->text().startsWith(QStringLiteral(" good.kod ")));
    EXPECT_EQ(db->CodeTable.Codes[0], 7) << "the panel changes only at NASTAVIT";
    get<QPushButton>("ButtonNASTAV")->click();
    EXPECT_EQ(db->CodeTable.Codes[0], 'y');
    // Nine characters are the file name and the blank after it; whatever follows in the stored
    // name is left unchecked.
    EXPECT_EQ(db->CodeTable.Name.substr(0, 9), "good.kod ");
}
