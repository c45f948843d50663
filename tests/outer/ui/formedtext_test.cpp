/*
 * Drives the text editor windows for lines, destinations and stops with key and mouse events and
 * checks what reaches the main window and its database. The fixture writes a small panel image,
 * opens it through the main window's menu handler and connects the editors, so each test starts
 * from the same records. A typed record goes from the edit boxes into the database list when it is
 * stored, and the main window's picker then has to show it. A switch of records in the picker goes
 * the other way and first stores what is still pending in the editor.
 */
#include "outer/ui/formedtext.h"

#include "common/ui/mnemogrid.h"
#include "common/ui/recordpicker.h"
#include "outer/core/panelimage.h"
#include "outer/ui/formmain.h"
#include "support/dotfont.h"
#include "support/mapstore.h"
#include "support/modal.h"
#include "support/printdialog.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;
using kezo::test::glyphOf;

namespace {

// An image with line 011, destinations 001 and 002 (three-digit), stop 0002; font 0 has A, B, K, O and the digits
// 1 and 2.
void fillDatabase(PanelDatabase& db)
{
    TOuterPanelConfig& c = db.Config;
    c.DisplayType = DisplayLineDestinationStop;
    c.PanelHeight = 17;
    c.PanelLength = 80;
    // The numbers are the bottom, top, left and right edges, counted from zero. The line takes all
    // 17 rows of columns 0 to 19; to its right the destination has rows 8 to 16 and the stop rows
    // 0 to 7.
    c.LineWindow = {0, 16, 0, 19};
    c.DestWindow = {8, 16, 20, 79};
    c.StopWindow = {0, 7, 20, 79};
    c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 1, 5};
    // The record texts in the tests are spelled with A, B, K and O, so their letters have a glyph
    // in font 0, which the presets above select.
    db.Fonts.setGlyph(0, '1', glyphOf({"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}));
    db.Fonts.setGlyph(0, '2', glyphOf({".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}));
    db.Fonts.setGlyph(0, 'A', glyphOf({".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}));
    db.Fonts.setGlyph(0, 'B', glyphOf({"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}));
    db.Fonts.setGlyph(0, 'K', glyphOf({"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}));
    db.Fonts.setGlyph(0, 'O', glyphOf({".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}));
    // Keys have four characters for every kind, even where the picker shows three digits. The
    // closing \r is what the mnemo grid spells as CR, and a record without it is refused by the
    // store.
    db.LINKY.insert("0011", "11\r");
    db.CILE.insert("0001", "KO\r");
    db.CILE.insert("0002", "OK\r");
    db.ZASTAVKY.insert("0002", "OK\r");
}

struct KindCase {
    const char* name;
    ItemKind kind;
    // Object name of the editor window; the screenshot's file name is built from it as well.
    const char* form;
    const char* typed;  // number typed into the box
    const char* picker; // the picker's text of it
    const char* key;
};

// Holds a main window with an opened image and the editor windows attached to it. The editors are
// built on the main window, so it has to exist first and must not outlive its link to them.
class EditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto db = std::make_unique<PanelDatabase>();
        fillDatabase(*db);
        const QString image = dir.filePath(QStringLiteral("panel.hex"));
        // The records are written to a file and read back by the main window, so the tests work on
        // data that went through both the image writer and the reader.
        ASSERT_TRUE(WritePanelImage(*db, image.toStdString(), ImageContainer::IntelHex, asker));
        w = std::make_unique<TFormMAIN>(nullptr, &settings);
        w->setAsker(&asker);
        // The editors take the main window by reference, and the main window gets only a raw
        // pointer back. This unique_ptr remains the owner.
        editors = std::make_unique<TextEditorWindows>(*w);
        w->setTextEditors(editors.get());
        // Stands in for the file dialog: it fills in the path and the filter and returns true for
        // an accepted choice. The path is captured by value because the callback is still used
        // after SetUp has returned, when a test reopens the file.
        w->setOpenDialog([image](QString& file, int& filter) {
            file = image;
            filter = 1;
            return true;
        });
        w->show();
        w->MenuOtevriClick();
        // A refused or failed opening would leave another name here, and the fatal check then
        // keeps the test body from running on an empty database.
        ASSERT_EQ(w->FileName, image);
    }
    void TearDown() override
    {
        // The main window must forget the editors before they are destroyed, or it would be left
        // with a dangling pointer while it is being torn down itself.
        w->setTextEditors(nullptr);
        editors.reset();
    }
    // Finds a control by its object name. The check is EXPECT and not ASSERT because googletest's
    // fatal macros work only in functions returning void; the failure message carries the name
    // that was not found.
    template <typename T>
    T* child(TFormEdText& e, const char* name)
    {
        T* c = e.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Shows the editor as the main window's menu does.
    TFormEdText& show(ItemKind kind)
    {
        editors->ShowEditor(kind);
        TFormEdText& e = editors->editor(kind);
        // Sent directly to the window, so the editor's handling of activation runs whether or not
        // the windowing system really makes it the active window.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&e, &activate);
        return e;
    }

    QTemporaryDir dir;
    // The settings and the asker are declared before the main window, which is given their
    // addresses. Members are destroyed in reverse order, so both are still there when the window
    // goes.
    test::MapStore settings;
    test::ScriptedAsker asker;
    std::unique_ptr<TFormMAIN> w;
    std::unique_ptr<TextEditorWindows> editors;
};

class EditorWindowKinds : public EditorWindowTest, public ::testing::WithParamInterface<KindCase> {};

} // namespace

TEST_P(EditorWindowKinds, TypedTextIsStoredAndFoundInTheMainWindowsPicker)
{
    const KindCase& k = GetParam();
    TFormEdText& e = show(k.kind);
    EXPECT_EQ(e.objectName(), QString::fromLatin1(k.form));
    EXPECT_FALSE(e.isModal());
    EXPECT_TRUE(e.isVisible());
    QTest::mouseClick(child<QPushButton>(e, "ButtonNOVY"), Qt::LeftButton);
    // The number box takes the 7 and refuses the letter, which the next check shows.
    QTest::keyClicks(child<QLineEdit>(e, "EditN"), QStringLiteral("7a"));
    EXPECT_EQ(child<QLineEdit>(e, "EditN")->text(), QStringLiteral("7"));
    QTest::keyClicks(child<QLineEdit>(e, "Edit1"), QStringLiteral("AB"));
    // Typing alone marks the record as changed and already gives the mnemo grid its single row;
    // nothing has been stored so far.
    EXPECT_TRUE(editors->Modified(k.kind));
    EXPECT_EQ(child<MnemoGrid>(e, "StringGrid1")->rows().size(), 1);
    // Storing clears the editor's own mark and sets the main window's, since the change now sits
    // in the database but not yet in the file. The number box is rewritten in full width, from 7
    // to 007 or 0007.
    QTest::mouseClick(child<QPushButton>(e, "ButtonULOZ"), Qt::LeftButton);
    EXPECT_FALSE(editors->Modified(k.kind));
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(child<QLineEdit>(e, "EditN")->text(), QString::fromLatin1(k.picker));

    // the picker holds the same keys as the list, in the same order, and shows the stored one
    QComboBox* combo = w->combo(k.kind);
    const ItemList& list = itemList(w->database(), k.kind);
    // Fatal, because from here on one index is used for both the picker and the list.
    ASSERT_EQ(combo->count(), list.count());
    const int at = combo->findText(QString::fromLatin1(k.picker));
    ASSERT_GE(at, 0);
    EXPECT_EQ(list.key(at), k.key);
    EXPECT_EQ(combo->currentIndex(), at);
    // current() gives the record's number and not its place in the list: it is 7 for all three
    // kinds, although the place differs.
    EXPECT_EQ(w->current(k.kind), 7);
    // The status fields are indexed by the numeric value of the kind, so their order has to match
    // that of the enumeration.
    EXPECT_EQ(w->StatusPanel[size_t(k.kind)]->text(), QString::number(list.count()));
    test::saveShot(e, QStringLiteral("gkezo0-") + QString::fromLatin1(k.form));

    // chosen in the picker again after another record, the editor shows it
    w->selectEntry(k.kind, at == 0 ? 1 : 0);
    EXPECT_NE(child<QLineEdit>(e, "Edit1")->text(), QStringLiteral("AB"));
    w->selectEntry(k.kind, at);
    EXPECT_EQ(child<QLineEdit>(e, "Edit1")->text(), QStringLiteral("AB"));
    EXPECT_EQ(child<QLineEdit>(e, "EditN")->text(), QString::fromLatin1(k.picker));

    // Escape hides it; the record stays
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_FALSE(e.isVisible());
}

// The lambda takes the test's suffix from the case's name, which googletest wants unique and free
// of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Editors, EditorWindowKinds,
    ::testing::Values(KindCase{"Stops", ItemKind::Stops, "FormEdZAST", "7", "0007", "0007"},
                      KindCase{"Destinations", ItemKind::Destinations, "FormEdCIL", "7", "007", "0007"},
                      KindCase{"Lines", ItemKind::Lines, "FormEdLINKA", "7", "007", "0007"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorWindowTest, AMnemoErrorMetByTheStoreBeforeASwitchKeepsThePickerAndShowsTheEditor)
{
    // With this set, the switch below tries to store the changed record without asking the user
    // first.
    w->database().SaveWithoutConfirm = true;
    w->selectEntry(ItemKind::Destinations, 0);
    TFormEdText& e = show(ItemKind::Destinations);
    ASSERT_EQ(child<QLineEdit>(e, "EditN")->text(), QStringLiteral("001"));
    child<QTabWidget>(e, "PageControl1")->setCurrentIndex(1);
    auto* grid = child<MnemoGrid>(e, "StringGrid1");
    // The row ends in z where the closing CR is expected. The text goes straight into the cell,
    // and the editor still has to notice the change, as the check after it shows.
    grid->item(0, 1)->setText(QStringLiteral(" 'KO' z"));
    ASSERT_TRUE(editors->Modified(ItemKind::Destinations));
    // Hiding the editor neither stores nor drops the pending change, so the switch further down
    // meets it while the window is out of sight.
    QTest::keyClick(&e, Qt::Key_Escape);
    ASSERT_FALSE(e.isVisible());

    // Emptied so that the message read below can only come from the refused switch.
    asker.texts.clear();
    w->selectEntry(ItemKind::Destinations, 1);
    EXPECT_EQ(w->combo(ItemKind::Destinations)->currentIndex(), 0); // the switch is refused
    EXPECT_EQ(w->database().CILE.data(0), "KO\r");                 // nothing stored
    // The editor may come up only after selectEntry has returned, so the events get a chance to
    // run before its visibility is checked.
    kezo::test::waitUntil([&] { return e.isVisible(); });
    EXPECT_TRUE(e.isVisible());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&e, &activate);
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Syntaktická chyba v mnemo jazyce: \rChybí koncové CR");
    EXPECT_TRUE(e.isVisible()); // its own message box does not hide it

    // mended, the next switch stores it first
    grid->item(0, 1)->setText(QStringLiteral(" 'KO' CR"));
    // The same call as the refused one above: once the CR is back, the pending record is stored
    // and the picker moves on to 002.
    w->selectEntry(ItemKind::Destinations, 1);
    EXPECT_EQ(w->combo(ItemKind::Destinations)->currentIndex(), 1);
    EXPECT_EQ(child<QLineEdit>(e, "EditN")->text(), QStringLiteral("002"));

    // a new record stored before the switch sorts before the chosen one: the chosen one is shown
    QTest::mouseClick(child<QPushButton>(e, "ButtonNOVY"), Qt::LeftButton);
    // A typed 0 is stored under 0000, which sorts in front of 0001 and moves the existing records
    // down by one.
    QTest::keyClicks(child<QLineEdit>(e, "EditN"), QStringLiteral("0"));
    QTest::keyClicks(child<QLineEdit>(e, "Edit1"), QStringLiteral("AB"));
    w->selectEntry(ItemKind::Destinations, 1); // 002
    // When index 1 was asked for it meant 002. After the store the list is 0000, 0001, 0002 and
    // index 1 has become 001, so the switch has to follow the chosen record and not the old index.
    EXPECT_EQ(w->database().CILE.key(0), "0000");
    EXPECT_EQ(w->combo(ItemKind::Destinations)->currentText(), QStringLiteral("002"));
    EXPECT_EQ(child<QLineEdit>(e, "EditN")->text(), QStringLiteral("002"));
    EXPECT_EQ(w->current(ItemKind::Destinations), 2);
}

TEST_F(EditorWindowTest, StoredRecordsSurviveSavingAndReopening)
{
    // Number 5 is new in all three lists, so each editor adds a record and none replaces one from
    // the fixture.
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops}) {
        TFormEdText& e = show(k);
        QTest::mouseClick(child<QPushButton>(e, "ButtonNOVY"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(e, "EditN"), QStringLiteral("5"));
        QTest::keyClicks(child<QLineEdit>(e, "Edit1"), QStringLiteral("BA"));
        QTest::mouseClick(child<QPushButton>(e, "ButtonULOZ"), Qt::LeftButton);
        QTest::keyClick(&e, Qt::Key_Escape);
    }
    // A copy and not a reference, because closing the file empties the main window's database.
    const PanelDatabase before = w->database();
    ASSERT_TRUE(w->Save());
    w->MenuZavritClick();
    // Shows that the old lists are really gone, so the comparison below sees only what was read
    // back from the file.
    EXPECT_TRUE(w->database().CILE.empty());
    w->MenuOtevriClick();
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops}) {
        // itemList is called with a non-const database here, hence the cast; the copy is only
        // read.
        EXPECT_EQ(itemList(w->database(), k), itemList(const_cast<PanelDatabase&>(before), k));
        // find returns a negative index for a missing key, so zero or more means the record is
        // there.
        EXPECT_GE(itemList(w->database(), k).find("0005"), 0);
    }
}

TEST_F(EditorWindowTest, NumberBoxTakesOnlyWhatItsFilterAllowsAndTheStartDestinationIsLast)
{
    TFormEdText& e = show(ItemKind::Destinations);
    QTest::mouseClick(child<QPushButton>(e, "ButtonNOVY"), Qt::LeftButton);
    auto* n = child<QLineEdit>(e, "EditN");
    // Destinations have three digits in the fixture's image, and the box limits its length to
    // match.
    EXPECT_EQ(n->maxLength(), 3);
    // several digits; select all and type over them; Backspace
    QTest::keyClicks(n, QStringLiteral("12"));
    EXPECT_EQ(n->text(), QStringLiteral("12"));
    QTest::keyClick(n, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(n, QStringLiteral("345"));
    EXPECT_EQ(n->text(), QStringLiteral("345"));
    // Shift+Left selects only the 5 at the end, so the 6 replaces it and 345 becomes 346.
    QTest::keyClick(n, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClicks(n, QStringLiteral("6"));
    EXPECT_EQ(n->text(), QStringLiteral("346"));
    QTest::keyClick(n, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(n, Qt::Key_Backspace);
    EXPECT_EQ(n->text(), QString());
    // A text with one bad character is refused as a whole: the box stays empty and does not keep
    // the 1 or the 12.
    n->insert(QStringLiteral("1a2")); // pasted text goes through the validator
    EXPECT_EQ(n->text(), QString());
    // The x is turned into a capital, and after an X no digit is accepted, so the 1 is dropped.
    QTest::keyClicks(n, QStringLiteral("x1"));
    EXPECT_EQ(n->text(), QStringLiteral("X"));
    QTest::keyClicks(child<QLineEdit>(e, "Edit1"), QStringLiteral("AB"));
    QTest::mouseClick(child<QPushButton>(e, "ButtonULOZ"), Qt::LeftButton);
    // Storing fills the single X up to the three places of a destination number.
    EXPECT_EQ(n->text(), QStringLiteral("XXX"));
    QComboBox* combo = w->combo(ItemKind::Destinations);
    // The start destination sorts behind all the numbered ones, so the last entry is the one just
    // stored and also the one selected.
    EXPECT_EQ(combo->itemText(combo->count() - 1), QStringLiteral("XXX"));
    EXPECT_EQ(combo->currentIndex(), combo->count() - 1);
    // The start destination has no digits of its own; its number is given as 1000, just above the
    // three-digit range.
    EXPECT_EQ(w->current(ItemKind::Destinations), 1000);
    EXPECT_TRUE(w->EquivalentsModified);
}

// Redoing a digit typed over a selected one, or a digit typed after the cursor moved, leaves nothing selected and
// the cursor inside the text: a refused key leaves the number box as it was, the next digit goes in at the cursor
// and ULOŽ stores the number the user typed.
TEST_F(EditorWindowTest, AfterRedoTheNumberBoxEditsAtTheCursor)
{
    TFormEdText& e = show(ItemKind::Destinations);
    auto* n = child<QLineEdit>(e, "EditN");
    // A way of typing into the number box, how many undo steps take it back, and the text expected
    // after those undos and after one redo.
    const struct Edit {
        const char* what;
        std::function<void()> keys; // in a new destination
        int undos;
        QString undone;
        QString redone;
    } edits[] = {
        {"6 typed over the selected 2",
         [n] {
             // 12 is typed, Shift+Left selects the 2 and the 6 replaces it. One undo brings back
             // 12 and the redo gives 16 again.
             QTest::keyClicks(n, QStringLiteral("12"));
             QTest::keyClick(n, Qt::Key_End);
             QTest::keyClick(n, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClicks(n, QStringLiteral("6"));
         },
         1, QStringLiteral("12"), QStringLiteral("16")},
        {"1, Home and End, 2",
         [n] {
             // Moving the cursor between the digits splits the typing into two undo steps. Two
             // undos therefore empty the box, and a single redo brings back only the 1.
             QTest::keyClicks(n, QStringLiteral("1"));
             QTest::keyClick(n, Qt::Key_Home);
             QTest::keyClick(n, Qt::Key_End);
             QTest::keyClicks(n, QStringLiteral("2"));
         },
         2, QString(), QStringLiteral("1")},
    };
    // Each way of typing is run with both redo shortcuts, four rounds in all on the same window,
    // so every round has to leave the list as it found it.
    for (const Edit& edit : edits)
        for (const Qt::Key redo : {Qt::Key_Z, Qt::Key_Y}) {
            const std::string what = std::string(edit.what) + (redo == Qt::Key_Z ? ", Ctrl+Shift+Z" : ", Ctrl+Y");
            const Qt::KeyboardModifiers redoModifiers =
                redo == Qt::Key_Z ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
            // A new record clears what the previous round left in the number box and the text.
            QTest::mouseClick(child<QPushButton>(e, "ButtonNOVY"), Qt::LeftButton);
            edit.keys();
            for (int i = 0; i < edit.undos; ++i)
                QTest::keyClick(n, Qt::Key_Z, Qt::ControlModifier);
            ASSERT_EQ(n->text(), edit.undone) << what;
            QTest::keyClick(n, redo, redoModifiers);
            ASSERT_EQ(n->text(), edit.redone) << what;
            // A key that the box refuses right after the redo. It must not delete or replace
            // anything, which a leftover selection could cause.
            QTest::keyClick(n, Qt::Key_Q, Qt::AltModifier);
            EXPECT_EQ(n->text(), edit.redone) << what;
            QTest::keyClicks(n, QStringLiteral("7"));
            // The 7 goes in behind the redone text, so 16 becomes 167 and 1 becomes 17.
            const QString typed = edit.redone + QLatin1Char('7');
            EXPECT_EQ(n->text(), typed) << what;
            QTest::keyClicks(child<QLineEdit>(e, "Edit1"), QStringLiteral("AB"));
            QTest::mouseClick(child<QPushButton>(e, "ButtonULOZ"), Qt::LeftButton);
            // googletest evaluates the streamed part only when the check fails, so front() is
            // never called on an empty list.
            EXPECT_TRUE(asker.texts.empty()) << what << ": " << asker.texts.front();
            // Filled with zeros to the four characters of a key: 167 is looked up as 0167 and 17
            // as 0017.
            const std::string stored = QStringLiteral("%1").arg(typed, 4, QLatin1Char('0')).toStdString();
            EXPECT_GE(w->database().CILE.find(stored), 0) << what;
            EXPECT_LT(w->database().CILE.find("0101"), 0) << what;
            // Taken out again because the next round stores the same number with the other
            // shortcut and must not meet an existing record.
            w->database().CILE.remove(w->database().CILE.find(stored));
        }
}

// Switched to four-digit destinations through the configuration dialog, the destination editor numbers with four
// digits: opened after the switch, or open before it.
class FourDigitSwitch : public EditorWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FourDigitSwitch, TheDestinationEditorTakesFourDigitsAfterTheConfigurationSwitchesToThem)
{
    const bool openBefore = GetParam();
    // editor() hands out the window without showing it, so the case that opens it later starts
    // with a hidden editor.
    TFormEdText& e = editors->editor(ItemKind::Destinations);
    auto* n = child<QLineEdit>(e, "EditN");
    // Opens the editor by its menu action and waits until it is the active window. The fatal check
    // inside leaves only the lambda and not the test.
    const auto openEditor = [&] {
        w->findChild<QAction*>(QStringLiteral("MenuEdCIL"))->trigger();
        ASSERT_TRUE(kezo::test::waitActive(&e));
    };
    if (openBefore) {
        openEditor();
        QTest::mouseClick(child<QPushButton>(e, "ButtonNOVY"), Qt::LeftButton);
        QTest::keyClicks(n, QStringLiteral("1234"));
        EXPECT_EQ(n->text(), QStringLiteral("123")) << "three digits before the switch";
    }

    bool set = false;
    // Must be registered before the action is triggered: the dialog is modal, and trigger()
    // returns only after this handler has closed it.
    test::onModal(QStringLiteral("FormKONF"), [&set](QWidget* k) {
        auto* zc = k->findChild<QCheckBox*>(QStringLiteral("CheckBox_zC"));
        // click() toggles the box, so it is used only when four digits are not chosen yet.
        if (!zc->isChecked())
            zc->click();
        QTest::mouseClick(k->findChild<QPushButton*>(QStringLiteral("ButtonNASTAV")), Qt::LeftButton);
        set = true;
    });
    w->findChild<QAction*>(QStringLiteral("MenuKonfig"))->trigger();
    // Without this check a dialog that never came up would go unnoticed, as the handler would
    // simply not have run.
    ASSERT_TRUE(set);
    ASSERT_TRUE(asker.texts.empty()) << asker.texts.front();
    ASSERT_TRUE(w->database().Config.fourDigitDestinations());

    // An editor that was open before may or may not have been hidden while the dialog was up; the
    // menu is used only if it is not visible now.
    if (!e.isVisible())
        openEditor();
    QTest::mouseClick(child<QPushButton>(e, "ButtonNOVY"), Qt::LeftButton);
    n->setFocus();
    QTest::keyClicks(n, QStringLiteral("1234"));
    EXPECT_EQ(n->text(), QStringLiteral("1234"));
    QTest::keyClick(n, Qt::Key_Return);
    QTest::keyClicks(child<QLineEdit>(e, "Edit1"), QStringLiteral("AB"));
    QTest::mouseClick(child<QPushButton>(e, "ButtonULOZ"), Qt::LeftButton);
    const ItemList& cile = w->database().CILE;
    // The whole number is the key. With the old width the box would have taken 123, and the record
    // would have ended up under 0123.
    EXPECT_GE(cile.find("1234"), 0);
    EXPECT_LT(cile.find("0123"), 0);
    EXPECT_EQ(n->text(), QStringLiteral("1234"));
    EXPECT_EQ(w->combo(ItemKind::Destinations)->currentText(), QStringLiteral("1234"));
}

INSTANTIATE_TEST_SUITE_P(Editor, FourDigitSwitch, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenBefore" : "OpenedAfter"; });

TEST_F(EditorWindowTest, TwoRowsTheMnemoGridAndTheDemonstration)
{
    // "w" from firmware 2.15 on
    w->database().Config.FwVersion = Fw213;
    // The editor is shown anew for each version, because the button has to follow the firmware
    // version found at that time.
    EXPECT_FALSE(child<QWidget>(show(ItemKind::Destinations), "SpeedButtonW")->isVisible());
    w->database().Config.FwVersion = Fw215;
    TFormEdText& e = show(ItemKind::Destinations);
    EXPECT_TRUE(child<QWidget>(e, "SpeedButtonW")->isVisible());
    // the block button shows the picture of the side the configuration chose
    auto* blok = child<QToolButton>(e, "SpeedButtonBLOK");
    e.SetBlokGlyph(true);
    EXPECT_EQ(blok->property("glyph").toString(), QStringLiteral("C_TO_LEFT"));
    EXPECT_FALSE(blok->icon().isNull());
    e.SetBlokGlyph(false);
    EXPECT_EQ(blok->property("glyph").toString(), QStringLiteral("C_TO_RIGHT"));
    QTest::mouseClick(child<QPushButton>(e, "ButtonNOVY"), Qt::LeftButton);
    QTest::keyClicks(child<QLineEdit>(e, "EditN"), QStringLiteral("9"));
    auto* edit1 = child<QLineEdit>(e, "Edit1");
    QTest::keyClicks(edit1, QStringLiteral("AB KO"));
    // Selects the two characters from position 3, which are KO. Choosing two rows moves the
    // selection to the second edit, and the space in front of it disappears from the first.
    edit1->setSelection(3, 2);
    QTest::mouseClick(child<QWidget>(e, "RadioButton2"), Qt::LeftButton);
    EXPECT_EQ(edit1->text(), QStringLiteral("AB"));
    EXPECT_EQ(child<QLineEdit>(e, "Edit2")->text(), QStringLiteral("KO"));
    EXPECT_TRUE(child<QLineEdit>(e, "Edit2")->isVisible());
    test::saveShot(e, QStringLiteral("gkezo0-FormEdCIL-two-rows"));

    child<QTabWidget>(e, "PageControl1")->setCurrentIndex(1);
    auto* grid = child<MnemoGrid>(e, "StringGrid1");
    const int rows = grid->rowCount();
    ASSERT_GE(rows, 1);
    // The cursor is put in the last row, so that each Return adds a row at the end: the count
    // grows by two and the mark lands on the last index, rows + 1.
    grid->setCurrentCell(rows - 1, 1);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->rowCount(), rows + 2);
    EXPECT_EQ(grid->markedRow(), rows + 1);
    auto* demo = child<QPushButton>(e, "ButtonUKAZKA");
    ASSERT_TRUE(demo->isVisibleTo(&e));
    test::saveShot(e, QStringLiteral("gkezo0-FormEdCIL-mnemo"));
    // While the demonstration runs, the same button stops it, and storing and numbering are locked
    // so that the record cannot change underneath.
    QTest::mouseClick(demo, Qt::LeftButton);
    EXPECT_EQ(demo->text(), QStringLiteral("STOP"));
    EXPECT_FALSE(child<QPushButton>(e, "ButtonULOZ")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(e, "EditN")->isEnabled());
    EXPECT_FALSE(w->preview().DestState.EditorView);

    // another window of the program becomes active: the demonstration stops and the editor hides
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent by hand like the activation, so no second window has to take the focus.
    QApplication::sendEvent(&e, &deactivate);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(demo->text(), QStringLiteral("UKÁZKA"));
    EXPECT_TRUE(child<QPushButton>(e, "ButtonULOZ")->isEnabled());
    // rows removed by the grid's keys are stored as shown: the first row goes, the second stays
    grid->setMarkedRow(0);
    // Removes the marked row, the one with AB; the KO row moves up and is all that may be stored.
    grid->applyRowKey(MnemoGrid::RowKey::Remove);
    EXPECT_TRUE(editors->StoreRecord(ItemKind::Destinations));
    const int at = w->database().CILE.find("0009");
    ASSERT_GE(at, 0);
    const std::string data = w->database().CILE.data(at);
    // No line feed and no AB are left in the record, so it now has a single row with the text of
    // the former second one.
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 0);
    EXPECT_NE(data.find("KO"), std::string::npos);
    EXPECT_EQ(data.find("AB"), std::string::npos);
}

TEST_F(EditorWindowTest, ImportsAskThroughTheEditorsConfirmReplace)
{
    TFormEdText& lines = editors->editor(ItemKind::Lines);
    auto* af = child<QCheckBox>(lines, "CheckBoxAF");
    // A cleared form has the autoformat box checked. beginImport has to uncheck it, so the
    // starting state is made certain first.
    editors->ClearForm(ItemKind::Lines);
    ASSERT_TRUE(af->isChecked());
    editors->beginImport(ItemKind::Lines);
    EXPECT_FALSE(af->isChecked());
    EXPECT_TRUE(editors->ConfirmReplace(ItemKind::Lines, "0012", true)); // not there: no question
    // With false as the last argument an existing record is kept and nobody is asked; the result
    // alone tells the import to leave it out.
    EXPECT_FALSE(editors->ConfirmReplace(ItemKind::Lines, "0011", false));
    EXPECT_TRUE(asker.texts.empty());
    // The reply is queued before the call because the scripted asker answers at once.
    asker.overwriteReplies = {OverwriteReply::OverwriteAll};
    EXPECT_TRUE(editors->ConfirmReplace(ItemKind::Lines, "0011", true));
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Linka 011 již existuje! \rPřepsat ji?");
    // Agreeing already removes the old record. The import can then insert its own under the free
    // key, and the picker has to be shortened in the same step.
    EXPECT_FALSE(w->database().LINKY.contains("0011"));
    EXPECT_EQ(w->combo(ItemKind::Lines)->count(), 0); // the picker follows its list

    // the destinations' question names the key as the three-digit picker shows it; Storno stops the import
    asker.overwriteReplies = {OverwriteReply::Storno};
    // Storno answers no for this record, which stays, and also raises the stop mark that ends the
    // rest of the import.
    EXPECT_FALSE(editors->ConfirmReplace(ItemKind::Destinations, "0002", true));
    EXPECT_EQ(asker.texts.back(), "Cíl 002 již existuje! \rPřepsat ho?");
    EXPECT_TRUE(w->progressHost().StopImport);
    EXPECT_TRUE(w->database().CILE.contains("0002"));
}

TEST_F(EditorWindowTest, TiskOfEachEditorPrintsItsTexts)
{
    const QString pdf = dir.filePath(QStringLiteral("texts.pdf"));
    w->setPdfFileNameAsker([&](QWidget*) { return pdf; });
    // The heading is the section title expected in front of the file name, and the label is the
    // record's number at the width of its picker.
    const struct {
        ItemKind kind;
        const char* heading;
        const char* label;
    } cases[] = {{ItemKind::Lines, "[linky]", "011"}, {ItemKind::Destinations, "[cíle]", "002"},
                 {ItemKind::Stops, "[zastávky]", "0002"}};
    for (const auto& c : cases) {
        TFormEdText& e = show(c.kind);
        ASSERT_TRUE(e.MenuTisk->isEnabled()) << c.heading;
        // The three editors print to the same path, so the old file is removed to make its
        // existence prove this round's print.
        QFile::remove(pdf);
        // Queued before the trigger, since the print dialog is modal and has to be answered while
        // the action is still running.
        test::answerPrintDialog(w->printDialog(), {}, {}, false);
        e.MenuTisk->trigger();
        ASSERT_TRUE(QFile::exists(pdf)) << c.heading;
        const auto content = test::readPdf(pdf);
        // Reading the text back needs an external tool. Without it the rest of the test is
        // skipped, after the check that a file was printed.
        if (!content.available)
            GTEST_SKIP() << "poppler-utils not installed";
        ASSERT_FALSE(content.pageTexts.empty());
        // Runs of spaces and line breaks are folded into single spaces, so the place where the
        // printed heading wraps does not matter.
        const QString text = content.pageTexts[0].simplified();
        const QString heading = test::pdfText(QString::fromUtf8(c.heading) + QLatin1Char(' ') + w->FileName);
        EXPECT_TRUE(text.contains(heading)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.label))) << c.heading;
    }
}
