// gKEZO0's imports at their largest: a 9,999-line exchange file of destinations laid out by autoformat, and a ZPD
// of 9,999 destination names. Time per record should not grow with the list.
#include "outer/core/equivalents.h"
#include "outer/core/outerfiles.h"
#include "outer/core/panelimage.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace kezo;
using namespace kezo::outer;

namespace {

// Lets the imports run without a user: both kinds of question get the answer that carries on.
class Silent : public Asker {
public:
    Reply ask(std::string_view, Buttons, Severity) override { return Reply::Yes; }
    OverwriteReply askOverwrite(std::string_view) override { return OverwriteReply::Overwrite; }
};

// Builds the source of the export, numbered from 1, and with a count of 0 the empty target of the
// import. Both thus have the same four-digit setting.
std::unique_ptr<PanelDatabase> destinations(int count)
{
    auto db = std::make_unique<PanelDatabase>();
    db->Config.set(OuterCommand::zC, true); // four-digit destinations
    for (int i = 1; i <= count; ++i)
        db->CILE.insert(itemKey(i), "Cil " + std::to_string(i) + " Nadrazi\r");
    return db;
}

void run(benchmark::State& state, bool zpd)
{
    const int count = int(state.range(0));
    const auto source = destinations(count);
    std::string cl;
    std::string names;
    if (zpd)
        names = equivalentsZpd(*source, false).bytes;
    else
        cl = exportItems(*source, ItemKind::Destinations, FilterExchange).bytes;
    Silent asker;
    ProgressHost host;
    for (auto _ : state) {
        // Each pass imports into a new, empty database, made while the clock stands. With a reused
        // one the count check below could pass on records left from the pass before.
        state.PauseTiming();
        auto db = destinations(0);
        StandardOuterImportEditors editors(*db, imageProfile(), asker, host);
        OuterItemImport import(*db, ItemKind::Destinations, editors, asker, host);
        state.ResumeTiming();
        const bool ok =
            zpd ? import.readDataSetBytes(names, false, false) : import.readTextBytes(cl, "big.cl", false);
        // A good return value alone is not enough: the count also shows records that were dropped
        // or merged.
        if (!ok || db->CILE.count() != count)
            state.SkipWithError("not read whole");
    }
    // Gives records per second, which can be compared between the two sizes: 3 passes of 9,999
    // count as 29,997 items.
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_ExchangeFileImport(benchmark::State& state) { run(state, false); }
void BM_DataSetNamesImport(benchmark::State& state) { run(state, true); }

} // namespace

BENCHMARK(BM_ExchangeFileImport)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataSetNamesImport)->Arg(1000)->Arg(9999)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
