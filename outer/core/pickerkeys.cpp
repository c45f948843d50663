/*
 * Chooses the key format by item kind and digit count, and leaves the conversion itself to the
 * shared picker functions.
 */
#include "outer/core/pickerkeys.h"

namespace kezo::outer {

PickerKeyFormat pickerFormat(ItemKind kind, bool four)
{
    switch (kind) {
    case ItemKind::Lines:
        return {3, 999, -1, 4, true};
    case ItemKind::Destinations:
        return four ? PickerKeyFormat{4, 9999, 10000, 4, true} : PickerKeyFormat{3, 999, 1000, 3, true};
    default:
        return {4, 9999, -1, 4, true};
    }
}

int pickerMaximum(ItemKind kind, bool four)
{
    const PickerKeyFormat f = pickerFormat(kind, four);
    // A negative `unnumbered` means the kind has no such entry: lines give 999, stops 9999,
    // destinations 1000 or 10000.
    return f.unnumbered >= 0 ? f.unnumbered : f.maximum;
}

std::string pickerKeyOf(ItemKind kind, int number, bool four) { return pickerKey(pickerFormat(kind, four), number); }

int pickerNumberOf(ItemKind kind, std::string_view text, bool four)
{
    return pickerNumber(pickerFormat(kind, four), text);
}

} // namespace kezo::outer
