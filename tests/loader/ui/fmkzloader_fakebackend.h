#pragma once
// The in-process vehicle of the scan tests as the window's whole backend; loads and erases are recorded.
#include "loader/core/loaderbackend.h"
#include "loader/core/scan_fakelink.h"

#include <map>
#include <set>

namespace kzloader::test {

class FakeBackend : public LoaderBackend {
public:
    explicit FakeBackend(DeviceTables& t) : link(t) {}
    FakeLink link;
    std::map<QString, int> loadCodes;   // path -> result
    int eraseCode = 0;
    int testCode = 0;
    std::vector<QString> calls;

    int linkState() const override { return link.linkState(); }
    void setCurrentBaud(int b) override { link.setCurrentBaud(b); }
    int reopenPort(int port, int t) override
    {
        return failingPorts.count(port) ? 1 : link.reopenPort(port, t);
    }
    void identifyLocalDevice() override { link.identifyLocalDevice(); }
    bool selectIbisAddress(int a) override { return link.selectIbisAddress(a); }
    int sendCommand(const std::vector<uint8_t>& tx) override { return link.sendCommand(tx); }
    int receiveAnswer(std::vector<uint8_t>& a, int c) override { return link.receiveAnswer(a, c); }
    int openPanel(int a) override { return link.openPanel(a); }
    void closePanel(int a, int r) override { link.closePanel(a, r); }
    bool sessionOpen() const override { return link.sessionOpen(); }
    QByteArray sendIbisCommand(const QByteArray& t) override { return link.sendIbisCommand(t); }
    int readPanelHeader(int a, int p, bool c) override { return link.readPanelHeader(a, p, c); }
    std::array<uint8_t, 128>& panelHeader() override { return link.panelHeader(); }
    void sleep(int) override {}
    int loadFileIntoPanel(int a, const QString& path, FileWhat what) override
    {
        calls.push_back(QStringLiteral("load %1 %2 %3").arg(a).arg(path).arg(int(what)));
        return loadCodes.count(path) ? loadCodes[path] : 0;
    }
    int erasePanelFlash(int a, int memory) override
    {
        calls.push_back(QStringLiteral("erase %1 %2").arg(a).arg(memory));
        return eraseCode;
    }
    void progressText(const QString& t) override { calls.push_back(t); }
    void closeProgress() override {}
    int testPanel(int a) override
    {
        calls.push_back(QStringLiteral("test %1").arg(a));
        return testCode;
    }
    int readFlashImage(int a) override
    {
        calls.push_back(QStringLiteral("flash %1").arg(a));
        return 0;
    }
    void closePort() override {}
    std::set<int> failingPorts;
};

} // namespace kzloader::test
