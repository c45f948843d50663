/*
 * Builds and runs a modal dialog of six tabs that edits the panel configuration in a working model
 * instead of in the database itself. Showing it loads the model from the database and toControls()
 * paints the model onto the controls. A handler that lets the model decide something first
 * collects the typed values with fromControls(), then calls the model, then repaints with
 * toControls(); without the first step the repaint would lose what was typed. Table files are
 * loaded into the model at once, while the autoformat tables live in their own grids.
 * ButtonNASTAVClick() hands model and grids to apply() and tells the main window what was stored.
 */
#include "outer/ui/formkonf.h"

#include "common/ui/autoformatgrid.h"
#include "common/ui/filedialog.h"
#include "common/ui/updown.h"
#include "outer/core/strings.h"
#include "outer/ui/formmain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::outer;
using C = OuterCommand;

namespace {

// Callers add offsets to a base id, so each run of captions must keep consecutive ids in the order
// the controls are built.
QString T(int id) { return QString::fromStdString(resText(id)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

// The command boxes of each field page, in the order of their captions (736-750).
struct CommandBox {
    C command;
    int field;
    const char* name;
};
// The position in this table is also the caption offset: C::z stands at index 5 and takes the text
// TxtKonfCommands + 5. Inserting or moving an entry shifts the captions of those after it unless
// the texts move too.
constexpr CommandBox kCommandBoxes[] = {
    {C::l, 0, "CheckBox_l"},     {C::kA, 0, "CheckBox_kA"},   {C::lA, 0, "CheckBox_lA"},
    {C::aL, 0, "CheckBox_aL"},   {C::aSL, 0, "CheckBox_aSL"}, {C::z, 1, "CheckBox_z"},
    {C::zC, 1, "CheckBox_zC"},   {C::zA, 1, "CheckBox_zA"},   {C::zI, 1, "CheckBox_zI"},
    {C::aA, 1, "CheckBox_aA"},   {C::aSZ, 1, "CheckBox_aSZ"}, {C::aSC, 1, "CheckBox_aSC"},
    {C::zD, 2, "CheckBox_zD"},   {C::zN, 2, "CheckBox_zN"},   {C::aSD, 2, "CheckBox_aSD"},
};

// Edit names per field: left, right, top, bottom; font, spacing, shift; up-down and interval edit.
constexpr const char* kWindowNames[3][4] = {{"EditLEVYL", "EditPRAVYL", "EditHORNIL", "EditDOLNIL"},
                                            {"EditLevyC", "EditPravyC", "EditHorniC", "EditDolniC"},
                                            {"EditLevyZ", "EditPravyZ", "EditHorniZ", "EditDolniZ"}};
constexpr const char* kPresetNames[3][3] = {{"EditFL", "EditML", "EditPL"}, {"EditFC", "EditMC", "EditPC"},
                                            {"EditFZ", "EditMZ", "EditPZ"}};
constexpr const char* kUpDownNames[3] = {"UpDownTL", "UpDownTC", "UpDownTZ"};
constexpr const char* kIntervalNames[3] = {"EditTL", "EditTC", "EditTZ"};
// The window edits' order (left, right, top, bottom) in FieldEdge terms.
constexpr size_t kEdgeOf[4] = {EdgeLeft, EdgeRight, EdgeTop, EdgeBottom};

// Limits only the kind and number of characters: 2 digits allow up to 99, 3 up to 999. The real
// limits are checked later by the model through CheckEditRange() and apply().
QLineEdit* numberEdit(const char* name, int digits, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(digits);
    // The pattern also matches an empty text, so an edit can be cleared and the model can receive
    // an empty string. The validator belongs to the edit and is deleted with it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setMaximumWidth(60);
    return e;
}

} // namespace

// The label and both buttons go back through the reference parameters, while the group box owns
// them as their parent. No signals are connected here; the caller has to do that.
QGroupBox* tableFileGroup(QWidget* parent, const QString& title, const char* name, QLabel*& panel,
                          const char* panelName, QPushButton*& browse, const char* browseName, QPushButton*& none,
                          const char* noneName, const QString& noneText)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    auto* l = new QHBoxLayout(box);
    panel = new QLabel(box);
    panel->setObjectName(QLatin1String(panelName));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMinimumWidth(240);
    // Without this the label would not paint the Window colour that toControls() sets to tell
    // usable from unusable panels.
    panel->setAutoFillBackground(true);
    browse = new QPushButton(T(TxtKonfBrowse), box);
    browse->setObjectName(QLatin1String(browseName));
    none = new QPushButton(noneText, box);
    none->setObjectName(QLatin1String(noneName));
    l->addWidget(panel, 1);
    l->addWidget(browse);
    l->addWidget(none);
    return box;
}

// Collects the grid texts by id. The last two are the same messages the save handlers below use
// for a file that cannot be written (461) and for overwriting (423).
AutoformatGridTexts outerAutoformatTexts()
{
    AutoformatGridTexts texts;
    texts.headings = {T(TxtAfHeadings), T(TxtAfHeadings + 1), T(TxtAfHeadings + 2)};
    texts.captionAfc = T(TxtKonfBoxes + 5);
    texts.captionAfd = T(TxtKonfBoxes + 6);
    texts.menu = {T(TxtKonfMenu), T(TxtKonfMenu + 1), T(TxtAfMenu), T(TxtAfMenu + 1), T(TxtAfMenu + 2)};
    texts.fileKind = T(TxtAfFilter);
    texts.imageKind = T(TxtPanelDatabase);
    texts.invalid = T(TxtAutoformatInvalid);
    texts.cannotOpen = T(461);
    texts.overwrite = T(423);
    return texts;
}

TFormKONF::TFormKONF(TFormMAIN* main) : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("FormKONF"));
    setWindowTitle(T(TxtKonfCaption));
    setModal(true);
    build();
    // Makes the default open and save dialogs. Title and filters are read when the dialog is
    // called, not when it is made, so a handler must set the "dialogTitle" property and m_filters
    // before each call.
    const auto dialog = [this](bool save) {
        return [this, save](QString& file, int& filter) {
            return chooseFile(this, property("dialogTitle").toString(), m_filters, m_main->FileDir, save, file, filter);
        };
    };
    m_openDialog = dialog(false);
    m_saveDialog = dialog(true);
}

// The order of the pages is fixed by their use as indices: PagePanel, the result of
// changeDisplayType() and KonfMessage::page all select tabs by number. The field pages must also
// be built before the popup menus, because buildFieldPage(0) creates PanelSTRINGY.
void TFormKONF::build()
{
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setUsesScrollButtons(false); // every page's tab in sight
    outer->addWidget(PageControl1);

    // PANEL
    auto* panel = new QWidget;
    auto* pf = new QFormLayout(panel);
    ComboBoxTyp = new QComboBox(panel);
    ComboBoxTyp->setObjectName(QStringLiteral("ComboBoxTyp"));
    ComboBoxFW = new QComboBox(panel);
    ComboBoxFW->setObjectName(QStringLiteral("ComboBoxFW"));
    for (const char* fw : kFirmwareItems)
        ComboBoxFW->addItem(QString::fromLatin1(fw));
    EditVERZE = new QLineEdit(panel);
    EditVERZE->setObjectName(QStringLiteral("EditVERZE"));
    // The limit counts characters, and fromControls() stores UTF-8. As the validator admits only
    // codes 1 to 127, each character is one byte and the stored length stays within the same
    // limit.
    EditVERZE->setMaxLength(int(kDataVersionMax));
    // the data version goes to the panel as device codes: characters of code 128 or more are refused
    EditVERZE->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x01-\\x7F]*")), EditVERZE));
    pf->addRow(T(TxtKonfLabels), ComboBoxTyp);
    pf->addRow(QStringLiteral("FW:"), ComboBoxFW);
    pf->addRow(T(TxtKonfLabels + 1), EditVERZE);
    PageControl1->addTab(panel, T(TxtKonfPages));
    // The activated signal comes only from a choice by the user, so refilling the combo boxes in
    // toControls() does not raise it.
    connect(ComboBoxTyp, &QComboBox::activated, this, &TFormKONF::ComboBoxTypChange);
    connect(ComboBoxFW, &QComboBox::activated, this, &TFormKONF::ComboBoxFWChange);

    // Field f becomes tab f + 1 with caption TxtKonfPages + 1 + f, so fields 0 to 2 fill tabs 1 to
    // 3.
    for (int f = 0; f < 3; ++f)
        PageControl1->addTab(buildFieldPage(f), T(TxtKonfPages + 1 + f));

    // VLASTNOSTI
    auto* props = new QWidget;
    auto* pl = new QGridLayout(props);
    GroupBox2 = new QGroupBox(props);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* g2 = new QVBoxLayout(GroupBox2);
    for (int i = 0; i < 5; ++i) {
        PropertyBoxes[size_t(i)] = new QCheckBox(T(TxtKonfProperties + i), GroupBox2);
        PropertyBoxes[size_t(i)]->setObjectName(QStringLiteral("CheckBoxP%1").arg(i + 1));
        g2->addWidget(PropertyBoxes[size_t(i)]);
    }
    GroupBox3 = new QGroupBox(props);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* g3 = new QFormLayout(GroupBox3);
    SpinEditCislo = new QSpinBox(GroupBox3);
    SpinEditCislo->setObjectName(QStringLiteral("SpinEditCislo"));
    // A spin box clamps what it is given: a panel number of 20 would show as 15, and
    // fromControls() would then put 15 into the model.
    SpinEditCislo->setRange(0, 15);
    g3->addRow(T(TxtKonfLabels + 10), SpinEditCislo);
    GroupBox4 = new QGroupBox(props);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* g4 = new QFormLayout(GroupBox4);
    SpinEditJAS = new QSpinBox(GroupBox4);
    SpinEditJAS->setObjectName(QStringLiteral("SpinEditJAS"));
    // The same clamping holds for this box although it is hidden, since toControls() and
    // fromControls() still carry the brightness through it.
    SpinEditJAS->setRange(0, 5);
    LabelJas = new QLabel(T(TxtKonfLabels + 11), GroupBox4);
    LabelJas->setObjectName(QStringLiteral("LabelJas"));
    g4->addRow(LabelJas, SpinEditJAS);
    // the brightness only passes through
    SpinEditJAS->setVisible(false);
    LabelJas->setVisible(false);
    GroupBoxKOD = tableFileGroup(props, T(TxtKonfBoxes + 3), "GroupBoxKOD", PanelKod, "PanelKod", ButtonKOD, "ButtonKOD",
                                 ButtonKOD0, "ButtonKOD0", T(TxtKonfNoneF));
    pl->addWidget(GroupBox2, 0, 0, 2, 1);
    pl->addWidget(GroupBox3, 0, 1);
    pl->addWidget(GroupBox4, 1, 1);
    pl->addWidget(GroupBoxKOD, 2, 0, 1, 2);
    pl->setRowStretch(3, 1);
    PageControl1->addTab(props, T(TxtKonfPages + 4));

    // Creates a load, save and clear menu for a name panel and returns the actions through the
    // references. The owner must already exist. The prefix goes into the object names, so "K"
    // gives PopMenuKNacist.
    const auto popup = [this](QWidget* owner, const char* menuName, const char* prefix, QAction*& load,
                              QAction*& save, QAction*& clear) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QLatin1String(menuName));
        load = menu->addAction(T(TxtKonfMenu));
        save = menu->addAction(T(TxtKonfMenu + 1));
        clear = menu->addAction(T(TxtKonfMenu + 2));
        load->setObjectName(QStringLiteral("PopMenu%1Nacist").arg(QLatin1String(prefix)));
        save->setObjectName(QStringLiteral("PopMenu%1UlozitJako").arg(QLatin1String(prefix)));
        clear->setObjectName(QStringLiteral("PopMenu%1Vymazat").arg(QLatin1String(prefix)));
        owner->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal gives the position relative to the panel, while exec() expects screen
        // coordinates.
        connect(owner, &QWidget::customContextMenuRequested, this,
                [menu, owner](const QPoint& p) { menu->exec(owner->mapToGlobal(p)); });
        return menu;
    };
    PopupMenuK = popup(PanelKod, "PopupMenuK", "K", PopMenuKNacist, PopMenuKUlozitJako, PopMenuKVymazat);
    PopupMenuS = popup(PanelSTRINGY, "PopupMenuS", "S", PopMenuSNacist, PopMenuSUlozitJako, PopMenuSVymazat);
    // The state of the save and clear entries is worked out again just before the menu opens, so
    // it fits the model even if the model was changed without a call of EnableCodeTableMenu().
    connect(PopupMenuK, &QMenu::aboutToShow, this, [this] { EnableCodeTableMenu(m_model.codeTableMenus()); });
    connect(PopupMenuS, &QMenu::aboutToShow, this, [this] { EnableFormatStringMenu(m_model.formatStringMenus()); });
    connect(ButtonKOD, &QPushButton::clicked, this, &TFormKONF::ButtonKODClick);
    // Menu entry and button share one handler, so both ways of loading or clearing behave alike.
    connect(PopMenuKNacist, &QAction::triggered, this, &TFormKONF::ButtonKODClick);
    connect(ButtonKOD0, &QPushButton::clicked, this, &TFormKONF::ButtonKOD0Click);
    connect(PopMenuKVymazat, &QAction::triggered, this, &TFormKONF::ButtonKOD0Click);
    connect(PopMenuKUlozitJako, &QAction::triggered, this, &TFormKONF::PopMenuKUlozitJakoClick);
    connect(ButtonSTRINGY, &QPushButton::clicked, this, &TFormKONF::ButtonSTRINGYClick);
    connect(PopMenuSNacist, &QAction::triggered, this, &TFormKONF::ButtonSTRINGYClick);
    connect(ButtonSTRINGY0, &QPushButton::clicked, this, &TFormKONF::ButtonSTRINGY0Click);
    connect(PopMenuSVymazat, &QAction::triggered, this, &TFormKONF::ButtonSTRINGY0Click);
    connect(PopMenuSUlozitJako, &QAction::triggered, this, &TFormKONF::PopMenuSUlozitJakoClick);

    // AUTOFORMÁT
    AutoformatGridProfile profile;
    profile.visibleRows = 9;
    profile.imageHex = profile.imageBin = true;
    const AutoformatGridTexts texts = outerAutoformatTexts();
    auto* auto_ = new QWidget;
    auto* al = new QVBoxLayout(auto_);
    m_grids = new AutoformatGrids(profile, texts, auto_);
    // The asker is fetched from the main window at each use instead of being kept from the time of
    // building.
    m_grids->setAsker([this]() -> Asker& { return m_main->asker(); });
    m_grids->setFileDir(&m_main->FileDir);
    // Lets the grids import from a database image. Only the two autoformat sections are requested,
    // so the targets for code table and format strings stay null.
    m_grids->setImageReader([this](const QString& file, bool binary, TAutoformatTable& afc, TAutoformatTable& afd) {
        return m_main->ReadDialogSections(file, binary, {OuterSection::AFC, OuterSection::AFD}, nullptr, nullptr, &afc,
                                          &afd);
    });
    al->addWidget(m_grids);
    al->addStretch(1);
    PageControl1->addTab(auto_, T(TxtKonfPages + 5));

    auto* buttons = new QHBoxLayout;
    ButtonNASTAV = new QPushButton(T(TxtKonfNastavit), this);
    ButtonNASTAV->setObjectName(QStringLiteral("ButtonNASTAV"));
    ButtonSTORNO = new QPushButton(T(TxtKonfZrusit), this);
    ButtonSTORNO->setObjectName(QStringLiteral("ButtonSTORNO"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in another
    // control could then store or drop the configuration.
    ButtonNASTAV->setAutoDefault(false);
    ButtonSTORNO->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(ButtonNASTAV);
    buttons->addWidget(ButtonSTORNO);
    outer->addLayout(buttons);
    connect(ButtonNASTAV, &QPushButton::clicked, this, &TFormKONF::ButtonNASTAVClick);
    connect(ButtonSTORNO, &QPushButton::clicked, this, &TFormKONF::ButtonSTORNOClick);
}

// Builds the page of one field and enters its controls at index f of the per-field arrays, which
// fromControls(), toControls() and editKind() rely on. The page has no parent here; addTab() in
// build() takes it over.
QWidget* TFormKONF::buildFieldPage(int f)
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* geometry = new QGroupBox(T(TxtKonfBoxes), page);
    GeometryBoxes[size_t(f)] = geometry;
    auto* gl = new QFormLayout(geometry);
    for (int i = 0; i < 4; ++i) {
        // The first two edits are columns with 3 digits, the last two rows with 2. editKind()
        // splits them at the same index.
        QLineEdit* e = numberEdit(kWindowNames[f][i], i < 2 ? 3 : 2, geometry);
        WindowEdits[size_t(f)][size_t(i)] = e;
        gl->addRow(T(TxtKonfLabels + 2 + i), e);
        // The filter remembers the text on entry and checks the range on leaving or Enter. Edits
        // without it get no check until NASTAVIT.
        e->installEventFilter(this);
    }
    auto* presets = new QGroupBox(T(TxtKonfBoxes + 1), page);
    PresetBoxes[size_t(f)] = presets;
    auto* prl = new QFormLayout(presets);
    for (int i = 0; i < 3; ++i) {
        QLineEdit* e = numberEdit(kPresetNames[f][i], 2, presets);
        PresetEdits[size_t(f)][size_t(i)] = e;
        prl->addRow(T(TxtKonfLabels + 6 + i), e);
        e->installEventFilter(this);
    }
    auto* interval = new QWidget(presets);
    auto* il = new QHBoxLayout(interval);
    il->setContentsMargins(0, 0, 0, 0);
    IntervalEdits[size_t(f)] = new QLineEdit(interval);
    IntervalEdits[size_t(f)]->setObjectName(QLatin1String(kIntervalNames[f]));
    // The interval changes only through the up-down, so its text needs neither a validator nor a
    // range check.
    IntervalEdits[size_t(f)]->setReadOnly(true);
    IntervalEdits[size_t(f)]->setMaximumWidth(60);
    IntervalUpDowns[size_t(f)] = new TUpDown(interval);
    IntervalUpDowns[size_t(f)]->setObjectName(QLatin1String(kUpDownNames[f]));
    IntervalUpDowns[size_t(f)]->setRange(1, 50);
    il->addWidget(IntervalEdits[size_t(f)]);
    il->addWidget(IntervalUpDowns[size_t(f)]);
    il->addStretch(1);
    prl->addRow(T(TxtKonfLabels + 9), interval);
    // The direction passed by the signal is ignored because UpDownClick() reads the resulting
    // position itself.
    connect(IntervalUpDowns[size_t(f)], &TUpDown::clicked, this, [this, f](bool) { UpDownClick(f); });

    auto* commands = new QGroupBox(T(TxtKonfBoxes + 2), page);
    auto* cl = new QVBoxLayout(commands);
    // The loop runs over the whole table and skips foreign fields, since i must stay the global
    // caption offset and not a count per page.
    for (size_t i = 0; i < std::size(kCommandBoxes); ++i) {
        const CommandBox& b = kCommandBoxes[i];
        if (b.field != f)
            continue;
        auto* box = new QCheckBox(T(TxtKonfCommands + int(i)), commands);
        box->setObjectName(QLatin1String(b.name));
        // Indexed by the command's value, not by its place in the table. Commands without a box
        // keep a null pointer, which toControls() tests for.
        CommandBoxes[size_t(b.command)] = box;
        cl->addWidget(box);
        // The clicked signal is not sent by setChecked(), so a repaint cannot be mistaken for a
        // choice by the user.
        connect(box, &QCheckBox::clicked, this, [this, c = b.command](bool on) { CommandClick(c, on); });
    }
    cl->addStretch(1);
    layout->addWidget(geometry, 0, 0);
    layout->addWidget(presets, 1, 0);
    layout->addWidget(commands, 0, 1, 2, 1);
    if (f == 0) {
        GroupBoxSTRINGY = tableFileGroup(page, T(TxtKonfBoxes + 4), "GroupBoxSTRINGY", PanelSTRINGY, "PanelSTRINGY",
                                         ButtonSTRINGY, "ButtonSTRINGY", ButtonSTRINGY0, "ButtonSTRINGY0",
                                         T(TxtKonfNoneN));
        layout->addWidget(GroupBoxSTRINGY, 2, 0, 1, 2);
    }
    layout->setRowStretch(3, 1);
    return page;
}

// Loading happens on showing and not in the constructor, so a dialog object shown again starts
// from the current database and from the first page.
void TFormKONF::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormActivate
    GroupBox3->setVisible(m_main->database().FlagF);
    GroupBox4->setVisible(m_main->database().FlagF);
    PageControl1->setCurrentIndex(PagePanel);
    LoadFromPanel();
    // Centres the dialog over its parent: with the parent's centre at (500, 400) and the dialog's
    // own at (200, 150), the dialog moves to (300, 250).
    if (QWidget* p = parentWidget())
        move(p->geometry().center() - rect().center());
}

// The flag is set before the base class closes the dialog, so an edit losing focus on the way
// raises no range message.
void TFormKONF::closeEvent(QCloseEvent* e)
{
    m_model.cancelled = true;
    QDialog::closeEvent(e);
}

// Model and grids are filled separately, because the autoformat tables go straight from the
// database into the grids. The model must be loaded before toControls() and the menu states, which
// are derived from it.
void TFormKONF::LoadFromPanel()
{
    m_model.load(m_main->database(), m_main->NewDatabase);
    // The flag counts for one load only; the next load of the same database passes false.
    m_main->NewDatabase = false;
    m_grids->setTables(m_main->database().DatabaseAFC, m_main->database().DatabaseAFD);
    toControls();
    EnableCodeTableMenu(m_model.codeTableMenus());
    EnableFormatStringMenu(m_model.formatStringMenus());
}

// Only saving and clearing depend on a table being there, so the load entry is left alone.
void TFormKONF::EnableCodeTableMenu(bool on)
{
    PopMenuKUlozitJako->setEnabled(on);
    PopMenuKVymazat->setEnabled(on);
}

void TFormKONF::EnableFormatStringMenu(bool on)
{
    PopMenuSUlozitJako->setEnabled(on);
    PopMenuSVymazat->setEnabled(on);
}

// Collects what the user can type or set without the model being told. Firmware, commands,
// intervals and loaded tables are left out because their handlers write them into the model
// directly.
void TFormKONF::fromControls()
{
    m_model.displayType = ComboBoxTyp->currentIndex();
    m_model.dataVersion = EditVERZE->text().toStdString();
    for (size_t f = 0; f < 3; ++f) {
        // The edits stand as left, right, top, bottom, while window[] is indexed by FieldEdge.
        // Both directions must go through kEdgeOf, or reading and repainting would swap edges.
        KonfFieldEdits& fe = m_model.fields[f];
        for (size_t i = 0; i < 4; ++i)
            fe.window[kEdgeOf[i]] = WindowEdits[f][i]->text().toStdString();
        fe.font = PresetEdits[f][0]->text().toStdString();
        fe.spacing = PresetEdits[f][1]->text().toStdString();
        fe.shift = PresetEdits[f][2]->text().toStdString();
    }
    for (size_t b = 0; b < PropertyBoxes.size(); ++b)
        m_model.properties[b] = PropertyBoxes[b]->isChecked();
    m_model.panelNumber = SpinEditCislo->value();
    m_model.brightness = SpinEditJAS->value();
}

// Repaints the whole dialog from the model, including what is enabled. Typed text not yet taken
// over by fromControls() is overwritten here.
void TFormKONF::toControls()
{
    // While this is set, ComboBoxTypChange(), ComboBoxFWChange() and CommandClick() return at
    // once, so the repaint cannot feed half-updated controls back into the model.
    m_updating = true;
    const KonfControls k = m_model.controls();
    // The list is rebuilt each time because the number of types comes from the model; the
    // selection must therefore be set after the items are in.
    ComboBoxTyp->clear();
    for (int t = 0; t < m_model.displayTypeCount(); ++t)
        ComboBoxTyp->addItem(T(TxtKonfTypes + t));
    ComboBoxTyp->setCurrentIndex(m_model.displayType);
    ComboBoxFW->setCurrentIndex(m_model.firmwareIndex);
    EditVERZE->setText(q(m_model.dataVersion));
    for (size_t f = 0; f < 3; ++f) {
        const KonfFieldEdits& fe = m_model.fields[f];
        for (size_t i = 0; i < 4; ++i)
            WindowEdits[f][i]->setText(q(fe.window[kEdgeOf[i]]));
        PresetEdits[f][0]->setText(q(fe.font));
        PresetEdits[f][1]->setText(q(fe.spacing));
        PresetEdits[f][2]->setText(q(fe.shift));
        IntervalUpDowns[f]->setPosition(fe.intervalPosition);
        IntervalEdits[f]->setText(q(KonfModel::intervalText(fe.intervalPosition)));
        // Disabling a group box disables the edits inside it, but their text stays and
        // fromControls() still reads it.
        GeometryBoxes[f]->setEnabled(k.fieldOn[f]);
        PresetBoxes[f]->setEnabled(k.fieldOn[f]);
    }
    for (int c = 0; c < kOuterCommandCount; ++c) {
        if (QCheckBox* box = CommandBoxes[size_t(c)]) {
            box->setChecked(m_model.commands.Flags[size_t(c)] != 0);
            box->setEnabled(k.commandEnabled[size_t(c)]);
        }
    }
    for (size_t b = 0; b < PropertyBoxes.size(); ++b)
        PropertyBoxes[b]->setChecked(m_model.properties[b]);
    SpinEditCislo->setValue(m_model.panelNumber);
    SpinEditJAS->setValue(m_model.brightness);
    GroupBoxKOD->setEnabled(k.codeTable);
    PanelKod->setText(q(m_model.codeLabel));
    GroupBoxSTRINGY->setEnabled(k.formatStrings);
    PanelSTRINGY->setText(q(m_model.stringsLabel));
    // usable panels white, unusable grey
    for (QLabel* l : {PanelKod, PanelSTRINGY}) {
        QPalette p = l->palette();
        // isEnabled() also reflects the surrounding group box, so the colours must be set after
        // the groups were switched above. Setting the role without a colour group covers the
        // disabled look too.
        p.setColor(QPalette::Window, l->isEnabled() ? Qt::white : palette().color(QPalette::Button));
        l->setPalette(p);
    }
    // The grids are hidden, not disabled, when autoformat does not apply; the tab itself remains.
    m_grids->GroupBoxAFC->setVisible(k.autoformat);
    m_grids->GroupBoxAFD->setVisible(k.autoformat);
    m_updating = false;
}

// An empty message shows nothing, so handlers can pass on the model's result without testing it.
void TFormKONF::showMsg(const KonfMessage& m)
{
    if (!m.any())
        return;
    m_main->asker().ask(m.text(), Buttons::Ok, Severity::Warning);
}

void TFormKONF::ComboBoxTypChange(int index)
{
    if (m_updating)
        return;
    // The combo box already holds the new entry when this runs, so fromControls() puts the new
    // index into displayType before changeDisplayType() is called.
    fromControls();
    const int page = m_model.changeDisplayType(index);
    toControls();
    PageControl1->setCurrentIndex(page);
}

void TFormKONF::ComboBoxFWChange(int index)
{
    if (m_updating)
        return;
    // Unlike the display type, the firmware index is not read by fromControls(), so the model
    // still holds the old one when changeFirmware() gets the new one.
    fromControls();
    const KonfMessage m = m_model.changeFirmware(index);
    toControls();
    showMsg(m);
}

void TFormKONF::CommandClick(OuterCommand c, bool checked)
{
    if (m_updating)
        return;
    fromControls();
    const KonfMessage m = m_model.clickCommand(c, checked);
    // The box has already toggled itself when the click arrives. The repaint sets it to the
    // model's decision, and only then does the message appear.
    toControls();
    showMsg(m);
}

// Needs no full repaint, as only the interval changes. The text is made from the position the
// model holds after the move, not from the one requested.
void TFormKONF::UpDownClick(int field)
{
    m_model.moveInterval(field, IntervalUpDowns[size_t(field)]->position());
    IntervalEdits[size_t(field)]->setText(q(KonfModel::intervalText(m_model.fields[size_t(field)].intervalPosition)));
}

// Finds the kind by comparing pointers: WindowEdits[1][2], the top edge of the middle field, gives
// Row, and PresetEdits[1][1] gives Spacing.
KonfEdit TFormKONF::editKind(const QLineEdit* edit) const
{
    for (size_t f = 0; f < 3; ++f) {
        for (size_t i = 0; i < 4; ++i)
            if (WindowEdits[f][i] == edit)
                return i < 2 ? KonfEdit::Column : KonfEdit::Row;
        for (size_t i = 0; i < 3; ++i)
            if (PresetEdits[f][i] == edit)
                return i == 0 ? KonfEdit::Font : i == 1 ? KonfEdit::Spacing : KonfEdit::Shift;
    }
    // Reached only for an edit outside the two arrays; the event filter is installed on none of
    // those.
    return KonfEdit::Font;
}

// A cancelled dialog passes any text, since its values are dropped anyway and a message would only
// get in the way of closing.
bool TFormKONF::CheckEditRange(QLineEdit* edit)
{
    if (m_model.cancelled)
        return true;
    const KonfMessage m = m_model.checkRange(editKind(edit), edit->text().toStdString());
    if (!m.any())
        return true;
    showMsg(m);
    // There is a single m_entryText for all edits, set when one of them gains focus, so it belongs
    // to the edit entered last.
    edit->setText(m_entryText);
    edit->selectAll();
    return false;
}

bool TFormKONF::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit) {
        if (event->type() == QEvent::FocusIn) {
            m_entryText = edit->text();
            // Queued because a mouse click sets the cursor after giving focus, which would drop a
            // selection made right here.
            QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
        } else if (event->type() == QEvent::FocusOut) {
            // At FocusOut the application already reports the new focus widget. That is how a
            // click on ZRUŠIT is recognised, since its handler sets the cancelled flag only later.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // leaving for ZRUŠIT, a message box or another window checks nothing; NASTAVIT checks all anyway
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason) &&
                QApplication::focusWidget() != ButtonSTORNO)
                CheckEditRange(edit);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                CheckEditRange(edit);
                // Swallows Enter, so it checks the edit and does not go on to the dialog, where it
                // could press a default button.
                return true;
            }
        }
    }
    // Focus events are passed on too, as the edit needs them for its own cursor and selection.
    return QDialog::eventFilter(watched, event);
}

// On a message from apply() the dialog stays open and the main window is not told anything. The
// grids are handed over as they stand, since the model holds no copy made by fromControls().
void TFormKONF::ButtonNASTAVClick()
{
    fromControls();
    KonfStored stored;
    const KonfMessage m = m_model.apply(m_main->database(), m_grids->gridC(), m_grids->gridD(), &stored);
    if (m.any()) {
        showMsg(m);
        // A negative page means the message belongs to no particular tab, so the current one
        // stays.
        if (m.page >= 0)
            PageControl1->setCurrentIndex(m.page);
        return;
    }
    m_main->ApplyConfiguration(stored);
    accept();
}

void TFormKONF::ButtonSTORNOClick()
{
    // Set before reject(), because hiding the dialog can take the focus from an edit.
    m_model.cancelled = true;
    reject();
}

void TFormKONF::ButtonKODClick()
{
    setProperty("dialogTitle", T(TxtKodTitle));
    // The order gives the filter numbers tested below: 1 is a table file, 2 a hex image, 3 a
    // binary image.
    m_filters = {T(TxtKodFilter) + QStringLiteral(" (*.kod)"), T(TxtPanelDatabase) + QStringLiteral(" (*.hex)"),
                 T(TxtPanelDatabase) + QStringLiteral(" (*.bin)")};
    QString file;
    int filter = 1;
    // cancelling leaves the table and its name as they were
    if (!m_openDialog || !m_openDialog(file, filter) || file.isEmpty())
        return;
    if (filter == 2 || filter == 3) {
        // Read into a local table first, so a failed read leaves the model's codes and label
        // untouched.
        PanelCodeTable table;
        if (m_main->ReadDialogSections(file, filter == 3, {OuterSection::CodeTable}, &table, nullptr, nullptr, nullptr))
            m_model.setCodeTable(table.Codes, tableName(file));
    } else {
        showMsg(m_model.loadCodeTable(file));
    }
    PanelKod->setText(q(m_model.codeLabel));
    EnableCodeTableMenu(m_model.codeTableMenus());
}

// Clears only the working copy; the database keeps its table until NASTAVIT.
void TFormKONF::ButtonKOD0Click()
{
    m_model.clearCodeTable();
    PanelKod->setText(QString());
    EnableCodeTableMenu(false);
}

// Takes the proposed name in file and returns the chosen one in it. On success it also remembers
// the folder and leaves the chosen filter number in a property for the caller; on cancelling, both
// stay as they were.
bool TFormKONF::saveTarget(QString& file)
{
    int filter = 1;
    if (!m_saveDialog || !m_saveDialog(file, filter) || file.isEmpty())
        return false;
    m_main->FileDir = QFileInfo(file).absolutePath();
    setProperty("chosenFilter", filter);
    return true;
}

void TFormKONF::PopMenuKUlozitJakoClick()
{
    // The handler is public and can be called without the menu, so the disabled entry alone does
    // not keep it from running without a table.
    if (!m_model.codeTableMenus())
        return;
    setProperty("dialogTitle", T(TxtKodTitle));
    m_filters = {T(TxtKodFilter) + QStringLiteral(" (*.kod)")};
    QString file = m_model.codeTableProposal();
    if (!saveTarget(file))
        return;
    // The name is settled before the existence check, so the overwrite question is about the file
    // that will really be written.
    file = codeTableSaveName(file);
    if (QFileInfo::exists(file) && !m_main->asker().confirm(FormatMsg(423, QDir::toNativeSeparators(file).toStdString())))
        return;
    if (writeCodeTableFile(file, m_model.codeTable) != ConfigFileError::None)
        showMsg({461, QDir::toNativeSeparators(file).toStdString(), {}});
}

void TFormKONF::ButtonSTRINGYClick()
{
    setProperty("dialogTitle", T(TxtStringsTitle));
    m_filters = {T(TxtStringsFilter) + QStringLiteral(" (*.aL *.LA)"), T(TxtPanelDatabase) + QStringLiteral(" (*.hex)"),
                 T(TxtPanelDatabase) + QStringLiteral(" (*.bin)")};
    QString file;
    int filter = 1;
    if (!m_openDialog || !m_openDialog(file, filter) || file.isEmpty())
        return;
    if (filter == 2 || filter == 3) {
        PanelFormatStrings strings;
        // Starts from the current strings, so entries the read does not overwrite keep their
        // present text instead of becoming empty.
        strings.Strings = m_model.strings;
        if (m_main->ReadDialogSections(file, filter == 3, {OuterSection::FormatStrings}, nullptr, &strings, nullptr,
                                       nullptr))
            m_model.setFormatStrings(strings.Strings, tableName(file));
    } else {
        showMsg(m_model.loadFormatStrings(file));
    }
    PanelSTRINGY->setText(q(m_model.stringsLabel));
    EnableFormatStringMenu(m_model.formatStringMenus());
}

void TFormKONF::ButtonSTRINGY0Click()
{
    m_model.clearFormatStrings();
    PanelSTRINGY->setText(QString());
    EnableFormatStringMenu(false);
}

void TFormKONF::PopMenuSUlozitJakoClick()
{
    if (!m_model.formatStringMenus())
        return;
    setProperty("dialogTitle", T(TxtStringsTitle));
    m_filters = {T(TxtStringsFilter) + QStringLiteral(" (*.aL)"), T(TxtStringsFilter) + QStringLiteral(" (*.LA)")};
    QString file = m_model.formatStringProposal();
    if (!saveTarget(file))
        return;
    // The chosen filter, 1 for .aL and 2 for .LA, goes into the final name. It is read from the
    // property saveTarget() has just set, so no other save may come between.
    file = KonfModel::formatStringTarget(file, property("chosenFilter").toInt());
    if (QFileInfo::exists(file) && !m_main->asker().confirm(FormatMsg(423, QDir::toNativeSeparators(file).toStdString())))
        return;
    if (writeFormatStrings(file, m_model.strings) != ConfigFileError::None)
        showMsg({461, QDir::toNativeSeparators(file).toStdString(), {}});
}
