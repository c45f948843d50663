#pragma once
// The panel configuration dialog without its window: the working copy the dialog edits, its enabling rules,
// the checks of typed numbers, NASTAVIT, and the code-table (.kod) and format-string (.LA/.aL) files.
#include "common/core/configfiles.h"
#include "inner/core/paneldatabase.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <string>

namespace kezo::inner {

using CommandSet = std::array<uint8_t, kIbisCommandCount>;
using kezo::CodeTableBytes;
using kezo::FormatStringSet;
using kezo::kFormatStringFileLimit;

// The part of the panel database the dialog reads and NASTAVIT writes.
struct KonfValues {
    static KonfValues fromPanel(const PanelDatabase& db);
    // Writes the configuration back (NASTAVIT); windows, preview and pickers are the caller's.
    void toPanel(PanelDatabase& db) const;

    int panelType = 1;
    int fwVersion = 2; // 1 "1.xx" ... 6 "2.12"
    int panelLength = 135;
    std::string dataVersion;
    int defaultFont = 3;
    int defaultSpacing = 1;
    int interval = 10;
    CommandSet commands{};
    uint8_t tariffDigits = 0xF1;
    int cycleDelay = 1;
    CodeTableBytes codeTable{};
    std::string codeTableName;
    FormatStringSet formatStrings;
    std::string formatStringsName;
};

// A message of the string table by number, with its "$" argument and a text put after it.
struct KonfMsg {
    int id = 0;
    std::string arg;
    std::string suffix;
    bool any() const { return id != 0; }
};

class KonfModel {
public:
    KonfModel();

    // Loads the database's configuration into the dialog (activation, ZRUŠIT, new or opened document).
    void load(const KonfValues& v);

    // The user chose a panel type (index of the type list) or a firmware item (0 "1.xx" .. 5 "2.12").
    void changePanelType(int type);
    void changeFirmware(int item);
    // The user clicked a command box so that it shows `checked`. With "z", destinations numbered 1000 or more
    // refuse the change (message 427). Returns the message to show, if any.
    KonfMsg clickCommand(int cmd, bool checked, bool hasFourDigitDestination);

    // Checks a typed number: empty 429, outside min..max 430 with " <min,max>".
    static KonfMsg checkNumber(const std::string& text, int min, int max);

    // NASTAVIT: refuses with 462 (type 2 needs length 135) or a number message, and with 427 naming
    // `destinationAbove999` (the first destination numbered 1000 or more, empty when none) when the destinations
    // would be numbered with three digits; else writes the dialog's values over `v` (keeping the tariff byte's
    // high bits) and returns no message.
    KonfMsg apply(KonfValues& v, const std::string& destinationAbove999 = {}) const;

    // Code table and format strings of the dialog.
    void clearCodeTable();
    void setCodeTable(const CodeTableBytes& bytes, const std::string& name);
    void clearFormatStrings();
    void setFormatStrings(const FormatStringSet& strings, const std::string& name);

    // Derived enabling rules.
    bool commandEnabled(int cmd) const;
    bool formatStringsEnabled() const;
    bool codeTableEnabled() const;
    bool cycleDelayEnabled() const;
    bool tariffEnabled() const;
    int panelTypeCount() const { return fwItem == 0 ? 2 : 3; }
    bool codeTableMenus() const { return !codeLabel.empty(); }
    bool formatStringMenus() const { return !stringsLabel.empty(); }
    bool firmware2() const { return fwItem > 0; }

    // Controls' values (the window mirrors them).
    int panelType = 1;
    int fwItem = 1;
    std::string length = "135";
    std::string version;
    std::string font = "3";
    std::string spacing = "1";
    int takt = 2;          // UpDownTakt 1-50, interval = takt x 5
    int tariffItem = 0;    // -1 none
    int cycleDelay = 1;    // 1-255
    std::array<bool, kIbisCommandCount> checked{};
    CodeTableBytes codeTable{};
    std::string codeLabel;     // " " + name, or empty
    FormatStringSet strings;
    std::string stringsLabel;  // " " + name, or empty
    bool cancelled = false;
    int typeAtActivation = 1;

private:
    void resetCommands(bool xcOn);
};

// The interval text "%2.1f" of a takt step, with a decimal comma.
inline std::string taktText(int takt) { return intervalText(takt); }

// The preview mode after NASTAVIT and the destination window's first column, by panel type and commands.
int previewModeFor(const KonfValues& v, int currentMode);
int destFirstColumnFor(const KonfValues& v);
// The cycle preview is shown for type 2 panels that take "xC".
bool cyclePreviewFor(const KonfValues& v);

inline std::string tableName(const QString& fileName, const QDateTime& modified)
{
    return loadedTableName(fileName, modified);
}
inline QString nameFromLabel(const std::string& label) { return saveNameFromLabel(label); }

// File names of the save dialogs: the format strings' extension follows the firmware.
inline QString kodFileName(const QString& chosen) { return codeTableSaveName(chosen); }
inline QString formatStringFileName(const QString& chosen, bool firmware2)
{
    return formatStringSaveName(chosen, firmware2 ? FormatStringExt::aL : FormatStringExt::LA, false);
}

// A file error as the message gKEZO1 shows: 420 missing, 461 cannot open or write, 428 wrong size or too short,
// 451 bad record, 455 too large.
KonfMsg konfFileMsg(ConfigFileError error, const QString& path);

// .kod: exactly 128 bytes. `out` is untouched on error.
inline KonfMsg readKodFile(const QString& path, CodeTableBytes& out)
{
    return konfFileMsg(readCodeTableFile(path, out), path);
}
inline KonfMsg writeKodFile(const QString& path, const CodeTableBytes& table)
{
    return konfFileMsg(writeCodeTableFile(path, table), path);
}
// .LA/.aL: `out` is untouched on error; on success strings 1-9 are replaced and string 0 kept.
inline KonfMsg readFormatStringFile(const QString& path, FormatStringSet& out)
{
    return konfFileMsg(kezo::readFormatStrings(path, out), path);
}
inline KonfMsg writeFormatStringFile(const QString& path, const FormatStringSet& strings)
{
    return konfFileMsg(kezo::writeFormatStrings(path, strings), path);
}

} // namespace kezo::inner
