/*
 * Exercises the model behind the panel configuration dialog without opening a window. ShowConfig
 * copies a panel's settings into edit texts, ticks and grids, the tests change those copies, and
 * Nastavit checks them and writes them back to the PanelDatabase. Until Nastavit succeeds the
 * database must stay as it was, and several tests compare it for that reason. The fixture tests
 * add a temporary folder to cover loading and saving of code tables, format strings and autoformat
 * tables, ending with a full trip through a saved image.
 */
#include "simulator/core/konf210.h"
#include "simulator/core/panelimage.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kezo;
using namespace kezo::kez;
using C = OuterCommand;

namespace {

// A configured panel (firmware index `fw`, 19 x 112) of display type 2 with l and z.
std::unique_ptr<PanelDatabase> configured(int fw = 4)
{
    auto db = std::make_unique<PanelDatabase>(3, fw, 19, 112);
    db->Config.DisplayType = DisplayLineDestination;
    db->Config.set(C::l, true);
    db->Config.set(C::z, true);
    // Windows are stored from 0 in the order bottom, top, left, right. The dialog counts from 1,
    // so this one reads as rows 1 to 19 and columns 1 to 28.
    db->Config.LineWindow = {0, 18, 0, 27};
    db->Config.DestWindow = {0, 18, 28, 111};
    // Without this ShowConfig would treat the panel as new and select no display type.
    db->IsNew = false;
    return db;
}

// Lists the ticked commands in the order of kKonfCommandBoxes, not the order of ticking. A space
// follows each name, so expected strings end in one.
std::string onCommands(const TIbisCommandSet& s)
{
    std::string out;
    for (const KonfCommandBox& b : kKonfCommandBoxes)
        if (s.on(b.command))
            out += std::string(kOuterCommandNames[size_t(b.command)]) + " ";
    return out;
}

std::string enabledCommands(const KonfEnabling& e)
{
    std::string out;
    for (const KonfCommandBox& b : kKonfCommandBoxes)
        if (e.command[size_t(b.command)])
            out += std::string(kOuterCommandNames[size_t(b.command)]) + " ";
    return out;
}

} // namespace

// UpdateEnabling by display type and firmware index: fields, commands offered, and what is cleared.
TEST(KezKonf, EnablingByDisplayTypeAndFirmware)
{
    struct Case {
        int type, fw;
        std::array<bool, 3> fields;
        const char* offered;
    };
    // Fields are line, destination, stop. Firmware index matters as much as type: type 2 offers
    // five commands at index 0, and index 5 adds lA, aL, aSL, zC, aSZ and aSC. zD, zN and aSD
    // appear in the type 3 and 4 rows only.
    const Case cases[] = {
        {-1, 4, {false, false, false}, ""},
        {0, 0, {true, false, false}, "l "},
        {0, 2, {true, false, false}, "l lA aL aSL "},
        {1, 0, {false, true, false}, "z zA zI aA "},
        {1, 2, {false, true, false}, "z zC zA zI aA aSZ aSC "},
        {2, 0, {true, true, false}, "l z zA zI aA "},
        {2, 5, {true, true, false}, "l lA aL aSL z zC zA zI aA aSZ aSC "},
        {3, 1, {false, true, true}, "z zC zA zI aA aSZ aSC zD zN aSD "},
        {4, 4, {true, true, true}, "l lA aL aSL z zC zA zI aA aSZ aSC zD zN aSD "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " fw " + std::to_string(c.fw));
        Konf210Model m;
        m.firmwareIndex = c.fw;
        m.displayType = c.type;
        // Everything is ticked first, so whatever is missing after UpdateEnabling was cleared by
        // it.
        for (const KonfCommandBox& b : kKonfCommandBoxes)
            m.commands.set(b.command, true);
        const KonfEnabling e = m.enabling();
        EXPECT_EQ(e.field, c.fields);
        EXPECT_EQ(enabledCommands(e), c.offered);
        m.UpdateEnabling();
        EXPECT_EQ(onCommands(m.commands), c.offered) << "a command not offered is cleared";
    }
}

TEST(KezKonf, GroupsFollowTheCommands)
{
    Konf210Model m;
    m.displayType = DisplayLineDestination;
    m.firmwareIndex = 4;
    EXPECT_FALSE(m.enabling().codeTable || m.enabling().formatStrings || m.enabling().autoformat);
    m.commands.set(C::aL, true);
    EXPECT_TRUE(m.enabling().formatStrings);
    m.commands.set(C::zI, true);
    EXPECT_TRUE(m.enabling().codeTable);
    EXPECT_TRUE(m.enabling().autoformat);
    // zI is still ticked, so the firmware index alone turns the group off: 4 enables it, 3
    // doesn't.
    m.firmwareIndex = 3;
    EXPECT_FALSE(m.enabling().autoformat) << "autoformat tables only above firmware index 3";
    // Clearing drops aL and zI as well, which shows that zN by itself is enough for the code
    // table.
    m.commands = {};
    m.commands.set(C::zN, true);
    EXPECT_TRUE(m.enabling().codeTable);
}

TEST(KezKonf, ShowConfigOfANewPanelSelectsNoTypeAndEmptiesItsFieldsWindows)
{
    auto db = std::make_unique<PanelDatabase>(0, 0, 8, 40);
    Konf210Model m;
    m.ShowConfig(*db);
    EXPECT_EQ(m.displayType, -1);
    EXPECT_EQ(m.typeCount(), 3) << "firmware index 0 offers three display types";
    // Fields of the stored type start with empty window edits and the other two get "1", so the
    // user has to fill in only the windows that matter.
    EXPECT_EQ(m.fields[0].edits[EditLeft], "") << "the stored type 0 has the line field";
    EXPECT_EQ(m.fields[1].edits[EditTop], "1");
    EXPECT_EQ(m.fields[2].edits[EditRight], "1");
    // The first property is bit 0x08 and the other four share 0xF0. Bit 0x01 stands outside the
    // five ticks, so 0xF1 reads as first off, rest on.
    EXPECT_EQ(m.properties, (std::array<bool, 5>{false, true, true, true, true})) << "0xF1";

    db = configured();
    // A preset holds font, spacing, shift and interval. The interval of 25 appears as up-down
    // position 5, in steps of 5, and as the text "2,5", in tenths with a decimal comma.
    db->Config.LinePreset = {8, 2, 3, 25};
    m.ShowConfig(*db);
    EXPECT_EQ(m.displayType, DisplayLineDestination);
    // The stored destination window {0, 18, 28, 111} gains 1 on each edge: bottom 1, top 19, left
    // 29, right 112.
    EXPECT_EQ(m.fields[1].edits[EditLeft], "29");
    EXPECT_EQ(m.fields[1].edits[EditRight], "112");
    EXPECT_EQ(m.fields[1].edits[EditTop], "19");
    EXPECT_EQ(m.fields[1].edits[EditBottom], "1");
    EXPECT_EQ(m.fields[0].edits[EditFont], "8");
    EXPECT_EQ(m.fields[0].upDown, 5);
    EXPECT_EQ(m.intervalText(0), "2,5");
    EXPECT_EQ(m.typeCount(), 5);
}

TEST(KezKonf, ChoosingCilFillsTheOtherWindowsAndTicksZ)
{
    auto db = configured(2);
    db->Config.set(C::aSL, true);
    Konf210Model m;
    m.ShowConfig(*db);
    // Choosing a type also returns the page to show: the destination page here, the line page for
    // the type with all three fields below.
    EXPECT_EQ(m.ChooseDisplayType(DisplayDestination), PageDestination);
    // Only the four window edits are looped over. The destination edits become empty even though
    // the panel had a stored window, so the old numbers can't slip through under a new type.
    for (int e = EditLeft; e <= EditBottom; ++e) {
        EXPECT_EQ(m.fields[0].edits[size_t(e)], "1");
        EXPECT_EQ(m.fields[1].edits[size_t(e)], "");
        EXPECT_EQ(m.fields[2].edits[size_t(e)], "1");
    }
    // l and aSL go because a destination-only type doesn't offer them; z stays.
    EXPECT_EQ(onCommands(m.commands), "z ");
    EXPECT_EQ(m.ChooseDisplayType(DisplayLineDestinationStop), PageLine);
    // l was cleared by the previous choice, so the new type must have ticked it again, along with
    // zD.
    EXPECT_EQ(onCommands(m.commands), "l z zD ");
}

TEST(KezKonf, CommandDependencies)
{
    struct Case {
        std::vector<C> before;
        C clicked;
        const char* after;
    };
    // l and lA exclude each other, and so do z and zC. aL also clears lA, while aSL survives a
    // click on l, zA a click on z, and both z and zI a click on aA.
    const Case cases[] = {
        {{C::lA, C::aSL}, C::l, "l aSL "},
        {{C::l}, C::lA, "lA "},
        {{C::lA}, C::aL, "aL "},
        {{C::zC, C::zA}, C::z, "z zA "},
        {{C::z}, C::zC, "zC "},
        {{C::z, C::zI}, C::aA, "z zI aA "},
    };
    for (const Case& c : cases) {
        Konf210Model m;
        m.firmwareIndex = 4;
        m.displayType = DisplayLineDestination;
        for (C b : c.before)
            m.commands.set(b, true);
        // The last argument is the list of destinations, which only matters for z. The empty list
        // lets each click pass, and 0 means no message.
        EXPECT_EQ(m.ClickCommand(c.clicked, true, {}), 0);
        EXPECT_EQ(onCommands(m.commands), c.after) << kOuterCommandNames[size_t(c.clicked)];
    }
}

TEST(KezKonf, ZIsRefusedWhileADestinationAbove999Exists)
{
    ItemList cile;
    cile.insert("0123", "A\r");
    // The XXXX entry is not a number above 999 and doesn't block z.
    cile.insert("XXXX", "B\r");
    Konf210Model m;
    m.commands.set(C::zC, true);
    EXPECT_EQ(m.ClickCommand(C::z, true, cile), 0);
    EXPECT_EQ(onCommands(m.commands), "z ");
    cile.insert("1234", "C\r");
    // The accepted click above cleared zC, so it is ticked again to show that a refused click
    // changes neither box.
    m.commands = {};
    m.commands.set(C::zC, true);
    EXPECT_EQ(m.ClickCommand(C::z, true, cile), 427);
    EXPECT_EQ(onCommands(m.commands), "zC ") << "z stays clear and zC ticked";
}

TEST(KezKonf, CheckRange)
{
    // Empty text and a number out of range are separate refusals, 429 and 430. Both ends of the
    // range are allowed: 112 passes, 113 doesn't.
    EXPECT_EQ(Konf210Model::CheckRange("", 1, 112).id, 429);
    EXPECT_FALSE(Konf210Model::CheckRange("112", 1, 112).any());
    const KonfRefusal r = Konf210Model::CheckRange("113", 1, 112);
    EXPECT_EQ(r.id, 430);
    EXPECT_EQ(r.text(), "Nedovolená hodnota. Povolený rozsah <1,112>");
    EXPECT_EQ(Konf210Model::CheckRange("0", 1, 19).id, 430);
    Konf210Model m;
    m.panelLength = 112;
    m.panelHeight = 19;
    // Column edits are bounded by the panel's length and row edits by its height. Spacing and
    // shift have fixed ranges that start at 0.
    EXPECT_EQ(m.editRange(EditRight), (std::pair{1, 112}));
    EXPECT_EQ(m.editRange(EditBottom), (std::pair{1, 19}));
    EXPECT_EQ(m.editRange(EditSpacing), (std::pair{0, 15}));
    EXPECT_EQ(m.editRange(EditShift), (std::pair{0, 31}));
}

// NASTAVIT's refusals: the message, the page, and nothing stored.
TEST(KezKonf, NastavitRefusals)
{
    struct Case {
        const char* what;
        int field, edit;
        const char* value;
        int id, page;
    };
    // An empty window edit is reported as a bad window (470 for the line), while an empty preset
    // edit gives 429. A window number beyond the panel is 430, not 470 or 471. Rows count upwards,
    // so top must not be lower than bottom.
    const Case cases[] = {
        {"line top 3 below bottom 5", 0, EditTop, "3", 470, PageLine},
        {"line edit empty", 0, EditLeft, "", 470, PageLine},
        {"destination right 9 left of left 10", 1, EditRight, "9", 471, PageDestination},
        {"column typed beyond the panel", 1, EditRight, "200", 430, PageDestination},
        {"row typed beyond the panel", 0, EditTop, "20", 430, PageLine},
        {"font 16", 1, EditFont, "16", 430, PageDestination},
        {"shift empty", 0, EditShift, "", 429, PageLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto db = configured();
        const TOuterPanelConfig before = db->Config;
        Konf210Model m;
        m.ShowConfig(*db);
        // These two edges give the crossing cases something to cross: top 3 against bottom 5, and
        // right 9 against left 10. They are set before the case's own value so that it can't be
        // overwritten.
        m.fields[0].edits[EditBottom] = "5";
        m.fields[1].edits[EditLeft] = "10";
        m.fields[size_t(c.field)].edits[size_t(c.edit)] = c.value;
        const KonfRefusal r = m.Nastavit(*db);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.page, c.page);
        // A refusal has to leave the database whole; a half-stored configuration would show up
        // here or in Modified.
        EXPECT_EQ(db->Config, before);
        EXPECT_FALSE(db->Modified);
    }

    // the stop window of a type-3 panel, and the autoformat grids while they are shown
    auto db = configured(4);
    Konf210Model m;
    m.ShowConfig(*db);
    m.ChooseDisplayType(DisplayDestinationStop);
    // Edits run left, right, top, bottom, font, spacing, shift. The stop window below has top 5
    // under bottom 9 and is refused with 472.
    m.fields[1].edits = {"1", "112", "19", "10", "3", "1", "0"};
    m.fields[2].edits = {"1", "112", "5", "9", "0", "1", "0"};
    EXPECT_EQ(m.Nastavit(*db).id, 472);
    // Top equal to bottom is a window one row high and passes, so the next refusal can only come
    // from the grids.
    m.fields[2].edits[EditTop] = "9";
    // Ticking zI on firmware index 4 shows the autoformat grids.
    m.commands.set(C::zI, true);
    // 16 is too large in the first cell, as it is in the second cell of afd below; 15 passes in
    // both. Fixing afc first lets the next 473 come from afd.
    m.afc[0] = {16, 1, 0};
    EXPECT_EQ(m.Nastavit(*db).id, 473);
    EXPECT_EQ(m.Nastavit(*db).page, PageAutoformat);
    // A third cell of 32 is accepted here, although the field's shift edit ends at 31.
    m.afc[0] = {15, 1, 32};
    m.afd[0] = {1, 16, 0};
    EXPECT_EQ(m.Nastavit(*db).id, 473);
    m.afd[0] = {1, 15, 32};
    EXPECT_FALSE(m.Nastavit(*db).any()) << "a shift of 32 passes";
    EXPECT_EQ(db->DatabaseAFD.Rows[0], (AutoformatRow{1, 15, 32}));
}

TEST(KezKonf, NastavitStoresTheCopies)
{
    auto db = configured(5);
    // Neither interval can be rebuilt from an up-down position, which only yields multiples of 5.
    // If Nastavit rewrote an interval that nobody moved, 7 and 3 would be lost.
    db->Config.StopPreset.Interval = 7; // not a multiple of 5
    db->Config.DestPreset.Interval = 3; // below 5
    db->DatabaseAFD.Rows[20] = {1, 2, 3};
    // The dialog has no edit for the panel number, so it has to come through the store unchanged.
    db->Config.PanelNumber = 9;
    Konf210Model m;
    m.ShowConfig(*db);
    m.ChooseDisplayType(DisplayLineDestinationStop);
    m.fields[0].edits = {"1", "28", "19", "1", "8", "1", "2"};
    m.fields[1].edits = {"29", "112", "19", "10", "3", "2", "0"};
    m.fields[2].edits = {"29", "112", "9", "1", "1", "0", "31"};
    // Position 7 on the line field becomes interval 35 when stored. The other two up-downs are
    // left alone on purpose.
    m.MoveUpDown(0, 7);
    m.version = "V1.2";
    m.properties = {true, false, false, false, false};
    m.codeTable.Codes[5] = 0x41;
    m.codeTable.Name = "tab.kod";
    m.formatStrings.Strings[2] = "L";
    m.formatStrings.Name = "fs.LA";
    // -1 marks an empty grid cell. The row is stored although zI isn't ticked here.
    m.afc[0] = {2, -1, -1};
    ASSERT_FALSE(m.Nastavit(*db).any());
    const TOuterPanelConfig& c = db->Config;
    EXPECT_EQ(c.DisplayType, DisplayLineDestinationStop);
    EXPECT_EQ(c.LineWindow, (FieldWindow{0, 18, 0, 27}));
    // Each edge loses 1 on the way back: left 29, right 112, top 19, bottom 10 become {9, 18, 28,
    // 111}.
    EXPECT_EQ(c.DestWindow, (FieldWindow{9, 18, 28, 111}));
    EXPECT_EQ(c.StopWindow, (FieldWindow{0, 8, 28, 111}));
    EXPECT_EQ(c.LinePreset, (TFieldPreset{8, 1, 2, 35})) << "a moved up-down stores position x 5";
    EXPECT_EQ(c.DestPreset.Interval, 3) << "an untouched interval stays";
    EXPECT_EQ(c.StopPreset, (TFieldPreset{1, 0, 31, 7}));
    EXPECT_EQ(c.Properties, 0x09) << "P1 alone";
    EXPECT_EQ(onCommands(c.IbisCommands), "l z zD ");
    EXPECT_EQ(c.DataVersion, "V1.2");
    EXPECT_EQ(c.PanelNumber, 9);
    EXPECT_EQ(db->CodeTable.Codes[5], 0x41);
    EXPECT_EQ(db->CodeTable.Name, "tab.kod");
    EXPECT_EQ(db->FormatStrings.Strings[2], "L");
    EXPECT_EQ(db->FormatStrings.Name, "fs.LA");
    EXPECT_EQ(db->DatabaseAFC.Rows[0], (AutoformatRow{2, 0, 0})) << "an empty cell stores 0";
    EXPECT_TRUE(db->DatabaseAFC.Rows[1].empty());
    EXPECT_EQ(db->DatabaseAFD.Rows[20], (AutoformatRow{1, 2, 3})) << "rows beyond the grid are carried";
    EXPECT_FALSE(db->IsNew);
    EXPECT_TRUE(db->Modified);

    // The same model can be applied again. All five ticks give 0x08 + 0xF0, plus the standing
    // 0x01, which makes 0xF9.
    m.properties = {true, true, true, true, true};
    ASSERT_FALSE(m.Nastavit(*db).any());
    EXPECT_EQ(db->Config.Properties, 0xF9);
}

TEST(KezKonf, NamesAreTakenOnlyWithContent)
{
    Konf210Model m;
    // A table of zeros has no content, so it takes no name.
    m.takeCodeTable({}, "zero.kod");
    EXPECT_EQ(m.codeTable.Name, "");
    std::array<uint8_t, 128> codes{};
    // One code is enough, and the very last position counts too.
    codes[127] = 1;
    m.takeCodeTable(codes, "t.kod");
    EXPECT_EQ(m.codeTable.Name, "t.kod");
    std::array<std::string, 10> strings;
    // String 0 doesn't count as content: a set with nothing in 1 to 9 stays unnamed, yet string 0
    // itself is taken over.
    strings[0] = "only zero";
    m.takeFormatStrings(strings, "f.aL");
    EXPECT_EQ(m.formatStrings.Name, "");
    strings[9] = "x";
    m.takeFormatStrings(strings, "f.aL");
    EXPECT_EQ(m.formatStrings.Name, "f.aL");
    m.clearFormatStrings();
    EXPECT_EQ(m.formatStrings.Strings[0], "only zero") << "string 0 stays";
    EXPECT_EQ(m.formatStrings.Strings[9], "");
}

namespace {

// Gives each test its own folder, which is removed with the fixture, and an asker that answers
// from `replies` and keeps the questions in `texts`.
class KezKonfFiles : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // ASSERT in a helper only leaves the helper; the test itself carries on after a failed write.
    void put(const char* name, const std::string& bytes) { ASSERT_TRUE(test::writeFile(path(name), bytes)); }

    QTemporaryDir dir;
    test::ScriptedAsker asker;
    ProgressHost host;
};

} // namespace

TEST_F(KezKonfFiles, CodeTableFileOf128BytesOnly)
{
    Konf210Model m;
    // Marker values that a refused load must not disturb.
    m.codeTable.Codes[0] = 9;
    m.codeTable.Name = "old";
    // One byte short and one byte over: the size has to match exactly.
    for (int size : {127, 129}) {
        put("t.kod", std::string(size_t(size), 'a'));
        EXPECT_EQ(m.loadCodeTableFile(path("t.kod")).id, 428) << size;
        EXPECT_EQ(m.codeTable.Codes[0], 9) << "a refused file leaves the copy";
        EXPECT_EQ(m.codeTable.Name, "old");
    }
    const KonfRefusal missing = m.loadCodeTableFile(path("none.kod"));
    EXPECT_EQ(missing.text(), "Odepřen přístup k souboru " + path("none.kod").toStdString());

    put("t.kod", std::string(128, 'b'));
    ASSERT_FALSE(m.loadCodeTableFile(path("t.kod")).any());
    EXPECT_EQ(m.codeTable.Codes[127], 'b');
    EXPECT_EQ(m.codeTable.Name.substr(0, 6), "t.kod ") << "a short name carries the file's time stamp";
    // "t.kod " takes 6 characters, which leaves 14 for the stamp.
    EXPECT_EQ(m.codeTable.Name.size(), 20u);

    // A path without an extension gets .kod. No such file exists yet, so there is nothing to
    // overwrite.
    ASSERT_TRUE(m.saveCodeTable(path("copy"), asker));
    EXPECT_EQ(test::readFile(path("copy.kod")), std::string(128, 'b'));
    asker.replies = {Reply::No};
    // The new contents differ from the file, so an overwrite despite the No would be visible in
    // the last check.
    m.codeTable.Codes.fill('c');
    EXPECT_FALSE(m.saveCodeTable(path("copy.kod"), asker)) << "423 answered No";
    EXPECT_EQ(asker.texts.back(), "Soubor " + path("copy.kod").toStdString() + " již existuje. \rPřepsat ho?");
    EXPECT_EQ(test::readFile(path("copy.kod")), std::string(128, 'b'));
}

TEST_F(KezKonfFiles, FormatStringFilesByFirmwareIndex)
{
    Konf210Model m;
    m.formatStrings.Strings[3] = "old";
    m.formatStrings.Name = "old.aL";
    // A record is the string's digit, a length byte, then that many bytes. This one holds string 0
    // alone and is refused with 451. The literal is split so that the hex escape ends where it
    // should.
    put("zero.aL", std::string("0\x01" "x", 3));
    EXPECT_EQ(m.loadFormatStringFile(path("zero.aL")).id, 451);
    EXPECT_EQ(m.formatStrings.Strings[3], "old");
    EXPECT_EQ(m.formatStrings.Name, "old.aL");

    // Two records in 7 bytes: string 2 with "L\xFF", then string 1 with "A". They are out of order
    // on purpose.
    put("ok.LA", std::string("2\x02" "L\xFF" "1\x01" "A", 7));
    ASSERT_FALSE(m.loadFormatStringFile(path("ok.LA")).any());
    EXPECT_EQ(m.formatStrings.Strings[2], "L\xFF");
    EXPECT_EQ(m.formatStrings.Strings[3], "") << "strings 1-9 come from the file";

    struct Case { int fw; const char* chosen; const char* written; };
    // Firmware index 2 writes .LA and index 0 writes .aL. Only the matching extension is replaced,
    // whatever its case: "s.la" becomes "s.LA", but "t.LA" at index 0 gets .aL added behind it.
    const Case cases[] = {{2, "s.la", "s.LA"}, {0, "s", "s.aL"}, {0, "t.LA", "t.LA.aL"}};
    for (const Case& c : cases) {
        m.firmwareIndex = c.fw;
        ASSERT_TRUE(m.saveFormatStrings(path(c.chosen), asker)) << c.chosen;
        // Strings are written in ascending order and empty ones are left out, so the order of the
        // loaded file is not kept.
        EXPECT_EQ(test::readFile(path(c.written)), std::string("1\x01" "A" "2\x02" "L\xFF", 7)) << c.written;
    }
}

TEST_F(KezKonfFiles, TablesFromAnotherPanelsImage)
{
    auto source = configured(4);
    source->Config.set(C::zI, true); // the image carries autoformat tables only then
    source->CodeTable.Codes[1] = 0x55;
    source->CodeTable.Name = "src.kod";
    source->FormatStrings.Strings[1] = "F";
    source->FormatStrings.Name = "src.LA";
    source->DatabaseAFC.Rows[0] = {3, 1, 0};
    source->DatabaseAFD.Rows[0] = {2, 1, 1};
    source->DatabaseAFD.Rows[1] = {1, 0, 0};
    Glyph g;
    g.record()[0] = 1;
    g.record()[1] = 7;
    g.record()[2] = 0x7F;
    source->Fonts.setGlyph(0, 65, g);
    ASSERT_TRUE(savePanelImage(*source, path("src.hex").toStdString(), asker)) << asker.texts.back();

    auto db = configured(4);
    Konf210Model m;
    m.ShowConfig(*db);
    // The image is read into the model's copy; db is passed along but keeps its own tables, as the
    // check further down shows.
    ASSERT_TRUE(m.loadCodeTableImage(*db, path("src.hex"), host, asker));
    EXPECT_EQ(m.codeTable.Codes[1], 0x55);
    EXPECT_EQ(m.codeTable.Name.substr(0, 8), "src.hex ") << "the file's name, not the section's";
    ASSERT_TRUE(m.loadFormatStringImage(*db, path("src.hex"), host, asker));
    EXPECT_EQ(m.formatStrings.Strings[1], "F");
    // Autoformat tables take two steps: reading fills these staging tables, and the model's grids
    // change only when they are taken over.
    TAutoformatTable afc, afd;
    ASSERT_TRUE(readAutoformatImage(*db, path("src.hex"), host, asker, afc, afd));
    m.takeAutoformatStaging(afc, afd);
    EXPECT_EQ(m.afc[0], (AutoformatGridRow{3, 1, 0}));
    EXPECT_EQ(m.afd[1], (AutoformatGridRow{1, 0, 0}));
    EXPECT_EQ(db->CodeTable, PanelCodeTable{}) << "the panel changes only at NASTAVIT";

    // zI stays ticked in the source, so the sections are absent because the tables are empty.
    source->DatabaseAFC.clear();
    source->DatabaseAFD.clear();
    ASSERT_TRUE(savePanelImage(*source, path("none.hex").toStdString(), asker));
    // afc and afd still hold the rows of the first image, so the read has to empty them. Otherwise
    // the old rows would return to the grids.
    ASSERT_TRUE(readAutoformatImage(*db, path("none.hex"), host, asker, afc, afd));
    m.takeAutoformatStaging(afc, afd);
    EXPECT_EQ(m.afc, emptyGrid(kAfcRows)) << "an image without autoformat sections empties both grids";
    EXPECT_EQ(m.afd, emptyGrid(kAfdRows));

    EXPECT_FALSE(m.loadCodeTableImage(*db, path("absent.hex"), host, asker));
    EXPECT_EQ(m.codeTable.Codes[1], 0x55) << "a refused image leaves the copy";
}

TEST_F(KezKonfFiles, ConfigurationSavedAndReopenedStaysTheSame)
{
    auto db = std::make_unique<PanelDatabase>(2, 4, 16, 96);
    Glyph g;
    g.record()[0] = 1;
    g.record()[1] = 7;
    g.record()[2] = 0x7F;
    db->Fonts.setGlyph(0, 65, g);
    Konf210Model m;
    m.ShowConfig(*db);
    // The type comes first because choosing one rewrites the window edits and the ticks; done
    // later, it would wipe the values below.
    m.ChooseDisplayType(DisplayLineDestinationStop);
    // The three windows share a panel of 16 rows and 96 columns: line and destination side by side
    // in rows 9 to 16, the stop below them in rows 1 to 8.
    m.fields[0].edits = {"1", "20", "16", "9", "8", "1", "0"};
    m.fields[1].edits = {"21", "96", "16", "9", "3", "2", "1"};
    m.fields[2].edits = {"1", "96", "8", "1", "0", "0", "31"};
    // aL opens the format strings and zI the code table and autoformat grids, so each part filled
    // in below belongs to a ticked command.
    EXPECT_EQ(m.ClickCommand(C::aL, true, db->CILE), 0);
    EXPECT_EQ(m.ClickCommand(C::zI, true, db->CILE), 0);
    EXPECT_EQ(m.ClickCommand(C::zN, true, db->CILE), 0);
    m.MoveUpDown(1, 7);
    m.properties = {true, false, true, false, true};
    m.version = "V2.1";
    std::array<uint8_t, 128> codes{};
    codes[10] = 0xAB;
    m.takeCodeTable(codes, "t.kod");
    std::array<std::string, 10> strings;
    // The count of 7 covers L, the 0xFF byte and "0111/".
    strings[3] = std::string("L\xFF" "0111/", 7);
    m.takeFormatStrings(strings, "f.LA");
    m.afc[0] = {7, 3, 0};
    m.afd[0] = {3, 2, 32};
    ASSERT_FALSE(m.Nastavit(*db).any());
    ASSERT_TRUE(savePanelImage(*db, path("set.hex").toStdString(), asker)) << asker.texts.back();

    // Same slot, firmware index and size as the saved panel, but a fresh object and a fresh model,
    // so nothing can match by being left over.
    auto back = std::make_unique<PanelDatabase>(2, 4, 16, 96);
    ASSERT_TRUE(openPanelDatabase(*back, path("set.hex").toStdString(), host, asker));
    Konf210Model again;
    again.ShowConfig(*back);
    // A new panel would show -1, so this also proves that opening ends the new state.
    EXPECT_EQ(again.displayType, DisplayLineDestinationStop);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(again.fields[size_t(f)].edits, m.fields[size_t(f)].edits) << f;
        EXPECT_EQ(again.fields[size_t(f)].upDown, m.fields[size_t(f)].upDown) << f;
    }
    EXPECT_EQ(onCommands(again.commands), onCommands(m.commands));
    EXPECT_EQ(again.properties, m.properties);
    EXPECT_EQ(again.version, "V2.1");
    EXPECT_EQ(again.codeTable, m.codeTable);
    EXPECT_EQ(again.formatStrings, m.formatStrings);
    // Only the first row was filled; the rest must come back as empty cells, not as zeros.
    EXPECT_EQ(again.afc, m.afc);
    EXPECT_EQ(again.afd, m.afd);
}
