#pragma once
// The configuration of an outer-family panel (gKEZO0's outer panels, KEZ's type-210 panels): display type,
// firmware, size, the three field windows and presets, the IBIS commands the panel answers, properties, data
// version, panel number and brightness. It is what the configuration part of the panel image carries.
//
// Firmware is kept as gKEZO0 counts it (1..6 = "1.6", "2.11", "2.13", "2.15", "3.08", "3.18"); KEZ shows a
// firmware index 0..5 of its own list, which is the same step less one (index 0 = the 64-byte "U" image, indexes
// 4 and 5 = stops beyond the first bank), so it converts with firmwareIndex()/setFirmwareIndex().
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kezo {

// Font, spacing (dot columns between glyphs), shift (rows from the field's top row to the glyphs' top row) and
// interval (preview ticks of 100 ms a page stays) of one field.
struct TFieldPreset {
    uint8_t Font = 0;
    uint8_t Spacing = 1;
    uint8_t Shift = 0;
    uint8_t Interval = 10;
    bool operator==(const TFieldPreset&) const = default;
};

// Bottom row, top row, left column, right column; rows from the lowest row 0, columns from the left 0.
using FieldWindow = std::array<uint8_t, 4>;
enum FieldEdge : size_t { EdgeBottom = 0, EdgeTop = 1, EdgeLeft = 2, EdgeRight = 3 };

// The sixteen IBIS command flags, in gKEZO0's order. KEZ lists them in an order of its own, has no `kA` (it
// never sets it) and calls CommandBit6 its reserved flag.
enum class OuterCommand : int { l, kA, lA, z, zC, zA, zI, zD, zN, CommandBit6, aA, aL, aSC, aSL, aSZ, aSD };
inline constexpr int kOuterCommandCount = 16;
inline constexpr std::array<std::string_view, kOuterCommandCount> kOuterCommandNames = {
    "l", "kA", "lA", "z", "zC", "zA", "zI", "zD", "zN", "CommandBit6", "aA", "aL", "aSC", "aSL", "aSZ", "aSD"};

struct TIbisCommandSet {
    std::array<uint8_t, kOuterCommandCount> Flags{}; // 0 or 1

    bool on(OuterCommand c) const { return Flags[size_t(c)] != 0; }
    void set(OuterCommand c, bool value) { Flags[size_t(c)] = value ? 1 : 0; }
    bool any(std::initializer_list<OuterCommand> cs) const
    {
        for (OuterCommand c : cs)
            if (on(c))
                return true;
        return false;
    }
    bool operator==(const TIbisCommandSet&) const = default;
};

// gKEZO0's firmware numbers.
enum OuterFirmware : uint8_t { Fw16 = 1, Fw211 = 2, Fw213 = 3, Fw215 = 4, Fw308 = 5, Fw318 = 6 };
inline constexpr int kOuterFirmwareCount = 6;

// Display types: which fields the panel has.
enum OuterDisplayType : uint8_t {
    DisplayLine = 0, DisplayDestination = 1, DisplayLineDestination = 2, DisplayDestinationStop = 3,
    DisplayLineDestinationStop = 4,
};

inline constexpr int kOuterFontRows = 28;      // glyphs up to 28 rows: up to four bytes a column
inline constexpr size_t kDataVersionMax = 15;  // characters of DataVersion

struct TOuterPanelConfig {
    uint8_t DisplayType = DisplayLineDestination;
    uint8_t FwVersion = Fw215;
    uint8_t PanelHeight = 19;
    uint16_t PanelLength = 112;
    FieldWindow LineWindow{0, 18, 0, 27};
    FieldWindow DestWindow{0, 18, 28, 111};
    FieldWindow StopWindow{0, 0, 0, 0};
    TIbisCommandSet IbisCommands = defaultCommands();
    uint8_t Properties = 0xF1;
    TFieldPreset LinePreset{8, 1, 0, 10};
    TFieldPreset DestPreset{3, 1, 0, 10};
    TFieldPreset StopPreset{0, 1, 0, 10};
    std::string DataVersion; // at most 15 characters
    uint8_t PanelNumber = 0; // 0..15
    uint8_t Brightness = 0;  // 0..5

    // gKEZO0's defaults; `zN`, PanelNumber and Brightness keep their values.
    void SetDefaults();
    static TIbisCommandSet defaultCommands(); // `l`, `z` and CommandBit6

    bool on(OuterCommand c) const { return IbisCommands.on(c); }
    void set(OuterCommand c, bool value) { IbisCommands.set(c, value); }
    // `zC`: destination numbers have four digits.
    bool fourDigitDestinations() const { return on(OuterCommand::zC); }
    // Firmware "1.6" (index 0) has the 64-byte "U" configuration part.
    bool typeU() const { return FwVersion <= Fw16; }

    // KEZ's firmware index 0..5.
    int firmwareIndex() const { return int(FwVersion) - 1; }
    void setFirmwareIndex(int index) { FwVersion = uint8_t(index + 1); }

    bool hasLineField() const { return DisplayType == DisplayLine || DisplayType == DisplayLineDestination ||
                                       DisplayType == DisplayLineDestinationStop; }
    bool hasDestinationField() const { return DisplayType >= DisplayDestination && DisplayType <= 4; }
    bool hasStopField() const { return DisplayType == DisplayDestinationStop || DisplayType == DisplayLineDestinationStop; }

    // Window and preset of a display field: kind 2 the destination's, 3 the stop's, any other the line's.
    const FieldWindow& fieldWindow(int kind) const
    {
        return kind == 2 ? DestWindow : kind == 3 ? StopWindow : LineWindow;
    }
    const TFieldPreset& fieldPreset(int kind) const
    {
        return kind == 2 ? DestPreset : kind == 3 ? StopPreset : LinePreset;
    }

    bool operator==(const TOuterPanelConfig&) const = default;
};

// Height (top - bottom + 1, 8-bit arithmetic) and centre row ((height - 1) div 2 + 1) of a field window: how the
// destination and line editors split a two-row text.
uint8_t fieldHeight(const FieldWindow& w);
uint8_t fieldCentre(const FieldWindow& w);

} // namespace kezo
