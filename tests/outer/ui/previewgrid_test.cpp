#include "outer/ui/previewgrid.h"

#include "support/dotfont.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;
using kezo::test::glyphOf;

namespace {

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
        grid = std::make_unique<PreviewGrid>(preview);
    }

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
    grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    const QImage img = grid->grab().toImage();
    if (qEnvironmentVariableIsSet("KEZO_GRAB_PNG")) // a look at the grid as the user sees it
        img.save(qEnvironmentVariable("KEZO_GRAB_PNG") + QStringLiteral("-gkezo0-preview.png"));
    int lit = 0;
    for (int r = 0; r < 17; ++r)
        for (int c = 0; c < 40; ++c) {
            const uint8_t v = preview.DisplayPlane.at(12 + r, c); // grid row 0 = panel row 16 = plane row 12
            ASSERT_EQ(grid->shownDot(c, r), v);
            ASSERT_EQ(img.pixelColor(c * 6 + 3, r * 6 + 3), grid->colourOf(v)) << c << "," << r;
            if (v == DotGrid::Lit) {
                ++lit;
                EXPECT_LT(img.pixelColor(c * 6, r * 6).red(), 64) << "round dot";
            }
        }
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
    preview.ShowLine("\x1b" "b111\r", -1); // 17 columns in a window of 10
    grid->tick();
    ASSERT_EQ(notices.count(), 1);
    EXPECT_EQ(notices.at(0).at(0).toInt(), int(FieldLine));
    EXPECT_TRUE(notices.at(0).at(1).toBool());
    EXPECT_EQ(overflowNoticeText(FieldLine), QStringLiteral("Linka:  Příliš dlouhý nápis !"));
    EXPECT_EQ(overflowNoticeText(FieldDestination), QStringLiteral("Cíl:  Příliš dlouhý nápis !"));
    ASSERT_GE(pickers.count(), 1);
    EXPECT_EQ(pickers.at(0).at(0).toInt(), int(FieldDestination));
    EXPECT_FALSE(pickers.at(0).at(1).toBool());
}
