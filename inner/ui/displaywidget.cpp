/*
 * Shows the emulator's dot plane in a grid and drives the emulator from the grid's timer. Each
 * tick collects the clock inputs, runs the emulator, takes a new picture only when it asks for
 * one, and reports changes of the time box and warnings as signals.
 */
#include "inner/ui/displaywidget.h"

#include <QTime>

#include <algorithm>

namespace kezo::inner {

namespace {
const DotGrid::Colours kColours{QColor(0, 0, 0), QColor(255, 0, 0), QColor(192, 192, 192)};
} // namespace

// The lambda reads m_emu, which is set after the base class is constructed, so DotGrid must not
// call it from its constructor.
DisplayWidget::DisplayWidget(Emulator& emulator, QWidget* parent)
    : DotGrid(kColours, kTickMs, [this](int c, int r) { return planeDot(c, r); }, parent), m_emu(emulator)
{
    connect(this, &DotGrid::ticked, this, &DisplayWidget::tick);
    m_emu.onDemonstrationDone = [this](int kind) { emit demonstrationDone(kind); };
    applyGeometry();
}

void DisplayWidget::applyGeometry()
{
    const PanelDatabase& p = m_emu.panel();
    // The limits keep the grid at least one cell large and inside the plane.
    setCells(std::max(1, int(p.CellSize)), std::clamp(int(p.PanelLength), 1, kPlaneColumns - 1),
             std::clamp(int(p.PanelHeight), 1, kPanelRows));
}

void DisplayWidget::applyGeometry(int mainWindowWidth)
{
    m_emu.ApplyGeometry(mainWindowWidth);
    applyGeometry();
}

// With 7 panel rows, row 0 reads plane row 1 and row 6 reads plane row 7.
uint8_t DisplayWidget::planeDot(int c, int r) const
{
    // the panel's rows are the last ones of the emulator's 8 plane rows
    const int y = kPanelRows - rows() + r;
    if (c < 0 || c >= kPlaneColumns || y < 0 || y >= kPanelRows)
        return DotDark;
    return m_emu.panel().ShownPixels[size_t(y)][size_t(c)];
}

QColor DisplayWidget::dotColour(uint8_t value)
{
    switch (value) {
    case DotDark: return kColours.dark;
    case DotLit: return kColours.lit;
    case DotOutside: return kColours.noField;
    default: return {};
    }
}

void DisplayWidget::tick()
{
    ClockInputs in;
    if (m_source) {
        in = m_source();
    } else {
        in.useClock = true;
    }
    if (in.useClock && in.clockText.empty())
        in.clockText = QTime::currentTime().toString(QStringLiteral("H:mm:ss")).toStdString();
    // Kept because the emulator may rewrite the box during the tick.
    const std::string before = in.timeBox;
    // The emulator itself refuses a nested tick (an import pumping events while a tick runs): that one only
    // counts the delays down.
    const bool repaint = m_emu.Timer1Timer(in);
    if (in.useClock && in.timeBox != before)
        emit timeBoxChanged(QString::fromStdString(in.timeBox));
    if (repaint) {
        takeSnapshot();
        update();
    }
    const auto& now = m_emu.warnings();
    for (int i = 0; i < kWarningPanels; ++i)
        if (now[size_t(i)] != m_warnings[size_t(i)]) {
            // Stored before the signal, so a tick started from a slot does not report the same
            // change again.
            m_warnings[size_t(i)] = now[size_t(i)];
            emit warningChanged(i, now[size_t(i)]);
        }
}

} // namespace kezo::inner
