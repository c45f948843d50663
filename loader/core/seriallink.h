#pragma once
// The one serial port of the loader, behind a small interface. Reads and writes follow explicit deadlines:
// a total limit (constant + per-byte share of the bytes asked) and, once a byte has come, an inter-byte limit.
#include <QString>

#include <cstdint>
#include <memory>

class QSerialPort;

namespace kezo::loader {

struct LineSetting {
    int32_t baud = 1200;
    int dataBits = 8;
    bool evenParity = false; // else no parity
    int stopBits = 1;
};

struct LinkTimeouts {
    int readIntervalMs = -1;   // allowed gap between two bytes once one has come; < 0: no such limit
    int readPerByteMs = 0;     // the total limit grows by this for every byte asked
    int readConstantMs = 0;
    int writePerByteMs = 0;
    int writeConstantMs = 0;
};

class SerialLink {
public:
    enum OpenResult { Opened, CannotOpen, CannotConfigure };
    virtual ~SerialLink() = default;
    virtual OpenResult open(const QString& path, const LineSetting& setting) = 0;
    virtual bool setTimeouts(const LinkTimeouts& timeouts) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Reads up to `max` bytes under the time-outs: the count received (0 on time-out), -1 when the read fails.
    virtual int read(uint8_t* buffer, int max) = 0;
    // Writes `n` bytes: the count written within the write limit, -1 when the write fails.
    virtual int write(const uint8_t* data, int n) = 0;
    // Raises RTS and drops it again; false where the port has no modem lines (a pseudo-terminal).
    virtual bool pulseRts() = 0;
};

// Qt SerialPort implementation.
class QtSerialLink : public SerialLink {
public:
    QtSerialLink();
    ~QtSerialLink() override;
    OpenResult open(const QString& path, const LineSetting& setting) override;
    bool setTimeouts(const LinkTimeouts& timeouts) override;
    void close() override;
    bool isOpen() const override;
    int read(uint8_t* buffer, int max) override;
    int write(const uint8_t* data, int n) override;
    bool pulseRts() override;

private:
    std::unique_ptr<QSerialPort> m_port;
    LinkTimeouts m_timeouts;
};

// Device path of COM port number n: the setting "ComPathN" of the program's settings if present, else the
// environment variable KZLOADER_COMN, else /dev/ttyS<n-1> (COMn on Windows).
QString comPortPath(int n);
// The same rule with the settings value given (empty: none).
QString comPortPath(int n, const QString& settingValue);

} // namespace kezo::loader
