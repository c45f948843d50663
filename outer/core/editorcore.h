#pragma once
// gKEZO0's line, destination and stop text editors without their windows: one controller over a kind
// description holds the edited record (TEXT page rows, MNEMO grid, number box, equivalent box) and runs every
// command of the editors (store, new, show by number, the arrows, the number box, delete one and all, undo, the
// row buttons, the grid, the demonstration). The picker and the list stay index-parallel: the list tells the
// picker of every change; the controller selects through its host. The form mirrors this state in its controls.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "common/core/itemstore.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/preview.h"
#include "outer/core/textpage.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace kezo::outer {

// What differs between the three editors.
struct EditorKind {
    ItemKind kind;
    TextKind text;
    int field;           // FieldLine, FieldDestination, FieldStop
    int noticeText;      // 401 stops, 400 destinations, 0 lines (no notice)
    int existsText;      // 405, 403, 406
    int deleteOneText;   // 410, 408, 409
    int deleteAllText;   // 413, 411, 412
    bool twoRows;        // the row radio buttons (destinations, lines)
    bool destination;    // number modes, start destination, "w", the own swap
    bool blockButton;    // destinations and lines
    static const EditorKind& stops();
    static const EditorKind& destinations();
    static const EditorKind& lines();
    static const EditorKind& of(ItemKind kind);
};

// What the editors use of the main window: document flags, the kind's picker and up-down, notices, counts and
// delete items. The defaults keep the state themselves, so that an editor also runs (and is tested) without a
// main window; the selection follows the lists as a picker's does.
class OuterEditorHost {
public:
    explicit OuterEditorHost(PanelDatabase& db);
    virtual ~OuterEditorHost() = default;
    OuterEditorHost(const OuterEditorHost&) = delete;
    OuterEditorHost& operator=(const OuterEditorHost&) = delete;

    virtual void setDocumentModified() { m_modified = true; }
    virtual void setEquivalentsModified() { m_equivalentsModified = true; }
    // The picker's selected index (the list's too).
    virtual int selectedIndex(ItemKind kind) const { return m_selection[size_t(kind)]->index(); }
    virtual void select(ItemKind kind, int index) { m_selection[size_t(kind)]->select(index); }
    // The picker's up-down, TFormMAIN.CurrentX and XExists.
    virtual void setCurrent(ItemKind kind, int number, bool exists)
    {
        m_current[size_t(kind)] = number;
        m_exists[size_t(kind)] = exists;
    }
    virtual int current(ItemKind kind) const { return m_current[size_t(kind)]; }
    virtual bool exists(ItemKind kind) const { return m_exists[size_t(kind)]; }
    virtual void clearPickerText(ItemKind) {}
    virtual void showItemCount(ItemKind) {}
    // The red notice of the kind; an empty text hides it.
    virtual void showNotice(ItemKind kind, const std::string& utf8) { m_notice[size_t(kind)] = utf8; }
    // The main window's delete-one and delete-all pop-up items of the kind.
    virtual void enableDeleteItems(ItemKind kind, bool deleteOne, bool deleteAll)
    {
        m_deleteOne[size_t(kind)] = deleteOne;
        m_deleteAll[size_t(kind)] = deleteAll;
    }
    virtual ProgressHost& progress() { return m_progress; }

    bool documentModified() const { return m_modified; }
    bool equivalentsModified() const { return m_equivalentsModified; }
    void clearDocumentModified() { m_modified = m_equivalentsModified = false; }
    const std::string& notice(ItemKind kind) const { return m_notice[size_t(kind)]; }
    bool deleteOneEnabled(ItemKind kind) const { return m_deleteOne[size_t(kind)]; }
    bool deleteAllEnabled(ItemKind kind) const { return m_deleteAll[size_t(kind)]; }

private:
    bool m_modified = false;
    bool m_equivalentsModified = false;
    std::array<std::unique_ptr<FollowingSelection>, 3> m_selection;
    std::array<int, 3> m_current{};
    std::array<bool, 3> m_exists{true, true, true};
    std::array<std::string, 3> m_notice;
    std::array<bool, 3> m_deleteOne{};
    std::array<bool, 3> m_deleteAll{};
    ProgressHost m_progress;
};

class TextEditorCore {
public:
    TextEditorCore(PanelDatabase& db, Preview& preview, OuterEditorHost& host, Asker& asker, const EditorKind& kind);

    const EditorKind& kind() const { return m_kind; }
    ItemList& list();
    TextModel& model() { return m_model; }
    PanelDatabase& db() { return m_db; }

    // --- the edited record (the editor form's private state and what its controls show) ---
    std::string RecordData = "\r";
    std::string UndoData = "\r";
    bool Modified = false;
    bool EquivalentModified = false; // destinations
    std::string StoreError;
    std::string Edit1, Edit2;        // Windows characters; "|" between row 2's pages
    otext::TextPage Page;            // inversion, swap, block, "w", two rows, AUTOFORMÁT
    std::vector<std::string> Grid{std::string()}; // MNEMO rows (Windows characters)
    int PreviewRow = 0;
    bool MnemoPage = false;
    bool PreviewButton = false;      // ButtonUKAZKA shown
    bool Row2AlignEnabled = true;
    bool UndoEnabled = false;
    bool DataMenusEnabled = false;
    bool DeleteOneEnabled = false;
    bool FocusNumber = false;        // PageControl1.Tag: the next page focus goes to the number box
    bool Demonstration = false;      // ButtonUKAZKA says "STOP"
    std::string EditN;               // number box: digits or X's
    int UpDownN = 0;
    std::string Ekvi;                // equivalent box (Windows characters)
    bool EkviDefault = true;         // SpeedButtonEKVI down: the equivalent follows the text
    bool EkviReadOnly = false;       // the start destination has none
    bool BlockToLeft = false;        // destinations: SpeedButtonBLOK widens to the left
    bool BlockToRight = false;       // lines

    // --- number box ---
    bool fourDigits() const;   // the destinations' number mode ("zC"); stops always
    int digits() const;        // MaxLength of EditN
    int upDownMax() const;     // 9999, 999, 1000 or 10000
    int unnumbered() const;    // number of the start destination (1000 / 10000); -1 other kinds
    bool isUnnumberedText(std::string_view text) const;
    // The number box's text of a number ("%3.3d"/"%4.4d", "XXX"/"XXXX").
    std::string numberText(int number) const;
    // The list key of the box's text ("XXXX" for the start destination); empty when the box is empty or holds no
    // number of this kind.
    std::string keyOfBox() const;
    // The picker's text of a list key.
    std::string pickerTextOfKey(std::string_view key) const;
    // KeyAPress: may `c` go into the box holding `current` with `selected` characters selected (all: the whole
    // text)? "x" counts as "X". Control characters always pass.
    bool acceptsNumberKey(char c, std::string_view current, bool wholeSelected) const;
    // The validator's rule: may the box hold `text` (pasted text included)?
    bool acceptableNumberBox(std::string_view text) const;
    // EditNExit.
    void LeaveNumberBox();

    // --- operations the main window calls ---
    void ShowRecord(int number, std::string_view data);
    void ClearForm();
    bool StoreRecord(std::string& error);
    void EnableDataMenus(bool on);
    void FillEquivalent(std::string_view data);
    void ShowEquivalent(uint8_t mode);
    bool equivalentShown() const;  // EditEKVI and SpeedButtonEKVI visible
    int equivalentLimit() const;   // 12 or 30
    void SetBlokGlyph(bool left);

    // --- record commands ---
    void TextEdited(std::string_view edit1, std::string_view edit2);
    void AutoformatChecked(bool checked);
    bool Store();          // ULOŽ; false when nothing was stored
    void New();            // NOVÁ ...
    bool ShowByNumber();   // zobraz; true when the record exists
    void Step(bool up);    // the editor's arrows
    bool DeleteOne();
    bool DeleteAll();
    void Undo();

    // --- TEXT page controls (row 1 or 2) ---
    enum class Align { Centre, Left, Right, FlushLeft, FlushRight };
    void StepSpacing(int row, int delta);
    void StepShift(int row, int delta);
    void SetFont(int row, int font);
    void AlignRow(int row, Align a);
    // Inversion buttons: false (the button goes up again) when the row's text is empty.
    bool SetInverted(int row, bool on);
    void Swap(bool down);                 // SpeedButtonZAMEN
    void SetW(bool down);                 // SpeedButtonW
    void SetBlock(bool down);             // SpeedButtonBLOK
    // The row radio buttons; `selStart`/`selLength` are Edit1's selection. False: refused.
    bool OneRow();
    bool TwoRows(int selStart, int selLength);

    // --- MNEMO page ---
    void GridEdited(const std::vector<std::string>& rows, int row);
    void GridRowSelected(int row);
    void GridRowsChanged(const std::vector<std::string>& rows, int marked);
    // Leaving the MNEMO page: true when the TEXT page can take the record (else ask 463/464).
    bool TextPageHoldsGrid();
    void PageChosen(bool mnemo);

    // --- equivalent box ---
    void EquivalentEdited(std::string_view text);
    void EquivalentButton(bool down);
    // KZ230: a typed character goes in only when the cut rule keeps it.
    bool acceptsEquivalentText(std::string_view text) const;

    // --- demonstration and activation ---
    void Demonstrate(bool on);
    // FormActivate's steps without the window; gives the text to tell (465) or empty.
    std::string Activate();
    void Deactivate();

    // Previews the record (page -1: from its first page).
    void preview(int page);

private:
    void buildFromText();
    bool afterGridEdit();
    void gridCount();
    void pageChoice();
    void fillGrid();
    void showEquivalentOf(std::string_view data);
    void markEdited();
    void selectIndex(int index);
    void showEntry(int index, int number);
    bool storeFirstIfAutomatic();
    std::string autoEquivalent() const;
    std::string entryText(std::string_view key) const;
    bool compileGridFirst(std::string& message);
    bool mnemoDestination() const { return m_kind.destination; }

    PanelDatabase& m_db;
    Preview& m_preview;
    OuterEditorHost& m_host;
    Asker& m_asker;
    EditorKind m_kind;
    TextModel m_model;
};

} // namespace kezo::outer
