#pragma once
// TDataMod: the one owner of dKEZO's tables, second cursors, key counters, busy and cancel flags, options and
// the identity of the current data set file. Every window and file operation works on these tables.
//
// - Tables: `TableLinky` ... `TableRidic` are the main cursors the windows show; `TableSM1` ... `TableRd` are
//   second cursors that readers, writers and checks walk while the main cursor stays where the user left it.
//   All of them live in one SQLite database file in the working directory.
// - Key counters (`nextLineKey` ...) are wired into the tables: a new record gets the counter's value in its key
//   field and a posted insert advances it. Every stored change sets `modified`.
// - Long operations go through runOperation(selector, op): `storno` cleared, `working` set, and `working`
//   cleared again on every way out (exceptions included). They poll `storno` between records and report through
//   progress(); questions go through asker() (message boxes) and checkDialog() (the check message dialog).
// - Families of tables add their rules as hooks of the tables, register their text imports with
//   registerTextImport() and the data set file with setDataSetFile(), all from installTableFamilies().
#include "common/core/devicecodetable.h"
#include "dbmanager/core/checkdialog.h"
#include "dbmanager/core/dataset.h"
#include "dbmanager/core/progress.h"
#include "dbmanager/core/schema.h"
#include "dbmanager/core/services.h"
#include "common/core/zpdfile.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kezo {
class Asker;
}

namespace kezo::dkezo {

// Which table, file section or command reader an operation works on.
enum TableSelector {
    selAll = 0,
    selStops = 1,
    selDestinations = 2,
    selCommandGroups = 3,
    selConditions = 4,
    selRoutes = 5,
    selDuties = 6,
    selInspectors = 7,
    selServicemen = 8,
    selDrivers = 9,
    selExtraInfo = 10,
    selLines = 11,
    selAnnouncements = 12,
    selStopCommands = 13,
    selDestinationCommands = 14,
    selExtraInfoCommands = 15,
    selLineCommands = 16,
    selAnnouncementCommands = 17,
};
// The table a selector 1..12 fills (its answer-for-all flags belong to that table).
TableId selectorTable(int selector);

// Text and memo fields hold Unicode; files hold Windows-1250 bytes. Memos keep their lines joined by CR LF.
std::string toFileText(const QVariant& field);
QString fromFileText(std::string_view cp1250);
std::vector<std::string> memoLines(const QVariant& memo);
QString memoFromLines(const std::vector<std::string>& cp1250Lines);

// A record's number as the windows show it: leading zeros to `digits` (3, or 4 for four-digit destinations and
// lines); an empty number shows as empty.
QString numberText(const QVariant& number, int digits);

class TDataMod {
public:
    TDataMod();
    ~TDataMod();
    TDataMod(const TDataMod&) = delete;
    TDataMod& operator=(const TDataMod&) = delete;

    // Main tables
    Table TableLinky, TableZast, TableCile, TableMimInfo, TableHlasRev, TablePovely, TablePodm, TableSmery,
        TableTrasy, TableSluzby, TableJizdy, TableCasy, TableRevizor, TableTechnik, TableRidic;
    // Second cursors
    Table TableSM1, TableSM2, TableS1, TableS2, TableS3, TablePD, TableR, TableT, TableRd;

    Table& table(TableId id);
    std::vector<Table*> allTables(); // all 24

    // Working directory and database file. The directory is made by the main window; New makes it again
    // (owner-only) when it has gone.
    void setWorkDir(const QString& dir) { m_workDir = dir; }
    const QString& workDir() const { return m_workDir; }
    QString databaseFile() const;
    // Names of the files this program makes in the working directory (removed at exit, nothing else is).
    static QStringList ownFileNames();
    QSqlDatabase database() const;
    void closeDatabase();

    // Key counters: largest key present + 1 (command groups start at 0, the "Standard" group).
    int nextLineKey = 1, nextStopKey = 1, nextDestinationKey = 1, nextExtraInfoKey = 1, nextAnnouncementKey = 1,
        nextCommandGroupKey = 0, nextRouteKey = 1, nextDutyKey = 1, nextRideKey = 1;

    // Shared state
    bool working = false;  // an operation runs; windows refuse their commands
    bool storno = false;   // cancel asked
    bool reading = false;  // a read or import fills tables
    bool hasData = false;  // tables open with a new or loaded database
    bool modified = false; // the database changed since New, Open or Save (the main window's flag)
    int maxCil = 999, maxLinka = 999;
    bool destinationsByNumber = false;
    bool infra = false, gps = false, v16c = false, hexW = true;
    QString fileName, fileDir;
    int fileType = 3; // 2 = ZPF, 3 = ZPD
    QString dataVersion;      // at most 20 characters
    std::string validityCode; // compiled validity condition, at most 255 bytes
    std::string codeTableName = "anczech";
    DeviceCodeTable codeTable = DeviceCodeTable::builtin(DeviceCodeTable::Builtin::DbManager);
    // The active device code table's conversions (texts written to and read from data set files).
    uint8_t tbkEncode(uint8_t ch) const { return kezo::dkezo::tbkEncode(codeTable, ch); }
    uint8_t tbkDecode(uint8_t code) const { return kezo::dkezo::tbkDecode(codeTable, code); }
    std::string tbkEncodeText(std::string_view text) const { return kezo::dkezo::tbkEncodeText(codeTable, text); }
    std::string generateResult;
    std::string operationTitle; // UTF-8
    int progressMax = 60, progress2Max = 100;
    int duplicateAnswer = 0;
    std::array<bool, kTableCount> sortByNumber{}; // the sort buttons of the named-list windows (down = number)
    std::vector<std::string> lineBuffer;
    QByteArray rideTableStream, rideIndexStream;

    // The data set file the open document came from, which Save writes into: set by a whole-file read and by a
    // completed generation, emptied by New. Reads of one section and text imports (the table windows' Read and
    // Add) set fileName and fileType for their own run only and leave the document's file kind and target alone.
    struct Document {
        QString fileName; // empty: no Save target
        int fileType = 3;
        // Sections the file holds that this build has no reader for: they are not in the tables, so a
        // generation into that file is refused (it would lose them); another file can still be written.
        std::vector<Section> unreadSections;
    };
    Document document;

    // One unit of work on the database. Reads, imports and generation run inside one, which is also what makes
    // bulk writes fast; nested units are savepoints of the outer one. A unit not committed when it ends rolls
    // back: the tables, the key counters, the orders and the file-related state of the data module are as they
    // were when it began, and every open cursor (so every window) shows that.
    class Transaction {
    public:
        explicit Transaction(TDataMod& dm);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();
        void rollback();

    private:
        struct Saved;
        TDataMod& m_dm;
        QString m_name;
        bool m_open = false;
        std::unique_ptr<Saved> m_saved;
    };
    // Told after a rollback restored the data module (the main window keeps its digit setting in step).
    void addRollbackListener(std::function<void()> listener) { m_rollbackListeners.push_back(std::move(listener)); }

    // What the windows provide (defaults: no display, silent answers, every check question interrupts).
    void setProgress(ProgressDisplay* p) { m_progress = p; }
    void setAsker(Asker* a) { m_asker = a; }
    void setCheckDialog(CheckDialog* d) { m_checkDialog = d; }
    ProgressDisplay& progress();
    Asker& asker();
    CheckDialog& checkDialog();

    // Operations
    using Operation = std::function<void(int selector)>;
    void runOperation(int selector, const Operation& op);
    void newDatabase(int selector = selAll);
    void openAllTables();
    void closeAllTables();
    void setTableOrder(Table& t, bool byNumber);
    // The language driver is data kept with the database (never SQL text); 0 = success.
    int setLanguageDriver(TableId id, const std::string& driver);
    std::string languageDriver(TableId id) const; // "" = the engine's default
    // Checks a command memo (Windows-1250 lines) with the V16c option; true when faulty (message shown).
    bool checkCommandMemo(const std::vector<std::string>& lines);
    // Stores every pending edit; false (message shown) when one is refused.
    bool postPendingEdits();
    // A check reads what is stored: the record's pending edit is stored with its rows as one post. Refused (its
    // message shown), the edit stays as typed, storno is set and the check must not run.
    bool storePendingForCheck(Table& record);

    // Check questions and duplicates
    bool askCheckQuestion(const std::string& line1, const std::string& line2); // false = Interrupt (storno set)
    enum class Duplicate { Overwrite, Skip, Interrupt };
    struct AnswerForAll {
        bool set = false;
        int answer = 0;
    };
    AnswerForAll& answerForAll(TableId kind, int which = 0);
    void clearAnswersForAll(TableId kind);
    // Asks about a record that exists (unless this kind's answer for all holds). Esc counts as Skip;
    // Interrupt sets storno.
    Duplicate askDuplicate(TableId kind, int which, const std::string& line1, const std::string& line2,
                           bool overwriteAllowed = true);

    // Text import driver
    using TextImport = std::function<void(TDataMod&)>; // imports `fileName`
    void registerTextImport(int selector, TextImport import);
    bool hasTextImport(int selector) const;
    void importTextFiles(int selector);
    void importFolder(const QString& pattern, int kind);

    // The ZPD/ZPF data set file
    using DataSetOperation = std::function<void(TDataMod&, int selector)>;
    // Open: New and the whole read as one unit; false (message shown) leaves the previous document as it was.
    using OpenOperation = std::function<bool(TDataMod&, const QString& fileName)>;
    // Without `open`, an open is New and a read that always succeeds.
    void setDataSetFile(DataSetOperation read, DataSetOperation generate, OpenOperation open = {});
    bool dataSetFileAvailable() const { return bool(m_readDataSet) && bool(m_generateDataSet); }
    void readDatabaseFile(int selector);     // DbError when not available
    void generateDatabaseFile(int selector); // DbError when not available
    bool openDatabaseFile(const QString& fileName); // DbError when not available

private:
    void openDatabase();
    void runImport(int selector, bool reportMissing);
    int maxKey(TableId id, const char* field, int whenEmpty);
    void computeKeyCounters();

    QString m_workDir;
    QString m_connection;
    ProgressDisplay* m_progress = nullptr;
    Asker* m_asker = nullptr;
    CheckDialog* m_checkDialog = nullptr;
    std::array<std::array<AnswerForAll, 2>, kTableCount> m_answers{};
    std::map<int, TextImport> m_imports;
    DataSetOperation m_readDataSet, m_generateDataSet;
    OpenOperation m_openDataSet;
    int m_transactionDepth = 0;
    int m_savepointSerial = 0;
    std::vector<std::function<void()>> m_rollbackListeners;
};

// Each family of tables installs its rules, imports and file sections here.
void installTableFamilies(TDataMod& dm);

} // namespace kezo::dkezo
