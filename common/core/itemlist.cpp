/*
 * Keeps texts as entries made of a fixed-length key, a separator and data, sorted by key and
 * without duplicates. The key and entry helpers build and split these strings; ItemList uses them
 * to find the place for a new entry, and FindItem relies on the resulting order. Changes to the
 * list are reported to its observers after they are made. Some helpers for hex record lines,
 * addressed by 1-based character position, are here as well.
 */
#include "common/core/itemlist.h"

#include "common/core/intelhex.h"

#include <algorithm>
#include <cstdio>

namespace kezo {

bool isItemKey(std::string_view key)
{
    if (key.size() != kKeyLength)
        return false;
    return std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || c == 'X'; });
}

std::string itemKey(int number)
{
    // Tested before the range, so the unnumbered value need not lie within 0 to 9999.
    if (number == kUnnumbered)
        return std::string(kUnnumberedKey);
    if (number < 0 || number > 9999)
        return {};
    char buf[8];
    // Pads with zeros: 7 becomes "0007".
    std::snprintf(buf, sizeof buf, "%4.4d", number);
    return buf;
}

int keyNumber(std::string_view key)
{
    // Only this one key containing "X" has a number; any other, though isItemKey may accept it,
    // gives -1.
    if (key == kUnnumberedKey)
        return kUnnumbered;
    if (key.size() != kKeyLength)
        return -1;
    int n = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string makeEntry(std::string_view key, std::string_view data)
{
    std::string e;
    e.reserve(key.size() + 2 + data.size());
    e.append(key);
    e.append(kEntrySeparator);
    e.append(data);
    return e;
}

std::string_view entryKey(std::string_view entry)
{
    // The result is a view into `entry` and is valid only as long as that string is. A shorter
    // entry is returned whole.
    return entry.substr(0, std::min(entry.size(), kKeyLength));
}

std::string_view entryData(std::string_view entry)
{
    return entry.size() > kDataOffset ? entry.substr(kDataOffset) : std::string_view();
}

std::string pickerText(ItemKind kind, std::string_view key, bool fourDigitDestinations)
{
    const bool threeDigits = kind == ItemKind::Lines || (kind == ItemKind::Destinations && !fourDigitDestinations);
    if (threeDigits && key.size() == kKeyLength)
        return std::string(key.substr(1));
    return std::string(key);
}

// Leaves the text with exactly one CR, at its end: "ab" and "ab\rcd" both become "ab\r".
void KeepFirstLine(std::string& text)
{
    const size_t cr = text.find('\r');
    if (cr == std::string::npos)
        text += '\r';
    else
        text.resize(cr + 1);
}

// The items must be sorted by key, as ItemList keeps them; otherwise the halving may discard the
// half that holds the key.
bool FindItem(std::string_view key, const std::vector<std::string>& items, int& index)
{
    index = -1;
    if (items.empty())
        return false;
    int lo = 0;
    int hi = int(items.size()) - 1;
    // Both ends stay inside the range still to be searched, so mid itself becomes the new end. The
    // loop stops at six entries or fewer, and the scan below covers them, both ends included.
    while (hi - lo > 5) {
        const int mid = lo + (hi - lo) / 2;
        const int c = key.compare(entryKey(items[size_t(mid)]));
        if (c == 0) {
            index = mid;
            return true;
        }
        if (c < 0)
            hi = mid;
        else
            lo = mid;
    }
    for (int i = lo; i <= hi; ++i)
        if (entryKey(items[size_t(i)]) == key) {
            index = i;
            return true;
        }
    return false;
}

uint8_t HexToByte(std::string_view line, int p)
{
    auto digit = [&](int pos) -> int {
        if (pos < 1 || size_t(pos) > line.size())
            return 0;
        // "A" - "0" is 17, and taking off 7 gives 10. Characters are not checked, so only 0-9 and
        // A-F give meaningful values; positions outside the line count as 0.
        int v = line[size_t(pos - 1)] - '0';
        if (v > 9)
            v -= 7;
        return v;
    };
    return uint8_t(16 * digit(p) + digit(p + 1));
}

void AppendHexByte(std::string& text, uint8_t b)
{
    ihex::appendHexByte(text, b);
}

uint8_t HexLineSum(std::string_view line)
{
    const int n = HexToByte(line, 2);
    unsigned sum = unsigned(n);
    // Position 2 holds the count, 4 to 7 the address, 8 the type, and data starts at 10. With n =
    // 2 the last byte added is at 12, just before the checksum.
    for (int p = 4; p <= 2 * n + 8; p += 2)
        sum += HexToByte(line, p);
    return uint8_t(sum);
}

uint8_t HexRecordChecksum(std::string_view line)
{
    const int n = HexToByte(line, 2);
    // Zero for an intact record: ":020000021000EC" sums to 14 hex, and adding EC gives 100 hex,
    // cut to 0.
    return uint8_t(HexLineSum(line) + HexToByte(line, 2 * n + 10));
}

ItemList& ItemList::operator=(const ItemList& other)
{
    if (this == &other)
        return *this;
    // Only the items are copied. This list keeps its own observers, which see the change as a
    // clearing followed by one insertion per item.
    m_items = other.m_items;
    for (ItemListObserver* o : m_observers) {
        o->listCleared();
        for (size_t i = 0; i < m_items.size(); ++i)
            o->itemInserted(int(i), m_items[i]);
    }
    return *this;
}

int ItemList::insert(std::string_view key, std::string_view data)
{
    if (!isItemKey(key))
        return -1;
    // The first entry not below the key is either its duplicate or the place that keeps the order.
    // "X" sorts after the digits.
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), key,
                                     [](const std::string& e, std::string_view k) { return entryKey(e) < k; });
    if (it != m_items.end() && entryKey(*it) == key)
        return -1;
    // Worked out before the insertion, which invalidates the iterator.
    const int index = int(it - m_items.begin());
    m_items.insert(it, makeEntry(key, data));
    for (ItemListObserver* o : m_observers)
        o->itemInserted(index, m_items[size_t(index)]);
    return index;
}

int ItemList::insertEntry(std::string_view entry)
{
    if (entry.size() < kDataOffset || entry.substr(kKeyLength, 2) != kEntrySeparator)
        return -1;
    return insert(entryKey(entry), entryData(entry));
}

bool ItemList::remove(int index)
{
    if (index < 0 || index >= count())
        return false;
    m_items.erase(m_items.begin() + index);
    for (ItemListObserver* o : m_observers)
        o->itemRemoved(index);
    return true;
}

void ItemList::clear()
{
    m_items.clear();
    for (ItemListObserver* o : m_observers)
        o->listCleared();
}

void ItemList::addObserver(ItemListObserver* o)
{
    // Null and repeated observers are ignored, so each is told once per change. The list calls
    // through the stored pointer, so an observer must be removed before it is destroyed, and not
    // from within a notification, which is looping over this container.
    if (o && std::find(m_observers.begin(), m_observers.end(), o) == m_observers.end())
        m_observers.push_back(o);
}

void ItemList::removeObserver(ItemListObserver* o)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), o), m_observers.end());
}

std::string itemCountText(const ItemList& list)
{
    // An empty list gives an empty text, not "0".
    return list.empty() ? std::string() : std::to_string(list.count());
}

} // namespace kezo
