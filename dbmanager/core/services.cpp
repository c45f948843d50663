/*
 * Converts and checks short texts: "$" escapes for devices, command lines, key entries and
 * coordinates. The functions keep no state and work byte by byte, so lengths are byte counts.
 * tbkEncodeText and checkCommandLine each parse the escapes on their own and must be changed
 * together; the check refuses a full-length escape with a bad digit, which the encoder would still
 * turn into a byte. checkCommandMemo applies the line check to a whole memo and reports through
 * the Asker.
 */
#include "dbmanager/core/services.h"

#include "common/core/asker.h"
#include "dbmanager/core/strings.h"

#include <cstdio>

namespace kezo::dkezo {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Callers test for a negative result, as 0 is a valid digit.
    return -1;
}

constexpr char kDegree = char(0xB0);

// Moves only the start of the view; the text behind it is untouched, and tabs are kept.
void trimLeft(std::string_view& s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
}

// Reads a decimal up to one of `stops`; any other non-digit makes it `bad`. Returns the position of the stop.
size_t readNumber(std::string_view s, std::string_view stops, int64_t bad, int64_t& value, int& digits)
{
    value = 0;
    digits = 0;
    bool invalid = false;
    size_t i = 0;
    for (; i < s.size() && stops.find(s[i]) == std::string_view::npos; ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            // Digits stop being added once the value reaches a million, so long input cannot
            // overflow. The value is then still far above any range the caller accepts, and digits
            // goes on counting.
            if (value < 1000000)
                value = value * 10 + (s[i] - '0');
            ++digits;
        } else {
            invalid = true;
        }
    }
    // One stray character spoils the whole number. The caller passes a `bad` value outside its own
    // range, so its later range check does the refusing.
    if (invalid)
        value = bad;
    return i;
}

} // namespace

uint8_t tbkEncode(const DeviceCodeTable& table, uint8_t ch)
{
    return table.encode(ch);
}

uint8_t tbkDecode(const DeviceCodeTable& table, uint8_t code)
{
    return table.decode(code, kUnknownCharacter);
}

std::string tbkEncodeText(const DeviceCodeTable& table, std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c != '$') {
            out.push_back(char(table.encode(uint8_t(c))));
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '$') {
            out.push_back('$');
            i += 2;
            continue;
        }
        // A "$" that ends the text is the character itself (the command check lets it pass), never a zero byte.
        if (i + 1 == text.size()) {
            out.push_back('$');
            ++i;
            continue;
        }
        // Up to two characters after "$" are consumed; the value counts only the leading hex digits.
        const size_t n = std::min<size_t>(2, text.size() - i - 1);
        int value = 0;
        for (size_t k = 0; k < n; ++k) {
            const int h = hexValue(text[i + 1 + k]);
            if (h < 0)
                break;
            value = value * 16 + h;
        }
        // "$1F" gives byte 31, "$1x" gives 1 and "$x1" gives 0; both characters are used up in
        // each case.
        out.push_back(char(value));
        i += 1 + n;
    }
    return out;
}

CommandFault checkCommandLine(std::string_view line, bool v16c)
{
    // Judged as the section writer will write it: leading blanks and control characters are not written.
    while (!line.empty() && uint8_t(line.front()) <= 0x20)
        line.remove_prefix(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '$')
            continue;
        if (i + 1 < line.size() && line[i + 1] == '$') {
            // Together with the loop's own step this passes both signs, so the second one is not
            // taken for the start of a new escape.
            ++i;
            continue;
        }
        // "$4G" is a fault, but a final "$G" is too short to judge. The break leaves only the
        // loop, so such a line still goes through the length check below.
        if (i + 2 < line.size()) {
            if (hexValue(line[i + 1]) < 0 || hexValue(line[i + 2]) < 0)
                return CommandFault::IllegalDollar;
            i += 2;
        } else {
            break; // fewer than two characters after "$"
        }
    }
    if (v16c && !line.empty() && line.front() == 'v') {
        // The limit of 17 is the "v" and its 16 characters. Raw bytes are counted, so an escape
        // such as "$41" takes three of them.
        if (line.size() > 17)
            return CommandFault::V16TooLong;
        for (char c : line)
            if (uint8_t(c) >= 0x80)
                return CommandFault::V16National;
    }
    return CommandFault::None;
}

// Stops at the first fault, so at most one message appears; true means a fault was found.
bool checkCommandMemo(const std::vector<std::string>& lines, bool v16c, Asker& asker)
{
    if (memoTextSize(lines) == 0)
        return false;
    for (const std::string& line : lines) {
        if (line.empty())
            continue;
        switch (checkCommandLine(line, v16c)) {
        case CommandFault::None:
            continue;
        case CommandFault::IllegalDollar:
            asker.warn(text(676)); // shown as it is: its "$" means the character
            return true;
        case CommandFault::V16TooLong:
            asker.warn(text(698));
            return true;
        case CommandFault::V16National:
            asker.warn(text(699));
            return true;
        }
    }
    return false;
}

uint16_t memoTextSize(const std::vector<std::string>& lines)
{
    uint32_t size = 0;
    // The lines "AB", "" and "C" give 3 + 0 + 2 = 5.
    for (const std::string& line : lines)
        if (!line.empty())
            size += uint32_t(line.size()) + 1;
    return uint16_t(size);
}

std::string normalizeDallasKey(std::string_view key)
{
    // The cut must come before the padding: the length is then at most 12 and the unsigned
    // subtraction below cannot wrap.
    if (key.size() > 12)
        key = key.substr(key.size() - 12);
    std::string out(12 - key.size(), '0');
    // Characters that are not hex digits are copied unchanged; nothing is refused here.
    for (char c : key)
        out.push_back(c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c);
    return out;
}

// For latitude, "N 49 12.3456" gives (49 * 60 + 12) * 10000 + 3456 = 29523456. On failure `value`
// is left as it was.
bool parseGpsCoordinate(std::string_view s, int limit, int32_t& value)
{
    // Any limit other than 180 is read as latitude, with N and S as its letters.
    const bool isX = limit == 180;
    trimLeft(s);
    if (s.empty())
        return false;
    bool negative = false;
    const char first = s.front();
    if (!(first >= '0' && first <= '9')) {
        // A letter of the other axis is not removed, so it makes the first number invalid and the
        // range check refuses the text.
        negative = first == '-' || (isX && first == 'W') || (!isX && first == 'S');
        if (first == '-' || first == '+' || (isX && (first == 'W' || first == 'E'))
            || (!isX && (first == 'S' || first == 'N')))
            s.remove_prefix(1);
        trimLeft(s);
        if (s.empty())
            return false;
    }

    int64_t degrees = 0;
    int digits = 0;
    const bool hasDot = s.find('.') != std::string_view::npos;
    const bool hasDegreeOrBlank = s.find(kDegree) != std::string_view::npos || s.find(' ') != std::string_view::npos;
    // A dot without a degree sign or blank means minutes alone: "12.5" is 0 degrees and 12.5
    // minutes, or 125000. Without a dot, "49" is whole degrees.
    if (!(hasDot && !hasDegreeOrBlank)) {
        const size_t end = readNumber(s, std::string_view("\xB0 ", 2), 360, degrees, digits);
        s.remove_prefix(end < s.size() ? end + 1 : s.size());
        trimLeft(s);
    }

    int64_t minutes = 0;
    size_t end = readNumber(s, ".' ", 360, minutes, digits);
    s.remove_prefix(end < s.size() ? end + 1 : s.size());

    int64_t fraction = 0;
    readNumber(s, "' ", 99999, fraction, digits);
    if (fraction != 99999) {
        // readNumber has reset digits, so it counts only the fraction here. Scaling gives 1/10000
        // minute: "5" becomes 5000 and "05" becomes 500.
        if (digits == 1)
            fraction *= 1000;
        else if (digits == 2)
            fraction *= 100;
        else if (digits == 3)
            fraction *= 10;
    }

    // The marks 360 and 99999 for unreadable numbers are caught here as well.
    if (degrees > limit || minutes >= 60 || fraction > 9999)
        return false;
    const int64_t v = (degrees * 60 + minutes) * 10000 + fraction;
    value = int32_t(negative ? -v : v);
    return true;
}

std::string formatGpsCoordinate(int32_t value, bool isX)
{
    // Zero lies on neither side and gets no letter; the tests below would make it W or S.
    if (value == 0)
        return std::string("    0") + kDegree + " 0.0000'";
    // Widened before the sign is changed, because the lowest 32-bit value has no positive
    // counterpart in 32 bits.
    const int64_t v = value < 0 ? -int64_t(value) : int64_t(value);
    const int64_t fraction = v % 10000;
    const int64_t m = v / 10000;
    char buf[64];
    // 29523456 splits into 2952 minutes and 3456; 2952 is 49 degrees and 12 minutes.
    std::snprintf(buf, sizeof buf, "%s%3d%c%2d.%04d'", isX ? (value > 0 ? "E " : "W ") : (value > 0 ? "N " : "S "),
                  int(m / 60), kDegree, int(m % 60), int(fraction));
    return buf;
}

} // namespace kezo::dkezo
