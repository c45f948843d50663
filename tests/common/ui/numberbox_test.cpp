#include "common/ui/numberbox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kezo;

TEST(NumberBox, OnlyTypedCharactersAreForTheKeyFilter)
{
    const struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::optional<char> typed;
    } cases[] = {
        {"digit", Qt::Key_7, Qt::NoModifier, QStringLiteral("7"), '7'},
        {"digit with Shift (Czech keyboard)", Qt::Key_7, Qt::ShiftModifier, QStringLiteral("7"), '7'},
        {"letter", Qt::Key_X, Qt::NoModifier, QStringLiteral("x"), 'x'},
        {"select all as simulated", Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"), std::nullopt},
        {"select all as typed", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), std::nullopt},
        {"paste", Qt::Key_V, Qt::ControlModifier, QStringLiteral("v"), std::nullopt},
        {"Alt combination", Qt::Key_1, Qt::AltModifier, QStringLiteral("1"), std::nullopt},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"), std::nullopt},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), std::nullopt},
        {"Home", Qt::Key_Home, Qt::NoModifier, QString(), std::nullopt},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, QString(), std::nullopt},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), std::nullopt},
        {"beyond ASCII", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ě"), char(0x80)},
        {"two characters", Qt::Key_unknown, Qt::NoModifier, QStringLiteral("12"), std::nullopt},
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers, c.text);
        EXPECT_EQ(typedCharacter(e), c.typed) << c.what;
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
