/*
 * Runs the file commands of one text editor: each command asks for a file, turns the chosen filter
 * into a format and hands the work to the core's readers and writers. The 1-based filter index
 * links the steps, so the order of the filter lists and the mapping in sourceOf have to agree.
 * Main window's Busy flag keeps commands from overlapping while a file is read or equivalents are
 * written. After an import finalSteps brings the record picker, the menus and the editor back in
 * line with the changed list.
 */
#include "outer/ui/edfiles.h"

#include "common/ui/qtext.h"
#include "outer/core/equivalents.h"
#include "outer/core/outerfiles.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/panelimage.h"
#include "outer/core/pickerkeys.h"
#include "outer/core/strings.h"
#include "outer/ui/formedtext.h"
#include "outer/ui/formmain.h"

#include "common/ui/recordpicker.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace kezo::outer {

namespace {

QString res(int id)
{
    return fromUtf8(resText(id));
}

enum class Source { Record, Text, Hex, Bin, DataSet };

// The import dialog's filters: the record file, the text files (the exchange file for stops and destinations), the
// images, and ZPF/ZPD names for stops and destinations.
Source sourceOf(int filter, ItemKind kind)
{
    static const Source lines[] = {Source::Record, Source::Text, Source::Hex, Source::Bin};
    static const Source others[] = {Source::Record, Source::Text, Source::Text, Source::Hex, Source::Bin,
                                    Source::DataSet};
    return kind == ItemKind::Lines ? lines[std::clamp(filter, 1, 4) - 1] : others[std::clamp(filter, 1, 6) - 1];
}

QString folderOf(const QString& file)
{
    return QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

} // namespace

// Being a child of the editor, the object is deleted together with it. The editor's menus must
// already be built, because their actions are connected here.
EditorFileCommands::EditorFileCommands(TFormMAIN& main, TFormEdText& editor, OuterImportEditors& editors)
    : QObject(&editor), m_main(main), m_editor(editor), m_editors(editors)
{
    connect(editor.MenuUlozJako, &QAction::triggered, this, [this] { MenuUlozJakoClick(); });
    connect(editor.MenuNacti, &QAction::triggered, this, [this] { MenuCTIClick(false); });
    connect(editor.MenuPridej, &QAction::triggered, this, [this] { MenuCTIClick(true); });
    // Only the destination editor creates these two actions; in the others the pointers have to be
    // null.
    if (editor.MenuNactiEKVI)
        connect(editor.MenuNactiEKVI, &QAction::triggered, this, [this] { MenuNactiEKVIClick(); });
    if (editor.MenuZapisEKVI)
        connect(editor.MenuZapisEKVI, &QAction::triggered, this, [this] { MenuZapisEKVIClick(); });
}

bool EditorFileCommands::choose(bool save, const QString& title, const QStringList& filters, QString& file,
                                int& filter)
{
    // A dialog that was set replaces Qt's completely and then has to fill in the file and the
    // filter itself.
    if (m_dialog)
        return m_dialog(save, title, filters, file, filter);
    const QString dir = m_main.FileDir.isEmpty() ? QDir::currentPath() : m_main.FileDir;
    // value() gives an empty string for an index out of range, so a bad start index merely leaves
    // nothing preselected.
    QString selected = filters.value(filter - 1);
    file = save ? QFileDialog::getSaveFileName(&m_editor, title, dir, filters.join(QStringLiteral(";;")), &selected)
                : QFileDialog::getOpenFileName(&m_editor, title, dir, filters.join(QStringLiteral(";;")), &selected);
    // indexOf returns -1 for an unknown filter, which becomes 0 here and is then raised to 1.
    filter = int(filters.indexOf(selected)) + 1;
    if (filter < 1)
        filter = 1;
    return !file.isEmpty();
}

// The position in this list is also the format number that withExportExtension and saveItems
// receive, so reordering the filters changes what is written.
QStringList EditorFileCommands::exportFilters() const
{
    const ItemKind kind = m_editor.kind().kind;
    const PanelDatabase& db = m_main.database();
    const int recordText = kind == ItemKind::Stops ? 194 : kind == ItemKind::Destinations ? 192 : 193;
    QStringList f{res(recordText) + QStringLiteral(" (*") + QString::fromStdString(recordExtension(db, kind)) +
                      QLatin1Char(')'),
                  res(195) + QStringLiteral(" (*.txt)")};
    if (kind == ItemKind::Stops)
        f << res(195) + QStringLiteral(" (*.zs)");
    else if (kind == ItemKind::Destinations)
        f << res(195) + QStringLiteral(" (*.cl)");
    return f;
}

QStringList EditorFileCommands::importFilters() const
{
    const ItemKind kind = m_editor.kind().kind;
    // Starting with the export filters gives the record and text formats the same numbers in both
    // dialogs; the formats that can only be read follow them.
    QStringList f = exportFilters();
    f << res(190) + QStringLiteral(" (*.hex)") << res(190) + QStringLiteral(" (*.bin)");
    if (kind != ItemKind::Lines)
        f << res(197) + QStringLiteral(" (*.zpd *.zpf)");
    return f;
}

// Does nothing unless storing without asking is switched on. With equivalentsOnly a changed text
// alone does not cause a store.
void EditorFileCommands::storeIfNeeded(bool equivalentsOnly)
{
    const TextEditorCore& c = m_editor.core();
    const bool pending = equivalentsOnly ? c.EquivalentModified : (c.Modified || c.EquivalentModified);
    if (m_main.database().SaveWithoutConfirm && pending)
        m_editor.StoreRecord();
}

void EditorFileCommands::MenuUlozJakoClick()
{
    if (m_main.Busy)
        return;
    // Storing first lets the edit in progress reach the list before the list is written.
    storeIfNeeded(false);
    QString file;
    int filter = 1;
    if (!choose(true, res(284), exportFilters(), file, filter))
        return;
    m_main.FileDir = folderOf(file);
    const ItemKind kind = m_editor.kind().kind;
    PanelDatabase& db = m_main.database();
    // From here on the path with its extension step counts: the overwrite question, the remembered
    // name and the written file all use it.
    const std::string path = withExportExtension(file.toStdString(), db, kind, filter);
    Asker& asker = m_main.asker();
    if (QFileInfo::exists(QString::fromStdString(path)) && !asker.confirm(FormatMsg(423, path)))
        return;
    FileName = QString::fromStdString(path);
    saveItems(db, kind, filter, path, asker);
}

void EditorFileCommands::MenuCTIClick(bool append)
{
    if (m_main.Busy)
        return;
    storeIfNeeded(false);
    QString file;
    // The filter chosen last is offered again; it is remembered only after the dialog was
    // accepted.
    int filter = m_importFilter;
    if (!choose(false, res(append ? 282 : 281), importFilters(), file, filter))
        return;
    m_importFilter = filter;
    FileName = file;
    m_main.FileDir = folderOf(file);
    const ItemKind kind = m_editor.kind().kind;
    PanelDatabase& db = m_main.database();
    Asker& asker = m_main.asker();
    ProgressHost& host = m_main.progressHost();
    const std::string path = file.toStdString();
    // the other commands wait while the file is read (the progress display lets window messages run)
    m_main.Busy = true;
    // Disabling the form keeps the record from being edited during the import. Both this and Busy
    // must be undone before finalSteps refreshes the editor.
    m_editor.setEnabled(false);
    OuterItemImport import(db, kind, m_editors, asker, host);
    const Source source = sourceOf(filter, kind);
    switch (source) {
    case Source::Record: import.readRecordFile(path, append); break;
    case Source::Text: import.readTextFile(path, append); break;
    case Source::DataSet: import.readDataSet(path, append); break;
    case Source::Hex:
    case Source::Bin: {
        const bool binary = source == Source::Bin;
        // Destinations are the only kind whose section depends on the configuration, by three or
        // four digits.
        const OuterSection section = kind == ItemKind::Lines   ? OuterSection::Lines
                                     : kind == ItemKind::Stops ? OuterSection::Stops
                                     : db.Config.fourDigitDestinations() ? OuterSection::Destinations4
                                                                          : OuterSection::Destinations3;
        host.showProgress(resText(kind == ItemKind::Destinations ? 275 : kind == ItemKind::Lines ? 276 : 277));
        OuterImageReader reader(db, m_editors, host, asker, imageProfile());
        reader.ReadPanelImage(path, section, append, binary);
        host.hideProgress();
        break;
    }
    }
    m_editor.setEnabled(true);
    m_main.Busy = false;
    finalSteps();
}

void EditorFileCommands::finalSteps()
{
    const ItemKind kind = m_editor.kind().kind;
    PanelDatabase& db = m_main.database();
    const ItemList& list = db.list(kind);
    TRecordPicker& picker = m_main.recordPicker(kind);
    // If nothing was selected before the import, the first record is selected and shown; an
    // existing selection stays as it is.
    if (picker.combo->currentIndex() < 0 && !list.empty()) {
        picker.select(0);
        const bool four = db.Config.fourDigitDestinations();
        // The key is first converted to the picker's key and then to its number, both with the
        // same digit count, so that picker and editor name the same record.
        const int number = pickerNumberOf(kind, pickerKeyOf(kind, keyNumber(list.key(0)), four), four);
        picker.setCurrent(number, true);
        m_editor.ShowRecord(number, list.data(0));
    }
    m_main.ShowItemCount(kind);
    m_editor.EnableDataMenus(true);
    m_main.setModified();
    // The form now counts as unedited; the change is recorded for the document through setModified
    // instead.
    m_editor.core().Modified = false;
    m_editor.core().EquivalentModified = false;
    m_editor.refresh();
}

void EditorFileCommands::MenuNactiEKVIClick()
{
    PanelDatabase& db = m_main.database();
    if (m_main.Busy)
        return;
    const bool kz230 = db.EquivalentsMode == 2;
    const QStringList filters{kz230 ? res(198) + QStringLiteral(" (*.zpd)") : res(197) + QStringLiteral(" (*.zpd *.zpf)")};
    QString file;
    int filter = 1;
    if (EquivalentsFolder.isEmpty())
        EquivalentsFolder = m_main.FileDir;
    if (!choose(false, res(kz230 ? 308 : 286), filters, file, filter))
        return;
    EquivalentsFile = file;
    EquivalentsFolder = folderOf(file);
    // With equivalents switched off, or no destination selected, the file and folder are
    // remembered but nothing is read.
    if (db.EquivalentsMode == 0 || m_main.recordPicker(ItemKind::Destinations).combo->currentIndex() < 0)
        return;
    bool unsorted = false;
    m_main.Busy = true;
    ReadEquivalentsFromExport(db, file.toStdString(), unsorted, m_main.asker(), m_main.progressHost());
    m_main.Busy = false;
    m_editor.MenuABECEDA->setChecked(unsorted);
    m_editor.MenuCISLA->setChecked(!unsorted);
    // The index is fetched again after reading and checked against the list, as the record it
    // points to supplies the equivalent shown.
    const int index = m_main.recordPicker(ItemKind::Destinations).combo->currentIndex();
    if (index >= 0 && index < db.CILE.count())
        m_editor.core().FillEquivalent(db.CILE.data(index));
    m_editor.core().EquivalentModified = false;
    m_main.EquivalentsModified = false;
    m_editor.refresh();
}

bool EditorFileCommands::MenuZapisEKVIClick()
{
    PanelDatabase& db = m_main.database();
    if (m_main.Busy)
        return false;
    storeIfNeeded(true);
    const bool kz230 = db.EquivalentsMode == 2;
    QStringList filters{(kz230 ? res(198) : res(197)) + QStringLiteral(" (*.zpd)")};
    if (!kz230)
        filters << res(197) + QStringLiteral(" (*.zpf)");
    // completeBaseName cuts only the last extension: "names.v2.zpd" is proposed as "names.v2".
    QString file = EquivalentsFile.isEmpty() ? QString() : QFileInfo(EquivalentsFile).completeBaseName();
    // The second filter exists only outside the KZ230 mode, so an earlier .zpf file preselects it
    // just there.
    int filter = !kz230 && EquivalentsFile.endsWith(QStringLiteral(".zpf"), Qt::CaseInsensitive) ? 2 : 1;
    if (EquivalentsFolder.isEmpty())
        EquivalentsFolder = m_main.FileDir;
    if (!choose(true, res(kz230 ? 309 : 287), filters, file, filter))
        return false;
    const QString ext = filter == 2 ? QStringLiteral(".zpf") : QStringLiteral(".zpd");
    // The comparison ignores case, so "A.ZPD" stays as it is while "A" becomes "A.zpd".
    if (!file.endsWith(ext, Qt::CaseInsensitive))
        file += ext;
    EquivalentsFile = file;
    EquivalentsFolder = folderOf(file);
    Asker& asker = m_main.asker();
    const std::string path = file.toStdString();
    // The two formats treat an existing file in opposite ways: a .zpd is overwritten after a
    // question, a .zpf must already be there or the command ends with an error.
    if (filter == 1 && QFileInfo::exists(file) && !asker.confirm(FormatMsg(423, path)))
        return false;
    if (filter == 2 && !QFileInfo::exists(file)) {
        asker.error(FormatMsg(421, path));
        return false;
    }
    m_main.Busy = true;
    const bool written = WriteEquivalentsToExport(db, path, m_editor.MenuABECEDA->isChecked(), asker,
                                                  m_main.progressHost());
    m_main.Busy = false;
    // After a failed write the flags stay set, so the equivalents still count as unsaved.
    if (written) {
        m_main.EquivalentsModified = false;
        m_editor.core().EquivalentModified = false;
    }
    return written;
}

} // namespace kezo::outer
