// dKEZO's table cursor under bulk writes: cursor moves between writes, and the command read's
// locate-edit-post on every record of a full stops table.
#include "dbmanager/core/datamod.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kezo::dkezo;

namespace {

constexpr int kRecords = 9999;

// Adds one stop in the order the cursor needs: append opens the new record, the values go into it,
// post stores it.
void addStop(Table& t, int n)
{
    t.append();
    t.setValue("Cislo", n);
    t.setValue("Jmeno", QStringLiteral("NAME%1").arg(n));
    t.post();
}

// Only the appends, posts and moves are timed; creating the database, opening the transaction and
// the commit fall into the paused stretches.
void BM_InsertAndMove(benchmark::State& state)
{
    QTemporaryDir dir;
    TDataMod dm;
    dm.setWorkDir(dir.filePath("#DB#"));
    for (auto _ : state) {
        state.PauseTiming();
        dm.newDatabase();
        Table& t = dm.TableZast;
        t.disableControls();
        dm.database().transaction();
        state.ResumeTiming();
        for (int i = 1; i <= kRecords; ++i) {
            addStop(t, i);
            // The move comes straight after the post, so the cursor must cope with a row written a
            // moment ago, 9999 times in one transaction.
            t.next();
        }
        state.PauseTiming();
        dm.database().commit();
        t.enableControls();
        state.ResumeTiming();
    }
}

// The table is filled once before the timed loop. Unlike the insert benchmark, the transaction and
// its commit are part of the measured time here.
void BM_LocateEditPost(benchmark::State& state)
{
    QTemporaryDir dir;
    TDataMod dm;
    dm.setWorkDir(dir.filePath("#DB#"));
    dm.newDatabase();
    Table& t = dm.TableZast;
    t.disableControls();
    dm.database().transaction();
    for (int i = 1; i <= kRecords; ++i)
        addStop(t, i);
    dm.database().commit();
    for (auto _ : state) {
        dm.database().transaction();
        // The order of the two tests matters: edit is tried only when locate found the stop, and a
        // miss passes on without a write.
        for (int i = 1; i <= kRecords; ++i)
            if (t.locate("Cislo", i) && t.edit()) {
                t.setValue("Povel", QStringLiteral("zI%1").arg(i));
                t.post();
            }
        dm.database().commit();
    }
    t.enableControls();
}

BENCHMARK(BM_InsertAndMove)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LocateEditPost)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
