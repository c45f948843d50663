#pragma once
// An item text editor without its window: the record being edited in its two forms (TEXT page and MNEMO rows), the
// store rules (ULOŽ and the silent store), delete one and all, undo, the number box, the equivalent and the
// imports and exports. What differs between the item kinds comes from the kind's description; the form mirrors
// this state in its controls.
#include "common/core/asker.h"
#include "inner/core/edzast.h"
#include "inner/core/edzasthost.h"
#include "inner/core/itemfiles.h"
#include "inner/core/paneldatabase.h"
#include "inner/core/zpdnames.h"

#include <string>
#include <string_view>
#include <vector>

namespace kezo::inner {

class ItemEditorCore {
public:
    ItemEditorCore(PanelDatabase& db, ItemEditorHost& host, Asker& asker, const EditorKind& kind);

    // --- state (TFormEdZAST fields) ---
    std::string RecordData = "\r"; // working record bytes
    std::string UndoData = "\r";
    bool Modified = false;
    TextPage Page;                  // TEXT page: text, font, spacing, centred, column, running, inversion, AF
    std::vector<std::string> Grid;  // MNEMO rows
    int GridRow = 0;
    bool MnemoPage = false;         // the MNEMO page is the active page
    bool PreviewVisible = false;    // ButtonUKAZKA
    bool UndoEnabled = false;       // MenuZpet, PopMenuZpet
    bool DataMenusEnabled = false;  // EnableDataMenus
    bool DeleteOneEnabled = false;  // MenuVymazatJednu, PopMenuVymazZAST
    std::string EditN;              // number box: digits or X's
    int UpDownN = 0;
    std::string Ekvi;               // equivalent box (Windows characters)
    bool EkviDefault = true;        // SpeedButtonEKVI down
    std::string StoreError;         // message of the last failed silent store
    bool FocusNumber = false;       // PageControl1.Tag: the next page change focuses EditN

    const EditorKind& kind() const { return m_kind; }
    PanelDatabase& db() { return m_db; }
    ItemEditorHost& host() { return m_host; }
    ItemImporter& importer() { return m_importer; }
    ItemList& list() { return m_db.list(m_kind.kind); }
    TextLayout layout() const;
    KeyMap keys() const { return KeyMap(m_db.KeyTable); }
    bool equivalentsOn() const { return m_kind.equivalents && m_db.EquivalentsMode == 1; }

    // --- showing records ---
    void ShowRecord(int number, const std::string& item);
    void ClearForm();
    void Undo();
    // ShowEquivalentOf: the equivalent box for item bytes (nothing with equivalents off).
    void ShowEquivalentOf(const std::string& item);
    // ShowEquivalent: the button goes down and, when shown, the box gets the record's default equivalent.
    void ShowEquivalent(bool show);
    // The plain-text length used as halt position when a record is shown at activation.
    int plainLength() const { return int(plainLine(RecordData, keys()).size()); }
    // The halt position of a record being shown (the kind's rule).
    int showHalt() const { return m_kind.halt == HaltRule::PlainText ? plainLength() : int(RecordData.size()); }
    void preview(int row, int halt);

    // --- editing ---
    // RebuildFromText after a TEXT page change; gives the halt position.
    int RebuildFromText(int row = -1);
    // A TEXT page control changed the record: modified, undo enabled, rebuild.
    int textChanged(int row = -1);
    // A grid cell or the grid's rows changed.
    int gridChanged();
    // TEXT page controls (each changes the record and runs RebuildFromText; false when it did nothing).
    enum class Position { FlushLeft, Left, Centre, Right, FlushRight };
    bool setFont(int font);          // SpinEditF1: AUTOFORMÁT off
    bool stepSpacing(int delta);     // SpeedButtonMP1 / SpeedButtonMM1: AUTOFORMÁT off
    bool setRunning(bool on);        // SpeedButtonBEZI: AUTOFORMÁT off, centred while not running
    bool setInverted(bool on);       // SpeedButtonINV1: refused (false) while the text is empty
    bool setAutoformat(bool on);     // CheckBoxAF: checking rebuilds, unchecking waits for the next rebuild
    bool position(Position p);       // the five position buttons, only for a non-empty text
    // Leaving the MNEMO page: true when the TEXT page can hold the grid (else the caller asks 463/464).
    bool textPageHoldsGrid();
    // The equivalent box after an edit (default refilled while the button is down).
    void refreshDefaultEquivalent();

    // --- number box ---
    // Whether a typed character is taken into EditN (digits, Backspace; "X" only for panel type 0 and a kind with
    // unnumbered records).
    static bool acceptsKey(char c, const std::string& current, int panelType, int digits = 4, bool unnumbered = true);
    bool acceptsKey(char c, const std::string& current) const
    {
        return acceptsKey(c, current, m_db.PanelType, digits(), m_kind.unnumbered);
    }
    // Whether EditN may hold the text, however it arrives: up to digits() digits, or X's where a typed "X" is taken.
    static bool acceptableNumberBox(std::string_view text, int panelType, int digits, bool unnumbered);
    bool acceptableNumberBox(std::string_view text) const
    {
        return acceptableNumberBox(text, m_db.PanelType, digits(), m_kind.unnumbered);
    }
    int digits() const { return m_kind.digits(m_db); }
    std::string numberText(int number) const { return m_kind.numberText(number, m_db); }
    // The four-character key of EditN ("XXXX" for X's); empty when EditN is empty or its number is too large.
    std::string keyOfNumberBox() const;
    static bool isUnnumbered(const std::string& editN);
    // zobraz: shows the record of EditN or prepares a new one; true when it exists.
    bool ShowByNumber();
    // UpDownN: one step through the existing stops.
    void Step(bool up);

    // --- storing and deleting ---
    bool Store();                          // ULOŽ; false when nothing was stored
    bool StoreRecord(std::string& error);  // the silent store of the store-before-switch protocol
    bool DeleteOne();
    bool DeleteAll();                      // MenuVymazatVsechnyClick
    void EnableDataMenus(bool on);

    // --- files ---
    // MenuCTIClick after the dialog: filter 1-6, append false for Načíst. Gives whether the reader succeeded.
    bool Import(const std::string& path, int filter, bool append);
    // MenuUlozJakoClick after the dialog: asks before replacing an existing file.
    bool Export(const std::string& path, int filter);

    // Store first when changes are kept without asking (before import, export, new record).
    void storeIfAutomatic();

private:
    void bringIn(int index); // the list entry at `index` into the editor as by ShowRecord
    bool lengthQuestion();
    void afterImport();

    PanelDatabase& m_db;
    EditorKind m_kind;
    ItemEditorHost& m_host;
    Asker& m_asker;
    ItemImporter m_importer;
};

// The stop editor: the first instance of the shared core.
class StopEditorCore : public ItemEditorCore {
public:
    StopEditorCore(PanelDatabase& db, ItemEditorHost& host, Asker& asker)
        : ItemEditorCore(db, host, asker, EditorKind::stops())
    {
    }
};

} // namespace kezo::inner
