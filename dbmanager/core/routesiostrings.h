#pragma once
// The numbered texts of the route check, the routes section and the routes text files; looked up before the
// named lists' table.
#include <string>
#include <string_view>

namespace kezo::dkezo {

const std::string& rioText(int number);
std::string rioFormat(int number, std::string_view argument);

} // namespace kezo::dkezo
