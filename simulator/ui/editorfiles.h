#pragma once
// Gives KEZ's text editor its file and print commands: "Načíst", "Přidat", "Uložit jako" (simulator/core's
// Ed210Files behind the real file dialogs) and "Tisk" (the panel's texts on the program's print dialog).
#include "common/ui/printpainter.h"
#include "simulator/core/edfiles210.h"

#include <QObject>

#include <functional>
#include <memory>

namespace kezo {
class FormTISK;
}

namespace kezo::kez {

class PanelSimulation;
class TFormEd210;

struct EditorFileLink {
    FormTISK* printDialog = nullptr;     // the frame's; none: no "Tisk"
    PanelSimulation* panel = nullptr;    // the panel window's renderer for the pictures
    std::function<bool()> frameClosing;  // the frame has begun to close: an import stops
    FileDialogRunner dialogs;            // empty: Qt's file dialogs
    PdfFileNameAsker askPdf;             // empty: a save dialog for the PDF entry
};

// Owned by the editor window (a child object), so it lives exactly as long as the editor.
class EditorFiles : public QObject {
public:
    EditorFiles(TFormEd210& editor, Asker& asker, EditorFileLink link);
    Ed210Files& files() { return *m_files; }

private:
    class Progress;
    TFormEd210& m_editor;
    EditorFileLink m_link;
    std::unique_ptr<Progress> m_progress;
    std::unique_ptr<Ed210Files> m_files;
};

// Qt's open or save dialog for a request; the filter chosen counts from 1.
FileDialogAnswer runFileDialog(QWidget* parent, const FileDialogRequest& request);

} // namespace kezo::kez
