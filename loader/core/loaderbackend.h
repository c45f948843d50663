#pragma once
// Everything the main window and its dialogs need of the link, in one interface: the search, the loads and
// erases, the panel test and the flash read.
#include "loader/core/loadplan.h"
#include "loader/core/scan.h"

namespace kezo::loader { class StatusLink; }

namespace kzloader {

class LoaderBackend : public ScanLink, public LoadOps {
public:
    virtual int testPanel(int address) = 0;
    virtual int readFlashImage(int address) = 0;
    virtual void showMemoryInfo() {}
    virtual void closePort() = 0;
    virtual void setIbisDialogOpen(bool open) { (void)open; }
    // The status and stored-files windows' link; null: those windows cannot read a device.
    virtual kezo::loader::StatusLink* statusLink() { return nullptr; }
    // One user command, which may reopen the port several times: a port that does not open is reported once
    // within it. The calls nest.
    virtual void beginCommand() {}
    virtual void endCommand() {}
};

// No link at all: the port never opens. Used until a real link is given and by window tests.
class NoPortBackend : public LoaderBackend {
public:
    int linkState() const override { return 0; }
    void setCurrentBaud(int) override {}
    int reopenPort(int, int) override { return 1; }
    void identifyLocalDevice() override {}
    bool selectIbisAddress(int) override { return false; }
    int sendCommand(const std::vector<uint8_t>&) override { return 12; }
    int receiveAnswer(std::vector<uint8_t>& a, int) override { a.clear(); return 13; }
    int openPanel(int) override { return 80; }
    void closePanel(int, int) override {}
    bool sessionOpen() const override { return false; }
    QByteArray sendIbisCommand(const QByteArray&) override { return {}; }
    int readPanelHeader(int, int, bool) override { return 12; }
    std::array<uint8_t, 128>& panelHeader() override { return m_header; }
    void sleep(int) override {}
    int loadFileIntoPanel(int, const QString&, FileWhat) override { return 68; }
    int erasePanelFlash(int, int) override { return 68; }
    void progressText(const QString&) override {}
    void closeProgress() override {}
    int testPanel(int) override { return 80; }
    int readFlashImage(int) override { return 68; }
    void closePort() override {}

private:
    std::array<uint8_t, 128> m_header{};
};

} // namespace kzloader
