// dKEZO's data set file and named-list import at the size of a full KZ100 data set.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/zpdio.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace kezo::dkezo;

namespace {

constexpr int kStops = 9999, kDestinations = 9999, kLines = 999;

void fill(TDataMod& dm)
{
    QSqlDatabase db = dm.database();
    db.transaction();
    auto add = [](Table& t, int n, const QString& memo) {
        t.append();
        t.setValue("Cislo", n);
        t.setValue("Jmeno", QStringLiteral("NAME%1").arg(n));
        t.setValue("Povel", memo);
        t.post();
    };
    for (Table* t : {&dm.TableZast, &dm.TableCile, &dm.TableLinky})
        t->disableControls();
    dm.maxCil = 9999;
    dm.TableCile.setFieldMax("Cislo", 9999);
    for (int i = 1; i <= kStops; ++i)
        add(dm.TableZast, i, QStringLiteral("zI%1").arg(i));
    for (int i = 1; i <= kDestinations; ++i)
        add(dm.TableCile, i, QStringLiteral("zA%1").arg(i));
    for (int i = 1; i <= kLines; ++i)
        add(dm.TableLinky, i, QStringLiteral("c1\r\nc2\r\nc3\r\nc4\r\nc5"));
    for (Table* t : {&dm.TableZast, &dm.TableCile, &dm.TableLinky})
        t->enableControls();
    db.commit();
}

struct Fixture {
    QTemporaryDir dir;
    TDataMod dm;
    QString file;
    Fixture()
    {
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.newDatabase();
        fill(dm);
        file = dir.filePath("big.zpd");
        dm.fileName = file;
        dm.fileType = 3;
        dm.runOperation(selAll, [&](int s) { generateDatabaseFile(dm, s); });
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void perRecord(benchmark::State& state, int records)
{
    state.counters["per_record"] =
        benchmark::Counter(double(records) * double(state.iterations()), benchmark::Counter::kIsRate |
                                                                          benchmark::Counter::kInvert);
}

void BM_GenerateZpd(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        f.dm.fileName = f.file;
        f.dm.fileType = 3;
        f.dm.runOperation(selAll, [&](int s) { generateDatabaseFile(f.dm, s); });
    }
    perRecord(state, kStops + kDestinations + kLines);
}

void BM_ReadZpd(benchmark::State& state)
{
    Fixture& f = fixture();
    QTemporaryDir dir;
    TDataMod dm;
    dm.setWorkDir(dir.filePath("#DB#"));
    for (auto _ : state) {
        state.PauseTiming();
        dm.newDatabase();
        dm.maxCil = 9999;
        dm.TableCile.setFieldMax("Cislo", 9999);
        state.ResumeTiming();
        dm.fileName = f.file;
        dm.runOperation(selAll, [&](int s) { readDatabaseFile(dm, s); });
    }
    perRecord(state, kStops + kDestinations + kLines);
}

void BM_ImportStopsText(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("stops.zs");
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        for (int i = 1; i <= kStops; ++i)
            out.write(QStringLiteral("%1\tSTOP%1\r\n").arg(i).toLatin1());
    }
    TDataMod dm;
    dm.setWorkDir(dir.filePath("#DB#"));
    for (auto _ : state) {
        state.PauseTiming();
        dm.newDatabase();
        state.ResumeTiming();
        dm.fileName = path;
        dm.runOperation(selStops, [&](int s) { dm.importTextFiles(s); });
    }
    perRecord(state, kStops);
}

} // namespace

BENCHMARK(BM_GenerateZpd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadZpd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportStopsText)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset(); // while the application object still exists
    return 0;
}
