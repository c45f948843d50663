/*
 * Pins down how a named list record turns into device bytes and into text rows, and how both are
 * read back. Round-trip tests pass a record through two small helpers, which write and read it
 * with the same shared code table, while the damage and text tests feed hand-made input straight
 * to the reader or parser. Several expected values show a spelling coming back that differs from
 * the one that went in.
 */
#include "dbmanager/core/namedlist.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {

const DeviceCodeTable& table()
{
    static const DeviceCodeTable t = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);
    return t;
}

std::string written(const TNamedListRecord& rec, bool v16c = false)
{
    ByteWriter w;
    writeNamedListRecord(w, rec, table(), v16c);
    return std::string(w.data().begin(), w.data().end());
}

// The record must be used up to its last byte, or the next one in a section would be read from the
// wrong place. EXPECT is used because gtest's ASSERT macros need a void function.
TNamedListRecord readBack(const std::string& bytes, bool hexW = false)
{
    ByteReader r(bytes);
    TNamedListRecord rec;
    EXPECT_EQ(readNamedListRecord(r, rec, table(), hexW), RecordRead::Record);
    EXPECT_EQ(r.pos(), bytes.size());
    return rec;
}

} // namespace

TEST(NamedListEncoding, EscapesAndCodeTable)
{
    struct Case {
        std::string text;
        std::string bytes;
    };
    // After "$" the value ends at the first character that is not a hex digit: "$4z" gives 4 and
    // "$z4" gives 0, each as one byte. "$$" stands for a plain "$". The one-byte strings carry an
    // explicit length so that a zero byte counts.
    const Case cases[] = {
        {"A$41$$B", "AA$B"},
        {"\xEC", "\x88"},
        {"\xC6", "\x40"},
        {"$4z", std::string("\x04", 1)},
        {"$z4", std::string("\x00", 1)},
        {"x$", "x$"}, // a trailing "$" is the character, never a zero byte
        {"x$7", "x\x07"},
        {"$FF$ff", "\xFF\xFF"},
        {"A$42", "AB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeDeviceText(table(), c.text), c.bytes) << c.text;
}

TEST(NamedListEncoding, CommandLinePreparation)
{
    struct Case {
        std::string in;
        bool v16c;
        std::string out;
    };
    // With v16c a "v" line becomes exactly 17 characters, the "v" and 16 more: "vTEXT" gets 12
    // blanks, and the 21-character line loses its last 4. Blanks and control characters in front
    // are dropped, but the "z" line keeps its two trailing blanks while "h1" loses its own.
    const Case cases[] = {
        {"  vTEXT", true, "vTEXT            "},
        {"\t\x01 zA x  ", false, "zA x  "},
        {"h1 \t", false, "h1"},
        {"   ", false, ""},
        {"", false, ""},
        {"v12345678901234567890", true, "v1234567890123456"},
        {"v12345678901234567890", false, "v12345678901234567890"},
        {"vTEXT", false, "vTEXT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prepareCommandLine(c.in, c.v16c), c.out) << c.in;
}

// The word after the number counts the bytes that follow it. For "N" with V16c that is 3 for 0x80,
// N and CR, 18 for the padded "v" line and 3 for "h1": 24, or 0x18, in a record of 28 bytes. The
// first literal is split after \x80 because A, B and C would be read as further hex digits.
TEST(NamedListRecord, ExactBytes)
{
    // Three-letter name, no commands: 9 bytes.
    EXPECT_EQ(written({300, "ABC", {}}), std::string("\x2C\x01\x05\x00\x80" "ABC\r", 9));

    // The memo example: blank blank vTEXT, an empty line, h1 blank, with V16c.
    EXPECT_EQ(written({1, "N", {"  vTEXT", "", "h1 "}}, true),
              std::string("\x01\x00\x18\x00\x80N\rvTEXT            \rh1\r", 28));

    // A national character goes through the table; a line ending in "$" keeps it and its CR.
    EXPECT_EQ(written({2, "\xE8", {"abc$"}}), std::string("\x02\x00\x08\x00\x80\x87\rabc$\r", 12));
}

TEST(NamedListRecord, ReadBackRules)
{
    // "$" in a name comes back as the escape of 0x24.
    EXPECT_EQ(readBack(written({1, "A$$B", {}})).name, "A$24B");
    // An escaped byte the table cannot show survives a round trip in a command line.
    EXPECT_EQ(readBack(written({1, "X", {"zA$b0@", "x$05"}})).commands,
              (std::vector<std::string>{"zA$b0$40", "x$05"}));
    // ... and becomes "@" in the name line.
    EXPECT_EQ(readBack(written({1, "X$b0", {}})).name, "X@");
    // Device codes of national characters come back as the first character that has them.
    EXPECT_EQ(readBack(written({1, "\xE5", {"z\xBE"}})).name, "\xBE");
    EXPECT_EQ(readBack(written({1, "\xE5", {"z\xBE"}})).commands[0], "z\xBE");
    // The first character of a command line is taken unchanged.
    EXPECT_EQ(readBack(written({1, "X", {"\xE8x"}})).commands[0], "\x87x");
    // Longer names are cut to 12 characters, an escape counting as three.
    EXPECT_EQ(readBack(written({1, "ABCDEFGHIJ$$", {}})).name, "ABCDEFGHIJ$2");
}

TEST(NamedListRecord, HexWOption)
{
    // Both lines end up as the same bytes, h W A, so the reader cannot tell which spelling was
    // used; its flag alone decides.
    const std::string bytes = written({1, "X", {"hW$41", "hWA"}});
    EXPECT_EQ(readBack(bytes, true).commands, (std::vector<std::string>{"hW$41", "hW$41"}));
    EXPECT_EQ(readBack(bytes, false).commands, (std::vector<std::string>{"hWA", "hWA"}));
}

TEST(NamedListRecord, RoundTrip)
{
    const std::vector<TNamedListRecord> recs = {
        {0, "", {}},
        {9999, "\x8A\xE8\xF8\xBE\xFD\xE1\xED\xE9", {"zA1", "v\xE8text", "hW$7f"}},
        {42, "NORTH", {"c1", "c2", "c3"}},
    };
    ByteWriter w;
    for (const auto& r : recs)
        writeNamedListRecord(w, r, table(), false);
    // The end word stands where the next record's number would, which is how the reader knows to
    // return End.
    w.u16le(kSectionEndWord);
    ByteReader in(w.data());
    for (const auto& r : recs) {
        TNamedListRecord got;
        ASSERT_EQ(readNamedListRecord(in, got, table(), true), RecordRead::Record);
        EXPECT_EQ(got.number, r.number);
        EXPECT_EQ(got.name, r.name);
        EXPECT_EQ(got.commands.size(), r.commands.size());
    }
    TNamedListRecord end;
    EXPECT_EQ(readNamedListRecord(in, end, table(), false), RecordRead::End);
}

TEST(NamedListRecord, DamagedRecordsStopWithinBounds)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    // "line without CR" has its CR just past the four counted bytes, so the search must respect
    // the record length and not only the buffer.
    const Case cases[] = {
        {"no number word", std::string("\x01", 1)},
        {"no length word", std::string("\x01\x00\x05", 3)},
        {"length beyond the buffer", std::string("\x01\x00\x50\x00\x80X\r", 7)},
        {"line without CR", std::string("\x01\x00\x04\x00\x80XYZ\r", 9)},
        {"command line without CR", std::string("\x01\x00\x05\x00\x80X\rab", 9)},
    };
    for (const Case& c : cases) {
        ByteReader r(c.bytes);
        TNamedListRecord rec;
        EXPECT_EQ(readNamedListRecord(r, rec, table(), false), RecordRead::Damaged) << c.what;
        EXPECT_LE(r.pos(), c.bytes.size());
    }
}

TEST(NamedListText, Export)
{
    std::string out;
    appendNamedListText(out, {12, "NORTH", {}}, TextVariant::WithCommands);
    appendNamedListText(out, {7, "SOUTH", {"c1", "c2"}}, TextVariant::WithCommands);
    appendNamedListText(out, {7, "SOUTH", {"c1", "c2"}}, TextVariant::Plain);
    EXPECT_EQ(out, "12\tNORTH\r\n7\tSOUTH\tc1\r\n\t\tc2\r\n7\tSOUTH\r\n");
}

TEST(NamedListText, ImportLines)
{
    using K = ImportLine::Kind;
    struct Case {
        std::string line;
        TextVariant variant;
        int max;
        K kind;
        int number;
        std::string name;
        std::string command;
    };
    const auto W = TextVariant::WithCommands;
    const auto P = TextVariant::Plain;
    // With WithCommands the number ends at the first blank, so " 12" is an empty number and counts
    // as 0. In Plain the blank also parts number and name, and an empty number is an error. Names
    // lose trailing blanks and are cut to 12 characters.
    const Case cases[] = {
        {"12 abc\tNORTH\tc1", W, 999, K::Record, 12, "NORTH", "c1"},
        {"12abc\tNORTH", W, 999, K::NumberError, 0, "", ""},
        {" 12\tNORTH", W, 999, K::Record, 0, "NORTH", ""},
        {"1000\tX", W, 999, K::NumberError, 0, "", ""},
        {"1000\tX", W, 9999, K::Record, 1000, "X", ""},
        {" 12\tNORTH", P, 9999, K::NumberError, 0, "", ""},
        {"12 NORTH", P, 9999, K::Record, 12, "NORTH", ""},
        {"12 NORTH", W, 9999, K::Record, 12, "", ""},
        {"12\tNORTH\tjunk", P, 9999, K::Record, 12, "NORTH", ""},
        {"5\tABCDEFGHIJKLMNOP\tcmd", W, 999, K::Record, 5, "ABCDEFGHIJKL", "cmd"},
        {"5\t  AB  \tcmd\tmore", W, 999, K::Record, 5, "  AB", "cmd"},
        {"5", W, 999, K::Record, 5, "", ""},
        {"99999999999999999999\tX", W, 9999, K::NumberError, 0, "", ""},
        {";comment", W, 999, K::Skip, 0, "", ""},
        {"", W, 999, K::Skip, 0, "", ""},
        {"\t\tc2", W, 999, K::Command, 0, "", "c2"},
        {"\t\tc2\tx", W, 999, K::Command, 0, "", "c2"},
        {"\t\t", W, 999, K::Skip, 0, "", ""},
        {"\tx", W, 999, K::Skip, 0, "", ""},
        {"\t\tc2", P, 999, K::Skip, 0, "", ""},
    };
    for (const Case& c : cases) {
        const ImportLine l = parseImportLine(c.line, c.variant, c.max);
        EXPECT_EQ(l.kind, c.kind) << c.line;
        if (l.kind == K::Record) {
            EXPECT_EQ(l.number, c.number) << c.line;
            EXPECT_EQ(l.name, c.name) << c.line;
        }
        EXPECT_EQ(l.command, c.command) << c.line;
    }
}

TEST(NamedListText, LineEndsReadAlike)
{
    // Each text holds four lines, the third empty. A line end after "c" must not produce a fifth,
    // and CR LF counts as one end.
    for (const std::string text : {"a\r\nb\r\n\r\nc", "a\nb\n\nc\n", "a\rb\r\rc\r"}) {
        TextLineReader r(text);
        std::vector<std::string> lines;
        std::string l;
        while (r.next(l))
            lines.push_back(l);
        EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"})) << text;
        EXPECT_EQ(r.row(), 4);
        EXPECT_EQ(r.pos(), text.size());
    }
}
