#pragma once
// The container side of the panel images of all three panel programs: a laid-out image (the configuration part
// or header at address 0 and the blocks after it) written as Intel HEX or as plain binary with the same bytes at
// the same offsets, and the byte stream the image readers take the bytes from.
#include "common/core/fontfile.h"
#include "common/core/intelhex.h"
#include "common/core/itemlist.h"

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

enum class ImageContainer { IntelHex, Binary };

struct ImageBlock {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

// Intel HEX: every block starts a new record (so a block list cut into the writers' 256-byte buffers gives their
// records), at most 32 data bytes a record, bank records before the first byte of each further 64 KB, the end
// record. `limit` is the first address the image may not reach.
std::string imageHex(std::span<const uint8_t> header, const std::vector<ImageBlock>& blocks, uint32_t limit);
// Binary: the bytes at their addresses, what lies between blocks filled with 0xFF.
std::vector<uint8_t> imageBin(std::span<const uint8_t> header, const std::vector<ImageBlock>& blocks);

// A damaged Intel HEX image: the readers' messages 415 "Čtení za koncem souboru", 416 "Chybný formát souboru"
// and 417 "Chyba kontrolního součtu", the same numbers in every panel program.
class ImageReadError : public std::runtime_error {
public:
    explicit ImageReadError(int id) : std::runtime_error("image read error"), m_id(id) {}
    int id() const { return m_id; }

private:
    int m_id;
};
inline constexpr int kImageReadPastEnd = 415;
inline constexpr int kImageBadFormat = 416;
inline constexpr int kImageBadChecksum = 417;

// Which banks an extended segment record may select: the first digit of its value is the bank; a digit outside
// these ends the image's data like an end record.
struct ImageBankRule {
    int first = 1; // gKEZO1 and KEZ: only bank 1 ("1000"); gKEZO0 banks 0 to 5
    int last = 1;
    bool letterIsDamage = false; // a first digit "A"-"F" is a bad line (gKEZO0), else it ends the data
};

// The bytes of an image (NextImageByte) with one byte of look-ahead: `have`, `byte`, `address`. Damaged Intel HEX
// throws ImageReadError. Reading a section takes bytes only while each follows the previous one (an alignment gap
// in Intel HEX ends it as an end byte does).
class ImageByteSource {
public:
    ImageByteSource(std::string_view data, bool binary, ProgressHost& host, ImageBankRule banks = {});

    bool have = false;
    uint8_t byte = 0;
    uint32_t address = 0;

    // Moves to the next byte; false at the end of the data.
    bool advance();
    // The highest bank a record selected (binary: the bank of the last byte read).
    uint32_t lastBank() const { return m_binary ? address >> 16 : m_highestBank; }

    void beginSection() { m_last = address - 1; }
    bool contiguous() const { return have && address == m_last + 1; }
    bool get(uint8_t& b);
    bool get(size_t n, std::string& out);
    bool getU16le(unsigned& v);
    bool getU16be(unsigned& v);

private:
    bool end();
    bool nextLine();

    std::string_view m_data;
    bool m_binary;
    ProgressHost& m_host;
    ImageBankRule m_banks;
    ihex::RecordReader m_lines;
    size_t m_pos = 0;
    bool m_ended = false;
    uint32_t m_bank = 0;
    uint32_t m_highestBank = 0;
    uint32_t m_recordAddress = 0;
    std::vector<uint8_t> m_record;
    size_t m_index = 0;
    uint32_t m_last = 0;
};

// The font section at the byte source (both layouts, the key table after FF 00), as long as its bytes follow one
// another; `keys` receives the table's entries, `stop` is asked after each glyph.
FontReadResult readImageFontSection(ImageByteSource& src, FontSet& fonts, CodeMap& keys,
                                    const std::function<bool()>& stop);

// An image file read whole: false with `tooLarge` clear when it cannot be read, set when it is larger than
// `maxSize` (no image comes near it, so it is no image).
bool readImageFile(const std::string& fileName, size_t maxSize, std::string& bytes, bool& tooLarge);

} // namespace kezo
