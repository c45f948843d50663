#pragma once
// The fifteen tables of a timetable database: fields in order, limits, indexes and look-ups.
#include "dbmanager/core/dataset.h"

namespace kezo::dkezo {

enum class TableId {
    Linky,    // lines
    Zast,     // stops
    Cile,     // destinations
    MimInfo,  // extra information
    HlasRev,  // inspector's announcements
    Povely,   // command groups
    Podm,     // conditions
    Smery,    // routes
    Trasy,    // traces (stops of a route)
    Sluzby,   // duties
    Jizdy,    // rides
    Casy,     // times
    Revizor,  // inspectors
    Technik,  // servicemen
    Ridic,    // drivers
};
constexpr int kTableCount = 15;

const TableDef& tableDef(TableId id);
// The order in which a new database creates the tables.
const std::vector<TableId>& creationOrder();

} // namespace kezo::dkezo
