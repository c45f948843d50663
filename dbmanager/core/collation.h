#pragma once
// The tables' language driver: Czech alphabetical order, case-insensitive (č, ř, š, ž and "ch" are letters of
// their own; other accents only break ties). Registered with each SQLite connection as the collation "CZECH".
#include <QString>
#include <QStringView>

class QSqlDatabase;

namespace kezo::dkezo {

// <0, 0, >0 like strcmp; "Ab" and "ab" are equal.
int czechCompare(QStringView a, QStringView b);
// Installs the collation on an open SQLite connection; false when the driver gives no handle.
bool registerCzechCollation(QSqlDatabase& db);
// The collation text indexes use on this build: "CZECH", or SQLite's own "NOCASE" where SQLite's C interface
// was not available at build time.
const char* textCollation();

} // namespace kezo::dkezo
