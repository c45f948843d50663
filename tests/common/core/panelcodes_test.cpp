#include "common/core/panelcodes.h"

#include <gtest/gtest.h>

using namespace kezo;

TEST(PanelCodes, BuiltInTables)
{
    // The panel editor's KZ100 table differs from the shared one only where the shared code says so.
    EXPECT_EQ(DefaultTbkTable().codes(), DeviceCodeTable::builtin(DeviceCodeTable::Builtin::PanelEditor).codes());
    EXPECT_EQ(DefaultTbkTable().encode(0xE5), 0x8D);
    EXPECT_EQ(DefaultTbkTable().encode(0xBE), 0x8C);
    EXPECT_EQ(DefaultTbkTable().encode(0xA0), 0x40);
    EXPECT_EQ(DefaultCodeToAnsi(0x80), 0xC8);
    EXPECT_EQ(DefaultCodeToAnsi(0xAC), 0xA0);
    EXPECT_EQ(DefaultCodeToAnsi(0xF9), 0xFF);
    EXPECT_EQ(DefaultCodeToAnsi(0x41), 0x41);
    EXPECT_EQ(DefaultKeyTable(PanelFamily::Inner)[0x40], 0);
    EXPECT_EQ(DefaultKeyTable(PanelFamily::Inner)[0x41], 0x41);
    EXPECT_EQ(DefaultKeyTable(PanelFamily::Inner)[32], 0);
    // The outer family gives the blank its key; nothing else differs.
    EXPECT_EQ(DefaultKeyTable(PanelFamily::Outer)[32], 32);
    CodeMap outer = DefaultKeyTable(PanelFamily::Outer);
    outer[32] = 0;
    EXPECT_EQ(outer, DefaultKeyTable(PanelFamily::Inner));
    EXPECT_EQ(DefaultKeyTable(PanelFamily::Inner)[169], 0xF8);
    EXPECT_EQ(DefaultKeyTable(PanelFamily::Inner)[170], 0);
}

TEST(KeyMap, ConversionsFollowTheKeyTable)
{
    KeyMap m;
    m.keys()[65] = 'A';
    m.keys()[200] = 0x8A; // a panel code showing Windows 0x8A
    EXPECT_EQ(m.toAnsi(65), 'A');
    EXPECT_EQ(m.toAnsi(200), 0x8A);
    EXPECT_EQ(m.toAnsi(150), '@'); // unmapped 128-255
    EXPECT_EQ(m.toAnsi(66), 66);   // unmapped below 128 stays
    EXPECT_EQ(m.toPanel(0x8A), 200);
    EXPECT_EQ(m.toPanel(0x9A), 32); // unmapped 128-255
    EXPECT_EQ(m.toPanel('B'), 'B');
}
