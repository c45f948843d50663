/*
 * Holds the program's message texts in one table that is built on the first call of strings() and
 * shared read-only afterwards. The list here supplies texts under plain numbers and under names of
 * the Text enum, and addPanelEditorTexts adds more before the table is handed out. resText looks a
 * text up by number, FormatMsg fills in its placeholders and ResError copies it into an exception,
 * so whichever runs first triggers the build.
 */
#include "outer/core/strings.h"
#include "common/core/paneltexts.h"

namespace kezo::outer {

const StringTable& strings()
{
    // C++ initialises a local static once, even if several threads arrive together. The lambda is
    // needed because the table can still be filled inside it but is const afterwards.
    static const StringTable table = [] {
        // A translated text must keep its "$" and "|": FormatMsg(403, "0012") gives "Cíl 0012 již
        // existuje! ", a CR and "Přepsat ho?".
        StringTable t{
            {400, "Cíl $ neexistuje"},
            {401, "Zastávka $ neexistuje"},
            {403, "Cíl $ již existuje! |Přepsat ho?"},
            {405, "Zastávka $ již existuje! |Přepsat ji?"},
            {406, "Linka $ již existuje! |Přepsat ji?"},
            {407, "Skutečně vymazat zastávku $ ?"},
            {408, "Skutečně vymazat cíl $ ?"},
            {409, "Skutečně vymazat linku $ ?"},
            {410, "Skutečně vymazat všechny zastávky?"},
            {411, "Skutečně vymazat všechny cíle?"},
            {412, "Skutečně vymazat všechny linky?"},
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
            {TxtSaveChanges, "Uložit změny v databázi panelu do souboru?"},
            {TxtSaveEquivalents, "Uložit změny v ekvivalentech do souboru?"},
            {TxtFileMissing, "Soubor $ neexistuje"},
            {TxtPanelDatabase, "databáze panelu"},
            {TxtBinaryData, "binární data"},
            {TxtOpenTitle, "Otevřít"},
            {TxtSaveAsTitle, "Uložit jako"},
            {TxtOnlyExisting, "Jen existující"},
            {TxtLine, "LINKA"},
            {TxtDestination, "CÍL"},
            {TxtStop, "ZASTÁVKA"},
            {TxtAbout1, "program pro přípravu, prohlížení a editaci"},
            {TxtAbout2, "dat vnějších panelů linky a cíle"},
            {TxtVersion, "verze programu:"},
        };
        // Numbers come from both this call and the list above, so a new one has to be free in
        // both.
        addPanelEditorTexts(t);
        return t;
    }();
    return table;
}

} // namespace kezo::outer
