/*
 * Turns selected list entries into rendered records and these into a flat list of drawing
 * operations. Everything on the page is measured in a unit derived from the page size, and m_y
 * carries the next free height from record to record. A page's head and foot are emitted when the
 * page begins, so the operations must be replayed in order.
 */
#include "common/core/printlayout.h"

#include <algorithm>

namespace kezo {

PrintLayout::PrintLayout(PrintPageSetup setup) : m_s(std::move(setup))
{
    // The smaller quotient wins so that both directions fit: 2480 x 3508 pixels give min(5, 5) = 5
    // pixels per unit.
    m_u = std::max(1, std::min(m_s.width / 420, m_s.height / 600));
    pageFrame();
}

void PrintLayout::pageFrame()
{
    const int u = m_u, h = m_s.height;
    ++m_page;
    if (m_page > 1)
        m_ops.push_back({PrintOp::NewPage});
    m_ops.push_back({PrintOp::Text, 60 * u, 40 * u, 0, 0, false, m_s.heading});
    m_ops.push_back({PrintOp::Line, 60 * u, 50 * u, 410 * u, 50 * u});
    m_ops.push_back({PrintOp::Line, 60 * u, h - 36 * u, 410 * u, h - 36 * u});
    m_ops.push_back({PrintOp::Text, 220 * u, h - 30 * u, 0, 0, false, std::to_string(m_page)});
    m_y = 60 * u;
}

void PrintLayout::newPage() { pageFrame(); }

int PrintLayout::stripHeight() const { return (m_s.panelHeight + 4) * m_u; }

// Strips end 50 units above the page's end, which keeps them clear of the foot line at 36 units.
int PrintLayout::bottom() const { return m_s.height - 50 * m_u; }

void PrintLayout::addRecord(const PrintRecord& record)
{
    int strips = 0;
    for (const PrintTextLine& l : record.lines)
        strips += int(l.strips.size());
    // A record without strips leaves no trace, not even its label.
    if (strips == 0)
        return;
    const int top = 60 * m_u;
    // The test on m_y keeps a fresh page from being followed by another when the record is too
    // tall for any page. With unit 1, height 600 and 19 dot rows a strip takes 23, so 21 strips
    // fit between 60 and 550.
    if (bottom() < m_y + strips * stripHeight() && m_y > top)
        newPage();
    bool first = true;
    for (const PrintTextLine& l : record.lines) {
        for (size_t i = 0; i < l.strips.size(); ++i) {
            // Only a record taller than a page gets here with a strip that does not fit.
            if (bottom() < m_y + stripHeight() && m_y > top)
                newPage();
            m_y += 4 * m_u;
            if (first)
                m_ops.push_back({PrintOp::Text, 60 * m_u, m_y, 0, 0, false, record.label});
            first = false;
            strip(l.strips[i], l.running, i == 0);
            m_y += m_s.panelHeight * m_u;
        }
    }
}

// Draws at m_y without moving it; addRecord adds the gap before and the panel height after.
void PrintLayout::strip(const PrintStrip& s, bool running, bool first)
{
    const int u = m_u, y = m_y, x0 = 110 * u;
    const int ph = m_s.panelHeight;
    int columns = m_s.panelLength; // printed columns 0..columns-1
    // A running text's first strip is at least as wide as the panel, later ones end at their last
    // used column: with panel length 140 and last column 99 the first prints 140 columns, a later
    // one 100.
    if (running)
        columns = first ? std::max(m_s.panelLength, s.lastColumn + 1) : s.lastColumn + 1;
    // The bound by s.columns keeps at() inside the strip's own row.
    columns = std::clamp(columns, 0, s.columns);
    // The frame keeps the full panel length even when the strip has fewer columns; its margin is 2
    // device pixels, not units.
    if (!running)
        m_ops.push_back({PrintOp::Frame, x0 - 2, y - 2, x0 + m_s.panelLength * u + 2, y + ph * u + 2});
    else if (first)
        m_ops.push_back({PrintOp::Marker, 104 * u, y + u, 100 * u, y + 7 * u});
    const int rows = std::min(ph, s.rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (s.at(r, c) == 1)
                m_ops.push_back({PrintOp::Dot, x0 + c * u, y + r * u, x0 + (c + 1) * u, y + (r + 1) * u,
                                 !m_s.economy});
    // Only the lines above and below are drawn, so the strip stays open at its sides and reads as
    // continuing.
    if (running) {
        const int right = x0 + columns * u + 2;
        m_ops.push_back({PrintOp::Line, right, y - 2, x0 - 1, y - 2});
        m_ops.push_back({PrintOp::Line, right, y + ph * u + 2, x0 - 1, y + ph * u + 2});
    }
}

static int rangeNumber(std::string_view box, int fallback)
{
    // Six digits give at most 999999, so n cannot overflow.
    box = box.substr(0, 6);
    if (box.empty())
        return fallback;
    int n = 0;
    for (char c : box) {
        if (c < '0' || c > '9')
            return fallback; // the dialog lets only digits through
        n = n * 10 + (c - '0');
    }
    return n;
}

PrintRange printRange(std::string_view from, std::string_view to, int defaultLast)
{
    return {rangeNumber(from, 0), rangeNumber(to, defaultLast)};
}

std::string printHeading(std::string_view word, std::string_view fileName)
{
    return "[" + std::string(word) + "]  " + std::string(fileName);
}

std::string pdfFileName(std::string_view chosen)
{
    const size_t slash = chosen.find_last_of("/\\");
    const std::string_view own = slash == std::string_view::npos ? chosen : chosen.substr(slash + 1);
    // Searching from position 1 skips a leading dot: ".panel" becomes ".panel.pdf", while
    // "panel.hex" stays as it is.
    if (own.find('.', 1) != std::string_view::npos)
        return std::string(chosen);
    return std::string(chosen) + ".pdf";
}

std::vector<PrintRecord> printRecordsOf(const ItemList& list, const PrintRange& range, const PrintKind& kind)
{
    std::vector<PrintRecord> records;
    for (const std::string& entry : list.entries()) {
        const std::string_view key = entryKey(entry);
        const int number = kind.number(key);
        // Out-of-range entries are dropped before their pictures are rendered.
        if (number < 0 || !range.contains(number))
            continue;
        const std::string data(entryData(entry));
        PrintRecord record{kind.label(key), {}};
        const int n = kind.pictures(data);
        for (int picture = 1; picture <= n; ++picture)
            record.lines.push_back(kind.render(data, picture));
        records.push_back(std::move(record));
    }
    return records;
}

PrintLayout layoutRecords(const std::vector<PrintRecord>& records, PrintPageSetup setup)
{
    PrintLayout layout(std::move(setup));
    for (const PrintRecord& r : records)
        layout.addRecord(r);
    return layout;
}

} // namespace kezo
