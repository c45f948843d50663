#include "inner/core/paneldatabase.h"

#include "common/core/bytes.h"
#include "common/core/fontfile.h"
#include "inner/core/strings.h"

#include <QFile>
#include <QString>

#include <algorithm>

namespace kezo::inner {

namespace {

// Windows-1250 character, then its KZ100 code; every other character 128-255 has 0x40.
constexpr uint8_t kTbkPairs[][2] = {
    {0x8A, 0x9B}, {0x8D, 0x86}, {0x8E, 0x92}, {0x9A, 0xA8}, {0x9D, 0x9F}, {0x9E, 0x91}, {0xA7, 0xAD}, {0xB5, 0xE6},
    {0xBC, 0x9C}, {0xBE, 0x8C}, {0xC0, 0xAB}, {0xC1, 0x8F}, {0xC4, 0x8E}, {0xC5, 0x8A}, {0xC8, 0x80}, {0xC9, 0x90},
    {0xCC, 0x89}, {0xCD, 0x8B}, {0xCF, 0x85}, {0xD2, 0xA5}, {0xD3, 0x95}, {0xD4, 0xA7}, {0xD6, 0x99}, {0xD8, 0x9E},
    {0xD9, 0xA6}, {0xDA, 0x97}, {0xDC, 0x9A}, {0xDD, 0x9D}, {0xDF, 0xE1}, {0xE0, 0xAA}, {0xE1, 0xA0}, {0xE4, 0x84},
    {0xE5, 0x8D}, {0xE8, 0x87}, {0xE9, 0x82}, {0xEC, 0x88}, {0xED, 0xA1}, {0xEF, 0x83}, {0xF2, 0xA4}, {0xF3, 0xA2},
    {0xF4, 0x93}, {0xF6, 0x94}, {0xF8, 0xA9}, {0xF9, 0x96}, {0xFA, 0xA3}, {0xFC, 0x81}, {0xFD, 0x98}, {0xFF, 0xF9},
};

// Panel code, then its Windows-1250 character; every other code 128-255 gives 0xA0.
constexpr uint8_t kCodeMapPairs[][2] = {
    {0x80, 0xC8}, {0x81, 0xFC}, {0x82, 0xE9}, {0x83, 0xEF}, {0x84, 0xE4}, {0x85, 0xCF}, {0x86, 0x8D}, {0x87, 0xE8},
    {0x88, 0xEC}, {0x89, 0xCC}, {0x8A, 0xC5}, {0x8B, 0xCD}, {0x8C, 0xBE}, {0x8D, 0xE5}, {0x8E, 0xC4}, {0x8F, 0xC1},
    {0x90, 0xC9}, {0x91, 0x9E}, {0x92, 0x8E}, {0x93, 0xF4}, {0x94, 0xF6}, {0x95, 0xD3}, {0x96, 0xF9}, {0x97, 0xDA},
    {0x98, 0xFD}, {0x99, 0xD6}, {0x9A, 0xDC}, {0x9B, 0x8A}, {0x9C, 0xBC}, {0x9D, 0xDD}, {0x9E, 0xD8}, {0x9F, 0x9D},
    {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3}, {0xA3, 0xFA}, {0xA4, 0xF2}, {0xA5, 0xD2}, {0xA6, 0xD9}, {0xA7, 0xD4},
    {0xA8, 0x9A}, {0xA9, 0xF8}, {0xAA, 0xE0}, {0xAB, 0xC0}, {0xAD, 0xA7}, {0xAE, 0xAB}, {0xAF, 0xBB}, {0xC4, 0x97},
    {0xE6, 0xB5}, {0xF6, 0xF7}, {0xF9, 0xFF},
};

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
    static constexpr std::string_view names[] = {"", "l", "z", "x", "xA", "xB", "zC", "zD",
                                                 "v", "zI", "zM", "zN", "aA", "u", "e"};
    return infoCode >= 1 && infoCode <= 14 ? names[infoCode] : std::string_view();
}

const DeviceCodeTable& DefaultTbkTable()
{
    static const DeviceCodeTable table = [] {
        DeviceCodeTable t;
        for (const auto& p : kTbkPairs)
            t.codes()[p[0] - 0x80] = p[1];
        return t;
    }();
    return table;
}

const std::array<uint8_t, 128>& DefaultCodeMap()
{
    static const std::array<uint8_t, 128> map = [] {
        std::array<uint8_t, 128> m;
        m.fill(0xA0);
        for (const auto& p : kCodeMapPairs)
            m[p[0] - 0x80] = p[1];
        return m;
    }();
    return map;
}

const CodeMap& DefaultKeyTable()
{
    static const CodeMap keys = [] {
        CodeMap k{};
        for (int c = 33; c <= 127; ++c)
            k[size_t(c)] = c == 0x40 ? 0 : uint8_t(c);
        for (int c = 128; c <= 169; ++c)
            k[size_t(c)] = DefaultCodeMap()[size_t(c - 128)];
        return k;
    }();
    return keys;
}

uint8_t DefaultCodeToAnsi(uint8_t code)
{
    return code < 0x80 ? code : DefaultCodeMap()[code - 0x80];
}

PanelDatabase::PanelDatabase() : TbkTable(DefaultTbkTable())
{
    SetDefaults();
    StepEntered = 0;
    StepHold = 0;
    InitWindows();
    ClearCycles();
    RepaintRequested = 1;
}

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
        KeyTable = DefaultKeyTable();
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
    const uint8_t last = uint8_t(std::max(1, int(PanelLength)) - 1);
    const uint8_t top = uint8_t(std::max(1, int(PanelHeight)) - 1);
    for (int k = 1; k <= 7; ++k) {
        DisplayWindow& w = Windows[size_t(k)];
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
    if (!SupplementaryTexts[size_t(number)].empty()) {
        SupplementaryHighest = std::max<uint8_t>(SupplementaryHighest, uint8_t(number));
    } else if (number == SupplementaryHighest) {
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
    if (ch != 0)
        for (int c = 32; c <= 255; ++c)
            if (KeyTable[size_t(c)] == ch)
                return uint8_t(c);
    return ch >= 128 ? 32 : ch;
}

uint8_t PanelDatabase::PanelCodeToAnsi(uint8_t code) const
{
    if (KeyTable[code] != 0)
        return KeyTable[code];
    return code >= 128 ? 0x40 : code;
}

void PanelDatabase::MapString(std::string& text) const
{
    for (char& c : text)
        c = char(AnsiToPanelCode(uint8_t(c)));
}

namespace {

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
    if (message && asker)
        asker->error(message == 415 || message == 454 ? resText(message) : FormatMsg(message, fileName));
    return r.status != FontReadStatus::CannotOpen;
}

bool PanelDatabase::readFontBytes(std::string_view bytes, ProgressHost& host)
{
    host.StopImport = false;
    host.showProgress(resText(280));
    const FontReadResult r = kezo::readFontBytes(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), Fonts, fontReadOptions(KeyTable, host));
    host.hideProgress();
    return r.ok();
}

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
