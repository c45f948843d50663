#pragma once
// dKEZO's numbered texts (English). Every message, caption and menu text of the program is read from here by
// number; "$" takes the record's number or name (formatMsg), "|" is a line break.
#include "common/core/formatmsg.h"

#include <string>
#include <string_view>

namespace kezo::dkezo {

const StringTable& strings();
inline const std::string& text(int number) { return strings().text(number); }
inline std::string formatText(int number, std::string_view argument) { return strings().format(number, argument); }

} // namespace kezo::dkezo
