// A 128 KB panel image uploaded into a simulated KZ 210 at 19200 baud (service setting) over a pseudo-terminal.
// Reports the loader's own waits (its sleeps plus the time the calls block on the pty, where bytes take no
// time) against the time the exchanged bytes need on a real 19200-baud line (10 bits a byte), and their ratio.
#include "common/core/intelhex.h"
#include "loader/core/flashload.h"
#include "tests/loader/core/simdevice.h"

// The simulated devices are test code; the benchmark builds them in.
#include "tests/loader/core/simdevice.cpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kezo::loader;

namespace {

class NoPrompts : public Prompts {
public:
    kezo::Reply show(const Prompt&) override { return kezo::Reply::Ok; }
};

class NoChoices : public Choices {
public:
    int chooseDatabase(std::string_view, const std::vector<DatabaseEntry>&, bool) override { return 0; }
    bool chooseRestart(std::string_view, int&) override { return false; }
};

// Counts the sleeps and waits a tenth of each (the simulated panel needs a moment to change its speed).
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

void BM_PanelUpload128K(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    QTemporaryDir dir;
    std::vector<uint8_t> image(0x20000);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13 + (i >> 9));
    image[0] = 0xAB;
    kezo::ihex::Writer w(0x20000, 32);
    w.write(0, std::span<const uint8_t>(image));
    w.end();
    const QString file = dir.filePath(QStringLiteral("obraz.hex"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(w.text().data(), qint64(w.text().size()));
    }
    for (auto _ : state) {
        sim::Line line;
        auto& panel = line.addPanel(3, kzloader::KindPanel19200, 19200);
        panel.setHeader("PANEL", 0xAB);
        QtSerialLink port;
        NoPrompts prompts;
        Progress progress;
        CountingSleeper sleeper;
        NoChoices choices;
        kzloader::DeviceTables tables;
        tables.Periferie[3].Zarizeni.Druh = kzloader::KindPanel19200;
        tables.Periferie[3].Zarizeni.Typ = QStringLiteral("KZ 210");
        ComLink com(port, prompts);
        const QString path = QString::fromStdString(line.path());
        com.setPathResolver([path](int) { return path; });
        DeviceLink link(com, tables, prompts, progress, sleeper);
        FlashLoader loader(link, choices);
        link.CurrentBaud = 1200;
        link.setLinkState(link::Bus);
        link.reopenPort(1200, 350);
        line.clearLog();

        QElapsedTimer t;
        t.start();
        const uint8_t rc = loader.loadFileIntoPanel(3, file, DataFile);
        const double wallMs = double(t.elapsed()) - sleeper.slept;
        if (rc != code::Ok)
            state.SkipWithError(("upload failed with code " + std::to_string(rc)).c_str());
        size_t bytes = 0;
        for (const auto& u : line.log())
            bytes += u.bytes.size();
        const double lineMs = double(bytes) * 10.0 * 1000.0 / 19200.0;
        const double waitsMs = double(sleeper.total) + wallMs;
        state.counters["bytes"] = double(bytes);
        state.counters["line_ms"] = lineMs;
        state.counters["sleeps_ms"] = double(sleeper.total);
        state.counters["blocked_ms"] = wallMs;
        state.counters["waits_to_line"] = waitsMs / lineMs;
    }
}

} // namespace

BENCHMARK(BM_PanelUpload128K)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
