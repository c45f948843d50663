/*
 * Checks the panel database itself and the reader that fills its fonts from file bytes. The font
 * tests build small files from glyphRecord() and keyBytes(), feed them to readFontBytes() and then
 * look at the glyphs and the key table in the database. Tests that compare keys first call
 * ResetFonts(true), which loads the default key table, so that a key the file did not set can be
 * recognised. The last test pins the wording of a few messages.
 */
#include "inner/core/paneldatabase.h"
#include "inner/core/strings.h"

#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

std::unique_ptr<PanelDatabase> newDb()
{
    return std::make_unique<PanelDatabase>();
}

} // namespace

TEST(PanelDatabase, DefaultsAfterCreation)
{
    auto db = newDb();
    EXPECT_EQ(db->PanelType, 1);
    EXPECT_EQ(db->FwVersion, 2);
    EXPECT_EQ(db->PanelLength, 135);
    EXPECT_EQ(db->DestWindow, (WindowGeometry{0, 7, 24, 134}));
    EXPECT_EQ(db->TariffDigits, 0xF1);
    EXPECT_EQ(db->tariffNumbers(), 1);
    EXPECT_EQ(db->DefaultFont, 3);
    // The enabled commands are gathered in table order into one string, so a missing, extra or
    // reordered command fails the same comparison.
    std::string enabled;
    for (int i = 0; i < kIbisCommandCount; ++i)
        if (db->IbisCommands[size_t(i)])
            enabled += std::string(kIbisCommandNames[size_t(i)]) + ",";
    EXPECT_EQ(enabled, "l,z,u,e,x,a,aV,");
    EXPECT_EQ(db->AutoformatTable[0], (std::array<uint8_t, 3>{3, 2, 0}));
    EXPECT_EQ(db->AutoformatTable[7], (std::array<uint8_t, 3>{0, 1, 0}));
    EXPECT_EQ(db->AutoformatTable[8], (std::array<uint8_t, 3>{255, 255, 0}));
    EXPECT_EQ(db->Windows[WinDestination].Left, 24);
    EXPECT_EQ(db->Windows[WinDestination].Right, 134);
    EXPECT_EQ(db->Windows[WinLine].Right, 20);
    EXPECT_EQ(db->Windows[WinStop].Top, 7);
    EXPECT_EQ(db->Windows[WinCycleRight].Right, 134);
    EXPECT_EQ(db->Windows[WinMim].Number, -1);
    EXPECT_EQ(db->Windows[WinMim].SlideDown, 8);
    EXPECT_TRUE(db->TbkPath.empty());
    // The arguments are cycle, half and step; cycles count from 0, halves and steps from 1.
    const CycleHalf& h = db->cycleHalf(9, 2, 33);
    EXPECT_EQ(h.SupplementaryText, 255);
    EXPECT_EQ(h.EndEffect, 4);
    EXPECT_FALSE(h.inUse());
}

TEST(PanelDatabase, SetDefaultsKeepsDataVersionFontsAndCycles)
{
    auto db = newDb();
    // Values unlike the defaults go in first, so the checks show whether SetDefaults() wrote a
    // field or left it. Glyphs and cycles survive, so emptying a database fully takes more than
    // this call.
    db->DataVersion = "V1";
    db->PanelType = 2;
    db->CodeTable.Name = "kody";
    db->IbisTexts[0] = "x";
    db->Fonts[1][65].reset(3, 7);
    db->cycleHalf(0, 1, 1).Width = 5;
    db->SetDefaults();
    EXPECT_EQ(db->DataVersion, "V1");
    EXPECT_EQ(db->PanelType, 1);
    EXPECT_TRUE(db->CodeTable.Name.empty());
    EXPECT_TRUE(db->IbisTexts[0].empty());
    EXPECT_TRUE(db->Fonts[1][65].defined());
    EXPECT_EQ(db->cycleHalf(0, 1, 1).Width, 5);
}

TEST(PanelDatabase, CharacterConversions)
{
    auto db = newDb();
    db->ResetFonts(true);
    EXPECT_EQ(db->TbkDecode(0x8D), 0xE5);
    EXPECT_EQ(db->TbkDecode(0xFE), 'd'); // no character has it
    EXPECT_EQ(db->TbkDecode(0x35), 0x35);
    EXPECT_EQ(db->AnsiToPanelCode(0x40), 0x40); // no key, below 128: unchanged
    EXPECT_EQ(db->AnsiToPanelCode(0x07), 0x07);
    EXPECT_EQ(db->AnsiToPanelCode(0xA0), 32);   // no key, 128-255: blank
    EXPECT_EQ(db->AnsiToPanelCode(0xC8), 0x80);
    EXPECT_EQ(db->PanelCodeToAnsi(0x80), 0xC8);
    EXPECT_EQ(db->PanelCodeToAnsi(0xF0), 0x40);
    EXPECT_EQ(db->PanelCodeToAnsi(0x41), 0x41);
    // 0x51 and 0xF1 now both give Q; the answer is the lower code, which keeps the letter at its
    // own place.
    db->KeyTable[0xF1] = 'Q'; // a character with two keys takes the lower code
    EXPECT_EQ(db->AnsiToPanelCode('Q'), 'Q');
    // MapString rewrites the string in place with the same rules as AnsiToPanelCode: C8 becomes
    // 80, and A0, having no key, becomes a blank.
    std::string s = "A\xC8\xA0";
    db->MapString(s);
    EXPECT_EQ(s, "A\x80 ");
    db->ResetFonts(false);
    EXPECT_EQ(db->PanelCodeToAnsi(0x41), 0x41);
    // Without the default keys no panel code gives C8 any more, so it falls back to a blank.
    EXPECT_EQ(db->AnsiToPanelCode(0xC8), 32);
}

TEST(PanelDatabase, SupplementaryTextsKeepHighest)
{
    auto db = newDb();
    db->setSupplementaryText(5, "abc");
    db->setSupplementaryText(3, "x");
    EXPECT_EQ(db->SupplementaryHighest, 5);
    // Clearing the highest text moves the mark down to the next used number: 4 is empty, so it
    // lands on 3.
    db->setSupplementaryText(5, "");
    EXPECT_EQ(db->SupplementaryHighest, 3);
    // Numbers 0 and 255 are refused without touching the mark; 255 is also what an unset cycle
    // half holds as its supplementary text.
    db->setSupplementaryText(0, "ignored");
    db->setSupplementaryText(255, "ignored");
    EXPECT_EQ(db->SupplementaryHighest, 3);
}

TEST(PanelDatabase, CopyIsIndependent)
{
    auto db = newDb();
    db->LINKY.insert("0001", "a\r");
    auto copy = std::make_unique<PanelDatabase>(*db);
    EXPECT_TRUE(sameDatabase(*db, *copy));
    // The insert goes into the copy alone; if the two shared their lists, both would change and
    // still compare equal.
    copy->LINKY.insert("0002", "b\r");
    EXPECT_FALSE(sameDatabase(*db, *copy));
}

// --- font files ---

namespace {

// A glyph record is the code, the number of column bytes, the height and then the columns. A
// distinct fill byte tells which record a stored glyph came from.
std::string glyphRecord(uint8_t code, uint8_t n, uint8_t h, uint8_t fillByte)
{
    std::string s;
    s += char(code);
    s += char(n);
    s += char(h);
    s.append(n, char(fillByte));
    return s;
}

// Values run from 1, so a stored key tells its place in the table; count has to stay within 255
// for that.
std::string keyBytes(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += char(i + 1);
    return s;
}

} // namespace

TEST(FontFile, LayoutAWithKeyTable)
{
    // Font 3 with glyphs 65 and 66 (N = 5, H = 7): E3 00 12, the records, FF 00, then FF 00 and 159 keys.
    std::string f = "\xE3";
    // The length 0x12 is 18: two records of 3 + 5 bytes and the closing FF 00. The explicit size 2
    // keeps the leading zero byte, at which a plain literal would end.
    f += std::string("\x00\x12", 2);
    f += glyphRecord(65, 5, 7, 0x11) + glyphRecord(66, 5, 7, 0x22);
    f += std::string("\xFF\x00", 2);
    f += std::string("\xFF\x00", 2) + keyBytes(159);
    auto db = newDb();
    db->ResetFonts(true);
    ProgressHost host;
    EXPECT_TRUE(db->readFontBytes(f, host));
    EXPECT_EQ(db->Fonts[3][65].columnBytes(), 5);
    EXPECT_EQ(db->Fonts[3][65].height(), 7);
    EXPECT_EQ(db->Fonts[3][66].columns()[4], 0x22);
    EXPECT_FALSE(db->Fonts[3][67].defined());
    // The 159 keys cover codes 33-175 with 143 values and then 240-255 with 16, so value 144 lands
    // at 240 and the codes between get none.
    EXPECT_EQ(db->KeyTable[33], 1);
    EXPECT_EQ(db->KeyTable[175], 143);
    EXPECT_EQ(db->KeyTable[240], 144);
    EXPECT_EQ(db->KeyTable[255], 159);
}

TEST(FontFile, LayoutAEdgeCases)
{
    auto db = newDb();
    db->ResetFonts(true);
    db->Fonts[0][66].reset(2, 7);
    // Block ending with glyph 255 (no end record), N = 0 record keeps the old glyph, key table cut after 100.
    std::string f = "\xE0";
    f += std::string("\x00\x40", 2); // a length too large: the glyph 255 ends the block anyway
    f += glyphRecord(65, 1, 7, 0x33);
    // In this layout a record with N = 0 is two bytes long, with no height byte after the 0.
    f += std::string("\x42\x00", 2);
    f += glyphRecord(255, 2, 7, 0x44);
    f += std::string("\xFF\x00", 2) + keyBytes(100);
    ProgressHost host;
    EXPECT_TRUE(db->readFontBytes(f, host));
    EXPECT_EQ(db->Fonts[0][65].columnBytes(), 1);
    EXPECT_EQ(db->Fonts[0][66].columnBytes(), 2);
    EXPECT_EQ(db->Fonts[0][255].columnBytes(), 2);
    // 100 keys starting at code 33 reach 132; from 133 on the defaults remain.
    EXPECT_EQ(db->KeyTable[132], 100);
    EXPECT_EQ(db->KeyTable[133], DefaultKeyTable(PanelFamily::Inner)[133]);

    // Without the trailing 0 byte the key table stays.
    auto db2 = newDb();
    db2->ResetFonts(true);
    std::string g = "\xE1";
    // Length 8 is 3 + 3 bytes of glyph and FF 00; the lone FF after it does not open a key table.
    g += std::string("\x00\x08", 2) + glyphRecord(65, 3, 7, 1) + std::string("\xFF\x00", 2) + "\xFF";
    EXPECT_TRUE(db2->readFontBytes(g, host));
    EXPECT_EQ(db2->Fonts[1][65].columnBytes(), 3);
    EXPECT_EQ(db2->KeyTable, DefaultKeyTable(PanelFamily::Inner));
}

TEST(FontFile, LayoutBAndTruncation)
{
    // Layout B has no blocks: each record names its own font, as code, E3, N, H and the columns,
    // nine bytes here.
    std::string f = "\x41\xE3\x05\x07" + std::string(5, '\x01') + "\x42\xE3\x05\x07" + std::string(5, '\x02');
    auto db = newDb();
    ProgressHost host;
    EXPECT_TRUE(db->readFontBytes(f, host));
    EXPECT_EQ(db->Fonts[3][66].columns()[0], 2);

    auto db2 = newDb();
    // Cutting 2 of 18 bytes leaves the second record short. Reading reports failure, yet the first
    // glyph is already stored and stays.
    EXPECT_FALSE(db2->readFontBytes(f.substr(0, f.size() - 2), host)); // ends inside the second record
    EXPECT_TRUE(db2->Fonts[3][65].defined());
    EXPECT_FALSE(db2->Fonts[3][66].defined());
    EXPECT_TRUE(db2->readFontBytes("", host)); // a 0-byte file is an empty set, as the writer makes one
}

TEST(FontFile, StopFlagAndMissingFile)
{
    // The flag goes up on the second progress call; the second glyph is still stored and the third
    // is not.
    struct StopAfterFirst : ProgressHost {
        int calls = 0;
        void setProgress(int) override
        {
            if (++calls == 2)
                StopImport = true;
        }
    } host;
    std::string f = "\x41\xE0\x01\x07\x01\x42\xE0\x01\x07\x01\x43\xE0\x01\x07\x01";
    auto db = newDb();
    // A stopped import returns true, so the caller has to look at the flag to tell it from a
    // complete one.
    EXPECT_TRUE(db->readFontBytes(f, host));
    EXPECT_TRUE(db->Fonts[0][66].defined());
    EXPECT_FALSE(db->Fonts[0][67].defined());

    test::ScriptedAsker asker;
    EXPECT_FALSE(db->ReadFontFile("/nonexistent/dir/x.fnt", host, &asker));
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Odepřen přístup k souboru /nonexistent/dir/x.fnt");
}

TEST(Strings, GKezo1Texts)
{
    // resText gives the raw text with its $ placeholder; FormatMsg puts the argument there, as
    // with 0005 below.
    EXPECT_EQ(resText(449), "Načteno pouze po číslo $");
    EXPECT_EQ(FormatMsg(405, "0005"), "Zastávka 0005 již existuje! \rPřepsat ji?");
    EXPECT_EQ(resText(323), "Storno");
}
