/*
 * Splits text into lines, joins lines, and reads and writes whole files as raw bytes. splitLines
 * returns copies and forEachLine hands out views, but both follow the same rules: CR LF, CR and LF
 * each end a line, and an end at the close of the text starts no further empty one. The file
 * functions report failure through their result and do no conversion of line ends.
 */
#include "common/core/textlines.h"

#include <QSaveFile>
#include <QString>

#include <fstream>
#include <sstream>

namespace kezo {

std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string cur;
    // Set only by characters of a line: "A", LF gives one line, while "A", LF, LF, "B" gives three
    // with an empty one between.
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(cur));
            cur.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
            pending = true;
        }
    }
    if (pending)
        lines.push_back(std::move(cur));
    return lines;
}

// The last line gets its CR LF too, so splitLines gives back the same lines as long as none holds
// a CR or LF.
std::string joinLinesCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

// When the file cannot be opened, out keeps its old content and only error is set.
bool readWholeFile(const std::string& path, std::string& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Cannot open the file " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool writeWholeFile(const std::string& path, std::string_view bytes)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) ||
        !file.commit()) {
        file.cancelWriting();
        return false;
    }
    return true;
}

BoundedRead readFileBounded(const std::string& path, size_t maxSize, std::string& out)
{
    out.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return BoundedRead::CannotOpen;
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually falls short and sets the fail state, yet its bytes count, so they
        // are added before the loop tests the stream again.
        const auto got = size_t(in.gcount());
        // Tested before appending, so out never grows past maxSize; a file of exactly maxSize
        // bytes is accepted.
        if (out.size() + got > maxSize) {
            out.clear();
            return BoundedRead::TooLarge;
        }
        out.append(buffer, got);
    }
    if (in.bad()) {
        out.clear();
        return BoundedRead::CannotOpen;
    }
    return BoundedRead::Ok;
}

// next is the offset after the line end: in "A", CR, LF, "B" the line "A" comes with 3 and "B"
// with 4. The views are valid only as long as the text is.
void forEachLine(std::string_view text, const std::function<bool(std::string_view line, size_t next)>& line)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t e = i;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n')
            ++e;
        size_t next = e;
        if (e < text.size()) {
            next = e + 1;
            if (text[e] == '\r' && next < text.size() && text[next] == '\n')
                ++next;
        }
        if (!line(text.substr(i, e - i), next))
            return;
        i = next;
    }
}

} // namespace kezo
