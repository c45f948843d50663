/*
 * Drives the grid of text rows through its row keys, cell edits, selections and painting. Signal
 * spies tell apart what the grid reports: a row key, an edited cell or a newly selected row. The
 * mark and the current row are expected to move together, and a refill by setRows to stay silent.
 */
#include "common/ui/mnemogrid.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;

namespace {

struct RowKeyCase {
    const char* name;
    int marked;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QStringList after;
    int markedAfter;
};

class MnemoGridRowKeys : public ::testing::TestWithParam<RowKeyCase> {};

} // namespace

TEST_P(MnemoGridRowKeys, ChangeTheRowsAroundTheMarkedRow)
{
    const RowKeyCase& c = GetParam();
    MnemoGrid grid;
    // The mark is set along with the rows, so each case starts from a known row of a, b, c.
    grid.setRows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, c.marked);
    QSignalSpy applied(&grid, &MnemoGrid::rowKeyApplied);
    QSignalSpy edited(&grid, &MnemoGrid::cellEdited);
    QTest::keyClick(&grid, c.key, c.modifiers);
    EXPECT_EQ(grid.rows(), c.after);
    EXPECT_EQ(grid.markedRow(), c.markedAfter);
    EXPECT_EQ(grid.currentRow(), c.markedAfter);
    EXPECT_EQ(applied.count(), 1);
    // A row key changes the rows' texts too, yet must be told only as a row key and not as a cell
    // edit.
    EXPECT_EQ(edited.count(), 0);
}

// Removing keeps the mark on its row number, unless that was the last row: from 2 it falls back to
// 1. Insert puts the blank row at the mark, Enter puts it below and moves the mark there.
INSTANTIATE_TEST_SUITE_P(
    Keys, MnemoGridRowKeys,
    ::testing::Values(
        RowKeyCase{"RemoveMiddle", 1, Qt::Key_Delete, Qt::ControlModifier, {"a", "c"}, 1},
        RowKeyCase{"RemoveLast", 2, Qt::Key_Delete, Qt::ControlModifier, {"a", "b"}, 1},
        RowKeyCase{"InsertAtMarked", 1, Qt::Key_Insert, Qt::ControlModifier, {"a", "", "b", "c"}, 1},
        RowKeyCase{"EnterAfterLast", 2, Qt::Key_Return, Qt::NoModifier, {"a", "b", "c", ""}, 3},
        RowKeyCase{"EnterInMiddle", 0, Qt::Key_Enter, Qt::KeypadModifier, {"a", "", "b", "c"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MnemoGrid, KeepsOneRowAndTellsEditsAndSelections)
{
    MnemoGrid grid;
    EXPECT_EQ(grid.rowCount(), 1);
    // Row 5 does not exist in a grid of one row, so the mark lands on row 0.
    grid.setRows({QStringLiteral(" 'A' CR")}, 5);
    EXPECT_EQ(grid.markedRow(), 0);
    // Removing the only row leaves one blank row, never an empty grid.
    grid.applyRowKey(MnemoGrid::RowKey::Remove);
    EXPECT_EQ(grid.rows(), QStringList{QString()});

    grid.setRows({QStringLiteral("x"), QStringLiteral("y")}, 0);
    QSignalSpy edited(&grid, &MnemoGrid::cellEdited);
    QSignalSpy selected(&grid, &MnemoGrid::rowSelected);
    // Column 1 holds the row's text; the signal carries the row and the new text.
    grid.item(1, 1)->setText(QStringLiteral("z"));
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited[0][0].toInt(), 1);
    EXPECT_EQ(edited[0][1].toString(), QStringLiteral("z"));
    grid.setCurrentCell(1, 1);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(grid.markedRow(), 1);
    // filling the grid is no edit of the user's
    grid.setRows({QStringLiteral("p")}, 0);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(selected.count(), 1);
}

TEST(MnemoGrid, RowKeysWinOverAMenuShortcutOfTheWindow)
{
    QWidget window;
    auto* grid = new MnemoGrid(&window);
    auto* action = new QAction(&window);
    // A shortcut has window-wide context by default, so the action would match while the grid has
    // the focus.
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    window.addAction(action);
    QSignalSpy triggered(action, &QAction::triggered);
    grid->setRows({QStringLiteral("a"), QStringLiteral("b")}, 0);
    window.show();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->rows(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(triggered.count(), 0);
}

TEST(MnemoGrid, MarkerTriangleStandsInTheMarkedRow)
{
    MnemoGrid grid;
    grid.resize(200, 120);
    grid.setRows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 1);
    const QImage img = grid.grab().toImage();
    auto darkIn = [&](int row) {
        const QRect r = grid.visualRect(grid.model()->index(row, 0));
        const QPoint tip(r.left() + 3, r.center().y());
        // The grab covers the whole grid, while visualRect counts from the viewport, so the point
        // is mapped first. It lies 3 pixels inside the marker column at half the row's height.
        return img.pixelColor(grid.viewport()->mapTo(&grid, tip)).lightness() < 60;
    };
    EXPECT_FALSE(darkIn(0));
    EXPECT_TRUE(darkIn(1));
    EXPECT_FALSE(darkIn(2));
}
