#pragma once
// One panel of the set (TForm210): an MDI child the user cannot close, showing the panel's dots as the display
// simulation plays its texts, with the pop-up menu of its database. The frame creates it from a slot and destroys
// it through dispose(); everything the panel decides lives in simulator/core (PanelDatabase, PanelSimulation).
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "simulator/core/ibisboxes.h"
#include "simulator/core/paneldatabase.h"
#include "simulator/core/panelslots.h"
#include "simulator/core/simulation.h"

#include <QMdiSubWindow>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;

namespace kezo {
class DotGrid;
class FormTISK;
class MessageBoxAsker;
} // namespace kezo

namespace kezo::kez {

// What a panel window needs of its frame; every member may stay empty (then that part does nothing).
struct PanelFrameLink {
    const IbisValues* values = nullptr;                        // the value boxes Timer2 polls
    std::function<void()> updateIbisFields;                    // after an image was opened
    std::function<void(int address, const std::string&)> slotPathChanged; // after a save as
    // The value strip's width and top where the panels' places are counted (Ctrl+arrow limits and the places
    // a loaded set gives); default: the area.
    std::function<QRect()> strip;
    // "Editor fontů" of the panel at an address, modal; `fromStart` begins at font 0 and code 65. True when the
    // panel has a glyph once the editor closed.
    std::function<bool(int address, bool fromStart)> editFonts;
    // The configuration dialog of the panel at an address, modal; empty: the window shows TFormKONF210 itself.
    std::function<void(int address)> configure;
    FormTISK* printDialog = nullptr; // the program's print dialog, for the text editor's "Tisk"
};

class TForm210 : public QMdiSubWindow, public PanelWindow, private ProgressHost {
    Q_OBJECT
public:
    using FrameLink = PanelFrameLink;
    // File dialog stand-in for tests: returns the chosen path or an empty string.
    using FileChooser = std::function<QString(bool save, const QString& title, const QString& dir, const QString& filter)>;

    // FormCreate from `slot` (address, size, firmware; while `loading`, also place and image path: the window
    // then has no pop-up menu until restorePopupMenu() and reads its image once its event queue reaches it).
    TForm210(int address, const TPanelSlot& slot, bool loading, FrameLink frame = {}, QWidget* parent = nullptr);
    ~TForm210() override;

    // The frame's way to remove the window: at once, or, while the panel reads or writes its image, once that
    // operation has ended (the read is told to stop).
    void dispose();

    // PanelWindow
    bool modified() const override { return m_db.Modified; }
    int top() const override { return y(); }
    int left() const override { return x(); }
    // A place outside the frame moves to its nearest edge.
    void moveTo(int top, int left) override;
    bool imageReadEnded() const override { return m_readEnded; }
    std::string imagePath() const override { return m_db.FileName; }
    IbisListen listens() const override { return m_db.listens(); }
    void restorePopupMenu() override { m_popupAllowed = true; }
    void frameClosing() override { StopImport = true; }

    int address() const { return m_db.Address; }
    PanelDatabase& database() { return m_db; }
    PanelSimulation& simulation() { return m_sim; }
    DotGrid* grid() const { return m_grid; }
    QMenu* popupMenu() const { return m_menu; }
    bool busy() const { return m_busy; }

    void setAsker(Asker* asker);
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // The pop-up commands.
    void PopMenuNovaClick();
    void PopMenuNacistClick();
    void PopMenuUlozitJakoClick();
    // PopMenuEdLinek, PopMenuEdCilu, PopMenuEdZastavek: the text editor of kind 1, 2 or 3, modal, at the record
    // the field shows.
    void openTextEditor(int kind);
    void PopMenuEdFontuClick();
    // PopMenuKonfigurace: the configuration dialog, modal; then the fields follow the stored configuration.
    void PopMenuKonfiguraceClick();
    // Reads the image of FileName (the open request of a loading set, and the open command).
    bool OpenPanelDatabase(const std::string& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // ProgressHost: the reader lets the event queue run between lines.
    void showProgress(std::string_view) override;
    void setProgress(int position) override;
    void hideProgress() override;

    void buildMenu();
    void enableMenu();
    void timer1();
    void timer2();
    void syncMarkers();
    void afterRead();
    void showConfiguration();
    void setCaptionFromPath();
    void setBusy(bool busy);
    QString dialogTitle(int textId) const;
    // The largest top and left at which the whole window lies inside the frame, above its value boxes.
    WindowPlace farthestPlace() const;
    Asker& asker();

    PanelDatabase m_db;
    PanelSimulation m_sim;
    FrameLink m_frame;
    FileChooser m_chooser;
    std::unique_ptr<MessageBoxAsker> m_ownAsker;
    Asker* m_asker = nullptr;

    QWidget* m_panelP = nullptr;
    DotGrid* m_grid = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_neniC = nullptr;
    QLabel* m_neniZ = nullptr;
    QTimer m_timer2;
    QMenu* m_menu = nullptr;
    QAction* m_nova = nullptr;
    QAction* m_nacist = nullptr;
    QAction* m_ulozitJako = nullptr;
    QAction* m_edLinek = nullptr;
    QAction* m_edCilu = nullptr;
    QAction* m_edZastavek = nullptr;
    QAction* m_edFontu = nullptr;
    QAction* m_konfigurace = nullptr;

    std::optional<QPoint> m_slotPlace;
    bool m_popupAllowed = true;
    bool m_readEnded = true;
    bool m_busy = false;
    bool m_disposeWhenIdle = false;
};

} // namespace kezo::kez
