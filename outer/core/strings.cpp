#include "outer/core/strings.h"

namespace kezo::outer {

const StringTable& strings()
{
    static const StringTable table{
        {403, "Cíl $ již existuje! |Přepsat ho?"},
        {405, "Zastávka $ již existuje! |Přepsat ji?"},
        {406, "Linka $ již existuje! |Přepsat ji?"},
        {415, "Čtení za koncem souboru"},
        {416, "Chybný formát souboru"},
        {417, "Chyba kontrolního součtu"},
        {418, "Nesprávný typ databáze panelu"},
        {419, "Chyba v souboru $"},
        {423, "Soubor $ již existuje. |Přepsat ho?"},
        {428, "Chybná velikost kódové tabulky"},
        {433, "Přetečení paměti panelu"},
        {435, "Přetečení adresy tabulky"},
        {436, "Tabulka fontů je prázdná"},
        {437, "FW 1.x nedokáže používat znak s kódem 255."},
        {438, "Pokračovat?"},
        {446, "Chyba v databázi linek"},
        {447, "Chyba v databázi cílů"},
        {448, "Chyba v databázi zastávek"},
        {449, "Načteno pouze po číslo $"},
        {450, "Nejsou definovány žádné fonty!"},
        {454, "Chyba v databázi fontů"},
        {455, "Soubor $ je příliš velký"},
        {461, "Odepřen přístup k souboru $"},
        {466, "Nenalezen soubor $"},
        {TxtKz110Warning, "Upozornění pro panely KZ110:"},
        {TxtKz110StopsBank, "Přetečení adresy tabulky zastávek"},
        {TxtKz110Memory, "Přetečení paměti panelu KZ110"},
        {TxtFormatStringsError, "Chyba formátovacích řetězců"},
        {TxtAutoformatInvalid, "Chybně vyplněná tabulka autoformátu"},
        {TxtFontsIn, "Vstup fontů"},
        {TxtDatabaseIn, "Vstup databáze"},
        {TxtDatabaseOut, "Výstup databáze"},
    };
    return table;
}

} // namespace kezo::outer
