#include "inner/core/editorkind.h"

#include <cstdio>

namespace kezo::inner {

EditorKind EditorKind::destinations()
{
    EditorKind k;
    k.kind = ItemKind::Destinations;
    k.window = WinDestination;
    k.editor = MnemoEditor::Destination;
    k.cycleHalf = 2;
    k.countKind = 1;
    k.width = NumberWidth::Configured;
    k.unnumbered = false;
    k.halt = HaltRule::PlainText;
    k.undoAfterGridEdit = true;
    k.runningButton = false;
    k.leavesEditingOnClose = true;
    k.stillsLineAndStop = true;
    k.notFoundText = 400;       // "Cíl $ neexistuje"
    k.overwriteText = 403;      // "Cíl $ již existuje! |Přepsat ho?"
    k.deleteOneText = 408;      // "Skutečně vymazat cíl $ ?"
    k.deleteAllText = 411;      // "Skutečně vymazat všechny cíle?"
    k.tooLongText = 471;
    k.recordProgressText = 275; // "Vstup cílů"
    k.recordErrorText = 447;    // "Chyba v databázi cílů"
    k.recordExtension = ".cil"; // ".ci4" with four digits, see recordExtensionFor
    k.exchangeExtension = ".cl";
    k.imageSection = 3;
    k.printKind = 2;
    return k;
}

EditorKind EditorKind::lines()
{
    EditorKind k;
    k.kind = ItemKind::Lines;
    k.window = WinLine;
    k.editor = MnemoEditor::Line;
    k.cycleHalf = 1;
    k.countKind = 0;
    k.width = NumberWidth::Three;
    k.unnumbered = false;
    k.equivalents = false;
    k.previewButton = false;
    k.runningButton = false;
    k.notice = false;
    k.notFoundText = 0;
    k.overwriteText = 406;      // "Linka $ již existuje! |Přepsat ji?"
    k.deleteOneText = 409;      // "Skutečně vymazat linku $ ?"
    k.deleteAllText = 412;      // "Skutečně vymazat všechny linky?"
    k.tooLongText = 470;
    k.recordProgressText = 276; // "Vstup linek"
    k.recordErrorText = 446;    // "Chyba v databázi linek"
    k.recordExtension = ".lin";
    k.exchangeExtension.clear();
    k.dataSetImport = false;
    k.imageSection = 2;
    k.printKind = 1;
    return k;
}

EditorKind EditorKind::mim()
{
    EditorKind k;
    k.kind = ItemKind::Mim;
    k.window = WinMim;
    k.editor = MnemoEditor::Mim;
    k.cycleHalf = 4;
    k.countKind = 3;
    k.unnumbered = false;
    k.notFoundText = 402;       // "Mim.informace $ neexistuje"
    k.overwriteText = 404;      // "Mim.informace $ již existuje! |Přepsat ji?"
    k.deleteOneText = 440;      // "Skutečně vymazat mim.informaci $ ?"
    k.deleteAllText = 421;      // "Skutečně vymazat všechny mim.informace?"
    k.tooLongText = 473;
    k.recordProgressText = 312; // "Vstup mim.informací"
    k.recordErrorText = 445;    // "Chyba v databázi mim.informací"
    k.recordExtension = ".mim";
    k.exchangeExtension.clear();
    k.dataSetImport = false;
    k.imageSection = 10;
    k.printKind = 5;
    return k;
}

EditorKind EditorKind::of(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Lines: return lines();
    case ItemKind::Destinations: return destinations();
    case ItemKind::Mim: return mim();
    case ItemKind::Stops: break;
    }
    return stops();
}

int EditorKind::digits(const PanelDatabase& db) const
{
    switch (width) {
    case NumberWidth::Three: return 3;
    case NumberWidth::Four: return 4;
    case NumberWidth::Configured: break;
    }
    // the rule the main window's pickers follow: an image may enable both commands or neither
    return db.ibisEnabled(Ibis_zC) ? 4 : 3;
}

std::string EditorKind::numberText(int number, const PanelDatabase& db) const
{
    if (number == kUnnumbered)
        return std::string(kUnnumberedKey);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.*d", digits(db), number);
    return buf;
}

std::string EditorKind::numberTextOfKey(const std::string& key, const PanelDatabase& db) const
{
    if (key == kUnnumberedKey)
        return key;
    return digits(db) == 3 && key.size() == 4 ? key.substr(1) : key;
}

std::string EditorKind::recordExtensionFor(const PanelDatabase& db) const
{
    if (width == NumberWidth::Configured && digits(db) == 4)
        return ".ci4";
    return recordExtension;
}

int EditorKind::imageSectionFor(const PanelDatabase& db) const
{
    if (width == NumberWidth::Configured && digits(db) == 4)
        return imageSection + 1;
    return imageSection;
}

} // namespace kezo::inner
