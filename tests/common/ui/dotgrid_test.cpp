/*
 * Checks a dot grid widget by the pixels it paints. Both tests give it a callback that returns the
 * dot value for a column and row, then compare the painted image with what that callback says. The
 * first samples cell centres and one corner, then follows the refresh timer while the window is
 * minimised and restored. The second draws a reference picture with QPainter and limits the
 * difference per colour channel.
 */
#include "common/ui/dotgrid.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;

TEST(DotGrid, PaintsItsSourceWithTheProgramsColoursAndPeriod)
{
    const DotGrid::Colours yellow{Qt::black, QColor(255, 255, 0), QColor(192, 192, 192)};
    // a 5 x 3 plane: a lit diagonal, the last column outside every field
    auto source = [](int c, int r) -> uint8_t { return c == 4 ? DotGrid::NoField : c == r ? DotGrid::Lit : DotGrid::Dark; };
    QWidget top;
    // The grid is a child of top, which deletes it. Its timer must run from construction, before
    // the window is shown.
    auto* grid = new DotGrid(yellow, 100, source, &top);
    EXPECT_EQ(grid->objectName(), QStringLiteral("DrawGridP"));
    EXPECT_EQ(grid->timer()->interval(), 100);
    EXPECT_TRUE(grid->timer()->isActive());

    // The two sizes lie on either side of the 2 pixel limit, so both ways of drawing a lit dot are
    // run.
    for (int cell : {2, 6}) {
        grid->setCells(cell, 5, 3);
        EXPECT_EQ(grid->size(), QSize(5 * cell, 3 * cell));
        const QImage img = grid->grab().toImage();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c) {
                EXPECT_EQ(grid->shownDot(c, r), source(c, r));
                EXPECT_EQ(img.pixelColor(c * cell + cell / 2, r * cell + cell / 2), grid->colourOf(source(c, r)))
                    << c << "," << r;
            }
        // a lit dot is a circle on black when the cell is larger than 2 pixels, else a filled square
        if (cell > 2) {
            // Cell 0,0 is lit but its corner lies outside the circle. Yellow would give a red of
            // 255; the limit of 64 leaves room for an antialiased edge.
            EXPECT_LT(img.pixelColor(0, 0).red(), 64);
        } else {
            EXPECT_EQ(img.pixelColor(0, 0), yellow.lit);
        }
    }

    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    top.setWindowState(Qt::WindowMinimized);
    // No events are processed after setWindowState, so the grid must stop its timer during that
    // call.
    EXPECT_FALSE(grid->timer()->isActive());
    top.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(grid->timer()->isActive());
}

// What the grid shows equals one antialiased circle drawn per lit dot on black, at any device pixel ratio, after
// every new snapshot.
TEST(DotGrid, LitDotsLookAsOneCircleDrawnEach)
{
    const DotGrid::Colours colours{Qt::black, QColor(255, 255, 0), QColor(192, 192, 192)};
    int phase = 0;
    auto source = [&](int c, int r) -> uint8_t {
        // With phase 0, row 0 has columns 0 and 4 lit; with phase 1 it has columns 1 and 5.
        return c == 7 ? DotGrid::NoField : (c * 3 + r + phase) % 4 == 0 ? DotGrid::Lit : DotGrid::Dark;
    };
    DotGrid grid(colours, 100, source);
    const auto maxDifference = [](const QImage& a, const QImage& b) {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
            }
        return worst;
    };
    for (int cell : {3, 5}) {
        grid.setCells(cell, 8, 4);
        for (qreal ratio : {1.0, 2.0}) {
            for (phase = 0; phase < 2; ++phase) {
                // The loop changes phase behind the grid's back, and no event loop runs to fire
                // the timer, so the new pattern has to be fetched by hand.
                grid.takeSnapshot();
                QImage shown(grid.size() * ratio, QImage::Format_ARGB32_Premultiplied);
                shown.setDevicePixelRatio(ratio);
                grid.render(&shown);
                QImage drawn(shown.size(), QImage::Format_ARGB32_Premultiplied);
                drawn.setDevicePixelRatio(ratio);
                // A new QImage holds undefined pixels, and the loop below draws nothing for dark
                // dots.
                drawn.fill(colours.dark);
                QPainter p(&drawn);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(colours.lit);
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 8; ++c) {
                        const QRectF at(c * cell, r * cell, cell, cell);
                        if (source(c, r) == DotGrid::Lit)
                            p.drawEllipse(at);
                        else if (source(c, r) == DotGrid::NoField)
                            p.fillRect(at, colours.noField);
                    }
                p.end();
                // at a ratio of 2 the curve's antialiased edge may round a shade differently at another place
                EXPECT_LE(maxDifference(shown, drawn), ratio == 1.0 ? 2 : 16)
                    << "cell " << cell << " ratio " << ratio << " phase " << phase;
            }
        }
    }
}
