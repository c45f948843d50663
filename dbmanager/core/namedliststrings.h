#pragma once
// The numbered texts that the named-list tables, their windows and the data set file use, looked up before
// the program's common table.
#include <string>
#include <string_view>

namespace kezo::dkezo {

const std::string& nlText(int number);
std::string nlFormat(int number, std::string_view argument);

} // namespace kezo::dkezo
