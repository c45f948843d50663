/*
 * Keeps settings in a QSettings object, either one the store creates for a program or one lent by
 * the caller. Reads and writes go through m_settings, which points at whichever of the two
 * applies. m_program is set only for the created one, and its being empty keeps removeMachineKey
 * away from lent settings.
 */
#include "common/core/settingsstore.h"

#include <QFile>
#include <QSettings>

namespace kezo {

// m_settings takes its pointer from m_own, so m_own must stay declared before it in the class.
QSettingsStore::QSettingsStore(std::string_view program)
    : m_program(program),
      m_own(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kezo"),
                                        QString::fromUtf8(program.data(), qsizetype(program.size())))),
      m_settings(m_own.get())
{
}

void QSettingsStore::removeMachineKey()
{
    if (m_program.empty())
        return;
    // QSettings falls back to machine scope for a key missing in user scope, so values left there
    // would still be read.
    QSettings machine(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("Kezo"),
                      QString::fromStdString(m_program));
    if (machine.isWritable() && !machine.allKeys().isEmpty())
        machine.clear();
}

// The lent object is not owned and must outlive the store.
QSettingsStore::QSettingsStore(QSettings& settings) : m_settings(&settings) {}

QSettingsStore::~QSettingsStore() = default;

std::optional<std::string> QSettingsStore::value(const std::string& key) const
{
    const QString k = QString::fromStdString(key);
    // Tells an absent key from one stored with an empty value.
    if (!m_settings->contains(k))
        return std::nullopt;
    return m_settings->value(k).toString().toStdString();
}

void QSettingsStore::setValue(const std::string& key, const std::string& value)
{
    m_settings->setValue(QString::fromStdString(key), QString::fromStdString(value));
}

std::optional<std::string> QSettingsStore::bytes(const std::string& key) const
{
    const QString k = QString::fromStdString(key);
    if (!m_settings->contains(k))
        return std::nullopt;
    const QByteArray b = m_settings->value(k).toByteArray();
    return std::string(b.constData(), size_t(b.size()));
}

void QSettingsStore::setBytes(const std::string& key, const std::string& bytes)
{
    m_settings->setValue(QString::fromStdString(key), QByteArray(bytes.data(), qsizetype(bytes.size())));
}

unsigned settingsNumber(const SettingsStore& store, const std::string& key, unsigned fallback)
{
    const auto v = store.value(key);
    if (!v)
        return fallback;
    bool ok = false;
    // Decimal only: "12" gives 12, while "-1", "12a" and "4294967296" give the fallback.
    const unsigned n = QString::fromStdString(*v).toUInt(&ok);
    return ok ? n : fallback;
}

std::optional<std::string> readFilePrefix(const std::string& path, size_t size)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray b = f.read(qint64(size));
    if (size_t(b.size()) != size)
        return std::nullopt;
    return std::string(b.constData(), size);
}

} // namespace kezo
