#pragma once
// What the main window, the image reader and the configuration and options dialogs use of the line, destination
// and stop text editors. The editor windows implement it; StandInTextEditors serves the main window (and its
// tests) while no editor window is there: it keeps each kind's modified flag and deletes through the lists.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "common/core/outerimage.h"

#include <array>
#include <string>
#include <string_view>

namespace kezo::outer {

class PanelDatabase;

class OuterTextEditors : public OuterImportEditors {
public:
    // CloseEdLINKA, CloseEdCIL, CloseEdZAST.
    virtual void CloseEditor(ItemKind kind) = 0;
    // Shows the editor window (modeless).
    virtual void ShowEditor(ItemKind kind) = 0;
    // The record being edited went into the list and the picker; false: nothing stored (the editor reports why).
    virtual bool StoreRecord(ItemKind kind) = 0;
    // Loads the record (the list entry without key and blanks) under `number` into the editor.
    virtual void ShowRecord(ItemKind kind, int number, std::string_view record) = 0;
    virtual void EnableDataMenus(ItemKind kind, bool enabled) = 0;
    virtual void ClearForm(ItemKind kind) = 0;
    // MenuVymazatVsechnyClick: after the kind's question, every record of the kind leaves the list; true when
    // something was deleted.
    virtual bool DeleteAll(ItemKind kind) = 0;
    // MenuZapisEKVIClick: the destinations' equivalents written to a file the user chooses; false when cancelled
    // or failed.
    virtual bool WriteEquivalents() = 0;
    // SetBlokGlyphLeft / SetBlokGlyphRight of the destination and line editors.
    virtual void SetBlokGlyph(ItemKind kind, bool left) = 0;
    virtual void ShowEquivalent(uint8_t mode) = 0;
    // The destination numbers changed width (the configuration's zC): the destination editor's number box follows.
    virtual void DestinationDigitsChanged() {}
    // The editor's unstored changes (the destination editor: record or equivalent), and clearing them.
    virtual bool Modified(ItemKind kind) const = 0;
    virtual void ClearModified(ItemKind kind) = 0;
};

class StandInTextEditors : public OuterTextEditors {
public:
    StandInTextEditors(PanelDatabase& db, Asker& asker) : m_db(db), m_asker(asker) {}

    void beginImport(ItemKind) override {}
    bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) override;
    void CloseEditor(ItemKind) override {}
    void ShowEditor(ItemKind) override {}
    bool StoreRecord(ItemKind kind) override;
    void ShowRecord(ItemKind, int, std::string_view) override {}
    void EnableDataMenus(ItemKind, bool) override {}
    void ClearForm(ItemKind) override {}
    bool DeleteAll(ItemKind kind) override;
    bool WriteEquivalents() override;
    void SetBlokGlyph(ItemKind, bool) override {}
    void ShowEquivalent(uint8_t) override {}
    bool Modified(ItemKind kind) const override { return m_modified[size_t(kind)]; }
    void ClearModified(ItemKind kind) override { m_modified[size_t(kind)] = false; }

    // Tests: an editor with unstored changes, whether its store succeeds, whether writing equivalents succeeds.
    void setModified(ItemKind kind, bool on) { m_modified[size_t(kind)] = on; }
    void setStoreResult(bool ok) { m_storeResult = ok; }
    void setEquivalentsResult(bool ok) { m_equivalentsResult = ok; }

private:
    PanelDatabase& m_db;
    Asker& m_asker;
    std::array<bool, kItemKinds> m_modified{};
    bool m_storeResult = true;
    bool m_equivalentsResult = true;
};

// The list of a kind in the database.
ItemList& itemList(PanelDatabase& db, ItemKind kind);
// The delete-all question of a kind (412 lines, 411 destinations, 413 stops).
int deleteAllQuestion(ItemKind kind);
// The delete-one question of a kind (409 lines, 408 destinations, 410 stops).
int deleteOneQuestion(ItemKind kind);

} // namespace kezo::outer
