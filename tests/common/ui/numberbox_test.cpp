/*
 * Tests the helpers that keep a line edit to the texts a rule allows: which key events count as
 * one typed character, what text remains without the selection, and how the validator judges
 * edits. Key events are built by hand and sent straight to the box, so that each carries exactly
 * the text under test. The rule used here is up to four digits. The last test starts from a text
 * that breaks this rule and checks that undo and redo open no way in for letters.
 */
#include "common/ui/numberbox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace kezo;

namespace {

bool fourDigits(std::string_view text)
{
    // An empty text passes, since all_of holds for no characters; so a box under this rule can be
    // emptied.
    return text.size() <= 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

TEST(NumberBox, OnlyTypedCharactersAreForTheKeyFilter)
{
    // The two results of a case are independent. Alt+1 is no typed character for the filter, yet
    // the box takes its digit and holds "11"; "x" is a typed character, yet the rule refuses it
    // and "1" stays. A character beyond ASCII is reported as 0x80, and an event with two
    // characters as none.
    const struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<char> typed;
        QString holds; // what a box holding "1", with the clipboard holding "5a", holds after the key
    } cases[] = {
        {"digit", Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), '7', QStringLiteral("17")},
        {"digit with Shift (Czech keyboard)", Qt::Key_7, Qt::ShiftModifier, QStringLiteral("7"), '7', QStringLiteral("17")},
        {"letter", Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), 'x', QStringLiteral("1")},
        {"select all as simulated", Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), std::nullopt, QStringLiteral("1")},
        {"select all as typed", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), std::nullopt, QStringLiteral("1")},
        {"paste", Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), std::nullopt, QStringLiteral("1")},
        {"Alt combination", Qt::Key_1, Qt::AltModifier, QStringLiteral("1"), std::nullopt, QStringLiteral("11")},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), std::nullopt, QString()},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), std::nullopt, QStringLiteral("1")},
        {"Home", Qt::Key_Home, Qt::NoModifier, QString(), std::nullopt, QStringLiteral("1")},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, QString(), std::nullopt, QStringLiteral("1")},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), std::nullopt, QStringLiteral("1")},
        {"beyond ASCII", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ě"), char(0x80), QStringLiteral("1")},
        {"two characters", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("12"), std::nullopt, QStringLiteral("112")},
        // what a key filter lets pass the box's rule still judges
        {"Alt+A", Qt::Key_A, Qt::AltModifier, QStringLiteral("a"), std::nullopt, QStringLiteral("1")},
        {"Meta+minus", Qt::Key_Minus, Qt::MetaModifier, QStringLiteral("-"), std::nullopt, QStringLiteral("1")},
        {"two letters", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ab"), std::nullopt, QStringLiteral("1")},
    };
    // Pasting this after the "1" would give "15a", which the rule refuses as a whole: not even the
    // 5 goes in.
    QApplication::clipboard()->setText(QStringLiteral("5a"));
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(typedCharacter(e), c.typed) << c.what;
        // A fresh box for each case, with the cursor after the "1": a digit is appended, Backspace
        // empties the box and Delete finds nothing to remove.
        QLineEdit box(QStringLiteral("1"));
        // The box is the validator's parent and deletes it.
        box.setValidator(new NumberBoxValidator(fourDigits, &box));
        QApplication::sendEvent(&box, &e);
        EXPECT_EQ(box.text(), c.holds) << c.what;
    }
}

TEST(NumberBox, ATypedCharacterJoinsTheTextLessTheSelection)
{
    QLineEdit box(QStringLiteral("1234"));
    EXPECT_EQ(textLessSelection(box), QStringLiteral("1234"));
    // Start 1 and length 2 select "23", which leaves "14".
    box.setSelection(1, 2);
    EXPECT_EQ(textLessSelection(box), QStringLiteral("14"));
    box.selectAll();
    EXPECT_EQ(textLessSelection(box), QString());
}

// Undo and redo are edits like any other: whatever text they bring back, one the rule refuses among them, the box
// takes no letter after them, however it arrives.
TEST(NumberBox, AfterUndoOrRedoTheBoxTakesNoLetter)
{
    const auto key = [](QLineEdit& box, Qt::Key k, Qt::KeyboardModifiers m, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, k, m, text);
        QApplication::sendEvent(&box, &press);
    };
    // the box's right-click menu: Undo, then Redo, then the rest
    enum { Undo, Redo };
    const auto menu = [](QLineEdit& box, int item) {
        // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
        std::unique_ptr<QMenu> popup(box.createStandardContextMenu());
        popup->actions().at(item)->trigger();
    };
    // Each entry leads from "5" to the text in `shows`. The history behind it is "XXXX", "XXX",
    // "5", so one undo gives "XXX", two give "XXXX", and a redo after two gives "XXX" again.
    const struct Restore {
        const char* what;
        std::function<void(QLineEdit&)> run;
        QString shows; // from "XXX" with "5" typed over it
    } restores[] = {
        {"Ctrl+Z", [&](QLineEdit& b) { key(b, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")); }, "XXX"},
        {"Ctrl+Z twice", [&](QLineEdit& b) {
             key(b, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
             key(b, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
         }, "XXXX"},
        {"Ctrl+Z twice, Ctrl+Shift+Z", [&](QLineEdit& b) {
             key(b, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
             key(b, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
             key(b, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a"));
         }, "XXX"},
        {"Ctrl+Z, Ctrl+Y", [&](QLineEdit& b) {
             key(b, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
             key(b, Qt::Key_Y, Qt::ControlModifier, QStringLiteral("\x19"));
         }, "5"},
        {"the menu's Undo", [&](QLineEdit& b) { menu(b, Undo); }, "XXX"},
        {"the menu's Undo twice, then Redo", [&](QLineEdit& b) {
             menu(b, Undo);
             menu(b, Undo);
             menu(b, Redo);
         }, "XXX"},
    };
    // Ways for a letter to reach the box that a filter for single typed characters does not cover:
    // events it does not count as typing, text committed by an input method, and the clipboard.
    const struct Letter {
        const char* what;
        std::function<void(QLineEdit&)> type;
    } letters[] = {
        {"key event of two letters", [&](QLineEdit& b) { key(b, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ab")); }},
        {"Alt+A", [&](QLineEdit& b) { key(b, Qt::Key_A, Qt::AltModifier, QStringLiteral("a")); }},
        {"Meta+X", [&](QLineEdit& b) { key(b, Qt::Key_X, Qt::MetaModifier, QStringLiteral("x")); }},
        {"input method", [](QLineEdit& b) {
             QInputMethodEvent e;
             e.setCommitString(QStringLiteral("q"));
             QApplication::sendEvent(&b, &e);
         }},
        {"paste", [](QLineEdit& b) {
             QApplication::clipboard()->setText(QStringLiteral("X"));
             b.paste();
         }},
    };
    for (const Restore& r : restores)
        for (const Letter& l : letters) {
            // Every pair of restore and letter gets its own box, so no undo history carries over
            // from the pair before.
            QLineEdit box;
            box.setValidator(new NumberBoxValidator(fourDigits, &box));
            // setText does not ask the validator, which is how a refused text gets in. It also
            // clears the undo history, so "XXXX" is the oldest text undo can reach.
            box.setText(QStringLiteral("XXXX")); // the program's text, which the rule refuses
            box.end(false);
            // "XXX" still breaks the rule, but a deletion is taken all the same; it becomes the
            // first step in the undo history.
            key(box, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            box.selectAll();
            // The digit replaces the whole selected text, and the result "5" fits the rule.
            key(box, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
            ASSERT_EQ(box.text(), QStringLiteral("5"));
            r.run(box);
            EXPECT_EQ(box.text(), r.shows) << r.what;
            // Undo may leave text selected. With the selection dropped and the cursor at the end,
            // the letter would be added to the text and not replace part of it.
            box.end(false);
            l.type(box);
            EXPECT_EQ(box.text(), r.shows) << r.what << ", " << l.what;
            // deleting and digits over the whole text are still taken
            key(box, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
            // "XXX" becomes "XX", and "5" becomes an empty text.
            EXPECT_EQ(box.text(), r.shows.chopped(1)) << r.what << ", " << l.what;
            box.selectAll();
            key(box, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
            EXPECT_EQ(box.text(), QStringLiteral("7")) << r.what << ", " << l.what;
        }
    // From a text the rule allows, undo still gives back the earlier digits.
    QLineEdit box(QStringLiteral("12"));
    box.setValidator(new NumberBoxValidator(fourDigits, &box));
    box.end(false);
    // "12" becomes "123", and the undo takes back just the 3.
    key(box, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    key(box, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
    EXPECT_EQ(box.text(), QStringLiteral("12"));
    // The Alt+A after the undo must be refused here too, though the restored text fits the rule.
    key(box, Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
    EXPECT_EQ(box.text(), QStringLiteral("12"));
}
