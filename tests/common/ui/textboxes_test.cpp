#include "common/ui/autoformatgrid.h"
#include "common/ui/numberbox.h"
#include "support/textbox.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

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

} // namespace

// Redoing an edit of a selection leaves the box with the cursor where the edit left it and nothing selected, in
// every kind of box the programs build, however the redo comes. The next key edits at the cursor.
TEST(TextBoxes, ARedoneEditOfASelectionLeavesTheCursorWhereTheEditLeftIt)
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
    const struct Edit {
        const char* what;
        std::function<void(QWidget*)> select; // from "12"
        Qt::Key key;                          // Backspace deletes the selection, 9 types over it
        QString gives;
        int cursor;
        QString thenFive; // 5 typed at the cursor
    } edits[] = {
        {"backward selection deleted", [](QWidget* w) { key(w, Qt::Key_End); key(w, Qt::Key_Left, Qt::ShiftModifier); },
         Qt::Key_Backspace, QStringLiteral("1"), 1, QStringLiteral("15")},
        {"backward selection typed over", [](QWidget* w) { key(w, Qt::Key_End); key(w, Qt::Key_Left, Qt::ShiftModifier); },
         Qt::Key_9, QStringLiteral("19"), 2, QStringLiteral("195")},
        {"forward selection deleted", [](QWidget* w) { key(w, Qt::Key_Home); key(w, Qt::Key_Right, Qt::ShiftModifier); },
         Qt::Key_Delete, QStringLiteral("2"), 0, QStringLiteral("52")},
        {"forward selection typed over", [](QWidget* w) { key(w, Qt::Key_Home); key(w, Qt::Key_Right, Qt::ShiftModifier); },
         Qt::Key_9, QStringLiteral("92"), 1, QStringLiteral("952")},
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
                e.select(b.keys);
                key(b.keys, e.key);
                ASSERT_EQ(b.edit->text(), e.gives) << what;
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
