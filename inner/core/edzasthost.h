#pragma once
// What the item editors use of the main window and the display emulator. The main window implements it; the
// defaults keep the state themselves so that an editor also works (and is tested) without a main window and
// without an emulator.
#include "common/core/itemlist.h"
#include "common/core/itemstore.h"

#include <array>
#include <string>

namespace kezo::inner {

class ItemEditorHost {
public:
    virtual ~ItemEditorHost() = default;

    // --- main window ---
    // TFormMAIN.Modified
    virtual void setDocumentModified(bool on) { m_modified = on; }
    virtual bool documentModified() const { return m_modified; }
    // The selector of a kind moves to `number` (CurrentStop, UpDownZAST; 10000 = "XXXX"); `exists` is StopExists.
    virtual void setCurrent(ItemKind kind, int number, bool exists)
    {
        m_current[size_t(kind)] = number;
        m_exists[size_t(kind)] = exists;
    }
    virtual int current(ItemKind kind) const { return m_current[size_t(kind)]; }
    virtual bool exists(ItemKind kind) const { return m_exists[size_t(kind)]; }
    // The selected index of the kind's picker (-1 none); the picker's items follow the list.
    virtual int selectedIndex(ItemKind kind) const { return m_selected[size_t(kind)]; }
    virtual void setSelectedIndex(ItemKind kind, int index) { m_selected[size_t(kind)] = index; }
    virtual void showItemCount(ItemKind) {}
    // The red "does not exist" notice; an empty text hides it.
    virtual void showNotFound(ItemKind, const std::string& /*utf8*/) {}
    // The main window's pop-up items deleting one / all records of the kind.
    virtual void enableDeleteItems(ItemKind, bool /*deleteOne*/, bool /*deleteAll*/) {}
    virtual bool zoomed() const { return false; }
    // TFormMAIN.FileDir: where the editors' file dialogs start (the current folder when empty).
    virtual std::string fileDir() const { return m_fileDir; }
    virtual void setFileDir(const std::string& dir) { m_fileDir = dir; }
    // TFormMAIN.FileName: the panel database's file, printed in page headings.
    virtual std::string fileName() const { return {}; }
    // Progress display and TFormMAIN.StopImport.
    virtual ProgressHost& progress() { return m_progress; }

    // --- display emulator ---
    // TFormPANEL.ShowStop (window 3) and its kin: record bytes, highlighted text line (-1 none), halt position.
    virtual void showItem(int /*window*/, const std::string& /*code*/, int /*row*/, int /*halt*/) {}
    virtual void selectCycleHalf(int /*kind*/) {}
    virtual void clearCycleHalf() {}
    // Editing mode of a window: a running text stands still at the halt position.
    virtual void setEditing(int /*window*/, bool /*on*/) {}
    // The preview button: play the window as on the vehicle (true) or return to editing (false).
    virtual void setDemo(int /*window*/, bool /*on*/) {}

private:
    bool m_modified = false;
    std::string m_fileDir;
    std::array<int, kItemKinds> m_current{};
    std::array<bool, kItemKinds> m_exists{};
    std::array<int, kItemKinds> m_selected{-1, -1, -1, -1};
    ProgressHost m_progress;
};

// The host an editor runs with when no main window is there (and in tests): it keeps the picker's selected index
// in step with the list as a picker would (the selection follows its item; emptying the list clears it).
class StandaloneEditorHost : public ItemEditorHost, public ItemListObserver {
public:
    StandaloneEditorHost(ItemList& list, ItemKind kind) : m_list(list), m_kind(kind) { m_list.addObserver(this); }
    ~StandaloneEditorHost() override { m_list.removeObserver(this); }
    StandaloneEditorHost(const StandaloneEditorHost&) = delete;
    StandaloneEditorHost& operator=(const StandaloneEditorHost&) = delete;

    void itemInserted(int index, const std::string&) override
    {
        setSelectedIndex(m_kind, selectionAfterInsert(selectedIndex(m_kind), index));
    }
    void itemRemoved(int index) override
    {
        setSelectedIndex(m_kind, selectionAfterRemove(selectedIndex(m_kind), index));
    }
    void listCleared() override { setSelectedIndex(m_kind, -1); }

private:
    ItemList& m_list;
    ItemKind m_kind;
};

} // namespace kezo::inner
