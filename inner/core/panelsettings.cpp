/*
 * Moves the panel options, the device code table path and the recent file list between the
 * settings store and the panel database. The table itself stays in its own file; just the path is
 * stored.
 */
#include "inner/core/panelsettings.h"

#include "inner/core/paneldatabase.h"
#include "inner/core/strings.h"

#include <QFile>

namespace kezo::inner {

bool loadTbkTable(PanelDatabase& db, const std::string& path)
{
    const auto codes = readFilePrefix(path, DeviceCodeTable::kTableSize);
    if (!codes)
        return false;
    // Copied only after a successful read, so table and TbkPath change together or not at all.
    std::copy(codes->begin(), codes->end(), db.TbkTable.codes().begin());
    db.TbkPath = path;
    return true;
}

void readPanelSettings(PanelDatabase& db, const SettingsStore& store, RecentFiles& recent, Asker& asker)
{
    // Only bits 0 and 7 count; anything that is not a number counts as 0.
    const unsigned params = settingsNumber(store, "Params");
    db.EquivalentsMode = params & 1;
    db.SaveWithoutConfirm = (params & 0x80) ? 1 : 0;
    // Done before the table, because the steps below return early when the path is empty or its
    // file is missing.
    for (size_t i = 0; i < recent.size(); ++i)
        recent[i] = store.value("FN" + std::to_string(i + 1)).value_or(std::string());
    const std::string path = store.value("CodeTableTBK").value_or(std::string());
    if (path.empty())
        return;
    if (!QFile::exists(QString::fromStdString(path))) {
        asker.inform(FormatMsg(466, path));
        return;
    }
    loadTbkTable(db, path); // a file that cannot be read keeps the built-in table
}

void writePanelSettings(const PanelDatabase& db, SettingsStore& store, const RecentFiles& recent)
{
    // Other bits are dropped: a stored 131 (bits 0, 1 and 7) is written back as 129.
    store.setValue("Params", std::to_string((db.EquivalentsMode & 1) + (db.SaveWithoutConfirm ? 0x80 : 0)));
    store.setValue("CodeTableTBK", db.TbkPath);
    for (size_t i = 0; i < recent.size(); ++i)
        store.setValue("FN" + std::to_string(i + 1), recent[i]);
}

} // namespace kezo::inner
