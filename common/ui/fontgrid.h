#pragma once
// The dot grid of the font editor and the font manager's previews: row 0 and column 0 are a grey border, dark
// dots black, lit dots a filled circle on black, cells outside the glyph silver with a line along their bottom
// and right edges. Editable grids take the mouse: exactly the left button marks lit, exactly the right button
// dark, Shift with either outside; a click on one cell follows the click table.
#include "common/core/fontedit.h"

#include <QColor>
#include <QWidget>

class TFontGrid : public QWidget {
    Q_OBJECT
public:
    explicit TFontGrid(kezo::GlyphGrid& grid, QWidget* parent = nullptr);

    void setEditable(bool on) { m_editable = on; }
    // Rows and columns shown besides the border (1..rows, 1..columns).
    void setShown(int rows, int columns);
    int shownRows() const { return m_rows; }
    int shownColumns() const { return m_columns; }
    void setCellSize(int px);
    int cellSize() const { return m_cell; }
    void setLitColor(const QColor& c) { m_lit = c; update(); }
    kezo::GlyphGrid& grid() { return m_grid; }

    // Cell under a point (row, column); anything outside the drawn cells counts as the border 0.
    QPoint cellAt(const QPoint& pos) const; // x = column, y = row
    QPoint cellCentre(int row, int column) const;

signals:
    void hovered(int row, int column);
    void changed(); // the grid's cells or marks changed

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void resize();
    kezo::GlyphGrid& m_grid;
    bool m_editable = false;
    int m_rows = 8;
    int m_columns = 28;
    int m_cell = 14;
    QColor m_lit = Qt::red;
};
