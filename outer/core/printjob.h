#pragma once
// gKEZO0's print job: the records of one kind whose numbers lie in the print range, one picture of the panel's lit
// dots per part of a text (one per LF, at least one), ready for the shared page layout.
#include "common/core/printlayout.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kezo::outer {

class PanelDatabase;
class Preview;

// The print dialog's kind of a list: 1 lines, 2 destinations, 3 stops.
int printDialogKind(ItemKind kind);
// The dialog's range captions of those kinds.
std::vector<std::pair<int, std::string>> printKindNames();
// The last number of an empty "do": lines 999, stops 9999, destinations the unnumbered one's (1000 or 10000).
int printDefaultLast(ItemKind kind, bool fourDigitDestinations);
// The number a key is printed under ("XXXX" of the destinations counts as 1000 or 10000; -1: left out).
int printNumber(ItemKind kind, std::string_view key, bool fourDigitDestinations);
// The label beside a record's first picture: characters 2-4 of the key for lines and three-digit destinations
// ("XXX" for the unnumbered one), the whole key otherwise.
std::string printLabel(ItemKind kind, std::string_view key, bool fourDigitDestinations);
// Pictures of a text: its LF bytes, at least one.
int printPictures(std::string_view data);

// Renders the records of the kind's list whose number lies in the range, with the print renderer of `preview`.
std::vector<PrintRecord> printRecords(Preview& preview, PanelDatabase& db, ItemKind kind, std::string_view from,
                                      std::string_view to);
// The whole layout of a page size for those records.
PrintLayout printLayoutOf(const std::vector<PrintRecord>& records, ItemKind kind, const PanelDatabase& db,
                          std::string_view fileName, bool economy, int pageWidth, int pageHeight);

} // namespace kezo::outer
