/*
 * Paints a panel of dots from a snapshot that it copies out of a source function. The timer only
 * emits ticked; the owner answers with takeSnapshot and update, and paintEvent then composes the
 * whole picture if it is stale and copies the exposed part to the screen. Changing the cells
 * discards the cached lit cell and takes a new snapshot. The timer follows the state of the
 * top-level window, which is watched through changeEvent or an event filter.
 */
#include "common/ui/dotgrid.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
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

// The lower limit of 1 keeps the sizes from becoming zero, and compose divides by m_cell.
void DotGrid::setCells(int cellSize, int columns, int rows)
{
    m_cell = std::max(1, cellSize);
    m_columns = std::max(1, columns);
    m_rows = std::max(1, rows);
    setFixedSize(sizeHint());
    // compose compares only the width of the cached cell, which is not enough here: 2 px at ratio
    // 1.5 and 3 px at ratio 1 are both 3 device pixels wide, yet the first is a square and the
    // second a circle.
    m_litCell = QImage();
    takeSnapshot();
    update();
}

// Copies row by row, so the dot at column c, row r lies at r * m_columns + c. Without a source all
// dots stay dark.
void DotGrid::takeSnapshot()
{
    m_pictureStale = true;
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

void DotGrid::compose(qreal ratio)
{
    // A cell is a whole number of device pixels. With 5 px cells at ratio 1.5 it is 8 instead of
    // 7.5, and the picture gets the ratio 8 / 5 = 1.6, so that it still covers 5 px a cell.
    const int cell = std::max(1, qRound(m_cell * ratio));
    // The pixels are written straight into a premultiplied image, so the colours must be
    // premultiplied as well.
    const QRgb dark = qPremultiply(m_colours.dark.rgba());
    const QRgb noField = qPremultiply(m_colours.noField.rgba());
    if (m_litCell.width() != cell) {
        m_litCell = QImage(cell, cell, QImage::Format_ARGB32_Premultiplied);
        if (m_cell > 2) {
            m_litCell.fill(dark);
            QPainter p(&m_litCell);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(m_colours.lit);
            p.drawEllipse(QRectF(0, 0, cell, cell));
        } else {
            m_litCell.fill(m_colours.lit);
        }
    }
    const QSize size(m_columns * cell, m_rows * cell);
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
    for (int r = 0; r < m_rows; ++r) {
        const uint8_t* dots = m_dots.data() + size_t(r * m_columns);
        for (int y = 0; y < cell; ++y) {
            auto* line = reinterpret_cast<QRgb*>(m_picture.scanLine(r * cell + y));
            const auto* lit = reinterpret_cast<const QRgb*>(m_litCell.constScanLine(y));
            for (int c = 0; c < m_columns; ++c, line += cell) {
                const uint8_t v = dots[c];
                if (v == Lit)
                    std::copy_n(lit, cell, line);
                else
                    std::fill_n(line, cell, v == NoField ? noField : dark);
            }
        }
    }
    // the picture covers the grid exactly, whatever rounding the cell took
    m_picture.setDevicePixelRatio(qreal(cell) / m_cell);
    // The ratio asked for is kept, not the rounded one; paintEvent compares it with the device's
    // ratio and would otherwise recompose at each paint.
    m_pictureRatio = ratio;
    m_pictureStale = false;
}

void DotGrid::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // the device painted on: the widget's backing store, or the image of a grab or render
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = device ? device->devicePixelRatioF() : devicePixelRatioF();
    // Covers a paint that comes before setCells or takeSnapshot was ever called, when m_dots is
    // still empty.
    if (m_dots.size() != size_t(m_columns * m_rows))
        takeSnapshot();
    if (m_pictureStale || ratio != m_pictureRatio)
        compose(ratio);
    const QRect r = event->rect();
    // The source rectangle is in the picture's own pixels, so it is scaled by the picture's ratio,
    // which may differ from the device's.
    const qreal scale = m_picture.devicePixelRatio();
    painter.drawImage(QRectF(r), m_picture, QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale));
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

// A window state change is delivered to the top-level widget, so a grid inside another window has
// to filter that window's events. If the grid has moved to a different window, the filter moves
// with it.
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
