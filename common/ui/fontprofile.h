#pragma once
// What differs between the font editors and managers of gKEZO1, gKEZO0 and KEZ: the glyph rows, how the windows
// open and close, texts, captions, the image types they read and what happens after loads and changes.
#include "common/core/asker.h"
#include "common/core/fontedit.h"
#include "common/core/fontfile.h"

#include <QColor>
#include <QString>
#include <functional>

// The windows' texts; each program fills them from its string table.
struct FontTexts {
    QString editorCaption = QStringLiteral("Editor fontů");
    QString menuFonts = QStringLiteral("&Fonty");
    QString menuLoad = QStringLiteral("&Načíst ...");
    QString menuSaveAs = QStringLiteral("Uložit j&ako ...");
    QString menuDeleteGlyph = QStringLiteral("Vymazat &jeden font");
    QString menuDeleteCode = QStringLiteral("Vymazat vše pro zvolený &kód");
    QString menuDeleteFont = QStringLiteral("Vymazat vše pro zvolený &font");
    QString menuDeleteAll = QStringLiteral("Vymazat &všechny fonty");
    QString menuManager = QStringLiteral("FM");
    QString menuClose = QStringLiteral("&Zavřít editor");
    QString fontNumber = QStringLiteral("Číslo fontu:");
    QString charCode = QStringLiteral("Kód znaku");
    QString controlCode = QStringLiteral("Pozor! Řídicí znak");
    QString show = QStringLiteral("ZOBRAZ");
    QString store = QStringLiteral("ULOŽ");
    QString key = QStringLiteral("Klávesa:");
    QString large = QStringLiteral("VELKÝ");
    QString row = QStringLiteral("řádek:");
    QString column = QStringLiteral("sloupec:");
    QString height = QStringLiteral("výška:");
    QString width = QStringLiteral("šířka:");
    QString tooLarge = QStringLiteral("Příliš velký font!");
    QString noFonts = QStringLiteral("Panel neobsahuje žádné fonty !");
    QString fontFiles = QStringLiteral("soubor fontů");
    QString imageFiles = QStringLiteral("databáze panelu");
    QString loadTitle = QStringLiteral("Načíst");
    QString saveTitle = QStringLiteral("Uložit jako");
    QString progress = QStringLiteral("Vstup fontů");
    // Messages ("$" takes the argument, "|" a line break).
    QString overwrite = QStringLiteral("Soubor $ již existuje. |Přepsat ho?");
    QString keyTaken = QStringLiteral("Klávesa $ má již přiřazen jiný kód");
    QString askDeleteGlyph = QStringLiteral("Skutečně vymazat font $ ?");
    QString askDeleteCode = QStringLiteral("Skutečně vymazat vše pro kód $ ?");
    QString askDeleteFont = QStringLiteral("Skutečně vymazat vše pro font $ ?");
    QString askDeleteAll = QStringLiteral("Skutečně vymazat všechny fonty?");
    QString code255 = QStringLiteral("FW 1.x nedokáže používat znak s kódem 255.");
    QString continue255 = QStringLiteral("Přesto pokračovat?");
    QString accessDenied = QStringLiteral("Odepřen přístup k souboru $");
    QString tooBig = QStringLiteral("Soubor $ je příliš velký");
    QString readPastEnd = QStringLiteral("Čtení za koncem souboru");
    QString badFormat = QStringLiteral("Chybný formát souboru");
    QString badChecksum = QStringLiteral("Chyba kontrolního součtu");
    QString wrongType = QStringLiteral("Nesprávný typ databáze panelu");
    QString fileError = QStringLiteral("Chyba v souboru $");
    QString damagedFonts = QStringLiteral("Chyba v databázi fontů");
    QString skippedGlyphs = QStringLiteral("Vynechány znaky s kódy řídicích znaků: $");
    // The manager.
    QString managerCaption = QStringLiteral("FM");
    QString yes = QStringLiteral("ANO");
    QString no = QStringLiteral("NE");
    QString all = QStringLiteral("VŠE");
    QString workingSource = QStringLiteral("V RÁMCI PRACOVNÍCH FONTŮ");
    QString fileSource = QStringLiteral("ZE SOUBORU");
    QString allFonts = QStringLiteral("Všechny fonty");
    QString wholeFont = QStringLiteral("Celý font");
    QString oneGlyph = QStringLiteral("Jeden znak");
    QString managerCode = QStringLiteral("Kód znaku:");
};

// The font windows' hold on the program: where the fonts are and what to tell when they change.
struct FontProfile {
    int rows = 8;                       // glyph rows the editor makes: 8 (gKEZO1) or 28
    int cellSize = 0;                   // pixels of a grid cell (KEZ 10); 0: 18 for 8 rows, else 14
    bool modal = false;                 // KEZ shows the editor modally and it stays open when deactivated
    bool fontEditOnChange = false;      // the font number edit is taken at every change (gKEZO0), else when left
    bool clearKeyOnConflict = false;    // a key another code has: the code loses its key (KEZ) or keeps it
    bool binaryImages = true;           // the dialogs offer .bin images as well
    bool noFontsNotice = false;         // the editor shows its own "no fonts" notice (KEZ)
    QColor litColor = Qt::red;
    kezo::FontCopier::Mode workingFallback = kezo::FontCopier::Mode::WholeFont;
    QString captionPrefix;              // KEZ: " [address]  "
    QString dialogPrefix;               // KEZ: "[address]  " before the file dialogs' titles
    QString appTitle = QStringLiteral("gKEZO1");
    kezo::ImageFontProfile images = kezo::innerImageFontProfile();
    kezo::CodeMap defaultKeys{};        // the key table "Načíst" starts from
    FontTexts texts;

    std::function<void()> modified;     // the document's modified flag
    std::function<void()> afterLoad;    // BlockGlyphFont / BlockFont
    std::function<void()> closed;       // the editor closed: restart the preview, update notices
    std::function<QString()> folder;    // the dialogs' starting folder
    std::function<void(const QString&)> setFolder;
    // Progress of the readers on the main window (text, position 0-64, end).
    std::function<void(const QString&)> showProgress;
    std::function<void(int)> setProgress;
    std::function<void()> hideProgress;
    // "Načíst" from an image into the working fonts and key table (section kind 1). When unset the common
    // reader of the image's font section is used. True when the image was read.
    std::function<bool(const QString& file, bool binary)> readImageFonts;
};
