/*
 * Converts autoformat tables between the in-memory table, the editing grid and the file's bytes.
 * Saving checks the grids, builds the bytes from one or two parts and writes them; loading empties
 * the grids, then parses the bytes into them. The file kind decides both ways which grids take
 * part, and a grid it leaves out is neither checked nor changed. A negative font cell ends a table
 * when rows are stored, so rows after it are lost.
 */
#include "common/core/autoformat.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cctype>

namespace kezo {

std::optional<AutoformatFile> autoformatFileKind(std::string_view fileName)
{
    // Without this check the unsigned subtraction below would wrap for a short name and substr
    // would throw. A bare ".afc" passes.
    if (fileName.size() < 4)
        return std::nullopt;
    std::string ext(fileName.substr(fileName.size() - 4));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (AutoformatFile k : {AutoformatFile::Afm, AutoformatFile::Afc, AutoformatFile::Afd})
        if (ext == autoformatExtension(k))
            return k;
    return std::nullopt;
}

const char* autoformatExtension(AutoformatFile kind)
{
    switch (kind) {
    case AutoformatFile::Afc: return ".afc";
    case AutoformatFile::Afd: return ".afd";
    default: return ".afm";
    }
}

AutoformatGrid emptyGrid(int rows)
{
    return AutoformatGrid(size_t(rows));
}

AutoformatGrid gridFromTable(const TAutoformatTable& table, int rows)
{
    AutoformatGrid g = emptyGrid(rows);
    // Unlike storing, this also copies rows that follow an empty one; grid rows past the table's
    // 32 stay empty.
    for (int i = 0; i < rows && i < kAfcRows; ++i) {
        const AutoformatRow& r = table.Rows[size_t(i)];
        auto cell = [](uint8_t b) { return b == 0xFF ? -1 : int(b); };
        g[size_t(i)] = {cell(r.Font), cell(r.Spacing), cell(r.Shift)};
    }
    return g;
}

bool gridValid(const AutoformatGrid& grid)
{
    for (const AutoformatGridRow& r : grid) {
        // Rows from the first empty font on are not looked at, since storing drops them. An empty
        // spacing or shift is -1 and passes the upper limits.
        if (r.font < 0)
            return true;
        if (r.font > 15 || r.spacing > 15 || r.shift > 32)
            return false;
    }
    return true;
}

TAutoformatTable tableFromGrid(const AutoformatGrid& grid)
{
    TAutoformatTable t;
    t.clear();
    for (size_t i = 0; i < grid.size() && i < size_t(kAfcRows) && grid[i].font >= 0; ++i)
        t.Rows[i] = {uint8_t(grid[i].font), uint8_t(std::max(grid[i].spacing, 0)), uint8_t(std::max(grid[i].shift, 0))};
    return t;
}

std::vector<uint8_t> autoformatPart(const AutoformatGrid& grid)
{
    std::vector<uint8_t> out;
    for (const AutoformatGridRow& r : grid) {
        if (r.font < 0)
            break;
        // A font up to 15 gives at most 0xEF, so no row starts with the terminator's 0xFF. This
        // relies on the grid having passed gridValid.
        out.push_back(uint8_t(r.font + 0xE0));
        out.push_back(uint8_t(std::max(r.spacing, 0)));
        out.push_back(uint8_t(std::max(r.shift, 0)));
    }
    out.insert(out.end(), {0xFF, 0xFF, 0xFF});
    return out;
}

std::vector<uint8_t> autoformatFileBytes(AutoformatFile kind, const AutoformatGrid& afc, const AutoformatGrid& afd)
{
    std::vector<uint8_t> out;
    if (kind != AutoformatFile::Afd)
        out = autoformatPart(afc);
    // Two empty grids still give an ".afm" of six 0xFF bytes, the two terminators.
    if (kind != AutoformatFile::Afc) {
        const std::vector<uint8_t> d = autoformatPart(afd);
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

namespace {

// Reads one part from `pos`; true when it ended at its 0xFF byte (else at its row limit or the file's end).
bool readPart(std::span<const uint8_t> bytes, size_t& pos, AutoformatGrid& grid)
{
    size_t rows = 0;
    while (pos < bytes.size() && rows < grid.size()) {
        // Tested before the length, so a lone 0xFF at the file's end still closes the part.
        if (bytes[pos] == 0xFF) {
            ++pos;
            return true;
        }
        if (pos + 3 > bytes.size()) {
            pos = bytes.size(); // a row cut by the file's end is dropped
            return false;
        }
        // 0xE5 gives font 5. Spacing and shift are taken as they are, up to 255, so a loaded grid
        // can still fail gridValid.
        grid[rows++] = {bytes[pos] & 0x0F, bytes[pos + 1], bytes[pos + 2]};
        pos += 3;
    }
    return false;
}

} // namespace

void readAutoformatBytes(std::span<const uint8_t> bytes, AutoformatFile kind, AutoformatGrid& afc,
                         AutoformatGrid& afd)
{
    size_t pos = 0;
    if (kind != AutoformatFile::Afd)
        afc = emptyGrid(kAfcRows);
    if (kind != AutoformatFile::Afc)
        afd = emptyGrid(kAfdRows);
    switch (kind) {
    case AutoformatFile::Afc: readPart(bytes, pos, afc); return;
    case AutoformatFile::Afd: readPart(bytes, pos, afd); return;
    case AutoformatFile::Afm: break;
    }
    if (readPart(bytes, pos, afc)) {
        // With two rows in bytes 0 to 5, the 0xFF at 6 leaves pos at 7; this moves it to 9, where
        // the AFD part starts.
        pos += 2;
    } else {
        // After a full AFC part its terminator is skipped only when it is one.
        const auto ff = [&](size_t i) { return pos + i < bytes.size() && bytes[pos + i] == 0xFF; };
        if (ff(0) && ff(1) && ff(2))
            pos += 3;
    }
    // A file cut inside the terminator can leave pos past the end; afd then stays empty.
    if (pos < bytes.size())
        readPart(bytes, pos, afd);
}

AutoformatSave saveAutoformatFile(const std::string& path, AutoformatFile kind, const AutoformatGrid& afc,
                                  const AutoformatGrid& afd)
{
    if ((kind != AutoformatFile::Afd && !gridValid(afc)) || (kind != AutoformatFile::Afc && !gridValid(afd)))
        return AutoformatSave::Invalid;
    const std::vector<uint8_t> bytes = autoformatFileBytes(kind, afc, afd);
    QSaveFile file(QString::fromStdString(path));
    // The order matters: commit() is what replaces the target, and it runs only after all bytes
    // were accepted.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.commit()) {
        file.cancelWriting();
        return AutoformatSave::Failed;
    }
    return AutoformatSave::Saved;
}

bool loadAutoformatFile(const std::string& path, AutoformatFile kind, AutoformatGrid& afc, AutoformatGrid& afd)
{
    if (kind != AutoformatFile::Afd)
        afc = emptyGrid(kAfcRows);
    if (kind != AutoformatFile::Afc)
        afd = emptyGrid(kAfdRows);
    QFile file(QString::fromStdString(path));
    // A file larger than two full parts is no autoformat file; what its start holds is read as the rest is.
    constexpr qint64 kMaxSize = 4096;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = file.read(kMaxSize);
    readAutoformatBytes(std::span(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())), kind, afc, afd);
    return true;
}

AutoformatMenuState autoformatMenuState(const AutoformatGrid& afc, const AutoformatGrid& afd)
{
    // An empty first font means an empty table, whatever later rows hold.
    const bool c = !afc.empty() && afc[0].font >= 0;
    const bool d = !afd.empty() && afd[0].font >= 0;
    return {c || d, c, d, c || d};
}

} // namespace kezo
