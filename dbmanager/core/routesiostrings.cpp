/*
 * Looks up the numbered messages of route import, export and checking, first in a table held here
 * and then among the shared named-list texts. A caller passes a number for the stored text, or a
 * number and an argument for a finished message. The table is filled once, at the first look-up,
 * and is constant from then on.
 */
#include "dbmanager/core/routesiostrings.h"

#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/strings.h"

namespace kezo::dkezo {

namespace {

// The anonymous namespace keeps this function apart from the one of the same name in
// routestrings.cpp. Numbers 204, 572, 583 and 621 stand in both tables with the same wording, so a
// change to one of them has to be made twice to keep both look-ups alike.
const StringTable& ownTexts()
{
    static const StringTable table{
        {105, "Overwrite"},
        {107, "Interrupt"},
        {108, "Skip"},
        {111, "Continue"},
        {204, "Routes"},
        {221, "Routes reading"},
        {417, "Next, don't report this error type"},
        {500, "File $: Access denied!"},
        {549, "(row $)"},
        {553, "Stop number error"},
        {555, "Route $ already exists!"},
        {558, "Destination number error"},
        {565, "Condition number error"},
        {572, "Route $ is already used in duties.|It can't be deleted!"},
        {578, "Line number error"},
        {579, "it is not defined!"},
        {580, "Route number error"},
        {581, "Incorrect route definition"},
        {582, "Too many routes"},
        {583, "Too long route"},
        {584, "Stop number $ is not defined!"},
        {585, "Invalid number of condition Z ($)"},
        {586, "Condition number $ is not defined!"},
        {587, "Invalid number of condition O ($)"},
        {588, "Great tariff zone number"},
        {589, "Tariff zone number error"},
        {590, "Great distance"},
        {591, "Distance error"},
        {592, "Great number of command group"},
        {593, "Command group number error"},
        // The route check
        {594, "Refer to undefined condition!"},
        {595, "Refer to undefined command group!"},
        {596, "Destination is not defined!"},
        {597, "Route trace is not defined!"},
        {598, "Tariff zone interrupt!"},
        {599, "Route will be overpassed!"},
        {600, "Command group number $ is not defined!"},
        {601, "Standard command group will be used!"},
        {621, "Route check"},
        {627, "Routes saving"},
        {684, "Route $ already exists and also is used in duties!"},
        {685, "GPS coordinate error"},
        {686, "Loading database contains GPS coordinates.|Switch dKEZO for GPS handling?"},
        {687, "GPS coordinate is not defined"},
        {688, "ATENTION: Tariff zone greater than 99 was used"},
        // Texts of this implementation
        {1950, "Refer to undefined stop!"},
        {1951, "Route $ has more stops than a KZ100 database can hold (at most 128). Nothing was written."},
        {1952, "Route $ holds a value that a KZ100 database cannot hold. Nothing was written."},
        {1953, "(route $)"},
        {1954, "(line $)"},
    };
    return table;
}

} // namespace

const std::string& rioText(int number)
{
    const StringTable& own = ownTexts();
    // An entry here hides the same number in the fallback: 105 gives "Overwrite", while 101 is not
    // listed and goes to nlText. Both arms have to be references to lasting strings, or the
    // returned reference would dangle.
    return own.contains(number) ? own.text(number) : nlText(number);
}

std::string rioFormat(int number, std::string_view argument)
{
    return formatMsg(rioText(number), argument);
}

} // namespace kezo::dkezo
