#pragma once
// The panel-set file (.kez): per occupied address, in address order, a 13-byte head (address, kind, firmware
// index, height, length, top and left as little-endian signed 32-bit) and the panel image's path ended by CR. No
// header, count or trailer.
#include "simulator/core/panelslots.h"

#include <string>
#include <string_view>

namespace kezo::kez {

inline constexpr size_t kSetRecordHead = 13;
inline constexpr size_t kMaxSetFileSize = 1 << 20; // 16 records of long paths stay far below

// A path goes out in Windows-1250 when every character has a byte there, else in UTF-8 (Linux names survive;
// sets made on Windows read as before). It reads back as UTF-8 when it is valid UTF-8 holding a multi-byte
// sequence, else as Windows-1250.
std::string encodeSetPath(std::string_view utf8);
std::string decodeSetPath(std::string_view bytes);

// One record. The path must hold no CR.
std::string setRecordBytes(int address, const TPanelSlot& slot, std::string_view utf8Path);

struct SetFileContent {
    SlotArray panelSlots{};        // Panel pointers all null
    bool truncated = false;   // the file ends inside a record; the complete records before it are in `panelSlots`
    int skipped = 0;          // records with a bad address, kind, firmware index or size
};
// A record with an address above 15, a kind other than 1 and 2, a firmware index above 5, height 0 or above 28
// or length 0 or above 224 is skipped; a later record for an address replaces an earlier one.
SetFileContent readSetBytes(std::string_view bytes);

// ".kez" appended unless the name ends in it (any case).
std::string withKezExtension(const std::string& path);

} // namespace kezo::kez
