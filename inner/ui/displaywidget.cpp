#include "inner/ui/displaywidget.h"

#include <QEvent>
#include <QPainter>
#include <QTime>
#include <QWindowStateChangeEvent>

namespace kezo::inner {

DisplayWidget::DisplayWidget(Emulator& emulator, QWidget* parent) : QWidget(parent), m_emu(emulator)
{
    setObjectName(QStringLiteral("DrawGridP"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &DisplayWidget::tick);
    m_emu.onDemonstrationDone = [this](int kind) { emit demonstrationDone(kind); };
    takeSnapshot();
    applyGeometry();
    m_timer.start();
}

int DisplayWidget::cellSize() const
{
    return std::max(1, int(m_emu.panel().CellSize));
}

QSize DisplayWidget::sizeHint() const
{
    const PanelDatabase& p = m_emu.panel();
    const int cols = std::clamp(int(p.PanelLength), 1, kPlaneColumns - 1);
    const int rows = std::clamp(int(p.PanelHeight), 1, kPanelRows);
    return {cellSize() * cols, cellSize() * rows};
}

void DisplayWidget::applyGeometry()
{
    setFixedSize(sizeHint());
    update();
}

void DisplayWidget::applyGeometry(int mainWindowWidth)
{
    m_emu.ApplyGeometry(mainWindowWidth);
    applyGeometry();
}

uint8_t DisplayWidget::shownDot(int c, int r) const
{
    const int rows = std::clamp(int(m_emu.panel().PanelHeight), 1, kPanelRows);
    const int y = 7 - (rows - 1) + r;
    if (c < 0 || c >= kPlaneColumns || y < 0 || y >= kPanelRows)
        return DotDark;
    return m_dots[size_t(y)][size_t(c)];
}

QColor DisplayWidget::dotColour(uint8_t value)
{
    switch (value) {
    case DotDark: return QColor(0, 0, 0);
    case DotLit: return QColor(255, 0, 0);
    case DotOutside: return QColor(192, 192, 192);
    default: return {};
    }
}

void DisplayWidget::takeSnapshot()
{
    for (int y = 0; y < kPanelRows; ++y)
        m_dots[size_t(y)] = m_emu.panel().ShownPixels[size_t(y)];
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
            m_warnings[size_t(i)] = now[size_t(i)];
            emit warningChanged(i, now[size_t(i)]);
        }
}

void DisplayWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int cell = cellSize();
    const QSize grid = sizeHint();
    const int cols = grid.width() / cell, rows = grid.height() / cell;
    painter.fillRect(rect(), Qt::black);
    const bool round = cell > 2;
    if (round)
        painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor red = dotColour(DotLit), silver = dotColour(DotOutside);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QRect cellRect(c * cell, r * cell, cell, cell);
            switch (shownDot(c, r)) {
            case DotLit:
                if (round) {
                    painter.setBrush(red);
                    painter.drawEllipse(QRectF(cellRect));
                } else {
                    painter.fillRect(cellRect, red);
                }
                break;
            case DotOutside: painter.fillRect(cellRect, silver); break;
            default: break; // dark: the black background
            }
        }
}

void DisplayWidget::windowStateChanged(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void DisplayWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && window() == this)
        windowStateChanged(windowState());
    QWidget::changeEvent(event);
}

void DisplayWidget::showEvent(QShowEvent* event)
{
    QWidget* top = window();
    if (top != this && top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        top->installEventFilter(this);
        m_watchedWindow = top;
    }
    QWidget::showEvent(event);
}

bool DisplayWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        windowStateChanged(m_watchedWindow->windowState());
    return QWidget::eventFilter(watched, event);
}

} // namespace kezo::inner
