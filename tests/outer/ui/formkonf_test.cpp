/*
 * Checks the panel configuration dialog and the options dialog as the main window offers them,
 * with a scripted asker in place of message boxes and settings kept in memory. Both dialogs work
 * on their own copy of the values: the database changes only when NASTAV or VYBER accepts them,
 * and a refusal or STORNO leaves it as it was. Tests that go through the menu register a handler
 * first, because the menu call blocks until the dialog closes; the others show the dialog
 * themselves and press its buttons. Several tests write an image and open it to get a database
 * with chosen contents.
 */
#include "outer/ui/formkonf.h"
#include "outer/ui/formvolby.h"

#include "common/ui/autoformatgrid.h"
#include "common/ui/updown.h"
#include "outer/core/panelimage.h"
#include "outer/core/strings.h"
#include "outer/ui/formedtext.h"
#include "outer/ui/formmain.h"
#include "outer/ui/previewgrid.h"
#include "support/dotfont.h"
#include "support/mapstore.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kezo;
using namespace kezo::outer;
using C = OuterCommand;

namespace {

// Starts with a main window that has opened no file; tests that need records write an image of
// their own and open it.
class KonfDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = std::make_unique<TFormMAIN>(nullptr, &settings);
        w->setAsker(&asker);
        w->show();
        w->database().Fonts.setGlyph(0, '1', test::glyphOf({"#", "#", "#"}));
    }
    // The main window owns the dialog, so a test can open it by the menu and afterwards look at
    // the same object here.
    TFormKONF& konf() { return w->konfDialog(); }
    template <typename T> T* find(QWidget* in, const char* name) { return in->findChild<T*>(QString::fromLatin1(name)); }

    // Types into an edit as the user does and leaves it with Enter.
    void type(QLineEdit* e, const QString& text)
    {
        // Everything is selected first, so the typed text replaces the old value and is not added
        // to it.
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand for the dialog to react.
    void select(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    QTemporaryDir dir;
    // Declared before the main window, which is given the addresses of the settings and the asker,
    // so that both outlive it.
    test::MapStore settings;
    test::ScriptedAsker asker;
    std::unique_ptr<TFormMAIN> w;
};

} // namespace

TEST_F(KonfDialogTest, MenusShowTheDialogsWithTheirPagesAndCaptions)
{
    w->database().Config.FwVersion = Fw318;
    w->database().Config.set(C::zA, true);
    QStringList tabs, volbyTabs;
    bool gridsShown = false;
    // Registered before the menu call below, which does not return until this handler has closed
    // the dialog.
    test::onModal(QStringLiteral("FormKONF"), [&](QWidget* d) {
        // The cast relies on the object name the handler was registered for; only the
        // configuration dialog goes by that name.
        auto& k = static_cast<TFormKONF&>(*d);
        for (int i = 0; i < k.PageControl1->count(); ++i)
            tabs << k.PageControl1->tabText(i);
        // isHidden looks at the group's own state. isVisible would also be false just because
        // another page is in front.
        gridsShown = !k.grids().GroupBoxAFC->isHidden();
        k.ButtonSTORNO->click();
    });
    w->MenuKonfigClick();
    EXPECT_EQ(tabs, (QStringList{"PANEL", "POLE LINKY", "POLE CÍLE", "POLE ZASTÁVKY", "VLASTNOSTI", "AUTOFORMÁT"}));
    EXPECT_TRUE(gridsShown);
    // The dialog was left with STORNO, so the database must not count as changed.
    EXPECT_FALSE(w->Modified);
    TFormKONF& k = konf();
    // the panel number's box only with flag F
    EXPECT_TRUE(k.GroupBox3->isHidden());
    w->database().FlagF = true;
    // The flag is read when the dialog is shown, so it has to be set before this call.
    k.show();
    EXPECT_FALSE(k.GroupBox3->isHidden());
    k.reject();
    EXPECT_EQ(find<QCheckBox>(&k, "CheckBox_zC")->text(), QStringLiteral("zC ... čtyřmísné číslo cíle"));
    EXPECT_EQ(find<QGroupBox>(&k, "GroupBoxKOD")->title(), QStringLiteral(" Kódová tabulka "));
    EXPECT_EQ(k.grids().StringGridD->horizontalHeaderItem(2)->text(), QStringLiteral("  Posun"));
    EXPECT_EQ(find<QPushButton>(&k, "ButtonSTRINGY0")->text(), QStringLiteral("žádné"));

    test::onModal(QStringLiteral("FormVolby"), [&](QWidget* d) {
        auto& v = static_cast<TFormVolby&>(*d);
        for (int i = 0; i < v.PageControl1->count(); ++i)
            volbyTabs << v.PageControl1->tabText(i);
        v.ButtonZRUS->click();
    });
    w->findChild<QAction*>(QStringLiteral("MenuVolby"))->trigger();
    EXPECT_EQ(volbyTabs, (QStringList{"EKVIVALENTY", "AUTOFORMÁT"}));
}

TEST_F(KonfDialogTest, NewDatabaseConfiguredWithNastavIsShownByThePreview)
{
    // Marks the database as new, so the dialog opens with default choices and with edges left
    // empty for the user to fill in. Showing it clears the mark, as checked below.
    w->NewDatabase = true;
    TFormKONF& k = konf();
    k.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&k));
    EXPECT_EQ(k.windowTitle(), QStringLiteral("Konfigurace panelu"));
    EXPECT_EQ(k.ComboBoxTyp->currentText(), QStringLiteral("linka+cíl"));
    EXPECT_EQ(k.ComboBoxFW->currentText(), QStringLiteral(" 2.15"));
    EXPECT_EQ(find<QLineEdit>(&k, "EditLEVYL")->text(), QString());
    EXPECT_EQ(find<QLineEdit>(&k, "EditDolniC")->text(), QString());
    EXPECT_EQ(find<QLineEdit>(&k, "EditHorniZ")->text(), QStringLiteral("1"));
    EXPECT_FALSE(w->NewDatabase);

    // NASTAV with an empty field is refused on its page
    k.ButtonNASTAVClick();
    // The first empty field stops the store with one message, and the dialog turns to the page
    // where the field is.
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Chybně zadán rozměr pole linky");
    EXPECT_EQ(k.PageControl1->currentIndex(), int(PageLine));

    // Edges are typed counting from 1 and stored counting from 0: columns 1 to 20 become 0 to 19,
    // and rows 1 to 16 become 0 to 15.
    const std::pair<const char*, const char*> edits[] = {
        {"EditLEVYL", "1"},  {"EditPRAVYL", "20"},  {"EditHORNIL", "16"}, {"EditDOLNIL", "1"},
        {"EditLevyC", "21"}, {"EditPravyC", "120"}, {"EditHorniC", "16"}, {"EditDolniC", "1"},
        {"EditFL", "2"},     {"EditPC", "3"},
    };
    for (const auto& [name, text] : edits)
        type(find<QLineEdit>(&k, name), QString::fromLatin1(text));
    // One step moves the spacing by a half, shown with a decimal comma. The configuration keeps it
    // in tenths, so 1,5 is stored as 15 and the untouched line spacing of 1 as 10.
    find<TUpDown>(&k, "UpDownTC")->step(true);
    EXPECT_EQ(find<QLineEdit>(&k, "EditTC")->text(), QStringLiteral("1,5"));
    QTest::mouseClick(k.ButtonNASTAV, Qt::LeftButton);
    EXPECT_FALSE(k.isVisible());
    const TOuterPanelConfig& c = w->database().Config;
    EXPECT_EQ(c.LineWindow, (FieldWindow{0, 15, 0, 19}));
    EXPECT_EQ(c.DestWindow, (FieldWindow{0, 15, 20, 119}));
    EXPECT_EQ(c.LinePreset.Font, 2);
    EXPECT_EQ(c.DestPreset.Shift, 3);
    EXPECT_EQ(c.DestPreset.Interval, 15);
    EXPECT_EQ(c.LinePreset.Interval, 10); // not moved
    // Nobody typed the panel's size. It follows from the fields: the farthest right edge is column
    // 120 and the highest row is 16.
    EXPECT_EQ(c.PanelLength, 120);
    EXPECT_EQ(c.PanelHeight, 16);
    EXPECT_EQ(w->previewGrid().columns(), 120);
    EXPECT_EQ(w->previewGrid().rows(), 16);
    EXPECT_TRUE(w->Modified);

    // saved and reopened, the image gives the same configuration back
    const TOuterPanelConfig stored = c;
    const QString image = dir.filePath("new.hex");
    ASSERT_TRUE(WritePanelImage(w->database(), image.toStdString(), ImageContainer::IntelHex, asker));
    // The live configuration is wiped before the image is opened, so equal values afterwards can
    // only come from the file. The reference c still names the live one, which is why a copy was
    // taken above.
    w->database().Config = TOuterPanelConfig{};
    ASSERT_TRUE(w->OpenPanelDatabase(image));
    EXPECT_EQ(c.DisplayType, stored.DisplayType);
    EXPECT_EQ(c.LineWindow, stored.LineWindow);
    EXPECT_EQ(c.DestWindow, stored.DestWindow);
    EXPECT_EQ(c.DestPreset, stored.DestPreset);
    EXPECT_EQ(c.IbisCommands, stored.IbisCommands);
    EXPECT_EQ(c.PanelLength, 120);
}

TEST_F(KonfDialogTest, EditsTakeDigitsAndCheckTheirRange)
{
    w->database().FlagS = true;
    TFormKONF& k = konf();
    k.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&k));
    k.PageControl1->setCurrentIndex(PageDestination);
    QLineEdit* right = find<QLineEdit>(&k, "EditPravyC");
    const QString before = right->text();
    right->setFocus();
    // The x is refused while typing, which leaves 257. The range is checked only on Enter, where
    // 257 exceeds 256 and the previous text comes back.
    QTest::keyClicks(right, QStringLiteral("2x57"));
    EXPECT_EQ(right->text(), QStringLiteral("257"));
    QTest::keyClick(right, Qt::Key_Return);
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Nedovolená hodnota. Povolený rozsah <1,256>");
    EXPECT_EQ(right->text(), before);
    QLineEdit* version = find<QLineEdit>(&k, "EditVERZE");
    version->setFocus();
    QTest::keyClicks(version, QStringLiteral("A"));
    // keyClicks can type only ASCII characters, so the accented letter is sent as a key event
    // carrying its text. The version box must drop it and keep the A and the 1 around it.
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("č"));
    QApplication::sendEvent(version, &accented);
    QTest::keyClicks(version, QStringLiteral("1"));
    EXPECT_EQ(version->text().right(2), QStringLiteral("A1"));
}

TEST_F(KonfDialogTest, DestinationWidthAndBlockGlyphsFollowNastav)
{
    // Records which side each editor was told to show: index 0 for lines, 1 for the other kind.
    // The -1 at the start means that no call has come yet.
    struct Editors : StandInTextEditors {
        using StandInTextEditors::StandInTextEditors;
        void SetBlokGlyph(ItemKind kind, bool left) override { sides[kind == ItemKind::Lines ? 0 : 1] = left; }
        std::array<int, 2> sides{-1, -1};
    };
    auto db = std::make_unique<PanelDatabase>();
    db->Fonts.setGlyph(0, '1', test::glyphOf({"#", "#", "#"}));
    // The line's field lies to the right of the destination's, columns 60 to 80 against 0 to 59,
    // so the two editors have to get opposite sides.
    db->Config.LineWindow = {0, 16, 60, 80};
    db->Config.DestWindow = {0, 16, 0, 59};
    db->CILE.insert("0001", "1\r");
    db->CILE.insert("XXXX", "1\r");
    const QString image = dir.filePath("p.hex");
    ASSERT_TRUE(WritePanelImage(*db, image.toStdString(), ImageContainer::IntelHex, asker));
    ASSERT_TRUE(w->OpenPanelDatabase(image));
    Editors editors(w->database(), asker);
    w->setTextEditors(&editors);
    QComboBox* picker = w->combo(ItemKind::Destinations);
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->itemText(0), QStringLiteral("001"));
    TFormKONF& k = konf();
    k.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&k));
    // Four digits and three digits exclude each other, so checking zC has to clear z without a
    // second click.
    find<QCheckBox>(&k, "CheckBox_zC")->click();
    EXPECT_FALSE(find<QCheckBox>(&k, "CheckBox_z")->isChecked());
    k.ButtonNASTAVClick();
    ASSERT_TRUE(asker.texts.empty()) << asker.texts[0];
    // The picker is rewritten with the new width at once, with no reopening of the file; the start
    // destination grows from three X to four.
    EXPECT_EQ(picker->itemText(0), QStringLiteral("0001"));
    EXPECT_EQ(picker->itemText(1), QStringLiteral("XXXX"));
    EXPECT_EQ(editors.sides, (std::array<int, 2>{1, 0})); // line editor left, destination editor right
    w->setTextEditors(nullptr);
}

TEST_F(KonfDialogTest, TheDestinationEditorsNumberFollowsTheWidth)
{
    auto db = std::make_unique<PanelDatabase>();
    db->Fonts.setGlyph(0, '1', test::glyphOf({"#", "#", "#"}));
    db->CILE.insert("0001", "1\r");
    const QString image = dir.filePath("p.hex");
    ASSERT_TRUE(WritePanelImage(*db, image.toStdString(), ImageContainer::IntelHex, asker));
    ASSERT_TRUE(w->OpenPanelDatabase(image));
    TextEditorWindows editors(*w);
    w->setTextEditors(&editors);
    TFormEdText& cil = editors.editor(ItemKind::Destinations);
    // The number is put into the editor's inner state and refresh copies it to the box, so the
    // editor need not be shown.
    cil.core().EditN = "001";
    cil.refresh();
    auto* number = cil.findChild<QLineEdit*>(QStringLiteral("EditN"));
    ASSERT_NE(number, nullptr);
    // The rounds depend on each other: the first widens 001 to 0001, and the second starts from
    // there and returns to three digits.
    for (auto [box, text, length] : {std::tuple{"CheckBox_zC", "0001", 4}, std::tuple{"CheckBox_z", "001", 3}}) {
        TFormKONF& k = konf();
        k.show();
        find<QCheckBox>(&k, box)->click();
        k.ButtonNASTAVClick();
        EXPECT_EQ(number->text(), QString::fromLatin1(text));
        EXPECT_EQ(number->maxLength(), length);
    }
    w->setTextEditors(nullptr);
}

// Every way of the dialog to three-digit destinations tells of the first one numbered 1000 or more and changes
// nothing: the image writer would have to cut 1234 to 234.
TEST_F(KonfDialogTest, ThreeDigitDestinationsAreRefusedWhileADestinationAbove999Exists)
{
    auto db = std::make_unique<PanelDatabase>();
    db->Fonts.setGlyph(0, '1', test::glyphOf({"#", "#", "#"}));
    // Both switches are set, because three and four digits are separate flags and only this pair
    // gives four-digit destinations.
    db->Config.set(C::z, false);
    db->Config.set(C::zC, true);
    // Fits into three digits and sorts first, so the message below has to pass over it and name
    // 1234. It is also the number that a cut 1234 would collide with.
    db->CILE.insert("0234", "1\r");
    db->CILE.insert("1234", "1\r");
    const QString image = dir.filePath("p.hex");
    ASSERT_TRUE(WritePanelImage(*db, image.toStdString(), ImageContainer::IntelHex, asker));
    ASSERT_TRUE(w->OpenPanelDatabase(image));
    const TOuterPanelConfig before = w->database().Config;
    ASSERT_TRUE(before.fourDigitDestinations());
    // Cleared so that a true value later could only have been set by the dialog.
    w->Modified = false;
    TFormKONF& k = konf();
    // Each entry makes one change that leads to three digits and names the page the dialog has to
    // show after refusing it.
    const struct {
        const char* what;
        std::function<void()> change;
        int page;
    } switches[] = {
        {"zC cleared", [&] { find<QCheckBox>(&k, "CheckBox_zC")->click(); }, PageDestination},
        {"display type linka",
         [&] {
             select(k.ComboBoxTyp, DisplayLine);
             // the line's window, emptied by the choice, typed again
             for (const auto& [edit, text] : {std::pair{"EditLEVYL", "1"}, std::pair{"EditPRAVYL", "40"},
                                              std::pair{"EditHORNIL", "8"}, std::pair{"EditDOLNIL", "1"}})
                 type(find<QLineEdit>(&k, edit), QString::fromLatin1(text));
         },
         PagePanel},
    };
    for (const auto& s : switches) {
        k.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&k)) << s.what;
        // Also proves that STORNO in the round before threw the change away and that the dialog
        // loads its values anew when shown.
        ASSERT_TRUE(find<QCheckBox>(&k, "CheckBox_zC")->isChecked()) << s.what;
        s.change();
        // Emptied after the change and before NASTAV, so the comparison sees only what the store
        // itself reports.
        asker.texts.clear();
        QTest::mouseClick(k.ButtonNASTAV, Qt::LeftButton);
        EXPECT_EQ(asker.texts, std::vector<std::string>{"Data obsahují cíl s číslem větším než 999\r[1234]"})
            << s.what;
        EXPECT_TRUE(k.isVisible()) << s.what;
        EXPECT_EQ(k.PageControl1->currentIndex(), s.page) << s.what;
        // The whole configuration is compared, so a store that stopped halfway would show up here.
        EXPECT_EQ(w->database().Config, before) << s.what;
        EXPECT_FALSE(w->Modified) << s.what;
        k.ButtonSTORNOClick();
    }
    // with zC kept, NASTAVIT stores as before
    k.show();
    asker.texts.clear();
    QTest::mouseClick(k.ButtonNASTAV, Qt::LeftButton);
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    EXPECT_FALSE(k.isVisible());
}

TEST_F(KonfDialogTest, CodeTableAndFormatStringsFromFilesAndImages)
{
    // an image carrying a code table, format strings and autoformat tables
    auto db = std::make_unique<PanelDatabase>();
    db->Fonts.setGlyph(0, '1', test::glyphOf({"#", "#", "#"}));
    db->Config.FwVersion = Fw318;
    // The image gets its own code table and format strings only along with their flags, which are
    // set here next to the data.
    db->Config.set(C::zI, true);
    db->Config.set(C::lA, true);
    db->CodeTable.Codes[1] = 0x42;
    db->CodeTable.Name = "inimage.kod";
    db->FormatStrings.Strings[2] = "ab";
    db->FormatStrings.Name = "inimage.aL";
    db->DatabaseAFC.Rows[0] = {5, 1, 0};
    db->DatabaseAFD.Rows[0] = {3, 2, 1};
    const QString image = dir.filePath("src.hex");
    ASSERT_TRUE(WritePanelImage(*db, image.toStdString(), ImageContainer::IntelHex, asker));

    w->database().Config.FwVersion = Fw318;
    w->database().Config.set(C::zA, true);
    w->NewDatabase = false; // the configuration as it is
    TFormKONF& k = konf();
    k.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&k));
    QString next;
    int nextFilter = 1;
    QStringList filters;
    // One callback serves several loads through the variables it captures. An empty path stands
    // for a cancelled dialog, and the filters offered are noted before the answer is given.
    k.setOpenDialog([&](QString& f, int& filter) {
        filters = k.dialogFilters();
        f = next;
        filter = nextFilter;
        return !next.isEmpty();
    });
    // cancelled or refused loads keep the table and its name
    k.model().setCodeTable(CodeTableBytes{1}, "old.kod");
    // The path is still empty, so this call is the cancelled one; old.kod has to stay.
    k.ButtonKODClick();
    EXPECT_EQ(filters, (QStringList{"kódová tabulka (*.kod)", "databáze panelu (*.hex)", "databáze panelu (*.bin)"}));
    next = dir.filePath("t.kod");
    // A file of 129 bytes is refused for its size before anything is taken from it.
    ASSERT_TRUE(test::writeFile(next, std::string(129, 'x')));
    k.ButtonKODClick();
    EXPECT_EQ(asker.texts.back(), "Chybná velikost kódové tabulky");
    EXPECT_EQ(k.PanelKod->text(), QStringLiteral(" old.kod"));

    next = image;
    // Filters count from 1, so 2 is the panel image in hex form, and the table is taken out of
    // that image instead of a plain table file.
    nextFilter = 2;
    k.ButtonKODClick();
    EXPECT_EQ(k.model().codeTable[1], 0x42);
    EXPECT_TRUE(k.PanelKod->text().startsWith(QStringLiteral(" src.hex ")));
    k.ButtonSTRINGYClick();
    EXPECT_EQ(k.model().strings[2], "ab");
    EXPECT_TRUE(k.PopMenuSUlozitJako->isEnabled());
    // Loading parts of another image must not change the kind of file the main window itself will
    // save.
    EXPECT_FALSE(w->BinaryFile);

    // the autoformat grids from the image (kinds 8 and 9)
    AutoformatGrids& g = k.grids();
    // The grids have an open dialog of their own, so the callback set on the configuration dialog
    // does not reach them.
    g.setOpenDialog([&](QString& f, int& filter) {
        f = image;
        filter = 4;
        return true;
    });
    g.PopMenuAFNacistClick();
    // Up to here the rows are only in the dialog's grids; the database gets them with NASTAV at
    // the end.
    EXPECT_EQ(g.gridC()[0], (AutoformatGridRow{5, 1, 0}));
    EXPECT_EQ(g.gridD()[0], (AutoformatGridRow{3, 2, 1}));

    // saving the format strings by the chosen filter, then NASTAV stores the copies
    QString saved;
    k.setSaveDialog([&](QString& f, int& filter) {
        f = dir.filePath(QStringLiteral("out.LA"));
        filter = 1;
        return true;
    });
    k.PopMenuSUlozitJakoClick();
    // The ending LA was replaced by that of the chosen filter. The file holds the string's number
    // 2 as a digit, its length as a byte, then its text. The literal is split because ab would
    // otherwise be read as part of the hex escape.
    EXPECT_EQ(test::readFile(dir.filePath("out.aL")), std::string("2\x02" "ab", 4));
    // Earlier refusals are still in the list, so the count is compared and not checked for zero.
    const size_t messages = asker.texts.size();
    k.ButtonNASTAVClick();
    EXPECT_EQ(asker.texts.size(), messages) << asker.texts.back();
    EXPECT_EQ(w->database().CodeTable.Codes[1], 0x42);
    EXPECT_EQ(w->database().FormatStrings.Strings[2], "ab");
    EXPECT_EQ(w->database().DatabaseAFD.Rows[0], (AutoformatRow{3, 2, 1}));
}

TEST_F(KonfDialogTest, OptionsDialog)
{
    struct Editors : StandInTextEditors {
        using StandInTextEditors::StandInTextEditors;
        // Keeps each mode it is called with, so the test can tell one call from none or from
        // several.
        void ShowEquivalent(uint8_t mode) override { shown.push_back(mode); }
        std::vector<int> shown;
    };
    Editors editors(w->database(), asker);
    w->setTextEditors(&editors);
    // Edges count from 0, so 28 is row 29, a height that only flag M allows.
    w->database().Config.DestWindow[EdgeTop] = 28;
    w->database().FlagM = true;
    TFormVolby& v = w->volbyDialog();
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Nastavení"));
    EXPECT_TRUE(v.GroupBox2->isVisible());
    EXPECT_FALSE(v.SpeedButtonFIREMNI->isEnabled());
    // M is still needed by the destination's row 29
    v.CheckBox1->click();
    // The click is undone by the dialog itself, because the flag may not go while the
    // configuration still depends on it.
    EXPECT_TRUE(v.CheckBox1->isChecked());
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Je nutno nejprve upravit konfiguraci!\rPotom teprve lze příznak zrušit.");
    v.CheckBox3->click();
    // a chosen table file that is missing keeps the path shown
    v.setOpenDialog([&](QString& f) {
        // No such file was written to the directory, so the choice is accepted but the load has to
        // report it as missing.
        f = dir.filePath("none.230");
        return true;
    });
    v.Button230Click();
    EXPECT_EQ(asker.texts.back(), "Soubor " + dir.filePath("none.230").toStdString() + " neexistuje");
    // The index of the radio button is the mode that is stored and handed to the editors, which
    // both checks on 2 below confirm.
    v.RadioItems[2]->click();
    v.CheckBoxZMENY->click();
    v.CheckBoxCENTR->click();
    // Only this button writes the options to the database, shows the equivalents in the chosen
    // mode and updates the flags in the main window's label.
    QTest::mouseClick(v.ButtonVYBER, Qt::LeftButton);
    EXPECT_TRUE(w->database().SaveWithoutConfirm);
    EXPECT_FALSE(w->database().VerticalCentre);
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(editors.shown, std::vector<int>{2});
    EXPECT_EQ(w->database().EquivalentsMode, 2);
    EXPECT_EQ(w->Label2->text(), QStringLiteral(" M S"));
    w->setTextEditors(nullptr);

    // the next showing without flags hides the side group until ">>"
    w->database().FlagM = w->database().FlagS = false;
    // The dialog looks at the flags each time it is shown, so clearing them beforehand is enough
    // to hide the group again.
    v.show();
    EXPECT_FALSE(v.GroupBox2->isVisible());
    EXPECT_TRUE(v.SpeedButtonFIREMNI->isEnabled());
    v.SpeedButtonFIREMNI->click();
    EXPECT_TRUE(v.GroupBox2->isVisible());
    v.reject();

    // the options survive a restart through the settings
    w.reset();
    // The first window is destroyed before this one is built on the same settings, so anything it
    // saves on closing is there to be read.
    TFormMAIN again(nullptr, &settings);
    EXPECT_EQ(again.database().EquivalentsMode, 2);
}
