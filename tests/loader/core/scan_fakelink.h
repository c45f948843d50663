/*
 * Answers the scanner's link calls from plain fields, with no port, thread or waiting. A test
 * first fills in the panels, the local device and the failures it wants. identifyLocalDevice then
 * publishes the local device in the shared device tables, openPanel fixes the panel and speed that
 * later commands reach, and sendCommand leaves its answer for receiveAnswer to collect. Telegrams,
 * panel openings and closings, preparation commands and header reads are logged in call order, so
 * that a test can check the sequence.
 */
#pragma once
// An in-process vehicle for the scan tests: panels on the bus, a local device, an announcer; logs every operation.
#include "loader/core/scan.h"

#include <map>
#include <string>

namespace kzloader::test {

struct FakePanel {
    bool talks19200 = true;
    bool talks9600 = true;
    uint8_t typeByte = 86;
    std::string ident = "PANEL 3.00      ";   // 16 bytes at 0x1FD0
    std::string identHigh;                   // at 0x9FD0
    std::string version;                     // answer to "aV<addr>"
};

class FakeLink : public ScanLink {
public:
    // The tables are kept by reference, so they must outlive the link.
    explicit FakeLink(DeviceTables& t) : m_t(t) {}

    int local = 0;                 // 0 none, 1 relaying (KZ 100/230), 2 announcer
    std::vector<uint8_t> localMemory{0x01, 0x02, 0x03};
    std::string announcerIdent = "Hlasic v1.1 ";
    std::string busAnnouncer;      // answer to "hS"; empty = none on the bus
    bool portFails = false;
    bool localSilent = false;
    std::map<int, FakePanel> panels;
    std::vector<std::string> log;

    int linkState() const override { return m_state; }
    void setCurrentBaud(int baud) override { m_baud = baud; }
    int reopenPort(int, int) override { return portFails ? 1 : 0; }
    void identifyLocalDevice() override
    {
        m_state = local;
        auto& p = m_t.Periferie[16];
        p.Pritomen = local ? 1 : 0;
        if (local == 2) {
            p.Zarizeni.Typ = QStringLiteral("KZ 200");
            p.Zarizeni.Druh = 8;
        }
        m_baud = local ? 115200 : 1200;
    }
    bool selectIbisAddress(int a) override
    {
        // The log shows the address in decimal: address 10 gives "a10", not the bus character ':'.
        log.push_back("a" + std::to_string(a));
        return panels.count(a) > 0;
    }
    int sendCommand(const std::vector<uint8_t>& tx) override
    {
        // Cleared first, so that after a failed command receiveAnswer returns 5 instead of handing
        // out the previous answer.
        m_answer.clear();
        // This read and the one at 0x9FD0 below go to the local device, so they are answered
        // without a panel session.
        if (tx == std::vector<uint8_t>{0x02, 0x06, 0x00, 0x10, 0x03}) {
            if (localSilent)
                return 5;
            m_answer = localMemory;
            return 0;
        }
        if (tx == std::vector<uint8_t>{0x08, 0xD0, 0x9F, 0x0C}) {
            m_answer.assign(announcerIdent.begin(), announcerIdent.end());
            return 0;
        }
        if (!m_session || !panels.count(m_panel))
            return 5;
        const FakePanel& p = panels[m_panel];
        // A speed other than 19200 counts as 9600 here.
        if (!(m_baud == 19200 ? p.talks19200 : p.talks9600))
            return 5;
        if (tx.size() == 8 && tx[0] == 0x11 && tx[2] == 0x01) {
            log.push_back("prep" + std::to_string(m_panel) + "@" + std::to_string(m_baud));
            return 0;
        }
        if (tx == std::vector<uint8_t>{0x12, 0x04, 0x08, 0x00, 0x20, 0x01}) {
            m_answer = {p.typeByte};
            return 0;
        }
        if (tx.size() == 6 && tx[0] == 0x12 && tx[3] == 0xD0) {
            // High byte 0x1F selects the text at 0x1FD0, another one the text at 0x9FD0. The
            // resize pads to 16 bytes, so an empty text reads as sixteen 0xFF.
            const std::string& s = tx[4] == 0x1F ? p.ident : p.identHigh;
            m_answer.assign(s.begin(), s.end());
            m_answer.resize(16, 0xFF);
            return 0;
        }
        // Other commands succeed but leave no answer, so a following receiveAnswer returns 5.
        return 0;
    }
    int receiveAnswer(std::vector<uint8_t>& answer, int capacity) override
    {
        answer = m_answer;
        if (static_cast<int>(answer.size()) > capacity)
            answer.resize(static_cast<size_t>(capacity));
        return answer.empty() ? 5 : 0;
    }
    int openPanel(int a) override
    {
        m_session = true;
        m_panel = a;
        const auto& d = m_t.device(a);
        // The speed comes from the device table, so the scanner must set Rychlost before it opens
        // the panel.
        m_baud = d.Rychlost == 19200 ? 19200 : 9600;
        log.push_back("open" + std::to_string(a));
        return 0;
    }
    void closePanel(int a, int) override
    {
        m_session = false;
        m_baud = m_state ? 115200 : 1200;
        log.push_back("close" + std::to_string(a));
    }
    bool sessionOpen() const override { return m_session; }
    QByteArray sendIbisCommand(const QByteArray& text) override
    {
        log.push_back(text.toStdString());
        if (text == "hS")
            return QByteArray::fromStdString(busAnnouncer);
        if (text.startsWith("aV") && text.size() == 3) {
            // The address travels as one character, 0x30 plus the address: "aV5" asks panel 5 and
            // "aV:" panel 10.
            const int a = text[2] - 0x30;
            if (panels.count(a))
                return QByteArray::fromStdString(panels[a].version);
        }
        return {};
    }
    int readPanelHeader(int a, int page, bool) override
    {
        log.push_back("header" + std::to_string(a) + "/" + std::to_string(page));
        return 0;
    }
    std::array<uint8_t, 128>& panelHeader() override { return m_header; }
    void sleep(int) override {}

private:
    DeviceTables& m_t;
    int m_state = 0;
    int m_baud = 1200;
    bool m_session = false;
    int m_panel = -1;
    std::vector<uint8_t> m_answer;
    std::array<uint8_t, 128> m_header{};
};

} // namespace kzloader::test
