/*
 * Runs the display fields of one panel, from received numbers to dots on the screen. One timer
 * compares the numbers with those last shown, looks up a text for a changed one and loads it into
 * its field. The other timer counts the fields down, renders those that are due into WorkDots and
 * copies finished windows to ScreenDots. A field's state carries everything between ticks, so a
 * text has to be loaded through prepare, which resets that state as a whole. The configuration is
 * read afresh at each step, and after a change to it ConfigurationChanged brings the fields back
 * in line.
 */
#include "simulator/core/simulation.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace kezo::kez {

using render::DotDark;

namespace {

// Four is the least width, not the most: 7 gives "0007", but 12345 stays "12345". Code that needs
// a fixed number of digits counts from the end.
std::string fourDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4.4d", v);
    return buf;
}

std::string threeDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3.3d", v);
    return buf;
}

render::Window windowOf(const FieldWindow& w) { return {w[EdgeBottom], w[EdgeTop], w[EdgeLeft], w[EdgeRight]}; }

} // namespace

PanelSimulation::PanelSimulation(PanelDatabase& db) : m_db(db)
{
    // The kinds must be set before resetToConfig, which chooses the window by them. PrintField
    // gets its window later, from prepare.
    LineField.FieldKind = FieldLine;
    DestinationField.FieldKind = FieldDestination;
    StopField.FieldKind = FieldStop;
    PrintField.FieldKind = FieldLine;
    for (TFieldState* f : {&LineField, &DestinationField, &StopField})
        resetToConfig(*f);
}

TFieldState& PanelSimulation::field(int kind)
{
    switch (kind) {
    case FieldDestination: return DestinationField;
    case FieldStop: return StopField;
    default: return LineField;
    }
}

render::Window PanelSimulation::configuredWindow(int kind) const { return windowOf(m_db.Config.fieldWindow(kind)); }

const TFieldPreset& PanelSimulation::preset(int kind) const { return m_db.Config.fieldPreset(kind); }

// Restores the window edges and nothing else, because Esc::ConfiguredWindow also calls it in the
// middle of a text, where font and spacing must last.
void PanelSimulation::resetToConfig(TFieldState& f) const
{
    const render::Window w = configuredWindow(f.FieldKind);
    f.Left = uint8_t(w.left);
    f.Right = uint8_t(w.right);
    f.Top = uint8_t(w.top);
    f.Bottom = uint8_t(w.bottom);
}

int PanelSimulation::panelHeight() const { return std::clamp(int(m_db.Config.PanelHeight), 1, kDotRows - 1); }

bool PanelSimulation::hasStopField() const
{
    const int type = m_db.Config.DisplayType;
    return type == DisplayDestinationStop || type == DisplayLineDestinationStop;
}

// --- fields ---

void PanelSimulation::prepare(TFieldState& f, std::string_view text, int target) const
{
    f.Text.assign(text);
    resetToConfig(f);
    // Window and presets follow FieldKind, so the kind must be right before the call.
    const TFieldPreset& p = preset(f.FieldKind);
    f.Font = p.Font;
    f.Spacing = p.Spacing;
    f.Shift = p.Shift;
    f.Interval = p.Interval;
    // A countdown of 0 makes the field due at the next tick of Timer1Timer.
    f.Countdown = 0;
    f.FirstPage = true;
    f.Pos = 1;
    // A VT before the first LF repeats the text from its start, never from a position of the previous text.
    f.CycleStart = 1;
    f.PageCount = 0;
    // Interpret compares this in its print branches alone; for a live field it has no effect.
    f.TargetPage = target;
    f.Finished = false;
    f.HoldsOthers = false;
    f.StopHeld = false;
}

void PanelSimulation::start(TFieldState& f, std::string_view text, int target)
{
    // The field being rendered reads its own text: it is never restarted under itself.
    if (&f == m_rendering)
        return;
    prepare(f, text, target);
    // Just the working buffer is blanked. The screen keeps the old picture until play copies the
    // first page of the new text.
    render::fillWindow(WorkDots, f.window(), DotDark);
}

// The text is copied first, because it may be a view of the field's own Text, which prepare
// overwrites.
void PanelSimulation::SetLine(std::string_view text, int target) { start(LineField, std::string(text), target); }

void PanelSimulation::SetDestination(std::string_view text, int target)
{
    start(DestinationField, std::string(text), target);
    // A new destination also restarts the stop text from its beginning, so the two start together.
    if (hasStopField()) {
        const std::string stopText = StopField.Text;
        SetStop(stopText, 0);
    }
}

void PanelSimulation::SetStop(std::string_view text, int target)
{
    // On a display type without a stop field the call does nothing.
    if (hasStopField())
        start(StopField, std::string(text), target);
}

void PanelSimulation::ClearDots()
{
    ScreenDots.fill(DotDark);
    WorkDots.fill(DotDark);
    // The texts are replaced but the fields are not restarted here; ConfigurationChanged does that
    // next.
    for (TFieldState* f : {&LineField, &DestinationField, &StopField})
        f->Text = "\r";
    // -1 differs from every number of 0 or more, so the next Timer2Timer looks up all values it
    // listens to again.
    LastLine = LastDestination = LastStop = -1;
}

void PanelSimulation::ApplyDisplayType()
{
    const int type = m_db.Config.DisplayType;
    // An unknown display type leaves the Disabled flags as they were.
    if (type < DisplayLine || type > DisplayLineDestinationStop)
        return;
    LineField.Disabled = !m_db.Config.hasLineField();
    DestinationField.Disabled = !m_db.Config.hasDestinationField();
    StopField.Disabled = !m_db.Config.hasStopField();
}

void PanelSimulation::ConfigurationChanged()
{
    ApplyDisplayType();
    ClearDots();
    // SetStop does nothing without a stop field, so the states are reset here directly as well.
    for (TFieldState* f : {&LineField, &DestinationField, &StopField}) {
        f->Finished = false;
        f->Countdown = 0;
        f->Pos = 1;
    }
    // ClearDots has just emptied the texts, so the fields start blank until Timer2Timer brings the
    // real ones.
    SetLine(std::string(LineField.Text), -1);
    SetDestination(std::string(DestinationField.Text), -1);
    SetStop(std::string(StopField.Text), -1);
}

// --- timers ---

void PanelSimulation::play(TFieldState& f)
{
    RenderField(f);
    // Disabled is tested again, because the text may have switched off its own field while it was
    // rendered.
    if (!f.Disabled && f.PageReady) {
        // The window as the text left it is copied, not the configured one, so dots the text drew
        // outside that last window don't reach the screen with this page.
        const render::PlaneRect r = render::clip(f.window(), kDotColumns);
        if (!r.empty())
            ScreenDots.copyFrom(WorkDots, r.r0, r.r1, r.c0, r.c1);
        f.PageReady = false;
        RepaintDots = true;
    }
    // Set even if no page was ready. An interval of 3 plays the field on every third tick; 0 plays
    // it on every tick.
    f.Countdown = f.Interval;
}

bool PanelSimulation::Timer1Timer(const std::function<void(const DotBuffer&)>& paint)
{
    // Counting comes before the Painting test, so a tick that arrives during painting still counts
    // down.
    for (TFieldState* f : {&LineField, &DestinationField, &StopField})
        if (f->Countdown > 0)
            --f->Countdown;
    if (Painting)
        return false;
    Painting = true;
    if (LineField.Countdown == 0 || DestinationField.Countdown == 0 || StopField.Countdown == 0) {
        static constexpr uint8_t L = FieldLine, D = FieldDestination, S = FieldStop;
        // The row is the display type, the entries the fields in playing order, with 0 as filler.
        // The destination comes first where there is one, so a text that holds the others stops
        // them within the same tick, and a later field's copy covers an earlier one where their
        // windows overlap.
        static constexpr std::array<std::array<uint8_t, 3>, 5> order = {
            {{L, 0, 0}, {D, 0, 0}, {D, L, 0}, {D, S, 0}, {D, S, L}}};
        const size_t type = m_db.Config.DisplayType;
        if (type < order.size())
            for (uint8_t kind : order[type]) {
                if (kind == 0)
                    break;
                TFieldState& f = field(kind);
                if (f.Countdown == 0)
                    play(f);
            }
    }
    // The result is true whenever a repaint was due, even without a paint function. The flag is
    // cleared after painting.
    const bool repaint = RepaintDots;
    if (repaint) {
        if (paint)
            paint(ScreenDots);
        RepaintDots = false;
    }
    Painting = false;
    return repaint;
}

void PanelSimulation::RequestRepaint()
{
    // A request made while a tick is running is dropped, as that tick clears the flag itself after
    // painting.
    if (!Painting)
        RepaintDots = true;
}

bool PanelSimulation::listensToLine() const
{
    const IbisListen in = m_db.listens();
    return in.l || in.lA || m_db.Config.on(OuterCommand::aL);
}

void PanelSimulation::Timer2Timer(const IbisValues& boxes)
{
    const IbisListen in = m_db.listens();
    boxes.read(in, LineValue, DestinationValue, StopValue);
    // The destination goes before the stop: it restarts the old stop text, and a changed stop
    // value then replaces that. An unchanged number never restarts its text.
    if ((in.z || in.zC) && DestinationValue != LastDestination) {
        LastDestination = DestinationValue;
        ShowDestination(DestinationValue);
    }
    if (listensToLine() && LineValue != LastLine) {
        LastLine = LineValue;
        ShowLine(LineValue);
    }
    if (in.zD && StopValue != LastStop) {
        LastStop = StopValue;
        ShowStop(StopValue);
    }
}

// --- look-ups ---

std::string PanelSimulation::numberText(int value) const
{
    // Takes the last three digits: 1234 gives "234", 1007 gives "7", and both 0 and 1000 give just
    // the closing CR.
    const std::string k = fourDigits(value);
    std::string digits = k.substr(k.size() - 3);
    // Up to two leading zeros go; line 000 shows nothing.
    size_t cut = 0;
    while (cut < 2 && digits[cut] == '0')
        ++cut;
    digits.erase(0, cut);
    if (digits == "0")
        digits.clear();
    return digits + '\r';
}

std::string PanelSimulation::formatStringText(std::string_view format, int value) const
{
    const std::string k = fourDigits(value);
    std::string out(format);
    // The byte 0xFF marks where the number goes, and the up to four characters after it say which
    // digits to show. "A", 0xFF, "0111", "B" with 1042 picks "042" and gives "A42B". Without the
    // mark the text stays as it is.
    const size_t ff = out.find('\xff');
    if (ff != std::string::npos) {
        // The mask's missing characters count as "0".
        const size_t maskLength = std::min<size_t>(4, out.size() - ff - 1);
        std::string selected;
        for (size_t m = 0; m < maskLength; ++m)
            if (out[ff + 1 + m] == '1' && m < k.size())
                selected += k[k.size() - 4 + m];
        // Leading zeros are dropped, but something always remains: all zeros, or a mask that picks
        // no digit, gives "0".
        const size_t first = selected.find_first_not_of('0');
        selected = first == std::string::npos ? "0" : selected.substr(first);
        out.replace(ff, 1 + maskLength, selected);
    }
    KeepFirstLine(out);
    return out;
}

void PanelSimulation::ShowLine(int value)
{
    int v = value;
    std::string k = fourDigits(v);
    const IbisListen in = m_db.listens();
    // Reads k and v at the time of the call, so the branch below can shorten both first. A number
    // that isn't in the list is shown as plain digits with index -1.
    auto lookUp = [&] {
        int i = -1;
        if (m_db.LINKY.FindItem(k, i)) {
            LineField.Text = m_db.LINKY.data(i);
            LineIndex = i;
        } else {
            LineField.Text = numberText(v);
            LineIndex = -1;
        }
        LineField.ItemNumber = v;
    };
    bool looked = false;
    if (in.lA || m_db.Config.on(OuterCommand::aL)) {
        // The thousands digit chooses the form: 0 shows the plain number, 1 to 9 use their format
        // string. Where that is missing, the rest is looked up: 5042 is searched as "0042" and is
        // shown as 42 if not found.
        const int d = v / 1000;
        const PanelFormatStrings& fs = m_db.FormatStrings;
        if (d == 0) {
            LineField.Text = numberText(v);
            LineField.ItemNumber = v;
            LineIndex = -1;
        } else if (d >= 1 && d <= 9 && !fs.Name.empty() && !fs.Strings[size_t(d)].empty()) {
            LineField.Text = formatStringText(fs.Strings[size_t(d)], v);
            LineField.ItemNumber = v;
            LineIndex = -1;
        } else {
            k[0] = '0';
            v %= 1000;
            lookUp();
            looked = true;
        }
    }
    // With l also on, a look-up of the unchanged number replaces the text chosen above, unless
    // that branch has already looked.
    if (in.l && !looked)
        lookUp();
    const std::string text = LineField.Text;
    SetLine(text, -1);
}

bool PanelSimulation::showRecord(TFieldState& f, int value, Marker& marker, int32_t& index)
{
    // The list follows from which field is passed, so f must be the destination or the stop field
    // itself, not a copy.
    const ItemList& list = &f == &DestinationField ? m_db.CILE : m_db.ZASTAVKY;
    int i = -1;
    if (!list.FindItem(fourDigits(value), i))
        return false;
    // Stored directly as well, so the field has the new text even where SetStop does nothing.
    f.Text = list.data(i);
    f.ItemNumber = value;
    const std::string text = f.Text;
    if (&f == &DestinationField)
        SetDestination(text, -1);
    else
        SetStop(text, -1);
    marker.Visible = false;
    // Hiding one marker can leave the other alone, which then moves to the middle.
    PlaceMarkers();
    index = i;
    return true;
}

void PanelSimulation::ShowDestination(int value)
{
    if (showRecord(DestinationField, value, NeniC, DestinationIndex))
        return;
    DestinationIndex = -1;
    const IbisListen in = m_db.listens();
    // The field keeps its previous text and the marker names the unknown number: 42 gives "z042"
    // or "zC0042". With both commands on, the zC form stands. Without a loaded file the marker
    // stays hidden.
    if (in.z)
        NeniC.Caption = "z" + threeDigits(value);
    if (in.zC)
        NeniC.Caption = "zC" + fourDigits(value);
    NeniC.Visible = !m_db.FileName.empty();
    PlaceMarkers();
}

void PanelSimulation::ShowStop(int value)
{
    if (showRecord(StopField, value, NeniZ, StopIndex))
        return;
    NeniZ.Caption = "zD" + fourDigits(value);
    NeniZ.Visible = !m_db.FileName.empty();
    PlaceMarkers();
}

void PanelSimulation::PlaceMarkers()
{
    const int gridTop = GridTop, gridHeight = GridHeight, markerHeight = MarkerHeight;
    if (NeniC.Visible && NeniZ.Visible) {
        // Two markers leave three equal gaps: in a grid 100 high with markers of 20, the gap is 20
        // and they start 20 and 60 below the top. A single one starts at 40.
        const int gap = (gridHeight - 2 * markerHeight) / 3;
        NeniC.Top = gridTop + gap;
        NeniZ.Top = NeniC.Top + markerHeight + gap;
        return;
    }
    for (Marker* m : {&NeniC, &NeniZ})
        if (m->Visible)
            m->Top = gridTop + (gridHeight - markerHeight) / 2;
}

std::string PanelSimulation::BuildHint() const
{
    if (m_db.FileName.empty())
        return {};
    const TOuterPanelConfig& c = m_db.Config;
    std::string hint = m_db.FileName + '\r';
    bool first = true;
    for (OuterCommand cmd : {OuterCommand::l, OuterCommand::lA, OuterCommand::aL, OuterCommand::z, OuterCommand::zC,
                             OuterCommand::zD, OuterCommand::zA, OuterCommand::zI, OuterCommand::aA}) {
        if (!c.on(cmd))
            continue;
        if (!first)
            hint += ',';
        // The name table is indexed by the command's enum value, so its order must follow the
        // enum, while the order in the hint comes from the list above.
        hint += kOuterCommandNames[size_t(cmd)];
        first = false;
    }
    return hint;
}

} // namespace kezo::kez
