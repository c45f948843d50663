/*
 * Drives the main frame as a user would, through its menu handlers, the creation dialog and real
 * key events, while a scripted asker collects the messages it would show. Panels are created,
 * saved to a set file, removed and read back, and the outcome is read from the panel set's slots
 * and from the places of the MDI windows. Reading a set goes on by timer ticks, one panel to a
 * tick, so the tests stop the timer right after the menu command and call tick() themselves. Menu
 * items are brought up to date by menuVuzClick(), which therefore has to run before their state is
 * checked.
 */
#include "simulator/ui/formmain.h"

#include "common/ui/updown.h"
#include "simulator/core/strings.h"
#include "simulator/ui/formvytvor.h"
#include "simulator/ui/form210.h"
#include "support/captionfit.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

using namespace kezo::kez;

namespace {

// Gives every test a new frame, shown and active, because typing and leaving a value box depend on
// keyboard focus.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = std::make_unique<TFormMAIN>(nullptr, &asker);
        frame->show();
        frame->activateWindow();
        ASSERT_TRUE(kezo::test::waitActive(frame.get()));
    }
    void TearDown() override
    {
        // The timer is stopped first, so no tick can start work on panels while the frame is being
        // destroyed. GoogleTest runs this even when the ASSERT in SetUp failed; the frame exists
        // by then.
        frame->stopTimer();
        frame.reset();
    }

    template <typename T> T* child(const char* name) { return frame->findChild<T*>(QString::fromLatin1(name)); }

    // Describes each panel window as caption@top,left, with y before x: "[B]" moved to x 230, y
    // 140 reads "[B]@140,230". The list is sorted, so two of them compare equal whatever the order
    // in which the windows were opened.
    QStringList panelsAt() const
    {
        QStringList out;
        for (QMdiSubWindow* w : frame->mdiArea()->subWindowList())
            out << QStringLiteral("%1@%2,%3").arg(w->windowTitle()).arg(w->y()).arg(w->x());
        out.sort();
        return out;
    }

    // Runs "Vytvořit panel" and fills the dialog as a user would; `clicksUp` steps of the address up-down.
    void createThroughDialog(int clicksUp, const QString& height, const QString& length, int firmware)
    {
        // Registered before the menu command, since the dialog has to be filled in while
        // menuVytvoritClick() is running. The arguments are captured by value and so do not depend
        // on this function's variables.
        kezo::test::onModal(QStringLiteral("FormVytvor"), [=, this](QWidget* d) {
            auto* upDown = d->findChild<TUpDown*>(QStringLiteral("UpDownADR"));
            for (int i = 0; i < clicksUp; ++i)
                upDown->step(true);
            // The numbers go in as key presses and not by setText(), which would get round the
            // edit's filtering of characters.
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("EditVYSKA")), height);
            QTest::keyClicks(d->findChild<QLineEdit*>(QStringLiteral("EditDELKA")), length);
            d->findChild<QComboBox*>(QStringLiteral("ComboBoxFW"))->setCurrentIndex(firmware);
            // Read before the button is pressed, while the dialog is still there to ask.
            addressShown = d->findChild<QLineEdit*>(QStringLiteral("EditADR"))->text();
            d->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
            if (d->isVisible()) // refused: the message was shown, the user gives up
                d->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
        });
        frame->menuVytvoritClick();
    }

    // Declared before the frame, which keeps a pointer to it, so it is still alive when the frame
    // is destroyed.
    kezo::test::ScriptedAsker asker;
    std::unique_ptr<TFormMAIN> frame;
    QString addressShown;
};

TEST_F(FrameTest, FrameFillsTheScreenWithItsMenusAndNoValueBoxes)
{
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("KEZ"));
    const QRect work = frame->screen()->availableGeometry();
    EXPECT_EQ(frame->size(), work.size());
    EXPECT_LE((frame->pos() - work.topLeft()).manhattanLength(), 8); // the window manager's frame aside
    const std::vector<std::pair<const char*, const char*>> captions{
        {"MenuNacist", "&Načíst ..."},   {"MenuUlozitJako", "Uložit j&ako ..."}, {"MenuVytvorit", "&Vytvořit panel ..."},
        {"MenuOdstranA", "[&A]"},        {"NemuOdstranD", "[&D]"},               {"MenuOdstranVse", "&všechny"},
        {"MenuTiskLinek", "&linky ..."}, {"MenuKonec", "&Konec"},                {"MenuOprogramu", "&O programu"}};
    for (const auto& [name, caption] : captions) {
        QAction* a = child<QAction>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(), QString::fromUtf8(caption)) << name;
    }
    EXPECT_EQ(child<QMenu>("MenuVuz")->title(), QStringLiteral("&Vůz"));
    EXPECT_EQ(child<QMenu>("MenuInfo")->title(), QStringLiteral("&Info"));

    // Run here with no panel in the set: only loading and creating make sense, so saving and
    // removing must be off.
    frame->menuVuzClick();
    EXPECT_TRUE(child<QAction>("MenuNacist")->isEnabled());
    EXPECT_TRUE(child<QAction>("MenuVytvorit")->isEnabled());
    EXPECT_FALSE(child<QAction>("MenuUlozitJako")->isEnabled());
    EXPECT_FALSE(child<QMenu>("MenuOdstranit")->menuAction()->isEnabled());
    for (const char* box : {"GroupBox_l", "GroupBox_lA", "GroupBox_z", "GroupBox_zC", "GroupBox_zD"})
        EXPECT_FALSE(child<QGroupBox>(box)->isVisible()) << box;

    frame->menuOprogramuClick();
    ASSERT_EQ(asker.texts.size(), 1u);
    EXPECT_EQ(asker.texts[0], aboutText());
    EXPECT_EQ(kezo::test::cutCaptionsText(*frame), "");
}

TEST_F(FrameTest, CreationDialogChecksAndShowsTheAddressInHex)
{
    // Only one thing differs from the accepted attempt in each refused one: no firmware chosen
    // (-1) gives text 504, height 29 and height 0 give 503. In the last, the keys "1x6" leave "16"
    // and the panel is created. All four use address 0, so a refused attempt must also leave the
    // slot free.
    createThroughDialog(0, QStringLiteral("16"), QStringLiteral("120"), -1);
    createThroughDialog(0, QStringLiteral("29"), QStringLiteral("120"), 2);
    createThroughDialog(0, QStringLiteral("0"), QStringLiteral("120"), 2);
    createThroughDialog(0, QStringLiteral("1x6"), QStringLiteral("120"), 2); // the letter never gets in
    ASSERT_EQ(asker.texts.size(), 3u);
    EXPECT_EQ(asker.texts[0], resText(504));
    EXPECT_EQ(asker.texts[1], resText(503));
    EXPECT_EQ(asker.texts[2], resText(503));
    ASSERT_EQ(panelsAt().size(), 1);
    EXPECT_EQ(frame->panelSet().slot(0).PanelHeight, 16);

    // Eleven steps up lead to address 11, which the dialog shows as the hexadecimal digit B. The
    // height 28 passes here, where 29 was refused above.
    createThroughDialog(11, QStringLiteral("28"), QStringLiteral("224"), 5);
    EXPECT_EQ(addressShown, QStringLiteral("B"));
    const TPanelSlot& b = frame->panelSet().slot(11);
    EXPECT_EQ(b.Kind, SlotPanel);
    EXPECT_EQ(b.PanelHeight, 28);
    EXPECT_EQ(b.PanelLength, 224);
    EXPECT_EQ(b.FwVersion, 5);
    EXPECT_EQ(kezo::test::cutCaptionsText(*frame->formVytvor()), "");
    kezo::test::saveShot(*frame, QStringLiteral("kez-frame"));
}

TEST_F(FrameTest, SetSavedRemovedAndLoadedOpensOnePanelPerTickAtItsSavedPlace)
{
    QTemporaryDir dir;
    createThroughDialog(0, QStringLiteral("16"), QStringLiteral("120"), 2);
    createThroughDialog(11, QStringLiteral("8"), QStringLiteral("96"), 4);
    ASSERT_EQ(panelsAt().size(), 2);
    // The last window in the list is the one created second, "[B]". Moving it away from its
    // opening place makes the comparison after loading prove that the saved place was used.
    frame->mdiArea()->subWindowList().last()->move(230, 140);

    frame->menuVuzClick();
    EXPECT_TRUE(child<QAction>("MenuUlozitJako")->isEnabled());
    // There is a removal item for each address, and only those of the panels present, 0 and B, are
    // shown.
    EXPECT_TRUE(child<QAction>("MenuOdstran0")->isVisible());
    EXPECT_TRUE(child<QAction>("MenuOdstranB")->isVisible());
    EXPECT_FALSE(child<QAction>("MenuOdstran1")->isVisible());

    // Given without an extension: the save is expected to add ".kez" itself.
    const QString chosen = dir.filePath(QStringLiteral("vuz"));
    frame->setSaveDialog([&](const QString& title, const QString&) {
        EXPECT_EQ(title, QStringLiteral("Uložit jako"));
        return chosen;
    });
    ASSERT_TRUE(frame->saveSetDialog());
    const QString file = chosen + QStringLiteral(".kez");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(frame->windowTitle(), file);
    const QStringList saved = panelsAt();

    // Cleared before the removal, so the single text expected after the last tick covers the
    // removal, the reading and all ticks together.
    asker.texts.clear();
    ASSERT_TRUE(frame->panelSet().removeAll());
    EXPECT_TRUE(panelsAt().isEmpty());

    frame->setOpenDialog([&](const QString&, const QString& lastDir) {
        // The folder offered is the one the set was just saved to.
        EXPECT_EQ(lastDir, dir.path());
        return file;
    });
    frame->menuNacistClick();
    frame->stopTimer(); // the ticks are counted by hand
    PanelSet& set = frame->panelSet();
    // The menu command only starts the loading: the set is marked as loading, but no window exists
    // until the first tick. Creating and a second loading are barred meanwhile.
    EXPECT_TRUE(set.Loading);
    frame->menuVuzClick();
    EXPECT_FALSE(child<QAction>("MenuVytvorit")->isEnabled());
    EXPECT_FALSE(child<QAction>("MenuNacist")->isEnabled());

    EXPECT_EQ(panelsAt().size(), 0);
    set.tick();
    EXPECT_EQ(panelsAt().size(), 1);
    QCoreApplication::processEvents(); // the panel's image read
    set.tick();
    EXPECT_EQ(panelsAt().size(), 2);
    auto* b = dynamic_cast<TForm210*>(set.slot(11).Panel);
    ASSERT_NE(b, nullptr);
    // Two ticks opened the two panels; a third is needed to find nothing left and end the loading.
    set.tick();
    EXPECT_FALSE(set.Loading);
    EXPECT_EQ(panelsAt(), saved);
    EXPECT_TRUE(saved.contains(QStringLiteral("[B]@140,230")));
    EXPECT_EQ(frame->windowTitle(), file); // reading leaves the caption
    ASSERT_EQ(asker.texts.size(), 1u);     // nothing unsaved was asked about
    EXPECT_EQ(asker.texts[0], resText(502));

    // Nothing changed since the load: the exit asks nothing and the frame closes two ticks later.
    asker.texts.clear();
    // close() is refused at first because the frame leaves by way of its ticks. QTRY_VERIFY keeps
    // the event loop running until the window is hidden, or fails after its time limit.
    EXPECT_FALSE(frame->close());
    QTRY_VERIFY(!frame->isVisible());
    kezo::test::settle();
    EXPECT_TRUE(asker.texts.empty());
}

TEST_F(FrameTest, TypedValueCountsOnlyAfterEnterAndTheBoxShowsItsFormatWhenLeft)
{
    // Address 0, firmware index 2, 16 x 120 dots, handed to the set without the dialog.
    ASSERT_TRUE(frame->panelSet().createPanel({0, 2, 16, 120}));
    auto* panel = dynamic_cast<TForm210*>(frame->panelSet().slot(0).Panel);
    ASSERT_NE(panel, nullptr);
    panel->database().Config.set(kezo::OuterCommand::zD, true); // as the panel's configuration dialog does
    // The database was changed behind the frame's back, so the frame has to be told to lay out its
    // value boxes again.
    frame->updateIbisFields();
    QLineEdit* edit = nullptr;
    IbisBox shown = kIbisBoxCount;
    // Stops at the first visible box. If none is visible, `edit` stays null and the ASSERT after
    // the loop ends the test.
    for (int b = 0; b < kIbisBoxCount && !edit; ++b) {
        auto* e = child<QLineEdit>((std::string("Edit_") + ibisBoxSpecs()[size_t(b)].command).c_str());
        if (e->isVisible()) {
            edit = e;
            shown = IbisBox(b);
        }
    }
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(shown, BoxZD);
    // The format of an untouched value, kept to compare with what the box shows after typing is
    // given up.
    const QString zero = QString::fromStdString(frame->ibisValues().text(shown));
    EXPECT_EQ(edit->parentWidget()->x(), kBoxFirstLeft);
    kezo::test::saveShot(*frame, QStringLiteral("kez-boxes"));

    // Leaves the box with "7" typed and not yet confirmed: the selection makes the digit replace
    // the old text, and the letter must not count.
    auto typeSeven = [&] {
        edit->setFocus(Qt::MouseFocusReason);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_A); // letters never get in
        QTest::keyClick(edit, Qt::Key_7);
    };
    typeSeven();
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_TRUE(frame->ibisValues().Typing);
    // Focus moves away without Enter: the typed 7 is dropped, the text returns to the formatted
    // zero and the value stays 0.
    frame->mdiArea()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(edit->text(), zero);
    EXPECT_FALSE(frame->ibisValues().Typing);
    EXPECT_EQ(frame->ibisValues().value(shown), 0);

    typeSeven();
    // With Enter the value and the up-down both become 7, but the text stays as typed while the
    // box has focus. Only leaving it brings the format, which ends in "007".
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    EXPECT_FALSE(frame->ibisValues().Typing);
    EXPECT_EQ(frame->ibisValues().value(shown), 7);
    EXPECT_EQ(edit->parentWidget()->findChild<TUpDown*>()->position(), 7);
    frame->mdiArea()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(edit->text(), QString::fromStdString(frame->ibisValues().text(shown)));
    EXPECT_TRUE(edit->text().endsWith(QStringLiteral("007")));
}

} // namespace

namespace {

// One panel-set record as the file holds it: address, kind 1, firmware index 2, 16 x 120 dots, top and left as
// little-endian signed 32-bit, no image path.
QByteArray setRecord(int address, int32_t top, int32_t left)
{
    QByteArray r;
    r += char(address);
    r += char(1);
    r += char(2);
    r += char(16);
    r += char(120);
    // Lowest byte first; the cast to unsigned lets a negative number go out as its two's
    // complement. Top 40 gives 28 00 00 00 and left -5 gives FB FF FF FF, in hexadecimal.
    for (int32_t v : {top, left})
        for (int i = 0; i < 4; ++i)
            r += char(uint32_t(v) >> (8 * i) & 0xFF);
    // Ends the record. With no image path it follows the left position directly, which makes 14
    // bytes in all.
    r += '\r';
    return r;
}

} // namespace

TEST_F(FrameTest, APanelPlacedOutsideTheFrameByItsSetFileStandsInsideAtTheNearestEdge)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("far.kez"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The ends of the 32-bit range, where even adding a window's size to the position would
    // overflow an int.
    const int32_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    // The arguments are address, top, left: panel 0 lies far above and to the right, panel 1 far
    // below and to the left, panel 2 only 5 dots past the left edge, and panel 3 inside.
    f.write(setRecord(0, lowest, highest) + setRecord(1, highest, lowest) + setRecord(2, 40, -5) +
            setRecord(3, 30, 50));
    // Closed before the frame reads it, so the buffered records are really in the file.
    f.close();

    frame->setOpenDialog([&](const QString&, const QString&) { return file; });
    frame->menuNacistClick();
    frame->stopTimer(); // the ticks are counted by hand
    PanelSet& set = frame->panelSet();
    // Four ticks for the panels and one to end the loading. The bound keeps the test from hanging
    // if Loading never clears.
    for (int i = 0; i < 5 && set.Loading; ++i) {
        set.tick();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(set.Loading);
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 4);

    // the farthest place the window's own Ctrl+arrow moves reach
    auto* first = dynamic_cast<TForm210*>(set.slot(0).Panel);
    ASSERT_NE(first, nullptr);
    const QWidget* area = first->parentWidget();
    const QWidget* strip = child<QWidget>("Panel3");
    // The strip's top is converted through global coordinates into those of the panels' parent,
    // the system in which their positions are given.
    const int stripTop = area->mapFromGlobal(strip->mapToGlobal(QPoint(0, 0))).y();
    const auto place = [&](int address) {
        auto* w = dynamic_cast<TForm210*>(set.slot(address).Panel);
        // A slot without a panel gives an empty rectangle, so the comparisons below fail instead
        // of a null pointer being used.
        return w ? QRect(w->pos(), w->size()) : QRect();
    };
    const QRect r0 = place(0), r1 = place(1), r2 = place(2), r3 = place(3);
    // Each axis is brought in on its own: panel 0 ends at the strip's right edge and at top 0,
    // panel 1 at left 0 with 2 dots left above the strip, and panel 2 keeps its top of 40 while
    // its left of -5 becomes 0.
    EXPECT_EQ(r0.topLeft(), QPoint(strip->width() - r0.width(), 0));
    EXPECT_EQ(r1.topLeft(), QPoint(0, stripTop - r1.height() - 2));
    EXPECT_EQ(r2.topLeft(), QPoint(0, 40));
    EXPECT_EQ(r3.topLeft(), QPoint(50, 30)); // a place inside stays
    for (const QRect& r : {r0, r1, r2, r3}) {
        EXPECT_TRUE(area->rect().contains(r)) << r.x() << "," << r.y() << " in " << area->width() << "x"
                                              << area->height();
    }

    // the window's own commands move it from there
    QTest::keyClick(first, Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(first, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(first->pos(), r0.topLeft() + QPoint(-1, 1));
}
