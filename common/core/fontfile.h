#pragma once
// Font files (.fnt) in their two layouts and the font section of panel images.
//
// Layout A ("N", per font): for each font with a glyph among codes 32-175 and 240-255 a block 0xE0 + font, the
// block length L (16 bits, high byte first) and records code, N, H, N column bytes, ended by FF 00 unless the
// last record is code 255; after the blocks FF 00 and the key entries of codes 33-175 and 240-255.
// Layout B ("S", per glyph, firmware 1.x): records code, 0xE0 + font, N, H, N column bytes for codes 32-254,
// code-major; no end mark, no key table.
// A set without glyphs gives 0 bytes in both layouts, and 0 bytes read back as an empty set.
#include "common/core/asker.h"
#include "common/core/fontset.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

enum class FontLayout { PerFont, PerGlyph }; // "N" (A) and "S" (B)

// --- writing ---

std::vector<uint8_t> fontFileBytes(const FontSet& fonts, const CodeMap& keys, FontLayout layout);
// The FNT section of a panel image: the layout's records, then (when any glyph was written) FF 00, the key
// table and FF. Empty when no glyph is written.
std::vector<uint8_t> fontSectionBytes(const FontSet& fonts, const CodeMap& keys, FontLayout layout);
// Some font has a glyph for code 255 (which layout B cannot carry).
bool hasCode255(const FontSet& fonts);

struct FontSaveTexts {
    std::string question255;   // the whole question asked before a layout-B file loses code 255
    std::string accessDenied;  // template with "$" for the file name
};
enum class FontSaveResult { Saved, Declined, Failed };
// SaveFonts: layout B with a glyph at 255 asks first (No writes nothing); the file is written through
// QSaveFile, so a failed write leaves a previous file untouched. Failures are shown through `asker`.
FontSaveResult saveFontFile(const std::string& path, const FontSet& fonts, const CodeMap& keys, FontLayout layout,
                            Asker& asker, const FontSaveTexts& texts);

// --- reading ---

enum class FontReadStatus {
    Ok,
    CannotOpen,   // the file could not be opened
    TooLarge,     // larger than any font file can be
    Truncated,    // ended inside a record (or a block's length)
    BadFontByte,  // a layout-B font byte outside 0xE0-0xEF
    Stopped,      // the stop callback asked to end
};
struct FontReadResult {
    FontReadStatus status = FontReadStatus::Ok;
    int glyphs = 0; // glyph records stored
    // Codes of glyph records met at codes that hold no glyph (below 32, 176-239), each once in the order met; the
    // records are read past and not stored, so that no later save drops them unseen.
    std::vector<int> skippedCodes;
    bool ok() const { return status == FontReadStatus::Ok || status == FontReadStatus::Stopped; }
};

struct FontReadOptions {
    CodeMap* keys = nullptr;                               // null: the key table is not read
    std::function<void(uint64_t pos, uint64_t size)> progress{}; // before each block (A) or glyph (B)
    std::function<bool()> stop{};                          // asked after each glyph; true ends the reading
    bool keysAfterPerGlyph = false; // image sections: FF 00 and the key table also follow layout B
};

// Where the layout reader takes its bytes: a file, or the contiguous bytes of an image section.
class FontByteSource {
public:
    virtual ~FontByteSource() = default;
    // A next byte exists (in an image: it lies right after the previous one).
    virtual bool more() = 0;
    virtual bool get(uint8_t& b) = 0; // false when !more()
    virtual uint8_t peek() = 0;       // the next byte; only valid while more()
    virtual uint64_t position() const = 0;
    virtual uint64_t size() const = 0;
};

// Reads both layouts (chosen by the first byte) into `fonts`; glyphs and keys the bytes do not name keep their
// values, and what was read before an error stays. An empty source reads nothing and is Ok. A block ends after
// code 255 or once its byte count reaches or passes L. Glyph records at codes that hold none are skipped.
FontReadResult readFontLayouts(FontByteSource& src, FontSet& fonts, const FontReadOptions& options);
FontReadResult readFontBytes(std::span<const uint8_t> bytes, FontSet& fonts, const FontReadOptions& options);
// The whole file is read into memory first (CannotOpen, TooLarge), then as readFontBytes.
FontReadResult readFontFile(const std::string& path, FontSet& fonts, const FontReadOptions& options);

// The panel programs' text for it (addPanelEditorTexts): "Vynechány znaky s kódy řídicích znaků: $".
inline constexpr int kTextSkippedGlyphs = 441;
// What the readers tell about skipped glyph records: `text` (a template whose "$" takes the codes, up to 16 of
// them, comma-separated), CR and the file's name. Empty when none was skipped.
std::string skippedGlyphsMessage(std::string_view text, const std::vector<int>& codes, std::string_view fileName);

// --- font section of a panel image (the font manager's source) ---

struct ImageTypeSpec {
    uint8_t type;    // first byte of the image
    int headerSize;  // bytes of the header / configuration part
    int fontPointer; // header offset of the font section's address, high byte first
};
struct ImageFontProfile {
    std::vector<ImageTypeSpec> types;
    const ImageTypeSpec* find(uint8_t type) const;
};
ImageFontProfile innerImageFontProfile(); // gKEZO1: 0xAA (pointer at 8), 0xAB (at 9), 64-byte header
ImageFontProfile outerImageFontProfile(); // gKEZO0, KEZ: "U", "V" (64 bytes), "W" (80 bytes), pointer at 21

enum class ImageFontStatus {
    Ok,          // section read (or the image has none: nothing read)
    CannotOpen,
    WrongType,   // first byte not at address 0 or not an accepted type
    HeaderGap,   // the header is not contiguous
    ReadPastEnd, // Intel HEX without end record, ended while bytes were wanted
    BadFormat,   // a line that is no Intel HEX record
    BadChecksum,
    Damaged,     // the section ends inside a record or has a bad font byte
};
struct ImageFontResult {
    ImageFontStatus status = ImageFontStatus::Ok;
    int glyphs = 0;
    int errorLine = 0; // Intel HEX line of a format or checksum error
    std::vector<int> skippedCodes; // as FontReadResult's
};

// Reads the font section of an image given as file bytes (Intel HEX text or binary). `fonts` is emptied once
// the header has checked out; Intel HEX extended-address records place the bytes as the image reader does.
// With `keys` the key table after the section's FF 00 is read as well (the editor's load; the manager reads none).
ImageFontResult readImageFonts(std::span<const uint8_t> fileBytes, bool binary, const ImageFontProfile& profile,
                               FontSet& fonts, const std::function<void(uint64_t, uint64_t)>& progress = {},
                               CodeMap* keys = nullptr);
ImageFontResult readImageFontsFile(const std::string& path, bool binary, const ImageFontProfile& profile,
                                   FontSet& fonts, const std::function<void(uint64_t, uint64_t)>& progress = {},
                                   CodeMap* keys = nullptr);

} // namespace kezo
