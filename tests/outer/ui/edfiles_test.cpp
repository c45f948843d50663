/*
 * Drives the load and save menus of the outer text editors, with scripted answers in place of file
 * dialogs and questions. The fixture links a main window to its editor windows and puts two stops
 * into the database. A test picks path and filter through files(), triggers a command, and then
 * compares the bytes on disk, the record lists and the main window's flags. The recorded questions
 * show whether a command asked, refused or ran silently.
 */
#include "outer/ui/edfiles.h"
#include "common/core/textlines.h"
#include "outer/core/outerfiles.h"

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
        // A disabled QAction ignores trigger(), so the stops' data menus are enabled before a test
        // uses them.
        editors->EnableDataMenus(ItemKind::Stops, true);
    }
    void TearDown() override
    {
        // The main window outlives the editors, so its pointer is cleared before they go;
        // otherwise it would dangle.
        w->setTextEditors(nullptr);
        editors.reset();
    }
    // The dialogs answer with `file` under `filter` and keep what they were shown.
    EditorFileCommands& files(ItemKind kind, const QString& file, int filter)
    {
        EditorFileCommands& f = editors->files(kind);
        // file and filter are captured by value because the dialog runs later, when a menu is
        // triggered. The filter counts from 1, so filter 2 is entry 1 of the lists checked below.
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
    // Each record is a four-digit key, a two-byte length with the low byte first, and the data: 4
    // + 2 + 3 = 9 bytes, twice. The size 18 is given because a zero byte would end a plain
    // literal, and the literal is split before AB because those letters would be read as part of
    // the hex escape.
    EXPECT_EQ(bytes, std::string("0002\x03\x00OK\r0005\x03\x00" "AB\r", 18));
    EXPECT_EQ(shown.size(), 3);
    EXPECT_EQ(titles.back(), QString::fromUtf8("Uložit jako"));

    // an existing file asks 423; No writes nothing
    asker.replies = {Reply::No};
    // The added stop makes the list differ from the file, so unchanged bytes prove that No stopped
    // the write.
    w->database().ZASTAVKY.insert("0009", "K\r");
    editors->editor(ItemKind::Stops).MenuUlozJako->trigger();
    EXPECT_EQ(test::readFile(file + QStringLiteral(".dru")), bytes);
    EXPECT_EQ(asker.texts.size(), 1u);

    files(ItemKind::Stops, file + QStringLiteral(".dru"), 1);
    // Cleared so that the load itself must set it. Loading replaces the list, which is why 0009 is
    // gone and the count is 2 again.
    w->Modified = false;
    editors->editor(ItemKind::Stops).MenuNacti->trigger();
    EXPECT_EQ(titles.back(), QString::fromUtf8("Načíst"));
    ASSERT_EQ(w->database().ZASTAVKY.count(), 2);
    EXPECT_EQ(w->database().ZASTAVKY.key(1), "0005");
    EXPECT_TRUE(w->Modified);
    EXPECT_FALSE(w->Busy);
    EXPECT_EQ(w->recordPicker(ItemKind::Stops).combo->currentIndex(), 0);
}

TEST_F(OuterEditorFiles, TextFilesThroughTheMenus)
{
    // stops written as an exchange file and read back under the import dialog's exchange filter
    const QString file = dir.filePath(QStringLiteral("stops"));
    files(ItemKind::Stops, file, 3);
    editors->editor(ItemKind::Stops).MenuUlozJako->trigger();
    const std::string bytes = test::readFile(file + QStringLiteral(".zs"));
    ASSERT_FALSE(bytes.empty());
    // Emptied so that the two stops can only come from the file. The second export must then give
    // the same bytes.
    w->database().ZASTAVKY.clear();
    files(ItemKind::Stops, file + QStringLiteral(".zs"), 3);
    editors->editor(ItemKind::Stops).MenuNacti->trigger();
    EXPECT_EQ(w->database().ZASTAVKY.count(), 2);
    EXPECT_EQ(exportItems(w->database(), ItemKind::Stops, FilterExchange).bytes, bytes);
    // lines read a text file under their second filter
    ASSERT_TRUE(writeWholeFile(dir.filePath(QStringLiteral("l.txt")).toStdString(), "7\tVlak\r\n"));
    files(ItemKind::Lines, dir.filePath(QStringLiteral("l.txt")), 2);
    editors->editor(ItemKind::Lines).MenuNacti->trigger();
    const ItemList& lines = w->database().LINKY;
    ASSERT_GT(lines.count(), 0);
    EXPECT_EQ(lines.key(lines.count() - 1), "0007");
    EXPECT_FALSE(w->Busy);
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(OuterEditorFiles, ImportFiltersOfEachKind)
{
    EditorFileCommands& lines = editors->files(ItemKind::Lines);
    EditorFileCommands& dests = editors->files(ItemKind::Destinations);
    const QStringList l = lines.importFilters();
    // Positions matter, since the dialog reports a filter by its place in the list.
    ASSERT_EQ(l.size(), 4);
    EXPECT_TRUE(l[1].endsWith(QStringLiteral("(*.txt)")));
    EXPECT_TRUE(l[2].endsWith(QStringLiteral("(*.hex)")));
    const QStringList d = dests.importFilters();
    ASSERT_EQ(d.size(), 6);
    EXPECT_TRUE(d[0].endsWith(QStringLiteral("(*.cil)")));
    EXPECT_TRUE(d[1].endsWith(QStringLiteral("(*.txt)")));
    EXPECT_TRUE(d[2].endsWith(QStringLiteral("(*.cl)")));
    EXPECT_TRUE(d[3].endsWith(QStringLiteral("(*.hex)")));
    EXPECT_TRUE(d[4].endsWith(QStringLiteral("(*.bin)")));
    EXPECT_TRUE(d[5].endsWith(QStringLiteral("(*.zpd *.zpf)")));
    EXPECT_TRUE(dests.exportFilters()[2].endsWith(QStringLiteral("(*.cl)")));
}

TEST_F(OuterEditorFiles, EquivalentsWrittenForTheMainWindowClearTheFlag)
{
    w->database().EquivalentsMode = 1;
    w->database().CILE.insert("0007", "Brno\r");
    w->EquivalentsModified = true;
    // The name has no extension: filter 1 adds .zpd and filter 2 .zpf. The full name is kept in
    // EquivalentsFile.
    files(ItemKind::Destinations, dir.filePath(QStringLiteral("ekv")), 1);
    EXPECT_TRUE(editors->WriteEquivalents());
    EXPECT_FALSE(w->EquivalentsModified);
    const std::string zpd = test::readFile(dir.filePath(QStringLiteral("ekv.zpd")));
    ASSERT_GT(zpd.size(), 8u);
    EXPECT_EQ(zpd.substr(0, 8), "DTAKZ100");
    EXPECT_EQ(editors->files(ItemKind::Destinations).EquivalentsFile, dir.filePath(QStringLiteral("ekv.zpd")));

    // into a ZPF that does not exist: 421, nothing written
    files(ItemKind::Destinations, dir.filePath(QStringLiteral("none")), 2);
    // Set again because the first write cleared it; a write that fails has to leave it set.
    w->EquivalentsModified = true;
    EXPECT_FALSE(editors->WriteEquivalents());
    EXPECT_TRUE(w->EquivalentsModified);
    EXPECT_NE(asker.texts.back().find("none.zpf"), std::string::npos);
}

TEST_F(OuterEditorFiles, AStopRowLongerThanItsRecordCanHoldIsAskedAndNoWriterCutsOne)
{
    // "1", TAB and 70,000 x "A": with its font, spacing and CR a record of 70,003 bytes
    const QString txt = dir.filePath(QStringLiteral("long.txt"));
    ASSERT_TRUE(writeWholeFile(txt.toStdString(), "1\t" + std::string(70000, 'A') + "\r\n2\tB\r\n"));
    // Yes leaves out the long row and goes on to row 2, No breaks off. The earlier list does not
    // survive No: the first pass left a 0002, yet the second no longer finds it.
    for (const Reply answer : {Reply::Yes, Reply::No}) {
        asker.texts.clear();
        asker.replies = {answer};
        files(ItemKind::Stops, txt, 2);
        editors->editor(ItemKind::Stops).MenuNacti->trigger();
        EXPECT_EQ(asker.texts, std::vector<std::string>{"Záznam 0001 je delší než 65535 bajtů\r" +
                                                        txt.toStdString() + "\rŘádek 1\rPokračovat?"});
        const ItemList& stops = w->database().ZASTAVKY;
        EXPECT_EQ(stops.find("0001"), -1);
        EXPECT_EQ(stops.find("0002") >= 0, answer == Reply::Yes);
    }

    // a stop that long from elsewhere: Uložit jako refuses the record file and the image, the old files stay
    ItemList& stops = w->database().ZASTAVKY;
    stops.clear();
    stops.insert("0001", std::string(70002, 'A') + "\r");
    stops.insert("0002", "OK\r");
    const QString dru = dir.filePath(QStringLiteral("stops.dru"));
    const QString hex = dir.filePath(QStringLiteral("panel.hex"));
    // The old contents reveal a refused save, since a write that had begun would have changed
    // them.
    ASSERT_TRUE(writeWholeFile(dru.toStdString(), "old"));
    ASSERT_TRUE(writeWholeFile(hex.toStdString(), "old"));
    const std::string refusal = "Záznam 0001 je delší než 65535 bajtů";
    asker.texts.clear();
    files(ItemKind::Stops, dru, 1);
    editors->editor(ItemKind::Stops).MenuUlozJako->trigger();
    ASSERT_FALSE(asker.texts.empty());
    // Only the last text is compared, because saving over an existing file can ask about that
    // first.
    EXPECT_EQ(asker.texts.back(), refusal);
    EXPECT_EQ(test::readFile(dru), "old");

    Glyph g;
    g.reset(1, 7);
    w->database().Fonts.setGlyph(0, 'A', g);
    w->setSaveDialog([&hex](QString& file, int& filter) {
        file = hex;
        filter = 1;
        return true;
    });
    asker.texts.clear();
    EXPECT_FALSE(w->SaveAs());
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.back(), refusal);
    EXPECT_EQ(test::readFile(hex), "old");
}
