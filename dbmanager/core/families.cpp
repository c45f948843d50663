#include "dbmanager/core/conditionops.h"
#include "dbmanager/core/commandgroups.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/duties.h"
#include "dbmanager/core/dutiesio.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/routecheck.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/routesio.h"
#include "dbmanager/core/staffops.h"
#include "dbmanager/core/timetablecheck.h"
#include "dbmanager/core/zpdio.h"

namespace kezo::dkezo {

// The table families (named lists, routes, duties, ...) hook in their rules, text imports and the data set
// file here as they are built.
void installTableFamilies(TDataMod& dm)
{
    installNamedLists(dm);
    installConditions(dm);
    installCommandGroups(dm);
    installStaff(dm);
    installRoutes(dm);
    installDuties(dm);
    installRoutesIO(dm);
    installRouteCheck(dm);
    installTimeTableCheck(dm);
    installDutiesIO(dm);
    installDataSetFile(dm);
}

} // namespace kezo::dkezo
