#pragma once
// Fixed code pages of the suite: texts in files and device memory are bytes; they become Unicode only at the window.
#include <cstdint>
#include <string>
#include <string_view>

namespace kezo {

// Windows-1250 byte -> Unicode code point. Bytes the code page leaves undefined map to the same code point
// (U+0081 ...), so every byte survives a round trip.
char32_t cp1250ToUnicode(uint8_t b);
// Unicode code point -> Windows-1250 byte; false when the code page has no such character.
bool unicodeToCp1250(char32_t c, uint8_t& out);

// Whole texts, UTF-8 on the Unicode side. Characters without a Windows-1250 byte become `replacement`.
std::string cp1250ToUtf8(std::string_view bytes);
std::string utf8ToCp1250(std::string_view utf8, char replacement = '?');

// Kamenický (the DOS code page of the devices' character sets) -> Windows-1250. Bytes below 0x80 are unchanged;
// a Kamenický byte with no Windows-1250 letter becomes 0xA0.
uint8_t kamenickyToCp1250(uint8_t b);
// Windows-1250 -> Kamenický for the letters the table above covers; other bytes of 0x80 and more become `missing`.
uint8_t cp1250ToKamenicky(uint8_t b, uint8_t missing = 0x40);

std::string kamenickyToCp1250(std::string_view bytes);

} // namespace kezo
