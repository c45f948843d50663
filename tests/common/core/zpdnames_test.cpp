/*
 * Builds a tiny ZPD image in memory and imports the destination names from it into a target that
 * records what it is given. The tests vary one header byte, which may select a different character
 * decoding, and the section offset, which may point past the end of the data. Comparison of
 * Windows-1250 strings in Czech order is checked as well.
 */
#include "common/core/zpdnames.h"

#include "common/core/collation.h"
#include "common/core/zpdfile.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {

struct Target : DataSetNamesTarget {
    std::vector<std::pair<std::string, std::string>> names;
    int cleared = 0;
    void beginImport() override {}
    // Counted, so that a test can tell a list that was never cleared from one that was cleared and
    // stayed empty.
    void clearList() override { ++cleared; names.clear(); }
    bool confirmReplace(const std::string&) override { return true; }
    void addName(const std::string& key, const std::string& name) override { names.emplace_back(key, name); }
};

const StringTable kTexts{{415, "read"}, {416, "format"}};

// A ZPD with byte 28 = `flag` and a destinations section of one name "ab".
std::string zpdWithFlag(uint8_t flag, uint32_t offset = 129)
{
    ByteWriter w;
    w.bytes(std::string(zpd::kSignature));
    w.fill(120, 0);
    // Header fields are patched in after the fill, since their places must exist first.
    w.data()[28] = flag;
    w.putU32leAt(68, offset);
    w.u8(0);
    // Number 5 is expected back as the key "0005". The length 4 that follows covers 0x80, "ab" and
    // the CR, of which the name keeps only "ab".
    w.u16le(5);
    w.u16le(4);
    w.bytes(std::string("\x80" "ab\r"));
    w.u16le(0xFFFF);
    return std::string(w.data().begin(), w.data().end());
}

} // namespace

TEST(DataSetNames, Kz230NamesByHeaderByteWhenTheProgramReadsIt)
{
    DataSetNamesProfile p;
    p.strings = &kTexts;
    // Subtracting 32 turns 'a' (97) into 'A' (65), so upper case in the result proves that the
    // KZ230 decoding was chosen.
    p.decode = [](uint8_t c, bool kz230) { return uint8_t(kz230 ? c - 32 : c); }; // 'a' -> 'A' for KZ230
    test::ScriptedAsker asker;
    ProgressHost host;
    struct Case {
        uint8_t flag;
        bool programReadsFlag;
        const char* name;
    } cases[] = {{1, true, "AB"}, {2, true, "ab"}, {1, false, "ab"}};
    for (const Case& c : cases) {
        p.kz230Flag = c.programReadsFlag;
        Target t;
        EXPECT_TRUE(importDataSetNames(zpdWithFlag(c.flag), false, DataSetNames::Destinations, false, p, t, asker,
                                       host));
        ASSERT_EQ(t.names.size(), 1u);
        EXPECT_EQ(t.names[0], (std::pair<std::string, std::string>{"0005", c.name}));
    }
    EXPECT_TRUE(asker.texts.empty());
}

TEST(DataSetNames, ASectionOutsideTheFileEmptiesNothing)
{
    DataSetNamesProfile p;
    p.strings = &kTexts;
    p.sectionOutsideText = 416;
    test::ScriptedAsker asker;
    ProgressHost host;
    Target t;
    // Offset 5000 lies far behind the end of this short file. The import has to fail before it
    // clears the target, or the user's list would be lost.
    EXPECT_FALSE(importDataSetNames(zpdWithFlag(0, 5000), false, DataSetNames::Destinations, false, p, t, asker,
                                    host, "x.zpd"));
    EXPECT_EQ(t.cleared, 0);
    EXPECT_EQ(asker.texts, std::vector<std::string>{"format\rx.zpd"});
    EXPECT_TRUE(isZpfPath("A.ZPF"));
    EXPECT_FALSE(isZpfPath("a.zpd"));
}

TEST(Collation, WindowsBytesCompareInCzechOrderWithoutCase)
{
    // "č" is 0xE8 and "Č" 0xC8 in Windows-1250; "ch" follows "h"
    EXPECT_LT(czechCompare1250("cz", "\xE8" "a"), 0);
    EXPECT_EQ(czechCompare1250("\xC8" "ESKO", "\xE8" "esko"), 0);
    EXPECT_LT(czechCompare1250("hora", "Chrast"), 0);
    EXPECT_GT(czechCompare1250("b", "A"), 0);
}
