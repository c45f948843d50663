#pragma once
// The condition language: texts such as "PO AND NOT 24.12" compiled to the byte code the on-board computer
// evaluates, and byte code converted back to text.
//
// Byte code: elements in postfix order. A comparison byte (low four bits: = # < > <= >=) with an operand flag
// (0x80 date, 0x20 date with year, 0x40 time, none for a weekday or holiday) followed by its values; 09 n is a
// reference to condition n; 06, 07 and 08 are AND, OR and NOT. At most 128 bytes; empty means always true.
//
// Condition numbers: 1..15 Z conditions, 16..30 O conditions, 31..255 auxiliary ones (referred to by "$n" from
// conditions up to 30 only), 256 the data set's validity condition.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kezo::dkezo {

using ConditionCode = std::string; // bytes

inline constexpr size_t kMaxConditionCode = 128;
inline constexpr int kValidityCondition = 256;
inline constexpr int kLastZCondition = 15;
inline constexpr int kLastOCondition = 30;
inline constexpr int kMaxConditionNumber = 255;

enum ConditionError : uint8_t {
    cdOk = 0,
    cdSyntax = 1,          // "Incorrect syntax"
    cdMissing = 2,         // a referenced condition does not exist
    cdInvalid = 3,         // a reference to a condition numbered 30 or less
    cdInvalidCall = 4,     // a reference from a condition numbered above 30
    cdTooLong = 5,         // the code would exceed 128 bytes
    cdIncorrectCode = 10,  // code that no text gives
    cdStackOverflow = 11,  // guard of the conversion back to text
};

struct CompiledCondition {
    uint8_t error = cdOk;
    ConditionCode code; // empty on an error
};

struct ConditionText {
    uint8_t error = cdOk;
    std::string text; // empty on an error
};

// The compiler and its working state. One call at a time; the object may be reused.
class ConditionCompiler {
public:
    // Does a condition with this number exist (the conditions table, looked up without moving the editor)?
    using ExistsLookup = std::function<bool(int number)>;

    explicit ConditionCompiler(ExistsLookup exists = {}) : m_exists(std::move(exists)) {}
    void setLookup(ExistsLookup exists) { m_exists = std::move(exists); }

    // `text` is single-byte (Windows-1250); only blanks separate tokens.
    CompiledCondition compile(int number, std::string_view text);

private:
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    void skipBlanks();
    std::string readWord();
    bool readNumber(unsigned& value);
    bool append(uint8_t byte);
    bool fail(uint8_t error);

    bool expression();
    bool term();
    bool factor();
    bool operand();
    bool applyNot();

    ExistsLookup m_exists;
    std::string_view m_text;
    size_t m_pos = 0;
    ConditionCode m_code;
    size_t m_lastNot = std::string::npos; // position of the NOT element that ends the code, if one does
    uint8_t m_error = cdOk;
    int m_number = 0;
};

// The code as text ("=PO OR (=UT AND =12:00)"). Every code the compiler writes converts back to a text that
// compiles to the same code again (given the referenced conditions exist). Codes longer than 128 bytes are
// converted as well.
ConditionText conditionCodeToText(int number, std::string_view code);

// The message of an error code (UTF-8).
const std::string& conditionErrorText(int error);

} // namespace kezo::dkezo
