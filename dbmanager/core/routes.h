#pragma once
// Routes ("smery.db") and their traces ("trasy.db"): keys and labels, the guards for routes that duties use,
// the insert position of a trace row, the Cancel copy of the route being edited, the trace operations of the
// routes editor (copy, cut and paste through the clipboard, reverse, delete a stop, delete the trace, delete all
// routes), the entry rules of the trace fields and the clipboard block "ZPD_trasa" with its text form.
#include "dbmanager/core/datamod.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kezo::dkezo {

// A trace holds at most this many rows: the routes section's count is one byte and the Cancel copy, the reverse
// and the paste keep no more. The 129th row is refused with 583 "Too long route".
inline constexpr int kMaxTraceRows = 128;
inline constexpr int kMaxRouteNumber = 99;
// Lines are three digits until a routes section brings a higher one; then four (TDataMod::maxLinka).
inline constexpr int kMaxLineThreeDigits = 999;
inline constexpr int kMaxLineFourDigits = 9999;
inline constexpr int kMaxZCondition = 15;
inline constexpr int kFirstOCondition = 16;
inline constexpr int kMaxOCondition = 30;
inline constexpr int kMaxDistance = 32767;
inline constexpr int kMaxTariff = 999;
inline constexpr int kMaxTariff2 = 99;

// Attribute bits of a trace row.
inline constexpr int kAtrFinal = 0x40;   // "K"
inline constexpr int kAtrC = 0x20;       // "C"
inline constexpr int kAtrEnRoute = 0x10; // "N"
inline constexpr int kAtrDefined = kAtrFinal | kAtrC | kAtrEnRoute; // every other bit means nothing

// The line as messages and the line box show it: "%3.3d", or "%4.4d" while four-digit lines are on.
QString lineText(int line, int maxLinka);
// "L" + line + " S" + "%2.2d" route number: L012 S03 (L0012 S03 with four-digit lines).
std::string routeLabel(int line, int route, int maxLinka);
// The label of the route TableSmery stands on (its edit buffer while edited).
std::string currentRouteLabel(TDataMod& dm);
// Key of the route (line, route number); 0 when there is none.
int routeKey(TDataMod& dm, int line, int route);
// Switches the routes tables between three- and four-digit lines (maxLinka and the Linka field's limit).
void setMaxLinka(TDataMod& dm, int maxLinka);

// Indexed look-ups over the whole database.
bool routeUsedInDuties(TDataMod& dm, int routeKey); // some ride runs the route
bool lineUsedInDuties(TDataMod& dm, int line);      // some ride runs a route of the line
bool anyDuty(TDataMod& dm);
int traceRowCount(TDataMod& dm, int routeKey);
// The rides of a route: (duty key, ride key), in duty and ride order.
std::vector<std::pair<int, int>> ridesOfRoute(TDataMod& dm, int routeKey);

// Flags the readers, imports and the routes editor set around their work.
struct RouteFlags {
    bool silentDelete = false;       // readers and imports replace routes: deleting one asks nothing
    bool deletingLineRoutes = false; // the editor deletes all routes of a line: deleting one asks nothing
    bool traceInsertInternal = false; // the routes code itself inserts trace rows: no position rule
    int newTracePorZ = 1;            // PorZ of the trace row being inserted
};
RouteFlags& routeFlags(TDataMod& dm);

// What the route rules and the route check tell the routes editor. The editor registers itself; without one
// (tests, the check run by a generation) nothing is shown.
class RouteEditorView {
public:
    virtual ~RouteEditorView() = default;
    virtual bool isShown() const = 0;
    // Shows (raises) the editor and gives its line edit the focus.
    virtual void showEditor() = 0;
    virtual void closeEditor() = 0;
    // The line and route-number edits.
    virtual void setRouteEditsReadOnly(bool readOnly) = 0;
    // The line edit alone (the route check of one line leaves the table restricted to that line).
    virtual void setLineEditReadOnly(bool readOnly) = 0;
    virtual bool routeEditsHaveFocus() const = 0;
    virtual void focusLineEdit() = 0;
    virtual bool lineMaskActive() const = 0;
};
void setRouteEditorView(TDataMod& dm, RouteEditorView* view);
RouteEditorView* routeEditorView(TDataMod& dm);
// Puts TableSmery on the route and TableTrasy on its row with that PorZ (the first row when none has it).
// False when the route does not exist.
bool positionOnRoute(TDataMod& dm, int routeKey, int porZ = 0);

// One trace row as the Cancel copy, the reverse and the clipboard keep it: the stored values ("" = empty).
struct TraceRow {
    int porZ = 0;
    QVariant idezast, atr, z, o, tarif, idePovelu, vzd, tarif2, x, y;
};

// The Cancel copy of the route being edited (with its rides' time rows once an inserted stop moved them).
bool routeSnapshotTaken(TDataMod& dm);
void saveRouteSnapshot(TDataMod& dm);
void dropRouteSnapshot(TDataMod& dm);
void restoreRouteSnapshot(TDataMod& dm);

// Trace operations of the routes editor, on the route TableSmery stands on.
void deleteTraceRows(TDataMod& dm, Table& trace);
void cutTraceRows(TDataMod& dm);
void deleteTrace(TDataMod& dm);
void reverseTrace(TDataMod& dm);
// A stop command on a route that duties ride ends the route's edit by `endRouteEdit` (the window's rule; without one
// the route is posted), then puts the trace back on the row it stood on: storing the route leaves the trace on its
// first row, and a given-up edit puts back the trace as stored, where the row may stand elsewhere. False when the
// edit was refused, or when the row went with a given-up edit (it came in with it, or holds another stop now), which
// it says (1901).
bool endRouteEditOnChosenStop(TDataMod& dm, const std::function<bool()>& endRouteEdit);

// Asks 574 (or 516 for a route used in duties, then deletes the stop's time from every ride). True when deleted.
// Once 516 is answered, a pending edit of the route ends by endRouteEditOnChosenStop; false, nothing is deleted.
bool deleteStopFromRoute(TDataMod& dm, const std::function<bool()>& endRouteEdit = {});
void deleteAllRoutes(TDataMod& dm);

// Inserting a trace row where the position rule puts it (before the current row; `append` past the last).
// Refused with 583 when the trace is full. False when refused.
bool insertTraceRow(TDataMod& dm, bool append);
// The stop inserted at `porZ` of the route gets an empty time row in every ride (insertRouteTimeRow). The rides'
// rows as they were go into the Cancel copy first, so that Cancel gives them back with the trace. Returns the
// rides changed.
int insertStopIntoRides(TDataMod& dm, int routeKey, int porZ);

// Clipboard "ZPD_trasa": the block (4 + 40 n bytes) and the text form.
// The clipboard format name, used as the MIME type (with the text form as plain text beside it).
inline constexpr const char* kTraceFormatName = "ZPD_trasa";
struct ClipRow {
    int32_t stop = 0, atr = 0, z = 0, o = 0, tarif = -1, commandGroup = 0, vzd = -1, tarif2 = -1, x = -1, y = -1;
    bool operator==(const ClipRow&) const = default;
};
QByteArray encodeTraceBlock(const std::vector<ClipRow>& rows);
// The rows of a block; nothing when the block is not a trace (size, count above 128, a value out of range).
std::optional<std::vector<ClipRow>> decodeTraceBlock(const QByteArray& block);
std::string traceText(const std::vector<ClipRow>& rows); // CR LF lines
std::vector<ClipRow> currentTraceClip(TDataMod& dm);
// Checks and pastes (questions 677, 678, 679, 583); true when the trace was replaced.
bool pasteTrace(TDataMod& dm, const std::vector<ClipRow>& rows);

// Field display and entry of the trace grid and the route edits. `value` gives a field or look-up of the row shown.
using FieldValue = std::function<QVariant(const QString& field)>;
QString traceFieldText(TDataMod& dm, const QString& field, const FieldValue& value);
QString routeFieldText(TDataMod& dm, const QString& field, const FieldValue& value);
// The route picker's text of a route: its characteristic, or the name of its first stop, " - " destination name.
QString routePickerText(TDataMod& dm, int routeKey);
// What typing `text` into a trace field does: Stored (the value to store in `value`), Ignored (the field keeps
// its value, nothing said) or Refused (the message says why).
struct FieldEntry {
    enum Kind { Stored, Ignored, Refused } kind = Stored;
    QVariant value;
    std::string message;
};
FieldEntry traceFieldEntry(const QString& field, const QString& text);
// Applies traceFieldEntry to the current row of `t` (put into edit); a refusal is shown. False unless stored.
bool setTraceFieldText(TDataMod& dm, Table& t, const QString& field, const QString& text);
QString attributeLetters(int atr);

// Deletes the time row at `porZ` of every ride of the route (one transaction). Returns the rides changed.
int deleteStopFromRides(TDataMod& dm, int routeKey, int porZ);

// Installs the table rules (called when the data module is made).
void installRoutes(TDataMod& dm);

} // namespace kezo::dkezo
