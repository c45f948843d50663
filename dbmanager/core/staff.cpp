/*
 * Converts staff records between three forms: the record in memory, the binary record of a section
 * and a line of a key-number text file. The functions keep no state; reading and writing go on at
 * the position of the reader or writer passed in. A section is a run of written records closed by
 * the end mark, which the read side reports as End. Writer and reader must agree on wideNumber,
 * because the bytes do not tell the record size. Infra keys come from one formatter, so the next
 * key and the sequence check use the same spelling.
 */
#include "dbmanager/core/staff.h"

#include <cstdio>

namespace kezo {

namespace {

// Lower-case digits give -1 here; parseStaffLine raises them to upper case before it asks.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSeparator(char c)
{
    return c == '\t' || c == ' ';
}

std::string infraKey(uint32_t sequence)
{
    // Eight zeros, four digits and the terminator take 13 characters. %04X is a minimum width, so
    // the callers keep the sequence at or below FFFF to get 12 digits.
    char buf[16];
    std::snprintf(buf, sizeof buf, "00000000%04X", unsigned(sequence));
    return buf;
}

} // namespace

uint8_t HexPairToByte(char high, char low)
{
    const int h = hexValue(high), l = hexValue(low);
    return uint8_t((h < 0 ? 0 : h) * 16 + (l < 0 ? 0 : l));
}

TStaffRecord staffRecord(std::string_view keyText, uint32_t number)
{
    TStaffRecord rec;
    rec.number = number;
    for (size_t i = 0; i < kStaffKeyBytes; ++i) {
        // Walks the pairs from the text's end: i = 0 reads position 10, i = 5 reads position 0.
        // "0123456789AB" gives key[0] = AB and key[5] = 01.
        const size_t at = 2 * (kStaffKeyBytes - 1 - i);
        rec.key[i] = HexPairToByte(at < keyText.size() ? keyText[at] : '0',
                                   at + 1 < keyText.size() ? keyText[at + 1] : '0');
    }
    return rec;
}

std::string staffKeyText(const std::array<uint8_t, kStaffKeyBytes>& key)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The test comes before the decrement, so the unsigned i runs 5 to 0 and the loop ends without
    // using a wrapped index.
    for (size_t i = kStaffKeyBytes; i-- > 0;) {
        out += digits[key[i] >> 4];
        out += digits[key[i] & 15];
    }
    return out;
}

size_t staffRecordSize(bool wideNumber)
{
    return kStaffKeyBytes + (wideNumber ? 4 : 2);
}

void writeStaffRecord(ByteWriter& out, const TStaffRecord& rec, bool wideNumber)
{
    out.bytes(std::span<const uint8_t>(rec.key));
    if (wideNumber)
        out.u32le(rec.number);
    else
        out.u16le(uint16_t(rec.number));
}

void writeStaffEndMark(ByteWriter& out)
{
    out.fill(kStaffKeyBytes, 0xFF);
}

StaffRead readStaffRecord(ByteReader& in, TStaffRecord& rec, bool wideNumber)
{
    std::vector<uint8_t> key;
    if (!in.bytes(kStaffKeyBytes, key))
        return StaffRead::Damaged;
    bool end = true;
    for (uint8_t b : key)
        end = end && b == 0xFF;
    if (end)
        return StaffRead::End;
    // The key bytes are consumed already, so what must remain is the number alone, 2 or 4 bytes.
    // rec is written after this check and stays as it was on Damaged and End.
    if (in.remaining() < staffRecordSize(wideNumber) - kStaffKeyBytes)
        return StaffRead::Damaged;
    std::copy(key.begin(), key.end(), rec.key.begin());
    rec.number = wideNumber ? in.u32le() : in.u16le();
    return StaffRead::Record;
}

std::optional<std::string> nextInfraKey(std::string_view greatestKey)
{
    if (greatestKey.empty())
        return infraKey(0);
    uint32_t sequence = 0;
    // Positions 8 to 11 hold the sequence; the first eight digits are not looked at.
    // "0000000000FF" gives 255, so the next key is 000000000100.
    for (size_t i = 8; i < kDallasKeyLength && i < greatestKey.size(); ++i)
        sequence = sequence * 16 + uint32_t(std::max(0, hexValue(greatestKey[i])));
    // The sequence has four digits: a fifth would push the key past its 12 characters.
    if (sequence >= 0xFFFF)
        return std::nullopt;
    return infraKey(sequence + 1);
}

bool isInfraSequence(const std::vector<std::string>& keysInOrder)
{
    // 0x10000 keys fill 0000 to FFFF completely; a longer list cannot be a sequence and would ask
    // infraKey for a fifth digit.
    if (keysInOrder.empty() || keysInOrder.size() > 0x10000)
        return false;
    for (size_t i = 0; i < keysInOrder.size(); ++i)
        if (keysInOrder[i] != infraKey(uint32_t(i)))
            return false;
    return true;
}

StaffImportLine parseStaffLine(std::string_view line, const StaffLineRules& rules)
{
    StaffImportLine out;
    if (line.empty() || line[0] == ';')
        return out;
    size_t i = 0;
    std::string key;
    bool keyValid = true;
    // The loop runs on to the separator even after a bad character, because the number column is
    // found from where it stops, also when the key column is ignored.
    for (; i < line.size() && !isSeparator(line[i]); ++i) {
        char c = line[i];
        if (c >= 'a' && c <= 'f')
            c = char(c - 'a' + 'A');
        if (keyValid && hexValue(c) >= 0)
            key += c;
        else
            keyValid = false;
    }
    if (!rules.keyColumnIgnored &&
        (!keyValid || key.size() > kDallasKeyLength || (rules.emptyKeyIsError && key.empty()))) {
        out.kind = StaffImportLine::KeyError;
        return out;
    }
    if (i < line.size())
        ++i; // the one character that ended the key
    const size_t start = i;
    while (i < line.size() && !isSeparator(line[i]))
        ++i;
    const std::string_view digits = line.substr(start, i - start);
    uint64_t number = 0;
    // Ten digits cannot overflow the 64-bit sum; a value too large for the member is then refused
    // by maxNumber, which also makes the later cast to 32 bits exact.
    bool numberValid = digits.size() <= 10;
    for (char c : digits) {
        numberValid = numberValid && c >= '0' && c <= '9';
        if (numberValid)
            number = number * 10 + uint64_t(c - '0');
    }
    if (!numberValid || number > rules.maxNumber || (rules.emptyNumberIsError && digits.empty())) {
        out.kind = StaffImportLine::NumberError;
        return out;
    }
    // An empty number that the rules allow arrives here as 0, so a Record line has a number set in
    // each case.
    out.kind = StaffImportLine::Record;
    out.number = uint32_t(number);
    // The length was checked against 12 above, so the subtraction cannot wrap: "1A" gets ten zeros
    // in front. An ignored key column skipped that check and must not get here.
    if (!rules.keyColumnIgnored)
        out.key = std::string(kDallasKeyLength - key.size(), '0') + key;
    return out;
}

void appendStaffText(std::string& out, std::string_view key, std::optional<uint32_t> number)
{
    out += key;
    // The TAB is written even without a key, so the number stays in the second column, where
    // parseStaffLine looks for it.
    out += '\t';
    out += std::to_string(number.value_or(0));
    out += "\r\n";
}

} // namespace kezo
