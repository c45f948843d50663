/*
 * Tests that duties and their rides survive being written to and read from ZPD sections and the
 * two text forms, and that faulty input is refused without harming stored data. The DutiesIO
 * fixture fills the tables, then calls either the bare section writers and reader or a whole
 * generate, read, export or import. Results are judged by raw bytes, by the compact text from
 * dutiesText, by the lines the check dialog collected and by the messages the asker showed. All
 * tests share the fixture's dm, so a test sets the file name, and any flag or prepared answer it
 * relies on, before the call.
 */
#include "dbmanager/core/dutiesio.h"

#include "dbmanager/core/timetablecheck.h"
#include "dbmanager/core/zpdio.h"
#include "support/dutiesfixture.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;
using kezo::test::hexText;

namespace {

// Gives n zero bytes in the layout the tests compare hex in: a space between bytes and none in
// front, so zeros(3) is "00 00 00" and zeros(0) is empty. Callers add the joining space
// themselves.
std::string zeros(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i ? " 00" : "00";
    return s;
}

// The section name record as hex.
std::string nameRecord(const std::string& name)
{
    // The record is 32 bytes: 16 zeros, then the name filled up with zeros to 16. "SLUZBY" takes 6
    // bytes, so 10 zeros follow it. A name longer than 16 would not be cut.
    std::string s = zeros(16);
    for (const char c : name) {
        char buf[4];
        // The cast keeps a char above 0x7F from being sign-extended, which would print more than
        // two digits. The buffer holds exactly a space, two digits and the terminating null.
        std::snprintf(buf, sizeof buf, " %02X", uint8_t(c));
        s += buf;
    }
    for (size_t i = name.size(); i < 16; ++i)
        s += " 00";
    return s;
}

// Adds two ways around a whole file: writeSections returns the bytes the writers produce, and
// readSection feeds the reader bytes that no writer made, which the short form and the damage
// tests need.
class DutiesIO : public kezo::test::DutiesFixture {
protected:
    // Runs the check and both writers as a generation does.
    std::pair<std::string, std::string> writeSections()
    {
        // With the question about incomplete times off, the check cannot stop for an answer.
        // Clearing storno makes the expectation below speak of this check alone. It is an EXPECT
        // because an ASSERT cannot be used in a function that returns a value.
        dutyFlags(dm).askIncompleteTimes = false;
        dm.storno = false;
        checkTimeTable(dm, -1);
        EXPECT_FALSE(dm.storno);
        ByteWriter duties, table;
        writeDutiesSection(dm, duties);
        writeRideTableSection(dm, table);
        return {hexText(duties.data()), hexText(table.data())};
    }

    // A section given by hand: one byte before it (a section never starts at 0), the ride table as given.
    void readSection(const std::vector<uint8_t>& section, const std::vector<uint8_t>& rideTable)
    {
        // The extra byte shifts the section to position 1, and the length below leaves it out. A
        // reader that counted from the start of the file instead of filePos would take 0xAA for
        // the first byte of the duty.
        bytes = {0xAA};
        bytes.insert(bytes.end(), section.begin(), section.end());
        // The ride table is given without its 32-byte name record, so ride positions count from
        // its first byte. Tests pass 128 zeros as its head, which makes 128 the position of the
        // first byte they add.
        dm.rideTableStream = QByteArray(reinterpret_cast<const char*>(rideTable.data()), qsizetype(rideTable.size()));
        SectionInput in;
        in.file = bytes;
        in.filePos = 1;
        in.length = long(section.size());
        in.fileName = QStringLiteral("/data/city.zpd");
        readDutiesSection(dm, in);
    }

    // The padded section of the latest readSection call, built anew each time, so one test may
    // read several sections.
    std::vector<uint8_t> bytes;
};

TEST_F(DutiesIO, SectionsByteExact)
{
    const int r3 = addRoute(7, 3, {10, 11}), r4 = addRoute(7, 4, {11, 10});
    const int d = addDuty(1234);
    addRide(d, 1, r3, 2, {"06:00", "06:05"});
    addRide(d, 2, r4, 2, {"07:00", "07:00"});
    const auto [duties, table] = writeSections();
    // 1234 is 0x04D2, and the 0x80 in the third byte marks the long form, where each ride names
    // its own line and course. Length 0x14 is 20: two rides of 9 bytes and the FF FF that closes
    // the duty. The last three FF close the section. Times are minutes with the low byte first: 68
    // 01 is 360, or 06:00, and A4 01 is 420, or 07:00.
    EXPECT_EQ(duties, nameRecord("SLUZBY") + " D2 04 80 14 00"
                                             " 07 00 02 03 68 01 80 00 00" // 06:00, offset 5 at 128
                                             " 07 00 02 04 A4 01 01 00 00" // 07:00, the lone zero offset at 1
                                             " FF FF FF FF FF");
    // Only the offset 5 adds a byte behind the 128 zeros. The second ride's offset 0 is already
    // found in that head, so it takes no space of its own.
    EXPECT_EQ(table, nameRecord("TABULKA JIZD") + " " + zeros(128) + " 05");
    EXPECT_EQ(dm.rideIndexStream.size(), 0); // both streams are used up
    EXPECT_EQ(dm.rideTableStream.size(), 0);
}

TEST_F(DutiesIO, NoDutiesNoSections)
{
    addRoute(7, 3, {10, 11});
    ByteWriter duties, table;
    writeDutiesSection(dm, duties);
    writeRideTableSection(dm, table);
    EXPECT_EQ(duties.size(), 0u);
    EXPECT_EQ(table.size(), 0u);
}

TEST_F(DutiesIO, RoundTripThroughAZpd)
{
    // The rides cover the edges: a run past midnight, equal neighbouring times, courses 0 and 99,
    // gaps in the times and a ride with no time at all. Duty 1000000 does not fit into 16 bits, so
    // its number needs more than the first two bytes of the duty word.
    const int r = addRoute(7, 3, {10, 11, 12, 13});
    const int two = addRoute(7, 4, {13, 10}, 1, 0); // stored stop count stale
    const int d = addDuty(42), e = addDuty(1000000);
    addRide(d, 1, r, 5, {"23:58", "00:03", "00:03", "00:05"});
    addRide(d, 2, two, 0, {"07:00", "07:00"}); // two stops with equal times
    addRide(d, 3, r, 99, {"06:00", "", "06:10", ""});
    addRide(e, 1, two, 1, {"", ""});
    addRide(e, 2, r, 1, {"08:00", "08:00", "08:00", "08:00"});
    const std::vector<std::string> before = dutiesText();
    ASSERT_EQ(before.size(), 2u);

    dm.fileName = path("city.zpd");
    dm.fileType = 3;
    generateDatabaseFile(dm, selAll);
    ASSERT_FALSE(dm.storno);
    ASSERT_EQ(dm.generateResult, "\r") << (asker.texts.empty() ? "" : asker.texts.back());

    // Read replaces the duties once the file has opened; the routes stay as they are.
    addDuty(7);
    // Duty 7 was added after the snapshot and is not in the file, so the comparison below holds
    // only if the read removes what was stored before.
    ASSERT_TRUE(readDatabaseFileReplacing(dm, selDuties));
    EXPECT_EQ(dutiesText(), before);
    EXPECT_EQ(check.lines, std::vector<std::string>{});
}

// Tables out of step (as an older program left them): a ride with fewer time rows than its route's stops. Written,
// its last two stops would read back with times from the next ride's bytes (06:06 and 06:35); the generation
// refuses it and leaves the file as it was.
TEST_F(DutiesIO, GenerationWritesNoTimeTakenFromTheNextRide)
{
    const int r = addRoute(7, 3, {10, 11, 12, 13});
    const int d = addDuty(42);
    const int ride = addRide(d, 1, r, 1, {"06:00", "06:05"});
    // The offsets here are 1, 29 and 5. The first ride has one offset for three later stops, so
    // its reader would go on into these: 06:05 plus 1 gives 06:06, plus 29 gives 06:35.
    addRide(d, 2, r, 1, {"06:30", "06:31", "07:00", "07:05"});
    dm.fileName = path("city.zpd");
    dm.fileType = 3;
    ASSERT_TRUE(test::writeFile(dm.fileName, std::string("the previous file")));
    generateDatabaseFile(dm, selAll);
    EXPECT_TRUE(dm.storno);
    EXPECT_TRUE(dm.generateResult.empty());
    EXPECT_EQ(test::readFile(dm.fileName), "the previous file");
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Duty 000042, ride 1, route L007 S03: time rows 2, stops 4.\rA ride "
                                                    "needs a time row for each stop of its route: clear the ride's "
                                                    "times and enter them again."});

    // A row for each stop, the last two without time: written, and read back with no time there.
    execSql("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (?, 3, ''), (?, 4, '')", {ride, ride});
    // The earlier refusal is still in the list, and the failure message below prints the last
    // text, so it must go before the second generation.
    asker.texts.clear();
    asker.replies = {Reply::Yes}; // the incomplete times
    generateDatabaseFile(dm, selAll);
    ASSERT_EQ(dm.generateResult, "\r") << (asker.texts.empty() ? "" : asker.texts.back());
    ASSERT_TRUE(readDatabaseFileReplacing(dm, selDuties));
    EXPECT_EQ(dutiesText(), std::vector<std::string>{"42: L7 S3 K1 06:00 06:05 - -; L7 S3 K1 06:30 06:31 07:00 07:05;"});
}

TEST_F(DutiesIO, ShortFormAndUnknownRoutes)
{
    // In the short form the duty number itself carries line and course, 4-56-7, so a ride is only
    // 6 bytes: route, time and position. Length 0x0D is 13: two rides and a single FF. The byte
    // 0xBD holds both offsets, giving 06:05 and then 06:12. The two zeros behind the end mark must
    // be ignored, and the unknown route costs only its own ride.
    addRoute(4, 3, {10, 11, 12});
    // Duty 4567: line 4, course 56; ride route 3 at 06:00 with offsets 5, 7; ride route 9 unknown; end.
    readSection({0xD7, 0x11, 0x00, 0x0D, 0x00, 0x03, 0x68, 0x01, 0x80, 0x00, 0x00, 0x09, 0x68, 0x01, 0x80, 0x00, 0x00,
                 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00},
                [] {
                    std::vector<uint8_t> t(128, 0);
                    t.push_back(0xBD);
                    return t;
                }());
    EXPECT_EQ(dutiesText(), std::vector<std::string>{"4567: L4 S3 K56 06:00 06:05 06:12;"});
    EXPECT_EQ(check.lines, std::vector<std::string>{"Route number L004 S09 doesn't exist!|"});
}

TEST_F(DutiesIO, ZeroPositionMeansNoLaterTimesOnlyWithTheFlag)
{
    // Both rides carry position 0 and differ only in the top bit of the time: 68 01 against 68 81.
    // Without the bit, two zero offsets are read from the head and every stop gets 06:00. With it,
    // the time is still 06:00 but the later stops stay empty.
    addRoute(7, 3, {10, 11, 12});
    // Long form: a complete ride at position 0 reads the head's zeros; the flagged one has no later times.
    readSection({0x05, 0x00, 0x80, 0x14, 0x00, 0x07, 0x00, 0x01, 0x03, 0x68, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x01,
                 0x03, 0x68, 0x81, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                std::vector<uint8_t>(128, 0));
    EXPECT_EQ(dutiesText(), std::vector<std::string>{"5: L7 S3 K1 06:00 06:00 06:00; L7 S3 K1 06:00 - -;"});
}

// One damaged section; the name becomes the test's suffix, so it must be unique and made of
// letters and digits.
struct DamageCase {
    const char* name;
    std::vector<uint8_t> section;
};

class DutiesSectionDamage : public DutiesIO, public ::testing::WithParamInterface<DamageCase> {};

// The ride table is sound and the route exists, so the fault can come only from the section. A
// read that ends normally reaches FAIL, and an exception of another type also fails the test.
TEST_P(DutiesSectionDamage, MessageNamesTheFile)
{
    addRoute(7, 3, {10, 11});
    try {
        readSection(GetParam().section, std::vector<uint8_t>(128, 0));
        FAIL() << "read without a fault";
    } catch (const DamagedFile& e) {
        EXPECT_NE(std::string(e.what()).find("/data/city.zpd"), std::string::npos) << e.what();
    }
}

// Each case breaks one rule of the layout. A stated length of 0x40 promises 64 bytes where 2
// follow, and a length of 4 is too short for a 9-byte ride. NoEndMark closes its duty with FF FF
// but lacks the three FF of the section. The time A1 05 is 0x05A1, or 1441 minutes, more than the
// 1440 of a day.
INSTANTIATE_TEST_SUITE_P(
    Cases, DutiesSectionDamage,
    ::testing::Values(DamageCase{"Empty", {}}, DamageCase{"CutInsideTheDutyWord", {0x05, 0x00}},
                      DamageCase{"NoLength", {0x05, 0x00, 0x80, 0x0B}},
                      DamageCase{"LengthPastTheSection", {0x05, 0x00, 0x80, 0x40, 0x00, 0x07, 0x00}},
                      DamageCase{"RideRunsPastItsRecord",
                                 {0x05, 0x00, 0x80, 0x04, 0x00, 0x07, 0x00, 0x01, 0x03, 0x68, 0x01, 0x00, 0x00, 0x00,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                      DamageCase{"NoEndMark", {0x05, 0x00, 0x80, 0x02, 0x00, 0xFF, 0xFF}},
                      DamageCase{"DutyZero", {0x00, 0x00, 0x80, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                      DamageCase{"TimeOutOfTheDay",
                                 {0x05, 0x00, 0x80, 0x0B, 0x00, 0x07, 0x00, 0x01, 0x03, 0xA1, 0x05, 0x00, 0x00, 0x00,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

// Damages a generated file and reads it through the full replace path, where the old duties must
// survive a fault that shows up only after the file has opened.
TEST_F(DutiesIO, DamagedSectionLeavesTheDutiesAsTheyWere)
{
    const int r = addRoute(7, 3, {10, 11});
    addRide(addDuty(5), 1, r, 1, {"06:00", "06:05"});
    dm.fileName = path("city.zpd");
    generateDatabaseFile(dm, selAll);
    ASSERT_EQ(dm.generateResult, "\r");
    std::vector<uint8_t> file = test::readBytes(path("city.zpd"));
    // The header holds the section's position as three bytes, lowest first. It points at the first
    // duty, behind the name record, so the duty word is at 0 to 2 from there and the record length
    // at 3 and 4.
    const uint32_t at = uint32_t(file[size_t(sectionInfo(Section::Duties).zpdHeaderPos)]) |
                        uint32_t(file[size_t(sectionInfo(Section::Duties).zpdHeaderPos) + 1]) << 8 |
                        uint32_t(file[size_t(sectionInfo(Section::Duties).zpdHeaderPos) + 2]) << 16;
    ASSERT_GT(at, 0u);
    // This is the high byte of the length, which becomes at least 0xF000, or 61440.
    file[at + 4] = 0xF0; // the record's length runs past the section
    ASSERT_TRUE(test::writeFile(path("bad.zpd"), file));
    // Duty 6 is only in the tables and not in the file, so a read that replaced the duties, even
    // partly, would show in the comparison.
    addRide(addDuty(6), 1, r, 1, {"07:00", "07:05"});
    const std::vector<std::string> before = dutiesText();
    dm.fileName = path("bad.zpd");
    EXPECT_FALSE(readDatabaseFileReplacing(dm, selDuties));
    EXPECT_EQ(dutiesText(), before);
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_NE(asker.texts.back().find("bad.zpd"), std::string::npos) << asker.texts.back();
}

TEST_F(DutiesIO, ExistingDutySkippedOrOverwritten)
{
    const int r = addRoute(7, 3, {10, 11});
    addRide(addDuty(5), 1, r, 1, {"06:00", "06:05"});
    const std::vector<uint8_t> section{0x05, 0x00, 0x80, 0x0B, 0x00, 0x07, 0x00, 0x02, 0x03, 0xA4, 0x01, 0x80,
                                       0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> table(128, 0);
    table.push_back(0x09);
    // Second keeps the stored duty and skips the one in the file; First, used further down,
    // replaces it.
    check.answers = {CheckDialog::Second};
    readSection(section, table);
    EXPECT_EQ(dutiesText(), std::vector<std::string>{"5: L7 S3 K1 06:00 06:05;"});
    EXPECT_EQ(check.lines, std::vector<std::string>{"Duty number 000005 already exists!|"});
    check.answers = {CheckDialog::First};
    readSection(section, table);
    EXPECT_EQ(dutiesText(), std::vector<std::string>{"5: L7 S3 K2 07:00 07:09;"});
    // Two rows belong to the new ride. Had the old ride's rows been left behind, the count would
    // be 4.
    EXPECT_EQ(execSql("SELECT COUNT(*) FROM casy").toInt(), 2); // the old ride's times went with it
}

// ---- text files ----

TEST_F(DutiesIO, ExportBothFormsAndReadBack)
{
    // The three rides are partly timed, without any time rows, and complete. The .jr form still
    // writes a heading for the second ride and for the empty duty 43, while the tab form has no
    // line for either. The capital .TXT shows that the case of the extension does not matter.
    const int r = addRoute(7, 3, {10, 11});
    const int d = addDuty(42);
    addRide(d, 1, r, 2, {"06:00", ""});
    addRide(d, 2, r, 0, {});
    addRide(d, 3, r, 3, {"07:00", "07:05"});
    addDuty(43);
    const std::vector<std::string> before = dutiesText();

    dm.fileName = path("d.jr");
    exportDuties(dm);
    EXPECT_EQ(test::readFile(path("d.jr")), "#42\r\nL7\tS3\tK2\r\n\t10\t06:00\r\n\t11\t\r\nL7\tS3\tK0\r\n"
                                            "L7\tS3\tK3\r\n\t10\t07:00\r\n\t11\t07:05\r\n#43\r\n");
    dm.fileName = path("d.TXT");
    exportDuties(dm);
    EXPECT_EQ(test::readFile(path("d.TXT")), "#42\tL7\tS3\tK2\t10\t06:00\r\n\t\t\t\t11\t\r\n"
                                             "\tL7\tS3\tK3\t10\t07:00\r\n\t\t\t\t11\t07:05\r\n");

    // Both read back the same duties (the ride without times and the duty without rides are not stored).
    for (const char* f : {"d.jr", "d.TXT"}) {
        // Emptying the tables first means that whatever is found afterwards came from the file,
        // and that duty 42 raises no question about already existing.
        deleteAllDuties(dm);
        dm.fileName = path(f);
        dm.operationTitle = "Import";
        importDuties(dm);
        EXPECT_EQ(dutiesText(), std::vector<std::string>{"42: L7 S3 K2 06:00 -; L7 S3 K3 07:00 07:05;"}) << f;
        EXPECT_EQ(check.lines, std::vector<std::string>{}) << f;
    }
}

// A time row the ride's route has no stop for (tables out of step) is never written as stop 0, which the import
// would refuse with the ride: the export says which row, as the time-table check does, and leaves the file as it
// was. Rides in step export as before, with gaps in the positions or without.
TEST_F(DutiesIO, ExportWritesNoStopThatNoStopHas)
{
    const struct Case {
        const char* what;
        const char* sql; // what puts the tables out of step (or leaves a gap in both)
        const char* file;
        const char* message;
    } cases[] = {
        {"in step", "", "#42\r\nL7\tS3\tK2\r\n\t10\t06:00\r\n\t11\t06:05\r\n\t12\t06:10\r\n", ""},
        {"a gap in the trace and the rows",
         "DELETE FROM trasy WHERE PorZ = 2; DELETE FROM casy WHERE PorZ = 2",
         "#42\r\nL7\tS3\tK2\r\n\t10\t06:00\r\n\t12\t06:10\r\n", ""},
        {"a row behind the last stop", "INSERT INTO casy (IdeJizdy, PorZ, Cas) SELECT IdeJizdy, 4, '06:20' FROM jizdy",
         "old", "Duty 000042, ride 1, route L007 S03: the time row at position 4 has no stop in the route."},
        {"a row where the trace has a gap", "DELETE FROM trasy WHERE PorZ = 2", "old",
         "Duty 000042, ride 1, route L007 S03: the time row at position 2 has no stop in the route."},
        {"a trace row without its stop", "UPDATE trasy SET Idezast = NULL WHERE PorZ = 3", "old",
         "Duty 000042, ride 1, route L007 S03: the route's row at position 3 names no stop."},
    };
    for (const Case& c : cases) {
        // Each case starts from the same route and duty, so what the previous statement left out
        // of step must be cleared, routes included.
        deleteAllDuties(dm);
        execSql("DELETE FROM trasy");
        execSql("DELETE FROM smery");
        const int r = addRoute(7, 3, {10, 11, 12});
        addRide(addDuty(42), 1, r, 2, {"06:00", "06:05", "06:10"});
        for (const QString& statement : QString::fromLatin1(c.sql).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            execSql(statement.trimmed());
        // The old content proves both outcomes: a good export must replace it, a refused one must
        // leave it.
        ASSERT_TRUE(test::writeFile(path("d.jr"), std::string("old")));
        asker.texts.clear();
        dm.fileName = path("d.jr");
        exportDuties(dm);
        EXPECT_EQ(test::readFile(path("d.jr")), c.file) << c.what;
        if (*c.message) {
            ASSERT_EQ(asker.texts.size(), 1u) << c.what;
            // Only the start of the text is compared, since the message goes on with advice after
            // the part each case gives.
            EXPECT_EQ(asker.texts[0].substr(0, std::string(c.message).size()), c.message) << c.what;
            EXPECT_TRUE(dm.storno) << c.what;
        } else {
            EXPECT_TRUE(asker.texts.empty()) << c.what;
        }
    }
}

// One text to import with what must come of it: the duties stored and the lines shown by the check
// dialog, each with its row. The extension in file picks the form, .jr or tabbed.
struct ImportCase {
    const char* name;
    const char* file;
    std::string text;
    std::vector<std::string> duties;
    std::vector<std::string> questions;
    // Prepared replies for the check dialog. Left empty, faults are passed over and the import
    // goes on, and an existing duty is kept; the interrupt case needs one.
    std::deque<int> answers = {};
};

class DutiesImport : public DutiesIO, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(DutiesImport, Lines)
{
    const ImportCase& c = GetParam();
    addRoute(7, 3, {12, 13}, 20);
    addRoute(7, 4, {13, 12}, 21);
    addRoute(7, 5, {12, 14}, 21);
    addRoute(8, 1, {12}, 20);
    // Stop 99 exists but lies on no route. It therefore gives the fault about order or stop count,
    // while 77, which does not exist, is reported as not defined.
    stopKey(99);
    // Duty 9 is there for the case that imports a duty with a number already in use.
    addRide(addDuty(9), 1, 1, 1, {"05:00", "05:10"});
    check.answers = c.answers;
    ASSERT_TRUE(test::writeFile(path(c.file), c.text));
    dm.fileName = path(c.file);
    dm.operationTitle = "Import";
    importDuties(dm);
    std::vector<std::string> duties = dutiesText();
    // The texts are ordered by duty number and the cases store only 10 and 11, so the prepared
    // duty is the first entry.
    duties.erase(duties.begin()); // duty 9
    EXPECT_EQ(duties, c.duties);
    EXPECT_EQ(check.lines, c.questions);
}

// Row numbers count the lines of the file from 1, blank lines and comments included. A fault in a
// stop's number or time names the stop's own row, but stops that fit no route are reported at the
// ride's heading. Row 0 stands for a ride before any duty. In the .jr form a missing or bad course
// still stores the ride without one, and 24:00 is stored as 00:00. Fields there may come in any
// order, while the tab form refuses S3 before L7.
INSTANTIATE_TEST_SUITE_P(
    Cases, DutiesImport,
    ::testing::Values(
        ImportCase{"FieldsInAnyOrderAndComments", "a.jr",
                   "; duties\r\n  #10 rest\r\nS3 L7 K2 ; comment\r\n 12 7:05\n13\r\n\r\nK1 C21 L7\r\n\t13\t10:00\r\t12 "
                   "10:02\r\n",
                   {"10: L7 S3 K2 07:05 -; L7 S4 K1 10:00 10:02;"},
                   {}},
        ImportCase{"DestinationTriesRoutesInOrder", "a.jr", "#10\r\nL7 C21 K1\r\n12 08:00\r\n14 08:10\r\n",
                   {"10: L7 S5 K1 08:00 08:10;"},
                   {}},
        ImportCase{"TimeFaults", "a.jr",
                   "#10\r\nL7 S3 K1\r\n12 7:5\r\nL7 S3 K1\r\n12\r\n13 07:00\r\nL7 S3 K1\r\n12 24:00\r\n13 00:01\r\n",
                   {"10: L7 S3 K1 00:00 00:01;"},
                   {"Incorrect time|(row 3)",
                    "Time on first stop isn't set.\rIn this case isn't possible to use other times in ride!|(row 6)"}},
        ImportCase{"StopFaults", "a.jr", "#10\r\nL7 S3 K1\r\n12 07:00\r\n99 07:05\r\nL7 S3 K1\r\n12345 1:00\r\n"
                                        "L7 S3 K1\r\n12 07:00\r\n77 07:05\r\n",
                   {},
                   {"Order or stop count doesn't correspond with the given route|(row 2)", "Stop number error|(row 6)",
                    "Stop number 0077 is not defined!|(row 9)"}},
        ImportCase{"RideFaults", "a.jr",
                   "#10\r\nL1000 S3 K1\r\nL7 S100 K1\r\nL7 S3 K100\r\n12 06:00\r\n13 06:01\r\nL7 S3\r\n12 06:00\r\n"
                   "13 06:02\r\nS3 K1\r\nL7 K1\r\nL7 S9 K1\r\nL7 C999 K1\r\nL7 C55 K1\r\n12 06:00\r\n",
                   {"10: L7 S3 K 06:00 06:01; L7 S3 K 06:00 06:02;"},
                   {"Line number error|(row 2)", "Route number error|(row 3)", "Course number error|(row 4)",
                    "Course number is missing|(row 7)", "Line number is missing|(row 10)",
                    "Neither route number, nor destination number|(row 11)", "Route L007 S09 is not defined!|(row 12)",
                    "999it is not defined!|(row 13)", "055it is not defined!|(row 14)"}},
        ImportCase{"DutyFaultsAndMissingDuty", "a.jr",
                   "L7 S3 K1\r\n12 06:00\r\n#0\r\nL7 S3 K1\r\n12 06:00\r\n13 06:01\r\n#9\r\nL7 S3 K2\r\n12 06:00\r\n"
                   "13 06:01\r\n#11\r\nL7 S3 K1\r\n12 06:00\r\n13 06:01\r\n",
                   {"11: L7 S3 K1 06:00 06:01;"},
                   {"Duty number is missing|(row 0)", "Duty number error|(row 3)",
                    "Duty number 000009 already exists!|(row 7)"}},
        ImportCase{"UnknownDestinationRoute", "a.jr", "#10\r\nL7 C20 K1\r\n13 06:00\r\n12 06:01\r\n", {},
                   {"Unknown route|(row 2)"}},
        ImportCase{"InterruptKeepsWhatWasStored", "a.jr",
                   "#10\r\nL7 S3 K1\r\n12 06:00\r\n13 06:01\r\nL8 S1 K1\r\n12 06:00\r\nL9 S3 K1\r\n12 06:00\r\n"
                   "#11\r\nL7 S3 K1\r\n12 06:00\r\n13 06:01\r\n",
                   {"10: L7 S3 K1 06:00 06:01; L8 S1 K1 06:00;"},
                   {"Route L009 S03 is not defined!|(row 7)"},
                   {CheckDialog::Interrupt}},
        ImportCase{"TabForm", "a.txt",
                   "#10\tL7\tS3\tK1\t12\t06:00\r\n\t\t\t\t13\t06:05\r\n\tL7\tS4\tK2\t13\t\r\n\t\t12\t\r\n"
                   "\tS3\tL7\tK1\t12\t06:00\r\n\tL7\tS3\t12\t06:00\r\n\tL7\tK1\t12\t06:00\r\n\tL7\tS3\tK100\t12\t06:00\r\n",
                   {"10: L7 S3 K1 06:00 06:05; L7 S4 K2 - -;"},
                   {"Route number is missing|(row 5)", "Course number is missing|(row 6)", "Route number is missing|(row 7)",
                    "Course number error|(row 8)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DutiesIO, HundredthRideAndReadThatCannotOpen)
{
    // A duty takes at most 99 rides. The file has 100, so the last is dropped and the fault names
    // row 1, the duty's line, while the first 99 stay.
    addRoute(7, 3, {12});
    std::string text = "#10\r\n";
    for (int i = 0; i < 100; ++i)
        text += "L7 S3 K1\r\n12 06:00\r\n";
    ASSERT_TRUE(test::writeFile(path("many.jr"), text));
    dm.fileName = path("many.jr");
    importDuties(dm);
    EXPECT_EQ(execSql("SELECT COUNT(*) FROM jizdy").toInt(), 99);
    EXPECT_EQ(check.lines, std::vector<std::string>{"Too many rides in duty|(row 1)"});

    // Read of a file that does not open: the duties stay.
    dutyFlags(dm).emptyBeforeImport = true;
    // The request to empty the tables must not be carried out before the file has opened. The flag
    // is cleared even so, which keeps it from acting on the next import.
    dm.fileName = path("missing.jr");
    importDuties(dm);
    EXPECT_EQ(execSql("SELECT COUNT(*) FROM jizdy").toInt(), 99);
    EXPECT_FALSE(dutyFlags(dm).emptyBeforeImport);
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_NE(asker.texts.back().find("missing.jr"), std::string::npos);
}

} // namespace

namespace {

// Duties typed through the editor's commands pass the check and come back unchanged from a ZPD and both text forms.
TEST_F(DutiesIO, TypedDutiesTravelThroughEveryFile)
{
    const int r = addRoute(12, 3, {10, 11, 12});
    const int two = addRoute(12, 4, {12, 10}, 1, 0);
    // The routes were put in behind the open tables, so these are refreshed before the editor's
    // commands look for them.
    for (Table* t : dm.allTables())
        if (t->isOpen())
            t->refresh();
    // Types one duty as a user would: post the duty, insert a ride, set its course and route, then
    // fill the times. The route must come before the times, because the time rows are located by
    // stop position and exist only once it is set. An ASSERT here leaves only the lambda, so the
    // comparison with the expected texts below is what stops the test.
    auto type = [&](int duty, std::vector<std::tuple<int, int, std::vector<const char*>>> rides) {
        Table& d = dm.TableSluzby;
        ASSERT_TRUE(d.append());
        d.setValue("Sluzba", duty);
        ASSERT_TRUE(d.post());
        for (const auto& [route, course, times] : rides) {
            ASSERT_TRUE(insertRide(dm, true));
            dm.TableJizdy.setValue("Kurz", course);
            ASSERT_TRUE(setRideRoute(dm, route));
            for (size_t p = 0; p < times.size(); ++p) {
                ASSERT_TRUE(dm.TableCasy.locate("PorZ", int(p + 1)));
                ASSERT_TRUE(setTimeText(dm, filterTimeKeys(QString::fromLatin1(times[p]))));
                ASSERT_TRUE(dm.TableCasy.post());
            }
        }
    };
    // The times come in as typed: "7.05" with a point and "0:03" with one hour digit must be
    // stored as 07:05 and 00:03. Duty 42 goes in before 7, yet the texts list 7 first.
    type(42, {{r, 2, {"7.05", "7:10", "7:12"}}, {two, 3, {"8:00", "8:00"}}, {r, 0, {"23:58", "", "0:03"}}});
    type(7, {{two, 1, {"", ""}}});
    const std::vector<std::string> typed = dutiesText();
    ASSERT_EQ(typed, (std::vector<std::string>{"7: L12 S4 K1 - -;",
                                               "42: L12 S3 K2 07:05 07:10 07:12; L12 S4 K3 08:00 08:00; "
                                               "L12 S3 K0 23:58 - 00:03;"}));

    dm.fileName = path("typed.zpd");
    generateDatabaseFile(dm, selAll);
    ASSERT_EQ(dm.generateResult, "\r");
    ASSERT_TRUE(readDatabaseFileReplacing(dm, selDuties));
    EXPECT_EQ(dutiesText(), typed);

    // Both files are exported from the same duties, since each import restores what the deletion
    // before it removed.
    for (const char* f : {"typed.jr", "typed.txt"}) {
        dm.fileName = path(f);
        exportDuties(dm);
        deleteAllDuties(dm);
        dm.fileName = path(f);
        importDuties(dm);
        EXPECT_EQ(dutiesText(), typed) << f;
    }
    EXPECT_EQ(check.lines, std::vector<std::string>{});
}

} // namespace
