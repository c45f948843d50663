/*
 * Runs the text, device-code, command, key and GPS helpers on fixed inputs and compares their
 * exact results. Many cases stand in local tables walked by one loop, which streams the input into
 * the failure message so that the broken row can be told. The conversion tests share one constant
 * code table, and the memo check reports to a scripted asker that records the message texts. GPS
 * values are signed integers in ten-thousandths of a minute.
 */
#include "dbmanager/core/services.h"
#include "dbmanager/core/strings.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {
const DeviceCodeTable kBuiltin = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);
}

TEST(DkezoStrings, MessagesFormatWithRecordNumber)
{
    EXPECT_EQ(formatText(665, "plan.zpd"), "File plan.zpd doesn't exist!");
    EXPECT_EQ(formatText(631, "x.zpd"), "File x.zpd already exists!\rOverwrite it?");
    EXPECT_EQ(text(99), "Standard");
}

TEST(TbkConversion, EncodeTextResolvesEscapes)
{
    // "A$41$$B" comes out as four bytes: A, 0x41 (another A), one dollar and B. The expected value
    // for "$g1x" needs its explicit length of 2, because its leading zero byte would otherwise end
    // the string.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"A$41$$B", std::string("A\x41$B")},
        {"\xEC", "\x88"},              // ě through the table
        {"\xC6", "\x40"},              // no device code
        {"$8c", "\x8C"},               // escaped bytes bypass the table
        {"$g1x", std::string("\0x", 2)}, // no valid digit: 0, both characters consumed
        {"$1z", "\x01"},               // leading valid digit only
        {"a$", "a$"}, // nothing after "$": the character itself
        {"$F", "\x0F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tbkEncodeText(kBuiltin, c.in), c.out) << c.in;
}

TEST(TbkConversion, DecodeTakesFirstCharacterOrAt)
{
    // 0xE5 encodes to 0x8C, but 0x8C decodes to 0xBE, so encoding and then decoding need not give
    // the first character back.
    EXPECT_EQ(tbkDecode(kBuiltin, 0x8C), 0xBE);
    EXPECT_EQ(tbkDecode(kBuiltin, 0x7F), 0x7F);
    EXPECT_EQ(tbkDecode(kBuiltin, 0xFE), '@');
    EXPECT_EQ(tbkEncode(kBuiltin, 0xE5), 0x8C);
}

TEST(CommandCheck, LinesAndV16Rules)
{
    // The check is stricter than the encoder: "$1z" encodes to 0x01 but is an illegal dollar here.
    // With v16c set, a line starting with v may have 16 more characters but not 17, and no
    // national one, while the byte 0xE8 passes on a line starting with z.
    struct Case {
        std::string line;
        bool v16c;
        CommandFault fault;
    } cases[] = {
        {"zA$0d", false, CommandFault::None},
        {"x$$y", false, CommandFault::None},
        {"abc$", false, CommandFault::None},
        {"abc$a", false, CommandFault::None},
        {"$g1", false, CommandFault::IllegalDollar},
        {"$1z", false, CommandFault::IllegalDollar},
        {"v" + std::string(16, 'x'), true, CommandFault::None},
        {"v" + std::string(17, 'x'), true, CommandFault::V16TooLong},
        {"v" + std::string(17, 'x'), false, CommandFault::None},
        {"vab\xE8", true, CommandFault::V16National},
        {"zA\xE8\x9A", true, CommandFault::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkCommandLine(c.line, c.v16c), c.fault) << c.line;
}

TEST(CommandCheck, MemoShowsTheFaultOnceAndEmptyMemoPasses)
{
    test::ScriptedAsker asker;
    // True means that a fault was shown, so the empty memo gives false. Two bad lines still give
    // one message.
    EXPECT_FALSE(checkCommandMemo({"", ""}, true, asker));
    EXPECT_TRUE(checkCommandMemo({"ok", "$zz", "$qq"}, false, asker));
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Illegal using of character $ in command (-s)");
    EXPECT_TRUE(checkCommandMemo({"v12345678901234567"}, true, asker));
    EXPECT_EQ(asker.texts.back(), text(698));
    EXPECT_EQ(memoTextSize({"ab", "", "cde"}), 7);
}

TEST(DallasKey, PadsAndUppercases)
{
    EXPECT_EQ(normalizeDallasKey("1a2b"), "000000001A2B");
    EXPECT_EQ(normalizeDallasKey(""), "000000000000");
    EXPECT_EQ(normalizeDallasKey("abcdefABCDEF"), "ABCDEFABCDEF");
    // The g is no hex digit and keeps its case, yet the key is padded to 12 characters like a good
    // one.
    EXPECT_EQ(normalizeDallasKey("1g"), "00000000001g");
}

TEST(Gps, ParseTable)
{
    // 49 degrees 12.3456 minutes is (49 * 60 + 12.3456) * 10000 = 29523456, and S, W or a minus
    // sign makes the value negative. The literals are split after \xB0 because the hex escape
    // would otherwise swallow the digits behind it.
    struct Case {
        std::string text;
        int limit;
        bool ok;
        int32_t value;
    } cases[] = {
        {"N 49\xB0" "12.3456'", 90, true, 29523456},
        {"W 17 5.5", 180, true, -(17 * 60 + 5) * 10000 - 5000},
        {"S 1\xB0" "0.5", 90, true, -(60 * 10000 + 5000)},
        {".5", 90, true, 5000},
        {"-10\xB0" "30", 180, true, -(600 + 30) * 10000},
        {"91\xB0" "0.0", 90, false, 0},
        {"49\xB0" "60.0", 90, false, 0},
        {"4x\xB0" "1.0", 90, false, 0},
        {"49\xB0" "1.12345", 90, false, 0},
        {"", 90, false, 0},
        {"N  ", 90, false, 0},
        {"E 180\xB0" "0.0", 180, true, 180 * 60 * 10000},
    };
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(parseGpsCoordinate(c.text, c.limit, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Gps, FormatAndRoundTrip)
{
    EXPECT_EQ(formatGpsCoordinate(29523456, false), "N  49\xB0" "12.3456'");
    EXPECT_EQ(formatGpsCoordinate(-10255000, true), "W  17\xB0" " 5.5000'");
    EXPECT_EQ(formatGpsCoordinate(0, true), "    0\xB0" " 0.0000'");
    for (int32_t v : {0, 1, -1, 29523456, -10255000, 180 * 600000, -90 * 600000, 12345678}) {
        // 12345678 is about 20.6 degrees and fits either axis, so it is put on x by hand.
        const bool isX = std::abs(int64_t(v)) > 90 * 600000 || v == 12345678;
        // 7 is none of the values tried, so a parser that reports success without storing a result
        // is caught.
        int32_t back = 7;
        ASSERT_TRUE(parseGpsCoordinate(formatGpsCoordinate(v, isX), isX ? 180 : 90, back)) << v;
        EXPECT_EQ(back, v);
    }
}
