/*
 * Connects the database to the shared outer-image reader and writer, and derives what an opened
 * image does not settle directly: display type, panel size and required firmware. Opening works on
 * a heap copy: the image is read, its configuration applied, the derived values computed, and only
 * then is the content moved to the caller's database. A failed or stopped read therefore leaves
 * that database as it was. Writing passes the database on with this program's profile and options.
 */
#include "outer/core/panelimage.h"

#include "outer/core/strings.h"

#include <algorithm>
#include <memory>

namespace kezo::outer {

// Built on first use and shared afterwards; callers get a reference to the one static object.
const OuterImageProfile& imageProfile()
{
    static const OuterImageProfile p = [] {
        OuterImageProfile v;
        v.strings = &strings();
        v.title = kAppTitle;
        v.version = kProgramVersion;
        v.lastBank = 5;
        v.stopsFirstWhenSmaller = true;
        v.stops24EveryW = true;
        v.stopsBeyondBank0Refused = false;
        v.kz110Warning = TxtKz110Warning;
        v.kz110StopsBank = TxtKz110StopsBank;
        v.kz110Memory = TxtKz110Memory;
        v.typeFollowsFirmware = false;
        v.banks = {0, 5, true};
        v.xOnlyAsUnnumbered = true;
        v.keepStopEquivalents = true;
        v.afdRows = kAfdRows;
        v.formatStringsError = TxtFormatStringsError;
        v.fontsError = 454;
        return v;
    }();
    return p;
}

OuterWriteOptions writeOptions(const PanelDatabase& db)
{
    OuterWriteOptions o;
    // The options point into `db` instead of copying the table, so they must not outlive it.
    o.tbk = &db.TbkTable;
    o.cutDestinationEquivalents = db.EquivalentsMode != 0;
    return o;
}

bool WritePanelImage(const PanelDatabase& db, const std::string& fileName, ImageContainer container, Asker& asker)
{
    return writeOuterImage(db, fileName, container, imageProfile(), writeOptions(db), asker);
}

// Turns the enabled commands into a display type and the outer edges of its windows into a panel
// size. The type uses wider command groups than the pickers: zI, zA or aA make a destination
// display without a destination picker, and zN makes a stop display without a stop picker.
DisplayDerivation deriveDisplay(const TOuterPanelConfig& c)
{
    using C = OuterCommand;
    // kA is a line command as in the configuration dialog.
    const bool line = c.IbisCommands.any({C::l, C::lA, C::aL, C::kA});
    const bool destination = c.IbisCommands.any({C::z, C::zC, C::zI, C::zA, C::aA});
    // Line counts 1 and destination 2, so both give 3. A stop command then replaces the sum:
    // destination alone becomes 4, anything else 5, even with neither line nor destination
    // commands.
    int s = (line ? 1 : 0) + (destination ? 2 : 0);
    if (c.IbisCommands.any({C::zD, C::zN}))
        s = s == 2 ? 4 : 5;
    const int lineTop = c.LineWindow[EdgeTop], destTop = c.DestWindow[EdgeTop], stopTop = c.StopWindow[EdgeTop];
    const int lineRight = c.LineWindow[EdgeRight], destRight = c.DestWindow[EdgeRight];
    const int stopRight = c.StopWindow[EdgeRight];
    DisplayDerivation d;
    d.linePicker = line;
    d.destinationPicker = c.IbisCommands.any({C::z, C::zC});
    d.stopPicker = c.on(C::zD);
    int right = 0, top = 18;
    switch (s) {
    // With no line, destination or stop command the panel is still treated as a line display.
    case 0:
    case 1:
        d.displayType = DisplayLine;
        d.destinationPicker = d.stopPicker = false;
        d.destinationSuspended = d.stopSuspended = true;
        right = lineRight;
        top = lineTop;
        break;
    case 2:
        d.displayType = DisplayDestination;
        d.linePicker = d.stopPicker = false;
        d.lineSuspended = d.stopSuspended = true;
        right = destRight;
        // A destination top of 28 does not count as a height: here it is replaced by 18, giving a
        // panel height of 19.
        top = destTop == 28 ? 18 : destTop;
        break;
    case 3:
        d.displayType = DisplayLineDestination;
        d.stopPicker = false;
        d.stopSuspended = true;
        right = std::max(lineRight, destRight);
        top = destTop > lineTop && destTop != 28 ? destTop : lineTop;
        break;
    case 4:
        d.displayType = DisplayDestinationStop;
        d.linePicker = false;
        d.lineSuspended = true;
        right = std::max(destRight, stopRight);
        top = destTop > stopTop && destTop != 28 ? destTop : stopTop;
        break;
    // Nothing is suspended here, and the pickers keep the values computed from the commands, so
    // the line picker can still be off.
    default:
        d.displayType = DisplayLineDestinationStop;
        right = std::max({lineRight, destRight, stopRight});
        top = lineTop > destTop && lineTop > stopTop ? lineTop : destTop > stopTop && destTop != 28 ? destTop : stopTop;
        break;
    }
    // The edges are inclusive and count from 0, so a right edge of 223 means a length of 224.
    d.panelLength = uint16_t(right + 1);
    d.panelHeight = uint8_t(top + 1);
    return d;
}

// The tests run from the oldest requirement to the newest and each match overwrites the previous
// one, so their order matters: zD together with ESC "o" in a record ends at Fw308, not Fw213. With
// no match the configured version stays.
uint8_t deriveFirmware(const PanelDatabase& db, const OuterConfigBuffer& part, uint32_t lastBank)
{
    using C = OuterCommand;
    // Looks for the byte pair in the entry data only, not in the key.
    auto listHas = [](const ItemList& list, std::string_view seq) {
        return std::any_of(list.entries().begin(), list.entries().end(),
                           [&](const std::string& e) { return entryData(e).find(seq) != std::string_view::npos; });
    };
    auto anyHas = [&](std::string_view seq) {
        return listHas(db.LINKY, seq) || listHas(db.CILE, seq) || listHas(db.ZASTAVKY, seq);
    };
    uint8_t fw = db.Config.FwVersion;
    if (db.Config.IbisCommands.any({C::zD, C::zN}))
        fw = Fw213;
    // The hex escape ends before "w" because that is no hex digit; a command letter from a to f
    // would need a split literal.
    if (listHas(db.CILE, "\x1Bw"))
        fw = Fw215;
    if (anyHas("\x1Bo") || anyHas("\x1Bx"))
        fw = Fw308;
    if (part[68] != 0 || lastBank > 1)
        fw = Fw308;
    if (db.Config.on(C::kA))
        fw = Fw318;
    return fw;
}

// Configuration, fonts, key table and program settings stay; of the code table only the name is
// cleared.
void clearDocument(PanelDatabase& db)
{
    db.LINKY.clear();
    db.CILE.clear();
    db.ZASTAVKY.clear();
    db.CodeTable.Name.clear();
    db.FormatStrings = PanelFormatStrings{};
    db.DatabaseAFC.clear();
    db.DatabaseAFD.clear();
}

bool openPanelDatabase(PanelDatabase& db, const std::string& fileName, bool binary, OuterImportEditors& editors,
                       ProgressHost& host, Asker& asker, DisplayDerivation* display)
{
    host.showProgress(resText(TxtDatabaseIn));
    // On the heap because the fonts are too large for the stack. Starting from a copy carries over
    // the program settings, such as the TbkTable used below.
    auto read = std::make_unique<PanelDatabase>(db);
    clearDocument(*read);
    read->ResetFonts(true);
    // An open never asks: the new lists start empty.
    StandardOuterImportEditors fresh(*read, imageProfile(), asker, host);
    OuterImageReader reader(*read, fresh, host, asker, imageProfile());
    if (!reader.ReadPanelImage(fileName, OuterSection::All, false, binary) || reader.damaged() || host.StopImport)
        return false;
    const OuterConfigBuffer& part = reader.configBuffer();
    TOuterPanelConfig& c = read->Config;
    // Must come before the derivations, which read the commands and windows from this
    // configuration.
    applyConfigPart(c, part, reader.imageType(), &read->TbkTable);
    read->FlagM = part[6] > 27;
    read->FlagF = part[78] != 0;
    // Column 223 still leaves the flag off; 224 sets it.
    read->FlagS = part[8] > 223;
    const DisplayDerivation d = deriveDisplay(c);
    c.DisplayType = d.displayType;
    c.PanelLength = d.panelLength;
    c.PanelHeight = d.panelHeight;
    c.FwVersion = deriveFirmware(*read, part, reader.lastBank());
    read->UpdateFieldCentres();
    read->UpdateBlockGlyphFont();
    // Runs only after a successful read, and before the lists are replaced.
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops})
        editors.beginImport(k);
    // The casts limit the assignment to the image's content, so the program settings in `db`
    // survive. Flags and derived values lie outside that base and are set one by one below.
    // CellSize is not among them, as it also depends on the main window's width.
    static_cast<OuterPanelContent&>(db) = static_cast<const OuterPanelContent&>(*read);
    db.FlagM = read->FlagM;
    db.FlagF = read->FlagF;
    db.FlagS = read->FlagS;
    db.UpdateFieldCentres();
    db.BlockGlyphFont = read->BlockGlyphFont;
    if (display)
        *display = d;
    return true;
}

} // namespace kezo::outer
