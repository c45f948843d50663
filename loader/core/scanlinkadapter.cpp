/*
 * Lets the device search drive a DeviceLink through the ScanLink interface, converting between the
 * search's byte vectors and Qt byte arrays and the link's transmit buffer, in-out sizes and
 * standard strings.
 */
#include "loader/core/scanlinkadapter.h"

#include <algorithm>

namespace kezo::loader {

int DeviceScanLink::reopenPort(int port, int timeoutMs)
{
    m_link.ComPort = port;
    return m_link.reopenPort(int32_t(m_link.CurrentBaud), timeoutMs);
}

Shape DeviceScanLink::shapeOf(const std::vector<uint8_t>& tx)
{
    // Tested before Text, because a service command may also end in 0x0D: Relay, 1, 0x0D has
    // length byte 1 = 3 - 2 and is Service.
    if (tx.size() >= 2 && (tx[0] == frame::Relay || tx[0] == frame::RelayAnswer) && tx[1] == tx.size() - 2)
        return Shape::Service;
    if (tx.size() >= 2 && tx[0] >= frame::Relay && tx[0] <= frame::Announcer && tx.back() == 0x0D)
        return Shape::Text;
    return Shape::Own;
}

int DeviceScanLink::sendCommand(const std::vector<uint8_t>& tx)
{
    const size_t n = std::min(tx.size(), m_link.TxBuffer.size());
    std::copy_n(tx.begin(), n, m_link.TxBuffer.begin());
    return m_link.sendCommand(int(n), shapeOf(tx));
}

int DeviceScanLink::receiveAnswer(std::vector<uint8_t>& answer, int capacity)
{
    capacity = std::clamp(capacity, 0, 255);
    answer.assign(size_t(capacity), 0);
    int size = capacity;
    const uint8_t rc = m_link.receiveAnswer(answer.data(), size);
    // size goes in as the capacity and comes back as the answer's length; on any code but Ok the
    // caller gets an empty answer.
    answer.resize(rc == code::Ok ? size_t(size) : 0);
    return rc;
}

QByteArray DeviceScanLink::sendIbisCommand(const QByteArray& text)
{
    const std::string answer = m_link.sendIbisCommand(std::string_view(text.constData(), size_t(text.size())));
    return QByteArray(answer.data(), qsizetype(answer.size()));
}

} // namespace kezo::loader
