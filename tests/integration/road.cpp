/*
 * Drives the data module and the stop editor without their windows, and builds or decodes the
 * files that pass between them. Dkezo fills its tables and generates a data set file; Gkezo1
 * imports that file into its panel database and saves the database as Intel HEX. The free
 * functions supply what the tests start from or compare with: a stop record, a ZPF without
 * sections and the bytes of a HEX image.
 */
#include "road.h"

#include "common/core/intelhex.h"
#include "common/core/zpdfile.h"
#include "inner/core/itemfiles.h"
#include "inner/core/panelimage.h"
#include "inner/core/zpdnames.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace road {

Dkezo::Dkezo(const QString& root)
{
    dm.setWorkDir(root + "/#DB#");
    dm.setAsker(&asker);
    dm.setCheckDialog(&check);
    dm.newDatabase();
}

void Dkezo::typeStop(int number, const QString& name)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so the calling test
    // goes on without the record.
    ASSERT_TRUE(dm.TableZast.append());
    dm.TableZast.setValue("Cislo", number);
    dm.TableZast.setValue("Jmeno", name);
    ASSERT_TRUE(dm.TableZast.post());
}

void Dkezo::typeDestination(int number, const QString& name)
{
    ASSERT_TRUE(dm.TableCile.append());
    dm.TableCile.setValue("Cislo", number);
    dm.TableCile.setValue("Jmeno", name);
    ASSERT_TRUE(dm.TableCile.post());
}

void Dkezo::generate(const QString& file, int type)
{
    dm.fileName = file;
    dm.fileType = type;
    dm.runOperation(dkezo::selAll, [&](int s) { dm.generateDatabaseFile(s); });
    EXPECT_FALSE(dm.working);
}

Gkezo1::Gkezo1() : db(std::make_unique<inner::PanelDatabase>())
{
    db->KeyTable = kezo::DefaultKeyTable(kezo::PanelFamily::Inner);
    // only the two autoformat fonts: a small image uploads quickly
    for (const auto& [font, width] : {std::pair{kWideFont, 9}, std::pair{kNarrowFont, 5}})
        for (int c = 32; c < 256; ++c)
            if (inner::isGlyphCode(c))
                db->Fonts[size_t(font)][size_t(c)].reset(width, 7);
    for (auto& row : db->AutoformatTable)
        row = {255, 255, 0};
    // Row 0 is the wide font. Twelve characters take 12 * 9 + 11 = 119 columns there, too many for
    // the stop window's 100 (0 to 99); row 1 needs 12 * 5 + 11 = 71 and fits.
    db->AutoformatTable[0] = {uint8_t(kWideFont), 1, 0};
    db->AutoformatTable[1] = {uint8_t(kNarrowFont), 1, 0};
    db->StopWindow = {0, 7, 0, uint8_t(kStopWindowLast)};
    db->PanelType = 1;
    db->FwVersion = inner::Fw212;
    host = std::make_unique<inner::StandaloneEditorHost>(db->ZASTAVKY, kezo::ItemKind::Stops);
    stops = std::make_unique<inner::StopEditorCore>(*db, *host, asker);
}

bool Gkezo1::importDataSet(const std::string& path, bool append)
{
    return stops->Import(path, inner::FilterDataSet, append);
}

bool Gkezo1::saveHex(const std::string& path)
{
    return inner::WritePanelImage(*db, path, kezo::ImageContainer::IntelHex, asker);
}

std::string stopRecord(int font, int spacing, const std::string& panelText)
{
    // Font 5 with spacing 1 gives the bytes E5 B1 before the text. Starting from a std::string
    // makes each + append a character instead of adding numbers.
    return std::string(1, char(0xE0 + font)) + char(0xB0 + spacing) + panelText + '\r';
}

std::vector<uint8_t> emptyZpf()
{
    ZpfPrefix prefix;
    prefix.config.resize(zpd::kConfigSize);
    for (size_t i = 0; i < prefix.config.size(); ++i)
        prefix.config[i] = uint8_t((i * 7 + 3) % 251);
    // The sum is taken before its two bytes are overwritten, and is stored low byte first.
    const uint16_t sum = computeExportHeaderSum(prefix.config);
    prefix.config[zpd::kCheckWordPos] = uint8_t(sum);
    prefix.config[zpd::kCheckWordPos + 1] = uint8_t(sum >> 8);
    return DataSetBuilder::zpf(prefix).finish();
}

std::vector<uint8_t> hexImageBytes(const std::string& hexText)
{
    const ihex::ParseResult parsed = ihex::parse(hexText);
    // A file without its end record counts as invalid, so a HEX file cut short gives an empty
    // result even if its remaining records parse.
    if (parsed.error != ihex::Error::None || !parsed.sawEnd)
        return {};
    const ihex::ImageResult placed = ihex::toImage(parsed.records, 0x20000);
    return placed.ok() ? placed.image.flat(0, 0xFF) : std::vector<uint8_t>{};
}

} // namespace road
