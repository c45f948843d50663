#include "common/core/intelhex.h"
#include "common/core/textlines.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {
std::vector<uint8_t> pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 31 + (i >> 8));
    return v;
}
} // namespace

TEST(IntelHex, RecordFormatAndChecksum)
{
    EXPECT_EQ(ihex::formatRecord(ihex::EndOfFile, 0, {}), ":00000001FF");
    const uint8_t seg[] = {0x10, 0x00};
    EXPECT_EQ(ihex::formatRecord(ihex::ExtendedSegment, 0, seg), ":020000021000EC");
    const uint8_t d[] = {0x3F, 0xAB};
    EXPECT_EQ(ihex::formatRecord(ihex::Data, 0x1234, d), ":021234003FABCE");
}

TEST(IntelHex, WriterSplitsRecordsAtThirtyTwoBytesAndBanks)
{
    const auto data = pattern(0x10000 - 0x20 + 40); // crosses into bank 1
    ihex::Writer w;
    ASSERT_TRUE(w.write(0x20, data));
    w.end();
    const auto lines = splitLines(w.text());
    EXPECT_EQ(w.text().substr(w.text().size() - 13), ":00000001FF\r\n");
    size_t segIdx = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(":02000002", 0) == 0)
            segIdx = i;
        ASSERT_LE(lines[i].size(), 1 + 2 * (5 + 32u)) << i;
    }
    ASSERT_GT(segIdx, 0u);
    EXPECT_EQ(lines[segIdx], ":020000021000EC");
    EXPECT_EQ(lines[segIdx - 1].substr(0, 7), ":20FFE0"); // last record of bank 0 ends at 0xFFFF
    EXPECT_EQ(lines[segIdx + 1].substr(0, 7), ":200000");

    const auto parsed = ihex::parse(w.text());
    ASSERT_EQ(parsed.error, ihex::Error::None);
    EXPECT_TRUE(parsed.sawEnd);
    const auto img = ihex::toImage(parsed.records);
    EXPECT_EQ(img.lowest(), 0x20u);
    EXPECT_EQ(img.flat(0x20), data);
}

TEST(IntelHex, WriterRefusesBeyondLimitAndBackwards)
{
    ihex::Writer w(0x20000);
    const auto data = pattern(16);
    EXPECT_FALSE(w.write(0x1FFF8, data));
    EXPECT_TRUE(w.write(0x100, data));
    EXPECT_FALSE(w.write(0x100, data));
    EXPECT_TRUE(w.write(0x120, data)); // a new block starts a new record
    const auto lines = splitLines(w.text());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 7), ":100120");
}

TEST(IntelHex, DamagedLinesAreReportedWithTheirLineNumber)
{
    struct Case {
        std::string text;
        ihex::Error error;
        int line;
    } cases[] = {
        {":021234003FABCE\r\n021234003FABCE\r\n", ihex::Error::MissingColon, 2},
        {":021234003FAB\r\n", ihex::Error::LengthMismatch, 1},          // short
        {":021234003FABCE00\r\n", ihex::Error::LengthMismatch, 1},      // long
        {":0212340G3FABCE\r\n", ihex::Error::BadDigit, 1},
        {":021234003FABCF\r\n", ihex::Error::BadChecksum, 1},
        {":00000007F9\n", ihex::Error::UnknownType, 1},
        {":021234003FABCE\n\n", ihex::Error::Truncated, 2},
        {":021234003fabce\r\n", ihex::Error::BadDigit, 1}, // lower case is not what we write
        {":0", ihex::Error::LengthMismatch, 1},
    };
    for (const auto& c : cases) {
        const auto r = ihex::parse(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.errorLine, c.line) << c.text;
    }
    EXPECT_EQ(ihex::parse(":021234003fabce\r:00000001FF", true).error, ihex::Error::None);
}

TEST(IntelHex, LinearAddressRecordsPlaceData)
{
    const std::string text = ":020000040001F9\n:0100100055 9A\n";
    // a blank inside the line is a bad digit
    EXPECT_EQ(ihex::parse(text).error, ihex::Error::BadDigit);
    const auto r = ihex::parse(":020000040001F9\n:01001000559A\n:00000001FF\n");
    ASSERT_EQ(r.error, ihex::Error::None);
    const auto img = ihex::toImage(r.records);
    ASSERT_EQ(img.bytes.size(), 1u);
    EXPECT_EQ(img.lowest(), 0x10010u);
}
