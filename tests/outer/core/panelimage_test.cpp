/*
 * Checks writing a panel database to an image, as Intel HEX and as plain binary, and reading it
 * back. Expected bytes are laid out by hand in the helpers, so the writer is compared with the
 * format and not with itself. Most tests start from sampleDb, change a few fields, write through
 * writeBoth and reopen the result through openBytes, or damage the bytes in between. ScriptedAsker
 * stands in for the user: it hands out the replies and collects the texts shown, whose wording and
 * order are checked too. Each test builds its own database, so none depends on another having run.
 */
#include "outer/core/panelimage.h"
#include "outer/core/strings.h"

#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kezo;
using namespace kezo::outer;

namespace {

using Bytes = std::vector<uint8_t>;

std::unique_ptr<PanelDatabase> newDb()
{
    return std::make_unique<PanelDatabase>();
}

Bytes bytesOf(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// One glyph: code 65 of font 0, one column of seven rows.
void addGlyph(PanelDatabase& db, int font = 0, int code = 65)
{
    Glyph g;
    // Byte 0 counts the columns, byte 1 the rows, and the column's bits follow; seven rows fit
    // into one byte. The same 1, 7, 0x7C stand after code 65 in sampleFonts and in the font bytes
    // of the type "U" test, so a change here has to be made there as well.
    g.record()[0] = 1;
    g.record()[1] = 7;
    g.record()[2] = 0x7C;
    db.Fonts.setGlyph(font, code, g);
}

// An Intel HEX data record computed here, not by the writer's code.
std::string record(uint32_t address, const Bytes& data, uint8_t type = 0)
{
    // The address field holds 16 bits, so only the low half of the address is kept. Data beyond
    // 0xFFFF would need a bank record in front, which this helper does not add.
    Bytes all{uint8_t(data.size()), uint8_t(address >> 8), uint8_t(address), type};
    all.insert(all.end(), data.begin(), data.end());
    unsigned sum = 0;
    std::string line = ":";
    char buf[3];
    for (uint8_t b : all) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
        sum += b;
    }
    // The checksum brings the sum of all bytes to 0 modulo 256. The end record 00 00 00 01 sums to
    // 1, which gives 255, or FF. The outer modulo turns 256 into 0 when the sum is already a
    // multiple of 256; without it three digits would be needed, and the buffer has room for two
    // and the terminator.
    std::snprintf(buf, sizeof buf, "%02X", (256 - sum % 256) % 256);
    return line + buf + "\r\n";
}

// The records of bytes laid at `address`, cut into 32s.
std::string records(uint32_t address, const Bytes& data)
{
    std::string s;
    // The last piece may be shorter: the 80 bytes of sampleHeader become records of 32, 32 and 16
    // bytes. Empty data give no record at all.
    for (size_t i = 0; i < data.size(); i += 32)
        s += record(address + uint32_t(i), Bytes(data.begin() + long(i), data.begin() + long(std::min(data.size(), i + 32))));
    return s;
}

// A member left empty means that the writer refused that container.
struct Written {
    std::string hex;
    Bytes bin;
};

Written writeBoth(const PanelDatabase& db, test::ScriptedAsker& asker)
{
    // The directory is deleted on return, so both files are read into the result before that. The
    // one asker serves both writes, so a question or warning that comes up in each is collected
    // twice; tests that compare exact texts use a fresh asker for each write.
    QTemporaryDir dir;
    const QString h = dir.filePath("p.hex"), b = dir.filePath("p.bin");
    Written w;
    if (WritePanelImage(db, h.toStdString(), ImageContainer::IntelHex, asker))
        w.hex = test::readFile(h);
    if (WritePanelImage(db, b.toStdString(), ImageContainer::Binary, asker))
        w.bin = test::readBytes(b);
    return w;
}

// The sample database: defaults, one glyph, line 1 "AB", destination 2 "C".
std::unique_ptr<PanelDatabase> sampleDb()
{
    auto db = newDb();
    addGlyph(*db);
    // Keys are held with four digits here but take three in the image ("001"), and the CR at the
    // end of the text counts towards the stored length.
    db->LINKY.insert("0001", "AB\r");
    db->CILE.insert("0002", "C\r");
    return db;
}

// Its configuration part, from the table of the image format.
Bytes sampleHeader()
{
    // Pointers are stored high byte first. Bytes 21-22 give the fonts at 0x0080, 23-24 the lines
    // at 0x0160 and 25-26 the destinations at 0x01A0; the pair 0, 'O' marks a section that is
    // absent. These addresses depend on the size of sampleFonts and of the records in sampleDb, so
    // a change to either can move them.
    Bytes h = {'W', 0, 18, 0, 27, 0, 18, 28, 111, 0x45, 0, 0xF1, 0, 0xE8, 1, 0, 10, 0xE3, 1, 0, 10,
               0x00, 0x80, 0x01, 0x60, 0x01, 0xA0, 0, 'O', 0, 0};
    h.insert(h.end(), 16, 0x0D);                      // 31-46 data version
    h.insert(h.end(), {0, 0, 0, 0, 0xE0, 1, 0, 10});  // 47-54 stop window and preset
    for (int i = 0; i < 5; ++i)                       // 55-64 absent
        h.insert(h.end(), {0, 'O'});
    h.insert(h.end(), {0, 0, 'O', 0});                // 65-68
    h.insert(h.end(), 8, 0);                          // 69-76
    h.insert(h.end(), {0, 0, 0xFF});                  // 77-79
    return h;
}

Bytes sampleFonts()
{
    // The length is 11 + 159 + 1 = 171 bytes, so from 0x80 the fonts end before 0x12B, and the
    // next name starts at the following multiple of 32, 0x140.
    Bytes f = {0xE0, 0x00, 0x06, 65, 1, 7, 0x7C, 0xFF, 0x00, 0xFF, 0x00};
    f.insert(f.end(), 159, 0); // the key table is empty
    f.push_back(0xFF);
    return f;
}

struct Opened {
    std::unique_ptr<PanelDatabase> db;
    bool ok = false;
    DisplayDerivation display;
    std::vector<std::string> texts;
};

Opened openBytes(const std::string& bytes, bool binary, std::unique_ptr<PanelDatabase> into = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(binary ? "o.bin" : "o.hex");
    test::writeFile(path, bytes);
    Opened o;
    // The database has to be in place before the editors are built, because they are given a
    // reference to it. Passing `into` lets a test see what happens to existing data.
    o.db = into ? std::move(into) : newDb();
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardOuterImportEditors editors(*o.db, imageProfile(), asker, host);
    o.ok = openPanelDatabase(*o.db, path.toStdString(), binary, editors, host, asker, &o.display);
    for (const std::string& t : asker.texts) // file names differ per run: keep the first line
        o.texts.push_back(t.substr(0, t.find('\r')));
    return o;
}

std::string asString(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

} // namespace

// Compares whole files, so it also fixes the order of the sections, the gaps and the end of the
// file. When a change to the format is intended, this is the test whose numbers have to be worked
// out again.
TEST(OuterImage, SampleBytesAsComputedFromTheFormat)
{
    auto db = sampleDb();
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    EXPECT_TRUE(asker.texts.empty());

    const Bytes header = sampleHeader();
    ASSERT_EQ(header.size(), 80u);
    const Bytes fntName = bytesOf("FNT: gKEZO0 - 1.21"), linName = bytesOf("LIN: gKEZO0 - 1.21"),
                cilName = bytesOf("CIL: gKEZO0 - 1.21");
    const Bytes lin = {'0', '0', '1', 3, 0, 'A', 'B', 0x0D, 0xFF};
    const Bytes cil = {'0', '0', '2', 2, 0, 'C', 0x0D, 0xFF};

    // Starting with 0xFF everywhere covers the gaps between sections. Names and data start on
    // multiples of 32: the 18-byte name at 0x60 is followed by data at 0x80, and the 9 bytes of
    // lines at 0x160 by a name at 0x180. The file ends right after the last section, 0x1A0 + 8 =
    // 0x1A8, with no filling behind it.
    Bytes bin(0x1A8, 0xFF);
    auto place = [&](uint32_t at, const Bytes& b) { std::copy(b.begin(), b.end(), bin.begin() + at); };
    place(0, header);
    place(0x60, fntName);
    place(0x80, sampleFonts());
    place(0x140, linName);
    place(0x160, lin);
    place(0x180, cilName);
    place(0x1A0, cil);
    EXPECT_EQ(w.bin, bin);

    // The configuration part as records of 32, 32 and 16 bytes; a gap after each name.
    const std::string hex = records(0, header) + record(0x60, fntName) + records(0x80, sampleFonts()) +
                            record(0x140, linName) + record(0x160, lin) + record(0x180, cilName) +
                            record(0x1A0, cil) + ":00000001FF\r\n";
    EXPECT_EQ(w.hex, hex);
}

// Has an independent program check the record syntax and the checksums, since a mistake shared by
// our writer and reader would pass a round trip. It needs srec_info at the fixed path.
TEST(OuterImage, PeerToolAcceptsTheImage)
{
    ASSERT_TRUE(QFile::exists("/usr/bin/srec_info")) << "scripts/setup installs srecord";
    auto db = sampleDb();
    // The texts alone take 3000 * 41 = 123,000 bytes, well past the 65,536 that 16-bit addresses
    // reach, so a bank record must appear. Its segment 0x1000 stands for address 0x10000, and its
    // bytes sum to 0x14, hence the checksum EC.
    for (int i = 0; i < 3000; ++i) // reaches the second bank
        db->ZASTAVKY.insert(itemKey(i), std::string(40, 'A' + i % 20) + "\r");
    db->Config.FwVersion = Fw308;
    QTemporaryDir dir;
    const QString path = dir.filePath("big.hex");
    test::ScriptedAsker asker;
    ASSERT_TRUE(WritePanelImage(*db, path.toStdString(), ImageContainer::IntelHex, asker));
    EXPECT_NE(test::readFile(path).find(":020000021000EC\r\n"), std::string::npos);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("/usr/bin/srec_info", {path, "-Intel"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

// Firmware 1 gets a 64-byte part of type "U" in place of the 80-byte "W". The sections therefore
// move down by 32 bytes: the fonts' name goes to 0x40 and the glyphs to 0x60.
TEST(OuterImage, TypeUAtFirmware16)
{
    auto db = sampleDb();
    db->Config.FwVersion = Fw16;
    db->Config.set(OuterCommand::lA, true); // no place in a "U" part
    db->Config.Properties = 0x33;
    db->Config.DataVersion = "V\xC8";
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    ASSERT_GE(w.bin.size(), 64u);
    // The character 0xC8 of the data version goes out as 0x80 and is turned back into 0xC8 on
    // reading. Fourteen CRs fill the rest of the 16-byte field, bytes 31-46.
    Bytes h = {'U', 0, 18, 0, 27, 0, 18, 28, 111, 0x45, 0x33, 0xFC, 0x80, 0xE8, 1, 0, 10, 0xE3, 1, 0, 10,
               0x00, 0x60, 0x01, 0x40, 0x01, 0x80, 0, '?', 0, 0, 'V', 0x80};
    h.insert(h.end(), 14, 0x0D);
    h.insert(h.end(), 16, 0);
    h.push_back(0xFF);
    EXPECT_EQ(Bytes(w.bin.begin(), w.bin.begin() + 64), h);
    // Layout B for "U", then FF 00, the keys and FF.
    const Bytes fnt = {65, 0xE0, 1, 7, 0x7C, 0xFF, 0x00};
    EXPECT_EQ(Bytes(w.bin.begin() + 0x60, w.bin.begin() + 0x67), fnt);
    // Two records of 32 bytes, then the fonts' name at 0x40.
    EXPECT_EQ(w.hex.find(":20000000"), 0u);
    EXPECT_NE(w.hex.find("\r\n:20002000"), std::string::npos);
    EXPECT_NE(w.hex.find("\r\n:12004000"), std::string::npos);

    // Read back: firmware 1, the windows and commands the part carries, no stops or autoformat.
    const Opened o = openBytes(asString(w.bin), true);
    ASSERT_TRUE(o.ok) << (o.texts.empty() ? "" : o.texts[0]);
    EXPECT_EQ(o.db->Config.FwVersion, Fw16);
    EXPECT_EQ(o.db->Config.Properties, 0x33);
    EXPECT_FALSE(o.db->Config.on(OuterCommand::lA));
    EXPECT_EQ(o.db->Config.DataVersion, "V\xC8");
    EXPECT_EQ(o.db->Config.StopPreset, (TFieldPreset{1, 1, 10, 10}));
    EXPECT_EQ(o.db->LINKY.entries(), db->LINKY.entries());
}

// The firmware, display type and panel size are not stored as such: opening works them out from
// the type letter, the commands, the windows and the contents. The size 112 by 19 comes from the
// destination window, whose last column is 111 and last row 18.
TEST(OuterImage, ReadBackDerivesTheConfiguration)
{
    auto db = sampleDb();
    db->Config.DataVersion = "2026a";
    db->Config.PanelNumber = 3;
    db->Config.Brightness = 4;
    db->CodeTable.Name = "tab";
    db->CodeTable.Codes.fill(0x77);
    db->FormatStrings.Name = "form";
    db->FormatStrings.Strings[1] = "L1";
    db->FormatStrings.Strings[9] = std::string(26, 'x'); // ends on a boundary: the next name follows at once
    db->Config.set(OuterCommand::zA, true);
    db->DatabaseAFC.Rows[0] = {7, 3, 0};
    db->DatabaseAFD.Rows[0] = {3, 2, 1};
    addGlyph(*db, 15, 251);
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    // Both containers must lead to the same database, since they differ only in how the bytes are
    // packed.
    for (bool binary : {false, true}) {
        const Opened o = openBytes(binary ? asString(w.bin) : w.hex, binary);
        ASSERT_TRUE(o.ok) << binary;
        EXPECT_TRUE(o.texts.empty());
        const PanelDatabase& r = *o.db;
        EXPECT_EQ(r.LINKY.entries(), db->LINKY.entries());
        EXPECT_EQ(r.CILE.entries(), db->CILE.entries());
        EXPECT_EQ(r.Fonts, db->Fonts);
        EXPECT_EQ(r.CodeTable, db->CodeTable);
        EXPECT_EQ(r.FormatStrings, db->FormatStrings);
        EXPECT_EQ(r.DatabaseAFC, db->DatabaseAFC);
        EXPECT_EQ(r.DatabaseAFD, db->DatabaseAFD);
        EXPECT_EQ(r.Config.DataVersion, "2026a");
        EXPECT_EQ(r.Config.PanelNumber, 3);
        EXPECT_EQ(r.Config.Brightness, 4);
        EXPECT_EQ(r.Config.DisplayType, DisplayLineDestination);
        EXPECT_EQ(r.Config.PanelLength, 112);
        EXPECT_EQ(r.Config.PanelHeight, 19);
        EXPECT_EQ(r.Config.FwVersion, Fw211);
        EXPECT_TRUE(r.FlagF);
        EXPECT_EQ(r.BlockGlyphFont, 15);
        EXPECT_EQ(r.DestFieldHeight, 19);
        // Reading fonts starts from the default key table; the image's 159 entries replace their codes.
        CodeMap keys{};
        keys[32] = 32;
        EXPECT_EQ(r.KeyTable, keys);
    }
}

TEST(OuterImage, FourDigitDestinationsAndEquivalents)
{
    auto db = sampleDb();
    db->Config.set(OuterCommand::z, false);
    // With zC the destinations have four-digit keys and their pointer stands in bytes 63-64. The
    // pointer for three-digit ones, bytes 25-26, then holds the absent mark 0, 'O'.
    db->Config.set(OuterCommand::zC, true);
    db->Config.set(OuterCommand::zD, true);
    db->EquivalentsMode = 1;
    db->CILE.clear();
    // A destination loses what follows its first CR: the stored length is 2, for "C" and CR. The
    // stop below keeps it, with length 6 for "Z", CR and "ZAST".
    db->CILE.insert("1234", "C\rEKVI");
    db->CILE.insert("XXXX", "S\r");
    db->ZASTAVKY.insert("0007", "Z\rZAST");
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    const OuterConfigBuffer part = [&] {
        OuterConfigBuffer p{};
        std::copy(w.bin.begin(), w.bin.begin() + 80, p.begin());
        return p;
    }();
    EXPECT_EQ(part[25], 0);
    EXPECT_EQ(part[26], 'O');
    const uint32_t cil = uint32_t(part[63] << 8 | part[64]);
    const Bytes expected = {'1', '2', '3', '4', 2, 0, 'C', 0x0D, 'X', 'X', 'X', 'X', 2, 0, 'S', 0x0D, 0xFF};
    EXPECT_EQ(Bytes(w.bin.begin() + cil, w.bin.begin() + cil + long(expected.size())), expected);
    // The stops are smaller and lie low: written first, both pointers the same.
    const uint32_t dru = uint32_t(part[55] << 8 | part[56]);
    // The stops take 4 + 2 + 6 + 1 = 13 bytes and the two destinations 8 + 8 + 1 = 17. Bytes 55-56
    // hold the 16-bit pointer to the stops, while 66-67 repeat it and 68 adds the bank, here 0.
    EXPECT_LT(dru, cil);
    EXPECT_EQ(part[66], part[55]);
    EXPECT_EQ(part[67], part[56]);
    EXPECT_EQ(part[68], 0);
    const Bytes stop = {'0', '0', '0', '7', 6, 0, 'Z', 0x0D, 'Z', 'A', 'S', 'T', 0xFF};
    EXPECT_EQ(Bytes(w.bin.begin() + dru, w.bin.begin() + dru + long(stop.size())), stop);

    const Opened o = openBytes(w.hex, false);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.db->CILE.entries(), (std::vector<std::string>{"1234  C\r", "XXXX  S\r"}));
    EXPECT_EQ(o.db->ZASTAVKY.entries(), (std::vector<std::string>{"0007  Z\rZAST"})); // the equivalent stays
    EXPECT_EQ(o.db->Config.DisplayType, DisplayLineDestinationStop);
    EXPECT_EQ(o.db->Config.FwVersion, Fw213);
}

// With l switched off, kA alone has to make the panel count as one that shows a line. Otherwise it
// would be opened as destination only.
TEST(OuterImage, OpenCountsKaAsALineCommand)
{
    auto db = sampleDb();
    db->Config.set(OuterCommand::l, false);
    db->Config.set(OuterCommand::kA, true);
    db->Config.FwVersion = Fw318;
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    EXPECT_EQ(w.bin[10], 0x80);
    const Opened o = openBytes(w.hex, false);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.db->Config.DisplayType, DisplayLineDestination);
    EXPECT_TRUE(o.display.linePicker);
    EXPECT_EQ(o.db->Config.FwVersion, Fw318);
    // Below "3.18" the bit is not written.
    db->Config.FwVersion = Fw308;
    EXPECT_EQ(writeBoth(*db, asker).bin[10], 0x00);
}

// Which windows count depends on the commands: zI brings in the destination, zN all three fields.
// The panel size is the last column and row plus one, so a line window of {0, 7, 0, 20} gives 21
// by 8. A destination window ending at row 28 does not give 29 rows: alone it yields 19, and
// beside a stop window ending at row 5 the height is 6.
TEST(OuterImage, DisplayDerivation)
{
    using C = OuterCommand;
    struct Case {
        std::vector<C> on;
        uint8_t type;
        FieldWindow line, dest, stop;
        uint16_t length;
        uint8_t height;
    } cases[] = {
        {{C::l}, DisplayLine, {0, 7, 0, 20}, {0, 18, 28, 111}, {0, 0, 0, 0}, 21, 8},
        {{C::z}, DisplayDestination, {0, 7, 0, 20}, {0, 28, 28, 111}, {0, 0, 0, 0}, 112, 19},
        {{C::l, C::zI}, DisplayLineDestination, {0, 10, 0, 150}, {0, 15, 28, 111}, {0, 0, 0, 0}, 151, 16},
        {{C::z, C::zD}, DisplayDestinationStop, {0, 0, 0, 0}, {0, 28, 0, 50}, {0, 5, 0, 90}, 91, 6},
        {{C::zN}, DisplayLineDestinationStop, {0, 20, 0, 10}, {0, 15, 0, 50}, {0, 5, 0, 90}, 91, 21},
    };
    for (const Case& c : cases) {
        TOuterPanelConfig cfg;
        // The defaults are cleared so that only the commands of the case decide the result.
        cfg.IbisCommands = {};
        for (C cmd : c.on)
            cfg.set(cmd, true);
        cfg.LineWindow = c.line;
        cfg.DestWindow = c.dest;
        cfg.StopWindow = c.stop;
        const DisplayDerivation d = deriveDisplay(cfg);
        EXPECT_EQ(d.displayType, c.type);
        EXPECT_EQ(d.panelLength, c.length);
        EXPECT_EQ(d.panelHeight, c.height);
    }
}

// A refusal must come before the target is touched, so that a failed write does not cost the user
// the previous image.
TEST(OuterImage, RefusalsLeaveTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.hex");
    struct Case {
        const char* what;
        std::function<void(PanelDatabase&)> change;
        std::vector<Reply> replies;
        std::vector<std::string> texts;
    } cases[] = {
        {"no glyph", [](PanelDatabase& db) { db.Fonts.clear(); }, {}, {"Tabulka fontů je prázdná"}},
        {"code 255 declined",
         [](PanelDatabase& db) {
             db.Config.FwVersion = Fw16;
             addGlyph(db, 3, 255);
         },
         {Reply::No},
         {"FW 1.x nedokáže používat znak s kódem 255.\rPokračovat?"}},
        // a key cut to three digits would come back as another record, a record cut would lose its end
        {"destination 1234 with three-digit destinations",
         [](PanelDatabase& db) {
             // "0234" loses only a zero when cut to three digits and is accepted. "1234" would
             // become "234" as well and collide with it, so the message names that key alone.
             db.Config.set(OuterCommand::zC, false);
             db.CILE.insert("0234", "B\r");
             db.CILE.insert("1234", "P\r");
         },
         {},
         {"Chybné nebo příliš velké číslo!\r[1234]"}},
        {"line 1000", [](PanelDatabase& db) { db.LINKY.insert("1000", "L\r"); }, {},
         {"Chybné nebo příliš velké číslo!\r[1000]"}},
        {"stop of 70,003 bytes",
         [](PanelDatabase& db) { db.ZASTAVKY.insert("0001", std::string(70002, 'A') + "\r"); }, {},
         {"Záznam 0001 je delší než 65535 bajtů"}},
        {"destination of 65,536 bytes",
         [](PanelDatabase& db) { db.CILE.insert("0003", std::string(0xFFFF, 'C') + "\r"); }, {},
         {"Záznam 0003 je delší než 65535 bajtů"}},
    };
    for (const Case& c : cases) {
        for (ImageContainer container : {ImageContainer::IntelHex, ImageContainer::Binary}) {
            // The old content is written again for each container, so a file spoilt in one round
            // cannot affect the next.
            ASSERT_TRUE(test::writeFile(path, std::string("old")));
            auto db = sampleDb();
            c.change(*db);
            test::ScriptedAsker asker;
            asker.replies.assign(c.replies.begin(), c.replies.end());
            EXPECT_FALSE(WritePanelImage(*db, path.toStdString(), container, asker)) << c.what;
            EXPECT_EQ(asker.texts, c.texts) << c.what;
            EXPECT_EQ(test::readFile(path), "old") << c.what;
        }
    }
    // A file that cannot be created: 461 and not written.
    auto db = sampleDb();
    test::ScriptedAsker asker;
    const std::string bad = dir.filePath("no/such/dir/x.hex").toStdString();
    EXPECT_FALSE(WritePanelImage(*db, bad, ImageContainer::IntelHex, asker));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Odepřen přístup k souboru " + bad});
    // Yes to the question writes, without code 255.
    db->Config.FwVersion = Fw16;
    addGlyph(*db, 3, 255);
    asker.texts.clear();
    EXPECT_TRUE(WritePanelImage(*db, path.toStdString(), ImageContainer::Binary, asker));
    EXPECT_EQ(asker.texts.size(), 1u);
}

namespace {

// Destinations of `destKb` KB and larger stops, which are therefore written last.
std::unique_ptr<PanelDatabase> bigDb(int destKb, int stopKb, uint8_t fw)
{
    auto db = sampleDb();
    db->Config.FwVersion = fw;
    db->CILE.clear();
    // A destination takes 3 + 2 + 251 = 256 bytes, so four make exactly one KB. A stop has a
    // four-digit key and takes 257. Counts have to stay at 1000 or below, because keys of three
    // digits end at 999.
    for (int i = 0; i < destKb * 4; ++i)
        db->CILE.insert(itemKey(i), std::string(250, 'd') + "\r");
    for (int i = 0; i < stopKb * 4; ++i)
        db->ZASTAVKY.insert(itemKey(i), std::string(250, char('a' + i % 26)) + "\r");
    return db;
}

} // namespace

// Messages and outcome depend on where the stops start and on the total size, not on the
// container. A binary file could hold any size, yet it must be refused or warned about just like
// the HEX one.
TEST(OuterImage, LimitsAgreeInBothContainers)
{
    const std::string stopsBank = "Upozornění pro panely KZ110:\rPřetečení adresy tabulky zastávek";
    const std::string memory = "Upozornění pro panely KZ110:\rPřetečení paměti panelu KZ110";
    // With 66 KB of destinations the stops start beyond 65,536: firmware 1.6 refuses, 2.11 warns
    // and writes, and 3.08 has no complaint about the bank. The memory warning concerns the total,
    // 67,584 + 280 * 257 = 139,544 bytes against 131,072. With 40 and 60 KB the stops start in the
    // first bank and may run past its end without a message.
    struct Case {
        int destKb, stopKb;
        uint8_t fw;
        bool written;
        std::vector<std::string> texts;
    } cases[] = {
        {66, 70, Fw16, false, {stopsBank, "Přetečení paměti panelu"}},
        {66, 70, Fw211, true, {stopsBank, memory}},
        {66, 70, Fw308, true, {memory}},
        {40, 60, Fw16, true, {}},
        {66, 67, Fw215, false, {}}, // below: the stops start in the first bank
        {140, 150, Fw318, false, {memory, "Přetečení adresy tabulky"}}, // the stops would start beyond 128 KB
    };
    cases[4] = {66, 67, Fw215, true, {stopsBank, memory}};
    for (const Case& c : cases) {
        auto db = bigDb(c.destKb, c.stopKb, c.fw);
        for (ImageContainer container : {ImageContainer::IntelHex, ImageContainer::Binary}) {
            QTemporaryDir dir;
            const std::string path = dir.filePath("b").toStdString();
            test::ScriptedAsker asker;
            EXPECT_EQ(WritePanelImage(*db, path, container, asker), c.written) << c.destKb << " " << int(c.fw);
            EXPECT_EQ(asker.texts, c.texts) << c.destKb << " " << int(c.fw);
        }
    }
}

TEST(OuterImage, StopsInTheSecondBankReadBack)
{
    auto db = bigDb(66, 70, Fw308);
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    // Byte 68 holds the bank, so together with bytes 66-67 it can point beyond 64 KB.
    EXPECT_EQ(w.bin[68], 1);
    EXPECT_EQ(w.bin[55], 0); // no 16-bit pointer beyond the first bank
    EXPECT_EQ(w.bin[56], 'O');
    EXPECT_EQ(std::count(w.hex.begin(), w.hex.end(), '\n'), std::count(w.hex.begin(), w.hex.end(), '\r'));
    EXPECT_NE(w.hex.find(":020000021000EC\r\n"), std::string::npos);
    EXPECT_EQ(asString(w.bin).find(":02000002"), std::string::npos); // the bank record is the container's
    for (bool binary : {false, true}) {
        const Opened o = openBytes(binary ? asString(w.bin) : w.hex, binary);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.db->ZASTAVKY.entries(), db->ZASTAVKY.entries());
        EXPECT_EQ(o.db->Config.FwVersion, Fw308);
    }
}

// Each case damages one thing and keeps the rest valid, so that the expected message can only come
// from that damage. The database opened into must stay as it was.
TEST(OuterImage, DamagedFilesAreReportedAndChangeNothing)
{
    auto db = sampleDb();
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    std::string gapInPart = w.hex; // the part's second record one byte up
    const size_t second = gapInPart.find(":20002000");
    const Bytes header = sampleHeader();
    // The checksum is computed anew for address 0x21, so the record itself is valid and only the
    // byte at 0x20 is left without data.
    gapInPart.replace(second, gapInPart.find('\n', second) + 1 - second,
                      record(0x21, Bytes(header.begin() + 32, header.begin() + 64)));
    std::string badDigit = w.hex;
    // Nine characters come before the data, so index 12 is the second digit of the second data
    // byte.
    badDigit[12] = 'G';
    std::string badSum = w.hex;
    // The last character before the first line end is the low digit of that record's checksum. Any
    // other valid digit makes the sum wrong without breaking the syntax.
    char& sumDigit = badSum[badSum.find("\r\n:") - 1];
    sumDigit = sumDigit == '0' ? '1' : '0';
    std::string cut = w.hex.substr(0, w.hex.find(":00000001FF"));
    std::string badBank = w.hex;
    // The checksum is right (02 + 02 + A0 = A4, and 5C completes it to 256), so the bank value
    // itself has to be what is rejected.
    badBank.insert(badBank.find(":00000001FF"), ":02000002A0005C\r\n");
    std::string badKey = asString(w.bin);
    badKey[0x1A1] = '7';
    badKey[0x1A0] = 'Y'; // a destination key of a letter other than X
    std::string lostSection = asString(w.bin);
    // The pointer becomes 0x0570, while the image ends at 0x1A8.
    lostSection[24] = 0x70; // the lines' pointer into the fonts' name gap... beyond the data below
    lostSection[23] = 0x05;
    struct Case {
        const char* what;
        std::string bytes;
        bool binary;
        std::string text;
    } cases[] = {
        {"not an image", "hello", true, "Nesprávný typ databáze panelu"},
        {"gap in the part", gapInPart, false, "Chyba v souboru "},
        {"bad digit", badDigit, false, "Chybný formát souboru"},
        {"bad checksum", badSum, false, "Chyba kontrolního součtu"},
        {"cut", cut, false, "Čtení za koncem souboru"},
        {"bank A", badBank, false, "Chybný formát souboru"},
        {"bad key", badKey, true, "Chyba v databázi cílů"},
        {"address never reached", lostSection, true, "Chyba v souboru "},
    };
    for (const Case& c : cases) {
        auto before = sampleDb();
        // The sample image has no stops, so this record would vanish if the database were cleared
        // or replaced before the damage was found.
        before->ZASTAVKY.insert("0099", "keep\r");
        const Opened o = openBytes(c.bytes, c.binary, std::move(before));
        EXPECT_FALSE(o.ok) << c.what;
        ASSERT_FALSE(o.texts.empty()) << c.what;
        EXPECT_EQ(o.texts[0].substr(0, c.text.size()), c.text) << c.what << ": " << o.texts[0];
        EXPECT_EQ(o.db->ZASTAVKY.count(), 1) << c.what;
        EXPECT_EQ(o.db->LINKY.count(), 1) << c.what;
    }
}

TEST(OuterImage, SectionImportsAndTheirQuestions)
{
    auto src = sampleDb();
    src->ZASTAVKY.insert("0001", "one\r");
    src->ZASTAVKY.insert("0002", "two\r");
    src->ZASTAVKY.insert("0003", "three\r");
    src->Config.set(OuterCommand::zI, true);
    src->DatabaseAFC.Rows[0] = {5, 1, 2};
    test::ScriptedAsker asker;
    const Written w = writeBoth(*src, asker);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.bin");
    ASSERT_TRUE(test::writeFile(path, w.bin));

    auto db = newDb();
    db->ZASTAVKY.insert("0001", "old1\r");
    db->ZASTAVKY.insert("0003", "old3\r");
    ProgressHost host;
    asker.overwriteReplies = {OverwriteReply::SkipAll};
    StandardOuterImportEditors editors(*db, imageProfile(), asker, host);
    OuterImageReader reader(*db, editors, host, asker, imageProfile());
    // One SkipAll answers for both clashes, 0001 and 0003, so a single question is collected,
    // while 0002, which clashes with nothing, is still added.
    EXPECT_TRUE(reader.ReadPanelImage(path.toStdString(), OuterSection::Stops, true, true));
    EXPECT_EQ(db->ZASTAVKY.entries(), (std::vector<std::string>{"0001  old1\r", "0002  two\r", "0003  old3\r"}));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Zastávka 0001 již existuje! \rPřepsat ji?"});

    // Storno ends the import after what was taken.
    db->ZASTAVKY.clear();
    db->ZASTAVKY.insert("0001", "old1\r");
    asker.texts.clear();
    asker.overwriteReplies = {OverwriteReply::Storno};
    // Storno is not a failure: the call returns true, and StopImport is what tells the caller that
    // the import was broken off. Stops 0002 and 0003 are not taken.
    EXPECT_TRUE(reader.ReadPanelImage(path.toStdString(), OuterSection::Stops, true, true));
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_TRUE(host.StopImport);

    // The dialog's buffer for the one-row table.
    TAutoformatTable afc;
    afc.clear();
    // While this pointer is set, the rows go into the dialog's table and the database keeps its
    // own, so a dialog can still be cancelled.
    reader.dialogAfc = &afc;
    EXPECT_TRUE(reader.ReadPanelImage(path.toStdString(), OuterSection::AFC, true, true));
    EXPECT_EQ(afc.Rows[0], (AutoformatRow{5, 1, 2}));
    EXPECT_TRUE(db->DatabaseAFC.firstRowEmpty());
}

// A name has a slot of 32 bytes, and the data are found by the pointer alone. A reader that looked
// for the end of the name, or skipped 0xFF as filling, would fail on a full slot followed by data
// starting with 0xFF.
TEST(OuterImage, NamesFromTheirSlotAndDataFromThePointer)
{
    auto db = sampleDb();
    db->CodeTable.Name = std::string(32, 'N'); // fills its slot: neither an 0xFF nor a gap ends it
    db->CodeTable.Codes.fill(0x55);
    db->CodeTable.Codes[0] = 0xFF;             // the data start with what the binary filling uses
    db->Config.set(OuterCommand::aA, true);
    for (int i = 0; i < kAfdRows; ++i)
        db->DatabaseAFD.Rows[size_t(i)] = {uint8_t(i % 16), 1, 2};
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    for (bool binary : {false, true}) {
        const Opened o = openBytes(binary ? asString(w.bin) : w.hex, binary);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.db->CodeTable, db->CodeTable) << binary;
        EXPECT_EQ(o.db->DatabaseAFD, db->DatabaseAFD) << binary;
    }
    // An AFD section of 20 rows (written by another tool): the rows beyond 16 are skipped.
    std::string bin = asString(w.bin);
    // Bytes 59-60 point to the AFD section. Its 16 rows of three bytes fill 48, so the end byte
    // stands at afd + 48; putting the first byte of a row there makes the section run on.
    const uint32_t afd = uint32_t(uint8_t(bin[59]) << 8 | uint8_t(bin[60]));
    ASSERT_EQ(uint8_t(bin[afd + 48]), 0xFF);
    bin[afd + 48] = char(0xE1);
    // Inserting shifts whatever follows, so pointers to later data no longer fit. That does no
    // harm here because only the AFD section is read.
    for (int i = 0; i < 4; ++i)
        bin.insert(afd + 49 + 3 * i, std::string("\x01\x02\xE1", 3));
    bin.insert(afd + 61, std::string("\x01\x02", 2)); // the twentieth row, then the old end byte
    auto into = newDb();
    ProgressHost host;
    StandardOuterImportEditors editors(*into, imageProfile(), asker, host);
    OuterImageReader reader(*into, editors, host, asker, imageProfile());
    TAutoformatTable rows;
    reader.dialogAfd = &rows;
    asker.texts.clear();
    EXPECT_TRUE(reader.readImage(bin, "x.bin", OuterSection::AFD, true, true));
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(rows.usedRows(kAfcRows), kAfdRows);
}

TEST(OuterImage, SixtyFourBytePartsAreNormalised)
{
    auto db = sampleDb();
    db->Config.set(OuterCommand::zD, true);
    db->Config.PanelNumber = 5;
    db->ZASTAVKY.insert("0004", "S\r");
    test::ScriptedAsker asker;
    std::string v = asString(writeBoth(*db, asker).bin);
    // Only the letter changes, so the pointers within the first 64 bytes still lead to the right
    // data. The stops are found through bytes 55-56, while the panel number 5 is lost and comes
    // back as 0.
    v[0] = 'V'; // bytes 64-79 now lie outside the part
    const Opened fromV = openBytes(v, true);
    ASSERT_TRUE(fromV.ok);
    EXPECT_EQ(fromV.db->ZASTAVKY.count(), 1); // the 16-bit stops pointer
    EXPECT_EQ(fromV.db->Config.PanelNumber, 0);
    EXPECT_FALSE(fromV.db->FlagF);

    // A "U" image written with stops: their pointer is not read.
    db->Config.FwVersion = Fw16;
    const Opened fromU = openBytes(asString(writeBoth(*db, asker).bin), true);
    ASSERT_TRUE(fromU.ok);
    EXPECT_EQ(fromU.db->ZASTAVKY.count(), 0);
    EXPECT_EQ(fromU.db->LINKY.count(), 1);
    EXPECT_EQ(fromU.db->Config.FwVersion, Fw16);
    EXPECT_EQ(fromU.db->Config.StopWindow, (FieldWindow{0, 0, 0, 0}));
}

// A stop of 65,534 characters and its CR makes 65,535 bytes, the largest value a 16-bit length can
// hold, so it must pass unchanged.
TEST(OuterImage, DestinationsWithZCHoldFourDigitsAndTheLongestStopGoesWhole)
{
    auto db = sampleDb();
    db->Config.set(OuterCommand::z, false);
    db->Config.set(OuterCommand::zC, true);
    db->CILE.insert("1234", "P\r");
    db->ZASTAVKY.insert("0001", std::string(0xFFFE, 'S') + "\r");
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    const Opened o = openBytes(asString(w.bin), true);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.db->CILE.entries(), db->CILE.entries());
    EXPECT_EQ(o.db->ZASTAVKY.entries(), db->ZASTAVKY.entries());
}

// The text has 65,535 bytes and no CR, so it still fits the length word and is written. On
// reading, the added CR would make it 65,536, a record that could not be written again, so it is
// reported as damage.
TEST(OuterImage, AStopItsCRWouldTakePastTheLengthWordIsDamage)
{
    auto db = sampleDb();
    db->ZASTAVKY.insert("0001", "A\r");
    db->ZASTAVKY.insert("0002", std::string(0xFFFF, 'S')); // the reader would add its CR
    test::ScriptedAsker asker;
    const Written w = writeBoth(*db, asker);
    ASSERT_FALSE(w.bin.empty());
    const Opened o = openBytes(asString(w.bin), true);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.texts, std::vector<std::string>{"Chyba v databázi zastávek"});

    // the message names the record
    auto back = newDb();
    ProgressHost host;
    StandardOuterImportEditors editors(*back, imageProfile(), asker, host);
    OuterImageReader reader(*back, editors, host, asker, imageProfile());
    asker.texts.clear();
    // Calling the reader directly shows the full message, of which openBytes keeps only the first
    // line. A section import also goes straight into the database: stop 0001, read before the
    // damage, stays there, whereas opening a whole image leaves the database unchanged on failure.
    reader.readImage(asString(w.bin), "/f.bin", OuterSection::Stops, false, true);
    EXPECT_TRUE(reader.damaged());
    EXPECT_EQ(asker.texts, std::vector<std::string>{
                               "Chyba v databázi zastávek\rZáznam 0002 je delší než 65535 bajtů\r/f.bin"});
    EXPECT_EQ(back->ZASTAVKY.entries(), std::vector<std::string>{"0001  A\r"});
}
