// The search of the routes and duties windows on a city's time table (200,000 time rows): for each kind, the time
// to the first hit (query, count and positioning of the tables) and per "Find next", against the time SQLite needs
// to count the same rows through the same indexes. The first hit should stay under three counts.
#include "dbmanager/core/search.h"
#include "dutiescity.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <memory>

using namespace kezo::dkezo;

namespace {

std::unique_ptr<bench::City> g_city;

TDataMod& city()
{
    if (!g_city)
        g_city = std::make_unique<bench::City>(200000);
    return g_city->dm;
}

struct Kind {
    int kind;
    SearchEntries entries;
};
// Stop 5 lies on every route at PorZ 4 or 5: kind 203 finds one time row in 20 (10,000 hits).
const Kind kKinds[] = {
    {101, {"7", "", "", ""}}, {102, {"", "1", "", ""}},   {103, {"", "", "5", ""}},
    {201, {"500", "", "", ""}}, {202, {"", "7", "", "1"}}, {203, {"", "", "5", ""}},
};

// The kind's rows counted through its own joins and indexes, without fetching or ordering them.
int countRows(TDataMod& dm, const SearchQuery& q)
{
    QString sql = q.sql;
    sql = "SELECT COUNT(*)" + sql.mid(sql.indexOf(" FROM "));
    if (const auto order = sql.indexOf(" ORDER BY "); order >= 0)
        sql.truncate(order);
    QSqlQuery count(dm.database());
    count.setForwardOnly(true);
    count.prepare(sql);
    for (const QVariant& p : q.params)
        count.addBindValue(p);
    count.exec();
    return count.next() ? count.value(0).toInt() : -1;
}

void BM_Count(benchmark::State& state)
{
    TDataMod& dm = city();
    const Kind& k = kKinds[state.range(0)];
    const SearchQuery q = *searchQuery(dm, k.kind, k.entries);
    int rows = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rows = countRows(dm, q));
    state.SetLabel(std::to_string(k.kind) + ": " + std::to_string(rows) + " rows");
}

void BM_FirstHit(benchmark::State& state)
{
    TDataMod& dm = city();
    const Kind& k = kKinds[state.range(0)];
    SearchRun run;
    for (auto _ : state)
        benchmark::DoNotOptimize(run.start(dm, k.kind, k.entries));
    state.SetLabel(std::to_string(k.kind) + ": " + run.counter().toStdString());
}

void BM_FindNext(benchmark::State& state)
{
    TDataMod& dm = city();
    const Kind& k = kKinds[state.range(0)];
    SearchRun run;
    run.start(dm, k.kind, k.entries);
    for (auto _ : state) {
        if (!run.hasNext()) {
            state.PauseTiming();
            run.start(dm, k.kind, k.entries);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(run.next(dm));
    }
    state.SetLabel(std::to_string(k.kind) + ": " + std::to_string(run.hits().size()) + " hits");
}

} // namespace

BENCHMARK(BM_Count)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstHit)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNext)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_city.reset(); // while the application object still exists
    return 0;
}
