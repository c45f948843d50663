#pragma once
// The dot grid of the emulated panel (DrawGridP) with the emulator's 30 ms timer (Timer1). It paints the plane
// the emulator shows: black dark dots, red lit dots (round when a cell is larger than 2 pixels), silver dots
// outside a demonstrated window. The timer stops while the window is minimised and starts again when it is
// restored.
#include "inner/core/emulator.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

namespace kezo::inner {

class DisplayWidget : public QWidget {
    Q_OBJECT
public:
    explicit DisplayWidget(Emulator& emulator, QWidget* parent = nullptr);

    Emulator& emulator() { return m_emu; }
    QTimer* timer() { return &m_timer; }

    // Where the tick reads the clock check box, the time box and the zone box from; the default uses the
    // system clock for the time text and leaves both boxes empty.
    void setInputSource(std::function<ClockInputs()> source) { m_source = std::move(source); }

    // Sizes the grid from the panel's CellSize, length and height (the emulator's ApplyGeometry sets CellSize).
    void applyGeometry();
    // The emulator's ApplyGeometry for the main window's width (CellSize, window columns), then the grid's size.
    void applyGeometry(int mainWindowWidth);
    int cellSize() const;
    QSize sizeHint() const override;

    // The dot value the grid shows at column c, row r (row 0 at the top).
    uint8_t shownDot(int c, int r) const;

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowStateChanged(Qt::WindowStates state);
    void takeSnapshot();

    Emulator& m_emu;
    QTimer m_timer;
    std::function<ClockInputs()> m_source;
    std::array<std::array<uint8_t, kPlaneColumns>, kPanelRows> m_dots{};
    std::array<bool, kWarningPanels> m_warnings{};
    QPointer<QWidget> m_watchedWindow;
};

} // namespace kezo::inner
