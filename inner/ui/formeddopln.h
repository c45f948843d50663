#pragma once
// The supplementary-text editor TFormEdDOPLN: a modal window with the 254 texts as one-line mnemo rows, their
// import from .dop, .txt and panel images and their export to .dop and .txt.
#include "common/core/asker.h"
#include "inner/core/dopln.h"
#include "inner/core/edzasthost.h"
#include "inner/core/itemeditors.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QTableWidget;

namespace kezo::inner {

class TFormEdDOPLN : public QDialog, public SupplementaryEditorLink {
    Q_OBJECT
public:
    TFormEdDOPLN(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent = nullptr);
    ~TFormEdDOPLN() override;

    // SupplementaryEditorLink
    bool ConfirmReplace(int number, bool ask) override { return m_confirmer.ConfirmReplace(number, ask); }
    void clearAnswerForAll() override { m_confirmer.clearAnswerForAll(); }
    void EnableDataMenus(bool enabled) override;

    // File dialogs: false when cancelled; `filter` is 1-based as the dialog lists it. Tests replace them.
    using FileDialog = std::function<bool(QString& file, int& filter)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }

    // The commands (filter: 1 .dop, 2 .txt, 3 .hex, 4 .bin; export 1 .dop, 2 .txt).
    void MenuSouborClick();
    bool importFile(const QString& path, int filter);
    bool exportFile(const QString& path, int filter);
    void MenuVymazJedenClick();
    void MenuVymazVseClick();

    const SupplementaryGrid& grid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void buildUi();
    void FormActivate();
    void fillGrid();
    void cellChanged(int row, int column);
    int selectedNumber() const;
    void menuImport();
    void menuExport();
    void afterImport(const SupplementaryTextArray& before);
    void afterDelete();

    PanelDatabase& m_db;
    ItemEditorHost& m_host;
    Asker& m_asker;
    SupplementaryReplaceConfirmer m_confirmer;
    SupplementaryGrid m_grid;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;
    bool m_filling = false;

    QMenuBar* m_menuBar = nullptr;
    QMenu* MenuSoubor = nullptr;
    QAction* MenuNacti = nullptr;
    QAction* MenuUlozJako = nullptr;
    QAction* MenuVymazJeden = nullptr;
    QAction* MenuVymazVse = nullptr;
    QAction* MenuZavrit = nullptr;
    QTableWidget* StringGrid1 = nullptr;
};

} // namespace kezo::inner
