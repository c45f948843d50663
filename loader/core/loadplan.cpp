/*
 * Decides what the load and erase dialogs offer for each shown device and carries out what was
 * chosen. The two Open functions rebuild the lines from the rows that are on and present, keeping
 * earlier choices unless a search marked them for a reset. The two Run functions then walk those
 * lines and drive the link through LoadOps. A line holds a row number, not a copy of the row, so
 * rows must not be sorted or reassigned between opening and running. Lines and rows count from 1.
 */
#include "loader/core/loadplan.h"

namespace kzloader {

bool KindTakesConfig(int kind, bool itemDialog)
{
    return kind == KindComputer || kind == KindKz150 || (itemDialog && kind == KindUnknown);
}

bool KindTakesData(int kind) { return kind != KindAnnouncer; }

bool KindTakesProgram(int kind)
{
    return kind != KindPanel19200 && kind != KindPanel9600 && kind != KindKz170;
}

bool KindTakesDataSet(int kind)
{
    return kind == KindComputer || kind == KindKz150 || kind == KindAnnouncer;
}

bool HasFile(const QString& path) { return !path.isEmpty() && path != NoFile; }

std::vector<int> ShownRows(const LoaderState& s)
{
    std::vector<int> rows;
    for (int r = 1; r <= RowCount; ++r) {
        const TPolozka& p = s.t.row(r);
        if (p.Zapnuto && p.Adresa <= LocalAddress && s.t.present(p.Adresa))
            rows.push_back(r);
    }
    return rows;
}

// Codes 66, 71, 72 and 81 read differently for data: 71 is a version mismatch there, but the
// general load error for a program or configuration. Unlisted codes give the general error too.
QString LoadResultText(int code, bool data)
{
    switch (code) {
    case 0: return QStringLiteral("OK");
    case 66: return data ? QStringLiteral("Chyba nahrávání") : QStringLiteral("Chyba adres v souboru");
    case 67: return QStringLiteral("Chyba formátu IntelHEX");
    case 68: return QStringLiteral("Chyba komunikace");
    case 69: return QStringLiteral("Chyba kontrolního součtu");
    case 70: return QStringLiteral("Soubor neexistuje");
    case 71: return data ? QStringLiteral("Nesouhlasí verze dat") : QStringLiteral("Chyba nahrávání");
    case 72: return data ? QStringLiteral("Nebyl nahrán program") : QStringLiteral("Chyba nahrávání");
    case 73: return QStringLiteral("Storno");
    case 81: return data ? QStringLiteral("Příliš velká databáze") : QStringLiteral("Chyba nahrávání");
    default: return QStringLiteral("Chyba nahrávání");
    }
}

bool FileChosen(uint8_t state, const QString& path) { return state == 2 && HasFile(path); }

void OpenLoadLines(LoaderState& s, LoadLines& l)
{
    // Remembered before the flag is cleared, because the configuration default below depends on
    // it.
    const bool reset = s.ResetLoadLines;
    if (reset) {
        // Clears all lines, also those beyond the current n, so no old choice reappears when more
        // rows are shown later.
        for (auto& line : l.line)
            line = LoadLine{};
        s.ResetLoadLines = false;
    }
    const std::vector<int> rows = ShownRows(s);
    l.n = static_cast<int>(rows.size());
    // Kept states belong to the position k, while the row and its kind are looked up afresh at
    // each opening.
    for (int k = 1; k <= l.n; ++k) {
        LoadLine& line = l.line[k];
        line.row = static_cast<uint8_t>(rows[k - 1]);
        const int kind = s.t.device(s.t.row(line.row).Adresa).Druh;
        if (!KindTakesProgram(kind))
            line.program = 0;
        if (!KindTakesData(kind))
            line.data = 0;
        // A fresh line has configuration 0 but data and program 2. After a reset this raises it to
        // chosen like the others; otherwise it becomes loadable only, so nothing is chosen behind
        // the user's back.
        if (KindTakesConfig(kind, false) && line.config == 0)
            line.config = reset ? 2 : 1;
        if (KindTakesProgram(kind) && line.program == 0)
            line.program = 1;
        if (KindTakesData(kind) && line.data == 0)
            line.data = 1;
    }
}

// The order matters: an item's position is the memory number handed to erasePanelFlash.
QStringList EraseMemoryChoices(int kind)
{
    QStringList items{QStringLiteral("Celá Flash")};
    if (kind == KindFlash19200 || kind == KindFlash9600)
        items << QStringLiteral("Program") << QStringLiteral("Databáze");
    return items;
}

void OpenEraseLines(LoaderState& s, EraseLines& l)
{
    if (s.ResetEraseLines) {
        for (auto& line : l.line)
            line = EraseLine{};
        s.ResetEraseLines = false;
    }
    const std::vector<int> rows = ShownRows(s);
    l.n = static_cast<int>(rows.size());
    for (int k = 1; k <= l.n; ++k) {
        EraseLine& line = l.line[k];
        line.row = static_cast<uint8_t>(rows[k - 1]);
        const int kind = s.t.device(s.t.row(line.row).Adresa).Druh;
        // Preselects the last choice at each opening: 2 for the two flash kinds, 0 for a list with
        // one item. Unlike the check mark, an earlier memory choice is not kept.
        line.memory = static_cast<uint8_t>(EraseMemoryChoices(kind).size() - 1);
        line.enabled = kind != KindComputer && kind != KindAnnouncer;
        // RunErase looks at the check mark and not at `enabled`, so it must be cleared here.
        if (!line.enabled)
            line.checked = 0;
    }
}

// A failed file only adds its text to the report; the remaining files and lines still run.
QString RunLoad(const LoaderState& s, const LoadLines& l, LoadOps& ops)
{
    QString report;
    int count = 0;
    for (int k = 1; k <= l.n; ++k) {
        const LoadLine& line = l.line[k];
        if (!line.checked || line.row < 1 || line.row > RowCount)
            continue;
        ++count;
        const TPolozka& p = s.t.row(line.row);
        const int a = p.Adresa;
        const QString name = ShownName(p, s.zeb);
        const QString prefix = a > 15 ? QStringLiteral("\r\n") + name + QStringLiteral(": ")
                                      : QStringLiteral("\r\n") + name + QStringLiteral(" (") + AddressHex(a)
                                            + QStringLiteral("): ");
        const bool program = FileChosen(line.program, p.ssProgram);
        const bool config = FileChosen(line.config, p.ssKonfigurace);
        const bool data = FileChosen(line.data, p.ssData);
        if (program)
            report += prefix + QStringLiteral("Program") + QString(14, QLatin1Char('.'))
                      + LoadResultText(ops.loadFileIntoPanel(a, p.ssProgram, WhatProgram), false);
        // The local device gets five seconds after the program step and before its other files,
        // even when no program was chosen.
        if (a == LocalAddress && (config || data)) {
            ops.progressText(QStringLiteral("Probíhá teplý start %1").arg(ShownName(s.t.device(LocalAddress), s.zeb)));
            ops.sleep(5000);
        }
        if (config)
            report += prefix + QStringLiteral("Konfigurace") + QString(14, QLatin1Char('.'))
                      + LoadResultText(ops.loadFileIntoPanel(a, p.ssKonfigurace, WhatConfig), false);
        if (data)
            report += prefix + QStringLiteral("Data") + QString(19, QLatin1Char('.'))
                      + LoadResultText(ops.loadFileIntoPanel(a, p.ssData, WhatData), true);
    }
    ops.closeProgress();
    // Counts checked lines, not files; none at all also takes the singular heading.
    const QString heading = count <= 1 ? QStringLiteral("Nahrávání panelu ukončeno.") : QStringLiteral("Nahrávání panelů ukončeno.");
    return heading + QStringLiteral("\r\n") + QString(47, QLatin1Char('-')) + report;
}

QString RunErase(const LoaderState& s, const EraseLines& l, LoadOps& ops)
{
    for (int k = 1; k <= l.n; ++k) {
        const EraseLine& line = l.line[k];
        if (!line.checked || line.row < 1 || line.row > RowCount)
            continue;
        // The closing text is the same whether the run finished or stopped here.
        if (ops.erasePanelFlash(s.t.row(line.row).Adresa, line.memory) != 0)
            break;
    }
    return QStringLiteral("Mazání panelů ukončeno");
}

QString AnnouncerVariant(const QString& verze)
{
    return verze == QLatin1String("1") ? QStringLiteral("Intel") : QStringLiteral("AMD");
}

std::optional<QChar> ProgramVariantChar(const QByteArray& firstLine)
{
    if (firstLine.size() < 29)
        return std::nullopt;
    // Indexes 27 and 28 are why 29 characters are needed. "32" gives 3 * 16 + 2 = 50, the
    // character "2".
    const int hi = HexDigit(QChar::fromLatin1(firstLine[27]));
    const int lo = HexDigit(QChar::fromLatin1(firstLine[28]));
    if (hi < 0 || lo < 0)
        return std::nullopt;
    return QChar::fromLatin1(static_cast<char>(hi * 16 + lo));
}

QString AnnouncerProgramMismatch(const QString& verze, const QByteArray& firstLine)
{
    const std::optional<QChar> c = ProgramVariantChar(firstLine);
    // An unreadable first line is refused as well and shown as "?".
    if (c && QString(*c) == verze)
        return {};
    return QStringLiteral("Nesouhlasí verze programu\r\nEPROM: ") + verze + QStringLiteral(" (") + AnnouncerVariant(verze)
           + QStringLiteral(")\r\nProgram: ") + (c ? QString(*c) : QStringLiteral("?"));
}

} // namespace kzloader
