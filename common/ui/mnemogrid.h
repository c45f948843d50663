#pragma once
// The MNEMO page's grid of the panel programs' text editors: two columns, a narrow marker column whose triangle
// stands in the marked row (the row the preview holds), and the text column, one record line per row. Ctrl+Delete
// removes the marked row, Ctrl+Insert puts an empty row in its place, Enter adds an empty row after it and moves
// there; the grid never has fewer than one row. The owner keeps the record: it fills the grid with setRows and
// hears of every edit through the signals.
#include <QStringList>
#include <QTableWidget>

namespace kezo {

class MnemoGrid : public QTableWidget {
    Q_OBJECT
public:
    enum class RowKey { Remove, Insert, Append }; // Ctrl+Delete, Ctrl+Insert, Enter

    explicit MnemoGrid(QWidget* parent = nullptr);

    // Fills the grid (at least one row) and marks `marked` (clamped); no signal is sent.
    void setRows(const QStringList& rows, int marked);
    QStringList rows() const;
    int markedRow() const { return m_marked; }
    // Moves the marker and the current cell; no signal is sent.
    void setMarkedRow(int row);
    // How many rows fill the grid's height (five in the editors).
    void setVisibleRows(int n);
    int visibleRows() const { return m_visibleRows; }

    // The row keys as the grid applies them, also for callers without a key event.
    void applyRowKey(RowKey key);

signals:
    void cellEdited(int row, const QString& text);
    void rowSelected(int row);
    // The rows changed by a row key; rows() and markedRow() give the result.
    void rowKeyApplied(kezo::MnemoGrid::RowKey key);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fitRows();
    bool rowKeyOf(const QKeyEvent* e, RowKey& key) const;
    void ensureItems(int row);

    int m_marked = 0;
    int m_visibleRows = 5;
    bool m_updating = false;
};

} // namespace kezo
