// dKEZO's data set file and named-list import at the size of a full KZ100 data set.
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/zpdio.h"
#include "dbmanager/core/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kezo::dkezo;

namespace {

// Together 20,997 records, the number by which BM_GenerateZpd and BM_ReadZpd divide their time.
constexpr int kStops = 9999, kDestinations = 9999, kLines = 999;

void fill(TDataMod& dm)
{
    QSqlDatabase db = dm.database();
    // One transaction spans all three tables, so the records are not committed one by one.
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
    // The limit is raised in both places before the destinations are added, since their numbers
    // run up to 9999.
    dm.maxCil = 9999;
    dm.TableCile.setFieldMax("Cislo", 9999);
    for (int i = 1; i <= kStops; ++i)
        add(dm.TableZast, i, QStringLiteral("zI%1").arg(i));
    for (int i = 1; i <= kDestinations; ++i)
        add(dm.TableCile, i, QStringLiteral("zA%1").arg(i));
    // Each line gets a command text of five rows, so the memo field is also exercised with line
    // breaks inside.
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
    // The steps build on each other: a work directory, a new database in it, the records, and then
    // the data set file that BM_ReadZpd reads. The target goes to the operation through
    // dm.fileName and dm.fileType.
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

// Built on first use and then shared, so the slow filling happens once, and not at all if a filter
// picks just BM_ImportStopsText.
Fixture& fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// kIsRate divides the record count by the time and kInvert turns the result over, which leaves
// seconds per record: 41,994 records in 4.1994 s show as 0.0001 s, printed with a unit prefix.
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
        // Writes over the fixture's own file in each pass. The tables do not change here, so
        // BM_ReadZpd still finds the same records in it.
        f.dm.fileName = f.file;
        f.dm.fileType = 3;
        f.dm.runOperation(selAll, [&](int s) { generateDatabaseFile(f.dm, s); });
    }
    perRecord(state, kStops + kDestinations + kLines);
}

void BM_ReadZpd(benchmark::State& state)
{
    // Needed here just for its file; the reading goes into a separate database below.
    Fixture& f = fixture();
    QTemporaryDir dir;
    TDataMod dm;
    dm.setWorkDir(dir.filePath("#DB#"));
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass starts from an empty database, made off the clock. The limits are set again
        // after it, in the same order as in the fixture, so that destinations up to 9999 fit.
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
        // The inner block closes the file, and so flushes it, before the first import opens it.
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        for (int i = 1; i <= kStops; ++i)
            out.write(QStringLiteral("%1\tSTOP%1\r\n").arg(i).toLatin1());
    }
    TDataMod dm;
    dm.setWorkDir(dir.filePath("#DB#"));
    for (auto _ : state) {
        state.PauseTiming();
        // Off the clock, and needed in each pass so that the import does not meet the stops of the
        // pass before.
        dm.newDatabase();
        state.ResumeTiming();
        dm.fileName = path;
        dm.runOperation(selStops, [&](int s) { dm.importTextFiles(s); });
    }
    perRecord(state, kStops);
}

} // namespace

BENCHMARK(BM_GenerateZpd)->Unit(benchmark::kMillisecond);
// The number of passes is fixed at two, so the library does not call the function again with
// growing counts to find one.
BENCHMARK(BM_ReadZpd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportStopsText)->Unit(benchmark::kMillisecond)->Iterations(2);

// The bulk paths of dKEZO against the store's own speed, in the same run: a number-name text import, a data
// set generation and its read-back, each of N stops, beside the same rows through plain SQLite (one prepared
// statement in one transaction, same schema and settings) plus fread/fwrite of the same bytes.
//
// Each benchmark times both sides in every iteration; "ratio" is dKEZO's time over the baseline's (target: under
// 5), "us_per_stop" shows whether the time grows linearly with N.
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string stopName(int n)
{
    return "ZASTAVKA" + std::to_string(n);
}

// Padded to four digits, so each command has six characters up to stop 9999: stop 7 gives zI0007.
// The records thus differ in length by their names alone.
std::string stopCommand(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "zI%04d", n);
    return buf;
}

// ---- plain SQLite and raw file I/O ----

class PlainDb {
public:
    explicit PlainDb(const std::string& path)
    {
        // The benchmarks open the same path again in later passes; removing the file lets the
        // tables be created anew.
        std::remove(path.c_str());
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open");
        // Neither the journal nor syncing touches the disk, so the ratio compares the work done
        // and not the drive.
        run("PRAGMA journal_mode = MEMORY");
        run("PRAGMA synchronous = OFF");
        // The same table and indexes; the name index with SQLite's own NOCASE (cheaper than the Czech order).
        for (QString sql : tableDef(TableId::Zast).createStatements())
            run(sql.replace(QLatin1String("COLLATE CZECH"), QLatin1String("COLLATE NOCASE")).toStdString());
    }
    ~PlainDb() { sqlite3_close(m_db); }
    void run(const std::string& sql)
    {
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    // The statement belongs to the caller, who must finalize it before the database closes.
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        return st;
    }
    // One prepared INSERT in one transaction.
    void insertAll(const std::vector<std::pair<int, std::pair<std::string, std::string>>>& rows)
    {
        run("BEGIN");
        sqlite3_stmt* st = prepare("INSERT INTO zastavky (Ide, Cislo, Jmeno, Povel) VALUES (?, ?, ?, ?)");
        // Keys follow the order of the rows and start at 1 on each call; each PlainDb here gets
        // one call on an empty table.
        int key = 1;
        for (const auto& [number, texts] : rows) {
            sqlite3_bind_int(st, 1, key++);
            sqlite3_bind_int(st, 2, number);
            // The length is passed, so SQLite need not search for a terminating zero, and
            // SQLITE_TRANSIENT makes it take its own copy at once.
            sqlite3_bind_text(st, 3, texts.first.data(), int(texts.first.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, texts.second.data(), int(texts.second.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(m_db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        run("COMMIT");
    }

private:
    sqlite3* m_db = nullptr;
};

// Opened in binary mode so that CR LF and the bytes of a data set arrive unchanged. An empty file
// gives an empty string; one that cannot be opened throws.
std::string readWhole(const std::string& path)
{
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw std::runtime_error("fopen " + path);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fclose(f);
    return out;
}

// Mode wb empties an existing file first, so repeated passes do not add up.
void writeWhole(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("fopen " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

using Rows = std::vector<std::pair<int, std::pair<std::string, std::string>>>;

// The .zs file: number TAB name CR LF.
Rows parseZs(const std::string& text)
{
    Rows rows;
    size_t p = 0;
    while (p < text.size()) {
        // In "7", tab, "ZASTAVKA7", CR, LF the tab is at 1 and the CR at 11, so the name is the 9
        // characters from 2 and the next line starts at 13. A last line without CR LF runs to the
        // end of the text, and p then passes the end and stops the loop.
        size_t e = text.find("\r\n", p);
        if (e == std::string::npos)
            e = text.size();
        const size_t tab = text.find('\t', p);
        // The file has no commands, so the second text stays empty.
        rows.push_back({std::stoi(text.substr(p, tab - p)), {text.substr(tab + 1, e - tab - 1), {}}});
        p = e + 2;
    }
    return rows;
}

// The stops section's records: number, length, 0x80 name CR, commands CR; end word 0xFFFF.
Rows parseSection(const std::string& f, size_t pos)
{
    Rows rows;
    for (;;) {
        // The low byte comes first: 0F 27 is 9999. The casts to uint8_t keep bytes from 0x80 up
        // from turning negative where char is signed.
        const int number = uint8_t(f[pos]) | uint8_t(f[pos + 1]) << 8;
        if (number == 0xFFFF)
            break;
        // The length covers the body alone, not the four bytes of number and length before it.
        const size_t length = uint8_t(f[pos + 2]) | uint8_t(f[pos + 3]) << 8;
        const std::string body = f.substr(pos + 4, length);
        const size_t cr = body.find('\r');
        // For stop 7 the body has 18 bytes: 0x80, nine of name, CR at 10, six of command and the
        // closing CR. That gives substr(1, 9) and substr(11, 6), and pos moves on by 22.
        rows.push_back({number, {body.substr(1, cr - 1), body.substr(cr + 1, body.size() - cr - 2)}});
        pos += 4 + length;
    }
    return rows;
}

// ---- dKEZO ----

struct Side {
    // Stays ahead of dm, so that the directory is removed after the database in it has been
    // destroyed.
    QTemporaryDir dir;
    TDataMod dm;
    Side()
    {
        dm.setWorkDir(dir.filePath("#DB#"));
        dm.newDatabase();
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
};

// Writes the form that parseZs() expects; the two must be changed together.
void writeZs(const std::string& path, int stops)
{
    std::string text;
    for (int i = 1; i <= stops; ++i)
        text += std::to_string(i) + "\t" + stopName(i) + "\r\n";
    writeWhole(path, text);
}

void fillStops(TDataMod& dm, int stops)
{
    Table& t = dm.TableZast;
    // Holds all the inserts in one transaction, as the baseline does; commit() comes last, after
    // the controls are enabled again.
    TDataMod::Transaction work(dm);
    t.disableControls();
    for (int i = 1; i <= stops; ++i) {
        t.append();
        t.setValue("Cislo", i);
        t.setValue("Jmeno", QString::fromStdString(stopName(i)));
        t.setValue("Povel", QString::fromStdString(stopCommand(i)));
        t.post();
    }
    t.enableControls();
    work.commit();
}

// Both times are sums in seconds over all passes. With ours at 0.6 s, 3 passes and 5,000 stops,
// us_per_stop is 40; the ratio needs no division by the passes.
void report(benchmark::State& state, int stops, double ours, double baseline)
{
    state.counters["baseline_ms"] = benchmark::Counter(baseline * 1000 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(ours / baseline);
    state.counters["us_per_stop"] = benchmark::Counter(ours * 1e6 / double(state.iterations()) / stops);
}

void BM_ImportStops(benchmark::State& state)
{
    const int stops = int(state.range(0));
    Side side;
    const std::string zs = side.path("stops.zs");
    writeZs(zs, stops);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        // Emptied before the clock starts, so the time covers the import alone.
        side.dm.newDatabase();
        side.dm.fileName = QString::fromStdString(zs);
        auto start = Clock::now();
        side.dm.runOperation(selStops, [&](int s) { side.dm.importTextFiles(s); });
        const double t = secondsSince(start);
        ours += t;
        state.SetIterationTime(t);

        // Opened and given its tables outside the timing. The object of the pass before is gone by
        // now, so its file is closed and can be removed.
        PlainDb db(side.path("plain.sqlite"));
        start = Clock::now();
        // Reading and parsing the text belong to the baseline, because dKEZO's import has to do
        // both as well.
        db.insertAll(parseZs(readWhole(zs)));
        baseline += secondsSince(start);
    }
    report(state, stops, ours, baseline);
}

void BM_GenerateStops(benchmark::State& state)
{
    const int stops = int(state.range(0));
    Side side;
    fillStops(side.dm, stops);
    const std::string out = side.path("stops.zpd");
    // Filled once, before the loop, as the baseline here just reads from it. It gets the same
    // numbers, names and commands as fillStops() gave dKEZO.
    PlainDb db(side.path("plain.sqlite"));
    Rows rows;
    for (int i = 1; i <= stops; ++i)
        rows.push_back({i, {stopName(i), stopCommand(i)}});
    db.insertAll(rows);
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        side.dm.fileName = QString::fromStdString(out);
        side.dm.fileType = 3;
        auto start = Clock::now();
        side.dm.runOperation(selAll, [&](int s) { generateDatabaseFile(side.dm, s); });
        const double t = secondsSince(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        db.run("BEGIN");
        sqlite3_stmt* st = db.prepare("SELECT Cislo, Jmeno, Povel FROM zastavky ORDER BY Cislo");
        // The records start after 161 zero bytes; the baseline fills in no header of its own.
        std::string bytes(128 + 1 + 32, '\0');
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int n = sqlite3_column_int(st, 0);
            // Copied at once, because SQLite's text pointers hold only until the next step.
            const std::string name(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const std::string memo(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            // The 3 are the 0x80 before the name and the two CRs, so stop 7 has 9 + 6 + 3 = 18.
            // Number and length follow with the low byte first, the layout that parseSection()
            // takes apart.
            const size_t length = name.size() + memo.size() + 3;
            bytes += char(n & 0xFF);
            bytes += char(n >> 8);
            bytes += char(length & 0xFF);
            bytes += char(length >> 8);
            bytes += '\x80' + name + '\r' + memo + '\r';
        }
        sqlite3_finalize(st);
        db.run("COMMIT");
        // The first two of these bytes stand where the next number would be and read as 0xFFFF,
        // the end word.
        bytes += "\xFF\xFF\xFF\xFF\xFF\xFF";
        writeWhole(side.path("plain.zpd"), bytes);
        baseline += secondsSince(start);
    }
    report(state, stops, ours, baseline);
}

void BM_ReadStops(benchmark::State& state)
{
    const int stops = int(state.range(0));
    Side side;
    fillStops(side.dm, stops);
    const std::string file = side.path("stops.zpd");
    side.dm.fileName = QString::fromStdString(file);
    side.dm.fileType = 3;
    side.dm.runOperation(selAll, [&](int s) { generateDatabaseFile(side.dm, s); });
    // Read here just to find the section; the baseline reads the file again inside its own time.
    const std::string bytes = readWhole(file);
    // A three-byte offset with the low byte first, so A1 00 00 would be 161. It leads to the first
    // stop's record, where parseSection() starts.
    const size_t stopsPos = uint8_t(bytes[72]) | uint8_t(bytes[73]) << 8 | uint8_t(bytes[74]) << 16;
    double ours = 0, baseline = 0;
    for (auto _ : state) {
        side.dm.newDatabase();
        side.dm.fileName = QString::fromStdString(file);
        auto start = Clock::now();
        side.dm.runOperation(selAll, [&](int s) { readDatabaseFile(side.dm, s); });
        const double t = secondsSince(start);
        ours += t;
        state.SetIterationTime(t);
        // Checked after the clock has been read. Without it, a read that loses stops would look
        // fast.
        if (side.dm.TableZast.recordCount() != stops)
            state.SkipWithError("the stops did not read back");

        PlainDb db(side.path("plain.sqlite"));
        start = Clock::now();
        db.insertAll(parseSection(readWhole(file), stopsPos));
        baseline += secondsSince(start);
    }
    report(state, stops, ours, baseline);
}

} // namespace

// The manual times keep the baseline and the setup of each pass out of the reported figure. Three
// sizes show whether us_per_stop stays level as the number of stops grows.
BENCHMARK(BM_ImportStops)->Arg(2500)->Arg(5000)->Arg(9999)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateStops)->Arg(2500)->Arg(5000)->Arg(9999)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStops)->Arg(2500)->Arg(5000)->Arg(9999)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Has to exist before the first benchmark runs, since their databases go through Qt's SQL
    // classes.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset(); // while the application object still exists
    return 0;
}
