#pragma once
// Small helpers shared by the tests of every program.
#include <QTemporaryDir>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace kezo::test {

// Writes bytes to a file (creating folders), returns false on failure.
bool writeFile(const QString& path, const std::string& bytes);
bool writeFile(const QString& path, const std::vector<uint8_t>& bytes);
// Whole file as bytes; empty when it cannot be read.
std::string readFile(const QString& path);
std::vector<uint8_t> readBytes(const QString& path);

} // namespace kezo::test
