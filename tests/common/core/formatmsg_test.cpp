/*
 * Checks how formatMsg() merges one argument into a template, and that a StringTable formats its
 * numbered texts the same way but answers an unknown number with empty text.
 */
#include "common/core/formatmsg.h"

#include <gtest/gtest.h>

using kezo::formatMsg;

TEST(FormatMsg, Cases)
{
    // The argument goes in before the bar is replaced, so "x$y" with "p|q" gives "xp\rqy". A
    // template without "$" gets the argument in front.
    struct Case {
        const char* tmpl;
        const char* arg;
        const char* expected;
    } cases[] = {
        {"Really delete stop $ ?", "0815", "Really delete stop 0815 ?"},
        {"Route is used in duties.|Still delete stop $ from it?", "12",
         "Route is used in duties.\rStill delete stop 12 from it?"},
        {" is missing", "File", "File is missing"},
        {"$ and $", "a", "a and $"},             // only the first "$"
        {"x$y", "p|q", "xp\rqy"},                 // the first "|" may come from the argument
        {"a|b|c $", "n", "a\rb|c n"},
        {"Cena 100%s $", "<b>&", "Cena 100%s <b>&"}, // argument inserted literally
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatMsg(c.tmpl, c.arg), c.expected) << c.tmpl;
}

TEST(StringTable, MissingNumberIsEmptyText)
{
    kezo::StringTable t{{449, "Načteno pouze po číslo $"}};
    EXPECT_EQ(t.format(449, "0815"), "Načteno pouze po číslo 0815");
    EXPECT_EQ(t.text(1), "");
}
