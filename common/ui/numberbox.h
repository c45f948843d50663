#pragma once
// The record number boxes of the panel editors' text editors: their key filters judge only the characters a key
// types, against the text the character joins; every other key (cursor keys, Home, End, Delete, Backspace,
// selecting, and the Ctrl, Alt and Meta combinations such as select all, copy and cut) the box handles as any edit
// box does.
#include <QValidator>

#include <functional>
#include <optional>
#include <string_view>

class QKeyEvent;
class QLineEdit;
class QString;

namespace kezo {

// What a number box may hold, whatever way its text arrives: keys with any modifier, key events of several
// characters, an input method, a paste or a middle-button paste. A lower-case "x" stands as "X". Anything the
// rule refuses leaves the box as it was.
class NumberBoxValidator : public QValidator {
public:
    using Rule = std::function<bool(std::string_view text)>;
    NumberBoxValidator(Rule rule, QObject* parent);
    State validate(QString& input, int& pos) const override;

private:
    Rule m_rule;
};

// The character a key press types, or nothing for a key the box handles itself. A character beyond ASCII comes
// as 0x80, which no number box takes.
std::optional<char> typedCharacter(const QKeyEvent& key);

// What a typed character joins: the box's text less its selected part, which the character replaces.
QString textLessSelection(const QLineEdit& box);

} // namespace kezo
