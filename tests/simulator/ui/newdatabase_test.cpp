// "Databáze - nová" of a panel window: the question over unsaved data, the font editor first, the configuration
// after it, and a panel built from nothing that shows, saves and reopens its drawn glyph.
#include "common/ui/dotgrid.h"
#include "common/ui/fontgrid.h"
#include "common/ui/formedfont.h"
#include "simulator/core/panelimage.h"
#include "simulator/ui/fonts210.h"
#include "simulator/ui/form210.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;

namespace {

constexpr int kAddress = 5;
constexpr int kHeight = 8;
constexpr int kLength = 30;

// The glyph the user draws at code 65: rows from the top, '#' lit.
const char* const kDrawn[] = {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#", "#...#"};

class NewDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        slot.Kind = SlotPanel;
        slot.PanelHeight = kHeight;
        slot.PanelLength = kLength;
        slot.FwVersion = 5;
        link.values = &boxes;
        link.editFonts = [this](int address, bool fromStart) { return fonts.edit(address, fromStart); };
        link.configure = [this](int address) {
            EXPECT_EQ(address, kAddress);
            ++configured;
            if (configure)
                configure();
        };
        area.resize(400, 200);
        area.show();
    }

    TForm210* makeWindow()
    {
        auto* w = new TForm210(kAddress, slot, false, link);
        area.addSubWindow(w);
        w->setAsker(&asker);
        w->show();
        windows.push_back(w);
        return w;
    }
    // What the user does in the font editor once it shows; then it closes.
    void inEditor(std::function<void(TFormEdFONT&)> act)
    {
        QTimer::singleShot(0, [this, act] {
            act(fonts.editor());
            fonts.editor().close();
        });
    }
    QAction* item(TForm210* w, const char* name)
    {
        return w->popupMenu()->findChild<QAction*>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    test::ScriptedAsker asker;
    TPanelSlot slot;
    IbisValues boxes;
    TForm210::FrameLink link;
    std::vector<TForm210*> windows;
    FontEditor210 fonts{[this](int a) -> PanelDatabase* {
                            for (TForm210* w : windows)
                                if (w->address() == a)
                                    return &w->database();
                            return nullptr;
                        },
                        &asker, nullptr};
    int configured = 0;
    std::function<void()> configure;
    QMdiArea area;
};

} // namespace

TEST_F(NewDatabaseTest, UnsavedDataAskedAndAPanelWithoutGlyphsGetsNoConfiguration)
{
    TForm210* w = makeWindow();
    w->database().LINKY.insert("0001", "1\r");
    w->database().Modified = true;
    asker.replies = {Reply::No};
    w->PopMenuNovaClick();
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "[5]\rData v panelu/panelech byla změněna.\rPokračovat?");
    EXPECT_EQ(w->database().LINKY.count(), 1) << "No ends the command";

    // Yes: the lists go, the editor opens at font 0 and code 65, and closing it without a glyph ends the command.
    int font = -1, code = -1;
    inEditor([&](TFormEdFONT& ed) {
        font = ed.CurrentFont;
        code = ed.CurrentCode;
    });
    fonts.editor().setCurrent(3, 99);
    w->PopMenuNovaClick();
    EXPECT_EQ(w->database().LINKY.count(), 0);
    EXPECT_EQ(font, 0);
    EXPECT_EQ(code, 65);
    EXPECT_EQ(configured, 0);
    EXPECT_TRUE(w->database().IsNew);
    EXPECT_FALSE(item(w, "PopMenuUlozitJako")->isEnabled());
    EXPECT_FALSE(item(w, "PopMenuEdFontu")->isEnabled());
}

TEST_F(NewDatabaseTest, PanelBuiltFromNothingShowsSavesAndReopensItsGlyph)
{
    TForm210* w = makeWindow();
    inEditor([&](TFormEdFONT& ed) {
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (kDrawn[r][c] == '#')
                    QTest::mouseClick(ed.DrawGrid1, Qt::LeftButton, {}, ed.DrawGrid1->cellCentre(r + 1, c + 1));
        ed.EditC->setText(QStringLiteral("A"));
        QTest::mouseClick(ed.ButtonUloz, Qt::LeftButton);
    });
    // The configuration dialog's part: the panel listens to "l", its line field is the whole panel in font 0.
    configure = [&] {
        TOuterPanelConfig& c = w->database().Config;
        c.set(OuterCommand::l, true);
        c.DisplayType = displayTypeFromCommands(c.IbisCommands);
        c.LineWindow = {0, kHeight - 1, 0, kLength - 1};
        c.LinePreset = TFieldPreset{0, 1, 0, 3};
    };
    w->PopMenuNovaClick();
    EXPECT_EQ(configured, 1);
    PanelDatabase& db = w->database();
    EXPECT_FALSE(db.IsNew);
    EXPECT_TRUE(db.Modified) << "the drawn glyph is an unsaved change";
    EXPECT_EQ(db.KeyTable[65], 'A');
    for (const char* name : {"PopMenuUlozitJako", "PopMenuEdFontu"})
        EXPECT_TRUE(item(w, name)->isEnabled()) << name;

    // A line record using the code, shown with the drawn glyph.
    db.LINKY.insert("0007", "A\r");
    boxes.upDown(BoxL, 7);
    const auto drawnAt = [&](int left) {
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kLength; ++c) {
                const int gc = c - left; // the glyph's 7 rows from the window's top
                const bool lit = r < 7 && gc >= 0 && gc < 5 && kDrawn[r][gc] == '#';
                if (w->grid()->shownDot(c, r) != lit)
                    return false;
            }
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawnAt((kLength - 5) / 2); }, 30000))
        << "the grid shows the drawn glyph, centred";
    kezo::test::saveShot(*w->grid(), QStringLiteral("new"));

    // Saved and reopened in another panel: the glyph and its key come back.
    const std::string path = dir.filePath(QStringLiteral("new.hex")).toStdString();
    ASSERT_TRUE(savePanelImage(db, path, asker));
    PanelDatabase reopened(kAddress, 5, kHeight, kLength);
    ProgressHost host;
    ASSERT_TRUE(openPanelDatabase(reopened, path, host, asker));
    EXPECT_EQ(reopened.Fonts, db.Fonts);
    EXPECT_EQ(reopened.KeyTable, db.KeyTable);
    EXPECT_TRUE(asker.texts.empty());
}
