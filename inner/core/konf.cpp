#include "inner/core/konf.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>

namespace gkezo1 {

const char* const kIbisCmdNames[CmdCount] = {"l", "lA", "z", "zC", "zI", "aA", "u", "e", "xC",
                                             "x", "v",  "zD", "xB", "zN", "xA", "zM", "a", "aV"};

int ibisCmdIndex(const std::string& name)
{
    for (int i = 0; i < CmdCount; ++i)
        if (name == kIbisCmdNames[i])
            return i;
    return -1;
}

KonfModel::KonfModel()
{
    for (auto& s : strings)
        s.clear();
}

void KonfModel::load(const KonfValues& v)
{
    fwItem = std::clamp(v.fwVersion - 1, 0, 5);
    panelType = std::clamp(v.panelType, 0, panelTypeCount() - 1);
    length = std::to_string(v.panelLength);
    version = v.dataVersion.substr(0, 16);
    font = std::to_string(v.defaultFont);
    spacing = std::to_string(v.defaultSpacing);
    takt = std::clamp(v.interval / 5, 1, 50);
    for (int i = 0; i < CmdCount; ++i)
        checked[i] = v.commands[i] != 0;
    checked[CmdA] = true;
    codeLabel = v.codeTableName.empty() ? std::string() : " " + v.codeTableName;
    codeTable = v.codeTable;
    stringsLabel = v.formatStringsName.empty() ? std::string() : " " + v.formatStringsName;
    strings = v.formatStrings;
    cancelled = false;
    // Only the low two bits count; the byte's other bits are kept by apply().
    tariffItem = (v.tariffDigits & 3) - 1;
    if (panelType == 2 && tariffItem < 0)
        tariffItem = 0;
    cycleDelay = std::clamp(v.cycleDelay, 1, 255);
}

void KonfModel::resetCommands(bool xcOn)
{
    if (!checked[CmdL] && !checked[CmdLA])
        checked[CmdL] = true;
    if (!checked[CmdZ] && !checked[CmdZC])
        checked[CmdZ] = true;
    for (int c : {CmdZI, CmdAA, CmdV, CmdZD, CmdXB, CmdZN, CmdXA, CmdZM})
        checked[c] = false;
    checked[CmdX] = checked[CmdA] = checked[CmdAV] = true;
    checked[CmdXC] = xcOn;
}

void KonfModel::changePanelType(int type)
{
    panelType = std::clamp(type, 0, panelTypeCount() - 1);
    switch (panelType) {
    case 0:
        tariffItem = -1;
        checked.fill(false);
        for (int c : {CmdZ, CmdAA, CmdZI, CmdX, CmdV, CmdA, CmdAV})
            checked[c] = true;
        break;
    case 1:
        tariffItem = 0;
        if (firmware2()) {
            resetCommands(false);
        } else {
            checked[CmdL] = checked[CmdZ] = checked[CmdX] = true;
            checked[CmdAA] = checked[CmdZI] = checked[CmdV] = false;
        }
        break;
    default:
        if (tariffItem < 0)
            tariffItem = 0;
        resetCommands(true);
        break;
    }
}

void KonfModel::changeFirmware(int item)
{
    fwItem = std::clamp(item, 0, 5);
    checked[CmdAV] = true;
    if (!firmware2()) {
        for (int c : {CmdLA, CmdZC, CmdXC, CmdZD, CmdXB, CmdZN, CmdXA, CmdZM})
            checked[c] = false;
        if (panelType == 2)
            panelType = 1;
    } else if (panelType == 2) {
        checked[CmdXC] = true;
    }
}

KonfMsg KonfModel::clickCommand(int cmd, bool on, bool hasFourDigitDestination)
{
    if (cmd < 0 || cmd >= CmdCount || !commandEnabled(cmd))
        return {};
    if (cmd == CmdA)
        return {}; // always ticked
    checked[cmd] = on;
    if (!on)
        return {};
    switch (cmd) {
    case CmdL: checked[CmdLA] = false; break;
    case CmdLA: checked[CmdL] = false; break;
    case CmdZ:
        if (hasFourDigitDestination) {
            checked[CmdZ] = false;
            return {427, {}, {}};
        }
        checked[CmdZC] = false;
        break;
    case CmdZC: checked[CmdZ] = false; break;
    default: break;
    }
    return {};
}

bool KonfModel::commandEnabled(int cmd) const
{
    if (cmd == CmdA)
        return false; // ticked and greyed
    if (!firmware2()) {
        switch (cmd) {
        case CmdLA: case CmdZC: case CmdXC: case CmdZD: case CmdXB: case CmdZN: case CmdXA: case CmdZM: return false;
        default: break;
        }
    }
    if (panelType == 0) {
        switch (cmd) {
        case CmdL: case CmdLA: case CmdU: case CmdE: case CmdXC: case CmdZD: case CmdXB: case CmdZN: case CmdZM:
        case CmdXA: return false;
        default: return true;
        }
    }
    if (cmd == CmdXC)
        return panelType == 2 && firmware2();
    return true;
}

bool KonfModel::formatStringsEnabled() const { return checked[CmdLA] && panelType != 0 && firmware2(); }

bool KonfModel::codeTableEnabled() const
{
    return checked[CmdV] || checked[CmdZI] || checked[CmdZN] || checked[CmdZM] || checked[CmdAA];
}

bool KonfModel::cycleDelayEnabled() const { return panelType == 2 && firmware2(); }
bool KonfModel::tariffEnabled() const { return panelType == 2 && firmware2(); }

KonfMsg KonfModel::checkNumber(const std::string& text, int min, int max)
{
    if (text.empty())
        return {429, {}, {}};
    long value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') {
            value = -1;
            break;
        }
        value = std::min(value * 10 + (ch - '0'), 100000L);
    }
    if (value < min || value > max)
        return {430, {}, " <" + std::to_string(min) + "," + std::to_string(max) + ">"};
    return {};
}

KonfMsg KonfModel::apply(KonfValues& v) const
{
    if (auto m = checkNumber(length, 1, 135); m.any())
        return m;
    if (auto m = checkNumber(font, 0, 15); m.any())
        return m;
    if (auto m = checkNumber(spacing, 0, 15); m.any())
        return m;
    if (length != "135" && panelType == 2)
        return {462, {}, {}};
    v.panelType = panelType;
    v.fwVersion = fwItem + 1;
    v.panelLength = std::stoi(length);
    v.dataVersion = version.substr(0, 16);
    for (int i = 0; i < CmdCount; ++i)
        v.commands[i] = checked[i] ? 1 : 0;
    v.commands[CmdA] = 1;
    v.tariffDigits = uint8_t((v.tariffDigits & ~3) | ((tariffItem + 1) & 3));
    v.defaultFont = std::stoi(font);
    v.defaultSpacing = std::stoi(spacing);
    v.interval = takt * 5;
    v.codeTable = codeTable;
    v.codeTableName = codeLabel.empty() ? std::string() : codeLabel.substr(1, 32);
    v.formatStrings = strings;
    v.formatStringsName = stringsLabel.empty() ? std::string() : stringsLabel.substr(1, 32);
    v.cycleDelay = cycleDelay;
    return {};
}

void KonfModel::clearCodeTable()
{
    codeLabel.clear();
    codeTable.fill(0);
}

void KonfModel::setCodeTable(const CodeTableBytes& bytes, const std::string& name)
{
    codeTable = bytes;
    const bool any = std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
    codeLabel = any ? " " + name : std::string();
}

void KonfModel::clearFormatStrings()
{
    stringsLabel.clear();
    for (int i = 1; i < 10; ++i)
        strings[i].clear();
}

void KonfModel::setFormatStrings(const FormatStringSet& s, const std::string& name)
{
    for (int i = 1; i < 10; ++i)
        strings[i] = s[i];
    const bool any = std::any_of(strings.begin() + 1, strings.end(), [](const std::string& x) { return !x.empty(); });
    stringsLabel = any ? " " + name : std::string();
}

std::string taktText(int takt)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2d,%d", takt / 2, (takt % 2) * 5);
    return buf;
}

bool cyclePreviewFor(const KonfValues& v) { return v.panelType == 2 && v.commands[CmdXC]; }

int previewModeFor(const KonfValues& v, int currentMode)
{
    int mode = currentMode;
    if (cyclePreviewFor(v)) {
        mode = 3;
    } else {
        if (v.commands[CmdZ] || v.commands[CmdZC])
            mode = 0;
        else if (v.commands[CmdX])
            mode = 2;
        else if (mode == 3)
            mode = 0;
    }
    if (mode == 1 && !v.commands[CmdE] && !v.commands[CmdU])
        mode = 0;
    return mode;
}

int destFirstColumnFor(const KonfValues& v)
{
    if (v.panelType == 0)
        return 0;
    if (v.panelType == 2 && !v.commands[CmdXC])
        return 0;
    return 24;
}

std::string tableName(const QString& fileName, const QDateTime& modified)
{
    QString name = QFileInfo(fileName).fileName();
    if (name.size() < 18)
        name += QLatin1Char(' ') + modified.toString(QStringLiteral("dd.MM.yy hh:mm"));
    return name.left(32).toStdString();
}

QString nameFromLabel(const std::string& label)
{
    QString s = QString::fromStdString(label);
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    s = s.mid(i);
    const int blank = int(s.indexOf(QLatin1Char(' ')));
    return blank >= 0 ? s.left(blank) : s;
}

QString kodFileName(const QString& chosen)
{
    if (chosen.endsWith(QStringLiteral(".kod"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".kod");
}

QString formatStringFileName(const QString& chosen, bool firmware2)
{
    const QString ext = firmware2 ? QStringLiteral(".aL") : QStringLiteral(".LA");
    if (chosen.endsWith(ext, Qt::CaseInsensitive))
        return chosen.left(chosen.size() - 3) + ext;
    return chosen + ext;
}

namespace {

std::string toBytesName(const QString& path) { return path.toStdString(); }

KonfMsg writeAll(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        return {461, toBytesName(path), {}};
    return {};
}

} // namespace

KonfMsg readKodFile(const QString& path, CodeTableBytes& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {461, toBytesName(path), {}};
    if (f.size() != 128)
        return {428, {}, {}};
    const QByteArray data = f.read(128);
    if (data.size() != 128)
        return {428, {}, {}};
    std::copy(data.begin(), data.end(), out.begin());
    return {};
}

KonfMsg writeKodFile(const QString& path, const CodeTableBytes& table)
{
    return writeAll(path, QByteArray(reinterpret_cast<const char*>(table.data()), qsizetype(table.size())));
}

KonfMsg readFormatStringFile(const QString& path, FormatStringSet& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {461, toBytesName(path), {}};
    const QByteArray data = f.readAll();
    FormatStringSet read = out;
    for (int i = 1; i < 10; ++i)
        read[i].clear();
    qsizetype p = 0;
    while (p < data.size()) {
        const uint8_t digit = uint8_t(data[p]);
        if (digit < '1' || digit > '9' || p + 1 >= data.size())
            return {451, {}, {}};
        const int n = uint8_t(data[p + 1]);
        if (p + 2 + n > data.size())
            return {451, {}, {}};
        read[digit - '0'] = std::string(data.constData() + p + 2, size_t(n));
        p += 2 + n;
    }
    out = read;
    return {};
}

KonfMsg writeFormatStringFile(const QString& path, const FormatStringSet& strings)
{
    QByteArray data;
    for (int i = 1; i < 10; ++i) {
        if (strings[i].empty())
            continue;
        const std::string& s = strings[i];
        data.append(char('0' + i));
        data.append(char(uint8_t(std::min<size_t>(s.size(), 255))));
        data.append(s.data(), qsizetype(std::min<size_t>(s.size(), 255)));
    }
    return writeAll(path, data);
}

} // namespace gkezo1
