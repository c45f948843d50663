#pragma once

#include "common/core/formatmsg.h"

namespace kezo {

// Texts the panel programs share word for word: the kinds' words of the printouts, the five answers of the
// overwrite question and the mnemo checker's errors. Each program adds them to its own numbered table.
void addPanelEditorTexts(StringTable& table);

} // namespace kezo
