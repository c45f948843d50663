// KEZ's printouts on the drawing operations of a fixed page: the texts of one panel on the common layout, and the
// texts of all panels side by side on the set's own page.
#include "simulator/core/print210.h"

#include "simulator/core/paneldatabase.h"
#include "simulator/core/simulation.h"
#include "support/dotfont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace kezo;
using namespace kezo::kez;

namespace {

// A panel whose three fields span it, with a one-column "I" in font 0.
struct Panel {
    // The three windows run from 0 to height - 1 and length - 1. Without max() a size of 0 would
    // give -1, which uint8_t turns into 255. The simulation works on the database itself, so keys
    // and settings that a test changes later still take effect.
    Panel(int address, int height, int length)
        : db(std::make_unique<PanelDatabase>(address, 5, height, length))
    {
        TOuterPanelConfig& c = db->Config;
        c.PanelHeight = uint8_t(height);
        c.PanelLength = uint16_t(length);
        const int top = std::max(0, height - 1), right = std::max(0, length - 1);
        c.LineWindow = c.DestWindow = c.StopWindow = {0, uint8_t(top), 0, uint8_t(right)};
        c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 2};
        db->Fonts.setGlyph(0, 'I', test::glyphOf({"#", "#", "#", "#", "#", "#", "#"}));
        db->Fonts.setGlyph(0, 'i', test::glyphOf({"#"}));
        sim = std::make_unique<PanelSimulation>(*db);
    }
    // Declared before sim, which works on this database, so that it is destroyed after it.
    std::unique_ptr<PanelDatabase> db;
    std::unique_ptr<PanelSimulation> sim;
};

// The drawing order is kept, so a test can index the result by the order in which things are
// drawn.
std::vector<PrintOp> ofKind(const std::vector<PrintOp>& ops, PrintOp::Kind k)
{
    std::vector<PrintOp> out;
    std::copy_if(ops.begin(), ops.end(), std::back_inserter(out), [k](const PrintOp& o) { return o.kind == k; });
    return out;
}

std::vector<std::string> texts(const std::vector<PrintOp>& ops)
{
    std::vector<std::string> out;
    for (const PrintOp& o : ofKind(ops, PrintOp::Text))
        out.push_back(o.text);
    return out;
}

// Keeps the texts that start a row of the set's printout; the heading, file names, page numbers
// and column heads begin differently and drop out.
std::vector<std::string> rowLabels(const std::vector<PrintOp>& ops)
{
    std::vector<std::string> out;
    for (const std::string& t : texts(ops))
        if (t.starts_with("Číslo"))
            out.push_back(t);
    return out;
}

// Operations are compared whole, so what a text does not use, its second point and its colour, has
// to be zero and false here as well.
PrintOp text(int x, int y, std::string t) { return {PrintOp::Text, x, y, 0, 0, false, std::move(t)}; }
PrintOp line(int x1, int y1, int x2, int y2) { return {PrintOp::Line, x1, y1, x2, y2, false, {}}; }

} // namespace

// What stands before the first LF is not a page of its own: "a\nb\nc\nd\r" has four parts but
// three LFs and gives 3. A text without an LF still counts as one page.
TEST(PrintTexts, CountPagesIsTheLfCountAtLeastOne)
{
    struct Case {
        const char* text;
        int pages;
    } cases[] = {{"", 1}, {"I\r", 1}, {"\nI\r", 1}, {"\nI\nI\r", 2}, {"a\nb\nc\nd\r", 3}};
    for (auto c : cases)
        EXPECT_EQ(CountPages(c.text), c.pages) << c.text;
}

// --- one panel ---

TEST(PanelPrint, RangeKeysAndPictures)
{
    Panel p(3, 8, 20);
    p.db->FileName = "/data/panel.hex";
    ItemList& cile = p.db->CILE;
    for (const char* key : {"0004", "0005", "0006", "0007", "0008", "XXXX"})
        cile.insert(key, "\nI\r");
    cile.insert("0009", "\nI\nIi\r"); // two pictures

    // Keys are stored with four characters, and with three digits the label drops the first, so
    // 0004 prints as 004. The start destination XXXX comes after the numbers: with three digits it
    // counts as 1000, so the range 1000 to 1000 finds it alone, while with four digits it lies
    // beyond 9999 and needs an empty end to be reached.
    struct Case {
        bool fourDigit;
        const char* from;
        const char* to;
        std::vector<std::string> labels;
    } cases[] = {
        {false, "5", "7", {"005", "006", "007"}},
        {false, "", "", {"004", "005", "006", "007", "008", "009", "XXX"}},
        {false, "1000", "1000", {"XXX"}},
        {true, "9", "", {"0009", "XXXX"}},
        {true, "9", "9999", {"0009"}},
    };
    for (const Case& c : cases) {
        // The zC command switches the labels from three digits to four. It is read at each call,
        // so it can change between cases.
        p.db->Config.IbisCommands.set(OuterCommand::zC, c.fourDigit);
        const auto records = panelPrintRecords(*p.sim, ItemKind::Destinations, c.from, c.to);
        std::vector<std::string> labels;
        for (const PrintRecord& r : records)
            labels.push_back(r.label);
        EXPECT_EQ(labels, c.labels) << c.from << "-" << c.to;
    }

    // The last case left four digits switched on, and the labels below need three.
    p.db->Config.IbisCommands.set(OuterCommand::zC, false);
    const auto records = panelPrintRecords(*p.sim, ItemKind::Destinations, "9", "9");
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].lines.size(), 2u) << "a text with two LFs is two pictures";
    const PrintStrip& first = records[0].lines[0].strips[0];
    const PrintStrip& second = records[0].lines[1].strips[0];
    EXPECT_EQ(first.rows, 8);
    EXPECT_EQ(first.columns, 20);
    EXPECT_EQ(std::count(first.dots.begin(), first.dots.end(), 1), 7);
    EXPECT_GT(std::count(second.dots.begin(), second.dots.end(), 1), 7) << "page 2 over page 1";
    // A glyph one column wide has no exact middle in 20 columns, so column 9 or column 10 may be
    // lit, but not both.
    EXPECT_EQ(first.at(0, 9) + first.at(0, 10), 1) << "the I centred, its top in the panel's top row";

    const PrintLayout layout = panelPrintLayout(records, ItemKind::Destinations, *p.db, true, 4200, 6000);
    const auto t = texts(layout.ops());
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], "[cíle]  /data/panel.hex");
    EXPECT_EQ(t[2], "009") << "only the first picture carries the key";
    EXPECT_EQ(ofKind(layout.ops(), PrintOp::Frame).size(), 2u);
}

TEST(PanelPrint, HeadingsAndDigitsByKind)
{
    Panel p(0, 8, 20);
    p.db->LINKY.insert("0012", "\nI\r");
    p.db->ZASTAVKY.insert("0012", "\nI\r");
    EXPECT_EQ(panelPrintHeading(ItemKind::Lines, "a.hex"), "[linky]  a.hex");
    EXPECT_EQ(panelPrintHeading(ItemKind::Stops, "a.hex"), "[zastávky]  a.hex");
    // Without a digit count, lines get three digits and stops four, though both lists hold the
    // same key 0012. The optional last argument overrides this.
    EXPECT_EQ(panelPrintRecords(*p.sim, ItemKind::Lines, "", "")[0].label, "012");
    EXPECT_EQ(panelPrintRecords(*p.sim, ItemKind::Stops, "", "")[0].label, "0012");
    EXPECT_EQ(panelPrintRecords(*p.sim, ItemKind::Lines, "", "", 4)[0].label, "0012") << "the editor's box length";
    EXPECT_TRUE(panelPrintRecords(*p.sim, ItemKind::Lines, "13", "").empty());
}

// --- all panels ---

class SetPrint : public ::testing::Test {
protected:
    // Each slot added enters the table, but a simulation is made for SlotPanel alone. A slot
    // without a window therefore has its sizes and file name in the table and nothing in set,
    // which is the case the printing code has to cope with.
    void add(int address, int height, int length, uint8_t kind = SlotPanel, std::string file = {})
    {
        TPanelSlot& s = slotTable[size_t(address)];
        s.Kind = kind;
        s.PanelHeight = uint8_t(height);
        s.PanelLength = uint8_t(length);
        s.FileName = file.empty() ? "p" + std::string(1, addressChar(address)) + ".hex" : file;
        if (kind == SlotPanel) {
            panels[size_t(address)] = std::make_unique<Panel>(address, height, length);
            set[size_t(address)] = panels[size_t(address)]->sim.get();
        }
    }
    // Needs a panel added with a window at this address; for other slots the pointer is null.
    PanelDatabase& db(int address) { return *panels[size_t(address)]->db; }
    // Each call overwrites pages with its own count. The request holds the kind (1 lines, 2
    // destinations, 3 stops), the number of digits, the first and last number, the economy switch
    // and the file name for the heading.
    std::vector<PrintOp> print(SetPrintRequest r, int w = 4200, int h = 6000)
    {
        return setPrintOps(slotTable, set, r, w, h, &pages);
    }

    SlotArray slotTable{};
    std::array<std::unique_ptr<Panel>, kSlotCount> panels;
    // Refers to simulations that panels owns, so an entry is good only while its panel stays
    // there.
    SetPanels set{};
    int pages = 0;
};

TEST_F(SetPrint, UnitsBottomLineAndDotSize)
{
    // A column is the panel's length plus 8, and the last one goes without the 8: lengths 20 and
    // 30 give 28 + 38 - 8 = 58. With u = 10, 600 of the 4200 are not for dots, and 3600 / 58
    // leaves 62 per dot. Two lengths of 224 give 456; 360 / 456 is 0, so the lower limit of 2
    // applies. A single length of 0 gives a width of 0, which also ends at 2.
    struct Case {
        int w, h;
        std::vector<int> lengths;
        int u, bottom, dot;
    } cases[] = {
        {4200, 6000, {20, 30}, 10, 6000 - 120, (4200 - 600) / 58}, // portrait: D = 28 + 38 - 8
        {4800, 6000, {20, 30}, 10, 6000 - 120, (4800 - 600) / 58}, // the smaller unit counts
        {6000, 4200, {20, 30}, 10, 4200 - 270, (6000 - 600) / 58}, // landscape: bottom line 15u higher
        {4200, 6000, {0}, 10, 6000 - 120, 2},                       // no dot width: no division
        {420, 600, {224, 224}, 1, 600 - 12, 2},                     // nothing left per dot
    };
    for (const Case& c : cases) {
        // The table is used again for each case; a second slot left from the case before would
        // widen the case with one panel.
        slotTable = {};
        for (size_t i = 0; i < c.lengths.size(); ++i)
            slotTable[i] = TPanelSlot{SlotPanel, 8, uint8_t(c.lengths[i])};
        const SetPageUnits p = setPageUnits(slotTable, c.w, c.h);
        EXPECT_EQ(p.u, c.u) << c.w << "x" << c.h;
        EXPECT_EQ(p.bottom, c.bottom) << c.w << "x" << c.h;
        EXPECT_EQ(p.dot, c.dot) << c.w << "x" << c.h;
    }
}

TEST_F(SetPrint, FirstPageHeadFileListAndColumnHeads)
{
    add(0, 8, 20);
    add(3, 8, 30, SlotWithoutWindow);
    const int u = 10, g = (4200 - 600) / 58, bottom = 6000 - 120;
    const auto ops = print({1, 3, "5", "4", true, "vuz.kez"}); // start above end: the head only
    // The file list takes 15u per file from 32u on, so two files put the rule at 62u, and the
    // column heads follow 7u lower. The second column starts 28g to the right of the first, 20
    // dots and a gap of 8. The slot without a window appears in the list and among the columns.
    const std::vector<PrintOp> expected = {
        text(30 * u, 15 * u, "[linky]  vuz.kez"),
        line(30 * u, 27 * u, 450 * u, 27 * u),
        line(30 * u, bottom, 450 * u, bottom),
        text(230 * u, bottom + 2 * u, "1"),
        text(30 * u, 32 * u, "[0] : p0.hex"),
        text(30 * u, 47 * u, "[3] : p3.hex"),
        line(30 * u, 62 * u, 450 * u, 62 * u),
        text(40 * u, 69 * u, "[0]"),
        text(40 * u + 28 * g, 69 * u, "[3]"),
    };
    EXPECT_EQ(ops, expected);
    EXPECT_EQ(pages, 1);
}

TEST_F(SetPrint, RowsColumnsPicturesAndTheBlockHeight)
{
    add(0, 8, 20);
    add(3, 8, 30, SlotWithoutWindow); // takes its column, never a picture
    add(5, 8, 24);
    db(0).LINKY.insert("0001", "\nI\r");
    db(5).LINKY.insert("0001", "\nI\nIi\r"); // two pictures
    db(0).LINKY.insert("0002", "\nI\r");
    // Columns of 28, 38 and 24 dots make 90, so g is 3600 / 90 = 40. The slot without a window
    // counts in the width too.
    const int u = 10, g = (4200 - 600) / (28 + 38 + 24);
    const auto ops = print({1, 3, "1", "3", false, "vuz.kez"});

    // With u = 10 the first label stands at 990: 32u down to the list, 45u for three files, 7u to
    // the column heads and 15u for them. The pictures are measured from t1 = 1140, below the
    // label.
    const int y1 = (32 + 3 * 15 + 7 + 15) * u, t1 = y1 + 15 * u; // below the three files and the column heads
    const int x5 = 40 * u + 28 * g + 38 * g;
    const std::vector<PrintOp> frames = ofKind(ops, PrintOp::Frame);
    ASSERT_EQ(frames.size(), 4u);
    // A picture takes 16g of height, a gap of 8 dots and then its 8 rows, and the frame stands 2
    // units outside the dots. The second picture of panel 5 therefore lies between 24g and 32g.
    EXPECT_EQ(frames[0], (PrintOp{PrintOp::Frame, 40 * u - 2, t1 + 8 * g - 2, 40 * u + 20 * g + 2, t1 + 16 * g + 2}));
    EXPECT_EQ(frames[1], (PrintOp{PrintOp::Frame, x5 - 2, t1 + 8 * g - 2, x5 + 24 * g + 2, t1 + 16 * g + 2}));
    EXPECT_EQ(frames[2], (PrintOp{PrintOp::Frame, x5 - 2, t1 + 24 * g - 2, x5 + 24 * g + 2, t1 + 32 * g + 2}));
    // Rows of 1, 2 and 3 (nothing found still gets its row); the block height of the two pictures stays.
    const int block = 16 * 2 * g;
    // The block is 16 * 2 * 40 = 1280, so row 2 starts at 1140 + 1280 + 50 = 2470 and row 3 at
    // 2470 + 150 + 1280 + 50 = 3950, although neither has a second picture.
    const int y2 = t1 + block + 5 * u, y3 = y2 + 15 * u + block + 5 * u;
    const auto labels = ofKind(ops, PrintOp::Text);
    EXPECT_EQ(labels[labels.size() - 3], text(40 * u, y1, "Číslo 001"));
    EXPECT_EQ(labels[labels.size() - 2], text(40 * u, y2, "Číslo 002"));
    EXPECT_EQ(labels[labels.size() - 1], text(40 * u, y3, "Číslo 003"));
    EXPECT_EQ(frames[3].y1, y2 + 15 * u + 8 * g - 2);

    const auto dots = ofKind(ops, PrintOp::Dot);
    ASSERT_FALSE(dots.empty());
    EXPECT_TRUE(std::all_of(dots.begin(), dots.end(), [](const PrintOp& d) { return d.black; }));
    for (const PrintOp& d : dots)
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const PrintOp& f) {
            return d.x1 > f.x1 && d.x2 < f.x2 && d.y1 > f.y1 && d.y2 < f.y2;
        })) << "every dot inside a picture";
    EXPECT_EQ(std::count_if(dots.begin(), dots.end(), [&](const PrintOp& d) { return d.x1 < x5 - 2 && d.x2 - d.x1 == g; }),
              14)
        << "the I of 001 and 002 in the first column";
}

TEST_F(SetPrint, ThreeDigitLabelsAndTheStartDestination)
{
    add(1, 8, 20);
    db(1).CILE.insert("XXXX", "\nI\r");
    db(1).CILE.insert("0999", "\nI\r");
    const auto ops = print({2, 3, "999", "", true, ""});
    EXPECT_EQ(rowLabels(ops), (std::vector<std::string>{"Číslo 999", "Číslo XXX"}));
    EXPECT_EQ(ofKind(ops, PrintOp::Frame).size(), 2u);
    EXPECT_FALSE(ofKind(ops, PrintOp::Dot).front().black) << "economy prints grey";

    // The list has no key 9999, yet its row is printed: a row belongs to a number in the range,
    // not to an entry found. The open end then carries on to the start destination.
    const auto four = print({2, 4, "9999", "", true, ""});
    EXPECT_EQ(rowLabels(four), (std::vector<std::string>{"Číslo 9999", "Číslo XXXX"}));
}

TEST_F(SetPrint, NewPagesRepeatTheHeadWithoutTheFileList)
{
    add(0, 8, 20);
    // One column of 20 dots gives g = 3600 / 20 = 180, so a picture block of 16g is 2880, almost
    // half of the height above the bottom line. The 41 rows cannot share one page.
    const int u = 10, g = (4200 - 600) / 20, bottom = 6000 - 120;
    const auto ops = print({3, 4, "0", "40", true, "vuz.kez"});
    EXPECT_GT(pages, 1);
    EXPECT_EQ(int(ofKind(ops, PrintOp::NewPage).size()), pages - 1);
    const auto it = std::find_if(ops.begin(), ops.end(), [](const PrintOp& o) { return o.kind == PrintOp::NewPage; });
    ASSERT_NE(it, ops.end());
    // The five operations after the page break make up a later page's head. Its heading starts at
    // 40u and its rules end at 446u, where the first page has 30u and 450u, and the column head
    // moves up to 32u because no file list stands above it.
    const std::vector<PrintOp> head(it + 1, it + 6);
    const std::vector<PrintOp> expected = {
        text(40 * u, 15 * u, "[zastávky]  vuz.kez"), line(30 * u, 27 * u, 446 * u, 27 * u),
        line(30 * u, bottom, 446 * u, bottom), text(230 * u, bottom + 2 * u, "2"), text(40 * u, 32 * u, "[0]")};
    EXPECT_EQ(head, expected);
    // Every row fits above the bottom line.
    for (const PrintOp& o : ofKind(ops, PrintOp::Text))
        if (o.text.starts_with("Číslo")) {
            // A label takes 15u and the picture below it 16g; both have to end above the bottom
            // line, or the row would run into the page number.
            EXPECT_LE(o.y1 + 15 * u + 16 * g, bottom) << o.text;
        }
    // 0 to 40 with both ends included makes 41, so no row is lost or repeated at a page break.
    EXPECT_EQ(rowLabels(ops).size(), 41u);
}

TEST_F(SetPrint, MenuItemsAndDigitCounts)
{
    add(0, 8, 20);
    add(2, 8, 20);
    add(4, 8, 20, SlotWithoutWindow);
    EXPECT_FALSE(setPrintMenu(slotTable, set).lines) << "empty lists count nothing";

    // These refer to the panels' own settings. The menu is worked out anew at each call, so
    // switching a command between two calls is enough.
    auto& c0 = db(0).Config.IbisCommands;
    auto& c2 = db(2).Config.IbisCommands;
    db(0).LINKY.insert("0001", "\nI\r");
    db(2).LINKY.insert("0001", "\nI\r");
    c0.set(OuterCommand::l, true);
    // l stands for three digits and lA for four. Panel 2 comes after panel 0, so its four digits
    // win; once it listens to l instead, the count falls to 3.
    c2.set(OuterCommand::lA, true);
    SetPrintMenu m = setPrintMenu(slotTable, set);
    EXPECT_TRUE(m.lines);
    EXPECT_EQ(m.lineDigits, 4) << "the last counting panel decides";
    c2.set(OuterCommand::lA, false);
    c2.set(OuterCommand::l, true);
    EXPECT_EQ(setPrintMenu(slotTable, set).lineDigits, 3);

    db(2).CILE.insert("0001", "\nI\r");
    EXPECT_FALSE(setPrintMenu(slotTable, set).destinations) << "panel 2 does not listen to z or zC";
    c2.set(OuterCommand::zC, true);
    m = setPrintMenu(slotTable, set);
    EXPECT_TRUE(m.destinations);
    EXPECT_EQ(m.destinationDigits, 4);

    // An entry in the list is not enough for stops either: the item stays off until the panel
    // listens to zD.
    db(0).ZASTAVKY.insert("0001", "\nI\r");
    EXPECT_FALSE(setPrintMenu(slotTable, set).stops);
    c0.set(OuterCommand::zD, true);
    m = setPrintMenu(slotTable, set);
    EXPECT_TRUE(m.stops);
    EXPECT_EQ(m.stopDigits, 4);
}
