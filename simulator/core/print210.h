#pragma once
// KEZ's printouts without a window: the texts of one panel (the text editor's print, on the panel programs' common
// page layout) and the texts of all panels of the set side by side (the frame's print, a page of its own over the
// same drawing operations). Every picture is a page of a text as the panel's print renderer draws it.
#include "common/core/itemlist.h"
#include "common/core/printlayout.h"
#include "simulator/core/panelslots.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::kez {

class PanelDatabase;
class PanelSimulation;

// The number of LF bytes in a text, at least 1: the pictures a text prints as.
int CountPages(std::string_view text);

// The print dialog's kind (1 lines, 2 destinations, 3 stops), also the renderer's field kind.
int printKind(ItemKind kind);
// The dialog's range captions of KEZ's kinds.
std::vector<std::pair<int, std::string>> printKindNames();

// --- one panel ---

// The digits a kind's numbers are shown with: lines 3, destinations 3 or 4 by the panel's number mode, stops 4.
int keyDigits(ItemKind kind, const PanelDatabase& db);
// "[linky]", "[cíle]" or "[zastávky]" + "  " + the image's name.
std::string panelPrintHeading(ItemKind kind, std::string_view imageName);
// The records of the kind's list, in list order, whose number ("XXXX" counting 1000 or 10000 by the digits) lies
// in the range; empty "do" is 1000 or 10000. Picture i of a record is page i of its code. `digits` 0 takes
// keyDigits; the text editor passes its number box's length.
std::vector<PrintRecord> panelPrintRecords(PanelSimulation& sim, ItemKind kind, std::string_view from,
                                           std::string_view to, int digits = 0);
PrintLayout panelPrintLayout(const std::vector<PrintRecord>& records, ItemKind kind, const PanelDatabase& db,
                             bool economy, int pageWidth, int pageHeight);

// --- all panels ---

// Each slot's panel (its database and renderer) where the slot has a window; null elsewhere.
using SetPanels = std::array<PanelSimulation*, kSlotCount>;

// MenuTiskClick: which of the three items are enabled and their digit counts (the items' Tag).
struct SetPrintMenu {
    bool lines = false, destinations = false, stops = false;
    int lineDigits = 3, destinationDigits = 3, stopDigits = 4;
};
SetPrintMenu setPrintMenu(const SlotArray& slotTable, const SetPanels& panels);

struct SetPrintRequest {
    int kind = 1;   // 1 lines, 2 destinations, 3 stops
    int digits = 4; // 3 or 4
    std::string from, to; // the dialog's boxes, both empty for "vše"
    bool economy = true;
    std::string setFileName; // the panel-set file the title names
};

// The page geometry of the all-panels print for a printable area in device pixels.
struct SetPageUnits {
    int u = 1;      // unit: the short side counts 420, the long side 600
    int bottom = 0; // height of the bottom line
    int dot = 2;    // dot size g
};
SetPageUnits setPageUnits(const SlotArray& slotTable, int pageWidth, int pageHeight);

// The drawing operations of the whole print; `pages` gets the page count.
std::vector<PrintOp> setPrintOps(const SlotArray& slotTable, const SetPanels& panels, const SetPrintRequest& request,
                                 int pageWidth, int pageHeight, int* pages = nullptr);

} // namespace kezo::kez
