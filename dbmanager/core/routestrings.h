#pragma once
// The numbered texts of routes and traces and of the routes editor; looked up before the named lists' table.
#include <string>
#include <string_view>

namespace kezo::dkezo {

const std::string& routeText(int number);
std::string routeFormat(int number, std::string_view argument);

} // namespace kezo::dkezo
