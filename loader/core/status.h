#pragma once
// What the status window and the stored-files window show of a panel's header: the page chosen by device kind
// and type byte, every line of that page as text, and where the name of each stored table lies. The windows only
// put these texts into their labels.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kezo::loader {

// The header as the loader holds it: the 48 bytes of the program identification, then header bytes 0-79 and,
// for the KZ 170, header bytes 80-95 (its last table pointers lie there).
inline constexpr int kHeaderStart = 48;
inline constexpr int kStatusHeaderSize = 144;
using StatusHeader = std::array<uint8_t, kStatusHeaderSize>;

enum class StatusPage { None, Outer, Inner, Kz170, Announcer };

// Which panel of the status window shows the header of a device of this kind.
StatusPage statusPageOf(uint8_t kind, uint8_t typeByte);
// The tab a status window opens on: FLASH (1) for kinds 3, 5 and 7, else EPROM (0).
int initialStatusTab(uint8_t kind);
// Kinds whose tab cannot be changed.
bool statusTabFixed(uint8_t kind);

inline constexpr const char* kNoValidData = "Paměť neobsahuje platná data";

// One caption with its value (UTF-8).
struct StatusLine {
    std::string caption;
    std::string value;
    bool visible = true;
};

// One column of the outer page: bottom row, top row, left column, right column, font, spacing, shift, delay.
struct OuterColumn {
    bool visible = false;
    std::array<std::string, 8> values;
};

struct StatusView {
    StatusPage page = StatusPage::None;
    // False: the header does not belong to the page's family; the values are hidden and the page's heading
    // (outer) or display type (the others) reads kNoValidData in red.
    bool valid = true;
    StatusLine program; // caption "Verze programu:" or a line without value
    StatusLine data{"Verze dat:", {}, true};
    StatusLine commands{"Povolené povely IBIS:", {}, true};
    // Outer panels.
    std::string heading;
    StatusLine excitation{"Doba vybuzení na překlopení dotu:", {}, false};
    StatusLine flags{"Příznaky:", {}, true};
    std::array<OuterColumn, 3> columns; // "Linka", "Cíl", "Druhý řádek"
    // Displays (inner display, KZ 170, announcer).
    StatusLine displayType{"Typ displeje:", {}, true};
    StatusLine cycleDelay{"Zpoždění v cyklu:", {}, true};
    StatusLine zones{"Počet zón v povelu e:", {}, true};
    bool dimensionsVisible = true;
    std::string left, right;
    bool presetsVisible = true;
    std::string font, spacing, delay;
    bool filesButton = true;
};

// The page of a device of `kind` for the header read from `tab` (0 EPROM, 1 FLASH). `zeb`: the ZEB edition's
// program-version replacement.
StatusView decodeStatus(uint8_t kind, int tab, std::span<const uint8_t> header, bool zeb);

// The parts of the pages, each over the whole header (header byte n is element 48 + n).
std::string listOuterCommands(std::span<const uint8_t> header);
std::string listInnerCommands(std::span<const uint8_t> header);
std::string listKz170Commands(std::span<const uint8_t> header);
// One character per bit of the `bits` lowest bits, highest first: "0" for a set bit, "1" for a clear one.
std::string flagsText(uint8_t value, int bits);
// The outer panel's excitation time from header bytes 11 and 12, three decimals with a decimal comma.
std::string excitationTime(uint8_t hi, uint8_t lo);
// The ZEB edition's program version: from "KEZO" on the text names the edition's maker.
std::string zebProgramVersion(const std::string& text);

// Stored files.
struct StoredFileSlot {
    std::string caption;
    int position = 0; // header position of the table's 16-bit pointer
};
// The rows of the stored-files window for the page the header shows; empty: no stored-files window.
std::vector<StoredFileSlot> storedFileSlots(uint8_t kind, std::span<const uint8_t> header);
// The memory address of the name stored in front of the table whose pointer lies at `position`, or -1 when the
// pointer is too small for a table on this page (the row shows "---").
int tableFileName(uint8_t kind, int tab, std::span<const uint8_t> header, int position);

} // namespace kezo::loader
