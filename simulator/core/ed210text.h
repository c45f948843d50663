#pragma once
// The TEXT page of KEZ's text editor without its window: the two rows with their formats, KEZ's three built-in
// autoformat tables, the panel code the page writes (through the shared outer-family builder) and the page read
// back from the MNEMO grid's text.
#include "common/core/outertext.h"

#include <string>
#include <string_view>

namespace kezo::kez {

class PanelDatabase;

// The editor's kinds: 1 lines, 2 destinations, 3 stops.
enum Ed210Kind : int { EdLines = 1, EdDestinations = 2, EdStops = 3 };

// AutoformatW (one row with "w"), AutoformatRow (lines and destinations), AutoformatStop.
const TAutoformatTable& autoformatW();
const TAutoformatTable& autoformatRow();
const TAutoformatTable& autoformatStop();

class Ed210Text {
public:
    Ed210Text(const PanelDatabase& db, int kind);

    int kind() const { return m_kind; }
    void setKind(int kind)
    {
        m_kind = kind;
        resetArea();
    }
    otext::TextKind textKind() const;
    // The field as the builder sees it: the configured window, the text area's edges (Left/Right) and presets.
    otext::TextField field() const;
    // The text area back to the field's window (the block button stretches it for one regeneration).
    void resetArea();

    void ResetRowFormats();
    otext::AutoLayout AutoFormatRows(const TAutoformatTable& table, std::string_view text, int width,
                                     int height) const;
    // Panel code of the page; row1 and row2 are panel code, row 2's pages separated by LF.
    std::string TextToCodes(std::string_view row1, std::string_view row2);
    // Every "|" becomes LF; CurrentLine, PreviousRow2 and MultiPage follow the edit.
    std::string SplitRows(std::string_view text);
    // The code of Edit1 and Edit2 (Windows characters).
    std::string RebuildFromText();
    // Reads the grid's text (rows joined) into the page; true when the page cannot represent it.
    bool CodesToText(std::string_view gridText);

    // Row-2 alignment buttons: enabled unless swapped over several pages.
    bool row2AlignEnabled() const { return !(Page.Swapped && MultiPage); }

    // --- page state ---
    std::string Edit1, Edit2; // Windows characters; "|" separates row 2's pages
    otext::TextPage Page;     // inversions, swap, block and its side, "w", two rows, AUTOFORMÁT
    otext::RowFormat Row1, Row2;
    std::string PreviousRow2;
    int CurrentLine = 0;
    bool MultiPage = false; // ButtonUKAZKA
    int Left = 0, Right = 0;

private:
    const PanelDatabase& m_db;
    int m_kind;
};

} // namespace kezo::kez
