#pragma once
// A Qt item model over one cursor of the data module, for the grids of the table windows. Rows follow the
// cursor's order, range and master record; editing a cell edits the cursor's record (stored when the cursor
// moves to another row or on post()), so the tables' rules apply as they do for the readers. A record being
// inserted shows as a row of its own: at the end for an append, else where insertRowOf puts it (default: before
// the current record).
#include "dbmanager/core/dataset.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `columns`: the fields and look-ups shown, in order (empty: every stored field).
    explicit TableModel(kezo::dkezo::Table& table, QStringList columns = {}, QObject* parent = nullptr);
    ~TableModel() override;

    kezo::dkezo::Table& table() { return m_table; }
    const QStringList& columns() const { return m_columns; }
    void setHeaders(const QStringList& headers) { m_headers = headers; }
    // Messages of refused values ("not a valid value", "key violation"); the window shows them.
    std::function<void(const QString&)> onError;
    // Makes row current in the cursor (a pending edit is stored first).
    bool setCurrentRow(int row);
    int currentRow();
    // Where the record being inserted shows (0-based), asked when the insert starts.
    std::function<int()> insertRowOf;
    int insertRow() const { return m_insertRow; }
    // The cursor's row that grid row `row` shows; -1 for the record being inserted.
    int tableRow(int row) const
    {
        if (!inserting() || row < m_insertRow)
            return row;
        return row == m_insertRow ? -1 : row - 1;
    }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void currentRowChanged(int row);

private:
    void onEvent(kezo::dkezo::Table::Event e);
    bool inserting() const { return m_insertRow >= 0; }
    kezo::dkezo::Table& m_table;
    QStringList m_columns;
    QStringList m_headers;
    std::vector<int> m_sourceColumns;
    int m_listener = 0;
    int m_insertRow = -1;
};

// The grid of a table window over a TableModel. What its open cell holds goes into the row, as Enter puts it
// there, before the cursor under it (or its master) moves, inserts or stores, or a command settles the input: a
// model reset would close the cell and drop what was typed. A value the model refuses is told by its message; a
// cancel closes the cell and drops what it holds.
class DataGrid : public QTableView {
public:
    explicit DataGrid(QWidget* parent = nullptr) : QTableView(parent) {}
    ~DataGrid() override;
    void setModel(QAbstractItemModel* model) override;
    void settleOpenCell(bool handOver);

protected:
    void commitData(QWidget* editor) override;

private:
    void release();
    kezo::dkezo::Table* m_table = nullptr;
    int m_holder = 0;
    QMetaObject::Connection m_modelGone;
    bool m_committing = false;
};
