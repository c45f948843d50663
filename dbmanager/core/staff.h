#pragma once
// The staff tables' external formats (inspectors, servicemen, drivers): the record of a ZPD section, the key
// text of a Dallas key, the infra sequence of inspectors without keys, and one line of a key-number text file.
// Key texts are 12 upper-case hexadecimal digits; a record holds the 48-bit key lowest byte first.
#include "common/core/bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

inline constexpr size_t kDallasKeyLength = 12;
inline constexpr size_t kStaffKeyBytes = 6;

struct TStaffRecord {
    std::array<uint8_t, kStaffKeyBytes> key{}; // key byte 0 (the key text's last two digits) first
    uint32_t number = 0;                       // inspectors and servicemen: 16 bits
    bool operator==(const TStaffRecord&) const = default;
};

// A byte from two characters: "0"-"9" and "A"-"F" give their value, any other character 0.
uint8_t HexPairToByte(char high, char low);

// The record of a key text (12 characters; shorter texts are taken as they are, missing pairs give 0).
TStaffRecord staffRecord(std::string_view keyText, uint32_t number);
// The key text of a record's six key bytes.
std::string staffKeyText(const std::array<uint8_t, kStaffKeyBytes>& key);

// Record size in a section: 8 bytes, with a 32-bit number 10.
size_t staffRecordSize(bool wideNumber);
void writeStaffRecord(ByteWriter& out, const TStaffRecord& rec, bool wideNumber);
void writeStaffEndMark(ByteWriter& out);

enum class StaffRead { Record, End, Damaged };
// Reads at the reader's position: End at the six 0xFF bytes (the number behind them is not read), Damaged when
// fewer bytes remain than the record or the end mark needs; the reader never reads beyond its buffer.
StaffRead readStaffRecord(ByteReader& in, TStaffRecord& rec, bool wideNumber);

// The infra key after the greatest key of the table (empty: the table is empty); none after 00000000FFFF.
std::optional<std::string> nextInfraKey(std::string_view greatestKey);
// True when the keys, in key order, are exactly 000000000000, 000000000001, ... (and there is at least one).
bool isInfraSequence(const std::vector<std::string>& keysInOrder);

// What a line of a key-number text file gives, for one member's rules.
struct StaffLineRules {
    uint32_t maxNumber = 9999;
    bool emptyKeyIsError = false;    // inspectors in Dallas mode
    bool emptyNumberIsError = false; // inspectors
    bool keyColumnIgnored = false;   // inspectors in infra mode
};
struct StaffImportLine {
    enum Kind { Skip, KeyError, NumberError, Record } kind = Skip;
    std::string key; // padded to 12 (empty in infra mode)
    std::optional<uint32_t> number;
};
StaffImportLine parseStaffLine(std::string_view line, const StaffLineRules& rules);

// One export line: key (left out when empty), TAB, number, CR LF.
void appendStaffText(std::string& out, std::string_view key, std::optional<uint32_t> number);

} // namespace kezo
