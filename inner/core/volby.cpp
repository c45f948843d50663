#include "inner/core/volby.h"

#include <QFile>
#include <QFileInfo>

namespace kezo::inner {

QString shortenTbkPath(const QString& path)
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
    const qsizetype n = sep < 1 ? 1 : sep;
    for (qsizetype i = 0; i < n; ++i)
        s[i] = QLatin1Char('.');
    return s;
}

KonfMsg readTbkFile(const QString& path, TbkBytes& out)
{
    if (!QFileInfo::exists(path))
        return {420, path.toStdString(), {}};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {461, path.toStdString(), {}};
    const QByteArray data = f.read(128);
    if (data.size() < 128)
        return {428, {}, {}};
    std::copy(data.begin(), data.end(), out.begin());
    return {};
}

void VolbyModel::load(const VolbyValues& v)
{
    path = v.tbkPath;
    buffer = v.tbkTable;
    equivalents = v.equivalents;
    saveWithoutConfirm = v.saveWithoutConfirm;
}

KonfMsg VolbyModel::choose(const QString& file)
{
    TbkBytes read{};
    KonfMsg m = readTbkFile(file, read);
    if (m.any())
        return m;
    buffer = read;
    path = file;
    return {};
}

void VolbyModel::clear() { path.clear(); }

void VolbyModel::apply(VolbyValues& v) const
{
    v.tbkPath = path;
    if (!path.isEmpty())
        v.tbkTable = buffer;
    v.equivalents = equivalents;
    v.saveWithoutConfirm = saveWithoutConfirm;
}

} // namespace kezo::inner
