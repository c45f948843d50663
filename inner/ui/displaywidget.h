#pragma once
// gKEZO1's dot grid (DrawGridP) over the shared one: the emulator's 30 ms tick, red lit dots, silver dots outside
// a demonstrated window, the panel's 8 rows of the emulator's plane.
#include "common/ui/dotgrid.h"
#include "inner/core/emulator.h"

#include <array>
#include <functional>

namespace kezo::inner {

class DisplayWidget : public kezo::DotGrid {
    Q_OBJECT
public:
    explicit DisplayWidget(Emulator& emulator, QWidget* parent = nullptr);

    Emulator& emulator() { return m_emu; }

    // Where the tick reads the clock check box, the time box and the zone box from; the default uses the
    // system clock for the time text and leaves both boxes empty.
    void setInputSource(std::function<ClockInputs()> source) { m_source = std::move(source); }

    // Sizes the grid from the panel's CellSize, length and height (the emulator's ApplyGeometry sets CellSize).
    void applyGeometry();
    // The emulator's ApplyGeometry for the main window's width (CellSize, window columns), then the grid's size.
    void applyGeometry(int mainWindowWidth);

    static QColor dotColour(uint8_t value);

public slots:
    // One tick of the emulator; the timer calls it every 30 ms.
    void tick();

signals:
    // The clock rewrote the time box (EditCAS).
    void timeBoxChanged(const QString& digits);
    // A warning panel of the main window is to be shown or hidden (WarningPanel).
    void warningChanged(int panel, bool visible);
    // A demonstrated window has been shown to its end (1 line, 2 destination, 3 stop, 5 special information):
    // the editor's "STOP" button is to be pressed.
    void demonstrationDone(int kind);

private:
    uint8_t planeDot(int c, int r) const;

    Emulator& m_emu;
    std::function<ClockInputs()> m_source;
    std::array<bool, kWarningPanels> m_warnings{};
};

} // namespace kezo::inner
