/*
 * Imports stop or destination names from a ZPF or ZPD into an editor's list. The file variant
 * reads the bytes within a size limit, picks the format by the file name and brackets the work
 * with the progress display. The import proper has the header checked first, empties the list only
 * after that, then reads record after record and offers each name to the target under its number.
 * The two reading functions touch neither target nor user; they return result codes, which the
 * import turns into messages.
 */
#include "common/core/zpdnames.h"

#include "common/core/bytes.h"
#include "common/core/recordfile.h"
#include "common/core/textlines.h"
#include "common/core/zpdfile.h"

#include <cstdio>
#include <span>

namespace kezo {

namespace {

constexpr uint8_t kNameLine = 0x80;
// These repeat the header places that zpdfile.cpp keeps in its section table (destinations 68 and
// slot 0, stops 72 and slot 1), so both must change together.
constexpr size_t kZpdStopsPos = 72;
constexpr size_t kZpdDestinationsPos = 68;
constexpr size_t kZpfStopsPos = zpd::kConfigOffsetsPos + 4;
constexpr size_t kZpfDestinationsPos = zpd::kConfigOffsetsPos;

} // namespace

// Fewer than 256 bytes give false.
bool CheckExportHeaderSum(std::string_view first256)
{
    return checkExportHeaderSum(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(first256.data()), first256.size()));
}

bool isZpfPath(std::string_view path)
{
    return endsWithLower(path, ".zpf");
}

NamesHeaderFault readDataSetNamesHeader(std::string_view bytes, bool zpf, DataSetNames kind, bool kz230Flag,
                                        DataSetNamesHeader& out)
{
    out = {};
    ByteReader r(bytes);
    // 64 bits wide so that adding 6 below cannot wrap: a stored 0xFFFFFFFF would become 5 in 32
    // bits and pass the range test.
    uint64_t offset = 0;
    if (zpf) {
        const uint32_t magic = r.u32le();
        if (!r.ok())
            return NamesHeaderFault::ReadError;
        if (magic != zpd::kZpfMagic)
            return NamesHeaderFault::WrongFormat;
        r.u16le(); // length of the configuration part, not used
        std::string config;
        if (!r.ok() || !r.bytes(zpd::kConfigSize, config))
            return NamesHeaderFault::ReadError;
        if (!CheckExportHeaderSum(std::string_view(config).substr(0, 256)))
            return NamesHeaderFault::WrongFormat;
        // Such a file counts as valid here and leads to an import of nothing, without an error.
        if (r.atEnd()) {
            out.nothingToRead = true;
            return NamesHeaderFault::None;
        }
        r.u32le(); // data length, not used
        if (!r.ok())
            return NamesHeaderFault::ReadError;
        ByteReader c(config);
        c.seek(kind == DataSetNames::Stops ? kZpfStopsPos : kZpfDestinationsPos);
        offset = c.u32le();
        if (offset != 0)
            offset += zpd::kConfigPos;
    } else {
        std::string header;
        if (!r.bytes(zpd::kZpdHeaderSize, header))
            return NamesHeaderFault::ReadError;
        if (std::string_view(header).substr(0, zpd::kSignature.size()) != zpd::kSignature)
            return NamesHeaderFault::WrongFormat;
        // The validity code is read only to find a file that ends inside it.
        const uint8_t n = r.u8();
        std::string validity;
        if (!r.ok() || !r.bytes(n, validity))
            return NamesHeaderFault::ReadError;
        ByteReader h(header);
        h.seek(kind == DataSetNames::Stops ? kZpdStopsPos : kZpdDestinationsPos);
        offset = h.u32le();
        out.kz230 = kz230Flag && uint8_t(header[zpd::kZpdKz230NamesPos]) == 1;
    }
    // a section that would start outside the file is damage found before anything is emptied
    if (offset > bytes.size())
        return NamesHeaderFault::SectionOutside;
    out.sectionPos = size_t(offset);
    return NamesHeaderFault::None;
}

// A record is a number word, a length word and that many bytes; the number 0xFFFF ends the section
// and has no length after it. Number 5, length 4 and the bytes 0x80, A, B, CR give the name AB and
// move `pos` by 8. On ReadError `pos` stays where it was.
NameRecordRead readDataSetNameRecord(std::string_view bytes, size_t& pos, bool kz230,
                                     const DataSetNamesProfile& profile, DataSetNameRecord& out)
{
    ByteReader r(bytes);
    if (!r.seek(pos))
        return NameRecordRead::ReadError;
    out = {};
    out.number = r.u16le();
    if (!r.ok())
        return NameRecordRead::ReadError;
    if (out.number == 0xFFFF) {
        pos = r.pos();
        return NameRecordRead::End;
    }
    const uint16_t length = r.u16le();
    std::string entry;
    if (!r.ok() || !r.bytes(length, entry))
        return NameRecordRead::ReadError;
    size_t i = 0;
    while (i < entry.size()) {
        const uint8_t kind = uint8_t(entry[i++]);
        // The search starts behind the kind byte, so a kind equal to CR does not end its own line.
        // It runs on the undecoded bytes, so a decoded character cannot split a line.
        const size_t cr = entry.find('\r', i);
        const size_t end = cr == std::string::npos ? entry.size() : cr;
        // The first name line counts; later ones are passed over. One without text still sets
        // hasName.
        if (kind == kNameLine && !out.hasName) {
            out.hasName = true;
            out.name.reserve(end - i);
            for (size_t k = i; k < end; ++k)
                out.name += char(profile.decode ? profile.decode(uint8_t(entry[k]), kz230) : uint8_t(entry[k]));
        }
        i = cr == std::string::npos ? end : end + 1;
    }
    pos = r.pos();
    return NameRecordRead::Record;
}

bool importDataSetNames(std::string_view bytes, bool zpf, DataSetNames kind, bool append,
                        const DataSetNamesProfile& profile, DataSetNamesTarget& target, Asker& asker,
                        ProgressHost& host, const std::string& fileName)
{
    const auto report = [&](int id) {
        asker.error(fileName.empty() ? profile.text(id) : profile.text(id) + '\r' + fileName);
        return false;
    };
    target.beginImport();
    // A stop left over from an earlier import would otherwise end the loop before its first
    // record.
    host.StopImport = false;
    DataSetNamesHeader header;
    switch (readDataSetNamesHeader(bytes, zpf, kind, profile.kz230Flag, header)) {
    case NamesHeaderFault::ReadError: return report(415);
    case NamesHeaderFault::WrongFormat: return report(416);
    case NamesHeaderFault::SectionOutside: return report(profile.sectionOutsideText);
    case NamesHeaderFault::None: break;
    }
    if (header.nothingToRead)
        return true;
    host.setProgress(progressPosition(header.sectionPos, bytes.size()));
    // Comes after the header checks so that an unusable file leaves the list as it was. A file
    // with nothing to read has returned already and keeps the list too, whereas a section offset
    // of 0 still empties it.
    if (!append)
        target.clearList();
    if (header.sectionPos == 0)
        return true;
    size_t pos = header.sectionPos;
    while (!host.StopImport) {
        DataSetNameRecord rec;
        switch (readDataSetNameRecord(bytes, pos, header.kz230, profile, rec)) {
        case NameRecordRead::ReadError: return report(415);
        case NameRecordRead::End: return true;
        case NameRecordRead::Record: break;
        }
        std::string name;
        // The decoded name is cut to 12 bytes. An empty name line becomes one blank, while a
        // record without a name line keeps an empty name, so the target can tell the two apart.
        if (rec.hasName) {
            name = rec.name.substr(0, kDataSetNameLength);
            if (name.empty())
                name.push_back(' '); // not `= " "`: g++ 12 takes that for an overlapping copy (-Wrestrict)
        }
        host.setProgress(progressPosition(pos, bytes.size()));
        // A refusal ends the import with true: the user's decision is not a reading error, and the
        // names stored so far stay. Otherwise only this record is skipped.
        if (rec.number > profile.maxNumber) {
            if (!askBadNumber(profile.strings, asker, std::to_string(rec.number)))
                return true;
            continue;
        }
        char key[16];
        // Pads to at least four digits: 7 becomes 0007, and 12345 keeps its five.
        std::snprintf(key, sizeof key, "%4.4d", int(rec.number));
        if (target.confirmReplace(key))
            target.addName(key, name);
    }
    return true;
}

bool importDataSetNamesFile(const std::string& path, DataSetNames kind, bool append,
                            const DataSetNamesProfile& profile, DataSetNamesTarget& target, Asker& asker,
                            ProgressHost& host)
{
    std::string bytes;
    const BoundedRead read = readFileBounded(path, kDataSetFileLimit, bytes);
    if (read != BoundedRead::Ok) {
        asker.error(formatMsg(profile.text(read == BoundedRead::TooLarge ? 455 : 461), path));
        host.hideProgress();
        return false;
    }
    // The name alone decides, not the content: a ZPD named .zpf fails the magic test and is
    // reported with 416.
    const bool zpf = isZpfPath(path);
    host.setProgress(0);
    host.showProgress(profile.text(zpf ? profile.loadingZpf : profile.loadingZpd));
    // The result is held back so that the progress display is hidden after success and error
    // alike.
    const bool ok = importDataSetNames(bytes, zpf, kind, append, profile, target, asker, host, path);
    host.hideProgress();
    return ok;
}

} // namespace kezo
