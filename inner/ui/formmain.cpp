/*
 * Runs the main window: it owns the panel database, the emulator that draws it, four record
 * pickers and the editor windows, and keeps them in step. Pickers and editors reach the window
 * through small host adapters, and questions go through one replaceable asker. Creating, opening
 * and closing a document empties the data and then calls UpdateSelectorGroups before
 * UpdateControlStates, because the second reads the enabled states that the first has set. The
 * Modified flag and the font editor's own flag together decide whether the user is asked to save.
 * In cycle mode, PreviewMode 3, the chosen cycle step and not the radio buttons decides which
 * pickers are active.
 */
#include "inner/ui/formmain.h"

#include "common/ui/messages.h"
#include "common/ui/qtext.h"
#include "inner/core/edzastemu.h"
#include "inner/core/emulator.h"
#include "inner/core/itemeditors.h"
#include "inner/core/panelimage.h"
#include "inner/core/panelsettings.h"
#include "inner/core/strings.h"
#include "inner/ui/displaywidget.h"
#include "inner/ui/formedcykl.h"
#include "inner/ui/formeddopln.h"
#include "inner/ui/formedzast.h"
#include "inner/ui/formkonf.h"
#include "inner/ui/fontwindow.h"
#include "inner/ui/formvolby.h"
#include "common/ui/recordpicker.h"
#include "common/ui/updown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::inner;
using kezo::Buttons;
using kezo::Reply;
using kezo::Severity;

namespace {

// fromStdString reads the resource text as UTF-8, so the texts must be stored in that encoding.
QString T(int id) { return QString::fromStdString(resText(id)); }
QString spaced(int id) { return QLatin1Char(' ') + T(id) + QLatin1Char(' '); }
// The enum value is the index into the four-entry tables in this code, which run lines,
// destinations, stops, mim. Reordering the enum would silently shift them all.
int kindIndex(ItemKind k) { return int(k); }

// These tables build widget and action object names. They are not interchangeable: the line entry
// is "LINKA" in the first, "L" in the second and "LIN" in the third.
const char* const kSuffix[4] = {"LINKA", "CIL", "ZAST", "MIM"};
const char* const kOnlySuffix[4] = {"L", "C", "Z", "M"};
const char* const kPopSuffix[4] = {"LIN", "CIL", "ZAST", "MIM"};

} // namespace

// Questions of the editors go to whatever asker the window has at the time.
class TFormMAIN::ForwardAsker : public kezo::Asker {
public:
    explicit ForwardAsker(TFormMAIN& main) : m_main(main) {}
    Reply ask(std::string_view text, kezo::Buttons buttons, Severity severity) override
    {
        // The asker is fetched at each question instead of being stored, so a later setAsker also
        // reaches editors that already exist.
        return m_main.asker().ask(text, buttons, severity);
    }
    kezo::OverwriteReply askOverwrite(std::string_view text) override { return m_main.asker().askOverwrite(text); }

private:
    TFormMAIN& m_main;
};

// What an editor sees of the main window: the picker of its kind, the document's modified flag, the folder of the
// file dialogs, the progress display; previews go to the emulator.
class TFormMAIN::EditorHost : public EmulatorEditorHost {
public:
    // createEditors makes one host for each kind. The host of the stops is also handed to the
    // supplementary-text and cycle editors, which have no kind of their own.
    EditorHost(TFormMAIN& main, Emulator& emulator, ItemKind kind)
        : EmulatorEditorHost(emulator, kind), m_main(main), m_kind(kind)
    {
    }
    // There is one flag for the whole document: a change made in one editor is seen by the others
    // and by the save question.
    void setDocumentModified(bool on) override { m_main.Modified = on; }
    bool documentModified() const override { return m_main.Modified; }
    void setCurrent(ItemKind kind, int number, bool exists) override { m_main.setCurrentFromEditor(kind, number, exists); }
    int current(ItemKind kind) const override { return m_main.currentNumber(kind); }
    bool exists(ItemKind kind) const override { return m_main.recordExists(kind); }
    int selectedIndex(ItemKind kind) const override { return m_main.selectedIndex(kind); }
    void setSelectedIndex(ItemKind kind, int index) override { m_main.setSelectedIndex(kind, index); }
    void showItemCount(ItemKind kind) override { m_main.ShowItemCount(int(kind)); }
    void showNotFound(ItemKind kind, const std::string& utf8) override { m_main.showNotFound(kind, utf8); }
    void enableDeleteItems(ItemKind kind, bool one, bool all) override { m_main.enableDeleteItems(kind, one, all); }
    bool zoomed() const override { return m_main.Enlarged; }
    std::string fileDir() const override { return m_main.FileDir.toStdString(); }
    std::string fileName() const override { return m_main.FileName.toStdString(); }
    void setFileDir(const std::string& dir) override { m_main.FileDir = QString::fromStdString(dir); }
    ProgressHost& progress() override { return m_main; }

private:
    TFormMAIN& m_main;
    ItemKind m_kind;
};

// The order of construction matters. The emulator keeps to the database made in the initialiser
// list, buildControls needs the emulator for the dot grid, and createEditors connects to that
// grid. The settings are read into the database once all of these exist.
TFormMAIN::TFormMAIN(QWidget* parent) : QMainWindow(parent), m_db(std::make_unique<PanelDatabase>())
{
    setObjectName(QStringLiteral("FormMAIN"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    // The window's own message box asker is kept even while another one is in use, since
    // setAsker(nullptr) falls back to it.
    m_ownAsker = std::make_unique<kezo::MessageBoxAsker>(QString::fromLatin1(kAppTitle), this);
    m_asker = m_ownAsker.get();
    m_emulator = std::make_unique<Emulator>(*m_db);
    FileDir = QDir::currentPath();

    // Both image dialogs offer the same two file types; the chosen type is reported as 1 (HEX) or 2 (BIN).
    auto runImageDialog = [this](QFileDialog& dlg, QString& file, int& filter) {
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        const QStringList filters{T(190) + QStringLiteral(" (*.hex)"), T(189) + QStringLiteral(" (*.bin)")};
        dlg.setNameFilters(filters);
        dlg.setDirectory(FileDir.isEmpty() ? QDir::currentPath() : FileDir);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        file = dlg.selectedFiles().first();
        // indexOf counts from 0, so the HEX filter gives 0 + 1 = 1 and BIN gives 1 + 1 = 2. A
        // filter text that is not in the list gives -1 + 1 = 0, which SaveAs treats like HEX.
        filter = int(filters.indexOf(dlg.selectedNameFilter())) + 1;
        return true;
    };
    m_openDialog = [this, runImageDialog](QString& file, int& filter) {
        QFileDialog dlg(this);
        dlg.setFileMode(QFileDialog::ExistingFile);
        return runImageDialog(dlg, file, filter);
    };
    m_saveDialog = [this, runImageDialog](QString& file, int& filter) {
        QFileDialog dlg(this, T(304));
        dlg.setOption(QFileDialog::DontConfirmOverwrite); // asked with our own question
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        return runImageDialog(dlg, file, filter);
    };
    // Clearing the preview and the database is passed in as a callback and not done here
    // beforehand, because OpenPanelDatabase relies on a refused file leaving the document alone.
    // The local import objects need to live only for this one call.
    m_imageReader = [this](const QString& file, bool binary) {
        StandardImportEditors fallback(*m_db, *m_asker, *this);
        ItemEditors none;
        EditorsImport editors(m_editors ? *m_editors : none, fallback);
        return openPanelDatabase(*m_db, file.toStdString(), binary, editors, *this, *m_asker, [this] {
            previewClear();
            ClearDatabase();
        });
    };
    m_imageWriter = [this](const QString& file, bool binary) {
        return WritePanelImage(*m_db, file.toStdString(), binary ? ImageContainer::Binary : ImageContainer::IntelHex,
                               *m_asker);
    };

    buildMenus();
    buildControls();

    m_konf = new TFormKONF(this);
    m_volby = new TFormVolby(this);
    createEditors();

    readSettings();

    // The initial state is that of a closed document.
    m_db->ResetFonts(true);
    // The sequence is deliberate. UpdateSelectorGroups can enable the picker boxes, so they are
    // disabled after it; UpdateControlStates then colours them by that state. It also enables
    // MenuUlozJako, MenuEdFONT and MenuKonfig without a condition, so the loop that turns the
    // actions off has to come last.
    UpdateSelectorGroups();
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops})
        picker(k).box->setEnabled(false);
    UpdateControlStates();
    GroupBox1->setEnabled(false);
    PanelP->setVisible(false);
    for (QAction* a : {MenuUloz, MenuUlozJako, MenuZavrit, MenuEdFONT, MenuEdCIL, MenuEdLINKA, MenuEdZAST, MenuEdMIM,
                       MenuEdDopln, MenuEdCykl, MenuKonfig})
        a->setEnabled(false);
    // With the picker boxes disabled, UpdateControlStates finds no button to check in mode 0, so
    // the first one is checked here. setChecked does not emit clicked, hence RadioClick does not
    // run.
    RadioButtonCIL->setChecked(true);

    resize(800, 560);
}

void TFormMAIN::createEditors()
{
    m_forwardAsker = std::make_unique<ForwardAsker>(*this);
    m_ownEditors = std::make_unique<ItemEditors>();
    // windows of their own that belong to this one: they stand over it and end with it
    static const EditorWindow windows[4] = {EdLINKA, EdCIL, EdZAST, EdMIM};
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops, ItemKind::Mim}) {
        // The host must exist before its editor, which is given a reference to it, and must still
        // exist when the editor is deleted.
        m_hosts[size_t(k)] = std::make_unique<EditorHost>(*this, *m_emulator, k);
        auto* editor = new TFormEdItem(*m_db, *m_hosts[size_t(k)], *m_forwardAsker, EditorKind::of(k), this);
        m_textEditors[size_t(k)] = editor;
        m_ownEditors->text[size_t(k)] = editor;
        m_editorWindows[windows[size_t(k)]] = editor;
        // The grid has one signal for all windows, so each editor compares the window number and
        // reacts only to its own. With the editor as context object, the connection ends when the
        // editor is deleted.
        connect(static_cast<DisplayWidget*>(DrawGridP), &DisplayWidget::demonstrationDone, editor,
                [editor](int window) {
                    if (window == editor->core().kind().window)
                        editor->demonstrationDone();
                });
    }
    // the supplementary-text and cycle editors are modal dialogs over this window
    auto* dopln = new TFormEdDOPLN(*m_db, *m_hosts[size_t(ItemKind::Stops)], *m_forwardAsker, this);
    m_ownEditors->supplementary = dopln;
    m_editorWindows[EdDOPLN] = dopln;
    auto* cykl = new TFormEdCykl(*m_db, *m_hosts[size_t(ItemKind::Stops)], *m_forwardAsker, this);
    m_ownEditors->cycles = cykl;
    m_editorWindows[EdCykl] = cykl;

    FontProfile fp;
    fp.appTitle = QStringLiteral("gKEZO1");
    fp.texts = gkezo1FontTexts();
    fp.defaultKeys = DefaultKeyTable(PanelFamily::Inner);
    fp.modified = [this] { setModified(); };
    // Editing may have added the first glyph or removed the last one, so the missing-font notice
    // is worked out again and the emulator starts its texts afresh.
    fp.closed = [this] {
        updateFontNotice();
        m_emulator->RestartTexts();
    };
    fp.folder = [this] { return FileDir; };
    fp.setFolder = [this](const QString& dir) { FileDir = dir; };
    fp.showProgress = [this](const QString& text) { showProgress(kezo::toUtf8(text)); };
    fp.setProgress = [this](int position) { setProgress(position); };
    fp.hideProgress = [this] { hideProgress(); };
    // Reads only the Fonts section of an image. Unlike m_imageReader it passes no clearing
    // callback, so the records of the open document are not emptied by this code.
    fp.readImageFonts = [this](const QString& file, bool binary) {
        StandardImportEditors fallback(*m_db, *m_asker, *this);
        ItemEditors none;
        EditorsImport editors(m_editors ? *m_editors : none, fallback);
        PanelImageReader reader(*m_db, editors, *this, *m_asker);
        return reader.ReadPanelImage(file.toStdString(), ImageSection::Fonts, false, binary);
    };
    auto* font = new TFormEdFONT(std::move(fp), this);
    // The editor gets the addresses of the fonts and the key table inside the database, so the
    // database object must not be replaced while the editor exists.
    font->setTarget(&m_db->Fonts, &m_db->KeyTable);
    font->setAsker(m_forwardAsker.get());
    m_fontLink = std::make_unique<FontEditorAdapter>(*font);
    m_ownEditors->font = m_fontLink.get();
    m_editorWindows[EdFONT] = font;
    // Assigned last, when the set is complete: the editor helpers below test this pointer and take
    // their path without an editor while it is null.
    m_editors = m_ownEditors.get();
}

void TFormMAIN::setCurrentFromEditor(ItemKind kind, int number, bool exists)
{
    TRecordPicker& p = picker(kind);
    p.updown->setPosition(number);
    p.current = number;
    p.exists = exists;
    // A line number is written into the text field whenever the field is editable. For the other
    // kinds this happens only while "only existing" is unchecked.
    if (p.combo->isEditable() && (kind == ItemKind::Lines || !p.only->isChecked()))
        p.setText(pickerKey(kindIndex(kind), number, m_fourDigit));
}

int TFormMAIN::selectedIndex(ItemKind kind) const { return m_pickers[size_t(kind)]->combo->currentIndex(); }

void TFormMAIN::setSelectedIndex(ItemKind kind, int index)
{
    TRecordPicker& p = picker(kind);
    const QSignalBlocker b(p.combo);
    // Setting index -1 empties the text of an editable combo box. The typed text is therefore
    // saved first and put back afterwards, and the blocker keeps the picker from taking either
    // change for a choice by the user.
    const QString text = p.combo->currentText();
    p.combo->setCurrentIndex(index);
    if (index < 0 && p.combo->isEditable())
        p.combo->setEditText(text);
}

void TFormMAIN::showNotFound(ItemKind kind, const std::string& utf8)
{
    // The line picker has no notice label, so null is a normal case here. For the others an empty
    // text hides the label.
    QLabel* notice = picker(kind).notice;
    if (!notice)
        return;
    notice->setText(QString::fromStdString(utf8));
    notice->setVisible(!utf8.empty());
}

void TFormMAIN::enableDeleteItems(ItemKind kind, bool one, bool all)
{
    picker(kind).del->setEnabled(one);
    picker(kind).delAll->setEnabled(all);
}

TFormMAIN::~TFormMAIN()
{
    // Child widgets are normally deleted by the QWidget base, which is after the members of this
    // class have gone. The text editors hold references to the hosts, the forwarding asker and the
    // database, so they are deleted while those still exist.
    for (QWidget* e : m_textEditors)
        delete e;
}

// Null does not mean "no asker": it restores the message box asker, so m_asker can be used without
// a test.
void TFormMAIN::setAsker(kezo::Asker* asker) { m_asker = asker ? asker : m_ownAsker.get(); }

Reply TFormMAIN::message(int id, const std::string& arg, Buttons buttons, Severity severity)
{
    // A text containing '$' goes through FormatMsg even when the argument is empty. Only a text
    // without '$' and without an argument is shown exactly as stored.
    const std::string text = arg.empty() && resText(id).find('$') == std::string::npos ? resText(id)
                                                                                         : FormatMsg(id, arg);
    return m_asker->ask(text, buttons, severity);
}

// ---------------------------------------------------------------------------------------------------------------
// Building the window

void TFormMAIN::buildMenus()
{
    auto* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // The slot parameter is generic so that member functions and lambdas can both be passed. The
    // checked argument of triggered is dropped by connect, so the handlers need no parameter.
    auto action = [this](QMenu* menu, const char* name, int id, auto slot) {
        QAction* a = menu->addAction(T(id));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuSoubor = bar->addMenu(T(3));
    MenuSoubor->setObjectName(QStringLiteral("MenuSoubor"));
    connect(MenuSoubor, &QMenu::aboutToShow, this, &TFormMAIN::MenuSouborClick);
    MenuNovy = action(MenuSoubor, "MenuNovy", 4, &TFormMAIN::MenuNovyClick);
    MenuOtevri = action(MenuSoubor, "MenuOtevri", 5, &TFormMAIN::MenuOtevriClick);
    MenuOtevritZnovu = MenuSoubor->addMenu(T(71));
    MenuOtevritZnovu->setObjectName(QStringLiteral("MenuOtevritZnovu"));
    // A submenu is enabled or disabled through its entry in the parent menu, so that action is
    // kept for MenuSouborClick.
    MenuOtevritZnovuAction = MenuOtevritZnovu->menuAction();
    MenuOtevritZnovuAction->setObjectName(QStringLiteral("MenuOtevritZnovuAction"));
    connect(MenuOtevritZnovu, &QMenu::aboutToShow, this, &TFormMAIN::MenuOtevritZnovuClick);
    // The five entries are made once and reused; rebuildRecentMenu later changes only their text
    // and visibility. They count from 1, because MenuFN1Click uses the sign of the number to tell
    // whether the save question has been asked, and 0 has no sign.
    for (int i = 0; i < 5; ++i) {
        QAction* a = MenuOtevritZnovu->addAction(QString());
        a->setObjectName(QStringLiteral("MenuFN%1").arg(i + 1));
        a->setData(i + 1); // Tag
        connect(a, &QAction::triggered, this, [this, i] { MenuFN1Click(i + 1); });
        MenuFN[size_t(i)] = a;
    }
    MenuUloz = action(MenuSoubor, "MenuUloz", 6, &TFormMAIN::MenuUlozClick);
    MenuUlozJako = action(MenuSoubor, "MenuUlozJako", 7, &TFormMAIN::MenuUlozJakoClick);
    MenuZavrit = action(MenuSoubor, "MenuZavrit", 45, &TFormMAIN::MenuZavritClick);
    MenuSoubor->addSeparator()->setObjectName(QStringLiteral("N2"));
    MenuKonec = MenuSoubor->addAction(T(8));
    MenuKonec->setObjectName(QStringLiteral("MenuKonec"));
    // Leaving through the menu closes the window, so it passes through closeEvent with the same
    // save question and the same writing of settings as the title bar button.
    connect(MenuKonec, &QAction::triggered, this, &QWidget::close);

    MenuRezim = bar->addMenu(T(9));
    MenuRezim->setObjectName(QStringLiteral("MenuRezim"));
    MenuEdFONT = action(MenuRezim, "MenuEdFONT", 10, [this] { showEditorWindow(EdFONT, false); });
    MenuEdLINKA = action(MenuRezim, "MenuEdLINKA", 11, [this] { PopMenuEditClick(ItemKind::Lines); });
    MenuEdCIL = action(MenuRezim, "MenuEdCIL", 12, [this] { PopMenuEditClick(ItemKind::Destinations); });
    MenuEdZAST = action(MenuRezim, "MenuEdZAST", 13, [this] { PopMenuEditClick(ItemKind::Stops); });
    MenuEdMIM = MenuRezim->addAction(QStringLiteral("Editor mim.informaci"));
    MenuEdMIM->setObjectName(QStringLiteral("MenuEdMIM"));
    connect(MenuEdMIM, &QAction::triggered, this, [this] { PopMenuEditClick(ItemKind::Mim); });
    MenuRezim->addSeparator()->setObjectName(QStringLiteral("N7"));
    MenuEdDopln = action(MenuRezim, "MenuEdDopln", 36, [this] { showEditorWindow(EdDOPLN, true); });
    MenuEdCykl = action(MenuRezim, "MenuEdCykl", 39, [this] { showEditorWindow(EdCykl, true); });
    MenuKonfig = action(MenuRezim, "MenuKonfig", 14, &TFormMAIN::MenuKonfigClick);
    MenuRezim->addSeparator()->setObjectName(QStringLiteral("N6"));
    MenuVolby = action(MenuRezim, "MenuVolby", 38, &TFormMAIN::MenuVolbyClick);

    MenuInfo = bar->addMenu(T(15));
    MenuInfo->setObjectName(QStringLiteral("MenuInfo"));
    MenuOprogramu = action(MenuInfo, "MenuOprogramu", 16, &TFormMAIN::MenuOprogramuClick);
}

void TFormMAIN::buildPicker(ItemKind kind, int titleId, int onlyId)
{
    const int k = kindIndex(kind);
    // An id of 0 in the last column means that the mim kind has no resource text; the captions
    // below then use a literal instead.
    static const int editIds[4] = {17, 18, 19, 0};
    static const int delIds[4] = {20, 21, 22, 0};
    static const int delAllIds[4] = {27, 28, 29, 0};
    const QString pop = QLatin1String(kPopSuffix[k]);
    PickerProfile pp;
    pp.kind = kind;
    pp.suffix = QLatin1String(kSuffix[k]);
    pp.checkName = QStringLiteral("CheckBox%1").arg(QLatin1String(kOnlySuffix[k]));
    pp.caption = spaced(titleId);
    pp.onlyCaption = onlyId ? T(onlyId) : QStringLiteral("Jen existující");
    pp.actionNames[0] = kind == ItemKind::Mim ? QStringLiteral("PopMenuEdMIM") : QStringLiteral("PopMenuEdit") + pop;
    pp.actionNames[1] = QStringLiteral("PopMenuVymaz") + pop;
    pp.actionNames[2] = QStringLiteral("PopMenuVymazVse") + pop;
    pp.actionCaptions[0] = editIds[k] ? T(editIds[k]) : QStringLiteral("Editovat mim.informaci");
    pp.actionCaptions[1] = delIds[k] ? T(delIds[k]) : QStringLiteral("Vymazat jednu mim.informaci");
    pp.actionCaptions[2] = delAllIds[k] ? T(delAllIds[k]) : QStringLiteral("Vymazat vsechny mmim.informace");
    // The condition covers the whole expression before the question mark. Lines allow 3
    // characters, destinations 3 or 4 depending on m_fourDigit, stops and mim 4.
    pp.maxLength = kind == ItemKind::Lines || (kind == ItemKind::Destinations && !m_fourDigit) ? 3 : 4;
    pp.keyAlwaysInText = kind == ItemKind::Lines;
    pp.uncheckWhenMissing = kind == ItemKind::Lines;
    // This callback reads m_fourDigit whenever it is called, so a change of the digit count takes
    // effect at once. The maximum length above is fixed here and has to be changed separately,
    // which SetThreeDigitDestinations and SetFourDigitDestinations do.
    pp.keyOf = [this, k](int number) { return pickerKey(k, number, m_fourDigit); };
    pp.numberOf = [k](const QString& text) { return pickerNumber(k, text); };
    pp.itemText = [this, kind](std::string_view key) {
        return QString::fromStdString(kezo::pickerText(kind, key, m_fourDigit));
    };
    // The four pickers receive the address of the same Typing member, so that state is common to
    // them. The host is passed by reference and must already exist.
    m_pickers[size_t(k)] = std::make_unique<TRecordPicker>(std::move(pp), *m_pickerHost, &Typing);
    TRecordPicker& p = picker(kind);
    p.box->setParent(Panel1);
    p.updown->setRange(0, kind == ItemKind::Stops ? 10000 : (kind == ItemKind::Lines || kind == ItemKind::Destinations ? 999 : 9999));
    connect(p.edit, &QAction::triggered, this, [this, kind] { PopMenuEditClick(kind); });
    connect(p.delAll, &QAction::triggered, this, [this, kind] { PopMenuVymazVseClick(kind); });
    // The database list is attached after the range has been set and the menu actions connected.
    // The list is referred to by address, so it has to stay in place as long as the picker uses
    // it.
    p.attach(&list(kind));
}

void TFormMAIN::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);

    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* p2 = new QVBoxLayout(Panel2);
    PanelP = new QWidget(Panel2);
    PanelP->setObjectName(QStringLiteral("PanelP"));
    auto* pp = new QVBoxLayout(PanelP);
    auto* grid = new DisplayWidget(*m_emulator, PanelP);
    // Other methods cast DrawGridP back to DisplayWidget without a check, so nothing of another
    // type may be stored in it.
    DrawGridP = grid;
    // The grid is created before the clock box and the two edits, which is why each pointer is
    // tested. Until they exist the clock counts as off and the texts as empty. The hour has no
    // leading zero, for example 7:05:09.
    grid->setInputSource([this] {
        ClockInputs in;
        in.useClock = CheckBoxCAS && CheckBoxCAS->isChecked();
        in.clockText = QTime::currentTime().toString(QStringLiteral("H:mm:ss")).toStdString();
        in.timeBox = EditCAS ? EditCAS->text().toStdString() : std::string();
        in.zoneBox = EditPASMO ? EditPASMO->text().toStdString() : std::string();
        return in;
    });
    // The emulator's time is copied into the box only while the user is not in it, so typing is
    // never overwritten. Equal text is skipped, which leaves the cursor alone.
    connect(grid, &DisplayWidget::timeBoxChanged, this, [this](const QString& digits) {
        if (EditCAS && !EditCAS->hasFocus() && EditCAS->text() != digits)
            EditCAS->setText(digits);
    });
    // The panel number is checked before it is used as an index, and the labels are created only
    // further down, hence the null test. Without a document a warning stays hidden even if the
    // grid reports one.
    connect(grid, &DisplayWidget::warningChanged, this, [this](int panel, bool visible) {
        if (panel >= 0 && panel < 4 && PanelVAROVANI[size_t(panel)])
            PanelVAROVANI[size_t(panel)]->setVisible(visible && m_hasDocument);
    });
    DrawGridP->setObjectName(QStringLiteral("DrawGridP"));
    pp->addWidget(DrawGridP, 0, Qt::AlignHCenter);
    p2->addWidget(PanelP);

    auto notice = [this](const char* name, const QString& text, bool red) {
        auto* l = new QLabel(text, Panel2);
        l->setObjectName(QString::fromLatin1(name));
        // Plain text keeps Qt from reading a typed key or a message with angle brackets as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        if (red)
            l->setStyleSheet(QStringLiteral("QLabel { color: white; background: red; padding: 2px 8px; }"));
        else
            l->setStyleSheet(QStringLiteral("QLabel { color: black; background: yellow; padding: 2px 8px; }"));
        l->setVisible(false);
        return l;
    };
    PanelFNT = notice("PanelFNT", T(450), false);
    PanelHlasC = notice("PanelHlasC", QString(), true);
    PanelHlasZ = notice("PanelHlasZ", QString(), true);
    PanelHlasM = notice("PanelHlasM", QString(), true);
    PanelVAROVANI[0] = notice("PanelVAROVANI_L", T(458), false);
    PanelVAROVANI[1] = notice("PanelVAROVANI_C", T(459), false);
    PanelVAROVANI[2] = notice("PanelVAROVANI_Z", T(460), false);
    PanelVAROVANI[3] = notice("PanelVAROVANI", T(442), false);
    auto* notices = new QHBoxLayout;
    notices->addStretch();
    for (QLabel* l : {PanelFNT, PanelHlasC, PanelHlasZ, PanelHlasM, PanelVAROVANI[0], PanelVAROVANI[1],
                      PanelVAROVANI[2], PanelVAROVANI[3]})
        notices->addWidget(l);
    notices->addStretch();
    p2->addLayout(notices);
    p2->addStretch();
    outer->addWidget(Panel2, 1);

    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* p1 = new QVBoxLayout(Panel1);
    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    p1->addLayout(row1);
    p1->addLayout(row2);
    outer->addWidget(Panel1);

    static const int titles[4] = {200, 201, 202, 292};
    // The pickers take a reference to this host, so it is created before the loop.
    m_pickerHost = std::make_unique<PickerHost>(*this);
    for (int k = 0; k < 4; ++k) {
        // A caption id of 0 for the fourth picker makes buildPicker use its literal caption.
        buildPicker(ItemKind(k), titles[k], k < 3 ? 203 : 0);
        row1->addWidget(m_pickers[size_t(k)]->box);
    }
    // Three kinds get a notice label. PickerHost::showMissing uses the label of these kinds
    // without a null test, so the assignments must be made before a picker can report a missing
    // record. Lines need none, since a missing line shows its number on the display.
    picker(ItemKind::Destinations).notice = PanelHlasC;
    picker(ItemKind::Stops).notice = PanelHlasZ;
    picker(ItemKind::Mim).notice = PanelHlasM;
    picker(ItemKind::Mim).box->setVisible(false);

    GroupBox1 = new QGroupBox(Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g1 = new QVBoxLayout(GroupBox1);
    RadioButtonCIL = new QRadioButton(T(272), GroupBox1);
    RadioButtonCIL->setObjectName(QStringLiteral("RadioButtonCIL"));
    RadioButtonCAS = new QRadioButton(T(273), GroupBox1);
    RadioButtonCAS->setObjectName(QStringLiteral("RadioButtonCAS"));
    RadioButtonZAST = new QRadioButton(T(268), GroupBox1);
    RadioButtonZAST->setObjectName(QStringLiteral("RadioButtonZAST"));
    // Automatic exclusion is switched off because UpdateControlStates may have to leave all three
    // unchecked, which Qt refuses in an exclusive group. RadioClick and UpdateControlStates keep
    // at most one checked instead.
    for (QRadioButton* r : {RadioButtonCIL, RadioButtonCAS, RadioButtonZAST}) {
        r->setAutoExclusive(false);
        g1->addWidget(r);
    }
    connect(RadioButtonCIL, &QRadioButton::clicked, this, [this] { RadioClick(0); });
    connect(RadioButtonCAS, &QRadioButton::clicked, this, [this] { RadioClick(1); });
    connect(RadioButtonZAST, &QRadioButton::clicked, this, [this] { RadioClick(2); });
    row1->addWidget(GroupBox1);

    auto* zone = new QWidget(Panel1);
    auto* zl = new QGridLayout(zone);
    LabelPasmo = new QLabel(T(284), zone);
    LabelPasmo->setObjectName(QStringLiteral("LabelPasmo"));
    EditPASMO = new QLineEdit(zone);
    EditPASMO->setObjectName(QStringLiteral("EditPASMO"));
    EditPASMO->setMaxLength(6);
    // The pattern accepts digits only and also an empty field.
    EditPASMO->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditPASMO));
    LabelCas = new QLabel(T(285), zone);
    LabelCas->setObjectName(QStringLiteral("LabelCas"));
    EditCAS = new QLineEdit(zone);
    EditCAS->setObjectName(QStringLiteral("EditCAS"));
    EditCAS->setMaxLength(4);
    EditCAS->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EditCAS));
    // Routes focus events of the time box through eventFilter, which turns the clock off when the
    // user enters the box.
    EditCAS->installEventFilter(this);
    CheckBoxCAS = new QCheckBox(zone);
    CheckBoxCAS->setObjectName(QStringLiteral("CheckBoxCAS"));
    CheckBoxCAS->setChecked(true);
    zl->addWidget(LabelPasmo, 0, 0);
    zl->addWidget(EditPASMO, 0, 1);
    zl->addWidget(LabelCas, 1, 0);
    zl->addWidget(EditCAS, 1, 1);
    zl->addWidget(CheckBoxCAS, 1, 2);
    connect(EditPASMO, &QLineEdit::textChanged, this, [this] { ShowZoneTime(); });
    // textEdited fires for typing only, whereas the zone box above uses textChanged, which also
    // fires for setText. With textChanged here, the grid's own updates of the time box would
    // trigger another redraw.
    connect(EditCAS, &QLineEdit::textEdited, this, [this] {
        if (EditCAS->hasFocus())
            ShowZoneTime();
    });
    connect(CheckBoxCAS, &QCheckBox::clicked, this, [this] { ShowZoneTime(); });
    row1->addWidget(zone);
    row1->addStretch();

    GroupBoxCYKLUS = new QGroupBox(spaced(293), Panel1);
    GroupBoxCYKLUS->setObjectName(QStringLiteral("GroupBoxCYKLUS"));
    auto* gc = new QGridLayout(GroupBoxCYKLUS);
    EditCYKLUS = new QLineEdit(GroupBoxCYKLUS);
    EditCYKLUS->setObjectName(QStringLiteral("EditCYKLUS"));
    EditCYKLUS->setReadOnly(true);
    EditCYKLUS->setMaximumWidth(40);
    UpDownCYKLUS = new TUpDown(GroupBoxCYKLUS);
    UpDownCYKLUS->setObjectName(QStringLiteral("UpDownCYKLUS"));
    // Position -1 stands for no cycle chosen. The first click raises the minimum to 0, so -1
    // cannot be reached again by clicking until UpdateSelectorGroups resets the range.
    UpDownCYKLUS->setRange(-1, 9);
    UpDownCYKLUS->setPosition(-1);
    EditKROK = new QLineEdit(GroupBoxCYKLUS);
    EditKROK->setObjectName(QStringLiteral("EditKROK"));
    EditKROK->setReadOnly(true);
    EditKROK->setMaximumWidth(40);
    UpDownKROK = new TUpDown(GroupBoxCYKLUS);
    UpDownKROK->setObjectName(QStringLiteral("UpDownKROK"));
    UpDownKROK->setRange(0, 32);
    gc->addWidget(EditCYKLUS, 0, 0);
    gc->addWidget(UpDownCYKLUS, 0, 1);
    gc->addWidget(EditKROK, 0, 2);
    gc->addWidget(UpDownKROK, 0, 3);
    connect(UpDownCYKLUS, &TUpDown::clicked, this, [this] { UpDownCYKLUSClick(); });
    connect(UpDownKROK, &TUpDown::clicked, this, [this] { UpDownKROKClick(); });
    row2->addWidget(GroupBoxCYKLUS);

    GroupBoxTEXT = new QGroupBox(Panel1);
    GroupBoxTEXT->setObjectName(QStringLiteral("GroupBoxTEXT"));
    auto* gt = new QHBoxLayout(GroupBoxTEXT);
    ComboBoxPOVEL = new QComboBox(GroupBoxTEXT);
    ComboBoxPOVEL->setObjectName(QStringLiteral("ComboBoxPOVEL"));
    EditPOVEL = new QLineEdit(GroupBoxTEXT);
    EditPOVEL->setObjectName(QStringLiteral("EditPOVEL"));
    EditPOVEL->setReadOnly(true);
    EditPOVEL->setMaximumWidth(40);
    EditTEXT = new QLineEdit(GroupBoxTEXT);
    EditTEXT->setObjectName(QStringLiteral("EditTEXT"));
    gt->addWidget(ComboBoxPOVEL);
    gt->addWidget(EditPOVEL);
    gt->addWidget(EditTEXT, 1);
    connect(EditTEXT, &QLineEdit::returnPressed, this, &TFormMAIN::EditTEXTEnter);
    // activated reports only a choice made by the user. SelectCycleStep changes the box from code
    // and so has to fill EditPOVEL itself.
    connect(ComboBoxPOVEL, qOverload<int>(&QComboBox::activated), this,
            [this] { EditPOVEL->setText(ComboBoxPOVEL->currentText()); });
    row2->addWidget(GroupBoxTEXT, 1);
    GroupBoxCYKLUS->setVisible(false);
    GroupBoxTEXT->setVisible(false);

    auto* sb = statusBar();
    sb->setObjectName(QStringLiteral("StatusBar1"));
    // Panels 0 to 3 hold the item counts, with the kind as index, and panel 0 also lends its place
    // to the progress text. The fifth panel has stretch 1 and takes up the remaining width.
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(sb);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setMinimumWidth(i < 4 ? 120 : 40);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        sb->addWidget(l, i == 4 ? 1 : 0);
        StatusPanels[size_t(i)] = l;
    }
    ProgressBar1 = new QProgressBar(sb);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, ProgressHost::kProgressMax);
    ProgressBar1->setMaximumWidth(200);
    ProgressBar1->setVisible(false);
    sb->addPermanentWidget(ProgressBar1);
}

// ---------------------------------------------------------------------------------------------------------------
// Links to the editors, the emulator and the image files

void TFormMAIN::editorShowRecord(ItemKind kind, int number, const std::string& data)
{
    // With an editor present the record goes to it and the editor is left to do the rest. Without
    // one, the window number and the preview are set directly below.
    if (m_editors && m_editors->text[size_t(kind)]) {
        m_editors->text[size_t(kind)]->ShowRecord(number, data);
        return;
    }
    static const int windows[4] = {WinLine, WinDestination, WinStop, WinMim};
    m_db->window(windows[kindIndex(kind)]).Number = number;
    previewShow(kind, data);
}

void TFormMAIN::editorClearForm(ItemKind kind)
{
    if (m_editors && m_editors->text[size_t(kind)])
        m_editors->text[size_t(kind)]->ClearForm();
}

void TFormMAIN::editorEnableDataMenus(ItemKind kind, bool on)
{
    // The picker's own "delete all" action is switched even when there is no editor for this kind.
    picker(kind).delAll->setEnabled(on);
    if (m_editors && m_editors->text[size_t(kind)])
        m_editors->text[size_t(kind)]->EnableDataMenus(on);
}

void TFormMAIN::editorSetModified(ItemKind kind, bool on)
{
    if (m_editors && m_editors->text[size_t(kind)])
        m_editors->text[size_t(kind)]->setModified(on);
}

bool TFormMAIN::editorModified(ItemKind kind) const
{
    if (m_editors && m_editors->text[size_t(kind)])
        return m_editors->text[size_t(kind)]->modified();
    return false;
}

bool TFormMAIN::editorStore(ItemKind kind)
{
    // The editor is given its own error text for the case that storing fails. Without an editor
    // there is nothing to store, so the method reports success and lets the caller go on.
    if (m_editors && m_editors->text[size_t(kind)]) {
        TextItemEditor* e = m_editors->text[size_t(kind)];
        return e->StoreRecord(e->errorText());
    }
    return true;
}

bool TFormMAIN::fontsModified() const
{
    if (m_editors && m_editors->font)
        return m_editors->font->fontsModified();
    return false;
}

void TFormMAIN::clearFontsModified()
{
    if (m_editors && m_editors->font)
        m_editors->font->clearFontsModified();
}

bool TFormMAIN::checkCycles()
{
    // True makes both save commands stop before they write. Without a cycle editor the answer is
    // false and saving goes ahead.
    if (m_editors && m_editors->cycles)
        return m_editors->cycles->CheckCycles();
    return false;
}

// With mim false the mim editor is passed over, as MenuZavritClick requests. The
// supplementary-text and cycle dialogs are in neither list; they run modally, so no command of
// this window can be reached while one is open.
void TFormMAIN::closeEditors(bool mim)
{
    if (m_editors) {
        for (ItemKind k : {ItemKind::Destinations, ItemKind::Lines, ItemKind::Stops, ItemKind::Mim})
            if (m_editors->text[size_t(k)] && (mim || k != ItemKind::Mim))
                m_editors->text[size_t(k)]->CloseEditor();
        if (m_editors->font)
            m_editors->font->CloseEditor();
        return;
    }
    for (int w : {EdCIL, EdLINKA, EdZAST, EdMIM, EdFONT})
        if (m_editorWindows[size_t(w)] && (mim || w != EdMIM) && m_editorWindows[size_t(w)]->isVisible())
            m_editorWindows[size_t(w)]->close();
}

void TFormMAIN::previewShow(ItemKind kind, const std::string& text)
{
    // The length counts bytes of the record, not visible characters. ShowLine is the one call that
    // takes no length.
    const int len = int(text.size());
    switch (kind) {
    case ItemKind::Lines: m_emulator->ShowLine(text, -1); break;
    case ItemKind::Destinations: m_emulator->ShowDestination(text, -1, len); break;
    case ItemKind::Stops: m_emulator->ShowStop(text, -1, len); break;
    case ItemKind::Mim: m_emulator->ShowMim(text, -1, len); break;
    }
}

void TFormMAIN::previewShowAt(ItemKind kind, int index)
{
    // Shows an entry by its list index, unlike previewShow, which is given the text itself. After
    // a deletion the index may be negative.
    switch (kind) {
    case ItemKind::Lines: m_emulator->ShowLineAt(index); break;
    case ItemKind::Destinations: m_emulator->ShowDestinationAt(index); break;
    case ItemKind::Stops: m_emulator->ShowStopAt(index); break;
    case ItemKind::Mim: m_emulator->ShowMimAt(index); break;
    }
}

void TFormMAIN::previewClear()
{
    m_emulator->ClearPixels();
}

void TFormMAIN::applyGeometry()
{
    // The current width of the window is the input, so this has to be called again when the window
    // is maximised or restored and when the panel changes.
    static_cast<DisplayWidget*>(DrawGridP)->applyGeometry(width());
}

std::string TFormMAIN::autoFormat(const std::string& text, int width) const
{
    return m_emulator->AutoFormat(text, width);
}

void TFormMAIN::ShowZoneTime()
{
    m_emulator->ShowZoneTime(-1);
}

void TFormMAIN::refreshPreview()
{
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops}) {
        TRecordPicker& p = picker(k);
        const int i = p.combo->currentIndex();
        if (k == ItemKind::Lines && !p.exists)
            continue; // the line window shows the typed number
        // A text is shown only if the combo index is valid in the list as well and the picker's
        // number has a record. Otherwise an empty text goes out, so that the previous record does
        // not stay on the display.
        previewShow(k, i >= 0 && i < list(k).count() && p.exists ? list(k).data(i) : std::string());
    }
    // A notice needs three things: an open document, a number without a record, and the mode to
    // which the kind belongs, 0 for destinations and 2 for stops.
    PanelHlasC->setVisible(m_hasDocument && !picker(ItemKind::Destinations).exists && m_db->PreviewMode == 0);
    PanelHlasZ->setVisible(m_hasDocument && !picker(ItemKind::Stops).exists && m_db->PreviewMode == 2);
    ShowZoneTime();
}

void TFormMAIN::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_hasDocument) {
        // FormActivate: the preview shows the pickers' records again.
        refreshPreview();
    } else if (e->type() == QEvent::WindowStateChange) {
        // The layouts scale the window; the flag tells other forms that it is maximised. The dot grid rests
        // while the window is minimised (its own timer).
        Enlarged = isMaximized();
        // closeEvent raises Closing first, so state changes during shutdown do not lay out the
        // grid again.
        if (!Closing)
            applyGeometry();
    }
    QMainWindow::changeEvent(e);
}

bool TFormMAIN::writeImage(const QString& file, bool binary)
{
    // Without a writer the user gets the same message as for a missing reader, and false keeps the
    // callers from clearing the modified flags.
    if (!m_imageWriter) {
        message(461, file.toStdString(), Buttons::Ok, Severity::Error);
        return false;
    }
    return m_imageWriter(file, binary);
}

// ---------------------------------------------------------------------------------------------------------------
// Progress and status

void TFormMAIN::showProgress(std::string_view utf8Text)
{
    // There is one slot for the saved status text, and each call pushes one wait cursor. Every
    // call therefore has to be followed by hideProgress before the next one, or the progress text
    // itself would be saved as the status.
    m_savedStatus = StatusPanels[0]->text();
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StatusPanels[0]->setText(kezo::fromUtf8(utf8Text));
    // Painted at once, because a long job may not return to the event loop for some time.
    statusBar()->repaint();
}

void TFormMAIN::setProgress(int position)
{
    ProgressBar1->setValue(position);
    // Lets the window repaint during a long job. User input is held back until later, so a click
    // or key cannot start a second command in the middle of the first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFormMAIN::hideProgress()
{
    ProgressBar1->setVisible(false);
    // The test allows hideProgress to be called when no wait cursor is set.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    StatusPanels[0]->setText(m_savedStatus);
    statusBar()->repaint();
}

void TFormMAIN::ShowItemCount(int kind)
{
    // The kind is used as an index into the status panels, so a number outside 0 to 3 is ignored.
    if (kind < 0 || kind > 3)
        return;
    StatusPanels[size_t(kind)]->setText(QString::fromStdString(itemCountText(list(ItemKind(kind)))));
}

// ---------------------------------------------------------------------------------------------------------------
// Settings

void TFormMAIN::readSettings()
{
    QSettingsStore store(kAppTitle);
    kezo::inner::RecentFiles recent;
    // Fills the database settings and the recent file list in one go. The names are then converted
    // from UTF-8 into the window's own list.
    readPanelSettings(*m_db, store, recent, *m_asker);
    for (size_t i = 0; i < recent.size(); ++i)
        RecentFiles[i] = QString::fromStdString(recent[i]);
}

void TFormMAIN::writeSettings()
{
    QSettingsStore store(kAppTitle);
    kezo::inner::RecentFiles recent;
    for (size_t i = 0; i < recent.size(); ++i)
        recent[i] = RecentFiles[i].toStdString();
    // Called from closeEvent after UpdateRecentFiles, so that the file open at the end is stored
    // in the list too.
    writePanelSettings(*m_db, store, recent);
}

// ---------------------------------------------------------------------------------------------------------------
// File commands

void TFormMAIN::setCaption()
{
    setWindowTitle(FileName.isEmpty() ? QString::fromLatin1(kAppTitle)
                                      : QString::fromLatin1(kAppTitle) + QStringLiteral(" - ") + FileName);
}

bool TFormMAIN::askSaveChanges(bool* discarded)
{
    if (discarded)
        *discarded = false;
    // True means that the calling command may go on. A document without changes gets there with no
    // question.
    if (!needsSaveQuestion(Modified, fontsModified()))
        return true;
    switch (message(431, {}, Buttons::YesNoCancel, Severity::Question)) {
    case Reply::Yes: return SaveAs(); // a cancelled or failed save stops the command
    case Reply::No:
        // The flag is dropped so that the command can proceed, and discarded tells the caller that
        // it was. If the user answers No and then cancels the file dialog, the caller sets
        // Modified again, since the changes are still in the document.
        Modified = false;
        if (discarded)
            *discarded = true;
        return true;
    default: return false;
    }
}

void TFormMAIN::MenuSouborClick()
{
    // An empty first slot is taken to mean that there is nothing to reopen.
    MenuOtevritZnovuAction->setEnabled(!RecentFiles[0].isEmpty());
    rebuildRecentMenu();
}

void TFormMAIN::MenuOtevritZnovuClick() { rebuildRecentMenu(); }

void TFormMAIN::rebuildRecentMenu()
{
    // Slots count from 0 and captions from 1. Empty slots are hidden, not removed, so the actions
    // keep their numbers.
    for (int i = 0; i < 5; ++i) {
        const QString& f = RecentFiles[size_t(i)];
        MenuFN[size_t(i)]->setText(recentFileCaption(i + 1, f));
        MenuFN[size_t(i)]->setVisible(!f.isEmpty());
    }
}

void TFormMAIN::UpdateRecentFiles() { updateRecentFiles(RecentFiles, FileName); }

void TFormMAIN::MenuNovyClick()
{
    if (!askSaveChanges())
        return;
    // The editors are closed before the database is emptied, so that none of them still shows a
    // record that is about to disappear.
    closeEditors(true);
    ClearDatabase();
    m_db->SetDefaults();
    m_db->ClearCycles();
    // The dialog works on a copy, which has to be refreshed after the defaults have been set or it
    // would show the previous document.
    m_konf->LoadFromPanel();
    m_hasDocument = true;
    applyGeometry();
    setCycleLayout(false);
    clearFontsModified();
    if (m_editors && m_editors->font)
        m_editors->font->setCurrent(0, 65);
    // The fonts come first: the font editor is shown modally.
    showEditorWindow(EdFONT, true);
    PanelP->setVisible(true);
    updateFontNotice();
    GroupBox1->setEnabled(true);
    MenuZavrit->setEnabled(true);
    MenuEdFONT->setEnabled(true);
    // The configuration dialog opens only if the database holds glyphs by this time.
    if (m_db->hasGlyphs())
        MenuKonfigClick();
    UpdateSelectorGroups();
    UpdateControlStates();
    // Plain saving stays off for a new document until SaveAs has written a file and enabled it.
    MenuUloz->setEnabled(false);
}

void TFormMAIN::MenuOtevriClick()
{
    bool discarded = false;
    if (!askSaveChanges(&discarded))
        return;
    closeEditors(true);
    QString file;
    int filter = 1;
    // A missing callback, a cancelled dialog and an empty name are treated alike: nothing is
    // opened.
    if (!m_openDialog || !m_openDialog(file, filter) || file.isEmpty()) {
        Modified = Modified || discarded; // the document stays as it was
        return;
    }
    // The result counts from 1, and 0 means that the file is not in the list. A file in third
    // place becomes MenuFN1Click(-3); the minus sign says that the question has been asked and the
    // editors closed, and m_discarded carries the answer along.
    if (const int i = findRecentFile(RecentFiles, file)) {
        m_discarded = discarded;
        MenuFN1Click(-i); // already asked
        return;
    }
    // OpenPanelDatabase sets FileName to the new file, while UpdateRecentFiles works on FileName.
    // The old name is therefore put back for a moment, so that the file being left enters the
    // list. Opening the same file again adds nothing.
    const QString previous = FileName;
    if (OpenPanelDatabase(file)) {
        FileName = previous;
        if (!FileName.isEmpty() && FileName != file)
            UpdateRecentFiles();
        FileName = file;
        setCaption();
    } else {
        Modified = Modified || discarded; // a refused file changes nothing
    }
}

void TFormMAIN::MenuFN1Click(int tag)
{
    // A negative tag comes from Open, which has asked the question already.
    const int i = tag < 0 ? -tag : tag;
    bool discarded = tag < 0 && m_discarded;
    // The answer handed over by MenuOtevriClick is valid for one call; resetting it here keeps it
    // from affecting a later click in the recent files menu.
    m_discarded = false;
    if (tag > 0 && !askSaveChanges(&discarded))
        return;
    if (i < 1 || i > 5 || RecentFiles[size_t(i) - 1].isEmpty())
        return;
    const QString file = RecentFiles[size_t(i) - 1];
    // A file that has gone is dropped from the list and reported. The open document stays, so a
    // discarded Modified flag is restored.
    if (!QFileInfo::exists(file)) {
        takeRecentFile(RecentFiles, i);
        message(420, QDir::toNativeSeparators(file).toStdString(), Buttons::Ok, Severity::Warning);
        Modified = Modified || discarded;
        return;
    }
    // For a negative tag MenuOtevriClick has closed them already.
    if (tag > 0)
        closeEditors(true);
    const QString previous = FileName;
    if (!OpenPanelDatabase(file)) {
        Modified = Modified || discarded; // a refused file changes nothing
        return;
    }
    FileName = previous;
    // The entry is taken out while i still matches its position, because adding the previous file
    // may shift the list. With i = 2, entry 2 goes first and only then is the old document's name
    // added.
    takeRecentFile(RecentFiles, i);
    if (!FileName.isEmpty() && FileName != file)
        UpdateRecentFiles();
    FileName = file;
    setCaption();
}

void TFormMAIN::selectFirstRecord(ItemKind kind)
{
    TRecordPicker& p = picker(kind);
    // Called for an empty list as well, so that the picker is brought up to date. The focus moves
    // only to an enabled picker with entries; after opening a file it rests on the last such
    // picker in the order stops, lines, destinations, mim.
    p.showEntry(0);
    if (p.combo->count() > 0 && p.box->isEnabled())
        p.updown->setFocus();
}

bool TFormMAIN::OpenPanelDatabase(const QString& fileName)
{
    if (!m_imageReader) {
        message(461, fileName.toStdString(), Buttons::Ok, Severity::Error);
        return false;
    }
    const QString dir = QFileInfo(fileName).absolutePath();
    // The container type is taken from the file name, not from the filter chosen in the dialog.
    const bool binary = isBinaryImageName(fileName);
    // All or nothing: the document changes only when the whole file has been read without damage.
    const bool ok = m_imageReader(fileName, binary);
    if (!ok)
        return false; // a refused file leaves the document, the caption and the menus as they were
    FileDir = dir;
    BinaryFile = binary;
    m_hasDocument = true;
    // The second test comes later on purpose: if both commands are enabled, four digits win. With
    // neither enabled the present digit count stays. This has to be settled before the first
    // records are shown, as the pickers build their keys from it.
    if (m_db->ibisEnabled(Ibis_z))
        SetThreeDigitDestinations();
    if (m_db->ibisEnabled(Ibis_zC))
        SetFourDigitDestinations();
    applyGeometry();
    for (ItemKind k : {ItemKind::Stops, ItemKind::Lines, ItemKind::Destinations, ItemKind::Mim})
        selectFirstRecord(k);
    for (int k = 0; k < 4; ++k)
        ShowItemCount(k);
    updateFontNotice();
    // Mode 2 is chosen when stops are the only one of the three main kinds with records, otherwise
    // mode 0. A cycle panel replaces this with mode 3 below, and UpdateSelectorGroups has the last
    // word.
    m_db->PreviewMode = (!list(ItemKind::Stops).empty() && list(ItemKind::Destinations).empty() &&
                         list(ItemKind::Lines).empty())
                            ? 2
                            : 0;
    MenuEdCykl->setEnabled(m_db->PanelType == 2);
    // Panel type 2 alone is not enough for the cycle preview; the xC command must be enabled too.
    const bool cycle = m_db->PanelType == 2 && m_db->ibisEnabled(Ibis_xC);
    setCycleLayout(cycle);
    if (cycle) {
        m_db->PreviewMode = 3;
        for (QLabel* l : {PanelHlasC, PanelHlasZ, PanelHlasM})
            l->setVisible(false);
    }
    GroupBox1->setEnabled(true);
    UpdateSelectorGroups();
    UpdateControlStates();
    PanelP->setVisible(true);
    FileName = fileName; // the caller settles the recent files first when it must
    setCaption();
    MenuEdFONT->setEnabled(true);
    MenuUlozJako->setEnabled(true);
    MenuZavrit->setEnabled(true);
    // Plain saving is offered for HEX files only. After opening a .bin file the user has to go
    // through MenuUlozJako.
    MenuUloz->setEnabled(!binary);
    if (m_editors && m_editors->font)
        m_editors->font->EnableDataMenus(m_db->hasGlyphs());
    if (m_editors && m_editors->supplementary)
        m_editors->supplementary->EnableDataMenus(m_db->SupplementaryHighest > 0);
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops, ItemKind::Mim})
        editorEnableDataMenus(k, !list(k).empty());
    // The dialog's copy is refreshed first; its menus for the code table and the format strings
    // then follow whether each has a name.
    m_konf->LoadFromPanel();
    m_konf->EnableCodeTableMenus(!m_db->CodeTable.Name.empty());
    m_konf->EnableFormatStringMenus(!m_db->FormatStrings.Name.empty());
    checkCycles();
    // The flags are cleared after the pickers, editors and configuration dialog have been filled,
    // so nothing done on the way leaves the newly opened document marked as changed.
    Modified = false;
    clearFontsModified();
    for (ItemKind k : {ItemKind::Destinations, ItemKind::Lines, ItemKind::Stops})
        editorSetModified(k, false);
    refreshPreview();
    return true;
}

void TFormMAIN::updateFontNotice() { PanelFNT->setVisible(!m_db->hasGlyphs()); }

void TFormMAIN::setCycleLayout(bool cycle)
{
    // The two layouts exclude each other: the cycle boxes, the mim picker and the command text are
    // shown together, or else the radio buttons for the preview mode.
    GroupBoxCYKLUS->setVisible(cycle);
    picker(ItemKind::Mim).box->setVisible(cycle);
    GroupBoxTEXT->setVisible(cycle);
    GroupBox1->setVisible(!cycle);
}

void TFormMAIN::ClearDatabase()
{
    // The fonts are not cleared here. MenuZavritClick resets them with a call of its own.
    for (ItemKind k : {ItemKind::Destinations, ItemKind::Lines, ItemKind::Stops, ItemKind::Mim})
        list(k).clear();
    m_db->clearSupplementaryTexts();
    m_db->CodeTable.Name.clear();
    m_db->FormatStrings.Name.clear();
    m_db->ClearCycles();
    m_db->DataVersion.clear();
    m_db->PreviewMode = 0;
    for (TRecordPicker& p : allPickers()) {
        p.setText(QString());
        editorClearForm(p.profile.kind);
        p.current = 0;
        p.updown->setPosition(0);
        // An empty picker counts as existing, so refreshPreview raises no notice for a number that
        // nobody asked for. The preview is still empty, since the cleared list has no valid index.
        p.exists = true;
        p.del->setEnabled(false);
        p.delAll->setEnabled(false);
        if (p.notice)
            p.notice->setVisible(false);
        editorSetModified(p.profile.kind, false);
    }
    // Reset after the loop, because clearing the forms goes through editors that share this flag.
    Modified = false;
    MenuUloz->setEnabled(false);
}

void TFormMAIN::MenuUlozClick()
{
    // True from checkCycles ends the command before anything is written.
    if (checkCycles())
        return;
    Save();
}

bool TFormMAIN::Save()
{
    if (FileName.isEmpty())
        return SaveAs();
    // The extension of the present name decides between the binary and the HEX container. On
    // failure both modified flags stay set, so the question comes up again.
    if (writeImage(FileName, isBinaryImageName(FileName))) {
        Modified = false;
        clearFontsModified();
        return true;
    }
    return false;
}

void TFormMAIN::MenuUlozJakoClick()
{
    if (checkCycles())
        return;
    SaveAs();
}

bool TFormMAIN::SaveAs()
{
    QString chosen;
    int filter = 1;
    if (!m_saveDialog || !m_saveDialog(chosen, filter) || chosen.isEmpty())
        return false;
    // The filter settles the type handed to saveAsFileName. Any number other than 2, including 0
    // for an unknown filter, is passed on as 1.
    const QString name = saveAsFileName(chosen, filter == 2 ? 2 : 1);
    // This takes the place of the overwrite question that was switched off in the file dialog.
    // Anything but Yes stops the save before a file or name has changed.
    if (QFileInfo::exists(name) &&
        message(423, QDir::toNativeSeparators(name).toStdString(), Buttons::YesNo, Severity::Question) != Reply::Yes)
        return false;
    // Has to run before FileName is replaced, since it is the old name that goes into the recent
    // list. Saving under the same name leaves the list alone.
    if (name != FileName)
        UpdateRecentFiles();
    FileName = name;
    FileDir = QFileInfo(name).absolutePath();
    if (!writeImage(name, filter == 2))
        return false;
    Modified = false;
    clearFontsModified(); // the image carries the fonts
    setCaption();
    // From here on Save can write to the chosen name without a dialog, whichever container it
    // uses.
    MenuUloz->setEnabled(true);
    return true;
}

void TFormMAIN::MenuZavritClick()
{
    if (!askSaveChanges())
        return;
    closeEditors(false);
    // The name is still needed for the recent files, so it is cleared only on the next line.
    UpdateRecentFiles();
    FileName.clear();
    setCaption();
    ClearDatabase();
    m_db->ResetFonts(true);
    m_db->PreviewMode = 0;
    m_hasDocument = false;
    setCycleLayout(false);
    UpdateSelectorGroups();
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops})
        picker(k).box->setEnabled(false);
    // As in the constructor, this follows the disabling of the picker boxes and precedes the
    // disabling of the actions, three of which it enables without a condition.
    UpdateControlStates();
    GroupBox1->setEnabled(false);
    PanelP->setVisible(false);
    PanelFNT->setVisible(false);
    PanelHlasC->setVisible(false);
    PanelHlasZ->setVisible(false);
    for (QAction* a : {MenuUloz, MenuUlozJako, MenuZavrit, MenuEdFONT, MenuEdCIL, MenuEdLINKA, MenuEdZAST, MenuEdMIM,
                       MenuEdDopln, MenuEdCykl, MenuKonfig})
        a->setEnabled(false);
    for (int k = 0; k < 4; ++k)
        StatusPanels[size_t(k)]->clear();
    Modified = false;
    clearFontsModified();
}

void TFormMAIN::closeEvent(QCloseEvent* e)
{
    StopImport = true;
    // Closing keeps changeEvent from laying out the grid while the window goes away. It is taken
    // back on both paths where the window stays open.
    Closing = true;
    if (needsSaveQuestion(Modified, fontsModified())) {
        switch (message(431, {}, Buttons::YesNoCancel, Severity::Question)) {
        case Reply::Yes:
            if (!SaveAs()) { // nothing saved: the window stays open with the data
                Closing = false;
                e->ignore();
                return;
            }
            break;
        case Reply::No: Modified = false; break;
        default:
            Closing = false;
            e->ignore();
            return;
        }
    }
    // The open file enters the recent list before writeSettings stores that list; in the reverse
    // order it would be missing at the next start.
    UpdateRecentFiles();
    writeSettings();
    closeEditors(true);
    e->accept();
}

QString TFormMAIN::aboutText() const
{
    const QString title = QString::fromLatin1(kAppTitle);
    QStringList lines{title, T(900), T(901), QString(), T(902) + QLatin1Char(' ') + QString::fromLatin1(kProgramVersion),
                      QString(), QStringLiteral("KEZO")};
    // Lines with text are indented by two spaces, while the empty ones only separate the blocks
    // and stay empty.
    for (QString& l : lines)
        if (!l.isEmpty())
            l.prepend(QStringLiteral("  "));
    return lines.join(QLatin1Char('\r'));
}

void TFormMAIN::MenuOprogramuClick() { m_asker->inform(aboutText().toStdString()); }

void TFormMAIN::MenuKonfigClick()
{
    if (m_konf)
        m_konf->exec();
}

void TFormMAIN::MenuVolbyClick()
{
    if (m_volby)
        m_volby->exec();
}

void TFormMAIN::showEditorWindow(EditorWindow which, bool modal)
{
    QWidget* w = m_editorWindows[size_t(which)];
    // A window that has not been registered is passed over silently.
    if (!w)
        return;
    if (modal) {
        if (auto* d = qobject_cast<QDialog*>(w)) {
            d->exec();
            return;
        }
        // A widget that is not a QDialog has no exec. It then blocks input to the other windows,
        // but the call itself returns as soon as the window is shown, so the caller must not count
        // on the editing being finished.
        w->setWindowModality(Qt::ApplicationModal);
    }
    w->show();
    w->raise();
    w->activateWindow();
}

// ---------------------------------------------------------------------------------------------------------------
// Pickers

bool TFormMAIN::storeBeforeSwitch(ItemKind kind)
{
    // The switch goes ahead at once when automatic storing is off or the editor has no changes.
    // Only the remaining case tries to store the record, and a failure returns false, which tells
    // the picker not to switch.
    if (!m_db->SaveWithoutConfirm || !editorModified(kind))
        return true;
    if (editorStore(kind))
        return true;
    // The editor is shown once the present handler has returned, so the user sees what failed to be stored.
    PendingEditor = kindIndex(kind);
    QMetaObject::invokeMethod(this, &TFormMAIN::showPendingEditor, Qt::QueuedConnection);
    return false;
}

void TFormMAIN::showPendingEditor()
{
    static const EditorWindow windows[4] = {EdLINKA, EdCIL, EdZAST, EdMIM};
    // The clamp keeps the table index valid whatever PendingEditor holds when the queued call
    // arrives.
    showEditorWindow(windows[std::clamp(PendingEditor, 0, 3)], false);
}

// What the pickers ask of the window: the editors' store, their records in editor and emulator, the notices.
class TFormMAIN::PickerHost : public RecordPickerHost {
public:
    explicit PickerHost(TFormMAIN& main) : m(main) {}
    bool storeBeforeSwitch(ItemKind kind) override { return m.storeBeforeSwitch(kind); }
    void showRecord(ItemKind kind, int index, int number) override
    {
        // The window number is set before the record is shown, so the emulator's window already
        // carries the new number when the text arrives.
        m.m_db->window(kWindows[kindIndex(kind)]).Number = number;
        m.editorShowRecord(kind, number, m.list(kind).data(index));
    }
    void showMissing(ItemKind kind, int number, const QString& key) override
    {
        if (kind == ItemKind::Lines) {
            // a line without a record shows its number
            const WindowGeometry& g = m.m_db->LineWindow;
            // Entries 2 and 3 of the geometry are the first and last column, both included.
            // Columns 0 to 20 therefore give 20 - 0 + 1 = 21.
            const int width = int(g[3]) - int(g[2]) + 1;
            m.m_db->window(WinLine).Number = number;
            m.previewShow(kind, m.autoFormat(lineNumberText(key.toStdString()), width) + '\r');
            return;
        }
        m.previewShow(kind, std::string());
        // The entry for lines is 0 because that kind has already returned above.
        static const int notices[4] = {0, 400, 401, 402};
        QLabel* notice = m.picker(kind).notice;
        notice->setText(QString::fromStdString(FormatMsg(notices[kindIndex(kind)], key.toStdString())));
        notice->setVisible(true);
    }
    void showNothing(ItemKind kind) override { m.previewShow(kind, std::string()); }
    bool confirmDelete(ItemKind kind, const QString& key) override
    {
        static const int questions[4] = {409, 408, 410, 440};
        return m.message(questions[kindIndex(kind)], key.toStdString(), Buttons::YesNo, Severity::Question) !=
               Reply::No;
    }
    void recordRemoved(ItemKind kind, int, int next) override
    {
        // Deleting a record changes the document even if no editor is open. The record at next is
        // previewed; a negative value also switches off "delete all" and the editor's data menus.
        m.Modified = true;
        m.previewShowAt(kind, next);
        m.ShowItemCount(kindIndex(kind));
        if (next < 0)
            m.editorEnableDataMenus(kind, false);
    }
    void afterSwitch(ItemKind kind) override
    {
        // A hold on the present cycle step ends as soon as another destination has been chosen.
        if (kind == ItemKind::Destinations)
            m.m_db->StepHold = 0;
    }

private:
    static constexpr int kWindows[4] = {WinLine, WinDestination, WinStop, WinMim};
    TFormMAIN& m;
};

TFormMAIN::PickerRefs TFormMAIN::allPickers()
{
    // The references come in the order of the kinds, so loops over them match the index tables.
    return {*m_pickers[0], *m_pickers[1], *m_pickers[2], *m_pickers[3]};
}

int TFormMAIN::currentNumber(ItemKind kind) const { return m_pickers[size_t(kind)]->current; }
bool TFormMAIN::recordExists(ItemKind kind) const { return m_pickers[size_t(kind)]->exists; }

void TFormMAIN::SetStopSelector(const QString& text) { picker(ItemKind::Stops).setNumberFromText(text); }
void TFormMAIN::SelectNumber(ItemKind kind) { picker(kind).selectNumber(); }
void TFormMAIN::PickerChange(ItemKind kind, int index) { picker(kind).choose(index); }
void TFormMAIN::PickerEnter(ItemKind kind) { picker(kind).enter(); }
void TFormMAIN::PickerExit(ItemKind kind) { picker(kind).leave(); }
void TFormMAIN::UpDownClick(ItemKind kind, bool up) { picker(kind).step(up); }
void TFormMAIN::CheckBoxClick(ItemKind kind) { picker(kind).setOnlyExisting(picker(kind).only->isChecked()); }
void TFormMAIN::PopMenuVymazClick(ItemKind kind) { picker(kind).deleteOne(); }

void TFormMAIN::PopMenuVymazVseClick(ItemKind kind)
{
    // An editor takes over the whole command, including its question. The code below serves only a
    // kind without an editor.
    if (m_editors && m_editors->text[size_t(kind)]) {
        m_editors->text[size_t(kind)]->MenuVymazatVsechnyClick();
        return;
    }
    TRecordPicker& p = picker(kind);
    // An empty list needs neither a question nor a change of the Modified flag.
    if (list(kind).empty())
        return;
    static const int questions[4] = {412, 411, 413, 421};
    if (message(questions[kindIndex(kind)], {}, Buttons::YesNo, Severity::Question) != Reply::Yes)
        return;
    list(kind).clear();
    p.updown->setPosition(0);
    p.current = 0;
    p.setText(QString());
    editorClearForm(kind);
    ShowItemCount(kindIndex(kind));
    if (p.notice)
        p.notice->setVisible(false);
    p.del->setEnabled(false);
    // This also turns off the picker's "delete all" action, so only the single delete has to be
    // handled above.
    editorEnableDataMenus(kind, false);
    Modified = true; // deleting all records is a change of the document
}

void TFormMAIN::PopMenuEditClick(ItemKind kind)
{
    static const int windows[4] = {WinLine, WinDestination, WinStop, WinMim};
    // UpdateSelectorGroups pauses the window of a kind whose picker is disabled, so this keeps an
    // editor from opening for a kind not in use. The mim kind is exempt from the test.
    if (kind != ItemKind::Mim && m_db->window(windows[kindIndex(kind)]).Paused)
        return;
    static const EditorWindow editors[4] = {EdLINKA, EdCIL, EdZAST, EdMIM};
    showEditorWindow(editors[kindIndex(kind)], false);
}

bool TFormMAIN::eventFilter(QObject* watched, QEvent* event)
{
    // setChecked does not emit clicked, so the display is refreshed only once the user types. The
    // event is passed on, and the box receives its focus as usual.
    if (watched == EditCAS && event->type() == QEvent::FocusIn)
        CheckBoxCAS->setChecked(false); // typing a time stops the clock
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// Preview mode and enabling rules

void TFormMAIN::RadioClick(int mode)
{
    if (RadioGuard)
        return;
    // Stops the method from being entered again while it changes the buttons and redraws.
    RadioGuard = true;
    // All three are set by hand, as they do not exclude each other by themselves. Clicking the
    // checked button would otherwise uncheck it, and this puts the mark back.
    RadioButtonCIL->setChecked(mode == 0);
    RadioButtonCAS->setChecked(mode == 1);
    RadioButtonZAST->setChecked(mode == 2);
    m_db->PreviewMode = uint8_t(mode);
    UpdateSelectorGroups();
    UpdateControlStates();
    // The old pixels and warnings are removed before the new mode draws, so nothing from a window
    // that is no longer shown stays behind.
    previewClear();
    for (QLabel* l : PanelVAROVANI)
        l->setVisible(false);
    PanelHlasC->setVisible(false);
    PanelHlasZ->setVisible(false);
    // The mode is read back from the database and not from the parameter, because
    // UpdateSelectorGroups may have replaced it with one that the panel allows.
    switch (m_db->PreviewMode) {
    case 0:
        refreshPreview();
        PanelHlasZ->setVisible(false);
        break;
    case 1: ShowZoneTime(); break;
    case 2:
        refreshPreview();
        PanelHlasC->setVisible(false);
        break;
    default: break;
    }
    RadioGuard = false;
}

void TFormMAIN::UpdateSelectorGroups()
{
    // The rules are worked out from mode, panel type and enabled commands. The resulting mode is
    // stored, so a mode that does not fit is corrected here.
    const SelectorGroups g = selectorGroups(m_db->PreviewMode, m_db->PanelType, m_db->IbisCommands);
    m_db->PreviewMode = uint8_t(g.mode);
    picker(ItemKind::Lines).box->setEnabled(g.line);
    picker(ItemKind::Destinations).box->setEnabled(g.dest);
    picker(ItemKind::Stops).box->setEnabled(g.stop);
    picker(ItemKind::Mim).box->setEnabled(g.mim);
    EditPASMO->setEnabled(g.pasmo);
    EditCAS->setEnabled(g.cas);
    // In cycle mode no cycle is chosen yet: boxes are blank, CurrentCycle is -1 and no window is
    // paused. The return skips the radio buttons and the pausing rules below, which apply to the
    // other modes.
    if (g.cycle) {
        EditCYKLUS->clear();
        EditKROK->clear();
        UpDownCYKLUS->setRange(-1, 9);
        UpDownCYKLUS->setPosition(-1);
        for (int w : {WinLine, WinDestination, WinStop, WinMim})
            m_db->window(w).Paused = 0;
        m_db->CurrentCycle = -1;
        GroupBoxTEXT->setEnabled(false);
        return;
    }
    RadioButtonCIL->setText(g.twoCaptions ? T(272) : T(308));
    RadioButtonCAS->setText(g.twoCaptions ? T(273) : QString());
    RadioButtonCAS->setEnabled(g.radioCas);
    RadioButtonCIL->setEnabled(g.radioCil);
    RadioButtonZAST->setEnabled(g.radioZast);
    // Pausing follows the picker: a disabled kind is paused, and PopMenuEditClick relies on this
    // to refuse its editor.
    m_db->window(WinLine).Paused = g.line ? 0 : 1;
    m_db->window(WinDestination).Paused = g.dest ? 0 : 1;
    m_db->window(WinStop).Paused = g.stop ? 0 : 1;
}

void TFormMAIN::UpdateControlStates()
{
    // The enabled state of each box is only read here, never set, so every change to the boxes
    // must be made before this method is called.
    for (TRecordPicker& p : allPickers()) {
        const bool on = p.box->isEnabled();
        p.combo->setStyleSheet(on ? QStringLiteral("QComboBox { background: white; }")
                                  : QStringLiteral("QComboBox { background: silver; }"));
        p.only->setEnabled(on);
    }
    GroupBoxTEXT->setStyleSheet(GroupBoxTEXT->isEnabled() ? QStringLiteral("QLineEdit, QComboBox { background: white; }")
                                                          : QString());
    {
        // The guard is saved and restored, not simply cleared, because RadioClick calls this
        // method while its own guard is set and still needs it afterwards.
        const bool guard = RadioGuard;
        RadioGuard = true;
        int radio = -1;
        switch (m_db->PreviewMode) {
        case 0:
            // In mode 0 the destination button is checked if destinations are enabled. If only
            // stops are, the stop button is checked, and if neither is, no button at all.
            radio = picker(ItemKind::Destinations).box->isEnabled() ? 0
                  : picker(ItemKind::Stops).box->isEnabled()        ? 2
                                                                      : -1;
            break;
        case 1: radio = 1; break;
        case 2: radio = 2; break;
        default: break;
        }
        // In cycle mode the buttons are hidden, so their state is left alone.
        if (m_db->PreviewMode != 3) {
            RadioButtonCIL->setChecked(radio == 0);
            RadioButtonCAS->setChecked(radio == 1);
            RadioButtonZAST->setChecked(radio == 2);
        }
        RadioGuard = guard;
    }
    for (QLineEdit* e : {EditPASMO, EditCAS})
        e->setStyleSheet(e->isEnabled() ? QString() : QStringLiteral("QLineEdit { background: silver; }"));
    CheckBoxCAS->setEnabled(EditCAS->isEnabled());
    MenuEdLINKA->setEnabled(picker(ItemKind::Lines).box->isEnabled());
    MenuEdCIL->setEnabled(picker(ItemKind::Destinations).box->isEnabled());
    MenuEdZAST->setEnabled(picker(ItemKind::Stops).box->isEnabled());
    MenuEdMIM->setEnabled(picker(ItemKind::Mim).box->isEnabled());
    // These three actions are enabled on every call. A caller that needs them off, as when no
    // document is open, has to disable them afterwards.
    MenuUlozJako->setEnabled(true);
    MenuEdFONT->setEnabled(true);
    MenuKonfig->setEnabled(true);
    MenuEdDopln->setEnabled(m_db->PanelType != 0);

    // The editors' running-text and alignment buttons follow the firmware and the panel type.
    const int fw = m_db->FwVersion;
    const int type = m_db->PanelType;
    static const EditorWindow editors[4] = {EdLINKA, EdCIL, EdZAST, EdMIM};
    for (int k = 0; k < 4; ++k) {
        QWidget* e = m_editorWindows[size_t(editors[k])];
        if (!e)
            continue;
        // The editors are known here only as plain widgets, so their buttons are looked up by
        // object name. A name that is not found is skipped without a message, so renaming a button
        // would quietly end this rule for it.
        if (auto* bezi = e->findChild<QWidget*>(QStringLiteral("SpeedButtonBEZI"))) {
            // The mim editor never shows this button. On panel type 2 with firmware 2 to 5 it is
            // also hidden for destinations and stops: with firmware 3 the line editor keeps it and
            // the destination editor does not.
            const bool hide = k == int(ItemKind::Mim) ||
                              ((k == int(ItemKind::Destinations) || k == int(ItemKind::Stops)) && type == 2 &&
                               fw >= 2 && fw <= 5);
            bezi->setVisible(!hide);
        }
        // All five alignment buttons go together, for firmware 2 on panel types 1 and 2.
        const bool hideAlign = fw == 2 && (type == 1 || type == 2);
        for (const char* name : {"SpeedButtonLD1", "SpeedButtonL1", "SpeedButtonC1", "SpeedButtonP1", "SpeedButtonPD1"})
            if (auto* b = e->findChild<QWidget*>(QLatin1String(name)))
                b->setVisible(!hideAlign);
    }
}

void TFormMAIN::SetThreeDigitDestinations()
{
    // The flag, the number range and the text length belong together. If only one of them changed,
    // a picker could count up to a number that its text field cannot hold.
    m_fourDigit = false;
    TRecordPicker& p = picker(ItemKind::Destinations);
    p.updown->setRange(0, 999);
    p.setMaxLength(3);
}

void TFormMAIN::SetFourDigitDestinations()
{
    m_fourDigit = true;
    TRecordPicker& p = picker(ItemKind::Destinations);
    // Four digits go up to 9999; the range set when the picker was built ends at 999.
    p.updown->setRange(0, 9999);
    p.setMaxLength(4);
}

void TFormMAIN::applyConfiguration(int typeAtActivation)
{
    PanelDatabase& db = *m_db;
    MenuEdDopln->setEnabled(db.FwVersion > 1 && db.PanelType != 0);
    // The values are copied before the database is changed below, so the later decisions rest on
    // one consistent picture.
    const KonfValues v = KonfValues::fromPanel(db);
    // Columns count from 0, so a panel of 120 columns ends at column 119.
    db.DestWindow[3] = uint8_t(db.PanelLength - 1);
    db.DestWindow[2] = uint8_t(destFirstColumnFor(v));
    applyGeometry();
    // Written a second time so that the configured first column stands whatever applyGeometry has
    // done to the window.
    db.DestWindow[2] = uint8_t(destFirstColumnFor(v));
    db.PreviewMode = uint8_t(previewModeFor(v, db.PreviewMode));

    // Destination numbers follow "z" or "zC"; the cycles' destination codes follow them (type 2).
    TRecordPicker& dp = picker(ItemKind::Destinations);
    // The selected entry is remembered, because the texts of the items are about to be rewritten.
    const int index = dp.combo->currentIndex();
    const bool four = db.ibisEnabled(Ibis_zC);
    // If neither command is enabled, the digit count, the picker texts and the cycle codes all
    // stay as they are.
    if (db.ibisEnabled(Ibis_z) || four) {
        if (four)
            SetFourDigitDestinations();
        else
            SetThreeDigitDestinations();
        // The texts change but the choice does not, so the signals are blocked to keep the picker
        // from reacting. The loop stops at the shorter of the combo box and the database list.
        const QSignalBlocker b(dp.combo);
        for (int i = 0; i < dp.combo->count() && i < list(ItemKind::Destinations).count(); ++i)
            dp.combo->setItemText(i, QString::fromStdString(kezo::pickerText(
                                          ItemKind::Destinations, list(ItemKind::Destinations).key(i), four)));
        dp.combo->setCurrentIndex(index);
        // The typed text still has the old number of digits, so it is rebuilt from the position of
        // the up-down control. An empty field stays empty.
        if (dp.combo->isEditable() && !dp.combo->currentText().isEmpty())
            dp.combo->setEditText(pickerKey(int(ItemKind::Destinations), dp.updown->position(), four));
        // In the cycles, code 2 stands for a three-digit destination and code 6 for a four-digit
        // one. Switching to zC turns every 2 into 6, and switching back does the reverse; the
        // other codes are not touched.
        if (db.PanelType == 2)
            for (auto& cycle : db.Cycles)
                for (auto& side : cycle)
                    for (CycleHalf& h : side) {
                        if (!four && h.InfoCode == 6)
                            h.InfoCode = 2;
                        else if (four && h.InfoCode == 2)
                            h.InfoCode = 6;
                    }
    }

    MenuEdCykl->setEnabled(db.PanelType == 2);
    const bool cycle = cyclePreviewFor(v);
    setCycleLayout(cycle);
    if (cycle) {
        for (QLabel* l : {PanelHlasC, PanelHlasZ, PanelHlasM})
            l->setVisible(false);
    }
    // Mode 3 must be set before UpdateSelectorGroups, which derives the enabled groups from the
    // mode.
    if (cycle)
        db.PreviewMode = 3;
    previewClear();
    UpdateSelectorGroups();
    UpdateControlStates();
    // previewClear has wiped the pixels, so the texts still held by the windows are drawn again.
    // They come from the windows and not from the pickers, so the text on display survives the
    // change of configuration.
    m_emulator->ShowLine(db.window(WinLine).Text, -1);
    m_emulator->ShowDestination(db.window(WinDestination).Text, -1, int(db.window(WinDestination).Text.size()));
    m_emulator->ShowStop(db.window(WinStop).Text, -1, int(db.window(WinStop).Text.size()));
    m_emulator->ShowZoneTime(-1);
    Modified = true;
    // The cycle editor opens only when the panel has just become type 2. If it was type 2 before,
    // the existing cycles are left in peace.
    if (db.PanelType == 2 && typeAtActivation != 2)
        showEditorWindow(EdCykl, true);
}

// ---------------------------------------------------------------------------------------------------------------
// Cycle preview

void TFormMAIN::UpDownCYKLUSClick()
{
    // From the first click on, a cycle is always chosen, so the "none" position -1 is taken out of
    // the range.
    UpDownCYKLUS->setMinimum(0);
    const int c = UpDownCYKLUS->position();
    if (c < 0)
        return;
    EditCYKLUS->setText(QString::number(c));
    // Finds the last step in which at least one side has a supplementary text; 255 marks none.
    // Gaps are included: with steps 1 and 4 in use, n is 4.
    int n = 0;
    for (int s = 1; s <= kCycleSteps; ++s)
        if (m_db->cycleHalf(c, 1, s).SupplementaryText != 255 || m_db->cycleHalf(c, 2, s).SupplementaryText != 255)
            n = s;
    if (n > 0) {
        // Positions count from 0 and steps from 1. With n = 4 the range is 0 to 3, and position 3
        // leads to step 4.
        UpDownKROK->setRange(0, n - 1);
        UpDownKROK->setPosition(1);
    } else {
        UpDownKROK->setRange(0, 0);
        UpDownKROK->setPosition(0);
    }
    EditKROK->setText(UpDownKROK->maximum() > 0 ? QStringLiteral("1") : QString());
    SelectCycleStep(c, UpDownKROK->position() + 1);
    // The step is recorded after SelectCycleStep has laid out the windows, followed by the same
    // restart values that UpDownKROKClick sets. Both methods have to be kept alike.
    m_db->CurrentCycle = c;
    m_db->CurrentStep = UpDownKROK->position() + 1;
    m_db->StepCountdown = 1;
    previewClear();
    m_db->StepEntered = 1;
    m_db->StepHold = 0;
    UpdateControlStates();
}

void TFormMAIN::UpDownKROKClick()
{
    // An empty cycle box means that no cycle has been chosen, so there is no step to go to.
    if (EditCYKLUS->text().isEmpty())
        return;
    EditKROK->setText(QString::number(UpDownKROK->position()));
    const int c = EditCYKLUS->text().toInt();
    // The position counts from 0 and the step from 1: position 2 selects step 3.
    SelectCycleStep(c, UpDownKROK->position() + 1);
    m_db->StepCountdown = 1;
    m_db->CurrentStep = UpDownKROK->position() + 1;
    m_db->CurrentCycle = c;
    previewClear();
    m_db->StepEntered = 1;
    m_db->StepHold = 0;
    // Needed after SelectCycleStep, which has changed the enabled boxes: the colours and editor
    // actions follow them here.
    UpdateControlStates();
}

void TFormMAIN::SelectCycleStep(int c, int s)
{
    // Everything is switched off first, and the two halves of the step then enable just what they
    // use. Nothing stays active from the previous step.
    for (TRecordPicker& p : allPickers())
        p.box->setEnabled(false);
    EditPASMO->setEnabled(false);
    EditCAS->setEnabled(false);
    GroupBoxTEXT->setEnabled(false);
    ComboBoxPOVEL->clear();
    EditPOVEL->clear();
    EditTEXT->clear();
    PanelDatabase& db = *m_db;
    // Default columns for windows that the step does not place; the last column is 134, which
    // makes 135 columns in all.
    db.LineWindow[2] = 0;
    db.LineWindow[3] = 20;
    db.DestWindow[2] = 24;
    db.DestWindow[3] = 134;
    db.StopWindow[2] = 0;
    db.StopWindow[3] = 134;
    db.MimWindow[2] = 0;
    db.MimWindow[3] = 134;
    // For a cycle or step out of range the method ends here, with the controls disabled and the
    // default columns in place. Cycles count from 0, steps and sides from 1.
    if (c < 0 || c >= kCycleCount || s < 1 || s > kCycleSteps)
        return;
    const CycleHalf& l = db.cycleHalf(c, 1, s);
    const CycleHalf& r = db.cycleHalf(c, 2, s);
    const auto unused = [](const CycleHalf& h) { return h.SupplementaryText == 255 && h.Width == 0; };
    if (!(unused(l) && unused(r))) {
        static const char* const commands[5] = {"v", "zI", "zM", "zN", "aA"};
        for (int side = 1; side <= 2; ++side) {
            const CycleHalf& h = side == 1 ? l : r;
            const int w = h.Width;
            // The left half starts at column 0 and the right half ends at 134. Widths of 40 and 95
            // give 0 to 39 and 135 - 95 = 40 to 134. The max calls keep a width of 0 on the left,
            // or one above 135 on the right, from going negative before the cast to a byte.
            const uint8_t first = side == 1 ? 0 : uint8_t(std::max(0, 135 - w));
            const uint8_t last = side == 1 ? uint8_t(std::max(0, w - 1)) : 134;
            WindowGeometry* g = nullptr;
            switch (h.InfoCode) {
            case 1: picker(ItemKind::Lines).box->setEnabled(true); g = &db.LineWindow; break;
            case 2:
            case 6: picker(ItemKind::Destinations).box->setEnabled(true); g = &db.DestWindow; break;
            case 3:
            case 5:
            case 7: picker(ItemKind::Stops).box->setEnabled(true); g = &db.StopWindow; break;
            case 4: picker(ItemKind::Mim).box->setEnabled(true); g = &db.MimWindow; break;
            case 13: EditCAS->setEnabled(true); break;
            case 14: EditPASMO->setEnabled(true); break;
            case 8:
            case 9:
            case 10:
            case 11:
            case 12: {
                // Codes 8 to 12 map to entries 0 to 4, so code 10 gives commands[2], "zM".
                const QString cmd = QString::fromLatin1(commands[h.InfoCode - 8]);
                // Both halves may use the same command, which must appear in the list only once.
                if (ComboBoxPOVEL->findText(cmd) < 0)
                    ComboBoxPOVEL->addItem(cmd);
                GroupBoxTEXT->setEnabled(true);
                break;
            }
            default: break;
            }
            if (g) {
                (*g)[2] = first;
                (*g)[3] = last;
            }
        }
        // The halves add their commands from left to right. If the left uses "aA" and the right
        // "v", the list is rebuilt here as "v", "aA".
        if (ComboBoxPOVEL->count() > 0) {
            // Commands in the order "v", "zI", "zM", "zN", "aA".
            QStringList items;
            for (const char* cmd : commands)
                if (ComboBoxPOVEL->findText(QString::fromLatin1(cmd)) >= 0)
                    items << QString::fromLatin1(cmd);
            ComboBoxPOVEL->clear();
            ComboBoxPOVEL->addItems(items);
            ComboBoxPOVEL->setCurrentIndex(0);
            // The activated signal does not fire for a change made by code, so the field beside
            // the list is filled here.
            EditPOVEL->setText(ComboBoxPOVEL->currentText());
        }
    }
    // Neither half may go on running with the text of the previous step; this also applies when
    // the new step is unused.
    db.window(WinCycleLeft).Running = 0;
    db.window(WinCycleRight).Running = 0;
}

void TFormMAIN::EditTEXTEnter()
{
    static const char* const commands[7] = {"v", "zI", "zM", "zN", "aA", "zD", "xB"};
    const QString cmd = ComboBoxPOVEL->currentText();
    // The position in this table is the slot in IbisTexts, so "zN" is stored in slot 3. The first
    // five entries match the order in SelectCycleStep. An empty or unknown command matches nothing
    // and stores nothing.
    for (int i = 0; i < 7; ++i) {
        if (cmd == QLatin1String(commands[i])) {
            const PanelDatabase& db = *m_db;
            // The text is first converted to code page 1250 and then byte by byte into the panel's
            // own codes, using the table of the open database.
            m_db->IbisTexts[size_t(i)] = commandTextToPanelCode(
                kezo::toCp1250(EditTEXT->text()), [&db](uint8_t ch) { return db.AnsiToPanelCode(ch); });
            return;
        }
    }
}
