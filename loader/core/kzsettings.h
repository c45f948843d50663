#pragma once
// KZLoader's settings: the COM port, the scan switch and the ten rows (group "Polozka1".."Polozka10").
// Values out of range keep their start values.
#include "loader/core/devices.h"

class QSettings;

namespace kzloader {

struct LoaderSettings {
    int ComPort = 1;            // 1-8
    bool ScanIBISAdresy = true;
};

void ReadSettings(QSettings& s, LoaderSettings& settings, DeviceTables& tables);
void WriteSettings(QSettings& s, const LoaderSettings& settings, const DeviceTables& tables);

} // namespace kzloader
