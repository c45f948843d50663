/*
 * Decides whether the records of an item list can be written, then builds their bytes or the
 * message that tells why not. The check and the build both pass an entry through writtenRecord
 * first, so the length tested is the length written. The build runs the check over the whole list
 * before it adds a byte, which is why a refused result holds no bytes.
 */
#include "common/core/recordlimits.h"

#include <algorithm>

namespace kezo {

std::string_view writtenRecord(std::string_view data, bool cutEquivalents)
{
    if (!cutEquivalents || data.empty() || data.back() == '\r')
        return data;
    const size_t cr = data.rfind('\r');
    // "A", CR, "B" becomes "A", CR; a record without any CR is kept whole.
    return cr == std::string_view::npos ? data : data.substr(0, cr + 1);
}

bool keyFitsWidth(std::string_view key, size_t keyChars)
{
    if (keyChars >= key.size() || key == kUnnumberedKey)
        return true;
    // Only leading zeros may be dropped: with three characters "0123" is written as "123", but
    // "1123" would come out as the same "123" and so does not fit.
    for (size_t i = 0; i < key.size() - keyChars; ++i)
        if (key[i] != '0')
            return false;
    return true;
}

std::string firstKeyWiderThan(const ItemList& items, size_t keyChars)
{
    for (const std::string& e : items.entries())
        if (!keyFitsWidth(entryKey(e), keyChars))
            return std::string(entryKey(e));
    return {};
}

RecordListFault checkRecordList(const ItemList& items, size_t keyChars, bool cutEquivalents)
{
    for (const std::string& e : items.entries()) {
        const std::string_view data = writtenRecord(entryData(e), cutEquivalents);
        if (data.empty())
            continue;
        const std::string_view key = entryKey(e);
        // The key is looked at before the length, so a record that fails both is reported with
        // 439.
        if (!keyFitsWidth(key, keyChars))
            return {439, std::string(key)};
        if (!recordFits(data.size()))
            return {kTextRecordTooLong, std::string(key)};
    }
    return {};
}

RecordBytes buildRecords(const ItemList& items, size_t keyChars, bool cutEquivalents)
{
    RecordBytes out;
    out.fault = checkRecordList(items, keyChars, cutEquivalents);
    if (out.refused())
        return out;
    for (const std::string& e : items.entries()) {
        const std::string_view data = writtenRecord(entryData(e), cutEquivalents);
        if (data.empty())
            continue;
        const std::string_view key = entryKey(e);
        out.bytes += key.substr(key.size() - std::min(keyChars, key.size()));
        // 300 bytes (0x012C) give 2C 01. The check above has kept the size within 0xFFFF, so the
        // shifted value fits one byte.
        out.bytes += char(data.size() & 0xFF);
        out.bytes += char(data.size() >> 8);
        out.bytes += data;
    }
    return out;
}

std::string recordFaultText(const StringTable* strings, const RecordListFault& fault)
{
    const auto text = [&](int id) { return strings ? strings->text(id) : std::string(); };
    if (fault.textId == 439)
        return text(439) + "\r[" + fault.key + "]";
    return formatMsg(text(fault.textId), fault.key);
}

bool askRecordTooLong(const StringTable* strings, Asker& asker, std::string_view key, std::string_view fileName,
                      int line)
{
    const auto text = [&](int id) { return strings ? strings->text(id) : std::string(); };
    std::string question = formatMsg(text(kTextRecordTooLong), key);
    if (!fileName.empty())
        question += "\r" + std::string(fileName);
    if (line > 0)
        question += "\r" + formatMsg(text(kTextLineNumber), std::to_string(line));
    return asker.confirm(question + "\r" + text(438));
}

} // namespace kezo
