/*
 * Plays a record's code into dot buffers for the editor's preview. StartPreview loads the code and
 * resets the field from the panel's configuration; each timer tick may then render a page into
 * Display and copy it to Visible, which dot reads. The EditorPreview flag in Field separates the
 * still picture shown while editing from the running one.
 */
#include "simulator/core/ed210preview.h"

#include <algorithm>
#include <cmath>

namespace kezo::kez {

using render::DotDark;
using render::DotNoField;

// Lengths up to 140 start from 4, up to 196 from 3, longer ones from 2, scaled by the window's
// width against 638 at 96 dpi. A 1276 wide window at 96 dpi with length 140 gives 4 * 1276 / 638 =
// 8. The lower limits of 1 prevent division by zero and cells of no size.
int previewCellSize(int panelLength, int windowWidth, int logicalDpi)
{
    const int base = panelLength > 196 ? 2 : panelLength > 140 ? 3 : 4;
    const int scaled = std::max(1, int(std::lround(638.0 * logicalDpi / 96.0)));
    return std::max(1, int(std::lround(double(base) * windowWidth / scaled)));
}

EditorPreview::EditorPreview(PanelDatabase& db) : m_db(db), m_renderer(db)
{
    Field.EditorPreview = true;
    setKind(FieldLine);
}

int EditorPreview::panelHeight() const { return std::clamp(int(m_db.Config.PanelHeight), 1, kDotRows - 1); }

void EditorPreview::setKind(int kind)
{
    Field.FieldKind = uint8_t(kind == FieldDestination || kind == FieldStop ? kind : FieldLine);
}

void EditorPreview::setRecord(int number)
{
    Field.ItemNumber = number;
    Field.PageReady = false;
    Field.EditorPreview = true;
}

// Countdown 0 and Finished false let the next tick render at once. The edges are set before
// fillWindow, so that the new field is the one darkened.
void EditorPreview::restartField(std::string_view code)
{
    TFieldState& f = Field;
    f.Text.assign(code);
    const FieldWindow& w = m_db.Config.fieldWindow(f.FieldKind);
    f.Bottom = w[EdgeBottom];
    f.Top = w[EdgeTop];
    f.Left = w[EdgeLeft];
    f.Right = w[EdgeRight];
    const TFieldPreset& p = m_db.Config.fieldPreset(f.FieldKind);
    f.Font = p.Font;
    f.Spacing = p.Spacing;
    f.Shift = p.Shift;
    f.Interval = p.Interval;
    f.Countdown = 0;
    f.Pos = 1;
    f.CycleStart = 1;
    f.PageCount = 0;
    f.FirstPage = true;
    f.Finished = false;
    f.HoldsOthers = false;
    f.StopHeld = false;
    render::fillWindow(Display, f.window(), DotDark);
    Warning = false;
    m_repaint = true;
}

void EditorPreview::StartPreview(std::string_view code, int page)
{
    Page = page;
    restartField(code);
}

void EditorPreview::RenderPreview()
{
    TFieldState& f = Field;
    const bool still = f.EditorPreview;
    // Dots outside the field are marked in both buffers, but only in the panel's own rows, which
    // lie at the bottom of the buffer. If the clipped field is empty, the whole panel is marked.
    if (still && !f.HoldsOthers) {
        // the field's neighbourhood shows silver while editing
        const render::PlaneRect in = render::clip(f.window(), kDotColumns);
        const int first = kDotRows - panelHeight();
        for (DotBuffer* b : {&Display, &Visible})
            for (int r = first; r < kDotRows; ++r)
                for (int c = 0; c < kDotColumns; ++c)
                    if (in.empty() || r < in.r0 || r > in.r1 || c < in.c0 || c > in.c1)
                        b->at(r, c) = DotNoField;
    }
    // An empty record is finished at once: the dark field counts as a ready page, so the tick
    // still copies it, and later ticks do not render.
    if (f.Text.empty() || f.Text == "\r") {
        render::fillWindow(Display, f.window(), DotDark);
        f.Finished = true;
        f.PageReady = true;
        return;
    }
    PreviewPass pass;
    pass.Static = still;
    pass.Page = Page;
    pass.FirmwareIndex = m_db.firmwareIndex();
    pass.Visible = &Visible;
    m_renderer.RenderPreview(f, Display, m_compose, pass);
    // Only ever set here, so a warning from one page survives the pages after it until the preview
    // restarts.
    if (pass.Warning)
        Warning = true;
}

bool EditorPreview::TimerEdTimer()
{
    TFieldState& f = Field;
    // Counted down before the test, so an Interval of 5 brings the next page on the fifth tick. If
    // no page was ready, Countdown stays 0 and the next tick tries again.
    if (f.Countdown > 0)
        --f.Countdown;
    if (!m_busy && f.Countdown == 0 && !f.Finished) {
        m_busy = true;
        f.PageReady = false;
        RenderPreview();
        if (f.PageReady) {
            if (f.EditorPreview) {
                Visible = Display;
            } else {
                const render::PlaneRect in = render::clip(f.window(), kDotColumns);
                // A running preview copies only the field, so the surroundings in Visible stay as
                // they are.
                if (!in.empty())
                    Visible.copyFrom(Display, in.r0, in.r1, in.c0, in.c1);
            }
            m_repaint = true;
            f.Countdown = f.EditorPreview ? 1 : f.Interval;
        }
        m_busy = false;
    }
    // Read and cleared together, so a new page or a restart is reported to the caller once.
    const bool repaint = m_repaint;
    m_repaint = false;
    return repaint;
}

uint8_t EditorPreview::dot(int column, int rowFromTop) const
{
    // Row 0 from the top is buffer row kDotRows less the panel's height; the buffer takes the row
    // before the column.
    return Visible.dot(kDotRows - panelHeight() + rowFromTop, column);
}

} // namespace kezo::kez
