#pragma once
// KEZ's text editor without its window (TFormEd210's rules): one panel's lines, destinations or stops edited in
// place in the panel's record list, the number box, show, store, new, delete one and all, undo, the MNEMO grid
// and the TEXT page kept in step, the preview, and the panel told about every change. Questions go through an
// Asker; the form mirrors this state in its controls.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "common/core/itemstore.h"
#include "simulator/core/ed210mnemo.h"
#include "simulator/core/ed210preview.h"
#include "simulator/core/ed210text.h"

#include <string>
#include <vector>

namespace kezo::kez {

class PanelSimulation;

class Ed210Editor {
public:
    // `panel` (may be null) is the panel window's simulation that NotifyPanel restarts.
    Ed210Editor(PanelDatabase& db, PanelSimulation* panel, Asker& asker);

    // FormActivate: the kind's field, number box width, block side, list, and the record at `startIndex`.
    void Activate(int kind, int startIndex);

    int kind() const { return m_kind; }
    ItemKind itemKind() const;
    ItemList& list() { return m_db.list(itemKind()); }
    PanelDatabase& db() { return m_db; }

    // --- state ---
    std::string Code = "\r";
    std::string UndoCode = "\r";
    std::string EditN;                  // number box: digits or X's
    int MaxLength = 4;                  // 3 or 4 characters
    bool NumberTyped = false;
    int UpDownMax = 0, UpDownPosition = 0;
    bool DataMenusEnabled = false;      // EnableDataMenus
    bool DeleteOneEnabled = false;      // MenuVymazatJeden, PopMenuVymazCIL
    bool UndoEnabled = false;           // both "Zpět" items
    bool MnemoPage = false;             // the MNEMO page is active
    bool PreviewButton = false;         // ButtonUKAZKA shown
    bool WEnabled = false;              // SpeedButtonW shown (destinations, firmware index 3 or more)
    bool Running = false;               // ButtonUKAZKA says "STOP"
    std::vector<std::string> Grid{""};  // MNEMO rows (Windows characters)
    Ed210Text Text;
    EditorPreview Preview;

    Ed210MnemoRules mnemo() const { return mnemoRules(m_db); }
    // Status bar panel 0: the number of records, empty when none.
    std::string itemCountText() const { return kezo::itemCountText(const_cast<Ed210Editor*>(this)->list()); }
    // The window's caption and the kind's texts.
    std::string caption(int slot) const;

    // --- number box ---
    // Whether `c` may be typed when the box holds `rest` (its text less the selection). An accepted key sets
    // NumberTyped and disables delete-one.
    bool acceptKey(char c, std::string_view rest);
    // Whether the box may hold `text`, however it arrives: digits, or X's in the destinations editor.
    bool acceptableNumberBox(std::string_view text) const;
    // Enter: normalises the box and shows its number (or starts a new record).
    void numberEnter();
    // Leaving the box after typing: normalised.
    void numberExit();
    // The key of the box (three-digit boxes get "0" in front, X's give "XXXX"); empty for an empty box.
    std::string boxKey() const;

    // --- records ---
    void ShowRecord(int index);
    void ShowByNumber();
    bool Store();
    void NewRecord();
    bool DeleteOne();
    bool DeleteAll();
    void Undo();
    void ClearForm();

    // --- editing ---
    // A TEXT page change (typing or a button): code rebuilt, grid reprinted, preview restarted, undo enabled.
    void textEdited();
    // A grid cell edited, or the grid's rows changed by its keys.
    void gridEdited();
    // After a row key of the grid; `removed`: a row went (Ctrl+Delete), so the code is compiled again.
    void gridKey(bool removed = false);
    // The grid's selected row.
    void selectGridRow(int row);
    // Leaving the MNEMO page: false when the question 463/464 is answered No.
    bool leaveMnemo();
    // The block button went down or up: that edge stretched for one regeneration.
    void blockClicked(bool down);
    // ButtonUKAZKA.
    void toggleRunning();

    // The TEXT page's row controls (row 1 or 2); each regenerates the code and enables undo. False when the
    // control did nothing.
    enum class Align { FlushLeft, Left, Centre, Right, FlushRight };
    bool setFont(int row, int font);       // SpinEditF1/F2: AUTOFORMÁT off
    bool stepSpacing(int row, int delta);  // SpeedButtonMP/MM: 0-15, AUTOFORMÁT off
    bool stepShift(int row, int delta);    // SpeedButtonPP/PM: 0-31, AUTOFORMÁT off
    bool align(int row, Align a);          // only for a row with text
    bool setInverted(int row, bool on);    // refused for a row without text
    bool setW(bool on);                    // destinations from firmware index 3
    bool setAutoformat(bool on);           // checking regenerates; unchecking waits for the next regeneration
    bool swapRows();                       // SpeedButtonZAMEN
    // RadioButton1: row 2 appended to row 1 after a blank; `appended` gets the appended part's start and length
    // in Edit1. Refused while swapped.
    bool oneRow(int& appendedStart, int& appendedLength);
    // RadioButton2: the selected part of Edit1 becomes row 2. Nothing changes while swapped.
    bool twoRows(int selectionStart, int selectionLength);
    otext::RowFormat& rowFormat(int row) { return row == 2 ? Text.Row2 : Text.Row1; }

    // NotifyPanel: the panel window shows its changed list at its next poll.
    void NotifyPanel();

    // --- imports ---
    // Before an import: no "all" answer, not cancelled.
    void beginImport();
    // ConfirmReplace: may a record with `key` be added? The kind's question names the key as the number box
    // shows it; an overwrite removes the existing entry, Storno cancels the import.
    bool ConfirmReplace(std::string_view key, bool ask);
    bool importCancelled() const { return m_importHost.StopImport; }

private:
    void fill(int index);        // the list entry at `index` into the editor
    void showCode();             // grid, TEXT page and page choice from Code
    void regenerate(int page);   // Code from the TEXT page, grid reprinted, preview at `page`
    void textChangedByControl(); // a row control: regenerated, preview with no page, undo enabled
    int replaceQuestion() const; // 406, 403, 405
    int deleteQuestion() const;  // 409, 408, 410
    int deleteAllQuestion() const; // 412, 411, 413
    int recordNumber(std::string_view key) const;

    PanelDatabase& m_db;
    PanelSimulation* m_panel;
    Asker& m_asker;
    int m_kind = EdLines;
    ProgressHost m_importHost;
    ReplaceAnswers m_answers;
};

} // namespace kezo::kez
