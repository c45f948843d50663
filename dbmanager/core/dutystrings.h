#pragma once
// The numbered texts of the duties, rides and times, their editor and the route picker, looked up before the
// named lists' and the program's common tables.
#include <string>
#include <string_view>

namespace kezo::dkezo {

const std::string& duText(int number);
std::string duFormat(int number, std::string_view argument);
// A text with two "$": the first takes `first`, the second `second`.
std::string duFormat2(int number, std::string_view first, std::string_view second);

} // namespace kezo::dkezo
