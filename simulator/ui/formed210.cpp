/*
 * Shows and edits the text records of a panel (lines, destinations or stops) in a dialog with a
 * moving dot preview. The record being edited lives in m_ed; the widgets are a view of it. A
 * typical handler copies the fields into m_ed with fromEdits(), calls one m_ed method and ends
 * with refresh(), which writes the editor's state back to the widgets. While refresh() works,
 * m_updating is set so that the signals it causes are ignored. The kind and start index must be
 * set by setStart() or run() before the window shows, because showing it calls FormActivate(),
 * which loads the record and starts the preview timer.
 */
#include "simulator/ui/formed210.h"

#include "common/ui/blockglyph.h"
#include "common/ui/dotgrid.h"
#include "common/ui/mnemogrid.h"
#include "common/ui/numberbox.h"
#include "common/ui/overwritequestion.h"
#include "common/ui/qtext.h"
#include "common/ui/updown.h"
#include "simulator/core/paneldatabase.h"
#include "simulator/core/strings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kezo::kez {

// One value for the whole class, so it outlives a closed editor; changeEvent() writes it.
bool TFormEd210::Enlarged = false;

// Gives the asker the overwrite question with this program's own texts. The five texts are looked
// up once, during this call, and stay with the dialog function.
void useKezOverwriteQuestion(MessageBoxAsker& asker)
{
    const auto dialog = overwriteQuestionDialog(
        {QString::fromStdString(resText(321)), QString::fromStdString(resText(322)),
         QString::fromStdString(resText(323)), QString::fromStdString(resText(324)),
         QString::fromStdString(resText(325))},
        OverwriteQuestion::Placement::ScreenCentre);
    // The dialog function is captured by copy because the asker keeps this lambda after the
    // function has returned. The title the asker passes is dropped in favour of the fixed one.
    asker.setOverwriteDialog([dialog](QWidget* parent, const QString&, const QString& text) {
        return dialog(parent, QStringLiteral("gKEZO0"), text);
    });
}

namespace {

// Resource texts are read as UTF-8, unlike the record texts, which go through toCp1250 and
// fromCp1250.
QString text(int id) { return QString::fromStdString(resText(id)); }

const DotGrid::Colours kColours{QColor(0, 0, 0), QColor(255, 255, 0), QColor(192, 192, 192)};

} // namespace

// Only creates the widgets. Texts that depend on the record kind, the panel's size and the record
// itself come later, in FormActivate().
TFormEd210::TFormEd210(int slot, PanelDatabase& db, PanelSimulation* panel, Asker& asker, QWidget* parent)
    : QDialog(parent), m_ed(db, panel, asker), m_slot(slot)
{
    setObjectName(QStringLiteral("FormEd210"));
    build();
}

TFormEd210::~TFormEd210() = default;

// NoFocus leaves the keyboard focus in the text field when the button is clicked, so the field's
// cursor and selection survive. The button is made without a parent and gets one from the layout
// it is added to.
QToolButton* TFormEd210::speedButton(const char* name, const QString& caption, bool checkable)
{
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(false);
    b->setMinimumWidth(24);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("QToolButton { padding: 1px 3px; }"));
    return b;
}

// Called once, from the constructor. Widgets made here without a parent are adopted when their
// layout is installed; m_panelLEM and m_grid are in no layout and are placed by ApplyGeometry().
void TFormEd210::build()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    // menu and the number box's pop-up
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu1"));
    // The title stays empty until FormActivate() knows the record kind.
    m_menuCile = m_menuBar->addMenu(QString());
    m_menuCile->setObjectName(QStringLiteral("MenuCile"));
    auto item = [this](QMenu* menu, const char* name, int id) {
        QAction* a = menu->addAction(text(id));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    m_nacti = item(m_menuCile, "MenuNacti", 30);
    m_pridej = item(m_menuCile, "MenuPridej", 31);
    m_ulozJako = item(m_menuCile, "MenuUlozJako", 7);
    m_menuCile->addSeparator();
    m_vlozitNovy = item(m_menuCile, "MenuVlozitNOVY", 47);
    m_vymazatJeden = item(m_menuCile, "MenuVymazatJeden", 21);
    m_vymazatVsechny = item(m_menuCile, "MenuVymazatVsechny", 28);
    m_zpet = item(m_menuCile, "MenuZpet", 50);
    m_menuCile->addSeparator();
    m_tisk = item(m_menuCile, "MenuTisk", 37);
    m_menuCile->addSeparator();
    m_zavrit = item(m_menuCile, "MenuZavrit", 35);
    top->setMenuBar(m_menuBar);

    // The pop-up repeats four commands of the main menu as separate actions. Captions and enabled
    // states must therefore be set on both actions of a pair, as the loops in FormActivate() and
    // refresh() do.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    m_popZpet = item(m_popup, "PopMenuZpet", 50);
    m_popNovy = item(m_popup, "PopMenuVlozitNOVY", 47);
    m_popVymaz = item(m_popup, "PopMenuVymazCIL", 21);
    m_popVymazVse = item(m_popup, "PopMenuVymazVseCIL", 28);

    // the preview
    m_panel1 = new QWidget;
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    auto* p1 = new QVBoxLayout(m_panel1);
    m_panelP = new QWidget;
    m_panelP->setObjectName(QStringLiteral("PanelP"));
    m_panelP->setAutoFillBackground(true);
    QPalette pal = m_panelP->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    m_panelP->setPalette(pal);
    m_panelLEM = new QWidget(m_panelP);
    m_panelLEM->setObjectName(QStringLiteral("PanelLEM"));
    m_panelLEM->setAutoFillBackground(true);
    pal.setColor(QPalette::Window, Qt::black);
    m_panelLEM->setPalette(pal);
    // The grid asks for its dots through this callback, so the picture stays in m_ed.Preview and
    // has no second owner here.
    m_grid = new DotGrid(
        kColours, kTickMs, [this](int c, int r) { return m_ed.Preview.dot(c, r); }, m_panelP);
    m_grid->setObjectName(QStringLiteral("DrawGridP"));
    m_grid->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_grid->timer()->setObjectName(QStringLiteral("TimerEd"));
    // The timer stays stopped until FormActivate() has loaded a record for the preview to show.
    m_grid->timer()->stop();
    connect(m_grid, &DotGrid::ticked, this, &TFormEd210::timerEd);
    auto* previewRow = new QHBoxLayout;
    previewRow->addStretch();
    previewRow->addWidget(m_panelP);
    previewRow->addStretch();
    p1->addLayout(previewRow);
    m_warning = new QLabel(QStringLiteral("Příliš dlouhý nápis !"));
    m_warning->setObjectName(QStringLiteral("PanelVAROVANI"));
    m_warning->setAlignment(Qt::AlignCenter);
    m_warning->setStyleSheet(QStringLiteral("QLabel { background: yellow; color: black; padding: 2px 8px; }"));
    m_warning->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_warning->hide();
    auto* warnRow = new QHBoxLayout;
    warnRow->addStretch();
    warnRow->addWidget(m_warning);
    warnRow->addStretch();
    p1->addLayout(warnRow);

    // number box, pages, buttons
    auto* lower = new QHBoxLayout;
    auto* groupN = new QGroupBox(QLatin1Char(' ') + text(210) + QLatin1Char(' '));
    groupN->setObjectName(QStringLiteral("GroupBoxN"));
    groupN->setContextMenuPolicy(Qt::CustomContextMenu);
    // setRunningControls() disables the main menu but not this pop-up, so this test is what keeps
    // its commands away while the preview runs.
    connect(groupN, &QWidget::customContextMenuRequested, this, [this, groupN](const QPoint& at) {
        if (!m_ed.Running)
            m_popup->popup(groupN->mapToGlobal(at));
    });
    m_groupN = groupN;
    auto* gn = new QGridLayout(groupN);
    m_editN = new QLineEdit;
    m_editN->setObjectName(QStringLiteral("EditN"));
    m_editN->setMaximumWidth(70);
    m_editN->installEventFilter(this);
    // The validator judges the whole content the box would have, which also covers pastes;
    // eventFilter() judges single typed characters. The lambda's parameter hides the text()
    // helper.
    m_editN->setValidator(new NumberBoxValidator(
        [this](std::string_view text) { return m_ed.acceptableNumberBox(text); }, m_editN));
    // the editor keeps what the box shows: typing, Backspace, selections and pastes alike
    connect(m_editN, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Without this test refresh() could damage its own source: when setMaxLength() cuts the
        // old content, the signal would write that old text over the new EditN before it was
        // shown.
        if (!m_updating)
            m_ed.EditN = toCp1250(t);
    });
    m_upDown = new TUpDown;
    m_upDown->setObjectName(QStringLiteral("UpDownN"));
    m_zobraz = new QPushButton(text(110));
    m_zobraz->setObjectName(QStringLiteral("ButtonZOBRAZ"));
    gn->addWidget(m_editN, 0, 0);
    gn->addWidget(m_upDown, 0, 1);
    gn->addWidget(m_zobraz, 1, 0, 1, 2);
    lower->addWidget(groupN, 0, Qt::AlignTop);

    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    QWidget* textPage = buildTextPage();
    textPage->setObjectName(QStringLiteral("TabSheet1"));
    // The page order matters: pageChanged() and refresh() take index 0 as the text page and 1 as
    // the mnemo page.
    m_pages->addTab(textPage, text(150));
    m_mnemo = new MnemoGrid;
    m_mnemo->setObjectName(QStringLiteral("StringGrid1"));
    auto* mnemoPage = new QWidget;
    mnemoPage->setObjectName(QStringLiteral("TabSheet2"));
    auto* mp = new QVBoxLayout(mnemoPage);
    mp->setContentsMargins(2, 2, 2, 2);
    mp->addWidget(m_mnemo);
    m_pages->addTab(mnemoPage, text(151));
    lower->addWidget(m_pages, 1);

    auto* buttons = new QVBoxLayout;
    m_uloz = new QPushButton(text(103));
    m_uloz->setObjectName(QStringLiteral("ButtonULOZ"));
    m_novy = new QPushButton;
    m_novy->setObjectName(QStringLiteral("ButtonNOVY"));
    m_ukazka = new QPushButton(text(100));
    m_ukazka->setObjectName(QStringLiteral("ButtonUKAZKA"));
    for (QPushButton* b : {m_uloz, m_novy, m_ukazka}) {
        // Push buttons in a QDialog are auto-default, so Enter pressed in a field could otherwise
        // click one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    m_zobraz->setAutoDefault(false);
    buttons->addStretch();
    lower->addLayout(buttons);
    p1->addLayout(lower);
    top->addWidget(m_panel1, 1);

    m_status = new QStatusBar;
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setSizeGripEnabled(false);
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("StatusPanel0"));
    m_count->setMinimumWidth(60);
    m_status->addWidget(m_count);
    top->addWidget(m_status);

    // actions
    const auto act = [this](auto&& f) {
        // Wraps an editor command so that the widgets follow its result. The command is captured
        // by copy, since act's argument is gone by the time the signal fires.
        return [this, f] {
            f();
            refresh();
        };
    };
    connect(m_zavrit, &QAction::triggered, this, &QDialog::reject);
    for (QAction* a : {m_vlozitNovy, m_popNovy})
        connect(a, &QAction::triggered, this, act([this] { m_ed.NewRecord(); }));
    for (QAction* a : {m_vymazatJeden, m_popVymaz})
        connect(a, &QAction::triggered, this, act([this] { m_ed.DeleteOne(); }));
    for (QAction* a : {m_vymazatVsechny, m_popVymazVse})
        connect(a, &QAction::triggered, this, act([this] { m_ed.DeleteAll(); }));
    for (QAction* a : {m_zpet, m_popZpet})
        connect(a, &QAction::triggered, this, act([this] { m_ed.Undo(); }));
    // The enum value is used as the index into m_fileHandlers, here and in setFileCommand().
    const std::pair<QAction*, FileCommand> files[] = {{m_nacti, FileCommand::Nacti},
                                                      {m_pridej, FileCommand::Pridej},
                                                      {m_ulozJako, FileCommand::UlozJako},
                                                      {m_tisk, FileCommand::Tisk}};
    // The init capture c = c makes an ordinary copy, because C++17 does not allow a lambda to
    // capture a structured binding directly.
    for (auto [a, c] : files)
        connect(a, &QAction::triggered, this, [this, c = c] {
            // A command with no handler does nothing. The refresh that follows picks up whatever
            // the handler changed in the editor.
            if (auto& h = m_fileHandlers[int(c)])
                h();
            refresh();
        });
    connect(m_uloz, &QPushButton::clicked, this, act([this] {
        fromEdits();
        m_ed.Store();
    }));
    connect(m_novy, &QPushButton::clicked, this, act([this] { m_ed.NewRecord(); }));
    connect(m_zobraz, &QPushButton::clicked, this, act([this] {
        m_ed.EditN = toCp1250(m_editN->text());
        m_ed.ShowByNumber();
    }));
    connect(m_ukazka, &QPushButton::clicked, this, act([this] { m_ed.toggleRunning(); }));
    // The arrows have already moved when this runs. The refresh afterwards sets them to the
    // position the editor settled on, which may differ from the one asked for.
    connect(m_upDown, &TUpDown::clicked, this, act([this] { m_ed.ShowRecord(m_upDown->position()); }));
    connect(m_pages, &QTabWidget::currentChanged, this, &TFormEd210::pageChanged);
    // The whole grid is copied, not just the edited cell, so m_ed.Grid has the same rows as the
    // widget before gridEdited() looks at it.
    connect(m_mnemo, &MnemoGrid::cellEdited, this, [this](int, const QString&) {
        std::vector<std::string> rows;
        for (const QString& r : m_mnemo->rows())
            rows.push_back(toCp1250(r));
        m_ed.Grid = rows;
        m_ed.gridEdited();
        refresh();
    });
    connect(m_mnemo, &MnemoGrid::rowSelected, this, [this](int row) {
        m_ed.selectGridRow(row);
        m_grid->update();
    });
    // The widget has already applied the key to its rows. The editor is given the resulting rows
    // and the marked line first, and then learns from gridKey() whether the key removed a row or
    // did something else.
    connect(m_mnemo, &MnemoGrid::rowKeyApplied, this, [this](MnemoGrid::RowKey key) {
        std::vector<std::string> rows;
        for (const QString& r : m_mnemo->rows())
            rows.push_back(toCp1250(r));
        m_ed.Grid = rows;
        m_ed.Text.CurrentLine = m_mnemo->markedRow();
        m_ed.gridKey(key == MnemoGrid::RowKey::Remove);
        refresh();
    });
    resize(720, 400);
}

// Builds both text rows in one loop. The arrays and widgets use k = 0 and 1, while the editor's
// methods and the object names count rows from 1, hence the k + 1 in the calls. The handlers share
// one order: return if m_updating is set, fromEdits(), the editor's method, refresh().
QWidget* TFormEd210::buildTextPage()
{
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    for (int k = 0; k < 2; ++k) {
        const int row = k + 1;
        const QByteArray n = QByteArray::number(row);
        auto* spin = new QSpinBox;
        spin->setObjectName(QStringLiteral("SpinEditF%1").arg(row));
        spin->setRange(0, 15);
        spin->setToolTip(QStringLiteral("font"));
        m_font[k] = spin;
        m_mm[k] = speedButton("SpeedButtonMM" + n, QStringLiteral("m-"));
        m_mp[k] = speedButton("SpeedButtonMP" + n, QStringLiteral("m+"));
        m_pm[k] = speedButton("SpeedButtonPM" + n, QStringLiteral("▲"));
        m_pp[k] = speedButton("SpeedButtonPP" + n, QStringLiteral("▼"));
        m_edit[k] = new QLineEdit;
        m_edit[k]->setObjectName(QStringLiteral("Edit%1").arg(row));
        m_inv[k] = speedButton("SpeedButtonINV" + n, QStringLiteral("inv"), true);
        // The order must match the values of Ed210Editor::Align, since the loop below casts the
        // index straight to that type.
        const char* alignNames[5] = {"SpeedButtonLD", "SpeedButtonL", "SpeedButtonC", "SpeedButtonP", "SpeedButtonPD"};
        const char* alignTexts[5] = {"|<", "<", "I", ">", ">|"};
        int col = 0;
        grid->addWidget(spin, row, col++);
        for (QToolButton* b : {m_mm[k], m_mp[k], m_pm[k], m_pp[k]})
            grid->addWidget(b, row, col++);
        grid->addWidget(m_edit[k], row, col++);
        // Only the text field stretches. The columns are: 0 the font, 1 to 4 the step buttons, 5
        // the text, 6 the inversion, 7 to 11 the alignment.
        grid->setColumnStretch(col - 1, 1);
        grid->addWidget(m_inv[k], row, col++);
        for (int a = 0; a < 5; ++a) {
            m_alignButtons[k][a] = speedButton(QByteArray(alignNames[a]) + n, QString::fromLatin1(alignTexts[a]));
            grid->addWidget(m_alignButtons[k][a], row, col++);
            const auto how = Ed210Editor::Align(a);
            connect(m_alignButtons[k][a], &QToolButton::clicked, this, [this, k, how] {
                if (m_updating)
                    return;
                fromEdits();
                m_ed.align(k + 1, how);
                refresh();
            });
        }
        // valueChanged also fires when refresh() calls setValue(), so the m_updating test is what
        // stops this handler from answering its own refresh.
        connect(spin, &QSpinBox::valueChanged, this, [this, k](int v) {
            if (m_updating)
                return;
            fromEdits();
            m_ed.setFont(k + 1, v);
            refresh();
        });
        // The flag picks the quantity, true for spacing and false for shift; the number is the
        // step. So "m+" is spacing +1, and "▼" is shift +1.
        const std::pair<QToolButton*, std::pair<bool, int>> steps[] = {
            {m_mp[k], {true, 1}}, {m_mm[k], {true, -1}}, {m_pp[k], {false, 1}}, {m_pm[k], {false, -1}}};
        for (auto [b, what] : steps)
            connect(b, &QToolButton::clicked, this, [this, k, what = what] {
                if (m_updating)
                    return;
                fromEdits();
                if (what.first)
                    m_ed.stepSpacing(k + 1, what.second);
                else
                    m_ed.stepShift(k + 1, what.second);
                refresh();
            });
        connect(m_inv[k], &QToolButton::toggled, this, [this, k](bool on) {
            if (m_updating)
                return;
            fromEdits();
            m_ed.setInverted(k + 1, on);
            refresh();
        });
        // textEdited comes from the user's typing and not from setText(), so the refresh at the
        // end cannot trigger it again.
        connect(m_edit[k], &QLineEdit::textEdited, this, [this] {
            if (m_updating)
                return;
            fromEdits();
            m_ed.textEdited();
            refresh();
        });
    }
    auto* side = new QHBoxLayout;
    m_zamen = speedButton("SpeedButtonZAMEN", QStringLiteral("⇅"), true);
    m_blok = speedButton("SpeedButtonBLOK", QString(), true);
    m_w = speedButton("SpeedButtonW", QStringLiteral("w"), true);
    m_rowChoice = new QGroupBox;
    m_rowChoice->setObjectName(QStringLiteral("RadioGroup1"));
    auto* rc = new QHBoxLayout(m_rowChoice);
    rc->setContentsMargins(4, 0, 4, 0);
    m_one = new QRadioButton(QStringLiteral("1"));
    m_one->setObjectName(QStringLiteral("RadioButton1"));
    m_two = new QRadioButton(QStringLiteral("2"));
    m_two->setObjectName(QStringLiteral("RadioButton2"));
    rc->addWidget(m_one);
    rc->addWidget(m_two);
    m_af = new QCheckBox(text(262));
    m_af->setObjectName(QStringLiteral("CheckBoxAF"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_zamen, m_blok, m_w, m_rowChoice, m_af})
        side->addWidget(w);
    side->addStretch();
    pageLayout->addLayout(side);
    pageLayout->addLayout(grid);
    pageLayout->addStretch();

    // The button's new state is not passed on: a toggle in either direction swaps the rows, and
    // refresh() then sets the button from Page.Swapped.
    connect(m_zamen, &QToolButton::toggled, this, [this] {
        if (m_updating)
            return;
        fromEdits();
        m_ed.swapRows();
        refresh();
    });
    connect(m_blok, &QToolButton::toggled, this, [this](bool down) {
        if (m_updating)
            return;
        fromEdits();
        m_ed.blockClicked(down);
        refresh();
    });
    connect(m_w, &QToolButton::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        fromEdits();
        m_ed.setW(on);
        refresh();
    });
    connect(m_af, &QCheckBox::toggled, this, [this](bool on) {
        if (m_updating)
            return;
        fromEdits();
        m_ed.setAutoformat(on);
        refresh();
    });
    // Uses clicked rather than toggled, because setChecked() in refresh() emits toggled but not
    // clicked. oneRow() returns a stretch of row 1 to select. It is selected after the refresh, as
    // a setText() there would clear it.
    connect(m_one, &QRadioButton::clicked, this, [this] {
        if (m_updating)
            return;
        fromEdits();
        int start = 0, length = 0;
        m_ed.oneRow(start, length);
        refresh();
        if (length > 0)
            m_edit[0]->setSelection(start, length);
    });
    connect(m_two, &QRadioButton::clicked, this, [this] {
        if (m_updating)
            return;
        fromEdits();
        // The selection is read before refresh() can replace the text. Without one, 0 and 0 are
        // passed instead of the -1 that selectionStart() gives. Code page 1250 has one byte per
        // character, so field positions are also byte positions in Edit1.
        const int start = m_edit[0]->hasSelectedText() ? m_edit[0]->selectionStart() : 0;
        const int length = m_edit[0]->hasSelectedText() ? int(m_edit[0]->selectedText().size()) : 0;
        m_ed.twoRows(start, length);
        refresh();
    });
    return page;
}

// An empty handler greys its menu item. Before the first showing the handler is just stored;
// afterwards the menu has to be brought up to date at once.
void TFormEd210::setFileCommand(FileCommand c, std::function<void()> handler)
{
    m_fileHandlers[int(c)] = std::move(handler);
    if (m_activated)
        refresh();
}

// Takes effect at the next showing, when FormActivate() reads both values.
void TFormEd210::setStart(int kind, int startIndex)
{
    m_kind = kind;
    m_startIndex = startIndex;
}

// exec() shows the window, and that runs FormActivate() with the values set here. The result is
// the dialog's code.
int TFormEd210::run(int kind, int startIndex)
{
    setStart(kind, startIndex);
    return exec();
}

// The opposite direction to refresh(). It has to run before an editor command, because the refresh
// after the command overwrites the fields with the editor's texts.
void TFormEd210::fromEdits()
{
    m_ed.Text.Edit1 = toCp1250(m_edit[0]->text());
    m_ed.Text.Edit2 = toCp1250(m_edit[1]->text());
}

// Runs at each showing, so one dialog object can be used again for another kind or record.
// Activate() comes before the caption, the geometry and the refresh, which read the state it sets
// up.
void TFormEd210::FormActivate()
{
    // Menu title and "new" text for kinds 1, 2 and 3. Kind 2, for example, gives k = 1: title 24,
    // new 47, delete one 20 + 1 = 21, delete all 27 + 1 = 28, button 111. A kind outside 1 to 3
    // takes the texts of the nearest one.
    const std::pair<int, int> ids[] = {{25, 48}, {24, 47}, {26, 49}};
    const int k = std::clamp(m_kind, 1, 3) - 1;
    m_menuCile->setTitle(text(ids[k].first));
    m_vlozitNovy->setText(text(ids[k].second));
    m_popNovy->setText(text(ids[k].second));
    for (QAction* a : {m_vymazatJeden, m_popVymaz})
        a->setText(text(20 + k));
    for (QAction* a : {m_vymazatVsechny, m_popVymazVse})
        a->setText(text(27 + k));
    const int newRecord[] = {112, 111, 113};
    m_novy->setText(text(newRecord[k]));
    // the number's length and the text page's layout follow the panel set's configuration
    m_ed.Activate(m_kind, m_startIndex);
    setWindowTitle(QString::fromStdString(m_ed.caption(m_slot)));
    // Forgets the page of an earlier showing; refresh() sets the page now shown.
    m_lastPage = -1;
    // From here on resizeEvent() and setFileCommand() may update the window.
    m_activated = true;
    ApplyGeometry();
    refresh();
    m_grid->timer()->start();
}

// Sizes the preview from the panel's configuration and the window's width, clamping the dimensions
// so that a zero in the configuration still gives one column or row. At 96 dpi and a width of 720
// the scale is 720 / 638 = 1.13, so the margins are 32 and 28 pixels and the grid stands at 16, 15
// inside m_panelP.
void TFormEd210::ApplyGeometry()
{
    const TOuterPanelConfig& c = m_ed.db().Config;
    const int length = std::clamp(int(c.PanelLength), 1, kDotColumns);
    const int height = std::clamp(int(c.PanelHeight), 1, kDotRows - 1);
    const int cell = previewCellSize(length, width(), logicalDpiX());
    m_grid->setCells(cell, length, height);
    const double scale = logicalDpiX() / 96.0 * std::max(1.0, width() / 638.0);
    const int w = m_grid->width() + int(std::lround(28 * scale));
    const int h = m_grid->height() + int(std::lround(25 * scale));
    m_panelP->setFixedSize(w, h);
    m_grid->move((w - m_grid->width()) / 2, (h - m_grid->height()) / 2 + 1);
    // Leaves a black border one pixel wide around the grid. Both are children of m_panelP, so the
    // grid is raised to stay on top.
    m_panelLEM->setGeometry(m_grid->x() - 1, m_grid->y() - 1, m_grid->width() + 2, m_grid->height() + 2);
    m_grid->raise();
    m_grid->takeSnapshot();
    m_grid->update();
}

// Writes the editor's state to the widgets. m_updating is a plain flag, not a counter: a nested
// call would clear it too early, which is why handlers return while it is set. Texts are compared
// before they are set, since this runs after each typed character and setText() would move the
// cursor.
void TFormEd210::refresh()
{
    m_updating = true;
    const Ed210Text& t = m_ed.Text;
    const bool lines = m_kind == EdLines, dest = m_kind == EdDestinations, stops = m_kind == EdStops;
    // Stops have the one-row layout whatever the record's TwoRows says.
    const bool two = t.Page.TwoRows && !stops;

    if (m_editN->maxLength() != m_ed.MaxLength)
        m_editN->setMaxLength(m_ed.MaxLength); // sets the text again: the cursor and a selection would go
    if (toCp1250(m_editN->text()) != m_ed.EditN)
        m_editN->setText(fromCp1250(m_ed.EditN));
    m_upDown->setRange(0, m_ed.UpDownMax);
    // A negative position is shown as 0.
    m_upDown->setPosition(std::max(0, m_ed.UpDownPosition));

    const std::string* edits[2] = {&t.Edit1, &t.Edit2};
    const otext::RowFormat* rows[2] = {&t.Row1, &t.Row2};
    for (int k = 0; k < 2; ++k) {
        if (toCp1250(m_edit[k]->text()) != *edits[k])
            m_edit[k]->setText(fromCp1250(*edits[k]));
        m_font[k]->setValue(rows[k]->Font);
        // The step buttons go grey at the limits: spacing runs from 0 to 15 and shift from 0 to
        // 31. At spacing 15, "m+" is off and "m-" still works.
        m_mp[k]->setEnabled(rows[k]->Spacing < 15);
        m_mm[k]->setEnabled(rows[k]->Spacing > 0);
        m_pp[k]->setEnabled(rows[k]->Shift < 31);
        m_pm[k]->setEnabled(rows[k]->Shift > 0);
        m_inv[k]->setChecked(k == 0 ? t.Page.Inverted1 : t.Page.Inverted2);
    }
    for (int a = 0; a < 5; ++a)
        m_alignButtons[1][a]->setEnabled(t.row2AlignEnabled());
    // one-row layout: the row-2 controls go
    for (QWidget* w : std::initializer_list<QWidget*>{m_edit[1], m_font[1], m_mm[1], m_mp[1], m_pm[1], m_pp[1],
                                                      m_inv[1], m_zamen})
        w->setVisible(two);
    for (QToolButton* b : m_alignButtons[1])
        b->setVisible(two);
    m_zamen->setChecked(t.Page.Swapped);
    // Qt refuses to uncheck the checked button of an exclusive pair. When the choice changes, it
    // is checking the other button that clears this one, so both calls are needed.
    m_one->setChecked(!two);
    m_two->setChecked(two);
    m_rowChoice->setVisible(!stops);
    m_blok->setVisible(lines || dest);
    m_blok->setChecked(t.Page.Block);
    m_blok->setIcon(blockGlyphIcon(t.Page.BlockLeft));
    m_blok->setProperty("glyph", t.Page.BlockLeft ? "C_TO_LEFT" : "C_TO_RIGHT");
    // The button is offered for destinations when the editor allows it, and is locked while block
    // mode is on.
    m_w->setVisible(dest && m_ed.WEnabled);
    m_w->setEnabled(!t.Page.Block);
    m_w->setChecked(t.Page.W);
    m_af->setChecked(t.Page.Autoformat);

    QStringList gridRows;
    for (const std::string& r : m_ed.Grid)
        gridRows << fromCp1250(r);
    // The marked line is limited to the last row: with 3 rows, a CurrentLine of 5 marks row 2, and
    // with no rows the value is -1.
    if (gridRows != m_mnemo->rows())
        m_mnemo->setRows(gridRows, std::min(t.CurrentLine, int(gridRows.size()) - 1));
    const int page = m_ed.MnemoPage ? 1 : 0;
    if (m_pages->currentIndex() != page)
        m_pages->setCurrentIndex(page);
    // pageChanged() returns early during a refresh, so the page has to be recorded here for its
    // next check.
    m_lastPage = page;

    // Stays visible during a run even when PreviewButton is off, as the same button stops the
    // preview.
    m_ukazka->setVisible(m_ed.PreviewButton || m_ed.Running);
    m_ukazka->setText(text(m_ed.Running ? 101 : 100));
    setRunningControls(m_ed.Running);
    m_warning->setVisible(m_ed.Preview.warning());

    // The literals 1, 2 and 3 must equal the FileCommand values of these actions, because
    // setFileCommand() stores the handlers under them.
    for (QAction* a : {m_pridej, m_ulozJako, m_tisk})
        a->setEnabled(m_ed.DataMenusEnabled && m_fileHandlers[a == m_pridej ? 1 : a == m_ulozJako ? 2 : 3]);
    // Loading needs just a handler and does not depend on DataMenusEnabled, unlike the other file
    // commands.
    m_nacti->setEnabled(bool(m_fileHandlers[0]));
    for (QAction* a : {m_vymazatJeden, m_popVymaz})
        a->setEnabled(m_ed.DataMenusEnabled && m_ed.DeleteOneEnabled);
    for (QAction* a : {m_vymazatVsechny, m_popVymazVse})
        a->setEnabled(m_ed.DataMenusEnabled);
    for (QAction* a : {m_zpet, m_popZpet})
        a->setEnabled(m_ed.UndoEnabled);
    m_count->setText(QString::fromStdString(m_ed.itemCountText()));
    m_updating = false;
}

// m_ukazka is left out of the list on purpose of use: it has to stay clickable to end the run.
void TFormEd210::setRunningControls(bool running)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_uloz, m_novy, m_pages, m_edit[0], m_edit[1], m_mnemo})
        w->setEnabled(!running);
    m_menuCile->setEnabled(!running);
}

void TFormEd210::pageChanged(int index)
{
    if (m_updating)
        return;
    // The tab has already changed when this signal arrives. If the editor refuses to leave the
    // mnemo page, the tab is put back with m_updating set, so that the second signal does not
    // start the check again.
    if (m_lastPage == 1 && index == 0 && !m_ed.leaveMnemo()) {
        m_updating = true;
        m_pages->setCurrentIndex(1);
        m_updating = false;
        return;
    }
    // Must be set before refresh(), which chooses the tab from MnemoPage and would otherwise
    // switch back.
    m_ed.MnemoPage = index == 1;
    m_lastPage = index;
    refresh();
}

// One step of the preview. The warning is checked on every tick, whether or not the picture needs
// repainting, and the full refresh() is avoided here.
void TFormEd210::timerEd()
{
    const bool repaint = m_ed.Preview.TimerEdTimer();
    if (m_warning->isVisible() != m_ed.Preview.warning())
        m_warning->setVisible(m_ed.Preview.warning());
    if (repaint) {
        m_grid->takeSnapshot();
        m_grid->update();
    }
}

// Returning true swallows the key; returning false lets the number box handle it.
bool TFormEd210::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_editN && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter is used up here, so the dialog does not see it. The box's text is copied first
        // because numberEnter() belongs to the editor, which cannot see the widget.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            m_ed.EditN = toCp1250(m_editN->text());
            m_ed.numberEnter();
            refresh();
            return true;
        }
        const std::optional<char> c = typedCharacter(*k);
        if (!c)
            return false;
        // The selected part is left out because the key will replace it. With "12" in the box, "2"
        // selected and "5" typed, the editor judges "5" against "1", and the box ends up with
        // "15".
        if (!m_ed.acceptKey(*c, toCp1250(textLessSelection(*m_editN))))
            return true;
        // the box inserts the key itself, at its cursor or over its selection
        for (QAction* a : {m_vymazatJeden, m_popVymaz})
            a->setEnabled(m_ed.DataMenusEnabled && m_ed.DeleteOneEnabled);
        return false;
    }
    // Leaving the box goes on to the base class, so the box still receives the event itself.
    if (watched == m_editN && e->type() == QEvent::FocusOut) {
        m_ed.EditN = toCp1250(m_editN->text());
        m_ed.numberExit();
        refresh();
    }
    return QDialog::eventFilter(watched, e);
}

void TFormEd210::keyPressEvent(QKeyEvent* e)
{
    // Esc closes the editor (KeyADown); Enter must not close it
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(e);
}

void TFormEd210::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void TFormEd210::hideEvent(QHideEvent* e)
{
    // closing drops what was not stored; the preview stops
    m_grid->timer()->stop();
    QDialog::hideEvent(e);
}

// The dot size depends on the window's width, so a resize lays the preview out again. Before the
// first activation there is nothing to lay out; build() itself calls resize().
void TFormEd210::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (m_activated)
        ApplyGeometry();
}

void TFormEd210::changeEvent(QEvent* e)
{
    // Going back to normal size also counts as a state change and clears the flag.
    if (e->type() == QEvent::WindowStateChange)
        Enlarged = isMaximized();
    QDialog::changeEvent(e);
}

} // namespace kezo::kez
