/*
 * Carries out the editor's load, add and save commands. A command asks the dialog function for a
 * path, then either reads a record file or an image section into the kind's list, or writes that
 * list out as a record file. Key widths, number limits and messages come from a profile built from
 * the kind, the digits and, for reading, the file's extension. After an import the editor must be
 * refreshed through afterImport, because its position and code still belong to the old list.
 */
#include "simulator/core/edfiles210.h"

#include "common/core/textlines.h"
#include "simulator/core/ed210.h"
#include "simulator/core/paneldatabase.h"
#include "simulator/core/panelimage.h"
#include "simulator/core/strings.h"

#include <QFileInfo>

namespace kezo::kez {

namespace {

int damagedText(ItemKind kind)
{
    return kind == ItemKind::Lines ? 446 : kind == ItemKind::Destinations ? 447 : 448;
}

// Passes the progress on and stops the reading once the user said Storno or the frame is closing.
class ImportHost : public ProgressHost {
public:
    // Keeps references only, so the outer host and the session must outlive this object.
    ImportHost(ProgressHost& outer, const OverwriteSession& session) : m_outer(outer), m_session(session) {}
    void setProgress(int position) override
    {
        m_outer.setProgress(position);
        // Comes after the outer call, since that call may itself set the outer StopImport while it
        // runs.
        update();
    }
    // Once set, the flag stays set, whichever of the two sources asked for the stop.
    void update() { StopImport = StopImport || m_outer.StopImport || m_session.stopped(); }

private:
    ProgressHost& m_outer;
    const OverwriteSession& m_session;
};

} // namespace

std::string recordFileExtension(ItemKind kind, int digits)
{
    switch (kind) {
    case ItemKind::Lines: return ".lin";
    case ItemKind::Destinations: return digits == 3 ? ".cil" : ".ci4";
    default: return ".dru";
    }
}

std::pair<std::string, std::string> recordFileFilter(ItemKind kind, int digits)
{
    const int text = kind == ItemKind::Lines ? 193 : kind == ItemKind::Destinations ? 192 : 194;
    const std::string pattern = "*" + recordFileExtension(kind, digits);
    return {resText(text) + " (" + pattern + ")", pattern};
}

RecordFileProfile recordReadProfile(ItemKind kind, int digits, std::string_view path)
{
    RecordFileProfile p;
    // The key width follows the file and the number limit below follows the panel. A ".ci4" file
    // read for a three-digit panel has four-character keys, yet a number above 999 is refused.
    const bool shortKeys = (kind == ItemKind::Lines && endsWithLower(path, ".lin")) ||
                           (kind == ItemKind::Destinations && endsWithLower(path, ".cil"));
    p.keyDigits = shortKeys ? 3 : 4;
    p.unnumbered = kind == ItemKind::Destinations;
    // The image keeps three characters of a line's or a three-digit destination's number.
    p.maxNumber = kind == ItemKind::Lines || (kind == ItemKind::Destinations && digits == 3) ? 999 : 9999;
    p.largeIsDamaged = true;
    p.strings = &strings();
    p.damagedText = damagedText(kind);
    return p;
}

RecordFileProfile recordWriteProfile(ItemKind kind, int digits)
{
    // The empty path matches no extension; the key width it yields is replaced on the next line.
    RecordFileProfile p = recordReadProfile(kind, digits, {});
    p.keyDigits = kind == ItemKind::Lines ? 3 : kind == ItemKind::Destinations ? digits : 4;
    return p;
}

RecordImport importRecordFile(PanelDatabase& db, ItemKind kind, int digits, const std::string& path, bool add,
                              Asker& asker, ProgressHost& host)
{
    std::string bytes;
    // The whole file is in memory before the list is touched, so a file that cannot be opened or
    // is too large leaves the list as it was.
    switch (readFileBounded(path, kRecordFileLimit, bytes)) {
    case BoundedRead::CannotOpen: asker.error(FormatMsg(461, path)); return RecordImport::NotOpened;
    case BoundedRead::TooLarge: asker.error(resText(416) + "\r" + path); return RecordImport::NotOpened;
    case BoundedRead::Ok: break;
    }
    OverwriteSession session(asker);
    ImportHost reading(host, session);
    ItemList& list = db.list(kind);
    // A stop left over from an earlier import would end this one at once, because ImportHost takes
    // over the host's flag.
    host.StopImport = false;
    host.showProgress({});
    if (!add)
        list.clear();
    const bool ok = readRecordFile(bytes, recordReadProfile(kind, digits, path), asker, reading,
                                   [&](const std::string& key, std::string text) {
                                       // A declined replacement skips just this record; the list
                                       // keeps its old text and the reading goes on unless the
                                       // session was stopped.
                                       if (ConfirmReplace(db, kind, key, true, session))
                                           list.insert(key, text);
                                       // The question above can stop the session between two
                                       // progress steps, so the flag is brought up to date after
                                       // each record.
                                       reading.update();
                                   },
                                   path);
    host.hideProgress();
    // A reading that reached its end still counts as Ended if a stop was requested.
    return ok && !reading.StopImport ? RecordImport::Complete : RecordImport::Ended;
}

bool importImageRecords(PanelDatabase& db, ItemKind kind, int digits, const std::string& path, bool add,
                        Asker& asker, ProgressHost& host)
{
    // The digits matter only for destinations.
    const OuterSection section = kind == ItemKind::Lines ? OuterSection::Lines
                                 : kind == ItemKind::Stops ? OuterSection::Stops
                                 : digits == 3            ? OuterSection::Destinations3
                                                          : OuterSection::Destinations4;
    return importImageSection(db, path, section, add, host, asker);
}

bool ExportTexts(const PanelDatabase& db, ItemKind kind, int digits, const std::string& path, Asker& asker)
{
    const RecordFileProfile profile = recordWriteProfile(kind, digits);
    const RecordBytes file = recordFileBytes(db.list(kind), profile);
    // Refusal is checked before anything is written, so an existing file at the path keeps its
    // content.
    if (file.refused()) {
        asker.error(recordFileRefusalText(file, profile));
        return false;
    }
    if (writeWholeFile(path, file.bytes))
        return true;
    asker.error(FormatMsg(461, path));
    return false;
}

// --- the commands ---

Ed210Files::Ed210Files(Ed210Editor& editor, Asker& asker, ProgressHost& host, FileDialogRunner dialogs)
    : m_ed(editor), m_asker(asker), m_host(host), m_dialogs(std::move(dialogs))
{
}

int Ed210Files::digits() const
{
    // Lines report 4 here although their keys have 3 characters; the functions that take the
    // digits ignore them for lines and stops.
    return m_ed.itemKind() == ItemKind::Destinations && m_ed.MaxLength == 3 ? 3 : 4;
}

std::string Ed210Files::title(int textId) const
{
    return "[" + std::string(1, addressChar(m_ed.db().Address)) + "]  " + resText(textId);
}

// Returns false when the dialog was cancelled or the record file could not be opened. An import
// that ended early still refreshes the editor and returns true.
bool Ed210Files::MenuNactiClick(bool add)
{
    const ItemKind kind = m_ed.itemKind();
    FileDialogRequest request;
    request.title = title(add ? 282 : 281);
    request.dir = m_ed.db().FileDir;
    // The order counts: the answer's filter is 1-based, and entry 2 is tested below as the panel
    // image.
    request.filters = {recordFileFilter(kind, digits()), {resText(190) + " (*.hex)", "*.hex"}};
    const FileDialogAnswer answer = m_dialogs(request);
    if (answer.path.empty())
        return false;
    // Set before reading, so the name stays even if the file cannot be opened.
    FileName = answer.path;
    if (answer.filter == 2) {
        importImageRecords(m_ed.db(), kind, digits(), FileName, add, m_asker, m_host);
    } else {
        m_ed.Text.Page.Autoformat = false; // CheckBoxAF
        if (importRecordFile(m_ed.db(), kind, digits(), FileName, add, m_asker, m_host) == RecordImport::NotOpened)
            return false; // nothing else happens
    }
    afterImport(m_ed);
    return true;
}

bool Ed210Files::MenuUlozJakoClick()
{
    const ItemKind kind = m_ed.itemKind();
    const std::string ext = recordFileExtension(kind, digits());
    FileDialogRequest request;
    request.save = true;
    request.title = title(284);
    request.dir = m_ed.db().FileDir;
    const QFileInfo proposed(QString::fromStdString(FileName));
    // Only the last extension is cut off: "town.new.lin" is proposed as "town.new".
    request.proposed = FileName.empty() ? std::string() : proposed.completeBaseName().toStdString();
    request.filters = {recordFileFilter(kind, digits())};
    std::string path = m_dialogs(request).path;
    if (path.empty())
        return false;
    // Another extension is kept and the right one added, so "a.txt" becomes "a.txt.dru" for stops.
    if (!endsWithLower(path, ext))
        path += ext;
    // Asked after the extension was added, because only then is the name the one that will be
    // written.
    if (QFileInfo::exists(QString::fromStdString(path)) && !m_asker.confirm(FormatMsg(423, path)))
        return false;
    FileName = path;
    return ExportTexts(m_ed.db(), kind, digits(), path, m_asker);
}

void afterImport(Ed210Editor& ed)
{
    const int count = ed.list().count();
    if (count > 0) {
        // Positions count from 0, so 5 records give a maximum of 4, and an empty list gives -1.
        ed.UpDownMax = count - 1;
        ed.ShowRecord(0);
    } else {
        ed.UpDownMax = -1;
        ed.ShowRecord(-1);
        ed.Code.clear();
        ed.EditN.clear();
    }
    ed.DataMenusEnabled = true;
    ed.NotifyPanel();
}

} // namespace kezo::kez
