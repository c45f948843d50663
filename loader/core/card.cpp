/*
 * Lists and copies files from a FAT12 memory card that a KZ100 reads out over a framed serial
 * link. Free functions decode boot sector, directory entries, names and cluster chains from plain
 * bytes, and CardReader feeds them with data fetched through readPiece. Reading the directory
 * chooses the card template from the boot sector, and the entry indexes it lists are what a later
 * copy uses to find a file again. A copy takes hold of the card, follows the file's chain through
 * a FAT cached in m_fat, writes the clusters in pieces and releases the card. The flags dataFile
 * and m_noMoreData carry the early end of the data file from the range reader up to the chain
 * copy.
 */
#include "loader/core/card.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

namespace kezo::loader {

namespace {

// Low byte first. A field that does not fit wholly in the buffer reads as 0, so short input gives
// zero fields instead of a read past its end.
uint32_t le16(std::span<const uint8_t> b, size_t at)
{
    return at + 1 < b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 : 0;
}

uint32_t le32(std::span<const uint8_t> b, size_t at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Bytes of an 8.3 name that stand as they are in the shown name and in a PC file name.
bool keptNameChar(uint8_t c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // The zero test is needed because strchr also finds the terminating zero of its string. "%" is
    // left out since it introduces the hex form, and "." since it separates the extension.
    return c != 0 && std::strchr(" !#$&'()-@^_`{}~", c) != nullptr;
}

// Folds ASCII letters only, which is enough for shown names: cardEntryName turns bytes above 0x7F
// into hex.
std::string foldCase(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// Indexed by template number: with 512-byte sectors the cards hold 1, 2 and 4 MB.
constexpr uint16_t kTotalSectors[3] = {2048, 4096, 8192};
constexpr uint8_t kSectorsPerFat[3] = {3, 6, 12};
// The highest cluster number FAT12 can name apart from its reserved and end values.
constexpr uint32_t kLastCluster = 0xFEF;

} // namespace

// Builds the boot sector of one of three card sizes, with any other number falling back to 0. Only
// the total sector count and the FAT length differ between them. The offsets written here must
// agree with those cardGeometry reads back.
CardBootSector cardBootSectorTemplate(int t)
{
    if (t < 0 || t > 2)
        t = 0;
    CardBootSector b{};
    const uint8_t head[] = {0xE9, 0x1C, 0x90};
    std::memcpy(b.data(), head, 3);
    std::memcpy(b.data() + 3, "KZ100LSI", 8);
    auto put16 = [&](size_t at, uint16_t v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    put16(11, 512);
    b[13] = 2;
    put16(14, 1);
    b[16] = 1;
    put16(17, 64);
    put16(19, kTotalSectors[t]);
    b[21] = 0xD3;
    put16(22, kSectorsPerFat[t]);
    put16(24, 32);
    put16(26, 1);
    const uint8_t tail[] = {0x23, 0x4D, 0x26, 0x38};
    std::memcpy(b.data() + 39, tail, 4);
    return b;
}

// The sector count at offset 19 alone decides: 4096 gives template 1. An unknown count, or a
// buffer too short to hold the field, gives template 0.
int cardTemplateOfBootSector(std::span<const uint8_t> bootSector)
{
    const uint32_t total = le16(bootSector, 19);
    for (int t = 0; t < 3; ++t)
        if (total == kTotalSectors[t])
            return t;
    return 0;
}

// Turns sector counts into byte addresses, counting a single FAT. For template 0 the FAT starts at
// 512, the root directory at (1 + 3) * 512 = 2048 and the data at 8 * 512 = 4096, since 64 entries
// of 32 bytes fill 4 sectors.
CardGeometry cardGeometry(const CardBootSector& r)
{
    CardGeometry g;
    g.bytesPerSector = le16(r, 11);
    g.sectorsPerCluster = r[13];
    g.reservedSectors = le16(r, 14);
    g.rootEntries = le16(r, 17);
    g.totalSectors = le16(r, 19);
    g.sectorsPerFat = le16(r, 22);
    g.clusterSize = g.sectorsPerCluster * g.bytesPerSector;
    g.fatStart = g.reservedSectors * g.bytesPerSector;
    g.fatSize = g.sectorsPerFat * g.bytesPerSector;
    g.rootStart = (g.reservedSectors + g.sectorsPerFat) * g.bytesPerSector;
    const uint32_t rootSectors = g.bytesPerSector ? g.rootEntries * 32 / g.bytesPerSector : 0;
    const uint32_t dataSector = g.reservedSectors + g.sectorsPerFat + rootSectors;
    g.dataStart = dataSector * g.bytesPerSector;
    // The comparison comes before the subtraction because the values are unsigned: a card with no
    // room for data gives 0 clusters, not a huge number.
    const uint32_t clusters =
        g.sectorsPerCluster && g.totalSectors > dataSector ? (g.totalSectors - dataSector) / g.sectorsPerCluster : 0;
    // Neither more clusters than the FAT has entries for, nor numbers that read as reserved or end values.
    const uint32_t fatEntries = g.fatSize * 2 / 3;
    // Two entries are taken off because FAT numbering starts at cluster 2. Template 2 has room for
    // (8192 - 17) / 2 = 4087 clusters and a FAT for 4094, but the last limit brings it to 4078, so
    // the highest number is 4079, or 0xFEF.
    g.clusterCount = std::min({clusters, fatEntries > 2 ? fatEntries - 2 : 0u, kLastCluster - 1});
    return g;
}

// Joins the blank-padded name and extension: "README  TXT" becomes "README.TXT", and without an
// extension no dot is added. Bytes outside the kept set come out as "%" and two hex digits, so a
// first byte of 0x05 shows as "%E5".
std::string cardEntryName(std::span<const uint8_t> e)
{
    auto part = [&](size_t from, size_t length) {
        size_t end = std::min(from + length, e.size());
        while (end > from && e[end - 1] == ' ')
            --end;
        std::string out;
        for (size_t i = from; i < end; ++i) {
            // A first byte 0x05 stands for 0xE5, which marks deleted entries.
            const uint8_t c = i == 0 && e[i] == 0x05 ? 0xE5 : e[i];
            if (keptNameChar(c)) {
                out.push_back(char(c));
            } else {
                // Exactly fits "%", two digits and the closing zero.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", unsigned(c));
                out += hex;
            }
        }
        return out;
    };
    std::string name = part(0, 8);
    const std::string extension = part(8, 3);
    if (!extension.empty())
        name += "." + extension;
    return name;
}

bool cardHasFiles(const std::vector<CardEntry>& list)
{
    return std::any_of(list.begin(), list.end(), [](const CardEntry& e) { return !e.folder(); });
}

// Gives each shown name a file name that is unique regardless of case, at the same position as in
// the input. The first holder keeps its name; later ones get "~2", "~3" and so on, skipping
// numbers that another shown name already bears. "A.TXT", "a.txt", "A~2.TXT" become "A.TXT",
// "a~3.txt", "A~2.TXT".
std::vector<std::string> cardFileNames(const std::vector<std::string>& shown)
{
    std::set<std::string> own, taken;
    for (const std::string& n : shown)
        own.insert(foldCase(n));
    std::vector<std::string> out;
    for (const std::string& n : shown) {
        std::string name = n;
        if (taken.count(foldCase(name))) {
            // A shown name holds no "." but the one before its extension.
            const size_t dot = n.rfind('.');
            const std::string stem = dot == std::string::npos ? n : n.substr(0, dot);
            const std::string extension = dot == std::string::npos ? std::string() : n.substr(dot);
            for (int k = 2;; ++k) {
                name = stem + "~" + std::to_string(k) + extension;
                if (!own.count(foldCase(name)) && !taken.count(foldCase(name)))
                    break;
            }
        }
        taken.insert(foldCase(name));
        out.push_back(name);
    }
    return out;
}

// Has three outcomes: no value ends the directory (zero first byte, too few bytes or a blank
// name), index -1 marks an entry to pass over, and an index of 0 or more is a listed file or
// folder.
std::optional<CardEntry> parseCardEntry(std::span<const uint8_t> e, int index)
{
    if (e.size() < size_t(card::EntrySize) || e[0] == 0)
        return std::nullopt;
    CardEntry entry;
    entry.attributes = e[11];
    // Deleted entries, volume labels and long-name pieces are no files to copy.
    if (e[0] == 0xE5 || (entry.attributes & 0x08)) {
        entry.index = -1;
        return entry;
    }
    entry.name = cardEntryName(e);
    if (entry.name.empty())
        return std::nullopt;
    entry.index = index;
    entry.time = uint16_t(le16(e, 22));
    entry.date = uint16_t(le16(e, 24));
    entry.firstCluster = uint16_t(le16(e, 26));
    entry.size = le32(e, 28);
    return entry;
}

std::string cardSizeText(uint32_t size)
{
    std::string digits = std::to_string(size);
    std::string out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A space goes in wherever a multiple of three digits is still to come: 1234567 becomes "1
        // 234 567". The test for i > 0 keeps 123 from starting with one.
        if (i > 0 && (n - i) % 3 == 0)
            out.push_back(' ');
        out.push_back(digits[size_t(i)]);
    }
    return out;
}

// Unpacks the bit fields without checking them, so impossible values are printed as they are.
// Seconds are stored halved and years count from 1980: time 0x6B2F is 13:25:30.
std::string cardDateTimeText(uint16_t date, uint16_t time)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04u %02u:%02u:%02u", unsigned(date & 0x1F), unsigned((date >> 5) & 0x0F),
                  unsigned((date >> 9) + 1980), unsigned(time >> 11), unsigned((time >> 5) & 0x3F),
                  unsigned((time & 0x1F) * 2));
    return buf;
}

// Each letter has a fixed place, so columns line up: 0x21 gives "ra--".
std::string cardAttributesText(uint8_t a)
{
    std::string s = "----";
    if (a & 0x01)
        s[0] = 'r';
    if (a & 0x20)
        s[1] = 'a';
    if (a & 0x02)
        s[2] = 'h';
    if (a & 0x04)
        s[3] = 's';
    return s;
}

// Two 12-bit entries share three bytes. With 03 40 00 at offset 3, cluster 2 takes the low 12 bits
// of 0x4003, giving 3, and cluster 3 the high 12 bits of 0x0040, giving 4. Past the table's end
// the answer is 0xFF7, which cardChain reports as reserved.
uint16_t fat12Entry(std::span<const uint8_t> fat, uint32_t cluster)
{
    const size_t at = size_t(cluster) * 3 / 2;
    if (at + 1 >= fat.size())
        return 0xFF7;
    const uint16_t word = uint16_t(fat[at] | fat[at + 1] << 8);
    return (cluster & 1) ? uint16_t(word >> 4) : uint16_t(word & 0x0FFF);
}

// Collects the clusters of a file in order, asking entryOf for each successor. On an error the
// clusters found so far stay in the result, so callers must look at `error` before using them.
CardChain cardChain(uint16_t first, const CardGeometry& g,
                    const std::function<std::optional<uint16_t>(uint32_t)>& entryOf)
{
    CardChain r;
    uint32_t c = first;
    if (!g.validCluster(c)) {
        r.error = ChainError::OutsideCard;
        return r;
    }
    for (;;) {
        r.clusters.push_back(uint16_t(c));
        // A chain without repeats cannot be longer than the number of clusters, so one more proves
        // a loop; without this test a circular chain would never end.
        if (r.clusters.size() > g.clusterCount) {
            r.error = ChainError::Loop;
            return r;
        }
        const std::optional<uint16_t> v = entryOf(c);
        if (!v) {
            r.error = ChainError::ReadFailed;
            return r;
        }
        // End marks must be tested before the reserved range, because they also satisfy the next
        // comparison.
        if (*v >= 0xFF8)
            return r;
        if (*v >= 0xFF0) {
            r.error = ChainError::Reserved;
            return r;
        }
        if (!g.validCluster(*v)) {
            r.error = ChainError::OutsideCard;
            return r;
        }
        c = *v;
    }
}

// Splits a range into consecutive pieces: 600 bytes at 4096 with a maximum of 256 give 256 at
// 4096, 256 at 4352 and 88 at 4608. A count of 0 gives no pieces; pieceMax must be positive or the
// loop would not end.
std::vector<CardPiece> cardPieces(uint32_t address, uint32_t count, int pieceMax)
{
    std::vector<CardPiece> out;
    while (count > 0) {
        const int n = int(std::min<uint32_t>(count, uint32_t(pieceMax)));
        out.push_back({address, n});
        address += uint32_t(n);
        count -= uint32_t(n);
    }
    return out;
}

// Returns how many leading bytes of the piece to keep. 0xFF bytes are counted across the whole
// piece, adjacent or not, and counting starts anew with the next piece. Were the limit 2, FF 01 FF
// FF 05 would stop at the third FF and keep 3 bytes. `ended` is only ever set, so the caller
// clears it first.
size_t dataFileKeep(std::span<const uint8_t> piece, bool& ended)
{
    int ff = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == 0xFF && ++ff > card::DataFileFFLimit) {
            ended = true;
            return i;
        }
    }
    return piece.size();
}

uint8_t CardReader::send(std::initializer_list<uint8_t> bytes)
{
    const std::vector<uint8_t> v(bytes);
    return m_link.com().sendFrameAndWait(v);
}

// Writes `status` only on failure, telling a refusal, answered by asking for the card, from other
// codes, which are shown by number.
bool CardReader::checkCardPresent(std::string& status)
{
    const uint8_t rc = send({card::Present});
    if (rc == code::Ok)
        return true;
    status = rc == code::Refused ? "Vložte kartu LSI do KZ100" : "Chyba komunikace #" + std::to_string(rc);
    return false;
}

// Returns 0 for a whole answer, 1 as soon as the command is not acknowledged, and 2 when no try
// brought a whole answer. Callers take 1 as a sign that the card was pulled out. The address is
// sent as three bytes, lowest first, and the count as one.
int CardReader::readPiece(uint32_t address, int count, uint8_t* out)
{
    for (int t = 0; t < card::ReadTries; ++t) {
        if (send({card::Read, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16), uint8_t(count)})
            != code::Ok)
            return 1;
        // Set again on each try, since receiveFrame may have changed it.
        int size = count;
        // Only a whole answer counts: a short one would shift everything after it.
        if (m_link.com().receiveFrame(out, size) == code::Ok && size == count)
            return 0;
    }
    return 2;
}

bool CardReader::readEntry(int index, std::array<uint8_t, card::EntrySize>& entry)
{
    return readPiece(m_geometry.rootStart + uint32_t(card::EntrySize * index), card::EntrySize, entry.data()) == 0;
}

// Fails only when the boot sector cannot be read, and even then sets template 0. An unreadable
// entry or the end of the directory stops the listing, and the entries gathered before it are
// kept.
bool CardReader::readCardDirectory(std::vector<CardEntry>& list)
{
    list.clear();
    std::array<uint8_t, card::EntrySize> boot{};
    const bool bootRead = readPiece(0, card::EntrySize, boot.data()) == 0;
    setTemplate(bootRead ? cardTemplateOfBootSector(boot) : 0);
    if (!bootRead)
        return false;
    const int entries = int(std::min<uint32_t>(m_geometry.rootEntries, card::MaxEntries));
    for (int i = 0; i < entries; ++i) {
        std::array<uint8_t, card::EntrySize> raw{};
        if (!readEntry(i, raw))
            break;
        const std::optional<CardEntry> e = parseCardEntry(raw, i);
        if (!e)
            break;
        // The index is the entry's place in the root directory, not in this list, because
        // passed-over entries leave gaps.
        if (e->index >= 0)
            list.push_back(*e);
    }
    return true;
}

// Copies a byte range piece by piece. For the data file it may stop early: it then still returns
// true, and m_noMoreData tells copyChain to read no further clusters.
bool CardReader::readCardRange(uint32_t address, uint32_t count, QIODevice& out)
{
    std::array<uint8_t, 256> buf{};
    for (const CardPiece& p : cardPieces(address, count, card::DataPiece)) {
        const int r = readPiece(p.address, p.count, buf.data());
        if (r == 1) {
            m_link.prompts().error("Během čtení došlo k vyjmutí karty !");
            return false;
        }
        if (r != 0)
            return false;
        bool ended = false;
        const size_t keep = dataFile ? dataFileKeep(std::span(buf.data(), size_t(p.count)), ended) : size_t(p.count);
        if (out.write(reinterpret_cast<const char*>(buf.data()), qint64(keep)) != qint64(keep))
            return false;
        if (ended) {
            m_noMoreData = true;
            return true;
        }
    }
    return true;
}

std::optional<uint16_t> CardReader::fatEntry(uint32_t cluster)
{
    // An entry touches two bytes, so cluster 341, starting at byte 511, needs 513 bytes loaded.
    // The FAT is fetched only as far as the chain asks, and what has been read stays in m_fat for
    // the next call.
    const size_t need = size_t(cluster) * 3 / 2 + 2;
    while (m_fat.size() < need && m_fat.size() < m_geometry.fatSize) {
        const int n = int(std::min<size_t>(card::FatPiece, m_geometry.fatSize - m_fat.size()));
        std::array<uint8_t, 256> buf{};
        if (readPiece(m_geometry.fatStart + uint32_t(m_fat.size()), n, buf.data()) != 0)
            return std::nullopt;
        m_fat.insert(m_fat.end(), buf.begin(), buf.begin() + n);
    }
    return fat12Entry(m_fat, cluster);
}

bool CardReader::copyChain(const CardEntry& e, QIODevice& out)
{
    // Emptied for each file, so the chain is followed through the table the card holds now.
    m_fat.clear();
    m_noMoreData = false;
    // An empty file owns no cluster; following a chain from cluster 0 would only bring an error.
    if (e.firstCluster == 0 && e.size == 0)
        return true;
    // The whole chain is resolved before any data is read, so a broken one fails without writing
    // anything.
    const CardChain chain = cardChain(e.firstCluster, m_geometry, [this](uint32_t c) { return fatEntry(c); });
    if (chain.error == ChainError::ReadFailed) {
        m_link.prompts().error("Během čtení došlo k vyjmutí karty !");
        return false;
    }
    if (chain.error != ChainError::None)
        return false;
    uint32_t copied = 0;
    for (size_t k = 0; k < chain.clusters.size(); ++k) {
        m_host.pump();
        const uint32_t address = m_geometry.clusterAddress(chain.clusters[k]);
        const bool last = k + 1 == chain.clusters.size();
        // The last cluster holds the rest of the file; a size beyond the chain's end would read other files.
        const uint32_t count = last ? e.size - copied : m_geometry.clusterSize;
        if (last && e.size - copied > m_geometry.clusterSize)
            return false;
        if (!readCardRange(address, count, out))
            return false;
        if (m_noMoreData) {
            // Stopping within the first cluster brings a notice, but the copy still counts as
            // successful.
            if (k == 0)
                m_link.prompts().info("Karta neobsahuje žádná data !");
            return true;
        }
        if (last)
            return true;
        copied += m_geometry.clusterSize;
        // A chain longer than the size allows is refused: 1000 bytes on two clusters fail here, as
        // 1024 exceeds 1000. This also keeps the subtraction for the last cluster from wrapping
        // below zero.
        if (copied > e.size)
            return false;
    }
    return true;
}

// Copies one file by its root directory index. Start cluster and size are read from the card again
// instead of being taken from the list. Returning false does not always mean that no file was
// written: a failed release alone gives false too.
bool CardReader::copyCardFile(const QString& outputPath, int entryIndex, const std::string& rowName)
{
    m_link.reopenPort(int32_t(m_link.CurrentBaud), 1500);
    m_link.sleeper().sleep(500);
    std::array<uint8_t, card::EntrySize> raw{};
    if (!readEntry(entryIndex, raw)) {
        m_link.prompts().error("Chyba komunikace 07");
        return false;
    }
    CardEntry e;
    e.firstCluster = uint16_t(le16(raw, 26));
    e.size = le32(raw, 28);
    dataFile = rowName == card::DataFileName;
    if (dataFile)
        m_host.beep();

    // QSaveFile collects the bytes apart from the target, so the early returns below leave an
    // existing file untouched.
    QSaveFile out(outputPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // If this first request is not accepted, the switch is skipped and the second request decides
    // whether the copy can go on.
    if (send({card::Take}) == code::Ok) {
        m_host.delay(1000);
        if (send({card::Switch}) != code::Ok) {
            m_link.prompts().error("Chyba komunikace 03");
            return false;
        }
        send({card::Release});
    }
    if (send({card::Take}) != code::Ok) {
        m_link.prompts().error("Chyba komunikace 01");
        return false;
    }
    m_host.delay(1000);

    Progress& progress = m_link.progress();
    progress.setInfoText("Reading files from LSI");
    const bool copied = copyChain(e, out);
    progress.setPosition(32);
    progress.close();

    bool ok = copied;
    // Runs after a failed copy as well, so the card is not left taken. One refused attempt makes
    // the result false even if a later one succeeds.
    for (int t = 0; t < card::ReadTries; ++t) {
        if (send({card::Release}) == code::Ok)
            break;
        m_link.prompts().error("Chyba komunikace 02");
        ok = false;
    }
    // The file appears only when all its bytes were read; a failed copy leaves an existing file as it was.
    if (!copied) {
        out.cancelWriting();
        return false;
    }
    // commit() stands first so that a completely read file is put in place even when `ok` is
    // false.
    return out.commit() && ok;
}

// Returns the number of files copied successfully. A folder, a declined overwrite or a failed copy
// skips just that entry, and the loop goes on with the next.
int CardReader::copyCardFiles(const QString& folder, const std::vector<CardEntry>& chosen)
{
    std::vector<std::string> shown;
    for (const CardEntry& e : chosen)
        shown.push_back(e.name);
    // Names are made for all chosen entries, folders included, so that names[i] belongs to
    // chosen[i].
    const std::vector<std::string> names = cardFileNames(shown);
    const QDir dir(folder);
    int written = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const CardEntry& e = chosen[i];
        if (e.folder()) {
            m_link.prompts().info(fillS("%s je složka, složky se z karty nekopírují.", {e.name}));
            continue;
        }
        const QString path = dir.filePath(QString::fromStdString(names[i]));
        if (QFileInfo::exists(path)) {
            const Reply r = m_link.prompts().show({fillS("Soubor %s již ve složce existuje.\rPřepsat jej?", {names[i]}),
                                                   {}, Buttons::YesNo, Severity::Question});
            if (r != Reply::Yes)
                continue;
        }
        // The card's own name is passed beside the path, so the data file is recognised even when
        // its PC name was changed.
        if (copyCardFile(path, e.index, e.name))
            ++written;
        else
            m_link.prompts().error("Během čtení karty došlo k chybě.\rOpakujte kopírování znovu.");
    }
    return written;
}

} // namespace kezo::loader
