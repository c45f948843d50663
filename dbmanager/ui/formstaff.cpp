/*
 * Runs the editor window of one staff table, taking what differs between the three kinds from a
 * row of numbers. Typing goes through edited() into the open record, and table events come back
 * through the listener to fillControls(), which writes the boxes; m_filling, shared with the base
 * class, breaks that loop. Posting, file commands, navigation and leaving the window belong to
 * TTableForm, which calls the overrides here. The constructor depends on its order: controls,
 * menus, then the calls that show and fill them. createStaffWindows() makes one window per kind
 * and ties the inspectors' window to the infra setting.
 */
#include "dbmanager/ui/formstaff.h"

#include "common/core/asker.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/staff.h"
#include "dbmanager/core/staffops.h"
#include "dbmanager/core/staffstrings.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/ui/formdkezo.h"
#include "dbmanager/ui/formhledej.h"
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

// One row per kind of window. The numbers from caption to numberLabel, and deleteAllQuestion, pick
// texts; findKey and findNumber are search kinds handed to openSearch. firstHint starts a run of
// eight hint texts, so drivers with 365 use 365 to 372 on the first eight navigator buttons.
struct KindInfo {
    TableId id;
    const char* objectName;
    int caption, firstMenu, deleteOne, deleteAll, insert, numberLabel, findKey, findNumber, deleteAllQuestion;
    int firstHint;
    const char* findName; // the find handler's name, for the key and number items alike
};

// The rows are static, so the reference stays valid and the constructor can use it before its own
// members are set. Inspectors have no case of their own and come through default.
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
    : TTableForm(info(kind).objectName, dm, std::move(services), parent), m_kind(kind), m_id(info(kind).id)
{
    // Makes the base class bring this window back to the front when the user switches away from a
    // record that the table refuses to post.
    m_comeBackOnRefusedLeave = true;
    buildUi();
    buildMenus();
    // m_filling is set while the form starts an edit, stores typed text or fills the boxes.
    // Without the test, each keystroke stored in the table could rewrite the box under the user's
    // cursor.
    m_listener = table().addListener([this](Table::Event) {
        if (!m_filling)
            fillControls();
    });
    // Both calls use what the two builders created: the key box, its label and the key search item
    // must exist by now.
    showKeyControls();
    fillControls();
}

TFormStaff::~TFormStaff()
{
    // The listener holds a pointer to this window while the table belongs to the data module, so a
    // table event after the window is gone would otherwise call into a destroyed object.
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
    // Holds the central widget at the size its layout asks for, so the size follows when the key
    // row is hidden or shown.
    top->setSizeConstraint(QLayout::SetFixedSize);

    top->addWidget(buildToolPanel(central, k.firstHint, false));

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* grid = new QGridLayout;
    auto* label1 = new QLabel(q(k.numberLabel), central);
    label1->setObjectName("Label1");
    m_keyLabel = new QLabel(q(419), central);
    m_keyLabel->setObjectName("Label2");
    m_number = new QLineEdit(central);
    m_number->setObjectName("DBEdit1");
    m_number->setFont(fixed);
    m_number->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(7, 'W')));
    // The limit is a function asked at each check of the box, not a number fixed here.
    makeNumberBox(m_number, [id = m_id] { return staffNumberDigits(id); });
    m_key = new QLineEdit(central);
    m_key->setObjectName("DBEditK");
    m_key->setFont(fixed);
    m_key->setFixedWidth(QFontMetrics(fixed).horizontalAdvance(QString(14, 'W')));
    makeNumberBox(m_key, [] { return int(kDallasKeyLength); }, true);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_number, 0, 1, Qt::AlignLeft);
    grid->addWidget(m_keyLabel, 1, 0);
    grid->addWidget(m_key, 1, 1, Qt::AlignLeft);
    grid->setColumnMinimumWidth(1, 260);
    top->addLayout(grid);
    setCentralWidget(central);
    // textEdited reports the user's typing but not setText(), so fillControls() does not start an
    // edit.
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString& t) { edited("Cislo", t); });
    connect(m_key, &QLineEdit::textEdited, this, [this](const QString& t) { edited("Dallas", t); });

    m_counter = buildStatusPanels(this);
}

void TFormStaff::buildMenus()
{
    const KindInfo& k = info(m_kind);
    // Items made here also go into m_items, which updateMenus() enables as a group. Find items are
    // made by addFindItem() instead, because they depend on the search being available as well.
    auto add = [this](QMenu* menu, const char* name, int caption, std::function<void()> click) {
        m_items << addMenuItem(menu, name, q(caption), std::move(click));
    };
    buildFileMenu(q(k.firstMenu), true);
    // These three actions are created by buildFileMenu(), so they can be collected only after it.
    m_items << m_nacist << m_pridat << m_ulozitJako;
    QMenu* smazat = addTableMenu("MenuSmazat", q(25));
    add(smazat, "MenuSmazatjeden", k.deleteOne, [this] { MenuSmazatjedenClick(); });
    add(smazat, "MenuSmazatvsechny", k.deleteAll, [this] { MenuSmazatvsechnyClick(); });
    QMenu* vlozit = addTableMenu("MenuVlozit", q(42));
    add(vlozit, "MenuVlozitnovy", k.insert, [this] { MenuVlozitnovyClick(); });
    m_menuHledat = addTableMenu("MenuHledat", q(9));
    // Kept because showKeyControls() hides this item together with the key box.
    m_hledatKlic = addFindItem(m_menuHledat, "MenuHledatKlic", q(89), k.findKey);
    addFindItem(m_menuHledat, "MenuHledatCislo", q(56), k.findNumber);
    updateMenus();
}

QString TFormStaff::text(int number) const
{
    return q(number);
}

// With one text extension, Read and Add offer the data set file as filter 0 and .txt as filter 1,
// while Save as offers .txt alone as filter 0. replaceRefused is not set, so Read has no extra
// refusal here.
TTableForm::FileCommands TFormStaff::fileCommands() const
{
    FileCommands c;
    c.selector = staffSelector(m_id);
    c.readTitle = q(info(m_kind).caption);
    c.extensions = {QStringLiteral(".txt")};
    c.emptyBeforeImport = [this] { emptyBeforeNextImport(m_dm, m_id); };
    c.exportText = [this] { exportStaff(m_dm, m_id); };
    return c;
}

void TFormStaff::showKeyControls()
{
    // Inspectors with infra on give false || false and lose the key controls; drivers with infra
    // on give true || false and keep them.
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
    // The isEditing() test lets the first record of an empty table show while it is being typed.
    if (!t.isOpen() || (!t.isEditing() && t.isEmpty())) {
        m_number->clear();
        m_key->clear();
    } else {
        // A null number must show as an empty box, distinct from a stored 0.
        m_number->setText(t.isNull("Cislo") ? QString() : t.value("Cislo").toString());
        m_key->setText(t.stringValue("Dallas"));
    }
    // During an edit the mark has to survive a refill, because endPendingEdit() uses it to choose
    // between posting and cancelling.
    if (!t.isEditing())
        m_changed = false;
    showCounter();
    m_filling = false;
}

// An emptied box is stored as null, not as an empty string, so fillControls() shows the number as
// empty again.
void TFormStaff::edited(const char* field, const QString& text)
{
    // The number field refuses what is not a number in its range; the key is normalised when posted.
    if (beginTyping())
        storeTyped(QLatin1String(field), text.isEmpty() ? QVariant() : QVariant(text));
}

// endPendingEdit() posts a changed record only if this holds. A driver with number 12 typed and an
// empty key box is given up; with the key box hidden, the number alone will do. Leaving the window
// changes nothing, so the argument is ignored.
bool TFormStaff::recordComplete(bool) const
{
    return !(m_key->text().isEmpty() && m_key->isVisible());
}

void TFormStaff::MenuSmazatjedenClick()
{
    deleteCurrent();
}

void TFormStaff::MenuSmazatvsechnyClick()
{
    Table& t = table();
    // The question stands last in the condition, so the user is asked only when the deletion can
    // go ahead.
    if (busy() || !t.isOpen() || !asker().confirm(stText(info(m_kind).deleteAllQuestion)))
        return;
    // The record in edit is dropped without posting, since it would be deleted with the rest
    // anyway.
    if (t.isEditing())
        t.cancel();
    t.emptyTable();
    m_dm.modified = true;
}

void TFormStaff::navigatorInsert()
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
    insertAfterCurrent();
}

// Runs once at construction and then whenever a menu made by addTableMenu() is about to open.
void TFormStaff::updateMenus()
{
    for (QAction* a : std::as_const(m_items))
        a->setEnabled(!busy());
    enableFindItems(); // none until the search dialog is there
}

// Called when the user comes to the window, so an infra change made meanwhile is picked up here.
void TFormStaff::activated()
{
    showKeyControls();
    SetDataReadOnly(false);
}

void createStaffWindows(TFormDKezo& main)
{
    TDataMod& dm = main.dataMod();
    TFormStaff::Services services;
    services.place = [&main] { return main.tableWindowPlace(); };
    // Takes the services by value: each window gets its own copy, with its own search group added
    // to the shared placing function.
    auto searching = [&main](TFormStaff::Services s, int group) {
        connectSearch(s, main, group);
        return s;
    };
    auto* inspectors = new TFormRevizor(dm, searching(services, 5), &main);
    main.registerTableWindow(QStringLiteral("MenuRevizori"), inspectors);
    main.registerTableWindow(QStringLiteral("MenuTechnici"), new TFormTechnik(dm, searching(services, 7), &main));
    main.registerTableWindow(QStringLiteral("MenuRidici"), new TFormRidic(dm, searching(services, 6), &main));
    // The bool is ignored in both listeners because showKeyControls() reads infra from the data
    // module, which must hold the new value by then. The options dialog stores it before telling
    // its listeners.
    setInfraListener(dm, [inspectors](bool) { inspectors->showKeyControls(); });
    addOptionsListener(main, [inspectors](bool) { inspectors->showKeyControls(); });
}
