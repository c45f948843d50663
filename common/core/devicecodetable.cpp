/*
 * Translates single bytes between Windows-1250 and the device's codes. A table comes from the
 * built-in pairs or from a file's bytes, and encoding and decoding then work on its 128 entries
 * for the upper half. Bytes below 0x80 pass unchanged both ways.
 */
#include "common/core/devicecodetable.h"

#include <fstream>
#include <iterator>

namespace kezo {

DeviceCodeTable::DeviceCodeTable()
{
    m_codes.fill(kNoCode);
}

DeviceCodeTable DeviceCodeTable::builtin(Builtin which)
{
    // Windows-1250 character, device code: the Kamenický letters the devices carry.
    static constexpr uint8_t kPairs[][2] = {
        {0x8A, 0x9B}, {0x8D, 0x86}, {0x8E, 0x92}, {0x9A, 0xA8}, {0x9D, 0x9F}, {0x9E, 0x91}, {0xA7, 0xAD},
        {0xB5, 0xE6}, {0xBC, 0x9C}, {0xBE, 0x8C}, {0xC0, 0xAB}, {0xC1, 0x8F}, {0xC4, 0x8E}, {0xC5, 0x8A},
        {0xC8, 0x80}, {0xC9, 0x90}, {0xCC, 0x89}, {0xCD, 0x8B}, {0xCF, 0x85}, {0xD2, 0xA5}, {0xD3, 0x95},
        {0xD4, 0xA7}, {0xD6, 0x99}, {0xD8, 0x9E}, {0xD9, 0xA6}, {0xDA, 0x97}, {0xDC, 0x9A}, {0xDD, 0x9D},
        {0xDF, 0xE1}, {0xE0, 0xAA}, {0xE1, 0xA0}, {0xE4, 0x84}, {0xE8, 0x87}, {0xE9, 0x82}, {0xEC, 0x88},
        {0xED, 0xA1}, {0xEF, 0x83}, {0xF2, 0xA4}, {0xF3, 0xA2}, {0xF4, 0x93}, {0xF6, 0x94}, {0xF8, 0xA9},
        {0xF9, 0x96}, {0xFA, 0xA3}, {0xFC, 0x81}, {0xFD, 0x98}, {0xFF, 0xF9},
    };
    DeviceCodeTable t;
    if (which == Builtin::Simulator)
        t.m_codes.fill('d');
    // The index is the character minus 0x80, so 0x8A fills entry 10. This must follow the
    // simulator's fill, which would otherwise wipe the pairs.
    for (const auto& p : kPairs)
        t.m_codes[p[0] - 0x80] = p[1];
    // The one difference between the programs' built-in tables: dKEZO gives ĺ the code of ľ.
    t.m_codes[0xE5 - 0x80] = which == Builtin::DbManager ? 0x8C : 0x8D;
    // The pairs have just given 0xEF the code 0x83, so this entry has to be reset after the loop.
    if (which == Builtin::Simulator)
        t.m_codes[0xEF - 0x80] = 'd';
    t.m_name = "anczech";
    return t;
}

bool DeviceCodeTable::fromBytes(std::string_view bytes, DeviceCodeTable& out, NameRule rule)
{
    if (bytes.size() < kTableSize)
        return false;
    DeviceCodeTable t;
    for (size_t i = 0; i < kTableSize; ++i)
        t.m_codes[i] = uint8_t(bytes[i]);
    // With exactly 128 bytes the start equals the size, which substr allows: the name is then
    // empty.
    const std::string_view nameArea = bytes.substr(kTableSize, kNameSize);
    for (char c : nameArea) {
        if (c == '\0')
            break;
        if (c == '\r' || c == '\n') {
            // For "AB", CR, LF, "C" the first rule gives "AB" and the other "ABC". A line feed
            // stops the first rule too.
            if (rule == NameRule::StopAtNulOrCr)
                break;
            continue;
        }
        t.m_name += c;
    }
    out = std::move(t);
    return true;
}

bool DeviceCodeTable::readTbk(const std::string& path, DeviceCodeTable& out, std::string& error, NameRule rule)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open the code table file " + path;
        return false;
    }
    std::string bytes;
    bytes.resize(kTableSize + kNameSize);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    // A file without the full name area ends the read early; that is no error here. The count of
    // bytes read lets fromBytes decide whether the 128 codes are there.
    bytes.resize(size_t(in.gcount()));
    if (!fromBytes(bytes, out, rule)) {
        error = "The code table file " + path + " is shorter than 128 bytes";
        return false;
    }
    return true;
}

// Not a full inverse of encode. Codes below 0x80 come back as themselves, so a character encoded
// to 0x40 returns as "@". Where two characters share a code, the lower one wins: in dKEZO's table
// 0x8C gives 0xBE, not 0xE5.
uint8_t DeviceCodeTable::decode(uint8_t code, uint8_t unknown) const
{
    if (code < 0x80)
        return code;
    for (size_t i = 0; i < kTableSize; ++i)
        if (m_codes[i] == code)
            return uint8_t(0x80 + i);
    return unknown;
}

std::string DeviceCodeTable::encodeText(std::string_view text) const
{
    std::string out(text);
    // One byte gives one byte, so the length stays the same.
    for (char& c : out)
        c = char(encode(uint8_t(c)));
    return out;
}

std::string DeviceCodeTable::decodeText(std::string_view codes, uint8_t unknown) const
{
    std::string out(codes);
    for (char& c : out)
        c = char(decode(uint8_t(c), unknown));
    return out;
}

} // namespace kezo
