/*
 * Checks the data held for one panel slot and the free functions around it. The first tests pin
 * down what a new database contains and what reset, new and open each clear, since the three
 * differ in what they keep. Others derive the display type from the ticked commands, test the key
 * formats of the three lists and convert characters both ways. The last one walks through the
 * answers to an overwrite question, where a shared session carries an "all" answer from one key to
 * the next.
 */
#include "simulator/core/paneldatabase.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::kez;

namespace {

TIbisCommandSet commands(std::initializer_list<OuterCommand> on)
{
    TIbisCommandSet s;
    for (OuterCommand c : on)
        s.set(c, true);
    return s;
}

} // namespace

TEST(KezPanelDatabase, NewPanelTakesItsSlotAndStartsReset)
{
    // Arguments are slot, firmware index, height and length.
    const auto db = std::make_unique<PanelDatabase>(11, 5, 28, 224);
    EXPECT_EQ(db->Address, 11);
    EXPECT_EQ(db->firmwareIndex(), 5);
    EXPECT_FALSE(db->typeU());
    EXPECT_EQ(db->Config.PanelHeight, 28);
    EXPECT_EQ(db->Config.PanelLength, 224);
    EXPECT_EQ(db->Config.IbisCommands, TIbisCommandSet{});
    EXPECT_EQ(db->Config.Properties, 0xF1);
    EXPECT_EQ(db->Config.DisplayType, DisplayLine);
    EXPECT_EQ(db->BlockFont, 15);
    EXPECT_EQ(db->BlockCode, 251);
    EXPECT_TRUE(db->IsNew);
    EXPECT_FALSE(db->Modified);
    EXPECT_TRUE(db->FileName.empty());
    EXPECT_EQ(db->KeyTable, DefaultKeyTable(PanelFamily::Outer)) << "a new panel starts with the built-in keys";
    EXPECT_TRUE(db->DatabaseAFC.firstRowEmpty() && db->DatabaseAFD.firstRowEmpty());
    // Firmware index 0 alone makes this one type U; index 5 above doesn't.
    EXPECT_TRUE(PanelDatabase(0, 0, 8, 8).typeU());
}

TEST(KezPanelDatabase, ResetConfigurationKeepsZnAndEmptiesNamesAndAutoformat)
{
    auto db = std::make_unique<PanelDatabase>(0, 4, 16, 128);
    db->Config.IbisCommands = commands({OuterCommand::l, OuterCommand::zN, OuterCommand::zC});
    db->Config.Properties = 0x09;
    db->CodeTable.Name = "kody";
    db->FormatStrings.Name = "fs";
    db->DatabaseAFC.Rows[3] = {1, 2, 3};
    // Row 3 lies in the part that reset clears and row 20 beyond it.
    db->DatabaseAFC.Rows[20] = {4, 5, 6};
    db->DatabaseAFD.Rows[0] = {1, 1, 1};
    db->IsNew = false;
    db->ResetConfiguration();
    // Of the three commands only zN survives a reset.
    EXPECT_EQ(db->Config.IbisCommands, commands({OuterCommand::zN}));
    EXPECT_EQ(db->Config.Properties, 0xF1);
    EXPECT_TRUE(db->CodeTable.Name.empty() && db->FormatStrings.Name.empty());
    EXPECT_TRUE(db->DatabaseAFC.Rows[3].empty() && db->DatabaseAFD.Rows[0].empty());
    EXPECT_EQ(db->DatabaseAFC.Rows[20], (AutoformatRow{4, 5, 6})) << "rows 16-31 stay";
    EXPECT_TRUE(db->IsNew);
}

TEST(KezPanelDatabase, DisplayTypeFromTheCommands)
{
    using C = OuterCommand;
    // Line commands alone give 0, destination commands alone 1, both 2. zD or zN gives 3 if there
    // is a destination command and no line command, otherwise 4, even when it stands alone. aSC
    // and aSL don't count, so that pair falls back to 0.
    const struct {
        std::initializer_list<OuterCommand> on;
        uint8_t type;
    } cases[] = {
        {{}, 0},           {{C::l}, 0},          {{C::aL}, 0},       {{C::z}, 1},       {{C::aA}, 1},
        {{C::lA, C::zC}, 2}, {{C::zD}, 4},       {{C::l, C::zN}, 4}, {{C::z, C::zD}, 3}, {{C::zI, C::zN}, 3},
        {{C::l, C::z, C::zD}, 4}, {{C::aSC, C::aSL}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayTypeFromCommands(commands(c.on)), c.type);
    // Only lA and zD show up in the result; aL and zN leave no mark.
    IbisListen expected;
    expected.lA = expected.zD = true;
    EXPECT_EQ(ibisListen(commands({C::lA, C::zD, C::aL, C::zN})), expected);
}

TEST(KezPanelDatabase, KeysOfTheThreeLists)
{
    // A line key is a 0 and three digits. With false a destination key has the same form, or is
    // XXXX as a whole; with true each place may be a digit or X. A stop key is four digits.
    EXPECT_TRUE(isLineKey("0123"));
    EXPECT_FALSE(isLineKey("1123"));
    EXPECT_FALSE(isLineKey("012"));
    EXPECT_TRUE(isDestinationKey("XXXX", false));
    EXPECT_TRUE(isDestinationKey("0999", false));
    EXPECT_FALSE(isDestinationKey("1999", false));
    EXPECT_FALSE(isDestinationKey("0X12", false));
    EXPECT_TRUE(isDestinationKey("1X2X", true));
    EXPECT_TRUE(isDestinationKey("9999", true));
    EXPECT_FALSE(isDestinationKey("12a4", true));
    EXPECT_TRUE(isStopKey("9999"));
    EXPECT_FALSE(isStopKey("X999"));
}

TEST(KezPanelDatabase, Conversions)
{
    auto db = std::make_unique<PanelDatabase>(0, 1, 8, 8);
    // KeyTable is indexed by panel code and holds the ANSI character, so the way back is a search
    // through it.
    EXPECT_EQ(db->PanelCodeToAnsi(64), 64) << "the default key table names no code for @";
    EXPECT_EQ(db->PanelCodeToAnsi(200), '@');
    EXPECT_EQ(db->PanelCodeToAnsi(0x80), 0xC8) << "Č";
    EXPECT_EQ(db->AnsiToPanelCode(0xC8), 0x80);
    // Removing the only code for Č turns it into a space, which MapString relies on below.
    db->KeyTable[0x80] = 0;
    EXPECT_EQ(db->AnsiToPanelCode(0xC8), 32) << "an unnamed character of 128 and above";
    // 'A' now has two codes, 0x41 and 0x90, and the search returns the first.
    db->KeyTable[0x90] = 'A';
    EXPECT_EQ(db->AnsiToPanelCode('A'), 'A') << "the lower code of two";
    std::string text = "A\xC8";
    db->MapString(text);
    EXPECT_EQ(text, "A ");

    // The Tbk functions are static and don't use KeyTable, so Č still gives 0x80 after its entry
    // was removed. 0x64, the letter d, is the fallback in both directions.
    EXPECT_EQ(PanelDatabase::TbkEncode(0xEF), 0x64) << "ď has no code";
    EXPECT_EQ(PanelDatabase::TbkEncode(0xC8), 0x80);
    EXPECT_EQ(PanelDatabase::TbkEncode(0xDF), 0xE1) << "ß";
    EXPECT_EQ(PanelDatabase::TbkEncode(0xA7), 0xAD) << "§";
    EXPECT_EQ(PanelDatabase::TbkEncode(0xAB), 0x64) << "« is not in the table";
    EXPECT_EQ(PanelDatabase::TbkEncode('x'), 'x');
    EXPECT_EQ(PanelDatabase::TbkDecode(0x9A), 0xDC) << "Ü";
    EXPECT_EQ(PanelDatabase::TbkDecode(0xB0), 'd');
    EXPECT_EQ(PanelDatabase::TbkDecode(0x83), 'd') << "no character gives ď's code";
}

TEST(KezPanelDatabase, OpenAndNewEmptyTheirParts)
{
    auto db = std::make_unique<PanelDatabase>(0, 1, 8, 8);
    Glyph g;
    g.reset(3, 7);
    db->Fonts.setGlyph(15, 251, g);
    // A blank key table makes the return of the built-in keys visible after clearForOpen.
    db->KeyTable.fill(0);
    db->LINKY.insert("0001", "a\r");
    db->Config.DataVersion = "v1";
    db->FileName = "/x.hex";
    db->IsNew = false;
    db->newDatabase();
    EXPECT_TRUE(db->LINKY.empty());
    EXPECT_TRUE(db->Config.DataVersion.empty() && db->FileName.empty() && db->IsNew);
    EXPECT_TRUE(db->Fonts.glyph(15, 251).defined()) << "a new database keeps the fonts";
    // The block font is 15 while its glyph 251 is defined and 7 once clearForOpen has removed it.
    db->chooseBlockFont();
    EXPECT_EQ(db->BlockFont, 15);
    db->clearForOpen();
    EXPECT_FALSE(db->Fonts.glyph(15, 251).defined());
    EXPECT_EQ(db->KeyTable, DefaultKeyTable(PanelFamily::Outer));
    db->chooseBlockFont();
    EXPECT_EQ(db->BlockFont, 7);
}

TEST(KezPanelDatabase, ConfirmReplaceWithEachAnswer)
{
    auto db = std::make_unique<PanelDatabase>(0, 1, 8, 8);
    db->Config.set(OuterCommand::z, true);
    kezo::test::ScriptedAsker asker;
    OverwriteSession session(asker);
    db->CILE.insert("0012", "a\r");
    db->CILE.insert("0013", "b\r");
    db->CILE.insert("0014", "c\r");
    EXPECT_TRUE(ConfirmReplace(*db, ItemKind::Destinations, "0020", true, session)) << "a new key asks nothing";
    // With false an existing key is refused without a question, and the entry stays.
    EXPECT_FALSE(ConfirmReplace(*db, ItemKind::Destinations, "0012", false, session)) << "opening keeps the first";
    EXPECT_TRUE(asker.texts.empty());

    // Replies are used in order: Skip leaves the entry, Overwrite removes it so that the caller
    // can insert the new one. The question shows key 0012 as 012, while a stop keeps all four
    // digits.
    asker.overwriteReplies = {OverwriteReply::Skip, OverwriteReply::Overwrite};
    EXPECT_FALSE(ConfirmReplace(*db, ItemKind::Destinations, "0012", true, session));
    EXPECT_EQ(asker.texts.back(), "Cíl 012 již existuje! \rPřepsat ho?");
    EXPECT_TRUE(ConfirmReplace(*db, ItemKind::Destinations, "0012", true, session));
    EXPECT_FALSE(db->CILE.contains("0012")) << "the existing entry goes";

    // One answer serves both keys: the question for 0013 is the third in all, and 0014 adds none.
    asker.overwriteReplies = {OverwriteReply::OverwriteAll};
    EXPECT_TRUE(ConfirmReplace(*db, ItemKind::Destinations, "0013", true, session));
    EXPECT_TRUE(ConfirmReplace(*db, ItemKind::Destinations, "0014", true, session));
    EXPECT_EQ(asker.texts.size(), 3u) << "the all answer holds";

    // Drops the standing answer; without it the stops below would be replaced without a question.
    session.reset();
    db->ZASTAVKY.insert("0100", "x\r");
    db->ZASTAVKY.insert("0101", "y\r");
    asker.overwriteReplies = {OverwriteReply::SkipAll};
    EXPECT_FALSE(ConfirmReplace(*db, ItemKind::Stops, "0100", true, session));
    EXPECT_EQ(asker.texts.back(), "Zastávka 0100 již existuje! \rPřepsat ji?");
    EXPECT_FALSE(ConfirmReplace(*db, ItemKind::Stops, "0101", true, session));
    EXPECT_EQ(asker.texts.size(), 4u);

    session.reset();
    db->LINKY.insert("0007", "l\r");
    // Storno refuses this key, keeps the entry and leaves the session stopped, which a caller can
    // test to end its loop.
    asker.overwriteReplies = {OverwriteReply::Storno};
    EXPECT_FALSE(ConfirmReplace(*db, ItemKind::Lines, "0007", true, session));
    EXPECT_EQ(asker.texts.back(), "Linka 007 již existuje! \rPřepsat ji?");
    EXPECT_TRUE(session.stopped());
    EXPECT_TRUE(db->LINKY.contains("0007"));
}
