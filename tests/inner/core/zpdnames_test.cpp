/*
 * Builds small ZPD and ZPF database exports in memory and checks what importing their stop names
 * does to the ZASTAVKY list. Both kinds of file carry the same stops section, so one builder
 * writes the section and two others wrap it in a header that holds its offset. The tests hand the
 * bytes to importDataSetBytes, or write them to a temporary file for ImportDatabaseExport, then
 * compare the list and the questions the scripted asker recorded. A test that runs several imports
 * clears the state its next check depends on.
 */
#include "inner/core/zpdnames.h"

#include "common/core/bytes.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

std::string str(const ByteWriter& w) { return std::string(w.data().begin(), w.data().end()); }

struct Entry {
    int number;
    std::vector<std::pair<int, std::string>> lines; // kind byte, text without CR
};

// An entry is its number, the byte length of its body and the body itself; the number 0xFFFF ends
// the section. An empty name still has a body of two bytes, the kind and the CR.
std::string section(const std::vector<Entry>& entries)
{
    ByteWriter w;
    for (const auto& e : entries) {
        std::string body;
        for (const auto& [kind, text] : e.lines)
            body += char(kind) + text + '\r';
        w.u16le(uint16_t(e.number));
        w.u16le(uint16_t(body.size()));
        w.bytes(body);
    }
    w.u16le(0xFFFF);
    return str(w);
}

// A ZPD: 128-byte header, validity code "V1", then the stops section.
std::string zpdFile(const std::string& stops, bool withSection = true)
{
    ByteWriter w;
    w.bytes("DTAKZ100");
    w.fill(120, 0);
    w.u8(2);
    w.bytes("V1");
    // The section starts at 128 + 1 + 2 = 131, counted from the start of the file. Offset 72 holds
    // that value; left at 0 it means there is no section, even though the bytes are still
    // appended.
    const size_t at = w.size();
    if (withSection)
        w.putU32leAt(72, uint32_t(at));
    w.putU32leAt(68, 0);
    w.data()[28] = 0x07; // another code table named in the header: still decoded through the KZ100 table
    w.bytes(stops);
    return str(w);
}

std::string config(uint32_t stopsOffset)
{
    ByteWriter c;
    c.fill(kZpfConfigSize, 0);
    c.putU32leAt(212, stopsOffset);
    c.data()[10] = 0x34;
    uint32_t sum = 0x55;
    // The 127 words before the check word are summed low byte first, starting from 0x55, and the
    // check word brings the total to a multiple of 65536. With a section offset of 4100 (0x1004)
    // the sum is 0x55 + 0x34 + 0x1004 = 0x108D, so the check word is 0xEF73. The outer remainder
    // turns 65536 into 0 when the sum is already a multiple.
    for (size_t i = 0; i < 254; i += 2)
        sum += c.data()[i] | (c.data()[i + 1] << 8);
    c.putU16leAt(254, uint16_t((65536 - sum % 65536) % 65536));
    return str(c);
}

// A ZPF: magic, length, configuration part, four bytes, then the stops section.
std::string zpfFile(const std::string& stops, bool withSection = true)
{
    ByteWriter w;
    w.u32le(kZpfMagic);
    w.u16le(4096);
    const uint32_t sectionAt = 4 + 2 + 4096 + 4;
    // The stored offset counts from the start of the configuration part, after the magic and the
    // length: 4106 - 6 = 4100.
    w.bytes(config(withSection ? sectionAt - 6 : 0));
    w.u32le(0);
    w.bytes(stops);
    return str(w);
}

std::unique_ptr<PanelDatabase> makeDb()
{
    auto db = std::make_unique<PanelDatabase>();
    db->KeyTable = DefaultKeyTable(PanelFamily::Inner);
    for (int f = 0; f < kFontCount; ++f)
        for (int c = 32; c < 256; ++c)
            db->Fonts[size_t(f)][size_t(c)].reset(1, 7);
    for (auto& r : db->AutoformatTable)
        r = {255, 255, 0};
    db->AutoformatTable[0] = {2, 1, 0};
    return db;
}

struct DataSet : testing::Test {
    std::unique_ptr<PanelDatabase> db = makeDb();
    test::ScriptedAsker asker;
    ProgressHost host;
    // The importer is built from the database, the asker and the host, so these must be declared
    // before it.
    ItemImporter importer{*db, EditorKind::stops(), asker, host};
    QTemporaryDir dir;

    std::string text(int index)
    {
        std::string t = db->ZASTAVKY.data(index);
        return t.substr(2, t.size() - 3); // without font, spacing and CR
    }
};

// The numbers run 5, 0, 7, while the list comes out as 0000, 0005, 0007. The entries cover a line
// of another kind before the name, an empty name, and no name line at all.
const std::vector<Entry> kStops = {
    {5, {{0x81, "other data"}, {0x80, "Hlavni nadrazi u mostu"}}},
    {0, {{0x80, ""}}},
    {7, {{0x82, "no name here"}}},
};

} // namespace

TEST_F(DataSet, ZpdNamesImportAsStopTexts)
{
    const QString path = dir.path() + "/data.zpd";
    ASSERT_TRUE(test::writeFile(path, zpdFile(section(kStops))));
    // This stop is gone after the import, because a load with the add flag false empties the list
    // first.
    db->ZASTAVKY.insert("0099", "old\r");
    ASSERT_TRUE(ImportDatabaseExport(path.toStdString(), DataSetNames::Stops, false, importer));
    ASSERT_EQ(db->ZASTAVKY.count(), 3);
    EXPECT_EQ(db->ZASTAVKY.key(0), "0000");
    // An empty name is stored as a single space after the font and spacing bytes.
    EXPECT_EQ(db->ZASTAVKY.entry(0), "0000  " + std::string("\xE2\xB1 \r"));
    EXPECT_EQ(db->ZASTAVKY.key(1), "0005");
    // The name of 22 characters is cut to its first 12.
    EXPECT_EQ(text(1), "Hlavni nadra");
    EXPECT_EQ(db->ZASTAVKY.entry(2), "0007  \r"); // no name line: the record CR alone
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(DataSet, ZpfNamesImportAndAddAsks)
{
    const QString path = dir.path() + "/data.ZPF";
    ASSERT_TRUE(test::writeFile(path, zpfFile(section(kStops))));
    db->ZASTAVKY.insert("0005", "old\r");
    ASSERT_TRUE(ImportDatabaseExport(path.toStdString(), DataSetNames::Stops, true, importer));
    EXPECT_EQ(db->ZASTAVKY.count(), 3);
    // No reply is scripted here and the overwrite goes ahead: 0005 takes the new name, and the
    // count is 3 because the old stop is replaced.
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Zastávka 0005 již existuje! \rPřepsat ji?"}));
    EXPECT_EQ(text(1), "Hlavni nadra");
}

TEST_F(DataSet, NamesAreDecodedThroughTheDeviceTable)
{
    const uint8_t ch = 0xE8; // "č" in Windows-1250
    const uint8_t code = db->TbkTable.encode(ch);
    ASSERT_NE(code, DeviceCodeTable::kNoCode);
    int unused = 0x80;
    // Finds the first code from 0x80 up that the table leaves unmapped, for which decode gives 0.
    while (unused < 256 && db->TbkTable.decode(uint8_t(unused), 0) != 0)
        ++unused;
    ASSERT_LT(unused, 256);
    const std::string name = std::string("a") + char(code) + char(unused);
    ASSERT_TRUE(importDataSetBytes(zpdFile(section({{1, {{0x80, name}}}})), false, DataSetNames::Stops, false, importer));
    // The mapped code arrives as the panel's own code for the letter, and the unmapped one becomes
    // the letter d.
    EXPECT_EQ(text(0), std::string("a") + char(db->AnsiToPanelCode(ch)) + "d");
}

TEST_F(DataSet, WrongFormatsLeaveTheListUntouched)
{
    db->ZASTAVKY.insert("0001", "keep\r");
    std::string badMagic = zpfFile(section(kStops));
    badMagic[0] = 0x55;
    std::string badCheck = zpfFile(section(kStops));
    // Byte 20 of the configuration part, after 6 bytes of magic and length, was 0; setting it
    // makes the word sum 1 too large while the check word stays the same.
    badCheck[6 + 20] = 1;
    std::string badSignature = zpdFile(section(kStops));
    badSignature[0] = 'X';
    for (const auto& [bytes, isZpf] : {std::pair{badMagic, true}, {badCheck, true}, {badSignature, false}}) {
        asker.texts.clear();
        EXPECT_FALSE(importDataSetBytes(bytes, isZpf, DataSetNames::Stops, false, importer));
        EXPECT_EQ(asker.texts, (std::vector<std::string>{"Chybný formát souboru"}));
        EXPECT_EQ(db->ZASTAVKY.count(), 1);
    }
    // read from a file, the message names it
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/bad.zpd").toStdString();
    ASSERT_TRUE(test::writeFile(QString::fromStdString(file), badSignature));
    asker.texts.clear();
    EXPECT_FALSE(ImportDatabaseExport(file, DataSetNames::Stops, false, importer));
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Chybný formát souboru\r" + file}));
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
}

TEST_F(DataSet, CheckWord)
{
    std::string c(256, '\0');
    c[0] = char(0xAB); // 0x55 + 0xAB = 0x100; word 127 evens it out
    c[254] = char(0x00);
    // The last word is 0xFF00, low byte first, and 0x100 + 0xFF00 = 0x10000, which is 0 in 16
    // bits.
    c[255] = char(0xFF);
    EXPECT_TRUE(CheckExportHeaderSum(c));
    std::string zero(256, '\0');
    zero[0] = char(0xAB);
    zero[1] = char(0xFF); // 0x55 + 0xFFAB = 0x10000: passes with a check word of 0
    EXPECT_TRUE(CheckExportHeaderSum(zero));
    zero[2] = 1;
    EXPECT_FALSE(CheckExportHeaderSum(zero));
}

TEST_F(DataSet, NoSectionStillEmptiesForLoad)
{
    db->ZASTAVKY.insert("0001", "x\r");
    EXPECT_TRUE(importDataSetBytes(zpfFile(section({}), false), true, DataSetNames::Stops, false, importer));
    EXPECT_EQ(db->ZASTAVKY.count(), 0);
    db->ZASTAVKY.insert("0001", "x\r");
    EXPECT_TRUE(importDataSetBytes(zpdFile(section({}), false), false, DataSetNames::Stops, false, importer));
    EXPECT_EQ(db->ZASTAVKY.count(), 0);
    // a ZPF that ends right after its configuration part imports nothing and empties nothing
    db->ZASTAVKY.insert("0001", "x\r");
    const std::string full = zpfFile("", false);
    // The cut leaves 4102 bytes, so even the four bytes after the configuration part are gone. The
    // import still returns true, but it does not reach the step that empties the list.
    EXPECT_TRUE(importDataSetBytes(full.substr(0, 6 + 4096), true, DataSetNames::Stops, false, importer));
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
}

TEST_F(DataSet, NumbersAbove9999AreRefusedWithTheQuestion)
{
    const std::string bytes = zpdFile(section({{12000, {{0x80, "Big"}}}, {3, {{0x80, "Ok"}}}}));
    EXPECT_TRUE(importDataSetBytes(bytes, false, DataSetNames::Stops, false, importer));
    // A key has four digits, so 12000 cannot be stored. Going on skips that entry and still stores
    // 3; answering No below ends the import before 3 is read, yet the call returns true.
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Chybné nebo příliš velké číslo!\r[12000]\rPřesto pokračovat?"}));
    ASSERT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_EQ(db->ZASTAVKY.key(0), "0003");
    db->ZASTAVKY.clear();
    asker.replies = {Reply::No};
    EXPECT_TRUE(importDataSetBytes(bytes, false, DataSetNames::Stops, false, importer));
    EXPECT_EQ(db->ZASTAVKY.count(), 0);
}

TEST_F(DataSet, DamagedSectionsKeepWhatWasStored)
{
    std::string cut = zpdFile(section(kStops));
    // This removes the end marker and the last 4 of the 14 body bytes of entry 7. Entries 5 and 0
    // were already stored and stay.
    cut.resize(cut.size() - 6); // inside the last entry
    EXPECT_FALSE(importDataSetBytes(cut, false, DataSetNames::Stops, false, importer));
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Čtení za koncem souboru"}));
    EXPECT_EQ(db->ZASTAVKY.count(), 2);

    // a name line without its CR ends at the entry's length
    ByteWriter w;
    w.u16le(4);
    w.u16le(4);
    // The literal is split because the letters A, b and c are hex digits and would otherwise be
    // read as part of the escape.
    w.bytes(std::string("\x80" "Abc"));
    w.u16le(0xFFFF);
    db->ZASTAVKY.clear();
    EXPECT_TRUE(importDataSetBytes(zpdFile(str(w)), false, DataSetNames::Stops, false, importer));
    EXPECT_EQ(text(0), "Abc");

    // an offset beyond the file
    std::string far = zpdFile("", false);
    // Low byte first, the offset becomes 0xFFF0 = 65520, far past the 131 bytes of the file.
    far[72] = char(0xF0);
    far[73] = char(0xFF);
    asker.texts.clear();
    EXPECT_FALSE(importDataSetBytes(far, false, DataSetNames::Stops, false, importer));
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Čtení za koncem souboru"}));

    asker.texts.clear();
    EXPECT_FALSE(ImportDatabaseExport((dir.path() + "/none.zpd").toStdString(), DataSetNames::Stops, false, importer));
    EXPECT_EQ(asker.texts.size(), 1u);
}
