#pragma once
// The binary record file of an item list, shared by the panel programs' text editors (stops, destinations, lines,
// special information): records up to the end of the file, each a key of three or four ASCII characters, a length
// word (low byte first) and the record's panel code. No header, count or end mark.
#include "common/core/asker.h"
#include "common/core/formatmsg.h"
#include "common/core/itemlist.h"
#include "common/core/recordlimits.h"

#include <functional>
#include <string>
#include <string_view>

namespace kezo {

// What differs between the kinds and the programs.
struct RecordFileProfile {
    int keyDigits = 4;            // key characters in the file; with 3 the list key is "0" + them
    bool unnumbered = false;      // "X" is a key character; a key holding one must be the unnumbered record
                                  // ("XXX" in a three-character file stands for "XXXX")
    int maxNumber = 9999;         // a larger number gets the bad-number question; Yes skips the record
    bool largeIsDamaged = false;  // a larger number ends the reading as a bad key does (no question)
    bool cutEquivalents = false;  // writing: a record not ending with CR loses the text after its last CR
    const StringTable* strings = nullptr; // the program's texts: 415, 438, 439, 449 and `damagedText`
    int damagedText = 448;        // the kind's database error (448 stops, 447 destinations, 446 lines)

    std::string text(int id) const { return strings ? strings->text(id) : std::string(); }
};

// The bytes of the whole list; records left empty are not written. Refused, naming the key, when a numbered key
// is larger than the profile's width can show (439) or a record is longer than its length word (443).
RecordBytes recordFileBytes(const ItemList& items, const RecordFileProfile& profile);
// The first numbered key the profile's width cannot show (empty when none): such a list must not be written.
std::string firstKeyTooWide(const ItemList& items, const RecordFileProfile& profile);
// The message of a refused list, in the profile's texts.
std::string recordFileRefusalText(const RecordBytes& refused, const RecordFileProfile& profile);

// The bad-number question (439, "[" where "]", 438): true to go on.
bool askBadNumber(const StringTable* strings, Asker& asker, std::string_view where);

// Reads the records in file order. Each record with data goes to `take` with its list key and its text cut after
// the first CR (a CR appended when it has none); `take` decides whether it is stored. Before every record the bar
// is set and host.StopImport looked at. A key character that is not allowed gives the kind's database error with
// 449 and the last key read; a file ending inside a record gives 415; No to the bad-number question ends the
// reading, and so does No to the question on a record that would pass its length word once its CR is added
// (Yes leaves it out). Messages name `fileName` on a line of their own (empty only where no file is read). False
// when reading ended on an error or a No; what `take` stored before stays.
bool readRecordFile(std::string_view bytes, const RecordFileProfile& profile, Asker& asker, ProgressHost& host,
                    const std::function<void(const std::string& key, std::string text)>& take,
                    const std::string& fileName);

// The path ends with `ext` (lower case) in any case.
bool endsWithLower(std::string_view path, std::string_view ext);

} // namespace kezo
