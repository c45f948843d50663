#pragma once
// The numbered texts of the staff tables (inspectors, servicemen, drivers), their files and windows, looked up
// before the named lists' and the program's common tables.
#include <string>
#include <string_view>

namespace kezo::dkezo {

const std::string& stText(int number);
std::string stFormat(int number, std::string_view argument);

} // namespace kezo::dkezo
