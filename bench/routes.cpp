// dKEZO's routes at city scale (3,000 routes of 30 stops; 1,000 beside it for the growth): writing the SMERY section, reading it back into the
// tables (Read: the routes emptied first) and importing the same routes from a line-form text file, each against
// inserting the same rows through plain SQLite (one prepared statement in one transaction, same schema and
// settings), timed in the same iteration. "ratio" is dKEZO's time over the baseline's (target: under 5),
// "us_per_row" the time per trace row.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/routesio.h"
#include "dbmanager/core/schema.h"
#include "dbmanager/core/zpdio.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kezo;
using namespace kezo::dkezo;

namespace {

// The route count is the benchmark's argument: 3,000, and 1,000 to show the time per row stays flat.
constexpr int kStopsPerRoute = 30, kStops = 2000, kDestinations = 100;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One trace row, used for both sides. route is the key IdeSmeru (r + 1), not the number within the
// line that routeOf() gives.
struct Row {
    int route, porZ, stop;
    std::string tarif, vzd;
};

int lineOf(int r)
{
    return 1 + r / 30;
}

int routeOf(int r)
{
    return 1 + r % 30;
}

std::vector<Row> rows(int routes)
{
    std::vector<Row> out;
    out.reserve(size_t(routes) * kStopsPerRoute);
    // The stop number wraps at kStops: r 285 with k 5 gives 2000 % 2000 + 1 = 1. The 30 stops of a
    // route are consecutive before the wrap, so none repeats within it. The tariff text changes at
    // every eighth stop: k 7 gives "1", k 8 gives "2", k 30 gives "4".
    for (int r = 0; r < routes; ++r)
        for (int k = 1; k <= kStopsPerRoute; ++k)
            out.push_back({r + 1, k, (r * 7 + k) % kStops + 1, std::to_string(1 + k / 8), std::to_string(100 + k)});
    return out;
}

// ---- plain SQLite ----

class PlainDb {
public:
    explicit PlainDb(const std::string& path)
    {
        // A file left at this path would already hold the tables that are created below.
        std::remove(path.c_str());
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open");
        // With the journal in memory and no syncing, the baseline measures SQLite's own work
        // rather than waits for the disk.
        run("PRAGMA journal_mode = MEMORY");
        run("PRAGMA synchronous = OFF");
        // CZECH is not a collation built into SQLite and this connection registers none, so the
        // statements are changed to the built-in NOCASE. The loop takes each statement by value
        // because replace() edits it in place.
        for (const TableId id : {TableId::Smery, TableId::Trasy})
            for (QString sql : tableDef(id).createStatements())
                run(sql.replace(QLatin1String("COLLATE CZECH"), QLatin1String("COLLATE NOCASE")).toStdString());
    }
    ~PlainDb() { sqlite3_close(m_db); }
    void run(const std::string& sql)
    {
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // The caller owns the statement and must finalize it before the database is closed. The -1
    // lets SQLite read the text up to its terminating zero.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return st;
    }
    // The routes and their trace rows, each table through one prepared INSERT, in one transaction.
    void insertAll(int routes, const std::vector<Row>& trace)
    {
        // The same keys are inserted on every call, so the rows of the call before have to go
        // first. These deletes are part of the baseline's time.
        run("DELETE FROM trasy");
        run("DELETE FROM smery");
        // Without this, SQLite would commit after each INSERT, and the baseline would measure
        // commits instead of inserts.
        run("BEGIN");
        sqlite3_stmt* sm = prepare("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil, N) VALUES (?, ?, ?, ?, ?, ?)");
        for (int r = 0; r < routes; ++r) {
            sqlite3_bind_int(sm, 1, r + 1);
            sqlite3_bind_int(sm, 2, lineOf(r));
            sqlite3_bind_int(sm, 3, routeOf(r));
            sqlite3_bind_text(sm, 4, "CENTRUM", -1, SQLITE_STATIC);
            sqlite3_bind_int(sm, 5, 1 + r % kDestinations);
            sqlite3_bind_int(sm, 6, kStopsPerRoute);
            step(sm);
        }
        sqlite3_finalize(sm);
        sqlite3_stmt* tr = prepare("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Z, O, Tarif, IdePovelu, Vzd, "
                                   "Tarif2, X, Y) VALUES (?, ?, ?, 0, 0, 0, ?, 0, ?, NULL, NULL, NULL)");
        for (const Row& row : trace) {
            sqlite3_bind_int(tr, 1, row.route);
            sqlite3_bind_int(tr, 2, row.porZ);
            sqlite3_bind_int(tr, 3, row.stop);
            // SQLITE_STATIC makes SQLite use the text where it lies, without a copy. The trace
            // rows must therefore stay alive and unchanged until the statement has run.
            sqlite3_bind_text(tr, 4, row.tarif.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(tr, 5, row.vzd.c_str(), -1, SQLITE_STATIC);
            step(tr);
        }
        sqlite3_finalize(tr);
        run("COMMIT");
    }

private:
    // An INSERT returns no rows, so SQLITE_DONE is the one good result. The reset allows the next
    // run; it keeps the old bindings, which is harmless because the callers bind all the
    // parameters again for each row.
    void step(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        sqlite3_reset(st);
    }
    sqlite3* m_db = nullptr;
};

// ---- dKEZO ----

struct Fixture {
    // Must stay declared before trace, whose initializer calls rows(routes): members are
    // initialized in the order of declaration.
    int routes;
    // Declared before dm and plain, so it is destroyed after them and the directory is removed
    // once both have let go of their files.
    QTemporaryDir dir;
    TDataMod dm;
    std::vector<Row> trace = rows(routes);
    QString zpd, textFile;
    std::unique_ptr<PlainDb> plain;

    // The order counts: stops and destinations first, then the routes that refer to them by key,
    // and last the two files, which are written from the filled tables.
    explicit Fixture(int routeCount) : routes(routeCount)
    {
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.newDatabase();
        QSqlQuery q(dm.database());
        dm.database().transaction();
        q.prepare("INSERT INTO zastavky (Ide, Cislo, Jmeno) VALUES (?, ?, ?)");
        for (int i = 1; i <= kStops; ++i) {
            q.addBindValue(i);
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("STOP%1").arg(i));
            q.exec();
        }
        q.prepare("INSERT INTO cile (Ide, Cislo, Jmeno) VALUES (?, ?, ?)");
        for (int i = 1; i <= kDestinations; ++i) {
            q.addBindValue(i);
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("DEST%1").arg(i));
            q.exec();
        }
        dm.database().commit();
        plain = std::make_unique<PlainDb>(dir.filePath("plain.db").toStdString());
        fillRoutes();

        // The section as a ZPD of its own, and the line-form file.
        ByteWriter section;
        // The section is written to a buffer of its own by the same call that BM_WriteSection
        // times, then copied whole into the data set.
        writeRoutesSection(dm, section);
        DataSetBuilder b = DataSetBuilder::zpd("", "");
        b.writeSection(Section::Routes, [&](ByteWriter& w) { w.bytes(section.data()); });
        const std::vector<uint8_t> file = b.finish();
        zpd = dir.filePath("routes.zpd");
        QFile out(zpd);
        out.open(QIODevice::WriteOnly);
        out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
        out.close();
        textFile = dir.filePath("routes.sm");
        // exportRoutes() gets no path of its own; the target is handed over through dm.fileName.
        dm.fileName = textFile;
        dm.runOperation(0, [&](int) { exportRoutes(dm); });
    }

    // The routes straight into the tables (the setup, not measured).
    void fillRoutes()
    {
        QSqlQuery q(dm.database());
        dm.database().transaction();
        q.exec("DELETE FROM trasy");
        q.exec("DELETE FROM smery");
        q.prepare("INSERT INTO smery (IdeSmeru, Linka, Smer, CH, Idecil) VALUES (?, ?, ?, 'CENTRUM', ?)");
        for (int r = 0; r < routes; ++r) {
            q.addBindValue(r + 1);
            q.addBindValue(lineOf(r));
            q.addBindValue(routeOf(r));
            q.addBindValue(1 + r % kDestinations);
            q.exec();
        }
        q.prepare("INSERT INTO trasy (IdeSmeru, PorZ, Idezast, Atr, Z, O, Tarif, IdePovelu, Vzd) "
                  "VALUES (?, ?, ?, 0, 0, 0, ?, 0, ?)");
        for (const Row& row : trace) {
            q.addBindValue(row.route);
            q.addBindValue(row.porZ);
            q.addBindValue(row.stop);
            q.addBindValue(QString::fromStdString(row.tarif));
            q.addBindValue(QString::fromStdString(row.vzd));
            q.exec();
        }
        dm.database().commit();
        // The rows went in through plain queries, past the Table objects, so the open ones are
        // refreshed to show them.
        for (Table* t : dm.allTables())
            if (t->isOpen())
                t->refresh();
        // The keys 1 to routes were given out by hand above, so the counter is moved past them: to
        // 3001 after 3,000 routes.
        dm.nextRouteKey = routes + 1;
    }

    // The trace rows were made with the fixture, so the time covers the deletes and inserts but
    // not the building of the texts.
    double baseline()
    {
        const auto start = Clock::now();
        plain->insertAll(routes, trace);
        return secondsSince(start);
    }
};

std::map<int, std::unique_ptr<Fixture>> g_fixtures;

// The first call for a size finds a null pointer in the new map slot and builds the fixture; later
// benchmarks of that size share it. If the constructor throws, the slot stays null and the next
// call tries again.
Fixture& fixture(int routes)
{
    std::unique_ptr<Fixture>& f = g_fixtures[routes];
    if (!f)
        f = std::make_unique<Fixture>(routes);
    return *f;
}

// Times `work` and the baseline in every iteration.
template <typename Work>
void measure(benchmark::State& state, Work work)
{
    // Fetched before the loop, so building the fixture is not timed.
    Fixture& f = fixture(int(state.range(0)));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work(f);
        const double t = secondsSince(start);
        ours += t;
        theirs += f.baseline();
        // The library is given dKEZO's time alone; the baseline runs in the same pass but shows up
        // just in the ratio.
        state.SetIterationTime(t);
    }
    // ours is the sum over the passes: 2.7 s in 3 passes over 90,000 rows make 10 us per row. The
    // ratio below divides two sums over the same passes, so it needs no such correction.
    state.counters["us_per_row"] = 1e6 * ours / double(state.iterations()) / double(f.trace.size());
    state.counters["ratio"] = ours / theirs;
}

void BM_WriteSection(benchmark::State& state)
{
    measure(state, [](Fixture& f) {
        ByteWriter w;
        writeRoutesSection(f.dm, w);
        benchmark::DoNotOptimize(w.data().data());
    });
}

void BM_ReadSection(benchmark::State& state)
{
    measure(state, [](Fixture& f) {
        f.dm.fileName = f.zpd;
        // The operation's callback returns nothing, so the result comes out through this captured
        // flag.
        bool ok = false;
        f.dm.runOperation(selRoutes, [&](int s) { ok = readDatabaseFileReplacing(f.dm, s); });
        if (!ok)
            throw std::runtime_error("read failed");
    });
}

void BM_ImportLineForm(benchmark::State& state)
{
    measure(state, [](Fixture& f) {
        // The tables still hold the same routes from the setup or the pass before. This call is
        // part of the measured time.
        emptyRoutesBeforeNextImport(f.dm);
        f.dm.fileName = f.textFile;
        f.dm.runOperation(selRoutes, [&](int s) { f.dm.importTextFiles(s); });
    });
}

} // namespace

// UseManualTime makes the library take the times from SetIterationTime; without it the baseline's
// work would be counted too.
BENCHMARK(BM_WriteSection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Arg(1000)->Arg(3000);
BENCHMARK(BM_ReadSection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Arg(1000)->Arg(3000);
BENCHMARK(BM_ImportLineForm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Arg(1000)->Arg(3000);

int main(int argc, char** argv)
{
    // Created before the benchmarks run, because the fixtures use Qt's SQL classes, which need an
    // application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The fixtures hold open databases. Left to the destruction of globals, they would go after
    // app, which ends with main.
    g_fixtures.clear();
    return 0;
}
