/*
 * Covers three low-level helpers: reading and writing integers in both byte orders, the packed
 * glyph record, and splitting text into lines, along with the size-limited file read. The reader
 * cases show that a refused read yields 0 or false instead of running past the end. The glyph
 * cases fix the record layout that font files depend on, and the line cases hold the walking and
 * the splitting function to the same result.
 */
#include "common/core/bytes.h"
#include "common/core/glyph.h"
#include "common/core/textlines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace kezo;

TEST(Bytes, ReadsBothByteOrdersAndStopsAtTheEnd)
{
    ByteWriter w;
    w.u16le(0x1234);
    w.u16be(0x1234);
    w.u32le(0x10027654);
    w.u24be(0xABCDEF);
    ByteReader r(w.data());
    EXPECT_EQ(r.u16le(), 0x1234);
    EXPECT_EQ(r.u16be(), 0x1234);
    EXPECT_EQ(r.u32le(), 0x10027654u);
    EXPECT_EQ(r.u24be(), 0xABCDEFu);
    EXPECT_TRUE(r.ok());
    // The four reads above used all 2 + 2 + 4 + 3 = 11 bytes, so this one gets 0, and only ok()
    // tells it from a real zero byte.
    EXPECT_EQ(r.u8(), 0);
    EXPECT_FALSE(r.ok());

    ByteReader r2(std::string_view("\x01\x02\x03", 3));
    std::string s;
    // A read that is too long does not move the position, so after three refusals the last call
    // can still take all 3 bytes.
    EXPECT_FALSE(r2.bytes(4, s));
    EXPECT_EQ(r2.pos(), 0u);
    EXPECT_EQ(r2.u32be(), 0u);
    EXPECT_FALSE(r2.seek(4));
    EXPECT_TRUE(r2.bytes(3, s));
}

TEST(Glyph, PacksColumnsForShortAndTallFonts)
{
    Glyph g;
    ASSERT_TRUE(g.reset(5, 7));
    EXPECT_EQ(g.columnBytes(), 5);
    EXPECT_EQ(g.width(), 5);
    g.setDot(0, 0, true);
    g.setDot(4, 6, true);
    // Two header bytes come first, then the columns, with the top row in bit 7. Dot (4, 6) is
    // therefore in byte 2 + 4 = 6 with value 0x80 >> 6 = 0x02.
    EXPECT_EQ(g.record()[2], 0x80);
    EXPECT_EQ(g.record()[6], 0x02);
    EXPECT_TRUE(g.dot(4, 6));
    EXPECT_FALSE(g.dot(5, 0));
    EXPECT_FALSE(g.setDot(0, 7, true));

    Glyph tall;
    ASSERT_TRUE(tall.reset(3, 28));
    EXPECT_EQ(tall.bytesPerColumn(), 4);
    EXPECT_EQ(tall.columnBytes(), 12);
    tall.setDot(1, 8, true);  // row 9: bit 7 of the column's second byte
    tall.setDot(2, 27, true);
    EXPECT_EQ(tall.record()[2 + 4 + 1], 0x80);
    // Row 27 is the fourth row of the column's last byte, hence 0x80 >> 3 = 0x10.
    EXPECT_EQ(tall.record()[2 + 8 + 3], 0x10);
    // columnBits() counts the other way from the record: row 0 is bit 0.
    EXPECT_EQ(tall.columnBits(2), 1u << 27);
    EXPECT_FALSE(tall.reset(64, 28)); // 256 column bytes do not fit a record

    Glyph zeroHeight; // a height of 0 counts as 7 rows
    zeroHeight.record()[0] = 2;
    EXPECT_EQ(zeroHeight.width(), 2);
    EXPECT_EQ(zeroHeight.effectiveHeight(), 7);
}

TEST(TextLines, AcceptsEveryLineEnd)
{
    const auto lines = splitLines("a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_EQ(splitLines("x\r\n").size(), 1u);
    EXPECT_EQ(joinLinesCrLf({"a", "b"}), "a\r\nb\r\n");
}

TEST(TextLines, WalkingGivesTheSameLinesAsSplitting)
{
    for (const std::string_view text : {"a\r\nb\nc\rd\r\n\r\ne", "x\r\n", "", "\n\n", "last"}) {
        std::vector<std::string> walked;
        size_t lastNext = 0;
        forEachLine(text, [&](std::string_view line, size_t next) {
            walked.emplace_back(line);
            EXPECT_GT(next, lastNext);
            lastNext = next;
            return true;
        });
        EXPECT_EQ(walked, splitLines(text)) << text;
        // The last `next` must be the text's length; for the empty text the callback does not run
        // and 0 is already right.
        EXPECT_EQ(lastNext, text.size()) << text;
    }
    int seen = 0;
    // Returning false ends the walk, here at the second of three lines.
    forEachLine("a\nb\nc\n", [&](std::string_view, size_t) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
}

TEST(TextLines, BoundedReadRefusesLargerFiles)
{
    const std::string path = testing::TempDir() + "bounded.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(100, 'x');
    }
    std::string bytes;
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99, which also empties
    // the buffer.
    EXPECT_EQ(readFileBounded(path, 100, bytes), BoundedRead::Ok);
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_EQ(readFileBounded(path, 99, bytes), BoundedRead::TooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(readFileBounded(path + ".missing", 100, bytes), BoundedRead::CannotOpen);
    // a device that never ends is refused at the bound
    EXPECT_EQ(readFileBounded("/dev/zero", 200000, bytes), BoundedRead::TooLarge);
    std::remove(path.c_str());
}
