/*
 * Keeps one record of an outer panel in step in three forms: the byte string Code, the mnemo rows
 * in Grid and the text rows in Text. An edit on the TEXT page goes through regenerate, which
 * rebuilds Code and then reprints Grid; an edit in the grid compiles Code and then refreshes Text.
 * Either way the preview restarts from the new Code. Activate has to run before records are shown,
 * because the kind selects the list and MaxLength decides how keys appear in the number box. Edits
 * stay in the editor until Store writes them to the list, and NotifyPanel then marks the database
 * modified.
 */
#include "simulator/core/ed210.h"

#include "simulator/core/paneldatabase.h"
#include "simulator/core/simulation.h"
#include "simulator/core/strings.h"

#include <algorithm>
#include <cstdio>

namespace kezo::kez {

namespace {

// False for an empty string, so callers can tell an empty number box from one full of X's.
bool allX(std::string_view s) { return !s.empty() && s.find_first_not_of('X') == std::string_view::npos; }

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Stops growing at 99999, so long input cannot overflow: "123456" reaches 12345, then 123456,
// which is cut to 99999. Characters other than digits are skipped.
int valueOf(std::string_view digits)
{
    int v = 0;
    for (char c : digits)
        if (c >= '0' && c <= '9')
            v = std::min(v * 10 + (c - '0'), 99999);
    return v;
}

// The precision in the format pads with zeros: 7 gives "007" for width 3 and "0007" for any other
// width. The width is a minimum, so a larger value is not cut.
std::string formatted(int value, int width)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, width == 3 ? "%3.3d" : "%4.4d", value);
    return buf;
}

} // namespace

Ed210Editor::Ed210Editor(PanelDatabase& db, PanelSimulation* panel, Asker& asker)
    : Text(db, EdLines), Preview(db), m_db(db), m_panel(panel), m_asker(asker)
{
    Text.Page.Autoformat = true;
}

ItemKind Ed210Editor::itemKind() const
{
    return m_kind == EdStops ? ItemKind::Stops : m_kind == EdDestinations ? ItemKind::Destinations : ItemKind::Lines;
}

std::string Ed210Editor::caption(int slot) const
{
    const std::string s(1, addressChar(slot));
    switch (m_kind) {
    case EdDestinations: return "[" + s + "]  " + resText(265);
    case EdStops: return "[" + s + "]  " + resText(266);
    default: return " [" + s + "]  " + resText(264);
    }
}

// An unknown kind falls back to lines. The kind and MaxLength are set before ShowRecord at the
// end, which reads both through list() and fill. A startIndex outside the list gives a cleared
// form.
void Ed210Editor::Activate(int kind, int startIndex)
{
    m_kind = kind == EdDestinations || kind == EdStops ? kind : EdLines;
    Text.setKind(m_kind);
    Preview.setKind(m_kind);
    const TOuterPanelConfig& c = m_db.Config;
    WEnabled = m_kind == EdDestinations && m_db.firmwareIndex() >= 3;
    using C = OuterCommand;
    switch (m_kind) {
    case EdLines:
        if (c.on(C::l))
            MaxLength = 3;
        // Tested after the three-digit command, so four digits win when both are on. With none of
        // these commands on, MaxLength keeps its earlier value.
        if (c.on(C::lA) || c.on(C::aL))
            MaxLength = 4;
        Text.Page.BlockLeft = c.DestWindow[EdgeLeft] < c.LineWindow[EdgeLeft];
        break;
    case EdDestinations:
        if (c.on(C::z))
            MaxLength = 3;
        if (c.on(C::zC))
            MaxLength = 4;
        Text.Page.BlockLeft = !(c.DestWindow[EdgeLeft] < c.LineWindow[EdgeLeft]);
        break;
    default:
        MaxLength = 4;
        Text.Page.TwoRows = false;
        break;
    }
    Running = false;
    Preview.setStatic(true);
    DataMenusEnabled = !list().empty();
    UpDownMax = std::max(0, list().count() - 1);
    ShowRecord(startIndex);
}

int Ed210Editor::recordNumber(std::string_view key) const
{
    // The X record gets the number just past the largest the box can hold, 1000 after 999 or 10000
    // after 9999, so it cannot collide with a numbered record.
    if (key == kUnnumberedKey)
        return MaxLength == 3 ? 1000 : 10000;
    return keyNumber(key);
}

// --- number box ---

bool Ed210Editor::acceptKey(char c, std::string_view rest)
{
    if (c == '\b')
        return true;
    if (int(rest.size()) >= MaxLength)
        return false;
    bool ok = false;
    // X's and digits never mix: an X needs an empty box or one holding only X's, and a digit is
    // refused once the box holds X's. With "12" in the box X is refused, with "X" the digit 1 is.
    if (m_kind == EdDestinations && c == 'X')
        ok = rest.empty() || allX(rest);
    else if (c >= '0' && c <= '9')
        ok = !allX(rest);
    if (ok) {
        NumberTyped = true;
        DeleteOneEnabled = false;
    }
    return ok;
}

bool Ed210Editor::acceptableNumberBox(std::string_view text) const
{
    return int(text.size()) <= MaxLength && (text.empty() || allDigits(text) || (m_kind == EdDestinations && allX(text)));
}

// Pads before looking up, so with MaxLength 3 "7" becomes "007" and a single "X" becomes "XXX". An
// empty box skips this and ends in a cleared form, since boxKey then gives no key.
void Ed210Editor::numberEnter()
{
    NumberTyped = false;
    if (!EditN.empty()) {
        if (m_kind == EdDestinations && EditN.find('X') != std::string::npos)
            EditN = std::string(size_t(MaxLength), 'X');
        else
            EditN = formatted(valueOf(EditN), MaxLength);
    }
    ShowByNumber();
}

void Ed210Editor::numberExit()
{
    // numberEnter has already cleared the flag, so leaving the box after Enter does not format it
    // again. Unlike Enter, leaving does not look up the record.
    if (!NumberTyped)
        return;
    NumberTyped = false;
    if (EditN.empty())
        return;
    EditN = allX(EditN) ? std::string(size_t(MaxLength), 'X') : formatted(valueOf(EditN), MaxLength);
}

// An empty result means that no record can be meant: the box is empty, mixed, or holds X's outside
// the destinations editor. Callers must test for it before searching the list.
std::string Ed210Editor::boxKey() const
{
    if (EditN.empty())
        return {};
    if (allX(EditN))
        return m_kind == EdDestinations ? std::string(kUnnumberedKey) : std::string();
    if (!allDigits(EditN))
        return {};
    return itemKey(valueOf(EditN));
}

// --- records ---

void Ed210Editor::fill(int index)
{
    const std::string key = list().key(index);
    Code = list().data(index);
    // Keys in the list have four characters; a three-digit box drops the first, so "0123" shows as
    // "123" and "XXXX" as "XXX".
    EditN = MaxLength == 3 ? key.substr(1) : key;
    Preview.setRecord(recordNumber(key));
    Text.Page.Autoformat = true;
    showCode();
    // The loaded code becomes the state that Undo returns to.
    UndoCode = Code;
    Preview.StartPreview(Code, -1);
}

void Ed210Editor::showCode()
{
    Grid = CodesToMnemo(Code, mnemo());
    if (Grid.empty())
        Grid.emplace_back();
    // A true result means the TEXT page cannot express this code, so the MNEMO page is chosen;
    // otherwise a later rebuild from the text rows would lose part of it.
    const bool unrepresentable = Text.CodesToText(joinMnemoRows(Grid));
    PreviewButton = Grid.size() > 2 || Text.MultiPage;
    MnemoPage = unrepresentable;
}

void Ed210Editor::ShowRecord(int index)
{
    UpDownPosition = index;
    if (index < 0 || index >= list().count()) {
        Preview.setRecord(-1);
        ClearForm();
        return;
    }
    fill(index);
}

// Leaves EditN alone, so a number typed for a record that does not exist yet stays in the box and
// Store can use it. The row flags are reset before regenerate because Code is built from them.
void Ed210Editor::ClearForm()
{
    Text.Edit1.clear();
    Text.Edit2.clear();
    Text.PreviousRow2.clear();
    otext::TextPage& p = Text.Page;
    p.Inverted1 = p.Inverted2 = p.Swapped = p.Block = p.W = false;
    p.Autoformat = true;
    Text.Row1.Centred = Text.Row2.Centred = true;
    regenerate(-1);
    // Replaces what regenerate has just printed, so an empty record starts with one blank row.
    Grid = {std::string()};
    MnemoPage = false;
    PreviewButton = false;
    Preview.Warning = false;
    UndoCode = "\r";
    UndoEnabled = false;
}

// The order matters: the text is rebuilt with the current Left and Right, and only then does
// resetArea drop an edge stretched by blockClicked. Grid is printed from the new Code and keeps at
// least one row.
void Ed210Editor::regenerate(int page)
{
    Code = Text.RebuildFromText();
    PreviewButton = Text.MultiPage; // SplitRows shows the button exactly for several pages
    Text.resetArea();
    Grid = CodesToMnemo(Code, mnemo());
    if (Grid.empty())
        Grid.emplace_back();
    Preview.StartPreview(Code, page);
}

void Ed210Editor::ShowByNumber()
{
    const std::string key = boxKey();
    const int index = key.empty() ? -1 : list().find(key);
    if (index >= 0) {
        ShowRecord(index);
        DeleteOneEnabled = true;
        return;
    }
    ClearForm();
    DeleteOneEnabled = false;
}

int Ed210Editor::replaceQuestion() const
{
    return m_kind == EdDestinations ? 403 : m_kind == EdStops ? 405 : 406;
}
int Ed210Editor::deleteQuestion() const { return m_kind == EdDestinations ? 408 : m_kind == EdStops ? 410 : 409; }
int Ed210Editor::deleteAllQuestion() const
{
    return m_kind == EdDestinations ? 411 : m_kind == EdStops ? 413 : 412;
}

// The code is built first, from the text rows or from the checked grid, then the key is worked
// out, then an overwrite is confirmed. Each false return comes before the list has changed, but
// Code, Grid and EditN may already be rebuilt or reformatted.
bool Ed210Editor::Store()
{
    if (EditN.empty())
        return false;
    if (!MnemoPage) {
        regenerate(Text.CurrentLine);
    } else {
        std::string message;
        // CheckMnemo returns true for an error. The compiler drops what it cannot read, so without
        // this check a mistyped token would vanish silently from the stored record.
        if (CheckMnemo(Grid, mnemo(), message)) {
            m_asker.ask(FormatMsg(465, message), Buttons::Ok, Severity::Error);
            return false;
        }
        Code = GridToCodes(Grid, mnemo());
    }
    ItemList& items = list();
    std::string key;
    int number = 0;
    if (m_kind == EdDestinations && allX(EditN)) {
        EditN = std::string(size_t(MaxLength), 'X');
        key = kUnnumberedKey;
        number = MaxLength == 3 ? 1000 : 10000;
    } else {
        if (!allDigits(EditN))
            return false;
        number = valueOf(EditN);
        key = itemKey(number);
        if (key.empty())
            return false;
        EditN = formatted(number, MaxLength);
    }
    if (items.contains(key) && !m_asker.confirm(FormatMsg(replaceQuestion(), EditN)))
        return false;
    const int index = storeUnderKey(items, key, Code);
    if (index < 0)
        return false;
    if (key != kUnnumberedKey) {
        // Reprinting from Code replaces the rows as typed with the printer's own form of the same
        // code.
        Grid = CodesToMnemo(Code, mnemo());
        if (Grid.empty())
            Grid.emplace_back();
        PreviewButton = Grid.size() > 2;
    }
    Preview.setRecord(number);
    UpDownMax = items.count() - 1;
    UpDownPosition = index;
    DataMenusEnabled = true;
    DeleteOneEnabled = true;
    // The stored code is the new starting point for Undo, so there is nothing left to take back.
    UndoCode = Code;
    UndoEnabled = false;
    NotifyPanel();
    return true;
}

void Ed210Editor::NewRecord()
{
    ClearForm();
    EditN.clear();
}

// Finds the record by the number in the box, not by UpDownPosition, so a number without a record
// deletes nothing.
bool Ed210Editor::DeleteOne()
{
    const std::string key = boxKey();
    ItemList& items = list();
    const int index = key.empty() ? -1 : items.find(key);
    if (index < 0)
        return false;
    if (!m_asker.confirm(FormatMsg(deleteQuestion(), EditN)))
        return false;
    items.remove(index);
    ClearForm();
    // Shows the previous entry, or the new first one when the first was deleted: removing index 5
    // shows 4, removing 0 shows 0. This index is valid whenever the list still has entries.
    const int neighbour = std::max(0, index - 1);
    UpDownMax = std::max(0, items.count() - 1);
    UpDownPosition = neighbour;
    if (!items.empty()) {
        fill(neighbour);
    } else {
        EditN.clear();
        DeleteOneEnabled = false;
    }
    DataMenusEnabled = !items.empty();
    NotifyPanel();
    return true;
}

bool Ed210Editor::DeleteAll()
{
    ItemList& items = list();
    if (items.empty() || !m_asker.confirm(resText(deleteAllQuestion())))
        return false;
    items.clear();
    UpDownPosition = UpDownMax = 0;
    EditN.clear();
    ClearForm();
    Preview.Warning = false;
    DataMenusEnabled = false;
    DeleteOneEnabled = false;
    NotifyPanel();
    return true;
}

// Goes back in one step to the code last loaded, stored or cleared, however many edits came after
// it. UndoCode itself stays, and showCode may change the page if the text rows cannot hold the
// code.
void Ed210Editor::Undo()
{
    Code = UndoCode;
    Preview.StartPreview(Code, -1);
    showCode();
    UndoEnabled = false;
}

// --- editing ---

void Ed210Editor::textEdited()
{
    // An emptied row must lose its inversion before the rebuild, in line with setInverted, which
    // refuses a row without text.
    if (Text.Edit1.empty())
        Text.Page.Inverted1 = false;
    if (Text.Edit2.empty())
        Text.Page.Inverted2 = false;
    regenerate(Text.CurrentLine);
    PreviewButton = Text.MultiPage;
    Preview.Warning = false;
    UndoEnabled = true;
}

// Grid is not reprinted here, so the rows stay as the user typed them. The result of CodesToText
// is ignored because the user stays on the MNEMO page; leaveMnemo asks about it later.
void Ed210Editor::gridEdited()
{
    UndoEnabled = true;
    Code = GridToCodes(Grid, mnemo());
    Text.CodesToText(joinMnemoRows(Grid));
    Preview.StartPreview(Code, Text.CurrentLine);
}

void Ed210Editor::gridKey(bool removed)
{
    if (Grid.empty())
        Grid.emplace_back();
    // Without a removal Code and the preview stay as they are, and only the text rows follow the
    // grid.
    if (removed) {
        Code = GridToCodes(Grid, mnemo());
        Preview.StartPreview(Code, Text.CurrentLine);
    }
    Text.CodesToText(joinMnemoRows(Grid));
    PreviewButton = Grid.size() > 2;
    Preview.Warning = false;
    UndoEnabled = true;
}

// The row index doubles as the preview's page, and no selection (-1) counts as row 0.
void Ed210Editor::selectGridRow(int row)
{
    Text.CurrentLine = std::max(0, row);
    Preview.StartPreview(Code, Text.CurrentLine);
}

bool Ed210Editor::leaveMnemo()
{
    // The question comes up only when the grid does not fit the text rows. They have been refilled
    // from the grid by then, even if the answer is No.
    if (Text.CodesToText(joinMnemoRows(Grid)) && !m_asker.confirm(resText(463) + "\r" + resText(464)))
        return false;
    MnemoPage = false;
    return true;
}

void Ed210Editor::blockClicked(bool down)
{
    otext::TextPage& p = Text.Page;
    p.Block = down;
    const FieldWindow& w = m_db.Config.fieldWindow(m_kind);
    if (p.BlockLeft)
        Text.Left = down ? 0 : w[EdgeLeft];
    else
        Text.Right = down ? std::max(0, int(m_db.Config.PanelLength) - 1) : w[EdgeRight];
    // Block and W exclude each other: the block clears W here, and setW refuses W while the block
    // is on.
    if (m_kind == EdDestinations && down)
        p.W = false;
    textChangedByControl();
}

void Ed210Editor::toggleRunning()
{
    if (!Running) {
        Running = true;
        Preview.setStatic(false);
        Preview.StartPreview(Code, -1);
        return;
    }
    Running = false;
    Preview.setStatic(true);
    // Back to the still picture: the selected row's page on the MNEMO page, no particular page on
    // the TEXT page.
    Preview.StartPreview(Code, MnemoPage ? Text.CurrentLine : -1);
    PreviewButton = Text.Edit2.find('|') != std::string::npos;
}

// --- row controls ---

namespace {

std::string trimmed(std::string s)
{
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

} // namespace

bool Ed210Editor::setFont(int row, int font)
{
    // A font out of range is clamped, whereas the spacing and shift steps refuse to leave their
    // range and change nothing. Autoformat goes off before the rebuild, so that the rebuild
    // already sees it off.
    rowFormat(row).Font = uint8_t(std::clamp(font, 0, 15));
    Text.Page.Autoformat = false;
    textChangedByControl();
    return true;
}

bool Ed210Editor::stepSpacing(int row, int delta)
{
    otext::RowFormat& r = rowFormat(row);
    // Calculated as int, so stepping down from 0 gives -1 and is refused instead of wrapping to
    // 255.
    const int v = r.Spacing + delta;
    if (v < 0 || v > 15)
        return false;
    r.Spacing = uint8_t(v);
    Text.Page.Autoformat = false;
    textChangedByControl();
    return true;
}

bool Ed210Editor::stepShift(int row, int delta)
{
    otext::RowFormat& r = rowFormat(row);
    const int v = r.Shift + delta;
    if (v < 0 || v > 31)
        return false;
    r.Shift = uint8_t(v);
    Text.Page.Autoformat = false;
    textChangedByControl();
    return true;
}

bool Ed210Editor::align(int row, Align a)
{
    if ((row == 2 ? Text.Edit2 : Text.Edit1).empty())
        return false;
    otext::RowFormat& r = rowFormat(row);
    const int left = Text.Left, right = Text.Right;
    switch (a) {
    case Align::Centre:
        r.Centred = true;
        r.Column = otext::centreColumn(left, right - left + 1, r.Width);
        break;
    case Align::Left:
        r.Centred = false;
        if (r.Column > left)
            --r.Column;
        break;
    case Align::Right:
        r.Centred = false;
        // The last step ends with the row flush: with right 139 and width 40, column 99 still
        // moves to 100, which covers 100 to 139. FlushRight gives the same 139 - 40 + 1 = 100.
        if (r.Column <= right - r.Width)
            ++r.Column;
        break;
    case Align::FlushLeft:
        r.Centred = false;
        r.Column = left;
        break;
    case Align::FlushRight:
        r.Centred = false;
        // A row wider than the field starts at its left edge instead of to the left of it.
        r.Column = std::max(left, right - r.Width + 1);
        break;
    }
    r.Column = std::clamp(r.Column, 0, otext::kMaxColumn);
    textChangedByControl();
    return true;
}

bool Ed210Editor::setInverted(int row, bool on)
{
    if (on && (row == 2 ? Text.Edit2 : Text.Edit1).empty())
        return false;
    (row == 2 ? Text.Page.Inverted2 : Text.Page.Inverted1) = on;
    textChangedByControl();
    return true;
}

bool Ed210Editor::setW(bool on)
{
    // Switching W off needs only the destinations editor; switching it on also needs WEnabled and
    // no block.
    if (m_kind != EdDestinations || (on && (!WEnabled || Text.Page.Block)))
        return false;
    Text.Page.W = on;
    textChangedByControl();
    return true;
}

bool Ed210Editor::setAutoformat(bool on)
{
    Text.Page.Autoformat = on;
    if (on)
        textChangedByControl();
    return on;
}

// Only the formats and inversion change places; Edit1 and Edit2 keep their texts, and Swapped
// records the exchange. A second call restores the first state.
bool Ed210Editor::swapRows()
{
    otext::RowFormat& a = Text.Row1;
    otext::RowFormat& b = Text.Row2;
    std::swap(a.Font, b.Font);
    std::swap(a.Spacing, b.Spacing);
    std::swap(a.Shift, b.Shift);
    std::swap(a.Column, b.Column);
    std::swap(a.Centred, b.Centred);
    otext::TextPage& p = Text.Page;
    if (p.Inverted1 != p.Inverted2)
        std::swap(p.Inverted1, p.Inverted2);
    p.Swapped = !p.Swapped;
    textChangedByControl();
    return true;
}

// "AB" and "CD" become "AB CD" with start 3 and length 2, which lets the caller select the
// appended part. Both outputs are 0 when the call is refused or row 2 is empty.
bool Ed210Editor::oneRow(int& appendedStart, int& appendedLength)
{
    appendedStart = appendedLength = 0;
    if (Text.Page.Swapped || m_kind == EdStops)
        return false;
    if (!Text.Edit2.empty()) {
        Text.Edit1 += ' ';
        appendedStart = int(Text.Edit1.size());
        appendedLength = int(Text.Edit2.size());
        Text.Edit1 += Text.Edit2;
    }
    Text.Page.TwoRows = false;
    Text.Row1.Centred = Text.Row2.Centred = true;
    Text.Page.Autoformat = true;
    textChangedByControl();
    return true;
}

bool Ed210Editor::twoRows(int selectionStart, int selectionLength)
{
    if (Text.Page.Swapped || m_kind == EdStops)
        return false;
    std::string& e1 = Text.Edit1;
    // Clamped to the text, so a stale selection cannot make substr or erase throw. From "ABC DEF",
    // start 3 and length 4 give "DEF" in row 2 and leave "ABC" in row 1.
    const size_t start = size_t(std::clamp(selectionStart, 0, int(e1.size())));
    const size_t length = size_t(std::clamp(selectionLength, 0, int(e1.size() - start)));
    Text.Edit2 = trimmed(e1.substr(start, length));
    e1.erase(start, length);
    // If only blanks remain, find_last_not_of gives npos, and npos + 1 is 0, so the whole row is
    // erased.
    e1.erase(e1.find_last_not_of(' ') + 1);
    Text.Page.TwoRows = true;
    Text.Row2.Shift = uint8_t(Text.field().Half);
    Text.Row1.Centred = Text.Row2.Centred = true;
    Text.Page.Autoformat = true;
    textChangedByControl();
    return true;
}

void Ed210Editor::textChangedByControl()
{
    regenerate(-1);
    UndoEnabled = true;
}

void Ed210Editor::beginImport()
{
    m_answers.clear();
    m_importHost.StopImport = false;
}

// A free key returns true at once. For a taken key, ask = false keeps the existing entry and
// returns false; otherwise the answer decides, and a yes removes the old entry so that the caller
// can add the new one.
bool Ed210Editor::ConfirmReplace(std::string_view key, bool ask)
{
    ItemList& items = list();
    const int index = items.find(key);
    if (index < 0)
        return true;
    if (!ask)
        return false;
    const std::string shown = MaxLength == 3 && key.size() == 4 ? std::string(key.substr(1)) : std::string(key);
    if (!m_answers.mayReplace(m_asker, m_importHost, FormatMsg(replaceQuestion(), shown)))
        return false;
    items.remove(index);
    return true;
}

// The database is marked modified even when there is no panel window. Only the marker of the
// edited kind is set to -1, so the panel's other two fields keep their place.
void Ed210Editor::NotifyPanel()
{
    m_db.Modified = true;
    if (!m_panel)
        return;
    m_panel->ClearDots();
    switch (m_kind) {
    case EdDestinations: m_panel->LastDestination = -1; break;
    case EdStops: m_panel->LastStop = -1; break;
    default: m_panel->LastLine = -1; break;
    }
}

} // namespace kezo::kez
