/*
 * Carries a panel's configuration from the database into the dialog's working copy, keeps the
 * ticked commands consistent while it is edited, and writes checked values back. The path is
 * fromPanel, load, the change and click methods, apply, then toPanel, and of these only toPanel
 * alters the database. Panel type, firmware item and the `checked` array are the shared state from
 * which the enabling rules are worked out on each call. The free functions at the end derive the
 * preview mode and the first column from a KonfValues and turn file errors into messages.
 */
#include "inner/core/konf.h"

#include <algorithm>

namespace kezo::inner {

KonfValues KonfValues::fromPanel(const PanelDatabase& db)
{
    KonfValues v;
    v.panelType = db.PanelType;
    v.fwVersion = db.FwVersion;
    v.panelLength = db.PanelLength;
    v.dataVersion = db.DataVersion;
    v.defaultFont = db.DefaultFont;
    v.defaultSpacing = db.DefaultSpacing;
    v.interval = db.Interval;
    v.commands = db.IbisCommands;
    v.tariffDigits = db.TariffDigits;
    v.cycleDelay = db.CycleDelay;
    v.codeTable = db.CodeTable.Codes;
    v.codeTableName = db.CodeTable.Name;
    v.formatStrings = db.FormatStrings.Strings;
    v.formatStringsName = db.FormatStrings.Name;
    return v;
}

// The database holds most numbers in one byte, so the casts keep only the low eight bits. Values
// that went through KonfModel::apply have length, font and spacing already within bounds.
void KonfValues::toPanel(PanelDatabase& db) const
{
    db.PanelType = uint8_t(panelType);
    db.FwVersion = uint8_t(fwVersion);
    db.PanelLength = uint8_t(panelLength);
    db.DataVersion = dataVersion.substr(0, kDataVersionMax);
    db.DefaultFont = uint8_t(defaultFont);
    db.DefaultSpacing = uint8_t(defaultSpacing);
    // Capped rather than wrapped: 300 becomes 255, where the bare cast would give 44.
    db.Interval = uint8_t(std::min(interval, 255));
    db.IbisCommands = commands;
    db.TariffDigits = tariffDigits;
    db.CycleDelay = uint8_t(cycleDelay);
    db.CodeTable.Codes = codeTable;
    db.CodeTable.Name = codeTableName.substr(0, kNameMax);
    db.FormatStrings.Strings = formatStrings;
    db.FormatStrings.Name = formatStringsName.substr(0, kNameMax);
}

KonfModel::KonfModel()
{
    for (auto& s : strings)
        s.clear();
}

void KonfModel::load(const KonfValues& v)
{
    // The firmware item must be set before the panel type, because panelTypeCount() reads it: with
    // item 0 a stored type 2 is clamped to 1.
    fwItem = std::clamp(v.fwVersion - 1, 0, 5);
    panelType = std::clamp(v.panelType, 0, panelTypeCount() - 1);
    length = std::to_string(v.panelLength);
    version = v.dataVersion.substr(0, 16);
    font = std::to_string(v.defaultFont);
    spacing = std::to_string(v.defaultSpacing);
    // The interval is edited in steps of 5, rounded down. A stored 12 gives step 2, which apply()
    // writes back as 10; a stored 0 gives step 1, so 5.
    takt = std::clamp(v.interval / 5, 1, 50);
    for (int i = 0; i < kIbisCommandCount; ++i)
        checked[i] = v.commands[i] != 0;
    checked[Ibis_a] = true;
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

// Brings the ticks to a default set but keeps the user's choice within the pairs l/lA and z/zC.
// Only a pair with neither box ticked gets its first command. Commands not named here, such as u
// and e, stay as they are.
void KonfModel::resetCommands(bool xcOn)
{
    if (!checked[Ibis_l] && !checked[Ibis_lA])
        checked[Ibis_l] = true;
    if (!checked[Ibis_z] && !checked[Ibis_zC])
        checked[Ibis_z] = true;
    for (int c : {Ibis_zI, Ibis_aA, Ibis_v, Ibis_zD, Ibis_xB, Ibis_zN, Ibis_xA, Ibis_zM})
        checked[c] = false;
    checked[Ibis_x] = checked[Ibis_a] = checked[Ibis_aV] = true;
    checked[Ibis_xC] = xcOn;
}

// The clamp lets type 2 through only with firmware item 1 or higher, so the default branch can
// tick xC without testing the firmware.
void KonfModel::changePanelType(int type)
{
    panelType = std::clamp(type, 0, panelTypeCount() - 1);
    switch (panelType) {
    case 0:
        // -1 means no tariff choice; apply() stores it as 0 in the two low bits.
        tariffItem = -1;
        checked.fill(false);
        for (int c : {Ibis_z, Ibis_aA, Ibis_zI, Ibis_x, Ibis_v, Ibis_a, Ibis_aV})
            checked[c] = true;
        break;
    case 1:
        tariffItem = 0;
        if (firmware2()) {
            resetCommands(false);
        } else {
            checked[Ibis_l] = checked[Ibis_z] = checked[Ibis_x] = true;
            checked[Ibis_aA] = checked[Ibis_zI] = checked[Ibis_v] = false;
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
    checked[Ibis_aV] = true;
    if (!firmware2()) {
        for (int c : {Ibis_lA, Ibis_zC, Ibis_xC, Ibis_zD, Ibis_xB, Ibis_zN, Ibis_xA, Ibis_zM})
            checked[c] = false;
        // Type 2 does not exist for firmware item 0, so the selection drops to the highest type
        // panelTypeCount() still allows.
        if (panelType == 2)
            panelType = 1;
    } else if (panelType == 2) {
        checked[Ibis_xC] = true;
    }
}

KonfMsg KonfModel::clickCommand(int cmd, bool on, bool hasFourDigitDestination)
{
    if (cmd < 0 || cmd >= kIbisCommandCount || !commandEnabled(cmd))
        return {};
    if (cmd == Ibis_a)
        return {}; // always ticked
    // The box is set first and taken back below if refused. Unticking never touches the partner,
    // so both boxes of a pair may end up empty.
    checked[cmd] = on;
    if (!on)
        return {};
    switch (cmd) {
    case Ibis_l: checked[Ibis_lA] = false; break;
    case Ibis_lA: checked[Ibis_l] = false; break;
    case Ibis_z:
        if (hasFourDigitDestination) {
            // zC is left alone on refusal, so the destinations keep their four-digit numbering if
            // it was ticked.
            checked[Ibis_z] = false;
            return {427, {}, {}};
        }
        checked[Ibis_zC] = false;
        break;
    case Ibis_zC: checked[Ibis_z] = false; break;
    default: break;
    }
    return {};
}

// The firmware rule comes first, then the type 0 rule; xC alone also needs type 2.
bool KonfModel::commandEnabled(int cmd) const
{
    if (cmd == Ibis_a)
        return false; // ticked and greyed
    if (!firmware2()) {
        switch (cmd) {
        case Ibis_lA: case Ibis_zC: case Ibis_xC: case Ibis_zD: case Ibis_xB: case Ibis_zN: case Ibis_xA: case Ibis_zM: return false;
        default: break;
        }
    }
    if (panelType == 0) {
        switch (cmd) {
        case Ibis_l: case Ibis_lA: case Ibis_u: case Ibis_e: case Ibis_xC: case Ibis_zD: case Ibis_xB: case Ibis_zN: case Ibis_zM:
        case Ibis_xA: return false;
        default: return true;
        }
    }
    if (cmd == Ibis_xC)
        return panelType == 2 && firmware2();
    return true;
}

// Type and firmware are tested besides the tick because load() takes over stored commands without
// asking commandEnabled().
bool KonfModel::formatStringsEnabled() const { return checked[Ibis_lA] && panelType != 0 && firmware2(); }

bool KonfModel::codeTableEnabled() const
{
    return checked[Ibis_v] || checked[Ibis_zI] || checked[Ibis_zN] || checked[Ibis_zM] || checked[Ibis_aA];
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
            // Any other character, a minus sign or blank included, makes the value -1, below the
            // minimum of 0 or 1 that apply() passes, so it ends in message 430.
            value = -1;
            break;
        }
        // The cap stops a long row of digits from overflowing and still exceeds the maximums used
        // here. "136" against 1 to 135 gives the suffix " <1,135>".
        value = std::min(value * 10 + (ch - '0'), 100000L);
    }
    if (value < min || value > max)
        return {430, {}, " <" + std::to_string(min) + "," + std::to_string(max) + ">"};
    return {};
}

// Every check runs before the first assignment, so a refused call leaves `v` as it was. The
// std::stoi calls rely on these checks: the texts are then non-empty, all digits and small.
KonfMsg KonfModel::apply(KonfValues& v, const std::string& destinationAbove999) const
{
    if (auto m = checkNumber(length, 1, 135); m.any())
        return m;
    if (auto m = checkNumber(font, 0, 15); m.any())
        return m;
    if (auto m = checkNumber(spacing, 0, 15); m.any())
        return m;
    if (length != "135" && panelType == 2)
        return {462, {}, {}};
    // without "zC" the destinations are numbered, written and read with three digits: 1234 would become 234
    if (!checked[Ibis_zC] && !destinationAbove999.empty())
        return {427, {}, "\r[" + destinationAbove999 + "]"};
    v.panelType = panelType;
    v.fwVersion = fwItem + 1;
    v.panelLength = std::stoi(length);
    v.dataVersion = version.substr(0, 16);
    for (int i = 0; i < kIbisCommandCount; ++i)
        v.commands[i] = checked[i] ? 1 : 0;
    v.commands[Ibis_a] = 1;
    // Replaces just the two low bits: 0xF1 with item 1 becomes 0xF0 | 2 = 0xF2, and with item -1
    // it becomes 0xF0.
    v.tariffDigits = uint8_t((v.tariffDigits & ~3) | ((tariffItem + 1) & 3));
    v.defaultFont = std::stoi(font);
    v.defaultSpacing = std::stoi(spacing);
    v.interval = takt * 5;
    v.codeTable = codeTable;
    // Drops the leading blank of the label, then cuts the name to 32 characters.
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
    // An all-zero table counts as no table: its label stays empty whatever the name, which also
    // turns codeTableMenus() off.
    codeLabel = any ? " " + name : std::string();
}

void KonfModel::clearFormatStrings()
{
    stringsLabel.clear();
    // String 0 is not part of the loaded set, so the loop starts at 1.
    for (int i = 1; i < 10; ++i)
        strings[i].clear();
}

void KonfModel::setFormatStrings(const FormatStringSet& s, const std::string& name)
{
    for (int i = 1; i < 10; ++i)
        strings[i] = s[i];
    // String 0 is skipped here too; if it alone has text, the label stays empty.
    const bool any = std::any_of(strings.begin() + 1, strings.end(), [](const std::string& x) { return !x.empty(); });
    stringsLabel = any ? " " + name : std::string();
}

bool cyclePreviewFor(const KonfValues& v) { return v.panelType == 2 && v.commands[Ibis_xC]; }

// Mode 3 belongs to the cycle preview alone. Otherwise z or zC forces 0, then x forces 2, and with
// none of them the current mode stays, except that 3 falls back to 0.
int previewModeFor(const KonfValues& v, int currentMode)
{
    int mode = currentMode;
    if (cyclePreviewFor(v)) {
        mode = 3;
    } else {
        if (v.commands[Ibis_z] || v.commands[Ibis_zC])
            mode = 0;
        else if (v.commands[Ibis_x])
            mode = 2;
        else if (mode == 3)
            mode = 0;
    }
    // Mode 1 needs e or u. It can survive to this point only when z, zC and x are all off.
    if (mode == 1 && !v.commands[Ibis_e] && !v.commands[Ibis_u])
        mode = 0;
    return mode;
}

// Type 1 gives 24 whatever its commands; type 2 gives 24 with xC and 0 without.
int destFirstColumnFor(const KonfValues& v)
{
    if (v.panelType == 0)
        return 0;
    if (v.panelType == 2 && !v.commands[Ibis_xC])
        return 0;
    return 24;
}

// Only the missing, cannot-open and too-large messages carry the path; a wrong size and a short
// file share 428. The result for None has id 0, so any() is false.
KonfMsg konfFileMsg(ConfigFileError error, const QString& path)
{
    switch (error) {
    case ConfigFileError::None: return {};
    case ConfigFileError::Missing: return {420, path.toStdString(), {}};
    case ConfigFileError::CannotOpen: return {461, path.toStdString(), {}};
    case ConfigFileError::WrongSize:
    case ConfigFileError::TooShort: return {428, {}, {}};
    case ConfigFileError::BadRecord: return {451, {}, {}};
    case ConfigFileError::TooLarge: return {455, path.toStdString(), {}};
    }
    return {};
}

} // namespace kezo::inner
