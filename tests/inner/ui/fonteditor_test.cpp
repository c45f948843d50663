/*
 * Drives the font editor and its font manager inside the main window and follows glyphs through
 * font files and panel images. File dialogs are replaced by functions that supply a path, and
 * modal windows are handled by callbacks registered before the command that opens them. Results
 * are read from the panel database, from a second database filled from the saved file, or from the
 * dot plane of an emulator.
 */
#include "common/ui/fontgrid.h"
#include "common/ui/formedfont.h"
#include "common/ui/formfm.h"
#include "inner/core/emulator.h"
#include "inner/core/panelimage.h"
#include "inner/ui/formmain.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/testutil.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace kezo;
using namespace kezo::inner;

namespace {

using kezo::test::onModal;

// Gives columns c0 to c1 of one row of the plane, both ends included, as text with # for a lit
// dot.
std::string row(const DotPlane& p, int y, int c0, int c1)
{
    std::string s;
    for (int c = c0; c <= c1; ++c)
        s += p[size_t(y)][size_t(c)] ? '#' : '.';
    return s;
}

// The stored settings are cleared before the main window is built, so that nothing kept from an
// earlier run reaches it. The window is declared after the asker it is given and is therefore
// destroyed before it.
struct Rig {
    QTemporaryDir dir;
    kezo::test::ScriptedAsker asker;
    std::unique_ptr<TFormMAIN> w;
    Rig()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings("Kezo", "gKEZO1").clear();
        w = std::make_unique<TFormMAIN>();
        w->setAsker(&asker);
    }
    TFormEdFONT* editor() { return w->findChild<TFormEdFONT*>(QStringLiteral("FormEdFONT")); }
};

} // namespace

// New shows the font editor: a glyph drawn with the mouse is stored, saved as a font file, loaded into a fresh
// database and shown by its emulator; the editor closing restarts the preview.
TEST(FontEditorInMainWindow, DrawnGlyphTravelsThroughAFontFileToThePreview)
{
    Rig rig;
    TFormEdFONT* ed = rig.editor();
    ASSERT_NE(ed, nullptr);
    const QString fnt = rig.dir.filePath(QStringLiteral("drawn.fnt"));
    ed->setSaveDialog([&](QString& file, int& filter) {
        file = fnt;
        filter = 1;
        return true;
    });
    bool drawn = false;
    // This must be registered before MenuNovyClick, which does not return until the modal editor
    // is closed.
    onModal("FormEdFONT", [&](QWidget* m) {
        auto* e = qobject_cast<TFormEdFONT*>(m);
        TFontGrid& g = *e->DrawGrid1;
        // A 3 x 8 box: columns 1 and 3 all lit, column 2 lit at the top and bottom.
        for (int r = 1; r <= 8; ++r) {
            QTest::mouseClick(&g, Qt::LeftButton, {}, g.cellCentre(r, 1));
            QTest::mouseClick(&g, Qt::LeftButton, {}, g.cellCentre(r, 3));
        }
        QTest::mouseClick(&g, Qt::LeftButton, {}, g.cellCentre(1, 2));
        QTest::mouseClick(&g, Qt::LeftButton, {}, g.cellCentre(8, 2));
        // The right button leaves rows 2 to 7 of the middle column dark, while the box stays 3 x
        // 8.
        for (int r = 2; r <= 7; ++r)
            QTest::mouseClick(&g, Qt::RightButton, {}, g.cellCentre(r, 2));
        e->EditC->setText(QStringLiteral("A"));
        QTest::mouseClick(e->ButtonUloz, Qt::LeftButton);
        e->MenuUlozJakoClick();
        drawn = true;
        e->close();
        onModal("FormKONF", [](QWidget* konf) { konf->close(); }); // New goes on with the configuration
    });
    rig.w->MenuNovyClick();
    // Fails here if the modal callback did not run to the end of the drawing; the checks below
    // would mean nothing without it.
    ASSERT_TRUE(drawn);
    PanelDatabase& db = rig.w->panel();
    const kezo::Glyph& glyph = db.Fonts[0][65];
    ASSERT_EQ(glyph.columnBytes(), 3);
    EXPECT_EQ(glyph.height(), 8);
    // Bytes 0 and 1 are the width and height, so byte 3 is the second column: the top dot 0x80 and
    // the bottom dot 0x01.
    EXPECT_EQ(glyph.record()[3], 0x81);
    // Saving the font file settles the editor's own flag, but the panel still counts as changed
    // because its image has not been saved.
    EXPECT_TRUE(rig.w->Modified);
    EXPECT_FALSE(ed->FontsModified); // saved as a font file
    EXPECT_FALSE(rig.w->findChild<QLabel*>(QStringLiteral("PanelFNT"))->isVisibleTo(rig.w.get()));

    auto fresh = std::make_unique<PanelDatabase>();
    // The second database starts with reset fonts, so the glyph found in it can only come from the
    // file.
    fresh->ResetFonts(true);
    ProgressHost host;
    ASSERT_TRUE(fresh->ReadFontFile(fnt.toStdString(), host, &rig.asker));
    EXPECT_EQ(fresh->Fonts[0][65], glyph);
    EXPECT_EQ(fresh->KeyTable['A'], 'A');
    fresh->DefaultFont = 0;
    fresh->DefaultSpacing = 1;
    Emulator emu(*fresh);
    emu.ShowLine("A\r", -1);
    ClockInputs in;
    emu.Timer1Timer(in);
    // Three columns centred in a window of 21 start at (21 - 3) / 2 = 9, so columns 8 and 12 are
    // the dark borders. Row 0 shows the closed top and row 3 the two sides.
    EXPECT_EQ(row(fresh->ShownPixels, 0, 8, 12), ".###.");
    EXPECT_EQ(row(fresh->ShownPixels, 3, 8, 12), ".#.#.");

    // The image keeps the glyph too: save, close, open.
    rig.w->setSaveDialog([&](QString& file, int& filter) {
        file = rig.dir.filePath(QStringLiteral("panel.bin"));
        filter = 2;
        return true;
    });
    rig.w->MenuUlozJakoClick();
    rig.w->MenuZavritClick();
    EXPECT_FALSE(db.Fonts[0][65].defined());
    // The file saved last is entry 1 of the recent files.
    rig.w->MenuFN1Click(1);
    EXPECT_EQ(db.Fonts[0][65], glyph);
    EXPECT_EQ(db.KeyTable['A'], 'A');
}

// "Načíst" from an image through the main window's reader, and the manager copying a font out of an image file.
TEST(FontEditorInMainWindow, LoadFromAnImageAndCopyWithTheManager)
{
    Rig rig;
    auto source = std::make_unique<PanelDatabase>();
    source->ResetFonts(true);
    for (int c = 65; c <= 70; ++c) {
        // Widths run from 2 for code 65 to 7 for code 70, so a glyph copied to the wrong code
        // would not match.
        source->Fonts[5][size_t(c)].reset(c - 63, 7);
        source->Fonts[5][size_t(c)].setDot(0, 0, true);
    }
    source->KeyTable[65] = 'q';
    const QString image = rig.dir.filePath(QStringLiteral("src.hex"));
    ASSERT_TRUE(WritePanelImage(*source, image.toStdString(), ImageContainer::IntelHex, rig.asker));

    onModal("FormEdFONT", [](QWidget* m) { m->close(); });
    rig.w->MenuNovyClick();
    TFormEdFONT* ed = rig.editor();
    // Cleared after New so that the flag checked below can only come from loading the image.
    rig.w->Modified = false;
    ed->setOpenDialog([&](QString& file, int& filter) {
        file = image;
        filter = 2;
        return true;
    });
    ed->MenuNactiClick();
    PanelDatabase& db = rig.w->panel();
    EXPECT_TRUE(db.Fonts == source->Fonts);
    EXPECT_EQ(db.KeyTable[65], 'q');
    EXPECT_TRUE(rig.w->Modified);

    // The manager: the whole of font 5 from the image file into font 2.
    db.ResetFonts(true);
    rig.w->Modified = false;
    TFormFM& fm = *ed->manager();
    fm.setOpenDialog([&](QString& file, int& filter) {
        file = image;
        filter = 2;
        return true;
    });
    fm.show();
    fm.RadioButton2Click();
    fm.setMode(kezo::FontCopier::Mode::WholeFont);
    fm.copier().sourceFont = 5;
    fm.copier().targetFont = 2;
    // Source and target start at the same code, so each glyph keeps its code in the new font.
    fm.copier().sourceCode = fm.copier().targetCode = 32;
    QTest::mouseClick(fm.ButtonVSE, Qt::LeftButton);
    for (int c = 65; c <= 70; ++c)
        EXPECT_EQ(db.Fonts[2][size_t(c)], source->Fonts[5][size_t(c)]) << c;
    EXPECT_TRUE(rig.w->Modified);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list. The same asker served the writing of the image, so a question from there would show up
    // here too.
    EXPECT_TRUE(rig.asker.texts.empty()) << rig.asker.texts.front();
    fm.close();
}
