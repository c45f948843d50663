#pragma once
// Pieces the table windows share: the file dialog choice, the record navigator and the number box's keys.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QKeyEvent;
class QLabel;
class QMainWindow;
class QLineEdit;
class QToolButton;
class QWidget;
namespace kezo::dkezo {
class TDataMod;
}

// A file dialog: false when cancelled; `filter` is the chosen entry of `filters` (0 = first).
bool chooseFileByDialog(QWidget* parent, bool save, const QString& title, const QStringList& filters, QString& file,
                        int& filter, const QString& dir);

// The navigator "DBNavigator1": first, prior, next, last, insert, delete, edit, post, cancel, with `hints`
// (nine) as tool tips; a click calls `click` with the button's index. The buttons are appended to `buttons`.
QWidget* buildNavigator(QWidget* parent, const QStringList& hints, const std::function<void(int)>& click,
                        QList<QToolButton*>& buttons);

// The number box takes digits only, at most `maxDigits` unless a selection is typed over; editing keys pass.
// True when the key is refused.
bool refuseNumberKey(const QLineEdit* box, const QKeyEvent* key, int maxDigits);

// Runs a file operation of a table window through the data module; a failure it did not report itself is shown
// and the progress display ended, a silent abort ends it quietly.
void runTableOperation(kezo::dkezo::TDataMod& dm, int selector, const std::function<void(int)>& op);

// Save as: the name chosen, with `extension` appended unless it already ends in it (any letter case).
QString withExtension(const QString& chosen, const QString& extension);

// The status bar "StatusBar1" of a table window: the record counter "StatusPanel0" (returned) and a second, 50 px
// panel (`second`, if asked for); Esc closes the window.
QLabel* buildStatusPanels(QMainWindow* window, QLabel** second = nullptr);
