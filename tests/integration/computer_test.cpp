// The other end of the road: the ZPD dKEZO writes from its stops goes through KZLoader's data load into a
// simulated on-board computer's flash and shows in its database list.
#include "road.h"

#include "common/core/zpdfile.h"
#include "loader/core/flashload.h"
#include "loader/core/rig.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

using namespace kezo;
using namespace road;
namespace ld = kezo::loader;

namespace {

class DatabaseChoices : public ld::Choices {
public:
    std::deque<int> replies; // 1: from the start of the data area, 2: after the last database
    std::vector<std::vector<ld::DatabaseEntry>> offered;
    int chooseDatabase(std::string_view, const std::vector<ld::DatabaseEntry>& entries, bool) override
    {
        offered.push_back(entries);
        if (replies.empty())
            return 0;
        const int r = replies.front();
        replies.pop_front();
        return r;
    }
    bool chooseRestart(std::string_view, int&) override { return false; }
};

struct Computer {
    std::unique_ptr<ld::test::Rig> rig = std::make_unique<ld::test::Rig>();
    DatabaseChoices choices;
    ld::FlashLoader loader{rig->link, choices};

    // A KZ 100 whose program bytes 2-3 give its flash class, identified on the line.
    Computer(uint8_t b2, uint8_t b3)
    {
        rig->line.setLocal(ld::sim::LocalModel::Kz100);
        rig->line.localFlash[2] = b2;
        rig->line.localFlash[3] = b3;
        rig->line.localEraseMs = 20;
        rig->identify();
        rig->tables.Periferie[16].Zarizeni.Druh = kzloader::KindComputer;
    }
    // Where the flash (from 0x100000) holds `bytes`; the first differing offset into them otherwise.
    std::string differenceAt(const std::vector<uint8_t>& bytes, uint32_t address)
    {
        auto lock = rig->line.lock();
        const std::vector<uint8_t>& flash = rig->line.localFlash;
        const size_t at = address - 0x100000;
        if (flash.size() < at + bytes.size())
            return "beyond the flash";
        for (size_t i = 0; i < bytes.size(); ++i)
            if (flash[at + i] != bytes[i])
                return "first difference at " + std::to_string(i);
        return {};
    }
};

struct ComputerRoad : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Dkezo> dkezo;

    void SetUp() override
    {
        ld::test::ensureCoreApp();
        ASSERT_TRUE(dir.isValid());
        dkezo = std::make_unique<Dkezo>(dir.path());
        if (!dkezo->dm.dataSetFileAvailable())
            GTEST_SKIP() << "dKEZO's data module cannot write a data set file yet";
    }
    // dKEZO's File > Save as a ZPD under its data version; the file's bytes.
    std::vector<uint8_t> zpd(const char* name, const QString& version)
    {
        dkezo->dm.dataVersion = version;
        const QString file = dir.filePath(name);
        dkezo->generate(file, 3);
        return test::readBytes(file);
    }
    // The length the on-board computer chains by: the ZPD's end value, from byte 64 to its end mark.
    static uint32_t endValue(const std::vector<uint8_t>& z)
    {
        return uint32_t(z[64] | z[65] << 8 | z[66] << 16 | uint32_t(z[67]) << 24);
    }
};

// The data area starts 64 KB above the flash base the computer's program announces; the ZPD lands there byte
// for byte and the list names it by its data version and sees the free end mark after it.
TEST_F(ComputerRoad, ZpdFromDkezoLandsAtTheDataAreaOfEachFlashClass)
{
    dkezo->typeDestination(5, QString::fromUtf8("Sídliště"));
    dkezo->typeStop(42, QString::fromUtf8("Náměstí Míru"));
    dkezo->typeStop(7, "Depo");
    const std::vector<uint8_t> file = zpd("linky.zpd", "LINKY 2026");
    ASSERT_GT(file.size(), zpd::kZpdHeaderSize);
    ASSERT_EQ(std::string(file.begin(), file.begin() + 8), "DTAKZ100");
    // its end mark: the computer finds the free space after the last database by it
    ASSERT_EQ(endValue(file) + 64 + 4, file.size());
    ASSERT_TRUE(std::all_of(file.end() - 4, file.end(), [](uint8_t b) { return b == 0xFF; }));

    struct Case {
        const char* name;
        uint8_t b2, b3;
        uint32_t base;
    };
    for (const Case& c : {Case{"class 2", 0x02, 0xFE, 0x120000}, Case{"class 3", 0x03, 0xFD, 0x130000},
                          Case{"bytes without a class", 0x02, 0x02, 0x110000}}) {
        SCOPED_TRACE(c.name);
        Computer k(c.b2, c.b3);
        uint32_t base = 0;
        ASSERT_EQ(k.loader.getFlashBase(base), ld::code::Ok);
        EXPECT_EQ(base, c.base);

        k.choices.replies = {1};
        ASSERT_EQ(k.loader.loadFileIntoPanel(16, dir.filePath("linky.zpd"), ld::DataFile), ld::code::Ok);
        EXPECT_TRUE(k.rig->prompts.shown.empty()) << k.rig->prompts.shown.front().text;
        ASSERT_EQ(k.choices.offered.size(), 1u);
        EXPECT_TRUE(k.choices.offered[0].empty());
        EXPECT_EQ(k.differenceAt(file, c.base + 0x10000), "");

        ASSERT_EQ(k.loader.listFlashDatabases(), ld::code::Ok);
        ASSERT_EQ(k.loader.databases().size(), 1u);
        EXPECT_EQ(k.loader.databases()[0].name, "LINKY 2026");
        EXPECT_EQ(k.loader.databases()[0].address, c.base + 0x10000);
        EXPECT_EQ(k.loader.databases()[0].length, endValue(file));
        EXPECT_TRUE(k.loader.appendEnabled());
    }
}

// A second data set appended after the first takes the place of its end mark: both stay whole and the list
// walks from one to the other; a fresh load from the start then leaves only the new one.
TEST_F(ComputerRoad, SecondZpdAppendedAfterTheFirstIsListedToo)
{
    dkezo->typeStop(7, "Depo");
    const std::vector<uint8_t> first = zpd("a.zpd", "LINKY");
    dkezo->typeStop(42, QString::fromUtf8("Náměstí Míru"));
    dkezo->typeStop(9999, "Vozovna");
    const std::vector<uint8_t> second = zpd("b.zpd", "TRAMVAJE 12345678901"); // the full twenty characters
    ASSERT_GT(second.size(), first.size());

    Computer k(0x02, 0xFE);
    const uint32_t start = 0x130000;
    k.choices.replies = {1, 2};
    ASSERT_EQ(k.loader.loadFileIntoPanel(16, dir.filePath("a.zpd"), ld::DataFile), ld::code::Ok);
    ASSERT_EQ(k.loader.loadFileIntoPanel(16, dir.filePath("b.zpd"), ld::DataFile), ld::code::Ok);
    EXPECT_TRUE(k.rig->prompts.shown.empty()) << k.rig->prompts.shown.front().text;
    ASSERT_EQ(k.choices.offered.size(), 2u);
    ASSERT_EQ(k.choices.offered[1].size(), 1u);
    EXPECT_EQ(k.choices.offered[1][0].name, "LINKY");

    const uint32_t next = start + endValue(first) + 64;
    EXPECT_EQ(next, start + first.size() - 4);
    EXPECT_EQ(k.differenceAt(std::vector<uint8_t>(first.begin(), first.end() - 4), start), "");
    EXPECT_EQ(k.differenceAt(second, next), "");

    ASSERT_EQ(k.loader.listFlashDatabases(), ld::code::Ok);
    ASSERT_EQ(k.loader.databases().size(), 2u);
    EXPECT_EQ(k.loader.databases()[0].address, start);
    EXPECT_EQ(k.loader.databases()[1].name, "TRAMVAJE 12345678901");
    EXPECT_EQ(k.loader.databases()[1].address, next);
    EXPECT_EQ(k.loader.databases()[1].length, endValue(second));
    EXPECT_TRUE(k.loader.appendEnabled());

    // Loading the first again from the start erases what followed it: the list ends after it.
    k.choices.replies = {1};
    ASSERT_EQ(k.loader.loadFileIntoPanel(16, dir.filePath("a.zpd"), ld::DataFile), ld::code::Ok);
    EXPECT_EQ(k.differenceAt(first, start), "");
    ASSERT_EQ(k.loader.listFlashDatabases(), ld::code::Ok);
    ASSERT_EQ(k.loader.databases().size(), 1u);
    EXPECT_EQ(k.loader.databases()[0].name, "LINKY");
    EXPECT_TRUE(k.loader.appendEnabled());
}

} // namespace
