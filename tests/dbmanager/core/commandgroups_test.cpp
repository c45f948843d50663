#include "dbmanager/core/commandgroups.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/zpdio.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"
#include "support/scriptedcheck.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

std::string str(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

const DeviceCodeTable kTable = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);

// ---- the event bytes --------------------------------------------------------------------------------------------

TEST(CommandEventBytes, LinesArePreparedConvertedAndEndedByCr)
{
    EXPECT_EQ(encodeEventLines({"  a$41", "", "   ", "h  x  ", "b$$"}, kTable, false), "aA\rh  x\rb$\r");
    // V16c: a "v" line is cut or padded to exactly 17 characters.
    EXPECT_EQ(encodeEventLines({"v123456789012345678"}, kTable, true), "v1234567890123456\r");
    EXPECT_EQ(encodeEventLines({"vx"}, kTable, true), "vx" + std::string(15, ' ') + "\r");
    EXPECT_EQ(encodeEventLines({"vx"}, kTable, false), "vx\r");
}

TEST(CommandEventBytes, TheLimitCountsConvertedBytesAndNeverSplitsAnEscape)
{
    // 252 characters and CR, then a line of two escapes: two bytes of room are left, the two whole escapes fill
    // them (a count of characters would cut "$4" and write a zero byte).
    const std::string first(252, 'a');
    const std::string bytes = encodeEventLines({first, "$41$42", "more"}, kTable, false);
    ASSERT_EQ(bytes.size(), kMaxEventBytes);
    EXPECT_EQ(bytes.substr(253), "AB");
    // A line that reaches 255 exactly keeps its CR; nothing follows it.
    const std::string exact = encodeEventLines({std::string(254, 'b'), "c"}, kTable, false);
    EXPECT_EQ(exact, std::string(254, 'b') + "\r");
    // Escapes count as the one byte each writes: 100 of them fit whole.
    std::string escapes;
    for (int i = 0; i < 100; ++i)
        escapes += "$7E";
    EXPECT_EQ(encodeEventLines({escapes}, kTable, false), std::string(100, '\x7E') + "\r");
}

TEST(CommandEventBytes, ReaderEscapesAndDropsALineWithoutCr)
{
    const DeviceCodeTable& t = kTable;
    EXPECT_EQ(decodeEventLines(test::byteString({'a', 0x24, 'b', 0x05, '\r', 'c'}), t, false),
              (std::vector<std::string>{"a$24b$05"}));
    // Upper-case digits; a byte the table has no character for.
    EXPECT_EQ(decodeEventLines(test::byteString({0x1F, 0xFF, '\r'}), t, false), (std::vector<std::string>{"$1F$FF"}));
    // With HexW the byte after a line's "hW" is written as an escape, whatever it is.
    EXPECT_EQ(decodeEventLines(test::byteString({'h', 'W', 'A', 'B', '\r'}), t, true), (std::vector<std::string>{"hW$41B"}));
    EXPECT_EQ(decodeEventLines(test::byteString({'h', 'W', 'A', '\r'}), t, false), (std::vector<std::string>{"hWA"}));
    // A character of the code page goes through the table and back.
    const std::string national = kTable.encodeText("\xE8");
    EXPECT_EQ(decodeEventLines(national + "\r\r", t, false), (std::vector<std::string>{"\xE8", ""}));
}

// ---- the table, its section and text files ----------------------------------------------------------------------

class CommandGroupsTest : public test::DataModFixture {
protected:
    kezo::dkezo::CheckDialog* checkDialog() override { return &check; }
    Table& t() { return dm.TablePovely; }
    // A group through the table's rules; fields as "P01=line/line".
    bool add(int number, const QString& name, std::initializer_list<std::pair<const char*, const char*>> memos)
    {
        EXPECT_TRUE(t().append());
        t().setValue("Cislo", number);
        t().setValue("Jmeno", name);
        for (const auto& [field, memo] : memos)
            t().setValue(field, QString::fromLatin1(memo).replace("/", "\r\n"));
        if (t().post())
            return true;
        t().cancel();
        return false;
    }
    void setMemo(int number, const char* field, const char* memo)
    {
        ASSERT_TRUE(t().locate("Cislo", number));
        ASSERT_TRUE(t().edit());
        t().setValue(field, QString::fromLatin1(memo).replace("/", "\r\n"));
        ASSERT_TRUE(t().post());
    }
    // A group stored as an import or an older program stores it: without the post's rules.
    void store(int number, const char* name, const char* field, const std::string& memo)
    {
        QSqlQuery q(dm.database());
        q.prepare(QStringLiteral("INSERT INTO Povely (Ide, Cislo, Jmeno, %1) VALUES "
                                 "((SELECT MAX(Ide) + 1 FROM Povely), ?, ?, ?)")
                      .arg(QLatin1String(field)));
        q.addBindValue(number);
        q.addBindValue(QString::fromLatin1(name));
        q.addBindValue(QString::fromStdString(memo).replace("/", "\r\n"));
        ASSERT_TRUE(q.exec());
        t().refresh();
    }
    // One memo of an existing group set without the post's rules, as a read from a file leaves it.
    void storeMemo(int number, const char* field, const std::string& memo)
    {
        QSqlQuery q(dm.database());
        q.prepare(QStringLiteral("UPDATE Povely SET %1 = ? WHERE Cislo = ?").arg(QLatin1String(field)));
        q.addBindValue(QString::fromStdString(memo).replace("/", "\r\n"));
        q.addBindValue(number);
        ASSERT_TRUE(q.exec());
        t().refresh();
    }
    int keyOf(int number)
    {
        EXPECT_TRUE(t().locate("Cislo", number));
        return t().intValue("Ide");
    }
    void traceRow(int key)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, IdePovelu) VALUES (1, 1, 1, %1)")
                               .arg(key)));
    }
    // "number|name|field=lines/..." of every group in number order (only the memos that hold something).
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        QSqlQuery q(dm.database());
        q.exec("SELECT Cislo, Jmeno, P01, P02, P03, P04, P05, P11, P22, P25, P06, P16 FROM Povely ORDER BY Cislo");
        while (q.next()) {
            std::string row = q.value(0).toString().toStdString() + "|" + q.value(1).toString().toStdString();
            for (int i = 0; i < kEventCount; ++i) {
                const QString memo = q.value(2 + i).toString();
                if (!memo.isEmpty())
                    row += std::string("|") + commandEvents()[size_t(i)].field + "=" +
                           QString(memo).replace("\r\n", "/").toStdString();
            }
            out.push_back(row);
        }
        return out;
    }
    std::string section()
    {
        ByteWriter w;
        writeCommandGroupsSection(dm, w);
        return str(w.data());
    }
    QString path(const char* name) const { return dir.filePath(name); }
    void generate(const QString& file)
    {
        dm.fileName = file;
        dm.fileType = 3;
        dm.runOperation(selAll, [&](int s) { dm.generateDatabaseFile(s); });
    }
    bool read(const QString& file, bool replacing)
    {
        dm.fileName = file;
        bool ok = false;
        dm.runOperation(selCommandGroups, [&](int s) {
            ok = replacing ? readDatabaseFileReplacing(dm, s) : readDatabaseFile(dm, s);
        });
        return ok;
    }
    void import(const QString& file, bool deleteFirst = false)
    {
        if (deleteFirst)
            deleteAllBeforeNextImport(dm);
        dm.fileName = file;
        dm.runOperation(selCommandGroups, [&](int s) { dm.importTextFiles(s); });
    }
    void exportTo(const QString& file)
    {
        dm.fileName = file;
        dm.runOperation(0, [&](int) { exportCommandGroupsText(dm); });
    }
    // A ZPD whose command groups section holds these bytes after its name record.
    QString sectionFile(const char* name, const std::string& bytes)
    {
        DataSetBuilder b = DataSetBuilder::zpd("", "");
        b.writeSection(Section::CommandGroups, [&](ByteWriter& w) {
            writeSectionName(w, "IBIS");
            w.bytes(bytes);
        });
        const QString f = path(name);
        EXPECT_TRUE(test::writeFile(f, b.finish()));
        return f;
    }

    test::ScriptedCheck check;
};

const std::string kName = test::byteString({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'I', 'B', 'I', 'S', 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0});

TEST_F(CommandGroupsTest, SectionOfTheExamples)
{
    // A new database holds only the empty Standard group: no section at all.
    EXPECT_EQ(rows(), std::vector<std::string>{"0|Standard"});
    EXPECT_EQ(section(), "");

    // The Standard group with one event: its name is never listed, the name lists are only their ends.
    setMemo(0, "P06", "x");
    EXPECT_EQ(section(), kName + test::byteString({0, 0, 0x06, 2, 'x', '\r', 0xFF, 0xFF, 0xFF, 0, 0, 0}));

    // A group with two events and its name, events in the table's order whatever the field order of entry.
    ASSERT_TRUE(add(12, "Stop A", {{"P11", "t"}, {"P01", "a1/a2"}}));
    ASSERT_TRUE(add(300, "Wide", {{"P16", "w"}}));
    ASSERT_TRUE(add(13, "Silent", {})); // no commands: neither a group nor a name
    dm.setTableOrder(t(), false);
    EXPECT_EQ(section(), kName + test::byteString({0, 0, 0x06, 2, 'x', '\r', 0xFF,                                 //
                                          12, 0, 0x01, 6, 'a', '1', '\r', 'a', '2', '\r', 0x11, 2, 't', '\r', 0xFF, //
                                          0x2C, 0x01, 0x16, 2, 'w', '\r', 0xFF, 0xFF, 0xFF,                    //
                                          12, 'S', 't', 'o', 'p', ' ', 'A', ' ', ' ', ' ', ' ', ' ', ' ', 0,    //
                                          0x2C, 0x01, 'W', 'i', 'd', 'e', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0,
                                          0}));
}

TEST_F(CommandGroupsTest, SectionLengthByteCountsTheBytesWritten)
{
    std::string memo(252, 'a');
    memo += "/$41$42/more";
    // The post refuses it; an import stores it as it comes.
    EXPECT_FALSE(add(5, "Long", {{"P02", memo.c_str()}}));
    store(5, "Long", "P02", memo);
    const std::string s = section();
    EXPECT_EQ(check.lines, std::vector<std::string>{"Command group is too long|005 - Next 2 takes 261 bytes, an event "
                                                    "holds 255: Continue writes the first 255"});
    ASSERT_GT(s.size(), kName.size() + 4 + 256);
    // Group 0 has no commands: the first group is 5, its event cut at 255 bytes after two whole escapes.
    EXPECT_EQ(s.substr(kName.size(), 4), test::byteString({5, 0, 0x02, 255}));
    EXPECT_EQ(s.substr(kName.size() + 4 + 253, 3), test::byteString({'A', 'B', 0xFF}));
}

TEST_F(CommandGroupsTest, SectionRoundTripThroughAZpd)
{
    setMemo(0, "P16", "s16");
    ASSERT_TRUE(add(1, "One", {{"P05", "n1/$1Bx"}, {"P25", "d1"}}));
    ASSERT_TRUE(add(999, "Last  name", {{"P03", "b/b2"}, {"P04", "i"}, {"P22", "o"}}));
    ASSERT_TRUE(add(256, "Wide", {{"P06", "h1"}}));
    const std::vector<std::string> before = rows();
    generate(path("a.zpd"));
    ASSERT_EQ(dm.generateResult, "\r");

    dm.newDatabase();
    ASSERT_TRUE(read(path("a.zpd"), true));
    // The names are written padded with blanks to 12 and read back less one blank.
    ASSERT_EQ(before, (std::vector<std::string>{"0|Standard|P16=s16", "1|One|P05=n1/$1Bx|P25=d1", "256|Wide|P06=h1",
                                                "999|Last  name|P03=b/b2|P04=i|P22=o"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"0|Standard|P16=s16", "1|One        |P05=n1/$1Bx|P25=d1",
                                                "256|Wide       |P06=h1", "999|Last  name |P03=b/b2|P04=i|P22=o"}));
    EXPECT_TRUE(check.lines.empty()); // the empty Standard group is overwritten without a question

    // "$$" is the byte "$", which reads back as its escape: the same byte again.
    setMemo(1, "P05", "a$$b");
    generate(path("b.zpd"));
    dm.newDatabase();
    ASSERT_TRUE(read(path("b.zpd"), true));
    EXPECT_EQ(rows()[1], "1|One        |P05=a$24b|P25=d1");
    const std::string first = test::readFile(path("b.zpd"));
    generate(path("c.zpd"));
    EXPECT_EQ(test::readFile(path("c.zpd")), first);
}

TEST_F(CommandGroupsTest, SectionReaderNamesAndQuestions)
{
    const std::string name4 = std::string("ABCD") + std::string(8, ' ');
    const std::string section = test::byteString({7, 0, 0x01, 2, 'q', '\r', 0xFF,            //
                                         0xE8, 0x03, 0x01, 2, 'z', '\r', 0xFF,      // 1000: beyond the table
                                         0xFF, 0xFF,                                //
                                         7}) + name4 +                              //
                                test::byteString({9}) + std::string("Nobody      ") +        // no group 9
                                test::byteString({0, 0, 0});
    const QString f = sectionFile("n.zpd", section);
    ASSERT_TRUE(read(f, false));
    EXPECT_EQ(rows(), (std::vector<std::string>{"0|Standard", "7|ABCD       |P01=q"}));
    EXPECT_EQ(check.lines, std::vector<std::string>{"Command group number error|(number 1000)"});

    // Group 7 exists now: Skip keeps it and its name, Interrupt on the number error ends the read.
    setMemo(7, "P02", "mine");
    check.lines.clear();
    check.answers = {CheckDialog::Second, CheckDialog::Interrupt};
    ASSERT_TRUE(read(f, false));
    EXPECT_EQ(rows(), (std::vector<std::string>{"0|Standard", "7|ABCD       |P01=q|P02=mine"}));
    EXPECT_EQ(check.lines, (std::vector<std::string>{"Command group number 007 aldeady exists!\rOwerwrite it?|",
                                                     "Command group number error|(number 1000)"}));
}

// The name list's 12 bytes lose one trailing blank, no more: what the writer wrote reads back and is written
// again byte for byte.
TEST_F(CommandGroupsTest, SectionReaderTakesOneTrailingBlankOffAName)
{
    const struct {
        std::string bytes; // the 12 bytes of the entry
        std::string name;  // as stored
    } cases[] = {
        {"Tram" + std::string(8, ' '), "Tram" + std::string(7, ' ')},
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"ABCDEFGHIJK ", "ABCDEFGHIJK"},
        {"Stop  A     ", "Stop  A    "},
        {"  Lead  Tail", "  Lead  Tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        dm.newDatabase();
        check.lines.clear();
        const std::string bytes = test::byteString({7, 0, 0x01, 2, 'q', '\r', 0xFF, 0xFF, 0xFF, 7}) + c.bytes +
                                  test::byteString({0, 0, 0});
        ASSERT_TRUE(read(sectionFile("n.zpd", bytes), false));
        EXPECT_EQ(rows(), (std::vector<std::string>{"0|Standard", "7|" + c.name + "|P01=q"}));
        EXPECT_TRUE(check.lines.empty());
        // Written again: the same 12 bytes.
        EXPECT_EQ(section(), kName + bytes);
    }
}

TEST_F(CommandGroupsTest, DamagedSectionLeavesTheTableAsItWas)
{
    ASSERT_TRUE(add(3, "Keep", {{"P01", "k"}}));
    const std::vector<std::string> before = rows();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"length past the section", test::byteString({4, 0, 0x01, 9, 'a', '\r'})},
        {"no end byte", test::byteString({4, 0, 0x01, 2, 'a', '\r'})},
        {"no groups end", test::byteString({4, 0, 0x01, 2, 'a', '\r', 0xFF})},
        {"name list cut short", test::byteString({4, 0, 0x01, 2, 'a', '\r', 0xFF, 0xFF, 0xFF, 4, 'N', 'a'})},
        {"no second list end", test::byteString({4, 0, 0x01, 2, 'a', '\r', 0xFF, 0xFF, 0xFF, 0, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asker.texts.clear();
        const QString f = sectionFile("d.zpd", c.bytes);
        for (const bool replacing : {false, true}) {
            EXPECT_FALSE(read(f, replacing));
            EXPECT_EQ(rows(), before);
            ASSERT_EQ(asker.texts.size(), replacing ? 2u : 1u);
            EXPECT_NE(asker.texts.back().find(f.toStdString()), std::string::npos) << asker.texts.back();
        }
    }
}

TEST_F(CommandGroupsTest, ReadEmptiesOnlyOnceTheFileCheckedOut)
{
    ASSERT_TRUE(add(3, "Keep", {{"P01", "k"}}));
    const QString bad = path("bad.zpd");
    ASSERT_TRUE(test::writeFile(bad, std::string("not a data set")));
    EXPECT_FALSE(read(bad, true));
    EXPECT_EQ(rows().size(), 2u);

    // A good file without the section: Read leaves only the Standard group, created again.
    const QString none = sectionFile("none.zpd", test::byteString({0xFF, 0xFF, 0, 0, 0}));
    ASSERT_TRUE(read(none, true));
    EXPECT_EQ(rows(), std::vector<std::string>{"0|Standard"});
    EXPECT_TRUE(dm.modified);
}

TEST_F(CommandGroupsTest, DeleteAndRenumberRulesAgainstTraceRows)
{
    ASSERT_TRUE(add(5, "Used", {{"P01", "u"}}));
    ASSERT_TRUE(add(6, "Free", {{"P01", "f"}}));
    setMemo(0, "P06", "six/6");
    setMemo(0, "P16", "sixteen");
    setMemo(0, "P01", "one");
    setMemo(0, "P25", "x");
    traceRow(keyOf(5));

    // Used: refused with its message, nothing asked.
    ASSERT_TRUE(t().locate("Cislo", 5));
    EXPECT_FALSE(t().deleteRecord());
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Command group is already used in routes.\rIt can't be deleted!"});
    // Free: asked; No keeps it, Yes deletes it.
    asker.texts.clear();
    ASSERT_TRUE(t().locate("Cislo", 6));
    asker.replies = {Reply::No};
    EXPECT_FALSE(t().deleteRecord());
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Really delete command group 006 ?"});
    EXPECT_TRUE(t().deleteRecord());
    // The Standard group only loses eight memos.
    ASSERT_TRUE(t().locate("Cislo", 0));
    EXPECT_FALSE(t().deleteRecord());
    EXPECT_EQ(rows(), (std::vector<std::string>{"0|Standard|P06=six/6|P16=sixteen", "5|Used|P01=u"}));

    // Renumbering, asked only while the number box has the focus.
    bool focus = true, numberReadOnly = false;
    setCommandGroupBoxes(dm, {[&] { return focus; }, {}, [&](bool ro) { numberReadOnly = ro; }});
    asker.texts.clear();
    ASSERT_TRUE(t().locate("Cislo", 0));
    EXPECT_FALSE(t().edit());
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Standard command group can't be renumbered."});
    asker.texts.clear();
    ASSERT_TRUE(t().locate("Cislo", 5));
    asker.replies = {Reply::No};
    EXPECT_FALSE(t().edit());
    EXPECT_TRUE(numberReadOnly);
    EXPECT_EQ(asker.texts,
              std::vector<std::string>{"Command group is already used in routes.\rIts number can't be changed!"});
    EXPECT_TRUE(t().edit()); // Yes
    EXPECT_FALSE(numberReadOnly);
    t().cancel();
    focus = false;
    asker.texts.clear();
    EXPECT_TRUE(t().edit());
    EXPECT_TRUE(asker.texts.empty());
    t().cancel();
    setCommandGroupBoxes(dm, {});
}

TEST_F(CommandGroupsTest, PostChecksTheTenMemosAndDeleteAllKeepsTheStandardGroup)
{
    EXPECT_FALSE(add(4, "Bad", {{"P16", "ok/a$g1"}}));
    EXPECT_EQ(asker.texts.size(), 1u);
    dm.v16c = true;
    EXPECT_FALSE(add(4, "Long v", {{"P06", "v12345678901234567"}}));
    EXPECT_TRUE(add(4, "Good", {{"P06", "v1234567890123456"}}));
    dm.modified = false;
    deleteAllCommandGroups(dm);
    EXPECT_EQ(rows(), std::vector<std::string>{"0|Standard"});
    EXPECT_TRUE(dm.modified);
    EXPECT_EQ(keyOf(0), 0);
    EXPECT_EQ(dm.nextCommandGroupKey, 1);
}

// The post counts an event as the section will hold it: blanks removed, V16c "v" lines padded to 17, escapes as
// one byte each, a CR per line. More than 255 bytes is refused with the group and the event named, so the writer
// never has to cut what the user entered.
struct EventSizeCase {
    const char* name;
    bool v16c;
    std::string memo; // lines split at "/"
    int bytes;        // what the section holds for the event; above 255 the post refuses it
};

void PrintTo(const EventSizeCase& c, std::ostream* os)
{
    *os << c.name;
}

// `count` memo lines ("/" between them); "v" lines get the digits 0..9 in turn: v0/v1/.../v9/v0/...
std::string memoOf(int count, const std::string& line)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (out.empty() ? "" : "/") + line + (line == "v" ? std::to_string(i % 10) : std::string());
    return out;
}

class CommandEventSize : public CommandGroupsTest, public ::testing::WithParamInterface<EventSizeCase> {};

TEST_P(CommandEventSize, PostRefusesWhatTheSectionWouldCut)
{
    const EventSizeCase& c = GetParam();
    dm.v16c = c.v16c;
    const bool fits = c.bytes <= 255;
    EXPECT_EQ(add(1, "One", {{"P01", c.memo.c_str()}}), fits);
    if (!fits) {
        EXPECT_EQ(asker.texts, std::vector<std::string>{"001 - Arrival\rCommand group is too long"});
        EXPECT_EQ(rows(), std::vector<std::string>{"0|Standard"});
        return;
    }
    EXPECT_TRUE(asker.texts.empty());
    // Written whole, its length byte the count the post took.
    const std::string s = section();
    ASSERT_GT(s.size(), kName.size() + 4);
    EXPECT_EQ(s.substr(kName.size(), 4), test::byteString({1, 0, 0x01, c.bytes}));
    EXPECT_EQ(s[kName.size() + 4 + size_t(c.bytes) - 1], '\r');
    EXPECT_TRUE(check.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandEventSize,
    ::testing::Values(
        // Twenty "v" lines of 2 characters: 18 bytes each with V16c.
        EventSizeCase{"TwentyPaddedVLines", true, memoOf(20, "v"), 20 * 18},
        EventSizeCase{"TwentyVLinesWithoutV16c", false, memoOf(20, "v"), 20 * 3},
        EventSizeCase{"FourteenPaddedVLines", true, memoOf(14, "v"), 14 * 18},
        EventSizeCase{"FourteenPaddedVLinesAndTwoBytes", true, memoOf(14, "v") + "/x/y", 14 * 18 + 4},
        EventSizeCase{"Exactly255", false, std::string(127, 'a') + "/" + std::string(126, 'b'), 255},
        EventSizeCase{"Bytes256", false, std::string(127, 'a') + "/" + std::string(127, 'b'), 256},
        // Leading blanks and the trailing blanks of an "h" line are not written, nor are empty lines.
        EventSizeCase{"BlanksAreNotCounted", false,
                      memoOf(4, std::string(6, ' ') + std::string(60, 'c')) + "/" + "h1" + std::string(40, ' ') +
                          "//   ",
                      4 * 61 + 3},
        // An escape is the one byte it writes.
        EventSizeCase{"EscapesAreOneByte", false, [] {
                          std::string e;
                          for (int i = 0; i < 100; ++i)
                              e += "$7E";
                          return e + "/" + e;
                      }(),
                      202}),
    [](const auto& info) { return std::string(info.param.name); });

// The Standard group holds events longer than the section carries: P06 entered before V16c was switched on, P16
// read from a file as it came. A post checks the length only of the events it changes, so emptying or editing the
// others goes through, and deleting the group empties its eight memos.
struct StoredLongEventCase {
    const char* name;
    const char* field; // the memo the edit sets; nullptr: the group is deleted (Yes)
    std::string memo;
    std::vector<std::string> messages; // none: the post goes through
    std::string row;                   // the Standard group afterwards
};

void PrintTo(const StoredLongEventCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kLongP06 = "P06=" + memoOf(20, "v");
const std::string kLongP16Memo = std::string(252, 'a') + "/$41$42/more";
const std::string kLongEvents = kLongP06 + "|P16=" + kLongP16Memo;

class StoredLongEvent : public CommandGroupsTest, public ::testing::WithParamInterface<StoredLongEventCase> {};

TEST_P(StoredLongEvent, OnlyChangedEventsAreMeasured)
{
    const StoredLongEventCase& c = GetParam();
    setMemo(0, "P01", "one");
    setMemo(0, "P25", "x");
    setMemo(0, "P06", memoOf(20, "v").c_str());
    dm.v16c = true;
    storeMemo(0, "P16", kLongP16Memo);
    ASSERT_EQ(rows(), std::vector<std::string>{"0|Standard|P01=one|P25=x|" + kLongEvents});

    ASSERT_TRUE(t().locate("Cislo", 0));
    if (c.field) {
        ASSERT_TRUE(t().edit());
        t().setValue(c.field, QString::fromStdString(c.memo).replace("/", "\r\n"));
        EXPECT_EQ(t().post(), c.messages.empty());
        t().cancel();
    } else {
        EXPECT_FALSE(t().deleteRecord()); // the record stays, emptied
    }
    EXPECT_EQ(asker.texts, c.messages);
    EXPECT_EQ(rows(), std::vector<std::string>{c.row});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredLongEvent,
    ::testing::Values(
        StoredLongEventCase{"DeletingTheStandardGroup", nullptr, "", {"Really delete command group 000 ?"},
                            "0|Standard|" + kLongEvents},
        StoredLongEventCase{"EditingAnotherEvent", "P01", "new", {}, "0|Standard|P01=new|P25=x|" + kLongEvents},
        StoredLongEventCase{"EmptyingALongEvent", "P06", "", {}, "0|Standard|P01=one|P25=x|P16=" + kLongP16Memo},
        StoredLongEventCase{"ChangingALongEventToAnotherTooLong", "P06", memoOf(21, "v"),
                            {"000 - Before arrival\rCommand group is too long"},
                            "0|Standard|P01=one|P25=x|" + kLongEvents},
        StoredLongEventCase{"MakingAnotherEventTooLong", "P02", kLongP16Memo,
                            {"000 - Next 2\rCommand group is too long"}, "0|Standard|P01=one|P25=x|" + kLongEvents}),
    [](const auto& info) { return std::string(info.param.name); });

// Commands stored before V16c was switched on (or read from a file) that the section would cut: the generation
// asks, naming the group and the event; Interrupt leaves the file as it was, Continue writes the first 255 bytes.
TEST_F(CommandGroupsTest, GenerationAsksBeforeItCutsAnEvent)
{
    ASSERT_TRUE(add(1, "One", {{"P01", memoOf(20, "v").c_str()}, {"P02", "n"}}));
    dm.v16c = true;
    const QString file = path("g.zpd");
    ASSERT_TRUE(test::writeFile(file, std::string("the previous file")));
    check.answers = {CheckDialog::Interrupt};
    generate(file);
    EXPECT_EQ(check.lines, std::vector<std::string>{"Command group is too long|001 - Arrival takes 360 bytes, an event "
                                                    "holds 255: Continue writes the first 255"});
    EXPECT_TRUE(dm.generateResult.empty());
    EXPECT_EQ(test::readFile(file), "the previous file");

    check.lines.clear();
    generate(file);
    EXPECT_EQ(check.lines.size(), 1u);
    ASSERT_EQ(dm.generateResult, "\r");
    dm.newDatabase();
    ASSERT_TRUE(read(file, true));
    // Fourteen whole lines of 18 bytes; the fifteenth, cut before its CR, is not read.
    std::string kept;
    for (int i = 0; i < 14; ++i)
        kept += (i ? "/v" : "v") + std::to_string(i % 10) + std::string(15, ' ');
    EXPECT_EQ(rows(), (std::vector<std::string>{"0|Standard", "1|One        |P01=" + kept + "|P02=n"}));
}

// ---- text files ---------------------------------------------------------------------------------------------------

struct ImportCase {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
    std::vector<std::string> messages; // asker texts and check questions, in order
    std::deque<int> answers = {};
};

void PrintTo(const ImportCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandGroupsImport : public CommandGroupsTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(CommandGroupsImport, Lines)
{
    const ImportCase& c = GetParam();
    ASSERT_TRUE(add(20, "Old", {{"P01", "old"}}));
    check.answers.assign(c.answers.begin(), c.answers.end());
    const QString f = path("in.txt");
    ASSERT_TRUE(test::writeFile(f, c.text));
    import(f);
    EXPECT_EQ(rows(), c.rows);
    std::vector<std::string> messages = asker.texts;
    messages.insert(messages.end(), check.lines.begin(), check.lines.end());
    EXPECT_EQ(messages, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    CommandGroups, CommandGroupsImport,
    ::testing::Values(
        ImportCase{"OneCommand", "12\tName\t11\tcommand\r\n", {"0|Standard", "12|Name|P11=command", "20|Old|P01=old"},
                   {}},
        ImportCase{"CodesAreHex",
                   "; comment\r\n5\tX\t25\ta\n\t\t\t16\tb\r\t\t\t\tb2\r\n\r\n\t\t\t1\tc\r\n",
                   {"0|Standard", "5|X|P01=c|P25=a|P16=b/b2", "20|Old|P01=old"},
                   {}},
        ImportCase{"GroupWithoutEvents", "7\tEmpty   \r\n8 \tTwelve chars+more\r\n",
                   {"0|Standard", "7|Empty", "8|Twelve chars", "20|Old|P01=old"},
                   {}},
        ImportCase{"UnknownCode07",
                   "3\tU\t07\tdropped\r\n\t\t\t\talso dropped\r\n\t\t\t02\tkept\r\n",
                   {"0|Standard", "3|U|P02=kept", "20|Old|P01=old"},
                   {"Unknown event code\r(row 1)"}},
        ImportCase{"StandardOverwrittenSilently", "0\tStandard\t06\tx\r\n",
                   {"0|Standard|P06=x", "20|Old|P01=old"},
                   {}},
        ImportCase{"BadNumbersSkipTheirGroup",
                   "1x\tA\t01\ta\r\n\t\t\t\ta2\r\n1000\tB\r\n4\tC\t01\tc\r\n",
                   {"0|Standard", "4|C|P01=c", "20|Old|P01=old"},
                   {"Command group number error|(row 1)", "Command group number error|(row 3)"}},
        ImportCase{"InterruptOnANumberError", "4\tC\t01\tc\r\nx\r\n5\tD\r\n",
                   {"0|Standard", "4|C|P01=c", "20|Old|P01=old"},
                   {"Command group number error|(row 2)"},
                   {CheckDialog::Interrupt}},
        ImportCase{"ExistingNumberOverwriteOrSkip", "20\tNew\t02\tn\r\n20\tAgain\t02\tm\r\n",
                   {"0|Standard", "20|New|P02=n"},
                   {"Command group number 020 aldeady exists!\rOwerwrite it?|(row 1)",
                    "Command group number 020 aldeady exists!\rOwerwrite it?|(row 2)"},
                   {CheckDialog::First, CheckDialog::Closed}},
        ImportCase{"ExistingNameAsked", "21\tOld\t01\ty\r\n22\tOld\t01\tz\r\n",
                   {"0|Standard", "20|Old|P01=old", "22|Old|P01=z"},
                   {"Command group name 'Old' is already used.\rStill insert?|(row 1)",
                    "Command group name 'Old' is already used.\rStill insert?|(row 2)"},
                   {CheckDialog::Second, CheckDialog::First}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandGroupsTest, ExportOfTheExampleAndRoundTrip)
{
    setMemo(0, "P06", "x");
    ASSERT_TRUE(add(12, "Name", {{"P16", "z"}, {"P11", "t1/t2"}, {"P06", "b"}, {"P01", "a"}}));
    ASSERT_TRUE(add(13, "Bare", {}));
    const std::vector<std::string> before = rows();
    exportTo(path("out.txt"));
    EXPECT_EQ(test::readFile(path("out.txt")), "0\tStandard\t06\tx\r\n"
                                               "12\tName\t01\ta\r\n"
                                               "\t\t\t06\tb\r\n"
                                               "\t\t\t11\tt1\r\n"
                                               "\t\t\t\tt2\r\n"
                                               "\t\t\t16\tz\r\n"
                                               "13\tBare\r\n");
    dm.newDatabase();
    import(path("out.txt"), true);
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(check.lines.empty());
}

TEST_F(CommandGroupsTest, ImportOfAMissingFileSaysSo)
{
    import(path("none.txt"), true);
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_NE(asker.texts[0].find("none.txt"), std::string::npos);
    EXPECT_EQ(rows().size(), 1u);
}

} // namespace
