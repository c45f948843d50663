/*
 * Checks writing and reading of images. The first test fixes the HEX text and the binary form of a
 * header plus blocks; the second steps an ImageByteSource through short texts and compares the
 * addresses it reaches and the error it ends with.
 */
#include "common/core/imagecontainer.h"

#include <gtest/gtest.h>

using namespace kezo;

TEST(ImageContainer, HexRecordsStartAtEveryBlockAndBanksFollowTheAddress)
{
    // The 40 header bytes split into records of 32 and 8. The second block crosses 0x10000, so 16
    // of its 20 bytes stay in the first bank and 4 follow the bank record.
    const std::vector<uint8_t> header(40, 0x11);
    std::vector<ImageBlock> blocks{{0x60, {1, 2, 3}}, {0xFFF0, std::vector<uint8_t>(20, 0x22)}};
    const std::string hex = imageHex(header, blocks, 0x60000);
    EXPECT_EQ(hex, ":20000000" + std::string(64, '1') + "C0\r\n"
                   ":08002000111111111111111150\r\n"
                   ":0300600001020397\r\n"
                   ":10FFF000" + std::string(32, '2') + "E1\r\n"
                   ":020000021000EC\r\n"
                   ":040000002222222274\r\n"
                   ":00000001FF\r\n");
    const std::vector<uint8_t> bin = imageBin(header, blocks);
    ASSERT_EQ(bin.size(), 0xFFF0u + 20);
    EXPECT_EQ(bin[0x5F], 0xFF);
    EXPECT_EQ(bin[0x60], 1);
    EXPECT_EQ(bin[0x63], 0xFF);
    EXPECT_EQ(bin[0x10003], 0x22);
}

TEST(ImageContainer, SourceBanksContiguityAndDamage)
{
    ProgressHost host;
    // Bank 0x2000 places bytes at 0x20000. Under the default rule this jump ends the data quietly,
    // as does going back to bank 0; {0, 5, true} accepts it but reports 416 for 0xA000.
    struct Case {
        const char* text;
        ImageBankRule rule;
        std::vector<uint32_t> addresses; // of the bytes read before the data end
        int error;                       // 0 or the ImageReadError id
    } cases[] = {
        {":020000000102FB\r\n:020000022000DC\r\n:0100000003FC\r\n:00000001FF\r\n", {0, 5, true}, {0, 1, 0x20000}, 0},
        {":020000000102FB\r\n:020000022000DC\r\n:0100000003FC\r\n:00000001FF\r\n", {}, {0, 1}, 0},
        {":020000000102FB\r\n:020000020000FC\r\n:0100000003FC\r\n", {}, {0, 1}, 0},
        {":020000000102FB\r\n:02000002A0005C\r\n", {0, 5, true}, {0, 1}, 416},
        {":020000000102FB\r\n:0100000003FD\r\n", {}, {0, 1}, 417},
        // only data records have their checksums judged: other tools' bank and end records may carry any
        {":020000000102FB\r\n:020000021000ED\r\n:0100000003FC\r\n:00000001FE\r\n", {}, {0, 1, 0x10000}, 0},
        {":020000000102FB\r\n:02000002200000\r\n:0100000003FC\r\n:0000000100\r\n", {0, 5, true},
         {0, 1, 0x20000}, 0},
        {":020000000102FB\r\n:020000021000ED\r\n:0100000003FD\r\n:00000001FE\r\n", {}, {0, 1}, 417},
        {":020000000102FB\r\n", {}, {0, 1}, 415},
        {":020000000102FB\r\nx\r\n", {}, {0, 1}, 416},
        {":020000000102FB\r\n:020000000G02FB\r\n", {}, {0, 1}, 416},
    };
    for (const Case& c : cases) {
        ImageByteSource src(c.text, false, host, c.rule);
        std::vector<uint32_t> seen;
        int error = 0;
        // advance() throws on damage, so the addresses collected before the throw are still
        // compared.
        try {
            while (src.advance())
                seen.push_back(src.address);
        } catch (const ImageReadError& e) {
            error = e.id();
        }
        EXPECT_EQ(seen, c.addresses) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    // A gap ends what a section takes.
    const std::string bin = "\x01\x02";
    // After advance() the byte it reached is still to be taken: both get() calls succeed on two
    // bytes, and the third returns false at the end of the data.
    ImageByteSource src(bin, true, host);
    src.advance();
    src.beginSection();
    uint8_t b = 0;
    EXPECT_TRUE(src.get(b));
    EXPECT_TRUE(src.get(b));
    EXPECT_FALSE(src.get(b));
}
