#pragma once
// The display-cycle editor TFormEdCykl: a modal window with the ten cycles as tabs, the 33 steps of the current
// cycle in a grid (left and right part), the item box of the current half, the cycle file import and export and
// the cycle check the main window runs before saving.
#include "common/core/asker.h"
#include "inner/core/cycles.h"
#include "inner/core/edzasthost.h"
#include "inner/core/itemeditors.h"

#include <QDialog>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QTableWidget;
class TUpDown;

namespace kezo::inner {

class CyclePicture;

class TFormEdCykl : public QDialog, public CycleEditorLink {
    Q_OBJECT
public:
    TFormEdCykl(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent = nullptr);
    ~TFormEdCykl() override;

    // CycleEditorLink: the findings are shown; true stops the save.
    bool CheckCycles() override;

    CycleEditorCore& core() { return m_core; }

    // File dialogs: false when cancelled; `filter` is 1-based as the dialog lists it. Tests replace them.
    using FileDialog = std::function<bool(QString& file, int& filter)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }

    // Import (1 .cyk, 2 .hex, 3 .bin) and export of a .cyk file.
    bool importFile(const QString& path, int filter);
    bool exportFile(const QString& path);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int result) override;

private:
    void buildUi();
    void applyTexts();
    void FormActivate();
    void TabControl1Change(int index);
    void selectCycle(int cycle);
    void FillGrid();
    void LoadHalf();
    HalfControls controls() const;
    void storeHalf();                 // StoreHalf and the cell
    void changed();                   // a control changed: a new store of the half
    void cellSelected(int row, int column);
    void widthChanged();
    void infoCodeChanged(int index);
    void startEffectChanged(int index);
    void endEffectChanged(int index);
    void durationArrows();
    void durationTyped();
    void identLeft();
    void clearHalfCommand();
    void cutOrCopyHalf(bool cut);
    void pasteHalf();
    void cutOrCopyCycle(bool cut);
    void pasteCycle();
    void clearCycleCommand();
    void selectFirstHalf();   // step 1 left selected and loaded
    void showFromFirstHalf(); // the grid refilled from step 1 left after a cycle command
    void clearAllCommand();
    void updatePasteItems();
    void menuImport();
    void menuExport();
    void setIndexQuietly(QComboBox* box, int index);

    PanelDatabase& m_db;
    ItemEditorHost& m_host;
    Asker& m_asker;
    CycleEditorCore m_core;
    CellMode m_mode = CellMode::Ident;
    bool m_loading = false;
    QString m_lastFile;
    QString m_lastFolder;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;

    QMenuBar* m_menuBar = nullptr;
    QMenu* MenuCykly = nullptr;
    QAction* MenuNacist = nullptr;
    QAction* MenuUlozitJako = nullptr;
    QAction* MenuVymazPolozku = nullptr;
    QAction* MenuVymazatJeden = nullptr;
    QAction* MenuVymazatVsechny = nullptr;
    QAction* MenuPreviousCYKL = nullptr;
    QAction* MenuNextCYKL = nullptr;
    QAction* MenuZavrit = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* PopMenuVymazCyklu = nullptr;
    QAction* PopMenuSmazPolozku = nullptr;
    QAction* PopMenuCut = nullptr;
    QAction* PopMenuCopy = nullptr;
    QAction* PopMenuPaste = nullptr;
    QAction* PopMenuCutCykl = nullptr;
    QAction* PopMenuCopyCykl = nullptr;
    QAction* PopMenuPasteCykl = nullptr;

    QTabBar* TabControl1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QRadioButton* RadioButtonID = nullptr;
    QRadioButton* RadioButtonDEC = nullptr;
    QRadioButton* RadioButtonHEX = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QSpinBox* SpinEditL = nullptr;
    QSpinBox* SpinEditR = nullptr;
    QLabel* LabelL = nullptr;
    QLabel* LabelP = nullptr;
    CyclePicture* PaintBox1 = nullptr;
    QComboBox* ComboBoxDopln = nullptr;
    QComboBox* ComboBoxKOD = nullptr;
    QComboBox* ComboBoxNAJETI = nullptr;
    QComboBox* ComboBoxODJETI = nullptr;
    QLineEdit* EditDOBA = nullptr;
    TUpDown* UpDownDOBA = nullptr;
    QLineEdit* EditID = nullptr;
    std::array<QLabel*, 6> m_labels{};
};

} // namespace kezo::inner
