#pragma once
// How gKEZO0's pickers turn numbers into keys and back: lines "%3.3d", destinations "%3.3d" or "%4.4d" (four-digit
// destinations), stops "%4.4d". The unnumbered destination is "XXX" or "XXXX" and its number the up-down's
// maximum, 1000 or 10000.
#include "common/core/itemlist.h"
#include "common/core/pickerkeys.h"

#include <string>
#include <string_view>

namespace kezo::outer {

// The key format of a kind's picker.
PickerKeyFormat pickerFormat(ItemKind kind, bool fourDigitDestinations);
// The up-down's maximum (destinations: the number of the unnumbered destination).
int pickerMaximum(ItemKind kind, bool fourDigitDestinations);
// The picker text of a number (destinations: the maximum gives "XXX" or "XXXX").
std::string pickerKeyOf(ItemKind kind, int number, bool fourDigitDestinations);
// The number of a picker text: an empty text is 0, "X".."XXXX" in the destination box the maximum; -1 when the
// text is no number.
int pickerNumberOf(ItemKind kind, std::string_view text, bool fourDigitDestinations);

} // namespace kezo::outer
