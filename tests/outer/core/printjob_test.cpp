/*
 * Checks the way from stored texts to a printed page on a small panel. printRecords picks the
 * items of one kind within a number range and has the preview render their pictures into strips of
 * dots; printLayoutOf then turns those records into a list of drawing operations with page
 * coordinates. The tests follow the same path: first the choice and labels of the records, then
 * the dots of the pictures, then the operations on one page and across a page break. Operations
 * are compared by index, so their order counts as much as their content.
 */
#include "outer/core/printjob.h"

#include "outer/core/paneldatabase.h"
#include "outer/core/preview.h"
#include "support/dotfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace kezo;
using namespace kezo::outer;
using kezo::test::glyphOf;

namespace {

// A panel of 8 rows x 32 columns with every field over the whole panel and 3 x 3 glyphs.
class PrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOuterPanelConfig& c = db->Config;
        c.DisplayType = DisplayLineDestinationStop;
        c.PanelHeight = 8;
        c.PanelLength = 32;
        c.LineWindow = c.DestWindow = c.StopWindow = {0, 7, 0, 31};
        c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 3};
        db->Fonts.setGlyph(0, 'A', glyphOf({"###", "#.#", "###"}));
        db->Fonts.setGlyph(0, 'B', glyphOf({"#..", "#..", "###"}));
        for (const char* k : {"0009", "0010", "0011", "0012", "0013"})
            db->LINKY.insert(k, "A\r");
        // XXXX is the start destination, which has no number of its own: it counts as 1000 with
        // three-digit numbers and as 10000 with four-digit ones.
        for (const char* k : {"0001", "0999", "XXXX"})
            db->CILE.insert(k, "B\r");
        for (const char* k : {"0002", "0005"})
            db->ZASTAVKY.insert(k, "A\nB\n");
        preview = std::make_unique<Preview>(*db);
    }
    // Keeps the order printRecords returns, so a comparison checks the sorting as well as the
    // choice.
    std::vector<std::string> labels(ItemKind kind, const char* from, const char* to)
    {
        std::vector<std::string> out;
        for (const PrintRecord& r : printRecords(*preview, *db, kind, from, to))
            out.push_back(r.label);
        return out;
    }
    static int count(const PrintLayout& l, PrintOp::Kind kind)
    {
        return int(std::count_if(l.ops().begin(), l.ops().end(), [kind](const PrintOp& o) { return o.kind == kind; }));
    }

    // Declared before the preview, which works on this database, so that it is destroyed after it.
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    std::unique_ptr<Preview> preview;
};

using Labels = std::vector<std::string>;

} // namespace

TEST_F(PrintJobTest, RangesLabelsAndTheUnnumberedDestination)
{
    // Both bounds are inclusive and an empty one leaves that side open: stops from "3" drop 0002
    // and keep 0005. An upper bound of 999, or 9999 with four digits, shuts out the start
    // destination.
    const struct {
        ItemKind kind;
        bool four;
        const char* from;
        const char* to;
        Labels labels;
    } cases[] = {
        {ItemKind::Lines, false, "10", "12", {"010", "011", "012"}},
        {ItemKind::Lines, false, "", "", {"009", "010", "011", "012", "013"}},
        {ItemKind::Destinations, false, "", "", {"001", "999", "XXX"}}, // the start destination last, as 1000
        {ItemKind::Destinations, false, "", "999", {"001", "999"}},
        {ItemKind::Destinations, true, "", "", {"0001", "0999", "XXXX"}},
        {ItemKind::Destinations, true, "2", "9999", {"0999"}},
        {ItemKind::Stops, false, "3", "", {"0005"}},
    };
    for (const auto& c : cases) {
        // Set for each case, because the configuration carries over from one case to the next.
        db->Config.set(OuterCommand::zC, c.four);
        EXPECT_EQ(labels(c.kind, c.from, c.to), c.labels) << int(c.kind) << " " << c.from << "-" << c.to;
    }
    EXPECT_EQ(printDefaultLast(ItemKind::Stops, false), 9999);
    EXPECT_EQ(printDefaultLast(ItemKind::Destinations, true), 10000);
}

TEST_F(PrintJobTest, OnePictureOfThePanelsLastRowsPerLf)
{
    // A text without LF still gives one picture, and the CR after the last LF adds none.
    EXPECT_EQ(printPictures("A\r"), 1);
    EXPECT_EQ(printPictures("A\nB\n\r"), 2);
    const auto stops = printRecords(*preview, *db, ItemKind::Stops, "", "");
    ASSERT_EQ(stops.size(), 2u);
    ASSERT_EQ(stops[0].lines.size(), 2u);
    // picture k is what the renderer gives for part k: the panel's last PanelHeight rows, its first PanelLength
    // columns
    DotPlane buffer;
    // Parts count from 1 but the record's lines from 0. The buffer can be reused because a print
    // rendering overwrites all of it.
    for (int part = 1; part <= 2; ++part) {
        preview->RenderStopForPrint("A\nB\n", part, buffer);
        const PrintStrip& s = stops[0].lines[size_t(part - 1)].strips.at(0);
        ASSERT_EQ(s.rows, 8);
        ASSERT_EQ(s.columns, 32);
        int lit = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 32; ++c) {
                // The panel sits at the bottom of the 29-row plane: strip row 0 is plane row 21
                // and strip row 7 is plane row 28.
                EXPECT_EQ(s.at(r, c), buffer.at(29 - 8 + r, c) == render::DotLit ? 1 : 0) << part << " " << r << " " << c;
                lit += s.at(r, c);
            }
        // Two blank pictures would also match, so each must have at least one lit dot.
        EXPECT_GT(lit, 0) << part;
    }
}

TEST_F(PrintJobTest, PageOf4800By7000)
{
    const auto lines = printRecords(*preview, *db, ItemKind::Lines, "10", "10");
    for (const bool economy : {true, false}) {
        const PrintLayout l = printLayoutOf(lines, ItemKind::Lines, *db, "C:/data/panel.hex", economy, 4800, 7000);
        // Positions scale with this unit: the rules end at 410 * 11 = 4510, while a unit of 12
        // would take them to 4920, past the page width of 4800.
        const int d = 11;
        ASSERT_EQ(l.unit(), d);
        const auto& ops = l.ops();
        ASSERT_GE(ops.size(), 6u);
        EXPECT_EQ(ops[0], (PrintOp{PrintOp::Text, 60 * d, 40 * d, 0, 0, false, "[linky]  C:/data/panel.hex"}));
        EXPECT_EQ(ops[1], (PrintOp{PrintOp::Line, 60 * d, 50 * d, 410 * d, 50 * d}));
        EXPECT_EQ(ops[2], (PrintOp{PrintOp::Line, 60 * d, 7000 - 36 * d, 410 * d, 7000 - 36 * d}));
        EXPECT_EQ(ops[3], (PrintOp{PrintOp::Text, 220 * d, 7000 - 30 * d, 0, 0, false, "1"}));
        const int top = 64 * d;
        EXPECT_EQ(ops[4], (PrintOp{PrintOp::Text, 60 * d, top, 0, 0, false, "010"}));
        // The frame lies 2 outside the picture whatever the unit is: the picture spans x 1210 to
        // 1562, the frame 1208 to 1564.
        EXPECT_EQ(ops[5], (PrintOp{PrintOp::Frame, 110 * d - 2, top - 2, 110 * d + 32 * d + 2, top + 8 * d + 2}));
        // the dots: one square per lit dot of "A", grey in economy, black in high quality
        const PrintStrip& s = lines[0].lines[0].strips[0];
        int lit = 0;
        for (size_t i = 6; i < ops.size(); ++i) {
            const PrintOp& o = ops[i];
            ASSERT_EQ(o.kind, PrintOp::Dot);
            // Turns page coordinates back into a strip cell: x1 = 1375 gives (1375 - 1210) / 11 =
            // column 15.
            const int c = (o.x1 - 110 * d) / d, r = (o.y1 - top) / d;
            EXPECT_EQ(s.at(r, c), 1);
            EXPECT_EQ(o.x2 - o.x1, d);
            EXPECT_EQ(o.black, !economy);
            ++lit;
        }
        EXPECT_EQ(lit, 8);
    }
}

TEST_F(PrintJobTest, ARecordThatDoesNotFitStartsANewPageWithItsHead)
{
    // 420 x 600: d 1, bands of 12; from 60 to 550 the page holds 40 pictures, that is eight records of five
    db->ZASTAVKY.clear();
    // Nine records of five pictures make 45, one record more than the 40 pictures of the first
    // page, so the ninth has to move as a whole.
    for (int i = 1; i <= 9; ++i)
        db->ZASTAVKY.insert(itemKey(i), "A\nA\nA\nA\nA\n");
    const auto stops = printRecords(*preview, *db, ItemKind::Stops, "", "");
    const PrintLayout l = printLayoutOf(stops, ItemKind::Stops, *db, "p.hex", true, 420, 600);
    EXPECT_EQ(l.pageCount(), 2);
    EXPECT_EQ(count(l, PrintOp::Frame), 45);
    const auto& ops = l.ops();
    const auto page = std::find_if(ops.begin(), ops.end(), [](const PrintOp& o) { return o.kind == PrintOp::NewPage; });
    ASSERT_NE(page, ops.end());
    // The new page repeats the four head operations at 1 to 4, so the moved record's label comes
    // at 5, at the same height as the first label of page one.
    EXPECT_EQ(page[1].text, "[zastávky]  p.hex");
    EXPECT_EQ(page[4].text, "2");
    EXPECT_EQ(page[5], (PrintOp{PrintOp::Text, 60, 64, 0, 0, false, "0009"}));
}
