#include "dbmanager/core/timetablecheck.h"

#include "dbmanager/core/datamod.h"
#include "dbmanager/core/zpdio.h"
#include "support/dutiesfixture.h"

#include <gtest/gtest.h>
#include <random>

using namespace kezo;
using namespace kezo::dkezo;
using kezo::test::hexText;

namespace {

// ---- packing ----

struct PackCase {
    std::vector<uint8_t> offsets;
    const char* packed;
};

class PackTimeOffsets : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackTimeOffsets, PacksInPlaceAndExpandsBack)
{
    const PackCase& c = GetParam();
    std::vector<uint8_t> buf = c.offsets;
    const int len = packTimeOffsets(buf.data(), int(buf.size()));
    EXPECT_EQ(hexText(std::vector<uint8_t>(buf.begin(), buf.begin() + len)), c.packed);

    std::vector<uint8_t> expanded;
    for (int i = 0; i < len; ++i) {
        uint8_t out[10];
        const int n = expandPackedByte(buf[size_t(i)], out);
        expanded.insert(expanded.end(), out, out + n);
    }
    EXPECT_EQ(expanded, c.offsets);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, PackTimeOffsets,
    ::testing::Values(PackCase{{5, 0, 0, 2}, "85 90"}, PackCase{{3, 3, 3, 3}, "CB"},
                      PackCase{std::vector<uint8_t>(12, 1), "F9 89"}, PackCase{std::vector<uint8_t>(11, 1), "F9 01"},
                      PackCase{{2, 9, 4}, "02 09 04"}, PackCase{std::vector<uint8_t>(13, 0), "F8 C0"},
                      PackCase{{0}, "00"}, PackCase{{}, ""}, PackCase{{127, 7, 7}, "7F BF"},
                      PackCase{{1, 2, 2, 2, 2, 9}, "91 C2 09"}));

TEST(PackTimeOffsets, RandomListsExpandBack)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        const int n = int(rng() % 128);
        std::vector<uint8_t> offsets(static_cast<size_t>(n), 0);
        for (uint8_t& o : offsets)
            o = rng() % 4 == 0 ? uint8_t(rng() % 128) : uint8_t(rng() % 3);
        std::vector<uint8_t> buf = offsets;
        const int len = packTimeOffsets(buf.data(), n);
        ASSERT_LE(len, n);
        std::vector<uint8_t> expanded;
        for (int i = 0; i < len; ++i) {
            uint8_t out[10];
            const int k = expandPackedByte(buf[size_t(i)], out);
            expanded.insert(expanded.end(), out, out + k);
        }
        ASSERT_EQ(expanded, offsets) << "round " << round;
    }
}

// ---- the indexed search against the plain scan ----

// Sequences drawn from `alphabet`; each is stored in the indexed table and in a plain vector searched from
// position 1 (the position-0 rule): every position and the final bytes must agree.
void compareWithLinear(const std::vector<uint8_t>& alphabet, int maxLen, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    RideTableBuilder indexed;
    std::vector<uint8_t> plain(kRideTableHead, 0);
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> seq(static_cast<size_t>(rng() % unsigned(maxLen + 1)), 0);
        for (uint8_t& b : seq)
            b = alphabet[rng() % alphabet.size()];
        const uint32_t expected = storeOffsetSequenceLinear(plain, seq, seq.empty() ? 0 : 1);
        ASSERT_EQ(indexed.storeOffsetSequence(seq), expected) << "sequence " << i << ": " << hexText(seq);
        // The Part's own first match, from position 0, for every sequence already stored.
        std::vector<uint8_t> copy = plain;
        const uint32_t first = storeOffsetSequenceLinear(copy, seq, 0);
        ASSERT_EQ(indexed.findFirst(seq), copy.size() == plain.size() ? int64_t(first) : int64_t(-1));
    }
    EXPECT_EQ(indexed.bytes(), plain);
}

TEST(StoreOffsetSequence, IndexedSearchFindsThePlainScansFirstMatch)
{
    compareWithLinear({0, 1, 2, 0x85, 0x90, 0xC0, 0xF9, 0x7F}, 12, 3000, 1); // random
    compareWithLinear({0, 0x80}, 9, 3000, 2);                                 // repetitive
    compareWithLinear({0x81}, 40, 500, 3);                                    // one byte, runs of all lengths
    compareWithLinear({0, 1}, 127, 400, 4);                                   // long, the head included
}

TEST(StoreOffsetSequence, HeadAndSharing)
{
    RideTableBuilder t;
    EXPECT_EQ(t.storeOffsetSequence({}), 0u);
    const std::vector<uint8_t> zero{0};
    EXPECT_EQ(t.storeOffsetSequence(zero), 1u); // a lone zero offset: in the head, never at 0
    const std::vector<uint8_t> a{0x85, 0x90}, b{0x90};
    EXPECT_EQ(t.storeOffsetSequence(a), 128u);
    EXPECT_EQ(t.storeOffsetSequence(a), 128u);
    EXPECT_EQ(t.storeOffsetSequence(b), 129u); // inside the longer one
    const std::vector<uint8_t> across{0x90, 0x07};
    EXPECT_EQ(t.storeOffsetSequence(std::vector<uint8_t>{0x07, 0x08}), 130u);
    EXPECT_EQ(t.storeOffsetSequence(across), 129u); // across two stored sequences
    EXPECT_EQ(t.bytes().size(), 132u);
}

// ---- one ride into the streams ----

struct RideCase {
    const char* name;
    std::vector<int> times; // minutes, -1 = no time
    TimeTableBuilder::Fault fault;
    uint16_t firstTime;
    uint32_t position;
    const char* table; // bytes after the head
};

class RideStreams : public ::testing::TestWithParam<RideCase> {};

TEST_P(RideStreams, EntryAndTable)
{
    const RideCase& c = GetParam();
    TimeTableBuilder b;
    b.startRide();
    TimeTableBuilder::Fault f = TimeTableBuilder::Fault::None;
    for (const int t : c.times)
        if ((f = b.addTime(t)) != TimeTableBuilder::Fault::None)
            break;
    EXPECT_EQ(f, c.fault);
    if (f != TimeTableBuilder::Fault::None)
        return;
    b.endRide();
    std::vector<uint8_t> entry;
    appendRideIndexEntry(entry, {c.firstTime, c.position});
    EXPECT_EQ(hexText(b.rideIndex()), hexText(entry));
    EXPECT_EQ(hexText(std::vector<uint8_t>(b.rideTable().begin() + kRideTableHead, b.rideTable().end())), c.table);
}

constexpr auto kOk = TimeTableBuilder::Fault::None;
INSTANTIATE_TEST_SUITE_P(
    Cases, RideStreams,
    ::testing::Values(
        RideCase{"PairsFromThePart", {360, 365, 365, 365, 367}, kOk, 360, 128, "85 90"},
        RideCase{"PassingMidnight", {1438, 3}, kOk, 1438, 128, "05"},
        RideCase{"MidnightIsZero", {1440, 5}, kOk, 0, 128, "05"},
        RideCase{"TwoStopsEqualTimes", {600, 600}, kOk, 600, 1, ""},
        RideCase{"OneStop", {600}, kOk, 600, 0, ""},
        RideCase{"NoTimeAnywhere", {-1, -1, -1}, kOk, 1440 | 0x8000, 0, ""},
        RideCase{"LaterStopsWithoutTime", {600, -1, -1}, kOk, 600 | 0x8000, 0, ""},
        RideCase{"GapThenTime", {600, -1, 605}, kOk, 600 | 0x8000, 128, "A8"},
        RideCase{"NoTimeRows", {}, kOk, 1440 | 0x8000, 0, ""},
        RideCase{"OffsetOf128", {360, 488}, TimeTableBuilder::Fault::Sequence, 0, 0, ""},
        RideCase{"EarlierTime", {600, 599}, TimeTableBuilder::Fault::Sequence, 0, 0, ""},
        RideCase{"FirstStopWithoutTime", {-1, -1, 600}, TimeTableBuilder::Fault::FirstStopWithoutTime, 0, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RideStreams, FaultTimesAndSharedPositions)
{
    TimeTableBuilder b;
    b.startRide();
    b.addTime(360);
    EXPECT_EQ(b.addTime(488), TimeTableBuilder::Fault::Sequence);
    EXPECT_EQ(minutesToTimeText(b.previousTime()) + "," + minutesToTimeText(b.currentTime()), "06:00,08:08");

    TimeTableBuilder s;
    for (const int start : {360, 420}) {
        s.startRide();
        for (const int t : {0, 5, 12, 12})
            s.addTime(start + t);
        s.endRide();
    }
    ASSERT_EQ(s.rideCount(), 2u);
    EXPECT_EQ(hexText(s.rideIndex()), "68 01 80 00 00 00 A4 01 80 00 00 00");
}

// ---- the check over the database ----

class TimeTableCheck : public kezo::test::DutiesFixture {};

struct EditorView : DutyEditorView {
    TDataMod* dm = nullptr;
    std::vector<std::string> shown; // where the tables stood when the editor was shown
    bool isShown() const override { return false; }
    void showEditor() override
    {
        shown.push_back(dm->TableSluzby.value("Sluzba").toString().toStdString() + "/" +
                        dm->TableJizdy.value("PorJ").toString().toStdString() + "/" +
                        dm->TableCasy.value("PorZ").toString().toStdString());
    }
    bool dutyMaskDown() const override { return false; }
    int dutyMaskNumber() const override { return 0; }
    void focusDutyNumber() override {}
    void focusTimesGrid() override { shown.back() += " focused"; }
};

TEST_F(TimeTableCheck, BuildsOneEntryPerRideInDutyAndRideOrder)
{
    const int r = addRoute(7, 3, {10, 11, 12});
    const int d2 = addDuty(20), d1 = addDuty(10);
    addRide(d2, 1, r, 1, {"08:00", "08:05", "08:05"});
    addRide(d1, 2, r, 1, {"06:00", "", ""});
    addRide(d1, 1, r, 1, {"05:00", "05:05", "05:05"});
    addRide(d1, 3, r, 1, {});
    addDuty(30); // no rides
    asker.replies = {Reply::Yes};
    dutyFlags(dm).askIncompleteTimes = true;
    checkTimeTable(dm, -1);
    EXPECT_FALSE(dm.storno);
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Incomplete time filling in duties!\rContinue?"});
    EXPECT_FALSE(dutyFlags(dm).askIncompleteTimes);
    EXPECT_EQ(hexText(dm.rideIndexStream), "2C 01 80 00 00 00 "  // duty 10 ride 1: 05:00, pair (5,0)
                                           "68 81 00 00 00 00 "  // ride 2: 06:00 incomplete, position 0
                                           "A0 85 00 00 00 00 "  // ride 3: no time rows
                                           "E0 01 80 00 00 00"); // duty 20 ride 1 shares the sequence
    EXPECT_EQ(dm.rideTableStream.size(), 129);
}

TEST_F(TimeTableCheck, FaultsPositionTheEditor)
{
    EditorView view;
    view.dm = &dm;
    setDutyEditorView(dm, &view);
    const int r = addRoute(7, 3, {10, 11, 12});
    const int d = addDuty(42);
    addRide(d, 1, r, 1, {"06:00", "06:05", "06:10"});
    addRide(d, 2, r, 1, {"06:00", "08:08", "08:10"});
    checkTimeTable(dm, -1);
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(view.shown, std::vector<std::string>{"42/2/2 focused"});
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Incorrect time sequence!\r(06:00,  08:08)"});

    asker.texts.clear();
    view.shown.clear();
    dm.storno = false;
    execSql("UPDATE casy SET Cas = '' WHERE IdeJizdy = (SELECT IdeJizdy FROM jizdy WHERE PorJ = 2) AND PorZ = 1");
    execSql("UPDATE casy SET Cas = '' WHERE IdeJizdy = (SELECT IdeJizdy FROM jizdy WHERE PorJ = 2) AND PorZ = 2");
    dutyFlags(dm).askIncompleteTimes = false;
    checkTimeTable(dm, -1);
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(view.shown, std::vector<std::string>{"42/2/3 focused"});
    EXPECT_EQ(asker.texts, std::vector<std::string>{
                               "Time on first stop isn't set.\rIn this case isn't possible to use other times in ride!"});
    setDutyEditorView(dm, nullptr);
}

// Time rows out of step with the route's trace (as an older program left the tables): the i-th row is written as the
// time of the i-th stop, so a row at a position the trace lacks or a stop without a row puts times at the wrong
// stops, and fewer rows than stops have the reader take the missing times from the ride table's next bytes. The
// check reports the ride, as it reports a faulty time. Rows in step are written as before, gaps or not.
struct RowsCase {
    const char* name;
    std::vector<int> trace;         // positions of the route's trace rows
    std::vector<std::string> times; // the ride's time rows
    std::vector<int> at;            // their positions; empty: 1, 2, ...
    std::string fault;              // the message; empty: accepted
    int editorAt = 0;               // the time row the editor stands on; 0: the ride's last
};

std::string rideFault(const std::string& what)
{
    return "Duty 000042, ride 2, route L007 S03: " + what +
           "\rA ride needs a time row for each stop of its route: clear the ride's times and enter them again.";
}

void PrintTo(const RowsCase& c, std::ostream* os)
{
    *os << c.name;
}

class TimeTableRows : public kezo::test::DutiesFixture, public ::testing::WithParamInterface<RowsCase> {
protected:
    // Moves rows numbered 1, 2, ... to these ascending positions (from the last, so no two ever share one).
    void place(const char* table, const char* key, int value, const std::vector<int>& at)
    {
        for (size_t i = at.size(); i-- > 0;)
            execSql(QStringLiteral("UPDATE %1 SET PorZ = ? WHERE %2 = ? AND PorZ = ?").arg(table, key),
                    {at[i], value, int(i + 1)});
    }
};

TEST_P(TimeTableRows, RowsMustMatchTheTracePositions)
{
    const RowsCase& c = GetParam();
    EditorView view;
    view.dm = &dm;
    setDutyEditorView(dm, &view);
    std::vector<int> stops;
    for (size_t i = 0; i < c.trace.size(); ++i)
        stops.push_back(10 + int(i));
    const int r = addRoute(7, 3, stops);
    const int d = addDuty(42);
    const int before = addRide(d, 1, r, 1, std::vector<std::string>(stops.size(), "05:00"));
    const int ride = addRide(d, 2, r, 1, c.times);
    const int after = addRide(d, 3, r, 1, std::vector<std::string>(stops.size(), "07:00"));
    // An accepted ride is written as the same ride with its rows and stops numbered 1, 2, ... would be.
    QByteArray table, index;
    if (c.fault.empty()) {
        checkTimeTable(dm, -1);
        ASSERT_FALSE(dm.storno);
        table = dm.rideTableStream;
        index = dm.rideIndexStream;
    }
    place("trasy", "IdeSmeru", r, c.trace);
    place("casy", "IdeJizdy", before, c.trace);
    place("casy", "IdeJizdy", after, c.trace);
    place("casy", "IdeJizdy", ride, c.at);
    checkTimeTable(dm, -1);
    setDutyEditorView(dm, nullptr);
    if (c.fault.empty()) {
        EXPECT_FALSE(dm.storno);
        EXPECT_TRUE(asker.texts.empty());
        EXPECT_EQ(dm.rideIndexStream.size(), 3 * 6);
        EXPECT_EQ(hexText(dm.rideIndexStream), hexText(index));
        EXPECT_EQ(dm.rideTableStream, table);
        return;
    }
    EXPECT_TRUE(dm.storno);
    EXPECT_EQ(asker.texts, std::vector<std::string>{c.fault});
    const int last = c.at.empty() ? int(c.times.size()) : c.at.back();
    EXPECT_EQ(view.shown, std::vector<std::string>{"42/2/" + std::to_string(c.editorAt ? c.editorAt : last) +
                                                   " focused"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeTableRows,
    ::testing::Values(
        RowsCase{"TwoRowsForFourStops", {1, 2, 3, 4}, {"06:00", "06:05"}, {}, rideFault("time rows 2, stops 4.")},
        RowsCase{"OneRowForTwoStops", {1, 2}, {""}, {}, rideFault("time rows 1, stops 2.")},
        RowsCase{"ARowMissingInside", {1, 2, 3, 4, 5}, {"06:00", "06:05", "06:20"}, {1, 2, 4},
                 rideFault("time rows 3, stops 5.")},
        RowsCase{"ARowForEachStop", {1, 2, 3, 4}, {"06:00", "06:05", "06:06", "06:35"}, {}, ""},
        RowsCase{"InStepWithGaps", {1, 2, 4, 5}, {"06:00", "06:05", "06:06", "06:35"}, {1, 2, 4, 5}, ""},
        // Without any time row the ride is written as one without times, which is what it reads back as.
        RowsCase{"NoRowsAtAll", {1, 2, 3, 4}, {}, {}, ""},
        RowsCase{"NoRowsForATraceWithGaps", {1, 2, 4, 5}, {}, {}, ""},
        // Trace row 3 removed, the ride's rows kept: 06:10, entered for that stop, would be read back at the
        // next one and every later time one stop early.
        RowsCase{"TraceRowRemoved", {1, 2, 4, 5}, {"06:00", "06:05", "06:10", "06:20", "06:25"}, {},
                 rideFault("the time row at position 3 has no stop in the route."), 3},
        RowsCase{"RowsSkipAStop", {1, 2, 3, 4}, {"06:00", "06:05", "06:20", "06:25"}, {1, 2, 4, 5},
                 rideFault("the stop at position 3 has no time row.")},
        // A row behind the trace's last stop has no stop either.
        RowsCase{"MoreRowsThanStops", {1, 2, 3, 4}, {"06:00", "06:05", "06:06", "06:35", "06:40"}, {},
                 rideFault("the time row at position 5 has no stop in the route."), 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimeTableCheck, NoStopsTheCheckAndOneDutyChecksOnlyIt)
{
    const int r = addRoute(7, 3, {10, 11});
    const int d = addDuty(42), e = addDuty(43);
    addRide(d, 1, r, 1, {"06:00", ""});
    addRide(e, 1, r, 1, {"07:00", "07:01"});
    asker.replies = {Reply::No};
    dutyFlags(dm).askIncompleteTimes = true;
    checkTimeTable(dm, -1);
    EXPECT_TRUE(dm.storno);
    EXPECT_TRUE(dutyFlags(dm).askIncompleteTimes);

    dm.storno = false;
    checkTimeTable(dm, 43);
    EXPECT_FALSE(dm.storno);
    EXPECT_EQ(hexText(dm.rideIndexStream), "A4 01 80 00 00 00");
    checkTimeTable(dm, 99); // an unknown duty: only the head
    EXPECT_EQ(dm.rideIndexStream.size(), 0);
    EXPECT_EQ(dm.rideTableStream, QByteArray(128, '\0'));
}

} // namespace
