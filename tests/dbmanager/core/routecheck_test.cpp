/*
 * Runs checkRoutes over small route sets and compares what it told the user, what it did to the
 * routes editor and where it left the tables. Routes go in through addRoute, then check() runs and
 * dm.storno tells whether the check was stopped. Fault messages collect in asker.texts, questions
 * in RoutesDb::check.lines and editor calls in EditorSpy. The tests compare whole lists, so an
 * extra message or call fails them just as a missing one does.
 */
#include "dbmanager/core/routecheck.h"
#include "routedb.h"
#include "support/dkezofixture.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// The routes editor as the check sees it: what it was told.
struct EditorSpy : RouteEditorView {
    // Calls in the order they came. The queries below answer false throughout, so the check meets
    // an editor that is hidden and has no focus.
    std::vector<std::string> calls;
    bool isShown() const override { return false; }
    void showEditor() override { calls.push_back("show"); }
    void closeEditor() override { calls.push_back("close"); }
    void setRouteEditsReadOnly(bool ro) override { calls.push_back(ro ? "edits ro" : "edits rw"); }
    void setLineEditReadOnly(bool ro) override { calls.push_back(ro ? "line ro" : "line rw"); }
    bool routeEditsHaveFocus() const override { return false; }
    void focusLineEdit() override {}
    bool lineMaskActive() const override { return false; }
};

class RouteCheckTest : public test::RoutesDb {
protected:
    void SetUp() override
    {
        RoutesDb::SetUp();
        setRouteEditorView(dm, &editor);
    }
    // The editor is a member of this class and is destroyed before the base's dm, so dm must let
    // go of the pointer first.
    void TearDown() override { setRouteEditorView(dm, nullptr); }
    // This method hides the base's scripted dialog of the same name, which is why the tests write
    // RoutesDb::check for the dialog. Clearing storno keeps the result of an earlier run out of
    // this one; line -1 checks the routes of every line.
    void check(int line = -1)
    {
        dm.storno = false;
        checkRoutes(dm, line);
    }
    // Where the check left the editor's tables: "key/PorZ".
    std::string position()
    {
        return std::to_string(dm.TableSmery.intValue("IdeSmeru")) + "/" +
               std::to_string(dm.TableTrasy.intValue("PorZ"));
    }

    EditorSpy editor;
};

TEST_F(RouteCheckTest, NoRoutesNothingHappens)
{
    check();
    EXPECT_FALSE(dm.storno);
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_TRUE(editor.calls.empty());
}

TEST_F(RouteCheckTest, ASoundDatabasePasses)
{
    dm.gps = true;
    addRoute(5, 1, "", 2, {"301 T2 X1 Y1", "302 T3 I7 Z3 O17 X2 Y2", "303 P T3 X3 Y3"}); // P: no group is Standard
    // No row here has a tariff zone, which passes as well: a zone is a fault when some rows of a
    // route have one and others lack it. Q4 on one row alone does not count.
    addRoute(5, 2, "", 3, {"304 X5 Y5", "305 Q4 X6 Y6"});
    check();
    EXPECT_FALSE(dm.storno);
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_TRUE(this->RoutesDb::check.lines.empty());
}

struct FaultCase {
    const char* name;
    std::vector<QString> rows; // the faulty route 5/2's trace; destination missing when it starts with "nodest"
    bool gps;
    const char* message;
    int porZ; // the row the editor shows
};

class RouteCheckFaults : public RouteCheckTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(RouteCheckFaults, ReportedOnItsRow)
{
    // The faulty route lies between a good one and another faulty one. Route 5/1 has coordinates
    // so that it also passes in the GPS case, and the undefined condition 9 in 6/1 would add a
    // second message if the check went on.
    const FaultCase& c = GetParam();
    dm.gps = c.gps;
    addRoute(5, 1, "", 2, {"301 X1 Y1"});
    std::vector<QString> rows = c.rows;
    const bool noDest = !rows.empty() && rows.front() == "nodest";
    if (noDest)
        rows.erase(rows.begin());
    // Destination key 0 makes addRoute store a null destination.
    const int faulty = addRoute(5, 2, "", noDest ? 0 : 2, rows);
    addRoute(6, 1, "", 2, {"301 Z9"}); // never reached: the check stops at the first faulty route
    check();
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(asker.texts, std::vector<std::string>{c.message});
    EXPECT_EQ(position(), std::to_string(faulty) + "/" + std::to_string(c.porZ));
    EXPECT_EQ(editor.calls, std::vector<std::string>{"show"});
}

std::vector<QString> rowsOf(int n)
{
    return std::vector<QString>(size_t(n), "301");
}

// The base defines conditions 3 and 17, group 7 and stops 301 to 305, so Z7, O20, I99 and 399
// point at nothing. The last number is the row where the fault shows: "tariff ends" has zones on
// rows 1 to 3 and is reported on row 4. A route without a trace has no row to stand on and gives
// 0.
INSTANTIATE_TEST_SUITE_P(
    Faults, RouteCheckFaults,
    ::testing::Values(FaultCase{"condition Z", {"301", "302 Z7"}, false, "Refer to undefined condition!", 2},
                      FaultCase{"condition O", {"301", "302 O20"}, false, "Refer to undefined condition!", 2},
                      FaultCase{"command group", {"301", "302", "303 I99"}, false,
                                "Refer to undefined command group!", 3},
                      FaultCase{"no destination", {"nodest", "301", "302"}, false, "Destination is not defined!", 1},
                      FaultCase{"no trace", {}, false, "Route trace is not defined!", 0},
                      FaultCase{"tariff ends", {"301 T3", "302 T3", "303 T3", "304"}, false,
                                "Tariff zone interrupt!", 4},
                      FaultCase{"tariff begins late", {"301", "302 T2"}, false, "Tariff zone interrupt!", 2},
                      FaultCase{"GPS text", {"301 X1 Y1", "302 xabc Y2"}, true, "GPS coordinate error", 2},
                      FaultCase{"row without a stop", {"301", "-"}, false, "Refer to undefined stop!", 2},
                      FaultCase{"stop key without a stop", {"301", "302", "399"}, false, "Refer to undefined stop!",
                                3},
                      FaultCase{"129 rows", rowsOf(129), false, "Too long route", 129}),
    [](const auto& info) {
        // Google Test accepts only letters, digits and underscores in these names, so "condition
        // Z" becomes "condition_Z". The cast matters because isalnum is undefined for negative
        // char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(uint8_t(ch)))
                ch = '_';
        return n;
    });

TEST_F(RouteCheckTest, FaultsThatLetTheRouteFinishAreAllReported)
{
    dm.gps = true;
    const int key = addRoute(5, 1, "", 0, {"301 xbad Y1", "302 X1 ybad"});
    addRoute(5, 2, "", 0, {"301 X1 Y1"});
    check();
    EXPECT_TRUE(dm.storno);
    // One message for the missing destination and one for each bad coordinate, all from the first
    // route. Route 5/2 lacks a destination too, but its message would be a fourth.
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Destination is not defined!", "GPS coordinate error",
                                                     "GPS coordinate error"}));
    EXPECT_EQ(position(), std::to_string(key) + "/2");
}

TEST_F(RouteCheckTest, QuestionsAreAskedOncePerCheck)
{
    dm.gps = true;
    addRoute(5, 1, "", 2, {"301 T120", "302 T120 Y1", "303 T130"});
    addRoute(5, 2, "", 2, {"301 T200 X1 Y1"});
    check();
    EXPECT_FALSE(dm.storno);
    // Zones 120, 120, 130 and 200 in two routes lead to one question, and so do the three rows
    // with incomplete coordinates.
    EXPECT_EQ(RoutesDb::check.lines, (std::vector<std::string>{"ATENTION: Tariff zone greater than 99 was used|",
                                                               "GPS coordinate is not defined|"}));
    // The GPS question shows the editor and Continue closes it again.
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"show", "close"}));
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(RouteCheckTest, InterruptOnAQuestionStops)
{
    dm.gps = true;
    const int key = addRoute(5, 1, "", 2, {"301 X1 Y1", "302 X1"});
    // Stops at the GPS question for row 2, which has an X but no Y.
    RoutesDb::check.answers = {CheckDialog::Interrupt};
    check();
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(RoutesDb::check.lines, std::vector<std::string>{"GPS coordinate is not defined|"});
    EXPECT_EQ(position(), std::to_string(key) + "/2");
    // With the option off, coordinates are not looked at.
    dm.gps = false;
    // The dialog's list keeps growing, so the earlier question has to go. Row 2 of route 5/1 still
    // lacks its Y, and 5/2 adds a malformed X; neither may be mentioned now.
    RoutesDb::check.lines.clear();
    addRoute(5, 2, "", 2, {"301 xbad"});
    check();
    EXPECT_FALSE(dm.storno);
    EXPECT_TRUE(RoutesDb::check.lines.empty());
}

// The main window's STORNO button, pressed while the first route is checked.
struct StornoAtFirstStep : NullProgress {
    TDataMod* dm = nullptr;
    std::vector<int> steps;
    void progressStep(int position) override
    {
        steps.push_back(position);
        // Set from inside the progress call, so the flag goes up while the check is running.
        dm->storno = true;
    }
};

TEST_F(RouteCheckTest, StornoEndsTheCheckAfterTheCurrentRoute)
{
    StornoAtFirstStep progress;
    progress.dm = &dm;
    dm.setProgress(&progress);
    addRoute(5, 1, "", 2, {"301"});
    addRoute(5, 2, "", 2, {"301 Z9"});
    check();
    // The progress object is local and dm outlives it, so it is detached before the test ends.
    dm.setProgress(nullptr);
    EXPECT_TRUE(dm.storno);
    EXPECT_TRUE(asker.texts.empty());
    // With two routes the first step is at half of progressMax. A single step, and no message
    // about Z9, shows that the second route was not begun.
    EXPECT_EQ(progress.steps, std::vector<int>{dm.progressMax / 2});
}

TEST_F(RouteCheckTest, OneLineOnlyAndTheTableRestrictedToIt)
{
    addRoute(7, 1, "", 2, {"301 Z9"}); // faulty, but another line
    const int a = addRoute(12, 1, "", 2, {"301"});
    const int b = addRoute(12, 2, "", 2, {"302"});
    addRoute(13, 1, "", 0, {"303"});
    ASSERT_TRUE(positionOnRoute(dm, b));
    check(12);
    EXPECT_FALSE(dm.storno);
    EXPECT_TRUE(asker.texts.empty());
    EXPECT_EQ(dm.TableSmery.recordCount(), 2);
    EXPECT_EQ(dm.TableSmery.intValue("IdeSmeru"), b);
    EXPECT_EQ(editor.calls, std::vector<std::string>{"line ro"});
    (void)a;
}

TEST_F(RouteCheckTest, AnEditOfACompleteRouteIsStoredBeforeTheCheck)
{
    const int key = addRoute(5, 1, "old", 2, {"301"});
    ASSERT_TRUE(positionOnRoute(dm, key));
    ASSERT_TRUE(dm.TableSmery.edit());
    dm.TableSmery.setValue("CH", "typed");
    check();
    EXPECT_FALSE(dm.storno);
    EXPECT_EQ(routes(), std::vector<std::string>{"L5 S1 'typed' C12: 301,"});
}

// A fault typed into the pending route is stored with it and found by the same check, not by the next one.
TEST_F(RouteCheckTest, AFaultTypedIntoThePendingRouteIsReportedByTheFirstCheck)
{
    const int key = addRoute(5, 1, "", 2, {"301", "302"});
    ASSERT_TRUE(positionOnRoute(dm, key, 2));
    ASSERT_TRUE(dm.TableTrasy.edit());
    dm.TableTrasy.setValue("Z", 7);
    // The edit was made in the trace table, yet it must put the route itself into a pending edit,
    // or the test would not exercise that path.
    ASSERT_TRUE(dm.TableSmery.hasPendingEdit());
    check();
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Refer to undefined condition!"});
    EXPECT_EQ(position(), std::to_string(key) + "/2");
}

// A complete route whose post is refused, silently by a rule or with the table's message, stays in edit as typed and
// the check does not run.
TEST_F(RouteCheckTest, ARefusedPostOfThePendingRouteStopsTheCheckAndKeepsTheEdit)
{
    const struct Case {
        const char* what;
        int number; // typed over the route's
        bool vetoed;
        std::vector<std::string> told;
    } cases[] = {
        {"refused by a rule", 1, true, {}},
        {"a taken number", 2, false, {"Key violation (smery.db)."}},
    };
    const int key = addRoute(5, 1, "old", 2, {"301"});
    addRoute(5, 2, "other", 2, {"301"});
    for (const Case& c : cases) {
        // The hook belongs to dm and outlasts the loop pass. It is put back after the check,
        // otherwise the second case would be refused by the veto and not by the key.
        const Table::Hook rule = dm.TableSmery.beforePost;
        if (c.vetoed)
            dm.TableSmery.beforePost = [](Table&) { abortSilently(); };
        ASSERT_TRUE(positionOnRoute(dm, key)) << c.what;
        ASSERT_TRUE(dm.TableSmery.edit()) << c.what;
        dm.TableSmery.setValue("Smer", c.number);
        dm.TableSmery.setValue("CH", "typed");
        asker.texts.clear();
        check();
        dm.TableSmery.beforePost = rule;
        EXPECT_TRUE(dm.storno) << c.what;
        EXPECT_EQ(asker.texts, c.told) << c.what;
        EXPECT_TRUE(editor.calls.empty()) << c.what;
        EXPECT_TRUE(dm.TableSmery.isEditing()) << c.what;
        EXPECT_EQ(dm.TableSmery.stringValue("CH").toStdString(), "typed") << c.what;
        // routes() shows what is stored, so 'old' here beside "typed" in the table proves that the
        // edit is still unposted.
        EXPECT_EQ(routes(), (std::vector<std::string>{"L5 S1 'old' C12: 301,", "L5 S2 'other' C12: 301,"})) << c.what;
        // Drops the edit, so that the next case starts from the stored route.
        dm.TableSmery.cancel();
    }
}

TEST_F(RouteCheckTest, AFaultStopsTheGeneration)
{
    addRoute(5, 1, "", 2, {"301 Z7"});
    const QString f = path("out.zpd");
    // The check is not called here: generating the file runs it, and its fault must keep the file
    // from being created.
    generate(f);
    EXPECT_NE(dm.generateResult, "\r");
    EXPECT_FALSE(QFile::exists(f));
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Refer to undefined condition!"});
}

} // namespace
