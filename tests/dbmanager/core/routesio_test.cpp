/*
 * Tests how routes are written to a data set or a text file, how they are read back and what the
 * reader does with input that does not fit. The format tests build RouteData in memory and compare
 * exact bytes or text. The database tests add routes, write a file, read it and compare the text
 * that routes() gives before and after. Faulty files are put together by hand, and the tests check
 * the recorded questions as well as the routes left in the table. Scripted answers must be set
 * before the call that asks, and the recorded questions pile up until a test clears them.
 */
#include "dbmanager/core/routecheck.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/routesio.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/zpdio.h"
#include "support/dkezofixture.h"
#include "support/scriptedasker.h"
#include "support/scriptedcheck.h"
#include "support/testutil.h"
#include "routedb.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// Builds a string from numeric bytes, zeros included, which a plain C string literal would end at.
// Going through uint8_t lets values such as 0xFF be written without a sign.
std::string bytesOf(std::initializer_list<int> v)
{
    std::string out;
    for (int b : v)
        out += char(uint8_t(b));
    return out;
}

std::string str(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

const DeviceCodeTable kTable = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);

// The name block expected in front of the first line group: zeros, the name and zeros as padding.
const std::string kName = bytesOf({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'S', 'M', 'E', 'R', 'Y', 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0});

RouteStop stop(int number)
{
    RouteStop s;
    s.stop = number;
    return s;
}

// The defaults give the smallest usual route: stop 301, no characteristic and destination number
// 12. In the byte tests these appear as 2D 01 and 0C 00.
RouteData route(int line, int number, std::vector<RouteStop> stops = {stop(301)}, const char* ch = "", int dest = 12)
{
    RouteData r;
    r.line = line;
    r.route = number;
    r.ch = ch;
    r.destination = dest;
    r.stops = std::move(stops);
    return r;
}

// Writes a single route record without the name block and line group around it.
std::string record(const RouteData& r, bool gps = false)
{
    ByteWriter w;
    writeRouteRecord(w, r, kTable, gps);
    return str(w.data());
}

// ---- the section bytes ------------------------------------------------------------------------------------------

TEST(RouteSectionBytes, RecordOfOneStopAndTheLineGroups)
{
    // Route number 1, then the length word 0E 00 = 14 for what follows: seven letters and their
    // end zero (8), the destination word (2), the stop count (1) and the stop entry 01 2D 01 (3).
    const std::string centrum = bytesOf({0x01, 0x0E, 0x00, 'C', 'e', 'n', 't', 'r', 'u', 'm', 0x00, 0x0C, 0x00, 0x01,
                                         0x01, 0x2D, 0x01});
    EXPECT_EQ(record(route(5, 1, {stop(301)}, "Centrum")), centrum);
    // Trailing blanks of the characteristic are not written.
    EXPECT_EQ(record(route(5, 1, {stop(301)}, "Centrum   ")), centrum);

    ByteWriter w;
    // Routes of one line share a group: the line number as a word, the records, then FF. Behind
    // the last group's FF two more FF end the section. The routes are given here already ordered
    // by line.
    writeRoutesBytes(w, {route(5, 1), route(5, 2), route(7, 1)}, kTable, false);
    const std::string rec1 = record(route(5, 1)), rec2 = record(route(5, 2)), rec3 = record(route(7, 1));
    EXPECT_EQ(str(w.data()), kName + bytesOf({5, 0}) + rec1 + rec2 + bytesOf({0xFF, 7, 0}) + rec3 +
                                 bytesOf({0xFF, 0xFF, 0xFF}));

    ByteWriter none;
    writeRoutesBytes(none, {}, kTable, false);
    // Without routes nothing is written, not even the name block.
    EXPECT_TRUE(none.data().empty());
}

TEST(RouteSectionBytes, StopEntriesAndTraceItems)
{
    RouteStop s = stop(301);
    s.z = 3;
    s.o = 17;
    s.atr = 0x40;
    // Cutting off seven bytes (number, length word, end zero of the empty characteristic,
    // destination word, stop count) leaves the stop entry. Its first byte is the attribute 0x40
    // with 2 in place of the 1 of a stop without conditions. The byte 0x23 holds both conditions:
    // O as 17 - 15 = 2 in the high half, Z 3 in the low half.
    EXPECT_EQ(record(route(1, 1, {s})).substr(7), bytesOf({0x42, 0x23, 0x2D, 0x01}));

    // Tariff zones 2, 2, 3: an item before the first and the third stop only; 300 takes two bytes.
    std::vector<RouteStop> stops = {stop(1), stop(2), stop(3), stop(4)};
    // A zone written before one stop holds for the following ones until it changes, so the second
    // stop gets no item of its own.
    stops[0].tarif = stops[1].tarif = "2";
    stops[2].tarif = "3";
    stops[3].tarif = "300";
    // The item code tells the size: 0x90 is followed by one byte, 0x91 by a word, here 2C 01 for
    // 300.
    EXPECT_EQ(record(route(1, 1, stops)).substr(6),
              bytesOf({4, 0x90, 2, 1, 1, 0, 1, 2, 0, 0x90, 3, 1, 3, 0, 0x91, 0x2C, 0x01, 1, 4, 0}));

    // Every item in its order before its stop; GPS only with the option; no distance item for 0.
    RouteStop all = stop(9);
    all.tarif = "5";
    all.tarif2 = "7";
    all.vzd = "1000";
    all.x = "E  14\xB0 25.5000'";
    all.y = "N  50\xB0  5.0000'";
    all.commandGroup = 12;
    // Coordinates are counted in 1/10000 of a minute: 14 degrees 25.5 minutes are 865.5 minutes,
    // or 8655000.
    const int32_t x = (14 * 60 + 25) * 10000 + 5000, y = (50 * 60 + 5) * 10000;
    // Lowest byte first; masking after the shift makes this work for negative values too.
    auto i32 = [](int32_t v) {
        return bytesOf({v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF});
    };
    EXPECT_EQ(record(route(1, 1, {all}), true).substr(6), bytesOf({1, 0x90, 5, 0xC0, 7, 0xA1, 0xE8, 0x03, 0xD3}) +
                                                               i32(x) + bytesOf({0xE3}) + i32(y) +
                                                               bytesOf({0xB1, 12, 0, 0x01, 9, 0}));
    // Without the option the two coordinate items disappear and the other bytes stay the same.
    EXPECT_EQ(record(route(1, 1, {all}), false).substr(6),
              bytesOf({1, 0x90, 5, 0xC0, 7, 0xA1, 0xE8, 0x03, 0xB1, 12, 0, 0x01, 9, 0}));
    all.vzd = "0";
    // West gives a negative value, -10000 for one minute. The sign has to come from the letter,
    // since the degrees are 0 and cannot carry it.
    all.x = "W   0\xB0  1.0000'";
    all.y.clear();
    EXPECT_EQ(record(route(1, 1, {all}), true).substr(6),
              bytesOf({1, 0x90, 5, 0xC0, 7, 0xD3}) + i32(-10000) + bytesOf({0xB1, 12, 0, 0x01, 9, 0}));
}

TEST(RouteSectionBytes, WhatARecordCannotHoldIsRefusedWithTheRouteNamed)
{
    // One value per case is out of range and the rest of the route is valid, so the refusal can be
    // traced to that value.
    const struct {
        const char* name;
        RouteData r;
    } cases[] = {
        {"129 rows", route(12, 3, std::vector<RouteStop>(129, stop(1)))},
        {"distance beyond a word", route(12, 3, {[] { RouteStop s = stop(1); s.vzd = "70000"; return s; }()})},
        {"second zone 255", route(12, 3, {[] { RouteStop s = stop(1); s.tarif2 = "255"; return s; }()})},
        {"condition O 31", route(12, 3, {[] { RouteStop s = stop(1); s.o = 31; return s; }()})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The writer reports such a route by throwing, and the text must contain the label L012
        // S03 so that the user can find the route. Reaching ADD_FAILURE means that nothing was
        // thrown.
        try {
            record(c.r);
            ADD_FAILURE() << "not refused";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("L012 S03"), std::string::npos) << e.what();
        }
    }
    // 128 stops are still accepted. Byte 6 is the stop count: one byte of number, two of length,
    // the end zero and two of destination come before it. The cast to char keeps the comparison
    // right where char is signed.
    EXPECT_EQ(record(route(12, 3, std::vector<RouteStop>(128, stop(1))))[6], char(128));
}

// ---- the text forms ---------------------------------------------------------------------------------------------

TEST(RouteTextForms, LineAndTabFormAsWritten)
{
    RouteStop a = stop(301), b = stop(302), c = stop(303);
    a.vzd = "0";
    b.atr = 16;
    b.z = 3;
    b.tarif = "2";
    b.vzd = "150";
    b.commandGroup = 7;
    b.tarif2 = "4";
    b.x = "E  14\xB0 25.5000'";
    b.y = "N  50\xB0  5.0000'";
    c.atr = 80; // both bits: no letter
    c.o = 20;
    RouteData r = route(5, 2, {a, b, c}, "", 12);

    std::string line;
    appendRouteText(line, r, RouteTextForm::Line);
    // In this form the route's head has a line of its own and each stop follows on the next ones.
    // An empty place in the middle keeps its tab, as O does for stop 302, while empty places at
    // the end are dropped. Neither the distance 0 of the first stop nor the coordinates of the
    // second are written.
    EXPECT_EQ(line, "L5\tC12\tS2\r\n"
                    "\t301\r\n"
                    "\t302\tN\tZ3\t\tT2\tV150\tI7\tQ4\r\n"
                    "\t303\t\t\tO20\r\n");
    std::string tab;
    appendRouteText(tab, r, RouteTextForm::Tab);
    // Here the first stop stands on the route's own line and later stops begin with four tabs,
    // which keeps the columns aligned. Empty places at the end keep their tabs, and coordinates
    // are written with a sign instead of the letter.
    EXPECT_EQ(tab, "L5\tC12\tS2\t\t301\t\t\t\t\t\t\t\t\r\n"
                   "\t\t\t\t302\tN\tZ3\t\tT2\tV150\tI7\tQ4\tX+14\xB0 25.5000'\tY+50\xB0  5.0000'\r\n"
                   "\t\t\t\t303\t\t\tO20\t\t\t\t\t\r\n");

    // The characteristic in quotes; one holding a double quote in single quotes, one holding both after "&".
    const struct {
        const char* ch;
        const char* head;
    } quotes[] = {{"Centrum", "\"Centrum\""}, {"Na \"Hrad\"", "'Na \"Hrad\"'"}, {"U 'a' \"b\"", "&U 'a' \"b\""}};
    for (const auto& q : quotes) {
        std::string out;
        // With an empty stop list just the head is written, and it is the same in both forms.
        appendRouteText(out, route(5, 2, {}, q.ch), RouteTextForm::Line);
        EXPECT_EQ(out, std::string("L5\tC12\tS2\t") + q.head + "\r\n");
        out.clear();
        appendRouteText(out, route(5, 2, {}, q.ch), RouteTextForm::Tab);
        EXPECT_EQ(out, std::string("L5\tC12\tS2\t") + q.head + "\r\n");
    }
}

TEST(RouteTextForms, CoordinatesForExport)
{
    // Outer blanks are cut off, and the letter with the blanks behind it is replaced by a sign:
    // minus for W and S, plus for N. Text without a letter is passed on trimmed, without a sign.
    EXPECT_EQ(gpsTextForExport("  W   0\xB0  1.0000' "), "-0\xB0  1.0000'");
    EXPECT_EQ(gpsTextForExport("S 49\xB0 12.3456'"), "-49\xB0 12.3456'");
    EXPECT_EQ(gpsTextForExport("N 49\xB0 12.3456'"), "+49\xB0 12.3456'");
    EXPECT_EQ(gpsTextForExport(" 49.5 "), "49.5");
    EXPECT_EQ(gpsTextForExport(""), "");
    // The ending decides the form and its case does not matter; the other endings tried here give
    // the line form.
    EXPECT_EQ(routeTextForm("a.TXT"), RouteTextForm::Tab);
    EXPECT_EQ(routeTextForm("a.sm"), RouteTextForm::Line);
    EXPECT_EQ(routeTextForm("a.dat"), RouteTextForm::Line);
}

// ---- the database side ------------------------------------------------------------------------------------------

class RoutesIoTest : public test::RoutesDb {};

TEST_F(RoutesIoTest, SectionRoundTripThroughAZpd)
{
    dm.gps = true;
    // The destination is given by key: key 2 is destination number 12, key 3 is number 13. Stops
    // are written in the notation that routes() also uses.
    addRoute(5, 1, "Centrum", 2, {"301 T2 V0", "302 N Z3 O17 T2 V150 I7 Q4 X86505000 Y-30005000", "303 K T3 V32767"});
    addRoute(5, 2, "", 3, {"305 T255", "301 T300"});
    addRoute(1234, 99, "Long line", 2, {"304"});
    const std::vector<std::string> before = routes();
    generate(path("a.zpd"));
    ASSERT_EQ(dm.generateResult, "\r") << (asker.texts.empty() ? "" : asker.texts.back());
    // The route check's questions.
    EXPECT_EQ(check.lines, (std::vector<std::string>{"GPS coordinate is not defined|",
                                                     "ATENTION: Tariff zone greater than 99 was used|"}));
    // Cleared so that the last check on these lines speaks for the reading alone.
    check.lines.clear();
    const std::string section = test::readFile(path("a.zpd"));
    EXPECT_NE(section.find(kName), std::string::npos);

    // Both settings are put back to values that do not suit the file, so that the reading has to
    // change them.
    dm.maxLinka = 999;
    dm.gps = false;
    ASSERT_TRUE(read(path("a.zpd"), true));
    EXPECT_EQ(routes(), before);
    EXPECT_EQ(dm.maxLinka, 9999);
    // The GPS question once; Yes switches the option on.
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Loading database contains GPS coordinates.\rSwitch dKEZO for GPS handling?");
    EXPECT_TRUE(dm.gps);
    EXPECT_TRUE(check.lines.empty()) << check.lines.front();
    // And the same bytes again.
    generate(path("b.zpd"));
    // Writing what was just read gives the same file byte for byte, so nothing was lost that the
    // text comparison might miss.
    EXPECT_EQ(test::readFile(path("b.zpd")), section);
}

TEST_F(RoutesIoTest, OpeningAWholeDataSetReadsTheRoutesAfterWhatTheyReferTo)
{
    addRoute(5, 1, "Centrum", 2, {"301 T2", "302 N Z3 O17 T2 V150 I7 Q4", "303 K T3 V32767"});
    addRoute(1234, 2, "", 3, {"305"});
    const std::vector<std::string> before = routes();
    generate(path("whole.zpd"));
    ASSERT_EQ(dm.generateResult, "\r");
    // The new database has lost the stops, destinations and other rows that the routes refer to.
    // The routes can come back complete just if those are read from the same file first.
    dm.newDatabase();
    dm.maxLinka = 999;
    ASSERT_TRUE(openDataSetFile(dm, path("whole.zpd")));
    EXPECT_EQ(routes(), before);
    EXPECT_EQ(dm.maxLinka, 9999);
    EXPECT_TRUE(check.lines.empty()) << check.lines.front();
}

TEST_F(RoutesIoTest, ARouteBuiltCopiedAndReversedPassesAndTravelsUnchanged)
{
    Table& r = dm.TableSmery;
    Table& t = dm.TableTrasy;
    // Posting gives the route its first trace row, without a stop. The destination is passed as a
    // key, and an ASSERT that fails in here leaves the lambda, not the test.
    auto newRoute = [&](int number, int destKey) {
        ASSERT_TRUE(r.append());
        r.setValue("Linka", 5);
        r.setValue("Smer", number);
        r.setValue("Idecil", destKey);
        r.setValue("CH", "Centrum");
        ASSERT_TRUE(r.post());
    };
    // Posts the trace row before the route, because the post of the route is what completes the
    // change of its trace.
    auto settle = [&] {
        if (t.isEditing()) {
            ASSERT_TRUE(t.post());
        }
        if (r.isEditing()) {
            ASSERT_TRUE(r.post());
        }
    };
    // Built stop by stop as in the editor: the route's first row comes without a stop and is filled in.
    newRoute(1, 2);
    t.first();
    ASSERT_TRUE(t.edit());
    t.setValue("Idezast", 1);
    t.setValue("Tarif", "1");
    ASSERT_TRUE(t.post());
    // The special values are spread over different stops: command group key 5 on the second,
    // condition Z 3 on the third, attribute 64 and another zone on the fourth. The expected texts
    // below show which of them move on reversal.
    for (int k = 2; k <= 4; ++k) {
        ASSERT_TRUE(insertTraceRow(dm, true));
        t.setValue("Idezast", k);
        t.setValue("Tarif", k < 4 ? "1" : "2");
        t.setValue("Vzd", QString::number(100 * k));
        t.setValue("Z", k == 3 ? 3 : 0);
        t.setValue("IdePovelu", k == 2 ? 5 : 0);
        t.setValue("Atr", k == 4 ? 64 : 0);
        ASSERT_TRUE(t.post());
    }
    settle();
    // Copied into route 2 and reversed there.
    const std::vector<ClipRow> clip = currentTraceClip(dm);
    newRoute(2, 3);
    ASSERT_TRUE(pasteTrace(dm, clip));
    reverseTrace(dm);
    settle();

    dm.storno = false;
    checkRoutes(dm, -1);
    EXPECT_FALSE(dm.storno);
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    const std::vector<std::string> built = routes();
    // On reversal the distances 200, 300, 400 move to the neighbouring stop, so 303 gets 400, 302
    // gets 300 and 301 gets 200. Stop 304 now comes first, without a distance and without its
    // attribute 64. Zone, condition and command group stay with their stop; key 5 appears as I7.
    ASSERT_EQ(built, (std::vector<std::string>{"L5 S1 'Centrum' C12: 301 T1, 302 T1 V200 I7, 303 Z3 T1 V300, 304 A64 T2 V400,",
                                               "L5 S2 'Centrum' C13: 304 T2, 303 Z3 T1 V400, 302 T1 V300 I7, 301 T1 V200,"}));
    generate(path("built.zpd"));
    ASSERT_EQ(dm.generateResult, "\r");
    ASSERT_TRUE(read(path("built.zpd"), true));
    EXPECT_EQ(routes(), built);
    for (const char* name : {"built.sm", "built.txt"}) {
        exportTo(path(name));
        import(path(name), true);
        EXPECT_EQ(routes(), built) << name;
    }
    EXPECT_TRUE(check.lines.empty());
}

// A route record: number, length word, body.
std::string rec(int number, const std::string& body)
{
    // The length word counts the body alone, low byte first.
    return bytesOf({number, int(body.size() & 0xFF), int(body.size() >> 8)}) + body;
}

TEST_F(RoutesIoTest, ReaderQuestionsAndWhatItPassesOver)
{
    // An unknown tag (F1 and two bytes) is passed over.
    const std::string rec1 = rec(1, bytesOf({'A', 0, 12, 0, 2, 0xF1, 0xAA, 0xBB, 1, 0x2D, 1, 1, 0x2E, 1}));
    const std::string noStop = rec(2, bytesOf({0, 12, 0, 1, 1, 0x99, 0x09}));   // stop 2457
    const std::string noDest = rec(3, bytesOf({0, 99, 0, 1, 1, 0x2D, 1}));      // destination 99
    const std::string badGroup = rec(4, bytesOf({0, 12, 0, 1, 0xB1, 77, 0, 1, 0x2D, 1}));
    // The count of 129 is followed by no stops at all, so the record has to be refused on the
    // count.
    const std::string tooLong = rec(6, bytesOf({0, 12, 0, 129}));
    // The faults lie in the middle of the section with good records behind them, so the reader
    // must pass over a bad record or group and go on at the right byte. The word 10 27 is 0x2710 =
    // 10000.
    const std::string section = bytesOf({5, 0}) + rec1 + noStop + noDest + badGroup + bytesOf({0xFF}) +
                                bytesOf({0x10, 0x27}) + rec1 + bytesOf({0xFF}) + // line 10000
                                bytesOf({6, 0}) + tooLong + rec1 + bytesOf({0xFF, 0xFF, 0xFF});
    const QString f = sectionFile("q.zpd", section);
    ASSERT_TRUE(read(f, false));
    const std::vector<std::string> all = {"L5 S1 'A' C12: 301, 302,", "L5 S4 '' C12: 301,",
                                          "L6 S1 'A' C12: 301, 302,"};
    EXPECT_EQ(routes(), all);
    EXPECT_EQ(check.lines, (std::vector<std::string>{
                               "Stop number 2457 is not defined!|Route will be overpassed!",
                               "099it is not defined!|",
                               "Command group number 77 is not defined!|Standard command group will be used!",
                               "Line number error|(line 10000)",
                               "Too long route|L006 S06",
                           }));

    // Route 5/1 exists now: Skip keeps it, Interrupt ends the reading, Overwrite for all replaces them all.
    sql("UPDATE smery SET CH = 'mine' WHERE Linka = 5 AND Smer = 1");
    // The name was changed by raw SQL, so the tables must be reread before the next call.
    refresh();
    check.lines.clear();
    // Answers are used in the order of the questions: the first goes to the existing route, the
    // second to the unknown stop.
    check.answers = {CheckDialog::Second, CheckDialog::Interrupt};
    // An interrupted reading still returns true; false is for files that cannot be used, as the
    // tests on damaged sections show.
    ASSERT_TRUE(read(f, false));
    EXPECT_EQ(routes().front(), "L5 S1 'mine' C12: 301, 302,");
    EXPECT_EQ(check.lines, (std::vector<std::string>{"Route L005 S01 already exists!|",
                                                     "Stop number 2457 is not defined!|Route will be overpassed!"}));
    check.lines.clear();
    check.answers = {CheckDialog::First};
    check.answerForAll = true;
    ASSERT_TRUE(read(f, false));
    EXPECT_EQ(routes(), all);
    // Replacing a route must take its old trace rows along, or they would stay behind without a
    // route.
    EXPECT_EQ(orphanRows(), 0);
    EXPECT_EQ(check.lines.front(), "Route L005 S01 already exists!|");
    EXPECT_EQ(check.lines.size(), 6u); // the exists question once, the faults again
}

TEST_F(RoutesIoTest, CharacteristicIsCutAtFourteen)
{
    // Seventeen letters come before the end zero. The reader stores fourteen but has to skip to
    // the zero, since the destination and the stops begin behind it.
    const std::string longCh = rec(1, std::string("ABCDEFGHIJKLMNOPQ") + bytesOf({0, 12, 0, 1, 1, 0x2D, 1}));
    const QString f = sectionFile("c.zpd", bytesOf({5, 0}) + longCh + bytesOf({0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(read(f, false));
    EXPECT_EQ(routes(), std::vector<std::string>{"L5 S1 'ABCDEFGHIJKLMN' C12: 301,"});
}

TEST_F(RoutesIoTest, DamagedSectionsLeaveTheRoutesAsTheyWere)
{
    addRoute(9, 9, "keep", 2, {"301"});
    const std::vector<std::string> before = routes();
    // Each section breaks its structure in one place. In the first, the length word announces 60
    // bytes where 7 follow; in the second, the count says 2 but the record has room for one stop.
    // Unlike an unknown stop or group, such damage ends the reading with nothing stored.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"record length past the section", bytesOf({5, 0, 1, 60, 0, 0, 12, 0, 1, 1, 0x2D, 1})},
        {"more stops than the record holds", bytesOf({5, 0, 1, 7, 0, 0, 12, 0, 2, 1, 0x2D, 1, 0xFF, 0xFF, 0xFF})},
        {"item payload past the record", bytesOf({5, 0, 1, 7, 0, 0, 12, 0, 1, 0x91, 0x01, 1, 0xFF, 0xFF, 0xFF})},
        {"no group end", bytesOf({5, 0, 1, 7, 0, 0, 12, 0, 1, 1, 0x2D, 1})},
        {"no section end", bytesOf({5, 0, 1, 7, 0, 0, 12, 0, 1, 1, 0x2D, 1, 0xFF})},
        {"line word cut", bytesOf({5})},
        {"characteristic without its end", bytesOf({5, 0, 1, 3, 0, 'A', 'B', 'C', 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asker.texts.clear();
        const QString f = sectionFile("d.zpd", c.bytes);
        // Replacing must not empty the table before the section is known to be good, so both ways
        // of reading have to leave the old route in place.
        for (const bool replacing : {false, true}) {
            EXPECT_FALSE(read(f, replacing));
            EXPECT_EQ(routes(), before);
            ASSERT_FALSE(asker.texts.empty());
            // The message has to name the file that could not be read.
            EXPECT_NE(asker.texts.back().find(f.toStdString()), std::string::npos) << asker.texts.back();
        }
    }
}

TEST_F(RoutesIoTest, FourDigitLinesStayWhileTheTableHoldsOne)
{
    const std::string rec = bytesOf({1, 7, 0, 0, 12, 0, 1, 1, 0x2D, 1});
    // The word D2 04 is 0x04D2 = 1234, a line that needs four digits.
    const QString wide = sectionFile("w.zpd", bytesOf({0xD2, 0x04}) + rec + bytesOf({0xFF, 0xFF, 0xFF}));
    const QString narrow = sectionFile("n.zpd", bytesOf({5, 0}) + rec + bytesOf({0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(read(wide, false));
    EXPECT_EQ(dm.maxLinka, 9999);
    ASSERT_TRUE(read(narrow, false)); // adds to a table holding line 1234
    EXPECT_EQ(dm.maxLinka, 9999);
    ASSERT_TRUE(read(narrow, true)); // replaces it
    EXPECT_EQ(dm.maxLinka, 999);
    // A damaged read takes its switch back with its routes.
    const QString bad = sectionFile("b.zpd", bytesOf({0xD2, 0x04}) + rec);
    EXPECT_FALSE(read(bad, true));
    EXPECT_EQ(dm.maxLinka, 999);
    EXPECT_EQ(routes(), std::vector<std::string>{"L5 S1 '' C12: 301,"});
    // A file without routes read in place of four-digit ones leaves three digits.
    ASSERT_TRUE(read(wide, false));
    ASSERT_EQ(dm.maxLinka, 9999);
    DataSetBuilder none = DataSetBuilder::zpd("", "");
    ASSERT_TRUE(test::writeFile(path("none.zpd"), none.finish()));
    ASSERT_TRUE(read(path("none.zpd"), true));
    EXPECT_EQ(dm.maxLinka, 999);
}

TEST_F(RoutesIoTest, ReadEmptiesOnlyOnceTheFileCheckedOut)
{
    addRoute(9, 9, "keep", 2, {"301"});
    // Neither a file that is no data set nor a missing one may cost the stored route, although
    // both are read with replacing on.
    ASSERT_TRUE(test::writeFile(path("bad.zpd"), std::string("not a data set")));
    EXPECT_FALSE(read(path("bad.zpd"), true));
    EXPECT_EQ(routes().size(), 1u);
    import(path("missing.sm"), true);
    EXPECT_EQ(routes().size(), 1u);
    // A good file without routes: Read leaves none, trace rows included.
    const QString none = path("none.zpd");
    DataSetBuilder b = DataSetBuilder::zpd("", "");
    ASSERT_TRUE(test::writeFile(none, b.finish()));
    ASSERT_TRUE(read(none, true));
    EXPECT_TRUE(routes().empty());
    QSqlQuery q(dm.database());
    // Counted directly in the table, because trace rows without a route would not show up in
    // routes().
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM trasy") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
}

TEST_F(RoutesIoTest, OverwritingARouteUsedInDutiesEndsTheReading)
{
    addRoute(4, 1, "old", 2, {"303"});
    const int used = addRoute(5, 1, "used", 2, {"302"});
    // The ride makes the table refuse to delete this route, and overwriting depends on that
    // deletion.
    addRide(used);
    const std::string body = bytesOf({0, 12, 0, 1, 1, 0x2D, 1});
    const QString f = sectionFile("u.zpd", bytesOf({4, 0}) + rec(1, body) + bytesOf({0xFF, 5, 0}) + rec(1, body) +
                                                rec(2, body) + bytesOf({0xFF, 0xFF, 0xFF}));
    // Overwrite for all meets the table's rule at the route used in duties: the reading ends there.
    check.answers = {CheckDialog::First};
    check.answerForAll = true;
    // The reading ends early but still returns true. Route 4/1 was replaced before that and stays
    // so, 5/1 keeps its old content, and 5/2, which comes behind it in the section, is not stored.
    EXPECT_TRUE(read(f, false));
    EXPECT_EQ(check.lines, std::vector<std::string>{"Route L004 S01 already exists!|"});
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Route L005 S01 is already used in duties.\rIt can't be deleted!");
    EXPECT_EQ(routes(), (std::vector<std::string>{"L4 S1 '' C12: 301,", "L5 S1 'used' C12: 302,"}));
}

TEST_F(RoutesIoTest, TheRouteExistsQuestionOffersNoOverwriteForARouteUsedInDuties)
{
    const int used = addRoute(5, 1, "used", 2, {"302"});
    addRide(used);
    bool all = false;
    check.answers = {CheckDialog::Second};
    // The number 7 appears as the row in the question's second part. Because a ride uses the
    // route, the question has a different wording from the usual one.
    EXPECT_EQ(askRouteExists(dm, used, "L005 S01", 7, all), CheckDialog::Second);
    EXPECT_EQ(check.lines, std::vector<std::string>{"Route L005 S01 already exists and also is used in duties!|(row 7)"});
}

// ---- the text files ---------------------------------------------------------------------------------------------

TEST_F(RoutesIoTest, BothTextFormsRoundTrip)
{
    dm.gps = true;
    // Run again for each form, because the import of the line form leaves the first route without
    // its coordinates. The old routes are deleted inside an operation of dm.
    auto fill = [&] {
        dm.runOperation(0, [&](int) { deleteAllRoutes(dm); });
        addRoute(5, 1, "Centrum", 2,
                 {"301 T2 V0", "302 N Z3 O17 T2 V150 I7 Q4 X86505000 Y-30005000", "303 K T3 V32767"});
        addRoute(5, 2, "", 3, {"305 T255", "301 T300"});
        // This characteristic contains double quotes, so it has to be written in single quotes and
        // read back the same.
        addRoute(7, 3, "Na \"Hrad\"", 2, {"304"});
    };
    fill();
    const std::vector<std::string> before = routes();
    for (const std::string name : {"r.sm", "r.txt"}) {
        SCOPED_TRACE(name);
        fill();
        exportTo(path(name.c_str()));
        const std::string written = test::readFile(path(name.c_str()));
        ASSERT_FALSE(written.empty());
        import(path(name.c_str()), true);
        EXPECT_TRUE(check.lines.empty()) << check.lines.front();
        std::vector<std::string> expected = before;
        if (name == "r.sm") // the line form carries no coordinates
            expected[0] = "L5 S1 'Centrum' C12: 301 T2, 302 A16 Z3 O17 T2 V150 I7 Q4, 303 A64 T3 V32767,";
        EXPECT_EQ(routes(), expected);
        // Written again, the same bytes.
        const QString again = path(("again" + name).c_str());
        exportTo(again);
        EXPECT_EQ(test::readFile(again), written);
    }
}

// One text file to import. The ending of the file name selects the form, the questions are
// expected in the order asked, and the stored routes are the whole table afterwards.
struct ImportCase {
    const char* name;
    const char* file; // "a.sm" or "a.txt"
    std::string text;
    std::vector<std::string> questions;
    std::vector<std::string> stored;
};

// Joins the database fixture with the parameter, so each case starts from a database of its own.
class RoutesImport : public RoutesIoTest, public ::testing::WithParamInterface<ImportCase> {};

TEST_P(RoutesImport, Case)
{
    const ImportCase& c = GetParam();
    importText(c.file, c.text);
    EXPECT_EQ(check.lines, c.questions);
    EXPECT_EQ(routes(), c.stored);
}

const std::string kStops = "\t301\r\n\t302\r\n";

// The number in a question is the line of the file, counted from 1. A fault in the head or in a
// stop refuses the whole route; a bad condition, zone, distance, command group or coordinate costs
// just that value. So "L5 C12 S100" stores nothing, while "301 Z20 O17" is stored with O17 alone.
// The parts of a head may come in another order, and a missing route number becomes the lowest
// free one of the line. One value can raise two questions: Z20 is out of range and also not
// defined.
INSTANTIATE_TEST_SUITE_P(
    Faults, RoutesImport,
    ::testing::Values(
        ImportCase{"plain word characteristic", "a.sm",
                   "C12 S3 L5 Centrum nove\r\n301\r\nL5 C12 S4 ABCDEFGHIJKLMNOP ; x\r\n302\r\n", {},
                   {"L5 S3 'Centrum nove' C12: 301,", "L5 S4 'ABCDEFGHIJKLMN' C12: 302,"}},
        ImportCase{"quoted and ampersand", "a.sm", "L5 'Na Hrad' C12 S3\r\n301\r\nL5 C12 S4 &a \"b\" c\r\n302\r\n", {},
                   {"L5 S3 'Na Hrad' C12: 301,", "L5 S4 'a \"b\" c' C12: 302,"}},
        ImportCase{"lowest free route number", "a.sm", "L5 C12\r\n301\r\nL5 C13\r\n302\r\n", {},
                   {"L5 S1 '' C12: 301,", "L5 S2 '' C13: 302,"}},
        ImportCase{"stop lines before the first header", "a.sm", "301\r\n; note\r\nL5 C12 S1\r\n302\r\n", {},
                   {"L5 S1 '' C12: 302,"}},
        ImportCase{"a comment ends the line", "a.sm", "L5 C12 S1; C13\r\n301 T2; K\r\n", {},
                   {"L5 S1 '' C12: 301 T2,"}},
        ImportCase{"lone LF and CR line ends", "a.sm", "L5 C12 S1\n301\r302\n", {}, {"L5 S1 '' C12: 301, 302,"}},
        ImportCase{"line number error", "a.sm", "L1000 C12 S1\r\n301\r\nL6 C12 S1\r\n301\r\n",
                   {"Line number error|(row 1)"}, {"L6 S1 '' C12: 301,"}},
        ImportCase{"line without digits", "a.sm", "L C12 S1\r\n301\r\n", {"Line number error|(row 1)"}, {}},
        ImportCase{"destination errors", "a.sm", "L5 C12x S1\r\n301\r\nL5 C99 S2\r\n301\r\n",
                   {"Destination number error|(row 1)", "099it is not defined!|(row 3)"}, {}},
        ImportCase{"route number error", "a.sm", "L5 C12 S100\r\n301\r\nL5 C12 S0\r\n301\r\n",
                   {"Route number error|(row 1)", "Route number error|(row 3)"}, {}},
        ImportCase{"no destination", "a.sm", "L5 S1\r\n301\r\n", {"Incorrect route definition|(row 1)"}, {}},
        ImportCase{"stop errors refuse the route", "a.sm",
                   "L5 C12 S1\r\n301\r\n30x\r\nL5 C12 S2\r\n9999\r\n301\r\nL5 C12 S3\r\n10000\r\n",
                   {"Stop number error|(row 3)", "Stop number 9999 is not defined!|(row 5)",
                    "Stop number error|(row 8)"},
                   {}},
        ImportCase{"conditions", "a.sm", "L5 C12 S1\r\n301 Z20 O17\r\n302 Z4 O15\r\n303 Z\r\n",
                   {"Invalid number of condition Z (20)|(row 2)", "Condition number 20 is not defined!|(row 2)",
                    "Condition number 4 is not defined!|(row 3)", "Invalid number of condition O (15)|(row 3)",
                    "Condition number 15 is not defined!|(row 3)", "Condition number error|(row 4)"},
                   {"L5 S1 '' C12: 301 O17, 302 Z4, 303,"}},
        ImportCase{"condition numbers shown as the file has them", "a.sm",
                   "L5 C12 S1\r\n301 Z12345678901234567890 O00000000000000000031\r\n",
                   {"Invalid number of condition Z (12345678901234567890)|(row 2)",
                    "Condition number 12345678901234567890 is not defined!|(row 2)",
                    "Invalid number of condition O (31)|(row 2)", "Condition number 31 is not defined!|(row 2)"},
                   {"L5 S1 '' C12: 301,"}},
        ImportCase{"tariff zones, distance, command group", "a.sm",
                   "L5 C12 S1\r\n301 T255 Q99 V32767 I7\r\n302 T1000 Q100 V32768 I1000\r\n303 T Qx V Ix I8\r\n",
                   {"Great tariff zone number|(row 3)", "Great tariff zone number|(row 3)", "Great distance|(row 3)",
                    "Great number of command group|(row 3)", "Tariff zone number error|(row 4)",
                    "Tariff zone number error|(row 4)", "Distance error|(row 4)",
                    "Command group number error|(row 4)", "Command group number 8 is not defined!|(row 4)"},
                   {"L5 S1 '' C12: 301 T255 V32767 I7 Q99, 302, 303,"}},
        ImportCase{"tab form", "a.txt",
                   "L5\tC12\tS1\t\"Centrum\"\t301\tK\tZ3\t\tT2\tV10\tX-0\xB0 1.0'\tY+49\xB0 12.3456'\r\n"
                   "\t\t\t\t302\tN\r\n",
                   {},
                   {"L5 S1 'Centrum' C12: 301 A64 Z3 T2 V10 XW   0\xB0 1.0000' YN  49\xB0" "12.3456', 302 A16,"}},
        ImportCase{"tab form without a stop part", "a.txt", "L5\tC12\tS1\t\"x\"\r\n\t\t\t\t301\r\n",
                   {"Stop number error|(row 1)"}, {}},
        ImportCase{"tab form coordinate error", "a.txt", "L5\tC12\tS1\t\t301\tX200\xB0 0.0'\tY1\r\n",
                   {"GPS coordinate error|(row 1)"}, {"L5 S1 '' C12: 301 YN   1\xB0 0.0000',"}}));

TEST_F(RoutesIoTest, ImportOfTooLongARouteIsRefused)
{
    std::string text = "L5 C12 S1\r\n";
    // The head is on row 1, so these stops fill rows 2 to 130, and the 129th, the one too many, is
    // on row 130, which the question names.
    for (int i = 0; i < 129; ++i)
        text += "301\r\n";
    text += "L5 C12 S2\r\n302\r\n";
    std::string exact = "L6 C12 S1\r\n";
    for (int i = 0; i < 128; ++i)
        exact += "301\r\n";
    importText("long.sm", text + exact);
    EXPECT_EQ(check.lines, std::vector<std::string>{"Too long route|(row 130)"});
    const std::vector<std::string> r = routes();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], "L5 S2 '' C12: 302,");
    EXPECT_EQ(loadRoutes(dm)[1].stops.size(), 128u);
}

TEST_F(RoutesIoTest, ImportAnswersAboutExistingRoutes)
{
    // Just this one route exists at first, so the file's second route is stored without a
    // question.
    addRoute(5, 1, "mine", 2, {"305"});
    const std::string text = "L5 C12 S1 new\r\n301\r\n302\r\nL5 C12 S2\r\n303\r\n";
    // Skip ignores every line of the file's route.
    check.answers = {CheckDialog::Second};
    importText("e.sm", text);
    EXPECT_EQ(check.lines, std::vector<std::string>{"Route L005 S01 already exists!|(row 1)"});
    EXPECT_EQ(routes(), (std::vector<std::string>{"L5 S1 'mine' C12: 305,", "L5 S2 '' C12: 303,"}));
    // Overwrite for all: both replaced, asked once.
    check.lines.clear();
    check.answers = {CheckDialog::First};
    check.answerForAll = true;
    // Both routes exist by now, 5/2 from the first import, so the single question shows that the
    // answer was kept for the second one.
    importText("e.sm", text);
    EXPECT_EQ(check.lines, std::vector<std::string>{"Route L005 S01 already exists!|(row 1)"});
    EXPECT_EQ(routes(), (std::vector<std::string>{"L5 S1 'new' C12: 301, 302,", "L5 S2 '' C12: 303,"}));
    EXPECT_EQ(orphanRows(), 0);
    // Interrupt ends at once: the route being read is not stored, the ones before stay.
    check.answerForAll = false;
    // The answer given for all is remembered in dm, not in the scripted dialog. Without clearing
    // it here the later questions would be answered without being asked.
    dm.answerForAll(TableId::Smery, 0) = {};
    dm.runOperation(0, [&](int) { deleteAllRoutes(dm); });
    check.lines.clear();
    check.answers = {CheckDialog::Interrupt};
    // The first route is already stored when the unknown condition on row 4 brings up the question
    // that is answered with Interrupt. The second route is still being read then and is lost.
    importText("i.sm", "L5 C12 S1\r\n301\r\nL5 C12 S2\r\n302 Z99\r\n303\r\n");
    EXPECT_EQ(routes(), std::vector<std::string>{"L5 S1 '' C12: 301,"});
    // Overwriting a route that is not stored because of a fault keeps the existing one.
    check.lines.clear();
    check.answers = {CheckDialog::First, CheckDialog::First};
    // The first answer agrees to overwrite, the second goes to the unknown stop 9999, which
    // refuses the route. The old route may therefore be removed just when its replacement is
    // complete.
    importText("k.sm", "L5 C12 S1 x\r\n302\r\n9999\r\n");
    EXPECT_EQ(routes(), std::vector<std::string>{"L5 S1 '' C12: 301,"});
}

TEST_F(RoutesIoTest, ImportOverwritingARouteUsedInDutiesEnds)
{
    addRoute(5, 1, "old", 2, {"305"});
    const int used = addRoute(5, 2, "used", 2, {"305"});
    // A ride on the second route makes the table refuse its deletion halfway through the file.
    addRide(used);
    check.answers = {CheckDialog::First};
    check.answerForAll = true;
    importText("u.sm", "L5 C12 S1\r\n301\r\nL5 C12 S2\r\n302\r\nL5 C12 S3\r\n303\r\n");
    EXPECT_EQ(check.lines, std::vector<std::string>{"Route L005 S01 already exists!|(row 1)"});
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), "Route L005 S02 is already used in duties.\rIt can't be deleted!");
    // Route 1 was replaced before the refusal and stays so, route 2 is untouched, and route 3
    // behind it is not imported.
    EXPECT_EQ(routes(), (std::vector<std::string>{"L5 S1 '' C12: 301,", "L5 S2 'used' C12: 305,"}));
}

} // namespace
