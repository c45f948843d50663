#pragma once
// Hand-drawn glyphs and dot pictures for the renderer tests: rows of text, '#' a lit dot, '.' a dark one.
#include "common/core/fontset.h"
#include "common/core/panelrender.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace kezo::test {

// A glyph from its rows, top row first; every row as wide as the first.
inline Glyph glyphOf(std::initializer_list<const char*> rows)
{
    Glyph g;
    const int height = int(rows.size());
    const int width = height ? int(std::strlen(*rows.begin())) : 0;
    g.reset(width, height);
    int r = 0;
    for (const char* row : rows) {
        for (int c = 0; c < width; ++c)
            if (row[c] == '#')
                g.setDot(c, r, true);
        ++r;
    }
    return g;
}

// Plane rows r0..r1, columns c0..c1 as text: '#' lit, '.' dark, '~' no field.
inline std::vector<std::string> picture(const render::DotPlane& p, int r0, int r1, int c0, int c1)
{
    std::vector<std::string> out;
    for (int r = r0; r <= r1; ++r) {
        std::string s;
        for (int c = c0; c <= c1; ++c) {
            const uint8_t v = p.dot(r, c, 9);
            s += v == render::DotLit ? '#' : v == render::DotDark ? '.' : v == render::DotNoField ? '~' : '?';
        }
        out.push_back(s);
    }
    return out;
}

// Count of lit dots in the plane.
inline int litCount(const render::DotPlane& p)
{
    int n = 0;
    for (int r = 0; r < render::kRows; ++r)
        for (int c = 0; c < p.columns(); ++c)
            n += p.at(r, c) == render::DotLit;
    return n;
}

} // namespace kezo::test
