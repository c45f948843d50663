/*
 * Provides the editor window for the conditions table and a dialog that picks one condition by
 * number. The editor works as the named list windows do: table events refill the controls, typing
 * is stored in the table's edit through the base class, and m_filling keeps a refill from starting
 * another. The picker reads the table with its own query and works on a list of numbers that
 * matches its grid row by row, with row 0 standing for no condition. Trace rows refer to
 * conditions, so deleting and replacing are checked against them.
 */
#include "dbmanager/ui/formpodm.h"

#include "common/core/asker.h"
#include "dbmanager/core/conditionops.h"
#include "dbmanager/core/conditionstrings.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formhledej.h"
#include "dbmanager/ui/formnamedlist.h"
#include "dbmanager/ui/tableform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Texts
constexpr int kMenuConditions = 20;
constexpr int kSaveAs = 5;
constexpr int kFind = 9;
constexpr int kDelete = 25;
constexpr int kInsert = 42;
constexpr int kFindNumber = 56;
constexpr int kRead = 70;
constexpr int kAdd = 71;
constexpr int kDataSetFilter = 190;
constexpr int kTextFile = 199;
constexpr int kCaption = 203;
constexpr int kSaveAsTitle = 228;
constexpr int kReadWord = 235;
constexpr int kAddWord = 236;
constexpr int kCancelChangesHint = 276;
constexpr int kNumberLabel = 400;
constexpr int kFirstHint = 1730; // eight navigator hints
constexpr int kDescriptionLabel = 1740;
constexpr int kTermLabel = 1741;
constexpr int kDeleteOne = 1742;
constexpr int kDeleteAll = 1743;
constexpr int kInsertNew = 1744;
constexpr int kFindDescription = 1745;
constexpr int kPickerCaption = 1746;
constexpr int kSelect = 1747;
constexpr int kCancel = 1748;
constexpr int kNumberHeader = 1749;
constexpr int kDescriptionHeader = 1750;
constexpr int kWithoutCondition = 1751;
constexpr int kReallyDeleteAll = 1727;

// Not text numbers like those above: these two go to addFindItem to name the kind of search.
constexpr int kSearchNumber = 81;
constexpr int kSearchDescription = 82;

QString q(int number)
{
    return QString::fromStdString(cdText(number));
}

const QStringList kTextExtensions = {".pd", ".txt"};

} // namespace

// ---- TFormPodm ---------------------------------------------------------------------------------------------------

TFormPodm::TFormPodm(TDataMod& dm, Services services, QWidget* parent)
    : TTableForm("FormPodm", dm, services, parent), m_services(std::move(services)),
      m_compiler(conditionCompiler(dm))
{
    // The controls come first, since the listener, the number box callbacks and the first fill all
    // use them.
    buildUi();
    buildMenus();
    m_listener = table().addListener([this](Table::Event e) {
        if ((e == Table::Event::Reset || e == Table::Event::Scrolled) && !m_memo->isReadOnly())
            m_number->setReadOnly(false); // another record: its number is editable until the check says not
        if (m_filling)
            return;
        fillControls();
    });
    // The data module can ask whether the number box has the focus and can lock it. The callbacks
    // hold this window and are taken back in the destructor.
    setConditionNumberBox(m_dm, {[this] { return m_number->hasFocus(); },
                                 [this](bool readOnly) { m_number->setReadOnly(readOnly); }});
    fillControls();
}

// Without these two calls the data module would keep functions that point to a destroyed window.
TFormPodm::~TFormPodm()
{
    table().removeListener(m_listener);
    setConditionNumberBox(m_dm, {});
}

QString TFormPodm::text(int number) const
{
    return q(number);
}

// Supplies the parts of Read, Add and Save as that are particular to conditions. The lambdas hold
// this window, so they are good for as long as it lives.
TTableForm::FileCommands TFormPodm::fileCommands() const
{
    FileCommands c;
    c.selector = selConditions;
    c.readTitle = q(kCaption);
    c.extensions = kTextExtensions;
    c.emptyBeforeImport = [this] { emptyConditionsBeforeNextImport(m_dm); };
    c.exportText = [this] { exportConditionsText(m_dm); };
    // Replacing every condition while trace rows use Z or O conditions would leave them pointing at nothing.
    c.replaceRefused = [this] { return usedZOConditions(m_dm); };
    return c;
}

void TFormPodm::buildUi()
{
    setWindowTitle(q(kCaption));
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    top->setSizeConstraint(QLayout::SetFixedSize);
    top->addWidget(buildNavigatorOnly(central, kFirstHint), 0, Qt::AlignLeft);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* grid = new QGridLayout;
    auto* label1 = new QLabel(q(kNumberLabel), central);
    label1->setObjectName("Label1");
    auto* label2 = new QLabel(q(kDescriptionLabel), central);
    label2->setObjectName("Label2");
    auto* label3 = new QLabel(q(kTermLabel), central);
    label3->setObjectName("Label3");
    m_number = new QLineEdit(central);
    m_number->setObjectName("DBEdit1");
    m_number->setFont(fixed);
    // The number has a fixed limit of 3 digits here, where the named lists ask the data module
    // each time.
    makeNumberBox(m_number, [] { return 3; });
    m_description = new QLineEdit(central);
    m_description->setObjectName("DBEdit2");
    m_description->setMaxLength(12);
    m_description->setFont(fixed);
    m_memo = new QPlainTextEdit(central);
    m_memo->setObjectName("DBMemo1");
    m_memo->setFont(fixed);
    // Long terms wrap on screen only: toPlainText returns the line breaks that were typed, not
    // those of the display, so the stored term does not depend on the width of the box.
    m_memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFixedSize(QFontMetrics(fixed).horizontalAdvance(QString(50, 'W')), 140);
    m_number->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(5, 'W')));
    m_description->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(14, 'W')));
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_number, 0, 1, Qt::AlignLeft);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_description, 1, 1, Qt::AlignLeft);
    grid->addWidget(label3, 2, 0, Qt::AlignTop);
    grid->addWidget(m_memo, 2, 1);
    top->addLayout(grid);
    setCentralWidget(central);
    // The line edits report the user's edits alone, while the memo's textChanged also fires on
    // setPlainText; fillControls therefore changes the memo under m_filling.
    connect(m_number, &QLineEdit::textEdited, this, &TFormPodm::numberTyped);
    connect(m_description, &QLineEdit::textEdited, this, &TFormPodm::descriptionEdited);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TFormPodm::memoEdited);

    m_counter = buildStatusPanels(this);
}

void TFormPodm::buildMenus()
{
    buildFileMenu(q(kMenuConditions));
    QMenu* smazat = addTableMenu("MenuSmazat", q(kDelete));
    m_smazatPodm = addMenuItem(smazat, "MenuSmazatPodm", q(kDeleteOne), [this] { MenuSmazatPodmClick(); });
    m_smazatVse = addMenuItem(smazat, "MenuSmazatVse", q(kDeleteAll), [this] { MenuSmazatVseClick(); });
    QMenu* vlozit = addTableMenu("MenuVlozit", q(kInsert));
    m_vlozitPodm = addMenuItem(vlozit, "MenuVlozitPodm", q(kInsertNew), [this] { MenuVlozitPodmClick(); });
    m_menuHledat = addTableMenu("MenuHledat", q(kFind));
    addFindItem(m_menuHledat, "MenuHledatCislo", q(kFindNumber), kSearchNumber);
    addFindItem(m_menuHledat, "MenuHledatJmeno", q(kFindDescription), kSearchDescription);
    m_menuHledat->menuAction()->setEnabled(bool(m_services.openSearch)); // none until the search dialog is there
}

// The memo's state doubles as the mark of a locked window: the listener opens the number box on a
// new record only while the memo can be edited.
void TFormPodm::SetEditReadOnly(bool readOnly)
{
    m_number->setReadOnly(readOnly);
    m_description->setReadOnly(readOnly);
    m_memo->setReadOnly(readOnly);
}

void TFormPodm::fillControls()
{
    m_filling = true;
    Table& t = table();
    // With an edit under way even an empty table shows its fields, which is the case of the first
    // condition being entered.
    if (!t.isOpen() || (!t.isEditing() && t.isEmpty())) {
        m_number->clear();
        m_description->clear();
        m_memo->clear();
    } else {
        const QVariant n = t.value("Cislo");
        // A null number gives an empty box, which recordComplete then sees as a missing number.
        m_number->setText(n.isNull() ? QString() : n.toString());
        m_description->setText(t.stringValue("Popis"));
        QString memo = t.stringValue("Podminka");
        // The table holds CR LF and the memo LF; without the conversion the comparison below would
        // differ for each term of several lines, and setPlainText would send the cursor to the
        // start.
        memo.replace("\r\n", "\n");
        if (m_memo->toPlainText() != memo)
            m_memo->setPlainText(memo);
    }
    // The changed flag outlives refills during an edit and is cleared once the edit is over.
    if (!t.isEditing())
        m_changed = false;
    m_filling = false;
    showCounter();
}

void TFormPodm::descriptionEdited(const QString& text)
{
    if (beginTyping())
        storeTyped("Popis", text);
}

void TFormPodm::memoEdited()
{
    if (!beginTyping())
        return;
    // Line breaks are stored as CR LF, the reverse of what fillControls does. There is no size
    // check as for the named lists' commands: once beginTyping agrees, the text is stored.
    QString memo = m_memo->toPlainText();
    memo.replace("\n", "\r\n");
    storeTyped("Podminka", memo);
}

// The number is needed at any time, the term only when the record is being left. A record with
// number 5 and no term yet thus passes with leaving false and fails with leaving true.
bool TFormPodm::recordComplete(bool leaving) const
{
    return !m_number->text().isEmpty() && (!leaving || !m_memo->toPlainText().isEmpty());
}

// Trace rows refer to a condition by its number, so Cislo is what is looked up. The tests before
// it keep a closed or empty table from being read.
bool TFormPodm::currentUsedInTraces()
{
    Table& t = table();
    return t.isOpen() && !t.isEmpty() && conditionUsedInTraces(m_dm, t.intValue("Cislo"));
}

void TFormPodm::MenuSmazatPodmClick()
{
    deleteCurrent();
}

void TFormPodm::MenuSmazatVseClick()
{
    // The same conditions that disable the menu item are tested again, because the method is
    // public and can be called without the menu. One Z or O condition in use refuses the whole
    // deletion.
    if (busy() || !table().isOpen() || usedZOConditions(m_dm))
        return;
    if (!asker().confirm(cdText(kReallyDeleteAll)))
        return;
    deleteAllConditions(m_dm);
    // Shows the emptied table at once, without depending on an event from it.
    fillControls();
}

void TFormPodm::MenuVlozitPodmClick()
{
    insertAfterCurrent();
}

void TFormPodm::updateMenus()
{
    const bool b = busy();
    // Sets the file items and returns whether conditions are in use. That flag covers the whole
    // table and blocks Delete all, while deleting one condition depends on the current record
    // alone.
    const bool used = enableFileItems();
    m_smazatPodm->setEnabled(!b && !currentUsedInTraces());
    m_smazatVse->setEnabled(!b && !used);
    m_vlozitPodm->setEnabled(!b);
}

void TFormPodm::activated()
{
    std::optional<int> number;
    // A record being edited is not left for the one in the routes window. Number 0 means no
    // condition, so there is nothing to go to and the window just refreshes.
    if (m_services.followRoutes && table().isOpen() && !table().isEditing())
        if (const int n = m_services.followRoutes(); n > 0)
            number = n;
    followAndRefresh("Cislo", number);
    SetEditReadOnly(false);
}

// ---- TFormSetPodm ------------------------------------------------------------------------------------------------

namespace {
// The mark of the chosen row: a character of the WGL4 set, which every system's common fonts carry.
const QString kMark = QStringLiteral("\u25BA");
} // namespace

// Builds an empty grid and the two buttons; the rows come from fill, which exe calls before each
// showing. The first column is kept narrow for the mark of the chosen row.
TFormSetPodm::TFormSetPodm(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormSetPodm");
    setWindowTitle(q(kPickerCaption));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QTableWidget(this);
    m_grid->setObjectName("StringGrid1");
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels({QString(), " " + q(kNumberHeader), " " + q(kDescriptionHeader)});
    m_grid->verticalHeader()->hide();
    // Sizes are given for 96 dpi and scaled in whole numbers: at 96 dpi a row is 17 + 2 = 19
    // pixels high, at 144 dpi 17 * 144 / 96 gives 25, plus 2 is 27.
    m_grid->verticalHeader()->setDefaultSectionSize(17 * logicalDpiY() / 96 + 2);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->setColumnWidth(0, 12 * logicalDpiX() / 96 + 4);
    m_grid->setColumnWidth(1, 50 * logicalDpiX() / 96 + 10);
    m_grid->setMinimumSize(260 * logicalDpiX() / 96, 200 * logicalDpiY() / 96);
    layout->addWidget(m_grid);
    // Moving with the keyboard or the mouse chooses the row straight away, so Select just has to
    // accept. A double click chooses the row once more and accepts; the grid has no editing that
    // could take it.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) { choose(row); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        choose(row);
        accept();
    });

    auto* buttons = new QHBoxLayout;
    auto* select = new QPushButton(q(kSelect), this);
    select->setObjectName("BitBtn1");
    select->setDefault(true);
    auto* cancel = new QPushButton(q(kCancel), this);
    cancel->setObjectName("BitBtn2");
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(select);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

// Lists the conditions of one range and marks the given number. Range 0 takes the Z conditions,
// from 0 to kLastZCondition; any other value takes the O conditions, from the number after that to
// kLastOCondition, so the two lists share no record.
void TFormSetPodm::fill(Table& table, int range, int number)
{
    const bool z = range == 0;
    // Numbers and descriptions both start with the entry for no condition and grow together, so
    // the grid row is the index into either.
    m_numbers = {0};
    QStringList descriptions{" " + q(kWithoutCondition)};
    QSqlQuery query(table.database());
    // An identifier cannot be bound as a parameter, so the table name is put into the statement
    // from the table's own definition, and just the two limits are bound.
    query.prepare(QStringLiteral("SELECT \"Cislo\", \"Popis\" FROM \"%1\" WHERE \"Cislo\" BETWEEN ? AND ? "
                                 "ORDER BY \"Cislo\"")
                      .arg(table.def().name));
    query.addBindValue(z ? 0 : kLastZCondition + 1);
    query.addBindValue(z ? kLastZCondition : kLastOCondition);
    // If the query fails, the list still offers the row without condition.
    if (query.exec()) {
        while (query.next()) {
            m_numbers.push_back(query.value(0).toInt());
            descriptions << " " + query.value(1).toString();
        }
    }
    // Changing the row count can move the current cell, and its signal would call choose while the
    // rows are half built and m_chosen still belongs to the old list.
    m_grid->blockSignals(true);
    m_grid->clearContents();
    m_grid->setRowCount(int(m_numbers.size()));
    // Stays at row 0 if the given number is not in the list: with 7 given and no condition 7 in
    // this range, the picker opens on the row without condition.
    m_chosen = 0;
    for (int row = 0; row < int(m_numbers.size()); ++row) {
        const QString shown = row == 0 ? QStringLiteral("   0") : "   " + QString::number(m_numbers[size_t(row)]);
        m_grid->setItem(row, 0, new QTableWidgetItem(QStringLiteral(" ")));
        m_grid->setItem(row, 1, new QTableWidgetItem(shown));
        m_grid->setItem(row, 2, new QTableWidgetItem(descriptions[row]));
        if (row > 0 && m_numbers[size_t(row)] == number)
            m_chosen = row;
    }
    m_grid->blockSignals(false);
    choose(m_chosen);
}

void TFormSetPodm::choose(int row)
{
    // Qt reports row -1 when there is no current cell; that keeps the last choice.
    if (row < 0 || row >= int(m_numbers.size()))
        return;
    // The old mark goes before the new one is set, so choosing the same row again leaves it
    // marked.
    if (QTableWidgetItem* old = m_grid->item(m_chosen, 0))
        old->setText(QStringLiteral(" "));
    m_chosen = row;
    m_grid->item(row, 0)->setText(kMark);
    if (m_grid->currentRow() != row) {
        // setCurrentCell would raise currentCellChanged and enter this method again; the choice is
        // already made, so the signal is held back.
        m_grid->blockSignals(true);
        m_grid->setCurrentCell(row, 1);
        m_grid->blockSignals(false);
    }
}

// Falls back to 0, no condition, when the chosen row does not lie in the list, as before the first
// fill.
int TFormSetPodm::chosenNumber() const
{
    return m_chosen >= 0 && m_chosen < int(m_numbers.size()) ? m_numbers[size_t(m_chosen)] : 0;
}

// Cancelling returns false and leaves number as the caller had it. Accepting may return true with
// 0, which means the user chose to have no condition.
bool TFormSetPodm::exe(Table& table, int range, int& number)
{
    fill(table, range, number);
    m_grid->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    number = chosenNumber();
    return true;
}

// ---- Creation ----------------------------------------------------------------------------------------------------

void createConditionWindows(TFormDKezo& main)
{
    TDataMod& dm = main.dataMod();
    TFormPodm::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    auto visible = [&main](const char* name) {
        // Found by name at each call, so the routes and search windows need not exist when this
        // function runs.
        QWidget* w = main.findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisible();
    };
    // Like the stops window: the Z condition of the routes window's current trace row.
    services.followRoutes = [&dm, visible] {
        if (!visible("FormSmer") || visible("FormHledej") || !dm.TableTrasy.isOpen() || dm.TableTrasy.isEmpty())
            return 0;
        return dm.TableTrasy.intValue("Z");
    };
    // Has to come before the window is built: the window takes its own copy of the services, and
    // buildMenus tests openSearch to enable the Find menu.
    connectSearch(services, main, 8);
    main.registerTableWindow(QStringLiteral("MenuPodminky"), new TFormPodm(dm, services, &main));
    // Not registered as a table window: the main window owns it as its parent, and it can be found
    // among the children by its object name.
    new TFormSetPodm(&main);
}
