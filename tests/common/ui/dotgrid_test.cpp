#include "common/ui/dotgrid.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;

TEST(DotGrid, PaintsItsSourceWithTheProgramsColoursAndPeriod)
{
    const DotGrid::Colours yellow{Qt::black, QColor(255, 255, 0), QColor(192, 192, 192)};
    // a 5 x 3 plane: a lit diagonal, the last column outside every field
    auto source = [](int c, int r) -> uint8_t { return c == 4 ? DotGrid::NoField : c == r ? DotGrid::Lit : DotGrid::Dark; };
    QWidget top;
    auto* grid = new DotGrid(yellow, 100, source, &top);
    EXPECT_EQ(grid->objectName(), QStringLiteral("DrawGridP"));
    EXPECT_EQ(grid->timer()->interval(), 100);
    EXPECT_TRUE(grid->timer()->isActive());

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
            EXPECT_LT(img.pixelColor(0, 0).red(), 64);
        } else {
            EXPECT_EQ(img.pixelColor(0, 0), yellow.lit);
        }
    }

    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    top.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(grid->timer()->isActive());
    top.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(grid->timer()->isActive());
}
