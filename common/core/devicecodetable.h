#pragma once
// The KZ100 device code table: the device's code for each character 128..255 (0x40 where it has none).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kezo {

class DeviceCodeTable {
public:
    // The built-in tables follow the Kamenický code page. dKEZO and the panel editors differ only in the code
    // given to 0xE5 (ĺ); KEZ's data-version table has no code for "ď" and gives "d" (0x64) where it has none.
    enum class Builtin { DbManager, PanelEditor, Simulator };
    // How the 32-byte name of a .tbk file is read.
    enum class NameRule { StopAtNulOrCr, SkipCrLf };

    static constexpr uint8_t kNoCode = 0x40;
    static constexpr size_t kTableSize = 128;
    static constexpr size_t kNameSize = 32;

    DeviceCodeTable(); // all entries kNoCode
    static DeviceCodeTable builtin(Builtin which);

    // Reads a .tbk file (128 codes, then a 32-byte name; a shorter name area is allowed). A file shorter than
    // 128 bytes or unreadable gives false and a message in `error` (UTF-8, naming the file).
    static bool readTbk(const std::string& path, DeviceCodeTable& out, std::string& error,
                        NameRule rule = NameRule::StopAtNulOrCr);
    // Same from bytes already in memory.
    static bool fromBytes(std::string_view bytes, DeviceCodeTable& out, NameRule rule = NameRule::StopAtNulOrCr);

    uint8_t encode(uint8_t ch) const { return ch < 0x80 ? ch : m_codes[ch - 0x80]; }
    // The first character 128..255 whose code is `code`; `unknown` when none has it.
    uint8_t decode(uint8_t code, uint8_t unknown) const;

    std::string encodeText(std::string_view text) const;
    std::string decodeText(std::string_view codes, uint8_t unknown) const;

    const std::array<uint8_t, kTableSize>& codes() const { return m_codes; }
    std::array<uint8_t, kTableSize>& codes() { return m_codes; }
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    bool operator==(const DeviceCodeTable&) const = default;

private:
    std::array<uint8_t, kTableSize> m_codes{};
    std::string m_name;
};

} // namespace kezo
