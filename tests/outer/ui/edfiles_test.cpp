#include "outer/ui/edfiles.h"

#include "common/ui/recordpicker.h"
#include "outer/core/paneldatabase.h"
#include "outer/ui/formedtext.h"
#include "outer/ui/formmain.h"
#include "support/mapstore.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QAction>
#include <QComboBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;

namespace {

class OuterEditorFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = std::make_unique<TFormMAIN>(nullptr, &settings);
        w->setAsker(&asker);
        editors = std::make_unique<TextEditorWindows>(*w);
        w->setTextEditors(editors.get());
        w->database().ZASTAVKY.insert("0002", "OK\r");
        w->database().ZASTAVKY.insert("0005", "AB\r");
        editors->EnableDataMenus(ItemKind::Stops, true);
    }
    void TearDown() override
    {
        w->setTextEditors(nullptr);
        editors.reset();
    }
    // The dialogs answer with `file` under `filter` and keep what they were shown.
    EditorFileCommands& files(ItemKind kind, const QString& file, int filter)
    {
        EditorFileCommands& f = editors->files(kind);
        f.setFileDialog([this, file, filter](bool, const QString& title, const QStringList& filters, QString& out,
                                             int& index) {
            titles << title;
            shown = filters;
            out = file;
            index = filter;
            return true;
        });
        return f;
    }

    QTemporaryDir dir;
    test::MapStore settings;
    test::ScriptedAsker asker;
    std::unique_ptr<TFormMAIN> w;
    std::unique_ptr<TextEditorWindows> editors;
    QStringList titles, shown;
};

} // namespace

TEST_F(OuterEditorFiles, ExportAndLoadAStopRecordFileThroughTheMenus)
{
    const QString file = dir.filePath(QStringLiteral("stops"));
    files(ItemKind::Stops, file, 1);
    editors->editor(ItemKind::Stops).MenuUlozJako->trigger();
    const std::string bytes = test::readFile(file + QStringLiteral(".dru"));
    EXPECT_EQ(bytes, std::string("0002\x03\x00OK\r0005\x03\x00" "AB\r", 18));
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(titles.back(), QString::fromUtf8("Uložit jako"));

    // an existing file asks 423; No writes nothing
    asker.replies = {Reply::No};
    w->database().ZASTAVKY.insert("0009", "K\r");
    editors->editor(ItemKind::Stops).MenuUlozJako->trigger();
    EXPECT_EQ(test::readFile(file + QStringLiteral(".dru")), bytes);
    EXPECT_EQ(asker.texts.size(), 1u);

    files(ItemKind::Stops, file + QStringLiteral(".dru"), 1);
    w->Modified = false;
    editors->editor(ItemKind::Stops).MenuNacti->trigger();
    EXPECT_EQ(titles.back(), QString::fromUtf8("Načíst"));
    ASSERT_EQ(w->database().ZASTAVKY.count(), 2);
    EXPECT_EQ(w->database().ZASTAVKY.key(1), "0005");
    EXPECT_TRUE(w->Modified);
    EXPECT_FALSE(w->Busy);
    EXPECT_EQ(w->recordPicker(ItemKind::Stops).combo->currentIndex(), 0);
}

TEST_F(OuterEditorFiles, ImportFiltersOfEachKind)
{
    EditorFileCommands& lines = editors->files(ItemKind::Lines);
    EditorFileCommands& dests = editors->files(ItemKind::Destinations);
    EXPECT_EQ(lines.importFilters().size(), 3);
    const QStringList d = dests.importFilters();
    ASSERT_EQ(d.size(), 4);
    EXPECT_TRUE(d[0].endsWith(QStringLiteral("(*.cil)")));
    EXPECT_TRUE(d[1].endsWith(QStringLiteral("(*.hex)")));
    EXPECT_TRUE(d[2].endsWith(QStringLiteral("(*.bin)")));
    EXPECT_TRUE(d[3].endsWith(QStringLiteral("(*.zpd *.zpf)")));
    EXPECT_TRUE(dests.exportFilters()[2].endsWith(QStringLiteral("(*.cl)")));
}

TEST_F(OuterEditorFiles, EquivalentsWrittenForTheMainWindowClearTheFlag)
{
    w->database().EquivalentsMode = 1;
    w->database().CILE.insert("0007", "Brno\r");
    w->EquivalentsModified = true;
    files(ItemKind::Destinations, dir.filePath(QStringLiteral("ekv")), 1);
    EXPECT_TRUE(editors->WriteEquivalents());
    EXPECT_FALSE(w->EquivalentsModified);
    const std::string zpd = test::readFile(dir.filePath(QStringLiteral("ekv.zpd")));
    ASSERT_GT(zpd.size(), 8u);
    EXPECT_EQ(zpd.substr(0, 8), "DTAKZ100");
    EXPECT_EQ(editors->files(ItemKind::Destinations).EquivalentsFile, dir.filePath(QStringLiteral("ekv.zpd")));

    // into a ZPF that does not exist: 421, nothing written
    files(ItemKind::Destinations, dir.filePath(QStringLiteral("none")), 2);
    w->EquivalentsModified = true;
    EXPECT_FALSE(editors->WriteEquivalents());
    EXPECT_TRUE(w->EquivalentsModified);
    EXPECT_NE(asker.texts.back().find("none.zpf"), std::string::npos);
}
