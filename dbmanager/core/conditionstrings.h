#pragma once
// The numbered texts of the conditions: the language's error messages, the table's checks, the section and text
// files, the editor and the picker; looked up before the program's common table.
#include <string>
#include <string_view>

namespace kezo::dkezo {

// The error messages of the condition language: kConditionErrorTexts + error code, + 99 for an unknown code.
inline constexpr int kConditionErrorTexts = 1700;

const std::string& cdText(int number);
std::string cdFormat(int number, std::string_view argument);

} // namespace kezo::dkezo
