/*
 * Edits the list of device types in a table and saves it to the user's file on confirmation.
 * m_editor holds the rows and the changed flag, and the grid is only a picture of it that fillGrid
 * redraws after each edit. Adding and editing ask for one field at a time through m_query and then
 * emit listChanged. done() is where the window decides between saving, discarding and staying
 * open.
 */
#include "loader/ui/fmzarizeni.h"

#include "common/core/asker.h"
#include "common/ui/messages.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

TfmZarizeni::TfmZarizeni(kezo::Asker& asker, const QString& userPath, const QString& programPath, bool zeb,
                         QWidget* parent)
    : QDialog(parent), m_asker(asker), m_userPath(userPath), m_zeb(zeb)
{
    setObjectName(QStringLiteral("fmZarizeni"));
    setWindowTitle(QStringLiteral("Seznam zařízení"));
    kezo::fitTitle(*this);
    auto* lay = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    QAction* add = bar->addAction(QStringLiteral("+"));
    add->setObjectName(QStringLiteral("ButtonPridat"));
    add->setToolTip(QStringLiteral("Přidat položku"));
    QAction* del = bar->addAction(QStringLiteral("−"));
    del->setObjectName(QStringLiteral("ButtonOdebrat"));
    del->setToolTip(QStringLiteral("Odebrat položku"));
    lay->addWidget(bar);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName(QStringLiteral("sg1"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    lay->addWidget(m_grid);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Storno"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonStorno"));
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add, &QAction::triggered, this, &TfmZarizeni::addRow);
    connect(del, &QAction::triggered, this, &TfmZarizeni::deleteRow);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { editRow(); });

    // Writes the answer back only on OK, so after a cancelled prompt the caller's value is
    // untouched. The edit methods reach it through ask().
    m_query = [this](const QString& caption, const QString& prompt, QString& value) {
        bool ok = false;
        const QString v = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = v;
        return ok;
    };

    std::vector<kzloader::DeviceListEntry> rows;
    std::string error;
    // A failed load is reported but does not stop the window; the editor starts with whatever rows
    // were filled in.
    if (!kezo::loader::loadDeviceList(userPath, programPath, zeb, rows, error))
        m_asker.error(error);
    m_editor = kezo::loader::DeviceListEditor(rows);
    fillGrid();
    resize(std::max(380, m_grid->horizontalHeader()->length() + 40), 300);
}

// Rebuilds columns and rows from m_editor, so cells are never edited in place. The address column
// exists only when m_zeb is set, and the specification column gives up 50 pixels for it. Refilling
// can disturb the selection, which is why the callers that need a row select it afterwards.
void TfmZarizeni::fillGrid()
{
    QStringList headers = {QStringLiteral("Typ"), QStringLiteral("Specifikace")};
    if (m_zeb)
        headers << QStringLiteral("IBIS");
    m_grid->setColumnCount(int(headers.size()));
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setColumnWidth(0, 50);
    m_grid->setColumnWidth(1, m_zeb ? 235 : 285);
    if (m_zeb)
        m_grid->setColumnWidth(2, 50);
    const auto& rows = m_editor.rows();
    // The type column is as wide as the longest type, so that no model name is cut.
    int typeWidth = 50;
    // Replaces the width set above. A longest type of 70 pixels gives a column of 82, while an
    // empty list or short names keep the minimum of 50.
    for (const auto& row : rows)
        typeWidth = std::max(typeWidth, m_grid->fontMetrics().horizontalAdvance(row.type) + 12);
    m_grid->setColumnWidth(0, typeWidth);
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        m_grid->setItem(r, 0, new QTableWidgetItem(rows[size_t(r)].type));
        m_grid->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)].spec));
        if (m_zeb)
            m_grid->setItem(r, 2, new QTableWidgetItem(rows[size_t(r)].address));
    }
}

bool TfmZarizeni::ask(const QString& prompt, QString& value)
{
    return m_query(QStringLiteral("Zařízení"), prompt, value);
}

void TfmZarizeni::showEvent(QShowEvent* e)
{
    // Changes count from the moment the window is shown, so a flag raised before that does not
    // lead to the save question.
    m_editor.setChanged(false);
    QDialog::showEvent(e);
}

void TfmZarizeni::addRow()
{
    // The row joins the list before the questions are asked. Cancelling a prompt therefore leaves
    // that field empty and goes on to the next one; it does not take the row back.
    const int r = m_editor.add();
    auto& row = m_editor.rows()[size_t(r)];
    QString value;
    if (m_zeb) {
        value.clear();
        row.address = ask(QStringLiteral("Adresa IBIS:"), value) ? value : QString();
    }
    value.clear();
    row.type = ask(QStringLiteral("Zadej typ"), value) ? value : QString();
    value.clear();
    row.spec = ask(QStringLiteral("Zadej specifikaci"), value) ? value : QString();
    fillGrid();
    m_grid->selectRow(r);
    emit listChanged();
}

void TfmZarizeni::deleteRow()
{
    const int r = m_grid->currentRow();
    m_editor.remove(r < 0 ? 0 : r);
    fillGrid();
    emit listChanged();
}

void TfmZarizeni::editRow()
{
    const int r = m_grid->currentRow();
    // currentRow() is -1 when no cell is current, for example in an empty list, and there is then
    // nothing to edit.
    if (r < 0 || r >= int(m_editor.rows().size()))
        return;
    m_editor.setChangedOn();
    // The fields are changed through a reference into the editor's own rows, so the editor is told
    // of the change separately. A cancelled prompt keeps the old text of that field.
    auto& row = m_editor.rows()[size_t(r)];
    QString value = row.type;
    if (ask(QStringLiteral("Zadej typ"), value))
        row.type = value;
    value = row.spec;
    if (ask(QStringLiteral("Zadej specifikaci"), value))
        row.spec = value;
    fillGrid();
    m_grid->selectRow(r);
    emit listChanged();
}

void TfmZarizeni::keyPressEvent(QKeyEvent* e)
{
    // Plus and minus count only from the numeric keypad; the same signs on the main keys go on to
    // QDialog.
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    if (e->key() == Qt::Key_Insert || (keypad && e->key() == Qt::Key_Plus))
        addRow();
    else if (e->key() == Qt::Key_Delete || (keypad && e->key() == Qt::Key_Minus))
        deleteRow();
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_F2)
        editRow();
    else
        QDialog::keyPressEvent(e);
}

// Each way of closing the dialog ends here. After OK with changes, Yes keeps the flag and leads to
// the save, No drops it and closes without saving, and any other answer returns before
// QDialog::done, so the window stays open. Storno or Escape drops the flag without asking.
void TfmZarizeni::done(int r)
{
    if (m_editor.changed()) {
        if (r == QDialog::Accepted) {
            switch (m_asker.ask("Uložit provedené změny?", kezo::Buttons::YesNoCancel, kezo::Severity::Warning)) {
            case kezo::Reply::Yes: break;
            case kezo::Reply::No: m_editor.setChanged(false); break;
            default: return; // the window stays open
            }
        } else {
            m_editor.setChanged(false);
        }
    }
    // Still set only when the user answered Yes. A failed save is reported, after which the flag
    // is cleared and the window closes all the same.
    if (m_editor.changed()) {
        std::string error;
        if (!kezo::loader::saveDeviceList(m_userPath, m_editor.rows(), m_zeb, error))
            m_asker.error(error);
        m_editor.setChanged(false);
    }
    QDialog::done(r);
}
