#pragma once
// gKEZO1's numbered texts (Czech, UTF-8) and the message helpers around them. Every part of the program adds its
// texts to the one table in strings.cpp.
#include "common/core/formatmsg.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace kezo::inner {

inline constexpr const char* kAppTitle = "gKEZO1";
inline constexpr const char* kProgramVersion = "1.15";

const StringTable& strings();
inline const std::string& resText(int id) { return strings().text(id); }
// FormatMsg with a string-table template: first "$" -> argument, first "|" -> CR.
inline std::string FormatMsg(int id, std::string_view argument) { return formatMsg(resText(id), argument); }
using kezo::formatMsg;

// An error carrying a string-table text (RaiseResError); `message()` may carry more than the bare text.
class ResError : public std::runtime_error {
public:
    explicit ResError(int id) : std::runtime_error(resText(id)), m_id(id) {}
    ResError(int id, const std::string& text) : std::runtime_error(text), m_id(id) {}
    int id() const { return m_id; }

private:
    int m_id;
};
[[noreturn]] inline void RaiseResError(int id) { throw ResError(id); }

} // namespace kezo::inner
