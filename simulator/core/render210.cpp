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

uint8_t byteValue(int v) { return uint8_t(std::clamp(v, 0, 255)); }

void flush(render::LineComposer& composer, DotBuffer& target, const TFieldState& f)
{
    composer.place(target, f.window(), kRules);
    composer.resetModes();
}

} // namespace

void PanelSimulation::release(const TFieldState& f)
{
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
    if (StopField.Disabled && !DestinationField.StopHeld && hasStopField()) {
        StopField.Disabled = false;
        const std::string text = StopField.Text;
        SetStop(text, -1);
    }
}

void PanelSimulation::interpret(TFieldState& f, DotBuffer& target, render::LineComposer& composer, bool print)
{
    const std::string_view text = f.Text;
    const int end = int(text.size()) + 1; // the position after the last byte
    size_t i = size_t(std::clamp(f.Pos, 1, end) - 1);
    for (;;) {
        const Token t = render::nextToken(text, i);
        switch (t.kind) {
        case Token::EndOfText:
        case Token::Truncated: return; // no page: the next call starts at the same position
        case Token::Spacing: f.Spacing = byteValue(t.value); break;
        case Token::Shift: f.Shift = byteValue(t.value); break;
        case Token::Font: f.Font = byteValue(t.value); break;
        case Token::Glyph: composer.drawGlyph(m_db.Fonts.glyph(f.Font, t.value), f.Spacing, f.Shift); break;
        case Token::FormFeed:
            flush(composer, target, f);
            composer.clear(panelHeight());
            break;
        case Token::End:
            flush(composer, target, f);
            if (print)
                return;
            f.Finished = true;
            f.PageReady = true;
            release(f);
            return;
        case Token::Repeat:
            flush(composer, target, f);
            if (print)
                return;
            composer.clear(panelHeight());
            f.Pos = f.CycleStart;
            f.Countdown = 0;
            f.PageReady = true;
            return;
        case Token::LineFeed:
            flush(composer, target, f);
            composer.clear(panelHeight());
            if (f.FirstPage) {
                f.FirstPage = false;
                f.CycleStart = int(i) + 1;
                if (!print) {
                    release(f);
                } else if (f.TargetPage == 0) {
                    f.Pos = end;
                    f.PageReady = true;
                    f.Finished = true;
                    return;
                }
            } else if (!print) {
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
                if (!print)
                    for (TFieldState* o : {&LineField, &DestinationField, &StopField})
                        if (o->FieldKind != f.FieldKind)
                            o->Disabled = true;
                break;
            case Esc::ConfiguredWindow: resetToConfig(f); break;
            case Esc::Bottom: f.Bottom = byteValue(t.value); break;
            case Esc::Top: f.Top = byteValue(t.value); break;
            case Esc::Left: f.Left = byteValue(t.value); break;
            case Esc::Right: f.Right = byteValue(t.value); break;
            case Esc::Invert: render::invertWindow(target, f.window()); break;
            case Esc::RotateRows: render::rotateRowsUp(target, f.window()); break;
            case Esc::RotateColumns: render::rotateColumnsLeft(target, f.window()); break;
            case Esc::Darken: render::fillWindow(target, f.window(), DotDark); break;
            case Esc::Column: composer.setColumn(t.value); break;
            case Esc::HoldStop:
                if (!print) {
                    DestinationField.StopHeld = true;
                    StopField.Disabled = true;
                }
                break;
            case Esc::Transparent: composer.setTransparent(); break;
            case Esc::Interval: f.Interval = byteValue(t.value); break;
            case Esc::Skip:
            case Esc::Ignored: break;
            }
            break;
        }
    }
}

void PanelSimulation::RenderField(TFieldState& f)
{
    if (f.Disabled || f.Finished)
        return;
    ComposeDots.clear(panelHeight());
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

void PanelSimulation::RenderTextForField(std::string_view text, int kind, DotBuffer& buffer, int page)
{
    PrintField.FieldKind = uint8_t(kind == FieldDestination || kind == FieldStop ? kind : FieldLine);
    prepare(PrintField, text, page);
    RenderText(PrintField, buffer);
}

void PanelSimulation::RenderText(TFieldState& f, DotBuffer& buffer)
{
    buffer.fill(DotDark);
    if (f.Finished)
        return;
    m_printCompose.clear(panelHeight());
    interpret(f, buffer, m_printCompose, true);
}

} // namespace kezo::kez
