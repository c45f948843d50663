#pragma once
// Built-in code tables and the character conversions of the panel programs: the KZ100 table, the default code
// map of panel codes 128-255, the default key table, the key-table conversions (KeyMap), and the panel's own code
// table and format strings as the images carry them.
#include "common/core/devicecodetable.h"
#include "common/core/fontset.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kezo {

// The panel programs differ only in whether the blank (code 32) has a key in the default key table.
enum class PanelFamily {
    Inner, // gKEZO1: codes 33-127
    Outer, // gKEZO0 and KEZ: codes 32-127
};

const DeviceCodeTable& DefaultTbkTable();         // KZ100 coding while no .tbk file is loaded
const std::array<uint8_t, 128>& DefaultCodeMap(); // panel code 128-255 -> Windows-1250
// Codes below 128 and 64 ("@") aside, the key table of a new font set: characters for 128-169 from the code map.
const CodeMap& DefaultKeyTable(PanelFamily family);
uint8_t DefaultCodeToAnsi(uint8_t code);

// Panel code <-> Windows character through a key table (256 entries: the Windows character of each panel code,
// 0 = unmapped).
class KeyMap {
public:
    KeyMap() { m_keys.fill(0); }
    explicit KeyMap(const std::array<uint8_t, 256>& keys) : m_keys(keys) {}
    // Identity for 32..255, the usual start of a panel's key table.
    static KeyMap identity();

    // The key-table character; an unmapped code 128..255 gives '@', other unmapped codes stay.
    uint8_t toAnsi(uint8_t code) const;
    // The first panel code 32..255 whose key is `ch`; an unmapped character 128..255 gives 32, others stay.
    uint8_t toPanel(uint8_t ch) const;
    std::string toPanelText(std::string_view ansi) const;

    const std::array<uint8_t, 256>& keys() const { return m_keys; }
    std::array<uint8_t, 256>& keys() { return m_keys; }

private:
    std::array<uint8_t, 256> m_keys;
};

// Same rules over a key table held elsewhere.
inline uint8_t keyToAnsi(const CodeMap& keys, uint8_t code)
{
    return keys[code] != 0 ? keys[code] : (code >= 128 ? uint8_t('@') : code);
}
uint8_t ansiToKey(const CodeMap& keys, uint8_t ch);

inline constexpr size_t kPanelNameMax = 32;

// The panel's own code for characters 128-255 and its name (empty name = no code table).
struct PanelCodeTable {
    std::array<uint8_t, 128> Codes{};
    std::string Name; // at most 32 characters
    bool operator==(const PanelCodeTable&) const = default;
};

// Format strings for the digits "0"-"9" and their file name (empty name = none).
struct PanelFormatStrings {
    std::array<std::string, 10> Strings;
    std::string Name; // at most 32 characters
    bool operator==(const PanelFormatStrings&) const = default;
};

} // namespace kezo
