/*
 * Checks the conversions between Windows-1250, UTF-8 and the Kamenicky code, and the device code
 * tables that map the upper 128 characters to a panel's codes. The loops run over whole code
 * ranges to show that a conversion can be undone, while single values pin chosen letters and the
 * replacement for characters with no match. The .tbk cases cover the two ways of reading the name
 * and a failed read.
 */
#include "common/core/codepage.h"
#include "common/core/devicecodetable.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;

TEST(CodePage, EveryWindows1250ByteSurvivesUtf8RoundTrip)
{
    // Windows-1250 leaves a few bytes such as 0x81 unassigned, and these must survive too, so each
    // needs a UTF-8 form of its own.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += char(b);
    const std::string utf8 = cp1250ToUtf8(all);
    EXPECT_EQ(utf8ToCp1250(utf8), all);
}

TEST(CodePage, CzechLettersMapToUnicode)
{
    EXPECT_EQ(cp1250ToUtf8("\x8a\x9e\xe8\xf8\xec"), "Šžčřě");
    EXPECT_EQ(utf8ToCp1250("Žluťoučký kůň"), "\x8elu\x9dou\xe8k\xfd k\xf9\xf2");
    // The three UTF-8 bytes of the foreign character give one replacement, not three.
    EXPECT_EQ(utf8ToCp1250("日x", '#'), "#x");
    EXPECT_EQ(utf8ToCp1250(std::string("\xc3", 1), '#'), "#"); // cut sequence
}

TEST(CodePage, KamenickyToWindows1250)
{
    EXPECT_EQ(kamenickyToCp1250(0x80), 0xC8); // Č
    EXPECT_EQ(kamenickyToCp1250(0xB0), 0xA0); // box drawing: no letter
    EXPECT_EQ(kamenickyToCp1250(0x41), 0x41);
    EXPECT_EQ(kamenickyToCp1250(0xF9), 0xFF);
    // every mapped letter comes back
    for (int k = 0x80; k < 0x100; ++k) {
        const uint8_t w = kamenickyToCp1250(uint8_t(k));
        // 0xA0 stands for every code without a letter, so it cannot be turned back and is left
        // out.
        if (w != 0xA0) {
            EXPECT_EQ(cp1250ToKamenicky(w), k) << k;
        }
    }
}

TEST(DeviceCodeTable, BuiltinTablesDifferOnlyInLAcute)
{
    const auto db = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);
    const auto panel = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::PanelEditor);
    EXPECT_EQ(db.encode(0xEC), 0x88);
    EXPECT_EQ(db.encode(0xC6), 0x40);
    EXPECT_EQ(db.encode(0x7F), 0x7F);
    EXPECT_EQ(db.encode(0xE5), 0x8C);
    EXPECT_EQ(panel.encode(0xE5), 0x8D);
    EXPECT_EQ(db.decode(0x8C, '@'), 0xBE); // first of the two characters sharing the code
    EXPECT_EQ(db.decode(0x7F, '@'), 0x7F);
    // No character has the code 0xFE, so the second argument is returned.
    EXPECT_EQ(db.decode(0xFE, '@'), '@');
    EXPECT_EQ(panel.decode(0xFE, 'd'), 'd');
    int differing = 0;
    // Index i stands for character 0x80 + i. The one difference is 0xE5 at index 101, with 0x8C in
    // one table and 0x8D in the other.
    for (size_t i = 0; i < 128; ++i)
        differing += db.codes()[i] != panel.codes()[i];
    EXPECT_EQ(differing, 1);
}

TEST(DeviceCodeTable, ReadsTbkFileAndRefusesShortOne)
{
    QTemporaryDir dir;
    std::string bytes;
    // The codes run backwards from 0xFF to 0x80, so character 0x80 must encode as 0xFF and a table
    // read from the wrong offset would show.
    for (int i = 0; i < 128; ++i)
        bytes += char(0x80 + (127 - i));
    // The name field is 13 + 19 = 32 bytes. By default the name ends at the CR; SkipCrLf drops the
    // line end and reads on to the first zero byte.
    bytes += std::string("mytable\r\nrest", 13) + std::string(19, '\0');
    const QString path = dir.filePath("a.tbk");
    ASSERT_TRUE(test::writeFile(path, bytes));

    DeviceCodeTable t;
    std::string err;
    ASSERT_TRUE(DeviceCodeTable::readTbk(path.toStdString(), t, err));
    EXPECT_EQ(t.encode(0x80), 0xFF);
    EXPECT_EQ(t.name(), "mytable");
    ASSERT_TRUE(DeviceCodeTable::readTbk(path.toStdString(), t, err, DeviceCodeTable::NameRule::SkipCrLf));
    EXPECT_EQ(t.name(), "mytablerest");

    const QString shortPath = dir.filePath("short.tbk");
    // 100 bytes do not even hold the 128 codes.
    ASSERT_TRUE(test::writeFile(shortPath, bytes.substr(0, 100)));
    DeviceCodeTable kept = t;
    EXPECT_FALSE(DeviceCodeTable::readTbk(shortPath.toStdString(), t, err));
    EXPECT_NE(err.find("short.tbk"), std::string::npos);
    EXPECT_EQ(t, kept); // a failed read leaves the table alone
    EXPECT_FALSE(DeviceCodeTable::readTbk(dir.filePath("none.tbk").toStdString(), t, err));
}
