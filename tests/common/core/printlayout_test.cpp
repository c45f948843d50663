/*
 * Lays out small hand-made print records on a page of known size and compares the resulting
 * drawing operations with pixel positions worked out from the unit u. The helpers feed one
 * another: strips of dots are wrapped into records, the layout turns records into one ordered
 * operation list, and a filter picks out a single kind of operation. Records are added in print
 * order, since each addition extends the same list and may start a new page. The last test covers
 * how a typed number range is parsed.
 */
#include "common/core/printlayout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kezo;

namespace {

// A 4200 x 6000 page: u = 10.
PrintPageSetup setup(bool economy = true)
{
    // With u = 10, the panel of 20 columns and 8 rows prints 200 pixels wide and 80 high, the
    // sizes used in the expected frames.
    return {4200, 6000, "[zastávky]  panel.hex", 20, 8, economy};
}

PrintStrip strip(int lastColumn, std::initializer_list<std::pair<int, int>> lit, int columns = 40)
{
    PrintStrip s;
    s.rows = 8;
    s.columns = columns;
    s.lastColumn = lastColumn;
    // Dots lie row by row, so row r, column c is at r * columns + c: with 40 columns, (1, 9) is
    // dot 49. The lit pairs must keep r below 8 and c below columns.
    s.dots.assign(size_t(8 * columns), 0);
    for (auto [r, c] : lit)
        s.dots[size_t(r * columns + c)] = 1;
    return s;
}

PrintRecord still(const std::string& label, int lines = 1)
{
    PrintRecord r{label, {}};
    for (int i = 0; i < lines; ++i)
        r.lines.push_back({false, {strip(5, {{0, 0}})}});
    return r;
}

std::vector<PrintOp> ofKind(const PrintLayout& l, PrintOp::Kind k)
{
    std::vector<PrintOp> out;
    std::copy_if(l.ops().begin(), l.ops().end(), std::back_inserter(out), [k](const PrintOp& o) { return o.kind == k; });
    return out;
}

} // namespace

TEST(PrintLayout, UnitIsAtLeastOne)
{
    // These units match the smaller of w / 420 and h / 600, rounded down: 4800 x 7000 gives 11
    // both ways, while for 5000 x 6000 the height holds it at 10. A page too small for one whole
    // unit, even 0 x 0, still gets 1.
    struct Case {
        int w, h, u;
    } cases[] = {{4200, 6000, 10}, {4800, 7000, 11}, {5000, 6000, 10}, {300, 400, 1}, {0, 0, 1}};
    for (auto c : cases)
        EXPECT_EQ(PrintLayout({c.w, c.h, "", 10, 8, true}).unit(), c.u) << c.w << "x" << c.h;
}

TEST(PrintLayout, PageFrameAndFirstRecord)
{
    PrintLayout l(setup());
    l.addRecord(still("0001"));
    const auto& ops = l.ops();
    // Stops the test on a short list, because the checks below index it up to 6.
    ASSERT_GE(ops.size(), 7u);
    EXPECT_EQ(ops[0], (PrintOp{PrintOp::Text, 600, 400, 0, 0, false, "[zastávky]  panel.hex"}));
    EXPECT_EQ(ops[1], (PrintOp{PrintOp::Line, 600, 500, 4100, 500}));
    EXPECT_EQ(ops[2], (PrintOp{PrintOp::Line, 600, 6000 - 360, 4100, 6000 - 360}));
    EXPECT_EQ(ops[3], (PrintOp{PrintOp::Text, 2200, 6000 - 300, 0, 0, false, "1"}));
    // key at (60u, 60u + 4u), picture framed 2 pixels outside the panel's columns and rows
    EXPECT_EQ(ops[4], (PrintOp{PrintOp::Text, 600, 640, 0, 0, false, "0001"}));
    EXPECT_EQ(ops[5], (PrintOp{PrintOp::Frame, 1100 - 2, 640 - 2, 1100 + 200 + 2, 640 + 80 + 2}));
    EXPECT_EQ(ops[6], (PrintOp{PrintOp::Dot, 1100, 640, 1110, 650, false}));
    EXPECT_EQ(l.pageCount(), 1);
}

TEST(PrintLayout, QualityGivesTheDotColour)
{
    for (bool economy : {true, false}) {
        PrintLayout l(setup(economy));
        l.addRecord(still("0001"));
        auto dots = ofKind(l, PrintOp::Dot);
        ASSERT_EQ(dots.size(), 1u);
        EXPECT_EQ(dots[0].black, !economy);
    }
}

TEST(PrintLayout, TwoTextLinesUnderOneKey)
{
    PrintLayout l(setup());
    l.addRecord(still("0002", 2));
    auto frames = ofKind(l, PrintOp::Frame);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].y1 - frames[0].y1, 120); // (8 + 4) u
    EXPECT_EQ(ofKind(l, PrintOp::Text).size(), 3u); // heading, page number, one key
}

TEST(PrintLayout, RunningTextStripsAreOpenAndTheFirstHasTheMarker)
{
    PrintLayout l(setup());
    // columns past the panel: the first strip prints up to its last column, the second up to its own
    PrintRecord r{"0003", {{true, {strip(29, {{0, 25}}), strip(9, {{1, 9}, {1, 12}})}}}};
    l.addRecord(r);
    EXPECT_TRUE(ofKind(l, PrintOp::Frame).empty());
    auto markers = ofKind(l, PrintOp::Marker);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0], (PrintOp{PrintOp::Marker, 1040, 650, 1000, 710}));
    auto lines = ofKind(l, PrintOp::Line);
    ASSERT_EQ(lines.size(), 6u); // two rules, two per strip
    // Last column 29 means 30 printed columns, so the line starts at 1100 + 300 + 2 although the
    // panel has just 20 columns. It runs from right to left.
    EXPECT_EQ(lines[2], (PrintOp{PrintOp::Line, 1100 + 300 + 2, 638, 1099, 638}));
    EXPECT_EQ(lines[3], (PrintOp{PrintOp::Line, 1100 + 300 + 2, 640 + 80 + 2, 1099, 722}));
    const int y2 = 640 + 80 + 40;
    EXPECT_EQ(lines[4], (PrintOp{PrintOp::Line, 1100 + 100 + 2, y2 - 2, 1099, y2 - 2}));
    auto dots = ofKind(l, PrintOp::Dot);
    ASSERT_EQ(dots.size(), 2u); // column 12 of the second strip lies past its last column
    EXPECT_EQ(dots[0].x1, 1100 + 250);
    EXPECT_EQ(dots[1].y1, y2 + 10);
}

TEST(PrintLayout, PageBreaks)
{
    // 6000 - 500 - 600 leaves room for 41 strips of 120 pixels
    PrintLayout l(setup());
    // The fortieth strip starts at 640 + 39 * 120 = 5320 and ends at 5400. Two more would end at
    // 5640, too low for the page.
    for (int i = 0; i < 40; ++i)
        l.addRecord(still("k"));
    EXPECT_EQ(l.pageCount(), 1);
    // a record of two strips no longer fits and goes whole to the next page
    l.addRecord(still("two", 2));
    EXPECT_EQ(l.pageCount(), 2);
    auto texts = ofKind(l, PrintOp::Text);
    EXPECT_EQ(texts.back(), (PrintOp{PrintOp::Text, 600, 640, 0, 0, false, "two"}));
    // continuation strips of a running text count too
    PrintLayout r(setup());
    for (int i = 0; i < 40; ++i)
        r.addRecord(still("k"));
    r.addRecord({"run", {{true, {strip(5, {}), strip(5, {})}}}});
    EXPECT_EQ(r.pageCount(), 2);
    // The bound is the height of the bottom rule itself, which therefore just passes.
    for (const PrintOp& o : r.ops())
        EXPECT_LE(o.y2, 6000 - 360) << o.text;
}

TEST(PrintLayout, RecordTallerThanAPageStartsANewPageAndContinues)
{
    PrintLayout l(setup());
    l.addRecord(still("a"));
    l.addRecord(still("tall", 60));
    EXPECT_EQ(l.pageCount(), 3);
    auto texts = ofKind(l, PrintOp::Text);
    int newPages = 0;
    for (const PrintOp& o : l.ops()) {
        newPages += o.kind == PrintOp::NewPage;
        // Checked wherever the key occurs, so a key repeated on the third page would fail here
        // with two page breaks counted.
        if (o.text == "tall") {
            EXPECT_EQ(newPages, 1);
        }
        if (o.kind == PrintOp::Frame) {
            EXPECT_LE(o.y2, 6000 - 500 + 2);
        }
    }
}

TEST(PrintRange, Cases)
{
    // An empty start gives 0 and an empty end gives the maximum. Six characters at most are read:
    // "1234567" becomes 123456, and "0000009" becomes 0 because its 9 is the seventh.
    struct Case {
        const char* from;
        const char* to;
        int first, last;
    } cases[] = {
        {"", "", 0, 10000},         // vše
        {"5", "5", 5, 5},           //
        {"7", "", 7, 10000},        // empty "do" reaches the unnumbered record
        {"9", "3", 9, 3},           // start above end: nothing in it
        {"1234567", "0000009", 123456, 0},
    };
    for (auto c : cases) {
        PrintRange r = printRange(c.from, c.to, 10000);
        EXPECT_EQ(r.first, c.first) << c.from;
        EXPECT_EQ(r.last, c.last) << c.to;
    }
    EXPECT_FALSE(printRange("9", "3", 10000).contains(5));
    EXPECT_TRUE(printRange("", "", 10000).contains(10000));
}
