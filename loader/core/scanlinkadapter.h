#pragma once
// The device search's view of the link, served by the real command layer.
#include "loader/core/devicelink.h"
#include "loader/core/scan.h"

namespace kezo::loader {

class DeviceScanLink : public kzloader::ScanLink {
public:
    explicit DeviceScanLink(DeviceLink& link) : m_link(link) {}

    int linkState() const override { return m_link.linkState(); }
    void setCurrentBaud(int baud) override { m_link.CurrentBaud = uint32_t(baud); }
    int reopenPort(int port, int timeoutMs) override;
    void identifyLocalDevice() override { m_link.identifyLocalDevice(); }
    bool selectIbisAddress(int address) override { return m_link.selectIbisAddress(address); }
    // The search's commands are panel service commands (kind, n, n bytes), IBIS texts (kind, text, CR) or the
    // local device's own commands; the shape is told apart by those layouts.
    int sendCommand(const std::vector<uint8_t>& txBuffer) override;
    int receiveAnswer(std::vector<uint8_t>& answer, int capacity) override;
    int openPanel(int address) override { return m_link.openPanel(address); }
    void closePanel(int address, int reason) override { m_link.closePanel(address, reason); }
    bool sessionOpen() const override { return m_link.SessionOpen; }
    QByteArray sendIbisCommand(const QByteArray& text) override;
    int readPanelHeader(int address, int page, bool closeOnFailure) override
    {
        return m_link.readPanelHeader(address, page, closeOnFailure);
    }
    std::array<uint8_t, 128>& panelHeader() override { return m_link.PanelHeader; }
    void sleep(int ms) override { m_link.sleeper().sleep(ms); }

    static Shape shapeOf(const std::vector<uint8_t>& tx);

private:
    DeviceLink& m_link;
};

} // namespace kezo::loader
