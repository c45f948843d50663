/*
 * Edits the numbered supplementary texts of a panel database in a modal two-column table, with
 * import, export and deletion from a menu. Typed cells go into m_grid first, a working copy that
 * is written to the database when the menu opens, before an import and when the dialog closes.
 * Imports and deletions change the database directly, so they must bring m_grid and then the table
 * back in step. The host is told that the document is modified once a step has really changed it,
 * and it also keeps the folder used by the file dialogs.
 */
#include "inner/ui/formeddopln.h"

#include "common/ui/qtext.h"
#include "inner/core/panelimage.h"
#include "inner/core/strings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace kezo::inner {

namespace {

QString res(int id) { return fromUtf8(resText(id)); }

// Zero-padded number for the delete question: 7 gives "007". A number with more than three digits
// is not cut.
std::string threeDigits(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3.3d", n);
    return buf;
}

// Falls back to the current directory when the host has no folder yet.
QString startFolder(const ItemEditorHost& host)
{
    const std::string dir = host.fileDir();
    return dir.empty() ? QDir::currentPath() : QString::fromStdString(dir);
}

} // namespace

TFormEdDOPLN::TFormEdDOPLN(PanelDatabase& db, ItemEditorHost& host, Asker& asker, QWidget* parent)
    : QDialog(parent), m_db(db), m_host(host), m_asker(asker), m_confirmer(db, asker, host.progress())
{
    setObjectName(QStringLiteral("FormEdDOPLN"));
    setModal(true);
    buildUi();

    m_openDialog = [this](QString& file, int& filter) {
        // The order of this list fixes the filter number that importFile receives: 1 .dop, 2 .txt,
        // 3 .hex, 4 .bin. Reordering it would send files to the wrong reader.
        const QStringList filters = {res(198) + QStringLiteral(" (*.dop)"), res(195) + QStringLiteral(" (*.txt)"),
                                     res(190) + QStringLiteral(" (*.hex)"), res(190) + QStringLiteral(" (*.bin)")};
        QString selected = filters.first();
        file = QFileDialog::getOpenFileName(this, res(286), startFolder(m_host), filters.join(QStringLiteral(";;")),
                                            &selected);
        // Turns the list position into a 1-based number: .hex at index 2 gives 3. A filter that is
        // not found has index -1, which gives 0 and is raised to 1.
        filter = std::max(1, int(filters.indexOf(selected)) + 1);
        return !file.isEmpty();
    };
    m_saveDialog = [this](QString& file, int& filter) {
        const QStringList filters = {res(198) + QStringLiteral(" (*.dop)"), res(195) + QStringLiteral(" (*.txt)")};
        QFileDialog dialog(this, res(304), startFolder(m_host), filters.join(QStringLiteral(";;")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked with our own question
        dialog.selectNameFilter(filters.first());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        file = dialog.selectedFiles().first();
        filter = std::max(1, int(filters.indexOf(dialog.selectedNameFilter())) + 1);
        return true;
    };
}

TFormEdDOPLN::~TFormEdDOPLN() = default;

void TFormEdDOPLN::buildUi()
{
    setWindowTitle(res(286));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    MenuSoubor = m_menuBar->addMenu(QString::fromUtf8("&Texty"));
    MenuSoubor->setObjectName(QStringLiteral("MenuSoubor"));
    // Creates a menu entry from a text number and connects it to a method. The object name lets
    // the action be found through Qt.
    auto add = [this](const char* name, int text, void (TFormEdDOPLN::*slot)()) {
        QAction* a = MenuSoubor->addAction(res(text));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuNacti = add("MenuNacti", 30, &TFormEdDOPLN::menuImport);
    MenuUlozJako = add("MenuUlozJako", 7, &TFormEdDOPLN::menuExport);
    MenuSoubor->addSeparator();
    MenuVymazJeden = add("MenuVymazJeden", 65, &TFormEdDOPLN::MenuVymazJedenClick);
    MenuVymazVse = add("MenuVymazVse", 66, &TFormEdDOPLN::MenuVymazVseClick);
    MenuSoubor->addSeparator();
    MenuZavrit = MenuSoubor->addAction(res(35));
    MenuZavrit->setObjectName(QStringLiteral("MenuZavrit"));
    // accept ends in done(), so closing from the menu stores the texts like any other way of
    // closing.
    connect(MenuZavrit, &QAction::triggered, this, &QDialog::accept);
    connect(MenuSoubor, &QMenu::aboutToShow, this, &TFormEdDOPLN::MenuSouborClick);

    StringGrid1 = new QTableWidget(kSupplementaryMax, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    StringGrid1->setFont(mono);
    for (int r = 0; r < kSupplementaryMax; ++r) {
        auto* number = new QTableWidgetItem(QString::fromStdString(paddedTextNumber(r + 1)));
        // Leaving out ItemIsEditable keeps the number column read-only.
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        StringGrid1->setItem(r, 0, number);
        // Every row gets its text item here; fillGrid and cellChanged use these items without a
        // null check.
        StringGrid1->setItem(r, 1, new QTableWidgetItem);
    }
    // room for the blanks and three digits of the number column
    StringGrid1->setColumnWidth(0, QFontMetrics(mono).horizontalAdvance(QStringLiteral("00000")) + 16);
    // Connected only after the items are in place, so building the table does not reach
    // cellChanged.
    connect(StringGrid1, &QTableWidget::cellChanged, this, &TFormEdDOPLN::cellChanged);
    layout->addWidget(StringGrid1);
    resize(560, 48 + 5 * StringGrid1->verticalHeader()->defaultSectionSize() + m_menuBar->sizeHint().height());
}

// Import and close are left alone, so texts can still be read into an empty database.
void TFormEdDOPLN::EnableDataMenus(bool enabled)
{
    for (QAction* a : {MenuUlozJako, MenuVymazJeden, MenuVymazVse})
        a->setEnabled(enabled);
}

void TFormEdDOPLN::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, for example on restoring a minimized window.
    // Reloading then would replace rows typed but not yet stored.
    if (!e->spontaneous())
        FormActivate();
}

void TFormEdDOPLN::FormActivate()
{
    // Places the middle of the dialog on the middle of its parent: with a parent centre at x 500
    // and a dialog 560 wide, the left edge lands at 500 - 279 = 221.
    if (QWidget* p = parentWidget())
        move(p->geometry().center() - rect().center());
    m_grid.load(m_db);
    fillGrid();
    StringGrid1->setCurrentCell(0, 1);
}

void TFormEdDOPLN::fillGrid()
{
    // setText emits cellChanged; the flag stops the handler from writing each filled cell back
    // into m_grid.
    m_filling = true;
    for (int n = 1; n <= kSupplementaryMax; ++n)
        StringGrid1->item(n - 1, 1)->setText(fromCp1250(m_grid.row(n)));
    m_filling = false;
}

// Takes a finished edit into m_grid, converted to CP1250. Table row 0 is text 1, hence the added
// one.
void TFormEdDOPLN::cellChanged(int row, int column)
{
    if (m_filling || column != 1)
        return;
    m_grid.setRow(row + 1, toCp1250(StringGrid1->item(row, 1)->text()));
}

// Text number of the current row: row 4 gives 5. Without a current row Qt reports -1, which counts
// as row 0 and gives 1.
int TFormEdDOPLN::selectedNumber() const { return std::max(0, StringGrid1->currentRow()) + 1; }

// QDialog sends both accept and reject through here, so the texts are stored whatever the result;
// Escape does not discard edits.
void TFormEdDOPLN::done(int result)
{
    bool changed = false;
    if (!m_grid.store(m_db, &m_asker, changed))
        return; // a long text the user did not want: the editor stays open, nothing stored
    if (changed)
        m_host.setDocumentModified(true);
    QDialog::done(result);
}

void TFormEdDOPLN::MenuSouborClick()
{
    bool changed = false;
    // The rows must be in the database before the menu state is worked out from it, otherwise a
    // text just typed would not count. The delete commands also read the database and rely on
    // this.
    m_grid.store(m_db, nullptr, changed);
    if (changed)
        m_host.setDocumentModified(true);
    const SupplementaryMenuState s = supplementaryMenuState(m_db, selectedNumber());
    MenuUlozJako->setEnabled(s.saveAs);
    MenuVymazJeden->setEnabled(s.deleteOne);
    MenuVymazVse->setEnabled(s.deleteAll);
}

void TFormEdDOPLN::menuImport()
{
    QString file;
    int filter = 1;
    if (!m_openDialog || !m_openDialog(file, filter))
        return;
    m_host.setFileDir(QFileInfo(file).absolutePath().toStdString());
    importFile(file, filter);
}

bool TFormEdDOPLN::importFile(const QString& path, int filter)
{
    // The rows go into the texts first, as opening the menu does.
    bool changed = false;
    m_grid.store(m_db, nullptr, changed);
    if (changed)
        m_host.setDocumentModified(true);
    // Copied after the store above, so that only what the import changes shows up as a difference,
    // not the user's own typing.
    const SupplementaryTextArray before = m_db.SupplementaryTexts;
    ProgressHost& progress = m_host.progress();
    bool opened = false;
    if (filter == 1 || filter == 2) {
        SupplementaryImporter importer(m_db, m_confirmer, m_asker, progress);
        opened = filter == 1 ? importer.readDopFile(path.toStdString()) : importer.readTxtFile(path.toStdString());
    } else {
        progress.showProgress(resText(287));
        StandardImportEditors fallback(m_db, m_asker, progress);
        ItemEditors editors;
        // The form registers itself as the editor for the supplementary texts of the panel image.
        editors.supplementary = this;
        EditorsImport import(editors, fallback);
        PanelImageReader reader(m_db, import, progress, m_asker);
        opened = reader.ReadPanelImage(path.toStdString(), ImageSection::Supplementary, false, filter == 4);
        progress.hideProgress();
    }
    // A failed read may already have changed some texts. Then the table is still refreshed and the
    // document marked, though the result remains false.
    if (!opened && m_db.SupplementaryTexts == before)
        return false;
    afterImport(before);
    return opened;
}

// Reloads m_grid before the table is filled, since the import went past both. A file that brings
// the same texts again leaves the document unmarked.
void TFormEdDOPLN::afterImport(const SupplementaryTextArray& before)
{
    m_grid.load(m_db);
    fillGrid();
    EnableDataMenus(m_db.SupplementaryHighest != 0);
    if (m_db.SupplementaryTexts != before)
        m_host.setDocumentModified(true);
}

void TFormEdDOPLN::menuExport()
{
    QString file;
    int filter = 1;
    if (!m_saveDialog || !m_saveDialog(file, filter))
        return;
    m_host.setFileDir(QFileInfo(file).absolutePath().toStdString());
    // The extension is settled before exportFile runs, so the overwrite question concerns the name
    // that is really written.
    exportFile(QString::fromStdString(withSupplementaryExtension(file.toStdString(), filter)), filter);
}

bool TFormEdDOPLN::exportFile(const QString& path, int filter)
{
    const std::string name = path.toStdString();
    if (QFileInfo::exists(path) && !m_asker.confirm(FormatMsg(423, name)))
        return false;
    // The texts come through m_grid, so the export follows the rows being edited. The result is
    // false if overwriting is refused or saving fails.
    return saveSupplementaryTexts(m_grid.texts(m_db), m_db, filter, name, m_asker);
}

void TFormEdDOPLN::MenuVymazJedenClick()
{
    const int n = selectedNumber();
    if (m_db.SupplementaryHighest == 0 || m_grid.text(n, m_db).empty())
        return;
    // On panel type 2 a text used by a cycle is kept. This is tested before the question, so the
    // user is not asked about a deletion that will not happen.
    if (m_db.PanelType == 2 && cyclesUseText(m_db, n))
        return;
    if (!m_asker.confirm(FormatMsg(501, threeDigits(n))))
        return;
    m_db.setSupplementaryText(n, {});
    // The row must be cleared in m_grid too, or the next store would write the deleted text back.
    m_grid.clearRow(n);
    afterDelete();
}

void TFormEdDOPLN::MenuVymazVseClick()
{
    if (m_db.SupplementaryHighest == 0)
        return;
    if (m_db.PanelType == 2 && cyclesUseAnyText(m_db))
        return;
    if (!m_asker.confirm(resText(502)))
        return;
    // As with a single text, database and m_grid are cleared together.
    m_db.clearSupplementaryTexts();
    m_grid.clearAll();
    afterDelete();
}

// Both callers arrive only after a confirmed deletion, so the document is marked without
// comparing. m_grid is already up to date and needs no reload.
void TFormEdDOPLN::afterDelete()
{
    fillGrid();
    EnableDataMenus(m_db.SupplementaryHighest != 0);
    m_host.setDocumentModified(true);
}

} // namespace kezo::inner
