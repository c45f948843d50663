/*
 * Fills a caller's string table with Czech texts under fixed numbers, in one pass over a constant
 * list.
 */
#include "common/core/paneltexts.h"

namespace kezo {

void addPanelEditorTexts(StringTable& table)
{
    // The numbers are the lookup keys, so a changed number detaches its text from the code that
    // asks for it. 415, 438, 439 and 449, which recordfile.cpp looks up, are not in this list and
    // have to be added separately.
    static const std::pair<int, const char*> texts[] = {
        {140, "linky"},
        {141, "cíle"},
        {149, "zastávky"},
        {321, "Přepsat"},
        {322, "Přeskočit"},
        {323, "Storno"},
        {324, "Přepsat vše"},
        {325, "Přeskočit vše"},
        {351, "Chybně zadané číslo"},
        {352, "Chybně zadaný kód znaku (#...)"},
        {353, "Chybí koncové CR"},
        {354, "Chybně zadané číslo fontu (f..)"},
        {355, "Chybně zadaná mezera (m..)"},
        {356, "Chybně zadaný posun (y..)"},
        {357, "Chybně zadaný sloupec (s...)"},
        {358, "Chybné zadání okna (l... p... h.. d..)"},
        {359, "Chybně zadané zpoždění (z..)"},
        {360, "Neznamý příkaz mnemo jazyka"},
        {361, "Neukončený řetězec (Není druhý apostrof)"},
        {362, "Údaje mezi VT a CR nebo za CR jsou nevyužitelné"},
        {441, "Vynechány znaky s kódy řídicích znaků: $"},
        {443, "Záznam $ je delší než 65535 bajtů"},
        {444, "Řádek $"},
    };
    for (const auto& [number, text] : texts)
        table.add(number, text);
}

} // namespace kezo
