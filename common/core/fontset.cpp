/*
 * Implements access to the glyph table and the searches over it. The int-based accessors check
 * their ranges, whereas the searches index the table directly after checking their own arguments.
 * The searches differ in the codes they cover, so they are not interchangeable.
 */
#include "common/core/fontset.h"

namespace kezo {

namespace {
// One shared static object, so that glyph() can return a reference even for a bad index.
const Glyph& emptyGlyph()
{
    static const Glyph g;
    return g;
}
bool inRange(int font, int code) { return font >= 0 && font < kFontCount && code >= 0 && code <= 255; }
} // namespace

const Glyph& FontSet::glyph(int font, int code) const
{
    return inRange(font, code) ? m_fonts[size_t(font)][size_t(code)] : emptyGlyph();
}

void FontSet::setGlyph(int font, int code, const Glyph& g)
{
    if (inRange(font, code))
        m_fonts[size_t(font)][size_t(code)] = g;
}

void FontSet::clear()
{
    for (Font& f : m_fonts)
        for (Glyph& g : f)
            g.clear();
}

bool FontSet::fontHasGlyphs(int font) const
{
    if (font < 0 || font >= kFontCount)
        return false;
    for (int c = 32; c <= 255; ++c)
        if (isGlyphCode(c) && m_fonts[size_t(font)][size_t(c)].defined())
            return true;
    return false;
}

bool FontSet::hasGlyphs() const
{
    for (int f = 0; f < kFontCount; ++f)
        if (fontHasGlyphs(f))
            return true;
    return false;
}

bool FontSet::anyGlyph() const
{
    // Codes 176-239 count here but not in hasGlyphs(): a set whose only glyph is at 200 gives true
    // here and false there.
    for (const Font& f : m_fonts)
        for (int c = 32; c <= 255; ++c)
            if (f[size_t(c)].defined())
                return true;
    return false;
}

bool FontSet::codeHasGlyph(int code) const
{
    if (code < 0 || code > 255)
        return false;
    for (const Font& f : m_fonts)
        if (f[size_t(code)].defined())
            return true;
    return false;
}

int FontSet::glyphCount(int font) const
{
    if (font < 0 || font >= kFontCount)
        return 0;
    int n = 0;
    for (int c = 1; c <= 255; ++c)
        n += m_fonts[size_t(font)][size_t(c)].defined() ? 1 : 0;
    return n;
}

int blockGlyphFont(const FontSet& fonts) { return fonts.glyph(15, 251).defined() ? 15 : 7; }

} // namespace kezo
