#pragma once
// dKEZO's small dataset layer over SQLite (Qt Sql). A `Table` is one cursor over one table of the database,
// read in the order of one of its indexes, the way the table windows, file readers and checks walk the data:
//
//   Table t("TableZast", &def); t.setConnection(name); t.setIndexName("byjmeno"); t.open();
//   for (t.first(); !t.eof(); t.next()) use(t.value("Jmeno"));
//   t.append(); t.setValue("Cislo", 12); if (!t.post()) { vetoed by a hook }
//
// States: Inactive (closed), Browse, Edit, Insert. Hooks may veto by calling abortSilently() (the change is
// refused without a further message); faults of the data itself (a required field empty, a value outside its
// limits, a duplicate in a unique index, an engine error) throw DbError with a message for the user.
// Several Table objects may be cursors on the same SQL table; each sees the others' writes when it next moves.
// Text and memo fields are Unicode (QString) here; file code converts them at the file's edge (Windows-1250).
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace kezo::dkezo {

enum class FieldType { Integer, Small, Text, Memo };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0; // characters of a text field; longer values are cut when set
    bool required = false;
    std::optional<int> min{}, max{}; // checked when a value is set
};

struct IndexDef {
    QString name; // empty: the primary index
    QStringList fields;
    bool unique = false;
    bool caseInsensitive = false; // text fields compare with the Czech collation
};

// A computed, not stored, field: `sql` selects one value; its "?" are bound to `keyFields` of the current record.
struct LookupDef {
    QString name;
    QStringList keyFields;
    QString sql;
};

struct TableDef {
    QString name;     // the SQL table name
    QString fileName; // the table's name as the users know it ("Linky.DB")
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes; // the primary index first
    std::vector<LookupDef> lookups;

    int fieldIndex(const QString& field) const; // -1 when missing; case-insensitive like the engine
    const IndexDef* index(const QString& name) const;
    // SQL that creates the table and its indexes (the table must not exist).
    QStringList createStatements() const;
};

// A fault of the data or the engine; what() is a UTF-8 message for the user.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown by a hook to refuse the change silently.
struct Abort {};
[[noreturn]] inline void abortSilently()
{
    throw Abort{};
}

class Table {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    // What a bound window needs to know: Reset = reread everything (opened, closed, refreshed, order or range
    // changed, controls attached again); Scrolled = another record is current; RecordChanged = the current
    // record's values changed (set, posted); StateChanged = browse/edit/insert changed.
    enum class Event { Reset, Scrolled, RecordChanged, StateChanged };
    using Hook = std::function<void(Table&)>;
    using Listener = std::function<void(Event)>;

    Table(QString componentName, const TableDef* def);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const QString& componentName() const { return m_component; }
    const TableDef& def() const { return *m_def; }
    void setConnection(const QString& connectionName)
    {
        m_connection = connectionName;
        m_generation = nullptr;
        m_statements.clear();
    }
    QSqlDatabase database() const;

    // Opening and order
    void open();  // throws DbError when the table does not exist
    void close(); // a pending edit or insert is cancelled
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    // This record or a row of its details is in edit: there is something to store.
    bool hasPendingEdit() const;
    // A row of its details (or of theirs) is in edit.
    bool hasPendingDetails() const;
    // "" = primary. Changing it on an open table keeps the current record.
    void setIndexName(const QString& name);
    const QString& indexName() const { return m_index; }
    void refresh(); // rereads the table keeping the current record where it still exists
    // Counts the writes to the table through any cursor of this connection (a walk that wrote nothing need not
    // reread it).
    uint64_t writeCount() const { return generation(); }

    // Navigation (on the current order, range and master record)
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int row); // 0-based
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty();
    int recordCount();
    int recNo(); // 1-based; 0 when empty
    // "%d/%d" of recNo and recordCount, "0/0" when empty: the record counter of the table's window.
    QString counterText();
    // Exact match of the leading fields of the current index; false (cursor unchanged) when none.
    bool findKey(const QVariantList& values);
    // The first record whose index fields are >= values; the last record when none is.
    void findNearest(const QVariantList& values);
    bool locate(const QString& field, const QVariant& value);
    qint64 bookmark() const { return m_rowid; } // 0 when there is no current record
    bool gotoBookmark(qint64 bookmark);

    // Values of the current record (the edit buffer while editing); lookups by their names.
    QVariant value(const QString& field) const;
    // The current record's field as stored, whatever the edit buffer holds; null while inserting.
    QVariant storedValue(const QString& field) const;
    int intValue(const QString& field) const { return value(field).toInt(); }
    QString stringValue(const QString& field) const { return value(field).toString(); }
    bool isNull(const QString& field) const;
    // Only while editing; checks the field's limits and type (DbError), cuts texts to their size.
    void setValue(const QString& field, const QVariant& value);
    // What setValue would refuse the value with (a number field given text that is not a whole number, or a number
    // outside the field's limits), for a window to check what is typed or pasted before it reaches the record;
    // empty when the value is acceptable. Also usable outside editing.
    QString valueError(const QString& field, const QVariant& value) const;
    void setFieldMax(const QString& field, std::optional<int> max); // a limit that changes at run time
    std::optional<int> fieldMax(const QString& field) const;

    // Changes. Each returns false when a hook vetoed it.
    bool edit();
    // A new record. The engine keeps no physical order; append() only tells the beforeInsert hook that the
    // record goes behind the last one (isAppending()).
    bool insert();
    bool append();
    bool isAppending() const { return m_appending; }
    // Throws DbError on a fault of the data; the state then stays Edit/Insert. The details' rows in edit are
    // stored first, as a move stores them: a record is stored with its rows or not at all. A row refused, or the
    // record refused after its rows, leaves nothing of them stored and the record and its rows in edit as typed.
    bool post();
    void cancel();
    // Gives up the edit of this record and of its details' rows: never the record alone.
    void cancelWithDetails();
    // Asked and refused by beforeDelete, which sees the record as stored, before anything is given up: a delete
    // that does not go through leaves the edit, the details' too; one that does drops them with the record.
    bool deleteRecord();
    void emptyTable(); // every record of the table (not only of the range)

    // Ranges on the leading fields of the current index; each field lies between its two bounds.
    void setRange(const QVariantList& low, const QVariantList& high);
    void cancelRange();
    // Master/detail: this table shows only the records whose detailFields equal the master's masterFields;
    // it follows every move of the master, onto a new record and back when that is given up, and new records
    // get the master's values.
    void setMaster(Table* master, const QStringList& masterFields, const QStringList& detailFields);
    Table* master() const { return m_master; }

    // Surrogate key: a new record gets *counter in `field`; a posted insert advances the counter by one.
    void setKeyCounter(const QString& field, int* counter);

    // Windows detach while an operation walks the table; attaching again sends Reset. Nested.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }
    // Lets the windows show the current record now, even while detached (a question about it follows).
    void showCurrentNow();
    int addListener(Listener listener);
    void removeListener(int id);
    // A control that holds typed input it has not handed to the record yet (a grid's open cell) registers here.
    // Before the table or its master moves, inserts or stores, and when a command asks by settleInput(), it is
    // told to hand that input over (true) as its own confirming key would; a cancel tells it to drop it (false).
    // Not while the controls are detached.
    using InputHolder = std::function<void(bool handOver)>;
    int addInputHolder(InputHolder holder);
    void removeInputHolder(int id);
    void settleInput(); // this table's holders, then its details'

    // Runs a statement on the cursor's connection, prepared once per cursor and statement text (bulk loops run
    // the same few statements thousands of times); the values are bound by position. The result is valid until
    // the same text runs again on this cursor. Throws DbError.
    QSqlQuery& query(const QString& sql, const QVariantList& params) const { return exec(sql, params); }

    // Read access by row for item models; does not move the cursor.
    int rowCount() { return recordCount(); }
    QVariant rowValue(int row, int column); // column: fields, then lookups
    int columnCount() const;
    QString columnName(int column) const;

    // Hooks of the table's rules (one each); a hook may call abortSilently().
    Hook beforeInsert; // before the state changes; the current record is still the one the insert stands on
    Hook onNewRecord;
    Hook beforeEdit;
    Hook beforePost;
    Hook afterPost;
    Hook beforeDelete;
    Hook afterDelete;
    Hook afterScroll;
    Hook beforeCancel; // only when an edit or insert is cancelled
    // Called after every stored change (post, delete, empty): the database's modified flag.
    std::function<void()> onModified;

private:
    struct SavedCursor {
        Table* table;
        State state;
        QVariantList buffer;
        qint64 rowid;
        int pos;
        bool bof, eof;
        std::optional<int> keyCounter;
    };
    void saveCursors(std::vector<SavedCursor>& out) const;
    void rollBack(const std::vector<SavedCursor>& saved); // of the savepoint a post with rows opened
    // The record's own part of post(); `written` runs once its row is written, before anything else changes.
    bool postRecord(const std::function<void()>& written);
    struct Where {
        QString sql;
        QVariantList params;
    };
    bool browseMode();
    Where filter() const;
    QString orderBy() const;
    QString fieldExpr(const QString& field) const;
    const IndexDef* currentIndex() const;
    void ensureOrder();
    void loadCurrent();
    void positionOn(qint64 rowid, int fallbackPos);
    bool moveToFirstWhere(const QStringList& conds, const QVariantList& params);
    QString keyColumns() const;
    QVariantList keysOf(const QVariantList& fields) const;
    bool sortsBefore(size_t row, const QVariantList& keys, qint64 rowid) const;
    size_t lowerBound(const QVariantList& keys, qint64 rowid) const;
    int indexOf(qint64 rowid, const QVariantList& keys) const;
    bool orderInSync() const;
    void orderRemove(qint64 rowid, int pos, const QVariantList& fields);
    void orderAdd(qint64 rowid);
    void queueAdd(qint64 rowid);
    void addPending();
    void keepOrder(bool inSync, const std::function<void()>& mend);
    QVariantList fetchRow(qint64 rowid) const;
    QVariant lookupValue(const LookupDef& l) const;
    QVariant fieldValue(int index) const;
    void notify(Event e);
    void scrolled();
    void masterMoved();
    void resetCursor();
    void tellInputHolders(bool handOver);
    QSqlQuery& exec(const QString& sql, const QVariantList& params) const;
    uint64_t generation() const;
    QVariantList rowAt(int pos); // the stored fields of m_rows[pos], read ahead in blocks on a walk
    const QString& fetchSql() const;
    void touch();

    QString m_component;
    const TableDef* m_def;
    QString m_connection;
    QString m_index;
    State m_state = State::Inactive;
    std::vector<qint64> m_rows;
    std::vector<QVariantList> m_keys; // the index fields of each of m_rows, as stored
    QVariantList m_loadedParams;      // the filter's values m_rows was read with
    bool m_stale = true;
    std::vector<qint64> m_pendingAdds; // stored by this cursor, not yet put into m_rows
    bool m_reposition = false; // m_rows was kept up to date by a write; find the current record in it again
    uint64_t m_loadedGeneration = 0;
    int m_pos = -1;
    qint64 m_rowid = 0;
    bool m_bof = true;
    bool m_eof = true;
    QVariantList m_current; // stored fields of the current record
    QVariantList m_buffer;  // while editing
    std::map<QString, std::optional<int>> m_maxOverride;
    QVariantList m_rangeLow, m_rangeHigh;
    bool m_hasRange = false;
    Table* m_master = nullptr;
    QStringList m_masterFields, m_detailFields;
    std::vector<Table*> m_details;
    QString m_keyField;
    int* m_keyCounter = nullptr;
    int m_disabled = 0;
    bool m_appending = false;
    std::map<int, Listener> m_listeners;
    int m_nextListener = 1;
    std::map<int, InputHolder> m_inputHolders;
    std::map<qint64, QVariantList> m_rowCache;
    uint64_t m_cacheGeneration = 0;
    mutable std::unordered_map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    mutable uint64_t* m_generation = nullptr; // this table's write counter, found once
    QString m_fetchSql, m_insertSql, m_updateSql;
    // Rows read ahead for a walk; valid while the table's write counter stays at m_aheadGeneration.
    std::unordered_map<qint64, QVariantList> m_ahead;
    uint64_t m_aheadGeneration = 0;
    int m_aheadStreak = 0;
};

// The write counter of one table of one connection ("<connection>/<table>"): bumped by every write, so the
// other cursors on that table know to read it again.
uint64_t& writeGeneration(const QString& key);

} // namespace kezo::dkezo
