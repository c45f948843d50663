/*
 * Exercises the rules behind the configuration dialog and the files it reads and writes. KonfModel
 * is loaded from a KonfValues, changed through clicks and field edits, and written back by apply,
 * which checks the input first. Problems come back as a KonfMsg whose any() is false when there is
 * nothing to report. The remaining tests cover the preview rules, the file names, the 128-byte
 * code table file and the format string file.
 */
#include "inner/core/konf.h"
#include "support/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::inner;

namespace {

// The common starting point: l and z are on, so the tests of exclusive commands have something to
// switch off.
KonfValues defaults()
{
    KonfValues v;
    for (int c : {Ibis_l, Ibis_z, Ibis_u, Ibis_e, Ibis_x, Ibis_a, Ibis_aV})
        v.commands[c] = 1;
    return v;
}

} // namespace

TEST(KonfNumbers, RangeMessages)
{
    struct Case { const char* text; int min, max; int id; const char* suffix; };
    // Both ends of a range are valid. Empty text has its own message, 429, while a number outside
    // the range gives 430 with the range appended; id 0 means accepted. Leading zeros do no harm:
    // "00" is 0.
    const Case cases[] = {
        {"", 1, 135, 429, ""},       {"0", 1, 135, 430, " <1,135>"}, {"136", 1, 135, 430, " <1,135>"},
        {"135", 1, 135, 0, ""},      {"1", 1, 135, 0, ""},           {"16", 0, 15, 430, " <0,15>"},
        {"00", 0, 15, 0, ""},        {"99999999", 0, 15, 430, " <0,15>"},
    };
    for (const auto& c : cases) {
        const KonfMsg m = KonfModel::checkNumber(c.text, c.min, c.max);
        EXPECT_EQ(m.id, c.id) << c.text;
        EXPECT_EQ(m.suffix, c.suffix) << c.text;
    }
}

TEST(KonfModelTest, TariffKeepsHighBitsAndShowsLowBits)
{
    KonfValues v = defaults();
    v.panelType = 2;
    v.tariffDigits = 0xF3;
    KonfModel m;
    m.load(v);
    EXPECT_EQ(m.tariffItem, 2); // (0xF3 & 3) - 1
    m.tariffItem = 1;
    ASSERT_FALSE(m.apply(v).any());
    // Item 1 is stored as 1 + 1 = 2 in the two low bits, and the upper bits 0xF0 stay as they were
    // loaded.
    EXPECT_EQ(v.tariffDigits, 0xF2);
}

TEST(KonfModelTest, Type2NeedsLength135)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    m.changePanelType(2);
    m.length = "134";
    // The copy shows that a refused apply writes nothing, not even the panel type, which was valid
    // by itself.
    const KonfValues before = v;
    const KonfMsg msg = m.apply(v);
    EXPECT_EQ(msg.id, 462);
    EXPECT_EQ(v.panelType, before.panelType);
    EXPECT_EQ(v.panelLength, before.panelLength);
    m.length = "135";
    EXPECT_FALSE(m.apply(v).any());
    EXPECT_EQ(v.panelType, 2);
    // Nobody clicked this command: changing to type 2 switched it on, and apply carried it over.
    EXPECT_EQ(v.commands[Ibis_xC], 1);
}

TEST(KonfModelTest, ApplyRefusesBadNumbers)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    m.font = "";
    EXPECT_EQ(m.apply(v).id, 429);
    // The font is made valid again first, so the next message can only concern the spacing.
    m.font = "3";
    m.spacing = "20";
    EXPECT_EQ(m.apply(v).id, 430);
}

TEST(KonfModelTest, ZAndZCExcludeEachOther)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    EXPECT_TRUE(m.checked[Ibis_z]);
    // The arguments are the command, its new state, and whether a destination of 1000 or more
    // exists. Switching one of the pair on clears the other.
    EXPECT_FALSE(m.clickCommand(Ibis_zC, true, false).any());
    EXPECT_TRUE(m.checked[Ibis_zC]);
    EXPECT_FALSE(m.checked[Ibis_z]);
    // "z" refused while a destination of 1000 or more exists
    EXPECT_EQ(m.clickCommand(Ibis_z, true, true).id, 427);
    // A refused click changes neither box, so the pair can't end up with both cleared.
    EXPECT_FALSE(m.checked[Ibis_z]);
    EXPECT_TRUE(m.checked[Ibis_zC]);
    EXPECT_FALSE(m.clickCommand(Ibis_z, true, false).any());
    EXPECT_TRUE(m.checked[Ibis_z]);
    EXPECT_FALSE(m.checked[Ibis_zC]);
}

TEST(KonfModelTest, LAndLAExcludeEachOtherAndDriveFormatStrings)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    EXPECT_FALSE(m.formatStringsEnabled());
    // Format strings belong to lA: they become available when it is switched on and go again when
    // l takes its place.
    m.clickCommand(Ibis_lA, true, false);
    EXPECT_FALSE(m.checked[Ibis_l]);
    EXPECT_TRUE(m.formatStringsEnabled());
    m.clickCommand(Ibis_l, true, false);
    EXPECT_FALSE(m.checked[Ibis_lA]);
    EXPECT_FALSE(m.formatStringsEnabled());
}

TEST(KonfModelTest, ACannotBeCleared)
{
    KonfModel m;
    m.load(defaults());
    // The click is undone by the model itself, so this command stays on even if the disabled box
    // is bypassed.
    m.clickCommand(Ibis_a, false, false);
    EXPECT_TRUE(m.checked[Ibis_a]);
    EXPECT_FALSE(m.commandEnabled(Ibis_a));
}

TEST(KonfModelTest, CodeTableGroupFollowsTextCommands)
{
    KonfModel m;
    m.load(defaults());
    EXPECT_FALSE(m.codeTableEnabled());
    // Switching zI on is enough to make the code table available, and with it off again no other
    // command in the defaults keeps it so.
    m.clickCommand(Ibis_zI, true, false);
    EXPECT_TRUE(m.codeTableEnabled());
    m.clickCommand(Ibis_zI, false, false);
    EXPECT_FALSE(m.codeTableEnabled());
}

TEST(KonfModelTest, PanelTypeChanges)
{
    KonfModel m;
    m.load(defaults());
    m.changePanelType(0);
    for (int c = 0; c < kIbisCommandCount; ++c) {
        // Type 0 brings a fixed set of commands, and the loop checks both directions: these are on
        // and the rest are off, whatever was set before.
        const bool on = c == Ibis_z || c == Ibis_aA || c == Ibis_zI || c == Ibis_x || c == Ibis_v || c == Ibis_a || c == Ibis_aV;
        EXPECT_EQ(m.checked[c], on) << kIbisCommandNames[c];
    }
    // -1 means that no tariff item is selected.
    EXPECT_EQ(m.tariffItem, -1);
    EXPECT_FALSE(m.commandEnabled(Ibis_l));
    EXPECT_FALSE(m.commandEnabled(Ibis_xC));
    EXPECT_TRUE(m.commandEnabled(Ibis_aA));
    EXPECT_FALSE(m.cycleDelayEnabled());

    // Continues from the type 0 state, so l has to be switched on again and zI and aA cleared.
    m.changePanelType(2);
    EXPECT_TRUE(m.checked[Ibis_l]);
    EXPECT_TRUE(m.checked[Ibis_z]);
    EXPECT_TRUE(m.checked[Ibis_xC]);
    EXPECT_FALSE(m.checked[Ibis_zI]);
    EXPECT_FALSE(m.checked[Ibis_aA]);
    EXPECT_TRUE(m.commandEnabled(Ibis_xC));
    EXPECT_TRUE(m.cycleDelayEnabled());
    EXPECT_TRUE(m.tariffEnabled());
    EXPECT_EQ(m.tariffItem, 0);

    m.changePanelType(1);
    EXPECT_FALSE(m.checked[Ibis_xC]);
    EXPECT_FALSE(m.commandEnabled(Ibis_xC));
    EXPECT_FALSE(m.cycleDelayEnabled());
}

TEST(KonfModelTest, FirmwareOneTurnsType2IntoType1)
{
    KonfModel m;
    m.load(defaults());
    m.changePanelType(2);
    // Sets a second command that the old firmware lacks, besides the xC that type 2 brought, so
    // there is more than one to clear.
    m.clickCommand(Ibis_zC, true, false);
    // Firmware index 0 offers only two panel types, so type 2 falls back to 1. The commands it
    // lacks are both cleared and disabled; a later firmware enables them again.
    m.changeFirmware(0);
    EXPECT_EQ(m.panelType, 1);
    EXPECT_EQ(m.panelTypeCount(), 2);
    for (int c : {Ibis_lA, Ibis_zC, Ibis_xC, Ibis_zD, Ibis_xB, Ibis_zN, Ibis_xA, Ibis_zM}) {
        EXPECT_FALSE(m.checked[c]) << kIbisCommandNames[c];
        EXPECT_FALSE(m.commandEnabled(c)) << kIbisCommandNames[c];
    }
    EXPECT_TRUE(m.checked[Ibis_aV]);
    m.changeFirmware(5);
    EXPECT_TRUE(m.commandEnabled(Ibis_zC));
    EXPECT_EQ(m.panelTypeCount(), 3);
}

TEST(KonfModelTest, ApplyWritesEverything)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    m.length = "120";
    m.version = "VERZE 1";
    m.font = "5";
    m.spacing = "2";
    m.takt = 7;
    CodeTableBytes t{};
    // One byte other than zero is enough for the table to count as present and keep its name.
    t[3] = 0x99;
    m.setCodeTable(t, "tab.kod 01.02.26 10:00");
    FormatStringSet s;
    s[2] = "ab";
    m.setFormatStrings(s, "fs.aL");
    m.cycleDelay = 9;
    ASSERT_FALSE(m.apply(v).any());
    EXPECT_EQ(v.panelLength, 120);
    EXPECT_EQ(v.dataVersion, "VERZE 1");
    EXPECT_EQ(v.defaultFont, 5);
    EXPECT_EQ(v.defaultSpacing, 2);
    // The interval is five times the takt: 7 gives 35. taktText shows the same 7 in halves, as
    // "3,5" with a decimal comma.
    EXPECT_EQ(v.interval, 35);
    EXPECT_EQ(v.codeTable[3], 0x99);
    EXPECT_EQ(v.codeTableName, "tab.kod 01.02.26 10:00");
    EXPECT_EQ(v.formatStrings[2], "ab");
    EXPECT_EQ(v.formatStringsName, "fs.aL");
    EXPECT_EQ(v.cycleDelay, 9);
    // a reload shows the same
    KonfModel again;
    again.load(v);
    // The label is the stored name with a blank in front, which nameFromLabel has to strip again.
    EXPECT_EQ(again.codeLabel, " tab.kod 01.02.26 10:00");
    EXPECT_EQ(again.takt, 7);
    EXPECT_EQ(taktText(7), "3,5");
}

TEST(KonfModelTest, EmptyCodeTableHasNoLabel)
{
    KonfModel m;
    // A table of zeros only counts as no table, so the name passed with it is not shown.
    m.setCodeTable(CodeTableBytes{}, "zero.kod");
    EXPECT_TRUE(m.codeLabel.empty());
    EXPECT_FALSE(m.codeTableMenus());
}

TEST(KonfRules, PreviewModeAndDestinationColumn)
{
    KonfValues v = defaults();
    // The second argument is the mode asked for. With z on, the answer here is 0 although 2 was
    // requested; with z off, x leads to 2.
    EXPECT_EQ(previewModeFor(v, 2), 0);
    v.commands[Ibis_z] = 0;
    EXPECT_EQ(previewModeFor(v, 0), 2);
    v.panelType = 2;
    v.commands[Ibis_xC] = 1;
    // On type 2, xC takes precedence over x, which is still on, and moves the first destination
    // column to 24.
    EXPECT_EQ(previewModeFor(v, 0), 3);
    EXPECT_EQ(destFirstColumnFor(v), 24);
    v.commands[Ibis_xC] = 0;
    EXPECT_EQ(destFirstColumnFor(v), 0);
    v.panelType = 0;
    EXPECT_EQ(destFirstColumnFor(v), 0);
    v = defaults();
    v.commands[Ibis_e] = v.commands[Ibis_u] = v.commands[Ibis_z] = v.commands[Ibis_x] = 0;
    EXPECT_EQ(previewModeFor(v, 1), 0);
}

TEST(KonfFiles, Names)
{
    EXPECT_EQ(kodFileName("a/b"), "a/b.kod");
    EXPECT_EQ(kodFileName("a/b.KOD"), "a/b.KOD");
    struct Case { const char* in; bool fw2; const char* out; };
    // The flag chooses between ".LA" and ".aL". The matching extension is accepted in any letter
    // case and rewritten in the exact one, while the other kind is treated as part of the name:
    // "s.la" becomes "s.la.aL".
    const Case cases[] = {
        {"s", false, "s.LA"},   {"s.la", false, "s.LA"}, {"s.LA", false, "s.LA"},
        {"s", true, "s.aL"},    {"s.AL", true, "s.aL"},  {"s.la", true, "s.la.aL"},
        {"s.aL", false, "s.aL.LA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatStringFileName(c.in, c.fw2), QString::fromLatin1(c.out)) << c.in;
    // Both the leading blank and the date and time behind the name are removed.
    EXPECT_EQ(nameFromLabel(" tab.kod 01.02.26 10:00"), "tab.kod");
    const QDateTime when(QDate(2026, 2, 1), QTime(9, 5));
    EXPECT_EQ(tableName("/x/y/tab.kod", when), "tab.kod 01.02.26 09:05");
    // The name is cut to 32 characters, which here leaves no room for the date.
    EXPECT_EQ(tableName("/x/a_very_long_table_name_of_many_letters.kod", when),
              "a_very_long_table_name_of_many_l");
}

TEST(KonfFiles, KodSizeMustBe128)
{
    QTemporaryDir dir;
    CodeTableBytes t;
    // The files hold 'a', so a 7 still in the table shows that a file of the wrong size leaves the
    // caller's table alone.
    t.fill(7);
    for (int size : {127, 129, 0}) {
        const QString p = dir.filePath(QString("t%1.kod").arg(size));
        ASSERT_TRUE(kezo::test::writeFile(p, std::string(size_t(size), 'a')));
        EXPECT_EQ(readKodFile(p, t).id, 428) << size;
        EXPECT_EQ(t[0], 7);
    }
    EXPECT_EQ(readKodFile(dir.filePath("missing.kod"), t).id, 461);
    CodeTableBytes w;
    // Gives each position a different value from 128 to 255, so a shifted or swapped byte would
    // show after the round trip.
    for (int i = 0; i < 128; ++i)
        w[size_t(i)] = uint8_t(128 + i);
    const QString p = dir.filePath("ok.kod");
    ASSERT_FALSE(writeKodFile(p, w).any());
    EXPECT_EQ(kezo::test::readBytes(p).size(), 128u);
    ASSERT_FALSE(readKodFile(p, t).any());
    EXPECT_EQ(t, w);
    EXPECT_EQ(writeKodFile(dir.filePath("no/such/dir/x.kod"), w).id, 461);
}

TEST(KonfFiles, FormatStringsRoundTripAndRefusal)
{
    QTemporaryDir dir;
    FormatStringSet s;
    s[0] = "zero";
    s[1] = "one";
    s[9] = std::string("\x01\xff", 2);
    const QString p = dir.filePath("f.aL");
    ASSERT_FALSE(writeFormatStringFile(p, s).any());
    // A string is stored as its digit, a length byte and its bytes: 5 bytes for "one" and 4 for
    // string 9, together 9. Empty strings are left out.
    EXPECT_EQ(kezo::test::readFile(p), std::string("1\x03" "one9\x02\x01\xff", 9)); // no string "0"
    FormatStringSet r;
    r[0] = "keep";
    r[5] = "old";
    ASSERT_FALSE(readFormatStringFile(p, r).any());
    // String 0 has no place in the file, so reading leaves it alone, while string 5, missing from
    // the file, is cleared.
    EXPECT_EQ(r[0], "keep");
    EXPECT_EQ(r[1], "one");
    EXPECT_EQ(r[5], "");
    EXPECT_EQ(r[9], s[9]);

    struct Case { std::string bytes; };
    // In turn: digit 0, a length of 5 with two bytes left, a digit without a length, and a good
    // record followed by ':', the character after '9'. The explicit sizes keep the zero byte in
    // the last one.
    const Case bad[] = {{std::string("0\x01x", 3)}, {std::string("1\x05" "ab", 4)}, {std::string("1", 1)},
                        {std::string("1\x01x:\x00", 5)}};
    for (const auto& c : bad) {
        const QString q = dir.filePath("bad.LA");
        ASSERT_TRUE(kezo::test::writeFile(q, c.bytes));
        FormatStringSet keep = r;
        EXPECT_EQ(readFormatStringFile(q, keep).id, 451);
        // Even the case that begins with a good record changes nothing: the set is replaced only
        // once the whole file has been read.
        EXPECT_EQ(keep, r);
    }
}

TEST(KonfModelTest, PanelRoundTripKeepsUntouchedFields)
{
    PanelDatabase db;
    db.TariffDigits = 0xF2;
    db.DataVersion = "V1";
    db.CodeTable.Name = "k.kod";
    // Without a byte other than zero the table would count as missing and the label checked below
    // would be empty.
    db.CodeTable.Codes[0] = 0x41;
    KonfModel m;
    m.load(KonfValues::fromPanel(db));
    EXPECT_EQ(m.tariffItem, 1);
    EXPECT_EQ(m.codeLabel, " k.kod");
    KonfValues v = KonfValues::fromPanel(db);
    ASSERT_FALSE(m.apply(v).any());
    PanelDatabase after = db;
    v.toPanel(after);
    // Loading and applying without an edit must give back the same database, including the upper
    // tariff bits that the dialog does not show.
    EXPECT_TRUE(sameDatabase(db, after));
}
