/*
 * Runs the options dialog between the main window's database and the user's edits. Each activation
 * loads the model and the autoformat grids from the database and redraws the controls from the
 * model. Radio buttons, check boxes and file buttons then change the model, while the grids hold
 * their own edits. The confirm button applies both together: a refusal shows its message and
 * leaves the dialog open, a success is passed to the main window before the dialog closes.
 */
#include "outer/ui/formvolby.h"

#include "common/ui/autoformatgrid.h"
#include "common/ui/filedialog.h"
#include "outer/ui/formkonf.h"
#include "outer/core/strings.h"
#include "outer/ui/formmain.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::outer;

namespace {

QString T(int id) { return QString::fromStdString(resText(id)); }

} // namespace

TFormVolby::TFormVolby(TFormMAIN* main) : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("FormVolby"));
    setWindowTitle(T(TxtVolbyCaption));
    setModal(true);
    build();
    // The default chooser reads its title and filters from dynamic properties at call time, so a
    // button handler must set both before it calls this. A file already chosen opens the dialog in
    // its own folder: C:/tables/a.tbk gives C:/tables.
    m_openDialog = [this](QString& file) {
        int filter = 1;
        const QString folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
        return chooseFile(this, property("dialogTitle").toString(), property("dialogFilters").toStringList(), folder,
                          false, file, filter);
    };
}

void TFormVolby::build()
{
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setUsesScrollButtons(false); // every page's tab in sight
    left->addWidget(PageControl1);

    auto* eq = new QWidget;
    auto* el = new QVBoxLayout(eq);
    RadioGroupEKVIVALENTY = new QGroupBox(T(TxtVolbyEquivalents), eq);
    RadioGroupEKVIVALENTY->setObjectName(QStringLiteral("RadioGroupEKVIVALENTY"));
    auto* rl = new QHBoxLayout(RadioGroupEKVIVALENTY);
    m_radio = new QButtonGroup(this);
    // The index serves as string offset, button id and equivalentsMode value at once. The three
    // texts must therefore have consecutive ids in the order of the modes; clicking the third
    // button stores 2.
    for (int i = 0; i < 3; ++i) {
        RadioItems[size_t(i)] = new QRadioButton(T(TxtVolbyModes + i), RadioGroupEKVIVALENTY);
        m_radio->addButton(RadioItems[size_t(i)], i);
        rl->addWidget(RadioItems[size_t(i)]);
    }
    el->addWidget(RadioGroupEKVIVALENTY);
    const auto framed = [](int id) { return QLatin1Char(' ') + T(id) + QLatin1Char(' '); };
    // The call also creates the label and both buttons and sets the members passed to it; the
    // connections at the end of build() need them.
    GroupBox100 = tableFileGroup(eq, framed(TxtTbkTitle), "GroupBox100", PanelTBK, "PanelTBK", ButtonTBK, "ButtonTBK",
                                 ButtonTBKcl, "ButtonTBKcl", T(TxtKonfNoneF));
    GroupBox230 = tableFileGroup(eq, framed(TxtTable230Title), "GroupBox230", Panel230, "Panel230", Button230,
                                 "Button230", Button230cl, "Button230cl", T(TxtKonfNoneF));
    el->addWidget(GroupBox100);
    el->addWidget(GroupBox230);
    el->addStretch(1);
    PageControl1->addTab(eq, T(TxtVolbyPage));

    AutoformatGridProfile profile;
    profile.visibleRows = 9;
    profile.partFiles = false;
    const AutoformatGridTexts texts = outerAutoformatTexts();
    auto* af = new QWidget;
    auto* al = new QVBoxLayout(af);
    m_grids = new AutoformatGrids(profile, texts, af);
    // The asker is fetched at each question, so one set on the main window after this dialog was
    // built is still used.
    m_grids->setAsker([this]() -> Asker& { return m_main->asker(); });
    // The grids get the address of the main window's FileDir, not a copy, so both work with the
    // same folder.
    m_grids->setFileDir(&m_main->FileDir);
    al->addWidget(m_grids);
    CheckBoxCENTR = new QCheckBox(T(TxtVerticalCentre), af);
    CheckBoxCENTR->setObjectName(QStringLiteral("CheckBoxCENTR"));
    al->addWidget(CheckBoxCENTR);
    al->addStretch(1);
    PageControl1->addTab(af, T(TxtKonfPages + 5));

    CheckBoxZMENY = new QCheckBox(T(TxtSaveWithoutConfirm), this);
    CheckBoxZMENY->setObjectName(QStringLiteral("CheckBoxZMENY"));
    left->addWidget(CheckBoxZMENY);
    auto* buttons = new QHBoxLayout;
    SpeedButtonFIREMNI = new QToolButton(this);
    SpeedButtonFIREMNI->setObjectName(QStringLiteral("SpeedButtonFIREMNI"));
    SpeedButtonFIREMNI->setText(QStringLiteral(">>"));
    ButtonVYBER = new QPushButton(T(TxtKonfNastavit), this);
    ButtonVYBER->setObjectName(QStringLiteral("ButtonVYBER"));
    ButtonZRUS = new QPushButton(T(TxtKonfZrusit), this);
    ButtonZRUS->setObjectName(QStringLiteral("ButtonZRUS"));
    // Push buttons in a QDialog are auto-default unless told otherwise. Switching it off keeps
    // Enter in another control from pressing either of these two.
    ButtonVYBER->setAutoDefault(false);
    ButtonZRUS->setAutoDefault(false);
    buttons->addWidget(SpeedButtonFIREMNI);
    buttons->addStretch(1);
    buttons->addWidget(ButtonVYBER);
    buttons->addWidget(ButtonZRUS);
    left->addLayout(buttons);

    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* gl = new QVBoxLayout(GroupBox2);
    CheckBox1 = new QCheckBox(QStringLiteral("M"), GroupBox2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("F"), GroupBox2);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("S"), GroupBox2);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    for (QCheckBox* b : {CheckBox1, CheckBox2, CheckBox3})
        gl->addWidget(b);
    gl->addStretch(1);
    top->addWidget(GroupBox2);

    connect(ButtonTBK, &QPushButton::clicked, this, &TFormVolby::ButtonTBKClick);
    connect(ButtonTBKcl, &QPushButton::clicked, this, &TFormVolby::ButtonTBKclClick);
    connect(Button230, &QPushButton::clicked, this, &TFormVolby::Button230Click);
    connect(Button230cl, &QPushButton::clicked, this, &TFormVolby::Button230clClick);
    connect(SpeedButtonFIREMNI, &QToolButton::clicked, this, &TFormVolby::SpeedButtonFIREMNIClick);
    connect(ButtonVYBER, &QPushButton::clicked, this, &TFormVolby::ButtonVYBERClick);
    connect(ButtonZRUS, &QPushButton::clicked, this, &TFormVolby::ButtonZRUSClick);
    // The flags use clicked, which only a user's action emits, because setting a flag can bring up
    // a message. The two check boxes connected to toggled also fire from setChecked() in
    // toControls(), where they merely write back the value the model already has.
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool on) { FlagClick(VolbyFlag::M, on); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this](bool on) { FlagClick(VolbyFlag::F, on); });
    connect(CheckBox3, &QCheckBox::clicked, this, [this](bool on) { FlagClick(VolbyFlag::S, on); });
    connect(m_radio, &QButtonGroup::idClicked, this, [this](int id) { m_model.equivalentsMode = id; });
    connect(CheckBoxCENTR, &QCheckBox::toggled, this, [this](bool on) { m_model.verticalCentre = on; });
    connect(CheckBoxZMENY, &QCheckBox::toggled, this, [this](bool on) { m_model.saveWithoutConfirm = on; });
}

// Centring comes after FormActivate() because that calls adjustSize(), and the offset needs the
// final size. A parent at 100,100 sized 800 by 600 has its centre at 499,399; a 400 by 300 dialog
// has its own at 199,149, so it moves to 300,250.
void TFormVolby::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
    if (QWidget* p = parentWidget())
        move(p->geometry().center() - rect().center());
}

// The model must be loaded before toControls() and sideGroupShown(), which both read it.
void TFormVolby::FormActivate()
{
    PageControl1->setCurrentIndex(0);
    m_model.load(m_main->database());
    m_grids->setTables(m_main->database().DefaultAFC, m_main->database().DefaultAFD);
    toControls();
    // the side group shows at once when a flag is on
    GroupBox2->setVisible(m_model.sideGroupShown());
    // The button is enabled just when the group is hidden. Clearing the flags later does not hide
    // the group; that is decided again at the next activation.
    SpeedButtonFIREMNI->setEnabled(!m_model.sideGroupShown());
    adjustSize();
}

// Redraws the controls from the model; the grids are not touched. equivalentsMode must be 0, 1 or
// 2, since it indexes RadioItems directly. While m_updating is set, FlagClick() ignores calls.
void TFormVolby::toControls()
{
    m_updating = true;
    RadioItems[size_t(m_model.equivalentsMode)]->setChecked(true);
    PanelTBK->setText(m_model.shownTbk());
    Panel230->setText(m_model.shown230());
    CheckBox1->setChecked(m_model.flagM);
    CheckBox2->setChecked(m_model.flagF);
    CheckBox3->setChecked(m_model.flagS);
    CheckBoxZMENY->setChecked(m_model.saveWithoutConfirm);
    CheckBoxCENTR->setChecked(m_model.verticalCentre);
    m_updating = false;
}

// An empty message shows nothing, so callers can pass a model result straight in.
void TFormVolby::showMsg(const KonfMessage& m)
{
    if (m.any())
        m_main->asker().ask(m.text(), Buttons::Ok, Severity::Warning);
}

void TFormVolby::SpeedButtonFIREMNIClick()
{
    GroupBox2->setVisible(true);
    SpeedButtonFIREMNI->setEnabled(false);
    adjustSize();
}

// The model decides what a click does and may answer with a message. The controls are redrawn
// before that message appears, so the boxes behind it show the flags the model really holds, even
// where they differ from the click.
void TFormVolby::FlagClick(VolbyFlag flag, bool checked)
{
    if (m_updating)
        return;
    const KonfMessage m = m_model.setFlag(flag, checked);
    toControls();
    showMsg(m);
}

// Cancelling or an empty name leaves the model as it was. After a choice the label is read back
// from the model instead of taking the picked path, so it matches what the model kept, also when a
// message was shown.
void TFormVolby::ButtonTBKClick()
{
    setProperty("dialogTitle", T(TxtTbkTitle));
    setProperty("dialogFilters", QStringList{T(TxtTbkTitle) + QStringLiteral(" (*.tbk)")});
    QString file = m_model.tbkPath;
    if (!m_openDialog || !m_openDialog(file) || file.isEmpty())
        return;
    showMsg(m_model.chooseTbk(file));
    PanelTBK->setText(m_model.shownTbk());
}

// Takes the same steps as ButtonTBKClick() with the other table's path; the two share the title
// and filter properties, so each sets them anew.
void TFormVolby::Button230Click()
{
    setProperty("dialogTitle", T(TxtTable230Title));
    setProperty("dialogFilters", QStringList{T(TxtTable230Title) + QStringLiteral(" (*.230)")});
    QString file = m_model.path230;
    if (!m_openDialog || !m_openDialog(file) || file.isEmpty())
        return;
    showMsg(m_model.choose230(file));
    Panel230->setText(m_model.shown230());
}

void TFormVolby::ButtonTBKclClick()
{
    m_model.clearTbk();
    PanelTBK->clear();
}

void TFormVolby::Button230clClick()
{
    m_model.clear230();
    Panel230->clear();
}

// The grids are passed separately because table edits do not go through m_model. On a message the
// function returns before ApplyOptions() and accept(), so the user's entries stay on screen to be
// corrected. On success apply() has filled `applied`, which the main window needs to bring its
// editors in line.
void TFormVolby::ButtonVYBERClick()
{
    VolbyApplied applied;
    const KonfMessage m = m_model.apply(m_main->database(), m_grids->gridC(), m_grids->gridD(), &applied);
    if (m.any()) {
        showMsg(m);
        return;
    }
    m_main->ApplyOptions(applied);
    accept();
}
