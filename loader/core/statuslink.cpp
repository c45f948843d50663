/*
 * Passes status and stored-file requests on to the device link and turns a table header into the
 * rows of the stored-files window. The header has to be read before its copy or the rows mean
 * anything.
 */
#include "loader/core/statuslink.h"

#include "loader/core/devicelink.h"

#include <algorithm>

namespace kezo::loader {

int DeviceStatusLink::readPanelHeader(int address, int page, bool closeOnFailure)
{
    return m_link.readPanelHeader(address, page, closeOnFailure);
}

StatusHeader DeviceStatusLink::header() const
{
    StatusHeader h{};
    std::copy(m_link.PanelHeader.begin(), m_link.PanelHeader.end(), h.begin());
    // The second block goes right behind the first, so StatusHeader must have room for both arrays
    // together.
    std::copy(m_link.PanelHeaderKz170.begin(), m_link.PanelHeaderKz170.end(), h.begin() + m_link.PanelHeader.size());
    return h;
}

std::string DeviceStatusLink::readStoredFileName(int address, int page, uint16_t memoryAddress)
{
    return m_link.readStoredFileName(address, page, memoryAddress);
}

void DeviceStatusLink::closePanel(int address)
{
    m_link.closePanel(address, 0);
}

void DeviceStatusLink::forgetSession()
{
    // Clears the flag alone; nothing is sent to the device here.
    m_link.SessionOpen = false;
}

std::vector<StoredFileRow> readStoredFiles(StatusLink& link, int address, uint8_t kind, int page)
{
    // One copy serves the whole loop, so the rows are worked out from the same header bytes.
    const StatusHeader h = link.header();
    std::vector<StoredFileRow> rows;
    for (const StoredFileSlot& slot : storedFileSlots(kind, h)) {
        StoredFileRow row{slot.caption, "---"};
        const int at = tableFileName(kind, page, h, slot.position);
        // A negative position means the table has no name: "---" stays and nothing is read. An
        // empty name, as after a failed read, keeps "---" too, and the loop goes on.
        if (at >= 0) {
            const std::string name = link.readStoredFileName(address, page, uint16_t(at));
            if (!name.empty())
                row.name = name;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace kezo::loader
