/*
 * Keeps a whole data set in one SQLite scratch file and gives the rest of the program cursors over
 * it. newDatabase rebuilds the tables and then calls openAllTables, which opens the connection if
 * needed, derives the key counters, sets the sort orders and opens the cursors. Transaction pairs
 * a savepoint with a copy of the in-memory state, so a rollback undoes both. Imports run inside
 * such a unit and put their questions through askDuplicate, and an Interrupt answer travels back
 * through the shared storno flag, which the loops test between files.
 */
#include "dbmanager/core/datamod.h"

#include "common/core/asker.h"
#include "common/core/codepage.h"
#include "common/core/textlines.h"
#include "dbmanager/core/collation.h"
#include "dbmanager/core/services.h"
#include "dbmanager/core/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <optional>

namespace kezo::dkezo {

namespace {

constexpr const char* kDatabaseFileName = "dkezo.sqlite";
constexpr const char* kDriverTable = "kezo_language_driver";

// Stands in while no Asker is set. Questions get the declining answer (No, Cancel or Storno), so a
// run without windows does not agree to anything on the user's behalf.
class SilentAsker : public Asker {
public:
    Reply ask(std::string_view, Buttons buttons, Severity) override
    {
        switch (buttons) {
        case Buttons::Ok: return Reply::Ok;
        case Buttons::YesNo: return Reply::No;
        default: return Reply::Cancel;
        }
    }
    OverwriteReply askOverwrite(std::string_view) override { return OverwriteReply::Storno; }
};

// Stands in while no check dialog is set. Because it answers Interrupt, askCheckQuestion and
// askDuplicate set storno, and an unattended read stops at its first question instead of
// overwriting a record.
class InterruptingCheckDialog : public CheckDialog {
public:
    void setCheckCaption(const std::string&) override {}
    int showCheckQuestion(const std::string&, const std::string&) override { return Interrupt; }
    int showCheckError(const std::string&, const std::string&, const std::string&, const std::string&, bool,
                       bool&) override
    {
        return Interrupt;
    }
};

// newDatabase records no language driver for these three tables, so languageDriver finds no row
// for them and returns an empty string.
bool isStaff(TableId id)
{
    return id == TableId::Revizor || id == TableId::Technik || id == TableId::Ridic;
}

// The title is a text number, used for operationTitle and the check dialog's caption.
struct ImportKind {
    int selector;
    int title;
    const char* pattern; // folder import, or null
};

// The five kinds that importTextFiles runs for selAll must stay in this list with a pattern: that
// loop uses importKind's result and its pattern without testing for null.
const ImportKind kImportKinds[] = {
    {selStops, 217, "*.zs"},       {selDestinations, 219, "*.cl"}, {selCommandGroups, 231, nullptr},
    {selConditions, 220, "*.pd"},  {selRoutes, 221, "*.sm"},       {selDuties, 222, "*.jr"},
    {selInspectors, 240, nullptr}, {selServicemen, 241, nullptr},  {selDrivers, 242, nullptr},
    {selExtraInfo, 233, nullptr},  {selLines, 237, nullptr},       {selAnnouncements, 696, nullptr},
};

// Null for a selector that has no entry, such as selAll or the command selectors 13 to 17;
// importTextFiles then ends without importing.
const ImportKind* importKind(int selector)
{
    for (const ImportKind& k : kImportKinds)
        if (k.selector == selector)
            return &k;
    return nullptr;
}

} // namespace

// A command selector shares the table of its records, so selStopCommands (13) gives the same table
// as selStops (1). Values without a case, selAll among them, fall back to Linky.
TableId selectorTable(int selector)
{
    switch (selector) {
    case selStops: case selStopCommands: return TableId::Zast;
    case selDestinations: case selDestinationCommands: return TableId::Cile;
    case selCommandGroups: return TableId::Povely;
    case selConditions: return TableId::Podm;
    case selRoutes: return TableId::Smery;
    case selDuties: return TableId::Sluzby;
    case selInspectors: return TableId::Revizor;
    case selServicemen: return TableId::Technik;
    case selDrivers: return TableId::Ridic;
    case selExtraInfo: case selExtraInfoCommands: return TableId::MimInfo;
    case selLines: case selLineCommands: return TableId::Linky;
    case selAnnouncements: case selAnnouncementCommands: return TableId::HlasRev;
    default: return TableId::Linky;
    }
}

// A null field becomes an empty text, so callers need no test of their own.
std::string toFileText(const QVariant& field)
{
    return utf8ToCp1250(field.toString().toStdString());
}

QString fromFileText(std::string_view cp1250)
{
    return QString::fromStdString(cp1250ToUtf8(cp1250));
}

// The memo is converted to Windows-1250 before it is split, so the lines are already in the form
// that memoFromLines takes back.
std::vector<std::string> memoLines(const QVariant& memo)
{
    return splitLines(toFileText(memo));
}

// The separator goes between lines and not after the last one: "A", "", "B" gives "A\r\n\r\nB",
// and an empty list gives an empty text.
QString memoFromLines(const std::vector<std::string>& cp1250Lines)
{
    std::string joined;
    for (size_t i = 0; i < cp1250Lines.size(); ++i) {
        if (i)
            joined += "\r\n";
        joined += cp1250Lines[i];
    }
    return fromFileText(joined);
}

QString numberText(const QVariant& number, int digits)
{
    // Tested before the conversion because toInt would turn an empty value into 0 and show it as
    // "000".
    if (number.isNull() || number.toString().isEmpty())
        return {};
    // The width is a minimum: with 3 digits, 7 shows as "007" while 1234 stays "1234".
    return QStringLiteral("%1").arg(number.toInt(), digits, 10, QLatin1Char('0'));
}

TDataMod::TDataMod()
    : TableLinky("TableLinky", &tableDef(TableId::Linky)), TableZast("TableZast", &tableDef(TableId::Zast)),
      TableCile("TableCile", &tableDef(TableId::Cile)), TableMimInfo("TableMimInfo", &tableDef(TableId::MimInfo)),
      TableHlasRev("TableHlasRev", &tableDef(TableId::HlasRev)),
      TablePovely("TablePovely", &tableDef(TableId::Povely)), TablePodm("TablePodm", &tableDef(TableId::Podm)),
      TableSmery("TableSmery", &tableDef(TableId::Smery)), TableTrasy("TableTrasy", &tableDef(TableId::Trasy)),
      TableSluzby("TableSluzby", &tableDef(TableId::Sluzby)), TableJizdy("TableJizdy", &tableDef(TableId::Jizdy)),
      TableCasy("TableCasy", &tableDef(TableId::Casy)), TableRevizor("TableRevizor", &tableDef(TableId::Revizor)),
      TableTechnik("TableTechnik", &tableDef(TableId::Technik)), TableRidic("TableRidic", &tableDef(TableId::Ridic)),
      TableSM1("TableSM1", &tableDef(TableId::Smery)), TableSM2("TableSM2", &tableDef(TableId::Trasy)),
      TableS1("TableS1", &tableDef(TableId::Sluzby)), TableS2("TableS2", &tableDef(TableId::Jizdy)),
      TableS3("TableS3", &tableDef(TableId::Casy)), TablePD("TablePD", &tableDef(TableId::Podm)),
      TableR("TableR", &tableDef(TableId::Revizor)), TableT("TableT", &tableDef(TableId::Technik)),
      TableRd("TableRd", &tableDef(TableId::Ridic))
{
    // Qt keeps connection names for the whole process, so the counter gives each data module its
    // own: dKEZO-1, dKEZO-2 and so on.
    static std::atomic<int> instances{0};
    m_connection = QStringLiteral("dKEZO-%1").arg(++instances);
    for (Table* t : allTables()) {
        t->setConnection(m_connection);
        t->onModified = [this] { modified = true; };
    }
    // The tables are given the addresses of these counters, so a counter recomputed later takes
    // effect without wiring it again. nextRideKey is not wired here.
    TableLinky.setKeyCounter("Ide", &nextLineKey);
    TableZast.setKeyCounter("Ide", &nextStopKey);
    TableCile.setKeyCounter("Ide", &nextDestinationKey);
    TableMimInfo.setKeyCounter("Ide", &nextExtraInfoKey);
    TableHlasRev.setKeyCounter("Ide", &nextAnnouncementKey);
    TablePovely.setKeyCounter("Ide", &nextCommandGroupKey);
    TableSmery.setKeyCounter("IdeSmeru", &nextRouteKey);
    TableSluzby.setKeyCounter("IdeSluzby", &nextDutyKey);

    // The main detail cursors follow their master's current record: TableTrasy follows TableSmery,
    // and TableCasy follows TableJizdy, which itself follows TableSluzby. The second cursors get
    // no master here.
    TableTrasy.setMaster(&TableSmery, {"IdeSmeru"}, {"IdeSmeru"});
    TableJizdy.setMaster(&TableSluzby, {"IdeSluzby"}, {"IdeSluzby"});
    TableCasy.setMaster(&TableJizdy, {"IdeJizdy"}, {"IdeJizdy"});

    // Comes last so that the families install their rules on tables that already have their
    // connection, counters and masters.
    installTableFamilies(*this);
}

TDataMod::~TDataMod()
{
    for (Table* t : allTables())
        t->disableControls(); // windows may be gone already
    closeDatabase();
}

Table& TDataMod::table(TableId id)
{
    // The id is used as an index, so this order must match the TableId enumerators. Code that
    // loops from 0 to kTableCount, such as the rollback, depends on it too.
    Table* tables[] = {&TableLinky, &TableZast,   &TableCile,   &TableMimInfo, &TableHlasRev,
                       &TablePovely, &TablePodm,  &TableSmery,  &TableTrasy,   &TableSluzby,
                       &TableJizdy,  &TableCasy,  &TableRevizor, &TableTechnik, &TableRidic};
    return *tables[int(id)];
}

// Masters stand before their details (TableSluzby, TableJizdy, TableCasy), and postPendingEdits
// stores edits in this order. A cursor left out would miss its connection, its modified hook and
// its refresh after a rollback.
std::vector<Table*> TDataMod::allTables()
{
    return {&TableLinky, &TableZast,  &TableCile,    &TableMimInfo, &TableHlasRev, &TablePovely,
            &TablePodm,  &TableSmery, &TableTrasy,   &TableSluzby,  &TableJizdy,   &TableCasy,
            &TableRevizor, &TableTechnik, &TableRidic, &TableSM1,   &TableSM2,     &TableS1,
            &TableS2,    &TableS3,    &TablePD,      &TableR,       &TableT,       &TableRd};
}

QString TDataMod::databaseFile() const
{
    return QDir(m_workDir).filePath(QLatin1String(kDatabaseFileName));
}

// SQLite names its side files by adding these endings to the database name; they are listed so
// that files left by any journal mode are covered.
QStringList TDataMod::ownFileNames()
{
    const QString db = QLatin1String(kDatabaseFileName);
    return {db, db + "-journal", db + "-wal", db + "-shm"};
}

QSqlDatabase TDataMod::database() const
{
    // The false keeps Qt from opening a closed connection as a side effect, so the isOpen() tests
    // of the callers show its real state.
    return QSqlDatabase::database(m_connection, false);
}

// Falls back to a display that does nothing, so callers can report progress without testing for
// null. asker() and checkDialog() work the same way.
ProgressDisplay& TDataMod::progress()
{
    static NullProgress none;
    return m_progress ? *m_progress : none;
}

Asker& TDataMod::asker()
{
    static SilentAsker none;
    return m_asker ? *m_asker : none;
}

CheckDialog& TDataMod::checkDialog()
{
    static InterruptingCheckDialog none;
    return m_checkDialog ? *m_checkDialog : none;
}

// Can be called repeatedly: an open connection to the right, still existing file is kept, and
// anything else is closed and built again. The name comparison matters because setWorkDir changes
// the directory without touching the connection.
void TDataMod::openDatabase()
{
    if (QSqlDatabase::contains(m_connection)) {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        // A file removed behind our back (an earlier run ended abnormally) is made again.
        if (db.isOpen() && QFileInfo::exists(databaseFile()) && db.databaseName() == databaseFile())
            return;
        closeDatabase();
    }
    if (m_workDir.isEmpty())
        throw DbError(formatText(1006, "").c_str());
    if (!QDir(m_workDir).exists()) {
        // Owner-only rights are set just for a directory made here; one that already exists keeps
        // its rights.
        if (!QDir().mkpath(m_workDir))
            throw DbError(formatText(1006, m_workDir.toStdString()));
        QFile::setPermissions(m_workDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(databaseFile());
    if (!db.open()) {
        // The error text is read first because the next line gives the handle up. Qt wants no
        // QSqlDatabase copy alive when a connection is removed, and removing it lets the next call
        // start afresh.
        const std::string err = db.lastError().text().toStdString();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        throw DbError(formatText(1006, databaseFile().toStdString()) + "\r" + err);
    }
    QFile::setPermissions(databaseFile(), QFile::ReadOwner | QFile::WriteOwner);
    // SQLite keeps collations per connection, so each new connection has to register this one
    // before sorted queries or indexes use it.
    registerCzechCollation(db);
    QSqlQuery q(db);
    // A scratch copy of the data set: the file on disk is written by Save, not by each change.
    q.exec(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    // A power failure may damage this file, which a scratch copy can bear. The journal in memory
    // still makes ROLLBACK TO work, and Transaction depends on that.
    q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
}

void TDataMod::closeDatabase()
{
    for (Table* t : allTables())
        t->close();
    hasData = false;
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The inner block ends the life of this handle before removeDatabase; with a copy
            // still alive Qt would warn that the connection is in use.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
}

// What a rollback puts back besides the tables.
struct TDataMod::Transaction::Saved {
    // The key counters are not kept here, because rollback derives them again from the restored
    // tables.
    int maxCil = 999, maxLinka = 999;
    bool destinationsByNumber = false, modified = false, infra = false;
    std::array<bool, kTableCount> sortByNumber{};
    std::array<QString, kTableCount> indexNames;
    QString dataVersion;
    std::string validityCode;
    Document document;
    QByteArray rideTableStream;
};

TDataMod::Transaction::Transaction(TDataMod& dm) : m_dm(dm)
{
    if (!dm.database().isOpen())
        throw DbError("The database is not open.");
    // The serial number gives nested units different names, so RELEASE and ROLLBACK TO reach the
    // unit's own savepoint and not an outer one. In SQLite a savepoint outside a transaction also
    // starts one.
    m_name = QStringLiteral("kezo_unit_%1").arg(++dm.m_savepointSerial);
    QSqlQuery q(dm.database());
    if (!q.exec(QStringLiteral("SAVEPOINT ") + m_name))
        throw DbError(q.lastError().text().toStdString());
    m_open = true;
    ++dm.m_transactionDepth;
    m_saved = std::make_unique<Saved>();
    Saved& s = *m_saved;
    s.maxCil = dm.maxCil;
    s.maxLinka = dm.maxLinka;
    s.destinationsByNumber = dm.destinationsByNumber;
    s.modified = dm.modified;
    s.infra = dm.infra;
    s.sortByNumber = dm.sortByNumber;
    // Records the orders of the main cursors only; the second cursors' index names are not
    // restored by a rollback.
    for (int i = 0; i < kTableCount; ++i)
        s.indexNames[size_t(i)] = dm.table(TableId(i)).indexName();
    s.dataVersion = dm.dataVersion;
    s.validityCode = dm.validityCode;
    s.document = dm.document;
    s.rideTableStream = dm.rideTableStream;
}

TDataMod::Transaction::~Transaction()
{
    if (!m_open)
        return;
    // The destructor may run while another exception unwinds the stack, and a second one leaving
    // it would end the program, so errors of the rollback are dropped here.
    try {
        rollback();
    } catch (...) {
    }
}

// Releasing a nested savepoint only hands its changes to the outer unit, which can still undo
// them; releasing the outermost one commits. On a unit already ended this does nothing.
void TDataMod::Transaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    --m_dm.m_transactionDepth;
    QSqlQuery q(m_dm.database());
    if (!q.exec(QStringLiteral("RELEASE ") + m_name))
        throw DbError(q.lastError().text().toStdString());
}

// The order matters: first the database, then the plain state, then open edits and sort orders,
// then the cursors and counters, and the listeners last, so that they see everything restored.
void TDataMod::Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    --m_dm.m_transactionDepth;
    {
        QSqlQuery q(m_dm.database());
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; the RELEASE
        // after it removes it, and for the outermost unit that ends the transaction.
        q.exec(QStringLiteral("ROLLBACK TO ") + m_name);
        q.exec(QStringLiteral("RELEASE ") + m_name);
    }
    const Saved& s = *m_saved;
    m_dm.maxCil = s.maxCil;
    // The limit is also held by the table's field, so restoring maxCil alone would leave the two
    // apart.
    m_dm.TableCile.setFieldMax("Cislo", s.maxCil);
    // A routes section read may have switched to four-digit lines.
    m_dm.maxLinka = s.maxLinka;
    m_dm.TableSmery.setFieldMax("Linka", s.maxLinka);
    m_dm.TableSM1.setFieldMax("Linka", s.maxLinka);
    m_dm.destinationsByNumber = s.destinationsByNumber;
    m_dm.modified = s.modified;
    m_dm.infra = s.infra;
    m_dm.sortByNumber = s.sortByNumber;
    m_dm.dataVersion = s.dataVersion;
    m_dm.validityCode = s.validityCode;
    m_dm.document = s.document;
    m_dm.rideTableStream = s.rideTableStream;
    // Edits are cancelled before the cursors are read again, because the record being edited may
    // have been undone.
    for (Table* t : m_dm.allTables()) {
        if (t->isEditing())
            t->cancel();
    }
    for (int i = 0; i < kTableCount; ++i)
        m_dm.table(TableId(i)).setIndexName(s.indexNames[size_t(i)]);
    // Every cursor reads its table again; the records it showed may be gone or back.
    for (Table* t : m_dm.allTables())
        t->refresh();
    // While newDatabase rebuilds, its cursors are closed and the tables may not exist after a
    // rollback, so maxKey would throw. An open TablePovely serves as the sign that they do.
    if (m_dm.TablePovely.isOpen())
        m_dm.computeKeyCounters();
    for (const auto& listener : m_dm.m_rollbackListeners)
        listener();
}

// storno is cleared at the start but not at the end, so the caller can still see afterwards
// whether the operation was cancelled.
void TDataMod::runOperation(int selector, const Operation& op)
{
    struct Done {
        bool& working;
        ~Done() { working = false; }
    } done{working};
    storno = false;
    working = true;
    op(selector);
}

void TDataMod::newDatabase(int)
{
    // Cursors must let go of the tables first, since SQLite refuses to drop a table that a running
    // statement still reads.
    closeAllTables();
    progress().progressStart(text(234));
    openDatabase();
    // The validity code and data version belong to the file they came from.
    dataVersion.clear();
    validityCode.clear();
    document = {};
    QSqlDatabase db = database();
    QSqlQuery q(db);
    auto run = [&](const QString& sql) {
        if (!q.exec(sql))
            throw DbError(q.lastError().text().toStdString());
    };
    try {
        // Declared inside the try block, so a failure rolls the unit back, and the dropped tables
        // with it, before the handler ends the progress display.
        Transaction work(*this);
        run(QStringLiteral("DROP TABLE IF EXISTS %1").arg(kDriverTable));
        run(QStringLiteral("CREATE TABLE %1 (tablename TEXT PRIMARY KEY, driver TEXT)").arg(kDriverTable));
        for (TableId id : creationOrder()) {
            const TableDef& d = tableDef(id);
            run(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(d.name));
            for (const QString& sql : d.createStatements())
                run(sql);
            if (!isStaff(id) && setLanguageDriver(id, codeTableName) != 0)
                throw DbError(db.lastError().text().toStdString());
            switch (id) {
            case TableId::Linky: progress().progressStep(5); break;
            case TableId::Zast: progress().progressStep(10); break;
            case TableId::Cile: progress().progressStep(20); break;
            case TableId::MimInfo: progress().progressStep(25); break;
            case TableId::Povely: progress().progressStep(30); break;
            case TableId::Podm: progress().progressStep(40); break;
            case TableId::Smery: progress().progressStep(50); break;
            case TableId::Sluzby: progress().progressStep(60); break;
            default: break;
            }
        }
        work.commit();
    } catch (...) {
        progress().progressEnd();
        throw;
    }
    // Ends the last statement so that it holds nothing while the cursors open.
    q.finish();
    // The standard command group, number 0, key 0.
    TablePovely.open();
    // In an empty table maxKey returns 0, so the record appended below takes key 0. openAllTables
    // then computes the counter again and gets 0 + 1 = 1 for the next group.
    nextCommandGroupKey = maxKey(TableId::Povely, "Ide", 0);
    if (nextCommandGroupKey == 0) {
        TablePovely.append();
        TablePovely.setValue("Cislo", 0);
        TablePovely.setValue("Jmeno", QString::fromStdString(text(99)));
        TablePovely.post();
    }
    TablePovely.close();
    openAllTables();
    progress().progressEnd();
}

// The next free key: with keys 3 and 7 stored it gives 8. MAX over an empty table still returns
// one row, holding NULL, and then whenEmpty is returned as it is, without adding 1.
int TDataMod::maxKey(TableId id, const char* field, int whenEmpty)
{
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT MAX(\"%1\") FROM \"%2\"").arg(field, tableDef(id).name)) || !q.next())
        throw DbError(q.lastError().text().toStdString());
    return q.value(0).isNull() ? whenEmpty : q.value(0).toInt() + 1;
}

// Call this after the tables were changed other than through the cursors, since the counters
// otherwise advance only with posted inserts. For rides, a highest key of 12 in Jizdy and 15 in
// Casy gives 16.
void TDataMod::computeKeyCounters()
{
    nextLineKey = maxKey(TableId::Linky, "Ide", 1);
    nextStopKey = maxKey(TableId::Zast, "Ide", 1);
    nextDestinationKey = maxKey(TableId::Cile, "Ide", 1);
    nextExtraInfoKey = maxKey(TableId::MimInfo, "Ide", 1);
    nextAnnouncementKey = maxKey(TableId::HlasRev, "Ide", 1);
    nextCommandGroupKey = maxKey(TableId::Povely, "Ide", 0);
    nextRouteKey = maxKey(TableId::Smery, "IdeSmeru", 1);
    nextDutyKey = maxKey(TableId::Sluzby, "IdeSluzby", 1);
    // Over rides and times: a key left behind by either must never be handed out again.
    nextRideKey = std::max(maxKey(TableId::Casy, "IdeJizdy", 1), maxKey(TableId::Jizdy, "IdeJizdy", 1));
}

// Also serves to reopen: it closes everything first, so the counters and orders are set on closed
// cursors. The tables must exist already, because computeKeyCounters queries them and throws if
// one is missing.
void TDataMod::openAllTables()
{
    closeAllTables();
    openDatabase();
    computeKeyCounters();

    sortByNumber.fill(false);
    // Sets the index and the matching sort flag together. setTableOrder would not do here, because
    // it leaves a closed table's index alone.
    auto order = [this](Table& t, TableId id, bool byNumber) {
        t.setIndexName(byNumber ? "bycislo" : "byjmeno");
        sortByNumber[size_t(id)] = byNumber;
    };
    order(TableLinky, TableId::Linky, true);
    order(TableZast, TableId::Zast, false);
    order(TableCile, TableId::Cile, destinationsByNumber);
    // The limit is applied again at each opening, so a maxCil changed in the meantime reaches the
    // field.
    TableCile.setFieldMax("Cislo", maxCil);
    order(TablePovely, TableId::Povely, true);
    order(TableMimInfo, TableId::MimInfo, true);
    order(TableHlasRev, TableId::HlasRev, true);
    TableSmery.setIndexName("bylinka");
    TableSluzby.setIndexName("bysluzba");
    TableSM1.setIndexName("bylinka");
    TableS1.setIndexName("bysluzba");

    for (Table* t : {&TableLinky, &TableZast, &TableCile, &TablePovely, &TableMimInfo, &TablePodm, &TablePD,
                     &TableTrasy, &TableSmery, &TableSM1, &TableSM2, &TableS1, &TableS2, &TableS3, &TableCasy,
                     &TableJizdy, &TableSluzby, &TableRevizor, &TableR, &TableTechnik, &TableT, &TableRidic,
                     &TableRd, &TableHlasRev})
        t->open();
    hasData = true;
}

// Closes the cursors but keeps the connection, unlike closeDatabase. Details close before their
// masters: TableCasy, then TableJizdy, then TableSluzby.
void TDataMod::closeAllTables()
{
    for (Table* t : {&TableCasy, &TableJizdy, &TableSluzby, &TableS3, &TableS2, &TableS1, &TableTrasy, &TableSmery,
                     &TableSM2, &TableSM1, &TableZast, &TableCile, &TablePodm, &TablePD, &TablePovely,
                     &TableRevizor, &TableTechnik, &TableRidic, &TableR, &TableT, &TableRd, &TableLinky,
                     &TableMimInfo, &TableHlasRev})
        t->close();
    nextCommandGroupKey = 0;
    hasData = false;
}

void TDataMod::setTableOrder(Table& t, bool byNumber)
{
    // Compares addresses, so a second cursor changes no sort flag, though its index is still
    // switched below.
    for (int i = 0; i < kTableCount; ++i)
        if (&table(TableId(i)) == &t)
            sortByNumber[size_t(i)] = byNumber;
    if (!t.isOpen())
        return;
    t.setIndexName(byNumber ? "bycislo" : "byjmeno"); // keeps the current record
}

int TDataMod::setLanguageDriver(TableId id, const std::string& driver)
{
    QSqlQuery q(database());
    // tablename is the primary key, so a second call for a table replaces its row. The values are
    // bound, so a quote in a driver name cannot break the statement.
    if (!q.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (tablename, driver) VALUES (?, ?)").arg(kDriverTable)))
        return 1;
    q.addBindValue(tableDef(id).name);
    q.addBindValue(QString::fromStdString(driver));
    return q.exec() ? 0 : 1;
}

// A missing row, a missing table and a failed query all come back as an empty string.
std::string TDataMod::languageDriver(TableId id) const
{
    QSqlQuery q(database());
    if (!q.prepare(QStringLiteral("SELECT driver FROM %1 WHERE tablename = ?").arg(kDriverTable)))
        return {};
    q.addBindValue(tableDef(id).name);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString().toStdString();
}

bool TDataMod::checkCommandMemo(const std::vector<std::string>& lines)
{
    // The full qualification is needed: inside the class the bare name means this member and would
    // not reach the free function.
    return kezo::dkezo::checkCommandMemo(lines, v16c, asker());
}

bool TDataMod::postPendingEdits()
{
    // Input is settled on all the cursors before the first post, so the second loop sees every
    // edit that this brings about.
    for (Table* t : allTables())
        t->settleInput();
    for (Table* t : allTables()) {
        if (!t->isEditing())
            continue;
        try {
            // The first refusal ends the loop; edits posted before it stay stored, and the
            // remaining ones stay pending.
            if (!t->post())
                return false;
        } catch (const DbError& e) {
            asker().error(e.what());
            return false;
        }
    }
    return true;
}

// A closed table or one without a pending edit counts as stored. A post that returns false and one
// that throws end alike, with storno set, but only the exception is reported here.
bool TDataMod::storePendingForCheck(Table& record)
{
    if (!record.isOpen() || !record.hasPendingEdit())
        return true;
    try {
        if (record.post())
            return true;
    } catch (const DbError& e) {
        asker().error(e.what());
    }
    storno = true;
    return false;
}

bool TDataMod::askCheckQuestion(const std::string& line1, const std::string& line2)
{
    if (checkDialog().showCheckQuestion(line1, line2) == CheckDialog::Interrupt) {
        storno = true;
        return false;
    }
    return true;
}

TDataMod::AnswerForAll& TDataMod::answerForAll(TableId kind, int which)
{
    // Each kind has two slots; any which other than 0 uses the second.
    return m_answers[size_t(kind)][which ? 1 : 0];
}

void TDataMod::clearAnswersForAll(TableId kind)
{
    m_answers[size_t(kind)] = {};
}

TDataMod::Duplicate TDataMod::askDuplicate(TableId kind, int which, const std::string& line1,
                                           const std::string& line2, bool overwriteAllowed)
{
    AnswerForAll& all = answerForAll(kind, which);
    int answer = all.answer;
    if (!all.set) {
        bool forAll = false;
        // Here line1 and line2 are the caller's, and forAll comes back from the dialog. The
        // question is skipped while an answer for all is stored.
        answer = checkDialog().showCheckError(line1, line2, text(105), text(108), overwriteAllowed, forAll);
        // Esc is a Skip: inserting anyway would only meet the unique index and end the read.
        if (answer == CheckDialog::Closed || (answer == CheckDialog::First && !overwriteAllowed))
            answer = CheckDialog::Second;
        // Stored after the correction above, so closing the dialog with the for-all choice set is
        // remembered as Second, a skip. An Interrupt is not remembered, or the next read would
        // stop unasked.
        if (forAll && answer != CheckDialog::Interrupt)
            all = {true, answer};
    }
    duplicateAnswer = answer;
    if (answer == CheckDialog::Interrupt) {
        storno = true;
        return Duplicate::Interrupt;
    }
    return answer == CheckDialog::First ? Duplicate::Overwrite : Duplicate::Skip;
}

void TDataMod::registerTextImport(int selector, TextImport import)
{
    // A later registration for the same selector replaces the earlier one.
    m_imports[selector] = std::move(import);
}

bool TDataMod::hasTextImport(int selector) const
{
    return m_imports.count(selector) != 0;
}

// An error is reported and ends this file alone; storno is left as it was, so importFolder goes on
// with the next file. Records stored before the error stay, as the unit belongs to
// importTextFiles.
void TDataMod::runImport(int selector, bool reportMissing)
{
    const auto it = m_imports.find(selector);
    if (it == m_imports.end()) {
        if (reportMissing)
            asker().warn(text(1005));
        return;
    }
    try {
        it->second(*this);
    } catch (const Abort&) {
        progress().progressEnd(); // the import has shown its own message
    } catch (const std::exception& e) {
        progress().progressEnd();
        asker().error(formatText(1001, fileName.toStdString()) + "\r" + e.what());
    }
}

void TDataMod::importTextFiles(int selector)
{
    struct Done {
        TDataMod& dm;
        ~Done()
        {
            dm.reading = dm.working = false;
            // An import names its own file; Save still writes the document's.
            dm.fileName = dm.document.fileName;
            dm.fileType = dm.document.fileType;
        }
    } done{*this};
    storno = false;
    working = true;
    reading = true;
    duplicateAnswer = 0;
    // One unit for the whole import: every record stored is kept (an import keeps what it stored before an
    // error or an interrupt), but the writes do not each commit on their own.
    std::optional<Transaction> work;
    // Transaction throws on a closed database, so without one the import starts with no unit.
    if (database().isOpen())
        work.emplace(*this);
    // Locals are destroyed in reverse order, so this commits before work is destroyed, also when
    // an exception passes through. Otherwise the destructor of Transaction would roll the import
    // back. The names in Done are reset last.
    struct Commit {
        std::optional<Transaction>& work;
        ~Commit()
        {
            try {
                if (work)
                    work->commit();
            } catch (...) {
            }
        }
    } commit{work};
    if (selector == selAll) {
        operationTitle = text(213);
        checkDialog().setCheckCaption(operationTitle);
        for (int kind : {selStops, selDestinations, selConditions, selRoutes, selDuties}) {
            // Drops answers left from an earlier run, so each import asks again at its first
            // duplicate.
            clearAnswersForAll(selectorTable(kind));
            importFolder(QString::fromLatin1(importKind(kind)->pattern), kind);
            // An interrupt skips the remaining kinds, but what was imported so far is still
            // committed.
            if (storno)
                break;
        }
        return;
    }
    // A single kind reads the file in fileName, which the caller must have set; afterwards Done
    // puts the document's name back.
    const ImportKind* kind = importKind(selector);
    if (!kind)
        return;
    operationTitle = text(kind->title);
    checkDialog().setCheckCaption(operationTitle);
    clearAnswersForAll(selectorTable(selector));
    runImport(selector, true);
}

void TDataMod::importFolder(const QString& pattern, int kind)
{
    // Sorted by name, so a folder imports the same way on every file system.
    const QDir dir(fileDir);
    const QStringList files =
        dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    // Limits the missing-import warning to one per folder; a folder without matching files gives
    // none.
    bool reported = false;
    for (const QString& f : files) {
        if (storno)
            break;
        fileName = dir.filePath(f);
        if (!hasTextImport(kind)) {
            if (!reported)
                asker().warn(text(1005));
            reported = true;
            continue;
        }
        runImport(kind, false);
    }
}

void TDataMod::setDataSetFile(DataSetOperation read, DataSetOperation generate, OpenOperation open)
{
    m_readDataSet = std::move(read);
    m_generateDataSet = std::move(generate);
    m_openDataSet = std::move(open);
}

// With an opener registered, the whole open is left to it, and it may return false. Without one,
// failures leave as exceptions, and the previous data is already gone when the read begins.
bool TDataMod::openDatabaseFile(const QString& name)
{
    if (!m_readDataSet)
        throw DbError(text(1004));
    if (m_openDataSet)
        return m_openDataSet(*this, name);
    newDatabase();
    // Set after newDatabase and before the read, which takes its file from here.
    fileName = name;
    m_readDataSet(*this, selAll);
    return true;
}

// Neither this nor generateDatabaseFile sets working or clears storno itself; a caller that needs
// this runs them through runOperation, which passes on the same selector.
void TDataMod::readDatabaseFile(int selector)
{
    if (!m_readDataSet)
        throw DbError(text(1004));
    m_readDataSet(*this, selector);
}

void TDataMod::generateDatabaseFile(int selector)
{
    if (!m_generateDataSet)
        throw DbError(text(1004));
    m_generateDataSet(*this, selector);
}

} // namespace kezo::dkezo
