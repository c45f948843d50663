/*
 * Loads and saves small configuration files as whole units and derives the names and texts shown
 * for them. The readers collect the content in a local buffer and hand it to the caller after the
 * checks have passed, so a failed read leaves the caller's data alone. The two writers build the
 * complete byte image in memory and pass it to one shared routine. The text helpers keep no state
 * and do not open files.
 */
#include "common/core/configfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>

namespace kezo {

namespace {

// QSaveFile writes to a temporary file and replaces the target in commit(), so a failure in any of
// the three steps leaves an existing file as it was. A failed or short write is reported as
// CannotOpen too.
ConfigFileError writeAll(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        return ConfigFileError::CannotOpen;
    return ConfigFileError::None;
}

} // namespace

ConfigFileError readCodeTableFile(const QString& path, CodeTableBytes& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ConfigFileError::CannotOpen;
    // Tested before reading, because read() alone would accept a longer file and cut it to its
    // first 128 bytes. The second size test catches a read that ends early.
    if (f.size() != qint64(out.size()))
        return ConfigFileError::WrongSize;
    const QByteArray data = f.read(qint64(out.size()));
    if (data.size() != qsizetype(out.size()))
        return ConfigFileError::WrongSize;
    std::copy(data.begin(), data.end(), out.begin());
    return ConfigFileError::None;
}

ConfigFileError writeCodeTableFile(const QString& path, const CodeTableBytes& table)
{
    return writeAll(path, QByteArray(reinterpret_cast<const char*>(table.data()), qsizetype(table.size())));
}

ConfigFileError readFormatStrings(const QString& path, FormatStringSet& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ConfigFileError::CannotOpen;
    // read one byte past the bound: a device or pipe may never end
    const QByteArray data = f.read(kFormatStringFileLimit + 1);
    // Exactly 2570 bytes still pass; the extra byte is what reveals a longer source.
    if (data.size() > kFormatStringFileLimit)
        return ConfigFileError::TooLarge;
    // Work on a copy: string 0 carries over, and a bad record halfway cannot leave a half-replaced
    // set. Strings 1-9 start empty because the writer omits empty ones, so an absent record means
    // an empty string.
    FormatStringSet read = out;
    for (size_t i = 1; i < read.size(); ++i)
        read[i].clear();
    qsizetype p = 0;
    while (p < data.size()) {
        const uint8_t digit = uint8_t(data[p]);
        if (digit < '1' || digit > '9' || p + 1 >= data.size())
            return ConfigFileError::BadRecord;
        // Taken as unsigned, so a length of 200 does not turn negative. The record "2", 3, "abc"
        // takes 2 + 3 = 5 bytes and must end within the data.
        const int n = uint8_t(data[p + 1]);
        if (p + 2 + n > data.size())
            return ConfigFileError::BadRecord;
        // A repeated id replaces the earlier record.
        read[size_t(digit - '0')] = std::string(data.constData() + p + 2, size_t(n));
        p += 2 + n;
    }
    out = read;
    return ConfigFileError::None;
}

ConfigFileError writeFormatStrings(const QString& path, const FormatStringSet& strings)
{
    QByteArray data;
    for (size_t i = 1; i < strings.size(); ++i) {
        if (strings[i].empty())
            continue;
        // The length field is one byte: 256 would be stored as 0 and its text then read as further
        // records.
        const size_t n = std::min<size_t>(strings[i].size(), 255);
        data.append(char('0' + i));
        data.append(char(uint8_t(n)));
        data.append(strings[i].data(), qsizetype(n));
    }
    return writeAll(path, data);
}

ConfigFileError readTableHead(const QString& path, std::span<uint8_t> out)
{
    if (!QFileInfo::exists(path))
        return ConfigFileError::Missing;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return ConfigFileError::CannotOpen;
    const QByteArray data = f.read(qint64(out.size()));
    if (data.size() < qsizetype(out.size()))
        return ConfigFileError::TooShort;
    std::copy(data.begin(), data.end(), out.begin());
    return ConfigFileError::None;
}

std::string loadedTableName(const QString& fileName, const QDateTime& modified)
{
    QString name = QFileInfo(fileName).fileName();
    // At most 17 characters plus a blank and the 14 of the time stamp make 32, so the cut below
    // does not reach the stamp.
    if (name.size() < 18)
        name += QLatin1Char(' ') + modified.toString(QStringLiteral("dd.MM.yy hh:mm"));
    return name.left(32).toStdString();
}

QString saveNameFromLabel(const std::string& label, bool dropExtension)
{
    QString s = QString::fromStdString(label);
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    s = s.mid(i);
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        s = s.left(blank);
    if (dropExtension) {
        const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
        // A dot in first place is kept, so ".kod" does not become an empty name; " a.b.kod x"
        // gives "a.b".
        if (dot > 0)
            s = s.left(dot);
    }
    return s;
}

QString codeTableSaveName(const QString& chosen)
{
    if (chosen.endsWith(QStringLiteral(".kod"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".kod");
}

QString formatStringSaveName(const QString& chosen, FormatStringExt ext, bool replaceEither)
{
    const QString wanted = ext == FormatStringExt::aL ? QStringLiteral(".aL") : QStringLiteral(".LA");
    const QString other = ext == FormatStringExt::aL ? QStringLiteral(".LA") : QStringLiteral(".aL");
    // Both extensions have three characters, so the same cut fits either. With .aL wanted, "x.la"
    // becomes "x.aL" if replaceEither is set, else "x.la.aL".
    if (chosen.endsWith(wanted, Qt::CaseInsensitive) || (replaceEither && chosen.endsWith(other, Qt::CaseInsensitive)))
        return chosen.left(chosen.size() - 3) + wanted;
    return chosen + wanted;
}

std::string intervalText(int position)
{
    // Position 7 gives 7 / 2 = 3 and 7 % 2 * 5 = 5, thus "3,5".
    char buf[32];
    // "%2.1f" pads to two characters only: every half second has three or more ("0,5", "1,5", "25,0")
    std::snprintf(buf, sizeof buf, "%d,%d", position / 2, (position % 2) * 5);
    return buf;
}

QString shortenPath(const QString& path)
{
    if (path.size() <= 32)
        return path;
    QString s = path.right(32);
    qsizetype sep = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s.at(i) == QLatin1Char('\\') || s.at(i) == QLatin1Char('/')) {
            sep = i;
            break;
        }
    }
    // Covers both a missing separator and one in first place: one character still becomes a dot,
    // to show that the path was cut. Otherwise the separator itself stays.
    const qsizetype n = sep < 1 ? 1 : sep;
    for (qsizetype i = 0; i < n; ++i)
        s[i] = QLatin1Char('.');
    return s;
}

} // namespace kezo
