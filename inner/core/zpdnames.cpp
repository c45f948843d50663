#include "inner/core/zpdnames.h"

#include "common/core/bytes.h"
#include "common/core/textlines.h"
#include "inner/core/strings.h"

#include <cstdio>

namespace kezo::inner {

namespace {

// Progress texts of the data-set import.
constexpr int kLoadingZpf = 296; // "Načítání ZPF"
constexpr int kLoadingZpd = 297; // "Načítání ZPD"
constexpr uint8_t kNameLine = 0x80;

bool isZpf(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext == ".zpf";
}

enum class Outcome { Done, ReadError, Stopped };

// One names section: entries of number, length and lines (kind byte, text, CR) until the number 0xFFFF.
Outcome importNames(ByteReader& r, ItemImporter& importer)
{
    PanelDatabase& db = importer.db();
    ProgressHost& host = importer.host();
    while (!host.StopImport) {
        const uint16_t number = r.u16le();
        if (!r.ok())
            return Outcome::ReadError;
        if (number == 0xFFFF)
            return Outcome::Done;
        const uint16_t length = r.u16le();
        std::string entry;
        if (!r.ok() || !r.bytes(length, entry))
            return Outcome::ReadError;
        std::string name;
        bool hasName = false;
        size_t i = 0;
        while (i < entry.size()) {
            const uint8_t kind = uint8_t(entry[i++]);
            std::string text;
            // a line without its CR ends at the entry's length
            while (i < entry.size() && entry[i] != '\r')
                text += char(db.TbkDecode(uint8_t(entry[i++])));
            if (i < entry.size())
                ++i; // the CR
            if (kind == kNameLine) {
                name = text.substr(0, kNameLength);
                if (name.empty())
                    name = " ";
                hasName = true;
            }
        }
        if (!hasName)
            name.clear();
        host.setProgress(progressPosition(r.pos(), r.size()));
        if (number > importer.spec().maxNumber(importer.db())) {
            if (!importer.askBadNumber(std::to_string(number)))
                return Outcome::Stopped;
            continue;
        }
        char key[16];
        std::snprintf(key, sizeof key, "%4.4d", int(number));
        if (importer.confirmReplace(key, true))
            importer.addImported(key, name, "", "");
    }
    return Outcome::Stopped;
}

} // namespace

bool CheckExportHeaderSum(std::string_view first256)
{
    if (first256.size() < 256)
        return false;
    uint32_t sum = 0x55;
    for (size_t i = 0; i < 256; i += 2)
        sum += uint8_t(first256[i]) | (uint32_t(uint8_t(first256[i + 1])) << 8);
    return (sum & 0xFFFF) == 0;
}

bool ImportDatabaseExport(const std::string& path, DataSetNames kind, bool append, ItemImporter& importer)
{
    std::string bytes;
    const BoundedRead read = readFileBounded(path, kDataSetFileLimit, bytes);
    if (read != BoundedRead::Ok) {
        importer.asker().error(FormatMsg(read == BoundedRead::TooLarge ? 455 : 461, path));
        importer.host().hideProgress();
        return false;
    }
    const bool zpf = isZpf(path);
    importer.host().setProgress(0);
    importer.host().showProgress(resText(zpf ? kLoadingZpf : kLoadingZpd));
    importer.setFileName(path);
    const bool ok = importDataSetBytes(bytes, zpf, kind, append, importer);
    importer.setFileName({});
    importer.host().hideProgress();
    return ok;
}

bool importDataSetBytes(std::string_view bytes, bool zpf, DataSetNames kind, bool append, ItemImporter& importer)
{
    importer.startImport();
    ByteReader r(bytes);
    uint64_t offset = 0;
    bool wrongFormat = false;
    auto readError = [&]() {
        importer.reportDamage(resText(415));
        return false;
    };
    if (zpf) {
        const uint32_t magic = r.u32le();
        if (!r.ok())
            return readError();
        if (magic != kZpfMagic) {
            wrongFormat = true;
        } else {
            r.u16le(); // length of the configuration part, not used
            std::string config;
            if (!r.ok() || !r.bytes(kZpfConfigSize, config))
                return readError();
            importer.host().setProgress(progressPosition(r.pos(), r.size()));
            if (!CheckExportHeaderSum(std::string_view(config).substr(0, 256))) {
                wrongFormat = true;
            } else {
                if (r.atEnd())
                    return true; // configuration part only: nothing to import
                r.u32le();
                if (!r.ok())
                    return readError();
                ByteReader c(config);
                c.seek(kind == DataSetNames::Stops ? 212 : 208);
                offset = c.u32le();
                if (offset != 0)
                    offset += 6;
            }
        }
    } else {
        std::string header;
        if (!r.bytes(kZpdHeaderSize, header))
            return readError();
        if (header.compare(0, 8, "DTAKZ100") != 0) {
            wrongFormat = true;
        } else {
            const uint8_t n = r.u8();
            std::string validity;
            if (!r.ok() || !r.bytes(n, validity))
                return readError();
            importer.host().setProgress(progressPosition(r.pos(), r.size()));
            ByteReader h(header);
            h.seek(kind == DataSetNames::Stops ? 72 : 68);
            offset = h.u32le();
        }
    }
    if (wrongFormat) {
        importer.reportDamage(resText(416));
        return false;
    }

    if (!append)
        importer.list().clear();
    if (offset == 0)
        return true;
    if (!r.seek(offset))
        return readError();
    switch (importNames(r, importer)) {
    case Outcome::ReadError: return readError();
    case Outcome::Stopped:
    case Outcome::Done: break;
    }
    return true;
}

} // namespace kezo::inner
