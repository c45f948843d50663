// The panel window: what its grid shows after an image was opened, moving it with Ctrl+arrows, the question before
// an open over unsaved data and the guard while it reads its image.
#include "simulator/ui/form210.h"

#include "common/ui/dotgrid.h"
#include "simulator/core/panelimage.h"
#include "support/dotfont.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kezo;
using namespace kezo::kez;
using kezo::test::glyphOf;

namespace {

// The address turns up in each window title as "[3]". The firmware version, height and length go
// into both the stored image and the slot, which describe the same panel.
constexpr int kAddress = 3;
constexpr int kFirmware = 5;
constexpr int kHeight = 8;
constexpr int kLength = 40;

// Each test starts with a small image on disk, a slot that matches it and a link whose callbacks
// write into the fixture. Dialogs are replaced by a scripted asker and a recorded file chooser, so
// a command runs to its end without a user.
class Form210Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works without its
        // directory or image.
        ASSERT_TRUE(dir.isValid());
        PanelDatabase db(kAddress, kFirmware, kHeight, kLength);
        // Only z is switched on. The menu test relies on it: after an open the destination editor
        // is enabled, the line and stop editors are not.
        db.Config.set(OuterCommand::z, true);
        db.Config.DestWindow = {0, 7, 0, kLength - 1};
        db.Config.DestPreset = TFieldPreset{0, 1, 0, 3};
        db.Fonts.setGlyph(0, 'I', glyphOf({"#", "#", "#", "#", "#", "#", "#"}));
        db.Fonts.setGlyph(0, 'L', glyphOf({"#....", "#....", "#....", "#....", "#....", "#....", "#####"}));
        // The key has four digits, so the value 12 in the z box finds "0012". The text ends with
        // \r.
        db.CILE.insert("0012", "LIL\r");
        image = dir.filePath(QStringLiteral("panel.hex")).toStdString();
        ASSERT_TRUE(savePanelImage(db, image, asker));

        slot.Kind = SlotPanel;
        slot.PanelHeight = kHeight;
        slot.PanelLength = kLength;
        slot.FwVersion = kFirmware;
        // The link holds a pointer to the boxes, so a later boxes.upDown reaches an open window
        // with no further call.
        link.values = &boxes;
        link.updateIbisFields = [this] { ++ibisUpdates; };
        area.resize(600, 300);
        area.show();
    }

    // The area becomes the window's parent and deletes it, so tests keep only a plain pointer.
    // With loading set, the window reads the slot's image later, from the event queue. A test that
    // changes slot or link does so before this call.
    TForm210* makeWindow(bool loading = false)
    {
        auto* w = new TForm210(kAddress, slot, loading, link);
        area.addSubWindow(w);
        w->setAsker(&asker);
        // The lambda reads the member image at each call, so a test can give the next command
        // another path by assigning to it.
        w->setFileChooser([this](bool save, const QString& title, const QString&, const QString& filter) {
            chosen.push_back({save, title, filter});
            return QString::fromStdString(image);
        });
        w->show();
        return w;
    }

    // What the window asked of the file chooser. The number of entries also tells how many
    // commands got as far as choosing a file.
    struct Choice {
        bool save;
        QString title, filter;
    };
    QTemporaryDir dir;
    std::string image;
    kezo::test::ScriptedAsker asker;
    TPanelSlot slot;
    IbisValues boxes;
    TForm210::FrameLink link;
    int ibisUpdates = 0;
    std::vector<Choice> chosen;
    // Declared last and so destroyed first: windows still in the area go while the boxes, asker
    // and link they were given exist.
    QMdiArea area;
};

} // namespace

// The window's dots are compared with those of a second simulation, fed with the same image and
// value but without any window.
TEST_F(Form210Test, OpenedImageShowsTheDotsTheCoreComputed)
{
    TForm210* w = makeWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("[3]"));
    // A dot takes 3 by 3 pixels, which makes the grid 120 by 24.
    EXPECT_EQ(w->grid()->size(), QSize(3 * kLength, 3 * kHeight));
    EXPECT_FALSE(w->popupMenu()->findChild<QAction*>(QStringLiteral("PopMenuUlozitJako"))->isEnabled());

    // Set before the open, so the panel has a destination to show as soon as the image is in.
    boxes.upDown(BoxZ, 12);
    w->PopMenuNacistClick();
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_FALSE(chosen[0].save);
    EXPECT_EQ(chosen[0].title, QStringLiteral("[3]  Načíst"));
    EXPECT_EQ(chosen[0].filter, QStringLiteral("databáze panelu (*.hex)"));
    // The streamed part is evaluated only when the check fails, and then texts has a first entry;
    // front() is not reached on an empty list.
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("[3] panel.hex"));
    // The tool tip holds the full path and, on a second line, the command the panel answers.
    EXPECT_EQ(w->toolTip(), QString::fromStdString(image) + QStringLiteral("\nz"));
    EXPECT_EQ(ibisUpdates, 1);
    EXPECT_TRUE(w->popupMenu()->findChild<QAction*>(QStringLiteral("PopMenuUlozitJako"))->isEnabled());

    // the same image and value through the core alone
    PanelDatabase db(kAddress, kFirmware, kHeight, kLength);
    ProgressHost host;
    ASSERT_TRUE(openPanelDatabase(db, image, host, asker));
    PanelSimulation sim(db);
    // The configuration comes first, then the box values, then the tick that yields the dots. The
    // window does the last two from its own timers; here they are called by hand, so the result
    // does not depend on time.
    sim.ConfigurationChanged();
    sim.Timer2Timer(boxes);
    ASSERT_TRUE(sim.Timer1Timer());
    int lit = 0;
    // The panel occupies the bottom rows of ScreenDots: its row 0 is row kDotRows - 8 there and
    // its row 7 is row kDotRows - 1.
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kLength; ++c)
            lit += sim.ScreenDots.at(kDotRows - kHeight + r, c);
    // Without this, two dark pictures would match and the comparison below would prove nothing.
    ASSERT_GT(lit, 10);

    // both timers run on their own; the page shows on a tick
    const auto showsTheCoresDots = [&] {
        // The argument orders differ: shownDot takes the column first, ScreenDots.at the row.
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kLength; ++c)
                if (w->grid()->shownDot(c, r) != sim.ScreenDots.at(kDotRows - kHeight + r, c))
                    return false;
        return true;
    };
    // The wait runs the event loop, which the window's timers need, and ends as soon as the
    // pictures agree; 30 seconds is only the limit.
    ASSERT_TRUE(QTest::qWaitFor(showsTheCoresDots, 30000));
    const QImage shot = w->grid()->grab().toImage();
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kLength; ++c) {
            // The middle pixel of a dot's 3 by 3 square: dot (39, 7) is read at (118, 22), inside
            // the 120 by 24 picture. Lit dots must be yellow there, dark ones nearly black.
            const QColor centre = shot.pixelColor(3 * c + 1, 3 * r + 1);
            if (sim.ScreenDots.at(kDotRows - kHeight + r, c))
                EXPECT_TRUE(centre.red() > 200 && centre.green() > 200 && centre.blue() < 100)
                    << "lit dot at " << c << "," << r;
            else
                EXPECT_TRUE(centre.red() < 40 && centre.green() < 40 && centre.blue() < 40)
                    << "dark dot at " << c << "," << r;
        }
    kezo::test::saveShot(*w, QStringLiteral("kez-panel"));

    // an absent destination shows the red marker and keeps the text
    boxes.upDown(BoxZ, 13);
    auto* marker = w->findChild<QLabel*>(QStringLiteral("PanelNENI_C"));
    ASSERT_NE(marker, nullptr);
    // isVisible is true only when the parents are shown too, which is why the fixture shows the
    // area.
    ASSERT_TRUE(QTest::qWaitFor([&] { return marker->isVisible(); }, 30000));
    EXPECT_EQ(marker->text(), QStringLiteral("z013"));
    // sim has not been ticked since, so it still holds the picture for 12, although the box now
    // says 13.
    EXPECT_TRUE(showsTheCoresDots()) << "the previous destination keeps playing";
    kezo::test::saveShot(*w, QStringLiteral("kez-panel-marker"));
}

TEST_F(Form210Test, CtrlArrowsMoveTheWindowWithinTheArea)
{
    TForm210* w = makeWindow();
    // The top edge, so the first key press has no room to move up.
    w->move(10, 0);
    QTest::keyClick(w, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(w->pos(), QPoint(10, 0)) << "Ctrl+Up at the top does nothing";
    QTest::keyClick(w, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Left, Qt::ControlModifier);
    // One pixel for each press: (10, 0) goes down to (10, 1), then left to (9, 1).
    EXPECT_EQ(w->pos(), QPoint(9, 1));
    QTest::keyClick(w, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_Right);
    EXPECT_EQ(w->pos(), QPoint(9, 1)) << "only Ctrl alone moves it";
    // The corner checks the left edge as the first press checked the top one.
    w->move(0, 0);
    QTest::keyClick(w, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(w->pos(), QPoint(0, 0));
}

TEST_F(Form210Test, OpenOverUnsavedDataAsksFirst)
{
    TForm210* w = makeWindow();
    // Set by hand, which brings up the question without editing a record first.
    w->database().Modified = true;
    asker.replies = {Reply::No};
    w->PopMenuNacistClick();
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "[3]\rData v panelu/panelech byla změněna.\rPokračovat?");
    // The question comes before the file chooser, so a refusal leaves no recorded choice.
    EXPECT_TRUE(chosen.empty()) << "No ends the command";
    EXPECT_TRUE(w->database().Modified);

    asker.replies = {Reply::Yes};
    w->PopMenuNacistClick();
    EXPECT_EQ(chosen.size(), 1u);
    // The flag goes once the image has replaced the unsaved data.
    EXPECT_FALSE(w->database().Modified);
}

TEST_F(Form210Test, NothingStartsOrDestroysThePanelWhileItReads)
{
    // A QPointer turns null when the window is destroyed, which the checks at the end depend on.
    QPointer<TForm210> w = makeWindow();
    bool wasBusy = false;
    // The call is only queued here. It runs when the image read started below handles events, and
    // so lands in the middle of that read.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            wasBusy = w && w->busy();
            w->PopMenuNacistClick(); // a second open would start a nested read
            // Asked for during the read, the removal has to wait, since the read is still running
            // in this window.
            w->dispose();
        },
        Qt::QueuedConnection);
    w->PopMenuNacistClick();
    EXPECT_TRUE(wasBusy) << "the reader served the event queue";
    EXPECT_EQ(chosen.size(), 1u) << "no second command during the read";
    ASSERT_FALSE(w.isNull()) << "kept until the read has ended";
    // The removal is a deferred delete. No event loop runs at this point to deliver it, so it is
    // delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "removed once the read had ended";
}

TEST_F(Form210Test, SaveAsAsksBeforeReplacingAndTellsTheSlot)
{
    std::string slotPath;
    // Has to be in place before makeWindow passes the link to the window.
    link.slotPathChanged = [&](int address, const std::string& path) {
        EXPECT_EQ(address, kAddress);
        slotPath = path;
    };
    TForm210* w = makeWindow();
    w->PopMenuNacistClick();
    image = dir.filePath(QStringLiteral("copy")).toStdString(); // ".hex" is appended
    w->PopMenuUlozitJakoClick();
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_TRUE(chosen[1].save);
    EXPECT_EQ(chosen[1].title, QStringLiteral("[3]  Uložit jako"));
    EXPECT_EQ(slotPath, image + ".hex");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("[3] copy.hex"));

    // The first save created copy.hex, so the same choice now meets an existing file.
    asker.replies = {Reply::No};
    slotPath.clear();
    w->PopMenuUlozitJakoClick();
    // A count of one also shows that the first save, to a new name, asked nothing.
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], "Soubor " + image + ".hex již existuje. \rPřepsat ho?");
    // Cleared before the command, the path stays empty only if the slot was not told of the
    // refused save.
    EXPECT_TRUE(slotPath.empty());
}

TEST_F(Form210Test, PanelOfALoadingSetReadsItsImageFromTheEventQueue)
{
    for (const bool readable : {true, false}) {
        slot.FileName = readable ? image : dir.filePath(QStringLiteral("missing.hex")).toStdString();
        // Top is the y and Left the x coordinate, hence QPoint(11, 7) below.
        slot.Top = 7;
        slot.Left = 11;
        asker.texts.clear();
        TForm210* w = makeWindow(true);
        EXPECT_EQ(w->pos(), QPoint(11, 7));
        EXPECT_FALSE(w->imageReadEnded()) << "the read waits for the event queue";
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->imageReadEnded(); }, 30000));
        kezo::test::settle();
        // After a failed read the title keeps the blank before the missing name, unlike the "[3]"
        // of a window that never had an image.
        EXPECT_EQ(w->windowTitle(), readable ? QStringLiteral("[3] panel.hex") : QStringLiteral("[3] "));
        EXPECT_EQ(asker.texts.size(), readable ? 0u : 1u) << "461 for the missing file";
        EXPECT_EQ(w->imagePath(), slot.FileName) << "the set keeps naming the image";
        w->dispose();
    }
}

TEST_F(Form210Test, PopupMenuItemsAndTheirEnabling)
{
    struct Item {
        const char* name;
        const char* caption;
        bool atCreation;
        bool afterOpen;
    };
    const Item items[] = {
        {"PopMenuNova", "Databáze - &nová", true, true},
        {"PopMenuNacist", "Databáze - &otevřít ...", true, true},
        {"PopMenuUlozitJako", "Databáze - uložit j&ako ...", false, true},
        {"PopMenuEdLinek", "Editor &linek", false, false}, // the image answers z alone
        {"PopMenuEdCilu", "Editor &cílů", false, true},
        {"PopMenuEdZastavek", "Editor &zastávek", false, false},
        {"PopMenuEdFontu", "Editor &fontů", false, true},
        {"PopMenuKonfigurace", "&Konfigurace", false, true},
    };
    TForm210* w = makeWindow();
    // Separators go into the list as "-", so a moved or lost separator fails the comparison just
    // as a moved item does.
    QStringList order;
    for (QAction* a : w->popupMenu()->actions())
        if (!a->isSeparator())
            order << a->objectName();
        else
            order << QStringLiteral("-");
    EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(),
              "PopMenuNova PopMenuNacist PopMenuUlozitJako - PopMenuEdLinek PopMenuEdCilu PopMenuEdZastavek - "
              "PopMenuEdFontu PopMenuKonfigurace");
    // The first pass checks the new window, the second the same window after the image was opened.
    for (int opened = 0; opened < 2; ++opened) {
        if (opened)
            w->PopMenuNacistClick();
        for (const Item& it : items) {
            auto* a = w->popupMenu()->findChild<QAction*>(QString::fromLatin1(it.name));
            ASSERT_NE(a, nullptr) << it.name;
            EXPECT_EQ(a->text(), QString::fromUtf8(it.caption));
            EXPECT_EQ(a->isEnabled(), opened ? it.afterOpen : it.atCreation)
                << it.name << (opened ? " after an open" : " at creation");
        }
    }
}

// "&Konfigurace" of a new panel: "linka+cíl" with l and z stored, the frame's value boxes brought up to date, and
// the panel plays its texts in the new windows; ZRUŠIT after changes leaves the panel as it was.
TEST_F(Form210Test, ConfiguredThroughTheDialogThePanelPlaysInItsNewWindows)
{
    TForm210* w = makeWindow();
    // A reference to the window's own data: what is stored here is what the panel plays, and later
    // checks see the dialog's changes.
    PanelDatabase& db = w->database();
    db.Fonts.setGlyph(0, 'I', glyphOf({"#", "#", "#", "#", "#", "#", "#"}));
    db.LINKY.insert("0005", "II\r");
    db.CILE.insert("0012", "III\r");
    ASSERT_TRUE(db.IsNew);

    bool acted = false;
    // Registered before the command, because the command returns only when the dialog has closed.
    kezo::test::onModal(QStringLiteral("FormKONF210"), [&](QWidget* m) {
        acted = true;
        auto* typ = m->findChild<QComboBox*>(QStringLiteral("ComboBoxTyp"));
        typ->setCurrentIndex(DisplayLineDestination);
        // Changing the index from code does not emit activated, the signal of a user's choice, so
        // it is sent by hand. The same goes for textEdited after setText below.
        emit typ->activated(DisplayLineDestination);
        // Columns are entered from 1: the line gets 1-10, which are dots 0-9, and the destination
        // 11-40, dots 10-39. The upper edge is 8 and the lower 1.
        const std::pair<const char*, const char*> edits[] = {
            {"EditLEVYL", "1"},  {"EditPRAVYL", "10"}, {"EditHORNIL", "8"}, {"EditDOLNIL", "1"}, {"EditFL", "0"},
            {"EditLevyC", "11"}, {"EditPravyC", "40"}, {"EditHorniC", "8"}, {"EditDolniC", "1"}, {"EditFC", "0"},
        };
        for (const auto& [name, text] : edits) {
            auto* e = m->findChild<QLineEdit*>(QString::fromLatin1(name));
            e->setText(QString::fromLatin1(text));
            emit e->textEdited(e->text());
        }
        kezo::test::saveShot(*m, QStringLiteral("kez-konfigurace"));
        m->findChild<QPushButton*>(QStringLiteral("ButtonNASTAV"))->click();
    });
    w->PopMenuKonfiguraceClick();
    // Without the flag, a dialog that never opened would leave the checks inside the handler
    // silently unrun.
    ASSERT_TRUE(acted);
    ASSERT_TRUE(asker.texts.empty()) << asker.texts.front();
    EXPECT_EQ(db.Config.DisplayType, DisplayLineDestination);
    EXPECT_TRUE(db.Config.on(OuterCommand::l) && db.Config.on(OuterCommand::z));
    EXPECT_FALSE(db.IsNew);
    EXPECT_EQ(ibisUpdates, 1);
    EXPECT_TRUE(w->listens().l && w->listens().z);
    EXPECT_TRUE(w->popupMenu()->findChild<QAction*>(QStringLiteral("PopMenuEdLinek"))->isEnabled());
    EXPECT_TRUE(w->popupMenu()->findChild<QAction*>(QStringLiteral("PopMenuEdCilu"))->isEnabled());
    EXPECT_FALSE(w->popupMenu()->findChild<QAction*>(QStringLiteral("PopMenuEdZastavek"))->isEnabled());

    boxes.upDown(BoxL, 5);
    boxes.upDown(BoxZ, 12);
    // Both ends count. With 7 dots in an I, "II" gives 14 and "III" 21; dots outside any field are
    // not Lit and add nothing.
    const auto litIn = [&](int c0, int c1) {
        int lit = 0;
        for (int r = 0; r < kHeight; ++r)
            for (int c = c0; c <= c1; ++c)
                lit += w->grid()->shownDot(c, r) == DotGrid::Lit;
        return lit;
    };
    // "II" in columns 1-10 and "III" in 11-40, seven rows each
    ASSERT_TRUE(QTest::qWaitFor([&] { return litIn(0, 9) == 14 && litIn(10, kLength - 1) == 21; }, 30000))
        << litIn(0, 9) << " " << litIn(10, kLength - 1);

    // A copy, since db refers to the live data the dialog might change.
    const TOuterPanelConfig before = db.Config;
    kezo::test::onModal(QStringLiteral("FormKONF210"), [&](QWidget* m) {
        auto* typ = m->findChild<QComboBox*>(QStringLiteral("ComboBoxTyp"));
        typ->setCurrentIndex(DisplayDestination);
        emit typ->activated(DisplayDestination);
        // A second change besides the type, so that the cancelled dialog has more than one setting
        // to discard.
        m->findChild<QCheckBox*>(QStringLiteral("CheckBox_zA"))->click();
        m->findChild<QPushButton*>(QStringLiteral("ButtonSTORNO"))->click();
    });
    w->PopMenuKonfiguraceClick();
    EXPECT_EQ(db.Config, before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return litIn(0, 9) == 14 && litIn(10, kLength - 1) == 21; }, 30000))
        << "the panel plays the same texts again";
}
