// The open document and its data set file: what Open, the table windows' Read and Add, and Save do to the tables
// and to the file when the file is damaged, of another kind, or holds sections this build cannot read.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/namedlist.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/zpdio.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

std::string nameRecord(std::string_view name)
{
    std::string out(16, '\0');
    out += name;
    out.append(16 - name.size(), '\0');
    return out;
}

std::string word(uint16_t v)
{
    return {char(v & 0xFF), char(v >> 8)};
}

// A stop record as the writer makes it.
std::string stopRecord(uint16_t number, const std::string& name)
{
    return word(number) + word(uint16_t(name.size() + 2)) + "\x80" + name + "\r";
}

// A ZPD whose stops section holds `stops` (record bytes and end word as given) followed by a lines section with
// line 9, so that a stops section without its end mark runs into the lines section.
std::string zpdWithStops(const std::string& stops, const std::string& validity = {})
{
    std::string f(128, '\0');
    f.replace(0, 8, "DTAKZ100");
    f += char(validity.size());
    f += validity;
    const size_t stopsPos = f.size() + 32;
    f += nameRecord("ZASTAVKY") + stops;
    const size_t linesPos = f.size() + 32;
    f += nameRecord("LINKY") + stopRecord(9, "LINE") + word(0xFFFF);
    const size_t end = f.size();
    f += word(0xFFFF) + word(0xFFFF);
    auto put32 = [&](size_t at, size_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    };
    put32(72, stopsPos);
    put32(116, linesPos);
    put32(64, end);
    return f;
}

std::string validZpf()
{
    std::vector<uint8_t> cfg(4096, 0);
    for (size_t i = 0; i < 200; ++i)
        cfg[i] = uint8_t(i * 7);
    const uint16_t w = computeExportHeaderSum(cfg);
    cfg[254] = uint8_t(w);
    cfg[255] = uint8_t(w >> 8);
    std::string zpf = "\x54\x76\x02\x10";
    zpf += word(0x1000);
    zpf.append(cfg.begin(), cfg.end());
    zpf += std::string(4, '\0');
    return zpf;
}

class DocumentTest : public test::DataModFixture {
protected:
    void add(Table& t, int number, const QString& name, const QString& memo = {})
    {
        ASSERT_TRUE(t.append());
        t.setValue("Cislo", number);
        t.setValue("Jmeno", name);
        t.setValue("Povel", memo);
        ASSERT_TRUE(t.post());
    }
    QString path(const char* name) const { return dir.filePath(name); }
    void generate(const QString& file, int type = 3)
    {
        dm.fileName = file;
        dm.fileType = type;
        dm.runOperation(selAll, [&](int s) { generateDatabaseFile(dm, s); });
    }
    bool open(const QString& file)
    {
        bool ok = false;
        dm.runOperation(selAll, [&](int) { ok = openDataSetFile(dm, file); });
        return ok;
    }
    // "number name" of every record in number order, straight from the database.
    std::vector<std::string> rows(Table& t)
    {
        std::vector<std::string> out;
        QSqlQuery q(dm.database());
        q.exec(QStringLiteral("SELECT Cislo, Jmeno FROM \"%1\" ORDER BY Cislo").arg(t.def().name));
        while (q.next())
            out.push_back((q.value(0).toString() + " " + q.value(1).toString()).toStdString());
        return out;
    }
};

using Rows = std::vector<std::string>;

} // namespace

// Every damaged stops section, met by Open, Read or Add, leaves every table, the key counters, the document and
// its validity code as they were, and says what is wrong.
TEST_F(DocumentTest, DamagedSectionLeavesTheTablesAsTheyWere)
{
    const std::string good = stopRecord(5, "FIVE") + stopRecord(6, "SIX");
    struct Damage {
        const char* what;
        std::string stops;
    };
    std::string noCr = stopRecord(7, "SEVEN");
    noCr.back() = 'X';
    std::string lying = stopRecord(7, "SEVEN");
    lying[2] = char(200);
    const Damage damages[] = {
        {"missing CR", good + noCr + word(0xFFFF)},
        {"missing end mark", good + stopRecord(7, "SEVEN")},
        {"lying length", good + lying + word(0xFFFF)},
    };
    enum class Op { Open, Read, Add };
    for (const Damage& d : damages) {
        for (const Op op : {Op::Open, Op::Read, Op::Add}) {
            SCOPED_TRACE(std::string(d.what) + (op == Op::Open ? " / Open" : op == Op::Read ? " / Read" : " / Add"));
            // The document before: a file with two stops, a line and a validity code.
            const QString before = path("before.zpd");
            ASSERT_TRUE(test::writeFile(before, zpdWithStops(stopRecord(1, "KEEP") + stopRecord(2, "ALSO") +
                                                                 word(0xFFFF),
                                                             std::string("\x05\x01", 2))));
            ASSERT_TRUE(open(before));
            const int nextKey = dm.nextStopKey;
            const QString bad = path("bad.zpd");
            ASSERT_TRUE(test::writeFile(bad, zpdWithStops(d.stops)));
            asker.texts.clear();
            bool ok = true;
            if (op == Op::Open) {
                ok = open(bad);
            } else {
                dm.fileName = bad;
                dm.runOperation(selStops, [&](int s) {
                    ok = op == Op::Read ? readDatabaseFileReplacing(dm, s) : readDatabaseFile(dm, s);
                });
            }
            EXPECT_FALSE(ok);
            ASSERT_EQ(asker.texts.size(), 1u);
            EXPECT_NE(asker.texts[0].find("bad.zpd"), std::string::npos) << asker.texts[0];
            EXPECT_EQ(rows(dm.TableZast), (Rows{"1 KEEP", "2 ALSO"}));
            EXPECT_EQ(rows(dm.TableLinky), (Rows{"9 LINE"}));
            EXPECT_EQ(dm.TableZast.recordCount(), 2);
            EXPECT_EQ(dm.nextStopKey, nextKey);
            EXPECT_EQ(dm.document.fileName, before);
            EXPECT_EQ(dm.fileName, before);
            EXPECT_EQ(dm.validityCode, std::string("\x05\x01", 2));
            EXPECT_FALSE(dm.working);
        }
    }
}

// A table window's Add from a ZPD does not turn the open ZPF into a ZPD: Save keeps the kind and the
// configuration part.
TEST_F(DocumentTest, ReadingASectionKeepsTheDocumentsFileKind)
{
    const QString zpf = path("vehicle.zpf");
    ASSERT_TRUE(test::writeFile(zpf, validZpf()));
    ASSERT_TRUE(open(zpf));
    EXPECT_EQ(dm.document.fileType, 2);
    const QString other = path("other.zpd");
    ASSERT_TRUE(test::writeFile(other, zpdWithStops(stopRecord(3, "OTHER") + word(0xFFFF))));
    dm.fileName = other;
    dm.runOperation(selStops, [&](int s) { readDatabaseFile(dm, s); });
    EXPECT_EQ(rows(dm.TableZast), (Rows{"3 OTHER"}));
    EXPECT_EQ(dm.fileName, zpf);
    EXPECT_EQ(dm.fileType, 2);

    // Save: the main window names the document's file and nothing else.
    dm.fileName = zpf;
    dm.runOperation(selAll, [&](int s) { generateDatabaseFile(dm, s); });
    EXPECT_EQ(dm.generateResult, "\r");
    const std::string saved = test::readFile(zpf);
    ASSERT_GT(saved.size(), 4106u);
    EXPECT_EQ(saved.substr(0, 4), std::string("\x54\x76\x02\x10"));
    EXPECT_EQ(saved.substr(6, 200), validZpf().substr(6, 200));
}

// Open of a ZPF after a ZPD does not carry the ZPD's validity code and data version on; New resets both.
TEST_F(DocumentTest, ValidityCodeAndDataVersionBelongToTheirFile)
{
    const QString zpd = path("a.zpd");
    std::string bytes = zpdWithStops(word(0xFFFF), std::string("\x07\x02", 2));
    bytes.replace(8, 3, "V12");
    ASSERT_TRUE(test::writeFile(zpd, bytes));
    ASSERT_TRUE(open(zpd));
    EXPECT_EQ(dm.validityCode, std::string("\x07\x02", 2));
    EXPECT_EQ(dm.dataVersion, "V12");

    const QString zpf = path("b.zpf");
    ASSERT_TRUE(test::writeFile(zpf, validZpf()));
    ASSERT_TRUE(open(zpf));
    EXPECT_TRUE(dm.validityCode.empty());
    EXPECT_TRUE(dm.dataVersion.isEmpty());

    ASSERT_TRUE(open(zpd));
    dm.newDatabase();
    EXPECT_TRUE(dm.validityCode.empty());
    EXPECT_TRUE(dm.dataVersion.isEmpty());
    EXPECT_TRUE(dm.document.fileName.isEmpty());
}

// A file refused at its header leaves the previous document whole: still the Save target, tables unchanged.
TEST_F(DocumentTest, RefusedOpenKeepsThePreviousDocument)
{
    const QString good = path("good.zpd");
    ASSERT_TRUE(test::writeFile(good, zpdWithStops(stopRecord(1, "KEEP") + word(0xFFFF))));
    ASSERT_TRUE(open(good));
    add(dm.TableZast, 2, "TYPED");
    ASSERT_TRUE(dm.modified);
    const QString bad = path("bad.zpd");
    ASSERT_TRUE(test::writeFile(bad, std::string("not a data set at all")));
    asker.texts.clear();
    EXPECT_FALSE(open(bad));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Invalid file format"});
    EXPECT_EQ(rows(dm.TableZast), (Rows{"1 KEEP", "2 TYPED"}));
    EXPECT_EQ(dm.document.fileName, good);
    EXPECT_TRUE(dm.modified);
    EXPECT_TRUE(dm.hasData);
}

// Sections without a reader in this build are reported at Open; Save into that file is refused, another file
// can be written. Data-driven: the case disappears when the section's reader is registered.
TEST_F(DocumentTest, UnreadableSectionIsReportedAndProtectsItsFile)
{
    struct Unregistered {
        SectionReader reader = sectionReader(Section::Routes);
        SectionWriter writer = sectionWriter(Section::Routes);
        Unregistered() { registerSection(Section::Routes, writer, {}); }
        ~Unregistered() { registerSection(Section::Routes, writer, reader); }
    } noRoutesReader;

    std::string bytes = zpdWithStops(stopRecord(1, "A") + word(0xFFFF));
    // A routes section before the end mark: its name record and an end word.
    const size_t at = bytes.size() - 4;
    bytes.insert(at, nameRecord("SMERY") + word(0xFFFF));
    const size_t routesPos = at + 32;
    for (int i = 0; i < 4; ++i)
        bytes[88 + size_t(i)] = char((routesPos >> (8 * i)) & 0xFF);
    const QString f = path("routes.zpd");
    ASSERT_TRUE(test::writeFile(f, bytes));

    asker.texts.clear();
    ASSERT_TRUE(open(f));
    EXPECT_EQ(rows(dm.TableZast), (Rows{"1 A"}));
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_NE(asker.texts[0].find("Routes"), std::string::npos) << asker.texts[0];
    EXPECT_EQ(dm.document.unreadSections, std::vector<Section>{Section::Routes});

    asker.texts.clear();
    dm.fileName = f;
    dm.runOperation(selAll, [&](int s) { generateDatabaseFile(dm, s); });
    EXPECT_TRUE(dm.generateResult.empty());
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(test::readFile(f), bytes);
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_NE(asker.texts[0].find("Save as"), std::string::npos) << asker.texts[0];

    const QString other = path("other.zpd");
    generate(other);
    EXPECT_EQ(dm.generateResult, "\r");
    EXPECT_EQ(dm.document.fileName, other);
    EXPECT_TRUE(dm.document.unreadSections.empty());
}

// A record whose lines do not fit its 16-bit length word stops the generation, names the record, and leaves the
// file as it was.
TEST_F(DocumentTest, RecordLongerThanItsLengthWordIsRefused)
{
    add(dm.TableZast, 12, "BIG", QString(70000, QLatin1Char('z')));
    const QString f = path("big.zpd");
    ASSERT_TRUE(test::writeFile(f, std::string("previous")));
    generate(f);
    EXPECT_TRUE(dm.generateResult.empty());
    EXPECT_EQ(test::readFile(f), "previous");
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_NE(asker.texts[0].find("Stops 0012 [BIG]"), std::string::npos) << asker.texts[0];
    EXPECT_FALSE(dm.working);
}

// Numbers never leave their range, whether typed (the window asks the table first), imported or read.
TEST_F(DocumentTest, NumbersOutsideTheirRangeAreRefused)
{
    Table& t = dm.TableZast;
    EXPECT_EQ(t.valueError("Cislo", "-1").toStdString(),
              "-1 is not a valid value for field 'Cislo'. The allowed range is 0 to 9999.");
    EXPECT_EQ(t.valueError("Cislo", "12ab").toStdString(), "'12ab' is not a valid integer value for field 'Cislo'.");
    EXPECT_FALSE(t.valueError("Cislo", "10000").isEmpty());
    EXPECT_TRUE(t.valueError("Cislo", " 42").isEmpty());
    EXPECT_TRUE(t.valueError("Cislo", "").isEmpty());
    EXPECT_FALSE(dm.TableLinky.valueError("Cislo", 1000).isEmpty());
    EXPECT_FALSE(dm.TableCile.valueError("Cislo", 1000).isEmpty()); // three-digit destinations
    ASSERT_TRUE(t.append());
    EXPECT_THROW(t.setValue("Cislo", -1), DbError);
    t.cancel();

    // A stops section with stop 12000: refused with the range message, nothing of the section stays.
    add(t, 1, "KEEP");
    const QString f = path("range.zpd");
    ASSERT_TRUE(test::writeFile(f, zpdWithStops(stopRecord(4, "FOUR") + stopRecord(12000, "FAR") + word(0xFFFF))));
    asker.texts.clear();
    dm.fileName = f;
    dm.runOperation(selStops, [&](int s) { readDatabaseFile(dm, s); });
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_NE(asker.texts[0].find("12000 is not a valid value for field 'Cislo'. The allowed range is 0 to 9999."),
              std::string::npos)
        << asker.texts[0];
    EXPECT_EQ(rows(t), (Rows{"1 KEEP"}));
}

// A number-name file far beyond what the format can hold is refused by name, before it is read.
TEST_F(DocumentTest, HugeTextFileIsRefusedUnread)
{
    add(dm.TableZast, 1, "KEEP");
    const QString f = path("zeros.zs");
    {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.resize(65 * 1024 * 1024)); // sparse: no disk space used
    }
    emptyBeforeNextImport(dm, TableId::Zast);
    dm.fileName = f;
    dm.runOperation(selStops, [&](int s) { dm.importTextFiles(s); });
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_NE(asker.texts[0].find("zeros.zs"), std::string::npos) << asker.texts[0];
    EXPECT_EQ(rows(dm.TableZast), (Rows{"1 KEEP"}));
}

// What the command check passes is written as it stands: blanks before "v" count alike, a trailing "$" stays.
TEST(CommandCheckAndWriter, AgreeOnWhatTheyPass)
{
    const auto table = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);
    const std::string sixteen = "v1234567890123456";
    EXPECT_EQ(checkCommandLine("   " + sixteen, true), CommandFault::None);
    EXPECT_EQ(checkCommandLine(" \t" + sixteen + "7", true), CommandFault::V16TooLong);
    EXPECT_EQ(checkCommandLine("  v\xE1", true), CommandFault::V16National);
    EXPECT_EQ(prepareCommandLine("   " + sixteen, true), sixteen);
    EXPECT_EQ(checkCommandLine("zA12$", false), CommandFault::None);
    EXPECT_EQ(tbkEncodeText(table, "zA12$"), "zA12$");
    EXPECT_EQ(tbkEncodeText(table, "$"), "$");
    EXPECT_EQ(tbkEncodeText(table, "A$41$$B"), "AA$B");

    ByteWriter w;
    ASSERT_TRUE(writeNamedListRecord(w, {1, "N", {"zA12$"}}, table, false));
    const std::string bytes(w.data().begin(), w.data().end());
    EXPECT_EQ(bytes.substr(7), "zA12$\r");
}
