/*
 * Shows and edits one command group at a time, with its number and name in two boxes and its
 * command lines in ten tabbed memos. Table events refill the controls through fillControls, and
 * typing goes back through beginTyping and storeTyped, with m_filling telling a program's refill
 * from the user's input. Leaving a memo checks its length: memoExit warns and notes the page, then
 * pageChanged puts the user back on it. m_operation and isStandard together decide which controls
 * are locked. createCommandGroupWindow fills in the services before it constructs the window and
 * registers it with the main window.
 */
#include "dbmanager/ui/formpovel.h"

#include "common/core/asker.h"
#include "dbmanager/core/commandgroups.h"
#include "dbmanager/core/commandgroupstrings.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formhledej.h"
#include "dbmanager/ui/formnamedlist.h"
#include "dbmanager/ui/tableform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstring>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Texts
constexpr int kSaveAs = 5;
constexpr int kFind = 9;
constexpr int kMenuCommandGroups = 19;
constexpr int kDelete = 25;
constexpr int kInsert = 42;
constexpr int kFindNumber = 56;
constexpr int kFindName = 57;
constexpr int kRead = 70;
constexpr int kAdd = 71;
constexpr int kDataSetFilter = 190;
constexpr int kTextFile = 199;
constexpr int kCaption = 202;
constexpr int kSaveAsTitle = 228;
constexpr int kReadWord = 235;
constexpr int kAddWord = 236;
constexpr int kCancelChangesHint = 276;
constexpr int kSortToAlphabetical = 343;
constexpr int kSortToNumerical = 344;
constexpr int kNumberLabel = 400;
constexpr int kNameLabel = 401;
constexpr int kFirstHint = 1830; // eight navigator hints
constexpr int kDeleteOne = 1840;
constexpr int kDeleteAll = 1841;
constexpr int kInsertNew = 1842;
constexpr int kReallyDeleteAll = 1819;

// Passed to addFindItem in buildMenus to tell the search by number from the search by name; unlike
// the constants above, these are not text numbers.
constexpr int kSearchNumber = 21;
constexpr int kSearchName = 22;

// One tab: the object names of its sheet and memo, the table field the memo edits, and whether
// long lines wrap.
struct Page {
    const char* sheet;
    const char* memo;
    const char* field;
    bool wrap;
};
// The position here is the page index used throughout: tab index, m_memos index and pageField
// argument are the same number. Reordering the rows reorders the tabs, while the link to an event
// goes through the field name and so survives.
const std::array<Page, TFormPovel::kPageCount> kPages = {{
    {"TabSheet1", "DBMemo05", "P05", false},
    {"TabSheet2", "DBMemo02", "P02", false},
    {"TabSheet3", "DBMemo25", "P25", false},
    {"TabSheet4", "DBMemo22", "P22", false},
    {"TabSheet9", "DBMemo06", "P06", false},
    {"TabSheet10", "DBMemo16", "P16", false},
    {"TabSheet5", "DBMemo01", "P01", false},
    {"TabSheet6", "DBMemo11", "P11", false},
    {"TabSheet7", "DBMemo03", "P03", true},
    {"TabSheet8", "DBMemo04", "P04", true},
}};

QString q(int number)
{
    return QString::fromStdString(cgText(number));
}

// Index into commandEvents() of the page's event.
int pageEvent(int page)
{
    // Pages and events are numbered separately, so the match is by field name. Code that needs an
    // event must convert first, as memoExit does, and not pass the page index.
    for (int i = 0; i < kEventCount; ++i)
        if (std::strcmp(commandEvents()[size_t(i)].field, kPages[size_t(page)].field) == 0)
            return i;
    return 0;
}

// The result is a text number, which the caller turns into the tab's title with q.
int pageCaption(int page)
{
    return commandEvents()[size_t(pageEvent(page))].caption;
}

std::vector<std::string> memoLinesOf(const QPlainTextEdit* memo)
{
    return memoLines(memo->toPlainText());
}

} // namespace

const char* TFormPovel::pageField(int page)
{
    return kPages[size_t(page)].field;
}

// The base is initialised before m_services, so it receives its share of services before the move
// empties the argument.
TFormPovel::TFormPovel(TDataMod& dm, Services services, QWidget* parent)
    : TTableForm("FormPovel", dm, services, parent), m_services(std::move(services))
{
    buildUi();
    buildMenus();
    // The controls must exist by now, since the listener writes to them. Reset and Scrolled can
    // bring another record, so the locks and the sort button are renewed for those two even while
    // m_filling suppresses the refill.
    m_listener = table().addListener([this](Table::Event e) {
        if (e == Table::Event::Reset || e == Table::Event::Scrolled) {
            applyReadOnly(); // the number and name of another record
            setSortButton(m_dm.sortByNumber[size_t(TableId::Povely)]);
        }
        if (m_filling)
            return;
        fillControls();
    });
    // Gives the data module a focus test for the number box and two ways to lock boxes: number and
    // name together, or the number alone. Each lock is combined with m_operation, so a request to
    // unlock cannot open a box while an operation runs.
    setCommandGroupBoxes(m_dm, {[this] { return m_number->hasFocus(); },
                                [this](bool readOnly) {
                                    m_number->setReadOnly(readOnly || m_operation);
                                    m_name->setReadOnly(readOnly || m_operation);
                                },
                                [this](bool readOnly) { m_number->setReadOnly(readOnly || m_operation); }});
    fillControls();
    applyReadOnly();
}

// Both the listener and the box callbacks capture this window, so they are withdrawn before it
// goes; otherwise a later table event would call into a destroyed object.
TFormPovel::~TFormPovel()
{
    table().removeListener(m_listener);
    setCommandGroupBoxes(m_dm, {});
}

void TFormPovel::buildUi()
{
    setWindowTitle(q(kCaption));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(fixed);
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    top->setSizeConstraint(QLayout::SetFixedSize);

    QWidget* panel = buildToolPanel(central, kFirstHint, true);
    connect(m_sort, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    top->addWidget(panel);

    auto* grid = new QGridLayout;
    auto* label1 = new QLabel(q(kNumberLabel), central);
    label1->setObjectName("Label1");
    auto* label2 = new QLabel(q(kNameLabel), central);
    label2->setObjectName("Label2");
    m_number = new QLineEdit(central);
    m_number->setObjectName("DBEdit1");
    makeNumberBox(m_number, [] { return 3; });
    m_number->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(5, 'W')));
    m_name = new QLineEdit(central);
    m_name->setObjectName("DBEdit2");
    m_name->setMaxLength(12);
    m_name->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(14, 'W')));
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_number, 0, 1, Qt::AlignLeft);
    grid->addWidget(label2, 0, 2);
    grid->addWidget(m_name, 0, 3, Qt::AlignLeft);
    grid->setColumnStretch(4, 1);
    top->addLayout(grid);

    m_pages = new QTabWidget(central);
    m_pages->setObjectName("PageControl1");
    // One row of tabs with scroll buttons stands in for tabs on several rows.
    m_pages->setUsesScrollButtons(true);
    m_pages->tabBar()->setExpanding(false);
    for (int i = 0; i < kPageCount; ++i) {
        const Page& p = kPages[size_t(i)];
        auto* sheet = new QWidget(m_pages);
        sheet->setObjectName(p.sheet);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* memo = new QPlainTextEdit(sheet);
        memo->setObjectName(p.memo);
        memo->setFont(fixed);
        memo->setLineWrapMode(p.wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Lets eventFilter see the memo lose the focus, which is what starts the length check in
        // memoExit.
        memo->installEventFilter(this);
        layout->addWidget(memo);
        m_memos[size_t(i)] = memo;
        m_pages->addTab(sheet, q(pageCaption(i)));
        // textChanged also fires when fillControls sets the text, unlike textEdited of the two
        // boxes below, which reports only the user's typing. memoEdited therefore has to ask
        // beginTyping before it stores anything.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, i] { memoEdited(i); });
    }
    m_pages->setFixedSize(QFontMetrics(fixed).horizontalAdvance(QString(64, 'W')), 200);
    top->addWidget(m_pages);
    setCentralWidget(central);
    connect(m_number, &QLineEdit::textEdited, this, &TFormPovel::numberTyped);
    connect(m_name, &QLineEdit::textEdited, this, &TFormPovel::nameEdited);
    // Connected after the pages are in, because adding the first tab to an empty tab widget
    // already emits currentChanged.
    connect(m_pages, &QTabWidget::currentChanged, this, &TFormPovel::pageChanged);

    m_counter = buildStatusPanels(this);
}

void TFormPovel::buildMenus()
{
    buildFileMenu(q(kMenuCommandGroups));
    QMenu* smazat = addTableMenu("MenuSmazat", q(kDelete));
    m_smazatPovel = addMenuItem(smazat, "MenuSmazatPovel", q(kDeleteOne), [this] { MenuSmazatPovelClick(); });
    m_smazatVse = addMenuItem(smazat, "MenuSmazatVse", q(kDeleteAll), [this] { MenuSmazatVseClick(); });
    QMenu* vlozit = addTableMenu("menuVlozit", q(kInsert));
    m_vlozitPovely = addMenuItem(vlozit, "MenuVlozitPovely", q(kInsertNew), [this] { MenuVlozitPovelyClick(); });
    m_menuHledat = addTableMenu("MenuHledat", q(kFind));
    addFindItem(m_menuHledat, "MenuHledatCislo", q(kFindNumber), kSearchNumber);
    addFindItem(m_menuHledat, "MenuHledatJmeno", q(kFindName), kSearchName);
    m_menuHledat->menuAction()->setEnabled(bool(m_services.openSearch)); // none until the search dialog is there
}

QString TFormPovel::text(int number) const
{
    return q(number);
}

// The callbacks capture this and run later, when a file command needs them, so they see the table
// as it is then and not as it was when the structure was built.
TTableForm::FileCommands TFormPovel::fileCommands() const
{
    FileCommands c;
    c.selector = selCommandGroups;
    c.readTitle = q(kCaption);
    c.extensions = {QStringLiteral(".txt")};
    c.emptyBeforeImport = [this] { deleteAllBeforeNextImport(m_dm); };
    c.exportText = [this] { exportCommandGroupsText(m_dm); };
    // Replacing every group while trace rows refer to them would leave the rows pointing at nothing.
    c.replaceRefused = [this] { return traceRowsExist(m_dm); };
    return c;
}

// Only the number is required; an empty name or ten empty memos do not make a record incomplete.
// The text in the box is tested, not the table's value.
bool TFormPovel::recordComplete(bool) const
{
    return !m_number->text().isEmpty();
}

// The Standard group is the one with key 0. NULL is excluded first because toInt would turn it
// into 0 too, and a record without a key would pass for Standard.
bool TFormPovel::isStandard() const
{
    const Table& t = table();
    return t.isOpen() && t.state() != Table::State::Inactive && !t.value("Ide").isNull() && t.value("Ide").toInt() == 0;
}

// With no operation running, Standard has its number and name locked but its memos open; any other
// group is fully open. During an operation everything is locked, whichever record is shown.
void TFormPovel::applyReadOnly()
{
    // The Standard group's number and name are fixed.
    const bool standard = isStandard();
    m_number->setReadOnly(m_operation || standard);
    m_name->setReadOnly(m_operation || standard);
    for (QPlainTextEdit* m : m_memos)
        m->setReadOnly(m_operation);
}

// The state is kept in m_operation and not just applied once, so that moving to another record
// during an operation does not unlock the controls.
void TFormPovel::SetEditReadOnly(bool readOnly)
{
    // All ten memos: an operation may write the very record they show.
    m_operation = readOnly;
    applyReadOnly();
}

void TFormPovel::fillControls()
{
    m_filling = true;
    Table& t = table();
    // A new record in a table without rows is being edited, so it counts as present and its values
    // are shown.
    const bool empty = !t.isOpen() || (!t.isEditing() && t.isEmpty());
    if (empty) {
        m_number->clear();
        m_name->clear();
    } else {
        // A NULL number leaves the box empty, which recordComplete then treats as incomplete.
        const QVariant n = t.value("Cislo");
        m_number->setText(n.isNull() ? QString() : n.toString());
        m_name->setText(t.stringValue("Jmeno"));
    }
    for (int i = 0; i < kPageCount; ++i) {
        QString memo = empty ? QString() : t.stringValue(QLatin1String(kPages[size_t(i)].field));
        memo.replace("\r\n", "\n");
        // The field holds CR LF and the memo LF, so "A\r\nB" must become "A\nB" before the two can
        // compare equal. Equal text is left alone because setPlainText would send the cursor to
        // the start and drop the undo history, which would disturb typing when a table event
        // triggers a refill.
        if (m_memos[size_t(i)]->toPlainText() != memo)
            m_memos[size_t(i)]->setPlainText(memo);
    }
    if (!t.isEditing())
        m_changed = false;
    m_filling = false;
    showCounter();
}

void TFormPovel::nameEdited(const QString& text)
{
    if (beginTyping())
        storeTyped("Jmeno", text);
}

// The reverse of the conversion in fillControls: toPlainText separates lines with LF alone, so
// "A\nB" is stored as "A\r\nB", four characters instead of three.
void TFormPovel::memoEdited(int page)
{
    if (!beginTyping())
        return;
    QString memo = m_memos[size_t(page)]->toPlainText();
    memo.replace("\n", "\r\n");
    storeTyped(QLatin1String(kPages[size_t(page)].field), memo);
}

// Any earlier demand to return is cleared first, so a memo that has been shortened lets the user
// go.
void TFormPovel::memoExit(int page)
{
    m_returnPage = -1;
    if (!commandEventRefused(m_dm, pageEvent(page), memoLinesOf(m_memos[size_t(page)])))
        return;
    // An empty box is passed on as no number, since toInt would report it as group 0.
    const std::optional<int> number =
        m_number->text().isEmpty() ? std::nullopt : std::optional<int>(m_number->text().toInt());
    asker().warn(commandEventTooLongText(number, pageEvent(page)));
    // m_currentPage still names the page being left, because pageChanged moves it on only at its
    // end.
    m_returnPage = m_currentPage;
}

void TFormPovel::pageChanged(int index)
{
    if (m_switching)
        return;
    // A page noted by memoExit comes first; otherwise the memo of the page being left is checked
    // here, which covers a change of tab without a loss of focus. For example, going from page 2
    // to page 5 with page 2 refused gives back = 2, and the tab returns to 2.
    int back = -1;
    if (m_returnPage >= 0)
        back = m_returnPage;
    else if (m_currentPage != index && m_dm.checkCommandMemo(memoLinesOf(m_memos[size_t(m_currentPage)])))
        back = m_currentPage;
    if (back >= 0 && back != index) {
        // Setting the index emits currentChanged again and can move the focus; m_switching makes
        // the nested call return at once and keeps eventFilter from checking a memo on the way.
        m_switching = true;
        m_pages->setCurrentIndex(back);
        m_memos[size_t(back)]->setFocus();
        m_switching = false;
    }
    // Read from the widget and not from index, since the tab may just have been put back.
    m_currentPage = m_pages->currentIndex();
}

// A record still being edited is reported as unused; traces are searched only for the key of a
// settled one.
bool TFormPovel::currentUsed()
{
    Table& t = table();
    return t.isOpen() && !t.isEmpty() && !t.isEditing() && commandGroupUsedInTraces(m_dm, t.intValue("Ide"));
}

void TFormPovel::MenuSmazatPovelClick()
{
    deleteCurrent();
}

void TFormPovel::navigatorDelete()
{
    Table& t = table();
    // A record still being inserted goes the ordinary way whatever key it carries, as do all
    // groups but Standard. For a stored Standard group, a pending edit is cancelled first, so the
    // clearing does not meet half-typed values.
    if (t.state() == Table::State::Insert || !isStandard()) {
        TTableForm::navigatorDelete();
    } else {
        if (t.isEditing())
            t.cancel();
        clearStandardGroup(m_dm); // no question: the group stays
    }
    fillControls();
}

void TFormPovel::MenuSmazatVseClick()
{
    // The same conditions as in updateMenus, tested again because this public method can also be
    // called without the menu.
    if (busy() || !table().isOpen() || traceRowsExist(m_dm))
        return;
    if (!asker().confirm(cgText(kReallyDeleteAll)))
        return;
    try {
        deleteAllCommandGroups(m_dm);
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    // Runs after a failure as well, so the controls show what the table holds after the attempt.
    fillControls();
}

void TFormPovel::MenuVlozitPovelyClick()
{
    insertAfterCurrent();
}

void TFormPovel::SpeedButton1Click()
{
    sortButtonClicked();
}

// Deleting one group depends on that group's own use in traces, deleting all on whether there are
// trace rows at all. With trace rows that do not use the current group, the first item is enabled
// and the second is not.
void TFormPovel::updateMenus()
{
    const bool b = busy();
    const bool traces = enableFileItems();
    m_smazatPovel->setEnabled(!b && !currentUsed());
    m_smazatVse->setEnabled(!b && !traces);
    m_vlozitPovely->setEnabled(!b);
}

// Follows the routes window only when no record is being edited, so an unfinished edit is not left
// for another group. The key is optional because 0 is a real key, that of Standard, and cannot
// stand for "none".
void TFormPovel::activated()
{
    std::optional<int> key;
    if (m_services.followRoutes && table().isOpen() && !table().isEditing())
        key = m_services.followRoutes();
    followAndRefresh("Ide", key);
    // The return to the first page is made under m_switching, so no memo is checked and the user
    // is not sent back; the two page variables are then set by hand, as pageChanged was skipped.
    m_switching = true;
    m_pages->setCurrentIndex(0);
    m_switching = false;
    m_currentPage = 0;
    m_returnPage = -1;
    SetEditReadOnly(false);
}

bool TFormPovel::eventFilter(QObject* watched, QEvent* event)
{
    // A menu or another window taking the focus is no leaving of the memo.
    if (event->type() == QEvent::FocusOut && !m_switching &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        for (int i = 0; i < kPageCount; ++i)
            if (watched == m_memos[size_t(i)])
                memoExit(i);
    }
    // The event is passed on in every case: the check only observes the loss of focus and does not
    // stop it.
    return TTableForm::eventFilter(watched, event);
}

// ---- Creation ----------------------------------------------------------------------------------------------------

void createCommandGroupWindow(TFormDKezo& main)
{
    TDataMod& dm = main.dataMod();
    TFormPovel::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    // The window is looked up by object name at each call, so one created after this editor is
    // found too, and one that does not exist counts as not visible.
    auto visible = [&main](const char* name) {
        QWidget* w = main.findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisible();
    };
    // Like the stops window: the group of the routes window's current trace row.
    services.followRoutes = [&dm, visible]() -> std::optional<int> {
        // No key is given while the search window is open, so activation then does not follow the
        // trace row.
        if (!visible("FormSmer") || visible("FormHledej") || !dm.TableTrasy.isOpen() || dm.TableTrasy.isEmpty())
            return std::nullopt;
        return dm.TableTrasy.intValue("IdePovelu");
    };
    // Must come before the constructor call below, because the window takes its own copy of
    // services and would not see later additions.
    connectSearch(services, main, 2);
    main.registerTableWindow(QStringLiteral("MenuPovely"), new TFormPovel(dm, services, &main));
}
