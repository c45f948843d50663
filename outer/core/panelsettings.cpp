/*
 * Carries the panel's preferences between a string-keyed settings store and the database. Reading
 * decodes the packed numbers and bytes and loads the code tables from the files whose paths are
 * stored; writing packs the same values again but stores just the paths, not the table contents.
 * putRows and takeRows are a matching pair, and the byte order they share is the stored format, so
 * neither can change alone.
 */
#include "outer/core/panelsettings.h"

#include "outer/core/paneldatabase.h"
#include "outer/core/strings.h"

#include <QFile>

namespace kezo::outer {

namespace {

enum class TableLoad { Loaded, Missing, Unreadable, Short };

// The first `size` bytes of a code table file named in the settings.
TableLoad loadTableFile(const std::string& path, size_t size, std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    if (!f.exists())
        return TableLoad::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return TableLoad::Unreadable;
    // Asks for at most `size` bytes, so a longer file is accepted and its tail ignored. `bytes` is
    // assigned only after a full read.
    const QByteArray b = f.read(qint64(size));
    if (size_t(b.size()) != size)
        return TableLoad::Short;
    bytes.assign(b.constData(), size);
    return TableLoad::Loaded;
}

// True when the file was taken.
bool takeTable(const std::string& path, size_t size, std::string& bytes, Asker& asker)
{
    switch (loadTableFile(path, size, bytes)) {
    case TableLoad::Loaded: return true;
    case TableLoad::Missing: asker.inform(FormatMsg(466, path)); break;
    case TableLoad::Short: asker.error(FormatMsg(419, path)); break;
    case TableLoad::Unreadable: break;
    }
    return false;
}

void putRows(std::string& out, const TAutoformatTable& t, int rows)
{
    for (int i = 0; i < rows; ++i) {
        const AutoformatRow& r = t.Rows[size_t(i)];
        out += char(r.Font);
        out += char(r.Spacing);
        out += char(r.Shift);
    }
}

// Reads 3 * rows bytes without a bounds check; the caller has to guarantee the length. The uint8_t
// casts bring back values above 127 that putRows stored as char.
void takeRows(std::string_view in, TAutoformatTable& t, int rows)
{
    t.clear();
    for (int i = 0; i < rows; ++i)
        t.Rows[size_t(i)] = {uint8_t(in[size_t(3 * i)]), uint8_t(in[size_t(3 * i + 1)]), uint8_t(in[size_t(3 * i + 2)])};
}

} // namespace

void readPanelSettings(PanelDatabase& db, const SettingsStore& store, RecentFiles& recent, Asker& asker)
{
    for (size_t i = 0; i < recent.size(); ++i)
        recent[i] = store.value("FN" + std::to_string(i + 1)).value_or(std::string());
    // Bit 6 is inverted, so a value of 0 leaves centring on. Example: 0x81 gives mode 1, centring
    // on and saving without confirmation.
    const unsigned params = settingsNumber(store, "Params");
    // Mode 3 has no meaning: it counts as none.
    db.EquivalentsMode = (params & 3) == 3 ? 0 : uint8_t(params & 3);
    db.VerticalCentre = (params & 0x40) == 0;
    db.SaveWithoutConfirm = (params & 0x80) != 0;

    const std::string tbk = store.value("CodeTableTBK").value_or(std::string());
    std::string bytes;
    if (!tbk.empty() && takeTable(tbk, DeviceCodeTable::kTableSize, bytes, asker)) {
        std::copy(bytes.begin(), bytes.end(), db.TbkTable.codes().begin());
        db.TbkFileName = tbk;
    }
    const std::string t230 = store.value("CodeTable230").value_or(std::string());
    // The file holds 256 characters followed by their 256 widths.
    if (!t230.empty() && takeTable(t230, 512, bytes, asker)) {
        std::copy(bytes.begin(), bytes.begin() + 256, db.Table230Codes.Chars.begin());
        std::copy(bytes.begin() + 256, bytes.end(), db.Table230Codes.Widths.begin());
        db.Table230FileName = t230;
    }
    // The exact size is required because takeRows does not check: 96 bytes are 32 rows, the other
    // 48 are 16.
    if (const auto af = store.bytes("Autoformat"); af && af->size() == kAutoformatValueSize) {
        takeRows(std::string_view(*af).substr(0, 96), db.DefaultAFC, kAfcRows);
        takeRows(std::string_view(*af).substr(96), db.DefaultAFD, kAfdRows);
        db.DefaultAFD2 = db.DefaultAFD;
    }
}

void writePanelSettings(const PanelDatabase& db, SettingsStore& store, const RecentFiles& recent)
{
    store.removeMachineKey();
    std::string af;
    putRows(af, db.DefaultAFC, kAfcRows);
    putRows(af, db.DefaultAFD, kAfdRows);
    // The sum acts as a bit union only while the mode stays within 0 to 3. Mode 2, no confirmation
    // and centring off give 2 + 128 + 64 = 194.
    const unsigned params = unsigned(db.EquivalentsMode) + (db.SaveWithoutConfirm ? 0x80 : 0) +
                            (db.VerticalCentre ? 0 : 0x40);
    store.setValue("Params", std::to_string(params));
    store.setValue("CodeTableTBK", db.TbkFileName);
    store.setValue("CodeTable230", db.Table230FileName);
    store.setBytes("Autoformat", af);
    for (size_t i = 0; i < recent.size(); ++i)
        store.setValue("FN" + std::to_string(i + 1), recent[i]);
}

} // namespace kezo::outer
