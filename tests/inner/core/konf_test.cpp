#include "inner/core/konf.h"
#include "support/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gkezo1;

namespace {

KonfValues defaults()
{
    KonfValues v;
    for (int c : {CmdL, CmdZ, CmdU, CmdE, CmdX, CmdA, CmdAV})
        v.commands[c] = 1;
    return v;
}

} // namespace

TEST(KonfNumbers, RangeMessages)
{
    struct Case { const char* text; int min, max; int id; const char* suffix; };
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
    EXPECT_EQ(v.tariffDigits, 0xF2);
}

TEST(KonfModelTest, Type2NeedsLength135)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    m.changePanelType(2);
    m.length = "134";
    const KonfValues before = v;
    const KonfMsg msg = m.apply(v);
    EXPECT_EQ(msg.id, 462);
    EXPECT_EQ(v.panelType, before.panelType);
    EXPECT_EQ(v.panelLength, before.panelLength);
    m.length = "135";
    EXPECT_FALSE(m.apply(v).any());
    EXPECT_EQ(v.panelType, 2);
    EXPECT_EQ(v.commands[CmdXC], 1);
}

TEST(KonfModelTest, ApplyRefusesBadNumbers)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    m.font = "";
    EXPECT_EQ(m.apply(v).id, 429);
    m.font = "3";
    m.spacing = "20";
    EXPECT_EQ(m.apply(v).id, 430);
}

TEST(KonfModelTest, ZAndZCExcludeEachOther)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    EXPECT_TRUE(m.checked[CmdZ]);
    EXPECT_FALSE(m.clickCommand(CmdZC, true, false).any());
    EXPECT_TRUE(m.checked[CmdZC]);
    EXPECT_FALSE(m.checked[CmdZ]);
    // "z" refused while a destination of 1000 or more exists
    EXPECT_EQ(m.clickCommand(CmdZ, true, true).id, 427);
    EXPECT_FALSE(m.checked[CmdZ]);
    EXPECT_TRUE(m.checked[CmdZC]);
    EXPECT_FALSE(m.clickCommand(CmdZ, true, false).any());
    EXPECT_TRUE(m.checked[CmdZ]);
    EXPECT_FALSE(m.checked[CmdZC]);
}

TEST(KonfModelTest, LAndLAExcludeEachOtherAndDriveFormatStrings)
{
    KonfValues v = defaults();
    KonfModel m;
    m.load(v);
    EXPECT_FALSE(m.formatStringsEnabled());
    m.clickCommand(CmdLA, true, false);
    EXPECT_FALSE(m.checked[CmdL]);
    EXPECT_TRUE(m.formatStringsEnabled());
    m.clickCommand(CmdL, true, false);
    EXPECT_FALSE(m.checked[CmdLA]);
    EXPECT_FALSE(m.formatStringsEnabled());
}

TEST(KonfModelTest, ACannotBeCleared)
{
    KonfModel m;
    m.load(defaults());
    m.clickCommand(CmdA, false, false);
    EXPECT_TRUE(m.checked[CmdA]);
    EXPECT_FALSE(m.commandEnabled(CmdA));
}

TEST(KonfModelTest, CodeTableGroupFollowsTextCommands)
{
    KonfModel m;
    m.load(defaults());
    EXPECT_FALSE(m.codeTableEnabled());
    m.clickCommand(CmdZI, true, false);
    EXPECT_TRUE(m.codeTableEnabled());
    m.clickCommand(CmdZI, false, false);
    EXPECT_FALSE(m.codeTableEnabled());
}

TEST(KonfModelTest, PanelTypeChanges)
{
    KonfModel m;
    m.load(defaults());
    m.changePanelType(0);
    for (int c = 0; c < CmdCount; ++c) {
        const bool on = c == CmdZ || c == CmdAA || c == CmdZI || c == CmdX || c == CmdV || c == CmdA || c == CmdAV;
        EXPECT_EQ(m.checked[c], on) << kIbisCmdNames[c];
    }
    EXPECT_EQ(m.tariffItem, -1);
    EXPECT_FALSE(m.commandEnabled(CmdL));
    EXPECT_FALSE(m.commandEnabled(CmdXC));
    EXPECT_TRUE(m.commandEnabled(CmdAA));
    EXPECT_FALSE(m.cycleDelayEnabled());

    m.changePanelType(2);
    EXPECT_TRUE(m.checked[CmdL]);
    EXPECT_TRUE(m.checked[CmdZ]);
    EXPECT_TRUE(m.checked[CmdXC]);
    EXPECT_FALSE(m.checked[CmdZI]);
    EXPECT_FALSE(m.checked[CmdAA]);
    EXPECT_TRUE(m.commandEnabled(CmdXC));
    EXPECT_TRUE(m.cycleDelayEnabled());
    EXPECT_TRUE(m.tariffEnabled());
    EXPECT_EQ(m.tariffItem, 0);

    m.changePanelType(1);
    EXPECT_FALSE(m.checked[CmdXC]);
    EXPECT_FALSE(m.commandEnabled(CmdXC));
    EXPECT_FALSE(m.cycleDelayEnabled());
}

TEST(KonfModelTest, FirmwareOneTurnsType2IntoType1)
{
    KonfModel m;
    m.load(defaults());
    m.changePanelType(2);
    m.clickCommand(CmdZC, true, false);
    m.changeFirmware(0);
    EXPECT_EQ(m.panelType, 1);
    EXPECT_EQ(m.panelTypeCount(), 2);
    for (int c : {CmdLA, CmdZC, CmdXC, CmdZD, CmdXB, CmdZN, CmdXA, CmdZM}) {
        EXPECT_FALSE(m.checked[c]) << kIbisCmdNames[c];
        EXPECT_FALSE(m.commandEnabled(c)) << kIbisCmdNames[c];
    }
    EXPECT_TRUE(m.checked[CmdAV]);
    m.changeFirmware(5);
    EXPECT_TRUE(m.commandEnabled(CmdZC));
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
    EXPECT_EQ(v.interval, 35);
    EXPECT_EQ(v.codeTable[3], 0x99);
    EXPECT_EQ(v.codeTableName, "tab.kod 01.02.26 10:00");
    EXPECT_EQ(v.formatStrings[2], "ab");
    EXPECT_EQ(v.formatStringsName, "fs.aL");
    EXPECT_EQ(v.cycleDelay, 9);
    // a reload shows the same
    KonfModel again;
    again.load(v);
    EXPECT_EQ(again.codeLabel, " tab.kod 01.02.26 10:00");
    EXPECT_EQ(again.takt, 7);
    EXPECT_EQ(taktText(7), " 3,5");
}

TEST(KonfModelTest, EmptyCodeTableHasNoLabel)
{
    KonfModel m;
    m.setCodeTable(CodeTableBytes{}, "zero.kod");
    EXPECT_TRUE(m.codeLabel.empty());
    EXPECT_FALSE(m.codeTableMenus());
}

TEST(KonfRules, PreviewModeAndDestinationColumn)
{
    KonfValues v = defaults();
    EXPECT_EQ(previewModeFor(v, 2), 0);
    v.commands[CmdZ] = 0;
    EXPECT_EQ(previewModeFor(v, 0), 2);
    v.panelType = 2;
    v.commands[CmdXC] = 1;
    EXPECT_EQ(previewModeFor(v, 0), 3);
    EXPECT_EQ(destFirstColumnFor(v), 24);
    v.commands[CmdXC] = 0;
    EXPECT_EQ(destFirstColumnFor(v), 0);
    v.panelType = 0;
    EXPECT_EQ(destFirstColumnFor(v), 0);
    v = defaults();
    v.commands[CmdE] = v.commands[CmdU] = v.commands[CmdZ] = v.commands[CmdX] = 0;
    EXPECT_EQ(previewModeFor(v, 1), 0);
}

TEST(KonfFiles, Names)
{
    EXPECT_EQ(kodFileName("a/b"), "a/b.kod");
    EXPECT_EQ(kodFileName("a/b.KOD"), "a/b.KOD");
    struct Case { const char* in; bool fw2; const char* out; };
    const Case cases[] = {
        {"s", false, "s.LA"},   {"s.la", false, "s.LA"}, {"s.LA", false, "s.LA"},
        {"s", true, "s.aL"},    {"s.AL", true, "s.aL"},  {"s.la", true, "s.la.aL"},
        {"s.aL", false, "s.aL.LA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatStringFileName(c.in, c.fw2), QString::fromLatin1(c.out)) << c.in;
    EXPECT_EQ(nameFromLabel(" tab.kod 01.02.26 10:00"), "tab.kod");
    const QDateTime when(QDate(2026, 2, 1), QTime(9, 5));
    EXPECT_EQ(tableName("/x/y/tab.kod", when), "tab.kod 01.02.26 09:05");
    EXPECT_EQ(tableName("/x/a_very_long_table_name_of_many_letters.kod", when),
              "a_very_long_table_name_of_many_l");
}

TEST(KonfFiles, KodSizeMustBe128)
{
    QTemporaryDir dir;
    CodeTableBytes t;
    t.fill(7);
    for (int size : {127, 129, 0}) {
        const QString p = dir.filePath(QString("t%1.kod").arg(size));
        ASSERT_TRUE(kezo::test::writeFile(p, std::string(size_t(size), 'a')));
        EXPECT_EQ(readKodFile(p, t).id, 428) << size;
        EXPECT_EQ(t[0], 7);
    }
    EXPECT_EQ(readKodFile(dir.filePath("missing.kod"), t).id, 461);
    CodeTableBytes w;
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
    EXPECT_EQ(kezo::test::readFile(p), std::string("1\x03" "one9\x02\x01\xff", 9)); // no string "0"
    FormatStringSet r;
    r[0] = "keep";
    r[5] = "old";
    ASSERT_FALSE(readFormatStringFile(p, r).any());
    EXPECT_EQ(r[0], "keep");
    EXPECT_EQ(r[1], "one");
    EXPECT_EQ(r[5], "");
    EXPECT_EQ(r[9], s[9]);

    struct Case { std::string bytes; };
    const Case bad[] = {{std::string("0\x01x", 3)}, {std::string("1\x05" "ab", 4)}, {std::string("1", 1)},
                        {std::string("1\x01x:\x00", 5)}};
    for (const auto& c : bad) {
        const QString q = dir.filePath("bad.LA");
        ASSERT_TRUE(kezo::test::writeFile(q, c.bytes));
        FormatStringSet keep = r;
        EXPECT_EQ(readFormatStringFile(q, keep).id, 451);
        EXPECT_EQ(keep, r);
    }
}
