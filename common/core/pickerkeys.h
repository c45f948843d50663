#pragma once
// The rules of a record picker that need no window: how a number becomes the key shown in the picker and back, the
// line window's text of a number without record, and the step of the up-down over existing records only.
#include <string>
#include <string_view>

namespace kezo {

struct PickerKeyFormat {
    int digits = 4;           // "%3.3d" or "%4.4d"
    int maximum = 9999;       // the up-down's highest number; numbers above it are no key
    int unnumbered = -1;      // number of the unnumbered key ("X".."XXXX"); -1: the kind has none
    int unnumberedLength = 4; // "XXX" or "XXXX"
    bool emptyIsZero = false; // an empty text counts as 0 (else as no number)
};

// The key of a number: the unnumbered key from its number up, else the number (0 to maximum) with leading zeros.
std::string pickerKey(const PickerKeyFormat& f, int number);
// The number of a picker text: "X".."XXXX" (either case) give the unnumbered number; -1 when the text is no number.
int pickerNumber(const PickerKeyFormat& f, std::string_view text);
// The line window's text for a line without record: the key without leading zeros ("000" gives "").
std::string lineNumberText(std::string_view key);
// The entry reached by one step of the up-down over existing records only; -1: the selection stays (no entries, or a
// step down without a selection).
int stepExisting(int count, int index, bool up);

} // namespace kezo
