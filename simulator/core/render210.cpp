// How KEZ turns panel code into dots: the page rules of the display fields and of printing over the shared line
// composer and window operations.
#include "simulator/core/simulation.h"

#include <algorithm>

namespace kezo::kez {

using render::DotDark;
using render::Esc;
using render::Token;

namespace {

// Lines stay in their window's rows; a transparent line leaves the columns before its start alone.
constexpr render::PlaceRules kRules{true, true};

// Field settings are stored in a byte, so values are held at the limits instead of wrapping: 300
// becomes 255, not 44.
uint8_t byteValue(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Puts the composed line into the target through the field's window as it is now, so window
// escapes earlier in the line already apply. measure() runs before it, while the composer still
// has the line's width and modes.
void flush(render::LineComposer& composer, DotBuffer& target, const TFieldState& f)
{
    composer.place(target, f.window(), kRules);
    composer.resetModes();
}

} // namespace

// Gives the display back to fields that another text had disabled, restarting each from the
// beginning of its own text. The display type is checked so that a field the panel does not have
// is not switched on.
void PanelSimulation::release(const TFieldState& f)
{
    // A text that holds the others keeps them off even after its own end, until prepare gives this
    // field a new text.
    if (f.HoldsOthers)
        return;
    const int type = m_db.Config.DisplayType;
    if (DestinationField.Disabled && type != DisplayLine) {
        DestinationField.Disabled = false;
        const std::string text = DestinationField.Text;
        SetDestination(text, -1);
    }
    if (LineField.Disabled && (type == DisplayLine || type == DisplayLineDestination || type == DisplayLineDestinationStop)) {
        LineField.Disabled = false;
        const std::string text = LineField.Text;
        SetLine(text, -1);
    }
    // A stop held through Esc::HoldStop stays off until the destination field is prepared again,
    // which clears StopHeld.
    if (StopField.Disabled && !DestinationField.StopHeld && hasStopField()) {
        StopField.Disabled = false;
        const std::string text = StopField.Text;
        SetStop(text, -1);
    }
}

// Runs the text from f.Pos until a page is complete and leaves in f where to go on. Live fields
// (no print, no preview) stop at every LF but the first, printing runs on to TargetPage, and a
// static preview to preview->Page. Text before the first LF is a lead-in: it is drawn, and the
// page after it is drawn over it.
void PanelSimulation::interpret(TFieldState& f, DotBuffer& target, render::LineComposer& composer, bool print,
                                PreviewPass* preview)
{
    const std::string_view text = f.Text;
    const int end = int(text.size()) + 1; // the position after the last byte
    // Pos counts from 1 and i from 0. For 5 bytes, end is 6, so Pos 0 starts at the first byte and
    // Pos 9 at the end of the text.
    size_t i = size_t(std::clamp(f.Pos, 1, end) - 1);
    const bool still = preview && preview->Static;
    // The preview warns of a line wider than its text area (from column 0 once ESC s placed it).
    const auto measure = [&] {
        if (!preview || f.Right <= f.Left)
            return;
        const int start = composer.centred() ? f.Left : 0;
        // Both edges belong to the window. With Left 10 and Right 111, a centred line may be 102
        // columns wide, any other 112.
        if (composer.width() > f.Right - start + 1)
            preview->Warning = true;
    };
    const auto finish = [&] {
        f.Pos = end;
        f.PageReady = true;
        f.Finished = true;
    };
    for (;;) {
        const Token t = render::nextToken(text, i);
        switch (t.kind) {
        case Token::EndOfText:
        case Token::Truncated: return; // no page: the next call starts at the same position
        case Token::Spacing: f.Spacing = byteValue(t.value); break;
        case Token::Shift: f.Shift = byteValue(t.value); break;
        case Token::Font: f.Font = byteValue(t.value); break;
        // Font, spacing and shift are read for each glyph, so a change in mid-line affects just
        // the glyphs after it.
        case Token::Glyph: composer.drawGlyph(m_db.Fonts.glyph(f.Font, t.value), f.Spacing, f.Shift); break;
        // Ends a line but not the page: the next line goes into the same target, often through
        // another window, and the page count stays as it is.
        case Token::FormFeed:
            measure();
            flush(composer, target, f);
            composer.clear(panelHeight());
            break;
        case Token::End:
            measure();
            flush(composer, target, f);
            // Printing needs nothing more than the dots now in the target, so the field's flags
            // and the other fields are left alone.
            if (print)
                return;
            f.Finished = true;
            f.PageReady = true;
            if (!preview)
                release(f);
            return;
        case Token::Repeat:
            measure();
            flush(composer, target, f);
            if (print)
                return;
            if (still) {
                finish();
                return;
            }
            composer.clear(panelHeight());
            // Goes back to the byte after the first LF, so the lead-in is not shown again. In "A",
            // LF, "B", LF, "C", VT the cycle starts at position 3 and the pages run B, C, B, C.
            f.Pos = f.CycleStart;
            f.Countdown = 0;
            f.PageReady = true;
            return;
        case Token::LineFeed:
            measure();
            flush(composer, target, f);
            composer.clear(panelHeight());
            if (still) {
                // the chosen page stands still: the text ends after it
                const bool first = f.FirstPage;
                f.FirstPage = false;
                if (first)
                    f.CycleStart = int(i) + 1;
                // The first LF ends page 0, and the n-th LF after it ends page n. The counter
                // rises just for the later ones, so Page 1 stops at the second LF with what stood
                // between the two.
                if ((first && preview->Page == 0) || (!first && ++f.PageCount == preview->Page)) {
                    finish();
                    return;
                }
                break;
            }
            if (f.FirstPage) {
                f.FirstPage = false;
                f.CycleStart = int(i) + 1;
                if (preview) {
                    // no other field to release
                } else if (!print) {
                    // The lead-in is over, so fields held by an earlier text may run again, unless
                    // this lead-in has asked to hold them itself.
                    release(f);
                } else if (f.TargetPage == 0) {
                    f.Pos = end;
                    f.PageReady = true;
                    f.Finished = true;
                    return;
                }
            } else if (!print) {
                // The next call goes on after this LF. The target keeps its dots, so the next page
                // is drawn over this one.
                f.Pos = int(i) + 1;
                f.PageReady = true;
                return;
            } else if (++f.PageCount == f.TargetPage) {
                f.Pos = end;
                f.PageReady = true;
                return;
            }
            break;
        case Token::Escape:
            switch (t.esc) {
            case Esc::Spacing: f.Spacing = byteValue(t.value); break;
            case Esc::Shift: f.Shift = byteValue(t.value); break;
            case Esc::Font: f.Font = byteValue(t.value); break;
            case Esc::HoldOthers:
                f.HoldsOthers = true;
                // Printing and previews work on field states of their own and must not stop the
                // live fields.
                if (!print && !preview)
                    for (TFieldState* o : {&LineField, &DestinationField, &StopField})
                        if (o->FieldKind != f.FieldKind)
                            o->Disabled = true;
                break;
            case Esc::ConfiguredWindow: resetToConfig(f); break;
            case Esc::Bottom: f.Bottom = byteValue(t.value); break;
            case Esc::Top: f.Top = byteValue(t.value); break;
            case Esc::Left:
                // Blanks the columns between the old left edge and the right one, so it has to
                // come before Left is changed.
                if (still && preview->Visible)
                    preview->Visible->fill(0, kDotRows - 1, f.Left, f.Right, DotDark);
                f.Left = byteValue(t.value);
                break;
            case Esc::Right: f.Right = byteValue(t.value); break;
            // This and the operations on the next lines work on dots already in the target. The
            // line still in the composer is not affected until it is flushed.
            case Esc::Invert: render::invertWindow(target, f.window()); break;
            case Esc::RotateRows: render::rotateRowsUp(target, f.window()); break;
            case Esc::RotateColumns: render::rotateColumnsLeft(target, f.window()); break;
            case Esc::Darken:
                // A preview for a firmware index below 4 ignores this escape, and likewise
                // Esc::Transparent; live fields and printing always obey both.
                if (!preview || preview->FirmwareIndex >= 4)
                    render::fillWindow(target, f.window(), DotDark);
                break;
            case Esc::Column: composer.setColumn(t.value); break;
            case Esc::HoldStop:
                if (!print && !preview) {
                    // The mark goes on the destination field whichever field runs the escape,
                    // because release looks for it there.
                    DestinationField.StopHeld = true;
                    StopField.Disabled = true;
                }
                break;
            case Esc::Transparent:
                if (!preview || preview->FirmwareIndex >= 4)
                    composer.setTransparent();
                break;
            case Esc::Interval: f.Interval = byteValue(t.value); break;
            case Esc::Skip:
            case Esc::Ignored: break;
            }
            break;
        }
    }
}

// Composes the next page of a live field into WorkDots and reports it through PageReady; play then
// copies it to the screen. A disabled or finished field is left as it is.
void PanelSimulation::RenderField(TFieldState& f)
{
    if (f.Disabled || f.Finished)
        return;
    ComposeDots.clear(panelHeight());
    // An empty text still reports a page, so the window that start blanked in WorkDots reaches the
    // screen.
    if (f.Text.empty()) {
        f.PageReady = true;
        return;
    }
    // A field released by this one's page must not be restarted under it.
    const TFieldState* outer = m_rendering;
    m_rendering = &f;
    interpret(f, WorkDots, ComposeDots, false);
    m_rendering = outer;
}

// Draws into the caller's buffer and composer. It needs no m_rendering guard, because a preview
// never releases other fields.
void PanelSimulation::RenderPreview(TFieldState& f, DotBuffer& display, render::LineComposer& composer,
                                    PreviewPass& pass)
{
    if (f.Finished)
        return;
    composer.clear(panelHeight());
    interpret(f, display, composer, false, &pass);
}

void PanelSimulation::RenderTextForField(std::string_view text, int kind, DotBuffer& buffer, int page)
{
    // FieldKind has to be set before prepare, which picks the window and presets by it. An unknown
    // kind prints as a line.
    PrintField.FieldKind = uint8_t(kind == FieldDestination || kind == FieldStop ? kind : FieldLine);
    prepare(PrintField, text, page);
    RenderText(PrintField, buffer);
}

void PanelSimulation::RenderText(TFieldState& f, DotBuffer& buffer)
{
    // Printing replays the text from its start over a blank buffer, so a picture also shows what
    // earlier pages left in places the later ones did not cover.
    buffer.fill(DotDark);
    if (f.Finished)
        return;
    m_printCompose.clear(panelHeight());
    interpret(f, buffer, m_printCompose, true);
}

} // namespace kezo::kez
