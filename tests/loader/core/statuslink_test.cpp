// The status and stored-files reads against simulated panels: where the header and the names are read.
#include "loader/core/statuslink.h"
#include "rig.h"

#include <QThread>
#include <gtest/gtest.h>

#include <cstring>

using namespace kezo::loader;
using namespace kezo::loader::test;

namespace {

struct StatusRead : ::testing::Test {
    Rig rig;
    DeviceStatusLink status{rig.link};
    sim::Panel* panel = nullptr;

    void setUpPanel(int address, uint8_t druh, const char* typ, int speed = 19200)
    {
        panel = &rig.line.addPanel(address, druh, speed);
        panel->setHeader("PANEL KZ 210 V3.1", 0xAB);
        auto& z = rig.tables.Periferie[size_t(address)].Zarizeni;
        z.Druh = druh;
        z.Typ = typ;
        z.Rychlost = int16_t(speed);
        rig.tables.Periferie[size_t(address)].Pritomen = 1;
    }
    // An image of `size` bytes with the type byte, table pointers (position, pointer) and a name 32 bytes before
    // each pointer.
    static std::vector<uint8_t> image(uint8_t type, std::initializer_list<std::pair<int, int>> tables)
    {
        std::vector<uint8_t> img(0x400, 0xFF);
        img[0] = type;
        for (auto [pos, ptr] : tables) {
            img[size_t(pos)] = uint8_t(ptr >> 8);
            img[size_t(pos + 1)] = uint8_t(ptr);
            const std::string name = "tab" + std::to_string(pos) + ".hex";
            std::memcpy(img.data() + ptr - 32, name.data(), name.size());
        }
        return img;
    }
    std::string rows(const std::vector<StoredFileRow>& r)
    {
        std::string s;
        for (const auto& row : r)
            s += row.caption + row.name + " ";
        return s;
    }
};

} // namespace

TEST_F(StatusRead, Kz170PointersBeyondEightyComeWithOneMoreBlock)
{
    setUpPanel(2, kzloader::KindKz170, "KZ 170");
    panel->putImage(image(99, {{64, 0x100}, {68, 0x140}, {72, 0x180}, {76, 0x1C0}, {80, 0x200}, {84, 0x240},
                               {88, 0x280}, {92, 0x2C0}}),
                    true);
    rig.identify();
    ASSERT_EQ(status.readPanelHeader(2, 1, true), code::Ok);
    const StatusHeader h = status.header();
    EXPECT_EQ(h[kHeaderStart], 99);
    EXPECT_EQ(h[kHeaderStart + 92], 0x02);
    EXPECT_EQ(h[kHeaderStart + 93], 0xC0);
    EXPECT_EQ(rows(readStoredFiles(status, 2, kzloader::KindKz170, 1)),
              "Fonty:tab64.hex Linky:tab72.hex Cíle:tab76.hex Zastávky:tab80.hex Trasy:tab88.hex "
              "Doplňkové texty:tab84.hex Formát. stringy pro lA:tab92.hex Překódovací tab.:tab68.hex ");
    status.closePanel(2);
    EXPECT_TRUE(rig.prompts.shown.empty());
}

// A flash panel keeps its data in the upper flash half: its names are read there too, and a name that does not
// arrive shows "---" while the following ones are still read.
TEST_F(StatusRead, FlashPanelNamesLieBesideItsHeader)
{
    setUpPanel(5, kzloader::KindFlash19200, "KZ 211");
    panel->putImage(image(86, {{21, 0x100}, {23, 0x140}, {25, 0x20}, {27, 0x003F}, {29, 0x180}, {55, 0x1C0}}),
                    true, 0x20000);
    rig.identify();
    ASSERT_EQ(status.readPanelHeader(5, 1, true), code::Ok);
    EXPECT_EQ(rows(readStoredFiles(status, 5, kzloader::KindFlash19200, 1)),
              "Fonty:tab21.hex Linky:tab23.hex Cíle:--- Spec.linky:--- Překódovací tab.:tab29.hex "
              "Texty 2.řádku:tab55.hex Tab.pro autoformát cílů:--- Tab.pro autoformát 2.řádku:--- "
              "Tab.stringů povelu aL:--- ");
    rig.line.injectAnswer(sim::Fault::Corrupt, 5); // the answer and its four repeats
    EXPECT_EQ(rows(readStoredFiles(status, 5, kzloader::KindFlash19200, 1)).substr(0, 36),
              "Fonty:--- Linky:tab23.hex Cíle:--- ");
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Chyba komunikace s panelem s adresou $5"});
    status.closePanel(5);
}

// The header of a page is read block by block, each block once: the FLASH page and the KZ 170's memory have no
// second place to look for a program header.
TEST_F(StatusRead, EveryHeaderBlockIsAskedForOnce)
{
    struct Case {
        uint8_t kind;
        const char* typ;
        int page;
        uint8_t command;   // the panel's read command
        uint32_t first;    // address of the first block
        int blocks;
    };
    const Case cases[] = {
        {kzloader::KindFlash19200, "KZ 211", 1, 0x06, 0x020000, 5},
        {kzloader::KindPanel19200, "KZ 110", 1, 0x06, 0x000000, 5},
        {kzloader::KindKz170, "KZ 170", 0, 0x08, 0x9D80, 6},
    };
    rig.line.setLocal(sim::LocalModel::Kz100);
    int address = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typ);
        setUpPanel(address, c.kind, c.typ);
        if (c.page == 1)
            panel->putImage(image(86, {}), true, c.first);
        else
            panel->ram[c.first] = 99;
        rig.identify();
        status.forgetSession();
        ASSERT_EQ(status.readPanelHeader(address, c.page, true), code::Ok);
        std::vector<uint32_t> reads;
        {
            auto lock = rig.line.lock();
            for (const auto& cmd : panel->commands)
                if (!cmd.empty() && cmd[0] == c.command)
                    reads.push_back(c.command == 0x06 ? uint32_t(cmd[1] | cmd[2] << 8 | cmd[3] << 16)
                                                      : uint32_t(cmd[1] | cmd[2] << 8));
        }
        std::vector<uint32_t> expected;
        for (int b = 0; b < c.blocks; ++b)
            expected.push_back(c.first + uint32_t(16 * b));
        EXPECT_EQ(reads, expected);
        EXPECT_EQ(status.header()[kHeaderStart], c.kind == kzloader::KindKz170 ? 99 : 86);
        status.closePanel(address);
        ++address;
    }
    EXPECT_TRUE(rig.prompts.shown.empty());
}

// An announcer that does not answer the header read is reported: on the serial cable by its model, at a bus
// address as a panel there is; a read that closes silently (the device search) stays silent.
TEST(StatusAnnouncer, AReadItDoesNotAnswerIsReported)
{
    enum class Way { Silent, Refused, Damaged };
    struct Case {
        const char* what;
        bool local;
        int page;
        Way way;
        bool closeFlag;
        std::vector<std::string> messages;
    };
    const std::string noAnswer = "Panel s adresou $3 neodpovídá\r\nPřed další činností a) vypni a zapni napájení\r\n"
                                 "                    b) zkontroluj spojení s panelem";
    const Case cases[] = {
        {"local, silent", true, 0, Way::Silent, true, {"Chyba komunikace s KZ 200"}},
        {"local, refused", true, 1, Way::Refused, true, {"Chyba komunikace s KZ 200"}},
        {"local, second answer damaged", true, 1, Way::Damaged, true, {"Chyba komunikace s KZ 200"}},
        {"on the bus", false, 0, Way::Refused, true, {noAnswer}},
        {"during the search", true, 0, Way::Refused, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        DeviceStatusLink status{rig.link};
        // Behind a KZ 100 an announcer typed in at address 3 meets the KZ 100's refusal of the announcer's read.
        rig.line.setLocal(c.local ? sim::LocalModel::Kz200 : sim::LocalModel::Kz100);
        rig.identify();
        const int a = c.local ? kzloader::LocalAddress : 3;
        rig.tables.Periferie[size_t(a)].Pritomen = 1;
        rig.tables.Periferie[size_t(a)].Zarizeni.Druh = kzloader::KindAnnouncer;
        rig.tables.Periferie[size_t(a)].Zarizeni.Typ = QStringLiteral("KZ 200");
        switch (c.way) {
        case Way::Silent: {
            auto lock = rig.line.lock();
            rig.line.localSilent = true;
            break;
        }
        case Way::Refused:
            if (c.local)
                rig.line.injectReply(sim::Fault::Refuse, 4);
            break;
        case Way::Damaged:
            // The first answer of the FLASH page passes; the second and its four repeats arrive damaged.
            rig.line.injectAnswer(sim::Fault::Other);
            rig.line.injectAnswer(sim::Fault::Corrupt, 5);
            break;
        }
        rig.line.clearLog();
        EXPECT_NE(status.readPanelHeader(a, c.page, c.closeFlag), code::Ok);
        EXPECT_EQ(rig.prompts.texts(), c.messages);
        if (c.way != Way::Damaged) {
            rig.line.waitIdle();
            EXPECT_EQ(rig.fromLoader().size(), 4u); // the read is sent four times before it is reported
        }
    }
}
