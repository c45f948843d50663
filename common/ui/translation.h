#pragma once
// Qt's own texts (standard buttons, file and input dialogs) in Czech, for the programs whose interface is Czech.
class QTranslator;

namespace kezo {

// Installs Qt's Czech translation of its base texts on the application (Qt's translations folder, else a
// "translations" folder beside the program). Returns the translator, owned by the application, or null when
// the translation is not installed; the program then goes on with Qt's English texts.
QTranslator* installQtCzechTranslation();

} // namespace kezo
