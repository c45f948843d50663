/*
 * Presents a dataset table, with its single cursor, as a Qt item model, and ties a grid's open
 * cell editor to that table. Table events arrive through a listener and become model resets, cell
 * updates or current-row signals; typed values go the other way, from the grid through `setData`
 * into the table's edit. While a record is being inserted, the model shows one row more than the
 * table counts, so row numbers must be translated around `m_insertRow`. The grid registers an
 * input holder with the table, through which an open cell can be committed or dropped.
 */
#include "dbmanager/ui/tablemodel.h"

#include <QPointer>
#include <QScopedValueRollback>

#include <algorithm>

using namespace kezo::dkezo;

TableModel::TableModel(Table& table, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_columns(std::move(columns))
{
    if (m_columns.isEmpty())
        for (const FieldDef& f : table.def().fields)
            m_columns << f.name;
    // A name that matches no table column keeps -1: its cells stay empty and cannot be edited, but
    // the column still takes its place.
    for (const QString& c : m_columns) {
        int source = -1;
        for (int i = 0; i < table.columnCount(); ++i)
            if (table.columnName(i).compare(c, Qt::CaseInsensitive) == 0)
                source = i;
        m_sourceColumns.push_back(source);
    }
    m_listener = m_table.addListener([this](Table::Event e) { onEvent(e); });
}

TableModel::~TableModel()
{
    // The listener captures `this`, so it must go before the model does.
    m_table.removeListener(m_listener);
}

void TableModel::onEvent(Table::Event e)
{
    const bool insertNow = m_table.state() == Table::State::Insert;
    // Entering or leaving insert changes the row count, so the whole model is reset whichever
    // event reported it, and the event itself needs no further handling.
    if (insertNow != inserting()) {
        beginResetModel();
        if (insertNow) {
            const int count = m_table.recordCount();
            // With 5 records and record 3 current, the new row gets index 2; when appending it
            // gets 5. The clamp turns the -1 of a record number 0 into 0.
            const int at = m_table.isAppending() || count == 0 ? count
                           : insertRowOf                      ? insertRowOf()
                                                              : m_table.recNo() - 1;
            m_insertRow = std::clamp(at, 0, count);
        } else {
            m_insertRow = -1;
        }
        endResetModel();
        emit currentRowChanged(currentRow());
        return;
    }
    switch (e) {
    case Table::Event::Reset:
        beginResetModel();
        endResetModel();
        emit currentRowChanged(currentRow());
        break;
    case Table::Event::Scrolled:
        emit currentRowChanged(currentRow());
        break;
    case Table::Event::RecordChanged:
    case Table::Event::StateChanged: {
        const int row = currentRow();
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        break;
    }
    }
}

bool TableModel::setCurrentRow(int row)
{
    // The inserted row is not yet a record the table could move to; the cursor is already on it.
    if (inserting() && row == m_insertRow)
        return true;
    try {
        return m_table.moveTo(row);
    } catch (const DbError& e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
        return false;
    }
}

int TableModel::currentRow()
{
    if (inserting())
        return m_insertRow;
    return m_table.isOpen() ? m_table.recNo() - 1 : -1;
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_table.isOpen())
        return 0;
    return const_cast<Table&>(m_table).recordCount() + (inserting() ? 1 : 0);
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int source = m_sourceColumns[size_t(index.column())];
    if (source < 0)
        return {};
    // The new row's values come from the record in edit, by name; other rows are read by
    // translated row number without moving the cursor.
    if (inserting() && index.row() == m_insertRow)
        return m_table.value(m_columns[index.column()]);
    return const_cast<Table&>(m_table).rowValue(tableRow(index.row()), source);
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < m_headers.size())
        return m_headers[section];
    return section < m_columns.size() ? m_columns[section] : QVariant();
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Source columns past the defined fields are shown but read-only: with 4 fields, source 3 is
    // editable and 4 is not.
    if (index.isValid() && m_sourceColumns[size_t(index.column())] >= 0
        && m_sourceColumns[size_t(index.column())] < int(m_table.def().fields.size()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        // The cursor has to move first, since `edit` and `setValue` act on the table's current
        // record.
        if (currentRow() != index.row() && !setCurrentRow(index.row()))
            return false;
        if (!m_table.edit())
            return false;
        m_table.setValue(m_columns[index.column()], value);
        return true;
    } catch (const DbError& e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
        return false;
    }
}

DataGrid::~DataGrid()
{
    release();
}

void DataGrid::release()
{
    // Clearing `m_table` below makes a repeated call skip this, as when the model dies before the
    // grid.
    if (m_table)
        m_table->removeInputHolder(m_holder);
    m_table = nullptr;
    disconnect(m_modelGone);
}

void DataGrid::setModel(QAbstractItemModel* model)
{
    release();
    QTableView::setModel(model);
    if (auto* tm = qobject_cast<TableModel*>(model)) {
        m_table = &tm->table();
        m_holder = m_table->addInputHolder([this](bool handOver) { settleOpenCell(handOver); });
        // A model lives no longer than its cursor, which may go before this grid does.
        m_modelGone = connect(tm, &QObject::destroyed, this, [this] { release(); });
    }
}

void DataGrid::settleOpenCell(bool handOver)
{
    // The cell's own commit may move the cursor or give up the edit, which asks again.
    if (m_committing || state() != EditingState)
        return;
    const QModelIndex index = currentIndex();
    QPointer<QWidget> editor = indexWidget(index);
    if (!editor)
        return;
    // Without `handOver` the typed text is lost when the editor closes.
    if (handOver)
        commitData(editor);
    // A message about the value may have closed the cell already.
    if (editor && indexWidget(index) == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DataGrid::commitData(QWidget* editor)
{
    // The flag is restored even if the commit throws; left set, it would stop later cells from
    // being settled.
    const QScopedValueRollback<bool> committing(m_committing, true);
    QTableView::commitData(editor);
}
