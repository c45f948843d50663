/*
 * Keeps a fixed five-entry list of recent files and forms document names by extension. Callers
 * count entries from 1, the array from 0.
 */
#include "common/core/documentfiles.h"

#include <QStringList>

namespace kezo {

void updateRecentFiles(RecentPaths& fn, const QString& current)
{
    if (current.isEmpty())
        return;
    // Paths are compared exactly, so one differing in case counts as another file.
    QStringList kept;
    for (const QString& f : fn)
        if (!f.isEmpty() && f != current)
            kept << f;
    fn.fill(QString());
    fn[0] = current;
    for (int i = 0; i < kept.size() && i < 4; ++i)
        fn[size_t(i) + 1] = kept.at(i);
}

QString takeRecentFile(RecentPaths& fn, int i)
{
    if (i < 1 || i > 5)
        return {};
    const QString taken = fn[size_t(i) - 1];
    for (int k = i - 1; k < 4; ++k)
        fn[size_t(k)] = fn[size_t(k) + 1];
    fn[4].clear();
    return taken;
}

int findRecentFile(const RecentPaths& fn, const QString& file)
{
    // Without this test an empty name would match an unused entry.
    if (file.isEmpty())
        return 0;
    for (int i = 0; i < 5; ++i)
        if (fn[size_t(i)] == file)
            return i + 1;
    return 0;
}

// The path goes in last, so a "%1" inside it is not taken for a placeholder.
QString recentFileCaption(int i, const QString& path) { return QStringLiteral("&%1:   %2").arg(i).arg(path); }

QString saveAsFileName(const QString& chosen, int filterIndex)
{
    // Any filter index other than 2 means ".hex".
    const QString ext = filterIndex == 2 ? QStringLiteral(".bin") : QStringLiteral(".hex");
    if (chosen.endsWith(ext, Qt::CaseInsensitive))
        return chosen;
    return chosen + ext;
}

bool isBinaryImageName(const QString& name) { return name.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive); }

} // namespace kezo
