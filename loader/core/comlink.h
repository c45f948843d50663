#pragma once
// The bottom layer of the loader: the one port with its two line settings and time-out modes, single bytes,
// service frames with their one-byte replies, and IBIS telegrams. Every call returns a one-byte result code.
#include "loader/core/linkui.h"
#include "loader/core/seriallink.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kezo::loader {

// Result codes of the link operations (0 = success).
namespace code {
constexpr uint8_t Ok = 0;
constexpr uint8_t OpenFailed = 1;
constexpr uint8_t TooLong = 2;       // answer longer than the buffer, or a telegram of 255 characters goes on
constexpr uint8_t BadCheck = 4;      // check byte wrong after the repeats, or the reply "R"
constexpr uint8_t Timeout = 5;
constexpr uint8_t ShortWrite = 6;
constexpr uint8_t Refused = 7;       // reply "E"
constexpr uint8_t OtherReply = 8;
constexpr uint8_t WriteFailed = 12;
constexpr uint8_t ReadFailed = 13;
constexpr uint8_t ControlBlock = 15;
constexpr uint8_t TimeoutsFailed = 16;
constexpr uint8_t ProgramRange = 66;
constexpr uint8_t NotIntelHex = 67;
constexpr uint8_t WriteComm = 68;
constexpr uint8_t FileChecksum = 69;
constexpr uint8_t NoFile = 70;
constexpr uint8_t VersionMismatch = 71;
constexpr uint8_t NoProgram = 72;
constexpr uint8_t Cancelled = 73;
constexpr uint8_t SessionFailed = 80;
constexpr uint8_t TooBig = 81;
} // namespace code

constexpr uint8_t kReplyOk = 'O';
constexpr uint8_t kReplyError = 'E';
constexpr uint8_t kReplyRepeat = 'R';

class ComLink {
public:
    ComLink(SerialLink& port, Prompts& prompts);

    // Port path of a COM number; by default comPortPath().
    void setPathResolver(std::function<QString(int)> resolver) { m_resolve = std::move(resolver); }
    QString portPath(int portNumber) const { return m_resolve(portNumber); }
    // Multiplies the caller's time-out constants (never the 20 ms interval); tests use a small factor.
    void setTimeoutScale(double scale) { m_scale = scale; }

    uint8_t openComPort(int portNumber, int dataBits, int stopBits, bool evenParity, int32_t baud,
                        int timeoutMs, bool waitMode);
    uint8_t openComPortIbis(int portNumber, int32_t baud, int timeoutMs)
    {
        return openComPort(portNumber, 7, 2, true, baud, timeoutMs, false);
    }
    uint8_t openComPort8N1(int portNumber, int32_t baud, int timeoutMs)
    {
        return openComPort(portNumber, 8, 1, false, baud, timeoutMs, false);
    }
    uint8_t openComPortWait(int portNumber, int32_t baud, int timeoutMs)
    {
        return openComPort(portNumber, 8, 1, false, baud, timeoutMs, true);
    }
    void closePort();
    bool isOpen() const { return m_port.isOpen(); }

    uint8_t readByte(uint8_t& b);
    uint8_t writeByte(uint8_t b);

    uint8_t sendFrame(std::span<const uint8_t> data);
    uint8_t readReply();
    uint8_t sendFrameAndWait(std::span<const uint8_t> data);
    // `size` in: the buffer's capacity; out (on success): the number of data bytes stored.
    uint8_t receiveFrame(uint8_t* buffer, int& size);
    uint8_t receiveFrameBlock(uint8_t* buffer, int& size);

    uint8_t sendIbisTelegram(std::span<const uint8_t> text);
    // The text without CR and check byte; escaped characters come back with bit 7 set.
    uint8_t receiveIbisTelegram(std::string& text);

    // Test switches of the typed-IBIS dialog: the next frame or telegram goes out with a wrong check byte or
    // without one (each shows its warning first).
    bool badChecksumTest = false;
    bool noChecksumTest = false;
    // How the loader reaches the devices (0 bus, 1 relaying local device, 2 announcer); a stray reply on the
    // bus drains the line.
    uint8_t linkState = 1;

    // Most bytes thrown away while draining a busy line.
    static constexpr int kDrainLimit = 4096;

private:
    uint8_t writeAll(const std::vector<uint8_t>& bytes, bool shortIsError);
    void drain();

    SerialLink& m_port;
    Prompts& m_prompts;
    std::function<QString(int)> m_resolve;
    double m_scale = 1.0;
};

} // namespace kezo::loader
