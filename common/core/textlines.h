#pragma once
// Text files of the suite are Windows-1250 bytes with CR LF line ends; readers also take a lone LF or CR.
#include <string>
#include <string_view>
#include <vector>

namespace kezo {

// Splits into lines without their ends. A final line end does not start another (empty) line.
std::vector<std::string> splitLines(std::string_view text);
// Joins with CR LF after every line, the last one included.
std::string joinLinesCrLf(const std::vector<std::string>& lines);

// Reads a whole file; false with a message naming the file when it cannot be opened.
bool readWholeFile(const std::string& path, std::string& out, std::string& error);

} // namespace kezo
