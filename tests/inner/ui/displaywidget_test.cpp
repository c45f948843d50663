/*
 * Runs the panel's display widget over a real emulator and checks its pixels, its timer and its
 * signals. A test gives the emulator a text, calls tick() to have the core compute the dot plane,
 * then compares a grabbed image with that plane or reads signal spies. The database, emulator and
 * clock inputs are shared by the fixture, so a change to a window or an input takes effect at the
 * next tick.
 */
#include "inner/ui/displaywidget.h"

#include "support/shots.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace kezo;
using namespace kezo::inner;

namespace {

// A few 5 x 7 glyphs, rows from the top, '#' lit.
const std::map<char, std::array<const char*, 7>>& testFont()
{
    static const std::map<char, std::array<const char*, 7>> f = {
        {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
        {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {' ', {"...", "...", "...", "...", "...", "...", "..."}},
    };
    return f;
}

// Writes glyphs in the font's record form: width, height, then one byte a column with the top row
// in the highest bit. For "1", column 1 is lit in rows 1 and 6, giving 0x40 + 0x02 = 0x42, and
// column 2 is lit in all seven rows, giving 0xFE. The record is zeroed first because the dots are
// added with OR.
void installFont(PanelDatabase& p, int font)
{
    for (const auto& [ch, rows] : testFont()) {
        auto& rec = p.Fonts[size_t(font)][uint8_t(ch)].record();
        rec.fill(0);
        const int width = int(std::strlen(rows[0]));
        rec[0] = uint8_t(width);
        rec[1] = 7;
        for (int c = 0; c < width; ++c)
            for (int r = 0; r < 7; ++r)
                if (rows[size_t(r)][c] == '#')
                    rec[size_t(2 + c)] |= uint8_t(0x80 >> r);
    }
}

class DisplayWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int f = 0; f < 4; ++f)
            installFont(p, f);
        p.DefaultFont = 0;
        p.DefaultSpacing = 1;
        p.CellSize = 6;
        widget = std::make_unique<DisplayWidget>(emu);
        // The inputs are fetched through this function, so a test can change them after the widget
        // is built.
        widget->setInputSource([this] { return in; });
    }
    // Waiting for exposure runs the event loop, so the widget's own timer may tick here. Compare
    // the image with the plane as it stands after this call, not with an earlier copy.
    QImage grab()
    {
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        return widget->grab().toImage();
    }
    QColor at(const QImage& img, int col, int row, int dx, int dy) const
    {
        return img.pixelColor(col * p.CellSize + dx, row * p.CellSize + dy);
    }

    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    PanelDatabase& p = *db;
    Emulator emu{p};
    ClockInputs in;
    // Declared last so that it is destroyed first, while the emulator and the inputs it uses still
    // exist.
    std::unique_ptr<DisplayWidget> widget;
};

} // namespace

TEST_F(DisplayWidgetTest, PaintsThePlaneTheCoreComputed)
{
    emu.ShowLine("12\r", -1);
    emu.ShowDestination("KEZO 2030", -1, 9);
    widget->tick();
    widget->tick();
    EXPECT_EQ(widget->objectName(), QStringLiteral("DrawGridP"));
    EXPECT_EQ(widget->size(), QSize(135 * 6, 8 * 6));
    const QImage img = grab();
    kezo::test::saveShot(img, QStringLiteral("gkezo1-panel")); // a look at the grid as the user sees it
    int lit = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 135; ++c) {
            const uint8_t v = p.ShownPixels[size_t(r)][size_t(c)];
            ASSERT_EQ(widget->shownDot(c, r), v);
            const QColor centre = at(img, c, r, 3, 3);
            ASSERT_EQ(centre, DisplayWidget::dotColour(v)) << c << "," << r;
            if (v == DotLit) {
                ++lit;
                // With cells of 6 pixels a lit dot is round, so the corner pixel of its cell stays
                // dark.
                EXPECT_LT(at(img, c, r, 0, 0).red(), 64) << "round dot";
            }
        }
    // Guards against an empty plane, which would pass the comparisons above.
    EXPECT_GT(lit, 60);
}

TEST_F(DisplayWidgetTest, SmallCellsAreFilledSquaresAndDemonstrationIsSilver)
{
    widget->applyGeometry(320); // 320 x 4 / 640 = 2 pixels a cell
    p.Windows[WinLine].Demo = 1;
    emu.ShowLine("1\r", -1);
    widget->tick();
    const QImage img = grab();
    kezo::test::saveShot(img.scaled(img.size() * 3), QStringLiteral("gkezo1-demo"));
    EXPECT_EQ(widget->size(), QSize(270, 16));
    // The glyph is 5 columns wide and centred in a window of 21, so it starts at column (21 - 5) /
    // 2 = 8; its top dot is in glyph column 2, hence 10. The next check takes the opposite corner
    // of the same cell, which is lit too because small cells are not rounded.
    EXPECT_EQ(img.pixelColor(10 * 2, 0), QColor(255, 0, 0)); // "1": top row lit at column 10
    EXPECT_EQ(img.pixelColor(10 * 2 + 1, 1), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(60 * 2, 4 * 2), QColor(192, 192, 192));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(0, 0, 0));
}

TEST_F(DisplayWidgetTest, TimerRunsEvery30msAndStopsWhileMinimised)
{
    EXPECT_TRUE(widget->timer()->isActive());
    EXPECT_EQ(widget->timer()->interval(), 30);
    QWidget top;
    auto* child = new DisplayWidget(emu, &top);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    EXPECT_TRUE(child->timer()->isActive());
    // The state changes on the parent window, so the child has to follow its top-level window and
    // not just its own state.
    top.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(child->timer()->isActive());
    top.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(child->timer()->isActive());
}

TEST_F(DisplayWidgetTest, ReportsWarningsClockAndDemonstrationEnd)
{
    QSignalSpy warnings(widget.get(), &DisplayWidget::warningChanged);
    QSignalSpy clock(widget.get(), &DisplayWidget::timeBoxChanged);
    QSignalSpy done(widget.get(), &DisplayWidget::demonstrationDone);
    // Ten glyphs of 5 columns with 9 gaps of 1 make 59.
    emu.ShowLine("1111111111\r", -1); // 59 columns in a window of 21
    widget->tick();
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_EQ(warnings.at(0).at(0).toInt(), int(WarnLine));
    EXPECT_TRUE(warnings.at(0).at(1).toBool());

    in.useClock = true;
    in.clockText = "7:41:09";
    widget->tick();
    ASSERT_EQ(clock.count(), 1);
    // The hour is padded to two digits, and the colons and seconds are dropped.
    EXPECT_EQ(clock.at(0).at(0).toString(), QStringLiteral("0741"));

    // A nested tick from the demonstration's end (an editor pumping events) does no second rendering.
    int nested = 0;
    // The slot runs inside the outer tick. If the nested tick rendered again, it could report the
    // end once more and call itself; one signal, one nested call and TimerBusy back at 0 show that
    // it returned at once.
    QObject::connect(widget.get(), &DisplayWidget::demonstrationDone, [&] {
        ++nested;
        widget->tick();
    });
    p.Windows[WinDestination].Demo = 1;
    emu.ShowDestination("1", -1, 1);
    widget->tick();
    widget->tick();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(p.TimerBusy, 0);
}
