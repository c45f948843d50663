/*
 * Converts a panel's content to a memory image and back. Writing goes through layoutOuterImage: it
 * builds a configuration part of 64 or 80 bytes, places the sections behind it and patches each
 * section's address into that part once its data fit. The result is turned into Intel HEX or
 * binary and saved. Reading runs the other way: readImage checks the configuration part, brings it
 * to the 80-byte form, then visits the sections by rising address. Both directions must agree on
 * the pointer offsets, the values for an absent section and the 32 bytes between a name record and
 * its data.
 */
#include "common/core/outerimage.h"

#include "common/core/fontfile.h"
#include "common/core/recordlimits.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <bitset>

namespace kezo {

// Any value other than Lines or Destinations falls through to the stops, so a new kind would
// silently share their list.
ItemList& OuterPanelContent::list(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return LINKY;
    case ItemKind::Destinations: return CILE;
    default: return ZASTAVKY;
    }
}

const ItemList& OuterPanelContent::list(ItemKind kind) const
{
    // The cast only reuses the switch above; the non-const overload changes nothing, and the
    // result is handed on as const.
    return const_cast<OuterPanelContent*>(this)->list(kind);
}

std::string OuterImageProfile::sectionName(std::string_view letters) const
{
    // The cut is made on the joined text, so a long title can push part or all of the version out
    // of the name.
    std::string s = std::string(letters) + ": " + title + " - " + version;
    return s.substr(0, kPanelNameMax);
}

namespace {

// 64 KB, the reach of a two-byte pointer. Sections addressed by such a pointer alone must
// therefore start below this.
constexpr uint32_t kBank = 0x10000;
constexpr size_t kBufferSize = 256; // the writers' section buffer: each full one starts new records
// As pointer values '?' is 63 and 'O' is 79, the offsets of the last byte of a 64-byte and an
// 80-byte configuration part. That byte is set to 0xFF, the end mark of a section, so an absent
// section's pointer leads to an empty one.
constexpr uint8_t kAbsentU = '?';
constexpr uint8_t kAbsentW = 'O';

uint32_t align32(uint32_t a)
{
    // Rounds up to a multiple of 32 and leaves a multiple as it is: 33 becomes 64, 64 stays 64.
    return (a + 31u) & ~31u;
}

// Pointers in the configuration part are stored high byte first, unlike the length words of the
// records. Bits above the sixteenth are dropped, so callers reduce larger addresses themselves.
void putU16(OuterConfigBuffer& h, size_t at, uint32_t v)
{
    // Nothing is written unless both bytes fit, so the buffer never ends up with half a pointer.
    if (at + 1 >= h.size())
        return;
    h[at] = uint8_t(v >> 8);
    h[at + 1] = uint8_t(v);
}

uint32_t getU16(const OuterConfigBuffer& h, size_t at)
{
    // There is no range check here, unlike in putU16; callers pass fixed offsets inside the
    // buffer.
    return uint32_t(h[at] << 8 | h[at + 1]);
}

void putPreset(OuterConfigBuffer& h, size_t at, const TFieldPreset& p)
{
    // The high nibble is the fixed mark 0xE and the font number keeps its low four bits: font 3
    // gives 0xE3. getPreset strips the mark again.
    h[at] = uint8_t(0xE0 + (p.Font & 0x0F));
    h[at + 1] = p.Spacing;
    h[at + 2] = p.Shift;
    h[at + 3] = p.Interval;
}

TFieldPreset getPreset(const OuterConfigBuffer& h, size_t at)
{
    return {uint8_t(h[at] & 0x0F), h[at + 1], h[at + 2], h[at + 3]};
}

using C = OuterCommand;
// Bits 0-7 of byte 9 and of byte 10 ("W"); kA only counts with firmware "3.18".
constexpr C kByte9[8] = {C::l, C::lA, C::z, C::zA, C::zI, C::zD, C::CommandBit6, C::aA};
constexpr C kByte10[8] = {C::aL, C::aSL, C::aSZ, C::aSD, C::aSC, C::zC, C::zN, C::kA};

// Bit b of the result stands for bits[b], so the order of the two tables is part of the image
// format. The mask then clears commands the panel type or firmware does not take: 0xDD clears bits
// 1 and 5.
uint8_t commandByte(const TOuterPanelConfig& c, const C (&bits)[8], uint8_t mask)
{
    uint8_t v = 0;
    for (int b = 0; b < 8; ++b)
        if (c.on(bits[b]))
            v = uint8_t(v | (1 << b));
    return uint8_t(v & mask);
}

// Fills the fields common to both types first, then those whose place differs by type. Section
// pointers start out as absent; layoutOuterImage overwrites the ones whose sections are really
// written.
OuterConfigBuffer buildConfigPart(const TOuterPanelConfig& c, const OuterImageProfile& profile,
                                  const DeviceCodeTable* tbk)
{
    OuterConfigBuffer h{};
    const bool u = c.typeU();
    h[0] = u ? kOuterTypeU : kOuterTypeW;
    std::copy(c.LineWindow.begin(), c.LineWindow.end(), h.begin() + 1);
    std::copy(c.DestWindow.begin(), c.DestWindow.end(), h.begin() + 5);
    putPreset(h, 13, c.LinePreset);
    putPreset(h, 17, c.DestPreset);
    const uint8_t absent = u ? kAbsentU : kAbsentW;
    for (size_t at : {21, 23, 25, 27})
        putU16(h, at, absent);
    // The code table's pointer is marked absent by 0, not by the '?' or 'O' of the others.
    putU16(h, 29, 0);
    // The data version takes bytes 31 to 46 and is padded with 0x0D. The test on i keeps a longer
    // string from spilling into the stop window at 47; the padding is not passed through the
    // device code table.
    for (size_t i = 0; i < 16; ++i)
        h[31 + i] = i < std::min(c.DataVersion.size(), kDataVersionMax)
                        ? (tbk ? tbk->encode(uint8_t(c.DataVersion[i])) : uint8_t(c.DataVersion[i]))
                        : 0x0D;
    // Type "U" ends at byte 63 and has Properties at byte 10, where "W" has its second command
    // byte. It returns here because the stop window, brightness and panel number do not exist in
    // its 64 bytes.
    if (u) {
        h[9] = commandByte(c, kByte9, 0xDD); // no lA, no zD
        h[10] = c.Properties;
        h[11] = 0xFC;
        h[12] = 0x80;
        h[63] = 0xFF;
        return h;
    }
    h[9] = commandByte(c, kByte9, 0xFF);
    h[10] = commandByte(c, kByte10, c.FwVersion >= Fw318 ? 0xFF : 0x7F);
    h[11] = c.Properties;
    std::copy(c.StopWindow.begin(), c.StopWindow.end(), h.begin() + 47);
    putPreset(h, 51, c.StopPreset);
    for (size_t at : {55, 57, 59, 61, 63})
        putU16(h, at, kAbsentW);
    // Bytes 66 to 68 hold a 24-bit stops address in the order middle, low, high. These two lines
    // preset it to 79, meaning absent; for other firmware the bytes stay zero, which makes the
    // reader fall back to the pointer at 55.
    if (profile.stops24EveryW || c.FwVersion >= Fw308) {
        h[66] = 0;
        h[67] = kAbsentW;
    }
    h[77] = c.Brightness;
    h[78] = c.PanelNumber;
    h[79] = 0xFF;
    return h;
}

// The record text a destination is written with: while equivalents are in use only up to its last CR.
std::string_view destinationText(std::string_view data, bool cut)
{
    return writtenRecord(data, cut);
}

// Refused, with nothing made, where a key's width or a record's length word cannot hold it.
RecordBytes recordSection(const ItemList& list, size_t keyChars, bool cutEquivalents)
{
    // The end mark is added only to a section that was accepted; a refused one goes back with its
    // fault for Layout::records to report.
    RecordBytes out = buildRecords(list, keyChars, cutEquivalents);
    if (!out.refused())
        out.bytes += char(0xFF);
    return out;
}

// Predicts a section's size without building it: 32 bytes for the name, 1 for the end mark, and
// per record the text plus its key and length word. One stop with a 10-byte text gives 33 + 10 + 6
// = 49. An empty list takes no space since it gets no name either.
size_t estimate(const ItemList& list, size_t perRecord, bool cutEquivalents)
{
    if (list.empty())
        return 0;
    size_t n = 32 + 1;
    for (const std::string& e : list.entries())
        n += destinationText(entryData(e), cutEquivalents).size() + perRecord;
    return n;
}

// Each used row becomes three bytes, with 0xFF after the last. Without used rows the result is
// empty, lacking even the end mark, which tells the caller to leave the pointer absent.
std::vector<uint8_t> autoformatRows(const TAutoformatTable& t, int limit)
{
    std::vector<uint8_t> out;
    const int n = t.usedRows(limit);
    if (n == 0)
        return out;
    for (int i = 0; i < n; ++i) {
        const AutoformatRow& r = t.Rows[size_t(i)];
        out.push_back(uint8_t(0xE0 + (r.Font & 0x0F)));
        out.push_back(r.Spacing);
        out.push_back(r.Shift);
    }
    out.push_back(0xFF);
    return out;
}

// Lays the sections out after the configuration part, with the limits of both containers.
class Layout {
public:
    // Keeps references to the image, configuration and profile, so all three must outlive this
    // object. Writing starts right behind the configuration part.
    Layout(OuterImageLayout& out, const TOuterPanelConfig& c, const OuterImageProfile& p)
        : m_out(out), m_config(c), m_profile(p), m_cur(uint32_t(out.headerSize))
    {
        // Firmware "1.6" has two banks; later firmware up to the profile's last bank.
        m_limit = (c.typeU() ? 2u : uint32_t(p.lastBank + 1)) * kBank;
    }

    uint32_t cur() const { return m_cur; }
    // The first error wins, so a later failure on the way out cannot hide the cause. It returns
    // false so that callers can report and leave in one statement.
    bool fail(int id, std::string key = {})
    {
        if (!m_out.errorId) {
            m_out.errorId = id;
            m_out.errorKey = std::move(key);
        }
        return false;
    }
    // A key cut to three digits would come back as another record, a record cut would lose its end.
    bool records(const ItemList& list, size_t keyChars, bool cutEquivalents)
    {
        // The whole section is built before any of it is placed, so a refused record leaves no
        // partial data in the image.
        const RecordBytes section = recordSection(list, keyChars, cutEquivalents);
        if (section.refused())
            return fail(section.fault.textId, section.fault.key);
        return data(std::vector<uint8_t>(section.bytes.begin(), section.bytes.end()));
    }

    // A name record; the address of the data after it, 0 after an error. Sections other than the stops written
    // last must start in the first bank.
    uint32_t name(std::string_view text, bool firstBank = true)
    {
        // Aligned twice: before the name so it starts a 32-byte slot, and after it so the data
        // start the next one. A name put at 0x0080 gives data at 0x00A0, the address that goes
        // into the configuration part.
        m_cur = align32(m_cur);
        if (m_cur >= m_limit) {
            fail(433);
            return 0;
        }
        if (!put(std::vector<uint8_t>(text.begin(), text.end())))
            return 0;
        m_cur = align32(m_cur);
        // The check is on the data address, not the name's: a name at 0xFFE0 fits the first bank,
        // but its data would start at 0x10000 and fail.
        if (firstBank && m_cur >= kBank) {
            fail(435);
            return 0;
        }
        return m_cur;
    }

    // For a section without a name record of its own, which still has to start on a 32-byte
    // boundary in the first bank.
    bool alignData()
    {
        m_cur = align32(m_cur);
        if (m_cur >= kBank)
            return fail(435);
        return true;
    }

    // Section data, cut as the writers' buffer cuts it.
    bool data(const std::vector<uint8_t>& bytes)
    {
        // 600 bytes become blocks of 256, 256 and 88, placed one directly after the other, so the
        // cut leaves no gap in the addresses.
        for (size_t i = 0; i < bytes.size(); i += kBufferSize)
            if (!put(std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(i),
                                          bytes.begin() + std::ptrdiff_t(std::min(bytes.size(), i + kBufferSize)))))
                return false;
        return true;
    }

private:
    // The one place where blocks are added and the position moves, so the limit and the memory
    // warning cover names and data alike.
    bool put(std::vector<uint8_t> bytes)
    {
        if (bytes.empty())
            return true;
        // The end is taken before the bytes are moved into the block, and in 64 bits so the sum
        // cannot wrap. An end equal to the limit still fits.
        const uint64_t end = uint64_t(m_cur) + bytes.size();
        if (end > m_limit)
            return fail(433);
        if (end > 2 * kBank)
            m_out.warnMemory = true;
        // The block must get the old position, so it is stored before m_cur advances.
        m_out.blocks.push_back({m_cur, std::move(bytes)});
        m_cur = uint32_t(end);
        m_out.end = m_cur;
        return true;
    }

    OuterImageLayout& m_out;
    const TOuterPanelConfig& m_config;
    const OuterImageProfile& m_profile;
    uint32_t m_cur;
    uint32_t m_limit = 0;
};

// Each string in use becomes its digit, a length byte and the text: string 3 with "AB" gives '3',
// 2, 'A', 'B'. No end mark follows, so the reader also has to stop at a gap or at the next
// section's name.
std::vector<uint8_t> formatStringBytes(const PanelFormatStrings& fs)
{
    std::vector<uint8_t> out;
    for (int j = 0; j < 10; ++j) {
        const std::string& s = fs.Strings[size_t(j)];
        if (s.empty())
            continue;
        const std::string t = s.substr(0, 255); // the length is one byte
        out.push_back(uint8_t('0' + j));
        out.push_back(uint8_t(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

} // namespace

// On failure the image comes back early with errorId set, so callers must check ok() before using
// it. The order of the sections here decides their addresses.
OuterImageLayout layoutOuterImage(const OuterPanelContent& db, const OuterImageProfile& profile,
                                  const OuterWriteOptions& options)
{
    const TOuterPanelConfig& c = db.Config;
    OuterImageLayout img;
    img.headerSize = c.typeU() ? 64 : 80;
    img.header = buildConfigPart(c, profile, options.tbk);
    img.end = uint32_t(img.headerSize);
    Layout lay(img, c, profile);
    // Called only after a section's data were placed, so a pointer never names a section that
    // failed. With 64 bytes, offset 63 has room for one byte only and takes the second branch.
    auto slot = [&](size_t at, uint32_t address) {
        if (at + 1 < img.headerSize)
            putU16(img.header, at, address);
        else if (at < img.headerSize)
            img.header[at] = uint8_t(address >> 8); // "U": only the high byte of the 4-digit destinations
    };

    if (!db.FormatStrings.Name.empty()) {
        const uint32_t a = lay.name(db.FormatStrings.Name.substr(0, kPanelNameMax));
        if (!a || !lay.data(formatStringBytes(db.FormatStrings)))
            return img;
        slot(61, a);
    }
    if (!db.CodeTable.Name.empty()) {
        const uint32_t a = lay.name(db.CodeTable.Name.substr(0, kPanelNameMax));
        if (!a || !lay.data(std::vector<uint8_t>(db.CodeTable.Codes.begin(), db.CodeTable.Codes.end())))
            return img;
        slot(29, a);
    }
    // Autoformat rows are written only while one of these commands is on and at least one table
    // has a first row; otherwise neither the name nor the pointers are made.
    if (c.IbisCommands.any({C::zA, C::zI, C::aA}) &&
        (!db.DatabaseAFC.firstRowEmpty() || !db.DatabaseAFD.firstRowEmpty())) {
        uint32_t a = lay.name(profile.sectionName("AFM"));
        if (!a)
            return img;
        if (const auto rows = autoformatRows(db.DatabaseAFC, kAfcRows); !rows.empty()) {
            if (!lay.data(rows))
                return img;
            slot(57, a);
        }
        // Both tables share the one "AFM" name, so the second starts at the next boundary instead
        // of after a name. If the first table was empty, the position is already aligned and the
        // address stays that of the name's data.
        if (!lay.alignData())
            return img;
        a = lay.cur();
        if (const auto rows = autoformatRows(db.DatabaseAFD, kAfdRows); !rows.empty()) {
            if (!lay.data(rows))
                return img;
            slot(59, a);
        }
    }
    {
        const uint32_t a = lay.name(profile.sectionName("FNT"));
        if (!a)
            return img;
        // Fonts are the one section that is required: an empty result is error 436, not an absent
        // pointer. The glyph arrangement depends on the panel type.
        const auto bytes =
            fontSectionBytes(db.Fonts, db.KeyTable, c.typeU() ? FontLayout::PerGlyph : FontLayout::PerFont);
        if (bytes.empty()) {
            lay.fail(436);
            return img;
        }
        if (!lay.data(bytes))
            return img;
        slot(21, a);
    }
    // An empty list counts as success and keeps its absent pointer. Otherwise name, records and
    // pointer follow in that order, and any failure is already noted in the image.
    auto recordSection = [&](const char* letters, const ItemList& list, size_t keyChars, bool cut, size_t at) {
        if (list.empty())
            return true;
        const uint32_t a = lay.name(profile.sectionName(letters));
        if (!a || !lay.records(list, keyChars, cut))
            return false;
        slot(at, a);
        return true;
    };
    if (!recordSection("LIN", db.LINKY, 3, false, 23))
        return img;

    // Four-digit destinations differ in key width and also in the pointer they use, 63 instead of
    // 25, so the reader can tell the width from the pointer alone.
    const bool zC = c.fourDigitDestinations();
    const bool cut = options.cutDestinationEquivalents;
    auto destinations = [&] { return recordSection("CIL", db.CILE, zC ? 4 : 3, cut, zC ? 63 : 25); };
    // Stops may lie beyond the first bank, so they can have two pointers. For 0x10020, bytes 66,
    // 67 and 68 become 0x00, 0x20 and 0x01; the two-byte pointer would get 0x0020, and only if the
    // profile wants it in every bank.
    auto stopPointer = [&](uint32_t a) {
        if (a < kBank || profile.stops16InEveryBank)
            slot(55, a % kBank);
        if (!c.typeU() && (profile.stops24EveryW || c.FwVersion >= Fw308)) {
            img.header[66] = uint8_t(a >> 8);
            img.header[67] = uint8_t(a);
            img.header[68] = uint8_t(a >> 16);
        }
    };
    const size_t stopsSize = estimate(db.ZASTAVKY, 6, false);
    const size_t destSize = estimate(db.CILE, zC ? 6 : 5, cut);
    // Equal sizes keep the destinations first, since the comparison is strict. The sizes are
    // estimates made before placing, so the limits in Layout still decide whether the data fit.
    const bool stopsFirst =
        profile.stopsFirstWhenSmaller && stopsSize < destSize && (lay.cur() % kBank) + stopsSize < 65487;
    if (stopsFirst) {
        if (!db.ZASTAVKY.empty()) {
            const uint32_t a = lay.name(profile.sectionName("DRU"));
            if (!a || !lay.records(db.ZASTAVKY, 4, false))
                return img;
            stopPointer(a);
        }
        // The result needs no check: a failure has set errorId in the image that is returned next.
        destinations();
        return img;
    }
    if (!destinations() || db.ZASTAVKY.empty())
        return img;
    // The stops written last may start in the second bank.
    const uint32_t a = lay.name(profile.sectionName("DRU"), false);
    // Zero can serve as the error value because no section starts inside the configuration part.
    if (!a)
        return img;
    if (a >= 2 * kBank)
        return lay.fail(435), img;
    // Firmware below Fw308 with stops in the second bank is either refused or written with a
    // warning, as the profile says.
    if (a >= kBank && c.FwVersion < Fw308) {
        if (profile.stopsBeyondBank0Refused)
            return lay.fail(435), img;
        img.warnStopsBank = true;
    }
    if (!lay.records(db.ZASTAVKY, 4, false))
        return img;
    stopPointer(a);
    return img;
}

std::string outerImageHex(const OuterImageLayout& layout)
{
    return imageHex(layout.headerBytes(), layout.blocks, 6 * kBank);
}

std::vector<uint8_t> outerImageBin(const OuterImageLayout& layout)
{
    return imageBin(layout.headerBytes(), layout.blocks);
}

bool writeOuterImage(const OuterPanelContent& content, const std::string& fileName, ImageContainer container,
                     const OuterImageProfile& profile, const OuterWriteOptions& options, Asker& asker)
{
    // Asked before the layout is made and before the file is opened, so a refusal leaves an
    // existing file untouched.
    if (content.Config.typeU() && hasCode255(content.Fonts) &&
        !asker.confirm(profile.text(437) + "\r" + profile.text(438)))
        return false;
    const OuterImageLayout img = layoutOuterImage(content, profile, options);
    // A profile without kz110Warning gives no warnings at all. They are shown on success and also
    // before a layout error, since the flags may have been set before the layout failed.
    auto warnings = [&] {
        if (!profile.kz110Warning)
            return;
        if (img.warnStopsBank)
            asker.warn(profile.text(profile.kz110Warning) + "\r" + profile.text(profile.kz110StopsBank));
        if (img.warnMemory)
            asker.warn(profile.text(profile.kz110Warning) + "\r" + profile.text(profile.kz110Memory));
    };
    if (!img.ok()) {
        warnings();
        // Errors about a single record carry its key and get a text that includes it; the others
        // need just the number.
        asker.error(img.errorKey.empty() ? profile.text(img.errorId)
                                         : recordFaultText(profile.strings, {img.errorId, img.errorKey}));
        return false;
    }
    QByteArray bytes;
    if (container == ImageContainer::IntelHex) {
        const std::string text = outerImageHex(img);
        bytes = QByteArray(text.data(), qsizetype(text.size()));
    } else {
        const std::vector<uint8_t> bin = outerImageBin(img);
        bytes = QByteArray(reinterpret_cast<const char*>(bin.data()), qsizetype(bin.size()));
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves the former file in place.
    QSaveFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        asker.error(profile.format(461, fileName));
        return false;
    }
    warnings();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------

StandardOuterImportEditors::StandardOuterImportEditors(OuterPanelContent& content, const OuterImageProfile& profile,
                                                       Asker& asker, ProgressHost& host)
    : m_content(content), m_profile(profile), m_host(host),
      m_sessions{OverwriteSession(asker), OverwriteSession(asker), OverwriteSession(asker)}
{
}

void StandardOuterImportEditors::beginImport(ItemKind kind)
{
    // Each kind has its own session, so an answer given for the lines does not carry over to the
    // stops. Resetting makes the next conflict ask again; numbers above 2 share the last session.
    m_sessions[std::min<size_t>(size_t(kind), 2)].reset();
}

// True means the caller may insert the key: it was free, or the old entry has just been removed
// here. Without asking, an existing entry is kept, so the first of two equal keys wins.
bool StandardOuterImportEditors::ConfirmReplace(ItemKind kind, std::string_view key, bool ask)
{
    ItemList& list = m_content.list(kind);
    int index = -1;
    if (!list.FindItem(key, index))
        return true;
    if (!ask)
        return false;
    static constexpr int questions[3] = {406, 403, 405};
    const size_t k = std::min<size_t>(size_t(kind), 2);
    OverwriteSession& s = m_sessions[k];
    const bool replace = s.mayReplace(m_profile.format(questions[k], key));
    // The stop is passed to the host, where the readers check it after each record; the answer for
    // the current key still takes effect.
    if (s.stopped())
        m_host.StopImport = true;
    if (!replace)
        return false;
    list.remove(index);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------

void normaliseConfigPart(OuterConfigBuffer& h, uint8_t type)
{
    if (type == kOuterTypeU) {
        // Properties have to be copied to byte 11 before byte 10 is cleared. Byte 10 then reads as
        // "W" commands that are all off.
        h[11] = h[10];
        h[10] = 0;
        h[12] = 0;
        h[46] = 0x0D;
        std::fill(h.begin() + 47, h.begin() + 51, 0);
        h[51] = 0xE1;
        h[52] = 1;
        h[53] = 10;
        h[54] = 10;
        for (size_t at : {55, 57, 59, 61, 63})
            putU16(h, at, kAbsentU);
        // Offset 63 above filled bytes 63 and 64, so this starts at 65. The zeros in 66 to 68 send
        // the stops to the pointer at 55, which was just marked absent.
        std::fill(h.begin() + 65, h.begin() + 79, 0);
        h[79] = 0xFF;
    } else if (type == kOuterTypeV) {
        putU16(h, 63, kAbsentW);
        std::fill(h.begin() + 65, h.begin() + 79, 0);
        h[79] = 0xFF;
    }
}

// The index is the number of the section kind, and 0 means the section is not there. The buffer
// must already be normalised; type is still needed because "W" alone has a format string pointer
// at 61.
std::array<uint32_t, kOuterSectionKinds> outerSectionAddresses(const OuterConfigBuffer& h, uint8_t type)
{
    std::array<uint32_t, kOuterSectionKinds> a{};
    a[1] = getU16(h, 21);
    a[2] = getU16(h, 23);
    a[3] = getU16(h, 25);
    a[4] = getU16(h, 63);
    // The 24-bit address is preferred when any of its bytes is set: 0x00, 0x20, 0x01 in bytes 66
    // to 68 give 0x10020. All zero means the image has just the two-byte pointer.
    a[5] = (h[66] || h[67] || h[68]) ? uint32_t(h[68]) << 16 | uint32_t(h[66]) << 8 | h[67] : getU16(h, 55);
    a[6] = getU16(h, 29);
    a[7] = type == kOuterTypeW ? getU16(h, 61) : 0;
    a[8] = getU16(h, 57);
    a[9] = getU16(h, 59);
    // Runs before the subtraction below, because the absent values must be recognised as they were
    // stored.
    for (uint32_t& v : a)
        if (v == 63 || v == 79)
            v = 0;
    // The code table and format strings are read together with their names, so their addresses
    // step back to the name record: 0x00A0 becomes 0x0080. The test keeps 0 at 0 instead of
    // wrapping to a huge address.
    for (int k : {6, 7})
        a[size_t(k)] = a[size_t(k)] >= 32 ? a[size_t(k)] - 32 : 0;
    return a;
}

void applyConfigPart(TOuterPanelConfig& c, const OuterConfigBuffer& h, uint8_t type, const DeviceCodeTable* tbk)
{
    // The firmware version is not taken from the image; the type alone selects one of two values.
    c.FwVersion = type == kOuterTypeU ? Fw16 : Fw211;
    c.PanelNumber = h[78];
    c.Brightness = h[77];
    std::copy(h.begin() + 1, h.begin() + 5, c.LineWindow.begin());
    std::copy(h.begin() + 5, h.begin() + 9, c.DestWindow.begin());
    for (int b = 0; b < 8; ++b) {
        c.set(kByte9[b], (h[9] >> b) & 1);
        c.set(kByte10[b], (h[10] >> b) & 1);
    }
    c.Properties = h[11];
    c.LinePreset = getPreset(h, 13);
    c.DestPreset = getPreset(h, 17);
    c.DataVersion.clear();
    // 0x0D is skipped wherever it stands rather than ending the text. The test is made on the
    // stored byte, before decoding.
    for (size_t i = 31; i <= 45; ++i)
        if (h[i] != 0x0D)
            c.DataVersion += char(tbk ? tbk->decode(h[i], 'd') : h[i]);
    std::copy(h.begin() + 47, h.begin() + 51, c.StopWindow.begin());
    c.StopPreset = getPreset(h, 51);
}

// ---------------------------------------------------------------------------------------------------------------

bool OuterImageReader::ReadPanelImage(const std::string& fileName, OuterSection kind, bool second, bool binary)
{
    // The largest image is 384 KB; as Intel HEX with generous line ends it stays far below this.
    constexpr size_t kMaxFileSize = 16 * 1024 * 1024;
    std::string bytes;
    bool tooLarge = false;
    // A file over the limit gets its own message; any other failure is reported as a read error.
    if (!readImageFile(fileName, kMaxFileSize, bytes, tooLarge)) {
        m_host.hideProgress();
        m_asker.error(m_profile.format(tooLarge ? 455 : 461, fileName));
        return false;
    }
    return readImage(bytes, fileName, kind, second, binary);
}

void OuterImageReader::reportDamage(const std::string& text)
{
    // Damage does not end the read by itself. The flag outlives the message, so it also covers
    // files that were read to the end.
    m_damaged = true;
    m_asker.error(text);
}

// Returns false when the configuration part is refused or the source throws; a damaged section
// alone still gives true and sets m_damaged. Nothing in m_db changes before the configuration part
// is complete, but sections read before a later exception stay.
bool OuterImageReader::readImage(std::string_view bytes, const std::string& fileName, OuterSection kind,
                                 bool second, bool binary)
{
    m_host.setProgress(0);
    m_fileName = fileName;
    m_damaged = false;
    m_configRead = false;
    m_lastBank = 0;
    // Existing keys are asked about only when a single section is imported; a full read keeps the
    // first entry of a key without a question.
    m_ask = kind != OuterSection::All;
    ImageByteSource src(bytes, binary, m_host, m_profile.banks);
    bool result = true;
    try {
        src.advance();
        const uint8_t type = src.have ? src.byte : 0;
        bool accepted = src.have && src.address == 0 &&
                        (type == kOuterTypeU || type == kOuterTypeV || type == kOuterTypeW);
        // With this profile setting the image and the panel must both be type "U" with firmware up
        // to Fw16, or both not.
        if (accepted && m_profile.typeFollowsFirmware)
            accepted = (type == kOuterTypeU) == (panelFirmware <= Fw16);
        if (!accepted) {
            m_host.hideProgress();
            m_asker.error(m_profile.text(418) + "\r" + fileName);
            return false;
        }
        m_type = type;
        m_config.fill(0);
        m_config[0] = type;
        const uint32_t size = type == kOuterTypeW ? 80 : 64;
        // Each byte must sit at exactly its own address. A gap would shift fields and pointers, so
        // the image is refused instead of filled up.
        for (uint32_t i = 1; i < size; ++i) {
            if (!src.advance() || src.address != i) {
                m_host.hideProgress();
                m_asker.error(m_profile.format(419, fileName));
                return false;
            }
            m_config[i] = src.byte;
        }
        normaliseConfigPart(m_config, type);
        m_configRead = true;
        m_addresses = outerSectionAddresses(m_config, type);
        if (kind == OuterSection::All) {
            // These sections are optional in an image. Without clearing them first, a full read of
            // an image that lacks them would keep the former ones.
            m_db.CodeTable.Name.clear();
            m_db.FormatStrings.Name.clear();
            m_db.DatabaseAFC.clear();
            m_db.DatabaseAFD.clear();
        }
        m_host.StopImport = false;
        // Marks kinds already handled, so that each is visited at most once and the loop ends even
        // when several pointers are equal.
        std::bitset<kOuterSectionKinds> done;
        src.advance();
        uint32_t current = size - 1;
        while (!m_host.StopImport) {
            // NextImageSection: a section at the current address (first kind first), else the nearest above.
            int next = 0;
            uint32_t best = 0x20000;
            for (int k = 1; k < kOuterSectionKinds; ++k) {
                const uint32_t a = m_addresses[size_t(k)];
                // Because a >= best is skipped, the lower kind number wins a tie. Addresses below
                // the current position are passed over since the source has already gone past
                // them, and 0x20000 is the exclusive upper bound.
                if (done[size_t(k)] || !a || a < current || a >= best)
                    continue;
                best = a;
                next = k;
            }
            if (!next)
                break;
            done.set(size_t(next));
            current = best;
            const auto sectionKind = OuterSection(next);
            // An unwanted section is marked done without consuming its bytes, so another kind at
            // the same address can still be chosen.
            if (kind != OuterSection::All && sectionKind != kind)
                continue;
            while (src.have && src.address < best)
                src.advance();
            if (!src.have || src.address != best) {
                // The data never reach the address the configuration part gives: say so, read what lies above.
                reportDamage(m_profile.format(419, fileName));
                if (!src.have)
                    break;
                continue;
            }
            src.beginSection();
            if (!readSection(src, sectionKind, second))
                break;
            // Moves past the data just read, so a pointer into the middle of them does not start
            // another section.
            if (src.have)
                current = std::max(current, src.address);
        }
        // An Intel HEX file must still reach its end record: a cut file is reported, not taken as whole.
        if (!binary && !m_host.StopImport)
            while (src.advance()) {
            }
    } catch (const ImageReadError& e) {
        reportDamage(m_profile.text(e.id()) + "\r" + fileName);
        result = false;
    }
    m_lastBank = src.lastBank();
    m_host.hideProgress();
    return result;
}

// False from a reader ends the whole import; true goes on to the next section, even after damage
// that was reported.
bool OuterImageReader::readSection(ImageByteSource& src, OuterSection kind, bool second)
{
    switch (kind) {
    case OuterSection::Fonts: return readFonts(src);
    case OuterSection::Lines:
    case OuterSection::Destinations3:
    case OuterSection::Destinations4:
    case OuterSection::Stops: return readRecords(src, kind, second);
    case OuterSection::CodeTable: return readCodeTable(src, second);
    case OuterSection::FormatStrings: return readFormatStrings(src, second);
    case OuterSection::AFC:
    case OuterSection::AFD: return readAutoformat(src, kind, second);
    case OuterSection::All: break;
    }
    return true;
}

bool OuterImageReader::readFonts(ImageByteSource& src)
{
    // Fonts are replaced as a whole even in a single import. The key table returns to its default
    // first, so it holds no entries from the former fonts.
    m_db.Fonts.clear();
    m_db.KeyTable = DefaultKeyTable(PanelFamily::Outer);
    const FontReadResult r = readImageFontSection(src, m_db.Fonts, m_db.KeyTable, [this] { return m_host.StopImport; });
    if (!r.skippedCodes.empty())
        m_asker.warn(skippedGlyphsMessage(m_profile.text(kTextSkippedGlyphs), r.skippedCodes, m_fileName));
    if (!r.ok())
        reportDamage(m_profile.text(m_profile.fontsError) + "\r" + m_fileName);
    return true;
}

// A record is a key of three or four characters, a length word with its low byte first, and the
// text. Any damage ends this section but keeps the records already inserted.
bool OuterImageReader::readRecords(ImageByteSource& src, OuterSection kind, bool second)
{
    const ItemKind ik = kind == OuterSection::Lines ? ItemKind::Lines
                        : kind == OuterSection::Stops ? ItemKind::Stops
                                                      : ItemKind::Destinations;
    ItemList& list = m_db.list(ik);
    m_editors.beginImport(ik);
    // With second set, the records are merged into the existing list; otherwise the section
    // replaces it.
    if (!second)
        list.clear();
    const bool ask = m_ask;
    const bool destination = ik == ItemKind::Destinations;
    const size_t keyLength = (kind == OuterSection::Lines || kind == OuterSection::Destinations3) ? 3 : 4;
    const int errorId = ik == ItemKind::Lines ? 446 : destination ? 447 : 448;
    // Damage messages name the last sound record; the dots stand in when the very first one is
    // broken.
    std::string lastKey = "...";
    auto damaged = [&] {
        reportDamage(m_profile.text(errorId) + "\r" + m_profile.format(449, lastKey));
        return true; // the next section is read
    };
    while (src.contiguous() && src.byte != 0xFF) {
        std::string key;
        for (size_t i = 0; i < keyLength; ++i) {
            const uint8_t c = src.byte;
            // Checked before each byte is taken, so a gap, the end of the data or a foreign
            // character stops the read inside the key. 'X' is accepted for destinations alone.
            if (!src.contiguous() || !((c >= '0' && c <= '9') || (destination && c == 'X')))
                return damaged();
            uint8_t b = 0;
            src.get(b);
            key += char(b);
        }
        // Three-character keys are widened to the four used in the lists: "012" becomes "0012".
        // The unnumbered "XXX" gets its own key, since a leading zero would turn it into something
        // else.
        if (keyLength == 3)
            key = key == "XXX" ? std::string(kUnnumberedKey) : "0" + key;
        // Must follow the widening, so that "XXX" passes as the unnumbered key while a mixed one
        // such as "1X2", now "01X2", is refused.
        if (m_profile.xOnlyAsUnnumbered && key.find('X') != std::string::npos && key != kUnnumberedKey)
            return damaged();
        unsigned length = 0;
        std::string data;
        if (!src.getU16le(length) || !src.get(length, data))
            return damaged();
        // Stops in such a profile keep all their text, and one without any CR gets a CR at the
        // end.
        if (ik == ItemKind::Stops && m_profile.keepStopEquivalents) {
            if (!data.empty() && data.find('\r') == std::string::npos)
                data += '\r';
        } else if (!data.empty()) {
            KeepFirstLine(data);
        }
        // its CR added, the record would pass its length word: no panel holds it
        if (!recordFits(data.size())) {
            reportDamage(m_profile.text(errorId) + "\r" + m_profile.format(kTextRecordTooLong, key) + "\r" +
                         m_fileName);
            return true;
        }
        lastKey = key;
        // ConfirmReplace comes first and may remove the old entry. An empty text is not inserted,
        // so agreeing to replace with an empty record deletes the key.
        if (m_editors.ConfirmReplace(ik, key, ask) && !data.empty())
            list.insert(key, data);
        if (m_host.StopImport)
            return false;
    }
    return true;
}

std::string OuterImageReader::readName(ImageByteSource& src, uint32_t dataAddress)
{
    // The name fills the 32-byte slot before the data: it ends at a 0xFF, a gap or the data.
    std::string name;
    // Bytes are consumed up to the end of the name even when it is longer than kPanelNameMax; the
    // cut is made afterwards so the source position stays right.
    uint8_t b = 0;
    while (src.contiguous() && src.byte != 0xFF && src.address < dataAddress) {
        src.get(b);
        name += char(b);
    }
    return name.substr(0, kPanelNameMax);
}

bool OuterImageReader::readCodeTable(ImageByteSource& src, bool second)
{
    // The source stands on the name record, because outerSectionAddresses took 32 off the stored
    // pointer; adding it back gives the data address.
    const uint32_t dataAddress = src.address + 32;
    const std::string name = readName(src, dataAddress);
    while (src.have && src.address < dataAddress)
        src.advance();
    std::string codes;
    bool ok = src.have && src.address == dataAddress;
    if (ok) {
        src.beginSection();
        ok = src.get(128, codes);
    }
    PanelCodeTable scratch;
    // With second set, the result goes to the dialog's table, or to a scratch one if there is
    // none. The bytes are read either way and the panel's own table stays as it was.
    PanelCodeTable* target = second ? (dialogCodeTable ? dialogCodeTable : &scratch) : &m_db.CodeTable;
    if (!ok) {
        target->Name.clear();
        reportDamage(m_profile.text(428));
        return false;
    }
    // All 128 codes are in hand before the target is touched, so a short section cannot leave a
    // mixed table; it merely clears the name and ends the import.
    std::copy(codes.begin(), codes.end(), target->Codes.begin());
    target->Name = name;
    return true;
}

bool OuterImageReader::readFormatStrings(ImageByteSource& src, bool second)
{
    const uint32_t dataAddress = src.address + 32;
    const std::string name = readName(src, dataAddress);
    PanelFormatStrings scratch;
    PanelFormatStrings* target = second ? (dialogFormatStrings ? dialogFormatStrings : &scratch)
                                        : &m_db.FormatStrings;
    *target = PanelFormatStrings{};
    while (src.have && src.address < dataAddress)
        src.advance();
    // A name without data is not reported as damage; the target simply stays empty and unnamed.
    if (!src.have || src.address != dataAddress)
        return true;
    src.beginSection();
    // Strings that end on a boundary are followed at once by the next section's name record: they end there.
    uint32_t end = 0x20000;
    for (int k = 1; k < kOuterSectionKinds; ++k) {
        const uint32_t a = m_addresses[size_t(k)];
        // Kinds 6 and 7 already hold the address of their name; for the others it lies 32 below
        // the data, so a pointer of 0x0160 gives 0x0140. The test on a discards wrapped values,
        // and the one on dataAddress discards this section itself and those before it.
        const uint32_t nameStart = (k == 6 || k == 7) ? a : a - 32;
        if (a >= 32 && nameStart >= dataAddress && nameStart < end)
            end = nameStart;
    }
    int last = 0;
    while (src.contiguous() && src.byte != 0xFF && src.address < end) {
        uint8_t digit = 0, length = 0;
        std::string text;
        // The operands run left to right and stop at the first failure, so the digit is checked
        // before it is taken and the length is known before the text is read.
        const bool sound = src.byte >= '0' && src.byte <= '9' && src.get(digit) && src.get(length) &&
                           src.get(length, text);
        if (!sound) {
            reportDamage(m_profile.text(m_profile.formatStringsError) + "\r" +
                         m_profile.format(449, std::to_string(last)));
            return true;
        }
        last = digit - '0';
        // The digit check above keeps the index within 0 to 9. A digit that occurs twice
        // overwrites its earlier text, and the name is set only once a sound string was found.
        target->Strings[size_t(last)] = text;
        target->Name = name;
        if (m_host.StopImport)
            return false;
    }
    return true;
}

bool OuterImageReader::readAutoformat(ImageByteSource& src, OuterSection kind, bool second)
{
    const bool afc = kind == OuterSection::AFC;
    const int limit = afc ? kAfcRows : std::min(m_profile.afdRows, kAfcRows);
    // Rows are collected in a local table and copied at the end, so stopping the import leaves the
    // target as it was.
    TAutoformatTable table;
    table.clear();
    int n = 0;
    while (src.contiguous() && src.byte != 0xFF) {
        uint8_t f = 0, spacing = 0, shift = 0;
        if (!src.get(f) || !src.get(spacing) || !src.get(shift))
            break; // a row cut by a gap is dropped
        // Rows beyond the limit are still read but not stored, so the source reaches the end mark.
        // The mask removes the 0xE that the writer puts above the font number.
        if (n < limit)
            table.Rows[size_t(n++)] = {uint8_t(f & 0x0F), spacing, shift};
        if (m_host.StopImport)
            return false;
    }
    TAutoformatTable* target = second ? (afc ? dialogAfc : dialogAfd) : (afc ? &m_db.DatabaseAFC : &m_db.DatabaseAFD);
    // A dialog that supplied no table gets nothing, yet its section has still been consumed.
    if (target)
        *target = table;
    return true;
}

} // namespace kezo
