/*
 * Tests the item editors, mainly the stop editor, by sending key, mouse and window events and then
 * reading the item list, the host's modified flag and the recorded questions. Typed text passes
 * from the edit box or the MNEMO grid through the store button into the list, and back when a
 * number is looked up. A parameterised suite repeats the basic round for lines, destinations and
 * special information. The last tests concern the number box, whose rule on digits and X must hold
 * for any kind of input, including undo and redo.
 */
#include "inner/ui/formedzast.h"

#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Taking int lets values such as 0xE3 stand beside character literals without a narrowing error,
// and avoids hexadecimal escapes that would swallow a following letter.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// Remembers whether the editor counted its dialog as open while a question was asked.
class WatchingAsker : public test::ScriptedAsker {
public:
    // Filled in by the fixture's SetUp; while it is empty, each question is recorded as asked with
    // no dialog open.
    std::function<bool()> dialogOpen;
    // Runs while the question counts as open, before the reply is returned, so a test can act in
    // the middle of it.
    std::function<void()> onAsk;
    std::vector<bool> openDuringAsk;
    Reply ask(std::string_view text, Buttons buttons, Severity severity) override
    {
        // Recorded before onAsk runs, so whatever the hook does cannot change the value. Entry i
        // belongs to entry i of texts.
        openDuringAsk.push_back(dialogOpen && dialogOpen());
        if (onAsk)
            onAsk();
        return ScriptedAsker::ask(text, buttons, severity);
    }
};

struct FormEdZAST : testing::Test {
    std::unique_ptr<PanelDatabase> db = [] {
        auto d = std::make_unique<PanelDatabase>();
        d->KeyTable = DefaultKeyTable(PanelFamily::Inner);
        for (int c = 32; c < 256; ++c)
            d->Fonts[3][size_t(c)].reset(3, 7);
        // Only the first row carries a real format. It is what puts E3 B1, shown as f3 m1, in
        // front of a plainly typed text; the other rows are filled with 255.
        for (auto& r : d->AutoformatTable)
            r = {255, 255, 0};
        d->AutoformatTable[0] = {3, 1, 0};
        return d;
    }();
    // Refers to the stop list inside db, so it has to be declared after db and before the form
    // that uses it.
    StandaloneEditorHost host{db->ZASTAVKY, ItemKind::Stops};
    WatchingAsker asker;
    std::unique_ptr<TFormEdZAST> form = std::make_unique<TFormEdZAST>(*db, host, asker);

    template <typename T>
    T* child(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Set here and not at construction, because the asker exists before the form. The function
    // looks the form up when a question is asked.
    void SetUp() override { asker.dialogOpen = [this] { return form->dialogOpen(); }; }
    // Shows the editor as the active window with its number box focused; false when it does not become active.
    bool showActiveAtTheNumberBox()
    {
        // Focus and shortcuts such as Ctrl+A work reliably only in an active window. Callers
        // assert the result, so a desktop that does not activate the window fails here and not at
        // some later key.
        form->show();
        form->activateWindow();
        if (!kezo::test::waitActive(form.get()))
            return false;
        child<QLineEdit>("EditN")->setFocus();
        return true;
    }
    // The unnumbered stop "XXXX" on a panel of type 1, where a typed X is not taken; the editor active at its box.
    const std::string unnumbered = B({0xE3, 0xB1, 'A', 'b', 0x0D});
    bool showActiveWithTheUnnumberedStopOnATypeOnePanel()
    {
        // Set before the record is shown or a key is pressed, since the number box follows the
        // panel type in force at that moment.
        db->PanelType = 1;
        db->ZASTAVKY.insert("XXXX", unnumbered);
        return showActiveAtTheNumberBox();
    }
};

} // namespace

TEST_F(FormEdZAST, TypedStopTextIsStoredUnderItsKey)
{
    form->show();
    // The editor must not block the other windows while it is open.
    EXPECT_FALSE(form->isModal());
    QTest::keyClicks(child<QLineEdit>("Edit1"), QStringLiteral("Ab"));
    EXPECT_TRUE(form->modified());
    QTest::keyClicks(child<QLineEdit>("EditN"), QStringLiteral("5"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    // An entry is the number padded to four digits, two blanks and the bytes: typing 5 gives "0005
    // ". The bytes are E3 B1 from the automatic format, the two letters, and 0D as the closing CR.
    EXPECT_EQ(db->ZASTAVKY.entry(0), "0005  " + B({0xE3, 0xB1, 'A', 'b', 0x0D}));
    EXPECT_EQ(child<QLineEdit>("EditN")->text(), QStringLiteral("0005"));
    // Two separate flags: the form's own one is cleared because nothing is left to store, and the
    // host's is raised because the document now differs from its file.
    EXPECT_FALSE(form->modified());
    EXPECT_TRUE(host.documentModified());
    // the MNEMO grid shows the same record
    auto* grid = child<QTableWidget>("StringGrid1");
    // The grid spells out the bytes of the record: E3 as f3, B1 as m1, 0D as CR.
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral(" f3 m1 'Ab' CR"));
}

TEST_F(FormEdZAST, NumberBoxRefusesXForTypeOnePanels)
{
    db->PanelType = 1;
    auto* n = child<QLineEdit>("EditN");
    QTest::keyClicks(n, QStringLiteral("X1"));
    EXPECT_EQ(n->text(), QStringLiteral("1"));
    n->clear();
    // The rule is looked up at each key, so changing the type takes effect on the open form. On
    // type 0 the small x is accepted and turned into X, while the 1 is refused, because letters
    // and digits do not mix: "xx1" leaves XX.
    db->PanelType = 0;
    QTest::keyClicks(n, QStringLiteral("xx1"));
    EXPECT_EQ(n->text(), QStringLiteral("XX"));
}

TEST_F(FormEdZAST, MnemoSyntaxErrorIsReportedWithItsDialogCounted)
{
    form->show();
    QTest::keyClicks(child<QLineEdit>("EditN"), QStringLiteral("7"));
    auto* pages = child<QTabWidget>("PageControl1");
    pages->setCurrentIndex(1);
    auto* grid = child<QTableWidget>("StringGrid1");
    // The row has no closing CR, which is the error reported. The list must stay empty, so the
    // check has to come before the store.
    grid->item(0, 1)->setText(QStringLiteral(" f3 'A' z"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    EXPECT_TRUE(db->ZASTAVKY.empty());
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Syntaktická chyba v mnemo jazyce: \rChybí koncové CR");
    EXPECT_EQ(asker.openDuringAsk, std::vector<bool>{true});
    // The count must drop again after the answer; otherwise the editor would go on believing that
    // a dialog is open and would not close on deactivation.
    EXPECT_FALSE(form->dialogOpen());

    grid->item(0, 1)->setText(QStringLiteral(" f3 'A' LF"));
    // New rows of a table widget have no items yet, so the second row needs its own one, which the
    // grid then owns. The rows are joined before they are checked: the first may end in LF as long
    // as the last ends in CR.
    grid->setRowCount(2);
    grid->setItem(1, 1, new QTableWidgetItem(QStringLiteral(" 'B' CR")));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE3, 'A', 0x0A, 'B', 0x0D}));
    EXPECT_TRUE(child<QPushButton>("ButtonUKAZKA")->isVisibleTo(form.get()));
}

TEST_F(FormEdZAST, LeavingMnemoAsksWhenTheTextPageCannotHoldIt)
{
    // The line feed makes this a text of two rows, which the text page cannot hold, so the record
    // opens on the MNEMO page.
    form->ShowRecord(3, B({0xE3, 'A', 0x0A, 'B', 0x0D}));
    auto* pages = child<QTabWidget>("PageControl1");
    EXPECT_EQ(pages->currentIndex(), 1);
    // No has to bring the MNEMO page back. One answer is scripted for the one question expected.
    asker.replies = {Reply::No};
    pages->setCurrentIndex(0);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(asker.texts.at(0),
              "Textová editaci poruší některé konstrukce vytvořené v mnemo jazyce\rPřesto přepnout?");
}

TEST_F(FormEdZAST, EquivalentBoxAndDeleteAll)
{
    db->EquivalentsMode = 1;
    form->ShowEquivalent(true);
    form->show();
    QTest::keyClicks(child<QLineEdit>("Edit1"), QStringLiteral("Name"));
    // The equivalent follows the typed text until the user edits it directly. The 2 typed below
    // releases the button, and from then on the box keeps its own value.
    EXPECT_EQ(child<QLineEdit>("EditEKVI")->text(), QStringLiteral("Name"));
    QTest::keyClicks(child<QLineEdit>("EditEKVI"), QStringLiteral("2"));
    EXPECT_FALSE(child<QToolButton>("SpeedButtonEKVI")->isChecked());
    QTest::keyClicks(child<QLineEdit>("EditN"), QStringLiteral("1"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    // The equivalent is placed after the CR that ends the shown text, so the CR also marks where
    // it begins.
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE3, 0xB1, 'N', 'a', 'm', 'e', 0x0D}) + "Name2");

    // The store has already raised the flag. It is lowered here so that the check below tells
    // whether the deletion raises it again.
    host.setDocumentModified(false);
    form->MenuVymazatVsechnyClick();
    EXPECT_TRUE(db->ZASTAVKY.empty());
    EXPECT_TRUE(host.documentModified());
    EXPECT_TRUE(child<QLineEdit>("EditN")->text().isEmpty());
}

TEST_F(FormEdZAST, EscapeAndCloseOnlyHide)
{
    form->show();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    // The form was only hidden, so the same object can be shown once more.
    form->show();
    form->CloseEditor();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormEdZAST, ClosesOnDeactivationButNotWhileItsDialogIsOpen)
{
    db->ZASTAVKY.insert("0004", B({0xE3, 'A', 0x0D}));
    form->show();
    form->ShowRecord(4, db->ZASTAVKY.data(0));
    form->EnableDataMenus(true); // as the main window does after opening a file
    bool visibleDuringQuestion = false;
    asker.onAsk = [&] {
        // Sent from within the question to imitate what happens when the editor's own dialog takes
        // the activation. Without the guard the editor would vanish behind its own question.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(form.get(), &deactivate);
        visibleDuringQuestion = form->isVisible();
    };
    asker.replies = {Reply::No};
    form->findChild<QAction*>(QStringLiteral("MenuVymazatJednu"))->trigger();
    EXPECT_EQ(asker.texts.at(0), "Skutečně vymazat zastávku 0004 ?");
    EXPECT_TRUE(visibleDuringQuestion);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(db->ZASTAVKY.count(), 1);

    // The hook is removed so that the second event arrives with no question open, and the very
    // same event now hides the form.
    asker.onAsk = nullptr;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(form.get(), &deactivate);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE3, 'A', 0x0D})); // the record is not lost
}

TEST_F(FormEdZAST, GridKeysEditRowsAndDemonstrationStops)
{
    form->show();
    // Each LF starts a new grid row, so these bytes fill three. ShowRecord only displays them: the
    // list is still empty until the store.
    form->ShowRecord(9, B({0xE3, 'A', 0x0A, 0xE3, 'B', 0x0A, 0xE3, 'C', 0x0D}));
    auto* grid = child<QTableWidget>("StringGrid1");
    ASSERT_EQ(grid->rowCount(), 3);
    grid->setCurrentCell(1, 1);
    // Ctrl+Delete removes the whole current row. With B gone, the two remaining rows still join to
    // a valid record, since the first ends in LF and the last in CR.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_TRUE(form->modified());
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE3, 'A', 0x0A, 0xE3, 'C', 0x0D}));

    grid->setCurrentCell(0, 1);
    // Ctrl+Insert puts the empty row at the current position and moves the old content down.
    QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), QString());

    auto* demo = child<QPushButton>("ButtonUKAZKA");
    ASSERT_TRUE(demo->isVisibleTo(form.get()));
    QTest::mouseClick(demo, Qt::LeftButton);
    EXPECT_EQ(demo->text(), QStringLiteral("STOP"));
    // Storing is locked while the demonstration runs, and the button that started it turns into
    // the one that stops it.
    EXPECT_FALSE(child<QPushButton>("ButtonULOZ")->isEnabled());
    // The editor returns to normal when it is told that the demonstration has ended; here the test
    // plays that part.
    form->demonstrationDone();
    EXPECT_EQ(demo->text(), QStringLiteral("UKÁZKA"));
    EXPECT_TRUE(child<QPushButton>("ButtonULOZ")->isEnabled());
}

namespace {

// Records the windows the editor puts into and takes out of editing mode.
class EditingHost : public StandaloneEditorHost {
public:
    using StandaloneEditorHost::StandaloneEditorHost;
    // Kept in the order of the calls, because the test looks at the last one.
    std::vector<std::pair<int, bool>> editing;
    void setEditing(int window, bool on) override { editing.emplace_back(window, on); }
};

struct KindCase {
    ItemKind kind;
    const char* form;
    const char* title;
    const char* deleteOne;    // the menu item
    const char* popDeleteOne; // its pop-up twin
    const char* popDeleteAll;
    const char* deleteCaption;
    const char* shownNumber; // EditN after the store of number 7
    bool running;            // the running-text button can be pressed
    bool equivalents;        // the equivalent box with KZ100 equivalents on
    bool leavesEditing;      // closing takes the window out of editing mode
};

// Lets googletest print a case by its form name in messages, in place of the raw bytes of the
// structure.
std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << c.form; }

// All three kinds store number 7 under the key 0007, but lines and destinations show it with three
// digits and special information with four. Stops are covered by their own fixture.
const KindCase kKindCases[] = {
    {ItemKind::Lines, "FormEdLINKA", "Editor linek", "MenuVymazatJednu", "PopMenuVymazLINKU", "PopMenuVymazVseLIN",
     "Vymazat je&dnu linku", "007", false, false, false},
    {ItemKind::Destinations, "FormEdCIL", "Editor cílů", "MenuVymazatJeden", "PopMenuVymazCIL", "PopMenuVymazVseCil",
     "Vymazat je&den cíl", "007", false, true, true},
    {ItemKind::Mim, "FormEdMIM", "Editor mimořádných informací", "MenuVymazatJednu", "PopMenuVymazMIM",
     "PopMenuVymazVseMIM", "Vymazat je&dnu mim.informaci", "0007", true, true, false},
};

struct ItemEditorForm : testing::TestWithParam<KindCase> {
    std::unique_ptr<PanelDatabase> db = [] {
        auto d = std::make_unique<PanelDatabase>();
        d->KeyTable = DefaultKeyTable(PanelFamily::Inner);
        for (int c = 32; c < 256; ++c)
            d->Fonts[3][size_t(c)].reset(3, 7);
        for (auto& r : d->AutoformatTable)
            r = {255, 255, 0};
        d->AutoformatTable[0] = {3, 1, 0};
        d->EquivalentsMode = 1;
        return d;
    }();
    // The parameter is already available while members are initialised, because googletest sets it
    // before it creates the fixture.
    EditingHost host{db->list(GetParam().kind), GetParam().kind};
    test::ScriptedAsker asker;
    // Builds the common base form with the settings of the kind, so the differences tested below
    // come from EditorKind and not from a subclass.
    std::unique_ptr<TFormEdItem> form =
        std::make_unique<TFormEdItem>(*db, host, asker, EditorKind::of(GetParam().kind));

    template <typename T>
    T* child(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
};

} // namespace

TEST_P(ItemEditorForm, TypedTextIsStoredAndFoundInItsList)
{
    const KindCase& c = GetParam();
    form->show();
    EXPECT_EQ(form->objectName(), QString::fromLatin1(c.form));
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(form->kind(), c.kind);
    EXPECT_EQ(child<QAction>(c.deleteOne)->text(), QString::fromUtf8(c.deleteCaption));
    EXPECT_EQ(child<QAction>(c.popDeleteOne)->text(), QString::fromUtf8(c.deleteCaption));
    // The lookup is itself the check: child reports a failure when the action does not exist.
    child<QAction>(c.popDeleteAll);
    EXPECT_EQ(child<QToolButton>("SpeedButtonBEZI")->isVisible(), c.running);
    EXPECT_EQ(child<QLineEdit>("EditEKVI")->isVisible(), c.equivalents);

    // the destination editor stills the line and stop windows when it comes up
    db->Windows[WinLine].Delay = 5;
    db->Windows[WinStop].Delay = 5;
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.get(), &activate);
    const int stilled = c.kind == ItemKind::Destinations ? 0 : 5;
    EXPECT_EQ(db->Windows[WinLine].Delay, stilled);
    EXPECT_EQ(db->Windows[WinStop].Delay, stilled);

    QTest::keyClicks(child<QLineEdit>("Edit1"), QStringLiteral("Ab"));
    EXPECT_TRUE(form->modified());
    QTest::keyClicks(child<QLineEdit>("EditN"), QStringLiteral("x7")); // no unnumbered records here
    EXPECT_EQ(child<QLineEdit>("EditN")->text(), QStringLiteral("7"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);

    const ItemList& list = db->list(c.kind);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.entry(0).substr(0, 6), "0007  ");
    // The comparison starts at the letter A, because the codes in front of the text are not what
    // this test is about.
    EXPECT_EQ(list.entry(0).substr(list.entry(0).find('A')), "Ab\r");
    EXPECT_EQ(child<QLineEdit>("EditN")->text(), QString::fromLatin1(c.shownNumber));
    EXPECT_FALSE(form->modified());
    EXPECT_TRUE(host.documentModified());

    // the stored record comes back by its number
    form->ClearForm();
    QTest::keyClicks(child<QLineEdit>("EditN"), QStringLiteral("7"));
    QTest::mouseClick(child<QPushButton>("ButtonZOBRAZ"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), QStringLiteral("Ab"));

    test::saveShot(*form, QStringLiteral("gkezo1-%1").arg(QString::fromLatin1(c.form)));
    // Calls made while the editor was opening are dropped, so that only those from CloseEditor
    // count.
    host.editing.clear();
    form->CloseEditor();
    EXPECT_FALSE(form->isVisible());
    // The empty check guards back(), which may not be called on an empty vector. The last call has
    // to name this kind's own window and switch its editing mode off.
    const bool left = !host.editing.empty() && host.editing.back() == std::pair(EditorKind::of(c.kind).window, false);
    EXPECT_EQ(left, c.leavesEditing);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ItemEditorForm, testing::ValuesIn(kKindCases));

// The number box as a user edits it: several digits, select-all and typing over a full box, Home, End, Delete,
// Backspace and selections as in any edit box, a paste refused, Enter showing the record typed.
TEST_F(FormEdZAST, TheNumberBoxTakesEveryDigitAndEditsAsAnyEditBox)
{
    db->ZASTAVKY.insert("1239", B({0xE3, 0xB1, 'A', 'b', 0x0D}));
    ASSERT_TRUE(showActiveAtTheNumberBox());
    auto* n = child<QLineEdit>("EditN");
    QTest::keyClicks(n, QStringLiteral("12"));
    EXPECT_EQ(n->text(), QStringLiteral("12"));
    // Room for four characters: the 3 and the 4 go in and the 5 is dropped, which leaves 1234.
    QTest::keyClicks(n, QStringLiteral("345"));
    EXPECT_EQ(n->text(), QStringLiteral("1234"));
    QTest::keyClick(n, Qt::Key_A, Qt::ControlModifier);
    // The 7 replaces the selected text and the 8 is added to it. Were the selection not cleared
    // after the first digit, only 8 would remain.
    QTest::keyClicks(n, QStringLiteral("78"));
    EXPECT_EQ(n->text(), QStringLiteral("78"));
    QTest::keyClick(n, Qt::Key_Home);
    QTest::keyClick(n, Qt::Key_Delete);
    EXPECT_EQ(n->text(), QStringLiteral("8"));
    QTest::keyClick(n, Qt::Key_End);
    QTest::keyClick(n, Qt::Key_Backspace);
    EXPECT_EQ(n->text(), QString());
    QTest::keyClicks(n, QStringLiteral("1234"));
    QTest::keyClick(n, Qt::Key_Left, Qt::ShiftModifier);
    // Shift+Left has selected the 4, so the box accepts a digit although it is full, because the
    // length does not grow.
    QTest::keyClicks(n, QStringLiteral("9"));
    EXPECT_EQ(n->text(), QStringLiteral("1239"));
    QTest::keyClick(n, Qt::Key_Home, Qt::ShiftModifier);
    // Valid digits are on the clipboard and the whole text is selected, so neither the content nor
    // the length could be the reason why Ctrl+V changes nothing.
    QApplication::clipboard()->setText(QStringLiteral("55"));
    QTest::keyClick(n, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(n->text(), QStringLiteral("1239"));
    // Enter looks up the number as typed; the letters in Edit1 show that record 1239 was found.
    QTest::keyClick(n, Qt::Key_Return);
    EXPECT_EQ(n->text(), QStringLiteral("1239"));
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), QStringLiteral("Ab"));
}

// Whatever way text reaches the number box, it holds only digits (or the unnumbered X's): keys with any modifier,
// a key event of several characters, an input method's text, a paste through the box itself (as the middle
// button pastes). Enter then shows the record typed.
TEST_F(FormEdZAST, TheNumberBoxHoldsOnlyWhatItsRuleAllowsHoweverTheTextArrives)
{
    db->ZASTAVKY.insert("0001", B({0xE3, 0xB1, 'A', 'b', 0x0D}));
    ASSERT_TRUE(showActiveAtTheNumberBox());
    auto* n = child<QLineEdit>("EditN");
    QTest::keyClicks(n, QStringLiteral("1"));
    QTest::keyClick(n, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(n, Qt::Key_Minus, Qt::MetaModifier);
    EXPECT_EQ(n->text(), QStringLiteral("1"));
    // Built by hand, since one key event can carry several characters, and a check of only the
    // first would not do.
    QKeyEvent two(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ab"));
    QApplication::sendEvent(n, &two);
    EXPECT_EQ(n->text(), QStringLiteral("1"));
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("a-"));
    QApplication::sendEvent(n, &composed);
    EXPECT_EQ(n->text(), QStringLiteral("1"));
    // The paste is taken whole or not at all: "2b" is not cut down to its digit, so the box stays
    // at 1. The "23" that follows is accepted and gives 123.
    QApplication::clipboard()->setText(QStringLiteral("2b"));
    n->paste();
    EXPECT_EQ(n->text(), QStringLiteral("1"));
    QApplication::clipboard()->setText(QStringLiteral("23"));
    n->paste();
    EXPECT_EQ(n->text(), QStringLiteral("123"));
    n->clear();
    QTest::keyClicks(n, QStringLiteral("1"));
    QTest::keyClick(n, Qt::Key_Return);
    EXPECT_EQ(n->text(), QStringLiteral("0001"));
    EXPECT_EQ(child<QLineEdit>("Edit1")->text(), QStringLiteral("Ab"));
    // Refused input is ignored without a message.
    EXPECT_TRUE(asker.texts.empty());
}

// On a panel of type 1 the unnumbered stop shows "XXXX", which a typed X could not bring: from there an edit whose
// result the rule refuses leaves the box as it was, whatever way it comes; digits typed over the whole text,
// Backspace and Delete still work.
TEST_F(FormEdZAST, TheNumberBoxStartingFromXsItsRuleRefusesTakesNoLetter)
{
    ASSERT_TRUE(showActiveWithTheUnnumberedStopOnATypeOnePanel());
    auto* n = child<QLineEdit>("EditN");
    // Sends a key with any text attached, which QTest::keyClick cannot do, as it derives the text
    // from the key.
    const auto key = [n](Qt::Key k, Qt::KeyboardModifiers m, const QString& text = {}) {
        QKeyEvent e(QEvent::KeyPress, k, m, text);
        QApplication::sendEvent(n, &e);
    };
    // The refused edits replace as many characters as they bring, so the result would again have
    // four and the length limit cannot be the cause. The digit typed over the last X fails because
    // XXX1 would mix both sorts. Deletions pass even though the remaining X's could not have been
    // typed.
    const struct Case {
        const char* what;
        int from, length; // the selection the edit replaces
        std::function<void()> edit;
        std::string holds;
    } cases[] = {
        {"key event of two letters", 2, 2, [&] { key(Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ab")); },
         "XXXX"},
        {"Alt+A", 3, 1, [&] { QTest::keyClick(n, Qt::Key_A, Qt::AltModifier); }, "XXXX"},
        {"typed X", 3, 1, [&] { QTest::keyClick(n, Qt::Key_X); }, "XXXX"},
        {"digit after X's", 3, 1, [&] { QTest::keyClick(n, Qt::Key_1); }, "XXXX"},
        {"input method", 3, 1,
         [&] {
             QInputMethodEvent e;
             e.setCommitString(QStringLiteral("x"));
             QApplication::sendEvent(n, &e);
         },
         "XXXX"},
        {"paste", 3, 1,
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("X"));
             n->paste();
         },
         "XXXX"},
        {"Backspace", 3, 0, [&] { QTest::keyClick(n, Qt::Key_Backspace); }, "XXX"},
        {"Delete", 0, 0, [&] { QTest::keyClick(n, Qt::Key_Delete); }, "XXX"},
        {"digits over the whole text", 0, 4, [&] { QTest::keyClicks(n, QStringLiteral("12")); }, "12"},
    };
    for (const Case& c : cases) {
        // Each case starts again from XXXX, whatever the case before it left in the box.
        form->ShowRecord(kUnnumbered, unnumbered);
        ASSERT_EQ(n->text(), QStringLiteral("XXXX")) << c.what;
        n->setFocus();
        // Set just before the edit, since the selection decides what is replaced; a length of 0
        // only places the cursor.
        n->setSelection(c.from, c.length);
        c.edit();
        EXPECT_EQ(n->text().toStdString(), c.holds) << c.what;
    }
    // after Backspace an X no longer comes back, however it arrives
    form->ShowRecord(kUnnumbered, unnumbered);
    n->end(false);
    // With one X removed there is room for a character, so the refusals below come from the rule
    // and not from a full box.
    QTest::keyClick(n, Qt::Key_Backspace);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("X"));
    QApplication::sendEvent(n, &composed);
    QApplication::clipboard()->setText(QStringLiteral("X"));
    n->paste();
    EXPECT_EQ(n->text(), QStringLiteral("XXX"));
    EXPECT_TRUE(asker.texts.empty());
    // None of the edits may store anything: the one record is the stop inserted at the start.
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
}

// Undo gives back the X's the rule refuses, and from there too the box takes no letter: digits typed over them
// are stored as the stop's number.
TEST_F(FormEdZAST, AfterUndoBringsTheXsBackTheNumberBoxTakesNoLetter)
{
    ASSERT_TRUE(showActiveWithTheUnnumberedStopOnATypeOnePanel());
    auto* n = child<QLineEdit>("EditN");
    form->ShowRecord(kUnnumbered, unnumbered);
    n->end(false);
    QTest::keyClick(n, Qt::Key_Backspace);
    QTest::keyClick(n, Qt::Key_A, Qt::ControlModifier);
    // This replaces the three selected X's, so one undo has to bring back XXX, a text that typing
    // could not produce on this panel.
    QTest::keyClicks(n, QStringLiteral("5"));
    QTest::keyClick(n, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(n->text(), QStringLiteral("XXX"));
    QTest::keyClick(n, Qt::Key_A, Qt::AltModifier);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("q"));
    QApplication::sendEvent(n, &composed);
    EXPECT_EQ(n->text(), QStringLiteral("XXX"));
    QTest::keyClick(n, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(n, QStringLiteral("5"));
    // Enter pads the 5 to 0005. No such stop exists yet, so the shown text remains and is stored
    // under the new number.
    QTest::keyClick(n, Qt::Key_Return);
    EXPECT_EQ(n->text(), QStringLiteral("0005"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    // The streamed part runs only when the check fails, that is when there is at least one text,
    // so front() is not called on an empty vector.
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    EXPECT_TRUE(db->ZASTAVKY.contains("0005"));
}

// Redoing an edit of a selected character, or an edit after which the cursor moved and a digit went in, leaves
// nothing selected and the cursor inside the text: refused keys leave the number box as it was and ULOŽ stores the
// number the user typed.
TEST_F(FormEdZAST, AfterRedoTheNumberBoxTakesNoCharacterNobodyTyped)
{
    db->ZASTAVKY.insert("1234", unnumbered);
    ASSERT_TRUE(showActiveWithTheUnnumberedStopOnATypeOnePanel());
    auto* n = child<QLineEdit>("EditN");
    const auto overTheLast = [](Qt::Key k) {
        // The key is captured by value because the returned function outlives the call that made
        // it. The edit box is passed in as a parameter so that the helper needs nothing from the
        // test.
        return [=](QLineEdit* n) {
            QTest::keyClick(n, Qt::Key_End);
            QTest::keyClick(n, Qt::Key_Left, Qt::ShiftModifier);
            QTest::keyClick(n, k);
        };
    };
    const struct Case {
        const char* what;
        int number;
        std::function<void(QLineEdit*)> edit;
        int undos; // back to the number shown
        QString redone;
    } cases[] = {
        {"stop 1234, 9 typed over", 1234, overTheLast(Qt::Key_9), 1, QStringLiteral("1239")},
        {"unnumbered stop, Backspace", kUnnumbered, overTheLast(Qt::Key_Backspace), 1, QStringLiteral("XXX")},
        {"stop 1234, Backspace, Home and End, 5", 1234,
         [](QLineEdit* n) {
             QTest::keyClick(n, Qt::Key_End);
             QTest::keyClick(n, Qt::Key_Backspace);
             QTest::keyClick(n, Qt::Key_Home);
             // Moving the cursor between the two edits separates them in the undo history. Two
             // undos are then needed to return to 1234, and the single redo repeats only the
             // Backspace, which gives 123 and not 1235.
             QTest::keyClick(n, Qt::Key_End);
             QTest::keyClicks(n, QStringLiteral("5"));
         },
         2, QStringLiteral("123")},
    };
    for (const Case& c : cases) {
        form->ShowRecord(c.number, unnumbered);
        const QString shown = n->text();
        n->setFocus();
        c.edit(n);
        for (int i = 0; i < c.undos; ++i)
            QTest::keyClick(n, Qt::Key_Z, Qt::ControlModifier);
        // Stops the test if the undos did not lead back to the starting text, since the redo below
        // would then repeat another edit.
        ASSERT_EQ(n->text(), shown) << c.what;
        QTest::keyClick(n, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(n->text(), c.redone) << c.what;
        // After a redo that shortens the text, a cursor left at its old place would lie beyond the
        // end: with 123 it may be at 3 at most.
        EXPECT_LE(n->cursorPosition(), c.redone.size()) << c.what;
        // Several refused keys are sent, because a leftover selection or a misplaced cursor may
        // show itself only after the first.
        QTest::keyClick(n, Qt::Key_Q, Qt::AltModifier);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(n, Qt::Key_W, Qt::AltModifier);
        EXPECT_EQ(n->text(), c.redone) << c.what;
    }
    // the redone number is the one stored
    QTest::keyClick(n, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(n, QStringLiteral("1234"));
    // Enter loads stop 1234, so the form holds a text worth storing. The 4 is then replaced by 9,
    // undone to 1234 and redone to 1239, this time with Ctrl+Y.
    QTest::keyClick(n, Qt::Key_Return);
    QTest::keyClick(n, Qt::Key_End);
    QTest::keyClick(n, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClicks(n, QStringLiteral("9"));
    QTest::keyClick(n, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(n, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(n, Qt::Key_Q, Qt::AltModifier);
    QTest::keyClick(n, Qt::Key_Return);
    EXPECT_EQ(n->text(), QStringLiteral("1239"));
    QTest::mouseClick(child<QPushButton>("ButtonULOZ"), Qt::LeftButton);
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    EXPECT_TRUE(db->ZASTAVKY.contains("1239"));
    // The unnumbered stop, 1234 and the new 1239: storing under another number adds a record and
    // leaves the old one in place.
    EXPECT_EQ(db->ZASTAVKY.count(), 3);
}
