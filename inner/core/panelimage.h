#pragma once
// The inner-panel image: a 64-byte header at address 0 and the sections on 32-byte boundaries, saved as Intel HEX
// (.hex) or as plain binary (.bin) with the same bytes at the same offsets, and read back whole (open) or one
// section kind at a time (the editors' and the configuration dialog's imports).
#include "common/core/asker.h"
#include "common/core/imagecontainer.h"
#include "inner/core/itemeditors.h"
#include "inner/core/paneldatabase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::inner {

// TImageSection.
enum class ImageSection : int {
    All = 0, Fonts = 1, Lines = 2, Destinations3 = 3, Destinations4 = 4, Stops = 5, CodeTable = 6,
    Supplementary = 7, Cycles = 8, FormatStrings = 9, Mim = 10,
};

using ConfigBuffer = std::array<uint8_t, 64>; // TPanelImageHeader
inline constexpr uint8_t kDatabaseType1xx = 0xAA;
inline constexpr uint8_t kDatabaseType2x = 0xAB;
inline constexpr uint32_t kImageLimit = 0x20000;
inline constexpr uint32_t kTableAddressLimit = 0x10000;
inline constexpr uint16_t kAbsent = 0x003F; // 0 and "?"

// --- writing ---

// The laid-out image: header (with section addresses) and the blocks after it, in address order.
struct PanelImage {
    ConfigBuffer header{};
    std::vector<ImageBlock> blocks;
    int errorId = 0;      // 433, 435 or 436 when the database does not fit or has no glyph; 439 or 443 when a
                          // record's key does not fit its width or its data the length word
    std::string errorKey; // the key (or supplementary-text number) of 439 and 443
    bool ok() const { return errorId == 0; }
};

// Lays out the image of `db`. Header bytes that the writer does not set (the reserved ones) come from
// `previous`.
PanelImage buildPanelImage(const PanelDatabase& db, ImageContainer container, const ConfigBuffer& previous = {});
// The message of a layout that failed: 433, 435 or 436; 439 naming the key; 443 naming the record.
std::string panelImageErrorText(const PanelImage& image);
// Container forms of a laid-out image.
std::string panelImageHex(const PanelImage& image);
std::vector<uint8_t> panelImageBin(const PanelImage& image);

// Writes the image through QSaveFile: an error (panelImageErrorText, or 461 when the file cannot be written) is
// shown through `asker` and leaves any previous file untouched. True when the whole image was written.
// `configBuffer`, when given, supplies the reserved header bytes and receives the header written.
bool WritePanelImage(const PanelDatabase& db, const std::string& fileName, ImageContainer container, Asker& asker,
                     ConfigBuffer* configBuffer = nullptr);

// --- reading ---

// The header's section address of each kind 1-10 (0 = absent), name-first kinds 6 and 9 already moved back.
std::array<uint32_t, 11> sectionAddresses(const ConfigBuffer& header);

// The configuration part of an open: FwVersion and the fields the header carries.
void applyImageHeader(PanelDatabase& db, const ConfigBuffer& header);
// 2.x images: FwVersion from the escapes the record texts use.
void refineFirmware(PanelDatabase& db);
// What an open empties once the file's header has been accepted (the document part of ClearDatabase plus the
// fonts and the default key table).
void clearForOpen(PanelDatabase& db);

class PanelImageReader {
public:
    PanelImageReader(PanelDatabase& db, ImportEditors& editors, ProgressHost& host, Asker& asker)
        : m_db(db), m_editors(editors), m_host(host), m_asker(asker)
    {
    }

    // ReadPanelImage: true when the file was opened and its header accepted. Messages go through the asker.
    // `binary` chooses the container (TFormMAIN.BinaryFile). With `append` the text kinds add to their lists and
    // kinds 6 and 9 store into the dialog buffers below (when set).
    bool ReadPanelImage(const std::string& fileName, ImageSection kind, bool append, bool binary);
    // The same over bytes already read; `fileName` is only named in messages.
    bool readImage(std::string_view bytes, const std::string& fileName, ImageSection kind, bool append, bool binary);

    // Kind 0 only: called once the header has been accepted, before any section is read.
    std::function<void()> beforeOpenSections;

    // The configuration dialog's own buffers for kinds 6 and 9 with `append`.
    PanelCodeTable* dialogCodeTable = nullptr;
    PanelFormatStrings* dialogFormatStrings = nullptr;

    const ConfigBuffer& configBuffer() const { return m_config; }
    // The last read met damage (a bad Intel HEX line or a damaged section) and said so.
    bool damaged() const { return m_damaged; }

private:
    // Shows a damage message, the file's name under it.
    void reportDamage(const std::string& text);
    using Source = ImageByteSource;
    bool readSection(Source& src, ImageSection kind, bool append);
    bool readFonts(Source& src);
    bool readRecords(Source& src, ImageSection kind, bool append);
    bool readNamed(Source& src, ImageSection kind, bool append);
    bool readSupplementary(Source& src);
    bool readCycles(Source& src);

    PanelDatabase& m_db;
    ImportEditors& m_editors;
    ProgressHost& m_host;
    Asker& m_asker;
    ConfigBuffer m_config{};
    bool m_askBeforeReplace = false; // only single-section imports ask
    bool m_damaged = false;
    std::string m_fileName;
};

// OpenPanelDatabase's core, all or nothing: the image is read into a copy of `db` with its document part
// emptied, the configuration set from the header and the firmware refined. Only a file read whole, without damage
// and without a stop request, becomes the document of `db` (`beforeTakeOver` runs just before; the editors' import
// flags are reset as by a section import). Otherwise `db` is untouched and the result false.
bool openPanelDatabase(PanelDatabase& db, const std::string& fileName, bool binary, ImportEditors& editors,
                       ProgressHost& host, Asker& asker, const std::function<void()>& beforeTakeOver = {});
// The file type OpenPanelDatabase takes from a name: ".bin" (any case) is binary.
bool isBinaryImageName(const std::string& fileName);

} // namespace kezo::inner
