/*
 * Checks the autoformat tables from grid to bytes and back, then the rules for valid rows, the
 * menu state and saving. A grid row holds font, spacing and shift, with -1 for an empty cell, and
 * the first empty font ends the used rows. In the file each row takes three bytes and FF FF FF
 * ends a part; an .afm holds the AFC part followed by the AFD part, while .afc and .afd hold one
 * part each.
 */
#include "common/core/autoformat.h"

#include "support/testutil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the given rows at the top of an otherwise empty grid. The list must not be longer than
// `rows`, since std::copy does not check the end of the target.
AutoformatGrid grid(int rows, std::initializer_list<AutoformatGridRow> filled)
{
    AutoformatGrid g = emptyGrid(rows);
    std::copy(filled.begin(), filled.end(), g.begin());
    return g;
}

} // namespace

TEST(AutoformatFile, WritesTheExampleOfTheFormat)
{
    const AutoformatGrid afc = grid(kAfcRows, {{7, 3, 0}, {7, 2, 0}});
    const AutoformatGrid afd = grid(kAfdRows, {{3, 2, 0}});
    // The font byte is 0xE0 plus the font, so font 7 becomes E7 and font 3 becomes E3. Spacing and
    // shift are written unchanged.
    EXPECT_EQ(autoformatFileBytes(AutoformatFile::Afm, afc, afd),
              (Bytes{0xE7, 3, 0, 0xE7, 2, 0, 0xFF, 0xFF, 0xFF, 0xE3, 2, 0, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(autoformatFileBytes(AutoformatFile::Afc, afc, afd), (Bytes{0xE7, 3, 0, 0xE7, 2, 0, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(autoformatFileBytes(AutoformatFile::Afd, afc, afd), (Bytes{0xE3, 2, 0, 0xFF, 0xFF, 0xFF}));
    // Rows after an empty font cell are not written; an empty spacing or shift is 0.
    const AutoformatGrid gap = grid(kAfcRows, {{3, -1, -1}, {-1, 1, 1}, {5, 1, 1}});
    EXPECT_EQ(autoformatPart(gap), (Bytes{0xE3, 0, 0, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(autoformatFileKind("x.AFD"), AutoformatFile::Afd);
    EXPECT_FALSE(autoformatFileKind("x.hex").has_value());
}

TEST(AutoformatFile, ReadsTheCasesOfTheFormat)
{
    struct Case {
        const char* what;
        AutoformatFile kind;
        Bytes bytes;
        int afcRows, afdRows;
        AutoformatGridRow firstAfd;
    } cases[] = {
        {"empty AFC part first", AutoformatFile::Afm, {0xFF, 0xFF, 0xFF, 0xE3, 2, 1, 0xFF, 0xFF, 0xFF}, 0, 1, {3, 2, 1}},
        {"a row cut by the end", AutoformatFile::Afm, {0xE7, 3, 0, 0xE6}, 1, 0, {}},
        {"a font byte without E", AutoformatFile::Afm, {0x17, 3, 0, 0xFF, 0xFF, 0xFF, 0x25, 1, 1}, 1, 1, {5, 1, 1}},
        {".afd of 20 rows without terminator", AutoformatFile::Afd, Bytes(60, 0xE1), 0, 16, {1, 0xE1, 0xE1}},
    };
    for (const Case& c : cases) {
        // Both grids start with a row of nines, so a part that reads as empty must also clear what
        // the grid held before.
        AutoformatGrid afc = grid(kAfcRows, {{9, 9, 9}}), afd = grid(kAfdRows, {{9, 9, 9}});
        readAutoformatBytes(c.bytes, c.kind, afc, afd);
        // Counts the rows before the first empty font. A grid without an empty row gives its full
        // size, as in the .afd case, where 60 bytes make 20 rows and only 16 are taken.
        auto used = [](const AutoformatGrid& g) {
            return int(std::find_if(g.begin(), g.end(), [](const AutoformatGridRow& r) { return r.font < 0; }) - g.begin());
        };
        // The AFC count is left out for an .afd, because reading that kind does not touch the AFC
        // grid.
        if (c.kind != AutoformatFile::Afd) {
            EXPECT_EQ(used(afc), c.afcRows) << c.what;
        }
        EXPECT_EQ(used(afd), c.afdRows) << c.what;
        if (c.afdRows) {
            EXPECT_EQ(afd[0], c.firstAfd) << c.what;
        }
    }
    // A full AFC part: its FF FF FF is skipped only when it is one.
    AutoformatGrid full = emptyGrid(kAfcRows);
    for (auto& r : full)
        r = {2, 1, 0};
    // Three AFD rows that all differ, so a read starting a few bytes too early or too late gives
    // different rows.
    const AutoformatGrid afd = grid(kAfdRows, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    Bytes afm = autoformatFileBytes(AutoformatFile::Afm, full, afd);
    AutoformatGrid c, d;
    readAutoformatBytes(afm, AutoformatFile::Afm, c, d);
    EXPECT_EQ(c, full);
    EXPECT_EQ(d, afd);
    // 32 rows of 3 bytes fill offsets 0 to 95, so the terminator sits at 96 to 98. With it gone
    // the first AFD row starts at 96, and a reader that skipped three bytes blindly would lose
    // that row.
    afm.erase(afm.begin() + 96, afm.begin() + 99); // no terminator after the 32 rows
    readAutoformatBytes(afm, AutoformatFile::Afm, c, d);
    EXPECT_EQ(d, afd);
}

TEST(AutoformatGridRules, ValidationStoringAndMenu)
{
    struct Case {
        AutoformatGridRow row;
        bool valid;
    } cases[] = {{{15, 15, 32}, true}, {{16, 0, 0}, false}, {{0, 16, 0}, false}, {{0, 0, 33}, false},
                 {{0, -1, -1}, true}};
    // The case is the second row, below a valid one, so the check has to go past row 0. The upper
    // limits are 15 for font and spacing and 32 for shift.
    for (const Case& c : cases)
        EXPECT_EQ(gridValid(grid(kAfcRows, {{1, 1, 1}, c.row})), c.valid) << c.row.font << c.row.spacing << c.row.shift;
    // Rows below an empty font cell are ignored by the check and not stored.
    const AutoformatGrid g = grid(kAfcRows, {{1, -1, 2}, {-1, 0, 0}, {99, 0, 0}});
    EXPECT_TRUE(gridValid(g));
    const TAutoformatTable t = tableFromGrid(g);
    // The empty spacing of -1 is stored as 0, so after a round trip through the table the row
    // reads 1, 0, 2 and no longer shows an empty cell.
    EXPECT_EQ(t.Rows[0], (AutoformatRow{1, 0, 2}));
    EXPECT_TRUE(t.Rows[1].empty());
    EXPECT_EQ(gridFromTable(t, kAfdRows)[0], (AutoformatGridRow{1, 0, 2}));
    EXPECT_EQ(gridFromTable(t, kAfdRows)[1], AutoformatGridRow{});

    const AutoformatMenuState none = autoformatMenuState(emptyGrid(32), emptyGrid(16));
    EXPECT_FALSE(none.saveAs || none.clearAfc || none.clearAfd || none.clearBoth);
    // One filled grid is enough for saving and for clearing both, while the single clear commands
    // follow their own grid.
    const AutoformatMenuState afdOnly = autoformatMenuState(emptyGrid(32), grid(16, {{1, 1, 1}}));
    EXPECT_TRUE(afdOnly.saveAs && afdOnly.clearAfd && afdOnly.clearBoth);
    EXPECT_FALSE(afdOnly.clearAfc);
}

TEST(AutoformatFile, SaveChecksAsNastavAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("t.afm").toStdString();
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path), std::string("old")));
    const AutoformatGrid bad = grid(kAfcRows, {{16, 1, 1}});
    const AutoformatGrid good = grid(kAfdRows, {{3, 2, 0}});
    // Font 16 is over the limit of 15, and the refusal comes before the file is opened for
    // writing, so the old content survives.
    EXPECT_EQ(saveAutoformatFile(path, AutoformatFile::Afm, bad, good), AutoformatSave::Invalid);
    EXPECT_EQ(test::readFile(QString::fromStdString(path)), "old");
    // An .afd file carries only the two-row grid: the one-row grid is not its business.
    EXPECT_EQ(saveAutoformatFile(path, AutoformatFile::Afd, bad, good), AutoformatSave::Saved);
    // The AFC grid is filled beforehand to show that loading an .afd leaves it as it was.
    AutoformatGrid c = grid(kAfcRows, {{1, 1, 1}}), d;
    EXPECT_TRUE(loadAutoformatFile(path, AutoformatFile::Afd, c, d));
    EXPECT_EQ(d, good);
    EXPECT_EQ(c[0], (AutoformatGridRow{1, 1, 1}));
    EXPECT_EQ(saveAutoformatFile(dir.filePath("no/dir.afm").toStdString(), AutoformatFile::Afm, good, good),
              AutoformatSave::Failed);
    EXPECT_FALSE(loadAutoformatFile(dir.filePath("none.afm").toStdString(), AutoformatFile::Afm, c, d));
    // A load that cannot open its file still empties the grid, which held the row 1, 1, 1 until
    // then.
    EXPECT_EQ(c, emptyGrid(kAfcRows));
}
