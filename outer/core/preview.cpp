/*
 * Plays panel texts as dots, one page per step. The Show methods load a text into a field state;
 * Timer1Timer then takes each due field through FieldStep and RenderField to renderText, which
 * reads tokens from the field's position until a page ends and leaves the position for the next
 * step. Escapes in a text change that field's window and font and can suspend other fields, which
 * hold and resume coordinate. Screen and print rendering share one LinePlane and LineWidth, so one
 * text's rendering has to end before another's begins.
 */
#include "outer/core/preview.h"

#include <algorithm>

namespace kezo::outer {

using render::DotDark;
using render::DotNoField;
using render::Esc;
using render::Token;

namespace {

// The preview darkens the columns before a transparent line's start; printing leaves them.
constexpr render::PlaceRules kScreenRules{true, false};
constexpr render::PlaceRules kPrintRules{true, true};

render::Window windowOf(const FieldWindow& w) { return {w[EdgeBottom], w[EdgeTop], w[EdgeLeft], w[EdgeRight]}; }

// Saturates instead of wrapping: 300 becomes 255, not 44, and -1 becomes 0.
uint8_t byteValue(int v) { return uint8_t(std::clamp(v, 0, 255)); }

bool isEmptyText(std::string_view text) { return text.empty() || text == "\r"; }

} // namespace

Preview::Preview(PanelDatabase& db) : m_db(db)
{
    // The kinds come first because configuredWindow looks the window up by kind. The print states
    // need no window here: prepare fills it in before each print.
    LineState.Kind = FieldLine;
    DestState.Kind = FieldDestination;
    StopState.Kind = FieldStop;
    PrintLineState.Kind = FieldLine;
    PrintDestState.Kind = FieldDestination;
    PrintStopState.Kind = FieldStop;
    for (TFieldState* f : {&LineState, &DestState, &StopState}) {
        const render::Window w = configuredWindow(f->Kind);
        f->Left = byteValue(w.left);
        f->Right = byteValue(w.right);
        f->Top = byteValue(w.top);
        f->Bottom = byteValue(w.bottom);
    }
    ClearPixels();
    RepaintRequest = true;
}

TFieldState& Preview::field(int kind)
{
    switch (kind) {
    case FieldDestination: return DestState;
    case FieldStop: return StopState;
    default: return LineState;
    }
}

// The lower bound of 1 keeps panelLength() - 1 a valid last column even when the configuration
// holds 0.
int Preview::panelLength() const { return std::clamp(int(m_db.Config.PanelLength), 1, kPlaneColumns); }
int Preview::panelHeight() const { return std::clamp(int(m_db.Config.PanelHeight), 1, kPlaneRows); }

render::Window Preview::configuredWindow(int kind) const { return windowOf(m_db.Config.fieldWindow(kind)); }

const TFieldPreset& Preview::preset(int kind) const { return m_db.Config.fieldPreset(kind); }

// Within a tick the type passed to Timer1Timer counts, so the choice of fields and the escapes
// they run agree even if the configuration says otherwise.
int Preview::displayType() const { return m_inTick ? m_tickDisplayType : m_db.Config.DisplayType; }

bool Preview::hasStopField() const { return displayType() == 3 || displayType() == 4; }

bool Preview::escapesOfNewFirmware() const
{
    const int fw = m_inTick ? m_tickFirmware : m_db.Config.FwVersion;
    return fw == Fw308 || fw == Fw318;
}

// --- starting fields ---

void Preview::prepare(TFieldState& f, std::string_view text, int lastLine) const
{
    // Number, Suspended, EditorView and Ready are left as they are. A suspended field can thus be
    // given a new text, but it does not render until resume releases it.
    f.Text.assign(text);
    const render::Window w = configuredWindow(f.Kind);
    f.Left = byteValue(w.left);
    f.Right = byteValue(w.right);
    f.Top = byteValue(w.top);
    f.Bottom = byteValue(w.bottom);
    const TFieldPreset& p = preset(f.Kind);
    f.Font = p.Font;
    f.Spacing = p.Spacing;
    f.Shift = p.Shift;
    f.Interval = p.Interval;
    f.Position = 1;
    // A VT before the first LF repeats the text from its start, never from an index of the previous text.
    f.SecondLine = 1;
    f.PassStart = true;
    f.LineCount = 0;
    f.LastLine = lastLine;
    // Zero makes the field due at the next tick.
    f.Countdown = 0;
    f.Finished = false;
    f.Exclusive = false;
    f.HoldsStop = false;
}

void Preview::startField(TFieldState& f, std::string_view text, int lastLine)
{
    prepare(f, text, lastLine);
    LineWidth = 0;
    m_notices[size_t(index(f.Kind))] = false;
    // Uses the configured window that prepare has just restored. The display plane is not touched,
    // so the old page can stay visible until a new one is copied.
    render::fillWindow(WorkPlane, f.window(), DotDark);
}

void Preview::ShowLine(std::string_view text, int lastLine) { startField(LineState, text, lastLine); }

void Preview::ShowDestination(std::string_view text, int lastLine)
{
    startField(DestState, text, lastLine);
    if (hasStopField()) {
        // A copy, because prepare assigns to the very string that a view of StopState.Text would
        // point into.
        const std::string stopText = StopState.Text;
        ShowStop(stopText, 0);
    }
}

void Preview::ShowStop(std::string_view text, int lastLine)
{
    if (!hasStopField())
        return;
    startField(StopState, text, lastLine);
    // Unlike the other fields, the stop is also darkened in the display plane at once, so its old
    // page does not linger beside a new destination.
    render::fillWindow(DisplayPlane, StopState.window(), DotDark);
}

void Preview::showAt(TFieldState& f, const ItemList& list, int index)
{
    if (index < 0 || index >= list.count()) {
        f.Number = -1;
        f.Text.clear();
        return;
    }
    const std::string& entry = list.entry(index);
    const std::string_view key = entryKey(entry);
    int number = keyNumber(key);
    // The unnumbered destination's key holds no digits, so its number comes from the
    // configuration: 10000 with four-digit destinations, otherwise 1000.
    if (f.Kind == FieldDestination && (key == "0XXX" || key == "XXXX"))
        number = m_db.Config.fourDigitDestinations() ? 10000 : 1000;
    f.Number = entry.empty() ? -1 : number;
    f.Text.assign(entryData(entry));
}

void Preview::ShowLineAt(int index)
{
    showAt(LineState, m_db.LINKY, index);
    const std::string text = LineState.Text;
    ShowLine(text, -1);
}

void Preview::ShowDestinationAt(int index)
{
    showAt(DestState, m_db.CILE, index);
    const std::string text = DestState.Text;
    ShowDestination(text, -1);
}

void Preview::ShowStopAt(int index)
{
    // Number and text are stored even when the display type has no stop field; ShowStop then
    // returns without starting it.
    showAt(StopState, m_db.ZASTAVKY, index);
    const std::string text = StopState.Text;
    ShowStop(text, -1);
}

void Preview::RestartFields()
{
    // From the start of each text with the field's own window and preset: a restarted text draws as it did at
    // first, not with the shift or window its end left behind.
    for (TFieldState* f : {&LineState, &DestState, &StopState}) {
        if (f == &StopState && !hasStopField())
            continue;
        const std::string text = f->Text;
        // Calls startField rather than ShowDestination, which would start the stop a second time,
        // and passes on LastLine so that an editor's limit survives.
        startField(*f, text, f->LastLine);
    }
}

void Preview::EmptyTexts()
{
    // Positions stay as they were; renderText handles a lone CR before it looks at Position.
    for (TFieldState* f : {&LineState, &DestState, &StopState})
        f->Text = "\r";
}

// --- planes ---

void Preview::ClearPixels()
{
    DisplayPlane.fill(DotNoField);
    WorkPlane.fill(DotNoField);
}

void Preview::ClearDestinationField()
{
    render::fillWindow(WorkPlane, DestState.window(), DotDark);
    render::fillWindow(DisplayPlane, DestState.window(), DotDark);
}

void Preview::RequestRepaint()
{
    if (!TimerBusy)
        RepaintRequest = true;
}

void Preview::markOutside(const TFieldState& f)
{
    // Rows outside the window are marked whole, the others left and right of it. With a window
    // from column 10 to 50 and a length of 112, columns 0 to 9 and 51 to 111 are marked. A window
    // at column 0 makes the left range 0 to -1, which fill has to take as empty.
    const render::PlaneRect in = render::clip(f.window(), kPlaneColumns);
    const int last = panelLength() - 1;
    for (DotPlane* p : {&DisplayPlane, &WorkPlane})
        for (int r = 0; r < kPlaneRows; ++r) {
            if (in.empty() || r < in.r0 || r > in.r1) {
                p->fill(r, r, 0, last, DotNoField);
                continue;
            }
            p->fill(r, r, 0, in.c0 - 1, DotNoField);
            p->fill(r, r, in.c1 + 1, last, DotNoField);
        }
}

// --- holding and resuming ---

void Preview::hold(int kind)
{
    // The flag stops RenderField for this kind, while the picker change travels to the main window
    // in the tick's result.
    field(kind).Suspended = true;
    m_pickers[size_t(index(kind))] = PickerChange::Disabled;
    m_updatePickers = true;
}

void Preview::restart(TFieldState& f, const TFieldState& rendering)
{
    // The rendering field reads its own text: it is never restarted under itself.
    if (&f == &rendering)
        return;
    const std::string text = f.Text;
    switch (f.Kind) {
    case FieldLine: ShowLine(text, -1); break;
    case FieldDestination:
        // Repeats what ShowDestination does, but skips the stop when the stop is the field being
        // rendered.
        startField(DestState, text, -1);
        if (hasStopField() && &StopState != &rendering) {
            const std::string stopText = StopState.Text;
            ShowStop(stopText, 0);
        }
        break;
    default: ShowStop(text, -1); break;
    }
}

void Preview::resume(const TFieldState& rendering)
{
    // Exclusive stays set until prepare clears it. Held fields therefore come back when some field
    // without the flag reaches the first LF of a page or its end token.
    if (rendering.Exclusive)
        return;
    const int type = displayType();
    auto release = [&](TFieldState& f) {
        f.Suspended = false;
        m_pickers[size_t(index(f.Kind))] = PickerChange::Enabled;
        if (!rendering.EditorView)
            restart(f, rendering);
    };
    // The destination has to go first: its restart clears HoldsStop, which the test for the stop
    // reads. The types in these tests match the fields that Timer1Timer's order table plays.
    if (DestState.Suspended && type >= 1 && type <= 4)
        release(DestState);
    if (LineState.Suspended && (type == 0 || type == 2 || type == 4))
        release(LineState);
    if (StopState.Suspended && !DestState.HoldsStop && (type == 3 || type == 4))
        release(StopState);
    m_updatePickers = true;
}

// --- rendering ---

void Preview::endLine(TFieldState& f, DotPlane& target, bool print, bool clearAfter)
{
    if (!print) {
        LineWidth = LinePlane.width();
        const int left = f.Left, right = f.Right;
        // A centred line has to fit between the edges, any other line is measured from column 0.
        // With a window from 20 to 59, a centred line overflows from 41 columns, another from 61.
        // Windows of one column or less raise no notice, and a raised notice stays until
        // startField.
        if (right - left + 1 > 1 && right - (LinePlane.centred() ? left : 0) + 1 < LineWidth)
            m_notices[size_t(index(f.Kind))] = true;
    }
    LinePlane.place(target, f.window(), print ? kPrintRules : kScreenRules);
    if (clearAfter)
        LinePlane.clear(panelHeight());
    else
        LinePlane.resetModes();
}

void Preview::escape(TFieldState& f, const Token& t, DotPlane& target, bool print)
{
    // Printing obeys the gated escapes whatever the firmware; the screen does so only for the two
    // versions in escapesOfNewFirmware.
    const bool gated = print || escapesOfNewFirmware();
    switch (t.esc) {
    case Esc::Spacing: f.Spacing = byteValue(t.value); break;
    case Esc::Shift: f.Shift = byteValue(t.value); break;
    case Esc::Font: f.Font = byteValue(t.value); break;
    case Esc::HoldOthers:
        f.Exclusive = true;
        // A print must not suspend the preview's fields, so it sets just its own state's flag.
        if (!print)
            for (int k : {FieldLine, FieldDestination, FieldStop})
                if (k != f.Kind)
                    hold(k);
        break;
    case Esc::ConfiguredWindow: {
        const render::Window w = configuredWindow(f.Kind);
        f.Left = byteValue(w.left);
        f.Right = byteValue(w.right);
        f.Top = byteValue(w.top);
        f.Bottom = byteValue(w.bottom);
        break;
    }
    case Esc::Bottom: f.Bottom = byteValue(t.value); break;
    case Esc::Top: f.Top = byteValue(t.value); break;
    case Esc::Right: f.Right = byteValue(t.value); break;
    case Esc::Left:
        // Needs the old left edge, so it has to run before the assignment below.
        if (!print && f.EditorView)
            DisplayPlane.fill(0, kPlaneRows - 1, f.Left, f.Right, DotDark);
        f.Left = byteValue(t.value);
        break;
    // This and the next two act at once on dots already placed in the target. The line still being
    // composed is not affected, since it is placed when it ends.
    case Esc::Invert: render::invertWindow(target, f.window()); break;
    case Esc::RotateRows: render::rotateRowsUp(target, f.window()); break;
    case Esc::RotateColumns: render::rotateColumnsLeft(target, f.window()); break;
    case Esc::Darken:
        if (gated)
            render::fillWindow(target, f.window(), DotDark);
        break;
    case Esc::Column: LinePlane.setColumn(t.value); break;
    case Esc::HoldStop:
        if (!print) {
            // The flag goes to the destination whichever field's text holds the escape, because
            // resume and RenderField look for it there.
            DestState.HoldsStop = true;
            hold(FieldStop);
        }
        break;
    case Esc::Transparent:
        if (gated)
            LinePlane.setTransparent();
        break;
    case Esc::Interval: f.Interval = byteValue(t.value); break;
    case Esc::Skip:
    case Esc::Ignored: break;
    }
}

void Preview::renderText(TFieldState& f, DotPlane& target, bool print)
{
    LinePlane.clear(panelHeight());
    const std::string_view text = f.Text;
    if (isEmptyText(text)) {
        if (!print) {
            render::fillWindow(target, f.window(), DotDark);
            f.Ready = true;
            f.Finished = true;
        }
        return;
    }
    // Positions are 1-based, so a text of 10 bytes gives 11. Clamping to it makes i at most 10,
    // the text's size, where the loop finds the end of the text at once.
    const int end = int(text.size()) + 1; // the position after the last byte
    // In the editor view and in printing LFs count up to the last line and VT is no page end.
    const bool editorRules = print || f.EditorView;
    size_t i = size_t(std::clamp(f.Position, 1, end) - 1);
    for (;;) {
        const Token t = render::nextToken(text, i);
        switch (t.kind) {
        // Leaves without placing the line in progress or moving Position. Calls after the editor's
        // last line was reached also end here.
        case Token::EndOfText:
        case Token::Truncated: return;
        case Token::Spacing: f.Spacing = byteValue(t.value); break;
        case Token::Shift: f.Shift = byteValue(t.value); break;
        case Token::Font: f.Font = byteValue(t.value); break;
        case Token::Glyph: LinePlane.drawGlyph(m_db.Fonts.glyph(f.Font, t.value), f.Spacing, f.Shift); break;
        case Token::Escape: escape(f, t, target, print); break;
        // Places the line but continues the same page, and does not count as an LF.
        case Token::FormFeed: endLine(f, target, print, true); break;
        case Token::End:
            endLine(f, target, print, false);
            if (!print) {
                f.Ready = true;
                f.Finished = true;
                resume(f);
            }
            return;
        case Token::Repeat:
            // In the editor view the token is skipped, so text behind it is shown too.
            if (f.EditorView && !print)
                break;
            endLine(f, target, print, true);
            if (print)
                return;
            // The next page starts behind the first LF of this one, or at the text's start if no
            // LF has been met yet.
            f.Position = f.SecondLine;
            f.PassStart = true;
            f.Ready = true;
            return;
        case Token::LineFeed:
            endLine(f, target, print, true);
            // A page on the screen runs to its second LF. With one-byte glyphs in A LF B LF C, the
            // first LF sets SecondLine to 3 and rendering goes on; the second sets Position to 5,
            // so the next step starts at C.
            if (f.PassStart) {
                f.SecondLine = int(i) + 1;
                f.PassStart = false;
                // The first finished line is the point where fields held by an earlier text may
                // return, unless this text claims the panel itself.
                if (!print)
                    resume(f);
                if (editorRules && f.LastLine == 0) {
                    f.Position = end;
                    f.Ready = true;
                    f.Finished = true;
                    return;
                }
            } else if (!editorRules) {
                f.Position = int(i) + 1;
                f.PassStart = true;
                f.Ready = true;
                return;
            } else if (++f.LineCount == f.LastLine) {
                // LineCount leaves out the first LF, so a LastLine of 2 stops at the third.
                f.Position = end;
                f.Ready = true;
                return;
            }
            break;
        }
    }
}

void Preview::RenderField(TFieldState& f)
{
    if (f.Suspended)
        return;
    if (f.EditorView && !f.Exclusive && !(f.Kind == FieldStop && DestState.HoldsStop))
        markOutside(f);
    // While another field is in the editor view, this one does not draw, leaving the panel to the
    // edited text.
    for (const TFieldState* o : {&LineState, &DestState, &StopState})
        if (o != &f && o->EditorView)
            return;
    if (f.Finished)
        return;
    renderText(f, WorkPlane, false);
}

void Preview::FieldStep(TFieldState& f)
{
    LineWidth = 0;
    RenderField(f);
    // Suspended is read again after rendering because a stop text can suspend its own field. Ready
    // stays set once a page has been completed.
    if ((!f.Suspended || f.EditorView) && f.Ready) {
        if (f.EditorView) {
            // Takes the whole panel length rather than the window, so the area that markOutside
            // marked shows as well.
            DisplayPlane.copyFrom(WorkPlane, 0, kPlaneRows - 1, 0, panelLength() - 1);
        } else {
            // The window is read after rendering, so edges moved by the text's escapes decide what
            // is copied.
            const render::PlaneRect r = render::clip(f.window(), kPlaneColumns);
            if (!r.empty())
                DisplayPlane.copyFrom(WorkPlane, r.r0, r.r1, r.c0, r.c1);
        }
        RepaintRequest = true;
    }
    // An interval of 5 means the fifth tick from now, 500 ms. Intervals 0 and 1 both make the
    // field due at the next tick.
    f.Countdown = f.EditorView ? 1 : f.Interval;
}

TickResult Preview::Timer1Timer(uint8_t displayType, uint8_t fwVersion)
{
    // Counting comes before the busy test, so a tick that arrives during another still advances
    // the time.
    for (TFieldState* f : {&LineState, &DestState, &StopState})
        if (f->Countdown > 0)
            --f->Countdown;
    TickResult out;
    if (TimerBusy) {
        out.notices = m_notices;
        return out;
    }
    TimerBusy = true;
    m_inTick = true;
    m_tickDisplayType = displayType;
    m_tickFirmware = fwVersion;
    m_updatePickers = false;
    // Each tick reports its own changes, so those of the previous one are dropped here.
    m_pickers.fill(PickerChange::None);
    if (LineState.Countdown == 0 || DestState.Countdown == 0 || StopState.Countdown == 0) {
        constexpr int L = FieldLine, D = FieldDestination, S = FieldStop;
        // The destination leads so that its escapes can hold the stop and the line before they
        // render in the same tick. Kinds start at 1, which lets 0 end a row; a display type above
        // 4 plays nothing.
        static constexpr std::array<std::array<int, 3>, 5> order = {
            {{L, 0, 0}, {D, 0, 0}, {D, L, 0}, {D, S, 0}, {D, S, L}}};
        if (displayType < order.size())
            for (int kind : order[displayType]) {
                if (kind == 0)
                    break;
                TFieldState& f = field(kind);
                if (f.Countdown == 0 && !f.Finished)
                    FieldStep(f);
            }
    }
    out.ran = true;
    // The request is handed over and cleared, so each one is reported by a single tick.
    out.repaint = RepaintRequest;
    RepaintRequest = false;
    out.notices = m_notices;
    out.pickers = m_pickers;
    out.updatePickers = m_updatePickers;
    m_inTick = false;
    TimerBusy = false;
    return out;
}

// --- printing ---

void Preview::RenderItemForPrint(TFieldState& state, DotPlane& buffer)
{
    buffer.fill(DotDark);
    // The three callers below prepare the state first, so this stops only a state passed in
    // already finished.
    if (state.Finished)
        return;
    renderText(state, buffer, true);
}

void Preview::RenderLineForPrint(std::string_view text, int lastLine, DotPlane& buffer)
{
    prepare(PrintLineState, text, lastLine);
    LineWidth = 0;
    RenderItemForPrint(PrintLineState, buffer);
}

void Preview::RenderDestinationForPrint(std::string_view text, int lastLine, DotPlane& buffer)
{
    prepare(PrintDestState, text, lastLine);
    // Remains 0 after a print, because endLine measures lines for the screen only.
    LineWidth = 0;
    RenderItemForPrint(PrintDestState, buffer);
}

void Preview::RenderStopForPrint(std::string_view text, int lastLine, DotPlane& buffer)
{
    // There is no display type test as in ShowStop, so a stop text can be printed for a panel that
    // has no stop field.
    prepare(PrintStopState, text, lastLine);
    LineWidth = 0;
    RenderItemForPrint(PrintStopState, buffer);
}

} // namespace kezo::outer
