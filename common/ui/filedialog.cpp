/*
 * Runs a modal Qt file dialog for opening or saving and hands back the path with the 1-based
 * position of the chosen filter.
 */
#include "common/ui/filedialog.h"

#include <QDir>
#include <QFileDialog>

namespace kezo {

bool chooseFile(QWidget* parent, const QString& title, const QStringList& filters, const QString& folder, bool save,
                QString& file, int& filterIndex)
{
    QFileDialog dlg(parent, title);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setOption(QFileDialog::DontConfirmOverwrite); // the program asks its own question
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    dlg.setNameFilters(filters);
    dlg.setDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
    if (!file.isEmpty())
        dlg.selectFile(file);
    // On cancel both output arguments keep the values the caller gave them.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    file = dlg.selectedFiles().first();
    // A filter that is not in the list gives indexOf -1 and so the index 0, which callers have to
    // reject.
    filterIndex = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return true;
}

} // namespace kezo
