#pragma once
// The time-table check: walks every ride of every duty (or of one duty), checks that its time rows match its route's
// stops and that its times fit the on-board computer's compact form, and builds that form on the way: the ride
// table (128 zero bytes, then packed offset sequences, each stored once) and one 6-byte ride index entry per ride,
// in duty-number and ride order.
#include "dbmanager/core/duties.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::dkezo {

class TDataMod;

inline constexpr size_t kRideTableHead = 128;      // zero bytes at the start of the ride table
inline constexpr uint16_t kFirstTimeNone = 1440;   // first-time word: the first stop has no time
inline constexpr uint16_t kIncompleteFlag = 0x8000; // first-time word: some later stop has no time
inline constexpr size_t kRideIndexEntrySize = 6;

// Packs n offsets (each 0..127) in place: pairs of small offsets in one byte, runs of 3..10 equal small offsets
// in one byte. Returns the packed length (never more than n).
int packTimeOffsets(uint8_t* buf, int n);

// Expands one packed byte into its offsets; returns how many (1 to 10) were put into out.
int expandPackedByte(uint8_t b, uint8_t out[10]);

// The ride table as the check builds it, with an index over every substring it holds, so that a sequence is
// found at its first position (also inside a longer sequence or across two) without scanning the table.
class RideTableBuilder {
public:
    RideTableBuilder(); // the zero head
    ~RideTableBuilder();
    RideTableBuilder(const RideTableBuilder&) = delete;
    RideTableBuilder& operator=(const RideTableBuilder&) = delete;

    // The position of the first match, appending the sequence when it is absent. A sequence of length 0 is at 0.
    // A non-empty sequence is sought from position 1: position 0 with the incomplete flag means "later stops
    // without time" to the reader, so a complete ride must not get it (a lone zero offset is found at 1).
    uint32_t storeOffsetSequence(std::span<const uint8_t> seq);
    // The first position where the table holds the sequence (0 for an empty one); -1 when it holds none.
    int64_t findFirst(std::span<const uint8_t> seq) const;

    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    void append(uint8_t c);
    int transition(int state, uint8_t c) const;
    void setTransition(int state, uint8_t c, int to);

    struct State {
        int len = 0, link = -1, firstEnd = -1, edges = -1;
    };
    struct Edge {
        int to, next;
        uint8_t c;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<State> m_states;
    std::vector<Edge> m_edges;
    int m_last = 0;
};

// The Part's plain search, kept as the reference the indexed one is tested against: the first position p from
// `from` where the stream holds the sequence; appended when absent.
uint32_t storeOffsetSequenceLinear(std::vector<uint8_t>& stream, std::span<const uint8_t> seq, size_t from = 0);

// One ride index entry.
struct RideIndexEntry {
    uint16_t firstTime = kFirstTimeNone; // bits 0-14 minutes or 1440, bit 15 incomplete flag
    uint32_t position = 0;
};
void appendRideIndexEntry(std::vector<uint8_t>& out, const RideIndexEntry& e);

// Builds the two streams from rides given time row by time row (PorZ order).
class TimeTableBuilder {
public:
    enum class Fault {
        None,
        FirstStopWithoutTime, // 633: a later stop has a time while the first has none
        Sequence,             // 606: an offset above 127 minutes (or a time earlier than the one before)
        TooManyTimes,         // more time rows than a ride can have
    };
    void startRide();
    // minutes 0..1440 (1440 is midnight, stored as 00:00), or -1 for a stop without time.
    Fault addTime(int minutes);
    void endRide();

    // The times of the last fault, as minutes (previous, this stop).
    int previousTime() const { return m_prev; }
    int currentTime() const { return m_cur; }

    const std::vector<uint8_t>& rideTable() const { return m_table.bytes(); }
    const std::vector<uint8_t>& rideIndex() const { return m_index; }
    size_t rideCount() const { return m_index.size() / kRideIndexEntrySize; }

private:
    RideTableBuilder m_table;
    std::vector<uint8_t> m_index;
    uint8_t m_offsets[kMaxRideTimes] = {};
    int m_count = 0; // time rows of the ride so far
    int m_first = kFirstTimeNone;
    int m_prev = 0, m_cur = 0;
    bool m_incomplete = false;
};

// Checks every duty (dutyNumber -1) or only that duty, rebuilding dm.rideTableStream and dm.rideIndexStream
// from scratch. The caller clears storno, sets dutyFlags(dm).askIncompleteTimes and starts the progress display;
// storno is set when the user answered No or a fault was found: the duties editor (when registered) then stands
// on the faulty time row and the message has been shown. Nothing is done when there are no duties (the streams
// keep what they hold).
void checkTimeTable(TDataMod& dm, int dutyNumber);

// Faults of one time row that the check and the duties export share.
inline constexpr int kTimeRowWithoutStop = 1975;   // the route has no row at the time row's position
inline constexpr int kTraceRowWithoutStop = 1977;  // the route's row there names no stop
// Shows such a fault as the check does: the duties editor (when registered) stands on the ride's time row at
// `porZ`, the message names the duty, the ride, its route and the position; storno is set.
void showTimeRowFault(TDataMod& dm, int text, int dutyKey, int duty, int porJ, int line, int route, int porZ);

// Registers the check with the data set file (called when the data module is made).
void installTimeTableCheck(TDataMod& dm);

} // namespace kezo::dkezo
