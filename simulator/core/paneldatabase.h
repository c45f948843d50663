#pragma once
// The database of one type-210 panel (what a KEZ panel window holds and its Intel HEX image carries): the three
// record lists, the shared outer-panel configuration with KEZ's firmware index, fonts and key table, autoformat
// tables, the panel's code table and format strings, the data-version coding table, the block glyph and the
// document state of the window. The fonts alone are 1 MB: keep it on the heap.
#include "common/core/asker.h"
#include "common/core/devicecodetable.h"
#include "common/core/outerimage.h"
#include "simulator/core/panelslots.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kezo::kez {

inline constexpr uint8_t kBlockCode = 251;
inline constexpr size_t kConfigPartW = 80; // firmware indexes 1-5
inline constexpr size_t kConfigPartU = 64; // firmware index 0 (and the read-only "V")
using ConfigBuffer = std::array<uint8_t, kConfigPartW>;

// Which fields exist, from the command flags an image brings: line = l, lA or aL; destination = z, zC, zI, zA or
// aA; stop = zD or zN. Without stop: line and destination 2, destination alone 1, else 0; with stop: destination
// alone 3, else 4.
uint8_t displayTypeFromCommands(const TIbisCommandSet& commands);
// The value boxes a panel listens to.
IbisListen ibisListen(const TIbisCommandSet& commands);

// KEZ's record keys: lines "0" + three digits; destinations "0" + three digits or "XXXX" with three-digit numbers,
// four digits or "X" each with `zC`; stops four digits.
bool isLineKey(std::string_view key);
bool isDestinationKey(std::string_view key, bool fourDigit);
bool isStopKey(std::string_view key);

// The data-version coding table: Windows-1250 characters 128-255 to the Kamenický code, "d" where there is none.
const DeviceCodeTable& kezTbkTable();

class PanelDatabase : public OuterPanelContent {
public:
    // A new panel at `address` of the given firmware index and size (TForm210.FormCreate's database part): empty
    // fonts and lists, the built-in key table, block glyph 15/251, configuration reset.
    PanelDatabase(int address, int firmwareIndex, int height, int length);
    PanelDatabase(const PanelDatabase&) = default;
    PanelDatabase& operator=(const PanelDatabase&) = default;

    // The image's content (OuterPanelContent): Config, LINKY, CILE, ZASTAVKY, Fonts, KeyTable, CodeTable,
    // FormatStrings, DatabaseAFC (TForm210.AFC) and DatabaseAFD (TForm210.AFD).
    uint8_t BlockFont = 15;
    uint8_t BlockCode = kBlockCode;

    int Address = 0;
    std::string FileName; // UTF-8, empty for a new database
    std::string FileDir;
    bool IsNew = true;
    bool Modified = false;
    ConfigBuffer ConfigPart{}; // TForm210.ConfigBuffer: the configuration part as last read or written

    int firmwareIndex() const { return Config.firmwareIndex(); }
    bool typeU() const { return Config.typeU(); }
    bool fourDigitDestinations() const { return Config.fourDigitDestinations(); }

    // Command flags cleared except zN, Properties 0xF1, no code-table or format-string name, rows 0-15 of both
    // autoformat tables empty, IsNew set.
    void ResetConfiguration();
    // What an open empties before the image fills it: all glyphs, the built-in key table, the three lists and the
    // configuration reset.
    void clearForOpen();
    // A new database: lists, code-table and format-string names and the data version emptied, no file name,
    // IsNew; fonts, key table and the rest of the configuration stay.
    void newDatabase();
    // Block glyph font: 15 when font 15 has a glyph at code 251, else 7 (the font readers' choice).
    void chooseBlockFont();

    uint8_t AnsiToPanelCode(uint8_t ch) const { return ansiToKey(KeyTable, ch); }
    uint8_t PanelCodeToAnsi(uint8_t code) const { return keyToAnsi(KeyTable, code); }
    void MapString(std::string& text) const;
    static uint8_t TbkEncode(uint8_t ch) { return kezTbkTable().encode(ch); }
    static uint8_t TbkDecode(uint8_t code) { return kezTbkTable().decode(code, 'd'); }

    IbisListen listens() const { return ibisListen(Config.IbisCommands); }
};

// TForm210.ConfirmReplace: may a record with `key` be added to the list of `kind`? A new key may; an existing one
// may not unless `ask`, when the overwrite question (406 lines, 403 destinations, 405 stops) decides through
// `session` (Storno stops the import) and a "may" removes the existing entry.
bool ConfirmReplace(PanelDatabase& db, ItemKind kind, std::string_view key, bool ask, OverwriteSession& session);

} // namespace kezo::kez
