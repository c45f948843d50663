// The outer-family image reader fed damaged and random bytes: a message or a quiet end, never a crash (this
// program runs again under AddressSanitizer).
#include "common/core/outerimage.h"

#include "support/scriptedasker.h"

#include <gtest/gtest.h>

#include <random>

using namespace kezo;

namespace {

OuterImageProfile testProfile()
{
    // Static because the profile keeps a pointer to the table, which must outlive this call and
    // the profiles returned from it.
    static const StringTable texts{{415, "end"}, {416, "format"}, {417, "sum"}, {418, "type"}, {419, "file $"},
                                   {428, "code"}, {446, "lines"}, {447, "dest"}, {448, "stops"}, {449, "upto $"},
                                   {451, "strings"}, {454, "fonts"}, {433, "mem"}, {435, "table"}, {436, "empty"}};
    OuterImageProfile p;
    p.strings = &texts;
    p.title = "T";
    p.version = "1";
    return p;
}

// Builds the intact image that the damaged ones start from, as raw bytes or as hex text.
// SampleReadsBackWhole compares against several of the values set here, so change both together.
std::string sampleImage(bool binary, const OuterImageProfile& profile)
{
    OuterPanelContent c;
    Glyph g;
    g.reset(2, 9);
    c.Fonts.setGlyph(1, 70, g);
    c.LINKY.insert("0001", "a\r");
    c.CILE.insert("0002", "b\r");
    c.ZASTAVKY.insert("0003", "c\r");
    c.CodeTable.Name = "k";
    c.FormatStrings.Name = "f";
    c.FormatStrings.Strings[2] = "xy";
    c.Config.set(OuterCommand::zA, true);
    c.Config.set(OuterCommand::zD, true);
    c.DatabaseAFC.Rows[0] = {1, 2, 3};
    c.DatabaseAFD.Rows[0] = {1, 2, 3};
    const OuterImageLayout l = layoutOuterImage(c, profile, {});
    if (binary) {
        const auto b = outerImageBin(l);
        return std::string(b.begin(), b.end());
    }
    return outerImageHex(l);
}

// Reads the same bytes once per section kind and checks no result: coming back at all is the test.
// The target lives across the passes, so a later kind meets whatever the earlier ones stored.
void readAll(const std::string& bytes, bool binary, const OuterImageProfile& profile)
{
    OuterPanelContent target;
    test::ScriptedAsker asker;
    ProgressHost host;
    StandardOuterImportEditors editors(target, profile, asker, host);
    for (int kind = 0; kind < kOuterSectionKinds; ++kind) {
        OuterImageReader reader(target, editors, host, asker, profile);
        PanelCodeTable ct;
        PanelFormatStrings fs;
        TAutoformatTable afc, afd;
        // The reader gets addresses of this pass's locals, so it must not be used after the pass;
        // the next kind starts with a new reader and empty tables.
        reader.dialogCodeTable = &ct;
        reader.dialogFormatStrings = &fs;
        reader.dialogAfc = &afc;
        reader.dialogAfd = &afd;
        reader.readImage(bytes, "f", OuterSection(kind), kind % 2 == 0, binary);
    }
}

} // namespace

TEST(OuterImageFuzz, RandomAndMutatedImages)
{
    const OuterImageProfile profile = testProfile();
    // The fixed seed makes a failing round repeatable. One generator feeds every choice, so an
    // added or dropped draw changes all later rounds.
    std::mt19937 rng(1234);
    for (bool binary : {true, false}) {
        const std::string sample = sampleImage(binary, profile);
        readAll(sample, binary, profile);
        for (int round = 0; round < 150; ++round) {
            std::string s = sample;
            const int changes = 1 + int(rng() % 8);
            for (int i = 0; i < changes; ++i) {
                const size_t at = rng() % s.size();
                // Binary images take any byte value. Hex text gets one of 20 characters that
                // mostly belong in it, with X as one that is no hex digit.
                if (binary)
                    s[at] = char(rng());
                else
                    s[at] = "0123456789ABCDEF:\r\nX"[rng() % 20];
            }
            // About one round in four also cuts the image, to a length between 0 and one byte less
            // than the whole.
            if (rng() % 4 == 0)
                s.resize(rng() % s.size());
            readAll(s, binary, profile);
        }
        for (int round = 0; round < 100; ++round) {
            // Pure noise of 0 to 399 bytes, fed to the hex reader as well as the binary one.
            std::string s(rng() % 400, '\0');
            for (char& c : s)
                c = char(rng());
            // Only the first byte is steered, to U, V or W. An empty string is left alone because
            // it has no first byte to overwrite.
            if (!s.empty())
                s[0] = "UVW"[rng() % 3];
            readAll(s, binary, profile);
        }
    }
}

// Shows that the starting image is valid, so the mutation rounds really begin from a readable one.
// An intact image read into an empty target must raise no message.
TEST(OuterImageFuzz, SampleReadsBackWhole)
{
    const OuterImageProfile profile = testProfile();
    for (bool binary : {true, false}) {
        OuterPanelContent target;
        test::ScriptedAsker asker;
        ProgressHost host;
        StandardOuterImportEditors editors(target, profile, asker, host);
        OuterImageReader reader(target, editors, host, asker, profile);
        EXPECT_TRUE(reader.readImage(sampleImage(binary, profile), "f", OuterSection::All, false, binary));
        EXPECT_FALSE(reader.damaged());
        EXPECT_TRUE(asker.texts.empty());
        EXPECT_EQ(target.ZASTAVKY.count(), 1);
        EXPECT_EQ(target.FormatStrings.Strings[2], "xy");
        EXPECT_EQ(target.CodeTable.Name, "k");
        EXPECT_EQ(target.DatabaseAFD.Rows[0], (AutoformatRow{1, 2, 3}));
        EXPECT_EQ(target.Fonts.glyph(1, 70).width(), 2);
    }
}
