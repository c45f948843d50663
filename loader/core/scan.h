#pragma once
// The device search: what hangs on the line, which model and kind each device is, and which row shows it.
// The link operations come in through ScanLink, the wait window and status cells through ScanView.
#include "loader/core/loaderstate.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kezo { class Asker; }

namespace kzloader {

// What the search needs of the link. The link works on the same DeviceTables (OpenPanel reads a panel's
// `Rychlost` and `Druh`, IdentifyLocalDevice writes entry 16).
class ScanLink {
public:
    virtual ~ScanLink() = default;
    virtual int linkState() const = 0;
    virtual void setCurrentBaud(int baud) = 0;
    virtual int reopenPort(int port, int timeoutMs) = 0;   // shows "COM není aktivní!" itself
    virtual void identifyLocalDevice() = 0;
    virtual bool selectIbisAddress(int address) = 0;
    virtual int sendCommand(const std::vector<uint8_t>& txBuffer) = 0;
    virtual int receiveAnswer(std::vector<uint8_t>& answer, int capacity) = 0;
    virtual int openPanel(int address) = 0;
    virtual void closePanel(int address, int reason) = 0;
    virtual bool sessionOpen() const = 0;
    virtual QByteArray sendIbisCommand(const QByteArray& text) = 0;
    virtual int readPanelHeader(int address, int page, bool closeOnFailure) = 0;
    virtual std::array<uint8_t, 128>& panelHeader() = 0;
    virtual void sleep(int ms) = 0;
};

class ScanView {
public:
    virtual ~ScanView() = default;
    virtual void showWait(const QString& text) { (void)text; }
    virtual void closeWait() {}
    virtual void busy(bool on) { (void)on; }
    virtual void drawCell(int address, bool selecting) { (void)address; (void)selecting; }
};

// Parts of a version answer to "aV<address>".
struct VersionParts {
    QString version;   // characters 3 .. before "HW"
    QString hwId;      // 6 characters from "HW"
    QString flash;     // 32 characters from "FLASH" (from the start when there is none)
};
VersionParts ParseVersionAnswer(const QString& answer);

struct PanelModel {
    uint8_t kind = 0;
    QString typ;   // empty: no rule gave a model
};
// Model and kind of a panel from what its identification read; `startKind` is 2, or 4 after a 9600 baud start.
PanelModel IdentifyPanel(uint8_t startKind, uint8_t typeByte, int panelDigit, const QString& hwId,
                         const QString& flash, const QString& answer);
// PANEL digit of a program identification (16 bytes); -1 when it does not begin "PANEL".
int PanelDigit(const std::vector<uint8_t>& ident);
// Local device model from its 3-byte memory answer.
QString LocalDeviceModel(const std::vector<uint8_t>& answer);
// Announcer program variant ("1" or "2") from its 12-byte identification.
QString AnnouncerVersion(const std::vector<uint8_t>& answer);

// Rows after the scan (pure table rules).
void CleanUpRows(DeviceTables& t);                    // step F: duplicate KZ 100 / KZ 230, unknown local rows
void SwitchRowsByPresence(LoaderState& s);
void ShowScanResult(LoaderState& s);
// Rows sorted by address, rows without address last; the devices' row numbers follow their rows.
void SortRowsByAddress(DeviceTables& t);
// ZEB model name of an address from the device list ("" when none).
QString ZebTypeOfAddress(const LoaderState& s, int address);

class Scanner {
public:
    Scanner(LoaderState& state, ScanLink& link, ScanView& view, kezo::Asker& asker)
        : m_s(state), m_link(link), m_view(view), m_asker(asker) {}

    void InitLink();
    // Returns with PortActive telling whether the port worked.
    void SearchDevices();
    void RunScan();
    // False when the scan was broken off (communication failure).
    bool ScanDevices();

private:
    bool identifyPanel(int i, int row);
    bool reopen(int timeoutMs);
    void refreshAddressCombos();

    LoaderState& m_s;
    ScanLink& m_link;
    ScanView& m_view;
    kezo::Asker& m_asker;
};

} // namespace kzloader
