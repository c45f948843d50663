// The shared text-editor core run over every item kind's description: one table of cases per kind.
#include "inner/core/edzastcore.h"

#include "inner/core/panelimage.h"
#include "inner/core/strings.h"
#include "support/scriptedasker.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Every printable code of every font gets the same glyph, two columns wide and seven rows high, so
// a text's width depends only on its length and spacing.
std::unique_ptr<PanelDatabase> makeDb()
{
    auto db = std::make_unique<PanelDatabase>();
    db->KeyTable = DefaultKeyTable(PanelFamily::Inner);
    for (int f = 0; f < kFontCount; ++f)
        for (int c = 32; c < 256; ++c)
            db->Fonts[size_t(f)][size_t(c)].reset(2, 7);
    // All rows are set to 255 first and row 0 afterwards; in the other order the loop would wipe
    // the one usable row. Row 0 gives font 4 with spacing 1, so a short text typed with autoformat
    // on is stored with 0xE4, 0xB1 in front.
    for (auto& r : db->AutoformatTable)
        r = {255, 255, 0};
    db->AutoformatTable[0] = {4, 1, 0};
    db->PanelType = 1;
    db->FwVersion = Fw212;
    return db;
}

// The expected values are written out by hand and not taken from EditorKind, so that a wrong
// description fails the tests.
struct KindCase {
    const char* name;
    EditorKind kind;
    bool fourDigitCommand;  // IBIS "zC" enabled
    const char* numberText; // of 7
    int digits;
    // True where a typed equivalent is kept behind the record's code by the silent store.
    bool equivalents;
    bool gridUndo;
};

// Takes ints because values such as 0xE3 would be a narrowing error in a list of signed chars.
// Appending byte by byte also keeps zero bytes, which a C string would end at, as in the length
// bytes {4, 0}.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase; without it a failing case is printed as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Destinations come twice because their width follows the configuration: "007" without "zC",
// "0007" with it. Lines run with "zC" enabled and still expect three digits, which shows that the
// command does not widen them.
const KindCase kCases[] = {
    {"stops", EditorKind::stops(), false, "0007", 4, true, false},
    {"destinations3", EditorKind::destinations(), false, "007", 3, true, true},
    {"destinations4", EditorKind::destinations(), true, "0007", 4, true, true},
    {"lines", EditorKind::lines(), true, "007", 3, false, false},
    {"mim", EditorKind::mim(), false, "0007", 4, true, false},
};

// The editor is built on the database, the host and the asker, so it is declared after them:
// members are destroyed in reverse order and the editor goes first.
struct KindEditor : testing::TestWithParam<KindCase> {
    std::unique_ptr<PanelDatabase> db = makeDb();
    test::ScriptedAsker asker;
    std::unique_ptr<StandaloneEditorHost> host;
    std::unique_ptr<ItemEditorCore> ed;

    void SetUp() override
    {
        // Exactly one of the two commands is enabled, and this is settled before the editor
        // exists.
        db->setIbis(Ibis_z, !GetParam().fourDigitCommand);
        db->setIbis(Ibis_zC, GetParam().fourDigitCommand);
        // The host must be made before the editor, whose constructor call dereferences it.
        host = std::make_unique<StandaloneEditorHost>(db->list(GetParam().kind.kind), GetParam().kind.kind);
        ed = std::make_unique<ItemEditorCore>(*db, *host, asker, GetParam().kind);
    }
    ItemList& list() { return db->list(GetParam().kind.kind); }
    // ClearForm comes first, since it would otherwise wipe the number and text; textChanged then
    // rebuilds the record from the page before Store takes it. A failed ASSERT leaves only this
    // helper, so the calling test runs on.
    void typeAndStore(const std::string& number, const std::string& text)
    {
        ed->ClearForm();
        ed->EditN = number;
        ed->Page.text = text;
        ed->textChanged();
        ASSERT_TRUE(ed->Store());
    }
};

} // namespace

TEST_P(KindEditor, KeysAreFourCharactersAndTheNumberTextFollowsTheWidth)
{
    const KindCase& c = GetParam();
    EXPECT_EQ(ed->digits(), c.digits);
    typeAndStore("7", "AB");
    // The list key has four characters even where the box shows three: a typed "7" is stored as
    // "0007" and shown as "007" in a three-digit kind.
    EXPECT_EQ(list().key(0), "0007");
    EXPECT_EQ(ed->EditN, c.numberText);
    EXPECT_TRUE(host->documentModified());
    EXPECT_EQ(host->selectedIndex(c.kind.kind), 0);

    // the second store of the same number asks the kind's own question, naming the number text
    typeAndStore("7", "CD");
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), FormatMsg(c.kind.overwriteText, c.numberText));
    // The count stays at one because the second store replaced the record under the same key.
    EXPECT_EQ(list().count(), 1);

    // showing it again by number, and a missing number prepared as new
    ed->EditN = "7";
    EXPECT_TRUE(ed->ShowByNumber());
    EXPECT_EQ(ed->EditN, c.numberText);
    ed->EditN = "8";
    EXPECT_FALSE(ed->ShowByNumber());
    // The missing number is still padded to the kind's width. One side is wrapped in std::string
    // because comparing two const char pointers would compare addresses, not characters.
    EXPECT_EQ(ed->EditN, c.numberText == std::string("007") ? "008" : "0008");
}

TEST_P(KindEditor, NumberBoxTakesTheKindsDigitsAndXOnlyForStops)
{
    const KindCase& c = GetParam();
    // A box filled to the kind's width. It refuses another digit, takes one when a character
    // shorter, and lets backspace through even when full.
    const std::string full(size_t(c.digits), '1');
    EXPECT_FALSE(ed->acceptsKey('1', full));
    EXPECT_TRUE(ed->acceptsKey('1', full.substr(1)));
    EXPECT_TRUE(ed->acceptsKey('\b', full));
    // 'X' is accepted only at panel type 0, and makeDb sets type 1, so without this line the stops
    // case would fail.
    db->PanelType = 0;
    EXPECT_EQ(ed->acceptsKey('X', ""), c.kind.unnumbered);
    // a number wider than the configured width is no key
    ed->EditN = "1234";
    EXPECT_EQ(ed->keyOfNumberBox(), c.digits == 3 ? "" : "1234");
    // "XXXX" is a key only for a kind that has unnumbered items; elsewhere the result is empty, as
    // for a number that is too wide.
    ed->EditN = "XXXX";
    EXPECT_EQ(ed->keyOfNumberBox(), c.kind.unnumbered ? "XXXX" : "");
}

TEST_P(KindEditor, DeleteOneAndAllAskTheKindsQuestionsAndChangeTheDocument)
{
    const KindCase& c = GetParam();
    typeAndStore("7", "AB");
    typeAndStore("9", "CD");
    // Storing has already set the flag, so it is cleared here and again before DeleteAll;
    // otherwise the checks would pass without the deletion doing anything.
    host->setDocumentModified(false);
    // The form still holds number 9 from the second store, so the box is pointed back at 7 to
    // choose the record to delete.
    ed->EditN = c.numberText;
    ASSERT_TRUE(ed->DeleteOne());
    EXPECT_EQ(asker.texts.back(), FormatMsg(c.kind.deleteOneText, c.numberText));
    EXPECT_EQ(list().count(), 1);
    EXPECT_TRUE(host->documentModified());

    host->setDocumentModified(false);
    ASSERT_TRUE(ed->DeleteAll());
    // The question for the whole list names no number, so it is compared with the plain resource
    // text and not with a formatted one.
    EXPECT_EQ(asker.texts.back(), resText(c.kind.deleteAllText));
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(host->documentModified());
}

TEST_P(KindEditor, SilentStoreKeepsATypedEquivalentWhereTheKindHasThem)
{
    const KindCase& c = GetParam();
    db->EquivalentsMode = 1;
    ed->ClearForm();
    ed->EditN = "7";
    ed->Page.text = "AB";
    ed->textChanged();
    // Marks the equivalent as typed by the user and not derived from the text, so that "Jinak" is
    // the value to be stored.
    ed->EkviDefault = false;
    ed->Ekvi = "Jinak";
    std::string error;
    ASSERT_TRUE(ed->StoreRecord(error));
    const std::string data = list().data(0);
    // The size test comes first because size() - 5 is unsigned and would wrap on a shorter record.
    // With equivalents the five code bytes of "AB" are followed by the five letters of "Jinak"; a
    // kind without them must drop the typed text.
    EXPECT_EQ(data.size() > 5 && data.substr(data.size() - 5) == "Jinak", c.equivalents) << data;
    EXPECT_TRUE(host->documentModified());
}

TEST_P(KindEditor, GridEditEnablesUndoOnlyWhereTheKindSaysSo)
{
    typeAndStore("7", "AB");
    // Typing enabled undo and the store switched it off again, so what follows comes from
    // gridChanged alone.
    EXPECT_FALSE(ed->UndoEnabled);
    ed->gridChanged();
    EXPECT_EQ(ed->UndoEnabled, GetParam().gridUndo);
    // Undo is also called where the grid did not enable it; the flag must end up false in both
    // cases.
    ed->Undo();
    EXPECT_FALSE(ed->UndoEnabled);
}

// GoogleTest demands unique case names of letters, digits and underscores, which is why the two
// destination rows carry their digit count in the name.
INSTANTIATE_TEST_SUITE_P(Kinds, KindEditor, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditorKindDescription, NumberTextsFilesAndSectionsFollowTheConfiguration)
{
    // A fresh database has neither command enabled, which gives the three-digit side; enabling
    // both further down gives the four-digit side.
    PanelDatabase db;
    const EditorKind d = EditorKind::destinations();
    // neither command or both: four digits exactly when "zC" is enabled
    EXPECT_EQ(d.digits(db), 3);
    EXPECT_EQ(d.recordExtensionFor(db), ".cil");
    EXPECT_EQ(d.imageSectionFor(db), 3);
    // The key's leading zero is dropped for display: "0123" becomes "123" at three digits.
    EXPECT_EQ(d.numberTextOfKey("0123", db), "123");
    db.setIbis(Ibis_z, true);
    db.setIbis(Ibis_zC, true);
    EXPECT_EQ(d.digits(db), 4);
    EXPECT_EQ(d.recordExtensionFor(db), ".ci4");
    EXPECT_EQ(d.imageSectionFor(db), 4);
    EXPECT_EQ(d.numberText(123, db), "0123");
    EXPECT_EQ(d.maxNumber(db), 9999);
    // "zC" is enabled at this point, yet lines keep three digits and a highest number of 999.
    EXPECT_EQ(EditorKind::lines().numberText(5, db), "005");
    EXPECT_EQ(EditorKind::lines().maxNumber(db), 999);
    EXPECT_EQ(EditorKind::stops().numberText(kUnnumbered, db), "XXXX");
    // Looking a description up by item kind must return the one for that same kind.
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops, ItemKind::Mim})
        EXPECT_EQ(EditorKind::of(k).kind, k);
}

namespace {

// Item files of the other kinds: key widths by kind, configuration and file name.
struct KindFiles : testing::Test {
    std::unique_ptr<PanelDatabase> db = makeDb();
    test::ScriptedAsker asker;
    ProgressHost host;
    QTemporaryDir dir;
    // Four bytes long, which is the {4, 0} written before it in the files below.
    const std::string rec = B({0xE3, 0xB1, 'A', 0x0D});

    std::string path(const char* name) { return (dir.path() + "/" + name).toStdString(); }
    // The QFile closes when it goes out of scope, so the bytes are on disk before a test reads the
    // path.
    void write(const std::string& p, const std::string& bytes)
    {
        QFile f(QString::fromStdString(p));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    void fourDigits(bool on)
    {
        db->setIbis(Ibis_z, !on);
        db->setIbis(Ibis_zC, on);
    }
    // Each call uses a new importer, so no answer or state carries over from one file to the next.
    // The false argument replaces the list instead of adding to it: after a.dat is read, key 0007
    // from a.cil is gone. The autoformat result is not looked at.
    bool read(const EditorKind& kind, const std::string& p)
    {
        ItemImporter importer{*db, kind, asker, host};
        bool af = true;
        return importer.readRecordFile(p, false, af);
    }
};

} // namespace

TEST_F(KindFiles, LineRecordFilesHaveThreeDigitKeysWhateverTheirNameAndKeepTheWholeRecord)
{
    const EditorKind lines = EditorKind::lines();
    db->EquivalentsMode = 1;
    db->LINKY.insert("0007", rec + "Eq");
    const std::string bytes = exportItems(*db, lines, FilterRecord).bytes;
    // A record is its number, a two-byte length with the low byte first, and the data. The length
    // counts the equivalent too: 4 bytes of rec plus 2 of "Eq" make 6.
    EXPECT_EQ(bytes, "007" + B({6, 0}) + rec + "Eq");
    write(path("lines.dat"), "007" + B({4, 0}) + rec + "123" + B({4, 0}) + rec);
    ASSERT_TRUE(read(lines, path("lines.dat")));
    // An entry is the four-character key, two spaces and the data. The earlier 0007 with "Eq" has
    // been replaced by the one from the file.
    EXPECT_EQ(db->LINKY.entries(), (std::vector<std::string>{"0007  " + rec, "0123  " + rec}));
    EXPECT_EQ(withFilterExtension("/a/b", lines, FilterRecord, db.get()), "/a/b.lin");
}

TEST_F(KindFiles, DestinationKeysFollowTheFileNameAndTheConfiguredWidth)
{
    const EditorKind d = EditorKind::destinations();
    // a .cil file read under four digits: "0" + its three digits
    fourDigits(true);
    write(path("a.cil"), "007" + B({4, 0}) + rec);
    ASSERT_TRUE(read(d, path("a.cil")));
    EXPECT_EQ(db->CILE.key(0), "0007");
    EXPECT_EQ(exportItems(*db, d, FilterRecord).bytes, "0007" + B({4, 0}) + rec);
    EXPECT_EQ(withFilterExtension("/a/b", d, FilterRecord, db.get()), "/a/b.ci4");
    // a file named neither way is read with the configured width
    write(path("a.dat"), "1234" + B({4, 0}) + rec);
    ASSERT_TRUE(read(d, path("a.dat")));
    EXPECT_EQ(db->CILE.key(0), "1234");

    // under three digits 1234 of a .ci4 file gets the bad-number question; No stops the import
    fourDigits(false);
    // 0012 and 0013 fit three digits once their leading zero is dropped; 1234 between them does
    // not, so the list shows how far the import got.
    write(path("b.ci4"), "0012" + B({4, 0}) + rec + "1234" + B({4, 0}) + rec + "0013" + B({4, 0}) + rec);
    asker.replies = {Reply::No};
    EXPECT_FALSE(read(d, path("b.ci4")));
    EXPECT_EQ(asker.texts.back(), resText(439) + "\r[1234]\r" + resText(438));
    // Stopping does not roll back: 0012, read before the question, stays in the list.
    EXPECT_EQ(db->CILE.entries(), (std::vector<std::string>{"0012  " + rec}));
    // Yes skips it and goes on
    EXPECT_TRUE(read(d, path("b.ci4")));
    EXPECT_EQ(db->CILE.count(), 2);
    EXPECT_EQ(exportItems(*db, d, FilterRecord).bytes, "012" + B({4, 0}) + rec + "013" + B({4, 0}) + rec);
}

TEST_F(KindFiles, ACilFileIsNotWrittenWhileAKeyIsWiderThanThreeDigits)
{
    const EditorKind d = EditorKind::destinations();
    db->CILE.insert("0012", rec);
    db->CILE.insert("1234", rec);
    // No command is enabled here, so destinations have three digits and 1234 is the key that does
    // not fit; 0012 does.
    EXPECT_EQ(keyTooWide(*db, d), "1234");
    EXPECT_FALSE(saveItems(*db, d, FilterRecord, path("x.cil"), asker));
    EXPECT_EQ(asker.texts.back(), resText(439) + "\r[1234]");
    // The refusal must come before the file is created, or an empty or partial file would be left
    // behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("x.cil"))));
    // text files carry the four-character key and are written
    EXPECT_TRUE(saveItems(*db, d, FilterText, path("x.txt"), asker));
    fourDigits(true);
    EXPECT_TRUE(saveItems(*db, d, FilterRecord, path("x.ci4"), asker));
}

TEST_F(KindFiles, TextNumbersAboveTheKindsWidthAskTheBadNumberQuestion)
{
    for (const EditorKind& k : {EditorKind::lines(), EditorKind::destinations(), EditorKind::mim()}) {
        SCOPED_TRACE(int(k.kind));
        ItemImporter importer{*db, k, asker, host};
        // The asker is shared by all three rounds, so its questions are cleared for the count
        // below to cover one kind.
        asker.texts.clear();
        ASSERT_TRUE(importer.readTextBytes("1234\tAB\r\nXXXX\tCD\r\n5\tEF\r\n", "t.txt", false));
        const bool three = k.digits(*db) == 3;
        // With three digits both 1234 and "XXXX" are asked about and only 5 is stored. With four
        // digits 1234 is stored as well, leaving one question and two records.
        EXPECT_EQ(asker.texts.size(), three ? 2u : 1u); // "XXXX" is no number of these kinds
        EXPECT_EQ(db->list(k.kind).count(), three ? 1 : 2);
        // 1234 stands first in the text but 0005 comes first in the list, which is ordered by key.
        EXPECT_EQ(db->list(k.kind).key(0), "0005");
    }
}

TEST_F(KindFiles, SpecialInformationRecordFilesRoundTrip)
{
    const EditorKind m = EditorKind::mim();
    db->MIM.insert("0042", rec);
    ASSERT_TRUE(saveItems(*db, m, FilterRecord, withFilterExtension(path("m"), m, FilterRecord, db.get()), asker));
    // Emptied so that the record checked below can only have come from the file.
    db->MIM.clear();
    ASSERT_TRUE(read(m, path("m.mim")));
    EXPECT_EQ(db->MIM.entries(), (std::vector<std::string>{"0042  " + rec}));
}

TEST_P(KindEditor, AddingFromAPanelImageReadsOnlyTheKindsSectionAndAsksItsQuestion)
{
    const KindCase& c = GetParam();
    QTemporaryDir dir;
    auto other = makeDb();
    // The image has to be written under the same commands as it is read with, since they decide
    // the width and section of destinations.
    other->IbisCommands = db->IbisCommands;
    // A second kind in the same image, different from the one under test, to show that its section
    // is left alone.
    const ItemKind neighbour = c.kind.kind == ItemKind::Stops ? ItemKind::Lines : ItemKind::Stops;
    other->list(c.kind.kind).insert("0002", B({0xE1, 0xB1, 'T', 'w', 'o', 0x0D}));
    other->list(c.kind.kind).insert("0005", B({0xE1, 0xB1, 'F', 'i', 'v', 'e', 0x0D}));
    other->list(neighbour).insert("0001", B({'N', 0x0D}));
    const std::string path = (dir.path() + "/p.hex").toStdString();
    ASSERT_TRUE(WritePanelImage(*other, path, ImageContainer::IntelHex, asker));
    // Inserted after the image was written, so 0005 clashes on import while 0002 is new.
    list().insert("0005", "old\r");
    asker.texts.clear();
    asker.overwriteReplies = {OverwriteReply::Skip};
    EXPECT_TRUE(ed->Import(path, FilterHex, true));
    const std::string five = c.numberText == std::string("007") ? "005" : "0005";
    // One question only: 0002 goes in silently and 0005 is asked about and skipped, so it keeps
    // its old data at index 1.
    EXPECT_EQ(asker.texts, (std::vector<std::string>{FormatMsg(c.kind.overwriteText, five)}));
    EXPECT_EQ(list().count(), 2);
    EXPECT_EQ(list().data(1), "old\r");
    EXPECT_TRUE(db->list(neighbour).empty());
    // After the import the first record of the list is brought into the form.
    EXPECT_EQ(ed->EditN, c.numberText == std::string("007") ? "002" : "0002");
}
