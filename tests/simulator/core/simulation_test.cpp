// KEZ's panel simulation driven tick by tick: polling the value boxes, the line, destination and stop look-ups,
// the markers, the hint and the paging timer's painting.
#include "simulator/core/simulation.h"

#include "support/dotfont.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::kez;
using kezo::test::glyphOf;

namespace {

// Drives PanelSimulation by hand, with no real timer, over a small panel whose only glyph is a
// one-column "I". A test turns on the commands the panel listens to, adds records and polls a box
// value; Timer2Timer then looks up the text and sets the field, and Timer1Timer plays it into the
// dots and paints them. Commands and records have to be in place before the poll, as the look-up
// happens there. The parameter table covers the line look-up, the single tests the rest.
class SimulationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOuterPanelConfig& c = db->Config;
        c.DisplayType = DisplayLineDestinationStop;
        // Rows come first, then columns, both ends included: the windows share rows 0 to 7 and
        // take columns 0 to 19, 20 to 99 and 100 to 159.
        c.LineWindow = {0, 7, 0, 19};
        c.DestWindow = {0, 7, 20, 99};
        c.StopWindow = {0, 7, 100, 159};
        c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 3};
        db->Fonts.setGlyph(0, 'I', glyphOf({"#", "#", "#", "#", "#", "#", "#"}));
        sim = std::make_unique<PanelSimulation>(*db);
        // The simulation sees later changes to db, but a new DisplayType reaches the fields'
        // Disabled flags only through ApplyDisplayType or ConfigurationChanged.
        sim->ApplyDisplayType();
    }

    void listen(std::initializer_list<OuterCommand> commands)
    {
        for (OuterCommand c : commands)
            db->Config.set(c, true);
    }
    // The other boxes keep their values from earlier polls, so one test can build up a line, a
    // destination and a stop.
    void poll(IbisBox box, int value)
    {
        boxes.upDown(box, value);
        sim->Timer2Timer(boxes);
    }

    // Declared before sim and so destroyed after it, because the simulation works on this
    // database.
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>(3, 5, 8, 224);
    std::unique_ptr<PanelSimulation> sim;
    IbisValues boxes;
};

struct LineCase {
    const char* name;
    bool l, lA;
    const char* format2; // format string 2 (with the set's name), null: none
    bool record34;       // LINKY holds 0034
    IbisBox box;
    int value;
    std::string text;
    int itemNumber;
    int index;
};

// The thousands digit of an lA value picks the format string, and the mask picks the digits, which
// are shown as a number. For 2034, string 2 with mask 0111 drops the 2 and keeps 034, giving
// "L34/"; mask 011 keeps only 03, giving "L3"; no mask gives "L0". Without a string for that
// digit, the last three digits are looked up in LINKY. The literals are split after \xff because
// the hex escape would take in the digits that follow.
const LineCase kLineCases[] = {
    {"LFound", true, false, nullptr, true, BoxL, 34, "T\r", 34, 0},
    {"LAbsentShowsTheDigits", true, false, nullptr, false, BoxL, 13, "13\r", 13, -1},
    {"LZeroShowsNothing", true, false, nullptr, true, BoxL, 0, "\r", 0, -1},
    {"LaRecordOfTheLastThreeDigits", false, true, nullptr, true, BoxLA, 2034, "T\r", 34, 0},
    {"LaDigitsWithoutARecord", false, true, nullptr, false, BoxLA, 2034, "34\r", 34, -1},
    {"LaBelowOneThousandIsTheNumber", false, true, "L\xff" "0111/", true, BoxLA, 34, "34\r", 34, -1},
    {"LaFormatString", false, true, "L\xff" "0111/", true, BoxLA, 2034, "L34/\r", 2034, -1},
    {"LaFormatStringWithoutItsMask", false, true, "L\xff", true, BoxLA, 2034, "L0\r", 2034, -1},
    {"LaFormatStringWithAShortMask", false, true, "L\xff" "011", true, BoxLA, 2034, "L3\r", 2034, -1},
    {"LaOtherThousandHasNoFormatString", false, true, "L\xff" "0111/", true, BoxLA, 3034, "T\r", 34, 0},
    {"LookUpOfLDecides", true, true, "L\xff" "0111/", false, BoxLA, 2034, "34\r", 2034, -1},
};

class ShowLineTest : public SimulationTest, public ::testing::WithParamInterface<LineCase> {};

} // namespace

TEST_P(ShowLineTest, LineTextOfAValue)
{
    const LineCase& c = GetParam();
    db->Config.set(OuterCommand::l, c.l);
    db->Config.set(OuterCommand::lA, c.lA);
    if (c.format2) {
        db->FormatStrings.Name = "linky.aL";
        db->FormatStrings.Strings[2] = c.format2;
    }
    if (c.record34)
        db->LINKY.insert("0034", "T\r");
    poll(c.box, c.value);
    EXPECT_EQ(sim->LineField.Text, c.text);
    EXPECT_EQ(sim->LineField.ItemNumber, c.itemNumber);
    EXPECT_EQ(sim->LineIndex, c.index);
    // LastLine keeps the polled value even where ItemNumber is shortened: 2034 against 34.
    EXPECT_EQ(sim->LastLine, c.value);
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ShowLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulationTest, FoundLineIsPlayedAtTheNextTick)
{
    listen({OuterCommand::l});
    db->LINKY.insert("0012", "I\r");
    poll(BoxL, 12);
    int painted = 0;
    // The poll only set the text; its dots appear in this tick, which returns true because it
    // painted.
    EXPECT_TRUE(sim->Timer1Timer([&](const DotBuffer& dots) {
        ++painted;
        EXPECT_EQ(dots.at(21, 9), render::DotLit);
    }));
    EXPECT_EQ(painted, 1);
    EXPECT_FALSE(sim->Timer1Timer([&](const DotBuffer&) { ++painted; })) << "nothing due, nothing painted";
    sim->RequestRepaint();
    EXPECT_TRUE(sim->Timer1Timer([&](const DotBuffer&) { ++painted; })) << "an uncovered grid is painted";
    EXPECT_EQ(painted, 2);
    sim->Painting = true;
    sim->RequestRepaint();
    EXPECT_FALSE(sim->RepaintDots) << "no request while painting";
    EXPECT_FALSE(sim->Timer1Timer()) << "a tick during painting only counts down";
}

TEST_F(SimulationTest, TypingFreezesTheValues)
{
    listen({OuterCommand::l});
    poll(BoxL, 5);
    EXPECT_EQ(sim->LineField.Text, "5\r");
    boxes.Typing = true;
    // The box already holds 7, but LineValue stays 5 until a poll finds Typing off.
    poll(BoxL, 7);
    EXPECT_EQ(sim->LineValue, 5);
    EXPECT_EQ(sim->LineField.Text, "5\r");
    boxes.Typing = false;
    sim->Timer2Timer(boxes);
    EXPECT_EQ(sim->LineField.Text, "7\r");
    // the same value is shown once, unless the shown values were reset
    sim->LineField.Text = "x";
    sim->Timer2Timer(boxes);
    EXPECT_EQ(sim->LineField.Text, "x");
    // ClearDots empties the text and forgets the shown value, so the unchanged 7 is shown again at
    // the next poll.
    sim->ClearDots();
    EXPECT_EQ(sim->LineField.Text, "\r");
    sim->Timer2Timer(boxes);
    EXPECT_EQ(sim->LineField.Text, "7\r");
}

TEST_F(SimulationTest, MissingDestinationShowsTheMarkerAndKeepsTheOldText)
{
    listen({OuterCommand::zC, OuterCommand::zD});
    db->CILE.insert("0007", "I\r");
    poll(BoxZC, 7);
    EXPECT_EQ(sim->DestinationField.Text, "I\r");
    EXPECT_EQ(sim->DestinationIndex, 0);
    poll(BoxZC, 123);
    EXPECT_EQ(sim->DestinationField.Text, "I\r");
    EXPECT_EQ(sim->DestinationIndex, -1);
    EXPECT_EQ(sim->NeniC.Caption, "zC0123");
    EXPECT_FALSE(sim->NeniC.Visible) << "a panel without image shows no marker";

    db->FileName = "/data/panel.hex";
    sim->GridTop = 10;
    sim->GridHeight = 90;
    sim->MarkerHeight = 15;
    poll(BoxZC, 124);
    EXPECT_TRUE(sim->NeniC.Visible);
    // A single marker is centred in the grid: 10 + 75 / 2 = 47 in whole numbers.
    EXPECT_EQ(sim->NeniC.Top, 10 + (90 - 15) / 2);
    poll(BoxZD, 55);
    EXPECT_EQ(sim->NeniZ.Caption, "zD0055");
    // Two markers leave 90 - 2 * 15 = 60 free, so the gaps are 20: the first top is 10 + 20 = 30,
    // the second 30 + 15 + 20 = 65.
    EXPECT_EQ(sim->NeniC.Top, 30) << "a third of the free height apart";
    EXPECT_EQ(sim->NeniZ.Top, 65);
    poll(BoxZC, 7);
    EXPECT_FALSE(sim->NeniC.Visible);
    EXPECT_EQ(sim->NeniZ.Top, 47);
}

TEST_F(SimulationTest, ThreeDigitDestinationCaption)
{
    listen({OuterCommand::z});
    db->FileName = "p.hex";
    poll(BoxZ, 12);
    EXPECT_EQ(sim->NeniC.Caption, "z012");
    EXPECT_TRUE(sim->NeniC.Visible);
}

TEST_F(SimulationTest, NewDestinationRestartsTheStop)
{
    db->Config.DisplayType = DisplayDestinationStop;
    sim->ApplyDisplayType();
    listen({OuterCommand::z, OuterCommand::zD});
    db->CILE.insert("0001", "I\r");
    db->CILE.insert("0002", "I\r");
    db->ZASTAVKY.insert("0009", "I\nI\r");
    poll(BoxZD, 9);
    // Eight ticks are enough to play this stop text to its end, so the restart below can be told
    // from a text still running.
    for (int k = 0; k < 8; ++k)
        sim->Timer1Timer();
    EXPECT_TRUE(sim->StopField.Finished);
    poll(BoxZ, 2);
    EXPECT_FALSE(sim->StopField.Finished);
    EXPECT_EQ(sim->StopField.Pos, 1);
    EXPECT_EQ(sim->StopField.TargetPage, 0);
    EXPECT_EQ(sim->StopField.Text, "I\nI\r");
    EXPECT_TRUE(sim->LineField.Disabled) << "type 3 has no line field";
}

TEST_F(SimulationTest, StopFieldOnlyInItsDisplayTypes)
{
    db->Config.DisplayType = DisplayLineDestination;
    sim->ApplyDisplayType();
    EXPECT_TRUE(sim->StopField.Disabled);
    // A disabled field takes no text and keeps the bare "\r".
    sim->SetStop("I\r", -1);
    EXPECT_EQ(sim->StopField.Text, "\r");
    db->Config.DisplayType = 7;
    sim->ApplyDisplayType();
    EXPECT_TRUE(sim->StopField.Disabled) << "an unknown type leaves the flags";
}

TEST_F(SimulationTest, ConfigurationChangeStartsTheFieldsAgain)
{
    sim->SetLine("I\r", -1);
    sim->Timer1Timer();
    sim->LastLine = 5;
    db->Config.DisplayType = DisplayDestination;
    sim->ConfigurationChanged();
    EXPECT_TRUE(sim->LineField.Disabled);
    EXPECT_FALSE(sim->DestinationField.Disabled);
    EXPECT_EQ(sim->LineField.Text, "\r");
    EXPECT_EQ(sim->LastLine, -1);
    EXPECT_EQ(kezo::test::litCount(sim->ScreenDots), 0);
}

TEST_F(SimulationTest, HintNamesTheImageAndItsCommands)
{
    EXPECT_EQ(sim->BuildHint(), "");
    db->FileName = "/data/p.hex";
    // The commands are turned on out of order: the hint has its own order and leaves out aSL.
    listen({OuterCommand::aA, OuterCommand::zD, OuterCommand::l, OuterCommand::zC, OuterCommand::aSL});
    EXPECT_EQ(sim->BuildHint(), "/data/p.hex\rl,zC,zD,aA");
}
