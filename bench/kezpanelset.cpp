// A KEZ panel set of sixteen 28 x 224 panels of display type 4, each field paging a multi-page text every tick
// with a small font: one 100 ms tick of all sixteen (paging and polling the value boxes) and the painting of their
// sixteen dot grids offscreen. Both must stay far below the tick.
#include "common/ui/dotgrid.h"
#include "simulator/core/simulation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <array>
#include <memory>
#include <vector>

namespace {

using namespace kezo;
using namespace kezo::kez;

constexpr int kPanels = 16;
constexpr int kHeight = 28;
constexpr int kLength = 224;
constexpr int kCell = 3; // the panel window's cell size

std::unique_ptr<PanelDatabase> typeFourPanel(int address)
{
    auto db = std::make_unique<PanelDatabase>(address, 5, kHeight, kLength);
    TOuterPanelConfig& c = db->Config;
    c.PanelHeight = kHeight;
    c.PanelLength = kLength;
    c.DisplayType = DisplayLineDestinationStop;
    c.LineWindow = {0, 27, 0, 39};
    c.DestWindow = {14, 27, 40, 223};
    c.StopWindow = {0, 13, 40, 223};
    c.LinePreset = c.DestPreset = c.StopPreset = TFieldPreset{0, 1, 0, 1};
    c.set(OuterCommand::l, true);
    c.set(OuterCommand::z, true);
    c.set(OuterCommand::zD, true);
    // 5 x 7 glyphs with a varied dot pattern for the digits and capitals
    for (int code = 48; code < 91; ++code) {
        Glyph g;
        g.reset(5, 7);
        for (int col = 0; col < 5; ++col)
            for (int row = 0; row < 7; ++row)
                g.setDot(col, row, ((code + col * 3 + row) % 3) != 0);
        db->Fonts.setGlyph(0, code, g);
    }
    const std::string pages = "A\nLINKA 12\nSMER CENTRUM\nPRES NADRAZI\nKONECNA STANICE\v\r"; // VT: the pages cycle
    for (int n = 1; n <= 4; ++n) {
        db->LINKY.insert(itemKey(n), pages);
        db->CILE.insert(itemKey(n), pages);
        db->ZASTAVKY.insert(itemKey(n), pages);
    }
    return db;
}

struct PanelSet {
    std::vector<std::unique_ptr<PanelDatabase>> dbs;
    std::vector<std::unique_ptr<PanelSimulation>> sims;
    IbisValues boxes;

    PanelSet()
    {
        for (int p = 0; p < kPanels; ++p) {
            dbs.push_back(typeFourPanel(p + 1));
            sims.push_back(std::make_unique<PanelSimulation>(*dbs.back()));
            sims.back()->ApplyDisplayType();
        }
        setValues(1);
        poll();
    }
    void setValues(int v)
    {
        boxes.upDown(BoxL, v);
        boxes.upDown(BoxZ, v);
        boxes.upDown(BoxZD, v);
    }
    void poll()
    {
        for (auto& s : sims)
            s->Timer2Timer(boxes);
    }
};

// One tick of the set; with range(0) = 1 every tick also brings new values (look-ups and restarted fields).
void BM_PanelSetTick(benchmark::State& state)
{
    PanelSet set;
    const bool newValues = state.range(0) != 0;
    int value = 1;
    int64_t paints = 0;
    for (auto _ : state) {
        if (newValues) {
            value = value % 4 + 1;
            set.setValues(value);
        }
        for (auto& s : set.sims) {
            s->Timer2Timer(set.boxes);
            if (s->Timer1Timer([&](const DotBuffer&) { ++paints; }))
                benchmark::DoNotOptimize(s->ScreenDots);
        }
    }
    state.counters["paints_per_tick"] = double(paints) / double(state.iterations());
}
BENCHMARK(BM_PanelSetTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The sixteen dot grids of the panel windows snapshotted and painted into offscreen images.
void BM_PanelSetPaint(benchmark::State& state)
{
    PanelSet set;
    for (int k = 0; k < 3; ++k)
        for (auto& s : set.sims)
            s->Timer1Timer();
    const DotGrid::Colours colours{Qt::black, QColor(255, 160, 0), Qt::gray};
    std::vector<std::unique_ptr<DotGrid>> grids;
    for (auto& s : set.sims) {
        PanelSimulation* sim = s.get();
        auto grid = std::make_unique<DotGrid>(colours, kTickMs, [sim](int c, int r) {
            return sim->ScreenDots.dot(kDotRows - kHeight + r, c) ? DotGrid::Lit : DotGrid::Dark;
        });
        grid->setCells(kCell, kLength, kHeight);
        grids.push_back(std::move(grid));
    }
    QImage image(grids.front()->size(), QImage::Format_ARGB32_Premultiplied);
    int64_t lit = 0;
    for (auto& s : set.sims)
        for (int c = 0; c < kLength; ++c)
            for (int r = 0; r < kHeight; ++r)
                lit += s->ScreenDots.dot(kDotRows - kHeight + r, c) ? 1 : 0;
    for (auto _ : state) {
        for (auto& g : grids) {
            g->takeSnapshot();
            g->render(&image);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["lit_dots"] = double(lit);
}
BENCHMARK(BM_PanelSetPaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
