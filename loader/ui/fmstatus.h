#pragma once
// The status window: what a panel holds (program and data versions, permitted IBIS commands and, by family,
// flags, dimensions and presets) on an EPROM and a FLASH tab. Every opening and tab change reads the header anew;
// the service session opened for it ends when the window closes.
#include "loader/core/status.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QTabBar;
class QWidget;
class TfmSoubor;
namespace kezo { class Asker; }
namespace kezo::loader { class StatusLink; }
namespace kzloader { struct LoaderState; }

class TfmStatus : public QDialog {
    Q_OBJECT
public:
    TfmStatus(kzloader::LoaderState& state, kezo::loader::StatusLink& link, kezo::Asker& asker,
              QWidget* parent = nullptr);
    ~TfmStatus() override;

    // Reads the header of the device at `CurrentAddress` and fills the window; false when it could not be read.
    bool prepare();
    // prepare, then the modal window.
    void Open();
    void ShowPage();
    int page() const { return m_page; }
    const kezo::loader::StatusView& view() const { return m_view; }
    TfmSoubor* souborWindow() const { return m_soubor; }

    void done(int result) override;

private:
    struct Pair {
        QLabel* caption = nullptr;
        QLabel* value = nullptr;
        void set(const kezo::loader::StatusLine& line);
    };
    void tabChanged(int index);
    void buildOuter();
    void buildDisplay();
    void showOuter();
    void showDisplay();
    uint8_t kind() const;

    kzloader::LoaderState& m_s;
    kezo::loader::StatusLink& m_link;
    kezo::Asker& m_asker;
    TfmSoubor* m_soubor = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_outer = nullptr;
    QWidget* m_display = nullptr;
    QPushButton* m_files = nullptr;
    int m_page = 0;
    bool m_read = false;
    kezo::loader::StatusView m_view;
    // Outer page.
    Pair m_oProgram, m_oData, m_oCommands, m_oExcitation, m_oFlags;
    QLabel* m_heading = nullptr;
    std::array<QLabel*, 3> m_columnTitles{};
    std::array<std::array<QLabel*, 8>, 3> m_columnValues{};
    // Display page.
    Pair m_dProgram, m_dData, m_dCommands, m_dType, m_dDelay, m_dZones;
    QLabel* m_dimensions = nullptr;
    QLabel* m_presets = nullptr;
    std::array<QLabel*, 2> m_dimCaptions{};
    std::array<QLabel*, 2> m_dimValues{};
    std::array<QLabel*, 3> m_presetCaptions{};
    std::array<QLabel*, 3> m_presetValues{};
};
