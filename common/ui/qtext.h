#pragma once
// The window edge: file and device texts are Windows-1250 bytes; widgets show QString.
#include <QString>
#include <string>
#include <string_view>

namespace kezo {

QString fromCp1250(std::string_view bytes);
std::string toCp1250(const QString& text, char replacement = '?');
inline QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string toUtf8(const QString& s) { return s.toStdString(); }
// Message texts use CR for a line break.
QString messageText(std::string_view utf8);

} // namespace kezo
