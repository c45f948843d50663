/*
 * Fills one argument into a message template and looks up the numbered texts that serve as such
 * templates.
 */
#include "common/core/formatmsg.h"

namespace kezo {

std::string formatMsg(std::string_view tmpl, std::string_view argument)
{
    std::string out;
    out.reserve(tmpl.size() + argument.size());
    const size_t dollar = tmpl.find('$');
    if (dollar == std::string_view::npos) {
        out.append(argument);
        out.append(tmpl);
    } else {
        out.append(tmpl.substr(0, dollar));
        out.append(argument);
        out.append(tmpl.substr(dollar + 1));
    }
    // The search covers the joined text, so a bar inside the argument is the one replaced if it
    // comes first.
    const size_t bar = out.find('|');
    if (bar != std::string::npos)
        out[bar] = '\r';
    return out;
}

const std::string& StringTable::text(int number) const
{
    // Static, because the returned reference must outlive the call.
    static const std::string empty;
    const auto it = m_texts.find(number);
    return it == m_texts.end() ? empty : it->second;
}

} // namespace kezo
