#pragma once
// dKEZO's private working directory "<root>/#DB#": the root comes from the value "dirdb" of the section
// "dKEZO" of the ini file beside the program. The folder is the user's own (owner-only access); a symbolic
// link or a folder of another user is refused; at exit only dKEZO's own files are removed.
#include <QString>
#include <QStringList>
#include <string>

namespace kezo::dkezo {

// The root: "dirdb" when it names an existing folder, else `defaultRoot`.
QString workRootFromIni(const QString& iniPath, const QString& defaultRoot);
QString workDirUnder(const QString& root); // root + "/#DB#"
// Creates the folder (with parents) owner-only, or checks an existing one; false with a message.
bool prepareWorkDir(const QString& dir, std::string& error);
// Deletes the named files of the folder, then the folder when it is empty. Other files stay.
void removeWorkDir(const QString& dir, const QStringList& ownFiles);

} // namespace kezo::dkezo
