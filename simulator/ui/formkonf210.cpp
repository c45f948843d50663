/*
 * Modal dialog in which the user sets up one panel: display type, three pages of field sizes,
 * presets and commands, the properties and the autoformat grids. The controls work on m_model:
 * ShowConfig fills it from the database and copies it into the widgets when the window shows, and
 * user actions write back to it. Grid contents are the exception, as they reach the model only
 * through readEdits, which must therefore run before the model is asked to store.
 * ButtonNASTAVClick hands the model to the database through Nastavit and closes if nothing is
 * refused, while cancelling drops the model's changes. The dialog also serves as the progress
 * display for the image loaders, which receive it as *this.
 */
#include "simulator/ui/formkonf210.h"

#include "common/ui/autoformatgrid.h"
#include "common/ui/qtext.h"
#include "common/ui/updown.h"
#include "simulator/core/strings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace kezo::kez {

namespace {

// fromStdString reads UTF-8, so this suits the program's own texts. The panel's data version is
// held in code page 1250 and goes through toCp1250 and fromCp1250 instead.
QString T(int id) { return QString::fromStdString(resText(id)); }
QString group(int id) { return QLatin1Char(' ') + T(id) + QLatin1Char(' '); }

// Object names of the field pages' edits, by field (line, destination, stop) and KonfEdit.
const char* const kEditNames[3][kKonfEdits] = {
    {"EditLEVYL", "EditPRAVYL", "EditHORNIL", "EditDOLNIL", "EditFL", "EditML", "EditPL"},
    {"EditLevyC", "EditPravyC", "EditHorniC", "EditDolniC", "EditFC", "EditMC", "EditPC"},
    {"EditLevyZ", "EditPravyZ", "EditHorniZ", "EditDolniZ", "EditFZ", "EditMZ", "EditPZ"},
};
const char* const kIntervalNames[3] = {"EditTL", "EditTC", "EditTZ"};
const char* const kUpDownNames[3] = {"UpDownTL", "UpDownTC", "UpDownTZ"};
// The same grey as #c0c0c0 in the style sheet set by build() (0xC0 is 192), so a disabled name
// panel matches a disabled edit. Change both together.
const QColor kGrey(192, 192, 192);

// The order of the two entries matters. The file dialog reports the chosen filter counted from 1,
// and the load commands take 2 to mean a firmware image. For imageFilter(196, "*.kod") the table
// files are filter 1 and the *.hex images filter 2.
QStringList imageFilter(int kindText, const char* patterns)
{
    return {T(kindText) + QStringLiteral(" (%1)").arg(QLatin1String(patterns)), T(190) + QStringLiteral(" (*.hex)")};
}

} // namespace

TFormKONF210::TFormKONF210(PanelDatabase& db, Asker& asker, QWidget* frame, QWidget* parent)
    : QDialog(parent), m_db(db), m_asker(asker), m_frame(frame)
{
    setObjectName(QStringLiteral("FormKONF210"));
    setModal(true);
    build();
    // Held in a function member, which the callers test for being empty before they call it. It
    // returns false on cancel and leaves file and filter untouched then; on success both are
    // overwritten.
    m_fileDialog = [this](bool save, const QString& title, const QStringList& filters, const QString& dir,
                          QString& file, int& filter) {
        QFileDialog dlg(this, title, dir);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setNameFilters(filters);
        if (save) {
            dlg.setAcceptMode(QFileDialog::AcceptSave);
            dlg.setOption(QFileDialog::DontConfirmOverwrite); // 423 is asked by the command
            dlg.selectFile(file);
        } else {
            dlg.setFileMode(QFileDialog::ExistingFile);
        }
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        file = dlg.selectedFiles().first();
        // Turns the position in the list into a number counted from 1: the first filter gives 1,
        // the second 2. A name that is not in the list gives indexOf -1 and so 0, which the load
        // commands treat like the first filter.
        filter = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return true;
    };
}

TFormKONF210::~TFormKONF210() = default;

// Creates the widgets and connects them but shows no panel data; that is left to ShowConfig. The
// order of the steps counts, because later parts use widgets made by earlier ones.
void TFormKONF210::build()
{
    setStyleSheet(QStringLiteral("QLineEdit:disabled { background: #c0c0c0; }"));
    auto* outer = new QVBoxLayout(this);
    // The order of the addTab calls below fixes the page numbers. The model's answers (the page
    // from ChooseDisplayType and the page of a refusal) are passed straight to setCurrentIndex, so
    // moving a page here would open the wrong one.
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setUsesScrollButtons(false); // all six pages side by side
    outer->addWidget(PageControl1);

    // PANEL
    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("TabSheet1"));
    auto* g1 = new QGridLayout(tab1);
    ComboBoxTyp = new QComboBox(tab1);
    ComboBoxTyp->setObjectName(QStringLiteral("ComboBoxTyp"));
    ComboBoxTyp->setMinimumWidth(180);
    EditVERZE = new QLineEdit(tab1);
    EditVERZE->setObjectName(QStringLiteral("EditVERZE"));
    EditVERZE->setMaxLength(int(kDataVersionMax));
    // characters of 128 and above cannot be typed into the data version
    EditVERZE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x20-\\x7E]*")), EditVERZE));
    g1->addWidget(new QLabel(T(214), tab1), 0, 0);
    g1->addWidget(ComboBoxTyp, 0, 1);
    g1->addWidget(new QLabel(T(215), tab1), 1, 0);
    g1->addWidget(EditVERZE, 1, 1);
    g1->setColumnStretch(2, 1);
    g1->setRowStretch(2, 1);
    PageControl1->addTab(tab1, T(152));
    // activated comes from a choice made by the user and not from setCurrentIndex, so filling the
    // box in ShowConfig does not start a change of display type.
    connect(ComboBoxTyp, qOverload<int>(&QComboBox::activated), this, &TFormKONF210::ComboBoxTypChange);
    connect(EditVERZE, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.version = toCp1250(t); });

    // Field f gets tab f + 1 and caption T(153 + f): lines are tab 1 with T(153), stops tab 3 with
    // T(155).
    for (int f = 0; f < 3; ++f)
        PageControl1->addTab(buildFieldPage(f), T(153 + f));

    // VLASTNOSTI
    auto* tab5 = new QWidget;
    tab5->setObjectName(QStringLiteral("TabSheet5"));
    auto* v5 = new QVBoxLayout(tab5);
    for (int i = 0; i < 5; ++i) {
        auto* cb = new QCheckBox(T(236 + i), tab5);
        cb->setObjectName(QStringLiteral("CheckBoxP%1").arg(i + 1));
        // Unlike clicked, toggled also fires on setChecked. ShowConfig can live with that because
        // the value written back is the one it has just read from the model.
        connect(cb, &QCheckBox::toggled, this, [this, i](bool on) { m_model.properties[size_t(i)] = on; });
        m_properties[size_t(i)] = cb;
        v5->addWidget(cb);
    }
    GroupBoxKOD = new QGroupBox(group(234), tab5);
    GroupBoxKOD->setObjectName(QStringLiteral("GroupBoxKOD"));
    auto* hk = new QHBoxLayout(GroupBoxKOD);
    PanelKod = new QLabel(GroupBoxKOD);
    PanelKod->setObjectName(QStringLiteral("PanelKod"));
    ButtonKOD = new QPushButton(T(235), GroupBoxKOD);
    ButtonKOD->setObjectName(QStringLiteral("ButtonKOD"));
    ButtonKOD0 = new QPushButton(T(288), GroupBoxKOD);
    ButtonKOD0->setObjectName(QStringLiteral("ButtonKOD0"));
    hk->addWidget(PanelKod, 1);
    hk->addWidget(ButtonKOD);
    hk->addWidget(ButtonKOD0);
    v5->addWidget(GroupBoxKOD);
    v5->addStretch();
    PageControl1->addTab(tab5, T(156));

    // AUTOFORMÁT: the two-row grid shows 15 rows and scrolls to its 16th
    auto* tab6 = new QWidget;
    tab6->setObjectName(QStringLiteral("TabSheet6"));
    auto* v6 = new QVBoxLayout(tab6);
    AutoformatGridProfile profile;
    profile.visibleRows = 15;
    profile.imageHex = true;
    AutoformatGridTexts texts;
    texts.headings = {T(305), T(306), T(307)};
    texts.captionAfc = QStringLiteral("  ") + T(303) + QStringLiteral("  ");
    texts.captionAfd = QStringLiteral("  ") + T(304) + QStringLiteral("  ");
    texts.fileKind = T(189);
    texts.imageKind = T(190);
    texts.invalid = T(473);
    texts.cannotOpen = T(461);
    texts.overwrite = T(423);
    m_grids = new AutoformatGrids(profile, texts, tab6);
    m_grids->setAsker([this]() -> Asker& { return m_asker; });
    // The folder for the autoformat files is taken from the database once, when the window is
    // built. The dialogs below read m_afDir at the moment they open, so a later change of it
    // counts, whereas chooseFile looks at the database's folder on each call.
    m_afDir = QString::fromStdString(m_db.FileDir);
    m_grids->setFileDir(&m_afDir);
    m_grids->setImageReader([this](const QString& file, bool, TAutoformatTable& afc, TAutoformatTable& afd) {
        // An exception must not travel out through Qt's event handling, so it ends here as a
        // message and a false result. The progress is hidden first, otherwise the wait cursor
        // would stay on over the message box.
        try {
            return readAutoformatImage(m_db, file, *this, m_asker, afc, afd);
        } catch (const std::exception& e) {
            hideProgress();
            m_asker.error(e.what());
            return false;
        }
    });
    // Makes the open and the save dialog from one body. The inner lambda copies save, since it is
    // called long after this function has returned.
    const auto afDialog = [this](bool save) {
        return [this, save](QString& file, int& filter) {
            return m_fileDialog &&
                   m_fileDialog(save, {}, m_grids->dialogFilters(),
                                m_afDir.isEmpty() ? QDir::currentPath() : m_afDir, file, filter);
        };
    };
    m_grids->setOpenDialog(afDialog(false));
    m_grids->setSaveDialog(afDialog(true));
    v6->addWidget(m_grids);
    v6->addStretch();
    PageControl1->addTab(tab6, T(157));

    // the code-table and format-string groups: a name panel, "Procházet ...", "žádná"/"žádné" and a pop-up menu
    const auto namePanel = [](QLabel* label) {
        // The label shows a name taken from a file; as plain text, characters such as < in it are
        // not read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(230);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Needed for the colours: UpdateEnabling changes the palette's Window colour, and a label
        // paints that background only with auto fill on.
        label->setAutoFillBackground(true);
        label->setContextMenuPolicy(Qt::CustomContextMenu);
    };
    // Must come after the field pages and the properties page: PanelSTRINGY is created by
    // buildFieldPage(0) and PanelKod a little further up, and both are null before that.
    namePanel(PanelKod);
    namePanel(PanelSTRINGY);
    // Items and names go by position and must follow the captions: load, save as, delete. The menu
    // is a child of its label and is destroyed with it.
    const auto menu = [this](QLabel* label, QMenu*& m, const char* name, std::array<QAction**, 3> items,
                             std::array<const char*, 3> names) {
        m = new QMenu(label);
        m->setObjectName(QLatin1String(name));
        const QString captions[3] = {T(30), T(7), QStringLiteral("&Vymazat")};
        for (size_t i = 0; i < 3; ++i) {
            *items[i] = m->addAction(captions[i]);
            (*items[i])->setObjectName(QLatin1String(names[i]));
        }
        // The connected lambda outlives this call, so it holds a copy of the pointer rather than a
        // reference to the parameter.
        QMenu* mm = m;
        connect(label, &QWidget::customContextMenuRequested, this,
                [mm, label](const QPoint& p) { mm->popup(label->mapToGlobal(p)); });
    };
    menu(PanelKod, PopupMenuK, "PopupMenuK", {&PopMenuKNacist, &PopMenuKUlozitJako, &PopMenuKVymazat},
         {"PopMenuKNacist", "PopMenuKUlozitJako", "PopMenuKVymazat"});
    menu(PanelSTRINGY, PopupMenuS, "PopupMenuS", {&PopMenuSNacist, &PopMenuSUlozitJako, &PopMenuSVymazat},
         {"PopMenuSNacist", "PopMenuSUlozitJako", "PopMenuSVymazat"});
    // Each button and the matching menu item share one slot, so both ways of loading or clearing
    // behave alike.
    connect(ButtonKOD, &QPushButton::clicked, this, &TFormKONF210::ButtonKODClick);
    connect(PopMenuKNacist, &QAction::triggered, this, &TFormKONF210::ButtonKODClick);
    connect(ButtonKOD0, &QPushButton::clicked, this, &TFormKONF210::ButtonKOD0Click);
    connect(PopMenuKVymazat, &QAction::triggered, this, &TFormKONF210::ButtonKOD0Click);
    connect(PopMenuKUlozitJako, &QAction::triggered, this, &TFormKONF210::PopMenuKUlozitJakoClick);
    connect(ButtonSTRINGY, &QPushButton::clicked, this, &TFormKONF210::ButtonSTRINGYClick);
    connect(PopMenuSNacist, &QAction::triggered, this, &TFormKONF210::ButtonSTRINGYClick);
    connect(ButtonSTRINGY0, &QPushButton::clicked, this, &TFormKONF210::ButtonSTRINGY0Click);
    connect(PopMenuSVymazat, &QAction::triggered, this, &TFormKONF210::ButtonSTRINGY0Click);
    connect(PopMenuSUlozitJako, &QAction::triggered, this, &TFormKONF210::PopMenuSUlozitJakoClick);

    auto* buttons = new QHBoxLayout;
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, kProgressMax);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMaximumHeight(10);
    ProgressBar1->hide();
    ButtonNASTAV = new QPushButton(T(108), this);
    ButtonNASTAV->setObjectName(QStringLiteral("ButtonNASTAV"));
    // A push button in a QDialog is auto-default unless told otherwise, and Enter pressed in
    // another control could then click it and store the configuration.
    ButtonNASTAV->setAutoDefault(false);
    ButtonSTORNO = new QPushButton(T(109), this);
    ButtonSTORNO->setObjectName(QStringLiteral("ButtonSTORNO"));
    ButtonSTORNO->setAutoDefault(false);
    ButtonSTORNO->setFocusPolicy(Qt::NoFocus); // cancelling checks no half-typed number
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch();
    buttons->addWidget(ButtonNASTAV);
    buttons->addWidget(ButtonSTORNO);
    outer->addLayout(buttons);
    connect(ButtonNASTAV, &QPushButton::clicked, this, &TFormKONF210::ButtonNASTAVClick);
    connect(ButtonSTORNO, &QPushButton::clicked, this, &TFormKONF210::ButtonSTORNOClick);
}

// Builds the page of one field (0 lines, 1 destinations, 2 stops) and enters its widgets in the
// arrays indexed by field, which ShowConfig, UpdateEnabling and eventFilter walk without null
// checks. Page 0 also gets the format-string group, so build() has to call this for field 0 before
// it touches PanelSTRINGY.
QWidget* TFormKONF210::buildFieldPage(int field)
{
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabSheet%1").arg(field + 2));
    auto* grid = new QGridLayout(tab);

    auto* sizes = new QGroupBox(group(220), tab);
    auto* presets = new QGroupBox(group(221), tab);
    auto* commands = new QGroupBox(group(222), tab);
    auto* fs = new QGridLayout(sizes);
    auto* fp = new QGridLayout(presets);
    auto* fc = new QVBoxLayout(commands);
    auto* fields = new QWidget(tab);
    auto* fl = new QVBoxLayout(fields);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->addWidget(sizes);
    fl->addWidget(presets);
    m_fieldGroups[size_t(field)] = fields;

    // Limits what can be typed to digits, and the pattern accepts an empty edit too. Whether the
    // number is acceptable is decided later by the model's checkEdit. The event filter is what
    // brings Enter and focus changes of these edits to CheckEdit.
    const auto digits = [this](QLineEdit* e, int max) {
        e->setMaxLength(max);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->setMaximumWidth(48);
        e->installEventFilter(this);
    };
    for (int e = 0; e < kKonfEdits; ++e) {
        const bool window = e <= EditBottom;
        auto* edit = new QLineEdit(window ? sizes : presets);
        edit->setObjectName(QLatin1String(kEditNames[field][e]));
        // Three digits for left and right, so up to 999 can be typed; two digits, up to 99, for
        // the others.
        digits(edit, e == EditLeft || e == EditRight ? 3 : 2);
        connect(edit, &QLineEdit::textEdited, this, [this, field, e](const QString& t) {
            m_model.fields[size_t(field)].edits[size_t(e)] = t.toStdString();
        });
        m_edits[size_t(field)][size_t(e)] = edit;
        // Captions follow the order of KonfEdit: window edits count from T(226), presets from
        // T(230) starting at EditFont. Window edits stand in pairs, so e = 2 gets T(228) in row 1,
        // label in column 0 and edit in column 1, while e = 1 sits in row 0, columns 2 and 3.
        auto* label = new QLabel(T(window ? 226 + e : 230 + e - EditFont), edit->parentWidget());
        if (window) {
            fs->addWidget(label, e / 2, (e % 2) * 2);
            fs->addWidget(edit, e / 2, (e % 2) * 2 + 1);
        } else {
            fp->addWidget(label, e - EditFont, 0);
            fp->addWidget(edit, e - EditFont, 1);
        }
    }
    auto* interval = new QLineEdit(presets);
    interval->setObjectName(QLatin1String(kIntervalNames[field]));
    interval->setReadOnly(true);
    interval->setMaximumWidth(48);
    auto* upDown = new TUpDown(presets);
    upDown->setObjectName(QLatin1String(kUpDownNames[field]));
    upDown->setRange(1, 50);
    m_intervalEdits[size_t(field)] = interval;
    m_upDowns[size_t(field)] = upDown;
    fp->addWidget(new QLabel(T(233), presets), 3, 0);
    fp->addWidget(interval, 3, 1);
    fp->addWidget(upDown, 3, 2);
    fp->setColumnStretch(3, 1);
    // The interval edit is read-only and changes through the arrows alone. The position (1 to 50)
    // goes to the model first, and the text shown is the one the model makes from it, not the bare
    // position.
    connect(upDown, &TUpDown::clicked, this, [this, field, upDown, interval] {
        m_model.MoveUpDown(field, upDown->position());
        interval->setText(QString::fromStdString(m_model.intervalText(field)));
    });

    // Each entry of kKonfCommandBoxes lands on the page of its field. An entry must name field 0,
    // 1 or 2: with another value no check box would be made, and showCommands and UpdateEnabling
    // would use a null pointer.
    for (size_t b = 0; b < kKonfCommandBoxes.size(); ++b) {
        const KonfCommandBox& box = kKonfCommandBoxes[b];
        if (box.field != field)
            continue;
        auto* cb = new QCheckBox(T(box.caption), commands);
        const std::string_view name = kOuterCommandNames[size_t(box.command)];
        cb->setObjectName(QStringLiteral("CheckBox_") + QLatin1String(name.data(), qsizetype(name.size())));
        // clicked comes from the user and not from setChecked, so showCommands can set the boxes
        // without starting a command. The lambda keeps the index b, which selects the same entry
        // in kKonfCommandBoxes and m_commandBoxes.
        connect(cb, &QCheckBox::clicked, this, [this, b] { CommandClick(int(b)); });
        m_commandBoxes[b] = cb;
        fc->addWidget(cb);
    }
    fc->addStretch();

    grid->addWidget(fields, 0, 0);
    grid->addWidget(commands, 0, 1);
    if (field == 0) {
        GroupBoxSTRINGY = new QGroupBox(group(291), tab);
        GroupBoxSTRINGY->setObjectName(QStringLiteral("GroupBoxSTRINGY"));
        auto* hs = new QHBoxLayout(GroupBoxSTRINGY);
        PanelSTRINGY = new QLabel(GroupBoxSTRINGY);
        PanelSTRINGY->setObjectName(QStringLiteral("PanelSTRINGY"));
        ButtonSTRINGY = new QPushButton(T(235), GroupBoxSTRINGY);
        ButtonSTRINGY->setObjectName(QStringLiteral("ButtonSTRINGY"));
        ButtonSTRINGY0 = new QPushButton(T(292), GroupBoxSTRINGY);
        ButtonSTRINGY0->setObjectName(QStringLiteral("ButtonSTRINGY0"));
        hs->addWidget(PanelSTRINGY, 1);
        hs->addWidget(ButtonSTRINGY);
        hs->addWidget(ButtonSTRINGY0);
        grid->addWidget(GroupBoxSTRINGY, 1, 0, 1, 2);
    }
    grid->setRowStretch(2, 1);
    return tab;
}

QString TFormKONF210::title(int textId) const
{
    return QStringLiteral("[%1]  ").arg(QChar(addressChar(m_db.Address))) + T(textId);
}

// Reloads the model from the database before the window appears, so what an earlier, cancelled
// showing left in it is gone. m_closing is cleared as well; left set, it would make CheckEdit pass
// any number.
void TFormKONF210::showEvent(QShowEvent* e)
{
    // FormActivate
    setWindowTitle(QStringLiteral(" [%1]  ").arg(QChar(addressChar(m_db.Address))) + T(267));
    ShowConfig();
    PageControl1->setCurrentIndex(PagePanel);
    m_closing = false;
    QDialog::showEvent(e);
    // Centres the dialog on the top-level window that holds the frame. This follows
    // QDialog::showEvent because that may place the dialog itself. Without a frame Qt's placement
    // stays.
    if (m_frame) {
        const QRect f = m_frame->window()->frameGeometry();
        move(f.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

// Copies database to model to widgets. m_updating turns ComboBoxTypChange and CommandClick away
// during the copy. showNames and UpdateEnabling come last because they work from the filled model.
void TFormKONF210::ShowConfig()
{
    m_model.ShowConfig(m_db);
    m_updating = true;
    ComboBoxTyp->clear();
    // The item index is the display type itself, so the texts from 269 on must stay in the order
    // of the types: type 2 shows T(271).
    for (int t = 0; t < m_model.typeCount(); ++t)
        ComboBoxTyp->addItem(T(269 + t));
    ComboBoxTyp->setCurrentIndex(m_model.displayType);
    EditVERZE->setText(fromCp1250(m_model.version));
    for (int f = 0; f < 3; ++f) {
        for (int e = 0; e < kKonfEdits; ++e)
            m_edits[size_t(f)][size_t(e)]->setText(
                QString::fromStdString(m_model.fields[size_t(f)].edits[size_t(e)]));
        m_upDowns[size_t(f)]->setPosition(m_model.fields[size_t(f)].upDown);
        m_intervalEdits[size_t(f)]->setText(QString::fromStdString(m_model.intervalText(f)));
    }
    for (int i = 0; i < 5; ++i)
        m_properties[size_t(i)]->setChecked(m_model.properties[size_t(i)]);
    m_grids->setGrids(m_model.afc, m_model.afd);
    m_updating = false;
    showNames();
    UpdateEnabling();
}

// Sets the check boxes from the model, so a box always ends up showing the model's state and not
// merely the last click.
void TFormKONF210::showCommands()
{
    m_updating = true;
    for (size_t b = 0; b < kKonfCommandBoxes.size(); ++b)
        m_commandBoxes[b]->setChecked(m_model.commands.on(kKonfCommandBoxes[b].command));
    m_updating = false;
}

// Lets the model bring its own state up to date first, then applies the resulting permissions to
// the widgets. The command boxes are set again afterwards, so that changes the model made to them
// become visible. Call it after anything that can alter the display type or the commands.
void TFormKONF210::UpdateEnabling()
{
    m_model.UpdateEnabling();
    const KonfEnabling en = m_model.enabling();
    for (int f = 0; f < 3; ++f) {
        for (QLineEdit* e : m_edits[size_t(f)])
            e->setEnabled(en.field[size_t(f)]);
        m_upDowns[size_t(f)]->setEnabled(en.field[size_t(f)]);
        m_intervalEdits[size_t(f)]->setEnabled(en.field[size_t(f)]);
    }
    for (size_t b = 0; b < kKonfCommandBoxes.size(); ++b)
        m_commandBoxes[b]->setEnabled(en.command[size_t(kKonfCommandBoxes[b].command)]);
    showCommands();
    const auto panelColour = [](QLabel* l, bool on) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, on ? Qt::white : kGrey);
        l->setPalette(p);
    };
    GroupBoxKOD->setEnabled(en.codeTable);
    panelColour(PanelKod, en.codeTable);
    GroupBoxSTRINGY->setEnabled(en.formatStrings);
    panelColour(PanelSTRINGY, en.formatStrings);
    m_grids->GroupBoxAFC->setVisible(en.autoformat);
    m_grids->GroupBoxAFD->setVisible(en.autoformat);
}

// An empty name means that nothing is loaded: the panel is blank, and save and delete are disabled
// in its menu. Call it after each load or clear so that menu and panel agree with the model.
void TFormKONF210::showNames()
{
    const auto caption = [](const std::string& name) {
        return name.empty() ? QString() : QLatin1Char(' ') + QString::fromStdString(name);
    };
    PanelKod->setText(caption(m_model.codeTable.Name));
    PanelSTRINGY->setText(caption(m_model.formatStrings.Name));
    // EnableCodeTableMenus, EnableFormatStringMenus
    PopMenuKUlozitJako->setEnabled(!m_model.codeTable.Name.empty());
    PopMenuKVymazat->setEnabled(!m_model.codeTable.Name.empty());
    PopMenuSUlozitJako->setEnabled(!m_model.formatStrings.Name.empty());
    PopMenuSVymazat->setEnabled(!m_model.formatStrings.Name.empty());
}

// Takes the widgets' contents into the model before the type changes, so the model works from what
// is on the screen. Afterwards only the window edits (EditLeft to EditBottom) are written back;
// the preset edits keep their text. The model also names the page to open, which is followed only
// while the window is visible.
void TFormKONF210::ComboBoxTypChange(int index)
{
    if (m_updating)
        return;
    readEdits();
    const int page = m_model.ChooseDisplayType(index);
    m_updating = true;
    for (int f = 0; f < 3; ++f)
        for (int e = EditLeft; e <= EditBottom; ++e)
            m_edits[size_t(f)][size_t(e)]->setText(
                QString::fromStdString(m_model.fields[size_t(f)].edits[size_t(e)]));
    m_updating = false;
    if (isVisible())
        PageControl1->setCurrentIndex(page);
    UpdateEnabling();
}

// Passes the box's new state to the model, which decides what becomes of it. UpdateEnabling then
// redraws the boxes from the model, so a click it did not take over is undone on screen before the
// message appears. A message number of 0 means there is nothing to say.
void TFormKONF210::CommandClick(int box)
{
    if (m_updating)
        return;
    const int message =
        m_model.ClickCommand(kKonfCommandBoxes[size_t(box)].command, m_commandBoxes[size_t(box)]->isChecked(),
                             m_db.CILE);
    UpdateEnabling();
    if (message)
        m_asker.warn(resText(message));
}

// Shows a refusal and does nothing for an empty one, so the load commands can pass their result
// straight in. Texts 429 and 430 appear as warnings, the others as errors.
void TFormKONF210::tell(const KonfRefusal& r)
{
    if (r.any())
        m_asker.ask(r.text(), Buttons::Ok, r.id == 429 || r.id == 430 ? Severity::Warning : Severity::Error);
}

void TFormKONF210::focusEdit(int field, int edit)
{
    QLineEdit* e = m_edits[size_t(field)][size_t(edit)];
    e->setFocus();
    e->selectAll();
}

// Collects what is typed or edited in the grids. Properties, intervals, commands and display type
// are missing here because their handlers write them to the model at each click. The grids have no
// such handler in this class, so without this call their changes would not reach Nastavit.
void TFormKONF210::readEdits()
{
    for (int f = 0; f < 3; ++f)
        for (int e = 0; e < kKonfEdits; ++e)
            m_model.fields[size_t(f)].edits[size_t(e)] = m_edits[size_t(f)][size_t(e)]->text().toStdString();
    m_model.version = toCp1250(EditVERZE->text());
    m_model.afc = m_grids->gridC();
    m_model.afd = m_grids->gridD();
}

// Returns true if the number is accepted or the window is closing. The edit's text is copied to
// the model first, since checkEdit is given only the indexes and judges the model's copy.
bool TFormKONF210::CheckEdit(int field, int edit)
{
    if (m_closing)
        return true;
    QLineEdit* e = m_edits[size_t(field)][size_t(edit)];
    m_model.fields[size_t(field)].edits[size_t(edit)] = e->text().toStdString();
    const KonfRefusal r = m_model.checkEdit(field, edit);
    if (!r.any())
        return true;
    tell(r);
    // the text the edit had when it was entered comes back
    e->setText(m_savedText);
    m_model.fields[size_t(field)].edits[size_t(edit)] = m_savedText.toStdString();
    focusEdit(field, edit);
    return false;
}

// Finds which number edit the event belongs to and handles three cases. Enter checks any of them,
// while losing the focus checks only those from EditFont on, so the window sizes can be left
// without a check. Other events go on to QDialog.
bool TFormKONF210::eventFilter(QObject* watched, QEvent* event)
{
    for (int f = 0; f < 3; ++f) {
        for (int e = 0; e < kKonfEdits; ++e) {
            QLineEdit* edit = m_edits[size_t(f)][size_t(e)];
            if (watched != edit)
                continue;
            if (event->type() == QEvent::FocusIn) {
                m_savedText = edit->text().left(32);
                // Delayed to the next pass of the event loop: on a mouse click the press is
                // handled after the focus change and would clear a selection made now.
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
            } else if (event->type() == QEvent::FocusOut && e >= EditFont) {
                // checked once the focus has moved, so the message box does not fight the focus change
                QTimer::singleShot(0, this, [this, f, e, edit] {
                    // By the time this runs the window may have closed, or the focus may have come
                    // back to the edit; in both cases there is nothing to check.
                    if (isVisible() && !edit->hasFocus())
                        CheckEdit(f, e);
                });
            } else if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    CheckEdit(f, e);
                    return true; // Enter checks the number and goes no further
                }
            }
            return QDialog::eventFilter(watched, event);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Stores the configuration. On a refusal the window stays open: the page concerned is opened
// first, so it is visible behind the message, and the focus goes to the faulty edit afterwards. A
// field below 0 means that the refusal concerns no single edit.
void TFormKONF210::ButtonNASTAVClick()
{
    readEdits();
    const KonfRefusal r = m_model.Nastavit(m_db);
    if (r.any()) {
        PageControl1->setCurrentIndex(r.page);
        tell(r);
        if (r.field >= 0)
            focusEdit(r.field, r.edit);
        else if (r.page == PagePanel)
            ComboBoxTyp->setFocus(); // the display type is missing
        return;
    }
    // Set before accept() so that a focus check still waiting in the event loop does not bring up
    // a message while the window closes.
    m_closing = true;
    accept();
}

void TFormKONF210::ButtonSTORNOClick()
{
    m_closing = true;
    reject();
}

// QDialog calls this for Esc and also when the window is closed from its title bar, so the flag is
// set here as well as in the button's slot.
void TFormKONF210::reject()
{
    m_closing = true; // Esc as ZRUŠIT: no number is checked, nothing is stored
    QDialog::reject();
}

// Common front of the load and save commands. It returns true only with a file name in hand, and
// filter starts at 1 even if the caller passed something else. With no folder in the database the
// dialog opens in the current directory.
bool TFormKONF210::chooseFile(bool save, int titleId, const QStringList& filters, QString& file, int& filter)
{
    filter = 1;
    const QString dir = m_db.FileDir.empty() ? QDir::currentPath() : QString::fromStdString(m_db.FileDir);
    return m_fileDialog && m_fileDialog(save, title(titleId), filters, dir, file, filter) && !file.isEmpty();
}

void TFormKONF210::ButtonKODClick()
{
    QString file;
    int filter = 1;
    if (!chooseFile(false, 234, imageFilter(196, "*.kod"), file, filter))
        return; // a cancelled dialog leaves the table and its name
    // Filter 2 takes the table out of a firmware image, with this dialog as progress display;
    // otherwise the file is read as a code table and a refusal is shown. Either way showNames runs
    // at the end, so the panel follows the model even after an error.
    try {
        if (filter == 2)
            m_model.loadCodeTableImage(m_db, file, *this, m_asker);
        else
            tell(m_model.loadCodeTableFile(file));
    } catch (const std::exception& e) {
        hideProgress();
        m_asker.error(e.what());
    }
    showNames();
}

void TFormKONF210::ButtonKOD0Click()
{
    m_model.clearCodeTable();
    showNames();
}

void TFormKONF210::PopMenuKUlozitJakoClick()
{
    if (m_model.codeTable.Name.empty())
        return;
    // The name is passed with the leading space that showNames puts before it on the label, which
    // is the form saveNameFromLabel is given for both kinds of file.
    QString file = saveNameFromLabel(" " + m_model.codeTable.Name);
    int filter = 1;
    if (chooseFile(true, 234, {T(196) + QStringLiteral(" (*.kod)")}, file, filter))
        m_model.saveCodeTable(file, m_asker);
}

void TFormKONF210::ButtonSTRINGYClick()
{
    QString file;
    int filter = 1;
    if (!chooseFile(false, 291, imageFilter(199, "*.aL *.LA"), file, filter))
        return;
    // Works like ButtonKODClick: filter 2 is a firmware image, otherwise a format-string file, and
    // an exception ends as a message once the progress is hidden.
    try {
        if (filter == 2)
            m_model.loadFormatStringImage(m_db, file, *this, m_asker);
        else
            tell(m_model.loadFormatStringFile(file));
    } catch (const std::exception& e) {
        hideProgress();
        m_asker.error(e.what());
    }
    showNames();
}

void TFormKONF210::ButtonSTRINGY0Click()
{
    m_model.clearFormatStrings();
    showNames();
}

void TFormKONF210::PopMenuSUlozitJakoClick()
{
    if (m_model.formatStrings.Name.empty())
        return;
    QString file = saveNameFromLabel(" " + m_model.formatStrings.Name);
    int filter = 1;
    // the extension follows the firmware index, whichever filter was chosen
    if (chooseFile(true, 291, {T(199) + QStringLiteral(" (*.aL)"), T(199) + QStringLiteral(" (*.LA)")}, file, filter))
        m_model.saveFormatStrings(file, m_asker);
}

// Pushes a wait cursor on Qt's cursor stack. Each push needs one restoreOverrideCursor, which
// hideProgress supplies, so a caller must not start twice without hiding in between.
void TFormKONF210::showProgress(std::string_view)
{
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Starts the display by itself if the bar is not yet showing. Positions outside 0 to kProgressMax
// are clamped: -5 becomes 0.
void TFormKONF210::setProgress(int position)
{
    if (!ProgressBar1->isVisible())
        showProgress({});
    ProgressBar1->setValue(std::clamp(position, 0, kProgressMax));
    // The loader runs in the interface thread, so the bar is repainted only if events are
    // processed here. Clicks and keys are held back, so no second command can start in the middle
    // of a load, but timers may still fire.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The visible bar is the sign that a wait cursor is pending. Returning early when it is hidden
// lets the catch blocks call this without knowing whether the progress had begun, and keeps a
// cursor set elsewhere from being removed.
void TFormKONF210::hideProgress()
{
    if (!ProgressBar1->isVisible())
        return;
    ProgressBar1->hide();
    QApplication::restoreOverrideCursor();
}

// Runs the dialog until it is closed, with the frame as both its parent and the window to centre
// on. True means that Nastavit refused nothing; false means that the user cancelled.
bool configurePanel(PanelDatabase& db, Asker& asker, QWidget* frame)
{
    TFormKONF210 dialog(db, asker, frame, frame);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kezo::kez
