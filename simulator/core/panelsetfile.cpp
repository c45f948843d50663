/*
 * Turns panel slots into the bytes of a set file and back. setRecordBytes writes one record, and
 * readSetBytes walks a whole buffer, storing each acceptable record at the slot of its address.
 * Both path conversions rest on nextUtf8 and have a fallback instead of an error result.
 */
#include "simulator/core/panelsetfile.h"

#include "common/core/bytes.h"
#include "common/core/codepage.h"

#include <algorithm>
#include <cctype>

namespace kezo::kez {

namespace {

// Decodes one UTF-8 sequence at `i`; false when the bytes there are not a valid, shortest-form sequence.
bool nextUtf8(std::string_view s, size_t& i, char32_t& out)
{
    // The caller must make sure that i is below s.size(). On failure i stays put, while out may
    // already be changed.
    const auto b0 = uint8_t(s[i]);
    int extra = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
        out = b0;
        ++i;
        return true;
    }
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        out = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        out = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        out = b0 & 0x07;
        min = 0x10000;
    } else {
        return false;
    }
    if (i + size_t(extra) >= s.size())
        return false;
    for (int k = 1; k <= extra; ++k) {
        const auto b = uint8_t(s[i + size_t(k)]);
        if ((b & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233,
        // which is U+00E9.
        out = (out << 6) | (b & 0x3F);
    }
    // Rejects overlong forms such as C0 80, which decodes to 0 although two-byte values start at
    // 0x80, as well as surrogates and values past the Unicode range.
    if (out < min || out > 0x10FFFF || (out >= 0xD800 && out <= 0xDFFF))
        return false;
    i += size_t(extra) + 1;
    return true;
}

} // namespace

std::string encodeSetPath(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t c = 0;
        uint8_t b = 0;
        // One character without a Windows-1250 byte, or one malformed sequence, returns the whole
        // input unchanged, so the result does not mix two encodings.
        if (!nextUtf8(utf8, i, c) || !unicodeToCp1250(c, b))
            return std::string(utf8);
        out.push_back(char(b));
    }
    return out;
}

std::string decodeSetPath(std::string_view bytes)
{
    bool multiByte = false;
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t c = 0;
        if (!nextUtf8(bytes, i, c))
            return cp1250ToUtf8(bytes);
        // The scan runs on after a multi-byte character, since one later invalid byte makes the
        // whole path Windows-1250.
        multiByte = multiByte || c >= 0x80;
    }
    return multiByte ? std::string(bytes) : cp1250ToUtf8(bytes);
}

std::string setRecordBytes(int address, const TPanelSlot& slot, std::string_view utf8Path)
{
    // Field order and widths must match readSetBytes; five single bytes and two 32-bit values make
    // up kSetRecordHead.
    ByteWriter w;
    w.u8(uint8_t(address));
    w.u8(slot.Kind);
    w.u8(uint8_t(slot.FwVersion));
    w.u8(slot.PanelHeight);
    w.u8(slot.PanelLength);
    w.u32le(uint32_t(slot.Top));
    w.u32le(uint32_t(slot.Left));
    w.bytes(encodeSetPath(utf8Path));
    w.u8('\r');
    return std::string(w.data().begin(), w.data().end());
}

SetFileContent readSetBytes(std::string_view bytes)
{
    SetFileContent content;
    ByteReader r(bytes);
    while (!r.atEnd()) {
        if (r.remaining() < kSetRecordHead) {
            content.truncated = true;
            break;
        }
        TPanelSlot slot;
        const uint8_t address = r.u8();
        slot.Kind = r.u8();
        slot.FwVersion = r.u8();
        slot.PanelHeight = r.u8();
        slot.PanelLength = r.u8();
        slot.Top = int32_t(r.u32le());
        slot.Left = int32_t(r.u32le());
        const std::string_view rest = bytes.substr(r.pos());
        const size_t cr = rest.find('\r');
        if (cr == std::string_view::npos) {
            content.truncated = true;
            break;
        }
        slot.FileName = decodeSetPath(rest.substr(0, cr));
        // Moves past the CR before the range check, so that a rejected record still leaves the
        // reader at the next one.
        r.skip(cr + 1);
        // The address test also guards the index into panelSlots.
        const bool good = address < kSlotCount && (slot.Kind == SlotPanel || slot.Kind == SlotWithoutWindow) &&
                          slot.FwVersion < kFirmwareCount && slot.PanelHeight >= 1 &&
                          slot.PanelHeight <= kMaxPanelHeight && slot.PanelLength >= 1 &&
                          slot.PanelLength <= kMaxPanelLength;
        if (!good) {
            ++content.skipped;
            continue;
        }
        content.panelSlots[address] = slot;
    }
    return content;
}

std::string withKezExtension(const std::string& path)
{
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".kez" ? path : path + ".kez";
}

} // namespace kezo::kez
