/*
 * Plays the far end of the serial cable on a pseudo-terminal. The reader thread in run cuts the
 * loader's bytes into telegrams or service frames according to the current line speed. handleUnit
 * passes them to the panels or to the local device, which can relay to the panels, and the
 * Response goes back through respond, which applies queued faults, to writeOut. The log and the
 * fault queues are shared with the test thread and are touched under lock(), while delays and
 * writes happen outside it.
 */
#include "simdevice.h"

#include "loader/core/framing.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace kezo::loader::sim {

namespace {

using Clock = std::chrono::steady_clock;

int speedOf(speed_t s)
{
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    // A speed outside the list gives 0, which matches neither a local device nor a panel set to a
    // listed speed.
    default: return 0;
    }
}

std::vector<uint8_t> telegramBytes(const std::string& text)
{
    return encodeIbisTelegram(escapeIbisText(text));
}

std::string decodeTelegramText(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // An escape byte stands for bit 7 of the next one: escape and 0x41 give 0xC1. An escape at
        // the very end has no partner and is kept as it is.
        if (bytes[i] == kIbisEscape && i + 1 < bytes.size())
            text.push_back(char(bytes[++i] | 0x80));
        else
            text.push_back(char(bytes[i]));
    }
    return text;
}

char addressChar(int a)
{
    // Addresses above 9 run on past the digits: 10 is ':' and 15 is '?'.
    return char(48 + a);
}

uint32_t addr24(const std::vector<uint8_t>& c, size_t at)
{
    // Lowest byte first: 00 00 01 is 0x010000. The caller has to make sure that three bytes are
    // there.
    return uint32_t(c[at]) | uint32_t(c[at + 1]) << 8 | uint32_t(c[at + 2]) << 16;
}

} // namespace

// 64 KB of RAM and 256 KB of flash, both filled with 0xFF like erased memory.
Panel::Panel(int a, uint8_t d, int s) : address(a), druh(d), speed(s), ram(0x10000, 0xFF), flash(0x40000, 0xFF)
{
}

void Panel::setHeader(const std::string& header48, uint8_t typeByte)
{
    // The header takes the 48 bytes from 0x1FD0 to 0x1FFF. A shorter text is padded with zeros and
    // a longer one is cut, so it cannot run into the type byte at 0x2000.
    std::fill(ram.begin() + 0x1FD0, ram.begin() + 0x2000, 0);
    std::memcpy(ram.data() + 0x1FD0, header48.data(), std::min<size_t>(48, header48.size()));
    ram[0x2000] = typeByte;
}

void Panel::putImage(const std::vector<uint8_t>& image, bool intoFlash, uint32_t at)
{
    std::vector<uint8_t>& target = intoFlash ? flash : ram;
    // RAM images count from 0x2000, so an image put there at offset 0 replaces the type byte.
    // Whatever does not fit is dropped.
    const size_t start = intoFlash ? at : 0x2000 + at;
    for (size_t i = 0; i < image.size() && start + i < target.size(); ++i)
        target[start + i] = image[i];
}

std::optional<std::string> Panel::telegram(const std::string& text)
{
    // In service mode the panel is deaf to telegrams and does not record them either; command 0x0F
    // brings it back.
    if (silent || serviceMode)
        return std::nullopt;
    telegrams.push_back(text);
    const char me = addressChar(address);
    if (text == std::string("\x1BS") + me) {
        // The switch to service mode is not answered, so the loader cannot tell from the line
        // whether it worked.
        serviceMode = true;
        return std::nullopt;
    }
    if (text == std::string("a") + me)
        return text;
    if (text == std::string("aV") + me)
        return std::string("aV") + me + "PANEL";
    return std::nullopt;
}

Response Panel::command(const std::vector<uint8_t>& c)
{
    Response r;
    // A Response without a reply byte means that nothing is sent back.
    if (silent || c.empty())
        return r;
    commands.push_back(c);
    const uint8_t O = 'O', E = 'E';
    r.reply = O;
    // The range excludes its end and is clipped to the flash. The bytes are blanked at once; the
    // erase time is only noted in delayMs, and respond waits for it.
    auto eraseRange = [&](uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to && i < flash.size(); ++i)
            flash[i] = 0xFF;
        r.delayMs = eraseMs;
        if (eraseNeverEnds)
            r.reply.reset();
    };
    // refuseWritesAfter is the number of writes accepted before 'E' is returned: with 2, the third
    // is refused. A negative value sets no limit. Data replaces the old bytes whether or not they
    // were erased.
    auto write = [&](uint32_t at, size_t from) {
        if (refuseWritesAfter >= 0 && writes >= refuseWritesAfter) {
            r.reply = E;
            return;
        }
        ++writes;
        for (size_t i = from; i < c.size(); ++i)
            if (at + (i - from) < flash.size())
                flash[at + (i - from)] = c[i];
    };
    switch (c[0]) {
    case 0x0F:
        serviceMode = false;
        // The panel leaves service mode but still confirms this command.
        break;
    case 0x12:
    case 0x01:
    case 0x02:
    case 0x15:
        break;
    case 0x08:
        if (c.size() == 4) {
            // 08 D0 1F 10 reads 16 bytes from 0x1FD0. Reads past 0xFFFF wrap round to the start of
            // the RAM.
            const uint32_t at = uint32_t(c[1]) | uint32_t(c[2]) << 8;
            std::vector<uint8_t> a;
            for (uint32_t i = 0; i < c[3]; ++i)
                a.push_back(ram[(at + i) & 0xFFFF]);
            r.answer = a;
        } else {
            r.reply = E;
        }
        break;
    case 0x06:
        if (c.size() == 5) {
            const uint32_t at = addr24(c, 1);
            std::vector<uint8_t> a;
            // Unlike RAM reads, reads past the end of the flash do not wrap but give 0xFF.
            for (uint32_t i = 0; i < c[4]; ++i)
                a.push_back(at + i < flash.size() ? flash[at + i] : 0xFF);
            r.answer = a;
        } else {
            r.reply = E;
        }
        break;
    case 0x03:
        // The length decides the meaning: 35 bytes are a RAM write with a two-byte address and 32
        // data bytes, while 2 bytes are the erasure of one eighth of the flash. Sector 1, for
        // example, covers 0x8000 to 0xFFFF.
        if (c.size() == 35) {
            const uint32_t at = uint32_t(c[1]) | uint32_t(c[2]) << 8;
            for (size_t i = 3; i < c.size(); ++i)
                ram[(at + i - 3) & 0xFFFF] = c[i];
        } else if (c.size() == 2) {
            const uint32_t sector = uint32_t(flash.size() / 8);
            eraseRange(c[1] * sector, (c[1] + 1u) * sector);
        } else {
            r.reply = E;
        }
        break;
    case 0x22:
        // 0x22 erases the lower half of the flash and 0x23 the upper one.
        eraseRange(0, 0x20000);
        break;
    case 0x23:
        eraseRange(0x20000, 0x40000);
        break;
    case 0x07:
        eraseRange(0, uint32_t(flash.size()));
        break;
    case 0x05:
    case 0x24:
        if (c.size() >= 4)
            write(addr24(c, 1), 4);
        else
            r.reply = E;
        break;
    default:
        r.reply = E;
        break;
    }
    return r;
}

Line::Line()
{
    // On failure the constructor stops here and no reader thread is started; the destructor
    // therefore checks the thread and both descriptors.
    if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0)
        return;
    // Raw mode keeps the terminal driver from echoing or translating bytes; otherwise a carriage
    // return or control byte in a frame could be changed on the way.
    termios t{};
    ::tcgetattr(m_slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_slave, TCSANOW, &t);
    ::tcgetattr(m_master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_master, TCSANOW, &t);
    // The slave end stays open as long as the Line exists. The line settings can be read through
    // it, and the master does not see a hang-up when the loader closes its port.
    m_path = ::ttyname(m_slave);
    localFlash.assign(0x100000, 0xFF);
    localRam.assign(0x10000, 0x00);
    // Started last, because the reader uses the memories set up above.
    m_thread = std::thread([this] { run(); });
}

Line::~Line()
{
    // The flag comes before the join, and the descriptors are closed after it, since the thread
    // still polls the master. The poll timeout of 5 ms keeps this wait short when the line is
    // idle.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

Panel& Line::addPanel(int address, uint8_t druh, int speed)
{
    auto l = lock();
    auto p = std::make_unique<Panel>(address, druh, speed);
    // The map owns the panel on the heap, so the reference stays good when more panels are added.
    // Adding the same address again destroys the earlier panel.
    Panel& ref = *p;
    m_panels[address] = std::move(p);
    return ref;
}

Panel* Line::panel(int address)
{
    auto it = m_panels.find(address);
    return it == m_panels.end() ? nullptr : it->second.get();
}

void Line::setLocal(LocalModel model)
{
    auto l = lock();
    m_local = model;
    // Copies the 18 characters without a terminating zero.
    if (model == LocalModel::Kz200)
        std::memcpy(localRam.data() + 0x9FD0, "Hlasic KZ 200 V2.1", 18);
}

void Line::insertCard(std::vector<uint8_t> image)
{
    auto l = lock();
    // cardSlot stays set after pullCard. That is how command 0x21 tells a pulled card from a
    // device where no card was ever set up.
    cardSlot = true;
    cardInserted = true;
    cardImage = std::move(image);
}

void Line::pullCard()
{
    auto l = lock();
    cardInserted = false;
}

void Line::injectReply(Fault f, int count)
{
    // Faults are used up in the order they were queued, one for each reply byte that is due.
    auto l = lock();
    for (int i = 0; i < count; ++i)
        m_replyFaults.push_back(f);
}

void Line::injectAnswer(Fault f, int count)
{
    auto l = lock();
    for (int i = 0; i < count; ++i)
        m_answerFaults.push_back(f);
}

std::vector<Unit> Line::log()
{
    auto l = lock();
    return m_log;
}

void Line::clearLog()
{
    auto l = lock();
    m_log.clear();
}

std::vector<std::vector<uint8_t>> Line::sent(bool fromLoader)
{
    std::vector<std::vector<uint8_t>> out;
    // log() returns a copy made under the lock, so this loop runs without holding it.
    for (const auto& u : log())
        if (u.fromLoader == fromLoader)
            out.push_back(u.bytes);
    return out;
}

std::optional<Fault> Line::takeFault(std::deque<Fault>& q)
{
    if (q.empty())
        return std::nullopt;
    const Fault f = q.front();
    q.pop_front();
    return f;
}

LineState Line::lineState()
{
    termios t{};
    LineState s;
    if (::tcgetattr(m_slave, &t) != 0)
        return s;
    // Both users of the slave terminal share its settings, so this is the speed the loader has set
    // on its own descriptor.
    s.baud = speedOf(::cfgetospeed(&t));
    s.dataBits = (t.c_cflag & CSIZE) == CS7 ? 7 : 8;
    s.parity = (t.c_cflag & PARENB) != 0;
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

void Line::run()
{
    std::vector<uint8_t> buf;
    auto last = Clock::now();
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            m_busy = true;
            uint8_t tmp[512];
            const ssize_t n = ::read(m_master, tmp, sizeof tmp);
            if (n > 0) {
                buf.insert(buf.end(), tmp, tmp + n);
                // Unfinished units count as pending too, which keeps waitIdle from returning
                // between two parts of a frame.
                m_pending = buf.size();
                last = Clock::now();
            }
        }
        // 100 ms without new bytes end an incomplete unit.
        const bool quiet = Clock::now() - last > std::chrono::milliseconds(100);
        while (!buf.empty()) {
            // Read again for each unit, since the speed decides whether the bytes are a telegram
            // or a service frame.
            const LineState ls = lineState();
            if (ls.ibis()) {
                auto cr = buf.begin();
                // An escape and the byte after it are skipped as a pair, so an escaped 0x0D does
                // not end the telegram.
                while (cr != buf.end() && *cr != 0x0D)
                    cr += (*cr == kIbisEscape && cr + 1 != buf.end()) ? 2 : 1;
                // The check byte follows the carriage return. If it has not arrived yet, the
                // telegram waits for the next read.
                if (cr != buf.end() && cr + 1 != buf.end()) {
                    std::vector<uint8_t> unit(buf.begin(), cr + 2);
                    buf.erase(buf.begin(), cr + 2);
                    handleUnit(std::move(unit), ls);
                    continue;
                }
                if (quiet) { // a telegram without check byte, or noise
                    std::vector<uint8_t> unit;
                    unit.swap(buf);
                    handleUnit(std::move(unit), ls);
                }
                break;
            }
            // 'R' asks for a repeat only while an answer is outstanding. Otherwise the same byte,
            // 82, is the length of a frame of 84 bytes.
            if (m_answerPending && buf[0] == 'R') {
                buf.erase(buf.begin());
                {
                    auto l = lock();
                    m_log.push_back({true, {'R'}, ls});
                }
                // No reply byte is set, so only the answer frame is sent again, without another
                // 'O'. A queued answer fault can hit the repeat as well.
                Response r;
                r.answer = m_lastAnswer;
                respond(r, ls);
                continue;
            }
            // The length byte counts the data only; it and the check byte add two. Length 4 makes
            // a unit of 6 bytes.
            const size_t need = size_t(buf[0]) + 2;
            if (buf.size() >= need) {
                std::vector<uint8_t> unit(buf.begin(), buf.begin() + long(need));
                buf.erase(buf.begin(), buf.begin() + long(need));
                handleUnit(std::move(unit), ls);
                continue;
            }
            // A frame cut short is handed on as it is, so that it is logged and can be refused
            // with 'R'.
            if (quiet) {
                std::vector<uint8_t> unit;
                unit.swap(buf);
                handleUnit(std::move(unit), ls);
            }
            break;
        }
        m_pending = buf.size();
        m_busy = false;
    }
}

void Line::waitIdle()
{
    // Gives up after one second without telling the caller, so a stuck line delays a test but does
    // not hang it.
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < until) {
        int n = 0;
        // Bytes still on the pty first, then the reader's state: the reader marks itself busy before it reads.
        if (::ioctl(m_master, FIONREAD, &n) == 0 && n == 0 && !m_busy && m_pending == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Line::handleUnit(std::vector<uint8_t> bytes, LineState ls)
{
    Response r;
    {
        auto l = lock();
        m_log.push_back({true, bytes, ls});
        // A new unit ends the chance to have the previous answer repeated.
        m_answerPending = false;
        if (ls.ibis()) {
            // With a local device attached, telegrams sent straight to the line reach no panel;
            // they have to be relayed.
            if (m_local || bytes.size() < 2 || bytes[bytes.size() - 2] != 0x0D)
                return;
            const std::vector<uint8_t> text(bytes.begin(), bytes.end() - 2);
            // A telegram with a wrong check byte is met with silence, whereas a bad service frame
            // below gets 'R'.
            if (telegramCheckByte(text) != bytes.back())
                return;
            const std::string t = decodeTelegramText(text);
            for (auto& [a, p] : m_panels) {
                // The first panel that answers ends the round, so the panels after it neither see
                // nor record the telegram.
                if (auto ans = p->telegram(t)) {
                    r.answer = std::vector<uint8_t>(ans->begin(), ans->end());
                    break;
                }
            }
            if (!r.answer)
                return;
        } else {
            Panel* listener = nullptr;
            if (!m_local)
                for (auto& [a, p] : m_panels)
                    if (p->serviceMode && p->speed == ls.baud && !p->silent)
                        listener = p.get();
            if (!m_local && !listener)
                return;
            if (m_local && (localSilent || ls.baud != 115200))
                return;
            if (!serviceFrameValid(bytes)) {
                r.reply = uint8_t('R');
            } else {
                // Length and check byte are stripped, so data[0] is the command.
                const std::vector<uint8_t> data(bytes.begin() + 1, bytes.end() - 1);
                r = m_local ? localFrame(data) : listener->command(data);
            }
        }
    }
    // Called after the guard is released: respond locks for itself and may sleep through a long
    // erase, during which the test thread must still get at the log.
    respond(r, ls);
}

void Line::respond(const Response& r, LineState ls)
{
    std::optional<Fault> replyFault, answerFault;
    {
        auto l = lock();
        // A fault is taken only if the part it applies to exists; otherwise it stays queued for a
        // later unit.
        if (r.reply)
            replyFault = takeFault(m_replyFaults);
        if (r.answer)
            answerFault = takeFault(m_answerFaults);
    }
    if (r.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(r.delayMs));
    std::vector<uint8_t> out;
    if (r.reply) {
        uint8_t b = *r.reply;
        if (replyFault) {
            switch (*replyFault) {
            // A dropped reply takes the answer with it.
            case Fault::Drop: return; // nothing at all comes back
            case Fault::Refuse: b = 'E'; break;
            case Fault::Repeat: b = 'R'; break;
            case Fault::Other:
            case Fault::Corrupt: b = 'X'; break;
            case Fault::Delay: std::this_thread::sleep_for(std::chrono::milliseconds(faultDelayMs)); break;
            }
        }
        out.push_back(b);
        // A changed reply byte goes out alone, without the answer. A Refuse on a reply that is 'E'
        // already changes nothing.
        if (b != *r.reply) {
            writeOut(out, ls);
            return;
        }
    }
    if (r.answer) {
        std::vector<uint8_t> a = ls.ibis() ? telegramBytes(std::string(r.answer->begin(), r.answer->end()))
                                           : encodeServiceFrame(*r.answer);
        {
            auto l = lock();
            // The intact answer is kept before a fault is applied, so that a request to repeat can
            // deliver what was dropped or corrupted. Telegrams have no such repeat.
            m_lastAnswer = *r.answer;
            m_answerPending = !ls.ibis();
        }
        if (answerFault) {
            switch (*answerFault) {
            case Fault::Drop: a.clear(); break;
            // The last byte is the check byte; adding one makes the frame fail its check while the
            // data stays readable in the log.
            case Fault::Corrupt: a.back() = uint8_t(a.back() + 1); break;
            case Fault::Delay:
                // The reply byte goes ahead at once and only the answer is late, so the two reach
                // the loader separately.
                writeOut(out, ls);
                out.clear();
                std::this_thread::sleep_for(std::chrono::milliseconds(faultDelayMs));
                break;
            default: break;
            }
        }
        out.insert(out.end(), a.begin(), a.end());
    }
    if (!out.empty())
        writeOut(out, ls);
}

void Line::writeOut(const std::vector<uint8_t>& bytes, LineState ls)
{
    {
        auto l = lock();
        // Logged before writing, so a test that has received the bytes already finds them in the
        // log.
        m_log.push_back({false, bytes, ls});
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes; the loop sends the rest and stops on an error.
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
}

Response Line::relay(const std::vector<uint8_t>& payload, bool answer)
{
    Response r;
    r.reply = uint8_t('O');
    // Outside service mode the payload is telegram text, perhaps with a carriage return but with
    // no check byte. The telegram is delivered even if no answer was asked for; a missing answer
    // turns into 'E' only if one was.
    if (!m_busService) {
        std::vector<uint8_t> text = payload;
        if (!text.empty() && text.back() == 0x0D)
            text.pop_back();
        const std::string t = decodeTelegramText(text);
        std::optional<std::string> ans;
        for (auto& [a, p] : m_panels)
            if ((ans = p->telegram(t)))
                break;
        if (answer) {
            if (ans)
                r.answer = std::vector<uint8_t>(ans->begin(), ans->end());
            else
                r.reply = uint8_t('E');
        }
        return r;
    }
    // In service mode the first byte must count the rest: 04 08 00 20 01 is four bytes of panel
    // command.
    if (payload.empty() || payload[0] != payload.size() - 1) {
        r.reply = uint8_t('E');
        return r;
    }
    const std::vector<uint8_t> cmd(payload.begin() + 1, payload.end());
    Panel* listener = nullptr;
    // The panel's speed is not compared here, unlike on the direct line.
    for (auto& [a, p] : m_panels)
        if (p->serviceMode && !p->silent)
            listener = p.get();
    if (!listener) {
        r.reply = uint8_t('E');
        return r;
    }
    Response pr = listener->command(cmd);
    if (!pr.reply) { // the panel stays silent: the relay reports it
        r.reply = uint8_t('E');
        r.delayMs = pr.delayMs;
        // An erase that never ends silences the relay as well, so the loader runs into its
        // timeout.
        if (listener->eraseNeverEnds)
            r.reply.reset();
        return r;
    }
    r.delayMs = pr.delayMs;
    r.reply = *pr.reply;
    // When an answer is asked for, an accepted command gets an answer frame even if the panel has
    // no data; the frame is then empty.
    if (answer && *pr.reply == 'O')
        r.answer = pr.answer ? *pr.answer : std::vector<uint8_t>{};
    return r;
}

Response Line::localFrame(const std::vector<uint8_t>& d)
{
    Response r;
    r.reply = uint8_t('O');
    // Needs a local model to be set; handleUnit calls this only in that case.
    const LocalModel model = *m_local;
    if (d.empty()) {
        r.reply = uint8_t('E');
        return r;
    }
    // Relayed commands are left out, as the panels keep their own record of them.
    if (d[0] != 0x11 && d[0] != 0x12)
        localCommands.push_back(d);
    auto erase = [&](uint32_t from, uint32_t to) {
        for (uint32_t i = from; i < to && i < localFlash.size(); ++i)
            localFlash[i] = 0xFF;
        r.delayMs = localEraseMs;
        if (localEraseNeverEnds)
            r.reply.reset();
    };
    if (model == LocalModel::Kz200) {
        switch (d[0]) {
        case 0x08:
            // A wrong length is still confirmed with 'O' but brings no answer.
            if (d.size() == 4) {
                const uint32_t at = uint32_t(d[1]) | uint32_t(d[2]) << 8;
                // The end is clipped to 0x10000, so a read near the top of the RAM comes back
                // shorter than asked.
                r.answer = std::vector<uint8_t>(localRam.begin() + at, localRam.begin() + std::min<uint32_t>(at + d[3], 0x10000));
            }
            return r;
        case 0x17:
            if (d.size() == 5)
                r.answer = std::vector<uint8_t>(localRam.begin() + d[3] * 0x100,
                                                localRam.begin() + d[3] * 0x100 + d[4]);
            return r;
        case 0x13:
        case 0x15:
            return r;
        case 0x03:
            erase(0, 0x10000);
            return r;
        case 0x05:
            if (d.size() > 4) {
                // The loader addresses this flash from 0x010000. A lower address wraps to a huge
                // value, which the range check below rejects.
                const uint32_t at = addr24(d, 1) - 0x010000;
                for (size_t i = 4; i < d.size(); ++i)
                    if (at + (i - 4) < localFlash.size())
                        localFlash[at + (i - 4)] = d[i];
            }
            return r;
        default:
            r.reply = uint8_t('E');
            return r;
        }
    }
    switch (d[0]) {
    case 0x10:
        // 10 29 00 makes the relay pass service commands and 10 29 A0 returns it to telegrams.
        // Other settings are confirmed without effect.
        if (d.size() == 4 && d[1] == 0x29 && d[2] == 0x00)
            m_busService = true;
        else if (d.size() == 4 && d[1] == 0x29 && d[2] == 0xA0)
            m_busService = false;
        return r;
    case 0x11:
    case 0x12:
        return relay(std::vector<uint8_t>(d.begin() + 1, d.end()), d[0] == 0x12);
    case 0x21:
        if (model == LocalModel::Kz230 || (cardSlot && !cardInserted))
            r.reply = uint8_t('E');
        return r;
    case 0x1E:
        if (model != LocalModel::Kz100 || !cardInserted || d.size() != 5) {
            r.reply = uint8_t('E');
            return r;
        }
        {
            const uint32_t at = addr24(d, 1);
            std::vector<uint8_t> a;
            // Reads beyond the card image are filled with zeros.
            for (uint32_t i = 0; i < d[4]; ++i)
                a.push_back(at + i < cardImage.size() ? cardImage[at + i] : 0);
            r.answer = a;
            ++cardReads;
            // The read that reaches the limit still succeeds; the card is gone for the next one. A
            // negative limit leaves the card in.
            if (cardReadsBeforePull >= 0 && cardReads >= cardReadsBeforePull)
                cardInserted = false;
        }
        return r;
    case 0x38:
        if (model != LocalModel::Kz100 || !cardInserted)
            r.reply = uint8_t('E');
        return r;
    case 0x3C:
    case 0x39:
        if (model != LocalModel::Kz100)
            r.reply = uint8_t('E');
        return r;
    case 0x02:
        if (d.size() == 5) {
            const uint32_t at = addr24(d, 1);
            std::vector<uint8_t> a;
            for (uint32_t i = 0; i < d[4]; ++i) {
                const uint32_t x = at + i;
                // Addresses from 0x100000 are flash and lower ones RAM, each wrapping at its size:
                // 0x100010 is flash offset 0x10, and 0x12345 is RAM 0x2345.
                a.push_back(x >= 0x100000 ? localFlash[(x - 0x100000) & 0xFFFFF] : localRam[x & 0xFFFF]);
            }
            r.answer = a;
        }
        return r;
    case 0x05:
        if (d.size() > 4) {
            const uint32_t at = addr24(d, 1);
            for (size_t i = 4; i < d.size(); ++i)
                if (at + (i - 4) >= 0x100000 && at + (i - 4) < 0x200000)
                    localFlash[at + (i - 4) - 0x100000] = d[i];
        }
        return r;
    case 0x07:
        // Blocks of 64 KB: number 1 erases 0x10000 to 0x1FFFF. A number past the end erases
        // nothing but still takes the erase time.
        if (d.size() == 2)
            erase(uint32_t(d[1]) * 0x10000, uint32_t(d[1] + 1) * 0x10000);
        return r;
    case 0x2A:
    case 0x09:
    case 0x33:
    case 0x32:
    case 0x2C:
    case 0x01:
        return r;
    default:
        r.reply = uint8_t('E');
        return r;
    }
}

} // namespace kezo::loader::sim
