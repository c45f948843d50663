#include "outer/core/pickerkeys.h"

#include <algorithm>
#include <cstdio>

namespace kezo::outer {

int pickerMaximum(ItemKind kind, bool four)
{
    switch (kind) {
    case ItemKind::Lines:
        return 999;
    case ItemKind::Destinations:
        return four ? 10000 : 1000;
    default:
        return 9999;
    }
}

std::string pickerKeyOf(ItemKind kind, int number, bool four)
{
    const int max = pickerMaximum(kind, four);
    if (kind == ItemKind::Destinations && number >= max)
        return four ? "XXXX" : "XXX";
    number = std::clamp(number, 0, max);
    const int width = kind == ItemKind::Stops || (kind == ItemKind::Destinations && four) ? 4 : 3;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%0*d", width, number);
    return buf;
}

int pickerNumberOf(ItemKind kind, std::string_view text, bool four)
{
    if (text.empty())
        return 0;
    if (kind == ItemKind::Destinations && text.size() <= 4 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c == 'X' || c == 'x'; }))
        return pickerMaximum(kind, four);
    if (text.size() > 5)
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= pickerMaximum(kind, four) ? n : -1;
}

std::string listKeyOf(ItemKind kind, int number, bool four)
{
    if (kind == ItemKind::Destinations && number >= pickerMaximum(kind, four))
        return std::string(kUnnumberedKey);
    return itemKey(number);
}

std::string lineNumberText(std::string_view key)
{
    const size_t i = key.find_first_not_of('0');
    return i == std::string_view::npos ? std::string() : std::string(key.substr(i));
}

} // namespace kezo::outer
