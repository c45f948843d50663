#pragma once
// The dot grid of the panel programs (DrawGridP): a picture of a panel, one cell a dot, with the program's colours
// and its timer (Timer1). Dark dots are black cells, lit dots filled cells or, when a cell is larger than 2 pixels,
// circles on black, dots outside every field silver. The grid paints the snapshot it last took of its program's
// plane; its timer runs at the program's period and stops while the window is minimised.
// Painting copies pixels: a lit cell is drawn once per colour and cell size (antialiased), the snapshot is composed
// from it into a picture of the whole grid, and a paint shows that picture (uncovering recomposes nothing).
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace kezo {

class DotGrid : public QWidget {
    Q_OBJECT
public:
    struct Colours {
        QColor dark;
        QColor lit;
        QColor noField;
    };
    // The dot values of a plane: 0 dark, 1 lit, 2 no field.
    enum : uint8_t { Dark = 0, Lit = 1, NoField = 2 };
    // The program's plane as the grid shows it: dot(column, row) with row 0 the top row of the panel.
    using DotSource = std::function<uint8_t(int column, int row)>;

    DotGrid(const Colours& colours, int periodMs, DotSource source, QWidget* parent = nullptr);

    QTimer* timer() { return &m_timer; }
    const Colours& colours() const { return m_colours; }
    QColor colourOf(uint8_t value) const;

    // Cells of `cellSize` pixels (at least 1), `columns` x `rows` of them; the grid takes that size and a new
    // snapshot.
    void setCells(int cellSize, int columns, int rows);
    int cellSize() const { return m_cell; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    QSize sizeHint() const override { return {m_cell * m_columns, m_cell * m_rows}; }

    // Copies the dots from the source; the next paint shows them.
    void takeSnapshot();
    // The dot the grid shows at column c, row r (row 0 at the top); dark outside the grid.
    uint8_t shownDot(int c, int r) const;

signals:
    // The timer's tick; the program renders and calls takeSnapshot() and update() when it has to repaint.
    void ticked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowStateChanged(Qt::WindowStates state);
    // The picture of the snapshot at `ratio` device pixels per pixel.
    void compose(qreal ratio);

    Colours m_colours;
    QTimer m_timer;
    DotSource m_source;
    int m_cell = 1;
    int m_columns = 1;
    int m_rows = 1;
    std::vector<uint8_t> m_dots;
    QImage m_litCell;   // one lit cell in device pixels
    QImage m_picture;   // the whole grid
    qreal m_pictureRatio = 0;
    bool m_pictureStale = true;
    QPointer<QWidget> m_watchedWindow;
};

} // namespace kezo
