/*
 * Drives the widget with the two autoformat grids through its public actions: typing into cells,
 * the popup menu, and loading and saving files. A fixture replaces the file dialogs and the
 * question box with fields that a test sets beforehand, and it keeps the filters that were
 * offered. Grid contents are set and read back as rows in which -1 stands for an empty cell. Files
 * are written to a temporary folder and compared byte by byte, then loaded again.
 */
#include "common/ui/autoformatgrid.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;

namespace {

struct Grids {
    // The hooks capture this object, so it has to stay where it was built. The body runs after all
    // members exist, which lets it pass on the asker and dir declared below w.
    explicit Grids(AutoformatGridProfile profile = {}) : w(profile, AutoformatGridTexts{})
    {
        w.setAsker([this]() -> Asker& { return asker; });
        w.setFileDir(&dir);
        w.setOpenDialog([this](QString& f, int& filter) {
            openFilters = w.dialogFilters();
            f = chosen;
            filter = chosenFilter;
            // An empty choice acts as a cancelled dialog.
            return !chosen.isEmpty();
        });
        w.setSaveDialog([this](QString& f, int& filter) {
            saveFilters = w.dialogFilters();
            f = chosen;
            filter = chosenFilter;
            return !chosen.isEmpty();
        });
    }
    void type(QTableWidget* g, int row, int col, const QString& keys)
    {
        g->setCurrentCell(row, col);
        // the first key opens the cell's editor, which takes the rest
        for (QChar ch : keys) {
            // Looked up again for each key, because the editor exists only once a first key has
            // opened it.
            QLineEdit* editor = g->viewport()->findChild<QLineEdit*>();
            QTest::keyClick(editor && editor->isVisible() ? static_cast<QWidget*>(editor) : g, ch.toLatin1());
        }
        if (QLineEdit* editor = g->viewport()->findChild<QLineEdit*>(); editor && editor->isVisible())
            QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate commits queued
    }
    AutoformatGrids w;
    test::ScriptedAsker asker;
    QString dir;
    QString chosen;
    // Counted from 1 in the order of the offered filters, so 3 is the third one, .afd.
    int chosenFilter = 1;
    QStringList openFilters, saveFilters;
};

// Rows not given stay empty. The list must not be longer than size, as it is copied over the start
// of the grid.
AutoformatGrid rows(std::initializer_list<AutoformatGridRow> r, int size)
{
    AutoformatGrid g = emptyGrid(size);
    std::copy(r.begin(), r.end(), g.begin());
    return g;
}

} // namespace

TEST(AutoformatGrids, NamesShapeAndTablesRoundTrip)
{
    Grids t;
    EXPECT_EQ(t.w.StringGridC->rowCount(), 32);
    EXPECT_EQ(t.w.StringGridD->rowCount(), 16);
    EXPECT_EQ(t.w.StringGridC->horizontalHeaderItem(1)->text(), QStringLiteral("  Mezera"));
    EXPECT_EQ(t.w.GroupBoxAFD->title(), QStringLiteral("  'dvouřádkové'  "));
    TAutoformatTable afc, afd;
    afc.clear();
    afd.clear();
    afc.Rows[0] = {7, 3, 0};
    // Shift 0xFF shows as an empty cell and reads back as -1, but goes into a table as 0, so this
    // row does not return unchanged.
    afc.Rows[1] = {7, 2, 0xFF};
    afd.Rows[0] = {3, 2, 0};
    t.w.setTables(afc, afd);
    EXPECT_EQ(t.w.StringGridC->item(1, 2)->text(), QString());
    EXPECT_EQ(t.w.gridC()[1], (AutoformatGridRow{7, 2, -1}));
    afc.Rows[1].Shift = 0; // an empty cell is stored as 0
    EXPECT_EQ(tableFromGrid(t.w.gridC()), afc);
    EXPECT_EQ(tableFromGrid(t.w.gridD()), afd);
}

TEST(AutoformatGrids, CellsTakeDigitsOnly)
{
    Grids t;
    t.w.show();
    // The typing helper checks whether the editor is visible, so the window must really be on
    // screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
    t.type(t.w.StringGridC, 0, 0, QStringLiteral("1a-2"));
    EXPECT_EQ(t.w.StringGridC->item(0, 0)->text(), QStringLiteral("12"));
    t.type(t.w.StringGridD, 0, 1, QStringLiteral("x9"));
    EXPECT_EQ(t.w.StringGridD->item(0, 1)->text(), QStringLiteral("9"));
    EXPECT_TRUE(t.w.valid());
    // Digits alone do not make a cell valid: 33 is accepted by the editor and rejected by the
    // range check.
    t.type(t.w.StringGridC, 0, 2, QStringLiteral("33"));
    EXPECT_FALSE(t.w.valid()); // shift 33
}

TEST(AutoformatGrids, VisibleRowsAndTheLastRowReachable)
{
    for (int visible : {9, 2}) {
        AutoformatGridProfile p;
        p.visibleRows = visible;
        Grids t(p);
        t.w.resize(500, 400);
        t.w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.w));
        QTableWidget* g = t.w.StringGridD;
        const int rowH = g->rowHeight(0);
        // Together the two bounds say that the wanted number of rows fits whole and one more does
        // not.
        EXPECT_GE(g->viewport()->height(), visible * rowH) << visible;
        EXPECT_LT(g->viewport()->height(), (visible + 1) * rowH) << visible;
        g->setCurrentCell(15, 0);
        g->scrollToItem(g->item(15, 0));
        const QRect last = g->visualItemRect(g->item(15, 0));
        // The whole cell has to lie in the viewport, so a last row cut off at the bottom would
        // fail.
        EXPECT_TRUE(g->viewport()->rect().contains(last)) << visible;
    }
}

TEST(AutoformatGrids, PopupItemsAndEmptying)
{
    Grids t;
    struct Case { int c, d; bool save, afc, afd; };
    // A font of -1 leaves the first cell of that grid empty. Saving and emptying everything need
    // one filled grid, the single emptying items need their own, and loading is offered in all
    // three cases.
    const Case cases[] = {{-1, -1, false, false, false}, {3, -1, true, true, false}, {-1, 4, true, false, true}};
    for (const auto& c : cases) {
        t.w.setGrids(rows({{c.c, 1, 1}}, 32), rows({{c.d, 1, 1}}, 16));
        // Enabled states are compared after this call, so the grids have to be set before it.
        t.w.PopupMenuAFPopup();
        EXPECT_TRUE(t.w.PopMenuAFNacist->isEnabled());
        EXPECT_EQ(t.w.PopMenuAFUlozitJako->isEnabled(), c.save);
        EXPECT_EQ(t.w.PopMenuAFVymazatVse->isEnabled(), c.save);
        EXPECT_EQ(t.w.PopMenuAFVymazatAFC->isEnabled(), c.afc);
        EXPECT_EQ(t.w.PopMenuAFVymazatAFD->isEnabled(), c.afd);
    }
    t.w.setGrids(rows({{1, 2, 3}, {4, 5, 6}}, 32), rows({{7, 8, 9}}, 16));
    // Starts away from the corner, so that the return to cell 0, 0 after emptying can be seen.
    t.w.StringGridC->setCurrentCell(1, 2);
    t.w.PopMenuAFVymazatAFCClick();
    EXPECT_EQ(t.w.gridC(), emptyGrid(32));
    EXPECT_EQ(t.w.StringGridC->currentRow(), 0);
    EXPECT_EQ(t.w.StringGridC->currentColumn(), 0);
    EXPECT_EQ(t.w.gridD()[0].font, 7);
    t.w.PopMenuAFVymazatVseClick();
    EXPECT_EQ(t.w.gridD(), emptyGrid(16));
}

TEST(AutoformatGrids, SaveAndLoadFilesByFilter)
{
    QTemporaryDir tmp;
    Grids t;
    t.w.setGrids(rows({{7, 3, 0}, {7, 2, -1}}, 32), rows({{3, 2, 0}}, 16));
    // nothing to save while both first font cells are empty
    Grids none;
    // A name is chosen here, so the absent file shows that the empty grids prevented the saving
    // and not a cancelled dialog.
    none.chosen = tmp.filePath("none");
    none.w.PopMenuAFUlozitJakoClick();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("none.afm")));

    t.chosen = tmp.filePath("both");
    t.w.PopMenuAFUlozitJakoClick();
    EXPECT_EQ(t.saveFilters, (QStringList{"soubor autoformátu (*.afm)", "soubor autoformátu (*.afc)",
                                          "soubor autoformátu (*.afd)"}));
    // Each row takes three bytes, the font with 0xE0 added, so 7 becomes 0xE7, and three bytes of
    // 0xFF close each grid. The two-row grid follows the one-row grid, and the empty shift is
    // written as 0. The chosen name had no ending and received .afm from the filter.
    EXPECT_EQ(test::readBytes(tmp.filePath("both.afm")),
              (std::vector<uint8_t>{0xE7, 3, 0, 0xE7, 2, 0, 0xFF, 0xFF, 0xFF, 0xE3, 2, 0, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(t.dir, tmp.path());
    t.chosen = tmp.filePath("one.AFD");
    t.chosenFilter = 3;
    t.w.PopMenuAFUlozitJakoClick();
    EXPECT_EQ(test::readBytes(tmp.filePath("one.AFD")), (std::vector<uint8_t>{0xE3, 2, 0, 0xFF, 0xFF, 0xFF}));
    // an existing file is overwritten only on Yes
    t.asker.replies = {Reply::No};
    t.chosen = tmp.filePath("one.AFD");
    t.w.setGrids(emptyGrid(32), rows({{5, 0, 0}}, 16));
    t.w.PopMenuAFUlozitJakoClick();
    ASSERT_EQ(t.asker.texts.size(), 1u);
    EXPECT_NE(t.asker.texts[0].find("již existuje."), std::string::npos);
    // Font 5 would have been written as 0xE5, so 0xE3 shows that the old file was left alone.
    EXPECT_EQ(test::readBytes(tmp.filePath("one.AFD"))[0], 0xE3);

    // loading .afd changes only the two-row grid; .afm both
    t.w.setGrids(rows({{1, 1, 1}}, 32), emptyGrid(16));
    t.chosenFilter = 3;
    t.w.PopMenuAFNacistClick();
    EXPECT_EQ(t.w.gridC()[0].font, 1);
    EXPECT_EQ(t.w.gridD()[0], (AutoformatGridRow{3, 2, 0}));
    t.chosen = tmp.filePath("both.afm");
    t.chosenFilter = 1;
    t.w.PopMenuAFNacistClick();
    // The shift was empty when saved and returns as 0, since the file holds no difference between
    // the two.
    EXPECT_EQ(t.w.gridC()[1], (AutoformatGridRow{7, 2, 0}));
    // a file that cannot be opened names itself and leaves the grids
    const AutoformatGrid before = t.w.gridC();
    t.chosen = tmp.filePath("missing.afm");
    t.w.PopMenuAFNacistClick();
    EXPECT_NE(t.asker.texts.back().find("missing.afm"), std::string::npos);
    EXPECT_EQ(t.w.gridC(), before);
}

TEST(AutoformatGrids, ImagesAreOfferedByTheProfile)
{
    QTemporaryDir tmp;
    // Without part files only .afm is offered; part files add .afc and .afd. The hex and bin
    // images add one filter each, but only when a reader is set, so the last case stays at 3.
    struct Case { bool partFiles, hex, bin, reader; int filters; };
    const Case cases[] = {{false, false, false, false, 1}, {true, true, true, true, 5}, {true, true, false, true, 4},
                          {true, true, true, false, 3}};
    for (const auto& c : cases) {
        AutoformatGridProfile p;
        p.partFiles = c.partFiles;
        p.imageHex = c.hex;
        p.imageBin = c.bin;
        Grids t(p);
        bool binary = false;
        if (c.reader)
            t.w.setImageReader([&](const QString&, bool bin, TAutoformatTable& afc, TAutoformatTable&) {
                binary = bin;
                afc.Rows[0] = {2, 1, 0};
                return true;
            });
        t.chosen = tmp.filePath("img");
        t.chosenFilter = 99; // only collects the filters
        t.w.PopMenuAFNacistClick();
        EXPECT_EQ(t.openFilters.size(), c.filters);
        if (c.filters == 5) {
            EXPECT_EQ(t.openFilters[4], QStringLiteral("databáze panelu (*.bin)"));
            // The 9s are there to be wiped: the reader fills only the first table, and the second
            // grid must not keep its old rows.
            t.w.setGrids(emptyGrid(32), rows({{9, 9, 9}}, 16));
            t.chosenFilter = 5;
            t.w.PopMenuAFNacistClick();
            EXPECT_TRUE(binary);
            EXPECT_EQ(t.w.gridC()[0], (AutoformatGridRow{2, 1, 0}));
            EXPECT_EQ(t.w.gridD(), emptyGrid(16)); // an image without the section empties the grid
        }
    }
}
