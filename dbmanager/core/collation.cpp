#include "dbmanager/core/collation.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <vector>

#ifdef KEZO_HAVE_SQLITE3
#include <sqlite3.h>
#endif

namespace kezo::dkezo {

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

#ifdef KEZO_HAVE_SQLITE3
void sqliteLike(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(args[0]));
    const qsizetype pn = sqlite3_value_bytes16(args[0]) / 2;
    const auto* t = static_cast<const char16_t*>(sqlite3_value_text16(args[1]));
    const qsizetype tn = sqlite3_value_bytes16(args[1]) / 2;
    sqlite3_result_int(context, czechLike(QStringView(p, pn), QStringView(t, tn)) ? 1 : 0);
}

int sqliteCompare(void*, int lenA, const void* a, int lenB, const void* b)
{
    const QStringView va(static_cast<const char16_t*>(a), lenA / 2);
    const QStringView vb(static_cast<const char16_t*>(b), lenB / 2);
    return czechCompare(va, vb);
}
#endif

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

QString czechLikeFunction()
{
#ifdef KEZO_HAVE_SQLITE3
    return QStringLiteral("CZLIKE");
#else
    return QStringLiteral("LIKE");
#endif
}

bool registerCzechCollation(QSqlDatabase& db)
{
#ifdef KEZO_HAVE_SQLITE3
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* handle = *static_cast<sqlite3* const*>(v.data());
    if (!handle)
        return false;
    return sqlite3_create_collation(handle, "CZECH", SQLITE_UTF16, nullptr, &sqliteCompare) == SQLITE_OK &&
           sqlite3_create_function_v2(handle, "CZLIKE", 2, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr,
                                      &sqliteLike, nullptr, nullptr, nullptr) == SQLITE_OK;
#else
    (void)db;
    return true;
#endif
}

const char* textCollation()
{
#ifdef KEZO_HAVE_SQLITE3
    return "CZECH";
#else
    return "NOCASE";
#endif
}

} // namespace kezo::dkezo
