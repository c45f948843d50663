/*
 * Checks how the key-and-number records of inspectors, servicemen and drivers move between binary
 * sections, text lines and database tables. The first part calls the record, key and line
 * functions directly; the rest goes through a data module fixture, whose helpers set the file
 * name, run an operation and read the rows back by SQL. Dialog answers are scripted before the
 * call that asks, and the shown texts are compared afterwards. Round trips start a new database
 * before reading, so that equal rows must have come from the file.
 */
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/staff.h"
#include "dbmanager/core/staffops.h"
#include "dbmanager/core/zpdio.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"
#include "support/scriptedcheck.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Gives bytes as text such as "AB 89 67", so that a mismatch can be read directly in the test
// output.
std::string hexBytes(const std::vector<uint8_t>& b)
{
    std::string out;
    // Two digits, the space and the terminating zero fill the four characters exactly.
    char buf[4];
    for (uint8_t v : b) {
        std::snprintf(buf, sizeof buf, "%02X ", v);
        out += buf;
    }
    return out.empty() ? out : out.substr(0, out.size() - 1);
}

// ---- records ----

struct RecordCase {
    // The bytes leave out the end mark, which the test appends to the expected text itself. Wide
    // stores the number in four bytes instead of two.
    const char* key;
    uint32_t number;
    bool wide;
    const char* bytes;
};

class StaffRecordBytes : public ::testing::TestWithParam<RecordCase> {};

// Writes one record and the end mark, then reads both back from the same bytes. The second read
// must give End, which shows that the first consumed exactly the record's length.
TEST_P(StaffRecordBytes, WrittenLowestKeyByteFirstAndReadBack)
{
    const RecordCase& c = GetParam();
    ByteWriter w;
    writeStaffRecord(w, staffRecord(c.key, c.number), c.wide);
    writeStaffEndMark(w);
    EXPECT_EQ(hexBytes(w.data()), std::string(c.bytes) + " FF FF FF FF FF FF");

    ByteReader r(std::span<const uint8_t>(w.data()));
    TStaffRecord rec;
    ASSERT_EQ(readStaffRecord(r, rec, c.wide), StaffRead::Record);
    EXPECT_EQ(staffKeyText(rec.key), c.key);
    EXPECT_EQ(rec.number, c.number);
    EXPECT_EQ(readStaffRecord(r, rec, c.wide), StaffRead::End);
    EXPECT_TRUE(r.atEnd()); // the end mark is read without a number behind it
}

// A narrow record has 8 bytes: the six key bytes from the last hex pair to the first, then the
// number with its low byte first. A wide one has 10, so 70000 = 0x11170 becomes 70 11 01 00.
// FFFFFFFFFFFE with 65535 is the hard case: its FF bytes run straight into the end mark, so a
// reader has to step record by record and cannot search for a run of FF.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaffRecordBytes,
    ::testing::Values(RecordCase{"0123456789AB", 7, false, "AB 89 67 45 23 01 07 00"},
                      RecordCase{"0123456789AB", 70000, true, "AB 89 67 45 23 01 70 11 01 00"},
                      RecordCase{"000000000000", 0, false, "00 00 00 00 00 00 00 00"},
                      RecordCase{"FFFFFFFFFFFE", 65535, false, "FE FF FF FF FF FF FF FF"},
                      RecordCase{"00000000001A", 0, true, "1A 00 00 00 00 00 00 00 00 00"}));

TEST(StaffRecord, HexPairsAndCutInput)
{
    EXPECT_EQ(HexPairToByte('A', '9'), 0xA9);
    EXPECT_EQ(HexPairToByte('a', 'G'), 0x00); // upper-case digits only; anything else counts 0

    // Cut inside a record, or before a whole end mark: damaged, never read beyond.
    for (const std::vector<uint8_t>& cut : {std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7},
                                            std::vector<uint8_t>{0xFF, 0xFF, 0xFF}, std::vector<uint8_t>{}}) {
        // Seven bytes lack the second number byte and three FF are half an end mark. Empty input
        // is damaged too, not an end: a section has to be closed by its mark.
        ByteReader r(std::span<const uint8_t>(cut.data(), cut.size()));
        TStaffRecord rec;
        EXPECT_EQ(readStaffRecord(r, rec, false), StaffRead::Damaged) << hexBytes(cut);
    }
}

TEST(StaffInfra, NumberingAndDetection)
{
    // An empty last key starts the numbering at zero. Keys count up in upper-case hex, so 9 is
    // followed by A, and the count stops at FFFF.
    EXPECT_EQ(nextInfraKey(""), "000000000000");
    EXPECT_EQ(nextInfraKey("000000000009"), "00000000000A");
    EXPECT_EQ(nextInfraKey("00000000FFFE"), "00000000FFFF");
    EXPECT_EQ(nextInfraKey("00000000FFFF"), std::nullopt); // no 13-character key

    std::vector<std::string> keys;
    // Every key is made from the one before it, so twelve rounds give 0 to B. Dereferencing the
    // optional is fine this far below FFFF.
    for (int i = 0; i < 12; ++i)
        keys.push_back(*nextInfraKey(keys.empty() ? "" : keys.back()));
    EXPECT_EQ(keys.back(), "00000000000B");
    EXPECT_TRUE(isInfraSequence(keys));
    auto gap = keys;
    // Takes out 000000000005, so the keys no longer run without a hole.
    gap.erase(gap.begin() + 5);
    EXPECT_FALSE(isInfraSequence(gap));
    auto foreign = keys;
    foreign.push_back("0123456789AB");
    EXPECT_FALSE(isInfraSequence(foreign));
    // No keys at all do not count as a sequence, so an empty table is no sign of infra numbering.
    EXPECT_FALSE(isInfraSequence({}));
}

// ---- text lines ----

struct LineCase {
    // The key and number are compared for the Record kind alone; in the other rows they are
    // placeholders.
    const char* line;
    StaffLineRules rules;
    StaffImportLine::Kind kind;
    const char* key;
    uint32_t number;
};

// The first value is the highest number taken: 10000 is an error under 9999, while drivers go up
// to 99999. With the next two flags set, as for inspectors, an empty key or a missing number is an
// error; without them the line gives a key of zeros or the number 0. The last flag makes the
// parser ignore the key text and return an empty key, even for "zzz".
const StaffLineRules kInspectorRules{9999, true, true, false};
const StaffLineRules kInfraRules{9999, true, true, true};
const StaffLineRules kServicemanRules{9999, false, false, false};
const StaffLineRules kDriverRules{99999, false, false, false};

class StaffLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(StaffLines, Parse)
{
    const LineCase& c = GetParam();
    const StaffImportLine l = parseStaffLine(c.line, c.rules);
    EXPECT_EQ(l.kind, c.kind);
    if (c.kind == StaffImportLine::Record) {
        EXPECT_EQ(l.key, c.key);
        EXPECT_EQ(l.number, c.number);
    }
}

// The edges are a key of 13 digits, a number of 20 digits that must be an error and not wrap
// round, and a digit followed by a letter. A space separates as well as a tab, a third column is
// ignored, and comment and empty lines are skipped without an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, StaffLines,
    ::testing::Values(LineCase{"1a2b\t12", kInspectorRules, StaffImportLine::Record, "000000001A2B", 12},
                      LineCase{"1a2b 12", kInspectorRules, StaffImportLine::Record, "000000001A2B", 12},
                      LineCase{"123456789ABCD\t1", kInspectorRules, StaffImportLine::KeyError, "", 0},
                      LineCase{"12G4\t1", kServicemanRules, StaffImportLine::KeyError, "", 0},
                      LineCase{"\t5", kServicemanRules, StaffImportLine::Record, "000000000000", 5},
                      LineCase{"\t5", kDriverRules, StaffImportLine::Record, "000000000000", 5},
                      LineCase{"\t5", kInspectorRules, StaffImportLine::KeyError, "", 0},
                      LineCase{"\t5", kInfraRules, StaffImportLine::Record, "", 5},
                      LineCase{"zzz\t5", kInfraRules, StaffImportLine::Record, "", 5},
                      LineCase{"AB\t10000", kInspectorRules, StaffImportLine::NumberError, "", 0},
                      LineCase{"AB\t10000", kServicemanRules, StaffImportLine::NumberError, "", 0},
                      LineCase{"AB\t99999", kDriverRules, StaffImportLine::Record, "0000000000AB", 99999},
                      LineCase{"AB\t100000", kDriverRules, StaffImportLine::NumberError, "", 0},
                      LineCase{"AB\t99999999999999999999", kDriverRules, StaffImportLine::NumberError, "", 0},
                      LineCase{"AB\t1x", kDriverRules, StaffImportLine::NumberError, "", 0},
                      LineCase{"AB", kInspectorRules, StaffImportLine::NumberError, "", 0},
                      LineCase{"AB", kServicemanRules, StaffImportLine::Record, "0000000000AB", 0},
                      LineCase{"AB\t7\tcomment", kServicemanRules, StaffImportLine::Record, "0000000000AB", 7},
                      LineCase{"; note", kInspectorRules, StaffImportLine::Skip, "", 0},
                      LineCase{"", kInspectorRules, StaffImportLine::Skip, "", 0}));

// ---- tables, sections and files ----

class StaffTest : public test::DataModFixture {
protected:
    // Questions with numbered answers go to the scripted dialog below, so a test sets
    // check.answers before it starts the operation.
    kezo::dkezo::CheckDialog* checkDialog() override { return &check; }
    // Stored as the window stores it (the table rules run).
    bool add(Table& t, const QString& key, const QVariant& number)
    {
        // EXPECT is used because an ASSERT returns without a value, which does not compile in a
        // function returning bool.
        EXPECT_TRUE(t.append());
        // A null key leaves the field as append set it. In infra mode the tests rely on this to
        // get the generated key.
        if (!key.isNull())
            t.setValue("Dallas", key);
        t.setValue("Cislo", number);
        if (t.post())
            return true;
        // A refused post leaves the new record pending. Cancelling drops it, so that the next call
        // can append again.
        t.cancel();
        return false;
    }
    QString path(const char* name) const { return dir.filePath(name); }
    // The name and type are set first because the callback receives nothing but the selector; the
    // data module takes the rest from its own fields.
    void generate(const QString& file)
    {
        dm.fileName = file;
        dm.fileType = 3;
        dm.runOperation(selAll, [&](int s) { dm.generateDatabaseFile(s); });
    }
    void read(const QString& file, int selector)
    {
        dm.fileName = file;
        dm.runOperation(selector, [&](int s) { dm.readDatabaseFile(s); });
    }
    void import(const QString& file, int selector)
    {
        dm.fileName = file;
        dm.runOperation(selector, [&](int s) { dm.importTextFiles(s); });
    }
    // Gives "key number" strings straight from the database, independent of the table object's
    // current record. Sorting by key makes the result independent of insert order, and an empty
    // number shows as a trailing space, as in "000000000001 ".
    std::vector<std::string> rows(Table& t)
    {
        std::vector<std::string> out;
        QSqlQuery q(dm.database());
        q.exec(QStringLiteral("SELECT Dallas, Cislo FROM \"%1\" ORDER BY Dallas").arg(t.def().name));
        while (q.next())
            out.push_back((q.value(0).toString() + " " + q.value(1).toString()).toStdString());
        return out;
    }
    // Cuts length bytes from the place the file header gives for the section. A position of 0
    // means that the section is not in the file and gives an empty string, which the tests use to
    // prove its absence.
    std::string sectionBytes(const QString& file, Section s, size_t length)
    {
        const std::string bytes = test::readFile(file);
        DataSetHeader h;
        const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(parseDataSetHeader(span, DataSetKind::Zpd, h), HeaderFault::None);
        if (h.filePos(s) == 0)
            return {};
        const std::string part = bytes.substr(h.filePos(s), length);
        // The copy to uint8_t matters: a negative char would reach the %02X format sign-extended
        // and print as more than two digits.
        return hexBytes(std::vector<uint8_t>(part.begin(), part.end()));
    }

    test::ScriptedCheck check;
};

TEST_F(StaffTest, SectionsRoundTripThroughZpd)
{
    ASSERT_TRUE(add(dm.TableRevizor, "0123456789ab", 7));
    // Stored without a number. The section has no way to say so: it holds 00 00, and reading turns
    // this back into an empty number, which the comparison of rows below depends on.
    ASSERT_TRUE(add(dm.TableRevizor, "1", QVariant()));
    ASSERT_TRUE(add(dm.TableTechnik, "FFFFFFFFFFFE", 65535));
    ASSERT_TRUE(add(dm.TableRidic, "0123456789AB", 70000));
    const auto inspectors = rows(dm.TableRevizor), servicemen = rows(dm.TableTechnik), drivers = rows(dm.TableRidic);
    EXPECT_EQ(inspectors, (std::vector<std::string>{"000000000001 ", "0123456789AB 7"}));
    const QString f = path("staff.zpd");
    generate(f);
    EXPECT_EQ(dm.generateResult, "\r");
    // 22 bytes are two 8-byte records and the 6-byte end mark. The drivers' 16 are one 10-byte
    // record and the mark, since their numbers are wide.
    EXPECT_EQ(sectionBytes(f, Section::Inspectors, 22),
              "01 00 00 00 00 00 00 00 AB 89 67 45 23 01 07 00 FF FF FF FF FF FF");
    EXPECT_EQ(sectionBytes(f, Section::Drivers, 16), "AB 89 67 45 23 01 70 11 01 00 FF FF FF FF FF FF");

    // Without the new database the reading would meet its own keys and ask about duplicates.
    dm.newDatabase();
    read(f, selAll);
    EXPECT_EQ(rows(dm.TableRevizor), inspectors);
    EXPECT_EQ(rows(dm.TableTechnik), servicemen);
    EXPECT_EQ(rows(dm.TableRidic), drivers);
    EXPECT_FALSE(dm.infra);
    EXPECT_TRUE(dm.document.unreadSections.empty());
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(StaffTest, EmptyTablesWriteNoSection)
{
    ASSERT_TRUE(add(dm.TableTechnik, "A", 1));
    const QString f = path("one.zpd");
    generate(f);
    // Asking for one byte is enough, because a missing section gives an empty string whatever the
    // length.
    EXPECT_EQ(sectionBytes(f, Section::Drivers, 1), "");
    EXPECT_EQ(sectionBytes(f, Section::Inspectors, 1), "");
    EXPECT_EQ(sectionBytes(f, Section::Servicemen, 14), "0A 00 00 00 00 00 01 00 FF FF FF FF FF FF");
}

TEST_F(StaffTest, ReadingInspectorsDecidesInfraMode)
{
    // Twelve inspectors numbered in infra mode switch it on, one missing or one foreign key off.
    dm.infra = true;
    // The null key lets append number the records, so the twelfth gets key B and number 100 + 11 =
    // 111.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(add(dm.TableRevizor, QString(), 100 + i));
    EXPECT_EQ(rows(dm.TableRevizor).back(), "00000000000B 111");
    const QString full = path("full.zpd");
    generate(full);
    ASSERT_TRUE(dm.TableRevizor.locate("Dallas", "000000000005"));
    // Deleting asks first, so the reply has to be waiting before the call.
    asker.replies = {Reply::Yes};
    ASSERT_TRUE(dm.TableRevizor.deleteRecord());
    const QString gap = path("gap.zpd");
    generate(gap);

    std::vector<bool> told;
    setInfraListener(dm, [&](bool infra) { told.push_back(infra); });
    for (const auto& [file, infra] : std::vector<std::pair<QString, bool>>{{full, true}, {gap, false}}) {
        dm.newDatabase();
        // The mode is set to the opposite of what the file should give. An unchanged flag would
        // therefore fail, and the listener has a change to report in both rounds.
        dm.infra = !infra;
        read(file, selInspectors);
        EXPECT_EQ(dm.infra, infra);
    }
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    ASSERT_TRUE(add(dm.TableRevizor, "0123456789AB", 1));
    generate(gap);
    dm.newDatabase();
    read(gap, selInspectors);
    EXPECT_FALSE(dm.infra);
}

// A driver record has 10 bytes and the end mark 6, so cutting 11 leaves the first record whole and
// the second with 5 bytes. Even the whole one must not arrive: a section is taken completely or
// not at all, and row 9, added before the reading, stays alone.
TEST_F(StaffTest, CutSectionIsAMessageAndTheTableStaysAsBefore)
{
    ASSERT_TRUE(add(dm.TableRidic, "1", 1));
    ASSERT_TRUE(add(dm.TableRidic, "2", 2));
    const QString f = path("cut.zpd");
    generate(f);
    std::string bytes = test::readFile(f);
    // Drop the end mark and half of the last record: the section and the file end inside it.
    bytes.resize(bytes.size() - 6 - 5);
    ASSERT_TRUE(test::writeFile(f, bytes));
    dm.newDatabase();
    ASSERT_TRUE(add(dm.TableRidic, "9", 9));
    read(f, selDrivers);
    EXPECT_EQ(rows(dm.TableRidic), std::vector<std::string>{"000000000009 9"});
    ASSERT_EQ(asker.texts.size(), 1u);
    // Only the file name is looked for, so the rest of the message may change without breaking
    // this.
    EXPECT_NE(asker.texts[0].find(f.toStdString()), std::string::npos);
}

TEST_F(StaffTest, DuplicateKeyInSectionAsksOverwriteOrSkip)
{
    ASSERT_TRUE(add(dm.TableTechnik, "1", 1));
    ASSERT_TRUE(add(dm.TableTechnik, "2", 2));
    const QString f = path("t.zpd");
    generate(f);
    dm.TableTechnik.emptyTable();
    ASSERT_TRUE(add(dm.TableTechnik, "1", 11));
    ASSERT_TRUE(add(dm.TableTechnik, "2", 22));
    // 1 overwrites and 2 skips. Key 1 therefore takes the file's number 1, while key 2 keeps 22.
    check.answers = {1, 2};
    read(f, selServicemen);
    EXPECT_EQ(rows(dm.TableTechnik), (std::vector<std::string>{"000000000001 1", "000000000002 22"}));
    // The part after the bar is empty for a section; a text import puts its row number there.
    EXPECT_EQ(check.lines, (std::vector<std::string>{"Key number 000000000001 already exists!|",
                                                     "Key number 000000000002 already exists!|"}));
}

TEST_F(StaffTest, WindowInsertChecksKeyAndInfraNumber)
{
    ASSERT_TRUE(add(dm.TableTechnik, "1a2b", 5));
    EXPECT_EQ(rows(dm.TableTechnik), std::vector<std::string>{"000000001A2B 5"});
    // The key is brought to upper case before it is compared, so 1A2B collides with the 1a2b
    // stored above.
    EXPECT_FALSE(add(dm.TableTechnik, "1A2B", 6));
    EXPECT_EQ(asker.texts.back(), "Key number 000000001A2B already exists!");
    // Editing an existing record is not checked.
    ASSERT_TRUE(dm.TableTechnik.locate("Dallas", "000000001A2B") && dm.TableTechnik.edit());
    dm.TableTechnik.setValue("Cislo", 8);
    EXPECT_TRUE(dm.TableTechnik.post());

    dm.infra = true;
    ASSERT_TRUE(add(dm.TableRevizor, QString(), 4));
    // In infra mode the key is generated and cannot collide, so it is the inspector number that
    // has to be unique.
    EXPECT_FALSE(add(dm.TableRevizor, QString(), 4));
    EXPECT_EQ(asker.texts.back(), "Inspector number 4 already exists!");
    EXPECT_EQ(rows(dm.TableRevizor), std::vector<std::string>{"000000000000 4"});

    // Inspectors and servicemen numbers are what a 16-bit word holds.
    ASSERT_TRUE(dm.TableTechnik.edit());
    // The range is checked when the value is set, not when it is posted, so the record is still
    // being edited afterwards and needs the cancel.
    EXPECT_THROW(dm.TableTechnik.setValue("Cislo", 65536), DbError);
    dm.TableTechnik.cancel();
}

TEST_F(StaffTest, NoInfraKeyAfterFFFF)
{
    dm.infra = true;
    // A key given by hand is kept in infra mode too, which brings the numbering to its end without
    // 65535 inserts.
    ASSERT_TRUE(add(dm.TableRevizor, "00000000FFFE", 1));
    ASSERT_TRUE(add(dm.TableRevizor, QString(), 2));
    EXPECT_EQ(rows(dm.TableRevizor).back(), "00000000FFFF 2");
    // With FFFF taken there is no next key, so append itself refuses and no record is left
    // pending.
    EXPECT_FALSE(dm.TableRevizor.append());
    EXPECT_EQ(asker.texts.back().substr(0, 21), "No infra number is le");

    const QString txt = path("i.txt");
    ASSERT_TRUE(test::writeFile(txt, std::string("\t3\r\n\t4\r\n")));
    // Drops the message of the failed append, so that the count below belongs to the import alone.
    asker.texts.clear();
    import(txt, selInspectors);
    EXPECT_EQ(rows(dm.TableRevizor).size(), 2u);
    EXPECT_EQ(asker.texts.size(), 1u); // once, not a message per line
}

TEST_F(StaffTest, DeleteQuestionNamesTheRecord)
{
    ASSERT_TRUE(add(dm.TableRidic, "AB", 42));
    ASSERT_TRUE(add(dm.TableRevizor, "CD", QVariant()));
    asker.replies = {Reply::No, Reply::No};
    // A driver is named by number, padded to five digits. The inspector has no number and is named
    // by key instead. Answering No makes deleteRecord return false.
    EXPECT_FALSE(dm.TableRidic.deleteRecord());
    EXPECT_FALSE(dm.TableRevizor.deleteRecord());
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Really delete driver 00042 ?",
                                                     "Really delete inspector 0000000000CD ?"}));
}

// Rows are counted from 1 with the comment line included, and CR LF, a lone LF and a lone CR each
// end one row. Row 2 asks nothing, so the six answers belong to rows 3 to 8. Number 12 comes in
// with row 2, which is why rows 7 and 8 ask whether to insert it again: 1 stores B2 and 2 leaves
// C3 out.
TEST_F(StaffTest, ImportLinesWithQuestions)
{
    ASSERT_TRUE(add(dm.TableRevizor, "A1", 1));
    const QString txt = path("r.txt");
    ASSERT_TRUE(test::writeFile(txt, std::string("; inspectors\r\n"
                                                 "1a2b\t12\r\n"     // new
                                                 "12G\t3\r\n"       // key error: Continue passes it over
                                                 "ab 10000\n"         // number error: Continue passes it over
                                                 "\t5\r"             // empty key: an error for inspectors
                                                 "a1\t7\r\n"        // key exists: Overwrite
                                                 "b2\t12\r\n"       // number used: Yes
                                                 "c3\t12\r\n")));   // number used: No
    check.answers = {1, 1, 1, 1, 1, 2};
    import(txt, selInspectors);
    EXPECT_EQ(rows(dm.TableRevizor), (std::vector<std::string>{"0000000000A1 7", "0000000000B2 12",
                                                               "000000001A2B 12"}));
    EXPECT_EQ(check.lines, (std::vector<std::string>{
                               "Dallas key number error|(row 3)", "Inspector number error|(row 4)",
                               "Dallas key number error|(row 5)",
                               "Inspextor with Dallas key number 0000000000A1 already exists!|(row 6)",
                               "Inspector number 0012 is already used.\rStill insert?|(row 7)",
                               "Inspector number 0012 is already used.\rStill insert?|(row 8)"}));

    // Interrupt at an error stops the file; what was stored stays.
    check.lines.clear();
    // Answer 3 at the bad key X in row 2 ends the import. Row 1 is already stored and stays, row 3
    // is never reached, and storno records the interruption.
    check.answers = {3};
    const QString more = path("d.txt");
    ASSERT_TRUE(test::writeFile(more, std::string("1\t1\r\nX\t2\r\n3\t3\r\n")));
    import(more, selDrivers);
    EXPECT_EQ(rows(dm.TableRidic), std::vector<std::string>{"000000000001 1"});
    EXPECT_TRUE(dm.storno);
}

TEST_F(StaffTest, AnswerForAllHoldsForTheRestOfTheImport)
{
    ASSERT_TRUE(add(dm.TableTechnik, "1", 1));
    ASSERT_TRUE(add(dm.TableTechnik, "2", 2));
    ASSERT_TRUE(add(dm.TableTechnik, "3", 3));
    const QString txt = path("t.txt");
    ASSERT_TRUE(test::writeFile(txt, std::string("1\t11\r\n2\t22\r\n3\t33\r\n")));
    check.answers = {1};
    // One answer now covers the whole import: three existing keys, but a single question shown.
    check.answerForAll = true;
    import(txt, selServicemen);
    EXPECT_EQ(rows(dm.TableTechnik),
              (std::vector<std::string>{"000000000001 11", "000000000002 22", "000000000003 33"}));
    EXPECT_EQ(check.lines.size(), 1u);

    // The next import asks again.
    check.lines.clear();
    check.answerForAll = false;
    import(txt, selServicemen);
    // Three questions show that the answer for all was forgotten when the first import ended.
    EXPECT_EQ(check.lines.size(), 3u);
}

// Infra lines are matched by number, since their keys mean nothing. Row 1 meets number 4 and
// overwrites it under its old key 0. Rows 2 and 3 are new and get keys 1 and 2, the text zz being
// ignored. The export leaves the key column empty, so its lines have the form that the infra
// import takes.
TEST_F(StaffTest, InfraImportOverwritesByNumberAndGeneratesKeys)
{
    dm.infra = true;
    ASSERT_TRUE(add(dm.TableRevizor, QString(), 4));
    const QString txt = path("i.txt");
    ASSERT_TRUE(test::writeFile(txt, std::string("\t4\r\nzz\t5\r\n\t6\r\n")));
    check.answers = {1};
    import(txt, selInspectors);
    EXPECT_EQ(rows(dm.TableRevizor),
              (std::vector<std::string>{"000000000000 4", "000000000001 5", "000000000002 6"}));
    EXPECT_EQ(check.lines, std::vector<std::string>{"Inspextor with number 0004 already exists!|(row 1)"});

    dm.fileName = path("out.txt");
    dm.runOperation(selAll, [&](int) { exportStaff(dm, TableId::Revizor); });
    EXPECT_EQ(test::readFile(dm.fileName), "\t4\r\n\t5\r\n\t6\r\n");
}

TEST_F(StaffTest, TextFilesRoundTrip)
{
    ASSERT_TRUE(add(dm.TableRidic, "0123456789AB", 70000));
    ASSERT_TRUE(add(dm.TableRidic, "1", QVariant()));
    const QString txt = path("d.txt");
    dm.fileName = txt;
    dm.runOperation(selAll, [&](int) { exportStaff(dm, TableId::Ridic); });
    // An empty number is written as 0, and importing 0 gives an empty number again, so the rows
    // compare equal after the round trip.
    EXPECT_EQ(test::readFile(txt), "000000000001\t0\r\n0123456789AB\t70000\r\n");
    const auto before = rows(dm.TableRidic);
    dm.newDatabase();
    import(txt, selDrivers);
    EXPECT_EQ(rows(dm.TableRidic), before);

    dm.fileName = path("none.txt");
    dm.runOperation(selAll, [&](int) { exportStaff(dm, TableId::Technik); });
    // An empty table produces no file, not an empty one.
    EXPECT_FALSE(QFileInfo::exists(dm.fileName));
}

// ---- numbers the field cannot hold ----

struct RangeCase {
    // One row for each table with its import selector, so that the same checks run over the three
    // kinds of staff.
    TableId id;
    int selector;
    const char* numberError; // the import's question
    qint64 max;              // what the field holds: 0 to max
};

// Adds the parameter to the existing fixture through WithParamInterface; TestWithParam would bring
// in a second Test base class.
class StaffNumberRange : public StaffTest, public ::testing::WithParamInterface<RangeCase> {
protected:
    Table& table() { return dm.table(GetParam().id); }
    // Builds the full expected text, which is compared whole, both as the exception and as the
    // tail of a longer message.
    std::string rangeMessage(qint64 number) const
    {
        return std::to_string(number) + " is not a valid value for field 'Cislo'. The allowed range is 0 to " +
               std::to_string(GetParam().max) + ".";
    }
};

TEST_P(StaffNumberRange, ANumberOutsideTheFieldIsRefusedWhereverItEnters)
{
    const RangeCase& c = GetParam();
    Table& t = table();
    // Stored by the core's own append.
    ASSERT_TRUE(t.append());
    t.setValue("Dallas", "1");
    // These are values that a silent narrowing would hide: in 16 bits -1 turns into 65535, and
    // -65536 and 65536 turn into 0. They are 64-bit because the drivers' max + 1 = 2147483648 does
    // not fit an int.
    for (const qint64 refused : {qint64(-1), qint64(-65536), c.max + 1}) {
        try {
            t.setValue("Cislo", refused);
            // Records the failure without leaving the test, so the remaining values are still
            // tried.
            ADD_FAILURE() << refused << " was taken";
        } catch (const DbError& e) {
            EXPECT_EQ(e.what(), rangeMessage(refused));
        }
        try {
            t.setValue("Cislo", QString::number(refused)); // as typed or pasted
            ADD_FAILURE() << refused << " was taken as text";
        } catch (const DbError& e) {
            EXPECT_EQ(e.what(), rangeMessage(refused));
        }
    }
    // The refused values must not spoil the pending record: it still takes the highest number and
    // can be posted.
    t.setValue("Cislo", c.max);
    ASSERT_TRUE(t.post());
    EXPECT_EQ(rows(t), std::vector<std::string>{"000000000001 " + std::to_string(c.max)});

    // From a text file: the member's number error, and the line is not stored.
    const QString txt = path("minus.txt");
    // Row 2 holds -0, whose value would fit. It is refused as well, so the sign itself is the
    // error.
    ASSERT_TRUE(test::writeFile(txt, std::string("000000000002\t-1\r\n000000000003\t-0\r\n")));
    import(txt, c.selector);
    EXPECT_EQ(check.lines, (std::vector<std::string>{std::string(c.numberError) + "|(row 1)",
                                                     std::string(c.numberError) + "|(row 2)"}));
    EXPECT_EQ(rows(t), std::vector<std::string>{"000000000001 " + std::to_string(c.max)});
}

// Good files are written first and serve as the baseline. After the number is damaged, both
// writers must refuse with the same message and leave the old files byte for byte as they were.
TEST_P(StaffNumberRange, NoWriterPrintsANegativeNumberAsUnsigned)
{
    ASSERT_TRUE(add(table(), "1", 5));
    const QString zpd = path("staff.zpd"), txt = path("staff.txt");
    generate(zpd);
    dm.fileName = txt;
    dm.runOperation(selAll, [&](int) { exportStaff(dm, GetParam().id); });
    const std::string zpdBefore = test::readFile(zpd), txtBefore = test::readFile(txt);
    ASSERT_EQ(txtBefore, "000000000001\t5\r\n");
    ASSERT_TRUE(asker.texts.empty());

    // A number the field refuses, stored behind its back.
    QSqlQuery q(dm.database());
    // SQL goes past the range check of setValue, and the refresh below makes the table object see
    // the changed row.
    ASSERT_TRUE(q.exec(QStringLiteral("UPDATE \"%1\" SET Cislo = -1").arg(table().def().name)));
    table().refresh();
    const std::string message = "Key number 000000000001 holds a number that no file can hold; nothing was written:\r" +
                                rangeMessage(-1);
    generate(zpd);
    EXPECT_EQ(asker.texts, std::vector<std::string>{message});
    EXPECT_EQ(test::readFile(zpd), zpdBefore);
    dm.fileName = txt;
    dm.runOperation(selAll, [&](int) { exportStaff(dm, GetParam().id); });
    // The second text comes from the export, so both writers must name the key and the range in
    // the same words.
    EXPECT_EQ(asker.texts, (std::vector<std::string>{message, message}));
    EXPECT_EQ(test::readFile(txt), txtBefore);
}

// Inspector and serviceman numbers end where an unsigned 16-bit value does, driver numbers at the
// highest signed 32-bit value, although the section gives them four full bytes.
INSTANTIATE_TEST_SUITE_P(Members, StaffNumberRange,
                         ::testing::Values(RangeCase{TableId::Revizor, selInspectors, "Inspector number error", 65535},
                                           RangeCase{TableId::Technik, selServicemen, "Serviceman number error",
                                                     65535},
                                           RangeCase{TableId::Ridic, selDrivers, "Driver number error",
                                                     2147483647}));

TEST_F(StaffTest, DriverSectionNumberAboveTheFieldIsRefused)
{
    ASSERT_TRUE(add(dm.TableRidic, "1", 70000));
    const QString f = path("d.zpd");
    generate(f);
    // The number bytes of the one record made FF FF FF FF, as a writer that took -1 for unsigned left them.
    std::string bytes = test::readFile(f);
    // 70000 was chosen for its recognisable bytes, low byte first. The explicit length of 4 is
    // needed because the last byte is zero and would end the literal early.
    const size_t at = bytes.find(std::string("\x70\x11\x01\x00", 4));
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 4, std::string(4, '\xFF'));
    ASSERT_TRUE(test::writeFile(f, bytes));
    dm.newDatabase();
    ASSERT_TRUE(add(dm.TableRidic, "9", 9));
    read(f, selDrivers);
    EXPECT_EQ(rows(dm.TableRidic), std::vector<std::string>{"000000000009 9"});
    // Four FF bytes read as unsigned give 4294967295, above the field's 2147483647. The reading is
    // given up as a whole, and row 9 is still there.
    EXPECT_EQ(asker.texts, std::vector<std::string>{
                               "File " + f.toStdString() + " cannot be read; the tables are as they were before:\r"
                               "Key number 000000000001 holds a number that the table cannot hold:\r"
                               "4294967295 is not a valid value for field 'Cislo'. The allowed range is 0 to "
                               "2147483647."});
}

TEST_F(StaffTest, ReadOfAMissingFileKeepsTheTable)
{
    ASSERT_TRUE(add(dm.TableRevizor, "1", 1));
    // Asks for the table to be emptied by the next import. The emptying has to wait until the file
    // can be read, otherwise a wrong name would cost the user the table.
    emptyBeforeNextImport(dm, TableId::Revizor);
    import(path("missing.txt"), selInspectors);
    dm.fileName = path("missing.zpd");
    dm.runOperation(selInspectors, [&](int s) { readDatabaseFileReplacing(dm, s); });
    EXPECT_EQ(rows(dm.TableRevizor), std::vector<std::string>{"000000000001 1"});
    // One message for each of the two missing files, the text import and the replacing read.
    EXPECT_EQ(asker.texts.size(), 2u);

    const QString txt = path("r.txt");
    ASSERT_TRUE(test::writeFile(txt, std::string("2\t2\r\n")));
    // With a readable file the request takes effect: key 1 is gone and the imported row is the
    // only one left.
    emptyBeforeNextImport(dm, TableId::Revizor);
    import(txt, selInspectors);
    EXPECT_EQ(rows(dm.TableRevizor), std::vector<std::string>{"000000000002 2"});
}

} // namespace
