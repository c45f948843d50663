/*
 * Wires the real link stack to the pseudo-terminal of a simulated line, and encodes the frames and
 * telegrams that tests compare with the traffic.
 */
#include "rig.h"

#include "loader/core/framing.h"

namespace kezo::loader::test {

void ensureCoreApp()
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv, so both must outlive this call;
        // hence the statics.
        static int argc = 1;
        static char name[] = "kzloader_core_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

Rig::Rig(double timeoutScale) : com((ensureCoreApp(), port), prompts), link(com, tables, prompts, progress, sleeper)
{
    const QString path = QString::fromStdString(line.path());
    // Whatever port number the link asks for, it gets the simulated line's terminal.
    com.setPathResolver([path](int) { return path; });
    com.setTimeoutScale(timeoutScale);
}

void Rig::identify()
{
    link.CurrentBaud = 115200;
    link.reopenPort(115200, 350);
    link.identifyLocalDevice();
    link.reopenPort(int32_t(link.CurrentBaud), 350);
}

std::vector<uint8_t> bytes(std::initializer_list<int> v)
{
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(uint8_t(b));
    return out;
}

std::vector<uint8_t> frameOf(std::initializer_list<int> data)
{
    return encodeServiceFrame(bytes(data));
}

std::vector<uint8_t> telegramOf(const std::string& text)
{
    return encodeIbisTelegram(escapeIbisText(text));
}

} // namespace kezo::loader::test
