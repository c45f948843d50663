/*
 * Turns data into the bytes that travel on the line and checks received frames. Service frames
 * carry a leading length and an additive check, which serviceFrameValid verifies by summing the
 * whole frame; telegrams end in CR and a seven-bit xor check. Text that may hold bytes of 0x80 and
 * more goes through escapeIbisText first, because encodeIbisTelegram copies its input unchanged.
 * The other helpers convert between bytes and hexadecimal or bit text.
 */
#include "loader/core/framing.h"

namespace kezo::loader {

const std::array<uint8_t, 128> IbisCharTable = {
    0xB0, 0xBD, 0xBE, 0xCF, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0x9B, 0xD7, 0x9B, 0x86, 0x92, 0x92, // 0x80
    0xB0, 0xB0, 0xB0, 0x93, 0x94, 0x9C, 0x8C, 0xC6, 0xC7, 0x99, 0xA8, 0xD7, 0xA8, 0x9F, 0x91, 0x91, // 0x90
    0xA0, 0xA1, 0xA2, 0xA3, 0xCA, 0xA5, 0x92, 0x91, 0xCC, 0xA4, 0xE4, 0xE5, 0x80, 0xAD, 0xAE, 0x92, // 0xA0
    0xE7, 0xBD, 0xBE, 0xB3, 0xB4, 0x8F, 0xCF, 0x89, 0xD1, 0xD2, 0xD3, 0xD4, 0x9C, 0xF1, 0x8D, 0x91, // 0xB0
    0xAB, 0x8F, 0xB9, 0xB9, 0x8E, 0x8A, 0x89, 0xB1, 0x80, 0x90, 0x90, 0x89, 0x89, 0x8B, 0x8B, 0x85, // 0xC0
    0x85, 0xCB, 0xA5, 0x95, 0xA7, 0x99, 0x99, 0xFA, 0x9E, 0xA6, 0x97, 0x9A, 0x9A, 0x9D, 0x86, 0xE1, // 0xD0
    0xAA, 0xA0, 0xD8, 0xD8, 0x84, 0x8D, 0x88, 0x87, 0x87, 0x82, 0xCE, 0x88, 0x88, 0xA1, 0xA1, 0x83, // 0xE0
    0x83, 0xA4, 0xA4, 0xA2, 0x93, 0x94, 0x94, 0xF6, 0xA9, 0x96, 0xA3, 0x81, 0x81, 0x98, 0x9F, 0xFF, // 0xF0
};

uint8_t frameCheckByte(std::span<const uint8_t> data)
{
    // The length counts in the sum: data 01 02 gives 2 + 1 + 2 = 5, so the check is 0xFB and the
    // frame 02 01 02 FB adds up to 0x100.
    unsigned sum = unsigned(data.size());
    for (uint8_t b : data)
        sum += b;
    return uint8_t(0u - sum);
}

std::vector<uint8_t> encodeServiceFrame(std::span<const uint8_t> data, bool badCheck, bool noCheck)
{
    std::vector<uint8_t> out;
    out.reserve(data.size() + 2);
    // One byte holds the length, so data can be at most 255 bytes long.
    out.push_back(uint8_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    uint8_t check = frameCheckByte(data);
    if (badCheck)
        ++check;
    if (!noCheck)
        out.push_back(check);
    return out;
}

bool serviceFrameValid(std::span<const uint8_t> frame)
{
    // The empty test guards frame[0]; the size test rejects a truncated or overlong frame even if
    // its bytes add up to 0.
    if (frame.empty() || frame.size() != size_t(frame[0]) + 2)
        return false;
    unsigned sum = 0;
    for (uint8_t b : frame)
        sum += b;
    return uint8_t(sum) == 0;
}

uint8_t telegramCheckByte(std::span<const uint8_t> text)
{
    uint8_t x = 0;
    for (uint8_t b : text)
        x ^= b;
    // The CR is mixed in here, so the text must not contain it: "A" (0x41) gives 0x41 ^ 0x0D =
    // 0x4C and a check of 0x33.
    return uint8_t((0x7F ^ (x ^ 0x0D)) & 0x7F);
}

std::vector<uint8_t> encodeIbisTelegram(std::span<const uint8_t> text, bool badCheck, bool noCheck)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0x0D);
    uint8_t check = telegramCheckByte(text);
    if (badCheck)
        ++check;
    if (!noCheck)
        out.push_back(check);
    return out;
}

std::vector<uint8_t> escapeIbisText(std::string_view cp1250)
{
    std::vector<uint8_t> out;
    for (char ch : cp1250) {
        const uint8_t c = uint8_t(ch);
        if (c < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(kIbisEscape);
            out.push_back(IbisCharTable[c - 0x80] & 0x7F);
        }
    }
    return out;
}

int hexDigitValue(char c)
{
    int v = uint8_t(c);
    if (v >= 'a' && v <= 'z')
        v -= 'a' - 'A';
    // "a" is folded to "A" (0x41); less 0x30 that is 17, and less 7 it is 10.
    v -= 0x30;
    if (v > 9)
        v -= 7;
    return v;
}

uint8_t hexByteValue(char high, char low)
{
    return uint8_t(16 * hexDigitValue(high) + hexDigitValue(low));
}

std::string byteToBitString(uint8_t value, int count)
{
    // Value 5 with count 4 starts as "1111" and ends as "1010". With a count above 8 the extra
    // leading positions stay "1".
    std::string s(size_t(count > 0 ? count : 0), '1');
    for (int i = 0; i < count && i < 8; ++i)
        if (value & (1u << i))
            s[size_t(count - 1 - i)] = '0';
    return s;
}

std::string hexNoLeadingZeros(unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    // The body runs once even for 0, which therefore gives "0" and not an empty text.
    do {
        s.insert(s.begin(), digits[value & 0x0F]);
        value >>= 4;
    } while (value);
    return s;
}

std::string hexByte2(uint8_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    return std::string{digits[value >> 4], digits[value & 0x0F]};
}

} // namespace kezo::loader
