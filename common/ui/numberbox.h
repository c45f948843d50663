#pragma once
// The record number boxes of the panel editors' text editors: their key filters judge only the characters a key
// types, against the text the character joins; every other key (cursor keys, Home, End, Delete, Backspace,
// selecting, and the Ctrl, Alt and Meta combinations such as select all, copy and cut) the box handles as any edit
// box does.
#include <optional>

class QKeyEvent;
class QLineEdit;
class QString;

namespace kezo {

// The character a key press types, or nothing for a key the box handles itself. A character beyond ASCII comes
// as 0x80, which no number box takes.
std::optional<char> typedCharacter(const QKeyEvent& key);

// What a typed character joins: the box's text less its selected part, which the character replaces.
QString textLessSelection(const QLineEdit& box);

} // namespace kezo
