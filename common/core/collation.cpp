#include "common/core/collation.h"

#include "common/core/codepage.h"

#include <QChar>
#include <QString>

namespace kezo {

namespace {

struct Weight {
    int primary;
    int secondary;
};

// Letters in Czech order; a letter with accents that are not letters of their own shares its base's rank.
int letterRank(char16_t c, int& accent)
{
    accent = 0;
    static const struct {
        char16_t ch;
        char base;
        int accent;
    } accented[] = {
        {u'á', 'a', 1}, {u'ä', 'a', 2}, {u'ď', 'd', 1}, {u'é', 'e', 1}, {u'ě', 'e', 2}, {u'ë', 'e', 3},
        {u'í', 'i', 1}, {u'ľ', 'l', 1}, {u'ĺ', 'l', 2}, {u'ł', 'l', 3}, {u'ň', 'n', 1}, {u'ń', 'n', 2},
        {u'ó', 'o', 1}, {u'ô', 'o', 2}, {u'ö', 'o', 3}, {u'ő', 'o', 4}, {u'ŕ', 'r', 1}, {u'ś', 's', 1},
        {u'ş', 's', 2}, {u'ť', 't', 1}, {u'ţ', 't', 2}, {u'ú', 'u', 1}, {u'ů', 'u', 2}, {u'ü', 'u', 3},
        {u'ű', 'u', 4}, {u'ý', 'y', 1}, {u'ź', 'z', 1}, {u'ż', 'z', 2}, {u'ć', 'c', 1}, {u'ç', 'c', 2},
        {u'ă', 'a', 3}, {u'â', 'a', 4}, {u'ą', 'a', 5}, {u'ę', 'e', 4}, {u'î', 'i', 2},
    };
    // Ranks leave room for the letters of their own after c, h, r, s, z.
    auto base = [](char b) { return (b - 'a') * 4; };
    if (c >= u'a' && c <= u'z')
        return base(char(c));
    switch (c) {
    case u'č': return base('c') + 1;
    case u'ř': return base('r') + 1;
    case u'š': return base('s') + 1;
    case u'ž': return base('z') + 1;
    default: break;
    }
    for (const auto& a : accented)
        if (a.ch == c) {
            accent = a.accent;
            return base(a.base);
        }
    return -1;
}

char16_t lower(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return QChar(c).toLower().unicode();
}

// The weights of a text one by one, without building them all: the collation runs for every comparison an index
// makes, thousands of times in a bulk store.
class WeightReader {
public:
    explicit WeightReader(QStringView s) : m_s(s) {}
    bool next(Weight& w)
    {
        if (m_i >= m_s.size())
            return false;
        const char16_t c = lower(m_s[m_i].unicode());
        ++m_i;
        if (c == u'c' && m_i < m_s.size() && lower(m_s[m_i].unicode()) == u'h') {
            w = {0x1000 + (('h' - 'a') * 4 + 1) * 2, 0}; // "ch" follows "h"
            ++m_i;
            return true;
        }
        if (c >= u'a' && c <= u'z') {
            w = {0x1000 + (c - u'a') * 8, 0};
            return true;
        }
        int accent = 0;
        const int rank = c < 0x80 ? -1 : letterRank(c, accent);
        if (rank >= 0)
            w = {0x1000 + rank * 2, accent};
        else if (c < 0x80)
            w = {int(c), 0}; // blanks, punctuation and digits before letters
        else
            w = {0x2000 + int(c), 0};
        return true;
    }

private:
    QStringView m_s;
    qsizetype m_i = 0;
};

// One character folded for matching: lower case, as the collation folds it.
char16_t folded(QChar c)
{
    return lower(c.unicode());
}

} // namespace

int czechCompare(QStringView a, QStringView b)
{
    // Letters first; only texts equal in them are told apart by their accents.
    WeightReader ra(a), rb(b);
    Weight wa{}, wb{};
    int accents = 0;
    for (;;) {
        const bool ha = ra.next(wa), hb = rb.next(wb);
        if (!ha || !hb)
            return ha == hb ? accents : (ha ? 1 : -1);
        if (wa.primary != wb.primary)
            return wa.primary < wb.primary ? -1 : 1;
        if (accents == 0 && wa.secondary != wb.secondary)
            accents = wa.secondary < wb.secondary ? -1 : 1;
    }
}

bool czechLike(QStringView pattern, QStringView text)
{
    // Greedy matching that returns to the last "%" on a mismatch: linear for the usual patterns.
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'%') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'_' || folded(pattern[p]) == folded(text[t]))) {
            ++p;
            ++t;
        } else if (starP >= 0) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'%')
        ++p;
    return p == pattern.size();
}

int czechCompare1250(std::string_view a, std::string_view b)
{
    const auto unicode = [](std::string_view s) {
        std::u16string out;
        out.reserve(s.size());
        for (char c : s)
            out += char16_t(cp1250ToUnicode(uint8_t(c))); // every Windows-1250 character is in the BMP
        return out;
    };
    const std::u16string ua = unicode(a), ub = unicode(b);
    return czechCompare(QStringView(ua), QStringView(ub));
}

} // namespace kezo
