#include "common/ui/autoformatgrid.h"
#include "common/ui/filedialog.h"
#include "common/ui/numberbox.h"
#include "support/modal.h"
#include "support/textbox.h"
#include "support/testutil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSpinBox>
#include <QStringListModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace kezo;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

bool threeDigits(std::string_view text)
{
    return text.size() <= 3 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A box as a user meets it: the widget keys go to, the one a right-click lands on, and the line edit inside.
struct Box {
    std::unique_ptr<QWidget> window;
    QWidget* keys = nullptr;
    QWidget* clicked = nullptr;
    QLineEdit* edit = nullptr;
    bool refusesLetters = true;
    bool rightClickMenu = true;
};

Box lineEdit(bool numberBox)
{
    Box b;
    auto* edit = new QLineEdit(QStringLiteral("12"));
    if (numberBox)
        edit->setValidator(new NumberBoxValidator(threeDigits, edit));
    b.window.reset(edit);
    b.keys = b.clicked = b.edit = edit;
    b.refusesLetters = numberBox;
    return b;
}

Box spinBox()
{
    Box b;
    auto* spin = new QSpinBox;
    spin->setRange(0, 999);
    spin->setValue(12);
    b.window.reset(spin);
    b.keys = b.clicked = spin;
    b.edit = spin->findChild<QLineEdit*>();
    return b;
}

Box comboBox()
{
    Box b;
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setCompleter(nullptr); // its inline completion would add to what the keys type
    combo->addItem(QStringLiteral("12"));
    combo->lineEdit()->setValidator(new NumberBoxValidator(threeDigits, combo->lineEdit()));
    b.window.reset(combo);
    b.keys = combo;
    b.clicked = b.edit = combo->lineEdit();
    return b;
}

Box gridCell()
{
    Box b;
    auto* grids = new AutoformatGrids(AutoformatGridProfile{}, AutoformatGridTexts{});
    b.window.reset(grids);
    QTableWidget* g = grids->StringGridC;
    g->setItem(0, 0, new QTableWidgetItem(QStringLiteral("12")));
    g->setCurrentCell(0, 0);
    g->editItem(g->item(0, 0));
    b.keys = b.clicked = b.edit = g->viewport()->findChild<QLineEdit*>();
    // the view may commit and close its cell editor when a menu takes the focus
    b.rightClickMenu = false;
    return b;
}

void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(w, k, m);
}

// Where a key of `box` goes, as the keyboard sends it: to a popup up over the box (its completion list) or the box.
void boxKey(QLineEdit& box, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWidget* popup = QApplication::activePopupWidget();
    key(popup ? popup : &box, k, m);
}

// In a box that completes from 1234.txt and 1235.txt: 1234, its last digit selected and deleted, the deletion
// undone and redone by a key while the completion list is up, then 5 gives "1235", for each redo key.
void redoWithTheCompletionListUp(QLineEdit& box, const std::string& what)
{
    const QAbstractItemView* list = box.completer()->popup();
    const QKeyCombination redos[] = {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z,
                                     Qt::ControlModifier | Qt::Key_Y};
    for (const QKeyCombination redo : redos) {
        box.clear();
        box.setFocus();
        for (Qt::Key k : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4})
            boxKey(box, k);
        test::waitUntil([&] { return list->isVisible(); });
        ASSERT_TRUE(list->isVisible()) << what;
        boxKey(box, Qt::Key_End);
        boxKey(box, Qt::Key_Left, Qt::ShiftModifier);
        boxKey(box, Qt::Key_Backspace);
        boxKey(box, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(box.text(), QStringLiteral("1234")) << what;
        ASSERT_TRUE(list->isVisible()) << what << ", the redo key goes to the list";
        boxKey(box, redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(box.text(), QStringLiteral("123")) << what;
        EXPECT_FALSE(box.hasSelectedText()) << what;
        EXPECT_EQ(box.cursorPosition(), 3) << what;
        boxKey(box, Qt::Key_5);
        EXPECT_EQ(box.text(), QStringLiteral("1235")) << what;
        boxKey(box, Qt::Key_Escape);
    }
}

} // namespace

// Redoing an edit of a selection, or an edit after a cursor move, leaves the box with the cursor where the edit
// left it and nothing selected, in every kind of box the programs build, however the redo comes. The next key
// edits at the cursor.
TEST(TextBoxes, ARedoneEditLeavesTheCursorWhereTheEditLeftIt)
{
    const struct Kind {
        const char* what;
        std::function<Box()> make;
    } kinds[] = {
        {"line edit", [] { return lineEdit(false); }},
        {"number box", [] { return lineEdit(true); }},
        {"spin box", spinBox},
        {"editable combo box", comboBox},
        {"autoformat grid cell", gridCell},
    };
    const auto keys = [](std::initializer_list<Qt::Key> ks) {
        return [ks = std::vector<Qt::Key>(ks)](QWidget* w) {
            for (Qt::Key k : ks)
                key(w, k);
        };
    };
    const auto selected = [](Qt::Key end, Qt::Key shifted, Qt::Key k) {
        return [=](QWidget* w) {
            key(w, end);
            key(w, shifted, Qt::ShiftModifier);
            key(w, k);
        };
    };
    const struct Edit {
        const char* what;
        std::function<void(QWidget*)> keys; // from "12"
        QString edited;
        int undos; // back to "12"
        QString gives;
        int cursor;
        QString thenFive; // 5 typed at the cursor
    } edits[] = {
        {"backward selection deleted", selected(Qt::Key_End, Qt::Key_Left, Qt::Key_Backspace), QStringLiteral("1"), 1,
         QStringLiteral("1"), 1, QStringLiteral("15")},
        {"backward selection typed over", selected(Qt::Key_End, Qt::Key_Left, Qt::Key_9), QStringLiteral("19"), 1,
         QStringLiteral("19"), 2, QStringLiteral("195")},
        {"forward selection deleted", selected(Qt::Key_Home, Qt::Key_Right, Qt::Key_Delete), QStringLiteral("2"), 1,
         QStringLiteral("2"), 0, QStringLiteral("52")},
        {"forward selection typed over", selected(Qt::Key_Home, Qt::Key_Right, Qt::Key_9), QStringLiteral("92"), 1,
         QStringLiteral("92"), 1, QStringLiteral("952")},
        // the redo stops after the record of the move, which on the shorter text is past its end
        {"an edit, Home and End, an edit",
         keys({Qt::Key_End, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_End, Qt::Key_7}), QStringLiteral("17"), 2,
         QStringLiteral("1"), 1, QStringLiteral("15")},
        {"an edit, Left and Right, an edit",
         keys({Qt::Key_End, Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Right, Qt::Key_7}), QStringLiteral("17"), 2,
         QStringLiteral("1"), 1, QStringLiteral("15")},
    };
    const struct Redo {
        const char* what;
        std::function<void(Box&)> run;
        bool menu = false;
    } redos[] = {
        {"Ctrl+Shift+Z", [](Box& b) { key(b.keys, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Ctrl+Y", [](Box& b) { key(b.keys, Qt::Key_Y, Qt::ControlModifier); }},
        {"the right-click menu's Redo", [](Box& b) { ASSERT_TRUE(test::chooseFromContextMenu(*b.clicked, QStringLiteral("&Redo"))); }, true},
    };
    for (const Kind& k : kinds)
        for (const Edit& e : edits)
            for (const Redo& r : redos) {
                const std::string what = std::string(k.what) + ", " + e.what + ", " + r.what;
                Box b = k.make();
                if (r.menu && !b.rightClickMenu)
                    continue;
                b.window->show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(b.window.get())) << what;
                ASSERT_NE(b.edit, nullptr) << what;
                e.keys(b.keys);
                ASSERT_EQ(b.edit->text(), e.edited) << what;
                for (int i = 0; i < e.undos; ++i)
                    key(b.keys, Qt::Key_Z, Qt::ControlModifier);
                ASSERT_EQ(b.edit->text(), QStringLiteral("12")) << what;

                r.run(b);
                EXPECT_EQ(b.edit->text(), e.gives) << what;
                EXPECT_FALSE(b.edit->hasSelectedText()) << what;
                EXPECT_EQ(b.edit->cursorPosition(), e.cursor) << what;
                if (b.refusesLetters) {
                    QKeyEvent altQ(QEvent::KeyPress, Qt::Key_Q, Qt::AltModifier, QStringLiteral("q"));
                    QApplication::sendEvent(b.keys, &altQ);
                    EXPECT_EQ(b.edit->text(), e.gives) << what << ", Alt+Q";
                    key(b.keys, Qt::Key_Q);
                    EXPECT_EQ(b.edit->text(), e.gives) << what << ", Q";
                }
                key(b.keys, Qt::Key_5);
                EXPECT_EQ(b.edit->text(), e.thenFive) << what;
            }
}

// Where there is nothing to redo, the redo keys leave the user's selection alone.
TEST(TextBoxes, RedoKeysWithNothingToRedoKeepTheSelection)
{
    QLineEdit box(QStringLiteral("1234"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.setSelection(1, 2);
    key(&box, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    key(&box, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(box.selectedText(), QStringLiteral("23"));
    key(&box, Qt::Key_5);
    EXPECT_EQ(box.text(), QStringLiteral("154"));
}

// A redo key the box's completion list hands on to the box is a redo of the box like any other.
TEST(TextBoxes, ARedoKeyThroughTheCompletionListLeavesTheCursorWhereTheEditLeftIt)
{
    QLineEdit box;
    QStringListModel names({QStringLiteral("1234.txt"), QStringLiteral("1235.txt")});
    box.setCompleter(new QCompleter(&names, &box));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    redoWithTheCompletionListUp(box, "a line edit");
}

// The same in the name box of the suite's file dialog, which completes from the folder.
TEST(TextBoxes, ARedoKeyInTheFileDialogsNameBoxLeavesTheCursorWhereTheEditLeftIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"1234.txt", "1235.txt"})
        ASSERT_TRUE(test::writeFile(dir.filePath(QLatin1String(name)), std::string("x")));
    bool ran = false;
    test::onModal(QStringLiteral("QFileDialog"), [&](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* files = dialog->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(test::waitActive(dialog));
        test::waitUntil([&] { return files->model()->rowCount(files->rootIndex()) == 2; });
        redoWithTheCompletionListUp(*name, "the file dialog");
        ran = true;
        static_cast<QDialog*>(dialog)->reject();
    });
    QString file;
    int filter = 0;
    EXPECT_FALSE(
        chooseFile(nullptr, QStringLiteral("Soubor"), {QStringLiteral("*.txt")}, dir.path(), false, file, filter));
    EXPECT_TRUE(ran);
}

// A redo key pressed while another popup is up, the box's own right-click menu, leaves the box as it was.
TEST(TextBoxes, ARedoKeyInTheRightClickMenuLeavesTheSelection)
{
    QLineEdit box(QStringLiteral("12"));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    key(&box, Qt::Key_End);
    key(&box, Qt::Key_Backspace);
    key(&box, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(box.isRedoAvailable());
    box.setSelection(0, 1);
    ASSERT_TRUE(test::withContextMenu(box, [](QMenu& menu) {
        key(&menu, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        key(&menu, Qt::Key_Y, Qt::ControlModifier);
        menu.close();
        return true;
    }));
    EXPECT_EQ(box.text(), QStringLiteral("12"));
    EXPECT_EQ(box.selectedText(), QStringLiteral("1"));
}
