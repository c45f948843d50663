#pragma once
// KEZ's frame: the panel windows of one vehicle in an MDI area, the "Vůz" and "Info" menus, the IBIS value boxes
// along the bottom and the frame timer that opens a loaded set and carries out the exit. The rules live in
// simulator/core (PanelSet, IbisValues); this window shows them.
#include "common/ui/messages.h"
#include "common/ui/printpainter.h"
#include "simulator/core/ibisboxes.h"
#include "simulator/core/panelslots.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QMdiArea;
class QMenu;
class QAction;
class TUpDown;
class TFormVytvor;
namespace kezo {
class FormTISK;
}
namespace kezo::kez {
class FontEditor210;
}

class TFormMAIN : public QMainWindow, public kezo::kez::FrameHost {
    Q_OBJECT
public:
    // `asker` answers every question of the frame (message boxes captioned "KEZ" when null).
    explicit TFormMAIN(QWidget* parent = nullptr, kezo::Asker* asker = nullptr);
    ~TFormMAIN() override;

    kezo::kez::PanelSet& panelSet() { return *m_set; }
    const kezo::kez::IbisValues& ibisValues() const { return m_values; }
    QMdiArea* mdiArea() const { return m_mdi; }
    TFormVytvor* formVytvor() const { return m_vytvor; }
    // The one print dialog of the program (the frame's print and the text editors').
    kezo::FormTISK& printDialog() { return *m_print; }
    // Where a print to the dialog's PDF entry goes; tests put their own in.
    void setPdfFileNameAsker(kezo::PdfFileNameAsker a) { m_askPdf = std::move(a); }
    kezo::kez::FontEditor210& fontEditor() { return *m_fonts; }

    // The panel-set file dialogs: an empty path is a cancelled dialog. Tests put their own in.
    using FileDialog = std::function<QString(const QString& title, const QString& dir)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }
    void setSaveDialog(FileDialog d) { m_saveDialog = std::move(d); }

    // FrameHost
    kezo::kez::PanelWindow* createPanelWindow(int slot) override;
    void destroyPanelWindow(kezo::kez::PanelWindow* panel) override;
    void startTimer() override { m_timer.start(); }
    void stopTimer() override { m_timer.stop(); }
    void closeFrame() override { close(); }
    void updateIbisFields() override;
    bool saveSetDialog() override;

    // The menu commands.
    void menuVuzClick();
    void menuVytvoritClick();
    void menuNacistClick();
    void menuOprogramuClick();
    // Opening "Tisknout": the items' enabling and digit counts (their data).
    void menuTiskClick();
    // TFormMAIN.PrintTexts: kind 1 lines, 2 destinations, 3 stops of all panels.
    void printTexts(int kind, int digits);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    void buildIbisBoxes(QWidget* strip);

    std::unique_ptr<kezo::MessageBoxAsker> m_ownAsker;
    kezo::Asker& m_asker;
    std::unique_ptr<kezo::kez::PanelSet> m_set;
    kezo::kez::IbisValues m_values;
    QMdiArea* m_mdi = nullptr;
    QTimer m_timer;
    TFormVytvor* m_vytvor = nullptr;
    std::unique_ptr<kezo::kez::FontEditor210> m_fonts;
    FileDialog m_openDialog;
    FileDialog m_saveDialog;
    std::unique_ptr<kezo::FormTISK> m_print;
    kezo::PdfFileNameAsker m_askPdf;

    QAction* m_nacist = nullptr;
    QAction* m_ulozitJako = nullptr;
    QAction* m_vytvorit = nullptr;
    QMenu* m_odstranit = nullptr;
    QMenu* m_tisk = nullptr;
    std::array<QAction*, 3> m_tiskItems{}; // lines, destinations, stops
    std::array<QAction*, kezo::kez::kSlotCount> m_odstran{};

    std::array<QGroupBox*, kezo::kez::kIbisBoxCount> m_boxes{};
    std::array<QLineEdit*, kezo::kez::kIbisBoxCount> m_edits{};
    std::array<TUpDown*, kezo::kez::kIbisBoxCount> m_upDowns{};
};
