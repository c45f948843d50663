/*
 * Times a round trip through Intel HEX text: a patterned image is written from address 0, ended
 * and parsed back, with the throughput counted in image bytes, not in characters of text.
 */
#include "common/core/intelhex.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_WriteParseImage(benchmark::State& state)
{
    std::vector<uint8_t> data(size_t(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    for (auto _ : state) {
        kezo::ihex::Writer w;
        w.write(0, data);
        w.end();
        auto r = kezo::ihex::parse(w.text());
        benchmark::DoNotOptimize(r.records.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WriteParseImage)->Arg(4096)->Arg(0x1FFFF);

BENCHMARK_MAIN();
