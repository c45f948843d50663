#include "dbmanager/ui/formpovel.h"

#include "common/core/asker.h"
#include "dbmanager/core/commandgroups.h"
#include "dbmanager/core/commandgroupstrings.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formdkezo.h"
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
constexpr int kTooLong = 1820;
constexpr int kFirstHint = 1830; // eight navigator hints
constexpr int kDeleteOne = 1840;
constexpr int kDeleteAll = 1841;
constexpr int kInsertNew = 1842;
constexpr int kReallyDeleteAll = 1819;

constexpr int kSearchNumber = 21;
constexpr int kSearchName = 22;
// A memo this long (sum of its non-empty lines' lengths + 1) no longer fits a section event.
constexpr int kTooLongSize = 256;

struct Page {
    const char* sheet;
    const char* memo;
    const char* field;
    bool wrap;
};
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

int pageCaption(int page)
{
    for (const CommandEvent& e : commandEvents())
        if (std::strcmp(e.field, kPages[size_t(page)].field) == 0)
            return e.caption;
    return 0;
}

std::vector<std::string> memoLinesOf(const QPlainTextEdit* memo)
{
    return memoLines(memo->toPlainText());
}

QString textFilter()
{
    return q(kTextFile) + " (*.txt)";
}

} // namespace

const char* TFormPovel::pageField(int page)
{
    return kPages[size_t(page)].field;
}

TFormPovel::TFormPovel(TDataMod& dm, Services services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      m_dm(dm), m_services(std::move(services))
{
    setObjectName("FormPovel");
    chooseOpenFile = [this](const QString& t, const QStringList& f, QString& file, int& filter) {
        return chooseFileByDialog(this, false, t, f, file, filter, m_dm.fileDir);
    };
    chooseSaveFile = [this](const QString& t, const QStringList& f, QString& file, int& filter) {
        return chooseFileByDialog(this, true, t, f, file, filter, m_dm.fileDir);
    };
    buildUi();
    buildMenus();
    m_listener = table().addListener([this](Table::Event e) {
        if (e == Table::Event::Reset || e == Table::Event::Scrolled) {
            applyReadOnly(); // the number and name of another record
            setSortButton(m_dm.sortByNumber[size_t(TableId::Povely)]);
        }
        if (m_filling)
            return;
        fillControls();
    });
    setCommandGroupBoxes(m_dm, {[this] { return m_number->hasFocus(); },
                                [this](bool readOnly) {
                                    m_number->setReadOnly(readOnly || m_operation);
                                    m_name->setReadOnly(readOnly || m_operation);
                                },
                                [this](bool readOnly) { m_number->setReadOnly(readOnly || m_operation); }});
    fillControls();
    applyReadOnly();
}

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

    auto* panel = new QWidget(central);
    panel->setObjectName("Panel1");
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    m_sort = new QToolButton(panel);
    m_sort->setObjectName("SpeedButton1");
    m_sort->setCheckable(true);
    m_sort->setText("#");
    m_sort->setToolTip(q(kSortToNumerical));
    connect(m_sort, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    panelLayout->addWidget(m_sort);

    QStringList hints;
    for (int i = 0; i < 8; ++i)
        hints << q(kFirstHint + i);
    hints << q(kCancelChangesHint);
    QWidget* nav = buildNavigator(panel, hints, [this](int i) { DBNavigator1Click(i); }, m_navigator);
    panelLayout->addWidget(nav);
    panelLayout->addStretch();
    top->addWidget(panel);

    auto* grid = new QGridLayout;
    auto* label1 = new QLabel(q(kNumberLabel), central);
    label1->setObjectName("Label1");
    auto* label2 = new QLabel(q(kNameLabel), central);
    label2->setObjectName("Label2");
    m_number = new QLineEdit(central);
    m_number->setObjectName("DBEdit1");
    m_number->setMaxLength(3);
    m_number->installEventFilter(this);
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
        memo->installEventFilter(this);
        layout->addWidget(memo);
        m_memos[size_t(i)] = memo;
        m_pages->addTab(sheet, q(pageCaption(i)));
        connect(memo, &QPlainTextEdit::textChanged, this, [this, i] { memoEdited(i); });
    }
    m_pages->setFixedSize(QFontMetrics(fixed).horizontalAdvance(QString(64, 'W')), 200);
    top->addWidget(m_pages);
    setCentralWidget(central);
    connect(m_number, &QLineEdit::textEdited, this, &TFormPovel::numberEdited);
    connect(m_name, &QLineEdit::textEdited, this, &TFormPovel::nameEdited);
    connect(m_pages, &QTabWidget::currentChanged, this, &TFormPovel::pageChanged);

    m_counter = buildStatusPanels(this);
}

void TFormPovel::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto addItem = [](QMenu* menu, const char* name, int textNumber) {
        QAction* a = menu->addAction(q(textNumber));
        a->setObjectName(name);
        return a;
    };
    m_menuSoubor = bar->addMenu(q(kMenuCommandGroups));
    m_menuSoubor->setObjectName("MenuSoubor");
    m_nacist = addItem(m_menuSoubor, "MenuNacist", kRead);
    m_pridat = addItem(m_menuSoubor, "MenuPridat", kAdd);
    m_ulozitJako = addItem(m_menuSoubor, "MenuUlozitJako", kSaveAs);
    connect(m_nacist, &QAction::triggered, this, [this] { MenuNacistClick(false); });
    connect(m_pridat, &QAction::triggered, this, [this] { MenuNacistClick(true); });
    connect(m_ulozitJako, &QAction::triggered, this, [this] { MenuUlozitJakoClick(); });

    m_menuSmazat = bar->addMenu(q(kDelete));
    m_menuSmazat->setObjectName("MenuSmazat");
    m_smazatPovel = addItem(m_menuSmazat, "MenuSmazatPovel", kDeleteOne);
    m_smazatVse = addItem(m_menuSmazat, "MenuSmazatVse", kDeleteAll);
    connect(m_smazatPovel, &QAction::triggered, this, [this] { MenuSmazatPovelClick(); });
    connect(m_smazatVse, &QAction::triggered, this, [this] { MenuSmazatVseClick(); });

    m_menuVlozit = bar->addMenu(q(kInsert));
    m_menuVlozit->setObjectName("menuVlozit");
    m_vlozitPovely = addItem(m_menuVlozit, "MenuVlozitPovely", kInsertNew);
    connect(m_vlozitPovely, &QAction::triggered, this, [this] { MenuVlozitPovelyClick(); });

    m_menuHledat = bar->addMenu(q(kFind));
    m_menuHledat->setObjectName("MenuHledat");
    m_hledatCislo = addItem(m_menuHledat, "MenuHledatCislo", kFindNumber);
    m_hledatJmeno = addItem(m_menuHledat, "MenuHledatJmeno", kFindName);
    connect(m_hledatCislo, &QAction::triggered, this, [this] { MenuHledatClick(kSearchNumber); });
    connect(m_hledatJmeno, &QAction::triggered, this, [this] { MenuHledatClick(kSearchName); });
    m_menuHledat->menuAction()->setEnabled(bool(m_services.openSearch)); // none until the search dialog is there

    for (QMenu* m : {m_menuSoubor, m_menuSmazat, m_menuVlozit, m_menuHledat})
        connect(m, &QMenu::aboutToShow, this, &TFormPovel::updateMenus);
}

bool TFormPovel::isStandard() const
{
    const Table& t = table();
    return t.isOpen() && t.state() != Table::State::Inactive && !t.value("Ide").isNull() && t.value("Ide").toInt() == 0;
}

void TFormPovel::applyReadOnly()
{
    // The Standard group's number and name are fixed.
    const bool standard = isStandard();
    m_number->setReadOnly(m_operation || standard);
    m_name->setReadOnly(m_operation || standard);
    for (QPlainTextEdit* m : m_memos)
        m->setReadOnly(m_operation);
}

void TFormPovel::SetEditReadOnly(bool readOnly)
{
    // All ten memos: an operation may write the very record they show.
    m_operation = readOnly;
    applyReadOnly();
}

void TFormPovel::setSortButton(bool byNumber)
{
    m_sort->setChecked(byNumber);
    m_sort->setToolTip(q(byNumber ? kSortToAlphabetical : kSortToNumerical));
}

void TFormPovel::fillControls()
{
    m_filling = true;
    Table& t = table();
    const bool empty = !t.isOpen() || (!t.isEditing() && t.isEmpty());
    if (empty) {
        m_number->clear();
        m_name->clear();
    } else {
        const QVariant n = t.value("Cislo");
        m_number->setText(n.isNull() ? QString() : n.toString());
        m_name->setText(t.stringValue("Jmeno"));
    }
    for (int i = 0; i < kPageCount; ++i) {
        QString memo = empty ? QString() : t.stringValue(QLatin1String(kPages[size_t(i)].field));
        memo.replace("\r\n", "\n");
        if (m_memos[size_t(i)]->toPlainText() != memo)
            m_memos[size_t(i)]->setPlainText(memo);
    }
    if (!t.isEditing())
        m_changed = false;
    m_filling = false;
    m_counter->setText(t.isOpen() ? t.counterText() : QStringLiteral("0/0"));
}

bool TFormPovel::startEdit()
{
    Table& t = table();
    if (busy() || !t.isOpen())
        return false;
    if (t.isEditing())
        return true;
    m_filling = true; // starting the edit must not refill what the user is typing
    bool ok = false;
    try {
        ok = t.isEmpty() ? t.insert() : t.edit();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    m_filling = false;
    return ok;
}

void TFormPovel::numberEdited(const QString& text)
{
    if (m_filling)
        return;
    if (!startEdit() || m_number->isReadOnly()) {
        // The renumbering check may have refused the change just now: the box shows the stored number again.
        fillControls();
        return;
    }
    m_changed = true;
    m_filling = true;
    try {
        table().setValue("Cislo", text);
    } catch (const DbError& e) {
        m_filling = false;
        asker().error(e.what());
        fillControls();
        return;
    }
    m_filling = false;
}

void TFormPovel::nameEdited(const QString& text)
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

void TFormPovel::memoEdited(int page)
{
    if (m_filling)
        return;
    if (!startEdit()) {
        fillControls();
        return;
    }
    m_changed = true;
    QString memo = m_memos[size_t(page)]->toPlainText();
    memo.replace("\n", "\r\n");
    m_filling = true;
    table().setValue(QLatin1String(kPages[size_t(page)].field), memo);
    m_filling = false;
}

void TFormPovel::memoExit(int page)
{
    m_returnPage = -1;
    if (memoTextSize(memoLinesOf(m_memos[size_t(page)])) < kTooLongSize)
        return;
    const std::string where = m_number->text().isEmpty()
                                  ? std::string()
                                  : numberText(m_number->text().toInt(), 3).toStdString() + " - ";
    asker().warn(cgFormat(kTooLong, where + m_pages->tabText(page).toStdString() + "\r"));
    m_returnPage = m_currentPage;
}

void TFormPovel::pageChanged(int index)
{
    if (m_switching)
        return;
    int back = -1;
    if (m_returnPage >= 0)
        back = m_returnPage;
    else if (m_currentPage != index && m_dm.checkCommandMemo(memoLinesOf(m_memos[size_t(m_currentPage)])))
        back = m_currentPage;
    if (back >= 0 && back != index) {
        m_switching = true;
        m_pages->setCurrentIndex(back);
        m_memos[size_t(back)]->setFocus();
        m_switching = false;
    }
    m_currentPage = m_pages->currentIndex();
}

void TFormPovel::run(int selector, const std::function<void(int)>& op)
{
    runTableOperation(m_dm, selector, op);
}

bool TFormPovel::endPendingEdit()
{
    Table& t = table();
    if (!t.isEditing())
        return true;
    if (m_posting)
        return false;
    if (!m_number->text().isEmpty() && m_changed)
        return postEdit();
    t.cancel();
    fillControls();
    return true;
}

bool TFormPovel::postEdit()
{
    bool posted = false;
    m_posting = true;
    try {
        posted = table().post();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    m_posting = false;
    if (posted)
        fillControls();
    return posted;
}

bool TFormPovel::currentUsed()
{
    Table& t = table();
    return t.isOpen() && !t.isEmpty() && !t.isEditing() && commandGroupUsedInTraces(m_dm, t.intValue("Ide"));
}

void TFormPovel::MenuNacistClick(bool add)
{
    if (busy())
        return;
    // Replacing every group while trace rows refer to them would leave the rows pointing at nothing.
    if (!add && traceRowsExist(m_dm))
        return;
    if (!endPendingEdit())
        return;
    const QString title = q(kCaption) + " - " + q(add ? kAddWord : kReadWord);
    const QStringList filters = {q(kDataSetFilter) + " (*.zpd *.zpf)", textFilter()};
    QString file;
    int filter = 0;
    if (!chooseOpenFile || !chooseOpenFile(title, filters, file, filter))
        return;
    m_dm.fileName = file;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    SetEditReadOnly(true);
    // Read empties the table only once the chosen file has opened and its header checked out.
    if (filter == 0) {
        run(selCommandGroups, [this, add](int s) {
            if (add)
                readDatabaseFile(m_dm, s);
            else
                readDatabaseFileReplacing(m_dm, s);
        });
    } else {
        if (!add)
            deleteAllBeforeNextImport(m_dm);
        run(selCommandGroups, [this](int s) { m_dm.importTextFiles(s); });
    }
    m_dm.modified = true;
    SetEditReadOnly(false);
    fillControls();
}

void TFormPovel::MenuUlozitJakoClick()
{
    if (busy())
        return;
    QString file;
    int filter = 0;
    if (!chooseSaveFile || !chooseSaveFile(q(kSaveAsTitle), {textFilter()}, file, filter))
        return;
    m_dm.fileName = TFormNamedList::saveAsName(file, QStringLiteral(".txt"));
    m_dm.fileDir = QFileInfo(file).absolutePath();
    if (!endPendingEdit())
        return;
    SetEditReadOnly(true);
    run(selAll, [this](int) { exportCommandGroupsText(m_dm); });
    SetEditReadOnly(false);
}

void TFormPovel::MenuSmazatPovelClick()
{
    Table& t = table();
    if (busy() || !t.isOpen() || t.isEmpty())
        return;
    try {
        if (t.state() == Table::State::Insert) {
            t.cancel();
            fillControls();
            return;
        }
        if (t.isEditing())
            t.cancel();
        if (isStandard())
            clearStandardGroup(m_dm); // no question: the group stays
        else
            t.deleteRecord();
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    fillControls();
}

void TFormPovel::MenuSmazatVseClick()
{
    if (busy() || !table().isOpen() || traceRowsExist(m_dm))
        return;
    if (!asker().confirm(cgText(kReallyDeleteAll)))
        return;
    try {
        deleteAllCommandGroups(m_dm);
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    fillControls();
}

void TFormPovel::MenuVlozitPovelyClick()
{
    Table& t = table();
    if (busy() || !t.isOpen() || !endPendingEdit())
        return;
    t.next();
    if (t.insert())
        m_number->setFocus();
}

void TFormPovel::MenuHledatClick(int searchKind)
{
    if (!busy() && m_services.openSearch)
        m_services.openSearch(searchKind);
}

void TFormPovel::DBNavigator1Click(int button)
{
    Table& t = table();
    if (busy() || !t.isOpen())
        return;
    try {
        if (button <= 4 && !endPendingEdit())
            return;
        switch (button) {
        case 0: t.first(); break;
        case 1: t.prior(); break;
        case 2: t.next(); break;
        case 3: t.last(); break;
        case 4:
            if (t.insert())
                m_number->setFocus();
            break;
        case 5: MenuSmazatPovelClick(); break;
        case 6: startEdit(); break;
        case 7:
            if (t.isEditing() && !m_posting)
                postEdit();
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

void TFormPovel::SpeedButton1Click()
{
    const bool down = m_sort->isChecked();
    if (busy() || !endPendingEdit()) {
        m_sort->setChecked(!down);
        return;
    }
    m_dm.setTableOrder(table(), down);
    setSortButton(down);
}

void TFormPovel::updateMenus()
{
    const bool b = busy();
    const bool traces = !b && traceRowsExist(m_dm);
    m_nacist->setEnabled(!b && !traces);
    m_pridat->setEnabled(!b);
    m_ulozitJako->setEnabled(!b);
    m_smazatPovel->setEnabled(!b && !currentUsed());
    m_smazatVse->setEnabled(!b && !traces);
    m_vlozitPovely->setEnabled(!b);
    const bool search = bool(m_services.openSearch);
    m_hledatCislo->setEnabled(!b && search);
    m_hledatJmeno->setEnabled(!b && search);
}

void TFormPovel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFormPovel::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // A message box over the window is no leaving of it.
        if (!QApplication::activeModalWidget())
            endPendingEdit();
        return;
    }
    if (busy())
        return;
    if (m_services.closeForeignSearch)
        m_services.closeForeignSearch();
    Table& t = table();
    if (m_services.followRoutes && t.isOpen() && !t.isEditing()) {
        if (const std::optional<int> key = m_services.followRoutes())
            t.locate("Ide", *key);
    }
    if (t.isOpen() && !t.isEditing())
        t.refresh();
    m_switching = true;
    m_pages->setCurrentIndex(0);
    m_switching = false;
    m_currentPage = 0;
    m_returnPage = -1;
    SetEditReadOnly(false);
}

void TFormPovel::showEvent(QShowEvent* event)
{
    // Below the main window's frame, placed once; where the user moves it then it stays.
    if (!m_placed && m_services.place) {
        m_placed = true;
        move(m_services.place());
    }
    QMainWindow::showEvent(event);
}

void TFormPovel::closeEvent(QCloseEvent* event)
{
    if (isVisible() && !endPendingEdit()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TFormPovel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_number && event->type() == QEvent::KeyPress) {
        return refuseNumberKey(m_number, static_cast<QKeyEvent*>(event), 3);
    }
    // A menu or another window taking the focus is no leaving of the memo.
    if (event->type() == QEvent::FocusOut && !m_switching &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        for (int i = 0; i < kPageCount; ++i)
            if (watched == m_memos[size_t(i)])
                memoExit(i);
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Creation ----------------------------------------------------------------------------------------------------

void createCommandGroupWindow(TFormDKezo& main)
{
    TDataMod& dm = main.dataMod();
    TFormPovel::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    auto visible = [&main](const char* name) {
        QWidget* w = main.findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisible();
    };
    // Like the stops window: the group of the routes window's current trace row.
    services.followRoutes = [&dm, visible]() -> std::optional<int> {
        if (!visible("FormSmer") || visible("FormHledej") || !dm.TableTrasy.isOpen() || dm.TableTrasy.isEmpty())
            return std::nullopt;
        return dm.TableTrasy.intValue("IdePovelu");
    };
    main.registerTableWindow(QStringLiteral("MenuPovely"), new TFormPovel(dm, services, &main));
}
