/*
 * Runs five editor windows, each over a table of numbered records with a name and a block of
 * commands, from one class and one row of values per kind. Table events bring the current record
 * into the controls through fillControls; typing goes the other way, through beginTyping and
 * storeTyped into the table's edit. The flag m_filling marks changes made by the program, so that
 * a table event raised meanwhile does not start a second refill. The data module holds the file
 * name, the sort order and the modified flag that the commands share. The function at the end
 * builds the windows and gives each its own copy of the services.
 */
#include "dbmanager/ui/formnamedlist.h"

#include "common/core/asker.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formhledej.h"
#include "dbmanager/ui/tableform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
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
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// The rows below fill this struct by position, and most neighbours are plain ints, so a field
// added or moved in the middle shifts values without a compile error. Fields with a default stand
// last so that a row may leave them out. The ints are text numbers for q(), apart from the two
// selectors and from findNumber and findName, which go to addFindItem.
struct KindInfo {
    TableId id;
    const char* objectName;
    int caption, firstMenu;
    int selector, commandsSelector;
    int findNumber, findName;
    int deleteOne, deleteAll, insert, deleteCommandsAll, readCommands, commandsTitle, deleteAllQuestion;
    int firstHint;
    const char* deleteOneName;
    const char* insertName;
    QStringList textExtensions; // of the Read/Add and Save as filters, in order
    int readTitle = 0;          // of the Read/Add dialog when not the caption
    const char* commandsMenu = "MenuPovely";
};

// The rows are local statics, built on the first call, so the returned reference stays good while
// windows live. The constructor relies on this being a free function: it needs the object name
// before any member of the window is set. Lines has no case of its own and comes out of the
// default.
const KindInfo& info(TFormNamedList::Kind k)
{
    static const KindInfo lines{TableId::Linky, "FormLINKA", 663, 11, selLines, selLineCommands, 31, 32, 78, 79, 80,
                                126, 131, 146, 658, 384, "MenuSmazatLinku", "MenuVlozitLinku", {".txt"}};
    static const KindInfo stops{TableId::Zast, "FormZast", 200, 17, selStops, selStopCommands, 1, 2, 28, 29, 44,
                                125, 130, 145, 520, 277, "MenuSmazatZast", "MenuVlozitZast", {".zs", ".txt"}};
    static const KindInfo dests{TableId::Cile, "FormCil", 201, 18, selDestinations, selDestinationCommands, 11, 12,
                                26, 27, 43, 124, 129, 144, 519, 268, "MenuSmazatCil", "MenuVlozitCil", {".cl", ".txt"}};
    static const KindInfo extraInfo{TableId::MimInfo, "FormMimInfo", 232, 12, selExtraInfo, selExtraInfoCommands, 41,
                                    42, 75, 76, 77, 127, 132, 147, 655, 375, "MenuSmazatMimInfo",
                                    "MenuVlozitMimInfo", {".txt"}};
    // The one row that sets the two trailing fields: its Read/Add dialog takes text 529 instead of
    // the caption 427, and its commands menu has another object name.
    static const KindInfo announcements{TableId::HlasRev, "FormHlasRev", 427, 81, selAnnouncements,
                                        selAnnouncementCommands, 91, 92, 94, 95, 96, 128, 133, 148, 691, 392,
                                        "MenuSmazatHlasRev", "MenuVlozitHlasRev", {".txt"}, 529, "Povely2"};
    switch (k) {
    case TFormNamedList::Kind::Stops: return stops;
    case TFormNamedList::Kind::Destinations: return dests;
    case TFormNamedList::Kind::ExtraInfo: return extraInfo;
    case TFormNamedList::Kind::Announcements: return announcements;
    default: return lines;
    }
}

QString q(int number)
{
    return QString::fromStdString(nlText(number));
}

} // namespace

// The base is built before the members, so it reads the services while they are still full; the
// move into m_services comes after that.
TFormNamedList::TFormNamedList(Kind kind, TDataMod& dm, Services services, QWidget* parent)
    : TTableForm(info(kind).objectName, dm, services, parent), m_kind(kind), m_services(std::move(services)),
      m_id(info(kind).id)
{
    m_comeBackOnRefusedLeave = true;
    // The controls must exist before the listener and the number box callbacks are set, because
    // both reach into them.
    buildUi();
    buildMenus();
    // The sort button is set from the data module on each reset or scroll, so it follows the
    // stored order and not just its own clicks. A read-only memo means the whole window is locked,
    // as during a read of commands, and then the number stays locked too.
    m_listener = table().addListener([this](Table::Event e) {
        if (e == Table::Event::Reset || e == Table::Event::Scrolled) {
            if (!m_memo->isReadOnly())
                m_number->setReadOnly(false); // the data-change rule makes the number editable again
            setSortButton(m_dm.sortByNumber[size_t(m_id)]);
        }
        if (m_filling)
            return;
        fillControls();
    });
    // Lets the data module ask whether the user is in the number box and lock or open that box.
    // The callbacks hold this window, so the destructor has to take them back.
    setNumberBox(m_dm, m_id,
                 {[this] { return m_number->hasFocus(); }, [this](bool readOnly) { m_number->setReadOnly(readOnly); }});
    // The listener hears later events only, so the record that is current now is shown by hand.
    fillControls();
}

// The listener and the number box callbacks both point to this window; left in place, the next
// table event would call into a destroyed object.
TFormNamedList::~TFormNamedList()
{
    table().removeListener(m_listener);
    setNumberBox(m_dm, m_id, {});
}

Table& TFormNamedList::table() const
{
    return m_dm.table(m_id);
}

void TFormNamedList::buildUi()
{
    const KindInfo& k = info(m_kind);
    setWindowTitle(q(k.caption));
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    // The panel takes the size its layout asks for and cannot be resized, so the fixed widths and
    // the memo size below decide how large it is.
    top->setSizeConstraint(QLayout::SetFixedSize);

    QWidget* panel = buildToolPanel(central, k.firstHint, true);
    connect(m_sort, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    top->addWidget(panel);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* grid = new QGridLayout;
    auto* label1 = new QLabel(q(400), central);
    label1->setObjectName("Label1");
    auto* label2 = new QLabel(q(401), central);
    label2->setObjectName("Label2");
    auto* label3 = new QLabel(q(426), central);
    label3->setObjectName("Label3");
    m_number = new QLineEdit(central);
    m_number->setObjectName("DBEdit1");
    m_number->setFont(fixed);
    // The digit count is asked through a function instead of being passed as a number, since it
    // depends on the data module and can change while the window is open. The lambda holds the
    // data module and the id, not the window.
    makeNumberBox(m_number, [&dm = m_dm, id = m_id] { return namedListNumberDigits(dm, id); });
    m_name = new QLineEdit(central);
    m_name->setObjectName("DBEdit2");
    // Qt applies the limit to setText as well as to typing, so the box shows at most 12 characters
    // whatever the table holds. The width below is 14 characters, which leaves room for the frame.
    m_name->setMaxLength(12);
    m_name->setFont(fixed);
    m_memo = new QPlainTextEdit(central);
    m_memo->setObjectName("DBMemo1");
    m_memo->setFont(fixed);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFixedSize(360, 160);
    m_name->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(14, 'W')));
    m_number->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(6, 'W')));
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_number, 0, 1, Qt::AlignLeft);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_name, 1, 1, Qt::AlignLeft);
    grid->addWidget(label3, 2, 0, Qt::AlignTop);
    grid->addWidget(m_memo, 2, 1);
    top->addLayout(grid);
    setCentralWidget(central);
    // textEdited comes from the user's edits alone, so fillControls can call setText on the two
    // line edits without storing anything. The memo has just textChanged, which setPlainText
    // raises too; that is why the program's own memo changes are wrapped in m_filling.
    connect(m_number, &QLineEdit::textEdited, this, &TFormNamedList::numberEdited);
    connect(m_name, &QLineEdit::textEdited, this, &TFormNamedList::nameEdited);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TFormNamedList::memoEdited);

    m_counter = buildStatusPanels(this, &m_status2);
}

void TFormNamedList::buildMenus()
{
    const KindInfo& k = info(m_kind);
    buildFileMenu(q(k.firstMenu));
    QMenu* smazat = addTableMenu("MenuSmazat", q(25));
    m_smazatJeden = addMenuItem(smazat, k.deleteOneName, q(k.deleteOne), [this] { MenuSmazatJedenClick(); });
    m_smazatVse = addMenuItem(smazat, "MenuSmazatVse", q(k.deleteAll), [this] { MenuSmazatVseClick(); });
    QMenu* vlozit = addTableMenu("MenuVlozit", q(42));
    m_vlozit = addMenuItem(vlozit, k.insertName, q(k.insert), [this] { MenuVlozitClick(); });
    m_menuHledat = addTableMenu("MenuHledat", q(9));
    addFindItem(m_menuHledat, "MenuHledatCislo", q(56), k.findNumber);
    addFindItem(m_menuHledat, "MenuHledatJmeno", q(57), k.findName);
    m_menuHledat->menuAction()->setEnabled(bool(m_services.openSearch)); // none until the search dialog is there

    m_menuPovely = addTableMenu(k.commandsMenu, m_kind == Kind::Destinations ? q(121) : QStringLiteral("&Povely"));
    // The scope, 1 here and 2 in the next item, goes unchanged to deleteNamedListCommands.
    m_vymazPovely = addMenuItem(m_menuPovely, "MenuVymazPovely", q(122), [this] { MenuVymazPovelyClick(1); });
    m_vymazVsechnyPovely = addMenuItem(m_menuPovely, "MenuVymazVsechnyPovely", q(k.deleteCommandsAll),
                                       [this] { MenuVymazPovelyClick(2); });
    m_nacistPovely = addMenuItem(m_menuPovely, "MenuNacistPovely", q(k.readCommands),
                                 [this] { MenuNacistPovelyClick(); });

    // The panel-editor menus exist but are never shown.
    if (usedByRoutes()) {
        // Other kinds skip this block and keep both menu pointers null, which is why updateMenus
        // tests them before use.
        const bool stops = m_kind == Kind::Stops;
        m_editorMenu = m_menuPovely->addMenu(q(stops ? 135 : 134));
        m_editorMenu->setObjectName(stops ? "MenuEditorZast" : "MenuEditorCilu");
        // Each entry is an object name with a pair: the editor code for callPanelEditor, then the
        // text number of the caption. The first stops entry, for example, calls editor 22 and is
        // captioned with text 137.
        const std::vector<std::pair<const char*, std::pair<int, int>>> items =
            stops ? std::vector<std::pair<const char*, std::pair<int, int>>>{{"MenuEdZASTbocni", {22, 137}},
                                                                             {"MenuEdZASTvnitrni", {23, 138}}}
                  : std::vector<std::pair<const char*, std::pair<int, int>>>{{"MenuEdCILpredni", {11, 136}},
                                                                             {"MenuEdCILbocni", {12, 137}},
                                                                             {"MenuEdCILvnitrni", {13, 138}}};
        for (const auto& [name, tagText] : items) {
            // A plain copy, because the click comes long after the loop has ended and a structured
            // binding cannot be captured before C++20. Whether there is a record is tested at the
            // click, since the table may have been emptied since.
            const int tag = tagText.first;
            addMenuItem(m_editorMenu, name, q(tagText.second), [this, tag] {
                if (m_services.callPanelEditor && table().isOpen() && !table().isEmpty())
                    m_services.callPanelEditor(tag, table().intValue("Cislo"));
            });
        }
        m_editorMenu->menuAction()->setVisible(false);
        m_pridatPovelyMenu = m_menuPovely->addMenu(q(stops ? 140 : 139));
        m_pridatPovelyMenu->setObjectName("MenuPridatPovely");
        if (!stops)
            addMenuItem(m_pridatPovelyMenu, "MenuPridat_zA", q(141), {});
        addMenuItem(m_pridatPovelyMenu, "MenuPridat_zI", q(142), {});
        addMenuItem(m_pridatPovelyMenu, "MenuPridat_v", q(143), {});
        m_pridatPovelyMenu->menuAction()->setVisible(false);
    }
}

QString TFormNamedList::text(int number) const
{
    return q(number);
}

// Speaks for the whole table: a single trace row is enough to refuse emptying or replacing it,
// whichever record that row names. The check for one record is recordInUse. For lines, extra
// information and announcements the answer is false.
bool TFormNamedList::tracesRefer() const
{
    return usedByRoutes() && anyTraceRows(m_dm);
}

TTableForm::FileCommands TFormNamedList::fileCommands() const
{
    const KindInfo& k = info(m_kind);
    FileCommands c;
    c.selector = k.selector;
    // A readTitle of 0 means none was given: stops show text 200, their caption, while
    // announcements show 529.
    c.readTitle = q(k.readTitle ? k.readTitle : k.caption);
    c.zpf = usedByRoutes(); // a ZPF holds no lines
    c.extensions = k.textExtensions;
    c.emptyBeforeImport = [this] { emptyBeforeNextImport(m_dm, m_id); };
    c.exportText = [this] { exportNamedList(m_dm, m_id); };
    // Traces refer to stops, routes to destinations.
    c.replaceRefused = [this] { return tracesRefer(); };
    return c;
}

// The number alone makes a record complete; name and commands may stay empty, whether or not the
// record is being left.
bool TFormNamedList::recordComplete(bool) const
{
    return !m_number->text().isEmpty();
}

int TFormNamedList::commandsSelector() const
{
    return info(m_kind).commandsSelector;
}

// Looks the record up by its key Ide, not by the number the user sees. Any kind but Stops is
// checked as a destination, so callers must keep the other kinds away, as updateMenus does.
bool TFormNamedList::recordInUse()
{
    Table& t = table();
    if (!t.isOpen() || t.isEmpty())
        return false;
    const int key = t.intValue("Ide");
    return m_kind == Kind::Stops ? stopIsUsed(m_dm, key) : destinationIsUsed(m_dm, key);
}

// The three boxes change together, and the listener reads the memo's state as the sign that the
// window is locked.
void TFormNamedList::SetDataReadOnly(bool readOnly)
{
    m_number->setReadOnly(readOnly);
    m_name->setReadOnly(readOnly);
    m_memo->setReadOnly(readOnly);
}

void TFormNamedList::fillControls()
{
    m_filling = true;
    Table& t = table();
    // An empty table that is being edited still takes the second branch, so the first record shows
    // while it is being entered.
    if (!t.isOpen() || (!t.isEditing() && t.isEmpty())) {
        m_number->clear();
        m_name->clear();
        m_memo->clear();
        m_memoAccepted.clear();
    } else {
        const QVariant n = t.value("Cislo");
        // A missing number is shown as an empty box; toInt would turn it into 0 and the window
        // would show a number that the record does not have.
        m_number->setText(n.isNull() || n.toString().isEmpty()
                              ? QString()
                              : QString::fromStdString(namedListNumberText(m_dm, m_id, n.toInt())));
        m_name->setText(t.stringValue("Jmeno"));
        // The table keeps CR LF, while the memo gives back LF, so the text is converted before the
        // two are compared.
        QString memo = t.stringValue("Povel");
        memo.replace("\r\n", "\n");
        // setPlainText puts the cursor at the start and drops the undo history. Skipping it for
        // equal text lets a refill happen in the middle of typing without disturbing the user.
        if (m_memo->toPlainText() != memo)
            m_memo->setPlainText(memo);
        m_memoAccepted = memo;
    }
    // A refill during an edit keeps the changed flag; it is dropped once the table is no longer
    // editing.
    if (!t.isEditing())
        m_changed = false;
    m_filling = false;
    showCounter();
}

void TFormNamedList::numberEdited(const QString& text)
{
    // The text as typed or pasted: the field refuses what is not a number in its range.
    if (numberTyped(text))
        showCounter();
}

// The text goes into the table's edit at each keystroke, provided beginTyping allows it.
void TFormNamedList::nameEdited(const QString& text)
{
    if (beginTyping())
        storeTyped("Jmeno", text);
}

// Checks the record as a whole at each change and either stores the new commands or puts the last
// accepted text back. The check uses the CR LF form that will be stored, where each line break
// counts for two: "a" and "b" on two lines are 3 characters in the memo and 4 in the record.
void TFormNamedList::memoEdited()
{
    if (!beginTyping())
        return;
    QString memo = m_memo->toPlainText();
    memo.replace("\n", "\r\n");
    if (!namedListRecordFits(m_dm, m_name->text(), memo)) {
        // Refused where it is typed: the record could not be written.
        QTextCursor c = m_memo->textCursor();
        // Moves the cursor back by as much as the text grew. With 100 accepted characters and 3
        // typed at position 40, the cursor is at 43 and the text has 103, so it returns to 43 - 3
        // = 40. The clamp below keeps odd cases, such as a replaced selection, inside the restored
        // text.
        const int pos = c.position() - int(m_memo->toPlainText().size() - m_memoAccepted.size());
        m_filling = true;
        m_memo->setPlainText(m_memoAccepted);
        c = m_memo->textCursor();
        c.setPosition(std::clamp(pos, 0, int(m_memoAccepted.size())));
        m_memo->setTextCursor(c);
        m_filling = false;
        // The message comes last, when text and cursor are restored and m_filling is down again,
        // so events handled while it is open meet a consistent window.
        asker().error(nlText(1420));
        return;
    }
    // This becomes the text that a later refusal returns to.
    m_memoAccepted = m_memo->toPlainText();
    storeTyped("Povel", memo);
}

QString TFormNamedList::saveAsName(const QString& chosen, const QString& extension)
{
    return withExtension(chosen, extension);
}

void TFormNamedList::MenuSmazatJedenClick()
{
    deleteCurrent();
}

void TFormNamedList::MenuSmazatVseClick()
{
    Table& t = table();
    if (busy() || !t.isOpen())
        return;
    // Guarded like the menu item: traces refer to stops, routes to destinations.
    if (tracesRefer())
        return;
    // Asked after the refusals above, so the user is not questioned about something that cannot be
    // done. Answering no leaves the modified flag as it was.
    if (!asker().confirm(nlText(info(m_kind).deleteAllQuestion)))
        return;
    t.emptyTable();
    m_dm.modified = true;
}

void TFormNamedList::MenuVlozitClick()
{
    insertAfterCurrent();
}

void TFormNamedList::MenuVymazPovelyClick(int scope)
{
    // An edit still open is finished first; if it cannot be, nothing is deleted.
    if (busy() || !endPendingEdit())
        return;
    // The error is shown here because an exception must not travel out of a slot into Qt's event
    // loop.
    try {
        deleteNamedListCommands(m_dm, m_id, scope);
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

// Reads with the commands selector of the kind, selStopCommands for stops for instance, where the
// Read and Add commands of the File menu use the selector from fileCommands.
void TFormNamedList::MenuNacistPovelyClick()
{
    if (busy())
        return;
    const KindInfo& k = info(m_kind);
    QString file;
    int filter = 0;
    if (!endPendingEdit())
        return;
    // The file dialog is a hook: without one, or when the user cancels, the command ends before
    // anything is changed. With a single filter the chosen entry carries no information and is not
    // looked at again.
    if (!chooseOpenFile || !chooseOpenFile(q(k.commandsTitle) + " - " + q(235), {q(190) + " (*.zpd *.zpf)"}, file,
                                           filter))
        return;
    // readDatabaseFile is passed no file name, so the choice has to be in the data module before
    // run starts.
    m_dm.fileName = file;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    // Locking the memo also stops the listener from opening the number box while the read moves
    // through the table.
    SetDataReadOnly(true);
    bool read = false;
    // The result comes back through a reference to a local, so run must have called the function
    // by the time it returns; the test of read below counts on that.
    run(k.commandsSelector, [this, &read](int s) { read = readDatabaseFile(m_dm, s); });
    SetDataReadOnly(false);
    if (read)
        m_dm.modified = true;
}

void TFormNamedList::SpeedButton1Click()
{
    // Destinations have a second flag in the data module that must follow the order; the other
    // kinds have nothing to add.
    sortButtonClicked([this](bool byNumber) {
        if (m_kind == Kind::Destinations)
            m_dm.destinationsByNumber = byNumber;
    });
}

void TFormNamedList::updateMenus()
{
    const bool b = busy();
    const bool lines = !usedByRoutes();
    // One call does two things: it sets the file items and returns the flag that also blocks
    // Delete all.
    const bool traces = enableFileItems();
    const bool hasRecords = table().isOpen() && !table().isEmpty();
    // Despite its name, lines is true for extra information and announcements too. Standing first,
    // it keeps recordInUse from being asked about kinds it has no check for.
    m_smazatJeden->setEnabled(!b && (lines || !recordInUse()));
    m_smazatVse->setEnabled(!b && !traces);
    m_vlozit->setEnabled(!b);
    m_vymazPovely->setEnabled(!b && hasRecords);
    m_vymazVsechnyPovely->setEnabled(!b && hasRecords);
    m_nacistPovely->setEnabled(!b && hasRecords);
    // With no ddeLinked hook the link counts as down and the editor items stay disabled.
    const bool dde = m_services.ddeLinked && m_services.ddeLinked();
    if (m_editorMenu)
        m_editorMenu->setEnabled(!b && dde);
    if (m_pridatPovelyMenu)
        m_pridatPovelyMenu->setEnabled(!b && dde);
}

void TFormNamedList::activated()
{
    // The key stays empty while a record is being edited, so coming back to the window does not
    // pull the user away from it. A result of 0 or less also means there is nothing to follow, but
    // the refresh below still runs.
    std::optional<int> key;
    if (usedByRoutes() && m_services.followRoutes && table().isOpen() && !table().isEditing())
        if (const int k = m_services.followRoutes(); k > 0)
            key = k;
    followAndRefresh("Ide", key);
    SetDataReadOnly(false);
}

// The hooks hold the main window and its data module by reference. The windows are children of the
// main window, so they do not outlive it in normal use.
void createNamedListWindows(TFormDKezo& main)
{
    TDataMod& dm = main.dataMod();
    TFormNamedList::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    services.ddeLinked = [&main] { return main.ddeLinked; };
    services.callPanelEditor = [&main](int code, int number) { return main.callPanelEditor(code, number); };
    // Takes the services by value, so each window gets its own search connection with its own
    // group: 3 for lines, 0 for stops, 1 for destinations, 4 for extra information, 9 for
    // announcements.
    auto searching = [&main](TFormNamedList::Services s, int group) {
        connectSearch(s, main, group);
        return s;
    };
    main.registerTableWindow(QStringLiteral("MenuLinky"), new TFormLINKA(dm, searching(services, 3), &main));
    // Stops and destinations follow the routes window (the stop of its trace row, the destination of its route)
    // while it is shown and the search dialog is not.
    auto visible = [&main](const char* name) {
        // Looked up by name at each call, so the routes and search windows may be created later
        // than these; one that does not exist counts as not visible.
        QWidget* w = main.findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisible();
    };
    // followRoutes is set on copies, which leaves the hook empty for the windows that follow
    // nothing.
    TFormNamedList::Services stopServices = services;
    stopServices.followRoutes = [&dm, visible] {
        if (!visible("FormSmer") || visible("FormHledej") || !dm.TableTrasy.isOpen() || dm.TableTrasy.isEmpty())
            return 0;
        return dm.TableTrasy.intValue("Idezast");
    };
    TFormNamedList::Services destinationServices = services;
    destinationServices.followRoutes = [&dm, visible] {
        if (!visible("FormSmer") || visible("FormHledej") || !dm.TableSmery.isOpen() || dm.TableSmery.isEmpty())
            return 0;
        return dm.TableSmery.intValue("Idecil");
    };
    main.registerTableWindow(QStringLiteral("MenuZastavky"), new TFormZast(dm, searching(stopServices, 0), &main));
    main.registerTableWindow(QStringLiteral("MenuCile"), new TFormCil(dm, searching(destinationServices, 1), &main));
    main.registerTableWindow(QStringLiteral("MenuMimInfo"), new TFormMimInfo(dm, searching(services, 4), &main));
    main.registerTableWindow(QStringLiteral("MenuHlasRev"), new TFormHlasRev(dm, searching(services, 9), &main));
    setDestinationDigitsListener(dm, [&main](int digits) { main.cilDigits = digits; });
}
