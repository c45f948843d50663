#pragma once
// Duties ("sluzby.db"), their rides ("jizdy.db") and the rides' stop times ("casy.db"): keys and order numbers,
// time entry and display, writing a ride's time rows, the deletes, the Cancel copy of the duty being edited, the
// texts the duties editor shows, and the hooks through which the time-table check positions that editor.
//
// A ride runs one route and carries one time row per trace stop of that route; a time row's PorZ is the trace
// row's PorZ. Times are minutes after midnight (0..1439), kNoTime for none; "casy.db" keeps "HH:MM" or "".
#include "dbmanager/core/datamod.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QSqlQuery;

namespace kezo::dkezo {

inline constexpr int kMaxRidesInDuty = 99;
inline constexpr int kMaxRideTimes = 128;
inline constexpr int kMaxDutyNumber = 8388606;
inline constexpr int kMaxCourse = 99;
inline constexpr uint16_t kNoTime = 1500;
inline constexpr uint16_t kMidnight = 1440;

// Element 0 is the time at the route's first trace stop, element i at the (i+1)-th.
using TimeList = std::array<uint16_t, kMaxRideTimes>;
TimeList emptyTimeList(); // every element kNoTime

// "HH:MM" -> minutes; nothing for a text that is not a stored time (empty included).
std::optional<int> timeTextToMinutes(std::string_view text);
// Minutes -> "HH:MM" (1440 and above wrap to the day: 1440 gives "00:00").
std::string minutesToTimeText(int minutes);
// What the times grid stores for a typed entry: "" for an empty entry, else "HH:MM" (7:5 -> 07:05, 24:00 ->
// 00:00); nothing when malformed (the editor shows 605 "Incorrect time setting!").
std::optional<std::string> timeEntryToStored(std::string_view entry);
// The time column's key filter: "," and "." become ":", every other character but digits and ":" is dropped.
QString filterTimeKeys(const QString& typed);

// Displays
QString dutyNumberText(const QVariant& number); // "" | "%6.6d" below 1000000 | "%7.7d"
QString rideRouteText(TDataMod& dm, int routeKey); // the rides grid's SMER column ("" without a route)
QString rideDestinationText(TDataMod& dm, int routeKey); // CIL: "%3.3d %s" or "%4.4d %s" by maxCil
QString timeStopText(const QVariant& stopNumber, const QVariant& stopName); // "%4.4d %s", "" without a stop

// Entries of the duties editor that go into a record. Each shows its message and returns false when refused.
bool setDutyNumberText(TDataMod& dm, const QString& text); // 645 above 8388606
bool setCourseText(TDataMod& dm, const QString& text);     // "" stores 0; a number 0..99
bool setTimeText(TDataMod& dm, const QString& text);       // 605 when malformed

// Flags the readers, imports, the check and the routes editor set around their work (one set per data module).
struct DutyFlags {
    int newRidePorJ = 1;           // PorJ the ride being inserted receives
    int newTimePorZ = 1;           // PorZ a time row being inserted receives (set by the routes editor)
    bool bulkDelete = false;       // the data module itself deletes or restores rides: no Cancel copy is taken
    bool silentDelete = false;     // readers and imports replace duties: deleting one asks nothing
    bool restoringSnapshot = false;
    bool askIncompleteTimes = false; // the time-table check asks once about missing times
    bool emptyBeforeImport = false;  // the editor's Read of a text file: the import empties the duties (and clears
                                     // this) once the file has opened
};
DutyFlags& dutyFlags(TDataMod& dm);

// What the duty rules and the time-table check need of the duties editor; it registers itself. Without one
// (tests, a generation) nothing is shown.
class DutyEditorView {
public:
    virtual ~DutyEditorView() = default;
    virtual bool isShown() const = 0;
    virtual void showEditor() = 0;
    virtual bool dutyMaskDown() const = 0;
    virtual int dutyMaskNumber() const = 0; // the masked duty number (valid while the mask is down)
    virtual void focusDutyNumber() = 0;
    virtual void focusTimesGrid() = 0;
};
void setDutyEditorView(TDataMod& dm, DutyEditorView* view);
DutyEditorView* dutyEditorView(TDataMod& dm);

// Puts the editor's tables on the duty (by key), its ride with that PorJ and that ride's time row with that PorZ
// (the first ride or row when none has it). False when the duty does not exist. Used to show a fault.
bool positionOnTime(TDataMod& dm, int dutyKey, int porJ, int porZ);

// Writes one time row per trace stop of the route under the ride key, from the list (kNoTime = empty, 1440 =
// 00:00); only appends. Route 0: nothing, the key comes back unchanged. A key of 0, or one at or above
// nextRideKey, is replaced by nextRideKey, which then advances: a key is never handed out twice.
int writeRideTimes(TDataMod& dm, int routeKey, int rideKey, const TimeList& times);
// writeRideTimes for the readers and imports, which write thousands of rides inside their one transaction: each
// route's trace positions are read once, on its first ride, and the insert is prepared once. Same keys, same rows,
// same counter. The routes' traces must not change while it lives.
class RideTimesWriter {
public:
    explicit RideTimesWriter(TDataMod& dm);
    ~RideTimesWriter();
    RideTimesWriter(const RideTimesWriter&) = delete;
    RideTimesWriter& operator=(const RideTimesWriter&) = delete;
    int write(int routeKey, int rideKey, const TimeList& times);

private:
    const std::vector<int>& positions(int routeKey);
    TDataMod& m_dm;
    std::unordered_map<int, std::vector<int>> m_positions;
    std::unique_ptr<QSqlQuery> m_insert;
};
// Deletes every time row of the ride key (nothing when either key is 0).
void deleteRideTimes(TDataMod& dm, int routeKey, int rideKey);
// The ride's times as a list, in PorZ order (empty rows kNoTime).
TimeList rideTimes(TDataMod& dm, int rideKey, int* count = nullptr);

// Deletes every ride of the duty with its times.
void deleteDutyRides(TDataMod& dm, int dutyKey);
// The editor's commands on the current duty and ride (questions 603, 604).
bool deleteRide(TDataMod& dm);
bool clearRideTimes(TDataMod& dm, const TimeList& times);
// Empties the three tables and sets the counters back (the editor asks 525 first).
void deleteAllDuties(TDataMod& dm);
// Deletes the current duty (question 602 unless silentDelete), its rides and times.
bool deleteCurrentDuty(TDataMod& dm);

// Opens a gap at porZ in the time rows of every ride of the route and puts a row without time there, as the time
// rows' insert rule does for one ride: each ride's rows are numbered 1..n first; rows from porZ on move one up;
// a ride without time rows gets none. One statement set, whatever the number of rides. Returns the rides changed.
int insertRouteTimeRow(TDataMod& dm, int routeKey, int porZ);

// The Cancel copy of the current duty's rides and times.
bool dutySnapshotTaken(TDataMod& dm);
void saveDutySnapshot(TDataMod& dm);
void dropDutySnapshot(TDataMod& dm); // DutySnapshotTaken := false
// Puts the saved rides and times back exactly (and removes time rows of keys no ride carries any more).
void restoreDutySnapshot(TDataMod& dm);

// The route of the current ride (0 when none): the routes editor shows it when it comes up.
int currentRideRouteKey(TDataMod& dm);
// Inserts a ride before the current one, or behind it (`behind`), numbering as the rides' insert rule does. The
// 100th ride of a duty is refused with 610. False when refused.
bool insertRide(TDataMod& dm, bool behind);
// Gives the current ride (in edit or insert) the route: its time rows are rewritten without times for the new
// route's stops under the same ride key (a new key when it had none); the same route changes nothing. Posts.
bool setRideRoute(TDataMod& dm, int routeKey);

// Installs the table rules (called when the data module is made).
void installDuties(TDataMod& dm);

} // namespace kezo::dkezo
