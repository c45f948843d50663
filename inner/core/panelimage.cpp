/*
 * Turns a panel database into a 64-byte header plus aligned sections, and reads such an image
 * back. When writing, buildPanelImage fills the header, then walks the sections through one
 * Layout, whose running address goes into the header slots as each section is placed; the first
 * error stops the walk. When reading, sectionAddresses turns those slots into addresses by section
 * kind, and readImage moves forward through the bytes, handing each section it reaches to a
 * matching reader. Opening a database does this on a copy, then applies the header, refines the
 * firmware version from the records, and only then replaces the live document.
 */
#include "inner/core/panelimage.h"

#include "common/core/fontfile.h"
#include "common/core/intelhex.h"
#include "common/core/recordlimits.h"
#include "inner/core/cycles.h"
#include "inner/core/dopln.h"
#include "inner/core/strings.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <memory>
#include <bitset>

namespace kezo::inner {

namespace {

// Rounds up to the next multiple of 32 and leaves a multiple as it is: 64 gives 64, 65 gives 96.
uint32_t align32(uint32_t a)
{
    return (a + 31u) & ~31u;
}

// Header addresses are stored high byte first, unlike the length words inside the record sections,
// which are read low byte first. 0x0140 becomes 0x01 at `at` and 0x40 at `at + 1`.
void putU16be(ConfigBuffer& h, size_t at, uint16_t v)
{
    h[at] = uint8_t(v >> 8);
    h[at + 1] = uint8_t(v);
}

uint16_t getU16be(const ConfigBuffer& h, size_t at)
{
    return uint16_t(h[at] << 8 | h[at + 1]);
}

void pushText(std::vector<uint8_t>& out, std::string_view s)
{
    out.insert(out.end(), s.begin(), s.end());
}

std::string sectionName(std::string_view letters)
{
    std::string s = std::string(letters) + ": " + kAppTitle + " - " + kProgramVersion;
    return s.substr(0, kNameMax);
}

// Header slot offsets of each section in the two header kinds (0 = no slot).
struct Slots {
    size_t fnt, lin, cil3, cil4, zst, mim, cyk, dop, codeTable, formatStrings;
};
// Offset 0 can stand for "no slot" because that byte holds the database type. The offsets here
// must agree with those sectionAddresses reads back.
constexpr Slots kSlots1xx{8, 10, 12, 0, 14, 0, 0, 0, 18, 27};
constexpr Slots kSlots2x{9, 11, 13, 15, 17, 19, 21, 23, 25, 27};

std::vector<uint8_t> fontSection(const PanelDatabase& db)
{
    return fontSectionBytes(db.Fonts, db.KeyTable, FontLayout::PerFont);
}

// Refused, with nothing made, where a key's width or a record's length word cannot hold it.
RecordBytes recordSection(const ItemList& list, bool threeCharKeys)
{
    // The key width chosen here must be the one readRecords expects for the kind under which the
    // section is addressed; nothing in the section itself tells the width. The closing 0xFF ends
    // the reader's record loop, since no key starts with that byte.
    RecordBytes out = buildRecords(list, threeCharKeys ? 3 : 4, false);
    if (!out.refused())
        out.bytes += char(0xFF);
    return out;
}

// The CYK and DOP sections carry the same bytes as the .cyk and .dop files.
std::vector<uint8_t> cycleSection(const PanelDatabase& db)
{
    const std::string bytes = cycleRecords(db);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

RecordBytes supplementarySection(const PanelDatabase& db)
{
    RecordBytes out = supplementaryRecords(db.SupplementaryTexts);
    if (!out.refused())
        out.bytes += char(0xFF);
    return out;
}

// Each non-empty string becomes its index as an ASCII digit, a length byte and the text, so "AB"
// at index 3 gives '3', 2, 'A', 'B'. Empty strings are left out, and the reader gets them back as
// empty because it resets its target first. As an example of the end mark, a single 30-character
// string takes 32 bytes; from address 128 it ends at 160, so a 0xFF goes there and the next name
// moves to 192.
std::vector<uint8_t> formatStringSection(const PanelDatabase& db, uint32_t dataAddress)
{
    std::vector<uint8_t> out;
    for (int j = 0; j < 10; ++j) {
        const std::string& s = db.FormatStrings.Strings[size_t(j)];
        if (s.empty())
            continue;
        // The length is one byte: a longer string is cut so that the reader stays in step.
        const std::string t = s.substr(0, 255);
        out.push_back(uint8_t('0' + j));
        out.push_back(uint8_t(t.size()));
        pushText(out, t);
    }
    // No end mark, the reader stops at the gap or the filling; data ending on a boundary gets one so that the
    // next name record is not taken for strings.
    if (!out.empty() && (dataAddress + out.size()) % 32 == 0)
        out.push_back(0xFF);
    return out;
}

// A command's position in the list is its bit number, lowest bit first. An entry of -1 uses up a
// bit and leaves it 0, so in {l, z, x, -1, -1, v} the last command is bit 5, or 0x20.
uint8_t commandBits(const PanelDatabase& db, std::initializer_list<int> commands)
{
    uint8_t v = 0;
    int bit = 0;
    for (int c : commands) {
        if (c >= 0 && db.IbisCommands[size_t(c)])
            v = uint8_t(v | (1 << bit));
        ++bit;
    }
    return v;
}

// The inverse of commandBits: it needs the same list in the same order as the writer used for that
// header byte. Bits at a -1 or past the end of the list are ignored, which is how the fixed 0x80
// in some bytes drops out. Commands not in the list keep their value.
void readCommandBits(PanelDatabase& db, uint8_t v, std::initializer_list<int> commands)
{
    int bit = 0;
    for (int c : commands) {
        if (c >= 0)
            db.IbisCommands[size_t(c)] = (v >> bit) & 1;
        ++bit;
    }
}

// Sets the header apart from the section addresses, which buildPanelImage fills in afterwards. It
// must run before any section is placed, because it resets the address slots. Bytes it doesn't
// assign keep what `h` held on entry.
void fillHeader(const PanelDatabase& db, ImageContainer container, ConfigBuffer& h)
{
    const bool v1 = db.FwVersion == 1;
    const bool hex = container == ImageContainer::IntelHex;
    h[0] = v1 ? kDatabaseType1xx : kDatabaseType2x;
    h[1] = hex ? 0 : db.LineWindow[2];
    h[2] = db.DestWindow[3];
    const Slots& sl = v1 ? kSlots1xx : kSlots2x;
    // Each slot starts as absent, so a section that is skipped later needs no further handling.
    // The value 0x003F can't be mistaken for a real data address, since those are multiples of 32.
    for (size_t at : {sl.fnt, sl.lin, sl.cil3, sl.cil4, sl.zst, sl.mim, sl.cyk, sl.dop})
        if (at)
            putU16be(h, at, kAbsent);
    putU16be(h, sl.codeTable, hex ? 0 : kAbsent);
    putU16be(h, sl.formatStrings, v1 ? 0 : kAbsent);
    // The text is encoded byte by byte, cut at kDataVersionMax and padded with plain 0x0D.
    // decodeVersion in applyImageHeader drops the 0x0D bytes again.
    auto encodeVersion = [&](size_t at) {
        for (size_t i = 0; i < kDataVersionMax; ++i)
            h[at + i] = i < db.DataVersion.size() ? db.TbkEncode(uint8_t(db.DataVersion[i])) : 0x0D;
    };
    if (v1) {
        h[3] = commandBits(db, {Ibis_l, Ibis_z, Ibis_x, -1, -1, Ibis_v, Ibis_zI, Ibis_a});
        h[4] = uint8_t(0x80 | commandBits(db, {Ibis_aA, Ibis_aV, Ibis_u, Ibis_e}));
        // Only the low four bits carry the font number: font 3 is stored as 0xE3, and
        // applyImageHeader masks it back to 3.
        h[5] = uint8_t(0xE0 + (db.DefaultFont & 0x0F));
        h[6] = db.DefaultSpacing;
        h[7] = db.Interval;
        h[16] = h[17] = 0;
        // Clears bytes 20 to 26 only. Byte 27 starts the format-string slot set above, so a longer
        // range would wipe it.
        std::fill(h.begin() + 20, h.begin() + 27, 0);
        // This header kind stores the delay doubled; applyImageHeader halves it on reading, so 5
        // is written as 10 and comes back as 5.
        h[29] = uint8_t(db.CycleDelay * 2);
        h[30] = db.PanelType;
        encodeVersion(31);
    } else {
        h[3] = commandBits(db, {Ibis_l, Ibis_z, Ibis_x, Ibis_xA, Ibis_xB, Ibis_zC, Ibis_zD, Ibis_v});
        h[4] = commandBits(db, {Ibis_zI, Ibis_zM, Ibis_zN, Ibis_aA, Ibis_u, Ibis_e, Ibis_xC, Ibis_a});
        h[5] = uint8_t(0x80 | commandBits(db, {Ibis_aV, Ibis_lA}));
        h[6] = uint8_t(0xE0 + (db.DefaultFont & 0x0F));
        h[7] = db.DefaultSpacing;
        h[8] = db.Interval;
        h[29] = db.TariffDigits;
        h[30] = db.CycleDelay;
        h[31] = db.PanelType;
        std::fill(h.begin() + 32, h.begin() + 42, 0);
        encodeVersion(42);
    }
    h[63] = 0xFF;
}

// Lays out the sections after the header, as the writer walks them.
class Layout {
public:
    explicit Layout(PanelImage& img) : m_img(img) {}

    // Appends a block at the current address. Empty data counts as success but makes no block and
    // leaves the address where it is. The limit is checked in 64 bits before anything changes, so
    // a refused block leaves the layout as it was.
    bool put(std::vector<uint8_t> bytes)
    {
        if (bytes.empty())
            return true;
        if (uint64_t(m_cur) + bytes.size() > kImageLimit)
            return fail(433);
        m_img.blocks.push_back({m_cur, std::move(bytes)});
        // The size is taken from the stored block because `bytes` has already been moved from.
        m_cur += uint32_t(m_img.blocks.back().bytes.size());
        return true;
    }
    // Name record, then the data address (0 on an error).
    uint32_t name(std::string_view text)
    {
        // Both the name and the data after it start on a 32-byte boundary: from address 70, a name
        // of 1 to 32 bytes goes to 96 and its data to 128.
        m_cur = align32(m_cur);
        if (m_cur >= kImageLimit) {
            fail(433);
            return 0;
        }
        if (!put(std::vector<uint8_t>(text.begin(), text.end())))
            return 0;
        m_cur = align32(m_cur);
        // The header has only 16 bits for a data address, so data must start below 0x10000,
        // although the image may run up to 0x20000. The last section can therefore start below the
        // first limit and extend past it.
        if (m_cur >= kTableAddressLimit) {
            fail(435);
            return 0;
        }
        return m_cur;
    }
    uint32_t cur() const { return m_cur; }
    bool fail(int id, std::string key = {})
    {
        // The first error is kept, so a caller that fails again on the way out can't replace the
        // original cause. The constant false lets callers write `return fail(...)`.
        if (!m_img.errorId) {
            m_img.errorId = id;
            m_img.errorKey = std::move(key);
        }
        return false;
    }

private:
    PanelImage& m_img;
    uint32_t m_cur = 64;
};

} // namespace

// Sections are placed in a fixed order: format strings, code table, CYK, DOP, FNT, then the record
// lists. On an error the image is returned partly laid out with errorId set, so callers must check
// ok() before using its header or blocks.
PanelImage buildPanelImage(const PanelDatabase& db, ImageContainer container, const ConfigBuffer& previous)
{
    PanelImage img;
    // The old header goes in first so that the bytes fillHeader leaves alone survive.
    img.header = previous;
    fillHeader(db, container, img.header);
    const bool v1 = db.FwVersion == 1;
    const Slots& sl = v1 ? kSlots1xx : kSlots2x;
    Layout lay(img);
    // An offset of 0 means this header kind has no such slot; without the test the write would
    // overwrite the type byte. The cast to 16 bits loses nothing, because Layout::name refuses
    // data addresses from 0x10000 up.
    auto slot = [&](size_t at, uint32_t address) {
        if (at)
            putU16be(img.header, at, uint16_t(address));
    };

    if (!db.FormatStrings.Name.empty()) {
        const uint32_t a = lay.name(db.FormatStrings.Name.substr(0, kNameMax));
        if (!a || !lay.put(formatStringSection(db, a)))
            return img;
        slot(sl.formatStrings, a);
    }
    if (!db.CodeTable.Name.empty()) {
        const uint32_t a = lay.name(db.CodeTable.Name.substr(0, kNameMax));
        if (!a || !lay.put(std::vector<uint8_t>(db.CodeTable.Codes.begin(), db.CodeTable.Codes.end())))
            return img;
        slot(sl.codeTable, a);
    }
    if (db.PanelType == 2 && db.FwVersion > 1) {
        const uint32_t a = lay.name(sectionName("CYK"));
        if (!a)
            return img;
        std::vector<uint8_t> data = cycleSection(db);
        // Whether there is data must be noted before the move. With no cycles, the name record
        // stays in the image but the slot keeps its absent mark, so a reader doesn't look for
        // cycle data there.
        const bool any = !data.empty();
        if (!lay.put(std::move(data)))
            return img;
        if (any)
            slot(sl.cyk, a);
    }
    // Written only for firmware above 1. An Intel HEX image leaves the section out when PanelType
    // is 0, while a binary image contains it for that type as well.
    if (db.SupplementaryHighest > 0 && db.FwVersion > 1 &&
        (container == ImageContainer::Binary || db.PanelType != 0)) {
        const uint32_t a = lay.name(sectionName("DOP"));
        if (!a)
            return img;
        const RecordBytes records = supplementarySection(db);
        if (records.refused()) {
            lay.fail(records.fault.textId, records.fault.key);
            return img;
        }
        if (!lay.put(std::vector<uint8_t>(records.bytes.begin(), records.bytes.end())))
            return img;
        slot(sl.dop, a);
    }
    {
        const uint32_t a = lay.name(sectionName("FNT"));
        if (!a)
            return img;
        std::vector<uint8_t> data = fontSection(db);
        // The font section is required: unlike the other sections, which may be left out, an empty
        // one fails the whole layout with 436.
        if (data.empty()) {
            lay.fail(436);
            return img;
        }
        if (!lay.put(std::move(data)))
            return img;
        slot(sl.fnt, a);
    }
    struct ListSection {
        const char* letters;
        const ItemList& list;
        bool threeChar;
    };
    // This setting chooses both the key width of the destination records and, in a 2.x header,
    // their slot: four characters and cil4 when enabled, three and cil3 otherwise. The two choices
    // must stay together, as the reader derives the width from the slot.
    const bool zC = db.ibisEnabled(Ibis_zC);
    const ListSection lists[] = {{"MIM", db.MIM, false}, {"LIN", db.LINKY, true}, {"CIL", db.CILE, !zC},
                                 {"ZST", db.ZASTAVKY, false}};
    for (const ListSection& ls : lists) {
        if (ls.list.empty())
            continue;
        const uint32_t a = lay.name(sectionName(ls.letters));
        if (!a)
            return img;
        // a key cut to three digits would come back as another record, a record cut would lose its end
        const RecordBytes records = recordSection(ls.list, ls.threeChar);
        if (records.refused()) {
            lay.fail(records.fault.textId, records.fault.key);
            return img;
        }
        if (!lay.put(std::vector<uint8_t>(records.bytes.begin(), records.bytes.end())))
            return img;
        const std::string_view letters = ls.letters;
        if (letters == "MIM") {
            slot(sl.mim, a);
        } else if (letters == "LIN") {
            slot(sl.lin, a);
        } else if (letters == "ZST") {
            slot(sl.zst, a);
        } else if (v1) {
            slot(sl.cil3, a);
        } else {
            // One slot only, the one whose key width the records have.
            slot(zC ? sl.cil4 : sl.cil3, a);
        }
    }
    return img;
}

// A key is present only for faults tied to one record, and then the text is built around it; other
// errors have a fixed text for their id.
std::string panelImageErrorText(const PanelImage& image)
{
    if (image.errorKey.empty())
        return resText(image.errorId);
    return recordFaultText(&strings(), {image.errorId, image.errorKey});
}

std::string panelImageHex(const PanelImage& image)
{
    return imageHex(image.header, image.blocks, kImageLimit);
}

std::vector<uint8_t> panelImageBin(const PanelImage& image)
{
    return imageBin(image.header, image.blocks);
}

// Builds the whole image in memory before the file is opened, so a layout error never touches the
// disk.
bool WritePanelImage(const PanelDatabase& db, const std::string& fileName, ImageContainer container, Asker& asker,
                     ConfigBuffer* configBuffer)
{
    const PanelImage img = buildPanelImage(db, container, configBuffer ? *configBuffer : ConfigBuffer{});
    if (!img.ok()) {
        asker.error(panelImageErrorText(img));
        return false;
    }
    QByteArray bytes;
    if (container == ImageContainer::IntelHex) {
        const std::string text = panelImageHex(img);
        bytes = QByteArray(text.data(), qsizetype(text.size()));
    } else {
        const std::vector<uint8_t> bin = panelImageBin(img);
        bytes = QByteArray(reinterpret_cast<const char*>(bin.data()), qsizetype(bin.size()));
    }
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit(). A
    // short write skips the commit, and cancelWriting() drops the partial data.
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        asker.error(FormatMsg(461, fileName));
        return false;
    }
    // The caller's buffer is updated only after the commit, so it keeps the earlier header when
    // the layout or the write fails.
    if (configBuffer)
        *configBuffer = img.header;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------

std::array<uint32_t, 11> sectionAddresses(const ConfigBuffer& h)
{
    // The array index is the ImageSection value, so the header offsets are listed by kind rather
    // than in rising order: kind 6 is at 25 and kind 10 at 19. Index 0 stays 0, as do kinds that a
    // 1xx header isn't read for.
    std::array<uint32_t, 11> a{};
    if (h[0] == kDatabaseType1xx) {
        a[1] = getU16be(h, 8);
        a[2] = getU16be(h, 10);
        a[3] = getU16be(h, 12);
        a[5] = getU16be(h, 14);
        a[6] = getU16be(h, 18);
    } else {
        for (int k = 1; k <= 10; ++k) {
            static constexpr size_t at[11] = {0, 9, 11, 13, 15, 17, 25, 23, 21, 27, 19};
            a[size_t(k)] = getU16be(h, at[k]);
        }
    }
    // Absent marks must become 0 before the step back below; otherwise 0x003F, which is 63, would
    // turn into 31 and look like an address.
    for (uint32_t& v : a)
        if (v == 0x003F || v == 0x004F)
            v = 0;
    // Both destination slots on one table: its records have four-character keys.
    if (a[3] && a[3] == a[4])
        a[3] = 0;
    // For the code table and the format strings the header gives the data address, but readNamed
    // also needs the name, which lies 32 bytes earlier. Data at 96 thus gives 64. An address below
    // 32 has no room for a name and counts as absent.
    for (int k : {6, 9})
        if (a[size_t(k)])
            a[size_t(k)] = a[size_t(k)] >= 32 ? a[size_t(k)] - 32 : 0;
    return a;
}

// Takes the settings out of a header already accepted by readImage. A 2.x header gives FwVersion 2
// only as a starting point, which refineFirmware may raise once the records are loaded.
void applyImageHeader(PanelDatabase& db, const ConfigBuffer& h)
{
    const bool v1 = h[0] == kDatabaseType1xx;
    db.FwVersion = v1 ? 1 : 2;
    // The header stores the last position rather than the length, so 119 means 120; larger values
    // are capped at 135.
    db.PanelLength = uint8_t(std::min(135, h[2] + 1));
    // Skips 0x0D bytes wherever they stand instead of stopping at the first, and decodes the
    // others up to kDataVersionMax characters.
    auto decodeVersion = [&](size_t at, size_t count) {
        db.DataVersion.clear();
        for (size_t i = 0; i < count && db.DataVersion.size() < kDataVersionMax; ++i)
            if (h[at + i] != 0x0D)
                db.DataVersion += char(db.TbkDecode(h[at + i]));
    };
    if (v1) {
        readCommandBits(db, h[3], {Ibis_l, Ibis_z, Ibis_x, -1, -1, Ibis_v, Ibis_zI, Ibis_a});
        readCommandBits(db, h[4], {Ibis_aA, Ibis_aV, Ibis_u, Ibis_e});
        db.DefaultFont = h[5] & 0x0F;
        db.DefaultSpacing = h[6];
        db.Interval = h[7];
        // Undoes the doubling, rounding an odd value up and never giving 0: 10 gives 5, 9 gives 5,
        // 0 gives 1.
        db.CycleDelay = uint8_t(std::max(1, (h[29] + 1) / 2));
        db.PanelType = std::min<uint8_t>(h[30], 2);
        decodeVersion(31, 15);
    } else {
        readCommandBits(db, h[3], {Ibis_l, Ibis_z, Ibis_x, Ibis_xA, Ibis_xB, Ibis_zC, Ibis_zD, Ibis_v});
        readCommandBits(db, h[4], {Ibis_zI, Ibis_zM, Ibis_zN, Ibis_aA, Ibis_u, Ibis_e, Ibis_xC, Ibis_a});
        readCommandBits(db, h[5], {Ibis_aV, Ibis_lA});
        db.DefaultFont = h[6] & 0x0F;
        db.DefaultSpacing = h[7];
        db.Interval = h[8];
        db.TariffDigits = h[29];
        db.CycleDelay = std::max<uint8_t>(h[30], 1);
        db.PanelType = std::min<uint8_t>(h[31], 2);
        decodeVersion(42, 16);
    }
}

// Needs the record lists loaded and PanelType set, so it runs after both the section reading and
// applyImageHeader. If no marker is found, FwVersion stays as it was.
void refineFirmware(PanelDatabase& db)
{
    if (db.FwVersion == 1)
        return;
    bool v209 = false, v206 = false, v212 = false;
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops, ItemKind::Mim})
        for (const std::string& e : db.list(k).entries()) {
            const std::string_view d = entryData(e);
            if (d.find("\x1Bl") != std::string_view::npos || d.find("\x1Bp") != std::string_view::npos ||
                d.find('\x0C') != std::string_view::npos)
                v209 = true;
            if (d.find("\x1Bs") != std::string_view::npos)
                v206 = true;
            if (d.find("\x1Bt\x11") != std::string_view::npos)
                v212 = true;
        }
    // The highest match decides. Texts with both "\x1Bs" and "\x1Bl" give 4, not 3, and
    // "\x1Bt\x11" overrides either with 6, but only when PanelType is 2.
    if (v209)
        db.FwVersion = 4;
    else if (v206)
        db.FwVersion = 3;
    if (v212 && db.PanelType == 2)
        db.FwVersion = 6;
}

void clearForOpen(PanelDatabase& db)
{
    for (ItemKind k : {ItemKind::Destinations, ItemKind::Lines, ItemKind::Stops, ItemKind::Mim})
        db.list(k).clear();
    db.clearSupplementaryTexts();
    // Clearing the name is enough to make the table count as absent, since buildPanelImage tests
    // only the name; the codes themselves are kept.
    db.CodeTable.Name.clear();
    db.FormatStrings = PanelFormatStrings{};
    db.ClearCycles();
    db.DataVersion.clear();
    db.PreviewMode = 0;
    db.ResetFonts(true);
}

bool isBinaryImageName(const std::string& fileName)
{
    return QString::fromStdString(fileName).toLower().endsWith(QStringLiteral(".bin"));
}

// ---------------------------------------------------------------------------------------------------------------

bool PanelImageReader::ReadPanelImage(const std::string& fileName, ImageSection kind, bool append, bool binary)
{
    // The largest image is 128 KB; as Intel HEX with generous line ends it stays far below this.
    constexpr size_t kMaxFileSize = 8 * 1024 * 1024;
    std::string bytes;
    bool tooLarge = false;
    if (!readImageFile(fileName, kMaxFileSize, bytes, tooLarge)) {
        m_host.hideProgress();
        m_asker.error(FormatMsg(tooLarge ? 455 : 461, fileName));
        return false;
    }
    return readImage(bytes, fileName, kind, append, binary);
}

// Returns false for a rejected header or a broken Intel HEX line. A damaged section or a stop
// request still gives true, so a caller that needs the complete image must also check damaged()
// and StopImport, as openPanelDatabase does.
bool PanelImageReader::readImage(std::string_view bytes, const std::string& fileName, ImageSection kind, bool append,
                                 bool binary)
{
    m_host.setProgress(0);
    m_host.StopImport = false;
    m_askBeforeReplace = kind != ImageSection::All;
    m_fileName = fileName;
    m_damaged = false;
    Source src(bytes, binary, m_host);
    bool result = true;
    try {
        // The first byte must be at address 0 and hold a known type. An empty input fails the same
        // test, because the source then has no byte.
        src.advance();
        if (!src.have || src.address != 0 || (src.byte != kDatabaseType1xx && src.byte != kDatabaseType2x)) {
            m_host.hideProgress();
            m_asker.error(resText(418) + "\r" + fileName);
            return false;
        }
        m_config[0] = src.byte;
        // The other 63 header bytes must follow without a gap; a HEX file that skips an address
        // here is rejected before any section is touched.
        for (uint32_t i = 1; i < 64; ++i) {
            if (!src.advance() || src.address != i) {
                m_host.hideProgress();
                m_asker.error(FormatMsg(419, fileName));
                return false;
            }
            m_config[i] = src.byte;
        }
        // These two names are cleared here because their reader runs only if the image has the
        // section; otherwise the old names would outlive an open of an image without them.
        if (kind == ImageSection::All) {
            m_db.CodeTable.Name.clear();
            m_db.FormatStrings.Name.clear();
            if (beforeOpenSections)
                beforeOpenSections();
        }
        const std::array<uint32_t, 11> addresses = sectionAddresses(m_config);
        std::bitset<11> done;
        src.advance();
        while (src.have) {
            // NextImageSection: a section at the current address (lowest kind first), else the nearest above.
            int next = 0;
            // The source only moves forward, so each pass picks the next section from the current
            // address. With the source at 64 and sections at 256 and 128, the second loop picks
            // 128.
            for (int k = 1; k <= 10 && !next; ++k)
                if (!done[size_t(k)] && addresses[size_t(k)] && addresses[size_t(k)] == src.address)
                    next = k;
            if (!next) {
                // The strict comparison lets the lower kind win when two sections share an
                // address.
                uint32_t best = 0xFFFF;
                for (int k = 1; k <= 10; ++k) {
                    const uint32_t a = addresses[size_t(k)];
                    if (!done[size_t(k)] && a > src.address && a < best) {
                        best = a;
                        next = k;
                    }
                }
            }
            if (!next)
                break;
            const uint32_t target = addresses[size_t(next)];
            // Moves over names, filling and unwanted data. In a HEX file a gap can carry the
            // source beyond the target; the choice is then made again from the new address, and
            // the missed section, now behind, isn't picked any more.
            while (src.have && src.address < target)
                src.advance();
            if (!src.have)
                break;
            if (src.address != target)
                continue; // not where the header says: look further up
            // Marked before the kind filter, so that a section the caller didn't ask for isn't
            // chosen again at the same address, which would loop forever.
            done.set(size_t(next));
            const auto sectionKind = ImageSection(next);
            if (kind != ImageSection::All && sectionKind != kind)
                continue;
            src.beginSection();
            // A section reader returns false when the source has ended or the user stopped, which
            // ends the walk. Damage inside a section normally returns true, so the sections after
            // it are still read.
            if (!readSection(src, kind == ImageSection::All ? sectionKind : kind, append) || m_host.StopImport)
                break;
        }
        // An Intel HEX file must still reach its end record: a cut file is reported, not taken as whole.
        if (!binary && !m_host.StopImport)
            while (src.advance()) {
            }
    } catch (const ImageReadError& e) {
        // A damaged Intel HEX line: what was read before stays.
        reportDamage(resText(e.id()));
        result = false;
    }
    m_host.hideProgress();
    return result;
}

void PanelImageReader::reportDamage(const std::string& text)
{
    m_damaged = true;
    m_asker.error(text + "\r" + m_fileName);
}

namespace {

// Both destination kinds share one list; they differ only in key width. The fallback to Mim relies
// on callers passing record kinds only.
ItemKind itemKindOf(ImageSection k)
{
    switch (k) {
    case ImageSection::Lines: return ItemKind::Lines;
    case ImageSection::Destinations3:
    case ImageSection::Destinations4: return ItemKind::Destinations;
    case ImageSection::Stops: return ItemKind::Stops;
    default: break;
    }
    return ItemKind::Mim;
}

int sectionErrorId(ImageSection k)
{
    switch (k) {
    case ImageSection::Lines: return 446;
    case ImageSection::Destinations3:
    case ImageSection::Destinations4: return 447;
    case ImageSection::Stops: return 448;
    case ImageSection::Mim: return 445;
    case ImageSection::FormatStrings: return 451;
    case ImageSection::Supplementary: return 452;
    case ImageSection::Cycles: return 453;
    case ImageSection::Fonts: return 454;
    default: break;
    }
    return 419;
}

} // namespace

// The reading kind is the section's own kind when the whole image is read; `m_readingAll` tells the text kinds
// whether to ask before replacing.
bool PanelImageReader::readSection(Source& src, ImageSection kind, bool append)
{
    switch (kind) {
    case ImageSection::Fonts: return readFonts(src);
    case ImageSection::Lines:
    case ImageSection::Destinations3:
    case ImageSection::Destinations4:
    case ImageSection::Stops:
    case ImageSection::Mim: return readRecords(src, kind, append);
    case ImageSection::CodeTable:
    case ImageSection::FormatStrings: return readNamed(src, kind, append);
    case ImageSection::Supplementary: return readSupplementary(src);
    case ImageSection::Cycles: return readCycles(src);
    case ImageSection::All: break;
    }
    return true;
}

// Skipped glyphs only cause a warning, whereas a failed read counts as damage. The fonts are reset
// first, so nothing of the previous set mixes with the new one.
bool PanelImageReader::readFonts(Source& src)
{
    m_db.ResetFonts(true);
    const FontReadResult r = readImageFontSection(src, m_db.Fonts, m_db.KeyTable, [this] { return m_host.StopImport; });
    if (!r.skippedCodes.empty())
        m_asker.warn(skippedGlyphsMessage(resText(kTextSkippedGlyphs), r.skippedCodes, m_fileName));
    if (!r.ok())
        reportDamage(resText(454));
    return src.have;
}

// Reads records of key, low-byte-first length word and data until a 0xFF, a gap or the end. The
// bytes '1' '2' '3', 05 00 and five text bytes form a record stored under "0123" in the lines
// list. On damage the records read so far stay in the list and the walk continues with the next
// section.
bool PanelImageReader::readRecords(Source& src, ImageSection kind, bool append)
{
    const ItemKind ik = itemKindOf(kind);
    ItemList& list = m_db.list(ik);
    m_editors.beginImport(ik);
    if (!append)
        list.clear();
    const bool ask = m_askBeforeReplace;
    const size_t keyLength = (kind == ImageSection::Lines || kind == ImageSection::Destinations3) ? 3 : 4;
    // Holds the last complete key, so a damage message names the record before the fault; the dots
    // stand for damage in the first record.
    std::string lastKey = "...";
    auto damaged = [&] {
        reportDamage(resText(sectionErrorId(kind)) + "\r" + FormatMsg(449, lastKey));
        return src.have;
    };
    while (src.contiguous() && src.byte != 0xFF) {
        std::string key;
        uint8_t c = 0;
        for (size_t i = 0; i < keyLength; ++i) {
            if (!src.contiguous())
                return damaged();
            c = src.byte;
            // The character is checked while still unread, so a bad one stops the record before it
            // is consumed. 'X' is accepted only in stop and MIM keys, and for stops only as part
            // of kUnnumberedKey.
            const bool digit = c >= '0' && c <= '9';
            const bool x = c == 'X' && (kind == ImageSection::Stops || kind == ImageSection::Mim);
            if (!digit && !x)
                return damaged();
            src.get(c);
            key += char(c);
        }
        if (kind == ImageSection::Stops && key.find('X') != std::string::npos && key != kUnnumberedKey)
            return damaged();
        unsigned length = 0;
        std::string data;
        if (!src.getU16le(length) || !src.get(length, data))
            return damaged();
        // List keys have four characters, so a three-digit key gets a leading zero: "123" and
        // "0123" name the same entry.
        const std::string key4 = keyLength == 3 ? "0" + key : key;
        if (!data.empty()) {
            KeepFirstLine(data);
            // its CR added, the record would pass its length word: no panel holds it
            if (!recordFits(data.size())) {
                reportDamage(resText(sectionErrorId(kind)) + "\r" + FormatMsg(kTextRecordTooLong, key4));
                return src.have;
            }
        }
        lastKey = key;
        // The confirmation comes first, so it is called even for a record without data; such a
        // record is then not inserted.
        if (m_editors.ConfirmReplace(ik, key4, ask) && !data.empty())
            list.insert(key4, data);
        if (m_host.StopImport || !src.have)
            return false;
    }
    return src.have;
}

// Reads a section that starts with its name: the name at the section address, the data 32 bytes
// later. The source must stand on the first byte of the name, since the data address is counted
// from there.
bool PanelImageReader::readNamed(Source& src, ImageSection kind, bool append)
{
    // The name runs to a 0xFF, a gap or the data address that the header gives.
    const uint32_t dataAddress = src.address + 32;
    std::string name;
    uint8_t b = 0;
    while (src.contiguous() && src.byte != 0xFF && src.address < dataAddress) {
        src.get(b);
        name += char(b);
    }
    // Passes the filling between a short name and the data, but not beyond the data address, where
    // a 0xFF already belongs to the data.
    while (src.have && src.byte == 0xFF && src.address < dataAddress)
        src.advance();
    if (!src.have)
        return false;
    src.beginSection();
    name = name.substr(0, kNameMax);
    if (kind == ImageSection::CodeTable) {
        std::string codes;
        if (!src.get(128, codes)) {
            reportDamage(resText(428));
            return false;
        }
        // With `append` the table goes to the dialog's buffer; if none is set, the codes are read
        // and dropped, and the document keeps its own table.
        PanelCodeTable* target = append ? dialogCodeTable : &m_db.CodeTable;
        if (target) {
            std::copy(codes.begin(), codes.end(), target->Codes.begin());
            target->Name = name;
        }
        return src.have;
    }
    // The scratch object lets the strings be read and checked even when no dialog buffer is set,
    // without touching the document.
    PanelFormatStrings scratch;
    PanelFormatStrings* target = append ? (dialogFormatStrings ? dialogFormatStrings : &scratch)
                                        : &m_db.FormatStrings;
    *target = PanelFormatStrings{};
    int lastIndex = 0;
    while (src.contiguous() && src.byte != 0xFF) {
        if (src.byte < '0' || src.byte > '9') {
            reportDamage(resText(451) + "\r" + FormatMsg(449, std::to_string(lastIndex)));
            return src.have;
        }
        uint8_t index = 0, length = 0;
        std::string text;
        src.get(index);
        lastIndex = index - '0';
        if (!src.get(length) || !src.get(length, text)) {
            reportDamage(resText(451) + "\r" + FormatMsg(449, std::to_string(lastIndex)));
            return src.have;
        }
        // The digit test above keeps the index within 0 to 9. A repeated index replaces the
        // earlier string. The name is stored along with a string, so a section without strings
        // leaves the name empty.
        target->Strings[size_t(lastIndex)] = text;
        target->Name = name;
        if (m_host.StopImport)
            return false;
    }
    return src.have;
}

// Replaces the whole set of texts. Each record is a number byte, a low-byte-first length word and
// the text, whose carriage returns are removed before the size check and the store.
bool PanelImageReader::readSupplementary(Source& src)
{
    m_db.clearSupplementaryTexts();
    m_editors.beginSupplementaryImport();
    // 0 can mean "none read yet" because valid numbers start at 1; readCycles has to use -1, as
    // its numbering starts at 0.
    int last = 0;
    auto damaged = [&] {
        reportDamage(resText(452) + "\r" + FormatMsg(449, last ? std::to_string(last) : std::string("...")));
        return src.have;
    };
    while (src.contiguous() && src.byte != 0xFF) {
        uint8_t n = 0;
        unsigned length = 0;
        std::string raw;
        src.get(n);
        if (n < 1 || n > kSupplementaryMax || !src.getU16le(length) || !src.get(length, raw))
            return damaged();
        std::string text;
        for (char c : raw)
            if (c != '\r')
                text += c;
        if (!supplementaryFits(text)) {
            reportDamage(resText(452) + "\r" + FormatMsg(kTextRecordTooLong, std::to_string(n)));
            return src.have;
        }
        if (m_editors.ConfirmReplaceSupplementary(n, m_askBeforeReplace))
            m_db.setSupplementaryText(n, text);
        last = n;
        if (m_host.StopImport || !src.have)
            return false;
    }
    return src.have;
}

bool PanelImageReader::readCycles(Source& src)
{
    m_db.ClearCycles();
    int last = -1;
    auto get = [&src](uint8_t& b) { return src.get(b); };
    while (src.contiguous() && src.byte != 0xFF) {
        uint8_t cycle = 0;
        src.get(cycle);
        // The body is read into a local and stored only when complete, so a broken record leaves
        // its cycle cleared, not half filled. The range test comes first because the number
        // indexes Cycles.
        Cycle read;
        if (cycle >= kCycleCount || readCycleBody(get, CycleHalf{}, read) != CycleRecordStatus::Ok) {
            reportDamage(resText(453) + "\r" + FormatMsg(449, last >= 0 ? std::to_string(last) : std::string("...")));
            return src.have;
        }
        m_db.Cycles[cycle] = read;
        last = cycle;
        if (m_host.StopImport || !src.have)
            return false;
    }
    return src.have;
}

// Every step that can refuse the file comes before beforeTakeOver, so the callback runs only for
// an open that goes through. Progress is shown here and hidden by the reader on each of its return
// paths.
bool openPanelDatabase(PanelDatabase& db, const std::string& fileName, bool binary, ImportEditors& editors,
                       ProgressHost& host, Asker& asker, const std::function<void()>& beforeTakeOver)
{
    host.showProgress(resText(274));
    auto read = std::make_unique<PanelDatabase>(db);
    clearForOpen(*read);
    // An open never asks: the new lists start empty.
    StandardImportEditors fresh(*read, asker, host);
    PanelImageReader reader(*read, fresh, host, asker);
    if (!reader.ReadPanelImage(fileName, ImageSection::All, false, binary) || reader.damaged() || host.StopImport)
        return false;
    // The order matters: refineFirmware relies on the FwVersion and PanelType set from the header,
    // and on the records the reader has already stored.
    applyImageHeader(*read, reader.configBuffer());
    refineFirmware(*read);
    if (beforeTakeOver)
        beforeTakeOver();
    // The caller's editors are reset only now; during the read, a separate set bound to the copy
    // was in use, so a failed open leaves their state alone.
    for (ItemKind k : {ItemKind::Lines, ItemKind::Destinations, ItemKind::Stops, ItemKind::Mim})
        editors.beginImport(k);
    editors.beginSupplementaryImport();
    copyDocument(db, *read);
    return true;
}

} // namespace kezo::inner
