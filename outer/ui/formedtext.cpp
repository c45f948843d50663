/*
 * Builds the editor form for lines, destinations or stops and connects it to a TextEditorCore,
 * which holds the state and does the work. A user action calls the core, and after() or one of the
 * load methods then copies the core's state back into the controls; m_updating marks that copying
 * so that the signals it causes are ignored. TextEditorWindows creates the three forms with a
 * shared host and asker, through which the cores reach the main window, and gives each form its
 * file commands and its replace confirmer. The core must exist before the controls are built,
 * since validators and handlers refer to it.
 */
#include "outer/ui/formedtext.h"
#include "outer/ui/edfiles.h"

#include "common/ui/blockglyph.h"
#include "common/ui/editorplace.h"
#include "common/ui/mnemogrid.h"
#include "common/ui/numberbox.h"
#include "common/ui/qtext.h"
#include "common/ui/recordpicker.h"
#include "common/ui/updown.h"
#include "outer/core/strings.h"
#include "outer/ui/formmain.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

namespace kezo::outer {

namespace {

QString res(int id) { return fromUtf8(resText(id)); }

// What differs in the forms' captions and names.
struct FormNames {
    const char* form;
    const char* menu;
    const char* menuDeleteOne;
    const char* popDeleteOne;
    const char* popDeleteAll;
    int title, menuText, insert, deleteOne, deleteAll, newButton;
};

// Stops are the fallback case, so a new kind without its own entry would get the names and
// captions of the stops form.
FormNames namesOf(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines:
        return {"FormEdLINKA", "MenuLinky", "MenuVymazatJednu", "PopMenuVymazLinku", "PopMenuVymazatVseLIN",
                264, 25, 48, 20, 27, 112};
    case ItemKind::Destinations:
        return {"FormEdCIL", "MenuCile", "MenuVymazatJeden", "PopMenuVymazCIL", "PopMenuVymazVseCIL",
                265, 24, 47, 21, 28, 111};
    default: break;
    }
    return {"FormEdZAST", "MenuZastavky", "MenuVymazatJednu", "PopMenuVymazZAST", "PopMenuVymazatVseZAST",
            266, 26, 49, 22, 29, 113};
}

// The equivalent box: its length and, for KZ230, the width rule.
class EquivalentValidator : public QValidator {
public:
    // The reference to the core is kept rather than a copy of the rule, so each check follows the
    // equivalents mode in force at that moment.
    EquivalentValidator(const TextEditorCore& core, QObject* parent) : QValidator(parent), m_core(core) {}
    State validate(QString& input, int&) const override
    {
        // Answering Invalid instead of Intermediate makes the line edit refuse the keystroke at
        // once. The text is converted first because the core works with Windows characters.
        return m_core.acceptsEquivalentText(toCp1250(input)) ? Acceptable : Invalid;
    }

private:
    const TextEditorCore& m_core;
};

} // namespace

// The order matters: the core takes the counting asker, and buildUi takes the core. The asker
// shares m_dialogs with event(), which uses the count to decide whether losing activation closes
// the form.
TFormEdText::TFormEdText(PanelDatabase& db, Preview& preview, OuterEditorHost& host, Asker& asker,
                         const EditorKind& kind, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_db(db)
{
    m_asker = std::make_unique<DialogCountingAsker>(asker, m_dialogs);
    m_core = std::make_unique<TextEditorCore>(db, preview, host, *m_asker, kind);
    setObjectName(QString::fromLatin1(namesOf(kind.kind).form));
    buildUi();
    applyTexts();
    m_core->ClearForm();
    // Clearing may ask for the focus in the number box; at construction that wish is dropped so it
    // does not take effect at a later call.
    m_core->FocusNumber = false;
    load();
}

TFormEdText::~TFormEdText() = default;

// Creates the controls for every kind and hides those a kind does not use, so the load methods can
// set most of them without asking. Captions stay empty until applyTexts fills them in.
void TFormEdText::buildUi()
{
    const FormNames n = namesOf(kind().kind);
    const bool stops = kind().kind == ItemKind::Stops;
    auto named = [](QObject* o, const QString& name) { o->setObjectName(name); };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 2, 4, 4);
    root->setSpacing(2);

    MainMenu1 = new QMenuBar(this);
    named(MainMenu1, QStringLiteral("MainMenu1"));
    root->setMenuBar(MainMenu1);
    MenuItems = MainMenu1->addMenu(QString());
    named(MenuItems, QString::fromLatin1(n.menu));
    // An empty slot leaves the action unconnected here. The file actions are connected by
    // EditorFileCommands and printing by TextEditorWindows, both after the form is built.
    auto action = [&](QMenu* menu, const QString& name, std::function<void()> slot) {
        QAction* a = menu->addAction(QString());
        named(a, name);
        if (slot)
            connect(a, &QAction::triggered, this, [slot] { slot(); });
        return a;
    };
    MenuNacti = action(MenuItems, QStringLiteral("MenuNacti"), {});
    MenuPridej = action(MenuItems, QStringLiteral("MenuPridej"), {});
    MenuUlozJako = action(MenuItems, QStringLiteral("MenuUlozJako"), {});
    MenuItems->addSeparator();
    // Shared by the menu, the popup menu and the button. The focus is set after after(), because
    // pageFocus could otherwise move it to the text or the grid.
    auto newRecord = [this] {
        m_core->New();
        after();
        if (isVisible())
            EditN->setFocus();
    };
    auto deleteOne = [this] {
        m_core->DeleteOne();
        after();
    };
    auto deleteAll = [this] { MenuVymazatVsechnyClick(); };
    auto undo = [this] {
        m_core->Undo();
        after();
    };
    MenuVlozitNOVY = action(MenuItems, QStringLiteral("MenuVlozitNOVY"), newRecord);
    MenuVlozitNOVY->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    MenuVymazatJednu = action(MenuItems, QString::fromLatin1(n.menuDeleteOne), deleteOne);
    MenuVymazatJednu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    MenuVymazatVsechny = action(MenuItems, QStringLiteral("MenuVymazatVsechny"), deleteAll);
    MenuZpet = action(MenuItems, QStringLiteral("MenuZpet"), undo);
    MenuItems->addSeparator();
    MenuTisk = action(MenuItems, QStringLiteral("MenuTisk"), {});
    MenuItems->addSeparator();
    MenuZavrit = action(MenuItems, QStringLiteral("MenuZavrit"), [this] { deactivate(); });
    if (kind().destination) {
        MenuEkvivalenty = MainMenu1->addMenu(QString());
        named(MenuEkvivalenty, QStringLiteral("MenuEkvivalenty"));
        MenuNactiEKVI = action(MenuEkvivalenty, QStringLiteral("MenuNactiEKVI"), {});
        MenuZapisEKVI = action(MenuEkvivalenty, QStringLiteral("MenuZapisEKVI"), {});
        MenuEkvivalenty->addSeparator();
        // The group makes the two orders exclude each other, and one is checked at once so that
        // writing equivalents has an order from the start.
        auto* order = new QActionGroup(this);
        MenuABECEDA = action(MenuEkvivalenty, QStringLiteral("MenuABECEDA"), {});
        MenuCISLA = action(MenuEkvivalenty, QStringLiteral("MenuCISLA"), {});
        for (QAction* a : {MenuABECEDA, MenuCISLA}) {
            a->setCheckable(true);
            order->addAction(a);
        }
        MenuABECEDA->setChecked(true);
    }

    PopupMenu1 = new QMenu(this);
    named(PopupMenu1, QStringLiteral("PopupMenu1"));
    PopMenuZpet = action(PopupMenu1, QStringLiteral("PopMenuZpet"), undo);
    PopMenuVlozitNOVY = action(PopupMenu1, QStringLiteral("PopMenuVlozitNOVY"), newRecord);
    PopMenuVymaz = action(PopupMenu1, QString::fromLatin1(n.popDeleteOne), deleteOne);
    PopMenuVymazVse = action(PopupMenu1, QString::fromLatin1(n.popDeleteAll), deleteAll);

    auto* body = new QHBoxLayout;
    root->addLayout(body);
    PageControl1 = new QTabWidget;
    named(PageControl1, QStringLiteral("PageControl1"));
    body->addWidget(PageControl1, 1);

    // --- TEXT page ---
    TabSheet1 = new QWidget;
    named(TabSheet1, QStringLiteral("TabSheet1"));
    auto* t1 = new QVBoxLayout(TabSheet1);
    t1->setContentsMargins(4, 4, 4, 2);
    t1->setSpacing(2);
    auto tool = [&](QLayout* into, const QString& name, const QString& text, bool checkable) {
        auto* b = new QToolButton;
        named(b, name);
        b->setText(text);
        b->setCheckable(checkable);
        // Without focus of their own the buttons leave the cursor and selection in the text box
        // when they are clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
        into->addWidget(b);
        return b;
    };
    QWidget* row1 = new QWidget;
    Row2 = new QWidget;
    // Both rows get the same controls, stored under index 0 and 1, while the core counts rows from
    // 1. The container of the second row is a member because loadTextPage shows and hides it.
    for (int r = 0; r < 2; ++r) {
        const QString s = QString::number(r + 1);
        auto* box = new QVBoxLayout(r == 0 ? row1 : Row2);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(1);
        auto* line = new QHBoxLayout;
        auto* edit = new QLineEdit;
        named(edit, QStringLiteral("Edit") + s);
        edit->setMaxLength(120);
        (r == 0 ? Edit1 : Edit2) = edit;
        line->addWidget(edit, 1);
        INV[r] = tool(line, QStringLiteral("SpeedButtonINV") + s, QStringLiteral("inv"), true);
        LD[r] = tool(line, QStringLiteral("SpeedButtonLD") + s, QStringLiteral("|<"), false);
        L[r] = tool(line, QStringLiteral("SpeedButtonL") + s, QStringLiteral("<"), false);
        C[r] = tool(line, QStringLiteral("SpeedButtonC") + s, QStringLiteral("I"), false);
        P[r] = tool(line, QStringLiteral("SpeedButtonP") + s, QStringLiteral(">"), false);
        PD[r] = tool(line, QStringLiteral("SpeedButtonPD") + s, QStringLiteral(">|"), false);
        box->addLayout(line);
        auto* format = new QHBoxLayout;
        auto* spin = new QSpinBox;
        named(spin, QStringLiteral("SpinEditF") + s);
        spin->setRange(0, 15);
        spin->setPrefix(QStringLiteral("f "));
        (r == 0 ? SpinEditF1 : SpinEditF2) = spin;
        format->addWidget(spin);
        MM[r] = tool(format, QStringLiteral("SpeedButtonMM") + s, QStringLiteral("-m"), false);
        MP[r] = tool(format, QStringLiteral("SpeedButtonMP") + s, QStringLiteral("+m"), false);
        PM[r] = tool(format, QStringLiteral("SpeedButtonPM") + s, QStringLiteral("-y"), false);
        PP[r] = tool(format, QStringLiteral("SpeedButtonPP") + s, QStringLiteral("+y"), false);
        format->addStretch(1);
        box->addLayout(format);
    }
    t1->addWidget(row1);
    t1->addWidget(Row2);
    auto* bottom = new QHBoxLayout;
    CheckBoxAF = new QCheckBox;
    named(CheckBoxAF, QStringLiteral("CheckBoxAF"));
    bottom->addWidget(CheckBoxAF);
    RadioButton1 = new QRadioButton(QStringLiteral("1"));
    named(RadioButton1, QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("2"));
    named(RadioButton2, QStringLiteral("RadioButton2"));
    bottom->addWidget(RadioButton1);
    bottom->addWidget(RadioButton2);
    SpeedButtonZAMEN = tool(bottom, QStringLiteral("SpeedButtonZAMEN"), QStringLiteral("⇅"), true);
    SpeedButtonBLOK = tool(bottom, QStringLiteral("SpeedButtonBLOK"), QString(), true);
    SpeedButtonW = tool(bottom, QStringLiteral("SpeedButtonW"), QStringLiteral("w"), true);
    bottom->addStretch(1);
    t1->addLayout(bottom);
    t1->addStretch(1);
    PageControl1->addTab(TabSheet1, QString());

    // --- MNEMO page ---
    TabSheet2 = new QWidget;
    named(TabSheet2, QStringLiteral("TabSheet2"));
    auto* t2 = new QVBoxLayout(TabSheet2);
    t2->setContentsMargins(2, 2, 2, 2);
    StringGrid1 = new MnemoGrid;
    named(StringGrid1, QStringLiteral("StringGrid1"));
    t2->addWidget(StringGrid1);
    PageControl1->addTab(TabSheet2, QString());

    // --- number, buttons, equivalent ---
    auto* side = new QVBoxLayout;
    body->addLayout(side);
    GroupBoxN = new QGroupBox;
    named(GroupBoxN, QStringLiteral("GroupBoxN"));
    GroupBoxN->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GroupBoxN, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(GroupBoxN->mapToGlobal(p)); });
    auto* gn = new QHBoxLayout(GroupBoxN);
    EditN = new QLineEdit;
    named(EditN, QStringLiteral("EditN"));
    // The lambda keeps a plain pointer to the core, so m_core must not be replaced while the box
    // exists.
    EditN->setValidator(new NumberBoxValidator(
        [core = m_core.get()](std::string_view text) { return core->acceptableNumberBox(text); }, EditN));
    // Enter, Tab, the typed characters and the loss of focus of the number box are handled in
    // eventFilter.
    EditN->installEventFilter(this);
    // With this policy Qt leaves a right click to the parent, so the group's popup menu appears
    // instead of the line edit's own.
    EditN->setContextMenuPolicy(Qt::NoContextMenu);
    EditN->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 10);
    gn->addWidget(EditN);
    UpDownN = new TUpDown;
    named(UpDownN, QStringLiteral("UpDownN"));
    // With an empty list there is no record to step to, so the arrows do nothing.
    UpDownN->canChange = [this] { return !m_core->list().empty(); };
    gn->addWidget(UpDownN);
    ButtonZOBRAZ = new QPushButton;
    named(ButtonZOBRAZ, QStringLiteral("ButtonZOBRAZ"));
    gn->addWidget(ButtonZOBRAZ);
    side->addWidget(GroupBoxN);
    for (QPushButton** b : {&ButtonULOZ, &ButtonNOVY, &ButtonUKAZKA}) {
        *b = new QPushButton;
        side->addWidget(*b);
    }
    named(ButtonULOZ, QStringLiteral("ButtonULOZ"));
    named(ButtonNOVY, QStringLiteral("ButtonNOVY"));
    named(ButtonUKAZKA, QStringLiteral("ButtonUKAZKA"));
    auto* ek = new QHBoxLayout;
    EditEKVI = new QLineEdit;
    named(EditEKVI, QStringLiteral("EditEKVI"));
    EditEKVI->setValidator(new EquivalentValidator(*m_core, EditEKVI));
    ek->addWidget(EditEKVI);
    SpeedButtonEKVI = tool(ek, QStringLiteral("SpeedButtonEKVI"), QStringLiteral("="), true);
    side->addLayout(ek);
    side->addStretch(1);
    // Line edits take the focus by click only and buttons not at all, so Tab does not wander
    // through these controls; for lines eventFilter gives Tab its own meaning.
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, EditN, EditEKVI, ButtonULOZ, ButtonNOVY,
                                                      ButtonZOBRAZ, ButtonUKAZKA, CheckBoxAF})
        w->setFocusPolicy(w->inherits("QLineEdit") ? Qt::ClickFocus : Qt::NoFocus);

    if (stops) {
        Row2->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{RadioButton1, RadioButton2, SpeedButtonZAMEN, SpeedButtonBLOK})
            w->hide();
    }
    // For destinations the button stays visible here, and load() then decides by the firmware
    // version.
    if (!kind().destination)
        SpeedButtonW->hide();
    if (kind().kind == ItemKind::Lines) {
        EditEKVI->hide();
        SpeedButtonEKVI->hide();
    }
    setMinimumWidth(630);

    // --- handlers ---
    connect(Edit1, &QLineEdit::textEdited, this, [this] { editChanged(); });
    connect(Edit2, &QLineEdit::textEdited, this, [this] { editChanged(); });
    // Wraps a handler so that it is skipped while controls are being loaded and is followed by
    // after(). The font boxes depend on it: valueChanged is also sent for setValue, and without
    // the check loading a record would call SetFont.
    auto guarded = [this](auto f) {
        return [this, f](auto... args) {
            if (m_updating)
                return;
            f(args...);
            after();
        };
    };
    for (int r = 0; r < 2; ++r) {
        const int row = r + 1;
        connect(MP[r], &QToolButton::clicked, this, guarded([this, row](bool) { m_core->StepSpacing(row, 1); }));
        connect(MM[r], &QToolButton::clicked, this, guarded([this, row](bool) { m_core->StepSpacing(row, -1); }));
        connect(PP[r], &QToolButton::clicked, this, guarded([this, row](bool) { m_core->StepShift(row, 1); }));
        connect(PM[r], &QToolButton::clicked, this, guarded([this, row](bool) { m_core->StepShift(row, -1); }));
        using A = TextEditorCore::Align;
        const std::pair<QToolButton*, A> aligns[] = {{C[r], A::Centre}, {L[r], A::Left}, {P[r], A::Right},
                                                     {LD[r], A::FlushLeft}, {PD[r], A::FlushRight}};
        // A structured binding cannot be captured directly before C++20, so the alignment is
        // copied into the lambda by a = a.
        for (auto [b, a] : aligns)
            connect(b, &QToolButton::clicked, this, guarded([this, row, a = a](bool) { m_core->AlignRow(row, a); }));
        connect(INV[r], &QToolButton::clicked, this, guarded([this, row](bool on) { m_core->SetInverted(row, on); }));
        connect(r == 0 ? SpinEditF1 : SpinEditF2, &QSpinBox::valueChanged, this,
                guarded([this, row](int v) { m_core->SetFont(row, v); }));
    }
    connect(SpeedButtonZAMEN, &QToolButton::clicked, this, guarded([this](bool on) { m_core->Swap(on); }));
    connect(SpeedButtonW, &QToolButton::clicked, this, guarded([this](bool on) { m_core->SetW(on); }));
    connect(SpeedButtonBLOK, &QToolButton::clicked, this, guarded([this](bool on) { m_core->SetBlock(on); }));
    connect(CheckBoxAF, &QCheckBox::clicked, this, guarded([this](bool on) { m_core->AutoformatChecked(on); }));
    // The radio handlers are connected without the wrapper because radio() does the same check and
    // the same reload itself.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { radio(1); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { radio(2); });

    // Collects all rows in Windows characters, since the core always takes the whole grid and not
    // just the changed cell.
    auto gridRows = [this] {
        std::vector<std::string> rows;
        for (const QString& r : StringGrid1->rows())
            rows.push_back(toCp1250(r));
        return rows;
    };
    // The grid itself is not reloaded here: it already holds the edit, and setting its rows again
    // would interfere with the cell being typed in.
    connect(StringGrid1, &MnemoGrid::cellEdited, this, [this, gridRows](int row, const QString&) {
        m_core->GridEdited(gridRows(), row);
        loadTextPage();
        loadEquivalent();
        updateMenus();
    });
    connect(StringGrid1, &MnemoGrid::rowSelected, this, [this](int row) { m_core->GridRowSelected(row); });
    connect(StringGrid1, &MnemoGrid::rowKeyApplied, this, [this, gridRows] {
        m_core->GridRowsChanged(gridRows(), StringGrid1->markedRow());
        loadTextPage();
        updateMenus();
    });
    // currentChanged is also sent when the code switches the page; pageChanged tells the two apart
    // by m_updating.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });

    connect(ButtonULOZ, &QPushButton::clicked, this, [this] {
        m_core->Store();
        after();
    });
    connect(ButtonNOVY, &QPushButton::clicked, this, newRecord);
    connect(ButtonZOBRAZ, &QPushButton::clicked, this, [this] {
        m_core->ShowByNumber();
        after();
    });
    connect(ButtonUKAZKA, &QPushButton::clicked, this, [this] { demonstration(); });
    connect(UpDownN, &TUpDown::clicked, this, [this](bool up) {
        m_core->Step(up);
        after();
    });
    // textChanged also reports setText, hence the check. The core receives the raw text at every
    // change; completing the number waits until the box is left.
    connect(EditN, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_updating)
            m_core->EditN = t.toStdString();
    });
    // Typing an equivalent of one's own releases the "=" button. setChecked does not send clicked,
    // so EquivalentButton is not called by this.
    connect(EditEKVI, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_core->EquivalentEdited(toCp1250(t));
        SpeedButtonEKVI->setChecked(false);
    });
    // Releasing the button puts the cursor into the box so that a different equivalent can be
    // typed straight away.
    connect(SpeedButtonEKVI, &QToolButton::clicked, this, [this](bool down) {
        m_core->EquivalentButton(down);
        loadEquivalent();
        if (!down)
            EditEKVI->setFocus();
    });
}

void TFormEdText::applyTexts()
{
    const FormNames n = namesOf(kind().kind);
    setWindowTitle(res(n.title));
    MenuItems->setTitle(res(n.menuText));
    MenuNacti->setText(res(30));
    MenuPridej->setText(res(31));
    MenuUlozJako->setText(res(7));
    for (QAction* a : {MenuVlozitNOVY, PopMenuVlozitNOVY})
        a->setText(res(n.insert));
    for (QAction* a : {MenuVymazatJednu, PopMenuVymaz})
        a->setText(res(n.deleteOne));
    for (QAction* a : {MenuVymazatVsechny, PopMenuVymazVse})
        a->setText(res(n.deleteAll));
    for (QAction* a : {MenuZpet, PopMenuZpet})
        a->setText(res(50));
    MenuTisk->setText(res(37));
    MenuZavrit->setText(res(35));
    // Null for lines and stops, which have no such menu.
    if (MenuEkvivalenty) {
        MenuEkvivalenty->setTitle(res(32));
        MenuABECEDA->setText(res(1));
        MenuCISLA->setText(res(2));
    }
    PageControl1->setTabText(0, res(150));
    PageControl1->setTabText(1, res(151));
    GroupBoxN->setTitle(QLatin1Char(' ') + res(210) + QLatin1Char(' '));
    ButtonULOZ->setText(res(103));
    ButtonZOBRAZ->setText(res(110));
    CheckBoxAF->setText(res(262));
    ButtonNOVY->setText(res(n.newButton));
    ButtonUKAZKA->setText(res(100));
}

// --- controller -> controls ------------------------------------------------------------------------------------

void TFormEdText::loadTextPage()
{
    // The old value is restored instead of false, because load() calls this while it is itself
    // updating; clearing the flag here would let the rest of its changes through as user edits.
    const bool was = m_updating;
    m_updating = true;
    const TextEditorCore& c = *m_core;
    // setText moves the cursor to the end, so it is called only if the text really differs.
    if (Edit1->text() != fromCp1250(c.Edit1))
        Edit1->setText(fromCp1250(c.Edit1));
    if (Edit2->text() != fromCp1250(c.Edit2))
        Edit2->setText(fromCp1250(c.Edit2));
    auto& model = m_core->model();
    SpinEditF1->setValue(model.Row1.Font);
    SpinEditF2->setValue(model.Row2.Font);
    INV[0]->setChecked(c.Page.Inverted1);
    INV[1]->setChecked(c.Page.Inverted2);
    SpeedButtonZAMEN->setChecked(c.Page.Swapped);
    SpeedButtonBLOK->setChecked(c.Page.Block);
    SpeedButtonW->setChecked(c.Page.W);
    // Block and W exclude each other in this direction: while the block is on, W cannot be
    // switched.
    SpeedButtonW->setEnabled(!c.Page.Block);
    CheckBoxAF->setChecked(c.Page.Autoformat);
    if (kind().twoRows) {
        RadioButton1->setChecked(!c.Page.TwoRows);
        RadioButton2->setChecked(c.Page.TwoRows);
        Row2->setVisible(c.Page.TwoRows);
        // Only the flush buttons of the second row are limited, and only for destinations; their
        // availability comes from the core.
        for (QToolButton* b : {LD[1], PD[1]})
            b->setEnabled(!kind().destination || c.Row2AlignEnabled);
    }
    // The button also stays visible during a running demonstration, since it is the control that
    // ends it.
    ButtonUKAZKA->setVisible(c.PreviewButton || c.Demonstration);
    m_updating = was;
}

void TFormEdText::loadGrid()
{
    QStringList rows;
    for (const std::string& r : m_core->Grid)
        rows << fromCp1250(r);
    // The core's preview row goes along with the rows so that the grid can mark it.
    StringGrid1->setRows(rows, m_core->PreviewRow);
}

void TFormEdText::loadEquivalent()
{
    const bool was = m_updating;
    m_updating = true;
    const bool shown = m_core->equivalentShown();
    EditEKVI->setVisible(shown);
    SpeedButtonEKVI->setVisible(shown);
    // The length limit has to come before the text: with a smaller limit left over from another
    // mode, the new text would be cut.
    EditEKVI->setMaxLength(m_core->equivalentLimit());
    EditEKVI->setText(fromCp1250(m_core->Ekvi));
    EditEKVI->setReadOnly(m_core->EkviReadOnly);
    EditEKVI->setBackgroundRole(m_core->EkviReadOnly ? QPalette::Button : QPalette::Base);
    SpeedButtonEKVI->setChecked(m_core->EkviDefault);
    if (MenuEkvivalenty) {
        // The menu is usable only while an equivalents mode is on, and its two file entries are
        // named after the KZ100 or KZ230 table in use.
        MenuEkvivalenty->setEnabled(m_db.EquivalentsMode != 0);
        MenuNactiEKVI->setText(res(m_db.EquivalentsMode == 2 ? 45 : 33));
        MenuZapisEKVI->setText(res(m_db.EquivalentsMode == 2 ? 46 : 34));
    }
    m_updating = was;
}

void TFormEdText::updateMenus()
{
    const TextEditorCore& c = *m_core;
    for (QAction* a : {MenuZpet, PopMenuZpet})
        a->setEnabled(c.UndoEnabled);
    for (QAction* a : {MenuPridej, MenuUlozJako, MenuTisk, MenuVymazatVsechny, PopMenuVymazVse})
        a->setEnabled(c.DataMenusEnabled);
    // Deleting one record needs both conditions: data in the list and a record the core allows to
    // be deleted.
    for (QAction* a : {MenuVymazatJednu, PopMenuVymaz})
        a->setEnabled(c.DataMenusEnabled && c.DeleteOneEnabled);
}

// Brings every control in line with the core, without moving the focus. The flag stays set for the
// whole run, as several of these calls send change signals.
void TFormEdText::load()
{
    const bool was = m_updating;
    m_updating = true;
    loadTextPage();
    loadGrid();
    loadEquivalent();
    EditN->setMaxLength(m_core->digits());
    UpDownN->setRange(0, m_core->upDownMax());
    if (EditN->text() != QString::fromStdString(m_core->EditN))
        EditN->setText(QString::fromStdString(m_core->EditN));
    UpDownN->setPosition(m_core->UpDownN);
    PageControl1->setCurrentIndex(m_core->MnemoPage ? 1 : 0);
    // pageChanged ignores the switch made here, so the last page is noted by hand; otherwise the
    // next click on a tab would be compared with an outdated page.
    m_lastPage = PageControl1->currentIndex();
    SpeedButtonW->setVisible(kind().destination && m_db.Config.FwVersion >= Fw215);
    updateMenus();
    m_updating = was;
}

// The usual end of a user action: reload everything, place the focus, then clear the wish for the
// number box so that it counts only once.
void TFormEdText::after()
{
    load();
    pageFocus();
    m_core->FocusNumber = false;
}

void TFormEdText::refresh()
{
    // the configuration may have changed the destinations' number width
    if (!m_core->EditN.empty() && int(m_core->EditN.size()) != m_core->digits())
        m_core->LeaveNumberBox();
    load();
}

// A form that is not visible leaves the focus where it is. Otherwise a wish from the core for the
// number box comes first, then the field of the current page.
void TFormEdText::pageFocus()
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

// --- handlers --------------------------------------------------------------------------------------------------

void TFormEdText::editChanged()
{
    if (m_updating)
        return;
    m_core->TextEdited(toCp1250(Edit1->text()), toCp1250(Edit2->text()));
    const bool was = m_updating;
    m_updating = true;
    // The inversion may follow from what was typed, so these two buttons are read back from the
    // core.
    INV[0]->setChecked(m_core->Page.Inverted1);
    INV[1]->setChecked(m_core->Page.Inverted2);
    ButtonUKAZKA->setVisible(m_core->PreviewButton);
    m_updating = was;
    loadGrid();
    loadEquivalent();
    updateMenus();
}

void TFormEdText::radio(int rows)
{
    if (m_updating)
        return;
    if (rows == 1)
        m_core->OneRow();
    else
        m_core->TwoRows(Edit1->selectionStart(), int(Edit1->selectedText().size()));
    after();
}

void TFormEdText::pageChanged(int index)
{
    if (m_updating)
        return;
    // The question comes only on the way from MNEMO to TEXT, and only if the text page cannot hold
    // what the grid contains. The order of the conditions keeps it from appearing in the other
    // cases.
    if (m_lastPage == 1 && index == 0 && !m_core->TextPageHoldsGrid() &&
        !m_asker->confirm(resText(463) + "\r" + resText(464))) {
        // Refusing switches the tab back. The flag stops this switch from entering pageChanged
        // again, and m_lastPage is still 1, so the next attempt asks again.
        m_updating = true;
        PageControl1->setCurrentIndex(1);
        m_updating = false;
        return;
    }
    m_lastPage = index;
    m_core->PageChosen(index == 1);
    loadTextPage();
    pageFocus();
}

// Toggles the demonstration and locks the controls that could change the record meanwhile. The
// button itself stays enabled, as a second click ends the demonstration; deactivate() uses the
// same path.
void TFormEdText::demonstration()
{
    const bool on = !m_core->Demonstration;
    m_core->Demonstrate(on);
    ButtonUKAZKA->setText(res(on ? 101 : 100));
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonULOZ, ButtonNOVY, ButtonZOBRAZ, PageControl1, Edit1,
                                                      Edit2, EditN, UpDownN, StringGrid1, SpeedButtonEKVI, EditEKVI})
        w->setEnabled(!on);
    MenuItems->setEnabled(!on);
    // When the demonstration ends, the popup entry must not simply be switched on: it returns only
    // if the core allows deleting, as in updateMenus.
    PopMenuVymaz->setEnabled(!on && m_core->DataMenusEnabled && m_core->DeleteOneEnabled);
}

// --- what the main window calls --------------------------------------------------------------------------------

void TFormEdText::CloseEditor()
{
    if (isVisible())
        deactivate();
}

bool TFormEdText::StoreRecord()
{
    // The error text stays local; callers learn just whether storing succeeded. The form is
    // reloaded in both cases.
    std::string error;
    const bool ok = m_core->StoreRecord(error);
    load();
    return ok;
}

// Uses load() rather than after(), so showing a record on behalf of the main window or an import
// does not pull the focus into this form.
void TFormEdText::ShowRecord(int number, std::string_view data)
{
    m_core->ShowRecord(number, data);
    load();
}

void TFormEdText::ClearForm()
{
    m_core->ClearForm();
    load();
}

void TFormEdText::EnableDataMenus(bool on)
{
    m_core->EnableDataMenus(on);
    updateMenus();
}

// Serves the menu as well as outside callers, who get the core's answer whether the deletion was
// carried out.
bool TFormEdText::MenuVymazatVsechnyClick()
{
    const bool done = m_core->DeleteAll();
    after();
    return done;
}

void TFormEdText::ShowEquivalent(uint8_t mode)
{
    m_core->ShowEquivalent(mode);
    loadEquivalent();
}

void TFormEdText::SetBlokGlyph(bool left)
{
    m_core->SetBlokGlyph(left);
    // Destinations follow BlockToLeft, the other kinds the negation of BlockToRight. A lines form
    // with BlockToRight set thus gets toLeft false and the glyph name "L_TO_RIGHT".
    const bool toLeft = kind().destination ? m_core->BlockToLeft : !m_core->BlockToRight;
    SpeedButtonBLOK->setIcon(blockGlyphIcon(toLeft));
    const char* side = toLeft ? "_TO_LEFT" : "_TO_RIGHT";
    SpeedButtonBLOK->setProperty("glyph", QString::fromLatin1(kind().destination ? "C" : "L") + side);
}

// --- window ----------------------------------------------------------------------------------------------------

void TFormEdText::activate()
{
    placeOverMainWindow(*this, kind().kind == ItemKind::Stops ? 0 : 3);
    const std::string tell = m_core->Activate();
    load();
    pageFocus();
    m_core->FocusNumber = false;
    if (!tell.empty())
        m_asker->error(tell);
}

void TFormEdText::deactivate()
{
    // A running demonstration is ended first, which enables the controls again; otherwise the form
    // would come back locked.
    if (m_core->Demonstration)
        demonstration();
    m_core->Deactivate();
    hide();
}

bool TFormEdText::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        activate();
    else if (e->type() == QEvent::WindowDeactivate && m_dialogs == 0 && isVisible())
        deactivate();
    return QWidget::event(e);
}

bool TFormEdText::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == EditN && e->type() == QEvent::FocusOut) {
        // Leaving the box lets the core complete the number, and the result is written back under
        // m_updating so that textChanged does not report it as input. The event is still passed
        // on, because the line edit needs it too.
        m_core->LeaveNumberBox();
        const bool was = m_updating;
        m_updating = true;
        EditN->setText(QString::fromStdString(m_core->EditN));
        m_updating = was;
    }
    if (watched == EditN && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // While a number is being typed, the box may no longer name the record shown, so deleting
        // one is blocked until the core allows it again and the menus are updated.
        m_core->DeleteOneEnabled = false;
        for (QAction* a : {MenuVymazatJednu, PopMenuVymaz})
            a->setEnabled(false);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_core->ShowByNumber();
            after();
            // Returning true swallows the key, so Enter has no further effect in the form.
            return true;
        }
        if (k->key() == Qt::Key_Tab && kind().kind == ItemKind::Lines) {
            (PageControl1->currentIndex() == 0 ? static_cast<QWidget*>(Edit1) : StringGrid1)->setFocus();
            return true;
        }
        if (const std::optional<char> typed = typedCharacter(*k)) {
            const char c = *typed;
            // If the whole number is selected, the typed character replaces it, so the core must
            // not judge it as an addition to the old digits.
            const bool whole = EditN->hasSelectedText() && EditN->selectedText() == EditN->text();
            if (!m_core->acceptsNumberKey(c, EditN->text().toStdString(), whole))
                return true;
            // A small x is entered as a capital one. Returning true keeps the line edit from
            // adding the original character as well.
            if (c == 'x') {
                EditN->insert(QStringLiteral("X"));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFormEdText::keyPressEvent(QKeyEvent* e)
{
    // Escape closes the form and is not passed on to the parent class.
    if (e->key() == Qt::Key_Escape) {
        deactivate();
        return;
    }
    QWidget::keyPressEvent(e);
}

// --- the main window's view of the three editors ---------------------------------------------------------------

class TextEditorWindows::MainHost : public OuterEditorHost {
public:
    // Gives the cores access to the main window's pickers, counts and modified flags without their
    // knowing any widget.
    MainHost(TFormMAIN& main) : OuterEditorHost(main.database()), m(main) {}

    void setDocumentModified() override { m.setModified(); }
    void setEquivalentsModified() override { m.EquivalentsModified = true; }
    int selectedIndex(ItemKind kind) const override { return m.recordPicker(kind).combo->currentIndex(); }
    void select(ItemKind kind, int index) override { m.recordPicker(kind).select(index); }
    void setCurrent(ItemKind kind, int number, bool exists) override { m.recordPicker(kind).setCurrent(number, exists); }
    int current(ItemKind kind) const override { return m.current(kind); }
    bool exists(ItemKind kind) const override { return m.exists(kind); }
    void clearPickerText(ItemKind kind) override { m.recordPicker(kind).setText(QString()); }
    void showItemCount(ItemKind kind) override { m.ShowItemCount(kind); }
    void showNotice(ItemKind kind, const std::string& utf8) override
    {
        // A picker may have no notice label, in which case the text is dropped. An empty text
        // hides the label.
        if (QLabel* notice = m.recordPicker(kind).notice) {
            notice->setText(fromUtf8(utf8));
            notice->setVisible(!utf8.empty());
        }
    }
    void enableDeleteItems(ItemKind kind, bool deleteOne, bool deleteAll) override
    {
        m.recordPicker(kind).del->setEnabled(deleteOne);
        m.recordPicker(kind).delAll->setEnabled(deleteAll);
    }

private:
    TFormMAIN& m;
};

// Questions go to whichever asker the main window has now (tests set theirs after the editors were made).
class TextEditorWindows::MainAsker : public Asker {
public:
    explicit MainAsker(TFormMAIN& main) : m(main) {}
    Reply ask(std::string_view text, Buttons buttons, Severity severity) override
    {
        return m.asker().ask(text, buttons, severity);
    }
    OverwriteReply askOverwrite(std::string_view text) override { return m.asker().askOverwrite(text); }

private:
    TFormMAIN& m;
};

// The host and the asker are made before the body runs, because the confirmers and forms created
// there receive references to them. The main window must outlive this object, since both refer to
// it.
TextEditorWindows::TextEditorWindows(TFormMAIN& main)
    : m_main(main), m_host(std::make_unique<MainHost>(main)), m_asker(std::make_unique<MainAsker>(main))
{
    PanelDatabase& db = main.database();
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops}) {
        // The text number is captured by value in the confirmer's lambda, which runs long after
        // this loop has ended.
        const int id = EditorKind::of(k).existsText;
        m_confirmers[size_t(k)] = std::make_unique<ReplaceConfirmer>(
            itemList(db, k), [id](std::string_view key) { return FormatMsg(id, key); }, *m_asker,
            main.progressHost());
    }
    // created in this order at program start: stops, destinations, lines
    m_forms[size_t(ItemKind::Stops)] = std::make_unique<TFormEdZAST>(db, main.preview(), *m_host, *m_asker, &main);
    // Each form is owned by its smart pointer and is a child of the main window too. It must
    // therefore be deleted here before the window goes, or the window would delete it first and
    // the pointer a second time.
    m_forms[size_t(ItemKind::Destinations)] =
        std::make_unique<TFormEdCIL>(db, main.preview(), *m_host, *m_asker, &main);
    m_forms[size_t(ItemKind::Lines)] = std::make_unique<TFormEdLINKA>(db, main.preview(), *m_host, *m_asker, &main);
    for (auto& f : m_forms)
        f->SetBlokGlyph(false);
    // Needs the finished forms, whose menu actions are connected here. The file commands are plain
    // pointers because each belongs to its form as a QObject child.
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops}) {
        QObject::connect(editor(k).MenuTisk, &QAction::triggered, &main, [&main, k] { main.MenuTiskClick(k); });
        m_files[size_t(k)] = new EditorFileCommands(main, editor(k), *this);
    }
}

TextEditorWindows::~TextEditorWindows() = default;

OuterEditorHost& TextEditorWindows::host() { return *m_host; }

void TextEditorWindows::beginImport(ItemKind kind)
{
    // An answer given for all records during an earlier import must not decide about this one.
    m_confirmers[size_t(kind)]->clearAnswerForAll();
    // Automatic layout is switched off in the core and refresh() carries that over to the check
    // box.
    editor(kind).core().Page.Autoformat = false;
    editor(kind).refresh();
}

bool TextEditorWindows::ConfirmReplace(ItemKind kind, std::string_view key, bool ask)
{
    // The picker's form of the key goes along with the key itself, so the confirmer has both
    // notations of the record at hand.
    return m_confirmers[size_t(kind)]->ConfirmReplace(key, ask, editor(kind).core().pickerTextOfKey(key));
}

// The form is refreshed before it is shown, so no outdated state appears. Activating the window
// then leads through event() to activate(), which places it and sets the focus.
void TextEditorWindows::ShowEditor(ItemKind kind)
{
    TFormEdText& e = editor(kind);
    e.refresh();
    e.show();
    e.raise();
    e.activateWindow();
}

// Reports false as well when the user cancels the dialog or another command is running, so callers
// cannot take it for a write error alone.
bool TextEditorWindows::WriteEquivalents()
{
    return files(ItemKind::Destinations).MenuZapisEKVIClick();
}

void TextEditorWindows::ShowEquivalent(uint8_t mode)
{
    // All three forms are told, including lines, whose core then decides through equivalentShown
    // whether anything is visible.
    for (auto& f : m_forms)
        f->ShowEquivalent(mode);
}

void TextEditorWindows::DestinationDigitsChanged()
{
    TFormEdText& e = editor(ItemKind::Destinations);
    e.core().LeaveNumberBox(); // "001" becomes "0001", "XXX" "XXXX", and back
    // refresh() goes on to load(), which gives the number box its new length limit.
    e.refresh();
}

bool TextEditorWindows::Modified(ItemKind kind) const
{
    const TextEditorCore& c = m_forms[size_t(kind)]->core();
    // A changed equivalent counts as a change of the record even if its text was not touched.
    return c.Modified || c.EquivalentModified;
}

// Only clears the marks: nothing is stored, and the controls are not reloaded.
void TextEditorWindows::ClearModified(ItemKind kind)
{
    TextEditorCore& c = editor(kind).core();
    c.Modified = false;
    c.EquivalentModified = false;
}

} // namespace kezo::outer
