// gKEZO0's panel image near its 384 KB limit (full fonts, lines and destinations as large as the first bank
// allows, stops filling the rest): written and read back, as Intel HEX and as binary.
#include "outer/core/panelimage.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;

namespace {

// Says yes to both kinds of question so that the benchmarks run unattended. The overwrite answer
// matters because write() saves to one path in all its passes, so the file is already there from
// the second pass on.
class Silent : public Asker {
public:
    Reply ask(std::string_view, Buttons, Severity) override { return Reply::Yes; }
    OverwriteReply askOverwrite(std::string_view) override { return OverwriteReply::Overwrite; }
};

// Called before the timed loops, so its cost stays out of the results. The counting starts at
// itemKey(0), so the 9,999 stops end at itemKey(9998).
std::unique_ptr<PanelDatabase> largeDatabase()
{
    auto db = std::make_unique<PanelDatabase>();
    db->Config.FwVersion = Fw318;
    for (int f = 0; f < kFontCount; ++f)
        for (int code = 32; code <= 255; ++code) {
            if (!isGlyphCode(code))
                continue;
            Glyph g;
            g.reset(6, 8);
            // Six columns of 8 rows take one byte each, bytes 2 to 7 of the record. The cast keeps
            // the low 8 bits: code 40 with j 2 in font 0 gives 282, stored as 26.
            for (size_t j = 2; j < 8; ++j)
                g.record()[j] = uint8_t(code * 7 + j + f);
            db->Fonts.setGlyph(f, code, g);
        }
    for (int i = 0; i < 1000; ++i)
        db->LINKY.insert(itemKey(i), "Linka " + std::to_string(i) + "\r");
    for (int i = 0; i < 1000; ++i)
        db->CILE.insert(itemKey(i), "Cil " + std::to_string(i) + " nadrazi\r");
    for (int i = 0; i < 9999; ++i)
        db->ZASTAVKY.insert(itemKey(i), "Zastavka cislo " + std::to_string(i) + " u nadr\r");
    return db;
}

void write(benchmark::State& state, ImageContainer container)
{
    const auto db = largeDatabase();
    QTemporaryDir dir;
    const std::string path = dir.filePath("big").toStdString();
    Silent asker;
    // Laid out once, ahead of the timing, to show how full the image is: an end of 393216 bytes is
    // reported as 384.
    state.counters["image KB"] = double(layoutOuterImage(*db, imageProfile(), writeOptions(*db)).end) / 1024;
    for (auto _ : state)
        if (!WritePanelImage(*db, path, container, asker))
            state.SkipWithError("not written");
}

void read(benchmark::State& state, ImageContainer container)
{
    const auto db = largeDatabase();
    QTemporaryDir dir;
    const std::string path = dir.filePath("big").toStdString();
    Silent asker;
    ProgressHost host;
    // The file is written once, untimed. An error set here, before the loop, makes the loop run no
    // pass at all.
    if (!WritePanelImage(*db, path, container, asker))
        state.SkipWithError("not written");
    // One database and one set of editors serve all passes, so from the second pass on the read
    // starts from what the pass before left in them.
    auto back = std::make_unique<PanelDatabase>();
    StandardOuterImportEditors editors(*back, imageProfile(), asker, host);
    for (auto _ : state) {
        if (!openPanelDatabase(*back, path, container == ImageContainer::Binary, editors, host, asker))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(back->ZASTAVKY.count());
    }
}

void BM_WriteIntelHex(benchmark::State& state) { write(state, ImageContainer::IntelHex); }
void BM_WriteBinary(benchmark::State& state) { write(state, ImageContainer::Binary); }
void BM_ReadIntelHex(benchmark::State& state) { read(state, ImageContainer::IntelHex); }
void BM_ReadBinary(benchmark::State& state) { read(state, ImageContainer::Binary); }

} // namespace

BENCHMARK(BM_WriteIntelHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntelHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
