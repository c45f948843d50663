/*
 * Opens the serial port with a line setting and time-outs and carries three kinds of traffic over
 * it: single bytes, service frames with a length and a check byte, and IBIS telegrams ended by CR
 * and a check byte. Outgoing data passes through the framing encoders and writeAll; incoming data
 * is taken apart and checked here. openComPort has to succeed before a transfer can work, and its
 * time-outs decide when a read counts as silence.
 */
#include "loader/core/comlink.h"

#include "loader/core/framing.h"

#include <cmath>

namespace kezo::loader {

ComLink::ComLink(SerialLink& port, Prompts& prompts)
    : m_port(port), m_prompts(prompts), m_resolve([](int n) { return comPortPath(n); })
{
}

uint8_t ComLink::openComPort(int portNumber, int dataBits, int stopBits, bool evenParity, int32_t baud,
                             int timeoutMs, bool waitMode)
{
    m_port.close();
    LineSetting setting;
    setting.baud = baud;
    setting.dataBits = dataBits;
    setting.stopBits = stopBits;
    setting.evenParity = evenParity;
    switch (m_port.open(m_resolve(portNumber), setting)) {
    case SerialLink::CannotOpen:
        return code::OpenFailed;
    case SerialLink::CannotConfigure:
        m_port.close();
        return code::ControlBlock;
    case SerialLink::Opened:
        break;
    }
    const int constant = int(std::lround(timeoutMs * m_scale));
    LinkTimeouts t;
    if (waitMode) {
        t.readIntervalMs = -1;
        t.readPerByteMs = 0;
        t.writePerByteMs = 100;
    } else {
        // Milliseconds for one byte of ten bits: 300 baud gives 33, while 1200 baud gives 8, which
        // is under 10 and becomes 20. Above 1000 baud the result is therefore 20.
        int interval = baud > 0 ? 10000 / baud : 20;
        if (interval < 10)
            interval = 20;
        t.readIntervalMs = interval;
        t.readPerByteMs = interval;
        t.writePerByteMs = interval;
    }
    t.readConstantMs = constant;
    t.writeConstantMs = constant;
    if (!m_port.setTimeouts(t)) {
        m_port.close();
        return code::TimeoutsFailed;
    }
    m_port.pulseRts(); // ports without modem lines (pseudo-terminals) refuse this; not an error
    return code::Ok;
}

void ComLink::closePort()
{
    m_port.close();
}

uint8_t ComLink::readByte(uint8_t& b)
{
    const int n = m_port.read(&b, 1);
    if (n < 0)
        return code::ReadFailed;
    // Silence is Timeout, not a port failure; receiveFrame asks again after the first and gives up
    // at once after the second.
    return n == 1 ? code::Ok : code::Timeout;
}

uint8_t ComLink::writeByte(uint8_t b)
{
    const int n = m_port.write(&b, 1);
    if (n < 0)
        return code::WriteFailed;
    return n == 1 ? code::Ok : code::ShortWrite;
}

uint8_t ComLink::writeAll(const std::vector<uint8_t>& bytes, bool shortIsError)
{
    const int n = m_port.write(bytes.data(), int(bytes.size()));
    if (n < 0)
        return code::WriteFailed;
    if (shortIsError && n != int(bytes.size()))
        return code::ShortWrite;
    return code::Ok;
}

uint8_t ComLink::sendFrame(std::span<const uint8_t> data)
{
    if (data.size() > 255)
        data = data.first(255);
    const bool bad = badChecksumTest;
    const bool none = noChecksumTest;
    if (bad)
        m_prompts.warn("Kontrolní součet byl změněn", "Tarvel");
    if (none)
        m_prompts.warn("Data bez kontrolního součtu", "Tarvel");
    return writeAll(encodeServiceFrame(data, bad, none), true);
}

void ComLink::drain()
{
    uint8_t b = 0;
    // A line that never falls silent must not hold the loader: stop after a bounded number of bytes.
    for (int i = 0; i < kDrainLimit; ++i)
        if (readByte(b) != code::Ok)
            return;
}

uint8_t ComLink::readReply()
{
    uint8_t b = 0;
    const uint8_t rc = readByte(b);
    if (rc != code::Ok)
        return rc;
    switch (b) {
    case kReplyOk: return code::Ok;
    case kReplyError: return code::Refused;
    case kReplyRepeat: return code::BadCheck;
    default:
        // The other link states leave further bytes on the line for the next read.
        if (linkState == 0)
            drain();
        return code::OtherReply;
    }
}

uint8_t ComLink::sendFrameAndWait(std::span<const uint8_t> data)
{
    const uint8_t rc = sendFrame(data);
    return rc == code::Ok ? readReply() : rc;
}

// Reads length, data and check byte one at a time; the low byte of their sum must be 0. Data 10 20
// (hex) come as 02 10 20 CE, since 02 + 10 + 20 = 32 and 32 + CE = 100. On failure `size` keeps
// the capacity, and the buffer may hold part of a frame.
uint8_t ComLink::receiveFrame(uint8_t* buffer, int& size)
{
    const int capacity = size;
    int failures = 0;
    for (;;) {
        uint8_t rc = code::Ok;
        uint8_t len = 0, b = 0;
        unsigned sum = 0;
        rc = readByte(len);
        if (rc == code::Ok) {
            sum = len;
            for (int i = 1; i <= len && rc == code::Ok; ++i) {
                rc = readByte(b);
                if (rc == code::Ok) {
                    sum += b;
                    // Bytes past the capacity are still read and summed, so a frame that is too
                    // long is taken off the line whole before TooLong is returned.
                    if (i <= capacity)
                        buffer[i - 1] = b;
                }
            }
        }
        if (rc == code::Ok) {
            rc = readByte(b);
            if (rc == code::Ok && uint8_t(sum + b) != 0)
                rc = code::BadCheck;
        }
        if (rc == code::Ok) {
            if (len > capacity)
                return code::TooLong;
            size = len;
            return code::Ok;
        }
        if (rc == code::ReadFailed)
            return rc;
        // The first four failures ask for the frame again with "R"; the fifth returns its own
        // code.
        if (++failures >= 5)
            return rc;
        const uint8_t wrc = writeByte(kReplyRepeat);
        if (wrc != code::Ok)
            return wrc;
    }
}

uint8_t ComLink::receiveFrameBlock(uint8_t* buffer, int& size)
{
    const int capacity = size;
    int failures = 0;
    uint8_t frame[257];
    for (;;) {
        // 257 is the longest frame: a length byte, 255 data bytes and the check byte. Fewer bytes
        // than the length announces make a bad frame, bytes behind the check byte are ignored, and
        // total silence returns without asking for a repeat.
        const int n = m_port.read(frame, 257);
        if (n < 0)
            return code::ReadFailed;
        if (n == 0)
            return code::Timeout;
        const int len = frame[0];
        bool good = n >= len + 2;
        if (good) {
            unsigned sum = 0;
            for (int i = 0; i < len + 2; ++i)
                sum += frame[i];
            good = uint8_t(sum) == 0;
        }
        if (good) {
            if (len > capacity)
                return code::TooLong;
            std::copy(frame + 1, frame + 1 + len, buffer);
            size = len;
            return code::Ok;
        }
        if (++failures >= 5)
            return code::BadCheck;
        const uint8_t wrc = writeByte(kReplyRepeat);
        if (wrc != code::Ok)
            return wrc;
    }
}

uint8_t ComLink::sendIbisTelegram(std::span<const uint8_t> text)
{
    // The IBIS line carries seven data bits, so characters above 0x7F must be escaped before this
    // call, as sendIbisCommand does.
    std::vector<uint8_t> seven(text.begin(), text.end());
    for (auto& b : seven)
        b &= 0x7F;
    const bool bad = badChecksumTest;
    const bool none = noChecksumTest;
    if (bad)
        m_prompts.warn("Kontrolní součet byl změněn", "IBIS");
    if (none)
        m_prompts.warn("Data bez kontrolního součtu", "IBIS");
    return writeAll(encodeIbisTelegram(seven, bad, none), false);
}

// `x` gathers the XOR of the raw bytes, escapes and the closing CR included; the check byte is its
// complement in seven bits. For "a1", 61 xor 31 = 50 and 50 xor 0D = 5D, so 22 (hex) is expected.
// After an error `text` holds the characters received so far.
uint8_t ComLink::receiveIbisTelegram(std::string& text)
{
    text.clear();
    uint8_t x = 0;
    for (;;) {
        uint8_t b = 0;
        uint8_t rc = readByte(b);
        if (rc != code::Ok)
            return rc;
        uint8_t ch = 0;
        if (b == 0x0D) {
            x ^= 0x0D;
            uint8_t check = 0;
            rc = readByte(check);
            if (rc != code::Ok)
                return rc;
            return check == uint8_t(~x & 0x7F) ? code::Ok : code::BadCheck;
        }
        if (b == kIbisEscape) {
            x ^= kIbisEscape;
            // The byte after an escape is data even when it equals CR, so it is read here and not
            // by the loop.
            rc = readByte(b);
            if (rc != code::Ok)
                return rc;
            x ^= b;
            ch = uint8_t(b | 0x80);
        } else {
            x ^= b;
            ch = b;
        }
        if (text.size() >= 255)
            return code::TooLong;
        text.push_back(char(ch));
    }
}

} // namespace kezo::loader
