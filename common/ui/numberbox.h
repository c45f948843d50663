#pragma once
// The record number boxes of the panel editors' text editors: their key filters judge the characters a plain key
// types, against the text the character joins; the cursor keys, Home, End, Delete, Backspace, selecting and the
// Ctrl combinations (select all, copy, cut) the box handles as any edit box does. Whatever else reaches the box's
// text (Alt and Meta combinations, input methods, pastes) its validator judges.
#include <QValidator>

#include <functional>
#include <optional>
#include <string_view>

class QKeyEvent;
class QLineEdit;
class QString;

namespace kezo {

// What a number box may hold, whatever way its text arrives: keys with any modifier, key events of several
// characters, an input method, a paste or a middle-button paste. A lower-case "x" stands as "X". An edit whose
// result the rule refuses leaves the box as it was, also when the box starts from a text the program showed that
// the rule itself refuses (the unnumbered record's X's where a typed X is not taken), or undo or redo brought such
// a text back: from there only deleting is taken besides a text the rule allows.
class NumberBoxValidator : public QValidator {
public:
    using Rule = std::function<bool(std::string_view text)>;
    // Judges `box`'s text; the box owns the validator.
    NumberBoxValidator(Rule rule, QLineEdit* box);
    State validate(QString& input, int& pos) const override;

private:
    Rule m_rule;
    QLineEdit* m_box;
    QString m_held; // the box's text before the edit being judged
};

// The character a key press types, or nothing for a key the box handles itself. A character beyond ASCII comes
// as 0x80, which no number box takes.
std::optional<char> typedCharacter(const QKeyEvent& key);

// What a typed character joins: the box's text less its selected part, which the character replaces.
QString textLessSelection(const QLineEdit& box);

// Whether a key would type a character with Alt or Meta held, as Qt's line edit on Linux does (the letter of
// Alt+Q, the digit of Alt+1). Such a key is a command that found no taker, never typing into a number box.
bool typesWithAltOrMeta(const QKeyEvent& key);
// Makes `box` drop those keys; keys with Ctrl alone (copy, paste, undo ...) and the editing keys pass.
void dropAltAndMetaTyping(QLineEdit* box);

} // namespace kezo
