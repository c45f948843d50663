/*
 * Looks up the texts that the time-table check and the duties files show, by their number. The
 * table held here is searched first, and a number it does not have goes on to nlText. dioFormat
 * gets its text through dioText and has the argument filled in, so both functions search in the
 * same order.
 */
#include "dbmanager/core/dutiesiostrings.h"

#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/strings.h"

namespace kezo::dkezo {

namespace {

const StringTable& ownTexts()
{
    // Built on the first call and kept until the program ends, because dioText hands out
    // references to strings and not copies.
    static const StringTable table{
        {579, "it is not defined!"},
        {580, "Route number error"},
        {584, "Stop number $ is not defined!"},
        {606, "Incorrect time sequence!"},
        {607, "Duty number is missing"},
        {608, "Order or stop count doesn't correspond with the given route"},
        {609, "Unknown route"},
        {610, "Too many rides in duty"},
        {611, "Duty number error"},
        {612, "Duty number $ already exists!"},
        {613, "Route $ is not defined!"},
        {614, "Course number error"},
        {615, "Line number is missing"},
        {616, "Course number is missing"},
        {617, "Incorrect time"},
        {618, "Route number $ doesn't exist!"},
        {628, "Duties saving"},
        {633, "Time on first stop isn't set.|In this case isn't possible to use other times in ride!"},
        {634, "Incomplete time filling in duties!"},
        {635, "Continue?"},
        {689, "Neither route number, nor destination number"},
        {697, "Route number is missing"},
        // Texts of this implementation
        {1970, "File $: the duties section is damaged (a record runs past its end or past the section)."},
        {1971, "File $: the duties section holds a time that is not a time of day."},
        {1972, "The duties cannot be written: the time-table check did not run over all rides."},
        {1973, "Ride $ has more time rows than a ride can have (at most 128)."},
        {1974, "Duty $, ride $, route $: time rows $, stops $.|A ride needs a time row for each stop of its "
               "route: clear the ride's times and enter them again."},
        {1975, "Duty $, ride $, route $: the time row at position $ has no stop in the route.|A ride needs a time "
               "row for each stop of its route: clear the ride's times and enter them again."},
        {1976, "Duty $, ride $, route $: the stop at position $ has no time row.|A ride needs a time row for each "
               "stop of its route: clear the ride's times and enter them again."},
        {1977, "Duty $, ride $, route $: the route's row at position $ names no stop.|Choose its stop in the "
               "routes window, then write the duties again."},
    };
    return table;
}

} // namespace

// A number held here hides the same number in the tables behind nlText. So 607 gives "Duty number
// is missing" from this table, while 500, which is not in it, is passed on.
const std::string& dioText(int number)
{
    const StringTable& own = ownTexts();
    return own.contains(number) ? own.text(number) : nlText(number);
}

std::string dioFormat(int number, std::string_view argument)
{
    // The argument goes in where the text has its "$": 612 with "15" reads "Duty number 15 already
    // exists!".
    return formatMsg(dioText(number), argument);
}

} // namespace kezo::dkezo
