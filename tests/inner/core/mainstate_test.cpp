/*
 * Checks the small rules behind the main window's state, each a function of its arguments: the
 * list of recent files, names for saving, the keys of the item picker, which selector inputs a
 * mode shows, and the escapes in command text. updateRecentFiles and takeRecentFile change the
 * list they are given, so the steps in their tests build on each other.
 */
#include "inner/core/mainstate.h"

#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::inner;

TEST(RecentFilesTest, UpdateClosesGapsAndPutsCurrentFirst)
{
    RecentPaths fn{"a", "", "b", "c", "d"};
    // The empty slot absorbs the shift, so "d" is still there. Once the list is full, a new path
    // pushes out the last one, as "y" does below; a path already listed moves to the front, and an
    // empty one changes nothing.
    updateRecentFiles(fn, "x");
    EXPECT_EQ(fn, (RecentPaths{"x", "a", "b", "c", "d"}));
    updateRecentFiles(fn, "c");
    EXPECT_EQ(fn, (RecentPaths{"c", "x", "a", "b", "d"}));
    updateRecentFiles(fn, "y");
    EXPECT_EQ(fn, (RecentPaths{"y", "c", "x", "a", "b"}));
    updateRecentFiles(fn, "");
    EXPECT_EQ(fn, (RecentPaths{"y", "c", "x", "a", "b"}));
}

TEST(RecentFilesTest, TakeAndFind)
{
    RecentPaths fn{"a", "b", "c", "d", "e"};
    // Positions count from 1, which leaves 0 free for "not found".
    EXPECT_EQ(findRecentFile(fn, "c"), 3);
    EXPECT_EQ(findRecentFile(fn, "z"), 0);
    EXPECT_EQ(findRecentFile(fn, ""), 0);
    // Taking an entry moves the later ones up and leaves the last slot empty. A position outside
    // the list gives an empty path.
    EXPECT_EQ(takeRecentFile(fn, 3), "c");
    EXPECT_EQ(fn, (RecentPaths{"a", "b", "d", "e", ""}));
    EXPECT_EQ(takeRecentFile(fn, 9), "");
    EXPECT_EQ(recentFileCaption(2, "/p/f.hex"), "&2:   /p/f.hex");
}

TEST(SaveNames, Extensions)
{
    struct Case { const char* in; int filter; const char* out; };
    // Filter 1 stands for ".hex" and 2 for ".bin". A matching extension keeps its letter case; the
    // other one is kept and the new one appended.
    const Case cases[] = {
        {"a", 1, "a.hex"}, {"a.HEX", 1, "a.HEX"}, {"a.bin", 1, "a.bin.hex"},
        {"a", 2, "a.bin"}, {"a.Bin", 2, "a.Bin"}, {"a.hex", 2, "a.hex.bin"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveAsFileName(c.in, c.filter), QString::fromLatin1(c.out)) << c.in;
    EXPECT_TRUE(isBinaryImageName("x.BIN"));
    EXPECT_FALSE(isBinaryImageName("x.hex"));
    EXPECT_TRUE(needsSaveQuestion(true, false));
    EXPECT_TRUE(needsSaveQuestion(false, true));
    EXPECT_FALSE(needsSaveQuestion(false, false));
}

TEST(PickerKeys, FormatsAndNumbers)
{
    EXPECT_EQ(pickerKey(int(ItemKind::Lines), 42, false), "042");
    // The flag widens destination keys from three digits to four.
    EXPECT_EQ(pickerKey(int(ItemKind::Destinations), 7, false), "007");
    EXPECT_EQ(pickerKey(int(ItemKind::Destinations), 7, true), "0007");
    // For stops, 10000 lies just past the four-digit numbers and maps to "XXXX"; pickerNumber
    // turns X text back into 10000, but for lines it gives -1.
    EXPECT_EQ(pickerKey(int(ItemKind::Stops), 10000, false), "XXXX");
    EXPECT_EQ(pickerKey(int(ItemKind::Stops), 12, false), "0012");
    EXPECT_EQ(pickerKey(int(ItemKind::Mim), 5, false), "0005");
    EXPECT_EQ(pickerNumber(int(ItemKind::Stops), "XX"), 10000);
    EXPECT_EQ(pickerNumber(int(ItemKind::Stops), "0300"), 300);
    EXPECT_EQ(pickerNumber(int(ItemKind::Lines), "X"), -1);
    EXPECT_EQ(pickerNumber(int(ItemKind::Lines), ""), -1);
    EXPECT_EQ(lineNumberText("042"), "42");
    EXPECT_EQ(lineNumberText("000"), "");
    // The arguments are the count, the current index and the direction. Steps stop at either end
    // instead of wrapping, and an empty list gives -1.
    EXPECT_EQ(stepExisting(3, 1, true), 2);
    EXPECT_EQ(stepExisting(3, 2, true), 2);
    EXPECT_EQ(stepExisting(3, 0, false), 0);
    EXPECT_EQ(stepExisting(0, 0, true), -1);
}

namespace {
// The set starts zeroed, so a command that isn't listed is off.
CommandSet cmds(std::initializer_list<int> on)
{
    CommandSet c{};
    for (int i : on)
        c[size_t(i)] = 1;
    return c;
}
} // namespace

TEST(SelectorGroupsTest, Table)
{
    const CommandSet all = cmds({Ibis_l, Ibis_z, Ibis_u, Ibis_e, Ibis_x, Ibis_a, Ibis_aV});
    // mode 0, type 1: line + destination
    auto g = selectorGroups(0, 1, all);
    EXPECT_TRUE(g.twoCaptions);
    EXPECT_TRUE(g.line);
    EXPECT_TRUE(g.dest);
    EXPECT_FALSE(g.stop);
    EXPECT_TRUE(g.radioCas);
    EXPECT_EQ(checkedRadio(g), 0);
    // mode 0, type 0: destination only, stop when no destination command
    g = selectorGroups(0, 0, all);
    EXPECT_FALSE(g.twoCaptions);
    EXPECT_FALSE(g.line);
    EXPECT_TRUE(g.dest);
    EXPECT_FALSE(g.stop);
    EXPECT_FALSE(g.radioCas);
    // With x but no z, mode 0 has no destination to offer and shows the stop input instead.
    g = selectorGroups(0, 0, cmds({Ibis_x}));
    EXPECT_TRUE(g.stop);
    EXPECT_EQ(checkedRadio(g), 2);
    EXPECT_FALSE(g.radioCil);
    // mode 1, type 0 falls back to the stop mode
    g = selectorGroups(1, 0, all);
    EXPECT_EQ(g.mode, 2);
    EXPECT_TRUE(g.stop);
    EXPECT_FALSE(g.radioCas);
    // mode 1, type 1: zone and time inputs by "e" and "u"
    g = selectorGroups(1, 1, cmds({Ibis_e, Ibis_z}));
    EXPECT_TRUE(g.pasmo);
    EXPECT_FALSE(g.cas);
    EXPECT_FALSE(g.dest);
    EXPECT_TRUE(g.radioCas);
    EXPECT_EQ(checkedRadio(g), 1);
    // mode 2, type 2
    g = selectorGroups(2, 2, cmds({Ibis_x, Ibis_u}));
    EXPECT_TRUE(g.twoCaptions);
    EXPECT_TRUE(g.stop);
    EXPECT_TRUE(g.radioCas);
    // mode 0, type 2 has the short captions
    EXPECT_FALSE(selectorGroups(0, 2, all).twoCaptions);
    // mode 3: everything off
    g = selectorGroups(3, 2, all);
    EXPECT_TRUE(g.cycle);
    EXPECT_FALSE(g.line || g.dest || g.stop || g.mim || g.pasmo || g.cas);
}

TEST(CommandText, Escapes)
{
    // Raises only a-z, so the expected texts show ordinary characters passing through the mapping.
    const auto upper = [](uint8_t c) -> uint8_t { return (c >= 'a' && c <= 'z') ? uint8_t(c - 32) : c; };
    struct Case { std::string in; std::string out; };
    // "#$" with two hex digits gives that byte: "#$41" becomes 0x41, "A". In "#$4zq" the digits
    // are incomplete, so a blank replaces "#", "$" and "4" are dropped, and reading resumes at
    // "z".
    const Case cases[] = {
        {"abc", "ABC"},
        {"a#$41", "AA"},          // escape at the very end
        {"#$7fz", "\x7fZ"},       // lower-case hex digits, byte not mapped
        {"#xb", " B"},            // "#" + other: blank, character dropped
        {"#$4zq", " ZQ"},         // "#$" without two hex digits: blank, two dropped
        {"ab#", "AB"},            // final "#" dropped
        {"#$", " "},
        {"#$A", " "},
        {"##", " "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandTextToPanelCode(c.in, upper), c.out) << c.in;
}
