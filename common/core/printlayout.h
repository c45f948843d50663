#pragma once
// Page layout of the panel programs' text printouts, without a window: the page is treated as 420 x 600 units
// (portrait), each record is printed as its key and pictures of the lit panel dots. The result is a list of
// drawing operations in device pixels that a painter replays on a printer.
#include "common/core/itemlist.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

struct PrintOp {
    enum Kind : uint8_t {
        NewPage, // a page after the first begins
        Text,    // text with its top-left corner at (x1, y1)
        Line,    // from (x1, y1) to (x2, y2)
        Frame,   // rectangle outline from (x1, y1) to (x2, y2)
        Marker,  // the running-text marker: polyline (x1, y1), (x1, y2), (x2, (y1 + y2) / 2)
        Dot,     // filled square from (x1, y1) to (x2, y2); `black` or grey
    };
    Kind kind = Text;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool black = false;
    std::string text{};
    bool operator==(const PrintOp&) const = default;
};

// One strip of dots as the print renderer left it: `rows` x `columns` values, 1 = lit.
struct PrintStrip {
    std::vector<uint8_t> dots; // row-major
    int rows = 0;
    int columns = 0;
    int lastColumn = -1; // last column the text used (running texts go past the panel)
    uint8_t at(int r, int c) const { return dots[size_t(r) * size_t(columns) + size_t(c)]; }
};

// One text line of a record: a still picture, or a running text whose first strip carries the marker and whose
// further strips continue it.
struct PrintTextLine {
    bool running = false;
    std::vector<PrintStrip> strips; // at least one
};

struct PrintRecord {
    std::string label; // the number text printed in front of the first picture
    std::vector<PrintTextLine> lines;
};

struct PrintPageSetup {
    int width = 0;  // device pixels of the printable area
    int height = 0;
    std::string heading; // e.g. "[zastávky]  C:\data\panel.hex"
    int panelLength = 0;  // dot columns of a still picture
    int panelHeight = 0;  // dot rows of every picture
    bool economy = true;  // grey dots; black otherwise
};

class PrintLayout {
public:
    explicit PrintLayout(PrintPageSetup setup);

    // The unit: min(width div 420, height div 600), at least 1 so that a small page still prints.
    int unit() const { return m_u; }
    int pageCount() const { return m_page; }
    const std::vector<PrintOp>& ops() const { return m_ops; }

    // A record that fits on a page is never split: it goes to a new page when it does not fit the rest of this
    // one. One taller than a page starts on a new page and continues strip by strip on the next.
    void addRecord(const PrintRecord& record);

private:
    void pageFrame();
    void newPage();
    int stripHeight() const;
    int bottom() const;
    void strip(const PrintStrip& s, bool running, bool first);

    PrintPageSetup m_s;
    int m_u = 1;
    int m_y = 0;
    int m_page = 0;
    std::vector<PrintOp> m_ops;
};

// The print range of the dialog: empty "od" is 0, empty "do" the kind's last number; the first six characters
// of a box count.
struct PrintRange {
    int first = 0;
    int last = 0;
    bool contains(int n) const { return n >= first && n <= last; }
};
PrintRange printRange(std::string_view from, std::string_view to, int defaultLast);

// The page head's title: "[" + the kind's word + "]  " + the panel database's file name.
std::string printHeading(std::string_view word, std::string_view fileName);

// The PDF file a print goes to: ".pdf" appended when the file's own name (after the last "/" or "\\") has no
// suffix; a dot in a folder's name or at the start of the file's name does not count.
std::string pdfFileName(std::string_view chosen);

// How a program prints the records of one kind.
struct PrintKind {
    std::function<int(std::string_view key)> number;                     // -1: the entry is left out
    std::function<std::string(std::string_view key)> label;              // printed beside the first picture
    std::function<int(std::string_view data)> pictures;                  // pictures of a record's text
    std::function<PrintTextLine(const std::string& data, int picture)> render; // picture 1..pictures
};
// The entries of `list` in list order whose number lies in `range`, rendered picture by picture.
std::vector<PrintRecord> printRecordsOf(const ItemList& list, const PrintRange& range, const PrintKind& kind);
// The layout of those records on a page.
PrintLayout layoutRecords(const std::vector<PrintRecord>& records, PrintPageSetup setup);

} // namespace kezo
