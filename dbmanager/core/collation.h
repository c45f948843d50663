#pragma once
// The tables' language driver: the Czech order of common/core registered with each SQLite connection as the
// collation "CZECH", and LIKE folding Czech letters (SQLite's own LIKE folds only ASCII).
#include "common/core/collation.h"

#include <QString>
#include <QStringView>

class QSqlDatabase;

namespace kezo::dkezo {

using kezo::czechCompare;
using kezo::czechLike;
// The SQL function that applies czechLike: NAME(pattern, text).
QString czechLikeFunction();
// Installs the collation and the LIKE function on an open SQLite connection; false when the driver gives no handle.
bool registerCzechCollation(QSqlDatabase& db);
// The collation text indexes use on this build: "CZECH", or SQLite's own "NOCASE" where SQLite's C interface
// was not available at build time.
const char* textCollation();

} // namespace kezo::dkezo
