// One stop name from dKEZO's stops table through a ZPD or ZPF file into gKEZO1's panel database and out as an
// Intel HEX panel image.
#include "road.h"

#include "common/core/bytes.h"
#include "common/core/zpdfile.h"
#include "inner/core/itemeditors.h"
#include "inner/core/panelimage.h"
#include "inner/core/strings.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace road;

namespace {

// Qt Sql loads its SQLite driver through the application object.
struct QtApp : ::testing::Environment {
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "integration_tests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtApp);

const char* const kSquare = "Náměstí Míru"; // twelve characters, four of them beyond ASCII
const char* const kDepot = "Depo";
// The panel code of the names with the default key table (Kamenický letters): a short name fits the stop
// window in the wide font, a twelve-character one only in the narrow font.
const std::string kSquareRecord = stopRecord(kNarrowFont, 1, "N\xA0m\x88st\xA1 M\xA1ru");
const std::string kDepotRecord = stopRecord(kWideFont, 1, "Depo");

struct MainRoad : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Dkezo> dkezo;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dkezo = std::make_unique<Dkezo>(dir.path());
        if (!dkezo->dm.dataSetFileAvailable())
            GTEST_SKIP() << "dKEZO's data module cannot write a data set file yet";
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // The stop list gKEZO1 must hold after importing the stops 7 "Depo" and 42 "Náměstí Míru".
    static std::vector<std::string> expectedEntries() { return {"0007  " + kDepotRecord, "0042  " + kSquareRecord}; }
};

// A section offset of a ZPD header (68 destinations, 72 stops): it points at the section's first entry.
size_t zpdSectionAt(const std::string& file, size_t headerPos = 72)
{
    ByteReader r(file);
    r.seek(headerPos);
    return r.u32le();
}

TEST_F(MainRoad, StopTypedInDkezoReachesThePanelImageThroughZpd)
{
    dkezo->typeDestination(5, "Sídliště");
    dkezo->typeStop(42, QString::fromUtf8(kSquare));
    dkezo->typeStop(7, kDepot);
    const std::string zpd = path("linky.zpd");
    dkezo->generate(QString::fromStdString(zpd), 3);
    const std::string file = test::readFile(QString::fromStdString(zpd));
    ASSERT_EQ(file.substr(0, 8), "DTAKZ100");
    ASSERT_NE(zpdSectionAt(file, 68), 0u);
    ASSERT_GT(zpdSectionAt(file), zpdSectionAt(file, 68));

    Gkezo1 g;
    ASSERT_TRUE(g.importDataSet(zpd));
    EXPECT_TRUE(g.asker.texts.empty()) << g.asker.texts.front();
    EXPECT_EQ(g.db->ZASTAVKY.entries(), expectedEntries());

    const std::string hex = path("panel.hex");
    ASSERT_TRUE(g.saveHex(hex));
    const std::vector<uint8_t> image = hexImageBytes(test::readFile(QString::fromStdString(hex)));
    ASSERT_FALSE(image.empty()) << "not valid Intel HEX";
    EXPECT_EQ(image[0], inner::kDatabaseType2x);

    // The stop records are in the image: opening it gives the same stop list.
    auto reopened = std::make_unique<inner::PanelDatabase>();
    test::ScriptedAsker asker;
    kezo::ProgressHost progress;
    inner::StandardImportEditors editors(*reopened, asker, progress);
    ASSERT_TRUE(inner::openPanelDatabase(*reopened, hex, false, editors, progress, asker));
    EXPECT_EQ(reopened->ZASTAVKY.entries(), g.db->ZASTAVKY.entries());
}

// A second data set with stop 42 renamed, added to the list: the overwrite question decides.
TEST_F(MainRoad, RenamedStopAddedFromZpdAsksBeforeReplacing)
{
    dkezo->typeStop(42, QString::fromUtf8(kSquare));
    dkezo->typeStop(7, kDepot);
    const std::string first = path("a.zpd"), second = path("b.zpd");
    dkezo->generate(QString::fromStdString(first), 3);
    ASSERT_TRUE(dkezo->dm.TableZast.locate("Cislo", 42));
    ASSERT_TRUE(dkezo->dm.TableZast.edit());
    dkezo->dm.TableZast.setValue("Jmeno", "Vozovna");
    ASSERT_TRUE(dkezo->dm.TableZast.post());
    dkezo->generate(QString::fromStdString(second), 3);

    struct Case {
        OverwriteReply reply;
        std::string record42;
    };
    for (const Case& c : {Case{OverwriteReply::Skip, kSquareRecord},
                          Case{OverwriteReply::Overwrite, stopRecord(kWideFont, 1, "Vozovna")}}) {
        Gkezo1 g;
        ASSERT_TRUE(g.importDataSet(first));
        g.asker.overwriteReplies = {c.reply, c.reply}; // stops 7 and 42 both exist
        ASSERT_TRUE(g.importDataSet(second, true));
        ASSERT_EQ(g.asker.texts.size(), 2u);
        EXPECT_EQ(g.asker.texts[1], inner::FormatMsg(inner::replaceQuestionId(kezo::ItemKind::Stops), "0042"));
        EXPECT_EQ(g.db->ZASTAVKY.entries(),
                  (std::vector<std::string>{"0007  " + kDepotRecord, "0042  " + c.record42}));
    }
}

// A ZPF keeps the on-board computer's configuration part; the names travel as through a ZPD.
TEST_F(MainRoad, StopTypedInDkezoReachesThePanelThroughZpfKeepingItsConfiguration)
{
    const std::vector<uint8_t> existing = emptyZpf();
    const QString zpf = dir.filePath("vuz.zpf");
    ASSERT_TRUE(test::writeFile(zpf, existing));

    dkezo->typeDestination(5, "Sídliště");
    dkezo->typeStop(42, QString::fromUtf8(kSquare));
    dkezo->typeStop(7, kDepot);
    dkezo->generate(zpf, 2);
    const std::vector<uint8_t> file = test::readBytes(zpf);
    ASSERT_GT(file.size(), zpd::kZpfDataStart);
    // magic, length word and the configuration part, except the section offsets and the check word
    for (size_t i = 0; i < zpd::kZpfDataLengthPos; ++i) {
        const size_t c = i - zpd::kConfigPos;
        if (i >= zpd::kConfigPos && ((c >= zpd::kConfigOffsetsPos && c < zpd::kConfigOffsetsPos + 28) ||
                                     c == zpd::kCheckWordPos || c == zpd::kCheckWordPos + 1))
            continue;
        ASSERT_EQ(file[i], existing[i]) << "byte " << i;
    }
    EXPECT_TRUE(checkExportHeaderSum(std::span(file).subspan(zpd::kConfigPos, 256)));

    Gkezo1 g;
    ASSERT_TRUE(g.importDataSet(zpf.toStdString()));
    EXPECT_TRUE(g.asker.texts.empty());
    EXPECT_EQ(g.db->ZASTAVKY.entries(), expectedEntries());
    const std::string hex = path("panel.hex");
    ASSERT_TRUE(g.saveHex(hex));
    EXPECT_FALSE(hexImageBytes(test::readFile(QString::fromStdString(hex))).empty());
}

// A damaged data set stops the road in gKEZO1 with a clear message: what was read before stays, and the
// damage never turns into records.
TEST_F(MainRoad, DamagedStopsSectionEndsTheImportWithAMessage)
{
    dkezo->typeStop(7, kDepot);
    dkezo->typeStop(42, QString::fromUtf8(kSquare));
    const QString good = dir.filePath("good.zpd");
    dkezo->generate(good, 3);
    const std::string file = test::readFile(good);
    const size_t first = zpdSectionAt(file);
    ASSERT_GT(first, 0u);
    ASSERT_LT(first + 4, file.size());
    ByteReader r(file);
    r.seek(first + 2);
    const size_t second = first + 4 + r.u16le(); // the entry of stop 42

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        int message;
        size_t kept; // entries read before the damage
    };
    const std::vector<Case> cases = {
        {"entry longer than the file", [&](std::string& f) { f[second + 2] = char(0xF0), f[second + 3] = char(0xFF); },
         415, 1},
        {"file cut inside the section", [&](std::string& f) { f.resize(second + 3); }, 415, 1},
        {"stops offset beyond the end", [&](std::string& f) { f[72] = f[73] = f[74] = char(0x7F); }, 415, 0},
        {"wrong signature", [&](std::string& f) { f[0] = 'X'; }, 416, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bad = file;
        c.damage(bad);
        const QString path = dir.filePath("bad.zpd");
        ASSERT_TRUE(test::writeFile(path, bad));
        Gkezo1 g;
        EXPECT_FALSE(g.importDataSet(path.toStdString()));
        ASSERT_EQ(g.asker.texts.size(), 1u);
        EXPECT_EQ(g.asker.texts[0], inner::resText(c.message) + "\r" + path.toStdString());
        ASSERT_EQ(g.db->ZASTAVKY.count(), int(c.kept));
        if (c.kept) {
            EXPECT_EQ(g.db->ZASTAVKY.entry(0), "0007  " + kDepotRecord);
        }
    }
}

// Both programs agree on the device code table: Czech letters arrive as the panel's Kamenický codes, a
// character the table lacks arrives as "@", and an empty name as one blank.
TEST_F(MainRoad, NamesTravelThroughTheDeviceCodeTable)
{
    dkezo->typeStop(2, QString::fromUtf8("Ťřžčšůú ĚŠČ"));
    dkezo->typeStop(3, QString::fromUtf8("Őx"));
    dkezo->typeStop(9999, "");
    const std::string zpd = path("p.zpd");
    dkezo->generate(QString::fromStdString(zpd), 3);
    Gkezo1 g;
    ASSERT_TRUE(g.importDataSet(zpd));
    EXPECT_EQ(g.db->ZASTAVKY.entries(),
              (std::vector<std::string>{
                  "0002  " + stopRecord(kNarrowFont, 1, "\x86\xA9\x91\x87\xA8\x96\xA3 \x89\x9B\x80"),
                  "0003  " + stopRecord(kWideFont, 1, "@x"), "9999  " + stopRecord(kWideFont, 1, " ")}));
}

} // namespace
