/*
 * Checks the byte encoders of two link protocols, and small hex and bit-string helpers, against
 * results written out by hand. A service frame gets a length in front and a sum-based check byte
 * behind; an IBIS telegram is escaped first, then closed with a carriage return and an XOR-based
 * check byte. Table rows pair input with expected bytes, and a failing row prints its name or
 * code.
 */
#include "loader/core/framing.h"
#include "rig.h"

#include <gtest/gtest.h>

using namespace kezo::loader;
using kezo::loader::test::bytes;

struct FrameCase {
    const char* name;
    std::vector<uint8_t> data;
    // bad asks for a wrong check byte, none for no check byte; no row sets both.
    bool bad, none;
    std::vector<uint8_t> expected;
};

TEST(ServiceFrame, EncodesLengthDataAndCheckByte)
{
    // The check byte brings the sum of the whole frame, length included, to 0 modulo 256. In hex,
    // 02 + 01 + 0F = 12, and 100 - 12 = EE.
    const FrameCase cases[] = {
        {"empty", {}, false, false, bytes({0x00, 0x00})},
        {"two bytes", bytes({0x01, 0x0F}), false, false, bytes({0x02, 0x01, 0x0F, 0xEE})},
        {"bus end of session", bytes({0x0F}), false, false, bytes({0x01, 0x0F, 0xF0})},
        {"relayed end of session", bytes({0x11, 0x01, 0x0F}), false, false, bytes({0x03, 0x11, 0x01, 0x0F, 0xDC})},
        {"bad check switch", bytes({0x01, 0x0F}), true, false, bytes({0x02, 0x01, 0x0F, 0xEF})},
        {"no check switch", bytes({0x01, 0x0F}), false, true, bytes({0x02, 0x01, 0x0F})},
        {"check wraps", bytes({0xFF, 0xFF}), false, false, bytes({0x02, 0xFF, 0xFF, 0x00})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeServiceFrame(c.data, c.bad, c.none), c.expected) << c.name;
        if (!c.bad && !c.none) {
            EXPECT_TRUE(serviceFrameValid(c.expected)) << c.name;
        }
    }
    EXPECT_FALSE(serviceFrameValid(bytes({0x02, 0x01, 0x0F, 0xEF})));
    // The length claims three data bytes while two precede the check byte; the sum is off as well,
    // 101 hex.
    EXPECT_FALSE(serviceFrameValid(bytes({0x03, 0x01, 0x0F, 0xEE})));
}

struct TelegramCase {
    const char* name;
    std::string text; // Windows-1250
    bool bad, none;
    std::vector<uint8_t> expected;
};

TEST(IbisTelegram, EncodesTextCrAndCheckByteWithEscapes)
{
    // The check byte is 7F XORed with all bytes before it: 7F ^ 61 ^ 35 ^ 0D = 26 hex for "a5".
    const TelegramCase cases[] = {
        {"empty", "", false, false, bytes({0x0D, 0x72})},
        {"a5", "a5", false, false, bytes({0x61, 0x35, 0x0D, 0x26})},
        {"bad check", "a5", true, false, bytes({0x61, 0x35, 0x0D, 0x27})},
        {"no check", "a5", false, true, bytes({0x61, 0x35, 0x0D})},
        // "č" (0xE8) travels as 0x0E 0x07; the escape bytes count in the check byte.
        {"c caron", "\xE8", false, false, bytes({0x0E, 0x07, 0x0D, 0x7F ^ (0x0E ^ 0x07 ^ 0x0D)})},
        {"line with R caron", "l\xF8", false, false, bytes({0x6C, 0x0E, 0x29, 0x0D, 0x7F ^ (0x6C ^ 0x0E ^ 0x29 ^ 0x0D)})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeIbisTelegram(escapeIbisText(c.text), c.bad, c.none), c.expected) << c.name;
}

TEST(IbisTelegram, CharTableMapsCzechLettersAndFallbacks)
{
    const struct {
        uint8_t cp1250, code;
    } cases[] = {
        {0xC8, 0x80}, // Č
        {0xE8, 0x87}, // č
        {0xF8, 0xA9}, // ř
        {0x8C, 0x9B}, // Ś like Š
        {0x8A, 0x9B}, // Š
        {0x80, 0xB0}, {0x90, 0xB0}, {0x91, 0xB0}, {0x92, 0xB0}, // typographic signs
        {0xFF, 0xFF}, {0xE1, 0xA0}, {0xED, 0xA1}, {0x9E, 0x91},
    };
    for (const auto& c : cases) {
        // The table begins at byte 0x80, hence the subtraction. Bit 7 of an entry is dropped when
        // it follows the 0x0E escape: 0xE8 maps to 0x87 and travels as 0E 07.
        EXPECT_EQ(IbisCharTable[c.cp1250 - 0x80], c.code) << int(c.cp1250);
        const std::string one(1, char(c.cp1250));
        EXPECT_EQ(escapeIbisText(one), bytes({0x0E, c.code & 0x7F})) << int(c.cp1250);
    }
    EXPECT_EQ(escapeIbisText("aZ9"), bytes({'a', 'Z', '9'}));
}

TEST(LinkHelpers, HexDigitsAndBitStrings)
{
    EXPECT_EQ(hexDigitValue('b'), 11);
    EXPECT_EQ(hexDigitValue('B'), 11);
    EXPECT_EQ(hexDigitValue('0'), 0);
    EXPECT_EQ(hexDigitValue('9'), 9);
    EXPECT_EQ(hexDigitValue('f'), 15);
    EXPECT_EQ(hexByteValue('A', 'D'), 0xAD);
    EXPECT_EQ(hexByteValue('f', 'f'), 0xFF);

    // The highest requested bit comes first and each bit is inverted: 0x05 in five bits is 00101,
    // hence 11010.
    EXPECT_EQ(byteToBitString(0x05, 5), "11010");
    EXPECT_EQ(byteToBitString(0x00, 3), "111");
    EXPECT_EQ(byteToBitString(0xFF, 8), "00000000");
    EXPECT_EQ(hexNoLeadingZeros(0), "0");
    EXPECT_EQ(hexNoLeadingZeros(10), "A");
    EXPECT_EQ(hexNoLeadingZeros(16), "10");
    EXPECT_EQ(hexByte2(0x0A), "0A");
}
