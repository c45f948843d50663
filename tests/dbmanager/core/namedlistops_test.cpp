/*
 * Exercises writing, reading, importing, exporting and deleting named lists through a TDataMod
 * with its database. A typical test fills tables with add(), sets dm.fileName, starts the
 * operation through runOperation, and then compares the file byte for byte or the table through
 * rows(). Questions go to two scripted dialogs, asker and check, whose recorded texts are part of
 * what is expected. Input files with chosen numbers or order are put together with DataSetBuilder.
 * The last group runs the same tests twice, for extra information and for announcements.
 */
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/zpdio.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"
#include "support/scriptedcheck.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// A section's 32-byte name record: 16 zero bytes, then the name filled up with zeros to 16. The
// name must not exceed 16 characters, since 16 - name.size() is unsigned and would wrap to a huge
// count.
std::string nameRecord(std::string_view name)
{
    std::string out(16, '\0');
    out += name;
    out.append(16 - name.size(), '\0');
    return out;
}

class NamedListTest : public test::DataModFixture {
protected:
    kezo::dkezo::CheckDialog* checkDialog() override { return &check; }
    // Goes through append and post rather than SQL, so whatever the table hooks into them runs
    // too. A failed ASSERT_TRUE leaves only this helper; the test itself carries on.
    void add(Table& t, int number, const QString& name, const QString& memo = {})
    {
        ASSERT_TRUE(t.append());
        t.setValue("Cislo", number);
        t.setValue("Jmeno", name);
        t.setValue("Povel", memo);
        ASSERT_TRUE(t.post());
    }
    QString path(const char* name) const { return dir.filePath(name); }
    // Type 3 writes a ZPD and type 2 a ZPF. The type stays in dm afterwards; read() sets only the
    // file name.
    void generate(const QString& file, int type = 3)
    {
        dm.fileName = file;
        dm.fileType = type;
        dm.runOperation(selAll, [&](int s) { dm.generateDatabaseFile(s); });
        EXPECT_FALSE(dm.working);
    }
    void read(const QString& file, int selector)
    {
        dm.fileName = file;
        dm.runOperation(selector, [&](int s) { dm.readDatabaseFile(s); });
        EXPECT_FALSE(dm.working);
    }
    // The table id takes no part in the call; importTextFiles gets the selector, and the file
    // through dm.fileName.
    void import(TableId, const QString& file, int selector)
    {
        dm.fileName = file;
        dm.runOperation(selector, [&](int s) { dm.importTextFiles(s); });
    }
    // "number name commands" of every record in number order.
    std::vector<std::string> rows(Table& t)
    {
        // The query goes straight to the database, so the result does not depend on the table's
        // current order, and its current record does not move. Line breaks in a memo show as "/",
        // and a record without commands ends in a blank, as in "1 A ".
        std::vector<std::string> out;
        QSqlQuery q(dm.database());
        q.exec(QStringLiteral("SELECT Cislo, Jmeno, Povel FROM \"%1\" ORDER BY Cislo").arg(t.def().name));
        while (q.next())
            out.push_back((q.value(0).toString() + " " + q.value(1).toString() + " " +
                           q.value(2).toString().replace("\r\n", "/"))
                              .toStdString());
        return out;
    }

    // Answers are given by number: 1 overwrites or says yes, 2 skips or says no, 3 interrupts.
    // Questions are kept in lines as "question|detail".
    test::ScriptedCheck check;
};

} // namespace

TEST_F(NamedListTest, StopComesOutAsExactSectionBytesAndReadsBack)
{
    add(dm.TableZast, 12, QString::fromUtf8("Náměstí"), "  zI$41x\r\n\r\nh1 ");
    const QString f = path("stop.zpd");
    generate(f);
    // "\r" is the result of a finished generation; the refused and cancelled ones below leave it
    // empty.
    EXPECT_EQ(dm.generateResult, "\r");

    std::string exp(128, '\0');
    exp.replace(0, 8, "DTAKZ100");
    // The first record starts at 161, takes 21 bytes and is followed by a two-byte end word, which
    // makes 184. This field counts from its own position, 64, and leaves out the four closing 0xFF
    // bytes.
    exp[64] = char(184 - 64);
    // Position of the first stop record, not of the section name: 128 header bytes, one zero byte
    // and the 32-byte name record make 161.
    exp[72] = char(161);
    exp += '\0';
    exp += nameRecord("ZASTAVKY");
    // The length 0x11 is 17: nine bytes for 0x80, the seven-letter name and CR, five for "zIAx"
    // and CR, three for "h1" and CR. Each accented letter takes one device byte. Of the six 0xFF
    // bytes two end the section and four end the file.
    exp += test::byteString({0x0C, 0x00, 0x11, 0x00, 0x80, 'N', 0xA0, 'm', 0x88, 's', 't', 0xA1, 0x0D, 'z', 'I', 'A', 'x',
                    0x0D, 'h', '1', 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(test::readFile(f), exp);

    dm.newDatabase();
    read(f, selAll);
    EXPECT_EQ(rows(dm.TableZast), std::vector<std::string>{"12 Náměstí zIAx/h1"});
}

TEST_F(NamedListTest, EmptyDatabaseGivesHeaderAndEndMarkOnly)
{
    const QString f = path("empty.zpd");
    generate(f);
    std::string exp(128, '\0');
    exp.replace(0, 8, "DTAKZ100");
    // No section follows, so the count stops after the zero byte: 129 - 64 = 65. The offset of a
    // section that is not in the file stays zero.
    exp[64] = 65;
    exp += test::byteString({0, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(test::readFile(f), exp);
}

TEST_F(NamedListTest, RoundTripOfAllThreeSectionsWithDataVersion)
{
    dm.dataVersion = QString::fromUtf8("verze č.2");
    dm.validityCode = std::string("\x05\x01", 2);
    add(dm.TableLinky, 7, "SEVEN", "c1\r\nc2");
    add(dm.TableLinky, 3, "THREE");
    add(dm.TableZast, 9999, "LAST", "zA$b0");
    add(dm.TableCile, 5, QString::fromUtf8("Žďár"), "v1");
    const QString f = path("all.zpd");
    generate(f);
    const auto lines = rows(dm.TableLinky), stops = rows(dm.TableZast), dests = rows(dm.TableCile);

    dm.newDatabase();
    // Cleared by hand so that the version found later can only come from the file.
    dm.dataVersion.clear();
    read(f, selAll);
    EXPECT_EQ(rows(dm.TableLinky), lines);
    EXPECT_EQ(rows(dm.TableZast), std::vector<std::string>{"9999 LAST zA$b0"});
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_EQ(rows(dm.TableCile), dests);
    EXPECT_EQ(dm.dataVersion, QString::fromUtf8("verze č.2"));
    EXPECT_EQ(dm.validityCode, std::string("\x05\x01", 2));
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(NamedListTest, ZpfKeepsConfigurationAndRefusesAFileWithout)
{
    std::string config(4096, '\0');
    // The pattern repeats every 251 bytes, out of step with 256, so a block copied to a shifted
    // place would show up as a difference.
    for (size_t i = 0; i < config.size(); ++i)
        config[i] = char(i % 251);
    // The sum is stored inside the configuration it is computed from, so its two bytes are zero
    // during the computation and are filled in afterwards, low byte first.
    config[254] = config[255] = 0;
    std::vector<uint8_t> cfg(config.begin(), config.end());
    const uint16_t w = computeExportHeaderSum(cfg);
    config[254] = char(w & 0xFF);
    config[255] = char(w >> 8);
    // Six bytes precede the configuration, so config[i] lies at 6 + i, and four follow it. New
    // sections therefore begin at 6 + 4096 + 4 = 4106.
    const std::string old = test::byteString({0x54, 0x76, 0x02, 0x10, 0x00, 0x10}) + config + test::byteString({0, 0, 0, 0});
    const QString f = path("target.zpf");
    ASSERT_TRUE(test::writeFile(f, old));

    add(dm.TableZast, 1, "A");
    add(dm.TableLinky, 1, "L"); // lines are not part of a ZPF
    generate(f, 2);
    const std::string got = test::readFile(f);
    ASSERT_GT(got.size(), 4106u);
    for (size_t i = 0; i < 4096; ++i) {
        // Bytes 208 to 235 and the sum at 254 and 255 are left out because the writer may change
        // them; the rest of the configuration must come through untouched.
        if ((i < 208 || i >= 236) && (i < 254 || i >= 256)) {
            ASSERT_EQ(got[6 + i], config[i]) << i;
        }
    }
    EXPECT_EQ(got.substr(4106, 32), nameRecord("ZASTAVKY"));
    // 32 for the name, 4 for number and length, 3 for 0x80, A and CR, 2 for the section end and 4
    // for the file end. A section for the line "L" would make the file longer.
    EXPECT_EQ(got.size(), 4106u + 32 + 4 + 3 + 2 + 4);

    dm.newDatabase();
    read(f, selStops);
    EXPECT_EQ(rows(dm.TableZast), std::vector<std::string>{"1 A "});

    // A target without a valid configuration part stays as it was.
    const QString bad = path("bad.zpf");
    ASSERT_TRUE(test::writeFile(bad, std::string("not a zpf")));
    // The refusal must come before the target is opened for writing, since truncating it would
    // already lose the old content.
    generate(bad, 2);
    EXPECT_EQ(test::readFile(bad), "not a zpf");
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "File bad.zpf must exist and must contain configuration part of ZPF");
    EXPECT_TRUE(dm.generateResult.empty());
}

TEST_F(NamedListTest, CancelledGenerationLeavesTheFile)
{
    add(dm.TableZast, 1, "A");
    const QString f = path("keep.zpd");
    ASSERT_TRUE(test::writeFile(f, std::string("previous")));
    setRouteCheck({});
    dm.fileName = f;
    dm.fileType = 3;
    dm.runOperation(selAll, [&](int) {
        dm.storno = false;
        // A section writer that cancels: nothing reaches the file.
        registerSection(Section::Conditions, [](TDataMod& d, ByteWriter&) { d.storno = true; }, {});
        // Whatever the cancelled generation throws is swallowed, so that the test's writer is
        // taken out again below. The registration names no data module and would otherwise reach
        // later tests in the same process.
        try {
            generateDatabaseFile(dm, 0);
        } catch (...) {
        }
        registerSection(Section::Conditions, {}, {});
    });
    EXPECT_EQ(test::readFile(f), "previous");
    EXPECT_TRUE(dm.generateResult.empty());
}

TEST_F(NamedListTest, DamagedFilesLeaveTablesAndSayWhy)
{
    add(dm.TableZast, 1, "KEEP");
    add(dm.TableZast, 2, "ALSO");
    const QString good = path("good.zpd");
    generate(good);
    const std::string bytes = test::readFile(good);

    struct Case {
        const char* what;
        std::string content;
        std::string message;
    };
    std::string wrongSig = bytes;
    wrongSig[0] = 'X';
    std::string farOffset = bytes;
    // High byte of the stops offset at 72: with 161 (0xA1) below it the offset becomes 0x7FA1, or
    // 32673, far past the end.
    farOffset[73] = 0x7F;
    // Keeps the number, the length word and two of the six bytes that the first record, "KEEP",
    // announces.
    std::string cutRecord = bytes.substr(0, 161 + 6);
    const Case cases[] = {
        {"signature", wrongSig, "Invalid file format"},
        {"offset", farOffset, "File " + path("d.zpd").toStdString() + ": a section offset lies outside the file."},
        {"truncated", bytes.substr(0, 60), "File " + path("d.zpd").toStdString() + ": the file ends inside its header."},
        {"record", cutRecord,
         "File " + path("d.zpd").toStdString() +
             ": a section record is damaged (it runs past its length or the end of the file)."},
    };
    for (const Case& c : cases) {
        const QString d = path("d.zpd");
        ASSERT_TRUE(test::writeFile(d, c.content));
        asker.texts.clear();
        dm.fileName = d;
        dm.runOperation(selStops, [&](int s) { readDatabaseFileReplacing(dm, s); });
        ASSERT_EQ(asker.texts.size(), 1u) << c.what;
        EXPECT_EQ(asker.texts[0], c.message) << c.what;
        // Read empties the table first; a damaged record brings the records back as they were.
        EXPECT_EQ(rows(dm.TableZast), (std::vector<std::string>{"1 KEEP ", "2 ALSO "})) << c.what;
        EXPECT_FALSE(dm.working);
    }
}

TEST_F(NamedListTest, LinesSectionSetsOrderFromNumbers)
{
    // In {3, 12, 7} the 7 after 12 breaks the rising order, which the reader takes as a list
    // sorted by name.
    for (const auto& [numbers, byNumber] :
         std::vector<std::pair<std::vector<int>, bool>>{{{3, 7, 12}, true}, {{3, 12, 7}, false}}) {
        DataSetBuilder b = DataSetBuilder::zpd("", "");
        b.writeSection(Section::Lines, [&](ByteWriter& w) {
            writeSectionName(w, "LINKY");
            for (int n : numbers)
                writeNamedListRecord(w, {uint16_t(n), "L" + std::to_string(n), {}}, dm.codeTable, false);
            w.u16le(0xFFFF);
        });
        const QString f = path("lines.zpd");
        ASSERT_TRUE(test::writeFile(f, b.finish()));
        dm.newDatabase();
        // Starts from the opposite setting, so the expected value cannot be there by chance.
        dm.sortByNumber[size_t(TableId::Linky)] = !byNumber;
        read(f, selLines);
        EXPECT_EQ(rows(dm.TableLinky).size(), 3u);
        EXPECT_EQ(dm.sortByNumber[size_t(TableId::Linky)], byNumber);
        EXPECT_EQ(dm.TableLinky.indexName(), byNumber ? "bycislo" : "byjmeno");
    }
}

namespace {
// A ZPD holding only a destinations section with these numbers.
std::vector<uint8_t> destinationsFile(const std::vector<int>& numbers, const DeviceCodeTable& t)
{
    DataSetBuilder b = DataSetBuilder::zpd("", "");
    b.writeSection(Section::Destinations, [&](ByteWriter& w) {
        writeSectionName(w, "CILE");
        for (int n : numbers)
            writeNamedListRecord(w, {uint16_t(n), "D" + std::to_string(n), {}}, t, false);
        // The end word closes the section; without it the reader would take what follows as
        // another record.
        w.u16le(0xFFFF);
    });
    return b.finish();
}
} // namespace

TEST_F(NamedListTest, FourDigitDestinationsQuestion)
{
    const QString f = path("d.zpd");
    // 1005 raises the question, and 40 after it shows whether reading goes on. The falling step
    // from 1005 to 40 also makes destinationsByNumber false.
    ASSERT_TRUE(test::writeFile(f, destinationsFile({12, 1005, 40}, dm.codeTable)));
    int digits = 0;
    setDestinationDigitsListener(dm, [&](int d) { digits = d; });
    read(f, selDestinations);
    EXPECT_EQ(digits, 4);
    EXPECT_EQ(dm.TableCile.fieldMax("Cislo"), 9999);
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0], "Destination(s) with number greater than 999 is loaded. [1005]|"
                              "Switch to fourdigit destinations and continue?");
    EXPECT_EQ(dm.maxCil, 9999);
    EXPECT_EQ(rows(dm.TableCile).size(), 3u);
    EXPECT_FALSE(dm.destinationsByNumber);
    // The switch widens the number text as well: four digits here, three again below once the
    // limit is 999.
    EXPECT_EQ(namedListNumberText(dm, TableId::Cile, 12), "0012");
    EXPECT_TRUE(hasFourDigitDestinations(dm));
    EXPECT_TRUE(asker.texts.empty()); // a four-digit number was read: no question about three digits

    // Interrupt: the records before stay, the rest is not read.
    dm.newDatabase();
    dm.maxCil = 999;
    // The accepted switch raised both the limit and the field maximum to 9999, so both go back to
    // 999 before the question is put again.
    dm.TableCile.setFieldMax("Cislo", 999);
    check.lines.clear();
    check.answers = {3};
    read(f, selDestinations);
    // 12 was stored before 1005 was reached; 40 stands behind it and is never read.
    EXPECT_EQ(rows(dm.TableCile), std::vector<std::string>{"12 D12 "});
    EXPECT_EQ(dm.maxCil, 999);
    EXPECT_EQ(namedListNumberText(dm, TableId::Cile, 7), "007");
}

TEST_F(NamedListTest, ThreeDigitSwitchBackQuestion)
{
    dm.maxCil = 9999;
    dm.TableCile.setFieldMax("Cislo", 9999);
    const QString f = path("d.zpd");
    ASSERT_TRUE(test::writeFile(f, destinationsFile({5, 999}, dm.codeTable)));
    asker.replies = {Reply::No};
    read(f, selDestinations);
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "dKEZO-options are set to fourdigit destinations, but only threedigit destinations "
                              "was read\rSwitch dKEZO-options to threedigit destinations?");
    EXPECT_EQ(dm.maxCil, 9999);
    EXPECT_TRUE(dm.destinationsByNumber);

    // An empty section asks too and Yes switches; a file without the section does not ask.
    ASSERT_TRUE(test::writeFile(f, destinationsFile({}, dm.codeTable)));
    asker.texts.clear();
    read(f, selDestinations);
    EXPECT_EQ(asker.texts.size(), 1u);
    // The single scripted No is used up by now, and the asker's reply without a script counts as
    // Yes.
    EXPECT_EQ(dm.maxCil, 999);
    // Back to four digits, or there would be no reason to ask and the check would prove nothing.
    dm.maxCil = 9999;
    ASSERT_TRUE(test::writeFile(f, DataSetBuilder::zpd("", "").finish()));
    asker.texts.clear();
    read(f, selDestinations);
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(NamedListTest, DuplicateNumbersInASection)
{
    add(dm.TableZast, 5, "OLD", "c0");
    dm.TableZast.locate("Cislo", 5);
    // Route rows point at a stop through this key, not through its number, so an overwrite must
    // keep it.
    const int key = dm.TableZast.intValue("Ide");
    DataSetBuilder b = DataSetBuilder::zpd("", "");
    b.writeSection(Section::Stops, [&](ByteWriter& w) {
        writeSectionName(w, "ZASTAVKY");
        writeNamedListRecord(w, {5, "NEW", {"c1"}}, dm.codeTable, false);
        writeNamedListRecord(w, {6, "SIX", {}}, dm.codeTable, false);
        w.u16le(0xFFFF);
    });
    const QString f = path("s.zpd");
    ASSERT_TRUE(test::writeFile(f, b.finish()));

    check.answers = {2}; // Skip
    read(f, selStops);
    EXPECT_EQ(rows(dm.TableZast), (std::vector<std::string>{"5 OLD c0", "6 SIX "}));
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0], "Stop number 0005 [NEW] already exists!|");

    check.answers = {1}; // Overwrite keeps the key
    check.lines.clear();
    read(f, selStops);
    EXPECT_EQ(rows(dm.TableZast), (std::vector<std::string>{"5 NEW c1", "6 SIX "}));
    // Record 6 came in with the first read, so now both numbers are duplicates.
    EXPECT_EQ(check.lines.size(), 2u);
    dm.TableZast.locate("Cislo", 5);
    EXPECT_EQ(dm.TableZast.intValue("Ide"), key);
}

TEST_F(NamedListTest, ReadCommandsFillsOnlyExistingRecords)
{
    add(dm.TableLinky, 1, "ONE", "old");
    add(dm.TableLinky, 2, "TWO", "keep");
    DataSetBuilder b = DataSetBuilder::zpd("", "");
    b.writeSection(Section::Lines, [&](ByteWriter& w) {
        writeSectionName(w, "LINKY");
        // The name differs from the stored "ONE" to show that only the commands are taken over.
        writeNamedListRecord(w, {1, "OTHER", {"n1", "n2"}}, dm.codeTable, false);
        // Number 3 has no record in the table, and reading commands must not create one.
        writeNamedListRecord(w, {3, "THREE", {"x"}}, dm.codeTable, false);
        w.u16le(0xFFFF);
    });
    const QString f = path("c.zpd");
    ASSERT_TRUE(test::writeFile(f, b.finish()));
    read(f, selLineCommands);
    EXPECT_EQ(rows(dm.TableLinky), (std::vector<std::string>{"1 ONE n1/n2", "2 TWO keep"}));

    // From a ZPF nothing is read.
}

TEST_F(NamedListTest, ExportBothVariants)
{
    add(dm.TableZast, 12, "NORTH", "c1\r\nc2");
    add(dm.TableZast, 3, QString::fromUtf8("Čtvrť"));
    dm.setTableOrder(dm.TableZast, false);
    // The extension picks the variant: .zs holds numbers and names, .txt the commands too. The
    // text is Windows-1250, so "Čtvrť" becomes C8 t v r 9D.
    for (const auto& [name, content] : std::vector<std::pair<const char*, std::string>>{
             {"s.zs", "3\t\xC8tvr\x9D\r\n12\tNORTH\r\n"},
             {"s.txt", "3\t\xC8tvr\x9D\r\n12\tNORTH\tc1\r\n\t\tc2\r\n"}}) {
        dm.fileName = path(name);
        dm.runOperation(selAll, [&](int) { exportNamedList(dm, TableId::Zast); });
        EXPECT_EQ(test::readFile(dm.fileName), content) << name;
    }
    EXPECT_EQ(dm.TableZast.indexName(), "byjmeno"); // the user's order comes back

    dm.fileName = path("none.txt");
    dm.runOperation(selAll, [&](int) { exportNamedList(dm, TableId::Linky); });
    EXPECT_FALSE(QFileInfo::exists(dm.fileName));
}

TEST_F(NamedListTest, ImportPlainAndWithCommands)
{
    const QString zs = path("a.zs");
    // Mixes LF, CR and CR LF. In a .zs the command row is passed over and the third field "x" is
    // dropped; a blank may part number and name.
    ASSERT_TRUE(test::writeFile(zs, std::string("; stops\r\n12 NORTH\n\t\tignored\r13\tSOUTH\tx\r\n")));
    import(TableId::Zast, zs, selStops);
    EXPECT_EQ(rows(dm.TableZast), (std::vector<std::string>{"12 NORTH ", "13 SOUTH "}));

    const QString txt = path("l.txt");
    // A command row before the first record is not lost: "first" is kept and put in front of the
    // commands of record 7. The text after the blank in "7 x" is ignored.
    ASSERT_TRUE(test::writeFile(txt, std::string("\t\tfirst\r\n7 x\tSEVEN\tc1\r\n\t\tc2\r\n8\tEIGHT\r\n")));
    import(TableId::Linky, txt, selLines);
    EXPECT_EQ(rows(dm.TableLinky), (std::vector<std::string>{"7 SEVEN first/c1/c2", "8 EIGHT "}));
    EXPECT_TRUE(check.lines.empty());
}

TEST_F(NamedListTest, ImportNumberErrorStopsTheFile)
{
    const QString txt = path("l.txt");
    // Lines go up to 999. The error ends the file, so record 1 stays and the valid row 3 is not
    // reached.
    ASSERT_TRUE(test::writeFile(txt, std::string("1\tONE\r\n1000\tBIG\r\n2\tTWO\r\n")));
    import(TableId::Linky, txt, selLines);
    EXPECT_EQ(rows(dm.TableLinky), std::vector<std::string>{"1 ONE "});
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0], "Line number error  [1000\tBIG]|(row 2)");
    EXPECT_FALSE(dm.storno);

    const QString cl = path("d.cl");
    ASSERT_TRUE(test::writeFile(cl, std::string("1005\tFAR\r\n")));
    check.lines.clear();
    check.answers = {3};
    import(TableId::Cile, cl, selDestinations);
    EXPECT_TRUE(rows(dm.TableCile).empty());
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0], "Destination number error|(row 1)");
    EXPECT_TRUE(dm.storno);
}

TEST_F(NamedListTest, ImportDuplicateNumberAndNameQuestions)
{
    add(dm.TableZast, 1, "ONE", "old");
    const QString zs = path("a.txt");
    ASSERT_TRUE(test::writeFile(zs, std::string("1\tNEWONE\tc\r\n2\tONE\r\n3\tONE\r\n4\tone\r\n")));
    // One answer for the number question in row 1 and one for the name question in row 3; row 4
    // needs none because "one" differs in case.
    check.answers = {1, 2};
    check.answerForAll = false;
    import(TableId::Zast, zs, selStops);
    // 1 overwritten, so "ONE" is free for 2; 3 repeats the name of 2 and is refused (No); names compare exactly.
    EXPECT_EQ(rows(dm.TableZast), (std::vector<std::string>{"1 NEWONE c", "2 ONE ", "4 one "}));
    ASSERT_EQ(check.lines.size(), 2u);
    EXPECT_EQ(check.lines[0], "Stop number 0001 [NEWONE] already exists!|(row 1)");
    EXPECT_EQ(check.lines[1], "Stop name 'ONE' is already used.\rStill insert?|(row 3)");
    EXPECT_EQ(lastNameAnswer(dm), 2);

    // Name question with "for all": Yes once holds for every later duplicate name.
    check.lines.clear();
    check.answers = {1};
    check.answerForAll = true;
    const QString more = path("b.txt");
    ASSERT_TRUE(test::writeFile(more, std::string("5\tONE\r\n6\tONE\r\n")));
    import(TableId::Zast, more, selStops);
    // The Yes for row 1 covers row 2, so both go in and 3 records become 5 with one question.
    EXPECT_EQ(rows(dm.TableZast).size(), 5u);
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0], "Stop name 'ONE' is already used.\rStill insert?|(row 1)");
    EXPECT_EQ(lastNameAnswer(dm), 1);
}

TEST_F(NamedListTest, ReadEmptiesOnlyAfterTheFileOpened)
{
    add(dm.TableZast, 1, "KEEP");
    // Asks for the table to be emptied by the next import. The request must not act before the
    // file is open, or a mistyped name would cost the user the list.
    emptyBeforeNextImport(dm, TableId::Zast);
    import(TableId::Zast, path("missing.zs"), selStops);
    EXPECT_EQ(rows(dm.TableZast).size(), 1u);
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "File " + path("missing.zs").toStdString() + ": Access denied!");

    const QString zs = path("a.zs");
    ASSERT_TRUE(test::writeFile(zs, std::string("2\tNEW\r\n")));
    emptyBeforeNextImport(dm, TableId::Zast);
    import(TableId::Zast, zs, selStops);
    EXPECT_EQ(rows(dm.TableZast), std::vector<std::string>{"2 NEW "});
}

TEST_F(NamedListTest, UsedStopsAndDestinationsAreProtected)
{
    add(dm.TableZast, 1, "USED");
    add(dm.TableZast, 2, "FREE");
    add(dm.TableCile, 1, "DEST");
    dm.TableZast.locate("Cislo", 1);
    const int stopKey = dm.TableZast.intValue("Ide");
    dm.TableCile.first();
    const int destKey = dm.TableCile.intValue("Ide");
    QSqlQuery q(dm.database());
    // The smery row refers to the destination by its key, and the trasy row below refers to the
    // stop by its key; the numbers in Cislo play no part.
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (1, 1, 1, %1)")
                           .arg(destKey)));
    ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast) VALUES (1, 1, %1)").arg(stopKey)));
    EXPECT_TRUE(stopIsUsed(dm, stopKey));
    EXPECT_TRUE(anyTraceRows(dm));

    dm.TableZast.locate("Cislo", 1);
    // A used record is refused with a plain statement; the unused one further down leads to a
    // question instead.
    EXPECT_FALSE(dm.TableZast.deleteRecord());
    EXPECT_EQ(asker.texts.back(), "Stop is used in routes.\rIt can't be deleted!");
    dm.TableCile.first();
    EXPECT_FALSE(dm.TableCile.deleteRecord());
    EXPECT_EQ(asker.texts.back(), "Destination is already used in routes.\rIt can't be deleted!");

    asker.texts.clear();
    asker.replies = {Reply::No};
    dm.TableZast.locate("Cislo", 2);
    EXPECT_FALSE(dm.TableZast.deleteRecord());
    EXPECT_EQ(asker.texts.back(), "Really delete stop 0002 ?");
    dm.TableZast.locate("Cislo", 2);
    EXPECT_TRUE(dm.TableZast.deleteRecord());
    EXPECT_EQ(rows(dm.TableZast).size(), 1u);

    // A used stop's number change is asked about only while its number box has the focus.
    bool focus = false, readOnly = false;
    // The first callback tells whether the box has the focus, the second receives its read-only
    // state. Both refer to the locals above, so the test can switch the focus between calls.
    setNumberBox(dm, TableId::Zast, {[&] { return focus; }, [&](bool r) { readOnly = r; }});
    dm.TableZast.locate("Cislo", 1);
    EXPECT_TRUE(dm.TableZast.edit());
    // Ends the edit that was just allowed, so the next edit() starts afresh and has to ask.
    dm.TableZast.cancel();
    focus = true;
    asker.texts.clear();
    asker.replies = {Reply::No};
    EXPECT_FALSE(dm.TableZast.edit());
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(asker.texts.back(), "Stop is used in routes.\rStill number change?");
}

TEST_F(NamedListTest, DeleteCommandsOneAndAll)
{
    add(dm.TableCile, 1, "A", "c1");
    add(dm.TableCile, 2, "B", "c2");
    dm.TableCile.locate("Cislo", 2);
    // Mode 1 clears the current record, which locate() chose; mode 2 below clears the whole table.
    deleteNamedListCommands(dm, TableId::Cile, 1);
    EXPECT_EQ(asker.texts.back(), "Really delete commads from destination 002 ?");
    EXPECT_EQ(rows(dm.TableCile), (std::vector<std::string>{"1 A c1", "2 B "}));
    asker.replies = {Reply::No};
    deleteNamedListCommands(dm, TableId::Cile, 2);
    EXPECT_EQ(rows(dm.TableCile)[0], "1 A c1");
    deleteNamedListCommands(dm, TableId::Cile, 2);
    EXPECT_EQ(asker.texts.back(), "Really delete commads from all destinations ?");
    EXPECT_EQ(rows(dm.TableCile), (std::vector<std::string>{"1 A ", "2 B "}));
}

TEST_F(NamedListTest, CommandCheckOnlyForWhatTheUserTyped)
{
    add(dm.TableLinky, 1, "OK");
    ASSERT_TRUE(dm.TableLinky.edit());
    // g is no hex digit. encodeDeviceText does not reject such text but makes a zero byte of it,
    // as with "$z4", so post() has to refuse it.
    dm.TableLinky.setValue("Povel", "bad $g1");
    EXPECT_FALSE(dm.TableLinky.post());
    dm.TableLinky.cancel();
    EXPECT_EQ(asker.texts.back(), "Illegal using of character $ in command (-s)");
}

TEST_F(NamedListTest, RouteCheckRunsOnlyWithRoutesAndMayCancel)
{
    add(dm.TableZast, 1, "A");
    int checks = 0;
    setRouteCheck([&](TDataMod& d) {
        ++checks;
        d.storno = true;
    });
    const QString f = path("r.zpd");
    generate(f);
    EXPECT_EQ(checks, 0); // no routes
    EXPECT_TRUE(QFileInfo::exists(f));

    QFile::remove(f);
    QSqlQuery q(dm.database());
    ASSERT_TRUE(q.exec("INSERT INTO smery (IdeSmeru, Linka, Smer, Idecil) VALUES (1, 1, 1, 1)"));
    generate(f);
    // Taken out before the checks below, because the lambda refers to the local counter and the
    // route check is not tied to this dm.
    setRouteCheck({});
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(QFileInfo::exists(f));
    EXPECT_TRUE(dm.generateResult.empty());
}

TEST_F(NamedListTest, ZpfHoldsNoLinesAndCommandsAreReadFromZpdOnly)
{
    std::vector<uint8_t> cfg(4096, 0);
    const uint16_t w = computeExportHeaderSum(cfg);
    cfg[254] = uint8_t(w);
    cfg[255] = uint8_t(w >> 8);
    std::string zpf = test::byteString({0x54, 0x76, 0x02, 0x10, 0x00, 0x10});
    zpf.append(cfg.begin(), cfg.end());
    zpf += test::byteString({0, 0, 0, 0});
    const QString f = path("t.zpf");
    ASSERT_TRUE(test::writeFile(f, zpf));
    add(dm.TableLinky, 4, "FOUR", "c");
    add(dm.TableZast, 4, "STOP", "s1");
    generate(f, 2);
    dm.TableLinky.emptyTable();
    read(f, selLines);
    EXPECT_TRUE(rows(dm.TableLinky).empty());
    dm.TableZast.locate("Cislo", 4);
    dm.TableZast.edit();
    // Differs from the "s1" in the ZPF, so a read that did take the commands would show.
    dm.TableZast.setValue("Povel", "other");
    ASSERT_TRUE(dm.TableZast.post());
    read(f, selStopCommands);
    EXPECT_EQ(rows(dm.TableZast), std::vector<std::string>{"4 STOP other"});
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(NamedListTest, WritingStopsLeavesNumberOrderAndDestinationsFollowTheirFlag)
{
    add(dm.TableZast, 2, "A");
    add(dm.TableZast, 1, "B");
    add(dm.TableCile, 2, "A");
    add(dm.TableCile, 1, "B");
    dm.setTableOrder(dm.TableZast, false);
    dm.destinationsByNumber = false;
    const QString f = path("o.zpd");
    generate(f);
    EXPECT_TRUE(dm.sortByNumber[size_t(TableId::Zast)]);
    EXPECT_EQ(dm.TableZast.indexName(), "bycislo");
    // Destinations in name order: 2 "A" before 1 "B"; stops always by number.
    DataSetHeader h;
    const std::string bytes = test::readFile(f);
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(parseDataSetHeader(file, DataSetKind::Zpd, h), HeaderFault::None);
    // A record begins with its number, low byte first, and filePos leads to the first record
    // behind the section name, so this byte is the number itself while it is below 256.
    EXPECT_EQ(uint8_t(bytes[h.filePos(Section::Destinations)]), 2);
    EXPECT_EQ(uint8_t(bytes[h.filePos(Section::Stops)]), 1);
}

// Extra information and announcements: the same design as the lines, with their own values.
struct ZpdOnlyMember {
    TableId id;
    // selector reads whole records, commandsSelector only refills the commands of records already
    // there.
    int selector, commandsSelector;
    const char* deleteOne;      // the delete question of number 7
    const char* deleteCommands; // the delete-commands question of number 7
    const char* numberError;
};

class ZpdOnlyMemberTest : public NamedListTest, public ::testing::WithParamInterface<ZpdOnlyMember> {
protected:
    // Looked up anew at each call, as GetParam() is valid only while a parameterised test runs.
    Table& table() { return dm.table(GetParam().id); }
    // A ZPD holding the member's section with the given records (command lines written as given).
    QString zpdWith(const char* name, const std::vector<TNamedListRecord>& records)
    {
        const Section s = GetParam().id == TableId::MimInfo ? Section::ExtraInfo : Section::Announcements;
        DataSetBuilder b = DataSetBuilder::zpd("", "");
        b.writeSection(s, [&](ByteWriter& w) {
            writeSectionName(w, sectionInfo(s).name);
            for (const TNamedListRecord& r : records)
                writeNamedListRecord(w, r, dm.codeTable, false);
            w.u16le(0xFFFF);
        });
        const QString f = path(name);
        EXPECT_TRUE(test::writeFile(f, b.finish()));
        return f;
    }
};

TEST_P(ZpdOnlyMemberTest, RoundTripThroughZpdButNotZpf)
{
    add(table(), 12, "TWELVE", "c1\r\nhW$41");
    add(table(), 0, "ZERO");
    const QString f = path("m.zpd");
    generate(f);
    const auto before = rows(table());
    dm.newDatabase();
    read(f, GetParam().selector);
    EXPECT_EQ(rows(table()), before);
    EXPECT_EQ(before[1], "12 TWELVE c1/hW$41");

    // A ZPF has no place for the section: the reader does nothing even when pointed at ZPD bytes.
    dm.newDatabase();
    const QString zpf = path("m.zpf");
    // The bytes stay those of a ZPD and dm.fileType is still 3; only the file's suffix says ZPF.
    QFile::copy(f, zpf);
    read(zpf, GetParam().selector);
    EXPECT_TRUE(rows(table()).empty());
}

TEST_P(ZpdOnlyMemberTest, SectionReaderAlwaysEscapesAfterHwButCommandsReaderFollowsTheOption)
{
    dm.hexW = false;
    const QString f = zpdWith("h.zpd", {{3, "THREE", {"hW$41", "x1"}}});
    // hexW is off, yet the "A" after "hW" comes back as $41; the commands reader further down
    // gives the plain "A" for the same bytes.
    read(f, GetParam().selector);
    EXPECT_EQ(rows(table()), std::vector<std::string>{"3 THREE hW$41/x1"});

    ASSERT_TRUE(table().locate("Cislo", 3) && table().edit());
    table().setValue("Jmeno", "KEPT");
    ASSERT_TRUE(table().post());
    // Record 4 is not in the table and must not be added, and the name "OTHER" must not replace
    // "KEPT".
    const QString g = zpdWith("c.zpd", {{3, "OTHER", {"hW$41", "x2"}}, {4, "NONE", {"y"}}});
    read(g, GetParam().commandsSelector);
    EXPECT_EQ(rows(table()), std::vector<std::string>{"3 KEPT hWA/x2"});
}

TEST_P(ZpdOnlyMemberTest, ImportTakesZeroTo9999AndRefuses10000)
{
    const QString txt = path("m.dat"); // always with commands, whatever the file is called
    // The command row counts too, which is why 10000 is reported at row 4; the valid row after it
    // is not read.
    ASSERT_TRUE(test::writeFile(txt, std::string("0\tZERO\tc0\r\n9999\tLAST\tc1\r\n\t\tc2\r\n10000\tOVER\r\n1\tNO\r\n")));
    import(GetParam().id, txt, GetParam().selector);
    EXPECT_EQ(rows(table()), (std::vector<std::string>{"0 ZERO c0", "9999 LAST c1/c2"}));
    ASSERT_EQ(check.lines.size(), 1u);
    EXPECT_EQ(check.lines[0], std::string(GetParam().numberError) + "|(row 4)");

    dm.fileName = path("out.txt");
    dm.runOperation(selAll, [&](int) { exportNamedList(dm, GetParam().id); });
    EXPECT_EQ(test::readFile(dm.fileName), "0\tZERO\tc0\r\n9999\tLAST\tc1\r\n\t\tc2\r\n");
}

TEST_P(ZpdOnlyMemberTest, QuestionsShowTheMembersNumberFormats)
{
    add(table(), 7, "SEVEN", "c");
    ASSERT_TRUE(table().locate("Cislo", 7));
    // One No for each question, so the record and its commands stay.
    asker.replies = {Reply::No, Reply::No};
    deleteNamedListCommands(dm, GetParam().id, 1);
    EXPECT_FALSE(table().deleteRecord());
    ASSERT_EQ(asker.texts.size(), 2u);
    EXPECT_EQ(asker.texts[0], GetParam().deleteCommands);
    EXPECT_EQ(asker.texts[1], GetParam().deleteOne);
    EXPECT_EQ(namedListNumberText(dm, GetParam().id, 7), "0007");
}

TEST_P(ZpdOnlyMemberTest, WriterFollowsTheSortButtonAndReaderSetsIt)
{
    add(table(), 1, "B");
    add(table(), 2, "A");
    dm.setTableOrder(table(), false);
    const QString f = path("o.zpd");
    generate(f);
    const Section s = GetParam().id == TableId::MimInfo ? Section::ExtraInfo : Section::Announcements;
    DataSetHeader h;
    const std::string bytes = test::readFile(f);
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(parseDataSetHeader(file, DataSetKind::Zpd, h), HeaderFault::None);
    EXPECT_EQ(uint8_t(bytes[h.filePos(s)]), 2); // name order: "A" first

    for (const auto& [numbers, byNumber] :
         std::vector<std::pair<std::vector<uint16_t>, bool>>{{{5, 2, 9}, false}, {{2, 5, 9}, true}}) {
        std::vector<TNamedListRecord> recs;
        for (uint16_t n : numbers)
            recs.push_back({n, "N" + std::to_string(n), {}});
        dm.newDatabase();
        dm.setTableOrder(table(), !byNumber);
        read(zpdWith("s.zpd", recs), GetParam().selector);
        EXPECT_EQ(dm.sortByNumber[size_t(GetParam().id)], byNumber);
        EXPECT_EQ(table().indexName(), byNumber ? "bycislo" : "byjmeno");
    }
}

TEST_P(ZpdOnlyMemberTest, ReadOfAMissingFileKeepsTheTable)
{
    add(table(), 1, "KEEP");
    emptyBeforeNextImport(dm, GetParam().id);
    import(GetParam().id, path("missing.txt"), GetParam().selector);
    dm.fileName = path("missing.zpd");
    dm.runOperation(GetParam().selector, [&](int s) { readDatabaseFileReplacing(dm, s); });
    EXPECT_EQ(rows(table()), std::vector<std::string>{"1 KEEP "});
    ASSERT_EQ(asker.texts.size(), 2u);
    EXPECT_EQ(asker.texts[1], "File " + path("missing.zpd").toStdString() + ": Access denied!");
}

// Runs each of the tests above once per member. The last argument builds the suffix of the test
// name, which must differ between members and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Members, ZpdOnlyMemberTest,
    ::testing::Values(ZpdOnlyMember{TableId::MimInfo, selExtraInfo, selExtraInfoCommands,
                                    "Really delete extra information 0007 ?",
                                    "Really delete commads from extra information 007 ?",
                                    "Extra information number error"},
                      ZpdOnlyMember{TableId::HlasRev, selAnnouncements, selAnnouncementCommands,
                                    "Really delete instector's announcement 0007 ?",
                                    "Really delete commads from inspector's announcement 0007 ?",
                                    "Instector's announcement number error"}),
    [](const auto& info) { return info.param.id == TableId::MimInfo ? "ExtraInfo" : "Announcements"; });
