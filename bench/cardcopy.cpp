// A 64 KB file copied from the memory card of a simulated KZ 100 at 115200 baud over a pseudo-terminal.
// Reports the loader's own waits beyond the fixed delays of the copy (the time its calls block on the pty, where
// bytes take no time) against the time the exchanged bytes need on a real 115200-baud line (10 bits a byte).
#include "loader/core/card.h"
#include "tests/loader/core/cardimage.h"
#include "tests/loader/core/simdevice.h"

// The simulated devices are test code; the benchmark builds them in.
#include "tests/loader/core/simdevice.cpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace kezo::loader;

namespace {

class NoPrompts : public Prompts {
public:
    int shown = 0;
    kezo::Reply show(const Prompt&) override
    {
        ++shown;
        return kezo::Reply::Ok;
    }
};

// Counts the fixed waits; sleeps a tenth of each so that the device sees the pauses, and takes it off again.
class CountingSleeper : public Sleeper {
public:
    long long total = 0;
    double slept = 0;
    void sleep(int ms) override
    {
        total += ms;
        QElapsedTimer t;
        t.start();
        QThread::msleep(unsigned(ms / 10) + 1);
        slept += double(t.elapsed());
    }
};

class CountingHost : public CardHost {
public:
    long long delays = 0;
    void delay(int ms) override { delays += ms; }
};

void BM_CardCopy64K(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    QTemporaryDir dir;
    test::CardImage card;
    const std::vector<uint8_t> data = test::patternBytes(0x10000, 1);
    std::vector<uint16_t> clusters;
    for (uint16_t c = 0; c < 64; ++c)
        clusters.push_back(uint16_t(2 + (c * 37) % 900)); // scattered over the card
    card.file(0, "ZAZNAM", "DAT", data, clusters);
    const QString out = dir.filePath(QStringLiteral("ZAZNAM.DAT"));
    for (auto _ : state) {
        sim::Line line;
        line.setLocal(sim::LocalModel::Kz100);
        line.insertCard(card.bytes);
        QtSerialLink port;
        NoPrompts prompts;
        Progress progress;
        CountingSleeper sleeper;
        CountingHost host;
        kzloader::DeviceTables tables;
        ComLink com(port, prompts);
        const QString path = QString::fromStdString(line.path());
        com.setPathResolver([path](int) { return path; });
        DeviceLink link(com, tables, prompts, progress, sleeper);
        link.CurrentBaud = 115200;
        link.reopenPort(115200, 350);
        link.identifyLocalDevice();
        CardReader reader(link, host);
        std::vector<CardEntry> list;
        reader.readCardDirectory(list);
        line.clearLog();

        QElapsedTimer t;
        t.start();
        const bool ok = reader.copyCardFile(out, 0, "ZAZNAM.DAT");
        const double blockedMs = double(t.elapsed()) - sleeper.slept;
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        const QByteArray copied = f.readAll();
        if (!ok || copied.size() != qsizetype(data.size())
            || !std::equal(data.begin(), data.end(), reinterpret_cast<const uint8_t*>(copied.constData())))
            state.SkipWithError("the copy failed or differs");
        size_t bytes = 0;
        for (const auto& u : line.log())
            bytes += u.bytes.size();
        const double lineMs = double(bytes) * 10.0 * 1000.0 / 115200.0;
        state.counters["bytes"] = double(bytes);
        state.counters["line_ms"] = lineMs;
        state.counters["fixed_ms"] = double(sleeper.total + host.delays);
        state.counters["blocked_ms"] = blockedMs;
        state.counters["blocked_to_line"] = blockedMs / lineMs;
    }
}

} // namespace

BENCHMARK(BM_CardCopy64K)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
