#pragma once
// Stop and destination names from the data sets the database program writes for the on-board computer (ZPF with
// its configuration part, ZPD with its header): only the header and one names section are read.
#include "inner/core/itemfiles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kezo::inner {

constexpr uint32_t kZpfMagic = 0x10027654;
constexpr size_t kZpfConfigSize = 4096;
constexpr size_t kZpdHeaderSize = 128;
constexpr int kNameLength = 12;
// A data set the loader can put into a vehicle has 24-bit addresses; a larger file is refused with message 455.
constexpr size_t kDataSetFileLimit = size_t(1) << 24;

// Which names section: 1 stops, 2 destinations.
enum class DataSetNames { Stops = 1, Destinations = 2 };

// The check word of the first 256 bytes of a ZPF configuration part.
bool CheckExportHeaderSum(std::string_view first256);

// ImportDatabaseExport: reads the names section of `kind` into the importer's list (emptied first unless
// `append`). ZPF when the extension is ".zpf" (any case), else ZPD. False when the file is unreadable or not a
// data set (the list is then untouched) or reading ended with an error (what was stored stays).
bool ImportDatabaseExport(const std::string& path, DataSetNames kind, bool append, ItemImporter& importer);
bool importDataSetBytes(std::string_view bytes, bool zpf, DataSetNames kind, bool append, ItemImporter& importer);

} // namespace kezo::inner
