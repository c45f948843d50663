/*
 * Opens a program's settings and reads them so that a missing or unusable value becomes a
 * fallback, and keeps a list of at most five recent files.
 */
#include "common/ui/settings.h"

namespace kezo {

std::unique_ptr<QSettings> programSettings(const QString& program)
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kezo"), program);
}

int readInt(QSettings& s, const QString& key, int fallback, int min, int max)
{
    bool ok = false;
    const int v = s.value(key, fallback).toInt(&ok);
    // Text that is no number fails like one out of range: with 0..100 and fallback 10, a stored
    // 250 gives 10.
    if (!ok || v < min || v > max)
        return fallback;
    return v;
}

QStringList readRecentFiles(QSettings& s)
{
    QStringList files;
    for (int i = 1; i <= 5; ++i) {
        const QString f = s.value(QStringLiteral("FN%1").arg(i)).toString();
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

void writeRecentFiles(QSettings& s, const QStringList& files)
{
    // All five keys are written, so a shorter list blanks the slots of a longer one.
    for (int i = 1; i <= 5; ++i)
        s.setValue(QStringLiteral("FN%1").arg(i), i <= files.size() ? files.at(i - 1) : QString());
}

QStringList pushRecentFile(QStringList files, const QString& file)
{
    files.removeAll(file);
    files.prepend(file);
    while (files.size() > 5)
        files.removeLast();
    return files;
}

} // namespace kezo
