#pragma once
// What the main window, the panel image reader and the dialogs need of gKEZO1's item editors (line, destination,
// stop and special-information texts, supplementary texts, cycles, fonts). The editors implement these
// interfaces; the replace protocol itself (ConfirmReplace with the overwrite question) is core code here, so that
// every import can be driven by scripted answers.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "common/core/itemstore.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace kezo::inner {

class PanelDatabase;

// Question of each kind for an existing record (406 lines, 403 destinations, 405 stops, 404 special information).
int replaceQuestionId(ItemKind kind);

// ConfirmReplace of a text editor with the kind's question from the string table.
class ReplaceConfirmer : public kezo::ReplaceConfirmer {
public:
    ReplaceConfirmer(ItemList& list, int questionId, Asker& asker, ProgressHost& host);
};

// TFormEdDOPLN.ConfirmReplace: the same for supplementary texts 1-254 (question 500); replacing empties the text.
class SupplementaryReplaceConfirmer {
public:
    SupplementaryReplaceConfirmer(PanelDatabase& db, Asker& asker, ProgressHost& host)
        : m_db(db), m_asker(asker), m_host(host)
    {
    }
    bool ConfirmReplace(int number, bool ask);
    void clearAnswerForAll() { m_answers.clear(); }
    bool answerForAll() const { return m_answers.holds(); }

private:
    PanelDatabase& m_db;
    Asker& m_asker;
    ProgressHost& m_host;
    ReplaceAnswers m_answers;
};

// What the panel image reader needs of the editors.
class ImportEditors {
public:
    virtual ~ImportEditors() = default;
    virtual bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) = 0;
    virtual bool ConfirmReplaceSupplementary(int number, bool ask) = 0;
    // Before a text section is read: the editor's answer-for-all flag is cleared and its CheckBoxAF unchecked.
    virtual void beginImport(ItemKind kind) = 0;
    // Before the supplementary texts are read: that editor's answer-for-all flag is cleared.
    virtual void beginSupplementaryImport() = 0;
};

// The replace protocol of all kinds over one panel database, for the windows until the editors take their own
// part, and for tests. `uncheckAutoformat` is called by beginImport.
class StandardImportEditors : public ImportEditors {
public:
    StandardImportEditors(PanelDatabase& db, Asker& asker, ProgressHost& host);
    bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) override;
    bool ConfirmReplaceSupplementary(int number, bool ask) override;
    void beginImport(ItemKind kind) override;
    void beginSupplementaryImport() override;
    ReplaceConfirmer& confirmer(ItemKind kind) { return m_items[size_t(kind)]; }
    SupplementaryReplaceConfirmer& supplementary() { return m_supplementary; }
    std::function<void(ItemKind)> uncheckAutoformat;

private:
    std::array<ReplaceConfirmer, kItemKinds> m_items;
    SupplementaryReplaceConfirmer m_supplementary;
};

// Services of the line, destination, stop and special-information editors that the main window and the dialogs
// call (FormEdLINKA, FormEdCIL, FormEdZAST, FormEdMIM).
class TextItemEditor {
public:
    virtual ~TextItemEditor() = default;
    virtual ItemKind kind() const = 0;
    virtual void CloseEditor() = 0; // closes the window when visible, running its own close handling
    virtual bool ConfirmReplace(std::string_view key, bool ask) = 0;
    virtual bool StoreRecord(std::string& errorText) = 0;
    virtual void ShowRecord(int number, std::string_view data) = 0; // data = the entry after its first six characters
    virtual void ClearForm() = 0;
    virtual void EnableDataMenus(bool enabled) = 0;
    virtual void MenuVymazatVsechnyClick() = 0;
    virtual void ShowEquivalent(bool /*show*/) {} // destinations and stops only
    virtual bool modified() const = 0;
    virtual void setModified(bool on) = 0;
    virtual std::string& errorText() = 0;
    virtual bool answerForAll() const = 0;
    virtual void clearAnswerForAll() = 0;
    virtual void setAutoformatChecked(bool on) = 0; // CheckBoxAF "AUTOFORMÁT"
};

// FormEdFONT as the main window sees it.
class FontEditorLink {
public:
    virtual ~FontEditorLink() = default;
    virtual void CloseEditor() = 0;
    virtual void EnableDataMenus(bool enabled) = 0;
    virtual bool fontsModified() const = 0;
    virtual void clearFontsModified() {}
    virtual void setCurrent(int font, int code) = 0;
};

// FormEdDOPLN as the main window and the reader see it.
class SupplementaryEditorLink {
public:
    virtual ~SupplementaryEditorLink() = default;
    virtual bool ConfirmReplace(int number, bool ask) = 0;
    virtual void clearAnswerForAll() = 0;
    virtual void EnableDataMenus(bool enabled) = 0;
};

// FormEdCykl: true when the cycles refer to missing supplementary texts or disabled commands (it has shown so).
class CycleEditorLink {
public:
    virtual ~CycleEditorLink() = default;
    virtual bool CheckCycles() = 0;
};

// The editors of one run; any may be missing (null) while it is not built.
struct ItemEditors {
    std::array<TextItemEditor*, kItemKinds> text{}; // by ItemKind
    FontEditorLink* font = nullptr;
    SupplementaryEditorLink* supplementary = nullptr;
    CycleEditorLink* cycles = nullptr;
};

// ImportEditors over the editors of a run; kinds whose editor is missing use the standard protocol.
class EditorsImport : public ImportEditors {
public:
    EditorsImport(ItemEditors& editors, StandardImportEditors& fallback) : m_editors(editors), m_fallback(fallback) {}
    bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) override;
    bool ConfirmReplaceSupplementary(int number, bool ask) override;
    void beginImport(ItemKind kind) override;
    void beginSupplementaryImport() override;

private:
    ItemEditors& m_editors;
    StandardImportEditors& m_fallback;
};

} // namespace kezo::inner
