#pragma once
// The command layer: how one command reaches one device (a telegram on the plain IBIS bus, a service frame to
// a panel in its service session, or a frame to the local device that relays it), the link state, the local
// device's identification, typed IBIS commands and the panel sessions.
#include "loader/core/comlink.h"
#include "loader/core/devices.h" // kzloader::DeviceTables
#include "loader/core/framing.h"
#include "loader/core/linkui.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kezo::loader {

// Frame kinds (byte 0 of the transmit buffer).
namespace frame {
constexpr uint8_t Local = 0x10;      // a command for the relaying local device itself
constexpr uint8_t Relay = 0x11;      // relay to the bus, no answer expected
constexpr uint8_t RelayAnswer = 0x12;
constexpr uint8_t Announcer = 0x13;  // a typed IBIS command for the voice announcer
} // namespace frame

// How a command in the transmit buffer is laid out; on the plain bus the kind byte and this shape's own
// framing byte are dropped.
enum class Shape {
    Service, // kind, n, n command bytes: on the bus the frame of the n bytes
    Text,    // kind, text, CR: on the bus the telegram of the text
    Own,     // a command of the local device itself (travels unchanged through a local device)
};

// Link states.
namespace link {
constexpr uint8_t Bus = 0;
constexpr uint8_t Relay = 1;
constexpr uint8_t Announcer = 2;
} // namespace link

// printf-like "%s" filling (each "%s" takes the next argument; the arguments are inserted literally).
std::string fillS(std::string_view tmpl, std::initializer_list<std::string_view> args);

class DeviceLink {
public:
    DeviceLink(ComLink& com, kzloader::DeviceTables& tables, Prompts& prompts, Progress& progress, Sleeper& sleeper);

    ComLink& com() { return m_com; }
    kzloader::DeviceTables& tables() { return m_tables; }
    kzloader::TZarizeni& device(int a);
    Prompts& prompts() { return m_prompts; }
    Progress& progress() { return m_progress; }
    Sleeper& sleeper() { return m_sleeper; }

    uint8_t linkState() const { return m_com.linkState; }
    void setLinkState(uint8_t s) { m_com.linkState = s; }

    // Link state and buffers shared by all operations.
    uint32_t CurrentBaud = 115200;
    int ComPort = 1;
    bool zebEdition = false; // the application title begins with "ZEB"
    std::array<uint8_t, 256> TxBuffer{};
    std::array<uint8_t, 256> RxBuffer{};
    std::array<uint8_t, 128> PanelHeader{};
    // Header bytes 80-95, read for the KZ 170 only: its last table pointers lie there.
    std::array<uint8_t, 16> PanelHeaderKz170{};
    bool SessionOpen = false;
    bool UploadActive = false;
    bool SelectingAddress = false;
    bool IbisDialogOpen = false;

    // Model name shown for the device at address a (`TypOEM` in the ZEB edition).
    std::string modelName(int a) const;
    static std::string addressText(int a) { return hexNoLeadingZeros(unsigned(a)); }

    // Port. A port that does not open is reported with its number and device path.
    uint8_t reopenPort(int32_t baud, int timeoutMs);
    uint8_t reopenPortWait(int32_t baud, int timeoutMs);
    // Between these two calls (they nest) a port that does not open is reported once: a command that reopens
    // the port several times gives one message, not one for every attempt.
    void beginCommand();
    void endCommand();
    void closePort() { m_com.closePort(); }

    // Puts the bytes into the transmit buffer and returns their count.
    int setTx(std::initializer_list<uint8_t> bytes);
    uint8_t sendCommand(int length, Shape shape);
    uint8_t sendCommand(std::initializer_list<uint8_t> bytes, Shape shape) { return sendCommand(setTx(bytes), shape); }
    // `size` in: capacity; out: the number of bytes received (0 after a failed telegram).
    uint8_t receiveAnswer(uint8_t* buffer, int& size);
    uint8_t sendRawFrame(int length, Shape shape);

    void identifyLocalDevice();
    bool selectIbisAddress(int a);
    // `text` in Windows-1250; the answer's bytes (escaped characters with bit 7 set). A command that does not
    // fit the buffer is refused with a message and nothing is sent.
    std::string sendIbisCommand(std::string_view text);

    uint8_t openPanel(int a);
    void closePanel(int a, int reason, std::string_view text = {});
    uint8_t testPanel(int a);
    uint8_t readPanelHeader(int a, int page, bool closeFlag);
    // UTF-8 name; empty after a failure (which shows its message). On the flash page the name lies in the same
    // flash area as the header that `readPanelHeader` reads.
    std::string readStoredFileName(int a, int page, uint16_t address);
    void showPanelProgress(int a);
    uint8_t readDeviceMemory(uint8_t* destination, uint32_t address, int count);

private:
    std::vector<uint8_t> busForm(int length, Shape shape, bool raw) const;
    uint8_t readHeaderBlocks(int a, int page, int failReason, int shortReason);
    // The message box of a reason of `closePanel`.
    void reportFailure(int a, int reason, std::string_view text = {});
    void reportOpen(uint8_t rc);

    ComLink& m_com;
    kzloader::DeviceTables& m_tables;
    Prompts& m_prompts;
    Progress& m_progress;
    Sleeper& m_sleeper;
    int m_commandDepth = 0;
    bool m_portReported = false;
};

} // namespace kezo::loader
