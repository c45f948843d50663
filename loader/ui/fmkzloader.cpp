/*
 * Runs the main window: user events change the state in m_s, largely through the functions of
 * kzloader, and the render methods redraw rows, selection frame and status bar from it. Link work
 * goes through m_backend, which useRealLink points at a LinkBackend and which falls back to
 * m_noPort. Message boxes pass through small adapters that hide the wait and progress windows
 * meanwhile. Combo boxes are refilled with their signals blocked, since their handlers would
 * change the state again. The constructor must fill m_s and build menus, rows and status bar
 * before the first ShowRows.
 */
#include "loader/ui/fmkzloader.h"

#include "common/ui/messages.h"
#include "common/ui/settings.h"
#include "loader/core/flashload.h"
#include "loader/core/kzsettings.h"
#include "loader/core/loaderlink.h"
#include "loader/core/statuslink.h"
#include "loader/ui/fmdialogibis.h"
#include "loader/ui/fmlsi.h"
#include "loader/ui/fmmazani.h"
#include "loader/ui/fmnahravani.h"
#include "loader/ui/fmpolozka.h"
#include "loader/ui/fmstatus.h"
#include "loader/ui/fmzarizeni.h"
#include "loader/ui/linkwindows.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

using namespace kzloader;

namespace {
// Backgrounds renderRow gives the shapes for ShapeColour Blue, Green and Grey.
const QColor BusColour(168, 211, 255);
const QColor LocalColour(213, 255, 213);
const QColor OffColour(192, 192, 192);
// Shared by the painting of the cells and by statusBarPressed, which turns a mouse position back
// into an address; both must use the same width.
constexpr int CellWidth = 20;
} // namespace

// The status bar: 16 owner-drawn cells for the addresses 0-F and the selected address.
class KZStatusBar : public QStatusBar {
public:
    KZStatusBar(TfmKZLoader& main) : QStatusBar(&main), m_main(main)
    {
        setObjectName(QStringLiteral("StatusBar1"));
        setSizeGripEnabled(false);
        setMinimumHeight(22);
    }
    // Address drawn as being selected, -1 for none. Setting it draws nothing: drawCell repaints
    // afterwards.
    int selecting = -1;
    // Text right of the cells; it appears with the next repaint of the bar.
    QString addressText;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // QStatusBar's own painting is not called, so texts given to showMessage() would not
        // appear.
        QPainter p(this);
        const LoaderState& s = m_main.state();
        QFont normal = font();
        QFont bold = font();
        bold.setBold(true);
        for (int i = 0; i < LocalAddress; ++i) {
            // One pixel is left free between neighbours: cell 3 starts at x 60 and is 19 pixels
            // wide, cell 4 starts at 80.
            const QRect cell(i * CellWidth, 1, CellWidth - 1, height() - 2);
            QColor fill = palette().color(QPalette::Button);
            p.setFont(normal);
            // The selecting colour goes before the yellow of a present device, so a scan stays
            // visible on addresses already found.
            if (i == selecting) {
                fill = QColor(0, 0, 255);
            } else if (s.t.Periferie[i].Pritomen) {
                fill = QColor(255, 255, 0);
                p.setFont(bold);
            }
            p.fillRect(cell, fill);
            p.setPen(palette().color(QPalette::Mid));
            // QPainter draws the right and bottom edge of an outline one pixel outside the
            // rectangle, hence the smaller one.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            p.setPen(i == selecting ? Qt::white : palette().color(QPalette::ButtonText));
            p.drawText(cell.adjusted(4, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, AddressHex(i));
        }
        p.setFont(normal);
        p.setPen(palette().color(QPalette::WindowText));
        // Starts behind the last cell: 16 cells of 20 pixels and a gap of 6 give x 326.
        p.drawText(QRect(LocalAddress * CellWidth + 6, 0, width() - LocalAddress * CellWidth - 6, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, addressText);
    }
    // The popup was opened by the mouse press already.
    void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The x goes in the bar's own coordinates, for finding the cell, and the global point is
        // where the popup opens.
        m_main.statusBarPressed(e->button(), int(e->position().x()), e->globalPosition().toPoint());
    }

private:
    TfmKZLoader& m_main;
};

// The wait and progress windows stay on top of the others: while a message box is up they step aside, and
// they come back for the rest of the operation when it is answered.
class MessageAside {
public:
    explicit MessageAside(TfmKZLoader& main) : m_main(main)
    {
        // What was visible is remembered, so a window that was not up before the message does not
        // appear after it. A nested object finds both hidden and leaves the restoring to the outer
        // one.
        m_wait = main.waitWindow() && main.waitWindow()->isVisible();
        m_progress = main.progressWindow() && main.progressWindow()->isVisible();
        if (m_wait)
            main.waitWindow()->hide();
        if (m_progress)
            main.progressWindow()->hide();
    }
    ~MessageAside()
    {
        // SetInfoText is also how showWait puts the window up; given its own current text, it
        // brings the window back unchanged.
        if (m_wait)
            m_main.waitWindow()->SetInfoText(m_main.waitWindow()->label()->text());
        if (m_progress)
            m_main.progressWindow()->reappear();
    }
    // A copy would bring the windows back a second time, possibly while a box is still up.
    MessageAside(const MessageAside&) = delete;
    MessageAside& operator=(const MessageAside&) = delete;

private:
    TfmKZLoader& m_main;
    bool m_wait = false;
    bool m_progress = false;
};

class WindowAsker : public kezo::Asker {
public:
    explicit WindowAsker(TfmKZLoader& main) : m_main(main) {}
    kezo::Reply ask(std::string_view text, kezo::Buttons buttons, kezo::Severity severity) override
    {
        // Lives until the reply is there, so the windows come back after the answer and not
        // before.
        const MessageAside aside(m_main);
        // The asker is looked up at the time of the question, so a change by setAsker holds from
        // the next one.
        return m_main.boxAsker().ask(text, buttons, severity);
    }
    kezo::OverwriteReply askOverwrite(std::string_view text) override
    {
        const MessageAside aside(m_main);
        return m_main.boxAsker().askOverwrite(text);
    }

private:
    TfmKZLoader& m_main;
};

// The link's message boxes: through the window's asker, captioned by the link where it says so.
class WindowPrompts : public kezo::loader::Prompts {
public:
    explicit WindowPrompts(TfmKZLoader& main) : m_main(main) {}
    kezo::Reply show(const kezo::loader::Prompt& p) override
    {
        // The caption can be shown while the window uses its own message boxes. With another asker
        // set, the prompt goes there as text, buttons and severity, without the caption.
        if (!p.caption.empty() && m_main.usesMessageBoxes()) {
            // This path goes round WindowAsker, so it has to move the windows aside itself.
            const MessageAside aside(m_main);
            return kezo::showMessage(m_main.messageParent(), QString::fromStdString(p.caption), p.text, p.buttons,
                                     p.severity);
        }
        return m_main.asker().ask(p.text, p.buttons, p.severity);
    }

private:
    TfmKZLoader& m_main;
};

// One user command on the link (see LoaderBackend::beginCommand).
class LinkCommand {
public:
    // Tied to the scope, so that early returns end the command too. Commands nest, as when
    // searchWithScanOn calls SearchDevices, so beginCommand and endCommand must cope with inner
    // pairs. The reference also makes the end go to the backend that got the beginning, even if
    // m_backend changes meanwhile.
    explicit LinkCommand(LoaderBackend& backend) : m_backend(backend) { m_backend.beginCommand(); }
    ~LinkCommand() { m_backend.endCommand(); }
    LinkCommand(const LinkCommand&) = delete;
    LinkCommand& operator=(const LinkCommand&) = delete;

private:
    LoaderBackend& m_backend;
};

// The flash layer keeps one Choices; this one follows the window's current choice.
class ChoicesProxy : public kezo::loader::Choices {
public:
    explicit ChoicesProxy(TfmKZLoader& main) : m_main(main) {}
    int chooseDatabase(std::string_view caption, const std::vector<kezo::loader::DatabaseEntry>& entries,
                       bool appendEnabled) override
    {
        return m_main.choices().chooseDatabase(caption, entries, appendEnabled);
    }
    bool chooseRestart(std::string_view caption, int& choice) override
    {
        return m_main.choices().chooseRestart(caption, choice);
    }

private:
    TfmKZLoader& m_main;
};

TfmKZLoader::TfmKZLoader(QWidget* parent) : TfmKZLoader(Options{}, parent) {}

TfmKZLoader::TfmKZLoader(const Options& options, QWidget* parent) : QMainWindow(parent), m_options(options)
{
    // FormCreate
    setObjectName(QStringLiteral("fmKZLoader"));
    setWindowTitle(options.title);
    setMinimumSize(520, 405);
    resize(640, 470);
    // The edition follows from the title text; the link and the device list editor get it from
    // m_s.zeb later.
    m_s.zeb = IsZebEdition(options.title);
    m_ownAsker = std::make_unique<kezo::MessageBoxAsker>(options.title, this);
    // m_ownAsker is kept even while another asker is set: setAsker(nullptr) returns to it and
    // usesMessageBoxes compares with it.
    m_asker = m_ownAsker.get();
    m_windowAsker = std::make_unique<WindowAsker>(*this);

    if (options.settingsFile.isEmpty())
        m_settings = kezo::programSettings(QStringLiteral("KZLoader"));
    else
        m_settings = std::make_unique<QSettings>(options.settingsFile, QSettings::IniFormat);
    // Must come before the rows and menus are brought up to date below, which show what was read
    // here.
    ReadSettings(*m_settings, m_s.settings, m_s.t);

    // Fixed once at the start, so a later change of the current folder does not move the paths
    // built from it.
    m_startFolder = QDir::cleanPath(options.startFolder.isEmpty() ? QDir::currentPath() : options.startFolder);
    {
        // A read-only device list would refuse the editor's save; errors here are of no consequence.
        QFile list(QDir(m_startFolder).filePath(QStringLiteral("Zarizeni_cz.txt")));
        if (list.exists() && !(list.permissions() & QFileDevice::WriteOwner))
            list.setPermissions(list.permissions() | QFileDevice::WriteOwner);
    }

    buildMenus();
    buildRows();
    // ShowRows below ends in renderSelection, which writes to m_status, so the bar has to exist by
    // then.
    m_status = new KZStatusBar(*this);
    setStatusBar(m_status);
    m_wait = new TfmInfo(this);
    connect(m_wait, &TfmInfo::stopPressed, this, [this] { stopTest(); });
    m_ibis = new TfmDialogIbis(this);
    // Esc ends a running panel test wherever the focus is.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { stopTest(); });
    m_escape->setContext(Qt::WindowShortcut);
    // Enabled by iTestClick and disabled when the test ends. Left on, it would take Esc from the
    // window's other widgets.
    m_escape->setEnabled(false);
    m_progress = new TfmProgress(this);
    // Both dialogs are children of the window. Qt deletes children after the window's members are
    // gone, so they outlive the object that refers to them.
    m_ownChoices = std::make_unique<kezo::loader::DialogChoices>(*new TfmSeznam(this), *new TfmRestart(this));
    m_choices = m_ownChoices.get();
    // The default way to pick the file. It is called at the moment of reading, so a caller can
    // replace it after construction as well.
    chooseFlashImagePath = [this] {
        return QFileDialog::getSaveFileName(this, windowTitle(), QDir(m_startFolder).filePath(QStringLiteral("ObrazFlash.dat")));
    };
    m_prompts = std::make_unique<WindowPrompts>(*this);
    m_polozka = new TfmPolozka(*this);
    m_nahravani = new TfmNahravani(*this);
    m_mazani = new TfmMazani(*this);
    m_progress->setDialogsToRepaint(m_mazani, m_nahravani);

    // FormShow
    m_iScan->setChecked(m_s.settings.ScanIBISAdresy);
    // A stored port outside 1 to 8 leaves the COM items unchecked. setChecked() does not emit
    // triggered, so iCOMClick and its search do not run from here.
    if (m_s.settings.ComPort >= 1 && m_s.settings.ComPort <= 8)
        m_com[m_s.settings.ComPort]->setChecked(true);
    // The types must be in the boxes first, because setModelText, called by ShowRows, looks the
    // row's name up among them.
    loadModelItems();
    ShowRows();
    EnableMenus();
}

TfmKZLoader::~TfmKZLoader()
{
    // m_link is destroyed with the members; whatever still goes through m_backend while the window
    // is taken down must not reach it.
    m_backend = &m_noPort;
}

void TfmKZLoader::setChoices(kezo::loader::Choices* choices)
{
    // A null pointer brings back the window's own dialogs. The object is not owned and has to live
    // as long as it is set.
    m_choices = choices ? choices : m_ownChoices.get();
}

bool TfmKZLoader::usesMessageBoxes() const
{
    return m_asker == static_cast<kezo::Asker*>(m_ownAsker.get());
}

kezo::loader::Progress& TfmKZLoader::progress()
{
    return *m_progress;
}

LinkBackend& TfmKZLoader::useRealLink(std::function<QString(int)> portPath, kezo::loader::Sleeper* sleeper)
{
    // The order matters when this is called a second time: the backend is taken out of use and the
    // flash loader, which was built on the old link, is dropped before that link is replaced.
    m_backend = &m_noPort;
    m_flash.reset();
    m_link = std::make_unique<LinkBackend>(m_s.t, *m_prompts, *m_progress, sleeper ? *sleeper : m_sleeper);
    m_link->link().zebEdition = m_s.zeb;
    m_link->link().ComPort = m_s.settings.ComPort;
    // Without a resolver the port object keeps the one it has.
    if (portPath)
        m_link->com().setPathResolver(std::move(portPath));
    // The proxy refers to the window and not to a link, so one object serves later calls too.
    if (!m_choicesProxy)
        m_choicesProxy = std::make_unique<ChoicesProxy>(*this);
    m_flash = std::make_unique<kezo::loader::FlashLoader>(m_link->link(), *m_choicesProxy);
    // The handlers below keep this bare pointer. Whoever replaces m_flash must also replace the
    // handlers in m_link, as this method does.
    kezo::loader::FlashLoader* flash = m_flash.get();
    m_link->flash.loadFile = [flash](int a, const QString& path, FileWhat what) {
        return int(flash->loadFileIntoPanel(a, path, int(what)));
    };
    m_link->flash.erase = [flash](int a, int memory) { return int(flash->erasePanelFlash(a, memory)); };
    m_link->flash.readFlash = [this, flash](int a) {
        const QString path = chooseFlashImagePath ? chooseFlashImagePath() : QString();
        // A cancelled file dialog gives an empty path and the result 0, which iPrecistFlashClick
        // takes as no error, so no message follows.
        return path.isEmpty() ? 0 : int(flash->readFlashImage(a, path));
    };
    m_link->flash.memoryInfo = [flash] { flash->showMemoryInfo(); };
    // Moves the IBIS dialog over as well; otherwise it would go on using the link replaced above.
    m_ibis->setLink(&m_link->link(), m_prompts.get());
    // Comes last, so that commands find the backend with its flash handlers in place.
    m_backend = m_link.get();
    return *m_link;
}

void TfmKZLoader::useDeviceList(const QString& userPath, const QString& programPath)
{
    // A second call replaces the editor, and deleting a null pointer does nothing the first time.
    delete m_zarizeni;
    m_zarizeni = new TfmZarizeni(asker(), userPath, programPath, m_s.zeb, this);
    setDeviceList(m_zarizeni->entries());
}

void TfmKZLoader::setBackend(LoaderBackend* backend)
{
    // Null means m_noPort, so the link commands can use m_backend without checking it. Another
    // backend also keeps iLSIClick from opening its window, which needs m_link.
    m_backend = backend ? backend : &m_noPort;
}

void TfmKZLoader::setAsker(kezo::Asker* asker)
{
    m_asker = asker ? asker : m_ownAsker.get();
}

kezo::Asker& TfmKZLoader::boxAsker()
{
    if (usesMessageBoxes())
        m_ownAsker->setParent(messageParent());
    return *m_asker;
}

QWidget* TfmKZLoader::messageParent()
{
    // A modal dialog goes first: a box under another parent could end up behind it.
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    // The wait and progress windows are hidden while a message is up and a menu closes by itself,
    // so none of them can carry the box; the main window does.
    if (!w || !w->isVisible() || w == m_wait || w == m_progress || qobject_cast<QMenu*>(w))
        return this;
    return w;
}

void TfmKZLoader::setDeviceList(std::vector<DeviceListEntry> list)
{
    m_s.deviceList = std::move(list);
    loadModelItems();
    // Sends the row's present name through zarChange as if it had been typed, so that the row and
    // its hint follow the new list.
    for (int r = 1; r <= RowCount; ++r)
        zarChange(r, m_s.shownName(r));
}

void TfmKZLoader::buildMenus()
{
    QMenuBar* bar = menuBar();
    // Takes a QWidget because the menu bar and the menus both accept actions that way. The action
    // belongs to the window, and the slot runs in the window's context.
    auto action = [this](QWidget* menu, const QString& text, const char* name, auto slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        menu->addAction(a);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(bar, QStringLiteral("&Zařízení"), "iZarizeni", [this] {
        // There is no editor until useDeviceList has been called.
        if (!m_zarizeni)
            return;
        m_zarizeni->exec();
        // The entries are taken over however the dialog was closed.
        setDeviceList(m_zarizeni->entries());
    });
    m_iStatus = action(bar, QStringLiteral("&Status"), "iStatus", [this] { iStatusClick(); });
    m_iNahravani = action(bar, QStringLiteral("&Nahrávání"), "iNahravani", [this] { iNahravaniClick(); });
    m_iMazani = action(bar, QStringLiteral("&Mazání"), "iMazani", [this] { iMazaniClick(); });
    m_iIBIS = action(bar, QStringLiteral("&IBIS"), "iIBIS", [this] { iIBISClick(); });
    action(bar, QStringLiteral("&LSI"), "iLSI", [this] { iLSIClick(); });

    QMenu* tools = bar->addMenu(QStringLiteral("Nás&troje"));
    tools->setObjectName(QStringLiteral("iNastroje"));
    action(tools, QStringLiteral("&Vyhledat zařízení"), "iSearchDevices", [this] { searchWithScanOn(); });
    tools->addSeparator();
    m_iTest = action(tools, QStringLiteral("&Test"), "iTest", [this] { iTestClick(); });
    action(tools, QStringLiteral("&Přečíst Flash"), "iPrecistFlash", [this] { iPrecistFlashClick(); });

    QMenu* config = bar->addMenu(QStringLiteral("&Konfigurace"));
    config->setObjectName(QStringLiteral("iKonfigurace"));
    QMenu* com = config->addMenu(QStringLiteral("&COM"));
    com->setObjectName(QStringLiteral("iCOM"));
    // An action group is exclusive by default, so checking one port unchecks the former one.
    auto* group = new QActionGroup(this);
    for (int n = 1; n <= 8; ++n) {
        QAction* a = com->addAction(QStringLiteral("COM%1").arg(n));
        a->setObjectName(QStringLiteral("iCOM%1").arg(n));
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { iCOMClick(n); });
        m_com[n] = a;
    }
    m_iScan = action(config, QStringLiteral("&Skenovat IBIS adresy"), "iScanIBISAdresy", [this] {
        // Qt has already flipped the check mark when triggered arrives. Setting it again from the
        // flipped setting keeps the two equal, with the setting deciding.
        m_s.settings.ScanIBISAdresy = !m_s.settings.ScanIBISAdresy;
        m_iScan->setChecked(m_s.settings.ScanIBISAdresy);
    });
    m_iScan->setCheckable(true);

    QMenu* help = bar->addMenu(QStringLiteral("Ná&pověda"));
    help->setObjectName(QStringLiteral("iNapoveda"));
    QAction* helpItem = help->addAction(QStringLiteral("&Nápověda"));
    helpItem->setObjectName(QStringLiteral("iHelp"));
    helpItem->setEnabled(false);
    help->addSeparator();
    action(help, QStringLiteral("&O Programu"), "iOProgramu", [this] { iOProgramuClick(); });

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    action(m_popup, QStringLiteral("&Vyhledat zařízení"), "pSearchDevices", [this] { searchWithScanOn(); });
    m_popup->addSeparator();
    m_pTest = action(m_popup, QStringLiteral("&Test"), "pTest", [this] { iTestClick(); });
    m_pTest->setEnabled(false);
    // statusBarPressed sets the flag before it opens the popup, and it counts for that one
    // opening. A popup opened elsewhere in the window has no cell under it, so Test is disabled.
    connect(m_popup, &QMenu::aboutToShow, this, [this] {
        if (!m_popupFromStatusBar)
            m_pTest->setEnabled(false);
        m_popupFromStatusBar = false;
    });
}

void TfmKZLoader::buildRows()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(central);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    auto heading = [&](const QString& text, int col) {
        auto* l = new QLabel(text, central);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        grid->addWidget(l, 0, col);
    };
    heading(QStringLiteral("Typ zařízení"), 1);
    heading(QStringLiteral("Adresa IBIS"), 2);
    heading(QStringLiteral("Datový soubor"), 3);

    const QStringList digits{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"};
    // Row numbers run from 1, as in m_s, and equal the grid row, since grid row 0 holds the
    // headings.
    for (int r = 1; r <= RowCount; ++r) {
        Row& row = m_rows[r];
        // Spans the five columns and is created before the row's other widgets. Later siblings lie
        // on top, so the frame becomes their background and receives the clicks that miss them.
        row.shape = new QFrame(central);
        row.shape->setObjectName(QStringLiteral("Shape%1").arg(r));
        row.shape->setProperty("tag", r);
        row.shape->installEventFilter(this);
        grid->addWidget(row.shape, r, 0, 1, 5);

        row.cb = new QCheckBox(central);
        row.cb->setObjectName(QStringLiteral("cb%1").arg(r));
        // clicked comes from the user alone; toggled would also fire when renderRow sets the box.
        connect(row.cb, &QCheckBox::clicked, this, [this, r] { cbClick(r); });
        grid->addWidget(row.cb, r, 0, Qt::AlignCenter);

        row.zar = new QComboBox(central);
        row.zar->setObjectName(QStringLiteral("zar%1").arg(r));
        row.zar->setEditable(true);
        row.zar->setInsertPolicy(QComboBox::NoInsert);
        row.zar->setMinimumWidth(130);
        row.zar->installEventFilter(this);
        // This signal also fires for changes made by the program, so code that fills the box has
        // to block it, as loadModelItems and setModelText do.
        connect(row.zar, &QComboBox::currentTextChanged, this, [this, r](const QString& t) { zarChange(r, t); });
        grid->addWidget(row.zar, r, 1);

        row.adr = new QComboBox(central);
        row.adr->setObjectName(QStringLiteral("adr%1").arg(r));
        row.adr->setEditable(true);
        row.adr->setInsertPolicy(QComboBox::NoInsert);
        // The full set of digits stands until a search on an active port replaces it with the
        // addresses found.
        row.adr->addItems(digits);
        // Only the user's typing and picks count as a change: no completion that would put in an item the user
        // did not type, and no second run when the box loses focus to the duplicate-address message.
        row.adr->setCompleter(nullptr);
        connect(row.adr->lineEdit(), &QLineEdit::textEdited, this, [this, r](const QString& t) { adrChange(r, t); });
        // Picking what the box already shows is no change. With "5" shown, picking "5" does
        // nothing and picking "7" calls adrChange; setAddressText keeps the property up to date.
        connect(row.adr, &QComboBox::textActivated, this, [this, r](const QString& t) {
            if (t != m_rows[r].adr->property("shown").toString())
                adrChange(r, t);
        });
        grid->addWidget(row.adr, r, 2);

        row.lbSoubor = new QLabel(central);
        row.lbSoubor->setObjectName(QStringLiteral("lbSoubor%1").arg(r));
        row.lbSoubor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.lbSoubor->setCursor(Qt::PointingHandCursor);
        row.lbSoubor->setMinimumWidth(200);
        row.lbSoubor->setTextFormat(Qt::PlainText);
        row.lbSoubor->installEventFilter(this);
        grid->addWidget(row.lbSoubor, r, 3);

        row.buSoubor = new QPushButton(QStringLiteral("..."), central);
        row.buSoubor->setObjectName(QStringLiteral("buSoubor%1").arg(r));
        row.buSoubor->setMaximumWidth(28);
        connect(row.buSoubor, &QPushButton::clicked, this, [this, r] { buSouborClick(r); });
        grid->addWidget(row.buSoubor, r, 4);
    }
    // Hints of the rows stay up for 20 s.
    for (QWidget* w : central->findChildren<QWidget*>())
        w->setToolTipDuration(20000);
    // Extra width goes to the file names and extra height below the last row, so the rows stay
    // together at the top.
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(RowCount + 1, 1);

    m_selShape = new QFrame(central);
    m_selShape->setObjectName(QStringLiteral("selShape"));
    m_selShape->setStyleSheet(QStringLiteral("#selShape { border: 2px solid red; background: transparent; }"));
    // The frame lies over the selected row, so clicks must pass through it to the widgets
    // underneath. It is in no layout; renderSelection places it.
    m_selShape->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selShape->hide();
    setCentralWidget(central);
}

void TfmKZLoader::loadModelItems()
{
    const QStringList types = m_s.deviceTypes();
    for (int r = 1; r <= RowCount; ++r) {
        QComboBox* zar = m_rows[r].zar;
        // Clearing the list would otherwise emit an empty text, and zarChange would take it for
        // the row's new type.
        const QSignalBlocker block(zar);
        const QString text = zar->currentText();
        zar->clear();
        zar->addItems(types);
        // Adding items to an empty box selects the first one. The selection is taken back and the
        // former text restored, even if the new list does not have it.
        zar->setCurrentIndex(-1);
        zar->setEditText(text);
    }
}

void TfmKZLoader::setModelText(int r)
{
    QComboBox* zar = m_rows[r].zar;
    const QSignalBlocker block(zar);
    const QString& name = m_s.shownName(r);
    // A name missing from the list gives index -1; the text set next shows it all the same.
    zar->setCurrentIndex(zar->findText(name));
    zar->setEditText(name);
    zar->setToolTip(m_s.specOf(name));
}

void TfmKZLoader::ShowRowAddress(int r)
{
    const TPolozka& p = m_s.t.row(r);
    QComboBox* adr = m_rows[r].adr;
    // An address below LocalAddress is on the bus and is shown. LocalAddress itself has no bus
    // address, so the box is empty and locked. Anything higher counts as not set: empty, but open
    // for typing while the row is on.
    if (p.Adresa < LocalAddress) {
        adr->setEnabled(p.Zapnuto);
        setAddressText(r, AddressHex(p.Adresa));
    } else if (p.Adresa == LocalAddress) {
        adr->setEnabled(false);
        setAddressText(r, QString());
    } else {
        adr->setEnabled(p.Zapnuto);
        setAddressText(r, QString());
    }
}

void TfmKZLoader::setAddressText(int r, const QString& text)
{
    QComboBox* adr = m_rows[r].adr;
    const QSignalBlocker block(adr);
    // The current item follows the text, so that leaving the box does not pick an item again.
    adr->setCurrentIndex(adr->findText(text));
    adr->setEditText(text);
    // Read by the textActivated handler in buildRows to tell a new pick from the text already
    // there.
    adr->setProperty("shown", text);
}

void TfmKZLoader::ShowRowFiles(int r)
{
    // More than display: empty paths are replaced by NoFile in the row itself, so code that runs
    // later meets NoFile there instead of an empty string.
    TPolozka& p = m_s.t.row(r);
    for (QString* path : {&p.ssKonfigurace, &p.ssData, &p.ssProgram})
        if (path->isEmpty())
            *path = NoFile;
    QLabel* l = m_rows[r].lbSoubor;
    l->setText(p.ssKonfigurace + QLatin1Char('|') + p.ssData + QLatin1Char('|') + p.ssProgram);
    l->setToolTip(QStringLiteral("Konfigurace: ") + p.ssKonfigurace + QStringLiteral("\r\nData: ") + p.ssData
                  + QStringLiteral("\r\nProgram: ") + p.ssProgram);
}

void TfmKZLoader::renderRow(int r)
{
    const TPolozka& p = m_s.t.row(r);
    Row& row = m_rows[r];
    {
        const QSignalBlocker block(row.cb);
        row.cb->setChecked(p.Zapnuto);
    }
    const bool on = p.Zapnuto;
    row.zar->setEnabled(on);
    row.lbSoubor->setEnabled(on);
    row.buSoubor->setEnabled(on);
    QString css;
    switch (m_s.shapes[r]) {
    case ShapeColour::None: css = QStringLiteral("background: transparent; border: none;"); break;
    case ShapeColour::Blue: css = QStringLiteral("background: %1;").arg(BusColour.name()); break;
    case ShapeColour::Green: css = QStringLiteral("background: %1;").arg(LocalColour.name()); break;
    case ShapeColour::Grey: css = QStringLiteral("background: %1;").arg(OffColour.name()); break;
    }
    // The selector names the shape, so the colour is not inherited by other widgets. Doubled per
    // cent signs are not needed, as the numbered places are filled one after the other.
    row.shape->setStyleSheet(QStringLiteral("#Shape%1 { %2 border-radius: 8px; }").arg(r).arg(css));
    row.shape->setProperty("colour", int(m_s.shapes[r]));
    // The address box is left to this call, because whether it is enabled depends on the address
    // as well as on Zapnuto.
    ShowRowAddress(r);
}

void TfmKZLoader::renderSelection()
{
    if (m_s.SelectedRow >= 1 && m_s.SelectedRow <= RowCount) {
        // Brings pending layout changes into effect first; otherwise the frame would be placed by
        // an outdated geometry, for instance before the window is first shown.
        if (centralWidget() && centralWidget()->layout())
            centralWidget()->layout()->activate();
        // Two pixels larger on each side: a shape at 10, 20 of 100 by 30 gets a frame at 8, 18 of
        // 104 by 34.
        m_selShape->setGeometry(m_rows[m_s.SelectedRow].shape->geometry().adjusted(-2, -2, 2, 2));
        m_selShape->show();
        m_selShape->raise();
        m_status->addressText = AddressPanelText(m_s.CurrentAddress);
    } else {
        m_selShape->hide();
    }
    m_status->update();
}

void TfmKZLoader::renderRows()
{
    for (int r = 1; r <= RowCount; ++r)
        renderRow(r);
    renderSelection();
}

void TfmKZLoader::ShowRows()
{
    for (int r = 1; r <= RowCount; ++r) {
        ShowRowFiles(r);
        setModelText(r);
    }
    // Works on m_s, so the names are put up again from it afterwards and the drawing comes last.
    ShowRowsLogic(m_s);
    for (int r = 1; r <= RowCount; ++r)
        setModelText(r);
    renderRows();
}

void TfmKZLoader::EnableMenus()
{
    // The namespace is needed: the member of the same name hides the function, which decides the
    // menu states from m_s.
    const MenuState m = kzloader::EnableMenus(m_s);
    m_iStatus->setEnabled(m.status);
    m_iNahravani->setEnabled(m.nahravani);
    m_iMazani->setEnabled(m.mazani);
    m_iIBIS->setEnabled(m.ibis);
    m_iTest->setEnabled(m.testMenu);
}

void TfmKZLoader::cbClick(int r)
{
    CheckRow(m_s, r, m_rows[r].cb->isChecked());
    renderRows();
    EnableMenus();
}

void TfmKZLoader::zarChange(int r, const QString& text)
{
    // The box is not rewritten here, since the user may be in the middle of a name; its hint and
    // the drawing of the rows follow the text.
    ChangeModel(m_s, r, text);
    m_rows[r].zar->setToolTip(m_s.specOf(text));
    renderRows();
}

void TfmKZLoader::adrChange(int r, const QString& text)
{
    // The duplicate-address message takes the focus from the box, and the box then "picks" the typed text as
    // an item: that is the same entry, not a second one.
    if (m_inAddressChange)
        return;
    // The message box inside ChangeAddress runs its own event loop, so the box's signals can
    // arrive before the call returns. They are turned away while this is set.
    m_inAddressChange = true;
    const QString shown = ChangeAddress(m_s, r, text, asker());
    m_inAddressChange = false;
    setAddressText(r, shown);
    // The next key replaces what the box shows (also when a message box had the focus meanwhile).
    m_rows[r].adr->lineEdit()->selectAll();
    // A refused duplicate shows "0" while the row keeps its address; redrawing the row would show the address.
    if (shown == QLatin1String("0") && HexDigit(text.at(0)) != 0)
        return;
    // An accepted "0" gets here as well: its digit is 0, so the test above lets it pass, while a
    // refused "5" also shows "0" but has returned.
    renderRows();
    EnableMenus();
}

void TfmKZLoader::buSouborClick(int r)
{
    m_polozka->Edit(r);
    ShowRowFiles(r);
    const TPolozka& p = m_s.t.row(r);
    // The selection moves to the row if its device is present; LocalAddress counts as well. The
    // range is tested first, so an address that is not set is not looked up.
    if (p.Adresa <= LocalAddress && m_s.t.present(p.Adresa))
        m_s.SelectedRow = r;
    ShowRowState(m_s, r);
    renderRows();
    EnableMenus();
}

void TfmKZLoader::shapeMouseDown(int r)
{
    // A row that is switched off cannot be selected.
    if (!m_s.t.row(r).Zapnuto)
        return;
    ClickShape(m_s, r);
    // Set here too, because renderSelection takes over the address text only while a row is
    // selected.
    m_status->addressText = AddressPanelText(m_s.CurrentAddress);
    renderSelection();
    EnableMenus();
}

bool TfmKZLoader::eventFilter(QObject* watched, QEvent* event)
{
    // Set on the shapes in buildRows; objects without the property give 0, which is no row number.
    const int tag = watched->property("tag").toInt();
    if (event->type() == QEvent::MouseButtonPress) {
        for (int r = 1; r <= RowCount; ++r) {
            if (watched == m_rows[r].shape && tag == r)
                shapeMouseDown(r);
            // A click on the file names does the same as the "..." button and is used up here. On
            // a disabled label it passes on, so a row that is off does not open the editor.
            if (watched == m_rows[r].lbSoubor && m_rows[r].lbSoubor->isEnabled()) {
                buSouborClick(r);
                return true;
            }
        }
    } else if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        for (int r = 1; r <= RowCount; ++r) {
            if (watched != m_rows[r].zar)
                continue;
            // Stepping through the types with the arrows would run zarChange for each one passed;
            // these keys are swallowed before the box sees them.
            if (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Delete)
                return true;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Enter confirms by selecting the text, so the next key replaces it.
                m_rows[r].zar->lineEdit()->selectAll();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmKZLoader::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Put off until the event loop runs again, when the rows have their new geometry for the frame
    // to follow.
    QTimer::singleShot(0, this, [this] { renderSelection(); });
}

void TfmKZLoader::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (m_firstPaint) {
        m_firstPaint = false;
        // Started from the event loop, not from here: the search repaints the window and may show
        // others, which must not happen inside a paint event. It runs once, as m_firstPaint is
        // already cleared.
        if (m_options.searchAtFirstPaint)
            QTimer::singleShot(0, this, [this] {
                repaint();
                // One command around both steps; the ones that InitLink and SearchDevices open
                // themselves are nested in it.
                const LinkCommand command(*m_backend);
                InitLink();
                SearchDevices();
            });
    }
}

void TfmKZLoader::closeEvent(QCloseEvent* event)
{
    m_backend->closePort();
    writeSettings();
    QMainWindow::closeEvent(event);
}

void TfmKZLoader::writeSettings()
{
    WriteSettings(*m_settings, m_s.settings, m_s.t);
}

void TfmKZLoader::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_s.TestRunning) {
        stopTest();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfmKZLoader::stopTest()
{
    const LinkCommand command(*m_backend);
    // The shortcut, the wait window's stop button and keyPressEvent all lead here, so a call
    // without a running test must do nothing.
    if (!m_s.TestRunning)
        return;
    // Cleared before the panel is closed, so that a second stop arriving meanwhile returns above.
    m_s.TestRunning = false;
    m_escape->setEnabled(false);
    closeWait();
    m_backend->closePanel(m_s.CurrentAddress, 0);
}

void TfmKZLoader::contextMenuEvent(QContextMenuEvent* event)
{
    m_popup->popup(event->globalPos());
}

void TfmKZLoader::statusBarPressed(Qt::MouseButton button, int x, const QPoint& globalPos)
{
    if (button == Qt::LeftButton)
        return;
    m_popupFromStatusBar = true;
    m_pTest->setEnabled(false);
    // At x 65 this gives cell 3. Right of the cells the number is too high for an address, and the
    // popup opens with Test disabled.
    const int cell = x / CellWidth;
    if (cell >= 0 && cell < LocalAddress && m_s.t.Periferie[cell].Pritomen) {
        // SelectedRow stays as it is; Test from the popup then works on the address of the cell.
        m_s.CurrentAddress = cell;
        m_pTest->setEnabled(true);
    }
    m_popup->popup(globalPos);
}

// --- link commands ---

void TfmKZLoader::showWait(const QString& text)
{
    m_wait->SetInfoText(text);
    // Lets the window be painted before the caller goes on to a link call that may hold up the
    // event loop. Keys and clicks are left waiting, so no other command can start from here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmKZLoader::closeWait()
{
    m_wait->hide();
}

void TfmKZLoader::busy(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfmKZLoader::drawCell(int address, bool selecting)
{
    m_status->selecting = selecting ? address : -1;
    // repaint() draws at once; update() would wait for the event loop, which may not run during a
    // scan.
    m_status->repaint();
}

void TfmKZLoader::InitLink()
{
    const LinkCommand command(*m_backend);
    Scanner scanner(m_s, *m_backend, *this, asker());
    scanner.InitLink();
    repaint();
}

void TfmKZLoader::SearchDevices()
{
    const LinkCommand command(*m_backend);
    Scanner scanner(m_s, *m_backend, *this, asker());
    scanner.SearchDevices();
    // The address combos offer the present bus addresses.
    QStringList present;
    for (int a = 0; a < LocalAddress; ++a)
        if (m_s.t.Periferie[a].Pritomen)
            present << AddressHex(a);
    // Without an active port nothing was found out, so the boxes keep the addresses they had.
    if (m_s.PortActive) {
        for (int r = 1; r <= RowCount; ++r) {
            const QSignalBlocker block(m_rows[r].adr);
            // This empties the visible text as well; renderRows below puts the address back
            // through ShowRowAddress.
            m_rows[r].adr->clear();
            m_rows[r].adr->addItems(present);
        }
    }
    // The search has run the rows' handlers itself; the window only shows the result.
    for (int r = 1; r <= RowCount; ++r) {
        ShowRowFiles(r);
        setModelText(r);
    }
    renderRows();
    EnableMenus();
}

void TfmKZLoader::searchWithScanOn()
{
    const LinkCommand command(*m_backend);
    const bool scan = m_s.settings.ScanIBISAdresy;
    // Switched on for this search alone. The menu's check mark is not touched and goes on showing
    // the user's own setting.
    m_s.settings.ScanIBISAdresy = true;
    SearchDevices();
    m_s.settings.ScanIBISAdresy = scan;
}

void TfmKZLoader::iCOMClick(int port)
{
    const int former = m_s.settings.ComPort;
    // Choosing the current port again starts no search.
    if (port == former) {
        m_com[port]->setChecked(true);
        return;
    }
    m_com[port]->setChecked(true);
    m_s.settings.ComPort = port;
    searchWithScanOn();
    // The new port did not become active, so the former one returns: with 3 set and 5 tried, the
    // setting goes back to 3 and COM3 is checked. If the former number has no menu item, the new
    // mark is just removed.
    if (!m_s.PortActive) {
        m_s.settings.ComPort = former;
        if (former >= 1 && former <= 8)
            m_com[former]->setChecked(true);
        else
            m_com[port]->setChecked(false);
    }
}

void TfmKZLoader::iTestClick()
{
    const LinkCommand command(*m_backend);
    m_pTest->setEnabled(false);
    if (!m_s.PortActive)
        return;
    // Higher numbers are not bus addresses 0-F, so the user gets a message instead of a test.
    if (m_s.CurrentAddress > 15) {
        asker().inform("Tato funkce nebyla pro vybrané zařízení implementována");
        return;
    }
    const int a = m_s.CurrentAddress;
    const int kind = m_s.t.device(a).Druh;
    // While a test runs, a further one starts only for the two 19200 kinds; for other kinds the
    // running test has to be stopped first.
    if (m_s.t.present(a) && (kind == KindPanel19200 || kind == KindFlash19200 || !m_s.TestRunning)) {
        showWait(QStringLiteral("Probíhá test panelu..."));
        // Set before the panel is called and taken back when testPanel reports an error. After a 0
        // the test stays on, with the wait window up, until stopTest ends it.
        m_s.TestRunning = true;
        m_escape->setEnabled(true);
        if (m_backend->testPanel(a) != 0) {
            m_s.TestRunning = false;
            m_escape->setEnabled(false);
            m_backend->closePanel(a, 0);
            closeWait();
        }
    }
}

void TfmKZLoader::iStatusClick()
{
    const LinkCommand command(*m_backend);
    if (!m_s.PortActive)
        return;
    const QString problem = SelectedDeviceProblem(m_s, false);
    if (!problem.isEmpty()) {
        asker().inform(problem.toStdString());
        return;
    }
    // A computer has no panel header to show, so its memory information takes the place of the
    // status window.
    if (m_s.t.device(m_s.CurrentAddress).Druh == KindComputer) {
        m_backend->showMemoryInfo();
        return;
    }
    // A backend may have no status link; then no window opens.
    if (kezo::loader::StatusLink* link = m_backend->statusLink()) {
        TfmStatus status(m_s, *link, asker(), this);
        status.Open();
    }
}

void TfmKZLoader::iLSIClick()
{
    // Without the on-board computer the card window would send its card commands onto a bus or to an announcer.
    const QString problem = CardProblem(m_s);
    if (!problem.isEmpty()) {
        asker().inform(problem.toStdString());
        return;
    }
    // The card window works directly on the DeviceLink, so it needs the link made by useRealLink,
    // and that one must be the backend in use.
    if (!m_link || m_backend != m_link.get())
        return;
    TfmLSI lsi(m_link->link(), this);
    if (chooseCardFolder)
        lsi.chooseFolder = chooseCardFolder;
    lsi.exec();
}

void TfmKZLoader::iNahravaniClick()
{
    const LinkCommand command(*m_backend);
    if (m_s.PortActive)
        m_nahravani->Open();
}

void TfmKZLoader::iMazaniClick()
{
    const LinkCommand command(*m_backend);
    if (m_s.PortActive)
        m_mazani->Open();
}

void TfmKZLoader::iIBISClick()
{
    const LinkCommand command(*m_backend);
    // The port runs with 1000 during the dialog and is reopened with 350 at the end, also when
    // PortActive is false and the dialog does not open.
    m_backend->reopenPort(m_s.settings.ComPort, 1000);
    if (m_s.PortActive) {
        // Told through the backend, so that one set by setBackend, whose link the dialog does not
        // know, hears of it too.
        m_backend->setIbisDialogOpen(true);
        m_ibis->exec();
        m_backend->setIbisDialogOpen(false);
    }
    m_backend->reopenPort(m_s.settings.ComPort, 350);
}

void TfmKZLoader::iPrecistFlashClick()
{
    const LinkCommand command(*m_backend);
    const QString problem = SelectedDeviceProblem(m_s, true);
    if (!problem.isEmpty()) {
        asker().inform(problem.toStdString());
        return;
    }
    // A cancelled choice of file comes back as 0 and passes without a message.
    if (m_backend->readFlashImage(m_s.CurrentAddress) != 0)
        asker().inform("Došlo k chybě během čtení paměti Flash");
}

void TfmKZLoader::iOProgramuClick()
{
    const QString text = windowTitle() + QStringLiteral("\r\n\r\nprogramování sestavy informačních panelů");
    asker().inform(text.toStdString());
}
