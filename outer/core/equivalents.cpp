/*
 * Writes the equivalents of the CILE list into a data set file holding only the destinations
 * section, and reads them back into that list. Export goes from the list through equivalentsOrder
 * to writeSection, and the finished bytes reach the disk only after every check has passed. Import
 * takes one name record at a time, looks up its four-digit key and replaces the last line of that
 * entry's data. EquivalentsMode decides in both directions how an automatic equivalent is formed,
 * and on export also the character encoding. Import changes the list as it goes, so entries
 * already replaced stay replaced when a later record stops the run.
 */
#include "outer/core/equivalents.h"

#include "common/core/bytes.h"
#include "common/core/collation.h"
#include "common/core/recordfile.h"
#include "common/core/recordlimits.h"
#include "common/core/textlines.h"
#include "common/core/zpdfile.h"
#include "common/core/zpdnames.h"
#include "outer/core/outerfiles.h"
#include "outer/core/paneldatabase.h"
#include "outer/core/strings.h"
#include "outer/core/textpage.h"

#include <algorithm>
#include <cstdio>

namespace kezo::outer {

namespace {

constexpr uint8_t kNameLine = 0x80;
constexpr std::string_view kDestinationsName = "CILE";

bool kz230Mode(const PanelDatabase& db)
{
    return db.EquivalentsMode == 2;
}

// List keys are four digits wide even when the panel shows three: 42 gives "0042".
std::string key4(int number)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4.4d", number);
    return buf;
}

// A record's length word counts the mark, the text and the CR.
bool equivalentFits(std::string_view equivalent)
{
    // The 2 stands for the mark byte and the CR. Testing this first keeps the later cast to a
    // 16-bit length from cutting the value.
    return recordFits(equivalent.size() + 2);
}

// The section as gKEZO0 writes it: name record of 8 zero bytes, the name and 20 zero bytes; the records; 0xFFFF.
// Ends at the first equivalent its length word cannot hold, with its fault: the section is then not to be used.
RecordListFault writeSection(ByteWriter& w, const PanelDatabase& db, bool byEquivalent)
{
    w.fill(8, 0);
    w.bytes(kDestinationsName);
    w.fill(zpd::kSectionNameSize - 8 - kDestinationsName.size(), 0);
    const bool kz230 = kz230Mode(db);
    for (const auto& [number, equivalent] : equivalentsOrder(db, byEquivalent)) {
        std::string code;
        code.reserve(equivalent.size());
        for (char c : equivalent)
            code += char(kz230 ? db.Code230Encode(uint8_t(c)) : db.TbkEncode(uint8_t(c)));
        // Measured on the encoded text, since those are the bytes the length word describes.
        if (!equivalentFits(code))
            return {kTextRecordTooLong, key4(number)};
        w.u16le(uint16_t(number));
        // A five-character equivalent gives 7: the mark, five bytes and the CR.
        w.u16le(uint16_t(code.size() + 2));
        w.u8(kNameLine);
        w.bytes(code);
        w.u8('\r');
    }
    w.u16le(0xFFFF);
    return {};
}

// Only a view: the string must outlive the span and stay unchanged meanwhile.
std::span<const uint8_t> asBytes(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// With a fault the bytes are dropped, so a section broken off halfway cannot be written out by a
// caller.
RecordBytes madeFile(const std::vector<uint8_t>& bytes, const RecordListFault& fault)
{
    if (fault.any())
        return {{}, fault};
    return {std::string(bytes.begin(), bytes.end()), {}};
}

std::string encodedDataVersion(const PanelDatabase& db)
{
    std::string out;
    for (char c : db.Config.DataVersion)
        out += char(db.TbkEncode(uint8_t(c)));
    return out;
}

} // namespace

// Works on a copy because SplitLastLine takes the last line off its argument. An empty last line,
// or one with nothing left before it, means that no equivalent is stored, and the automatic one is
// formed from the whole data.
std::string equivalentOfEntry(const PanelDatabase& db, std::string_view data)
{
    std::string text(data);
    const std::string stored = SplitLastLine(text);
    return stored.empty() || text.empty() ? AutoEquivalent(db, data, kz230Mode(db)) : stored;
}

std::vector<std::pair<int, std::string>> equivalentsOrder(const PanelDatabase& db, bool byEquivalent)
{
    std::vector<std::pair<int, std::string>> out;
    for (int i = 0; i < db.CILE.count(); ++i) {
        const std::string key = db.CILE.key(i);
        // The start destination has no number to write, and a key that yields none is left out
        // too.
        if (key == kUnnumberedKey || keyNumber(key) < 0)
            continue;
        std::string eq = equivalentOfEntry(db, db.CILE.data(i));
        while (!eq.empty() && eq.back() == ' ')
            eq.pop_back();
        out.emplace_back(keyNumber(key), std::move(eq));
    }
    // Equal equivalents are ordered by number, so the result does not depend on the list. Without
    // this sort the list's own order stays.
    if (byEquivalent)
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            const int c = czechCompare1250(a.second, b.second);
            return c != 0 ? c < 0 : a.first < b.first;
        });
    return out;
}

RecordBytes equivalentsZpd(const PanelDatabase& db, bool byEquivalent)
{
    DataSetBuilder b = DataSetBuilder::zpd(encodedDataVersion(db), {});
    b.setKz230Names(kz230Mode(db));
    RecordListFault fault;
    b.writeSection(Section::Destinations, [&](ByteWriter& w) { fault = writeSection(w, db, byEquivalent); });
    return madeFile(b.finish(), fault);
}

// False means only that the prefix of the existing file could not be parsed. An equivalent that is
// too long still returns true, with the fault in `out`, so the caller has to test both.
bool equivalentsZpf(const PanelDatabase& db, std::span<const uint8_t> existing, bool byEquivalent, RecordBytes& out)
{
    ZpfPrefix prefix;
    if (!parseZpfPrefix(existing, prefix))
        return false;
    DataSetBuilder b = DataSetBuilder::zpf(prefix);
    RecordListFault fault;
    b.writeSection(Section::Destinations, [&](ByteWriter& w) { fault = writeSection(w, db, byEquivalent); });
    out = madeFile(b.finish(), fault);
    return true;
}

bool zpfHasSections(std::span<const uint8_t> existing)
{
    ByteReader r(existing);
    if (!r.seek(zpd::kConfigPos + zpd::kConfigOffsetsPos))
        return false;
    // True at the first non-zero offset of the seven. The ok() test comes after the read, so a
    // file ending inside the table does not count a failed read as a section.
    for (int i = 0; i < 7; ++i)
        if (r.u32le() != 0 && r.ok())
            return true;
    return false;
}

bool WriteEquivalentsToExport(const PanelDatabase& db, const std::string& path, bool byEquivalent, Asker& asker,
                              ProgressHost& host)
{
    const bool zpf = isZpfPath(path);
    std::string old;
    RecordBytes file;
    if (zpf) {
        // The existing ZPF is needed in memory because its prefix is carried over into the new
        // file.
        switch (readFileBounded(path, zpd::kZpfMaxSize + 0x10000, old)) {
        case BoundedRead::CannotOpen: asker.error(FormatMsg(461, path)); return false;
        case BoundedRead::TooLarge: asker.error(FormatMsg(455, path)); return false;
        case BoundedRead::Ok: break;
        }
        if (!equivalentsZpf(db, asBytes(old), byEquivalent, file)) {
            asker.error(FormatMsg(421, path));
            return false;
        }
    }
    // An empty list counts as success and leaves the file untouched, but a ZPF that cannot be read
    // or parsed has been reported by then.
    if (db.CILE.empty())
        return true;
    if (!zpf)
        file = equivalentsZpd(db, byEquivalent);
    // Tested before the question below, so nobody is asked to give up sections for a file that
    // cannot be made.
    if (file.refused()) {
        asker.error(FormatMsg(file.fault.textId, file.fault.key));
        return false;
    }
    // the file's other sections do not survive the write
    if (zpf && zpfHasSections(asBytes(old)) && !asker.confirm(FormatMsg(423, path)))
        return false;
    host.showProgress(resText(zpf ? 295 : 296));
    const bool ok = writeWholeFile(path, file.bytes);
    host.hideProgress();
    if (!ok)
        asker.error(FormatMsg(461, path));
    return ok;
}

bool readEquivalents(PanelDatabase& db, std::string_view bytes, bool zpf, bool& unsorted, Asker& asker,
                     ProgressHost& host, const std::string& fileName)
{
    unsorted = false;
    // A stop left from an earlier run would end the loop before its first record.
    host.StopImport = false;
    const auto report = [&](int id) {
        asker.error(fileName.empty() ? resText(id) : resText(id) + '\r' + fileName);
        return false;
    };
    DataSetNamesHeader header;
    switch (readDataSetNamesHeader(bytes, zpf, DataSetNames::Destinations, true, header)) {
    case NamesHeaderFault::ReadError: return report(415);
    case NamesHeaderFault::WrongFormat:
    case NamesHeaderFault::SectionOutside: return report(416);
    case NamesHeaderFault::None: break;
    }
    if (header.nothingToRead || header.sectionPos == 0)
        return true;
    const DataSetNamesProfile profile = dataSetNamesProfile(db, ItemKind::Destinations);
    const bool four = db.Config.fourDigitDestinations();
    const int maxNumber = four ? 9999 : 999;
    size_t pos = header.sectionPos;
    int previous = 0;
    while (!host.StopImport) {
        DataSetNameRecord rec;
        switch (readDataSetNameRecord(bytes, pos, header.kz230, profile, rec)) {
        case NameRecordRead::ReadError: return report(415);
        case NameRecordRead::End: return true;
        case NameRecordRead::Record: break;
        }
        // Compared before any record is skipped, so nameless and refused numbers count as well.
        // Equal neighbours do not set the flag: 5, 5, 7 is sorted, 5, 7, 6 is not.
        if (previous > rec.number)
            unsorted = true;
        previous = rec.number;
        host.setProgress(progressPosition(pos, bytes.size()));
        if (!rec.hasName)
            continue;
        if (rec.number > maxNumber) {
            // Refusing to go on ends the import but returns true, as a stop through the host does;
            // false is kept for a file that cannot be read.
            if (!askBadNumber(&strings(), asker, std::to_string(rec.number)))
                return true;
            continue;
        }
        const std::string key = key4(rec.number);
        const int index = db.CILE.find(key);
        if (index < 0) {
            // With three-digit numbers the leading zero is dropped for the message: "0042" is
            // shown as "042". The range check above ensures that this digit is a zero.
            const std::string shown = four ? key : key.substr(1);
            if (asker.ask(FormatMsg(TxtEquivalentMissing, shown) + '\r' + resText(438), Buttons::OkCancel,
                          Severity::Warning) != Reply::Ok)
                return true;
            continue;
        }
        std::string data = db.CILE.data(index);
        // Takes off the old equivalent. The new one is added only when it differs from the
        // automatic one; otherwise the last line stays empty, which equivalentOfEntry reads as
        // automatic, so the equivalent keeps following the text.
        SplitLastLine(data);
        if (rec.name != AutoEquivalent(db, data, kz230Mode(db)))
            data += rec.name;
        // Checked before the entry is removed, so a refused record leaves the old entry in the
        // list.
        if (!recordFits(data.size())) {
            if (!askRecordTooLong(&strings(), asker, key, fileName))
                return true;
            continue;
        }
        db.CILE.remove(index);
        db.CILE.insert(key, data);
    }
    return true;
}

bool ReadEquivalentsFromExport(PanelDatabase& db, const std::string& path, bool& unsorted, Asker& asker,
                               ProgressHost& host)
{
    // Set here too, so the caller gets a defined value when the file cannot be opened or is too
    // large.
    unsorted = false;
    std::string bytes;
    switch (readFileBounded(path, kDataSetFileLimit, bytes)) {
    case BoundedRead::CannotOpen: asker.error(FormatMsg(461, path)); return false;
    case BoundedRead::TooLarge: asker.error(FormatMsg(455, path)); return false;
    case BoundedRead::Ok: break;
    }
    const bool zpf = isZpfPath(path);
    host.setProgress(0);
    host.showProgress(resText(zpf ? 293 : 294));
    // The result is held so that the progress display is hidden after a failed read as well.
    const bool ok = readEquivalents(db, bytes, zpf, unsorted, asker, host, path);
    host.hideProgress();
    return ok;
}

} // namespace kezo::outer
