/*
 * Picks a root folder, derives the working folder's path from it, makes that folder private and
 * later clears it; no state is kept, so the caller carries the path from step to step.
 */
#include "dbmanager/core/workdir.h"

#include "dbmanager/core/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace kezo::dkezo {

QString workRootFromIni(const QString& iniPath, const QString& defaultRoot)
{
    QString root;
    if (QFileInfo::exists(iniPath)) {
        QSettings ini(iniPath, QSettings::IniFormat);
        root = ini.value(QStringLiteral("dKEZO/dirdb")).toString();
    }
    // A missing ini file, an absent key and a path that is no folder all end here; defaultRoot
    // itself is returned unchecked.
    if (root.isEmpty() || !QFileInfo(root).isDir())
        root = defaultRoot;
    return root;
}

QString workDirUnder(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("#DB#"));
}

bool prepareWorkDir(const QString& dir, std::string& error)
{
    const QFileInfo info(dir);
    const std::string name = QDir::toNativeSeparators(dir).toStdString();
    // Tested first because exists() and isDir() follow links: a link to a folder would pass as
    // that folder.
    if (info.isSymLink()) {
        error = formatText(1002, name);
        return false;
    }
    if (info.exists()) {
        if (!info.isDir()) {
            error = formatText(1003, name);
            return false;
        }
#ifdef Q_OS_UNIX
        if (info.ownerId() != uint(geteuid())) {
            error = formatText(1002, name);
            return false;
        }
#endif
    } else if (!QDir().mkpath(dir)) {
        error = formatText(1003, name);
        return false;
    }
    // Applies to new and existing folders alike, since mkpath leaves the permissions to the
    // process defaults.
    if (!QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        error = formatText(1003, name);
        return false;
    }
    return true;
}

void removeWorkDir(const QString& dir, const QStringList& ownFiles)
{
    const QFileInfo info(dir);
    // Through a link, the removals below would hit files in its target.
    if (info.isSymLink() || !info.isDir())
        return;
    QDir d(dir);
    for (const QString& f : ownFiles)
        QFile::remove(d.filePath(f));
    QDir().rmdir(dir); // only when empty
}

} // namespace kezo::dkezo
