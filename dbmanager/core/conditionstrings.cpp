/*
 * Supplies the message and label texts for conditions by number. A lookup tries the table here
 * first and falls back to the named lists' texts, so a number defined here hides the same number
 * there. Formatting goes through the same lookup and then hands the text with its argument to
 * formatMsg.
 */
#include "dbmanager/core/conditionstrings.h"

#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/strings.h"

namespace kezo::dkezo {

namespace {

const StringTable& ownTexts()
{
    // Built on the first call and kept until the program ends, so references to its texts stay
    // valid. The error texts sit at 1700 plus the ConditionError value: cdTooLong is 5 and its
    // text 1705.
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
        // The conditions table, its section and text files
        {1720, "Error in condition number $ :"},
        {1721, "Condition is already used in routes.|It can't be deleted!"},
        {1722, "Condition is used in another condition.|It can't be deleted!"},
        {1723, "Really delete condition $ ?"},
        {1724, "Condition is already used in routes.|Its number can't be changed!"},
        {1725, "Condition number $ already exists!"},
        {1726, "Conditions saving"},
        {1727, "Really delete all conditions?"},
        // The conditions editor and the condition picker
        {1730, "First condition"},
        {1731, "Previous condition"},
        {1732, "Next condition"},
        {1733, "Last condition"},
        {1734, "Insert other condition"},
        {1735, "Cancel condition"},
        {1736, "Edit condition"},
        {1737, "Post editing condition"},
        {1740, "Description:"},
        {1741, "Term:"},
        {1742, "Delete &one condition"},
        {1743, "Delete &all conditions"},
        {1744, "Insert &new condition"},
        {1745, "Find &description"},
        {1746, "Condition choice"},
        {1747, "Select"},
        {1748, "Cancel"},
        {1749, "Number"},
        {1750, "Description"},
        {1751, "without condition"},
        // Texts of this implementation
        {1790, "A condition's number must be from 1 to 255."},
        {1791, "Condition is used in another condition.|Its number can't be changed!"},
    };
    return table;
}

} // namespace

// Numbers such as 203, 500, 1403 and 1405, which the conditions code uses, aren't in the table
// here and come from nlText.
const std::string& cdText(int number)
{
    const StringTable& own = ownTexts();
    return own.contains(number) ? own.text(number) : nlText(number);
}

// For number 549 and argument "12", formatMsg gets "(row $)" and "12".
std::string cdFormat(int number, std::string_view argument)
{
    return formatMsg(cdText(number), argument);
}

} // namespace kezo::dkezo
