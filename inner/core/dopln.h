#pragma once
// Supplementary texts of a type-1/2 panel (texts 1-254 that the display cycles show before or instead of an item):
// the one-line mnemo form of the editor's grid, the plain-text form, the .dop record file (the same records as the
// image's DOP section), the .txt file in its column and "@" forms, the editor's grid with its store rules, and the
// cycle references that block deleting a text.
#include "common/core/asker.h"
#include "inner/core/itemeditors.h"
#include "common/core/recordlimits.h"
#include "inner/core/paneldatabase.h"

#include <array>
#include <string>
#include <string_view>

namespace kezo::inner {

using SupplementaryTextArray = std::array<std::string, kSupplementaryMax + 1>; // [1..254], [0] unused

// One line of blank-separated tokens for a text (Windows characters through the key table).
std::string CodesToMnemoLine(std::string_view codes, const PanelDatabase& db);
// The text of such a line; tokens it cannot read add nothing.
std::string MnemoLineToCodes(std::string_view line, const PanelDatabase& db);
// Plain Windows text for the text file: LF -> TAB, control and mode bytes left out.
std::string CodesToPlainText(std::string_view codes, const PanelDatabase& db);

// A text number as the grid and the lists show it: four blanks before 1-9, two before 10-99.
std::string paddedTextNumber(int n);

// A text whose record (text and CR) its 16-bit length can say.
bool supplementaryFits(std::string_view text);
// Records {number, length + 1 (16-bit LE), text, CR} of the non-empty texts 1..last; no end byte. The first text
// that does not fit refuses the set (443 with its number): never cut, never left out.
RecordBytes supplementaryRecords(const SupplementaryTextArray& texts, int last = kSupplementaryMax);
// The .dop file: the records, then 0xFF when there was any; an empty set is an empty file. Refused as the records.
RecordBytes dopFileBytes(const SupplementaryTextArray& texts);
// The .txt file: "%3.3d" TAB plain text CR LF per text whose plain text is not empty.
std::string supplementaryTxtBytes(const SupplementaryTextArray& texts, const PanelDatabase& db);

// Import of .dop and .txt files into the panel's texts. Each text goes through the editor's ConfirmReplace
// (asking). The texts are emptied once the file has been read from disk; what a damaged file gave before its
// damage stays.
class SupplementaryImporter {
public:
    SupplementaryImporter(PanelDatabase& db, SupplementaryReplaceConfirmer& confirmer, Asker& asker,
                          ProgressHost& host)
        : m_db(db), m_confirmer(confirmer), m_asker(asker), m_host(host)
    {
    }
    // False when the file could not be opened or is too large (messages 461, 455; nothing changed); true once it
    // was read, even when the reading stopped early (damage, Storno, No to a bad number or to a text too long for
    // its record, which Yes leaves out).
    bool readDopFile(const std::string& path);
    bool readTxtFile(const std::string& path);
    // The same over bytes. False when reading stopped at damage or at a No to a bad number.
    bool readDopBytes(std::string_view bytes);
    bool readTxtBytes(std::string_view bytes);

    // StoreImportedText: a text in Windows characters, mapped to panel code and stored (empty stores nothing).
    void StoreImportedText(int number, std::string text);

private:
    bool readFile(const std::string& path, size_t limit, int progressText, bool (SupplementaryImporter::*read)(std::string_view));
    void start();

    PanelDatabase& m_db;
    SupplementaryReplaceConfirmer& m_confirmer;
    Asker& m_asker;
    ProgressHost& m_host;
    std::string m_name; // named in damage messages
};

// Writes a .dop (filter 1) or .txt (filter 2) export through a save file; false with message 461 when it cannot,
// and 443 naming the text when a .dop record would pass its length word (nothing written).
bool saveSupplementaryTexts(const SupplementaryTextArray& texts, const PanelDatabase& db, int filter,
                            const std::string& path, Asker& asker);
// Appends ".dop" (filter 1) or ".txt" (filter 2) unless the name already ends with it (any case).
std::string withSupplementaryExtension(const std::string& path, int filter);

// Cycle halves referring to text n (1-254), or to any text.
bool cyclesUseText(const PanelDatabase& db, int n);
bool cyclesUseAnyText(const PanelDatabase& db);

// The editor's grid: 254 rows of one-line mnemo text (Windows characters). A row keeps the bytes it was loaded
// with until its line is edited, so texts the one-line form cannot write back (imported escapes, negative
// parameters) survive opening and closing the editor.
class SupplementaryGrid {
public:
    // FormActivate: rows 1..highest from the texts, the rest empty.
    void load(const PanelDatabase& db);
    const std::string& row(int n) const { return m_rows.at(size_t(n)); }
    void setRow(int n, std::string line) { m_rows.at(size_t(n)) = std::move(line); }
    // The text a row stands for: its loaded bytes while the line is as loaded, else the line read back.
    std::string text(int n, const PanelDatabase& db) const;
    SupplementaryTextArray texts(const PanelDatabase& db) const;

    // Stores every row into the panel (FormClose with `asker`, the menu without). With an asker, question 474 is
    // asked for each text longer than 255 bytes (firmware 2.x, panel type 1 or 2) before anything is stored;
    // a No stores nothing and gives false. `changed` tells whether a text changed.
    bool store(PanelDatabase& db, Asker* asker, bool& changed);
    // A row emptied by a delete.
    void clearRow(int n);
    void clearAll();

private:
    std::array<std::string, kSupplementaryMax + 1> m_rows;   // shown lines
    std::array<std::string, kSupplementaryMax + 1> m_loaded; // lines as loaded
    SupplementaryTextArray m_bytes;                           // texts as loaded
};

// The enabled state of the editor's data menus when its menu opens: none without texts; on a type-2 panel the
// deletes are refused for texts that cycles use.
struct SupplementaryMenuState {
    bool saveAs = false;
    bool deleteOne = false;
    bool deleteAll = false;
};
SupplementaryMenuState supplementaryMenuState(const PanelDatabase& db, int selectedNumber);

} // namespace kezo::inner
