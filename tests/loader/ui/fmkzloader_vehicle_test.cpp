// KZLoader's window on the offscreen platform with COM1 mapped to a simulated vehicle on a pseudo-terminal.
#include "common/core/intelhex.h"
#include "loader/core/loaderlink.h"
#include "loader/ui/fmkzloader.h"
#include "loader/ui/fmnahravani.h"
#include "support/modal.h"
#include "support/scriptedasker.h"

// The simulated devices live with the link's tests; this program compiles them in as well.
#include "loader/core/simdevice.cpp"

#include <QComboBox>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kzloader;
namespace sim = kezo::loader::sim;

// Runs the main window against simulated devices and checks what the search finds and what a load
// writes into their memory. A simulated line stands behind a pseudo-terminal whose path is handed
// to useRealLink() as the serial port. The asker and the link are installed before show(), because
// the first paint starts the search. The tests then wait for the row with address 16, which
// follows the panel rows, and read the shared state. At the end setBackend(nullptr) detaches the
// link while the objects declared after the window are still alive.
TEST(Vehicle, WindowFindsTheDevicesOfASimulatedVehicle)
{
    sim::Line line;
    line.setLocal(sim::LocalModel::Kz100);
    line.addPanel(3, KindPanel19200).setHeader("PANEL 3.00", 0x56);
    line.addPanel(6, KindPanel19200).setHeader("PANEL 1.00", 172);

    QTemporaryDir dir;
    TfmKZLoader::Options o;
    o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
    o.startFolder = dir.path();
    TfmKZLoader w(o);
    kezo::test::ScriptedAsker asker;
    w.setAsker(&asker);
    const QString path = QString::fromStdString(line.path());
    LinkBackend& link = w.useRealLink([path](int n) { return n == 1 ? path : QStringLiteral("/nonexistent/ttyKZ%1").arg(n); });
    link.com().setTimeoutScale(0.3);

    // The first paint runs the set-up and the search.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(w.state().PortActive && w.state().t.row(3).Adresa == 16, 20000);

    const LoaderState& s = w.state();
    EXPECT_EQ(s.t.row(1).Typ, QStringLiteral("KZ 210"));
    EXPECT_EQ(s.t.row(1).Adresa, 3);
    EXPECT_EQ(s.t.row(2).Typ, QStringLiteral("KZ 220"));
    EXPECT_EQ(s.t.row(2).Adresa, 6);
    EXPECT_EQ(s.t.row(3).Typ, QStringLiteral("KZ 100"));
    for (int r = 1; r <= 3; ++r)
        EXPECT_TRUE(s.t.row(r).Zapnuto) << r;
    EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("zar2"))->currentText(), QStringLiteral("KZ 220"));
    kezo::test::settle();
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    w.setBackend(nullptr);
}

namespace {

// The link's pauses, shortened: the simulated devices still see a pause between a command and a speed change.
class ShortSleeper : public kezo::loader::Sleeper {
public:
    // Runs at about a tenth of the asked time, plus 1 ms so that a short pause does not vanish: 50
    // ms becomes 6 ms and 5 ms becomes 1 ms. Zero or less returns at once.
    void sleep(int ms) override
    {
        if (ms > 0)
            QThread::msleep(unsigned(ms / 10) + 1);
    }
};

class ScriptedChoices : public kezo::loader::Choices {
public:
    // Fixed answers take the place of dialogs, so a question during the load cannot stop the test.
    int chooseDatabase(std::string_view, const std::vector<kezo::loader::DatabaseEntry>&, bool) override { return 1; }
    bool chooseRestart(std::string_view, int& choice) override
    {
        choice = 0;
        return true;
    }
};

void writeBytes(const QString& path, const std::string& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves this helper only; the calling test runs on and fails later, at the
    // load or the comparison.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

TEST(Vehicle, WindowLoadsAPanelImageAndADataSet)
{
    sim::Line line;
    line.setLocal(sim::LocalModel::Kz100);
    line.localFlash[2] = 0x02;   // program size class 2: the databases start at 0x120000
    line.localFlash[3] = 0xFE;
    sim::Panel& panel = line.addPanel(3, KindPanel19200);
    panel.setHeader("PANEL 3.00", 0x56);

    QTemporaryDir dir;
    std::vector<uint8_t> image(0x1200);
    // The step 5 is odd, so the pattern repeats only after 256 bytes and a block written at a
    // smaller offset shows up in the comparison.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 5 + 1);
    image[0] = 0x56;
    // The file's addresses begin at 0x40000, yet the bytes are expected at the very start of the
    // panel's flash.
    kezo::ihex::Writer hex(0x40000, 32);
    hex.write(0, std::span<const uint8_t>(image));
    hex.end();
    const QString hexPath = dir.filePath(QStringLiteral("linka.hex"));
    writeBytes(hexPath, hex.text());
    std::string zpd = "DTAKZ100LINKY";
    zpd.resize(64, '\0');
    // The length counts its own four bytes: 3000 + 4 = 3004 = 0x0BBC, stored low byte first as BC
    // 0B 00 00. With the 64-byte head the file is 3068 bytes long.
    const uint32_t len = 3000 + 4;
    zpd += std::string{char(len), char(len >> 8), char(len >> 16), char(len >> 24)};
    for (int i = 0; i < 3000; ++i)
        zpd.push_back(char(i * 3));
    const QString zpdPath = dir.filePath(QStringLiteral("data.zpd"));
    writeBytes(zpdPath, zpd);

    TfmKZLoader::Options o;
    o.settingsFile = dir.filePath(QStringLiteral("kzloader.ini"));
    o.startFolder = dir.path();
    TfmKZLoader w(o);
    kezo::test::ScriptedAsker asker;
    w.setAsker(&asker);
    ScriptedChoices choices;
    w.setChoices(&choices);
    ShortSleeper sleeper;
    const QString path = QString::fromStdString(line.path());
    LinkBackend& link = w.useRealLink([path](int) { return path; }, &sleeper);
    link.com().setTimeoutScale(0.5);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(w.state().PortActive && w.state().t.row(2).Adresa == 16, 20000);

    LoaderState& s = w.state();
    ASSERT_EQ(s.t.row(1).Typ, QStringLiteral("KZ 210"));
    ASSERT_EQ(s.t.row(2).Typ, QStringLiteral("KZ 100"));
    // The files are put straight into the device rows, one for the panel and one for the KZ 100,
    // before prepare() and the click.
    s.t.row(1).ssData = hexPath;
    s.t.row(2).ssData = zpdPath;

    TfmNahravani* dlg = w.nahravaniDialog();
    dlg->prepare();
    dlg->buNahratClick();
    EXPECT_EQ(dlg->lastReport(), QStringLiteral("Nahrávání panelů ukončeno.\r\n-----------------------------------------------"
                                                "\r\nKZ 210 (3): Data...................OK"
                                                "\r\nKZ 100: Data...................OK"));
    ASSERT_FALSE(asker.texts.empty());
    EXPECT_EQ(QString::fromStdString(asker.texts.back()), dlg->lastReport());
    QThread::msleep(100);
    auto lock = line.lock();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), panel.flash.begin()));
    // The cast is needed because char may be signed: 0xBC would compare as -68 against 188.
    EXPECT_TRUE(std::equal(zpd.begin(), zpd.end(), line.localFlash.begin() + 0x30000,
                           [](char a, uint8_t b) { return uint8_t(a) == b; }));
    w.setBackend(nullptr);
}
