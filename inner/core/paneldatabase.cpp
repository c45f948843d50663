/*
 * Gives the panel database its starting values, answers queries on it, fills it from font data,
 * and compares and copies it. Most fields are public and changed directly; the methods here serve
 * where something else must follow, such as SupplementaryHighest after a text is stored. Reading
 * fonts changes Fonts and KeyTable together and reports through the ProgressHost. sameDatabase and
 * copyDocument name the stored fields one by one, so a new stored field has to be added to both.
 */
#include "inner/core/paneldatabase.h"

#include "common/core/bytes.h"
#include "common/core/fontfile.h"
#include "inner/core/strings.h"

#include <QFile>
#include <QString>

#include <algorithm>

namespace kezo::inner {

namespace {

// Font and spacing for rows 0 to 7 of AutoformatTable, from font 3 with spacing 2 down to font 0
// with spacing 1; SetDefaults gives the remaining rows 255, 255.
constexpr uint8_t kDefaultAutoformat[8][2] = {{3, 2}, {3, 1}, {2, 2}, {2, 1}, {1, 2}, {1, 1}, {0, 2}, {0, 1}};

} // namespace

int ibisCommandIndex(std::string_view name)
{
    for (int i = 0; i < kIbisCommandCount; ++i)
        if (kIbisCommandNames[size_t(i)] == name)
            return i;
    return -1;
}

std::string_view ibisCommandOfInfoCode(int infoCode)
{
    // The empty entry at 0 lets the information code serve as the index: 6 gives "zC".
    static constexpr std::string_view names[] = {"", "l", "z", "x", "xA", "xB", "zC", "zD",
                                                 "v", "zI", "zM", "zN", "aA", "u", "e"};
    return infoCode >= 1 && infoCode <= 14 ? names[infoCode] : std::string_view();
}

PanelDatabase::PanelDatabase() : TbkTable(DefaultTbkTable())
{
    // InitWindows takes its last column and top row from PanelLength and PanelHeight, so
    // SetDefaults goes first.
    SetDefaults();
    StepEntered = 0;
    StepHold = 0;
    InitWindows();
    ClearCycles();
    RepaintRequested = 1;
}

// Fonts, KeyTable, cycles, supplementary texts and item lists keep their contents, and Windows is
// not resized to the new dimensions; that is left to InitWindows.
void PanelDatabase::SetDefaults()
{
    PanelType = 1;
    PreviewMode = 0;
    FwVersion = 2;
    PanelHeight = 8;
    PanelLength = 135;
    LineWindow = {0, 7, 0, 20};
    DestWindow = {0, 7, 24, 134};
    StopWindow = {0, 7, 0, 134};
    MimWindow = {0, 7, 0, 134};
    IbisCommands.fill(0);
    for (IbisCommand c : {Ibis_l, Ibis_z, Ibis_u, Ibis_e, Ibis_x, Ibis_a, Ibis_aV})
        IbisCommands[size_t(c)] = 1;
    // tariffNumbers returns the low two bits: 0xF1 & 3 = 1.
    TariffDigits = 0xF1;
    DefaultFont = 3;
    DefaultSpacing = 1;
    Interval = 10;
    CycleDelay = 1;
    for (size_t r = 0; r < AutoformatTable.size(); ++r)
        AutoformatTable[r] = r < 8 ? std::array<uint8_t, 3>{kDefaultAutoformat[r][0], kDefaultAutoformat[r][1], 0}
                                   : std::array<uint8_t, 3>{255, 255, 0};
    CodeTable.Name.clear();
    FormatStrings.Name.clear();
    for (auto& t : IbisTexts)
        t.clear();
}

void PanelDatabase::ResetFonts(bool defaultKeys)
{
    Fonts.clear();
    if (defaultKeys)
        KeyTable = DefaultKeyTable(PanelFamily::Inner);
    else
        KeyTable.fill(0);
}

void PanelDatabase::ClearCycles()
{
    for (auto& cycle : Cycles)
        for (auto& side : cycle)
            for (CycleHalf& h : side)
                h = CycleHalf{};
}

void PanelDatabase::InitWindows()
{
    // The max keeps a length or height of 0 from wrapping round to 255 in uint8_t. The defaults
    // give last = 135 - 1 = 134 and top = 8 - 1 = 7.
    const uint8_t last = uint8_t(std::max(1, int(PanelLength)) - 1);
    const uint8_t top = uint8_t(std::max(1, int(PanelHeight)) - 1);
    for (int k = 1; k <= 7; ++k) {
        DisplayWindow& w = Windows[size_t(k)];
        // The full reset drops the window's old text, position and page, and leaves 0 in the edges
        // that are not set further down, such as Right of WinCycleLeft.
        w = DisplayWindow{};
        w.Kind = uint8_t(k);
        w.Top = top;
        w.Bottom = 0;
    }
    Windows[WinLine].Left = 0;
    Windows[WinLine].Right = 20;
    Windows[WinDestination].Left = 24;
    Windows[WinDestination].Right = last;
    Windows[WinDestination].Top = 0; // set when a destination is shown
    for (int k : {WinStop, WinZoneTime, WinMim}) {
        Windows[size_t(k)].Left = 0;
        Windows[size_t(k)].Right = last;
    }
    Windows[WinCycleLeft].Left = 0;
    Windows[WinCycleRight].Right = last;
    for (int k : {WinLine, WinDestination, WinStop})
        Windows[size_t(k)].Delay = 0;
    for (DisplayWindow& w : PrintWindows)
        w = DisplayWindow{};
}

ItemList& PanelDatabase::list(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return LINKY;
    case ItemKind::Destinations: return CILE;
    case ItemKind::Stops: return ZASTAVKY;
    case ItemKind::Mim: break;
    }
    return MIM;
}

const ItemList& PanelDatabase::list(ItemKind kind) const
{
    // Casting const away is harmless because the other overload picks a member and writes nothing;
    // the result is const again.
    return const_cast<PanelDatabase*>(this)->list(kind);
}

bool PanelDatabase::ibisEnabled(std::string_view name) const
{
    const int i = ibisCommandIndex(name);
    return i >= 0 && IbisCommands[size_t(i)] != 0;
}

bool PanelDatabase::fontHasGlyphs(int font) const { return Fonts.fontHasGlyphs(font); }

bool PanelDatabase::hasGlyphs() const { return Fonts.hasGlyphs(); }

void PanelDatabase::setSupplementaryText(int number, std::string text)
{
    if (number < 1 || number > kSupplementaryMax)
        return;
    SupplementaryTexts[size_t(number)] = std::move(text);
    // The stored slot is tested and not `text`, which has been moved from.
    if (!SupplementaryTexts[size_t(number)].empty()) {
        SupplementaryHighest = std::max<uint8_t>(SupplementaryHighest, uint8_t(number));
    } else if (number == SupplementaryHighest) {
        // Clearing the highest text means searching downwards for the next one in use: with 3 and
        // 7 stored, clearing 7 passes 6, 5 and 4 and gives 3. With none left the result is 0.
        // Clearing a lower number does not change the highest.
        int n = number;
        while (n > 0 && SupplementaryTexts[size_t(n)].empty())
            --n;
        SupplementaryHighest = uint8_t(n);
    }
}

void PanelDatabase::clearSupplementaryTexts()
{
    for (auto& t : SupplementaryTexts)
        t.clear();
    SupplementaryHighest = 0;
}

uint8_t PanelDatabase::AnsiToPanelCode(uint8_t ch) const
{
    return ansiToKey(KeyTable, ch);
}

uint8_t PanelDatabase::PanelCodeToAnsi(uint8_t code) const
{
    return keyToAnsi(KeyTable, code);
}

// Works in place, one byte for one. A second call on the same string would treat its panel codes
// as Windows characters.
void PanelDatabase::MapString(std::string& text) const
{
    for (char& c : text)
        c = char(AnsiToPanelCode(uint8_t(c)));
}

namespace {

// The options point to keys and refer to host, so both must outlive the read; the callers here use
// the options within a single call.
FontReadOptions fontReadOptions(CodeMap& keys, ProgressHost& host)
{
    FontReadOptions o;
    o.keys = &keys;
    o.progress = [&host](uint64_t pos, uint64_t size) { host.setProgress(progressPosition(pos, size)); };
    o.stop = [&host] { return host.StopImport; };
    return o;
}

} // namespace

bool PanelDatabase::ReadFontFile(const std::string& fileName, ProgressHost& host, Asker* asker)
{
    // Cleared first, because o.stop passes StopImport on, and a stop left over from an earlier
    // read would reach this one.
    host.StopImport = false;
    host.showProgress(resText(280));
    const FontReadResult r = readFontFile(fileName, Fonts, fontReadOptions(KeyTable, host));
    host.hideProgress();
    int message = 0;
    switch (r.status) {
    case FontReadStatus::CannotOpen: message = 461; break;
    case FontReadStatus::TooLarge: message = 455; break;
    case FontReadStatus::Truncated: message = 415; break;
    case FontReadStatus::BadFontByte: message = 454; break;
    default: break;
    }
    // Skipped glyphs do not affect the return value. Their warning comes before any error, so a
    // file can bring up both.
    if (asker && !r.skippedCodes.empty())
        asker->warn(skippedGlyphsMessage(resText(kTextSkippedGlyphs), r.skippedCodes, fileName));
    if (message && asker)
        asker->error(message == 415 || message == 454 ? resText(message) : FormatMsg(message, fileName));
    return r.status != FontReadStatus::CannotOpen;
}

bool PanelDatabase::readFontBytes(std::string_view bytes, ProgressHost& host)
{
    host.StopImport = false;
    host.showProgress(resText(280));
    // The kezo:: is needed because the member of the same name hides the free function. The result
    // is r.ok(), a stricter answer than that of ReadFontFile, which is false for CannotOpen alone.
    const FontReadResult r = kezo::readFontBytes(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), Fonts, fontReadOptions(KeyTable, host));
    host.hideProgress();
    return r.ok();
}

// PreviewMode is not compared although copyDocument copies it, so switching the preview does not
// make two databases differ.
bool sameDatabase(const PanelDatabase& a, const PanelDatabase& b)
{
    return a.PanelType == b.PanelType && a.FwVersion == b.FwVersion && a.PanelHeight == b.PanelHeight &&
           a.PanelLength == b.PanelLength && a.LineWindow == b.LineWindow && a.DestWindow == b.DestWindow &&
           a.StopWindow == b.StopWindow && a.MimWindow == b.MimWindow && a.IbisCommands == b.IbisCommands &&
           a.TariffDigits == b.TariffDigits && a.DefaultFont == b.DefaultFont &&
           a.DefaultSpacing == b.DefaultSpacing && a.Interval == b.Interval && a.CycleDelay == b.CycleDelay &&
           a.DataVersion == b.DataVersion && a.Fonts == b.Fonts && a.KeyTable == b.KeyTable &&
           a.AutoformatTable == b.AutoformatTable && a.CodeTable == b.CodeTable &&
           a.FormatStrings == b.FormatStrings && a.Cycles == b.Cycles &&
           a.SupplementaryTexts == b.SupplementaryTexts && a.SupplementaryHighest == b.SupplementaryHighest &&
           a.IbisTexts == b.IbisTexts && a.LINKY == b.LINKY && a.CILE == b.CILE && a.ZASTAVKY == b.ZASTAVKY &&
           a.MIM == b.MIM;
}

// The item lists come last, so when their assignment tells the pickers, the configuration, fonts
// and key table of `from` are already in place.
void copyDocument(PanelDatabase& to, const PanelDatabase& from)
{
    to.PanelType = from.PanelType;
    to.PreviewMode = from.PreviewMode;
    to.FwVersion = from.FwVersion;
    to.PanelHeight = from.PanelHeight;
    to.PanelLength = from.PanelLength;
    to.LineWindow = from.LineWindow;
    to.DestWindow = from.DestWindow;
    to.StopWindow = from.StopWindow;
    to.MimWindow = from.MimWindow;
    to.IbisCommands = from.IbisCommands;
    to.TariffDigits = from.TariffDigits;
    to.DefaultFont = from.DefaultFont;
    to.DefaultSpacing = from.DefaultSpacing;
    to.Interval = from.Interval;
    to.CycleDelay = from.CycleDelay;
    to.DataVersion = from.DataVersion;
    to.Fonts = from.Fonts;
    to.KeyTable = from.KeyTable;
    to.AutoformatTable = from.AutoformatTable;
    to.CodeTable = from.CodeTable;
    to.FormatStrings = from.FormatStrings;
    to.Cycles = from.Cycles;
    to.SupplementaryTexts = from.SupplementaryTexts;
    to.SupplementaryHighest = from.SupplementaryHighest;
    to.IbisTexts = from.IbisTexts;
    // list assignments tell the pickers
    to.LINKY = from.LINKY;
    to.CILE = from.CILE;
    to.ZASTAVKY = from.ZASTAVKY;
    to.MIM = from.MIM;
}

} // namespace kezo::inner
