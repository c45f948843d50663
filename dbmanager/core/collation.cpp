/*
 * Gives an SQLite connection a Czech text order and a Czech LIKE, through callbacks that pass
 * SQLite's UTF-16 text to czechCompare and czechLike. Without KEZO_HAVE_SQLITE3 nothing is
 * registered and the name functions return SQLite's own LIKE and NOCASE, so SQL built from them
 * fits either build.
 */
#include "dbmanager/core/collation.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#ifdef KEZO_HAVE_SQLITE3
#include <sqlite3.h>
#endif

namespace kezo::dkezo {

namespace {

#ifdef KEZO_HAVE_SQLITE3
// args[0] is the pattern, args[1] the text; a null in either gives null, as in SQL's LIKE.
void sqliteLike(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Text is fetched before its size, since fetching may convert it; sizes are bytes, two to a
    // char16_t.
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
    // The type name is checked first, because the cast below reads the variant's raw data.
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
