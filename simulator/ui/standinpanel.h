#pragma once
// A plain panel window standing in for the type-210 panel window: it shows the slot's address and size, keeps the
// slot's image path and answers what the frame asks of a panel.
#include "simulator/core/paneldatabase.h"
#include "simulator/core/panelslots.h"

#include <QMdiSubWindow>

class StandInPanel : public QMdiSubWindow, public kezo::kez::PanelWindow {
    Q_OBJECT
public:
    // Placed at the slot's place while a set loads (then without its pop-up menu until the load ends).
    StandInPanel(int address, const kezo::kez::TPanelSlot& slot, bool loading, QWidget* parent = nullptr);

    bool modified() const override { return false; }
    int top() const override { return y(); }
    int left() const override { return x(); }
    void moveTo(int top, int left) override { move(left, top); }
    bool imageReadEnded() const override { return true; }
    std::string imagePath() const override { return m_imagePath; }
    kezo::kez::IbisListen listens() const override { return m_database.listens(); }
    void restorePopupMenu() override { m_popupMenu = true; }
    void frameClosing() override {}

    bool hasPopupMenu() const { return m_popupMenu; }
    int address() const { return m_address; }
    // The panel's database (its configuration says which value boxes it listens to).
    kezo::kez::PanelDatabase& database() { return m_database; }

    // A panel's own close box would leave its slot behind; panels go through "Odstranit panel".
    static constexpr Qt::WindowFlags kFlags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                              Qt::WindowMinimizeButtonHint;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int m_address;
    std::string m_imagePath;
    kezo::kez::PanelDatabase m_database;
    bool m_popupMenu;
};
