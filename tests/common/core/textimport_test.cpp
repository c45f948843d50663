/*
 * Runs short text files through the import in its three layouts and compares the records, the
 * lines asked about and the result. One helper turns the compact options into those of the reader,
 * installs hooks that write each record as a readable string, and returns all that was collected.
 * The template hooks only mark the pieces they receive, so the expected strings show how a
 * template line was split and not how it is compiled.
 */
#include "common/core/textimport.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {

// A record as "key|row 1|further rows|equivalent", a column record as "key#text"; the template stand-ins make the
// pieces visible: compiled text "<...>", a field "{...}", an autoformatted field "1:..." or "2:...".
struct Reading {
    std::vector<std::string> records;
    std::vector<int> questions;
    bool ok = true;
};

struct Options {
    int maxNumber = 9999;
    bool unnumbered = false;
    bool templates = false;
    bool trimRows = true;
};

// The answer is given to every question about a bad number: true skips the row, false ends the
// reading. A negative stopAfter never stops it.
Reading read(std::string_view bytes, TextFileLayout layout, const Options& opt = {}, bool answer = true,
             int stopAfter = -1)
{
    Reading r;
    TextImportOptions o;
    o.maxNumber = opt.maxNumber;
    o.trimRows = opt.trimRows;
    if (opt.unnumbered) {
        o.unnumberedKey = "XXXX";
        o.unnumberedShort = true;
    }
    if (opt.templates) {
        // Empty text stays empty, so a template with no text between two fields shows no "<>".
        o.compileTemplate = [](std::string_view t) { return t.empty() ? std::string() : "<" + std::string(t) + ">"; };
        o.mapField = [](std::string_view f) { return "{" + std::string(f) + "}"; };
        o.autoformatField = [](std::string_view f, bool two) { return (two ? "2:" : "1:") + std::string(f); };
    }
    TextImportHooks h;
    h.stopped = [&] { return stopAfter >= 0 && int(r.records.size()) >= stopAfter; };
    h.badNumber = [&](int line) {
        r.questions.push_back(line);
        return answer;
    };
    h.record = [&](TextImportRecord&& rec) {
        r.records.push_back(rec.column ? rec.key + "#" + rec.text
                                       : rec.key + "|" + rec.firstRow + "|" + rec.furtherRows + "|" + rec.equivalent);
    };
    r.ok = readTextImport(bytes, layout, o, h);
    return r;
}

using V = std::vector<std::string>;
using Q = std::vector<int>;

} // namespace

TEST(TextImport, LinesAndLayoutChoice)
{
    // CR LF, LF, CR and 0x1A each end a line, and the last line end adds no empty line. The
    // literal is split because the "e" would otherwise be read as part of the hex escape.
    EXPECT_EQ(readerLines("a\r\nb\nc\rd\x1A" "e\r\n"), (V{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(chooseTextLayout("@1 x", false), TextFileLayout::Block);
    // The exchange flag wins over the leading "@".
    EXPECT_EQ(chooseTextLayout("@1 x", true), TextFileLayout::Exchange);
    EXPECT_EQ(chooseTextLayout("", false), TextFileLayout::Line);
    EXPECT_EQ(trimText(" \t a b\x01 "), "a b");
}

TEST(TextImport, Layouts)
{
    const Options tmpl{9999, false, true};
    // In a template, $1 and up pick fields, $0 gives the number as typed ("05"), and a field past
    // the end adds nothing. One blank after a field number is swallowed, so "$A $1 B $2" yields
    // the texts "A " and "B ". Square brackets ask for the one-row format, round ones for the
    // two-row format, and a lone $ returns to plain rows.
    struct Case {
        const char* name;
        std::string bytes;
        TextFileLayout layout;
        Options opt;
        // An exchange row with a single text uses its first 12 characters as both row and
        // equivalent: "Prazska brana 1234567" becomes "Prazska bran".
        V records;
        Q questions;
    } cases[] = {
        {"line ends", "1 A\r\n2\tB\n3 C\r4 D", TextFileLayout::Line, {}, {"0001|A||", "0002|B||", "0003|C||", "0004|D||"}, {}},
        {"fields trimmed", "  7 Vlak\t\t\r\n8 \tx\t y \r\n", TextFileLayout::Line, {}, {"0007|Vlak||", "0008| |x\ny|"}, {}},
        {"fields kept", "8 a \t y \r\n", TextFileLayout::Line, {9999, false, false, false}, {"0008|a | y |"}, {}},
        {"limit", "10000\tx\r\n9999\ty\r\n", TextFileLayout::Line, {}, {"9999|y||"}, {1}},
        {"three digits", "1234\tx\r\n", TextFileLayout::Line, {999}, {}, {1}},
        {"letter in number", "12A4 x\r\n\r\n", TextFileLayout::Line, {}, {}, {1}},
        {"start destination", "XXXX Start\r\nXXX\tS2\r\nXXXX\r\n", TextFileLayout::Line, {9999, true}, {"XXXX|Start||", "XXXX|S2||"}, {3}},
        {"no start destination", "XXXX Start\r\n", TextFileLayout::Line, {}, {}, {1}},
        {"block", "@0012 Hlavni\r\n a\r\n b\r\n@13\r\n", TextFileLayout::Block, {}, {"0012|Hlavni|a\nb|", "0013|||"}, {}},
        {"block bad header", "x\r\n@1A x\r\n y\r\n@0002 z\r\n", TextFileLayout::Block, {}, {"0002|z||"}, {2}},
        {"exchange", ";c\r\n\r\n12\tPrazska brana 1234567\r\n42\tPRAHA HLN\tPraha\thl.n.\r\n", TextFileLayout::Exchange, {},
         {"0012|Prazska bran||Prazska bran", "0042|Praha|hl.n.|PRAHA HLN"}, {}},
        {"exchange limit", "1234\tX\tY\r\n", TextFileLayout::Exchange, {999}, {}, {1}},
        {"template", "$A $1 B $2\r\n5\tx\ty\r\n", TextFileLayout::Line, tmpl, {"0005#<A >{x}<B >{y}\r"}, {}},
        {"dollar alone, $0, field past the end", "$a$b$0$9\r\n 05 x\r\n", TextFileLayout::Line, tmpl, {"0005#<a><b>{05}\r"}, {}},
        {"brackets", "$[$1] ($2)\r\n5\tx\ty\r\n", TextFileLayout::Line, tmpl, {"0005#1:x2:y\r"}, {}},
        {"untrimmed fields, final TAB", "$$1$2$3\r\n5\t x\t\ty\t\r\n6\r\n", TextFileLayout::Line, tmpl,
         {"0005#{ x}{}{y}\r", "0006#{}\r"}, {}},
        {"template ends at TAB, empty one switches back", "$A\tB\r\n5 x\r\n$\r\n6 y\r\n", TextFileLayout::Line, tmpl,
         {"0005#<A>\r", "0006|y||"}, {}},
        {"column line ending the file", "5 a\r\n$A$1", TextFileLayout::Line, tmpl, {"0005|a||"}, {}},
        {"no templates", "$A$1\r\n", TextFileLayout::Line, {}, {}, {1}},
    };
    for (const Case& c : cases) {
        const Reading r = read(c.bytes, c.layout, c.opt);
        EXPECT_EQ(r.records, c.records) << c.name;
        EXPECT_EQ(r.questions, c.questions) << c.name;
        EXPECT_TRUE(r.ok) << c.name;
    }
}

TEST(TextImport, NoAndStopEndTheReading)
{
    const std::string file = "1 a\r\nx b\r\n3 c\r\n";
    for (TextFileLayout layout : {TextFileLayout::Line, TextFileLayout::Exchange}) {
        const Reading no = read(file, layout, {}, false);
        EXPECT_FALSE(no.ok);
        EXPECT_EQ(no.records.size(), 1u);
        // Unlike the answer No, a stop leaves the result true; both keep the records already
        // delivered.
        const Reading stop = read("1 a\r\n2 b\r\n", layout, {}, true, 1);
        EXPECT_TRUE(stop.ok);
        EXPECT_EQ(stop.records.size(), 1u);
    }
    // The first block has no further rows and is delivered before the bad header after it is asked
    // about.
    const Reading block = read("@1 a\r\n@1x b\r\n c\r\n@3 d\r\n", TextFileLayout::Block, {}, false);
    EXPECT_FALSE(block.ok);
    EXPECT_EQ(block.records, (V{"0001|a||"}));
}
