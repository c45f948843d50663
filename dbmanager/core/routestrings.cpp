/*
 * Supplies the routes editor with its menu captions, labels, hints, warnings and questions by
 * number. Numbers found in the local table win, and the others are passed on to the named-list
 * texts. Formatting goes through the same look-up, so a message has the same wording whether it is
 * fetched plain or with an argument.
 */
#include "dbmanager/core/routestrings.h"

#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/strings.h"

namespace kezo::dkezo {

namespace {

// A function-local static is built on the first call, so it does not depend on the start-up order
// of other globals, and C++ runs that build once even when threads meet here. Later calls return
// the same object.
const StringTable& ownTexts()
{
    // The & in a menu caption marks the access key, so a reworded entry needs one that is still
    // free in its menu. Text 1900 holds letters outside ASCII, so its bytes depend on the encoding
    // this source is compiled with.
    static const StringTable table{
        // The routes editor's menu
        {5, "Save &as ..."},
        {9, "&Find"},
        {10, "&Trace"},
        {21, "&Routes"},
        {25, "&Delete"},
        {34, "Delete &stop"},
        {35, "Delete &one route"},
        {36, "Delete routes on &line"},
        {37, "Delete &all routes"},
        {42, "&Insert"},
        {47, "Insert stop - be&fore"},
        {48, "Insert stop - be&hind"},
        {49, "Insert &new route"},
        {58, "&Check"},
        {62, "Route &check"},
        {70, "&Read ..."},
        {71, "A&dd ..."},
        {82, "Cu&t trace"},
        {83, "&Copy trace"},
        {84, "&Paste trace"},
        {85, "T&urn trace"},
        {86, "&Delete trace"},
        {90, "Find &route"},
        {91, "Find des&tination"},
        {92, "Find &stop"},
        // Buttons, captions, columns and hints
        {101, "Line filter"},
        {102, "Destination choice"},
        {103, "Select"},
        {104, "Cancel"},
        {199, "text file"},
        {204, "Routes"},
        {211, "Attribute setting"},
        {212, "Command group choice"},
        {229, "Stop choice"},
        {230, "Destination choice"},
        {247, "Tariff1"},
        {250, "Stop"},
        {251, "Attributes"},
        {252, "Z"},
        {253, "O"},
        {254, "Tariff2"},
        {255, "Command group"},
        {256, "Distance"},
        {263, "Number"},
        {264, "Name"},
        {276, "Cancel changes performed during edition"},
        {304, "First route"},
        {305, "Previous route"},
        {306, "Next route"},
        {307, "Last route"},
        {308, "Insert other route"},
        {309, "Cancel route"},
        {310, "Edit route"},
        {311, "Post editing route"},
        {345, "First"},
        {346, "Previous"},
        {347, "Next"},
        {348, "Last"},
        {404, "Line:"},
        {405, "Route:"},
        {406, "Destination:"},
        {407, "Characteristic:"},
        {409, "final stop"},
        {410, "en-route stop"},
        {421, "K"},
        {422, "N"},
        {423, "C"},
        {432, "X"},
        {433, "Y"},
        {434, "Modification of rides"},
        // Messages and questions
        {516, "Route is used in duties.|Still delete stop $ from it?"},
        {517, "Route is used in duties.|Still change stop in it?"},
        {518, "Route is used in duties.|Still add stop into it?"},
        {523, "Really delete all routes on line"},
        {524, "Really delete all routes?"},
        {545, "Really delete route $ ?"},
        {560, "Really delete trace from route $ ?"},
        {572, "Route $ is already used in duties.|It can't be deleted!"},
        {574, "Really delete stop $ from the route $ ?"},
        {575, "it is invalid value."},
        {576, "Allowed range is 16 to 30 or 0."},
        {577, "Allowed range is 1 to 15 or 0."},
        {583, "Too long route"},
        {615, "Line number is missing"},
        {621, "Route check"},
        {677, "Trace is not possible paste. It contain nonexisting stop(-s)."},
        {678, "There is used nonexisting condition(-s) in the trace.|Insert trace without this conditions?"},
        {679, "There is used nonexisting command group(-s).|Insert trace without this command group?"},
        // The question before a route used in duties gets another line or route number
        {1900, "Směr je použit ve službách.|Přesto změnit linku resp. číslo směru?"},
        // A stop command whose row went with the route's edit given up
        {1901, "The route's changes were given up, and with them the row of stop $ that was chosen.|"
               "Nothing was deleted or inserted."},
    };
    return table;
}

} // namespace

// This look-up and rioText do not consult each other. Number 584, for example, is listed in
// routesiostrings.cpp but not here, so asking for it here leads to nlText and not to that table.
const std::string& routeText(int number)
{
    const StringTable& own = ownTexts();
    return own.contains(number) ? own.text(number) : nlText(number);
}

// Returns a new string, so the result outlives the caller's argument and can be changed without
// touching the table. For 545 the pattern handed to formatMsg is "Really delete route $ ?", with
// the argument beside it.
std::string routeFormat(int number, std::string_view argument)
{
    return formatMsg(routeText(number), argument);
}

} // namespace kezo::dkezo
