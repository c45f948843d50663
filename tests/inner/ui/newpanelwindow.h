#pragma once
// A main window with a new, empty panel document for the window tests that build a panel, save it and open it
// again.
#include "inner/ui/formmain.h"
#include "support/modal.h"

#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <memory>

namespace kezo::test {

// The window's settings start empty; "Uložit jako" takes the names in `saves` (Intel HEX) and is cancelled once
// they are used up.
inline std::unique_ptr<TFormMAIN> newPanelWindow(kezo::Asker& asker, QStringList& saves)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings("Kezo", "gKEZO1").clear();
    auto w = std::make_unique<TFormMAIN>();
    w->setAsker(&asker);
    w->setSaveDialog([&saves](QString& f, int& filter) {
        if (saves.isEmpty())
            return false;
        f = saves.takeFirst();
        filter = 1;
        return true;
    });
    onModal("FormEdFONT", [](QWidget* fonts) { fonts->close(); }); // New shows the font editor first
    w->MenuNovyClick();
    return w;
}

// Font 3 gets a five-column glyph for every code 32-127.
inline void giveGlyphs(kezo::inner::PanelDatabase& db)
{
    for (int c = 32; c < 128; ++c) {
        auto& r = db.Fonts[3][size_t(c)].record();
        r[0] = 5;
        r[1] = 8;
        for (int i = 0; i < 5; ++i)
            r[size_t(2 + i)] = uint8_t(c + i);
    }
}

} // namespace kezo::test
