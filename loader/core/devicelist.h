#pragma once
// The device list "Zarizeni_cz.txt" (Windows-1250, CR LF, one device type a line) and the editing rules of
// its grid. The list is kept in the user's data folder; a copy beside the program is read when the user has
// none yet.
#include "loader/core/loaderstate.h" // kzloader::DeviceListEntry

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace kezo::loader {

using kzloader::DeviceListEntry;

inline const char* kDeviceListFile = "Zarizeni_cz.txt";

// Normal edition: "type|specification"; ZEB edition: "address|type|specification".
std::vector<DeviceListEntry> parseDeviceList(std::string_view cp1250, bool zeb);
std::string formatDeviceList(const std::vector<DeviceListEntry>& entries, bool zeb);

// The user's copy (application data folder) and the program folder's copy.
QString deviceListUserPath();
QString deviceListProgramPath();

// Reads the user's copy, else the program folder's. No copy at all is an empty list (one empty row). False with
// the system's message when the copy cannot be read; `out` then holds one empty row.
bool loadDeviceList(const QString& userPath, const QString& programPath, bool zeb,
                    std::vector<DeviceListEntry>& out, std::string& error);
// Writes the whole list through a temporary file; the folder is made when missing.
bool saveDeviceList(const QString& path, const std::vector<DeviceListEntry>& entries, bool zeb, std::string& error);

// The grid's rows (the header row aside) and the rules of its editor.
class DeviceListEditor {
public:
    explicit DeviceListEditor(std::vector<DeviceListEntry> rows = {});
    const std::vector<DeviceListEntry>& rows() const { return m_rows; }
    std::vector<DeviceListEntry>& rows() { return m_rows; }
    bool changed() const { return m_changed; }
    void setChanged(bool c) { m_changed = c; }

    // Appends a row unless the last one is empty, and returns the index of the (last) row to fill.
    int add();
    // Empties the row and moves the ones below up; the last remaining row is only emptied.
    void remove(int index);
    void setChangedOn() { m_changed = true; }

private:
    std::vector<DeviceListEntry> m_rows;
    bool m_changed = false;
};

// The typed-IBIS dialog's text: "[LF]"/"[lf]" become LF, "#$hh" the byte hh (a byte of 128 and more as 0x0E and
// its low seven bits). A "#$" without two hexadecimal digits stops the conversion (`badFormat`), the rest stays.
struct TypedIbis {
    std::string text;
    bool badFormat = false;
};
TypedIbis convertTypedIbis(std::string_view typed);

} // namespace kezo::loader
