#pragma once
// Byte layouts of the two framings the devices understand, and the small helpers the loader shares.
// Pure functions: no port, no state.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::loader {

// Device character code for each Windows-1250 character 0x80..0xFF. On the line the code travels as the
// escape byte 0x0E followed by its low seven bits.
extern const std::array<uint8_t, 128> IbisCharTable;
constexpr uint8_t kIbisEscape = 0x0E;

// Service frame: L, the L data bytes, check byte; L + data + check add up to 0 modulo 256.
uint8_t frameCheckByte(std::span<const uint8_t> data);
// `badCheck` adds one to the check byte, `noCheck` leaves it out (the length byte still says L).
std::vector<uint8_t> encodeServiceFrame(std::span<const uint8_t> data, bool badCheck = false, bool noCheck = false);
// True when a complete frame (L, data, check) adds up to 0.
bool serviceFrameValid(std::span<const uint8_t> frame);

// IBIS telegram: 7-bit text, CR, check byte = 0x7F xor (xor of every byte before it), seven bits.
uint8_t telegramCheckByte(std::span<const uint8_t> textWithoutCr);
std::vector<uint8_t> encodeIbisTelegram(std::span<const uint8_t> text, bool badCheck = false, bool noCheck = false);
// A text in Windows-1250 with characters of 128 and more carried as 0x0E and the low bits of their code.
std::vector<uint8_t> escapeIbisText(std::string_view cp1250);

// Hexadecimal digits of typed escapes. Intel HEX records are read by common/core/intelhex.
int hexDigitValue(char c);                 // "0"-"9" 0-9, "A"-"F"/"a"-"f" 10-15; other characters give junk
uint8_t hexByteValue(char high, char low);

// Bit i of `value` at position count - i (1-based); a set bit is "0", a clear bit "1".
std::string byteToBitString(uint8_t value, int count);

// Upper-case hexadecimal without leading zeros ("$" + this names an IBIS address in messages).
std::string hexNoLeadingZeros(unsigned value);
std::string hexByte2(uint8_t value); // two upper-case digits

} // namespace kezo::loader
