#include "common/ui/numberbox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kezo;

namespace {

bool fourDigits(std::string_view text)
{
    return text.size() <= 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

TEST(NumberBox, OnlyTypedCharactersAreForTheKeyFilter)
{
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
    QApplication::clipboard()->setText(QStringLiteral("5a"));
    for (const Case& c : cases) {
        QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(typedCharacter(e), c.typed) << c.what;
        QLineEdit box(QStringLiteral("1"));
        box.setValidator(new NumberBoxValidator(fourDigits, &box));
        QApplication::sendEvent(&box, &e);
        EXPECT_EQ(box.text(), c.holds) << c.what;
    }
}

TEST(NumberBox, ATypedCharacterJoinsTheTextLessTheSelection)
{
    QLineEdit box(QStringLiteral("1234"));
    EXPECT_EQ(textLessSelection(box), QStringLiteral("1234"));
    box.setSelection(1, 2);
    EXPECT_EQ(textLessSelection(box), QStringLiteral("14"));
    box.selectAll();
    EXPECT_EQ(textLessSelection(box), QString());
}
