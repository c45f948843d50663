#pragma once
// The file dialog of the panel programs' smaller commands: filters by index (1-based), a starting folder, a
// proposed name, and our own overwrite question after it.
#include <QString>
#include <QStringList>

class QWidget;

namespace kezo {

// False when cancelled; otherwise `file` is the chosen path and `filterIndex` the chosen filter.
bool chooseFile(QWidget* parent, const QString& title, const QStringList& filters, const QString& folder, bool save,
                QString& file, int& filterIndex);

} // namespace kezo
