#pragma once
// KEZ's text editor (TFormEd210): one modal window for the lines, destinations or stops of one panel, with the
// TEXT and MNEMO pages, the number box and the preview. Every rule lives in simulator/core (Ed210Editor); the
// window mirrors its state in the controls and passes the user's actions on.
#include "common/core/asker.h"
#include "simulator/core/ed210.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QToolButton;
class TUpDown;

namespace kezo {
class DotGrid;
class MessageBoxAsker;
class MnemoGrid;
} // namespace kezo

namespace kezo::kez {

// KEZ shows the overwrite question of the imports captioned "gKEZO0", centred on the screen.
void useKezOverwriteQuestion(MessageBoxAsker& asker);

class TFormEd210 : public QDialog {
    Q_OBJECT
public:
    // The editor of the panel at `slot` over its database and its window's simulation (NotifyPanel).
    TFormEd210(int slot, PanelDatabase& db, PanelSimulation* panel, Asker& asker, QWidget* parent = nullptr);
    ~TFormEd210() override;

    // Kind (1 lines, 2 destinations, 3 stops) and the list index to start at (-1 none); FormActivate runs when
    // the window shows.
    void setStart(int kind, int startIndex);
    // Shows the window modally (the panel window's pop-up commands).
    int run(int kind, int startIndex);

    Ed210Editor& editor() { return m_ed; }
    DotGrid* previewGrid() const { return m_grid; }

    // The enlarged flag the print dialog reads: set while the editor is maximised.
    static bool Enlarged;

    // The record-file commands (Načíst, Přidat, Uložit jako, Tisk); an item without a handler stays disabled.
    enum class FileCommand { Nacti, Pridej, UlozJako, Tisk };
    void setFileCommand(FileCommand c, std::function<void()> handler);

    // Shows the editor's state again after a change made from outside (an import).
    void refresh();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    QWidget* buildTextPage();
    void FormActivate();
    void ApplyGeometry();
    void timerEd();
    void fromEdits();
    void pageChanged(int index);
    void setRunningControls(bool running);
    QToolButton* speedButton(const char* name, const QString& text, bool checkable = false);

    Ed210Editor m_ed;
    int m_slot;
    int m_kind = EdLines;
    int m_startIndex = -1;
    bool m_updating = false;
    bool m_activated = false;
    std::function<void()> m_fileHandlers[4];

    QMenuBar* m_menuBar = nullptr;
    QMenu* m_menuCile = nullptr;
    QAction* m_nacti = nullptr;
    QAction* m_pridej = nullptr;
    QAction* m_ulozJako = nullptr;
    QAction* m_vlozitNovy = nullptr;
    QAction* m_vymazatJeden = nullptr;
    QAction* m_vymazatVsechny = nullptr;
    QAction* m_zpet = nullptr;
    QAction* m_tisk = nullptr;
    QAction* m_zavrit = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_popZpet = nullptr;
    QAction* m_popNovy = nullptr;
    QAction* m_popVymaz = nullptr;
    QAction* m_popVymazVse = nullptr;

    QWidget* m_panel1 = nullptr;
    QWidget* m_panelP = nullptr;
    QWidget* m_panelLEM = nullptr;
    DotGrid* m_grid = nullptr;
    QLabel* m_warning = nullptr;
    QWidget* m_groupN = nullptr;
    QLineEdit* m_editN = nullptr;
    TUpDown* m_upDown = nullptr;
    QPushButton* m_zobraz = nullptr;
    QTabWidget* m_pages = nullptr;
    int m_lastPage = 0;
    MnemoGrid* m_mnemo = nullptr;
    QPushButton* m_uloz = nullptr;
    QPushButton* m_novy = nullptr;
    QPushButton* m_ukazka = nullptr;
    QStatusBar* m_status = nullptr;
    QLabel* m_count = nullptr;

    QLineEdit* m_edit[2] = {};
    QSpinBox* m_font[2] = {};
    QToolButton* m_mp[2] = {};
    QToolButton* m_mm[2] = {};
    QToolButton* m_pp[2] = {};
    QToolButton* m_pm[2] = {};
    QToolButton* m_inv[2] = {};
    QToolButton* m_alignButtons[2][5] = {};
    QToolButton* m_zamen = nullptr;
    QToolButton* m_blok = nullptr;
    QToolButton* m_w = nullptr;
    QWidget* m_rowChoice = nullptr;
    QRadioButton* m_one = nullptr;
    QRadioButton* m_two = nullptr;
    QCheckBox* m_af = nullptr;
};

} // namespace kezo::kez
