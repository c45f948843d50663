/*
 * Looks up the texts of the duties windows by number and fills in their arguments. duText searches
 * the table held here and falls back to nlText for other numbers. The two format functions both
 * start from duText, and both pass their text through formatMsg at the end.
 */
#include "dbmanager/core/dutystrings.h"

#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/strings.h"

namespace kezo::dkezo {

namespace {

const StringTable& ownTexts()
{
    // Made once, on the first call, and kept to the program's end, since duText returns references
    // to strings.
    static const StringTable table{
        {22, "D&uties"},
        {38, "Delete &ride"},
        {39, "Delete &times in ride"},
        {40, "Delete &one duty"},
        {41, "Delete &all duties"},
        {50, "Insert ride - be&fore"},
        {51, "Insert ride - be&hind"},
        {52, "Insert &new duty"},
        {58, "&Check"},
        {66, "Time table &check"},
        {90, "Find &route"},
        {92, "Find &stop"},
        {93, "Find &duty"},
        {101, "Line filter"},
        {103, "Select"},
        {104, "Cancel"},
        {116, "Duty filtr"},
        {205, "Duties"},
        {209, "Route choice"},
        {257, "Ride"},
        {258, "Course"},
        {259, "Line   Route   from - to"},
        {261, "Stop"},
        {262, "Time"},
        {265, "Line"},
        {266, "Route"},
        {267, "from - to"},
        {322, "First duty"},
        {323, "Previous duty"},
        {324, "Next duty"},
        {325, "Last duty"},
        {326, "Insert other duty"},
        {327, "Cancel duty"},
        {328, "Edit duty"},
        {329, "Post editing duty"},
        {345, "First"},
        {346, "Previous"},
        {347, "Next"},
        {348, "Last"},
        {408, "Duty:"},
        {525, "Really delete all duties?"},
        {602, "Really delete duty $ ?"},
        {603, "Really delete ride $ form duty $ ?"},
        {604, "Really delete all times from ride $ in duty $ ?"},
        {605, "Incorrect time setting!"},
        {607, "Duty number is missing"},
        {610, "Too many rides in duty"},
        {622, "Time table check"},
        {645, "Too big duty number!"},
        {697, "Route number is missing"},
        // Texts of this implementation
        {2081, "Course number error (0 to 99)"},
    };
    return table;
}

} // namespace

// The own table wins over nlText when both know a number, so a text can be worded differently here
// without touching the other lists.
const std::string& duText(int number)
{
    const StringTable& own = ownTexts();
    return own.contains(number) ? own.text(number) : nlText(number);
}

std::string duFormat(int number, std::string_view argument)
{
    return formatMsg(duText(number), argument);
}

// Works on a copy of the text, as the table's string must stay unchanged. Text 603 with "2" and
// "15" becomes "Really delete ride 2 form duty 15 ?".
std::string duFormat2(int number, std::string_view first, std::string_view second)
{
    std::string t = duText(number);
    for (std::string_view arg : {first, second}) {
        const size_t at = t.find('$');
        // A text with fewer "$" than arguments ends the loop early, and the argument left over is
        // dropped.
        if (at == std::string::npos)
            break;
        t.replace(at, 1, arg);
    }
    return formatMsg(t, "");
}

} // namespace kezo::dkezo
