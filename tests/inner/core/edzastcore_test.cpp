/*
 * Drives the stop editor the way its form would: a test sets the public fields, calls the matching
 * change method and then checks the record bytes, the list, the host and the questions asked. Text
 * goes through Page and textChanged, mnemo rows through Grid and gridChanged, and both end in
 * RecordData, which Store or StoreRecord puts into the list. Store may ask the user, while
 * StoreRecord reports through an error string. The scripted asker logs each question and answers
 * from a queue, so a test queues its refusals before the call that asks. Further tests cover
 * import, export and the emulator's preview window.
 */
#include "inner/core/edzastcore.h"

#include "inner/core/edzastemu.h"
#include "inner/core/panelimage.h"
#include "inner/core/strings.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Ints are converted one at a time so that values above 127 can be listed and zero bytes survive.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// All glyphs are two columns wide, and autoformat has one usable row, font 4 with spacing 1. That
// explains the 0xE4, 0xB1 at the start of most records below and a width of 3n - 1 columns for n
// characters.
std::unique_ptr<PanelDatabase> makeDb()
{
    auto db = std::make_unique<PanelDatabase>();
    db->KeyTable = DefaultKeyTable(PanelFamily::Inner);
    for (int f = 0; f < kFontCount; ++f)
        for (int c = 32; c < 256; ++c)
            db->Fonts[size_t(f)][size_t(c)].reset(2, 7);
    for (auto& r : db->AutoformatTable)
        r = {255, 255, 0};
    db->AutoformatTable[0] = {4, 1, 0};
    db->PanelType = 1;
    db->FwVersion = Fw212;
    return db;
}

// The host and the editor are built from the members above them, so the declaration order is also
// the order of construction and must be kept.
struct Editor : testing::Test {
    std::unique_ptr<PanelDatabase> db = makeDb();
    test::ScriptedAsker asker;
    StandaloneEditorHost host{db->ZASTAVKY, ItemKind::Stops};
    StopEditorCore ed{*db, host, asker};

    // Setting the text alone changes nothing in the record; textChanged rebuilds it, so page
    // settings such as the column must be in place before this call.
    void type(const std::string& text)
    {
        ed.Page.text = text;
        ed.textChanged();
    }
};

} // namespace

TEST_F(Editor, TextPageStoreUsesTheFourDigitKey)
{
    ed.ClearForm();
    // An empty form is not an empty record: the closing CR is there.
    EXPECT_EQ(ed.RecordData, "\r");
    type("Ab");
    EXPECT_TRUE(ed.Modified);
    EXPECT_TRUE(ed.UndoEnabled);
    ed.EditN = "5";
    ASSERT_TRUE(ed.Store());
    EXPECT_EQ(ed.EditN, "0005");
    EXPECT_EQ(db->ZASTAVKY.entries(), (std::vector<std::string>{"0005  " + B({0xE4, 0xB1, 'A', 'b', 0x0D})}));
    EXPECT_FALSE(ed.Modified);
    EXPECT_FALSE(ed.UndoEnabled);
    EXPECT_TRUE(host.documentModified());
    EXPECT_EQ(host.current(ItemKind::Stops), 5);
    EXPECT_TRUE(host.exists(ItemKind::Stops));
    EXPECT_EQ(host.selectedIndex(ItemKind::Stops), 0);
    // The stop window in the database follows the stored number as well, even with the standalone
    // host.
    EXPECT_EQ(db->Windows[WinStop].Number, 5);
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(Editor, EmptyTextStoresCrAlone)
{
    ed.ClearForm();
    ed.EditN = "12";
    ASSERT_TRUE(ed.Store());
    EXPECT_EQ(db->ZASTAVKY.entry(0), "0012  \r");
}

TEST_F(Editor, ExplicitColumnStoresEscS)
{
    ed.ClearForm();
    // Both fields are set before type, since the rebuild in textChanged reads them. Column 4 is
    // then stored as 4 + 16 = 20.
    ed.Page.centred = false;
    ed.Page.column = 4;
    type("A");
    ed.EditN = "1";
    ASSERT_TRUE(ed.Store());
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE4, 0xB1, 0x1B, 's', 20, 'A', 0x0D}));
}

TEST_F(Editor, ExistingKeyAsksUnlessSavedWithoutConfirm)
{
    db->ZASTAVKY.insert("0005", "old\r");
    ed.ClearForm();
    type("New");
    ed.EditN = "5";
    // Only the first store is refused; the second one passes because SaveWithoutConfirm suppresses
    // the question, which the unchanged count of one proves.
    asker.replies = {Reply::No};
    EXPECT_FALSE(ed.Store());
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Zastávka 0005 již existuje! \rPřepsat ji?"}));
    EXPECT_EQ(db->ZASTAVKY.data(0), "old\r");
    db->SaveWithoutConfirm = 1;
    EXPECT_TRUE(ed.Store());
    EXPECT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(db->ZASTAVKY.count(), 1);
    EXPECT_NE(db->ZASTAVKY.data(0), "old\r");
}

TEST_F(Editor, LongRecordQuestion)
{
    ed.ClearForm();
    // The text is kept in the page's own font; its 300 characters alone exceed the limit of 255
    // bytes.
    ed.Page.autoformat = false;
    type(std::string(300, 'a'));
    ed.EditN = "7";
    asker.replies = {Reply::No};
    EXPECT_FALSE(ed.Store());
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0],
              "Data zastávky 0007 jsou delší než 255 bajtů.\r V panelu nebudou zobrazována správně!\rPřesto uložit?");
    EXPECT_TRUE(db->ZASTAVKY.empty());
    db->PanelType = 0; // no question for type 0, nor for firmware 1.xx
    EXPECT_TRUE(ed.Store());
    EXPECT_EQ(asker.texts.size(), 1u);
}

TEST_F(Editor, UnnumberedStop)
{
    ed.ClearForm();
    type("X");
    // One or more X in the box are filled up to "XXXX". The number is set directly here, so
    // acceptsKey, which refuses 'X' at panel type 1, is not involved.
    ed.EditN = "XX";
    ASSERT_TRUE(ed.Store());
    EXPECT_EQ(ed.EditN, "XXXX");
    EXPECT_EQ(db->ZASTAVKY.key(0), "XXXX");
    EXPECT_EQ(host.current(ItemKind::Stops), kUnnumbered);
    EXPECT_EQ(ed.UpDownN, kUnnumbered);
}

// The key pressed, the text already in the box and the panel type, with the expected answer.
struct KeyCase {
    char key;
    const char* current;
    int type;
    bool accepted;
};

TEST(EditorNumberBox, AcceptedKeys)
{
    // 'X' needs panel type 0 and a box that is empty or holds only X; a digit is refused after an
    // X or when four characters are there. Backspace passes even in a full box.
    const KeyCase cases[] = {
        {'5', "", 1, true},    {'X', "", 1, false},  {'X', "", 0, true},      {'X', "XX", 0, true},
        {'1', "XX", 0, false}, {'X', "1", 0, false}, {'a', "", 0, false},     {'\b', "XXXX", 0, true},
        {'1', "1234", 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StopEditorCore::acceptsKey(c.key, c.current, c.type), c.accepted) << c.key << " after " << c.current;
}

TEST_F(Editor, MnemoSyntaxErrorStopsBothStores)
{
    ed.ClearForm();
    ed.EditN = "3";
    // Makes the grid, not the text page, the source of the record.
    ed.MnemoPage = true;
    ed.Grid = {" f1 'A'"};
    ed.gridChanged();
    EXPECT_FALSE(ed.Store());
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Syntaktická chyba v mnemo jazyce: \rChybí koncové CR"}));
    std::string error;
    // The silent store meets the same error but hands back the bare message in the string, without
    // the heading Store puts before it.
    EXPECT_FALSE(ed.StoreRecord(error));
    EXPECT_EQ(error, "Chybí koncové CR");
    EXPECT_TRUE(db->ZASTAVKY.empty());
    ed.Grid = {" f1 'A' CR"};
    ed.gridChanged();
    EXPECT_TRUE(ed.StoreRecord(error));
    // A success must clear the error text left from the failed attempt.
    EXPECT_EQ(error, "");
    // The row names no spacing, so no 0xB byte appears between the font and the text.
    EXPECT_EQ(db->ZASTAVKY.entry(0), "0003  " + B({0xE1, 'A', 0x0D}));
}

TEST_F(Editor, DeletedGridRowIsNotStored)
{
    // A record of three lines does not fit the text page, so it opens on the mnemo page with one
    // grid row for each line, split at 0x0A.
    ed.ShowRecord(9, B({0xE1, 0xB1, 'A', 0x0A, 0xE1, 0xB1, 'B', 0x0A, 0xE1, 0xB1, 'C', 0x0D}));
    EXPECT_TRUE(ed.MnemoPage);
    EXPECT_TRUE(ed.PreviewVisible);
    ASSERT_EQ(ed.Grid.size(), 3u);
    ed.Grid.erase(ed.Grid.begin() + 1); // Ctrl+Delete on the second row
    ed.gridChanged();
    ASSERT_TRUE(ed.Store());
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE1, 0xB1, 'A', 0x0A, 0xE1, 0xB1, 'C', 0x0D}));
}

TEST_F(Editor, SilentStoreKeepsNumberAndTypedEquivalent)
{
    db->EquivalentsMode = 1;
    ed.ClearForm();
    type("Name");
    // While nothing has been typed into the equivalent, it follows the text.
    EXPECT_EQ(ed.Ekvi, "Name");
    ed.EditN = "5";
    ed.Ekvi = "Typed";
    ed.EkviDefault = false;
    // The selection is cleared so that the check below can tell whether the silent store touches
    // it; Store, in contrast, selects the stored record.
    host.setSelectedIndex(ItemKind::Stops, -1);
    std::string error;
    ASSERT_TRUE(ed.StoreRecord(error));
    EXPECT_EQ(db->ZASTAVKY.key(0), "0005");
    EXPECT_EQ(db->ZASTAVKY.data(0), B({0xE4, 0xB1, 'N', 'a', 'm', 'e', 0x0D}) + "Typed");
    EXPECT_EQ(host.selectedIndex(ItemKind::Stops), -1); // the picker keeps its selection
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(Editor, SilentStoreMarksTheDocumentModified)
{
    // the record reaches the list only through the silent store: closing must still ask to save it
    ed.ClearForm();
    type("Name");
    ed.EditN = "5";
    // The flag is cleared after typing, so only StoreRecord can have set it.
    host.setDocumentModified(false);
    std::string error;
    ASSERT_TRUE(ed.StoreRecord(error));
    EXPECT_EQ(db->ZASTAVKY.key(0), "0005");
    EXPECT_TRUE(host.documentModified());
}

TEST_F(Editor, EquivalentsStoredOnlyWhenDifferent)
{
    db->EquivalentsMode = 1;
    const std::string code = B({0xE4, 0xB1, 'N', 'a', 'm', 'e', 0x0D});
    struct Case {
        std::string box;
        std::string stored;
    };
    for (const Case& c : {Case{"Name", ""}, Case{"", ""}, Case{"Other", "Other"}}) {
        // The key is the same in each round, so the list is emptied to keep the overwrite question
        // out of it.
        db->ZASTAVKY.clear();
        ed.ClearForm();
        type("Name");
        ed.EditN = "1";
        ed.Ekvi = c.box;
        ASSERT_TRUE(ed.Store());
        EXPECT_EQ(db->ZASTAVKY.data(0), code + c.stored) << c.box;
    }
}

TEST_F(Editor, StoredEquivalentShownThenActivationShowsTheDefault)
{
    db->EquivalentsMode = 1;
    const std::string code = B({0xE4, 0xB1, 'N', 'a', 'm', 'e', 0x0D});
    db->ZASTAVKY.insert("0001", code + "Own");
    ed.ShowRecord(1, db->ZASTAVKY.data(0));
    EXPECT_EQ(ed.Ekvi, "Own");
    EXPECT_FALSE(ed.EkviDefault);
    // The stored "Own" is replaced in the form by the default derived from the text. The list
    // still holds it until Store writes the record again, this time without an equivalent.
    ed.ShowEquivalent(true); // activation
    EXPECT_EQ(ed.Ekvi, "Name");
    EXPECT_TRUE(ed.EkviDefault);
    asker.replies = {Reply::Yes};
    ASSERT_TRUE(ed.Store());
    EXPECT_EQ(db->ZASTAVKY.data(0), code);
}

TEST_F(Editor, DeleteOneAndAllMarkTheDocument)
{
    db->ZASTAVKY.insert("0001", "a\r");
    db->ZASTAVKY.insert("0002", "b\r");
    db->ZASTAVKY.insert("0003", "c\r");
    ed.ShowRecord(3, "c\r");
    EXPECT_TRUE(ed.DeleteOne());
    EXPECT_EQ(asker.texts.at(0), "Skutečně vymazat zastávku 0003 ?");
    EXPECT_TRUE(host.documentModified());
    // Deleting the last of three records leaves two, and the form moves to 0002.
    EXPECT_EQ(ed.EditN, "0002"); // the last entry comes in
    EXPECT_EQ(host.current(ItemKind::Stops), 2);

    host.setDocumentModified(false);
    // One refusal is queued: the first DeleteAll uses it and leaves the list alone, the second is
    // agreed to.
    asker.replies = {Reply::No};
    EXPECT_FALSE(ed.DeleteAll());
    EXPECT_EQ(db->ZASTAVKY.count(), 2);
    EXPECT_TRUE(ed.DeleteAll());
    EXPECT_EQ(asker.texts.back(), "Skutečně vymazat všechny zastávky?");
    EXPECT_TRUE(db->ZASTAVKY.empty());
    EXPECT_TRUE(host.documentModified());
    EXPECT_FALSE(ed.DataMenusEnabled);
    EXPECT_EQ(ed.EditN, "");
}

TEST_F(Editor, UndoRestoresTheShownRecord)
{
    ed.ShowRecord(4, B({0xE4, 0xB1, 'O', 'l', 'd', 0x0D}));
    type("New");
    // Makes sure the edit really changed the record, or the undo below would prove nothing.
    EXPECT_NE(ed.RecordData, ed.UndoData);
    ed.Undo();
    EXPECT_EQ(ed.RecordData, B({0xE4, 0xB1, 'O', 'l', 'd', 0x0D}));
    // Undo brings back the text page along with the bytes.
    EXPECT_EQ(ed.Page.text, "Old");
    EXPECT_FALSE(ed.UndoEnabled);
}

TEST_F(Editor, HaltPositionFollowsTheEdit)
{
    ed.ShowRecord(4, B({0xE4, 0xB1, 'A', 'b', 'c', 0x0D}));
    ed.Page.text = "Abxc";
    // "Abc" and "Abxc" first differ at the third character, counted from 1.
    EXPECT_EQ(ed.textChanged(), 3);
}

TEST_F(Editor, ShowByNumberAndStepping)
{
    db->ZASTAVKY.insert("0001", "a\r");
    db->ZASTAVKY.insert("0004", "d\r");
    ed.EditN = "4";
    EXPECT_TRUE(ed.ShowByNumber());
    EXPECT_EQ(ed.EditN, "0004");
    EXPECT_EQ(host.selectedIndex(ItemKind::Stops), 1);
    ed.Step(false);
    EXPECT_EQ(ed.EditN, "0001");
    // Stepping down from the first record stays there instead of wrapping round or clearing the
    // form.
    ed.Step(false);
    EXPECT_EQ(ed.EditN, "0001");
    ed.EditN = "9";
    EXPECT_FALSE(ed.ShowByNumber());
    EXPECT_EQ(ed.EditN, "0009");
    // A number that is not in the list gets an empty record ready to be filled, and the box shows
    // it padded.
    EXPECT_EQ(ed.RecordData, "\r");
}

TEST_F(Editor, FlushRightKeepsAWideTextInsideTheWindow)
{
    // font 4: two columns a character, one of spacing
    struct Case {
        uint8_t first, last;
        int chars;
        int column;
    } cases[] = {
        {0, 134, 2, 130},  // fits: flush with the last column
        {0, 134, 45, 1},   // 134 columns: one to spare
        {0, 134, 46, 0},   // 137 columns: would start left of the panel
        {24, 134, 50, 24}, // wider than a window that does not start at 0
    };
    // The column is last + 1 - width, but not below the first column of the window: two characters
    // take 5 columns and give 130; 46 would give 135 - 137 = -2 and are held at 0. The last case
    // takes 149 columns in a window of 111 and stays at 24.
    for (const Case& c : cases) {
        db->StopWindow = {0, 7, c.first, c.last};
        ed.ClearForm();
        type(std::string(size_t(c.chars), 'A'));
        // The font is set by hand because the wide texts do not fit the autoformat row.
        ed.setFont(4);
        ASSERT_TRUE(ed.position(StopEditorCore::Position::FlushRight));
        EXPECT_EQ(ed.Page.column, c.column) << c.chars;
        // The record must carry the limited column as well, offset by 16: column 24 is written as
        // 40.
        const std::string escS = B({0x1B, 's', c.column + 16});
        EXPECT_NE(ed.RecordData.find(escS), std::string::npos) << c.chars;
    }
}

TEST_F(Editor, ImportEndBringsTheFirstRecordIn)
{
    // Reading through the importer fills the list but leaves the form alone; ending the import is
    // what shows a record.
    ASSERT_TRUE(ed.importer().readTextBytes("3\tThree\r\n8\tEight\r\n", "a.txt", false));
    // With nothing selected, the first record, 0003, is the one to come in.
    host.setSelectedIndex(ItemKind::Stops, -1);
    ed.Import("/nonexistent/x.zst", FilterRecord, true); // a failed read still ends the import
    EXPECT_EQ(ed.EditN, "0003");
    EXPECT_TRUE(host.documentModified());
    EXPECT_TRUE(ed.DataMenusEnabled);
}

TEST_F(Editor, StopsSectionOfAPanelImage)
{
    QTemporaryDir dir;
    auto other = makeDb();
    other->ZASTAVKY.insert("0002", B({0xE1, 0xB1, 'T', 'w', 'o', 0x0D}));
    other->ZASTAVKY.insert("0005", B({0xE1, 0xB1, 'F', 'i', 'v', 'e', 0x0D}));
    other->LINKY.insert("0001", B({'L', 0x0D}));
    const std::string path = (dir.path() + "/p.hex").toStdString();
    ASSERT_TRUE(WritePanelImage(*other, path, ImageContainer::IntelHex, asker)) << asker.texts.at(0);
    // 0005 clashes with the image, while 0009 is not in it and has to survive an import that adds
    // to the list.
    db->ZASTAVKY.insert("0005", "old\r");
    db->ZASTAVKY.insert("0009", "keep\r");
    asker.overwriteReplies = {OverwriteReply::Skip};
    EXPECT_TRUE(ed.Import(path, FilterHex, true));
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Zastávka 0005 již existuje! \rPřepsat ji?"}));
    EXPECT_EQ(db->ZASTAVKY.count(), 3);
    // The keys are now 0002, 0005 and 0009, so index 1 is the skipped record with its old data.
    EXPECT_EQ(db->ZASTAVKY.data(1), "old\r");
    EXPECT_TRUE(db->LINKY.empty());
    EXPECT_FALSE(ed.Page.autoformat);
    // With false the image replaces the list, so 0009 and the old 0005 are gone and the entries
    // equal those of the source.
    EXPECT_TRUE(ed.Import(path, FilterHex, false));
    EXPECT_EQ(db->ZASTAVKY.entries(), other->ZASTAVKY.entries());
}

TEST(EditorPreview, EditsGoToTheEmulatorsStopWindow)
{
    auto db = makeDb();
    Emulator emulator(*db);
    EmulatorEditorHost host(emulator, ItemKind::Stops);
    test::ScriptedAsker asker;
    StopEditorCore ed(*db, host, asker);
    ed.ShowRecord(4, B({0xE4, 0xB1, 'A', 'b', 'c', 0x0D}));
    // Showing a record passes it to the emulator's window at once, without a store.
    EXPECT_EQ(db->Windows[WinStop].Text, ed.RecordData);
    EXPECT_EQ(db->Windows[WinStop].Number, 4);
    ed.Page.text = "Abxc";
    ed.textChanged();
    EXPECT_EQ(db->Windows[WinStop].Text, ed.RecordData);
    EXPECT_EQ(db->Windows[WinStop].CharLimit, 3); // the halt position of the edit
    host.setDemo(WinStop, true);
    EXPECT_EQ(db->Windows[WinStop].Demo, 1);
    host.setEditing(WinStop, true);
    // Starting to edit ends the demo in that window.
    EXPECT_EQ(db->Windows[WinStop].Demo, 0);
}

TEST_F(Editor, ExportAsksBeforeReplacingAFile)
{
    QTemporaryDir dir;
    db->ZASTAVKY.insert("0001", B({'A', 0x0D}));
    const std::string path = (dir.path() + "/s.txt").toStdString();
    EXPECT_TRUE(ed.Export(path, FilterText));
    EXPECT_TRUE(asker.texts.empty());
    // The first export found no file and asked nothing. This refusal is for the second, after
    // which the file must still hold one record.
    asker.replies = {Reply::No};
    db->ZASTAVKY.insert("0002", B({'B', 0x0D}));
    EXPECT_FALSE(ed.Export(path, FilterText));
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Soubor " + path + " již existuje. \rPřepsat ho?"}));
    EXPECT_EQ(test::readFile(QString::fromStdString(path)), "0001\tA\r\n");
    EXPECT_TRUE(ed.Export(path, FilterText));
    EXPECT_EQ(test::readFile(QString::fromStdString(path)), "0001\tA\r\n0002\tB\r\n");
}

TEST_F(Editor, DamagedImageAddedToTheListKeepsWhatWasRead)
{
    QTemporaryDir dir;
    auto other = makeDb();
    // Twenty records, enough to spread over several lines of the hex file, so damage near the end
    // leaves some of them readable.
    for (int i = 10; i < 30; ++i)
        other->ZASTAVKY.insert(itemKey(i), B({0xE1, 0xB1, 'S', 't', 'o', 'p', 0x0D}));
    const std::string path = (dir.path() + "/p.hex").toStdString();
    ASSERT_TRUE(WritePanelImage(*other, path, ImageContainer::IntelHex, asker));
    // the checksum of the last data line is wrong
    std::string hex = test::readFile(QString::fromStdString(path));
    const size_t end = hex.rfind(":00000001FF");
    // The line break directly before the end record starts at end - 2, so a search from end - 3
    // lands on the break before that one. The character in front of it is the last checksum digit
    // of the line which that break closes.
    const size_t sum = hex.rfind("\r\n", end - 3) - 1;
    // Swapping between '0' and '1' guarantees a different digit whatever was there.
    hex[sum] = hex[sum] == '0' ? '1' : '0';
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path), hex));

    db->ZASTAVKY.insert("0005", "keep\r");
    host.setDocumentModified(false);
    EXPECT_FALSE(ed.Import(path, FilterHex, true));
    EXPECT_EQ(asker.texts, (std::vector<std::string>{resText(417) + "\r" + path}));
    EXPECT_EQ(db->ZASTAVKY.data(0), "keep\r");
    // The bounds include the kept 0005: all twenty records would make 21.
    EXPECT_GT(db->ZASTAVKY.count(), 5);  // the records before the damaged line
    EXPECT_LT(db->ZASTAVKY.count(), 21); // not those after it
    // The import failed, yet the list did change, so the document has to count as modified.
    EXPECT_TRUE(host.documentModified());
}

TEST_F(Editor, TextPageControls)
{
    ed.ClearForm();
    EXPECT_FALSE(ed.setInverted(true)); // nothing to invert yet
    EXPECT_FALSE(ed.position(StopEditorCore::Position::FlushLeft));
    type("AB"); // font 4: 2 + 1 + 2 = 5 columns in the 135 of the stop window
    EXPECT_EQ(ed.Page.width, 5);
    EXPECT_TRUE(ed.position(StopEditorCore::Position::FlushRight));
    // The last column is 134, so five columns start at 134 - 5 + 1 = 130.
    EXPECT_EQ(ed.Page.column, 130);
    EXPECT_TRUE(ed.position(StopEditorCore::Position::Right)); // 130 <= 134 - 5 is false: stays
    EXPECT_EQ(ed.Page.column, 130);
    EXPECT_TRUE(ed.position(StopEditorCore::Position::Left));
    EXPECT_EQ(ed.Page.column, 129);
    EXPECT_TRUE(ed.position(StopEditorCore::Position::FlushLeft));
    // At the left edge the step reports success but the column stays at 0, written below as 16.
    EXPECT_TRUE(ed.position(StopEditorCore::Position::Left));
    EXPECT_EQ(ed.Page.column, 0);
    EXPECT_EQ(ed.RecordData, B({0xE4, 0xB1, 0x1B, 's', 16, 'A', 'B', 0x0D}));
    EXPECT_TRUE(ed.position(StopEditorCore::Position::Centre));
    // Centring removes the ESC 's' column from the record.
    EXPECT_EQ(ed.RecordData, B({0xE4, 0xB1, 'A', 'B', 0x0D}));

    ed.setFont(2);
    // The spacing goes from 1 to 2, which shows as 0xB2. Choosing font or spacing by hand has
    // switched autoformat off.
    ed.stepSpacing(+1);
    EXPECT_FALSE(ed.Page.autoformat);
    EXPECT_EQ(ed.RecordData, B({0xE2, 0xB2, 'A', 'B', 0x0D}));
    ed.setAutoformat(false);
    EXPECT_EQ(ed.RecordData, B({0xE2, 0xB2, 'A', 'B', 0x0D})); // unchecking waits for the next rebuild
    // Switching autoformat on rebuilds at once and returns to font 4 and spacing 1, discarding the
    // manual choice.
    ed.setAutoformat(true);
    EXPECT_EQ(ed.RecordData, B({0xE4, 0xB1, 'A', 'B', 0x0D}));

    ed.setRunning(true);
    EXPECT_TRUE(ed.PreviewVisible);
    ed.setInverted(true);
    EXPECT_EQ(ed.RecordData, B({0xE4, 0xB1, 0x1B, 't', 0x11, 0x1B, 'i', 'A', 'B', 0x1B, 'i', 0x0B, 0x0D}));
    // Leaving running mode returns to a centred text and hides the preview again.
    ed.setRunning(false);
    EXPECT_TRUE(ed.Page.centred);
    EXPECT_FALSE(ed.PreviewVisible);
}
