// KEZ's font editor and manager over a panel: its profile (captions, texts, the empty slot), the glyphs it packs,
// its font files in layouts N and S, the fonts of a panel image, BlockFont after a load and the manager's steps.
#include "simulator/ui/fonts210.h"
#include "simulator/ui/form210.h"
#include "simulator/ui/formmain.h"

#include "common/core/fontfile.h"
#include "common/core/panelcodes.h"
#include "common/ui/fontgrid.h"
#include "common/ui/formedfont.h"
#include "common/ui/formfm.h"
#include "simulator/core/panelimage.h"
#include "support/dotfont.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;
using kezo::test::glyphOf;

namespace {

constexpr int kAddress = 10; // "A"
constexpr int kFirmware = 5;  // a "W" image

struct KezFontRig {
    QTemporaryDir dir;
    test::ScriptedAsker asker;
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>(kAddress, kFirmware, 28, 224);
    bool slotHasWindow = true;
    QString nextFile;
    int nextFilter = 1;
    FontEditor210 fonts{[this](int a) { return slotHasWindow && a == kAddress ? db.get() : nullptr; }, &asker,
                        nullptr};

    KezFontRig()
    {
        auto dialog = [this](QString& file, int& filter) {
            file = nextFile;
            filter = nextFilter;
            return !file.isEmpty();
        };
        ed().setOpenDialog(dialog);
        ed().setSaveDialog(dialog);
        ed().manager()->setOpenDialog(dialog);
    }
    TFormEdFONT& ed() { return fonts.editor(); }
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Runs `act` in the modal editor of the panel at `address`, then closes it; edit()'s result.
    bool inEditor(const std::function<void(TFormEdFONT&)>& act, bool fromStart = false, int address = kAddress)
    {
        QTimer::singleShot(0, [&] {
            act(ed());
            ed().close();
        });
        return fonts.edit(address, fromStart);
    }
    void load(const QString& file, int filter)
    {
        nextFile = file;
        nextFilter = filter;
        ed().MenuNactiClick();
    }
    void click(int row, int column)
    {
        QTest::mouseClick(ed().DrawGrid1, Qt::LeftButton, {}, ed().DrawGrid1->cellCentre(row, column));
    }
};

// A 5-column glyph of `rows` rows with a slanted line, so every column byte differs.
Glyph slanted(int rows)
{
    Glyph g;
    g.reset(5, rows);
    for (int c = 0; c < 5; ++c)
        g.setDot(c, (c * 2) % rows, true);
    return g;
}

std::vector<uint8_t> keyBytes(const CodeMap& keys)
{
    std::vector<uint8_t> out;
    forEachKeyCode([&](int c) { out.push_back(keys[size_t(c)]); });
    return out;
}

} // namespace

TEST(KezFontEditor, ProfileCaptionsAndTheEmptySlot)
{
    KezFontRig rig;
    QString caption, managerCaption;
    // A panel without glyphs: the notice stays, the new-database command would end here.
    EXPECT_FALSE(rig.inEditor([&](TFormEdFONT& ed) {
        caption = ed.windowTitle();
        EXPECT_TRUE(ed.PanelFNT->isVisible());
        EXPECT_EQ(ed.MenuUlozJako->text(), QStringLiteral("Uložit j&ako ..."));
        EXPECT_FALSE(ed.MenuFM->isEnabled());
        EXPECT_EQ(ed.StatusPanel[0]->text(), QStringLiteral("N"));
        EXPECT_EQ(ed.profile().dialogPrefix, QStringLiteral("[A]  "));
        ed.manager()->show();
        managerCaption = ed.manager()->windowTitle();
        EXPECT_EQ(ed.manager()->RadioButton1->text(), QStringLiteral("Z AKTUÁLNÍCH FONTŮ"));
        ed.manager()->close();
    }));
    EXPECT_EQ(caption, QStringLiteral(" [A]  Editor fontů"));
    EXPECT_EQ(managerCaption, QStringLiteral(" [A]  FM"));

    // A slot without a window: nothing read, nothing stored, nothing loaded.
    rig.slotHasWindow = false;
    const Glyph a = slanted(7);
    rig.db->Fonts.setGlyph(0, 65, a);
    const FontSet before = rig.db->Fonts;
    ASSERT_TRUE(test::writeFile(rig.path("a.fnt"), fontFileBytes(before, rig.db->KeyTable, FontLayout::PerFont)));
    EXPECT_FALSE(rig.inEditor([&](TFormEdFONT& ed) {
        EXPECT_EQ(ed.grid().extent().width, 0);
        rig.click(1, 1);
        QTest::mouseClick(ed.ButtonUloz, Qt::LeftButton);
        rig.load(rig.path("a.fnt"), 1);
    }));
    EXPECT_EQ(rig.db->Fonts, before);
    EXPECT_FALSE(rig.db->Modified);
    EXPECT_TRUE(rig.asker.texts.empty());
}

TEST(KezFontEditor, DrawnGlyphPackedStoredWithItsKey)
{
    KezFontRig rig;
    // A 10-row glyph: rows 9 and 10 of a column go to bits 7 and 6 of its second byte.
    EXPECT_TRUE(rig.inEditor(
        [&](TFormEdFONT& ed) {
            for (int r = 1; r <= 10; ++r)
                rig.click(r, 1);
            rig.click(10, 5);
            ed.EditC->setText(QStringLiteral("A"));
            QTest::mouseClick(ed.ButtonUloz, Qt::LeftButton);
            EXPECT_FALSE(ed.PanelFNT->isVisible());
            EXPECT_EQ(ed.StatusPanel[7]->text(), QStringLiteral("1"));
            kezo::test::saveShot(ed, QStringLiteral("kez-font-editor"));
            // The key "A" for code 170 while 65 has it: 422, the glyph stored, 170 loses its key.
            rig.db->KeyTable[170] = 'x';
            ed.setCurrent(0, 170);
            ed.EditC->setText(QStringLiteral("A"));
            QTest::mouseClick(ed.ButtonUloz, Qt::LeftButton);
        },
        true));
    const Glyph& g = rig.db->Fonts.glyph(0, 65);
    EXPECT_EQ(g.columnBytes(), 10);
    EXPECT_EQ(g.height(), 10);
    const auto& r = g.record();
    EXPECT_EQ(r[2], 0xFF);
    EXPECT_EQ(r[3], 0xC0);
    EXPECT_EQ(r[10], 0x00);
    EXPECT_EQ(r[11], 0x40);
    EXPECT_EQ(rig.db->KeyTable[65], 'A');
    EXPECT_TRUE(rig.db->Fonts.glyph(0, 170).defined());
    EXPECT_EQ(rig.db->KeyTable[170], 0);
    ASSERT_EQ(rig.asker.texts.size(), 1u);
    EXPECT_EQ(rig.asker.texts[0], "Klávesa A má již přiřazen jiný kód");
    EXPECT_TRUE(rig.db->Modified);
}

TEST(KezFontFiles, LayoutsNAndSAndBlockFontAfterLoads)
{
    KezFontRig rig;
    const Glyph a = slanted(8);
    rig.db->Fonts.setGlyph(0, 65, a);
    rig.db->KeyTable[65] = 'A';
    rig.inEditor([&](TFormEdFONT& ed) { EXPECT_TRUE(ed.SaveFonts(rig.path("n.fnt"))); });
    // By hand: E0, L = 10 (one record of 8 bytes and the end bytes), the record, FF 00, FF 00, the key table.
    std::vector<uint8_t> expected{0xE0, 0x00, 0x0A, 0x41, 0x05, 0x08};
    for (int c = 0; c < 5; ++c)
        expected.push_back(uint8_t(0x80 >> (c * 2 % 8)));
    expected.insert(expected.end(), {0xFF, 0x00, 0xFF, 0x00});
    const std::vector<uint8_t> keys = keyBytes(rig.db->KeyTable);
    expected.insert(expected.end(), keys.begin(), keys.end());
    EXPECT_EQ(test::readBytes(rig.path("n.fnt")), expected);

    // Layout S: code 255 in fonts 2 and 5 asks once (437 and 438); No writes nothing; Yes leaves 255 out. Code 200
    // is left out of layout N and written in S, where every reader skips it and names it.
    const Glyph b = slanted(12);
    rig.db->Fonts.setGlyph(2, 255, b);
    rig.db->Fonts.setGlyph(5, 255, b);
    rig.db->Fonts.setGlyph(15, 251, b);
    rig.db->Fonts.setGlyph(3, 200, b);
    rig.asker.replies = {Reply::No, Reply::Yes};
    rig.inEditor([&](TFormEdFONT& ed) {
        ed.toggleLayout();
        EXPECT_EQ(ed.StatusPanel[0]->text(), QStringLiteral("S"));
        EXPECT_FALSE(ed.SaveFonts(rig.path("s.fnt")));
        EXPECT_TRUE(ed.SaveFonts(rig.path("s.fnt")));
        ed.toggleLayout();
        EXPECT_TRUE(ed.SaveFonts(rig.path("n2.fnt")));
    });
    ASSERT_EQ(rig.asker.texts.size(), 2u);
    EXPECT_EQ(rig.asker.texts[0], "FW 1.x nedokáže používat znak s kódem 255.\rPokračovat?");
    FontSet s, n2;
    const FontReadResult readS = readFontFile(rig.path("s.fnt").toStdString(), s, {});
    EXPECT_EQ(readS.status, FontReadStatus::Ok);
    EXPECT_EQ(readS.skippedCodes, std::vector<int>{200});
    EXPECT_EQ(readFontFile(rig.path("n2.fnt").toStdString(), n2, {}).status, FontReadStatus::Ok);
    EXPECT_FALSE(s.glyph(3, 200).defined());
    EXPECT_FALSE(n2.glyph(3, 200).defined());
    EXPECT_FALSE(s.glyph(2, 255).defined());
    EXPECT_EQ(n2.glyph(5, 255), b);
    EXPECT_EQ(s.glyph(0, 65), a);

    // Loading empties first, takes the file's glyphs (and layout N's keys), sets BlockFont and the modified flag.
    const struct {
        const char* file;
        int blockFont;
        bool keys;
    } loads[] = {{"n2.fnt", 15, true}, {"n.fnt", 7, true}, {"s.fnt", 15, false}};
    for (const auto& l : loads) {
        rig.db->Modified = false;
        rig.db->KeyTable.fill(0);
        rig.db->Fonts.setGlyph(9, 99, b);
        rig.inEditor([&](TFormEdFONT&) { rig.load(rig.path(l.file), 1); });
        EXPECT_EQ(rig.db->BlockFont, l.blockFont) << l.file;
        EXPECT_FALSE(rig.db->Fonts.glyph(9, 99).defined()) << l.file;
        EXPECT_EQ(rig.db->Fonts.glyph(0, 65), a) << l.file;
        EXPECT_EQ(rig.db->KeyTable[65], 'A') << l.file; // the file's key, or the built-in table's
        EXPECT_EQ(rig.db->KeyTable, l.keys ? rig.db->KeyTable : DefaultKeyTable(PanelFamily::Outer)) << l.file;
        EXPECT_TRUE(rig.db->Modified) << l.file;
    }
}

TEST(KezFontImages, EditorAndManagerReadTheFontsOfAWImage)
{
    KezFontRig rig;
    PanelDatabase other(2, kFirmware, 28, 224);
    other.Config.set(OuterCommand::z, true);
    for (int c = 65; c <= 70; ++c)
        other.Fonts.setGlyph(4, c, slanted(c - 60));
    other.Fonts.setGlyph(15, 251, slanted(9));
    other.KeyTable[66] = 'Q';
    const std::string image = rig.path("other.hex").toStdString();
    ASSERT_TRUE(savePanelImage(other, image, rig.asker));
    const QString bad = rig.path("ab.hex");
    ASSERT_TRUE(test::writeFile(bad, std::string(":01000000AB54\r\n:00000001FF\r\n")));
    const std::string wrongType = "Nesprávný typ databáze panelu\r";

    rig.db->Fonts.setGlyph(1, 33, slanted(5));
    rig.db->BlockFont = 7;
    rig.inEditor([&](TFormEdFONT& ed) {
        // an image of another type: 418 with the path, the fonts stay
        rig.load(bad, 2);
        ASSERT_EQ(rig.asker.texts.size(), 1u);
        EXPECT_EQ(rig.asker.texts[0], wrongType + bad.toStdString());
        EXPECT_TRUE(rig.db->Fonts.glyph(1, 33).defined());

        rig.load(QString::fromStdString(image), 2);
        EXPECT_EQ(rig.db->Fonts, other.Fonts);
        EXPECT_EQ(rig.db->KeyTable, other.KeyTable);
        EXPECT_EQ(rig.db->BlockFont, 15);

        // The manager reads the same fonts as its source; 418 with the path for the other type.
        rig.db->Fonts.clear();
        TFormFM& fm = *ed.manager();
        rig.nextFile = QString::fromStdString(image);
        fm.RadioButton2Click();
        EXPECT_TRUE(fm.RadioButton2->isChecked());
        EXPECT_EQ(fm.copier().source, other.Fonts);
        rig.nextFile = bad;
        fm.RadioButton2Click();
        EXPECT_EQ(rig.asker.texts.back(), wrongType + QDir::toNativeSeparators(bad).toStdString());
    });
    EXPECT_EQ(rig.asker.texts.size(), 2u);
}

TEST(KezFontManager, StepsCopiesAndTheModifiedFlag)
{
    KezFontRig rig;
    FontSet file;
    for (int f = 0; f < kFontCount; ++f)
        for (int c = 32; c <= 255; ++c)
            file.setGlyph(f, c, slanted(1 + (f + c) % 28));
    ASSERT_TRUE(test::writeFile(rig.path("all.fnt"), fontFileBytes(file, {}, FontLayout::PerGlyph)));
    for (int f = 0; f < kFontCount; ++f)
        file.setGlyph(f, 255, {}); // layout S carries no code 255
    rig.db->Fonts.setGlyph(0, 65, slanted(7));

    rig.inEditor([&](TFormEdFONT& ed) {
        TFormFM& fm = *ed.manager();
        FontCopier& m = fm.copier();
        fm.show(); // every showing starts from the working fonts
        rig.nextFile = rig.path("all.fnt");
        fm.RadioButton2Click();
        // Whole font, 250 -> 100: VŠE copies 250..255 to 100..105 and stops.
        fm.setMode(FontCopier::Mode::WholeFont);
        m.sourceCode = 250;
        m.targetCode = 100;
        QTest::mouseClick(fm.ButtonVSE, Qt::LeftButton);
        for (int i = 0; i <= 5; ++i)
            EXPECT_EQ(rig.db->Fonts.glyph(0, 100 + i), file.glyph(0, 250 + i)) << i;
        EXPECT_TRUE(rig.db->Modified);
        // NE at 175 steps both codes to 240 without copying.
        rig.db->Modified = false;
        m.sourceCode = m.targetCode = 175;
        QTest::mouseClick(fm.ButtonNE, Qt::LeftButton);
        EXPECT_EQ(m.sourceCode, 240);
        EXPECT_EQ(m.targetCode, 240);
        EXPECT_FALSE(rig.db->Modified);
        // All fonts at code 255: ANO copies glyph 255 (here undefined: the target is emptied) and moves on.
        fm.setMode(FontCopier::Mode::AllFonts);
        m.sourceFont = m.targetFont = 3;
        m.sourceCode = m.targetCode = 255;
        rig.db->Fonts.setGlyph(3, 255, slanted(4));
        QTest::mouseClick(fm.ButtonANO, Qt::LeftButton);
        EXPECT_FALSE(rig.db->Fonts.glyph(3, 255).defined());
        EXPECT_EQ(m.sourceFont, 4);
        kezo::test::saveShot(fm, QStringLiteral("kez-font-manager"));
        EXPECT_EQ(m.targetCode, 32);
        EXPECT_TRUE(rig.db->Modified);
        // Back to the working fonts: the all-fonts mode gives way to one character.
        fm.RadioButton1Click();
        EXPECT_EQ(m.mode(), FontCopier::Mode::OneGlyph);
        EXPECT_TRUE(fm.RadioButton1Znak->isChecked());
    });
}

// The frame's one editor works on the panel whose "Editor fontů" opened it, and on nothing for a free slot.
TEST(KezFontEditor, FrameEditsThePanelOfTheSlot)
{
    test::ScriptedAsker asker;
    TFormMAIN frame(nullptr, &asker);
    for (int address : {1, 2})
        ASSERT_TRUE(frame.panelSet().createPanel({address, 5, 16, 120}));
    auto* panel = dynamic_cast<TForm210*>(frame.panelSet().slot(2).Panel);
    ASSERT_NE(panel, nullptr);
    TFormEdFONT& ed = frame.fontEditor().editor();
    QString caption;
    QTimer::singleShot(0, [&] {
        caption = ed.windowTitle();
        ed.setCurrent(4, 66);
        QTest::mouseClick(ed.DrawGrid1, Qt::LeftButton, {}, ed.DrawGrid1->cellCentre(1, 1));
        QTest::mouseClick(ed.ButtonUloz, Qt::LeftButton);
        ed.close();
    });
    panel->PopMenuEdFontuClick();
    EXPECT_EQ(caption, QStringLiteral(" [2]  Editor fontů"));
    EXPECT_TRUE(panel->database().Fonts.glyph(4, 66).defined());
    EXPECT_TRUE(panel->database().Modified);
    auto* other = dynamic_cast<TForm210*>(frame.panelSet().slot(1).Panel);
    EXPECT_FALSE(other->database().Fonts.anyGlyph());
    EXPECT_FALSE(other->database().Modified);

    QTimer::singleShot(0, [&] {
        EXPECT_EQ(ed.fonts(), nullptr) << "a free slot gives the editor nothing";
        ed.close();
    });
    EXPECT_FALSE(frame.fontEditor().edit(7, false));
    frame.stopTimer();
}
