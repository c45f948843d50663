/*
 * Checks the text layout arithmetic and the conversions between a text page, record bytes and
 * mnemo rows, without a database or an editor. The tests build a TextLayout over hand-made fonts
 * whose widths are easy to add up, so each expected column and byte can be worked out on paper. A
 * page becomes bytes through textToData, which takes font and spacing either from the page or from
 * the autoformat rows. The round trip then prints those bytes as mnemo rows, compiles them back
 * and fills a second page from them. The last tests cover the halt position and the equivalent
 * kept behind a record's code.
 */
#include "inner/core/edzast.h"

#include <gtest/gtest.h>

#include <map>

using namespace kezo;
using namespace kezo::inner;

namespace {

std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// Fonts by hand: in font f every printable code is (f + 2) columns wide and 7 rows high; font 9 is 16 rows
// high with 2 bytes per column, 3 columns wide.
struct TestFonts {
    // Glyphs are made on first use and kept. A std::map does not move its elements on insertion,
    // so pointers handed out earlier stay valid while more are added.
    std::map<std::pair<int, int>, Glyph> glyphs;
    const Glyph* get(int font, uint8_t code)
    {
        // Control codes have no glyph, so callers get a null pointer for them.
        if (code < 32)
            return nullptr;
        auto key = std::make_pair(font, int(code));
        auto it = glyphs.find(key);
        if (it == glyphs.end()) {
            Glyph g;
            if (font == 9)
                g.reset(3, 16);
            else
                g.reset(font + 2, 7);
            it = glyphs.emplace(key, g).first;
        }
        return &it->second;
    }
};

// Both window ends are counted, so the default 0 to 134 is 135 columns. The layout's glyph
// function holds a reference to the fonts, which therefore have to outlive it.
TextLayout layout(TestFonts& fonts, int first = 0, int last = 134)
{
    TextLayout l;
    l.rules.keys = KeyMap::identity();
    l.defaultFont = 3;
    l.defaultSpacing = 1;
    l.windowFirst = first;
    l.windowLast = last;
    l.windowHeight = 8;
    l.glyph = [&fonts](int f, uint8_t c) { return fonts.get(f, c); };
    return l;
}

} // namespace

TEST(TextLayout, WidthCountsGlyphColumnsAndSpacing)
{
    TestFonts f;
    const TextLayout l = layout(f);
    EXPECT_EQ(lineWidth("", 0, 1, l), 0);
    EXPECT_EQ(lineWidth("A", 0, 5, l), 2);
    // Spacing goes between characters only: three glyphs of 3 columns and two gaps of 2 give 13. A
    // single character gets no spacing, as the case above shows.
    EXPECT_EQ(lineWidth("ABC", 1, 2, l), 3 * 3 + 2 * 2);
    EXPECT_EQ(lineWidth("AB", 9, 0, l), 6); // two bytes per column
    // the TEXT page keeps the width in 8 bits
    EXPECT_EQ(textWidth8(std::string(60, 'A'), 3, 0, l), uint8_t(300));
}

TEST(TextLayout, CentredColumnRoundsTowardZero)
{
    TestFonts f;
    const TextLayout l = layout(f, 10, 20); // 11 columns
    // Column 10 plus (11 - 4) / 2 = 3 gives 13.
    EXPECT_EQ(centredColumn(4, l), 13);
    // Rounding down would give -2 and column 8 here.
    EXPECT_EQ(centredColumn(14, l), 9); // (11 - 14) / 2 = -1
}

TEST(TextLayout, AutoformatTakesTheFirstRowThatFits)
{
    TestFonts f;
    TextLayout l = layout(f, 0, 19); // 20 columns
    l.autoformat[0] = {6, 2, 0};     // 8 columns a character
    l.autoformat[1] = {255, 0, 0};
    l.autoformat[2] = {2, 1, 0};     // 4 columns
    l.autoformat[3] = {0, 0, 0};     // 2 columns
    FitResult r = autoformatFit("AB", l); // 8+2+8 = 18 fits in font 6
    EXPECT_EQ(r.font, 6);
    EXPECT_EQ(r.spacing, 2);
    // The spare columns are halved: (20 - 18) / 2 = 1.
    EXPECT_EQ(r.column, 1);
    EXPECT_EQ(r.verticalOffset, 0); // 7 rows tall in 8: (8 - 7) / 2 = 0
    // Font 6 would need 4 * 8 + 3 * 2 = 38 columns, and the 255 row is passed over.
    r = autoformatFit("ABCD", l); // font 2: 4*4+3 = 19 fits
    EXPECT_EQ(r.font, 2);
    // The second line has 11 characters, which take 22 columns even in font 0, two more than the
    // window has.
    r = autoformatFit("AB\nABCDEFGHIJK", l); // widest line decides; nothing fits: last row tried stays
    EXPECT_EQ(r.font, 0);
    EXPECT_EQ(r.spacing, 0);
    // With no rows left the layout's default font and spacing apply.
    l.clearAutoformat();
    r = autoformatFit("AB", l);
    EXPECT_EQ(r.font, 3);
    EXPECT_EQ(r.spacing, 1);
}

struct TextToDataCase {
    const char* name;
    std::string text;
    bool centred;
    int column;
    bool running;
    bool inverted;
    std::string code;
};

class TextToData : public testing::TestWithParam<TextToDataCase> {};

TEST_P(TextToData, Bytes)
{
    const auto& c = GetParam();
    TestFonts f;
    const TextLayout l = layout(f);
    TextPage p;
    p.text = c.text;
    // With autoformat off the page's own font 1 and spacing 2 are used, which gives the 0xE1, 0xB2
    // at the start of the cases.
    p.autoformat = false;
    p.font = 1;
    p.spacing = 2;
    p.centred = c.centred;
    p.column = c.column;
    p.running = c.running;
    p.inverted = c.inverted;
    EXPECT_EQ(textToData(p, l), c.code);
}

// An explicit column is written as ESC 's' and the column plus 16, so column 4 gives 20 and column
// 0 gives 16. A centred text writes no column, and a running one ignores it, as column 7 shows.
// Inversion puts ESC 'i' on both sides of the text, inside the running marks.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextToData,
    testing::Values(
        TextToDataCase{"empty", "", true, 0, false, false, B({0x0D})},
        TextToDataCase{"centred", "Ab", true, 0, false, false, B({0xE1, 0xB2, 'A', 'b', 0x0D})},
        TextToDataCase{"column", "Ab", false, 4, false, false, B({0xE1, 0xB2, 0x1B, 's', 20, 'A', 'b', 0x0D})},
        TextToDataCase{"inverted", "A", false, 0, false, true,
                       B({0xE1, 0xB2, 0x1B, 'i', 0x1B, 's', 16, 'A', 0x1B, 'i', 0x0D})},
        TextToDataCase{"running", "A", false, 7, true, false, B({0xE1, 0xB2, 0x1B, 't', 0x11, 'A', 0x0B, 0x0D})},
        TextToDataCase{"runningInverted", "A", true, 0, true, true,
                       B({0xE1, 0xB2, 0x1B, 't', 0x11, 0x1B, 'i', 'A', 0x1B, 'i', 0x0B, 0x0D})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextToDataState, CentresAndAutoformats)
{
    TestFonts f;
    TextLayout l = layout(f, 0, 29);
    l.autoformat[0] = {4, 1, 0}; // 6 columns a character
    TextPage p;
    p.text = "ABC"; // 6+1+6+1+6 = 20
    const std::string code = textToData(p, l);
    EXPECT_EQ(code, B({0xE4, 0xB1, 'A', 'B', 'C', 0x0D}));
    // textToData also writes the results back into the page: width 20 and, in a window of 30
    // columns, column (30 - 20) / 2 = 5.
    EXPECT_EQ(p.width, 20);
    EXPECT_EQ(p.column, 5);
}

TEST(TextToDataState, TextPageRoundTripThroughTheGrid)
{
    TestFonts f;
    const TextLayout l = layout(f);
    for (bool centred : {true, false})
        for (bool running : {false, true})
            for (bool inverted : {false, true}) {
                TextPage p;
                p.text = "Zastavka 1";
                p.autoformat = false;
                p.font = 2;
                p.spacing = 1;
                p.centred = centred;
                p.column = 12;
                p.running = running;
                p.inverted = inverted;
                const std::string code = textToData(p, l);
                const auto rows = printMnemo(code, l.rules);
                EXPECT_EQ(compileMnemo(rows, l.rules), code);
                TextPage back;
                // Set beforehand because the bytes of a running text hold no column from which
                // centring could be told.
                back.centred = centred;
                bool preview = false;
                EXPECT_FALSE(dataToTextPage(joinMnemoRows(rows), back, l, preview));
                EXPECT_EQ(back.text, p.text);
                EXPECT_EQ(back.font, 2);
                EXPECT_EQ(back.running, running);
                EXPECT_EQ(back.inverted, inverted);
                EXPECT_EQ(preview, running);
                // The second page must use the font and spacing read from the record, not fit them
                // again, for the bytes to match.
                back.autoformat = false;
                EXPECT_EQ(textToData(back, l), code);
            }
}

// Positions count from 1 and name the first character that differs. If the new text merely extends
// the old one, it is the first added character; if it is shorter, the position stops at the new
// length.
TEST(TextLayout, HaltPosition)
{
    EXPECT_EQ(haltPosition("Abc", "Abx"), 3);
    EXPECT_EQ(haltPosition("Abc", "Abcd"), 4);
    EXPECT_EQ(haltPosition("Abcd", "Ab"), 2);
    EXPECT_EQ(haltPosition("", "A"), 1);
}

// An empty equivalent, or one equal to the record's own text, adds nothing to the record. Reading
// it back then derives the text from the code and sets useDefault; a stored one follows the 0x0D
// that ends the code.
TEST(Equivalent, StoredOnlyWhenDifferentFromTheDefault)
{
    const KeyMap k = KeyMap::identity();
    const std::string code = B({0xE3, 0xB1, 'H', 'l', 'a', 'v', 'n', 0x0D});
    EXPECT_EQ(withEquivalent(code, "Hlavn", k), code);
    EXPECT_EQ(withEquivalent(code, "", k), code);
    EXPECT_EQ(withEquivalent(code, "Jine", k), code + "Jine");
    bool useDefault = false;
    EXPECT_EQ(equivalentOf(code + "Jine", k, useDefault), "Jine");
    EXPECT_FALSE(useDefault);
    EXPECT_EQ(equivalentOf(code, k, useDefault), "Hlavn");
    EXPECT_TRUE(useDefault);
    const RecordParts parts = splitRecord(code + "Jine");
    EXPECT_EQ(parts.code, code);
    EXPECT_TRUE(parts.hasStored);
}
