#pragma once
// KEZ's font editor and font manager: the common windows with KEZ's profile (28 rows, modal, texts of KEZ's
// string table, "[address]" captions, the panel's folder, BlockFont after a load, the image reader of the panel
// database). One editor serves every panel; it works on the panel of its Address while that slot holds a window.
#include "common/ui/fontprofile.h"
#include "simulator/core/paneldatabase.h"

#include <QPointer>
#include <functional>

class QWidget;
class TFormEdFONT;

namespace kezo::kez {

// The font windows' texts from KEZ's string table.
FontTexts kezFontTexts();

class FontEditor210 {
public:
    // The database of the panel at an address, null unless its slot holds a panel with a window.
    using PanelLookup = std::function<PanelDatabase*(int address)>;
    // `asker`: the questions and messages of both windows; null: message boxes over the editor.
    FontEditor210(PanelLookup panelAt, Asker* asker, QWidget* frame);
    ~FontEditor210();
    FontEditor210(const FontEditor210&) = delete;
    FontEditor210& operator=(const FontEditor210&) = delete;

    TFormEdFONT& editor();
    int Address = 0;

    // "Editor fontů" of the panel at `address`, shown modally; `fromStart` (a new database) starts at font 0 and
    // code 65. True when the panel has a glyph once the editor closed (its notice PanelFNT is not shown).
    bool edit(int address, bool fromStart);

private:
    PanelDatabase* panel() const;

    PanelLookup m_panelAt;
    QPointer<TFormEdFONT> m_editor; // a child of the frame, else deleted with this
};

} // namespace kezo::kez
