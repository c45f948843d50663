#pragma once
// What every record the panel programs write must keep: its bytes follow a 16-bit length word, and a key written
// with fewer characters than its four must still name its number. A record or key that does not fit is refused
// where it enters and by every writer, never cut.
#include "common/core/asker.h"
#include "common/core/formatmsg.h"
#include "common/core/itemlist.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kezo {

inline constexpr size_t kRecordLengthMax = 0xFFFF;
constexpr bool recordFits(size_t length) { return length <= kRecordLengthMax; }

// Texts the panel programs share for these limits (added by addPanelEditorTexts).
inline constexpr int kTextRecordTooLong = 443; // "Záznam $ je delší než 65535 bajtů"
inline constexpr int kTextLineNumber = 444;    // "Řádek $"

// The record as written: with `cutEquivalents` a record not ending with CR loses what follows its last CR.
std::string_view writtenRecord(std::string_view data, bool cutEquivalents);
// The key still names its number when written with its last `keyChars` characters ("XXXX" always does).
bool keyFitsWidth(std::string_view key, size_t keyChars);

// The first key of the list its last `keyChars` characters cannot name (empty when none).
std::string firstKeyWiderThan(const ItemList& items, size_t keyChars);

// Why a list cannot be written: the first key its width cannot show (439) or the first record longer than its
// length word (443); none when it can. Records left empty are not written and not looked at.
struct RecordListFault {
    int textId = 0; // 0, 439 or 443
    std::string key;
    bool any() const { return textId != 0; }
};
RecordListFault checkRecordList(const ItemList& items, size_t keyChars, bool cutEquivalents);

// What a builder of record bytes made, or why it made nothing: a builder never leaves a record out unsaid, so no
// caller can write a list short of one.
struct [[nodiscard]] RecordBytes {
    std::string bytes;     // empty when refused
    RecordListFault fault; // none when the bytes hold every record
    bool refused() const { return fault.any(); }
};
// The records of a list as the record files and images carry them: the key's last `keyChars` characters, a length
// word (low byte first) and the record (with `cutEquivalents` up to its last CR). Records left empty are not
// written. A key its width cannot show or a record longer than its length word refuses the list.
RecordBytes buildRecords(const ItemList& items, size_t keyChars, bool cutEquivalents);
// The message of a fault: 439, CR, "[" key "]"; or 443 with the key.
std::string recordFaultText(const StringTable* strings, const RecordListFault& fault);

// The question of an import that meets a record too long for its length word: 443 with the key, CR, the file
// (when named), CR and 444 with the line (when not 0), CR, 438. Yes leaves the record out and goes on.
bool askRecordTooLong(const StringTable* strings, Asker& asker, std::string_view key, std::string_view fileName,
                      int line = 0);

} // namespace kezo
