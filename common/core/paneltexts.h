#pragma once

#include "common/core/formatmsg.h"

namespace kezo {

// Texts the panel programs share word for word: menu items and buttons of the editors, the file questions and
// errors, the kinds' words of the printouts, the five answers of the overwrite question, the mnemo checker's errors
// and the limits of records and glyph codes met in files. Each program adds them to its own numbered table.
void addPanelEditorTexts(StringTable& table);

} // namespace kezo
