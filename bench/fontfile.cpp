// A full font set (16 fonts, codes 32-255, glyphs of 56 columns and 28 rows) written and read in both layouts,
// through the files the font editor uses.
#include "common/core/asker.h"
#include "common/core/fontfile.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

kezo::FontSet fullSet()
{
    kezo::FontSet s;
    for (int f = 0; f < kezo::kFontCount; ++f)
        for (int c = 32; c <= 255; ++c) {
            kezo::Glyph g;
            g.reset(56, 28);
            // A column of 28 rows takes four bytes, 3 * 8 + 4 bits, so every fourth byte keeps
            // only its upper half. Font 0, code 32, byte 3: 224 + 3 = 0xE3, stored as 0xE0. The
            // column bytes begin at offset 2 of the record.
            for (int i = 0; i < g.columnBytes(); ++i)
                g.record()[size_t(2 + i)] = uint8_t((f * 31 + c * 7 + i) & ((i % 4) == 3 ? 0xF0 : 0xFF));
            s[size_t(f)][size_t(c)] = g;
        }
    return s;
}

// Agrees to everything, so a save over the file of the previous iteration goes on without a user.
class NoAsker : public kezo::Asker {
public:
    kezo::Reply ask(std::string_view, kezo::Buttons, kezo::Severity) override { return kezo::Reply::Yes; }
    kezo::OverwriteReply askOverwrite(std::string_view) override { return kezo::OverwriteReply::Overwrite; }
};

void BM_WriteFontFile(benchmark::State& state)
{
    const kezo::FontSet s = fullSet();
    const kezo::CodeMap keys{};
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("full.fnt")).toStdString();
    NoAsker asker;
    // Argument 0 measures the per-font layout, 1 the per-glyph one.
    const auto layout = state.range(0) ? kezo::FontLayout::PerGlyph : kezo::FontLayout::PerFont;
    for (auto _ : state)
        benchmark::DoNotOptimize(kezo::saveFontFile(path, s, keys, layout, asker, {}));
}
BENCHMARK(BM_WriteFontFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReadFontFile(benchmark::State& state)
{
    const kezo::FontSet s = fullSet();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("full.fnt")).toStdString();
    NoAsker asker;
    const auto layout = state.range(0) ? kezo::FontLayout::PerGlyph : kezo::FontLayout::PerFont;
    // The file is written once, before the timed loop. The loop then reads it into the same set
    // and code map each time, so allocating those is not measured.
    kezo::saveFontFile(path, s, {}, layout, asker, {});
    kezo::FontSet out;
    kezo::CodeMap keys{};
    for (auto _ : state)
        benchmark::DoNotOptimize(kezo::readFontFile(path, out, {.keys = &keys}).glyphs);
}
BENCHMARK(BM_ReadFontFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
