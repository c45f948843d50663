/*
 * Checks how model names map to kind numbers and what the device tables hold before a scan. A name
 * alone gives a fixed kind, with 0 for unknown names; given the tables as well, a present device
 * of the same name overrides that kind.
 */
#include "loader/core/devices.h"

#include <gtest/gtest.h>

using namespace kzloader;

TEST(DeviceKindOfModel, NamesGiveTheirKinds)
{
    const struct { const char* name; int kind; } cases[] = {
        {"KZ 100", 1}, {"KZ 230", 1}, {"KZ 110", 2}, {"KZ 210", 2}, {"KZ 210F", 3}, {"KZ 214", 3},
        {"KZ 224", 3}, {"KZ 228", 3}, {"KZE 270", 3}, {"KZ 310", 3}, {"KZ 310 Dranfel", 3}, {"KZ 370", 3},
        {"KZ 410", 3}, {"KZ 120", 4}, {"KZ 220", 5}, {"KZ 130", 6}, {"KZ 150", 6}, {"KZ 180", 6},
        {"KZ 190", 6}, {"KZ 170", 7}, {"KZ 200", 8}, {"???", 0}, {"", 0}, {"Tablo", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceKindOfModel(QString::fromLatin1(c.name)), c.kind) << c.name;
}

// The table lookup needs an exact name and a set Pritomen flag; if either is missing, the fixed
// kind 3 applies.
TEST(DeviceKindOfModel, Kz224TakesTheKindTheScanFound)
{
    DeviceTables t;
    t.Periferie[3].Pritomen = 1;
    t.device(3).Typ = QStringLiteral("KZ 224");
    t.device(3).Druh = 5;
    EXPECT_EQ(DeviceKindOfModel(QStringLiteral("KZ 224"), t), 5);
    EXPECT_EQ(DeviceKindOfModel(QStringLiteral("KZ 228"), t), 3);   // no device of this exact name
    t.Periferie[3].Pritomen = 0;
    EXPECT_EQ(DeviceKindOfModel(QStringLiteral("KZ 224"), t), 3);   // absent devices do not count
}

// Device 16 starts as the local KZ 100. Rows 1 to 10 start with address 99, which present()
// reports as absent.
TEST(DeviceTables, StartValues)
{
    DeviceTables t;
    EXPECT_EQ(t.device(16).Typ, QStringLiteral("KZ 100"));
    EXPECT_EQ(t.device(16).Druh, 1);
    EXPECT_EQ(t.device(0).Rychlost, 19200);
    for (int r = 1; r <= 10; ++r) {
        EXPECT_EQ(t.row(r).Adresa, 99);
        EXPECT_EQ(t.row(r).ssData, QStringLiteral("---"));
    }
    EXPECT_FALSE(t.present(99));
    EXPECT_EQ(DefaultModelOfKind(5), QStringLiteral("KZ 220"));
    EXPECT_EQ(DefaultModelOfKind(9), QStringLiteral("???"));
    EXPECT_TRUE(IsZebEdition(QStringLiteral("ZEB Loader")));
    EXPECT_FALSE(IsZebEdition(QStringLiteral("KZLoader 3.65")));
}
