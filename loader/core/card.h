#pragma once
// The on-board computer's memory card, read through the computer's card commands: the FAT12 geometry of the
// card sizes the loader knows, the root directory, the cluster chains and the copy of one file to the PC.
#include "loader/core/devicelink.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QIODevice;

namespace kezo::loader {

// Card commands of the local device.
namespace card {
constexpr uint8_t Present = 0x21;
constexpr uint8_t Read = 0x1E;    // address (3 bytes, low first), count
constexpr uint8_t Take = 0x38;
constexpr uint8_t Switch = 0x3C;
constexpr uint8_t Release = 0x39;
constexpr int DataPiece = 240;   // bytes of one read of file data
constexpr int FatPiece = 255;    // bytes of one read of the FAT
constexpr int ReadTries = 4;     // a piece whose answer does not arrive is asked for again, this many times in all
constexpr int EntrySize = 32;
constexpr int MaxEntries = 64;
constexpr int DataFileFFLimit = 50; // KZ100.DAT: bytes 0xFF in one piece before "no more data"
inline constexpr const char* DataFileName = "KZ100.DAT";
} // namespace card

// The loader's boot-sector record of a card (43 bytes, FAT12).
using CardBootSector = std::array<uint8_t, 43>;
// Template 0 (1 MB), 1 (2 MB) or 2 (4 MB); anything else gives template 0.
CardBootSector cardBootSectorTemplate(int templateNumber);
// The template whose total-sector count the card's own boot sector gives (bytes 19-20), 0 when none fits.
int cardTemplateOfBootSector(std::span<const uint8_t> bootSector);

struct CardGeometry {
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t reservedSectors = 0;
    uint32_t rootEntries = 0;
    uint32_t totalSectors = 0;
    uint32_t sectorsPerFat = 0;
    uint32_t clusterSize = 0;
    uint32_t fatStart = 0;
    uint32_t fatSize = 0;
    uint32_t rootStart = 0;
    uint32_t dataStart = 0;
    uint32_t clusterCount = 0; // data clusters: numbers 2 .. clusterCount + 1
    uint32_t clusterAddress(uint32_t cluster) const { return dataStart + (cluster - 2) * clusterSize; }
    bool validCluster(uint32_t c) const { return c >= 2 && c < clusterCount + 2; }
};
CardGeometry cardGeometry(const CardBootSector& record);

// One root-directory entry as the card window lists it.
struct CardEntry {
    int index = 0;          // directory entry number
    std::string name;       // letters and digits of name and extension, "." between
    uint32_t size = 0;
    uint16_t date = 0, time = 0;
    uint8_t attributes = 0;
    uint16_t firstCluster = 0;
    bool folder() const { return (attributes & 0x10) != 0; }
};
// The shown name of a 32-byte entry, which is also the name of its copy on the PC: name and extension without
// the blanks that fill them, "." between when there is an extension. Letters, digits, a blank inside and the
// punctuation of 8.3 names stand as they are; every other byte is written "%XX" (hexadecimal), so two entries
// never get one name and no name leaves the folder it is copied into.
std::string cardEntryName(std::span<const uint8_t> entry);
// True when the list holds an entry that is no folder.
bool cardHasFiles(const std::vector<CardEntry>& list);
// The PC file names of one copy run, for the shown names in the order they are copied: a name that an earlier
// one took (letter case aside, which the PC's file system may ignore) gets "~2", "~3" ... before its extension,
// choosing no name that another entry of the run has.
std::vector<std::string> cardFileNames(const std::vector<std::string>& shown);
// Empty: the entry ends the listing (no name); a deleted entry, a volume label or a long-name piece gives an
// entry with `index` -1 (not listed).
std::optional<CardEntry> parseCardEntry(std::span<const uint8_t> entry, int index);
std::string cardSizeText(uint32_t size);                       // "1 500", "12 345 678"
std::string cardDateTimeText(uint16_t date, uint16_t time);    // "dd.mm.yyyy hh:nn:ss"
std::string cardAttributesText(uint8_t attributes);            // "ra--"

// The FAT12 entry of a cluster in a FAT copy; 0xFF7 when it lies outside the copy.
uint16_t fat12Entry(std::span<const uint8_t> fat, uint32_t cluster);

enum class ChainError { None, Loop, OutsideCard, Reserved, ReadFailed };
// The cluster chain of a file from its first cluster: the clusters in order. `entryOf` gives a cluster's FAT
// entry (nullopt: the FAT could not be read). Ends at a value 0xFF8-0xFFF; a value that points outside the card
// (0 and 1 included), a reserved or bad value (0xFF0-0xFF7) or a chain longer than the card fail.
struct CardChain {
    std::vector<uint16_t> clusters;
    ChainError error = ChainError::None;
};
CardChain cardChain(uint16_t first, const CardGeometry& g,
                    const std::function<std::optional<uint16_t>(uint32_t)>& entryOf);

// One read of a range: address and count.
struct CardPiece {
    uint32_t address;
    int count;
};
std::vector<CardPiece> cardPieces(uint32_t address, uint32_t count, int pieceMax);
// KZ100.DAT: how many bytes of a piece are kept; `ended` is set at the 51st byte 0xFF of the piece (the bytes
// before it are kept).
size_t dataFileKeep(std::span<const uint8_t> piece, bool& ended);

// What the copy needs of the window: a wait that keeps the windows alive, one pass of the event loop, a beep.
class CardHost {
public:
    virtual ~CardHost() = default;
    virtual void delay(int ms) = 0;
    virtual void pump() {}
    virtual void beep() {}
};

class CardReader {
public:
    CardReader(DeviceLink& link, CardHost& host) : m_link(link), m_host(host) {}

    // True when a card is inserted; `status` gets the status-bar text of a missing card or a failure.
    bool checkCardPresent(std::string& status);
    // Lists the root directory with the template the card's own boot sector names; false when the first read
    // failed (no card, no computer).
    bool readCardDirectory(std::vector<CardEntry>& list);
    // The geometry the last listing used.
    const CardGeometry& geometry() const { return m_geometry; }
    void setTemplate(int templateNumber) { m_geometry = cardGeometry(cardBootSectorTemplate(templateNumber)); }

    // Copies directory entry `entry` to `outputPath` (written whole through a temporary file, or not at all).
    bool copyCardFile(const QString& outputPath, int entry, const std::string& rowName);
    // Copies the chosen entries into `folder` under the names of `cardFileNames`. A folder is not copied (a message
    // says so); a file already in the folder is replaced only when the user agrees; a failed copy is reported and
    // the next entry copied. Returns the number of files written.
    int copyCardFiles(const QString& folder, const std::vector<CardEntry>& chosen);

    // Reads `count` bytes at `address` in pieces of 240 bytes into `out`.
    bool readCardRange(uint32_t address, uint32_t count, QIODevice& out);
    bool noMoreData() const { return m_noMoreData; }
    bool dataFile = false;

    // Bytes of the last FAT read (as far as the last chain needed).
    const std::vector<uint8_t>& fat() const { return m_fat; }

private:
    // One read command with its answer of exactly `count` bytes, asked for again when the answer does not come.
    // 0: read; 1: the command was not accepted; 2: no answer after the tries.
    int readPiece(uint32_t address, int count, uint8_t* out);
    bool readEntry(int index, std::array<uint8_t, card::EntrySize>& entry);
    std::optional<uint16_t> fatEntry(uint32_t cluster);
    uint8_t send(std::initializer_list<uint8_t> bytes);
    bool copyChain(const CardEntry& entry, QIODevice& out);

    DeviceLink& m_link;
    CardHost& m_host;
    CardGeometry m_geometry = cardGeometry(cardBootSectorTemplate(0));
    std::vector<uint8_t> m_fat;
    bool m_fatFailed = false;
    bool m_noMoreData = false;
};

} // namespace kezo::loader
