#pragma once
// The numbered texts of the time-table check and of the duties files, looked up before the named lists' and the
// program's common tables.
#include <string>
#include <string_view>

namespace kezo::dkezo {

const std::string& dioText(int number);
std::string dioFormat(int number, std::string_view argument);

} // namespace kezo::dkezo
