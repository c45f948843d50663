#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace kezo {

// The programs' message convention: the first "$" of the template is replaced by the argument (a template
// without "$" gets the argument in front), then the first "|" of the result becomes CR. The argument is
// inserted literally. Works on UTF-8 and on single-byte texts alike.
std::string formatMsg(std::string_view tmpl, std::string_view argument);

// A program's numbered texts (UTF-8). A missing number gives an empty text, never a crash.
class StringTable {
public:
    StringTable() = default;
    StringTable(std::initializer_list<std::pair<const int, std::string>> entries) : m_texts(entries) {}
    void add(int number, std::string text) { m_texts[number] = std::move(text); }
    bool contains(int number) const { return m_texts.count(number) != 0; }
    const std::string& text(int number) const;
    std::string format(int number, std::string_view argument) const { return formatMsg(text(number), argument); }

private:
    std::map<int, std::string> m_texts;
};

} // namespace kezo
