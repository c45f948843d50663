// The shared text-editor core run over every item kind's description: one table of cases per kind.
#include "inner/core/edzastcore.h"

#include "inner/core/strings.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

std::unique_ptr<PanelDatabase> makeDb()
{
    auto db = std::make_unique<PanelDatabase>();
    db->KeyTable = DefaultKeyTable();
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

struct KindCase {
    const char* name;
    EditorKind kind;
    bool fourDigitCommand;  // IBIS "zC" enabled
    const char* numberText; // of 7
    int digits;
    bool equivalents;
    bool gridUndo;
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

const KindCase kCases[] = {
    {"stops", EditorKind::stops(), false, "0007", 4, true, false},
    {"destinations3", EditorKind::destinations(), false, "007", 3, true, true},
    {"destinations4", EditorKind::destinations(), true, "0007", 4, true, true},
    {"lines", EditorKind::lines(), true, "007", 3, false, false},
    {"mim", EditorKind::mim(), false, "0007", 4, true, false},
};

struct KindEditor : testing::TestWithParam<KindCase> {
    std::unique_ptr<PanelDatabase> db = makeDb();
    test::ScriptedAsker asker;
    std::unique_ptr<StandaloneEditorHost> host;
    std::unique_ptr<ItemEditorCore> ed;

    void SetUp() override
    {
        db->setIbis(Ibis_z, !GetParam().fourDigitCommand);
        db->setIbis(Ibis_zC, GetParam().fourDigitCommand);
        host = std::make_unique<StandaloneEditorHost>(db->list(GetParam().kind.kind), GetParam().kind.kind);
        ed = std::make_unique<ItemEditorCore>(*db, *host, asker, GetParam().kind);
    }
    ItemList& list() { return db->list(GetParam().kind.kind); }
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
    EXPECT_EQ(list().key(0), "0007");
    EXPECT_EQ(ed->EditN, c.numberText);
    EXPECT_TRUE(host->documentModified());
    EXPECT_EQ(host->selectedIndex(c.kind.kind), 0);

    // the second store of the same number asks the kind's own question, naming the number text
    typeAndStore("7", "CD");
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), FormatMsg(c.kind.overwriteText, c.numberText));
    EXPECT_EQ(list().count(), 1);

    // showing it again by number, and a missing number prepared as new
    ed->EditN = "7";
    EXPECT_TRUE(ed->ShowByNumber());
    EXPECT_EQ(ed->EditN, c.numberText);
    ed->EditN = "8";
    EXPECT_FALSE(ed->ShowByNumber());
    EXPECT_EQ(ed->EditN, c.numberText == std::string("007") ? "008" : "0008");
}

TEST_P(KindEditor, NumberBoxTakesTheKindsDigitsAndXOnlyForStops)
{
    const KindCase& c = GetParam();
    const std::string full(size_t(c.digits), '1');
    EXPECT_FALSE(ed->acceptsKey('1', full));
    EXPECT_TRUE(ed->acceptsKey('1', full.substr(1)));
    EXPECT_TRUE(ed->acceptsKey('\b', full));
    db->PanelType = 0;
    EXPECT_EQ(ed->acceptsKey('X', ""), c.kind.unnumbered);
    // a number wider than the configured width is no key
    ed->EditN = "1234";
    EXPECT_EQ(ed->keyOfNumberBox(), c.digits == 3 ? "" : "1234");
    ed->EditN = "XXXX";
    EXPECT_EQ(ed->keyOfNumberBox(), c.kind.unnumbered ? "XXXX" : "");
}

TEST_P(KindEditor, DeleteOneAndAllAskTheKindsQuestionsAndChangeTheDocument)
{
    const KindCase& c = GetParam();
    typeAndStore("7", "AB");
    typeAndStore("9", "CD");
    host->setDocumentModified(false);
    ed->EditN = c.numberText;
    ASSERT_TRUE(ed->DeleteOne());
    EXPECT_EQ(asker.texts.back(), FormatMsg(c.kind.deleteOneText, c.numberText));
    EXPECT_EQ(list().count(), 1);
    EXPECT_TRUE(host->documentModified());

    host->setDocumentModified(false);
    ASSERT_TRUE(ed->DeleteAll());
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
    ed->EkviDefault = false;
    ed->Ekvi = "Jinak";
    std::string error;
    ASSERT_TRUE(ed->StoreRecord(error));
    const std::string data = list().data(0);
    EXPECT_EQ(data.size() > 5 && data.substr(data.size() - 5) == "Jinak", c.equivalents) << data;
    EXPECT_TRUE(host->documentModified());
}

TEST_P(KindEditor, GridEditEnablesUndoOnlyWhereTheKindSaysSo)
{
    typeAndStore("7", "AB");
    EXPECT_FALSE(ed->UndoEnabled);
    ed->gridChanged();
    EXPECT_EQ(ed->UndoEnabled, GetParam().gridUndo);
    ed->Undo();
    EXPECT_FALSE(ed->UndoEnabled);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindEditor, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditorKindDescription, NumberTextsFilesAndSectionsFollowTheConfiguration)
{
    PanelDatabase db;
    const EditorKind d = EditorKind::destinations();
    // neither command or both: four digits exactly when "zC" is enabled
    EXPECT_EQ(d.digits(db), 3);
    EXPECT_EQ(d.recordExtensionFor(db), ".cil");
    EXPECT_EQ(d.imageSectionFor(db), 3);
    EXPECT_EQ(d.numberTextOfKey("0123", db), "123");
    db.setIbis(Ibis_z, true);
    db.setIbis(Ibis_zC, true);
    EXPECT_EQ(d.digits(db), 4);
    EXPECT_EQ(d.recordExtensionFor(db), ".ci4");
    EXPECT_EQ(d.imageSectionFor(db), 4);
    EXPECT_EQ(d.numberText(123, db), "0123");
    EXPECT_EQ(d.maxNumber(db), 9999);
    EXPECT_EQ(EditorKind::lines().numberText(5, db), "005");
    EXPECT_EQ(EditorKind::lines().maxNumber(db), 999);
    EXPECT_EQ(EditorKind::stops().numberText(kUnnumbered, db), "XXXX");
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops, ItemKind::Mim})
        EXPECT_EQ(EditorKind::of(k).kind, k);
}
