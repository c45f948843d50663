#pragma once
// The display simulation of one KEZ panel (the GUI-free half of TForm210): the three display fields play the panel
// code of the texts found for the frame's IBIS values page by page into WorkDots; a ready page's window is copied
// into ScreenDots, which the dot grid paints. The print renderer draws one chosen page of a text into a caller's
// buffer. Both timers are functions a window (or a test) calls every 100 ms.
//
// Whatever an image or a text holds (windows, escape values, presets, fonts), nothing is read or written outside
// the 29 x 224 buffers: coordinates are clamped where they are used, and a line is written only into its window's
// rows.
#include "common/core/panelrender.h"
#include "simulator/core/ibisboxes.h"
#include "simulator/core/paneldatabase.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kezo::kez {

inline constexpr int kDotRows = render::kRows; // 29: buffer row 28 - p holds panel row p
inline constexpr int kDotColumns = 224;
inline constexpr int kTickMs = 100;
using DotBuffer = render::DotPlane;

// TFieldState.FieldKind, also the kind argument of RenderTextForField.
enum : uint8_t { FieldLine = 1, FieldDestination = 2, FieldStop = 3 };

struct TFieldState {
    int32_t ItemNumber = -1;       // record shown, -1 none
    uint8_t FieldKind = FieldLine;
    uint8_t Left = 0, Right = 0, Top = 0, Bottom = 0; // current window (rows upward from the panel's bottom)
    int32_t Pos = 1;               // 1-based position of the next byte of Text
    int32_t CycleStart = 1;        // position after the text's first LF
    int32_t PageCount = 0;         // LFs after the first (printing)
    int32_t TargetPage = -1;       // page printing stops at; no effect in the display fields
    bool FirstPage = true;         // no LF met yet
    uint8_t Font = 0, Spacing = 0, Shift = 0, Interval = 0;
    int32_t Countdown = 0;         // ticks before the next page
    bool PageReady = false;        // a page was composed into WorkDots
    bool Disabled = false;         // not part of the display type, or held by another field
    bool Finished = false;         // the CR was reached; the last page stays
    bool HoldsOthers = false;      // ESC b
    bool StopHeld = false;         // destination field: ESC w holds the stop field
    bool EditorPreview = false;    // only the text editor's preview sets it
    std::string Text = "\r";       // panel code

    render::Window window() const { return {Bottom, Top, Left, Right}; }
};

// What the text editor's preview asks of a render of its own field (RenderPreview).
struct PreviewPass {
    bool Static = true;            // the page `Page` stands still; else the pages run as on the panel
    int Page = -1;                 // static: 0 the part before the first LF, k the k-th LF after it, -1 all
    int FirmwareIndex = 5;         // ESC o and ESC x act from index 4
    DotBuffer* Visible = nullptr;  // static: ESC l darkens its window's columns there first
    bool Warning = false;          // set when a composed line was wider than its text area
};

// PanelNENI_C, PanelNENI_Z: the red "missing record" markers.
struct Marker {
    bool Visible = false;
    std::string Caption;
    int Top = 0;
};

class PanelSimulation {
public:
    // FormCreate's simulation part: fields of kinds 1-3 with a CR as text and the configured windows, values -1,
    // every dot dark. The database must outlive the simulation.
    explicit PanelSimulation(PanelDatabase& db);

    PanelDatabase& database() { return m_db; }

    int32_t LineValue = -1, DestinationValue = -1, StopValue = -1;
    int32_t LastLine = -1, LastDestination = -1, LastStop = -1;
    int32_t LineIndex = -1, DestinationIndex = -1, StopIndex = -1;
    TFieldState LineField, DestinationField, StopField, PrintField;
    DotBuffer ScreenDots{kDotColumns};
    DotBuffer WorkDots{kDotColumns};
    render::LineComposer ComposeDots{kDotColumns};
    bool Painting = false;
    bool RepaintDots = false;
    Marker NeniC{false, "NENI C", 0};
    Marker NeniZ{false, "NENI Z", 0};

    TFieldState& field(int kind);

    // --- renderer ---
    // Composes the field's next page into WorkDots; PageReady when a page is complete.
    void RenderField(TFieldState& field);
    // PrintField gets the text with the window and preset of `kind`; then RenderText up to page `page`
    // (0 = the part before the first LF).
    void RenderTextForField(std::string_view text, int kind, DotBuffer& buffer, int page);
    void RenderText(TFieldState& field, DotBuffer& buffer);
    // The editor's preview: the next page (running) or the chosen page (static) of `field` into `display`, with
    // no other field to hold or release.
    void RenderPreview(TFieldState& field, DotBuffer& display, render::LineComposer& composer, PreviewPass& pass);

    // --- fields ---
    // Start a text: configured window and preset, position 1, its window dark in WorkDots. SetStop works only for
    // display types 3 and 4; SetDestination then restarts the stop field too.
    void SetLine(std::string_view text, int target);
    void SetDestination(std::string_view text, int target);
    void SetStop(std::string_view text, int target);
    // Both buffers dark, the three texts a CR alone, the shown values -1.
    void ClearDots();
    // The fields' Disabled flags from the display type (types outside 0-4 leave them).
    void ApplyDisplayType();
    // After the configuration dialog: display type, ClearDots and the three fields started again.
    void ConfigurationChanged();

    // --- timers ---
    // Timer1Timer: countdowns, then the due fields in the display type's order; `paint` is called with ScreenDots
    // when the grid must be repainted. Returns whether it was.
    bool Timer1Timer(const std::function<void(const DotBuffer&)>& paint = {});
    // DrawGridPDrawCell: the grid was uncovered.
    void RequestRepaint();
    // Timer2Timer: reads the boxes the panel listens to (nothing while typing) and shows what changed.
    void Timer2Timer(const IbisValues& boxes);

    // --- look-ups ---
    void ShowLine(int value);
    void ShowDestination(int value);
    void ShowStop(int value);
    // Vertical places of the visible markers on the grid (run after every look-up).
    void PlaceMarkers();
    // Where the window has its grid and how high a marker is.
    int GridTop = 0;
    int GridHeight = 0;
    int MarkerHeight = 0;
    // Empty without an image path; else the path, CR and the commands the panel listens to.
    std::string BuildHint() const;

    // The line text of a value as ShowLine builds it without a record: the number text, or a format string's.
    std::string numberText(int value) const;
    std::string formatStringText(std::string_view format, int value) const;

private:
    void play(TFieldState& f);
    // Text, configured window and preset, position 1, target page, flags clear.
    void prepare(TFieldState& f, std::string_view text, int target) const;
    void start(TFieldState& f, std::string_view text, int target);
    // Destination or stop look-up; false when the list has no record of the value.
    bool showRecord(TFieldState& f, int value, Marker& marker, int32_t& index);
    void resetToConfig(TFieldState& f) const;
    render::Window configuredWindow(int kind) const;
    const TFieldPreset& preset(int kind) const;
    int panelHeight() const;
    bool hasStopField() const;
    bool listensToLine() const;
    void release(const TFieldState& f);
    // Interprets `f`'s text into `target` with `composer`; `print` for the print renderer's rules.
    void interpret(TFieldState& f, DotBuffer& target, render::LineComposer& composer, bool print,
                   PreviewPass* preview = nullptr);

    PanelDatabase& m_db;
    render::LineComposer m_printCompose{kDotColumns};
    const TFieldState* m_rendering = nullptr;
};

} // namespace kezo::kez
