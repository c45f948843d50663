// The device search against simulated vehicles on a pseudo-terminal.
#include "loader/core/scan.h"
#include "loader/core/scanlinkadapter.h"
#include "rig.h"
#include "support/scriptedasker.h"

#include <gtest/gtest.h>

using namespace kzloader;
namespace sim = kezo::loader::sim;
namespace kl = kezo::loader;

namespace {

// The link stack over a simulated line, working on the loader state's own device tables.
struct SimVehicle {
    sim::Line line;
    LoaderState s;
    kl::QtSerialLink port;
    kl::test::RecordingPrompts prompts;
    kl::test::RecordingProgress progress;
    kl::test::FakeSleeper sleeper;
    // com and link take references to the members above them, so those are declared first. The
    // comma expression creates the application object before com is built.
    kl::ComLink com{(kl::test::ensureCoreApp(), port), prompts};
    kl::DeviceLink link{com, s.t, prompts, progress, sleeper};
    kl::DeviceScanLink scan{link};
    ScanView view;
    kezo::test::ScriptedAsker asker;

    SimVehicle()
    {
        const QString path = QString::fromStdString(line.path());
        com.setPathResolver([path](int) { return path; });
        com.setTimeoutScale(0.2);
        // FakeSleeper waits ms * scale + 1, so a pause of 100 ms takes about 6 ms here.
        sleeper.scale = 0.05;
    }
    sim::Panel& panel(int address, const char* header, uint8_t typeByte, int speed = 19200)
    {
        // The speed is the line speed at which the panel hears service frames; the kind passed on
        // is the same for both speeds.
        sim::Panel& p = line.addPanel(address, KindPanel19200, speed);
        p.setHeader(header, typeByte);
        return p;
    }
    void search()
    {
        Scanner scanner(s, scan, view, asker);
        scanner.SearchDevices();
    }
    std::string rows() const
    {
        std::string out;
        for (int r = 1; r <= RowCount; ++r) {
            const auto& p = s.t.row(r);
            // A row shows up if it has an address or a model; "KZ 210@2+ " is a switched-on KZ 210
            // at address 2.
            if (p.Adresa != NoAddress || !p.Typ.isEmpty())
                out += p.Typ.toStdString() + "@" + std::to_string(p.Adresa) + (p.Zapnuto ? "+ " : "- ");
        }
        return out;
    }
    // Texts of the telegrams the loader sent on the plain bus.
    std::vector<std::string> telegrams()
    {
        std::vector<std::string> out;
        // Only units sent at bus speed count. The last two bytes, carriage return and check byte,
        // are cut off, so a telegram with no text comes out as "".
        for (const auto& u : line.log())
            if (u.fromLoader && u.line.baud <= 1200 && u.bytes.size() >= 2)
                out.emplace_back(u.bytes.begin(), u.bytes.end() - 2);
        return out;
    }
};

} // namespace

TEST(ScanSim, PlainBusWithPanelsAtTwoAddresses)
{
    SimVehicle v;
    v.panel(2, "PANEL 3.00", 0x56);
    v.panel(9, "PANEL 1.00", 172);
    v.search();
    EXPECT_TRUE(v.s.PortActive);
    EXPECT_EQ(v.rows(), "KZ 210@2+ KZ 220@9+ ");
    EXPECT_EQ(v.s.t.device(2).Druh, KindPanel19200);
    EXPECT_EQ(v.s.t.device(9).Druh, KindFlash9600);
    // The simulated panel's version answer has no HW part, and the table then holds the whole
    // answer.
    EXPECT_EQ(v.s.t.device(2).Odpoved, QStringLiteral("aV2PANEL"));
    EXPECT_TRUE(v.asker.texts.empty());
    EXPECT_TRUE(v.prompts.shown.empty());

    std::vector<std::string> want;
    // Addresses are single characters counted up from '0', so 10 to 15 appear as ':' to '?'.
    for (int a = 0; a < 16; ++a)
        want.push_back(std::string("a") + char('0' + a));
    // After the sixteen address calls, each panel found gets an empty telegram, the switch to
    // service mode and the version query. Both panels are then selected once more before the
    // announcer query.
    for (const char* t : {"", "\x1BS2", "aV2", "", "\x1BS9", "aV9", "a2", "a9", "hS"})
        want.push_back(t);
    EXPECT_EQ(v.telegrams(), want);
}

TEST(ScanSim, Kz100WithAPanelBehindIt)
{
    SimVehicle v;
    v.line.setLocal(sim::LocalModel::Kz100);
    v.panel(4, "PANEL 3.00", 0x56);
    v.search();
    EXPECT_EQ(v.s.LinkState, 1);
    EXPECT_EQ(v.rows(), "KZ 210@4+ KZ 100@16+ ");
    EXPECT_EQ(v.s.shapes[2], ShapeColour::Green);
}

TEST(ScanSim, Kz200AsLocalDevice)
{
    SimVehicle v;
    v.line.setLocal(sim::LocalModel::Kz200);
    v.search();
    EXPECT_EQ(v.s.LinkState, 2);
    EXPECT_EQ(v.rows(), "KZ 200@16+ ");
    EXPECT_EQ(v.s.t.device(16).Druh, KindAnnouncer);
    // setLocal stores "Hlasic KZ 200 V2.1" at 0x9FD0. A read of twelve bytes there ends after
    // "Hlasic KZ 20", so the V2.1 plays no part.
    EXPECT_EQ(v.s.t.device(16).Verze, QStringLiteral("1"));
}
