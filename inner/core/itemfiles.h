#pragma once
// Whole item lists to and from files: the record file (.zst for stops), the editors' text file (.txt, TAB and
// "@" block layouts), the stop text file of the database program (.zs), and the building of an imported text
// into an autoformatted record. The ZPD/ZPF name import (zpdnames.h) builds on the same importer.
#include "common/core/asker.h"
#include "inner/core/editorkind.h"
#include "inner/core/edzast.h"
#include "inner/core/itemeditors.h"
#include "common/core/itemlist.h"
#include "common/core/recordfile.h"
#include "common/core/textimport.h"
#include "inner/core/paneldatabase.h"

#include <functional>
#include <string>
#include <string_view>

namespace kezo::inner {

// The text layout of a kind's display window from the panel database.
TextLayout layoutFor(const PanelDatabase& db, int window, MnemoEditor editor);

// Size bounds of the item files, far above any list a panel can hold: a record file of twice a whole panel image,
// a text file of 10000 records of 400 characters. A larger file is refused with message 455 naming it.
inline constexpr size_t kRecordFileLimit = 2 * 0x20000;
inline constexpr size_t kTextFileLimit = 4 * 1024 * 1024;

// Export filters of the stop editor (1-based as in the save dialog).
enum ItemFilter { FilterRecord = 1, FilterText = 2, FilterExchange = 3, FilterHex = 4, FilterBin = 5, FilterDataSet = 6 };

// One import into one list, with the editor's overwrite answers and the main window's stop flag.
class ItemImporter {
public:
    ItemImporter(PanelDatabase& db, const EditorKind& spec, Asker& asker, ProgressHost& host);

    ItemList& list() { return m_db.list(m_spec.kind); }
    const EditorKind& spec() const { return m_spec; }

    // Clears the remembered "all" answer and the stop flag (the start of every import).
    void startImport();
    // ConfirmReplace: true when `key` may be stored; on overwrite the old entry is removed.
    // The question names the number text (three digits for lines and three-digit destinations).
    bool confirmReplace(std::string_view key, bool ask)
    {
        return m_confirmer.ConfirmReplace(key, ask, m_spec.numberTextOfKey(std::string(key), m_db));
    }
    bool answerForAll() const { return m_confirmer.answerForAll(); }
    void clearAnswerForAll() { m_confirmer.clearAnswerForAll(); }
    // AddImported: builds the autoformatted record (texts in Windows characters, further lines separated by LF)
    // and adds it.
    void addImported(const std::string& key, const std::string& firstLine, const std::string& equivalent,
                     const std::string& furtherLines);
    // Record bytes AddImported would build (without the equivalent).
    std::string buildImported(const std::string& firstLine, const std::string& furtherLines) const;
    // The entry data AddImported stores: the built record and, after its CR, the equivalent.
    std::string importedData(const std::string& firstLine, const std::string& equivalent,
                             const std::string& furtherLines) const;

    // Readers. `append` false ("Načíst") empties the list once the file has been read from disk. False when the
    // file could not be opened or reading ended with an error (already reported through the asker); what was
    // read before stays. `autoformatOn` tells the caller how to leave the editor's AUTOFORMÁT box.
    bool readRecordFile(const std::string& path, bool append, bool& autoformatOn);
    bool readTextFile(const std::string& path, bool append, bool& autoformatOn);
    // From bytes already read (the file name only serves the layout choice and the messages). A text row whose
    // record would pass its 16-bit length word asks 443 with the file and line, 438: Yes leaves it out, No ends.
    // `keyDigits`: 3 for keys of three digits (stored as "0" + them), else 4.
    bool readRecordBytes(std::string_view bytes, bool append, int keyDigits = 4);
    // Key width of a record file: by the name for destinations (".cil" 3, ".ci4" 4), else the kind's width.
    int recordKeyDigits(const std::string& path) const;
    bool readTextBytes(std::string_view bytes, const std::string& path, bool append);

    // A damaged file's message, with the name of the file being read (when one is) on a line of its own.
    void reportDamage(const std::string& text);
    // The file the messages name while it is read (set by the file readers).
    void setFileName(std::string path) { m_fileName = std::move(path); }

    // The bad-number question; false (stop) on No.
    bool askBadNumber(const std::string& where);

    Asker& asker() { return m_asker; }
    ProgressHost& host() { return m_host; }
    PanelDatabase& db() { return m_db; }

private:
    // Reads the whole file of at most `limit` bytes (message 461 when it cannot be opened, 455 when it is larger),
    // then hands its bytes to `read` under progress.
    bool readFileWith(const std::string& path, size_t limit, int progressText,
                      const std::function<bool(std::string_view)>& read);
    bool readLayout(std::string_view bytes, TextFileLayout layout, const std::string& path);
    RecordFileProfile recordProfile(int keyDigits) const;
    void progress(size_t pos, size_t size);

    PanelDatabase& m_db;
    EditorKind m_spec;
    Asker& m_asker;
    ProgressHost& m_host;
    ReplaceConfirmer m_confirmer;
    std::string m_fileName;
};

// The record file of a kind: key width (0: the configured one), key characters, limit, equivalents, messages.
RecordFileProfile recordFileProfile(const PanelDatabase& db, const EditorKind& spec, int keyDigits = 0);
// The file bytes of the export of a list (filter 1 record file, 2 text file, 3 exchange file); a record file is
// refused as recordFileBytes refuses it.
RecordBytes exportItems(const PanelDatabase& db, const EditorKind& spec, int filter);
// Writes them through a save file; false with message 461 through the asker when the file cannot be written. A
// record file is refused (nothing written) with 439 naming a key the width cannot show, or 443 naming a record
// longer than its length word.
bool saveItems(const PanelDatabase& db, const EditorKind& spec, int filter, const std::string& path, Asker& asker);

// Appends the filter's extension unless the path already ends with it (compared in lower case).
// With a database, a destination record file takes the extension of the configured width.
std::string withFilterExtension(const std::string& path, const EditorKind& spec, int filter,
                                const PanelDatabase* db = nullptr);
// The first key whose number the configured width cannot show (empty when none); such a list is not written to a
// record file (message 439 naming it).
std::string keyTooWide(const PanelDatabase& db, const EditorKind& spec);

// The text without the blanks and control characters at both ends.
std::string trim(std::string_view s);
// Writes a whole file through a save file (a failed write leaves the previous file); false on failure.
bool writeSaved(const std::string& path, const std::string& bytes);

// The common readers' line walk (lines end at CR LF, a lone LF or CR, and at the byte 0x1A).
using kezo::forEachReaderLine;
using kezo::readerLines;

} // namespace kezo::inner
