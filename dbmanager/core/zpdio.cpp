#include "dbmanager/core/zpdio.h"

#include "common/core/asker.h"
#include "dbmanager/core/namedliststrings.h"
#include "dbmanager/core/services.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlQuery>
#include <array>
#include <map>

namespace kezo::dkezo {

namespace {

// Far beyond any KZ100 data set; refusing larger files keeps a mistaken choice from filling the memory.
constexpr qint64 kMaxDataSetFileSize = 64 * 1024 * 1024;

struct Registry {
    std::array<SectionWriter, kSectionCount> writers;
    std::array<SectionReader, kSectionCount> readers;
    std::array<SectionEmptier, kSectionCount> emptiers;
    std::map<int, std::pair<Section, SectionReader>> commandReaders;
    GenerationCheck routeCheck, timeTableCheck;
};

Registry& registry()
{
    static Registry r;
    return r;
}

TableId sectionTable(Section s)
{
    switch (s) {
    case Section::Destinations: return TableId::Cile;
    case Section::Stops: return TableId::Zast;
    case Section::CommandGroups: return TableId::Povely;
    case Section::Conditions: return TableId::Podm;
    case Section::ExtraInfo: return TableId::MimInfo;
    case Section::Routes: return TableId::Smery;
    case Section::Duties:
    case Section::RideTable: return TableId::Sluzby;
    case Section::Drivers: return TableId::Ridic;
    case Section::Inspectors: return TableId::Revizor;
    case Section::Servicemen: return TableId::Technik;
    case Section::Lines: return TableId::Linky;
    case Section::Announcements: return TableId::HlasRev;
    }
    return TableId::Linky;
}

// The section a selector 1..12 reads.
bool selectorSection(int selector, Section& s)
{
    static const std::map<int, Section> m = {
        {selStops, Section::Stops},           {selDestinations, Section::Destinations},
        {selCommandGroups, Section::CommandGroups}, {selConditions, Section::Conditions},
        {selRoutes, Section::Routes},         {selDuties, Section::Duties},
        {selInspectors, Section::Inspectors}, {selServicemen, Section::Servicemen},
        {selDrivers, Section::Drivers},       {selExtraInfo, Section::ExtraInfo},
        {selLines, Section::Lines},           {selAnnouncements, Section::Announcements},
    };
    const auto it = m.find(selector);
    if (it == m.end())
        return false;
    s = it->second;
    return true;
}

bool tableHasRows(TDataMod& dm, TableId id)
{
    QSqlQuery q(dm.database());
    return q.exec(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(tableDef(id).name)) && q.next();
}

std::string fileNameText(const QString& path)
{
    return path.toStdString();
}

std::string baseNameText(const QString& path)
{
    return QFileInfo(path).fileName().toStdString();
}

// The whole file; false when it cannot be opened or is far too large (message shown).
bool readDataSetFile(TDataMod& dm, const QString& path, QByteArray& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        dm.asker().error(nlFormat(500, fileNameText(path)));
        return false;
    }
    if (f.size() > kMaxDataSetFileSize) {
        dm.asker().error(nlFormat(1404, fileNameText(path)));
        return false;
    }
    out = f.readAll();
    return true;
}

std::span<const uint8_t> asSpan(const QByteArray& a)
{
    return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())};
}

void callReader(TDataMod& dm, const SectionReader& reader, const DataSetHeader& h, Section s,
                std::span<const uint8_t> file)
{
    if (!reader)
        return;
    SectionInput in;
    in.filePos = h.filePos(s);
    in.file = in.filePos == 0 ? file : file.first(h.sectionEnd(s, file.size()));
    in.length = exportSectionLength(h, h.offsets[size_t(s)]);
    in.fileName = dm.fileName;
    reader(dm, in);
}

// The sections a whole-file read of this kind takes, in reading order.
const std::vector<Section>& readingOrder(bool zpf)
{
    static const std::vector<Section> zpfOrder = {Section::Stops,      Section::Destinations, Section::CommandGroups,
                                                  Section::Conditions, Section::Routes,       Section::Duties};
    static const std::vector<Section> zpdOrder = {
        Section::Stops,      Section::Destinations, Section::CommandGroups, Section::Conditions,
        Section::ExtraInfo,  Section::Drivers,      Section::Inspectors,    Section::Servicemen,
        Section::Lines,      Section::Announcements, Section::Routes,       Section::Duties};
    return zpf ? zpfOrder : zpdOrder;
}

// Sections the file holds that no registered reader takes (the ride table is kept raw and is made again from
// the duties).
std::vector<Section> unreadableSections(const DataSetHeader& h)
{
    std::vector<Section> out;
    for (const Section s : sectionOrder(h.kind))
        if (s != Section::RideTable && h.offsets[size_t(s)] != 0 && !registry().readers[size_t(s)])
            out.push_back(s);
    return out;
}

std::string sectionList(const std::vector<Section>& sections)
{
    std::string out;
    for (const Section s : sections) {
        if (!out.empty())
            out += ", ";
        out += nlText(sectionInfo(s).progressTitle);
    }
    return out;
}

bool samePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    return !ca.isEmpty() && !cb.isEmpty() ? ca == cb : fa.absoluteFilePath() == fb.absoluteFilePath();
}

// Reads the file whole or one section. False when it was refused or found damaged: the message has been shown
// and the tables are as they were before. A read the user interrupted keeps what it read and counts as done.
bool readImpl(TDataMod& dm, int selector, bool replacing)
{
    struct Done {
        TDataMod& dm;
        bool oneSection;
        ~Done()
        {
            dm.reading = false;
            dm.progress().progressEnd();
            dm.working = false;
            // A table window's Read or Add names its own file; Save still writes the document's.
            if (oneSection) {
                dm.fileName = dm.document.fileName;
                dm.fileType = dm.document.fileType;
            }
        }
    };
    const bool zpf = QFileInfo(dm.fileName).suffix().toLower() == QLatin1String("zpf");
    dm.fileType = zpf ? 2 : 3;
    dm.storno = false;
    dm.working = true;
    dm.duplicateAnswer = 0;
    Done done{dm, selector != selAll};
    dm.operationTitle = nlText(zpf ? 218 : 225);

    QByteArray bytes;
    if (!readDataSetFile(dm, dm.fileName, bytes))
        return false;
    const std::span<const uint8_t> file = asSpan(bytes);
    dm.progress().progressStart(dm.operationTitle);
    DataSetHeader h;
    switch (parseDataSetHeader(file, zpf ? DataSetKind::Zpf : DataSetKind::Zpd, h)) {
    case HeaderFault::None: break;
    case HeaderFault::InvalidFormat: dm.progress().progressEnd(); dm.asker().error(nlText(630)); return false;
    case HeaderFault::NoDataPart: dm.progress().progressEnd(); dm.asker().error(nlText(620)); return false;
    case HeaderFault::Truncated:
        dm.progress().progressEnd();
        dm.asker().error(nlFormat(1401, fileNameText(dm.fileName)));
        return false;
    case HeaderFault::OffsetOutOfRange:
        dm.progress().progressEnd();
        dm.asker().error(nlFormat(1402, fileNameText(dm.fileName)));
        return false;
    }

    const Registry& reg = registry();
    // Everything the read changes is one unit: a damaged section takes back what was read before it.
    TDataMod::Transaction work(dm);
    // A file without a ride table must not have its rides read from the one a check left behind.
    const std::vector<uint8_t> ride = rideTableBytes(file, h);
    dm.rideTableStream = QByteArray(reinterpret_cast<const char*>(ride.data()), qsizetype(ride.size()));
    try {
        if (selector != selAll) {
            Section s{};
            if (selectorSection(selector, s)) {
                // A ZPF has no place for this section: nothing to read, nothing to replace.
                if (zpf && sectionInfo(s).zpfSlot < 0) {
                    work.commit();
                    return true;
                }
                // Read replaces the table whatever the file holds, but only once the header checked out.
                if (replacing) {
                    Table& t = dm.table(selectorTable(selector));
                    if (reg.emptiers[size_t(s)])
                        reg.emptiers[size_t(s)](dm);
                    else if (t.isOpen())
                        t.emptyTable();
                }
                dm.storno = false;
                dm.reading = true;
                dm.clearAnswersForAll(selectorTable(selector));
                callReader(dm, reg.readers[size_t(s)], h, s, file);
            } else if (!zpf) {
                const auto it = reg.commandReaders.find(selector);
                if (it != reg.commandReaders.end()) {
                    dm.storno = false;
                    dm.reading = true;
                    callReader(dm, it->second.second, h, it->second.first, file);
                }
            }
            work.commit();
            return true;
        }
        dm.storno = false;
        dm.reading = true;
        if (zpf) {
            dm.dataVersion.clear();
            dm.validityCode.clear();
        } else {
            dm.dataVersion = fromFileText(dm.codeTable.decodeText(h.dataVersion, kUnknownCharacter));
            dm.validityCode = h.validityCode;
        }
        for (const Section s : readingOrder(zpf)) {
            if (dm.storno)
                break;
            dm.clearAnswersForAll(sectionTable(s));
            callReader(dm, reg.readers[size_t(s)], h, s, file);
        }
        dm.document = {dm.fileName, dm.fileType, unreadableSections(h)};
        work.commit();
    } catch (const Abort&) {
        // A rule refused a record after its own message; what was read stays.
        if (selector == selAll)
            dm.document = {dm.fileName, dm.fileType, unreadableSections(h)};
        work.commit();
        return true;
    } catch (const DamagedFile& e) {
        work.rollback();
        dm.progress().progressEnd();
        dm.asker().error(e.what());
        return false;
    } catch (const DbError& e) {
        work.rollback();
        dm.progress().progressEnd();
        dm.asker().error(nlFormat(1406, fileNameText(dm.fileName)) + "\r" + e.what());
        return false;
    }
    if (!dm.document.unreadSections.empty()) {
        dm.progress().progressEnd();
        dm.asker().warn(nlFormat(1407, fileNameText(dm.fileName)) + "\r" + sectionList(dm.document.unreadSections));
    }
    return true;
}

} // namespace

void registerSection(Section s, SectionWriter writer, SectionReader reader)
{
    registry().writers[size_t(s)] = std::move(writer);
    registry().readers[size_t(s)] = std::move(reader);
}

void registerSectionEmptier(Section s, SectionEmptier emptier)
{
    registry().emptiers[size_t(s)] = std::move(emptier);
}

const SectionWriter& sectionWriter(Section s)
{
    return registry().writers[size_t(s)];
}

const SectionReader& sectionReader(Section s)
{
    return registry().readers[size_t(s)];
}

void registerCommandsReader(int selector, Section s, SectionReader reader)
{
    registry().commandReaders[selector] = {s, std::move(reader)};
}

void setRouteCheck(GenerationCheck check)
{
    registry().routeCheck = std::move(check);
}

void setTimeTableCheck(GenerationCheck check)
{
    registry().timeTableCheck = std::move(check);
}

void generateDatabaseFile(TDataMod& dm, int)
{
    struct Done {
        TDataMod& dm;
        ~Done()
        {
            dm.progress().progressEnd();
            dm.working = false;
        }
    };
    dm.storno = false;
    dm.working = true;
    // Cleared at once, so that a generation the checks cancel is not taken for an earlier completed one.
    dm.generateResult.clear();
    Done done{dm};
    const Registry& reg = registry();

    // The open document's file keeps its kind, whatever a table window read last.
    if (samePath(dm.fileName, dm.document.fileName)) {
        dm.fileType = dm.document.fileType;
        if (!dm.document.unreadSections.empty()) {
            dm.asker().error(nlFormat(1408, fileNameText(dm.fileName)) + "\r" +
                             sectionList(dm.document.unreadSections));
            dm.storno = true; // refused with its own message: the caller adds none
            return;
        }
    }

    if (tableHasRows(dm, TableId::Smery) && reg.routeCheck) {
        dm.progress().progressStart(nlText(621));
        reg.routeCheck(dm);
        if (dm.storno)
            return;
    }
    if (tableHasRows(dm, TableId::Sluzby) && reg.timeTableCheck) {
        dm.progress().progressStart(nlText(622));
        reg.timeTableCheck(dm);
        if (dm.storno)
            return;
    }

    const bool zpf = dm.fileType == 2;
    dm.operationTitle = nlText(zpf ? 223 : 224);
    dm.progress().progressStart(dm.operationTitle);
    dm.generateResult.clear();

    std::optional<DataSetBuilder> builder;
    if (zpf) {
        QByteArray old;
        if (!readDataSetFile(dm, dm.fileName, old))
            return;
        ZpfPrefix prefix;
        if (!parseZpfPrefix(asSpan(old), prefix)) {
            dm.progress().progressEnd();
            dm.asker().error(nlFormat(632, baseNameText(dm.fileName)));
            return;
        }
        builder = DataSetBuilder::zpf(prefix);
    } else {
        const std::string version = dm.codeTable.encodeText(toFileText(dm.dataVersion));
        builder = DataSetBuilder::zpd(version, dm.validityCode);
    }

    std::vector<uint8_t> file;
    try {
        // The writers walk the tables in one unit: one read lock instead of one per statement.
        TDataMod::Transaction work(dm);
        for (const Section s : sectionOrder(builder->kind())) {
            if (cancelTestedBefore(s) && dm.storno)
                break;
            if (s == Section::RideTable)
                dm.progress().progressClear2();
            dm.progress().progressStart(dm.operationTitle + " - " + nlText(sectionInfo(s).progressTitle));
            const SectionWriter& writer = reg.writers[size_t(s)];
            if (writer)
                builder->writeSection(s, [&](ByteWriter& w) { writer(dm, w); });
        }
        work.commit();
        file = builder->finish();
    } catch (const Abort&) {
        return;
    } catch (const std::exception& e) {
        // A record the file cannot hold: nothing is written, the user's file stays as it was.
        dm.progress().progressEnd();
        dm.asker().error(e.what());
        return;
    }
    // A cancelled generation leaves the user's file as it was.
    if (dm.storno)
        return;

    QSaveFile out(dm.fileName);
    if (!out.open(QIODevice::WriteOnly)) {
        dm.progress().progressEnd();
        dm.asker().error(nlFormat(500, fileNameText(dm.fileName)));
        return;
    }
    out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
    if (!out.commit()) {
        dm.progress().progressEnd();
        dm.asker().error(nlFormat(1405, fileNameText(dm.fileName)));
        return;
    }
    dm.generateResult = "\r";
    dm.document = {dm.fileName, dm.fileType, {}};
    dm.progress().progressEnd();
    dm.working = false;
    if (exceedsDeviceMemory(builder->kind(), file.size()))
        dm.asker().warn(nlFormat(683, ""));
}

bool readDatabaseFile(TDataMod& dm, int selector)
{
    return readImpl(dm, selector, false);
}

bool readDatabaseFileReplacing(TDataMod& dm, int selector)
{
    return readImpl(dm, selector, true);
}

bool openDataSetFile(TDataMod& dm, const QString& fileName)
{
    if (!dm.hasData)
        dm.newDatabase(); // nothing open yet: there is nothing to keep
    const QString previousName = dm.fileName;
    const int previousType = dm.fileType;
    bool done = false;
    {
        TDataMod::Transaction work(dm);
        dm.newDatabase();
        dm.fileName = fileName;
        done = readImpl(dm, selAll, false);
        if (done)
            work.commit();
        else
            work.rollback();
    }
    if (!done) {
        dm.fileName = previousName;
        dm.fileType = previousType;
        return false;
    }
    dm.modified = false;
    return true;
}

void installDataSetFile(TDataMod& dm)
{
    dm.setDataSetFile([](TDataMod& d, int selector) { readDatabaseFile(d, selector); },
                      [](TDataMod& d, int selector) { generateDatabaseFile(d, selector); },
                      [](TDataMod& d, const QString& fileName) { return openDataSetFile(d, fileName); });
}

} // namespace kezo::dkezo
