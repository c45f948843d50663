/*
 * Checks writing a panel database as a flat binary or Intel HEX image and reading such an image
 * back. buildPanelImage() lays out a 64-byte header and the sections, and panelImageBin() or
 * panelImageHex() turns the result into file content; reading finds the sections through the
 * addresses in the header. smallDb() is tiny enough for its image to be written out by hand, while
 * richDb() feeds the round trips. PanelImageReader keeps what it read before a damaged place,
 * whereas openPanelDatabase() leaves its target as it was when a section is damaged.
 */
#include "inner/core/panelimage.h"
#include "inner/core/strings.h"

#include "common/core/fontfile.h"
#include "common/core/intelhex.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters without a terminating zero, which would shift whatever is appended next.
void append(Bytes& b, std::string_view s)
{
    b.insert(b.end(), s.begin(), s.end());
}

// One glyph is the least an image needs, since writing without glyphs is refused; the line record
// adds one list section. The glyph record starts with column bytes and height, so index 2 is its
// single column.
std::unique_ptr<PanelDatabase> smallDb()
{
    auto db = std::make_unique<PanelDatabase>();
    db->ResetFonts(true);
    db->Fonts[0][65].reset(1, 7);
    db->Fonts[0][65].record()[2] = 0x7F;
    db->LINKY.insert("0001", "A\r");
    return db;
}

// The image of smallDb() worked out by hand: header, FNT name at 0x40, font data at 0x60, LIN name at 0x120,
// line records at 0x140.
Bytes expectedSmallImage(bool binary)
{
    // Section addresses in the header take two bytes, high byte first.
    Bytes h(64, 0);
    h[0] = 0xAB;
    h[2] = 0x86;
    h[3] = 0x07;
    h[4] = 0xB0;
    h[5] = 0x81;
    h[6] = 0xE3;
    h[7] = 0x01;
    h[8] = 0x0A;
    h[9] = 0x00, h[10] = 0x60;  // FNT
    h[11] = 0x01, h[12] = 0x40; // LIN
    // Slots of absent sections hold 0x003F. Slot 25 is left out of the loop because its absent
    // value depends on the container.
    for (size_t at : {13, 15, 17, 19, 21, 23, 27})
        h[at + 1] = 0x3F;
    if (binary)
        h[26] = 0x3F; // no code table: 0 and "?" in a binary image, 0x0000 in Intel HEX
    h[29] = 0xF1;
    h[30] = 1;
    h[31] = 1;
    for (size_t i = 42; i < 58; ++i)
        h[i] = 0x0D;
    h[63] = 0xFF;

    Bytes img = h;
    append(img, "FNT: gKEZO1 - 1.15");
    // The name takes 18 bytes, up to 0x51; FF fills the rest so that the font data starts at 0x60,
    // 32 bytes after its name.
    img.resize(0x60, 0xFF);
    // E0 opens font 0 with length 6: the glyph as 41 01 07 7F, then FF 00. The second FF 00
    // announces the key table.
    Bytes font = {0xE0, 0x00, 0x06, 0x41, 0x01, 0x07, 0x7F, 0xFF, 0x00, 0xFF, 0x00};
    const CodeMap& keys = DefaultKeyTable(PanelFamily::Inner);
    // The key table holds codes 33-175 and 240-255, 143 + 16 bytes; codes 176-239 have no place in
    // an image.
    for (int c = 33; c <= 175; ++c)
        font.push_back(keys[size_t(c)]);
    for (int c = 240; c <= 255; ++c)
        font.push_back(keys[size_t(c)]);
    // With this closing FF the font data is 11 + 159 + 1 = 171 bytes and ends at 0x10A, so the
    // next name starts at 0x120.
    font.push_back(0xFF);
    img.insert(img.end(), font.begin(), font.end());
    img.resize(0x120, 0xFF);
    append(img, "LIN: gKEZO1 - 1.15");
    img.resize(0x140, 0xFF);
    // A line record keeps the last three digits of its key, then the length 2 with the low byte
    // first, unlike the header's addresses, then the data. FF closes the section.
    for (uint8_t b : {uint8_t('0'), uint8_t('0'), uint8_t('1'), uint8_t(0x02), uint8_t(0x00), uint8_t('A'), uint8_t(0x0D), uint8_t(0xFF)})
        img.push_back(b);
    return img;
}

std::string readText(const QString& path)
{
    return test::readFile(path);
}

// The directory is removed with the object, so its paths hold for the length of one test. asker
// keeps its texts from call to call; a test that counts them has to start from an empty list.
struct Env {
    QTemporaryDir dir;
    test::ScriptedAsker asker;
    ProgressHost host;
    QString path(const char* name) const { return dir.filePath(name); }
};

// The editors are tied to the very database that openPanelDatabase fills, so they are made after
// it and before the call. The database is returned even if opening failed, which expectOk false
// allows for.
std::unique_ptr<PanelDatabase> reopen(Env& env, const QString& path, bool binary, bool expectOk = true)
{
    auto db = std::make_unique<PanelDatabase>();
    StandardImportEditors editors(*db, env.asker, env.host);
    const bool ok = openPanelDatabase(*db, path.toStdString(), binary, editors, env.host, env.asker);
    EXPECT_EQ(ok, expectOk);
    return db;
}

} // namespace

TEST(PanelImageWriter, SmallDatabaseExactBytes)
{
    auto db = smallDb();
    Env env;
    ASSERT_TRUE(WritePanelImage(*db, env.path("a.bin").toStdString(), ImageContainer::Binary, env.asker));
    EXPECT_EQ(test::readBytes(env.path("a.bin")), expectedSmallImage(true));

    ASSERT_TRUE(WritePanelImage(*db, env.path("a.hex").toStdString(), ImageContainer::IntelHex, env.asker));
    const std::string hex = readText(env.path("a.hex"));
    // Records: header (2), FNT name, font data (6), LIN name, line data, end.
    std::vector<std::string> l;
    size_t i = 0;
    // Finding no CR LF fails the test, so the loop also proves the line ends, that of the last
    // record included.
    while (i < hex.size()) {
        const size_t e = hex.find("\r\n", i);
        ASSERT_NE(e, std::string::npos);
        l.push_back(hex.substr(i, e - i));
        i = e + 2;
    }
    // Two header records, one for each of the two names, six for the 171 font bytes (5 x 32 + 11),
    // one for the line data and the end record make 12.
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0].substr(0, 9), ":20000000");
    EXPECT_EQ(l[1].substr(0, 9), ":20002000");
    EXPECT_EQ(l[2].substr(0, 9), ":12004000");
    EXPECT_EQ(l[3].substr(0, 9), ":20006000");
    // The rest of the font data: 0x60 + 5 x 32 is 0x100, and 11 bytes are left.
    EXPECT_EQ(l[8].substr(0, 9), ":0B010000");
    EXPECT_EQ(l[9].substr(0, 9), ":12012000");
    // The bytes before the checksum add up to 0x229; D7 brings the low byte of the sum to 0.
    EXPECT_EQ(l[10], ":080140003030310200410DFFD7");
    EXPECT_EQ(l[11], ":00000001FF");
    // Same bytes at the same addresses, the gaps left out.
    const ihex::ParseResult parsed = ihex::parse(hex);
    ASSERT_EQ(parsed.error, ihex::Error::None);
    const ihex::ImageResult placed = ihex::toImage(parsed.records, kImageLimit);
    ASSERT_TRUE(placed.ok());
    const ihex::Image& image = placed.image;
    const Bytes expected = expectedSmallImage(false);
    // Header, font name, font data, line name and line data. The FF padding between them is not
    // sent, so it does not count here.
    EXPECT_EQ(image.bytes.size(), 64u + 18 + 171 + 18 + 8);
    for (const auto& [addr, b] : image.bytes)
        ASSERT_EQ(b, expected[addr]) << addr;
}

TEST(PanelImageWriter, FirmwareOneHeader)
{
    auto db = smallDb();
    db->FwVersion = 1;
    db->CycleDelay = 7;
    db->setIbis(Ibis_aA, true);
    db->setIbis(Ibis_zC, true); // no bit in a 1.xx header
    db->DataVersion = "V\xE1";
    // Format strings and special information are set so that the reopened database can show them
    // left out of a 1.xx read.
    db->FormatStrings.Name = "fmt";
    db->FormatStrings.Strings[1] = "x";
    db->MIM.insert("0001", "M\r");
    for (ImageContainer c : {ImageContainer::IntelHex, ImageContainer::Binary}) {
        const PanelImage img = buildPanelImage(*db, c);
        ASSERT_TRUE(img.ok());
        const ConfigBuffer& h = img.header;
        EXPECT_EQ(h[0], 0xAA);
        EXPECT_EQ(h[3], 0x87); // l, z, x, a
        EXPECT_EQ(h[4], 0x80 | 0x01 | 0x02 | 0x04 | 0x08);
        EXPECT_EQ(h[5], 0xE3);
        // The delay is stored doubled, 7 as 14, and the reopened database below has 7 again.
        EXPECT_EQ(h[29], 14);
        EXPECT_EQ(h[30], 1);
        EXPECT_EQ(h[31], 'V');
        EXPECT_EQ(h[32], 0xA0); // á through the KZ100 table
        // CR ends the version text inside its field.
        EXPECT_EQ(h[33], 0x0D);
        EXPECT_EQ(h[18], 0);
        EXPECT_EQ(h[19], c == ImageContainer::IntelHex ? 0 : 0x3F);
        // Format strings are written first, at 0x60 after their name; a 1.xx header has no slot value for them
        // beyond the address.
        EXPECT_EQ((h[27] << 8 | h[28]), 0x60);
        EXPECT_EQ(h[63], 0xFF);
    }
    Env env;
    ASSERT_TRUE(WritePanelImage(*db, env.path("v1.hex").toStdString(), ImageContainer::IntelHex, env.asker));
    auto back = reopen(env, env.path("v1.hex"), false);
    EXPECT_EQ(back->FwVersion, 1);
    EXPECT_EQ(back->CycleDelay, 7);
    EXPECT_TRUE(back->ibisEnabled(Ibis_aA));
    EXPECT_FALSE(back->ibisEnabled(Ibis_zC)); // left as the new database had it
    EXPECT_EQ(back->DataVersion, "V\xE1");
    EXPECT_TRUE(back->FormatStrings.Name.empty()); // a 1.xx image yields no format strings
    EXPECT_TRUE(back->MIM.empty());                // nor special information
    EXPECT_EQ(back->LINKY, db->LINKY);
}

namespace {

// Many fields get values unlike those of a new database, so that one lost in writing or reading
// makes the round trip fail.
std::unique_ptr<PanelDatabase> richDb()
{
    auto db = std::make_unique<PanelDatabase>();
    db->ResetFonts(true);
    db->PanelType = 2;
    db->FwVersion = 2;
    db->setIbis(Ibis_z, false);
    db->setIbis(Ibis_zC, true);
    db->setIbis(Ibis_xC, true);
    db->TariffDigits = 0xF3;
    db->CycleDelay = 9;
    db->DefaultFont = 2;
    db->DefaultSpacing = 2;
    db->Interval = 25;
    db->DataVersion = "2026-12 test";
    for (int f : {0, 2, 15}) {
        // 32, 175 and 240 are edges of the two code ranges an image can carry; 255, the last edge,
        // is set separately below.
        for (int c : {32, 65, 175, 240}) {
            Glyph& g = db->Fonts[size_t(f)][size_t(c)];
            // The widths differ by font: 3, 5 and 6 column bytes for fonts 0, 2 and 15.
            g.reset(3 + f % 4, 7);
            // c + f reaches at most 240 + 15 = 255 and differs for each pair used here, so a glyph
            // stored under a wrong font or code is noticed.
            g.record()[2] = uint8_t(c + f);
        }
    }
    db->Fonts[2][255].reset(2, 8);
    db->Fonts[2][255].record()[3] = 0x81;
    db->KeyTable[200] = 0; // not carried; stays default anyway
    // Code 250 lies in 240-255, so unlike 200 it travels with the image.
    db->KeyTable[250] = 'q';
    db->CodeTable.Name = "kody.kod";
    for (int i = 0; i < 128; ++i)
        db->CodeTable.Codes[size_t(i)] = uint8_t(255 - i);
    db->FormatStrings.Name = "cas.LA";
    db->FormatStrings.Strings[0] = "%H:%M";
    db->FormatStrings.Strings[7] = "x";
    db->setSupplementaryText(1, "Doplnek");
    // Numbers 2 to 8 stay empty, so the section has a gap and the highest number is 9.
    db->setSupplementaryText(9, "X\x80Y");
    CycleHalf& h = db->cycleHalf(3, 1, 1);
    h = CycleHalf{40, 1, 2, 1, 3, 20, "left"};
    // Step 1 uses the first half and step 2 the second, so unused halves have to be written
    // between used ones.
    db->cycleHalf(3, 2, 2) = CycleHalf{95, 0, 13, 2, 0, 50, "pravy"};
    db->cycleHalf(9, 1, 33) = CycleHalf{135, 9, 14, 4, 4, 255, "0123456789ABCDEF"};
    db->LINKY.insert("0001", "L1\r");
    // The 0x0C in this record makes reading raise the firmware version from 2 to 4.
    db->LINKY.insert("0999", "L999\x0C\r");
    // The text after CR is the destination's equivalent, which does not come back from an image.
    db->CILE.insert("1234", "Cil\rEKVI");
    db->CILE.insert("0005", "C5\r");
    db->ZASTAVKY.insert("0007", "Z7\r");
    db->ZASTAVKY.insert("XXXX", "neznama\r");
    db->ZASTAVKY.insert("0008", ""); // empty data is never written
    db->MIM.insert("0X01", "mim\r");
    return db;
}

} // namespace

TEST(PanelImage, RoundTripHexAndBin)
{
    auto db = richDb();
    Env env;
    for (ImageContainer c : {ImageContainer::IntelHex, ImageContainer::Binary}) {
        const bool binary = c == ImageContainer::Binary;
        const QString path = env.path(binary ? "rich.bin" : "rich.hex");
        ASSERT_TRUE(WritePanelImage(*db, path.toStdString(), c, env.asker));
        auto back = reopen(env, path, binary);
        // An undamaged image raises no message. front() is evaluated when the check fails, and
        // then there is a text to show.
        EXPECT_TRUE(env.asker.texts.empty()) << env.asker.texts.front();
        // The expectation starts as a copy and is changed where reading gives something other than
        // what was put in.
        auto expected = std::make_unique<PanelDatabase>(*db);
        expected->CILE.remove(expected->CILE.find("1234"));
        expected->CILE.insert("1234", "Cil\r"); // equivalents are not taken over
        expected->ZASTAVKY.remove(expected->ZASTAVKY.find("0008"));
        expected->FwVersion = 4; // refined: a record uses 0x0C
        EXPECT_TRUE(sameDatabase(*back, *expected)) << (binary ? "bin" : "hex");
        // The single comparisons name the part that differs when the check of the whole fails.
        EXPECT_EQ(back->Fonts, expected->Fonts);
        EXPECT_EQ(back->Cycles, expected->Cycles);
        EXPECT_EQ(back->ZASTAVKY, expected->ZASTAVKY);
        EXPECT_EQ(back->CILE, expected->CILE);
        EXPECT_EQ(back->KeyTable, expected->KeyTable);
        EXPECT_EQ(back->FormatStrings, expected->FormatStrings);
        EXPECT_EQ(back->SupplementaryTexts, expected->SupplementaryTexts);
        EXPECT_EQ(back->DataVersion, expected->DataVersion);
    }
}

// The font manager reads the font section of our own images, of both header types and both containers.
TEST(PanelImage, FontManagerReadsOurImages)
{
    auto db = richDb();
    for (uint8_t fw : {1, 2})
        for (ImageContainer c : {ImageContainer::IntelHex, ImageContainer::Binary}) {
            db->FwVersion = fw;
            const PanelImage img = buildPanelImage(*db, c);
            ASSERT_TRUE(img.ok());
            // The font address sits at bytes 9-10 of a 2.x header and at 8-9 of a 1.xx one, so the
            // font reader has to go by this type byte.
            EXPECT_EQ(img.header[0], fw == 1 ? kDatabaseType1xx : kDatabaseType2x);
            Bytes file;
            // readImageFonts takes raw file bytes either way; its second argument tells which
            // container they are.
            if (c == ImageContainer::Binary)
                file = panelImageBin(img);
            else
                append(file, panelImageHex(img));
            FontSet fonts;
            const ImageFontResult r =
                readImageFonts(file, c == ImageContainer::Binary, innerImageFontProfile(), fonts);
            EXPECT_EQ(r.status, ImageFontStatus::Ok);
            EXPECT_GT(r.glyphs, 0);
            EXPECT_TRUE(fonts == db->Fonts) << int(fw) << int(c);
        }
}

TEST(PanelImage, PeersAcceptOurIntelHex)
{
    auto db = richDb();
    // The record lists come after the fonts. Behind so large a font section their start would lie
    // past 0xFFFF, more than a two-byte address slot holds.
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops, ItemKind::Mim})
        db->list(k).clear();
    // Enough glyphs to run past the first 64 KB bank.
    for (int f = 0; f < 8; ++f)
        for (int c = 32; c <= 175; ++c) {
            // 8 fonts of 144 glyphs at 3 + 56 bytes make 67968 bytes, above the 65536 of one bank.
            db->Fonts[size_t(f)][size_t(c)].reset(56, 7);
            db->Fonts[size_t(f)][size_t(c)].record()[10] = uint8_t(c);
        }
    Env env;
    const QString path = env.path("big.hex");
    ASSERT_TRUE(WritePanelImage(*db, path.toStdString(), ImageContainer::IntelHex, env.asker))
        << (env.asker.texts.empty() ? "" : env.asker.texts.front());
    const std::string text = readText(path);
    // The bank record: segment 0x1000 moves the base address to 0x10000.
    EXPECT_NE(text.find(":020000021000EC\r\n"), std::string::npos);
    QProcess p;
    // Both output streams are merged so that the message of the exit-code check can show what the
    // program said.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Needs srec_info at this path; if it cannot be started, the wait below fails and the test
    // with it.
    p.start("/usr/bin/srec_info", {path, "-Intel"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    // The binary form carries the same bytes.
    const ihex::ParseResult parsed = ihex::parse(text);
    ASSERT_EQ(parsed.error, ihex::Error::None);
    const ihex::ImageResult placed = ihex::toImage(parsed.records, kImageLimit);
    ASSERT_TRUE(placed.ok());
    // Gaps are filled with FF, the binary writer's padding, so that the two sizes can be compared.
    const Bytes flat = placed.image.flat(0, 0xFF);
    PanelImage img = buildPanelImage(*db, ImageContainer::Binary);
    Bytes bin = panelImageBin(img);
    bin[26] = 0; // code-table slot differs only when there is none; here there is one
    EXPECT_EQ(flat.size(), bin.size());
    auto back = reopen(env, path, false);
    EXPECT_EQ(back->Fonts, db->Fonts);
}

TEST(PanelImageWriter, ErrorsLeaveTheOldFile)
{
    Env env;
    const QString path = env.path("old.hex");
    // Known content plays the earlier image; a refused write has to leave it untouched.
    ASSERT_TRUE(test::writeFile(path, std::string("previous")));

    struct Case {
        const char* what;
        std::function<void(PanelDatabase&)> make;
        // The id that buildPanelImage() reports; the expected text is looked up by it when text is
        // empty.
        int message;
        std::string text; // empty: the message's own text
    };
    const Case cases[] = {
        {"no glyph", [](PanelDatabase& db) { db.ResetFonts(true); }, 436, {}},
        {"section beyond 64 KB",
         [](PanelDatabase& db) {
             // Large line records push the stops section's start past 0xFFFF.
             for (int i = 0; i < 70; ++i)
                 db.LINKY.insert(itemKey(i), std::string(1000, 'a') + "\r");
             // 70 records of 3 + 2 + 1001 bytes take 70420, more than the 65535 a start address
             // can express.
             db.ZASTAVKY.insert("0001", "z\r");
         },
         435, {}},
        {"image beyond 128 KB",
         [](PanelDatabase& db) {
             // 40 records of over 4000 bytes pass 160000, above 128 KB = 131072. They are in one
             // section that starts low, so it is the size and not an address that fails.
             for (int i = 0; i < 40; ++i)
                 db.ZASTAVKY.insert(itemKey(i), std::string(4000, 'a') + "\r");
         },
         433, {}},
        // a key cut to three digits would come back as another record, a record cut would lose its end
        {"destination 1234 with three-digit destinations",
         [](PanelDatabase& db) {
             // Three-digit keys: 0234 fits as 234, while 1234 would be cut to that same 234, so it
             // is the one the message names.
             db.setIbis(Ibis_z, true);
             db.setIbis(Ibis_zC, false);
             db.CILE.insert("0234", "Brno\r");
             db.CILE.insert("1234", "Praha\r");
         },
         439, "Chybné nebo příliš velké číslo!\r[1234]"},
        {"line 1000", [](PanelDatabase& db) { db.LINKY.insert("1000", "L\r"); }, 439,
         "Chybné nebo příliš velké číslo!\r[1000]"},
        {"stop of 70,003 bytes",
         [](PanelDatabase& db) { db.ZASTAVKY.insert("0001", std::string(70002, 'A') + "\r"); }, 443,
         "Záznam 0001 je delší než 65535 bajtů"},
        {"special information of 65,536 bytes",
         [](PanelDatabase& db) { db.MIM.insert("0007", std::string(0xFFFF, 'M') + "\r"); }, 443,
         "Záznam 0007 je delší než 65535 bajtů"},
        {"supplementary text 5 whose CR passes the length word",
         [](PanelDatabase& db) {
             db.PanelType = 1;
             db.FwVersion = 2;
             // 65535 characters would just fit the length word; the CR written after them makes
             // 65536.
             db.setSupplementaryText(5, std::string(0xFFFF, 'D'));
         },
         443, "Záznam 5 je delší než 65535 bajtů"},
    };
    for (const Case& c : cases) {
        // A new database for each case keeps one case's oversized data out of the next.
        auto db = smallDb();
        c.make(*db);
        env.asker.texts.clear();
        for (ImageContainer k : {ImageContainer::IntelHex, ImageContainer::Binary}) {
            EXPECT_FALSE(WritePanelImage(*db, path.toStdString(), k, env.asker)) << c.what;
            EXPECT_EQ(readText(path), "previous") << c.what;
        }
        // One message for each of the two containers.
        ASSERT_EQ(env.asker.texts.size(), 2u) << c.what;
        EXPECT_EQ(env.asker.texts[0], c.text.empty() ? resText(c.message) : c.text) << c.what;
        EXPECT_EQ(env.asker.texts[1], env.asker.texts[0]) << c.what;
        // buildPanelImage() has no asker: it reports through errorId, and showing the text is left
        // to WritePanelImage().
        EXPECT_EQ(buildPanelImage(*db, ImageContainer::Binary).errorId, c.message) << c.what;
    }
    auto db = smallDb();
    env.asker.texts.clear();
    EXPECT_FALSE(WritePanelImage(*db, "/nonexistent-dir/x.hex", ImageContainer::IntelHex, env.asker));
    ASSERT_EQ(env.asker.texts.size(), 1u);
    EXPECT_EQ(env.asker.texts[0], "Odepřen přístup k souboru /nonexistent-dir/x.hex");
}

TEST(PanelImageWriter, CyclesDestinationsAndSlots)
{
    auto db = smallDb();
    db->PanelType = 2;
    // A key below 1000 fits both the three-digit and the four-digit table, so the enabled commands
    // alone decide which is written.
    db->CILE.insert("0123", "c\r");
    // A half of width 0 is neither shown nor written: the cycle has nothing in use.
    db->cycleHalf(0, 1, 1) = CycleHalf{0, 1, 1, 0, 4, 5, "w0"};
    PanelImage img = buildPanelImage(*db, ImageContainer::Binary);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ((img.header[21] << 8 | img.header[22]), 0x3F); // CYK name but no record: slot absent
    EXPECT_NE((img.header[13] << 8 | img.header[14]), 0x3F); // three-digit destinations
    EXPECT_EQ((img.header[15] << 8 | img.header[16]), 0x3F);

    db->setIbis(Ibis_zC, true); // both enabled: four-digit keys, so only the four-digit slot
    img = buildPanelImage(*db, ImageContainer::Binary);
    EXPECT_EQ((img.header[13] << 8 | img.header[14]), 0x3F);
    const uint32_t cil = uint32_t(img.header[15] << 8 | img.header[16]);
    const Bytes bin = panelImageBin(img);
    // Keeps the iterator arithmetic below inside the image.
    ASSERT_GT(bin.size(), cil + 4);
    EXPECT_EQ(std::string(bin.begin() + cil, bin.begin() + cil + 4), "0123");

    // One used half in step 2: steps 1 and 2 written, unused halves as a single 0.
    db->cycleHalf(4, 2, 2) = CycleHalf{30, 0, 1, 2, 3, 7, "id"};
    img = buildPanelImage(*db, ImageContainer::Binary);
    const uint32_t cyk = uint32_t(img.header[21] << 8 | img.header[22]);
    const Bytes b2 = panelImageBin(img);
    // Step 1 has two unused halves and step 2 an unused first one, a 0 byte apiece. The used half
    // follows: 30, 0 and 1, then 7 ahead of the 2 and 3, which share the byte 0x23. The last three
    // bytes are the length of the text and the text id.
    const Bytes body = {0, 0, 0, 30, 0, 1, 7, 0x23, 0xFF, 0, 0, 0, 2, 'i', 'd'};
    // The cycle number, then the body length 15 as a word with the low byte first.
    Bytes rec = {4, uint8_t(body.size()), 0};
    rec.insert(rec.end(), body.begin(), body.end());
    // No later cycle is in use, so the FF that ends the section comes right after this record.
    rec.push_back(0xFF);
    ASSERT_GE(b2.size(), cyk + rec.size());
    EXPECT_EQ(Bytes(b2.begin() + cyk, b2.begin() + cyk + rec.size()), rec);
}

// --- reading damaged files ---

namespace {

// Lines of this text, as the tests below index them: 0 and 1 header, 2 font name, 3-8 font data, 9
// name of the line section, 10 line data, 11 end record.
std::string smallHex()
{
    auto db = smallDb();
    return panelImageHex(buildPanelImage(*db, ImageContainer::IntelHex));
}

// index counts from 0 and must name an existing line. The line's own CR LF stays, so the
// replacement is given without one. hex is taken by value, which leaves the caller's text as it
// was.
std::string replaceLine(std::string hex, size_t index, const std::string& with)
{
    size_t start = 0;
    for (size_t i = 0; i < index; ++i)
        start = hex.find("\r\n", start) + 2;
    const size_t end = hex.find("\r\n", start);
    return hex.replace(start, end - start, with);
}

// Counts like replaceLine() and returns the line without its CR LF, ready to be altered and put
// back.
std::string lineAt(const std::string& hex, size_t index)
{
    size_t start = 0;
    for (size_t i = 0; i < index; ++i)
        start = hex.find("\r\n", start) + 2;
    return hex.substr(start, hex.find("\r\n", start) - start);
}

} // namespace

TEST(PanelImageReader, DamagedInputMessages)
{
    const std::string good = smallHex();
    std::string badType = lineAt(good, 0);
    // Characters 0-8 are the colon, count, address and record type, so 9 and 10 are the first data
    // byte, which is the image's type byte.
    badType.replace(9, 2, "AC");
    // Fix the checksum of the changed line.
    {
        std::string body = badType.substr(0, badType.size() - 2);
        std::string fixed = body;
        uint8_t sum = HexLineSum(fixed);
        // The negated sum makes the line add up to 0 again, so it is the type byte that gets
        // refused and not the line.
        AppendHexByte(fixed, uint8_t(-sum));
        badType = fixed;
    }
    std::string badSum = lineAt(good, 2);
    // Picks a digit that differs from the present one, whatever that is.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    std::string shortLine = lineAt(good, 2);
    // Drops two bytes while the count stays, so the line holds less than it announces.
    shortLine.resize(shortLine.size() - 4);
    std::string badDigit = lineAt(good, 2);
    badDigit[12] = 'G';
    const std::string noEnd = good.substr(0, good.rfind(":00000001FF"));

    // text is the damaged file and message the one text expected for it. In the header-gap case an
    // end record arrives after 32 of the 64 header bytes.
    struct Case {
        const char* what;
        std::string text;
        bool result;
        std::string message;
    } cases[] = {
        {"wrong type byte", replaceLine(good, 0, badType), false, resText(418) + "\r/f.hex"},
        {"gap in the header", replaceLine(good, 1, ":00000001FF"), false, "Chyba v souboru /f.hex"},
        {"bad checksum", replaceLine(good, 2, badSum), false, resText(417) + "\r/f.hex"},
        {"line without colon", replaceLine(good, 2, lineAt(good, 2).substr(1)), false, resText(416) + "\r/f.hex"},
        {"line shorter than its count", replaceLine(good, 2, shortLine), false, resText(416) + "\r/f.hex"},
        {"non-hex digit", replaceLine(good, 2, badDigit), false, resText(416) + "\r/f.hex"},
        {"no end record", noEnd, false, resText(415) + "\r/f.hex"},
        {"empty file", "", false, resText(415) + "\r/f.hex"},
    };
    for (Case& c : cases) {
        auto db = std::make_unique<PanelDatabase>();
        test::ScriptedAsker asker;
        ProgressHost host;
        StandardImportEditors editors(*db, asker, host);
        PanelImageReader reader(*db, editors, host, asker);
        EXPECT_EQ(reader.readImage(c.text, "/f.hex", ImageSection::All, false, false), c.result) << c.what;
        if (asker.texts.size() != 1)
            ADD_FAILURE() << c.what;
        ASSERT_EQ(asker.texts.size(), 1u) << c.what;
        EXPECT_EQ(asker.texts[0], c.message) << c.what;
    }
    // A missing end record after the last section still keeps what was read.
    auto db = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardImportEditors editors(*db, asker, host);
    PanelImageReader reader(*db, editors, host, asker);
    // The result is false, as in the table above, yet the line and the glyph stay: readImage()
    // fills its target directly and does not take back what was read.
    reader.readImage(noEnd, "/f.hex", ImageSection::All, false, false);
    EXPECT_EQ(db->LINKY.count(), 1);
    EXPECT_TRUE(db->Fonts[0][65].defined());

    // A bank record for bank 2 ends the image like an end record.
    const std::string bank2 = replaceLine(good, 9, ":020000022000DC");
    auto db2 = std::make_unique<PanelDatabase>();
    StandardImportEditors editors2(*db2, asker, host);
    PanelImageReader reader2(*db2, editors2, host, asker);
    // The read before left its message in this asker, so it has to be emptied for the check that
    // follows.
    asker.texts.clear();
    EXPECT_TRUE(reader2.readImage(bank2, "/f.hex", ImageSection::All, false, false));
    EXPECT_TRUE(asker.texts.empty());
    // The bank record took the place of the name line just ahead of the line data, so no line
    // record is reached.
    EXPECT_TRUE(db2->LINKY.empty());
}

TEST(PanelImageReader, BlankFilledLineIsADamagedLine)
{
    // a line of blanks only is empty once trimmed: it is reported, its first character is never read
    for (const std::string blanks : {" ", "\t \t"}) {
        auto db = std::make_unique<PanelDatabase>();
        test::ScriptedAsker asker;
        ProgressHost host;
        StandardImportEditors editors(*db, asker, host);
        PanelImageReader reader(*db, editors, host, asker);
        EXPECT_FALSE(reader.readImage(replaceLine(smallHex(), 2, blanks), "/f.hex", ImageSection::All, false, false));
        // One message, the same as for other malformed lines, and none after it.
        EXPECT_EQ(asker.texts, std::vector<std::string>{resText(416) + "\r/f.hex"});
    }
}

TEST(PanelImageReader, DamagedRecordSectionKeepsEarlierRecords)
{
    auto db = smallDb();
    db->LINKY.insert("0002", "B\r");
    db->LINKY.insert("0003", "C\r");
    db->ZASTAVKY.insert("0009", "Z\r");
    Bytes bin = panelImageBin(buildPanelImage(*db, ImageContainer::Binary));
    // Line records start at 0x140: "001" 02 00 'A' 0D, "002" ..., damage the third key.
    const size_t third = 0x140 + 2 * 7;
    // A record is 3 key bytes, 2 length bytes and 2 data bytes, so the third starts at 0x140 + 14
    // = 0x14E. The check makes sure the offset still points at a key.
    ASSERT_EQ(bin[third], '0');
    // Key 003 becomes 0Z3, which is not accepted for a line.
    bin[third + 1] = 'Z';
    auto back = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardImportEditors editors(*back, asker, host);
    PanelImageReader reader(*back, editors, host, asker);
    const std::string bytes(bin.begin(), bin.end());
    // True although a section is damaged: the image as a whole was read through, and the message
    // carries the fault.
    EXPECT_TRUE(reader.readImage(bytes, "/f.bin", ImageSection::All, false, true));
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Chyba v databázi linek\rNačteno pouze po číslo 002\r/f.bin");
    EXPECT_EQ(back->LINKY.count(), 2);
    EXPECT_EQ(back->ZASTAVKY.count(), 1); // reading went on with the next section

    // A record length running past the end of the file: the message names the key before it.
    Bytes cut(bin.begin(), bin.begin() + 0x140 + 7 + 5);
    // The cut leaves five bytes of the second record, its key and length; the length now asks for
    // 80 data bytes that are not there.
    cut[0x140 + 7 + 3] = 0x50; // length 0x50
    auto back2 = std::make_unique<PanelDatabase>();
    StandardImportEditors editors2(*back2, asker, host);
    PanelImageReader reader2(*back2, editors2, host, asker);
    asker.texts.clear();
    EXPECT_TRUE(reader2.readImage(std::string(cut.begin(), cut.end()), "/f.bin", ImageSection::All, false, true));
    // A single message, though the stops address in the header also points past the cut.
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Chyba v databázi linek\rNačteno pouze po číslo 001\r/f.bin");
    EXPECT_EQ(back2->LINKY.count(), 1);
}

TEST(PanelImageReader, DamagedCycleAndSupplementarySectionsAreRefused)
{
    auto db = richDb();
    Bytes bin = panelImageBin(buildPanelImage(*db, ImageContainer::Binary));
    const PanelImage img = buildPanelImage(*db, ImageContainer::Binary);
    const uint32_t cyk = uint32_t(img.header[21] << 8 | img.header[22]);
    const uint32_t dop = uint32_t(img.header[23] << 8 | img.header[24]);
    // richDb() uses cycles 3 and 9, so the section starts with number 3.
    ASSERT_EQ(bin[cyk], 3);
    bin[cyk] = 12;     // cycle number out of range
    ASSERT_EQ(bin[dop], 1);
    bin[dop] = 0;      // supplementary number out of range
    auto back = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardImportEditors editors(*back, asker, host);
    PanelImageReader reader(*back, editors, host, asker);
    EXPECT_TRUE(reader.readImage(std::string(bin.begin(), bin.end()), "/f.bin", ImageSection::All, false, true));
    ASSERT_EQ(asker.texts.size(), 2u);
    // The dots replace the number when the very first record is bad. Cycles are reported before
    // supplementary texts.
    EXPECT_EQ(asker.texts[0], resText(453) + "\rNačteno pouze po číslo ...\r/f.bin");
    EXPECT_EQ(asker.texts[1], resText(452) + "\rNačteno pouze po číslo ...\r/f.bin");
    // These are 0007 and XXXX; the empty 0008 was not written.
    EXPECT_EQ(back->ZASTAVKY.count(), 2); // the later sections were read
    EXPECT_TRUE(back->Fonts[2][255].defined());
}

TEST(PanelImageOpen, DamagedSectionLeavesTheDatabaseAsItWas)
{
    Env env;
    auto source = smallDb();
    source->LINKY.insert("0002", "B\r");
    source->LINKY.insert("0003", "C\r");
    Bytes bin = panelImageBin(buildPanelImage(*source, ImageContainer::Binary));
    bin[0x140 + 2 * 7 + 1] = 'Z'; // the third line's key
    ASSERT_TRUE(test::writeFile(env.path("damaged.bin"), bin));

    auto db = richDb();
    // A full copy taken before the call, since the database being opened into is also the one to
    // be compared.
    const PanelDatabase before = *db;
    StandardImportEditors editors(*db, env.asker, env.host);
    EXPECT_FALSE(openPanelDatabase(*db, env.path("damaged.bin").toStdString(), true, editors, env.host, env.asker));
    // Unlike PanelImageReader alone, which keeps the records ahead of the damage, opening brings
    // the whole earlier content back.
    EXPECT_TRUE(sameDatabase(*db, before));
    ASSERT_EQ(env.asker.texts.size(), 1u);
    EXPECT_EQ(env.asker.texts[0], "Chyba v databázi linek\rNačteno pouze po číslo 002\r" +
                                      env.path("damaged.bin").toStdString());

    // the same file whole replaces everything
    bin[0x140 + 2 * 7 + 1] = '0';
    ASSERT_TRUE(test::writeFile(env.path("whole.bin"), bin));
    EXPECT_TRUE(openPanelDatabase(*db, env.path("whole.bin").toStdString(), true, editors, env.host, env.asker));
    EXPECT_EQ(db->LINKY.entries(), source->LINKY.entries());
    // richDb() had stops and supplementary texts and the source has none: opening replaces the
    // content and does not merge.
    EXPECT_TRUE(db->ZASTAVKY.empty());
    EXPECT_EQ(db->SupplementaryHighest, 0);
}

// --- importing one section ---

TEST(PanelImageReader, ImportStopsWithEachAnswer)
{
    // The source gets stops 0001 to 0004 and the targets below have the first three, so 0004 is
    // new and raises no question.
    auto source = smallDb();
    for (int i : {1, 2, 3})
        source->ZASTAVKY.insert(itemKey(i), "new" + std::to_string(i) + "\r");
    source->ZASTAVKY.insert("0004", "new4\r");
    Env env;
    const QString path = env.path("src.hex");
    ASSERT_TRUE(WritePanelImage(*source, path.toStdString(), ImageContainer::IntelHex, env.asker));

    // replies are used up in order, one for each question asked. An empty string in data means the
    // key is absent afterwards.
    struct Case {
        const char* what;
        std::vector<OverwriteReply> replies;
        size_t questions;
        std::vector<std::string> data; // of keys 1-4 afterwards
    } cases[] = {
        {"overwrite, skip, overwrite", {OverwriteReply::Overwrite, OverwriteReply::Skip, OverwriteReply::Overwrite},
         3, {"new1\r", "old2\r", "new3\r", "new4\r"}},
        {"storno ends the import", {OverwriteReply::Storno}, 1, {"old1\r", "old2\r", "old3\r", ""}},
        {"overwrite all", {OverwriteReply::OverwriteAll}, 1, {"new1\r", "new2\r", "new3\r", "new4\r"}},
        {"skip all", {OverwriteReply::SkipAll}, 1, {"old1\r", "old2\r", "old3\r", "new4\r"}},
        {"skip then storno", {OverwriteReply::Skip, OverwriteReply::Storno}, 2, {"old1\r", "old2\r", "old3\r", ""}},
    };
    for (Case& c : cases) {
        auto db = smallDb();
        for (int i : {1, 2, 3})
            db->ZASTAVKY.insert(itemKey(i), "old" + std::to_string(i) + "\r");
        test::ScriptedAsker asker;
        asker.overwriteReplies.assign(c.replies.begin(), c.replies.end());
        ProgressHost host;
        StandardImportEditors editors(*db, asker, host);
        std::vector<ItemKind> unchecked;
        // Notes the hook's calls; one for the stops is expected in each case, a cancelled import
        // included.
        editors.uncheckAutoformat = [&](ItemKind k) { unchecked.push_back(k); };
        PanelImageReader reader(*db, editors, host, asker);
        // Storno too ends in true: a cancelled import is not a failed one.
        EXPECT_TRUE(reader.ReadPanelImage(path.toStdString(), ImageSection::Stops, true, false)) << c.what;
        EXPECT_EQ(asker.texts.size(), c.questions) << c.what;
        EXPECT_EQ(asker.texts[0], "Zastávka 0001 již existuje! \rPřepsat ji?");
        for (int i = 1; i <= 4; ++i) {
            // find() gives a negative index for a key that is not in the list.
            const int idx = db->ZASTAVKY.find(itemKey(i));
            EXPECT_EQ(idx < 0 ? std::string() : db->ZASTAVKY.data(idx), c.data[size_t(i - 1)]) << c.what << i;
        }
        EXPECT_EQ(unchecked, std::vector<ItemKind>{ItemKind::Stops});
        EXPECT_EQ(db->LINKY.count(), 1) << "other kinds are not touched";
    }

    // Append 0 replaces the list without questions; the answer-for-all flag does not outlive an import.
    auto db = smallDb();
    db->ZASTAVKY.insert("0001", "old\r");
    // A key the source does not have: it goes when the list is replaced, whereas an append would
    // leave it.
    db->ZASTAVKY.insert("0099", "gone\r");
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardImportEditors editors(*db, asker, host);
    PanelImageReader reader(*db, editors, host, asker);
    EXPECT_TRUE(reader.ReadPanelImage(path.toStdString(), ImageSection::Stops, false, false));
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(db->ZASTAVKY.count(), 4);
    // SkipAll answers the next import and Overwrite is left for the one after it.
    asker.overwriteReplies = {OverwriteReply::SkipAll, OverwriteReply::Overwrite};
    EXPECT_TRUE(reader.ReadPanelImage(path.toStdString(), ImageSection::Stops, true, false));
    EXPECT_EQ(asker.texts.size(), 1u);
    EXPECT_TRUE(reader.ReadPanelImage(path.toStdString(), ImageSection::Stops, true, false));
    // All four keys exist by now, so the second append asks four times and the count goes from 1
    // to 5. Had SkipAll lasted beyond its import, it would have stayed at 1.
    EXPECT_EQ(asker.texts.size(), 5u);
}

TEST(PanelImageReader, ImportOtherKinds)
{
    auto source = richDb();
    Env env;
    const QString path = env.path("src.bin");
    ASSERT_TRUE(WritePanelImage(*source, path.toStdString(), ImageContainer::Binary, env.asker));

    auto db = std::make_unique<PanelDatabase>();
    StandardImportEditors editors(*db, env.asker, env.host);
    PanelImageReader reader(*db, editors, env.host, env.asker);
    PanelCodeTable dialogCodes;
    PanelFormatStrings dialogStrings;
    // With append set, the code table goes to this target and the database keeps its own. Without
    // append, the format strings go to the database although a target is given for them.
    reader.dialogCodeTable = &dialogCodes;
    reader.dialogFormatStrings = &dialogStrings;
    const std::string file = path.toStdString();
    EXPECT_TRUE(reader.ReadPanelImage(file, ImageSection::CodeTable, true, true));
    EXPECT_EQ(dialogCodes, source->CodeTable);
    EXPECT_TRUE(db->CodeTable.Name.empty());
    EXPECT_TRUE(reader.ReadPanelImage(file, ImageSection::FormatStrings, false, true));
    EXPECT_EQ(db->FormatStrings, source->FormatStrings);
    EXPECT_TRUE(reader.ReadPanelImage(file, ImageSection::Cycles, false, true));
    EXPECT_EQ(db->Cycles, source->Cycles);
    EXPECT_TRUE(reader.ReadPanelImage(file, ImageSection::Supplementary, false, true));
    EXPECT_EQ(db->SupplementaryTexts, source->SupplementaryTexts);
    EXPECT_EQ(db->SupplementaryHighest, 9);
    EXPECT_TRUE(reader.ReadPanelImage(file, ImageSection::Fonts, false, true));
    EXPECT_EQ(db->Fonts, source->Fonts);
    // The image was made with four-digit destinations enabled, so its destination table is found
    // through this section and not the three-digit one.
    EXPECT_TRUE(reader.ReadPanelImage(file, ImageSection::Destinations4, false, true));
    EXPECT_EQ(db->CILE.count(), 2);
    EXPECT_TRUE(reader.ReadPanelImage(file, ImageSection::Destinations3, false, true));
    EXPECT_EQ(db->CILE.count(), 2) << "no three-digit table in this image: nothing read, nothing emptied";
    EXPECT_TRUE(reader.ReadPanelImage(file, ImageSection::Mim, false, true));
    EXPECT_EQ(db->MIM.count(), 1);
    EXPECT_TRUE(env.asker.texts.empty());
    // A file that is not there gives false and one message, and the list is not emptied
    // beforehand.
    EXPECT_FALSE(reader.ReadPanelImage(env.path("none.bin").toStdString(), ImageSection::Mim, false, true));
    ASSERT_EQ(env.asker.texts.size(), 1u);
    EXPECT_EQ(db->MIM.count(), 1);
}

TEST(PanelImageReader, FirmwareRefinementAndOldFontLayout)
{
    // type is the panel type the record is judged for and fw the version expected after starting
    // from 2.
    struct Case {
        std::string text;
        uint8_t type;
        uint8_t fw;
    } cases[] = {{"a\x1Bl\r", 1, 4}, {"a\x1Bs\r", 1, 3}, {"a\x1Bt\x11\r", 2, 6}, {"a\x1Bt\x11\r", 1, 2},
                 {"a\x1Bp\x1Bt\x11\r", 2, 6}, {"plain\r", 2, 2}};
    for (Case& c : cases) {
        PanelDatabase db;
        // Starting at 2 shows both raising and leaving: ESC l gives 4 and ESC s gives 3 on type 1,
        // while ESC t gives 6 on type 2 and stays at 2 on type 1.
        db.FwVersion = 2;
        db.PanelType = c.type;
        db.MIM.insert("0001", c.text);
        refineFirmware(db);
        EXPECT_EQ(db.FwVersion, c.fw) << c.text;
    }
    // Older per-glyph font records inside an image, then the key table.
    auto db = smallDb();
    Bytes bin = panelImageBin(buildPanelImage(*db, ImageContainer::Binary));
    const size_t fnt = 0x60;
    // Records are code, font byte, N, H and columns: glyph 41 of font 5 with two columns, then
    // glyph 42 of font 1 with none, which here still has its height byte. FF 00 leads into the
    // keys. 12 bytes and 159 keys make 171, the size of the block they replace, so the next
    // section stays in place.
    Bytes old = {0x41, 0xE5, 0x02, 0x07, 0x11, 0x22, 0x42, 0xE1, 0x00, 0x07, 0xFF, 0x00};
    std::copy(old.begin(), old.end(), bin.begin() + fnt);
    for (size_t i = 0; i < 159; ++i)
        bin[fnt + old.size() + i] = uint8_t(i);
    auto back = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardImportEditors editors(*back, asker, host);
    PanelImageReader reader(*back, editors, host, asker);
    EXPECT_TRUE(reader.readImage(std::string(bin.begin(), bin.end()), "/f.bin", ImageSection::Fonts, false, true));
    EXPECT_EQ(back->Fonts[5][0x41].columnBytes(), 2);
    EXPECT_EQ(back->Fonts[5][0x41].columns()[1], 0x22);
    // Keys count up from 0 at code 33, so 34 holds 1 and the last one, at 255, holds 158. A key of
    // 0 replaces the default like other values.
    EXPECT_EQ(back->KeyTable[33], 0);
    EXPECT_EQ(back->KeyTable[34], 1);
    EXPECT_EQ(back->KeyTable[255], 158);
}

TEST(PanelImageReader, SectionAddressesFromTheHeader)
{
    ConfigBuffer h{};
    h[0] = kDatabaseType2x;
    // Ten two-byte slots are first marked absent with 0x003F, so that the addresses set below
    // stand alone.
    for (size_t at = 9; at <= 27; at += 2)
        h[at + 1] = 0x3F;
    h[9] = 0x01, h[10] = 0x00;  // FNT
    h[13] = 0x02, h[14] = 0x00; // CIL, three-digit slot
    h[15] = 0x02, h[16] = 0x00; // and four-digit slot on the same table
    h[25] = 0x03, h[26] = 0x20; // code table data; its name is 32 bytes before
    h[27] = 0x00, h[28] = 0x4F; // "O" also means absent
    const auto a = sectionAddresses(h);
    EXPECT_EQ(a[1], 0x100u);
    // Both destination slots point to 0x200; the table is reported once, as the four-digit one, so
    // it is not read twice.
    EXPECT_EQ(a[3], 0u);
    EXPECT_EQ(a[4], 0x200u);
    // 0x320 less 0x20 gives 0x300, so for the code table the result is the address of the name and
    // not of the data.
    EXPECT_EQ(a[6], 0x300u);
    EXPECT_EQ(a[9], 0u);
    EXPECT_EQ(a[10], 0u);
}

TEST(PanelImageWriter, SmallDatabaseExactBytesFirmwareOne)
{
    auto db = smallDb();
    db->FwVersion = 1;
    Bytes expected = expectedSmallImage(true);
    // The sections lie at the same places under both header types, so the 2.x expectation is
    // reused and bytes 0-62 are rebuilt; byte 63 stays FF.
    std::fill(expected.begin(), expected.begin() + 63, 0);
    // The font and line addresses sit one byte lower than in a 2.x header, at 8-9 and 10-11. Bytes
    // not listed stay 0.
    const std::pair<size_t, uint8_t> header[] = {
        {0, 0xAA}, {2, 0x86}, {3, 0x87}, {4, 0x8E}, {5, 0xE3}, {6, 0x01}, {7, 0x0A}, {8, 0x00}, {9, 0x60},
        {10, 0x01}, {11, 0x40}, {13, 0x3F}, {15, 0x3F}, {19, 0x3F}, {29, 2}, {30, 1}};
    for (const auto& [at, v] : header)
        expected[at] = v;
    // The sixteen bytes of the data version field; with no version set, CR fills them.
    for (size_t i = 31; i < 47; ++i)
        expected[i] = 0x0D;
    EXPECT_EQ(panelImageBin(buildPanelImage(*db, ImageContainer::Binary)), expected);
    const PanelImage hexImage = buildPanelImage(*db, ImageContainer::IntelHex);
    const Bytes hexHeader(hexImage.header.begin(), hexImage.header.end());
    expected[19] = 0; // no code table: 0x0000 in Intel HEX
    EXPECT_EQ(hexHeader, Bytes(expected.begin(), expected.begin() + 64));
}

TEST(PanelImageReader, CutAndFlippedImagesNeverCrash)
{
    auto db = richDb();
    const PanelImage img = buildPanelImage(*db, ImageContainer::Binary);
    const Bytes bin = panelImageBin(img);
    const std::string hex = panelImageHex(buildPanelImage(*db, ImageContainer::IntelHex));
    // A fixed seed makes each run try the same damage, so a failure can be repeated.
    uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short period; the shift leaves them out.
        return seed >> 8;
    };
    // Reads into a new database with answers at hand in case a question comes. The result is
    // ignored, because damaged input may give either.
    auto read = [](const std::string& bytes, bool binary) {
        auto target = std::make_unique<PanelDatabase>();
        test::ScriptedAsker asker;
        asker.overwriteReplies.assign(50, OverwriteReply::Overwrite);
        ProgressHost host;
        StandardImportEditors editors(*target, asker, host);
        PanelImageReader reader(*target, editors, host, asker);
        reader.readImage(bytes, "/f", ImageSection::All, false, binary);
        // The one property checked: no damage may push the highest supplementary number beyond its
        // limit.
        EXPECT_LE(target->SupplementaryHighest, kSupplementaryMax);
    };
    // Each round tries a binary image cut at a random length, one with changed bytes and an Intel
    // HEX text cut short.
    for (int i = 0; i < 150; ++i) {
        const std::string b(bin.begin(), bin.end());
        read(b.substr(0, rnd() % b.size()), true);
        std::string flipped = b;
        // Up to three bytes change, and the offset 64 spares the header, so the damage falls on
        // the sections instead of ending the read at the type byte.
        for (int k = 0; k < 3; ++k)
            flipped[64 + rnd() % (flipped.size() - 64)] = char(rnd());
        read(flipped, true);
        read(hex.substr(0, rnd() % hex.size()), false);
    }
}

// --- keys and records the image cannot hold ---

TEST(PanelImageWriter, FourDigitDestinationsHold1234AndTheLongestRecordGoesWhole)
{
    Env env;
    const QString path = env.path("four.bin");
    auto db = smallDb();
    db->setIbis(Ibis_z, false);
    // With z off and zC on, destinations are written with four digits, so 1234 is accepted here.
    db->setIbis(Ibis_zC, true);
    db->CILE.insert("1234", "Praha\r");
    // 65534 characters and the CR make 65535 bytes, the largest length a two-byte word can hold.
    db->ZASTAVKY.insert("0001", std::string(0xFFFE, 'S') + "\r");
    ASSERT_TRUE(WritePanelImage(*db, path.toStdString(), ImageContainer::Binary, env.asker));
    auto back = reopen(env, path, true);
    EXPECT_EQ(back->CILE.entries(), db->CILE.entries());
    EXPECT_EQ(back->ZASTAVKY.entries(), db->ZASTAVKY.entries());
}

TEST(PanelImageOpen, ARecordItsCRWouldTakePastTheLengthWordLeavesTheDocument)
{
    Env env;
    // 65535 bytes without a CR: the reader would add one
    auto source = smallDb();
    // A good record ahead of the bad one: it must not be left in the document when the next is
    // refused.
    source->ZASTAVKY.insert("0001", "A\r");
    // Writing accepts it, since 65535 bytes still fit the length word; with the CR added in
    // reading it would be 65536.
    source->ZASTAVKY.insert("0002", std::string(0xFFFF, 'S'));
    const QString path = env.path("long.bin");
    ASSERT_TRUE(WritePanelImage(*source, path.toStdString(), ImageContainer::Binary, env.asker));
    auto db = richDb();
    const PanelDatabase before = *db;
    StandardImportEditors editors(*db, env.asker, env.host);
    EXPECT_FALSE(openPanelDatabase(*db, path.toStdString(), true, editors, env.host, env.asker));
    EXPECT_TRUE(sameDatabase(*db, before));
    EXPECT_EQ(env.asker.texts, std::vector<std::string>{"Chyba v databázi zastávek\rZáznam 0002 je delší než "
                                                        "65535 bajtů\r" + path.toStdString()});
}

TEST(PanelImageReader, GlyphsAtCodesThatHoldNoneAreSkippedWithTheFilesName)
{
    auto db = smallDb();
    Bytes bin = panelImageBin(buildPanelImage(*db, ImageContainer::Binary));
    // the font block at 0x60: E0 00 06, then code 65; make it code 200
    ASSERT_EQ(bin[0x63], 65);
    // 200 lies between 175 and 240, where no glyph is held. The record's length is unchanged, so
    // the block around it stays readable.
    bin[0x63] = 200;
    auto back = std::make_unique<PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardImportEditors editors(*back, asker, host);
    PanelImageReader reader(*back, editors, host, asker);
    EXPECT_TRUE(reader.readImage(std::string(bin.begin(), bin.end()), "/f.bin", ImageSection::All, false, true));
    // A skipped glyph is reported but does not count as damage, so the read as a whole succeeds.
    EXPECT_FALSE(reader.damaged());
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Vynechány znaky s kódy řídicích znaků: 200\r/f.bin"});
    EXPECT_FALSE(back->Fonts[0][200].defined());
}
