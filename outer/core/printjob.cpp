/*
 * Turns the records of one list into printable pictures and hands them to the shared page layout.
 * printRecords resolves the number range, then wraps the numbering, labelling, picture count and
 * rendering of the kind in a PrintKind for printRecordsOf. Rendering draws into one reused dot
 * buffer, from which pictureOf copies the part the panel shows. printLayoutOf works on the
 * finished records, so it needs no Preview, only the panel size from the Config.
 */
#include "outer/core/printjob.h"

#include "outer/core/paneldatabase.h"
#include "outer/core/preview.h"
#include "outer/core/strings.h"
#include "outer/core/texteditors.h"

#include <algorithm>

namespace kezo::outer {

namespace {

int headingText(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return 140;
    case ItemKind::Destinations: return 141;
    default: return 149;
    }
}

int unnumberedDestination(bool four) { return four ? 10000 : 1000; }

// The panel's picture: its last PanelHeight rows and first PanelLength columns of the print buffer.
PrintStrip pictureOf(const DotPlane& buffer, int height, int length)
{
    PrintStrip s;
    s.rows = std::clamp(height, 0, kPlaneRows);
    s.columns = std::clamp(length, 0, buffer.columns());
    s.dots.reserve(size_t(s.rows) * size_t(s.columns));
    // Dots are stored row after row, so dot (r, c) lands at index r * columns + c. The row offset
    // is what drops the top of the buffer: a panel three rows lower than the buffer starts reading
    // at buffer row 3.
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c)
            s.dots.push_back(buffer.at(kPlaneRows - s.rows + r, c) == render::DotLit ? 1 : 0);
    return s;
}

} // namespace

int printDialogKind(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return 1;
    case ItemKind::Destinations: return 2;
    default: return 3;
    }
}

std::vector<std::pair<int, std::string>> printKindNames()
{
    return {{1, resText(140)}, {2, resText(141)}, {3, resText(149)}};
}

int printDefaultLast(ItemKind kind, bool four)
{
    switch (kind) {
    case ItemKind::Lines: return 999;
    case ItemKind::Destinations: return unnumberedDestination(four);
    default: return 9999;
    }
}

int printNumber(ItemKind kind, std::string_view key, bool four)
{
    // Tested before keyNumber, because a kUnnumbered result below turns into -1 and the record
    // would be left out.
    if (kind == ItemKind::Destinations && key == kUnnumberedKey)
        return unnumberedDestination(four);
    const int n = keyNumber(key);
    return n == kUnnumbered ? -1 : n; // only the destinations have an unnumbered record
}

std::string printLabel(ItemKind kind, std::string_view key, bool four)
{
    // The size check limits the cut to four-character keys: "0012" becomes "012", while a key of
    // another length is printed whole.
    const bool three = kind == ItemKind::Lines || (kind == ItemKind::Destinations && !four);
    return std::string(three && key.size() == 4 ? key.substr(1) : key);
}

// An LF ends a picture rather than separating two: "A" and "A\n" both give 1, "A\nB\n" gives 2.
int printPictures(std::string_view data) { return std::max(1, int(std::count(data.begin(), data.end(), '\n'))); }

std::vector<PrintRecord> printRecords(Preview& preview, PanelDatabase& db, ItemKind kind, std::string_view from,
                                      std::string_view to)
{
    const bool four = db.Config.fourDigitDestinations();
    const PrintRange range = printRange(from, to, printDefaultLast(kind, four));
    DotPlane buffer(render::kMaxColumns);
    const int height = db.Config.PanelHeight, length = db.Config.PanelLength;
    PrintKind print;
    print.number = [kind, four](std::string_view key) { return printNumber(kind, key, four); };
    print.label = [kind, four](std::string_view key) { return printLabel(kind, key, four); };
    print.pictures = printPictures;
    // Captures locals by reference, so it must not be called after printRecords returns. The dots
    // are copied out at once because the next picture is drawn into the same buffer.
    print.render = [&](const std::string& data, int picture) {
        switch (kind) {
        case ItemKind::Lines: preview.RenderLineForPrint(data, picture, buffer); break;
        case ItemKind::Destinations: preview.RenderDestinationForPrint(data, picture, buffer); break;
        default: preview.RenderStopForPrint(data, picture, buffer); break;
        }
        return PrintTextLine{false, {pictureOf(buffer, height, length)}};
    };
    return printRecordsOf(itemList(db, kind), range, print);
}

PrintLayout printLayoutOf(const std::vector<PrintRecord>& records, ItemKind kind, const PanelDatabase& db,
                          std::string_view fileName, bool economy, int pageWidth, int pageHeight)
{
    return layoutRecords(records, {pageWidth, pageHeight, printHeading(resText(headingText(kind)), fileName),
                                   int(db.Config.PanelLength), int(db.Config.PanelHeight), economy});
}

} // namespace kezo::outer
