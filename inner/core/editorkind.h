#pragma once
// What differs between the text editors of the item lists (lines, destinations, stops, special information): one
// description per kind, read by the shared editor core, its form and the item file readers and writers. The
// panel programs' editors differ only in these values, so a new editor is a new description, not new code.
#include "common/core/itemlist.h"
#include "inner/core/mnemo.h"
#include "inner/core/paneldatabase.h"

#include <string>

namespace kezo::inner {

// How the halt position of a running text is chosen when a record is shown.
enum class HaltRule {
    RecordBytes, // the record's byte length
    PlainText,   // the length of the record's plain text
};

// How wide the number of a record is.
enum class NumberWidth {
    Three,          // three digits, keys "0" + the number text
    Four,           // four digits
    Configured,     // four with the IBIS command "zC" enabled, else three
};

struct EditorKind {
    ItemKind kind = ItemKind::Stops;
    int window = WinStop;               // display window: preview, editing mode, autoformat width
    MnemoEditor editor = MnemoEditor::Stop;
    int cycleHalf = 3;                  // the display's cycle half selected at activation
    int countKind = 2;                  // the main window's item count
    NumberWidth width = NumberWidth::Four;
    bool unnumbered = true;             // "XXXX" is a valid key (panel type 0 only in the number box)
    bool equivalents = true;            // KZ100 equivalents
    HaltRule halt = HaltRule::RecordBytes;
    bool undoAfterGridEdit = false;     // a grid cell edit enables Zpět
    bool previewButton = true;          // UKÁZKA can be shown
    bool runningButton = true;          // the running-text button is visible
    bool notice = true;                 // the main window's "does not exist" notice
    bool leavesEditingOnClose = false;  // closing takes the window out of editing mode
    bool stillsLineAndStop = false;     // activation ends the delay countdowns of the line and stop windows

    // messages
    int notFoundText = 401;     // "Zastávka $ neexistuje"
    int overwriteText = 405;    // "Zastávka $ již existuje! |Přepsat ji?"
    int deleteOneText = 410;    // "Skutečně vymazat zastávku $ ?"
    int deleteAllText = 413;    // "Skutečně vymazat všechny zastávky?"
    int tooLongText = 472;      // "Data zastávky $ jsou delší než 255 bajtů. ..."
    int recordProgressText = 277; // "Vstup zastávek"
    int recordErrorText = 448;  // "Chyba v databázi zastávek"

    // files
    std::string recordExtension = ".zst";
    std::string exchangeExtension = ".zs"; // the database program's text file; empty when there is none
    bool dataSetImport = true;  // names from ZPD/ZPF
    int imageSection = 5;       // ImageSection of the panel image reader (destinations: 3 or 4 by the width)
    int printKind = 3;          // print range kind

    static EditorKind stops() { return {}; }
    static EditorKind destinations();
    static EditorKind lines();
    static EditorKind mim();
    static EditorKind of(ItemKind kind);

    // Digits of the number text for the panel database's configuration (3 or 4).
    int digits(const PanelDatabase& db) const;
    int maxNumber(const PanelDatabase& db) const { return digits(db) == 3 ? 999 : 9999; }
    // The number text of a number ("%3.3d" or "%4.4d"); "XXXX" for the unnumbered record.
    std::string numberText(int number, const PanelDatabase& db) const;
    // The number text of a four-character list key.
    std::string numberTextOfKey(const std::string& key, const PanelDatabase& db) const;
    // The record file's extension and the image section for the configuration (destinations: by the width).
    std::string recordExtensionFor(const PanelDatabase& db) const;
    int imageSectionFor(const PanelDatabase& db) const;
};

} // namespace kezo::inner
