#include "outer/core/preview.h"

#include "support/dotfont.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;
using kezo::test::byteString;
using kezo::test::glyphOf;
using kezo::test::picture;
using Rows = std::vector<std::string>;

namespace {

// A panel of 8 rows x 32 columns: the line field in columns 0-7, the destination in 8-31 (rows 3-7), the stop
// below it (rows 0-2); 3 x 3 glyphs with one column of spacing, pages of 3 ticks.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOuterPanelConfig& c = db->Config;
        c.DisplayType = DisplayLineDestinationStop;
        c.FwVersion = Fw215;
        c.PanelHeight = 8;
        c.PanelLength = 32;
        c.LineWindow = {0, 7, 0, 7};
        c.DestWindow = {3, 7, 8, 31};
        c.StopWindow = {0, 2, 8, 31};
        c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 3};
        db->Fonts.setGlyph(0, 'A', glyphOf({"###", "#.#", "###"}));
        db->Fonts.setGlyph(0, 'B', glyphOf({"#..", "#..", "###"}));
        db->Fonts.setGlyph(0, 'C', glyphOf({"..#", "..#", "###"}));
        db->Fonts.setGlyph(0, 'I', glyphOf({"#", "#", "#"}));
        db->Fonts.setGlyph(1, 'A', glyphOf({"##", "##"}));
        preview = std::make_unique<Preview>(*db);
    }

    TickResult tick(int n = 1)
    {
        TickResult r;
        for (int i = 0; i < n; ++i)
            r = preview->Timer1Timer(db->Config.DisplayType, db->Config.FwVersion);
        return r;
    }
    // The field's window of a plane, top row first.
    Rows window(int kind, const DotPlane* plane = nullptr) const
    {
        const FieldWindow& w = kind == FieldLine ? db->Config.LineWindow
                               : kind == FieldDestination ? db->Config.DestWindow : db->Config.StopWindow;
        return picture(plane ? *plane : preview->DisplayPlane, 28 - w[EdgeTop], 28 - w[EdgeBottom], w[EdgeLeft],
                       w[EdgeRight]);
    }

    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    std::unique_ptr<Preview> preview;
};

const std::string kBlank24(24, '.');

} // namespace

TEST_F(PreviewTest, StartsWithNoFieldAndReadyStates)
{
    EXPECT_EQ(preview->DisplayPlane, DotPlane(kPlaneColumns, render::DotNoField));
    EXPECT_EQ(preview->DestState.Kind, FieldDestination);
    EXPECT_EQ(preview->DestState.Number, -1);
    EXPECT_EQ(preview->DestState.Text, "\r");
    EXPECT_EQ(preview->DestState.Left, 8);
    EXPECT_EQ(preview->StopState.Top, 2);
    const TickResult r = tick();
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.repaint);
    // one CR: each field darkens its window and finishes
    EXPECT_EQ(window(FieldDestination), Rows(5, kBlank24));
    EXPECT_TRUE(preview->LineState.Finished);
    EXPECT_EQ(r.pickers, (std::array<PickerChange, 3>{}));
}

TEST_F(PreviewTest, TwoLinesOfOnePageWithAShiftByteStayAtTheEnd)
{
    preview->ShowDestination("A\n" + byteString({0xC2}) + "B\n\r", -1);
    tick();
    const Rows page = {"..........###...........", "..........#.#...........", "..........#.............",
                       "..........#.............", "..........###..........."};
    EXPECT_EQ(window(FieldDestination), page); // B two rows lower overwrites A's last row
    EXPECT_FALSE(preview->DestState.Finished);
    EXPECT_EQ(preview->DestState.Countdown, 3);
    tick(3);
    EXPECT_TRUE(preview->DestState.Finished);
    EXPECT_EQ(window(FieldDestination), page);

    // the font editor closed: the texts start again and the changed glyph shows
    db->Fonts.setGlyph(0, 'A', glyphOf({"#.#", "#.#", "###"}));
    preview->RestartFields();
    tick();
    EXPECT_FALSE(preview->DestState.Finished);
    EXPECT_EQ(window(FieldDestination)[0], "..........#.#...........");
}

TEST_F(PreviewTest, VerticalTabRepeatsFromTheSecondLineOfThePageEveryInterval)
{
    const std::string text = "A\n" + byteString({0xC2}) + "B\v";
    preview->ShowDestination(text, -1);
    tick();
    EXPECT_EQ(preview->DestState.SecondLine, 3);
    EXPECT_EQ(preview->DestState.Position, 3);
    EXPECT_TRUE(preview->DestState.PassStart);
    // what the next pages draw: only B's rows are rewritten
    render::fillWindow(preview->WorkPlane, preview->DestState.window(), render::DotNoField);
    tick(2);
    EXPECT_EQ(window(FieldDestination, &preview->WorkPlane)[0], std::string(24, '~'));
    tick();
    const Rows w = window(FieldDestination);
    EXPECT_EQ(w[0], std::string(24, '~'));
    EXPECT_EQ(w[2], "..........#.............");
    EXPECT_EQ(w[4], "..........###...........");
    EXPECT_EQ(preview->DestState.Position, 3);
    EXPECT_FALSE(preview->DestState.Finished);

    // a VT before the first LF repeats the text from its start, not from the previous text's second line
    preview->ShowDestination("A\v", -1);
    EXPECT_EQ(preview->DestState.SecondLine, 1);
    tick();
    EXPECT_EQ(preview->DestState.Position, 1);
}

TEST_F(PreviewTest, OverflowNoticeClipsAtTheRightAndCentresWithTheOddColumnRight)
{
    preview->ShowLine("AAA\r", -1); // 11 columns in a window of 8
    TickResult r = tick();
    EXPECT_TRUE(r.notices[0]);
    EXPECT_FALSE(r.notices[1]);
    EXPECT_EQ(preview->LineWidth, 11);
    EXPECT_EQ(window(FieldLine)[0], "###.###.");
    EXPECT_EQ(picture(preview->DisplayPlane, 21, 21, 8, 8), Rows{"."}); // the destination's dark window

    preview->ShowLine("A\r", -1); // the notice goes with a new text
    EXPECT_FALSE(preview->notice(FieldLine));
    r = tick();
    EXPECT_FALSE(r.notices[0]);
    EXPECT_EQ(window(FieldLine)[0], "..###...");
    EXPECT_EQ(window(FieldLine)[5], "........");

    // ESC s: the column counts from the panel's left edge; the notice compares with the window's right edge
    preview->ShowLine(byteString({0x1B, 's', 16 + 6}) + "A\r", -1);
    r = tick();
    EXPECT_TRUE(r.notices[0]);
    EXPECT_EQ(window(FieldLine)[0], "......##");
}

TEST_F(PreviewTest, FirmwareGatesEscOAndEscX)
{
    struct Case {
        uint8_t firmware;
        std::string text;
        Rows top3;
    };
    const std::string a = "          ###           ", ax = "..........###...........";
    const Case cases[] = {
        {Fw215, "A\n\x1bo\r", {"..........###...........", "..........#.#...........", "..........###..........."}},
        {Fw318, "A\n\x1bo\r", {kBlank24, kBlank24, kBlank24}},
        {Fw308, "A\n\x1bo\r", {kBlank24, kBlank24, kBlank24}},
        {Fw215, "A\f\x1bxB\r", {"..........#.............", "..........#.............", "..........###..........."}},
        {Fw318, "A\f\x1bxB\r", {"..........###...........", "..........#.#...........", "..........###..........."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.firmware));
        SCOPED_TRACE(::testing::PrintToString(c.text));
        db->Config.FwVersion = c.firmware;
        preview->ShowDestination(c.text, -1);
        tick();
        const Rows w = window(FieldDestination);
        EXPECT_EQ(Rows(w.begin(), w.begin() + 3), c.top3);
    }
    (void)a;
    (void)ax;
}

TEST_F(PreviewTest, WindowEscapesOfTheTable)
{
    struct Case {
        std::string text;
        Rows expected; // work plane, panel rows 7-3 (the destination's), columns 0-31
    };
    const std::string line8 = "........", blank = line8 + kBlank24;
    const Case cases[] = {
        // ESC i inverts the window in the work plane
        {"A\n\x1bi\r",
         {line8 + "##########...###########", line8 + "##########.#.###########", line8 + "##########...###########",
          line8 + std::string(24, '#'), line8 + std::string(24, '#')}},
        // ESC n: the top row becomes the bottom row
        {"B\n\x1bn\r", {line8 + "..........#.............", line8 + "..........###...........", blank, blank,
                        line8 + "..........#............."}},
        // ESC r: the left column becomes the right one
        {"B\n\x1br\r", {line8 + ".........#..............", line8 + ".........#..............",
                        line8 + ".........###............", blank, blank}},
        // a narrower window (ESC l, p: value - 16); ESC c goes back to the configured one
        {byteString({0x1B, 'l', 16 + 20, 0x1B, 'p', 16 + 24}) + "I\n" + byteString({0x1B, 'c'}) + "\r",
         {line8 + "..............#.........", line8 + "..............#.........", line8 + "..............#.........",
          blank, blank}},
        // escape values below 16 count as 0, never as a wrapped byte
        {byteString({0x1B, 'l', 3, 0x1B, 'p', 16 + 25}) + "I\r",
         {std::string(12, '.') + "#" + std::string(19, '.'), std::string(12, '.') + "#" + std::string(19, '.'),
          std::string(12, '.') + "#" + std::string(19, '.'), blank, blank}},
        // a window whose right lies left of its left draws nothing
        {byteString({0x1B, 'p', 16 + 2}) + "A\r", {blank, blank, blank, blank, blank}},
        // a window whose top lies below its bottom draws nothing
        {byteString({0x1B, 'd', 16 + 6, 0x1B, 'h', 16 + 5}) + "A\r", {blank, blank, blank, blank, blank}},
        // font, spacing and shift escapes
        {"\x1bQA\x1b\x23" "A\x1b\x32" "A\r",
         {line8 + "......##...##...........", line8 + "......##...##...........", line8 + "................##......",
          line8 + "................##......", blank}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        preview->ShowLine("\r", -1);
        preview->ShowDestination(c.text, -1);
        tick();
        EXPECT_EQ(picture(preview->WorkPlane, 21, 25, 0, 31), c.expected);
    }
}

TEST_F(PreviewTest, EmptyTextDarkensAndFinishesAtOnce)
{
    preview->ShowDestination("A\r", -1);
    tick();
    for (const std::string& empty : {std::string(), std::string("\r")}) {
        preview->ShowDestination(empty, -1);
        const TickResult r = tick();
        EXPECT_EQ(window(FieldDestination), Rows(5, kBlank24));
        EXPECT_TRUE(preview->DestState.Finished);
        EXPECT_TRUE(preview->DestState.Ready);
        EXPECT_FALSE(r.notices[1]);
    }
}

TEST_F(PreviewTest, DisplayTypesChooseTheFieldsThatRender)
{
    db->Config.DisplayType = DisplayDestinationStop;
    preview->ShowLine("A\r", -1);
    preview->ShowDestination("A\r", -1);
    preview->ShowStop("A\r", -1);
    tick(5);
    EXPECT_EQ(window(FieldLine)[0], "~~~~~~~~");
    EXPECT_TRUE(preview->DestState.Finished);
    EXPECT_TRUE(preview->StopState.Finished);
    // a new destination restarts the stop with its own text
    preview->ShowDestination("B\r", -1);
    EXPECT_FALSE(preview->StopState.Finished);
    EXPECT_EQ(preview->StopState.Text, "A\r");
    EXPECT_EQ(preview->StopState.LastLine, 0);
    EXPECT_EQ(window(FieldStop)[0], kBlank24);

    db->Config.DisplayType = DisplayLine;
    preview->ClearPixels();
    preview->ShowDestination("A\r", -1);
    preview->ShowStop("W\r", -1); // a panel without a stop field ignores it
    preview->ShowLine("A\r", -1);
    EXPECT_EQ(preview->StopState.Text, "A\r");
    tick(5);
    EXPECT_EQ(window(FieldLine)[0], "..###...");
    EXPECT_FALSE(preview->DestState.Finished);
    EXPECT_EQ(window(FieldDestination)[0], std::string(24, '~'));
}

TEST_F(PreviewTest, EscZSetsTheIntervalWithAtLeastOneTick)
{
    for (const auto& [value, interval] : std::vector<std::pair<int, int>>{{16, 1}, {5, 1}, {17, 1}, {0, 1}, {20, 4}}) {
        SCOPED_TRACE(value);
        preview->ShowDestination(byteString({0x1B, 'z', value}) + "A\nA\nA\r", -1);
        tick();
        EXPECT_EQ(preview->DestState.Interval, interval);
        EXPECT_EQ(preview->DestState.Countdown, interval);
        EXPECT_EQ(preview->DestState.Position, 8);
        tick(interval - 1);
        EXPECT_FALSE(preview->DestState.Finished);
        tick();
        EXPECT_TRUE(preview->DestState.Finished) << "the second page followed after the interval";
    }
}

TEST_F(PreviewTest, EscBHoldsTheOtherFieldsUntilItsTextIsReplaced)
{
    preview->ShowDestination("A\r", -1);
    preview->ShowStop("A\r", -1);
    tick();
    preview->ShowLine("\x1b" "bI\r", -1);
    TickResult r = tick();
    EXPECT_TRUE(preview->LineState.Exclusive);
    EXPECT_TRUE(preview->DestState.Suspended);
    EXPECT_TRUE(preview->StopState.Suspended);
    EXPECT_EQ(r.pickers, (std::array<PickerChange, 3>{PickerChange::None, PickerChange::Disabled, PickerChange::Disabled}));
    EXPECT_TRUE(r.updatePickers);

    // a new destination text waits; the window keeps its last dots
    const Rows before = window(FieldDestination);
    preview->ShowDestination("B\r", -1);
    tick(4);
    EXPECT_EQ(window(FieldDestination), before);
    EXPECT_FALSE(preview->DestState.Finished);

    // the line's next text releases them at its CR
    preview->ShowLine("I\r", -1);
    r = tick();
    EXPECT_FALSE(preview->DestState.Suspended);
    EXPECT_FALSE(preview->StopState.Suspended);
    EXPECT_EQ(r.pickers, (std::array<PickerChange, 3>{PickerChange::None, PickerChange::Enabled, PickerChange::Enabled}));
    tick();
    EXPECT_EQ(window(FieldDestination)[0], "..........#.............");
}

TEST_F(PreviewTest, EscWHoldsTheStopFieldUntilTheDestinationChanges)
{
    db->Config.DisplayType = DisplayDestinationStop;
    preview->ShowDestination("\x1bwA\r", -1);
    TickResult r = tick();
    EXPECT_TRUE(preview->DestState.HoldsStop);
    EXPECT_TRUE(preview->StopState.Suspended);
    EXPECT_EQ(r.pickers, (std::array<PickerChange, 3>{PickerChange::None, PickerChange::None, PickerChange::Disabled}));
    preview->ShowStop("A\r", -1);
    tick(4);
    EXPECT_EQ(window(FieldStop)[0], kBlank24);

    preview->ShowDestination("B\r", -1);
    r = tick();
    EXPECT_FALSE(preview->StopState.Suspended);
    EXPECT_EQ(r.pickers[2], PickerChange::Enabled);
    tick();
    EXPECT_EQ(window(FieldStop)[0], "..........###...........");
}

TEST_F(PreviewTest, EditorViewStopsAtTheLastLineAndMarksTheRestOfThePanel)
{
    const std::string text = "A\n" + byteString({0xC2}) + "B\n" + byteString({0xC4}) + "C\v\r";
    struct Case {
        int lastLine;
        bool finished;
        Rows expected;
    };
    const Case cases[] = {
        {0, true, {"..........###...........", "..........#.#...........", "..........###...........", kBlank24, kBlank24}},
        {1, false, {"..........###...........", "..........#.#...........", "..........#.............", kBlank24 , "..........###..........."}},
        // -1: every LF goes on and VT is no page end
        {-1, true, {"..........###...........", "..........#.#...........", "..........#.#...........", kBlank24, "............#..........."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastLine);
        preview->ClearPixels();
        preview->DestState.EditorView = true;
        preview->ShowDestination(text, c.lastLine);
        tick();
        EXPECT_EQ(preview->DestState.Finished, c.finished);
        EXPECT_TRUE(preview->DestState.Ready);
        EXPECT_EQ(preview->DestState.Countdown, 1);
        const Rows w = window(FieldDestination);
        EXPECT_EQ(w[0], c.expected[0]);
        EXPECT_EQ(w[1], c.expected[1]);
        // everything else of the panel is no field, in both planes
        EXPECT_EQ(window(FieldLine)[0], "~~~~~~~~");
        EXPECT_EQ(window(FieldStop, &preview->WorkPlane)[0], std::string(24, '~'));
        // the other fields wait while an editor shows this one
        EXPECT_FALSE(preview->LineState.Finished);
    }
}

TEST_F(PreviewTest, PrintRendersOnePageLikeThePreviewAndLeavesItAlone)
{
    const std::string text = "A\n" + byteString({0xC2}) + "B\n" + byteString({0xC4}) + "C\r";
    preview->ShowDestination(text, -1);
    tick();
    const TFieldState destBefore = preview->DestState;
    const DotPlane displayBefore = preview->DisplayPlane;

    DotPlane buffer(kPlaneColumns, 7);
    preview->RenderDestinationForPrint(text, 1, buffer);
    EXPECT_EQ(window(FieldDestination, &buffer), window(FieldDestination));
    EXPECT_EQ(kezo::test::litCount(buffer), 10);
    EXPECT_EQ(buffer.at(0, 0), render::DotDark); // the whole buffer is dark outside the window
    EXPECT_EQ(preview->DestState.Position, destBefore.Position);
    EXPECT_EQ(preview->DestState.Countdown, destBefore.Countdown);
    EXPECT_EQ(preview->DisplayPlane, displayBefore);

    // last line 0 ends at the first LF; VT and CR end the rendering with the line placed
    preview->RenderDestinationForPrint(text, 0, buffer);
    EXPECT_EQ(kezo::test::litCount(buffer), 8);
    preview->RenderDestinationForPrint("A\vB\r", -1, buffer);
    EXPECT_EQ(kezo::test::litCount(buffer), 8);
    EXPECT_FALSE(preview->PrintDestState.Finished);
    preview->RenderLineForPrint("AAA\r", -1, buffer); // printing shows no notice
    EXPECT_FALSE(preview->notice(FieldLine));
    EXPECT_EQ(window(FieldLine, &buffer)[0], "###.###.");

    // ESC o, ESC x always act in print; ESC b and ESC w hold nothing
    db->Config.FwVersion = Fw215;
    preview->RenderStopForPrint("A\n\x1bo\x1b" "b\x1bw\r", -1, buffer);
    EXPECT_EQ(kezo::test::litCount(buffer), 0);
    EXPECT_FALSE(preview->LineState.Suspended);
    EXPECT_FALSE(preview->StopState.Suspended);
    preview->RenderStopForPrint("A\f\x1bxB\r", -1, buffer);
    EXPECT_EQ(window(FieldStop, &buffer)[1], "..........#.#...........");
}

TEST_F(PreviewTest, ShowAtTakesNumberAndTextFromTheLists)
{
    db->CILE.insert("0012", "A\r");
    db->CILE.insert("XXXX", "B\r");
    db->LINKY.insert("0007", "I\r");
    preview->ShowDestinationAt(1);
    EXPECT_EQ(preview->DestState.Number, 1000);
    EXPECT_EQ(preview->DestState.Text, "B\r");
    db->Config.set(OuterCommand::zC, true);
    preview->ShowDestinationAt(1);
    EXPECT_EQ(preview->DestState.Number, 10000);
    preview->ShowDestinationAt(0);
    EXPECT_EQ(preview->DestState.Number, 12);
    preview->ShowLineAt(0);
    EXPECT_EQ(preview->LineState.Number, 7);
    preview->ShowLineAt(5);
    EXPECT_EQ(preview->LineState.Number, -1);
    EXPECT_EQ(preview->LineState.Text, "");
    tick();
    EXPECT_TRUE(preview->LineState.Finished);
}

TEST_F(PreviewTest, TickNeverRunsInsideItselfAndRepaintsOnRequest)
{
    preview->ShowDestination("A\r", -1);
    tick();
    preview->ShowDestination("B\r", -1);
    preview->TimerBusy = true;
    preview->RequestRepaint(); // the grid's painting during a tick requests nothing
    EXPECT_FALSE(preview->RepaintRequest);
    const TickResult r = tick();
    EXPECT_FALSE(r.ran);
    EXPECT_FALSE(r.repaint);
    EXPECT_EQ(window(FieldDestination)[0], "..........###...........");
    preview->TimerBusy = false;
    preview->RequestRepaint();
    EXPECT_TRUE(tick().repaint);
    EXPECT_FALSE(tick().repaint); // nothing rendered, nothing requested
    EXPECT_FALSE(preview->TimerBusy);

    preview->ClearDestinationField();
    EXPECT_EQ(window(FieldDestination), Rows(5, kBlank24));
}

TEST_F(PreviewTest, OversizedConfigurationIsClampedWhereItIsUsed)
{
    TOuterPanelConfig& c = db->Config;
    c.PanelHeight = 200;
    c.PanelLength = 4000;
    c.DestWindow = {0, 250, 200, 255};
    c.LineWindow = {9, 4, 0, 7}; // top below bottom: draws nothing
    c.DestPreset = TFieldPreset{99, 255, 255, 0};
    preview->ClearPixels();
    preview->ShowLine("A\r", -1);
    preview->ShowDestination(byteString({0x1B, 's', 255, 0x1B, 'h', 255}) + "AAAAAAAAAAAAAAA\f\x1bi\x1bn\x1br\r", -1);
    preview->DestState.EditorView = true;
    tick(3);
    preview->DestState.EditorView = false;
    tick(3);
    EXPECT_EQ(preview->panelHeight(), 29);
    EXPECT_EQ(preview->panelLength(), 256);
    EXPECT_EQ(preview->DisplayPlane.at(22, 0), render::DotNoField); // the reversed line window drew nothing
    EXPECT_EQ(preview->DisplayPlane.at(0, 199), render::DotNoField);
    EXPECT_EQ(preview->DisplayPlane.at(0, 255), render::DotLit); // inverted by the destination's ESC i
}
