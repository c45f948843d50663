#pragma once
// Simulated devices on the far side of a pseudo-terminal: panels on a plain IBIS bus, a relaying local device
// (KZ 100 / KZ 230) and the KZ 200 announcer. The loader opens the pty's path like any port. Every unit
// received and sent is logged with the line setting in force; answers can be dropped, corrupted, delayed or
// refused on command.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kezo::loader::sim {

struct LineState {
    int baud = 0;
    int dataBits = 8;
    bool parity = false;
    int stopBits = 1;
    bool ibis() const { return baud <= 1200; }
};

struct Unit {
    bool fromLoader = true;
    std::vector<uint8_t> bytes;
    LineState line;
};

// What happens to the next reply byte or answer.
enum class Fault { Drop, Corrupt, Refuse, Repeat, Other, Delay };

// A device's response to one command: the reply byte (none: silent) and the answer that follows it.
struct Response {
    std::optional<uint8_t> reply;
    std::optional<std::vector<uint8_t>> answer;
    int delayMs = 0; // before the reply (an erase that takes time)
};

class Panel {
public:
    Panel(int address, uint8_t druh, int speed);
    int address;
    uint8_t druh;
    int speed;              // service speed
    bool serviceMode = false;
    bool silent = false;    // answers nothing at all
    std::vector<uint8_t> ram;   // 64 KB of memory (header at 0x1FD0, data image at 0x2000)
    std::vector<uint8_t> flash; // 256 KB
    int eraseMs = 0;              // time an erase takes
    bool eraseNeverEnds = false;
    int refuseWritesAfter = -1;   // flash writes accepted before the panel refuses them (-1: never)
    int writes = 0;
    std::vector<std::vector<uint8_t>> commands; // service commands received (without their length byte)
    std::vector<std::string> telegrams;          // IBIS texts received for this panel

    // A telegram heard on the bus (any address); the answer text when this panel answers.
    std::optional<std::string> telegram(const std::string& text);
    Response command(const std::vector<uint8_t>& cmd);
    // Fills the program header ("PANEL...") at 0x1FD0 and the image's type byte at 0x2000.
    void setHeader(const std::string& header48, uint8_t typeByte);
    // A panel database image as an editor writes it (header, then name records and tables), into flash at `at`
    // or into memory at 0x2000 + `at`.
    void putImage(const std::vector<uint8_t>& image, bool intoFlash, uint32_t at = 0);
};

enum class LocalModel { Kz100, Kz230, Kz200 };

class Line {
public:
    Line();
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    const std::string& path() const { return m_path; }

    // Devices (set up before the loader talks; later changes under lock()).
    Panel& addPanel(int address, uint8_t druh, int speed = 19200);
    void setLocal(LocalModel model);
    bool hasLocal() const { return m_local.has_value(); }
    Panel* panel(int address);

    // The computer's flash 0x100000..0x1FFFFF (KZ 100) or the announcer's program flash.
    std::vector<uint8_t> localFlash;
    std::vector<uint8_t> localRam;
    std::vector<std::vector<uint8_t>> localCommands; // frames the local device took for itself
    int localEraseMs = 0;
    bool localEraseNeverEnds = false;
    bool localSilent = false;

    // The KZ 100's memory card: the card's bytes as a FAT12 image the test builds. Without a card slot the KZ 100
    // answers the presence test with "O" and refuses card reads; with one, the card can be pulled (also after a
    // number of reads, to pull it during a copy) and inserted again.
    bool cardSlot = false;
    bool cardInserted = false;
    std::vector<uint8_t> cardImage;
    int cardReadsBeforePull = -1; // card reads (0x1E) answered before the card is pulled; -1: never
    int cardReads = 0;
    void insertCard(std::vector<uint8_t> image);
    void pullCard();

    void injectReply(Fault f, int count = 1);
    void injectAnswer(Fault f, int count = 1);
    int faultDelayMs = 300;

    // Waits (at most a second) until everything the loader wrote has been read and handled, so that a change
    // of line speed that follows cannot overtake bytes sent at the old speed.
    void waitIdle();

    // Writes bytes towards the loader unasked (logged as sent).
    void push(const std::vector<uint8_t>& bytes) { writeOut(bytes, lineState()); }

    std::vector<Unit> log();
    void clearLog();
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }
    // Units of one direction, bytes only.
    std::vector<std::vector<uint8_t>> sent(bool fromLoader);

private:
    void run();
    LineState lineState();
    void handleUnit(std::vector<uint8_t> bytes, LineState line);
    Response localFrame(const std::vector<uint8_t>& data);
    Response relay(const std::vector<uint8_t>& payload, bool answer);
    void respond(const Response& r, LineState line);
    void writeOut(const std::vector<uint8_t>& bytes, LineState line);
    std::optional<Fault> takeFault(std::deque<Fault>& q);

    int m_master = -1;
    int m_slave = -1;
    std::string m_path;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_pending{0};
    std::atomic<bool> m_busy{false}; // between taking bytes off the pty and handling them
    std::mutex m_mutex;
    std::map<int, std::unique_ptr<Panel>> m_panels;
    std::optional<LocalModel> m_local;
    bool m_busService = false; // the relay's bus is at service speed
    std::deque<Fault> m_replyFaults;
    std::deque<Fault> m_answerFaults;
    std::vector<Unit> m_log;
    std::vector<uint8_t> m_lastAnswer; // for a repeat request "R"
    bool m_answerPending = false;
};

} // namespace kezo::loader::sim
