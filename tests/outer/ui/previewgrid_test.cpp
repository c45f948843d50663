/*
 * Checks that the preview widget paints what the core computed, by grabbing the widget as an image
 * and comparing it with the Preview's DisplayPlane. The fixture holds a database, a Preview
 * reading it and a PreviewGrid showing that Preview. A test picks texts on the Preview and ticks
 * the grid once, and only then looks at dots or signals. The last test sends the database through
 * an image file and expects the same dots from the copy.
 */
#include "outer/ui/previewgrid.h"

#include "outer/core/panelimage.h"
#include "support/dotfont.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QImage>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;
using kezo::test::glyphOf;

namespace {

// Grabs the grid and compares every cell with the preview's display plane; gives the number of lit dots.
int expectGridShowsDisplayPlane(PreviewGrid& grid, const QString& shotName)
{
    grid.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QImage img = grid.grab().toImage();
    kezo::test::saveShot(img, shotName); // a look at the grid as the user sees it
    const int cell = grid.cellSize();
    const Preview& preview = grid.preview();
    int lit = 0;
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.columns(); ++c) {
            // grid row 0 is the panel's top row
            const uint8_t v = preview.DisplayPlane.at(kPlaneRows - preview.panelHeight() + r, c);
            EXPECT_EQ(grid.shownDot(c, r), v);
            // Samples the middle of the cell: with cells of 6 pixels, column 2 is read at x = 2 *
            // 6 + 3 = 15.
            EXPECT_EQ(img.pixelColor(c * cell + cell / 2, r * cell + cell / 2), grid.colourOf(v)) << c << "," << r;
            if (v == DotGrid::Lit) {
                ++lit;
                // The corner of a lit cell has to stay dark, because the dot is round. A lit pixel
                // has red 255, so a square dot would fail the limit of 64.
                EXPECT_LT(img.pixelColor(c * cell, r * cell).red(), 64) << "round dot";
            }
        }
    return lit;
}

class PreviewGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOuterPanelConfig& c = db->Config;
        c.DisplayType = DisplayLineDestinationStop;
        c.PanelHeight = 17;
        c.PanelLength = 40;
        c.LineWindow = {0, 16, 0, 9};
        c.DestWindow = {8, 16, 10, 39};
        c.StopWindow = {0, 7, 10, 39};
        c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 1, 5};
        db->CellSize = 6;
        db->Fonts.setGlyph(0, '1', glyphOf({"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}));
        db->Fonts.setGlyph(0, 'K', glyphOf({"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}));
        db->Fonts.setGlyph(0, 'E', glyphOf({"#####", "#....", "#....", "####.", "#....", "#....", "#####"}));
        db->Fonts.setGlyph(0, 'Z', glyphOf({"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}));
        db->Fonts.setGlyph(0, 'O', glyphOf({".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}));
        // Built after the configuration and the cell size are set, so no test starts with a grid
        // made for the defaults.
        grid = std::make_unique<PreviewGrid>(preview);
    }

    // The order of these members matters: the Preview refers to the database and the grid to the
    // Preview, so they are created in this order and destroyed in reverse.
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    Preview preview{*db};
    std::unique_ptr<PreviewGrid> grid;
};

} // namespace

TEST_F(PreviewGridTest, GrabShowsTheDotsTheCoreComputed)
{
    db->LINKY.insert("0011", "11\r");
    db->CILE.insert("0001", "KEZO\r");
    db->ZASTAVKY.insert("0002", "OK\r");
    preview.ShowLineAt(0);
    preview.ShowDestinationAt(0);
    preview.ShowStopAt(0);
    grid->tick();
    EXPECT_EQ(grid->size(), QSize(40 * 6, 17 * 6));
    EXPECT_EQ(grid->timer()->interval(), 100);
    const int lit = expectGridShowsDisplayPlane(*grid, QStringLiteral("gkezo0-preview"));
    // Lit dots per glyph: 1 has 10, K 14, E 18, Z 15 and O 16. The sum covers "11", "KEZO" and
    // "OK" and comes to 113, so a dot lost or drawn twice shows up.
    EXPECT_EQ(lit, 2 * 10 + 14 + 18 + 15 + 16 + 16 + 14);
    EXPECT_EQ(grid->colourOf(DotGrid::Lit), QColor(255, 255, 0));
    // the shift of 1 leaves the top row dark
    for (int c = 0; c < 40; ++c)
        EXPECT_EQ(grid->shownDot(c, 0), DotGrid::Dark);
}

TEST_F(PreviewGridTest, ReportsNoticesAndPickers)
{
    QSignalSpy notices(grid.get(), &PreviewGrid::noticeChanged);
    QSignalSpy pickers(grid.get(), &PreviewGrid::pickerChanged);
    preview.ShowDestination("K\r", -1);
    // The literal is split because a hex escape takes in every following hex digit, and b is one.
    // The width is three glyphs of 5 columns and two gaps of 1, so 17.
    preview.ShowLine("\x1b" "b111\r", -1); // 17 columns in a window of 10
    grid->tick();
    // Exactly one notice: the destination K fits its 30 columns and must not report anything.
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toInt(), int(FieldLine));
    EXPECT_TRUE(notices.at(0).at(1).toBool());
    EXPECT_EQ(overflowNoticeText(FieldLine), QStringLiteral("Linka:  Příliš dlouhý nápis !"));
    EXPECT_EQ(overflowNoticeText(FieldDestination), QStringLiteral("Cíl:  Příliš dlouhý nápis !"));
    // An assertion, not an expectation, because the next lines read the first recorded signal.
    ASSERT_GE(pickers.count(), 1);
    EXPECT_EQ(pickers.at(0).at(0).toInt(), int(FieldDestination));
    EXPECT_FALSE(pickers.at(0).at(1).toBool());
}

TEST_F(PreviewGridTest, AnImageWrittenAndOpenedAgainPlaysTheSameDots)
{
    db->LINKY.insert("0011", "11\r");
    db->CILE.insert("0001", "KEZO\r");
    db->ZASTAVKY.insert("0002", "OK\r");
    db->Config.set(OuterCommand::zD, true);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("panel.hex")).toStdString();
    test::ScriptedAsker asker;
    ASSERT_TRUE(WritePanelImage(*db, path, ImageContainer::IntelHex, asker));
    auto opened = std::make_unique<PanelDatabase>();
    ProgressHost host;
    StandardOuterImportEditors editors(*opened, imageProfile(), asker, host);
    ASSERT_TRUE(openPanelDatabase(*opened, path, false, editors, host, asker));
    opened->CellSize = 6;
    EXPECT_EQ(opened->Config.DisplayType, db->Config.DisplayType);

    Preview shown(*opened);
    PreviewGrid openedGrid(shown);
    // Both previews get the same three calls and below one tick each, so their planes are compared
    // at the same moment of play.
    for (Preview* p : {&preview, &shown}) {
        p->ShowLineAt(0);
        p->ShowDestinationAt(0);
        p->ShowStopAt(0);
    }
    grid->tick();
    openedGrid.tick();
    EXPECT_EQ(shown.DisplayPlane, preview.DisplayPlane);
    // The same 113 dots as the sum in the first test, now counted on the database read from the
    // file.
    EXPECT_EQ(expectGridShowsDisplayPlane(openedGrid, QStringLiteral("gkezo0-opened")), 113);
}
