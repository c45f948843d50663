#pragma once
// Display cycles of a type-2 panel: the record codec shared by the .cyk file and the image's CYK section, the
// cycle check that stops a save, and the editing rules of the cycle editor (half store and load, refusals, cell
// texts, the supplementary-text list, the editor's own half and cycle clipboards).
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "inner/core/paneldatabase.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::inner {

using Cycle = std::array<std::array<CycleHalf, kCycleSteps>, 2>; // [side 0 left, 1 right][step 0-32]

// A half as the editor and the .cyk import empty it (ClearCycles leaves the end effect at 4).
CycleHalf emptiedHalf();

// --- records: the bytes of the .cyk file and of the CYK section ---

// All records of the cycles that carry a half (in cycle order), then 0xFF; no cycle gives no bytes.
std::string cycleRecords(const PanelDatabase& db);

enum class CycleRecordStatus {
    Ok,
    Ended,   // the bytes ran out inside the record
    Damaged, // the body breaks its own length or has more idents than steps
};
// Reads the length and body of one record (the cycle byte has been taken) through `get`. Halves the record does
// not fill are `empty`; steps beyond 33 are read and dropped. `out` is only written on Ok.
CycleRecordStatus readCycleBody(const std::function<bool(uint8_t&)>& get, const CycleHalf& empty, Cycle& out);

// .cyk import: empties every cycle once the file has been read, then reads its records; 0xFF between records is
// skipped. A cycle number beyond 9 or a damaged body stops with 419, a file ending inside a record with 415 (both
// naming the file); the cycles read before stay. False when the file cannot be opened (461, nothing changed).
bool readCykFile(const std::string& path, PanelDatabase& db, ProgressHost& host, Asker& asker);
// False when reading stopped at damage.
bool readCykBytes(std::string_view bytes, const std::string& name, PanelDatabase& db, ProgressHost& host,
                  Asker& asker);
// Writes the records through a save file; false with 461 when it cannot.
bool saveCycles(const PanelDatabase& db, const std::string& path, Asker& asker);

// --- check ---

struct CycleCheck {
    int highestMissingText = 0;
    std::string missingTexts; // " C<cycle>/<step - 1>" per position that raised the highest missing number
    std::string commands;     // the same per half whose information needs a disabled command
    bool found() const { return !missingTexts.empty() || !commands.empty(); }
};
// Over the halves the image carries (width and a text byte other than 255).
CycleCheck checkCycleReferences(const PanelDatabase& db);
// The message of the findings (empty when none).
std::string cycleCheckMessage(const CycleCheck& check);
// CheckCycles: true after showing the findings. Only type-2 panels carry cycles; other types are never refused.
bool CheckCycles(const PanelDatabase& db, Asker& asker, int* highestMissingText = nullptr);

// --- editor ---

enum class CellMode { Ident, Dec, Hex };
std::string CellText(const CycleHalf& half, CellMode mode);

// Items of ComboBoxDopln: item 0 "no text", then one per text 1..highest, then as many numbered items as the
// highest missing text number (at most up to 254) so that every reference can be shown.
std::vector<std::string> supplementaryItems(const PanelDatabase& db, int highestMissingText);
// The highest text number that halves refer to beyond the highest text in use (0 when none).
int highestReferencedMissingText(const PanelDatabase& db);

// A typed duration: empty is 0, more than 255 is 255.
int parseDuration(std::string_view typed);

// What the controls of the item box show of the current half (LoadHalf) and give back (StoreHalf). A list index
// of -1 (nothing chosen) keeps the half's value.
struct HalfControls {
    int widthLeft = 0;
    int widthRight = 0;
    int text = 0; // ComboBoxDopln index: the text number (255 shows 0)
    int infoCode = 0;
    int startEffect = 0;
    int endEffect = 0;
    int duration = 0; // of the step: the left half's
    std::string ident; // Windows characters
};

class CycleEditorCore {
public:
    explicit CycleEditorCore(PanelDatabase& db) : m_db(db) {}

    int cycle = 0; // 0-9
    int side = 1;  // 1 left, 2 right
    int step = 1;  // 1-33
    bool NewHalf = false;
    bool Modified = false;
    int HighestMissingText = 0;
    CycleHalf HalfClipboard = emptiedHalf();
    Cycle CycleClipboard{};
    bool halfPasteEnabled = false;
    bool cyclePasteEnabled = false;

    CycleHalf& current() { return m_db.cycleHalf(cycle, side, step); }
    CycleHalf& other() { return m_db.cycleHalf(cycle, 3 - side, step); }

    HalfControls LoadHalf() const;
    // Stores the controls into the current half (see the rules in the .cpp); gives the ident EditID must show.
    std::string StoreHalf(const HalfControls& controls);

    // The message refusing information code `code` (643 with the command), empty when it may be chosen.
    std::string infoCodeRefusal(int code) const;
    // A start or end effect may be chosen unless the other half of the step runs a text (message 642).
    bool startEffectAllowed();
    bool endEffectAllowed();

    void ClearHalf() { current() = emptiedHalf(); }
    void clearCycle();    // MenuVymazCykluClick: the current cycle emptied, step 1 left current
    void clearAllCycles(); // MenuVymazatVsechnyClick
    void copyHalf();
    void cutHalf();
    void pasteHalf();  // then LoadHalf and StoreHalf
    void copyCycle();
    void cutCycle();
    void pasteCycle(); // then LoadHalf and StoreHalf
    // ResetEditor: cycle 0, step 1 left, every cycle emptied.
    void ResetEditor();

private:
    PanelDatabase& m_db;
};

} // namespace kezo::inner
