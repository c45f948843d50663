/*
 * Moves the loader's port, scan switch and device rows between QSettings and the tables in memory.
 * Reading checks what it finds, since the store can hold anything, and replaces unusable values
 * with defaults; writing stores the values as they are. Both directions share the key names and
 * rowGroup, so a key changed in one must change in the other. A row's Zapnuto switch is neither
 * read nor written.
 */
#include "loader/core/kzsettings.h"

#include <QSettings>
#include <algorithm>

namespace kzloader {

namespace {

QString rowGroup(int r) { return QStringLiteral("Polozka%1").arg(r); }

// A stored text that is not a string (or absurdly long) reads as empty.
QString readText(QSettings& s, const QString& key)
{
    const QVariant v = s.value(key);
    if (!v.isValid() || v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QVariantMap)
        return {};
    const QString t = v.toString();
    return t.size() > 4096 ? QString() : t;
}

QString readPath(QSettings& s, const QString& key)
{
    // A missing, empty or rejected text ends up as NoFile, so callers need not test for an empty
    // path.
    const QString p = readText(s, key);
    return p.isEmpty() ? NoFile : p;
}

} // namespace

void ReadSettings(QSettings& s, LoaderSettings& settings, DeviceTables& tables)
{
    if (s.contains(QStringLiteral("Com"))) {
        bool ok = false;
        const int com = s.value(QStringLiteral("Com")).toInt(&ok);
        // A missing key leaves the caller's port alone, but a present and unusable one, such as
        // "9" or "abc", sets port 1.
        settings.ComPort = ok && com >= 1 && com <= 8 ? com : 1;
    }
    if (s.contains(QStringLiteral("ScanIBISAdresy"))) {
        const QVariant v = s.value(QStringLiteral("ScanIBISAdresy"));
        // Comparing as text accepts a real boolean as well as the strings "true" and "1";
        // unrecognised text switches the scan on.
        const QString t = v.toString().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            settings.ScanIBISAdresy = true;
        else if (t == QLatin1String("false") || t == QLatin1String("0"))
            settings.ScanIBISAdresy = false;
        else
            settings.ScanIBISAdresy = true;
    }
    const int rows = std::min<int>(RowCount, static_cast<int>(s.childGroups().size()));
    for (int r = 1; r <= rows; ++r) {
        s.beginGroup(rowGroup(r));
        // Typ marks a stored row: without it the row in the table stays untouched, whatever other
        // keys the group has.
        if (s.contains(QStringLiteral("Typ"))) {
            TPolozka& p = tables.row(r);
            p.Typ = readText(s, QStringLiteral("Typ"));
            bool ok = false;
            const int a = s.value(QStringLiteral("Adresa")).toInt(&ok);
            // The range is tested on the int, before the cast to uint8_t could wrap 256 to address
            // 0.
            p.Adresa = ok && ((a >= 0 && a <= LocalAddress) || a == NoAddress) ? static_cast<uint8_t>(a) : NoAddress;
            p.ssKonfigurace = readPath(s, QStringLiteral("ssKonfigurace"));
            p.ssData = readPath(s, QStringLiteral("ssData"));
            p.ssProgram = readPath(s, QStringLiteral("ssProgram"));
        }
        // Closing the group outside the test keeps the next row's group from nesting inside this
        // one.
        s.endGroup();
    }
}

void WriteSettings(QSettings& s, const LoaderSettings& settings, const DeviceTables& tables)
{
    s.setValue(QStringLiteral("Com"), settings.ComPort);
    s.setValue(QStringLiteral("ScanIBISAdresy"), settings.ScanIBISAdresy);
    for (int r = 1; r <= RowCount; ++r) {
        const TPolozka& p = tables.row(r);
        s.beginGroup(rowGroup(r));
        s.setValue(QStringLiteral("Typ"), p.Typ);
        s.setValue(QStringLiteral("Adresa"), static_cast<int>(p.Adresa));
        s.setValue(QStringLiteral("ssKonfigurace"), p.ssKonfigurace);
        s.setValue(QStringLiteral("ssData"), p.ssData);
        s.setValue(QStringLiteral("ssProgram"), p.ssProgram);
        s.endGroup();
    }
    // Writes pending changes out now instead of leaving them to QSettings' own later sync.
    s.sync();
}

} // namespace kzloader
