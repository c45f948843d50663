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
    in.file = file;
    in.filePos = h.filePos(s);
    in.length = exportSectionLength(h, h.offsets[size_t(s)]);
    in.fileName = dm.fileName;
    reader(dm, in);
}

void readImpl(TDataMod& dm, int selector, bool replacing)
{
    struct Done {
        TDataMod& dm;
        ~Done()
        {
            dm.reading = false;
            dm.progress().progressEnd();
            dm.working = false;
        }
    };
    const bool zpf = QFileInfo(dm.fileName).suffix().toLower() == QLatin1String("zpf");
    dm.fileType = zpf ? 2 : 3;
    dm.storno = false;
    dm.working = true;
    dm.duplicateAnswer = 0;
    Done done{dm};
    dm.operationTitle = nlText(zpf ? 218 : 225);

    QByteArray bytes;
    if (!readDataSetFile(dm, dm.fileName, bytes))
        return;
    const std::span<const uint8_t> file = asSpan(bytes);
    dm.progress().progressStart(dm.operationTitle);
    DataSetHeader h;
    switch (parseDataSetHeader(file, zpf ? DataSetKind::Zpf : DataSetKind::Zpd, h)) {
    case HeaderFault::None: break;
    case HeaderFault::InvalidFormat: dm.progress().progressEnd(); dm.asker().error(nlText(630)); return;
    case HeaderFault::NoDataPart: dm.progress().progressEnd(); dm.asker().error(nlText(620)); return;
    case HeaderFault::Truncated:
        dm.progress().progressEnd();
        dm.asker().error(nlFormat(1401, fileNameText(dm.fileName)));
        return;
    case HeaderFault::OffsetOutOfRange:
        dm.progress().progressEnd();
        dm.asker().error(nlFormat(1402, fileNameText(dm.fileName)));
        return;
    }

    if (h.offsets[size_t(Section::RideTable)] != 0) {
        const std::vector<uint8_t> ride = rideTableBytes(file, h);
        dm.rideTableStream = QByteArray(reinterpret_cast<const char*>(ride.data()), qsizetype(ride.size()));
    }

    const Registry& reg = registry();
    try {
        if (selector != selAll) {
            Section s{};
            if (selectorSection(selector, s)) {
                // A ZPF has no place for this section: nothing to read, nothing to replace.
                if (zpf && sectionInfo(s).zpfSlot < 0)
                    return;
                // Read replaces the table whatever the file holds, but only once the header checked out.
                if (replacing) {
                    Table& t = dm.table(selectorTable(selector));
                    if (t.isOpen())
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
            return;
        }
        dm.storno = false;
        dm.reading = true;
        std::vector<Section> order;
        if (zpf) {
            dm.dataVersion.clear();
            order = {Section::Stops, Section::Destinations, Section::CommandGroups, Section::Conditions,
                     Section::Routes, Section::Duties};
        } else {
            dm.dataVersion = fromFileText(dm.codeTable.decodeText(h.dataVersion, kUnknownCharacter));
            dm.validityCode = h.validityCode;
            order = {Section::Stops,      Section::Destinations, Section::CommandGroups, Section::Conditions,
                     Section::ExtraInfo,  Section::Drivers,      Section::Inspectors,    Section::Servicemen,
                     Section::Lines,      Section::Announcements, Section::Routes,       Section::Duties};
        }
        for (const Section s : order) {
            if (dm.storno)
                break;
            dm.clearAnswersForAll(sectionTable(s));
            callReader(dm, reg.readers[size_t(s)], h, s, file);
        }
    } catch (const Abort&) {
        // A rule refused a record after its own message; what was read stays.
    } catch (const DamagedFile& e) {
        dm.progress().progressEnd();
        dm.asker().error(e.what());
    } catch (const DbError& e) {
        dm.progress().progressEnd();
        dm.asker().error(e.what());
    }
}

} // namespace

void registerSection(Section s, SectionWriter writer, SectionReader reader)
{
    registry().writers[size_t(s)] = std::move(writer);
    registry().readers[size_t(s)] = std::move(reader);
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
    const std::vector<uint8_t> file = builder->finish();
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
    dm.progress().progressEnd();
    dm.working = false;
    if (exceedsDeviceMemory(builder->kind(), file.size()))
        dm.asker().warn(nlFormat(683, ""));
}

void readDatabaseFile(TDataMod& dm, int selector)
{
    readImpl(dm, selector, false);
}

void readDatabaseFileReplacing(TDataMod& dm, int selector)
{
    readImpl(dm, selector, true);
}

void installDataSetFile(TDataMod& dm)
{
    dm.setDataSetFile([](TDataMod& d, int selector) { readDatabaseFile(d, selector); },
                      [](TDataMod& d, int selector) { generateDatabaseFile(d, selector); });
}

} // namespace kezo::dkezo
