#pragma once
// Small services of dKEZO's tables and files: device code conversion with "$" escapes, the command check,
// memo sizes, Dallas keys and GPS coordinates. Texts here are Windows-1250 bytes.
#include "common/core/devicecodetable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {
class Asker;
}

namespace kezo::dkezo {

// A device code that no character has decodes to this.
constexpr uint8_t kUnknownCharacter = '@';

uint8_t tbkEncode(const DeviceCodeTable& table, uint8_t ch);
uint8_t tbkDecode(const DeviceCodeTable& table, uint8_t code);
// Converts a text for a device in one pass: "$$" is one "$", "$hh" is the byte hh (not converted), every other
// character goes through the table. Invalid or missing hex digits count from the leading valid ones (0 if none);
// a "$" that ends the text stays "$".
std::string tbkEncodeText(const DeviceCodeTable& table, std::string_view text);

enum class CommandFault { None, IllegalDollar, V16TooLong, V16National };
// Checks one command line: "$" must be followed by "$" or two hex digits (fewer than two characters after it
// are accepted); with `v16c`, a line starting with "v" may have 16 more characters, none of them national. The
// line is judged without its leading blanks and control characters, as the section writer writes it.
CommandFault checkCommandLine(std::string_view line, bool v16c);
// Checks every non-empty line; on the first fault shows its message (676, 698 or 699) and returns true.
bool checkCommandMemo(const std::vector<std::string>& lines, bool v16c, Asker& asker);
// Sum of (length + 1) over the non-empty lines, as a 16-bit value.
uint16_t memoTextSize(const std::vector<std::string>& lines);

// The key as 12 characters: left-padded with "0", "a".."f" made upper-case. Longer input keeps its last 12.
std::string normalizeDallasKey(std::string_view key);

// Degrees-and-minutes text to 1/10000 minute; limit 180 for X (longitude), 90 for Y (latitude).
bool parseGpsCoordinate(std::string_view text, int limit, int32_t& value);
// The inverse: «N  49°12.3456'» (degree sign 0xB0); 0 gives «    0° 0.0000'».
std::string formatGpsCoordinate(int32_t value, bool isX);

} // namespace kezo::dkezo
