/*
 * Checks the condition compiler, the conversion of its byte code back to text, and the error
 * messages. Fixed tables pair a source text with its code or error number, and a code with its
 * text. Other tests go round a loop: compile a text, convert the code to text, compile that and
 * compare the two codes. Codes are compared rather than texts because the conversion writes its
 * own normal form, such as =PO for PO. A generator of random valid texts feeds the same loop.
 */
#include "dbmanager/core/condition.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace kezo::dkezo;

namespace {

// Gives two upper-case digits per byte with one blank between pairs, so the expected codes in the
// tables must be spelled the same way. No bytes give an empty string.
std::string hex(std::string_view bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (char c : bytes) {
        if (!s.empty())
            s += ' ';
        // The cast comes before the shift because char may be signed: 0x80 would otherwise be
        // negative and index outside the digits.
        s += digits[uint8_t(c) >> 4];
        s += digits[uint8_t(c) & 15];
    }
    return s;
}

std::string unhex(std::string_view text)
{
    std::string bytes;
    // A pair and its blank take three characters, so "00 01" is read at 0 and 3. The condition
    // amounts to i < text.size(), and an empty text gives no bytes.
    for (size_t i = 0; i + 1 < text.size() + 1; i += 3)
        bytes += char(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    return bytes;
}

// Conditions 31, 40 and 200 exist.
ConditionCompiler compiler()
{
    return ConditionCompiler([](int n) { return n == 31 || n == 40 || n == 200; });
}

std::string joined(const std::string& operand, const std::string& op, int count)
{
    std::string s = operand;
    for (int i = 1; i < count; ++i)
        s += " " + op + " " + operand;
    return s;
}

// One source text with the result expected of it. The number is that of the condition being
// compiled, which decides what it may refer to. The code is empty for refused texts and also for
// TRUE, whose error is 0.
struct CompileCase {
    int number;
    std::string text;
    int error;
    std::string code; // hexadecimal
};

} // namespace

TEST(ConditionCompiler, CompilesOrRefuses)
{
    // The code is in postfix order: operands first, then 08 for NOT, 06 for AND or 07 for OR. PO
    // OR UT AND 12:00 ends in 06 07 because AND binds tighter. A time puts minutes before hours,
    // so 12:30 is 1E 0C; a date goes day, month and, if given, year. The low digit of a date's or
    // time's first byte carries the sign: 24.12 starts with 80, < 1.5 with 82 and >1.5 with 83.
    const CompileCase cases[] = {
        // The language's examples
        {1, "PO", 0, "00 01"},
        {1, "#SV", 0, "01 07"},
        {1, "<= 12:30", 0, "44 1E 0C"},
        {1, "24.12", 0, "80 18 0C"},
        {1, ">= 1.5.99", 0, "25 01 05 63"},
        {1, "PO AND NOT 24.12", 0, "00 01 80 18 0C 08 06"},
        {5, "$31 OR SO", 0, "09 1F 00 06 07"},
        {1, "PO OR UT AND 12:00", 0, "00 01 00 02 40 00 0C 06 07"},
        // Signs, keywords and letter case
        {1, "=PO", 0, "00 01"},
        {1, "<>po", 0, "01 01"},
        {1, "#  Pa", 0, "01 05"},
        {1, "NE", 0, "00 00"},
        {1, "ne", 0, "00 00"},
        {1, "<PO", 1, ""},
        {1, ">=SO", 1, ""},
        {1, "OR", 1, ""},
        {1, "NOT", 1, ""},
        {1, "< 1.5", 0, "82 01 05"},
        {1, ">1.5", 0, "83 01 05"},
        {1, "<>1.5", 0, "81 01 05"},
        {1, "> 08:00", 0, "43 00 08"},
        {1, "po and ut or so", 0, "00 01 00 02 06 00 06 07"},
        // TRUE and empty texts
        {1, "", 1, ""},
        {1, "    ", 1, ""},
        {1, "TRUE", 0, ""},
        {1, "  true ", 0, ""},
        {1, "TRUE AND PO", 1, ""},
        // Dates and times in and out of range
        {1, "29.2", 0, "80 1D 02"},
        {1, "31.12.0", 0, "20 1F 0C 00"},
        {1, "30.2", 1, ""},
        {1, "31.4", 1, ""},
        {1, "0.5", 1, ""},
        {1, "1.13", 1, ""},
        {1, "1.0", 1, ""},
        {1, "1.5.100", 1, ""},
        {1, "1.5.2000", 1, ""},
        {1, "257.1", 1, ""},
        {1, "24.12.", 1, ""},
        {1, "1. 5", 1, ""},
        {1, "24:00", 1, ""},
        {1, "12:60", 1, ""},
        {1, "8:05", 0, "40 05 08"},
        {1, "0:0", 0, "40 00 00"},
        {1, "12", 1, ""},
        {1, "99999999999999999999.1", 1, ""},
        // NOT and its cancelling pair
        {1, "NOT NOT PO", 0, "00 01"},
        {1, "NOT NOT NOT PO", 0, "00 01 08"},
        {1, "NOT 15.8", 0, "80 0F 08 08"},
        {1, "NOT NOT 15.8", 0, "80 0F 08"},
        {1, "NOT 8:08", 0, "40 08 08 08"},
        {1, "NOT(NOT PO AND UT)", 0, "00 01 08 00 02 06 08"},
        {1, "NOT (NOT PO)", 0, "00 01"},
        {1, "NOTPO", 1, ""},
        {1, "NOT$31", 1, ""},
        // References
        {5, "$31", 0, "09 1F"},
        {5, "$032", 2, ""},
        {5, "$999", 2, ""},
        {5, "$5", 3, ""},
        {5, "$30", 3, ""},
        {40, "$31", 4, ""},
        {256, "$31", 4, ""},
        {5, "$ 31", 1, ""},
        {5, "$", 1, ""},
        {5, "PO AND ($31 OR $200)", 0, "00 01 09 1F 09 C8 07 06"},
        // Syntax
        {1, "PO UT", 1, ""},
        {1, "(PO", 1, ""},
        {1, "PO)", 1, ""},
        {1, "PO OR", 1, ""},
        {1, "PO ORUT", 1, ""},
        {1, "PO ANDUT", 1, ""},
        {1, "PO\tAND UT", 1, ""},
        {1, "PO OR UT AND SO", 0, "00 01 00 02 00 06 06 07"},
        {1, "(PO OR UT) AND SO", 0, "00 01 00 02 07 00 06 06"},
        {1, "PO OR (UT OR SO)", 0, "00 01 00 02 00 06 07 07"},
        // The first error counts
        {5, "$5 OR 30.2", 3, ""},
        {5, "30.2 OR $5", 1, ""},
    };
    // One compiler serves the whole table, so anything a refused text left behind would show up in
    // the cases after it.
    ConditionCompiler c = compiler();
    for (const CompileCase& k : cases) {
        // The number matters for references: 5 may use $31, while 40 and 256 get 4 for the same
        // text. $30 gives 3 and not 2, although no condition 30 exists, so the range of the target
        // is judged before its existence.
        CompiledCondition r = c.compile(k.number, k.text);
        EXPECT_EQ(r.error, k.error) << k.text;
        EXPECT_EQ(hex(r.code), k.code) << k.text;
    }
}

TEST(ConditionCompiler, CodeOfAtMost128Bytes)
{
    ConditionCompiler c = compiler();
    // 43 keyword operands joined by OR make 43 * 2 + 42 = 128 bytes.
    CompiledCondition exact = c.compile(1, joined("PO", "OR", 43));
    EXPECT_EQ(exact.error, cdOk);
    EXPECT_EQ(exact.code.size(), 128u);
    // A 44th operand makes 44 * 2 + 43 = 131 bytes.
    EXPECT_EQ(c.compile(1, joined("PO", "OR", 44)).error, cdTooLong);
    // A NOT that would be the 129th byte is too much; one that cancels is not.
    EXPECT_EQ(c.compile(1, "NOT (" + joined("PO", "OR", 43) + ")").error, cdTooLong);
    // The 42 operands PO take 42 * 2 + 41 = 125 bytes, NE adds 2 and the last OR 1, which fills
    // the limit exactly. The pair of NOTs must leave no byte in the code.
    std::string notLast = joined("PO", "OR", 42) + " OR NOT NOT NE";
    EXPECT_EQ(c.compile(1, notLast).code.size(), 128u);
}

// A right operand built with the same operator keeps its parentheses, a left one does not: 00 01
// 00 02 00 06 07 07 becomes =PO OR (=UT OR =SO). Without them the text would compile to 00 01 00
// 02 07 00 06 07, a different code.
TEST(ConditionCodeToText, ConvertsOrRefuses)
{
    struct Case {
        int number;
        std::string code;
        int error;
        std::string text;
    };
    // The code 06 09 05 lacks operands for its AND and also holds a bad reference; the reference's
    // error 3 is the one expected. Two NOTs in a row are kept in the text, though the compiler
    // drops such a pair.
    const Case cases[] = {
        {1, "00 01 00 02 40 00 0C 06 07", 0, "=PO OR (=UT AND =12:00)"},
        {1, "00 01 80 18 0C 08 06", 0, "=PO AND NOT(=24.12)"},
        {5, "09 1F", 0, "$31"},
        {1, "00 01 00 02 00 06 06 07", 0, "=PO OR (=UT AND =SO)"},
        {1, "00 01 00 02 07 00 06 06", 0, "(=PO OR =UT) AND =SO"},
        {1, "00 01 00 02 07 00 06 07", 0, "=PO OR =UT OR =SO"},
        {1, "00 01 00 02 00 06 07 07", 0, "=PO OR (=UT OR =SO)"},
        {1, "00 01 00 02 00 06 06 06", 0, "=PO AND (=UT AND =SO)"},
        {1, "01 07", 0, "#SV"},
        {1, "00 00", 0, "=NE"},
        {1, "44 1E 0C", 0, "<=12:30"},
        {1, "25 01 05 63", 0, ">=01.05.99"},
        {1, "83 01 05", 0, ">01.05"},
        {1, "40 05 08", 0, "=08:05"},
        {1, "80 0F 08 08", 0, "NOT(=15.08)"},
        {1, "00 01 08 08", 0, "NOT(NOT(=PO))"},
        {1, "", 0, "TRUE"},
        // Incorrect code
        {1, "0A 00", 10, ""},
        {1, "0F", 10, ""},
        {1, "80 01", 10, ""},
        {1, "25 01 05", 10, ""},
        {1, "40 00", 10, ""},
        {1, "00", 10, ""},
        {5, "09", 10, ""},
        {1, "00 01 00 02", 10, ""},
        // An operator without its operands, the first entry included
        {1, "06", 10, ""},
        {1, "08", 10, ""},
        {1, "06 00 01 00 02", 10, ""},
        {1, "08 00 01", 10, ""},
        {1, "00 01 07", 10, ""},
        // Values out of range
        {1, "80 00 01", 10, ""},
        {1, "80 1E 02", 10, ""},
        {1, "80 01 0D", 10, ""},
        {1, "80 01 00", 10, ""},
        {1, "20 01 01 64", 10, ""},
        {1, "40 3C 00", 10, ""},
        {1, "40 00 18", 10, ""},
        {1, "00 08", 10, ""},
        {1, "02 01", 10, ""},
        {1, "44 FF FF", 10, ""},
        // References
        {5, "09 05", 3, ""},
        {40, "09 1F", 4, ""},
        {256, "09 1F", 4, ""},
        {5, "06 09 05", 3, ""},
    };
    for (const Case& k : cases) {
        ConditionText r = conditionCodeToText(k.number, unhex(k.code));
        EXPECT_EQ(r.error, k.error) << k.code;
        EXPECT_EQ(r.text, k.text) << k.code;
    }
}

// With a working list of 32 entries, 17 operands (33 elements) could not be read back; every code the compiler
// writes now converts, up to its 128 bytes.
TEST(ConditionCodeToText, LongCodesConvertBack)
{
    ConditionCompiler c = compiler();
    // These take 50, 128, 127 and 125 bytes, so each compiles, and they hold 33, 85, 63 and 89
    // operands and operators.
    for (const std::string& text : {joined("PO", "OR", 17), joined("PO", "AND", 43), joined("24.12", "OR", 32),
                                    joined("NOT (PO OR UT)", "AND", 18)}) {
        CompiledCondition compiled = c.compile(1, text);
        ASSERT_EQ(compiled.error, cdOk) << text;
        ConditionText back = conditionCodeToText(1, compiled.code);
        ASSERT_EQ(back.error, cdOk) << text;
        EXPECT_EQ(hex(c.compile(1, back.text).code), hex(compiled.code)) << back.text;
    }
    // A code longer than 128 bytes (from no writer of ours) still converts; its text is not cut.
    std::string longCode = unhex("00 01");
    for (int i = 0; i < 70; ++i)
        longCode += unhex("00 02 07");
    ConditionText back = conditionCodeToText(1, longCode);
    EXPECT_EQ(back.error, cdOk);
    // The 70 rounds bring the code to 2 + 70 * 3 = 212 bytes. In the text =PO gives 3 characters
    // and each round adds the 7 of " OR =UT"; the chain grows on the left, so no parentheses come
    // in.
    EXPECT_EQ(back.text.size(), 3 + 70 * 7u);
}

TEST(ConditionCodeToText, EveryCompiledExampleReadsBack)
{
    const std::string texts[] = {"PO", "#SV", "<= 12:30", "24.12", ">= 1.5.99", "PO AND NOT 24.12", "$31 OR SO",
                                 "PO OR UT AND 12:00", "NOT 15.8", "NOT 8:08", "NOT(NOT PO AND UT)",
                                 "(PO OR UT) AND SO", "PO OR (UT OR SO)", "PO AND (UT AND NOT (SO OR NE))",
                                 "29.2", "31.12.0", "<>1.5"};
    ConditionCompiler c = compiler();
    for (const std::string& text : texts) {
        CompiledCondition compiled = c.compile(5, text);
        ASSERT_EQ(compiled.error, cdOk) << text;
        ConditionText back = conditionCodeToText(5, compiled.code);
        ASSERT_EQ(back.error, cdOk) << text;
        EXPECT_EQ(hex(c.compile(5, back.text).code), hex(compiled.code)) << text << " -> " << back.text;
    }
}

namespace {

// Random texts of the language: every operand kind and sign, NOT, parentheses, AND and OR, any letter case and
// any number of blanks.
class TextGenerator {
public:
    // A fixed seed repeats the texts from run to run of one build. Another compiler or standard
    // library may give other texts, since the language fixes neither the distribution's results
    // nor the order in which the operands of + are evaluated.
    explicit TextGenerator(unsigned seed) : m_rng(seed) {}

    // The levels mirror the precedence: an expression joins terms with OR, a term joins factors
    // with AND, and a factor is an operand, a NOT or an expression in parentheses. Depth is spent
    // by NOT and parentheses, not by the length of a chain.
    std::string expression(int depth)
    {
        std::string s = term(depth);
        for (int n = pick(3); n > 0; --n)
            s += blanks(1) + word("OR") + blanks(1) + term(depth);
        return s;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    // Gives least or least + 1 blanks. Keywords ask for at least one, because NOTPO and PO ORUT
    // are syntax errors.
    std::string blanks(int least) { return std::string(size_t(least + pick(2)), ' '); }
    std::string word(std::string w)
    {
        for (char& ch : w)
            if (pick(3) == 0)
                ch = char(ch - 'A' + 'a');
        return w;
    }
    // One number in four gets a leading zero, such as 031, which must still be read as 31.
    std::string number(int value) { return pick(4) == 0 ? "0" + std::to_string(value) : std::to_string(value); }

    std::string term(int depth)
    {
        std::string s = factor(depth);
        for (int n = pick(3); n > 0; --n)
            s += blanks(1) + word("AND") + blanks(1) + factor(depth);
        return s;
    }

    std::string factor(int depth)
    {
        // At depth 0 the draw is 0 to 5, which always means an operand, so the recursion ends.
        // Above that, 6 draws of 9 are operands, one is NOT and two are parentheses.
        int kind = depth > 0 ? pick(9) : pick(6);
        if (kind >= 7)
            return "(" + blanks(0) + expression(depth - 1) + blanks(0) + ")";
        if (kind == 6)
            return word("NOT") + blanks(1) + factor(depth - 1);
        return operand();
    }

    std::string operand()
    {
        static const char* dayWords[] = {"NE", "PO", "UT", "ST", "CT", "PA", "SO", "SV"};
        // Day words take only the equality signs; <PO and >=SO are syntax errors.
        static const char* daySigns[] = {"", "=", "#", "<>"};
        static const char* signs[] = {"", "=", "#", "<>", "<", ">", "<=", ">="};
        // February has 29 days whatever the year drawn, so 29.2.1 must compile too.
        static const int lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        switch (pick(5)) {
        case 0:
            return std::string(daySigns[pick(4)]) + blanks(0) + word(dayWords[pick(8)]);
        case 1: {
            int month = 1 + pick(12);
            return signs[pick(8)] + blanks(0) + number(1 + pick(lengths[month - 1])) + "." + number(month);
        }
        case 2: {
            int month = 1 + pick(12);
            return signs[pick(8)] + blanks(0) + number(1 + pick(lengths[month - 1])) + "." + number(month) + "." +
                   number(pick(100));
        }
        case 3:
            return signs[pick(8)] + blanks(0) + number(pick(24)) + ":" + number(pick(60));
        default:
            // Gives $31 to $255, with no blank after the dollar since "$ 31" is refused.
            return "$" + std::to_string(31 + pick(225));
        }
    }

    std::mt19937 m_rng;
};

} // namespace

TEST(ConditionCodeToText, RandomTextsCompileConvertAndCompileAlike)
{
    // Each number that operand() can write after a dollar exists here and condition 7 may refer to
    // it, so excess length is the only error the loop accepts.
    ConditionCompiler c([](int n) { return n >= 31 && n <= 255; });
    TextGenerator gen(20261217);
    int compiled = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text = gen.expression(3);
        CompiledCondition first = c.compile(7, text);
        if (first.error == cdTooLong)
            continue;
        ASSERT_EQ(first.error, cdOk) << text;
        ConditionText back = conditionCodeToText(7, first.code);
        ASSERT_EQ(back.error, cdOk) << text;
        CompiledCondition again = c.compile(7, back.text);
        ASSERT_EQ(again.error, cdOk) << back.text;
        ASSERT_EQ(hex(again.code), hex(first.code)) << text << " -> " << back.text;
        ++compiled;
    }
    // Guards against a run in which the skipping of long texts leaves little tested.
    EXPECT_GT(compiled, 2000);
}

TEST(ConditionErrorText, MessagesByCode)
{
    const std::pair<int, std::string> cases[] = {
        {0, "OK"},
        {1, "Incorrect syntax"},
        {2, "Condition doesn't exist"},
        {3, "Invalid condition"},
        {4, "Invalid condition call"},
        {5, "Condition is too long"},
        {10, "Incorrect code"},
        {11, "Stack overflow"},
        {6, "Unknown error"},
        {255, "Unknown error"},
    };
    for (const auto& [code, message] : cases)
        EXPECT_EQ(conditionErrorText(code), message) << code;
}
