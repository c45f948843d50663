/*
 * Connects the text editor's menu commands for loading, adding, saving and printing to the code
 * that carries them out. The constructor builds a progress display and an Ed210Files working on
 * the editor's core object, then registers one callback per command. While an import reads, the
 * progress display keeps the event queue moving and turns a closing frame into the StopImport
 * flag.
 */
#include "simulator/ui/editorfiles.h"

#include "common/ui/formtisk.h"
#include "simulator/ui/formed210.h"
#include "simulator/ui/printtexts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QProgressBar>
#include <QStatusBar>

namespace kezo::kez {

// ProgressBar1 of the editor: a bar in its status bar and the hourglass while an import reads.
class EditorFiles::Progress : public ProgressHost {
public:
    Progress(QWidget* editor, std::function<bool()> closing) : m_editor(editor), m_closing(std::move(closing)) {}
    void showProgress(std::string_view) override
    {
        // The bar is made at the first import and reused later. The editor is its parent from the
        // start, so it is freed with the editor even when no status bar is found to hold it.
        if (!m_bar) {
            m_bar = new QProgressBar(m_editor);
            m_bar->setObjectName(QStringLiteral("ProgressBar1"));
            m_bar->setRange(0, kProgressMax);
            m_bar->setTextVisible(false);
            if (auto* status = m_editor->findChild<QStatusBar*>())
                status->addPermanentWidget(m_bar);
        }
        m_bar->setValue(0);
        m_bar->show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_shown = true;
    }
    void setProgress(int position) override
    {
        if (m_bar)
            m_bar->setValue(position);
        // The import runs on the GUI thread, so a close request can only arrive while events are
        // handled here. The closing state is therefore asked after this call, not before it.
        QCoreApplication::processEvents();
        if (m_closing && m_closing())
            StopImport = true;
    }
    void hideProgress() override
    {
        if (m_bar)
            m_bar->hide();
        // Qt stacks override cursors. Only a cursor set by showProgress is taken off, so a second
        // hide cannot remove one that belongs to other code.
        if (m_shown)
            QApplication::restoreOverrideCursor();
        m_shown = false;
    }

private:
    QWidget* m_editor;
    std::function<bool()> m_closing;
    QProgressBar* m_bar = nullptr;
    bool m_shown = false;
};

FileDialogAnswer runFileDialog(QWidget* parent, const FileDialogRequest& request)
{
    QStringList filters;
    for (const auto& f : request.filters)
        filters << QString::fromStdString(f.first);
    QString selected = filters.value(0);
    const QString dir = QString::fromStdString(request.dir);
    const QString start = request.proposed.empty() ? dir : QDir(dir).filePath(QString::fromStdString(request.proposed));
    const QString title = QString::fromStdString(request.title);
    // The overwrite question is the program's own (423).
    const QString path = request.save ? QFileDialog::getSaveFileName(parent, title, start, filters.join(QStringLiteral(";;")),
                                                                     &selected, QFileDialog::DontConfirmOverwrite)
                                      : QFileDialog::getOpenFileName(parent, title, start,
                                                                     filters.join(QStringLiteral(";;")), &selected);
    // indexOf counts from 0 and gives -1 for an unknown filter: the second filter becomes 1 + 1 =
    // 2, an unknown one -1 + 1 = 0, which is raised to 1. A cancelled dialog comes back as an
    // empty path.
    return {path.toStdString(), std::max(1, int(filters.indexOf(selected)) + 1)};
}

EditorFiles::EditorFiles(TFormEd210& editor, Asker& asker, EditorFileLink link)
    : QObject(&editor), m_editor(editor), m_link(std::move(link)),
      m_progress(std::make_unique<Progress>(&editor, m_link.frameClosing))
{
    FileDialogRunner dialogs = m_link.dialogs ? m_link.dialogs : [this](const FileDialogRequest& r) {
        return runFileDialog(&m_editor, r);
    };
    // Being declared after m_progress, m_files is destroyed before it, so the progress object it
    // was given outlives it.
    m_files = std::make_unique<Ed210Files>(editor.editor(), asker, *m_progress, std::move(dialogs));
    using C = TFormEd210::FileCommand;
    editor.setFileCommand(C::Nacti, [this] { m_files->MenuNactiClick(false); });
    editor.setFileCommand(C::Pridej, [this] { m_files->MenuNactiClick(true); });
    editor.setFileCommand(C::UlozJako, [this] { m_files->MenuUlozJakoClick(); });
    // The command is registered only when both the print dialog and the panel exist, so the
    // callback may dereference them. Item kind and maximum length are read at the click and follow
    // what the editor holds then.
    if (m_link.printDialog && m_link.panel)
        editor.setFileCommand(C::Tisk, [this] {
            printPanelTexts(*m_link.printDialog, &m_editor, *m_link.panel, m_editor.editor().itemKind(),
                            m_editor.editor().MaxLength, m_link.askPdf);
        });
}

} // namespace kezo::kez
