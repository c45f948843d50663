/*
 * Tests the panel database and the settings that are read into it and written from it. The
 * database tests look at fresh defaults, what SetDefaults keeps, character conversion, cell sizes,
 * field centres and font files. The settings tests pass values through a map that stands in for
 * the store: readPanelSettings fills the database and reports faulty files to the asker, and
 * writePanelSettings puts the state back. A fresh database is taken where earlier state could hide
 * a value that was not read.
 */
#include "outer/core/paneldatabase.h"
#include "outer/core/panelsettings.h"
#include "outer/core/strings.h"

#include "support/mapstore.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;
using test::MapStore;

namespace {

std::unique_ptr<PanelDatabase> newDb()
{
    return std::make_unique<PanelDatabase>();
}

} // namespace

TEST(OuterDatabase, DefaultsAfterCreation)
{
    // The windows hold first and last row, then first and last column, both ends included. Columns
    // 0 to 27 and 28 to 111 together fill the length of 112, and rows 0 to 18 the height of 19.
    auto db = newDb();
    const TOuterPanelConfig& c = db->Config;
    EXPECT_EQ(c.DisplayType, 2);
    EXPECT_EQ(c.FwVersion, Fw215);
    EXPECT_EQ(c.PanelHeight, 19);
    EXPECT_EQ(c.PanelLength, 112);
    EXPECT_EQ(c.LineWindow, (FieldWindow{0, 18, 0, 27}));
    EXPECT_EQ(c.DestWindow, (FieldWindow{0, 18, 28, 111}));
    EXPECT_EQ(c.StopWindow, (FieldWindow{0, 0, 0, 0}));
    for (int i = 0; i < kOuterCommandCount; ++i) {
        // Walks through the whole command list, so a command switched on by mistake fails here
        // under its own name.
        const auto cmd = OuterCommand(i);
        EXPECT_EQ(c.on(cmd), cmd == OuterCommand::l || cmd == OuterCommand::z || cmd == OuterCommand::CommandBit6)
            << kOuterCommandNames[size_t(i)];
    }
    EXPECT_EQ(c.Properties, 0xF1);
    EXPECT_EQ(c.LinePreset, (TFieldPreset{8, 1, 0, 10}));
    EXPECT_EQ(c.DestPreset, (TFieldPreset{3, 1, 0, 10}));
    EXPECT_EQ(c.StopPreset, (TFieldPreset{0, 1, 0, 10}));
    EXPECT_TRUE(db->DatabaseAFC.firstRowEmpty());
    EXPECT_TRUE(db->DatabaseAFD.firstRowEmpty());
    EXPECT_EQ(db->DefaultAFC.usedRows(), 16);
    EXPECT_EQ(db->DefaultAFC.Rows[0], (AutoformatRow{7, 3, 0}));
    EXPECT_EQ(db->DefaultAFC.Rows[15], (AutoformatRow{0, 1, 0}));
    EXPECT_EQ(db->DefaultAFD.usedRows(), 7);
    EXPECT_EQ(db->DefaultAFD2, db->DefaultAFD);
    EXPECT_EQ(db->BlockGlyphCode, 251);
    EXPECT_EQ(db->BlockGlyphFont, 7);
    EXPECT_EQ(db->KeyTable, CodeMap{}); // empty until an image or the font editor fills it
    EXPECT_EQ(db->TbkTable, DefaultTbkTable());
    EXPECT_EQ(db->EquivalentsMode, 0);
    EXPECT_TRUE(db->VerticalCentre);
}

TEST(OuterDatabase, SetDefaultsKeepsZnNumberBrightnessAndFonts)
{
    auto db = newDb();
    // Everything set from here on differs from the defaults. After SetDefaults a default value
    // therefore proves a reset, and a changed one proves that it was kept.
    db->Config.set(OuterCommand::zN, true);
    db->Config.set(OuterCommand::aA, true);
    db->Config.PanelNumber = 7;
    db->Config.Brightness = 3;
    db->Config.PanelLength = 200;
    db->Config.DataVersion = "v1";
    db->CodeTable.Name = "kod";
    db->FormatStrings.Name = "fs";
    db->DatabaseAFC.Rows[0] = {1, 1, 1};
    db->DefaultAFC.clear();
    db->DefaultAFD.clear();
    db->DefaultAFD2.clear();
    Glyph g;
    g.reset(3, 7);
    // Puts the block glyph, code 251, into font 15, while a fresh database names font 7 for it.
    db->Fonts.setGlyph(15, 251, g);
    db->CILE.insert("0001", "x\r");
    db->SetDefaults();
    EXPECT_TRUE(db->Config.on(OuterCommand::zN));
    // Of the two commands switched on above, only zN outlives the reset.
    EXPECT_FALSE(db->Config.on(OuterCommand::aA));
    EXPECT_EQ(db->Config.PanelNumber, 7);
    EXPECT_EQ(db->Config.Brightness, 3);
    EXPECT_EQ(db->Config.PanelLength, 112);
    EXPECT_EQ(db->Config.DataVersion, "");
    EXPECT_EQ(db->CodeTable.Name, "");
    EXPECT_EQ(db->FormatStrings.Name, "");
    EXPECT_TRUE(db->DatabaseAFC.firstRowEmpty());
    EXPECT_EQ(db->DefaultAFC, BuiltinDefaultAFC());
    EXPECT_EQ(db->DefaultAFD2, BuiltinDefaultAFD());
    EXPECT_TRUE(db->Fonts.glyph(15, 251).defined());
    EXPECT_EQ(db->CILE.count(), 1);
    // The glyph stays through the reset, but the font number is worked out by this call, which
    // finds the glyph in font 15.
    db->UpdateBlockGlyphFont();
    EXPECT_EQ(db->BlockGlyphFont, 15);
}

TEST(OuterDatabase, Conversions)
{
    auto db = newDb();
    EXPECT_EQ(db->TbkDecode(0x41), 0x41);
    EXPECT_EQ(db->TbkDecode(0xFE), 'd');
    EXPECT_EQ(db->TbkEncode(0xC8), 0x80);
    // A code without a character gives "@", and a character without a panel code gives 32, a
    // space.
    EXPECT_EQ(db->PanelCodeToAnsi(200), '@');
    EXPECT_EQ(db->AnsiToPanelCode(0xE9), 32);
    EXPECT_EQ(db->AnsiToPanelCode('A'), 'A');
    EXPECT_EQ(db->Code230Encode('@'), 100); // the built-in KZ230 table has no "@"
    EXPECT_EQ(db->Code230Encode('A'), 'A');
    EXPECT_EQ(db->Code230Decode(0x80), 0xC8);
    EXPECT_EQ(db->Table230Codes.Widths[32], 4);
    EXPECT_EQ(db->Table230Codes.Widths[127], 0);
    EXPECT_EQ(db->Table230Codes.Widths[170], 4);
    EXPECT_EQ(db->Table230Codes.Widths[171], 0);
    // The key table of a fresh database is empty. This call fills it, and only then does 0xC8 map
    // to panel code 0x80.
    db->ResetFonts(true);
    EXPECT_EQ(db->KeyTable[32], 32);
    EXPECT_EQ(db->AnsiToPanelCode(0xC8), 0x80);
    // MapString changes the string in place. The no-break space 0xA0 comes out as a plain space.
    std::string s = "A\xC8\xA0";
    db->MapString(s);
    EXPECT_EQ(s, "A\x80 ");
}

TEST(OuterDatabase, CellSizeAndFieldCentres)
{
    // At width 640 the cell shrinks between lengths 140 and 141 and again between 196 and 197.
    // This is not plain division, since 640 / 141 is about 4.5 and the result is 3. Twice the
    // width gives twice the cell at length 112, and very small widths still give 1, so a cell
    // never vanishes.
    struct Case {
        int length, width;
        uint8_t cell;
    } cases[] = {{112, 640, 4}, {140, 640, 4}, {141, 640, 3}, {196, 640, 3}, {197, 640, 2},
                 {112, 1280, 8}, {197, 100, 1}, {197, 10, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PanelDatabase::cellSizeFor(c.length, c.width), c.cell) << c.length << " " << c.width;

    auto db = newDb();
    // Both end rows count, so rows 0 to 18 give height 19 and a single row gives height 1. The
    // centre counts from 1: (19 + 1) / 2 = 10, and 1 for the single row.
    db->Config.DestWindow = {0, 18, 0, 10};
    db->Config.LineWindow = {3, 3, 0, 10};
    // The centres do not follow the windows by themselves; they have to be updated after a window
    // changes.
    db->UpdateFieldCentres();
    EXPECT_EQ(db->DestFieldHeight, 19);
    EXPECT_EQ(db->DestFieldCentre, 10);
    EXPECT_EQ(db->LineFieldHeight, 1);
    EXPECT_EQ(db->LineFieldCentre, 1);
}

// The stored version is the list index plus one, and only index 0 counts as type U.
TEST(OuterConfig, FirmwareIndexIsTheSameStep)
{
    TOuterPanelConfig c;
    for (int index = 0; index < kOuterFirmwareCount; ++index) {
        c.setFirmwareIndex(index);
        EXPECT_EQ(c.FwVersion, index + 1);
        EXPECT_EQ(c.firmwareIndex(), index);
        EXPECT_EQ(c.typeU(), index == 0);
    }
}

TEST(OuterSettings, EmptyStoreAndParams)
{
    auto db = newDb();
    MapStore empty;
    // Filled beforehand, so the empty first entry after reading shows that an empty store clears
    // the list and does not leave old names in it.
    RecentFiles recent{"a", "b", "c", "d", "e"};
    test::ScriptedAsker asker;
    readPanelSettings(*db, empty, recent, asker);
    EXPECT_EQ(db->EquivalentsMode, 0);
    EXPECT_FALSE(db->SaveWithoutConfirm);
    EXPECT_TRUE(db->VerticalCentre);
    EXPECT_EQ(db->DefaultAFC, BuiltinDefaultAFC());
    EXPECT_EQ(recent[0], "");
    EXPECT_TRUE(asker.texts.empty());

    MapStore store;
    // A decimal text whose bits hold several options: 194 = 128 + 64 + 2. The 2 is the equivalents
    // mode, and the high bits change the confirmation and centring from their defaults. Writing
    // must give the same number again.
    store.values["Params"] = "194"; // 0xC2
    db = newDb();
    readPanelSettings(*db, store, recent, asker);
    EXPECT_EQ(db->EquivalentsMode, 2);
    EXPECT_TRUE(db->SaveWithoutConfirm);
    EXPECT_FALSE(db->VerticalCentre);
    MapStore out;
    writePanelSettings(*db, out, recent);
    EXPECT_EQ(out.values["Params"], "194");
    // Writing also removes the machine key, and code tables without a file are stored as empty
    // names.
    EXPECT_TRUE(out.machineKeyRemoved);
    EXPECT_EQ(out.values["Autoformat"].size(), kAutoformatValueSize);
    EXPECT_EQ(out.values["CodeTableTBK"], "");
    EXPECT_EQ(out.values["CodeTable230"], "");
}

TEST(OuterSettings, AutoformatRoundTripAndItsSize)
{
    auto db = newDb();
    db->DefaultAFC.clear();
    db->DefaultAFC.Rows[0] = {5, 2, 1};
    db->DefaultAFD.clear();
    db->DefaultAFD.Rows[0] = {3, 3, 3};
    MapStore store;
    writePanelSettings(*db, store, RecentFiles{});
    const std::string af = store.values["Autoformat"];
    // Rows take three bytes each, and an unused row is stored as three 0xFF bytes. The second
    // table starts at byte 96, so the first has room for 32 rows.
    EXPECT_EQ(af.substr(0, 6), test::byteString({5, 2, 1, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(af.substr(96, 3), test::byteString({3, 3, 3}));
    auto back = newDb();
    test::ScriptedAsker asker;
    RecentFiles recent;
    readPanelSettings(*back, store, recent, asker);
    EXPECT_EQ(back->DefaultAFC, db->DefaultAFC);
    EXPECT_EQ(back->DefaultAFD, db->DefaultAFD);
    // The value holds no separate copy for DefaultAFD2; reading fills it from the same rows as
    // DefaultAFD.
    EXPECT_EQ(back->DefaultAFD2, db->DefaultAFD);
    // A value of another size is not taken.
    store.values["Autoformat"] = af.substr(0, 143);
    auto other = newDb();
    readPanelSettings(*other, store, recent, asker);
    EXPECT_EQ(other->DefaultAFC, BuiltinDefaultAFC());
}

TEST(OuterSettings, CodeTableFiles)
{
    QTemporaryDir dir;
    const QString tbk = dir.filePath("k.tbk");
    const QString shortTbk = dir.filePath("s.tbk");
    const QString t230 = dir.filePath("k.230");
    const QString short230 = dir.filePath("s.230");
    // A table file must have an exact size, 128 bytes for the .tbk and 512 for the .230; the short
    // files miss it by one byte. Each file repeats a single value, so any looked-up code shows
    // whether the file was taken.
    ASSERT_TRUE(test::writeFile(tbk, std::string(128, '\x91')));
    ASSERT_TRUE(test::writeFile(shortTbk, std::string(127, '\x91')));
    std::string full230(512, '\x05');
    ASSERT_TRUE(test::writeFile(t230, full230));
    ASSERT_TRUE(test::writeFile(short230, std::string(511, '\x05')));
    struct Case {
        QString tbk, t230;
        bool tbkTaken, t230Taken;
        std::vector<std::string> messages;
    } cases[] = {
        {tbk, t230, true, true, {}},
        {shortTbk, short230, false, false,
         {"Chyba v souboru " + shortTbk.toStdString(), "Chyba v souboru " + short230.toStdString()}},
        {dir.filePath("none.tbk"), {}, false, false, {"Nenalezen soubor " + dir.filePath("none.tbk").toStdString()}},
    };
    for (const Case& c : cases) {
        MapStore store;
        store.values["CodeTableTBK"] = c.tbk.toStdString();
        store.values["CodeTable230"] = c.t230.toStdString();
        auto db = newDb();
        RecentFiles recent;
        test::ScriptedAsker asker;
        readPanelSettings(*db, store, recent, asker);
        EXPECT_EQ(asker.texts, c.messages);
        // The file name is kept only if the file was taken. Otherwise it stays empty and the
        // built-in table goes on working, so 0xC8 still encodes to 0x80.
        EXPECT_EQ(db->TbkFileName, c.tbkTaken ? c.tbk.toStdString() : "");
        EXPECT_EQ(db->TbkTable.encode(0xC8), c.tbkTaken ? 0x91 : 0x80);
        EXPECT_EQ(db->Table230FileName, c.t230Taken ? c.t230.toStdString() : "");
        EXPECT_EQ(db->Code230Decode(0x41), c.t230Taken ? 5 : 0x41);
        MapStore out;
        writePanelSettings(*db, out, recent);
        // A refused file is therefore not written back: its name is stored as empty and the next
        // start does not report it again.
        EXPECT_EQ(out.values["CodeTableTBK"], db->TbkFileName);
    }
}

TEST(OuterDatabase, ReadFontFile)
{
    QTemporaryDir dir;
    auto db = newDb();
    kezo::ProgressHost host;
    test::ScriptedAsker asker;
    EXPECT_FALSE(db->ReadFontFile(dir.filePath("none.fnt").toStdString(), host, asker));
    // A file that cannot be opened ends in a false result and exactly one message with its path.
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Odepřen přístup k souboru " + dir.filePath("none.fnt").toStdString());
    // Layout B: code 65 in font 2, three columns of 7 rows.
    const QString f = dir.filePath("a.fnt");
    // The second byte carries the font in its low half, 0xE2 for font 2. Width 3 and height 7
    // follow, then one byte per column, as seven rows fit into one byte.
    ASSERT_TRUE(test::writeFile(f, test::byteString({65, 0xE2, 3, 7, 1, 2, 3})));
    EXPECT_TRUE(db->ReadFontFile(f.toStdString(), host, asker));
    EXPECT_EQ(db->Fonts.glyph(2, 65).width(), 3);
}
