/*
 * Checks the device search without a serial line, in two layers. The ScanRules tests feed the
 * decoding, model, sorting and clean-up functions directly with tables of cases. The Scan tests
 * set up a ScanRig, whose FakeLink plays the vehicle, run SearchDevices once and compare the
 * resulting rows, device entries and link log. Rows and devices must be preset before the search,
 * because the scanner works on the same LoaderState that the test inspects afterwards.
 */
#include "loader/core/scan.h"
#include "scan_fakelink.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

using namespace kzloader;
using kzloader::test::FakeLink;
using kzloader::test::FakePanel;

namespace {

// The order of the members matters: link refers to the tables inside s, and scanner refers to the
// four members above it.
struct ScanRig {
    LoaderState s;
    FakeLink link{s.t};
    ScanView view;
    kezo::test::ScriptedAsker asker;
    Scanner scanner{s, link, view, asker};

    void search() { scanner.SearchDevices(); }
    std::string logText() const
    {
        std::string out;
        for (const auto& l : link.log)
            out += (out.empty() ? "" : " ") + l;
        return out;
    }
    std::string rowsText() const
    {
        std::string out;
        for (int r = 1; r <= RowCount; ++r) {
            const auto& p = s.t.row(r);
            // A row is skipped only if it has neither address nor model, so a row with just one of
            // them still shows up as an unexpected entry.
            if (p.Adresa == NoAddress && p.Typ.isEmpty())
                continue;
            // For example "1:KZ 210@2+ " is row 1, a KZ 210 at address 2, switched on; a minus
            // marks a row that is off.
            out += std::to_string(r) + ":" + p.Typ.toStdString() + "@" + std::to_string(p.Adresa)
                   + (p.Zapnuto ? "+" : "-") + " ";
        }
        return out;
    }
};

// The terminating zero is left out, and a zero byte inside the text would end it early.
std::vector<uint8_t> bytes(const char* s) { return std::vector<uint8_t>(s, s + strlen(s)); }

} // namespace

TEST(ScanRules, VersionAnswerParts)
{
    // The version is the text between "aV" and "HW", with its trailing space: "aV1.23 HW7510"
    // gives "1.23 ". An answer without "HW" yields three empty parts, even if it starts with a
    // version.
    const struct { const char* answer; const char* version; const char* hw; const char* flash; } cases[] = {
        {"aV1.23 HW7510 FLASH 214 rev B", "1.23 ", "HW7510", "FLASH 214 rev B"},
        {"aVx HWR650", "x ", "HWR650", "aVx HWR650"},   // no FLASH: the answer's first 32 characters
        {"aV2.0 no hardware", "", "", ""},
        {"aVHW", "", "HW", "aVHW"},
        {"HWD", "", "HWD", "HWD"},
    };
    for (const auto& c : cases) {
        const auto v = ParseVersionAnswer(QString::fromLatin1(c.answer));
        EXPECT_EQ(v.version, QString::fromLatin1(c.version)) << c.answer;
        EXPECT_EQ(v.hwId, QString::fromLatin1(c.hw)) << c.answer;
        EXPECT_EQ(v.flash, QString::fromLatin1(c.flash)) << c.answer;
    }
    // The answer has 11 + 40 = 51 characters and no FLASH, so the flash text is its first 32.
    const QString longAnswer = QStringLiteral("aV9 HW7520 ") + QString(40, QLatin1Char('x'));
    EXPECT_EQ(ParseVersionAnswer(longAnswer).flash, longAnswer.left(32));
}

TEST(ScanRules, PanelModelTable)
{
    // The start kind is 2 or 4, and the hardware models raise it by one, to 3 or 5. Types 170 to
    // 172 give 4 or 5 whatever the start was. An unknown type, such as 99, keeps the start kind
    // and leaves the model name empty.
    const struct { int start; int type; int digit; const char* hw; const char* flash; const char* answer; int kind; const char* typ; } cases[] = {
        {2, 0, 0, "HW7510", "FLASH 214", "", 3, "KZ 214"},
        {4, 0, 0, "HW7510", "FLASH 214", "", 5, "KZ 214"},
        {2, 0, 0, "HW7510", "FLASH 224", "", 3, "KZ 224"},
        {2, 0, 0, "HW7520", "", "", 3, "KZ 228"},
        {4, 0, 0, "HW7530", "", "", 5, "KZE 270"},
        {2, 0, 0, "HW7540", "", "", 3, "KZ 370"},
        {2, 0, 0, "HWR650", "", "", 3, "KZ 210F"},
        {2, 0, 0, "HW:D81", "", "", 3, "KZ 410"},
        {2, 85, 0, "", "", "", 2, "KZ 110"},
        {2, 86, 1, "", "", "", 2, "KZ 110"},
        {2, 95, 2, "", "", "", 2, "KZ 110"},
        {2, 90, 3, "", "", "", 2, "KZ 210"},
        {2, 87, 5, "", "", "", 3, "KZ 210F"},
        {2, 87, 5, "HW:D76", "", "", 3, "KZ 310"},
        {2, 87, 0, "HW:D76", "", "", 3, "KZ 310"},
        {2, 87, 0, "", "", "aVAZ V1", 3, "KZ 310 Dranfel"},
        {4, 170, 0, "", "", "", 4, "KZ 120"},
        {2, 171, 0, "", "", "", 5, "KZ 220"},
        {4, 172, 0, "", "", "", 5, "KZ 220"},
        {2, 99, 0, "", "", "", 2, ""},
        {2, 0xFF, 0, "", "", "", 2, ""},
    };
    for (const auto& c : cases) {
        const auto m = IdentifyPanel(c.start, c.type, c.digit, QString::fromLatin1(c.hw), QString::fromLatin1(c.flash),
                                     QString::fromLatin1(c.answer));
        EXPECT_EQ(m.kind, c.kind) << c.type << " " << c.hw;
        EXPECT_EQ(m.typ, QString::fromLatin1(c.typ)) << c.type << " " << c.hw;
    }
}

TEST(ScanRules, SmallDecoders)
{
    // The result is the digit of the ident, 0 for a PANEL ident with no digit that counts, and -1
    // for an ident of another device.
    EXPECT_EQ(PanelDigit(bytes("PANEL v3.1      ")), 3);
    EXPECT_EQ(PanelDigit(bytes("PANEL  abcdefgh9")), 0);   // digit beyond byte 13 does not count
    EXPECT_EQ(PanelDigit(bytes("HLASIC 1        ")), -1);
    // The three bytes must match for a KZ 230. One different byte, or an empty answer, falls back
    // to KZ 100.
    EXPECT_EQ(LocalDeviceModel({0x56, 0xAB, 0x56}), QStringLiteral("KZ 230"));
    EXPECT_EQ(LocalDeviceModel({0x56, 0xAB, 0x57}), QStringLiteral("KZ 100"));
    EXPECT_EQ(LocalDeviceModel({}), QStringLiteral("KZ 100"));
    // The cases put the border between v1.2, which gives "1", and v1.3, which gives "2". A text
    // without a version number also gives "1".
    EXPECT_EQ(AnnouncerVersion(bytes("Hlasic v1.3 ")), QStringLiteral("2"));
    EXPECT_EQ(AnnouncerVersion(bytes("Hlasic v1.2 ")), QStringLiteral("1"));
    EXPECT_EQ(AnnouncerVersion(bytes("Hlasic")), QStringLiteral("1"));
}

TEST(ScanRules, SortKeepsDevicesPointingAtTheirRows)
{
    DeviceTables t;
    // 99 marks a free row. The used ones are deliberately out of order: address 7 in row 2, 16 in
    // row 3, 2 in row 4 and 0 in row 10.
    const int addr[] = {99, 7, 16, 2, 99, 99, 99, 99, 99, 0};
    for (int r = 1; r <= 10; ++r) {
        t.row(r).Adresa = static_cast<uint8_t>(addr[r - 1]);
        t.row(r).Typ = QString::number(r);
        if (addr[r - 1] <= 16)
            t.Periferie[addr[r - 1]].Polozka = static_cast<uint8_t>(r);
    }
    SortRowsByAddress(t);
    const int want[] = {0, 2, 7, 16, 99, 99, 99, 99, 99, 99};
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(t.row(r).Adresa, want[r - 1]) << r;
    // The model name was set to the old row number, so "10" proves that the row moved as a whole
    // and not just its address.
    EXPECT_EQ(t.row(1).Typ, QStringLiteral("10"));
    // Sorting moves the rows, so the back pointers have to be rewritten too; otherwise device 0
    // would still point at row 10.
    for (int a : {0, 2, 7, 16})
        EXPECT_EQ(t.row(t.Periferie[a].Polozka).Adresa, a);
}

TEST(ScanRules, CleanUpKeepsTheFirstComputerRow)
{
    DeviceTables t;
    // Rows 1, 2 and 6 stay. Row 3 repeats the KZ 100, row 4 is a panel model at the computer's
    // address 16, and row 5 is a computer model at panel address 3.
    const char* typ[] = {"KZ 100", "KZ 230", "KZ 100", "KZ 210", "KZ 230", "KZ 200"};
    const int addr[] = {16, 16, 16, 16, 3, 16};
    for (int r = 1; r <= 6; ++r) {
        t.row(r).Typ = QString::fromLatin1(typ[r - 1]);
        t.row(r).Adresa = static_cast<uint8_t>(addr[r - 1]);
    }
    CleanUpRows(t);
    EXPECT_EQ(t.row(1).Typ, QStringLiteral("KZ 100"));
    EXPECT_EQ(t.row(2).Typ, QStringLiteral("KZ 230"));
    for (int r : {3, 4, 5}) {
        EXPECT_TRUE(t.row(r).Typ.isEmpty()) << r;
        EXPECT_EQ(t.row(r).Adresa, 99) << r;
    }
    EXPECT_EQ(t.row(6).Typ, QStringLiteral("KZ 200"));
}

TEST(Scan, PlainBusWithTwoPanels)
{
    ScanRig rig;
    rig.link.panels[2] = FakePanel{};
    FakePanel p5;
    // This panel answers at 19200, yet type 172 makes it a KZ 220 of kind 5.
    p5.typeByte = 172;
    p5.version = "aV3.1 HWxxxx";
    rig.link.panels[5] = p5;
    rig.search();

    EXPECT_TRUE(rig.s.PortActive);
    EXPECT_EQ(rig.rowsText(), "1:KZ 210@2+ 2:KZ 220@5+ ");
    EXPECT_EQ(rig.s.t.device(2).Druh, 2);
    EXPECT_EQ(rig.s.t.device(5).Druh, 5);
    // With an HW part in the answer, only the version part is kept.
    EXPECT_EQ(rig.s.t.device(5).Odpoved, QStringLiteral("3.1 "));
    EXPECT_EQ(rig.s.t.device(2).Verze.left(10), QStringLiteral("PANEL 3.00"));
    EXPECT_EQ(rig.s.SelectedRow, 2);   // showing the rows selects the last present row
    EXPECT_EQ(rig.s.CurrentAddress, 5);
    EXPECT_FALSE(rig.s.AnnouncerOnBus);
    // Panel 2 has no version text and is asked twice; panel 5 answers the first query and is asked
    // once. The announcer query comes last, after both panels have been selected again.
    EXPECT_EQ(rig.logText(),
              "a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 a10 a11 a12 a13 a14 a15 "
              "open2 prep2@19200 close2 aV2 aV2 "
              "open5 prep5@19200 close5 aV5 "
              "a2 a5 hS");
}

TEST(Scan, Kz100WithAnnouncerOnTheBus)
{
    ScanRig rig;
    // The default local memory does not match the KZ 230 bytes, so this device counts as a KZ 100.
    rig.link.local = 1;
    rig.link.busAnnouncer = "hS1";
    rig.link.panels[3] = FakePanel{};
    rig.search();
    // The computer and the announcer on the bus share address 16 but keep separate rows.
    EXPECT_EQ(rig.rowsText(), "1:KZ 210@3+ 2:KZ 100@16+ 3:KZ 200@16+ ");
    EXPECT_TRUE(rig.s.AnnouncerOnBus);
    EXPECT_EQ(rig.s.shapes[2], ShapeColour::Green);
    EXPECT_EQ(rig.s.shapes[3], ShapeColour::Blue);
    EXPECT_TRUE(rig.asker.texts.empty());
}

TEST(Scan, Kz230AndDuplicateComputerRows)
{
    ScanRig rig;
    rig.link.local = 1;
    rig.link.localMemory = {0x56, 0xAB, 0x56};
    // Two old KZ 100 rows stand at the computer's address while the device is a KZ 230. One row is
    // taken over by the KZ 230, and the other stays as a switched-off KZ 100, since the clean-up
    // drops repeats of the same model only.
    for (int r : {1, 2}) {
        rig.s.t.row(r).Typ = QStringLiteral("KZ 100");
        rig.s.t.row(r).Adresa = 16;
    }
    rig.search();
    EXPECT_EQ(rig.s.t.device(16).Typ, QStringLiteral("KZ 230"));
    EXPECT_EQ(rig.rowsText(), "1:KZ 100@16- 2:KZ 230@16+ ");
}

TEST(Scan, AnnouncerAsLocalDevice)
{
    ScanRig rig;
    rig.link.local = 2;
    rig.link.announcerIdent = "Hlasic v1.4 ";
    // A bus announcer and a panel are set up as well, to show that neither is looked for when the
    // local device is an announcer.
    rig.link.busAnnouncer = "hS1";
    rig.link.panels[1] = FakePanel{};
    rig.search();
    EXPECT_EQ(rig.rowsText(), "1:KZ 200@16+ ");
    EXPECT_EQ(rig.s.t.device(16).Verze, QStringLiteral("2"));
    EXPECT_EQ(rig.logText(), "");   // no bus selection, no "hS"
}

TEST(Scan, PanelsFoundAt9600)
{
    ScanRig rig;
    FakePanel slow;
    slow.talks19200 = false;
    slow.typeByte = 170;
    rig.link.panels[4] = slow;
    FakePanel fast;
    fast.typeByte = 171;
    rig.link.panels[6] = fast;
    FakePanel k224;
    k224.talks19200 = false;
    k224.version = "aV1.0 HW7510 FLASH 224";
    rig.link.panels[7] = k224;
    rig.search();
    EXPECT_EQ(rig.rowsText(), "1:KZ 120@4+ 2:KZ 220@6+ 3:KZ 224@7+ ");
    EXPECT_EQ(rig.s.t.device(4).Druh, 4);
    EXPECT_EQ(rig.s.t.device(4).Rychlost, 9600);
    EXPECT_EQ(rig.s.t.device(6).Druh, 5);
    EXPECT_EQ(rig.s.t.device(7).Druh, 5);   // a KZ 224 found at 9600 keeps kind 5
    EXPECT_EQ(rig.s.t.device(7).Verze, QStringLiteral("FLASH 224"));
    // The scanner tries 19200 first and gets no reply, so it closes the panel and opens it again
    // at 9600. The first attempt leaves no "prep" entry, because FakeLink refuses the wrong speed
    // before logging.
    EXPECT_NE(rig.logText().find("open4 close4 open4 prep4@9600"), std::string::npos) << rig.logText();
}

TEST(Scan, SilentPanelAndSecondBank)
{
    ScanRig rig;
    FakePanel dead;
    dead.talks19200 = dead.talks9600 = false;
    rig.link.panels[1] = dead;
    FakePanel high;
    high.typeByte = 87;
    // The text at 0x1FD0 is no PANEL ident, so the one at 0x9FD0 has to be used. Its digit 5 with
    // type 87 gives KZ 210F.
    high.ident = "????????????????";
    high.identHigh = "PANEL 5.00      ";
    rig.link.panels[2] = high;
    rig.s.t.row(1).Typ = QStringLiteral("KZ 210");
    rig.s.t.row(1).Adresa = 1;
    rig.search();
    EXPECT_EQ(rig.rowsText(), "1:???@1+ 2:KZ 210F@2+ ");
    EXPECT_EQ(rig.s.t.device(1).Druh, 0);
}

TEST(Scan, Kz170ByHeaderRead)
{
    ScanRig rig;
    FakePanel gadro;
    gadro.typeByte = 0x10;
    gadro.version = "aVGadro 1";
    rig.link.panels[9] = gadro;
    rig.search();
    EXPECT_EQ(rig.rowsText(), "1:KZ 170@9+ ");
    EXPECT_TRUE(rig.s.t.device(9).Verze.isEmpty());
    // Type byte 0x10 is not enough to name the model here; the search also has to read header page
    // 1.
    EXPECT_NE(rig.logText().find("header9/1"), std::string::npos);
}

TEST(Scan, ScanningOffIdentifiesOnlyTheLocalDevice)
{
    ScanRig rig;
    rig.link.local = 1;
    rig.link.panels[3] = FakePanel{};
    rig.s.settings.ScanIBISAdresy = false;
    rig.search();
    EXPECT_EQ(rig.rowsText(), "1:KZ 100@16+ ");
    // No address calls and no panel openings, but the bus announcer is still asked for.
    EXPECT_EQ(rig.logText(), "hS");
}

TEST(Scan, MoreDevicesThanRows)
{
    ScanRig rig;
    // Twelve panels compete for ten rows. Addresses 0 to 9 fill them; device 11 is still marked
    // present but gets no row and no model.
    for (int a = 0; a < 12; ++a)
        rig.link.panels[a] = FakePanel{};
    rig.search();
    int on = 0;
    for (int r = 1; r <= 10; ++r)
        on += rig.s.t.row(r).Zapnuto;
    EXPECT_EQ(on, 10);
    EXPECT_EQ(rig.s.t.Periferie[11].Pritomen, 1);
    EXPECT_TRUE(rig.s.t.device(11).Typ.isEmpty());
    EXPECT_EQ(rig.s.t.row(10).Adresa, 9);
}

TEST(Scan, Failures)
{
    {
        ScanRig rig;
        rig.link.portFails = true;
        rig.search();
        EXPECT_FALSE(rig.s.PortActive);
        EXPECT_TRUE(rig.s.ResetLoadLines);
    }
    {
        ScanRig rig;
        rig.link.local = 1;
        // The memory read of the local device fails, which must give exactly one message and end
        // the search.
        rig.link.localSilent = true;
        rig.link.panels[3] = FakePanel{};
        rig.search();
        ASSERT_EQ(rig.asker.texts.size(), 1u);
        EXPECT_EQ(rig.asker.texts[0], "Chyba komunikace s KZ 100");
        EXPECT_EQ(rig.logText().find("hS"), std::string::npos);   // the scan ended before the bus announcer query
    }
}

TEST(Scan, ZebEditionTakesOemNamesFromTheDeviceList)
{
    ScanRig rig;
    rig.s.zeb = true;
    rig.s.deviceList = {{"3", "ZEB front", "front panel"}, {"10", "ZEB box", "computer"}};
    rig.link.local = 1;
    rig.link.panels[3] = FakePanel{};
    rig.search();
    EXPECT_EQ(rig.s.t.row(1).TypOEM, QStringLiteral("ZEB front"));
    // The device list supplies the OEM name only; Typ keeps the real model.
    EXPECT_EQ(rig.s.t.row(1).Typ, QStringLiteral("KZ 210"));
    EXPECT_EQ(rig.s.t.device(16).TypOEM, QStringLiteral("ZEB box"));
}
