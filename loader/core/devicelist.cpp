/*
 * Keeps an editable list of device types as text lines with '|' between the fields. The file holds
 * Windows-1250 bytes and the entries hold QString, so text is converted where a line is split or
 * joined. Loading prefers the user's copy, and saving goes to the path the caller passes, so a
 * list read from the program folder becomes the user's own once saved there. Both the loader and
 * the editor's constructor guarantee at least one row, which add() relies on. The typed-command
 * conversion at the end does not touch the list.
 */
#include "loader/core/devicelist.h"

#include "common/core/codepage.h"
#include "common/core/textlines.h"
#include "loader/core/framing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cctype>

namespace kezo::loader {

namespace {

QString fromCp(std::string_view s)
{
    return QString::fromStdString(cp1250ToUtf8(s));
}

std::string toCp(const QString& s)
{
    return utf8ToCp1250(s.toStdString());
}

} // namespace

std::vector<DeviceListEntry> parseDeviceList(std::string_view cp1250, bool zeb)
{
    std::vector<DeviceListEntry> out;
    // Windows-1250 has one byte per character, so the raw line can be cut at a '|' byte before its
    // parts are converted.
    for (std::string_view line : splitLines(cp1250)) {
        DeviceListEntry e;
        if (zeb) {
            const size_t a = line.find('|');
            if (a == std::string_view::npos) {
                e.address = fromCp(line);
            } else {
                e.address = fromCp(line.substr(0, a));
                const std::string_view rest = line.substr(a + 1);
                const size_t b = rest.find('|');
                if (b == std::string_view::npos) {
                    // With a single bar the second part is the specification and the type stays
                    // empty: "5|front" gives address "5" and specification "front".
                    e.spec = fromCp(rest);
                } else {
                    e.type = fromCp(rest.substr(0, b));
                    e.spec = fromCp(rest.substr(b + 1));
                }
            }
        } else {
            // Dropping leading bars lets a line with an empty first field be read here too: "|KZ
            // 110|front" gives type "KZ 110" and specification "front".
            while (!line.empty() && line.front() == '|')
                line.remove_prefix(1);
            const size_t a = line.find('|');
            if (a == std::string_view::npos) {
                e.spec = fromCp(line);
            } else {
                e.type = fromCp(line.substr(0, a));
                // Only the first bar separates, so further bars stay in the specification.
                e.spec = fromCp(line.substr(a + 1));
            }
        }
        out.push_back(e);
    }
    return out;
}

std::string formatDeviceList(const std::vector<DeviceListEntry>& entries, bool zeb)
{
    std::vector<std::string> lines;
    for (const auto& e : entries) {
        std::string line;
        if (zeb)
            line = toCp(e.address) + "|";
        line += toCp(e.type) + "|" + toCp(e.spec);
        lines.push_back(line);
    }
    return joinLinesCrLf(lines);
}

QString deviceListUserPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Qt returns an empty string when it cannot determine the location; the path then falls back
    // to a folder under the home directory.
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.kezo/KZLoader");
    return dir + QLatin1Char('/') + QLatin1String(kDeviceListFile);
}

QString deviceListProgramPath()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kDeviceListFile);
}

bool loadDeviceList(const QString& userPath, const QString& programPath, bool zeb,
                    std::vector<DeviceListEntry>& out, std::string& error)
{
    // The user's path is also chosen when no program path is given, even if that file does not
    // exist; the next test handles that case.
    const QString path = QFileInfo::exists(userPath) || programPath.isEmpty() ? userPath : programPath;
    // No list yet (a first start): the list starts empty, and saving it in the editor creates the file.
    if (!QFileInfo::exists(path)) {
        out.assign(1, DeviceListEntry{});
        return true;
    }
    QFile f(path);
    // Device lists are a few hundred lines; anything beyond a megabyte is not one.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20)) {
        error = (f.errorString().isEmpty() ? QStringLiteral("Soubor nelze číst") : f.errorString()).toStdString()
            + ": " + path.toStdString();
        out.assign(1, DeviceListEntry{});
        return false;
    }
    const QByteArray data = f.readAll();
    out = parseDeviceList(std::string_view(data.constData(), size_t(data.size())), zeb);
    if (out.empty())
        out.assign(1, DeviceListEntry{});
    return true;
}

bool saveDeviceList(const QString& path, const std::vector<DeviceListEntry>& entries, bool zeb, std::string& error)
{
    // The result is not checked here because a folder that could not be made shows up when the
    // open below fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    const std::string bytes = formatDeviceList(entries, zeb);
    // The order matters: commit() replaces the old file and is reached only after every byte was
    // accepted. On an earlier failure the previous list stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())
        || !f.commit()) {
        error = f.errorString().toStdString() + ": " + path.toStdString();
        return false;
    }
    return true;
}

DeviceListEditor::DeviceListEditor(std::vector<DeviceListEntry> rows) : m_rows(std::move(rows))
{
    if (m_rows.empty())
        m_rows.emplace_back();
}

int DeviceListEditor::add()
{
    m_changed = true;
    const auto& last = m_rows.back();
    // `last` must not be used after emplace_back(), which may move the rows in memory.
    if (!last.type.isEmpty() || !last.spec.isEmpty())
        m_rows.emplace_back();
    return int(m_rows.size()) - 1;
}

void DeviceListEditor::remove(int index)
{
    m_changed = true;
    if (index < 0 || index >= int(m_rows.size()))
        return;
    // The only row is emptied, not erased, because add() calls back() on the rows and needs one to
    // exist.
    if (m_rows.size() == 1) {
        m_rows[0] = DeviceListEntry{};
        return;
    }
    m_rows.erase(m_rows.begin() + index);
}

// Works in two passes, line feeds first and "#$hh" second. Text produced by the second pass is
// therefore not searched for "[LF]" again: "#$5BLF]" ends as the literal "[LF]".
TypedIbis convertTypedIbis(std::string_view typed)
{
    std::string s;
    for (size_t i = 0; i < typed.size(); ++i) {
        if (typed.substr(i, 4) == "[LF]" || typed.substr(i, 4) == "[lf]") {
            s.push_back('\n');
            i += 3;
        } else {
            s.push_back(typed[i]);
        }
    }
    TypedIbis out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "#$") != 0) {
            out.text.push_back(s[i]);
            continue;
        }
        // The cast is needed because isxdigit() is undefined for negative values, which
        // Windows-1250 letters above 127 give where char is signed.
        auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (i + 3 < s.size() && isHex(s[i + 2]) && isHex(s[i + 3])) {
            const uint8_t b = hexByteValue(s[i + 2], s[i + 3]);
            // "#$41" becomes the one byte 0x41, while "#$8D" becomes two, the escape byte and
            // 0x0D.
            if (b >= 0x80) {
                out.text.push_back(char(kIbisEscape));
                out.text.push_back(char(b & 0x7F));
            } else {
                out.text.push_back(char(b));
            }
            i += 3;
            continue;
        }
        // The rest is copied from the "#$" onwards with its line feeds already converted, and
        // later "#$hh" groups in it stay as typed.
        out.badFormat = true;
        out.text += s.substr(i);
        break;
    }
    return out;
}

} // namespace kezo::loader
