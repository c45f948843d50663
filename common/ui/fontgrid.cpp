/*
 * Draws a glyph grid as square cells and turns mouse actions into press, drag and release calls on
 * it. Rows and columns count from 1; index 0 is a margin at the top and left, and the pair 0, 0
 * means that no cell was hit. The glyph grid is held by reference and must outlive the widget.
 * Edits made here are followed by a repaint and the changed signal.
 */
#include "common/ui/fontgrid.h"

#include <QMouseEvent>
#include <QPainter>

using kezo::GlyphGrid;

TFontGrid::TFontGrid(GlyphGrid& grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    setMouseTracking(true);
    resize();
}

void TFontGrid::setShown(int rows, int columns)
{
    m_rows = std::clamp(rows, 0, GlyphGrid::kMaxRows);
    m_columns = std::clamp(columns, 0, int(GlyphGrid::kColumns));
    resize();
}

void TFontGrid::setCellSize(int px)
{
    // The lit circle is inset by 1 px on each side, so a cell of 3 px still leaves 1 px to draw.
    m_cell = std::max(3, px);
    resize();
}

void TFontGrid::resize()
{
    // Makes room for the margin row and column and one closing pixel.
    setFixedSize((m_columns + 1) * m_cell + 1, (m_rows + 1) * m_cell + 1);
    update();
}

// The result holds the column in x and the row in y, the reverse of the row-first order that
// GlyphGrid takes. With 10 px cells the point 25, 13 gives column 2, row 1.
QPoint TFontGrid::cellAt(const QPoint& pos) const
{
    const int c = pos.x() / m_cell, r = pos.y() / m_cell;
    if (pos.x() < 0 || pos.y() < 0 || c > m_columns || r > m_rows || c == 0 || r == 0)
        return {0, 0};
    return {c, r};
}

QPoint TFontGrid::cellCentre(int row, int column) const
{
    return {column * m_cell + m_cell / 2, row * m_cell + m_cell / 2};
}

void TFontGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window).darker(110));
    for (int r = 1; r <= m_rows; ++r)
        for (int c = 1; c <= m_columns; ++c) {
            const QRect cell(c * m_cell, r * m_cell, m_cell, m_cell);
            switch (m_grid.value(r, c)) {
            case GlyphGrid::Dark: p.fillRect(cell, Qt::black); break;
            case GlyphGrid::Lit: {
                p.fillRect(cell, Qt::black);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setBrush(m_lit);
                p.setPen(Qt::NoPen);
                p.drawEllipse(cell.adjusted(1, 1, -1, -1));
                p.setRenderHint(QPainter::Antialiasing, false);
                break;
            }
            default:
                p.fillRect(cell, QColor(0xC0, 0xC0, 0xC0));
                p.setPen(QColor(0x80, 0x80, 0x80));
                p.drawLine(cell.bottomLeft(), cell.bottomRight());
                p.drawLine(cell.topRight(), cell.bottomRight());
                break;
            }
        }
}

void TFontGrid::mousePressEvent(QMouseEvent* e)
{
    if (!m_editable)
        return;
    const QPoint cell = cellAt(e->position().toPoint());
    m_grid.press(cell.y(), cell.x());
}

void TFontGrid::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint cell = cellAt(e->position().toPoint());
    // Sent before the editing tests, so a read-only grid reports the cell under the mouse too, and
    // 0, 0 over the margin. Mouse tracking makes these moves arrive with no button held.
    emit hovered(cell.y(), cell.x());
    if (!m_editable || !m_grid.drawing() || cell.x() == 0)
        return;
    const Qt::MouseButtons b = e->buttons();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Exactly one button must be down; with both held the drag marks nothing.
    const bool one = b == Qt::LeftButton || b == Qt::RightButton;
    if (!one)
        return;
    GlyphGrid::Mark mark;
    // Shift marks cells as outside with either button. Any other modifier, or Shift combined with
    // one, draws nothing.
    if (mods == Qt::ShiftModifier)
        mark = GlyphGrid::MarkOutside;
    else if (mods == Qt::NoModifier)
        mark = b == Qt::LeftButton ? GlyphGrid::MarkLit : GlyphGrid::MarkDark;
    else
        return;
    m_grid.drag(cell.y(), cell.x(), mark);
    update();
    emit changed();
}

// Unlike a drag, a release over the margin is still passed on, as row 0, column 0. The released
// button comes from button(), since buttons() no longer contains it.
void TFontGrid::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_editable || (e->button() != Qt::LeftButton && e->button() != Qt::RightButton))
        return;
    const QPoint cell = cellAt(e->position().toPoint());
    m_grid.release(cell.y(), cell.x(), e->button() == Qt::LeftButton ? GlyphGrid::Button::Left : GlyphGrid::Button::Right,
                   e->modifiers() == Qt::ShiftModifier, m_columns);
    update();
    emit changed();
}
