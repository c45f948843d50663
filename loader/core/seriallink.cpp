/*
 * Drives a serial port through QSerialPort with blocking calls that end at computed deadlines, and
 * works out which device path belongs to a COM port number. open builds a fresh port object and
 * keeps it only if it could be opened and configured, so a null m_port means closed. The time-outs
 * are held apart from the port: they survive close and reopen and apply to the next read or write.
 * Time-out errors are cleared as they occur, so that a later call does not mistake them for a
 * broken line.
 */
#include "loader/core/seriallink.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QSettings>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace kezo::loader {

// Constructor and destructor are defined here because the header only forward-declares
// QSerialPort, and unique_ptr needs the complete type to delete it.
QtSerialLink::QtSerialLink() = default;
QtSerialLink::~QtSerialLink() = default;

namespace {

// Pseudo-terminals carry 8-bit bytes only: the kernel keeps them at 8 data bits without parity, so a 7E2
// request cannot be honoured there and is not an error (as a missing RTS line is not).
bool isPseudoTerminal(const QString& path)
{
#ifdef Q_OS_LINUX
    struct stat st {};
    // stat follows symbolic links, so a link to a pseudo-terminal is judged by its target.
    if (::stat(path.toLocal8Bit().constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
#else
    Q_UNUSED(path);
    return false;
#endif
}

} // namespace

SerialLink::OpenResult QtSerialLink::open(const QString& path, const LineSetting& s)
{
    close();
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(path);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_port.reset();
        return CannotOpen;
    }
    bool ok = m_port->setBaudRate(s.baud) && m_port->setFlowControl(QSerialPort::NoFlowControl);
    const bool frameOk = m_port->setDataBits(s.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8)
        && m_port->setParity(s.evenParity ? QSerialPort::EvenParity : QSerialPort::NoParity)
        && m_port->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    // A refused baud rate or flow control fails on every port; a refused frame format is forgiven
    // on a pseudo-terminal only.
    if (!frameOk && !isPseudoTerminal(path))
        ok = false;
    // A forgiven frame error would otherwise stay set, and read and write would take it for a
    // failure of the line.
    m_port->clearError();
    if (!ok) {
        close();
        return CannotConfigure;
    }
    m_port->clear();
    return Opened;
}

bool QtSerialLink::setTimeouts(const LinkTimeouts& t)
{
    // readIntervalMs is left out of the check because a negative value there means no gap limit. A
    // rejected set leaves the previous time-outs in force.
    if (t.readConstantMs < 0 || t.writeConstantMs < 0 || t.readPerByteMs < 0 || t.writePerByteMs < 0)
        return false;
    m_timeouts = t;
    return true;
}

void QtSerialLink::close()
{
    if (m_port) {
        m_port->close();
        m_port.reset();
    }
}

bool QtSerialLink::isOpen() const
{
    return m_port && m_port->isOpen();
}

int QtSerialLink::read(uint8_t* buffer, int max)
{
    if (!isOpen())
        return -1;
    if (max <= 0)
        return 0;
    QElapsedTimer clock;
    clock.start();
    // With a constant of 100 ms, 10 ms per byte and max = 5, the whole read may last 150 ms. The
    // sum is made in 64 bits so that large settings do not overflow.
    const qint64 total = qint64(m_timeouts.readConstantMs) + qint64(m_timeouts.readPerByteMs) * max;
    qint64 lastByteAt = -1;
    int got = 0;
    while (got < max) {
        if (m_port->bytesAvailable() > 0) {
            const qint64 n = m_port->read(reinterpret_cast<char*>(buffer) + got, max - got);
            if (n < 0)
                return -1;
            got += int(n);
            lastByteAt = clock.elapsed();
            continue;
        }
        qint64 left = total - clock.elapsed();
        // The gap limit can only shorten the wait: with a total of 150 ms, a gap of 20 ms and a
        // byte at 30 ms, left is min(120, 20) = 20.
        if (lastByteAt >= 0 && m_timeouts.readIntervalMs >= 0)
            left = std::min(left, lastByteAt + m_timeouts.readIntervalMs - clock.elapsed());
        if (left <= 0)
            break;
        // left is above zero here, which matters because Qt takes -1 as a wait without limit.
        if (!m_port->waitForReadyRead(int(left))) {
            if (m_port->error() != QSerialPort::TimeoutError && m_port->error() != QSerialPort::NoError)
                return -1;
            m_port->clearError();
        }
    }
    return got;
}

int QtSerialLink::write(const uint8_t* data, int n)
{
    if (!isOpen())
        return -1;
    // QSerialPort only queues the bytes here; the loop below waits until they have gone out or the
    // limit has passed.
    if (m_port->write(reinterpret_cast<const char*>(data), n) != n)
        return -1;
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(m_timeouts.writeConstantMs) + qint64(m_timeouts.writePerByteMs) * n;
    while (m_port->bytesToWrite() > 0) {
        const qint64 left = total - clock.elapsed();
        if (left <= 0)
            break;
        if (!m_port->waitForBytesWritten(int(left))) {
            if (m_port->error() != QSerialPort::TimeoutError && m_port->error() != QSerialPort::NoError)
                return -1;
            m_port->clearError();
        }
    }
    return n - int(m_port->bytesToWrite());
}

bool QtSerialLink::pulseRts()
{
    if (!isOpen())
        return false;
    const bool up = m_port->setRequestToSend(true);
    // Called even if raising failed, so that RTS is not left up.
    const bool down = m_port->setRequestToSend(false);
    m_port->clearError(); // a port without modem lines reports an error here; the line itself is fine
    return up && down;
}

QString comPortPath(int n, const QString& settingValue)
{
    if (!settingValue.isEmpty())
        return settingValue;
    const QByteArray env = qgetenv(QStringLiteral("KZLOADER_COM%1").arg(n).toLatin1().constData());
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

QString comPortPath(int n)
{
    QSettings settings(QStringLiteral("Kezo"), QStringLiteral("KZLoader"));
    return comPortPath(n, settings.value(QStringLiteral("ComPath%1").arg(n)).toString());
}

} // namespace kezo::loader
