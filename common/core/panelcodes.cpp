/*
 * Builds the default tables between panel codes and Windows characters and converts characters and
 * texts through key tables. The pair list fills the code map, the key tables take part of their
 * upper half from that map, and KeyMap looks characters up through the same free functions that
 * serve tables held elsewhere. The defaults are built on first use and handed out by reference, so
 * callers share one constant copy.
 */
#include "common/core/panelcodes.h"

namespace kezo {

namespace {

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

CodeMap makeKeyTable(int first)
{
    CodeMap k{};
    // Code 0x40 stays 0, yet keyToAnsi still gives "@" for it, as codes below 128 without a key
    // pass unchanged.
    for (int c = first; c <= 127; ++c)
        k[size_t(c)] = c == 0x40 ? 0 : uint8_t(c);
    // Codes 170-255 keep 0 although the code map has characters for some of them, such as 0xAA;
    // keyToAnsi turns them into "@".
    for (int c = 128; c <= 169; ++c)
        k[size_t(c)] = DefaultCodeMap()[size_t(c - 128)];
    return k;
}

} // namespace

const DeviceCodeTable& DefaultTbkTable()
{
    static const DeviceCodeTable table = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::PanelEditor);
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

const CodeMap& DefaultKeyTable(PanelFamily family)
{
    static const CodeMap inner = makeKeyTable(33);
    static const CodeMap outer = makeKeyTable(32);
    return family == PanelFamily::Inner ? inner : outer;
}

uint8_t DefaultCodeToAnsi(uint8_t code)
{
    // Code 0x87 reads entry 7 and gives 0xE8.
    return code < 0x80 ? code : DefaultCodeMap()[code - 0x80];
}

KeyMap KeyMap::identity()
{
    KeyMap m;
    for (int i = 32; i < 256; ++i)
        m.m_keys[size_t(i)] = uint8_t(i);
    return m;
}

uint8_t KeyMap::toAnsi(uint8_t code) const
{
    return keyToAnsi(m_keys, code);
}

uint8_t ansiToKey(const CodeMap& keys, uint8_t ch)
{
    // 0 marks an unmapped code, so a search for it would hit the first gap. The rising loop lets
    // the lowest code win when two share a character.
    if (ch != 0)
        for (int c = 32; c < 256; ++c)
            if (keys[size_t(c)] == ch)
                return uint8_t(c);
    return ch >= 128 ? uint8_t(32) : ch;
}

uint8_t KeyMap::toPanel(uint8_t ch) const
{
    return ansiToKey(m_keys, ch);
}

std::string KeyMap::toPanelText(std::string_view ansi) const
{
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi)
        out.push_back(char(toPanel(uint8_t(c))));
    return out;
}

} // namespace kezo
