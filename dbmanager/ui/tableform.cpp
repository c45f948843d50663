/*
 * Gives table editor windows their common behaviour: menus, navigator, typing, posting, file
 * commands and leaving the window, with some free helpers that work without the class. Typing goes
 * through beginTyping(), which opens an edit, and storeTyped(), which writes the field. Commands
 * that move to another record first call endPendingEdit(), which posts or cancels the edit, and
 * stop if it returns false. m_filling marks changes made by the form, m_posting a post in
 * progress, m_changed that the user has typed. Derived classes supply the table, texts and file
 * commands.
 */
#include "dbmanager/ui/tableform.h"

#include "common/core/asker.h"
#include "common/ui/numberbox.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/zpdio.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <utility>

// Returns false with an empty file when the user cancels. filter receives the position of the
// chosen filter in the list, which is how callers learn the kind of file.
bool chooseFileByDialog(QWidget* parent, bool save, const QString& title, const QStringList& filters, QString& file,
                        int& filter, const QString& dir)
{
    QString selected = filters.value(0);
    file = save ? QFileDialog::getSaveFileName(parent, title, dir, filters.join(";;"), &selected)
                : QFileDialog::getOpenFileName(parent, title, dir, filters.join(";;"), &selected);
    // indexOf() gives -1 for a filter that is not in the list; that counts as the first one.
    filter = std::max<int>(0, int(filters.indexOf(selected)));
    return !file.isEmpty();
}

// Each button reports its position, 0 for first up to 8 for cancel. DBNavigator1Click() switches
// on these positions, so names, glyphs, hints and its cases must keep the same order.
QWidget* buildNavigator(QWidget* parent, const QStringList& hints, const std::function<void(int)>& click,
                        QList<QToolButton*>& buttons)
{
    auto* nav = new QWidget(parent);
    nav->setObjectName("DBNavigator1");
    auto* layout = new QHBoxLayout(nav);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    static const char* names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
                                  "nbDelete", "nbEdit", "nbPost", "nbCancel"};
    static const char* glyphs[] = {"|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x"};
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton(nav);
        b->setObjectName(names[i]);
        b->setText(QString::fromUtf8(glyphs[i]));
        // value() gives an empty hint when the list is shorter than the row of buttons.
        b->setToolTip(hints.value(i));
        QObject::connect(b, &QToolButton::clicked, nav, [click, i] { click(i); });
        layout->addWidget(b);
        buttons << b;
    }
    return nav;
}

void makeNumberBox(QLineEdit* box, std::function<int()> maxDigits, bool hex)
{
    setNumberBoxRule(box, std::move(maxDigits), hex);
    kezo::dropAltAndMetaTyping(box);
}

// Replaces the rule of a box without adding the key filter again, which makeNumberBox() does once.
// With a limit of 4, "1234" passes and "12345" does not; "1A" passes only with hex. An empty text
// passes too, so a box can be cleared. The limit is asked at each check and may change while the
// box lives.
void setNumberBoxRule(QLineEdit* box, std::function<int()> maxDigits, bool hex)
{
    box->setValidator(new kezo::NumberBoxValidator(
        [maxDigits = std::move(maxDigits), hex](std::string_view text) {
            return int(text.size()) <= maxDigits() && std::all_of(text.begin(), text.end(), [hex](char c) {
                       return (c >= '0' && c <= '9') || (hex && ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')));
                   });
        },
        box));
}

// Keeps an operation's failure from reaching the event loop, so callers can restore their controls
// on the line after it. Abort ends the operation without a message and has to be caught ahead of
// the general handler.
void runTableOperation(kezo::dkezo::TDataMod& dm, int selector, const std::function<void(int)>& op)
{
    try {
        dm.runOperation(selector, op);
    } catch (const kezo::dkezo::Abort&) {
    } catch (const std::exception& e) {
        // The progress display is ended before the message, not left standing behind it.
        dm.progress().progressEnd();
        dm.asker().error(e.what());
    }
}

// extension must be lower case and start with its dot. For ".txt", "list.TXT" stays as it is,
// "list" becomes "list.txt" and "list.v2" becomes "list.v2.txt", because a different suffix is
// kept as part of the name.
QString withExtension(const QString& chosen, const QString& extension)
{
    const QString suffix = QFileInfo(chosen).suffix();
    if (suffix.isEmpty() || "." + suffix.toLower() != extension)
        return chosen + extension;
    return chosen;
}

// Returns the counter label, which the caller keeps for showCounter(); second may be null when the
// other panel is not wanted.
QLabel* buildStatusPanels(QMainWindow* window, QLabel** second)
{
    QStatusBar* bar = window->statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    auto* counter = new QLabel(bar);
    counter->setObjectName("StatusPanel0");
    counter->setAlignment(Qt::AlignCenter);
    counter->setFixedWidth(100);
    auto* panel1 = new QLabel(bar);
    panel1->setAlignment(Qt::AlignCenter);
    panel1->setFixedWidth(50);
    bar->addWidget(counter);
    bar->addWidget(panel1);
    if (second)
        *second = panel1;

    // Escape closes by way of close(), so a table form still runs closeEvent() and its check of
    // the pending edit.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    QObject::connect(esc, &QShortcut::activated, window, &QWidget::close);
    return counter;
}

// ---- TTableForm ---------------------------------------------------------------------------------------------------

using namespace kezo;
using namespace kezo::dkezo;

// Builds no menus or controls: they need texts and a table from the derived class, whose overrides
// are not in force during this constructor.
TTableForm::TTableForm(const char* objectName, TDataMod& dm, Services services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      m_dm(dm), m_base(std::move(services))
{
    setObjectName(objectName);
    // Both choosers are plain function members and can be replaced. They read fileDir at each
    // call, so the dialog opens in the folder used last.
    chooseOpenFile = [this](const QString& t, const QStringList& f, QString& file, int& filter) {
        return chooseFileByDialog(this, false, t, f, file, filter, m_dm.fileDir);
    };
    chooseSaveFile = [this](const QString& t, const QStringList& f, QString& file, int& filter) {
        return chooseFileByDialog(this, true, t, f, file, filter, m_dm.fileDir);
    };
    menuBar()->setObjectName("MainMenu1");
}

bool TTableForm::busy() const
{
    return m_dm.working;
}

Asker& TTableForm::asker() const
{
    return m_dm.asker();
}

void TTableForm::run(int selector, const std::function<void(int)>& op)
{
    runTableOperation(m_dm, selector, op);
}

// Works without a counter label; a closed table is not asked and shows 0/0.
void TTableForm::showCounter()
{
    Table& t = table();
    if (m_counter)
        m_counter->setText(t.isOpen() ? t.counterText() : QStringLiteral("0/0"));
}

// Enabling is worked out afresh whenever the menu opens, so a change of state need not update the
// items at once.
QMenu* TTableForm::addTableMenu(const char* name, const QString& caption)
{
    QMenu* m = menuBar()->addMenu(caption);
    m->setObjectName(name);
    connect(m, &QMenu::aboutToShow, this, &TTableForm::updateMenus);
    return m;
}

QAction* TTableForm::addMenuItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> click)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    // An item without a handler is created but does nothing when triggered.
    if (click)
        connect(a, &QAction::triggered, this, [this, click = std::move(click)] {
            // A menu takes no focus from a grid's open cell: what it holds is the user's before the command runs.
            if (!m_posting && table().isOpen())
                table().settleInput();
            click();
        });
    return a;
}

QMenu* TTableForm::buildFileMenu(const QString& caption, bool separatorBeforeSaveAs)
{
    m_menuSoubor = addTableMenu("MenuSoubor", caption);
    m_nacist = addMenuItem(m_menuSoubor, "MenuNacist", text(70), [this] { MenuNacistClick(false); });
    m_pridat = addMenuItem(m_menuSoubor, "MenuPridat", text(71), [this] { MenuNacistClick(true); });
    if (separatorBeforeSaveAs)
        m_menuSoubor->addSeparator();
    m_ulozitJako = addMenuItem(m_menuSoubor, "MenuUlozitJako", text(5), [this] { MenuUlozitJakoClick(); });
    return m_menuSoubor;
}

// The search kind is bound to the item here. Find items are kept in a list of their own, because
// enabling them takes more than not being busy.
QAction* TTableForm::addFindItem(QMenu* menu, const char* name, const QString& caption, int searchKind)
{
    QAction* a = addMenuItem(menu, name, caption, [this, searchKind] { MenuHledatClick(searchKind); });
    m_findItems << a;
    return a;
}

void TTableForm::enableFindItems()
{
    const bool search = bool(m_base.openSearch);
    for (QAction* a : std::as_const(m_findItems))
        a->setEnabled(!busy() && search);
}

// Button hints come from eight consecutive texts, while the ninth, cancel, has a fixed number.
// With firstHint 349, buttons 0 to 7 use 349 to 356 and button 8 uses 276.
QWidget* TTableForm::buildNavigatorOnly(QWidget* parent, int firstHint)
{
    QStringList hints;
    for (int i = 0; i < 8; ++i)
        hints << text(firstHint + i);
    hints << text(276);
    return buildNavigator(parent, hints, [this](int i) { DBNavigator1Click(i); }, m_navigator);
}

// Without sortButton m_sort is not created, a case setSortButton() allows for.
QWidget* TTableForm::buildToolPanel(QWidget* parent, int firstHint, bool sortButton)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName("Panel1");
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    if (sortButton) {
        m_sort = new QToolButton(panel);
        m_sort->setObjectName("SpeedButton1");
        m_sort->setCheckable(true);
        m_sort->setText("#");
        m_sort->setToolTip(text(344));
        layout->addWidget(m_sort);
    }
    layout->addWidget(buildNavigatorOnly(panel, firstHint));
    layout->addStretch();
    return panel;
}

// Shows the order without sorting anything: setChecked() does not emit clicked.
void TTableForm::setSortButton(bool byNumber)
{
    if (!m_sort)
        return;
    m_sort->setChecked(byNumber);
    m_sort->setToolTip(text(byNumber ? 343 : 344));
}

void TTableForm::sortButtonClicked(const std::function<void(bool)>& ordered)
{
    // The click has already toggled the button, so its state is the order wanted, not the one in
    // force; a refusal below has to toggle it back.
    const bool down = m_sort->isChecked();
    if (busy() || !endPendingEdit()) {
        m_sort->setChecked(!down);
        return;
    }
    // Sorting moves records about, so it comes after the pending edit has ended.
    m_dm.setTableOrder(table(), down);
    if (ordered)
        ordered(down);
    setSortButton(down);
}

// Returns true when the record is in edit afterwards, also when it was before. On an empty table
// there is no record to edit, so one is inserted.
bool TTableForm::startEdit()
{
    Table& t = table();
    if (busy() || !t.isOpen())
        return false;
    if (t.isEditing())
        return true;
    // The controls keep what the user is typing: starting the edit must not refill them.
    m_filling = true;
    bool ok = false;
    try {
        ok = t.isEmpty() ? t.insert() : t.edit();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    // Lowered after the handler, so a refused edit cannot leave the form deaf to table events.
    m_filling = false;
    return ok;
}

bool TTableForm::postEdit()
{
    bool posted = false;
    // A message shown during the post can change the active window and lead back into
    // endPendingEdit(); this flag makes that inner call return false instead of posting a second
    // time.
    m_posting = true;
    try {
        posted = table().post();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    m_posting = false;
    if (!posted)
        return false; // the rule or the table said why; what the user typed stays
    // The table may have changed values while posting, so the controls are filled with what it now
    // holds.
    fillControls();
    return true;
}

// Gate for handlers of typed text. Text set by the form itself is not typing and is turned away.
// If the edit cannot start, the refill takes back the character already in the box.
bool TTableForm::beginTyping()
{
    if (m_filling)
        return false;
    if (!startEdit()) {
        fillControls();
        return false;
    }
    return true;
}

bool TTableForm::storeTyped(const QString& field, const QVariant& value)
{
    // Set before the store, and it is what later makes endPendingEdit() treat the record as
    // changed.
    m_changed = true;
    m_filling = true;
    try {
        table().setValue(field, value);
    } catch (const DbError& e) {
        m_filling = false;
        asker().error(e.what());
        // Puts back the value the table holds in place of the refused text.
        fillControls();
        return false;
    }
    m_filling = false;
    return true;
}

bool TTableForm::numberTyped(const QString& text)
{
    if (!beginTyping())
        return false;
    if (numberBox()->isReadOnly()) {
        fillControls();
        return false;
    }
    return storeTyped("Cislo", text);
}

// Finishes the edit before the form leaves the record. True means the caller may go on: the edit
// was posted, was given up, or there was none. False means the post was refused or is still
// running, and the caller must stay on the record. For instance, a number typed without a key the
// form requires is changed but incomplete, so it is given up and the result is still true.
bool TTableForm::endPendingEdit(bool leaving)
{
    Table& t = table();
    // Comes before the pending test, because input still held in an open cell may be what puts the
    // record into edit.
    if (!m_posting)
        t.settleInput();
    if (t.hasPendingEdit()) {
        if (m_posting)
            return false;
        // A row entered below the record is a change of it, though none of the record's own boxes was typed into.
        const bool changed = m_changed || t.hasPendingDetails();
        if (changed && recordComplete(leaving)) {
            if (!postEdit())
                return false;
        } else {
            // An edit that cannot be stored goes whole, with what it stored already; a record merely put into edit
            // has nothing to give back, and the rows stored meanwhile stay.
            if (changed)
                giveUpEdit();
            else
                t.cancelWithDetails();
            fillControls();
        }
    }
    // Reached also when nothing was pending, so editEnded() must cope with having no edit to end.
    editEnded();
    return true;
}

void TTableForm::giveUpEdit()
{
    table().cancelWithDetails();
}

// add chooses between adding to the table and replacing its contents. Every check, the end of the
// pending edit and the file choice come before anything is touched, so a cancelled dialog leaves
// the table's records as they were after that edit ended.
void TTableForm::MenuNacistClick(bool add)
{
    if (busy())
        return;
    const FileCommands c = fileCommands();
    if (!add && c.replaceRefused && c.replaceRefused())
        return;
    if (!endPendingEdit())
        return;
    const QString title = c.readTitle + " - " + text(add ? 236 : 235);
    // The data set file is filter 0 and the text extensions follow from 1, so the index alone
    // decides below which reader runs.
    QStringList filters{text(190) + (c.zpf ? " (*.zpd *.zpf)" : " (*.zpd)")};
    for (const QString& e : c.extensions)
        filters << text(199) + " (*" + e + ")";
    QString file;
    int filter = 0;
    if (!chooseOpenFile || !chooseOpenFile(title, filters, file, filter))
        return;
    // The operations are handed the data module and a selector but no path, so the path has to be
    // set before they run.
    m_dm.fileName = file;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    setControlsReadOnly(true);
    // A refused or damaged data set file leaves the table, and so the modified flag, as it was; a text file is
    // read only once it has opened, and Read empties the table only then.
    bool read = filter != 0;
    if (filter == 0) {
        run(c.selector, [this, add, &read](int s) {
            read = add ? readDatabaseFile(m_dm, s) : readDatabaseFileReplacing(m_dm, s);
        });
    } else {
        // Called ahead of the import and only for Read; Add keeps the existing records.
        if (!add && c.emptyBeforeImport)
            c.emptyBeforeImport();
        run(c.selector, [this](int s) { m_dm.importTextFiles(s); });
    }
    setControlsReadOnly(false);
    if (read)
        m_dm.modified = true;
    // Lets the derived window adjust its controls first, as a read may change settings they depend
    // on; the values are filled in afterwards.
    afterRead();
    fillControls();
}

// Offers text formats only, so filter 0 is the first extension here, while in MenuNacistClick() it
// is the data set file.
void TTableForm::MenuUlozitJakoClick()
{
    if (busy() || !endPendingEdit())
        return;
    const FileCommands c = fileCommands();
    QStringList filters;
    for (const QString& e : c.extensions)
        filters << text(199) + " (*" + e + ")";
    QString file;
    int filter = 0;
    if (!chooseSaveFile || !chooseSaveFile(text(228), filters, file, filter))
        return;
    // Expects at least one extension, since the upper bound must not fall below 0. With a single
    // extension the index is 0.
    filter = std::clamp<int>(filter, 0, int(c.extensions.size()) - 1);
    const QString name = withExtension(file, c.extensions.value(filter));
    // The dialog asked about the name it gave; a name completed afterwards may hit another file.
    if (name != file && QFileInfo::exists(name)
        && asker().ask(nlFormat(631, QDir::toNativeSeparators(name).toStdString()), Buttons::YesNo,
                       Severity::Question) != Reply::Yes)
        return;
    m_dm.fileName = name;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    setControlsReadOnly(true);
    // The selector handed to the operation is ignored, as exportText already knows its table.
    run(selAll, [&c](int) { c.exportText(); });
    setControlsReadOnly(false);
}

// Repeats the conditions of enableFindItems(), so a call that does not come from a menu is covered
// too.
void TTableForm::MenuHledatClick(int searchKind)
{
    if (!busy() && m_base.openSearch)
        m_base.openSearch(searchKind);
}

void TTableForm::insertAfterCurrent()
{
    Table& t = table();
    if (busy() || !t.isOpen() || !endPendingEdit())
        return;
    try {
        // Stepping on first makes the new record follow the one that was current.
        t.next();
        navigatorInsert();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

// Does not end the pending edit first: navigatorDelete() treats a new record differently from an
// existing one.
void TTableForm::deleteCurrent()
{
    Table& t = table();
    if (busy() || !t.isOpen() || t.isEmpty())
        return;
    try {
        navigatorDelete();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

// Returns whether Read is refused, so the caller need not ask again. The form is asked only while
// nothing is running, and Add stays available in spite of a refusal. Needs the actions made by
// buildFileMenu().
bool TTableForm::enableFileItems()
{
    const bool b = busy();
    const FileCommands c = fileCommands();
    const bool refused = !b && c.replaceRefused && c.replaceRefused();
    m_nacist->setEnabled(!b && !refused);
    m_pridat->setEnabled(!b);
    m_ulozitJako->setEnabled(!b);
    enableFindItems();
    return refused;
}

// Without a key the position is left alone and the table just refreshed. A table in edit is
// skipped, because moving would leave the record being typed.
void TTableForm::followAndRefresh(const char* field, std::optional<int> key)
{
    Table& t = table();
    if (!t.isOpen() || t.isEditing())
        return;
    if (key)
        t.locate(QLatin1String(field), *key);
    t.refresh();
}

void TTableForm::navigatorInsert()
{
    if (table().insert())
        numberBox()->setFocus();
}

void TTableForm::navigatorDelete()
{
    Table& t = table();
    // Delete while a new record is being typed drops that record only.
    if (t.state() == Table::State::Insert) {
        t.cancel();
        fillControls();
        return;
    }
    // The table asks, or refuses, before the edit is given up: a delete that does not go through keeps it.
    if (!t.isEmpty())
        t.deleteRecord();
}

void TTableForm::DBNavigator1Click(int button)
{
    Table& t = table();
    if (busy() || !t.isOpen())
        return;
    try {
        // Buttons 0 to 4 move or insert, so the current edit must be finished first. Delete, edit,
        // post and cancel deal with it in their own way.
        if (button <= 4 && !endPendingEdit())
            return;
        switch (button) {
        case 0: t.first(); break;
        case 1: t.prior(); break;
        case 2: t.next(); break;
        case 3: t.last(); break;
        case 4: navigatorInsert(); break;
        case 5: navigatorDelete(); break;
        case 6: startEdit(); break;
        case 7:
            // What an open cell holds may be all there is to post: the record goes into edit only as it arrives.
            // A row of a detail in edit is stored too, though the record itself is not.
            if (!m_posting) {
                t.settleInput();
                if (t.hasPendingEdit())
                    postEdit();
                // Tested again because postEdit() may have been refused; the edit then goes on and
                // editEnded() must wait.
                if (!t.hasPendingEdit())
                    editEnded();
            }
            break;
        case 8:
            t.cancel();
            fillControls();
            break;
        default: break;
        }
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

// Treats a change of the active window as leaving or entering the form, apart from changes caused
// by a dialog. When a message box opens, m_underDialog is set; when it closes, the activation
// clears the flag and returns without calling activated().
void TTableForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // A message box or dialog over the window is no leaving of it (the post's own message included), and the
        // front it gives back is no coming to the window: the command that asked may still be running.
        if (QApplication::activeModalWidget()) {
            m_underDialog = true;
        } else if (!endPendingEdit(true) && m_comeBackOnRefusedLeave) {
            // The refused record needs mending, so a form that asked for it takes the front back.
            raise();
            activateWindow();
        }
        return;
    }
    // exchange() stands first so that the flag is cleared even while an operation is running; a
    // leftover flag would swallow the next real activation.
    if (std::exchange(m_underDialog, false) || busy())
        return;
    if (m_base.closeForeignSearch)
        m_base.closeForeignSearch();
    activated();
}

void TTableForm::showEvent(QShowEvent* event)
{
    // Below the main window's frame, so that its progress display and Interrupt button stay in sight; placed
    // once, where the user moves it then it stays.
    if (!m_placed && m_base.place) {
        // Set only when a place is available, so a window shown without one can still be placed
        // later.
        m_placed = true;
        move(m_base.place());
    }
    QMainWindow::showEvent(event);
}

void TTableForm::closeEvent(QCloseEvent* event)
{
    // A record the table refuses keeps the window open, so that the user can mend or cancel it.
    if (isVisible() && !endPendingEdit(true)) {
        event->ignore();
        return;
    }
    // Comes after the check, so a refused close leaves the search open.
    if (m_base.closeSearch)
        m_base.closeSearch();
    QMainWindow::closeEvent(event);
}
