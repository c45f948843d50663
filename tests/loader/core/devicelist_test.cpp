/*
 * Checks the device list from text to rows and back, the editor that changes those rows, and the
 * conversion of typed IBIS text. The list is stored as Windows-1250 lines with fields separated by
 * '|', and a flag selects the edition whose lines begin with an address. Loading prefers the
 * user's copy over the program folder's copy. Loading without a readable file, as well as emptying
 * the editor, leaves one blank row rather than none.
 */
#include "loader/core/devicelist.h"

#include "common/core/codepage.h"
#include "support/testutil.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo::loader;

namespace {
// Goes through UTF-8 explicitly, because the expected texts contain Czech letters.
bool same(const DeviceListEntry& e, const char* address, const char* type, const char* spec)
{
    return e.address == QString::fromUtf8(address) && e.type == QString::fromUtf8(type)
        && e.spec == QString::fromUtf8(spec);
}
} // namespace

TEST(DeviceList, ReadsBothEditions)
{
    const struct {
        const char* line;
        // When set, the first field is the address. Otherwise leading separators are skipped and
        // the address stays empty. In both editions the specification keeps any further '|', as in
        // "a|b".
        bool zeb;
        const char* address;
        const char* type;
        const char* spec;
    } cases[] = {
        {"KZ 210|čelní panel", false, "", "KZ 210", "čelní panel"},
        {"|KZ 210|boční", false, "", "KZ 210", "boční"},
        {"||KZ 110|a|b", false, "", "KZ 110", "a|b"},
        {"bez oddělovače", false, "", "", "bez oddělovače"},
        {"KZ 100|", false, "", "KZ 100", ""},
        {"3|KZ 210F|přední", true, "3", "KZ 210F", "přední"},
        {"A|jen specifikace", true, "A", "", "jen specifikace"},
        {"B|KZ 1|x|y", true, "B", "KZ 1", "x|y"},
    };
    for (const auto& c : cases) {
        const std::string bytes = kezo::utf8ToCp1250(c.line) + "\r\n";
        const auto rows = parseDeviceList(bytes, c.zeb);
        ASSERT_EQ(rows.size(), 1u) << c.line;
        EXPECT_TRUE(same(rows[0], c.address, c.type, c.spec)) << c.line;
    }
    // Lone LF and CR end lines too.
    EXPECT_EQ(parseDeviceList("a|1\nb|2\rc|3", false).size(), 3u);
}

TEST(DeviceList, FileRoundTripInWindows1250WithCrLf)
{
    QTemporaryDir dir;
    // The "user" folder does not exist yet, so saveDeviceList() has to create it.
    const QString user = dir.filePath(QStringLiteral("user/Zarizeni_cz.txt"));
    const QString program = dir.filePath(QStringLiteral("Zarizeni_cz.txt"));
    const std::vector<DeviceListEntry> rows = {{"", "KZ 210", "čelní panel"}, {"", "KZ 100", "palubní počítač"}};
    std::string error;

    // The user has no copy yet: the program folder's copy is read.
    ASSERT_TRUE(kezo::test::writeFile(program, formatDeviceList(rows, false)));
    std::vector<DeviceListEntry> read;
    ASSERT_TRUE(loadDeviceList(user, program, false, read, error)) << error;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(same(read[1], "", "KZ 100", "palubní počítač"));

    ASSERT_TRUE(saveDeviceList(user, rows, false, error)) << error;
    // The literals are split after \xE8 because the 'e' that follows is a hexadecimal digit and
    // would be taken into the escape.
    EXPECT_EQ(kezo::test::readFile(user), "KZ 210|\xE8" "eln\xED panel\r\nKZ 100|palubn\xED po\xE8\xEDta\xE8\r\n");
    ASSERT_TRUE(saveDeviceList(user, {{"3", "KZ 210", "x"}}, true, error));
    EXPECT_EQ(kezo::test::readFile(user), "3|KZ 210|x\r\n");
    // Both copies exist now and the user's wins: one row comes back, not the program copy's two.
    ASSERT_TRUE(loadDeviceList(user, program, true, read, error));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(same(read[0], "3", "KZ 210", "x"));

    // Neither copy (a first start): an empty list, no message.
    read.clear();
    error.clear();
    EXPECT_TRUE(loadDeviceList(dir.filePath("none/a.txt"), dir.filePath("none/b.txt"), false, read, error));
    EXPECT_EQ(error, "");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(same(read[0], "", "", ""));

    // A copy that cannot be read: a message with its path, one empty row.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder/Zarizeni_cz.txt")));
    read.clear();
    EXPECT_FALSE(loadDeviceList(dir.filePath("folder/Zarizeni_cz.txt"), QString(), false, read, error));
    EXPECT_NE(error.find("folder/Zarizeni_cz.txt"), std::string::npos);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(same(read[0], "", "", ""));
}

// add() returns the index of the row to edit: the last row if it is still blank, otherwise a new
// one. remove() keeps at least one row.
TEST(DeviceList, EditorAddsAndRemovesRows)
{
    DeviceListEditor ed;
    ASSERT_EQ(ed.rows().size(), 1u);
    // The empty last row is filled instead of appending one.
    EXPECT_EQ(ed.add(), 0);
    EXPECT_TRUE(ed.changed());
    ed.rows()[0].type = "KZ 210";
    EXPECT_EQ(ed.add(), 1);
    ed.rows()[1].type = "KZ 110";
    EXPECT_EQ(ed.add(), 2);
    ed.rows()[2].spec = "x";
    ed.remove(0);
    ASSERT_EQ(ed.rows().size(), 2u);
    EXPECT_EQ(ed.rows()[0].type, "KZ 110");
    ed.remove(1);
    ed.remove(0); // the only data row is emptied, not removed
    ASSERT_EQ(ed.rows().size(), 1u);
    EXPECT_TRUE(same(ed.rows()[0], "", "", ""));
}

// [LF] in either case becomes a line feed and #$ takes two hexadecimal digits. Values from 0x80 up
// become 0x0E and the low seven bits, so 8A gives 0x0E 0x0A. One bad escape leaves the whole text
// as typed, including a valid #$41 later in it.
TEST(TypedIbis, LineFeedsAndHexEscapes)
{
    const struct {
        const char* typed;
        std::string text;
        bool bad;
    } cases[] = {
        {"l123", "l123", false},
        {"zA[LF]x[lf]", "zA\nx\n", false},
        {"#$8A[LF]", std::string("\x0E\x0A\x0A", 3), false},
        {"a#$41b", "aAb", false},
        {"#$ff", std::string("\x0E\x7F", 2), false},
        {"x#$4", "x#$4", true},
        {"x#$G1#$41", "x#$G1#$41", true},
        {"#$", "#$", true},
    };
    for (const auto& c : cases) {
        const TypedIbis t = convertTypedIbis(c.typed);
        EXPECT_EQ(t.text, c.text) << c.typed;
        EXPECT_EQ(t.badFormat, c.bad) << c.typed;
    }
}
