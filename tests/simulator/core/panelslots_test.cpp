/*
 * Exercises a set of simulated panels kept in numbered slots, together with small helpers for IBIS
 * boxes, input checks, messages and window placement. The slot tests drive a PanelSet through a
 * fake frame that records what happens to it and an asker that plays back scripted replies and
 * keeps the questions put, so no real window or dialog is needed. Loading and exit begin in one
 * call and go on in tick(), which the tests call by hand in place of the timer. Replies have to be
 * scripted before the call that asks.
 */
#include "fakeframe.h"
#include "simulator/core/ibisboxes.h"
#include "simulator/core/panelsetfile.h"
#include "simulator/core/strings.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace kezo;
using namespace kezo::kez;
using kezo::kez::test::FakeFrame;
using kezo::kez::test::FakePanel;

namespace {

class SlotTable : public ::testing::Test {
protected:
    // The set is built from the frame and the asker, so both are declared before it; the frame's
    // way back to the set can be filled in only here, once the set exists.
    SlotTable() { frame.set = &set; }
    // The Yes answers a question that a free address does not put, so it can stay in the queue.
    // Tests that script replies afterwards therefore assign asker.replies as a whole instead of
    // appending. A failed ASSERT in here leaves just this helper, and the calling test goes on.
    void create(int address, int fw = 1, int h = 16, int l = 112)
    {
        asker.replies.push_back(Reply::Yes);
        ASSERT_TRUE(set.createPanel({address, fw, h, l}));
    }

    kezo::test::ScriptedAsker asker;
    FakeFrame frame;
    PanelSet set{frame, asker};
};

// The part that the questions about unsaved panels share. A list of addresses such as "[1], [C]"
// goes before it and a closing sentence after it, each parted from it by \r.
const std::string kChanged = "Data v panelu/panelech byla změněna.";

} // namespace

TEST_F(SlotTable, MenuStatesWithNoneOneAndALoadingSet)
{
    VuzMenuState m = set.menuState();
    EXPECT_TRUE(m.nacist && m.vytvorit);
    EXPECT_FALSE(m.ulozitJako || m.tisk || m.odstranit);
    EXPECT_EQ(std::count(m.removeVisible.begin(), m.removeVisible.end(), true), 0);

    create(10);
    m = set.menuState();
    EXPECT_TRUE(m.nacist && m.vytvorit && m.ulozitJako && m.tisk && m.odstranit);
    for (int n = 0; n < kSlotCount; ++n)
        EXPECT_EQ(m.removeVisible[size_t(n)], n == 10) << n;
    EXPECT_EQ(addressChar(10), 'A');

    // Set by hand to reach this state without a file or ticks. The panel at 10 still exists, so
    // the items go off because of the flag alone.
    set.Loading = true;
    m = set.menuState();
    EXPECT_FALSE(m.nacist || m.vytvorit || m.ulozitJako || m.tisk || m.odstranit);
}

TEST_F(SlotTable, CreateTakesTheRequestAndMarksTheSetChanged)
{
    // Address, firmware, height and length all differ here, so values swapped on the way into the
    // slot would show.
    create(3, 4, 28, 224);
    const TPanelSlot& s = set.slot(3);
    EXPECT_EQ(s.Kind, SlotPanel);
    EXPECT_EQ(s.FwVersion, 4);
    EXPECT_EQ(s.PanelHeight, 28);
    EXPECT_EQ(s.PanelLength, 224);
    EXPECT_EQ(s.Top, s.Panel->top());
    EXPECT_EQ(set.CreatingSlot, 3);
    EXPECT_TRUE(set.SetModified);
    EXPECT_TRUE(asker.texts.empty()) << "a free address asks nothing";
    EXPECT_FALSE(set.createPanel({16, 1, 8, 8})) << "no slot 16";
    EXPECT_FALSE(set.createPanel({1, 1, 0, 8})) << "zero height never reaches the table";
}

TEST_F(SlotTable, RedefinitionAsks500AndKeepsTheOldPlace)
{
    create(5);
    // The request passed to createPanel carries no position, so the new panel can get 200 and 300
    // only from the panel it replaces.
    frame.panel(5)->moveTo(200, 300);
    asker.replies = {Reply::No};
    EXPECT_FALSE(set.createPanel({5, 2, 8, 64}));
    EXPECT_EQ(asker.texts.back(), "Panel [5] již existuje.\rPředefinovat ho?");
    EXPECT_EQ(set.slot(5).PanelHeight, 16) << "No leaves the old panel";

    asker.replies = {Reply::Yes};
    // The first creation has already set the flag; without this reset the last check would pass
    // whatever the redefinition did.
    set.SetModified = false;
    ASSERT_TRUE(set.createPanel({5, 2, 8, 64}));
    EXPECT_EQ(frame.destroyed, 1);
    EXPECT_EQ(set.slot(5).PanelHeight, 8);
    EXPECT_EQ(set.slot(5).Top, 200);
    EXPECT_EQ(set.slot(5).Left, 300);
    EXPECT_TRUE(set.SetModified);
}

TEST_F(SlotTable, UnsavedPanelIsNeverDestroyedSilently)
{
    create(1);
    create(12);
    frame.panel(1)->isModified = true;
    frame.panel(12)->isModified = true;
    struct Case {
        const char* what;
        std::function<bool()> run;
        std::string question;
    };
    const std::vector<Case> cases{
        {"redefinition", [&] { return set.createPanel({12, 1, 8, 8}); }, "[C]\r" + kChanged + "\rPokračovat?"},
        {"removal of one", [&] { return set.removePanel(1); }, "[1]\r" + kChanged + "\rPokračovat?"},
        {"removal of all", [&] { return set.removeAll(); }, "[1], [C]\r" + kChanged + "\rPokračovat?"},
    };
    // Yes to the action itself, then No to losing the unsaved data. A refused call must leave both
    // panels alone, which is also what lets the cases run one after another on the same set.
    for (const Case& c : cases) {
        asker.texts.clear();
        asker.replies = {Reply::Yes, Reply::No};
        EXPECT_FALSE(c.run()) << c.what;
        ASSERT_EQ(asker.texts.size(), 2u) << c.what;
        EXPECT_EQ(asker.texts[1], c.question) << c.what;
        EXPECT_EQ(set.panelCount(), 2) << c.what;
        EXPECT_EQ(frame.destroyed, 0) << c.what;
    }
    asker.replies = {Reply::Yes, Reply::Yes};
    EXPECT_TRUE(set.removeAll());
    EXPECT_EQ(set.panelCount(), 0);
    EXPECT_EQ(frame.destroyed, 2);
}

TEST_F(SlotTable, RemovalMarksTheSetChangedRemoveAllClearsIt)
{
    create(0);
    create(7);
    set.SetModified = false;
    // One reply is scripted, for the refused removal. The removals expected to succeed below
    // depend on what the asker answers once its script is used up.
    asker.replies = {Reply::No};
    EXPECT_FALSE(set.removePanel(7));
    EXPECT_EQ(asker.texts.back(), "Skutečně odstranit panel [7]?");
    EXPECT_FALSE(set.SetModified);
    const int updates = frame.ibisUpdates;
    EXPECT_TRUE(set.removePanel(7));
    EXPECT_TRUE(set.SetModified);
    EXPECT_EQ(set.slot(7).Kind, SlotFree);
    EXPECT_EQ(frame.ibisUpdates, updates + 1);
    // The flag is true at this point from removing panel 7, so the check after this call shows
    // that removeAll clears it.
    EXPECT_TRUE(set.removeAll());
    EXPECT_EQ(asker.texts.back(), "Skutečně odstranit všechny panely?");
    EXPECT_FALSE(set.SetModified);
    EXPECT_EQ(set.panelCount(), 0);
}

TEST_F(SlotTable, LoadOpensOnePanelPerTickAndWaitsForItsImage)
{
    SetFileContent c;
    // One variable serves for three records: slot 0 has a file to read, slot 5 has none, and slot
    // 9 keeps the same sizes but has no window. The bytes are joined in ascending address order,
    // which the comparison with setFileBytes() relies on.
    TPanelSlot s;
    s.Kind = SlotPanel;
    s.PanelHeight = 16;
    s.PanelLength = 112;
    s.Top = 40;
    s.Left = 50;
    s.FileName = "/x/a.hex";
    c.panelSlots[0] = s;
    s.FileName.clear();
    s.Top = 70;
    c.panelSlots[5] = s;
    s.Kind = SlotWithoutWindow;
    c.panelSlots[9] = s;
    std::string bytes;
    for (int n : {0, 5, 9})
        bytes += setRecordBytes(n, c.panelSlots[size_t(n)], c.panelSlots[size_t(n)].FileName);
    QTemporaryDir dir;
    const QString path = dir.filePath("set.kez");
    ASSERT_TRUE(kezo::test::writeFile(path, bytes));

    ASSERT_TRUE(set.loadSet(path.toStdString()));
    EXPECT_TRUE(set.Loading);
    EXPECT_TRUE(frame.timerRunning);
    EXPECT_FALSE(set.menuState().nacist);
    EXPECT_EQ(set.setFileBytes(), bytes) << "a set saved while loading keeps the paths of unopened panels";

    set.tick();
    ASSERT_EQ(frame.created, std::vector<int>{0});
    EXPECT_EQ(frame.panel(0)->t, 40) << "placed at its saved place";
    set.tick();
    set.tick();
    EXPECT_EQ(frame.created.size(), 1u) << "panel 0 still reads its image";
    // The two ticks before this opened nothing, because panel 0 has a file name and its read was
    // still running. With the read ended, a single tick passes over the free slots 1 to 4 and
    // opens slot 5.
    frame.panel(0)->readEnded = true;
    set.tick();
    EXPECT_EQ(frame.created, (std::vector<int>{0, 5}));
    EXPECT_EQ(frame.panel(5)->t, 70);
    const int updates = frame.ibisUpdates;
    set.tick(); // slot 5 has no image to wait for
    EXPECT_FALSE(set.Loading);
    EXPECT_FALSE(frame.timerRunning);
    EXPECT_EQ(frame.ibisUpdates, updates + 1);
    EXPECT_TRUE(frame.panel(0)->popupRestored && frame.panel(5)->popupRestored);
    EXPECT_EQ(frame.created.size(), 2u) << "a slot without window gets none";
    EXPECT_EQ(set.slot(9).Kind, SlotWithoutWindow);
    EXPECT_TRUE(set.menuState().removeVisible[9]);
    EXPECT_EQ(set.panelCount(), 2);
}

TEST_F(SlotTable, ExitAsksAboutModifiedPanelsThenTheSet)
{
    create(1);
    create(12);
    frame.panel(1)->isModified = true;
    frame.panel(12)->isModified = true;
    asker.replies = {Reply::Yes};
    EXPECT_FALSE(set.closeQuery());
    EXPECT_EQ(asker.texts.back(),
              "[1], [C]\r" + kChanged + "\rProgram neukončovat a umožnit tak jejich uložení.");
    EXPECT_FALSE(set.Closing) << "Yes keeps the program running";

    // No to the question about unsaved panels leads on to the one about the set, which is still
    // marked changed from the two creations. Cancel there stops the exit.
    asker.replies = {Reply::No, Reply::Cancel};
    EXPECT_FALSE(set.closeQuery());
    EXPECT_EQ(asker.texts.back(), "Došlo ke změně v sestavě panelů \rUložit změny do souboru?");
    EXPECT_FALSE(set.Closing);

    frame.saveAnswer = false;
    asker.replies = {Reply::No, Reply::Yes};
    EXPECT_FALSE(set.closeQuery());
    EXPECT_EQ(frame.saveDialogs, 1);
    EXPECT_FALSE(set.Closing) << "a cancelled or failed save stops the exit";

    frame.saveAnswer = true;
    asker.replies = {Reply::No, Reply::Yes};
    // The result is false although the exit has been granted: the call sets Closing, tells the
    // panels and starts the timer, and the frame is closed later from tick(). To tell a refusal
    // from a started exit, look at Closing, not at the result.
    EXPECT_FALSE(set.closeQuery());
    EXPECT_TRUE(set.Closing && set.Exiting && frame.timerRunning);
    EXPECT_TRUE(frame.panel(1)->toldClosing && frame.panel(12)->toldClosing) << "their reads stop";
    EXPECT_EQ(set.LoadCursor, 1);
    set.tick();
    EXPECT_FALSE(frame.closed);
    set.tick();
    EXPECT_TRUE(frame.closed) << "the frame closes on the second tick";
    EXPECT_TRUE(set.closeQuery()) << "the timer's close passes";
}

TEST_F(SlotTable, AMovedWindowMakesTheExitAsk505)
{
    create(2);
    set.SetModified = false;
    asker.texts.clear();
    asker.replies = {Reply::No};
    EXPECT_FALSE(set.closeQuery());
    EXPECT_TRUE(asker.texts.empty()) << "nothing changed: no question";
    EXPECT_TRUE(set.Closing);

    // The fixture's set is already closing, so this half needs a fresh frame and set. The create()
    // helper works on the fixture's set and is of no use here.
    FakeFrame f2;
    PanelSet moved(f2, asker);
    f2.set = &moved;
    asker.replies = {Reply::Yes};
    ASSERT_TRUE(moved.createPanel({2, 1, 8, 8}));
    moved.SetModified = false;
    f2.panel(2)->moveTo(99, 98);
    asker.replies = {Reply::Cancel};
    EXPECT_FALSE(moved.closeQuery());
    EXPECT_EQ(asker.texts.back(), "Došlo ke změně v sestavě panelů \rUložit změny do souboru?");
    EXPECT_FALSE(moved.Closing);
}

TEST(IbisBoxes, PlacesFollowTheListeningPanels)
{
    struct Case {
        std::vector<IbisListen> panels;
        IbisBoxPlaces places;
    };
    IbisListen lzd;
    lzd.l = lzd.zD = true;
    IbisListen l;
    l.l = true;
    IbisListen laZc;
    laZc.lA = laZc.zC = true;
    // Boxes in use stand 80 apart from 15 on, and an unused one leaves no gap: with just l and zD,
    // zD gets the second place, 95. The needs of several panels are joined, so l from one panel
    // and lA and zC from another give 15, 95 and 175.
    const std::vector<Case> cases{
        {{}, {}},
        {{lzd}, {15, std::nullopt, std::nullopt, std::nullopt, 95}},
        {{l, laZc}, {15, 95, std::nullopt, 175, std::nullopt}},
        {{IbisListen{}}, {}}, // a panel listening only to aL gets no box
    };
    for (const Case& c : cases)
        EXPECT_EQ(ibisBoxPlaces(c.panels), c.places);
}

TEST(CreationCheck, SizesAndFirmware)
{
    struct Case {
        int fw;
        const char* h;
        const char* l;
        int result;
    };
    // Heights up to 28 and lengths up to 224 pass; zero, an empty box or a larger number gives
    // 503. Firmware -1 gives 504 even when both sizes are empty, so it takes precedence over the
    // sizes.
    const Case cases[] = {
        {0, "28", "224", 0}, {5, "1", "1", 0},    {2, "29", "100", 503}, {2, "10", "225", 503},
        {2, "", "100", 503}, {2, "10", "", 503},  {2, "0", "100", 503},  {2, "10", "0", 503},
        {-1, "10", "100", 504}, {-1, "", "", 504},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkPanelRequest(c.fw, c.h, c.l), c.result) << c.fw << " " << c.h << " " << c.l;
    EXPECT_STREQ(firmwareNames()[3], "nad  2.15");
}

TEST(KezStrings, AboutTextAndMessages)
{
    EXPECT_EQ(aboutText(), "KEZ   - program pro simulaci panelů na voze\r            s možností editace jejich databází"
                           "\r\r            verze programu: 0.02a");
    EXPECT_EQ(FormatMsg(423, "/a/b.kez"), "Soubor /a/b.kez již existuje. \rPřepsat ho?");
}

TEST(IbisValueBoxes, TypingEnterLeavingAndWhatPanelsRead)
{
    // The last argument of key() is the box's text before the key acts. A typed digit changes the
    // value only after Enter, and until then leave() gives back the old one.
    IbisValues v;
    EXPECT_EQ(v.text(BoxL), "000");
    EXPECT_EQ(v.text(BoxZC), "0000");

    // "7" then leaving the box: the old value comes back.
    EXPECT_EQ(v.key(BoxL, '7', ""), IbisValues::Key::Pass);
    EXPECT_TRUE(v.Typing);
    // -1 marks an output that read() has not written.
    int line = -1, destination = -1, stop = -1;
    IbisListen listen;
    listen.l = listen.lA = listen.zD = true;
    EXPECT_FALSE(v.read(listen, line, destination, stop)) << "nothing is read while typing";
    EXPECT_EQ(v.leave(BoxL), "000");
    EXPECT_FALSE(v.Typing);

    // "7" then Enter: the value is 7; leaving shows "007".
    v.key(BoxL, '7', "");
    EXPECT_EQ(v.key(BoxL, '\r', "7"), IbisValues::Key::Swallow);
    EXPECT_FALSE(v.Typing);
    EXPECT_EQ(v.value(BoxL), 7);
    EXPECT_EQ(v.leave(BoxL), "007");

    EXPECT_EQ(v.key(BoxZD, 'a', "12"), IbisValues::Key::Swallow) << "letters are ignored";
    EXPECT_EQ(v.key(BoxZD, '\b', "12"), IbisValues::Key::Pass);
    EXPECT_FALSE(v.Typing);
    v.key(BoxZD, '\r', "");
    EXPECT_EQ(v.value(BoxZD), 0) << "Enter in an empty box keeps the value";

    // Box l still holds 7 from above, so read() first sets the line to 7 and then to 1234.
    EXPECT_EQ(v.upDown(BoxLA, 1234), "1234");
    EXPECT_EQ(v.upDown(BoxZD, 42), "0042");
    ASSERT_TRUE(v.read(listen, line, destination, stop));
    EXPECT_EQ(line, 1234) << "lA is read after l and wins";
    EXPECT_EQ(destination, -1) << "a value the panel does not listen to stays";
    EXPECT_EQ(stop, 42);
}

TEST(PanelPlace, APlaceOutsideTheFrameMovesToItsNearestEdge)
{
    const int lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    const struct Case {
        // Each coordinate is kept between 0 and the farthest place, and the lower bound must win
        // when the two conflict: for 40 with a farthest place of -20, min gives -20 and a
        // following max with 0 gives 0. The other order would end at -20.
        WindowPlace place, farthest, expected;
    } cases[] = {
        {{30, 50}, {500, 800}, {30, 50}},            // inside: unchanged
        {{0, 800}, {500, 800}, {0, 800}},            // on the edges
        {{lowest, highest}, {500, 800}, {0, 800}},   // far above, far right
        {{highest, lowest}, {500, 800}, {500, 0}},   // far below, far left
        {{-1, 801}, {500, 800}, {0, 800}},
        {{40, 60}, {-20, -10}, {0, 0}},              // a window larger than the frame: its top-left corner in it
    };
    for (const Case& c : cases) {
        const WindowPlace got = placeInside(c.place, c.farthest);
        EXPECT_EQ(got, c.expected) << c.place.top << "," << c.place.left;
    }
}
