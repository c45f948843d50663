#pragma once
// gKEZO1's print job: the records of one kind whose numbers lie in the print range, each text line rendered by
// the emulator's print variant, strip after strip for a running text, ready for the page layout.
#include "common/core/printlayout.h"
#include "inner/core/editorkind.h"

#include <string>
#include <string_view>
#include <vector>

namespace kezo::inner {

class Emulator;

// "[" + the kind's word + "]  " + the panel database's file name.
std::string printHeading(const EditorKind& kind, std::string_view fileName);
// The last number of an empty "do": 10000 where "XXXX" is a key, otherwise the kind's largest number.
int printDefaultLast(const EditorKind& kind, const PanelDatabase& db);
// The dialog's kind names of gKEZO1's print ranges (1, 2, 3 and 5).
std::vector<std::pair<int, std::string>> printKindNames();

// Renders the records of the kind's list in list order whose number ("XXXX" counting 10000) lies in the range.
std::vector<PrintRecord> printRecords(Emulator& emulator, const EditorKind& kind, std::string_view from,
                                      std::string_view to);

// The whole layout of a page size for those records.
PrintLayout printLayoutOf(const std::vector<PrintRecord>& records, const EditorKind& kind, const PanelDatabase& db,
                          std::string_view fileName, bool economy, int pageWidth, int pageHeight);

} // namespace kezo::inner
