/*
 * Checks that a panel database survives the way into an Intel HEX image and back. Panels built in
 * memory are saved and compared with images laid out by hand, then opened into a fresh panel whose
 * content must match. Failures are made by editing lines of the small "W" image by index, so a
 * change to that image shifts what those tests damage. The fixture gives each test its own folder
 * and a scripted asker, which supplies the answers and collects the texts shown; tests clear those
 * texts before they count them or look at the first one.
 */
#include "common/core/intelhex.h"
#include "common/core/textlines.h"
#include "simulator/core/panelimage.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace kezo;
using namespace kezo::kez;

namespace {

using Db = std::unique_ptr<PanelDatabase>;

// Builds a glyph record from its columns: byte 0 is the width, byte 1 the height, the columns
// follow from byte 2. For {0x7C, 0x12} that gives 02 07 7C 12, the bytes seen behind code 41 in
// the "W" image.
Glyph glyph(std::initializer_list<uint8_t> columns, int height = 7)
{
    Glyph g;
    g.record()[0] = uint8_t(columns.size());
    g.record()[1] = uint8_t(height);
    size_t i = 2;
    for (uint8_t c : columns)
        g.record()[i++] = c;
    return g;
}

// Firmware index 1: l and z, one glyph, one line, one destination.
Db smallW()
{
    // The constructor takes address, firmware index, height and length, in that order. Tests that
    // reopen an image must pass the matching firmware index, since a "W" image is refused by index
    // 0 and a "U" image by index 2.
    auto db = std::make_unique<PanelDatabase>(0, 1, 16, 112);
    TOuterPanelConfig& c = db->Config;
    c.LineWindow = {0, 15, 0, 27};
    c.DestWindow = {0, 15, 28, 111};
    c.set(OuterCommand::l, true);
    c.set(OuterCommand::z, true);
    // Each preset goes out as four bytes with 0xE0 added to the first: {1, 1, 0, 10} becomes E1 01
    // 00 0A at bytes 13-16, and the destination preset E2 01 00 14 at bytes 17-20.
    c.LinePreset = {1, 1, 0, 10};
    c.DestPreset = {2, 1, 0, 20};
    c.StopPreset = {0, 0, 0, 0};
    c.DataVersion = "V1";
    db->Fonts.setGlyph(0, 65, glyph({0x7C, 0x12}));
    // Keys have four digits here and three in the image. "0005" is stored as 30 30 35, then the
    // text length 03 00 with the low byte first, then the text with its CR; FF closes the section.
    db->LINKY.insert("0005", "AB\r");
    db->CILE.insert("0012", "A\r");
    return db;
}

// Laid out by hand from the format: 80-byte "W" part (pointers FNT 0080, LIN 0160, CIL 01A0, the rest absent
// 00 4F, code table 00 00, data version "V1" and CR), names at 0060, 0140, 0180, font block E0 0007 with glyph 65
// and the 255, 0 pair, FF 00, the built-in key table, FF; records cut per written piece.
const char* const kSmallW =
    ":2000000057000F001B000F1C6F0500F100E101000AE20100140080016001A0004F000056C5\r\n"
    ":20002000310D0D0D0D0D0D0D0D0D0D0D0D0D0D00000000E0000000004F004F004F004F00BD\r\n"
    ":100040004F0000000000000000000000000000FF62\r\n"
    ":10006000464E543A204B455A202D20302E303261D6\r\n"
    ":20008000E000074102077C12FF00FF002122232425262728292A2B2C2D2E2F303132333451\r\n"
    ":2000A00035363738393A3B3C3D3E3F004142434445464748494A4B4C4D4E4F5051525354F0\r\n"
    ":2000C00055565758595A5B5C5D5E5F606162636465666768696A6B6C6D6E6F707172737490\r\n"
    ":2000E00075767778797A7B7C7D7E7FC8FCE9EFE4CF8DE8ECCCC5CDBEE5C4C1C99E8EF4F6AD\r\n"
    ":20010000D3F9DAFDD6DC8ABCDDD89DE1EDF3FAF2D2D9D49AF8000000000000000000000034\r\n"
    ":0C0120000000000000000000000000FFD4\r\n"
    ":100140004C494E3A204B455A202D20302E303261FA\r\n"
    ":09016000303035030041420DFF6F\r\n"
    ":1001800043494C3A204B455A202D20302E303261C5\r\n"
    ":0801A0003031320200410DFF75\r\n"
    ":00000001FF\r\n";

// Firmware index 0: z and zA, properties 0x31, glyphs 65/0, 66/0, 66/1, the unnumbered destination.
Db smallU()
{
    auto db = std::make_unique<PanelDatabase>(3, 0, 7, 84);
    TOuterPanelConfig& c = db->Config;
    c.LineWindow = {0, 6, 0, 20};
    c.DestWindow = {0, 6, 21, 83};
    c.set(OuterCommand::z, true);
    c.set(OuterCommand::zA, true);
    c.Properties = 0x31;
    c.LinePreset = {0, 1, 0, 10};
    c.DestPreset = {3, 2, 1, 15};
    db->Fonts.setGlyph(0, 65, glyph({0x7E}));
    // Font 1 is set before font 0 on purpose of order: the image must still list 66 of font 0
    // before 66 of font 1, because glyphs go out sorted by code and then font, not as they were
    // added.
    db->Fonts.setGlyph(1, 66, glyph({0x41}));
    db->Fonts.setGlyph(0, 66, glyph({0x7F, 0x49}));
    // The list holds the unnumbered destination under four letters although the image has room for
    // three, so reading must turn "XXX" back into "XXXX" for the round trip to match.
    db->CILE.insert("XXXX", "B\r");
    return db;
}

// 64-byte "U" part (byte 10 properties, 11-12 FC 80, absent 00 3F, 47-62 zero, 63 FF); glyph records code-major
// with 0xE0 + font; "XXXX" written as "XXX".
const char* const kSmallU =
    ":200000005500060014000615530C31FC80E001000AE302010F0060003F0140003F00000D3E\r\n"
    ":200020000D0D0D0D0D0D0D0D0D0D0D0D0D0D0D00000000000000000000000000000000FFFE\r\n"
    ":10004000464E543A204B455A202D20302E303261F6\r\n"
    ":2000600041E001077E42E002077F4942E1010741FF002122232425262728292A2B2C2D2E52\r\n"
    ":200080002F303132333435363738393A3B3C3D3E3F004142434445464748494A4B4C4D4ED0\r\n"
    ":2000A0004F505152535455565758595A5B5C5D5E5F606162636465666768696A6B6C6D6E70\r\n"
    ":2000C0006F707172737475767778797A7B7C7D7E7FC8FCE9EFE4CF8DE8ECCCC5CDBEE5C4C4\r\n"
    ":2000E000C1C99E8EF4F6D3F9DAFDD6DC8ABCDDD89DE1EDF3FAF2D2D9D49AF80000000000B5\r\n"
    ":120100000000000000000000000000000000000000FFEE\r\n"
    ":1001200043494C3A204B455A202D20302E30326125\r\n"
    ":080140005858580200420DFF5F\r\n"
    ":00000001FF\r\n";

// Compares what an image has to carry. FileName, Modified and IsNew are left out because they
// differ between a panel just built and one just opened; tests check them separately.
void expectSameContent(const PanelDatabase& a, const PanelDatabase& b)
{
    EXPECT_EQ(a.Config, b.Config);
    EXPECT_EQ(a.LINKY, b.LINKY);
    EXPECT_EQ(a.CILE, b.CILE);
    EXPECT_EQ(a.ZASTAVKY, b.ZASTAVKY);
    EXPECT_TRUE(a.Fonts == b.Fonts);
    EXPECT_EQ(a.KeyTable, b.KeyTable);
    EXPECT_EQ(a.CodeTable, b.CodeTable);
    EXPECT_EQ(a.FormatStrings, b.FormatStrings);
    EXPECT_EQ(a.DatabaseAFC, b.DatabaseAFC);
    EXPECT_EQ(a.DatabaseAFD, b.DatabaseAFD);
}

// Returns the exit code, or -1 when the program cannot be started, crashes or runs longer than 30
// seconds. Callers expect 0, so a machine without the tool fails the test instead of passing it
// quietly.
int runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode();
}

// gtest makes a new fixture for each test, so files and collected texts do not leak from one test
// to the next. Within a test they are shared, and a second save() under the same name writes over
// the first file.
class KezImage : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::string save(PanelDatabase& db, const char* name = "p.hex")
    {
        // The streamed part is evaluated only when the check fails. The panel may have been
        // refused without a text, hence the test for an empty list before back().
        EXPECT_TRUE(savePanelImage(db, path(name), asker)) << (asker.texts.empty() ? "" : asker.texts.back());
        return kezo::test::readFile(dir.filePath(name));
    }
    // ASSERT_TRUE leaves only this helper when the write fails; the calling test is marked as
    // failed but runs on.
    void put(const char* name, const std::string& text) { ASSERT_TRUE(kezo::test::writeFile(dir.filePath(name), text)); }

    QTemporaryDir dir;
    kezo::test::ScriptedAsker asker;
    ProgressHost host;
};

} // namespace

TEST_F(KezImage, SmallImagesByteForByteAndBackEqual)
{
    const struct {
        const char* what;
        // A function and not a finished panel, because each case needs two equal ones: one to be
        // saved and a second, untouched, to compare the reopened panel with.
        Db (*make)();
        const char* hex;
    } cases[] = {{"W", smallW, kSmallW}, {"U", smallU, kSmallU}};
    for (const auto& c : cases) {
        Db db = c.make();
        // Set by hand so that the check below proves that a successful save clears the flag.
        db->Modified = true;
        EXPECT_EQ(save(*db), c.hex) << c.what;
        EXPECT_FALSE(db->Modified) << c.what;
        EXPECT_EQ(db->FileName, path("p.hex")) << c.what;
        // Two readers independent of this program must accept the file as well, so an error shared
        // by our writer and our reader would still show.
        EXPECT_EQ(runTool("/usr/bin/srec_info", {dir.filePath("p.hex"), "-Intel"}), 0) << c.what;
        EXPECT_EQ(runTool("/usr/bin/python3", {"-c", "import sys, intelhex; intelhex.IntelHex(sys.argv[1])",
                                               dir.filePath("p.hex")}),
                  0)
            << c.what;

        Db back = std::make_unique<PanelDatabase>(db->Address, db->firmwareIndex(), db->Config.PanelHeight,
                                                   db->Config.PanelLength);
        ASSERT_TRUE(openPanelDatabase(*back, path("p.hex"), host, asker)) << c.what;
        Db expected = c.make();
        // The opened panel gets its display type from the commands that are switched on, while the
        // builders leave the field alone. The expected panel therefore needs the same derivation
        // before the two are compared.
        expected->Config.DisplayType = displayTypeFromCommands(expected->Config.IbisCommands);
        if (expected->typeU())
            expected->Config.StopPreset = {1, 1, 10, 10}; // what a "U" part stands for
        expectSameContent(*back, *expected);
        EXPECT_FALSE(back->IsNew);
        EXPECT_EQ(back->FileName, path("p.hex"));
    }
    // Both cases save to p.hex, so this also shows that saving over an existing image asks
    // nothing. front() is reached only on failure, when the list is not empty.
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
}

TEST_F(KezImage, WriterEdgeCases)
{
    // Destination keys with and without zC.
    Db db = smallW();
    db->CILE.clear();
    db->CILE.insert("XXXX", "A\r");
    EXPECT_NE(save(*db).find(":0801A0005858580200410DFF"), std::string::npos) << "XXXX goes out as XXX";
    // Swapping z for zC changes the key width. "0123" goes out as 30 31 32 33, which makes the
    // record nine bytes long instead of eight at the same address 01A0.
    db->Config.set(OuterCommand::z, false);
    db->Config.set(OuterCommand::zC, true);
    db->CILE.clear();
    db->CILE.insert("0123", "A\r");
    const std::string zc = save(*db);
    EXPECT_NE(zc.find(":0901A000303132330200410DFF"), std::string::npos) << "with zC the whole key";
    // zC is bit 5 of byte 10; bytes 25-26 stay absent and bytes 63-64 point at the records.
    EXPECT_EQ(zc.substr(0, 75), ":2000000057000F001B000F1C6F0120F100E101000AE201001400800160004F004F000056FB");
    // The address 01A0 straddles two records: 01 is the last data byte of the record at 0020 and
    // A0 the first of the one at 0040. The search text therefore has to span the line end.
    EXPECT_NE(zc.find(":20002000310D0D0D0D0D0D0D0D0D0D0D0D0D0D00000000E0000000004F004F004F004F01BC\r\n"
                      ":10004000A00000000000000000000000000000FF11\r\n"),
              std::string::npos);

    // A font whose last glyph is at code 255: the block ends with it, no 255, 0.
    db = smallW();
    // The block length grows from 7 to 9. Glyph 65 takes five bytes (41 02 07 7C 12) and glyph 255
    // four (FF 01 07 01), which replace the two bytes of the pair FF 00. The FF 00 after them
    // closes the whole font table.
    db->Fonts.setGlyph(0, 255, glyph({0x01}));
    EXPECT_NE(save(*db).find(":20008000E000094102077C12FF010701FF00"), std::string::npos);

    // No glyph: 436 after the name; the old file stays.
    put("keep.hex", "old");
    db = smallW();
    db->Fonts.clear();
    // Marked as modified beforehand, so that the checks below can tell a refused save from a
    // successful one, which would clear the flag and set the file name.
    db->Modified = true;
    EXPECT_FALSE(savePanelImage(*db, path("keep.hex"), asker));
    EXPECT_EQ(asker.texts.back(), "Tabulka fontů je prázdná");
    EXPECT_EQ(kezo::test::readFile(dir.filePath("keep.hex")), "old");
    EXPECT_TRUE(db->Modified);
    EXPECT_TRUE(db->FileName.empty());

    // Firmware index 0 with a glyph at 255: 437 + 438; No writes nothing.
    db = smallU();
    db->Fonts.setGlyph(2, 255, glyph({0x01}));
    // The reply answers the question whether to go on without the glyph. It has to be set again
    // before the second attempt, which repeats the question for the same panel.
    asker.replies = {Reply::No};
    EXPECT_FALSE(savePanelImage(*db, path("keep.hex"), asker));
    EXPECT_EQ(asker.texts.back(), "FW 1.x nedokáže používat znak s kódem 255.\rPokračovat?");
    EXPECT_EQ(kezo::test::readFile(dir.filePath("keep.hex")), "old");
    asker.replies = {Reply::Yes};
    EXPECT_TRUE(savePanelImage(*db, path("keep.hex"), asker));
    EXPECT_EQ(kezo::test::readFile(dir.filePath("keep.hex")), kSmallU) << "code 255 is not written";

    // The temporary panel lives until the end of this full expression, so passing it by reference
    // is sound.
    EXPECT_FALSE(savePanelImage(*smallW(), "/nonexistent-folder/p.hex", asker));
    EXPECT_EQ(asker.texts.back(), "Odepřen přístup k souboru /nonexistent-folder/p.hex");
    // The extension is compared without regard to case and added only when it is missing.
    EXPECT_EQ(withHexExtension("/a/B.HEX"), "/a/B.HEX");
    EXPECT_EQ(withHexExtension("/a/b"), "/a/b.hex");
}

TEST_F(KezImage, StopsInTheSecondBank)
{
    // One long line whose records end exactly at 64 KB: the stops' name opens bank 1 and their records begin
    // 0x20 bytes into it.
    for (int fw : {5, 3}) {
        // Both firmware indexes get the same content. Index 5 can address stops in bank 1, while
        // index 3 has to refuse the image.
        Db db = std::make_unique<PanelDatabase>(1, fw, 16, 112);
        db->Config.set(OuterCommand::l, true);
        db->Config.set(OuterCommand::zD, true);
        db->Fonts.setGlyph(0, 65, glyph({0x7C, 0x12}));
        db->ZASTAVKY.insert("0001", "A\r");
        db->LINKY.insert("0001", "x\r");
        OuterWriteOptions options;
        options.tbk = &kezTbkTable();
        // Laid out once with a one-character line just to learn where the line records begin. That
        // start does not depend on the length of the line, so it still holds for the long one.
        const OuterImageLayout probe = layoutOuterImage(*db, kezImageProfile(), options);
        ASSERT_TRUE(probe.ok()) << fw;
        // Header bytes 23 and 24 hold the address of the line records, high byte first.
        const uint32_t lines = uint32_t(probe.header[23]) << 8 | probe.header[24];
        // The record fills the bank to its last byte. If the lines began at 0160, the length would
        // be 65536 - 352 - 6 = 65178, and 352 + 3 + 2 + 65178 + 1 gives 65536 again. The CR counts
        // as text, so length - 1 letters are inserted.
        const size_t length = 0x10000 - lines - 6; // key 3, length 2, text, FF
        db->LINKY.clear();
        db->LINKY.insert("0001", std::string(length - 1, 'x') + "\r");
        if (fw == 3) {
            EXPECT_FALSE(savePanelImage(*db, path("b.hex"), asker));
            EXPECT_EQ(asker.texts.back(), "Přetečení adresy tabulky");
            continue;
        }
        const OuterImageLayout img = layoutOuterImage(*db, kezImageProfile(), options);
        ASSERT_TRUE(img.ok());
        // The stops are found through a 16-bit address and a bank: bytes 66-67 give 0020 and byte
        // 68 gives bank 1, together 0x10020. Bytes 55-56 repeat the address without the bank.
        EXPECT_EQ(img.header[66], 0x00);
        EXPECT_EQ(img.header[67], 0x20);
        EXPECT_EQ(img.header[68], 0x01);
        EXPECT_EQ(img.header[55], 0x00);
        EXPECT_EQ(img.header[56], 0x20);
        const std::string hex = save(*db, "b.hex");
        // A type 02 record carries a segment to be multiplied by 16, so 1000 moves the base to
        // 0x10000. The record behind it starts again at address 0000 with the stops' name.
        EXPECT_NE(hex.find(":020000021000EC\r\n:10000000445255"), std::string::npos);
        EXPECT_EQ(runTool("/usr/bin/srec_info", {dir.filePath("b.hex"), "-Intel"}), 0);
        Db back = std::make_unique<PanelDatabase>(1, fw, 16, 112);
        ASSERT_TRUE(openPanelDatabase(*back, path("b.hex"), host, asker));
        EXPECT_EQ(back->ZASTAVKY, db->ZASTAVKY);
        EXPECT_EQ(back->LINKY, db->LINKY);

        // Images of other tools may carry any checksum in their bank and end records: only data records are judged.
        std::string foreign = hex;
        // Both replacements have the length of the text they replace, 15 and 11 characters, so
        // only the checksums change.
        foreign.replace(foreign.find(":020000021000EC"), 15, ":020000021000ED");
        foreign.replace(foreign.find(":00000001FF"), 11, ":0000000100");
        put("c.hex", foreign);
        Db other = std::make_unique<PanelDatabase>(1, fw, 16, 112);
        ASSERT_TRUE(openPanelDatabase(*other, path("c.hex"), host, asker)) << asker.texts.back();
        EXPECT_EQ(other->ZASTAVKY, db->ZASTAVKY);
        EXPECT_EQ(other->LINKY, db->LINKY);
        EXPECT_EQ(other->Fonts.glyph(0, 65), db->Fonts.glyph(0, 65));
    }
}

namespace {

// Formats a line with a valid checksum, so that a test using it exercises the content of the data
// and not the checksum test.
std::string record(uint8_t type, uint16_t address, std::initializer_list<uint8_t> data)
{
    const std::vector<uint8_t> bytes(data);
    return ihex::formatRecord(type, address, bytes);
}

} // namespace

TEST_F(KezImage, DamagedImagesEndWithTheirMessageAndLeaveThePanel)
{
    // Indexes into these lines: 0-2 are the configuration part, 3 the font name, 4-9 fonts and key
    // table, 10 and 11 the name and records of the lines, 12 and 13 those of the destinations, 14
    // the end record.
    const std::vector<std::string> w = splitLines(kSmallW);
    // Works on a copy, so each case carries just its own damage.
    auto edited = [&](const std::function<void(std::vector<std::string>&)>& f) {
        std::vector<std::string> l = w;
        f(l);
        return joinLinesCrLf(l);
    };
    const std::string file = path("d.hex");
    const struct Case {
        const char* what;
        std::string text;
        int firmware;
        std::string message;
    } cases[] = {
        {"W into firmware index 0", kSmallW, 0, "Nesprávný typ databáze panelu\r" + file},
        {"U into firmware index 2", kSmallU, 2, "Nesprávný typ databáze panelu\r" + file},
        {"gap in the configuration part", edited([](auto& l) { l.erase(l.begin() + 1); }), 1,
         "Chyba v souboru " + file},
        {"bad checksum", edited([](auto& l) { l[4].back() = l[4].back() == '0' ? '1' : '0'; }), 1,
         "Chyba kontrolního součtu\r" + file},
        {"no colon", edited([](auto& l) { l[4].erase(0, 1); }), 1, "Chybný formát souboru\r" + file},
        {"not a hex digit", edited([](auto& l) { l[5][12] = 'G'; }), 1, "Chybný formát souboru\r" + file},
        {"line shorter than its count", edited([](auto& l) { l[5].resize(30); }), 1,
         "Chybný formát souboru\r" + file},
        {"cut before the lines", edited([](auto& l) { l.resize(10); }), 1, "Čtení za koncem souboru\r" + file},
        {"no end record", edited([](auto& l) { l.pop_back(); }), 1, "Čtení za koncem souboru\r" + file},
        {"type-02 end before the lines", edited([](auto& l) { l.insert(l.begin() + 10, ":020000020000FC"); }), 1,
         "Chyba v souboru " + file},
        {"12A in a three-digit destination section",
         edited([](auto& l) {
             // Two records: "011" is sound, "12A" is not a number. The message names the last good
             // key in its four-digit form, 0011.
             l[13] = record(0, 0x1A0, {'0', '1', '1', 2, 0, 'A', 13, '1', '2', 'A', 2, 0, 'B', 13, 0xFF});
         }),
         1, "Chyba v databázi cílů\rNačteno pouze po číslo 0011"},
    };
    for (const Case& c : cases) {
        put("d.hex", c.text);
        Db db = std::make_unique<PanelDatabase>(4, c.firmware, 16, 112);
        // Traces of an earlier state: the refused open must leave this line, the file name and the
        // modified flag as they are, which means nothing may reach the panel before the whole
        // image has been read.
        db->LINKY.insert("0099", "old\r");
        db->FileName = "/before.hex";
        db->Modified = true;
        asker.texts.clear();
        EXPECT_FALSE(openPanelDatabase(*db, file, host, asker)) << c.what;
        ASSERT_FALSE(asker.texts.empty()) << c.what;
        EXPECT_EQ(asker.texts.front(), c.message) << c.what;
        EXPECT_TRUE(db->LINKY.contains("0099")) << c.what;
        EXPECT_EQ(db->FileName, "/before.hex") << c.what;
        EXPECT_TRUE(db->Modified && db->IsNew) << c.what;
    }

    // The same "12A" section imported alone: the good record before it stays.
    put("d.hex", cases[10].text);
    Db db = smallW();
    db->CILE.clear();
    // The import succeeds although an open of the same file is refused: a single section keeps
    // what was read up to the bad record.
    EXPECT_TRUE(importImageSection(*db, file, OuterSection::Destinations3, false, host, asker));
    EXPECT_TRUE(db->CILE.contains("0011"));
    EXPECT_EQ(db->CILE.count(), 1);

    // A key twice keeps its first record without asking.
    put("d.hex", edited([](auto& l) {
        // Both records have the key "012", the first with "A" and the second with "B".
        l[13] = record(0, 0x1A0, {'0', '1', '2', 2, 0, 'A', 13, '0', '1', '2', 2, 0, 'B', 13, 0xFF});
    }));
    asker.texts.clear();
    db = std::make_unique<PanelDatabase>(0, 1, 16, 112);
    EXPECT_TRUE(openPanelDatabase(*db, file, host, asker));
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(db->CILE.data(0), "A\r");
}

TEST_F(KezImage, FontsOfADamagedImageAreTakenOnlyPastItsConfigurationPart)
{
    const std::vector<std::string> w = splitLines(kSmallW);
    // Changes the last checksum digit of one line. A digit that is already '0' becomes '1', so the
    // line is damaged in either case.
    auto badSum = [&](size_t line) {
        std::vector<std::string> l = w;
        l[line].back() = l[line].back() == '0' ? '1' : '0';
        return joinLinesCrLf(l);
    };
    // A glyph the image does not contain. It disappears when the fonts are taken, because they
    // replace the panel's set as a whole, and remains when they are refused.
    const Glyph own = glyph({0x11, 0x22, 0x33});
    const struct Case {
        const char* what;
        std::string text;
        bool taken;
    } cases[] = {
        {"bad checksum inside the configuration part", badSum(1), false},
        {"bad checksum after the fonts section", badSum(5), true},
    };
    for (const Case& c : cases) {
        put("f.hex", c.text);
        Db db = std::make_unique<PanelDatabase>(0, 1, 16, 112);
        db->Fonts.setGlyph(3, 90, own);
        asker.texts.clear();
        EXPECT_EQ(loadImageFonts(*db, path("f.hex"), host, asker), c.taken) << c.what;
        // The damage is reported in both cases, also when the fonts were complete and are taken.
        EXPECT_FALSE(asker.texts.empty()) << c.what;
        EXPECT_EQ(db->Fonts.glyph(3, 90).defined(), !c.taken) << c.what;
        EXPECT_EQ(db->Fonts.glyph(0, 65).defined(), c.taken) << c.what;
    }
}

TEST_F(KezImage, DestinationImportWithEachAnswer)
{
    Db source = smallW();
    // The source now holds 0012 and 0013, and both collide with the panel below. This makes the
    // difference between a single answer and one for all visible.
    source->CILE.insert("0013", "B\r");
    save(*source, "src.hex");
    const struct {
        OverwriteReply first;
        const char* d12;
        const char* d13;
        size_t questions;
    } cases[] = {
        {OverwriteReply::Overwrite, "A\r", "old13\r", 2},   {OverwriteReply::Skip, "old12\r", "old13\r", 2},
        {OverwriteReply::Storno, "old12\r", "old13\r", 1},  {OverwriteReply::OverwriteAll, "A\r", "B\r", 1},
        {OverwriteReply::SkipAll, "old12\r", "old13\r", 1},
    };
    for (const auto& c : cases) {
        Db db = smallW();
        db->CILE.clear();
        db->CILE.insert("0012", "old12\r");
        db->CILE.insert("0013", "old13\r");
        db->CILE.insert("0500", "keep\r");
        asker.texts.clear();
        // The second answer is Skip throughout. After Overwrite, 0012 is replaced, 0013 is asked
        // about and stays: two questions. Storno and the two answers for all stop the asking after
        // the first, so the second reply goes unused.
        asker.overwriteReplies = {c.first, OverwriteReply::Skip};
        // The result is true for each answer, Storno included, so it does not tell whether
        // anything was imported.
        EXPECT_TRUE(importImageSection(*db, path("src.hex"), OuterSection::Destinations3, true, host, asker));
        EXPECT_EQ(db->CILE.data(db->CILE.find("0012")), c.d12) << int(c.first);
        EXPECT_EQ(db->CILE.data(db->CILE.find("0013")), c.d13) << int(c.first);
        EXPECT_TRUE(db->CILE.contains("0500")) << "adding keeps the list";
        ASSERT_EQ(asker.texts.size(), c.questions) << int(c.first);
        EXPECT_EQ(asker.texts.front(), "Cíl 012 již existuje! \rPřepsat ho?");
    }
}

TEST_F(KezImage, DisplayTypeOfAnOpenedImage)
{
    using C = OuterCommand;
    // The combination decides, not the single command: zD alone gives type 4, but together with z
    // it gives 3. No command at all gives 0.
    const struct {
        std::initializer_list<OuterCommand> on;
        uint8_t type;
    } cases[] = {{{C::zD}, 4}, {{C::l, C::zN}, 4}, {{C::z, C::zD}, 3}, {{}, 0}, {{C::lA, C::zC}, 2}, {{C::zI}, 1}};
    for (const auto& c : cases) {
        Db db = smallW();
        // smallW() switches on l and z, which would otherwise take part in each case.
        db->Config.IbisCommands = TIbisCommandSet{};
        for (OuterCommand cmd : c.on)
            db->Config.set(cmd, true);
        save(*db);
        Db back = std::make_unique<PanelDatabase>(0, 1, 16, 112);
        ASSERT_TRUE(openPanelDatabase(*back, path("p.hex"), host, asker));
        EXPECT_EQ(back->Config.DisplayType, c.type);
        EXPECT_EQ(back->Config.IbisCommands, db->Config.IbisCommands);
    }
}

TEST_F(KezImage, RandomBytesAndLinesNeverFault)
{
    // A fixed seed makes each run use the same 400 inputs, so a failure can be repeated.
    std::mt19937 rng(2610);
    const std::vector<std::string> w = splitLines(kSmallW);
    const std::string alphabet = ":0123456789ABCDEFGa \r\n";
    for (int i = 0; i < 400; ++i) {
        std::string text;
        switch (i % 3) {
        case 0: {
            // Up to 599 arbitrary bytes, possibly none, which covers the empty file too.
            text.resize(rng() % 600);
            for (char& ch : text)
                ch = char(rng());
            break;
        }
        case 1: {
            std::vector<std::string> l = w;
            // Three characters of a sound image are replaced. The alphabet includes CR, LF, a
            // blank and a small letter, so lines may also be split or lose their form.
            for (int k = 0; k < 3; ++k) {
                std::string& line = l[rng() % l.size()];
                if (!line.empty())
                    line[rng() % line.size()] = alphabet[rng() % alphabet.size()];
            }
            text = joinLinesCrLf(l);
            break;
        }
        default: {
            // Sound lines carrying random data after a sound configuration part.
            std::vector<std::string> l(w.begin(), w.begin() + 3);
            for (int k = 0; k < 12; ++k) {
                // 0 to 32 bytes at steps of 32 from 0050, right behind the configuration part. The
                // twelve records reach past 01A0, so the addresses in that part lead into random
                // data, and short records leave holes. With valid checksums the data gets as far
                // as the section readers.
                std::vector<uint8_t> data(rng() % 33);
                for (uint8_t& b : data)
                    b = uint8_t(rng() % 4 == 0 ? 0xFF : rng());
                l.push_back(ihex::formatRecord(rng() % 8 == 0 ? 2 : 0, uint16_t(0x50 + 32 * k), data));
            }
            text = joinLinesCrLf(l);
            break;
        }
        }
        put("r.hex", text);
        Db db = std::make_unique<PanelDatabase>(0, 1, 16, 112);
        asker.texts.clear();
        const bool opened = openPanelDatabase(*db, path("r.hex"), host, asker);
        // The file name starts empty and may be set by a successful open only.
        EXPECT_EQ(opened, db->FileName == path("r.hex"));
        (void)importImageSection(*db, path("r.hex"), OuterSection::Lines, true, host, asker);
    }
}

TEST_F(KezImage, DestinationsBeyondTheFirstBankAreRefused)
{
    // Only the stops carry a bank; destinations beginning in bank 1 would be sought in bank 0.
    Db db = std::make_unique<PanelDatabase>(2, 5, 16, 112);
    db->Config.set(OuterCommand::z, true);
    db->Fonts.setGlyph(0, 65, glyph({0x7C, 0x12}));
    db->CILE.insert("0001", "A\r");
    db->LINKY.insert("0001", "x\r");
    OuterWriteOptions options;
    const OuterImageLayout probe = layoutOuterImage(*db, kezImageProfile(), options);
    ASSERT_TRUE(probe.ok());
    const uint32_t lines = uint32_t(probe.header[23]) << 8 | probe.header[24];
    db->LINKY.clear();
    // As with the stops, the line record ends exactly at 0x10000: 3 for the key, 2 for the length,
    // the text with its CR and 1 for FF. Here the 7 already includes the CR.
    db->LINKY.insert("0001", std::string(0x10000 - lines - 7, 'x') + "\r");
    put("keep.hex", "old");
    // Firmware index 5 accepts stops in bank 1, yet this image is refused because the destinations
    // would begin there.
    EXPECT_FALSE(savePanelImage(*db, path("keep.hex"), asker));
    EXPECT_EQ(asker.texts.back(), "Přetečení adresy tabulky");
    EXPECT_EQ(kezo::test::readFile(dir.filePath("keep.hex")), "old");
}

TEST_F(KezImage, DamagedSectionsOfAnImport)
{
    const std::string file = path("s.hex");
    // The lines' address points into the gap behind their name: 419 naming the file, the destinations behind it
    // are still imported; an open of the same image is refused.
    std::vector<std::string> l = splitLines(kSmallW);
    // The first record of the "W" image with one change: bytes 23-24 say 0150 instead of 0160. The
    // name fills 0140 to 014F and no record covers 0150.
    l[0] = record(0, 0, {0x57, 0, 15, 0, 27, 0, 15, 28, 111, 5, 0, 0xF1, 0, 0xE1, 1, 0, 10, 0xE2, 1, 0, 20, 0, 0x80,
                         0x01, 0x50, 0x01, 0xA0, 0, 0x4F, 0, 0, 'V'});
    put("s.hex", joinLinesCrLf(l));
    Db db = smallW();
    db->CILE.clear();
    EXPECT_TRUE(importImageSection(*db, file, OuterSection::Destinations3, false, host, asker));
    EXPECT_TRUE(db->CILE.contains("0012"));
    Db opened = std::make_unique<PanelDatabase>(0, 1, 16, 112);
    asker.texts.clear();
    EXPECT_FALSE(openPanelDatabase(*opened, file, host, asker));
    EXPECT_EQ(asker.texts.front(), "Chyba v souboru " + file);

    // A code table that ends before its 128 bytes: 428, the panel keeps no code-table name.
    db = smallW();
    db->CodeTable.Name = "kt";
    db->CodeTable.Codes.fill(0x41);
    save(*db, "s.hex");
    l = splitLines(kezo::test::readFile(dir.filePath("s.hex")));
    ASSERT_EQ(l[4].substr(0, 9), ":20008000") << "name at 0060, the 128 bytes from 0080";
    l.erase(l.begin() + 7); // the records of 00E0
    put("s.hex", joinLinesCrLf(l));
    // A name other than the empty one, so that the check below shows the import clearing it.
    db->CodeTable.Name = "before";
    asker.texts.clear();
    EXPECT_TRUE(importImageSection(*db, file, OuterSection::CodeTable, false, host, asker));
    EXPECT_EQ(asker.texts.front(), "Chybná velikost kódové tabulky");
    EXPECT_TRUE(db->CodeTable.Name.empty());

    // A format-string record whose number is no digit: 451 and the last string read.
    db = smallW();
    db->FormatStrings.Name = "fs";
    db->FormatStrings.Strings[1] = "ab";
    db->FormatStrings.Strings[2] = "c";
    save(*db, "s.hex");
    l = splitLines(kezo::test::readFile(dir.filePath("s.hex")));
    ASSERT_EQ(l[4].substr(0, 9), ":07008000");
    // Each string is stored as number, length and text. The new record keeps the seven bytes at
    // 0080 but has 'x' in the place of the second number.
    l[4] = record(0, 0x80, {'1', 2, 'a', 'b', 'x', 1, 'c'});
    put("s.hex", joinLinesCrLf(l));
    asker.texts.clear();
    PanelFormatStrings dialog;
    // The strings go into the dialog's object passed as the last argument, not into the panel.
    EXPECT_TRUE(importImageSection(*db, file, OuterSection::FormatStrings, true, host, asker, {nullptr, &dialog}));
    EXPECT_EQ(asker.texts.front(), "Chyba formatovacích stringů\rNačteno pouze po číslo 1");
    EXPECT_EQ(dialog.Strings[1], "ab");
    EXPECT_EQ(db->FormatStrings.Strings[2], "c") << "the dialog flag leaves the panel's strings";
}
