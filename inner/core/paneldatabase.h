#pragma once
// The one inner-panel database of a gKEZO1 run (the panel object FormPANEL): configuration, fonts, key table,
// display windows, code table, format strings, cycles, supplementary texts, IBIS texts, the four item record
// lists and the emulator state. A plain object: the windows, the image files and the emulator work on it directly.
// It is large (the fonts alone are 1 MB): keep it on the heap.
#include "common/core/asker.h"
#include "common/core/devicecodetable.h"
#include "common/core/fontset.h"
#include "common/core/glyph.h"
#include "common/core/panelcodes.h"
#include "common/core/itemlist.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::inner {

// Order of the 18 enable bytes of IbisCommands.
enum IbisCommand : int {
    Ibis_l, Ibis_lA, Ibis_z, Ibis_zC, Ibis_zI, Ibis_aA, Ibis_u, Ibis_e, Ibis_xC,
    Ibis_x, Ibis_v, Ibis_zD, Ibis_xB, Ibis_zN, Ibis_xA, Ibis_zM, Ibis_a, Ibis_aV,
};
inline constexpr int kIbisCommandCount = 18;
inline constexpr std::array<std::string_view, kIbisCommandCount> kIbisCommandNames = {
    "l", "lA", "z", "zC", "zI", "aA", "u", "e", "xC", "x", "v", "zD", "xB", "zN", "xA", "zM", "a", "aV"};
// Index of a command letter, -1 when unknown.
int ibisCommandIndex(std::string_view name);
// The command an information code 1-14 of a cycle half needs (empty for 0 and others).
std::string_view ibisCommandOfInfoCode(int infoCode);

// One half of one step of a display cycle (TCycleHalf).
struct CycleHalf {
    uint8_t Width = 0;               // columns from the half's edge; 0 = the half is not shown
    uint8_t SupplementaryText = 255; // 1-254, 0 none, 255 the half is not used
    uint8_t InfoCode = 0;            // 0-14
    uint8_t StartEffect = 0;         // 0-4
    uint8_t EndEffect = 4;           // 0-4
    uint8_t Duration = 0;            // ticks
    std::string Ident;               // at most 16 characters
    // A half of width 0 is not shown and not written to an image.
    bool inUse() const { return Width != 0 && SupplementaryText != 255; }
    bool operator==(const CycleHalf&) const = default;
};
using TCycleHalf = CycleHalf;

// One window of the emulated panel (TDisplayWindow); the emulator gives the fields their meaning.
struct DisplayWindow {
    int32_t Number = -1;
    uint8_t Kind = 0;
    uint8_t Left = 0;
    uint8_t Right = 0;
    uint8_t Top = 0;
    uint8_t Bottom = 0;
    int32_t Position = 1;
    int32_t Page = 0;
    int32_t StopPage = -1;
    uint8_t Font = 0;
    uint8_t Spacing = 0;
    uint8_t Shift = 0;
    uint8_t Interval = 0;
    int32_t Delay = 0;
    uint8_t PageReady = 0;
    uint8_t Paused = 0;
    uint8_t Done = 0;
    uint8_t Running = 0;
    uint8_t InvertPending = 0;
    uint8_t SlideUp = 0;
    uint8_t SlideDown = 8;
    uint8_t FeedPhase = 0;
    uint8_t BlankColumns = 0;
    uint8_t FeedChar = 0;
    int32_t FeedColumn = 0;
    int32_t CharsDrawn = 0;
    int32_t FeedPosition = 0;
    int32_t CharLimit = 0;
    uint8_t Demo = 0;
    uint8_t Background = 0;
    uint8_t Foreground = 1;
    std::string Text;
    bool operator==(const DisplayWindow&) const = default;
};
using TDisplayWindow = DisplayWindow;

// Window numbers of PanelDatabase::Windows.
enum WindowKind : int {
    WinLine = 1, WinDestination = 2, WinStop = 3, WinZoneTime = 4, WinMim = 5, WinCycleLeft = 6, WinCycleRight = 7,
};

using kezo::CodeMap; // TCodeMap
using kezo::Font;
using kezo::FontSet;
using WindowGeometry = std::array<uint8_t, 4>; // bottom row, top row, first column, last column
using DotPlane = std::array<std::array<uint8_t, 271>, 28>;

using kezo::kFontCount;
inline constexpr int kCycleCount = 10;
inline constexpr int kCycleSteps = 33;
inline constexpr int kSupplementaryMax = 254;
inline constexpr size_t kDataVersionMax = 16;
inline constexpr size_t kNameMax = 32;
inline constexpr size_t kIdentMax = 16;

using kezo::isGlyphCode; // codes that may hold glyphs: 32-175 and 240-255

class PanelDatabase {
public:
    // FormCreate without the settings: defaults, windows, built-in KZ100 table, empty cycles and lists.
    PanelDatabase();
    PanelDatabase(const PanelDatabase&) = default;
    PanelDatabase& operator=(const PanelDatabase&) = default;

    // --- configuration (defaults in SetDefaults) ---
    uint8_t PanelType = 1;   // 0-2; type 2 has the display cycles
    uint8_t PreviewMode = 0; // 0 line+destination, 1 zone+time, 2 stop, 3 cycle
    uint8_t FwVersion = 2;   // 1 "1.xx", 2 "2.00", 3 "2.06", 4 "2.09", 5 "2.10", 6 "2.12"
    uint8_t PanelHeight = 8;
    uint8_t PanelLength = 135;
    WindowGeometry LineWindow{0, 7, 0, 20};
    WindowGeometry DestWindow{0, 7, 24, 134};
    WindowGeometry StopWindow{0, 7, 0, 134};
    WindowGeometry MimWindow{0, 7, 0, 134};
    std::array<uint8_t, kIbisCommandCount> IbisCommands{};
    uint8_t TariffDigits = 0xF1; // low two bits count
    uint8_t DefaultFont = 3;
    uint8_t DefaultSpacing = 1;
    uint8_t Interval = 10;
    uint8_t CycleDelay = 1;
    std::string DataVersion; // at most 16 characters; not touched by SetDefaults

    // --- fonts and tables ---
    FontSet Fonts;            // 16 fonts of 256 glyphs: Fonts[font][code]
    CodeMap KeyTable{};       // Windows character shown for each panel code, 0 = none
    std::array<std::array<uint8_t, 3>, 16> AutoformatTable{}; // font, spacing, 0
    std::array<DisplayWindow, 8> Windows; // [1]..[7] (WindowKind); [0] unused
    PanelCodeTable CodeTable;
    PanelFormatStrings FormatStrings;
    // Cycles[cycle 0-9][side 0 left, 1 right][step 0-32]; see cycleHalf() for the 1-based view.
    std::array<std::array<std::array<CycleHalf, kCycleSteps>, 2>, kCycleCount> Cycles;
    std::array<DisplayWindow, 4> PrintWindows; // line, destination, stop, special information

    // --- flags and options ---
    uint8_t StepHold = 0;
    uint8_t StepEntered = 0;
    uint8_t SaveWithoutConfirm = 0;
    uint8_t EquivalentsMode = 0; // 1: KZ100 equivalents kept with destinations and stops
    std::string TbkPath;         // empty = built-in table
    DeviceCodeTable TbkTable;

    // SupplementaryTexts[1..254] (panel code, empty = does not exist); [0] unused.
    std::array<std::string, kSupplementaryMax + 1> SupplementaryTexts;
    uint8_t SupplementaryHighest = 0; // highest number in use

    // --- cycle player ---
    int32_t CurrentCycle = -1;
    int32_t CurrentStep = 1;
    int32_t StepCountdown = 0;

    // Last entered values of "v", "zI", "zM", "zN", "aA", "zD", "xB".
    std::array<std::string, 7> IbisTexts;

    // --- item record lists ---
    ItemList LINKY;
    ItemList CILE;
    ItemList ZASTAVKY;
    ItemList MIM;
    ItemList& list(ItemKind kind);
    const ItemList& list(ItemKind kind) const;

    // --- emulator state ---
    DotPlane ShownPixels{};
    DotPlane DrawPixels{};
    DotPlane PrintPixels{};
    int32_t RenderColumn = 0;
    int32_t RenderWidth = 0;
    uint8_t CellSize = 0;
    uint8_t CycleHalfSelector = 0; // 0, 6 or 7
    uint8_t TimerBusy = 0;
    uint8_t RepaintRequested = 0;
    uint8_t LinePlaced = 0;

    // --- operations ---
    void SetDefaults();
    void ResetFonts(bool defaultKeys);
    void ClearCycles();
    // Builds the seven windows as at creation (numbers, kinds, columns and rows from PanelLength/PanelHeight).
    void InitWindows();

    CycleHalf& cycleHalf(int cycle, int side, int step) { return Cycles.at(size_t(cycle)).at(size_t(side - 1)).at(size_t(step - 1)); }
    const CycleHalf& cycleHalf(int cycle, int side, int step) const
    {
        return Cycles.at(size_t(cycle)).at(size_t(side - 1)).at(size_t(step - 1));
    }
    DisplayWindow& window(int kind) { return Windows.at(size_t(kind)); }

    bool ibisEnabled(IbisCommand c) const { return IbisCommands[size_t(c)] != 0; }
    bool ibisEnabled(std::string_view name) const;
    void setIbis(IbisCommand c, bool on) { IbisCommands[size_t(c)] = on ? 1 : 0; }
    int tariffNumbers() const { return TariffDigits & 3; }
    // Some font has a glyph among codes 32-175 and 240-255.
    bool hasGlyphs() const;
    bool fontHasGlyphs(int font) const;

    // Supplementary texts: store (empty text deletes) and keep SupplementaryHighest up to date.
    void setSupplementaryText(int number, std::string text);
    void clearSupplementaryTexts();

    // Character conversions.
    uint8_t TbkEncode(uint8_t ch) const { return TbkTable.encode(ch); }
    uint8_t TbkDecode(uint8_t code) const { return TbkTable.decode(code, 'd'); }
    uint8_t AnsiToPanelCode(uint8_t ch) const;
    uint8_t PanelCodeToAnsi(uint8_t code) const;
    void MapString(std::string& text) const;

    // Reads a font file (both layouts) into Fonts and KeyTable. False only when the file cannot be opened
    // (message 461 through `asker` when given). A file that ends inside a record keeps what was read and reports
    // message 415 through `asker`; glyphs at codes that hold none are skipped and named (441). The fonts are not
    // emptied first.
    bool ReadFontFile(const std::string& fileName, ProgressHost& host, Asker* asker = nullptr);
    // Same from bytes; false when they end inside a record.
    bool readFontBytes(std::string_view bytes, ProgressHost& host);
};
using TFormPANEL = PanelDatabase;

// Equality of the stored database (configuration, fonts, tables, cycles, texts, lists); emulator state and
// print windows are left out.
bool sameDatabase(const PanelDatabase& a, const PanelDatabase& b);
// Puts the stored database of `from` (what sameDatabase compares, and the preview mode) into `to`; the run's
// settings, KZ100 table and emulator state in `to` stay.
void copyDocument(PanelDatabase& to, const PanelDatabase& from);

} // namespace kezo::inner
