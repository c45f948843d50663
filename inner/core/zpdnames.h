#pragma once
// gKEZO1's side of the names import from ZPF/ZPD data sets (common/core/zpdnames.h): the names go through the
// item importer of the kind, decoded through the panel's device code table.
#include "common/core/zpdfile.h"
#include "common/core/zpdnames.h"
#include "inner/core/itemfiles.h"

#include <string>
#include <string_view>

namespace kezo::inner {

constexpr uint32_t kZpfMagic = zpd::kZpfMagic;
constexpr size_t kZpfConfigSize = zpd::kConfigSize;
constexpr size_t kZpdHeaderSize = zpd::kZpdHeaderSize;
constexpr int kNameLength = kDataSetNameLength;

// The reader's profile for gKEZO1: names through the .tbk table, the kind's number limit, gKEZO1's texts.
DataSetNamesProfile dataSetNamesProfile(ItemImporter& importer);

// ImportDatabaseExport: reads the names section of `kind` into the importer's list (emptied first unless
// `append`). ZPF when the extension is ".zpf" (any case), else ZPD. False when the file is unreadable or not a
// data set (the list is then untouched) or reading ended with an error (what was stored stays).
bool ImportDatabaseExport(const std::string& path, DataSetNames kind, bool append, ItemImporter& importer);
bool importDataSetBytes(std::string_view bytes, bool zpf, DataSetNames kind, bool append, ItemImporter& importer);

} // namespace kezo::inner
