/*
 * Checks the two-way conversion between panel record bytes and their mnemonic text, and the
 * readers that work on either form. Printing, compiling, checking and the needs test are tables of
 * cases run through parameterised fixtures; the remaining tests call the functions directly. Byte
 * strings are listed through B(), and rules() supplies the panel the text is judged against: type
 * 0, Fw212 and the stop editor unless a case says otherwise. The round-trip tests join printing
 * and compiling, so a change to one side that the other does not follow shows up there.
 */
#include "inner/core/mnemo.h"

#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Bytes come in as int so that values such as 0xE3 can be listed without a cast; appending one at
// a time also keeps a zero byte, at which a plain literal would end.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// ASCII mapped, codes 128-255 unmapped.
KeyMap asciiKeys()
{
    // The entries not set below stay as KeyMap creates them, and the cases rely on that meaning
    // unmapped: code 150 prints as #150.
    KeyMap k;
    for (int i = 32; i < 128; ++i)
        k.keys()[size_t(i)] = uint8_t(i);
    return k;
}

// With length 135 the column and window numbers run from 1 to 135: s136 and p136 are refused in
// the tables below, while window byte 150 prints as p135.
MnemoRules rules(int type = 0, int fw = Fw212, MnemoEditor ed = MnemoEditor::Stop)
{
    MnemoRules r;
    r.panelType = type;
    r.fwVersion = fw;
    r.panelLength = 135;
    r.editor = ed;
    r.keys = asciiKeys();
    return r;
}

// The bar goes after each row, not between rows, so no rows give an empty string while one empty
// row would give a single bar.
std::string joined(const std::vector<std::string>& rows)
{
    std::string s;
    for (const auto& r : rows)
        s += r + "|";
    return s;
}

} // namespace

// name becomes part of the generated test name, so it must be unique in its table and hold nothing
// but letters, digits or underscores.
struct PrintCase {
    const char* name;
    std::string code;
    std::string rows; // rows joined with "|"
};

class MnemoPrint : public testing::TestWithParam<PrintCase> {};

TEST_P(MnemoPrint, Rows)
{
    const auto& c = GetParam();
    EXPECT_EQ(joined(printMnemo(c.code, rules())), c.rows);
}

// In the example E3 prints as f3 and B1 as m1; LF ends a row and CR ends the record, so bytes
// after CR do not show. A run gets its closing quote when something printable follows it and stays
// open at the end of a record without CR. Values after ESC carry an offset: s 20 is s5, p 150 is
// p135 and l 16 is l1 (minus 15), t 17 is t1 and z 16 is z0 (minus 16). An ESC or command cut off
// at the end prints nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MnemoPrint,
    testing::Values(
        PrintCase{"empty", "", ""},
        PrintCase{"example", B({0xE3, 0xB1, 'A', 'B', 'C', 0x0A, 'D', 0x0D}), " f3 m1 'ABC' LF| 'D' CR|"},
        PrintCase{"afterCrNotShown", B({'A', 0x0D, 'x', 'y'}), " 'A' CR|"},
        PrintCase{"noCr", B({'A', 'B'}), " 'AB|"},
        PrintCase{"longSpacing", B({0x1B, 0x21, 'A', 0x0D}), " m1 'A' CR|"},
        PrintCase{"longFont", B({0x1B, 0x52, 0x0D}), " f2 CR|"},
        PrintCase{"apostrophe", B({'a', 0x27, 'b', 0x0D}), " 'a' #39 'b' CR|"},
        PrintCase{"unmappedCode", B({150, 0x0D}), " #150 CR|"},
        PrintCase{"atSign", B({'@', 0x0D}), " #64 CR|"},
        PrintCase{"hiddenCodes", B({0xC5, 'A', 0xDF, 0x0D}), " 'A' CR|"},
        PrintCase{"escapes", B({0x1B, 's', 20, 0x1B, 't', 17, 0x1B, 'z', 16, 0x1B, 'l', 16, 0x1B, 'p', 150, 0x1B, 'i',
                                0x1B, 'b', 0x0B, 0x0C, 0x0D}),
                  " s5 t1 z0 l1 p135 i b VT FF CR|"},
        PrintCase{"unknownEscapeSkipped", B({0x1B, 'q', 'A', 0x0D}), " 'A' CR|"},
        PrintCase{"escAtEnd", B({'A', 0x1B}), " 'A|"},
        PrintCase{"valueMissing", B({'A', 0x1B, 's'}), " 'A|"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cases fill the members by position, so their order matters; the trailing defaults let a row stop
// after code when the panel plays no part.
struct CompileCase {
    const char* name;
    std::string text;
    std::string code;
    int type = 0;
    int fw = Fw212;
    MnemoEditor editor = MnemoEditor::Stop;
};

class MnemoCompile : public testing::TestWithParam<CompileCase> {};

TEST_P(MnemoCompile, Bytes)
{
    const auto& c = GetParam();
    // compileMnemo returns bytes even for text it cannot fully use: unusable tokens are left out,
    // and reporting them is checkMnemo's part.
    EXPECT_EQ(compileMnemo(c.text, rules(c.type, c.fw, c.editor)), c.code);
}

// Text without CR gets one, so bad input still yields 0D. Character codes are taken in 32-175 and
// 240-255, hence #176 and #239 vanish. Offsets mirror printing: s5 becomes 20, t1 becomes 17 and
// z239 becomes 255, the last byte value, while z240 is dropped. Panel and editor count too: on
// type 0 FF is kept with Fw209 and dropped with Fw206; t1 is lost in the line editor, and on type
// 2 in the destination editor though the stop editor keeps it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MnemoCompile,
    testing::Values(
        CompileCase{"example", "f3 m1 'ABC' LF 'D' CR", B({0xE3, 0xB1, 'A', 'B', 'C', 0x0A, 'D', 0x0D})},
        CompileCase{"noCrAppended", "'A'", B({'A', 0x0D})},
        CompileCase{"unclosedRun", "'abc", B({'a', 'b', 'c', 0x0D})},
        CompileCase{"charCodes", "#39#32#175#240#255", B({0x27, 32, 175, 240, 255, 0x0D})},
        CompileCase{"badCharCodesDropped", "#31 #176 #239 #256 # #300", B({0x0D})},
        CompileCase{"commands", "s5 l1 p135 t1 z239 i b", B({0x1B, 's', 20, 0x1B, 'l', 16, 0x1B, 'p', 150, 0x1B, 't', 17,
                                                               0x1B, 'z', 255, 0x1B, 'i', 0x1B, 'b', 0x0D})},
        CompileCase{"outOfRangeDropped", "m16 f16 s0 s136 l0 p136 t4 z240 m", B({0x0D})},
        CompileCase{"controls", "LF VT CR", B({0x0A, 0x0B, 0x0D})},
        CompileCase{"afterCrIgnored", "'A' CR 'B'", B({'A', 0x0D})},
        CompileCase{"ffType0Fw209", "FF CR", B({0x0C, 0x0D}), 0, Fw209},
        CompileCase{"ffType0Fw206Dropped", "FF CR", B({0x0D}), 0, Fw206},
        CompileCase{"ffType1Dropped", "FF CR", B({0x0D}), 1, Fw212},
        CompileCase{"wrongPairDropped", "LX CX 'A'", B({'A', 0x0D})},
        CompileCase{"letterAtEnd", "'A' L", B({'A', 0x0D})},
        CompileCase{"otherCharsDropped", "x y 'A' ?", B({'A', 0x0D})},
        CompileCase{"lineDropsMode", "t1 'A' CR", B({'A', 0x0D}), 0, Fw212, MnemoEditor::Line},
        CompileCase{"lineKeepsLf", "'A' LF 'B' CR", B({'A', 0x0A, 'B', 0x0D}), 0, Fw212, MnemoEditor::Line},
        CompileCase{"destinationType2DropsMode", "t1 'A' CR", B({'A', 0x0D}), 2, Fw212, MnemoEditor::Destination},
        CompileCase{"stopType2KeepsMode", "t1 'A' CR", B({0x1B, 't', 17, 'A', 0x0D}), 2, Fw212}),
    [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
    const char* name;
    std::string text;
    // MnemoOk when the text is accepted, otherwise the number of the error that was found last.
    int error;
    int type = 0;
    int fw = Fw212;
    MnemoEditor editor = MnemoEditor::Stop;
};

class MnemoCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(MnemoCheck, ErrorNumber)
{
    const auto& c = GetParam();
    EXPECT_EQ(checkMnemo(c.text, rules(c.type, c.fw, c.editor)), c.error);
}

// The large numbers are chosen to wrap into valid ones: 4294967299 is 2^32 + 3 and would pass as
// font 3 if cut to 32 bits. A later error replaces an earlier one, so m 'A reports the open quote
// and not the lacking number. VT may stand before the closing CR but not before more text. FF on
// type 0 with Fw206 passes here although compileMnemo drops it, so an accepted text does not
// promise a byte for each token.
INSTANTIATE_TEST_SUITE_P(
    Cases, MnemoCheck,
    testing::Values(
        CheckCase{"ok", "f3 m1 'ABC' LF 'D' CR", MnemoOk},
        CheckCase{"numberMissing", "m 'A' CR", ErrNumber},
        // a run of digits beyond 32 bits is out of its token's range, not a missing number
        CheckCase{"delayBeyond32Bits", "z99999999999 'A' CR", ErrDelay},
        CheckCase{"fontBeyond32Bits", "f4294967299 'A' CR", ErrFont},
        CheckCase{"spacingBeyond32Bits", "m4294967296 'A' CR", ErrSpacing},
        CheckCase{"columnBeyond32Bits", "s4294967306 'A' CR", ErrColumn},
        CheckCase{"windowBeyond32Bits", "p4294967297 'A' CR", ErrWindow},
        CheckCase{"modeBeyond32Bits", "t4294967297 'A' CR", ErrMode},
        CheckCase{"charCodeBeyond32Bits", "#4294967361 CR", ErrCharCode},
        CheckCase{"laterErrorReplacesNumber", "m 'A", ErrUnclosed},
        CheckCase{"charCodeLow", "#31 CR", ErrCharCode},
        CheckCase{"charCodeGap", "#176 CR", ErrCharCode},
        CheckCase{"charCode300", "#300 CR", ErrCharCode},
        CheckCase{"charCodeNoDigits", "# CR", ErrUnknown},
        CheckCase{"missingCr", "'A'", ErrMissingCr},
        CheckCase{"font", "f16 CR", ErrFont},
        CheckCase{"spacing", "m16 CR", ErrSpacing},
        CheckCase{"columnZero", "s0 CR", ErrColumn},
        CheckCase{"columnBeyond", "s136 CR", ErrColumn},
        CheckCase{"windowZero", "l0 CR", ErrWindow},
        CheckCase{"windowBeyond", "p136 CR", ErrWindow},
        CheckCase{"delay", "z240 CR", ErrDelay},
        CheckCase{"mode", "t4 CR", ErrMode},
        CheckCase{"unknownChar", "x CR", ErrUnknown},
        CheckCase{"unknownPair", "LX CR", ErrUnknown},
        CheckCase{"unclosed", "'abc", ErrUnclosed},
        CheckCase{"afterCr", "'A' CR x", ErrAfterEnd},
        CheckCase{"blanksAfterCr", "'A' CR   ", MnemoOk},
        CheckCase{"vtCr", "'A' VT CR", MnemoOk},
        CheckCase{"vtTextCr", "'A' VT 'B' CR", ErrAfterEnd},
        CheckCase{"vtAtEnd", "'A' VT", ErrMissingCr},
        CheckCase{"sType1Fw200", "s5 CR", ErrUnknown, 1, Fw200},
        CheckCase{"sType1Fw206", "s5 CR", MnemoOk, 1, Fw206},
        CheckCase{"lType1", "l5 CR", ErrUnknown, 1, Fw212},
        CheckCase{"pType0Fw206", "p5 CR", ErrUnknown, 0, Fw206},
        CheckCase{"pType0Fw209", "p5 CR", MnemoOk, 0, Fw209},
        CheckCase{"zType2", "z5 CR", ErrUnknown, 2, Fw212},
        CheckCase{"tType2Fw210", "t1 CR", ErrUnknown, 2, Fw210},
        CheckCase{"tType2Fw212", "t1 CR", MnemoOk, 2, Fw212},
        CheckCase{"lfType2", "'A' LF 'B' CR", ErrUnknown, 2, Fw212},
        CheckCase{"ffType0Fw206Passes", "FF CR", MnemoOk, 0, Fw206},
        CheckCase{"ffType0WrongPair", "FX CR", ErrUnknown, 0, Fw212},
        CheckCase{"fPassedOverType1", "F 'A' CR", MnemoOk, 1, Fw212},
        CheckCase{"lineLf", "'A' LF 'B' CR", ErrUnknown, 0, Fw212, MnemoEditor::Line},
        CheckCase{"lineMode", "t1 'A' CR", ErrUnknown, 0, Fw212, MnemoEditor::Line}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mnemo, PrintThenCompileGivesTheSameBytes)
{
    const MnemoRules r = rules(1, Fw212);
    // Each record ends in CR, since compiling appends one and a record without it could not come
    // back unchanged. The last one spans two rows and holds an apostrophe, which leaves the quotes
    // as #39.
    const std::vector<std::string> records = {
        B({0x0D}),
        B({0xE3, 0xB1, 'H', 'a', 'l', 'l', 'o', 0x0D}),
        B({0xE0, 0xB2, 0x1B, 's', 20, 'A', ' ', 'B', 0x0D}),
        B({0xE1, 0xB0, 0x1B, 't', 0x11, 0x1B, 'i', 'R', 'u', 'n', 0x1B, 'i', 0x0B, 0x0D}),
        B({0xE2, 0xB1, 'a', 0x27, 'b', 0x0A, 0xE2, 0xB1, 'c', 0x0B, 0x0D}),
    };
    for (const auto& rec : records)
        EXPECT_EQ(compileMnemo(printMnemo(rec, r), r), rec);
}

TEST(Mnemo, LongFormsAndHiddenCodesNormalise)
{
    const MnemoRules r = rules();
    // ESC 0x21 prints as m1, and m1 compiles to the one-byte form B1.
    EXPECT_EQ(compileMnemo(printMnemo(B({0x1B, 0x21, 'A', 0x0D}), r), r), B({0xB1, 'A', 0x0D}));
    // C5 prints nothing, so it is lost for good once the text is compiled.
    EXPECT_EQ(compileMnemo(printMnemo(B({0xC5, 'A', 0x0D}), r), r), B({'A', 0x0D}));
    // 150 has no key but prints as #150, and the number lies in 32-175, so the byte survives.
    EXPECT_EQ(compileMnemo(printMnemo(B({150, 0x0D}), r), r), B({150, 0x0D}));
}

// Blanks and tabs before the first token go, while one blank stays between the rows; without it LF
// and 'B' would run together.
TEST(Mnemo, JoinedTextDropsLeadingBlanks)
{
    EXPECT_EQ(joinMnemoRows({"  \t 'A' LF", " 'B' CR"}), "'A' LF 'B' CR");
}

TEST(MnemoTextPage, ReadsThePlainTextPage)
{
    // The last two arguments are the font and spacing used when the text names none; f2 and m3
    // override them here.
    const TextPageState s = readTextPage("f2 m3 s10 i 'Ab' i CR", rules(), 3, 1);
    EXPECT_EQ(s.text, "Ab");
    EXPECT_EQ(s.font, 2);
    EXPECT_EQ(s.spacing, 3);
    EXPECT_TRUE(s.explicitColumn);
    // Columns count from 1 in the text and from 0 in the state, so s10 is column 9.
    EXPECT_EQ(s.column, 9);
    EXPECT_TRUE(s.inverted);
    EXPECT_FALSE(s.needsMnemo);
    EXPECT_FALSE(s.previewVisible);
}

TEST(MnemoTextPage, DefaultsWithoutCommands)
{
    const TextPageState s = readTextPage("'X' CR", rules(), 3, 1);
    EXPECT_EQ(s.font, 3);
    EXPECT_EQ(s.spacing, 1);
    EXPECT_FALSE(s.explicitColumn);
}

struct NeedsCase {
    const char* name;
    std::string text;
    bool needsMnemo;
    bool preview;
};

class MnemoNeeds : public testing::TestWithParam<NeedsCase> {};

TEST_P(MnemoNeeds, Answer)
{
    const auto& c = GetParam();
    const TextPageState s = readTextPage(c.text, rules(), 3, 1);
    EXPECT_EQ(s.needsMnemo, c.needsMnemo);
    EXPECT_EQ(s.previewVisible, c.preview);
}

// In these cases a font or delay after text, a second line, mode 2, VT without text and a
// character without a key set needsMnemo; f and z ahead of the text do not. preview is true
// exactly in the rows whose text contains t, LF or VT.
INSTANTIATE_TEST_SUITE_P(
    Cases, MnemoNeeds,
    testing::Values(NeedsCase{"plain", "f1 m1 'A' CR", false, false},
                    NeedsCase{"running", "f1 m1 t1 i 'A' i VT CR", false, true},
                    NeedsCase{"fontAfterText", "'A' f2 'B' CR", true, false},
                    NeedsCase{"windowBeforeText", "l3 p20 z5 b 'A' CR", false, false},
                    NeedsCase{"delayAfterText", "'A' z5 CR", true, false},
                    NeedsCase{"twoLines", "'A' LF 'B' CR", true, true},
                    NeedsCase{"mode2", "t2 'A' CR", true, true},
                    NeedsCase{"vtWithoutText", "VT CR", true, true},
                    NeedsCase{"unreadableChar", "#150 CR", true, false},
                    NeedsCase{"pagedNotRunning", "'A' VT 'B' CR", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MnemoPlain, PlainLineAndDefaultEquivalent)
{
    KeyMap k = asciiKeys();
    // Mixes commands, the hidden code C5, two control codes and text after CR, so that the two
    // readers below answer differently for one record.
    const std::string rec = B({0xE3, 0xB1, 0x1B, 's', 20, ' ', 'A', 'b', 0x1B, 'i', 0x0A, 'C', 0xC5, 0x0B, 'D', 0x0D,
                               'E', 'q'});
    // LF becomes a tab; E3, B1, both ESC commands, C5 and VT vanish, and CR ends the reading
    // before E and q.
    EXPECT_EQ(plainLine(rec, k), " Ab\tCD");
    // Here LF becomes a blank, the leading blank is trimmed and reading ends at VT, so D is not
    // included.
    EXPECT_EQ(defaultEquivalent(rec, k), "Ab C");
    EXPECT_EQ(plainLine(B({'A', 0x1B}), k), "A");
    // A code without a key shows as @, and FF leaves nothing.
    EXPECT_EQ(plainLine(B({150, 0x0C, 'x', 0x0D}), k), "@x");
    // Thirteen letters go in and twelve come out: the equivalent is cut at 12 characters.
    EXPECT_EQ(defaultEquivalent(B({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 0x0D}), k),
              "ABCDEFGHIJKL");
    // F5 and 01 yield nothing, and the blanks at both ends are trimmed.
    EXPECT_EQ(defaultEquivalent(B({' ', 0xF5, 'x', 0x01, ' ', 0x0D}), k), "x");
}
