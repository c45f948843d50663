/*
 * Builds and parses the two binary containers of a KZ100 data set. For writing, a DataSetBuilder
 * starts with a header whose offsets are zero, writeSection() appends sections and notes where
 * each began, and finish() patches offsets, lengths and the check word into the bytes. For
 * reading, parseDataSetHeader() checks the header and collects the offsets, which the
 * DataSetHeader methods turn into file positions. Both directions take the header places from one
 * table; a ZPF offset counts from byte 6, a ZPD offset from the file's start.
 */
#include "common/core/zpdfile.h"

#include <algorithm>

namespace kezo {

namespace {

// Indexed by the value of Section, so the rows must stay in enum order. The header positions do
// not rise with the rows: the duties have 96 and the ride table after them 92.
const std::array<SectionInfo, kSectionCount> kSections = {{
    {Section::Destinations, "CILE", 201, 68, 0},
    {Section::Stops, "ZASTAVKY", 200, 72, 1},
    {Section::CommandGroups, "IBIS", 202, 76, 2},
    {Section::Conditions, "PODMINKY", 203, 80, 3},
    {Section::ExtraInfo, "MIM_INFO", 232, 84, -1},
    {Section::Routes, "SMERY", 204, 88, 4},
    {Section::Duties, "SLUZBY", 205, 96, 5},
    {Section::RideTable, "TABULKA JIZD", 629, 92, 6},
    {Section::Drivers, "RIDICI", 208, 100, -1},
    {Section::Inspectors, "REVIZORI", 206, 104, -1},
    {Section::Servicemen, "TECHNICI", 207, 112, -1},
    {Section::Lines, "LINKY", 663, 116, -1},
    {Section::Announcements, "HLAS_REV", 427, 124, -1},
}};

uint16_t wordAt(std::span<const uint8_t> b, size_t pos)
{
    return uint16_t(b[pos] | (b[pos + 1] << 8));
}

uint32_t u32At(std::span<const uint8_t> b, size_t pos)
{
    return uint32_t(b[pos]) | (uint32_t(b[pos + 1]) << 8) | (uint32_t(b[pos + 2]) << 16) |
           (uint32_t(b[pos + 3]) << 24);
}

void putU32(std::vector<uint8_t>& b, size_t pos, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

const SectionInfo& sectionInfo(Section s)
{
    return kSections[size_t(s)];
}

// The builder and the parser walk these lists to store and load offsets. Each section of the ZPF
// list needs a zpfSlot of 0 or more, because the slot is cast to size_t without a test.
const std::vector<Section>& sectionOrder(DataSetKind kind)
{
    static const std::vector<Section> zpdOrder = {
        Section::Destinations, Section::Stops,   Section::CommandGroups, Section::Conditions, Section::ExtraInfo,
        Section::Routes,       Section::Duties,  Section::RideTable,     Section::Drivers,    Section::Inspectors,
        Section::Servicemen,   Section::Lines,   Section::Announcements,
    };
    static const std::vector<Section> zpfOrder = {
        Section::Destinations, Section::Stops,  Section::CommandGroups, Section::Conditions,
        Section::Routes,       Section::Duties, Section::RideTable,
    };
    return kind == DataSetKind::Zpf ? zpfOrder : zpdOrder;
}

bool cancelTestedBefore(Section s)
{
    return s != Section::Lines && s != Section::Announcements;
}

// Adds the 127 words before the check word to 0x55 and returns the negative, so that all 128 words
// plus 0x55 give 0 modulo 65536. With 127 zero words the result is 0xFFAB, and
// checkExportHeaderSum() gets 0x55 + 0xFFAB = 0x10000, whose low 16 bits are 0.
uint16_t computeExportHeaderSum(std::span<const uint8_t> config)
{
    uint32_t s = 0x55;
    for (size_t i = 0; i < 127; ++i)
        s += wordAt(config, 2 * i);
    return uint16_t((0x10000 - (s & 0xFFFF)) & 0xFFFF);
}

bool checkExportHeaderSum(std::span<const uint8_t> config)
{
    if (config.size() < 256)
        return false;
    uint32_t s = 0x55;
    for (size_t i = 0; i < 128; ++i)
        s += wordAt(config, 2 * i);
    return (s & 0xFFFF) == 0;
}

// The record has 32 bytes whatever the name's length; writeSection(), sectionEnd() and the range
// check in parseDataSetHeader() count on that size.
void writeSectionName(ByteWriter& out, std::string_view encodedName)
{
    out.fill(16, 0);
    const std::string_view name = encodedName.substr(0, 16);
    out.bytes(name);
    out.fill(16 - name.size(), 0);
}

bool parseZpfPrefix(std::span<const uint8_t> file, ZpfPrefix& out)
{
    ByteReader r(file);
    if (r.u32le() != zpd::kZpfMagic)
        return false;
    const uint16_t lengthWord = r.u16le();
    std::vector<uint8_t> config;
    // Only the configuration part the KZ100 uses is known; a different length is not a ZPF we can write into.
    if (!r.ok() || lengthWord != zpd::kConfigSize || !r.bytes(zpd::kConfigSize, config))
        return false;
    if (!checkExportHeaderSum(config))
        return false;
    out.lengthWord = lengthWord;
    out.config = std::move(config);
    return true;
}

DataSetBuilder DataSetBuilder::zpd(std::string_view encodedDataVersion, std::string_view validityCode)
{
    DataSetBuilder b;
    b.m_kind = DataSetKind::Zpd;
    ByteWriter& w = b.m_out;
    w.bytes(zpd::kSignature);
    const std::string_view version = encodedDataVersion.substr(0, zpd::kDataVersionSize);
    w.bytes(version);
    w.fill(zpd::kZpdHeaderSize - zpd::kSignature.size() - version.size(), 0);
    const std::string_view code = validityCode.substr(0, 255);
    w.u8(uint8_t(code.size()));
    w.bytes(code);
    b.m_base = w.size();
    return b;
}

DataSetBuilder DataSetBuilder::zpf(const ZpfPrefix& prefix)
{
    DataSetBuilder b;
    b.m_kind = DataSetKind::Zpf;
    ByteWriter& w = b.m_out;
    w.u32le(zpd::kZpfMagic);
    w.u16le(prefix.lengthWord);
    std::vector<uint8_t> config = prefix.config;
    config.resize(zpd::kConfigSize, 0);
    // The old offsets belong to the sections being replaced. Clearing them leaves the old check
    // word stale until finish() stores all seven slots again and recomputes it.
    for (size_t i = 0; i < 7; ++i)
        putU32(config, zpd::kConfigOffsetsPos + 4 * i, 0);
    w.bytes(config);
    w.u32le(0);
    b.m_base = w.size();
    return b;
}

// Patches the header already in the buffer, so the call must come before finish(), which moves the
// buffer away.
void DataSetBuilder::setKz230Names(bool on)
{
    if (m_kind == DataSetKind::Zpd)
        m_out.data()[zpd::kZpdKz230NamesPos] = on ? 1 : 0;
}

// m_base is where the next section begins, so sections land in the file in the order of the calls.
// The writer has to put the 32-byte name record first, as the stored offset skips it. The first
// section of a ZPF starts at 4106 and gets the offset 4106 + 32 - 6 = 4132.
void DataSetBuilder::writeSection(Section s, const std::function<void(ByteWriter&)>& writer)
{
    writer(m_out);
    if (m_out.size() != m_base) {
        // The offset points past the 32-byte name record; a ZPF counts it from byte 6.
        const size_t d = m_kind == DataSetKind::Zpf ? zpd::kSectionNameSize - zpd::kConfigPos : zpd::kSectionNameSize;
        m_offsets[size_t(s)] = uint32_t(m_base + d);
        m_base = m_out.size();
    }
}

// To be called once, after the last section, since it leaves the builder with an empty buffer.
// m_base stays at the end of the last section, so the four bytes of the end mark are not counted
// in the data length or the end value.
std::vector<uint8_t> DataSetBuilder::finish()
{
    m_out.u16le(0xFFFF);
    m_out.u16le(0xFFFF);
    std::vector<uint8_t> file = std::move(m_out.data());
    if (m_kind == DataSetKind::Zpf) {
        const uint32_t dataLength = uint32_t(m_base - zpd::kZpfDataStart);
        putU32(file, zpd::kZpfDataLengthPos, dataLength);
        for (const Section s : sectionOrder(DataSetKind::Zpf)) {
            const int slot = sectionInfo(s).zpfSlot;
            putU32(file, zpd::kConfigPos + zpd::kConfigOffsetsPos + 4 * size_t(slot), m_offsets[size_t(s)]);
        }
        // The sum covers the offsets at 208 to 235 of the configuration part, so it is taken after
        // they are stored.
        std::span<uint8_t> config(file.data() + zpd::kConfigPos, zpd::kConfigSize);
        const uint16_t sum = computeExportHeaderSum(config);
        config[zpd::kCheckWordPos] = uint8_t(sum);
        config[zpd::kCheckWordPos + 1] = uint8_t(sum >> 8);
    } else {
        putU32(file, zpd::kZpdEndValuePos, uint32_t(m_base - zpd::kZpdEndValuePos));
        for (const Section s : sectionOrder(DataSetKind::Zpd))
            putU32(file, size_t(sectionInfo(s).zpdHeaderPos), m_offsets[size_t(s)]);
    }
    m_out = ByteWriter();
    return file;
}

bool exceedsDeviceMemory(DataSetKind kind, size_t fileSize)
{
    return fileSize > (kind == DataSetKind::Zpf ? zpd::kZpfMaxSize : zpd::kZpdMaxSize);
}

size_t DataSetHeader::filePos(Section s) const
{
    const uint32_t off = offsets[size_t(s)];
    // 0 has to stay 0: adding 6 for a ZPF would make an absent section look present.
    if (off == 0)
        return 0;
    return kind == DataSetKind::Zpf ? size_t(off) + zpd::kConfigPos : size_t(off);
}

// Finds the nearest section behind this one by position, not by enum order, and stops 32 bytes
// before its first record: with sections at 165 and 400 the first ends at 368. The std::max keeps
// the end from falling before the start when two offsets are less than 32 bytes apart.
size_t DataSetHeader::sectionEnd(Section s, size_t fileSize) const
{
    const size_t pos = filePos(s);
    size_t end = fileSize;
    for (int i = 0; i < kSectionCount; ++i) {
        const size_t other = filePos(Section(i));
        if (other > pos && other - zpd::kSectionNameSize < end)
            end = std::max(pos, other - zpd::kSectionNameSize);
    }
    return end;
}

// Checks run in the order of the bytes, so the first damage met decides the fault. A ZPF too short
// for its magic is Truncated, while a ZPD of fewer than 8 bytes is InvalidFormat.
HeaderFault parseDataSetHeader(std::span<const uint8_t> file, DataSetKind kind, DataSetHeader& out)
{
    out = DataSetHeader();
    out.kind = kind;
    ByteReader r(file);
    if (kind == DataSetKind::Zpf) {
        const uint32_t magic = r.u32le();
        if (!r.ok())
            return HeaderFault::Truncated;
        if (magic != zpd::kZpfMagic)
            return HeaderFault::InvalidFormat;
        out.prefix.lengthWord = r.u16le();
        if (!r.bytes(zpd::kConfigSize, out.prefix.config))
            return HeaderFault::Truncated;
        if (!checkExportHeaderSum(out.prefix.config))
            return HeaderFault::InvalidFormat;
        if (r.atEnd())
            return HeaderFault::NoDataPart;
        out.endValue = r.u32le();
        if (!r.ok())
            return HeaderFault::Truncated;
        for (const Section s : sectionOrder(DataSetKind::Zpf)) {
            const int slot = sectionInfo(s).zpfSlot;
            out.offsets[size_t(s)] = u32At(out.prefix.config, zpd::kConfigOffsetsPos + 4 * size_t(slot));
        }
    } else {
        std::string head;
        if (!r.bytes(zpd::kZpdHeaderSize, head)) {
            // Too short for a header: a wrong signature is still told as a wrong format.
            if (file.size() < zpd::kSignature.size() ||
                std::string_view(reinterpret_cast<const char*>(file.data()), zpd::kSignature.size()) !=
                    zpd::kSignature)
                return HeaderFault::InvalidFormat;
            return HeaderFault::Truncated;
        }
        if (std::string_view(head).substr(0, zpd::kSignature.size()) != zpd::kSignature)
            return HeaderFault::InvalidFormat;
        // Zero bytes are skipped, not taken as the end: A, 0, B yields AB.
        for (size_t i = 0; i < zpd::kDataVersionSize; ++i)
            if (head[zpd::kDataVersionPos + i] != '\0')
                out.dataVersion += head[zpd::kDataVersionPos + i];
        const std::span<const uint8_t> h(file.data(), zpd::kZpdHeaderSize);
        out.endValue = u32At(h, zpd::kZpdEndValuePos);
        for (const Section s : sectionOrder(DataSetKind::Zpd))
            out.offsets[size_t(s)] = u32At(h, size_t(sectionInfo(s).zpdHeaderPos));
        const uint8_t n = r.u8();
        if (!r.ok() || !r.bytes(n, out.validityCode))
            return HeaderFault::Truncated;
    }
    out.dataStart = r.pos();
    // Every section must lie inside the file: its name record after the header, at least its end word before
    // the file's end.
    for (int i = 0; i < kSectionCount; ++i) {
        const size_t pos = out.filePos(Section(i));
        if (pos == 0)
            continue;
        // The size is compared before the subtraction, which would wrap around for a position past
        // the end. With a 4-byte validity code dataStart is 133 and the lowest position accepted
        // is 165.
        if (pos < out.dataStart + zpd::kSectionNameSize || pos > file.size() || file.size() - pos < 2)
            return HeaderFault::OffsetOutOfRange;
    }
    return HeaderFault::None;
}

// Finds the slot holding the stored offset and subtracts that offset from the next slot in use,
// less the name record between them. An offset of 0, or one not in the header, matches nothing and
// falls through to the end value.
long exportSectionLength(const DataSetHeader& header, uint32_t storedOffset)
{
    std::vector<Section> slots;
    if (header.kind == DataSetKind::Zpf) {
        slots = sectionOrder(DataSetKind::Zpf);
    } else {
        // Header order of the ZPD offsets.
        slots = sectionOrder(DataSetKind::Zpd);
        // By header position the ride table comes before the duties, though the file holds the
        // duties first. With the ride table at 9000 and the duties at 5000 its length comes out as
        // 5000 - 9000 - 32 = -4032, so callers must cope with negative results.
        std::sort(slots.begin(), slots.end(), [](Section a, Section b) {
            return sectionInfo(a).zpdHeaderPos < sectionInfo(b).zpdHeaderPos;
        });
    }
    bool found = false;
    for (const Section s : slots) {
        const uint32_t off = header.offsets[size_t(s)];
        if (!found) {
            found = off == storedOffset && off != 0;
            continue;
        }
        if (off != 0)
            return long(off) - long(storedOffset) - long(zpd::kSectionNameSize);
    }
    if (header.kind == DataSetKind::Zpf)
        return long(header.endValue) - long(storedOffset);
    return header.endValue == 0 ? 0 : long(header.endValue) - long(storedOffset);
}

// Runs to the file's end, not to sectionEnd(), so the end mark and any sections stored behind the
// ride table are included.
std::vector<uint8_t> rideTableBytes(std::span<const uint8_t> file, const DataSetHeader& header)
{
    const size_t pos = header.filePos(Section::RideTable);
    if (pos == 0 || pos > file.size())
        return {};
    return std::vector<uint8_t>(file.begin() + long(pos), file.end());
}

} // namespace kezo
