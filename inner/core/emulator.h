#pragma once
// The display emulator of gKEZO1: renders panel code with the panel database's fonts into the dot planes of the
// panel object, drives the windows, the zone and time text and the cycle player tick by tick, and renders single
// lines for the editors' print commands. GUI-free: the tick takes the main window's inputs as arguments and
// reports warnings, demonstration ends and repaints back to its caller.
//
// Whatever a window record, an escape value or a file holds, every read and write stays inside the planes and
// buffers: coordinates are clamped where they are used.
#include "inner/core/paneldatabase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kezo::inner {

inline constexpr int kPlaneRows = 28;
inline constexpr int kPlaneColumns = 271;
inline constexpr int kLineRows = 28;
inline constexpr int kLineColumns = 224;
inline constexpr int kPanelRows = 8;      // rows 0-7 of the planes are the panel
inline constexpr int kTickMs = 30;
inline constexpr int kPrintRows = 29;
inline constexpr int kPrintColumns = 271;
using PrintBuffer = std::array<std::array<uint8_t, kPrintColumns>, kPrintRows>;

// Dot values of the planes.
enum Dot : uint8_t { DotDark = 0, DotLit = 1, DotOutside = 2 };

// The main window's warning panels ("Příliš dlouhý nápis !").
enum WarningPanel : int {
    WarnLine = 0,    // PanelVAROVANI_L
    WarnDest = 1,    // PanelVAROVANI_C
    WarnStop = 2,    // PanelVAROVANI_Z
    WarnGeneral = 3, // PanelVAROVANI
};
inline constexpr int kWarningPanels = 4;

// What the tick reads from the main window: the clock check box CheckBoxCAS, the system time as text, the time
// box EditCAS (rewritten from the clock while the check box is ticked) and the zone box EditPASMO.
struct ClockInputs {
    bool useClock = false;
    std::string clockText; // e.g. "9:05:33"; the last three characters (the seconds) are dropped
    std::string timeBox;   // digits
    std::string zoneBox;   // digits
};

class Emulator {
public:
    explicit Emulator(PanelDatabase& panel);

    PanelDatabase& panel() { return m_p; }
    const PanelDatabase& panel() const { return m_p; }

    // --- what the editors and the main window call ---
    void ShowLine(const std::string& text, int stopPage);
    void ShowDestination(const std::string& text, int stopPage, int charLimit);
    void ShowStop(const std::string& text, int stopPage, int charLimit);
    void ShowMim(const std::string& text, int stopPage, int charLimit);
    void ShowZoneTime(int stopPage);
    // The form the main window and the configuration dialog call: text and the last argument are not used.
    void ShowZoneTime(const std::string& /*text*/, int stopPage, int /*unused*/) { ShowZoneTime(stopPage); }
    // Entry `index` of LINKY, CILE, ZASTAVKY or MIM; an index outside the list shows an empty text.
    void ShowLineAt(int index);
    void ShowDestinationAt(int index);
    void ShowStopAt(int index);
    void ShowMimAt(int index);
    // Windows 1-3 start their texts again (the font editor closed: changed glyphs show).
    void RestartTexts();
    void SelectCycleHalf(int kind);
    void ClearCycleHalf() { m_p.CycleHalfSelector = 0; }
    std::string AutoFormat(std::string_view text, int width) const;
    // CellSize from the main window's width and the window columns by panel type.
    void ApplyGeometry(int mainWindowWidth);
    void RequestRepaint();
    void ClearPixels();

    // Print rendering into the caller's buffer; `continued` is in and out.
    void RenderLineForPrint(const std::string& text, int stopLine, PrintBuffer& buffer, bool& continued,
                            bool& running, int& endColumn);
    void RenderDestinationForPrint(const std::string& text, int stopLine, PrintBuffer& buffer, bool& continued,
                                   bool& running, int& endColumn);
    void RenderStopForPrint(const std::string& text, int stopLine, PrintBuffer& buffer, bool& continued,
                            bool& running, int& endColumn);
    void RenderMimForPrint(const std::string& text, int stopLine, PrintBuffer& buffer, bool& continued,
                           bool& running, int& endColumn);
    void RenderItemForPrint(DisplayWindow& w, PrintBuffer& buffer, bool& continued, bool& running, int& endColumn);

    // --- the tick ---
    // One 30 ms tick. Returns true when the dot grid must be repainted from ShownPixels (RepaintRequested was
    // set; it is cleared). A tick that finds the previous one still running only counts the delays down.
    bool Timer1Timer(ClockInputs& in);
    // Rendering and committing one window (1-7), as the tick does.
    void RenderWindow(int kind);
    void CommitWindow(int kind);

    // --- outputs for the main window ---
    bool warning(WarningPanel panel) const { return m_warnings[size_t(panel)]; }
    const std::array<bool, kWarningPanels>& warnings() const { return m_warnings; }
    // The last time text the tick built ("9:05", empty without a time).
    const std::string& timeText() const { return m_timeText; }
    // Called when a demonstrated window (1 line, 2 destination, 3 stop, 5 special information) has been shown to
    // its end: the matching editor's "STOP" button is to be pressed.
    std::function<void(int kind)> onDemonstrationDone;

    // Texts the tick builds, exposed for the previews and tests.
    std::string zoneTimeText(const std::string& zoneBox) const;
    std::string cycleZoneText(const std::string& zoneBox) const;
    static std::string timeTextFromBox(const std::string& timeBox);

private:
    struct LineBuffer {
        std::array<std::array<uint8_t, kLineColumns>, kLineRows> dots{};
        int width = 0;
        int low = kLineRows; // lowest row used
        int high = -1;       // highest row used
        bool first = true;
        bool keepAbove110 = false; // "2.00": placing leaves columns above 110 alone
    };

    // geometry helpers (clamped to the planes)
    int panelLength() const;
    int panelHeight() const;
    static int colOf(int c);
    int left(const DisplayWindow& w) const { return colOf(w.Left); }
    int right(const DisplayWindow& w) const { return colOf(w.Right); }
    static int topRow(const DisplayWindow& w) { return std::max(0, 7 - int(w.Top)); }
    static int bottomRow(const DisplayWindow& w) { return std::min(7, 7 - int(w.Bottom)); }
    const Glyph& glyph(int font, uint8_t code) const;
    WarningPanel warningOf(int kind) const;

    void resetWindow(DisplayWindow& w, const WindowGeometry& g, int stopPage) const;
    void commonStart(int kind, const WindowGeometry& g, int stopPage, int charLimit);
    void clearArea(DotPlane& plane, const DisplayWindow& w);
    void showAt(ItemKind kind, int index);

    // renderer pieces
    void clearLine();
    void drawChar(DisplayWindow& w, uint8_t code);
    void blankColumn(DisplayWindow& w);
    void scroll(DisplayWindow& w);
    bool feed(DisplayWindow& w, bool allColumns);
    void overflowCheck(const DisplayWindow& w, int kind);
    void placeLine(const DisplayWindow& w);
    void pendingInversion(DisplayWindow& w);
    void fillWindow(const DisplayWindow& w, uint8_t value);
    void markOutside(int kind);
    int halfStartEffect(int kind) const;

    // cycle player
    void cyclePlayer();
    void buildHalf(int kind, const CycleHalf& h, bool rightSide);
    std::string separatorOf(const std::string& s, int& visible) const;

    // print
    void printPlace(const DisplayWindow& w, PrintBuffer& buffer, bool centring);
    void printStart(DisplayWindow& w, const std::string& text, const WindowGeometry& g, int stopLine);

    PanelDatabase& m_p;
    LineBuffer m_line;
    std::array<bool, kWarningPanels> m_warnings{};
    std::string m_timeText;
    std::string m_zoneBox;
    // print line extents
    int m_printWidth = 0;
    int m_printLow = kPlaneRows;
    int m_printHigh = -1;
    bool m_printFirst = true;
};

} // namespace kezo::inner
