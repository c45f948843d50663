/*
 * Shows text lines as rows of an editable table and reports edits, selection changes and row keys
 * to the owner as signals. A row key is applied to a copy of the texts, which setRows then writes
 * back, so text moves between cells and whole rows are not shifted. The grid's own writes run with
 * m_updating set, which keeps the handlers connected in the constructor from reporting them as the
 * user's.
 */
#include "common/ui/mnemogrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace kezo {

namespace {

// Column 0: button face, with a black triangle pointing right in the marked row.
class MarkerDelegate : public QStyledItemDelegate {
public:
    MarkerDelegate(const MnemoGrid& grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        p->fillRect(r, option.palette.color(QPalette::Button));
        if (index.row() != m_grid.markedRow() && m_grid.rowCount() > 1)
            return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::black);
        // The triangle is centred on the row and kept inside it: height 20 gives bottom 14, top 6
        // and the tip at 10; height 8 gives 6, 2 and 4.
        const int bottom = std::min(r.height() - 2, r.height() / 2 + 4);
        const int top = std::max(2, r.height() - bottom);
        const QPoint corners[3] = {QPoint(r.left() + 1, r.top() + top), QPoint(r.left() + 1, r.top() + bottom),
                                   QPoint(r.left() + 9, r.top() + r.height() / 2)};
        p->drawPolygon(corners, 3);
        p->restore();
    }
    // Without an editor the marker column cannot be typed into, whatever flags its items carry.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

private:
    const MnemoGrid& m_grid;
};

} // namespace

MnemoGrid::MnemoGrid(QWidget* parent) : QTableWidget(0, 2, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setColumnWidth(0, 11);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setItemDelegateForColumn(0, new MarkerDelegate(*this, this));
    setTabKeyNavigation(false);
    // The table is built with no rows; this gives it the one empty row it must have before an
    // owner fills it.
    setRows({}, 0);

    // The table sends cellChanged for writes by code too, so the flag is what tells typing from
    // filling.
    connect(this, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (m_updating || column != 1)
            return;
        auto* cell = item(row, 1);
        emit cellEdited(row, cell ? cell->text() : QString());
    });
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        if (m_updating)
            return;
        const int row = currentRow();
        if (row < 0)
            return;
        m_marked = row;
        viewport()->update();
        emit rowSelected(row);
    });
}

void MnemoGrid::ensureItems(int row)
{
    if (!item(row, 0)) {
        auto* marker = new QTableWidgetItem;
        marker->setFlags(Qt::ItemIsEnabled);
        setItem(row, 0, marker);
    }
    if (!item(row, 1))
        setItem(row, 1, new QTableWidgetItem);
}

void MnemoGrid::setRows(const QStringList& rows, int marked)
{
    // The previous value is put back rather than false, so a call made during another update does
    // not switch the signals on early.
    const bool was = m_updating;
    m_updating = true;
    const int count = std::max<int>(1, int(rows.size()));
    setRowCount(count);
    for (int r = 0; r < count; ++r) {
        ensureItems(r);
        const QString text = r < rows.size() ? rows[r] : QString();
        if (item(r, 1)->text() != text)
            item(r, 1)->setText(text);
    }
    m_updating = was;
    setMarkedRow(marked);
}

QStringList MnemoGrid::rows() const
{
    QStringList out;
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem* cell = item(r, 1);
        out << (cell ? cell->text() : QString());
    }
    return out;
}

void MnemoGrid::setMarkedRow(int row)
{
    const bool was = m_updating;
    m_updating = true;
    // A row past the end marks the last one: 7 in a grid of three rows becomes 2.
    m_marked = std::clamp(row, 0, std::max(0, rowCount() - 1));
    if (rowCount() > 0)
        setCurrentCell(m_marked, 1);
    viewport()->update();
    m_updating = was;
}

void MnemoGrid::setVisibleRows(int n)
{
    m_visibleRows = std::max(1, n);
    fitRows();
}

// Divides the viewport height among the visible rows: 102 pixels and five rows give 20 each. No
// row gets less than 8, and setVisibleRows keeps the divisor at 1 or more.
void MnemoGrid::fitRows()
{
    // a hidden page's grid has no size of its own yet, so this runs again at its resize
    verticalHeader()->setDefaultSectionSize(std::max(8, (viewport()->height() - 2) / m_visibleRows));
}

void MnemoGrid::resizeEvent(QResizeEvent* e)
{
    QTableWidget::resizeEvent(e);
    fitRows();
}

void MnemoGrid::applyRowKey(RowKey key)
{
    QStringList texts = rows();
    int r = std::clamp(m_marked, 0, std::max(0, int(texts.size()) - 1));
    switch (key) {
    case RowKey::Remove:
        if (!texts.isEmpty())
            texts.removeAt(r);
        if (texts.isEmpty())
            texts << QString();
        // Removing the last of three rows leaves r at 2 with two texts, so the marker steps back
        // to 1.
        r = std::min(r, int(texts.size()) - 1);
        break;
    case RowKey::Insert: texts.insert(r, QString()); break;
    case RowKey::Append:
        texts.insert(r + 1, QString());
        ++r;
        break;
    }
    // setRows is silent, so the owner hears of a row key through rowKeyApplied alone, once texts
    // and marker are final.
    setRows(texts, r);
    emit rowKeyApplied(key);
}

// Leaves `key` unset when it returns false. Enter counts with any modifier, Delete and Insert only
// with Ctrl.
bool MnemoGrid::rowKeyOf(const QKeyEvent* e, RowKey& key) const
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_Delete)
        key = RowKey::Remove;
    else if (ctrl && e->key() == Qt::Key_Insert)
        key = RowKey::Insert;
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        key = RowKey::Append;
    else
        return false;
    return true;
}

bool MnemoGrid::event(QEvent* e)
{
    // the row keys belong to the grid, not to a menu shortcut of its window
    if (e->type() == QEvent::ShortcutOverride) {
        RowKey key;
        if (rowKeyOf(static_cast<QKeyEvent*>(e), key)) {
            // Accepting the override makes Qt deliver the key as an ordinary press, and
            // keyPressEvent then applies it.
            e->accept();
            return true;
        }
    }
    return QTableWidget::event(e);
}

void MnemoGrid::keyPressEvent(QKeyEvent* e)
{
    RowKey key;
    if (rowKeyOf(e, key)) {
        applyRowKey(key);
        return;
    }
    QTableWidget::keyPressEvent(e);
}

} // namespace kezo
