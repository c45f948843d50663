/*
 * Tests the text editor's logic without a window: storing, showing, stepping through and deleting
 * the records of a panel database. EditorFixture sets up a small panel and joins database,
 * preview, host and a scripted asker, on which each editor is built. The tests act as the user
 * would: they set the number box `EditN`, type with TextEdited() and call Store() or
 * ShowByNumber(), then compare the editor, the record list and the host's selection.
 * TextEditorKinds repeats its tests for stops, destinations and lines; the later ones concern
 * destinations only.
 */
#include "outer/core/editorcore.h"

#include "outer/core/outermnemo.h"
#include "outer/core/strings.h"

#include "support/dotfont.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;
using kezo::test::glyphOf;

namespace {

// One editor kind as the tests see it: the kind, the destinations' number mode, and a number's box text.
struct KindCase {
    const char* name;
    const EditorKind* kind;
    bool fourDigit;
    // Padded to the mode's width: 7 is "0007" with four digits and "007" with three.
    std::string box(int n) const
    {
        char b[8];
        std::snprintf(b, sizeof b, fourDigit ? "%04d" : "%03d", n);
        return b;
    }
    // Keys have four digits in both modes, so 7 is "0007" even where the box shows "007".
    std::string key(int n) const
    {
        char b[8];
        std::snprintf(b, sizeof b, "%04d", n);
        return b;
    }
};

// A 19 x 112 panel showing line, destination and stop; font 0 has the letters A, B and C.
class EditorFixture {
protected:
    // Fills the configuration and the font first and builds the preview and the host last, so they
    // start from the finished panel.
    void setUpPanel(bool fourDigit)
    {
        TOuterPanelConfig& c = db->Config;
        c.DisplayType = DisplayLineDestinationStop;
        c.PanelHeight = 19;
        c.PanelLength = 112;
        // The windows are first row, last row, first column, last column, ends included. The
        // destination thus has 16 rows and 84 columns (28 to 111), and the stop 3 rows, just the
        // height of the glyphs.
        c.LineWindow = {0, 15, 0, 27};
        c.DestWindow = {0, 15, 28, 111};
        c.StopWindow = {16, 18, 28, 111};
        // Exactly one of the two is on, which picks three or four digits for the destinations.
        c.set(OuterCommand::z, !fourDigit);
        c.set(OuterCommand::zC, fourDigit);
        db->Fonts.setGlyph(0, 'A', glyphOf({"###", "#.#", "###"}));
        db->Fonts.setGlyph(0, 'B', glyphOf({"#..", "#..", "###"}));
        db->Fonts.setGlyph(0, 'C', glyphOf({"#", "#", "#"}));
        db->UpdateBlockGlyphFont();
        preview = std::make_unique<Preview>(*db);
        host = std::make_unique<OuterEditorHost>(*db);
    }
    std::unique_ptr<TextEditorCore> editorOf(const EditorKind& kind)
    {
        return std::make_unique<TextEditorCore>(*db, *preview, *host, asker, kind);
    }
    // Types `text` as the TEXT page's row 1 and stores it under the typed number.
    void storeText(TextEditorCore& e, const std::string& number, const std::string& text)
    {
        e.EditN = number;
        e.TextEdited(text, "");
        // A failure here ends only this helper; the calling test goes on.
        ASSERT_TRUE(e.Store()) << number;
    }
    // The picker (the host's selection) and the list agree with what the editor shows.
    void expectInStep(TextEditorCore& e)
    {
        const int sel = host->selectedIndex(e.kind().kind);
        // With an empty box or nothing selected there is no pair to compare, so the check passes.
        if (e.EditN.empty() || sel < 0)
            return;
        ASSERT_LT(sel, e.list().count());
        // The box is turned into a key first, as "007" in the box stands for "0007" in the list.
        EXPECT_EQ(e.list().key(sel), e.keyOfBox());
    }

    // First of the members, so it is destroyed last: the preview and the host are built on it.
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    std::unique_ptr<Preview> preview;
    std::unique_ptr<OuterEditorHost> host;
    test::ScriptedAsker asker;
};

// Each test runs once per KindCase, with a fresh panel in that case's number mode and an empty
// list.
class TextEditorKinds : public ::testing::TestWithParam<KindCase>, protected EditorFixture {
protected:
    void SetUp() override
    {
        setUpPanel(GetParam().fourDigit);
        ed = editorOf(*GetParam().kind);
    }
    const KindCase& k() const { return GetParam(); }
    // Belongs to the derived class, so it goes before the fixture's database, preview and host.
    std::unique_ptr<TextEditorCore> ed;
};

} // namespace

// The first store meets a free number and asks nothing. The second meets 7 again: a No leaves the
// old data in the list and the edit pending. With SaveWithoutConfirm the same edit goes through,
// and the count of questions stays at one.
TEST_P(TextEditorKinds, StoreAsksBeforeOverwritingUnlessTheOptionSkipsIt)
{
    storeText(*ed, "7", "AB");
    ASSERT_EQ(ed->list().count(), 1);
    EXPECT_EQ(ed->list().key(0), k().key(7));
    EXPECT_EQ(ed->EditN, k().box(7));
    EXPECT_EQ(ed->UpDownN, 7);
    EXPECT_EQ(host->current(k().kind->kind), 7);
    EXPECT_EQ(host->selectedIndex(k().kind->kind), 0);
    EXPECT_TRUE(host->documentModified());
    EXPECT_TRUE(ed->DataMenusEnabled);
    EXPECT_FALSE(ed->Modified);
    EXPECT_TRUE(asker.texts.empty());
    const std::string stored = ed->list().data(0);

    ed->TextEdited("BA", "");
    asker.replies = {Reply::No};
    EXPECT_FALSE(ed->Store());
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], FormatMsg(k().kind->existsText, k().box(7)));
    EXPECT_EQ(ed->list().data(0), stored);
    EXPECT_TRUE(ed->Modified); // the record stays edited

    db->SaveWithoutConfirm = true;
    EXPECT_TRUE(ed->Store());
    EXPECT_EQ(asker.texts.size(), 1u);
    EXPECT_NE(ed->list().data(0), stored);
    expectInStep(*ed);
}

// Changing only the number and storing makes a copy: 7 stays, 12 joins it with equal data since
// nothing was typed in between, and the selection moves to the new record at index 1.
TEST_P(TextEditorKinds, StoringUnderANewNumberKeepsTheOldRecord)
{
    storeText(*ed, "7", "AB");
    ed->EditN = "12";
    EXPECT_TRUE(ed->Store());
    ASSERT_EQ(ed->list().count(), 2);
    EXPECT_EQ(ed->list().key(0), k().key(7));
    EXPECT_EQ(ed->list().key(1), k().key(12));
    EXPECT_EQ(ed->list().data(0), ed->list().data(1));
    EXPECT_EQ(host->selectedIndex(k().kind->kind), 1);
    expectInStep(*ed);
}

// Three outcomes: an empty box does nothing, a missing number clears the text and turns deletion
// off, and a found one loads the record and clears the notice.
TEST_P(TextEditorKinds, ShowByNumberFoundAndNotFound)
{
    storeText(*ed, "12", "AB");
    ed->New();
    EXPECT_TRUE(ed->EditN.empty());
    EXPECT_TRUE(ed->FocusNumber);
    EXPECT_FALSE(ed->ShowByNumber()); // empty box: nothing

    ed->EditN = "5";
    EXPECT_FALSE(ed->ShowByNumber());
    EXPECT_EQ(ed->EditN, k().box(5));
    EXPECT_TRUE(ed->Edit1.empty());
    EXPECT_FALSE(ed->DeleteOneEnabled);
    EXPECT_FALSE(host->deleteOneEnabled(k().kind->kind));
    // Zero means that the kind has no notice, and the host must then show an empty one. For
    // destinations with three digits, 5 gives "Cíl 005 neexistuje".
    const int notice = k().kind->noticeText;
    EXPECT_EQ(host->notice(k().kind->kind), notice ? FormatMsg(notice, k().box(5)) : std::string());
    if (notice) {
        EXPECT_EQ(host->notice(k().kind->kind), (notice == 400 ? "Cíl " : "Zastávka ") + k().box(5) + " neexistuje");
    }

    ed->EditN = "12";
    EXPECT_TRUE(ed->ShowByNumber());
    EXPECT_EQ(ed->Edit1, "AB");
    EXPECT_EQ(ed->EditN, k().box(12));
    EXPECT_EQ(host->notice(k().kind->kind), "");
    EXPECT_EQ(host->current(k().kind->kind), 12);
    EXPECT_TRUE(host->deleteOneEnabled(k().kind->kind));
    EXPECT_FALSE(ed->Modified);
    expectInStep(*ed);
}

TEST_P(TextEditorKinds, NumberBoxIsNormalisedAndFiltered)
{
    ed->EditN = "7";
    ed->LeaveNumberBox();
    EXPECT_EQ(ed->EditN, k().box(7));
    // An empty box stays empty; it is not padded to zeros.
    ed->EditN.clear();
    ed->LeaveNumberBox();
    EXPECT_EQ(ed->EditN, "");
    // a key filter that the validator repeats for pasted text: digits (destinations X's), at most the box's length
    EXPECT_TRUE(ed->acceptsNumberKey('4', "12", false));
    EXPECT_TRUE(ed->acceptsNumberKey('\b', "12", false));
    EXPECT_FALSE(ed->acceptsNumberKey('a', "", false));
    EXPECT_EQ(ed->acceptsNumberKey('x', "", false), k().kind->destination);
    EXPECT_TRUE(ed->acceptableNumberBox(k().box(9)));
    // One character over the box's length is refused: "0091" with three digits, "00091" with four.
    EXPECT_FALSE(ed->acceptableNumberBox(k().box(9) + "1"));
    EXPECT_FALSE(ed->acceptableNumberBox("1a"));
    EXPECT_EQ(ed->acceptableNumberBox("XX"), k().kind->destination);
    // X's and digits do not mix, not even for destinations.
    EXPECT_FALSE(ed->acceptableNumberBox("X1"));
}

// A step goes from record to record, not from number to number: with 3 and 10 stored, up from 3
// lands on 10 and down from 10 returns to 3. At the last record a step up changes nothing.
TEST_P(TextEditorKinds, ArrowsStepOverMissingNumbersInTheirDirection)
{
    ed->Step(true); // an empty list: nothing moves
    EXPECT_TRUE(ed->EditN.empty());
    storeText(*ed, "3", "AB");
    storeText(*ed, "10", "BA");
    ed->EditN = "3";
    ASSERT_TRUE(ed->ShowByNumber());
    ed->Step(true);
    EXPECT_EQ(ed->EditN, k().box(10));
    EXPECT_EQ(ed->Edit1, "BA");
    EXPECT_EQ(host->current(k().kind->kind), 10);
    ed->Step(true); // the last stays
    EXPECT_EQ(ed->EditN, k().box(10));
    ed->Step(false);
    EXPECT_EQ(ed->EditN, k().box(3));
    expectInStep(*ed);

    // after "zobraz" of a missing number the arrow pressed still decides
    host->select(k().kind->kind, -1);
    ed->EditN = "5";
    EXPECT_FALSE(ed->ShowByNumber());
    ed->Step(false);
    EXPECT_EQ(ed->EditN, k().box(3));
    ed->EditN = "5";
    ed->ShowByNumber();
    host->select(k().kind->kind, -1);
    ed->Step(true);
    EXPECT_EQ(ed->EditN, k().box(10));
}

// Follows the list 1, 2, 3 down to nothing. Deleting 2 shows 3, which moved into its place;
// deleting 3 leaves no successor, so the new last record, 1, is shown; deleting 1 empties the box,
// resets the selection to -1 and turns the delete commands off.
TEST_P(TextEditorKinds, DeleteOneShowsTheNextOrTheNewLastRecord)
{
    storeText(*ed, "1", "A");
    storeText(*ed, "2", "B");
    storeText(*ed, "3", "C");
    ed->EditN = "2";
    ed->ShowByNumber();
    // One scripted No for the first question; after it is used up, the deletions below go through.
    asker.replies = {Reply::No};
    EXPECT_FALSE(ed->DeleteOne());
    EXPECT_EQ(ed->list().count(), 3);
    EXPECT_EQ(asker.texts.back(), FormatMsg(k().kind->deleteOneText, k().box(2)));
    EXPECT_TRUE(ed->DeleteOne());
    EXPECT_EQ(ed->EditN, k().box(3)); // the next record took its place
    EXPECT_EQ(ed->Edit1, "C");
    EXPECT_EQ(host->current(k().kind->kind), 3);
    expectInStep(*ed);
    EXPECT_TRUE(ed->DeleteOne());
    EXPECT_EQ(ed->EditN, k().box(1)); // the last one went: the new last
    expectInStep(*ed);
    EXPECT_TRUE(ed->DeleteOne());
    EXPECT_TRUE(ed->list().empty());
    EXPECT_TRUE(ed->EditN.empty());
    EXPECT_EQ(host->selectedIndex(k().kind->kind), -1);
    EXPECT_EQ(host->current(k().kind->kind), 0);
    EXPECT_FALSE(ed->DataMenusEnabled);
    EXPECT_FALSE(host->deleteOneEnabled(k().kind->kind));
    EXPECT_FALSE(ed->DeleteOne());
}

TEST_P(TextEditorKinds, DeleteAllEmptiesTheKindAndMarksTheDocument)
{
    EXPECT_FALSE(ed->DeleteAll()); // an empty list: no question
    EXPECT_TRUE(asker.texts.empty());
    storeText(*ed, "1", "A");
    storeText(*ed, "2", "B");
    // The two stores have set the flag, so it is cleared to show that the deletion sets it by
    // itself.
    host->clearDocumentModified();
    asker.replies = {Reply::No};
    EXPECT_FALSE(ed->DeleteAll());
    EXPECT_EQ(ed->list().count(), 2);
    EXPECT_TRUE(ed->DeleteAll());
    EXPECT_EQ(asker.texts.back(), resText(k().kind->deleteAllText));
    EXPECT_TRUE(ed->list().empty());
    EXPECT_TRUE(host->documentModified());
    EXPECT_EQ(host->current(k().kind->kind), 0);
    EXPECT_EQ(ed->UpDownN, 0);
    EXPECT_FALSE(ed->DataMenusEnabled);
    EXPECT_TRUE(ed->EditN.empty());
}

// Showing the next record after a delete also moves the point that undo returns to. Record 1 ("A")
// is deleted, 2 ("B") appears, it is edited to "BAC", and undo must give "B", not the deleted "A".
TEST_P(TextEditorKinds, UndoAfterADeleteAndAnEditRestoresTheRecordTheDeleteShowed)
{
    storeText(*ed, "1", "A");
    storeText(*ed, "2", "B");
    ed->EditN = "1";
    ed->ShowByNumber();
    ASSERT_TRUE(ed->DeleteOne());
    ASSERT_EQ(ed->Edit1, "B");
    ed->TextEdited("BAC", "");
    EXPECT_TRUE(ed->UndoEnabled);
    ed->Undo();
    EXPECT_EQ(ed->Edit1, "B");
    // Record 2 is at index 0 now, and undo restores its stored bytes, not just the visible text.
    EXPECT_EQ(ed->RecordData, ed->list().data(0));
    EXPECT_FALSE(ed->UndoEnabled);
    EXPECT_TRUE(ed->Modified); // undo keeps the state
}

TEST_P(TextEditorKinds, StoreRecordNormalisesTheBoxAndSelectsTheStoredKey)
{
    storeText(*ed, "20", "A");
    ed->TextEdited("B", "");
    ed->EditN = "5"; // sorts before the selected record
    // Starts with a leftover text to show that a successful store empties it.
    std::string error = "old";
    EXPECT_TRUE(ed->StoreRecord(error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(ed->EditN, k().box(5));
    ASSERT_EQ(ed->list().count(), 2);
    EXPECT_EQ(ed->list().key(0), k().key(5));
    // 5 sorts before 20, so the selection must be looked up by key; the index kept from before
    // would also be 0 but the record would have moved to 1.
    EXPECT_EQ(host->selectedIndex(k().kind->kind), 0);
    EXPECT_TRUE(ed->DataMenusEnabled);
    EXPECT_FALSE(ed->Modified);
    expectInStep(*ed);

    ed->New();
    // False with an empty error means there was nothing to store, unlike a compile error, which
    // brings a text.
    EXPECT_FALSE(ed->StoreRecord(error)); // an empty box
    EXPECT_EQ(error, "");
}

// On the mnemo page the rows are compiled when the record is stored. A failure keeps the previous
// record in the list, stays in StoreError and is reported by both Activate() and Store().
TEST_P(TextEditorKinds, MnemoPageIsCompiledBeforeStoringAndItsErrorsAreKept)
{
    ed->EditN = "4";
    ed->PageChosen(true);
    // rows changed by the grid's keys are stored as shown, without a cell edit after them
    ed->GridRowsChanged({" f0 'A' LF", " 'B' LF", " 'C' CR"}, 2);
    EXPECT_TRUE(ed->PreviewButton);
    std::string error;
    ASSERT_TRUE(ed->StoreRecord(error));
    const std::string stored = ed->list().data(0);
    EXPECT_NE(stored.find('C'), std::string::npos);
    // The two LF words became two line feeds; the last row ends in CR instead.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 2);

    // Without a closing CR the row does not compile.
    ed->GridRowsChanged({" 'A' z"}, 0);
    EXPECT_FALSE(ed->StoreRecord(error));
    EXPECT_EQ(error, "Chybí koncové CR");
    EXPECT_EQ(ed->StoreError, error);
    EXPECT_EQ(ed->list().data(0), stored);
    EXPECT_EQ(ed->Activate(), "Syntaktická chyba v mnemo jazyce: \rChybí koncové CR");
    EXPECT_FALSE(ed->Store());
    EXPECT_EQ(asker.texts.back(), "Syntaktická chyba v mnemo jazyce: \rChybí koncové CR");
}

TEST_P(TextEditorKinds, RowButtons)
{
    // spacing at its top stays there, still unchecks AUTOFORMÁT and marks the record edited
    ed->model().Row1.Spacing = 15;
    ed->StepSpacing(1, 1);
    EXPECT_EQ(ed->model().Row1.Spacing, 15);
    EXPECT_FALSE(ed->Page.Autoformat);
    EXPECT_TRUE(ed->Modified);
    EXPECT_TRUE(ed->UndoEnabled);
    // alignment of an empty row does nothing
    ed->Modified = false;
    ed->AlignRow(1, TextEditorCore::Align::Left);
    EXPECT_FALSE(ed->Modified);
    // inversion of an empty row goes up again
    EXPECT_FALSE(ed->SetInverted(2, true));
    EXPECT_FALSE(ed->Page.Inverted2);

    ed->TextEdited("AB", "");
    const otext::TextField f = ed->model().field();
    ed->AlignRow(1, TextEditorCore::Align::FlushLeft);
    EXPECT_EQ(ed->model().Row1.Column, f.Left);
    ed->AlignRow(1, TextEditorCore::Align::Left); // at the field's edge: only not centred
    EXPECT_EQ(ed->model().Row1.Column, f.Left);
    EXPECT_FALSE(ed->model().Row1.Centred);
    ed->AlignRow(1, TextEditorCore::Align::FlushRight);
    // Both field ends are inclusive, hence the + 1: a row 7 wide in a field ending at 111 starts
    // at 105 and covers 105 to 111.
    EXPECT_EQ(ed->model().Row1.Column, f.Right - ed->model().Row1.Width + 1);
    // Set by hand to reach the limit: with a field of 28 to 111 the width is 84, and 111 - 84 + 1
    // is 28, the left edge again.
    ed->model().Row1.Width = f.width(); // a row as wide as the field
    ed->AlignRow(1, TextEditorCore::Align::FlushRight);
    EXPECT_EQ(ed->model().Row1.Column, f.Left);
    ed->AlignRow(1, TextEditorCore::Align::Centre);
    EXPECT_TRUE(ed->model().Row1.Centred);
    EXPECT_TRUE(ed->SetInverted(1, true));
    // Inversion is written into the record as ESC followed by "i".
    EXPECT_NE(ed->RecordData.find("\x1bi"), std::string::npos);
}

// The cases keep the addresses of the kinds for the whole run, so the accessors must return
// references to lasting objects. Each case's name becomes part of the test name and may hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Editors, TextEditorKinds,
                         ::testing::Values(KindCase{"Stops", &EditorKind::stops(), true},
                                           KindCase{"DestinationsThreeDigit", &EditorKind::destinations(), false},
                                           KindCase{"DestinationsFourDigit", &EditorKind::destinations(), true},
                                           KindCase{"Lines", &EditorKind::lines(), false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- destinations ----------------------------------------------------------------------------------------------

namespace {

struct ModeCase {
    const char* name;
    bool fourDigit;
    std::string start; // the start destination's box text
    // One past the highest ordinary number: 1000 after 999, 10000 after 9999.
    int startNumber;
    std::string box5;
};

class DestinationModes : public ::testing::TestWithParam<ModeCase>, protected EditorFixture {
protected:
    void SetUp() override
    {
        setUpPanel(GetParam().fourDigit);
        ed = editorOf(EditorKind::destinations());
    }
    std::unique_ptr<TextEditorCore> ed;
};

} // namespace

// The start destination is written as X's in the box, has the key "XXXX" in both modes and counts
// as the number after the last ordinary one. The test stores it beside destination 5 and then
// reaches it by box, by picker text and by number.
TEST_P(DestinationModes, KeysBoxesAndTheStartDestination)
{
    const ModeCase& m = GetParam();
    EXPECT_EQ(ed->digits(), int(m.start.size()));
    EXPECT_EQ(ed->upDownMax(), m.startNumber);
    storeText(*ed, "5", "AB");
    EXPECT_EQ(ed->list().key(0), "0005");
    EXPECT_EQ(ed->EditN, m.box5);
    EXPECT_EQ(ed->pickerTextOfKey("0005"), m.box5);

    // "x" typed into an empty box is the start destination; it is stored last, without an equivalent
    db->EquivalentsMode = 1;
    EXPECT_TRUE(ed->acceptsNumberKey('x', "", false));
    // With an X in the box a digit is refused, unless the flag is true, as in the next line.
    EXPECT_FALSE(ed->acceptsNumberKey('1', "X", false));
    EXPECT_TRUE(ed->acceptsNumberKey('1', "X", true));
    ed->New();
    ed->EditN = "X";
    // A single X is filled up to the mode's width, "XXX" or "XXXX".
    ed->LeaveNumberBox();
    EXPECT_EQ(ed->EditN, m.start);
    ed->TextEdited("BA", "");
    ed->Ekvi = "OWN";
    host->clearDocumentModified();
    ASSERT_TRUE(ed->Store());
    ASSERT_EQ(ed->list().count(), 2);
    // The letter X sorts after the digits in ASCII, so this key comes behind "0005".
    EXPECT_EQ(ed->list().key(1), "XXXX");
    // The record ends at its CR, so the typed "OWN" was left out.
    EXPECT_EQ(ed->list().data(1).back(), '\r');
    EXPECT_EQ(ed->UpDownN, m.startNumber);
    EXPECT_EQ(host->current(ItemKind::Destinations), m.startNumber);
    EXPECT_EQ(host->selectedIndex(ItemKind::Destinations), 1);
    EXPECT_TRUE(host->equivalentsModified());
    EXPECT_EQ(ed->pickerTextOfKey("XXXX"), m.start);

    // "zobraz" of the start destination updates what the numbered branch does
    ed->EditN = "5";
    ed->ShowByNumber();
    // An old notice and disabled delete commands are planted so that showing the start destination
    // has to reset both.
    host->showNotice(ItemKind::Destinations, "old notice");
    host->enableDeleteItems(ItemKind::Destinations, false, false);
    ed->EditN = "XX";
    EXPECT_TRUE(ed->ShowByNumber());
    EXPECT_EQ(ed->EditN, m.start);
    EXPECT_EQ(ed->UpDownN, m.startNumber);
    EXPECT_EQ(host->current(ItemKind::Destinations), m.startNumber);
    EXPECT_EQ(host->notice(ItemKind::Destinations), "");
    EXPECT_TRUE(host->deleteOneEnabled(ItemKind::Destinations));
    EXPECT_TRUE(ed->EkviReadOnly);
    EXPECT_TRUE(ed->Ekvi.empty());
    ed->Activate();
    EXPECT_TRUE(ed->EkviReadOnly); // stays read-only at activation

    // the number shown on the main window's picker reaches the editor as its number
    ed->ShowRecord(m.startNumber, ed->list().data(1));
    EXPECT_EQ(ed->EditN, m.start);
    // Without a number the box keeps its text.
    ed->ShowRecord(kUnnumbered, ed->list().data(1));
    EXPECT_EQ(ed->EditN, m.start);
}

INSTANTIATE_TEST_SUITE_P(Modes, DestinationModes,
                         ::testing::Values(ModeCase{"ThreeDigit", false, "XXX", 1000, "005"},
                                           ModeCase{"FourDigit", true, "XXXX", 10000, "0005"}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

class DestinationEditor : public ::testing::Test, protected EditorFixture {
protected:
    void SetUp() override
    {
        setUpPanel(false);
        ed = editorOf(EditorKind::destinations());
    }
    std::unique_ptr<TextEditorCore> ed;
};

} // namespace

// The fixture has turned z on; with both commands off the result must still be three digits: 42
// has the key "0042" and the box "042".
TEST_F(DestinationEditor, NeitherZNorZcIsTheThreeDigitMode)
{
    db->Config.set(OuterCommand::z, false);
    db->Config.set(OuterCommand::zC, false);
    EXPECT_EQ(ed->digits(), 3);
    EXPECT_EQ(ed->upDownMax(), 1000);
    storeText(*ed, "42", "AB");
    EXPECT_EQ(ed->list().key(0), "0042");
    EXPECT_EQ(ed->EditN, "042");
}

// An equivalent is stored behind the record's last CR only when it differs from the one made from
// the text. Nothing behind the CR therefore means "automatic", and a record read back that way has
// EkviDefault set again.
TEST_F(DestinationEditor, AnEquivalentEqualToTheAutomaticOneIsNotStored)
{
    db->EquivalentsMode = 1;
    ed->EditN = "5";
    ed->TextEdited("AB", "");
    EXPECT_EQ(ed->Ekvi, "AB");
    EXPECT_TRUE(ed->EkviDefault);
    ASSERT_TRUE(ed->Store());
    EXPECT_EQ(ed->list().data(0).back(), '\r');
    EXPECT_FALSE(host->equivalentsModified());

    ed->EquivalentEdited("Nadrazi");
    EXPECT_FALSE(ed->EkviDefault);
    EXPECT_TRUE(ed->EquivalentModified);
    ASSERT_TRUE(ed->Store());
    const std::string stored = ed->list().data(0);
    // Takes what follows the last CR: the equivalent alone.
    EXPECT_EQ(stored.substr(stored.rfind('\r') + 1), "Nadrazi");
    EXPECT_TRUE(host->equivalentsModified());

    ed->ShowRecord(5, stored);
    EXPECT_EQ(ed->Ekvi, "Nadrazi");
    EXPECT_FALSE(ed->EkviDefault);
    // Pressing the button replaces "Nadrazi" with the automatic "AB", so the next store leaves
    // nothing behind the CR.
    ed->EquivalentButton(true); // follows the text again
    EXPECT_EQ(ed->Ekvi, "AB");
    ASSERT_TRUE(ed->Store());
    EXPECT_EQ(ed->list().data(0).back(), '\r');
    ed->ShowRecord(5, ed->list().data(0));
    EXPECT_TRUE(ed->EkviDefault);
}

TEST_F(DestinationEditor, WFollowsTheFirmwareAndTheSwapMovesTheInversion)
{
    ed->EditN = "1";
    ed->TextEdited("AB", "");
    ASSERT_TRUE(ed->TwoRows(0, 0));
    ed->TextEdited("AB", "BA");
    ASSERT_TRUE(ed->SetInverted(1, true));
    // Noted before the swap, since afterwards each row must have the other's value.
    const uint8_t shift1 = ed->model().Row1.Shift, shift2 = ed->model().Row2.Shift;
    ed->Swap(true);
    EXPECT_FALSE(ed->Page.Inverted1);
    EXPECT_TRUE(ed->Page.Inverted2);
    EXPECT_EQ(ed->model().Row1.Shift, shift2);
    EXPECT_EQ(ed->model().Row2.Shift, shift1);
    // While the rows are swapped, neither joining nor splitting them is allowed.
    EXPECT_FALSE(ed->OneRow()); // refused while swapped
    EXPECT_FALSE(ed->TwoRows(0, 0));

    ed->SetW(true);
    EXPECT_EQ(ed->RecordData.substr(0, 0), "");
    EXPECT_NE(ed->RecordData.find("\x1bw"), std::string::npos);
    ed->SetBlock(true);
    EXPECT_FALSE(ed->Page.W); // the block releases "w"
}

TEST_F(DestinationEditor, SecondRowFromTheSelectionAndBackIntoOne)
{
    ed->TextEdited("PRAHA HLAVNI ", "");
    // Start 5 and length 8 take the space after PRAHA through the last space. Both rows are
    // trimmed, and OneRow() joins them with one space, so the trailing one is lost.
    ASSERT_TRUE(ed->TwoRows(5, 8)); // " HLAVNI " trimmed at both ends
    EXPECT_EQ(ed->Edit1, "PRAHA");
    EXPECT_EQ(ed->Edit2, "HLAVNI");
    EXPECT_TRUE(ed->Page.TwoRows);
    EXPECT_TRUE(ed->Page.Autoformat);
    ASSERT_TRUE(ed->OneRow());
    EXPECT_EQ(ed->Edit1, "PRAHA HLAVNI");
    EXPECT_TRUE(ed->Edit2.empty());
}

// The box must agree with CutKz230Equivalent(): W's are added until one is refused, and then the
// cut must leave the text whole but shorten or change it with one W more. The bound of 40 ends the
// loop even if nothing is refused, and the check against 30 then fails.
TEST_F(DestinationEditor, Kz230BoxTakesACharacterExactlyWhenTheCutRuleKeepsIt)
{
    db->EquivalentsMode = 2;
    EXPECT_EQ(ed->equivalentLimit(), 30);
    std::string text;
    // characters go in while the cut keeps them all
    while (ed->acceptsEquivalentText(text + 'W') && text.size() < 40)
        text += 'W';
    EXPECT_EQ(CutKz230Equivalent(*db, text), text);
    EXPECT_NE(CutKz230Equivalent(*db, text + 'W'), text + 'W');
    EXPECT_LE(text.size(), 30u);
    // In this mode the limit is a plain count: 12 characters go in, 13 do not.
    db->EquivalentsMode = 1;
    EXPECT_EQ(ed->equivalentLimit(), 12);
    EXPECT_TRUE(ed->acceptsEquivalentText(std::string(12, 'W')));
    EXPECT_FALSE(ed->acceptsEquivalentText(std::string(13, 'W')));
}
