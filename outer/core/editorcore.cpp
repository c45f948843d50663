/*
 * Keeps the state and rules of the editor for one kind of record (line, destination or stop) apart
 * from any widgets. Text, format or grid edits become RecordData, which feeds the preview, the
 * mnemo grid and the automatic equivalent; storing adds the equivalent and writes the result under
 * a four-character key. The TEXT page and the MNEMO grid are two views of the same record, and
 * MnemoPage tells which one is compiled on storing. Undo data and the Modified flags start afresh
 * whenever a record is shown or stored. The database, preview, host and asker are shared
 * references and must outlive the controller.
 */
#include "outer/core/editorcore.h"

#include "outer/core/outermnemo.h"
#include "outer/core/strings.h"

#include <algorithm>
#include <cstdio>

namespace kezo::outer {

namespace {

constexpr int kSyntaxText = 465; // "Syntaktická chyba v mnemo jazyce: |$"

// False for an empty text, so callers that allow an empty box test for that separately.
bool allDigits(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool allX(std::string_view t)
{
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c == 'X' || c == 'x'; });
}

// Expects digits only and few enough of them to fit an int; callers check or cut the text first.
int valueOf(std::string_view t)
{
    int n = 0;
    for (char c : t)
        n = n * 10 + (c - '0');
    return n;
}

// Pads with zeros but never shortens: 7 in 4 digits gives "0007", 12345 stays "12345".
std::string padded(int n, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", digits, n);
    return buf;
}

// Trailing spaces always go, leading ones only with `front`. A text of spaces alone ends up empty
// either way.
std::string trimmed(std::string_view t, bool front)
{
    size_t b = 0, e = t.size();
    while (front && b < e && t[b] == ' ')
        ++b;
    while (e > b && t[e - 1] == ' ')
        --e;
    return std::string(t.substr(b, e - b));
}

TFieldState& fieldOf(Preview& p, int field) { return p.field(field); }

} // namespace

// --- kinds ---------------------------------------------------------------------------------------------------

const EditorKind& EditorKind::stops()
{
    static const EditorKind k{ItemKind::Stops, TextKind::Stop, FieldStop, 401, 405, 410, 413, false, false, false};
    return k;
}

const EditorKind& EditorKind::destinations()
{
    static const EditorKind k{ItemKind::Destinations, TextKind::Destination, FieldDestination, 400, 403, 408, 411,
                              true, true, true};
    return k;
}

const EditorKind& EditorKind::lines()
{
    static const EditorKind k{ItemKind::Lines, TextKind::Line, FieldLine, 0, 406, 409, 412, true, false, true};
    return k;
}

const EditorKind& EditorKind::of(ItemKind kind)
{
    return kind == ItemKind::Lines ? lines() : kind == ItemKind::Destinations ? destinations() : stops();
}

// --- host ------------------------------------------------------------------------------------------------------

OuterEditorHost::OuterEditorHost(PanelDatabase& db)
{
    // The slot is the numeric value of the kind, so the array must have room for each ItemKind.
    // Each selection is tied to the list of the same kind.
    m_selection[size_t(ItemKind::Lines)] = std::make_unique<FollowingSelection>(db.LINKY);
    m_selection[size_t(ItemKind::Destinations)] = std::make_unique<FollowingSelection>(db.CILE);
    m_selection[size_t(ItemKind::Stops)] = std::make_unique<FollowingSelection>(db.ZASTAVKY);
}

// --- controller ------------------------------------------------------------------------------------------------

TextEditorCore::TextEditorCore(PanelDatabase& db, Preview& preview, OuterEditorHost& host, Asker& asker,
                               const EditorKind& kind)
    : m_db(db), m_preview(preview), m_host(host), m_asker(asker), m_kind(kind), m_model(db, kind.text)
{
    m_model.Row2.Shift = 10;
    m_model.Row1.Centred = m_model.Row2.Centred = true;
    Page.Autoformat = true;
}

ItemList& TextEditorCore::list()
{
    switch (m_kind.kind) {
    case ItemKind::Lines: return m_db.LINKY;
    case ItemKind::Destinations: return m_db.CILE;
    default: return m_db.ZASTAVKY;
    }
}

// Stops use four digits in all cases, destinations only when the configuration says so, lines
// three.
bool TextEditorCore::fourDigits() const
{
    if (m_kind.kind == ItemKind::Stops)
        return true;
    return m_kind.destination && m_db.Config.fourDigitDestinations();
}

int TextEditorCore::digits() const { return fourDigits() ? 4 : 3; }

// For destinations the top of the range is the unnumbered value itself, so the arrows can reach
// the X entry.
int TextEditorCore::upDownMax() const
{
    if (m_kind.destination)
        return unnumbered();
    return fourDigits() ? 9999 : 999;
}

// The number that stands for the X record in the box and arrows. With three digits it is 1000,
// just past the highest real number 999; kinds without such a record get -1.
int TextEditorCore::unnumbered() const
{
    if (!m_kind.destination)
        return -1;
    return fourDigits() ? kUnnumbered : 1000;
}

bool TextEditorCore::isUnnumberedText(std::string_view text) const
{
    return m_kind.destination && allX(text);
}

std::string TextEditorCore::numberText(int number) const
{
    // Both forms of the unnumbered value are accepted, because callers may pass the list's
    // constant or the one for the current digit count. Other numbers are clamped and padded: 7
    // becomes "007" with three digits.
    if (m_kind.destination && (number == kUnnumbered || number == unnumbered()))
        return std::string(size_t(digits()), 'X');
    return padded(std::clamp(number, 0, fourDigits() ? 9999 : 999), digits());
}

// Keys have four digits whatever the box width, so "012" in a three-digit box becomes "0012". An
// empty result means there is no usable number: a blank box, mixed characters or too many digits.
std::string TextEditorCore::keyOfBox() const
{
    if (isUnnumberedText(EditN))
        return std::string(kUnnumberedKey);
    if (!allDigits(EditN) || int(EditN.size()) > digits())
        return {};
    return padded(valueOf(EditN), 4);
}

std::string TextEditorCore::pickerTextOfKey(std::string_view key) const
{
    if (key == kUnnumberedKey)
        return std::string(size_t(digits()), 'X');
    // Drops the leading digits the box has no room for: "0012" shows as "012" with three digits.
    // The key must be in the four-character form made by keyOfBox.
    return std::string(key.substr(4 - size_t(digits())));
}

bool TextEditorCore::acceptsNumberKey(char c, std::string_view current, bool wholeSelected) const
{
    // Control characters such as Backspace pass. The cast keeps bytes above 127 from turning
    // negative where char is signed and slipping through here.
    if (uint8_t(c) < 32)
        return true;
    const bool digit = c >= '0' && c <= '9';
    if (!m_kind.destination)
        return digit;
    // X and digits never mix: X goes into an empty box or after other X, a digit anywhere but
    // after X. A fully selected text is about to be replaced, so it does not count.
    if (c == 'x' || c == 'X')
        return current.empty() || allX(current) || wholeSelected;
    return digit && (!allX(current) || wholeSelected);
}

// Checks the whole text, which also covers pasted input that never passes acceptsNumberKey. Empty
// is allowed so the box can be cleared while typing.
bool TextEditorCore::acceptableNumberBox(std::string_view text) const
{
    if (int(text.size()) > digits())
        return false;
    return text.empty() || allDigits(text) || (m_kind.destination && allX(text));
}

void TextEditorCore::LeaveNumberBox()
{
    if (EditN.empty())
        return;
    if (isUnnumberedText(EditN))
        EditN = std::string(size_t(digits()), 'X');
    else if (allDigits(EditN))
        EditN = padded(std::min(valueOf(EditN.substr(0, 5)), fourDigits() ? 9999 : 999), digits());
    else
        EditN.clear(); // the validator keeps anything else out; nothing is ever converted from it
}

// --- showing ---------------------------------------------------------------------------------------------------

void TextEditorCore::preview(int page)
{
    // Takes the current RecordData, so callers that changed the text or the grid must rebuild it
    // first. `page` is a grid row or -1.
    switch (m_kind.field) {
    case FieldLine: m_preview.ShowLine(RecordData, page); break;
    case FieldDestination: m_preview.ShowDestination(RecordData, page); break;
    default: m_preview.ShowStop(RecordData, page); break;
    }
}

// The grid keeps at least one row even for an empty record; the row clamps elsewhere rely on
// size() - 1 not being negative.
void TextEditorCore::fillGrid()
{
    Grid = printMnemo(RecordData, mnemoRules(m_db, m_kind.destination).Keys, m_kind.destination);
    if (Grid.empty())
        Grid.emplace_back();
}

void TextEditorCore::gridCount()
{
    fillGrid();
    PreviewButton = Grid.size() > 2;
}

// Refills the TEXT page from the grid and opens the MNEMO page only when the text form cannot hold
// the record. Needs an up-to-date Grid, so it comes after gridCount.
void TextEditorCore::pageChoice()
{
    MnemoPage = afterGridEdit();
}

std::string TextEditorCore::autoEquivalent() const
{
    return AutoEquivalent(m_db, RecordData, m_kind.destination && m_db.EquivalentsMode == 2);
}

// A record that ends in CR carries no equivalent of its own and gets the automatic one; anything
// after the last CR is a stored equivalent. "ABC\rXY" therefore gives "XY" and turns the automatic
// mode off.
void TextEditorCore::FillEquivalent(std::string_view data)
{
    if (m_db.EquivalentsMode == 0 || m_kind.kind == ItemKind::Lines)
        return;
    // SplitLastLine cuts the line off its argument, so it works on a copy and the caller's data
    // stays whole.
    std::string copy(data);
    if (copy.empty() || copy.back() == char(otext::CR)) {
        Ekvi = AutoEquivalent(m_db, copy, m_kind.destination && m_db.EquivalentsMode == 2);
        EkviDefault = true;
        return;
    }
    Ekvi = SplitLastLine(copy);
    EkviDefault = false;
    if (m_kind.destination && m_db.EquivalentsMode == 2)
        Ekvi = CutKz230Equivalent(m_db, Ekvi);
}

void TextEditorCore::ShowEquivalent(uint8_t) {}

bool TextEditorCore::equivalentShown() const
{
    if (m_kind.destination)
        return m_db.EquivalentsMode != 0;
    return m_kind.kind == ItemKind::Stops && m_db.EquivalentsMode == 1;
}

int TextEditorCore::equivalentLimit() const { return m_kind.destination && m_db.EquivalentsMode == 2 ? 30 : 12; }

void TextEditorCore::SetBlokGlyph(bool left)
{
    // Destinations and lines keep the direction in flags of opposite sense; stops have no
    // direction and ignore the call.
    if (m_kind.kind == ItemKind::Destinations)
        BlockToLeft = left;
    else if (m_kind.kind == ItemKind::Lines)
        BlockToRight = !left;
}

void TextEditorCore::ShowRecord(int number, std::string_view data)
{
    RecordData.assign(data);
    fieldOf(m_preview, m_kind.field).Number = number;
    UpDownN = number;
    EditN = numberText(number);
    // The unnumbered record has no equivalent, so the box is emptied and locked; any other record
    // unlocks it again.
    if (m_kind.destination && (number == kUnnumbered || number == unnumbered())) {
        Ekvi.clear();
        EkviReadOnly = true;
    } else {
        EkviReadOnly = false;
        FillEquivalent(RecordData);
    }
    preview(-1);
    gridCount();
    pageChoice();
    PreviewRow = 0;
    // The record as shown becomes the undo point. This comes last, after the calls above have
    // settled the grid and page.
    UndoData = RecordData;
    UndoEnabled = false;
    Modified = false;
    EquivalentModified = false;
}

// The path from the TEXT page to the record: the controls give RecordData, and the grid is printed
// from that. Edit2 counts only while two rows are switched on, so text left in it does not reach
// the record.
void TextEditorCore::buildFromText()
{
    RecordData = m_model.BuildFromText(Page, Edit1, m_kind.twoRows && Page.TwoRows ? Edit2 : std::string());
    PreviewRow = m_model.Second.PreviewRow;
    gridCount();
}

// Empties the form but not Modified or EquivalentModified; callers that drop the old record clear
// those themselves. EditN is emptied too, so a number still needed must be saved first.
void TextEditorCore::ClearForm()
{
    Edit1.clear();
    Edit2.clear();
    EditN.clear();
    Page.Inverted1 = Page.Inverted2 = false;
    Page.Swapped = false;
    Page.Block = false;
    Page.Autoformat = true;
    m_model.Row1.Centred = m_model.Row2.Centred = true;
    MnemoPage = false;
    if (m_kind.destination) {
        Ekvi.clear();
        EkviDefault = true;
        EkviReadOnly = false;
        Page.W = false;
    }
    buildFromText();
    preview(-1);
    // Follows buildFromText, which has just filled the grid from the empty record.
    Grid.assign(1, std::string());
    PreviewButton = false;
    FocusNumber = true;
    // A lone CR is the empty record, the same form entryText gives to empty data.
    UndoData = "\r";
    UndoEnabled = false;
}

void TextEditorCore::EnableDataMenus(bool on)
{
    DataMenusEnabled = on;
    DeleteOneEnabled = on;
    m_host.enableDeleteItems(m_kind.kind, on, on);
}

void TextEditorCore::markEdited()
{
    Modified = true;
    UndoEnabled = true;
}

void TextEditorCore::selectIndex(int index) { m_host.select(m_kind.kind, index); }

// Brings list entry `index` in as the picker's record (the arrows, delete one).
void TextEditorCore::showEntry(int index, int number)
{
    selectIndex(index);
    m_host.setCurrent(m_kind.kind, number, true);
    ShowRecord(number, list().data(index));
}

// --- storing ---------------------------------------------------------------------------------------------------

bool TextEditorCore::compileGridFirst(std::string& message)
{
    // On the TEXT page each edit has already rebuilt RecordData, so there is nothing to compile.
    if (!MnemoPage)
        return true;
    const OuterMnemoRules rules = mnemoRules(m_db, m_kind.destination);
    // CheckMnemo returns true when it finds an error. RecordData is then left alone and `message`
    // goes back to the caller.
    if (CheckMnemo(Grid, rules, message))
        return false;
    RecordData = m_model.MnemoGridToData(Grid);
    m_model.DataToText(joinMnemoRows(Grid));
    return true;
}

std::string TextEditorCore::entryText(std::string_view key) const
{
    std::string data = RecordData;
    // RecordData may still end with the equivalent from an earlier store; cutting it keeps
    // equivalents from piling up. "ABC\rXY" becomes "ABC\r".
    if (data.empty() || data.back() != char(otext::CR))
        SplitLastLine(data);
    if (data.empty())
        data = "\r";
    const bool withEquivalent =
        key != kUnnumberedKey && m_kind.kind != ItemKind::Lines &&
        (m_kind.destination ? m_db.EquivalentsMode != 0 : m_db.EquivalentsMode != 0);
    // The equivalent is stored only when it differs from the automatic one. A record without it
    // follows the automatic text when shown again.
    if (withEquivalent && Ekvi != AutoEquivalent(m_db, data, m_kind.destination && m_db.EquivalentsMode == 2))
        data += Ekvi;
    return data;
}

// Storing at the user's request: reports a syntax error and asks before replacing a record.
// Returns false with nothing written when the number is missing, the grid does not compile or the
// user declines.
bool TextEditorCore::Store()
{
    if (EditN.empty())
        return false;
    if (!MnemoPage) {
        buildFromText();
        preview(-1);
    } else {
        std::string message;
        if (!compileGridFirst(message)) {
            m_asker.error(FormatMsg(kSyntaxText, message));
            return false;
        }
    }
    // The number is brought to full width first, so the key, the question and the box agree.
    LeaveNumberBox();
    const std::string key = keyOfBox();
    if (key.empty())
        return false;
    const bool start = key == kUnnumberedKey;
    const int number = start ? unnumbered() : valueOf(key);
    const std::string data = entryText(key);
    // Asks only when the key exists and confirmation is on; the tests before it keep the question
    // from appearing otherwise.
    if (list().contains(key) && !m_db.SaveWithoutConfirm && !m_asker.confirm(FormatMsg(m_kind.existsText, EditN)))
        return false;
    const int index = storeUnderKey(list(), key, data);
    RecordData = data;
    selectIndex(index);
    gridCount();
    UpDownN = number;
    fieldOf(m_preview, m_kind.field).Number = number;
    m_host.setCurrent(m_kind.kind, number, true);
    m_host.setDocumentModified();
    if (m_kind.destination && (start || EquivalentModified))
        m_host.setEquivalentsModified();
    m_host.showItemCount(m_kind.kind);
    EnableDataMenus(true);
    // Skipped for the unnumbered record, which carries no equivalent. For the others it shows
    // again what was stored and restores the automatic mode if nothing was appended.
    if (!start)
        FillEquivalent(RecordData);
    UndoData = RecordData;
    UndoEnabled = false;
    Modified = false;
    EquivalentModified = false;
    return true;
}

// Storing without any dialog: it replaces an existing record unasked and keeps a syntax error in
// StoreError, which Activate returns later. The preview and the host's current number are left as
// they are.
bool TextEditorCore::StoreRecord(std::string& error)
{
    error.clear();
    StoreError.clear();
    if (EditN.empty())
        return false;
    if (!compileGridFirst(error)) {
        StoreError = error;
        return false;
    }
    LeaveNumberBox();
    const std::string key = keyOfBox();
    if (key.empty())
        return false;
    const std::string data = entryText(key);
    const int index = storeUnderKey(list(), key, data);
    RecordData = data;
    // the stored record stays the selected one, wherever its key sorts
    selectIndex(index);
    m_host.setDocumentModified();
    if (m_kind.destination)
        m_host.setEquivalentsModified();
    m_host.showItemCount(m_kind.kind);
    EnableDataMenus(true);
    UndoData = RecordData;
    UndoEnabled = false;
    Modified = false;
    EquivalentModified = false;
    return true;
}

// Called before another record replaces the one being edited. False means either that there was
// nothing to store or that Store did not go through, so callers carry on regardless.
bool TextEditorCore::storeFirstIfAutomatic()
{
    if (m_db.SaveWithoutConfirm && (Modified || EquivalentModified))
        return Store();
    return false;
}

// --- record commands -------------------------------------------------------------------------------------------

void TextEditorCore::TextEdited(std::string_view edit1, std::string_view edit2)
{
    Edit1.assign(edit1);
    Edit2.assign(edit2);
    markEdited();
    // A row without text cannot stay inverted; the flag has to go before the rebuild to have
    // effect there.
    if (Edit1.empty())
        Page.Inverted1 = false;
    if (Edit2.empty())
        Page.Inverted2 = false;
    buildFromText();
    preview(PreviewRow);
    m_host.showNotice(m_kind.kind, {});
    // Comes after buildFromText because the automatic equivalent is derived from RecordData. A
    // text the user typed is kept, and the unnumbered record stays empty.
    if (EkviDefault && !EkviReadOnly)
        Ekvi = autoEquivalent();
}

void TextEditorCore::AutoformatChecked(bool checked)
{
    Page.Autoformat = checked;
    // Switching off only stops later formatting; the present layout stays and the record does not
    // count as edited.
    if (!checked)
        return;
    markEdited();
    buildFromText();
    preview(-1);
}

void TextEditorCore::New()
{
    storeFirstIfAutomatic();
    m_host.showNotice(m_kind.kind, {});
    ClearForm();
    Modified = false;
    EquivalentModified = false;
}

// True when a record with the number exists and is shown. Otherwise the form is cleared for a new
// record under that number, with a notice for kinds that have one.
bool TextEditorCore::ShowByNumber()
{
    if (EditN.empty())
        return false;
    storeFirstIfAutomatic();
    LeaveNumberBox();
    const std::string key = keyOfBox();
    if (key.empty())
        return false;
    const bool start = key == kUnnumberedKey;
    const int number = start ? unnumbered() : valueOf(key);
    // Kept because ClearForm empties the box and the number must stand there again.
    const std::string shown = EditN;
    UpDownN = number;
    const int index = list().find(key);
    if (index >= 0) {
        showEntry(index, number);
        m_host.showNotice(m_kind.kind, {});
        m_host.enableDeleteItems(m_kind.kind, true, true);
        DeleteOneEnabled = true;
        return true;
    }
    ClearForm();
    EditN = shown;
    UpDownN = number;
    if (m_kind.noticeText)
        m_host.showNotice(m_kind.kind, FormatMsg(m_kind.noticeText, shown));
    // With no record shown there is nothing to delete singly; destinations keep "delete all" as
    // long as their list has entries.
    m_host.enableDeleteItems(m_kind.kind, false, m_kind.destination ? !list().empty() : false);
    DeleteOneEnabled = false;
    Modified = false;
    EquivalentModified = false;
    return false;
}

void TextEditorCore::Step(bool up)
{
    if (list().empty())
        return;
    storeFirstIfAutomatic();
    // Counted after the automatic store, which may have added a record.
    const int count = list().count();
    int index = m_host.selectedIndex(m_kind.kind);
    if (index >= 0 && index < count) {
        // Stops at the first and last record without wrapping round.
        index = up ? std::min(index + 1, count - 1) : std::max(index - 1, 0);
    } else {
        // no selection: the first record above or the last below the number shown
        const int n = UpDownN;
        index = -1;
        for (int i = 0; i < count; ++i) {
            const int k = keyNumber(list().key(i));
            const int v = k == kUnnumbered ? unnumbered() : k;
            // Relies on keys in ascending order. With 5, 9 and 20 listed and 10 shown, up finds 20
            // and down finds 9.
            if (up && v > n) {
                index = i;
                break;
            }
            if (!up && v < n)
                index = i;
        }
        // Nothing lies in that direction, so the nearest end is taken: up from 30 in that list
        // gives 20, down from 3 gives 5.
        if (index < 0)
            index = up ? count - 1 : 0;
    }
    const int k = keyNumber(list().key(index));
    m_host.showNotice(m_kind.kind, {});
    m_host.enableDeleteItems(m_kind.kind, true, true);
    showEntry(index, k == kUnnumbered ? unnumbered() : k);
    DeleteOneEnabled = true;
}

bool TextEditorCore::DeleteOne()
{
    if (EditN.empty())
        return false;
    // The box is put in full form only to work out the key and the question, then restored, so a
    // refusal leaves what the user typed.
    std::string saved = EditN;
    LeaveNumberBox();
    const std::string key = keyOfBox();
    const std::string shown = EditN;
    EditN = saved;
    const int index = key.empty() ? -1 : list().find(key);
    if (index < 0)
        return false;
    if (!m_asker.confirm(FormatMsg(m_kind.deleteOneText, shown)))
        return false;
    const int next = removeAndReselect(list(), index);
    ClearForm();
    m_host.setDocumentModified();
    m_host.showItemCount(m_kind.kind);
    // The neighbour left after the removal takes over the form. A negative index means the list is
    // now empty, so selection, menus, picker and preview number are all reset.
    if (next >= 0) {
        const int k = keyNumber(list().key(next));
        showEntry(next, k == kUnnumbered ? unnumbered() : k);
    } else {
        selectIndex(-1);
        EnableDataMenus(false);
        m_host.setCurrent(m_kind.kind, 0, true);
        m_host.clearPickerText(m_kind.kind);
        UpDownN = 0;
        fieldOf(m_preview, m_kind.field).Number = 0;
        preview(-1);
    }
    Modified = false;
    EquivalentModified = false;
    return true;
}

// The flags are cleared at the end so that the form of a deleted record does not count as unsaved
// work.
bool TextEditorCore::DeleteAll()
{
    if (list().empty())
        return false;
    if (!m_asker.confirm(resText(m_kind.deleteAllText)))
        return false;
    list().clear();
    selectIndex(-1);
    m_host.setCurrent(m_kind.kind, 0, true);
    m_host.clearPickerText(m_kind.kind);
    UpDownN = 0;
    ClearForm();
    m_host.showItemCount(m_kind.kind);
    m_host.showNotice(m_kind.kind, {});
    EnableDataMenus(false);
    Modified = false;
    EquivalentModified = false;
    // deleting every record is a change of the document like any other
    m_host.setDocumentModified();
    return true;
}

// Goes back in one step to the record as last shown, stored or cleared; there is no history behind
// it. The page is chosen anew, since the restored record may need the mnemo language.
void TextEditorCore::Undo()
{
    RecordData = UndoData;
    preview(-1);
    gridCount();
    pageChoice();
    if (!EkviReadOnly)
        FillEquivalent(RecordData);
    UndoEnabled = false;
}

// --- TEXT page controls ----------------------------------------------------------------------------------------

void TextEditorCore::StepSpacing(int row, int delta)
{
    otext::RowFormat& r = row == 2 ? m_model.Row2 : m_model.Row1;
    // Added and clamped as int, so one step below 0 stays 0 instead of wrapping to 255 in the
    // byte.
    r.Spacing = uint8_t(std::clamp(int(r.Spacing) + delta, 0, 15));
    Page.Autoformat = false;
    markEdited();
    buildFromText();
    preview(PreviewRow);
}

void TextEditorCore::StepShift(int row, int delta)
{
    otext::RowFormat& r = row == 2 ? m_model.Row2 : m_model.Row1;
    r.Shift = uint8_t(std::clamp(int(r.Shift) + delta, 0, 31));
    // A shift set by hand switches autoformat off before the rebuild, as for spacing and font.
    Page.Autoformat = false;
    markEdited();
    buildFromText();
    preview(PreviewRow);
}

void TextEditorCore::SetFont(int row, int font)
{
    otext::RowFormat& r = row == 2 ? m_model.Row2 : m_model.Row1;
    // Sets the font number itself, unlike the stepping methods; a number out of range goes to the
    // nearest end of 0 to 15.
    r.Font = uint8_t(std::clamp(font, 0, 15));
    Page.Autoformat = false;
    markEdited();
    buildFromText();
    preview(PreviewRow);
}

void TextEditorCore::AlignRow(int row, Align a)
{
    // A row without text has nothing to align, so the record stays unmarked.
    if ((row == 2 ? Edit2 : Edit1).empty())
        return;
    otext::RowFormat& r = row == 2 ? m_model.Row2 : m_model.Row1;
    const otext::TextField f = m_model.field();
    switch (a) {
    case Align::Centre: r.Centred = true; break;
    case Align::Left:
        r.Centred = false;
        if (r.Column > f.Left)
            --r.Column;
        break;
    case Align::Right:
        r.Centred = false;
        // Moves one column while the row still fits. With Right 111 and Width 20 the last step is
        // from 91 to 92, filling 92 to 111, the same place FlushRight gives.
        if (f.Right - r.Width >= r.Column)
            ++r.Column;
        r.Column = std::min(r.Column, otext::kMaxColumn);
        break;
    case Align::FlushLeft:
        r.Centred = false;
        r.Column = f.Left;
        break;
    case Align::FlushRight:
        r.Centred = false;
        // a row wider than the field starts at the field's left edge, never left of it
        r.Column = std::min(std::max(f.Left, f.Right - r.Width + 1), otext::kMaxColumn);
        break;
    }
    markEdited();
    buildFromText();
    preview(PreviewRow);
}

bool TextEditorCore::SetInverted(int row, bool on)
{
    bool& inv = row == 2 ? Page.Inverted2 : Page.Inverted1;
    // False tells the caller that the row stays plain because it has no text, so the button should
    // not stay down.
    if ((row == 2 ? Edit2 : Edit1).empty()) {
        inv = false;
        return false;
    }
    inv = on;
    markEdited();
    buildFromText();
    preview(PreviewRow);
    return true;
}

void TextEditorCore::Swap(bool down)
{
    Page.Swapped = down;
    // For destinations the formats move with the swap, so each text keeps its own shift, font,
    // spacing, column and inversion. Lines only set the flag.
    if (m_kind.destination) {
        otext::RowFormat& a = m_model.Row1;
        otext::RowFormat& b = m_model.Row2;
        std::swap(a.Shift, b.Shift);
        std::swap(a.Font, b.Font);
        std::swap(a.Spacing, b.Spacing);
        std::swap(a.Column, b.Column);
        std::swap(a.Centred, b.Centred);
        if (Page.Inverted1 != Page.Inverted2)
            std::swap(Page.Inverted1, Page.Inverted2);
    }
    markEdited();
    buildFromText();
    preview(PreviewRow);
}

void TextEditorCore::SetW(bool down)
{
    Page.W = down;
    markEdited();
    buildFromText();
    preview(PreviewRow);
}

void TextEditorCore::SetBlock(bool down)
{
    Page.Block = down;
    const FieldWindow w = m_model.field().Window;
    // The panel's last column: a length of 112 gives 111, and a length of 0 is held at 0.
    const int last = std::max(0, int(m_db.Config.PanelLength) - 1);
    if (m_kind.destination) {
        Page.BlockLeft = BlockToLeft;
        // Only the edge on the block's side moves: out to the end of the panel while the block is
        // on, back to the field's own window when off.
        if (BlockToLeft)
            m_model.Left = down ? 0 : w[EdgeLeft];
        else
            m_model.Right = down ? last : w[EdgeRight];
        // A destination cannot have a block and W together, so switching the block on drops W.
        if (down)
            Page.W = false;
    } else if (m_kind.kind == ItemKind::Lines) {
        Page.BlockLeft = !BlockToRight;
        if (BlockToRight)
            m_model.Right = down ? last : w[EdgeRight];
        else
            m_model.Left = down ? 0 : w[EdgeLeft];
    } else {
        m_model.Left = down ? 0 : w[EdgeLeft];
    }
    markEdited();
    if (m_kind.destination)
        m_preview.ClearPixels();
    buildFromText();
    // the changed edge holds for this rebuild; showing the field sets the window again
    m_model.Left = m_model.Right = -1;
    preview(-1);
}

bool TextEditorCore::OneRow()
{
    // Refused for kinds with a single row and for swapped destinations.
    if (!m_kind.twoRows || (m_kind.destination && Page.Swapped))
        return false;
    if (!Edit2.empty()) {
        // Joined with one space: "Praha" and "Brno" give "Praha Brno".
        Edit1 += ' ';
        Edit1 += Edit2;
        Edit2.clear();
    }
    Page.TwoRows = false;
    markEdited();
    if (m_kind.destination)
        m_model.Row1.Centred = m_model.Row2.Centred = true;
    Page.Autoformat = true;
    buildFromText();
    preview(PreviewRow);
    return true;
}

bool TextEditorCore::TwoRows(int selStart, int selLength)
{
    if (!m_kind.twoRows || (m_kind.destination && Page.Swapped))
        return false;
    // The start is clamped first because the allowed length depends on it, so a selection beyond
    // the text cannot make substr or erase throw.
    selStart = std::clamp(selStart, 0, int(Edit1.size()));
    selLength = std::clamp(selLength, 0, int(Edit1.size()) - selStart);
    const std::string selected = Edit1.substr(size_t(selStart), size_t(selLength));
    // The selected part becomes the second row. From "Praha Brno" with " Brno" selected, a
    // destination gets "Praha" and "Brno"; other kinds keep the leading space. Without a selection
    // the second row is empty and Edit1 stays.
    Edit2 = trimmed(selected, m_kind.destination);
    if (selLength > 0) {
        Edit1.erase(size_t(selStart), size_t(selLength));
        Edit1 = trimmed(Edit1, false);
        markEdited();
    }
    Page.TwoRows = true;
    const FieldWindow w = m_model.field().Window;
    // Starts the second row about half the field's height up: edges 16 and 0 give 8 + 1 = 9.
    m_model.Row2.Shift = uint8_t((w[EdgeTop] - w[EdgeBottom]) / 2 + 1);
    Page.Inverted2 = Page.Inverted1;
    m_model.Row1.Centred = m_model.Row2.Centred = true;
    Page.Autoformat = true;
    buildFromText();
    preview(PreviewRow);
    return true;
}

// --- MNEMO page ------------------------------------------------------------------------------------------------

// The TEXT page refilled from the MNEMO grid; true when the record needs the mnemo language.
bool TextEditorCore::afterGridEdit()
{
    const TextView v = m_model.DataToText(joinMnemoRows(Grid));
    Edit1 = v.Edit1;
    Edit2 = v.Edit2;
    Page.Inverted1 = v.Inverted1;
    Page.Inverted2 = v.Inverted2;
    Page.Block = v.Block;
    Page.W = v.W;
    Page.Swapped = v.Swapped;
    // A kind with a single row stays that way even if the model reads two rows from the grid.
    Page.TwoRows = m_kind.twoRows && v.TwoRows;
    Row2AlignEnabled = v.Row2AlignEnabled;
    return v.NeedsMnemo;
}

void TextEditorCore::GridEdited(const std::vector<std::string>& rows, int row)
{
    Grid = rows;
    if (Grid.empty())
        Grid.emplace_back();
    PreviewRow = std::clamp(row, 0, int(Grid.size()) - 1);
    markEdited();
    // Compiled before the automatic equivalent and the preview, which both read RecordData. Syntax
    // is not checked here; compileGridFirst does that on storing.
    RecordData = m_model.MnemoGridToData(Grid);
    afterGridEdit();
    if (EkviDefault && !EkviReadOnly && m_kind.kind != ItemKind::Lines)
        Ekvi = autoEquivalent();
    preview(PreviewRow);
}

void TextEditorCore::GridRowSelected(int row)
{
    PreviewRow = std::max(0, row);
    preview(PreviewRow);
}

// For rows inserted, removed or marked as a whole. It refreshes the TEXT page but leaves
// RecordData alone; on the MNEMO page storing compiles the grid.
void TextEditorCore::GridRowsChanged(const std::vector<std::string>& rows, int marked)
{
    Grid = rows;
    if (Grid.empty())
        Grid.emplace_back();
    PreviewRow = std::clamp(marked, 0, int(Grid.size()) - 1);
    afterGridEdit();
    PreviewButton = Grid.size() > 2;
    if (m_kind.noticeText)
        m_host.showNotice(m_kind.kind, {});
    markEdited();
}

bool TextEditorCore::TextPageHoldsGrid()
{
    // Only asks: Edit1, Edit2 and the page flags stay as they are, unlike with afterGridEdit.
    return !m_model.DataToText(joinMnemoRows(Grid)).NeedsMnemo;
}

void TextEditorCore::PageChosen(bool mnemo)
{
    // Turning to TEXT reads the fields anew from the grid, so changes made there are not lost.
    MnemoPage = mnemo;
    if (!mnemo)
        afterGridEdit();
}

// --- equivalent box --------------------------------------------------------------------------------------------

void TextEditorCore::EquivalentEdited(std::string_view text)
{
    Ekvi.assign(text);
    // Typing ends the automatic mode, so later text edits no longer overwrite the box.
    EkviDefault = false;
    if (m_kind.destination)
        EquivalentModified = true;
}

void TextEditorCore::EquivalentButton(bool down)
{
    // Pressed, the box follows the record again; released, it starts empty for a text of the
    // user's own.
    EkviDefault = down;
    Ekvi = down ? autoEquivalent() : std::string();
    if (m_kind.destination)
        EquivalentModified = true;
}

bool TextEditorCore::acceptsEquivalentText(std::string_view text) const
{
    if (int(text.size()) > equivalentLimit())
        return false;
    if (m_kind.destination && m_db.EquivalentsMode == 2)
        return CutKz230Equivalent(m_db, text) == text;
    return true;
}

// --- demonstration and activation ------------------------------------------------------------------------------

void TextEditorCore::Demonstrate(bool on)
{
    TFieldState& f = fieldOf(m_preview, m_kind.field);
    Demonstration = on;
    if (on) {
        // The order differs by direction: the preview is drawn before the editor view is left, but
        // the view is back on before the edited row is drawn again.
        preview(-1);
        f.EditorView = false;
    } else {
        f.EditorView = true;
        preview(MnemoPage ? PreviewRow : -1);
    }
}

// Returns the message of a syntax error left by StoreRecord, or an empty string. StoreError is not
// cleared here, so it is reported again on each activation until the next StoreRecord.
std::string TextEditorCore::Activate()
{
    for (int k : {int(FieldLine), int(FieldDestination), int(FieldStop)}) {
        TFieldState& f = fieldOf(m_preview, k);
        if (k == m_kind.field)
            f.EditorView = true;
        else
            f.Countdown = 0;
    }
    m_host.showNotice(m_kind.kind, {});
    // Clears the form only when the host holds no record of this kind and nothing unsaved would be
    // lost.
    if (!m_host.exists(m_kind.kind) && !Modified)
        ClearForm();
    preview(MnemoPage ? PreviewRow : -1);
    if (StoreError.empty())
        return {};
    return FormatMsg(kSyntaxText, StoreError);
}

void TextEditorCore::Deactivate()
{
    // The demonstration is ended first, because doing so turns the editor view on again, which is
    // then switched off below.
    if (Demonstration)
        Demonstrate(false);
    TFieldState& f = fieldOf(m_preview, m_kind.field);
    f.EditorView = false;
    // Copied because `f` refers to the preview's own field, which the Show call below may rewrite
    // while reading the text.
    const std::string text = f.Text;
    switch (m_kind.field) {
    case FieldLine: m_preview.ShowLine(text, -1); break;
    case FieldDestination: m_preview.ShowDestination(text, -1); break;
    default: m_preview.ShowStop(text, -1); break;
    }
}

} // namespace kezo::outer
