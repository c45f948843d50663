#include "dbmanager/ui/formnamedlist.h"

#include "common/core/asker.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formdkezo.h"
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

QStringList dataSetFilter(bool zpf = true)
{
    return {q(190) + (zpf ? " (*.zpd *.zpf)" : " (*.zpd)")};
}

QStringList textFilters(const KindInfo& k)
{
    QStringList out;
    for (const QString& e : k.textExtensions)
        out << q(199) + " (*" + e + ")";
    return out;
}

bool dialogChoice(QWidget* parent, bool save, const QString& title, const QStringList& filters, QString& file,
                  int& filter, const QString& dir)
{
    QString selected = filters.value(0);
    file = save ? QFileDialog::getSaveFileName(parent, title, dir, filters.join(";;"), &selected)
                : QFileDialog::getOpenFileName(parent, title, dir, filters.join(";;"), &selected);
    filter = std::max<int>(0, int(filters.indexOf(selected)));
    return !file.isEmpty();
}

} // namespace

TFormNamedList::TFormNamedList(Kind kind, TDataMod& dm, Services services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      m_kind(kind), m_dm(dm), m_services(std::move(services)), m_id(info(kind).id)
{
    setObjectName(info(kind).objectName);
    chooseOpenFile = [this](const QString& t, const QStringList& f, QString& file, int& filter) {
        return dialogChoice(this, false, t, f, file, filter, m_dm.fileDir);
    };
    chooseSaveFile = [this](const QString& t, const QStringList& f, QString& file, int& filter) {
        return dialogChoice(this, true, t, f, file, filter, m_dm.fileDir);
    };
    buildUi();
    buildMenus();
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
    setNumberBox(m_dm, m_id,
                 {[this] { return m_number->hasFocus(); }, [this](bool readOnly) { m_number->setReadOnly(readOnly); }});
    fillControls();
}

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
    top->setSizeConstraint(QLayout::SetFixedSize);

    auto* panel = new QWidget(central);
    panel->setObjectName("Panel1");
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    m_sort = new QToolButton(panel);
    m_sort->setObjectName("SpeedButton1");
    m_sort->setCheckable(true);
    m_sort->setText("#");
    m_sort->setToolTip(q(344));
    connect(m_sort, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    panelLayout->addWidget(m_sort);

    auto* nav = new QWidget(panel);
    nav->setObjectName("DBNavigator1");
    auto* navLayout = new QHBoxLayout(nav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    static const char* names[] = {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert",
                                  "nbDelete", "nbEdit", "nbPost", "nbCancel"};
    static const char* glyphs[] = {"|<", "<", ">", ">|", "+", "-", "^", "\u2713", "x"};
    m_hints.clear();
    for (int i = 0; i < 8; ++i)
        m_hints << q(k.firstHint + i);
    m_hints << q(276);
    for (int i = 0; i < 9; ++i) {
        auto* b = new QToolButton(nav);
        b->setObjectName(names[i]);
        b->setText(QString::fromUtf8(glyphs[i]));
        b->setToolTip(m_hints[i]);
        connect(b, &QToolButton::clicked, this, [this, i] { DBNavigator1Click(i); });
        navLayout->addWidget(b);
        m_navigator << b;
    }
    panelLayout->addWidget(nav);
    panelLayout->addStretch();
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
    m_number->installEventFilter(this);
    m_name = new QLineEdit(central);
    m_name->setObjectName("DBEdit2");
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
    connect(m_number, &QLineEdit::textEdited, this, &TFormNamedList::numberEdited);
    connect(m_name, &QLineEdit::textEdited, this, &TFormNamedList::nameEdited);
    connect(m_memo, &QPlainTextEdit::textChanged, this, &TFormNamedList::memoEdited);

    m_counter = buildStatusPanels(this, &m_status2);
}

QAction* TFormNamedList::addItem(QMenu* menu, const char* name, const std::string& caption)
{
    QAction* a = menu->addAction(QString::fromStdString(caption));
    a->setObjectName(name);
    return a;
}

void TFormNamedList::buildMenus()
{
    const KindInfo& k = info(m_kind);
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    m_menuSoubor = bar->addMenu(q(k.firstMenu));
    m_menuSoubor->setObjectName("MenuSoubor");
    m_nacist = addItem(m_menuSoubor, "MenuNacist", nlText(70));
    m_pridat = addItem(m_menuSoubor, "MenuPridat", nlText(71));
    m_ulozitJako = addItem(m_menuSoubor, "MenuUlozitJako", nlText(5));
    connect(m_nacist, &QAction::triggered, this, [this] { MenuNacistClick(false); });
    connect(m_pridat, &QAction::triggered, this, [this] { MenuNacistClick(true); });
    connect(m_ulozitJako, &QAction::triggered, this, [this] { MenuUlozitJakoClick(); });

    m_menuSmazat = bar->addMenu(q(25));
    m_menuSmazat->setObjectName("MenuSmazat");
    m_smazatJeden = addItem(m_menuSmazat, k.deleteOneName, nlText(k.deleteOne));
    m_smazatVse = addItem(m_menuSmazat, "MenuSmazatVse", nlText(k.deleteAll));
    connect(m_smazatJeden, &QAction::triggered, this, [this] { MenuSmazatJedenClick(); });
    connect(m_smazatVse, &QAction::triggered, this, [this] { MenuSmazatVseClick(); });

    m_menuVlozit = bar->addMenu(q(42));
    m_menuVlozit->setObjectName("MenuVlozit");
    m_vlozit = addItem(m_menuVlozit, k.insertName, nlText(k.insert));
    connect(m_vlozit, &QAction::triggered, this, [this] { MenuVlozitClick(); });

    m_menuHledat = bar->addMenu(q(9));
    m_menuHledat->setObjectName("MenuHledat");
    m_hledatCislo = addItem(m_menuHledat, "MenuHledatCislo", nlText(56));
    m_hledatJmeno = addItem(m_menuHledat, "MenuHledatJmeno", nlText(57));
    connect(m_hledatCislo, &QAction::triggered, this, [this, &k] { MenuHledatClick(k.findNumber); });
    connect(m_hledatJmeno, &QAction::triggered, this, [this, &k] { MenuHledatClick(k.findName); });
    m_menuHledat->menuAction()->setEnabled(bool(m_services.openSearch)); // none until the search dialog is there

    m_menuPovely = bar->addMenu(m_kind == Kind::Destinations ? q(121) : QStringLiteral("&Povely"));
    m_menuPovely->setObjectName(k.commandsMenu);
    m_vymazPovely = addItem(m_menuPovely, "MenuVymazPovely", nlText(122));
    m_vymazVsechnyPovely = addItem(m_menuPovely, "MenuVymazVsechnyPovely", nlText(k.deleteCommandsAll));
    m_nacistPovely = addItem(m_menuPovely, "MenuNacistPovely", nlText(k.readCommands));
    connect(m_vymazPovely, &QAction::triggered, this, [this] { MenuVymazPovelyClick(1); });
    connect(m_vymazVsechnyPovely, &QAction::triggered, this, [this] { MenuVymazPovelyClick(2); });
    connect(m_nacistPovely, &QAction::triggered, this, [this] { MenuNacistPovelyClick(); });

    // The panel-editor menus exist but are never shown.
    if (usedByRoutes()) {
        const bool stops = m_kind == Kind::Stops;
        m_editorMenu = m_menuPovely->addMenu(q(stops ? 135 : 134));
        m_editorMenu->setObjectName(stops ? "MenuEditorZast" : "MenuEditorCilu");
        const std::vector<std::pair<const char*, std::pair<int, int>>> items =
            stops ? std::vector<std::pair<const char*, std::pair<int, int>>>{{"MenuEdZASTbocni", {22, 137}},
                                                                             {"MenuEdZASTvnitrni", {23, 138}}}
                  : std::vector<std::pair<const char*, std::pair<int, int>>>{{"MenuEdCILpredni", {11, 136}},
                                                                             {"MenuEdCILbocni", {12, 137}},
                                                                             {"MenuEdCILvnitrni", {13, 138}}};
        for (const auto& [name, tagText] : items) {
            QAction* a = addItem(m_editorMenu, name, nlText(tagText.second));
            const int tag = tagText.first;
            connect(a, &QAction::triggered, this, [this, tag] {
                if (m_services.callPanelEditor && table().isOpen() && !table().isEmpty())
                    m_services.callPanelEditor(tag, table().intValue("Cislo"));
            });
        }
        m_editorMenu->menuAction()->setVisible(false);
        m_pridatPovelyMenu = m_menuPovely->addMenu(q(stops ? 140 : 139));
        m_pridatPovelyMenu->setObjectName("MenuPridatPovely");
        if (!stops)
            addItem(m_pridatPovelyMenu, "MenuPridat_zA", nlText(141));
        addItem(m_pridatPovelyMenu, "MenuPridat_zI", nlText(142));
        addItem(m_pridatPovelyMenu, "MenuPridat_v", nlText(143));
        m_pridatPovelyMenu->menuAction()->setVisible(false);
    }
    for (QMenu* m : {m_menuSoubor, m_menuSmazat, m_menuVlozit, m_menuHledat, m_menuPovely})
        connect(m, &QMenu::aboutToShow, this, &TFormNamedList::updateMenus);
}

int TFormNamedList::selector() const
{
    return info(m_kind).selector;
}

int TFormNamedList::commandsSelector() const
{
    return info(m_kind).commandsSelector;
}

int TFormNamedList::numberDigits() const
{
    return namedListNumberDigits(m_dm, m_id);
}

bool TFormNamedList::recordInUse()
{
    Table& t = table();
    if (!t.isOpen() || t.isEmpty())
        return false;
    const int key = t.intValue("Ide");
    return m_kind == Kind::Stops ? stopIsUsed(m_dm, key) : destinationIsUsed(m_dm, key);
}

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
    if (!t.isOpen() || (!t.isEditing() && t.isEmpty())) {
        m_number->clear();
        m_name->clear();
        m_memo->clear();
        m_memoAccepted.clear();
    } else {
        const QVariant n = t.value("Cislo");
        m_number->setText(n.isNull() || n.toString().isEmpty()
                              ? QString()
                              : QString::fromStdString(namedListNumberText(m_dm, m_id, n.toInt())));
        m_name->setText(t.stringValue("Jmeno"));
        QString memo = t.stringValue("Povel");
        memo.replace("\r\n", "\n");
        if (m_memo->toPlainText() != memo)
            m_memo->setPlainText(memo);
        m_memoAccepted = memo;
    }
    if (!t.isEditing())
        m_changed = false;
    m_filling = false;
    updateStatus();
}

void TFormNamedList::updateStatus()
{
    Table& t = table();
    m_counter->setText(t.isOpen() ? t.counterText() : QStringLiteral("0/0"));
}

bool TFormNamedList::startEdit()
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
    m_filling = false;
    return ok;
}

void TFormNamedList::numberEdited(const QString& text)
{
    if (m_filling)
        return;
    if (!startEdit()) {
        fillControls();
        return;
    }
    m_changed = true;
    m_filling = true;
    try {
        // The text as typed or pasted: the field refuses what is not a number in its range.
        table().setValue("Cislo", text);
    } catch (const DbError& e) {
        m_filling = false;
        asker().error(e.what());
        fillControls();
        return;
    }
    m_filling = false;
    updateStatus();
}

void TFormNamedList::nameEdited(const QString& text)
{
    if (m_filling)
        return;
    if (!startEdit()) {
        fillControls();
        return;
    }
    m_changed = true;
    m_filling = true;
    table().setValue("Jmeno", text);
    m_filling = false;
}

void TFormNamedList::memoEdited()
{
    if (m_filling)
        return;
    if (!startEdit()) {
        fillControls();
        return;
    }
    QString memo = m_memo->toPlainText();
    memo.replace("\n", "\r\n");
    if (!namedListRecordFits(m_dm, m_name->text(), memo)) {
        // Refused where it is typed: the record could not be written.
        QTextCursor c = m_memo->textCursor();
        const int pos = c.position() - int(m_memo->toPlainText().size() - m_memoAccepted.size());
        m_filling = true;
        m_memo->setPlainText(m_memoAccepted);
        c = m_memo->textCursor();
        c.setPosition(std::clamp(pos, 0, int(m_memoAccepted.size())));
        m_memo->setTextCursor(c);
        m_filling = false;
        asker().error(nlText(1420));
        return;
    }
    m_memoAccepted = m_memo->toPlainText();
    m_changed = true;
    m_filling = true;
    table().setValue("Povel", memo);
    m_filling = false;
}

void TFormNamedList::setSortButton(bool byNumber)
{
    m_sort->setChecked(byNumber);
    m_sort->setToolTip(q(byNumber ? 343 : 344));
}

void TFormNamedList::run(int sel, const std::function<void(int)>& op)
{
    runTableOperation(m_dm, sel, op);
}

bool TFormNamedList::endPendingEdit()
{
    Table& t = table();
    if (!t.isEditing())
        return true;
    if (m_posting)
        return false;
    if (t.isOpen() && !m_number->text().isEmpty() && m_changed)
        return postEdit();
    t.cancel();
    fillControls();
    return true;
}

bool TFormNamedList::postEdit()
{
    Table& t = table();
    bool posted = false;
    m_posting = true;
    try {
        posted = t.post();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    m_posting = false;
    if (!posted)
        return false; // the rule or the table said why; what the user typed stays
    fillControls();
    return true;
}

QString TFormNamedList::saveAsName(const QString& chosen, const QString& extension)
{
    return withExtension(chosen, extension);
}

void TFormNamedList::MenuNacistClick(bool add)
{
    if (busy())
        return;
    const KindInfo& k = info(m_kind);
    const QString title = q(k.readTitle ? k.readTitle : k.caption) + " - " + q(add ? 236 : 235);
    QString file;
    int filter = 0;
    if (!endPendingEdit())
        return;
    // A ZPF holds no lines.
    if (!chooseOpenFile || !chooseOpenFile(title, dataSetFilter(usedByRoutes()) + textFilters(k), file, filter))
        return;
    m_dm.fileName = file;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    SetDataReadOnly(true);
    bool read = filter != 0; // a refused or damaged file leaves the table, and so the modified flag, as it was
    if (filter == 0) {
        run(k.selector, [this, add, &read](int s) {
            read = add ? readDatabaseFile(m_dm, s) : readDatabaseFileReplacing(m_dm, s);
        });
    } else {
        if (!add)
            emptyBeforeNextImport(m_dm, m_id);
        run(k.selector, [this](int s) { m_dm.importTextFiles(s); });
    }
    SetDataReadOnly(false);
    if (read)
        m_dm.modified = true;
    fillControls();
}

void TFormNamedList::MenuUlozitJakoClick()
{
    if (busy())
        return;
    const KindInfo& k = info(m_kind);
    QString file;
    int filter = 0;
    if (!endPendingEdit())
        return;
    if (!chooseSaveFile || !chooseSaveFile(q(228), textFilters(k), file, filter))
        return;
    filter = std::clamp<int>(filter, 0, int(k.textExtensions.size()) - 1);
    const QString name = saveAsName(file, k.textExtensions[filter]);
    // The dialog asked about the name it gave; a name completed afterwards may hit another file.
    if (name != file && QFileInfo::exists(name)
        && asker().ask(nlFormat(631, QDir::toNativeSeparators(name).toStdString()), Buttons::YesNo,
                       Severity::Question) != Reply::Yes)
        return;
    m_dm.fileName = name;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    SetDataReadOnly(true);
    run(selAll, [this](int) { exportNamedList(m_dm, m_id); });
    SetDataReadOnly(false);
}

void TFormNamedList::MenuSmazatJedenClick()
{
    Table& t = table();
    if (busy() || !t.isOpen() || t.isEmpty())
        return;
    try {
        t.deleteRecord();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

void TFormNamedList::MenuSmazatVseClick()
{
    Table& t = table();
    if (busy() || !t.isOpen())
        return;
    // Guarded like the menu item: traces refer to stops, routes to destinations.
    if (usedByRoutes() && anyTraceRows(m_dm))
        return;
    if (!asker().confirm(nlText(info(m_kind).deleteAllQuestion)))
        return;
    t.emptyTable();
    m_dm.modified = true;
}

void TFormNamedList::MenuVlozitClick()
{
    Table& t = table();
    if (busy() || !t.isOpen() || !endPendingEdit())
        return;
    t.next();
    if (t.insert())
        m_number->setFocus();
}

void TFormNamedList::MenuHledatClick(int searchKind)
{
    if (!busy() && m_services.openSearch)
        m_services.openSearch(searchKind);
}

void TFormNamedList::MenuVymazPovelyClick(int scope)
{
    if (busy() || !endPendingEdit())
        return;
    try {
        deleteNamedListCommands(m_dm, m_id, scope);
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

void TFormNamedList::MenuNacistPovelyClick()
{
    if (busy())
        return;
    const KindInfo& k = info(m_kind);
    QString file;
    int filter = 0;
    if (!endPendingEdit())
        return;
    if (!chooseOpenFile || !chooseOpenFile(q(k.commandsTitle) + " - " + q(235), dataSetFilter(), file, filter))
        return;
    m_dm.fileName = file;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    SetDataReadOnly(true);
    bool read = false;
    run(k.commandsSelector, [this, &read](int s) { read = readDatabaseFile(m_dm, s); });
    SetDataReadOnly(false);
    if (read)
        m_dm.modified = true;
}

void TFormNamedList::SpeedButton1Click()
{
    const bool down = m_sort->isChecked();
    if (busy() || !endPendingEdit()) {
        m_sort->setChecked(!down);
        return;
    }
    m_dm.setTableOrder(table(), down);
    if (m_kind == Kind::Destinations)
        m_dm.destinationsByNumber = down;
    setSortButton(down);
}

void TFormNamedList::DBNavigator1Click(int button)
{
    Table& t = table();
    if (busy() || !t.isOpen())
        return;
    try {
        const bool moves = button <= 4;
        if (moves && !endPendingEdit())
            return;
        switch (button) {
        case 0: t.first(); break;
        case 1: t.prior(); break;
        case 2: t.next(); break;
        case 3: t.last(); break;
        case 4: t.insert(); m_number->setFocus(); break;
        case 5:
            // Delete while a new record is being typed drops that record only.
            if (t.state() == Table::State::Insert) {
                t.cancel();
                fillControls();
                break;
            }
            if (t.isEditing())
                t.cancel();
            if (!t.isEmpty())
                t.deleteRecord();
            break;
        case 6: startEdit(); break;
        case 7:
            if (t.isEditing() && !m_posting)
                postEdit();
            break;
        case 8: t.cancel(); fillControls(); break;
        default: break;
        }
    } catch (const DbError& e) {
        asker().error(e.what());
    }
}

void TFormNamedList::updateMenus()
{
    const bool b = busy();
    const bool lines = !usedByRoutes();
    const bool traces = !lines && anyTraceRows(m_dm);
    const bool hasRecords = table().isOpen() && !table().isEmpty();
    m_nacist->setEnabled(!b && !traces);
    m_pridat->setEnabled(!b);
    m_ulozitJako->setEnabled(!b);
    m_smazatJeden->setEnabled(!b && (lines || !recordInUse()));
    m_smazatVse->setEnabled(!b && !traces);
    m_vlozit->setEnabled(!b);
    const bool search = bool(m_services.openSearch); // none until the search dialog is there
    m_hledatCislo->setEnabled(!b && search);
    m_hledatJmeno->setEnabled(!b && search);
    m_vymazPovely->setEnabled(!b && hasRecords);
    m_vymazVsechnyPovely->setEnabled(!b && hasRecords);
    m_nacistPovely->setEnabled(!b && hasRecords);
    const bool dde = m_services.ddeLinked && m_services.ddeLinked();
    if (m_editorMenu)
        m_editorMenu->setEnabled(!b && dde);
    if (m_pridatPovelyMenu)
        m_pridatPovelyMenu->setEnabled(!b && dde);
}

void TFormNamedList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFormNamedList::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // A message box or dialog over the window is no leaving of it (the post's own message included).
        // Leaving stops when the record is refused: the window comes back with what the user typed.
        if (!QApplication::activeModalWidget() && !endPendingEdit()) {
            raise();
            activateWindow();
        }
        return;
    }
    if (busy())
        return;
    if (m_services.closeForeignSearch)
        m_services.closeForeignSearch();
    Table& t = table();
    if (usedByRoutes() && m_services.followRoutes && t.isOpen() && !t.isEditing()) {
        const int key = m_services.followRoutes();
        if (key > 0)
            t.locate("Ide", key);
    }
    if (t.isOpen() && !t.isEditing())
        t.refresh();
    SetDataReadOnly(false);
}

void TFormNamedList::showEvent(QShowEvent* event)
{
    // Below the main window's frame, so that its progress display and Interrupt button stay in sight; placed
    // once, where the user moves it then it stays.
    if (!m_placed && m_services.place) {
        m_placed = true;
        move(m_services.place());
    }
    QMainWindow::showEvent(event);
}

void TFormNamedList::closeEvent(QCloseEvent* event)
{
    // A record the table refuses keeps the window open, so that the user can mend or cancel it.
    if (isVisible() && !endPendingEdit()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TFormNamedList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_number && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        if (k->key() == Qt::Key_Backspace || text.isEmpty() || text[0].unicode() < 0x20
            || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false; // editing keys and shortcuts (a paste is checked as a whole when it arrives)
        const QChar c = text[0];
        if (c == '+' || c == ',' || c == '-' || c == 'E' || c == 'e')
            return true;
        if (m_number->text().size() >= numberDigits() && !m_number->hasSelectedText())
            return true;
        return !c.isDigit(); // the number field takes digits only
    }
    return QMainWindow::eventFilter(watched, event);
}

void createNamedListWindows(TFormDKezo& main)
{
    TDataMod& dm = main.dataMod();
    TFormNamedList::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    services.ddeLinked = [&main] { return main.ddeLinked; };
    services.callPanelEditor = [&main](int code, int number) { return main.callPanelEditor(code, number); };
    main.registerTableWindow(QStringLiteral("MenuLinky"), new TFormLINKA(dm, services, &main));
    // Stops and destinations follow the routes window (the stop of its trace row, the destination of its route)
    // while it is shown and the search dialog is not.
    auto visible = [&main](const char* name) {
        QWidget* w = main.findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisible();
    };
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
    main.registerTableWindow(QStringLiteral("MenuZastavky"), new TFormZast(dm, stopServices, &main));
    main.registerTableWindow(QStringLiteral("MenuCile"), new TFormCil(dm, destinationServices, &main));
    main.registerTableWindow(QStringLiteral("MenuMimInfo"), new TFormMimInfo(dm, services, &main));
    main.registerTableWindow(QStringLiteral("MenuHlasRev"), new TFormHlasRev(dm, services, &main));
    setDestinationDigitsListener(dm, [&main](int digits) { main.cilDigits = digits; });
}
