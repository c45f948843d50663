/*
 * Tests the conditions table as the database manager uses it, from posting a record to writing and
 * reading files. The fixture's helpers each drive one operation: they set the file name in the
 * data module and then run generation, reading, import or export through it. The tests compare the
 * stored rows, the bytes of the conditions section and the dialog texts collected in asker and
 * check. Those texts pile up across calls, so tests with several cases clear them in between. The
 * last test needs no database and checks how long texts are split into lines.
 */
#include "dbmanager/core/conditionops.h"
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

// Two scripted dialogs take the place of the user: asker collects messages and yes or no
// questions, check the questions with numbered answers, where 1 overwrites or goes on, 2 skips and
// 3 interrupts.
class ConditionsTest : public test::DataModFixture {
protected:
    kezo::dkezo::CheckDialog* checkDialog() override { return &check; }
    // Goes through post(), so the condition is checked as it would be for a user; store() goes
    // round that check. Returns whether the record was accepted.
    bool add(int number, const QString& text, const QString& description = {})
    {
        Table& t = dm.TablePodm;
        EXPECT_TRUE(t.append());
        t.setValue("Cislo", number);
        t.setValue("Podminka", text);
        t.setValue("Popis", description);
        if (t.post())
            return true;
        // Drops the refused entry, so that the table is not still editing it when the next record
        // is appended.
        t.cancel();
        return false;
    }
    // Puts condition numbers into columns Z and O of one route row, with 0 where a column refers
    // to no condition.
    void traceRow(int row, int z, int o)
    {
        QSqlQuery q(dm.database());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Z, O) VALUES (1, %1, 1, %2, %3)")
                               .arg(row)
                               .arg(z)
                               .arg(o)));
    }
    // A record stored without the post check, as an old database or another program might hold it.
    void store(int number, const QString& text)
    {
        QSqlQuery q(dm.database());
        q.prepare("INSERT INTO podminky (Cislo, Podminka) VALUES (?, ?)");
        q.addBindValue(number);
        q.addBindValue(text);
        ASSERT_TRUE(q.exec());
        // The row was inserted behind the table object's back, so the object has to load it before
        // locate() can be relied on to find it.
        dm.TablePodm.refresh();
    }
    QString path(const char* name) const { return dir.filePath(name); }
    void generate(const QString& file)
    {
        dm.fileName = file;
        dm.fileType = 3;
        dm.runOperation(selAll, [&](int s) { dm.generateDatabaseFile(s); });
    }
    void read(const QString& file, bool replacing = false)
    {
        // Replacing picks the reader that drops the old conditions once the file has proved good;
        // the plain one keeps them and asks about numbers that exist already.
        dm.fileName = file;
        dm.runOperation(selConditions, [&](int s) {
            if (replacing)
                readDatabaseFileReplacing(dm, s);
            else
                dm.readDatabaseFile(s);
        });
    }
    void import(const QString& file)
    {
        dm.fileName = file;
        dm.runOperation(selConditions, [&](int s) { dm.importTextFiles(s); });
    }
    void exportTo(const QString& file)
    {
        // The extension of the name picks the format: .pd has no descriptions, .txt has them.
        dm.fileName = file;
        dm.runOperation(0, [&](int) { exportConditionsText(dm); });
    }
    // "number|description|memo lines joined by /" in number order.
    std::vector<std::string> rows()
    {
        // Reads by SQL instead of through the table object, so the tests see what is really
        // stored, whatever the order of insertion.
        std::vector<std::string> out;
        QSqlQuery q(dm.database());
        q.exec("SELECT Cislo, Popis, Podminka FROM podminky ORDER BY Cislo");
        while (q.next())
            out.push_back((q.value(0).toString() + "|" + q.value(1).toString() + "|" +
                           q.value(2).toString().replace("\r\n", "/"))
                              .toStdString());
        return out;
    }
    // The conditions section of a ZPD that holds nothing else, from its code list to its last byte.
    std::string sectionOf(const std::string& file)
    {
        DataSetHeader h;
        const std::vector<uint8_t> bytes(file.begin(), file.end());
        EXPECT_EQ(parseDataSetHeader(bytes, DataSetKind::Zpd, h), HeaderFault::None);
        const size_t pos = h.filePos(Section::Conditions);
        EXPECT_GT(pos, 0u);
        return file.substr(pos, file.size() - pos - 4); // the file's end mark follows
    }
    // A ZPD whose conditions section holds these bytes after its name record.
    QString sectionFile(const char* name, const std::string& section)
    {
        // The bytes go in as given, with no check of their lengths or end marks, which lets the
        // tests build damaged sections.
        DataSetBuilder b = DataSetBuilder::zpd("", "");
        b.writeSection(Section::Conditions, [&](ByteWriter& w) {
            writeSectionName(w, "PODMINKY");
            for (char c : section)
                w.u8(uint8_t(c));
        });
        const QString f = path(name);
        EXPECT_TRUE(test::writeFile(f, b.finish()));
        return f;
    }

    test::ScriptedCheck check;
};

} // namespace

TEST_F(ConditionsTest, PostCompilesTheJoinedMemoAndRefusesFaults)
{
    EXPECT_TRUE(add(5, "PO OR\r\nUT"));
    EXPECT_TRUE(asker.texts.empty());

    struct Case {
        int number;
        const char* text;
        std::string message;
    };
    // Condition 40 refers to $31, which is not stored either, yet it gets the call error and not
    // the missing one, so the caller's number is judged first. Number 0 is refused with a message
    // of its own although its text is valid.
    const Case cases[] = {
        {6, "PO UT", "Error in condition number 6 :\rIncorrect syntax"},
        {7, "$31", "Error in condition number 7 :\rCondition doesn't exist"},
        {40, "PO AND $31", "Error in condition number 40 :\rInvalid condition call"},
        {0, "PO", "A condition's number must be from 1 to 255."},
    };
    for (const Case& c : cases) {
        asker.texts.clear();
        EXPECT_FALSE(add(c.number, c.text)) << c.text;
        ASSERT_EQ(asker.texts.size(), 1u) << c.text;
        EXPECT_EQ(asker.texts[0], c.message);
    }
    // The memo keeps its line break and spelling; the joined text serves the check and is not
    // stored.
    EXPECT_EQ(rows(), std::vector<std::string>{"5||PO OR/UT"});
}

TEST_F(ConditionsTest, SectionBytesOfTheExamplesAndRoundTrip)
{
    // 31 has to come first, because posting 16 needs $31 to exist. The order of adding thus
    // differs from the order of numbers that the section must have.
    ASSERT_TRUE(add(31, "SO", QString::fromUtf8("sobota")));
    ASSERT_TRUE(add(1, "PO"));
    ASSERT_TRUE(add(2, "PO AND NOT 24.12", "bez Vanoc"));
    ASSERT_TRUE(add(16, "$31 OR\r\nSO"));
    ASSERT_TRUE(add(3, "TRUE"));
    const QString f = path("c.zpd");
    generate(f);
    EXPECT_EQ(dm.generateResult, "\r");
    const std::string file = test::readFile(f);
    // A code record is number, length and code, such as 16, 5 and the five bytes of $31 OR SO.
    // TRUE has length 0, and a number of 0 ends the list. Descriptions follow as number, length
    // and text, just for the conditions that have one, and end with another 0.
    const std::string expected =
        test::byteString({1, 2, 0x00, 0x01,                                      //
                 2, 7, 0x00, 0x01, 0x80, 0x18, 0x0C, 0x08, 0x06,        //
                 3, 0,                                                  //
                 16, 5, 0x09, 0x1F, 0x00, 0x06, 0x07,                   //
                 31, 2, 0x00, 0x06,                                     //
                 0,                                                     //
                 2, 9}) +
        "bez Vanoc" + test::byteString({31, 6}) + "sobota" + test::byteString({0});
    EXPECT_EQ(sectionOf(file), expected);
    const size_t name = file.find("PODMINKY");
    ASSERT_NE(name, std::string::npos);
    EXPECT_EQ(file.substr(name - 16, 16), std::string(16, '\0'));

    // With the table emptied, the reader finds no existing number to ask about.
    dm.newDatabase();
    read(f);
    // The texts are rebuilt from the code, so they come back in normal form and on one line: the
    // two lines of condition 16 become $31 OR =SO.
    EXPECT_EQ(rows(), (std::vector<std::string>{"1||=PO", "2|bez Vanoc|=PO AND NOT(=24.12)", "3||TRUE",
                                                "16||$31 OR =SO", "31|sobota|=SO"}));
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_TRUE(check.lines.empty());
}

TEST_F(ConditionsTest, EmptyTableWritesNoSection)
{
    const QString f = path("e.zpd");
    generate(f);
    const std::string file = test::readFile(f);
    EXPECT_EQ(file.find("PODMINKY"), std::string::npos);
}

TEST_F(ConditionsTest, DeleteIsRefusedWhileUsed)
{
    ASSERT_TRUE(add(31, "SO"));
    ASSERT_TRUE(add(40, "NE"));
    ASSERT_TRUE(add(3, "PO"));
    ASSERT_TRUE(add(17, "UT"));
    // The leading zeros must not hide this reference to 31 from the deletion check.
    ASSERT_TRUE(add(5, "PO AND $0031"));
    // One number stands in each of the two columns, since either use must block the deletion.
    traceRow(1, 3, 0);
    traceRow(2, 0, 17);

    struct Case {
        int number;
        std::string message; // empty: deleted after the question
    };
    const Case cases[] = {
        {3, "Condition is already used in routes.\rIt can't be deleted!"},
        {17, "Condition is already used in routes.\rIt can't be deleted!"},
        {31, "Condition is used in another condition.\rIt can't be deleted!"},
        {40, ""},
    };
    for (const Case& c : cases) {
        asker.texts.clear();
        ASSERT_TRUE(dm.TablePodm.locate("Cislo", c.number));
        const bool deleted = dm.TablePodm.deleteRecord();
        // Condition 40 alone is unused, so it alone gets as far as the question and is deleted.
        // The other three are refused outright, with no question asked.
        EXPECT_EQ(deleted, c.message.empty()) << c.number;
        ASSERT_EQ(asker.texts.size(), 1u);
        EXPECT_EQ(asker.texts[0], c.message.empty() ? "Really delete condition 040 ?" : c.message);
    }
    // No answers the question: the record stays.
    asker.replies = {Reply::No};
    // Condition 5 refers to 31 but nothing refers to 5, so it is the answer that stops the
    // deletion. Four of the five records remain, 40 being gone.
    ASSERT_TRUE(dm.TablePodm.locate("Cislo", 5));
    EXPECT_FALSE(dm.TablePodm.deleteRecord());
    EXPECT_EQ(rows().size(), 4u);
}

TEST_F(ConditionsTest, ReferenceScanReadsTheDigitsRightAfterTheDollar)
{
    // The parenthesis ends the number, so this refers to 1 and not to 15; the 5 after it has no
    // dollar and counts for nothing.
    store(5, "($1)5");
    // Numbers are compared whole: $200 is no reference to 20, and $0045 at the start of a second
    // line means 45. Neither 200 nor 45 is stored, so the record could not be posted in the normal
    // way.
    store(6, "$200 OR\r\n$0045");
    EXPECT_TRUE(conditionReferenced(dm, 1));
    EXPECT_FALSE(conditionReferenced(dm, 15));
    EXPECT_TRUE(conditionReferenced(dm, 200));
    EXPECT_TRUE(conditionReferenced(dm, 45));
    EXPECT_FALSE(conditionReferenced(dm, 20));
    EXPECT_FALSE(conditionReferenced(dm, 5));
}

TEST_F(ConditionsTest, RenumberingIsRefusedWhileUsed)
{
    ASSERT_TRUE(add(3, "PO"));
    ASSERT_TRUE(add(31, "SO"));
    ASSERT_TRUE(add(40, "NE"));
    ASSERT_TRUE(add(5, "$31"));
    traceRow(1, 3, 0);
    bool focus = true;
    std::optional<bool> readOnly;
    // The first function tells whether the number box has the focus, the second receives its
    // read-only state. Both hold locals by reference, so they are valid only while this test runs.
    setConditionNumberBox(dm, {[&] { return focus; }, [&](bool ro) { readOnly = ro; }});

    struct Case {
        int number;
        bool focus;
        std::optional<bool> readOnly;
        std::string message;
    };
    // An empty readOnly means that the second function was not called, which differs from being
    // called with false: condition 40 unlocks the box, while the last case must not touch it.
    const Case cases[] = {
        {3, true, true, "Condition is already used in routes.\rIts number can't be changed!"},
        {31, true, true, "Condition is used in another condition.\rIts number can't be changed!"},
        {40, true, false, ""},
        {3, false, std::nullopt, ""}, // the text is edited, not the number
    };
    for (const Case& c : cases) {
        asker.texts.clear();
        readOnly.reset();
        focus = c.focus;
        ASSERT_TRUE(dm.TablePodm.locate("Cislo", c.number));
        // Editing starts even for a used condition, since it is the number that is locked and not
        // the text.
        EXPECT_TRUE(dm.TablePodm.edit()) << c.number;
        dm.TablePodm.cancel();
        EXPECT_EQ(readOnly, c.readOnly) << c.number;
        EXPECT_EQ(asker.texts.empty() ? "" : asker.texts[0], c.message) << c.number;
    }
}

TEST_F(ConditionsTest, ZAndOConditionsInTraceRows)
{
    EXPECT_FALSE(usedZOConditions(dm));
    traceRow(1, 20, 0); // a Z column holding an O number does not count
    traceRow(2, 0, 3);
    // The 3 in column O does not count either, while the 30 in the next row does.
    EXPECT_FALSE(usedZOConditions(dm));
    traceRow(3, 0, 30);
    EXPECT_TRUE(usedZOConditions(dm));
    // This check looks for the number itself, so the 20 in column Z counts here although it did
    // not above.
    EXPECT_TRUE(conditionUsedInTraces(dm, 20));
    EXPECT_FALSE(conditionUsedInTraces(dm, 4));
}

TEST_F(ConditionsTest, SectionReaderAsksAboutExistingNumbers)
{
    // Four code records, for 5, 10, 20 and 30, then one 0 to end the codes and another to end the
    // descriptions.
    const std::string section = test::byteString({5, 2, 0, 5, 10, 2, 0, 1, 20, 2, 0, 2, 30, 2, 0, 3, 0, 0});
    struct Case {
        const char* what;
        std::vector<int> answers;
        bool tick;
        std::vector<std::string> rows;
        size_t questions;
    };
    // Records are stored from the last to the first, so the question about 20 comes before the one
    // about 10. Skip then overwrite therefore keeps old20 and replaces old10. Interrupting at the
    // first question leaves 30 stored, 10 as it was and 5 absent. With the tick, one answer
    // settles both questions.
    const Case cases[] = {
        {"overwrite", {1, 1}, false, {"5||=PA", "10||=PO", "20||=UT", "30||=ST"}, 2},
        {"skip", {2, 2}, false, {"5||=PA", "10||old10", "20||old20", "30||=ST"}, 2},
        {"skip then overwrite", {2, 1}, false, {"5||=PA", "10||=PO", "20||old20", "30||=ST"}, 2},
        {"interrupt", {3}, false, {"10||old10", "20||old20", "30||=ST"}, 1},
        {"overwrite all", {1}, true, {"5||=PA", "10||=PO", "20||=UT", "30||=ST"}, 1},
    };
    const QString f = sectionFile("s.zpd", section);
    for (const Case& c : cases) {
        dm.newDatabase();
        store(10, "old10");
        store(20, "old20");
        check.answers.assign(c.answers.begin(), c.answers.end());
        check.answerForAll = c.tick;
        check.lines.clear();
        read(f);
        EXPECT_EQ(rows(), c.rows) << c.what;
        EXPECT_EQ(check.lines.size(), c.questions) << c.what;
        if (!check.lines.empty()) {
            EXPECT_EQ(check.lines[0], "Condition number 020 already exists!|") << c.what;
        }
    }
}

TEST_F(ConditionsTest, SectionReaderStaysWithinItsBytes)
{
    store(7, "keep");
    // A code longer than 128 bytes is kept; a description for a number without code is ignored; a code that
    // cannot be converted is stored as TRUE with a message.
    std::string longCode = test::byteString({0x00, 0x01});
    // Gives 2 + 60 * 3 = 182 bytes, more than the compiler's 128 but still within the record's
    // one-byte length.
    for (int i = 0; i < 60; ++i)
        longCode += test::byteString({0x00, 0x02, 0x07});
    std::string section = test::byteString({9, int(longCode.size())}) + longCode + test::byteString({12, 2, 0x0A, 0x00, 50, 0, 0}) +
                          test::byteString({60, 3}) + "abc" + test::byteString({9, 2}) + "ok" + test::byteString({0});
    read(sectionFile("long.zpd", section));
    const std::vector<std::string> got = rows();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], "7||keep");
    // Only the start is compared, as the converted text is 3 + 60 * 7 = 423 characters long.
    EXPECT_EQ(got[1].substr(0, 10), "9|ok|=PO O");
    EXPECT_EQ(got[2], "12||TRUE");
    EXPECT_EQ(got[3], "50||TRUE") << "an empty code is always true";
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Error in condition number 12 :\rIncorrect code");

    // Damaged sections: a message naming the file, the table as it was.
    const std::string damaged[] = {test::byteString({5, 2, 0}), test::byteString({5, 2, 0, 1}), test::byteString({5, 2, 0, 1, 0, 5, 9, 1}),
                                   test::byteString({5, 200, 0, 1, 0, 0})};
    // In turn these are a code cut short, a code list without its end, a description of 9 bytes
    // with only 1 present, and a code length of 200 that runs past the file.
    for (const std::string& d : damaged) {
        dm.newDatabase();
        store(7, "keep");
        asker.texts.clear();
        const QString f = sectionFile("d.zpd", d);
        // Uses the replacing mode, in which a good file would drop condition 7; a damaged one must
        // leave it in place.
        read(f, true);
        ASSERT_EQ(asker.texts.size(), 1u);
        EXPECT_EQ(asker.texts[0], "File " + f.toStdString() +
                                      ": a section record is damaged (it runs past its length or the end of the "
                                      "file).");
        EXPECT_EQ(rows(), std::vector<std::string>{"7||keep"});
    }
}

TEST_F(ConditionsTest, ReadReplacesOnlyOnceTheFileCheckedOut)
{
    store(7, "keep");
    const QString bad = path("bad.zpd");
    ASSERT_TRUE(test::writeFile(bad, std::string("not a data set")));
    read(bad, true);
    EXPECT_EQ(rows(), std::vector<std::string>{"7||keep"});
    // The request to empty the table waits for the next import, and a file that cannot be read
    // must not carry it out.
    emptyConditionsBeforeNextImport(dm);
    import(path("missing.pd"));
    EXPECT_EQ(rows(), std::vector<std::string>{"7||keep"});

    // This file is good, so the replacing mode now drops condition 7.
    read(sectionFile("one.zpd", test::byteString({1, 2, 0, 1, 0, 0})), true);
    EXPECT_EQ(rows(), std::vector<std::string>{"1||=PO"});
}

TEST_F(ConditionsTest, GenerationReportsAConditionThatNoLongerCompiles)
{
    // A code over 128 bytes read from a file converts to a text that does not compile back.
    std::string longCode = test::byteString({0x00, 0x01});
    for (int i = 0; i < 60; ++i)
        longCode += test::byteString({0x00, 0x02, 0x07});
    // The reader stores this code as text, and compiling that text during generation gives 182
    // bytes again, over the limit.
    read(sectionFile("long.zpd", test::byteString({9, int(longCode.size())}) + longCode + test::byteString({0, 0})));
    ASSERT_TRUE(add(1, "PO"));

    const QString f = path("out.zpd");
    ASSERT_TRUE(test::writeFile(f, std::string("previous")));
    // Answer 3 interrupts the generation, after which the earlier file must still have its
    // content.
    check.answers = {3};
    generate(f);
    EXPECT_EQ(test::readFile(f), "previous");
    EXPECT_EQ(check.lines, std::vector<std::string>{"Error in condition number 9 :|Condition is too long"});

    check.lines.clear();
    check.answers = {1};
    generate(f);
    EXPECT_EQ(check.lines.size(), 1u);
    // Answer 1 lets the generation go on: condition 9 is written with length 0, a code that reads
    // back as TRUE.
    EXPECT_EQ(sectionOf(test::readFile(f)), test::byteString({1, 2, 0, 1, 9, 0, 0, 0}));
}

TEST_F(ConditionsTest, ImportStoresReferencedConditionsFirst)
{
    const QString f = path("c.pd");
    // The rows end in \r\n, \n or \r, and each of these counts as one line end, which puts 256 on
    // row 9. A row that starts with a blank or tab continues the condition above, without the
    // blanks around its text. Empty rows, rows starting with a semicolon and the row x5 are passed
    // over without a message, while 256 is reported as a wrong number.
    ASSERT_TRUE(test::writeFile(f, std::string("; conditions\r\n"
                                               "5\tPO AND\r\n"
                                               "\t$31\r\n"
                                               "\r\n"
                                               "; the referenced one\r\n"
                                               "31 SO OR\r\n"
                                               "  NE   \n"
                                               "x5\tPO\r"
                                               "256\tPO\r\n"
                                               "6\tPO UT\r\n")));
    import(f);
    // Condition 5 stands first in the file but can be posted only when 31 exists, so 31 must be
    // stored before it.
    EXPECT_EQ(rows(), (std::vector<std::string>{"5||PO AND/$31", "31||SO OR/NE"}));
    EXPECT_EQ(check.lines, (std::vector<std::string>{"Condition number error|(row 9)",
                                                     "Error in condition number 6 ::  Incorrect syntax|(row 10)"}));
}

TEST_F(ConditionsTest, ImportAsksAboutNumbersTwice)
{
    const QString f = path("twice.pd");
    ASSERT_TRUE(test::writeFile(f, std::string("5\tPO\r\n5\tUT\r\n7\tSO\r\n")));
    struct Case {
        std::vector<int> answers;
        std::vector<std::string> rows;
    };
    // The table is empty, so the question concerns two rows of the file itself. Answer 1 takes the
    // later text and 2 keeps the earlier one. Answer 3 stores nothing, not even 7, so repeated
    // numbers are settled before the first record is stored.
    const Case cases[] = {
        {{1}, {"5||UT", "7||SO"}},
        {{2}, {"5||PO", "7||SO"}},
        {{3}, {}},
    };
    for (const Case& c : cases) {
        dm.newDatabase();
        check.answers.assign(c.answers.begin(), c.answers.end());
        check.lines.clear();
        import(f);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(check.lines, std::vector<std::string>{"Condition number 005 already exists!|(row 1)"});
    }
}

TEST_F(ConditionsTest, ExportAndImportRoundTripOfBothFileKinds)
{
    ASSERT_TRUE(add(31, "SO OR\r\nNE", QString::fromUtf8("víkend")));
    ASSERT_TRUE(add(5, "PO AND\r\n$31\r\nAND NOT 24.12", "popis"));
    ASSERT_TRUE(add(6, "TRUE"));
    const std::vector<std::string> before = rows();

    exportTo(path("out.pd"));
    // Further memo lines are indented by one tab for each column before the text: one here, two in
    // the .txt format. There, a condition without a description still keeps its empty column, as 6
    // does.
    EXPECT_EQ(test::readFile(path("out.pd")), "5\tPO AND\r\n\t$31\r\n\tAND NOT 24.12\r\n6\tTRUE\r\n31\tSO OR\r\n\tNE\r\n");
    exportTo(path("out.txt"));
    EXPECT_EQ(test::readFile(path("out.txt")),
              "5\tpopis\tPO AND\r\n\t\t$31\r\n\t\tAND NOT 24.12\r\n6\t\tTRUE\r\n31\tv\xEDkend\tSO OR\r\n\t\tNE\r\n");

    dm.newDatabase();
    import(path("out.txt"));
    EXPECT_EQ(rows(), before);
    dm.newDatabase();
    import(path("out.pd"));
    // The .pd format carries no descriptions, so they come back empty, while the line breaks
    // survive in both formats.
    EXPECT_EQ(rows(), (std::vector<std::string>{"5||PO AND/$31/AND NOT 24.12", "6||TRUE", "31||SO OR/NE"}));
}

TEST(ConditionText, SplitLinesJoinToTheSameCode)
{
    ConditionCompiler c([](int n) { return n >= 31; });
    // Ends with the references $31 to $70 and compiles to 2 + 40 * 3 = 122 bytes, still under the
    // limit of 128.
    std::string wide = "PO";
    for (int i = 0; i < 40; ++i)
        wide += " OR $" + std::to_string(31 + i);
    // NOT applied again and again with AND: long runs without a blank.
    std::string deep = "PO";
    // Each round adds 4 bytes, for NOT, UT and AND, so 25 rounds give 102. The text opens with 25
    // times "NOT(", 100 characters without a blank, so a line of at most 80 has to break somewhere
    // else than at a blank.
    for (int i = 0; i < 25; ++i)
        deep = "NOT(" + deep + ") AND UT";
    for (const std::string& text : {wide, deep}) {
        const std::vector<std::string> lines = splitConditionText(text);
        ASSERT_GT(lines.size(), 1u);
        for (const std::string& l : lines)
            EXPECT_LE(l.size(), 80u);
        // It is the code that must stay the same; the test does not ask the joined text to match
        // the original character by character.
        const CompiledCondition whole = c.compile(5, text), joined = c.compile(5, memoToLine(lines));
        ASSERT_EQ(whole.error, cdOk);
        EXPECT_EQ(joined.error, cdOk);
        EXPECT_EQ(joined.code, whole.code);
    }
    EXPECT_EQ(splitConditionText("PO OR UT"), std::vector<std::string>{"PO OR UT"});
    // The blank is the 80th character and stays at the end of the first line, filling it exactly,
    // so the second line starts with y.
    EXPECT_EQ(splitConditionText(std::string(79, 'x') + " y" + std::string(10, 'z')),
              (std::vector<std::string>{std::string(79, 'x') + " ", "y" + std::string(10, 'z')}));
    EXPECT_TRUE(splitConditionText("").empty());
}
