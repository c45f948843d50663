#pragma once
// The route check: looks through the routes and their traces for what the on-board computer cannot resolve
// (undefined conditions, command groups, destinations and stops, routes without a trace or with more rows than
// a data set holds) and for tariff zones and GPS coordinates that do not fit together. It runs from the routes
// editor for all routes or one line, and before every generation of a data set file.
//
// The outcome is dm.storno: set when a fault was reported or the user answered Interrupt, otherwise left as it
// was. On the first fault the routes editor (RouteEditorView) shows the route and the trace row concerned.
#include "dbmanager/core/datamod.h"

namespace kezo::dkezo {

// Faults the check reports (the message text of each in the routes texts).
enum class RouteFault {
    UndefinedCondition = 0,
    UndefinedCommandGroup = 1,
    NoDestination = 2,
    NoTrace = 3,
    TariffInterrupted = 4,
    GpsError = 5,
    UndefinedStop = 6,
    TooLong = 7,
};
int routeFaultText(RouteFault fault);

// `line`: the routes of that line only (the table is then restricted to them), -1 for all routes. The caller
// clears dm.storno and shows the progress display around the call.
void checkRoutes(TDataMod& dm, int line);

// Registers the check with the data set generation.
void installRouteCheck(TDataMod& dm);

} // namespace kezo::dkezo
