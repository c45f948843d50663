/*
 * Pins the text form of list entries, a four-character key, two blanks and then the data, and the
 * list that keeps such entries sorted by key. Helpers that build and split entries come first,
 * then insertion, removal and lookup, and last some hex-record arithmetic. The list tests insert
 * keys out of order and expect exact positions, with "XXXX" sorting after the digits.
 */
#include "common/core/itemlist.h"

#include <gtest/gtest.h>

using namespace kezo;

TEST(ItemEntry, KeysAndParts)
{
    EXPECT_EQ(itemKey(5), "0005");
    EXPECT_EQ(itemKey(123), "0123");
    EXPECT_EQ(itemKey(10000), "XXXX");
    EXPECT_EQ(itemKey(-1), "");
    EXPECT_EQ(keyNumber("0042"), 42);
    EXPECT_EQ(keyNumber("XXXX"), 10000);
    EXPECT_EQ(keyNumber("00X1"), -1);
    EXPECT_TRUE(isItemKey("0X12"));
    EXPECT_FALSE(isItemKey("012"));
    EXPECT_FALSE(isItemKey("01234"));
    EXPECT_FALSE(isItemKey("01a2"));
    const std::string e = makeEntry("0007", "ab\rEQ");
    EXPECT_EQ(e, "0007  ab\rEQ");
    EXPECT_EQ(entryKey(e), "0007");
    EXPECT_EQ(entryData(e), "ab\rEQ");
    EXPECT_EQ(entryData("0007  "), "");
    EXPECT_EQ(pickerText(ItemKind::Lines, "0123", false), "123");
    EXPECT_EQ(pickerText(ItemKind::Destinations, "0123", false), "123");
    EXPECT_EQ(pickerText(ItemKind::Destinations, "0123", true), "0123");
    EXPECT_EQ(pickerText(ItemKind::Stops, "0123", false), "0123");
}

TEST(ItemEntry, KeepFirstLine)
{
    struct Case {
        std::string in, out;
    } cases[] = {{"abc\rEQUIV", "abc\r"}, {"abc", "abc\r"}, {"", "\r"}, {"a\rb\rc", "a\r"}};
    for (auto& c : cases) {
        std::string s = c.in;
        KeepFirstLine(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(ItemList, SortedUniqueAndObserved)
{
    struct Rec : ItemListObserver {
        std::vector<std::string> log;
        void itemInserted(int i, const std::string& e) override { log.push_back("+" + std::to_string(i) + e.substr(0, 4)); }
        void itemRemoved(int i) override { log.push_back("-" + std::to_string(i)); }
        void listCleared() override { log.push_back("clear"); }
    } rec;
    ItemList l;
    l.addObserver(&rec);
    // The result is the position at that moment: "0010" and then "0002" go in front and push
    // "XXXX" back, so "0005" later lands at 1. A duplicate key, a short key or an entry lacking
    // the two blanks gives -1.
    EXPECT_EQ(l.insert("XXXX", "x\r"), 0);
    EXPECT_EQ(l.insert("0010", "a\r"), 0);
    EXPECT_EQ(l.insert("0002", "b\r"), 0);
    EXPECT_EQ(l.insert("0002", "dup\r"), -1);
    EXPECT_EQ(l.insert("002", "short\r"), -1);
    EXPECT_EQ(l.insertEntry("0005  c\r"), 1);
    EXPECT_EQ(l.insertEntry("0006c\r"), -1);
    ASSERT_EQ(l.count(), 4);
    EXPECT_EQ(l.key(3), "XXXX");
    EXPECT_EQ(l.data(1), "c\r");
    EXPECT_TRUE(l.remove(0));
    EXPECT_FALSE(l.remove(7));
    EXPECT_EQ(itemCountText(l), "3");
    l.clear();
    EXPECT_EQ(itemCountText(l), "");
    // Index and key follow the plus sign, so "+10005" is key 0005 at 1. Refused calls leave no
    // trace, and clear reports once, not per entry.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"+0XXXX", "+00010", "+00002", "+10005", "-0", "clear"}));
}

TEST(ItemList, FindItemLinearAndBinary)
{
    for (int n : {1, 6, 7, 40}) {
        ItemList l;
        for (int i = 0; i < n - 1; ++i)
            l.insert(itemKey(i * 3), "d\r");
        l.insert("XXXX", "u\r");
        // Stored numbers are multiples of 3, so i * 3 + 1 falls in a gap: for n = 40 they run from
        // 0 to 114 and the misses from 1 to 115. With n = 1 the loop is skipped.
        for (int i = 0; i < n - 1; ++i) {
            int idx = -2;
            EXPECT_TRUE(l.FindItem(itemKey(i * 3), idx)) << n << " " << i;
            EXPECT_EQ(idx, i);
            EXPECT_FALSE(l.FindItem(itemKey(i * 3 + 1), idx));
            EXPECT_EQ(idx, -1);
        }
        EXPECT_EQ(l.find("XXXX"), n - 1);
    }
    int idx = 0;
    EXPECT_FALSE(FindItem("0001", {}, idx));
    EXPECT_EQ(idx, -1);
}

TEST(HexHelpers, LineSums)
{
    // The bytes of an intact record, checksum included, add up to 0 modulo 256: here 01 + FF = 100
    // hex.
    EXPECT_EQ(HexRecordChecksum(":00000001FF"), 0);
    EXPECT_EQ(HexRecordChecksum(":020000021000EC"), 0);
    EXPECT_NE(HexRecordChecksum(":020000021000ED"), 0);
    EXPECT_EQ(HexToByte(":10AB", 4), 0xAB);
    EXPECT_EQ(HexToByte(":1", 2), 0x10); // past the line reads as 0
    std::string s;
    AppendHexByte(s, 0x0F);
    EXPECT_EQ(s, "0F");
    EXPECT_EQ(HexLineSum(":0100000041"), uint8_t(0x01 + 0x41));
    EXPECT_EQ(progressPosition(0, 100), 0);
    EXPECT_EQ(progressPosition(50, 100), 25);
}
