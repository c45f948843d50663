// The emulator's 30 ms tick on a full 8 x 135 panel, and AutoFormat of a 135-column text.
#include "inner/core/emulator.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kezo::inner;

namespace {

// Every printable code gets a 5 x 7 glyph with a varying pattern.
void fillFonts(PanelDatabase& p)
{
    for (int f = 0; f < 4; ++f)
        for (int c = 32; c < 128; ++c) {
            auto& rec = p.Fonts[size_t(f)][uint8_t(c)].record();
            rec.fill(0);
            rec[0] = uint8_t(3 + f);
            rec[1] = 7;
            for (int j = 0; j < rec[0]; ++j)
                rec[size_t(2 + j)] = uint8_t((c * 37 + j * 11) & 0xFE);
        }
}

std::string longText(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char('A' + i % 26);
    return s;
}

struct Panel {
    Panel()
    {
        fillFonts(p);
        p.PanelType = 2;
        p.DefaultFont = 2;
        p.DefaultSpacing = 1;
        emu.ShowLine("123\r", -1);
        emu.ShowDestination("\x1bt\x11" + longText(40) + "\r", -1, 40);
        emu.ShowStop("\x1bt\x11" + longText(40) + "\r", -1, 40);
        p.setSupplementaryText(1, "\x1bt\x11" + longText(30));
        for (int side = 1; side <= 2; ++side) {
            CycleHalf& h = p.cycleHalf(0, side, 1);
            h.Width = side == 1 ? 60 : 75;
            h.SupplementaryText = 1;
            h.InfoCode = side == 1 ? 0 : 3;
            h.StartEffect = 4;
        }
        p.CurrentCycle = 0;
        p.CurrentStep = 1;
        p.StepEntered = 1;
    }
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    PanelDatabase& p = *db;
    Emulator emu{p};
    ClockInputs in;
};

} // namespace

// Cycle mode with both halves running, plus the running destination: three running windows per tick.
static void BM_TickThreeRunningWindows(benchmark::State& state)
{
    Panel panel;
    panel.p.PreviewMode = 3;
    for (auto _ : state) {
        panel.emu.Timer1Timer(panel.in);
        panel.emu.RenderWindow(WinDestination);
        panel.emu.CommitWindow(WinDestination);
        benchmark::DoNotOptimize(panel.p.ShownPixels[3][70]);
    }
}
BENCHMARK(BM_TickThreeRunningWindows);

// Line and destination mode: a static line and a running destination.
static void BM_TickLineAndRunningDestination(benchmark::State& state)
{
    Panel panel;
    panel.p.PreviewMode = 0;
    for (auto _ : state) {
        panel.emu.Timer1Timer(panel.in);
        benchmark::DoNotOptimize(panel.p.ShownPixels[3][70]);
    }
}
BENCHMARK(BM_TickLineAndRunningDestination);

// The worst single window: a demonstrated running text feeds every column in one rendering.
static void BM_TickDemonstratedRunningStop(benchmark::State& state)
{
    Panel panel;
    panel.p.PreviewMode = 2;
    panel.p.Windows[WinStop].Demo = 1;
    panel.emu.ShowStop("\x1bt\x11" + longText(40) + "\r", -1, 1000);
    for (auto _ : state) {
        panel.p.Windows[WinStop].Done = 0;
        panel.p.Windows[WinStop].Position = 1;
        panel.emu.Timer1Timer(panel.in);
        benchmark::DoNotOptimize(panel.p.ShownPixels[3][70]);
    }
}
BENCHMARK(BM_TickDemonstratedRunningStop);

static void BM_AutoFormat135Columns(benchmark::State& state)
{
    Panel panel;
    const std::string text = longText(34); // about 135 columns in font 2 with spacing 1
    for (auto _ : state)
        benchmark::DoNotOptimize(panel.emu.AutoFormat(text, 135));
}
BENCHMARK(BM_AutoFormat135Columns);

BENCHMARK_MAIN();
