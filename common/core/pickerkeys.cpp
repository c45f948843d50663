/*
 * Converts between picker numbers and their key texts and steps through a list without leaving its
 * ends; each function works on its arguments alone.
 */
#include "common/core/pickerkeys.h"

#include <algorithm>
#include <cstdio>

namespace kezo {

std::string pickerKey(const PickerKeyFormat& f, int number)
{
    if (f.unnumbered >= 0 && number >= f.unnumbered)
        return std::string(size_t(f.unnumberedLength), 'X');
    char buf[16];
    // Clamping first keeps a minus sign out: with 4 digits and maximum 9999, 12 gives "0012" and
    // -5 gives "0000".
    std::snprintf(buf, sizeof buf, "%0*d", f.digits, std::clamp(number, 0, f.maximum));
    return buf;
}

int pickerNumber(const PickerKeyFormat& f, std::string_view text)
{
    if (text.empty())
        return f.emptyIsZero ? 0 : -1;
    if (f.unnumbered >= 0 && text.size() <= 4 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c == 'X' || c == 'x'; }))
        return f.unnumbered;
    // At most five digits keep n within 99999, so it cannot overflow.
    if (text.size() > 5)
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    // The unnumbered number is accepted in digits too, even when it lies above maximum.
    return n <= std::max(f.maximum, f.unnumbered) ? n : -1;
}

std::string lineNumberText(std::string_view key)
{
    const size_t i = key.find_first_not_of('0');
    return i == std::string_view::npos ? std::string() : std::string(key.substr(i));
}

int stepExisting(int count, int index, bool up)
{
    if (count <= 0)
        return -1;
    if (index < 0)
        return up ? 0 : -1;
    return up ? std::min(index + 1, count - 1) : std::max(index - 1, 0);
}

} // namespace kezo
