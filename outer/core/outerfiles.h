#pragma once
// gKEZO0's item files: the record files of the three text editors (.dru stops, .cil/.ci4 destinations, .lin
// lines) on the common record-file codec, the text and exchange files written (.txt, .zs, .cl), and the imports of
// record files and of ZPF/ZPD names through the editors' replace protocol.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "common/core/outerimage.h"
#include "common/core/recordfile.h"
#include "common/core/zpdnames.h"

#include <string>
#include <string_view>

namespace kezo::outer {

class PanelDatabase;

// Export filters of the editors (1-based as in the save dialog); lines have no exchange file.
enum ExportFilter { FilterRecord = 1, FilterText = 2, FilterExchange = 3 };

// Size bound of a record file: far above any list a panel can hold (message 455 above it).
inline constexpr size_t kRecordFileLimit = 4 * 0x20000;
// Size bound of a text file: 10000 records of 400 characters.
inline constexpr size_t kTextFileLimit = 4 * 1024 * 1024;

// The kind's largest number: stops 9999, lines 999, destinations 999 or 9999 by the configured width.
int maxItemNumber(const PanelDatabase& db, ItemKind kind);
// The record file's extension: ".dru", ".cil" (three-digit destinations) or ".ci4", ".lin".
std::string recordExtension(const PanelDatabase& db, ItemKind kind);
// The record file of a kind. `path` decides the key width of destinations read from a file (".cil" 3,
// ".ci4" 4, any other name the configured width); empty: the configured width, as the writer uses it.
RecordFileProfile recordFileProfile(const PanelDatabase& db, ItemKind kind, std::string_view path = {});

// The file bytes of the export of a kind's list; a record file is refused as recordFileBytes refuses it.
RecordBytes exportItems(const PanelDatabase& db, ItemKind kind, int filter);
// The filter's extension appended unless the name already ends with it (compared in lower case).
std::string withExportExtension(const std::string& path, const PanelDatabase& db, ItemKind kind, int filter);
// SaveToFile: writes through a save file; a record file whose keys the width cannot show is refused with 439
// naming the key, one with a record longer than its length word with 443 naming it; 461 when the file cannot be
// written. True when written.
bool saveItems(const PanelDatabase& db, ItemKind kind, int filter, const std::string& path, Asker& asker);

// The names reader's profile for gKEZO0: KZ100 names, KZ230 when a ZPD's byte 28 is 1; the kind's limit.
DataSetNamesProfile dataSetNamesProfile(const PanelDatabase& db, ItemKind kind);

// One import into one editor's list: the replace protocol of the editors, the main window's progress and stop
// flag. The import's outcome for the final steps of the command.
class OuterItemImport {
public:
    OuterItemImport(PanelDatabase& db, ItemKind kind, OuterImportEditors& editors, Asker& asker, ProgressHost& host)
        : m_db(db), m_kind(kind), m_editors(editors), m_asker(asker), m_host(host)
    {
    }
    // Record file: "Načíst" (`append` false) empties the list once the file has been read from disk. False when
    // the file could not be read or reading ended on an error or a No (reported); what was read stays.
    bool readRecordFile(const std::string& path, bool append);
    bool readRecordBytes(std::string_view bytes, const std::string& path, bool append);
    // Text files: ".zs" (stops) and ".cl" (destinations) in the exchange layout, another file in the line layout
    // ("$" column lines included) or, beginning with "@", the block layout. Text records are laid out by
    // autoformat, column records added as built. A row whose record would pass its 16-bit length word asks 443
    // with the file and line, 438: Yes leaves it out, No ends the reading.
    bool readTextFile(const std::string& path, bool append);
    bool readTextBytes(std::string_view bytes, const std::string& path, bool append);
    // ImportDatabaseExport: names of stops or destinations from a ZPF or ZPD.
    bool readDataSet(const std::string& path, bool append);
    bool readDataSetBytes(std::string_view bytes, bool zpf, bool append);

    ItemList& list();
    // Adds a record laid out from imported rows (AddImported) under `key`.
    void addImported(const std::string& key, std::string_view firstRow, std::string_view equivalent,
                     std::string_view furtherRows);
    // The entry data AddImported stores.
    std::string importedData(const std::string& key, std::string_view firstRow, std::string_view equivalent,
                             std::string_view furtherRows) const;

private:
    PanelDatabase& m_db;
    ItemKind m_kind;
    OuterImportEditors& m_editors;
    Asker& m_asker;
    ProgressHost& m_host;
};

} // namespace kezo::outer
