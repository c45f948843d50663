#pragma once
// Settings of one program: QSettings("Kezo", <program>) in user scope (the registry key
// "\Software\Kezo\<program>" on Windows). Values read back are range-checked by the callers through these helpers.
#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>

namespace kezo {

std::unique_ptr<QSettings> programSettings(const QString& program);
int readInt(QSettings& s, const QString& key, int fallback, int min, int max);
// The five most recently used files FN1..FN5, newest first; empty values skipped.
QStringList readRecentFiles(QSettings& s);
void writeRecentFiles(QSettings& s, const QStringList& files);
// Puts `file` in front, removes its older entry, keeps five.
QStringList pushRecentFile(QStringList files, const QString& file);

} // namespace kezo
