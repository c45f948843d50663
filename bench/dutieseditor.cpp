// The duties editor's steps on a city's time table (200,000 time rows): every step the user takes must cost the
// same whatever the size of the tables (moving between duties and rides, typing a time, inserting a ride and
// taking it back, a stop inserted into a route that hundreds of rides use).
#include "dutiescity.h"
#include "dbmanager/core/duties.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

using namespace kezo::dkezo;

namespace {

using bench::City;
using bench::kRidesPerDuty;
using bench::kStopsPerRoute;

std::unique_ptr<City> g_city;

City& city(int rows)
{
    if (!g_city || g_city->duties != rows / (kRidesPerDuty * kStopsPerRoute))
        g_city = std::make_unique<City>(rows);
    return *g_city;
}

// Next duty, then every ride of it: the grids reread their rows each time.
void BM_WalkDutiesAndRides(benchmark::State& state)
{
    TDataMod& dm = city(int(state.range(0))).dm;
    for (auto _ : state) {
        dm.TableSluzby.next();
        if (dm.TableSluzby.eof())
            dm.TableSluzby.first();
        for (dm.TableJizdy.first(); !dm.TableJizdy.eof(); dm.TableJizdy.next())
            benchmark::DoNotOptimize(dm.TableCasy.recordCount());
        dropDutySnapshot(dm);
    }
}

// A time typed and stored (the Cancel copy of the duty is taken on the way), then the duty posted.
void BM_TypeATime(benchmark::State& state)
{
    TDataMod& dm = city(int(state.range(0))).dm;
    int m = 0;
    for (auto _ : state) {
        dm.TableCasy.first();
        setTimeText(dm, QString::fromStdString(minutesToTimeText(++m % 1440)));
        dm.TableCasy.post();
        dm.TableSluzby.post();
    }
}

// A ride inserted before ride 5 with a route, then Cancel: the duty as it was.
void BM_InsertRideAndCancel(benchmark::State& state)
{
    TDataMod& dm = city(int(state.range(0))).dm;
    for (auto _ : state) {
        dropDutySnapshot(dm);
        dm.TableJizdy.locate("PorJ", 5);
        insertRide(dm, false);
        setRideRoute(dm, 3);
        restoreDutySnapshot(dm);
        dm.TableSluzby.cancel();
    }
}

// The routes editor's "insert stop" cascade on a route that duties/kRoutes rides use.
void BM_InsertStopIntoUsedRoute(benchmark::State& state)
{
    TDataMod& dm = city(int(state.range(0))).dm;
    int porZ = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(insertRouteTimeRow(dm, 7, porZ++ % kStopsPerRoute + 1));
}

} // namespace

BENCHMARK(BM_WalkDutiesAndRides)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeATime)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRideAndCancel)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertStopIntoUsedRoute)->Arg(20000)->Arg(200000)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_city.reset(); // while the application object still exists
    return 0;
}
