#include "common/core/fontfile.h"
#include "common/ui/fontgrid.h"
#include "common/ui/formedfont.h"
#include "common/ui/formfm.h"
#include "common/ui/updown.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "support/testutil.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kezo;

namespace {

// The editor over a bare font set, with scripted answers and dialogs.
struct EditorRig {
    FontSet fonts;
    CodeMap keys{};
    test::ScriptedAsker asker;
    int modifiedCalls = 0;
    int closedCalls = 0;
    QString nextFile;
    int nextFilter = 1;
    std::unique_ptr<TFormEdFONT> editor;

    explicit EditorRig(int rows, bool modal = false)
    {
        FontProfile p;
        p.rows = rows;
        p.modal = modal;
        p.modified = [this] { ++modifiedCalls; };
        p.closed = [this] { ++closedCalls; };
        if (rows > 8) {
            p.images = outerImageFontProfile();
            p.texts.continue255 = QStringLiteral("Pokračovat?");
        }
        for (int c = 33; c < 127; ++c)
            p.defaultKeys[size_t(c)] = uint8_t(c);
        editor = std::make_unique<TFormEdFONT>(p);
        editor->setTarget(&fonts, &keys);
        editor->setAsker(&asker);
        auto dialog = [this](QString& file, int& filter) {
            file = nextFile;
            filter = nextFilter;
            return !file.isEmpty();
        };
        editor->setOpenDialog(dialog);
        editor->setSaveDialog(dialog);
        editor->manager()->setOpenDialog(dialog);
    }

    TFontGrid& grid() { return *editor->DrawGrid1; }
    void click(int row, int column, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseClick(&grid(), b, m, grid().cellCentre(row, column));
    }
    // A drag with one button held from one cell over others to the last.
    void drag(std::initializer_list<std::pair<int, int>> cells, Qt::MouseButton b = Qt::LeftButton)
    {
        const auto first = *cells.begin();
        QTest::mousePress(&grid(), b, {}, grid().cellCentre(first.first, first.second));
        QPoint at;
        for (auto [r, c] : cells) {
            at = grid().cellCentre(r, c);
            QMouseEvent move(QEvent::MouseMove, at, grid().mapToGlobal(at), Qt::NoButton, b, Qt::NoModifier);
            QApplication::sendEvent(&grid(), &move);
        }
        QTest::mouseRelease(&grid(), b, {}, at);
    }
};

void grab(QWidget& w, const char* name)
{
    w.adjustSize();
    kezo::test::saveShot(w, QLatin1String(name));
}

} // namespace

TEST(FontEditorWindow, DrawStoreAndKeys)
{
    EditorRig rig(8);
    rig.editor->show();
    // An "A"-like glyph drawn with clicks and a drag: lit cells, then a right click for a dark dot.
    rig.drag({{1, 1}, {3, 1}, {7, 1}});
    rig.drag({{1, 5}, {7, 5}});
    rig.click(1, 3);
    rig.click(4, 2, Qt::RightButton);
    rig.click(4, 3);
    rig.click(4, 4);
    EXPECT_EQ(rig.editor->StatusPanel[4]->text(), QString::fromUtf8("výška: 7"));
    rig.editor->EditC->setText(QStringLiteral("A"));
    QTest::mouseClick(rig.editor->ButtonUloz, Qt::LeftButton);
    const Glyph& g = rig.fonts.glyph(0, 65);
    EXPECT_EQ(g.columnBytes(), 5);
    EXPECT_EQ(g.height(), 7);
    EXPECT_EQ(g.record()[2], 0xFE);       // column 1: rows 1-7 lit
    EXPECT_EQ(g.record()[3], 0x00);       // column 2: row 4 dark
    EXPECT_EQ(g.record()[4], 0x90);       // column 3: rows 1 and 4
    EXPECT_EQ(rig.keys[65], 'A');
    EXPECT_TRUE(rig.editor->FontsModified);
    EXPECT_EQ(rig.modifiedCalls, 1);
    EXPECT_EQ(rig.editor->StatusPanel[7]->text(), QStringLiteral("1"));
    grab(*rig.editor, "font-editor-8");

    // The key "A" for code 170 while 65 has it: message, glyph stored, 170 keeps its key.
    rig.keys[170] = 'x';
    rig.editor->setCurrent(0, 170);
    rig.editor->EditC->setText(QStringLiteral("A"));
    QTest::mouseClick(rig.editor->ButtonUloz, Qt::LeftButton);
    ASSERT_EQ(rig.asker.texts.size(), 1u);
    EXPECT_EQ(rig.asker.texts[0], "Klávesa A má již přiřazen jiný kód");
    EXPECT_TRUE(rig.fonts.glyph(0, 170).defined());
    EXPECT_EQ(rig.keys[170], 'x');

    // A control code typed into EditD stores nothing and shows the note.
    rig.editor->EditD->setFocus();
    rig.editor->EditD->clear();
    QTest::keyClicks(rig.editor->EditD, QStringLiteral("200"));
    EXPECT_EQ(rig.editor->CurrentCode, 200);
    EXPECT_EQ(rig.editor->EditH->text(), QStringLiteral("C8"));
    QTest::mouseClick(rig.editor->ButtonUloz, Qt::LeftButton);
    EXPECT_TRUE(rig.editor->LabelPozor->isVisible());
    EXPECT_FALSE(rig.fonts.glyph(0, 200).defined());
    // Emptied: code 32, never a conversion error.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(rig.editor->EditD, Qt::Key_Backspace);
    EXPECT_EQ(rig.editor->CurrentCode, 32);
    EXPECT_EQ(rig.editor->EditH->text(), QString());
}

TEST(FontEditorWindow, CodeStepsFontEditAndStatusMark)
{
    EditorRig rig(8);
    rig.editor->show();
    rig.editor->setCurrent(0, 175);
    rig.editor->UpDownZN->step(true);
    EXPECT_EQ(rig.editor->CurrentCode, 240);
    EXPECT_EQ(rig.editor->EditD->text(), QStringLiteral("240"));
    rig.editor->UpDownZN->step(false);
    EXPECT_EQ(rig.editor->CurrentCode, 175);

    // gKEZO1 takes the font number when the edit is left; 99 is clamped, an empty edit keeps the font.
    rig.editor->EditCF->setFocus();
    rig.editor->EditCF->clear();
    QTest::keyClicks(rig.editor->EditCF, QStringLiteral("99"));
    EXPECT_EQ(rig.editor->CurrentFont, 0);
    QTest::keyClick(rig.editor->EditCF, Qt::Key_Return);
    EXPECT_EQ(rig.editor->CurrentFont, 15);
    EXPECT_EQ(rig.editor->EditCF->text(), QStringLiteral("15"));
    EXPECT_TRUE(rig.editor->isVisible()); // Enter takes the edit and keeps the window
    QTest::keyClick(rig.editor->EditCF, Qt::Key_Backspace);
    QTest::keyClick(rig.editor->EditCF, Qt::Key_Backspace);
    QTest::keyClick(rig.editor->EditCF, Qt::Key_Return);
    EXPECT_EQ(rig.editor->CurrentFont, 15);

    QTest::mouseClick(rig.editor->StatusPanel[0], Qt::LeftButton);
    EXPECT_TRUE(rig.editor->LayoutB);
    EXPECT_EQ(rig.editor->StatusPanel[0]->text(), QStringLiteral("S"));
    QTest::mouseClick(rig.editor->StatusPanel[0], Qt::LeftButton);
    EXPECT_FALSE(rig.editor->LayoutB);

    // A glyph 30 columns wide switches to the large view; a narrow one switches back.
    Glyph wide;
    wide.reset(30, 8);
    rig.editor->ShowGlyph(wide);
    EXPECT_TRUE(rig.editor->SpeedButtonVELKY->isChecked());
    EXPECT_EQ(rig.grid().shownColumns(), 56);
    Glyph narrow;
    narrow.reset(10, 8);
    rig.editor->ShowGlyph(narrow);
    EXPECT_FALSE(rig.editor->SpeedButtonVELKY->isChecked());
}

TEST(FontEditorWindow, SaveLoadAndDelete)
{
    QTemporaryDir dir;
    EditorRig rig(8);
    Glyph g;
    g.reset(3, 7);
    g.setDot(1, 2, true);
    rig.fonts.setGlyph(2, 65, g);
    rig.fonts.setGlyph(2, 255, g);
    rig.keys[65] = 'A';
    rig.editor->show();

    // Layout B with a glyph at 255: the question, No writes nothing.
    rig.editor->toggleLayout();
    rig.nextFile = dir.filePath(QStringLiteral("set"));
    rig.asker.replies = {Reply::No};
    rig.editor->MenuUlozJakoClick();
    EXPECT_EQ(rig.asker.texts.back(), "FW 1.x nedokáže používat znak s kódem 255.\rPřesto pokračovat?");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("set.fnt"))));
    rig.editor->toggleLayout();
    rig.editor->FontsModified = true;
    rig.editor->MenuUlozJakoClick();
    EXPECT_FALSE(rig.editor->FontsModified);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("set.fnt"))));

    // ".fnt" in any case stays; an existing file is overwritten only after Yes.
    rig.nextFile = dir.filePath(QStringLiteral("other.FNT"));
    rig.editor->MenuUlozJakoClick();
    EXPECT_TRUE(QFileInfo::exists(rig.nextFile));
    const std::string saved = test::readFile(dir.filePath(QStringLiteral("set.fnt")));
    rig.asker.replies = {Reply::No};
    rig.fonts.setGlyph(2, 66, g);
    rig.nextFile = dir.filePath(QStringLiteral("set"));
    rig.editor->MenuUlozJakoClick();
    EXPECT_NE(rig.asker.texts.back().find("již existuje"), std::string::npos);
    EXPECT_EQ(test::readFile(dir.filePath(QStringLiteral("set.fnt"))), saved);

    // A file that cannot be opened leaves the fonts as they were.
    const int before = rig.modifiedCalls;
    rig.nextFile = dir.filePath(QStringLiteral("missing.fnt"));
    rig.editor->MenuNactiClick();
    EXPECT_TRUE(rig.fonts.glyph(2, 66).defined());
    EXPECT_EQ(rig.modifiedCalls, before);

    // Loading replaces the set; the keys start from the default table and take the file's.
    rig.keys.fill(0);
    rig.nextFile = dir.filePath(QStringLiteral("set.fnt"));
    rig.editor->MenuNactiClick();
    EXPECT_FALSE(rig.fonts.glyph(2, 66).defined());
    EXPECT_EQ(rig.fonts.glyph(2, 65), g);
    EXPECT_EQ(rig.keys[65], 'A');
    EXPECT_EQ(rig.keys[66], 0); // the file's key table names every key code
    EXPECT_EQ(rig.modifiedCalls, before + 1);
    EXPECT_TRUE(rig.editor->MenuFM->isEnabled());

    // Deletes: the code's glyphs in all fonts go with their keys; deleting all empties the key table.
    rig.editor->setCurrent(2, 65);
    rig.editor->MenuVymazatFONTClick(1);
    EXPECT_NE(rig.asker.texts.back().find("[#65]"), std::string::npos);
    EXPECT_FALSE(rig.fonts.glyph(2, 65).defined());
    EXPECT_EQ(rig.keys[65], 0);
    rig.keys[40] = '(';
    rig.editor->MenuVymazatVsechnyClick();
    EXPECT_FALSE(rig.fonts.anyGlyph());
    EXPECT_EQ(rig.keys, CodeMap{});
    EXPECT_FALSE(rig.editor->MenuFM->isEnabled());
}

TEST(FontEditorWindow, TallProfileOverABareSet)
{
    EditorRig rig(28, true);
    rig.editor->profile().noFontsNotice = true;
    rig.editor->setCurrent(1, 66);
    rig.editor->show();
    EXPECT_TRUE(rig.editor->PanelFNT->isVisible());
    EXPECT_EQ(rig.grid().shownRows(), 28);
    rig.drag({{1, 2}, {20, 2}});
    rig.click(20, 3);
    QTest::mouseClick(rig.editor->ButtonUloz, Qt::LeftButton);
    const Glyph& g = rig.fonts.glyph(1, 66);
    EXPECT_EQ(g.height(), 20);
    EXPECT_EQ(g.columnBytes(), 3 * 3); // three bytes a column
    EXPECT_TRUE(g.dot(1, 19));
    EXPECT_TRUE(g.dot(2, 19));
    EXPECT_FALSE(rig.editor->PanelFNT->isVisible());
    grab(*rig.editor, "font-editor-28");

    // The modal editor stays open when deactivated; a modeless one closes unless its own dialog is open.
    rig.editor->deactivated();
    EXPECT_TRUE(rig.editor->isVisible());
    EditorRig modeless(8);
    modeless.editor->show();
    modeless.asker.replies = {Reply::No};
    modeless.fonts.setGlyph(0, 65, g);
    modeless.editor->setCurrent(0, 65);
    bool stayed = false;
    modeless.asker.onAsk = [&] {
        modeless.editor->deactivated();
        stayed = modeless.editor->isVisible();
    };
    modeless.editor->MenuVymazatVsechnyClick();
    EXPECT_TRUE(stayed);
    modeless.editor->deactivated();
    EXPECT_FALSE(modeless.editor->isVisible());
    EXPECT_EQ(modeless.closedCalls, 1);
}

TEST(FontManagerWindow, CopiesAFontFromAnImage)
{
    QTemporaryDir dir;
    // A gKEZO1 image by hand: header 0xAB with the font section at 0x40 (bytes 9-10).
    FontSet file;
    for (int c = 65; c <= 70; ++c) {
        Glyph g;
        g.reset(c - 60, 7);
        g.setDot(0, 0, true);
        file.setGlyph(4, c, g);
    }
    std::vector<uint8_t> image(64, 0);
    image[0] = 0xAB;
    image[10] = 0x40;
    const std::vector<uint8_t> section = fontSectionBytes(file, {}, FontLayout::PerFont);
    image.insert(image.end(), section.begin(), section.end());
    ASSERT_TRUE(test::writeFile(dir.filePath(QStringLiteral("p.bin")), image));

    EditorRig rig(8);
    rig.editor->show();
    TFormFM& fm = *rig.editor->manager();
    fm.show();
    EXPECT_FALSE(fm.RadioButton1Vse->isEnabled());
    rig.nextFile = dir.filePath(QStringLiteral("p.bin"));
    rig.nextFilter = 3;
    fm.RadioButton2Click();
    EXPECT_TRUE(fm.RadioButton2->isChecked());
    EXPECT_TRUE(fm.RadioButton1Vse->isEnabled());
    EXPECT_EQ(fm.LabelFile->text(), QDir::toNativeSeparators(rig.nextFile));

    fm.setMode(FontCopier::Mode::WholeFont);
    fm.copier().sourceFont = 4;
    fm.copier().targetFont = 1;
    fm.copier().sourceCode = fm.copier().targetCode = 32;
    QTest::mouseClick(fm.ButtonVSE, Qt::LeftButton);
    for (int c = 65; c <= 70; ++c)
        EXPECT_EQ(rig.fonts.glyph(1, c), file.glyph(4, c)) << c;
    EXPECT_EQ(rig.modifiedCalls, 1);
    EXPECT_TRUE(rig.editor->FontsModified);
    grab(fm, "font-manager");

    // A font file that cannot be opened: the message, back to the working fonts.
    rig.nextFile = dir.filePath(QStringLiteral("none.fnt"));
    rig.nextFilter = 1;
    fm.RadioButton2Click();
    EXPECT_NE(rig.asker.texts.back().find("Odepřen přístup k souboru"), std::string::npos);
    EXPECT_TRUE(fm.RadioButton1->isChecked());
    EXPECT_EQ(fm.copier().mode(), FontCopier::Mode::WholeFont);

    // Edits are clamped; an emptied code edit gives 32.
    fm.setMode(FontCopier::Mode::OneGlyph);
    fm.Edit1D->clear();
    QTest::keyClicks(fm.Edit1D, QStringLiteral("300"));
    QTest::keyClick(fm.Edit1D, Qt::Key_Return);
    EXPECT_EQ(fm.copier().sourceCode, 255);
    fm.Edit1D->clear();
    QTest::keyClick(fm.Edit1D, Qt::Key_Return);
    EXPECT_EQ(fm.copier().sourceCode, 32);
    QTest::keyClicks(fm.EditCF2, QStringLiteral("99"));
    QTest::keyClick(fm.EditCF2, Qt::Key_Return);
    EXPECT_EQ(fm.copier().targetFont, 15);
}

TEST(FontEditorWindow, GlyphsAtCodesThatHoldNoneAreSkippedOnLoadingWithTheFilesName)
{
    QTemporaryDir dir;
    // font 2 with glyphs at 65 and 200 (a spacing code), then the key table
    std::vector<uint8_t> fnt = {0xE2, 0x00, 0x0A, 65, 1, 7, 0x7C, 200, 1, 7, 0x7C, 0xFF, 0x00, 0xFF, 0x00};
    fnt.insert(fnt.end(), 159, 0);
    const QString file = dir.filePath(QStringLiteral("odjinud.fnt"));
    ASSERT_TRUE(test::writeFile(file, fnt));
    const std::string message =
        "Vynechány znaky s kódy řídicích znaků: 200\r" + QDir::toNativeSeparators(file).toStdString();

    EditorRig rig(8);
    rig.editor->show();
    rig.nextFile = file;
    rig.editor->MenuNactiClick();
    EXPECT_EQ(rig.asker.texts, std::vector<std::string>{message});
    EXPECT_TRUE(rig.fonts.glyph(2, 65).defined());
    EXPECT_FALSE(rig.fonts.glyph(2, 200).defined());

    // the manager's source says the same
    rig.asker.texts.clear();
    TFormFM& fm = *rig.editor->manager();
    fm.show();
    rig.nextFilter = 1;
    fm.RadioButton2Click();
    EXPECT_EQ(rig.asker.texts, std::vector<std::string>{message});
    EXPECT_FALSE(fm.copier().source.glyph(2, 200).defined());
}
