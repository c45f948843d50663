#pragma once
// Stop and destination names from the data sets the database program writes for the on-board computer (ZPF with
// its configuration part, ZPD with its header; the container of zpdfile.h): only the header and one names
// section are read. One reader for the panel programs; each passes its decoding, limits and texts.
#include "common/core/asker.h"
#include "common/core/formatmsg.h"
#include "common/core/itemlist.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kezo {

inline constexpr int kDataSetNameLength = 12;
// A data set the loader can put into a vehicle has 24-bit addresses; a larger file is refused with message 455.
inline constexpr size_t kDataSetFileLimit = size_t(1) << 24;

// Which names section: 1 stops, 2 destinations.
enum class DataSetNames { Stops = 1, Destinations = 2 };

// The check word of the first 256 bytes of a ZPF configuration part.
bool CheckExportHeaderSum(std::string_view first256);
// A ".zpf" name in any case; every other name is a ZPD.
bool isZpfPath(std::string_view path);

// What a program passes in.
struct DataSetNamesProfile {
    const StringTable* strings = nullptr; // 415, 416, 438, 439, 455, 461 and the progress texts
    int loadingZpf = 296;                 // "Načítání ZPF"
    int loadingZpd = 297;                 // "Načítání ZPD"
    int maxNumber = 9999;                 // larger numbers get the bad-number question; Yes skips the record
    // Device code -> Windows character; `kz230` when a ZPD's byte 28 is 1 and the program reads that flag.
    std::function<uint8_t(uint8_t code, bool kz230)> decode;
    bool kz230Flag = false;               // header byte 28 of a ZPD selects the KZ230 names
    int sectionOutsideText = 415;         // a section offset beyond the file (found before anything is emptied)

    std::string text(int id) const { return strings ? strings->text(id) : std::string(); }
};

// The editor of the kind, as the reader needs it.
class DataSetNamesTarget {
public:
    virtual ~DataSetNamesTarget() = default;
    // The start of the import: the remembered overwrite answer cleared (and the autoformat box checked).
    virtual void beginImport() = 0;
    // "Načíst": the list is emptied once the header has been read and checked.
    virtual void clearList() = 0;
    // ConfirmReplace with ask true.
    virtual bool confirmReplace(const std::string& key) = 0;
    // AddImported with the name as the only row.
    virtual void addName(const std::string& key, const std::string& name) = 0;
};

// The header as the names readers take it: where the section's first record is (0: none) and the names' code.
struct DataSetNamesHeader {
    size_t sectionPos = 0;
    bool kz230 = false;
    bool nothingToRead = false; // a ZPF that ends right after its configuration part
};

enum class NamesHeaderFault { None, ReadError, WrongFormat, SectionOutside };
// Reads and checks the header of a ZPF or ZPD for the section of `kind`.
NamesHeaderFault readDataSetNamesHeader(std::string_view bytes, bool zpf, DataSetNames kind, bool kz230Flag,
                                        DataSetNamesHeader& out);

// One record of a names section: its number and its lines decoded (kind byte, text); a line without its CR ends
// at the record's length.
struct DataSetNameRecord {
    uint16_t number = 0;
    std::string name; // the name line decoded, whole; empty when there is none
    bool hasName = false;
};
enum class NameRecordRead { Record, End, ReadError };
NameRecordRead readDataSetNameRecord(std::string_view bytes, size_t& pos, bool kz230,
                                     const DataSetNamesProfile& profile, DataSetNameRecord& out);

// ImportDatabaseExport over bytes already read: the names section of `kind` into the target, the list emptied
// first unless `append`. Messages name `fileName` when it is not empty. False when the bytes are not a data set
// (nothing emptied) or reading ended with an error (what was stored stays).
bool importDataSetNames(std::string_view bytes, bool zpf, DataSetNames kind, bool append,
                        const DataSetNamesProfile& profile, DataSetNamesTarget& target, Asker& asker,
                        ProgressHost& host, const std::string& fileName = {});
// The same from a file (ZPF by its name), with the progress display; 461 or 455 when it cannot be read.
bool importDataSetNamesFile(const std::string& path, DataSetNames kind, bool append,
                            const DataSetNamesProfile& profile, DataSetNamesTarget& target, Asker& asker,
                            ProgressHost& host);

} // namespace kezo
