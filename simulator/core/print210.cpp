/*
 * Turns panel texts into dot pictures on paper, in two ways that share
 * PanelSimulation::RenderTextForField as their source of dots. For one panel, the records in a
 * number range become strips of dots, which a PrintLayout then arranges on pages. For the whole
 * set, the slot table first gives the enabled choices and the page geometry. Then a walk over the
 * numbers emits drawing operations with one column per occupied slot. Neither way touches the
 * texts running in the live fields, because the renderer keeps a field state of its own for
 * printing.
 */
#include "simulator/core/print210.h"

#include "simulator/core/paneldatabase.h"
#include "simulator/core/simulation.h"
#include "simulator/core/strings.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace kezo::kez {

namespace {

// Panel rows and columns as the dot buffer can hold them.
int rowsOf(int height) { return std::clamp(height, 0, kDotRows - 1); }
// With both sizes clamped, loops over rows and columns stay inside the DotBuffer. A negative size
// becomes 0 and gives an empty picture.
int columnsOf(int length) { return std::clamp(length, 0, kDotColumns); }

// Panel row r from the top of a panel `height` rows high, as a buffer row.
int bufferRow(int height, int r) { return kDotRows - 1 - height + 1 + r; }

// A kind outside 1 to 3 takes the nearest title: 0 reads text 131 and 9 reads text 133.
std::string titleOf(int kind) { return resText(130 + std::clamp(kind, 1, 3)); }

} // namespace

int CountPages(std::string_view text)
{
    // The count fits the page numbers in PanelSimulation::interpret, where the text before the
    // first LF is page 0 and the n-th LF opens page n. "A", LF, "B", LF, "C" gives 2 pictures, B
    // and C, while A is no picture of its own. A text without LF still prints once, as page 1.
    return std::max<int>(1, int(std::count(text.begin(), text.end(), '\n')));
}

int printKind(ItemKind kind)
{
    // The result is used both as the dialog's number in titleOf and as the field kind given to the
    // renderer, so the Field constants and the dialog's numbering must stay the same.
    switch (kind) {
    case ItemKind::Lines: return FieldLine;
    case ItemKind::Destinations: return FieldDestination;
    default: return FieldStop;
    }
}

std::vector<std::pair<int, std::string>> printKindNames()
{
    // The third text number does not follow on from the first two, so it can't be computed from
    // the kind. The first member of each pair must match printKind.
    return {{1, resText(140)}, {2, resText(141)}, {3, resText(149)}};
}

// --- one panel ---

int keyDigits(ItemKind kind, const PanelDatabase& db)
{
    switch (kind) {
    case ItemKind::Lines: return 3;
    case ItemKind::Destinations: return db.fourDigitDestinations() ? 4 : 3;
    default: return 4;
    }
}

std::string panelPrintHeading(ItemKind kind, std::string_view imageName)
{
    return titleOf(printKind(kind)) + "  " + std::string(imageName);
}

std::vector<PrintRecord> panelPrintRecords(PanelSimulation& sim, ItemKind kind, std::string_view from,
                                           std::string_view to, int digits)
{
    const PanelDatabase& db = sim.database();
    // Any count other than 3 or 4, including the default 0, falls back to the panel's own digits.
    if (digits != 3 && digits != 4)
        digits = keyDigits(kind, db);
    // Unnumbered keys count as one past the highest number, 1000 after 999, so they sort to the
    // end of a range and are included when the upper bound is left empty.
    const int unnumbered = digits == 3 ? 1000 : kUnnumbered;
    const PrintRange range = printRange(from, to, unnumbered);
    const int height = rowsOf(db.Config.PanelHeight);
    const int length = columnsOf(db.Config.PanelLength);
    auto buffer = std::make_unique<DotBuffer>(kDotColumns);
    std::vector<PrintRecord> records;
    for (const std::string& entry : db.list(kind).entries()) {
        const std::string_view key = entryKey(entry);
        int number = keyNumber(key);
        if (number == kUnnumbered)
            number = unnumbered;
        if (number < 0 || !range.contains(number))
            continue;
        const std::string code(entryData(entry));
        // Three-digit numbers are labelled with the key's last three characters ("XXXX" as "XXX").
        PrintRecord record{std::string(digits == 3 ? key.substr(1) : key), {}};
        const int pictures = CountPages(code);
        for (int page = 1; page <= pictures; ++page) {
            // The buffer is blanked by RenderText on every call, so one buffer serves all records
            // and pages.
            sim.RenderTextForField(code, printKind(kind), *buffer, page);
            PrintStrip strip;
            strip.rows = height;
            strip.columns = length;
            // This is an inclusive index: a length of 112 gives 111, and a length of 0 gives -1
            // with no dots.
            strip.lastColumn = length - 1;
            strip.dots.reserve(size_t(height * length));
            // Dots go in row by row from the top, 1 for lit and 0 for anything else. Buffer rows
            // kDotRows - height to kDotRows - 1 are read, as the panel sits at the high end of the
            // buffer.
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < length; ++c)
                    strip.dots.push_back(buffer->at(bufferRow(height, r), c) == render::DotLit ? 1 : 0);
            record.lines.push_back({false, {std::move(strip)}});
        }
        records.push_back(std::move(record));
    }
    return records;
}

PrintLayout panelPrintLayout(const std::vector<PrintRecord>& records, ItemKind kind, const PanelDatabase& db,
                             bool economy, int pageWidth, int pageHeight)
{
    // The sizes are clamped just as in panelPrintRecords, so they match the strips. Pass the kind
    // and database the records were made from.
    PrintLayout layout({pageWidth, pageHeight, panelPrintHeading(kind, db.FileName),
                        columnsOf(db.Config.PanelLength), rowsOf(db.Config.PanelHeight), economy});
    for (const PrintRecord& r : records)
        layout.addRecord(r);
    return layout;
}

// --- all panels ---

SetPrintMenu setPrintMenu(const SlotArray& slotTable, const SetPanels& panels)
{
    SetPrintMenu m;
    for (int n = 0; n < kSlotCount; ++n) {
        PanelSimulation* panel = panels[size_t(n)];
        // A slot counts when it holds a panel and also has a simulation; other kinds of slot offer
        // nothing to print.
        if (slotTable[size_t(n)].Kind != SlotPanel || !panel)
            continue;
        const PanelDatabase& db = panel->database();
        const TIbisCommandSet& c = db.Config.IbisCommands;
        // An item needs both a non-empty list and a command that can select from it. One such
        // panel is enough to enable it, and the last such panel in slot order sets the digit
        // count.
        if (!db.LINKY.empty() && c.any({OuterCommand::l, OuterCommand::lA, OuterCommand::aL})) {
            m.lines = true;
            m.lineDigits = c.any({OuterCommand::lA, OuterCommand::aL}) ? 4 : 3;
        }
        if (!db.CILE.empty() && c.any({OuterCommand::z, OuterCommand::zC})) {
            m.destinations = true;
            m.destinationDigits = c.on(OuterCommand::zC) ? 4 : 3;
        }
        if (!db.ZASTAVKY.empty() && c.on(OuterCommand::zD))
            m.stops = true;
    }
    return m;
}

SetPageUnits setPageUnits(const SlotArray& slotTable, int pageWidth, int pageHeight)
{
    SetPageUnits p;
    const bool portrait = pageWidth < pageHeight;
    // The unit follows the short and long side whatever the orientation. 4200 by 6000 gives u = 10
    // and a bottom line at 5880; 6000 by 4200 also gives u = 10 but a bottom line at 3930. A
    // square page counts as landscape.
    const int ux = (portrait ? pageWidth : pageHeight) / 420;
    const int uy = (portrait ? pageHeight : pageWidth) / 600;
    p.u = std::max(1, std::min(ux, uy)); // a tiny page still prints
    p.bottom = pageHeight - (portrait ? 12 : 27) * p.u;
    int total = 0;
    for (const TPanelSlot& s : slotTable)
        if (s.Kind != SlotFree)
            total += s.PanelLength + 8;
    // The gap of 8 dots stands between columns, so the one after the last column is taken off. Two
    // panels 112 long make 120 + 120 - 8 = 232 dots, and on a page 4200 wide with u = 10 a dot is
    // 3600 / 232 = 15 pixels.
    if (total > 0)
        total -= 8;
    // A set whose panels have no columns at all has no width to divide by.
    p.dot = total > 0 ? (pageWidth - 60 * p.u) / total : 0;
    if (p.dot <= 0)
        p.dot = 2;
    return p;
}

std::vector<PrintOp> setPrintOps(const SlotArray& slotTable, const SetPanels& panels, const SetPrintRequest& request,
                                 int pageWidth, int pageHeight, int* pages)
{
    const SetPageUnits units = setPageUnits(slotTable, pageWidth, pageHeight);
    const int u = units.u, g = units.dot, bottom = units.bottom;
    const ItemKind kind = request.kind == 1   ? ItemKind::Lines
                          : request.kind == 2 ? ItemKind::Destinations
                                              : ItemKind::Stops;
    const int fieldKind = printKind(kind);
    const PrintRange range = printRange(request.from, request.to, request.digits == 3 ? 1000 : kUnnumbered);
    const std::string title = titleOf(request.kind) + "  " + request.setFileName;
    const std::string rowLabel = resText(210) + " ";

    std::vector<int> used; // the slotTable that are not free, in address order
    for (int n = 0; n < kSlotCount; ++n)
        if (slotTable[size_t(n)].Kind != SlotFree)
            used.push_back(n);
    // Headings and pictures both walk `used` and step by this width, which keeps each heading
    // above its own column.
    auto width = [&](int n) { return (slotTable[size_t(n)].PanelLength + 8) * g; };
    auto slotLabel = [](int n) { return std::string("[") + addressChar(n) + "]"; };

    std::vector<PrintOp> ops;
    int page = 1;
    // Draws the title, both rules and the page number. It reads `page` when called, so the counter
    // must be raised before the call.
    auto head = [&](int titleX, int lineEnd) {
        ops.push_back({PrintOp::Text, titleX, 15 * u, 0, 0, false, title});
        ops.push_back({PrintOp::Line, 30 * u, 27 * u, lineEnd, 27 * u, false, {}});
        ops.push_back({PrintOp::Line, 30 * u, bottom, lineEnd, bottom, false, {}});
        ops.push_back({PrintOp::Text, 230 * u, bottom + 2 * u, 0, 0, false, std::to_string(page)});
    };
    auto columnHeads = [&](int y) {
        int x = 40 * u;
        for (int n : used) {
            ops.push_back({PrintOp::Text, x, y, 0, 0, false, slotLabel(n)});
            x += width(n);
        }
    };

    head(30 * u, 450 * u);
    int y = 32 * u;
    // The first page lists the slots with their files above the columns. With three slots, y goes
    // from 32u to 77u for the rule, 84u for the headings and 99u for the first number.
    for (int n : used) {
        ops.push_back({PrintOp::Text, 30 * u, y, 0, 0, false, slotLabel(n) + " : " + slotTable[size_t(n)].FileName});
        y += 15 * u;
    }
    ops.push_back({PrintOp::Line, 30 * u, y, 450 * u, y, false, {}});
    y += 7 * u;
    columnHeads(y);
    y += 15 * u;

    auto buffer = std::make_unique<DotBuffer>(kDotColumns);
    std::vector<std::string> texts(used.size());
    int blockHeight = 0; // grows over the whole print, never reset
    // The loop walks numbers, not list entries, so a number that no panel knows still prints its
    // label and takes up a block.
    for (int i = range.first; i <= range.last; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%4.4d", i);
        // The number just past the last one stands for the unnumbered entry. Any other number that
        // doesn't format to kKeyLength characters fails the length test below and finds no text.
        std::string key = (request.digits == 4 && i == 10000) || (request.digits == 3 && i == 1000) ? "XXXX" : number;
        for (size_t k = 0; k < used.size(); ++k) {
            texts[k].clear();
            const int n = used[k];
            PanelSimulation* panel = panels[size_t(n)];
            int index = -1;
            if (slotTable[size_t(n)].Kind == SlotPanel && panel && key.size() == kKeyLength &&
                panel->database().list(kind).FindItem(key, index))
                texts[k] = panel->database().list(kind).data(index);
            const int h = slotTable[size_t(n)].PanelHeight;
            // The raw panel height is used here and again when the pictures are stacked, so both
            // agree. Height 16 with 2 pages and g = 15 needs (16 + 8) * 2 * 15 = 720 pixels.
            blockHeight = std::max(blockHeight, (h + 8) * CountPages(texts[k]) * g);
        }
        // The cut has to wait until the look-ups are done, because the lists use four-character
        // keys: "0007" is looked up and "007" is printed.
        if (request.digits == 3)
            key.erase(0, 1);
        // The break is decided before anything of the block is drawn, so a number's label and its
        // pictures stay on the same page.
        if (bottom < y + 15 * u + blockHeight) {
            ++page;
            ops.push_back({PrintOp::NewPage, 0, 0, 0, 0, false, {}});
            head(40 * u, 446 * u);
            y = 32 * u;
            columnHeads(y);
            y += 15 * u;
        }
        ops.push_back({PrintOp::Text, 40 * u, y, 0, 0, false, rowLabel + key});
        const int t = y + 15 * u;
        int x = 40 * u;
        for (size_t k = 0; k < used.size(); ++k) {
            const TPanelSlot& s = slotTable[size_t(used[k])];
            const std::string& text = texts[k];
            if (!text.empty()) {
                const int h = rowsOf(s.PanelHeight), len = columnsOf(s.PanelLength);
                int top = t;
                for (int p = 1; p <= CountPages(text); ++p) {
                    top += 8 * g;
                    ops.push_back({PrintOp::Frame, x - 2, top - 2, x + s.PanelLength * g + 2,
                                   top + s.PanelHeight * g + 2, false, {}});
                    // The panel pointer can't be null here, because a text was stored only after
                    // the look-up above had found a panel.
                    panels[size_t(used[k])]->RenderTextForField(text, fieldKind, *buffer, p);
                    // A lit dot becomes a square with sides of g pixels. The flag is set when
                    // economy is off.
                    for (int r = 0; r < h; ++r)
                        for (int c = 0; c < len; ++c)
                            if (buffer->at(bufferRow(h, r), c) == render::DotLit)
                                ops.push_back({PrintOp::Dot, x + c * g, top + r * g, x + (c + 1) * g,
                                               top + (r + 1) * g, !request.economy, {}});
                    top += s.PanelHeight * g;
                }
            }
            // An empty column still moves x on, so the panels to its right stay under their
            // headings.
            x += width(used[k]);
        }
        y = t + blockHeight + 5 * u;
    }
    if (pages)
        *pages = page;
    return ops;
}

} // namespace kezo::kez
