#include "inner/core/panelsettings.h"

#include "inner/core/paneldatabase.h"
#include "inner/core/strings.h"

#include <QFile>
#include <QSettings>

namespace kezo::inner {

QSettingsStore::QSettingsStore()
    : m_own(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kezo"),
                                        QStringLiteral("gKEZO1"))),
      m_settings(m_own.get())
{
}

QSettingsStore::~QSettingsStore() = default;

std::optional<std::string> QSettingsStore::value(const std::string& key) const
{
    const QString k = QString::fromStdString(key);
    if (!m_settings->contains(k))
        return std::nullopt;
    return m_settings->value(k).toString().toStdString();
}

void QSettingsStore::setValue(const std::string& key, const std::string& value)
{
    m_settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
}

bool loadTbkTable(PanelDatabase& db, const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray codes = f.read(DeviceCodeTable::kTableSize);
    if (codes.size() != qsizetype(DeviceCodeTable::kTableSize))
        return false;
    std::copy(codes.begin(), codes.end(), db.TbkTable.codes().begin());
    db.TbkPath = path;
    return true;
}

void readPanelSettings(PanelDatabase& db, const SettingsStore& store, RecentFiles& recent, Asker& asker)
{
    // Only bits 0 and 7 count; anything that is not a number counts as 0.
    unsigned params = 0;
    if (const auto v = store.value("Params")) {
        bool ok = false;
        params = QString::fromStdString(*v).toUInt(&ok);
        if (!ok)
            params = 0;
    }
    db.EquivalentsMode = params & 1;
    db.SaveWithoutConfirm = (params & 0x80) ? 1 : 0;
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
    store.setValue("Params", std::to_string((db.EquivalentsMode & 1) + (db.SaveWithoutConfirm ? 0x80 : 0)));
    store.setValue("CodeTableTBK", db.TbkPath);
    for (size_t i = 0; i < recent.size(); ++i)
        store.setValue("FN" + std::to_string(i + 1), recent[i]);
}

} // namespace kezo::inner
