/*
 * Drives the outer-panel editor's main window around one PanelDatabase, which the pickers, the
 * preview, the record editors and the font editor share. A choice in a picker comes back through
 * PickerHost, which passes the record to the editor and then to the preview. Commands that replace
 * or drop the document first run storePending, then documentQuestions, and go on only if both
 * return true. Busy is set around reading and writing images, because progress steps run pending
 * events and user commands can arrive in the middle. Modified, EquivalentsModified and the font
 * editor's FontsModified together decide what is asked before data is given up.
 */
#include "outer/ui/formmain.h"

#include "common/core/fontfile.h"
#include "common/core/panelcodes.h"
#include "common/ui/formedfont.h"
#include "common/ui/messages.h"
#include "common/ui/overwritequestion.h"
#include "common/ui/formtisk.h"
#include "common/ui/recordpicker.h"
#include "common/ui/updown.h"
#include "outer/core/panelimage.h"
#include "outer/core/panelsettings.h"
#include "outer/core/pickerkeys.h"
#include "outer/core/strings.h"
#include "outer/ui/formkonf.h"
#include "outer/ui/formvolby.h"
#include "outer/ui/previewgrid.h"
#include "outer/ui/printtexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::outer;

namespace {

QString tr8(int id) { return QString::fromStdString(resText(id)); }
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string u8(const QString& s) { return s.toStdString(); }
const std::array<ItemKind, 3> kKinds{ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops};

} // namespace

// Progress of the readers and writers on the status bar; pending events run between steps.
class TFormMAIN::Host : public ProgressHost {
public:
    explicit Host(TFormMAIN& w) : m_w(w) {}
    // The length is passed along because a string_view need not end with a zero byte.
    void showProgress(std::string_view text) override { m_w.showProgress(QString::fromUtf8(text.data(), qsizetype(text.size()))); }
    void setProgress(int position) override { m_w.setProgress(position); }
    void hideProgress() override { m_w.hideProgress(); }

private:
    TFormMAIN& m_w;
};

// Questions go to whichever asker is set now (tests replace it after the editors were made).
class TFormMAIN::ForwardAsker : public Asker {
public:
    explicit ForwardAsker(TFormMAIN& w) : m_w(w) {}
    Reply ask(std::string_view text, Buttons buttons, Severity severity) override
    {
        return m_w.asker().ask(text, buttons, severity);
    }
    OverwriteReply askOverwrite(std::string_view text) override { return m_w.asker().askOverwrite(text); }

private:
    TFormMAIN& m_w;
};

TFormMAIN::TFormMAIN(QWidget* parent, SettingsStore* settings)
    : QMainWindow(parent), m_db(std::make_unique<PanelDatabase>()), m_settings(settings)
{
    setObjectName(QStringLiteral("FormMAIN"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    m_ownAsker = std::make_unique<MessageBoxAsker>(QString::fromLatin1(kAppTitle), this);
    m_ownAsker->setOverwriteDialog(overwriteQuestionDialog(
        {tr8(321), tr8(322), tr8(323), tr8(324), tr8(325)}, OverwriteQuestion::Placement::ScreenCentre));
    m_asker = m_ownAsker.get();
    m_forwardAsker = std::make_unique<ForwardAsker>(*this);
    m_host = std::make_unique<Host>(*this);
    m_standIn = std::make_unique<StandInTextEditors>(*m_db, *m_forwardAsker);
    m_editors = m_standIn.get();
    FileDir = QDir::currentPath();
    // A store passed in by the caller stays the caller's; the window creates and owns one only
    // when none was given.
    if (!m_settings) {
        m_ownSettings = std::make_unique<QSettingsStore>(kAppTitle);
        m_settings = m_ownSettings.get();
    }
    RecentPaths none;
    outer::RecentFiles recent;
    // The settings go into the database before the preview and the pickers are built on it.
    readPanelSettings(*m_db, *m_settings, recent, *m_forwardAsker);
    for (size_t i = 0; i < recent.size(); ++i)
        RecentFiles[i] = q(recent[i]);
    m_preview = std::make_unique<Preview>(*m_db);
    buildWindow();

    // The font editor reaches the window through this profile: the callbacks lend it the folder,
    // the progress display and the modified flag.
    FontProfile fp;
    fp.rows = 28;
    fp.fontEditOnChange = true;
    fp.appTitle = QString::fromLatin1(kAppTitle);
    fp.images = outerImageFontProfile();
    fp.defaultKeys = DefaultKeyTable(PanelFamily::Outer);
    fp.litColor = QColor(255, 255, 0);
    fp.modified = [this] { setModified(); };
    fp.afterLoad = [this] { m_db->UpdateBlockGlyphFont(); };
    // Glyphs may have changed while the editor was open, so the missing-font notice is
    // re-evaluated and the preview fields start again.
    fp.closed = [this] {
        updateFontNotice();
        m_preview->RestartFields();
    };
    fp.folder = [this] { return FileDir; };
    fp.setFolder = [this](const QString& dir) { FileDir = dir; };
    fp.showProgress = [this](const QString& text) { showProgress(text); };
    fp.setProgress = [this](int position) { setProgress(position); };
    fp.hideProgress = [this] { hideProgress(); };
    // Reads just the fonts section of an image. setBusy also disables the font editor that asked
    // for it, so nothing can be edited there while progress steps run events.
    fp.readImageFonts = [this](const QString& file, bool binary) {
        setBusy(true);
        OuterImageReader reader(*m_db, *m_editors, *m_host, *m_forwardAsker, imageProfile());
        const bool ok = reader.ReadPanelImage(u8(file), OuterSection::Fonts, false, binary);
        setBusy(false);
        return ok;
    };
    // The profile is moved from here, so fp must be complete by this line and not be used after
    // it.
    m_fontEditor = new TFormEdFONT(std::move(fp), this);
    // Both dialogs open through callable members. The menu handlers test them first, so an empty
    // one makes its command do nothing.
    m_configDialog = [this] { konfDialog().exec(); };
    m_optionsDialog = [this] { volbyDialog().exec(); };
    m_fontEditor->setTarget(&m_db->Fonts, &m_db->KeyTable);
    m_fontEditor->setAsker(m_forwardAsker.get());

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(kPreviewTickMs);
    connect(m_timer, &QTimer::timeout, this, [this] { DrawGridP->tick(); });
    m_timer->start();

    // The window starts in the same state as after closing a document: document menus off, pickers
    // reset and disabled, preview hidden.
    setDocumentMenus(0);
    ClearDatabase();
    PanelP->hide();
}

// The settings are written here and not in closeEvent, so the recent list that closeEvent has just
// updated is the one stored. The timer stops first so that no tick comes while the window is being
// taken down.
TFormMAIN::~TFormMAIN()
{
    m_timer->stop();
    outer::RecentFiles recent;
    for (size_t i = 0; i < recent.size(); ++i)
        recent[i] = u8(RecentFiles[i]);
    writePanelSettings(*m_db, *m_settings, recent);
}

// Null brings back the window's own message boxes. The pointer is only borrowed, so a replacement
// must live as long as it is set.
void TFormMAIN::setAsker(Asker* asker) { m_asker = asker ? asker : m_ownAsker.get(); }

void TFormMAIN::setTextEditors(OuterTextEditors* editors) { m_editors = editors ? editors : m_standIn.get(); }

// What the pickers ask of the window: the editors' store, their records in editors and preview, the notices.
class TFormMAIN::PickerHost : public RecordPickerHost {
public:
    explicit PickerHost(TFormMAIN& w) : m(w) {}
    bool busy() const override { return m.Busy; }
    bool storeBeforeSwitch(ItemKind kind) override { return m.storePendingPicker(kind); }
    // Here index is the position in the database list and number is the key the user sees; they
    // differ as soon as the numbering has gaps. Preview fields count from 1, so destinations (kind
    // 1) use field 2.
    void showRecord(ItemKind kind, int index, int number) override
    {
        if (kind == ItemKind::Destinations)
            m.m_preview->ClearDestinationField();
        m.m_editors->ShowRecord(kind, number, m.list(kind).data(index));
        m.showInPreview(kind, index);
        m.m_preview->field(int(kind) + 1).Number = number;
    }
    // Handles a key that has no record. A line number is still drawn, since it can be shown
    // without a record, and the field keeps that number. Destinations and stops show their red
    // notice and an empty field whose Number becomes -1. In each case the editor form is cleared,
    // so it does not keep showing the previous record.
    void showMissing(ItemKind kind, int number, const QString& key) override
    {
        if (kind == ItemKind::Lines) {
            // Index -1 tells the preview that the text belongs to no list entry; the text itself
            // ends with '\r'.
            m.m_preview->ShowLine(lineNumberText(u8(key)) + '\r', -1);
            m.m_preview->LineState.Number = number;
        } else {
            QLabel* notice = m.picker(kind).notice;
            notice->setText(q(FormatMsg(kind == ItemKind::Destinations ? 400 : 401, u8(key))));
            notice->show();
            if (kind == ItemKind::Destinations)
                m.m_preview->ClearDestinationField();
            m.showEmptyField(kind);
        }
        m.m_editors->ClearForm(kind);
    }
    void showNothing(ItemKind kind) override { m.showEmptyField(kind); }
    bool confirmDelete(ItemKind kind, const QString& key) override
    {
        return m.m_asker->ask(FormatMsg(deleteOneQuestion(kind), u8(key)), Buttons::YesNo, Severity::Question) !=
               Reply::No;
    }
    // A negative next means that no entry is left to move to, and the preview is then given index
    // -1. Otherwise the preview is not touched here.
    void recordRemoved(ItemKind kind, int, int next) override
    {
        m.Modified = true;
        m.ShowItemCount(kind);
        if (next < 0)
            m.showInPreview(kind, -1);
    }

private:
    TFormMAIN& m;
};

// Describes one picker in a PickerProfile and creates it. m_pickerHost must already exist, because
// the picker receives a reference to it. The three kinds differ only in the profile values chosen
// by kind, so a change in behaviour for one of them belongs there.
void TFormMAIN::buildPicker(ItemKind kind, const char* suffix, int captionId, QLayout* into)
{
    // Rows are chosen by the numeric value of ItemKind, so they must stay in the order lines,
    // destinations, stops. The same holds for the captions.
    static const char* const names[3][3] = {{"PopMenuEditLIN", "PopMenuVymazLIN", "PopMenuVymazVseLIN"},
                                            {"PopMenuEditCIL", "PopMenuVymazCIL", "PopMenuVymazVseCIL"},
                                            {"PopMenuEditZAST", "PopMenuVymazZAST", "PopMenuVymazVseZAST"}};
    static const char* const captions[3][3] = {
        {"&Editovat linku", "Vymazat je&dnu linku", "Vymazat &všechny linky"},
        {"&Editovat cíl", "Vymazat je&den cíl", "Vymazat &všechny cíle"},
        {"&Editovat zastávku", "Vymazat je&dnu zastávku", "Vymazat &všechny zastávky"}};
    const auto k = size_t(kind);
    PickerProfile pp;
    pp.kind = kind;
    pp.suffix = QString::fromLatin1(suffix);
    pp.checkName = QString::fromLatin1(kind == ItemKind::Lines ? "CheckBoxL" : kind == ItemKind::Destinations ? "CheckBoxC" : "CheckBoxZ");
    pp.caption = QStringLiteral(" %1 ").arg(tr8(captionId));
    pp.onlyCaption = tr8(TxtOnlyExisting);
    for (size_t i = 0; i < 3; ++i) {
        pp.actionNames[i] = QString::fromLatin1(names[k][i]);
        pp.actionCaptions[i] = QString::fromUtf8(captions[k][i]);
    }
    pp.row = true;
    pp.startChecked = true;
    pp.maxLength = kind == ItemKind::Lines ? 3 : 4;
    pp.typeX = kind == ItemKind::Destinations;
    pp.keyAlwaysInText = kind != ItemKind::Destinations;
    pp.uncheckWhenMissing = kind == ItemKind::Lines;
    pp.storeOnEnter = true;
    pp.storeWhenChanging = true;
    pp.keyDisablesDelete = kind == ItemKind::Destinations;
    // These three call fourDigit() each time they run instead of keeping its value. A changed
    // configuration therefore reaches the key format with the next refill, without rebuilding the
    // picker.
    pp.keyOf = [this, kind](int number) { return q(pickerKeyOf(kind, number, fourDigit())); };
    pp.numberOf = [this, kind](const QString& t) { return pickerNumberOf(kind, u8(t), fourDigit()); };
    pp.itemText = [this, kind](std::string_view key) { return q(pickerText(kind, key, fourDigit())); };
    m_pickers[k] = std::make_unique<TRecordPicker>(std::move(pp), *m_pickerHost);
    TRecordPicker& p = picker(kind);
    // A starting range for keys without the fourth digit; applyPickers sets the range that fits
    // the configuration when a document is opened or reconfigured.
    p.updown->setRange(0, pickerMaximum(kind, false));
    into->addWidget(p.box);
    connect(p.edit, &QAction::triggered, this, [this, kind] { m_editors->ShowEditor(kind); });
    connect(p.delAll, &QAction::triggered, this, [this, kind] { deleteAll(kind); });
    // The picker gets the address of the list inside m_db. Documents are therefore cleared and
    // loaded within the same PanelDatabase object, not by replacing it.
    p.attach(&list(kind));
}

// Builds menus, preview, notices, pickers and status bar, in that order where one part needs
// another: the notice labels must exist before the pickers are given theirs, and m_pickerHost
// before the pickers are created. Widgets made without a parent get one when they are added to a
// layout, a scroll area or the window, which then owns them.
void TFormMAIN::buildWindow()
{
    auto* file = menuBar()->addMenu(QStringLiteral("&Soubor"));
    MenuSoubor = file;
    file->setObjectName(QStringLiteral("MenuSoubor"));
    // Takes any callable as slot. The connection has the window as its context object, so it ends
    // together with the window.
    auto add = [this](QMenu* m, const char* name, const char* text, auto slot) {
        QAction* a = m->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuNovy = add(file, "MenuNovy", "&Nový", [this] { MenuNovyClick(); });
    MenuOtevri = add(file, "MenuOtevri", "&Otevřít ...", [this] { MenuOtevriClick(); });
    MenuOtevritZnovu = file->addMenu(QStringLiteral("Otevřít zno&vu"));
    MenuOtevritZnovu->setObjectName(QStringLiteral("MenuOtevritZnovu"));
    // Menu entries are numbered from 1 and the array from 0: MenuFN1 calls MenuFNClick(1), which
    // opens RecentFiles[0].
    for (int i = 0; i < 5; ++i) {
        MenuFN[size_t(i)] = MenuOtevritZnovu->addAction(QString());
        MenuFN[size_t(i)]->setObjectName(QStringLiteral("MenuFN%1").arg(i + 1));
        connect(MenuFN[size_t(i)], &QAction::triggered, this, [this, i] { MenuFNClick(i + 1); });
    }
    // Captions are rebuilt each time the menu opens, so code that changes RecentFiles does not
    // have to touch the menu.
    connect(file, &QMenu::aboutToShow, this, [this] { updateRecentMenu(); });
    MenuUloz = add(file, "MenuUloz", "&Uložit", [this] { Save(); });
    MenuUlozJako = add(file, "MenuUlozJako", "Uložit j&ako ...", [this] { SaveAs(); });
    MenuZavrit = add(file, "MenuZavrit", "&Zavřít", [this] { MenuZavritClick(); });
    file->addSeparator();
    MenuKonec = add(file, "MenuKonec", "&Konec", [this] { MenuKonecClick(); });

    MenuRezim = menuBar()->addMenu(QStringLiteral("&Nástroje"));
    MenuRezim->setObjectName(QStringLiteral("MenuRezim"));
    MenuEdFONT = add(MenuRezim, "MenuEdFONT", "Editor &fontů", [this] { MenuEdFONTClick(); });
    // A suspended field has no editor to open. The state is tested at the click, in addition to
    // the enabling done by UpdatePickerStates; the next two entries work the same way.
    MenuEdLINKA = add(MenuRezim, "MenuEdLINKA", "Editor &linek", [this] {
        if (!m_preview->LineState.Suspended)
            m_editors->ShowEditor(ItemKind::Lines);
    });
    MenuEdCIL = add(MenuRezim, "MenuEdCIL", "Editor &cílů", [this] {
        if (!m_preview->DestState.Suspended)
            m_editors->ShowEditor(ItemKind::Destinations);
    });
    MenuEdZAST = add(MenuRezim, "MenuEdZAST", "Editor &zastávek", [this] {
        if (!m_preview->StopState.Suspended)
            m_editors->ShowEditor(ItemKind::Stops);
    });
    MenuRezim->addSeparator();
    MenuKonfig = add(MenuRezim, "MenuKonfig", "&Konfigurace", [this] { MenuKonfigClick(); });
    MenuVolby = add(MenuRezim, "MenuVolby", "&Nastavení", [this] { MenuVolbyClick(); });
    MenuInfo = menuBar()->addMenu(QStringLiteral("&Info"));
    MenuInfo->setObjectName(QStringLiteral("MenuInfo"));
    MenuOprogramu = add(MenuInfo, "MenuOprogramu", "&O programu", [this] { MenuOprogramuClick(); });

    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* main = new QVBoxLayout(Panel2);
    Label2 = new QLabel;
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight);
    main->addWidget(Label2);

    PanelP = new QWidget;
    PanelP->setObjectName(QStringLiteral("PanelP"));
    auto* pv = new QVBoxLayout(PanelP);
    pv->setContentsMargins(0, 0, 0, 0);
    DrawGridP = new PreviewGrid(*m_preview);
    DrawGridP->setObjectName(QStringLiteral("DrawGridP"));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("PanelLEM"));
    scroll->setWidget(DrawGridP);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setFrameShape(QFrame::NoFrame);
    // The grid keeps its own size, and the scroll area shows scroll bars when it does not fit,
    // instead of stretching it.
    scroll->setWidgetResizable(false);
    pv->addWidget(scroll, 1);
    main->addWidget(PanelP, 1);

    // Notices start hidden. The font notice follows updateFontNotice, the two red ones beside it
    // follow the pickers, and the yellow ones follow the grid's noticeChanged signal.
    auto notice = [](const char* name, const QString& text, const char* style) {
        auto* l = new QLabel(text);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QString::fromLatin1(style));
        l->hide();
        return l;
    };
    const char* red = "background:#c00000;color:white;font-weight:bold;padding:3px";
    const char* yellow = "background:#ffff00;color:black;font-weight:bold;padding:3px";
    PanelFNT = notice("PanelFNT", tr8(450), red);
    PanelHlasC = notice("PanelHlasC", QString(), red);
    PanelHlasZ = notice("PanelHlasZ", QString(), red);
    PanelVAROVANI[0] = notice("PanelVAROVANI_L", overflowNoticeText(FieldLine), yellow);
    PanelVAROVANI[1] = notice("PanelVAROVANI_C", overflowNoticeText(FieldDestination), yellow);
    PanelVAROVANI[2] = notice("PanelVAROVANI_Z", overflowNoticeText(FieldStop), yellow);
    auto* notices = new QHBoxLayout;
    for (QLabel* l : {PanelFNT, PanelHlasC, PanelHlasZ, PanelVAROVANI[0], PanelVAROVANI[1], PanelVAROVANI[2]})
        notices->addWidget(l);
    main->addLayout(notices);

    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* pick = new QHBoxLayout(Panel1);
    pick->setContentsMargins(0, 0, 0, 0);
    m_pickerHost = std::make_unique<PickerHost>(*this);
    buildPicker(ItemKind::Lines, "LINKA", TxtLine, pick);
    buildPicker(ItemKind::Destinations, "CIL", TxtDestination, pick);
    buildPicker(ItemKind::Stops, "ZAST", TxtStop, pick);
    // Only destinations and stops get a notice label; for a missing line showMissing uses the
    // preview instead and does not touch notice.
    picker(ItemKind::Destinations).notice = PanelHlasC;
    picker(ItemKind::Stops).notice = PanelHlasZ;
    main->addWidget(Panel1);
    setCentralWidget(Panel2);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // The panels show the record counts, indexed by kind. Panel 0 also carries the progress text,
    // which is why showProgress saves what it held.
    for (int i = 0; i < 3; ++i) {
        StatusPanel[i] = new QLabel;
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanel[i]->setMinimumWidth(120);
        bar->addWidget(StatusPanel[i]);
    }
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, ProgressHost::kProgressMax);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    bar->addWidget(ProgressBar1, 1);

    // The grid counts its fields from 1, the arrays from 0: kind 3 is the stop field and reaches
    // PanelVAROVANI[2]. The picker signal below is shifted in the same way.
    connect(DrawGridP, &PreviewGrid::noticeChanged, this,
            [this](int kind, bool visible) { PanelVAROVANI[size_t(kind - 1)]->setVisible(visible); });
    connect(DrawGridP, &PreviewGrid::pickerChanged, this,
            [this](int kind, bool enabled) { m_pickers[size_t(kind - 1)]->box->setEnabled(enabled); });
    connect(DrawGridP, &PreviewGrid::pickersUpdated, this, [this] { UpdatePickerStates(); });
    resize(760, 420);
}

ItemList& TFormMAIN::list(ItemKind kind) { return itemList(*m_db, kind); }
ProgressHost& TFormMAIN::progressHost() { return *m_host; }

// Looked up in the configuration on each call, so it follows the loaded document. Pickers that are
// already filled still need applyPickers and refill to take over a change.
bool TFormMAIN::fourDigit() const { return m_db->Config.on(OuterCommand::zC); }
int TFormMAIN::current(ItemKind kind) const { return picker(kind).current; }
bool TFormMAIN::exists(ItemKind kind) const { return picker(kind).exists; }
QComboBox* TFormMAIN::combo(ItemKind kind) const { return picker(kind).combo; }
TUpDown* TFormMAIN::upDown(ItemKind kind) const { return picker(kind).updown; }

bool TFormMAIN::fontsModified() const { return m_fontEditor && m_fontEditor->FontsModified; }
void TFormMAIN::setModified() { Modified = true; }

// ---------------------------------------------------------------- progress

void TFormMAIN::showProgress(const QString& text)
{
    m_savedStatus = StatusPanel[0]->text();
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatusPanel[0]->setText(text);
    // Painted at once, because the event loop may not run again before the first setProgress.
    statusBar()->repaint();
}

// Running events keeps the window alive during a long read, but also lets clicks and a close
// request in. Commands therefore test Busy before they touch the document.
void TFormMAIN::setProgress(int position)
{
    ProgressBar1->setValue(position);
    QCoreApplication::processEvents();
}

// May also be called when no progress is showing: the cursor is restored only if an override is
// set. Panel 0 gets its earlier text back, so new counts have to be written after this call.
void TFormMAIN::hideProgress()
{
    ProgressBar1->hide();
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    StatusPanel[0]->setText(m_savedStatus);
    statusBar()->repaint();
}

// A plain flag, not a counter: in nested sections the first setBusy(false) would already unlock
// everything. The window itself stays enabled and can still be closed, which is why closeEvent
// checks Busy.
void TFormMAIN::setBusy(bool busy)
{
    Busy = busy;
    menuBar()->setEnabled(!busy);
    Panel1->setEnabled(!busy);
    if (m_fontEditor)
        m_fontEditor->setEnabled(!busy);
}

// Counts the entries in the combo box, not those in the database, so the picker must be refilled
// first. Zero is shown as an empty panel.
void TFormMAIN::ShowItemCount(ItemKind kind)
{
    const int n = picker(kind).combo->count();
    StatusPanel[size_t(kind)]->setText(n ? QString::number(n) : QString());
}

// ---------------------------------------------------------------- document

void TFormMAIN::updateCaption()
{
    setWindowTitle(FileName.isEmpty() ? QString::fromLatin1(kAppTitle)
                                      : QString::fromLatin1(kAppTitle) + QStringLiteral(" - ") + FileName);
}

// The first entry alone decides whether the submenu is enabled, which relies on the list being
// filled from the front.
void TFormMAIN::updateRecentMenu()
{
    MenuOtevritZnovu->setEnabled(!RecentFiles[0].isEmpty());
    for (int i = 0; i < 5; ++i) {
        const QString& f = RecentFiles[size_t(i)];
        MenuFN[size_t(i)]->setVisible(!f.isEmpty());
        MenuFN[size_t(i)]->setText(recentFileCaption(i + 1, f));
    }
}

// Files the document that is being left, not the one being opened. Callers must run it before they
// change or clear FileName.
void TFormMAIN::UpdateRecentFiles() { updateRecentFiles(RecentFiles, FileName); }

// State 0 means no document, 1 a new one and 2 one that was opened or saved. Save needs state 2,
// while Save As, Close, the font editor and the configuration need only a document.
void TFormMAIN::setDocumentMenus(int state)
{
    MenuUloz->setEnabled(state == 2);
    MenuUlozJako->setEnabled(state != 0);
    MenuZavrit->setEnabled(state != 0);
    MenuEdFONT->setEnabled(state != 0);
    MenuKonfig->setEnabled(state != 0);
}

void TFormMAIN::updateFontNotice() { PanelFNT->setVisible(!m_db->hasGlyphs()); }

void TFormMAIN::updateFlags()
{
    QString s;
    if (m_db->FlagM)
        s += QStringLiteral(" M");
    if (m_db->FlagF)
        s += QStringLiteral(" F");
    if (m_db->FlagS)
        s += QStringLiteral(" S");
    Label2->setText(s);
}

// Stores edits still open in the record editors, but only if SaveWithoutConfirm is set; otherwise
// it returns true and leaves them alone. The first record that cannot be stored opens its editor,
// and false tells the caller to give up the command. Records stored before that one stay stored.
bool TFormMAIN::storePending()
{
    if (!m_db->SaveWithoutConfirm)
        return true;
    for (ItemKind k : {ItemKind::Destinations, ItemKind::Lines, ItemKind::Stops})
        if (m_editors->Modified(k) && !m_editors->StoreRecord(k)) {
            m_editors->ShowEditor(k);
            return false;
        }
    return true;
}

// The same for one kind, asked by a picker before it moves to another record. StoreRecord is
// reached only when storing is switched on and the form was modified; the picker may go on if
// nothing had to be stored or if storing worked.
bool TFormMAIN::storePendingPicker(ItemKind kind)
{
    if (!m_db->SaveWithoutConfirm || !m_editors->Modified(kind) || m_editors->StoreRecord(kind))
        return true;
    // the editor opens once the current event has been handled
    QTimer::singleShot(0, this, [this, kind] { m_editors->ShowEditor(kind); });
    return false;
}

// Asks about the document and then, separately, about the equivalents. False means that the
// calling command must stop, either because the user cancelled or because writing failed. Callers
// run storePending first, so open edits are dealt with before the questions come.
bool TFormMAIN::documentQuestions()
{
    if (needsSaveQuestion(Modified, fontsModified())) {
        switch (m_asker->ask(resText(TxtSaveChanges), Buttons::YesNoCancel, Severity::Question)) {
        case Reply::Cancel:
            return false;
        case Reply::Yes:
            // a cancelled or failed save keeps the data: the command stops
            if (!SaveAs())
                return false;
            break;
        default:
            Modified = false;
            if (m_fontEditor)
                m_fontEditor->FontsModified = false;
        }
    }
    // With EquivalentsMode 0 nothing is asked and the flag stays as it is.
    if (EquivalentsModified && m_db->EquivalentsMode != 0) {
        switch (m_asker->ask(resText(TxtSaveEquivalents), Buttons::YesNoCancel, Severity::Question)) {
        case Reply::Cancel:
            return false;
        case Reply::Yes:
            if (!m_editors->WriteEquivalents())
                return false;
            EquivalentsModified = false;
            break;
        default:
            EquivalentsModified = false;
        }
    }
    return true;
}

// Empties the document and brings pickers, editor forms and flags back to the unmodified state.
// FontsModified is not reset here; the commands for a new and a closed document do that
// themselves.
void TFormMAIN::ClearDatabase()
{
    clearDocument(*m_db);
    for (auto& p : m_pickers) {
        p->reset();
        p->box->setEnabled(false);
        m_editors->ClearForm(p->profile.kind);
        m_editors->ClearModified(p->profile.kind);
    }
    // Must follow the loop, because the editor menus copy the enabled state that the boxes have at
    // this moment.
    UpdatePickerStates();
    Modified = false;
    EquivalentsModified = false;
    MenuUloz->setEnabled(false);
}

// The picker box holds the state that its check box and editor menu follow. QWidget::isEnabled is
// also false while a parent is disabled, and setBusy(true) disables Panel1 with all three boxes,
// so calling this while busy would switch every editor menu off.
void TFormMAIN::UpdatePickerStates()
{
    QAction* const editorMenus[3] = {MenuEdLINKA, MenuEdCIL, MenuEdZAST};
    for (size_t i = 0; i < 3; ++i) {
        const bool on = m_pickers[i]->box->isEnabled();
        m_pickers[i]->only->setEnabled(on);
        editorMenus[i]->setEnabled(on);
    }
}

// A new document starts in the font editor. Only if glyphs exist when that closes do the
// configuration dialog and the document menus follow; without them the font notice appears and the
// command ends.
void TFormMAIN::MenuNovyClick()
{
    if (Busy || !storePending() || !documentQuestions())
        return;
    ClearDatabase();
    m_db->SetDefaults();
    NewDatabase = true;
    m_fontEditor->setCurrent(0, 65);
    m_fontEditor->FontsModified = false;
    PanelP->show();
    // Modal for this one run only, since the same editor object is also opened from the menu
    // through showEditor.
    m_fontEditor->setModal(true);
    m_fontEditor->exec();
    m_fontEditor->setModal(false);
    updateFontNotice();
    if (m_db->hasGlyphs()) {
        if (m_configDialog)
            m_configDialog();
        setDocumentMenus(1);
        m_preview->EmptyTexts();
        DrawGridP->applyGeometry();
    }
}

// Pending edits and unsaved changes are settled before a file is chosen. m_openDialog, when set,
// replaces the file dialog and can refuse by returning false.
void TFormMAIN::MenuOtevriClick()
{
    if (Busy || !storePending() || !documentQuestions())
        return;
    QString file;
    int filter = 1;
    if (m_openDialog) {
        if (!m_openDialog(file, filter))
            return;
    } else {
        const QString hex = tr8(TxtPanelDatabase) + QStringLiteral(" (*.hex)");
        const QString bin = tr8(TxtBinaryData) + QStringLiteral(" (*.bin)");
        QString selected;
        // The chosen filter only narrows the list of files; OpenPanelDatabase takes the format
        // from the file name.
        file = QFileDialog::getOpenFileName(this, tr8(TxtOpenTitle), FileDir.isEmpty() ? QDir::currentPath() : FileDir,
                                            hex + QStringLiteral(";;") + bin, &selected);
        if (file.isEmpty())
            return;
    }
    // The position found counts from 1, and 0 means the file is not in the list. A listed file is
    // opened as a recent one, so its entry is taken out of the list.
    if (const int i = findRecentFile(RecentFiles, file)) {
        openDocument(file, true, i);
        return;
    }
    openDocument(file, false, 0);
}

void TFormMAIN::MenuFNClick(int tag)
{
    // The tag is checked against 1 to 5 before it is used as an index, and the empty entry is
    // ruled out before any question is asked.
    if (Busy || tag < 1 || tag > 5 || RecentFiles[size_t(tag) - 1].isEmpty() || !storePending() ||
        !documentQuestions())
        return;
    const QString path = RecentFiles[size_t(tag) - 1]; // a copy: taking the entry moves the list
    openDocument(path, true, tag);
}

// Opens a file and keeps the recent list in step. Say the list is A, B, C and B is chosen: B is
// taken out first, leaving A, C. If the file is missing, that stays so; if the image is refused,
// A, B, C comes back. On success the document open until then is added and B becomes the current
// one.
void TFormMAIN::openDocument(QString file, bool fromRecent, int recentIndex)
{
    const RecentPaths before = RecentFiles;
    if (fromRecent) {
        takeRecentFile(RecentFiles, recentIndex);
        if (!QFileInfo::exists(file)) {
            m_asker->error(FormatMsg(TxtFileMissing, u8(file)));
            return; // the entry stays removed
        }
    }
    if (!OpenPanelDatabase(file)) {
        // a refused image changes nothing, the recent files included
        RecentFiles = before;
        return;
    }
    // Opening the current file again must not add it to its own recent list.
    if (!FileName.isEmpty() && FileName != file)
        UpdateRecentFiles();
    FileName = file;
    updateCaption();
}

// Reads an image into the database and then brings every part of the window in line with it. When
// reading fails it returns before pickers, preview, folder and flags are touched.
bool TFormMAIN::OpenPanelDatabase(const QString& file)
{
    const bool binary = isBinaryImageName(file);
    DisplayDerivation display;
    // An earlier close request may have left this set, and it would stop the new reading as well.
    m_host->StopImport = false;
    setBusy(true);
    const bool ok = openPanelDatabase(*m_db, u8(file), binary, *m_editors, *m_host, *m_forwardAsker, &display);
    // Busy has to end before applyPickers below, which reads the enabled state of the picker
    // boxes.
    setBusy(false);
    hideProgress();
    if (Closing) // Exit came while reading: the window closes once the reading has stopped
        QTimer::singleShot(0, this, [this] { close(); });
    if (!ok)
        return false;
    FileDir = QFileInfo(file).absolutePath();
    BinaryFile = binary;
    NewDatabase = false;
    // the pickers follow the new lists
    for (auto& p : m_pickers) {
        // Pickers go back to choosing among existing records before fillPicker gives them the new
        // lists.
        p->only->setChecked(true);
        p->setEditable(false);
        p->typing() = false;
    }
    // Exactly one of the two kinds gets true, decided by the left edges, and a tie goes to
    // destinations. With the line window at 0 and the destination window at 24, 0 > 24 is false,
    // so destinations get true and lines false.
    m_editors->SetBlokGlyph(ItemKind::Destinations, !(m_db->Config.LineWindow[EdgeLeft] > m_db->Config.DestWindow[EdgeLeft]));
    m_editors->SetBlokGlyph(ItemKind::Lines, m_db->Config.LineWindow[EdgeLeft] > m_db->Config.DestWindow[EdgeLeft]);
    m_preview->LineState.EditorView = m_preview->DestState.EditorView = m_preview->StopState.EditorView = false;
    m_preview->LineState.Suspended = display.lineSuspended;
    m_preview->DestState.Suspended = display.destinationSuspended;
    m_preview->StopState.Suspended = display.stopSuspended;
    m_preview->ClearPixels();
    applyPickers({display.linePicker, display.destinationPicker, display.stopPicker});
    // The count comes after fillPicker because it is read from the combo box. ClearModified comes
    // last, so that filling the forms with the first record does not count as an edit.
    for (ItemKind k : kKinds) {
        fillPicker(k);
        ShowItemCount(k);
        m_editors->EnableDataMenus(k, !list(k).empty());
        m_editors->ClearModified(k);
    }
    updateFontNotice();
    updateFlags();
    DrawGridP->applyGeometry();
    PanelP->show();
    setDocumentMenus(2);
    // Reset at the very end, so that nothing done while the window was being filled leaves the
    // document marked as changed.
    Modified = false;
    EquivalentsModified = false;
    m_fontEditor->FontsModified = false;
    m_fontEditor->EnableDataMenus(m_db->hasGlyphs());
    return true;
}

// The configuration must already be in the database, because fourDigit() decides the range.
// UpdatePickerStates comes last to carry the new box states over to the menus.
void TFormMAIN::applyPickers(const std::array<bool, 3>& enabled)
{
    for (size_t i = 0; i < 3; ++i) {
        m_pickers[i]->box->setEnabled(enabled[i]);
        m_pickers[i]->updown->setRange(0, pickerMaximum(m_pickers[i]->profile.kind, fourDigit()));
    }
    UpdatePickerStates();
}

// Refills one picker from its list and shows the first entry. With an empty list it resets the
// position, turns both delete actions off and blanks the preview field.
void TFormMAIN::fillPicker(ItemKind kind)
{
    TRecordPicker& p = picker(kind);
    p.refill(); // the key format may have changed
    if (list(kind).empty()) {
        p.current = 0;
        p.updown->setPosition(0);
        p.del->setEnabled(false);
        p.delAll->setEnabled(false);
        showEmptyField(kind);
        return;
    }
    p.delAll->setEnabled(true);
    p.showEntry(0);
}

// The lone '\r' is a text with nothing before its end mark, index -1 stands for no list entry, and
// Number -1 records that the field shows no record.
void TFormMAIN::showEmptyField(ItemKind kind)
{
    if (kind == ItemKind::Lines)
        m_preview->ShowLine("\r", -1);
    else if (kind == ItemKind::Destinations)
        m_preview->ShowDestination("\r", -1);
    else
        m_preview->ShowStop("\r", -1);
    m_preview->field(int(kind) + 1).Number = -1;
}

void TFormMAIN::showInPreview(ItemKind kind, int index)
{
    if (kind == ItemKind::Lines)
        m_preview->ShowLineAt(index);
    else if (kind == ItemKind::Destinations)
        m_preview->ShowDestinationAt(index);
    else
        m_preview->ShowStopAt(index);
}

void TFormMAIN::selectEntry(ItemKind kind, int index) { picker(kind).choose(index); }

// Takes the same way as typing into the picker: the text is set first, then confirmed by enter.
void TFormMAIN::typeNumber(ItemKind kind, const QString& t)
{
    picker(kind).setText(t);
    picker(kind).enter();
}

void TFormMAIN::stepUpDown(ItemKind kind, bool up) { picker(kind).step(up); }
void TFormMAIN::setOnlyExisting(ItemKind kind, bool on) { picker(kind).setOnlyExisting(on); }
void TFormMAIN::deleteOne(ItemKind kind) { picker(kind).deleteOne(); }

// If the editors return false, nothing here changes. Otherwise the picker is refilled before the
// count is taken, since the count comes from its combo box.
void TFormMAIN::deleteAll(ItemKind kind)
{
    if (Busy || !m_editors->DeleteAll(kind))
        return;
    Modified = true;
    fillPicker(kind);
    ShowItemCount(kind);
    m_editors->EnableDataMenus(kind, false);
}

// Only writes and reports success. Name, folder and modified flags are left to Save and SaveAs,
// which change them only after a successful write.
bool TFormMAIN::writeImage(const QString& file, bool binary)
{
    setBusy(true);
    const bool ok = WritePanelImage(*m_db, u8(file), binary ? ImageContainer::Binary : ImageContainer::IntelHex,
                                    *m_forwardAsker);
    setBusy(false);
    return ok;
}

// Writes to the current file in the container it was opened or last saved in, kept in BinaryFile.
// A document without a file name goes to SaveAs.
bool TFormMAIN::Save()
{
    if (Busy || !storePending())
        return false;
    if (FileName.isEmpty())
        return SaveAs();
    if (!writeImage(FileName, BinaryFile))
        return false; // still modified, the old file stays
    Modified = false;
    m_fontEditor->FontsModified = false;
    return true;
}

// Returns true only once the image has been written, and documentQuestions relies on that before
// it lets data go. Filter 1 stands for hex and 2 for binary; the filter decides both the container
// and what saveAsFileName does with the name.
bool TFormMAIN::SaveAs()
{
    if (Busy || !storePending())
        return false;
    QString chosen;
    int filter = 1;
    if (m_saveDialog) {
        if (!m_saveDialog(chosen, filter))
            return false;
    } else {
        const QString hex = tr8(TxtPanelDatabase) + QStringLiteral(" (*.hex)");
        const QString bin = tr8(TxtBinaryData) + QStringLiteral(" (*.bin)");
        QString selected;
        QFileDialog dialog(this, tr8(TxtSaveAsTitle), FileDir.isEmpty() ? QDir::currentPath() : FileDir);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({hex, bin});
        // The dialog's own overwrite question is off because saveAsFileName still works on the
        // chosen name; the question below is asked about the name really written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().first();
        filter = dialog.selectedNameFilter() == bin ? 2 : 1;
    }
    const QString name = saveAsFileName(chosen, filter == 2 ? 2 : 1);
    if (QFileInfo::exists(name) && !m_asker->confirm(FormatMsg(423, u8(name))))
        return false;
    const bool binary = filter == 2;
    if (!writeImage(name, binary))
        return false; // name, caption, recent files and flags stay as they were
    // Under a new name the previous file moves to the recent list; saving over the same file
    // leaves the list alone.
    if (name != FileName)
        UpdateRecentFiles();
    FileName = name;
    FileDir = QFileInfo(name).absolutePath();
    BinaryFile = binary;
    Modified = false;
    m_fontEditor->FontsModified = false;
    updateCaption();
    setDocumentMenus(2);
    return true;
}

// The editors are closed before the database they work on is emptied, and the recent list is
// updated while FileName still holds the closed document. Counts are refreshed last, from the
// emptied pickers.
void TFormMAIN::MenuZavritClick()
{
    if (Busy || !storePending() || !documentQuestions())
        return;
    for (ItemKind k : {ItemKind::Destinations, ItemKind::Lines, ItemKind::Stops})
        m_editors->CloseEditor(k);
    m_fontEditor->CloseEdFONT();
    UpdateRecentFiles();
    FileName.clear();
    ClearDatabase();
    m_db->ResetFonts(true);
    m_fontEditor->FontsModified = false;
    for (auto& p : m_pickers)
        p->box->setEnabled(false);
    UpdatePickerStates();
    PanelP->hide();
    PanelFNT->hide();
    Label2->clear();
    setDocumentMenus(0);
    for (ItemKind k : kKinds)
        ShowItemCount(k);
    updateCaption();
}

void TFormMAIN::MenuKonecClick() { close(); }

// Accepts only when no image is being read or written, open edits could be stored and both
// questions were settled. When a close request interrupts the opening of a document,
// OpenPanelDatabase calls close() again afterwards, and that second pass asks the questions as
// usual.
void TFormMAIN::closeEvent(QCloseEvent* e)
{
    if (Busy) {
        // the reading stops at its next step; the window closes once it has
        m_host->StopImport = true;
        Closing = true;
        e->ignore();
        return;
    }
    if (!storePending()) {
        e->ignore();
        return;
    }
    // Set while the questions are open and taken back if the user stays.
    Closing = true;
    if (!documentQuestions()) {
        Closing = false;
        e->ignore();
        return;
    }
    UpdateRecentFiles();
    m_fontEditor->CloseEdFONT();
    e->accept();
}

void TFormMAIN::MenuEdFONTClick()
{
    if (!Busy)
        m_fontEditor->showEditor();
}

void TFormMAIN::MenuKonfigClick()
{
    if (!Busy && m_configDialog)
        m_configDialog();
}

void TFormMAIN::MenuVolbyClick()
{
    if (!Busy && m_optionsDialog)
        m_optionsDialog();
}

// Created on first use as a child of the window and then reused, so the same dialog object serves
// each opening.
TFormKONF& TFormMAIN::konfDialog()
{
    if (!m_konf)
        m_konf = new TFormKONF(this);
    return *m_konf;
}

TFormVolby& TFormMAIN::volbyDialog()
{
    if (!m_volby)
        m_volby = new TFormVolby(this);
    return *m_volby;
}

// Reads the given sections for a dialog: the reader gets the dialog's own tables as targets and
// lives only for this call. It refuses with false while another read or write is running.
bool TFormMAIN::ReadDialogSections(const QString& file, bool binary, std::initializer_list<OuterSection> kinds,
                                   PanelCodeTable* codeTable, PanelFormatStrings* strings, TAutoformatTable* afc,
                                   TAutoformatTable* afd)
{
    if (Busy)
        return false;
    setBusy(true);
    OuterImageReader reader(*m_db, *m_editors, *m_host, *m_forwardAsker, imageProfile());
    reader.dialogCodeTable = codeTable;
    reader.dialogFormatStrings = strings;
    reader.dialogAfc = afc;
    reader.dialogAfd = afd;
    bool ok = true;
    // The && stops reading at the first section that fails; the ones read before it are not
    // undone.
    for (OuterSection kind : kinds)
        ok = ok && reader.ReadPanelImage(u8(file), kind, true, binary);
    setBusy(false);
    hideProgress();
    return ok;
}

// Brings the window in line with a stored configuration. Suspended states and cell size are set
// before the grid geometry, and the picker ranges before the refill that rebuilds the keys. The
// preview is redrawn last, and the document counts as modified afterwards.
void TFormMAIN::ApplyConfiguration(const KonfStored& stored)
{
    m_preview->LineState.Suspended = stored.suspended[0];
    m_preview->DestState.Suspended = stored.suspended[1];
    m_preview->StopState.Suspended = stored.suspended[2];
    m_db->UpdateCellSize(width());
    DrawGridP->applyGeometry();
    // the pickers take the new number width; their selection stays
    applyPickers(stored.pickerEnabled);
    for (auto& p : m_pickers)
        p->refill();
    m_editors->DestinationDigitsChanged();
    m_editors->SetBlokGlyph(ItemKind::Destinations, stored.destinationBlockLeft);
    m_editors->SetBlokGlyph(ItemKind::Lines, !stored.destinationBlockLeft);
    m_preview->ClearPixels();
    // Copies keep the three texts independent of the preview's state while it is cleared and
    // redrawn. They are shown with index -1, as plain texts without a list entry.
    const std::string line = m_preview->LineState.Text, dest = m_preview->DestState.Text,
                      stop = m_preview->StopState.Text;
    m_preview->ShowLine(line, -1);
    m_preview->ShowDestination(dest, -1);
    m_preview->ShowStop(stop, -1);
    setModified();
    PanelP->show();
}

void TFormMAIN::ApplyOptions(const VolbyApplied& applied)
{
    m_editors->ShowEquivalent(applied.equivalentsMode);
    updateFlags();
}

FormTISK& TFormMAIN::printDialog()
{
    if (!m_print)
        m_print = makePrintDialog(this);
    return *m_print;
}

// Collects what printing needs and hands it over. Database, preview and dialog are lent as plain
// pointers and stay with the window. storeFirst only describes how to store an open edit of this
// kind; it is up to printTexts to call it.
void TFormMAIN::MenuTiskClick(ItemKind kind)
{
    if (Busy)
        return;
    TextPrint p;
    p.parent = this;
    p.dialog = &printDialog();
    p.db = m_db.get();
    p.preview = m_preview.get();
    p.fileName = FileName;
    p.storeFirst = [this, kind] {
        if (m_db->SaveWithoutConfirm && m_editors->Modified(kind))
            m_editors->StoreRecord(kind);
    };
    p.askPdf = m_askPdf;
    printTexts(kind, p);
}

void TFormMAIN::MenuOprogramuClick()
{
    // All six values go into one arg call, which replaces them in a single pass, so a percent sign
    // inside a resource text is not taken for a placeholder.
    const QString text = QStringLiteral("  %1\r  %2\r  %3\r\r  %4 %5\r\r  %6")
                             .arg(QString::fromLatin1(kAppTitle), tr8(TxtAbout1), tr8(TxtAbout2), tr8(TxtVersion),
                                  QString::fromLatin1(kProgramVersion),
                                  QStringLiteral("editor vnějších panelů sady KEZO"));
    m_asker->inform(u8(text));
}
