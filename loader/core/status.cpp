/*
 * Turns the raw header of a panel into the texts and visibility flags of the status window, and
 * finds the stored tables the header points to. decodeStatus picks a page from the device kind and
 * the type byte, fills in the program line and hands the view to that page's function, which may
 * replace what was set before. The outer, inner and KZ 170 pages check the type byte first and
 * fall back to a "no valid data" view. storedFileSlots and tableFileName use the same page choice,
 * so rows, pointer positions and limits agree with the page shown. Nothing is kept between calls.
 */
#include "loader/core/status.h"

#include "common/core/codepage.h"
#include "loader/core/devices.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace kezo::loader {

namespace {

// A view of the header bytes that does not own them, so the span's data must outlive it. raw
// counts from the start of the buffer, while operator[] and bit count from header byte 0, which is
// element 48: h[9] reads element 57. A position outside the span reads as 0, so a short or empty
// header gives type 0 instead of an access out of bounds.
struct Header {
    std::span<const uint8_t> b;
    uint8_t raw(int i) const { return i >= 0 && size_t(i) < b.size() ? b[size_t(i)] : 0; }
    uint8_t operator[](int n) const { return raw(kHeaderStart + n); }
    bool bit(int n, int k) const { return ((*this)[n] >> k) & 1; }
    uint8_t type() const { return (*this)[0]; }
};

// Header bytes from..to up to the first CR (or NUL), in the device code of the panel editors.
std::string versionText(const Header& h, int from, int to)
{
    std::string bytes;
    for (int n = from; n <= to; ++n) {
        const uint8_t c = h[n];
        if (c == 0x0D || c == 0)
            break;
        bytes.push_back(char(c));
    }
    // The conversion goes through CP1250 because the two helpers chain that way: Kamenický to
    // CP1250, then CP1250 to UTF-8.
    return cp1250ToUtf8(kamenickyToCp1250(bytes));
}

// PanelHeader bytes from..to as text; `minCode`: characters at or below it are left out, 0 stops at a NUL.
std::string rawText(const Header& h, int from, int to, int minCode)
{
    // Positions here are raw elements, not header bytes. For the bytes 'A', 0, 'B' a minCode of 0
    // gives "A", as the NUL ends the text, while 25 gives "AB", as the NUL is merely skipped.
    std::string bytes;
    for (int i = from; i <= to; ++i) {
        const uint8_t c = h.raw(i);
        if (minCode == 0 && c == 0)
            break;
        if (int(c) > minCode || (minCode == 0 && c >= 0x20))
            bytes.push_back(char(c));
    }
    return cp1250ToUtf8(bytes);
}

std::string num(int v)
{
    return std::to_string(v);
}

// One command name with its permission; the text carries its own leading comma so that joinItems
// can simply append it.
struct Item {
    const char* text;
    bool on;
};

std::string joinItems(std::initializer_list<Item> items, bool dropLeadingComma)
{
    std::string out;
    for (const Item& i : items)
        if (i.on)
            out += i.text;
    // Needed for lists whose first entry is optional: with only ",l" and ",z" on, ",l,z" becomes
    // "l,z".
    if (dropLeadingComma && !out.empty() && out[0] == ',')
        out.erase(0, 1);
    return out;
}

// Puts the view into its "no valid data" state. It also hides displayType, so the inner and KZ 170
// pages must make that line visible again after this call to show their message there. The program
// line loses its value but stays visible with its caption.
void hideValues(StatusView& v)
{
    for (StatusLine* l : {&v.program, &v.data, &v.commands, &v.excitation, &v.flags, &v.displayType,
                          &v.cycleDelay, &v.zones})
        l->value.clear();
    v.data.visible = v.commands.visible = v.excitation.visible = v.flags.visible = false;
    v.displayType.visible = v.cycleDelay.visible = v.zones.visible = false;
    v.program.value.clear();
    for (auto& c : v.columns)
        c.visible = false;
    v.dimensionsVisible = v.presetsVisible = false;
}

void outerPage(StatusView& v, const Header& h)
{
    const int t = h.type();
    v.displayType.visible = v.cycleDelay.visible = v.zones.visible = false;
    v.dimensionsVisible = v.presetsVisible = false;
    if (t < 85 || t > 95) {
        hideValues(v);
        v.valid = false;
        v.heading = kNoValidData;
        return;
    }
    v.data.value = versionText(h, 31, 63);
    v.commands.value = listOuterCommands(h.b);
    v.excitation.visible = t == 85;
    if (t == 85)
        v.excitation.value = excitationTime(h[11], h[12]);
    // Five flags lie in the top bits of one byte. Type 85 keeps them in byte 10, since its byte 11
    // belongs to the excitation time; the other types use byte 11. A byte of 0xA8 shifts to 10101
    // and shows as "01010".
    v.flags.value = flagsText(uint8_t((t == 85 ? h[10] : h[11]) >> 3), 5);
    // For each column: the first of four dimension bytes, then the font byte, which spacing, shift
    // and delay follow. The destination column thus reads bytes 5-8 and 17-20. The order matches
    // OuterColumn::values.
    const int starts[3][2] = {{1, 13}, {5, 17}, {47, 51}};
    for (int c = 0; c < 3; ++c) {
        auto& col = v.columns[size_t(c)];
        // Dimensions are stored from zero and shown from one, so a stored 0 reads "1".
        for (int i = 0; i < 4; ++i)
            col.values[size_t(i)] = num(h[starts[c][0] + i] + 1);
        // Font numbers are stored with 224 added: 225 shows as "1". The subtraction is signed, so
        // a smaller byte shows as a negative number.
        col.values[4] = num(int(h[starts[c][1]]) - 224);
        for (int i = 1; i < 4; ++i)
            col.values[size_t(4 + i)] = num(h[starts[c][1] + i]);
    }
    const uint8_t c = h[9], d = h[10];
    auto& line = v.columns[0];
    auto& dest = v.columns[1];
    auto& second = v.columns[2];
    // These are the bits listOuterCommands shows as l, lA and, except for type 85, aL. Type 85 is
    // left out of the second test because its byte 10 bit 0 means "1B S".
    if ((c & 0x03) || (t != 85 && (d & 0x01))) {
        // The masks pick the z and aA command bits of byte 9; 0xBC adds bit 5, which is zD on
        // types 86 and 87 but k on type 85. For type 86 with byte 10 zero, byte 9 = 0x05 sets l
        // and z and gives a combined panel, while 0x01 alone gives a line panel.
        if ((t == 85 && (c & 0x9C)) || ((t == 86 || t == 87) && (c & 0xBC)) || (d & 0x20)) {
            v.heading = "Kombinovaný panel";
            line.visible = dest.visible = true;
            second.visible = t != 85;
        } else {
            v.heading = "Panel pro zobrazení čísla linky";
            line.visible = true;
        }
    } else {
        v.heading = "Panel pro zobrazení textů cíle";
        dest.visible = true;
        second.visible = t != 85;
    }
}

void innerPage(StatusView& v, const Header& h)
{
    const int t = h.type();
    v.excitation.visible = v.flags.visible = false;
    // Must stay ahead of all decoding: the layouts below hold for types 170 to 173 only, and a
    // flash device can reach this page with another type byte.
    if (t < 170 || t > 173) {
        hideValues(v);
        v.valid = false;
        v.displayType.visible = true;
        v.displayType.value = kNoValidData;
        return;
    }
    // The 1.xx image writer keeps the data version in bytes 31-46; 42-63 there belong to other fields.
    v.data.value = t == 170 ? versionText(h, 31, 46) : versionText(h, 42, 63);
    v.commands.value = listInnerCommands(h.b);
    // The other types keep these fields one byte higher than type 170. Byte 29 therefore changes
    // its meaning: it is the cycle delay on type 170, but holds the zone count in its two lowest
    // bits on the others.
    if (t == 170) {
        // The stored number becomes a single character counted from '0', so 2 gives "2" and 10
        // gives ":".
        v.displayType.value = std::string(1, char(0x30 + h[30]));
        v.cycleDelay.value = num(h[29]);
        v.zones.visible = false;
        v.font = num(int(h[5]) - 224);
        v.spacing = num(h[6]);
        v.delay = num(h[7]);
    } else {
        v.displayType.value = std::string(1, char(0x30 + h[31]));
        v.cycleDelay.value = num(h[30]);
        v.zones.value = num(h[29] & 3);
        v.font = num(int(h[6]) - 224);
        v.spacing = num(h[7]);
        v.delay = num(h[8]);
    }
    v.left = num(h[1] + 1);
    v.right = num(h[2] + 1);
}

void kz170Page(StatusView& v, const Header& h, int tab)
{
    v.excitation.visible = false;
    // Replaces the line decodeStatus has set, since this page names the memory being shown instead
    // of a program version.
    v.program = {tab == 1 ? "Data v oddělené paměti Flash" : "Data v paměti EPROM", {}, true};
    v.zones.visible = false;
    v.dimensionsVisible = v.presetsVisible = false;
    // The page has no lines of its own for these two values, so it borrows displayType for the
    // number of displays and cycleDelay for the flags, with new captions. Code that reads the view
    // must take the caption along with the value.
    v.displayType.caption = "Počet displejů:";
    v.cycleDelay.caption = "Příznaky:";
    if (h.type() != 99) {
        hideValues(v);
        v.valid = false;
        v.displayType.visible = true;
        v.displayType.value = kNoValidData;
        return;
    }
    v.data.value = versionText(h, 1, 33);
    v.commands.value = listKz170Commands(h.b);
    v.displayType.value = num(h[33]);
    v.cycleDelay.value = flagsText(h[34], 8);
}

void announcerPage(StatusView& v, const Header& h, int tab, bool zeb)
{
    // Unlike the other pages this one does not check the type byte, so valid stays true whatever
    // the header holds.
    v.excitation.visible = v.flags.visible = false;
    v.commands.visible = v.displayType.visible = v.cycleDelay.visible = v.zones.visible = false;
    v.dimensionsVisible = v.presetsVisible = false;
    v.filesButton = false;
    std::string program;
    if (tab == 1) {
        // These are raw elements, so on the FLASH tab the program text comes from 2-22 and the
        // data version from 32-59, across the boundary at 48. With 25 as the limit, control bytes
        // and NULs are dropped without ending the text.
        program = rawText(h, 2, 22, 25);
        v.data.value = rawText(h, 32, 59, 25);
    } else {
        program = rawText(h, 0, 47, 25);
        v.data.visible = false;
    }
    v.program = {"Verze programu:", zeb ? zebProgramVersion(program) : program, true};
}

} // namespace

// Flash kinds can hold an image of either family, so only for them does the type byte decide.
// KindFlash19200 gives the inner page for 171 and the outer page for anything else; a type of 0
// thus ends on the outer page, which then reports that there is no valid data.
StatusPage statusPageOf(uint8_t kind, uint8_t t)
{
    switch (kind) {
    case kzloader::KindPanel19200: return StatusPage::Outer;
    case kzloader::KindFlash19200: return t == 171 ? StatusPage::Inner : StatusPage::Outer;
    case kzloader::KindPanel9600: return StatusPage::Inner;
    case kzloader::KindFlash9600: return t == 87 ? StatusPage::Outer : StatusPage::Inner;
    case kzloader::KindKz170: return StatusPage::Kz170;
    case kzloader::KindAnnouncer: return StatusPage::Announcer;
    default: return StatusPage::None;
    }
}

int initialStatusTab(uint8_t kind)
{
    return kind == kzloader::KindFlash19200 || kind == kzloader::KindFlash9600 || kind == kzloader::KindKz170 ? 1
                                                                                                               : 0;
}

bool statusTabFixed(uint8_t kind)
{
    // KindKz170 is missing here although it also opens on the FLASH tab: its user may switch to
    // EPROM.
    return kind == kzloader::KindComputer || kind == kzloader::KindFlash19200 || kind == kzloader::KindFlash9600;
}

std::string flagsText(uint8_t value, int bits)
{
    std::string out;
    for (int k = bits - 1; k >= 0; --k)
        out.push_back(((value >> k) & 1) ? '0' : '1');
    return out;
}

std::string excitationTime(uint8_t hi, uint8_t lo)
{
    // The two bytes form a 16-bit number, and the time grows with its distance from 65536. For
    // 0xFC, 0x66 that is 65536 - 64614 = 922, and 922 * 12 / 11059.2 + 0.028 gives "1,028". Both
    // bytes zero give the longest time, "71,139".
    const double t = (65536.0 - (256.0 * hi + lo)) * 12.0 / 11059.2 + 0.028;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5.3f", t);
    std::string s = buf;
    for (char& ch : s)
        if (ch == '.')
            ch = ',';
    return s;
}

std::string zebProgramVersion(const std::string& text)
{
    // Text without the marker is returned unchanged; otherwise the marker and all that follows it
    // are replaced.
    const size_t at = text.find("KEZO");
    if (at == std::string::npos)
        return text;
    return text.substr(0, at) + "Zebrovka d.d., ZEBROVKA";
}

std::string listOuterCommands(std::span<const uint8_t> header)
{
    // Some bits change their meaning with the type: byte 9 bit 5 is k on type 85 and zD elsewhere,
    // and byte 10 bit 0 is "1B S" on type 85 but aL elsewhere, where "1B S" moves to byte 11. Type
    // 85 with byte 9 = 0x21 and byte 10 = 0x01 gives "a,k,l,1B S". The order of the entries is the
    // display order, not the bit order.
    const Header h{header};
    const int t = h.type();
    const bool t85 = t == 85, t87 = t == 87;
    return std::string("a") + joinItems({{",aA", h.bit(9, 7)},
                                         {",aL", !t85 && h.bit(10, 0)},
                                         {",aSC", !t85 && t87 && h.bit(10, 4)},
                                         {",aSL", !t85 && h.bit(10, 1)},
                                         {",aSX", !t85 && h.bit(10, 3)},
                                         {",aSZ", !t85 && h.bit(10, 2)},
                                         {",aV", h.bit(9, 6)},
                                         {",k", t85 && h.bit(9, 5)},
                                         {",l", h.bit(9, 0)},
                                         {",lA", h.bit(9, 1)},
                                         {",z", h.bit(9, 2)},
                                         {",zA", h.bit(9, 3)},
                                         {",zC", t87 && h.bit(10, 5)},
                                         {",zD", !t85 && h.bit(9, 5)},
                                         {",zI", h.bit(9, 4)},
                                         {",1B S", (t85 && h.bit(10, 0)) || (!t85 && h.bit(11, 0))}},
                                        false);
}

std::string listInnerCommands(std::span<const uint8_t> header)
{
    // Type 170 has its own bit layout and always lists "a"; every other type falls to the second
    // table, where "a" is a bit as well. With byte 3 = 0x01 and byte 4 = 0x08, type 170 gives
    // "a,e,l" and type 171 gives "aA,l".
    const Header h{header};
    // p = byte 4, q = byte 3, s = byte 5
    if (h.type() == 170)
        return std::string("a") + joinItems({{",aA", h.bit(4, 0)},
                                             {",aV", h.bit(4, 1)},
                                             {",e", h.bit(4, 3)},
                                             {",hE", h.bit(3, 4)},
                                             {",hP", h.bit(3, 3)},
                                             {",l", h.bit(3, 0)},
                                             {",u", h.bit(4, 2)},
                                             {",v", h.bit(3, 5)},
                                             {",x", h.bit(3, 2)},
                                             {",z", h.bit(3, 1)},
                                             {",zI", h.bit(3, 6)},
                                             {",1B S", h.bit(4, 7)}},
                                            false);
    return joinItems({{"a", h.bit(4, 7)},
                      {",aA", h.bit(4, 3)},
                      {",aV", h.bit(5, 0)},
                      {",e", h.bit(4, 5)},
                      {",l", h.bit(3, 0)},
                      {",lA", h.bit(5, 1)},
                      {",u", h.bit(4, 4)},
                      {",v", h.bit(3, 7)},
                      {",x", h.bit(3, 2)},
                      {",xA", h.bit(3, 3)},
                      {",xB", h.bit(3, 4)},
                      {",xC", h.bit(4, 6)},
                      {",z", h.bit(3, 1)},
                      {",zC", h.bit(3, 5)},
                      {",zD", h.bit(3, 6)},
                      {",zI", h.bit(4, 0)},
                      {",zM", h.bit(4, 1)},
                      {",zN", h.bit(4, 2)},
                      {",1B S", h.bit(5, 7)}},
                     true);
}

std::string listKz170Commands(std::span<const uint8_t> header)
{
    // "a" depends on a bit here, so the leading comma may have to go: byte 35 = 0x04 and byte 36 =
    // 0x01 give "e,l".
    const Header h{header};
    // p = byte 35, a = byte 36
    return joinItems({{"a", h.bit(35, 0)},
                      {",aI", h.bit(36, 2)},
                      {",aP", h.bit(36, 1)},
                      {",aS", h.bit(36, 4)},
                      {",aT", h.bit(36, 5)},
                      {",aV", h.bit(35, 1)},
                      {",aX", h.bit(36, 3)},
                      {",aY", h.bit(36, 6)},
                      {",e", h.bit(36, 0)},
                      {",l", h.bit(35, 2)},
                      {",lA", h.bit(35, 3)},
                      {",u", h.bit(35, 7)},
                      {",x", h.bit(35, 6)},
                      {",z", h.bit(35, 4)},
                      {",zC", h.bit(35, 5)},
                      {",1B S", h.bit(36, 7)}},
                     true);
}

StatusView decodeStatus(uint8_t kind, int tab, std::span<const uint8_t> header, bool zeb)
{
    const Header h{header};
    StatusView v;
    v.page = statusPageOf(kind, h.type());
    // Set before the page functions run, because the KZ 170 and announcer pages overwrite this
    // line and the others keep it, apart from clearing its value when the header is invalid.
    if (tab == 1) {
        v.program = {"Data v oddělené paměti Flash", {}, true};
    } else {
        // Elements 0-47 are the program identification, which lies ahead of header byte 0.
        const std::string text = rawText(h, 0, 47, 0);
        v.program = {"Verze programu:", zeb ? zebProgramVersion(text) : text, true};
    }
    switch (v.page) {
    case StatusPage::Outer: outerPage(v, h); break;
    case StatusPage::Inner: innerPage(v, h); break;
    case StatusPage::Kz170: kz170Page(v, h, tab); break;
    case StatusPage::Announcer: announcerPage(v, h, tab, zeb); break;
    case StatusPage::None: break;
    }
    return v;
}

std::vector<StoredFileSlot> storedFileSlots(uint8_t kind, std::span<const uint8_t> header)
{
    const Header h{header};
    const int t = h.type();
    // The list follows the page the header is shown on, so that a flash panel holding the other family's
    // image reads its pointers where that image keeps them.
    switch (statusPageOf(kind, uint8_t(t))) {
    case StatusPage::Outer: {
        std::vector<StoredFileSlot> s = {
            {"Fonty:", 21}, {"Linky:", 23}, {"Cíle:", 25}, {"Spec.linky:", 27}, {"Překódovací tab.:", 29}};
        // A position is that of the pointer's high byte. This one takes bytes 63 and 64, directly
        // after the pointer at 61.
        if (t == 87)
            s.push_back({"4-místné cíle:", 63});
        if (t != 85) {
            s.push_back({"Texty 2.řádku:", 55});
            s.push_back({"Tab.pro autoformát cílů:", 57});
            s.push_back({"Tab.pro autoformát 2.řádku:", 59});
            s.push_back({"Tab.stringů povelu aL:", 61});
        }
        return s;
    }
    case StatusPage::Inner:
        if (t == 170)
            return {{"Fonty:", 8},     {"Linky:", 10},           {"Cíle:", 12},
                    {"Zastávky:", 14}, {"Doplňkové texty:", 16}, {"Překódovací tab.:", 18}};
        return {{"Fonty:", 9},
                {"Linky:", 11},
                {"Cíle:", 13},
                {"Zastávky:", 17},
                {"4-místné cíle:", 15},
                {"Mimořádné informace:", 19},
                {"Tabulka cyklů:", 21},
                {"Doplňkové texty:", 23},
                {"Formát. stringy pro aL:", 27},
                {"Překódovací tab.:", 25}};
    case StatusPage::Kz170:
        // The last pointer, at 92, lies in elements 140 and 141, so this page needs the longer KZ
        // 170 header. With a shorter one the pointer reads as 0, and tableFileName returns -1.
        return {{"Fonty:", 64},
                {"Linky:", 72},
                {"Cíle:", 76},
                {"Zastávky:", 80},
                {"Trasy:", 88},
                {"Doplňkové texty:", 84},
                {"Formát. stringy pro lA:", 92},
                {"Překódovací tab.:", 68}};
    default:
        return {};
    }
}

int tableFileName(uint8_t kind, int tab, std::span<const uint8_t> header, int position)
{
    const Header h{header};
    const int t = h.type();
    // Pointers are stored high byte first: 0x01, 0x20 is 288.
    const int pointer = 256 * h[position] + h[position + 1];
    const bool outer = statusPageOf(kind, uint8_t(t)) == StatusPage::Outer;
    int limit = 0;
    // The limits for EPROM are those for FLASH plus 0x2000. Outer types other than 85 have a limit
    // 16 bytes higher on both tabs.
    if (tab == 1)
        limit = outer ? (t == 85 ? 64 : 80) : 64;
    else
        limit = outer ? (t == 85 ? 0x2040 : 0x2050) : 0x2040;
    // The name starts 32 bytes ahead of its table. On the FLASH tab a pointer of 288 gives 256,
    // the lowest allowed pointer of 64 on a type 85 panel gives 32, and 63 gives -1.
    return pointer < limit ? -1 : pointer - 32;
}

} // namespace kezo::loader
