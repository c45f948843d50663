/*
 * Runs the modal configuration dialog. Panel values are read into m_model, shown in the controls
 * by toControls, and changed through the model by the handlers, which then redraw the controls
 * from it. The panel database gets the values back only when ButtonNASTAVClick finds nothing to
 * report. The code table and the format strings follow the same route, but are loaded from and
 * saved to files through two replaceable file pickers. Numbers are checked when their box loses
 * focus or Enter is pressed, not on each keystroke.
 */
#include "inner/ui/formkonf.h"

#include "common/core/recordlimits.h"
#include "common/ui/qtext.h"
#include "inner/core/panelimage.h"
#include "inner/core/strings.h"
#include "inner/ui/formmain.h"
#include "common/ui/updown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::inner;

namespace {

// resText delivers UTF-8 for the captions, which is what fromStdString expects. The data version
// and the two table labels are CP1250 instead and go through fromCp1250 and toCp1250, so the two
// conversions must not be swapped.
QString T(int id) { return QString::fromStdString(resText(id)); }

// Captions of the command boxes in the order of the enable bytes.
const int kCommandCaptions[kIbisCommandCount] = {241, 242, 244, 245, 248, 249, 228, 229, 243,
                                                 252, 253, 246, 232, 254, 255, 257, 250, 251};

// The order of the three entries is part of the contract: the pickers return the 1-based position
// of the chosen entry, and the loaders treat 2 and 3 as panel images. For fileFilters(196,
// "*.kod"), picking the "*.bin" entry gives index 2, so filter 3, which readImageSection reads as
// binary.
QStringList fileFilters(int firstId, const char* firstPattern)
{
    return {T(firstId) + QStringLiteral(" (%1)").arg(QLatin1String(firstPattern)),
            T(190) + QStringLiteral(" (*.hex)"), T(190) + QStringLiteral(" (*.bin)")};
}

} // namespace

TFormKONF::TFormKONF(TFormMAIN* main) : QDialog(main), m_main(main)
{
    setObjectName(QStringLiteral("FormKONF"));
    setWindowTitle(T(267));
    setModal(true);
    build();
    // The picker takes its title and filters from the dialog's dynamic properties, so a caller
    // must set "dialogTitle" and "dialogFilters" before calling it. On cancel it returns false and
    // leaves both reference arguments as they were.
    m_openDialog = [this](QString& file, int& filter) {
        QFileDialog dlg(this, property("dialogTitle").toString());
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setFileMode(QFileDialog::ExistingFile);
        const QStringList filters = property("dialogFilters").toStringList();
        dlg.setNameFilters(filters);
        dlg.setDirectory(m_main->FileDir.isEmpty() ? QDir::currentPath() : m_main->FileDir);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        file = dlg.selectedFiles().first();
        // A filter text that is not in the list gives -1 + 1 = 0, which the loaders handle like 1,
        // as the dialog's own file format.
        filter = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return true;
    };
    m_saveDialog = [this](QString& file, int& filter) {
        QFileDialog dlg(this, property("dialogTitle").toString());
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        // The save methods ask about overwriting themselves, because they may still adjust the
        // file name after the picker closes. A question here would concern the wrong name and
        // could appear twice.
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        const QStringList filters = property("dialogFilters").toStringList();
        dlg.setNameFilters(filters);
        dlg.setDirectory(m_main->FileDir.isEmpty() ? QDir::currentPath() : m_main->FileDir);
        // On entry, file holds the suggested name built from the current label; on success it is
        // replaced by the chosen path.
        dlg.selectFile(file);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        file = dlg.selectedFiles().first();
        filter = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return true;
    };
}

void TFormKONF::build()
{
    auto* outer = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    // Prepares a number box: the validator lets through digits and also an empty text, but knows
    // no range, so "999" can be typed into a three-character box. The range is checked in
    // NumberExit, which the event filter installed here calls.
    auto digits = [this](QLineEdit* e, int max) {
        e->setMaxLength(max);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        e->installEventFilter(this);
        e->setMaximumWidth(60);
    };

    // PANEL
    auto* tab1 = new QWidget;
    tab1->setObjectName(QStringLiteral("TabSheet1"));
    auto* t1 = new QVBoxLayout(tab1);
    auto* gb1 = new QGroupBox(QLatin1Char(' ') + T(211) + QLatin1Char(' '), tab1);
    gb1->setObjectName(QStringLiteral("GroupBox1"));
    auto* f1 = new QFormLayout(gb1);
    ComboBoxPanel = new QComboBox(gb1);
    ComboBoxPanel->setObjectName(QStringLiteral("ComboBoxPanel"));
    ComboBoxFW = new QComboBox(gb1);
    ComboBoxFW->setObjectName(QStringLiteral("ComboBoxFW"));
    ComboBoxFW->addItems({QStringLiteral("1.xx"), QStringLiteral("2.00"), QStringLiteral("2.06"), QStringLiteral("2.09"),
                          QStringLiteral("2.10"), QStringLiteral("2.12")});
    EditDELKA = new QLineEdit(gb1);
    EditDELKA->setObjectName(QStringLiteral("EditDELKA"));
    digits(EditDELKA, 3);
    auto* labelDelka = new QLabel(T(213), gb1);
    labelDelka->setObjectName(QStringLiteral("LabelDelka"));
    f1->addRow(ComboBoxPanel, ComboBoxFW);
    f1->addRow(labelDelka, EditDELKA);
    t1->addWidget(gb1);
    auto* fv = new QFormLayout;
    EditVERZE = new QLineEdit(tab1);
    EditVERZE->setObjectName(QStringLiteral("EditVERZE"));
    EditVERZE->setMaxLength(15);
    // Characters 128-255 cannot be typed into the data version.
    EditVERZE->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x20-\\x7E]*")), EditVERZE));
    auto* labelVerze = new QLabel(T(215), tab1);
    labelVerze->setObjectName(QStringLiteral("LabelVerze"));
    fv->addRow(labelVerze, EditVERZE);
    t1->addLayout(fv);
    t1->addStretch();
    PageControl1->addTab(tab1, T(152));

    // PŘEDVOLBY
    auto* tab2 = new QWidget;
    tab2->setObjectName(QStringLiteral("TabSheet2"));
    auto* t2 = new QVBoxLayout(tab2);
    auto* gbp = new QGroupBox(T(238), tab2);
    gbp->setObjectName(QStringLiteral("GroupBoxPredvol"));
    auto* f2 = new QFormLayout(gbp);
    EditFont = new QLineEdit(gbp);
    EditFont->setObjectName(QStringLiteral("EditFont"));
    digits(EditFont, 2);
    EditMezera = new QLineEdit(gbp);
    EditMezera->setObjectName(QStringLiteral("EditMezera"));
    digits(EditMezera, 2);
    EditTakt = new QLineEdit(gbp);
    EditTakt->setObjectName(QStringLiteral("EditTakt"));
    EditTakt->setReadOnly(true);
    EditTakt->setMaximumWidth(60);
    UpDownTakt = new TUpDown(gbp);
    UpDownTakt->setObjectName(QStringLiteral("UpDownTakt"));
    UpDownTakt->setRange(1, 50);
    auto* takt = new QHBoxLayout;
    takt->addWidget(EditTakt);
    takt->addWidget(UpDownTakt);
    takt->addStretch();
    f2->addRow(T(230), EditFont);
    f2->addRow(T(231), EditMezera);
    f2->addRow(T(233), takt);
    t2->addWidget(gbp);
    t2->addStretch();
    PageControl1->addTab(tab2, T(154));
    // EditTakt is read-only, so for the user these arrows are the one way to change takt. The text
    // is rebuilt from the model value to keep the box, the arrows and the model in step.
    connect(UpDownTakt, &TUpDown::clicked, this, [this] {
        m_model.takt = UpDownTakt->position();
        EditTakt->setText(QString::fromStdString(taktText(m_model.takt)));
    });

    // POVELY IBIS
    auto* tab3 = new QWidget;
    tab3->setObjectName(QStringLiteral("TabSheet3"));
    auto* t3 = new QGridLayout(tab3);
    // The index c ties together the caption, the object name, the check box and the model's
    // command number, so the tables must keep one order. The grid fills downwards in columns of
    // nine: c = 10 lands in row 1, column 1.
    for (int c = 0; c < kIbisCommandCount; ++c) {
        auto* cb = new QCheckBox(T(kCommandCaptions[c]), tab3);
        cb->setObjectName(QStringLiteral("CheckBox_") + QLatin1String(kIbisCommandNames[size_t(c)].data(),
                                                                      qsizetype(kIbisCommandNames[size_t(c)].size())));
        t3->addWidget(cb, c % 9, c / 9);
        CheckBoxes[size_t(c)] = cb;
        // clicked is emitted for user clicks but not for setChecked, so toControls can redraw the
        // boxes without calling CommandClick.
        connect(cb, &QCheckBox::clicked, this, [this, c] { CommandClick(c); });
    }
    CheckBox_spec = new QCheckBox(T(256), tab3);
    CheckBox_spec->setObjectName(QStringLiteral("CheckBox_spec"));
    CheckBox_spec->setChecked(true);
    CheckBox_spec->setEnabled(false);
    CheckBox_spec->setVisible(false);
    PageControl1->addTab(tab3, T(155));

    // VLASTNOSTI
    auto* tab4 = new QWidget;
    tab4->setObjectName(QStringLiteral("TabSheet4"));
    auto* t4 = new QVBoxLayout(tab4);
    auto* f4 = new QFormLayout;
    LabelTarif = new QLabel(T(206), tab4);
    LabelTarif->setObjectName(QStringLiteral("LabelTarif"));
    ComboBoxTarif = new QComboBox(tab4);
    ComboBoxTarif->setObjectName(QStringLiteral("ComboBoxTarif"));
    ComboBoxTarif->addItems({T(281), T(282), T(283)});
    LabelZpozdC = new QLabel(T(207), tab4);
    LabelZpozdC->setObjectName(QStringLiteral("LabelZpozdC"));
    SpinEditZpozdC = new QSpinBox(tab4);
    SpinEditZpozdC->setObjectName(QStringLiteral("SpinEditZpozdC"));
    SpinEditZpozdC->setRange(1, 255);
    f4->addRow(LabelTarif, ComboBoxTarif);
    f4->addRow(LabelZpozdC, SpinEditZpozdC);
    t4->addLayout(f4);
    connect(ComboBoxTarif, qOverload<int>(&QComboBox::activated), this, [this](int i) { m_model.tariffItem = i; });
    // Unlike activated, valueChanged is also emitted for setValue, hence the guard. Without it a
    // redraw could write a clamped number into the model: a cycleDelay of 0 would be shown as 1
    // because of the range 1 to 255, and then stored as 1.
    connect(SpinEditZpozdC, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        if (!m_guard)
            m_model.cycleDelay = v;
    });

    // Builds one table group: a sunken label, a browse button, a clear button and a context menu
    // on the label. The widgets are created here and handed back through the reference parameters
    // and the QAction** addresses, so the members are usable only after the call.
    auto group = [this, tab4](QGroupBox*& box, const char* name, int titleId, QLabel*& label, const char* labelName,
                              QPushButton*& browse, const char* browseName, QPushButton*& none, const char* noneName,
                              int noneId, QMenu*& menu, const char* menuName, std::array<QAction**, 3> items,
                              std::array<const char*, 3> itemNames) {
        box = new QGroupBox(T(titleId), tab4);
        box->setObjectName(QString::fromLatin1(name));
        auto* l = new QHBoxLayout(box);
        label = new QLabel(box);
        label->setObjectName(QString::fromLatin1(labelName));
        // The label shows names taken from files, and plain text keeps Qt from interpreting
        // characters such as "<" as markup.
        label->setTextFormat(Qt::PlainText);
        label->setMinimumWidth(220);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        // Needed for the white or grey background that toControls sets through the palette's
        // Window colour; without it the label would not paint that colour itself.
        label->setAutoFillBackground(true);
        browse = new QPushButton(T(235), box);
        browse->setObjectName(QString::fromLatin1(browseName));
        none = new QPushButton(T(noneId), box);
        none->setObjectName(QString::fromLatin1(noneName));
        l->addWidget(label, 1);
        l->addWidget(browse);
        l->addWidget(none);
        menu = new QMenu(box);
        menu->setObjectName(QString::fromLatin1(menuName));
        // The order must match items and itemNames: the first entry is connected to loading, the
        // second to saving and the third to clearing.
        static const int ids[3] = {30, 7, 44};
        for (int i = 0; i < 3; ++i) {
            *items[size_t(i)] = menu->addAction(T(ids[i]));
            (*items[size_t(i)])->setObjectName(QString::fromLatin1(itemNames[size_t(i)]));
        }
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        QMenu* m = menu;
        QLabel* lab = label;
        // The signal gives the position relative to the label, while popup expects screen
        // coordinates.
        connect(label, &QWidget::customContextMenuRequested, this,
                [m, lab](const QPoint& pos) { m->popup(lab->mapToGlobal(pos)); });
    };
    group(GroupBoxSTRINGY, "GroupBoxSTRINGY", 307, PanelSTRINGY, "PanelSTRINGY", ButtonSTRINGY, "ButtonSTRINGY",
          ButtonSTRINGY0, "ButtonSTRINGY0", 302, PopupMenuS, "PopupMenuS",
          {&PopMenuSNacist, &PopMenuSUlozitJako, &PopMenuSVymazat},
          {"PopMenuSNacist", "PopMenuSUlozitJako", "PopMenuSVymazat"});
    group(GroupBoxKOD, "GroupBoxKOD", 234, PanelKOD, "PanelKOD", ButtonKOD, "ButtonKOD", ButtonKOD0, "ButtonKOD0", 301,
          PopupMenuK, "PopupMenuK", {&PopMenuKNacist, &PopMenuKUlozitJako, &PopMenuKVymazat},
          {"PopMenuKNacist", "PopMenuKUlozitJako", "PopMenuKVymazat"});
    auto* kodSelf = new QPushButton(T(298).isEmpty() ? QStringLiteral("?") : T(298), GroupBoxKOD);
    kodSelf->setObjectName(QStringLiteral("ButtonKODself"));
    kodSelf->setVisible(false);
    auto* kodKez = new QPushButton(T(299).isEmpty() ? QStringLiteral("?") : T(299), GroupBoxKOD);
    kodKez->setObjectName(QStringLiteral("ButtonKODkez"));
    kodKez->setVisible(false);
    t4->addWidget(GroupBoxSTRINGY);
    t4->addWidget(GroupBoxKOD);
    t4->addStretch();
    PageControl1->addTab(tab4, T(156));
    // Each button shares its slot with a menu entry, so both ways run the same checks and updates.
    // Saving is offered in the menu alone.
    connect(ButtonSTRINGY, &QPushButton::clicked, this, &TFormKONF::LoadFormatStrings);
    connect(PopMenuSNacist, &QAction::triggered, this, &TFormKONF::LoadFormatStrings);
    connect(PopMenuSUlozitJako, &QAction::triggered, this, &TFormKONF::SaveFormatStrings);
    connect(ButtonSTRINGY0, &QPushButton::clicked, this, &TFormKONF::ClearFormatStrings);
    connect(PopMenuSVymazat, &QAction::triggered, this, &TFormKONF::ClearFormatStrings);
    connect(ButtonKOD, &QPushButton::clicked, this, &TFormKONF::LoadCodeTable);
    connect(PopMenuKNacist, &QAction::triggered, this, &TFormKONF::LoadCodeTable);
    connect(PopMenuKUlozitJako, &QAction::triggered, this, &TFormKONF::SaveCodeTable);
    connect(ButtonKOD0, &QPushButton::clicked, this, &TFormKONF::ClearCodeTable);
    connect(PopMenuKVymazat, &QAction::triggered, this, &TFormKONF::ClearCodeTable);

    auto* buttons = new QHBoxLayout;
    ButtonNASTAV = new QPushButton(T(108), this);
    ButtonNASTAV->setObjectName(QStringLiteral("ButtonNASTAV"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press one
    // of them. Switching it off here goes with keyPressEvent, which keeps Enter from reaching
    // QDialog.
    ButtonNASTAV->setDefault(false);
    ButtonNASTAV->setAutoDefault(false);
    ButtonSTORNO = new QPushButton(T(109), this);
    ButtonSTORNO->setObjectName(QStringLiteral("ButtonSTORNO"));
    ButtonSTORNO->setAutoDefault(false);
    ButtonSTORNO->setFocusPolicy(Qt::NoFocus); // cancelling checks no half-typed number
    buttons->addStretch();
    buttons->addWidget(ButtonNASTAV);
    buttons->addWidget(ButtonSTORNO);
    outer->addLayout(buttons);
    connect(ButtonNASTAV, &QPushButton::clicked, this, &TFormKONF::ButtonNASTAVClick);
    connect(ButtonSTORNO, &QPushButton::clicked, this, &TFormKONF::ButtonSTORNOClick);

    // activated and textEdited report user input only, so filling the controls from toControls
    // does not run these handlers.
    connect(ComboBoxPanel, qOverload<int>(&QComboBox::activated), this, &TFormKONF::ComboBoxPanelChange);
    connect(ComboBoxFW, qOverload<int>(&QComboBox::activated), this, &TFormKONF::ComboBoxFWChange);
    connect(EditVERZE, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.version = kezo::toCp1250(t); });
    EnableCodeTableMenus(false);
    EnableFormatStringMenus(false);
}

// Redraws every model-driven control from m_model, in that direction only. Text typed into a
// number box but not yet accepted by NumberExit is overwritten. The save and clear menu entries
// are not covered, so LoadFromPanel and the load and clear methods set them separately afterwards.
void TFormKONF::toControls()
{
    m_guard = true;
    const KonfModel& m = m_model;
    ComboBoxPanel->clear();
    ComboBoxPanel->addItem(QLatin1Char(' ') + T(269));
    ComboBoxPanel->addItem(QLatin1Char(' ') + T(270));
    // The list is rebuilt on each redraw because its length depends on the model. The third entry
    // has to be in place before setCurrentIndex, or panel type 2 would have no item to select.
    if (m.panelTypeCount() > 2)
        ComboBoxPanel->addItem(QLatin1Char(' ') + T(271));
    ComboBoxPanel->setCurrentIndex(m.panelType);
    ComboBoxFW->setCurrentIndex(m.fwItem);
    EditDELKA->setText(QString::fromStdString(m.length));
    EditVERZE->setText(kezo::fromCp1250(m.version));
    EditFont->setText(QString::fromStdString(m.font));
    EditMezera->setText(QString::fromStdString(m.spacing));
    UpDownTakt->setPosition(m.takt);
    EditTakt->setText(QString::fromStdString(taktText(m.takt)));
    for (int c = 0; c < kIbisCommandCount; ++c) {
        CheckBoxes[size_t(c)]->setChecked(m.checked[size_t(c)]);
        CheckBoxes[size_t(c)]->setEnabled(m.commandEnabled(c));
    }
    ComboBoxTarif->setCurrentIndex(m.tariffItem);
    ComboBoxTarif->setEnabled(m.tariffEnabled());
    LabelTarif->setEnabled(m.tariffEnabled());
    SpinEditZpozdC->setValue(m.cycleDelay);
    SpinEditZpozdC->setEnabled(m.cycleDelayEnabled());
    LabelZpozdC->setEnabled(m.cycleDelayEnabled());
    // setColor without a colour group covers the active, inactive and disabled states, so the grey
    // stays visible when the surrounding group box is disabled.
    const auto labelColour = [](QLabel* l, bool on) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, on ? Qt::white : QColor(192, 192, 192));
        l->setPalette(p);
    };
    GroupBoxSTRINGY->setEnabled(m.formatStringsEnabled());
    labelColour(PanelSTRINGY, m.formatStringsEnabled());
    PanelSTRINGY->setText(kezo::fromCp1250(m.stringsLabel));
    GroupBoxKOD->setEnabled(m.codeTableEnabled());
    labelColour(PanelKOD, m.codeTableEnabled());
    PanelKOD->setText(kezo::fromCp1250(m.codeLabel));
    m_guard = false;
}

// Discards whatever the model held and starts again from the panel. The model must be loaded
// first, since both the controls and the menu states are derived from it.
void TFormKONF::LoadFromPanel()
{
    m_model.load(KonfValues::fromPanel(m_main->panel()));
    toControls();
    EnableCodeTableMenus(m_model.codeTableMenus());
    EnableFormatStringMenus(m_model.formatStringMenus());
}

void TFormKONF::EnableCodeTableMenus(bool on)
{
    PopMenuKUlozitJako->setEnabled(on);
    PopMenuKVymazat->setEnabled(on);
}

void TFormKONF::EnableFormatStringMenus(bool on)
{
    PopMenuSUlozitJako->setEnabled(on);
    PopMenuSVymazat->setEnabled(on);
}

void TFormKONF::showEvent(QShowEvent* e)
{
    // Centres the dialog over the main window. With the window's centre at (500, 400) and a dialog
    // of 300 x 200, rect().center() is (149, 99), so the dialog moves to (351, 301).
    if (m_main)
        move(m_main->geometry().center() - rect().center());
    PageControl1->setCurrentIndex(0);
    // Reloading on show drops edits left over from an earlier opening, including one closed with
    // Escape, which does not reload.
    LoadFromPanel();
    // Must follow the load and precede any user input: it records the panel type the dialog opened
    // with, which ButtonNASTAVClick later passes to the main window.
    m_model.typeAtActivation = m_model.panelType;
    QDialog::showEvent(e);
}

void TFormKONF::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject(); // closes without reloading
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        return; // Enter confirms a number box, not the dialog
    QDialog::keyPressEvent(e);
}

// Accepts an empty message and then shows nothing, so callers can pass on a result without testing
// it first.
void TFormKONF::showMsg(const KonfMsg& m)
{
    if (!m.any())
        return;
    // Only texts with a "$" placeholder go through FormatMsg with the argument; others are shown
    // as stored. The suffix is appended in both cases.
    std::string text = resText(m.id).find('$') != std::string::npos ? FormatMsg(m.id, m.arg) : resText(m.id);
    text += m.suffix;
    m_main->asker().ask(text, kezo::Buttons::Ok,
                        m.id == 429 || m.id == 430 ? kezo::Severity::Warning : kezo::Severity::Error);
}

// Checks one number box and stores its text in the model. Returns false after a refusal, when the
// earlier value has been restored. For example, with a stored length of "112" and a refused entry
// of "200", the box shows "112" again and the model is unchanged.
bool TFormKONF::NumberExit(QLineEdit* edit)
{
    // After a cancel the typed text no longer matters, so a check still waiting in the event queue
    // must not raise a message.
    if (m_model.cancelled)
        return true;
    const std::string text = edit->text().toStdString();
    const bool isLength = edit == EditDELKA;
    const KonfMsg m = KonfModel::checkNumber(text, isLength ? 1 : 0, isLength ? 135 : 15);
    // The reference selects the model field that belongs to the box: it supplies the old value on
    // refusal and receives the new one on success. A further number box would need its own branch
    // here, as anything other than the first two ends up in spacing.
    std::string& value = isLength ? m_model.length : edit == EditFont ? m_model.font : m_model.spacing;
    if (m.any()) {
        showMsg(m);
        // The value the box held before (the last accepted one) comes back.
        edit->setText(QString::fromStdString(value));
        // Selecting the text and returning the focus lets the user type a replacement at once.
        edit->selectAll();
        edit->setFocus();
        return false;
    }
    value = text;
    return true;
}

bool TFormKONF::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == EditDELKA || edit == EditFont || edit == EditMezera)) {
        if (event->type() == QEvent::FocusIn) {
            // Queued because the mouse press that gave the focus is processed afterwards and would
            // place the cursor, clearing a selection made now.
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        } else if (event->type() == QEvent::FocusOut && isVisible()) {
            // Checked once the focus has moved, so the message box does not interfere with the focus change.
            QTimer::singleShot(0, this, [this, edit] {
                // The situation may have changed while the call was queued: the dialog may be
                // closed, or the focus may be back in the box, and then there is nothing to check
                // yet.
                if (isVisible() && !edit->hasFocus())
                    NumberExit(edit);
            });
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                NumberExit(edit);
                // Consuming the key ends its handling here, so the line edit and the dialog do not
                // react to the same Enter.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormKONF::ComboBoxPanelChange(int index)
{
    if (m_guard)
        return;
    // The model decides what else changes with the type, so all controls are redrawn, not just the
    // combo box.
    m_model.changePanelType(index);
    toControls();
    if (isVisible())
        PageControl1->setCurrentIndex(2);
}

void TFormKONF::ComboBoxFWChange(int index)
{
    if (m_guard)
        return;
    m_model.changeFirmware(index);
    toControls();
}

void TFormKONF::CommandClick(int cmd)
{
    if (m_guard)
        return;
    // Tells the model whether CILE contains a key wider than 3 characters, which it takes into
    // account when it judges the click.
    const bool hasFour = !firstKeyWiderThan(m_main->panel().CILE, 3).empty();
    const KonfMsg m = m_model.clickCommand(cmd, CheckBoxes[size_t(cmd)]->isChecked(), hasFour);
    // Qt has already toggled the box. Redrawing before the message makes it show the state the
    // model settled on while the message is open.
    toControls();
    showMsg(m);
}

// Applies the dialog to the panel. The boxes are read directly, so the values used are those on
// screen even if no focus change has stored them yet.
void TFormKONF::ButtonNASTAVClick()
{
    m_model.length = EditDELKA->text().toStdString();
    m_model.font = EditFont->text().toStdString();
    m_model.spacing = EditMezera->text().toStdString();
    m_model.version = kezo::toCp1250(EditVERZE->text());
    PanelDatabase& db = m_main->panel();
    // The changes are made on a separate set of values, starting from the panel's current ones. If
    // apply reports something, the dialog stays open and toPanel is not reached.
    KonfValues v = KonfValues::fromPanel(db);
    const KonfMsg m = m_model.apply(v, firstKeyWiderThan(db.CILE, 3));
    if (m.any()) {
        showMsg(m);
        return;
    }
    v.toPanel(db);
    // Called after toPanel, so the main window works with the new values. It receives the type
    // from the time of opening, because the model's own panelType may have changed since.
    m_main->applyConfiguration(m_model.typeAtActivation);
    accept();
}

// Restores model and controls from the panel before closing. The cancelled flag then makes
// NumberExit return at once, so leaving a half-typed number box raises no message.
void TFormKONF::ButtonSTORNOClick()
{
    LoadFromPanel();
    m_model.cancelled = true;
    reject();
}

// Takes one section, the code table or the format strings, out of a whole panel image and puts it
// into m_model. The reader gets pointers to the two local objects, which must therefore live until
// ReadPanelImage returns. On failure the model is left alone, and the callers simply redraw the
// unchanged state.
bool TFormKONF::readImageSection(const QString& file, int filterIndex, bool codeTable)
{
    m_main->BinaryFile = filterIndex == 3;
    PanelCodeTable table;
    PanelFormatStrings strings;
    StandardImportEditors editors(m_main->panel(), m_main->asker(), *m_main);
    PanelImageReader reader(m_main->panel(), editors, *m_main, m_main->asker());
    reader.dialogCodeTable = &table;
    reader.dialogFormatStrings = &strings;
    const bool ok = reader.ReadPanelImage(file.toStdString(),
                                          codeTable ? ImageSection::CodeTable : ImageSection::FormatStrings, true,
                                          m_main->BinaryFile);
    if (!ok)
        return false;
    // A substitute label from the file's name and modification time, used when the image carries
    // no name for the section.
    const std::string name = tableName(file, QFileInfo(file).lastModified());
    if (codeTable)
        m_model.setCodeTable(table.Codes, table.Name.empty() ? name : table.Name);
    else
        m_model.setFormatStrings(strings.Strings, strings.Name.empty() ? name : strings.Name);
    return true;
}

void TFormKONF::LoadCodeTable()
{
    setProperty("dialogTitle", T(234));
    setProperty("dialogFilters", fileFilters(196, "*.kod"));
    QString file;
    int filter = 1;
    // Cancelling leaves the table as it was.
    if (!m_openDialog || !m_openDialog(file, filter) || file.isEmpty())
        return;
    if (filter == 2 || filter == 3) {
        readImageSection(file, filter, true);
    } else {
        // Reading into a local buffer means the model is touched only after the whole file has
        // been accepted.
        CodeTableBytes bytes{};
        const KonfMsg m = readKodFile(file, bytes);
        if (m.any()) {
            showMsg(m); // a refused file leaves the table as it was
            return;
        }
        m_model.setCodeTable(bytes, tableName(file, QFileInfo(file).lastModified()));
    }
    toControls();
    EnableCodeTableMenus(m_model.codeTableMenus());
}

void TFormKONF::SaveCodeTable()
{
    // An empty label counts as no table being loaded, so there is nothing to save.
    if (m_model.codeLabel.empty())
        return;
    setProperty("dialogTitle", T(234));
    setProperty("dialogFilters", QStringList{T(196) + QStringLiteral(" (*.kod)")});
    QString file = nameFromLabel(m_model.codeLabel);
    int filter = 1;
    if (!m_saveDialog || !m_saveDialog(file, filter) || file.isEmpty())
        return;
    // Remembered before the overwrite question, so the pickers start in this folder next time even
    // if the user answers No.
    m_main->FileDir = QFileInfo(file).absolutePath();
    // The final name must be settled before the existence test, so that the question and the write
    // concern the same file.
    file = kodFileName(file);
    if (QFileInfo::exists(file) &&
        m_main->message(423, QDir::toNativeSeparators(file).toStdString(), kezo::Buttons::YesNo,
                        kezo::Severity::Question) != kezo::Reply::Yes)
        return;
    // A successful write yields an empty message, and showMsg then stays silent.
    showMsg(writeKodFile(file, m_model.codeTable));
}

void TFormKONF::ClearCodeTable()
{
    m_model.clearCodeTable();
    toControls();
    EnableCodeTableMenus(false);
}

void TFormKONF::LoadFormatStrings()
{
    setProperty("dialogTitle", T(307));
    setProperty("dialogFilters", fileFilters(199, "*.LA *.aL"));
    QString file;
    int filter = 1;
    if (!m_openDialog || !m_openDialog(file, filter) || file.isEmpty())
        return;
    if (filter == 2 || filter == 3) {
        readImageSection(file, filter, false);
    } else {
        // Reading starts from a copy of the current strings, not from an empty set as for the code
        // table. The copy replaces the model's strings only when the file is accepted.
        FormatStringSet strings = m_model.strings;
        const KonfMsg m = readFormatStringFile(file, strings);
        if (m.any()) {
            showMsg(m); // a damaged file leaves the strings as they were
            return;
        }
        m_model.setFormatStrings(strings, tableName(file, QFileInfo(file).lastModified()));
    }
    toControls();
    EnableFormatStringMenus(m_model.formatStringMenus());
}

void TFormKONF::SaveFormatStrings()
{
    if (m_model.stringsLabel.empty())
        return;
    setProperty("dialogTitle", T(307));
    setProperty("dialogFilters",
                QStringList{T(199) + QStringLiteral(" (*.LA)"), T(199) + QStringLiteral(" (*.aL)")});
    QString file = nameFromLabel(m_model.stringsLabel);
    int filter = 1;
    if (!m_saveDialog || !m_saveDialog(file, filter) || file.isEmpty())
        return;
    m_main->FileDir = QFileInfo(file).absolutePath();
    // Unlike the code table's name, this one also depends on firmware2(), so the overwrite
    // question has to wait for it.
    file = formatStringFileName(file, m_model.firmware2());
    if (QFileInfo::exists(file) &&
        m_main->message(423, QDir::toNativeSeparators(file).toStdString(), kezo::Buttons::YesNo,
                        kezo::Severity::Question) != kezo::Reply::Yes)
        return;
    showMsg(writeFormatStringFile(file, m_model.strings));
}

void TFormKONF::ClearFormatStrings()
{
    m_model.clearFormatStrings();
    toControls();
    EnableFormatStringMenus(false);
}
