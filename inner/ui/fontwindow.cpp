/*
 * Fills the texts of the shared font editor and manager windows from the numbered string table.
 */
#include "inner/ui/fontwindow.h"

#include "inner/core/strings.h"

namespace {
// Gives the bare table text, so a "$" in a message stays for the code that shows it.
QString T(int id) { return QString::fromStdString(kezo::inner::resText(id)); }
} // namespace

// The texts are copied into the result, which stays valid on its own. Texts 7, 30, 35, 190, 304
// and 423 also appear in the cycle editor, so a new wording of one of them changes both windows. A
// field added to FontTexts needs its line here, or it keeps its default value.
FontTexts gkezo1FontTexts()
{
    FontTexts t;
    t.editorCaption = T(263);
    t.menuFonts = T(23);
    t.menuLoad = T(30);
    t.menuSaveAs = T(7);
    t.menuDeleteGlyph = T(46);
    t.menuDeleteCode = T(47);
    t.menuDeleteFont = T(48);
    t.menuDeleteAll = T(51);
    t.menuManager = T(52);
    t.menuClose = T(35);
    t.fontNumber = T(204);
    t.charCode = T(205);
    t.controlCode = T(209);
    t.show = T(102);
    t.store = T(103);
    t.key = T(208);
    t.large = T(104);
    t.row = T(259);
    t.column = T(260);
    t.height = T(258);
    t.width = T(261);
    t.tooLarge = T(432);
    t.fontFiles = T(191);
    t.imageFiles = T(190);
    t.loadTitle = T(290);
    t.saveTitle = T(304);
    t.progress = T(280);
    t.overwrite = T(423);
    t.keyTaken = T(422);
    t.askDeleteGlyph = T(434);
    t.askDeleteCode = T(456);
    t.askDeleteFont = T(457);
    t.askDeleteAll = T(414);
    t.code255 = T(437);
    t.continue255 = T(438);
    t.accessDenied = T(461);
    t.tooBig = T(455);
    t.readPastEnd = T(415);
    t.badFormat = T(416);
    t.badChecksum = T(417);
    t.wrongType = T(418);
    t.fileError = T(419);
    t.damagedFonts = T(454);
    t.managerCaption = T(120);
    t.yes = T(121);
    t.no = T(122);
    t.all = T(123);
    t.workingSource = T(124);
    t.fileSource = T(125);
    t.allFonts = T(126);
    t.wholeFont = T(127);
    t.oneGlyph = T(128);
    t.managerCode = T(130);
    return t;
}
