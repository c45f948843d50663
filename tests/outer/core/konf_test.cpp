/*
 * Exercises the models behind the configuration and options dialogs without any window. A test
 * loads a model from a database, changes it through its methods or by writing its edit texts, and
 * then applies it. The database keeps its old settings until apply has accepted every edit.
 * Refusals come back as a KonfMessage, whose any() is false when there is nothing to report, and
 * the data that apply hands back for the caller lands in KonfStored or VolbyApplied.
 */
#include "outer/core/konf.h"
#include "outer/core/strings.h"
#include "outer/core/volby.h"

#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;
using C = OuterCommand;

namespace {

std::unique_ptr<PanelDatabase> newDb() { return std::make_unique<PanelDatabase>(); }

// The model of a database with its configuration as the dialog fills it (not new).
KonfModel loaded(const PanelDatabase& db, bool fresh = false)
{
    KonfModel m;
    m.load(db, fresh);
    return m;
}

// Passes the database's own autoformat tables back in as grids, so a message can come only from
// what the test changed in the model or configuration. s may be left out when the stored result is
// of no interest.
KonfMessage nastav(const KonfModel& m, PanelDatabase& db, KonfStored* s = nullptr)
{
    return m.apply(db, gridFromTable(db.DatabaseAFC, kAfcRows), gridFromTable(db.DatabaseAFD, kAfdRows), s);
}

// The texts go in edge order: bottom, top, left, right. They are what the user types and count
// from 1, while the configuration counts from 0.
void setWindow(KonfModel& m, int field, const char* bottom, const char* top, const char* left, const char* right)
{
    m.fields[size_t(field)].window = {bottom, top, left, right};
}

} // namespace

TEST(OuterKonfRules, FieldControlsByTypeAndFirmware)
{
    // type picks the fields: 0 line, 1 destination, 2 line and destination, 3 destination and
    // stop, 4 all three. fw is an index into the firmware list, one less than the stored version
    // number. A command is enabled only if its field exists and the firmware knows it: lA is off
    // for type 0 at index 0 and on at index 3.
    struct Case { int type, fw; std::array<bool, 3> fields; std::vector<C> enabled, disabled; };
    const Case cases[] = {
        {0, 0, {true, false, false}, {C::l, C::kA}, {C::lA, C::aL, C::aSL, C::z, C::zA, C::zD}},
        {0, 3, {true, false, false}, {C::l, C::kA, C::lA, C::aL, C::aSL}, {C::z, C::aA, C::zN}},
        {1, 0, {false, true, false}, {C::z, C::zA, C::zI, C::aA}, {C::l, C::kA, C::zC, C::aSZ, C::aSC, C::zD}},
        {2, 5, {true, true, false}, {C::l, C::lA, C::z, C::zC, C::aSC}, {C::zD, C::zN, C::aSD}},
        {3, 2, {false, true, true}, {C::z, C::zC, C::zD, C::zN, C::aSD}, {C::l, C::aSL}},
        {4, 4, {true, true, true}, {C::l, C::aL, C::z, C::aSZ, C::zD, C::aSD}, {C::CommandBit6}},
    };
    auto db = newDb();
    for (const auto& c : cases) {
        KonfModel m = loaded(*db);
        m.firmwareIndex = c.fw;
        m.displayType = c.type;
        // Every command is marked first, so whatever ends up disabled is so because of type or
        // firmware and not for want of a mark.
        m.commands.Flags.fill(1);
        const KonfControls k = m.UpdateFieldControls();
        EXPECT_EQ(k.fieldOn, c.fields) << c.type << "/" << c.fw;
        for (C e : c.enabled)
            EXPECT_TRUE(k.commandEnabled[size_t(e)]) << c.type << "/" << c.fw << " " << kOuterCommandNames[size_t(e)];
        for (C d : c.disabled)
            EXPECT_FALSE(k.commandEnabled[size_t(d)]) << c.type << "/" << c.fw << " " << kOuterCommandNames[size_t(d)];
    }
    // a disabled destination box of a lower firmware keeps its mark; one of a missing field loses it
    KonfModel m = loaded(*db);
    m.firmwareIndex = 0;
    m.displayType = 1;
    m.commands.set(C::zC, true);
    m.commands.set(C::l, true);
    // Called for its side effect: besides returning the controls it clears marks in the model.
    // Type 1 has no line field, so l goes, while zC is merely beyond firmware index 0 and stays.
    m.UpdateFieldControls();
    EXPECT_TRUE(m.commands.on(C::zC));
    EXPECT_FALSE(m.commands.on(C::l));
}

TEST(OuterKonfRules, GroupsFollowTheCommands)
{
    auto db = newDb();
    struct Case { std::vector<C> on; int fw; bool codeTable, autoformat, strings; };
    const Case cases[] = {
        {{}, 5, false, false, false},         {{C::zN}, 5, true, false, false}, // zN alone: tables not shown
        {{C::zA}, 5, true, true, false},      {{C::aA}, 3, true, false, false},
        {{C::zI, C::lA}, 4, true, true, true}, {{C::aL}, 1, false, false, true},
    };
    for (const auto& c : cases) {
        KonfModel m = loaded(*db);
        // Type 4 has all three fields, so only the commands and the firmware can decide which
        // groups show.
        m.displayType = 4;
        m.firmwareIndex = c.fw;
        // Drops the marks that came with the loaded configuration; otherwise they could switch on
        // a group the case expects to be off.
        m.commands = TIbisCommandSet{};
        for (C x : c.on)
            m.commands.set(x, true);
        const KonfControls k = m.controls();
        EXPECT_EQ(k.codeTable, c.codeTable);
        EXPECT_EQ(k.autoformat, c.autoformat);
        EXPECT_EQ(k.formatStrings, c.strings);
    }
}

TEST(OuterKonfRules, NewDatabaseAndTypeChanges)
{
    auto db = newDb();
    // With this type the line and destination are in use, so a new database leaves their edits
    // empty to be filled in. The unused stop field gets "1" in each edit, which passes the range
    // checks.
    db->Config.DisplayType = DisplayLineDestination;
    KonfModel m = loaded(*db, true);
    EXPECT_EQ(m.fields[0].window, (std::array<std::string, 4>{"", "", "", ""}));
    EXPECT_EQ(m.fields[1].window[0], "");
    EXPECT_EQ(m.fields[2].window, (std::array<std::string, 4>{"1", "1", "1", "1"}));
    // NASTAV with the untouched stop edits passes once the line and destination are filled
    setWindow(m, 0, "1", "19", "1", "28");
    setWindow(m, 1, "1", "19", "29", "112");
    EXPECT_FALSE(nastav(m, *db).any());

    m = loaded(*db);
    // Both indexes are set directly, which bypasses the checks that changeFirmware makes.
    m.firmwareIndex = m.lastFirmwareIndex = 4;
    m.changeDisplayType(4);
    for (C c : {C::l, C::kA, C::aSL, C::lA})
        m.clickCommand(c, true);
    // Leaving type 4 for type 1 takes the line and stop fields away: their edits go to "1", the
    // line commands are unmarked and disabled, and z ends up marked. The destination's left edge
    // is emptied and has to be entered anew, and the returned page is the one to show.
    EXPECT_EQ(m.changeDisplayType(1), PageDestination);
    EXPECT_EQ(m.fields[1].window[2], "");
    EXPECT_EQ(m.fields[0].window[2], "1");
    EXPECT_EQ(m.fields[2].window[1], "1");
    EXPECT_TRUE(m.commands.on(C::z));
    for (C c : {C::l, C::lA, C::aL, C::kA, C::aSL}) {
        EXPECT_FALSE(m.commands.on(c)) << kOuterCommandNames[size_t(c)];
        EXPECT_FALSE(m.controls().commandEnabled[size_t(c)]) << kOuterCommandNames[size_t(c)];
    }
    // a destination above 999 keeps four-digit numbers
    db->CILE.insert("1000", "x");
    m = loaded(*db);
    m.changeDisplayType(1);
    EXPECT_TRUE(m.commands.on(C::zC));
    EXPECT_FALSE(m.commands.on(C::z));
    // The refused click must change nothing: z stays off and zC on, because destination 1000 does
    // not fit three digits.
    EXPECT_EQ(m.clickCommand(C::z, true).id, TxtDestAbove999);
    EXPECT_FALSE(m.commands.on(C::z));
    EXPECT_TRUE(m.commands.on(C::zC));
}

TEST(OuterKonfRules, LineCommandsExcludeEachOther)
{
    auto db = newDb();
    KonfModel m = loaded(*db);
    // At most one of the four can be on, so each click has to clear the one before it.
    for (C c : {C::l, C::kA, C::lA, C::aL}) {
        m.clickCommand(c, true);
        for (C o : {C::l, C::kA, C::lA, C::aL})
            EXPECT_EQ(m.commands.on(o), o == c);
    }
    // Switching off the last of them leaves the group empty; l does not come back as a default.
    m.clickCommand(C::aL, false);
    EXPECT_FALSE(m.commands.on(C::l));
}

TEST(OuterKonfRules, FirmwareDowngrade)
{
    const std::string refused = resText(TxtFwDowngrade) + "\r[ ";
    // message is the exact text expected, empty when the change goes through, and after is the
    // index the model ends on. A refused downgrade falls back to the old index, as in the first
    // case: 5 to 4 with kA marked stays at 5. The commands and escape codes that the lower
    // firmware lacks are listed between the brackets.
    struct Case { int from, to; std::vector<C> on; const char* destText; int type; std::string message; int after; };
    const Case cases[] = {
        {5, 4, {C::kA}, "", 2, refused + "kA  ]", 5},
        {3, 4, {C::kA}, "", 2, "", 4},                              // higher: nothing asked
        {4, 0, {}, "1A\x1Bw", 2, refused + "w  ]", 4},               // ESC w in a destination
        {4, 3, {}, "1A\x1Bw", 2, "", 3},                            // " 2.15" knows ESC w
        {4, 2, {}, "1A\x1Bw", 2, refused + "w  ]", 4},              // " 2.13" does not
        {5, 3, {}, "1A\x1Bo", 2, refused + "o  ]", 5},
        {4, 0, {C::l}, "", 4, "", 0},
    };
    for (const auto& c : cases) {
        auto db = newDb();
        // The stored version is the list index plus one, so index 4 is stored as 5.
        db->Config.FwVersion = uint8_t(c.from + 1);
        db->Config.DisplayType = uint8_t(c.type);
        // The first two characters of destText are skipped, so the destination's text is the
        // escape sequence alone, such as ESC w.
        if (*c.destText)
            db->CILE.insert("0001", c.destText + 2);
        KonfModel m = loaded(*db);
        for (C x : c.on)
            m.commands.set(x, true);
        const KonfMessage msg = m.changeFirmware(c.to);
        EXPECT_EQ(msg.any() ? msg.text() : std::string(), c.message) << c.from << "->" << c.to;
        EXPECT_EQ(m.firmwareIndex, c.after);
    }
    // " 1.6" turns type 4 into 2 and leaves the stop field out
    auto db = newDb();
    db->Config.FwVersion = Fw308;
    db->Config.DisplayType = DisplayLineDestinationStop;
    KonfModel m = loaded(*db);
    // Here the change goes through with no message, although type 4 is not available below. Three
    // types remain, 0 to 2, and type 2 keeps the line and destination.
    ASSERT_FALSE(m.changeFirmware(0).any());
    EXPECT_EQ(m.displayType, 2);
    EXPECT_EQ(m.fields[2].window, (std::array<std::string, 4>{"1", "1", "1", "1"}));
    EXPECT_FALSE(m.commands.on(C::zD));
    EXPECT_EQ(m.displayTypeCount(), 3);
}

TEST(OuterKonfRules, RangeMessagesFollowFlagsMAndS)
{
    auto db = newDb();
    // m and s are the flags that widen the limits: M raises the last row from 28 to 29, S the last
    // column from 224 to 256. Each limit is tried on both sides, so 224 passes and 225 does not.
    // An empty edit gives its own message, 429, with no range after it.
    struct Case { bool m, s; KonfEdit kind; const char* text; int id; const char* suffix; };
    const Case cases[] = {
        {false, false, KonfEdit::Column, "224", 0, ""},  {false, false, KonfEdit::Column, "225", 430, " <1,224>"},
        {false, true, KonfEdit::Column, "256", 0, ""},   {false, true, KonfEdit::Column, "257", 430, " <1,256>"},
        {false, false, KonfEdit::Row, "28", 0, ""},      {false, false, KonfEdit::Row, "29", 430, " <1,28>"},
        {true, false, KonfEdit::Row, "29", 0, ""},       {false, false, KonfEdit::Row, "0", 430, " <1,28>"},
        {false, false, KonfEdit::Shift, "31", 0, ""},    {false, false, KonfEdit::Shift, "32", 430, " <0,31>"},
        {false, false, KonfEdit::Font, "", 429, ""},
    };
    for (const auto& c : cases) {
        KonfModel m = loaded(*db);
        m.flagM = c.m;
        m.flagS = c.s;
        const KonfMessage msg = m.checkRange(c.kind, c.text);
        EXPECT_EQ(msg.id, c.id) << c.text;
        EXPECT_EQ(msg.suffix, c.suffix) << c.text;
    }
    // The range is not part of message 430 but is appended to it, so one text serves rows, columns
    // and shifts.
    EXPECT_EQ(KonfMessage({430, {}, " <1,224>"}).text(), "Nedovolená hodnota. Povolený rozsah <1,224>");
}

TEST(OuterKonfNastav, ChecksEveryEditAgainAndStoresNothingOnAMessage)
{
    auto db = newDb();
    // Every case spoils one edge of an otherwise valid configuration. The first two break the
    // range of a single edit; the last two leave the window incomplete or turned round, which gets
    // the message of that field. page names the tab to be brought up.
    struct Case { int field; size_t edge; const char* text; int id; int page; };
    const Case cases[] = {
        {1, EdgeBottom, "0", 430, PageDestination},   // no longer row 255
        {0, EdgeRight, "300", 430, PageLine},          // no longer column 43
        {1, EdgeTop, "", TxtDestWindowBad, PageDestination},
        {0, EdgeLeft, "29", TxtLineWindowBad, PageLine}, // left beyond right
    };
    for (const auto& c : cases) {
        KonfModel m = loaded(*db);
        m.fields[size_t(c.field)].window[c.edge] = c.text;
        // The copy is compared after the refusal, to show that apply stores nothing when one edit
        // fails.
        const TOuterPanelConfig before = db->Config;
        const KonfMessage msg = nastav(m, *db);
        EXPECT_EQ(msg.id, c.id) << c.text;
        EXPECT_EQ(msg.page, c.page) << c.text;
        EXPECT_EQ(db->Config, before);
    }
    KonfModel m = loaded(*db);
    m.fields[0].font = "16";
    EXPECT_EQ(nastav(m, *db).page, PageLine);
    m = loaded(*db);
    AutoformatGrid bad = emptyGrid(kAfcRows);
    // 16 is refused in the autoformat grid too, and the message then leads to that page instead of
    // a field's.
    bad[0] = {16, 0, 0};
    EXPECT_EQ(m.apply(*db, bad, emptyGrid(kAfdRows), nullptr).page, PageAutoformat);
}

TEST(OuterKonfNastav, StoresConfiguration)
{
    auto db = newDb();
    // The slider works in steps of 5, so 13 can survive only if an interval that was not moved is
    // left alone. The destination's is moved to step 7 and becomes 7 * 5 = 35.
    db->Config.LinePreset.Interval = 13; // not a multiple of 5
    // The dialog never enables this command, so its bit must come through apply as it was.
    db->Config.IbisCommands.set(C::CommandBit6, true);
    KonfModel m = loaded(*db);
    m.changeDisplayType(4); // needs a firmware above 1.6: the default is 2.15
    setWindow(m, 0, "1", "19", "60", "80");
    setWindow(m, 1, "1", "19", "1", "59");
    setWindow(m, 2, "21", "29", "1", "256");
    // Needed for the stop window above: row 29 and column 256 are outside the limits of 28 and 224
    // that hold without the flags.
    m.flagM = m.flagS = true;
    m.properties = {true, false, true, false, true};
    m.moveInterval(1, 7);
    m.clickCommand(C::zC, true);
    m.clickCommand(C::zD, true);
    m.panelNumber = 5;
    KonfStored s;
    ASSERT_FALSE(nastav(m, *db, &s).any());
    const TOuterPanelConfig& c = db->Config;
    EXPECT_EQ(c.DisplayType, 4);
    EXPECT_EQ(c.Properties, 0x01 | 0x08 | 0x20 | 0x80);
    EXPECT_EQ(c.LinePreset.Interval, 13); // not moved: as it was
    EXPECT_EQ(c.DestPreset.Interval, 35);
    // Each edit is stored less one: 21, 29, 1, 256 become 20, 28, 0, 255.
    EXPECT_EQ(c.StopWindow, (FieldWindow{20, 28, 0, 255}));
    // The panel's size follows from its fields: the stop field reaches highest, row 29, and
    // furthest right, column 256.
    EXPECT_EQ(c.PanelHeight, 29);
    EXPECT_EQ(c.PanelLength, 256);
    EXPECT_TRUE(c.on(C::CommandBit6));
    EXPECT_EQ(c.PanelNumber, 5);
    EXPECT_EQ(s.destinationDigits, 4);
    EXPECT_FALSE(s.destinationBlockLeft); // the line field left of... right of the destination's left column
    EXPECT_EQ(s.pickerEnabled, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(s.suspended, (std::array<bool, 3>{false, false, false}));

    m = loaded(*db);
    m.changeDisplayType(1);
    setWindow(m, 1, "1", "16", "1", "100");
    ASSERT_FALSE(nastav(m, *db, &s).any());
    EXPECT_TRUE(s.destinationBlockLeft);
    // Only the destination is left in type 1, so the line and stop fields are suspended, and the
    // panel shrinks to the destination's 100 by 16.
    EXPECT_EQ(s.suspended, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(db->Config.PanelLength, 100);
    EXPECT_EQ(db->Config.PanelHeight, 16);
}

TEST(OuterKonfNastav, DestinationItemsFollowTheNumberWidth)
{
    // Widening puts a character in front and narrowing takes the first one away. Items of X are
    // filled with X and numbers with zeros, so "XXX" becomes "XXXX" but "001" becomes "0001". A
    // number that is too short, such as "12", is filled up to the full width.
    struct Case { const char* in; int digits; const char* out; };
    const Case cases[] = {{"001", 4, "0001"}, {"XXX", 4, "XXXX"}, {"0999", 3, "999"}, {"XXXX", 3, "XXX"},
                          {"12", 3, "012"}};
    for (const auto& c : cases)
        EXPECT_EQ(destinationItemText(c.in, c.digits), c.out);
}

TEST(OuterKonfFiles, FailedLoadsKeepTheCopyAndItsName)
{
    QTemporaryDir dir;
    auto db = newDb();
    KonfModel m = loaded(*db);
    CodeTableBytes t{};
    // One byte other than zero is enough to make this a real table, and it is checked again after
    // the failed loads.
    t[5] = 9;
    m.setCodeTable(t, "old.kod");
    FormatStringSet s;
    s[3] = "three";
    m.setFormatStrings(s, "old.aL");
    const QString big = dir.filePath("big.kod"), zero = dir.filePath("zero.aL");
    // 129 bytes is one more than the 128 of a code table.
    ASSERT_TRUE(test::writeFile(big, std::string(129, 'a')));
    ASSERT_TRUE(test::writeFile(zero, std::string("0\x02" "ab", 4)));
    EXPECT_EQ(m.loadCodeTable(big).id, 428);
    EXPECT_EQ(m.loadCodeTable(dir.filePath("none.kod")).text(), FormatMsg(461, dir.filePath("none.kod").toStdString()));
    EXPECT_EQ(m.loadFormatStrings(zero).text(), "Chyba formátovacích řetězců");
    EXPECT_EQ(m.codeTable[5], 9);
    // The label is the file name behind a space, and a failed load must leave it in step with the
    // data it names.
    EXPECT_EQ(m.codeLabel, " old.kod");
    EXPECT_EQ(m.strings[3], "three");
    EXPECT_EQ(m.stringsLabel, " old.aL");
    // a table of zeros is no table
    const QString zeros = dir.filePath("z.kod");
    ASSERT_TRUE(test::writeFile(zeros, std::string(128, '\0')));
    // The load itself succeeds without a message; it is the menus that stay off for such a table.
    EXPECT_FALSE(m.loadCodeTable(zeros).any());
    EXPECT_FALSE(m.codeTableMenus());
    // names of saves by the chosen filter
    EXPECT_EQ(m.formatStringProposal(), "old");
    // The second argument is the chosen filter: 1 gives ".aL", 2 gives ".LA". An ending already
    // there is replaced whatever its case, so "x.AL" becomes "x.aL", and a bare name gets one
    // added.
    EXPECT_EQ(KonfModel::formatStringTarget("x.LA", 1), "x.aL");
    EXPECT_EQ(KonfModel::formatStringTarget("x.AL", 1), "x.aL");
    EXPECT_EQ(KonfModel::formatStringTarget("x", 1), "x.aL");
    EXPECT_EQ(KonfModel::formatStringTarget("x.al", 2), "x.LA");
}

TEST(OuterVolby, TableFilesGuardsAndNastavit)
{
    QTemporaryDir dir;
    auto db = newDb();
    db->Config.StopWindow[EdgeTop] = 28;   // row 29 in the stop field
    db->Config.LineWindow[EdgeRight] = 240; // column 241 in the line field
    // The first two settings need M and S, and the panel number is what keeps F from being
    // cleared.
    db->Config.PanelNumber = 3;
    db->FlagM = db->FlagF = db->FlagS = true;
    VolbyModel v;
    v.load(*db);
    EXPECT_TRUE(v.sideGroupShown());
    for (VolbyFlag f : {VolbyFlag::M, VolbyFlag::F, VolbyFlag::S}) {
        const KonfMessage msg = v.setFlag(f, false);
        EXPECT_EQ(msg.text(), "Je nutno nejprve upravit konfiguraci!\rPotom teprve lze příznak zrušit.");
    }
    // A refused setFlag leaves the flag set.
    EXPECT_TRUE(v.flagM && v.flagF && v.flagS);
    db->Config = TOuterPanelConfig{};
    db->FlagM = db->FlagF = db->FlagS = false;
    // setFlag is given no database, so the model is loaded again after the configuration goes back
    // to its defaults. Nothing then needs S, and it can be cleared.
    v.load(*db);
    v.flagS = true;
    EXPECT_FALSE(v.setFlag(VolbyFlag::S, false).any());
    EXPECT_FALSE(v.flagS);

    // a missing, short or good table file
    const QString shortTbk = dir.filePath("short.tbk"), good230 = dir.filePath("good.230");
    ASSERT_TRUE(test::writeFile(shortTbk, std::string(127, 'x')));
    // 256 character codes followed by 256 widths. Different values in the two halves show that
    // each one reaches its own array.
    ASSERT_TRUE(test::writeFile(good230, std::string(256, 'c') + std::string(256, '\x06')));
    // Neither the short file nor the missing one may replace this path.
    v.tbkPath = "old.tbk";
    EXPECT_EQ(v.chooseTbk(shortTbk).text(), FormatMsg(419, shortTbk.toStdString()));
    EXPECT_EQ(v.chooseTbk(dir.filePath("no.tbk")).text(), "Soubor " + dir.filePath("no.tbk").toStdString() + " neexistuje");
    EXPECT_EQ(v.tbkPath, "old.tbk");
    ASSERT_FALSE(v.choose230(good230).any());

    // "žádná" then NASTAVIT: an empty path, the table in use kept
    const auto tbkBefore = db->TbkTable.codes();
    // Other contents in the buffer would show up in the database if apply copied it in spite of
    // the cleared path.
    v.tbkBuffer.fill(0x77);
    v.clearTbk();
    v.equivalentsMode = 2;
    v.flagF = true;
    VolbyApplied applied;
    ASSERT_FALSE(v.apply(*db, emptyGrid(kAfcRows), gridFromTable(BuiltinDefaultAFD(), kAfdRows), &applied).any());
    EXPECT_EQ(db->TbkFileName, "");
    EXPECT_EQ(db->TbkTable.codes(), tbkBefore);
    EXPECT_EQ(db->Table230Codes.Chars[0], 'c');
    EXPECT_EQ(db->Table230Codes.Widths[255], 6);
    // The grid handed to apply was made from the built-in table, so equality shows that it is
    // converted back without loss.
    EXPECT_EQ(db->DefaultAFD2, BuiltinDefaultAFD());
    EXPECT_EQ(applied.equivalentsMode, 2);
    // The caption starts with a space, ready to follow other text, and is empty when no flag is
    // set.
    EXPECT_EQ(applied.flagsCaption, " F");
    v.flagF = false;
    v.apply(*db, emptyGrid(kAfcRows), emptyGrid(kAfdRows), &applied);
    EXPECT_EQ(applied.flagsCaption, "");
}
