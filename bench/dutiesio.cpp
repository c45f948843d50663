// A city's data set: 10,000 stops, 3,000 routes of 30 stops and 10,000 / 30,000 / 100,000 rides in duties of 50 to
// 99 rides (300,000 to 3 million time rows). Generation (route check, time-table check, every section, the file)
// and reading the file back, against a baseline of one ordered read of the same rows plus writing a file of the
// generated size. The time per ride must stay flat from 10,000 to 100,000 rides.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/duties.h"
#include "dbmanager/core/timetablecheck.h"
#include "dbmanager/core/zpdio.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

using namespace kezo::dkezo;

namespace {

constexpr int kStops = 10000, kRoutes = 3000, kStopsPerRoute = 30, kVariants = 3;

// One generated city of the given ride count. The member order matters: dir outlives dm, which
// keeps its database in that directory.
struct City {
    QTemporaryDir dir;
    TDataMod dm;
    int rides = 0;
    QString file;
    qint64 fileSize = 0;

    explicit City(int rideCount) : rides(rideCount)
    {
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.newDatabase();
        // The fixed seed gives the same city on every run. Routes and running times are drawn
        // before the ride count comes into play, so all sizes share them; a new draw placed
        // earlier would change everything after it.
        std::mt19937 rng(20);
        QSqlDatabase db = dm.database();
        db.transaction();
        QSqlQuery q(db);
        q.prepare("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (?, ?, ?)");
        for (int c = 1; c <= 100; ++c) {
            q.addBindValue(c);
            q.addBindValue(c);
            q.addBindValue(QStringLiteral("Cil %1").arg(c));
            q.exec();
        }
        q.prepare("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (?, ?, ?)");
        for (int s = 1; s <= kStops; ++s) {
            q.addBindValue(s);
            // Keys start at 1 but stop numbers at 0, so 10,000 stops take the numbers 0 to 9999.
            q.addBindValue(s - 1);
            q.addBindValue(QStringLiteral("Zastavka %1").arg(s));
            q.exec();
        }
        // Each route runs three patterns of running times (peak, day, evening).
        std::vector<std::array<std::array<int, kStopsPerRoute>, kVariants>> patterns(kRoutes + 1);
        QSqlQuery r(db), t(db);
        r.prepare("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (?, ?, ?, 'X', ?, ?)");
        t.prepare("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Z, O, IdePovelu) VALUES (?, ?, ?, 0, 0, 0, 0)");
        for (int k = 1; k <= kRoutes; ++k) {
            r.addBindValue(k);
            r.addBindValue((k - 1) / 10 + 1);
            r.addBindValue((k - 1) % 10 + 1);
            r.addBindValue(1 + k % 100);
            r.addBindValue(kStopsPerRoute);
            r.exec();
            for (int p = 1; p <= kStopsPerRoute; ++p) {
                t.addBindValue(k);
                t.addBindValue(p);
                // Each stop is drawn independently, so a route may visit the same stop twice.
                t.addBindValue(1 + int(rng() % kStops));
                t.exec();
            }
            // One to four minutes for each step, indexed by the route key itself; entry 0 of the
            // vector stays empty because the keys start at 1.
            for (auto& v : patterns[size_t(k)])
                for (int& o : v)
                    o = 1 + int(rng() % 4);
        }
        QSqlQuery d(db), j(db), c(db);
        d.prepare("INSERT INTO sluzby (IdeSluzby, Sluzba) VALUES (?, ?)");
        j.prepare("INSERT INTO jizdy (IdeSluzby, PorJ, IdeSmeru, IdeJizdy, Kurz) VALUES (?, ?, ?, ?, ?)");
        c.prepare("INSERT INTO casy (IdeJizdy, PorZ, Cas) VALUES (?, ?, ?)");
        int ride = 0, duty = 0;
        while (ride < rides) {
            ++duty;
            d.addBindValue(duty);
            d.addBindValue(duty * 10);
            d.exec();
            // The last duty takes what is left and may be shorter than 50 rides, so the loop ends
            // exactly at the wanted ride count.
            const int inDuty = std::min(rides - ride, 50 + int(rng() % 50));
            int time = 240 + int(rng() % 120);
            for (int i = 1; i <= inDuty; ++i) {
                ++ride;
                const int route = 1 + int(rng() % kRoutes);
                j.addBindValue(duty);
                j.addBindValue(i);
                j.addBindValue(route);
                j.addBindValue(ride);
                j.addBindValue(int(rng() % 100));
                j.exec();
                const auto& pattern = patterns[size_t(route)][size_t(rng() % kVariants)];
                // Brings only the start of the ride back into 0 to 1439. Within a ride the minutes
                // run on, so one that starts at 1430 can hand on values above 1440.
                time = time % 1440;
                for (int p = 1; p <= kStopsPerRoute; ++p) {
                    c.addBindValue(ride);
                    c.addBindValue(p);
                    c.addBindValue(QString::fromStdString(minutesToTimeText(time)));
                    c.exec();
                    // The step is added after the last stop too, so with the 5 to 14 minutes below
                    // the next ride starts 6 to 18 minutes after the last time of this one.
                    time += pattern[size_t(p - 1)];
                }
                time += 5 + int(rng() % 10);
            }
        }
        db.commit();
        // The rows above went in by plain SQL, past the data module, so its counters are set here
        // to the first unused keys.
        dm.nextDutyKey = duty + 1;
        dm.nextRideKey = ride + 1;
        dm.nextRouteKey = kRoutes + 1;
        dm.nextStopKey = kStops + 1;
        dm.openAllTables();
        file = dir.filePath("city.zpd");
    }

    // Writes the whole data set to file and notes its size, which the baseline and the plain write
    // need. A lone carriage return is the result of success; any other text ends the run with an
    // exception.
    void generate()
    {
        dm.fileName = file;
        dm.fileType = 3;
        generateDatabaseFile(dm, selAll);
        if (dm.generateResult != "\r")
            throw std::runtime_error("generation failed");
        fileSize = QFile(file).size();
    }
};

// Built once per size and dropped before the application ends (the databases need it).
std::map<int, std::unique_ptr<City>> cities;

City& city(int rides)
{
    // The index operator puts an empty pointer in the map for a new size, which is the sign to
    // build. The benchmarks call this before their loops, so building and the first generation are
    // not timed.
    auto& c = cities[rides];
    if (!c) {
        c = std::make_unique<City>(rides);
        c->generate();
    }
    return *c;
}

void perRide(benchmark::State& state, int rides)
{
    // The rate is millions of rides per second, and inverting it gives microseconds per ride.
    // 10,000 rides in 2 s: 0.01 / 2 = 0.005, inverted 200.
    state.counters["us_per_ride"] =
        benchmark::Counter(double(rides) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Generate(benchmark::State& state)
{
    City& c = city(int(state.range(0)));
    for (auto _ : state)
        c.generate();
    perRide(state, c.rides);
    state.counters["file_bytes"] = double(c.fileSize);
}

void BM_TimeTableCheck(benchmark::State& state)
{
    City& c = city(int(state.range(0)));
    for (auto _ : state) {
        // Set in each iteration rather than once, so every check begins with the same setting
        // whatever the one before it left.
        dutyFlags(c.dm).askIncompleteTimes = false;
        checkTimeTable(c.dm, -1);
    }
    perRide(state, c.rides);
    state.counters["ride_table_bytes"] = double(c.dm.rideTableStream.size());
}

// Reads into a second data module with its own directory, so the source city stays as it is for
// the other benchmarks. The row count is taken after the timing; 10,000 rides of 30 stops should
// show 300,000.
void BM_ReadBack(benchmark::State& state)
{
    City& c = city(int(state.range(0)));
    QTemporaryDir dir;
    TDataMod other;
    other.setWorkDir(dir.filePath("#DB#"));
    for (auto _ : state)
        if (!openDataSetFile(other, c.file))
            state.SkipWithError("read failed");
    QSqlQuery q(other.database());
    q.exec("SELECT COUNT(*) FROM casy");
    q.next();
    state.counters["time_rows"] = q.value(0).toDouble();
    perRide(state, c.rides);
}

// Writes size bytes in 64 KB blocks, the last one cut to fit: 100,000 bytes go out as 65,536 and
// 34,464. QSaveFile writes to a temporary file, and the target name appears only with the commit.
void writeBytes(const QString& name, qint64 size)
{
    QSaveFile f(name);
    f.open(QIODevice::WriteOnly);
    const QByteArray block(64 * 1024, 'x');
    for (qint64 done = 0; done < size; done += block.size())
        f.write(block.constData(), std::min<qint64>(block.size(), size - done));
    f.commit();
}

// One ordered read of the rows the generation walks, then a file of the generated size.
void BM_Baseline(benchmark::State& state)
{
    City& c = city(int(state.range(0)));
    for (auto _ : state) {
        QSqlQuery q(c.dm.database());
        // Set before exec: the rows are walked once, so Qt need not cache those already passed,
        // which would add memory and time to the baseline.
        q.setForwardOnly(true);
        q.exec("SELECT s.Sluzba, j.PorJ, j.IdeJizdy, c.PorZ, c.Cas FROM sluzby s "
               "LEFT JOIN jizdy j ON j.IdeSluzby = s.IdeSluzby LEFT JOIN casy c ON c.IdeJizdy = j.IdeJizdy "
               "ORDER BY s.Sluzba, j.PorJ, c.PorZ");
        long sum = 0;
        while (q.next())
            sum += q.value(0).toInt() + q.value(1).toInt() + q.value(2).toInt() + q.value(3).toInt() +
                   q.value(4).toString().size();
        // Using every column in the sum and keeping the sum alive makes sure the values are really
        // fetched and converted.
        benchmark::DoNotOptimize(sum);
        writeBytes(c.dir.filePath("baseline.bin"), c.fileSize);
    }
    perRide(state, c.rides);
}

// The file part of the baseline alone; the difference between the two is the cost of the ordered
// read.
void BM_WriteBytesOnly(benchmark::State& state)
{
    City& c = city(int(state.range(0)));
    for (auto _ : state)
        writeBytes(c.dir.filePath("bytes.bin"), c.fileSize);
}

// Benchmarks run in the order they are registered, so this one builds the three cities and the
// later ones reuse them. All three stay in memory until main clears the map.
BENCHMARK(BM_Baseline)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteBytesOnly)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TimeTableCheck)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Generate)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadBack)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    cities.clear();
    return 0;
}
