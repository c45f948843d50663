#pragma once
// The mnemo language of the panel programs' text editors: the readable token form of a record's panel code, one
// grid row per line (page) of the text. The skeleton is shared (quoted text, "#n", LF/VT/FF/CR, a letter with its
// number, the end rules after VT and CR, a lenient compiler, a first-error checker); each program gives its
// letters, ranges, error numbers, value offsets and firmware gates as a grammar.
//
// Grid texts are Windows-1250 bytes; panel code is the panel's own byte code.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::mnemo {

// Error numbers of the checkers; the message is string 350 + number.
enum Error {
    Ok = 0,
    ErrNumber = 1,
    ErrCharCode = 2,
    ErrMissingCr = 3,
    ErrFont = 4,
    ErrSpacing = 5,
    ErrShift = 6,
    ErrColumn = 7,
    ErrWindow = 8,
    ErrDelay = 9,
    ErrUnknown = 10,
    ErrUnclosed = 11,
    ErrAfterEnd = 12,
};
inline constexpr int kErrorTextBase = 350;

enum class Form {
    Byte,    // one byte: Code + n
    Esc,     // ESC, the letter, n + Code
    EscBare, // ESC and the letter
};

struct Token {
    char Letter = 0;
    Form Kind = Form::EscBare;
    int Code = 0;              // Byte: code of 0; Esc: value offset
    int CheckLo = 0, CheckHi = 0;     // what the checker accepts
    int CompileLo = 0, CompileHi = 0; // what the compiler writes
    int Error = 0;             // checker's error for a value out of range; 0: the value is not examined
    int EscAlias = 0;          // Byte: ESC followed by EscAlias + n prints the same token (0: none)
    bool Compiled = true;      // gate of the compiler
    bool RefusedBefore = false; // the checker refuses the letter before its number
    bool RefusedAfter = false;  // the checker refuses the letter after its digits
    bool InLanguage = true;    // false: the printer drops its bytes, the compiler and checker do not know it
};

struct Grammar {
    std::vector<Token> Tokens;
    std::function<uint8_t(uint8_t)> ToAnsi;  // panel code -> character ('@': none)
    std::function<uint8_t(uint8_t)> ToPanel; // character -> panel code
    bool FfCompiled = true;
    bool LfRefused = false;         // the checker refuses LF
    bool FPassesOver = false;       // the checker passes an "F" over without looking at the next character
    bool CrAtEnd = false;           // the compiler appends CR to a text without one
    bool HashWithoutDigitsStops = false; // "#" without digits: ErrUnknown (else ErrNumber, the scan goes on)
    bool OtherRefused = false;      // a character outside the language: ErrUnknown (else passed over)

    const Token* find(char letter) const;
};

// Bytes -> grid rows. Every token is preceded by a blank; a row ends after LF; CR ends the printing.
std::vector<std::string> print(std::string_view code, const Grammar& g);

// The grid text the compiler and checker read: rows joined, leading blanks and control characters removed.
std::string joinRows(const std::vector<std::string>& rows);

// Lenient compiler: what it cannot read it skips.
std::string compile(std::string_view text, const Grammar& g);

// The grid's rows compiled as one text; a code that is not empty ends with CR, as a stored record must.
std::string compileGrid(const std::vector<std::string>& rows, const Grammar& g);

// The first error of the text (Ok when none).
int check(std::string_view text, const Grammar& g);

// The characters of a record for text files: LF -> TAB, CR ends, commands and code bytes left out.
std::string plainText(std::string_view code, const Grammar& g);

// Decimal digits directly at `i`.
struct Number {
    bool Digits = false;
    bool Overflow = false;
    long long Value = 0;
    bool good() const { return Digits && !Overflow; }
};
Number readNumber(std::string_view t, size_t& i);

// "#n" writes a byte only for these.
inline bool isCharCode(long long n) { return (n >= 32 && n <= 175) || (n >= 240 && n <= 255); }

} // namespace kezo::mnemo
