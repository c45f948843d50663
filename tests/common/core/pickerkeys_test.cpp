#include "common/core/pickerkeys.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {
const PickerKeyFormat kLine{3, 999};
const PickerKeyFormat kStop{4, 9999, 10000, 4};                  // gKEZO1's stops: "XXXX" is 10000
const PickerKeyFormat kDest3{3, 999, 1000, 3, true};             // gKEZO0's destinations: "XXX" is 1000
const PickerKeyFormat kDest4{4, 9999, 10000, 4, true};
} // namespace

TEST(PickerKeys, NumbersBecomeKeysAndBack)
{
    const struct {
        const PickerKeyFormat* f;
        int number;
        const char* key;
    } cases[] = {{&kLine, 42, "042"}, {&kLine, 0, "000"}, {&kStop, 12, "0012"}, {&kStop, 10000, "XXXX"},
                 {&kDest3, 7, "007"}, {&kDest3, 1000, "XXX"}, {&kDest4, 1000, "1000"}, {&kDest4, 10000, "XXXX"}};
    for (const auto& c : cases) {
        EXPECT_EQ(pickerKey(*c.f, c.number), c.key) << c.number;
        EXPECT_EQ(pickerNumber(*c.f, c.key), c.number) << c.key;
    }
}

TEST(PickerKeys, TextsThatAreNoNumber)
{
    const struct {
        const PickerKeyFormat* f;
        const char* text;
        int number;
    } cases[] = {
        {&kLine, "", -1},     // gKEZO1: an empty text is no number
        {&kDest3, "", 0},     // gKEZO0: it counts as 0
        {&kLine, "X", -1},    // lines have no unnumbered key
        {&kStop, "XX", 10000}, {&kDest3, "x", 1000}, {&kDest4, "XXX", 10000},
        {&kLine, "4a", -1},   {&kDest3, "1001", -1}, {&kLine, "123456", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pickerNumber(*c.f, c.text), c.number) << c.text;
}

TEST(PickerKeys, LineWindowTextAndTheWalkOverExistingRecords)
{
    EXPECT_EQ(lineNumberText("057"), "57");
    EXPECT_EQ(lineNumberText("007"), "7");
    EXPECT_EQ(lineNumberText("000"), "");
    // records 5, 17, 30 at indexes 0, 1, 2
    EXPECT_EQ(stepExisting(3, 1, true), 2);
    EXPECT_EQ(stepExisting(3, 1, false), 0);
    EXPECT_EQ(stepExisting(3, 2, true), 2);  // the last stays
    EXPECT_EQ(stepExisting(3, 0, false), 0); // the first stays
    EXPECT_EQ(stepExisting(3, -1, true), 0); // no selection: up takes the first
    EXPECT_EQ(stepExisting(3, -1, false), -1);
    EXPECT_EQ(stepExisting(0, 0, true), -1);
}
