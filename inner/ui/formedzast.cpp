/*
 * Builds the editor window for one kind of panel items (stops, lines, destinations or
 * mim.informace) and keeps its controls in step with an ItemEditorCore. A user action runs a
 * handler that passes the new value to m_core, then the load functions copy the core's state back
 * into the widgets. While they do so m_updating is set, so that signals raised by the copying are
 * not taken for user input. Becoming the active window starts editing through activate(), and
 * losing activation ends it through deactivate(), which also closes the window. m_dialogs counts
 * the open dialogs, and deactivation is ignored while it is above zero.
 */
#include "inner/ui/formedzast.h"

#include "common/ui/editorplace.h"
#include "common/ui/formtisk.h"
#include "common/ui/mnemogrid.h"
#include "common/ui/numberbox.h"
#include "common/ui/printpainter.h"
#include "common/ui/qtext.h"
#include "inner/core/emulator.h"
#include "inner/core/printjob.h"
#include "inner/core/strings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace kezo::inner {

namespace {

QString res(int id) { return fromUtf8(resText(id)); }

} // namespace

// The number spinner: only its arrows matter, each click steps through the existing stops.
class StepSpinBox : public QSpinBox {
public:
    // only the arrows: the number stands in the box beside them
    explicit StepSpinBox(QWidget* parent = nullptr) : QSpinBox(parent) { lineEdit()->setVisible(false); }
    // Receives the direction of a step, true for up. It may stay unset, in which case a step does
    // nothing.
    std::function<void(bool up)> stepped;
    // The base class is not called, so a step leaves the box's own value alone; the new value
    // arrives later from loadControls(). Just the sign of steps is used: Page Up, for which Qt
    // passes 10, moves one item like a click on the arrow.
    void stepBy(int steps) override
    {
        if (stepped && steps != 0)
            stepped(steps > 0);
    }

protected:
    // Both arrows stay live at the ends of the range. The base class would switch the up arrow off
    // at the maximum, and then stepBy() would not be reached from there.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

// Returns the object names and captions by position, so the order of the strings must match the
// fields of EditorNames; swapping two of them compiles and mislabels the window. The first four
// are object names, the next seven the window and menu captions, then the button caption and the
// file filter text. An ampersand marks the Alt key letter.
EditorNames EditorNames::of(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines:
        return {"FormEdLINKA", "MenuVymazatJednu", "PopMenuVymazLINKU", "PopMenuVymazVseLIN", "Editor linek", "&Linky",
                "Přidat n&ovou linku", "Vymazat je&dnu linku", "Vymazat &všechny linky", "Zpět (původní)", "Tisk ...",
                "NOVÁ LINKA", "soubor linek"};
    case ItemKind::Destinations:
        return {"FormEdCIL", "MenuVymazatJeden", "PopMenuVymazCIL", "PopMenuVymazVseCil", "Editor cílů", "&Cíle",
                "Přidat n&ový cíl", "Vymazat je&den cíl", "Vymazat &všechny cíle", "Zpět (původní)", "Tisk ...",
                "NOVÝ CÍL", "soubor cílů"};
    case ItemKind::Mim:
        return {"FormEdMIM", "MenuVymazatJednu", "PopMenuVymazMIM", "PopMenuVymazVseMIM",
                "Editor mimořádných informací", "&Mim.informace", "Přidat n&ovou mim.informaci",
                "Vymazat je&dnu mim.informaci", "Vymazat &všechny mim.informace", "Zpět (původní)", "&Tisk ...",
                "NOVÁ MIM.INFORMACE", "soubor mim.informací"};
    case ItemKind::Stops: break;
    }
    // Stops leave the switch with break and end here, so the function returns a value on every
    // path.
    return {"FormEdZAST", "MenuVymazatJednu", "PopMenuVymazZAST", "PopMenuVymazVseZAST", "Editor zastávek",
            "&Zastávky", "Přidat n&ovou zastávku", "Vymazat je&dnu zastávku", "Vymazat &všechny zastávky",
            "Zpět (původní)", "&Tisk ...", "NOVÁ ZASTÁVKA", "soubor zastávek"};
}

// The order of the body matters: the core holds on to the asker made before it, buildUi() reads
// m_core for the number validator, and applyTexts() and loadControls() write to widgets that
// buildUi() has created.
TFormEdItem::TFormEdItem(PanelDatabase& db, ItemEditorHost& host, Asker& asker, const EditorKind& kind,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_db(db), m_host(host), m_names(EditorNames::of(kind.kind))
{
    // The wrapper gets m_dialogs along with the asker, so that a question asked by the core counts
    // as an open dialog and does not make event() close the editor underneath it.
    m_asker = std::make_unique<DialogCountingAsker>(asker, m_dialogs);
    m_core = std::make_unique<ItemEditorCore>(db, host, *m_asker, kind);
    setObjectName(QString::fromLatin1(m_names.form));
    buildUi();
    applyTexts();
    if (!kind.runningButton)
        SpeedButtonBEZI->hide();
    m_core->ClearForm();
    m_core->FocusNumber = false;
    loadControls();
}

TFormEdItem::~TFormEdItem() = default;

// Creates the widgets and connections but leaves the captions empty; applyTexts() fills them in.
// Menu entries are named through the same helper, and the delete entries take their object names
// from m_names because these differ between the kinds.
void TFormEdItem::buildUi()
{
    auto named = [](QObject* o, const char* name) { o->setObjectName(QString::fromLatin1(name)); };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    m_menuBar = new QMenuBar(this);
    root->setMenuBar(m_menuBar);
    MenuSoubor = m_menuBar->addMenu(QString());
    named(MenuSoubor, "MenuSoubor");
    // Adds an entry with an empty caption. The slot is wrapped in a lambda so that the checked
    // flag of triggered() is dropped and plain functions without arguments can be passed.
    auto action = [&](QMenu* menu, const char* name, std::function<void()> slot) {
        QAction* a = menu->addAction(QString());
        named(a, name);
        connect(a, &QAction::triggered, this, [slot] { slot(); });
        return a;
    };
    MenuNacti = action(MenuSoubor, "MenuNacti", [this] { menuImport(false); });
    MenuPridej = action(MenuSoubor, "MenuPridej", [this] { menuImport(true); });
    MenuUlozJako = action(MenuSoubor, "MenuUlozJako", [this] { menuExport(); });
    MenuSoubor->addSeparator();
    MenuVlozitNOVY = action(MenuSoubor, "MenuVlozitNOVY", [this] { buttonNovy(); });
    MenuVymazatOne = action(MenuSoubor, m_names.menuDeleteOne, [this] { menuDeleteOne(); });
    MenuVymazatVsechny = action(MenuSoubor, "MenuVymazatVsechny", [this] { MenuVymazatVsechnyClick(); });
    MenuZpet = action(MenuSoubor, "MenuZpet", [this] { menuUndo(); });
    MenuSoubor->addSeparator();
    MenuTisk = action(MenuSoubor, "MenuTisk", [this] { MenuTiskClick(); });
    MenuSoubor->addSeparator();
    MenuZavrit = action(MenuSoubor, "MenuZavrit", [this] { close(); });

    PopupMenu1 = new QMenu(this);
    named(PopupMenu1, "PopupMenu1");
    PopMenuZpet = action(PopupMenu1, "PopMenuZpet", [this] { menuUndo(); });
    PopMenuVlozitNOVY = action(PopupMenu1, "PopMenuVlozitNOVY", [this] { buttonNovy(); });
    PopMenuVymazOne = action(PopupMenu1, m_names.popDeleteOne, [this] { menuDeleteOne(); });
    PopMenuVymazAll = action(PopupMenu1, m_names.popDeleteAll, [this] { MenuVymazatVsechnyClick(); });

    auto* body = new QHBoxLayout;
    root->addLayout(body);

    PageControl1 = new QTabWidget(this);
    named(PageControl1, "PageControl1");
    body->addWidget(PageControl1, 1);

    TabSheet1 = new QWidget;
    named(TabSheet1, "TabSheet1");
    auto* t1 = new QVBoxLayout(TabSheet1);
    Edit1 = new QLineEdit;
    named(Edit1, "Edit1");
    t1->addWidget(Edit1);
    auto* tools = new QHBoxLayout;
    t1->addLayout(tools);
    SpinEditF1 = new QSpinBox;
    named(SpinEditF1, "SpinEditF1");
    SpinEditF1->setRange(0, 15);
    tools->addWidget(SpinEditF1);
    auto tool = [&](const char* name, const QString& text, bool checkable) {
        auto* b = new QToolButton;
        named(b, name);
        b->setText(text);
        b->setCheckable(checkable);
        // Without this a click on a tool button could take the focus out of Edit1, and the cursor
        // and selection there matter to someone who is typing.
        b->setFocusPolicy(Qt::NoFocus);
        tools->addWidget(b);
        return b;
    };
    SpeedButtonMM1 = tool("SpeedButtonMM1", QStringLiteral("-m"), false);
    SpeedButtonMP1 = tool("SpeedButtonMP1", QStringLiteral("+m"), false);
    SpeedButtonBEZI = tool("SpeedButtonBEZI", QStringLiteral("»"), true);
    SpeedButtonINV1 = tool("SpeedButtonINV1", QStringLiteral("inv"), true);
    SpeedButtonLD1 = tool("SpeedButtonLD1", QStringLiteral("|<"), false);
    SpeedButtonL1 = tool("SpeedButtonL1", QStringLiteral("<"), false);
    SpeedButtonC1 = tool("SpeedButtonC1", QStringLiteral("I"), false);
    SpeedButtonP1 = tool("SpeedButtonP1", QStringLiteral(">"), false);
    SpeedButtonPD1 = tool("SpeedButtonPD1", QStringLiteral(">|"), false);
    CheckBoxAF = new QCheckBox;
    named(CheckBoxAF, "CheckBoxAF");
    tools->addWidget(CheckBoxAF);
    tools->addStretch(1);
    t1->addStretch(1);
    PageControl1->addTab(TabSheet1, QString());

    TabSheet2 = new QWidget;
    named(TabSheet2, "TabSheet2");
    auto* t2 = new QVBoxLayout(TabSheet2);
    StringGrid1 = new MnemoGrid;
    named(StringGrid1, "StringGrid1");
    t2->addWidget(StringGrid1);
    PageControl1->addTab(TabSheet2, QString());

    auto* side = new QVBoxLayout;
    body->addLayout(side);
    GroupBoxN = new QGroupBox;
    named(GroupBoxN, "GroupBoxN");
    GroupBoxN->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GroupBoxN, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(GroupBoxN->mapToGlobal(p)); });
    auto* gn = new QHBoxLayout(GroupBoxN);
    EditN = new QLineEdit;
    named(EditN, "EditN");
    // A starting value; loadControls() replaces it with the number of digits the core gives. The
    // same goes for the maximum of UpDownN below.
    EditN->setMaxLength(4);
    // The validator keeps a plain pointer to the core, so m_core must exist before buildUi() runs
    // and must not be replaced while the window lives.
    EditN->setValidator(new NumberBoxValidator(
        [core = m_core.get()](std::string_view text) { return core->acceptableNumberBox(text); }, EditN));
    EditN->installEventFilter(this);
    // Closes the mouse way to Paste; the keyboard way is stopped in eventFilter().
    EditN->setContextMenuPolicy(Qt::NoContextMenu);
    gn->addWidget(EditN);
    UpDownN = new StepSpinBox;
    named(UpDownN, "UpDownN");
    UpDownN->setRange(0, 10000);
    UpDownN->setFixedWidth(18);
    UpDownN->stepped = [this](bool up) { upDownStep(up); };
    gn->addWidget(UpDownN);
    ButtonZOBRAZ = new QPushButton;
    named(ButtonZOBRAZ, "ButtonZOBRAZ");
    gn->addWidget(ButtonZOBRAZ);
    side->addWidget(GroupBoxN);
    ButtonULOZ = new QPushButton;
    named(ButtonULOZ, "ButtonULOZ");
    side->addWidget(ButtonULOZ);
    ButtonNOVY = new QPushButton;
    named(ButtonNOVY, "ButtonNOVY");
    side->addWidget(ButtonNOVY);
    ButtonUKAZKA = new QPushButton;
    named(ButtonUKAZKA, "ButtonUKAZKA");
    side->addWidget(ButtonUKAZKA);
    auto* ek = new QHBoxLayout;
    EditEKVI = new QLineEdit;
    named(EditEKVI, "EditEKVI");
    EditEKVI->setMaxLength(12);
    ek->addWidget(EditEKVI);
    SpeedButtonEKVI = new QToolButton;
    named(SpeedButtonEKVI, "SpeedButtonEKVI");
    SpeedButtonEKVI->setCheckable(true);
    SpeedButtonEKVI->setText(QStringLiteral("="));
    ek->addWidget(SpeedButtonEKVI);
    side->addLayout(ek);
    side->addStretch(1);

    // textEdited and clicked are raised by the user alone, whereas valueChanged, currentChanged
    // and textChanged are also raised when the program sets a value. The handlers of these last
    // three depend on the m_updating check; without it a load would write half-copied state back
    // into the core.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { edit1Changed(); });
    connect(SpinEditF1, &QSpinBox::valueChanged, this, [this] { fontChanged(); });
    connect(SpeedButtonMP1, &QToolButton::clicked, this, [this] { spacingStep(1); });
    connect(SpeedButtonMM1, &QToolButton::clicked, this, [this] { spacingStep(-1); });
    connect(SpeedButtonBEZI, &QToolButton::clicked, this, [this] { runningClicked(); });
    connect(SpeedButtonINV1, &QToolButton::clicked, this, [this] { inversionClicked(); });
    connect(CheckBoxAF, &QCheckBox::clicked, this, [this] { autoformatClicked(); });
    // The numbers 0 to 4 are cast to ItemEditorCore::Position in positionClicked(), so they have
    // to follow the order of that enumeration.
    connect(SpeedButtonLD1, &QToolButton::clicked, this, [this] { positionClicked(0); });
    connect(SpeedButtonL1, &QToolButton::clicked, this, [this] { positionClicked(1); });
    connect(SpeedButtonC1, &QToolButton::clicked, this, [this] { positionClicked(2); });
    connect(SpeedButtonP1, &QToolButton::clicked, this, [this] { positionClicked(3); });
    connect(SpeedButtonPD1, &QToolButton::clicked, this, [this] { positionClicked(4); });
    connect(StringGrid1, &MnemoGrid::cellEdited, this, [this](int r, const QString& t) { gridCellChanged(r, t); });
    connect(StringGrid1, &MnemoGrid::rowSelected, this, [this](int r) { gridRowSelected(r); });
    connect(StringGrid1, &MnemoGrid::rowKeyApplied, this, [this] { gridKey(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });
    connect(ButtonULOZ, &QPushButton::clicked, this, [this] { buttonUloz(); });
    connect(ButtonNOVY, &QPushButton::clicked, this, [this] { buttonNovy(); });
    connect(ButtonZOBRAZ, &QPushButton::clicked, this, [this] { buttonZobraz(); });
    connect(ButtonUKAZKA, &QPushButton::clicked, this, [this] { buttonUkazka(); });
    connect(SpeedButtonEKVI, &QToolButton::clicked, this, [this] { ekviButton(); });
    connect(EditEKVI, &QLineEdit::textEdited, this, [this] { ekviEdited(); });
    // Keeps the core's number current with every change, so that commands which read it from the
    // core see what stands in the box.
    connect(EditN, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_updating)
            m_core->EditN = t.toStdString();
    });
}

void TFormEdItem::applyTexts()
{
    const EditorNames& n = m_names;
    auto u = [](const char* text) { return QString::fromUtf8(text); };
    setWindowTitle(u(n.title));
    MenuSoubor->setTitle(u(n.fileMenu));
    MenuNacti->setText(res(30));
    MenuPridej->setText(res(31));
    MenuUlozJako->setText(res(7));
    MenuVlozitNOVY->setText(u(n.newItem));
    PopMenuVlozitNOVY->setText(u(n.newItem));
    MenuVymazatOne->setText(u(n.deleteOne));
    PopMenuVymazOne->setText(u(n.deleteOne));
    MenuVymazatVsechny->setText(u(n.deleteAll));
    PopMenuVymazAll->setText(u(n.deleteAll));
    MenuZpet->setText(u(n.undo));
    PopMenuZpet->setText(u(n.undo));
    MenuTisk->setText(u(n.print));
    MenuZavrit->setText(res(35));
    PageControl1->setTabText(0, res(150));
    PageControl1->setTabText(1, res(151));
    GroupBoxN->setTitle(QLatin1Char(' ') + res(210) + QLatin1Char(' '));
    ButtonULOZ->setText(res(103));
    ButtonZOBRAZ->setText(res(110));
    CheckBoxAF->setText(res(262));
    ButtonNOVY->setText(u(n.newButton));
    ButtonUKAZKA->setText(res(100));
}

// --- core state -> controls ----------------------------------------------------------------------------------

void TFormEdItem::loadTextPage()
{
    // The earlier value is saved and put back instead of plain false, because loadControls() calls
    // this function with the flag already set and still has widgets to fill afterwards.
    const bool was = m_updating;
    m_updating = true;
    const TextPage& p = m_core->Page;
    // setText() moves the cursor to the end, so the text is written only when it differs.
    // Otherwise a change of font in the middle of editing would lose the user's place.
    if (Edit1->text() != fromCp1250(p.text))
        Edit1->setText(fromCp1250(p.text));
    SpinEditF1->setValue(p.font);
    SpeedButtonBEZI->setChecked(p.running);
    SpeedButtonINV1->setChecked(p.inverted);
    CheckBoxAF->setChecked(p.autoformat);
    // A running text has no position to choose, so the five position buttons are off while it is
    // set.
    for (QToolButton* b : {SpeedButtonLD1, SpeedButtonL1, SpeedButtonC1, SpeedButtonP1, SpeedButtonPD1})
        b->setEnabled(!p.running);
    // Two conditions must hold: the present text gives something to preview, and this kind of
    // editor has the button at all.
    ButtonUKAZKA->setVisible(m_core->PreviewVisible && m_core->kind().previewButton);
    m_updating = was;
}

// Converts each row from the core's CP1250 to Unicode and marks the core's current row.
// gridCellChanged() and gridKey() convert the other way.
void TFormEdItem::loadGrid()
{
    QStringList rows;
    for (const std::string& r : m_core->Grid)
        rows << fromCp1250(r);
    StringGrid1->setRows(rows, m_core->GridRow);
}

// The box and its button appear only when the kind has equivalents and the database mode is
// exactly 1. Their contents are loaded even when they are hidden.
void TFormEdItem::loadEquivalent()
{
    const bool was = m_updating;
    m_updating = true;
    const bool shown = m_core->kind().equivalents && m_db.EquivalentsMode == 1;
    EditEKVI->setVisible(shown);
    SpeedButtonEKVI->setVisible(shown);
    EditEKVI->setText(fromCp1250(m_core->Ekvi));
    SpeedButtonEKVI->setChecked(m_core->EkviDefault);
    m_updating = was;
}

void TFormEdItem::updateMenus()
{
    const ItemEditorCore& c = *m_core;
    MenuZpet->setEnabled(c.UndoEnabled);
    PopMenuZpet->setEnabled(c.UndoEnabled);
    for (QAction* a : {MenuPridej, MenuUlozJako, MenuTisk, MenuVymazatVsechny, PopMenuVymazAll})
        a->setEnabled(c.DataMenusEnabled);
    // Deleting one item needs both flags. With data present but DeleteOneEnabled false, as after a
    // key typed in the number box, delete all stays available and delete one is grey.
    MenuVymazatOne->setEnabled(c.DataMenusEnabled && c.DeleteOneEnabled);
    PopMenuVymazOne->setEnabled(c.DataMenusEnabled && c.DeleteOneEnabled);
}

// Copies the whole core state into the window; handlers call it after a core operation that may
// have changed more than one control.
void TFormEdItem::loadControls()
{
    const bool was = m_updating;
    m_updating = true;
    loadTextPage();
    loadGrid();
    loadEquivalent();
    // The length and the maximum are set before the values, since Qt cuts a text to the maximum
    // length and clamps a spin box value to its range.
    EditN->setMaxLength(m_core->digits());
    UpDownN->setMaximum(m_core->kind().maxNumber(m_db));
    EditN->setText(QString::fromStdString(m_core->EditN));
    UpDownN->setValue(m_core->UpDownN);
    PageControl1->setCurrentIndex(m_core->MnemoPage ? 1 : 0);
    // pageChanged() returns at once while m_updating is set, so the page last shown has to be
    // recorded here by hand. Left stale, it would make the next page switch ask its question
    // wrongly or not at all.
    m_lastPage = PageControl1->currentIndex();
    updateMenus();
    m_updating = was;
}

// Puts the cursor where typing should go on: in the number box when the core asks for it,
// otherwise in the text line or the grid of the current page. A hidden window is skipped.
void TFormEdItem::pageFocus()
{
    if (!isVisible())
        return;
    if (m_core->FocusNumber)
        EditN->setFocus();
    else if (PageControl1->currentIndex() == 0)
        Edit1->setFocus();
    else
        StringGrid1->setFocus();
}

// --- TextItemEditor --------------------------------------------------------------------------------------------

void TFormEdItem::CloseEditor()
{
    if (isVisible())
        close();
}

bool TFormEdItem::ConfirmReplace(std::string_view key, bool ask)
{
    return m_core->importer().confirmReplace(key, ask);
}

// The controls are reloaded on failure too, so that the window shows whatever state the core was
// left in.
bool TFormEdItem::StoreRecord(std::string& errorText)
{
    const bool ok = m_core->StoreRecord(errorText);
    loadControls();
    return ok;
}

void TFormEdItem::ShowRecord(int number, std::string_view data)
{
    m_core->ShowRecord(number, std::string(data));
    loadControls();
}

void TFormEdItem::ClearForm()
{
    m_core->ClearForm();
    loadControls();
    pageFocus();
}

void TFormEdItem::EnableDataMenus(bool enabled)
{
    m_core->EnableDataMenus(enabled);
    updateMenus();
}

void TFormEdItem::MenuVymazatVsechnyClick()
{
    m_core->DeleteAll();
    loadControls();
}

void TFormEdItem::ShowEquivalent(bool show)
{
    m_core->ShowEquivalent(show);
    loadEquivalent();
}

bool TFormEdItem::modified() const { return m_core->Modified; }
void TFormEdItem::setModified(bool on) { m_core->Modified = on; }
// Hands out the core's own string by reference. A text written through it is shown by
// showStoreError() at the next activation.
std::string& TFormEdItem::errorText() { return m_core->StoreError; }
bool TFormEdItem::answerForAll() const { return m_core->importer().answerForAll(); }
void TFormEdItem::clearAnswerForAll() { m_core->importer().clearAnswerForAll(); }

// Changes the flag and the check box alone; unlike autoformatClicked() it does not call the core's
// setAutoformat().
void TFormEdItem::setAutoformatChecked(bool on)
{
    m_core->Page.autoformat = on;
    const bool was = m_updating;
    m_updating = true;
    CheckBoxAF->setChecked(on);
    m_updating = was;
}

// --- TEXT page -------------------------------------------------------------------------------------------------

void TFormEdItem::edit1Changed()
{
    if (m_updating)
        return;
    ItemEditorCore& c = *m_core;
    c.Page.text = toCp1250(Edit1->text());
    // Inversion is dropped with the last character, before the core works out the new record, so
    // an emptied line does not stay inverted.
    if (c.Page.text.empty())
        c.Page.inverted = false;
    c.textChanged(c.GridRow);
    // Computed after textChanged(), because that call may alter the grid. A text that is not
    // running and gives one row needs no preview; with two rows the button appears.
    c.PreviewVisible = c.Page.running || c.Grid.size() > 1;
    m_host.showNotFound(m_core->kind().kind, "");
    m_updating = true;
    SpeedButtonINV1->setChecked(c.Page.inverted);
    SpinEditF1->setValue(c.Page.font);
    ButtonUKAZKA->setVisible(c.PreviewVisible && c.kind().previewButton);
    // Plain false is enough here, since the check at the top has shown that the flag was not set
    // on entry.
    m_updating = false;
    loadGrid();
    loadEquivalent();
    updateMenus();
}

void TFormEdItem::fontChanged()
{
    if (m_updating)
        return;
    m_core->setFont(SpinEditF1->value());
    loadControls();
}

void TFormEdItem::spacingStep(int delta)
{
    if (m_updating)
        return;
    m_core->stepSpacing(delta);
    loadControls();
}

void TFormEdItem::runningClicked()
{
    if (m_updating)
        return;
    m_core->setRunning(SpeedButtonBEZI->isChecked());
    loadControls();
}

void TFormEdItem::inversionClicked()
{
    if (m_updating)
        return;
    m_core->setInverted(SpeedButtonINV1->isChecked());
    loadControls();
}

// The window is reloaded only if the core reports true; otherwise the check box keeps the state
// the click gave it.
void TFormEdItem::autoformatClicked()
{
    if (m_updating)
        return;
    if (m_core->setAutoformat(CheckBoxAF->isChecked()))
        loadControls();
}

void TFormEdItem::positionClicked(int which)
{
    if (m_updating)
        return;
    if (m_core->position(ItemEditorCore::Position(which)))
        loadControls();
}

// --- MNEMO page ------------------------------------------------------------------------------------------------

void TFormEdItem::gridCellChanged(int row, const QString& text)
{
    if (m_updating)
        return;
    ItemEditorCore& c = *m_core;
    // The core's grid may be shorter than the one on screen. Resizing it first adds empty rows,
    // which makes the index below valid: with one row in the core and three on screen, an edit in
    // row 2 would otherwise write past the end. The grid widget is not reloaded, as it already
    // holds the typed text.
    c.Grid.resize(size_t(StringGrid1->rowCount()));
    c.Grid[size_t(row)] = toCp1250(text);
    c.GridRow = row;
    c.gridChanged();
    loadTextPage();
    loadEquivalent();
    updateMenus();
}

void TFormEdItem::gridRowSelected(int row)
{
    if (m_updating)
        return;
    m_core->GridRow = row;
    m_core->preview(row, int(m_core->RecordData.size()));
}

// A key applied to a row may insert, remove or move rows, so the whole grid is read again instead
// of one cell. The marked row is taken from the widget as well, before gridChanged() uses it.
void TFormEdItem::gridKey()
{
    ItemEditorCore& c = *m_core;
    c.Grid.clear();
    for (const QString& r : StringGrid1->rows())
        c.Grid.push_back(toCp1250(r));
    c.GridRow = StringGrid1->markedRow();
    c.gridChanged();
    c.PreviewVisible = c.Grid.size() > 1;
    m_host.showNotFound(m_core->kind().kind, "");
    loadGrid();
    loadTextPage();
    loadEquivalent();
    updateMenus();
}

void TFormEdItem::pageChanged(int index)
{
    if (m_updating)
        return;
    ItemEditorCore& c = *m_core;
    // Going from the mnemo page to the text page is questioned when the text page cannot hold what
    // the grid contains. The opposite direction, and a grid that fits, pass without a question.
    if (m_lastPage == 1 && index == 0 && !c.textPageHoldsGrid()) {
        const std::string question = resText(463) + "\r" + resText(464);
        if (!m_asker->confirm(question)) {
            // On refusal the tab is turned back under the flag, so that this does not call
            // pageChanged() again with any effect. m_lastPage is still 1, and the next attempt
            // asks once more.
            m_updating = true;
            PageControl1->setCurrentIndex(1);
            m_updating = false;
            return;
        }
    }
    m_lastPage = index;
    c.MnemoPage = index == 1;
    loadTextPage();
    pageFocus();
}

// --- buttons ---------------------------------------------------------------------------------------------------

void TFormEdItem::buttonUloz()
{
    m_core->Store();
    loadControls();
}

void TFormEdItem::buttonNovy()
{
    // Comes before ClearForm(), which wipes the form: with automatic storing the edited item has
    // to be saved while it is still there.
    m_core->storeIfAutomatic();
    m_host.showNotFound(m_core->kind().kind, "");
    m_core->ClearForm();
    m_core->Modified = false;
    loadControls();
    if (isVisible())
        EditN->setFocus();
}

// Shows the item whose number stands in the box; Enter in the box leads here too. An empty box
// does nothing and leaves the present item on screen.
void TFormEdItem::buttonZobraz()
{
    m_core->EditN = EditN->text().toStdString();
    if (m_core->EditN.empty())
        return;
    m_core->ShowByNumber();
    loadControls();
    pageFocus();
}

// One button starts and stops the demonstration, and m_playing tells which is due. Starting
// disables the editing controls and the file menu, so the record cannot change while it plays;
// stopping undoes each of these steps.
void TFormEdItem::buttonUkazka()
{
    ItemEditorCore& c = *m_core;
    const QList<QWidget*> controls = {ButtonULOZ, ButtonNOVY,  ButtonZOBRAZ, PageControl1, SpeedButtonEKVI,
                                      EditEKVI,   Edit1,       EditN,        UpDownN,      StringGrid1};
    if (!m_playing) {
        c.preview(-1, int(c.RecordData.size()));
        for (QWidget* w : controls)
            w->setEnabled(false);
        MenuSoubor->setEnabled(false);
        PopMenuVymazOne->setEnabled(false);
        m_host.clearCycleHalf();
        m_host.setDemo(m_core->kind().window, true);
        ButtonUKAZKA->setText(res(101));
        m_playing = true;
    } else {
        ButtonUKAZKA->setText(res(100));
        for (QWidget* w : controls)
            w->setEnabled(true);
        MenuSoubor->setEnabled(true);
        // Enabling everything would be wrong for the menus, so their state is worked out again
        // from the core. This also settles PopMenuVymazOne, which was switched off at the start.
        updateMenus();
        m_host.selectCycleHalf(m_core->kind().cycleHalf);
        m_host.setDemo(m_core->kind().window, false);
        m_db.Windows[WinCycleLeft].Running = 0;
        m_db.Windows[WinCycleRight].Running = 0;
        // Back to the still picture: on the mnemo page the selected row, on the text page -1 in
        // place of a row.
        c.preview(c.MnemoPage ? c.GridRow : -1, c.plainLength());
        m_playing = false;
    }
}

// The check is needed because buttonUkazka() toggles: called when nothing plays, it would start a
// demonstration.
void TFormEdItem::demonstrationDone()
{
    if (m_playing)
        buttonUkazka();
}

void TFormEdItem::upDownStep(bool up)
{
    if (m_core->list().empty())
        return;
    m_core->Step(up);
    loadControls();
}

// Pressed in, the button fills the box with the equivalent derived from the record; released, it
// empties the box and moves the cursor there for typing.
void TFormEdItem::ekviButton()
{
    if (m_updating)
        return;
    m_core->EkviDefault = SpeedButtonEKVI->isChecked();
    if (m_core->EkviDefault) {
        m_core->Ekvi = defaultEquivalent(m_core->RecordData, m_core->keys());
    } else {
        m_core->Ekvi.clear();
        EditEKVI->setFocus();
    }
    loadEquivalent();
}

// A typed equivalent is no longer the default one, so the button is released. The box itself is
// not reloaded, which leaves the cursor where it is.
void TFormEdItem::ekviEdited()
{
    if (m_updating)
        return;
    m_core->Ekvi = toCp1250(EditEKVI->text());
    m_core->EkviDefault = false;
    m_updating = true;
    SpeedButtonEKVI->setChecked(false);
    m_updating = false;
}

// --- menus -----------------------------------------------------------------------------------------------------

bool TFormEdItem::importFile(const QString& path, int filter, bool append)
{
    // Remembers the path and reloads the window whether or not the import succeeded, since a
    // failed one may have changed the core's state.
    m_fileName = path;
    const bool ok = m_core->Import(path.toStdString(), filter, append);
    loadControls();
    pageFocus();
    return ok;
}

bool TFormEdItem::exportFile(const QString& path, int filter)
{
    m_fileName = path;
    return m_core->Export(path.toStdString(), filter);
}

QString TFormEdItem::startFolder() const
{
    const std::string dir = m_host.fileDir();
    return dir.empty() ? QDir::currentPath() : QString::fromStdString(dir);
}

// Gives the filter numbers in the order the dialog lists them; the callers use a position in this
// vector as a position in the dialog. A kind with an exchange extension and data set import offers
// record, text, exchange, hex, bin and data set for import, but the first three alone for export.
std::vector<int> TFormEdItem::fileFilters(bool import) const
{
    const EditorKind& k = m_core->kind();
    std::vector<int> ids{FilterRecord, FilterText};
    if (!k.exchangeExtension.empty())
        ids.push_back(FilterExchange);
    if (!import)
        return ids;
    ids.push_back(FilterHex);
    ids.push_back(FilterBin);
    if (k.dataSetImport)
        ids.push_back(FilterDataSet);
    return ids;
}

// The caption for one filter number. FilterDataSet has no case of its own and is served by the
// default branch.
QString TFormEdItem::filterText(int filter) const
{
    switch (filter) {
    case FilterRecord:
        return QString::fromUtf8(m_names.recordFilter) + QStringLiteral(" (*") +
               QString::fromStdString(m_core->kind().recordExtensionFor(m_db)) + QLatin1Char(')');
    case FilterText: return res(195) + QStringLiteral(" (*.txt)");
    case FilterExchange:
        return res(195) + QStringLiteral(" (*") + QString::fromStdString(m_core->kind().exchangeExtension) +
               QLatin1Char(')');
    case FilterHex: return res(190) + QStringLiteral(" (*.hex)");
    case FilterBin: return res(190) + QStringLiteral(" (*.bin)");
    default: return res(197) + QStringLiteral(" (*.zpd *.zpf)");
    }
}

void TFormEdItem::menuImport(bool append)
{
    m_core->storeIfAutomatic();
    const std::vector<int> ids = fileFilters(true);
    QStringList filters;
    for (int f : ids)
        filters << filterText(f);
    // Finds the place of the filter used last. If FilterHex was used and the kind has no exchange
    // format, the place is 2. A filter missing from the list gives the list's size, for which
    // value() falls back to the first entry.
    int shown = int(std::find(ids.begin(), ids.end(), m_importFilter) - ids.begin());
    QString selected = filters.value(shown, filters.first());
    // The file dialog takes the activation away from this window. Without the count event() would
    // treat that as leaving the editor and close it.
    ++m_dialogs;
    const QString path = QFileDialog::getOpenFileName(this, res(append ? 291 : 290), startFolder(),
                                                      filters.join(QStringLiteral(";;")), &selected);
    --m_dialogs;
    if (path.isEmpty())
        return;
    m_host.setFileDir(QFileInfo(path).absolutePath().toStdString());
    shown = int(filters.indexOf(selected));
    // Turns the chosen caption back into its filter number through its position. A caption that is
    // not found gives -1 and is treated as the record format.
    m_importFilter = shown < 0 ? FilterRecord : ids[size_t(shown)];
    importFile(path, m_importFilter, append);
}

void TFormEdItem::menuExport()
{
    m_core->storeIfAutomatic();
    const std::vector<int> ids = fileFilters(false);
    QStringList filters;
    for (int f : ids)
        filters << filterText(f);
    QString selected = filters.first();
    ++m_dialogs;
    QFileDialog dialog(this, res(304), startFolder(), filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // the editor asks its own question
    dialog.selectNameFilter(selected);
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    --m_dialogs;
    if (!accepted)
        return;
    m_host.setFileDir(QFileInfo(dialog.selectedFiles().first()).absolutePath().toStdString());
    const int shown = int(filters.indexOf(dialog.selectedNameFilter()));
    const int filter = shown < 0 ? FilterRecord : ids[size_t(shown)];
    // The name goes through withFilterExtension() before exporting, so the path used can differ
    // from the one picked in the dialog.
    const std::string path =
        withFilterExtension(dialog.selectedFiles().first().toStdString(), m_core->kind(), filter, &m_db);
    exportFile(QString::fromStdString(path), filter);
}

void TFormEdItem::menuDeleteOne()
{
    m_core->DeleteOne();
    loadControls();
}

void TFormEdItem::menuUndo()
{
    m_core->Undo();
    loadControls();
}

// --- window ----------------------------------------------------------------------------------------------------

void TFormEdItem::showStoreError()
{
    if (!m_core->StoreError.empty())
        m_asker->error(FormatMsg(465, m_core->StoreError));
}

// Runs each time the window becomes active, also after one of its own dialogs closes, so it must
// not discard work: the form is cleared only when the host has no such item and nothing was
// modified. Running is zeroed in both cycle windows and, for kinds that ask for it, Delay in the
// line and stop windows.
void TFormEdItem::activate()
{
    placeOverMainWindow(*this);
    m_host.selectCycleHalf(m_core->kind().cycleHalf);
    m_host.setEditing(m_core->kind().window, true);
    m_db.Windows[WinCycleLeft].Running = 0;
    m_db.Windows[WinCycleRight].Running = 0;
    if (m_core->kind().stillsLineAndStop) {
        m_db.Windows[WinLine].Delay = 0;
        m_db.Windows[WinStop].Delay = 0;
    }
    m_host.showNotFound(m_core->kind().kind, "");
    if (!m_host.exists(m_core->kind().kind) && !m_core->Modified)
        m_core->ClearForm();
    m_core->ShowEquivalent(m_db.EquivalentsMode != 0);
    loadControls();
    pageFocus();
    m_core->preview(m_core->MnemoPage ? m_core->GridRow : -1, m_core->plainLength());
    // Reset only now, because pageFocus() above still reads it. The request to focus the number
    // box thus holds for one activation.
    m_core->FocusNumber = false;
    showStoreError();
}

void TFormEdItem::deactivate()
{
    // The demonstration must end first: its stop branch selects the cycle half again, and the
    // clearCycleHalf() below has to come after that to take effect.
    if (m_playing)
        buttonUkazka();
    m_host.clearCycleHalf();
    m_host.setEditing(m_core->kind().window, false);
    m_core->preview(-1, m_core->plainLength());
    close();
}

// Deactivation is ignored while a dialog is counted or the window is already hidden. Both events
// still go on to the base class.
bool TFormEdItem::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        activate();
    else if (e->type() == QEvent::WindowDeactivate && m_dialogs == 0 && isVisible())
        deactivate();
    return QWidget::event(e);
}

// When deactivate() is what closes the window, the host has already been told that editing ended;
// for kinds with this flag it is told the same once more.
void TFormEdItem::closeEvent(QCloseEvent* e)
{
    // also when the main window closes the editor without its having lost activation
    if (m_core->kind().leavesEditingOnClose)
        m_host.setEditing(m_core->kind().window, false);
    QWidget::closeEvent(e);
}

// Handles keys in the number box before the box sees them. True swallows the key, false lets it
// through, so arrows and other keys without a character work as usual.
bool TFormEdItem::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (watched == EditN) {
            // Any key here may make the number differ from that of the item shown, so deleting one
            // item is switched off. The core's flag is cleared as well; otherwise the next
            // updateMenus() would enable the entries again.
            MenuVymazatOne->setEnabled(false);
            PopMenuVymazOne->setEnabled(false);
            m_core->DeleteOneEnabled = false;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                buttonZobraz();
                return true;
            }
            if (k->matches(QKeySequence::Paste))
                return true; // the box takes typed numbers only
            const std::optional<char> typed = typedCharacter(*k);
            if (!typed)
                return false;
            const char c = *typed == 'x' ? 'X' : *typed;
            // The core judges the character against the text without the selection, since typing
            // replaces the selected part. In a full box with one digit selected, a new digit can
            // therefore still be accepted.
            if (!m_core->acceptsKey(c, textLessSelection(*EditN).toStdString()))
                return true;
            // A small x is checked as a capital and inserted as one by hand. Returning true then
            // keeps the original key from adding a second character.
            if (*typed == 'x') {
                EditN->insert(QStringLiteral("X"));
                return true;
            }
            return false;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// The window is a plain QWidget, which does not close on Escape by itself as a QDialog does.
void TFormEdItem::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace kezo::inner

namespace kezo::inner {

// Creates the print dialog at the first request and keeps it for later ones. The names are copied
// into a map of QString because the core supplies them as std::string.
FormTISK& TFormEdItem::printDialog()
{
    if (!m_print) {
        std::map<int, QString> names;
        for (const auto& [kind, name] : printKindNames())
            names[kind] = QString::fromStdString(name);
        m_print = std::make_unique<FormTISK>(std::move(names), window());
    }
    return *m_print;
}

void TFormEdItem::MenuTiskClick()
{
    const EditorKind& kind = m_core->kind();
    // With no items of this kind there is nothing to print, and the dialog is not even created.
    if (m_db.list(kind.kind).empty())
        return;
    FormTISK& dialog = printDialog();
    QString from, to;
    bool economy = true;
    // The count stays raised through the range dialog and the printing, so that neither closes the
    // editor.
    ++m_dialogs;
    const bool ok = dialog.AskPrintRange(kind.printKind, from, to, economy);
    if (ok) {
        // A print emulator of its own: the preview's state stays as it is.
        Emulator emulator(m_db);
        // The records are collected once, before printing; the callback then lays the same records
        // out for whatever page size w and h it is given.
        const auto records = printRecords(emulator, kind, from.toStdString(), to.toStdString());
        const std::string fileName = m_host.fileName();
        printWithDialogPrinter(dialog, this, QApplication::applicationName(), [&](int w, int h) {
            return printLayoutOf(records, kind, m_db, fileName, economy, w, h);
        }, m_askPdf);
    }
    --m_dialogs;
}

} // namespace kezo::inner
