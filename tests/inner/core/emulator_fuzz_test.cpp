// Random panel code, escape values, window records and fonts through the renderer, the tick and the print
// rendering. Nothing is asserted beyond "no fault": run under AddressSanitizer (and _GLIBCXX_ASSERTIONS) to make
// every out-of-bounds access visible.
#include "inner/core/emulator.h"

#include "support/randompanelcode.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace kezo;
using namespace kezo::inner;

namespace {

// Holds no state of its own: the random values come from the base class, which the seed sets up,
// so one seed replays the same run. Adding, dropping or reordering a draw shifts the values drawn
// after it, and a seed noted from an earlier failure then no longer reproduces it.
class Fuzzer : public kezo::test::RandomPanelCode {
public:
    explicit Fuzzer(uint32_t seed) : RandomPanelCode(seed) {}

    // Panel code biased towards control bytes, escapes and font/spacing codes.
    std::string text()
    {
        // 0x1B opens an escape, 0xB0-0xBF carry a spacing, 0xC5 a row shift and 0xE0-0xEF a font
        // number in the low digit. 'A' and 'W' are the two codes for which fonts() supplies
        // ordinary glyphs.
        static const uint8_t interesting[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x1B, 0xB0, 0xBF, 0xC5, 0xE0, 0xEF, 'A', 'W'};
        static const uint8_t letters[] = {'a', 'b', 'i', 'l', 'p', 's', 't', 'z', 0x20, 0x2F, 0x35, 0x50, 0x5F};
        return RandomPanelCode::text(interesting, letters, 120, 3);
    }

    // Writes the window's state directly instead of through a Show call, so the renderer meets
    // combinations such as Left beyond Right, or SlideUp and SlideDown both set.
    void window(DisplayWindow& w)
    {
        w.Left = byte();
        w.Right = byte();
        w.Top = byte();
        w.Bottom = byte();
        // Signed fields also go below zero; FeedColumn can reach far past 134, the last column the
        // emulator tests look at.
        w.Position = num(-5, 200);
        w.Font = byte();
        w.Spacing = byte();
        w.Shift = byte();
        w.FeedColumn = num(-3, 300);
        w.FeedPhase = uint8_t(num(0, 3));
        w.FeedChar = byte();
        w.BlankColumns = byte();
        w.SlideUp = byte();
        w.SlideDown = byte();
        w.Running = uint8_t(num(0, 1));
        w.Demo = uint8_t(num(0, 4) == 0);
        w.InvertPending = uint8_t(num(0, 1));
        w.Background = byte();
        w.Foreground = byte();
        w.Text = text();
    }

    void geometry(WindowGeometry& g)
    {
        for (auto& v : g)
            v = byte();
    }

    void fonts(PanelDatabase& p)
    {
        // The width and height bytes are random here too, so a glyph may claim any size up to 255.
        // The same record can be hit twice.
        for (int i = 0; i < 200; ++i) {
            auto& rec = p.Fonts[size_t(num(0, 15))][byte()].record();
            for (auto& b : rec)
                b = byte();
        }
        // A few ordinary glyphs so that some text really draws.
        for (int f = 0; f < 16; ++f)
            for (uint8_t c : {uint8_t('A'), uint8_t('W')}) {
                auto& rec = p.Fonts[size_t(f)][c].record();
                // Fill first: bytes 0 and 1 are the width and height, and filling later would turn
                // both into 255.
                rec.fill(0xFF);
                rec[0] = c == 'A' ? 3 : 9;
                rec[1] = uint8_t(num(0, 1) ? 8 : 16);
            }
    }

};

} // namespace

// Each seed gets a fresh database and emulator and runs 12 rounds of 40 ticks, 28,800 ticks over
// the 60 seeds.
TEST(EmulatorFuzz, RandomPanelCodeAndWindowsNeverFault)
{
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        Fuzzer fz(seed);
        auto db = std::make_unique<PanelDatabase>();
        PanelDatabase& p = *db;
        Emulator emu(p);
        fz.fonts(p);
        p.PanelType = uint8_t(fz.num(0, 3));
        p.FwVersion = uint8_t(fz.num(0, 7));
        p.PanelLength = fz.byte();
        p.PanelHeight = fz.byte();
        p.DefaultFont = fz.byte();
        p.DefaultSpacing = fz.byte();
        p.Interval = fz.byte();
        p.TariffDigits = fz.byte();
        fz.geometry(p.LineWindow);
        fz.geometry(p.DestWindow);
        fz.geometry(p.StopWindow);
        fz.geometry(p.MimWindow);
        for (int i = 1; i <= 6; ++i)
            p.setSupplementaryText(i, fz.text());
        for (auto& t : p.IbisTexts)
            t = fz.text();
        // Cycles count from 0, but sides and steps from 1.
        for (int c = 0; c < kCycleCount; ++c)
            for (int side = 1; side <= 2; ++side)
                for (int step = 1; step <= kCycleSteps; ++step) {
                    CycleHalf& h = p.cycleHalf(c, side, step);
                    h.Width = fz.byte();
                    h.SupplementaryText = fz.byte();
                    h.InfoCode = uint8_t(fz.num(0, 16));
                    h.StartEffect = uint8_t(fz.num(0, 5));
                    h.Duration = uint8_t(fz.num(0, 3));
                }
        ClockInputs in;
        in.useClock = fz.num(0, 1);
        in.clockText = fz.text().substr(0, 9);
        in.zoneBox = std::to_string(fz.num(0, 999999));
        in.timeBox = std::to_string(fz.num(0, 99999));

        // Nothing is reset between rounds, so text still running or sliding meets the next round's
        // mode, cycle and geometry.
        for (int round = 0; round < 12; ++round) {
            p.PreviewMode = uint8_t(fz.num(0, 4));
            // The lower ends lie outside the valid cycles and steps.
            p.CurrentCycle = fz.num(-2, 11);
            p.CurrentStep = fz.num(-1, 35);
            p.StepEntered = uint8_t(fz.num(0, 1));
            p.StepHold = uint8_t(fz.num(0, 1));
            p.CycleHalfSelector = uint8_t(fz.num(0, 1) ? 0 : fz.num(5, 8));
            switch (fz.num(0, 5)) {
            case 0: emu.ShowLine(fz.text(), fz.num(-1, 3)); break;
            case 1: emu.ShowDestination(fz.text(), fz.num(-1, 3), fz.num(-1, 50)); break;
            case 2: emu.ShowStop(fz.text(), fz.num(-1, 3), fz.num(-1, 50)); break;
            case 3: emu.ShowMim(fz.text(), fz.num(-1, 3), fz.num(-1, 50)); break;
            case 4: emu.ShowZoneTime(-1); break;
            default: fz.window(p.Windows[size_t(fz.num(1, 7))]); break;
            }
            if (fz.num(0, 3) == 0)
                fz.window(p.Windows[size_t(fz.num(1, 7))]);
            emu.ApplyGeometry(fz.num(0, 5000));
            for (int t = 0; t < 40; ++t) {
                emu.Timer1Timer(in);
                if (fz.num(0, 10) == 0)
                    emu.RenderWindow(fz.num(1, 7));
            }

            PrintBuffer buf;
            bool continued = fz.num(0, 1), running = false;
            int end = 0;
            emu.RenderStopForPrint(fz.text(), fz.num(-1, 3), buf, continued, running, end);
            // The flags and end column pass from call to call while PrintWindows[2] keeps the rest
            // of the text. The guard turns printing that never finishes into a failed expectation
            // instead of a hang.
            for (int guard = 0; continued && guard < 50; ++guard)
                emu.RenderItemForPrint(p.PrintWindows[2], buf, continued, running, end);
            EXPECT_FALSE(continued) << "seed " << seed; // printing always comes to an end
            DisplayWindow hostile;
            fz.window(hostile);
            continued = fz.num(0, 1);
            emu.RenderItemForPrint(hostile, buf, continued, running, end);
            (void)emu.AutoFormat(fz.text(), fz.num(-10, 300));
        }
    }
}
