#pragma once
// The stored-files window: for each table of the panel's data, the name stored in front of it.
#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
namespace kezo::loader { class StatusLink; }
namespace kzloader { struct LoaderState; }

class TfmSoubor : public QDialog {
    Q_OBJECT
public:
    TfmSoubor(kzloader::LoaderState& state, kezo::loader::StatusLink& link, QWidget* parent = nullptr);

    // Reads the names of the device at `CurrentAddress`; false when the kind has no list (no window then).
    bool fill(uint8_t kind, int page);
    // fill, then the modal window.
    void ShowFiles(uint8_t kind, int page);

    static constexpr int kRows = 10;

private:
    kzloader::LoaderState& m_s;
    kezo::loader::StatusLink& m_link;
    std::array<QLabel*, kRows> m_captions{};
    std::array<QLabel*, kRows> m_values{};
};
