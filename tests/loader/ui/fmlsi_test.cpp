// The memory-card window on the offscreen platform against a simulated KZ 100 holding a card.
#include "loader/core/cardimage.h"
#include "loader/core/loaderlink.h"
#include "loader/core/rig.h"
#include "loader/ui/fmkzloader.h"
#include "loader/ui/fmlsi.h"
#include "support/modal.h"
#include "support/scriptedasker.h"
#include "support/shots.h"
#include "vehiclewindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <optional>

namespace ld = kezo::loader;
namespace sim = kezo::loader::sim;
using ld::test::CardImage;
using ld::test::patternBytes;

namespace {

// Tests the card window alone over a rig, where the poll is mostly called by hand, and opened from
// the main window by its LSI action. A CardImage supplies the bytes of a card, insertCard() puts
// it into the simulated KZ 100, a poll lists it, and the read button copies the selected files
// into the folder that a replaced chooser returns. A card must therefore be inserted and polled
// before its entries can be selected. Results are checked in the widgets, in the files on disk, in
// the prompts and in the log of what was sent. The file reader returns an empty vector for a
// missing file, so absence is checked with QFile::exists instead.
std::vector<uint8_t> readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
}

// The members are destroyed in reverse order, so the window goes first, while the link it was
// built on and the folder its chooser reads still exist.
struct CardWindow : ::testing::Test {
    ld::test::Rig rig;
    QTemporaryDir dir;
    std::unique_ptr<TfmLSI> w;

    void SetUp() override
    {
        rig.line.setLocal(sim::LocalModel::Kz100);
        {
            // The lock lasts for this block only and is released before identify() talks to the
            // simulated device.
            auto lock = rig.line.lock();
            rig.line.cardSlot = true;
        }
        rig.identify();
        w = std::make_unique<TfmLSI>(rig.link);
        w->setDelayScale(0.05);
        // Stands in for the folder dialog, which would otherwise wait for a user.
        w->chooseFolder = [this] { return dir.path(); };
    }
    QString status() { return w->findChild<QLabel*>(QStringLiteral("StatusBar1"))->text(); }
    QPushButton* button(const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }
    // isHidden() tells whether the frame itself was hidden. isVisible() would be false for a child
    // as long as the window is not shown, and several tests never show it.
    bool shapeShown() { return !w->findChild<QFrame*>(QStringLiteral("Shape1"))->isHidden(); }
};

} // namespace

TEST_F(CardWindow, PollFollowsTheCardAndEnablesTheButtons)
{
    // The window is not shown yet, so its timer is idle and the test makes the poll itself.
    w->Timer1Timer();
    EXPECT_EQ(status(), QStringLiteral("Vložte kartu LSI do KZ100"));
    EXPECT_FALSE(button("buCteni")->isEnabled());
    EXPECT_FALSE(shapeShown());
    EXPECT_TRUE(button("buZapis")->isHidden());
    EXPECT_TRUE(button("buFormatovani")->isHidden());

    CardImage card;
    // The last list gives the blocks that hold the file. The lists in these tests fit blocks of
    // 1024 bytes: 1500 bytes need two, 2500 need three.
    card.file(0, "JIZDY", "LOG", patternBytes(1500, 1), {2, 3});
    // Date and time are packed as in a FAT directory. 0x5D91 splits into year 46 (1980 + 46 =
    // 2026), month 12, day 17; 0x546B into hour 10, minute 35 and 11 two-second steps, which gives
    // 10:35:22. Attribute 0x10 marks a folder.
    card.entry(1, "ARCHIV", "", 0, 0, 0x10, 0x5D91, 0x546B);
    rig.line.insertCard(card.bytes);
    w->Timer1Timer();
    EXPECT_EQ(status(), QStringLiteral("Karta LSI vložena"));
    EXPECT_TRUE(button("buCteni")->isEnabled());
    EXPECT_TRUE(shapeShown());
    QTreeWidget* list = w->cardList();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("JIZDY.LOG"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("1 500"));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("-a--"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("ARCHIV"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("17.12.2026 10:35:22"));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    // The directory is read once per inserted card.
    rig.line.clearLog();
    w->Timer1Timer();
    // One request remains, the check for the card itself; reading the directory again would add
    // more.
    EXPECT_EQ(rig.line.sent(true).size(), 1u);

    // Pulled, then a card without files: listed anew, nothing to read.
    rig.line.pullCard();
    w->Timer1Timer();
    EXPECT_FALSE(button("buCteni")->isEnabled());
    // The flag set by the removal makes the next inserted card be listed, even though the window
    // has already listed one.
    EXPECT_TRUE(w->RefreshDirectory);
    rig.line.insertCard(CardImage().bytes);
    w->Timer1Timer();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(button("buCteni")->isEnabled());
    EXPECT_TRUE(w->CardEmpty);
    // A second poll does not read the directory again, so the button must stay off on the strength
    // of what the first one found.
    w->Timer1Timer();
    EXPECT_FALSE(button("buCteni")->isEnabled());
    kezo::test::saveShot(*w, QStringLiteral("kzloader-lsi-empty"));

    // Shown, the window polls by itself once a second; hidden, it stops.
    rig.line.insertCard(card.bytes);
    // Inserting and pulling leaves the slot empty while the label still holds the text of the
    // previous poll. The change of text below thus shows that the timer made a poll.
    rig.line.pullCard();
    w->show();
    EXPECT_TRUE(w->timer()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Vložte kartu LSI do KZ100"), 10000);
    w->hide();
    EXPECT_FALSE(w->timer()->isActive());
}

TEST_F(CardWindow, ReadingCopiesTheSelectedFilesWhileThePollWaits)
{
    CardImage card;
    const auto a = patternBytes(1024, 2), b = patternBytes(2500, 3);
    card.file(0, "A", "BIN", a, {2});
    // The blocks are out of order on purpose: a reader that took 3, 4, 5 or ran on from 5 to 6
    // instead of following the chain 5, 3, 4 would give wrong bytes.
    card.file(1, "B", "BIN", b, {5, 3, 4});
    card.file(2, "C", "BIN", patternBytes(10, 4), {6});
    rig.line.insertCard(card.bytes);
    w->show();
    // Showing the window has started the timer; the direct call lists the card without waiting for
    // the first tick.
    w->Timer1Timer();
    ASSERT_EQ(w->cardList()->topLevelItemCount(), 3);
    w->cardList()->topLevelItem(0)->setSelected(true);
    w->cardList()->topLevelItem(1)->setSelected(true);
    w->cardList()->topLevelItem(2)->setSelected(false);
    kezo::test::saveShot(*w, QStringLiteral("kzloader-lsi"));

    std::vector<bool> pollDuringCopy;
    QTimer probe;
    // The probe can fire only when the copy lets the event loop run, and it notes at each tick
    // whether the poll timer is active.
    QObject::connect(&probe, &QTimer::timeout, [&] { pollDuringCopy.push_back(w->timer()->isActive()); });
    probe.start(5);
    QTest::mouseClick(button("buCteni"), Qt::LeftButton);
    probe.stop();
    // Without this check the next one would prove nothing, since none_of is true for an empty
    // list.
    ASSERT_FALSE(pollDuringCopy.empty());
    EXPECT_TRUE(std::none_of(pollDuringCopy.begin(), pollDuringCopy.end(), [](bool on) { return on; }));
    EXPECT_TRUE(w->timer()->isActive());
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("A.BIN"))), a);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("B.BIN"))), b);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("C.BIN"))));
    EXPECT_TRUE(rig.prompts.shown.empty());

    // No folder chosen: nothing is read.
    rig.line.clearLog();
    w->chooseFolder = [] { return QString(); };
    w->Timer1Timer();
    // Clears away the traffic of the poll just made, so that the log covers the click alone.
    rig.line.clearLog();
    QTest::mouseClick(button("buCteni"), Qt::LeftButton);
    EXPECT_TRUE(rig.line.sent(true).empty());
    w->hide();
}

TEST_F(CardWindow, CardPulledDuringTheCopyIsReportedAndLeavesNoFile)
{
    CardImage card;
    card.file(0, "VELKY", "BIN", patternBytes(6000, 5), {2, 3, 4, 5, 6, 7});
    rig.line.insertCard(card.bytes);
    w->Timer1Timer();
    ASSERT_EQ(w->cardList()->topLevelItemCount(), 1);
    w->cardList()->topLevelItem(0)->setSelected(true);
    {
        auto lock = rig.line.lock();
        // Listing the card has already used some reads, so the limit is counted from the present
        // number: the card goes after eight more, in the middle of the six-block file.
        rig.line.cardReadsBeforePull = rig.line.cardReads + 8;
    }
    w->buCteniClick();
    // Two messages are expected in this order: first the cause, then the advice to repeat the
    // copy.
    EXPECT_EQ(rig.prompts.texts(), (std::vector<std::string>{"Během čtení došlo k vyjmutí karty !",
                                                             "Během čtení karty došlo k chybě.\rOpakujte kopírování znovu."}));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("VELKY.BIN"))));
    w->Timer1Timer();
    EXPECT_EQ(status(), QStringLiteral("Vložte kartu LSI do KZ100"));
}

// "LSI" in the main window over a simulated vehicle: the card window lists the KZ 100's card and copies it.
TEST(CardVehicle, MainWindowCopiesTheCardIntoAFolder)
{
    sim::Line line;
    line.setLocal(sim::LocalModel::Kz100);
    CardImage card;
    const auto data = patternBytes(3000, 6);
    card.file(0, "DENIK", "TXT", data, {2, 3, 4});
    line.insertCard(card.bytes);

    QTemporaryDir dir;
    // The copy gets a folder of its own, apart from the one with the settings file.
    QTemporaryDir target;
    TfmKZLoader::Options o;
    o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
    o.startFolder = dir.path();
    TfmKZLoader w(o);
    kezo::test::ScriptedAsker asker;
    w.setAsker(&asker);
    const QString path = QString::fromStdString(line.path());
    kzloader::LinkBackend& link =
        w.useRealLink([path](int n) { return n == 1 ? path : QStringLiteral("/nonexistent/tty%1").arg(n); });
    link.com().setTimeoutScale(0.3);
    w.chooseCardFolder = [&] { return target.path(); };
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // No panel is on this line, so the KZ 100 takes row 1.
    QTRY_VERIFY_WITH_TIMEOUT(w.state().PortActive && w.state().t.row(1).Adresa == 16, 20000);

    int rows = -1;
    bool opened = false;
    // trigger() does not return until the card window closes, so the steps inside it are queued
    // beforehand and run in the window's own event loop.
    QTimer::singleShot(0, [&] {
        auto* lsi = qobject_cast<TfmLSI*>(QApplication::activeModalWidget());
        // If another window or none is open, the flag stays false and the test fails below without
        // touching a null pointer.
        if (!lsi)
            return;
        opened = true;
        QTRY_VERIFY_WITH_TIMEOUT(lsi->cardList()->topLevelItemCount() > 0, 10000);
        rows = lsi->cardList()->topLevelItemCount();
        lsi->cardList()->topLevelItem(0)->setSelected(true);
        lsi->findChild<QPushButton*>(QStringLiteral("buCteni"))->click();
        // Closing the window lets trigger() return and the test go on.
        lsi->reject();
    });
    w.findChild<QAction*>(QStringLiteral("iLSI"))->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(readAll(target.filePath(QStringLiteral("DENIK.TXT"))), data);
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    w.setBackend(nullptr);
}

// Without a KZ 100 on the serial cable there is no card to reach: "LSI" says so and sends nothing.
TEST(CardVehicle, WithoutAnOnBoardComputerNothingIsSentAndTheUserIsTold)
{
    struct Case {
        const char* what;
        std::optional<sim::LocalModel> local;
    };
    // An empty value puts no device on the cable; the other two put one there that is not a KZ
    // 100.
    const Case cases[] = {
        {"plain bus", std::nullopt},
        {"announcer", sim::LocalModel::Kz200},
        {"interface device", sim::LocalModel::Kz230},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Line line;
        if (c.local)
            line.setLocal(*c.local);
        if (c.local == sim::LocalModel::Kz230) { // its memory names it
            line.localFlash[6] = 0x56;
            line.localFlash[7] = 0xAB;
            line.localFlash[8] = 0x56;
        }
        line.addPanel(3, kzloader::KindPanel19200).setHeader("PANEL 3.00", 0x56);
        kzloader::test::VehicleWindow v(line);
        ASSERT_TRUE(v.w->state().PortActive);
        if (c.local == sim::LocalModel::Kz230) {
            // Makes sure the search has recognised the device. Otherwise the refusal below could
            // come from an unknown device rather than from a known one of the wrong type.
            ASSERT_EQ(v.w->state().t.device(kzloader::LocalAddress).Typ, QStringLiteral("KZ 230"));
        }
        v.asker.texts.clear();
        // The search may still have bytes on the way. They must arrive before the log is cleared,
        // or they would count as sent by the LSI action.
        line.waitIdle();
        line.clearLog();
        EXPECT_FALSE(v.opens<TfmLSI>("iLSI"));
        kezo::test::settle();
        // Again waits for the line, so that a request sent late would still be in the log when it
        // is checked.
        line.waitIdle();
        EXPECT_TRUE(line.sent(true).empty());
        EXPECT_EQ(v.asker.texts, std::vector<std::string>{"Není připojen palubní počítač KZ 100.\r"
                                                          "Karta LSI se čte pouze přes palubní počítač."});
    }
}

// Names that differ by a blank, a folder and a file already in the folder: each card file gets its own PC file,
// the folder cannot be chosen, and the older file stays unless the user agrees.
TEST_F(CardWindow, NamesStayApartFoldersAreNotChosenAndAnOlderFileIsAskedFor)
{
    CardImage card;
    const auto spaced = patternBytes(900, 31), plain = patternBytes(1300, 32), news = patternBytes(10, 33);
    card.entry(0, "ARCHIV", "", 0, 0, 0x10);
    // If blanks were dropped, this name and the next would both become AB.TXT and one copy would
    // overwrite the other; the different lengths and patterns would show it.
    card.file(1, "A B", "TXT", spaced, {2});
    card.file(2, "AB", "TXT", plain, {3, 4});
    card.file(3, "ZPRAVA", "TXT", news, {5});
    rig.line.insertCard(card.bytes);
    {
        QFile f(dir.filePath(QStringLiteral("ZPRAVA.TXT")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    w->show();
    w->Timer1Timer();
    QTreeWidget* list = w->cardList();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        shown << list->topLevelItem(i)->text(0);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("ARCHIV"), QStringLiteral("A B.TXT"), QStringLiteral("AB.TXT"),
                                  QStringLiteral("ZPRAVA.TXT")}));
    // The first row is a folder, so the current item is the first file, in row 1.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));

    // All the user can choose: the folder stays out.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(list->topLevelItem(0)->isSelected());
    EXPECT_EQ(list->selectedItems().size(), 3);
    // A single reply is enough: of the three selected files only ZPRAVA.TXT is in the folder
    // before this click.
    rig.prompts.replies.push_back(kezo::Reply::No);
    QTest::mouseClick(button("buCteni"), Qt::LeftButton);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("A B.TXT"))), spaced);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("AB.TXT"))), plain);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("ZPRAVA.TXT"))), (std::vector<uint8_t>{'o', 'l', 'd', 'e', 'r'}));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ARCHIV"))));
    EXPECT_EQ(rig.prompts.texts(), std::vector<std::string>{"Soubor ZPRAVA.TXT již ve složce existuje.\rPřepsat jej?"});

    // Asked again and agreed: the card's file replaces it.
    rig.prompts.shown.clear();
    // The selection has outlived the first copy. No reply is queued this time, and the result
    // shows that the unscripted answer agrees to the replacement.
    QTest::mouseClick(button("buCteni"), Qt::LeftButton);
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("ZPRAVA.TXT"))), news);
    EXPECT_EQ(rig.prompts.shown.size(), 3u); // the three files are there now
    w->hide();
}

// A card that holds only folders offers nothing to read.
TEST_F(CardWindow, FoldersOnlyLeaveNothingToRead)
{
    CardImage card;
    card.entry(0, "ARCHIV", "", 0, 0, 0x10);
    // 0x30 is the folder bit 0x10 together with the archive bit 0x20, so a folder has to be
    // recognised by its bit and not by comparing the whole value.
    card.entry(1, "LOGY", "", 0, 0, 0x30);
    rig.line.insertCard(card.bytes);
    w->Timer1Timer();
    ASSERT_EQ(w->cardList()->topLevelItemCount(), 2);
    EXPECT_FALSE(button("buCteni")->isEnabled());
    // The flag means that there is no file to read, not that the list is empty: two folders are
    // listed here.
    EXPECT_TRUE(w->CardEmpty);
    w->cardList()->selectAll();
    EXPECT_TRUE(w->cardList()->selectedItems().isEmpty());
}
