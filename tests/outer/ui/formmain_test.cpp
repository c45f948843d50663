#include "outer/ui/formmain.h"

#include "common/ui/formedfont.h"
#include "common/ui/formtisk.h"
#include "common/ui/updown.h"
#include "outer/core/panelimage.h"
#include "outer/ui/previewgrid.h"
#include "support/dotfont.h"
#include "support/mapstore.h"
#include "support/modal.h"
#include "support/printdialog.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;
using kezo::test::glyphOf;

namespace {

// An image with lines 011 and 012, destinations 001, 002 and the unnumbered one, stop 0002.
void fillDatabase(PanelDatabase& db)
{
    TOuterPanelConfig& c = db.Config;
    c.DisplayType = DisplayLineDestinationStop;
    c.PanelHeight = 17;
    c.PanelLength = 40;
    // Windows are given as first row, last row, first column, last column, both ends included,
    // with row 0 at the bottom. The stop's rows 0-7 and the destination's rows 8-16 stack up to
    // the panel's 17 rows beside the line's ten columns.
    c.LineWindow = {0, 16, 0, 9};
    c.DestWindow = {8, 16, 10, 39};
    c.StopWindow = {0, 7, 10, 39};
    c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 1, 5};
    c.set(OuterCommand::zD, true);
    db.Fonts.setGlyph(0, '1', glyphOf({"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}));
    db.Fonts.setGlyph(0, '2', glyphOf({".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}));
    db.Fonts.setGlyph(0, 'K', glyphOf({"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}));
    db.Fonts.setGlyph(0, 'O', glyphOf({".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}));
    db.LINKY.insert("0011", "11\r");
    db.LINKY.insert("0012", "12\r");
    db.CILE.insert("0001", "KO\r");
    db.CILE.insert("0002", "OK\r");
    // XXXX is the key of the unnumbered destination. The tests meet it as "XXX" in the picker and
    // as number 1000 in the up-down.
    db.CILE.insert("XXXX", "K\r");
    db.ZASTAVKY.insert("0002", "OK\r");
}

// SetUp leaves the window shown but without a document, so a test that needs one calls open()
// itself.
class FormMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // window or image that was not prepared.
        ASSERT_TRUE(dir.isValid());
        auto db = std::make_unique<PanelDatabase>();
        fillDatabase(*db);
        image = dir.filePath(QStringLiteral("panel.hex"));
        ASSERT_TRUE(WritePanelImage(*db, image.toStdString(), ImageContainer::IntelHex, asker));
        // The window gets the in-memory map store as its settings, which keeps recent files and
        // options of one test out of the next.
        w = std::make_unique<TFormMAIN>(nullptr, &settings);
        w->setAsker(&asker);
        // The lambda reads nextOpen when the dialog is asked for, not when it is installed, so a
        // test can change the name between commands. An empty name plays the part of a cancelled
        // dialog.
        w->setOpenDialog([this](QString& file, int& filter) {
            file = nextOpen;
            filter = 1;
            return !file.isEmpty();
        });
        w->setSaveDialog([this](QString& file, int& filter) {
            file = nextSave;
            filter = nextSaveFilter;
            return !file.isEmpty();
        });
        w->show();
    }

    // Goes through the menu handler instead of loading the file directly, so the save question,
    // the recent list and the caption are exercised as well.
    void open(const QString& file)
    {
        nextOpen = file;
        w->MenuOtevriClick();
    }
    QString title(const QString& file) const { return QStringLiteral("gKEZO0 - ") + file; }
    // Actions are looked up by their Qt object name, so renaming an action in the form means
    // renaming it in these tests too.
    bool enabled(const char* action) const { return w->findChild<QAction*>(QString::fromLatin1(action))->isEnabled(); }
    QString status(int i) const { return w->StatusPanel[i]->text(); }

    QTemporaryDir dir;
    test::MapStore settings;
    test::ScriptedAsker asker;
    QString image;
    QString nextOpen, nextSave;
    int nextSaveFilter = 1;
    // Declared last and therefore destroyed first: the window holds pointers to settings and
    // asker, and its dialog lambdas hold the fixture.
    std::unique_ptr<TFormMAIN> w;
};

} // namespace

TEST_F(FormMainTest, StartsWithoutDocumentAndOpensAnImageIntoPickersPreviewAndCounts)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("gKEZO0"));
    for (const char* off : {"MenuUloz", "MenuUlozJako", "MenuZavrit", "MenuEdFONT", "MenuEdLINKA", "MenuKonfig"})
        EXPECT_FALSE(enabled(off)) << off;
    EXPECT_TRUE(enabled("MenuNovy"));
    EXPECT_FALSE(w->PanelP->isVisible());

    open(image);
    EXPECT_EQ(w->windowTitle(), title(image));
    EXPECT_EQ(w->FileName, image);
    for (const char* on : {"MenuUloz", "MenuUlozJako", "MenuZavrit", "MenuEdFONT", "MenuKonfig", "MenuEdCIL"})
        EXPECT_TRUE(enabled(on)) << on;
    EXPECT_EQ(w->combo(ItemKind::Lines)->count(), 2);
    // The unnumbered destination comes after 001 and 002, at index 2.
    EXPECT_EQ(w->combo(ItemKind::Destinations)->itemText(2), QStringLiteral("XXX"));
    EXPECT_EQ(status(0), QStringLiteral("2"));
    EXPECT_EQ(status(1), QStringLiteral("3"));
    EXPECT_EQ(status(2), QStringLiteral("1"));
    EXPECT_TRUE(w->PanelP->isVisible());
    EXPECT_FALSE(w->PanelFNT->isVisible());
    EXPECT_EQ(w->current(ItemKind::Lines), 11);

    // the pickers choose what the preview plays
    w->selectEntry(ItemKind::Lines, 1);
    EXPECT_EQ(w->preview().LineState.Number, 12);
    EXPECT_EQ(w->upDown(ItemKind::Lines)->position(), 12);
    w->selectEntry(ItemKind::Destinations, 2);
    // 1000 is one above 999, the greatest number of three digits, so the unnumbered destination
    // cannot collide with a numbered one.
    EXPECT_EQ(w->preview().DestState.Number, 1000);
    EXPECT_EQ(w->upDown(ItemKind::Destinations)->position(), 1000);
    // the up-down walks the existing records
    w->upDown(ItemKind::Destinations)->step(false);
    EXPECT_EQ(w->current(ItemKind::Destinations), 2);
    EXPECT_EQ(w->combo(ItemKind::Destinations)->currentIndex(), 1);
    w->upDown(ItemKind::Lines)->step(false);
    EXPECT_EQ(w->current(ItemKind::Lines), 11);
    // Playing the preview must not count as an edit, so Modified is read after thirty ticks.
    for (int i = 0; i < 30; ++i)
        w->previewGrid().tick();
    EXPECT_FALSE(w->Modified);
    test::saveShot(*w, QStringLiteral("gkezo0-main-open"));
}

TEST_F(FormMainTest, TypedLineNumbersWithoutRecordShowTheirDigits)
{
    open(image);
    // Without this the picker is limited to numbers that have a record, and 57 could not be
    // chosen.
    w->setOnlyExisting(ItemKind::Lines, false);
    // The number itself becomes the text when there is no record: 57 gives "57" and CR. Zero gives
    // an empty text, just the CR.
    const struct {
        const char* typed;
        const char* field;
    } cases[] = {{"57", "57\r"}, {"7", "7\r"}, {"0", "\r"}};
    for (const auto& c : cases) {
        w->typeNumber(ItemKind::Lines, QString::fromLatin1(c.typed));
        EXPECT_EQ(w->preview().LineState.Text, c.field) << c.typed;
        EXPECT_FALSE(w->exists(ItemKind::Lines));
        // The delete command has to follow the typed number, since there is no record to delete
        // under 57. It comes back below when 12 is typed.
        EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("PopMenuVymazLIN"))->isEnabled());
    }
    w->typeNumber(ItemKind::Lines, QStringLiteral("12"));
    EXPECT_TRUE(w->exists(ItemKind::Lines));
    EXPECT_EQ(w->preview().LineState.Number, 12);
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("PopMenuVymazLIN"))->isEnabled());

    w->setOnlyExisting(ItemKind::Stops, false);
    w->typeNumber(ItemKind::Stops, QStringLiteral("5"));
    // isVisibleTo asks whether the panel would be visible if the window were, so the answer does
    // not depend on the window itself being shown.
    EXPECT_TRUE(w->PanelHlasZ->isVisibleTo(w.get()));
    EXPECT_EQ(w->PanelHlasZ->text(), QStringLiteral("Zastávka 0005 neexistuje"));
}

TEST_F(FormMainTest, DeletingTheLastNumberedDestinationSelectsTheUnnumberedOne)
{
    open(image);
    // Index 1 is destination 002, the last one with a number. After the deletion XXX moves from
    // index 2 to index 1 and becomes the selection.
    w->selectEntry(ItemKind::Destinations, 1);
    w->deleteOne(ItemKind::Destinations);
    // No reply is scripted here, so the asker's default answer lets the deletion go ahead; the
    // question is still recorded.
    EXPECT_EQ(asker.texts.back(), "Skutečně vymazat cíl 002 ?");
    EXPECT_EQ(w->combo(ItemKind::Destinations)->currentText(), QStringLiteral("XXX"));
    EXPECT_EQ(w->upDown(ItemKind::Destinations)->position(), 1000);
    EXPECT_EQ(w->database().CILE.count(), 2);
    EXPECT_EQ(status(1), QStringLiteral("2"));
    EXPECT_TRUE(w->Modified);
}

TEST_F(FormMainTest, OpeningARecentFileAndAMissingOne)
{
    // A second real file is needed because the document open at the time is what enters the recent
    // list when another one is opened.
    const QString other = dir.filePath(QStringLiteral("other.hex"));
    ASSERT_TRUE(QFile::copy(image, other));
    open(other);
    // The image is put in the middle, at index 2, so that the test sees entries on both sides of
    // it.
    w->RecentFiles = {QStringLiteral("/a.hex"), QStringLiteral("/b.hex"), image, QStringLiteral("/d.hex"), QString()};
    open(image); // FN3: through the recent-file command
    EXPECT_EQ(w->FileName, image);
    // The image leaves index 2 and the file open until now goes to the front. That moves /a.hex
    // and /b.hex down by one, while /d.hex keeps index 3.
    const RecentPaths expected{other, QStringLiteral("/a.hex"), QStringLiteral("/b.hex"), QStringLiteral("/d.hex"), QString()};
    EXPECT_EQ(w->RecentFiles, expected);

    asker.texts.clear();
    // The argument counts from one, so 2 means RecentFiles[1], which is /a.hex after the
    // reordering above.
    w->MenuFNClick(2); // "/a.hex" does not exist
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Soubor /a.hex neexistuje"});
    // The missing file is dropped, the later entries move up and an empty string fills the end, so
    // the list keeps its length of five. The open document is not touched.
    const RecentPaths after{other, QStringLiteral("/b.hex"), QStringLiteral("/d.hex"), QString(), QString()};
    EXPECT_EQ(w->RecentFiles, after);
    EXPECT_EQ(w->FileName, image);
}

TEST_F(FormMainTest, ARefusedImageLeavesTheOpenDocument)
{
    open(image);
    w->RecentFiles = {QStringLiteral("/x.hex"), {}, {}, {}, {}};
    const QString bad = dir.filePath(QStringLiteral("bad.hex"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The record announces 0x10 data bytes, but ZZ are not hex digits, so the reader has to refuse
    // the file.
    f.write(":10000000ZZ\r\n");
    f.close();
    w->selectEntry(ItemKind::Lines, 1);
    w->setModified();
    // The document is modified, so the save question comes up. No gets the command past it, and
    // what stops the opening is then the file's content.
    asker.replies = {Reply::No};
    open(bad);
    EXPECT_EQ(w->FileName, image);
    EXPECT_EQ(w->windowTitle(), title(image));
    // The open document may enter the recent list only when another one has really replaced it. A
    // refused file must leave the front entry as it was.
    EXPECT_EQ(w->RecentFiles[0], QStringLiteral("/x.hex"));
    EXPECT_EQ(w->database().LINKY.count(), 2);
    EXPECT_EQ(w->combo(ItemKind::Lines)->count(), 2);
    EXPECT_TRUE(enabled("MenuUloz"));
}

TEST_F(FormMainTest, SaveAsBinaryThenSaveWritesBinaryAgain)
{
    open(image);
    w->setModified();
    nextSave = dir.filePath(QStringLiteral("copy"));
    // Filter 2 selects the binary container and filter 1 Intel HEX. The name has no extension, so
    // the window adds .bin.
    nextSaveFilter = 2;
    ASSERT_TRUE(w->SaveAs());
    const QString bin = nextSave + QStringLiteral(".bin");
    EXPECT_EQ(w->FileName, bin);
    EXPECT_TRUE(w->BinaryFile);
    EXPECT_EQ(w->windowTitle(), title(bin));
    // Save As replaces the document's file, so the former name goes to the front of the recent
    // list just as it does on opening.
    EXPECT_EQ(w->RecentFiles[0], image);
    EXPECT_FALSE(w->Modified);
    // With the file gone, its presence after Save proves that Save wrote it again under the same
    // name.
    QFile::remove(bin);
    w->setModified();
    ASSERT_TRUE(w->Save());
    QFile f(bin);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every Intel HEX record starts with a colon, so a different first byte shows that Save kept
    // the container chosen in Save As.
    EXPECT_NE(f.read(1), QByteArray(":"));
}

TEST_F(FormMainTest, AFailedSaveChangesNothing)
{
    open(image);
    w->setModified();
    // A copy taken before the attempt, because the list must come out the same and not merely keep
    // its first entry.
    const RecentPaths recent = w->RecentFiles;
    // Save As into a folder that does not exist
    nextSave = dir.filePath(QStringLiteral("missing/panel.hex"));
    EXPECT_FALSE(w->SaveAs());
    EXPECT_EQ(w->FileName, image);
    EXPECT_EQ(w->windowTitle(), title(image));
    EXPECT_EQ(w->RecentFiles, recent);
    EXPECT_TRUE(w->Modified);
    EXPECT_FALSE(w->BinaryFile);
    EXPECT_FALSE(QFile::exists(nextSave));
    // "Zavřít" answered Yes whose Save As fails: the document stays
    asker.replies = {Reply::Yes};
    // nextSave still names the missing folder, so the save started by Yes fails and the close is
    // given up. Otherwise the changes would be lost.
    w->MenuZavritClick();
    EXPECT_EQ(w->FileName, image);
    EXPECT_EQ(w->database().LINKY.count(), 2);
}

TEST_F(FormMainTest, MemoryOverflowOnSaveWithFirmware16KeepsTheDocumentModified)
{
    open(image);
    // firmware "1.6" has two banks; these stops do not fit
    w->database().Config.FwVersion = Fw16;
    // Adds 1600 stops with numbers from 100 to 1699, clear of the existing stop 2. At 101 bytes
    // each the texts alone take 161600 bytes.
    for (int i = 100; i < 1700; ++i)
        w->database().ZASTAVKY.insert(itemKey(i), std::string(100, 'K') + '\r');
    w->setModified();
    // The file's bytes are kept for comparison, since a save that overflows must not shorten or
    // rewrite the image on disk. The handle is closed before Save runs.
    QFile before(image);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    before.close();
    asker.texts.clear();
    EXPECT_FALSE(w->Save());
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(asker.texts.front(), "Přetečení paměti panelu");
    EXPECT_TRUE(w->Modified);
    QFile after(image);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
    // "Zavřít" still asks, and Cancel keeps the document
    asker.texts.clear();
    asker.replies = {Reply::Cancel};
    w->MenuZavritClick();
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Uložit změny v databázi panelu do souboru?"});
    EXPECT_EQ(w->FileName, image);
    // 1600 added stops and the original one: neither the failed save nor the cancelled close has
    // dropped a record.
    EXPECT_EQ(w->database().ZASTAVKY.count(), 1601);
}

TEST_F(FormMainTest, TheSaveQuestionGuardsNewOpenCloseAndExit)
{
    open(image);
    // a configuration change alone asks too
    w->database().Config.Brightness = 3;
    w->setModified();
    asker.texts.clear();
    asker.replies = {Reply::Cancel};
    // close() returns false when the window refuses the close event, which is how Cancel shows
    // itself to the caller.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Uložit změny v databázi panelu do souboru?"});
    // The flag has to be cleared after a refusal, or the window would go on as if it were still
    // being closed.
    EXPECT_FALSE(w->Closing);
    EXPECT_TRUE(w->Modified);
    // The document was not closed, so its name must not have entered the recent list.
    EXPECT_EQ(w->RecentFiles[0], QString());

    // the fonts' changes alone ask as well
    w->Modified = false;
    // The font editor keeps a flag of its own. With Modified cleared just before, this flag alone
    // has to bring up the question.
    w->fontEditor().FontsModified = true;
    asker.texts.clear();
    asker.replies = {Reply::Cancel};
    w->MenuZavritClick();
    EXPECT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(w->FileName, image);

    // No closes without saving; the file becomes FN1
    asker.replies = {Reply::No};
    w->MenuZavritClick();
    EXPECT_EQ(w->FileName, QString());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("gKEZO0"));
    EXPECT_EQ(w->RecentFiles[0], image);
    EXPECT_FALSE(enabled("MenuZavrit"));
    EXPECT_EQ(status(0), QString());
}

TEST_F(FormMainTest, NewGoesThroughTheFontEditorToTheConfigurationAndKeepsTheCaption)
{
    open(image);
    int configShown = 0;
    // The configuration dialog is replaced by a counter, so New runs to its end without waiting
    // for a user.
    w->setConfigDialog([&] { ++configShown; });
    // The handler has to be in place before MenuNovyClick, because the modal font editor blocks
    // that call until something closes it. Code 65 is the letter A, whose glyph is set here and
    // looked for again at the end.
    test::onModal(QStringLiteral("FormEdFONT"), [this](QWidget* m) {
        EXPECT_EQ(w->fontEditor().CurrentFont, 0);
        EXPECT_EQ(w->fontEditor().CurrentCode, 65);
        w->database().Fonts.setGlyph(0, 'A', glyphOf({"#.#", "###", "#.#"}));
        m->close();
    });
    w->MenuNovyClick();
    EXPECT_EQ(configShown, 1);
    EXPECT_EQ(w->windowTitle(), title(image)); // unchanged until "Uložit jako"
    // A new database has no file yet, so Save stays off and Save As is the way to give it one.
    EXPECT_FALSE(enabled("MenuUloz"));
    EXPECT_TRUE(enabled("MenuUlozJako"));
    EXPECT_TRUE(enabled("MenuEdFONT"));
    EXPECT_EQ(w->database().LINKY.count(), 0);
    EXPECT_FALSE(w->PanelFNT->isVisible());

    nextSave = dir.filePath(QStringLiteral("new"));
    nextSaveFilter = 1;
    ASSERT_TRUE(w->SaveAs());
    EXPECT_EQ(w->FileName, nextSave + QStringLiteral(".hex"));
    EXPECT_TRUE(enabled("MenuUloz"));
    asker.replies = {Reply::No};
    w->MenuZavritClick();
    // Closing put the saved file at the front of the recent list, so entry 1 opens it again.
    w->MenuFNClick(1); // "Otevřít znovu"
    EXPECT_EQ(w->FileName, nextSave + QStringLiteral(".hex"));
    // The database was read back from disk, so finding the glyph proves that it went through the
    // saved image.
    EXPECT_TRUE(w->database().Fonts.codeHasGlyph('A'));
}

TEST_F(FormMainTest, PendingEditorChangesAndEquivalentsStopTheCommandWhenTheyCannotBeKept)
{
    open(image);
    w->database().SaveWithoutConfirm = true;
    StandInTextEditors& editors = w->standInEditors();
    // a store that fails stops "Zavřít" and the picker stays
    editors.setModified(ItemKind::Destinations, true);
    editors.setStoreResult(false);
    w->MenuZavritClick();
    EXPECT_EQ(w->FileName, image);
    // The picker stays blocked while the edited record cannot be stored, because moving to another
    // record would lose the edit.
    EXPECT_FALSE(w->upDown(ItemKind::Destinations)->canChange());
    // stored: the command goes on to the equivalents' question, whose failed write stops it as well
    editors.setStoreResult(true);
    w->database().EquivalentsMode = 1;
    w->EquivalentsModified = true;
    editors.setEquivalentsResult(false);
    asker.texts.clear();
    asker.replies = {Reply::Yes};
    w->MenuZavritClick();
    // Comparing the whole list proves that the equivalents' question was the only one, and that
    // the pending record was stored silently.
    EXPECT_EQ(asker.texts, std::vector<std::string>{"Uložit změny v ekvivalentech do souboru?"});
    EXPECT_EQ(w->FileName, image);
    EXPECT_TRUE(w->EquivalentsModified);
    editors.setEquivalentsResult(true);
    asker.replies = {Reply::Yes};
    w->MenuZavritClick();
    EXPECT_EQ(w->FileName, QString());
    EXPECT_FALSE(w->EquivalentsModified);
}

TEST_F(FormMainTest, ExitDuringAReadStopsItAndThenCloses)
{
    bool commandsOffWhileReading = false;
    // A zero-delay timer fires as soon as events are processed, and that happens inside open()
    // while the file is being read. The close therefore arrives in the middle of the read.
    QTimer::singleShot(0, w.get(), [&] {
        commandsOffWhileReading = w->Busy && !w->menuBar()->isEnabled();
        w->close();
    });
    open(image);
    EXPECT_TRUE(commandsOffWhileReading);
    // close() during a read merely asks for the stop. The window goes away a little later, so the
    // test waits for it instead of checking at once.
    kezo::test::waitUntil([&] { return !w->isVisible(); });
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Busy);
}

TEST_F(FormMainTest, EachEditorPrintsItsTextsToAPdf)
{
    open(image);
    const QString pdf = dir.filePath(QStringLiteral("texts.pdf"));
    int asked = 0;
    // Counts the requests for a file name, which lets the cancelled case prove that the name was
    // never asked for.
    w->setPdfFileNameAsker([&](QWidget*) {
        ++asked;
        return pdf;
    });
    // the dialog's PDF entry, the range typed into od/do (nothing typed: vše), or cancelled
    auto print = [&](ItemKind kind, const QString& from, const QString& to, bool cancel) {
        // The answer has to be prepared before the command, because the dialog runs inside
        // MenuTiskClick.
        FormTISK& d = w->printDialog();
        test::answerPrintDialog(d, from, to, cancel);
        w->MenuTiskClick(kind);
    };
    // the edited record is stored first when the option says so, even when the dialog is then cancelled
    w->database().SaveWithoutConfirm = true;
    w->standInEditors().setModified(ItemKind::Lines, true);
    print(ItemKind::Lines, {}, {}, true);
    EXPECT_FALSE(w->standInEditors().Modified(ItemKind::Lines));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(pdf));

    // The third case ends the range at 999. The unnumbered destination counts as 1000, so XXX must
    // be missing there although an open range prints it.
    const struct {
        ItemKind kind;
        const char* heading;
        const char* to;
        std::vector<const char*> in, out;
    } cases[] = {
        {ItemKind::Lines, "[linky]", "", {"011", "012"}, {}},
        {ItemKind::Destinations, "[cíle]", "", {"001", "002", "XXX"}, {}},
        {ItemKind::Destinations, "[cíle]", "999", {"001", "002"}, {"XXX"}},
        {ItemKind::Stops, "[zastávky]", "", {"0002"}, {}},
    };
    for (const auto& c : cases) {
        // Removed before each print, so a file left by the previous case cannot pass for the new
        // one.
        QFile::remove(pdf);
        print(c.kind, {}, QString::fromLatin1(c.to), false);
        ASSERT_TRUE(QFile::exists(pdf)) << c.heading;
        const auto content = test::readPdf(pdf);
        // The content can be read only with the external tools. Without them the test ends here as
        // skipped, after showing that a PDF was made.
        if (!content.available)
            GTEST_SKIP() << "poppler-utils not installed";
        EXPECT_EQ(content.pages, 1);
        ASSERT_FALSE(content.pageTexts.empty());
        // Runs of spaces and line breaks become single spaces, so the heading is found wherever
        // the page happened to wrap it.
        const QString text = content.pageTexts[0].simplified();
        const QString heading = test::pdfText(QString::fromUtf8(c.heading) + QLatin1Char(' ') + image);
        EXPECT_TRUE(text.contains(heading)) << text.toStdString();
        for (const char* k : c.in)
            EXPECT_TRUE(text.contains(QLatin1String(k))) << c.heading << " " << k;
        for (const char* k : c.out)
            EXPECT_FALSE(text.contains(QLatin1String(k))) << c.heading << " " << k;
    }
    // an empty list prints nothing: no dialog comes up
    w->database().ZASTAVKY.clear();
    QFile::remove(pdf);
    w->MenuTiskClick(ItemKind::Stops);
    EXPECT_FALSE(QFile::exists(pdf));
}
