/*
 * Checks Intel HEX from single records up to whole images. Text from formatRecord() and Writer is
 * compared with literal lines and sent back through parse() and toImage(), which turns records
 * into placed bytes below a limit given by the caller. Below parse(), readRecord() is tested on
 * one line with strict and lenient options, and RecordReader on line ends, line numbers and
 * staying at an error.
 */
#include "common/core/intelhex.h"
#include "common/core/textlines.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {
// The factor 31 is odd, so 256 neighbouring values all differ, and the added page number shifts
// each following page. A block placed 256 bytes off would therefore not match.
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
    // The checksum brings the byte sum to 0 modulo 256: 02 + 12 + 34 + 00 + 3F + AB is 0x132, and
    // 0x100 - 0x32 is 0xCE.
    const uint8_t d[] = {0x3F, 0xAB};
    EXPECT_EQ(ihex::formatRecord(ihex::Data, 0x1234, d), ":021234003FABCE");
}

TEST(IntelHex, WriterSplitsRecordsAtThirtyTwoBytesAndBanks)
{
    // The data starts at 0x20 and ends 40 bytes into bank 1, where it needs one record of 32 and
    // one of 8.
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
        // A colon, then two digits for each of the 5 bytes of count, address, type and checksum
        // and for up to 32 data bytes: at most 75 characters.
        ASSERT_LE(lines[i].size(), 1 + 2 * (5 + 32u)) << i;
    }
    // Index 0 would mean that no bank record was found, and the lines before and after it are
    // looked at next.
    ASSERT_GT(segIdx, 0u);
    EXPECT_EQ(lines[segIdx], ":020000021000EC");
    EXPECT_EQ(lines[segIdx - 1].substr(0, 7), ":20FFE0"); // last record of bank 0 ends at 0xFFFF
    EXPECT_EQ(lines[segIdx + 1].substr(0, 7), ":200000");

    const auto parsed = ihex::parse(w.text());
    ASSERT_EQ(parsed.error, ihex::Error::None);
    EXPECT_TRUE(parsed.sawEnd);
    const auto placed = ihex::toImage(parsed.records, 0x20000);
    ASSERT_TRUE(placed.ok());
    const auto& img = placed.image;
    EXPECT_EQ(img.lowest(), 0x20u);
    EXPECT_EQ(img.flat(0x20), data);
}

TEST(IntelHex, WriterRefusesBeyondLimitAndBackwards)
{
    ihex::Writer w(0x20000);
    const auto data = pattern(16);
    // 0x1FFF8 + 16 is 0x20008, past the limit. The refused write leaves no text and does not move
    // the writer, so the lower address 0x100 is still accepted next.
    EXPECT_FALSE(w.write(0x1FFF8, data));
    EXPECT_TRUE(w.write(0x100, data));
    // The first block ended at 0x10F, so starting again at 0x100 would go backwards.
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
        {":021234003FAB\r\n", ihex::Error::ShortLine, 1},
        {":021234003FABCE00\r\n", ihex::Error::LongLine, 1},
        {":0212340G3FABCE\r\n", ihex::Error::BadDigit, 1},
        {":021234003FABCF\r\n", ihex::Error::BadChecksum, 1},
        {":00000007F9\n", ihex::Error::UnknownType, 1},
        {":021234003FABCE\n\n", ihex::Error::Truncated, 2},
        {":021234003fabce\r\n", ihex::Error::BadDigit, 1}, // lower case is not what we write
        {":0", ihex::Error::ShortLine, 1},
    };
    for (const auto& c : cases) {
        const auto r = ihex::parse(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.errorLine, c.line) << c.text;
    }
    // The second argument admits lower-case digits. The text also shows that a lone CR ends a line
    // and that the last line needs no end.
    EXPECT_EQ(ihex::parse(":021234003fabce\r:00000001FF", true).error, ihex::Error::None);
}

TEST(IntelHex, LinearAddressRecordsPlaceData)
{
    const std::string text = ":020000040001F9\n:0100100055 9A\n";
    // a blank inside the line is a bad digit
    EXPECT_EQ(ihex::parse(text).error, ihex::Error::BadDigit);
    // The linear record gives the upper 16 bits: 0x0001 makes 0x10000, and the data address 0x0010
    // is added to it. The image holds just that one byte, not the space before it.
    const auto r = ihex::parse(":020000040001F9\n:01001000559A\n:00000001FF\n");
    ASSERT_EQ(r.error, ihex::Error::None);
    const auto placed = ihex::toImage(r.records, 0x20000);
    ASSERT_TRUE(placed.ok());
    ASSERT_EQ(placed.image.bytes.size(), 1u);
    EXPECT_EQ(placed.image.lowest(), 0x10010u);
}

namespace {
// Rows that expect an error leave out the last three fields, because the record is compared only
// after a successful read.
struct ReadCase {
    const char* name;
    std::string line;
    ihex::Error error;
    uint8_t type = 0;
    uint16_t address = 0;
    std::vector<uint8_t> data = {};
};

ihex::ReadOptions trailing(ihex::ReadOptions::Trailing t, size_t maxData = 255)
{
    ihex::ReadOptions o;
    o.trailing = t;
    o.maxData = maxData;
    return o;
}
} // namespace

TEST(IntelHexReader, OneLineGivesTheRecordOrWhatIsWrong)
{
    using E = ihex::Error;
    // Several rows break more than one rule and so fix which error wins. A blank after the
    // checksum is a bad digit rather than an odd count, and a count of 0x10 with two data bytes is
    // a short line although its checksum is wrong too.
    const ReadCase cases[] = {
        {"data", ":021234003FABCE", E::None, ihex::Data, 0x1234, {0x3F, 0xAB}},
        {"lower-case data", ":021234003fabce", E::None, ihex::Data, 0x1234, {0x3F, 0xAB}},
        {"end", ":00000001FF", E::None, ihex::EndOfFile, 0, {}},
        {"extended segment", ":020000021000EC", E::None, ihex::ExtendedSegment, 0, {0x10, 0x00}},
        {"start segment", ":0400000312345678E5", E::None, ihex::StartSegment, 0, {0x12, 0x34, 0x56, 0x78}},
        {"extended linear", ":020000040001F9", E::None, ihex::ExtendedLinear, 0, {0x00, 0x01}},
        {"start linear", ":04000005000000CD2A", E::None, ihex::StartLinear, 0, {0x00, 0x00, 0x00, 0xCD}},
        {"type not judged", ":00000007F9", E::None, 0x07, 0, {}},
        {"bad checksum", ":021234003FABCF", E::BadChecksum},
        {"odd digit count", ":021234003FABCE0", E::OddDigitCount},
        {"non-hex digit in data", ":0212340G3FABCE", E::BadDigit},
        {"non-hex digit in count", ":G21234003FABCE", E::BadDigit},
        {"blank inside", ":0212 34003FABCE", E::BadDigit},
        {"length past line end", ":101234003FABCE", E::ShortLine},
        {"count byte only", ":02", E::ShortLine},
        {"colon only", ":", E::ShortLine},
        {"characters after the checksum", ":021234003FABCE00", E::LongLine},
        {"trailing blank", ":00000001FF ", E::BadDigit},
        {"missing colon", "021234003FABCE", E::MissingColon},
        {"empty", "", E::MissingColon},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ihex::Record r;
        ASSERT_EQ(ihex::readRecord(c.line, r), c.error);
        if (c.error != E::None)
            continue;
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.address, c.address);
        EXPECT_EQ(r.data, c.data);
    }
}

TEST(IntelHexReader, OptionsForLenientReaders)
{
    using E = ihex::Error;
    using T = ihex::ReadOptions::Trailing;
    ihex::Record r;
    ihex::ReadOptions upper;
    upper.lowerCase = false;
    EXPECT_EQ(ihex::readRecord(":021234003fabce", r, upper), E::BadDigit);

    EXPECT_EQ(ihex::readRecord(":00000001FF \t", r, trailing(T::Blanks)), E::None);
    // Once the blanks are dropped nothing is left, so the line fails like an empty one.
    EXPECT_EQ(ihex::readRecord(" \t", r, trailing(T::Blanks)), E::MissingColon);
    EXPECT_EQ(ihex::readRecord(":00000001FF;x", r, trailing(T::Blanks)), E::BadDigit);

    // Going by character position: what follows the record is not read, what the record needs must be there.
    EXPECT_EQ(ihex::readRecord(":021234003FABCE;comment", r, trailing(T::Anything)), E::None);
    EXPECT_EQ(r.data, (std::vector<uint8_t>{0x3F, 0xAB}));
    // Half of the checksum is missing. Ignoring what follows a record does not excuse a record
    // that is incomplete.
    EXPECT_EQ(ihex::readRecord(":021234003FABC", r, trailing(T::Anything)), E::ShortLine);
    EXPECT_EQ(ihex::readRecord(":0212340G3FABCE", r, trailing(T::Anything)), E::BadDigit);

    // The longest data field is the reader's choice; the count byte is checked before anything is read.
    const std::vector<uint8_t> d(123, 0x11);
    const std::string long123 = ihex::formatRecord(ihex::Data, 0, d);
    EXPECT_EQ(ihex::readRecord(long123, r, trailing(T::Anything, 122)), E::TooLong);
    EXPECT_EQ(ihex::readRecord(long123, r), E::None);
    // The count 255 exceeds 122 and is refused before the missing data is noticed. With the
    // default limit of 255 the same text is merely too short.
    EXPECT_EQ(ihex::readRecord(":FF", r, trailing(T::Anything, 122)), E::TooLong);
    EXPECT_EQ(ihex::readRecord(":FF", r), E::ShortLine);

    // Readers that judge the checksums of data records only.
    ihex::ReadOptions dataOnly;
    // The option spares the end and extended-segment records, but type 03 is still judged: 01 + 03
    // + 03 needs F9, so F8 fails. Digits are checked in any case.
    dataOnly.dataChecksumsOnly = true;
    EXPECT_EQ(ihex::readRecord(":00000001FE", r), E::BadChecksum);
    EXPECT_EQ(ihex::readRecord(":00000001FE", r, dataOnly), E::None);
    EXPECT_EQ(r.type, ihex::EndOfFile);
    EXPECT_EQ(ihex::readRecord(":020000021000ED", r, dataOnly), E::None);
    EXPECT_EQ(r.data, (std::vector<uint8_t>{0x10, 0x00}));
    EXPECT_EQ(ihex::readRecord(":021234003FABCF", r, dataOnly), E::BadChecksum);
    EXPECT_EQ(ihex::readRecord(":0100000303F8", r, dataOnly), E::BadChecksum);
    EXPECT_EQ(ihex::readRecord(":0200000210G0EC", r, dataOnly), E::BadDigit);
}

TEST(IntelHexReader, EveryLineEndAndLineNumbers)
{
    const std::string records[] = {":0100000055AA", ":020000021000EC", ":01000000AA55", ":00000001FF"};
    for (const std::string eol : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(eol));
        std::string text;
        for (const auto& rec : records)
            text += rec + eol;
        text.insert(records[0].size() + eol.size(), eol); // an empty second line is skipped, and counted
        ihex::RecordReader reader(text);
        ihex::Record r;
        std::vector<int> lines;
        while (reader.next(r))
            lines.push_back(r.line);
        EXPECT_EQ(reader.error(), ihex::Error::None);
        EXPECT_TRUE(reader.atEnd());
        EXPECT_EQ(reader.offset(), text.size());
        EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 5}));
        // The failing last call to next() leaves the record as it was, so it still holds the end
        // record.
        EXPECT_EQ(r.type, ihex::EndOfFile);
    }
    // Mixed ends, no end after the last line; with empty lines refused the empty line is the error.
    const std::string mixed = ":0100000055AA\r\n\r:00000001FF";
    ihex::ReadOptions strict;
    strict.skipEmptyLines = false;
    ihex::RecordReader reader(mixed, strict);
    ihex::Record r;
    EXPECT_TRUE(reader.next(r));
    EXPECT_FALSE(reader.next(r));
    EXPECT_EQ(reader.error(), ihex::Error::MissingColon);
    EXPECT_EQ(reader.line(), 2);
    EXPECT_FALSE(reader.next(r)); // stays at the error
    // Only the data record is in the list; the end record shows up as sawEnd.
    EXPECT_EQ(ihex::parse(mixed).records.size(), 1u);
    EXPECT_TRUE(ihex::parse(mixed).sawEnd);
}

TEST(IntelHex, ImageStopsAtTheCallersLimit)
{
    // The limit 0x20000 is the first address not allowed. Segment 0x1000 puts two bytes at 0x1FFFE
    // and 0x1FFFF, which fit, while linear 0x0001 with address 0xFFFF puts its second byte at
    // 0x20000. The case near the top of 32 bits would run past 0xFFFFFFFF and must be refused, not
    // wrap round to 0.
    const struct {
        const char* name;
        std::string text;
        bool ok;
        int line;
    } cases[] = {
        {"linear 0x8000", ":0200000480007A\n:0100000055AA\n:00000001FF\n", false, 2},
        {"linear 0xFFFF near the top of 32 bits", ":02000004FFFFFC\n:02FFFF00556645\n:00000001FF\n", false, 2},
        {"last byte at the limit", ":020000040001F9\n:02FFFF00556645\n:00000001FF\n", false, 2},
        {"segment 0x1000 inside", ":020000021000EC\n:02FFFE00556646\n:00000001FF\n", true, 0},
        {"segment 0xF000 beyond", ":02000002F0000C\n:0100000055AA\n:00000001FF\n", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = ihex::parse(c.text);
        ASSERT_EQ(parsed.error, ihex::Error::None);
        const auto placed = ihex::toImage(parsed.records, 0x20000);
        EXPECT_EQ(placed.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(placed.image.highest(), 0x1FFFFu);
            continue;
        }
        // The line reported is that of the data record, not of the bank record before it, and no
        // partly filled image is handed back.
        EXPECT_EQ(placed.error, ihex::Error::OutOfRange);
        EXPECT_EQ(placed.errorLine, c.line);
        EXPECT_TRUE(placed.image.bytes.empty());
    }
}
