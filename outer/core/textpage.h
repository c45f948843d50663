#pragma once
// The TEXT page of gKEZO0's three text editors without its window: the row state of an editor, the panel code the
// page writes (through the shared outer-family builder, with gKEZO0's autoformat tables) and the page read back
// from the MNEMO grid's text.
#include "common/core/outertext.h"

#include <string>
#include <string_view>
#include <vector>

namespace kezo::outer {

class PanelDatabase;
using otext::TextKind;

// Cuts what follows the last CR off `text` and returns it (empty when `text` ends with CR); a text without CR is
// returned whole and `text` becomes empty.
std::string SplitLastLine(std::string& text);

// Row 2 of the TEXT page with every "|" turned into LF. Updates the preview's line (0 for an empty text, else 1 +
// the "|" before the first character that differs from `prevSecondRow`), the previous text, and whether the
// preview button shows (a "|" anywhere but at the very end).
struct SecondRowState {
    int PreviewRow = 0;
    std::string PrevSecondRow;
    bool PreviewButton = false;
};
std::string ConvertSecondRow(std::string_view text, SecondRowState& state);

// What the TEXT page shows of a record read back from its MNEMO grid.
struct TextView {
    std::string Edit1, Edit2; // Windows characters; "|" separates the pages of row 2
    bool Inverted1 = false, Inverted2 = false;
    bool Block = false, W = false;
    bool Swapped = false;
    bool TwoRows = false;
    bool MultiPage = false;          // the preview button shows
    bool Row2AlignEnabled = true;    // destinations and lines
    bool NeedsMnemo = false;         // the page cannot represent the record
};

// The plain-text name a stop or destination record has when it stores none: its characters up to the first VT or
// CR, a blank for each LF, format codes and commands left out, trimmed; the first 12 characters, or with
// `kz230` (destinations in the KZ230 equivalents mode) what CutKz230Equivalent keeps.
std::string AutoEquivalent(const PanelDatabase& db, std::string_view code, bool kz230);
// At most 30 characters and 122 dots of KZ230 characters, 2 dots between characters of a non-zero width.
std::string CutKz230Equivalent(const PanelDatabase& db, std::string_view text);

class TextModel {
public:
    TextModel(const PanelDatabase& db, TextKind kind);

    TextKind kind() const { return m_kind; }
    // The field as the builders see it; `Left`/`Right` below 0 take the configured window's columns.
    otext::TextField field() const;
    void LoadPreset();

    // Automatic layout over one of gKEZO0's tables with the field's left edge and the vertical-centring option.
    otext::AutoLayout AutoformatRow(const TAutoformatTable& table, std::string_view text, int width, int height) const;

    // Panel code of the page; row1 and row2 are panel code, row 2's pages separated by LF.
    std::string TextToCode(const otext::TextPage& page, std::string_view row1, std::string_view row2);
    // The same from the page's own texts (Windows characters, "|" between row 2's pages): the preview line and the
    // previous row 2 follow the edit.
    std::string BuildFromText(otext::TextPage page, std::string_view edit1, std::string_view edit2);

    // The MNEMO grid compiled for this editor's kind; the row state starts again from the field's preset, both
    // rows centred.
    std::string MnemoGridToData(const std::vector<std::string>& rows);

    // The page read from the MNEMO grid text (rows joined); sets the row state.
    TextView DataToText(std::string_view gridText);

    // Records laid out automatically from imported plain texts (Windows characters): the item entry, key, two
    // blanks, code (and for stops an equivalent that differs from the automatic one). Stops' further rows and
    // lines' further rows are separated by LF, a destination's second row pages by "|" or LF.
    std::string AddImportedStop(std::string_view key, std::string_view firstRow, std::string_view equivalent,
                                std::string_view furtherRows);
    std::string AddImportedDestination(std::string_view key, std::string_view firstRow, std::string_view secondRow);
    std::string AddImportedLine(std::string_view key, std::string_view firstRow, std::string_view furtherRows);

    otext::RowFormat Row1, Row2;
    SecondRowState Second;
    int Left = -1, Right = -1;

private:
    // Row state of an imported two-row record (`oneRow` lays out a record without a second row).
    void layoutImported(const FieldWindow& w, std::string_view row1, std::string_view row2,
                        const TAutoformatTable& oneRow);
    // LF, font, spacing and the row for each LF-separated row, each laid out in the panel's height.
    void appendImportedRows(std::string& code, std::string_view rows, const TAutoformatTable& table, int width);

    const PanelDatabase& m_db;
    TextKind m_kind;
};

} // namespace kezo::outer
