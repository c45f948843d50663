/*
 * Checks and builds the bytes of a record file, and reads such a file back record by record. A
 * record is a key of fixed length, a 16-bit little-endian length and that many data bytes. Reading
 * hands each accepted record on at once, so records taken before an error or a refusal have
 * already reached the caller.
 */
#include "common/core/recordfile.h"

#include "common/core/bytes.h"
#include "common/core/recordlimits.h"

#include <algorithm>

namespace kezo {

namespace {

constexpr char kCR = '\r';

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

RecordBytes recordFileBytes(const ItemList& items, const RecordFileProfile& profile)
{
    // a key cut to fewer digits would come back as another record
    if (std::string key = firstKeyTooWide(items, profile); !key.empty())
        return {{}, {439, std::move(key)}};
    return buildRecords(items, size_t(profile.keyDigits), profile.cutEquivalents);
}

// Returns the first offending key in list order, or an empty string when all fit. The unnumbered
// key is exempt because it has no number to compare.
std::string firstKeyTooWide(const ItemList& items, const RecordFileProfile& profile)
{
    for (int i = 0; i < items.count(); ++i)
        if (items.key(i) != kUnnumberedKey && keyNumber(items.key(i)) > profile.maxNumber)
            return items.key(i);
    return {};
}

std::string recordFileRefusalText(const RecordBytes& refused, const RecordFileProfile& profile)
{
    return recordFaultText(profile.strings, refused.fault);
}

// Without a string table the question is still asked, with only the key in its brackets. Refusing
// it makes readRecordFile return false.
bool askBadNumber(const StringTable* strings, Asker& asker, std::string_view where)
{
    const auto text = [&](int id) { return strings ? strings->text(id) : std::string(); };
    return asker.confirm(text(439) + "\r[" + std::string(where) + "]\r" + text(438));
}

// Returns true at the end of the file and also when the host stops the import; false means an
// error was reported or a question refused.
bool readRecordFile(std::string_view bytes, const RecordFileProfile& profile, Asker& asker, ProgressHost& host,
                    const std::function<void(const std::string& key, std::string text)>& take,
                    const std::string& fileName)
{
    const auto report = [&](const std::string& text) {
        asker.error(fileName.empty() ? text : text + kCR + fileName);
    };
    ByteReader r(bytes);
    // Stands in the damage message when the very first record is bad and no key has been read yet.
    std::string lastKey = "...";
    while (!r.atEnd() && !host.StopImport) {
        host.setProgress(progressPosition(r.pos(), r.size()));
        // every key byte is checked as it is read, so a bad one ends the reading even in a cut file
        std::string key;
        bool allowed = true;
        while (allowed && key.size() < size_t(profile.keyDigits)) {
            if (r.atEnd()) {
                report(profile.text(415));
                return false;
            }
            const char c = char(r.u8());
            // An X passes at any position here; a mixture such as "X12" is refused once the key is
            // complete.
            allowed = isDigit(c) || (c == 'X' && profile.unnumbered);
            key += c;
        }
        if (allowed && key == "XXX")
            key = std::string(kUnnumberedKey);
        if (!allowed || (key.find('X') != std::string::npos && key != kUnnumberedKey)) {
            report(profile.text(profile.damagedText) + kCR + formatMsg(profile.text(449), lastKey));
            return false;
        }
        // Three-digit keys are widened to four, so "012" is handed on as "0012".
        if (key.size() == 3)
            key.insert(key.begin(), '0');
        // This check comes before the length is read: with largeIsDamaged a number that is too
        // high ends the reading, otherwise the user is asked further down.
        if (profile.largeIsDamaged && key != kUnnumberedKey && keyNumber(key) > profile.maxNumber) {
            report(profile.text(profile.damagedText) + kCR + formatMsg(profile.text(449), lastKey));
            return false;
        }
        const uint16_t n = r.u16le();
        std::string data;
        if (!r.ok() || !r.bytes(n, data)) {
            report(profile.text(415));
            return false;
        }
        // The data has been consumed by now, so skipping the record leaves the reader at the start
        // of the next one.
        if (key != kUnnumberedKey && keyNumber(key) > profile.maxNumber) {
            if (!askBadNumber(profile.strings, asker, key))
                return false;
            lastKey = key;
            continue;
        }
        // An empty record is not handed on, but its key still becomes lastKey.
        if (!data.empty()) {
            // Runs before the size check, so the limit applies to what it leaves of the data.
            KeepFirstLine(data);
            if (!recordFits(data.size())) {
                if (!askRecordTooLong(profile.strings, asker, key, fileName))
                    return false;
                lastKey = key;
                continue;
            }
            take(key, std::move(data));
        }
        lastKey = key;
    }
    return true;
}

// Only the path's A to Z are folded, so ext must be given in lower case.
bool endsWithLower(std::string_view path, std::string_view ext)
{
    // Without this the unsigned subtraction below would wrap for a path shorter than ext.
    if (path.size() < ext.size())
        return false;
    const std::string_view tail = path.substr(path.size() - ext.size());
    return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

} // namespace kezo
