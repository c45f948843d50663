#pragma once
// The item record lists of a panel database (lines, destinations, stops, gKEZO1's special information) and the
// small helpers the panel programs share: entry format, FindItem, KeepFirstLine, Intel HEX digit and line sums,
// progress display and stop flag.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

// Kind index of a list; also the status-bar panel of its record count (ShowItemCount).
enum class ItemKind : int { Lines = 0, Destinations = 1, Stops = 2, Mim = 3 };
inline constexpr int kItemKinds = 4;

inline constexpr std::string_view kUnnumberedKey = "XXXX";
inline constexpr int kUnnumbered = 10000; // "XXXX" in up-downs and windows
inline constexpr std::string_view kEntrySeparator = "  ";
inline constexpr size_t kKeyLength = 4;
inline constexpr size_t kDataOffset = 6; // key + two blanks

// TItemEntry helpers. A key is four characters, each "0"-"9" or "X".
bool isItemKey(std::string_view key);
// "%4.4d"; 10000 gives "XXXX"; numbers outside 0..10000 give an empty text.
std::string itemKey(int number);
// 0..9999, 10000 for "XXXX", -1 when the key is not all digits nor "XXXX".
int keyNumber(std::string_view key);
std::string makeEntry(std::string_view key, std::string_view data);
std::string_view entryKey(std::string_view entry);  // first four characters
std::string_view entryData(std::string_view entry); // everything after the first six characters
// Picker item text of a key: lines and three-digit destinations show the last three characters.
std::string pickerText(ItemKind kind, std::string_view key, bool fourDigitDestinations);

// Cuts the text after its first CR; appends a CR when it has none.
void KeepFirstLine(std::string& text);

// Binary then linear search over the first four characters of sorted items; index -1 when not found.
bool FindItem(std::string_view key, const std::vector<std::string>& items, int& index);

// Intel HEX line helpers (positions 1-based as in the line: count at 2, address at 4 and 6, type at 8, data byte
// i at 2i + 10). Digits outside the line read as 0.
uint8_t HexToByte(std::string_view line, int p);
void AppendHexByte(std::string& text, uint8_t b);
uint8_t HexLineSum(std::string_view line);
uint8_t HexRecordChecksum(std::string_view line); // 0 = the line is correct

// Told about every change of a list so that a picker can stay index-parallel with it.
class ItemListObserver {
public:
    virtual ~ItemListObserver() = default;
    virtual void itemInserted(int index, const std::string& entry) = 0;
    virtual void itemRemoved(int index) = 0;
    virtual void listCleared() = 0;
};

// One sorted item record list (LINKY, CILE, ZASTAVKY, MIM). Keys are unique; list order is key order.
class ItemList {
public:
    ItemList() = default;
    // Copies hold the entries only; observers stay with their list (an assignment tells them the new content).
    ItemList(const ItemList& other) : m_items(other.m_items) {}
    ItemList& operator=(const ItemList& other);

    int count() const { return int(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    const std::vector<std::string>& entries() const { return m_items; }
    const std::string& entry(int index) const { return m_items.at(size_t(index)); }
    std::string key(int index) const { return std::string(entryKey(entry(index))); }
    std::string data(int index) const { return std::string(entryData(entry(index))); }

    // Inserts key + two blanks + data in key order and returns its index; -1 (nothing changed) when the key is
    // not an item key or is already in the list.
    int insert(std::string_view key, std::string_view data);
    // The same for a whole entry text.
    int insertEntry(std::string_view entry);
    bool remove(int index);
    void clear();
    bool FindItem(std::string_view key, int& index) const { return kezo::FindItem(key, m_items, index); }
    int find(std::string_view key) const
    {
        int i = -1;
        FindItem(key, i);
        return i;
    }
    bool contains(std::string_view key) const { return find(key) >= 0; }

    void addObserver(ItemListObserver* o);
    void removeObserver(ItemListObserver* o);

    bool operator==(const ItemList& other) const { return m_items == other.m_items; }

private:
    std::vector<std::string> m_items;
    std::vector<ItemListObserver*> m_observers;
};

// Record count text of a status panel: empty for no records, else the decimal count.
std::string itemCountText(const ItemList& list);

// What a long read needs of the main window: the progress display and the stop flag (TFormMAIN.StopImport).
// The default does nothing, so core code can run without a window.
class ProgressHost {
public:
    static constexpr int kProgressMax = 64;
    virtual ~ProgressHost() = default;
    virtual void showProgress(std::string_view /*utf8Text*/) {}
    // Sets the bar (0..kProgressMax) and lets pending window messages run.
    virtual void setProgress(int /*position*/) {}
    virtual void hideProgress() {}
    bool StopImport = false;
};

// Progress position of a file position: pos / (size / kProgressMax + 1).
inline int progressPosition(uint64_t pos, uint64_t size)
{
    return int(pos / (size / ProgressHost::kProgressMax + 1));
}

} // namespace kezo
