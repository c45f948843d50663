#pragma once
// The outer-family panel image (gKEZO0's outer panels, KEZ's type-210 panels): a configuration part at address 0
// ("U" 64 bytes for firmware "1.6", "W" 80 bytes for later firmware; "V", 64 bytes, is only read) and named
// sections on 32-byte boundaries: format strings, code table, autoformat tables, fonts, lines, destinations and
// stops. One layout in memory, written as Intel HEX or binary; one reader for whole images and single sections.
// What differs between the programs is an OuterImageProfile.
#include "common/core/asker.h"
#include "common/core/autoformat.h"
#include "common/core/devicecodetable.h"
#include "common/core/fontset.h"
#include "common/core/formatmsg.h"
#include "common/core/imagecontainer.h"
#include "common/core/itemlist.h"
#include "common/core/outerconfig.h"
#include "common/core/panelcodes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

// What an outer-family image carries. The programs' databases hold it (gKEZO0's panel database is one).
struct OuterPanelContent {
    TOuterPanelConfig Config;
    ItemList LINKY;
    ItemList CILE;
    ItemList ZASTAVKY;
    FontSet Fonts;      // 16 fonts x 256 glyphs of up to 28 rows
    CodeMap KeyTable{}; // TCodeMap: the Windows character of each panel code, 0 = none
    PanelCodeTable CodeTable;
    PanelFormatStrings FormatStrings;
    TAutoformatTable DatabaseAFC; // 32 rows, one-row texts
    TAutoformatTable DatabaseAFD; // 16 rows used, two-row texts

    OuterPanelContent() { DatabaseAFC.clear(); DatabaseAFD.clear(); }
    // Lines, destinations or stops (ItemKind::Mim has no list here: it gives the stops).
    ItemList& list(ItemKind kind);
    const ItemList& list(ItemKind kind) const;
};

using OuterConfigBuffer = std::array<uint8_t, 80>; // TOuterImageHeader, the "W" layout after normalising
inline constexpr uint8_t kOuterTypeU = 'U';
inline constexpr uint8_t kOuterTypeV = 'V';
inline constexpr uint8_t kOuterTypeW = 'W';

// TOuterImageSection; 0 = the whole image.
enum class OuterSection : int {
    All = 0, Fonts = 1, Lines = 2, Destinations3 = 3, Destinations4 = 4, Stops = 5, CodeTable = 6,
    FormatStrings = 7, AFC = 8, AFD = 9,
};
inline constexpr int kOuterSectionKinds = 10;

// What differs between the programs that write and read the family.
struct OuterImageProfile {
    const StringTable* strings = nullptr; // the program's texts (415-419, 428, 433-439, 443, 446-449, 454, 455, 461)
    std::string title;                    // section names: "FNT: " + title + " - " + version
    std::string version;
    int lastBank = 5;                     // highest bank of a later-firmware image (firmware "1.6": bank 1)

    // Writing.
    bool stopsFirstWhenSmaller = true; // the order rule of stops and destinations; else destinations, then stops
    bool stops24EveryW = true;         // bytes 66-68 in every "W" part; else only from "3.08" on (0, 0, 0 below)
    bool stops16InEveryBank = false;   // bytes 55-56 also for stops beyond the first bank (address within it)
    bool stopsBeyondBank0Refused = false; // stops beyond the first bank below "3.08": 435; else a KZ110 warning
    int kz110Warning = 0;                 // texts of the KZ110 warnings (0: the program has none)
    int kz110StopsBank = 0;
    int kz110Memory = 0;

    // Reading.
    bool typeFollowsFirmware = false; // "U" only into firmware "1.6", "V" and "W" only into later firmware
    ImageBankRule banks{0, 5, true};
    bool xOnlyAsUnnumbered = true;    // a destination key with "X" must be the unnumbered one
    bool keepStopEquivalents = true;  // a stop's equivalent after its CR is kept
    int afdRows = kAfdRows;           // AFD rows taken; further rows are skipped
    int formatStringsError = 451;
    int fontsError = 454;

    std::string text(int id) const { return strings ? strings->text(id) : std::string(); }
    std::string format(int id, std::string_view arg) const { return formatMsg(text(id), arg); }
    std::string sectionName(std::string_view letters) const;
};

// --- writing ---

struct OuterImageLayout {
    OuterConfigBuffer header{};
    size_t headerSize = 80;
    std::vector<ImageBlock> blocks; // name records, and section data cut as the writer's 256-byte buffer
    int errorId = 0;                // 433, 435 or 436: the database does not fit or has no glyph; 439 or 443:
                                    // a record's key does not fit its width or its data the length word
    std::string errorKey;           // the key of 439 and 443
    bool warnStopsBank = false;     // KZ110: stops beyond the first bank
    bool warnMemory = false;        // KZ110: the image passes 128 KB
    uint32_t end = 0;               // first address after the image
    bool ok() const { return errorId == 0; }
    std::span<const uint8_t> headerBytes() const { return {header.data(), headerSize}; }
};

struct OuterWriteOptions {
    const DeviceCodeTable* tbk = nullptr; // codes the data version; null: characters as they are
    bool cutDestinationEquivalents = false; // equivalents in use: a destination keeps only its first line
};

// The image of `content`, limits checked on the layout so that both containers agree.
OuterImageLayout layoutOuterImage(const OuterPanelContent& content, const OuterImageProfile& profile,
                                  const OuterWriteOptions& options);
std::string outerImageHex(const OuterImageLayout& layout);
std::vector<uint8_t> outerImageBin(const OuterImageLayout& layout);

// WritePanelImageHex / WritePanelImageBin: the code-255 question for firmware "1.6", the layout, the file through
// QSaveFile. True only when the file was written; No to the question, 433, 435, 436, 439 and 443 (naming the
// key) and 461 leave any previous file untouched. The KZ110 warnings that apply are shown after the writing (also
// before an error's message).
bool writeOuterImage(const OuterPanelContent& content, const std::string& fileName, ImageContainer container,
                     const OuterImageProfile& profile, const OuterWriteOptions& options, Asker& asker);

// --- reading ---

// TFormEdZAST/TFormEdCIL/TFormEdLINKA.ConfirmReplace and the section start of an import, as the reader needs them.
class OuterImportEditors {
public:
    virtual ~OuterImportEditors() = default;
    // Before a text section: the editor's remembered answer for all is cleared and its CheckBoxAF unchecked.
    virtual void beginImport(ItemKind kind) = 0;
    virtual bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) = 0;
};

// The replace protocol over the lists, for the windows until the editors take their part, and for tests: a key
// not in the list may be taken; an existing one is kept without asking, else the overwrite question (403
// destinations, 405 stops, 406 lines) decides, "Storno" setting host.StopImport; replacing removes the old entry.
class StandardOuterImportEditors : public OuterImportEditors {
public:
    StandardOuterImportEditors(OuterPanelContent& content, const OuterImageProfile& profile, Asker& asker,
                               ProgressHost& host);
    void beginImport(ItemKind kind) override;
    bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) override;

private:
    OuterPanelContent& m_content;
    const OuterImageProfile& m_profile;
    ProgressHost& m_host;
    std::array<OverwriteSession, 3> m_sessions;
};

// Normalises a 64-byte "U" or "V" configuration part to the 80-byte "W" layout.
void normaliseConfigPart(OuterConfigBuffer& buffer, uint8_t type);
// Section addresses of a normalised part, kinds 1-9 (0 = absent); kinds 6 and 7 give their name record's address.
std::array<uint32_t, kOuterSectionKinds> outerSectionAddresses(const OuterConfigBuffer& buffer, uint8_t type);
// The configuration fields the part stores (windows, commands, properties, presets, data version through `tbk`,
// stop window and preset, panel number, brightness). FwVersion: "1.6" for a "U" image, else "2.11".
void applyConfigPart(TOuterPanelConfig& config, const OuterConfigBuffer& buffer, uint8_t type,
                     const DeviceCodeTable* tbk);

class OuterImageReader {
public:
    OuterImageReader(OuterPanelContent& target, OuterImportEditors& editors, ProgressHost& host, Asker& asker,
                     const OuterImageProfile& profile)
        : m_db(target), m_editors(editors), m_host(host), m_asker(asker), m_profile(profile)
    {
    }

    // ReadPanelImage: true when the file was opened, its configuration part accepted and the Intel HEX lines were
    // sound. `second`: kinds 2-5 add to their lists (asking before replacing), kinds 6-9 fill the dialog buffers.
    bool ReadPanelImage(const std::string& fileName, OuterSection kind, bool second, bool binary);
    bool readImage(std::string_view bytes, const std::string& fileName, OuterSection kind, bool second, bool binary);

    // The dialog's working copies for kinds 6-9 with `second` (null: the section is read and dropped).
    PanelCodeTable* dialogCodeTable = nullptr;
    PanelFormatStrings* dialogFormatStrings = nullptr;
    TAutoformatTable* dialogAfc = nullptr;
    TAutoformatTable* dialogAfd = nullptr;
    // Firmware of the panel reading (typeFollowsFirmware).
    uint8_t panelFirmware = Fw215;

    const OuterConfigBuffer& configBuffer() const { return m_config; }
    uint8_t imageType() const { return m_type; }
    // Some part of the file was damaged and said so (a bad line, a damaged section, an address never reached).
    bool damaged() const { return m_damaged; }
    // The configuration part was read whole: what follows it may be taken even when damaged further on.
    bool configRead() const { return m_configRead; }
    // The highest bank the data reached.
    uint32_t lastBank() const { return m_lastBank; }

private:
    void reportDamage(const std::string& text);
    bool readSection(ImageByteSource& src, OuterSection kind, bool second);
    bool readFonts(ImageByteSource& src);
    bool readRecords(ImageByteSource& src, OuterSection kind, bool second);
    bool readCodeTable(ImageByteSource& src, bool second);
    bool readFormatStrings(ImageByteSource& src, bool second);
    bool readAutoformat(ImageByteSource& src, OuterSection kind, bool second);
    std::string readName(ImageByteSource& src, uint32_t dataAddress);

    OuterPanelContent& m_db;
    OuterImportEditors& m_editors;
    ProgressHost& m_host;
    Asker& m_asker;
    const OuterImageProfile& m_profile;
    OuterConfigBuffer m_config{};
    std::array<uint32_t, kOuterSectionKinds> m_addresses{};
    uint8_t m_type = 0;
    bool m_ask = false; // single-section imports ask before replacing
    bool m_damaged = false;
    bool m_configRead = false;
    uint32_t m_lastBank = 0;
    std::string m_fileName;
};

} // namespace kezo
