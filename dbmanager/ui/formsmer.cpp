/*
 * Edits routes in one window: the route record in boxes at the top, its trace of stops in a grid
 * below, with small modal pickers for stops, destinations, groups and stop attributes. The two
 * tables of the data module hold the state; listeners on them refill the boxes and counters, and
 * typing goes back through beginTyping and storeTyped. Commands that work on stored rows first end
 * or post the open edit, and those that rewrite the trace keep a snapshot so that Cancel can bring
 * the old rows back. Routes ridden by duties are guarded throughout, because rides refer to a
 * route by key and keep time rows by stop position. While the line mask is on, the routes table is
 * limited to one line and the line box is locked.
 */
#include "dbmanager/ui/formsmer.h"

#include "common/core/asker.h"
#include "dbmanager/core/duties.h"
#include "dbmanager/core/routecheck.h"
#include "dbmanager/core/routesio.h"
#include "dbmanager/core/routestrings.h"
#include "dbmanager/core/strings.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formhledej.h"
#include "dbmanager/ui/formpodm.h"
#include "dbmanager/ui/formvolby.h"
#include "dbmanager/ui/tablemodel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

QString q(int number)
{
    return QString::fromStdString(routeText(number));
}

// The three arrays run in parallel, one entry per grid column: field, caption number and width in
// characters. X and Y must stay at positions 8 and 9, because applyColumns hides columns by
// position, and both it and gridColumns loop over exactly 10.
const char* const kColumns[] = {"ZST", "Atr", "Z", "O", "Tarif", "Tarif2", "POVEL", "Vzd", "X", "Y"};
const int kColumnTitles[] = {250, 251, 252, 253, 247, 254, 255, 256, 432, 433};
const int kColumnChars[] = {20, 7, 3, 3, 5, 5, 16, 7, 14, 14};

// Columns whose value can come from a picker. Z and O are among them and yet stay editable in
// TraceModel::flags, while ZST, Atr and POVEL are filled by the picker alone.
bool isEllipsis(const QString& field)
{
    for (const char* f : {"ZST", "Atr", "Z", "O", "POVEL"})
        if (field == QLatin1String(f))
            return true;
    return false;
}

// What a key may put into a trace cell; the character to use (a comma in X or Y is a period), or a null QChar
// when the key is swallowed.
std::optional<QChar> filterCellChar(const QString& field, QChar c)
{
    // A null QChar inside the optional means "there is a rule and it refuses the key"; callers
    // must test the optional first and the character second. In Tarif, '7' comes back as '7' and
    // 'a' as the null character.
    if (field == "Tarif" || field == "Tarif2" || field == "Vzd")
        return c.isDigit() ? std::optional<QChar>(c) : std::optional<QChar>(QChar());
    // The comma is changed before the test, so "50,1" typed into X arrives as "50.1". Besides
    // digits, a space, an apostrophe, signs, the period and the degree sign (0xB0), X takes E and
    // W and Y takes N and S, in capitals only.
    if (field == "X" || field == "Y") {
        if (c == ',')
            c = '.';
        const QString allowed = field == "X" ? QStringLiteral(" '+-.EW") : QStringLiteral(" '+-.NS");
        return c.isDigit() || allowed.contains(c) || c == QChar(0xB0) ? std::optional<QChar>(c)
                                                                       : std::optional<QChar>(QChar());
    }
    return std::nullopt; // no rule of its own
}

// The trace grid: the fields shown as the data module shows them; typed text through the entry rules.
class TraceModel : public TableModel {
public:
    TraceModel(TDataMod& dm, Table& t, QStringList columns, QObject* parent)
        : TableModel(t, columns, parent), m_dm(dm)
    {
    }
    // Display and edit roles give the same text, so a cell editor opens on exactly what the grid
    // shows. Other roles go to the base model.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return TableModel::data(index, role);
        Table& t = const_cast<TraceModel*>(this)->table();
        // A stop being inserted shows where it goes in, the stored rows around it.
        const int row = tableRow(index.row());
        // Hands traceFieldText a way to read fields of the row being drawn without moving the
        // table's cursor. A negative row stands for the record being inserted, which is not among
        // the stored rows, so its values come from the current record.
        const FieldValue value = [&](const QString& f) -> QVariant {
            if (row < 0)
                return t.value(f);
            // rowValue wants a column position, so the name is looked up first, whatever its
            // letter case; a name not found gives an invalid QVariant.
            for (int c = 0; c < t.columnCount(); ++c)
                if (t.columnName(c).compare(f, Qt::CaseInsensitive) == 0)
                    return t.rowValue(row, c);
            return {};
        };
        return traceFieldText(m_dm, columns()[index.column()], value);
    }
    // Starts from the plain table flags and adds editing for the columns that may be typed into.
    // ZST, Atr and POVEL stay without it, so no cell editor opens over their pickers.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (!index.isValid())
            return f;
        const QString field = columns()[index.column()];
        if (field != "ZST" && field != "Atr" && field != "POVEL")
            f |= Qt::ItemIsEditable;
        return f;
    }
    // setTraceFieldText writes to the current record, so the cursor has to stand on the edited row
    // first; when it can't move there, the text is refused instead of landing in another row. A
    // database error is shown and reported as a refusal.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        Table& t = table();
        try {
            if (currentRow() != index.row() && !setCurrentRow(index.row()))
                return false;
            return setTraceFieldText(m_dm, t, columns()[index.column()], value.toString());
        } catch (const DbError& e) {
            m_dm.asker().error(e.what());
            return false;
        }
    }

private:
    TDataMod& m_dm;
};

// The in-cell editor keeps to the column's characters; the current cell of a column with a picker shows the
// picker's "..." button.
class TraceDelegate : public QStyledItemDelegate {
public:
    TraceDelegate(QTableView* view, std::function<void()> ellipsis)
        : QStyledItemDelegate(view), m_view(view), m_ellipsis(std::move(ellipsis))
    {
    }
    // A square as high as the cell, at its right end: a cell from x = 0 to 99 and 20 high gives a
    // button from 80 to 99. paint and editorEvent both use it, so the area drawn and the area
    // clicked stay the same.
    static QRect buttonRect(const QRect& cell) { return QRect(cell.right() - cell.height() + 1, cell.top(), cell.height(), cell.height()); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!hasButton(index))
            return;
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled;
        m_view->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_view);
    }
    // The button is only painted, not a widget, so its click is recognised here by position. The
    // release is taken as handled and does not reach the base delegate.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonRelease && hasButton(index) &&
            buttonRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            m_ellipsis();
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            const QString field = static_cast<const TableModel*>(index.model())->columns()[index.column()];
            // The event filter sees only the editor widget, not the cell it belongs to, so the
            // column's name travels with the editor as a property.
            edit->setProperty("traceField", field);
            // Qt's item view also installs the delegate as a filter on its editors; installing the
            // same filter again does not make it run twice.
            edit->installEventFilter(const_cast<TraceDelegate*>(this));
        }
        return w;
    }

protected:
    // Only the current cell has a button, and only in a picker column.
    bool hasButton(const QModelIndex& index) const
    {
        return index.isValid() && index == m_view->currentIndex() &&
               isEllipsis(static_cast<const TableModel*>(index.model())->columns()[index.column()]);
    }
    // Applies filterCellChar to printable keys. Where the column has a rule, the key is consumed
    // here either way: an accepted character is inserted by hand, since it may differ from the key
    // pressed, and a refused one vanishes. Keys such as Enter, Tab and Escape go on to the base
    // delegate, which ends the edit.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            const QString t = k->text();
            if (t.size() == 1 && t[0].isPrint()) {
                const std::optional<QChar> c = filterCellChar(edit->property("traceField").toString(), t[0]);
                if (c) {
                    // insert replaces selected text, as ordinary typing would.
                    if (!c->isNull())
                        edit->insert(QString(*c));
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    QTableView* m_view;
    std::function<void()> m_ellipsis;
};

} // namespace

// ---- TFormSetAtr -------------------------------------------------------------------------------------------------

TFormSetAtr::TFormSetAtr(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormSetAtr");
    setWindowTitle(q(211));
    auto* layout = new QVBoxLayout(this);
    m_k = new QCheckBox(q(409), this);
    m_k->setObjectName("k_atr");
    m_n = new QCheckBox(q(410), this);
    m_n->setObjectName("n_atr");
    layout->addWidget(m_k);
    layout->addWidget(m_n);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(q(103), this);
    ok->setObjectName("BitBtn1");
    // The default button, so Enter accepts the dialog.
    ok->setDefault(true);
    auto* cancel = new QPushButton(q(104), this);
    cancel->setObjectName("BitBtn2");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Shows two bits of atr in the two boxes. getdata builds its number from the boxes alone, so with
// only the first box checked the result is kAtrFinal.
void TFormSetAtr::setdata(int atr)
{
    m_k->setChecked(atr & kAtrFinal);
    m_n->setChecked(atr & kAtrEnRoute);
}

int TFormSetAtr::getdata() const
{
    return (m_k->isChecked() ? kAtrFinal : 0) | (m_n->isChecked() ? kAtrEnRoute : 0);
}

// Runs the dialog on a copy of the flags: atr is written only when the user accepts, so a caller
// may pass its working value and store it on true.
bool EditStopAttributes(QWidget* parent, int& atr)
{
    TFormSetAtr form(parent);
    form.setdata(atr);
    if (form.exec() != QDialog::Accepted)
        return false;
    atr = form.getdata();
    return true;
}

// ---- TFormSetZast ------------------------------------------------------------------------------------------------

TFormSetZast::TFormSetZast(TDataMod& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName("FormSetZast");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_label = new QLabel(this);
    m_label->setObjectName("Label1");
    m_edit = new QLineEdit(this);
    m_edit->setObjectName("Edit1");
    // The filter gives the box its Insert key, which switches the order, and its refill when the
    // focus leaves it.
    m_edit->installEventFilter(this);
    m_sortButton = new QToolButton(this);
    m_sortButton->setObjectName("SpeedButton1");
    m_sortButton->setCheckable(true);
    m_sortButton->setText("#");
    top->addWidget(m_label);
    top->addWidget(m_edit, 1);
    top->addWidget(m_sortButton);
    layout->addLayout(top);
    QStringList hints{q(345), q(346), q(347), q(348)};
    // The table is unknown until prepare has run, so the buttons do nothing before that. Moving by
    // a button always rewrites the box, even while it has the focus.
    QWidget* nav = buildNavigator(this, hints, [this](int b) {
        if (!m_table)
            return;
        switch (b) {
        case 0: m_table->first(); break;
        case 1: m_table->prior(); break;
        case 2: m_table->next(); break;
        default: m_table->last(); break;
        }
        showCurrent();
    }, m_navigator);
    // Only first, prior, next and last.
    for (int i = 4; i < m_navigator.size(); ++i)
        m_navigator[i]->hide();
    layout->addWidget(nav);
    m_grid = new QTableView(this);
    m_grid->setObjectName("DBGrid1");
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    m_grid->setMinimumSize(360, 300);
    layout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(q(103), this);
    ok->setObjectName("Button1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(q(104), this);
    cancel->setObjectName("Button2");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // OK goes through choose and not straight to accept, because choose is what takes over the key
    // of the current row.
    connect(ok, &QPushButton::clicked, this, &TFormSetZast::choose);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, &TFormSetZast::choose);
    connect(m_sortButton, &QToolButton::clicked, this, [this](bool down) { setOrder(down); });
    // textEdited comes from the user's typing only, not from setText. m_searching stops the row
    // change that the search causes from replacing the few letters typed so far with the full name
    // found.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_searching = true;
        search(t);
        m_searching = false;
    });
    // Enter completes the box: the part typed gives way to the whole number or name of the row the
    // search found.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        m_first = QChar();
        showCurrent();
    });
}

TFormSetZast::~TFormSetZast()
{
    if (m_table)
        m_table->removeListener(m_listener);
}

// Sets the dialog up for one choice. The model and its connections are built again only when
// another table is passed; the order is set before the key is located and before the search,
// because findNearest takes its value in the order then in force.
void TFormSetZast::prepare(const QString& caption, Table& table, int key, bool byNumber, QChar first)
{
    setWindowTitle(caption);
    if (m_table != &table) {
        if (m_table)
            m_table->removeListener(m_listener);
        // Deleting the old model also drops the connections made to it, so the old table no longer
        // drives this grid.
        delete m_model;
        m_table = &table;
        m_model = new TableModel(table, {"Cislo", "Jmeno"}, this);
        m_model->setHeaders({q(263), q(264)});
        m_grid->setModel(m_model);
        // Cursor to grid. The box follows too, unless the user is typing in it or a search is
        // moving the cursor.
        connect(m_model, &TableModel::currentRowChanged, this, [this](int row) {
            if (row >= 0)
                m_grid->selectRow(row);
            if (!m_edit->hasFocus() && !m_searching)
                showCurrent();
        });
        // Grid to cursor. This must come after setModel, which gives the grid a new selection
        // model. The comparison of rows ends the circle between this connection and the one above.
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& i) {
                    if (i.isValid() && m_model->currentRow() != i.row())
                        m_model->setCurrentRow(i.row());
                });
    }
    m_key = key;
    m_first = first;
    table.refresh();
    setOrder(byNumber);
    // A key that is not in the table, as may be the case for 0 passed by callers for an empty
    // field, puts the list on its first row.
    if (!table.locate("Ide", key))
        table.first();
    // A character typed in the caller's grid becomes the start of a search, as if it had been
    // typed into this box. Without one, the box shows the current record.
    if (!first.isNull()) {
        m_edit->setText(QString(first));
        m_searching = true;
        search(m_edit->text());
        m_searching = false;
    } else
        showCurrent();
    m_edit->end(false);
}

// Keeps button, table order, tool tip, label and box in step; the button, the Insert key and
// prepare all come through here. setChecked does not emit clicked, so the button's own connection
// is not called again.
void TFormSetZast::setOrder(bool byNumber)
{
    m_sortButton->setChecked(byNumber);
    if (m_table)
        m_dm.setTableOrder(*m_table, byNumber);
    m_sortButton->setToolTip(q(byNumber ? 343 : 344));
    m_label->setText(q(byNumber ? 400 : 401));
    showCurrent();
}

// The number or the name, depending on the order; empty text when there is no table or no row.
QString TFormSetZast::currentText() const
{
    if (!m_table || !m_table->isOpen() || m_table->isEmpty())
        return {};
    if (m_sortButton->isChecked()) {
        // The width follows the largest number in the table: a maximum of 850 gives 3, a maximum
        // of 1200 gives 4, and no maximum at all also gives 4.
        const std::optional<int> max = m_table->fieldMax("Cislo");
        return numberText(m_table->value("Cislo"), max && *max <= 999 ? 3 : 4);
    }
    return m_table->stringValue("Jmeno");
}

void TFormSetZast::showCurrent()
{
    m_edit->setText(currentText());
    m_edit->end(false);
}

// Moves the cursor to the row that fits the text and leaves the box alone. Empty text moves
// nothing, so clearing the box keeps the current row.
void TFormSetZast::search(const QString& text)
{
    if (!m_table || text.isEmpty())
        return;
    if (m_sortButton->isChecked()) {
        bool ok = false;
        const int n = text.toInt(&ok);
        const std::optional<int> max = m_table->fieldMax("Cislo");
        // Text that is no number, a negative one or one above the largest number leaves the cursor
        // where it is: with a maximum of 850, typing 900 finds 90 and then stays there or at its
        // nearest.
        if (ok && n >= 0 && (!max || n <= *max))
            m_table->findNearest({n});
        return;
    }
    // The first name that begins with the text, whatever the letter case.
    m_table->findNearest({text});
    // The nearest row by index need not begin with the text, since the index may order letter
    // cases differently from this test. Then the rows are walked from the first one, and the
    // cursor stays on the first that matches.
    if (!m_table->stringValue("Jmeno").startsWith(text, Qt::CaseInsensitive)) {
        const qint64 mark = m_table->bookmark();
        for (m_table->first(); !m_table->eof(); m_table->next())
            if (m_table->stringValue("Jmeno").startsWith(text, Qt::CaseInsensitive))
                return;
        // No name begins with the text: the walk has run to the end, so the cursor returns to the
        // nearest row found before it.
        m_table->gotoBookmark(mark);
    }
}

// Takes the key of the current row and closes the dialog. With an empty table the dialog stays
// open, since there is no key to give.
void TFormSetZast::choose()
{
    if (!m_table || m_table->isEmpty())
        return;
    m_key = m_table->intValue("Ide");
    accept();
}

// False without opening when the table is closed or empty. The order the user picked is handed
// back even after Cancel, so the next call can open the same way; the key changes only when a row
// was chosen.
bool TFormSetZast::ChooseFromDataset(const QString& caption, Table& table, int& key, bool& byNumber, QChar first)
{
    if (!table.isOpen() || table.isEmpty())
        return false;
    prepare(caption, table, key, byNumber, first);
    const bool chosen = exec() == QDialog::Accepted;
    byNumber = m_sortButton->isChecked();
    if (chosen)
        key = m_key;
    return chosen;
}

void TFormSetZast::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_edit->setFocus();
    // After the activation's select-all: the caret after the text, ready for the next character.
    QTimer::singleShot(0, this, [this] {
        m_edit->deselect();
        m_edit->end(false);
    });
}

bool TFormSetZast::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        // Insert switches between number and name order from both the box and the grid, which
        // share this filter.
        if (k->key() == Qt::Key_Insert) {
            setOrder(!m_sortButton->isChecked());
            return true;
        }
        if (watched == m_grid) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                choose();
                return true;
            }
            const QString t = k->text();
            // Characters below '0', such as the space, start no search, and in number order only
            // digits do.
            if (t.size() == 1 && t[0] >= '0' && (!m_sortButton->isChecked() || t[0].isDigit())) {
                // The focus has to move before the search: with the box focused, the row change
                // leaves its text alone, and the character just typed is not replaced by the full
                // name. setText emits no textEdited, so search is called directly.
                m_edit->setFocus();
                m_edit->setText(t);
                search(t);
                return true;
            }
        }
    }
    // On leaving the box, a partly typed text is replaced by the current record's own, so the box
    // and the marked row agree.
    if (event->type() == QEvent::FocusOut && watched == m_edit) {
        m_first = QChar();
        showCurrent();
    }
    return QDialog::eventFilter(watched, event);
}

// ---- TFormSmer ---------------------------------------------------------------------------------------------------

TFormSmer::TFormSmer(TDataMod& dm, Services services, QWidget* parent) : TTableForm("FormSmer", dm, services, parent)
{
    // A route its table refuses stays in front with its Cancel copy, so that nothing done meanwhile in another
    // window is undone by that Cancel.
    m_comeBackOnRefusedLeave = true;
    // The controls and menus come first, because the listeners added below write into them.
    buildUi();
    buildMenus();
    // Refills the boxes on each event of the routes table. m_filling keeps out events raised while
    // fillControls is itself at work; a move or a reset also works out the locks again.
    m_listener = table().addListener([this](Table::Event e) {
        if (e == Table::Event::Reset || e == Table::Event::Scrolled)
            applyEditsReadOnly();
        if (e == Table::Event::StateChanged && !table().isEditing() && m_dm.TableTrasy.isOpen())
            m_dm.TableTrasy.refresh(); // a new route given up: its trace is gone
        if (!m_filling)
            fillControls();
    });
    m_traceListener = m_dm.TableTrasy.addListener([this](Table::Event) {
        m_traceCounter->setText(m_dm.TableTrasy.isOpen() ? m_dm.TableTrasy.counterText() : QStringLiteral("0/0"));
    });
    // From here on, code that gets the view from the data module can reach this window, for
    // example to lock the line and route boxes. The destructor takes the registration back.
    setRouteEditorView(m_dm, this);
    // Uses the condition picker that already exists under the main window and falls back on one of
    // its own when there is none or no parent.
    chooseCondition = [this](int range, int& number) {
        TFormSetPodm* picker = parentWidget() ? parentWidget()->findChild<TFormSetPodm*>() : nullptr;
        TFormSetPodm own(this);
        return (picker ? picker : &own)->exe(m_dm.TablePodm, range, number);
    };
    editAttributes = [this](int& atr) { return EditStopAttributes(this, atr); };
    // One picker serves stops, destinations and groups; prepare switches it between their tables.
    // It is a child of this window, so the captured pointer stays good as long as the window
    // lives.
    auto* picker = new TFormSetZast(m_dm, this);
    chooseRecord = [picker](const QString& caption, Table& t, int& key, bool& byNumber, QChar first) {
        return picker->ChooseFromDataset(caption, t, key, byNumber, first);
    };
    fillControls();
}

TFormSmer::~TFormSmer()
{
    // The listeners hold a pointer to this window, so both must go before it does. The view is
    // cleared only while it is still this window, so that another one registered since then is
    // kept.
    table().removeListener(m_listener);
    m_dm.TableTrasy.removeListener(m_traceListener);
    if (routeEditorView(m_dm) == this)
        setRouteEditorView(m_dm, nullptr);
}

QString TFormSmer::text(int number) const
{
    return q(number);
}

void TFormSmer::buildUi()
{
    setWindowTitle(q(204));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    // The central widget takes exactly the size its layout asks for, so a change of the grid's
    // width in applyColumns carries through to it.
    top->setSizeConstraint(QLayout::SetFixedSize);

    auto* panel = new QWidget(central);
    panel->setObjectName("Panel1");
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->addWidget(buildNavigatorOnly(panel, 304));
    // Connected after buildNavigatorOnly: Qt calls slots in the order of connection, so
    // navigatorClicked runs after those connected there.
    for (int i = 0; i < m_navigator.size(); ++i)
        connect(m_navigator[i], &QToolButton::clicked, this, [this, i] { navigatorClicked(i); });
    bar->addStretch();
    m_mask = new QToolButton(panel);
    m_mask->setObjectName("SpeedButtonMASKA");
    m_mask->setCheckable(true);
    m_mask->setText(q(101));
    m_maskEdit = new QLineEdit(panel);
    m_maskEdit->setObjectName("Edit1");
    m_maskEdit->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(6, 'W')));
    // A function and not a number: maxLinka is read at each call, giving four digits once it is
    // above kMaxLineThreeDigits and three otherwise.
    const auto lineDigits = [&dm = m_dm] { return dm.maxLinka > kMaxLineThreeDigits ? 4 : 3; };
    makeNumberBox(m_maskEdit, lineDigits);
    bar->addWidget(m_maskEdit);
    bar->addWidget(m_mask);
    connect(m_mask, &QToolButton::clicked, this, [this](bool down) { SpeedButtonMASKAClick(down); });
    // click switches the button and emits clicked with its new state, so Enter in the box takes
    // the same path as the mouse.
    connect(m_maskEdit, &QLineEdit::returnPressed, this, [this] { m_mask->click(); });
    top->addWidget(panel);

    auto* grid = new QGridLayout;
    const auto label = [&](const char* name, int number) {
        auto* l = new QLabel(q(number), central);
        l->setObjectName(name);
        return l;
    };
    // The window filters the events of these boxes: the line box fills in the mask's line on
    // focus, and a double click on the destination opens its picker.
    const auto edit = [&](const char* name, int chars) {
        auto* e = new QLineEdit(central);
        e->setObjectName(name);
        e->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(chars, 'W')));
        e->installEventFilter(this);
        return e;
    };
    m_line = edit("DBEdit1", 5);
    makeNumberBox(m_line, lineDigits);
    m_route = edit("DBEdit2", 3);
    makeNumberBox(m_route, [] { return 2; });
    m_destination = edit("DBEdit3", 22);
    m_destination->setReadOnly(true);
    m_characteristic = edit("DBEdit4", 15);
    m_characteristic->setMaxLength(14);
    auto* choice = new QPushButton(q(102), central);
    choice->setObjectName("Button1");
    grid->addWidget(label("Label1", 404), 0, 0);
    grid->addWidget(m_line, 0, 1, Qt::AlignLeft);
    grid->addWidget(label("Label2", 405), 0, 2);
    grid->addWidget(m_route, 0, 3, Qt::AlignLeft);
    grid->addWidget(label("Label4", 407), 0, 4);
    grid->addWidget(m_characteristic, 0, 5, Qt::AlignLeft);
    grid->addWidget(label("Label3", 406), 1, 0);
    grid->addWidget(m_destination, 1, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(choice, 1, 4, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(6, 1);
    top->addLayout(grid);
    connect(choice, &QPushButton::clicked, this, &TFormSmer::Button1Click);
    // A route used in duties asks first; answered No, the edits turn read-only and the typed key is dropped.
    const auto typedNumber = [this](const char* field, const QString& t) {
        // beginTyping must come first in the test, because the question it may ask can set
        // m_editsReadOnly. When the key is not taken, fillControls puts the stored number back
        // over what was typed. An emptied box stores null, not 0.
        if (beginTyping() && !m_editsReadOnly)
            storeTyped(field, t.isEmpty() ? QVariant() : QVariant(t.toInt()));
        else
            fillControls();
    };
    connect(m_line, &QLineEdit::textEdited, this, [typedNumber](const QString& t) { typedNumber("Linka", t); });
    connect(m_route, &QLineEdit::textEdited, this, [typedNumber](const QString& t) { typedNumber("Smer", t); });
    // The characteristic is not bound by m_editsReadOnly: it stays open to typing on a route whose
    // line and route number are locked.
    connect(m_characteristic, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (beginTyping())
            storeTyped("CH", t);
    });

    m_grid = new DataGrid(central);
    m_grid->setObjectName("DBGrid1");
    QStringList cols;
    for (const char* c : kColumns)
        cols << QLatin1String(c);
    m_model = new TraceModel(m_dm, m_dm.TableTrasy, cols, this);
    QStringList titles;
    for (int t : kColumnTitles)
        titles << q(t);
    m_model->setHeaders(titles);
    m_model->onError = [this](const QString& e) { asker().error(e.toStdString()); };
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TraceDelegate(m_grid, [this] { DBGrid1EditButtonClick(); }));
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets a typed character open the cell editor; gridKey sees the key earlier and
    // swallows those the column does not take.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
    m_grid->installEventFilter(this);
    m_grid->setFixedHeight(300);
    // The cursor's row with the column the user stands in (a reread of the trace keeps it).
    connect(m_model, &TableModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && m_grid->currentIndex() != m_model->index(row, m_gridColumn))
            m_grid->setCurrentIndex(m_model->index(row, m_gridColumn));
    });
    // The opposite way: the cell the user goes to moves the table's cursor. The column is
    // remembered first, since the row change comes back through the connection above, which sets
    // the cell from m_gridColumn.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
        if (!i.isValid())
            return;
        m_gridColumn = i.column();
        if (m_model->currentRow() != i.row())
            m_model->setCurrentRow(i.row());
    });
    // In a picker column a double click does the same as the "..." button.
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && isEllipsis(m_model->columns()[i.column()]))
            DBGrid1EditButtonClick();
    });
    top->addWidget(m_grid);
    setCentralWidget(central);

    QLabel* second = nullptr;
    m_counter = buildStatusPanels(this, &second);
    m_traceCounter = second;
    auto* third = new QLabel(this);
    third->setObjectName("StatusPanel2");
    statusBar()->addWidget(third, 1);
    applyColumns();
}

void TFormSmer::applyColumns()
{
    // The GPS columns only while GPS handling is on; the window as wide as its grid.
    m_gpsColumns = m_dm.gps;
    // Widths count in the letter W of the grid's font: without the GPS columns they add up to 66
    // such units, with them to 94.
    const int unit = QFontMetrics(m_grid->font()).horizontalAdvance('W');
    int width = 0;
    for (int i = 0; i < 10; ++i) {
        const bool hidden = i >= 8 && !m_gpsColumns;
        m_grid->setColumnHidden(i, hidden);
        m_grid->setColumnWidth(i, kColumnChars[i] * unit);
        if (!hidden)
            width += kColumnChars[i] * unit;
    }
    m_grid->setFixedWidth(width + m_grid->verticalHeader()->width() + 30);
    // The layout has to take in the new grid width before adjustSize asks it for a size, otherwise
    // the window would be fitted to the old one.
    if (centralWidget()) {
        centralWidget()->layout()->activate();
        adjustSize();
    }
}

QStringList TFormSmer::gridColumns() const
{
    QStringList out;
    for (int i = 0; i < 10; ++i)
        if (!m_grid->isColumnHidden(i))
            out << QLatin1String(kColumns[i]);
    return out;
}

void TFormSmer::buildMenus()
{
    const auto item = [this](QMenu* m, const char* name, int caption, std::function<void()> click) {
        // updateMenus finds the items by these names and uses them without a check, so a name
        // renamed here must be renamed there too.
        m_items[QLatin1String(name)] = addMenuItem(m, name, q(caption), std::move(click));
    };
    buildFileMenu(q(21));
    QMenu* smazat = addTableMenu("MenuSmazat", q(25));
    item(smazat, "MenuSmazatZast", 34, [this] { MenuSmazatZastClick(); });
    item(smazat, "MenuSmazatTrasu", 86, [this] { MenuSmazatTrasuClick(); });
    item(smazat, "MenuSmazatSmer", 35, [this] { MenuSmazatSmerClick(); });
    item(smazat, "MenuSmazatLinku", 36, [this] { MenuSmazatLinkuClick(); });
    item(smazat, "MenuSmazatVse", 37, [this] { MenuSmazatVseClick(); });
    QMenu* vlozit = addTableMenu("MenuVlozit", q(42));
    item(vlozit, "MenuVlozitZastPRED", 47, [this] { MenuVlozitZastClick(false); });
    item(vlozit, "MenuVlozitZastZA", 48, [this] { MenuVlozitZastClick(true); });
    item(vlozit, "MenuVlozitSmer", 49, [this] { MenuVlozitSmerClick(); });
    m_menuHledat = addTableMenu("MenuHledat", q(9));
    addFindItem(m_menuHledat, "MenuHledatSmer", q(90), 101);
    addFindItem(m_menuHledat, "MenuHledatCil", q(91), 102);
    addFindItem(m_menuHledat, "MenuHledatZastavku", q(92), 103);
    QMenu* trasa = addTableMenu("MenuTrasa", q(10));
    // The same command stands in two menus under two names, and updateMenus enables them
    // differently: this one also needs the trace to have rows.
    item(trasa, "MenuVymazatTrasu", 86, [this] { MenuSmazatTrasuClick(); });
    item(trasa, "MenuOtocitTrasu", 85, [this] { MenuOtocitTrasuClick(); });
    trasa->addSeparator();
    item(trasa, "MenuCut", 82, [this] { MenuCutClick(); });
    item(trasa, "MenuCopy", 83, [this] { MenuCopyClick(); });
    item(trasa, "MenuPaste", 84, [this] { MenuPasteClick(); });
    QMenu* kontrola = addTableMenu("MenuKontrola", q(58));
    item(kontrola, "MenuKontrolaSmeru", 62, [this] { MenuKontrolaSmeruClick(); });
}

TTableForm::FileCommands TFormSmer::fileCommands() const
{
    FileCommands c;
    c.selector = selRoutes;
    c.readTitle = q(204);
    c.extensions = {QStringLiteral(".sm"), QStringLiteral(".txt")};
    c.emptyBeforeImport = [this] { emptyRoutesBeforeNextImport(m_dm); };
    c.exportText = [this] { exportRoutes(m_dm); };
    // Rides refer to routes by key: replacing every route would leave them pointing at nothing.
    c.replaceRefused = [this] { return anyDuty(m_dm); };
    return c;
}

// Copies the current route into the boxes. It is called after each table event and after refused
// typing, so it must be harmless to repeat.
void TFormSmer::fillControls()
{
    m_filling = true;
    Table& t = table();
    // A record being inserted into an empty table counts as present; otherwise the boxes would go
    // blank while the first route is being typed.
    const bool empty = !t.isOpen() || (!t.isEditing() && t.isEmpty());
    const FieldValue value = [&](const QString& f) { return t.value(f); };
    // Writes only a text that differs, because setText moves the caret to the end and would
    // disturb someone typing in the middle of the box.
    const auto set = [](QLineEdit* e, const QString& text) {
        if (e->text() != text)
            e->setText(text);
    };
    set(m_line, empty ? QString() : routeFieldText(m_dm, "Linka", value));
    set(m_route, empty || t.isNull("Smer") ? QString() : QString::number(t.intValue("Smer")));
    set(m_destination, empty ? QString() : routeFieldText(m_dm, "CIL", value));
    set(m_characteristic, empty ? QString() : t.stringValue("CH"));
    // Outside an edit there is nothing left to store, so the mark of a change is cleared.
    if (!t.isEditing())
        m_changed = false;
    m_filling = false;
    showCounter();
    m_traceCounter->setText(m_dm.TableTrasy.isOpen() ? m_dm.TableTrasy.counterText() : QStringLiteral("0/0"));
}

// Works out the locks from three sources: a running operation, the lock on routes used in duties,
// and the mask. The operation locks each of the four boxes; the mask locks the line, which it
// dictates, and its own box until it is released.
void TFormSmer::applyEditsReadOnly()
{
    const bool masked = lineMaskActive();
    m_line->setReadOnly(m_operation || m_editsReadOnly || masked);
    m_route->setReadOnly(m_operation || m_editsReadOnly);
    m_characteristic->setReadOnly(m_operation);
    m_maskEdit->setReadOnly(m_operation || masked);
}

// Also lifts the lock set by setRouteEditsReadOnly, so each activation of the window starts with
// the line and route boxes open again.
void TFormSmer::setControlsReadOnly(bool readOnly)
{
    m_operation = readOnly;
    m_editsReadOnly = false;
    applyEditsReadOnly();
}

void TFormSmer::setRouteEditsReadOnly(bool readOnly)
{
    m_editsReadOnly = readOnly;
    applyEditsReadOnly();
}

// Holds only until applyEditsReadOnly next runs, which works out the lock of the line box anew.
void TFormSmer::setLineEditReadOnly(bool readOnly)
{
    m_line->setReadOnly(readOnly);
}

bool TFormSmer::routeEditsHaveFocus() const
{
    return m_line->hasFocus() || m_route->hasFocus();
}

void TFormSmer::focusLineEdit()
{
    m_line->setFocus();
}

bool TFormSmer::lineMaskActive() const
{
    return m_mask->isChecked();
}

void TFormSmer::showEditor()
{
    show();
    raise();
    activateWindow();
    m_line->setFocus();
}

// Judged by the boxes and not by the table, so they must show the record when this is asked. A
// line, a route number and a destination are needed; the characteristic may stay empty.
bool TFormSmer::recordComplete(bool) const
{
    return !m_line->text().isEmpty() && !m_route->text().isEmpty() && !m_destination->text().isEmpty();
}

int TFormSmer::maskLine() const
{
    return m_maskEdit->text().toInt();
}

// False when no route is there, so callers can use it as a guard without testing the table first.
bool TFormSmer::routeUsed()
{
    Table& t = table();
    return t.isOpen() && !t.isEmpty() && routeUsedInDuties(m_dm, t.intValue("IdeSmeru"));
}

// Rebuilds the columns only when the GPS option differs from what the grid shows, then refills the
// boxes. It runs on a change of options and on each activation.
void TFormSmer::applyOptions()
{
    if (m_gpsColumns != m_dm.gps)
        applyColumns();
    fillControls();
}

void TFormSmer::activated()
{
    applyOptions();
    // Coming from the duties window, the route of its current ride.
    std::optional<int> key;
    QWidget* duties = parentWidget() ? parentWidget()->findChild<QWidget*>("FormSluzby") : nullptr;
    QWidget* search = parentWidget() ? parentWidget()->findChild<QWidget*>("FormHledej") : nullptr;
    // Follows the ride only when the user can be coming from it: duties window visible, no search
    // window open, and no mask, whose range might not contain the ride's route.
    if (duties && duties->isVisible() && !(search && search->isVisible()) && !lineMaskActive() &&
        m_dm.TableJizdy.isOpen() && !m_dm.TableJizdy.isEmpty())
        key = m_dm.TableJizdy.intValue("IdeSmeru");
    followAndRefresh("IdeSmeru", key);
    // The trace is reread in case its rows changed elsewhere, but not while a row is in edit,
    // which a reread could disturb.
    if (m_dm.TableTrasy.isOpen() && !m_dm.TableTrasy.isEditing())
        m_dm.TableTrasy.refresh();
    setControlsReadOnly(false);
    fillControls();
    m_line->setFocus();
}

void TFormSmer::changeEvent(QEvent* event)
{
    // A modal dialog, such as a picker or a question, also deactivates this window, but that is
    // not leaving: the edit must go on behind it.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !QApplication::activeModalWidget()) {
        // Leaving: a complete route is stored with its trace row, else both are given up. A cell still open puts
        // the row, and the route, into edit only as it hands over what it holds.
        if (!m_posting)
            table().settleInput();
        Table& t = m_dm.TableTrasy;
        // The trace row is settled before the route, which the base class handles afterwards. An
        // incomplete route, a refused post or a database error gives up the row.
        if (t.isEditing()) {
            try {
                if (!recordComplete(true) || !t.post())
                    t.cancel();
            } catch (const DbError& e) {
                t.cancel();
                asker().error(e.what());
            }
        }
        if (table().isEditing() && recordComplete(true))
            m_changed = true; // the route was put into edit for its trace: post it
        // A post refused on leaving keeps the route in edit, and its Cancel still gives back all the edit did.
        TTableForm::changeEvent(event);
        return;
    }
    TTableForm::changeEvent(event);
}

// Once the edit is over its Cancel copy must go, or a later Cancel would bring back a trace older
// than the one stored.
void TFormSmer::editEnded()
{
    dropRouteSnapshot(m_dm);
}

// The base class gives up the route's own fields first; then the trace rows changed during the
// edit are put back from the snapshot.
void TFormSmer::giveUpEdit()
{
    TTableForm::giveUpEdit();
    try {
        restoreRouteSnapshot(m_dm);
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

void TFormSmer::afterRead()
{
    // Read and Add leave the route as the file left it: a Cancel afterwards gives back nothing done before.
    dropRouteSnapshot(m_dm);
    // A mask still on would hide routes just read from other lines. setChecked emits no clicked
    // signal, so the handler is called by hand.
    if (m_mask->isChecked()) {
        m_mask->setChecked(false);
        SpeedButtonMASKAClick(false);
    }
}

void TFormSmer::navigatorClicked(int button)
{
    // After the base window's own handling of the button.
    if (busy())
        return;
    // Button 8 is Cancel. The route record has been dealt with by now, and this restores the trace
    // that belongs to it.
    if (button == 8) {
        try {
            restoreRouteSnapshot(m_dm);
        } catch (const DbError& e) {
            asker().error(e.what());
        }
        fillControls();
    }
}

// Under the mask the new route gets the mask's line at once and the typing starts at the route
// number; a route of another line would fall outside the range shown. Without the mask it starts
// at the line.
void TFormSmer::navigatorInsert()
{
    Table& t = table();
    if (!t.insert())
        return;
    if (lineMaskActive()) {
        storeTyped("Linka", maskLine());
        fillControls();
        m_line->setReadOnly(true);
        m_route->setFocus();
    } else
        m_line->setFocus();
}

void TFormSmer::MenuVlozitSmerClick()
{
    insertAfterCurrent();
}

// Limits the routes to the line typed, or shows them all again. Each refusal sets the button back,
// because the click has already switched it, and lineMaskActive reads the button.
void TFormSmer::SpeedButtonMASKAClick(bool down)
{
    Table& t = table();
    if (down) {
        // endPendingEdit stands last on purpose: the open edit is ended only when nothing else
        // speaks against the mask.
        if (busy() || m_maskEdit->text().isEmpty() || !t.isOpen() || !endPendingEdit()) {
            m_mask->setChecked(false);
            return;
        }
        const int line = maskLine();
        m_maskEdit->setText(lineText(line, m_dm.maxLinka));
        t.setRange({line, 1}, {line, kMaxRouteNumber});
        t.first();
    } else {
        // The key is taken before the range is lifted, so that the same route can be found again
        // in the full table. 0 stands for none.
        const int key = t.isOpen() && !t.isEmpty() ? t.intValue("IdeSmeru") : 0;
        // A refused post keeps the line shown alone, the route in edit and its Cancel copy.
        if (t.isOpen() && !endPendingEdit()) {
            m_mask->setChecked(true);
            return;
        }
        m_maskEdit->clear();
        if (t.isOpen()) {
            t.cancelRange();
            if (key)
                t.locate("IdeSmeru", key);
        }
    }
    applyEditsReadOnly();
    fillControls();
}

// Chooses the destination. The typed character is used up whether or not a record was chosen, so
// it can't start the next picker's search.
void TFormSmer::Button1Click()
{
    Table& t = table();
    if (busy() || !t.isOpen())
        return;
    int key = t.isNull("Idecil") ? 0 : t.intValue("Idecil");
    if (!chooseRecord(q(230), m_dm.TableCile, key, m_destinationByNumber, m_typedKey)) {
        m_typedKey = QChar();
        return;
    }
    m_typedKey = QChar();
    // The edit begins only after a destination was chosen, so a cancelled picker leaves the route
    // as it was.
    if (!beginTyping())
        return;
    storeTyped("Idecil", key);
    fillControls();
}

QString TFormSmer::currentColumn() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? m_model->columns()[i.column()] : QString();
}

// An unknown field gives column 0, and a trace without a current row gives row 0. m_gridColumn is
// set first, because a later row change places the cell by it.
void TFormSmer::setGridColumn(const QString& field)
{
    const int column = int(m_model->columns().indexOf(field));
    const int row = std::max(0, m_model->currentRow());
    m_gridColumn = std::max(0, column);
    m_grid->setCurrentIndex(m_model->index(row, m_gridColumn));
}

// Opens the picker that belongs to the current column and stores its result. It serves the "..."
// button, Enter, a double click and, with m_typedKey set, a character typed in the grid.
void TFormSmer::DBGrid1EditButtonClick()
{
    // Clears the typed character on each way out, including the early returns, so it can't start a
    // search in a picker opened later by mouse.
    struct ClearKey {
        QChar& key;
        ~ClearKey() { key = QChar(); }
    } clear{m_typedKey};
    if (busy())
        return;
    if (m_line->text().isEmpty()) {
        asker().error(routeText(615));
        return;
    }
    Table& t = m_dm.TableTrasy;
    if (!t.isOpen())
        return;
    const QString column = currentColumn();
    // Writes one field and posts at once, so a picked value does not wait for the user to leave
    // the row. A row already in edit is posted together with its other changes.
    const auto store = [&](const char* field, const QVariant& value) {
        try {
            if (!t.isEditing() && !t.edit())
                return;
            t.setValue(field, value);
            t.post();
        } catch (const DbError& e) {
            asker().error(e.what());
        }
    };
    // A row being inserted counts as a row even when the trace has no stored one.
    const bool empty = t.isEmpty() && !t.isEditing();
    if (column == "Atr") {
        if (empty)
            return;
        int atr = t.intValue("Atr");
        // K and N flip their flag before the dialog opens: with kAtrFinal set, typing k shows its
        // box unchecked. The change is still stored only on OK; another character opens nothing.
        if (!m_typedKey.isNull()) {
            const QChar k = m_typedKey.toUpper();
            if (k == 'K')
                atr ^= kAtrFinal;
            else if (k == 'N')
                atr ^= kAtrEnRoute;
            else
                return;
        }
        if (editAttributes(atr))
            store("Atr", atr);
    } else if (column == "Z" || column == "O") {
        // A typed character opens no picker here. gridKey has consumed it, so typing does not open
        // the cell editor in these two columns either.
        if (!m_typedKey.isNull() || empty)
            return;
        int number = t.intValue(column);
        if (chooseCondition(column == "Z" ? 0 : 15, number))
            store(column == "Z" ? "Z" : "O", number);
    } else if (column == "ZST") {
        // Changing a stop of a route that duties ride affects those rides as well, so it is asked
        // first.
        if (routeUsed() && !asker().confirm(routeFormat(517, currentRouteLabel(m_dm))))
            return;
        int key = t.isNull("Idezast") ? 0 : t.intValue("Idezast");
        if (chooseRecord(q(229), m_dm.TableZast, key, m_stopByNumber, m_typedKey))
            store("Idezast", key);
    } else if (column == "POVEL") {
        int key = t.isNull("IdePovelu") ? 0 : t.intValue("IdePovelu");
        if (chooseRecord(q(212), m_dm.TablePovely, key, m_groupByNumber, m_typedKey))
            store("IdePovelu", key);
    }
}

// Inserts a stop before or behind the current one. Room is made in the trace first, then the stop
// is chosen, then the row is posted, and last the rides of the route get a matching time row at
// the same position.
void TFormSmer::MenuVlozitZastClick(bool behind)
{
    Table& r = table();
    Table& t = m_dm.TableTrasy;
    if (busy() || !r.isOpen() || !t.isOpen() || (r.isEmpty() && !r.isEditing()))
        return;
    try {
        const int key = r.intValue("IdeSmeru");
        const bool used = routeUsedInDuties(m_dm, key);
        if (used) {
            if (!asker().confirm(routeFormat(518, currentRouteLabel(m_dm))))
                return;
            // The route's edit ends as for every command: the insert starts a Cancel copy of its own, which also
            // keeps the rides' time rows it moves.
            if (!endRouteEditOnChosenStop(m_dm, [this] { return endPendingEdit(); }))
                return;
        }
        // A row still in edit must be stored before another is inserted; if it is refused, the
        // command ends here.
        if (t.isEditing() && !t.post())
            return;
        // Inserting behind a row is inserting before the next one. With three rows and the cursor
        // on the second, the new stop goes before the third; on the third, next reaches the end
        // and the stop is appended as the fourth.
        if (behind)
            t.next();
        const bool append = t.isEmpty() || (behind && t.eof());
        if (!insertTraceRow(m_dm, append))
            return;
        int stop = 0;
        const bool chosen = chooseRecord(q(229), m_dm.TableZast, stop, m_stopByNumber, m_typedKey);
        m_typedKey = QChar();
        if (!chosen) {
            // A trace row stands for a stop: without one chosen, the row goes again.
            t.cancel();
            // Making room renumbered the trace; the rides' time rows must stay at the positions of their stops.
            if (used)
                restoreRouteSnapshot(m_dm);
            return;
        }
        // The remaining fields get definite starting values, so the new row does not hold nulls
        // where the pickers and rides expect numbers.
        t.setValue("Idezast", stop);
        t.setValue("IdePovelu", 0);
        t.setValue("Vzd", QStringLiteral("0"));
        t.setValue("Z", 0);
        t.setValue("O", 0);
        if (!t.post())
            return;
        // The position is read after the post and kept, because the work on the rides may move the
        // cursor; it is used at the end to return to the new stop.
        const int porZ = t.intValue("PorZ");
        dutyFlags(m_dm).newTimePorZ = porZ;
        if (used && !ridesOfRoute(m_dm, key).empty()) {
            m_dm.progress().progressStart(routeText(434));
            insertStopIntoRides(m_dm, key, porZ);
            m_dm.progress().progressStep(m_dm.progressMax);
            m_dm.progress().progressEnd();
        }
        t.locate("PorZ", porZ);
    } catch (const DbError& e) {
        // The error may come between progressStart and progressEnd, so the progress display is
        // closed here before the message.
        m_dm.progress().progressEnd();
        asker().error(e.what());
    }
}

void TFormSmer::MenuSmazatZastClick()
{
    if (busy())
        return;
    try {
        // The steps of the deletion lie in deleteStopFromRoute; it gets endPendingEdit as a
        // function, so that it decides itself whether and when the route's edit ends.
        deleteStopFromRoute(m_dm, [this] { return endPendingEdit(); });
    } catch (const DbError& e) {
        m_dm.progress().progressEnd();
        asker().error(e.what());
    }
}

void TFormSmer::MenuSmazatTrasuClick()
{
    Table& r = table();
    if (busy() || !r.isOpen() || r.isEmpty())
        return;
    if (!asker().confirm(routeFormat(560, currentRouteLabel(m_dm))))
        return;
    // The snapshot must be taken before the rows go, since it is what Cancel restores them from.
    saveRouteSnapshot(m_dm);
    deleteTrace(m_dm);
}

void TFormSmer::MenuSmazatSmerClick()
{
    if (!table().isEmpty())
        deleteCurrent();
    // A delete answered No or refused keeps the edit, and its Cancel copy with it.
    if (!table().isEditing())
        dropRouteSnapshot(m_dm);
    fillControls();
}

// The line that "delete line" refers to. For a stored route it is the stored value, even if
// another is being typed: stored under 12 with 15 typed, the answer is 12. A new route has no
// stored line, so its typed one counts. Null means there is no route.
QVariant TFormSmer::lineToDelete() const
{
    Table& r = table();
    if (!r.isOpen() || r.isEmpty())
        return {};
    return r.state() == Table::State::Insert ? r.value("Linka") : r.storedValue("Linka");
}

// Deletes the routes of one line one by one, so that each passes the table's own checks. The open
// edit is settled first, then the keys are collected, then the records go.
void TFormSmer::MenuSmazatLinkuClick()
{
    Table& r = table();
    const QVariant stored = lineToDelete();
    if (busy() || stored.isNull())
        return;
    // Asked before the edit ends, as every Delete: answered No, the edit and the database stay as they were.
    // Answered Yes, the route goes with the line it is stored under: what was typed into it is given up, as a line
    // typed over it would otherwise be stored and the route taken out of the line being deleted.
    const int line = stored.toInt();
    if (!asker().confirm(formatMsg(routeText(523), lineText(line, m_dm.maxLinka).toStdString())))
        return;
    if (r.hasPendingEdit()) {
        // A route that duties ride stays, refused: its edit then ends as for every other command.
        if (r.state() == Table::State::Insert || !routeUsedInDuties(m_dm, r.intValue("IdeSmeru"))) {
            // Brings back the trace from the snapshot too, so the route is deleted in its stored
            // state.
            giveUpEdit();
            fillControls();
        } else if (!endPendingEdit()) {
            return;
        }
    }
    editEnded();
    // Each route of the line once: one used in duties is refused (its message) and stays.
    std::vector<int> keys;
    {
        // The keys are read into a list beforehand, because each deletion moves the table's cursor
        // and changes the set of rows.
        QSqlQuery q(m_dm.database());
        q.prepare(QStringLiteral("SELECT \"IdeSmeru\" FROM \"%1\" WHERE \"Linka\" = ? ORDER BY \"Smer\"")
                      .arg(tableDef(TableId::Smery).name));
        q.addBindValue(line);
        if (q.exec())
            while (q.next())
                keys.push_back(q.value(0).toInt());
    }
    // Marks the deletions as part of deleting a line. It is reset after the catch, so an error
    // can't leave it on; such an error also ends the loop, and the routes not yet reached stay.
    routeFlags(m_dm).deletingLineRoutes = true;
    try {
        for (int key : keys)
            if (r.locate("IdeSmeru", key))
                r.deleteRecord();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    routeFlags(m_dm).deletingLineRoutes = false;
    dropRouteSnapshot(m_dm);
    fillControls();
}

void TFormSmer::MenuSmazatVseClick()
{
    // Refused while any duty exists, since rides hold route keys, and under the mask, where only
    // one line is in view although the command covers the whole table.
    if (busy() || !table().isOpen() || anyDuty(m_dm) || lineMaskActive())
        return;
    if (!asker().confirm(routeText(524)))
        return;
    deleteAllRoutes(m_dm);
    fillControls();
}

void TFormSmer::MenuOtocitTrasuClick()
{
    // The rides' time rows are tied to stop positions, so reversing a used route would give each
    // time to the wrong stop.
    if (busy() || routeUsed())
        return;
    if (storeTraceRow())
        reverseTrace(m_dm);
}

// Puts the trace on the clipboard in two forms: a block of its own format, the only one
// MenuPasteClick reads, and plain text for other programs. The clipboard takes ownership of the
// mime object.
void TFormSmer::MenuCopyClick()
{
    if (busy() || !m_dm.TableTrasy.isOpen() || m_dm.TableTrasy.isEmpty())
        return;
    if (!storeTraceRow())
        return;
    const std::vector<ClipRow> rows = currentTraceClip(m_dm);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kTraceFormatName), encodeTraceBlock(rows));
    mime->setText(QString::fromStdString(traceText(rows)));
    QApplication::clipboard()->setMimeData(mime);
}

void TFormSmer::MenuCutClick()
{
    // Rows cut must be on the clipboard: a row refused stops the cut with them.
    if (busy() || routeUsed() || !storeTraceRow())
        return;
    // The row is already stored, so the copy finds nothing in edit. The snapshot follows before
    // the rows are removed, and Cancel can undo the cut.
    MenuCopyClick();
    saveRouteSnapshot(m_dm);
    cutTraceRows(m_dm);
}

// True when the row was stored or none was in edit; on false the caller must stop, having nothing
// reliable to read.
bool TFormSmer::storeTraceRow()
{
    // The trace operations read the rows as stored.
    Table& t = m_dm.TableTrasy;
    try {
        return !t.isEditing() || t.post();
    } catch (const DbError& e) {
        asker().error(e.what());
        return false;
    }
}

// Tells whether the clipboard holds a readable trace. updateMenus calls it without rows just to
// ask; rows is filled only when the block decodes, so a failed call leaves it unchanged.
bool TFormSmer::clipboardTrace(std::vector<ClipRow>* rows) const
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(kTraceFormatName)))
        return false;
    const auto decoded = decodeTraceBlock(mime->data(QLatin1String(kTraceFormatName)));
    if (decoded && rows)
        *rows = *decoded;
    return bool(decoded);
}

void TFormSmer::MenuPasteClick()
{
    std::vector<ClipRow> rows;
    if (busy() || routeUsed() || !clipboardTrace(&rows))
        return;
    try {
        pasteTrace(m_dm, rows);
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

void TFormSmer::MenuKontrolaSmeruClick()
{
    // The check reads what is stored: the edit ends first, as for every command; a refused post runs no check.
    if (busy() || !endPendingEdit())
        return;
    m_dm.progress().progressStart(routeText(621));
    // Cleared before each check, so that a value left from an earlier run does not carry over into
    // this one.
    m_dm.storno = false;
    try {
        // With the mask on only its line is checked; -1 stands for no particular line.
        checkRoutes(m_dm, lineMaskActive() ? maskLine() : -1);
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    m_dm.progress().progressEnd();
}

// Mirrors the conditions of the commands, so an item is grey when its command would do nothing.
// Paste asks for more than its command does: a route in edit with its line filled in.
void TFormSmer::updateMenus()
{
    const bool b = busy();
    enableFileItems();
    Table& r = table();
    Table& t = m_dm.TableTrasy;
    const bool used = routeUsed();
    const bool rows = t.isOpen() && !t.isEmpty();
    const bool mask = lineMaskActive();
    const auto set = [this](const char* name, bool on) { m_items[QLatin1String(name)]->setEnabled(on); };
    set("MenuSmazatZast", !b);
    set("MenuSmazatTrasu", !b && !used);
    set("MenuSmazatSmer", !b && !used);
    // Uses the same source as MenuSmazatLinkuClick, so the item is judged by the very line the
    // command would delete.
    const QVariant line = lineToDelete();
    set("MenuSmazatLinku", !b && !line.isNull() && !lineUsedInDuties(m_dm, line.toInt()));
    set("MenuSmazatVse", !b && !anyDuty(m_dm) && !mask);
    set("MenuVlozitZastPRED", !b);
    set("MenuVlozitZastZA", !b);
    set("MenuVlozitSmer", !b);
    set("MenuVymazatTrasu", !b && !used && rows);
    set("MenuOtocitTrasu", !b && !used && t.isOpen() && t.recordCount() >= 2);
    set("MenuCut", !b && !used && rows);
    set("MenuCopy", !b && rows);
    set("MenuPaste", !b && !used && clipboardTrace() && r.isEditing() && !m_line->text().isEmpty());
    set("MenuKontrolaSmeru", !b);
    // Searching is off under the mask, as a hit might lie outside the line shown, and when the
    // window was given no search to open.
    for (QAction* a : m_findItems)
        a->setEnabled(!b && !mask && bool(m_base.openSearch));
}

// Decides on a key before the grid sees it; true means consumed. Ctrl+Delete and Enter are tested
// before the general Ctrl exit, and the characters come last.
bool TFormSmer::gridKey(QKeyEvent* k)
{
    const QString column = currentColumn();
    if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
        MenuSmazatZastClick();
        return true;
    }
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && isEllipsis(column)) {
        DBGrid1EditButtonClick();
        return true;
    }
    if (k->modifiers() & Qt::ControlModifier)
        return false; // Ctrl+C, Ctrl+V, Ctrl+X pass
    const QString text = k->text();
    if (text.size() != 1 || !text[0].isPrint())
        return false;
    const QChar c = text[0];
    // In a column with a rule, a refused character is swallowed so that no editor opens for it:
    // 'a' in Tarif stops here, while '5' passes on and opens the editor.
    if (filterCellChar(column, c))
        return filterCellChar(column, c)->isNull(); // the cell editor applies the rule to what it receives
    // The character opens the picker and becomes the start of its search, or flips a flag in Atr.
    // Characters outside '0' to 'z' are left to the grid.
    if (c >= '0' && c <= 'z' && isEllipsis(column)) {
        m_typedKey = c;
        DBGrid1EditButtonClick();
        return true;
    }
    return false;
}

bool TFormSmer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == m_grid && gridKey(k))
            return true;
    }
    // With the mask on, a record in edit whose line is still empty receives the mask's line as
    // soon as its box gets the focus. m_filling keeps this out while the boxes are being refilled.
    if (event->type() == QEvent::FocusIn && watched == m_line && lineMaskActive() && table().isEditing() &&
        m_line->text().isEmpty() && !m_filling) {
        if (beginTyping())
            storeTyped("Linka", maskLine());
        fillControls();
    }
    // The destination box is read-only, so a double click opens the picker instead of selecting a
    // word.
    if (event->type() == QEvent::MouseButtonDblClick && watched == m_destination) {
        Button1Click();
        return true;
    }
    return TTableForm::eventFilter(watched, event);
}

// ---- Creation ----------------------------------------------------------------------------------------------------

void createRouteWindow(TFormDKezo& main)
{
    TDataMod& dm = main.dataMod();
    TFormSmer::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    connectSearch(services, main, 10);
    // The main window is the parent: it deletes this window, and through it activated and
    // chooseCondition find the duties window, the search window and the condition picker.
    auto* window = new TFormSmer(dm, services, &main);
    main.registerTableWindow(QStringLiteral("MenuSmery"), window);
    // A changed option takes effect at once here, without waiting for the next activation.
    addOptionsListener(main, [window](bool) { window->applyOptions(); });
}
