/*
 * Turns the records of one kind into rendered strips and then into a page layout. printRecords
 * builds a set of callbacks for the shared printRecordsOf, which asks them for a record's number,
 * label, text line count and rendered lines. The rendering goes through the emulator into one
 * reused dot buffer, and stripOf copies each result out before the next call overwrites it.
 * printLayoutOf then places the finished records on pages of the given size.
 */
#include "inner/core/printjob.h"

#include "inner/core/emulator.h"
#include "common/core/itemlist.h"
#include "inner/core/strings.h"

#include <algorithm>
#include <memory>

namespace kezo::inner {

namespace {

int headingText(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return 140;
    case ItemKind::Destinations: return 141;
    case ItemKind::Stops: return 149;
    case ItemKind::Mim: return 157;
    }
    // Reached by a value outside the four cases, which gets the same heading as the stops.
    return 149;
}

// A running text never needs more strips than this; a damaged record cannot loop for ever.
constexpr int kMaxStrips = 1000;

// Flattens the buffer row after row, so a dot stands at row * kPrintColumns + column.
PrintStrip stripOf(const PrintBuffer& buffer, int endColumn)
{
    PrintStrip s;
    s.rows = kPrintRows;
    s.columns = kPrintColumns;
    s.lastColumn = endColumn;
    s.dots.reserve(size_t(kPrintRows) * kPrintColumns);
    for (const auto& row : buffer)
        s.dots.insert(s.dots.end(), row.begin(), row.end());
    return s;
}

} // namespace

std::string printHeading(const EditorKind& kind, std::string_view fileName)
{
    return kezo::printHeading(resText(headingText(kind.kind)), fileName);
}

int printDefaultLast(const EditorKind& kind, const PanelDatabase& db)
{
    return kind.unnumbered ? 10000 : kind.maxNumber(db);
}

std::vector<std::pair<int, std::string>> printKindNames()
{
    return {{1, resText(140)}, {2, resText(141)}, {3, resText(149)}, {5, resText(157)}};
}

std::vector<PrintRecord> printRecords(Emulator& emulator, const EditorKind& kind, std::string_view from,
                                      std::string_view to)
{
    PanelDatabase& db = emulator.panel();
    const PrintRange range = printRange(from, to, printDefaultLast(kind, db));
    // Keeps the index in 0..3; a kind value above 3 uses window 3.
    const int window = std::clamp(int(kind.kind), 0, 3);
    auto buffer = std::make_unique<PrintBuffer>();
    // The callbacks refer to locals of this function, so print must not outlive the call.
    PrintKind print;
    print.number = [](std::string_view key) { return keyNumber(key); };
    print.label = [&](std::string_view key) { return kind.numberTextOfKey(std::string(key), db); };
    // Text lines are split by line feeds: "A\nB" gives 2, and empty data still gives 1.
    print.pictures = [](std::string_view data) { return 1 + int(std::count(data.begin(), data.end(), '\n')); };
    print.render = [&](const std::string& data, int line) {
        bool continued = false, running = false;
        int endColumn = -1;
        switch (kind.kind) {
        case ItemKind::Lines: emulator.RenderLineForPrint(data, line, *buffer, continued, running, endColumn); break;
        case ItemKind::Destinations:
            emulator.RenderDestinationForPrint(data, line, *buffer, continued, running, endColumn);
            break;
        case ItemKind::Stops: emulator.RenderStopForPrint(data, line, *buffer, continued, running, endColumn); break;
        case ItemKind::Mim: emulator.RenderMimForPrint(data, line, *buffer, continued, running, endColumn); break;
        }
        // The running flag is taken from the first rendering; later strips do not change it. The
        // first strip is kept even for a text that does not run.
        PrintTextLine text{running, {stripOf(*buffer, endColumn)}};
        if (running)
            for (int i = 0; continued && i < kMaxStrips; ++i) {
                // Each call refills the buffer and updates continued, which ends the loop after
                // the last strip; with the limit a line has at most 1001 strips.
                emulator.RenderItemForPrint(db.PrintWindows[size_t(window)], *buffer, continued, running, endColumn);
                text.strips.push_back(stripOf(*buffer, endColumn));
            }
        return text;
    };
    return printRecordsOf(db.list(kind.kind), range, print);
}

PrintLayout printLayoutOf(const std::vector<PrintRecord>& records, const EditorKind& kind, const PanelDatabase& db,
                          std::string_view fileName, bool economy, int pageWidth, int pageHeight)
{
    return layoutRecords(records, {pageWidth, pageHeight, printHeading(kind, fileName), int(db.PanelLength),
                                   int(db.PanelHeight), economy});
}

} // namespace kezo::inner
