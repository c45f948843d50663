#pragma once
// The tables' language driver: Czech alphabetical order, case-insensitive (č, ř, š, ž and "ch" are letters of
// their own; other accents only break ties). Registered with each SQLite connection as the collation "CZECH".
#include <QString>
#include <QStringView>

class QSqlDatabase;

namespace kezo::dkezo {

// <0, 0, >0 like strcmp; "Ab" and "ab" are equal.
int czechCompare(QStringView a, QStringView b);
// LIKE as the name order compares: without regard to case, Czech letters included (SQLite's own LIKE folds only
// ASCII). "%" stands for any run of characters, "_" for one; every other character, a quote too, for itself.
bool czechLike(QStringView pattern, QStringView text);
// The SQL function that applies czechLike: NAME(pattern, text).
QString czechLikeFunction();
// Installs the collation and the LIKE function on an open SQLite connection; false when the driver gives no handle.
bool registerCzechCollation(QSqlDatabase& db);
// The collation text indexes use on this build: "CZECH", or SQLite's own "NOCASE" where SQLite's C interface
// was not available at build time.
const char* textCollation();

} // namespace kezo::dkezo
