#pragma once
// What the status and stored-files windows need of the link: the header read into the loader's buffer, the name
// records stored in front of the tables, and the end of the service session.
#include "loader/core/status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kezo::loader {

class DeviceLink;

class StatusLink {
public:
    virtual ~StatusLink() = default;
    // 0 when the header was read; failures are reported by the link.
    virtual int readPanelHeader(int address, int page, bool closeOnFailure) = 0;
    // The header last read (program identification, header bytes 0-79 and the KZ 170's bytes 80-95).
    virtual StatusHeader header() const = 0;
    // Empty after a failure, which the link reports.
    virtual std::string readStoredFileName(int address, int page, uint16_t memoryAddress) = 0;
    virtual void closePanel(int address) = 0;
    // The next header read opens a new service session.
    virtual void forgetSession() = 0;
};

class DeviceStatusLink : public StatusLink {
public:
    explicit DeviceStatusLink(DeviceLink& link) : m_link(link) {}
    int readPanelHeader(int address, int page, bool closeOnFailure) override;
    StatusHeader header() const override;
    std::string readStoredFileName(int address, int page, uint16_t memoryAddress) override;
    void closePanel(int address) override;
    void forgetSession() override;

private:
    DeviceLink& m_link;
};

struct StoredFileRow {
    std::string caption;
    std::string name; // "---" when the table has no name
};

// The rows of the stored-files window, names read in the order of the rows; empty: the window does not open.
std::vector<StoredFileRow> readStoredFiles(StatusLink& link, int address, uint8_t kind, int page);

} // namespace kezo::loader
