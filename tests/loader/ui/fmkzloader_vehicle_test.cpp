// KZLoader's window on the offscreen platform with COM1 mapped to a simulated vehicle on a pseudo-terminal.
#include "loader/core/loaderlink.h"
#include "loader/ui/fmkzloader.h"
#include "loader/ui/fmnahravani.h"
#include "support/scriptedasker.h"

// The simulated devices live with the link's tests; this program compiles them in as well.
#include "loader/core/simdevice.cpp"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kzloader;
namespace sim = kezo::loader::sim;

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
    EXPECT_TRUE(asker.texts.empty()) << asker.texts.front();
    w.setBackend(nullptr);
}
