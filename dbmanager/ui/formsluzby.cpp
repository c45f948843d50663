/*
 * Runs the window that edits duties with their rides and times, and the modal route picker it
 * opens. Two grids show the ride and time tables of the shared data module through table models,
 * while the number field reads and writes the duty table. One navigator serves all three tables
 * and is bound to whichever has the focus. Filtering, reading, checking and showing a search hit
 * first store a pending edit and stop if that is refused. A snapshot of the duty lets Cancel give
 * back its rides and times, so it is dropped whenever a new editing episode starts.
 */
#include "dbmanager/ui/formsluzby.h"

#include "common/core/asker.h"
#include "dbmanager/core/dutystrings.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/schema.h"
#include "dbmanager/core/dutiesio.h"
#include "dbmanager/core/timetablecheck.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formhledej.h"
#include "dbmanager/ui/tablemodel.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Texts
constexpr int kSaveAs = 5;
constexpr int kFind = 9;
constexpr int kDuties = 22;
constexpr int kDelete = 25;
constexpr int kDeleteRide = 38;
constexpr int kDeleteTimes = 39;
constexpr int kDeleteDuty = 40;
constexpr int kDeleteAll = 41;
constexpr int kInsert = 42;
constexpr int kInsertBefore = 50;
constexpr int kInsertBehind = 51;
constexpr int kInsertDuty = 52;
constexpr int kCheck = 58;
constexpr int kTimeTableCheck = 66;
constexpr int kFindRoute = 90;
constexpr int kFindStop = 92;
constexpr int kFindDuty = 93;
constexpr int kLineFilter = 101;
constexpr int kSelect = 103;
constexpr int kCancel = 104;
constexpr int kDutyFilter = 116;
constexpr int kCaption = 205;
constexpr int kPickerCaption = 209;
constexpr int kRideHeader = 257;
constexpr int kCourseHeader = 258;
constexpr int kRouteHeader = 259;
constexpr int kStopHeader = 261;
constexpr int kTimeHeader = 262;
constexpr int kLineHeader = 265;
constexpr int kRouteNumberHeader = 266;
constexpr int kFromToHeader = 267;
// First of a run of hints: buildUi() adds 0 to 7, giving texts 322 to 329 for the first eight
// navigator buttons. The ninth hint lies outside the run and is added separately.
constexpr int kFirstDutyHint = 322;
// First of four consecutive hints, 345 to 348, for the picker's first, prior, next and last
// buttons.
constexpr int kFirstHint = 345;
constexpr int kDutyLabel = 408;
constexpr int kReallyDeleteAll = 525;
constexpr int kDutyMissing = 607;
constexpr int kCheckTitle = 622;
constexpr int kTooBigDuty = 645;

// Search kinds: each is given to addFindItem() and also kept as the data of its menu action. The
// group number is what this window registers under as a search target.
constexpr int kSearchDuty = 201;
constexpr int kSearchRoute = 202;
constexpr int kSearchStop = 203;
constexpr int kSearchGroup = 20;

// Columns of the grids
constexpr int kColPorJ = 0, kColKurz = 1, kColSmer = 2, kColRoute = 3;
// These indexes must follow the order of the field names given to the model constructors. In both
// grids the last column is hidden and only supplies the value from which another column's text is
// made.
constexpr int kColZst = 0, kColCas = 1, kColStopNumber = 2;

const QColor kFocusColour(0, 255, 255); // aqua

// Text numbers are turned into Qt strings here; fromStdString() reads the bytes as UTF-8.
QString q(int number)
{
    return QString::fromStdString(duText(number));
}

// The rides: order, course and the ride text of the route.
class RideModel : public TableModel {
public:
    // The field order here defines the kCol indexes above. What the third column shows does not
    // come from its own field: data() builds it from the hidden fourth one.
    RideModel(TDataMod& dm, QObject* parent)
        : TableModel(dm.TableJizdy, {"PorJ", "Kurz", "SMER", "IdeSmeru"}, parent), m_dm(dm)
    {
        // The row given for a ride being inserted is its order less one, as orders count from 1
        // and rows from 0: a new ride of order 3 belongs at row 2.
        insertRowOf = [this] { return dutyFlags(m_dm).newRidePorJ - 1; };
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The ride text is computed on each request from the route key in the same row's hidden
        // column, so a changed key shows as soon as the cell is repainted.
        if (index.column() == kColSmer && (role == Qt::DisplayRole || role == Qt::EditRole))
            return rideRouteText(m_dm, TableModel::data(this->index(index.row(), kColRoute), role).toInt());
        return TableModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = TableModel::flags(index);
        // Only the course can be typed. The route is set through the picker, and the order is not
        // open to input.
        if (index.column() != kColKurz)
            f &= ~Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || index.column() != kColKurz)
            return false;
        // setCourseText() gets no row, it works on the table's current ride. The cursor therefore
        // has to stand on the edited row first; if it cannot move there the input is refused, or
        // it would land in another ride.
        if (currentRow() != index.row() && !setCurrentRow(index.row()))
            return false;
        return setCourseText(m_dm, value.toString());
    }

private:
    TDataMod& m_dm;
};

// The times: the stop of the ride's route at each time row and the time.
class TimeModel : public TableModel {
public:
    TimeModel(TDataMod& dm, QObject* parent) : TableModel(dm.TableCasy, {"ZST", "Cas", "CZST"}, parent), m_dm(dm)
    {
        // As for the rides: position 1 gives row 0.
        insertRowOf = [this] { return dutyFlags(m_dm).newTimePorZ - 1; };
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The stop text needs two values of the row, the hidden stop number and the cell's own
        // value, so both are fetched from the base model with the same role.
        if (index.column() == kColZst && (role == Qt::DisplayRole || role == Qt::EditRole))
            return timeStopText(TableModel::data(this->index(index.row(), kColStopNumber), role),
                                TableModel::data(index, role));
        return TableModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = TableModel::flags(index);
        if (index.column() != kColCas)
            f &= ~Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole || index.column() != kColCas)
            return false;
        // The time is written to the current record, so the cursor is brought to the edited row
        // first and a refused move refuses the input.
        if (currentRow() != index.row() && !setCurrentRow(index.row()))
            return false;
        return setTimeText(m_dm, value.toString());
    }

private:
    TDataMod& m_dm;
};

// The time cell's editor keys: "," and "." become ":", every other character but digits and ":" is dropped.
class TimeKeys : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key, returning false lets the line edit handle it as usual.
    // Pasted text does not come through here, since Ctrl combinations pass unfiltered.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.isEmpty() || text[0].unicode() < 0x20 || (key->modifiers() & Qt::ControlModifier))
            return false; // backspace, Ctrl+C, Ctrl+V, Ctrl+X and the editing keys pass
        const QString filtered = filterTimeKeys(text);
        // Unchanged text is left to the editor. For "." the filter gives ":", which is inserted
        // below in place of the key; for a letter it gives nothing, and the key is just dropped.
        if (filtered == text)
            return false;
        if (!filtered.isEmpty())
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                edit->insert(filtered);
        return true;
    }
};

// Gives the time column an editor limited to what a time needs; display and commit stay with the
// base delegate.
class TimeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Five characters hold a time such as 12:34.
            edit->setMaxLength(5);
            // The filter is a child of the editor, so it goes away with it each time a cell is
            // closed.
            edit->installEventFilter(new TimeKeys(edit));
        }
        return w;
    }
};

// The route column: an ellipsis button at the right of the current row's cell.
class EllipsisDelegate : public QStyledItemDelegate {
public:
    // The click is handed in as a function, so the delegate needs no knowledge of the window. The
    // parent owns the delegate.
    EllipsisDelegate(std::function<void()> click, QObject* parent)
        : QStyledItemDelegate(parent), m_click(std::move(click))
    {
    }
    // Shared by drawing and hit test, so that both agree. QRect::right() is left + width - 1: a
    // cell from 100 with width 300 ends at 399, and the button covers 382 to 398, one pixel clear
    // of the edge.
    static QRect buttonRect(const QRect& cell) { return QRect(cell.right() - 17, cell.top() + 1, 17, cell.height() - 2); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // Only the cell with the focus gets a button, painted over the normal cell content.
        if (!(option.state & QStyle::State_HasFocus))
            return;
        const QRect r = buttonRect(option.rect);
        // The painter is shared with the cells drawn after this one, so its pen must be put back.
        painter->save();
        painter->fillRect(r, option.palette.button());
        painter->setPen(option.palette.buttonText().color());
        // drawRect() with a one pixel pen draws one pixel beyond the width and height, hence the
        // shrunken rectangle.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->drawText(r, Qt::AlignCenter, QStringLiteral("..."));
        painter->restore();
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // The position is compared in the view's coordinates, the same as option.rect. Returning
        // true tells the view the event is used up.
        if (event->type() == QEvent::MouseButtonRelease
            && buttonRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            m_click();
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    std::function<void()> m_click;
};

QTableView* makeGrid(QWidget* parent, const char* name, QAbstractItemModel* model)
{
    auto* v = new DataGrid(parent);
    v->setObjectName(name);
    // The model has to be set before the caller goes on: setting it creates the selection model
    // that buildUi() connects to.
    v->setModel(model);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
    v->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The same set of triggers is given again by setControlsReadOnly() when editing is allowed, so
    // a change here belongs there too.
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    // Tab leaves the grid instead of walking through its cells.
    v->setTabKeyNavigation(false);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return v;
}

// Colours a widget for focus, or gives it back the application's own colours. The palette is
// copied from the widget, so its other roles stay as they are.
void setFocusColours(QWidget* w, bool focused)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, focused ? kFocusColour : QApplication::palette().color(QPalette::Window));
    p.setColor(QPalette::Button, focused ? kFocusColour : QApplication::palette().color(QPalette::Button));
    // Without this a plain QWidget would not paint its window colour.
    w->setAutoFillBackground(true);
    w->setPalette(p);
}

} // namespace

// ---- TFormSetSmer ------------------------------------------------------------------------------------------------

TFormSetSmer::TFormSetSmer(TDataMod& dm, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_cursor(std::make_unique<Table>("ds1", &tableDef(TableId::Smery)))
{
    // The picker moves and filters a cursor of its own, so browsing here leaves the data module's
    // route table where it stands.
    setObjectName("FormSetSmer");
    setWindowTitle(q(kPickerCaption));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QWidget(this);
    top->setObjectName("Panel1");
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    m_mask = new QToolButton(top);
    m_mask->setObjectName("SpeedButtonMASKA");
    m_mask->setCheckable(true);
    m_mask->setText(q(kLineFilter));
    m_line = new QLineEdit(top);
    m_line->setObjectName("Edit1");
    m_line->setFixedWidth(m_line->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
    m_line->installEventFilter(this);
    // The limit is given as a function and not as a number, so that it can follow dm.maxLinka:
    // four digits once that exceeds kMaxLineThreeDigits, otherwise three.
    makeNumberBox(m_line, [&dm = m_dm] { return dm.maxLinka > kMaxLineThreeDigits ? 4 : 3; });
    topLayout->addWidget(m_mask);
    topLayout->addWidget(m_line);
    QList<QToolButton*> buttons;
    QStringList hints;
    for (int i = 0; i < 4; ++i)
        hints << q(kFirstHint + i);
    QWidget* nav = buildNavigator(top, hints, [this](int i) {
        switch (i) {
        case 0: m_cursor->first(); break;
        case 1: m_cursor->prior(); break;
        case 2: m_cursor->next(); break;
        case 3: m_cursor->last(); break;
        default: break;
        }
    }, buttons);
    // The picker handles the four moves alone; the remaining buttons of the common navigator have
    // no action here and are hidden.
    for (int i = 4; i < buttons.size(); ++i)
        buttons[i]->hide();
    topLayout->addWidget(nav);
    topLayout->addStretch();
    layout->addWidget(top);

    m_model = new TableModel(*m_cursor, {"Linka", "Smer", "CH"}, this);
    m_model->setHeaders({q(kLineHeader), q(kRouteNumberHeader), QStringLiteral("  ") + q(kFromToHeader)});
    m_grid = makeGrid(this, "DBGrid1", m_model);
    // Overrides the triggers set by makeGrid(): routes are chosen here, not edited.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Sizes are given for 96 dpi and scaled in whole numbers: at 120 dpi, 50 becomes 62.
    m_grid->setColumnWidth(0, 50 * logicalDpiX() / 96);
    m_grid->setColumnWidth(1, 50 * logicalDpiX() / 96);
    m_grid->setMinimumSize(320 * logicalDpiX() / 96, 280 * logicalDpiY() / 96);
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid);
    // Control runs both ways: a cursor move selects the grid row through syncView(), and a click
    // in the grid moves the cursor.
    connect(m_model, &TableModel::currentRowChanged, this, [this] { syncView(); });
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex& i) { m_model->setCurrentRow(i.row()); });
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        // The choice is read from the cursor and not from the grid, so the dialog closes only if
        // the cursor reached the clicked row.
        if (m_model->setCurrentRow(i.row()))
            accept();
    });

    auto* row = new QHBoxLayout;
    auto* select = new QPushButton(q(kSelect), this);
    select->setObjectName("Button1");
    select->setDefault(true);
    auto* cancel = new QPushButton(q(kCancel), this);
    cancel->setObjectName("Button2");
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_mask, &QToolButton::clicked, this, &TFormSetSmer::SpeedButtonMASKAClick);
    row->addStretch();
    row->addWidget(select);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Keeps the dialog at the size its content asks for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFormSetSmer::~TFormSetSmer()
{
    m_cursor->disableControls();
    // The model refers to the cursor. As a child of the dialog it would be deleted by the base
    // destructor, after the member m_cursor is already gone, so it has to go first.
    delete m_model;
    m_model = nullptr;
}

void TFormSetSmer::openCursor()
{
    Table& t = *m_cursor;
    const QString connection = m_dm.database().connectionName();
    // An open cursor is kept, with its position and range, as long as it belongs to the current
    // connection and there is data.
    if (t.isOpen() && t.database().connectionName() == connection && m_dm.hasData)
        return;
    t.close();
    // Without data the cursor stays closed, which prepare() and currentRouteKey() both test for.
    if (!m_dm.hasData)
        return;
    t.setConnection(connection);
    // The index is chosen before opening. The ranges set in this dialog give line and route number
    // as their key and depend on it.
    t.setIndexName("bylinka");
    t.open();
}

void TFormSetSmer::syncView()
{
    // Keeps a selection change made here from starting a second round.
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_model->currentRow();
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, 0));
    m_syncing = false;
}

// Gives 0 for a closed or empty cursor, which exe() takes as no choice made.
int TFormSetSmer::currentRouteKey()
{
    return m_cursor->isOpen() && !m_cursor->isEmpty() ? m_cursor->intValue("IdeSmeru") : 0;
}

void TFormSetSmer::SpeedButtonMASKAClick()
{
    Table& t = *m_cursor;
    // A checkable button has already changed its state when it reports a click, so checked means
    // the filter is to be set now. The Enter key in the line field sets the state itself and then
    // calls this.
    if (m_mask->isChecked()) {
        bool ok = false;
        const int line = m_line->text().toInt(&ok);
        if (m_line->text().isEmpty() || !ok) {
            // Without a usable number the button springs back, and the cursor's range is left as
            // it was.
            m_mask->setChecked(false);
            return;
        }
        if (t.isOpen()) {
            t.setRange({line, 1}, {line, kMaxRouteNumber});
            t.first();
        }
    } else {
        m_line->clear();
        if (t.isOpen()) {
            t.cancelRange();
            t.first();
        }
    }
}

void TFormSetSmer::prepare(int routeKey)
{
    openCursor();
    Table& t = *m_cursor;
    if (!t.isOpen())
        return;
    // A ride that has a route opens the picker on it. The filter is lifted first, as the route may
    // belong to another line; a key that is not found leads to the first row.
    if (routeKey != 0) {
        m_line->clear();
        m_mask->setChecked(false);
        t.cancelRange();
        if (!t.locate("IdeSmeru", routeKey))
            t.first();
    } else {
        // A ride without a route keeps the filter of the previous choice, since the dialog lives
        // on between calls. The range is set again because openCursor() may just have reopened the
        // cursor.
        if (m_mask->isChecked() && !m_line->text().isEmpty())
            t.setRange({m_line->text().toInt(), 1}, {m_line->text().toInt(), kMaxRouteNumber});
        t.refresh();
        t.first();
    }
    // Called directly as well, for the case that the cursor ended where it stood and reported no
    // change.
    syncView();
}

// routeKey goes in as the route to start from and comes back as the chosen one. On cancel, or with
// nothing to choose, it stays untouched and the result is false.
bool TFormSetSmer::exe(int& routeKey)
{
    prepare(routeKey);
    m_grid->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    const int key = currentRouteKey();
    if (key == 0)
        return false;
    routeKey = key;
    return true;
}

bool TFormSetSmer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_line) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter with a number sets the filter, Enter in the empty field lifts it. The key
                // is used up, so it does not also press the default button and close the dialog.
                m_mask->setChecked(!m_line->text().isEmpty());
                SpeedButtonMASKAClick();
                return true;
            }
        }
        if (watched == m_grid && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- TFormSluzby -------------------------------------------------------------------------------------------------

TFormSluzby::TFormSluzby(TDataMod& dm, Services services, QWidget* parent)
    : TTableForm("FormSluzby", dm, services, parent), m_services(std::move(services))
{
    // A duty its table refuses stays in front with its Cancel copy, so that nothing done meanwhile in another
    // window is undone by that Cancel.
    m_comeBackOnRefusedLeave = true;
    // Not a child of this window: its controls carry the same names as the window's own.
    m_picker = std::make_unique<TFormSetSmer>(dm, parent);
    // The navigator starts out on the duties. bindNavigator() does nothing for the table already
    // bound, so the initial look of the buttons is that of the duties.
    m_navTable = &dm.TableSluzby;
    buildUi();
    buildMenus();
    // Follows changes made to the duty table from elsewhere. The flag stops fillControls() from
    // being entered again by events raised while it runs.
    m_listener = table().addListener([this](Table::Event) {
        if (!m_filling)
            fillControls();
    });
    m_rideListener = m_dm.TableJizdy.addListener([this](Table::Event) { showRideCounter(); });
    setDutyEditorView(dm, this);
    setSearchTarget(dm, kSearchGroup, this);
    // This signal covers the whole application, so focusMoved() sorts out other windows. With this
    // window as the context the connection ends when it is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    fillControls();
}

TFormSluzby::~TFormSluzby()
{
    // Both registrations are taken back only if they still point here, so that a view or target
    // registered later by someone else stays in place.
    if (dutyEditorView(m_dm) == this)
        setDutyEditorView(m_dm, nullptr);
    if (searchTarget(m_dm, kSearchGroup) == this)
        setSearchTarget(m_dm, kSearchGroup, nullptr);
    table().removeListener(m_listener);
    m_dm.TableJizdy.removeListener(m_rideListener);
    // The grids' models listen to the data module's tables, which outlive this window.
    m_rides->setModel(nullptr);
    m_times->setModel(nullptr);
    // The models were created without a parent, so they must be deleted here, after the grids have
    // let go of them.
    delete m_rideModel;
    delete m_timeModel;
}

QString TFormSluzby::text(int number) const
{
    return q(number);
}

TTableForm::FileCommands TFormSluzby::fileCommands() const
{
    FileCommands c;
    c.selector = selDuties;
    c.readTitle = q(kCaption);
    c.extensions = {".jr", ".txt"};
    c.emptyBeforeImport = [this] { dutyFlags(m_dm).emptyBeforeImport = true; };
    // The service is optional. updateMenus() also keeps Save as disabled without it.
    c.exportText = [this] {
        if (m_services.exportText)
            m_services.exportText();
    };
    return c;
}

void TFormSluzby::buildUi()
{
    setWindowTitle(q(kCaption));
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSizeConstraint(QLayout::SetFixedSize);

    m_panel = new QWidget(central);
    m_panel->setObjectName("Panel1");
    auto* bar = new QHBoxLayout(m_panel);
    bar->setContentsMargins(4, 3, 4, 3);
    QStringList hints;
    for (int i = 0; i < 8; ++i)
        hints << q(kFirstDutyHint + i);
    hints << q(276);
    // Fills m_navigator with the buttons; their index is the number NavigatorClick() receives and
    // the one bindNavigator() uses to hide some of them.
    m_navigatorWidget = buildNavigator(m_panel, hints, [this](int i) { NavigatorClick(i); }, m_navigator);
    bar->addWidget(m_navigatorWidget);
    bar->addSpacing(12);
    auto* label2 = new QLabel(q(kCaption), m_panel);
    label2->setObjectName("Label2");
    QFont bold = label2->font();
    bold.setBold(true);
    label2->setFont(bold);
    bar->addWidget(label2);
    bar->addStretch();
    m_mask = new QToolButton(m_panel);
    m_mask->setObjectName("SpeedButtonMASKA");
    m_mask->setCheckable(true);
    m_mask->setText(q(kDutyFilter));
    connect(m_mask, &QToolButton::clicked, this, &TFormSluzby::SpeedButtonMASKAClick);
    m_maskEdit = new QLineEdit(m_panel);
    m_maskEdit->setObjectName("Edit1");
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_maskEdit->setFont(fixed);
    m_maskEdit->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(8, '0')) + 10);
    m_maskEdit->installEventFilter(this);
    // Seven digits is only the limit on typing. Whether the number is within kMaxDutyNumber is
    // checked separately when the filter is set.
    makeNumberBox(m_maskEdit, [] { return 7; });
    bar->addWidget(m_mask);
    bar->addWidget(m_maskEdit);
    top->addWidget(m_panel);

    auto* dutyRow = new QHBoxLayout;
    dutyRow->setContentsMargins(8, 4, 8, 0);
    auto* label1 = new QLabel(q(kDutyLabel), central);
    label1->setObjectName("Label1");
    m_number = new QLineEdit(central);
    m_number->setObjectName("DBEdit1");
    m_number->setFont(fixed);
    m_number->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(8, '0')) + 10);
    makeNumberBox(m_number, [] { return 7; });
    // textEdited and not textChanged: it reports typing by the user alone, so the setText() in
    // fillControls() does not come back as input.
    connect(m_number, &QLineEdit::textEdited, this, &TFormSluzby::numberEdited);
    dutyRow->addWidget(label1);
    dutyRow->addWidget(m_number);
    dutyRow->addStretch();
    top->addLayout(dutyRow);

    auto* grids = new QHBoxLayout;
    grids->setContentsMargins(8, 4, 8, 4);
    const int dpi = logicalDpiX();
    m_rideModel = new RideModel(m_dm, nullptr);
    m_rideModel->setHeaders({q(kRideHeader), q(kCourseHeader), q(kRouteHeader)});
    m_rides = makeGrid(central, "DBGrid1", m_rideModel);
    // Hidden from view but still part of the model, which reads the route key from it.
    m_rides->setColumnHidden(kColRoute, true);
    // A view does not own the delegates set for its columns, so the grid is made their parent.
    m_rides->setItemDelegateForColumn(kColSmer, new EllipsisDelegate([this] { DBGrid1EditButtonClick(); }, m_rides));
    m_rides->setColumnWidth(kColPorJ, 40 * dpi / 96);
    m_rides->setColumnWidth(kColKurz, 50 * dpi / 96);
    m_rides->setColumnWidth(kColSmer, 300 * dpi / 96);
    // At 96 dpi the columns take 40 + 50 + 300 = 390 of 412, leaving 22 for the frame and the
    // vertical scroll bar that is kept visible. The times grid leaves the same: 190 + 60 of 272.
    m_rides->setFixedSize(412 * dpi / 96, 360 * logicalDpiY() / 96);
    m_rides->installEventFilter(this);
    m_timeModel = new TimeModel(m_dm, nullptr);
    m_timeModel->setHeaders({q(kStopHeader), q(kTimeHeader)});
    m_times = makeGrid(central, "DBGrid2", m_timeModel);
    m_times->setColumnHidden(kColStopNumber, true);
    m_times->setItemDelegateForColumn(kColCas, new TimeDelegate(m_times));
    m_times->setColumnWidth(kColZst, 190 * dpi / 96);
    m_times->setColumnWidth(kColCas, 60 * dpi / 96);
    m_times->setFixedSize(272 * dpi / 96, 360 * logicalDpiY() / 96);
    m_times->installEventFilter(this);
    grids->addWidget(m_rides);
    grids->addWidget(m_times);
    top->addLayout(grids);
    setCentralWidget(central);

    // Ties each grid to its table in both directions: the table's current row moves the selection
    // through syncGrid(), and a selection moves the table through gridRowChosen(). m_syncing keeps
    // one from setting off the other without end.
    for (auto [view, model, column] :
         {std::tuple{m_rides, m_rideModel, kColKurz}, std::tuple{m_times, m_timeModel, kColCas}}) {
        connect(model, &TableModel::currentRowChanged, this, [this, view, model, column] { syncGrid(view, model, column); });
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, view, model](const QModelIndex& now) {
                    if (m_syncing || !now.isValid())
                        return;
                    // The order and the stop columns cannot be selected.
                    const int fixedColumn = view == m_rides ? kColPorJ : kColZst;
                    if (now.column() == fixedColumn) {
                        // The redirection changes the current cell again. Under the flag that
                        // nested signal is ignored, and the single call below handles the final
                        // cell.
                        m_syncing = true;
                        view->setCurrentIndex(model->index(now.row(), view == m_rides ? kColSmer : kColCas));
                        m_syncing = false;
                    }
                    gridRowChosen(view, model);
                });
        // A reset clears the view's current cell, so it is set again from the table; with no
        // column to keep, the given default column is used.
        connect(model, &QAbstractItemModel::modelReset, this, [this, view, model, column] { syncGrid(view, model, column); });
        model->onError = [this](const QString& e) { asker().error(e.toStdString()); };
    }

    // Returns the duty counter and hands out the ride counter through the pointer.
    m_counter = buildStatusPanels(this, &m_rideCounter);
    auto* panel2 = new QLabel(statusBar());
    statusBar()->addWidget(panel2, 1);
}

void TFormSluzby::buildMenus()
{
    m_menuSoubor = addTableMenu("MenuSoubor", q(kDuties));
    // Reading and adding share one handler and differ only in the flag passed on.
    m_nacist = addMenuItem(m_menuSoubor, "MenuNacist", q(70), [this] { readClick(false); });
    m_pridat = addMenuItem(m_menuSoubor, "MenuPridat", q(71), [this] { readClick(true); });
    // With the mask down, Save as writes the masked duty alone.
    m_ulozitJako = addMenuItem(m_menuSoubor, "MenuUlozitJako", q(kSaveAs), [this] { MenuUlozitJakoClick(); });
    QMenu* smazat = addTableMenu("MenuSmazat", q(kDelete));
    m_smazatJizdu = addMenuItem(smazat, "MenuSmazatJizdu", q(kDeleteRide), [this] { MenuSmazatJizduClick(); });
    m_smazatCasy = addMenuItem(smazat, "MenuSmazatCasy", q(kDeleteTimes), [this] { MenuSmazatCasyClick(); });
    m_smazatSluzbu = addMenuItem(smazat, "MenuSmazatSluzbu", q(kDeleteDuty), [this] { MenuSmazatSluzbuClick(); });
    m_smazatVse = addMenuItem(smazat, "MenuSmazatVse", q(kDeleteAll), [this] { MenuSmazatVseClick(); });
    QMenu* vlozit = addTableMenu("MenuVlozit", q(kInsert));
    m_vlozitPred = addMenuItem(vlozit, "MenuVlozitSmerPRED", q(kInsertBefore), [this] { MenuVlozitSmerClick(false); });
    m_vlozitZa = addMenuItem(vlozit, "MenuVlozitSmerZA", q(kInsertBehind), [this] { MenuVlozitSmerClick(true); });
    m_vlozitSluzbu = addMenuItem(vlozit, "MenuVlozitSluzbu", q(kInsertDuty), [this] { MenuVlozitSluzbuClick(); });
    m_menuHledat = addTableMenu("MenuHledat", q(kFind));
    addFindItem(m_menuHledat, "MenuHledatSluzbu", q(kFindDuty), kSearchDuty)->setData(kSearchDuty);
    addFindItem(m_menuHledat, "MenuHledatSmer", q(kFindRoute), kSearchRoute)->setData(kSearchRoute);
    addFindItem(m_menuHledat, "MenuHledatZastavku", q(kFindStop), kSearchStop)->setData(kSearchStop);
    QMenu* kontrola = addTableMenu("MenuKontrola", q(kCheck));
    m_kontrola = addMenuItem(kontrola, "MenuKontrolaJizd", q(kTimeTableCheck), [this] { MenuKontrolaJizdClick(); });
    // Comes last, as it touches the actions created above. It also asks the mask button, so
    // buildUi() must have run before this method.
    updateMenus();
}

void TFormSluzby::updateMenus()
{
    const bool b = busy();
    const bool maskUp = !m_mask->isChecked();
    enableFileItems();
    // This and the loop below only narrow what is already enabled. They depend on
    // enableFileItems() having just run, or an item switched off once would stay off.
    m_ulozitJako->setEnabled(m_ulozitJako->isEnabled() && bool(m_services.exportText));
    for (QAction* a : std::as_const(m_findItems))
        a->setEnabled(a->isEnabled() && maskUp);
    m_smazatJizdu->setEnabled(!b);
    m_smazatCasy->setEnabled(!b);
    m_smazatSluzbu->setEnabled(!b);
    // Deleting everything and inserting a duty need the mask up, since they concern more than the
    // one duty shown.
    m_smazatVse->setEnabled(!b && maskUp);
    m_vlozitPred->setEnabled(!b);
    m_vlozitZa->setEnabled(!b);
    m_vlozitSluzbu->setEnabled(!b && maskUp);
    m_kontrola->setEnabled(!b && bool(m_services.checkTimeTable));
}

// Runs a database operation and turns its failure into a message; Abort ends it without one. True
// means that the operation ran to its end, not that it achieved anything: an early return inside
// also gives true, so callers that need to know keep a result of their own.
bool TFormSluzby::guarded(const std::function<void()>& op)
{
    try {
        op();
        return true;
    } catch (const DbError& e) {
        asker().error(e.what());
    } catch (const Abort&) {
    }
    return false;
}

void TFormSluzby::fillControls()
{
    // Setting the flag keeps the table's listener from calling this method again while it runs.
    m_filling = true;
    Table& t = table();
    // isEditing() is asked first because a duty being inserted into an empty table has to be shown
    // too.
    if (!t.isOpen() || (!t.isEditing() && t.isEmpty()))
        m_number->clear();
    else
        m_number->setText(dutyNumberText(t.value("Sluzba")));
    // While an edit is pending the mark of a change must survive a refill.
    if (!t.isEditing())
        m_changed = false;
    m_filling = false;
    showCounter();
    showRideCounter();
}

void TFormSluzby::showRideCounter()
{
    // A closed ride table is shown as 0/0.
    if (m_rideCounter)
        m_rideCounter->setText(m_dm.TableJizdy.isOpen() ? m_dm.TableJizdy.counterText() : QStringLiteral("0/0"));
}

void TFormSluzby::setControlsReadOnly(bool readOnly)
{
    // A duty number stays locked while the mask is down, even when editing is allowed, as a
    // changed number would fall out of the range shown.
    m_number->setReadOnly(readOnly || m_mask->isChecked());
    for (QTableView* v : {m_rides, m_times})
        v->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
}

// Judged by the text in the field; the argument makes no difference here.
bool TFormSluzby::recordComplete(bool) const
{
    return !m_number->text().isEmpty();
}

void TFormSluzby::numberEdited(const QString& text)
{
    if (!beginTyping())
        return;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    // A number that is too large is reported and never stored. Refilling from the table then
    // removes the digit just typed.
    if (ok && n > kMaxDutyNumber) {
        asker().error(q(kTooBigDuty).toStdString());
        fillControls();
        return;
    }
    // A number being typed that is not one yet (empty, zeros) leaves the field empty.
    storeTyped("Sluzba", ok && n > 0 ? QVariant(n) : QVariant());
}

void TFormSluzby::activated()
{
    // Picks up changes made elsewhere, but leaves out tables in edit so that nothing pending is
    // disturbed.
    for (Table* t : {&m_dm.TableSluzby, &m_dm.TableJizdy, &m_dm.TableCasy})
        if (t->isOpen() && !t->isEditing())
            t->refresh();
    const int dpi = logicalDpiX();
    m_rides->setColumnWidth(kColPorJ, 40 * dpi / 96);
    m_times->setColumnWidth(kColCas, 60 * dpi / 96);
    setControlsReadOnly(false);
    fillControls();
}

void TFormSluzby::editEnded()
{
    // The edit is over, so its copy must not be available to a later Cancel.
    dropDutySnapshot(m_dm);
}

void TFormSluzby::giveUpEdit()
{
    TTableForm::giveUpEdit();
    // Once the base class has given up the duty's own edit, the snapshot brings back its rides and
    // times.
    guarded([&] { restoreDutySnapshot(m_dm); });
}

void TFormSluzby::postDetails()
{
    // A grid cell still open holds input its table does not know of yet. It has to be handed over
    // before isEditing() is asked, or the row would be passed over.
    table().settleInput();
    // The times come before the rides, as they are the rows below.
    for (Table* t : {&m_dm.TableCasy, &m_dm.TableJizdy}) {
        if (!t->isEditing())
            continue;
        // Without a duty number the rows are not worth storing: they are cancelled, not posted.
        if (m_number->text().isEmpty()) {
            t->cancel();
            continue;
        }
        bool posted = false;
        try {
            posted = t->post();
        } catch (const DbError& e) {
            asker().error(e.what());
        }
        // Whether the post was refused or failed with an error, the row is taken out of edit, so
        // none is left pending behind.
        if (!posted)
            t->cancel();
    }
}

void TFormSluzby::changeEvent(QEvent* event)
{
    // Losing activation to one of the application's own modal dialogs, such as the route picker or
    // a question, does not count as leaving.
    const bool leaving = event->type() == QEvent::ActivationChange && !isActiveWindow()
                         && !QApplication::activeModalWidget() && isVisible();
    // Rides and times are settled before the base class gets the event, and the state of the duty
    // is asked after it.
    if (leaving && !busy())
        postDetails();
    TTableForm::changeEvent(event);
    // A post refused on leaving keeps the duty in edit, its Cancel copy and the mask.
    if (leaving && !busy() && !table().isEditing())
        releaseMask();
}

// ---- the duty mask -----------------------------------------------------------------------------------------------

bool TFormSluzby::dutyMaskDown() const
{
    return m_mask->isChecked();
}

int TFormSluzby::dutyMaskNumber() const
{
    // Empty text gives 0. Callers ask dutyMaskDown() or the button for whether a mask is set.
    return m_maskEdit->text().toInt();
}

void TFormSluzby::SpeedButtonMASKAClick()
{
    Table& t = table();
    if (!m_mask->isChecked()) {
        // Showing every duty again moves the table: the edit ends first, as for every command. A refused post keeps
        // the mask down.
        if (t.isOpen() && !endPendingEdit()) {
            m_mask->setChecked(true);
            return;
        }
        releaseMask();
        return;
    }
    // Qt has already checked the button at this point, so each way out without a filter has to
    // uncheck it again.
    if (busy() || !t.isOpen() || m_maskEdit->text().isEmpty()) {
        m_mask->setChecked(false);
        return;
    }
    bool ok = false;
    const qlonglong n = m_maskEdit->text().toLongLong(&ok);
    if (!ok || n > kMaxDutyNumber) {
        // Only a real number that is too large gets a message; text that is no number just
        // releases the button.
        if (ok)
            asker().error(q(kTooBigDuty).toStdString());
        m_mask->setChecked(false);
        return;
    }
    if (!endPendingEdit()) {
        m_mask->setChecked(false);
        return;
    }
    // Remembers the duty to return to when the mask is lifted, 0 if there is none. It is read
    // after the pending edit has been stored and before the range moves the table.
    m_maskedFrom = t.isEmpty() ? 0 : t.intValue("IdeSluzby");
    m_maskEdit->setText(dutyNumberText(n));
    // Both ends are the same, so the range holds the duties with this one number. It may be empty.
    guarded([&] { t.setRange({n}, {n}); });
    // Besides locking the field, this tells releaseMask() that a mask is in force.
    m_maskEdit->setReadOnly(true);
    m_number->setReadOnly(true);
    fillControls();
}

void TFormSluzby::releaseMask()
{
    // After a click the button is already unchecked while the range still stands, so the button
    // alone does not tell. The locked field does: with both clear there is nothing to lift and the
    // table is not moved.
    if (!m_mask->isChecked() && m_maskEdit->isReadOnly() == false)
        return;
    m_mask->setChecked(false);
    m_maskEdit->clear();
    m_maskEdit->setReadOnly(false);
    m_number->setReadOnly(false);
    Table& t = table();
    // A table in edit is not moved. Callers store or end the edit before they come here.
    if (t.isOpen() && !t.isEditing()) {
        guarded([&] {
            t.cancelRange();
            // Back to the duty shown before the mask, or to the first if there was none or it has
            // been deleted meanwhile.
            if (m_maskedFrom == 0 || !t.locate("IdeSluzby", m_maskedFrom))
                t.first();
        });
    }
    fillControls();
}

// ---- navigator and focus -----------------------------------------------------------------------------------------

void TFormSluzby::bindNavigator(Table* t)
{
    if (m_navTable == t)
        return;
    m_navTable = t;
    const bool rides = t == &m_dm.TableJizdy, times = t == &m_dm.TableCasy;
    for (int i = 0; i < m_navigator.size(); ++i) {
        bool shown = true;
        // Rides keep every button but edit. Times keep buttons 0 to 3, the moves, so insert,
        // delete, post and cancel cannot be reached for them here.
        if (rides)
            shown = i != 6; // no edit button
        else if (times)
            shown = i < 4;
        m_navigator[i]->setVisible(shown);
    }
    // The panel is coloured only while it serves one of the grids; for the duties it has the
    // normal colours.
    setFocusColours(m_panel, rides || times);
    for (QTableView* v : {m_rides, m_times}) {
        QPalette p = v->horizontalHeader()->palette();
        const bool focused = (v == m_rides && rides) || (v == m_times && times);
        p.setColor(QPalette::Button, focused ? kFocusColour : QApplication::palette().color(QPalette::Button));
        v->horizontalHeader()->setPalette(p);
    }
}

void TFormSluzby::focusMoved(QWidget* now)
{
    // Nothing changes when the focus leaves the application or goes to another window, so the
    // navigator stays with its last table.
    if (!now || now->window() != this)
        return;
    const bool inRides = m_rides->isAncestorOf(now) || now == m_rides;
    // Leaving the rides grid drops a new ride nothing was given to yet (no route, no course).
    Table& j = m_dm.TableJizdy;
    // m_navTable still names the table that had the focus before, so this test has to run ahead of
    // the bindNavigator() calls below.
    if (!inRides && m_navTable == &j && j.state() == Table::State::Insert && j.intValue("IdeSmeru") == 0
        && j.intValue("Kurz") == 0)
        j.cancel();
    if (inRides)
        bindNavigator(&m_dm.TableJizdy);
    else if (m_times->isAncestorOf(now) || now == m_times) {
        bindNavigator(&m_dm.TableCasy);
        // The stop column cannot be worked in, so the focus goes to the time. currentRow() may be
        // negative, hence the lower limit of 0.
        if (m_times->currentIndex().column() != kColCas && m_timeModel->rowCount() > 0)
            m_times->setCurrentIndex(m_timeModel->index(std::max(0, m_timeModel->currentRow()), kColCas));
    } else
        bindNavigator(&m_dm.TableSluzby);
}

void TFormSluzby::NavigatorClick(int button)
{
    Table& t = *m_navTable;
    // While an operation runs the navigator does nothing at all.
    if (busy() || !t.isOpen())
        return;
    // A move or an insert stores what is pending and starts a new editing episode: Cancel then gives back what
    // the duty is from here on. A refused post keeps the edit and its copy.
    if (button <= 4) {
        // Stays false both when the post is refused and when it throws, so either way the
        // navigator stops before it moves anything.
        bool stored = false;
        guarded([&] { stored = storePending(t); });
        if (!stored) {
            fillControls();
            return;
        }
        dropDutySnapshot(m_dm);
    }
    guarded([&] {
        switch (button) {
        case 0: t.first(); break;
        case 1: t.prior(); break;
        case 2: t.next(); break;
        case 3: t.last(); break;
        case 4:
            if (&t == &table())
                navigatorInsert();
            else if (&t == &m_dm.TableJizdy)
                insertRide(m_dm, false);
            break;
        case 5:
            // For the duties the whole duty is deleted. A row that is still being inserted has
            // nothing stored to delete, so it is cancelled instead.
            if (&t == &table())
                deleteCurrentDuty(m_dm);
            else if (t.state() == Table::State::Insert)
                t.cancel();
            else if (!t.isEmpty())
                t.deleteRecord();
            break;
        case 6: t.edit(); break;
        case 7:
            // A row is stored with what is pending below it, or nothing of it is; what an open cell holds may be
            // all there is to post, as the row goes into edit only when it arrives.
            if (!m_posting) {
                table().settleInput();
                if (t.hasPendingEdit())
                    t.post();
            }
            // Stored below a duty that was not in edit itself: a Cancel from now on gives none of it back.
            if (!table().hasPendingEdit())
                dropDutySnapshot(m_dm);
            break;
        case 8:
            // Cancel goes from the bottom up, times, rides and then the bound table, and the
            // snapshot is put back last, when those rows are out of edit.
            m_dm.TableCasy.cancel();
            m_dm.TableJizdy.cancel();
            t.cancel();
            restoreDutySnapshot(m_dm);
            break;
        default: break;
        }
    });
    // Also after an error, so that the controls show what the tables really hold.
    fillControls();
}

bool TFormSluzby::storePending(Table& moved)
{
    // What a grid's open cell holds is part of it; a row is stored with the rows below it, or none of them is.
    table().settleInput();
    // For rides and times it is enough to post the table about to move; the duties end their edit
    // through the base class. True also means that there was nothing to store. It may throw, so
    // both callers run it inside guarded().
    if (&moved != &table())
        return !moved.hasPendingEdit() || moved.post();
    return endPendingEdit();
}

void TFormSluzby::navigatorInsert()
{
    // Must come before the insert: releaseMask() repositions the table, and once the table is in
    // edit it would leave the range in place.
    releaseMask();
    if (table().insert())
        m_number->setFocus();
}

// ---- grids -------------------------------------------------------------------------------------------------------

void TFormSluzby::syncGrid(QTableView* view, TableModel* model, int column)
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = model->currentRow();
    // Keeps the column the user is in and takes the given one only when there is no current cell.
    const int col = view->currentIndex().isValid() ? view->currentIndex().column() : column;
    // The table's row can be negative or beyond what the model has at the moment; the selection is
    // then left alone.
    if (row >= 0 && row < model->rowCount())
        view->setCurrentIndex(model->index(row, col));
    m_syncing = false;
}

void TFormSluzby::gridRowChosen(QTableView* view, TableModel* model)
{
    const int row = view->currentIndex().row();
    // Ends the round when the table itself moved the grid: both already stand on the same row.
    if (row < 0 || row == model->currentRow())
        return;
    // If the table refuses to move, the selection is put back on its row, so grid and table do not
    // drift apart.
    if (!model->setCurrentRow(row))
        syncGrid(view, model, view->currentIndex().column());
}

bool TFormSluzby::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (watched == m_maskEdit) {
            if (enter) {
                // Enter stands for pressing the button; the handler releases it again if the field
                // is empty or the number unusable.
                m_mask->setChecked(true);
                SpeedButtonMASKAClick();
                return true;
            }
        }
        // In the rides grid Ctrl+Delete deletes the ride, Ctrl+Insert inserts one before it and
        // Enter opens the route picker. These keys are used up here and do not reach the cell
        // editor triggers.
        if (watched == m_rides) {
            if (ctrl && key->key() == Qt::Key_Delete) {
                MenuSmazatJizduClick();
                return true;
            }
            if (ctrl && key->key() == Qt::Key_Insert) {
                MenuVlozitSmerClick(false);
                return true;
            }
            if (enter) {
                DBGrid1EditButtonClick();
                return true;
            }
        }
        if (watched == m_times && enter) {
            // Also the Enter a cell's editor passes on: its time is stored first (the editor's commit is queued).
            QMetaObject::invokeMethod(this, [this] { nextTime(); }, Qt::QueuedConnection);
            return true;
        }
    }
    return TTableForm::eventFilter(watched, event);
}

// ---- route choice and rides --------------------------------------------------------------------------------------

void TFormSluzby::chooseRoute(bool checkDuty)
{
    if (busy())
        return;
    if (checkDuty && m_number->text().isEmpty()) {
        asker().error(q(kDutyMissing).toStdString());
        return;
    }
    Table& j = m_dm.TableJizdy;
    // A ride being inserted counts even if the table is otherwise empty.
    if (!j.isOpen() || (!j.isEditing() && j.isEmpty()))
        return;
    // Goes in as the ride's present route, 0 for none, and holds the chosen one afterwards. On
    // cancel the ride is left as it is.
    int route = j.intValue("IdeSmeru");
    if (!m_picker->exe(route))
        return;
    if (m_services.showRoute)
        m_services.showRoute(route);
    guarded([&] { setRideRoute(m_dm, route); });
    // The ride text is computed when the cell is painted, so the grid is told to repaint.
    m_rides->viewport()->update();
}

void TFormSluzby::DBGrid1EditButtonClick()
{
    if (busy())
        return;
    if (m_number->text().isEmpty()) {
        asker().error(q(kDutyMissing).toStdString());
        return;
    }
    // Enter in another column does nothing more. The duty number was checked above, so
    // chooseRoute() need not ask for it again.
    if (m_rides->currentIndex().column() == kColSmer)
        chooseRoute(false);
}

void TFormSluzby::nextTime()
{
    guarded([&] {
        Table& c = m_dm.TableCasy;
        // A refused post stays on the row, so the user can correct the time. Otherwise Enter walks
        // down the times one by one.
        if (c.isEditing() && !c.post())
            return;
        c.next();
    });
}

void TFormSluzby::MenuVlozitSmerClick(bool behind)
{
    if (busy() || !table().isOpen())
        return;
    // Needed beside guarded(), which also reports true when the operation returned early after a
    // refused post.
    bool inserted = false;
    guarded([&] {
        // What was typed for the ride shown is stored first, as the navigator's Insert does; a refusal stops here.
        if (!storePending(m_dm.TableJizdy))
            return;
        inserted = insertRide(m_dm, behind);
    });
    if (!inserted)
        return;
    m_rides->setFocus();
    // Puts the new ride's route cell in front and opens the picker at once. If the picker is
    // cancelled the ride remains without a route, and focusMoved() drops it on leaving the grid
    // unless it was given a course.
    m_rides->setCurrentIndex(m_rideModel->index(m_rideModel->currentRow(), kColSmer));
    chooseRoute(false);
}

void TFormSluzby::MenuSmazatJizduClick()
{
    if (busy() || !m_dm.TableJizdy.isOpen())
        return;
    guarded([&] { deleteRide(m_dm); });
}

void TFormSluzby::MenuSmazatCasyClick()
{
    if (busy())
        return;
    guarded([&] { clearRideTimes(m_dm, emptyTimeList()); });
}

void TFormSluzby::MenuSmazatSluzbuClick()
{
    if (busy() || !table().isOpen())
        return;
    guarded([&] { deleteCurrentDuty(m_dm); });
    fillControls();
}

void TFormSluzby::MenuSmazatVseClick()
{
    // The menu item is disabled in these cases as well; the test covers the state having changed
    // since.
    if (busy() || !table().isOpen() || m_mask->isChecked())
        return;
    if (!asker().confirm(q(kReallyDeleteAll).toStdString()))
        return;
    guarded([&] { deleteAllDuties(m_dm); });
    fillControls();
}

void TFormSluzby::MenuVlozitSluzbuClick()
{
    if (m_mask->isChecked())
        return;
    insertAfterCurrent();
}

void TFormSluzby::readClick(bool add)
{
    // A refused post keeps the duty in edit, its Cancel copy and the mask.
    if (busy() || !endPendingEdit())
        return;
    releaseMask();
    MenuNacistClick(add);
}

void TFormSluzby::MenuKontrolaJizdClick()
{
    // The check reads what is stored: the edit ends first, as for every command; a refused post runs no check.
    if (busy() || !m_services.checkTimeTable || !endPendingEdit())
        return;
    m_dm.progress().progressStart(q(kCheckTitle).toStdString());
    // Set again for each run, so an answer given during an earlier check does not carry over.
    dutyFlags(m_dm).askIncompleteTimes = true;
    m_dm.storno = false;
    // With the mask down its duty alone is passed, such as 12; -1 stands for no such choice.
    const int number = m_mask->isChecked() ? dutyMaskNumber() : -1;
    guarded([&] { m_services.checkTimeTable(number); });
    // Reached after a failed or aborted check too, because guarded() catches DbError and Abort.
    m_dm.progress().progressEnd();
}

// ---- DutyEditorView ----------------------------------------------------------------------------------------------

void TFormSluzby::showEditor()
{
    show();
    raise();
    activateWindow();
}

void TFormSluzby::focusDutyNumber()
{
    m_number->setFocus();
}

void TFormSluzby::focusTimesGrid()
{
    m_times->setFocus();
    // Binds the navigator directly, as a window that is not active yet reports no change of focus.
    bindNavigator(&m_dm.TableCasy);
    syncGrid(m_times, m_timeModel, kColCas);
    // syncGrid() keeps the column that was current, so the time column is chosen explicitly here.
    m_times->setCurrentIndex(m_timeModel->index(std::max(0, m_timeModel->currentRow()), kColCas));
}

bool TFormSluzby::showSearchHit(int kind, const SearchHit& hit)
{
    if (!endPendingEdit())
        return false;
    // The duty found may lie outside the masked number, so the whole table has to be reachable
    // before positioning.
    releaseMask();
    bool shown = false;
    guarded([&] { shown = positionOnSearchHit(m_dm, kind, hit); });
    fillControls();
    return shown;
}

// ---- creation ----------------------------------------------------------------------------------------------------

void createDutiesWindow(TFormDKezo& main)
{
    // The functions below hold references to the main window and its data module, which therefore
    // have to outlive the duties window; the main window is its parent.
    TDataMod& dm = main.dataMod();
    TFormSluzby::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    services.checkTimeTable = [&dm](int dutyNumber) { checkTimeTable(dm, dutyNumber); };
    services.exportText = [&dm] { exportDuties(dm); };
    services.showRoute = [&dm](int routeKey) {
        // Makes the route table follow the route chosen for a ride, unless routes or their stops
        // are being edited; moving then would disturb that edit.
        if (dm.TableSmery.isOpen() && !dm.TableSmery.isEditing() && !dm.TableTrasy.isEditing())
            positionOnRoute(dm, routeKey);
    };
    // A search dialog open for another window turns to the duties when this window is activated.
    connectSearch(services, main, kSearchGroup, kSearchDuty);
    // The constructor takes the services by value, so they have to be complete by now, including
    // what connectSearch() added.
    main.registerTableWindow(QStringLiteral("MenuSluzby"), new TFormSluzby(dm, services, &main));
}
