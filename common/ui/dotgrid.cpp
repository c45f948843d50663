#include "common/ui/dotgrid.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace kezo {

DotGrid::DotGrid(const Colours& colours, int periodMs, DotSource source, QWidget* parent)
    : QWidget(parent), m_colours(colours), m_source(std::move(source))
{
    setObjectName(QStringLiteral("DrawGridP"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(periodMs);
    connect(&m_timer, &QTimer::timeout, this, &DotGrid::ticked);
    m_timer.start();
}

QColor DotGrid::colourOf(uint8_t value) const
{
    switch (value) {
    case Dark: return m_colours.dark;
    case Lit: return m_colours.lit;
    case NoField: return m_colours.noField;
    default: return {};
    }
}

void DotGrid::setCells(int cellSize, int columns, int rows)
{
    m_cell = std::max(1, cellSize);
    m_columns = std::max(1, columns);
    m_rows = std::max(1, rows);
    setFixedSize(sizeHint());
    takeSnapshot();
    update();
}

void DotGrid::takeSnapshot()
{
    m_dots.assign(size_t(m_columns * m_rows), Dark);
    if (!m_source)
        return;
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            m_dots[size_t(r * m_columns + c)] = m_source(c, r);
}

uint8_t DotGrid::shownDot(int c, int r) const
{
    if (c < 0 || r < 0 || c >= m_columns || r >= m_rows || m_dots.empty())
        return Dark;
    return m_dots[size_t(r * m_columns + c)];
}

void DotGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colours.dark);
    const int cell = m_cell;
    const bool round = cell > 2;
    if (round)
        painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c) {
            const QRect cellRect(c * cell, r * cell, cell, cell);
            switch (shownDot(c, r)) {
            case Lit:
                if (round) {
                    painter.setBrush(m_colours.lit);
                    painter.drawEllipse(QRectF(cellRect));
                } else {
                    painter.fillRect(cellRect, m_colours.lit);
                }
                break;
            case NoField: painter.fillRect(cellRect, m_colours.noField); break;
            default: break; // dark: the background
            }
        }
}

void DotGrid::windowStateChanged(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

void DotGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && window() == this)
        windowStateChanged(windowState());
    QWidget::changeEvent(event);
}

void DotGrid::showEvent(QShowEvent* event)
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

bool DotGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        windowStateChanged(m_watchedWindow->windowState());
    return QWidget::eventFilter(watched, event);
}

} // namespace kezo
