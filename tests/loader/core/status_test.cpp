// The status pages and stored-file slots decoded from panel headers, without a window.
#include "loader/core/devices.h"
#include "loader/core/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>

using namespace kezo::loader;
using namespace kzloader;

namespace {

// A header with the given header bytes (position, value); the program identification in front.
StatusHeader header(std::initializer_list<std::pair<int, int>> bytes, const char* ident = "PANEL KZ 210 V3.1")
{
    // Starts from all zeros, so a position the caller does not list reads as 0: a flag bit that is
    // clear, or a type byte of 0 unless position 0 is given. The identification is copied without
    // its terminator and relies on the zeros behind it.
    StatusHeader h{};
    std::memcpy(h.data(), ident, std::strlen(ident));
    for (auto [n, v] : bytes)
        h[size_t(kHeaderStart + n)] = uint8_t(v);
    return h;
}

// Writes text at position n, counted from kHeaderStart like the pairs given to header(). No
// terminator is written, so bytes behind the text keep their earlier values; callers that need an
// end mark put "\r" in the text. The text must fit in the rest of the header.
void putText(StatusHeader& h, int n, const char* text)
{
    std::memcpy(h.data() + kHeaderStart + n, text, std::strlen(text));
}

TEST(StatusPage, ChosenByKindAndTypeByte)
{
    struct Case {
        uint8_t kind, type;
        StatusPage page;
    };
    // The two Panel kinds keep their page whatever the type byte says: 171 still gives Outer at
    // 19200 and 85 still gives Inner at 9600. For the Flash kinds the type byte decides, 87 giving
    // Outer and 170 or 171 giving Inner. Unknown, computer and KZ 150 kinds have no page even with
    // a type byte that is valid elsewhere.
    const Case cases[] = {
        {KindPanel19200, 171, StatusPage::Outer}, {KindFlash19200, 171, StatusPage::Inner},
        {KindFlash19200, 87, StatusPage::Outer},  {KindPanel9600, 85, StatusPage::Inner},
        {KindFlash9600, 87, StatusPage::Outer},   {KindFlash9600, 170, StatusPage::Inner},
        {KindKz170, 0, StatusPage::Kz170},        {KindAnnouncer, 0, StatusPage::Announcer},
        {KindUnknown, 85, StatusPage::None},      {KindComputer, 85, StatusPage::None},
        {KindKz150, 171, StatusPage::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusPageOf(c.kind, c.type), c.page) << int(c.kind) << "/" << int(c.type);
    // Kind 7 is the odd one: it starts on tab 1 like 3 and 5, but its tab is not fixed. Kind 1 is
    // fixed on tab 0.
    for (uint8_t k = 0; k <= 8; ++k) {
        EXPECT_EQ(initialStatusTab(k), k == 3 || k == 5 || k == 7 ? 1 : 0) << int(k);
        EXPECT_EQ(statusTabFixed(k), k == 1 || k == 3 || k == 5) << int(k);
    }
}

TEST(StatusOuter, HeadingAndColumnsFollowTheCommandBytes)
{
    struct Case {
        int type, c, d;
        const char* heading;
        bool line, dest, second;
    };
    // The same bit can mean different columns by type: byte 10 = 0x01 shows the destination column
    // for type 85 but the line column for type 87. In byte 9, 0x01 stands for the line and 0x04
    // for the destination. The third column accompanies the destination in the rows for types 86
    // and 90, but not for 85.
    const Case cases[] = {
        {85, 0x01, 0x00, "Panel pro zobrazení čísla linky", true, false, false},
        {85, 0x05, 0x00, "Kombinovaný panel", true, true, false},
        {86, 0x05, 0x00, "Kombinovaný panel", true, true, true},
        {87, 0x00, 0x01, "Panel pro zobrazení čísla linky", true, false, false},
        {90, 0x01, 0x20, "Kombinovaný panel", true, true, true},
        {85, 0x00, 0x01, "Panel pro zobrazení textů cíle", false, true, false},
        {86, 0x04, 0x00, "Panel pro zobrazení textů cíle", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.c) + "/" + std::to_string(c.d));
        const StatusView v = decodeStatus(KindPanel19200, 0, header({{0, c.type}, {9, c.c}, {10, c.d}}), false);
        EXPECT_TRUE(v.valid);
        EXPECT_EQ(v.heading, c.heading);
        EXPECT_EQ(v.columns[0].visible, c.line);
        EXPECT_EQ(v.columns[1].visible, c.dest);
        EXPECT_EQ(v.columns[2].visible, c.second);
    }
}

TEST(StatusOuter, ValuesOfAType85Header)
{
    // Bytes 1 to 4 and 5 to 8 are stored one lower than shown, so 6 becomes "7" and 111 becomes
    // "112". Bytes 13 to 16 and 17 to 20 are shown without that step, and the first of each group
    // loses its high bits: 0xE2 shows as "2" and 0xE5 as "5".
    StatusHeader h = header({{0, 85}, {1, 6}, {2, 0}, {3, 0}, {4, 111}, {5, 15}, {6, 8}, {7, 0}, {8, 135},
                             {9, 0xC5}, {10, 0x09}, {11, 0xFC}, {12, 0x80},
                             {13, 0xE2}, {14, 1}, {15, 2}, {16, 3}, {17, 0xE5}, {18, 1}, {19, 0}, {20, 9}});
    // The carriage return ends the name and is not part of the decoded value.
    putText(h, 31, "Linky 2024\r");
    const StatusView v = decodeStatus(KindPanel19200, 0, h, false);
    EXPECT_EQ(v.page, StatusPage::Outer);
    EXPECT_EQ(v.program.value, "PANEL KZ 210 V3.1");
    EXPECT_EQ(v.data.value, "Linky 2024");
    EXPECT_EQ(v.commands.value, "a,aA,aV,l,z,1B S");
    EXPECT_TRUE(v.excitation.visible);
    EXPECT_EQ(v.excitation.value, "1,000");
    EXPECT_EQ(v.flags.value, "11110"); // 0x09 >> 3 = 00001
    EXPECT_EQ(v.heading, "Kombinovaný panel");
    const std::array<std::string, 8> line = {"7", "1", "1", "112", "2", "1", "2", "3"};
    const std::array<std::string, 8> dest = {"16", "9", "1", "136", "5", "1", "0", "9"};
    EXPECT_EQ(v.columns[0].values, line);
    EXPECT_EQ(v.columns[1].values, dest);
}

// Type 85 takes its flags from byte 10 and its excitation time from bytes 11 and 12. Here byte 11
// holds the flags, so no excitation is shown: 0x23 >> 3 = 00100, which inverted reads "11011". On
// tab 1 the program value stays empty although the header carries an identification.
TEST(StatusOuter, FlagsOfOtherTypesComeFromByte11)
{
    const StatusView v = decodeStatus(KindPanel19200, 1, header({{0, 87}, {11, 0x23}}), false);
    EXPECT_EQ(v.flags.value, "11011");
    EXPECT_FALSE(v.excitation.visible);
    EXPECT_EQ(v.program.caption, "Data v oddělené paměti Flash");
    EXPECT_EQ(v.program.value, "");
}

TEST(StatusOuter, CommandLists)
{
    struct Case {
        int type, c, d, e;
        const char* list;
    };
    // "a" is listed even when all three bytes are zero. "1B S" depends on the type: 85 gets it
    // with byte 10 = 0x01, 87 with byte 11 = 0x01, and 86 lacks it although byte 10 is 0xFF. The
    // names come out in a fixed order with "1B S" last, so the comparison is on the whole string.
    const Case cases[] = {
        {85, 0x00, 0x00, 0x00, "a"},
        {85, 0xFF, 0xFF, 0xFF, "a,aA,aV,k,l,lA,z,zA,zI,1B S"},
        {86, 0xFF, 0xFF, 0x00, "a,aA,aL,aSL,aSX,aSZ,aV,l,lA,z,zA,zD,zI"},
        {87, 0xFF, 0xFF, 0x01, "a,aA,aL,aSC,aSL,aSX,aSZ,aV,l,lA,z,zA,zC,zD,zI,1B S"},
        {87, 0x00, 0x30, 0x00, "a,aSC,zC"},
        {85, 0x20, 0x01, 0x00, "a,k,1B S"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listOuterCommands(header({{0, c.type}, {9, c.c}, {10, c.d}, {11, c.e}})), c.list)
            << c.type << "/" << c.c << "/" << c.d << "/" << c.e;
}

TEST(StatusInner, CommandLists)
{
    struct Case {
        int type, q, p, s;
        const char* list;
    };
    // Type 170 has "a" without any bit set, while 171 needs 0x80 in byte 4 and otherwise gives an
    // empty list. Byte 5 is a command byte for 171 and 172; in a type 170 header that position
    // holds the font.
    const Case cases[] = {
        {170, 0x00, 0x00, 0x00, "a"},
        {170, 0x7F, 0x8F, 0x00, "a,aA,aV,e,hE,hP,l,u,v,x,z,zI,1B S"},
        {171, 0x00, 0x00, 0x00, ""},
        {171, 0x00, 0x80, 0x00, "a"},
        {171, 0x01, 0x00, 0x02, "l,lA"},
        {172, 0xFF, 0xFF, 0xFF, "a,aA,aV,e,l,lA,u,v,x,xA,xB,xC,z,zC,zD,zI,zM,zN,1B S"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listInnerCommands(header({{0, c.type}, {3, c.q}, {4, c.p}, {5, c.s}})), c.list)
            << c.type << "/" << c.q << "/" << c.p << "/" << c.s;
}

TEST(StatusInner, FirmwareFamiliesKeepTheirFieldsApart)
{
    // In type 170 byte 29 is the cycle delay and byte 30 the display type; type 171 has them the
    // other way round. Font, spacing and delay start at byte 5 here and at byte 6 there.
    StatusHeader h1 = header({{0, 170}, {1, 9}, {2, 119}, {5, 0xE3}, {6, 2}, {7, 5}, {29, 4}, {30, 1}});
    putText(h1, 31, "Verze 1\r\r\r\r\r\r\r\r\r");
    // Overwrites part of the padding at the position where type 171 keeps its name. If the decoder
    // read the name from 42 for this type, "XXXX" would appear instead of "Verze 1".
    putText(h1, 42, "XXXX");
    const StatusView v1 = decodeStatus(KindPanel9600, 0, h1, false);
    EXPECT_EQ(v1.page, StatusPage::Inner);
    EXPECT_EQ(v1.data.value, "Verze 1");
    EXPECT_EQ(v1.displayType.value, "1");
    EXPECT_EQ(v1.cycleDelay.value, "4");
    EXPECT_FALSE(v1.zones.visible);
    EXPECT_EQ(v1.font, "3");
    EXPECT_EQ(v1.spacing, "2");
    EXPECT_EQ(v1.delay, "5");
    EXPECT_EQ(v1.left, "10");
    EXPECT_EQ(v1.right, "120");

    // Byte 29 = 0x06 is shown as display type "2", so its 0x04 bit is not part of the number. Byte
    // 31, where type 170 starts its name, holds the zone count here.
    StatusHeader h2 = header({{0, 171}, {1, 0}, {2, 159}, {6, 0xE1}, {7, 1}, {8, 7}, {29, 0x06}, {30, 3}, {31, 2}});
    // The literal is split after \xA0 because a hex escape takes in all hex digits that follow,
    // and the "d" would become part of it.
    putText(h2, 42, "J\xA1zdn\xA1 \xA9\xA0" "d 2\r"); // device code of "Jízdní řád 2"
    const StatusView v2 = decodeStatus(KindFlash19200, 1, h2, false);
    EXPECT_EQ(v2.page, StatusPage::Inner);
    EXPECT_EQ(v2.data.value, "Jízdní řád 2");
    EXPECT_EQ(v2.displayType.value, "2");
    EXPECT_EQ(v2.cycleDelay.value, "3");
    EXPECT_TRUE(v2.zones.visible);
    EXPECT_EQ(v2.zones.value, "2");
    EXPECT_EQ(v2.font, "1");
    EXPECT_EQ(v2.spacing, "1");
    EXPECT_EQ(v2.delay, "7");
    EXPECT_EQ(v2.left, "1");
    EXPECT_EQ(v2.right, "160");
}

TEST(StatusPages, AHeaderOfAnotherFamilyShowsNoValues)
{
    struct Case {
        uint8_t kind;
        int type;
    };
    // Byte 9 = 0xFF would switch on columns and commands if the type byte were accepted, so a
    // decoder that skips the type check fails here.
    for (const Case& c : {Case{KindPanel19200, 0xFF}, Case{KindPanel19200, 84}, Case{KindPanel9600, 85},
                          Case{KindFlash9600, 174}, Case{KindKz170, 171}}) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.type));
        const StatusView v = decodeStatus(c.kind, 0, header({{0, c.type}, {9, 0xFF}}), false);
        EXPECT_FALSE(v.valid);
        EXPECT_FALSE(v.data.visible);
        EXPECT_FALSE(v.commands.visible);
        EXPECT_EQ(v.program.value, "");
        for (const auto& col : v.columns)
            EXPECT_FALSE(col.visible);
        // The page is still chosen for a foreign header, and the message goes where that page has
        // room for it: the heading on the outer page, the display type field on the others.
        if (v.page == StatusPage::Outer) {
            EXPECT_EQ(v.heading, kNoValidData);
        } else {
            EXPECT_TRUE(v.displayType.visible);
            EXPECT_EQ(v.displayType.value, kNoValidData);
            EXPECT_FALSE(v.dimensionsVisible);
        }
    }
}

TEST(StatusKz170, CountsFlagsAndCommands)
{
    // Each set bit in bytes 35 and 36 adds one command: 0x17 has four and 0x85 three, which makes
    // the seven names expected below. Byte 34 holds the flags, shown inverted: 0x81 becomes
    // "01111110".
    StatusHeader h = header({{0, 99}, {33, 3}, {34, 0x81}, {35, 0x17}, {36, 0x85}});
    putText(h, 1, "Tramvaje\r");
    for (int tab : {0, 1}) {
        const StatusView v = decodeStatus(KindKz170, tab, h, false);
        EXPECT_EQ(v.page, StatusPage::Kz170);
        EXPECT_EQ(v.program.caption, tab ? "Data v oddělené paměti Flash" : "Data v paměti EPROM");
        EXPECT_EQ(v.program.value, "");
        EXPECT_EQ(v.data.value, "Tramvaje");
        EXPECT_EQ(v.commands.value, "a,aI,aV,e,l,z,1B S");
        EXPECT_EQ(v.displayType.caption, "Počet displejů:");
        EXPECT_EQ(v.displayType.value, "3");
        EXPECT_EQ(v.cycleDelay.caption, "Příznaky:");
        EXPECT_EQ(v.cycleDelay.value, "01111110");
        EXPECT_FALSE(v.zones.visible);
        EXPECT_FALSE(v.dimensionsVisible);
        EXPECT_FALSE(v.presetsVisible);
    }
    // Sets the 13 bits of which three, 0x01 in byte 35 and 0x01 and 0x80 in byte 36, are left out;
    // "a", "e" and "1B S" are the names that disappear. The type byte is 0 here, so the list does
    // not depend on it.
    EXPECT_EQ(listKz170Commands(header({{35, 0xFE}, {36, 0x7E}})), "aI,aP,aS,aT,aV,aX,aY,l,lA,u,x,z,zC");
}

TEST(StatusAnnouncer, TextsKeepPrintableCharacters)
{
    // The announcer's texts lie at offsets 0 and 32 of the raw header, so they are written without
    // kHeaderStart. Unprintable bytes are dropped wherever they stand and do not end the text:
    // "Hlaseni\x10 linky 7" keeps what follows the 0x10. The lengths 21 and 16 count these bytes
    // too.
    StatusHeader h{};
    std::memcpy(h.data(), "\x01\x02Hlasic KZ 200 V2.1\x05", 21);
    std::memcpy(h.data() + 32, "Hlaseni\x10 linky 7", 16);
    const StatusView flash = decodeStatus(KindAnnouncer, 1, h, false);
    EXPECT_EQ(flash.page, StatusPage::Announcer);
    EXPECT_EQ(flash.program.caption, "Verze programu:");
    EXPECT_EQ(flash.program.value, "Hlasic KZ 200 V2.1");
    EXPECT_EQ(flash.data.value, "Hlaseni linky 7");
    EXPECT_FALSE(flash.commands.visible);
    EXPECT_FALSE(flash.displayType.visible);
    EXPECT_FALSE(flash.filesButton);

    StatusHeader e{};
    std::memcpy(e.data(), "Hlasic KEZO 2.1", 15);
    // Tab 0 shows no data name, unlike tab 1 above, and the last argument true turns on the
    // replacement in the program version.
    const StatusView eprom = decodeStatus(KindAnnouncer, 0, e, true);
    EXPECT_EQ(eprom.program.value, "Hlasic Zebrovka d.d., ZEBROVKA");
    EXPECT_FALSE(eprom.data.visible);
}

TEST(StatusZeb, ProgramVersionFromKezoOn)
{
    // The replacement runs from the marker word to the end, so the "V3" behind it is lost. Text
    // without the marker is returned unchanged.
    EXPECT_EQ(zebProgramVersion("PANEL KZ 210 KEZO V3"), "PANEL KZ 210 Zebrovka d.d., ZEBROVKA");
    EXPECT_EQ(zebProgramVersion("PANEL KZ 210 V3"), "PANEL KZ 210 V3");
    const auto h = header({{0, 85}}, "PANEL KEZO 1");
    EXPECT_EQ(decodeStatus(KindPanel19200, 0, h, true).program.value, "PANEL Zebrovka d.d., ZEBROVKA");
    EXPECT_EQ(decodeStatus(KindPanel19200, 0, h, false).program.value, "PANEL KEZO 1");
}

TEST(StatusValues, FlagsAndExcitation)
{
    // Bits are inverted and cut to the given width, so a clear bit reads "1": 0x04 in five bits is
    // 00100 and gives "11011".
    EXPECT_EQ(flagsText(0x04, 5), "11011");
    EXPECT_EQ(flagsText(0x00, 8), "11111111");
    EXPECT_EQ(flagsText(0xA5, 8), "01011010");
    // Read as one 16-bit number, 0xFC80 is 896 below 0x10000 and 0xFFFF is 1 below it, so a higher
    // value gives a shorter time. The time does not shrink in proportion: one step still gives
    // "0,029". The decimal sign is a comma.
    EXPECT_EQ(excitationTime(0xFC, 0x80), "1,000");
    EXPECT_EQ(excitationTime(0xFF, 0xFF), "0,029");
}

TEST(StoredFiles, ListsFollowTheShownPage)
{
    // Joins each slot's caption and header position into one string, so a wrong order, a missing
    // slot or a shifted position all fail the same comparison.
    auto captions = [](uint8_t kind, int type) {
        std::string s;
        for (const auto& slot : storedFileSlots(kind, header({{0, type}})))
            s += slot.caption + std::to_string(slot.position) + " ";
        return s;
    };
    EXPECT_EQ(captions(KindPanel19200, 85), "Fonty:21 Linky:23 Cíle:25 Spec.linky:27 Překódovací tab.:29 ");
    EXPECT_EQ(captions(KindPanel19200, 87),
              "Fonty:21 Linky:23 Cíle:25 Spec.linky:27 Překódovací tab.:29 4-místné cíle:63 Texty 2.řádku:55 "
              "Tab.pro autoformát cílů:57 Tab.pro autoformát 2.řádku:59 Tab.stringů povelu aL:61 ");
    EXPECT_EQ(captions(KindPanel9600, 170),
              "Fonty:8 Linky:10 Cíle:12 Zastávky:14 Doplňkové texty:16 Překódovací tab.:18 ");
    // Types 171, 172 and 173 share this layout whichever inner kind carries them. Type 170 has its
    // own shorter list that starts one byte earlier.
    const std::string list171 = "Fonty:9 Linky:11 Cíle:13 Zastávky:17 4-místné cíle:15 Mimořádné informace:19 "
                                "Tabulka cyklů:21 Doplňkové texty:23 Formát. stringy pro aL:27 Překódovací tab.:25 ";
    EXPECT_EQ(captions(KindFlash19200, 171), list171);
    EXPECT_EQ(captions(KindFlash9600, 172), list171);
    EXPECT_EQ(captions(KindPanel9600, 173), list171);
    EXPECT_EQ(captions(KindKz170, 99), "Fonty:64 Linky:72 Cíle:76 Zastávky:80 Trasy:88 Doplňkové texty:84 "
                                       "Formát. stringy pro lA:92 Překódovací tab.:68 ");
    EXPECT_EQ(captions(KindAnnouncer, 0), "");
    EXPECT_EQ(captions(KindKz150, 171), "");
}

TEST(StoredFiles, PointerLimitsOfThePages)
{
    struct Case {
        uint8_t kind;
        int type, tab, pointer, address;
    };
    // An accepted pointer gives an address 32 lower, such as 0x2100 to 0x20E0; -1 means the
    // pointer is too low. On tab 1 the lowest accepted value is 64 for type 85 and 80 for type 86.
    // Tab 0 adds 0x2000 to these limits, so 0x2040 passes for 85 but fails for 86.
    const Case cases[] = {
        {KindPanel19200, 85, 0, 0x2000, -1},   {KindPanel19200, 85, 0, 0x2100, 0x20E0},
        {KindPanel19200, 85, 0, 0x2040, 0x2020}, {KindPanel19200, 86, 0, 0x2040, -1},
        {KindPanel19200, 86, 0, 0x2050, 0x2030}, {KindPanel19200, 85, 1, 63, -1},
        {KindPanel19200, 85, 1, 64, 32},       {KindPanel19200, 86, 1, 79, -1},
        {KindPanel19200, 86, 1, 80, 48},       {KindPanel9600, 171, 1, 0x003F, -1},
        {KindPanel9600, 171, 1, 64, 32},       {KindPanel9600, 171, 0, 0x203F, -1},
        {KindKz170, 99, 1, 0x0100, 0x00E0},
    };
    for (const Case& c : cases) {
        // The position must be one that the page uses for a table pointer: 92 is the last KZ 170
        // slot, and 21 is a slot in both the outer and the type 171 layout.
        const int pos = c.kind == KindKz170 ? 92 : 21;
        // Pointers are stored high byte first: 0x2050 puts 0x20 at pos and 0x50 at pos + 1.
        const auto h = header({{0, c.type}, {pos, c.pointer >> 8}, {pos + 1, c.pointer & 0xFF}});
        EXPECT_EQ(tableFileName(c.kind, c.tab, h, pos), c.address) << int(c.kind) << "/" << c.type << "/" << c.tab
                                                                     << "/" << c.pointer;
    }
}

} // namespace
