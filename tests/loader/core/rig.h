#pragma once
// The loader's link stack wired to a simulated line, with recording message boxes, progress and sleeps.
#include "loader/core/devicelink.h"
#include "simdevice.h"

#include <QCoreApplication>
#include <QThread>

#include <deque>

#include <memory>
#include <string>
#include <vector>

namespace kezo::loader::test {

class RecordingPrompts : public Prompts {
public:
    std::vector<Prompt> shown;
    std::deque<Reply> replies;
    Reply show(const Prompt& p) override
    {
        shown.push_back(p);
        if (!replies.empty()) {
            const Reply r = replies.front();
            replies.pop_front();
            return r;
        }
        return p.buttons == Buttons::YesNo ? Reply::Yes : Reply::Ok;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const auto& p : shown)
            t.push_back(p.text);
        return t;
    }
};

class RecordingProgress : public Progress {
public:
    std::vector<std::string> captions, texts;
    int position = 0, maximum = 32, steps = 0, closes = 0, repaints = 0;
    void setCaption(std::string_view c) override { captions.emplace_back(c); }
    void setInfoText(std::string_view t) override
    {
        texts.emplace_back(t);
        position = 0;
    }
    void setMaximum(int m) override { maximum = m; }
    void setPosition(int p) override { position = p; }
    void step() override
    {
        ++steps;
        if (position < maximum)
            ++position;
    }
    void close() override { ++closes; }
    void repaintDialogs() override { ++repaints; }
};

// Records the sleeps and waits only a tenth of them (the simulated device still sees the pauses between a
// command and the next change of line speed).
class FakeSleeper : public Sleeper {
public:
    long long total = 0;
    std::vector<int> sleeps;
    double scale = 0.1;
    void sleep(int ms) override
    {
        total += ms;
        sleeps.push_back(ms);
        if (ms > 0 && scale > 0)
            QThread::msleep(unsigned(ms * scale) + 1);
    }
};

// Makes sure Qt has its application object (the serial port wants one).
void ensureCoreApp();

// The real port, but a change of line setting first lets the simulated device take in what was sent before.
class SyncLink : public SerialLink {
public:
    SyncLink(SerialLink& inner, sim::Line& line) : m_inner(inner), m_line(line) {}
    OpenResult open(const QString& path, const LineSetting& s) override
    {
        m_line.waitIdle();
        return m_inner.open(path, s);
    }
    bool setTimeouts(const LinkTimeouts& t) override { return m_inner.setTimeouts(t); }
    void close() override
    {
        if (m_inner.isOpen())
            m_line.waitIdle();
        m_inner.close();
    }
    bool isOpen() const override { return m_inner.isOpen(); }
    int read(uint8_t* b, int max) override { return m_inner.read(b, max); }
    int write(const uint8_t* d, int n) override { return m_inner.write(d, n); }
    bool pulseRts() override { return m_inner.pulseRts(); }

private:
    SerialLink& m_inner;
    sim::Line& m_line;
};

struct Rig {
    explicit Rig(double timeoutScale = 0.5);
    sim::Line line;
    QtSerialLink qtPort;
    SyncLink port{qtPort, line};
    RecordingPrompts prompts;
    RecordingProgress progress;
    FakeSleeper sleeper;
    kzloader::DeviceTables tables;
    ComLink com;
    DeviceLink link;

    // Opens the port the way the main window's first set-up does, and identifies the local device.
    void identify();
    // Bytes the loader sent, unit by unit.
    std::vector<std::vector<uint8_t>> fromLoader() { return line.sent(true); }
    std::vector<std::vector<uint8_t>> toLoader() { return line.sent(false); }
};

std::vector<uint8_t> bytes(std::initializer_list<int> v);
std::vector<uint8_t> frameOf(std::initializer_list<int> data);
std::vector<uint8_t> telegramOf(const std::string& text);

} // namespace kezo::loader::test
