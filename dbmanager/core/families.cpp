#include "dbmanager/core/datamod.h"

namespace kezo::dkezo {

// The table families (named lists, routes, duties, ...) hook in their rules, text imports and the data set
// file here as they are built.
void installTableFamilies(TDataMod& dm)
{
    (void)dm;
}

} // namespace kezo::dkezo
