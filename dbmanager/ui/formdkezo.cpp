/*
 * Runs the main window: the file commands, the table menu, the progress row and the stored
 * settings, all around one data module. A file command returns at once while an operation is
 * running, closes the table windows so that their edits are stored or refused, and then runs the
 * module's operation inside guarded. Progress comes back through the progress methods, whose event
 * processing lets the cancel button and a window close reach the running operation through the
 * storno flag. The window keeps its own record of the document in saveTarget, currentFile and
 * recentFiles, and closing tears things down in a fixed order.
 */
#include "dbmanager/ui/formdkezo.h"

#include "common/ui/messages.h"
#include "common/ui/qtext.h"
#include "common/ui/settings.h"
#include "dbmanager/core/strings.h"
#include "dbmanager/core/workdir.h"
#include "dbmanager/ui/formhlas.h"
#include "dbmanager/ui/singleinstance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocalSocket>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

const char* const kTableItems[] = {"MenuCile",   "MenuZastavky", "MenuPovely", "MenuPodminky",
                                   "MenuSmery",  "MenuSluzby",   "MenuMimInfo", "MenuLinky",
                                   "MenuHlasRev", "MenuRevizori", "MenuTechnici", "MenuRidici"};
// Parallel to kTableItems: the caption of item i is text kTableTexts[i], so MenuCile at index 0
// shows text 18. An item added to one array needs its partner at the same index in the other.
const int kTableTexts[] = {18, 17, 19, 20, 21, 22, 12, 11, 81, 13, 14, 15};

QString qtext(int number)
{
    return fromUtf8(text(number));
}

// A data set name as it is opened: no extension or a foreign one gets ".zpd"; ".zpf" is a ZPF.
QString completeOpenName(const QString& name, int& type)
{
    // The suffix is compared in lower case but the name keeps its spelling: "a.ZPF" stays as it is
    // with type 2, while "a.txt" becomes "a.txt.zpd" with type 3.
    const QString suffix = QFileInfo(name).suffix().toLower();
    type = suffix == "zpf" ? 2 : 3;
    return suffix == "zpf" || suffix == "zpd" ? name : name + ".zpd";
}

} // namespace

// A progress text that never pushes the bars aside: shortened in the middle to the room it has, whole in its
// tool tip.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setFullText(const QString& text)
    {
        // The whole text is kept apart from the displayed one, so that a wider label can show more
        // of it again after a resize.
        m_full = text;
        setToolTip(text);
        fit();
    }
    const QString& fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width())); }
    QString m_full;
};

namespace {

// Ties the wait cursor to a scope, so that it is taken back on every return path and when an
// exception passes through. Qt stacks override cursors, so nested scopes restore in the right
// order.
class OverrideCursor {
public:
    OverrideCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Needs the application object to exist, since the program's directory and the per-user data
// location are both derived from it.
TFormDKezo::Options TFormDKezo::defaultOptions()
{
    Options o;
    o.iniPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dKEZO.ini"));
    o.defaultRoot = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    o.panelEditorServer = QStringLiteral("txtkezo");
    return o;
}

QString TFormDKezo::workDirFor(const Options& options)
{
    return workDirUnder(workRootFromIni(options.iniPath, options.defaultRoot));
}

// Used when no data module is passed in: the window owns one. m_dm is initialised from m_ownDm, so
// the class must declare m_ownDm before m_dm.
TFormDKezo::TFormDKezo(QWidget* parent)
    : QMainWindow(parent), m_ownDm(std::make_unique<TDataMod>()), m_dm(m_ownDm.get())
{
    init(defaultOptions());
}

TFormDKezo::TFormDKezo(TDataMod& dm, Options options, QWidget* parent) : QMainWindow(parent), m_dm(&dm)
{
    init(std::move(options));
}

// A data module passed in from outside outlives the window, so the pointers to the window and its
// children are withdrawn before they dangle.
TFormDKezo::~TFormDKezo()
{
    m_dm->setProgress(nullptr);
    m_dm->setAsker(nullptr);
    m_dm->setCheckDialog(nullptr);
}

void TFormDKezo::init(Options options)
{
    m_options = std::move(options);
    setObjectName(QStringLiteral("FormDKezo"));
    setWindowTitle(QStringLiteral("dKEZO"));
    m_boxAsker = std::make_unique<MessageBoxAsker>(QStringLiteral("dKEZO"), this);
    m_asker = m_boxAsker.get();
    m_hlas = new TFormHlas(this);

    // The progress row comes before the code below that reads the ranges of its bars.
    buildProgress();
    buildMenus();
    resize(800, menuBar()->sizeHint().height() + 48);
    designHeight = height();
    move(0, 0);

    // The module is told the bars' ranges, 60 and 100 from buildProgress, because progressStep and
    // progressStep2 hand its positions to the bars unscaled.
    m_dm->progressMax = m_bar1->maximum();
    m_dm->progress2Max = m_bar2->maximum();
    m_dm->setProgress(this);
    m_dm->setAsker(m_asker);
    m_dm->setCheckDialog(m_hlas);

    m_workDir = workDirFor(m_options);
    // A failure does not stop the window: the module gets an empty working directory, and the
    // error text is kept so that closeEvent does not remove a directory that was never prepared.
    if (!prepareWorkDir(m_workDir, m_workDirError))
        m_dm->setWorkDir(QString());
    else
        m_dm->setWorkDir(m_workDir);
    m_dm->fileDir = QDir::currentPath();
    m_dm->fileName.clear();
    m_dm->fileType = 3;

    m_dm->maxLinka = m_dm->maxCil = 999;
    m_dm->codeTableName = "anczech";
    // Set before loadCodeTable, which leaves this table in place when no file is configured or the
    // file cannot be read. readSettings must run between the two, as it supplies the path.
    m_dm->codeTable = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);
    readSettings();
    loadCodeTable();
    linkPanelEditor(m_options.panelEditorServer);

    // The three choosers are replaceable functions, and their callers take an empty result as a
    // cancelled dialog. They read fileDir when called, so each dialog starts in the folder used
    // last.
    chooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, qtext(227), m_dm->fileDir,
                                            qtext(190) + QStringLiteral(" (*.zpd *.zpf)"));
    };
    // filter works both ways: it preselects the kind (0 for ZPD, 1 for ZPF) and returns the kind
    // the user picked.
    chooseSaveFile = [this](int& filter) {
        const QStringList filters{qtext(189) + " (*.zpd)", qtext(190) + " (*.zpf)"};
        QString selected = filters[filter ? 1 : 0];
        const QFileDialog::Options opts = QFileDialog::DontConfirmOverwrite; // 631 asks instead
        const QString f = QFileDialog::getSaveFileName(this, qtext(228), m_dm->fileDir, filters.join(";;"),
                                                       &selected, opts);
        filter = selected == filters[1] ? 1 : 0;
        return f;
    };
    // Text 7 is also the caption of the import menu item, so its mnemonic mark is taken out for
    // the dialog title.
    chooseFolder = [this] { return QFileDialog::getExistingDirectory(this, qtext(7).remove('&'), m_dm->fileDir); };
}

// Null brings back the window's own message boxes. The module is switched along with the window,
// so that questions from both go to the same place.
void TFormDKezo::setAsker(Asker* asker)
{
    m_asker = asker ? asker : m_boxAsker.get();
    m_dm->setAsker(m_asker);
}

void TFormDKezo::setInstanceGuard(std::unique_ptr<SingleInstance> guard)
{
    m_instance = std::move(guard);
}

// The name serves as object name and as key in m_actions, through which updateMenus finds the
// action again.
QAction* TFormDKezo::addItem(QMenu* menu, const char* name, int textNumber)
{
    QAction* a = menu->addAction(qtext(textNumber));
    a->setObjectName(QLatin1String(name));
    m_actions[QLatin1String(name)] = a;
    return a;
}

void TFormDKezo::buildMenus()
{
    QMenu* file = menuBar()->addMenu(qtext(1));
    file->setObjectName(QStringLiteral("MenuSoubor"));
    connect(addItem(file, "MenuNovy", 2), &QAction::triggered, this, &TFormDKezo::menuNovyClick);
    connect(addItem(file, "MenuOtevrit", 3), &QAction::triggered, this, &TFormDKezo::menuOtevritClick);
    m_recentMenu = file->addMenu(qtext(74));
    m_recentMenu->setObjectName(QStringLiteral("MenuOtevritZnovu"));
    // A submenu's action does not come from addItem, so it is entered by hand for updateMenus to
    // find.
    m_actions[QStringLiteral("MenuOtevritZnovu")] = m_recentMenu->menuAction();
    // The five entries exist from the start and keep their numbers; rebuildRecentMenu only changes
    // their text and visibility just before the menu opens.
    for (int i = 1; i <= 5; ++i) {
        QAction* a = m_recentMenu->addAction(QString());
        a->setObjectName(QStringLiteral("MenuFN%1").arg(i));
        m_actions[a->objectName()] = a;
        connect(a, &QAction::triggered, this, [this, i] { openRecent(i); });
    }
    connect(m_recentMenu, &QMenu::aboutToShow, this, &TFormDKezo::rebuildRecentMenu);
    connect(addItem(file, "MenuUlozit", 4), &QAction::triggered, this, [this] { save(false); });
    connect(addItem(file, "MenuUlozitJako", 5), &QAction::triggered, this, [this] { save(true); });
    file->addSeparator();
    connect(addItem(file, "MenuImport", 7), &QAction::triggered, this, &TFormDKezo::menuImportClick);
    // The dialog function is tested at the click because it is assigned only after the window, and
    // with it this menu, has been built.
    connect(addItem(file, "MenuPlatnost", 73), &QAction::triggered, this, [this] {
        if (propertiesDialog)
            propertiesDialog();
    });
    file->addSeparator();
    connect(addItem(file, "MenuKonec", 8), &QAction::triggered, this, &QWidget::close);

    QMenu* tables = menuBar()->addMenu(qtext(16));
    tables->setObjectName(QStringLiteral("MenuTabulky"));
    for (size_t i = 0; i < std::size(kTableItems); ++i) {
        // The window is looked up by name at the click, since the table windows register
        // themselves after the menus are built.
        const QString name = QLatin1String(kTableItems[i]);
        connect(addItem(tables, kTableItems[i], kTableTexts[i]), &QAction::triggered, this, [this, name] {
            if (QWidget* w = m_tableWindows.value(name)) {
                w->show();
                w->raise();
                w->activateWindow();
            }
        });
    }
    tables->addSeparator();
    connect(addItem(tables, "MenuVolby", 55), &QAction::triggered, this, &TFormDKezo::menuVolbyClick);

    QMenu* info = menuBar()->addMenu(qtext(23));
    info->setObjectName(QStringLiteral("MenuInfo"));
    connect(addItem(info, "MenuOprogramu", 24), &QAction::triggered, this, &TFormDKezo::aboutClick);

    // The state is refreshed each time a menu opens, because working and hasData change in the
    // module without any signal to the window.
    for (QMenu* m : {file, tables, info})
        connect(m, &QMenu::aboutToShow, this, &TFormDKezo::updateMenus);
    updateMenus();
}

void TFormDKezo::buildProgress()
{
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(6, 2, 6, 2);
    m_label1 = new ElidedLabel(central);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_bar1 = new QProgressBar(central);
    m_bar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar1->setRange(0, 60);
    m_bar2 = new QProgressBar(central);
    m_bar2->setObjectName(QStringLiteral("ProgressBar2"));
    m_bar2->setRange(0, 100);
    m_label2 = new ElidedLabel(central);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_storno = new QPushButton(qtext(100), central);
    m_storno->setObjectName(QStringLiteral("ButtonSTORNO"));
    // The ignored width makes the layout share out space by the stretch factors and not by text
    // length, which is what gives ElidedLabel a width to shorten to. Plain text keeps file names
    // from being read as markup.
    for (QLabel* l : {m_label1, m_label2}) {
        l->setTextFormat(Qt::PlainText);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    for (QProgressBar* b : {m_bar1, m_bar2})
        b->setTextVisible(false);
    row->addWidget(m_label1, 4);
    row->addWidget(m_bar1, 2);
    row->addWidget(m_bar2, 2);
    row->addWidget(m_label2, 3);
    row->addWidget(m_storno);
    // The click only raises the flag. It gets through during an operation because the progress
    // steps process events, and the operation must look at the flag itself.
    connect(m_storno, &QPushButton::clicked, this, [this] { m_dm->storno = true; });
    setCentralWidget(central);
    progressEnd();
}

// Everything is disabled while an operation runs, since its event processing would otherwise let a
// second command start in the middle of it.
void TFormDKezo::updateMenus()
{
    const bool working = m_dm->working;
    auto enable = [this](const char* name, bool on) {
        if (QAction* a = m_actions.value(QLatin1String(name)))
            a->setEnabled(on);
    };
    enable("MenuNovy", !working);
    enable("MenuOtevrit", !working);
    enable("MenuOtevritZnovu", !working && !recentFiles.isEmpty());
    // Save depends on saveTarget, which a successful open or save sets and New clears; without it
    // only Save As is possible.
    enable("MenuUlozit", !working && !saveTarget.isEmpty());
    enable("MenuUlozitJako", !working && m_dm->hasData);
    enable("MenuImport", !working);
    // Items whose window or dialog is not there yet stay disabled.
    enable("MenuPlatnost", !working && bool(propertiesDialog));
    for (const char* t : kTableItems)
        enable(t, !working && m_dm->hasData && m_tableWindows.value(QLatin1String(t)));
    enable("MenuVolby", !working && bool(optionsDialog));
    enable("MenuOprogramu", !working);
}

void TFormDKezo::rebuildRecentMenu()
{
    for (int i = 1; i <= 5; ++i) {
        QAction* a = m_actions.value(QStringLiteral("MenuFN%1").arg(i));
        const bool used = i <= recentFiles.size();
        a->setVisible(used);
        a->setEnabled(!m_dm->working);
        // The path is inserted last, so percent signs inside it are not taken for placeholders.
        if (used)
            a->setText(QStringLiteral("&%1:   %2").arg(i).arg(QDir::toNativeSeparators(recentFiles[i - 1])));
    }
}

void TFormDKezo::setCaption(const QString& file)
{
    setWindowTitle(file.isEmpty() ? QStringLiteral("dKEZO") : QStringLiteral("dKEZO - ") + QFileInfo(file).fileName());
}

// Returns true only when op ran to its end. An Abort ends it without a message, any other standard
// exception hides the progress row and is shown. A cancelled operation may also return normally,
// which is why save tests storno as well.
bool TFormDKezo::guarded(const std::function<void()>& op)
{
    try {
        op();
        return true;
    } catch (const Abort&) {
    } catch (const std::exception& e) {
        progressEnd();
        m_asker->error(e.what());
    }
    return false;
}

// False means that the calling command must stop: an edit was refused, the question was cancelled,
// or the save did not succeed.
bool TFormDKezo::askSaveChanges()
{
    // The record being typed in a table window is stored first, so that the question covers it; a refused
    // one stops the command.
    if (!closeTableForms())
        return false;
    if (!m_dm->modified)
        return true;
    switch (m_asker->ask(text(644), Buttons::YesNoCancel, Severity::Question)) {
    case Reply::No: return true;
    case Reply::Yes: return save(true); // a cancelled or failed save stops the command: nothing is lost
    default: return false;
    }
}

void TFormDKezo::menuNovyClick()
{
    if (m_dm->working || !askSaveChanges())
        return;
    // Must come before currentFile is cleared below, or the document being left would not reach
    // the recent list.
    updateRecentFiles();
    OverrideCursor busy;
    // The limit follows the configured digits, 9999 for four and 999 otherwise, and is set before
    // the new database is created.
    m_dm->maxCil = cilDigits == 4 ? 9999 : 999;
    m_dm->dataVersion.clear();
    m_dm->validityCode.clear();
    m_dm->fileName.clear();
    saveTarget.clear();
    currentFile.clear();
    closeTableForms();
    setCaption({});
    guarded([this] { m_dm->runOperation(selAll, [this](int s) { m_dm->newDatabase(s); }); });
    m_dm->modified = false;
    updateMenus();
}

void TFormDKezo::menuOtevritClick()
{
    if (m_dm->working || !askSaveChanges())
        return;
    const QString chosen = chooseOpenFile ? chooseOpenFile() : QString();
    if (chosen.isEmpty())
        return;
    int type = 3;
    // The name is completed before the comparisons, because currentFile and recentFiles hold
    // completed names: choosing "a" must match a stored "a.zpd".
    const QString name = completeOpenName(chosen, type);
    if (!currentFile.isEmpty() && currentFile != name)
        updateRecentFiles();
    const int entry = recentFiles.indexOf(name);
    if (entry >= 0) {
        recentFiles.removeAt(entry);
        if (openDatabaseFile(name))
            currentFile = name;
        return;
    }
    if (openDatabaseFile(name))
        currentFile = name; // the completed name, so that reopening finds it
}

// Returns true only when the file has become the document. The callers set currentFile themselves,
// and only after success.
bool TFormDKezo::openDatabaseFile(const QString& chosen)
{
    int type = 3;
    // Completing an already completed name changes nothing, so callers may pass either form.
    const QString name = completeOpenName(chosen, type);
    m_dm->fileDir = QFileInfo(name).absolutePath();
    if (!closeTableForms())
        return false;
    if (!m_dm->dataSetFileAvailable()) {
        m_asker->error(text(1004));
        return false;
    }
    OverrideCursor busy;
    // The new limit has to be in place during the read; the old one is kept for the case that the
    // read fails.
    const int previousMaxCil = m_dm->maxCil;
    m_dm->maxCil = cilDigits == 4 ? 9999 : 999;
    // All or nothing: a file refused or found damaged leaves the open document, its name, caption and Save
    // target as they were (an empty unnamed one when nothing was open).
    bool opened = false;
    // opened stays false when an exception or Abort cuts the operation short, so it covers the
    // refused file and the broken-off read alike.
    guarded([&] { m_dm->runOperation(selAll, [&](int) { opened = m_dm->openDatabaseFile(name); }); });
    if (!opened) {
        m_dm->maxCil = previousMaxCil;
        // The open table's number field carries its own maximum, so restoring the module's value
        // alone would leave the two apart, for example 999 in the module and 9999 in the field.
        if (m_dm->TableCile.isOpen())
            m_dm->TableCile.setFieldMax("Cislo", previousMaxCil);
        updateMenus();
        return false;
    }
    m_dm->fileName = name;
    m_dm->fileType = type;
    setCaption(name);
    m_dm->modified = false;
    saveTarget = name;
    updateMenus();
    return true;
}

// number counts from 1 as in the menu, so entry 1 is index 0 of the list.
void TFormDKezo::openRecent(int number)
{
    if (m_dm->working || number < 1 || number > recentFiles.size() || !askSaveChanges())
        return;
    const QString name = recentFiles.takeAt(number - 1);
    // The entry has already been taken out above, so a file that no longer exists disappears from
    // the list once its message is shown.
    if (!QFileInfo::exists(name)) {
        m_asker->error(formatText(665, QDir::toNativeSeparators(name).toStdString()));
        return;
    }
    if (!openDatabaseFile(name))
        return;
    // The previous document enters the recent list only now, after the new one has opened, and
    // before its name is overwritten.
    if (!currentFile.isEmpty() && currentFile != name)
        updateRecentFiles();
    currentFile = name;
}

void TFormDKezo::updateRecentFiles()
{
    if (currentFile.isEmpty())
        return;
    recentFiles = pushRecentFile(recentFiles, currentFile);
}

// Returns true only when the file was written; askSaveChanges relies on this to let New, Open or
// closing go on. With saveAs false the known target is used without any question.
bool TFormDKezo::save(bool saveAs)
{
    if (m_dm->working || !m_dm->hasData)
        return false;
    // An edit the user made is stored first; a refused one stops the save, its message shown, nothing changed.
    if (!closeTableForms() || !m_dm->postPendingEdits())
        return false;
    if (!saveAs) {
        if (saveTarget.isEmpty())
            return false;
        m_dm->fileName = saveTarget;
    } else {
        // Preselects the kind of the current document: type 2 gives the ZPF filter, anything else
        // ZPD.
        int filter = m_dm->fileType == 2 ? 1 : 0;
        QString name = chooseSaveFile ? chooseSaveFile(filter) : QString();
        if (name.isEmpty())
            return false;
        const QString wanted = filter == 1 ? "zpf" : "zpd";
        // The extension follows the chosen filter: "a.txt" saved as ZPD becomes "a.txt.zpd", while
        // "a.ZPD" is kept. This must precede the existence tests, which have to look at the final
        // name.
        if (QFileInfo(name).suffix().toLower() != wanted)
            name += "." + wanted;
        const std::string shown = QDir::toNativeSeparators(name).toStdString();
        if (filter == 0 && QFileInfo::exists(name)
            && m_asker->ask(formatText(631, shown), Buttons::YesNo, Severity::Question) != Reply::Yes)
            return false;
        // A ZPF is written into an existing file and never created here, so a missing one is an
        // error, whereas an existing ZPD only needs consent to overwrite.
        if (filter == 1 && !QFileInfo::exists(name)) {
            m_asker->error(formatText(632, shown));
            return false;
        }
        m_dm->fileDir = QFileInfo(name).absolutePath();
        // Runs while currentFile still names the previous document, which thereby moves to the
        // recent list.
        if (name != currentFile)
            updateRecentFiles();
        m_dm->fileName = name;
        currentFile = name;
        m_dm->fileType = filter == 1 ? 2 : 3;
    }
    if (!m_dm->dataSetFileAvailable()) {
        m_asker->error(text(1004));
        return false;
    }
    OverrideCursor busy;
    // Emptied first, so that a result found after the run can only come from this generation.
    m_dm->generateResult.clear();
    const bool ran = guarded([this] {
        m_dm->closeAllTables();
        m_dm->openAllTables();
        m_dm->runOperation(selAll, [this](int s) { m_dm->generateDatabaseFile(s); });
    });
    // A cancelled generation can return without an exception, so storno is tested too. The
    // caption, the target and the modified flag then stay as they were.
    if (!ran || m_dm->storno)
        return false;
    if (m_dm->generateResult.empty()) {
        m_asker->warn(text(537));
        return false;
    }
    setCaption(m_dm->fileName);
    saveTarget = m_dm->fileName;
    m_dm->modified = false;
    updateMenus();
    return true;
}

void TFormDKezo::menuImportClick()
{
    if (m_dm->working)
        return;
    const QString folder = chooseFolder ? chooseFolder() : QString();
    if (folder.isEmpty())
        return;
    m_dm->fileDir = folder;
    m_dm->storno = false;
    if (!closeTableForms())
        return;
    // Only when no database is open is an empty one created, as the import needs tables to fill.
    if (!m_dm->hasData)
        guarded([this] { m_dm->runOperation(selAll, [this](int s) { m_dm->newDatabase(s); }); });
    guarded([this] { m_dm->runOperation(selAll, [this](int s) { m_dm->importTextFiles(s); }); });
    updateMenus();
}

void TFormDKezo::menuVolbyClick()
{
    if (m_dm->working)
        return;
    if (optionsDialog)
        optionsDialog();
    // An empty path after the dialog stands for the built-in table, which then replaces one loaded
    // from a file earlier.
    if (codeTablePath.isEmpty())
        m_dm->codeTable = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);
}

void TFormDKezo::aboutClick()
{
    const std::string about = "dKEZO " + text(900) + "\r\r    " + text(901) + "\r    " + text(902) + " 0.34";
    m_asker->inform(about);
}

// QRect::bottom() is the last row inside the frame, so one more gives the first row below it: a
// frame with top 0 and height 100 has bottom 99 and yields 100.
QPoint TFormDKezo::tableWindowPlace() const
{
    const QRect frame = frameGeometry();
    return {frame.left() + 2, frame.bottom() + 1};
}

// Updates the menus at once, because the table's item stays disabled until its window is known.
void TFormDKezo::registerTableWindow(const QString& menuName, QWidget* window)
{
    m_tableWindows[menuName] = window;
    updateMenus();
}

// Each window is asked to close even after one has refused, and a single refusal makes the result
// false. Callers take that as an edit that could not be stored and stop.
bool TFormDKezo::closeTableForms()
{
    bool closed = true;
    for (QWidget* w : std::as_const(m_tableWindows))
        if (w && !w->close())
            closed = false;
    // The search dialog goes with them: its hits belong to the data they showed.
    if (QWidget* search = findChild<QWidget*>(QStringLiteral("FormHledej"), Qt::FindDirectChildrenOnly))
        search->close();
    return closed;
}

// The keys must match those in writeSettings. Where nothing is stored yet, hW starts switched on
// and INFRA, GPS and v16C switched off.
void TFormDKezo::readSettings()
{
    auto s = programSettings(QStringLiteral("dKEZO"));
    cilDigits = readInt(*s, QStringLiteral("Destinations"), 3, 3, 4);
    codeTablePath = s->value(QStringLiteral("CodeTable"), QString()).toString();
    m_dm->infra = s->value(QStringLiteral("INFRA"), false).toBool();
    m_dm->gps = s->value(QStringLiteral("GPS"), false).toBool();
    m_dm->v16c = s->value(QStringLiteral("v16C"), false).toBool();
    m_dm->hexW = s->value(QStringLiteral("hW"), true).toBool();
    recentFiles = readRecentFiles(*s);
}

void TFormDKezo::writeSettings()
{
    auto s = programSettings(QStringLiteral("dKEZO"));
    s->setValue(QStringLiteral("Destinations"), cilDigits);
    s->setValue(QStringLiteral("CodeTable"), codeTablePath);
    s->setValue(QStringLiteral("INFRA"), m_dm->infra);
    s->setValue(QStringLiteral("GPS"), m_dm->gps);
    s->setValue(QStringLiteral("v16C"), m_dm->v16c);
    s->setValue(QStringLiteral("hW"), m_dm->hexW);
    writeRecentFiles(*s, recentFiles);
    s->sync();
}

void TFormDKezo::loadCodeTable()
{
    if (codeTablePath.isEmpty() || !QFileInfo(codeTablePath).isFile())
        return;
    // Read into a local table first, so that a failed read cannot leave the module with a
    // half-filled one.
    DeviceCodeTable table;
    std::string error;
    if (!DeviceCodeTable::readTbk(codeTablePath.toStdString(), table, error))
        return; // the built-in table stays
    m_dm->codeTable = table;
    // A table without a name leaves codeTableName as it was, "anczech" after init.
    if (!table.name().empty())
        m_dm->codeTableName = table.name();
}

void TFormDKezo::linkPanelEditor(const QString& server)
{
    ddeLines.clear();
    ddeLinked = false;
    if (server.isEmpty())
        return;
    m_dde = new QLocalSocket(this);
    m_dde->connectToServer(server);
    // Blocks for at most 100 ms, so a missing editor hardly delays the start. The link is tried
    // only here; callPanelEditor does not connect again.
    ddeLinked = m_dde->waitForConnected(100);
}

bool TFormDKezo::callPanelEditor(int editorCode, int number)
{
    if (!ddeLinked || !m_dde || m_dde->state() != QLocalSocket::ConnectedState)
        return false;
    // Two lines are sent, the code and the number padded to four digits: code 3 and number 7 give
    // "3" and "0007", each ended by CR LF.
    ddeLines = {QString::number(editorCode), QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'))};
    // The editor may work on the same data: the tables are closed around the request.
    const bool hadData = m_dm->hasData;
    m_dm->closeAllTables();
    m_dde->write((ddeLines.join("\r\n") + "\r\n").toLatin1());
    // Waits up to 5 seconds for sending and up to 10 minutes for an answer, blocking the window
    // meanwhile. Any answer counts as done; its content is read and dropped.
    bool done = m_dde->waitForBytesWritten(5000) && m_dde->waitForReadyRead(600000);
    if (done)
        m_dde->readAll();
    // Reopens the tables whether or not the editor answered, but only if there was data before
    // they were closed.
    if (hadData)
        guarded([this] { m_dm->openAllTables(); });
    return done;
}

void TFormDKezo::progressStart(const std::string& title)
{
    m_bar1->setValue(0);
    m_bar2->setValue(0);
    m_label1->setFullText(fromUtf8(title));
    m_label2->setFullText({});
    m_bar1->show();
    m_storno->show();
    m_bar2->hide();
    // Paints at once, since the operation runs on the same thread and the event loop may not get a
    // turn before the first step.
    repaint();
}

void TFormDKezo::progressStep(int position)
{
    m_bar1->setValue(position);
    // Lets clicks on the cancel button and attempts to close the window through while the
    // operation runs. Other commands can arrive here too, which is why they test working first.
    QCoreApplication::processEvents();
}

void TFormDKezo::progressStep2(int position)
{
    m_bar2->setValue(position);
    // The second bar is hidden by progressStart and appears only for operations that report a
    // second level.
    m_bar2->show();
    QCoreApplication::processEvents();
}

void TFormDKezo::progressText2(const std::string& text)
{
    m_label2->setFullText(fromUtf8(text));
    m_label2->repaint();
}

// Clears both texts but leaves the first bar and the cancel button visible, as the operation is
// still going on; progressEnd hides them.
void TFormDKezo::progressClear2()
{
    m_label1->setFullText({});
    m_label2->setFullText({});
    m_bar2->hide();
}

void TFormDKezo::progressEnd()
{
    m_label1->setFullText({});
    m_label2->setFullText({});
    m_bar1->hide();
    m_bar2->hide();
    m_storno->hide();
}

void TFormDKezo::closeEvent(QCloseEvent* event)
{
    // The cleanup below must run only once, so a further close event after it is simply accepted.
    if (m_closed) {
        event->accept();
        return;
    }
    m_dm->storno = true;
    if (m_dm->working) {
        event->ignore(); // the running operation stops at its next step; closing again then works
        return;
    }
    if (!askSaveChanges()) {
        updateRecentFiles();
        event->ignore();
        return;
    }
    updateRecentFiles();
    // The order matters: tables and database are closed before their directory is cleared, and the
    // lock is released before removal because its file is among those to be deleted.
    m_dm->closeAllTables();
    m_dm->closeDatabase();
    m_instance.reset(); // releases the lock file
    // Skipped when the directory could not be prepared at the start. The names passed are the
    // module's own files and the lock file.
    if (m_workDirError.empty())
        removeWorkDir(m_workDir, TDataMod::ownFileNames() << SingleInstance::lockFileName());
    // Comes after updateRecentFiles, so that the document just closed is in the stored list.
    writeSettings();
    m_closed = true;
    event->accept();
}
