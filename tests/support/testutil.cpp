/*
 * Reads PDFs through outside tools, moves whole files to and from memory, and gives a test process
 * its own home for as long as the guard lives. The vector forms of the file helpers go through the
 * string ones, so both treat failures alike.
 */
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>

namespace kezo::test {

PdfContent readPdf(const QString& path)
{
    PdfContent pdf;
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        return pdf;
    // Tells only that both tools were found; if one then fails on the file, this stays true with
    // no pages or no text.
    pdf.available = true;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            pdf.pages = line.mid(6).trimmed().toInt();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString all = pdfText(QString::fromUtf8(text.readAllStandardOutput()));
    for (const QString& page : all.split(QLatin1Char('\f')))
        pdf.pageTexts.push_back(page);
    // pdftotext ends each page with a form feed, so "a\fb\f" splits into "a", "b" and "". Only
    // that one tail goes; a blank last page before it stays.
    if (!pdf.pageTexts.empty() && pdf.pageTexts.back().trimmed().isEmpty())
        pdf.pageTexts.pop_back();
    return pdf;
}

QString pdfText(const QString& text)
{
    // NFKC takes every ligature apart (U+FB05 even to "st"), composes accented letters as typed.
    return text.normalized(QString::NormalizationForm_KC);
}

bool writeFile(const QString& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure too.
    return f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

bool writeFile(const QString& path, const std::vector<uint8_t>& bytes)
{
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string byteString(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += char(b);
    return s;
}

// A missing file and an empty one give the same result.
std::string readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray a = f.readAll();
    return std::string(a.constData(), size_t(a.size()));
}

std::vector<uint8_t> readBytes(const QString& path)
{
    const std::string s = readFile(path);
    return std::vector<uint8_t>(s.begin(), s.end());
}

} // namespace kezo::test

namespace kezo::test {

PrivateHome::PrivateHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kezo-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place. On failure m_dir stays empty, the
    // environment is untouched and the destructor removes nothing.
    if (!mkdtemp(pattern.data()))
        return;
    m_dir = pattern;
    setenv("HOME", m_dir.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const std::string sub = m_dir + "/" + name;
        std::filesystem::create_directories(sub);
        setenv(name, sub.c_str(), 1);
    }
    // Qt otherwise makes a runtime folder of its own in the temporary folder and leaves it there.
    const std::string runtime = m_dir + "/XDG_RUNTIME_DIR";
    std::error_code ec;
    std::filesystem::create_directories(runtime, ec);
    // Qt expects the runtime folder to be open to its owner alone.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

PrivateHome::~PrivateHome()
{
    if (m_dir.empty())
        return;
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

} // namespace kezo::test
