#pragma once
// KEZ's numbered texts (Czech, UTF-8) and the message helpers around them. Every part of the simulator adds its
// texts to the one table in strings.cpp.
#include "common/core/formatmsg.h"

#include <string>
#include <string_view>

namespace kezo::kez {

inline constexpr const char* kAppTitle = "KEZ"; // also the caption of every message box
inline constexpr const char* kProgramVersion = "0.02a";

const StringTable& strings();
inline const std::string& resText(int id) { return strings().text(id); }
// FormatMsg with a string-table template: first "$" -> argument, first "|" -> CR.
inline std::string FormatMsg(int id, std::string_view argument) { return formatMsg(resText(id), argument); }
using kezo::formatMsg;

// The about box's text: program line, feature line, empty line, version line, joined by CR.
std::string aboutText();

} // namespace kezo::kez
