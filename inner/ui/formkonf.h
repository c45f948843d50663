/*
 * Couples a KonfModel, held by value, with the widgets that display it. The main window creates
 * the dialog with itself as the argument and calls LoadFromPanel after a document has been created
 * or opened, before the dialog is next run. File choice goes through two replaceable callbacks, so
 * the load and save handlers can run with no real file dialog.
 */
#pragma once
// The panel configuration dialog (FormKONF): four pages over a working copy of the configuration; NASTAVIT
// stores it into the panel database and brings the main window and the emulator in line.
#include "inner/core/konf.h"

#include <QDialog>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TFormMAIN;
class TUpDown;

class TFormKONF : public QDialog {
    Q_OBJECT
public:
    explicit TFormKONF(TFormMAIN* main);

    kezo::inner::KonfModel& model() { return m_model; }

    // Loads the database's configuration into the dialog (L).
    void LoadFromPanel();
    // The main window calls this and the next method after opening an image, passing true when the
    // code table, or the format strings, has a non-empty name.
    void EnableCodeTableMenus(bool on);
    void EnableFormatStringMenus(bool on);

    // File dialogs: return false when cancelled; the filter index is 1-based. Tests replace them.
    using FileDialog = std::function<bool(QString& file, int& filterIndex)>;
    // The callback is moved into the dialog, so whatever it captures by reference must live until
    // it is replaced or the dialog ends.
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }

    // Handlers (public for tests).
    void ButtonNASTAVClick();
    void ButtonSTORNOClick();
    void ComboBoxPanelChange(int index);
    void ComboBoxFWChange(int index);
    void CommandClick(int cmd);
    bool NumberExit(QLineEdit* edit);
    void LoadCodeTable();
    void SaveCodeTable();
    void ClearCodeTable();
    void LoadFormatStrings();
    void SaveFormatStrings();
    void ClearFormatStrings();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void toControls();
    void showMsg(const kezo::inner::KonfMsg& m);
    bool readImageSection(const QString& file, int filterIndex, bool codeTable);

    // Plain pointer with no ownership: the main window must outlive the dialog.
    TFormMAIN* m_main;
    kezo::inner::KonfModel m_model;
    bool m_guard = false;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;

    QTabWidget* PageControl1 = nullptr;
    QComboBox* ComboBoxPanel = nullptr;
    QComboBox* ComboBoxFW = nullptr;
    QLineEdit* EditDELKA = nullptr;
    QLineEdit* EditVERZE = nullptr;
    QLineEdit* EditFont = nullptr;
    QLineEdit* EditMezera = nullptr;
    TUpDown* UpDownTakt = nullptr;
    QLineEdit* EditTakt = nullptr;
    // The braces make each slot null until a check box is put into it; an index must stay below
    // kIbisCommandCount.
    std::array<QCheckBox*, kezo::inner::kIbisCommandCount> CheckBoxes{};
    QCheckBox* CheckBox_spec = nullptr;
    QComboBox* ComboBoxTarif = nullptr;
    QLabel* LabelTarif = nullptr;
    QSpinBox* SpinEditZpozdC = nullptr;
    QLabel* LabelZpozdC = nullptr;
    QGroupBox* GroupBoxSTRINGY = nullptr;
    QLabel* PanelSTRINGY = nullptr;
    QPushButton* ButtonSTRINGY = nullptr;
    QPushButton* ButtonSTRINGY0 = nullptr;
    QMenu* PopupMenuS = nullptr;
    QAction* PopMenuSNacist = nullptr;
    QAction* PopMenuSUlozitJako = nullptr;
    QAction* PopMenuSVymazat = nullptr;
    QGroupBox* GroupBoxKOD = nullptr;
    QLabel* PanelKOD = nullptr;
    QPushButton* ButtonKOD = nullptr;
    QPushButton* ButtonKOD0 = nullptr;
    QMenu* PopupMenuK = nullptr;
    QAction* PopMenuKNacist = nullptr;
    QAction* PopMenuKUlozitJako = nullptr;
    QAction* PopMenuKVymazat = nullptr;
    QPushButton* ButtonNASTAV = nullptr;
    QPushButton* ButtonSTORNO = nullptr;
};
