#pragma once
// Routes in and out of the database: the routes section "SMERY" of a ZPD/ZPF data set, the routes text file in
// its line form (".sm", any extension but ".txt") and tab form (".txt"), and the route-exists question that the
// section reader and the text import share.
#include "common/core/bytes.h"
#include "common/core/devicecodetable.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/zpdio.h"

#include <string>
#include <string_view>
#include <vector>

namespace kezo::dkezo {

// One trace row as the files carry it: stops and command groups by number, the text fields as stored
// (Windows-1250, "" = empty).
struct RouteStop {
    int stop = 0;
    int atr = 0;
    int z = 0, o = 0;
    std::string tarif, tarif2, vzd;
    int commandGroup = 0; // 0: the standard group
    std::string x, y;     // FormatGpsCoordinate texts
    bool operator==(const RouteStop&) const = default;
};

struct RouteData {
    int line = 0, route = 0;
    std::string ch; // characteristic, Windows-1250
    int destination = 0;
    std::vector<RouteStop> stops;
    bool operator==(const RouteData&) const = default;
};

// ---- the routes section ----
// Tags of the trace items; the low two bits are the payload length minus 1.
inline constexpr uint8_t kItemTariff8 = 0x90, kItemTariff16 = 0x91, kItemDistance = 0xA1, kItemCommandGroup = 0xB1,
                         kItemTariff2 = 0xC0, kItemLongitude = 0xD3, kItemLatitude = 0xE3;

// One route record (route number, length, characteristic, destination, count, trace). Throws std::runtime_error
// with a message for the user when the route cannot be written (more than 128 rows, a value the record cannot
// hold).
void writeRouteRecord(ByteWriter& out, const RouteData& route, const DeviceCodeTable& table, bool gps);
// The whole section (name record, line groups, end) of routes sorted by line and route number; nothing when
// there are none.
void writeRoutesBytes(ByteWriter& out, const std::vector<RouteData>& routes, const DeviceCodeTable& table, bool gps);

// ---- the routes text file ----
enum class RouteTextForm { Line, Tab };
// ".txt" (any case) is the tab form, every other extension the line form.
RouteTextForm routeTextForm(const QString& fileName);
// The route's lines as the export writes them (CR LF ends).
void appendRouteText(std::string& out, const RouteData& route, RouteTextForm form);
// A stored coordinate as the tab form writes it: trimmed, a leading W/S made "-" and E/N made "+", the blanks
// after that letter removed.
std::string gpsTextForExport(std::string_view text);

// ---- the database side ----
// Every route with its trace, in line and route-number order (one query).
std::vector<RouteData> loadRoutes(TDataMod& dm);

void writeRoutesSection(TDataMod& dm, ByteWriter& out);
void readRoutesSection(TDataMod& dm, const SectionInput& in);
// Reads dm.fileName (the import driver's routes import).
void importRoutes(TDataMod& dm);
// Writes dm.fileName; nothing when there are no routes.
void exportRoutes(TDataMod& dm);
// The next routes import deletes all routes first, once its file has opened (the routes editor's Read).
void emptyRoutesBeforeNextImport(TDataMod& dm);

// The route-exists question: 1 Overwrite, 2 Skip, 3 Interrupt, 0 closed with Esc. `row` < 0: no row line.
// A route used in duties cannot be overwritten (first answer disabled).
int askRouteExists(TDataMod& dm, int routeKey, const std::string& label, int row, bool& answerForAll);

// Registers the section and the text import (called when the data module is made).
void installRoutesIO(TDataMod& dm);

} // namespace kezo::dkezo
