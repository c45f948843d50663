#include "inner/ui/formedzast.h"

#include "common/ui/formtisk.h"
#include "common/ui/printpainter.h"
#include "common/ui/qtext.h"
#include "inner/core/emulator.h"
#include "inner/core/printjob.h"
#include "inner/core/strings.h"
#include "inner/ui/editorplace.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
    std::function<void(bool up)> stepped;
    void stepBy(int steps) override
    {
        if (stepped && steps != 0)
            stepped(steps > 0);
    }

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

// Counts the editor's own dialogs so that losing activation to one of them does not close the editor.
class TFormEdZAST::GuardedAsker : public Asker {
public:
    GuardedAsker(Asker& inner, int& depth) : m_inner(inner), m_depth(depth) {}
    Reply ask(std::string_view text, Buttons buttons, Severity severity) override
    {
        ++m_depth;
        const Reply r = m_inner.ask(text, buttons, severity);
        --m_depth;
        return r;
    }
    OverwriteReply askOverwrite(std::string_view text) override
    {
        ++m_depth;
        const OverwriteReply r = m_inner.askOverwrite(text);
        --m_depth;
        return r;
    }

private:
    Asker& m_inner;
    int& m_depth;
};

TFormEdZAST::TFormEdZAST(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent)
    : QWidget(parent, Qt::Window), m_db(db), m_host(host)
{
    m_asker = std::make_unique<GuardedAsker>(asker, m_dialogs);
    m_core = std::make_unique<StopEditorCore>(db, host, *m_asker);
    setObjectName(QStringLiteral("FormEdZAST"));
    buildUi();
    applyTexts();
    m_core->ClearForm();
    m_core->FocusNumber = false;
    loadControls();
}

TFormEdZAST::~TFormEdZAST() = default;

void TFormEdZAST::buildUi()
{
    auto named = [](QObject* o, const char* name) { o->setObjectName(QString::fromLatin1(name)); };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    m_menuBar = new QMenuBar(this);
    root->setMenuBar(m_menuBar);
    MenuSoubor = m_menuBar->addMenu(QString());
    named(MenuSoubor, "MenuSoubor");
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
    MenuVymazatJednu = action(MenuSoubor, "MenuVymazatJednu", [this] { menuDeleteOne(); });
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
    PopMenuVymazZAST = action(PopupMenu1, "PopMenuVymazZAST", [this] { menuDeleteOne(); });
    PopMenuVymazVseZAST = action(PopupMenu1, "PopMenuVymazVseZAST", [this] { MenuVymazatVsechnyClick(); });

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
    StringGrid1 = new QTableWidget(0, 2);
    named(StringGrid1, "StringGrid1");
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnWidth(0, 10);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->installEventFilter(this);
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
    EditN->setMaxLength(4);
    EditN->installEventFilter(this);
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

    connect(Edit1, &QLineEdit::textEdited, this, [this] { edit1Changed(); });
    connect(SpinEditF1, &QSpinBox::valueChanged, this, [this] { fontChanged(); });
    connect(SpeedButtonMP1, &QToolButton::clicked, this, [this] { spacingStep(1); });
    connect(SpeedButtonMM1, &QToolButton::clicked, this, [this] { spacingStep(-1); });
    connect(SpeedButtonBEZI, &QToolButton::clicked, this, [this] { runningClicked(); });
    connect(SpeedButtonINV1, &QToolButton::clicked, this, [this] { inversionClicked(); });
    connect(CheckBoxAF, &QCheckBox::clicked, this, [this] { autoformatClicked(); });
    connect(SpeedButtonLD1, &QToolButton::clicked, this, [this] { positionClicked(0); });
    connect(SpeedButtonL1, &QToolButton::clicked, this, [this] { positionClicked(1); });
    connect(SpeedButtonC1, &QToolButton::clicked, this, [this] { positionClicked(2); });
    connect(SpeedButtonP1, &QToolButton::clicked, this, [this] { positionClicked(3); });
    connect(SpeedButtonPD1, &QToolButton::clicked, this, [this] { positionClicked(4); });
    connect(StringGrid1, &QTableWidget::cellChanged, this, [this](int r, int c) { gridCellChanged(r, c); });
    connect(StringGrid1, &QTableWidget::itemSelectionChanged, this, [this] { gridRowSelected(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int i) { pageChanged(i); });
    connect(ButtonULOZ, &QPushButton::clicked, this, [this] { buttonUloz(); });
    connect(ButtonNOVY, &QPushButton::clicked, this, [this] { buttonNovy(); });
    connect(ButtonZOBRAZ, &QPushButton::clicked, this, [this] { buttonZobraz(); });
    connect(ButtonUKAZKA, &QPushButton::clicked, this, [this] { buttonUkazka(); });
    connect(SpeedButtonEKVI, &QToolButton::clicked, this, [this] { ekviButton(); });
    connect(EditEKVI, &QLineEdit::textEdited, this, [this] { ekviEdited(); });
    connect(EditN, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_updating)
            m_core->EditN = t.toStdString();
    });
}

void TFormEdZAST::applyTexts()
{
    setWindowTitle(res(266));
    MenuSoubor->setTitle(res(26));
    MenuNacti->setText(res(30));
    MenuPridej->setText(res(31));
    MenuUlozJako->setText(res(7));
    MenuVlozitNOVY->setText(res(49));
    PopMenuVlozitNOVY->setText(res(49));
    MenuVymazatJednu->setText(res(22));
    PopMenuVymazZAST->setText(res(22));
    MenuVymazatVsechny->setText(res(29));
    PopMenuVymazVseZAST->setText(res(29));
    MenuZpet->setText(res(50));
    PopMenuZpet->setText(res(50));
    MenuTisk->setText(res(37));
    MenuZavrit->setText(res(35));
    PageControl1->setTabText(0, res(150));
    PageControl1->setTabText(1, res(151));
    GroupBoxN->setTitle(QLatin1Char(' ') + res(210) + QLatin1Char(' '));
    ButtonULOZ->setText(res(103));
    ButtonZOBRAZ->setText(res(110));
    CheckBoxAF->setText(res(262));
    ButtonNOVY->setText(res(113));
    ButtonUKAZKA->setText(res(100));
}

// --- core state -> controls ----------------------------------------------------------------------------------

void TFormEdZAST::loadTextPage()
{
    const bool was = m_updating;
    m_updating = true;
    const TextPage& p = m_core->Page;
    if (Edit1->text() != fromCp1250(p.text))
        Edit1->setText(fromCp1250(p.text));
    SpinEditF1->setValue(p.font);
    SpeedButtonBEZI->setChecked(p.running);
    SpeedButtonINV1->setChecked(p.inverted);
    CheckBoxAF->setChecked(p.autoformat);
    for (QToolButton* b : {SpeedButtonLD1, SpeedButtonL1, SpeedButtonC1, SpeedButtonP1, SpeedButtonPD1})
        b->setEnabled(!p.running);
    ButtonUKAZKA->setVisible(m_core->PreviewVisible);
    m_updating = was;
}

void TFormEdZAST::loadGrid()
{
    const bool was = m_updating;
    m_updating = true;
    const auto& rows = m_core->Grid;
    const int count = std::max(1, int(rows.size()));
    StringGrid1->setRowCount(count);
    for (int r = 0; r < count; ++r) {
        auto* marker = StringGrid1->item(r, 0);
        if (!marker) {
            marker = new QTableWidgetItem;
            marker->setFlags(Qt::ItemIsEnabled);
            StringGrid1->setItem(r, 0, marker);
        }
        const QString text = size_t(r) < rows.size() ? fromCp1250(rows[size_t(r)]) : QString();
        auto* cell = StringGrid1->item(r, 1);
        if (!cell)
            StringGrid1->setItem(r, 1, new QTableWidgetItem(text));
        else if (cell->text() != text)
            cell->setText(text);
    }
    const int row = std::clamp(m_core->GridRow, 0, count - 1);
    for (int r = 0; r < count; ++r)
        StringGrid1->item(r, 0)->setText(r == row ? QStringLiteral("▶") : QString());
    StringGrid1->setCurrentCell(row, 1);
    m_updating = was;
}

void TFormEdZAST::loadEquivalent()
{
    const bool was = m_updating;
    m_updating = true;
    const bool shown = m_db.EquivalentsMode == 1;
    EditEKVI->setVisible(shown);
    SpeedButtonEKVI->setVisible(shown);
    EditEKVI->setText(fromCp1250(m_core->Ekvi));
    SpeedButtonEKVI->setChecked(m_core->EkviDefault);
    m_updating = was;
}

void TFormEdZAST::updateMenus()
{
    const StopEditorCore& c = *m_core;
    MenuZpet->setEnabled(c.UndoEnabled);
    PopMenuZpet->setEnabled(c.UndoEnabled);
    for (QAction* a : {MenuPridej, MenuUlozJako, MenuTisk, MenuVymazatVsechny, PopMenuVymazVseZAST})
        a->setEnabled(c.DataMenusEnabled);
    MenuVymazatJednu->setEnabled(c.DataMenusEnabled && c.DeleteOneEnabled);
    PopMenuVymazZAST->setEnabled(c.DataMenusEnabled && c.DeleteOneEnabled);
}

void TFormEdZAST::loadControls()
{
    const bool was = m_updating;
    m_updating = true;
    loadTextPage();
    loadGrid();
    loadEquivalent();
    EditN->setText(QString::fromStdString(m_core->EditN));
    UpDownN->setValue(m_core->UpDownN);
    PageControl1->setCurrentIndex(m_core->MnemoPage ? 1 : 0);
    m_lastPage = PageControl1->currentIndex();
    updateMenus();
    m_updating = was;
}

void TFormEdZAST::pageFocus()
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

void TFormEdZAST::CloseEditor()
{
    if (isVisible())
        close();
}

bool TFormEdZAST::ConfirmReplace(std::string_view key, bool ask)
{
    return m_core->importer().confirmReplace(key, ask);
}

bool TFormEdZAST::StoreRecord(std::string& errorText)
{
    const bool ok = m_core->StoreRecord(errorText);
    loadControls();
    return ok;
}

void TFormEdZAST::ShowRecord(int number, std::string_view data)
{
    m_core->ShowRecord(number, std::string(data));
    loadControls();
}

void TFormEdZAST::ClearForm()
{
    m_core->ClearForm();
    loadControls();
    pageFocus();
}

void TFormEdZAST::EnableDataMenus(bool enabled)
{
    m_core->EnableDataMenus(enabled);
    updateMenus();
}

void TFormEdZAST::MenuVymazatVsechnyClick()
{
    m_core->DeleteAll();
    loadControls();
}

void TFormEdZAST::ShowEquivalent(bool show)
{
    m_core->ShowEquivalent(show);
    loadEquivalent();
}

bool TFormEdZAST::modified() const { return m_core->Modified; }
void TFormEdZAST::setModified(bool on) { m_core->Modified = on; }
std::string& TFormEdZAST::errorText() { return m_core->StoreError; }
bool TFormEdZAST::answerForAll() const { return m_core->importer().answerForAll(); }
void TFormEdZAST::clearAnswerForAll() { m_core->importer().clearAnswerForAll(); }

void TFormEdZAST::setAutoformatChecked(bool on)
{
    m_core->Page.autoformat = on;
    const bool was = m_updating;
    m_updating = true;
    CheckBoxAF->setChecked(on);
    m_updating = was;
}

// --- TEXT page -------------------------------------------------------------------------------------------------

void TFormEdZAST::edit1Changed()
{
    if (m_updating)
        return;
    StopEditorCore& c = *m_core;
    c.Page.text = toCp1250(Edit1->text());
    if (c.Page.text.empty())
        c.Page.inverted = false;
    c.textChanged(c.GridRow);
    c.PreviewVisible = c.Page.running || c.Grid.size() > 1;
    m_host.showNotFound(ItemKind::Stops, "");
    m_updating = true;
    SpeedButtonINV1->setChecked(c.Page.inverted);
    SpinEditF1->setValue(c.Page.font);
    ButtonUKAZKA->setVisible(c.PreviewVisible);
    m_updating = false;
    loadGrid();
    loadEquivalent();
    updateMenus();
}

void TFormEdZAST::fontChanged()
{
    if (m_updating)
        return;
    m_core->setFont(SpinEditF1->value());
    loadControls();
}

void TFormEdZAST::spacingStep(int delta)
{
    if (m_updating)
        return;
    m_core->stepSpacing(delta);
    loadControls();
}

void TFormEdZAST::runningClicked()
{
    if (m_updating)
        return;
    m_core->setRunning(SpeedButtonBEZI->isChecked());
    loadControls();
}

void TFormEdZAST::inversionClicked()
{
    if (m_updating)
        return;
    m_core->setInverted(SpeedButtonINV1->isChecked());
    loadControls();
}

void TFormEdZAST::autoformatClicked()
{
    if (m_updating)
        return;
    if (m_core->setAutoformat(CheckBoxAF->isChecked()))
        loadControls();
}

void TFormEdZAST::positionClicked(int which)
{
    if (m_updating)
        return;
    if (m_core->position(StopEditorCore::Position(which)))
        loadControls();
}

// --- MNEMO page ------------------------------------------------------------------------------------------------

void TFormEdZAST::gridCellChanged(int row, int column)
{
    if (m_updating || column != 1)
        return;
    StopEditorCore& c = *m_core;
    c.Grid.resize(size_t(StringGrid1->rowCount()));
    auto* item = StringGrid1->item(row, 1);
    c.Grid[size_t(row)] = toCp1250(item ? item->text() : QString());
    c.GridRow = row;
    c.gridChanged();
    loadTextPage();
    loadEquivalent();
    updateMenus();
}

void TFormEdZAST::gridRowSelected()
{
    if (m_updating)
        return;
    const int row = StringGrid1->currentRow();
    if (row < 0)
        return;
    m_core->GridRow = row;
    m_updating = true;
    for (int r = 0; r < StringGrid1->rowCount(); ++r)
        if (auto* marker = StringGrid1->item(r, 0))
            marker->setText(r == row ? QStringLiteral("▶") : QString());
    m_updating = false;
    m_core->preview(row, int(m_core->RecordData.size()));
}

void TFormEdZAST::gridKey(QKeyEvent* e)
{
    StopEditorCore& c = *m_core;
    const int row = std::max(0, StringGrid1->currentRow());
    c.Grid.resize(size_t(std::max(1, StringGrid1->rowCount())));
    if (e->key() == Qt::Key_Delete) {
        c.Grid.erase(c.Grid.begin() + row);
        c.GridRow = std::min(row, std::max(0, int(c.Grid.size()) - 1));
    } else if (e->key() == Qt::Key_Insert) {
        c.Grid.insert(c.Grid.begin() + row, std::string());
        c.GridRow = row;
    } else {
        c.Grid.insert(c.Grid.begin() + row + 1, std::string());
        c.GridRow = row + 1;
    }
    c.gridChanged();
    c.PreviewVisible = c.Grid.size() > 1;
    m_host.showNotFound(ItemKind::Stops, "");
    loadGrid();
    loadTextPage();
    loadEquivalent();
    updateMenus();
}

void TFormEdZAST::pageChanged(int index)
{
    if (m_updating)
        return;
    StopEditorCore& c = *m_core;
    if (m_lastPage == 1 && index == 0 && !c.textPageHoldsGrid()) {
        const std::string question = resText(463) + "\r" + resText(464);
        if (!m_asker->confirm(question)) {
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

void TFormEdZAST::buttonUloz()
{
    m_core->Store();
    loadControls();
}

void TFormEdZAST::buttonNovy()
{
    m_core->storeIfAutomatic();
    m_host.showNotFound(ItemKind::Stops, "");
    m_core->ClearForm();
    m_core->Modified = false;
    loadControls();
    if (isVisible())
        EditN->setFocus();
}

void TFormEdZAST::buttonZobraz()
{
    m_core->EditN = EditN->text().toStdString();
    if (m_core->EditN.empty())
        return;
    m_core->ShowByNumber();
    loadControls();
    pageFocus();
}

void TFormEdZAST::buttonUkazka()
{
    StopEditorCore& c = *m_core;
    const QList<QWidget*> controls = {ButtonULOZ, ButtonNOVY,  ButtonZOBRAZ, PageControl1, SpeedButtonEKVI,
                                      EditEKVI,   Edit1,       EditN,        UpDownN,      StringGrid1};
    if (!m_playing) {
        c.preview(-1, int(c.RecordData.size()));
        for (QWidget* w : controls)
            w->setEnabled(false);
        MenuSoubor->setEnabled(false);
        PopMenuVymazZAST->setEnabled(false);
        m_host.clearCycleHalf();
        m_host.setDemo(m_core->kind().window, true);
        ButtonUKAZKA->setText(res(101));
        m_playing = true;
    } else {
        ButtonUKAZKA->setText(res(100));
        for (QWidget* w : controls)
            w->setEnabled(true);
        MenuSoubor->setEnabled(true);
        updateMenus();
        m_host.selectCycleHalf(3);
        m_host.setDemo(m_core->kind().window, false);
        m_db.Windows[WinCycleLeft].Running = 0;
        m_db.Windows[WinCycleRight].Running = 0;
        c.preview(c.MnemoPage ? c.GridRow : -1, c.plainLength());
        m_playing = false;
    }
}

void TFormEdZAST::demonstrationDone()
{
    if (m_playing)
        buttonUkazka();
}

void TFormEdZAST::upDownStep(bool up)
{
    if (m_core->list().empty())
        return;
    m_core->Step(up);
    loadControls();
}

void TFormEdZAST::ekviButton()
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

void TFormEdZAST::ekviEdited()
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

bool TFormEdZAST::importFile(const QString& path, int filter, bool append)
{
    m_fileName = path;
    const bool ok = m_core->Import(path.toStdString(), filter, append);
    loadControls();
    pageFocus();
    return ok;
}

bool TFormEdZAST::exportFile(const QString& path, int filter)
{
    m_fileName = path;
    return m_core->Export(path.toStdString(), filter);
}

QString TFormEdZAST::startFolder() const
{
    const std::string dir = m_host.fileDir();
    return dir.empty() ? QDir::currentPath() : QString::fromStdString(dir);
}

void TFormEdZAST::menuImport(bool append)
{
    m_core->storeIfAutomatic();
    const QStringList filters = {
        res(194) + QStringLiteral(" (*.zst)"),  res(195) + QStringLiteral(" (*.txt)"),
        res(195) + QStringLiteral(" (*.zs)"),   res(190) + QStringLiteral(" (*.hex)"),
        res(190) + QStringLiteral(" (*.bin)"),  res(197) + QStringLiteral(" (*.zpd *.zpf)"),
    };
    QString selected = filters.value(m_importFilter - 1);
    ++m_dialogs;
    const QString path = QFileDialog::getOpenFileName(this, res(append ? 291 : 290), startFolder(),
                                                      filters.join(QStringLiteral(";;")), &selected);
    --m_dialogs;
    if (path.isEmpty())
        return;
    m_host.setFileDir(QFileInfo(path).absolutePath().toStdString());
    m_importFilter = int(filters.indexOf(selected)) + 1;
    if (m_importFilter < 1)
        m_importFilter = 1;
    importFile(path, m_importFilter, append);
}

void TFormEdZAST::menuExport()
{
    m_core->storeIfAutomatic();
    const QStringList filters = {res(194) + QStringLiteral(" (*.zst)"), res(195) + QStringLiteral(" (*.txt)"),
                                 res(195) + QStringLiteral(" (*.zs)")};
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
    const int filter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    const std::string path =
        withFilterExtension(dialog.selectedFiles().first().toStdString(), EditorKind::stops(), std::max(1, filter));
    exportFile(QString::fromStdString(path), std::max(1, filter));
}

void TFormEdZAST::menuDeleteOne()
{
    m_core->DeleteOne();
    loadControls();
}

void TFormEdZAST::menuUndo()
{
    m_core->Undo();
    loadControls();
}

// --- window ----------------------------------------------------------------------------------------------------

void TFormEdZAST::showStoreError()
{
    if (!m_core->StoreError.empty())
        m_asker->error(FormatMsg(465, m_core->StoreError));
}

void TFormEdZAST::activate()
{
    placeOverMainWindow(*this);
    fitGridRows();
    m_host.selectCycleHalf(3);
    m_host.setEditing(m_core->kind().window, true);
    m_db.Windows[WinCycleLeft].Running = 0;
    m_db.Windows[WinCycleRight].Running = 0;
    m_host.showNotFound(ItemKind::Stops, "");
    if (!m_host.exists(ItemKind::Stops) && !m_core->Modified)
        m_core->ClearForm();
    m_core->ShowEquivalent(m_db.EquivalentsMode != 0);
    loadControls();
    pageFocus();
    m_core->preview(m_core->MnemoPage ? m_core->GridRow : -1, m_core->plainLength());
    m_core->FocusNumber = false;
    showStoreError();
}

void TFormEdZAST::deactivate()
{
    if (m_playing)
        buttonUkazka();
    m_host.clearCycleHalf();
    m_host.setEditing(m_core->kind().window, false);
    m_core->preview(-1, m_core->plainLength());
    close();
}

bool TFormEdZAST::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        activate();
    else if (e->type() == QEvent::WindowDeactivate && m_dialogs == 0 && isVisible())
        deactivate();
    return QWidget::event(e);
}

void TFormEdZAST::fitGridRows()
{
    // five rows fill the grid; a hidden page's grid has no size of its own yet, so this runs again at its resize
    StringGrid1->verticalHeader()->setDefaultSectionSize(std::max(8, (StringGrid1->height() - 8) / 5));
}

bool TFormEdZAST::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == StringGrid1 && e->type() == QEvent::Resize)
        fitGridRows();
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (watched == EditN) {
            MenuVymazatJednu->setEnabled(false);
            PopMenuVymazZAST->setEnabled(false);
            m_core->DeleteOneEnabled = false;
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                buttonZobraz();
                return true;
            }
            if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Tab ||
                k->key() == Qt::Key_Escape)
                return false;
            const QString t = k->text();
            const char c = k->key() == Qt::Key_Backspace ? '\b'
                           : t.size() == 1                ? char(t.at(0).toLatin1() == 'x' ? 'X' : t.at(0).toLatin1())
                                                          : '\0';
            if (!StopEditorCore::acceptsKey(c, EditN->text().toStdString(), m_db.PanelType))
                return true;
            if (c == 'X' && t == QStringLiteral("x")) {
                EditN->insert(QStringLiteral("X"));
                return true;
            }
            return false;
        }
        if (watched == StringGrid1) {
            const bool ctrl = k->modifiers() & Qt::ControlModifier;
            if ((ctrl && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Insert)) ||
                k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // keys of the cell editor go to the editor, not to the grid
                gridKey(k);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFormEdZAST::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace kezo::inner

namespace kezo::inner {

FormTISK& TFormEdZAST::printDialog()
{
    if (!m_print) {
        std::map<int, QString> names;
        for (const auto& [kind, name] : printKindNames())
            names[kind] = QString::fromStdString(name);
        m_print = std::make_unique<FormTISK>(std::move(names), window());
    }
    return *m_print;
}

void TFormEdZAST::MenuTiskClick()
{
    const EditorKind& kind = m_core->kind();
    if (m_db.list(kind.kind).empty())
        return;
    FormTISK& dialog = printDialog();
    QString from, to;
    bool economy = true;
    ++m_dialogs;
    const bool ok = dialog.AskPrintRange(kind.printKind, from, to, economy);
    if (ok) {
        // A print emulator of its own: the preview's state stays as it is.
        Emulator emulator(m_db);
        const auto records = printRecords(emulator, kind, from.toStdString(), to.toStdString());
        const std::string fileName = m_host.fileName();
        printWithDialogPrinter(dialog, this, QApplication::applicationName(), [&](int w, int h) {
            return printLayoutOf(records, kind, m_db, fileName, economy, w, h);
        }, m_askPdf);
    }
    --m_dialogs;
}

} // namespace kezo::inner
