/*
 * Converts between Windows-1250 bytes and QString by way of UTF-8, and brings the line breaks of
 * message texts to a single LF.
 */
#include "common/ui/qtext.h"

#include "common/core/codepage.h"

namespace kezo {

QString fromCp1250(std::string_view bytes)
{
    return fromUtf8(cp1250ToUtf8(bytes));
}

std::string toCp1250(const QString& text, char replacement)
{
    return utf8ToCp1250(text.toStdString(), replacement);
}

QString messageText(std::string_view utf8)
{
    QString s = fromUtf8(utf8);
    // The pairs go first; otherwise "\r\n" would become two breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace kezo
