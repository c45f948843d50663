/*
 * Plays item records on an emulated dot panel. The show methods put a text and its geometry into a
 * window and reset it to the first byte. At a timer tick RenderWindow draws into DrawPixels and
 * CommitWindow carries the result to ShownPixels, at once or in sliding steps. Still pages are
 * collected in m_line and placed as a whole; running text enters column by column at the right
 * edge. The cycle player fills two half windows, and the print methods read the same codes into a
 * separate buffer. Windows, planes and render counters live in the shared PanelDatabase, so calls
 * depend on state left by earlier ones.
 */
#include "inner/core/emulator.h"

#include <cmath>
#include <cstring>

namespace kezo::inner {

namespace {

// In RenderWindow LF ends a page, VT ends one and returns to the start of the text, FF shows what
// is drawn so far and reads on, and CR ends the item.
constexpr uint8_t LF = 0x0A;
constexpr uint8_t VT = 0x0B;
constexpr uint8_t FF = 0x0C;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t ESC = 0x1B;

// Guards the int32 column counters against absurdly long texts; far beyond any buffer.
constexpr int kColumnCap = 1 << 20;

// Escapes that carry a value byte after their letter.
bool escapeHasValue(uint8_t letter)
{
    // The screen and the print reader both take an escape's length from here; a letter missing in
    // this list would have its value byte read as a character. The values of l, p, s, t and z are
    // offset by 16, so a value byte of 40 means 24.
    return letter == 'a' || letter == 'l' || letter == 'p' || letter == 's' || letter == 't' || letter == 'z';
}

uint8_t toU8(int v)
{
    // Limiting before the cast turns -3 into 0 and 300 into 255 instead of letting them wrap
    // round.
    return uint8_t(std::clamp(v, 0, 255));
}

// Bit of glyph column j, row k (row 0 at the top, most significant bit first).
bool glyphBit(const Glyph& g, int bytesPerColumn, int j, int k)
{
    // Two header bytes come first, then bytesPerColumn bytes per column. Column 3, row 10 with 2
    // bytes per column gives 2 + 3 * 2 + 1 = 9 and bit 7 - 2 = 5. A position past the stored
    // columns reads as unlit.
    const size_t idx = 2 + size_t(j * bytesPerColumn + k / 8);
    if (idx >= Glyph::kRecordSize || idx >= 2 + size_t(g.columnBytes()))
        return false;
    return (g.record()[idx] >> (7 - k % 8)) & 1;
}

// Up to two leading "0" go, each only while more than one character remains.
std::string stripZeros(std::string s)
{
    // "007" gives "7", "000" gives "0" and "0001" gives "01".
    for (int i = 0; i < 2; ++i)
        if (s.size() > 1 && s.front() == '0')
            s.erase(0, 1);
    return s;
}

std::string part(const std::string& s, size_t from, size_t n)
{
    // substr throws when from lies beyond the end, so short input gives an empty part instead.
    return from < s.size() ? s.substr(from, n) : std::string();
}

std::string dropOneZero(std::string s)
{
    if (s.size() > 1 && s.front() == '0')
        s.erase(0, 1);
    return s;
}

const Glyph& emptyGlyph()
{
    // glyph() hands out references, so the empty glyph has to outlive the call.
    static const Glyph g;
    return g;
}

} // namespace

Emulator::Emulator(PanelDatabase& panel) : m_p(panel) {}

// ---------------------------------------------------------------- geometry helpers

int Emulator::panelLength() const
{
    // Serves as a loop bound over the planes, so a stored length of 0 or one larger than the plane
    // must not get through.
    return std::clamp(int(m_p.PanelLength), 1, kPlaneColumns - 1);
}

int Emulator::panelHeight() const
{
    return std::clamp(int(m_p.PanelHeight), 1, kPanelRows);
}

int Emulator::colOf(int c)
{
    // Right + 1 is the entry column of running text: keep it inside the plane too.
    return std::clamp(c, 0, kPlaneColumns - 2);
}

const Glyph& Emulator::glyph(int font, uint8_t code) const
{
    // Record codes can name fonts up to 15, whether or not the database has them. A font that is
    // not there yields the empty glyph.
    if (font < 0 || font >= int(m_p.Fonts.size()))
        return emptyGlyph();
    return m_p.Fonts[size_t(font)][code];
}

WarningPanel Emulator::warningOf(int kind) const
{
    // WinMim and the remaining windows share the general warning, so restarting one of them clears
    // it for the others too.
    switch (kind) {
    case WinLine: return WarnLine;
    case WinDestination: return WarnDest;
    case WinStop: return WarnStop;
    default: return WarnGeneral;
    }
}

void Emulator::clearArea(DotPlane& plane, const DisplayWindow& w)
{
    const int l = left(w), r = right(w);
    for (int y = topRow(w); y <= bottomRow(w); ++y)
        for (int c = l; c <= r; ++c)
            plane[size_t(y)][size_t(c)] = DotDark;
}

// ---------------------------------------------------------------- show operations

// Geometry, default font and a fresh first page: what the shown and the printed windows share.
void Emulator::resetWindow(DisplayWindow& w, const WindowGeometry& g, int stopPage) const
{
    // WindowGeometry holds bottom, top, left and right in this order. Position counts bytes from
    // 1. Page starts at 0 and only grows from there, so a StopPage of -1 is not met.
    w.Bottom = g[0];
    w.Top = g[1];
    w.Left = g[2];
    w.Right = g[3];
    w.Font = m_p.DefaultFont;
    w.Spacing = m_p.DefaultSpacing;
    w.Shift = 0;
    w.Interval = m_p.Interval;
    w.Delay = 0;
    w.Position = 1;
    w.Page = 0;
    w.StopPage = stopPage;
    w.Done = 0;
    w.Background = 0;
    w.Foreground = 1;
}

void Emulator::commonStart(int kind, const WindowGeometry& g, int stopPage, int charLimit)
{
    // SlideUp 0 and SlideDown 8 mean that no slide is under way. Only DrawPixels is cleared, so
    // the old page stays visible until the next commit unless the caller clears ShownPixels too.
    // Demo and Paused are left as they are.
    DisplayWindow& w = m_p.Windows[size_t(kind)];
    resetWindow(w, g, stopPage);
    w.CharLimit = charLimit;
    w.Running = 0;
    w.InvertPending = 0;
    w.FeedPhase = 0;
    w.BlankColumns = 0;
    w.FeedPosition = 0;
    w.CharsDrawn = 0;
    w.SlideUp = 0;
    w.SlideDown = 8;
    m_p.RenderWidth = 0;
    m_p.RenderColumn = 0;
    m_warnings[size_t(warningOf(kind))] = false;
    clearArea(m_p.DrawPixels, w);
}

void Emulator::ShowLine(const std::string& text, int stopPage)
{
    m_p.Windows[WinLine].Text = text;
    commonStart(WinLine, m_p.LineWindow, stopPage, int(text.size()));
}

void Emulator::ShowDestination(const std::string& text, int stopPage, int charLimit)
{
    // The width passed is Right minus Left, 87 for columns 24 to 111. The codes AutoFormat puts in
    // front do not count as drawn characters, so charLimit needs no correction.
    m_p.Windows[WinDestination].Text = AutoFormat(text, int(m_p.DestWindow[3]) - int(m_p.DestWindow[2]));
    commonStart(WinDestination, m_p.DestWindow, stopPage, charLimit);
}

void Emulator::ShowStop(const std::string& text, int stopPage, int charLimit)
{
    m_p.Windows[WinStop].Text = text;
    commonStart(WinStop, m_p.StopWindow, stopPage, charLimit);
    // The shown plane is cleared too, so the old stop vanishes now and not with the next commit.
    clearArea(m_p.ShownPixels, m_p.Windows[WinStop]);
}

void Emulator::ShowMim(const std::string& text, int stopPage, int charLimit)
{
    m_p.Windows[WinMim].Text = text;
    commonStart(WinMim, m_p.MimWindow, stopPage, charLimit);
    clearArea(m_p.ShownPixels, m_p.Windows[WinMim]);
}

void Emulator::ShowZoneTime(int stopPage)
{
    DisplayWindow& w = m_p.Windows[WinZoneTime];
    // Covers the full panel length and eight rows. The text is left alone, because the tick
    // composes it anew in preview mode 1.
    const WindowGeometry whole{0, 7, 0, toU8(panelLength() - 1)};
    commonStart(WinZoneTime, whole, stopPage, int(w.Text.size()));
    clearArea(m_p.ShownPixels, w);
}

void Emulator::showAt(ItemKind kind, int index)
{
    // An index outside the list shows an empty text with number -1. The unnumbered key keeps its
    // number for stops; for the other kinds it becomes -1 as well.
    const ItemList& list = m_p.list(kind);
    std::string key, text;
    if (index >= 0 && index < list.count()) {
        key = list.key(index);
        text = list.data(index);
    }
    int number = -1;
    if (!key.empty()) {
        number = keyNumber(key);
        if (number == kUnnumbered && kind != ItemKind::Stops)
            number = -1;
    }
    const int len = int(text.size());
    switch (kind) {
    case ItemKind::Lines:
        m_p.Windows[WinLine].Number = number;
        ShowLine(text, -1);
        break;
    case ItemKind::Destinations:
        m_p.Windows[WinDestination].Number = number;
        ShowDestination(text, -1, len);
        break;
    case ItemKind::Stops:
        m_p.Windows[WinStop].Number = number;
        ShowStop(text, -1, len);
        break;
    case ItemKind::Mim:
        m_p.Windows[WinMim].Number = number;
        ShowMim(text, -1, len);
        break;
    }
}

void Emulator::ShowLineAt(int index) { showAt(ItemKind::Lines, index); }
void Emulator::RestartTexts()
{
    // Indexed by window kind, so the order must follow the values of WinLine, WinDestination and
    // WinStop. Entry 0 is not used.
    const std::array<const WindowGeometry*, 4> geometry{nullptr, &m_p.LineWindow, &m_p.DestWindow, &m_p.StopWindow};
    for (int kind : {WinLine, WinDestination, WinStop}) {
        const DisplayWindow& w = m_p.Windows[size_t(kind)];
        // StopPage and CharLimit are handed back unchanged: the text starts again at its first
        // byte but keeps its halt.
        commonStart(kind, *geometry[size_t(kind)], w.StopPage, w.CharLimit);
    }
}

void Emulator::ShowDestinationAt(int index) { showAt(ItemKind::Destinations, index); }
void Emulator::ShowStopAt(int index) { showAt(ItemKind::Stops, index); }
void Emulator::ShowMimAt(int index) { showAt(ItemKind::Mim, index); }

void Emulator::SelectCycleHalf(int kind)
{
    const int cycle = m_p.CurrentCycle;
    const int step = m_p.CurrentStep;
    if (cycle < 0 || cycle >= kCycleCount || step < 1 || step > kCycleSteps)
        return;
    // Pairs a window kind with the info codes for which buildHalf borrows that window's text. The
    // two lists have to agree.
    auto shows = [kind](int code) {
        switch (kind) {
        case 1: return code == 1;
        case 2: return code == 2 || code == 6;
        case 3: return code == 3 || code == 5 || code == 7;
        case 4: return code == 4;
        default: return false;
        }
    };
    // When both halves show the kind, the right one wins because it is tested last. When neither
    // does, the selector keeps its value.
    if (shows(m_p.cycleHalf(cycle, 1, step).InfoCode))
        m_p.CycleHalfSelector = WinCycleLeft;
    if (shows(m_p.cycleHalf(cycle, 2, step).InfoCode))
        m_p.CycleHalfSelector = WinCycleRight;
}

void Emulator::RequestRepaint()
{
    // A request made during a tick is dropped; CommitWindow sets the flag itself when it has run
    // through.
    if (!m_p.TimerBusy)
        m_p.RepaintRequested = 1;
}

void Emulator::ClearPixels()
{
    m_p.DrawPixels = DotPlane{};
    m_p.ShownPixels = DotPlane{};
}

void Emulator::ApplyGeometry(int mainWindowWidth)
{
    // A width of 640 gives a cell of 4 and 800 gives 5; 1000 gives 6.25, rounded to 6. The windows
    // themselves take over changed geometry at their next commonStart.
    m_p.CellSize = toU8(int(std::lround(double(mainWindowWidth) * 4.0 / 640.0)));
    const uint8_t last = toU8(int(m_p.PanelLength) - 1);
    switch (m_p.PanelType) {
    case 0:
        // The line is reduced to one column and the destination gets the whole length.
        m_p.LineWindow[2] = 0;
        m_p.LineWindow[3] = 0;
        m_p.DestWindow[2] = 0;
        m_p.DestWindow[3] = last;
        break;
    case 1:
    case 2:
        m_p.LineWindow[2] = 0;
        m_p.LineWindow[3] = 20;
        // Columns 21 to 23 stay free between line and destination. On type 2 without Ibis_xC the
        // destination starts at 0 and covers the line's columns too.
        m_p.DestWindow[2] = (m_p.PanelType == 2 && !m_p.ibisEnabled(Ibis_xC)) ? 0 : 24;
        m_p.DestWindow[3] = last;
        break;
    default:
        break;
    }
    m_p.StopWindow[2] = 0;
    m_p.StopWindow[3] = last;
}

// ---------------------------------------------------------------- autoformat

std::string Emulator::AutoFormat(std::string_view text, int width) const
{
    if (text.empty())
        return {};
    // Font and spacing codes are looked for in both forms, single byte and escape. A text that
    // sets only one of the two gets the other from the defaults.
    bool font = false, spacing = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t b = uint8_t(text[i]);
        if (b >= 0xE0 && b <= 0xEF)
            font = true;
        else if (b >= 0xB0 && b <= 0xBF)
            spacing = true;
        else if (b == ESC && i + 2 < text.size()) {
            const uint8_t n = uint8_t(text[i + 1]);
            if (n >= 0x50 && n <= 0x5F)
                font = true;
            else if (n >= 0x20 && n <= 0x2F)
                spacing = true;
        }
    }
    // Held to 15 so that the sum stays in its code range: font 2 gives 0xE2, and spacing 1 below
    // gives 0xB1.
    const char fontByte = char(0xE0 + std::min<int>(m_p.DefaultFont, 15));
    const char spacingByte = char(0xB0 + std::min<int>(m_p.DefaultSpacing, 15));
    std::string result;
    if (font && !spacing)
        result = std::string(1, spacingByte) + std::string(text);
    else if (!font && spacing)
        result = std::string(1, fontByte) + std::string(text);
    else if (!font && !spacing)
        result = std::string{fontByte, spacingByte} + std::string(text);
    else
        result = std::string(text);
    // A text with codes of its own is not resized, and a running text (ESC, t, 0x11) need not fit
    // the window.
    if (font || spacing || text.find("\x1bt\x11") != std::string_view::npos)
        return result;

    // Font and spacing pairs in order of preference; the first whose widest line fits is taken.
    // The last one is the fallback even when it does not fit either.
    static constexpr int pairs[][2] = {{3, 2}, {3, 1}, {2, 2}, {2, 1}, {1, 2}, {1, 1}, {0, 1}};
    int chosen = int(std::size(pairs)) - 1;
    for (int p = 0; p < int(std::size(pairs)); ++p) {
        const int f = pairs[p][0], s = pairs[p][1];
        int widest = 0, lineWidth = 0, count = 0;
        auto endLine = [&] {
            // Spacing stands between characters only: widths 5, 5 and 6 with spacing 2 make 16 + 2
            // * 2 = 20.
            widest = std::max(widest, lineWidth + (count > 0 ? s * (count - 1) : 0));
            lineWidth = 0;
            count = 0;
        };
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t b = uint8_t(text[i]);
            if (b == LF) {
                endLine();
            } else if (b == ESC) {
                if (i + 1 < text.size() && text[i + 1] == 'i')
                    ++i;
                else
                    return result; // an escape the measuring cannot follow
            } else {
                ++count;
                lineWidth += glyph(f, b).width();
            }
        }
        endLine();
        if (widest <= width) {
            chosen = p;
            break;
        }
    }
    // Only this path adds a CR; the returns above leave the end of the text as it came.
    return std::string{char(0xE0 + pairs[chosen][0]), char(0xB0 + pairs[chosen][1])} + std::string(text) + char(CR);
}

// ---------------------------------------------------------------- renderer pieces

void Emulator::clearLine()
{
    m_line.dots = {};
    m_line.width = 0;
    // low starts beyond the last row and high at -1, so the first dots drawn set both through min
    // and max. A width of 0 makes placeLine do nothing.
    m_line.low = kLineRows;
    m_line.high = -1;
    m_line.first = true;
    m_line.keepAbove110 = false;
    m_p.RenderColumn = 0;
}

void Emulator::blankColumn(DisplayWindow& w)
{
    // In running text a blank column is one scroll step. In still text, columns beyond the buffer
    // are counted though not drawn, so overflowCheck still sees the true width.
    if (w.Running) {
        scroll(w);
        return;
    }
    const int col = m_p.RenderColumn;
    if (col >= 0 && col < kLineColumns)
        for (int r = w.Shift; r <= w.Shift + 7 && r < kLineRows; ++r)
            m_line.dots[size_t(r)][size_t(col)] = w.Background;
    m_p.RenderColumn = std::min(col + 1, kColumnCap);
    m_line.width = std::max(m_line.width, int(m_p.RenderColumn));
    m_line.low = std::min({m_line.low, int(w.Shift), kLineRows - 1});
    m_line.high = std::min(std::max(m_line.high, w.Shift + 7), kLineRows - 1);
}

void Emulator::drawChar(DisplayWindow& w, uint8_t code)
{
    const Glyph& g = glyph(w.Font, code);
    const int n = g.width();
    // A character without width draws nothing and adds no spacing either.
    if (n <= 0)
        return;
    if (!m_line.first) {
        // Spacing goes before each character but the first of a line, in the colours of the text
        // before it.
        for (int s = 0; s < w.Spacing; ++s) {
            const int col = m_p.RenderColumn;
            if (col >= 0 && col < kLineColumns)
                for (int r = 0; r < panelHeight(); ++r)
                    m_line.dots[size_t(r)][size_t(col)] = w.Background;
            m_p.RenderColumn = std::min(col + 1, kColumnCap);
        }
    }
    m_line.first = false;
    if (w.InvertPending) {
        // The colours change after the spacing, and one column of the new background leads in the
        // character. start is read after this: with spacing 2 at column 10 the glyph begins at
        // column 13.
        std::swap(w.Background, w.Foreground);
        blankColumn(w);
        w.InvertPending = 0;
    }
    const int height = g.height();
    const int bpc = g.bytesPerColumn();
    const int start = m_p.RenderColumn;
    for (int j = 0; j < n; ++j) {
        const int col = start + j;
        if (col < 0 || col >= kLineColumns)
            continue;
        for (int k = 0; k < height; ++k) {
            const int row = k + w.Shift;
            if (row >= kLineRows)
                break;
            m_line.dots[size_t(row)][size_t(col)] = glyphBit(g, bpc, j, k) ? w.Foreground : w.Background;
        }
    }
    m_p.RenderColumn = std::min(start + n, kColumnCap);
    m_line.width = std::max(m_line.width, int(m_p.RenderColumn));
    m_line.high = std::min(std::max(m_line.high, height + w.Shift), kLineRows - 1);
    m_line.low = std::min({m_line.low, int(w.Shift), kLineRows - 1});
}

void Emulator::scroll(DisplayWindow& w)
{
    // The column right of the window is the entry column: it moves into view and is refilled with
    // background. colOf leaves room for it in the plane. All panel rows move, not just the
    // window's.
    const int l = left(w), r = right(w);
    for (int y = 0; y < panelHeight(); ++y) {
        auto& row = m_p.DrawPixels[size_t(y)];
        for (int c = l; c <= r; ++c)
            row[size_t(c)] = row[size_t(c) + 1];
        row[size_t(r) + 1] = w.Background;
    }
}

// One feeding step of a running window (or the whole character when allColumns). True when the character is
// through.
bool Emulator::feed(DisplayWindow& w, bool allColumns)
{
    for (;;) {
        // Blanks owed after the previous character are used up before a new one begins, one scroll
        // step each.
        if (w.FeedColumn <= 1 && w.BlankColumns > 0) {
            --w.BlankColumns;
            scroll(w);
            if (!allColumns)
                return false;
            continue;
        }
        if (w.InvertPending) {
            std::swap(w.Background, w.Foreground);
            // The first scroll refills the entry column with the new background, the second moves
            // that column into view.
            scroll(w);
            scroll(w);
            w.InvertPending = 0;
        }
        const Glyph& g = glyph(w.Font, w.FeedChar);
        const int n = g.width();
        if (n <= 0) {
            w.FeedPhase = 2;
            return true;
        }
        const int j = std::clamp(int(w.FeedColumn) - 1, 0, n - 1);
        const int rows = std::min(g.height(), kPanelRows);
        const int bpc = g.bytesPerColumn();
        const size_t entry = size_t(right(w)) + 1;
        for (int k = 0; k < rows; ++k)
            m_p.DrawPixels[size_t(k)][entry] = glyphBit(g, bpc, j, k) ? w.Foreground : w.Background;
        scroll(w);
        // FeedColumn counts from 1. For a glyph 5 wide it goes 2, 3, 4, 5, 6; at 6 the character
        // is through, and its spacing is left in BlankColumns for the next one to use up.
        w.FeedColumn = j + 2;
        if (w.FeedColumn > n) {
            w.FeedPhase = 2;
            w.BlankColumns = w.Spacing;
            return true;
        }
        if (!allColumns)
            return false;
    }
}

void Emulator::overflowCheck(const DisplayWindow& w, int kind)
{
    m_p.RenderWidth = std::max(int(m_p.RenderWidth), m_line.width);
    // A centred line is measured against the window's width. A line with a given start column
    // counts from panel column 0 and is measured against Right + 1. For columns 24 to 111 the
    // limits are 88 and 112.
    const int width = m_p.LinePlaced ? int(w.Right) - int(w.Left) + 1 : int(w.Right) + 1;
    if (width < m_p.RenderWidth && kind >= WinLine && kind <= WinMim)
        m_warnings[size_t(warningOf(kind))] = true;
}

void Emulator::placeLine(const DisplayWindow& w)
{
    if (m_line.width <= 0)
        return;
    const int l = left(w), r = right(w);
    const int start = m_p.LinePlaced ? l + std::max(0, (r - l + 1 - m_line.width) / 2) : 0;
    // Top counts upwards from the lower edge and plane rows downwards, so Top 7 puts buffer row 0
    // on plane row 0.
    const int top = 7 - int(w.Top);
    const int lowestY = bottomRow(w);
    const int r0 = std::max(0, m_line.low), r1 = std::min(kLineRows - 1, m_line.high);
    for (int c = l; c <= r; ++c) {
        // Set by ESC s for firmware version 2: columns above 110 keep the dots they had.
        if (m_line.keepAbove110 && c > 110)
            continue;
        for (int row = r0; row <= r1; ++row) {
            const int y = top + row;
            if (y < 0 || y > lowestY)
                continue;
            const int src = c - start;
            m_p.DrawPixels[size_t(y)][size_t(c)] =
                (src < 0 || src >= kLineColumns) ? uint8_t(DotDark) : m_line.dots[size_t(row)][size_t(src)];
        }
    }
    // Back to centring, so a given start column holds for one placed line.
    m_p.LinePlaced = 1;
}

void Emulator::pendingInversion(DisplayWindow& w)
{
    if (!w.InvertPending)
        return;
    // A switch that no character has followed still takes effect at the end of the line, with one
    // blank column.
    std::swap(w.Background, w.Foreground);
    blankColumn(w);
    w.InvertPending = 0;
}

void Emulator::fillWindow(const DisplayWindow& w, uint8_t value)
{
    const int l = left(w), r = right(w);
    // Includes the entry column right of the window, or an old column would scroll in later.
    for (int y = 0; y < kPlaneRows; ++y)
        for (int c = l; c <= r + 1; ++c)
            m_p.DrawPixels[size_t(y)][size_t(c)] = value;
}

void Emulator::markOutside(int kind)
{
    // The item windows are taken from the stored geometry, since ESC l and ESC p may have moved
    // the window's own edges. Both planes are marked, so the frame does not wait for a commit.
    int l, r, y0, y1;
    auto fromGeometry = [&](const WindowGeometry& g) {
        l = g[2];
        r = g[3];
        y0 = 7 - g[1];
        y1 = 7 - g[0];
    };
    switch (kind) {
    case WinLine: fromGeometry(m_p.LineWindow); break;
    case WinDestination: fromGeometry(m_p.DestWindow); break;
    case WinStop: fromGeometry(m_p.StopWindow); break;
    case WinMim: fromGeometry(m_p.MimWindow); break;
    default: {
        const DisplayWindow& w = m_p.Windows[size_t(kind)];
        l = w.Left;
        r = w.Right;
        y0 = 7 - w.Top;
        y1 = 7 - w.Bottom;
    }
    }
    for (int y = 0; y < kPanelRows; ++y)
        for (int c = 0; c < panelLength(); ++c)
            if (c < l || c > r || y < y0 || y > y1) {
                m_p.DrawPixels[size_t(y)][size_t(c)] = DotOutside;
                m_p.ShownPixels[size_t(y)][size_t(c)] = DotOutside;
            }
}

int Emulator::halfStartEffect(int kind) const
{
    const int cycle = m_p.CurrentCycle, step = m_p.CurrentStep;
    if (cycle < 0 || cycle >= kCycleCount || step < 1 || step > kCycleSteps)
        return -1;
    return m_p.cycleHalf(cycle, kind == WinCycleLeft ? 1 : 2, step).StartEffect;
}

// ---------------------------------------------------------------- rendering a window

void Emulator::RenderWindow(int kind)
{
    // One call draws one page of a still text or feeds one column of a running one, and leaves the
    // place to resume in Position, FeedPosition and FeedPhase. With Demo set it reads on in the
    // same call until the stop page, the character limit or an ending code.
    if (kind < WinLine || kind > WinCycleRight)
        return;
    DisplayWindow& w = m_p.Windows[size_t(kind)];
    w.SlideUp = std::min<uint8_t>(w.SlideUp, 8);
    w.SlideDown = std::min<uint8_t>(w.SlideDown, 8);
    // While a slide runs, CommitWindow takes its rows from DrawPixels, so nothing may be drawn
    // there until the counters are back at 0 and 8.
    if (w.Paused || w.SlideUp != 0 || w.SlideDown != 8)
        return;
    if (w.Demo)
        markOutside(kind);
    // Line, destination and stop stand back while another of the three is in demonstration mode.
    if (kind <= WinStop)
        for (int j = WinLine; j <= WinStop; ++j)
            if (j != kind && m_p.Windows[size_t(j)].Demo)
                return;
    if (w.Done) {
        w.PageReady = 0;
        // Reached at each render for as long as Done stays set, so the handler has to bear
        // repeated calls.
        if (w.Demo && (kind <= WinStop || kind == WinMim) && onDemonstrationDone)
            onDemonstrationDone(kind);
        return;
    }

    int pos = w.Position;
    if (w.Running && !w.Demo) {
        // Phase 1 means a character is partly fed in, phase 2 that it is through and the next byte
        // is due. In phase 0 the blanks scroll by first and reading then starts at Position.
        if (w.FeedPhase == 1) {
            feed(w, false);
            return;
        }
        if (w.FeedPhase == 2) {
            pos = w.FeedPosition + 1;
        } else if (w.BlankColumns > 0) {
            --w.BlankColumns;
            scroll(w);
            return;
        }
    } else {
        // A still or demonstration window starts each call with an empty line. Running comes back
        // only if the text itself sets it with ESC t.
        clearLine();
        w.Running = 0;
        w.FeedPhase = 0;
        w.BlankColumns = 0;
        w.FeedPosition = 0;
        m_p.LinePlaced = 1;
        // An empty text has no byte that could end the page, so it is reported ready and done
        // here.
        if (w.Text.empty()) {
            w.PageReady = 1;
            w.Done = 1;
        }
    }
    pos = std::max(pos, 1);

    const std::string& t = w.Text;
    const int len = int(t.size());
    const bool typeTwo = m_p.PanelType == 2;
    // One blank per window column lets the old text scroll out completely: 88 for columns 24 to
    // 111.
    auto blankCount = [&] { return toU8(right(w) - left(w) + 1); };
    // the stop page is on the panel: the item ends here
    auto endOnStopPage = [&] {
        w.Position = len;
        w.Done = 1;
        w.PageReady = 1;
    };

    while (pos <= len) {
        uint8_t b = uint8_t(t[size_t(pos - 1)]);
        // On panel type 2 a page break ends the item.
        if (typeTwo && b == LF)
            b = CR;
        switch (b) {
        case LF:
            m_p.RenderWidth = 0;
            // The line window has a single page, so LF ends the item here.
            if (kind == WinLine) {
                overflowCheck(w, kind);
                pendingInversion(w);
                placeLine(w);
                w.Done = 1;
                w.PageReady = 1;
                w.Running = 0;
                return;
            }
            if (w.Running) {
                pendingInversion(w);
                w.BlankColumns = blankCount();
                if (!w.Demo) {
                    w.FeedPhase = 0;
                    // The next page begins once the blanks have scrolled through.
                    w.Position = pos + 1;
                    return;
                }
                if (w.Page == w.StopPage) {
                    endOnStopPage();
                    return;
                }
                if (w.Background == 0)
                    fillWindow(w, w.Background);
                w.BlankColumns = 0;
                ++w.Page;
                w.Position = pos + 1;
                // In a running demonstration a page break counts as one character towards
                // CharLimit.
                ++w.CharsDrawn;
                w.Delay = 0;
                w.PageReady = 1;
            } else {
                pendingInversion(w);
                overflowCheck(w, kind);
                placeLine(w);
                clearLine();
                // Without Demo a call stops after one page; the next render resumes behind the LF.
                if (!w.Demo) {
                    w.Position = pos + 1;
                    w.PageReady = 1;
                    return;
                }
                // Page is compared before it is raised, so StopPage 0 stops at the end of the
                // first page. RenderItemForPrint raises it first and needs 1 for the same page.
                if (w.Page == w.StopPage) {
                    endOnStopPage();
                    return;
                }
                ++w.Page;
            }
            break;
        case VT:
            m_p.RenderWidth = 0;
            pendingInversion(w);
            if (w.Running) {
                if (!w.Demo) {
                    w.FeedPhase = 0;
                    w.BlankColumns = blankCount();
                    // VT goes back to the first byte of the text, while a running CR repeats from
                    // Position, the start of the current page.
                    w.Position = 1;
                    return;
                }
                if (w.Page == w.StopPage) {
                    endOnStopPage();
                    w.Running = 0;
                    return;
                }
                fillWindow(w, w.Background);
                ++w.Page;
                w.Position = 1;
                w.Delay = 0;
                w.PageReady = 1;
                return;
            }
            overflowCheck(w, kind);
            if (!w.Demo) {
                placeLine(w);
                clearLine();
                w.Position = 1;
                w.Delay = 0;
                w.PageReady = 1;
                return;
            }
            break;
        case FF: {
            overflowCheck(w, kind);
            pendingInversion(w);
            placeLine(w);
            const int cols = panelLength();
            // What is drawn so far goes straight to the shown plane over the whole panel, without
            // waiting for CommitWindow, and reading goes on with an empty line.
            for (int y = 0; y < panelHeight(); ++y)
                std::copy_n(m_p.DrawPixels[size_t(y)].begin(), cols, m_p.ShownPixels[size_t(y)].begin());
            clearLine();
            break;
        }
        case CR:
            pendingInversion(w);
            if (w.Running) {
                if ((kind == WinCycleLeft || kind == WinCycleRight) && halfStartEffect(kind) == 1) {
                    // StepHold makes buildHalf leave the halves alone, so the finished text is not
                    // started again.
                    m_p.StepHold = 1;
                    w.Done = 1;
                    w.PageReady = 1;
                    w.Running = 0;
                    return;
                }
                w.FeedPhase = 0;
                // Done is not set: after the blanks the text runs again from Position.
                w.BlankColumns = blankCount();
                return;
            }
            overflowCheck(w, kind);
            // Closes inverted text with a blank column on its right, to match the one in front of
            // its first character.
            if (w.Background == 1)
                blankColumn(w);
            placeLine(w);
            w.Done = 1;
            w.PageReady = 1;
            w.Running = 0;
            return;
        case ESC: {
            ++pos;
            if (pos > len)
                return;
            const uint8_t letter = uint8_t(t[size_t(pos - 1)]);
            int value = 0;
            if (escapeHasValue(letter)) {
                ++pos;
                if (pos > len)
                    return;
                value = uint8_t(t[size_t(pos - 1)]);
            }
            switch (letter) {
            case 'b':
            case 'a':
                break;
            case 'i':
                // Switching back works at once, with a closing blank column. Switching on is only
                // noted, so its blank column is drawn when a character or the end of the line
                // follows.
                if (w.Background == 1) {
                    if (!w.Running)
                        blankColumn(w);
                    w.Background = 0;
                    w.Foreground = 1;
                } else {
                    w.InvertPending = 1;
                }
                break;
            case 'l':
                // The area is darkened before Left changes, while the old edge is still known.
                if (w.Demo)
                    for (int y = 0; y < kPlaneRows; ++y)
                        for (int c = left(w); c <= right(w); ++c)
                            m_p.ShownPixels[size_t(y)][size_t(c)] = DotDark;
                if (!w.Running)
                    w.Left = toU8(value - 16);
                break;
            case 'p':
                if (!w.Running)
                    w.Right = toU8(value - 16);
                break;
            case 's':
                if (m_p.LinePlaced) {
                    // Dots drawn so far count from the window's edge, but from here on the buffer
                    // counts from panel column 0. They are therefore moved right by Left, starting
                    // at the last column so that no source is overwritten before it is copied.
                    const int shift = w.Left;
                    const int last = std::min(panelLength() - shift - 1, kLineColumns - 1 - shift);
                    if (shift > 0)
                        for (auto& row : m_line.dots)
                            for (int c = last; c >= 0; --c)
                                row[size_t(c + shift)] = row[size_t(c)];
                }
                if (!w.Running) {
                    // A value byte of 42 puts the next dots at column 26. LinePlaced 0 tells
                    // placeLine not to centre.
                    m_p.RenderColumn = std::max(0, value - 16);
                    m_p.LinePlaced = 0;
                    if (m_p.FwVersion == 2)
                        m_line.keepAbove110 = true;
                }
                break;
            case 't': {
                if (kind == WinLine)
                    break;
                // Mode 1 runs, 2 slides up, 3 slides down and others stand still. The rest of this
                // call still draws the page; later renders wait until the slide is over.
                const int mode = value - 16;
                w.Running = mode == 1 ? 1 : 0;
                if (mode == 2)
                    w.SlideUp = 8;
                if (mode == 3)
                    w.SlideDown = 0;
                w.FeedPhase = 0;
                w.FeedPosition = pos;
                w.PageReady = 1;
                if (!w.Running)
                    clearLine();
                break;
            }
            case 'z':
                // A value byte of 26 gives 10; 16 and below give 1.
                w.Interval = toU8(value - 16 <= 0 ? 1 : value - 16);
                break;
            default:
                if (letter >= 0x20 && letter <= 0x2F)
                    w.Spacing = uint8_t(letter - 0x20);
                else if (letter >= 0x50 && letter <= 0x5F)
                    w.Font = uint8_t(letter - 0x50);
                break;
            }
            break;
        }
        default:
            if (b >= 0xB0 && b <= 0xBF) {
                w.Spacing = uint8_t(b - 0xB0);
            } else if (b >= 0xE0 && b <= 0xEF) {
                w.Font = uint8_t(b - 0xE0);
            } else if (b >= 0xC0 && b <= 0xDF) {
                // not used by this panel
            } else {
                // This state is set for still text too, where it has no effect: the next call for
                // a still window resets it.
                w.FeedChar = b;
                w.FeedPosition = pos;
                w.FeedColumn = 1;
                w.FeedPhase = 1;
                ++w.CharsDrawn;
                if (w.Running)
                    feed(w, w.Demo != 0);
                else
                    drawChar(w, b);
            }
            break;
        }
        if (w.Running && w.FeedPhase != 0) {
            // Running text ends the call after one column. A demonstration reads on until
            // CharsDrawn meets CharLimit, and the text then stands still with that character as
            // the last one fed in.
            if (!w.Demo) {
                w.FeedPosition = pos;
                return;
            }
            if (w.CharsDrawn == w.CharLimit) {
                w.Done = 1;
                w.PageReady = 1;
                w.Running = 0;
                return;
            }
        }
        ++pos;
    }
}

void Emulator::CommitWindow(int kind)
{
    if (kind < WinLine || kind > WinCycleRight)
        return;
    DisplayWindow& w = m_p.Windows[size_t(kind)];
    if (w.Paused && !w.Demo)
        return;
    w.SlideUp = std::min<uint8_t>(w.SlideUp, 8);
    w.SlideDown = std::min<uint8_t>(w.SlideDown, 8);
    const int l = left(w), r = right(w);
    auto& shown = m_p.ShownPixels;
    const auto& draw = m_p.DrawPixels;
    // SlideUp falls from 8 to 0, one row per commit. At 8 the old rows move up by one and row 7
    // gets the first new row; at 7, rows 6 and 7 hold the first two; at 1 all eight rows are new.
    if (w.SlideUp != 0 && !w.Demo) {
        const int s = w.SlideUp;
        for (int c = l; c <= r; ++c) {
            for (int y = 0; y <= s - 2; ++y)
                shown[size_t(y)][size_t(c)] = shown[size_t(y) + 1][size_t(c)];
            for (int y = s - 1; y <= 7; ++y)
                shown[size_t(y)][size_t(c)] = draw[size_t(y - (s - 1))][size_t(c)];
        }
        --w.SlideUp;
    } else if (w.SlideDown != 8 && !w.Demo) {
        // SlideDown climbs from 0 to 8. At 0 the old rows move down by one and row 0 gets the last
        // new row; at 7 the whole page is in place.
        const int s = w.SlideDown;
        for (int c = l; c <= r; ++c) {
            for (int y = 7; y >= s + 1; --y)
                shown[size_t(y)][size_t(c)] = shown[size_t(y) - 1][size_t(c)];
            for (int y = 0; y <= s; ++y)
                shown[size_t(y)][size_t(c)] = draw[size_t(7 - s + y)][size_t(c)];
        }
        ++w.SlideDown;
    } else if (w.PageReady) {
        // A demonstration takes over the whole panel with the marked area around the window.
        // Otherwise only this window's dots are copied, so its neighbours keep theirs.
        if (w.Demo) {
            for (int y = 0; y < panelHeight(); ++y)
                std::copy_n(draw[size_t(y)].begin(), panelLength(), shown[size_t(y)].begin());
        } else {
            for (int y = topRow(w); y <= bottomRow(w); ++y)
                for (int c = l; c <= r; ++c)
                    shown[size_t(y)][size_t(c)] = draw[size_t(y)][size_t(c)];
        }
        // Running text changes with each step, so its flag stays set and the following commits
        // copy again.
        if (!w.Running)
            w.PageReady = 0;
    }
    m_p.RepaintRequested = 1;
}

// ---------------------------------------------------------------- zone and time texts

std::string Emulator::timeTextFromBox(const std::string& timeBox)
{
    std::string d;
    for (char c : timeBox)
        if (c >= '0' && c <= '9')
            d += c;
    // "7" gives "0:07", "45" gives "0:45", "930" gives "9:30" and "1205" gives "12:05". No digits
    // or more than four give an empty text.
    switch (d.size()) {
    case 1: return "0:0" + d;
    case 2: return "0:" + d;
    case 3: return d.substr(0, 1) + ":" + d.substr(1);
    case 4: return d.substr(0, 2) + ":" + d.substr(2);
    default: return {};
    }
}

std::string Emulator::zoneTimeText(const std::string& zoneBox) const
{
    std::string label1 = m_p.SupplementaryTexts[4];
    if (label1.empty()) {
        // The built-in label goes through MapString; a text from the database is used as it is.
        label1 = "P\xE1smo:";
        m_p.MapString(label1);
    }
    std::string label2 = m_p.SupplementaryTexts[3];
    if (label2.empty()) {
        // The literal is split because the letter a would otherwise be read as a further digit of
        // the hex escape.
        label2 = "\xE8" "as:";
        m_p.MapString(label2);
    }
    const std::string zone = stripZeros(part(zoneBox, 0, 3));
    const bool e = m_p.ibisEnabled(Ibis_e), u = m_p.ibisEnabled(Ibis_u);
    if (e && u)
        return label1 + " " + zone + "     " + label2 + " " + m_timeText;
    if (e)
        return label1 + " " + zone;
    if (u)
        return label2 + " " + m_timeText;
    return " ";
}

std::string Emulator::cycleZoneText(const std::string& zoneBox) const
{
    // The low two bits of TariffDigits give the number of zone fields; 0 gives no text.
    switch (m_p.TariffDigits & 3) {
    case 1: {
        std::string s = stripZeros(part(zoneBox, 0, 3));
        // For FwVersion below 5 a zero in the middle of three digits is dropped: "105" gives "15".
        if (m_p.FwVersion < 5 && s.size() == 3 && s[1] == '0')
            s.erase(1, 1);
        return s;
    }
    case 2: {
        // "0512" gives "5 12", and "0012" gives "12" because a first zone of 0 is left out.
        const std::string a = dropOneZero(part(zoneBox, 0, 2)), b = dropOneZero(part(zoneBox, 2, 2));
        return a == "0" ? b : a + " " + b;
    }
    case 3: {
        const std::string a = dropOneZero(part(zoneBox, 0, 2)), b = dropOneZero(part(zoneBox, 2, 2)),
                          c = dropOneZero(part(zoneBox, 4, 2));
        // "010203" gives "1 2 3", "000203" gives "2 3" and "010003" gives "1 3". The last zone
        // stays even when it is 0.
        const bool az = a == "0", bz = b == "0";
        if (!az && !bz)
            return a + " " + b + " " + c;
        if (az && !bz)
            return b + " " + c;
        if (!az && bz)
            return a + " " + c;
        return c;
    }
    default:
        return {};
    }
}

// ---------------------------------------------------------------- the tick

bool Emulator::Timer1Timer(ClockInputs& in)
{
    if (in.useClock) {
        const std::string& clock = in.clockText;
        // Cuts the last three characters, the seconds with their colon: "12:34:56" becomes "12:34"
        // and the box gets "1234". A one-digit hour is padded, so "9:05:00" puts "0905" into the
        // box.
        m_timeText = clock.size() >= 3 ? clock.substr(0, clock.size() - 3) : std::string();
        std::string box;
        for (char c : m_timeText)
            if (c != ':')
                box += c;
        if (box.size() < 4)
            box = "0" + box;
        in.timeBox = box;
    } else {
        m_timeText = timeTextFromBox(in.timeBox);
    }
    // Kept for buildHalf, which does not get the inputs itself.
    m_zoneBox = in.zoneBox;

    // The delays run down even when the tick is refused just below, so the display times go on.
    for (int k = WinLine; k <= WinStop; ++k) {
        int32_t& d = m_p.Windows[size_t(k)].Delay;
        d = d > 0 ? d - 1 : 0;
    }
    // A tick that arrives while another is at work, for instance out of the onDemonstrationDone
    // handler, must not draw into half-finished windows.
    if (m_p.TimerBusy)
        return false;
    m_p.TimerBusy = 1;

    // A still page waits out its Interval. A moving or demonstration window gets 1, which the next
    // tick counts down to 0, so it is drawn at that tick again.
    auto byDelay = [&](int k) {
        DisplayWindow& w = m_p.Windows[size_t(k)];
        if (w.Delay != 0)
            return;
        m_p.RenderWidth = 0;
        RenderWindow(k);
        CommitWindow(k);
        const bool busy = w.Demo || w.Running || w.SlideUp != 0 || w.SlideDown != 8;
        w.Delay = busy ? 1 : w.Interval;
    };

    const auto& win = m_p.Windows;
    if (m_p.PreviewMode == 3) {
        cyclePlayer();
    } else if (win[WinLine].Delay != 0 && win[WinDestination].Delay != 0 && win[WinStop].Delay != 0) {
        // every window still shows its page
    } else if (m_p.PreviewMode == 0) {
        byDelay(WinDestination);
        byDelay(WinLine);
    } else if (m_p.PreviewMode == 1) {
        DisplayWindow& w = m_p.Windows[WinZoneTime];
        // Composed anew at each pass to follow the clock. Done is cleared below because
        // RenderWindow would otherwise return before drawing.
        w.Text = AutoFormat(zoneTimeText(in.zoneBox), int(w.Right) - int(w.Left) + 1);
        m_p.RenderWidth = 0;
        w.Done = 0;
        RenderWindow(WinZoneTime);
        CommitWindow(WinZoneTime);
    } else if (m_p.PreviewMode == 2) {
        byDelay(WinStop);
    }

    const bool repaint = m_p.RepaintRequested != 0;
    m_p.RepaintRequested = 0;
    m_p.TimerBusy = 0;
    return repaint;
}

// ---------------------------------------------------------------- cycle player

std::string Emulator::separatorOf(const std::string& s, int& visible) const
{
    visible = 0;
    if (s.empty())
        return {};
    // For FwVersion below 5 a supplementary text made of codes alone still gets a blank behind it;
    // otherwise only one with something visible does.
    std::string sep = m_p.FwVersion < 5 ? " " : "";
    for (size_t i = 0; i < s.size() && uint8_t(s[i]) != LF; ++i) {
        const uint8_t b = uint8_t(s[i]);
        if (b == ESC) {
            // Together with the loop's own step this passes three bytes for an escape with a value
            // and two for the others.
            i += (i + 1 < s.size() && escapeHasValue(uint8_t(s[i + 1]))) ? 2 : 1;
            continue;
        }
        if ((b >= 32 && b <= 175) || b >= 240) {
            sep = " ";
            ++visible;
        }
    }
    // The separator is drawn too, so "Zone" counts 5. buildHalf adds this to the borrowed
    // character limit, so the halt moves along with the text.
    if (visible > 0)
        ++visible;
    return sep;
}

void Emulator::buildHalf(int kind, const CycleHalf& h, bool rightSide)
{
    DisplayWindow& w = m_p.Windows[size_t(kind)];
    // A half in motion or on hold keeps its text and position; rebuilding it at each pass would
    // start it over before it could finish.
    if (w.Running || w.SlideUp != 0 || w.SlideDown != 8 || m_p.StepHold)
        return;
    // Both 0 and 255 mean that there is no supplementary text.
    const std::string s = (h.SupplementaryText == 0 || h.SupplementaryText == 255)
                              ? std::string()
                              : m_p.SupplementaryTexts[h.SupplementaryText];
    int visible = 0;
    const std::string sep = separatorOf(s, visible);
    const int length = panelLength();

    std::string text;
    int borrowed = 0;
    // AutoFormat adds a CR only where it chose the font itself. A second one does no harm, because
    // reading does not go past the first.
    auto formatted = [&](const std::string& value) { return AutoFormat(s + sep + value, h.Width) + char(CR); };
    switch (h.InfoCode) {
    case 0: text = AutoFormat(s, h.Width) + char(CR); break;
    case 1: borrowed = WinLine; break;
    case 2:
    case 6: borrowed = WinDestination; break;
    case 3:
    case 5:
    case 7: borrowed = WinStop; break;
    case 4: borrowed = WinMim; break;
    case 8: text = formatted(m_p.IbisTexts[0]); break;
    case 9: text = formatted(m_p.IbisTexts[1]); break;
    case 10: text = formatted(m_p.IbisTexts[2]); break;
    case 11: text = formatted(m_p.IbisTexts[3]); break;
    case 12: text = formatted(m_p.IbisTexts[4]); break;
    case 13: text = formatted(m_timeText); break;
    case 14: text = formatted(cycleZoneText(m_zoneBox)); break;
    default: break;
    }
    // 0 stands for no borrowed window. Otherwise text, character limit and Demo come from the
    // item's window, though the left half takes Demo only while a half is selected.
    if (borrowed) {
        const DisplayWindow& b = m_p.Windows[size_t(borrowed)];
        text = s + sep + b.Text;
        w.CharLimit = visible + b.CharLimit;
        w.Demo = (rightSide || m_p.CycleHalfSelector != 0) ? b.Demo : 0;
    } else {
        w.CharLimit = int(text.size());
        w.Demo = 0;
    }
    // RenderWindow places the last line when it meets a CR; without one that line would not reach
    // the panel.
    if (!text.empty() && uint8_t(text.back()) != CR)
        text += char(CR);

    w.Text = text;
    if (rightSide) {
        // On a panel of 112 columns a right half of 40 covers 72 to 111, and a left half of 40
        // covers 0 to 39.
        w.Left = toU8(h.Width == 0 ? 0 : length - h.Width);
        w.Right = toU8(length - 1);
    } else {
        w.Left = 0;
        w.Right = toU8(h.Width == 0 ? length - 1 : h.Width - 1);
    }
    w.Font = m_p.DefaultFont;
    w.Spacing = m_p.DefaultSpacing;
    w.Interval = m_p.Interval;
    w.Delay = 0;
    w.Position = 1;
    // Page and StopPage are equal from the start, so a demonstration ends at the first page break.
    w.Page = -1;
    w.StopPage = -1;
    w.Done = 0;
    w.SlideUp = 0;
    w.SlideDown = 8;
    w.Background = 0;
    w.Foreground = 1;
    w.FeedPhase = 0;
    w.BlankColumns = 0;
    w.FeedPosition = 0;
    w.CharsDrawn = 0;
    w.Running = (h.StartEffect == 4 || h.StartEffect == 1 || text.find("\x1bt\x11") != std::string::npos) ? 1 : 0;
    // Set right away so that CommitWindow copies from the first scrolled column on.
    if (w.Running)
        w.PageReady = 1;
}

void Emulator::cyclePlayer()
{
    const int cycle = m_p.CurrentCycle;
    if (cycle < 0 || cycle >= kCycleCount)
        return;
    // With a countdown of 3 two ticks return here, and the third reaches 0 and draws within the
    // same call.
    if (m_p.StepCountdown > 0) {
        --m_p.StepCountdown;
        if (m_p.StepCountdown != 0)
            return;
    }
    // Steps count from 1 and cycles from 0. CurrentStep is read here, not advanced.
    const int step = std::clamp(int(m_p.CurrentStep), 1, kCycleSteps);
    const CycleHalf hl = m_p.cycleHalf(cycle, 1, step);
    const CycleHalf hr = m_p.cycleHalf(cycle, 2, step);
    // A half of width 0 is not shown at all.
    const bool showLeft = hl.Width != 0, showRight = hr.Width != 0;
    if (showLeft)
        buildHalf(WinCycleLeft, hl, false);
    if (showRight)
        buildHalf(WinCycleRight, hr, true);

    DisplayWindow& w6 = m_p.Windows[WinCycleLeft];
    DisplayWindow& w7 = m_p.Windows[WinCycleRight];
    const int sel = m_p.CycleHalfSelector;
    // With one half selected the other is not rendered, so both planes are emptied to keep its old
    // dots off the panel.
    if (sel == WinCycleLeft || sel == WinCycleRight)
        ClearPixels();
    if (m_p.StepEntered) {
        // Columns that no shown half covers stay dark after a step change.
        for (int c = 0; c < panelLength(); ++c) {
            // With two halves of 40 on 112 columns, columns 40 to 71 belong to neither and would
            // keep dots of the step before.
            const bool covered = (showLeft && c >= left(w6) && c <= right(w6)) ||
                                 (showRight && c >= left(w7) && c <= right(w7));
            if (!covered)
                for (int y = 0; y < kPanelRows; ++y) {
                    m_p.DrawPixels[size_t(y)][size_t(c)] = DotDark;
                    m_p.ShownPixels[size_t(y)][size_t(c)] = DotDark;
                }
        }
    }
    const bool renderLeft = showLeft && (sel == 0 || sel == WinCycleLeft);
    const bool renderRight = showRight && (sel == 0 || sel == WinCycleRight);
    if (renderLeft)
        RenderWindow(WinCycleLeft);
    if (renderRight)
        RenderWindow(WinCycleRight);
    if (m_p.StepEntered) {
        // The slide is started after rendering, because RenderWindow returns early while a slide
        // counter is off its rest value. The new page is then in DrawPixels, and the commits below
        // move it in.
        auto effect = [](DisplayWindow& w, const CycleHalf& h) {
            if (w.Demo)
                return;
            if (h.StartEffect == 2)
                w.SlideUp = 8;
            else if (h.StartEffect == 3)
                w.SlideDown = 0;
        };
        if (showLeft)
            effect(w6, hl);
        if (showRight)
            effect(w7, hr);
        m_p.StepEntered = 0;
    }
    if (renderLeft)
        CommitWindow(WinCycleLeft);
    if (renderRight)
        CommitWindow(WinCycleRight);
    const bool demo = (showLeft && w6.Demo) || (showRight && w7.Demo);
    // The left half's Duration times both halves; a demonstration is drawn at each tick.
    m_p.StepCountdown = demo ? 1 : hl.Duration;
}

// ---------------------------------------------------------------- print rendering

void Emulator::printStart(DisplayWindow& w, const std::string& text, const WindowGeometry& g, int stopLine)
{
    // The print windows are separate, so printing leaves the preview windows alone. Position goes
    // back to 1 here, so a text left with continued set must be taken up through
    // RenderItemForPrint and not by a new start.
    w.Kind = 0;
    w.Text = text;
    resetWindow(w, g, stopLine);
}

void Emulator::RenderLineForPrint(const std::string& text, int stopLine, PrintBuffer& buffer, bool& continued,
                                  bool& running, int& endColumn)
{
    printStart(m_p.PrintWindows[0], text, m_p.LineWindow, stopLine);
    RenderItemForPrint(m_p.PrintWindows[0], buffer, continued, running, endColumn);
}

void Emulator::RenderDestinationForPrint(const std::string& text, int stopLine, PrintBuffer& buffer,
                                         bool& continued, bool& running, int& endColumn)
{
    printStart(m_p.PrintWindows[1], text, m_p.DestWindow, stopLine);
    RenderItemForPrint(m_p.PrintWindows[1], buffer, continued, running, endColumn);
}

void Emulator::RenderStopForPrint(const std::string& text, int stopLine, PrintBuffer& buffer, bool& continued,
                                  bool& running, int& endColumn)
{
    printStart(m_p.PrintWindows[2], text, m_p.StopWindow, stopLine);
    RenderItemForPrint(m_p.PrintWindows[2], buffer, continued, running, endColumn);
}

void Emulator::RenderMimForPrint(const std::string& text, int stopLine, PrintBuffer& buffer, bool& continued,
                                 bool& running, int& endColumn)
{
    printStart(m_p.PrintWindows[3], text, m_p.MimWindow, stopLine);
    RenderItemForPrint(m_p.PrintWindows[3], buffer, continued, running, endColumn);
}

void Emulator::printPlace(const DisplayWindow& w, PrintBuffer& buffer, bool centring)
{
    if (m_printWidth <= 0)
        return;
    const int l = std::min(int(w.Left), kPrintColumns - 1);
    const int r = w.Right;
    const int start = centring ? l + std::max(0, (r - l + 1 - m_printWidth) / 2) : 0;
    const int r0 = std::max(0, m_printLow), r1 = std::min(kPanelRows - 1, m_printHigh);
    // The loop goes to the end of the print buffer and not just to Right, so running text longer
    // than the window is printed as well.
    for (int c = l; c < kPrintColumns; ++c)
        for (int row = r0; row <= r1; ++row) {
            const int y = 7 + row - int(w.Top);
            if (y < 0 || y > 7)
                continue;
            const int src = c - start;
            buffer[size_t(y)][size_t(c)] =
                (src < 0 || src >= kPlaneColumns) ? uint8_t(DotDark) : m_p.PrintPixels[size_t(row)][size_t(src)];
        }
}

void Emulator::RenderItemForPrint(DisplayWindow& w, PrintBuffer& buffer, bool& continued, bool& running,
                                  int& endColumn)
{
    // Emptied before the Done test, so a finished window yields a blank buffer and not old dots.
    for (auto& row : buffer)
        row.fill(0);
    if (w.Done)
        return;
    int column = 0;
    auto newLine = [&] {
        for (int y = 0; y < kPanelRows; ++y)
            m_p.PrintPixels[size_t(y)].fill(0);
        m_printWidth = 0;
        column = 0;
        m_printLow = kPlaneRows;
        m_printHigh = -1;
        m_printFirst = true;
    };
    newLine();
    bool centring;
    // True on entry means the last call stopped in mid-text. This one goes on at w.Position from
    // column 0, with the font and spacing still held in w.
    if (continued) {
        running = true;
        w.Left = 0;
        centring = false;
    } else {
        running = false;
        centring = true;
    }
    auto place = [&] {
        printPlace(w, buffer, centring);
        // Restored after each placed line, so ESC s holds for one line.
        centring = true;
    };

    const std::string& t = w.Text;
    const int len = int(t.size());
    int pos = std::max(1, int(w.Position));
    while (pos <= len) {
        const uint8_t b = uint8_t(t[size_t(pos - 1)]);
        if (b == LF) {
            place();
            newLine();
            ++w.Page;
            // Pages are placed into the same buffer, so with StopPage 2 the rows of the second
            // page replace those of the first.
            if (w.Page == w.StopPage) {
                w.Position = len;
                w.PageReady = 1;
                return;
            }
        } else if (b == VT || b == CR) {
            place();
            endColumn = int(w.Left) + column;
            continued = false;
            return;
        } else if (b == FF) {
            place();
            newLine();
        } else if (b == ESC) {
            // A cut-off escape only leaves the loop, so what was drawn before it is still placed
            // below.
            if (pos + 1 > len)
                break;
            const uint8_t letter = uint8_t(t[size_t(pos)]);
            const bool hasValue = escapeHasValue(letter);
            if (hasValue && pos + 2 > len)
                break;
            const int value = hasValue ? uint8_t(t[size_t(pos + 1)]) : 0;
            switch (letter) {
            case 'i': {
                // Turns over the dots already placed in the buffer; the line still being drawn is
                // not affected.
                const int l = std::min(int(w.Left), kPrintColumns - 1), r = std::min(int(w.Right), kPrintColumns - 1);
                for (int y = std::max(0, 7 - int(w.Top)); y <= std::min(7, 7 - int(w.Bottom)); ++y)
                    for (int c = l; c <= r; ++c) {
                        uint8_t& d = buffer[size_t(y)][size_t(c)];
                        d = d == DotLit ? DotDark : DotLit;
                    }
                break;
            }
            case 'l':
                if (w.Demo)
                    for (auto& row : buffer)
                        for (int c = w.Left; c <= std::min(int(w.Right), kPrintColumns - 1); ++c)
                            row[size_t(c)] = 0;
                w.Left = toU8(value - 16);
                break;
            case 'p': w.Right = toU8(value - 16); break;
            case 's':
                if (centring && w.Left > 0) {
                    // The same move as in RenderWindow: dots counted from the window's edge go to
                    // their panel columns, because the new start column counts from 0.
                    const int shift = w.Left;
                    for (int y = 0; y < kPanelRows; ++y)
                        for (int c = kPrintColumns - 1 - shift; c >= 0; --c)
                            m_p.PrintPixels[size_t(y)][size_t(c + shift)] = m_p.PrintPixels[size_t(y)][size_t(c)];
                }
                centring = false;
                column = std::max(0, value - 16);
                break;
            case 't':
                if (value == 0x11) {
                    // Running text is printed from column 0 and not centred, since it may be
                    // broken over several printed lines.
                    running = true;
                    centring = false;
                    w.Left = 0;
                }
                break;
            case 'z': w.Interval = toU8(value - 16 <= 0 ? 1 : value - 16); break;
            default:
                if (letter >= 0x20 && letter <= 0x2F)
                    w.Spacing = uint8_t(letter - 0x20);
                else if (letter >= 0x30 && letter <= 0x4F)
                    w.Shift = uint8_t(letter - 0x30);
                else if (letter >= 0x50 && letter <= 0x5F)
                    w.Font = uint8_t(letter - 0x50);
                break;
            }
            pos += hasValue ? 2 : 1;
        } else if (b >= 0xB0 && b <= 0xBF) {
            w.Spacing = uint8_t(b - 0xB0);
        } else if (b >= 0xC0 && b <= 0xDF) {
            // Shift codes take effect in print; RenderWindow passes over this range.
            w.Shift = uint8_t(b - 0xC0);
        } else if (b >= 0xE0 && b <= 0xEF) {
            w.Font = uint8_t(b - 0xE0);
        } else {
            const Glyph& g = glyph(w.Font, b);
            const int n = g.width();
            if (n > 0) {
                const int start = column + (m_printFirst ? 0 : w.Spacing);
                // A character that does not fit continues on the next printed line; the first one of a line is
                // drawn anyway, or the line would never end.
                if (running && !m_printFirst && start + n - 1 > 269 - int(w.Left)) {
                    place();
                    endColumn = int(w.Left) + column;
                    // The character has not been drawn yet, so the next call begins with it. With
                    // Left 0 a glyph 6 wide still fits at column 264, ending at 269, but at 265 it
                    // moves to the next line.
                    w.Position = pos;
                    continued = true;
                    return;
                }
                m_printFirst = false;
                const int height = g.height();
                const int bpc = g.bytesPerColumn();
                for (int j = 0; j < n; ++j) {
                    const int col = start + j;
                    // The columns cut here still count in column and m_printWidth below.
                    if (col >= kPrintColumns)
                        break;
                    for (int k = 0; k < height; ++k) {
                        const int row = w.Shift + k;
                        if (row > 7)
                            break;
                        m_p.PrintPixels[size_t(row)][size_t(col)] = glyphBit(g, bpc, j, k) ? DotLit : DotDark;
                    }
                }
                column = std::min(start + n, kColumnCap);
                m_printWidth = std::max(m_printWidth, column);
                m_printHigh = std::max(m_printHigh, std::min(height + int(w.Shift), kPanelRows - 1));
                m_printLow = std::min({m_printLow, int(w.Shift), kPanelRows - 1});
            }
        }
        ++pos;
    }
    // The text ended without a line end: what was drawn is printed and the record is through.
    place();
    endColumn = int(w.Left) + column;
    continued = false;
}

} // namespace kezo::inner
