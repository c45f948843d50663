/*
 * Joins the window's single backend interface to the objects that talk to the devices. Search and
 * session calls pass through the scan adapter, while the panel test, port closing and command
 * nesting go directly to the device link. Loads, erases and flash reads take a third way, through
 * replaceable functions.
 */
#pragma once
// The window's backend over the real link: serial port, frames and telegrams, device commands.
// The flash and computer-memory operations are plugged in by their layer (`flash`); until then a load or
// erase ends with a failure code and a message.
#include "loader/core/devicelink.h"
#include "loader/core/loaderbackend.h"
#include "loader/core/scanlinkadapter.h"
#include "loader/core/statuslink.h"

#include <functional>
#include <memory>

namespace kzloader {

// Owns the whole link chain but only refers to the prompts and progress window, which must outlive
// it. The tables and the sleeper are handed on to the device link.
class LinkBackend : public LoaderBackend {
public:
    LinkBackend(DeviceTables& tables, kezo::loader::Prompts& prompts, kezo::loader::Progress& progress,
                kezo::loader::Sleeper& sleeper);
    ~LinkBackend() override;

    // The references stay valid only as long as this backend lives, since it owns both objects.
    kezo::loader::ComLink& com() { return *m_com; }
    kezo::loader::DeviceLink& link() { return *m_link; }

    // Each function may be left empty; the backend tests it at every call, so they can be set at
    // any time after construction. The int results are passed on unchanged as result codes.
    struct FlashOps {
        std::function<int(int address, const QString& path, FileWhat what)> loadFile;
        std::function<int(int address, int memory)> erase;
        std::function<int(int address)> readFlash;
        std::function<void()> memoryInfo;
    };
    FlashOps flash;

    // The scan adapter exists from the constructor on, so these forwards need no null test.
    int linkState() const override { return m_scan->linkState(); }
    void setCurrentBaud(int baud) override { m_scan->setCurrentBaud(baud); }
    int reopenPort(int port, int timeoutMs) override { return m_scan->reopenPort(port, timeoutMs); }
    void identifyLocalDevice() override { m_scan->identifyLocalDevice(); }
    bool selectIbisAddress(int address) override { return m_scan->selectIbisAddress(address); }
    int sendCommand(const std::vector<uint8_t>& tx) override { return m_scan->sendCommand(tx); }
    int receiveAnswer(std::vector<uint8_t>& a, int capacity) override { return m_scan->receiveAnswer(a, capacity); }
    int openPanel(int address) override { return m_scan->openPanel(address); }
    void closePanel(int address, int reason) override { m_scan->closePanel(address, reason); }
    bool sessionOpen() const override { return m_scan->sessionOpen(); }
    QByteArray sendIbisCommand(const QByteArray& text) override { return m_scan->sendIbisCommand(text); }
    int readPanelHeader(int address, int page, bool close) override { return m_scan->readPanelHeader(address, page, close); }
    std::array<uint8_t, 128>& panelHeader() override { return m_scan->panelHeader(); }
    void sleep(int ms) override { m_scan->sleep(ms); }

    int loadFileIntoPanel(int address, const QString& path, FileWhat what) override;
    int erasePanelFlash(int address, int memory) override;
    void progressText(const QString& text) override;
    void closeProgress() override;
    int testPanel(int address) override { return m_link->testPanel(address); }
    int readFlashImage(int address) override;
    void showMemoryInfo() override;
    void closePort() override { m_link->closePort(); }
    // Sets the device link's flag directly; nothing is sent by this call.
    void setIbisDialogOpen(bool open) override { m_link->IbisDialogOpen = open; }
    // Never null here, unlike the interface's default, so the status windows have a link to read
    // from. The backend keeps ownership.
    kezo::loader::StatusLink* statusLink() override { return m_status.get(); }
    void beginCommand() override { m_link->beginCommand(); }
    void endCommand() override { m_link->endCommand(); }

private:
    kezo::loader::Prompts& m_prompts;
    kezo::loader::Progress& m_progress;
    // Declaration order is part of the design: members are destroyed in reverse, so the adapters
    // go before the device link, that before the frame layer, and the port last. Reordering them
    // would leave objects holding references to destroyed ones.
    std::unique_ptr<kezo::loader::QtSerialLink> m_port;
    std::unique_ptr<kezo::loader::ComLink> m_com;
    std::unique_ptr<kezo::loader::DeviceLink> m_link;
    std::unique_ptr<kezo::loader::DeviceScanLink> m_scan;
    std::unique_ptr<kezo::loader::DeviceStatusLink> m_status;
};

} // namespace kzloader
