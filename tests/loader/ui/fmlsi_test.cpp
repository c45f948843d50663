// The memory-card window on the offscreen platform against a simulated KZ 100 holding a card.
#include "loader/core/cardimage.h"
#include "loader/core/loaderlink.h"
#include "loader/core/rig.h"
#include "loader/ui/fmkzloader.h"
#include "loader/ui/fmlsi.h"
#include "support/scriptedasker.h"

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

namespace ld = kezo::loader;
namespace sim = kezo::loader::sim;
using ld::test::CardImage;
using ld::test::patternBytes;

namespace {

std::vector<uint8_t> readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
}

struct CardWindow : ::testing::Test {
    ld::test::Rig rig;
    QTemporaryDir dir;
    std::unique_ptr<TfmLSI> w;

    void SetUp() override
    {
        rig.line.setLocal(sim::LocalModel::Kz100);
        {
            auto lock = rig.line.lock();
            rig.line.cardSlot = true;
        }
        rig.identify();
        w = std::make_unique<TfmLSI>(rig.link);
        w->setDelayScale(0.05);
        w->chooseFolder = [this] { return dir.path(); };
    }
    QString status() { return w->findChild<QLabel*>(QStringLiteral("StatusBar1"))->text(); }
    QPushButton* button(const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }
    bool shapeShown() { return !w->findChild<QFrame*>(QStringLiteral("Shape1"))->isHidden(); }
};

} // namespace

TEST_F(CardWindow, PollFollowsTheCardAndEnablesTheButtons)
{
    w->Timer1Timer();
    EXPECT_EQ(status(), QStringLiteral("Vložte kartu LSI do KZ100"));
    EXPECT_FALSE(button("buCteni")->isEnabled());
    EXPECT_FALSE(shapeShown());
    EXPECT_TRUE(button("buZapis")->isHidden());
    EXPECT_TRUE(button("buFormatovani")->isHidden());

    CardImage card;
    card.file(0, "JIZDY", "LOG", patternBytes(1500, 1), {2, 3});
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
    EXPECT_EQ(rig.line.sent(true).size(), 1u);

    // Pulled, then a card without files: listed anew, nothing to read.
    rig.line.pullCard();
    w->Timer1Timer();
    EXPECT_FALSE(button("buCteni")->isEnabled());
    EXPECT_TRUE(w->RefreshDirectory);
    rig.line.insertCard(CardImage().bytes);
    w->Timer1Timer();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_FALSE(button("buCteni")->isEnabled());
    EXPECT_TRUE(w->CardEmpty);
    w->Timer1Timer();
    EXPECT_FALSE(button("buCteni")->isEnabled());
    w->grab().save(QDir::temp().filePath(QStringLiteral("kzloader-lsi-empty.png")));

    // Shown, the window polls by itself once a second; hidden, it stops.
    rig.line.insertCard(card.bytes);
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
    card.file(1, "B", "BIN", b, {5, 3, 4});
    card.file(2, "C", "BIN", patternBytes(10, 4), {6});
    rig.line.insertCard(card.bytes);
    w->show();
    w->Timer1Timer();
    ASSERT_EQ(w->cardList()->topLevelItemCount(), 3);
    w->cardList()->topLevelItem(0)->setSelected(true);
    w->cardList()->topLevelItem(1)->setSelected(true);
    w->cardList()->topLevelItem(2)->setSelected(false);
    w->grab().save(QDir::temp().filePath(QStringLiteral("kzloader-lsi.png")));

    std::vector<bool> pollDuringCopy;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { pollDuringCopy.push_back(w->timer()->isActive()); });
    probe.start(5);
    QTest::mouseClick(button("buCteni"), Qt::LeftButton);
    probe.stop();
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
        rig.line.cardReadsBeforePull = rig.line.cardReads + 8;
    }
    w->buCteniClick();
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
    QTRY_VERIFY_WITH_TIMEOUT(w.state().PortActive && w.state().t.row(1).Adresa == 16, 20000);

    int rows = -1;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* lsi = qobject_cast<TfmLSI*>(QApplication::activeModalWidget());
        if (!lsi)
            return;
        opened = true;
        QTRY_VERIFY_WITH_TIMEOUT(lsi->cardList()->topLevelItemCount() > 0, 10000);
        rows = lsi->cardList()->topLevelItemCount();
        lsi->cardList()->topLevelItem(0)->setSelected(true);
        lsi->findChild<QPushButton*>(QStringLiteral("buCteni"))->click();
        lsi->reject();
    });
    w.findChild<QAction*>(QStringLiteral("iLSI"))->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(readAll(target.filePath(QStringLiteral("DENIK.TXT"))), data);
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    w.setBackend(nullptr);
}
