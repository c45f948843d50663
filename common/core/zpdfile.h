#pragma once
// The KZ100 data set containers: a ZPD file (128-byte header, validity code, sections) and a ZPF file (magic,
// the on-board computer's 4096-byte configuration part, data length, sections). Pure functions over byte
// buffers: the generation builds the whole file in memory, the reader parses a file already read whole.
#include "common/core/bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

// 2 and 3 are the values of TDataMod.FileType.
enum class DataSetKind : uint8_t { Zpf = 2, Zpd = 3 };

// The sections in ZPD order.
enum class Section : int {
    Destinations,
    Stops,
    CommandGroups,
    Conditions,
    ExtraInfo,
    Routes,
    Duties,
    RideTable,
    Drivers,
    Inspectors,
    Servicemen,
    Lines,
    Announcements,
};
inline constexpr int kSectionCount = 13;

struct SectionInfo {
    Section id;
    const char* name;  // text of the section name record
    int progressTitle; // string number
    int zpdHeaderPos;  // where a ZPD header keeps the offset
    int zpfSlot;       // index among the seven offsets of the configuration part; -1: not in a ZPF
};

const SectionInfo& sectionInfo(Section s);
// The sections in the order a file of this kind holds them.
const std::vector<Section>& sectionOrder(DataSetKind kind);
// The generation tests the cancel flag before every section but these two (they follow servicemen directly).
bool cancelTestedBefore(Section s);

namespace zpd {
inline constexpr uint32_t kZpfMagic = 0x10027654;
inline constexpr size_t kConfigSize = 4096;
inline constexpr size_t kConfigPos = 6;          // file offset of the configuration part
inline constexpr size_t kZpfDataLengthPos = 4102;
inline constexpr size_t kZpfDataStart = 4106;
inline constexpr size_t kConfigOffsetsPos = 208; // seven section offsets, relative to the configuration part
inline constexpr size_t kCheckWordPos = 254;
inline constexpr size_t kZpdHeaderSize = 128;
inline constexpr size_t kZpdEndValuePos = 64;
inline constexpr size_t kDataVersionPos = 8;
inline constexpr size_t kDataVersionSize = 20;
inline constexpr size_t kZpdKz230NamesPos = 28; // 1: the names are in KZ230 code (the panel programs' equivalents)
inline constexpr size_t kSectionNameSize = 32;
inline constexpr size_t kZpdMaxSize = 0xD0000;
inline constexpr size_t kZpfMaxSize = 0xD0000 + 4096 + 6;
inline constexpr std::string_view kSignature = "DTAKZ100";
} // namespace zpd

// Check word over the first 256 bytes of a configuration part (at least 256 bytes must be given).
uint16_t computeExportHeaderSum(std::span<const uint8_t> config);
bool checkExportHeaderSum(std::span<const uint8_t> config);

// 16 zero bytes, then the name (already in device code) cut to 16 bytes and padded with zeros.
void writeSectionName(ByteWriter& out, std::string_view encodedName);

// The beginning of an existing ZPF that a generation keeps.
struct ZpfPrefix {
    uint16_t lengthWord = zpd::kConfigSize;
    std::vector<uint8_t> config; // kConfigSize bytes
};
// False when the bytes do not start with the magic, a 4096-byte configuration part and a valid check word.
bool parseZpfPrefix(std::span<const uint8_t> file, ZpfPrefix& out);

// Builds a complete data set in memory. Section writers append to out(); a writer that appends nothing leaves
// its offset 0.
class DataSetBuilder {
public:
    // encodedDataVersion: the data version in device code (cut to 20 bytes); validityCode: at most 255 bytes.
    static DataSetBuilder zpd(std::string_view encodedDataVersion, std::string_view validityCode);
    static DataSetBuilder zpf(const ZpfPrefix& prefix);

    DataSetKind kind() const { return m_kind; }
    ByteWriter& out() { return m_out; }
    // ZPD: marks the names as KZ230 code (header byte 28); a ZPF has no such mark.
    void setKz230Names(bool on);
    void writeSection(Section s, const std::function<void(ByteWriter&)>& writer);
    // Offset as stored in the file (ZPF: relative to byte 6); 0 when the section was not written.
    uint32_t storedOffset(Section s) const { return m_offsets[size_t(s)]; }
    // End mark, offsets, data length or end value, check word; the complete file.
    std::vector<uint8_t> finish();

private:
    DataSetBuilder() = default;
    DataSetKind m_kind = DataSetKind::Zpd;
    ByteWriter m_out;
    size_t m_base = 0;
    std::array<uint32_t, kSectionCount> m_offsets{};
};

// The KZ100 data memory cannot hold a file this large (string 683 is shown after the generation).
bool exceedsDeviceMemory(DataSetKind kind, size_t fileSize);

// A data set's header as read.
struct DataSetHeader {
    DataSetKind kind = DataSetKind::Zpd;
    std::array<uint32_t, kSectionCount> offsets{}; // as stored (ZPF: relative to byte 6), 0 = absent
    uint32_t endValue = 0;   // ZPD: the value at 64; ZPF: the data length
    std::string dataVersion; // ZPD: the non-zero bytes of 8..27, device code
    std::string validityCode;
    ZpfPrefix prefix;        // ZPF
    size_t dataStart = 0;    // first byte after the header (and validity code)

    // File position of a section's first record; 0 when absent.
    size_t filePos(Section s) const;
    // Where the section must have ended: the name record of the section that follows it in the file, or the
    // file's end. A section reader reads no further (a missing end mark is damage, not the next section's bytes).
    size_t sectionEnd(Section s, size_t fileSize) const;
};

enum class HeaderFault {
    None,
    InvalidFormat,  // wrong magic or signature, invalid check word (string 630)
    NoDataPart,     // a ZPF that ends after its configuration part (string 620)
    Truncated,      // the file ends inside the header
    OffsetOutOfRange // a section offset outside the file
};
// Parses the header. On a fault `out` is unspecified.
HeaderFault parseDataSetHeader(std::span<const uint8_t> file, DataSetKind kind, DataSetHeader& out);

// Length of the section that starts at the stored offset, for scaling the progress bar only (may be <= 0).
long exportSectionLength(const DataSetHeader& header, uint32_t storedOffset);

// Bytes of the ride table: from its first record to the end of the file (empty when absent).
std::vector<uint8_t> rideTableBytes(std::span<const uint8_t> file, const DataSetHeader& header);

} // namespace kezo
