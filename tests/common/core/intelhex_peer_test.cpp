// Other tools must accept the Intel HEX files we write: srec_info (srecord) and Debian's python3-intelhex.
#include "common/core/intelhex.h"
#include "support/testutil.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kezo;

namespace {

struct ProcResult {
    // Stays -1 when the tool does not start, runs out of time or crashes.
    int exitCode = -1;
    QString out;
};

ProcResult runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    // Error output joins the normal output, so a failed check can print what the tool complained
    // about.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ProcResult r;
    // On a timeout, the QProcess destructor kills the tool when the function returns.
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAll());
    return r;
}

} // namespace

TEST(IntelHexPeers, SrecInfoAndPythonIntelhexAcceptOurFiles)
{
    ASSERT_TRUE(QFile::exists("/usr/bin/srec_info")) << "scripts/setup installs srecord";
    ASSERT_TRUE(QFile::exists("/usr/bin/python3")) << "Debian's python3 is needed";

    // 300 bytes beyond 0x10000 force a bank change into the file.
    std::vector<uint8_t> data(0x10000 + 300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i ^ (i >> 9));
    ihex::Writer w;
    // Leaves a gap from 100 to 0x13F, so the tools also meet a jump in the addresses.
    ASSERT_TRUE(w.write(0, std::span(data).first(100)));
    ASSERT_TRUE(w.write(0x140, std::span(data).subspan(0x140)));
    w.end();

    QTemporaryDir dir;
    const QString path = dir.filePath("image.hex");
    ASSERT_TRUE(test::writeFile(path, w.text()));

    const ProcResult srec = runTool("/usr/bin/srec_info", {path, "-Intel"});
    EXPECT_EQ(srec.exitCode, 0) << srec.out.toStdString();

    // The sum starts at 0x140, behind the gap, so it does not depend on what the library puts in
    // missing addresses. h[0x10000] proves that the bank record took effect.
    const QString script = QStringLiteral(
        "import sys, intelhex\n"
        "h = intelhex.IntelHex(sys.argv[1])\n"
        "print(h.minaddr(), h.maxaddr(), sum(h.tobinarray(start=0x140)) % 65536, h[0x10000])\n");
    const ProcResult py = runTool("/usr/bin/python3", {"-c", script, path});
    ASSERT_EQ(py.exitCode, 0) << py.out.toStdString();
    unsigned sum = 0;
    for (size_t i = 0x140; i < data.size(); ++i)
        sum += data[i];
    // The highest address is 65835, and the byte at 0x10000 is 128, since 0x10000 >> 9 is 0x80.
    const QString expected = QStringLiteral("0 %1 %2 %3").arg(data.size() - 1).arg(sum % 65536).arg(data[0x10000]);
    EXPECT_EQ(py.out.trimmed(), expected);
}
