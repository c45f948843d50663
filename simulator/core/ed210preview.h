#pragma once
// The text editor's preview: the edited record played on the editor's own field state and dot buffers with the
// panel window's renderer, standing still on the page being edited or running page by page ("UKÁZKA"). The window
// calls TimerEdTimer every 100 ms and paints the visible buffer.
#include "simulator/core/simulation.h"

#include <string_view>

namespace kezo::kez {

// Cell size of the preview's dots: 4 pixels, 3 above 140 columns, 2 above 196, scaled by the window's width to
// 638 dots at the screen's resolution (rounded).
int previewCellSize(int panelLength, int windowWidth, int logicalDpi);

class EditorPreview {
public:
    // The database must outlive the preview; `kind` 1 lines, 2 destinations, 3 stops.
    explicit EditorPreview(PanelDatabase& db);

    void setKind(int kind);
    // Record number and kind of the field; the page-done mark clear, static.
    void setRecord(int number);
    // StartPreview: restarts with `code`; `page` is the page a static preview stands on (-1: none).
    void StartPreview(std::string_view code, int page);
    // ButtonUKAZKA: pages run (false) or the page stands still (true) from the next StartPreview on.
    void setStatic(bool still) { Field.EditorPreview = still; }
    bool running() const { return !Field.EditorPreview; }

    // TimerEdTimer: true when the picture must be repainted.
    bool TimerEdTimer();
    // RenderPreview: the next page into the display buffer.
    void RenderPreview();

    // What the grid shows at column c of panel row-from-top r: 0 dark, 1 lit, 2 outside the field.
    uint8_t dot(int column, int rowFromTop) const;
    bool warning() const { return Warning; }

    TFieldState Field;             // PreviewField; EditorPreview is the static mark
    DotBuffer Display{kDotColumns};
    DotBuffer Visible{kDotColumns};
    bool Warning = false;          // PanelVAROVANI
    int Page = -1;

private:
    void restartField(std::string_view code);
    int panelHeight() const;

    PanelDatabase& m_db;
    PanelSimulation m_renderer; // only its renderer is used: the preview has its own field and buffers
    render::LineComposer m_compose{kDotColumns};
    bool m_busy = false;
    bool m_repaint = false;
};

} // namespace kezo::kez
