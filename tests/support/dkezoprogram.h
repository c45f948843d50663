#pragma once
// dKEZO's main window in a test: settings, the ini file and the database root all inside a temporary folder.
#include "dbmanager/ui/formdkezo.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace kezo::test {

// Points the user settings at `tmp`/settings, writes `tmp`/dKEZO.ini with the root `tmp`/root (made) and gives the
// options that read them.
inline TFormDKezo::Options privateProgramOptions(const QTemporaryDir& tmp)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, tmp.filePath("settings"));
    QDir().mkpath(tmp.filePath("root"));
    QSettings(tmp.filePath("dKEZO.ini"), QSettings::IniFormat).setValue("dKEZO/dirdb", tmp.filePath("root"));
    TFormDKezo::Options options;
    options.iniPath = tmp.filePath("dKEZO.ini");
    options.defaultRoot = tmp.filePath("appdata");
    return options;
}

} // namespace kezo::test
