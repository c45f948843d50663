#pragma once
// The numbered texts of the command groups: the table's checks, the section and text files and the editor;
// looked up before the named lists' table.
#include <string>
#include <string_view>

namespace kezo::dkezo {

const std::string& cgText(int number);
std::string cgFormat(int number, std::string_view argument);

} // namespace kezo::dkezo
