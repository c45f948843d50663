// KEZ's text editor window: opened from the panel window's pop-up, a destination typed and stored shows on the
// panel at its next poll; the pages, the preview's picture and the kind's controls.
#include "simulator/ui/form210.h"
#include "simulator/ui/formed210.h"

#include "common/ui/dotgrid.h"
#include "common/ui/messages.h"
#include "common/ui/mnemogrid.h"
#include "simulator/core/panelimage.h"
#include "support/dotfont.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;
using kezo::test::glyphOf;

namespace {

// The same address, height and length serve the database, the slot and the editors, so titles
// begin with "[3]" and preview columns run from 0 to 39.
constexpr int kAddress = 3;
constexpr int kHeight = 8;
constexpr int kLength = 40;

const std::vector<const char*> kI = {"#", "#", "#", "#", "#", "#", "#"};

// A panel with the line field in columns 0-9 and the destination in 10-39. Several tests depend on
// this split: the preview has no field at the left, and the destination can stretch over the line.
PanelDatabase makeDatabase()
{
    PanelDatabase db(kAddress, 5, kHeight, kLength);
    db.Config.DisplayType = DisplayLineDestination;
    // Only z is on; a test that edits lines switches l on itself.
    db.Config.set(OuterCommand::z, true);
    db.Config.LineWindow = {0, 7, 0, 9};
    db.Config.DestWindow = {0, 7, 10, kLength - 1};
    db.Config.DestPreset = db.Config.LinePreset = TFieldPreset{0, 1, 0, 3};
    for (int f = 0; f < 4; ++f) {
        db.Fonts.setGlyph(f, 'I', glyphOf({"#", "#", "#", "#", "#", "#", "#"}));
        db.Fonts.setGlyph(f, 'L', glyphOf({"#....", "#....", "#....", "#....", "#....", "#....", "#####"}));
    }
    db.CILE.insert("0012", "LIL\r");
    return db;
}

// Tests that need a running panel open the window with the image from disk. The others build an
// editor straight on a database of their own and need no panel window.
class FormEd210Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        PanelDatabase db = makeDatabase();
        image = dir.filePath(QStringLiteral("panel.hex")).toStdString();
        // Stored with the same height, length and firmware version as the slot below, so the
        // window can open it.
        ASSERT_TRUE(savePanelImage(db, image, asker));
        slot.Kind = SlotPanel;
        slot.PanelHeight = kHeight;
        slot.PanelLength = kLength;
        slot.FwVersion = 5;
        link.values = &boxes;
        area.resize(600, 300);
        area.show();
    }

    // Shows an editor as the active window, with the record it starts from; false when it does not become active.
    static bool showActive(TFormEd210& ed, int kind, int index)
    {
        // The kind and the record are set before the window is shown; an index of -1 starts
        // without a record and with an empty number box.
        ed.setStart(kind, index);
        ed.show();
        // Qt gives a widget the keyboard focus only within the active window, and the key tests
        // depend on that focus.
        ed.activateWindow();
        return kezo::test::waitActive(&ed);
    }

    // The panel window in the frame, its image read through its own "Načíst".
    TForm210* openPanelWithImage()
    {
        auto* w = new TForm210(kAddress, slot, false, link);
        area.addSubWindow(w);
        w->setAsker(&asker);
        w->setFileChooser([this](bool, const QString&, const QString&, const QString&) {
            return QString::fromStdString(image);
        });
        w->show();
        // The read has ended when this returns, so a caller gets a window whose database is
        // already filled.
        w->PopMenuNacistClick();
        return w;
    }

    QTemporaryDir dir;
    std::string image;
    kezo::test::ScriptedAsker asker;
    TPanelSlot slot;
    IbisValues boxes;
    TForm210::FrameLink link;
    // The last member is destroyed first, so a panel window left in the area goes before the boxes
    // and the asker it uses.
    QMdiArea area;
};

template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    // A function that returns a value cannot use the fatal ASSERT form, so a missing child is
    // reported by name and the test goes on.
    EXPECT_NE(c, nullptr) << name;
    return c;
}

} // namespace

// Covers the whole way of a text: typed in the editor, stored in the panel's database, picked up
// by the simulation's poll and drawn on the grid.
TEST_F(FormEd210Test, ADestinationTypedAndStoredShowsOnThePanelAtItsNextPoll)
{
    TForm210* w = openPanelWithImage();
    boxes.upDown(BoxZ, 7);
    // There is no record 7 yet, so the marker for a missing destination must come up. Its
    // disappearance later shows that the new record was found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->simulation().NeniC.Visible; }, 30000));

    bool acted = false;
    // The handler does its work while the editor is open. It has to be registered before the menu
    // item is triggered, since trigger returns only after the editor has closed.
    kezo::test::onModal(QStringLiteral("FormEd210"), [&](QWidget* m) {
        acted = true;
        EXPECT_EQ(m->windowTitle(), QStringLiteral("[3]  Editor cílů"));
        auto* editN = child<QLineEdit>(m, "EditN");
        EXPECT_EQ(editN->text(), QString()); // the panel shows no destination record
        QTest::keyClicks(editN, QStringLiteral("7"));
        QTest::keyClick(editN, Qt::Key_Return);
        // Enter fills the number up with zeros to the three digits of a destination: 7 becomes
        // 007.
        EXPECT_EQ(editN->text(), QStringLiteral("007"));
        auto* edit1 = child<QLineEdit>(m, "Edit1");
        edit1->setFocus();
        QTest::keyClicks(edit1, QStringLiteral("ILI"));
        auto* preview = child<DotGrid>(m, "DrawGridP");
        // the preview stands still on the typed text: dots lit only inside the destination's window
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                int lit = 0;
                for (int c = 10; c < kLength; ++c)
                    for (int r = 0; r < kHeight; ++r)
                        lit += preview->shownDot(c, r) == DotGrid::Lit;
                // "ILI" has 7 + 11 + 7 = 25 dots, so more than 10 lit ones mean a text is there.
                // Dot (0, 0) lies in the line's window, which the destination editor leaves
                // without a field.
                return lit > 10 && preview->shownDot(0, 0) == DotGrid::NoField;
            },
            2000));
        kezo::test::saveShot(*m, QStringLiteral("kez-editor-text"));
        auto* pages = child<QTabWidget>(m, "PageControl1");
        pages->setCurrentIndex(1);
        auto* grid = child<MnemoGrid>(m, "StringGrid1");
        // The MNEMO page shows the typed text as a quoted literal, so the quotes are part of what
        // is searched for.
        EXPECT_TRUE(grid->rows().join(QString()).contains(QStringLiteral("'ILI'")));
        kezo::test::saveShot(*m, QStringLiteral("kez-editor-mnemo"));
        pages->setCurrentIndex(0);
        QTest::mouseClick(child<QPushButton>(m, "ButtonULOZ"), Qt::LeftButton);
        // The editor is modal: unless it is closed here, the trigger below does not return.
        QTest::keyClick(m, Qt::Key_Escape);
    });
    w->popupMenu()->findChild<QAction*>(QStringLiteral("PopMenuEdCilu"))->trigger();
    ASSERT_TRUE(acted);

    PanelDatabase& db = w->database();
    ASSERT_EQ(db.CILE.count(), 2);
    // The list is ordered by key: the new "0007" comes before the older "0012" although it was
    // stored later.
    EXPECT_EQ(db.CILE.key(0), "0007");
    EXPECT_TRUE(db.Modified);
    // The stored code may hold more than the typed text, so the text is searched for in it. The
    // copy then serves to recognise the record in the simulation.
    const std::string code = db.CILE.data(0);
    EXPECT_NE(code.find("ILI\r"), std::string::npos);
    // Nothing here tells the simulation about the new record; the box still says 7 and the next
    // poll finds it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->simulation().DestinationField.Text == code; }, 30000));
    EXPECT_FALSE(w->simulation().NeniC.Visible);
    // the panel's grid shows the stored text
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            int lit = 0;
            for (int c = 10; c < kLength; ++c)
                for (int r = 0; r < kHeight; ++r)
                    lit += w->grid()->shownDot(c, r) == DotGrid::Lit;
            // At least 21 of the 25 dots of "ILI" must be lit.
            return lit >= 21;
        },
        2000));
    w->dispose();
}

// Switched to four-digit destinations through "Konfigurace", the destination editor opened from the pop-up numbers
// with four digits (the editor is modal: it cannot be open while the configuration changes).
TEST_F(FormEd210Test, FourDigitsTypedAfterTheConfigurationSwitchesToThemAreStoredWhole)
{
    TForm210* w = openPanelWithImage();
    bool set = false;
    kezo::test::onModal(QStringLiteral("FormKONF210"), [&](QWidget* m) {
        set = true;
        // One click switches the option on, since the image was stored without it; the check of
        // fourDigitDestinations below confirms it.
        child<QCheckBox>(m, "CheckBox_zC")->click();
        child<QPushButton>(m, "ButtonNASTAV")->click();
    });
    w->popupMenu()->findChild<QAction*>(QStringLiteral("PopMenuKonfigurace"))->trigger();
    ASSERT_TRUE(set);
    ASSERT_TRUE(asker.texts.empty()) << asker.texts.front();
    // Refers to the window's own database, so the record stored by the editor is visible through
    // it afterwards.
    PanelDatabase& db = w->database();
    ASSERT_TRUE(db.Config.fourDigitDestinations());

    bool acted = false;
    kezo::test::onModal(QStringLiteral("FormEd210"), [&](QWidget* m) {
        acted = true;
        // Starts a new record, so the typed number does not alter the one the panel shows.
        QTest::mouseClick(child<QPushButton>(m, "ButtonNOVY"), Qt::LeftButton);
        auto* editN = child<QLineEdit>(m, "EditN");
        editN->setFocus();
        QTest::keyClicks(editN, QStringLiteral("1234"));
        EXPECT_EQ(editN->text(), QStringLiteral("1234"));
        QTest::keyClick(editN, Qt::Key_Return);
        auto* edit1 = child<QLineEdit>(m, "Edit1");
        edit1->setFocus();
        QTest::keyClicks(edit1, QStringLiteral("ILI"));
        QTest::mouseClick(child<QPushButton>(m, "ButtonULOZ"), Qt::LeftButton);
        // Storing must leave the number as typed, neither cut nor padded.
        EXPECT_EQ(editN->text(), QStringLiteral("1234"));
        QTest::keyClick(m, Qt::Key_Escape);
    });
    w->popupMenu()->findChild<QAction*>(QStringLiteral("PopMenuEdCilu"))->trigger();
    ASSERT_TRUE(acted);
    // find gives an index, or a negative number for a missing key. "0123" is what a box limited to
    // three digits would have stored: 1234 cut to 123 and padded. The old "0012" must survive the
    // switch.
    EXPECT_GE(db.CILE.find("1234"), 0);
    EXPECT_LT(db.CILE.find("0123"), 0);
    EXPECT_GE(db.CILE.find("0012"), 0);
    w->dispose();
}

TEST_F(FormEd210Test, ARecordTheTextPageCannotShowOpensOnMnemo)
{
    PanelDatabase db = makeDatabase();
    // A hex escape in a C++ literal takes in every hex digit that follows. L and n are not hex
    // digits, so the escapes before them end where intended.
    db.CILE.insert("0013", std::string("\xe0\xb1\xc0L\x1bn\r"));
    TFormEd210 ed(kAddress, db, nullptr, asker);
    // Index 1 is "0013", which the list keeps after "0012".
    ed.setStart(EdDestinations, 1);
    ed.show();
    auto* pages = child<QTabWidget>(&ed, "PageControl1");
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(child<QLineEdit>(&ed, "EditN")->text(), QStringLiteral("013"));
    // leaving MNEMO asks; No keeps the page
    asker.replies = {Reply::No};
    // The page change itself raises the question. After No the editor has to go back to page 1,
    // which the next check reads.
    pages->setCurrentIndex(0);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(asker.texts.back(),
              "Textová editace poruší některé konstrukce vytvořené v mnemo jazyce\rPřesto přepnout?");
    // the kind's controls: a destination right of the line field stretches over it to the left
    auto* blok = child<QToolButton>(&ed, "SpeedButtonBLOK");
    // isHidden tells whether the button itself was hidden. isVisible would also depend on its
    // parents being shown.
    EXPECT_FALSE(blok->isHidden());
    // The line field has columns 0-9 and the destination starts at 10, so the free direction is to
    // the left.
    EXPECT_EQ(blok->property("glyph").toString(), QStringLiteral("C_TO_LEFT"));
    EXPECT_EQ(child<QPushButton>(&ed, "ButtonNOVY")->text(), QStringLiteral("NOVÝ CÍL"));
    ed.close();

    TFormEd210 stops(kAddress, db, nullptr, asker);
    // Stops have no choice of one or two rows and no stretching, so both controls must be hidden
    // for this kind.
    stops.setStart(EdStops, -1);
    stops.show();
    EXPECT_TRUE(child<QToolButton>(&stops, "SpeedButtonBLOK")->isHidden());
    EXPECT_TRUE(child<QWidget>(&stops, "RadioGroup1")->isHidden());
    EXPECT_EQ(stops.windowTitle(), QStringLiteral("[3]  Editor zastávek"));
}

// Uses the real message box instead of the scripted asker, because the caption and label of the
// window itself are checked.
TEST(KezOverwriteQuestionTest, CaptionedGKEZO0)
{
    MessageBoxAsker asker(QStringLiteral("KEZ"));
    useKezOverwriteQuestion(asker);
    // Copied out while the dialog is open, as its labels can no longer be read once the question
    // has been answered.
    QString caption, label1;
    kezo::test::onModal(QStringLiteral("FormHlas"), [&](QWidget* m) {
        caption = m->windowTitle();
        label1 = m->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        // Escape stands for cancelling and has to come back as Storno, not as a refusal to
        // overwrite.
        QTest::keyClick(m, Qt::Key_Escape);
    });
    const OverwriteReply reply = asker.askOverwrite("Linka 012 již existuje! \rPřepsat ji?");
    EXPECT_EQ(caption, QStringLiteral("gKEZO0"));
    // Label1 takes the question up to the \r and keeps the blank before it.
    EXPECT_EQ(label1, QStringLiteral("Linka 012 již existuje! "));
    EXPECT_EQ(reply, OverwriteReply::Storno);
}

TEST_F(FormEd210Test, TwoRowsWithPagesRunAndStop)
{
    PanelDatabase db = makeDatabase();
    TFormEd210 ed(kAddress, db, nullptr, asker);
    ed.setStart(EdDestinations, 0);
    ed.show();
    auto* edit1 = child<QLineEdit>(&ed, "Edit1");
    auto* ukazka = child<QPushButton>(&ed, "ButtonUKAZKA");
    // A single row without pages has nothing to run, so the button is not offered yet.
    EXPECT_TRUE(ukazka->isHidden());
    edit1->setText(QStringLiteral("LIL I|L"));
    // Three characters from position 4 of "LIL I|L", which is "I|L". Choosing two rows moves the
    // selection to the second row; the blank left at the end of the first is dropped.
    edit1->setSelection(4, 3);
    QTest::mouseClick(child<QRadioButton>(&ed, "RadioButton2"), Qt::LeftButton);
    auto* edit2 = child<QLineEdit>(&ed, "Edit2");
    EXPECT_EQ(edit1->text(), QStringLiteral("LIL"));
    EXPECT_EQ(edit2->text(), QStringLiteral("I|L"));
    EXPECT_FALSE(edit2->isHidden());
    EXPECT_FALSE(ukazka->isHidden());
    // The | typed between pages stands in the code as \n, so the second row reads I, page break,
    // L.
    EXPECT_NE(ed.editor().Code.find("I\nL\x0b\r"), std::string::npos);
    kezo::test::saveShot(ed, QStringLiteral("kez-editor-two-rows"));

    QTest::mouseClick(ukazka, Qt::LeftButton);
    // One button starts and stops the run. While it runs, its caption is STOP, and storing and
    // typing are locked.
    EXPECT_EQ(ukazka->text(), QStringLiteral("STOP"));
    EXPECT_FALSE(child<QPushButton>(&ed, "ButtonULOZ")->isEnabled());
    EXPECT_FALSE(edit1->isEnabled());
    QTest::mouseClick(ukazka, Qt::LeftButton);
    EXPECT_EQ(ukazka->text(), QStringLiteral("UKÁZKA"));
    EXPECT_TRUE(child<QPushButton>(&ed, "ButtonULOZ")->isEnabled());
    // nothing was stored
    EXPECT_EQ(db.CILE.data(0), "LIL\r");
}

// The number box as a user types into it: several digits, select-all and typing over, Backspace, a paste, Enter;
// records numbered 10 and above shown, stored and deleted by number.
TEST_F(FormEd210Test, TheNumberBoxTakesEveryDigitAndEditsAsAnyEditBox)
{
    PanelDatabase db = makeDatabase();
    db.Config.set(OuterCommand::l, true); // three-digit lines
    db.LINKY.insert("0005", "L\r");
    db.LINKY.insert("0012", "IL\r");
    TFormEd210 ed(kAddress, db, nullptr, asker);
    // Starts without a record, so the first digits go into an empty box.
    ASSERT_TRUE(showActive(ed, EdLines, -1));
    auto* editN = child<QLineEdit>(&ed, "EditN");
    auto* edit1 = child<QLineEdit>(&ed, "Edit1");
    editN->setFocus();
    // With everything selected the first digit replaces the old number; the others follow it.
    const auto selectAllAndType = [&](const QString& digits) {
        QTest::keyClick(editN, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editN, digits);
    };

    QTest::keyClicks(editN, QStringLiteral("12"));
    EXPECT_EQ(editN->text(), QStringLiteral("12"));
    // Digits stay as typed until Enter, which pads the number and loads the record: 12 becomes 012
    // and brings up "IL".
    QTest::keyClick(editN, Qt::Key_Return);
    EXPECT_EQ(editN->text(), QStringLiteral("012"));
    EXPECT_EQ(edit1->text(), QStringLiteral("IL"));

    selectAllAndType(QStringLiteral("5"));
    EXPECT_EQ(editN->text(), QStringLiteral("5"));
    QTest::keyClick(editN, Qt::Key_Return);
    EXPECT_EQ(editN->text(), QStringLiteral("005"));
    EXPECT_EQ(edit1->text(), QStringLiteral("L"));

    selectAllAndType(QStringLiteral("12"));
    EXPECT_EQ(editN->text(), QStringLiteral("12"));
    QTest::keyClick(editN, Qt::Key_Return);
    EXPECT_EQ(editN->text(), QStringLiteral("012"));
    EXPECT_EQ(edit1->text(), QStringLiteral("IL"));

    // One Backspace for each digit of "012"; the padding zero is deleted like a typed one.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(editN, Qt::Key_Backspace);
    EXPECT_EQ(editN->text(), QString());
    QTest::keyClicks(editN, QStringLiteral("7"));
    EXPECT_EQ(editN->text(), QStringLiteral("7"));
    // The box holds three digits: 1 and 2 complete the 7 to 712, the 3 finds no room and the x is
    // not a digit.
    QTest::keyClicks(editN, QStringLiteral("123x")); // up to the box's length, digits only
    EXPECT_EQ(editN->text(), QStringLiteral("712"));
    // The cursor moves in front of the 2, Backspace removes the 1 and the 0 goes in there: 712,
    // 72, 702.
    QTest::keyClick(editN, Qt::Key_Left);
    QTest::keyClick(editN, Qt::Key_Backspace);
    QTest::keyClicks(editN, QStringLiteral("0"));
    EXPECT_EQ(editN->text(), QStringLiteral("702"));
    // Delete at the start takes the 7 and leaves the cursor at 0, so Shift+End then selects "02"
    // and the 9 replaces both digits.
    QTest::keyClick(editN, Qt::Key_Home);
    QTest::keyClick(editN, Qt::Key_Delete);
    EXPECT_EQ(editN->text(), QStringLiteral("02"));
    QTest::keyClick(editN, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClicks(editN, QStringLiteral("9"));
    EXPECT_EQ(editN->text(), QStringLiteral("9"));
    selectAllAndType(QStringLiteral("702"));
    // Selects only the last digit, so typing 1 turns 702 into 701.
    QTest::keyClick(editN, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClicks(editN, QStringLiteral("1"));
    EXPECT_EQ(editN->text(), QStringLiteral("701"));
    selectAllAndType(QStringLiteral("702"));

    // a paste takes digits only
    QApplication::clipboard()->setText(QStringLiteral("4a"));
    QTest::keyClick(editN, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editN, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editN->text(), QStringLiteral("702"));
    QApplication::clipboard()->setText(QStringLiteral("45"));
    QTest::keyClick(editN, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editN, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editN->text(), QStringLiteral("45"));

    // line 45 stored, found again by number and deleted by number
    QTest::keyClick(editN, Qt::Key_Return);
    edit1->setFocus();
    QTest::keyClicks(edit1, QStringLiteral("LI"));
    QTest::mouseClick(child<QPushButton>(&ed, "ButtonULOZ"), Qt::LeftButton);
    // Keys have four digits even where the box shows three: 45 is stored as "0045" and shown as
    // 045.
    ASSERT_TRUE(db.LINKY.contains("0045"));
    EXPECT_EQ(editN->text(), QStringLiteral("045"));
    editN->setFocus();
    selectAllAndType(QStringLiteral("5"));
    QTest::keyClick(editN, Qt::Key_Return);
    selectAllAndType(QStringLiteral("45"));
    QTest::keyClick(editN, Qt::Key_Return);
    EXPECT_EQ(edit1->text(), QStringLiteral("LI"));
    // Leaves only the question about deleting to be counted.
    asker.texts.clear();
    asker.replies = {Reply::Yes};
    child<QAction>(&ed, "MenuVymazatJeden")->trigger();
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Skutečně vymazat linku 045 ?");
    EXPECT_FALSE(db.LINKY.contains("0045"));
    EXPECT_EQ(db.LINKY.count(), 2);

    // four-digit stops
    db.ZASTAVKY.insert("1234", "I\r");
    TFormEd210 stops(kAddress, db, nullptr, asker);
    stops.setStart(EdStops, -1);
    stops.show();
    auto* stopN = child<QLineEdit>(&stops, "EditN");
    stopN->setFocus();
    // A stop number has four digits, so the fifth key is refused and Enter finds record "1234".
    QTest::keyClicks(stopN, QStringLiteral("12345"));
    EXPECT_EQ(stopN->text(), QStringLiteral("1234"));
    QTest::keyClick(stopN, Qt::Key_Return);
    EXPECT_EQ(child<QLineEdit>(&stops, "Edit1")->text(), QStringLiteral("I"));
}

// A key the number box's rule refuses (X's among digits in a four-digit destination list, X's in a stop list) that
// Ctrl+Z brings back takes no letter after it, however the letter arrives.
TEST_F(FormEd210Test, AfterUndoBringsARefusedKeyBackTheNumberBoxTakesNoLetter)
{
    PanelDatabase db = makeDatabase();
    // Makes destination numbers four digits long, which a key such as "X1X2" needs.
    db.Config.set(OuterCommand::zC, true);
    db.CILE.insert("X1X2", "IL\r");
    db.ZASTAVKY.insert("XXXX", "I\r");
    const struct Case {
        const char* what;
        int kind;
        const char* key;
    } cases[] = {
        {"destination X1X2", EdDestinations, "X1X2"},
        {"stop XXXX", EdStops, "XXXX"},
    };
    for (const Case& c : cases) {
        TFormEd210 ed(kAddress, db, nullptr, asker);
        // Each kind has its own list, so the start index must come from the list the editor will
        // show.
        ASSERT_TRUE(showActive(ed, c.kind, (c.kind == EdStops ? db.ZASTAVKY : db.CILE).find(c.key))) << c.what;
        auto* editN = child<QLineEdit>(&ed, "EditN");
        ASSERT_EQ(editN->text(), QLatin1String(c.key)) << c.what;
        editN->setFocus();
        editN->end(false);
        // For "X1X2" the text goes to "X1X", then to "5" as the digit replaces the selection, and
        // Ctrl+Z brings "X1X" back. One undo does not restore the deleted last character.
        QTest::keyClick(editN, Qt::Key_Backspace);
        QTest::keyClick(editN, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editN, QStringLiteral("5"));
        QTest::keyClick(editN, Qt::Key_Z, Qt::ControlModifier);
        const QString undone = QString::fromLatin1(c.key).chopped(1);
        ASSERT_EQ(editN->text(), undone) << c.what;
        // The letter now comes in four ways: with Alt, with Meta, from an input method and from
        // the clipboard. One check at the end covers them, as a letter let in by one of them would
        // change the text.
        QTest::keyClick(editN, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(editN, Qt::Key_Q, Qt::MetaModifier);
        // A committed string arrives in an event of its own, with no key press, so a rule that
        // looked at keys alone would not see it.
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("q"));
        QApplication::sendEvent(editN, &composed);
        QApplication::clipboard()->setText(QStringLiteral("a"));
        QTest::keyClick(editN, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(editN->text(), undone) << c.what;
    }
}

// Redoing the deletion of a selected character, or a deletion after which the cursor moved and a digit went in,
// leaves nothing selected and the cursor inside the text: a refused key leaves the number box as it was, the next
// digit goes in at the cursor and ULOŽ stores the number the user typed.
TEST_F(FormEd210Test, AfterRedoTheNumberBoxEditsAtTheCursor)
{
    PanelDatabase db = makeDatabase();
    db.ZASTAVKY.insert("1234", "I\r");
    db.ZASTAVKY.insert("XXXX", "I\r");
    // Deletes the last character as a selection: Shift+Left marks the 4 of 1234 and Backspace
    // leaves 123.
    const auto selectedDeleted = [](QLineEdit* n) {
        QTest::keyClick(n, Qt::Key_End);
        QTest::keyClick(n, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(n, Qt::Key_Backspace);
    };
    // Returns an edit that takes two undos: the last character is deleted, the cursor goes away
    // and comes back, and a 5 is typed, so 1234 becomes 123 and then 1235. The keys are captured
    // by value because the returned function runs after this call has ended.
    const auto movedBetween = [](Qt::Key there, Qt::Key back) {
        return [=](QLineEdit* n) {
            QTest::keyClick(n, Qt::Key_End);
            QTest::keyClick(n, Qt::Key_Backspace);
            QTest::keyClick(n, there);
            QTest::keyClick(n, back);
            QTest::keyClicks(n, QStringLiteral("5"));
        };
    };
    const auto ctrlShiftZ = [](QLineEdit* n) {
        QTest::keyClick(n, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    };
    const auto ctrlY = [](QLineEdit* n) { QTest::keyClick(n, Qt::Key_Y, Qt::ControlModifier); };
    // The edit and the redo are std::function members because the lambdas stored in them have
    // different types.
    const struct Case {
        const char* what;
        const char* key;
        std::function<void(QLineEdit*)> edit;
        int undos; // back to the key
        std::function<void(QLineEdit*)> redo;
    } cases[] = {
        {"stop 1234, Ctrl+Shift+Z", "1234", selectedDeleted, 1, ctrlShiftZ},
        {"stop 1234, Ctrl+Y", "1234", selectedDeleted, 1, ctrlY},
        {"stop XXXX, Ctrl+Shift+Z", "XXXX", selectedDeleted, 1, ctrlShiftZ},
        {"stop 1234, Home and End between edits, Ctrl+Shift+Z", "1234", movedBetween(Qt::Key_Home, Qt::Key_End), 2,
         ctrlShiftZ},
        {"stop 1234, Home and End between edits, Ctrl+Y", "1234", movedBetween(Qt::Key_Home, Qt::Key_End), 2, ctrlY},
        {"stop 1234, Left and Right between edits, Ctrl+Shift+Z", "1234", movedBetween(Qt::Key_Left, Qt::Key_Right),
         2, ctrlShiftZ},
    };
    for (const Case& c : cases) {
        // A new editor for each case, so no undo steps are left over from the one before; the
        // database is shared.
        TFormEd210 ed(kAddress, db, nullptr, asker);
        ASSERT_TRUE(showActive(ed, EdStops, db.ZASTAVKY.find(c.key))) << c.what;
        auto* editN = child<QLineEdit>(&ed, "EditN");
        ASSERT_EQ(editN->text(), QLatin1String(c.key)) << c.what;
        editN->setFocus();
        c.edit(editN);
        const QString redone = QString::fromLatin1(c.key).chopped(1);
        for (int i = 0; i < c.undos; ++i)
            QTest::keyClick(editN, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(editN->text(), QLatin1String(c.key)) << c.what;
        // A single redo repeats only the deletion. In the cases with two undos the typed 5 stays
        // undone, so the text is the key without its last character there too.
        c.redo(editN);
        ASSERT_EQ(editN->text(), redone) << c.what;
        // A cursor beyond the end of the shortened text would misplace the next digit.
        EXPECT_LE(editN->cursorPosition(), redone.size()) << c.what;
        QTest::keyClick(editN, Qt::Key_Q, Qt::AltModifier);
        EXPECT_EQ(editN->text(), redone) << c.what;
        // "XXX" ends here; what follows checks a number made of digits only.
        if (redone != QLatin1String("123"))
            continue;
        // The redo must leave the cursor behind the 3, with nothing selected: then the 5 completes
        // 123 to 1235 and replaces no digit.
        QTest::keyClicks(editN, QStringLiteral("5"));
        EXPECT_EQ(editN->text(), QStringLiteral("1235")) << c.what;
        QTest::keyClick(editN, Qt::Key_Return);
        EXPECT_EQ(editN->text(), QStringLiteral("1235")) << c.what;
        auto* edit1 = child<QLineEdit>(&ed, "Edit1");
        edit1->setFocus();
        QTest::keyClicks(edit1, QStringLiteral("L"));
        QTest::mouseClick(child<QPushButton>(&ed, "ButtonULOZ"), Qt::LeftButton);
        EXPECT_TRUE(db.ZASTAVKY.contains("1235")) << c.what;
        // These are three-digit numbers padded to four, as a misplaced or lost digit would give:
        // "0123" is 123 without the 5.
        EXPECT_FALSE(db.ZASTAVKY.contains("0152") || db.ZASTAVKY.contains("0112") || db.ZASTAVKY.contains("0123"))
            << c.what;
        // Takes the new stop out again, so the next case finds the same list and "1235" can only
        // come from its own store.
        db.ZASTAVKY.remove(db.ZASTAVKY.find("1235"));
    }
}
