/*
 * Checks the naming rules for configuration files and the readers that load them. The name helpers
 * are plain functions from text to text, so their cases are tables of input and expected output.
 * The readers return an error code and fill a buffer given by the caller; each buffer is filled
 * with known values first, because a refused load must leave the caller's copy exactly as it was.
 */
#include "common/core/configfiles.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;

TEST(ConfigFileNames, FormatStringExtensionRules)
{
    // replaceEither: the outer-panel editor takes the chosen filter's extension in place of either one
    struct Case { const char* in; FormatStringExt ext; bool either; const char* out; };
    // An extension is recognised in any letter case but written in its exact form, so "s.Al"
    // becomes "s.aL". Without `either` only the requested extension is replaced and the other one
    // counts as part of the name, which gives "s.la.aL".
    const Case cases[] = {
        {"s", FormatStringExt::aL, true, "s.aL"},      {"s.LA", FormatStringExt::aL, true, "s.aL"},
        {"s.AL", FormatStringExt::aL, true, "s.aL"},   {"s.la", FormatStringExt::LA, true, "s.LA"},
        {"s.al", FormatStringExt::LA, true, "s.LA"},   {"s.txt", FormatStringExt::LA, true, "s.txt.LA"},
        {"s.la", FormatStringExt::aL, false, "s.la.aL"}, {"s.la", FormatStringExt::LA, false, "s.LA"},
        {"s.Al", FormatStringExt::aL, false, "s.aL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatStringSaveName(c.in, c.ext, c.either), QString::fromLatin1(c.out)) << c.in;
}

TEST(ConfigFileNames, SaveNameFromLabel)
{
    struct Case { const char* label; bool dropExt; const char* out; };
    // Leading blanks are dropped and the name ends at the next blank, which cuts off the date and
    // time. Only the last extension is removed, and a dot in first place does not start one.
    const Case cases[] = {
        {" fs.aL 01.02.26 10:00", false, "fs.aL"}, {" fs.aL 01.02.26 10:00", true, "fs"},
        {"  a.b.LA", true, "a.b"},                  {" .hidden", true, ".hidden"},
        {"", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveNameFromLabel(c.label, c.dropExt), QString::fromUtf8(c.out)) << c.label;
}

TEST(ConfigFileNames, ShortenPathCountsBothSeparators)
{
    struct Case { const char* in; const char* out; };
    // The limit is 32 characters. The second path has 40; dropping the drive and first folder and
    // adding two dots gives exactly 32. A text of 36 characters without a separator keeps its last
    // 31 behind a single dot.
    const Case cases[] = {
        {"C:\\kezo\\t.tbk", "C:\\kezo\\t.tbk"},
        {"C:\\1234567\\abcdefghijklmnop\\qrstu\\vw.tbk", "..\\abcdefghijklmnop\\qrstu\\vw.tbk"},
        {"/home/someone/abcdefghijklmnop/qrstu/vw.230", "../abcdefghijklmnop/qrstu/vw.230"},
        {"0123456789abcdefghijklmnopqrstuvwxyz", ".56789abcdefghijklmnopqrstuvwxyz"},
    };
    for (const auto& c : cases) {
        const QString got = shortenPath(QString::fromLatin1(c.in));
        EXPECT_EQ(got, QString::fromLatin1(c.out)) << c.in;
        EXPECT_LE(got.size(), 32);
    }
}

TEST(ConfigFileNames, IntervalTextHasDecimalComma)
{
    // The argument counts halves, so 19 gives 9,5, and whole values keep their ",0".
    EXPECT_EQ(intervalText(1), "0,5");
    EXPECT_EQ(intervalText(3), "1,5");
    EXPECT_EQ(intervalText(19), "9,5");
    EXPECT_EQ(intervalText(20), "10,0");
    EXPECT_EQ(intervalText(50), "25,0");
}

TEST(ConfigFiles, TableHeadReadsOnlyWhatTheTableNeeds)
{
    QTemporaryDir dir;
    std::array<uint8_t, 512> kz230;
    kz230.fill(7);
    const QString shortFile = dir.filePath("short.230");
    // One byte short of the 512 the table needs.
    ASSERT_TRUE(test::writeFile(shortFile, std::string(511, 'x')));
    EXPECT_EQ(readTableHead(shortFile, kz230), ConfigFileError::TooShort);
    EXPECT_EQ(readTableHead(dir.filePath("none.230"), kz230), ConfigFileError::Missing);
    // Checked after both failures: the fill value must still be there.
    EXPECT_EQ(kz230[0], 7);
    const QString good = dir.filePath("good.230");
    // Two different halves show that the whole 512 bytes are read in order, and the text after
    // them is ignored.
    ASSERT_TRUE(test::writeFile(good, std::string(256, 'a') + std::string(256, 'b') + "name"));
    ASSERT_EQ(readTableHead(good, kz230), ConfigFileError::None);
    EXPECT_EQ(kz230[255], 'a');
    EXPECT_EQ(kz230[511], 'b');
}

TEST(ConfigFiles, RefusedLoadsLeaveTheCopy)
{
    QTemporaryDir dir;
    CodeTableBytes codes;
    codes.fill(3);
    const QString big = dir.filePath("t.kod");
    // A file of the wrong length is refused, not cut to fit.
    ASSERT_TRUE(test::writeFile(big, std::string(129, 'a')));
    EXPECT_EQ(readCodeTableFile(big, codes), ConfigFileError::WrongSize);
    EXPECT_EQ(codes[0], 3);

    FormatStringSet strings;
    strings[0] = "zero";
    strings[4] = "four";
    const FormatStringSet before = strings;
    struct Case { std::string bytes; ConfigFileError error; };
    // A record is an id character, a length byte and the text. The second case starts with a good
    // record for id 1 and fails at the next, so nothing may be stored before the whole file has
    // been checked. The literals are split because "\x02ab" would be read as one hex escape, and
    // the lengths are given explicitly.
    const Case cases[] = {
        {std::string("0\x02" "ab", 4), ConfigFileError::BadRecord}, // only id "0"
        {std::string("1\x01" "a0\x01" "b", 6), ConfigFileError::BadRecord},
        {std::string(size_t(kFormatStringFileLimit + 1), '1'), ConfigFileError::TooLarge},
    };
    for (const auto& c : cases) {
        const QString p = dir.filePath("f.aL");
        ASSERT_TRUE(test::writeFile(p, c.bytes));
        EXPECT_EQ(readFormatStrings(p, strings), c.error);
        EXPECT_EQ(strings, before);
    }
}
