/*
 * Checks the font writers and readers against bytes put together by hand, and by round trip where
 * a set is too large for that. Font files come first: glyph records are joined to literal headers,
 * compared with the writer's output, then read back whole, cut short, altered or replaced by
 * noise. Image tests wrap a font section in a HandImage, which yields the same bytes as binary or
 * Intel HEX, and read it through a header profile. Readers fill a set owned by the caller, so what
 * a test leaves in that set before the call is part of the check.
 */
#include "common/core/fontfile.h"
#include "common/core/intelhex.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

using namespace kezo;
using Bytes = std::vector<uint8_t>;

namespace {

// A glyph of `width` columns and `height` rows whose column bytes count 1, 2, 3 ... from `seed`.
Glyph makeGlyph(int width, int height, uint8_t seed = 1)
{
    // Rows fill a byte from bit 7 down, so the last byte of a column is masked. With an effective
    // height of 12, the second byte has 4 rows left: 0xFF00 >> 4 is 0xFF0, and its low byte 0xF0
    // clears the four unused bits. A full byte gets the mask 0xFF.
    Glyph g;
    g.reset(width, height);
    const int b = g.bytesPerColumn();
    for (int i = 0; i < g.columnBytes(); ++i) {
        // Bits below the last row stay 0, as the editor packs them.
        const int rowsInByte = std::min(8, g.effectiveHeight() - (i % b) * 8);
        // Column data starts at index 2, behind the two header bytes of the record.
        g.record()[size_t(2 + i)] = uint8_t((seed + i) & (0xFF00 >> rowsInByte));
    }
    return g;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes body(const Glyph& g)
{
    // Cuts the record to what a file carries: two header bytes, then the column bytes in use. A
    // glyph of 5 columns and 7 rows gives 2 + 5 = 7 bytes.
    Bytes b(g.record().begin(), g.record().begin() + 2 + g.columnBytes());
    return b;
}

// XOR with a constant keeps all 256 entries distinct and different from their own code, so a
// shifted or identity table cannot pass for this one. Code 65 (0x41) maps to 0x1B. Codes 32, 132
// and 133 have nonzero entries, which lets tests tell a key that was read from one left at 0.
CodeMap sampleKeys()
{
    CodeMap k{};
    for (int c = 0; c < 256; ++c)
        k[size_t(c)] = uint8_t(c ^ 0x5A);
    return k;
}

Bytes keyBytes(const CodeMap& k)
{
    // The table in a file has no codes in it; a key's position in the forEachKeyCode order is what
    // ties it to its code. The layout test counts 159 of them.
    Bytes b;
    forEachKeyCode([&](int c) { b.push_back(k[size_t(c)]); });
    return b;
}

// The two rng() calls are arguments of one call, so their order is up to the compiler. Compare
// results with the returned set, not with fixed bytes. Widths run from 1 to 56; at 28 rows a
// column takes 4 bytes, so the widest glyph has 224 column bytes and its count still fits in one
// byte.
FontSet fullSet(int height, unsigned seed)
{
    std::mt19937 rng(seed);
    FontSet s;
    for (int f = 0; f < kFontCount; ++f)
        for (int c = 32; c <= 255; ++c)
            s[size_t(f)][size_t(c)] = makeGlyph(1 + int(rng() % 56), height, uint8_t(rng()));
    return s;
}

} // namespace

TEST(FontFileFormat, LayoutAExactBytes)
{
    FontSet s;
    const Glyph a = makeGlyph(5, 7, 0x10), b = makeGlyph(5, 7, 0x20);
    s[3][65] = a;
    s[3][66] = b;
    const CodeMap keys = sampleKeys();
    // A block opens with 0xE0 plus the font number and a big-endian length, which counts what
    // follows it: two records of 1 + 7 bytes and the end record FF 00, so 18 or 0x12. The second
    // FF 00 introduces the key table.
    const Bytes expected = cat({{0xE3, 0x00, 0x12, 0x41}, body(a), {0x42}, body(b), {0xFF, 0x00, 0xFF, 0x00}, keyBytes(keys)});
    EXPECT_EQ(fontFileBytes(s, keys, FontLayout::PerFont), expected);
    EXPECT_EQ(expected.size(), 3u + 16 + 2 + 2 + 159);

    // Here each record names its own font after the code, so there is no block header, length or
    // end record, and the plain file carries no key table.
    const Bytes expectedB = cat({{0x41, 0xE3}, body(a), {0x42, 0xE3}, body(b)});
    EXPECT_EQ(fontFileBytes(s, keys, FontLayout::PerGlyph), expectedB);

    // The image section adds the end byte; layout B gets FF 00 and the key table there as well.
    EXPECT_EQ(fontSectionBytes(s, keys, FontLayout::PerFont), cat({expected, {0xFF}}));
    EXPECT_EQ(fontSectionBytes(s, keys, FontLayout::PerGlyph), cat({expectedB, {0xFF, 0x00}, keyBytes(keys), {0xFF}}));
}

TEST(FontFileFormat, LayoutAEdgeCases)
{
    const CodeMap keys = sampleKeys();
    {   // One 5-column, 8-row glyph: L = 10.
        FontSet s;
        const Glyph g = makeGlyph(5, 8, 0x81);
        s[0][65] = g;
        EXPECT_EQ(fontFileBytes(s, keys, FontLayout::PerFont),
                  cat({{0xE0, 0x00, 0x0A, 0x41}, body(g), {0xFF, 0x00, 0xFF, 0x00}, keyBytes(keys)}));
    }
    {   // A block whose last glyph is 255 has no end record; the next block follows directly.
        // Code 255 is the same byte that opens an end record, so a block closing with that glyph
        // needs none. Its length is 1 + 4 = 5, while the block of code 40 still counts its end
        // record: 1 + 3 + 2 = 6.
        FontSet s;
        const Glyph g = makeGlyph(2, 7), h = makeGlyph(1, 7);
        s[1][255] = g;
        s[2][40] = h;
        EXPECT_EQ(fontFileBytes(s, keys, FontLayout::PerFont),
                  cat({{0xE1, 0x00, 0x05, 0xFF}, body(g), {0xE2, 0x00, 0x06, 40}, body(h), {0xFF, 0x00, 0xFF, 0x00},
                       keyBytes(keys)}));
        // Reading back shows that the second block is found although no end record closes the
        // first.
        FontSet back;
        ASSERT_TRUE(readFontBytes(fontFileBytes(s, keys, FontLayout::PerFont), back, {}).ok());
        EXPECT_EQ(back, s);
    }
    {   // 12 rows take two bytes a column; code 200 only travels in layout B.
        FontSet s;
        s[0][65] = makeGlyph(3, 12);
        // Index 4 follows the font byte, two length bytes and the code, so it is the record's
        // count of column bytes: 3 columns of 2 bytes make 6.
        EXPECT_EQ(fontFileBytes(s, keys, FontLayout::PerFont)[4], 6);
        s[0][65].clear();
        s[0][200] = makeGlyph(3, 7);
        // With no glyph that layout A can carry, the writer gives nothing at all, not even the key
        // table.
        EXPECT_TRUE(fontFileBytes(s, keys, FontLayout::PerFont).empty());
        // Code, font byte and two header bytes make 4, followed by 3 columns of one byte.
        EXPECT_EQ(fontFileBytes(s, keys, FontLayout::PerGlyph).size(), 4u + 3);
    }
}

TEST(FontFileFormat, EmptySetWritesAndReadsZeroBytes)
{
    // An empty set yields zero bytes in both layouts, although keys are passed in.
    const FontSet empty;
    for (FontLayout l : {FontLayout::PerFont, FontLayout::PerGlyph})
        EXPECT_TRUE(fontFileBytes(empty, sampleKeys(), l).empty());
    // The set starts with a glyph to show that reading zero bytes succeeds and leaves the set as
    // it was, instead of clearing it.
    FontSet s;
    s[0][65] = makeGlyph(2, 7);
    CodeMap keys = sampleKeys();
    const FontReadResult r = readFontBytes({}, s, {.keys = &keys});
    EXPECT_EQ(r.status, FontReadStatus::Ok);
    EXPECT_EQ(r.glyphs, 0);
    EXPECT_EQ(s[0][65], makeGlyph(2, 7));
}

// The parameter is the glyph height and the layout; the test also uses the height as seed, so each
// height has its own set.
class FontRoundTrip : public ::testing::TestWithParam<std::tuple<int, FontLayout>> {};

TEST_P(FontRoundTrip, FullSetsComeBack)
{
    const auto [height, layout] = GetParam();
    const FontSet s = fullSet(height, unsigned(height));
    const CodeMap keys = sampleKeys();
    const Bytes bytes = fontFileBytes(s, keys, layout);
    FontSet back;
    CodeMap backKeys{};
    const FontReadResult r = readFontBytes(bytes, back, {.keys = &backKeys});
    ASSERT_EQ(r.status, FontReadStatus::Ok);
    // Not all of the set survives a file. Codes that isGlyphCode rejects are lost in both layouts,
    // and layout B loses 255 as well, so these are cleared from a copy before comparing.
    FontSet expected = s;
    CodeMap expectedKeys{};
    for (Font& f : expected)
        for (int c = 0; c < 256; ++c)
            if (!isGlyphCode(c) || (layout == FontLayout::PerGlyph && c == 255))
                f[size_t(c)].clear();
    // Layout B files hold no key table, so for them the keys read back must stay all 0.
    if (layout == FontLayout::PerFont)
        forEachKeyCode([&](int c) { expectedKeys[size_t(c)] = keys[size_t(c)]; });
    EXPECT_EQ(back, expected);
    EXPECT_EQ(backKeys, expectedKeys);
    // layout B carries the control codes 176-239 of such a set; the reader skips them and names them
    std::vector<int> skipped;
    // The layout test sits in the loop condition, so for layout A the expected list stays empty.
    // For layout B each code is expected once, in ascending order, although every font of the set
    // holds it.
    for (int c = 176; c <= 239 && layout == FontLayout::PerGlyph; ++c)
        skipped.push_back(c);
    EXPECT_EQ(r.skippedCodes, skipped);
}

// Two heights and two layouts give four runs: 8 rows fill one byte per column exactly, 28 rows
// leave the last of four bytes half used.
INSTANTIATE_TEST_SUITE_P(Heights, FontRoundTrip,
                         ::testing::Combine(::testing::Values(8, 28), ::testing::Values(FontLayout::PerFont, FontLayout::PerGlyph)));

TEST(FontFileFormat, ReadingRules)
{
    const CodeMap keys = sampleKeys();
    FontSet s;
    s[0][65] = makeGlyph(4, 7);
    const Bytes a = fontFileBytes(s, keys, FontLayout::PerFont);

    {   // A key table cut after 100 bytes sets codes 33-132 only.
        // The file ends with 159 key bytes, so dropping 59 leaves 100, one for each code from 33
        // to 132. A short table still counts as Ok, and the codes beyond it keep their 0.
        Bytes cut(a.begin(), a.end() - 59);
        CodeMap k{};
        FontSet out;
        EXPECT_EQ(readFontBytes(cut, out, {.keys = &k}).status, FontReadStatus::Ok);
        EXPECT_EQ(k[132], keys[132]);
        EXPECT_EQ(k[133], 0);
        EXPECT_EQ(k[32], 0);
    }
    {   // The manager reads no key table; a byte other than 0 after the blocks ends the reading.
        CodeMap k{};
        FontSet out;
        Bytes other = a;
        // Offset 160 from the end is the byte just before the 159 keys, the 00 of the FF 00 that
        // introduces them. With 01 there no key is taken, while the glyph read before it stays.
        other[a.size() - 160] = 0x01;
        readFontBytes(other, out, {.keys = &k});
        EXPECT_EQ(k, CodeMap{});
        EXPECT_EQ(out, s);
    }
    {   // A record with N = 0 keeps the glyph there; glyphs the file does not name keep theirs.
        FontSet out;
        out[0][66] = makeGlyph(3, 7, 9);
        out[0][67] = makeGlyph(3, 7, 7);
        // The length 7 covers 42 00, then 41 01 07 80, then FF. A record with N = 0 consists of
        // the code and N alone, so 0x41 right after it must be taken as the next code. Only code
        // 65 counts as a glyph read.
        const Bytes file{0xE0, 0x00, 0x07, 0x42, 0x00, 0x41, 0x01, 0x07, 0x80, 0xFF};
        EXPECT_EQ(readFontBytes(file, out, {}).glyphs, 1);
        EXPECT_EQ(out[0][66], makeGlyph(3, 7, 9));
        EXPECT_EQ(out[0][67], makeGlyph(3, 7, 7));
        EXPECT_EQ(out[0][65].columnBytes(), 1);
    }
}

TEST(FontFileFormat, StopAndProgress)
{
    // Five glyphs in one font and one in another: six glyphs, but only two blocks, which makes the
    // progress counts of the two layouts differ.
    FontSet s;
    for (int c = 65; c < 70; ++c)
        s[2][c] = makeGlyph(2, 7);
    s[4][65] = makeGlyph(2, 7);
    for (FontLayout layout : {FontLayout::PerFont, FontLayout::PerGlyph}) {
        const Bytes file = fontFileBytes(s, {}, layout);
        int calls = 0;
        FontReadOptions o;
        o.progress = [&](uint64_t pos, uint64_t size) {
            EXPECT_LE(pos, size);
            ++calls;
        };
        FontSet out;
        EXPECT_EQ(readFontBytes(file, out, o).glyphs, 6);
        EXPECT_EQ(calls, layout == FontLayout::PerFont ? 3 : 6); // two blocks and the end byte, or every glyph
        int glyphs = 0;
        // The callback answers true on its second call. The result then counts two glyphs, so the
        // reader asks after storing a glyph and the one in hand is kept.
        o.stop = [&] { return ++glyphs == 2; };
        FontSet stopped;
        const FontReadResult r = readFontBytes(file, stopped, o);
        EXPECT_EQ(r.status, FontReadStatus::Stopped);
        EXPECT_EQ(r.glyphs, 2);
    }
}

// Damaged files: a clear status, what came before stays, nothing read outside the bytes (also run under
// AddressSanitizer).
TEST(FontFileFormatDamaged, CutAndLyingFiles)
{
    FontSet s;
    s[0][65] = makeGlyph(5, 7);
    s[0][66] = makeGlyph(5, 7);
    s[1][65] = makeGlyph(30, 28);
    const Bytes a = fontFileBytes(s, sampleKeys(), FontLayout::PerFont);
    const Bytes b = fontFileBytes(s, sampleKeys(), FontLayout::PerGlyph);

    // Every cut ends as Truncated or Ok, never beyond the bytes. One set serves every reading: a set is 1 MB.
    FontSet out;
    // The set is not cleared between cuts, so these loops judge the status alone. A cut that falls
    // between records or inside the key table may well be Ok.
    CodeMap k{};
    for (size_t n = 1; n < a.size(); ++n) {
        const FontReadResult r = readFontBytes(std::span(a.data(), n), out, {.keys = &k});
        EXPECT_TRUE(r.status == FontReadStatus::Ok || r.status == FontReadStatus::Truncated) << n;
    }
    {   // Glyph cut short: the glyph before stays.
        out.clear();
        // Three bytes of block header and the whole first record of 1 + 7 bytes, then four bytes
        // of the second: code, two header bytes and one of its five columns. The set was cleared
        // first because the cuts above had filled it.
        const FontReadResult r = readFontBytes(std::span(a.data(), 3 + 8 + 4), out, {});
        EXPECT_EQ(r.status, FontReadStatus::Truncated);
        EXPECT_EQ(out[0][65], s[0][65]);
        EXPECT_FALSE(out[0][66].defined());
    }
    for (size_t n = 1; n < b.size(); ++n) {
        const FontReadResult r = readFontBytes(std::span(b.data(), n), out, {});
        EXPECT_TRUE(r.status == FontReadStatus::Ok || r.status == FontReadStatus::Truncated) << n;
    }
    {   // Lying block lengths, short and long.
        // The true length is 18. Even with 0 or 1, too small for any glyph, the first glyph must
        // come through; 9 ends just after the second record's code, and 0xFFFF points far beyond
        // the file. What follows the first glyph is left open.
        for (uint16_t length : {0, 1, 9, 0xFFFF}) {
            Bytes lie = a;
            lie[1] = uint8_t(length >> 8);
            lie[2] = uint8_t(length);
            out.clear();
            readFontBytes(lie, out, {.keys = &k});
            EXPECT_EQ(out[0][65], s[0][65]) << length;
        }
    }
    {   // A layout-B font byte outside E0-EF ends the reading as damaged; glyphs before stay.
        Bytes bad = b;
        // The first record takes 4 + 5 = 9 bytes, indexes 0 to 8. Index 9 is the second record's
        // code, and index 10 its font byte.
        bad[4 + 5 + 1] = 0x13; // font byte of the second record
        const FontReadResult r = readFontBytes(bad, out, {});
        EXPECT_EQ(r.status, FontReadStatus::BadFontByte);
        EXPECT_EQ(r.glyphs, 1);
    }
    {   // Random bytes never crash.
        // The fixed seed makes each run use the same 2000 inputs of 0 to 599 bytes. No result is
        // checked; the reader only has to return.
        std::mt19937 rng(7);
        for (int i = 0; i < 2000; ++i) {
            Bytes junk(rng() % 600);
            for (auto& x : junk)
                x = uint8_t(rng());
            // Random data seldom starts like a layout A block, so every second input gets a first
            // byte from E0 to EF to reach that path.
            if (!junk.empty() && i % 2)
                junk[0] = uint8_t(0xE0 | (rng() & 15));
            readFontBytes(junk, out, {.keys = &k});
        }
    }
}

TEST(FontFileFormat, SaveAsksAboutCode255AndKeepsOldFiles)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("f.fnt").toStdString();
    ASSERT_TRUE(test::writeFile(QString::fromStdString(path), std::string("old")));
    FontSet s;
    // Two fonts hold code 255, yet a single question is expected. The third glyph is one that
    // layout B can carry.
    s[2][255] = makeGlyph(2, 7);
    s[5][255] = makeGlyph(2, 7);
    s[5][65] = makeGlyph(2, 7);
    const FontSaveTexts texts{"FW 1.x nedokáže používat znak s kódem 255.\rPřesto pokračovat?",
                              "Odepřen přístup k souboru $"};
    test::ScriptedAsker asker;
    asker.replies = {Reply::No};
    // The answer No must leave the old file untouched, so the question has to come before the file
    // is opened for writing.
    EXPECT_EQ(saveFontFile(path, s, {}, FontLayout::PerGlyph, asker, texts), FontSaveResult::Declined);
    EXPECT_EQ(test::readFile(QString::fromStdString(path)), "old");
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], texts.question255);

    // After Yes the file is written without the 255 glyphs: font 5 keeps code 65, and font 2
    // contributes nothing.
    asker.replies = {Reply::Yes};
    EXPECT_EQ(saveFontFile(path, s, {}, FontLayout::PerGlyph, asker, texts), FontSaveResult::Saved);
    EXPECT_EQ(asker.texts.size(), 2u);
    const Bytes written = test::readBytes(QString::fromStdString(path));
    EXPECT_EQ(written, cat({{65, 0xE5}, body(s[5][65])}));

    // Layout A carries 255 without a question.
    EXPECT_EQ(saveFontFile(path, s, {}, FontLayout::PerFont, asker, texts), FontSaveResult::Saved);
    EXPECT_EQ(asker.texts.size(), 2u);

    // The folder does not exist, so the file cannot be created. The failure is reported through
    // the same asker, with the path in place of "$".
    const std::string bad = dir.filePath("missing/f.fnt").toStdString();
    EXPECT_EQ(saveFontFile(bad, s, {}, FontLayout::PerFont, asker, texts), FontSaveResult::Failed);
    EXPECT_EQ(asker.texts.back(), "Odepřen přístup k souboru " + bad);

    FontSet back;
    EXPECT_EQ(readFontFile(bad, back, {}).status, FontReadStatus::CannotOpen);
    // The last successful save used layout A, so this file holds the 255 glyphs and the whole set
    // comes back.
    EXPECT_EQ(readFontFile(path, back, {}).status, FontReadStatus::Ok);
    EXPECT_EQ(back, s);
}

// --- image font sections ---

namespace {

// A sparse image, one map entry per address; a later put() overwrites earlier bytes. Gaps survive
// in hex() but not in bin(), so tests about missing addresses must use hex().
struct HandImage {
    std::map<uint32_t, uint8_t> bytes;
    void put(uint32_t at, const Bytes& b)
    {
        for (size_t i = 0; i < b.size(); ++i)
            bytes[at + uint32_t(i)] = b[i];
    }
    Bytes bin() const
    {
        // The size is the highest address plus one, so at least one byte must have been put. Gaps
        // read as 0xFF.
        Bytes out(bytes.rbegin()->first + 1, 0xFF);
        for (auto [a, v] : bytes)
            out[a] = v;
        return out;
    }
    // Contiguous runs as 16-byte records, with a leading extended-segment record of bank 0.
    Bytes hex(bool leadingSegment = false) const
    {
        std::string t;
        if (leadingSegment)
            t += ihex::formatRecord(ihex::ExtendedSegment, 0, Bytes{0, 0}) + "\r\n";
        auto it = bytes.begin();
        while (it != bytes.end()) {
            const uint32_t start = it->first;
            // A record closes after 16 bytes or at the first missing address, and the next one
            // starts at the next address present. Only the low 16 bits of the address are written,
            // so the image has to stay below 0x10000.
            Bytes rec;
            while (it != bytes.end() && it->first == start + rec.size() && rec.size() < 16)
                rec.push_back((it++)->second);
            t += ihex::formatRecord(ihex::Data, uint16_t(start), rec) + "\r\n";
        }
        t += std::string(ihex::kEndRecord) + "\r\n";
        return Bytes(t.begin(), t.end());
    }
};

// Header bytes 21 and 22 hold the section address, high byte first. The section is put last and
// would overwrite the header if fontAt lay inside it; 0x60 is beyond even the 80 bytes of type
// 'W'.
HandImage outerImage(uint8_t type, uint16_t fontAt, const Bytes& section)
{
    HandImage img;
    const int size = type == 'W' ? 80 : 64;
    Bytes header(size_t(size), 0);
    header[0] = type;
    header[21] = uint8_t(fontAt >> 8);
    header[22] = uint8_t(fontAt);
    img.put(0, header);
    img.put(fontAt, section);
    return img;
}

} // namespace

TEST(ImageFonts, OuterAndInnerHeaders)
{
    FontSet s;
    s[3][65] = makeGlyph(5, 20, 3);
    s[7][250] = makeGlyph(40, 28, 5);
    const Bytes sectionA = fontSectionBytes(s, sampleKeys(), FontLayout::PerFont);
    const Bytes sectionB = fontSectionBytes(s, sampleKeys(), FontLayout::PerGlyph);
    for (uint8_t type : {'U', 'V', 'W'})
        for (const Bytes* section : {&sectionA, &sectionB})
            for (bool binary : {false, true}) {
                // Three types, two layouts and two containers give 12 readings with the same
                // result. Unlike readFontBytes(), this reader replaces the set: the glyph put at
                // code 33 must be gone for the comparison to hold.
                const HandImage img = outerImage(type, 0x60, *section);
                FontSet out;
                out[0][33] = makeGlyph(1, 7); // emptied once the header checks out
                const ImageFontResult r =
                    readImageFonts(binary ? img.bin() : img.hex(), binary, outerImageFontProfile(), out);
                EXPECT_EQ(r.status, ImageFontStatus::Ok) << type;
                EXPECT_EQ(out, s) << type << binary;
            }

    // gKEZO1 headers: 0xAA keeps the font address in bytes 8-9, 0xAB in 9-10.
    for (uint8_t type : {0xAA, 0xAB}) {
        // The header is 64 bytes long and the section starts at 0x40, so no gap lies between them.
        HandImage img;
        Bytes header(64, 0);
        header[0] = type;
        header[type == 0xAA ? 8 : 9] = 0x00;
        header[type == 0xAA ? 9 : 10] = 0x40;
        img.put(0, header);
        img.put(0x40, sectionA);
        FontSet out;
        CodeMap keys{};
        EXPECT_EQ(readImageFonts(img.bin(), true, innerImageFontProfile(), out, {}, &keys).status, ImageFontStatus::Ok);
        EXPECT_EQ(out, s);
        EXPECT_EQ(keys[65], sampleKeys()[65]);
        // The type byte decides before anything else: the outer profile refuses the same image
        // that the inner one reads.
        EXPECT_EQ(readImageFonts(img.bin(), true, outerImageFontProfile(), out).status, ImageFontStatus::WrongType);
    }
}

TEST(ImageFonts, ExtendedAddressRecordsPlaceTheBytes)
{
    FontSet s;
    s[0][65] = makeGlyph(5, 7);
    const HandImage img = outerImage('W', 0x60, fontSectionBytes(s, {}, FontLayout::PerFont));
    FontSet out;
    // The extra record in front of the header selects bank 0, which moves nothing; the reader must
    // accept it and still find the header at address 0.
    EXPECT_EQ(readImageFonts(img.hex(true), false, outerImageFontProfile(), out).status, ImageFontStatus::Ok);
    EXPECT_EQ(out, s);
}

TEST(ImageFonts, DamagedImages)
{
    FontSet s;
    s[0][65] = makeGlyph(5, 7);
    s[0][66] = makeGlyph(5, 7);
    const Bytes sectionB = fontSectionBytes(s, {}, FontLayout::PerGlyph);
    FontSet out;
    {   // Wrong type, empty file, header gap.
        HandImage img = outerImage('X', 0x60, sectionB);
        EXPECT_EQ(readImageFonts(img.bin(), true, outerImageFontProfile(), out).status, ImageFontStatus::WrongType);
        EXPECT_EQ(readImageFonts({}, true, outerImageFontProfile(), out).status, ImageFontStatus::WrongType);
        img = outerImage('W', 0x60, sectionB);
        // Byte 40 lies inside the 80-byte header. The check uses HEX because bin() would fill the
        // hole with 0xFF.
        img.bytes.erase(40);
        EXPECT_EQ(readImageFonts(img.hex(), false, outerImageFontProfile(), out).status, ImageFontStatus::HeaderGap);
    }
    {   // A per-glyph section stops at a gap in the addresses: the record after it is not read.
        // Nine bytes are exactly the first record: code, font byte and 7 bytes of body. The rest
        // is put one address later, so 0x69 is missing and only one glyph is read, still with
        // status Ok.
        HandImage img = outerImage('W', 0x60, Bytes(sectionB.begin(), sectionB.begin() + 9));
        img.put(0x60 + 9 + 1, Bytes(sectionB.begin() + 9, sectionB.end()));
        const ImageFontResult r = readImageFonts(img.hex(), false, outerImageFontProfile(), out);
        EXPECT_EQ(r.status, ImageFontStatus::Ok);
        EXPECT_EQ(r.glyphs, 1);
    }
    {   // A section address beyond the data: nothing read.
        const HandImage img = outerImage('W', 0x60, sectionB);
        HandImage shifted = img;
        // The address becomes 0x1060, while the image ends at 0x113.
        shifted.bytes[21] = 0x10;
        EXPECT_EQ(readImageFonts(shifted.bin(), true, outerImageFontProfile(), out).glyphs, 0);
    }
    {   // Intel HEX errors inside the section end the reading with their status; glyphs before stay.
        const HandImage img = outerImage('W', 0x60, sectionB);
        const Bytes hex = img.hex();
        const std::string text(hex.begin(), hex.end());
        const size_t line = text.find(":10006000");
        ASSERT_NE(line, std::string::npos);
        std::string checksum = text;
        // Nine characters stand before the data, and byte 10 is the second glyph's font byte, E0.
        // Flipping the lowest bit turns 'E' into 'D', still a hex digit, so only the checksum is
        // wrong.
        checksum[line + 9 + 2 * 10] ^= 1; // a data digit of the second record
        auto read = [&](const std::string& t) {
            FontSet o;
            return readImageFonts(Bytes(t.begin(), t.end()), false, outerImageFontProfile(), o);
        };
        EXPECT_EQ(read(checksum).status, ImageFontStatus::BadChecksum);
        std::string format = text;
        format[line] = ';';
        EXPECT_EQ(read(format).status, ImageFontStatus::BadFormat);
        // A damaged line after the section is never read.
        std::string after = text;
        // The bad line goes in just before the end record, after the last byte of the section.
        // Status Ok shows that records are read as needed, not checked up front.
        const size_t end = after.find(":00000001FF");
        after.insert(end, ":10010000FF\r\n");
        EXPECT_EQ(read(after).status, ImageFontStatus::Ok);
        // Keeps the 9 leading characters, 32 data digits, the checksum and the line end. The text
        // thus stops after a whole record, with 7 of the second glyph's 9 bytes present.
        std::string cut = text.substr(0, line + 9 + 2 * 16 + 4);
        const ImageFontResult r = read(cut);
        EXPECT_EQ(r.status, ImageFontStatus::ReadPastEnd);
    }
}
