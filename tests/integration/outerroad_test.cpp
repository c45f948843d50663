// Destination names from dKEZO's data set into gKEZO0's panel database, and their equivalents back into a ZPD and
// a ZPF that dKEZO reads and the on-board computer can append to.
#include "road.h"

#include "common/core/zpdfile.h"
#include "dbmanager/core/zpdio.h"
#include "loader/core/flashload.h"
#include "loader/core/rig.h"
#include "outer/core/equivalents.h"
#include "outer/core/outerfiles.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/panelimage.h"
#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace road;
namespace ld = kezo::loader;

namespace {

// Both tests start from a new directory, data module and panel database. The editors are built
// from db, asker and host, and members are initialized in declaration order, so editors must stay
// declared after those three.
struct OuterRoad : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<Dkezo> dkezo;
    std::unique_ptr<outer::PanelDatabase> db = std::make_unique<outer::PanelDatabase>();
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardOuterImportEditors editors{*db, outer::imageProfile(), asker, host};

    void SetUp() override
    {
        // The application object has to exist before Dkezo is created, since Qt Sql loads its
        // database driver through it.
        ld::test::ensureCoreApp();
        ASSERT_TRUE(dir.isValid());
        dkezo = std::make_unique<Dkezo>(dir.path());
        if (!dkezo->dm.dataSetFileAvailable())
            GTEST_SKIP() << "dKEZO's data module cannot write a data set file yet";
        db->EquivalentsMode = 1;
        db->Config.set(OuterCommand::zC, true);
        // The append test expects this text back as the database name in the computer's list, so
        // the two must change together.
        db->Config.DataVersion = "EKV 1";
    }
    QString path(const char* name) const { return dir.filePath(name); }

    // dKEZO's destinations table after reading the file's destinations section: number -> name.
    std::map<int, QString> dkezoDestinations(const QString& file, int type)
    {
        // The data module takes the file and its type (3 for ZPD, 2 for ZPF) from these fields, so
        // they must be set before the operation runs.
        dkezo->dm.fileName = file;
        dkezo->dm.fileType = type;
        dkezo->dm.runOperation(dkezo::selDestinations, [&](int s) { dkezo::readDatabaseFileReplacing(dkezo->dm, s); });
        std::map<int, QString> out;
        auto& t = dkezo->dm.TableCile;
        // The map orders the rows by number, so a comparison does not depend on the order of the
        // table; of two rows with the same number the last would win.
        for (t.first(); !t.eof(); t.next())
            out[t.intValue("Cislo")] = t.value("Jmeno").toString();
        return out;
    }
};

} // namespace

TEST_F(OuterRoad, NamesBecomeDestinationsAndTheirEquivalentsGoBackToDkezo)
{
    dkezo->typeDestination(5, "Brno");
    dkezo->typeDestination(123, QString::fromUtf8("Adamov"));
    dkezo->generate(path("names.zpd"), 3);
    outer::OuterItemImport import(*db, ItemKind::Destinations, editors, asker, host);
    ASSERT_TRUE(import.readDataSet(path("names.zpd").toStdString(), false));
    ASSERT_EQ(db->CILE.count(), 2);
    EXPECT_EQ(db->CILE.key(0), "0005");
    EXPECT_EQ(db->CILE.key(1), "0123");
    EXPECT_TRUE(asker.texts.empty());

    // one destination gets an equivalent of its own
    const std::string brno = db->CILE.data(0);
    // The record of destination 5 is copied first, because its entry is removed and inserted again
    // under the same key. The text added behind the imported record comes back as the name of 5,
    // while 123 has nothing added and comes back as Adamov.
    db->CILE.remove(0);
    db->CILE.insert("0005", brno + "Brno hl.n.");
    ASSERT_TRUE(outer::WriteEquivalentsToExport(*db, path("ekv.zpd").toStdString(), true, asker, host));
    const std::map<int, QString> expected{{5, "Brno hl.n."}, {123, "Adamov"}};
    EXPECT_EQ(dkezoDestinations(path("ekv.zpd"), 3), expected);

    // into a ZPF of dKEZO's: its sections are dropped after the question, the configuration part stays
    const std::vector<uint8_t> empty = emptyZpf();
    ASSERT_TRUE(test::writeFile(path("ekv.zpf"), empty));
    dkezo->generate(path("ekv.zpf"), 2);
    asker.replies = {Reply::Yes};
    ASSERT_TRUE(outer::WriteEquivalentsToExport(*db, path("ekv.zpf").toStdString(), false, asker, host));
    // Questions add up over the whole test, so a single text here also shows that the ZPD export
    // asked nothing.
    EXPECT_EQ(asker.texts.size(), 1u);
    const std::vector<uint8_t> zpf = test::readBytes(path("ekv.zpf"));
    ASSERT_GT(zpf.size(), zpd::kZpfDataStart);
    // Bytes 262 to 4101 are compared. The first 256 bytes of the configuration part are left out,
    // because the section offsets and the check word there change with the sections.
    EXPECT_TRUE(std::equal(empty.begin() + 6 + 256, empty.begin() + 6 + 4096, zpf.begin() + 6 + 256));
    EXPECT_EQ(dkezoDestinations(path("ekv.zpf"), 2), expected);
}

TEST_F(OuterRoad, TheComputerOffersToAppendAfterTheEquivalentsZpd)
{
    db->CILE.insert("0005", "Brno\r");
    ASSERT_TRUE(outer::WriteEquivalentsToExport(*db, path("ekv.zpd").toStdString(), false, asker, host));
    const std::vector<uint8_t> file = test::readBytes(path("ekv.zpd"));
    ASSERT_TRUE(std::all_of(file.end() - 4, file.end(), [](uint8_t b) { return b == 0xFF; }));

    auto rig = std::make_unique<ld::test::Rig>();
    // Fixed answers stand in for the dialogs. The loader works with this object and the rig's
    // link, so both are declared before it and are destroyed after it.
    struct Choices : ld::Choices {
        int chooseDatabase(std::string_view, const std::vector<ld::DatabaseEntry>&, bool) override { return 1; }
        bool chooseRestart(std::string_view, int&) override { return false; }
    } choices;
    ld::FlashLoader loader{rig->link, choices};
    rig->line.setLocal(ld::sim::LocalModel::Kz100);
    rig->line.localFlash[2] = 0x02;
    rig->line.localFlash[3] = 0xFE;
    rig->line.localEraseMs = 20;
    rig->identify();
    rig->tables.Periferie[16].Zarizeni.Druh = kzloader::KindComputer;
    ASSERT_EQ(loader.loadFileIntoPanel(16, path("ekv.zpd"), ld::DataFile), ld::code::Ok);
    ASSERT_EQ(loader.listFlashDatabases(), ld::code::Ok);
    ASSERT_EQ(loader.databases().size(), 1u);
    EXPECT_EQ(loader.databases()[0].name, "EKV 1");
    EXPECT_TRUE(loader.appendEnabled());
}
