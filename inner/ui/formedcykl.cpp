/*
 * Edits the cycles of a panel database: a tab for each cycle, a grid with a row for each step and
 * a column for each side, and controls for the selected half. m_core keeps the current cycle, side
 * and step, the copied data and the Modified flag. Selecting a cell runs LoadHalf, which fills the
 * controls; a user's change runs changed, which stores the half and redraws its row. m_loading is
 * raised while code fills controls, so their signals do not store anything. Edits go straight into
 * the database, and done restores nothing.
 */
#include "inner/ui/formedcykl.h"

#include "common/ui/qtext.h"
#include "inner/core/dopln.h"
#include "inner/core/itemfiles.h"
#include "inner/core/panelimage.h"
#include "inner/core/strings.h"
#include "common/ui/updown.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kezo::inner {

namespace {

// The string table is UTF-8, whereas cell texts and idents are CP1250 and go through fromCp1250
// instead.
QString res(int id) { return fromUtf8(resText(id)); }

} // namespace

// The two parts of the current step drawn to the panel's scale: the right part in yellow in the upper band, the
// left part in lime in the lower band.
class CyclePicture : public QWidget {
public:
    explicit CyclePicture(QWidget* parent) : QWidget(parent) { setMinimumSize(300, 26); }
    int panelLength = 135;
    int left = 0;
    int right = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // At least 1, because the scale below divides by it.
        const int m = std::max(1, panelLength);
        const int c = width() / 2;
        // h is half the bar's width. For 135 columns, a widget 600 px wide gives h = 270 and 4 px
        // per column, one 300 px wide gives h = 135 and 2 px per column, and one 200 px wide gives
        // h = 98, where the bar is squeezed to fit.
        const int h = 2 * m < c - 20 ? 2 * m : std::min(m, std::max(1, c - 2));
        const double perColumn = 2.0 * h / m;
        const int x0 = c - h, x1 = c + h;
        // Centres the 22 px frame, which holds two bands of 10 px; at the minimum height of 26 the
        // frame starts at 2.
        const int y0 = (height() - 22) / 2;
        const QColor face = palette().color(QPalette::Button);
        p.fillRect(x0, y0 + 1, x1 - x0, 10, face);
        p.fillRect(x0, y0 + 11, x1 - x0, 10, face);
        // Limited to the panel's length so that no part runs out of the frame. The right part is
        // measured from the right edge, and as each part has its own band, parts that overlap
        // remain visible: 90 and 60 of 135 columns share 15.
        const int r = int(std::lround(std::min(right, m) * perColumn));
        const int l = int(std::lround(std::min(left, m) * perColumn));
        p.fillRect(x1 - r, y0 + 1, r, 10, Qt::yellow);
        p.fillRect(x0, y0 + 11, l, 10, QColor(0, 255, 0));
        p.setPen(Qt::black);
        p.drawRect(x0 - 1, y0, x1 - x0 + 1, 21);
        if (r > 0)
            p.drawLine(x1 - r, y0, x1 - r, y0 + 10);
        if (l > 0)
            p.drawLine(x0 + l, y0 + 11, x0 + l, y0 + 21);
    }
};

TFormEdCykl::TFormEdCykl(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent)
    : QDialog(parent), m_db(db), m_host(host), m_asker(asker), m_core(db)
{
    setObjectName(QStringLiteral("FormEdCykl"));
    setModal(true);
    // The order matters: applyTexts needs the widgets, and FillGrid and LoadHalf need the grid
    // items, the filled lists and a reset m_core.
    buildUi();
    applyTexts();
    m_core.ResetEditor();
    FillGrid();
    LoadHalf();
    updatePasteItems();

    m_openDialog = [this](QString& file, int& filter) {
        const QStringList filters = {res(187) + QStringLiteral(" (*.cyk)"), res(190) + QStringLiteral(" (*.hex)"),
                                     res(190) + QStringLiteral(" (*.bin)")};
        QString selected = filters.first();
        const QString folder = m_lastFolder.isEmpty() ? QDir::currentPath() : m_lastFolder;
        file = QFileDialog::getOpenFileName(this, res(303), folder, filters.join(QStringLiteral(";;")), &selected);
        // The filter is counted from 1: 1 is .cyk, 2 is .hex and 3 is .bin, the numbers importFile
        // tests. A filter that is not found gives 0 and is raised to 1.
        filter = std::max(1, int(filters.indexOf(selected)) + 1);
        return !file.isEmpty();
    };
    m_saveDialog = [this](QString& file, int& filter) {
        const std::string dir = m_host.fileDir();
        QFileDialog dialog(this, res(304), dir.empty() ? QDir::currentPath() : QString::fromStdString(dir),
                           res(187) + QStringLiteral(" (*.cyk)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked with our own question
        if (!m_lastFile.isEmpty())
            dialog.selectFile(m_lastFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        file = dialog.selectedFiles().first();
        filter = 1;
        return true;
    };
}

TFormEdCykl::~TFormEdCykl() = default;

void TFormEdCykl::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    MenuCykly = m_menuBar->addMenu(QString());
    MenuCykly->setObjectName(QStringLiteral("MenuCykly"));
    auto add = [this](QMenu* menu, const char* name, auto slot) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuNacist = add(MenuCykly, "MenuNacist", [this] { menuImport(); });
    MenuUlozitJako = add(MenuCykly, "MenuUlozitJako", [this] { menuExport(); });
    MenuCykly->addSeparator();
    MenuVymazPolozku = add(MenuCykly, "MenuVymazPolozku", [this] { clearHalfCommand(); });
    MenuVymazatJeden = add(MenuCykly, "MenuVymazatJeden", [this] { clearCycleCommand(); });
    MenuVymazatVsechny = add(MenuCykly, "MenuVymazatVsechny", [this] { clearAllCommand(); });
    MenuCykly->addSeparator();
    MenuPreviousCYKL = add(MenuCykly, "MenuPreviousCYKL", [this] { selectCycle(m_core.cycle - 1); });
    MenuNextCYKL = add(MenuCykly, "MenuNextCYKL", [this] { selectCycle(m_core.cycle + 1); });
    MenuCykly->addSeparator();
    MenuZavrit = add(MenuCykly, "MenuZavrit", [this] { accept(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopMenuVymazCyklu = add(PopupMenu1, "PopMenuVymazCyklu", [this] { clearCycleCommand(); });
    PopMenuSmazPolozku = add(PopupMenu1, "PopMenuSmazPolozku", [this] { clearHalfCommand(); });
    PopupMenu1->addSeparator();
    PopMenuCut = add(PopupMenu1, "PopMenuCut", [this] { cutOrCopyHalf(true); });
    PopMenuCopy = add(PopupMenu1, "PopMenuCopy", [this] { cutOrCopyHalf(false); });
    PopMenuPaste = add(PopupMenu1, "PopMenuPaste", [this] { pasteHalf(); });
    PopupMenu1->addSeparator();
    PopMenuCutCykl = add(PopupMenu1, "PopMenuCutCykl", [this] { cutOrCopyCycle(true); });
    PopMenuCopyCykl = add(PopupMenu1, "PopMenuCopyCykl", [this] { cutOrCopyCycle(false); });
    PopMenuPasteCykl = add(PopupMenu1, "PopMenuPasteCykl", [this] { pasteCycle(); });

    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setExpanding(false);
    for (int c = 0; c < kCycleCount; ++c)
        TabControl1->addTab(QString());
    // Connected after the tabs are added: the first addTab makes tab 0 current and emits the
    // signal, which would run FillGrid before the grid exists.
    connect(TabControl1, &QTabBar::currentChanged, this, &TFormEdCykl::TabControl1Change);
    layout->addWidget(TabControl1);

    auto* gridRow = new QHBoxLayout;
    StringGrid1 = new QTableWidget(kCycleSteps, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    StringGrid1->setFont(mono);
    QStringList steps;
    // The headers count from 0 but m_core.step counts from 1, so the row labelled 0 is step 1.
    for (int s = 0; s < kCycleSteps; ++s)
        steps << (s < 10 ? QStringLiteral(" %1").arg(s) : QString::number(s));
    StringGrid1->setVerticalHeaderLabels(steps);
    // FillGrid and storeHalf use the items without a null check, so each cell needs one from the
    // start.
    for (int r = 0; r < kCycleSteps; ++r)
        for (int c = 0; c < 2; ++c)
            StringGrid1->setItem(r, c, new QTableWidgetItem);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at)); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { cellSelected(row, column); });
    StringGrid1->setMinimumHeight(6 * StringGrid1->verticalHeader()->defaultSectionSize() + 4);
    gridRow->addWidget(StringGrid1, 1);
    auto* radios = new QVBoxLayout;
    RadioButtonID = new QRadioButton(QStringLiteral("IDENT"), this);
    RadioButtonID->setObjectName(QStringLiteral("RadioButtonID"));
    RadioButtonDEC = new QRadioButton(QStringLiteral("DEC"), this);
    RadioButtonDEC->setObjectName(QStringLiteral("RadioButtonDEC"));
    RadioButtonHEX = new QRadioButton(QStringLiteral("HEX"), this);
    RadioButtonHEX->setObjectName(QStringLiteral("RadioButtonHEX"));
    RadioButtonID->setChecked(true);
    const std::pair<QRadioButton*, CellMode> modes[] = {
        {RadioButtonID, CellMode::Ident}, {RadioButtonDEC, CellMode::Dec}, {RadioButtonHEX, CellMode::Hex}};
    for (const auto& [button, mode] : modes) {
        // clicked fires once, for the button the user pressed; toggled would also fire for the
        // button being released. The mode changes only how the cells are written, not the data.
        connect(button, &QRadioButton::clicked, this, [this, mode] {
            m_mode = mode;
            FillGrid();
        });
        radios->addWidget(button);
    }
    radios->addStretch();
    gridRow->addLayout(radios);
    layout->addLayout(gridRow, 1);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* box = new QGridLayout(GroupBox1);
    auto* widths = new QHBoxLayout;
    LabelL = new QLabel(GroupBox1);
    LabelL->setObjectName(QStringLiteral("LabelL"));
    LabelL->setStyleSheet(QStringLiteral("background-color: lime; padding: 1px 3px;"));
    SpinEditL = new QSpinBox(GroupBox1);
    SpinEditL->setObjectName(QStringLiteral("SpinEditL"));
    PaintBox1 = new CyclePicture(GroupBox1);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    SpinEditR = new QSpinBox(GroupBox1);
    SpinEditR->setObjectName(QStringLiteral("SpinEditR"));
    LabelP = new QLabel(GroupBox1);
    LabelP->setObjectName(QStringLiteral("LabelP"));
    LabelP->setStyleSheet(QStringLiteral("background-color: yellow; padding: 1px 3px;"));
    // valueChanged also fires when LoadHalf sets a value; widthChanged tells the two apart by
    // m_loading.
    for (QSpinBox* s : {SpinEditL, SpinEditR})
        connect(s, &QSpinBox::valueChanged, this, [this] { widthChanged(); });
    widths->addWidget(LabelL);
    widths->addWidget(SpinEditL);
    widths->addWidget(PaintBox1, 1);
    widths->addWidget(SpinEditR);
    widths->addWidget(LabelP);
    box->addLayout(widths, 0, 0, 1, 3);

    ComboBoxDopln = new QComboBox(GroupBox1);
    ComboBoxDopln->setObjectName(QStringLiteral("ComboBoxDopln"));
    ComboBoxDopln->setFont(mono);
    ComboBoxKOD = new QComboBox(GroupBox1);
    ComboBoxKOD->setObjectName(QStringLiteral("ComboBoxKOD"));
    ComboBoxNAJETI = new QComboBox(GroupBox1);
    ComboBoxNAJETI->setObjectName(QStringLiteral("ComboBoxNAJETI"));
    ComboBoxODJETI = new QComboBox(GroupBox1);
    ComboBoxODJETI->setObjectName(QStringLiteral("ComboBoxODJETI"));
    connect(ComboBoxDopln, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(ComboBoxKOD, &QComboBox::currentIndexChanged, this, &TFormEdCykl::infoCodeChanged);
    connect(ComboBoxNAJETI, &QComboBox::currentIndexChanged, this, &TFormEdCykl::startEffectChanged);
    connect(ComboBoxODJETI, &QComboBox::currentIndexChanged, this, &TFormEdCykl::endEffectChanged);

    EditDOBA = new QLineEdit(GroupBox1);
    EditDOBA->setObjectName(QStringLiteral("EditDOBA"));
    EditDOBA->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditDOBA));
    EditDOBA->setMaximumWidth(60);
    // The arrows hold the duration that controls() reads; the edit beside them is only its text
    // and must be kept in step.
    UpDownDOBA = new TUpDown(GroupBox1);
    UpDownDOBA->setObjectName(QStringLiteral("UpDownDOBA"));
    UpDownDOBA->setRange(0, 255);
    connect(UpDownDOBA, &TUpDown::clicked, this, [this] { durationArrows(); });
    // Enter emits both signals, so durationTyped runs twice and has to recognise that the second
    // call brings nothing new.
    connect(EditDOBA, &QLineEdit::returnPressed, this, &TFormEdCykl::durationTyped);
    connect(EditDOBA, &QLineEdit::editingFinished, this, &TFormEdCykl::durationTyped);
    auto* duration = new QHBoxLayout;
    duration->addWidget(EditDOBA);
    duration->addWidget(UpDownDOBA);
    duration->addStretch();

    EditID = new QLineEdit(GroupBox1);
    EditID->setObjectName(QStringLiteral("EditID"));
    EditID->setMaxLength(int(kIdentMax));
    EditID->setMaximumWidth(180);
    // textEdited is emitted for the user's typing and not for setText, so each keystroke is stored
    // but loading a half is not.
    connect(EditID, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(EditID, &QLineEdit::editingFinished, this, &TFormEdCykl::identLeft);

    // The order must match the label texts in applyTexts. The null entry is the duration, which is
    // a layout of two widgets and not a single one; its row is 5, as row 0 holds the widths.
    QWidget* fields[] = {ComboBoxDopln, ComboBoxKOD, ComboBoxNAJETI, ComboBoxODJETI, nullptr, EditID};
    for (int i = 0; i < 6; ++i) {
        m_labels[size_t(i)] = new QLabel(GroupBox1);
        box->addWidget(m_labels[size_t(i)], i + 1, 0);
        if (fields[i])
            box->addWidget(fields[i], i + 1, 1, 1, 2);
        else
            box->addLayout(duration, i + 1, 1, 1, 2);
    }
    box->setColumnStretch(2, 1);
    layout->addWidget(GroupBox1);
    resize(900, 620); // all ten tabs in view
}

void TFormEdCykl::applyTexts()
{
    setWindowTitle(res(303));
    MenuCykly->setTitle(res(40));
    const std::pair<QAction*, int> captions[] = {
        {MenuNacist, 30},         {MenuUlozitJako, 7},     {MenuVymazPolozku, 41},  {MenuVymazatJeden, 42},
        {MenuVymazatVsechny, 43}, {MenuPreviousCYKL, 56},  {MenuNextCYKL, 57},      {MenuZavrit, 35},
        {PopMenuVymazCyklu, 59},  {PopMenuSmazPolozku, 58}, {PopMenuCut, 60},       {PopMenuCopy, 61},
        {PopMenuPaste, 62},       {PopMenuCutCykl, 68},    {PopMenuCopyCykl, 69},  {PopMenuPasteCykl, 70}};
    for (const auto& [action, id] : captions)
        action->setText(res(id));
    for (int c = 0; c < kCycleCount; ++c)
        TabControl1->setTabText(c, QStringLiteral(" %1 %2 ").arg(res(600)).arg(c));
    StringGrid1->setHorizontalHeaderLabels({res(604), res(605)});
    LabelL->setText(res(604));
    LabelP->setText(res(605));
    const int labels[] = {505, 606, 607, 608, 609};
    for (int i = 0; i < 5; ++i)
        m_labels[size_t(i)]->setText(res(labels[i]));
    m_labels[5]->setText(QStringLiteral("IDENT:"));
    // The first item added to an empty box makes index 0 current and emits a change, which would
    // store a half before one is loaded. The items are appended, so a second call would double the
    // lists.
    m_loading = true;
    // The index in the box is the stored value itself: code 3 shows text 614. The two effect boxes
    // work the same way with the values 0 to 4, so the order of these texts must not change.
    for (int i = 0; i <= 14; ++i)
        ComboBoxKOD->addItem(res(611 + i));
    for (int i = 0; i <= 4; ++i) {
        ComboBoxNAJETI->addItem(res(626 + i));
        ComboBoxODJETI->addItem(res(631 + i));
    }
    // Just the first entry for now, so that LoadHalf has something to select; FormActivate builds
    // the whole list.
    ComboBoxDopln->addItem(QString::fromStdString(supplementaryItems(m_db, 0).front()));
    m_loading = false;
}

// --- activation and the grid ---

void TFormEdCykl::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous event comes from the window system, for example after minimising; reloading
    // then would throw the user back to the first half.
    if (!e->spontaneous())
        FormActivate();
}

void TFormEdCykl::FormActivate()
{
    if (QWidget* p = parentWidget())
        move(p->geometry().center() - rect().center());
    // A lower maximum can change a width, and rebuilding the list changes its index; without the
    // flag either would be stored into the current half.
    m_loading = true;
    SpinEditL->setMaximum(m_db.PanelLength);
    SpinEditR->setMaximum(m_db.PanelLength);
    PaintBox1->panelLength = m_db.PanelLength;
    ComboBoxDopln->clear();
    // The larger of the number left by the last CheckCycles and the one found in the database now,
    // as the cycles may have changed in between.
    const int missing = std::max(m_core.HighestMissingText, highestReferencedMissingText(m_db));
    for (const std::string& item : supplementaryItems(m_db, missing))
        ComboBoxDopln->addItem(fromCp1250(item));
    ComboBoxDopln->setCurrentIndex(0);
    m_loading = false;
    // Called directly because the tab has not changed and the tab bar emits nothing. Opening the
    // dialog or importing thus shows the first half of the current cycle.
    TabControl1Change(TabControl1->currentIndex());
}

void TFormEdCykl::TabControl1Change(int index)
{
    // The tab bar reports -1 when it has no current tab; that becomes cycle 0.
    m_core.cycle = std::clamp(index, 0, kCycleCount - 1);
    MenuPreviousCYKL->setEnabled(m_core.cycle != 0);
    MenuNextCYKL->setEnabled(m_core.cycle != kCycleCount - 1);
    FillGrid();
    // Set here because selectFirstHalf blocks the grid's signals, so cellSelected does not do it.
    m_core.side = 1;
    m_core.step = 1;
    selectFirstHalf();
}

void TFormEdCykl::selectCycle(int cycle)
{
    if (cycle < 0 || cycle >= kCycleCount)
        return;
    // Choosing the tab that is already current emits no signal, hence the direct call in the other
    // branch.
    if (TabControl1->currentIndex() != cycle)
        TabControl1->setCurrentIndex(cycle); // runs TabControl1Change
    else
        TabControl1Change(cycle);
}

void TFormEdCykl::FillGrid()
{
    // Steps and sides count from 1, grid cells from 0: side 2 of step 1 is item (0, 1).
    for (int s = 1; s <= kCycleSteps; ++s)
        for (int side = 1; side <= 2; ++side)
            StringGrid1->item(s - 1, side - 1)
                ->setText(fromCp1250(CellText(m_db.cycleHalf(m_core.cycle, side, s), m_mode)));
}

void TFormEdCykl::cellSelected(int row, int column)
{
    // Qt reports -1 when the grid has no current cell; the last half then stays selected.
    if (row < 0 || column < 0)
        return;
    m_core.side = column + 1;
    m_core.step = row + 1;
    LoadHalf();
}

void TFormEdCykl::LoadHalf()
{
    // This is a plain flag and not a counter: it is down when LoadHalf returns. A caller that
    // still needs it raised must set it again.
    m_loading = true;
    const bool left = m_core.side == 1;
    // The step is shown less 1 to agree with the row headers.
    const std::string where = std::to_string(m_core.step - 1) + " " + resText(left ? 602 : 603) + " ";
    // The first 12 characters of the position (UTF-8: counted as characters).
    const QString position = fromUtf8(where).left(12);
    GroupBox1->setTitle(QStringLiteral(" %1:  %2").arg(res(601), position));
    // Each side can change its own width, while the duration is edited on the left half only. On
    // the right half the duration field stays enabled but read-only and grey, so its text remains
    // readable.
    SpinEditL->setEnabled(left);
    SpinEditR->setEnabled(!left);
    EditDOBA->setReadOnly(!left);
    EditDOBA->setEnabled(true);
    UpDownDOBA->setEnabled(left);
    EditDOBA->setStyleSheet(left ? QString() : QStringLiteral("background-color: silver;"));
    const HalfControls c = m_core.LoadHalf();
    SpinEditL->setValue(c.widthLeft);
    SpinEditR->setValue(c.widthRight);
    // Index -1 leaves a box blank when the value has no entry, for example an information code of
    // 20 when the list ends at 14.
    ComboBoxDopln->setCurrentIndex(c.text < ComboBoxDopln->count() ? c.text : -1);
    ComboBoxKOD->setCurrentIndex(c.infoCode <= 14 ? c.infoCode : -1);
    ComboBoxNAJETI->setCurrentIndex(c.startEffect <= 4 ? c.startEffect : -1);
    ComboBoxODJETI->setCurrentIndex(c.endEffect <= 4 ? c.endEffect : -1);
    UpDownDOBA->setPosition(c.duration);
    // A duration of 0 is shown as an empty field, here and in both duration handlers.
    EditDOBA->setText(c.duration ? QString::number(c.duration) : QString());
    EditID->setText(fromCp1250(c.ident));
    PaintBox1->left = c.widthLeft;
    PaintBox1->right = c.widthRight;
    m_loading = false;
    PaintBox1->update();
}

HalfControls TFormEdCykl::controls() const
{
    HalfControls c;
    c.widthLeft = SpinEditL->value();
    c.widthRight = SpinEditR->value();
    c.text = ComboBoxDopln->currentIndex();
    c.infoCode = ComboBoxKOD->currentIndex();
    c.startEffect = ComboBoxNAJETI->currentIndex();
    c.endEffect = ComboBoxODJETI->currentIndex();
    // Taken from the arrows, so digits being typed do not count until durationTyped has passed
    // them on.
    c.duration = UpDownDOBA->position();
    c.ident = toCp1250(EditID->text());
    return c;
}

void TFormEdCykl::storeHalf()
{
    // The store returns the ident it settled on, which may differ from the typed one. The field is
    // rewritten only in that case, because setText would move the cursor to the end while the user
    // types in the middle.
    const QString ident = fromCp1250(m_core.StoreHalf(controls()));
    if (EditID->text() != ident) {
        m_loading = true;
        EditID->setText(ident);
        m_loading = false;
    }
    // Both cells of the step are redrawn, since controls() hands over the widths of both sides.
    for (int side = 1; side <= 2; ++side)
        StringGrid1->item(m_core.step - 1, side - 1)
            ->setText(fromCp1250(CellText(m_db.cycleHalf(m_core.cycle, side, m_core.step), m_mode)));
}

// The common end of the control handlers. NewHalf is cleared first, so StoreHalf already finds it
// false; Modified is what done later passes to the host.
void TFormEdCykl::changed()
{
    if (m_loading)
        return;
    m_core.NewHalf = false;
    storeHalf();
    m_core.Modified = true;
}

// --- controls ---

void TFormEdCykl::setIndexQuietly(QComboBox* box, int index)
{
    // Without the flag the new index would run the box's own handler again, in the middle of the
    // handler that is resetting it.
    m_loading = true;
    box->setCurrentIndex(index);
    m_loading = false;
}

void TFormEdCykl::widthChanged()
{
    if (m_loading)
        return;
    // The picture keeps its own copy of the widths and storeHalf redraws only grid cells, so it is
    // updated here.
    PaintBox1->left = SpinEditL->value();
    PaintBox1->right = SpinEditR->value();
    PaintBox1->update();
    changed();
}

void TFormEdCykl::infoCodeChanged(int index)
{
    if (m_loading)
        return;
    // The refusal is the message itself; an empty string means that the code may be used.
    const std::string refusal = m_core.infoCodeRefusal(index);
    if (!refusal.empty()) {
        m_asker.error(refusal);
        setIndexQuietly(ComboBoxKOD, 0);
        return;
    }
    changed();
}

void TFormEdCykl::startEffectChanged(int)
{
    if (m_loading)
        return;
    // A refused effect falls back to 0, and that 0 is then stored like a chosen value.
    if (!m_core.startEffectAllowed()) {
        m_asker.error(resText(642));
        setIndexQuietly(ComboBoxNAJETI, 0);
    }
    changed();
}

void TFormEdCykl::endEffectChanged(int)
{
    if (m_loading)
        return;
    if (!m_core.endEffectAllowed()) {
        m_asker.error(resText(642));
        setIndexQuietly(ComboBoxODJETI, 0);
    }
    changed();
}

void TFormEdCykl::durationArrows()
{
    if (m_loading)
        return;
    const int d = UpDownDOBA->position();
    // The position already holds the new value; only the text has to follow before the half is
    // stored.
    m_loading = true;
    EditDOBA->setText(d ? QString::number(d) : QString());
    m_loading = false;
    changed();
}

void TFormEdCykl::durationTyped()
{
    if (m_loading || EditDOBA->isReadOnly())
        return;
    const int d = parseDuration(EditDOBA->text().toStdString());
    const QString shown = d ? QString::number(d) : QString();
    // Without this test, pressing Enter or just leaving the field would mark the cycles as
    // modified. With the arrows at 7, the text "7" ends here, while "007" goes on and is rewritten
    // without its leading zeros.
    if (d == UpDownDOBA->position() && shown == EditDOBA->text())
        return; // nothing typed since the last store
    m_loading = true;
    UpDownDOBA->setPosition(d);
    EditDOBA->setText(shown);
    m_loading = false;
    changed();
}

void TFormEdCykl::identLeft()
{
    // Compared in CP1250, the form in which the ident is kept.
    if (toCp1250(EditID->text()) != m_core.current().Ident)
        m_core.NewHalf = false;
}

// --- commands ---

void TFormEdCykl::clearHalfCommand()
{
    m_core.ClearHalf();
    StringGrid1->item(m_core.step - 1, m_core.side - 1)->setText(QString());
    LoadHalf();
    // LoadHalf works with m_loading raised and so does not mark the change; the commands set the
    // flag themselves.
    m_core.Modified = true;
}

void TFormEdCykl::cutOrCopyHalf(bool cut)
{
    if (cut) {
        m_core.cutHalf();
        StringGrid1->item(m_core.step - 1, m_core.side - 1)->setText(QString());
        LoadHalf();
        m_core.Modified = true;
    } else {
        m_core.copyHalf();
    }
    // The copied data may be the first, so the paste items are brought up to date after a cut as
    // well as after a copy.
    updatePasteItems();
}

void TFormEdCykl::pasteHalf()
{
    if (!m_core.halfPasteEnabled)
        return;
    m_core.pasteHalf();
    // The pasted half passes through the controls before it is stored again. With a panel length
    // of 100, a pasted width of 120 would be limited to 100 by the spin box, and 100 would be
    // stored.
    LoadHalf();
    storeHalf();
    m_core.Modified = true;
}

void TFormEdCykl::cutOrCopyCycle(bool cut)
{
    // A cut is a copy followed by a clear; the copy must come first, while the cycle still has its
    // data.
    m_core.copyCycle();
    if (cut)
        clearCycleCommand();
    updatePasteItems();
}

void TFormEdCykl::selectFirstHalf()
{
    {
        // Selecting a new cell would run cellSelected and load the half twice, while an already
        // current cell would emit nothing. With the signals blocked, the one LoadHalf below covers
        // both cases. It loads the half that m_core points at, so side and step must already be
        // right.
        const QSignalBlocker block(StringGrid1);
        StringGrid1->setCurrentCell(0, 0);
    }
    LoadHalf();
}

// Common end of the commands that replace or clear whole cycles: the grid is refilled before a
// half is loaded, and the change is marked.
void TFormEdCykl::showFromFirstHalf()
{
    FillGrid();
    selectFirstHalf();
    m_core.Modified = true;
}

void TFormEdCykl::pasteCycle()
{
    if (!m_core.cyclePasteEnabled)
        return;
    m_core.pasteCycle();
    showFromFirstHalf();
    // Only the selected half goes through the controls and is stored again; the rest stays as
    // m_core pasted it.
    storeHalf();
}

void TFormEdCykl::clearCycleCommand()
{
    m_core.clearCycle();
    showFromFirstHalf();
}

void TFormEdCykl::clearAllCommand()
{
    m_core.clearAllCycles();
    showFromFirstHalf();
}

void TFormEdCykl::updatePasteItems()
{
    PopMenuPaste->setEnabled(m_core.halfPasteEnabled);
    PopMenuPasteCykl->setEnabled(m_core.cyclePasteEnabled);
}

// Accepting, rejecting and closing the dialog all end here, so edits are reported to the host
// whichever way it is left.
void TFormEdCykl::done(int result)
{
    if (m_core.Modified)
        m_host.setDocumentModified(true);
    // Passed on once: closing again without a change does not mark a saved document.
    m_core.Modified = false;
    QDialog::done(result);
}

// The qualified name picks the free function, since the plain name would find this method. It also
// records the highest missing text number, which FormActivate uses for the list.
bool TFormEdCykl::CheckCycles() { return inner::CheckCycles(m_db, m_asker, &m_core.HighestMissingText); }

// --- files ---

void TFormEdCykl::menuImport()
{
    QString file;
    int filter = 1;
    if (!m_openDialog || !m_openDialog(file, filter))
        return;
    m_lastFile = file;
    m_lastFolder = QFileInfo(file).absolutePath();
    importFile(file, filter);
}

bool TFormEdCykl::importFile(const QString& path, int filter)
{
    ProgressHost& progress = m_host.progress();
    bool read = false;
    if (filter == 1) {
        // A .cyk file that cannot be read ends here, without the check and refresh below. A failed
        // image read does go on to them, so the dialog shows what the database then holds.
        if (!readCykFile(path.toStdString(), m_db, progress, m_asker))
            return false;
        read = true;
    } else {
        progress.showProgress(resText(313));
        StandardImportEditors editors(m_db, m_asker, progress);
        PanelImageReader reader(m_db, editors, progress, m_asker);
        read = reader.ReadPanelImage(path.toStdString(), ImageSection::Cycles, false, filter == 3);
        progress.hideProgress();
        if (read)
            m_lastFile.clear();
    }
    if (read) {
        m_host.setDocumentModified(true);
        // The host has just been told, which also covers edits made before the import, so done
        // need not report them again.
        m_core.Modified = false;
    }
    // Must precede FormActivate, which builds the text list from the number found here.
    CheckCycles();
    FormActivate();
    return read;
}

void TFormEdCykl::menuExport()
{
    QString file;
    int filter = 1;
    if (!m_saveDialog || !m_saveDialog(file, filter))
        return;
    m_host.setFileDir(QFileInfo(file).absolutePath().toStdString());
    std::string name = file.toStdString();
    // A name such as "plan" becomes "plan.cyk". This precedes exportFile, so its question about
    // overwriting concerns the name really written.
    if (!endsWithLower(name, ".cyk"))
        name += ".cyk";
    exportFile(QString::fromStdString(name));
}

bool TFormEdCykl::exportFile(const QString& path)
{
    const std::string name = path.toStdString();
    if (QFileInfo::exists(path) && !m_asker.confirm(FormatMsg(423, name)))
        return false;
    // Remembered only once overwriting is agreed, so a refusal keeps the earlier name for the next
    // save dialog.
    m_lastFile = path;
    return saveCycles(m_db, name, m_asker);
}

} // namespace kezo::inner
