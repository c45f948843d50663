// The end of the main road: the Intel HEX image gKEZO1 wrote from dKEZO's stops goes into a simulated panel's
// flash through KZLoader's panel upload.
#include "road.h"

#include "common/core/bytes.h"
#include "loader/core/flashload.h"
#include "loader/core/rig.h"
#include "outer/core/panelimage.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace kezo;
using namespace road;
namespace ld = kezo::loader;

namespace {

class NoChoices : public ld::Choices {
public:
    int chooseDatabase(std::string_view, const std::vector<ld::DatabaseEntry>&, bool) override { return 0; }
    bool chooseRestart(std::string_view, int&) override { return false; }
};

struct Panel {
    const char* name;
    uint8_t druh;
    const char* typ;
    int speed;
};
const Panel kPanels[] = {
    {"KZ 120 on the bus", kzloader::KindPanel9600, "KZ 120", 9600},
    {"KZ 220 on the bus", kzloader::KindFlash9600, "KZ 220", 9600},
};
constexpr int kAddress = 3;

struct LoaderRoad : ::testing::Test {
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
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // dKEZO writes the stops as a ZPD; gKEZO1 imports them and writes its image. False when the road stops in
    // gKEZO1 (no image is written then).
    bool imageFromStops(const std::string& zpd, const std::string& hex, test::ScriptedAsker* gAsker = nullptr)
    {
        Gkezo1 g;
        const bool ok = g.importDataSet(zpd) && g.saveHex(hex);
        if (gAsker)
            gAsker->texts = g.asker.texts;
        return ok;
    }

    struct Load {
        std::unique_ptr<ld::test::Rig> rig = std::make_unique<ld::test::Rig>();
        NoChoices choices;
        ld::FlashLoader loader{rig->link, choices};
        ld::sim::Panel* panel = nullptr;
    };
    // A simulated panel that reports `type` at the IBIS address, and the loader identified on the line.
    static void setUpPanel(Load& l, const Panel& p, uint8_t type)
    {
        l.panel = &l.rig->line.addPanel(kAddress, p.druh, p.speed);
        l.panel->setHeader("PANEL", type);
        l.panel->eraseMs = 30;
        auto& z = l.rig->tables.Periferie[size_t(kAddress)].Zarizeni;
        z.Druh = p.druh;
        z.Typ = p.typ;
        z.Rychlost = int16_t(p.speed);
        l.rig->identify();
    }
};

TEST_F(LoaderRoad, StopsFromDkezoEndInThePanelFlashByteForByte)
{
    dkezo->typeStop(42, QString::fromUtf8("Náměstí Míru"));
    dkezo->typeStop(7, "Depo");
    const std::string zpd = path("linky.zpd"), zpf = path("vuz.zpf");
    dkezo->generate(QString::fromStdString(zpd), 3);
    ASSERT_TRUE(test::writeFile(QString::fromStdString(zpf), emptyZpf()));
    dkezo->generate(QString::fromStdString(zpf), 2);

    for (const std::string& dataSet : {zpd, zpf}) {
        SCOPED_TRACE(dataSet);
        const std::string hex = path("panel.hex");
        ASSERT_TRUE(imageFromStops(dataSet, hex));
        const std::vector<uint8_t> image = hexImageBytes(test::readFile(QString::fromStdString(hex)));
        ASSERT_GT(image.size(), 64u);
        ASSERT_EQ(image[0], 0xAB);

        for (const Panel& p : kPanels) {
            SCOPED_TRACE(p.name);
            Load l;
            setUpPanel(l, p, 0xAB);
            EXPECT_EQ(l.loader.loadFileIntoPanel(kAddress, QString::fromStdString(hex), ld::DataFile), ld::code::Ok);
            QThread::msleep(100); // the simulated line finishes its last unit
            auto lock = l.rig->line.lock();
            EXPECT_TRUE(l.rig->prompts.shown.empty()) << l.rig->prompts.shown.front().text;
            EXPECT_FALSE(l.rig->link.SessionOpen);
            EXPECT_FALSE(l.panel->serviceMode);
            ASSERT_GE(l.panel->flash.size(), image.size());
            EXPECT_TRUE(std::equal(image.begin(), image.end(), l.panel->flash.begin()));
        }
    }
}

TEST_F(LoaderRoad, OuterPanelImageOfGkezo0EndsInThePanelFlash)
{
    // gKEZO0's database: a glyph, a line, destinations and stops enough to reach the second bank.
    auto db = std::make_unique<outer::PanelDatabase>();
    Glyph g;
    g.reset(4, 19);
    db->Fonts.setGlyph(3, 'A', g);
    db->LINKY.insert("0012", "Linka\r");
    db->CILE.insert("0100", "Cíl\r");
    for (int i = 0; i < 300; ++i)
        db->ZASTAVKY.insert(itemKey(i), std::string(240, char('a' + i % 26)) + "\r");
    db->Config.FwVersion = Fw308;
    test::ScriptedAsker asker;
    const std::string hex = path("outer.hex");
    ASSERT_TRUE(outer::WritePanelImage(*db, hex, ImageContainer::IntelHex, asker));
    const std::vector<uint8_t> image = hexImageBytes(test::readFile(QString::fromStdString(hex)));
    ASSERT_GT(image.size(), 0x10000u);
    ASSERT_EQ(image[0], 'W');

    Load l;
    setUpPanel(l, kPanels[1], 'W');
    EXPECT_EQ(l.loader.loadFileIntoPanel(kAddress, QString::fromStdString(hex), ld::DataFile), ld::code::Ok);
    QThread::msleep(100);
    auto lock = l.rig->line.lock();
    EXPECT_TRUE(l.rig->prompts.shown.empty()) << l.rig->prompts.shown.front().text;
    ASSERT_GE(l.panel->flash.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), l.panel->flash.begin()));
}

// A panel whose program is older than the image refuses it: nothing is erased or written.
TEST_F(LoaderRoad, ImageForAnotherProgramVersionIsRefused)
{
    dkezo->typeStop(7, "Depo");
    const std::string zpd = path("linky.zpd"), hex = path("panel.hex");
    dkezo->generate(QString::fromStdString(zpd), 3);
    ASSERT_TRUE(imageFromStops(zpd, hex));

    Load l;
    setUpPanel(l, kPanels[0], 0xAA);
    EXPECT_EQ(l.loader.loadFileIntoPanel(kAddress, QString::fromStdString(hex), ld::DataFile),
              ld::code::VersionMismatch);
    QThread::msleep(100);
    auto lock = l.rig->line.lock();
    ASSERT_EQ(l.rig->prompts.shown.size(), 1u);
    EXPECT_EQ(l.rig->prompts.shown[0].text, "U panelu KZ 120 (adresa $3) nesouhlasí verze programu a verze dat ($AA-$AB)");
    EXPECT_TRUE(std::all_of(l.panel->flash.begin(), l.panel->flash.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_FALSE(l.rig->link.SessionOpen);
}

// A damaged stops section stops the road in gKEZO1 with its message: no image is written, and the loader
// given the image's name finds no file and never opens a session with the panel.
TEST_F(LoaderRoad, DamagedZpdStopsTheRoadBeforeThePanel)
{
    dkezo->typeStop(7, "Depo");
    const std::string zpd = path("linky.zpd"), hex = path("panel.hex");
    dkezo->generate(QString::fromStdString(zpd), 3);
    std::string file = test::readFile(QString::fromStdString(zpd));
    ByteReader r(file);
    r.seek(72);
    const size_t stops = r.u32le();
    ASSERT_GT(stops, 0u);
    file.resize(stops + 3); // cut inside the first entry
    ASSERT_TRUE(test::writeFile(QString::fromStdString(zpd), file));

    test::ScriptedAsker gAsker;
    EXPECT_FALSE(imageFromStops(zpd, hex, &gAsker));
    EXPECT_EQ(gAsker.texts, std::vector<std::string>{"Čtení za koncem souboru\r" + zpd});

    Load l;
    setUpPanel(l, kPanels[0], 0xAB);
    EXPECT_EQ(l.loader.loadFileIntoPanel(kAddress, QString::fromStdString(hex), ld::DataFile), ld::code::NoFile);
    QThread::msleep(100);
    auto lock = l.rig->line.lock();
    EXPECT_TRUE(l.panel->commands.empty());
    EXPECT_FALSE(l.panel->serviceMode);
    EXPECT_TRUE(std::all_of(l.panel->flash.begin(), l.panel->flash.end(), [](uint8_t b) { return b == 0xFF; }));
}

} // namespace
