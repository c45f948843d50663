// A KEZ panel image near 128 KB (16 fonts of 28-row glyphs, thousands of line, destination and stop records,
// stops reaching into the second bank) saved and opened through the files the panel window uses.
#include "simulator/core/panelimage.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

// Fills a panel database through its own setters. The caller owns the result and must still check
// that it fits an image, as nothing is measured here.
std::unique_ptr<kezo::kez::PanelDatabase> bigPanel()
{
    using namespace kezo;
    auto db = std::make_unique<kez::PanelDatabase>(0, 5, 28, 224);
    db->Config.set(OuterCommand::l, true);
    db->Config.set(OuterCommand::zC, true);
    db->Config.set(OuterCommand::zD, true);
    for (int f = 0; f < kFontCount; ++f)
        for (int c = 48; c < 98; ++c) {
            Glyph g;
            g.reset(12, 28);
            // The mask clears the lower half of every fourth byte, since 28 rows need only 3 * 8 +
            // 4 bits of a column's four bytes.
            for (int i = 0; i < g.columnBytes(); ++i)
                g.record()[size_t(2 + i)] = uint8_t((f * 31 + c * 7 + i) & ((i % 4) == 3 ? 0xF0 : 0xFF));
            db->Fonts.setGlyph(f, c, g);
        }
    // The last hex escape ends only because L is no hex digit; a word starting with A to F in its
    // place would be drawn into the escape.
    const std::string text = "\xE3\xB1\xC0Linka a cil\r";
    for (int n = 0; n < 600; ++n)
        db->LINKY.insert(itemKey(n), text);
    for (int n = 0; n < 400; ++n)
        db->CILE.insert(itemKey(n), text);
    for (int n = 0; n < 3000; ++n)
        db->ZASTAVKY.insert(itemKey(n), text);
    return db;
}

class NoAsker : public kezo::Asker {
public:
    kezo::Reply ask(std::string_view, kezo::Buttons, kezo::Severity) override { return kezo::Reply::Yes; }
    kezo::OverwriteReply askOverwrite(std::string_view) override { return kezo::OverwriteReply::Overwrite; }
};

void BM_SaveKezImage(benchmark::State& state)
{
    auto db = bigPanel();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("big.hex")).toStdString();
    NoAsker asker;
    // An untimed first save proves that the image fits. It also leaves the file in place, so every
    // timed save replaces an existing one.
    if (!kezo::kez::savePanelImage(*db, path, asker)) {
        state.SkipWithError("the image does not fit");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(kezo::kez::savePanelImage(*db, path, asker));
    state.counters["hex_bytes"] = double(QFileInfo(QString::fromStdString(path)).size());
}
BENCHMARK(BM_SaveKezImage)->Unit(benchmark::kMillisecond);

void BM_OpenKezImage(benchmark::State& state)
{
    auto db = bigPanel();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("big.hex")).toStdString();
    NoAsker asker;
    kezo::ProgressHost host;
    auto target = std::make_unique<kezo::kez::PanelDatabase>(0, 5, 28, 224);
    // The save must come first, since the open reads its file, and a failed save skips the open.
    // Both are judged by their return values.
    if (!kezo::kez::savePanelImage(*db, path, asker) || !kezo::kez::openPanelDatabase(*target, path, host, asker)) {
        state.SkipWithError("the image does not round-trip");
        return;
    }
    // The target was already filled by the open above, so each timed open, the first included,
    // meets a database that has contents.
    for (auto _ : state)
        benchmark::DoNotOptimize(kezo::kez::openPanelDatabase(*target, path, host, asker));
}
BENCHMARK(BM_OpenKezImage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
