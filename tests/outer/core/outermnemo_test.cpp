/*
 * Tests the mnemonic text form of panel records in both directions. printMnemo turns record bytes
 * into editor rows, MnemoToCodes and MnemoGridToData turn text or rows back into bytes, mnemoError
 * and CheckMnemo judge a text before it is used, and PlainText strips a record to its readable
 * characters. The compiler is lenient and drops what it cannot use, whereas the checker reports
 * it, so the two are tested with separate tables. Key map, firmware version, destination flag and
 * S flag reach the compiler and checker through one rules object.
 */
#include "outer/core/outermnemo.h"

#include "common/core/outerconfig.h"
#include "outer/core/strings.h"

#include "support/testutil.h"

#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::outer;
constexpr auto B = kezo::test::byteString;

namespace {

// ASCII mapped, codes 128-255 unmapped.
CodeMap asciiKeys()
{
    // Starts with zeros, and zero stands for an unmapped code, so codes outside 32 to 127 print as
    // #number.
    CodeMap k{};
    for (int i = 32; i < 128; ++i)
        k[size_t(i)] = uint8_t(i);
    return k;
}

// The defaults are the newest firmware used here, not a destination and no S flag, so a case names
// only what it departs from.
OuterMnemoRules rules(int fw = Fw318, bool destination = false, bool flagS = false)
{
    OuterMnemoRules r;
    r.Keys = asciiKeys();
    r.Destination = destination;
    r.FwVersion = fw;
    r.FlagS = flagS;
    return r;
}

constexpr int ESC = 0x1B, CR = 0x0D;

} // namespace

// The row text follows from fixed offsets. For s, h, d, l and p the stored byte is the value plus
// 15, for z and a plus 16: byte 0x1A = 26 after ESC s prints as s11. The short forms add the value
// to a base, so ESC 34 is m2, ESC 79 is y31 and ESC 95 is f15.
TEST(OuterMnemoPrint, TokensAndTheirAlternateForms)
{
    struct Case {
        const char* name;
        std::string code;
        bool destination;
        std::vector<std::string> rows;
    };
    // A row ends after LF and the output ends at CR, so the "X" behind it is not printed. An ESC
    // that lacks its command or value at the end of the data is dropped without a token.
    const Case cases[] = {
        {"formats, column, text", B({0xE3, 0xB1, 0xC0, ESC, 's', 0x1A, 'A', 'H', 'O', 'J', CR}), false,
         {" f3 m1 y0 s11 'AHOJ' CR"}},
        {"escape forms of m, y, f", B({ESC, 32 + 2, ESC, 48 + 31, ESC, 80 + 15, CR}), false, {" m2 y31 f15 CR"}},
        {"window, delay, a", B({ESC, 'h', 16, ESC, 'd', 31, ESC, 'l', 16, ESC, 'p', 255, ESC, 'z', 16, ESC, 'a', 20}),
         false, {" h1 d16 l1 p240 z0 a4"}},
        {"values below the offset print negative", B({ESC, 's', 5, ESC, 'z', 0}), false, {" s-10 z-16"}},
        {"bare commands", B({ESC, 'b', ESC, 'c', ESC, 'i', ESC, 'n', ESC, 'o', ESC, 'r', ESC, 'v', ESC, 'x'}), false,
         {" b c i n o r v x"}},
        {"w in the destination editor", B({ESC, 'w', 'A'}), true, {" w 'A"}}, // a quote open at the end stays open
        {"w elsewhere goes with its ESC", B({ESC, 'w', 'A'}), false, {" 'A"}},
        {"apostrophe and unmapped code", B({'A', 0x27, 0x80, 'B'}), false, {" 'A' #39 #128 'B"}},
        {"pages and end rules", B({'A', 0x0A, 'B', 0x0B, 0x0C, CR, 'X'}), false, {" 'A' LF", " 'B' VT FF CR"}},
        {"ESC at the end", B({'A', ESC}), false, {" 'A"}},
        {"value missing at the end", B({'A', ESC, 's'}), false, {" 'A"}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printMnemo(c.code, asciiKeys(), c.destination), c.rows) << c.name;
}

TEST(OuterMnemoPrint, TwoLineFeedsGiveThreeRows)
{
    // The row after the last LF counts too, so two line feeds make three rows.
    EXPECT_EQ(printMnemo(B({'A', 0x0A, 'B', 0x0A, 'C', CR}), asciiKeys(), false).size(), 3u);
}

// One compile test; the name also becomes part of the test's name, so names must still differ
// after the conversion further down.
struct CompileCase {
    const char* name;
    const char* text;
    OuterMnemoRules rules;
    std::string code;
};
class OuterMnemoCompile : public testing::TestWithParam<CompileCase> {};

TEST_P(OuterMnemoCompile, Bytes)
{
    EXPECT_EQ(MnemoToCodes(GetParam().text, GetParam().rules), GetParam().code);
}

// Values get the offsets that printing takes away: d32 is stored as 47 and z239 as 255. A token
// out of range yields no bytes and does not stop the rest. The S flag raises the limit of s: s230
// gives nothing without it and 230 + 15 = 0xF5 with it. The commands x, o and w also depend on the
// firmware.
INSTANTIATE_TEST_SUITE_P(
    Cases, OuterMnemoCompile,
    testing::Values(
        CompileCase{"Part example", "f3 m1 y0 s11 'AHOJ' CR", rules(),
                    B({0xE3, 0xB1, 0xC0, ESC, 's', 0x1A, 'A', 'H', 'O', 'J', CR})},
        CompileCase{"out of range compiles to nothing", "f16 m16 y32 z240 a240 h33 d0 #20 #176", rules(), ""},
        CompileCase{"window and delay", "h1 d32 l1 p224 z239 a0", rules(),
                    B({ESC, 'h', 16, ESC, 'd', 47, ESC, 'l', 16, ESC, 'p', 239, ESC, 'z', 255, ESC, 'a', 16})},
        CompileCase{"unclosed quote appends CR", "'ABC", rules(), B({'A', 'B', 'C', CR})},
        CompileCase{"CR ends compiling", "'A' CR 'B'", rules(), B({'A', CR})},
        CompileCase{"no CR, none appended", "'A' LF VT FF", rules(), B({'A', 0x0A, 0x0B, 0x0C})},
        CompileCase{"#39 is the apostrophe", "#39 #240 #255", rules(), B({0x27, 240, 255})},
        CompileCase{"broken pairs and unknown letters", "LX Ck q 'A' L", rules(), "A"},
        CompileCase{"x before 3.08", "x o 'A'", rules(Fw215), "A"},
        CompileCase{"x from 3.08", "x o", rules(Fw308), B({ESC, 'x', ESC, 'o'})},
        CompileCase{"w for destinations before 2.15", "w", rules(Fw213, true), ""},
        CompileCase{"w for destinations from 2.15", "w", rules(Fw215, true), B({ESC, 'w'})},
        CompileCase{"w is unknown elsewhere", "w 'A'", rules(Fw318, false), "A"},
        CompileCase{"s230 without S", "s230", rules(), ""},
        CompileCase{"s224 without S", "s224 l224 p224", rules(),
                    B({ESC, 's', 239, ESC, 'l', 239, ESC, 'p', 239})},
        CompileCase{"s230 with S", "s230", rules(Fw318, false, true), B({ESC, 's', 0xF5})},
        CompileCase{"s240 with S", "s240 p240", rules(Fw318, false, true), B({ESC, 's', 255, ESC, 'p', 255})},
        CompileCase{"s0 and bad numbers", "s0 f fq #", rules(), ""}),
    [](const auto& info) {
        // Googletest accepts only letters, digits and underscores in a parameter name, so "x
        // before 3.08" becomes "x_before_3_08". The cast keeps isalnum defined for negative char
        // values.
        std::string n;
        for (const char* p = info.param.name; *p; ++p)
            n += std::isalnum(uint8_t(*p)) ? *p : '_';
        return n;
    });

// Rows are compiled as one text, and a missing CR is added once at the end. If nothing compiles,
// as with no rows or only f16, the result stays empty and gets no CR.
TEST(OuterMnemoCompile, GridWrapperEndsWithCr)
{
    EXPECT_EQ(MnemoGridToData({" 'A'", " LF 'B'"}, rules()), B({'A', 0x0A, 'B', CR}));
    EXPECT_EQ(MnemoGridToData({" f3 'A' CR"}, rules()), B({0xE3, 'A', CR}));
    EXPECT_EQ(MnemoGridToData({}, rules()), "");
    EXPECT_EQ(MnemoGridToData({" f16"}, rules()), "");
}

// When several errors apply, the order of checks decides. "f 'A' VT" lacks a number but reports
// the missing CR, and with 'X' CR behind it reports the unused data instead. An open quote is
// reported before the missing CR.
TEST(OuterMnemoCheck, EveryErrorWithItsMessage)
{
    struct Case {
        const char* text;
        OuterMnemoRules rules;
        int error;
        const char* message;
    };
    // The long numbers would look valid if cut to 32 bits: 4294967299 would become 3 and
    // #4294967361 would become 65, the letter A. They have to be reported as out of range.
    const Case cases[] = {
        {"f 'A' CR", rules(), 1, "Chybně zadané číslo"},
        {"# CR", rules(), 1, "Chybně zadané číslo"},
        {"#20 CR", rules(), 2, "Chybně zadaný kód znaku (#...)"},
        {"#176 CR", rules(), 2, "Chybně zadaný kód znaku (#...)"},
        {"'A'", rules(), 3, "Chybí koncové CR"},
        {"f 'A' VT", rules(), 3, "Chybí koncové CR"},
        {"f16 CR", rules(), 4, "Chybně zadané číslo fontu (f..)"},
        {"m16 CR", rules(), 5, "Chybně zadaná mezera (m..)"},
        {"y32 CR", rules(), 6, "Chybně zadaný posun (y..)"},
        {"s240 CR", rules(Fw318, false, true), 7, "Chybně zadaný sloupec (s...)"},
        {"s0 CR", rules(), 7, "Chybně zadaný sloupec (s...)"},
        {"l0 CR", rules(), 8, "Chybné zadání okna (l... p... h.. d..)"},
        {"p240 CR", rules(), 8, "Chybné zadání okna (l... p... h.. d..)"},
        {"h33 CR", rules(), 8, "Chybné zadání okna (l... p... h.. d..)"},
        {"d0 CR", rules(), 8, "Chybné zadání okna (l... p... h.. d..)"},
        {"z240 CR", rules(), 9, "Chybně zadané zpoždění (z..)"},
        // runs of digits beyond 32 bits: out of the token's range, not a missing number
        {"f4294967299 CR", rules(), 4, "Chybně zadané číslo fontu (f..)"},
        {"m4294967296 CR", rules(), 5, "Chybně zadaná mezera (m..)"},
        {"y4294967296 CR", rules(), 6, "Chybně zadaný posun (y..)"},
        {"s4294967306 CR", rules(), 7, "Chybně zadaný sloupec (s...)"},
        {"#4294967361 CR", rules(), 2, "Chybně zadaný kód znaku (#...)"},
        {"h4294967297 CR", rules(), 8, "Chybné zadání okna (l... p... h.. d..)"},
        {"z99999999999 CR", rules(), 9, "Chybně zadané zpoždění (z..)"},
        {"LX CR", rules(), 10, "Neznamý příkaz mnemo jazyka"},
        {"FX CR", rules(), 10, "Neznamý příkaz mnemo jazyka"},
        {"VX CR", rules(), 10, "Neznamý příkaz mnemo jazyka"},
        {"'A' C", rules(), 10, "Neznamý příkaz mnemo jazyka"},
        {"x CR", rules(Fw215), 10, "Neznamý příkaz mnemo jazyka"},
        {"o CR", rules(Fw215), 10, "Neznamý příkaz mnemo jazyka"},
        {"w CR", rules(Fw213, true), 10, "Neznamý příkaz mnemo jazyka"},
        {"'ABC", rules(), 11, "Neukončený řetězec (Není druhý apostrof)"},
        {"VT 'X' CR", rules(), 12, "Údaje mezi VT a CR nebo za CR jsou nevyužitelné"},
        {"'A' CR 'X'", rules(), 12, "Údaje mezi VT a CR nebo za CR jsou nevyužitelné"},
        {"f 'A' VT 'X' CR", rules(), 12, "Údaje mezi VT a CR nebo za CR jsou nevyužitelné"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mnemoError(c.text, c.rules), c.error);
        std::string message;
        // True means that an error was found. The row starts with a space because printed rows do.
        EXPECT_TRUE(CheckMnemo({std::string(" ") + c.text}, c.rules, message));
        EXPECT_EQ(message, c.message);
    }
}

TEST(OuterMnemoCheck, AcceptedTexts)
{
    struct Case {
        const char* text;
        OuterMnemoRules rules;
    };
    // The last row tries upper limits: z239 and p239 pass here, while z240 and p240 are refused in
    // the error table. Blanks after the CR are not counted as data.
    const Case cases[] = {
        {"f3 m1 y0 s11 'AHOJ' CR", rules()},
        {"VT CR", rules()},
        {"'A' LF 'B' VT  CR  ", rules()},
        {"a999 b c i n r v CR", rules()},           // "a" is not examined
        {"x o CR", rules(Fw308)},
        {"w CR", rules(Fw215, true)},
        {"w CR", rules(Fw213, false)},              // not a command of the line editor: passed over
        {"s230 CR", rules()},                       // passes without S, compiles to nothing
        {"s239 l1 p239 h1 d32 z239 #39 #255 FF CR", rules()},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_FALSE(CheckMnemo({std::string(" ") + c.text}, c.rules, message)) << c.text << ": " << message;
    }
}

// A stored byte below the offset prints as a negative number, 5 - 15 = -10, and that text cannot
// be turned back. The checker refuses the row and the compiler drops the token, so only the CR is
// left.
TEST(OuterMnemoCheck, NegativePrintedValuesAreRefused)
{
    const std::vector<std::string> rows = printMnemo(B({ESC, 's', 5, CR}), asciiKeys(), false);
    ASSERT_EQ(rows, std::vector<std::string>{" s-10 CR"});
    std::string message;
    EXPECT_TRUE(CheckMnemo(rows, rules(), message));
    EXPECT_EQ(MnemoGridToData(rows, rules()), B({CR}));
}

TEST(OuterMnemoPlain, PlainText)
{
    struct Case {
        std::string code;
        std::string text;
    };
    // Reading stops at CR, LF becomes a tab and unmapped codes become "@". The "X" after s, a, z,
    // h, d, l and p is the command's value and must be skipped with it, or it would show up in the
    // text. The commands b, w and x have no value, so the letter after them is kept.
    const Case cases[] = {
        {B({0xE3, 'A', 0x0A, 0xB1, 'B', CR, 'C'}), "A\tB"},
        {B({ESC, 's', 'X', ESC, 'a', 'X', ESC, 'z', 'X', ESC, 'h', 'X', ESC, 'd', 'X', ESC, 'l', 'X', ESC, 'p', 'X',
            'A'}),
         "A"},
        {B({ESC, 'b', ESC, 'w', ESC, 'x', 'A', 0x0B, 0x0C, 0xC5, 'B'}), "AB"},
        {B({'A', 0xF0, 0x80}), "A@@"},
        {B({'A', ESC}), "A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlainText(c.code, asciiKeys()), c.text);
}
