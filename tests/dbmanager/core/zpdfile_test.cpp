/*
 * Checks the building and parsing of two binary export layouts, Zpd and Zpf, which carry the same
 * sections behind different prefixes. Expected images are assembled byte by byte with the small
 * helpers below, not with the builder under test, so an error in the builder cannot hide in the
 * expectation. The usual path is a DataSetBuilder fed in sectionOrder, then finish, then
 * parseDataSetHeader on the result. The later tests damage such a good image and check which fault
 * the parser reports, or that the record reader stays inside the buffer.
 */
#include "dbmanager/core/namedlist.h"
#include "common/core/zpdfile.h"

#include <gtest/gtest.h>

using namespace kezo;

namespace {

// Takes ints so that character literals and values above 0x7F can be mixed in one list; each is
// cut to its low byte.
std::vector<uint8_t> bytesOf(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(uint8_t(b));
    return out;
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Builds a 32-byte name record: 16 zero bytes, then the name padded with zeros to 16. The name may
// have at most 16 characters, because 16 - name.size() is unsigned and would wrap for a longer
// one.
void appendName(std::vector<uint8_t>& out, std::string_view name)
{
    out.insert(out.end(), 16, 0);
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), 16 - name.size(), 0);
}

// Overwrites four existing bytes, low byte first, and never grows the vector, so pos + 4 must lie
// within it. The value 217 - 64 = 153 becomes 99 00 00 00.
void putLe32(std::vector<uint8_t>& b, size_t pos, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + size_t(i)] = uint8_t(v >> (8 * i));
}

// Destination 7 "ABC" without commands and stop 12 "XY" with the command "c1", as the section writers put them.
void writeDestinations(ByteWriter& w)
{
    writeSectionName(w, "CILE");
    writeNamedListRecord(w, {7, "ABC", {}}, DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager), false);
    // Stands where the next record's 16-bit number would be and so closes the list.
    w.u16le(0xFFFF);
}

void writeStops(ByteWriter& w)
{
    writeSectionName(w, "ZASTAVKY");
    writeNamedListRecord(w, {12, "XY", {"c1"}}, DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager), false);
    w.u16le(0xFFFF);
}

// Takes the builder by value, as finish ends its use. Every section of the kind is offered in
// order, but only two callbacks write anything; the others must leave their header offset at 0 and
// add no bytes.
std::vector<uint8_t> buildSmall(DataSetBuilder b)
{
    for (const Section s : sectionOrder(b.kind())) {
        b.writeSection(s, [s](ByteWriter& w) {
            if (s == Section::Destinations)
                writeDestinations(w);
            else if (s == Section::Stops)
                writeStops(w);
        });
    }
    return b.finish();
}

// The expected bytes of the two sections, computed by hand.
std::vector<uint8_t> expectedSections()
{
    std::vector<uint8_t> out;
    appendName(out, "CILE");
    // Number 7, then length 5, both 16-bit low byte first. The length counts what follows it:
    // 0x80, three letters and 0x0D. With the FF FF the content is 11 bytes, the figure
    // exportSectionLength must return.
    append(out, bytesOf({0x07, 0x00, 0x05, 0x00, 0x80, 'A', 'B', 'C', 0x0D, 0xFF, 0xFF}));
    appendName(out, "ZASTAVKY");
    // The length is 7 here because the command and its own 0x0D are counted too: 1 + 2 + 1 + 2 +
    // 1. The content is 13 bytes with the end mark.
    append(out, bytesOf({0x0C, 0x00, 0x07, 0x00, 0x80, 'X', 'Y', 0x0D, 'c', '1', 0x0D, 0xFF, 0xFF}));
    return out;
}

// A configuration part with recognisable content and a valid check word (computed here independently).
std::vector<uint8_t> sampleConfig()
{
    std::vector<uint8_t> c(4096);
    // Within any 256 consecutive bytes no value repeats, so a shifted or overwritten byte shows
    // up. The offset slots at 208 to 235 also start out non-zero, which makes their clearing
    // visible.
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = uint8_t(i * 7 + 3);
    uint32_t s = 0x55;
    for (size_t i = 0; i < 127; ++i)
        s += uint32_t(c[2 * i] | (c[2 * i + 1] << 8));
    // Chosen so that 0x55 plus words 0 to 127 gives 0 modulo 0x10000. If the low 16 bits of the
    // sum are 0, the cast turns 0x10000 into 0.
    const uint16_t w = uint16_t(0x10000 - (s & 0xFFFF));
    c[254] = uint8_t(w);
    c[255] = uint8_t(w >> 8);
    return c;
}

// Puts the 6-byte prefix before the configuration, so configuration byte i is file byte 6 + i and
// the tail starts at 6 + 4096 = 4102.
std::vector<uint8_t> zpfWith(const std::vector<uint8_t>& config, std::vector<uint8_t> tail)
{
    std::vector<uint8_t> f = bytesOf({0x54, 0x76, 0x02, 0x10, 0x00, 0x10});
    append(f, config);
    append(f, tail);
    return f;
}

} // namespace

TEST(ZpdFile, CheckWordOfConfigurationPart)
{
    std::vector<uint8_t> c(4096, 0);
    // With all words zero only the start value 0x55 remains, and 0x10000 - 0x55 = 0xFFAB.
    EXPECT_EQ(computeExportHeaderSum(c), 0xFFAB);
    EXPECT_FALSE(checkExportHeaderSum(c));
    c[254] = 0xAB;
    c[255] = 0xFF;
    EXPECT_TRUE(checkExportHeaderSum(c));

    // Words 0..126 plus 0x55 summing to 0 give the check word 0, which is valid.
    std::vector<uint8_t> z(4096, 0);
    z[0] = 0xAB;
    z[1] = 0xFF;
    EXPECT_EQ(computeExportHeaderSum(z), 0);
    EXPECT_TRUE(checkExportHeaderSum(z));
    // Only the first 256 bytes count.
    z[300] = 0x12;
    EXPECT_TRUE(checkExportHeaderSum(z));
    z[2] = 1;
    EXPECT_FALSE(checkExportHeaderSum(z));
}

TEST(ZpdFile, SectionNameRecordIsCutAndPadded)
{
    ByteWriter w;
    writeSectionName(w, "TABULKA JIZD");
    // 19 letters: the record keeps the first 16 and is still 32 bytes long.
    writeSectionName(w, "ABCDEFGHIJKLMNOPQRS");
    ASSERT_EQ(w.size(), 64u);
    std::vector<uint8_t> exp;
    appendName(exp, "TABULKA JIZD");
    appendName(exp, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(w.data(), exp);
}

TEST(ZpdFile, EmptyDatabaseAsZpd)
{
    // No section is written at all, so every offset stays 0. The file is the 128-byte header, a
    // zero length byte for the validity code and the four closing FF bytes, which the value at 64
    // does not count.
    const std::vector<uint8_t> f = DataSetBuilder::zpd("", "").finish();
    std::vector<uint8_t> exp(128, 0);
    std::copy_n("DTAKZ100", 8, exp.begin());
    exp[64] = 65; // end of the validity code (129) - 64
    append(exp, bytesOf({0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(f, exp);
}

TEST(ZpdFile, DataVersionAndValidityCodeInHeader)
{
    const std::vector<uint8_t> f = DataSetBuilder::zpd("ABCDEFGHIJKLMNOPQRSTUVW", std::string("\x01\x02\x03", 3)).finish();
    // After the header come one length byte and the three code bytes, then the four closing bytes.
    // The code holds control characters, hence the explicit length when the strings are built.
    ASSERT_EQ(f.size(), 128u + 4 + 4);
    EXPECT_EQ(std::string(f.begin() + 8, f.begin() + 28), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(f[128], 3);
    EXPECT_EQ(f[64], 132 - 64);

    DataSetHeader h;
    ASSERT_EQ(parseDataSetHeader(f, DataSetKind::Zpd, h), HeaderFault::None);
    EXPECT_EQ(h.dataVersion, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(h.validityCode, std::string("\x01\x02\x03", 3));

    const std::vector<uint8_t> g = DataSetBuilder::zpd("V1", "").finish();
    ASSERT_EQ(parseDataSetHeader(g, DataSetKind::Zpd, h), HeaderFault::None);
    EXPECT_EQ(h.dataVersion, "V1"); // the padding zeros are dropped
}

TEST(ZpdFile, OneDestinationAndOneStopAsZpd)
{
    const std::vector<uint8_t> f = buildSmall(DataSetBuilder::zpd("", ""));
    std::vector<uint8_t> exp(128, 0);
    std::copy_n("DTAKZ100", 8, exp.begin());
    // The first name record starts at 129, behind the empty validity code. Offsets point past the
    // name record: 129 + 32 = 161 for destinations, then 161 + 11 + 32 = 204 for stops. The stops
    // end at 204 + 13 = 217.
    putLe32(exp, 64, 217 - 64);
    putLe32(exp, 68, 161);
    putLe32(exp, 72, 204);
    exp.push_back(0);
    append(exp, expectedSections());
    append(exp, bytesOf({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(f, exp);

    DataSetHeader h;
    ASSERT_EQ(parseDataSetHeader(f, DataSetKind::Zpd, h), HeaderFault::None);
    EXPECT_EQ(h.filePos(Section::Destinations), 161u);
    EXPECT_EQ(h.filePos(Section::Stops), 204u);
    EXPECT_EQ(h.filePos(Section::Lines), 0u);
    EXPECT_EQ(exportSectionLength(h, 161), 11);           // next offset - this - 32
    EXPECT_EQ(exportSectionLength(h, 204), 153 - 204);    // value at 64 - offset
}

TEST(ZpdFile, SameDataIntoExistingZpfKeepsConfiguration)
{
    const std::vector<uint8_t> config = sampleConfig();
    // The old file has a data part of its own; only its prefix may survive into the new one.
    const std::vector<uint8_t> old = zpfWith(config, bytesOf({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    ZpfPrefix prefix;
    ASSERT_TRUE(parseZpfPrefix(old, prefix));

    const std::vector<uint8_t> f = buildSmall(DataSetBuilder::zpf(prefix));

    std::vector<uint8_t> expConfig = config;
    // The seven 4-byte offset slots. Unused ones must come out as 0, whatever the old
    // configuration held there.
    for (size_t i = 208; i < 236; ++i)
        expConfig[i] = 0;
    // Stored offsets count from the start of the configuration, hence the - 6. Data starts at
    // 4106, so destinations lie at 4106 + 32 = 4138 and stops at 4138 + 11 + 32 = 4181.
    putLe32(expConfig, 208, 4138 - 6); // destinations
    putLe32(expConfig, 212, 4181 - 6); // stops
    // The check word covers the offset slots, so it has to be worked out again after they change.
    uint32_t s = 0x55;
    for (size_t i = 0; i < 127; ++i)
        s += uint32_t(expConfig[2 * i] | (expConfig[2 * i + 1] << 8));
    const uint16_t w = uint16_t(0x10000 - (s & 0xFFFF));
    expConfig[254] = uint8_t(w);
    expConfig[255] = uint8_t(w >> 8);

    std::vector<uint8_t> exp = zpfWith(expConfig, {0, 0, 0, 0});
    // The data length counts from behind its own four bytes: 4194 - 4106 = 88, without the closing
    // FF bytes.
    putLe32(exp, 4102, 4194 - 4106);
    append(exp, expectedSections());
    append(exp, bytesOf({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(f, exp);

    for (size_t i = 0; i < 4096; ++i) {
        if ((i < 208 || i >= 236) && (i < 254 || i >= 256)) {
            ASSERT_EQ(f[6 + i], config[i]) << i;
        }
    }

    DataSetHeader h;
    ASSERT_EQ(parseDataSetHeader(f, DataSetKind::Zpf, h), HeaderFault::None);
    EXPECT_EQ(h.filePos(Section::Destinations), 4138u);
    EXPECT_EQ(h.filePos(Section::Stops), 4181u);
    // Takes the stored offset, not the file position: 4138 - 6 = 4132. The next one is 4175, and
    // 4175 - 4132 - 32 = 11.
    EXPECT_EQ(exportSectionLength(h, 4132), 11);
    EXPECT_EQ(h.endValue, 88u);
}

TEST(ZpdFile, EmptyDatabaseIntoZpfHasZeroDataLength)
{
    ZpfPrefix prefix;
    ASSERT_TRUE(parseZpfPrefix(zpfWith(sampleConfig(), {}), prefix));
    const std::vector<uint8_t> f = DataSetBuilder::zpf(prefix).finish();
    ASSERT_EQ(f.size(), 4106u + 4);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 4102, f.end()), bytesOf({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_TRUE(checkExportHeaderSum(std::span(f).subspan(6, 4096)));
}

TEST(ZpdFile, ZpfTargetWithoutConfigurationIsRefused)
{
    ZpfPrefix p;
    std::vector<uint8_t> bad = sampleConfig();
    // One flipped bit among the summed words is enough to make the check word wrong.
    bad[10] ^= 1;
    EXPECT_FALSE(parseZpfPrefix(zpfWith(bad, {}), p));
    std::vector<uint8_t> wrongMagic = zpfWith(sampleConfig(), {});
    wrongMagic[0] = 0x55;
    EXPECT_FALSE(parseZpfPrefix(wrongMagic, p));
    std::vector<uint8_t> shortFile = zpfWith(sampleConfig(), {});
    shortFile.resize(2000);
    EXPECT_FALSE(parseZpfPrefix(shortFile, p));
    EXPECT_FALSE(parseZpfPrefix({}, p));
}

TEST(ZpdFile, SectionOrderAndCancelPoints)
{
    EXPECT_EQ(sectionOrder(DataSetKind::Zpd).size(), 13u);
    EXPECT_EQ(sectionOrder(DataSetKind::Zpf).size(), 7u);
    EXPECT_EQ(sectionOrder(DataSetKind::Zpf)[4], Section::Routes);
    EXPECT_EQ(sectionOrder(DataSetKind::Zpd)[11], Section::Lines);
    EXPECT_FALSE(cancelTestedBefore(Section::Lines));
    EXPECT_FALSE(cancelTestedBefore(Section::Announcements));
    EXPECT_TRUE(cancelTestedBefore(Section::Servicemen));
}

TEST(ZpdFile, SizeWarningLimits)
{
    EXPECT_FALSE(exceedsDeviceMemory(DataSetKind::Zpd, 851968));
    EXPECT_TRUE(exceedsDeviceMemory(DataSetKind::Zpd, 851969));
    // The Zpf limit is the Zpd one plus the 6 + 4096 bytes of prefix and configuration: 851968 +
    // 4102 = 856070.
    EXPECT_FALSE(exceedsDeviceMemory(DataSetKind::Zpf, 856070));
    EXPECT_TRUE(exceedsDeviceMemory(DataSetKind::Zpf, 856071));
}

TEST(ZpdFile, DamagedHeadersAreRefused)
{
    const std::vector<uint8_t> good = buildSmall(DataSetBuilder::zpd("", ""));
    DataSetHeader h;

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        HeaderFault fault;
    };
    // Each entry damages a fresh copy of the good file. Slot 68 belongs to destinations, 72 to
    // stops, and 116 is the last of the 13 slots. An offset of 0 means an absent section, so the
    // range cases use other values.
    const std::vector<Case> zpdCases = {
        {"wrong signature", [](auto& f) { f[7] = '1'; }, HeaderFault::InvalidFormat},
        {"empty file", [](auto& f) { f.clear(); }, HeaderFault::InvalidFormat},
        {"cut inside header", [](auto& f) { f.resize(100); }, HeaderFault::Truncated},
        {"cut inside validity code", [](auto& f) { f.resize(129); f[128] = 5; }, HeaderFault::Truncated},
        {"offset beyond the end", [](auto& f) { putLe32(f, 116, 100000); }, HeaderFault::OffsetOutOfRange},
        {"offset into the header", [](auto& f) { putLe32(f, 72, 20); }, HeaderFault::OffsetOutOfRange},
        {"offset at the last byte", [](auto& f) { putLe32(f, 72, uint32_t(f.size() - 1)); },
         HeaderFault::OffsetOutOfRange},
        {"offset of 2^32-1", [](auto& f) { putLe32(f, 68, 0xFFFFFFFF); }, HeaderFault::OffsetOutOfRange},
    };
    for (const Case& c : zpdCases) {
        std::vector<uint8_t> f = good;
        c.damage(f);
        EXPECT_EQ(parseDataSetHeader(f, DataSetKind::Zpd, h), c.fault) << c.what;
    }

    ZpfPrefix prefix;
    ASSERT_TRUE(parseZpfPrefix(zpfWith(sampleConfig(), {}), prefix));
    const std::vector<uint8_t> goodZpf = buildSmall(DataSetBuilder::zpf(prefix));
    ASSERT_EQ(parseDataSetHeader(goodZpf, DataSetKind::Zpf, h), HeaderFault::None);
    // The cuts fall on both sides of the length field at 4102: a file ending exactly there has no
    // data part, while one ending inside the field is truncated. An empty file counts as truncated
    // here but as an invalid format for Zpd.
    const std::vector<Case> zpfCases = {
        {"wrong magic", [](auto& f) { f[3] = 0x11; }, HeaderFault::InvalidFormat},
        {"bad check word", [](auto& f) { f[6 + 254] ^= 1; }, HeaderFault::InvalidFormat},
        {"no data part", [](auto& f) { f.resize(4102); }, HeaderFault::NoDataPart},
        {"cut data length", [](auto& f) { f.resize(4104); }, HeaderFault::Truncated},
        {"cut configuration", [](auto& f) { f.resize(300); }, HeaderFault::Truncated},
        {"empty file", [](auto& f) { f.clear(); }, HeaderFault::Truncated},
    };
    for (const Case& c : zpfCases) {
        std::vector<uint8_t> f = goodZpf;
        c.damage(f);
        EXPECT_EQ(parseDataSetHeader(f, DataSetKind::Zpf, h), c.fault) << c.what;
    }
    // A section offset beyond the end, with the check word made valid again.
    std::vector<uint8_t> f = goodZpf;
    putLe32(f, 6 + 212, 900000);
    std::span<uint8_t> cfg(f.data() + 6, 4096);
    // The span looks into f, so the new check word lands in the file. Without it the parser would
    // answer InvalidFormat, as in the bad check word case, and the offset would not be the fault
    // reported.
    cfg[254] = cfg[255] = 0;
    const uint16_t w = computeExportHeaderSum(cfg);
    cfg[254] = uint8_t(w);
    cfg[255] = uint8_t(w >> 8);
    EXPECT_EQ(parseDataSetHeader(f, DataSetKind::Zpf, h), HeaderFault::OffsetOutOfRange);
}

TEST(ZpdFile, RideTableIsCopiedToTheEnd)
{
    DataSetBuilder b = DataSetBuilder::zpd("", "");
    for (const Section s : sectionOrder(DataSetKind::Zpd)) {
        b.writeSection(s, [s](ByteWriter& w) {
            if (s == Section::RideTable) {
                writeSectionName(w, "TABULKA JIZD");
                w.bytes(std::string_view("\x01\x02\x03", 3));
            }
        });
    }
    const std::vector<uint8_t> f = b.finish();
    DataSetHeader h;
    ASSERT_EQ(parseDataSetHeader(f, DataSetKind::Zpd, h), HeaderFault::None);
    // The ride table is taken up to the end of the file, so the four closing bytes come along with
    // its three bytes of content.
    EXPECT_EQ(rideTableBytes(f, h), bytesOf({1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(h.offsets[size_t(Section::RideTable)], 129u + 32);
}

TEST(ZpdFile, DamagedFilesNeverReadOutOfBounds)
{
    const DeviceCodeTable table = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);
    const std::vector<uint8_t> good = buildSmall(DataSetBuilder::zpd("V", "\x01"));
    uint32_t seed = 12345;
    // A fixed seed makes every run damage the same bytes, so a failure can be repeated. The shift
    // drops the lowest bits, which repeat after short periods in this kind of generator.
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> f = good;
        const int changes = 1 + int(rnd() % 4);
        for (int c = 0; c < changes; ++c)
            f[rnd() % f.size()] = uint8_t(rnd());
        if (rnd() % 4 == 0)
            f.resize(rnd() % f.size());
        DataSetHeader h;
        // Refused headers are a fine outcome; only files that still parse go on to the readers.
        if (parseDataSetHeader(f, DataSetKind::Zpd, h) != HeaderFault::None)
            continue;
        ++parsed;
        for (int s = 0; s < kSectionCount; ++s) {
            const size_t pos = h.filePos(Section(s));
            if (pos == 0)
                continue;
            ASSERT_LE(pos, f.size());
            // Every present section is read as a named list, whatever it really holds: the results
            // do not matter, only that the position never passes the end.
            ByteReader r(f);
            ASSERT_TRUE(r.seek(pos));
            // The bound keeps the loop finite even if a reader returned records without moving
            // forward.
            for (size_t n = 0; n <= f.size(); ++n) {
                TNamedListRecord rec;
                const RecordRead res = readNamedListRecord(r, rec, table, true);
                ASSERT_LE(r.pos(), f.size());
                if (res != RecordRead::Record)
                    break;
            }
            (void)exportSectionLength(h, h.offsets[size_t(s)]);
        }
    }
    EXPECT_GT(parsed, 100); // the loop did reach the section readers
}
