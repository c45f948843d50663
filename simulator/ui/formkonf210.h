#pragma once
// The configuration dialog of a type-210 panel (TFormKONF210): six pages over the copies of Konf210Model; NASTAVIT
// stores them into the panel database once every check passes, ZRUŠIT and Esc leave the panel as it was.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "simulator/core/konf210.h"

#include <QDialog>
#include <QStringList>

#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TUpDown;

namespace kezo {
class AutoformatGrids;
}

namespace kezo::kez {

class TFormKONF210 : public QDialog, private ProgressHost {
    Q_OBJECT
public:
    // `db` is the panel's database (TFormKONF210.Address reaches it); `frame` the window the dialog centres on.
    TFormKONF210(PanelDatabase& db, Asker& asker, QWidget* frame, QWidget* parent = nullptr);
    ~TFormKONF210() override;

    // File dialogs: false when cancelled; `filter` is 1-based. Tests replace them.
    using FileDialog = std::function<bool(bool save, const QString& title, const QStringList& filters,
                                          const QString& dir, QString& file, int& filter)>;
    void setFileDialog(FileDialog d) { m_fileDialog = std::move(d); }

    Konf210Model& model() { return m_model; }

    // Handlers (public for tests).
    void ButtonNASTAVClick();
    void ButtonSTORNOClick();
    void ComboBoxTypChange(int index);
    void CommandClick(int box);
    void ButtonKODClick();
    void ButtonKOD0Click();
    void PopMenuKUlozitJakoClick();
    void ButtonSTRINGYClick();
    void ButtonSTRINGY0Click();
    void PopMenuSUlozitJakoClick();
    // CheckRange of a window or preset edit (Enter, and leaving a preset edit).
    bool CheckEdit(int field, int edit);

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildFieldPage(int field);
    void ShowConfig();
    void showCommands();
    void UpdateEnabling();
    void showNames();
    void tell(const KonfRefusal& r);
    void focusEdit(int field, int edit);
    QString title(int textId) const;
    bool chooseFile(bool save, int titleId, const QStringList& filters, QString& file, int& filter);
    void readEdits();

    // ProgressHost: ProgressBar1 while an image is read.
    void showProgress(std::string_view) override;
    void setProgress(int position) override;
    void hideProgress() override;

    PanelDatabase& m_db;
    Asker& m_asker;
    QWidget* m_frame;
    Konf210Model m_model;
    FileDialog m_fileDialog;
    QString m_afDir;
    bool m_updating = false; // TFormKONF210.Updating
    bool m_closing = false;  // TFormKONF210.Closing
    QString m_savedText;     // TFormKONF210.SavedText

    QTabWidget* PageControl1 = nullptr;
    QComboBox* ComboBoxTyp = nullptr;
    QLineEdit* EditVERZE = nullptr;
    std::array<std::array<QLineEdit*, kKonfEdits>, 3> m_edits{};
    std::array<QLineEdit*, 3> m_intervalEdits{};
    std::array<TUpDown*, 3> m_upDowns{};
    std::array<QWidget*, 3> m_fieldGroups{};
    std::array<QCheckBox*, kKonfCommandBoxes.size()> m_commandBoxes{};
    std::array<QCheckBox*, 5> m_properties{};
    QGroupBox* GroupBoxSTRINGY = nullptr;
    QLabel* PanelSTRINGY = nullptr;
    QPushButton* ButtonSTRINGY = nullptr;
    QPushButton* ButtonSTRINGY0 = nullptr;
    QMenu* PopupMenuS = nullptr;
    QAction* PopMenuSNacist = nullptr;
    QAction* PopMenuSUlozitJako = nullptr;
    QAction* PopMenuSVymazat = nullptr;
    QGroupBox* GroupBoxKOD = nullptr;
    QLabel* PanelKod = nullptr;
    QPushButton* ButtonKOD = nullptr;
    QPushButton* ButtonKOD0 = nullptr;
    QMenu* PopupMenuK = nullptr;
    QAction* PopMenuKNacist = nullptr;
    QAction* PopMenuKUlozitJako = nullptr;
    QAction* PopMenuKVymazat = nullptr;
    AutoformatGrids* m_grids = nullptr;
    QPushButton* ButtonNASTAV = nullptr;
    QPushButton* ButtonSTORNO = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
};

// "&Konfigurace" of a panel: the dialog modally over `frame`; true when NASTAVIT stored the configuration.
bool configurePanel(PanelDatabase& db, Asker& asker, QWidget* frame);

} // namespace kezo::kez
