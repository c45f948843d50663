// gKEZO0's 100 ms preview tick on a 29 x 256 panel with 28-row glyphs: a field in the editor view re-rendered
// every tick, and all three fields rendering a page every tick.
#include "outer/core/preview.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;

namespace {

// Codes A-Z of font 0: 9 columns of 28 rows with a varying pattern.
void fillFont(FontSet& fonts)
{
    for (int c = 'A'; c <= 'Z'; ++c) {
        Glyph g;
        g.reset(9, 28);
        auto& rec = g.record();
        for (int j = 2; j < 2 + 9 * 4; ++j)
            rec[size_t(j)] = uint8_t((c * 37 + j * 11) & 0xFF);
        fonts.setGlyph(0, c, g);
    }
}

// One line of 26 glyphs: 26 x 9 + 25 spacing = 259 columns, cut at 256.
std::string line()
{
    std::string s;
    for (char c = 'A'; c <= 'Z'; ++c)
        s += c;
    return s;
}

struct Panel {
    explicit Panel(bool editorView)
    {
        fillFont(db->Fonts);
        TOuterPanelConfig& c = db->Config;
        c.DisplayType = DisplayLineDestinationStop;
        c.FwVersion = Fw318;
        c.PanelHeight = 29;
        c.PanelLength = 256;
        c.LineWindow = {0, 28, 0, 255};
        c.DestWindow = {0, 28, 0, 255};
        c.StopWindow = {0, 28, 0, 255};
        // interval 0: every tick renders the next page
        c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 0};
        const std::string text = line() + "\n" + line() + "\f" + line() + "\v";
        preview.ShowLine(text, -1);
        preview.ShowDestination(text, -1);
        preview.ShowStop(text, -1);
        if (editorView) // no CR: the editor's text is drawn again at every tick
            preview.DestState.EditorView = true;
    }
    std::unique_ptr<PanelDatabase> db = std::make_unique<PanelDatabase>();
    Preview preview{*db};
};

void BM_TickEditorView(benchmark::State& state)
{
    Panel p(true);
    for (auto _ : state) {
        const TickResult r = p.preview.Timer1Timer(DisplayLineDestinationStop, Fw318);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TickEditorView)->Unit(benchmark::kMicrosecond);

void BM_TickThreeFieldsPaging(benchmark::State& state)
{
    Panel p(false);
    for (auto _ : state) {
        const TickResult r = p.preview.Timer1Timer(DisplayLineDestinationStop, Fw318);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TickThreeFieldsPaging)->Unit(benchmark::kMicrosecond);

void BM_PrintOnePage(benchmark::State& state)
{
    Panel p(false);
    DotPlane buffer;
    const std::string text = line() + "\n" + line() + "\f" + line() + "\r";
    for (auto _ : state) {
        p.preview.RenderDestinationForPrint(text, -1, buffer);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_PrintOnePage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
