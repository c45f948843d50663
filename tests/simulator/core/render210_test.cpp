// KEZ's panel code renderer over a 5 x 7 glyph: one line of a text per case, then the page rules, holding and
// releasing fields, and printing one page.
#include "simulator/core/simulation.h"

#include "support/dotfont.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::kez;
using kezo::test::glyphOf;
using kezo::test::picture;
using Rows = std::vector<std::string>;

namespace {

// An 8 x 224 panel of display type 0: the line field alone, pages of 2 ticks.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOuterPanelConfig& c = db->Config;
        c.DisplayType = DisplayLine;
        c.LineWindow = {0, 7, 0, 12};
        c.DestWindow = {0, 7, 20, 39};
        c.StopWindow = {0, 7, 40, 59};
        c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 2};
        db->Fonts.setGlyph(0, 'A', glyphOf({".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}));
        db->Fonts.setGlyph(0, 'I', glyphOf({"#", "#", "#", "#", "#", "#", "#"}));
        db->Fonts.setGlyph(0, 'i', glyphOf({"#"}));
        sim = std::make_unique<PanelSimulation>(*db);
        sim->ApplyDisplayType();
    }

    // Calls the timer handler directly, so page times are counted in exact ticks and no test
    // waits.
    void tick(int n = 1)
    {
        for (int k = 0; k < n; ++k)
            sim->Timer1Timer();
    }
    // Panel rows 7 (top) to 0 of columns c0..c1.
    Rows screen(int c0 = 0, int c1 = 12) const { return picture(sim->ScreenDots, 21, 28, c0, c1); }

    // Built before SetUp() runs and declared before sim, which works on this database, so it is
    // also destroyed after it.
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>(0, 5, 8, 224);
    std::unique_ptr<PanelSimulation> sim;
};

// Has to match the A that SetUp() puts into font 0, since aAt() builds expected pictures from it.
const Rows kA = {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"};

// The 5 x 7 "A" standing at column `at` of a row of `width` dark dots, over `below` (the eighth row).
Rows aAt(int at, int width, const std::string& below)
{
    // at + 5 must not exceed width: the difference is cast to size_t, and a negative one would ask
    // for a huge string.
    Rows out;
    for (const std::string& r : kA)
        out.push_back(std::string(size_t(at), '.') + r + std::string(size_t(width - at - 5), '.'));
    out.push_back(below);
    return out;
}

struct LineCase {
    const char* name;
    // Values after an escape are written 0x10 too high, so \x1a after \x1bs is column 10 and \x10
    // stands for 0. That avoids a zero byte, which would end the string early when it is built
    // from a literal. \xc1 and \xc3 shift a line down by one and three rows.
    std::string text;
    FieldWindow window; // bottom, top, left, right
    int c0, c1;         // columns shown
    // Eight strings, top row first, each c1 - c0 + 1 characters long.
    Rows expected;      // panel rows 7..0
};

const std::string k13(13, '.');

const LineCase kLineCases[] = {
    {"CentredWithADarkColumnBetween", "\x1biAI\r", {0, 7, 0, 12}, 0, 12,
     {"....###..#...", "...#...#.#...", "...#...#.#...", "...#####.#...", "...#...#.#...", "...#...#.#...",
      "...#...#.#...", "#############"}},
    {"FormFeedLineWithAShift", "A\x0c\xc1I\r", {0, 7, 0, 12}, 0, 12,
     {".....###.....", "......#......", "......#......", "......#......", "......#......", "......#......",
      "......#......", "......#......"}},
    {"ColumnEscapeInsteadOfCentring", "\x1bs\x1aI\r", {0, 7, 0, 12}, 0, 12,
     {"..........#..", "..........#..", "..........#..", "..........#..", "..........#..", "..........#..",
      "..........#..", k13}},
    {"ColumnLeftOfTheWindowIsCut", "\x1bs\x12" "A\r", {0, 7, 4, 16}, 4, 12,
     {"##.......", "..#......", "..#......", "###......", "..#......", "..#......", "..#......", "........."}},
    {"TransparentLineKeepsLitDots", "A\x0c\x1bxI\r", {0, 7, 0, 12}, 0, 12,
     {".....###.....", "....#.#.#....", "....#.#.#....", "....#####....", "....#.#.#....", "....#.#.#....",
      "....#.#.#....", k13}},
    {"InvertThenDarken", "\x1bi\x1bo\r", {0, 7, 0, 12}, 0, 12, Rows(8, k13)},
    {"RowsRotateUp", "A\x0c\x1bn\r", {0, 7, 0, 12}, 0, 12,
     {"....#...#....", "....#...#....", "....#####....", "....#...#....", "....#...#....", "....#...#....", k13,
      ".....###....."}},
    {"ColumnsRotateLeft", "I\x0c\x1br\r", {0, 7, 0, 12}, 0, 12,
     {".....#.......", ".....#.......", ".....#.......", ".....#.......", ".....#.......", ".....#.......",
      ".....#.......", k13}},
    {"LineStaysInItsWindowRows", "A\r", {2, 7, 0, 12}, 0, 12,
     {".....###.....", "....#...#....", "....#...#....", "....#####....", "....#...#....", "....#...#....", k13, k13}},
    {"ShiftBelowTheWindowIsCut", "\xc3I\r", {0, 7, 0, 12}, 0, 12,
     {k13, k13, k13, "......#......", "......#......", "......#......", "......#......", "......#......"}},
    {"WindowEscapesMoveTheLine", "\x1bl\x10\x1bp\x14\x1bh\x13\x1b" "d\x10I\r", {0, 7, 0, 12}, 0, 12,
     {k13, k13, k13, k13, "..#..........", "..#..........", "..#..........", "..#.........."}},
    {"ConfiguredWindowComesBack", "\x1bl\x10\x1bp\x11\x1b" "cA\r", {0, 7, 0, 12}, 0, 12, aAt(4, 13, k13)},
    {"WiderThanTheWindowStartsAtItsLeft", "AAA\r", {0, 7, 0, 12}, 0, 12,
     {".###...###...", "#...#.#...#.#", "#...#.#...#.#", "#####.#####.#", "#...#.#...#.#", "#...#.#...#.#",
      "#...#.#...#.#", k13}},
    {"ReversedWindowDrawsNothing", "\x1biA\r", {0, 7, 12, 0}, 0, 12, Rows(8, k13)},
    {"UndefinedGlyphTakesNoRoom", "A\x7fI\r", {0, 7, 0, 12}, 0, 12,
     {"....###..#...", "...#...#.#...", "...#...#.#...", "...#####.#...", "...#...#.#...", "...#...#.#...",
      "...#...#.#...", k13}},
    {"TextWithoutAnEndShowsNothing", "A", {0, 7, 0, 12}, 0, 12, Rows(8, k13)},
    {"EscapeWithoutItsValueShowsNothing", "A\x1bs", {0, 7, 0, 12}, 0, 12, Rows(8, k13)},
};

class RenderLineTest : public RenderTest, public ::testing::WithParamInterface<LineCase> {};

} // namespace

TEST_P(RenderLineTest, ShowsTheLineAndPrintsTheSame)
{
    const LineCase& c = GetParam();
    db->Config.LineWindow = c.window;
    sim->SetLine(c.text, -1);
    tick();
    EXPECT_EQ(screen(c.c0, c.c1), c.expected);
    DotBuffer printed(kDotColumns);
    // These texts contain no LF, so page 9 lies beyond their end and printing runs through the
    // whole text, as the display does in its first tick.
    sim->RenderTextForField(c.text, FieldLine, printed, 9);
    EXPECT_EQ(picture(printed, 21, 28, c.c0, c.c1), c.expected) << "printing renders as the display";
}

// GoogleTest builds the test names from these, so they have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RenderLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, GlyphsAreCutAtColumn223AndRow28)
{
    db->Config.LineWindow = {0, 7, 0, 223};
    // The A would cover columns 220 to 224 and, shifted down by 2, buffer rows 23 to 29. Column
    // 224 and row 29 lie outside the buffer, so four columns and six rows of it remain.
    sim->SetLine("\xc2\x1bs\xec" "A\r", -1); // shift 2, column 220
    tick();
    EXPECT_EQ(picture(sim->ScreenDots, 21, 28, 219, 223),
              (Rows{".....", ".....", "..###", ".#...", ".#...", ".####", ".#...", ".#..."}));
}

TEST_F(RenderTest, EscapeValuesBeyondThePanelAreClamped)
{
    // right 239 and top 239: the window ends at the buffer's last column and first row
    sim->SetLine("\x1bp\xff\x1bh\xff\x1bi\x1bn\x1br\r", -1);
    tick();
    // The inversion lights the whole window, and rotating a fully lit window changes nothing. A
    // full count therefore shows that the window reached both edges and that the rotations brought
    // in no dark dots from beyond them.
    EXPECT_EQ(kezo::test::litCount(sim->ScreenDots), kDotRows * kDotColumns);
}

TEST_F(RenderTest, PagesFollowEachOtherAndTheCrKeepsTheLast)
{
    sim->SetLine("A\ni\nI\r", -1);
    tick();
    const Rows iOverA = {"......#......", "....#...#....", "....#...#....", "....#####....", "....#...#....",
                         "....#...#....", "....#...#....", k13};
    EXPECT_EQ(screen(), iOverA) << "the prologue stands under the first page";
    tick();
    EXPECT_EQ(screen(), iOverA) << "the page stays for its interval";
    tick();
    const Rows iBar = {"......#......", "......#......", "......#......", "......#......", "......#......",
                       "......#......", "......#......", k13};
    EXPECT_EQ(screen(), iBar);
    EXPECT_TRUE(sim->LineField.Finished);
    tick(5);
    EXPECT_EQ(screen(), iBar);
}

TEST_F(RenderTest, VerticalTabCyclesThePagesAfterTheFirstLineFeed)
{
    // The VT leads back to just after the first LF. The A stands before that point and is not
    // drawn again; its legs would show in the rows below the top one.
    sim->SetLine("A\ni\nI\x0b", -1);
    tick();
    const Rows first = screen();
    tick(2);
    const Rows bar = screen();
    EXPECT_NE(bar, first);
    tick(2);
    const Rows again = screen();
    EXPECT_EQ(again[0], "......#......") << "the dot page comes again";
    EXPECT_EQ(Rows(again.begin() + 1, again.end()), Rows(bar.begin() + 1, bar.end())) << "over the bar, not the A";
    tick(2);
    EXPECT_EQ(screen(), bar);
    EXPECT_FALSE(sim->LineField.Finished);
}

class IntervalTest : public RenderTest, public ::testing::WithParamInterface<std::pair<uint8_t, int>> {};

TEST_P(IntervalTest, IntervalEscapeSetsThePageTime)
{
    // The page time is the byte less 0x10, but at least 1: 0x13 gives 3 and 0xff gives 239, while
    // 0x10 and 0x05 both give 1. The first tick draws the page and leaves the countdown at the
    // full interval.
    sim->SetLine(std::string("\x1bz") + char(GetParam().first) + "A\nI\r", -1);
    tick();
    EXPECT_EQ(sim->LineField.Interval, GetParam().second);
    EXPECT_EQ(sim->LineField.Countdown, GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Values, IntervalTest,
                         ::testing::Values(std::pair<uint8_t, int>{0x10, 1}, std::pair<uint8_t, int>{0x05, 1},
                                           std::pair<uint8_t, int>{0x13, 3}, std::pair<uint8_t, int>{0xff, 239}));

TEST_F(RenderTest, PrintStopsAtTheChosenPage)
{
    // The line field gets a text but no tick, so it stays at its start. The last two checks can
    // then show that printing uses a field of its own, PrintField.
    sim->SetLine("I\nA\r", -1);
    const std::string text = "A\ni\nI\r";
    DotBuffer b(kDotColumns);
    sim->RenderTextForField(text, FieldLine, b, 0);
    EXPECT_EQ(picture(b, 21, 28, 0, 12), aAt(4, 13, k13)) << "page 0 is the prologue";
    EXPECT_TRUE(sim->PrintField.Finished);
    // b still holds the A printed just before, so a count of 0 means that the buffer is cleared
    // even when the field has nothing more to draw.
    sim->RenderText(sim->PrintField, b);
    EXPECT_EQ(kezo::test::litCount(b), 0) << "a finished field prints nothing";
    // Each call starts the text from its beginning, so the same buffer and field can be used again
    // after PrintField has finished. On page 1 the i gives the top row and the A still shows in
    // the row below.
    sim->RenderTextForField(text, FieldLine, b, 1);
    EXPECT_EQ(picture(b, 21, 21, 0, 12), Rows{"......#......"});
    EXPECT_EQ(picture(b, 22, 22, 0, 12), Rows{"....#...#...."});
    sim->RenderTextForField(text, FieldLine, b, 2);
    EXPECT_EQ(picture(b, 22, 22, 0, 12), Rows{"......#......"}) << "the last page over all before it";
    // the destination's window and preset
    sim->RenderTextForField("I\r", FieldDestination, b, 0);
    EXPECT_EQ(picture(b, 21, 21, 20, 39), Rows{".........#.........."});
    EXPECT_EQ(sim->LineField.Text, "I\nA\r") << "printing leaves the display fields alone";
    // Pos counts from 1, so this is a text not yet begun.
    EXPECT_EQ(sim->LineField.Pos, 1);
}

// --- holding and releasing fields (display type 4: line, destination and stop) ---

class HoldTest : public RenderTest {
protected:
    // The base class sets up a display with the line alone; the type is then changed and applied
    // again to bring in the destination and the stop.
    void SetUp() override
    {
        RenderTest::SetUp();
        db->Config.DisplayType = DisplayLineDestinationStop;
        sim->ApplyDisplayType();
    }
    Rows field(int c0) const { return picture(sim->ScreenDots, 22, 22, c0, c0 + 19); }
};

const std::string kBar20 = ".........#..........";
const std::string kA20 = ".......#...#........";
const std::string kDark20(20, '.');

TEST_F(HoldTest, HoldingLineFreezesTheOthersUntilANewLineReachesItsEnd)
{
    sim->SetDestination("I\r", -1);
    sim->SetLine("\x1b" "bA\r", -1);
    tick();
    // destination plays first, then the line holds it
    EXPECT_EQ(field(20), Rows{kBar20});
    EXPECT_TRUE(sim->DestinationField.Disabled);
    EXPECT_TRUE(sim->StopField.Disabled);
    // The new text arrives while the field is held. It is kept and appears after the release,
    // which the last check of this test relies on.
    sim->SetDestination("A\r", -1);
    tick(3);
    EXPECT_EQ(field(20), Rows{kBar20}) << "a held field is neither rendered nor shown";
    sim->SetLine("I\nI\r", -1);
    tick();
    EXPECT_FALSE(sim->DestinationField.Disabled) << "released at the new line's first LF";
    EXPECT_FALSE(sim->StopField.Disabled);
    // Within a tick the destination has its turn before the line, so when the line releases it,
    // that turn is already past. The new text needs one more tick to appear.
    tick();
    EXPECT_EQ(field(20), Rows{kA20}) << "the destination starts its text again";
}

TEST_F(HoldTest, DestinationHoldsTheStopUntilItsTextIsReplaced)
{
    // \x1bw in the destination holds the stop. The destination has its turn first, so the stop is
    // caught before it has drawn anything and its window stays dark.
    sim->SetDestination("\x1bwI\r", -1);
    sim->SetStop("I\r", -1);
    tick();
    EXPECT_TRUE(sim->StopField.Disabled);
    EXPECT_TRUE(sim->DestinationField.StopHeld);
    EXPECT_EQ(field(40), Rows{kDark20}) << "the stop was held before it played";
    tick(3);
    EXPECT_EQ(field(40), Rows{kDark20});
    // The replacing text holds no LF at all, and its first tick still releases the stop.
    sim->SetDestination("A\r", -1);
    tick();
    EXPECT_FALSE(sim->StopField.Disabled);
    tick();
    EXPECT_EQ(field(40), Rows{kBar20});
}

TEST_F(HoldTest, StopReleasingTheDestinationIsNotRestartedUnderItself)
{
    sim->SetStop("\x1b" "bA\r", -1);
    tick();
    EXPECT_TRUE(sim->DestinationField.Disabled);
    sim->SetStop("I\nA\nI\r", -1);
    tick(); // stop: first LF releases the destination, which restarts the stop's text: not under itself
    EXPECT_FALSE(sim->DestinationField.Disabled);
    // Positions 1 to 4 are I, LF, A and LF, so 5 is just past the LF that ends the first page. A
    // restart in the middle of the rendering would have sent Pos back to the start of the text.
    EXPECT_EQ(sim->StopField.Pos, 5) << "the stop went on to its first page's end";
    EXPECT_EQ(field(40), Rows{kA20});
}
