#include "dbmanager/ui/formstaff.h"

#include "common/core/asker.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/staff.h"
#include "dbmanager/core/staffops.h"
#include "dbmanager/core/staffstrings.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formvolby.h"
#include "dbmanager/ui/tableform.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

struct KindInfo {
    TableId id;
    const char* objectName;
    int caption, firstMenu, deleteOne, deleteAll, insert, numberLabel, findKey, findNumber, deleteAllQuestion;
    int firstHint;
    const char* findName; // the find handler's name, for the key and number items alike
};

const KindInfo& info(TFormStaff::Kind k)
{
    static const KindInfo inspectors{TableId::Revizor, "FormRevizor", 206, 13, 59, 60, 61, 418, 51, 52, 637, 349,
                                     "MenuHledatRevizor"};
    static const KindInfo servicemen{TableId::Technik, "FormTechnik", 207, 14, 63, 64, 65, 424, 71, 72, 653, 357,
                                     "MenuHledatTechnik"};
    static const KindInfo drivers{TableId::Ridic, "FormRidic", 208, 15, 67, 68, 69, 425, 61, 62, 652, 365,
                                  "MenuHledatRidic"};
    switch (k) {
    case TFormStaff::Kind::Servicemen: return servicemen;
    case TFormStaff::Kind::Drivers: return drivers;
    default: return inspectors;
    }
}

QString q(int number)
{
    return QString::fromStdString(stText(number));
}

} // namespace

TFormStaff::TFormStaff(Kind kind, TDataMod& dm, Services services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      m_kind(kind), m_dm(dm), m_services(std::move(services)), m_id(info(kind).id)
{
    setObjectName(info(kind).objectName);
    chooseOpenFile = [this](const QString& t, const QStringList& f, QString& file, int& filter) {
        return chooseFileByDialog(this, false, t, f, file, filter, m_dm.fileDir);
    };
    chooseSaveFile = [this](const QString& t, const QStringList& f, QString& file, int& filter) {
        return chooseFileByDialog(this, true, t, f, file, filter, m_dm.fileDir);
    };
    buildUi();
    buildMenus();
    m_listener = table().addListener([this](Table::Event) {
        if (!m_filling)
            fillControls();
    });
    showKeyControls();
    fillControls();
}

TFormStaff::~TFormStaff()
{
    table().removeListener(m_listener);
}

Table& TFormStaff::table() const
{
    return m_dm.table(m_id);
}

void TFormStaff::buildUi()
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
    QStringList hints;
    for (int i = 0; i < 8; ++i)
        hints << q(k.firstHint + i);
    hints << q(276);
    panelLayout->addWidget(buildNavigator(panel, hints, [this](int b) { DBNavigator1Click(b); }, m_navigator));
    panelLayout->addStretch();
    top->addWidget(panel);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* grid = new QGridLayout;
    auto* label1 = new QLabel(q(k.numberLabel), central);
    label1->setObjectName("Label1");
    m_keyLabel = new QLabel(q(419), central);
    m_keyLabel->setObjectName("Label2");
    m_number = new QLineEdit(central);
    m_number->setObjectName("DBEdit1");
    m_number->setFont(fixed);
    m_number->setMaxLength(staffNumberDigits(m_id));
    m_number->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(7, 'W')));
    m_number->installEventFilter(this);
    m_key = new QLineEdit(central);
    m_key->setObjectName("DBEditK");
    m_key->setFont(fixed);
    m_key->setMaxLength(int(kDallasKeyLength));
    m_key->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(14, 'W')));
    m_key->installEventFilter(this);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_number, 0, 1, Qt::AlignLeft);
    grid->addWidget(m_keyLabel, 1, 0);
    grid->addWidget(m_key, 1, 1, Qt::AlignLeft);
    grid->setColumnMinimumWidth(1, 260);
    top->addLayout(grid);
    setCentralWidget(central);
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString& t) { edited("Cislo", t); });
    connect(m_key, &QLineEdit::textEdited, this, [this](const QString& t) { edited("Dallas", t); });

    m_counter = buildStatusPanels(this);
}

void TFormStaff::buildMenus()
{
    const KindInfo& k = info(m_kind);
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto add = [this](QMenu* menu, const char* name, int caption, std::function<void()> click) {
        QAction* a = menu->addAction(q(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, std::move(click));
        m_items << a;
        return a;
    };
    auto addMenu = [this, bar](const char* name, int caption) {
        QMenu* m = bar->addMenu(q(caption));
        m->setObjectName(name);
        connect(m, &QMenu::aboutToShow, this, &TFormStaff::updateMenus);
        return m;
    };
    QMenu* soubor = addMenu("MenuSoubor", k.firstMenu);
    add(soubor, "MenuNacist", 70, [this] { MenuNacistClick(false); });
    add(soubor, "MenuPridat", 71, [this] { MenuNacistClick(true); });
    soubor->addSeparator();
    add(soubor, "MenuUlozitJako", 5, [this] { MenuUlozitJakoClick(); });
    QMenu* smazat = addMenu("MenuSmazat", 25);
    add(smazat, "MenuSmazatjeden", k.deleteOne, [this] { MenuSmazatjedenClick(); });
    add(smazat, "MenuSmazatvsechny", k.deleteAll, [this] { MenuSmazatvsechnyClick(); });
    QMenu* vlozit = addMenu("MenuVlozit", 42);
    add(vlozit, "MenuVlozitnovy", k.insert, [this] { MenuVlozitnovyClick(); });
    QMenu* hledat = addMenu("MenuHledat", 9);
    m_hledatKlic = add(hledat, "MenuHledatKlic", 89, [this, &k] { MenuHledatClick(k.findKey); });
    m_hledatCislo = add(hledat, "MenuHledatCislo", 56, [this, &k] { MenuHledatClick(k.findNumber); });
    updateMenus();
}

void TFormStaff::showKeyControls()
{
    const bool keys = m_kind != Kind::Inspectors || !m_dm.infra;
    m_key->setVisible(keys);
    m_keyLabel->setVisible(keys);
    m_hledatKlic->setVisible(keys);
}

void TFormStaff::SetDataReadOnly(bool readOnly)
{
    m_number->setReadOnly(readOnly);
    m_key->setReadOnly(readOnly);
}

void TFormStaff::fillControls()
{
    m_filling = true;
    Table& t = table();
    if (!t.isOpen() || (!t.isEditing() && t.isEmpty())) {
        m_number->clear();
        m_key->clear();
    } else {
        m_number->setText(t.isNull("Cislo") ? QString() : t.value("Cislo").toString());
        m_key->setText(t.stringValue("Dallas"));
    }
    if (!t.isEditing())
        m_changed = false;
    m_counter->setText(t.isOpen() ? t.counterText() : QStringLiteral("0/0"));
    m_filling = false;
}

bool TFormStaff::startEdit()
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
        m_dm.asker().error(e.what());
    }
    m_filling = false;
    return ok;
}

void TFormStaff::edited(const char* field, const QString& text)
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
        // The number field refuses what is not a number in its range; the key is normalised when posted.
        table().setValue(field, text.isEmpty() ? QVariant() : QVariant(text));
    } catch (const DbError& e) {
        m_filling = false;
        m_dm.asker().error(e.what());
        fillControls();
        return;
    }
    m_filling = false;
}

bool TFormStaff::endPendingEdit()
{
    Table& t = table();
    if (!t.isEditing())
        return true;
    if (m_posting)
        return false;
    if (t.isOpen() && m_changed && !(m_key->text().isEmpty() && m_key->isVisible()))
        return postEdit();
    t.cancel();
    fillControls();
    return true;
}

bool TFormStaff::postEdit()
{
    bool posted = false;
    m_posting = true;
    try {
        posted = table().post();
    } catch (const DbError& e) {
        m_dm.asker().error(e.what());
    }
    m_posting = false;
    if (!posted)
        return false; // the rule or the table said why; what the user typed stays
    m_dm.modified = true;
    fillControls();
    return true;
}

void TFormStaff::run(int sel, const std::function<void(int)>& op)
{
    runTableOperation(m_dm, sel, op);
}

void TFormStaff::MenuNacistClick(bool add)
{
    if (busy() || !endPendingEdit())
        return;
    const QString title = q(info(m_kind).caption) + " - " + q(add ? 236 : 235);
    const QStringList filters{q(190) + " (*.zpd *.zpf)", q(199) + " (*.txt)"};
    QString file;
    int filter = 0;
    if (!chooseOpenFile || !chooseOpenFile(title, filters, file, filter))
        return;
    m_dm.fileName = file;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    const int sel = staffSelector(m_id);
    SetDataReadOnly(true);
    // A Read empties the table once the file has opened: a missing or refused file leaves it as it was.
    bool read = filter != 0;
    if (filter == 0) {
        run(sel, [this, add, &read](int s) {
            read = add ? readDatabaseFile(m_dm, s) : readDatabaseFileReplacing(m_dm, s);
        });
    } else {
        if (!add)
            emptyBeforeNextImport(m_dm, m_id);
        run(sel, [this](int s) { m_dm.importTextFiles(s); });
    }
    SetDataReadOnly(false);
    if (read)
        m_dm.modified = true;
    showKeyControls();
    fillControls();
}

void TFormStaff::MenuUlozitJakoClick()
{
    if (busy() || !endPendingEdit())
        return;
    QString file;
    int filter = 0;
    if (!chooseSaveFile || !chooseSaveFile(q(228), {q(199) + " (*.txt)"}, file, filter))
        return;
    const QString name = withExtension(file, ".txt");
    // The dialog asked about the name it gave; a name completed afterwards may hit another file.
    if (name != file && QFileInfo::exists(name)
        && m_dm.asker().ask(nlFormat(631, QDir::toNativeSeparators(name).toStdString()), Buttons::YesNo,
                            Severity::Question) != Reply::Yes)
        return;
    m_dm.fileName = name;
    m_dm.fileDir = QFileInfo(file).absolutePath();
    SetDataReadOnly(true);
    run(selAll, [this](int) { exportStaff(m_dm, m_id); });
    SetDataReadOnly(false);
}

void TFormStaff::MenuSmazatjedenClick()
{
    Table& t = table();
    if (busy() || !t.isOpen() || t.isEmpty())
        return;
    try {
        t.deleteRecord();
    } catch (const DbError& e) {
        m_dm.asker().error(e.what());
    }
}

void TFormStaff::MenuSmazatvsechnyClick()
{
    Table& t = table();
    if (busy() || !t.isOpen() || !m_dm.asker().confirm(stText(info(m_kind).deleteAllQuestion)))
        return;
    if (t.isEditing())
        t.cancel();
    t.emptyTable();
    m_dm.modified = true;
}

void TFormStaff::insertRecord()
{
    Table& t = table();
    if (!t.insert())
        return;
    // The inspectors' new-record rule gave the infra key: only the number is left to type.
    if (m_kind == Kind::Inspectors)
        (m_key->isVisible() ? m_key : m_number)->setFocus();
    else
        m_number->setFocus();
}

void TFormStaff::MenuVlozitnovyClick()
{
    Table& t = table();
    if (busy() || !t.isOpen() || !endPendingEdit())
        return;
    try {
        t.next();
        insertRecord();
    } catch (const DbError& e) {
        m_dm.asker().error(e.what());
    }
}

void TFormStaff::MenuHledatClick(int searchKind)
{
    if (!busy() && m_services.openSearch)
        m_services.openSearch(searchKind);
}

void TFormStaff::DBNavigator1Click(int button)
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
        case 4: insertRecord(); break;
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
        m_dm.asker().error(e.what());
    }
}

void TFormStaff::updateMenus()
{
    const bool search = bool(m_services.openSearch); // none until the search dialog is there
    for (QAction* a : std::as_const(m_items))
        a->setEnabled(!busy() && (search || (a != m_hledatKlic && a != m_hledatCislo)));
}

void TFormStaff::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (!isActiveWindow()) {
        // A message box over the window is no leaving of it; a refused record brings the window back.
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
    showKeyControls();
    SetDataReadOnly(false);
}

void TFormStaff::showEvent(QShowEvent* event)
{
    // Below the main window's frame, placed once; where the user moves it then it stays.
    if (!m_placed && m_services.place) {
        m_placed = true;
        move(m_services.place());
    }
    QMainWindow::showEvent(event);
}

void TFormStaff::closeEvent(QCloseEvent* event)
{
    // A record the table refuses keeps the window open, so that the user can mend or cancel it.
    if (isVisible() && !endPendingEdit()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TFormStaff::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_number || watched == m_key)) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (watched == m_number)
            return refuseNumberKey(m_number, k, staffNumberDigits(m_id));
        const QString text = k->text();
        if (k->key() == Qt::Key_Backspace || text.isEmpty() || text[0].unicode() < 0x20
            || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false; // editing keys and shortcuts
        const char c = text[0].toLatin1();
        return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
    }
    return QMainWindow::eventFilter(watched, event);
}

void createStaffWindows(TFormDKezo& main)
{
    TDataMod& dm = main.dataMod();
    TFormStaff::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    auto* inspectors = new TFormRevizor(dm, services, &main);
    main.registerTableWindow(QStringLiteral("MenuRevizori"), inspectors);
    main.registerTableWindow(QStringLiteral("MenuTechnici"), new TFormTechnik(dm, services, &main));
    main.registerTableWindow(QStringLiteral("MenuRidici"), new TFormRidic(dm, services, &main));
    setInfraListener(dm, [inspectors](bool) { inspectors->showKeyControls(); });
    addOptionsListener(main, [inspectors](bool) { inspectors->showKeyControls(); });
}
