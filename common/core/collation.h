#pragma once
// Czech alphabetical order, case-insensitive (č, ř, š, ž and "ch" are letters of their own; other accents only
// break ties): the order of dKEZO's tables and of the panel programs' lists sorted by name.
#include <QStringView>

#include <string_view>

namespace kezo {

// <0, 0, >0 like strcmp; "Ab" and "ab" are equal.
int czechCompare(QStringView a, QStringView b);
// The same for Windows-1250 bytes.
int czechCompare1250(std::string_view a, std::string_view b);
// LIKE as the name order compares: without regard to case, Czech letters included. "%" stands for any run of
// characters, "_" for one; every other character, a quote too, for itself.
bool czechLike(QStringView pattern, QStringView text);

} // namespace kezo
