/*
 * Drives the panel emulator through its public calls and compares the dots, texts and flags it
 * leaves behind with values worked out by hand. The fixture's emulator and the test share one
 * PanelDatabase: a test sets fonts, mode and cycle fields there, usually loads a window with a
 * Show call, then advances time with tick(). Pixel checks on the panel therefore follow a tick and
 * read the shown or the draw plane. The print tests need no tick; they render into their own
 * PrintBuffer and continue through the flags handed back.
 */
#include "inner/core/emulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Glyph of 8 rows from its column bytes (bit 7 = top row).
void setGlyph(PanelDatabase& p, int font, uint8_t code, std::vector<uint8_t> cols, uint8_t height = 8)
{
    // Record layout: byte 0 is the width in columns, byte 1 the height, and the column bytes start
    // at byte 2. The box "A" is stored as 3, 8, 0xFF, 0x81, 0xFF. The copy does not check the
    // size, so cols must fit behind the two header bytes.
    auto& rec = p.Fonts[size_t(font)][code].record();
    rec.fill(0);
    rec[0] = uint8_t(cols.size());
    rec[1] = height;
    std::copy(cols.begin(), cols.end(), rec.begin() + 2);
}

// One plane row as text: '.' dark, '#' lit, '+' outside the demonstrated window.
std::string row(const DotPlane& plane, int y, int c0, int c1)
{
    // Both ends are included: columns 0 to 134 give 135 characters.
    std::string s;
    for (int c = c0; c <= c1; ++c)
        s += plane[size_t(y)][size_t(c)] == 0 ? '.' : plane[size_t(y)][size_t(c)] == 1 ? '#' : '+';
    return s;
}

// Print buffers have no grey state here, so any dot other than 0 reads as lit.
std::string row(const PrintBuffer& b, int y, int c0, int c1)
{
    std::string s;
    for (int c = c0; c <= c1; ++c)
        s += b[size_t(y)][size_t(c)] == 0 ? '.' : '#';
    return s;
}

// GoogleTest builds a new fixture for each test, so fonts, warnings and window state never leak
// from one test into the next.
class EmulatorTest : public ::testing::Test {
protected:
    // The expected columns below rest on these values: with font 0 and spacing 1 a "W" takes 5 + 1
    // columns, except that no spacing follows the last one. Changing a glyph width or the spacing
    // moves nearly every centred text.
    void SetUp() override
    {
        p.DefaultFont = 0;
        p.DefaultSpacing = 1;
        p.Interval = 3;
        // "A": a 3-column box; "B": 2 columns, top half; "W": 5 full columns; "I": one full column.
        setGlyph(p, 0, 'A', {0xFF, 0x81, 0xFF});
        setGlyph(p, 0, 'B', {0xF0, 0xF0});
        setGlyph(p, 0, 'W', {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        setGlyph(p, 0, 'I', {0xFF});
    }
    // Passes the same inputs each time, because a tick also writes to them: with the clock in use
    // it fills in.timeBox.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            emu.Timer1Timer(in);
    }
    const DotPlane& shown() const { return p.ShownPixels; }

    // Declaration order matters: the reference binds to *db and the emulator is built on that
    // reference, so db must come first and is destroyed last.
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    PanelDatabase& p = *db;
    Emulator emu{p};
    ClockInputs in;
};

} // namespace

// ------------------------------------------------------------ placing, centring, lines

TEST_F(EmulatorTest, StaticLineIsCentredInItsWindow)
{
    p.DefaultSpacing = 2;
    emu.ShowLine("WWW\r", -1); // 5 + 2 + 5 + 2 + 5 = 19 columns in a window of 21
    tick();
    // The 2 spare columns are split evenly, so the text covers columns 1 to 19. Column 21 is
    // already outside the window.
    EXPECT_EQ(row(shown(), 0, 0, 21), ".#####..#####..#####..");
    EXPECT_EQ(row(shown(), 7, 0, 21), ".#####..#####..#####..");
    EXPECT_TRUE(p.Windows[WinLine].Done);
}

TEST_F(EmulatorTest, GlyphRowsMapToPlaneRowsFromTheTop)
{
    emu.ShowLine("AB\r", -1); // 3 + 1 + 2 = 6 columns, starts at 0 + (21 - 6) / 2 = 7
    tick();
    EXPECT_EQ(row(shown(), 0, 6, 14), ".###.##..");
    // Rows 3 and 4 straddle the end of "B": 0xF0 lights rows 0 to 3 only. The middle column of
    // "A", 0x81, is lit in rows 0 and 7 alone.
    EXPECT_EQ(row(shown(), 3, 6, 14), ".#.#.##..");
    EXPECT_EQ(row(shown(), 4, 6, 14), ".#.#.....");
    EXPECT_EQ(row(shown(), 7, 6, 14), ".###.....");
}

TEST_F(EmulatorTest, ColumnEscapePlacesAtAnAbsoluteColumn)
{
    // The byte after the escape is the column plus 16, so 56 means column 40 and the "I" is not
    // centred.
    emu.ShowStop(std::string("\x1bs") + char(16 + 40) + "I\r", -1, 1);
    p.PreviewMode = 2;
    tick();
    EXPECT_EQ(row(shown(), 0, 38, 42), "..#..");
}

TEST_F(EmulatorTest, TwoLinesShowOneAfterTheOther)
{
    p.PreviewMode = 2;
    // The last argument is the number of visible characters, here 2; -1 as the page lets the
    // window go through all its lines. Centred in 135 columns, "A" starts at (135 - 3) / 2 = 66
    // and "I" stands at 67.
    emu.ShowStop("A\nI\r", -1, 2);
    tick(); // first line; the window waits Interval ticks
    EXPECT_EQ(row(shown(), 4, 66, 68), "#.#");
    // Ticks 1 to 3 show the first line and tick 4 brings the second.
    tick(p.Interval - 1);
    EXPECT_EQ(row(shown(), 4, 66, 68), "#.#");
    tick();
    EXPECT_EQ(row(shown(), 4, 66, 68), ".#.");
    EXPECT_TRUE(p.Windows[WinStop].Done);
    tick(10); // the last line stays
    EXPECT_EQ(row(shown(), 4, 66, 68), ".#.");
}

TEST_F(EmulatorTest, TextWithoutEndPlacesNothingAndEmptyTextIsDoneAtOnce)
{
    p.PreviewMode = 2;
    // Without the closing CR the line is never complete, so no dot is placed and the window does
    // not become Done.
    emu.ShowStop("AAA", -1, 3);
    tick();
    EXPECT_EQ(row(shown(), 0, 0, 134), std::string(135, '.'));
    EXPECT_FALSE(p.Windows[WinStop].Done);

    emu.ShowStop("", -1, 0);
    tick();
    EXPECT_TRUE(p.Windows[WinStop].Done);
    EXPECT_EQ(row(shown(), 0, 0, 134), std::string(135, '.'));
}

TEST_F(EmulatorTest, InversionSwapsDotsAfterABlankColumn)
{
    emu.ShowLine("\x1biI\r", -1);
    tick();
    // Inverted: a lit blank column, then the "I" as a dark column; the CR adds a lit column.
    const std::string r0 = row(shown(), 0, 0, 20);
    // Searches the whole window instead of fixed columns, as the added blank columns take part in
    // the centring.
    EXPECT_NE(r0.find("#.#"), std::string::npos) << r0;
    EXPECT_EQ(p.Windows[WinLine].Background, 1);
}

TEST_F(EmulatorTest, DestinationIsAutoformattedAndDrawnInLineAndDestinationMode)
{
    setGlyph(p, 3, 'A', {0xFF, 0xFF}); // the widest font wins when it fits
    emu.ShowLine("I\r", -1);
    emu.ShowDestination("A", -1, 1);
    // The literal is split because a hex escape takes in every hex digit that follows; "\xB2A"
    // would be one character too large for a char. 0xE3 selects font 3 and 0xB2 spacing 2.
    EXPECT_EQ(p.Windows[WinDestination].Text, std::string("\xE3\xB2" "A\r"));
    tick();
    EXPECT_EQ(row(shown(), 0, 77, 80), ".##."); // 24 + (111 - 2) / 2 = 78
    EXPECT_EQ(row(shown(), 0, 10, 10), "#");
}

// ------------------------------------------------------------ running text

TEST_F(EmulatorTest, RunningTextEntersColumnByColumnAtTheRightEdge)
{
    p.PreviewMode = 2;
    emu.ShowStop("\x1bt\x11" "A\r", -1, 1);
    tick();
    // Row 4 is used because the middle column of "A" is dark there, which makes each single-column
    // step visible.
    EXPECT_EQ(row(shown(), 4, 130, 134), "....#");
    tick();
    EXPECT_EQ(row(shown(), 4, 130, 134), "...#.");
    tick();
    EXPECT_EQ(row(shown(), 4, 130, 134), "..#.#");
    tick(); // the CR starts the blank columns that scroll the text out
    EXPECT_EQ(row(shown(), 4, 130, 134), "..#.#");
    tick();
    EXPECT_EQ(row(shown(), 4, 130, 134), ".#.#.");
    // The last lit column stands at 133 and needs 134 shifts to pass column 0. With fewer ticks
    // the row would not yet be dark, and one more would already start the next run.
    tick(134);
    EXPECT_EQ(row(shown(), 4, 0, 134), std::string(135, '.'));
    tick(); // and starts again
    EXPECT_EQ(row(shown(), 4, 130, 134), "....#");
}

TEST_F(EmulatorTest, RunningTextStaysInsideItsWindow)
{
    p.PreviewMode = 0;
    emu.ShowLine("I\r", -1);
    emu.ShowDestination("\x1bt\x11WWWWWWWWWWWWWWWWWWWWWWWWWW\r", -1, 26);
    // 200 ticks exceed the 111 columns of the destination window, so the head of the text has
    // reached its left edge.
    tick(200);
    // Columns 21 to 23 are the gap between the line window, which ends at 20, and the destination,
    // which starts at 24. A dot here would be spilled running text.
    EXPECT_EQ(row(shown(), 0, 21, 23), "...");
    EXPECT_EQ(row(shown(), 0, 10, 10), "#");
}

// ------------------------------------------------------------ overflow warnings

TEST_F(EmulatorTest, OverflowRaisesTheWindowsWarningAndShowHidesIt)
{
    emu.ShowLine("WWWW\r", -1); // 23 columns in 21
    tick();
    EXPECT_TRUE(emu.warning(WarnLine));
    EXPECT_FALSE(emu.warning(WarnDest));
    emu.ShowLine("WWW\r", -1);
    // The Show call itself clears the warning, before any tick. "WWW" needs 5 * 3 + 2 = 17 columns
    // at spacing 1, so the next tick does not raise it again.
    EXPECT_FALSE(emu.warning(WarnLine));
    tick();
    EXPECT_FALSE(emu.warning(WarnLine));

    p.PreviewMode = 2;
    // 30 * 5 + 29 = 179 columns against the 135 of the stop window.
    emu.ShowStop(std::string(30, 'W') + "\r", -1, 30);
    tick();
    EXPECT_TRUE(emu.warning(WarnStop));
}

// ------------------------------------------------------------ slides

TEST_F(EmulatorTest, SlideUpBringsThePageInFromTheBottomInEightTicks)
{
    p.PreviewMode = 2;
    emu.ShowStop("\x1bt\x12" "A\r", -1, 1);
    tick();
    // one commit: only the bottom row shows the page's top row
    EXPECT_EQ(row(shown(), 7, 66, 68), "###");
    EXPECT_EQ(row(shown(), 6, 66, 68), "...");
    tick();
    EXPECT_EQ(row(shown(), 6, 66, 68), "###");
    EXPECT_EQ(row(shown(), 7, 66, 68), "#.#");
    // With the two ticks above this makes 8, one for each row. SlideUp is then back at 0 and the
    // shown plane must equal the draw plane.
    tick(6);
    EXPECT_EQ(p.Windows[WinStop].SlideUp, 0);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(row(shown(), y, 0, 134), row(p.DrawPixels, y, 0, 134)) << y;
}

TEST_F(EmulatorTest, SlideDownBringsThePageInFromTheTop)
{
    p.PreviewMode = 2;
    emu.ShowStop("\x1bt\x13" "A\r", -1, 1);
    tick();
    EXPECT_EQ(row(shown(), 0, 66, 68), "###"); // the page's bottom row
    EXPECT_EQ(row(shown(), 1, 66, 68), "...");
    tick(7);
    // This counter ends at 8, one for each tick, whereas SlideUp ends at 0.
    EXPECT_EQ(p.Windows[WinStop].SlideDown, 8);
    EXPECT_EQ(row(shown(), 4, 66, 68), "#.#");
}

// ------------------------------------------------------------ demonstration

TEST_F(EmulatorTest, DemonstrationGreysTheRestAndReportsTheEnd)
{
    std::vector<int> done;
    emu.onDemonstrationDone = [&](int kind) { done.push_back(kind); };
    p.Windows[WinLine].Demo = 1;
    // Page 0 is requested, so the text stops at "A" and the "I" of the second line is not reached.
    emu.ShowLine("A\nI\r", 0);
    tick();
    // The line window ends at column 20; from 21 on the dots carry the third plane value, which
    // row() prints as '+'.
    EXPECT_EQ(row(shown(), 0, 19, 22), "..++");
    EXPECT_EQ(row(shown(), 4, 8, 12), ".#.#."); // stops at page 0
    EXPECT_TRUE(p.Windows[WinLine].Done);
    tick(); // delay 1 while demonstrated
    EXPECT_EQ(done, std::vector<int>{WinLine});
}

TEST_F(EmulatorTest, TickIsNotReentrant)
{
    int reentered = 0;
    // The callback runs inside a tick, so calling Timer1Timer here is a nested call. It must
    // return false and render nothing, yet still take the delay from 5 to 4.
    emu.onDemonstrationDone = [&](int) {
        ClockInputs again;
        p.Windows[WinDestination].Delay = 5;
        if (!emu.Timer1Timer(again))
            ++reentered;
        EXPECT_EQ(p.Windows[WinDestination].Delay, 4); // only the delays count down
    };
    p.Windows[WinLine].Demo = 1;
    emu.ShowLine("I\r", -1);
    // The first tick shows the page and the second ends the demonstration, which calls back once.
    tick(2);
    EXPECT_EQ(reentered, 1);
    EXPECT_EQ(p.TimerBusy, 0);
}

// ------------------------------------------------------------ autoformat

TEST_F(EmulatorTest, AutoFormatChoosesTheWidestFontAndSpacingThatFit)
{
    setGlyph(p, 3, 'A', {1, 1, 1, 1, 1, 1}); // widths: font 3: 6, font 2: 5, font 1: 4, font 0: 3
    setGlyph(p, 2, 'A', {1, 1, 1, 1, 1});
    setGlyph(p, 1, 'A', {1, 1, 1, 1});
    // Default font 1 differs from font 0, the fallback when nothing fits, so the expected prefix
    // tells which of the two rules was applied.
    p.DefaultFont = 1;
    p.DefaultSpacing = 1;
    struct Case {
        std::string text;
        int width;
        std::string expected;
    };
    // Fonts are tried from 3 down to 0, and for each one spacing 2 before spacing 1. For "AAA" in
    // 19 columns font 3 needs at least 6 * 3 + 2 = 20, while font 2 with spacing 2 needs 5 * 3 + 4
    // = 19 and is taken. Measured text also gets a closing CR if it lacks one; text that is not
    // measured does not.
    const std::vector<Case> cases = {
        {"", 100, ""},
        {"AAA", 22, "\xE3\xB2" "AAA\r"},         // 6 * 3 + 2 * 2
        {"AAA", 21, "\xE3\xB1" "AAA\r"},         // 6 * 3 + 2
        {"AAA", 19, "\xE2\xB2" "AAA\r"},
        {"AAA\nA", 17, "\xE2\xB1" "AAA\nA\r"},   // widest line counts
        {"AAA", 5, "\xE0\xB1" "AAA\r"},          // nothing fits: font 0, spacing 1
        {"A\rA", 14, "\xE3\xB1" "A\rA\r"},       // CR: no width, one more spacing
        {"\xE1\xB3" "AAA", 5, "\xE1\xB3" "AAA"}, // names both: unchanged
        {"\xE2" "A", 5, "\xB1\xE2" "A"},         // font only: default spacing in front
        {"\x1b" "\x23" "AB", 5, "\xE1\x1b\x23" "AB"}, // spacing only: default font in front
        {"\x1bt\x11" "A", 50, "\xE1\xB1\x1bt\x11" "A"}, // running text is not measured
        {"\x1bs\x20" "A", 50, "\xE1\xB1\x1bs\x20" "A"}, // other escapes end the measuring
        {"\x1bi" "AA", 13, "\xE3\xB1\x1bi" "AA\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(emu.AutoFormat(c.text, c.width), c.expected) << c.text << " / " << c.width;
}

// ------------------------------------------------------------ zone and time

TEST_F(EmulatorTest, TimeTextFromTheBoxAndTheClock)
{
    // The last two digits are the minutes and the rest the hours. A single digit becomes a minute
    // with a leading zero; five digits give an empty text.
    EXPECT_EQ(Emulator::timeTextFromBox(""), "");
    EXPECT_EQ(Emulator::timeTextFromBox("5"), "0:05");
    EXPECT_EQ(Emulator::timeTextFromBox("45"), "0:45");
    EXPECT_EQ(Emulator::timeTextFromBox("945"), "9:45");
    EXPECT_EQ(Emulator::timeTextFromBox("1945"), "19:45");
    EXPECT_EQ(Emulator::timeTextFromBox("19450"), "");

    in.useClock = true;
    in.clockText = "9:05:33";
    // The tick takes over the clock text: seconds are dropped, and the box receives four digits
    // with the hour padded, "9:05" giving "0905".
    tick();
    EXPECT_EQ(emu.timeText(), "9:05");
    EXPECT_EQ(in.timeBox, "0905");
}

TEST_F(EmulatorTest, ZoneTextForEveryTariffDigitSetting)
{
    struct Case {
        uint8_t digits;
        uint8_t fw;
        std::string box;
        std::string expected;
    };
    // 0xF1 reads the box as one number; with firmware 2 the inner zero of "105" is lost too, with
    // firmware 5 it stays. 0x02 and 0x03 split the box into two or three pairs, drop leading zeros
    // and skip pairs that are zero: "010003" gives "1 3".
    const std::vector<Case> cases = {
        {0xF1, 2, "007", "7"},   {0xF1, 2, "105", "15"},  {0xF1, 5, "105", "105"},  {0xF1, 2, "000", "0"},
        {0x02, 2, "0107", "1 7"}, {0x02, 2, "0007", "7"},  {0x02, 2, "1112", "11 12"},
        {0x03, 2, "010203", "1 2 3"}, {0x03, 2, "000203", "2 3"}, {0x03, 2, "010003", "1 3"},
        {0x03, 2, "000003", "3"}, {0xF0, 2, "123", ""},
    };
    for (const Case& c : cases) {
        p.TariffDigits = c.digits;
        p.FwVersion = c.fw;
        EXPECT_EQ(emu.cycleZoneText(c.box), c.expected) << int(c.digits) << " " << c.box;
    }
}

TEST_F(EmulatorTest, ZoneAndTimeWindowText)
{
    p.setSupplementaryText(4, "Z:");
    p.setSupplementaryText(3, "T:");
    in.timeBox = "1230";
    // The zone is passed as an argument below, but the time reaches the emulator only through this
    // tick.
    tick();
    EXPECT_EQ(emu.zoneTimeText("007"), "Z: 7     T: 12:30");
    // Ibis_u switches the time part and Ibis_e the zone part. With both off one blank remains, not
    // an empty text.
    p.setIbis(Ibis_u, false);
    EXPECT_EQ(emu.zoneTimeText("120"), "Z: 120");
    p.setIbis(Ibis_e, false);
    EXPECT_EQ(emu.zoneTimeText("120"), " ");
    p.setIbis(Ibis_u, true);
    EXPECT_EQ(emu.zoneTimeText("120"), "T: 12:30");
}

TEST_F(EmulatorTest, ZoneAndTimeModeRendersEveryTick)
{
    setGlyph(p, 3, '7', {0xFF}); // autoformat picks font 3
    p.setSupplementaryText(4, "A");
    p.setIbis(Ibis_u, false);
    p.PreviewMode = 1;
    in.zoneBox = "7";
    emu.ShowZoneTime(-1);
    tick();
    // In font 3 only the "7" has a glyph, so a lit dot proves that the zone was drawn.
    EXPECT_EQ(row(shown(), 4, 0, 134).find('#') != std::string::npos, true);
    // No new Show call follows: the tick alone must rebuild the text from the changed box.
    in.zoneBox = "";
    tick();
    EXPECT_EQ(p.Windows[WinZoneTime].Text, std::string("\xE3\xB2" "A \r"));
}

// ------------------------------------------------------------ cycle player

TEST_F(EmulatorTest, CyclePlayerBuildsBothHalvesWithSeparators)
{
    p.PanelType = 2;
    p.PreviewMode = 3;
    p.FwVersion = 5;
    p.setSupplementaryText(1, "B");
    p.setSupplementaryText(2, std::string("\x1bz\x20")); // no visible character: no separator
    // These calls only supply the texts. InfoCode 1 makes a half take the line's text and InfoCode
    // 3 the stop's, each behind the half's supplementary text.
    emu.ShowLine("A\r", -1);
    emu.ShowStop("I\r", -1, 1);
    CycleHalf& l = p.cycleHalf(0, 1, 1);
    l.Width = 40;
    l.SupplementaryText = 1;
    l.InfoCode = 1;
    l.Duration = 5;
    CycleHalf& r = p.cycleHalf(0, 2, 1);
    r.Width = 60;
    r.SupplementaryText = 2;
    r.InfoCode = 3;
    p.CurrentCycle = 0;
    p.CurrentStep = 1;
    p.StepCountdown = 1;
    // Marks the step as just entered, so the next tick builds both halves and loads the countdown
    // from the step's duration, here 5.
    p.StepEntered = 1;
    tick();
    const DisplayWindow& w6 = p.Windows[WinCycleLeft];
    const DisplayWindow& w7 = p.Windows[WinCycleRight];
    EXPECT_EQ(w6.Text, "B A\r");
    EXPECT_EQ(w6.CharLimit, 2 + 2); // "B" and its separator, then the line's own limit
    EXPECT_EQ(w6.Left, 0);
    EXPECT_EQ(w6.Right, 39);
    EXPECT_EQ(w7.Text, std::string("\x1bz\x20") + "I\r");
    // The left half starts at column 0, but the right one is aligned to the end of the panel: 135
    // - 60 = 75.
    EXPECT_EQ(w7.Left, 75);
    EXPECT_EQ(w7.Right, 134);
    EXPECT_EQ(p.StepCountdown, 5);
    EXPECT_EQ(row(shown(), 4, 103, 105), ".#."); // 75 + (60 - 1) / 2 = 104
    EXPECT_NE(row(shown(), 0, 0, 39).find("###"), std::string::npos);
}

TEST_F(EmulatorTest, CycleHalfOfAnEmptyLineShowsOnlyTheSupplementaryText)
{
    p.PanelType = 2;
    p.PreviewMode = 3;
    p.FwVersion = 2;
    p.setSupplementaryText(1, "A");
    emu.ShowLine("", -1);
    CycleHalf& l = p.cycleHalf(0, 1, 1);
    l.Width = 21;
    l.SupplementaryText = 1;
    l.InfoCode = 1;
    p.CurrentCycle = 0;
    p.StepEntered = 1;
    tick();
    // The separator stays even though the line adds no text, and a CR is appended so that the half
    // gets placed.
    EXPECT_EQ(p.Windows[WinCycleLeft].Text, "A \r");
    EXPECT_EQ(row(shown(), 4, 8, 12), ".#.#."); // "A" and the blank without a glyph: 3 columns centred
}

TEST_F(EmulatorTest, EmptyCycleShowsADarkPanel)
{
    p.PanelType = 2;
    p.PreviewMode = 3;
    p.CurrentCycle = 3;
    p.CurrentStep = 7;
    p.StepEntered = 1;
    // A dot left over from before; the empty step must wipe it, not merely draw nothing.
    p.ShownPixels[2][50] = 1;
    tick(3);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(row(shown(), y, 0, 134), std::string(135, '.'));
}

TEST_F(EmulatorTest, RunningHalfWithStartEffectOneHoldsTheStep)
{
    p.PanelType = 2;
    p.PreviewMode = 3;
    CycleHalf& l = p.cycleHalf(0, 1, 1);
    l.Width = 20;
    l.SupplementaryText = 1;
    l.InfoCode = 0;
    l.StartEffect = 1;
    // The text names font 0 and spacing 1 itself and needs 4 * 5 + 3 = 23 columns, 3 more than the
    // half has.
    p.setSupplementaryText(1, "\xE0\xB1WWWW");
    p.CurrentCycle = 0;
    p.StepEntered = 1;
    tick(3);
    EXPECT_EQ(p.Windows[WinCycleLeft].Running, 1);
    // After 43 ticks the run is over: Running has dropped to 0 and StepHold stays set.
    tick(40);
    EXPECT_EQ(p.StepHold, 1);
    EXPECT_EQ(p.Windows[WinCycleLeft].Running, 0);
}

TEST_F(EmulatorTest, SelectCycleHalfPrefersTheRightHalf)
{
    p.CurrentCycle = 1;
    p.CurrentStep = 2;
    p.cycleHalf(1, 1, 2).InfoCode = 6;
    p.cycleHalf(1, 2, 2).InfoCode = 2;
    emu.SelectCycleHalf(2);
    EXPECT_EQ(p.CycleHalfSelector, WinCycleRight);
    // Cleared first, so that a 0 after the next call cannot be confused with the earlier
    // selection.
    emu.ClearCycleHalf();
    emu.SelectCycleHalf(3);
    EXPECT_EQ(p.CycleHalfSelector, 0);
    p.cycleHalf(1, 1, 2).InfoCode = 7;
    emu.SelectCycleHalf(3);
    EXPECT_EQ(p.CycleHalfSelector, WinCycleLeft);
}

// ------------------------------------------------------------ geometry

TEST_F(EmulatorTest, ApplyGeometrySetsCellSizeAndWindowColumns)
{
    struct Case {
        uint8_t type;
        bool xC;
        uint8_t line0, line1, dest0;
    };
    // Entries 2 and 3 of a window are its first and last column; with a length of 100 the last one
    // is 99. Type 2 without Ibis_xC keeps the line at 0 to 20 but lets the destination start at 0
    // as well.
    for (const Case& c : {Case{0, false, 0, 0, 0}, Case{1, false, 0, 20, 24}, Case{2, true, 0, 20, 24},
                          Case{2, false, 0, 20, 0}}) {
        p.PanelType = c.type;
        p.PanelLength = 100;
        p.setIbis(Ibis_xC, c.xC);
        emu.ApplyGeometry(800);
        EXPECT_EQ(p.CellSize, 5);
        EXPECT_EQ(p.LineWindow[2], c.line0);
        EXPECT_EQ(p.LineWindow[3], c.line1);
        EXPECT_EQ(p.DestWindow[2], c.dest0);
        EXPECT_EQ(p.DestWindow[3], 99);
        EXPECT_EQ(p.StopWindow[3], 99);
    }
}

TEST_F(EmulatorTest, FirmwareTwoZeroZeroLeavesColumnsAbove110Alone)
{
    p.PreviewMode = 2;
    p.FwVersion = 2;
    p.DrawPixels[0][120] = 1;
    emu.ShowStop(std::string("\x1bs\x10") + std::string(40, 'W') + "\r", -1, 40);
    p.DrawPixels[0][120] = 1; // the Show cleared it; it must survive the placing
    tick();
    // The "W" at columns 108 to 112 is cut after 110, otherwise column 111 would be lit.
    EXPECT_EQ(row(p.DrawPixels, 0, 109, 111), "##.");
    EXPECT_EQ(row(p.DrawPixels, 0, 120, 120), "#");
    p.FwVersion = 3;
    emu.ShowStop(std::string("\x1bs\x10") + std::string(40, 'W') + "\r", -1, 40);
    tick();
    // Column 121 was never set by hand, so it shows that firmware 3 draws past 110.
    EXPECT_EQ(row(p.DrawPixels, 0, 120, 121), "##");
}

// ------------------------------------------------------------ hostile panel code

TEST_F(EmulatorTest, HostileWindowsAndEscapesStayInsideThePlanes)
{
    p.PreviewMode = 2;
    // Bounds far outside the 8 rows and 135 columns of the panel.
    p.StopWindow = {200, 255, 250, 255};
    static const char code[] = "\x1bs\x01\x1bl\x00\x1bp\xFF\x1bz\x00W\x1bt\x11WWW\nW\x0bW\x0c\r";
    // The length is given explicitly because the code contains zero bytes, at which a plain C
    // string would end; the - 1 drops only the terminator.
    emu.ShowStop(std::string(code, sizeof code - 1), -1, 9);
    tick(300);
    // Changes the state between ticks, so these values reach the renderer without passing through
    // a Show call.
    p.Windows[WinStop].FeedColumn = -5;
    p.Windows[WinStop].Position = -3;
    p.Windows[WinStop].SlideUp = 200;
    p.Windows[WinStop].SlideDown = 77;
    tick(20);
    p.PanelLength = 255;
    p.PanelHeight = 200;
    emu.ShowStop("\x1bt\x11" + std::string(300, 'W') + "\r", -1, 300);
    tick(300);
    SUCCEED();
}

// ------------------------------------------------------------ print rendering

TEST_F(EmulatorTest, PrintRendersOneCentredLine)
{
    PrintBuffer buf;
    // The outputs start with values the call must replace: running goes from true to false and end
    // from -1 to the text width 3 + 1 + 2.
    bool continued = false, running = true;
    int end = -1;
    emu.RenderLineForPrint("AB\r", -1, buf, continued, running, end);
    EXPECT_FALSE(continued);
    EXPECT_FALSE(running);
    EXPECT_EQ(end, 6);
    EXPECT_EQ(row(buf, 0, 6, 14), ".###.##..");
    EXPECT_EQ(row(buf, 7, 6, 14), ".###.....");
}

TEST_F(EmulatorTest, PrintContinuesRunningTextOnTheNextLines)
{
    PrintBuffer buf;
    bool continued = false, running = false;
    int end = 0;
    const std::string text = "\x1bt\x11" + std::string(100, 'W') + "\r"; // 100 * 6 - 1 columns
    emu.RenderStopForPrint(text, -1, buf, continued, running, end);
    EXPECT_TRUE(continued);
    EXPECT_TRUE(running);
    EXPECT_EQ(end, 44 * 6 + 5); // 45 characters fit into columns 0-269
    EXPECT_EQ(row(buf, 0, 264, 270), "#####..");
    int lines = 1;
    // 45 characters fit on a line, so 100 take 45 + 45 + 10, three lines. PrintWindows[2] holds
    // the remaining text between the calls, and the limit of 10 ends the loop if continued never
    // clears.
    while (continued && lines < 10) {
        emu.RenderItemForPrint(p.PrintWindows[2], buf, continued, running, end);
        ++lines;
    }
    EXPECT_EQ(lines, 3);
    EXPECT_FALSE(continued);
    EXPECT_EQ(row(buf, 0, 0, 5), "#####.");
}

TEST_F(EmulatorTest, PrintStopsAtTheRequestedLineAndShiftsRows)
{
    PrintBuffer buf;
    bool continued = false, running = false;
    int end = 0;
    emu.RenderLineForPrint("A\nI\r", 1, buf, continued, running, end);
    EXPECT_EQ(row(buf, 4, 9, 11), "#.#");
    // The low digit of 0xC2 is the shift, so the glyph's top row lands on row 2 and its sixth row
    // on row 7.
    emu.RenderLineForPrint("\xC2I\r", -1, buf, continued, running, end); // shifted two rows down
    EXPECT_EQ(row(buf, 1, 10, 10), ".");
    EXPECT_EQ(row(buf, 2, 10, 10), "#");
    EXPECT_EQ(row(buf, 7, 10, 10), "#");
}
