/*
 * Sets up and empties the data of one panel, tests record keys and settles clashes between an
 * existing record and a new one. The constructor, ResetConfiguration, clearForOpen and newDatabase
 * each clear a different share of the same members, and the first three meet in
 * ResetConfiguration. The command flags in Config steer much of the rest: the display type, the
 * value boxes listened to and the way keys are shown in questions.
 */
#include "simulator/core/paneldatabase.h"

#include "simulator/core/strings.h"

#include <algorithm>

namespace kezo::kez {

namespace {

// True for empty text, so the callers check the length first.
bool digits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

// The aSL, aSZ, aSC and aSD flags play no part. No command at all gives DisplayLine, and zN alone
// gives DisplayLineDestinationStop.
uint8_t displayTypeFromCommands(const TIbisCommandSet& c)
{
    using C = OuterCommand;
    const bool line = c.any({C::l, C::lA, C::aL});
    const bool destination = c.any({C::z, C::zC, C::zI, C::zA, C::aA});
    const bool stop = c.any({C::zD, C::zN});
    if (!stop)
        return line && destination ? DisplayLineDestination : destination ? DisplayDestination : DisplayLine;
    return destination && !line ? DisplayDestinationStop : DisplayLineDestinationStop;
}

IbisListen ibisListen(const TIbisCommandSet& c)
{
    IbisListen l;
    l.l = c.on(OuterCommand::l);
    l.lA = c.on(OuterCommand::lA);
    l.z = c.on(OuterCommand::z);
    l.zC = c.on(OuterCommand::zC);
    l.zD = c.on(OuterCommand::zD);
    return l;
}

bool isLineKey(std::string_view key)
{
    return key.size() == 4 && key[0] == '0' && digits(key.substr(1));
}

bool isDestinationKey(std::string_view key, bool fourDigit)
{
    if (key.size() != 4)
        return false;
    // Digits and "X" may be mixed here, as in "12X4"; without fourDigit, "1234" fails for its
    // first digit.
    if (fourDigit)
        return std::all_of(key.begin(), key.end(), [](char c) { return c == 'X' || (c >= '0' && c <= '9'); });
    return key == kUnnumberedKey || isLineKey(key);
}

bool isStopKey(std::string_view key)
{
    return key.size() == 4 && digits(key);
}

const DeviceCodeTable& kezTbkTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const DeviceCodeTable table = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::Simulator);
    return table;
}

PanelDatabase::PanelDatabase(int address, int firmwareIndex, int height, int length) : Address(address)
{
    Config.setFirmwareIndex(std::clamp(firmwareIndex, 0, kFirmwareCount - 1));
    Config.PanelHeight = uint8_t(std::clamp(height, 1, kMaxPanelHeight));
    Config.PanelLength = uint16_t(std::clamp(length, 1, kMaxPanelLength));
    Config.LineWindow = Config.DestWindow = Config.StopWindow = FieldWindow{0, 0, 0, 0};
    KeyTable = DefaultKeyTable(PanelFamily::Outer);
    ResetConfiguration();
    // Must follow the reset, because the type is derived from the commands it leaves: only zN can
    // still be set.
    Config.DisplayType = displayTypeFromCommands(Config.IbisCommands);
}

void PanelDatabase::ResetConfiguration()
{
    // Saved first, since the next line replaces the whole command set.
    const bool zN = Config.on(OuterCommand::zN);
    Config.IbisCommands = TIbisCommandSet{};
    Config.set(OuterCommand::zN, zN);
    Config.Properties = 0xF1;
    // Only the names go; the codes and the strings themselves stay.
    CodeTable.Name.clear();
    FormatStrings.Name.clear();
    for (int r = 0; r < kAfdRows; ++r) {
        DatabaseAFC.Rows[size_t(r)] = kEmptyRow;
        DatabaseAFD.Rows[size_t(r)] = kEmptyRow;
    }
    IsNew = true;
}

// The old content is gone before anything is read, so a caller that may need it after a failed
// open must keep a copy.
void PanelDatabase::clearForOpen()
{
    Fonts.clear();
    KeyTable = DefaultKeyTable(PanelFamily::Outer);
    LINKY.clear();
    CILE.clear();
    ZASTAVKY.clear();
    ResetConfiguration();
}

void PanelDatabase::newDatabase()
{
    LINKY.clear();
    CILE.clear();
    ZASTAVKY.clear();
    CodeTable.Name.clear();
    FormatStrings.Name.clear();
    Config.DataVersion.clear();
    FileName.clear();
    // The commands and the display type stay stored, but IsNew makes the dialog show no type until
    // one is chosen.
    IsNew = true;
}

// Depends on the glyphs loaded at the time, so it has to run again after Fonts changes.
void PanelDatabase::chooseBlockFont()
{
    BlockFont = uint8_t(blockGlyphFont(Fonts));
}

// Converts in place, byte by byte; a second call would map text that is already mapped.
void PanelDatabase::MapString(std::string& text) const
{
    for (char& c : text)
        c = char(AnsiToPanelCode(uint8_t(c)));
}

bool ConfirmReplace(PanelDatabase& db, ItemKind kind, std::string_view key, bool ask, OverwriteSession& session)
{
    ItemList& list = db.list(kind);
    const int index = list.find(key);
    if (index < 0)
        return true;
    // Without `ask` the existing record wins and the list is left alone.
    if (!ask)
        return false;
    const int question = kind == ItemKind::Lines ? 406 : kind == ItemKind::Destinations ? 403 : 405;
    const bool shortKey =
        kind == ItemKind::Lines || (kind == ItemKind::Destinations && db.Config.on(OuterCommand::z));
    // Keys with three-digit numbers lose their first character in the question: line "0123" is
    // shown as "123". The empty test keeps substr(1) from throwing.
    const std::string_view shown = shortKey && !key.empty() ? key.substr(1) : key;
    if (!session.mayReplace(FormatMsg(question, shown)))
        return false;
    // Removed so that the caller can add the new record without a duplicate key; if it then adds
    // nothing, the old record is lost.
    list.remove(index);
    return true;
}

} // namespace kezo::kez
