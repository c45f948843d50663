#include "dbmanager/core/timetablecheck.h"

#include "common/core/asker.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/dutiesiostrings.h"
#include "dbmanager/core/routes.h"
#include "dbmanager/core/strings.h"
#include "dbmanager/core/tablewalk.h"
#include "dbmanager/core/zpdio.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

namespace kezo::dkezo {

// ---- packing ----

int packTimeOffsets(uint8_t* buf, int n)
{
    int r = 0, w = 0;
    while (r < n) {
        const uint8_t v = buf[r];
        if (v > 7) {
            buf[w++] = v;
            ++r;
        } else if (n - r >= 3 && buf[r + 1] == v && buf[r + 2] == v) {
            int len = 3;
            while (r + len < n && buf[r + len] == v)
                ++len;
            while (len > 10) {
                buf[w++] = uint8_t(0xF8 | v);
                r += 10;
                len -= 10;
            }
            if (len >= 3) {
                buf[w++] = uint8_t(0xC0 | ((len - 3) << 3) | v);
                r += len;
            }
        } else if (n - r >= 2) {
            const uint8_t next = buf[r + 1];
            if (next <= 7) {
                buf[w++] = uint8_t(0x80 | (next << 3) | v);
            } else {
                buf[w++] = v;
                buf[w++] = next;
            }
            r += 2;
        } else {
            buf[w++] = v;
            ++r;
        }
    }
    return w;
}

int expandPackedByte(uint8_t b, uint8_t out[10])
{
    if (b < 0x80) {
        out[0] = b;
        return 1;
    }
    if (b < 0xC0) {
        out[0] = b & 7;
        out[1] = (b >> 3) & 7;
        return 2;
    }
    const int n = ((b >> 3) & 7) + 3;
    std::fill(out, out + n, uint8_t(b & 7));
    return n;
}

// ---- the ride table with its index ----
// The index is a suffix automaton over the table's bytes: every substring is a path from the root, and each
// state keeps the end of its first occurrence, so the first match of a sequence is found in its own length.

RideTableBuilder::RideTableBuilder()
{
    m_states.reserve(1024);
    m_states.push_back(State{});
    for (size_t i = 0; i < kRideTableHead; ++i)
        append(0);
}

RideTableBuilder::~RideTableBuilder() = default;

int RideTableBuilder::transition(int state, uint8_t c) const
{
    for (int e = m_states[size_t(state)].edges; e >= 0; e = m_edges[size_t(e)].next)
        if (m_edges[size_t(e)].c == c)
            return m_edges[size_t(e)].to;
    return -1;
}

void RideTableBuilder::setTransition(int state, uint8_t c, int to)
{
    for (int e = m_states[size_t(state)].edges; e >= 0; e = m_edges[size_t(e)].next)
        if (m_edges[size_t(e)].c == c) {
            m_edges[size_t(e)].to = to;
            return;
        }
    m_edges.push_back(Edge{to, m_states[size_t(state)].edges, c});
    m_states[size_t(state)].edges = int(m_edges.size() - 1);
}

void RideTableBuilder::append(uint8_t c)
{
    const int pos = int(m_bytes.size());
    m_bytes.push_back(c);
    const int cur = int(m_states.size());
    m_states.push_back(State{m_states[size_t(m_last)].len + 1, -1, pos, -1});
    int p = m_last;
    while (p >= 0 && transition(p, c) < 0) {
        setTransition(p, c, cur);
        p = m_states[size_t(p)].link;
    }
    if (p < 0) {
        m_states[size_t(cur)].link = 0;
    } else {
        const int q = transition(p, c);
        if (m_states[size_t(p)].len + 1 == m_states[size_t(q)].len) {
            m_states[size_t(cur)].link = q;
        } else {
            const int clone = int(m_states.size());
            State cs = m_states[size_t(q)];
            cs.len = m_states[size_t(p)].len + 1;
            cs.edges = -1;
            m_states.push_back(cs);
            for (int e = m_states[size_t(q)].edges; e >= 0; e = m_edges[size_t(e)].next)
                setTransition(clone, m_edges[size_t(e)].c, m_edges[size_t(e)].to);
            while (p >= 0 && transition(p, c) == q) {
                setTransition(p, c, clone);
                p = m_states[size_t(p)].link;
            }
            m_states[size_t(q)].link = clone;
            m_states[size_t(cur)].link = clone;
        }
    }
    m_last = cur;
}

int64_t RideTableBuilder::findFirst(std::span<const uint8_t> seq) const
{
    if (seq.empty())
        return 0;
    int s = 0;
    for (const uint8_t c : seq) {
        s = transition(s, c);
        if (s < 0)
            return -1;
    }
    return int64_t(m_states[size_t(s)].firstEnd) - int64_t(seq.size()) + 1;
}

uint32_t RideTableBuilder::storeOffsetSequence(std::span<const uint8_t> seq)
{
    if (seq.empty())
        return 0;
    int64_t at = findFirst(seq);
    if (at == 0) {
        // Only zeros match at 0; the head's zeros match again at 1 unless the sequence is as long as the head.
        if (seq.size() < kRideTableHead)
            return 1;
        std::vector<uint8_t> copy = m_bytes;
        at = storeOffsetSequenceLinear(copy, seq, 1);
        if (size_t(at) < m_bytes.size())
            return uint32_t(at);
        at = -1;
    }
    if (at > 0)
        return uint32_t(at);
    const uint32_t pos = uint32_t(m_bytes.size());
    for (const uint8_t c : seq)
        append(c);
    return pos;
}

uint32_t storeOffsetSequenceLinear(std::vector<uint8_t>& stream, std::span<const uint8_t> seq, size_t from)
{
    if (seq.empty())
        return 0;
    for (size_t p = from; p < stream.size(); ++p) {
        if (stream.size() - p < seq.size())
            break; // the stream's end counts as a mismatch
        if (std::memcmp(stream.data() + p, seq.data(), seq.size()) == 0)
            return uint32_t(p);
    }
    const uint32_t pos = uint32_t(stream.size());
    stream.insert(stream.end(), seq.begin(), seq.end());
    return pos;
}

void appendRideIndexEntry(std::vector<uint8_t>& out, const RideIndexEntry& e)
{
    out.push_back(uint8_t(e.firstTime));
    out.push_back(uint8_t(e.firstTime >> 8));
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(e.position >> (8 * i)));
}

// ---- the two streams ----

void TimeTableBuilder::startRide()
{
    m_count = 0;
    m_first = kFirstTimeNone;
    m_incomplete = false;
}

TimeTableBuilder::Fault TimeTableBuilder::addTime(int minutes)
{
    if (minutes == 1440)
        minutes = 0; // midnight is stored as 00:00
    if (m_count == 0) {
        m_first = minutes < 0 ? kFirstTimeNone : minutes;
        m_prev = m_first;
        m_count = 1;
        return Fault::None;
    }
    if (m_count >= kMaxRideTimes)
        return Fault::TooManyTimes;
    int t = minutes;
    if (t < 0) {
        m_incomplete = true;
        t = m_prev;
    }
    if (m_prev == kFirstTimeNone && minutes >= 0) {
        m_cur = t;
        return Fault::FirstStopWithoutTime;
    }
    int offset = t - m_prev;
    if (offset < 0)
        offset += 1440;
    if (offset > 127) {
        m_cur = t;
        return Fault::Sequence;
    }
    m_offsets[m_count - 1] = uint8_t(offset);
    m_prev = t;
    ++m_count;
    return Fault::None;
}

void TimeTableBuilder::endRide()
{
    RideIndexEntry e;
    if (m_count == 0) {
        // A ride without time rows: no time at its first stop nor later; the reader writes no rows for it.
        e.firstTime = kFirstTimeNone | kIncompleteFlag;
        appendRideIndexEntry(m_index, e);
        return;
    }
    const int n = m_count - 1;
    e.firstTime = uint16_t(m_first | (m_incomplete ? kIncompleteFlag : 0));
    const bool allZero = std::all_of(m_offsets, m_offsets + n, [](uint8_t o) { return o == 0; });
    if (m_incomplete && allZero) {
        e.position = 0;
    } else {
        const int len = packTimeOffsets(m_offsets, n);
        e.position = m_table.storeOffsetSequence(std::span<const uint8_t>(m_offsets, size_t(len)));
    }
    appendRideIndexEntry(m_index, e);
}

// ---- the check over the database ----

namespace {

constexpr int kFewerTimeRows = 1974;
constexpr int kStopWithoutRow = 1976;

QByteArray toByteArray(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

struct FaultPlace {
    int dutyKey = 0, porJ = 0, porZ = 0;
};

// The editor stands on the faulty time row, the message follows.
void showFault(TDataMod& dm, const FaultPlace& at, const std::string& message)
{
    positionOnTime(dm, at.dutyKey, at.porJ, at.porZ);
    dm.progress().progressEnd();
    dm.working = false;
    if (DutyEditorView* view = dutyEditorView(dm)) {
        view->showEditor();
        view->focusTimesGrid();
    }
    dm.asker().error(message);
    dm.storno = true;
}

std::string timeText(int minutes)
{
    return minutesToTimeText(minutes);
}

struct RouteStops {
    int line = 0, route = 0;
    std::vector<int> positions; // PorZ of the trace rows, ascending
};

// "Duty 000042, ride 2, route L007 S03: " and the text's own values, then what to do.
std::string rideMessage(const TDataMod& dm, int number, int duty, int porJ, const RouteStops& route,
                        std::initializer_list<int> values)
{
    std::string text = dioText(number);
    std::vector<std::string> args{dutyNumberText(duty).toStdString(), std::to_string(porJ),
                                  routeLabel(route.line, route.route, dm.maxLinka)};
    for (const int v : values)
        args.push_back(std::to_string(v));
    for (const std::string& arg : args) {
        const size_t at = text.find('$');
        if (at == std::string::npos)
            break;
        text.replace(at, 1, arg);
    }
    return formatMsg(text, "");
}

} // namespace

void checkTimeTable(TDataMod& dm, int dutyNumber)
{
    // A duty is stored with its rides and times as one post, or nothing of it is.
    if (!dm.storePendingForCheck(dm.TableSluzby))
        return;
    const QSqlDatabase db = dm.database();
    long duties = 0;
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT COUNT(*) FROM sluzby")) && q.next())
            duties = q.value(0).toLongLong();
    }
    if (duties == 0)
        return;

    // Each route's trace positions, with its line and number for the message.
    std::unordered_map<int, RouteStops> routes;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT IdeSmeru, Linka, Smer FROM smery")))
            throw DbError(q.lastError().text().toStdString());
        while (q.next())
            routes[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt(), {}};
        if (!q.exec(QStringLiteral("SELECT IdeSmeru, PorZ FROM trasy ORDER BY IdeSmeru, PorZ")))
            throw DbError(q.lastError().text().toStdString());
        std::vector<int>* positions = nullptr;
        std::optional<int> routeKey;
        while (q.next()) {
            const int key = q.value(0).toInt();
            if (key != routeKey) {
                const auto it = routes.find(key);
                positions = it == routes.end() ? nullptr : &it->second.positions;
                routeKey = key;
            }
            if (positions)
                positions->push_back(q.value(1).toInt());
        }
    }

    TimeTableBuilder b;
    std::optional<FaultPlace> fault;
    std::string faultMessage;
    {
        TableWalk w1(dm.TableSluzby), w2(dm.TableJizdy), w3(dm.TableCasy);
        // One ordered pass: duties by number, rides by order, times by trace position. A ride without time rows
        // and a duty without rides still come as one row each.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QString sql = QStringLiteral(
            "SELECT s.Sluzba, j.PorJ, j.IdeJizdy, c.PorZ, c.Cas, s.IdeSluzby, j.IdeSmeru FROM sluzby s "
            "LEFT JOIN jizdy j ON j.IdeSluzby = s.IdeSluzby LEFT JOIN casy c ON c.IdeJizdy = j.IdeJizdy ");
        if (dutyNumber != -1)
            sql += QStringLiteral("WHERE s.Sluzba = ? ");
        sql += QStringLiteral("ORDER BY s.Sluzba, j.PorJ, c.PorZ");
        if (!q.prepare(sql))
            throw DbError(q.lastError().text().toStdString());
        if (dutyNumber != -1)
            q.addBindValue(dutyNumber);
        if (!q.exec())
            throw DbError(q.lastError().text().toStdString());

        DutyFlags& flags = dutyFlags(dm);
        bool haveDuty = false, haveRide = false;
        int duty = 0, dutyKey = 0, porJ = 0, rows = 0, lastPorZ = 0;
        // The ride's route; its trace positions up to `nextStop` are matched by the rows so far. The first row
        // at a position the trace lacks and the first stop passed without a row.
        const RouteStops* route = nullptr;
        size_t nextStop = 0;
        std::optional<int> strayRow, missedStop;
        long visited = 0;
        // The i-th time row is written as the time of the route's i-th stop, so rows out of step with the trace
        // put times at the wrong stops, and a ride with fewer rows than stops would have the reader take the
        // missing times from the ride table's next bytes, another ride's. Either is a fault of the ride. A ride
        // without any time row is written as one without times, which reads back as such.
        auto endRide = [&] {
            haveRide = false;
            if (rows > 0 && route) {
                if (!missedStop && nextStop < route->positions.size())
                    missedStop = route->positions[nextStop];
                // The first position out of step is named; rows merely missing are counted as before.
                if (strayRow && (!missedStop || *strayRow < *missedStop)) {
                    fault = FaultPlace{dutyKey, porJ, *strayRow};
                    faultMessage = rideMessage(dm, kTimeRowWithoutStop, duty, porJ, *route, {*strayRow});
                    return false;
                }
                if (strayRow) {
                    fault = FaultPlace{dutyKey, porJ, lastPorZ};
                    faultMessage = rideMessage(dm, kStopWithoutRow, duty, porJ, *route, {*missedStop});
                    return false;
                }
                if (missedStop) {
                    fault = FaultPlace{dutyKey, porJ, lastPorZ};
                    faultMessage = rideMessage(dm, kFewerTimeRows, duty, porJ, *route,
                                               {rows, int(route->positions.size())});
                    return false;
                }
            }
            b.endRide();
            return true;
        };
        auto endDuty = [&] {
            if (haveRide && !endRide())
                return false;
            ++visited;
            dm.progress().progressStep(int(std::min<long>(visited, duties) * dm.progressMax / duties));
            return true;
        };
        while (q.next()) {
            const int d = q.value(0).toInt();
            if (!haveDuty || d != duty) {
                if (haveDuty && (!endDuty() || dm.storno))
                    break;
                haveDuty = true;
                duty = d;
                dutyKey = q.value(5).toInt();
                porJ = -1;
            }
            if (q.value(2).isNull())
                continue; // a duty without rides
            const int j = q.value(1).toInt();
            if (!haveRide || j != porJ) {
                if (haveRide && !endRide())
                    break;
                b.startRide();
                haveRide = true;
                porJ = j;
                const auto it = routes.find(q.value(6).toInt());
                route = it == routes.end() ? nullptr : &it->second;
                nextStop = 0;
                strayRow.reset();
                missedStop.reset();
                rows = 0;
            }
            if (q.value(3).isNull())
                continue; // a ride without time rows
            ++rows;
            lastPorZ = q.value(3).toInt();
            if (route) {
                const std::vector<int>& at = route->positions;
                for (; nextStop < at.size() && at[nextStop] < lastPorZ; ++nextStop)
                    if (!missedStop)
                        missedStop = at[nextStop];
                if (nextStop < at.size() && at[nextStop] == lastPorZ)
                    ++nextStop;
                else if (!strayRow)
                    strayRow = lastPorZ;
            }
            // A text that is not a time of day counts as none (the time entry never stores one).
            const std::optional<int> stored = timeTextToMinutes(q.value(4).toString().toStdString());
            const int minutes = stored && *stored <= kMidnight ? *stored : -1;
            if (minutes < 0 && flags.askIncompleteTimes) {
                const Reply r =
                    dm.asker().ask(dioText(634) + "\r" + dioText(635), Buttons::YesNo, Severity::Question);
                if (r != Reply::Yes) {
                    dm.storno = true;
                    break;
                }
                flags.askIncompleteTimes = false;
            }
            const TimeTableBuilder::Fault f = b.addTime(minutes);
            if (f == TimeTableBuilder::Fault::None)
                continue;
            fault = FaultPlace{dutyKey, porJ, q.value(3).toInt()};
            switch (f) {
            case TimeTableBuilder::Fault::FirstStopWithoutTime: faultMessage = dioFormat(633, ""); break;
            case TimeTableBuilder::Fault::Sequence:
                faultMessage = dioText(606) + "\r(" + timeText(b.previousTime()) + ",  " +
                               timeText(b.currentTime()) + ")";
                break;
            default: faultMessage = dioFormat(1973, std::to_string(porJ)); break;
            }
            break;
        }
        if (haveDuty && !fault && !dm.storno)
            endDuty();
        else if (haveRide && !fault)
            b.endRide(); // stopped inside the ride: its rows so far
    }
    dm.rideTableStream = toByteArray(b.rideTable());
    dm.rideIndexStream = toByteArray(b.rideIndex());
    if (fault)
        showFault(dm, *fault, faultMessage);
    else
        dm.progress().progressEnd();
}

void showTimeRowFault(TDataMod& dm, int text, int dutyKey, int duty, int porJ, int line, int route, int porZ)
{
    const RouteStops stops{line, route, {}};
    showFault(dm, FaultPlace{dutyKey, porJ, porZ}, rideMessage(dm, text, duty, porJ, stops, {porZ}));
}

void installTimeTableCheck(TDataMod&)
{
    setTimeTableCheck([](TDataMod& d) {
        dutyFlags(d).askIncompleteTimes = true;
        checkTimeTable(d, -1);
    });
}

} // namespace kezo::dkezo
