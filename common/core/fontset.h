#pragma once
// The 16 dot fonts of a panel database (font x code glyph records) and the key table that tells which Windows
// character a key enters for each panel code. Shared by the three panel programs.
#include "common/core/glyph.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kezo {

inline constexpr int kFontCount = 16;
using Font = std::array<Glyph, 256>;
using CodeMap = std::array<uint8_t, 256>; // TCodeMap: Windows character of each panel code, 0 = none

// Codes that may hold glyphs: 32-175 and 240-255 (the others are control codes in panel code).
inline bool isGlyphCode(int code) { return (code >= 32 && code <= 175) || (code >= 240 && code <= 255); }
// Codes the font editor refuses to store: below 32 and 176-239.
inline bool isControlCode(int code) { return code < 32 || (code >= 176 && code <= 239); }

// Key-table codes that font files and images carry: 33-175 then 240-255 (159 bytes).
inline constexpr int kKeyTableBytes = 159;
template <typename F>
void forEachKeyCode(F f)
{
    for (int c = 33; c <= 175; ++c)
        f(c);
    for (int c = 240; c <= 255; ++c)
        f(c);
}

class FontSet {
public:
    FontSet() : m_fonts(kFontCount) {}

    Font& operator[](size_t font) { return m_fonts[font]; }
    const Font& operator[](size_t font) const { return m_fonts[font]; }
    auto begin() { return m_fonts.begin(); }
    auto end() { return m_fonts.end(); }
    auto begin() const { return m_fonts.begin(); }
    auto end() const { return m_fonts.end(); }
    static constexpr size_t size() { return kFontCount; }

    // Out-of-range font or code give an empty glyph (reads) or change nothing (writes).
    const Glyph& glyph(int font, int code) const;
    void setGlyph(int font, int code, const Glyph& g);

    void clear(); // every record all zeros
    // Some font has a glyph among codes 32-175 and 240-255 (what a font file or image section carries).
    bool hasGlyphs() const;
    bool fontHasGlyphs(int font) const;
    // Some font has a glyph among codes 32-255 (the font editor's "any glyph").
    bool anyGlyph() const;
    // Some font has a glyph for `code`.
    bool codeHasGlyph(int code) const;
    // Codes 1-255 of `font` that hold a glyph (the editor's count panel).
    int glyphCount(int font) const;

    bool operator==(const FontSet&) const = default;

private:
    std::vector<Font> m_fonts;
};

// The font that the destination and line editors' block glyph (code 251) uses: 15 when font 15 has one, else 7.
int blockGlyphFont(const FontSet& fonts);

} // namespace kezo
