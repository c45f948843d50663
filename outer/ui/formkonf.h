#pragma once
// gKEZO0's configuration dialog (FormKONF): six pages over the working copies of the configuration model; NASTAVIT
// stores them into the panel database and the main window brings preview, pickers and editors in line.
#include "outer/core/konf.h"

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

namespace kezo {
class AutoformatGrids;
struct AutoformatGridTexts;
}

// The group of a table file (its name panel, "Procházet ..." and the none button), for both dialogs.
QGroupBox* tableFileGroup(QWidget* parent, const QString& title, const char* name, QLabel*& panel,
                          const char* panelName, QPushButton*& browse, const char* browseName, QPushButton*& none,
                          const char* noneName, const QString& noneText);
// gKEZO0's texts of the autoformat grids.
kezo::AutoformatGridTexts outerAutoformatTexts();

class TFormKONF : public QDialog {
    Q_OBJECT
public:
    explicit TFormKONF(TFormMAIN* main);

    kezo::outer::KonfModel& model() { return m_model; }
    kezo::AutoformatGrids& grids() { return *m_grids; }

    // Fills every control and copy from the database (activation).
    void LoadFromPanel();
    void EnableCodeTableMenu(bool on);
    void EnableFormatStringMenu(bool on);

    // File dialogs: false when cancelled; the filter index is 1-based; the filters are in dialogFilters().
    // Tests replace them (the autoformat grids have their own).
    using FileDialog = std::function<bool(QString& file, int& filterIndex)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }
    const QStringList& dialogFilters() const { return m_filters; }

    // Handlers (public for tests).
    void ButtonNASTAVClick();
    void ButtonSTORNOClick();
    void ComboBoxTypChange(int index);
    void ComboBoxFWChange(int index);
    void CommandClick(kezo::OuterCommand c, bool checked);
    void UpDownClick(int field);
    // The range check of an edit (Enter or leaving it): false after its message, the text from entry back.
    bool CheckEditRange(QLineEdit* edit);
    void ButtonKODClick();
    void ButtonKOD0Click();
    void PopMenuKUlozitJakoClick();
    void ButtonSTRINGYClick();
    void ButtonSTRINGY0Click();
    void PopMenuSUlozitJakoClick();

    QTabWidget* PageControl1;
    QComboBox *ComboBoxTyp, *ComboBoxFW;
    QLineEdit* EditVERZE;
    // per field (line, destination, stop): left, right, top, bottom; font, spacing, shift; interval
    std::array<std::array<QLineEdit*, 4>, 3> WindowEdits{};
    std::array<std::array<QLineEdit*, 3>, 3> PresetEdits{};
    std::array<TUpDown*, 3> IntervalUpDowns{};
    std::array<QLineEdit*, 3> IntervalEdits{};
    std::array<QGroupBox*, 3> GeometryBoxes{}, PresetBoxes{};
    std::array<QCheckBox*, kezo::kOuterCommandCount> CommandBoxes{}; // CommandBit6 has none
    std::array<QCheckBox*, 5> PropertyBoxes{};
    QGroupBox *GroupBox2, *GroupBox3, *GroupBox4;
    QSpinBox *SpinEditCislo, *SpinEditJAS;
    QLabel* LabelJas;
    QGroupBox* GroupBoxKOD;
    QLabel* PanelKod;
    QPushButton *ButtonKOD, *ButtonKOD0;
    QMenu* PopupMenuK;
    QAction *PopMenuKNacist, *PopMenuKUlozitJako, *PopMenuKVymazat;
    QGroupBox* GroupBoxSTRINGY;
    QLabel* PanelSTRINGY;
    QPushButton *ButtonSTRINGY, *ButtonSTRINGY0;
    QMenu* PopupMenuS;
    QAction *PopMenuSNacist, *PopMenuSUlozitJako, *PopMenuSVymazat;
    QPushButton *ButtonNASTAV, *ButtonSTORNO;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildFieldPage(int field);
    void fromControls();
    void toControls();
    void showMsg(const kezo::outer::KonfMessage& m);
    kezo::outer::KonfEdit editKind(const QLineEdit* edit) const;
    bool saveTarget(QString& file);

    TFormMAIN* m_main;
    kezo::outer::KonfModel m_model;
    kezo::AutoformatGrids* m_grids = nullptr;
    bool m_updating = false;
    QString m_entryText;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;
    QStringList m_filters;
};
