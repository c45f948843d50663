#pragma once
// Text files of the suite are Windows-1250 bytes with CR LF line ends; readers also take a lone LF or CR.
#include <cstddef>
#include <functional>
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

// Reads a whole file of at most `maxSize` bytes. A larger one (also a device or pipe that keeps giving bytes) is
// refused after `maxSize` + 1 bytes, so a wrong choice never fills the memory.
enum class BoundedRead { Ok, CannotOpen, TooLarge };
BoundedRead readFileBounded(const std::string& path, size_t maxSize, std::string& out);

// Writes a whole file through QSaveFile (temporary file + rename): false, the previous file untouched, when it
// cannot be written completely.
bool writeWholeFile(const std::string& path, std::string_view bytes);

// The lines of splitLines without copying them: `line` gets each line (a view into `text`) and the offset just
// past its end; returning false stops the walk.
void forEachLine(std::string_view text, const std::function<bool(std::string_view line, size_t next)>& line);

} // namespace kezo
