#include "dbmanager/core/conditionstrings.h"

#include "dbmanager/core/strings.h"

namespace kezo::dkezo {

namespace {

const StringTable& ownTexts()
{
    static const StringTable table{
        {220, "Conditions reading"},
        {549, "(row $)"},
        {565, "Condition number error"},
        // The condition language's errors
        {1700, "OK"},
        {1701, "Incorrect syntax"},
        {1702, "Condition doesn't exist"},
        {1703, "Invalid condition"},
        {1704, "Invalid condition call"},
        {1705, "Condition is too long"},
        {1710, "Incorrect code"},
        {1711, "Stack overflow"},
        {1799, "Unknown error"},
    };
    return table;
}

} // namespace

const std::string& cdText(int number)
{
    const StringTable& own = ownTexts();
    return own.contains(number) ? own.text(number) : text(number);
}

std::string cdFormat(int number, std::string_view argument)
{
    return formatMsg(cdText(number), argument);
}

} // namespace kezo::dkezo
