#pragma once
// gKEZO0's preview of the outer panel (the preview half of FormPANEL): three fields (line, destination, stop) play
// their texts page by page into a work plane, a field's window is copied into the display plane the dot grid
// paints, and the text editors' print commands render a text with a field's window and preset into a caller's
// buffer. GUI-free: the 100 ms tick is a function of the display type and firmware that reports what the main
// window has to repaint, which overflow notices it shows and which pickers are disabled.
//
// Whatever the database or a text holds (windows from an image, escape values, a panel height above 29 or a
// length above 256), nothing is read or written outside the planes or a caller's buffer.
#include "common/core/panelrender.h"
#include "outer/core/paneldatabase.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kezo::outer {

inline constexpr int kPlaneRows = render::kRows;           // 29
inline constexpr int kPlaneColumns = render::kMaxColumns;  // 256
inline constexpr int kPreviewTickMs = 100;
using DotPlane = render::DotPlane;

// Field kinds, also the index + 1 of the notices and pickers.
enum FieldKind : uint8_t { FieldLine = 1, FieldDestination = 2, FieldStop = 3 };
inline constexpr int kFieldCount = 3;

struct TFieldState {
    int32_t Number = -1;       // item shown (-1 none; 1000 or 10000 for an unnumbered destination)
    uint8_t Kind = FieldLine;
    uint8_t Left = 0, Right = 0, Top = 0, Bottom = 0; // current window
    int32_t Position = 1;      // 1-based index of the next byte to render
    int32_t SecondLine = 1;    // index after the first LF of the current page (the text's start before it)
    int32_t LineCount = 0;     // LFs counted in the editor view and in printing
    int32_t LastLine = -1;     // editor view and printing: LFs after which rendering stops (-1 none)
    bool PassStart = true;     // the next LF is the first of the page
    uint8_t Font = 0, Spacing = 0, Shift = 0, Interval = 1;
    int32_t Countdown = 0;     // ticks until the field renders again
    bool Ready = false;        // a page has been rendered
    bool Suspended = false;    // another field holds the panel
    bool Finished = false;     // the text reached its end; the page stays
    bool Exclusive = false;    // ESC b: this field's text holds the whole panel
    bool HoldsStop = false;    // destination: ESC w suspended the stop field
    bool EditorView = false;   // a text editor shows its text in this field
    std::string Text = "\r";   // panel code

    render::Window window() const { return {Bottom, Top, Left, Right}; }
};

// What a tick did to a picker's group box (LINKA, CÍL, ZASTÁVKA): ESC b and ESC w disable, resuming enables.
enum class PickerChange : uint8_t { None, Disabled, Enabled };

// What one tick tells the main window.
struct TickResult {
    bool ran = false;     // false: a tick was still running; this one only counted down
    bool repaint = false; // paint the grid from DisplayPlane
    // Overflow notices PanelVAROVANI_L, PanelVAROVANI_C, PanelVAROVANI_Z.
    std::array<bool, kFieldCount> notices{};
    // Picker group boxes LINKA, CÍL, ZASTÁVKA changed by this tick (the last change wins). Changes, not states:
    // the configuration dialog enables and disables the group boxes too.
    std::array<PickerChange, kFieldCount> pickers{};
    bool updatePickers = false; // the main window updates its pickers
};

class Preview {
public:
    // The fields of FormCreate (number -1, text one CR, windows of the configuration), every dot outside a field,
    // countdowns 0.
    explicit Preview(PanelDatabase& db);

    PanelDatabase& database() { return m_db; }

    TFieldState LineState, DestState, StopState;
    TFieldState PrintLineState, PrintDestState, PrintStopState;
    DotPlane DisplayPlane; // what the grid shows
    DotPlane WorkPlane;    // where the fields render
    render::LineComposer LinePlane;
    bool TimerBusy = false;
    bool RepaintRequest = false;
    int LineWidth = 0; // width of the line just ended

    TFieldState& field(int kind);

    // Start a field with a text (panel code) and the editor's last line (-1: none).
    void ShowLine(std::string_view text, int lastLine);
    void ShowDestination(std::string_view text, int lastLine);
    void ShowStop(std::string_view text, int lastLine);
    // Entry `index` of LINKY, CILE or ZASTAVKY; an index outside the list shows an empty text as number -1.
    void ShowLineAt(int index);
    void ShowDestinationAt(int index);
    void ShowStopAt(int index);
    // The three fields start their texts again, due at the next tick (the fonts changed).
    void RestartFields();
    // "New": the three fields' texts become one CR.
    void EmptyTexts();

    void ClearPixels();           // both planes: every dot outside a field
    void ClearDestinationField(); // the destination window dark in both planes
    void RequestRepaint();        // unless a tick is painting

    // Print rendering into a caller's 29 x 256 buffer (0 dark, 1 lit, rows as in the planes): the field's window
    // and preset, position 1, the last line; the preview's fields are not touched.
    void RenderLineForPrint(std::string_view text, int lastLine, DotPlane& buffer);
    void RenderDestinationForPrint(std::string_view text, int lastLine, DotPlane& buffer);
    void RenderStopForPrint(std::string_view text, int lastLine, DotPlane& buffer);
    void RenderItemForPrint(TFieldState& state, DotPlane& buffer);

    // The 100 ms tick (Timer1Timer).
    TickResult Timer1Timer(uint8_t displayType, uint8_t fwVersion);
    // One field as the tick runs it: render, present, set the countdown.
    void FieldStep(TFieldState& f);
    void RenderField(TFieldState& f);

    bool notice(int kind) const { return m_notices[size_t(index(kind))]; }

    int panelLength() const;
    int panelHeight() const;

private:
    static int index(int kind) { return kind == FieldDestination ? 1 : kind == FieldStop ? 2 : 0; }
    render::Window configuredWindow(int kind) const;
    const TFieldPreset& preset(int kind) const;
    int displayType() const;
    bool escapesOfNewFirmware() const;
    bool hasStopField() const;

    void prepare(TFieldState& f, std::string_view text, int lastLine) const;
    void startField(TFieldState& f, std::string_view text, int lastLine);
    void showAt(TFieldState& f, const ItemList& list, int index);
    void restart(TFieldState& f, const TFieldState& rendering);
    void resume(const TFieldState& rendering);
    void markOutside(const TFieldState& f);
    void renderText(TFieldState& f, DotPlane& target, bool print);
    void endLine(TFieldState& f, DotPlane& target, bool print, bool clearAfter);
    void escape(TFieldState& f, const render::Token& t, DotPlane& target, bool print);
    void hold(int kind);

    PanelDatabase& m_db;
    std::array<bool, kFieldCount> m_notices{};
    std::array<PickerChange, kFieldCount> m_pickers{};
    bool m_updatePickers = false;
    // During a tick: the display type and firmware it was given.
    bool m_inTick = false;
    uint8_t m_tickDisplayType = 0;
    uint8_t m_tickFirmware = 0;
};

} // namespace kezo::outer
