#pragma once
// Small helpers shared by the tests of every program.
#include <QTemporaryDir>
#include <QString>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kezo::test {

// Writes bytes to a file (creating folders), returns false on failure.
bool writeFile(const QString& path, const std::string& bytes);
bool writeFile(const QString& path, const std::vector<uint8_t>& bytes);
// Whole file as bytes; empty when it cannot be read.
std::string readFile(const QString& path);
std::vector<uint8_t> readBytes(const QString& path);
// Bytes written as numbers: byteString({0x1B, 'a', 32}).
std::string byteString(std::initializer_list<int> bytes);

// A PDF as poppler-utils see it: page count (pdfinfo) and text of each page (pdftotext, in pdfText's form).
// `available` is false when the tools are not installed.
struct PdfContent {
    bool available = false;
    int pages = 0;
    std::vector<QString> pageTexts;
};
PdfContent readPdf(const QString& path);
// What a page should show, in the form readPdf gives pages back in (NFKC): the text layer gives the "fi" a font
// joins as U+FB01 too, so a name holding a ligature compares the same only with both sides folded.
QString pdfText(const QString& text);

} // namespace kezo::test

namespace kezo::test {

// Gives this test process a home and settings folders of its own, so tests running in parallel never share a
// settings file and never touch the user's. Call first thing in main; the folder goes when the guard does.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::string m_dir;
};

} // namespace kezo::test
