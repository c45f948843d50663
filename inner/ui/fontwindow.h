#pragma once
// gKEZO1's font editor and manager: the common windows with gKEZO1's texts and rules, and the editor as the main
// window sees it.
#include "common/ui/formedfont.h"
#include "inner/core/itemeditors.h"

// The windows' texts from gKEZO1's string table.
FontTexts gkezo1FontTexts();

class FontEditorAdapter : public kezo::inner::FontEditorLink {
public:
    explicit FontEditorAdapter(TFormEdFONT& editor) : m_editor(editor) {}
    void CloseEditor() override { m_editor.CloseEdFONT(); }
    void EnableDataMenus(bool enabled) override { m_editor.EnableDataMenus(enabled); }
    bool fontsModified() const override { return m_editor.FontsModified; }
    void clearFontsModified() override { m_editor.FontsModified = false; }
    void setCurrent(int font, int code) override { m_editor.setCurrent(font, code); }

private:
    TFormEdFONT& m_editor;
};
