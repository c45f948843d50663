#pragma once
// The main window of a program whose forms are not built yet: one line that says so, instead of an empty frame.
#include <QString>

class QMainWindow;

namespace kezo {

// Puts `line` centred into the window and sizes the window to it.
void showNotReadyYet(QMainWindow& window, const QString& line);

} // namespace kezo
