#pragma once
// The text editor's file commands without a window: "Načíst" and "Přidat" (a record file of the kind, or the
// kind's section of a panel image), "Uložit jako" (the kind's record file) and what the editor shows after an
// import. Record files are the panel programs' common format with KEZ's key widths and messages; the file dialogs
// come in as a function, so the commands run in tests.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "common/core/recordfile.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kezo::kez {

class Ed210Editor;
class PanelDatabase;

// A record file is refused above this size: no panel holds that much text.
inline constexpr size_t kRecordFileLimit = 16 * 1024 * 1024;

// ".lin", ".cil" (three-digit destinations), ".ci4" (four-digit) or ".dru".
std::string recordFileExtension(ItemKind kind, int digits);
// The record-file entry of the dialogs: "soubor linek (*.lin)" and its pattern.
std::pair<std::string, std::string> recordFileFilter(ItemKind kind, int digits);

// How a record file of `path` is read: three-character keys for lines from ".lin" and destinations from ".cil"
// (any case), four otherwise; "X" only in the start destination; a number the kind's keys cannot hold (lines and
// three-digit destinations above 999) ends the reading as a bad key does.
RecordFileProfile recordReadProfile(ItemKind kind, int digits, std::string_view path);
// How the kind's records are written: lines 3, destinations `digits`, stops 4 key characters.
RecordFileProfile recordWriteProfile(ItemKind kind, int digits);

// Reads a record file into the kind's list (emptied first unless `add`), asking before an existing key is
// replaced; Storno in that question or the host's StopImport (set while the progress pumps events, once the frame
// has begun to close) ends the reading after the current record. 461 when the file cannot be opened (the list
// untouched); a bad key gives 446/447/448 and 449 with the last key read, a cut record 415; the records taken
// before stay.
enum class RecordImport { NotOpened, Complete, Ended };
RecordImport importRecordFile(PanelDatabase& db, ItemKind kind, int digits, const std::string& path, bool add,
                              Asker& asker, ProgressHost& host);
// The kind's section of a panel image (section 2 lines, 3 or 4 destinations by the digits, 5 stops).
bool importImageRecords(PanelDatabase& db, ItemKind kind, int digits, const std::string& path, bool add,
                        Asker& asker, ProgressHost& host);
// TFormEd210.ExportTexts: every record with code, written whole through QSaveFile; 461 when it cannot be, 439 or
// 443 naming the key when a key does not fit the width or a record its length word (nothing written). The
// panel's modified flag stays as it was: the panel's image still lacks what was changed.
bool ExportTexts(const PanelDatabase& db, ItemKind kind, int digits, const std::string& path, Asker& asker);

// A file dialog as the editor opens it, and the user's answer (empty path: cancelled; filter: 1-based entry).
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string dir;
    std::string proposed;
    std::vector<std::pair<std::string, std::string>> filters; // text, pattern
};
struct FileDialogAnswer {
    std::string path;
    int filter = 1;
};
using FileDialogRunner = std::function<FileDialogAnswer(const FileDialogRequest&)>;

// The editor's file commands over its core.
class Ed210Files {
public:
    Ed210Files(Ed210Editor& editor, Asker& asker, ProgressHost& host, FileDialogRunner dialogs);

    // TFormEd210.FileName: the file last read or written.
    std::string FileName;

    // The number length of the editor's kind (3 or 4).
    int digits() const;
    // MenuNactiClick: `add` for "Přidat" (Tag 1). True when a file was chosen (the editor was refreshed).
    bool MenuNactiClick(bool add);
    // MenuUlozJakoClick. True when the file was written.
    bool MenuUlozJakoClick();

private:
    std::string title(int textId) const;

    Ed210Editor& m_ed;
    Asker& m_asker;
    ProgressHost& m_host;
    FileDialogRunner m_dialogs;
};

// What the editor shows after an import (also one that read nothing or failed): the first record or an empty
// form, the data menus enabled, the panel told that its list and its image changed.
void afterImport(Ed210Editor& editor);

} // namespace kezo::kez
