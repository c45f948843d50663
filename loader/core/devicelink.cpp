/*
 * Finds out how the devices are reached, runs sessions with panels and reads their headers, file
 * names and memory. A command is laid out in TxBuffer, reshaped by busForm for the link state and
 * sent with retries; its answer is fetched separately by receiveAnswer, in many cases into
 * RxBuffer. CurrentBaud steers all of this: up to 1200 commands travel as IBIS telegrams, above
 * that as service frames with a reply. identifyLocalDevice sets the link state and first speed,
 * openPanel may change the speed for a session, and closePanel restores it.
 */
#include "loader/core/devicelink.h"

#include "common/core/codepage.h"
#include "loader/core/framing.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <string>

namespace kezo::loader {

void ThreadSleeper::sleep(int ms)
{
    // A negative value would turn into a huge unsigned wait.
    if (ms > 0)
        QThread::msleep(unsigned(ms));
}

// Puts the arguments in place of "%s" from left to right; inserted text is not searched again. A
// "%s" left over when the arguments run out stays as text, and surplus arguments are ignored.
std::string fillS(std::string_view tmpl, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto arg = args.begin();
    for (size_t i = 0; i < tmpl.size(); ++i) {
        if (tmpl[i] == '%' && i + 1 < tmpl.size() && tmpl[i + 1] == 's' && arg != args.end()) {
            out += *arg++;
            ++i;
        } else {
            out += tmpl[i];
        }
    }
    return out;
}

DeviceLink::DeviceLink(ComLink& com, kzloader::DeviceTables& tables, Prompts& prompts, Progress& progress,
                       Sleeper& sleeper)
    : m_com(com), m_tables(tables), m_prompts(prompts), m_progress(progress), m_sleeper(sleeper)
{
}

kzloader::TZarizeni& DeviceLink::device(int a)
{
    // An address outside the table is moved to its nearest end, so the reference is valid but may
    // belong to another device; modelName gives an empty name instead.
    return m_tables.Periferie[size_t(std::clamp(a, 0, kzloader::LocalAddress))].Zarizeni;
}

std::string DeviceLink::modelName(int a) const
{
    if (a < 0 || a > kzloader::LocalAddress)
        return {};
    return kzloader::ShownName(m_tables.Periferie[size_t(a)].Zarizeni, zebEdition).toStdString();
}

uint8_t DeviceLink::reopenPort(int32_t baud, int timeoutMs)
{
    m_com.closePort();
    // The line form follows CurrentBaud, not `baud`, so callers set CurrentBaud before reopening.
    // Up to 1200 the port gets 7 data bits, even parity and 2 stop bits, above that 8N1.
    const uint8_t rc = CurrentBaud <= 1200 ? m_com.openComPortIbis(ComPort, baud, timeoutMs)
                                           : m_com.openComPort8N1(ComPort, baud, timeoutMs);
    m_sleeper.sleep(10);
    reportOpen(rc);
    return rc;
}

uint8_t DeviceLink::reopenPortWait(int32_t baud, int timeoutMs)
{
    m_com.closePort();
    // Wait mode applies above 1200 baud; an IBIS line is opened just as in reopenPort.
    const uint8_t rc = CurrentBaud <= 1200 ? m_com.openComPortIbis(ComPort, baud, timeoutMs)
                                           : m_com.openComPortWait(ComPort, baud, timeoutMs);
    m_sleeper.sleep(10);
    reportOpen(rc);
    return rc;
}

// Inside beginCommand and endCommand a failed open is shown once, until an open succeeds or a new
// outermost command starts. Outside them each failure is shown.
void DeviceLink::reportOpen(uint8_t rc)
{
    if (rc == code::Ok) {
        m_portReported = false;
        return;
    }
    if (m_commandDepth > 0 && m_portReported)
        return;
    m_portReported = true;
    m_prompts.error("COM není aktivní!\r\nCOM" + std::to_string(ComPort) + ": " + m_com.portPath(ComPort).toStdString());
}

void DeviceLink::beginCommand()
{
    if (m_commandDepth++ == 0)
        m_portReported = false;
}

void DeviceLink::endCommand()
{
    if (m_commandDepth > 0)
        --m_commandDepth;
}

int DeviceLink::setTx(std::initializer_list<uint8_t> bytes)
{
    // Bytes beyond the buffer are dropped, and the returned length is what sendCommand expects.
    // Older content behind that length stays in TxBuffer.
    const size_t n = std::min(bytes.size(), TxBuffer.size());
    std::copy_n(bytes.begin(), n, TxBuffer.begin());
    return int(n);
}

// Off the bus the command goes out as it was laid out. On the bus its first byte, which selects
// the relaying, is removed, and then what the shape says: a Service command 11 04 08 00 20 01
// (hex) would leave 08 00 20 01, because 04 is the count of the bytes behind it. Text loses its
// closing CR, since the telegram encoder is handed bare text. `raw` is set by sendRawFrame.
std::vector<uint8_t> DeviceLink::busForm(int length, Shape shape, bool raw) const
{
    length = std::clamp(length, 0, int(TxBuffer.size()));
    std::vector<uint8_t> buf(TxBuffer.begin(), TxBuffer.begin() + length);
    if (linkState() != link::Bus || buf.empty())
        return buf;
    buf.erase(buf.begin());
    switch (shape) {
    case Shape::Service:
        // The length byte is known to be one; a single remaining byte is kept as the frame (raw frames).
        if (!buf.empty() && (!raw || buf.size() > 1))
            buf.erase(buf.begin());
        break;
    case Shape::Text:
        if (!buf.empty() && buf.back() == 0x0D)
            buf.pop_back();
        break;
    case Shape::Own: {
        const size_t n = buf.size();
        // An Own command may lack a length byte; one is assumed when the value equals the number
        // of bytes behind it. With a length byte, a final 0x0D is removed from raw frames alone,
        // as it may otherwise be data.
        const bool lengthByte = n > 0 && buf[0] == n - 1 && (!raw || n > 1);
        if (lengthByte) {
            buf.erase(buf.begin());
            if (raw && !buf.empty() && buf.back() == 0x0D)
                buf.pop_back();
        } else if (!buf.empty() && buf.back() == 0x0D) {
            buf.pop_back();
        }
        break;
    }
    }
    return buf;
}

uint8_t DeviceLink::sendCommand(int length, Shape shape)
{
    const std::vector<uint8_t> buf = busForm(length, shape, false);
    // Address selection and the IBIS dialog give up after two tries. On an IBIS line a try is
    // repeated when the write fails, since no reply is read there; on the frame path a bad or
    // absent reply also counts.
    int tries = (SelectingAddress || IbisDialogOpen) ? 2 : 4;
    uint8_t rc = code::Ok;
    if (CurrentBaud <= 1200) {
        for (int t = 0; t < tries; ++t) {
            rc = m_com.sendIbisTelegram(buf);
            if (rc == code::Ok)
                break;
        }
        return rc;
    }
    for (int t = 0; t < tries; ++t) {
        rc = m_com.sendFrameAndWait(buf);
        if (rc == code::Refused && linkState() == link::Relay && UploadActive) {
            // The relaying device lost step with the panel: a frame of zeros brings it back.
            tries = 10;
            m_sleeper.sleep(50);
            // 0x32 is 50, the number of zeros behind the two leading bytes, which makes 52 in all.
            std::vector<uint8_t> resync(52, 0);
            resync[0] = 0x11;
            resync[1] = 0x32;
            rc = m_com.sendFrameAndWait(resync);
            m_sleeper.sleep(50);
        }
        if (rc == code::Ok)
            break;
    }
    return rc;
}

// `size` is the capacity on entry and the stored length on success. An IBIS text that is too long
// is cut to the capacity, while such a frame fails with TooLong. After a failed frame `size` still
// holds the capacity, so callers must test the code first.
uint8_t DeviceLink::receiveAnswer(uint8_t* buffer, int& size)
{
    if (CurrentBaud <= 1200) {
        std::string text;
        const uint8_t rc = m_com.receiveIbisTelegram(text);
        if (rc != code::Ok) {
            size = 0;
            return rc;
        }
        const int n = std::min(int(text.size()), size);
        std::memcpy(buffer, text.data(), size_t(n));
        size = n;
        return rc;
    }
    return m_com.receiveFrameBlock(buffer, size);
}

uint8_t DeviceLink::sendRawFrame(int length, Shape shape)
{
    const std::vector<uint8_t> buf = busForm(length, shape, true);
    // Raw frames do not exist on an IBIS line: nothing is sent there and Ok is returned. Above
    // 1200 baud Ok means the frame was written, as no reply is awaited.
    if (CurrentBaud <= 1200)
        return code::Ok;
    uint8_t rc = code::Ok;
    for (int t = 0; t < 3; ++t) {
        rc = m_com.sendFrame(buf);
        if (rc == code::Ok)
            break;
    }
    return rc;
}

// Asks directly through ComLink, so neither CurrentBaud nor busForm changes the questions; the
// port must already be open. An accepted first question followed by an answer beginning with
// "Hlasic" means an announcer. If the first question fails, a second one looks for a relaying
// device. Otherwise the link remains the bus.
void DeviceLink::identifyLocalDevice()
{
    setLinkState(link::Bus);
    const uint8_t ask[] = {0x08, 0xD0, 0x9F, 0x06};
    uint8_t rc = m_com.sendFrameAndWait(ask);
    auto& local = m_tables.Periferie[kzloader::LocalAddress];
    if (rc != code::Ok) {
        const uint8_t relay[] = {0x21};
        rc = m_com.sendFrameAndWait(relay);
        // A refusal is also proof that a device is there to reply.
        if (rc == code::Ok || rc == code::Refused)
            setLinkState(link::Relay);
    } else {
        uint8_t buf[255];
        int size = int(sizeof buf);
        if (m_com.receiveFrame(buf, size) == code::Ok && size > 1 && size >= 6
            && std::memcmp(buf, "Hlasic", 6) == 0) {
            setLinkState(link::Announcer);
            local.Zarizeni.Typ = QStringLiteral("KZ 200");
            local.Zarizeni.Druh = kzloader::KindAnnouncer;
        }
    }
    if (linkState() == link::Bus) {
        local.Pritomen = 0;
        // The port itself keeps its old setting until the next reopenPort.
        CurrentBaud = 1200;
    } else {
        local.Pritomen = 1;
        CurrentBaud = 115200;
    }
}

bool DeviceLink::selectIbisAddress(int a)
{
    // Addresses 0 to 15 become the characters "0" to "?", so 10 is sent as ":" (48 + 10 = 58).
    const int n = setTx({frame::RelayAnswer, 'a', uint8_t(48 + a), 0x0D});
    SelectingAddress = true;
    uint8_t rc = sendCommand(n, Shape::Text);
    SelectingAddress = false;
    if (rc != code::Ok)
        return false;
    // Success needs an answer as well as a sent command; its text stays in RxBuffer and is not
    // examined here.
    int size = 255;
    rc = receiveAnswer(RxBuffer.data(), size);
    return rc == code::Ok;
}

namespace {

bool startsWith(std::string_view s, std::string_view p)
{
    return s.substr(0, p.size()) == p;
}

bool startsWithAny(std::string_view s, std::initializer_list<std::string_view> ps)
{
    for (auto p : ps)
        if (startsWith(s, p))
            return true;
    return false;
}

bool isAddressChar(char c)
{
    return c >= '0' && c <= '?';
}

// Position (1-based) of the address character in a typed command, 0 when it has none.
size_t addressPosition(std::string_view t)
{
    // The two-character test comes first, so "aA" is "a" with address A and not the start of a
    // longer "aA" command. A lone "g" also gives 2, which the caller checks against the length.
    if ((t.size() == 2 && t[0] == 'a') || (!t.empty() && t[0] == 'g'))
        return 2;
    if (t.size() == 3 && startsWithAny(t, {"aA", "aL", "aV", "rK", "yS"}))
        return 3;
    if (t.size() == 4 && startsWith(t, "aS"))
        return 4;
    if (t.size() > 4 && startsWithAny(t, {"aA", "aL", "aV"}))
        return 3;
    return 0;
}

bool expectsAnswer(std::string_view t)
{
    // Runs after hexadecimal letters have been converted, so "aB" arrives as "a;" and falls into
    // the range "0" to "?".
    if (t.size() >= 2 && (t[0] == 'a' || t[0] == 'g') && isAddressChar(t[1]))
        return true;
    if (startsWithAny(t, {"aA", "aL", "aS", "aV", "cT", "yS"}))
        return true;
    return !t.empty() && (t[0] == 'h' || t[0] == 'i');
}

} // namespace

std::string DeviceLink::sendIbisCommand(std::string_view text)
{
    if (text.empty())
        return {};
    std::string t(text);
    const size_t pos = addressPosition(t);
    if (pos > 0 && pos <= t.size()) {
        char& c = t[pos - 1];
        // "B" becomes 48 + 10 + 1 = 59, the character ";".
        if (c >= 'A' && c <= 'F')
            c = char(48 + 10 + (c - 'A'));
        else if (c >= 'a' && c <= 'f')
            c = char(48 + 10 + (c - 'a'));
    }
    uint8_t kindByte = expectsAnswer(t) ? frame::RelayAnswer : frame::Relay;
    if (linkState() == link::Announcer)
        kindByte = frame::Announcer;
    const std::vector<uint8_t> escaped = escapeIbisText(t);
    // Escaping can lengthen the text, so the limit is tested afterwards: 253 bytes fit beside the
    // kind byte and CR.
    if (escaped.size() + 2 > 255) {
        m_prompts.error("Povel je příliš dlouhý");
        return {};
    }
    TxBuffer[0] = kindByte;
    std::copy(escaped.begin(), escaped.end(), TxBuffer.begin() + 1);
    TxBuffer[escaped.size() + 1] = 0x0D;
    const uint8_t rc = sendCommand(int(escaped.size()) + 2, Shape::Text);
    // An empty result can mean a failed command, one without an answer, or the announcer, whose
    // answer is not read here.
    if (rc != code::Ok || kindByte == frame::Relay || linkState() == link::Announcer)
        return {};
    int size = 255;
    if (receiveAnswer(RxBuffer.data(), size) != code::Ok)
        return {};
    return std::string(reinterpret_cast<const char*>(RxBuffer.data()), size_t(size));
}

// Selects the panel at the speed of the idle link and only then moves to the session speed. A
// session still open is closed first, because closePanel brings CurrentBaud back to that idle
// speed. If selection fails, SessionOpen is still false and CurrentBaud unchanged, so the caller
// has nothing to close.
uint8_t DeviceLink::openPanel(int a)
{
    if (linkState() == link::Announcer)
        return code::Ok;
    if (SessionOpen)
        closePanel(a, 0);
    reopenPort(int32_t(CurrentBaud), 350);
    if (linkState() == link::Relay) {
        sendCommand({0x2A}, Shape::Own);
        m_sleeper.sleep(100);
    }
    uint8_t rc = sendCommand({frame::Relay, 0x0D}, Shape::Text);
    if (rc == code::Ok)
        rc = sendCommand({frame::Relay, 0x1B, 'S', uint8_t(48 + a), 0x0D}, Shape::Text);
    if (rc != code::Ok) {
        m_prompts.error("Chyba portu " + std::to_string(rc));
        return code::SessionFailed;
    }
    SessionOpen = true;
    m_sleeper.sleep(100);
    const auto& z = device(a);
    if (linkState() == link::Relay) {
        sendCommand({frame::Local, 0x29, 0x00, uint8_t(z.Druh == kzloader::KindPanel9600 ? 150 : 147)}, Shape::Own);
    } else {
        // Must be set before reopenPort, which takes the line form from it; from here on
        // sendCommand uses frames instead of telegrams. Speeds other than 19200 fall back to 9600.
        CurrentBaud = z.Rychlost == 19200 ? 19200 : 9600;
        reopenPort(int32_t(CurrentBaud), 350);
    }
    m_sleeper.sleep(200);
    return code::Ok;
}

// The closing commands have to go out before the speed changes back. Their results are ignored, so
// the state is reset even when the panel is silent.
void DeviceLink::closePanel(int a, int reason, std::string_view text)
{
    if (linkState() == link::Announcer)
        return;
    SessionOpen = false;
    sendCommand({frame::Relay, 0x01, 0x0F}, Shape::Service);
    if (linkState() == link::Relay)
        sendCommand({frame::Local, 0x29, 0xA0, 0x33}, Shape::Own);
    reportFailure(a, reason, text);
    CurrentBaud = linkState() == link::Bus ? 1200 : 115200;
    reopenPort(int32_t(CurrentBaud), 350);
}

// Reason 0 shows nothing, which lets callers close a panel quietly; 9 shows the caller's own text.
void DeviceLink::reportFailure(int a, int reason, std::string_view text)
{
    const std::string addr = addressText(a);
    switch (reason) {
    case 1:
        m_prompts.error(fillS("Panel s adresou $%s neodpovídá", {addr})
                        + "\r\nPřed další činností a) vypni a zapni napájení"
                          "\r\n                    b) zkontroluj spojení s panelem");
        break;
    case 2:
        m_prompts.error(fillS("Chyba komunikace s panelem s adresou $%s", {addr}));
        break;
    case 3:
        m_prompts.error(fillS("Paměť Flash v panelu %s nelze mazat", {modelName(a)})
                        + "\r\n- zřejmě není v panelu osazena");
        break;
    case 4:
        m_prompts.info(fillS("Panel s adresou $%s neodpovídá", {addr}));
        break;
    case 9:
        m_prompts.error(text);
        break;
    default:
        break;
    }
}

uint8_t DeviceLink::testPanel(int a)
{
    uint8_t rc = openPanel(a);
    if (rc != code::Ok)
        return rc;
    rc = sendCommand({frame::Relay, 0x01, 0x12}, Shape::Service);
    // On success the session stays open for the caller. A refusal gives a plain notice, any other
    // failure the error with advice.
    if (rc != code::Ok)
        closePanel(a, rc == code::Refused ? 4 : 1);
    return rc;
}

uint8_t DeviceLink::readPanelHeader(int a, int page, bool closeFlag)
{
    // `closeFlag` decides whether a failure is reported; the panel session is closed after a
    // failed read in both cases.
    const int failReason = closeFlag ? 1 : 0;
    const int shortReason = closeFlag ? 2 : 0;
    const auto& z = device(a);
    if (z.Druh == kzloader::KindAnnouncer) {
        // The announcer has no session to close, but a read it does not answer is reported as a panel's is;
        // on the serial cable it is no panel with a bus address and is named by its model.
        auto report = [&](int reason) {
            if (reason == 0)
                return;
            if (a == kzloader::LocalAddress)
                m_prompts.error(fillS("Chyba komunikace s %s", {modelName(a)}));
            else
                reportFailure(a, reason);
        };
        auto readInto = [&](std::initializer_list<uint8_t> cmd, int offset) {
            uint8_t rc = sendCommand(cmd, Shape::Own);
            if (rc != code::Ok) {
                report(failReason);
                return rc;
            }
            int size = int(PanelHeader.size()) - offset;
            rc = receiveAnswer(PanelHeader.data() + offset, size);
            if (rc != code::Ok)
                report(shortReason);
            return rc;
        };
        if (page == 0)
            return readInto({0x08, 0xD0, 0x9F, 0x30}, 0);
        const uint8_t rc = readInto({0x17, 0x00, 0x00, 0x01, 0x1E}, 0);
        if (rc != code::Ok)
            return rc;
        // The second part is stored from byte 30 on, and readInto reduces the capacity by the same
        // offset.
        return readInto({0x17, 0x00, 0x00, 0x02, 0x1E}, 30);
    }
    // A session already open is used as it is, without repeating the opening command. After
    // success it is left open.
    if (!SessionOpen) {
        uint8_t rc = openPanel(a);
        if (rc != code::Ok)
            return rc;
        rc = sendCommand({frame::Relay, 0x06, 0x01, 0x21, 0x00, 0x00, 0x00, 0x00}, Shape::Service);
        if (rc != code::Ok) {
            closePanel(a, failReason);
            return rc;
        }
    }
    return readHeaderBlocks(a, page, failReason, shortReason);
}

// Fills PanelHeader in blocks of 16 bytes, where block n lands at byte 16 * n. Page 0 starts with
// block 0 at 0x1FD0, and at 0x9FD0 in the second pass if "PANEL" was not found. The KindKz170
// device starts with block 3 at 0x9D80, so block 7 comes from 0x9DC0 and block 8, from 0x9DD0,
// goes to PanelHeaderKz170. Other pages also start with block 3. A second pass without "PANEL"
// still returns Ok, so the caller must check the text.
uint8_t DeviceLink::readHeaderBlocks(int a, int page, int failReason, int shortReason)
{
    const auto& z = device(a);
    const bool kz170 = z.Druh == kzloader::KindKz170;
    const bool typeByteOnly = page == 0 && z.Typ != QLatin1String("KZ 110") && z.Typ != QLatin1String("KZ 120");
    for (int pass = 0; pass < 2; ++pass) {
        // Address bytes low, middle, high.
        uint8_t addr[3] = {0, 0, 0};
        int first = 3;
        if (page == 0) {
            const uint16_t start = kz170 ? 0x9D80 : (pass == 0 ? 0x1FD0 : 0x9FD0);
            addr[0] = uint8_t(start);
            addr[1] = uint8_t(start >> 8);
            first = kz170 ? 3 : 0;
        } else {
            addr[2] = (z.Druh == kzloader::KindFlash19200 || z.Druh == kzloader::KindFlash9600) ? 0x02 : 0x00;
        }
        bool again = false;
        const int last = kz170 ? 8 : 7;
        for (int block = first; block <= last; ++block) {
            // These models give one byte at 0x2000 in place of blocks 3 to 7; it goes to byte 48
            // and the rest is cleared, so nothing from an earlier panel remains.
            if (typeByteOnly && first == 0 && block == 3) {
                uint8_t rc = sendCommand({frame::RelayAnswer, 0x04, 0x08, 0x00, 0x20, 0x01}, Shape::Service);
                if (rc != code::Ok) {
                    closePanel(a, failReason);
                    return rc;
                }
                int size = 1;
                rc = receiveAnswer(RxBuffer.data(), size);
                if (rc != code::Ok || size != 1) {
                    closePanel(a, shortReason);
                    return rc != code::Ok ? rc : code::Timeout;
                }
                PanelHeader[48] = RxBuffer[0];
                std::fill(PanelHeader.begin() + 49, PanelHeader.end(), 0);
                return code::Ok;
            }
            const int n = page == 0 ? setTx({frame::RelayAnswer, 0x04, 0x08, addr[0], addr[1], 0x10})
                                    : setTx({frame::RelayAnswer, 0x05, 0x06, addr[0], addr[1], addr[2], 0x10});
            uint8_t rc = sendCommand(n, Shape::Service);
            if (rc != code::Ok) {
                closePanel(a, failReason);
                return rc;
            }
            // Adding 16 to 0xF0 would wrap the low byte without a carry. The block after 0x1FF0 or
            // 0x9FF0 is taken from 0x2000.
            if (addr[0] == 0xF0) {
                addr[0] = 0x00;
                addr[1] = 0x20;
            } else {
                addr[0] = uint8_t(addr[0] + 16);
            }
            int size = 16;
            rc = receiveAnswer(RxBuffer.data(), size);
            if (rc != code::Ok || size != 16) {
                closePanel(a, shortReason);
                // A short answer with code Ok must not pass as success, so it becomes Timeout.
                return rc != code::Ok ? rc : code::Timeout;
            }
            if (block < 8)
                std::copy_n(RxBuffer.begin(), 16, PanelHeader.begin() + 16 * block);
            else
                std::copy_n(RxBuffer.begin(), 16, PanelHeaderKz170.begin());
            // Only the program header at 0x1FD0 has a second place to look; every other first block would
            // be read again from where it was just read.
            if (block == 0 && pass == 0 && std::memcmp(PanelHeader.data(), "PANEL", 5) != 0) {
                again = true;
                break;
            }
        }
        if (!again)
            return code::Ok;
    }
    return code::Ok;
}

// Needs an open session and leaves it open, even on failure. The result is empty after an error,
// but also when all 32 bytes are 0xFF.
std::string DeviceLink::readStoredFileName(int a, int page, uint16_t m)
{
    const uint8_t lo = uint8_t(m), hi = uint8_t(m >> 8);
    const uint8_t druh = device(a).Druh;
    const uint8_t area = (druh == kzloader::KindFlash19200 || druh == kzloader::KindFlash9600) ? 0x02 : 0x00;
    const int n = page == 0 ? setTx({frame::RelayAnswer, 0x04, 0x08, lo, hi, 0x20})
                            : setTx({frame::RelayAnswer, 0x05, 0x06, lo, hi, area, 0x20});
    uint8_t rc = sendCommand(n, Shape::Service);
    int size = 255;
    if (rc == code::Ok)
        rc = receiveAnswer(RxBuffer.data(), size);
    if (rc != code::Ok || size != 32) {
        m_prompts.error(fillS("Chyba komunikace s panelem s adresou $%s", {addressText(a)}));
        return {};
    }
    std::string name(reinterpret_cast<const char*>(RxBuffer.data()), 32);
    while (!name.empty() && uint8_t(name.back()) == 0xFF)
        name.pop_back();
    // More than 27 bytes left after trimming is not taken as a name; the caller gets this message
    // in its place.
    if (name.size() > 27)
        return "Jméno souboru nezaznamenáno";
    return cp1250ToUtf8(name);
}

// Besides moving the progress bar, this sends the panel 256 blocks of 32 bytes 0x01, with
// addresses 0x0000 to 0x1FE0. The length 0x23 is 35: one command byte, two address bytes and 32
// data bytes; the kind byte and the length itself make 37.
void DeviceLink::showPanelProgress(int a)
{
    m_progress.setInfoText(fillS("Probíhá příprava panelu %s (adresa $%s)", {modelName(a), addressText(a)}));
    bool stopped = false;
    for (int i = 0; i < 256; ++i) {
        if (!stopped) {
            const uint16_t addr = uint16_t(i * 0x20);
            TxBuffer[0] = frame::Relay;
            TxBuffer[1] = 0x23;
            TxBuffer[2] = 0x03;
            TxBuffer[3] = uint8_t(addr);
            TxBuffer[4] = uint8_t(addr >> 8);
            std::fill_n(TxBuffer.begin() + 5, 32, 0x01);
            const uint8_t rc = sendCommand(37, Shape::Service);
            // A refusal is tolerated after the first block. Any other failure ends the sending,
            // but the loop runs on so that the bar still gets its 32 steps.
            if (rc != code::Ok && !(rc == code::Refused && i > 0))
                stopped = true;
        }
        if (i % 8 == 7)
            m_progress.step();
    }
}

uint8_t DeviceLink::readDeviceMemory(uint8_t* destination, uint32_t address, int count)
{
    int done = 0;
    while (done < count) {
        // 40 bytes are asked for as 16, 16 and 8. A shorter answer is accepted and the next read
        // continues behind it: after 10 of 16 bytes the address grows by 10. The piece is also the
        // answer's capacity, so `destination` is not overrun.
        const int piece = std::min(16, count - done);
        uint8_t rc = sendCommand({0x02, uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                                  uint8_t(piece)},
                                 Shape::Own);
        if (rc != code::Ok)
            return rc;
        int size = piece;
        rc = receiveAnswer(destination + done, size);
        if (rc != code::Ok)
            return rc;
        if (size <= 0)
            return code::Timeout; // an empty answer would repeat the same read for ever
        done += size;
        address += uint32_t(size);
    }
    return code::Ok;
}

} // namespace kezo::loader
