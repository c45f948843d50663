/*
 * Implements a table cursor over an SQLite table through Qt SQL. In memory it keeps the rowids and
 * index key values of the filtered order, while record values are read by rowid when needed.
 * Public moves and searches first settle a pending edit, then call ensureOrder(), then place the
 * cursor and pass the move on to listeners and detail tables. Edits collect in m_buffer until
 * post() writes them, under a savepoint when details have edits too. A write counter shared by the
 * cursors of one connection and table tells each cursor when its order and caches are out of date.
 */
#include "dbmanager/core/dataset.h"

#include "dbmanager/core/collation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstring>
#include <utility>

namespace kezo::dkezo {

namespace {

// Makes an SQL identifier by doubling the quotes inside it, so a"b becomes "a""b". The inner
// QString is a copy because replace() works in place.
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Null and zero-length text count as the same thing; the number 0 and text made of spaces are not
// empty here.
bool isEmptyValue(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// The collations sortsBefore() can ask for. The choice has to match the COLLATE clause that
// fieldExpr() puts into ORDER BY, or the binary search would run over a list sorted by another
// rule.
enum class Collation { Binary, NoCase, Czech };

int sign(qint64 d)
{
    return d < 0 ? -1 : d > 0;
}

// SQLite's BINARY: bytes, then length.
int compareBytes(const QByteArray& a, const QByteArray& b)
{
    // memcmp compares bytes as unsigned, so UTF-8 bytes above 0x7F sort after ASCII. On an equal
    // prefix the shorter text comes first: "ab" before "abc".
    const int c = std::memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    return c != 0 ? sign(c) : sign(a.size() - b.size());
}

// SQLite's NOCASE: bytes of UTF-8 with only ASCII letters folded to lower case.
int compareNoCase(const QByteArray& a, const QByteArray& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Folding goes to lower case, so 'A' (65) counts as 97 and therefore sorts after '_' (95).
        // The uchar cast keeps bytes above 0x7F from comparing as negative numbers.
        const int ca = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] + 32 : uchar(a[i]);
        const int cb = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] + 32 : uchar(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return sign(a.size() - b.size());
}

// Two stored values in the order SQLite sorts them: NULL, numbers, texts (by the collation), blobs.
int compareStored(const QVariant& a, const QVariant& b, Collation collation)
{
    // Whatever is not null, text or a byte array ranks as a number.
    const auto rank = [](const QVariant& v) {
        if (v.isNull())
            return 0;
        if (v.typeId() == QMetaType::QString)
            return 2;
        return v.typeId() == QMetaType::QByteArray ? 3 : 1;
    };
    const int ra = rank(a), rb = rank(b);
    // Different ranks decide at once, for example a number against a text gives 1 - 2 = -1. Two
    // nulls give 0 and leave the decision to the next key or the rowid.
    if (ra != rb || ra == 0)
        return ra - rb;
    if (ra == 1) {
        // Doubles are used only when one side is a double; two integers compare as 64-bit values,
        // since a double cannot tell all integers above 2^53 apart.
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : x > y;
        }
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : x > y;
    }
    if (ra == 3)
        return compareBytes(a.toByteArray(), b.toByteArray());
    switch (collation) {
    case Collation::Czech:
        return sign(czechCompare(a.toString(), b.toString()));
    case Collation::NoCase:
        return compareNoCase(a.toString().toUtf8(), b.toString().toUtf8());
    case Collation::Binary:
        break;
    }
    return compareBytes(a.toString().toUtf8(), b.toString().toUtf8());
}

} // namespace

// Returns the write counter for a key, created as 0 on first use. Nodes of a std::map do not move
// when others are added, so a Table may keep the address of its counter.
uint64_t& writeGeneration(const QString& key)
{
    static std::map<QString, uint64_t> generations;
    return generations[key];
}

// Names match without regard to case. The result is also the position of the value in m_buffer and
// m_current, and -1 means there is no such field.
int TableDef::fieldIndex(const QString& field) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The pointer leads into the definition's own list, so it holds only while that list is unchanged.
// An empty name finds the unnamed index, if there is one.
const IndexDef* TableDef::index(const QString& name) const
{
    for (const IndexDef& i : indexes)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0)
            return &i;
    return nullptr;
}

// Builds the CREATE TABLE statement first and the index statements after it, and they must run in
// that order. An unnamed index of table T is created as the unique index T_primary.
QStringList TableDef::createStatements() const
{
    QStringList out;
    QStringList cols;
    for (const FieldDef& f : fields)
        cols << quoted(f.name) + (f.type == FieldType::Integer || f.type == FieldType::Small ? " INTEGER" : " TEXT");
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(name), cols.join(", "));
    for (const IndexDef& idx : indexes) {
        QStringList parts;
        for (const QString& f : idx.fields) {
            const int fi = fieldIndex(f);
            QString part = quoted(fi >= 0 ? fields[size_t(fi)].name : f);
            // The collation has to be the one fieldExpr() uses in queries, because SQLite can use
            // an index for sorting or comparing text only when the collations agree.
            if (idx.caseInsensitive && fi >= 0 && fields[size_t(fi)].type == FieldType::Text)
                part += QStringLiteral(" COLLATE ") + QLatin1String(textCollation());
            parts << part;
        }
        const QString idxName = name + "_" + (idx.name.isEmpty() ? QStringLiteral("primary") : idx.name);
        const bool unique = idx.unique || idx.name.isEmpty();
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(unique ? "UNIQUE " : "", quoted(idxName), quoted(name), parts.join(", "));
    }
    return out;
}

Table::Table(QString componentName, const TableDef* def) : m_component(std::move(componentName)), m_def(def) {}

// Unlinks both directions: the master forgets this detail, and the details lose their master, so
// neither side keeps a pointer to a destroyed table.
Table::~Table()
{
    if (m_master)
        std::erase(m_master->m_details, this);
    for (Table* d : m_details)
        d->m_master = nullptr;
}

QSqlDatabase Table::database() const
{
    // The false argument keeps Qt from opening the connection as a side effect; exec() checks for
    // an open one and reports it.
    return QSqlDatabase::database(m_connection, false);
}

// The key joins the connection and the lower-case table name, so cursors on one table over one
// connection share a counter. The lookup is done once and the address kept.
uint64_t Table::generation() const
{
    if (!m_generation)
        m_generation = &writeGeneration(m_connection + QLatin1Char('/') + m_def->name.toLower());
    return *m_generation;
}

void Table::touch()
{
    // Called for its side effect: it makes sure m_generation points to the counter before it is
    // raised.
    generation();
    ++*m_generation;
}

// Runs a statement that is prepared once per SQL text and then reused. The returned query is
// shared: running the same text again replaces its result, so callers copy their values out before
// doing anything that could run it again. A closed database, a failed prepare and a failed run all
// throw DbError.
QSqlQuery& Table::exec(const QString& sql, const QVariantList& params) const
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        throw DbError("The database is not open.");
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto prepared = std::make_unique<QSqlQuery>(db);
        // Results are read once from front to back, so Qt need not keep the rows already passed.
        prepared->setForwardOnly(true);
        if (!prepared->prepare(sql))
            throw DbError(prepared->lastError().text().toStdString());
        it = m_statements.emplace(sql, std::move(prepared)).first;
    }
    QSqlQuery& q = *it->second;
    // Values are bound by position, so params must follow the order of the question marks in the
    // text.
    for (qsizetype i = 0; i < params.size(); ++i)
        q.bindValue(int(i), params[i]);
    if (!q.exec()) {
        const QString err = q.lastError().text();
        // A broken unique index is recognised by SQLite's message text and reported as a key
        // violation of this table.
        if (err.contains("UNIQUE constraint", Qt::CaseInsensitive))
            throw DbError(QStringLiteral("Key violation (%1).").arg(m_def->fileName).toStdString());
        throw DbError(err.toStdString());
    }
    return q;
}

// A name the definition does not know falls back to its first index; null comes back only when the
// table has no indexes.
const IndexDef* Table::currentIndex() const
{
    const IndexDef* idx = m_def->index(m_index);
    return idx ? idx : (m_def->indexes.empty() ? nullptr : &m_def->indexes.front());
}

// The field as it appears in conditions and ORDER BY. Text fields of a case-insensitive index
// carry the collation, so searching, ranges and sorting agree with each other and with the index.
QString Table::fieldExpr(const QString& field) const
{
    const IndexDef* idx = currentIndex();
    const int fi = m_def->fieldIndex(field);
    QString e = quoted(fi >= 0 ? m_def->fields[size_t(fi)].name : field);
    if (idx && idx->caseInsensitive && fi >= 0 && m_def->fields[size_t(fi)].type == FieldType::Text)
        e += QStringLiteral(" COLLATE ") + QLatin1String(textCollation());
    return e;
}

// Collects the master link and the range into one condition. The parameters are added in the same
// order as their question marks, and callers that add conditions of their own must keep to that
// order.
Table::Where Table::filter() const
{
    Where w;
    QStringList conds;
    if (m_master) {
        // A closed master, or one without a current record, gives the condition 0, which no row
        // meets. A master in Insert state has no such gap: value() reads the links from its edit
        // buffer.
        if (!m_master->isOpen() || (m_master->m_rowid == 0 && m_master->m_state != State::Insert)) {
            conds << QStringLiteral("0");
        } else {
            for (qsizetype i = 0; i < m_detailFields.size() && i < m_masterFields.size(); ++i) {
                conds << quoted(m_detailFields[i]) + " = ?";
                w.params << m_master->value(m_masterFields[i]);
            }
        }
    }
    if (m_hasRange) {
        const IndexDef* idx = currentIndex();
        for (qsizetype i = 0; idx && i < idx->fields.size() && i < m_rangeLow.size() && i < m_rangeHigh.size(); ++i) {
            // Each field is bounded on its own, not the key as a whole. With low (1, 5) and high
            // (2, 7) the record (1, 9) is left out, because 9 > 7.
            conds << fieldExpr(idx->fields[i]) + " >= ? AND " + fieldExpr(idx->fields[i]) + " <= ?";
            w.params << m_rangeLow[i] << m_rangeHigh[i];
        }
    }
    w.sql = conds.isEmpty() ? QString() : conds.join(" AND ");
    return w;
}

QString Table::orderBy() const
{
    QStringList parts;
    if (const IndexDef* idx = currentIndex())
        for (const QString& f : idx->fields)
            parts << fieldExpr(f);
    // The rowid breaks ties between equal keys and so makes the order total. lowerBound() and the
    // block reads in rowAt() depend on each record having one definite place.
    parts << QStringLiteral("rowid");
    return parts.join(", ");
}

// Brings m_rows, m_keys and the cursor up to date before they are used. If nobody else has
// written, queued records are merged in and at most the position is corrected; otherwise the whole
// order is read again.
void Table::ensureOrder()
{
    if (!isOpen())
        return;
    if (!m_stale && generation() == m_loadedGeneration && !m_pendingAdds.empty())
        addPending();
    // The test is repeated because addPending() may have set m_stale, in which case the full read
    // below takes over.
    if (!m_stale && generation() == m_loadedGeneration) {
        if (m_reposition) {
            m_reposition = false;
            positionOn(m_rowid, m_pos);
        }
        return;
    }
    const Where w = filter();
    QSqlQuery& q = exec(QStringLiteral("SELECT rowid%1 FROM %2%3 ORDER BY %4")
                           .arg(keyColumns(), quoted(m_def->name), w.sql.isEmpty() ? QString() : " WHERE " + w.sql,
                                orderBy()),
                       w.params);
    const IndexDef* idx = currentIndex();
    const int keyCount = idx ? int(idx->fields.size()) : 0;
    // The full read already contains the queued records, so the queue is dropped along with the
    // old lists. Keeping it would add those rows a second time.
    m_rows.clear();
    m_keys.clear();
    m_pendingAdds.clear();
    while (q.next()) {
        m_rows.push_back(q.value(0).toLongLong());
        QVariantList keys;
        keys.reserve(keyCount);
        for (int i = 1; i <= keyCount; ++i)
            keys << q.value(i);
        m_keys.push_back(std::move(keys));
    }
    m_stale = false;
    m_reposition = false;
    m_loadedGeneration = generation();
    // The filter is remembered as SQL text plus values, which lets orderInSync() notice that a
    // master's link values or the range changed although nothing was written.
    m_loadedParams = QVariantList{w.sql} + w.params;
    // Stays on the same record when it is still in the order, otherwise on the nearest valid
    // position.
    positionOn(m_rowid, m_pos);
}

// ", <the current index's fields>" for a select list.
QString Table::keyColumns() const
{
    QString out;
    if (const IndexDef* idx = currentIndex())
        for (const QString& f : idx->fields) {
            const int fi = m_def->fieldIndex(f);
            out += QStringLiteral(", ") + quoted(fi >= 0 ? m_def->fields[size_t(fi)].name : f);
        }
    return out;
}

// Picks the current index's key values out of a full record given in field order, in the same
// sequence as keyColumns() selects them. A field that cannot be found gives null.
QVariantList Table::keysOf(const QVariantList& fields) const
{
    QVariantList keys;
    if (const IndexDef* idx = currentIndex())
        for (const QString& f : idx->fields) {
            const int fi = m_def->fieldIndex(f);
            keys << (fi >= 0 && fi < fields.size() ? fields[fi] : QVariant());
        }
    return keys;
}

// Whether m_rows[row] comes before the record (keys, rowid) in the current order.
bool Table::sortsBefore(size_t row, const QVariantList& keys, qint64 rowid) const
{
    const IndexDef* idx = currentIndex();
    // SQLite did the sorting, so the comparison here follows the collation named by
    // textCollation(). Fields that carry no COLLATE clause compare as bytes.
    const bool czech = qstrcmp(textCollation(), "CZECH") == 0;
    const QVariantList& own = m_keys[row];
    for (qsizetype i = 0; idx && i < idx->fields.size() && i < own.size() && i < keys.size(); ++i) {
        const int fi = m_def->fieldIndex(idx->fields[i]);
        const bool folded =
            idx->caseInsensitive && fi >= 0 && m_def->fields[size_t(fi)].type == FieldType::Text;
        const int c = compareStored(own[i], keys[i],
                                    folded ? (czech ? Collation::Czech : Collation::NoCase) : Collation::Binary);
        if (c != 0)
            return c < 0;
    }
    // With all keys equal the rowid decides, just as the last term of orderBy() does.
    return m_rows[row] < rowid;
}

// Where the record (keys, rowid) stands or would stand in m_rows.
size_t Table::lowerBound(const QVariantList& keys, qint64 rowid) const
{
    // Rows before lo sort before the record, and rows from hi on do not. The loop narrows that gap
    // to nothing, so the result may equal m_rows.size(), meaning the record belongs at the end.
    size_t lo = 0, hi = m_rows.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (sortsBefore(mid, keys, rowid))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The position of the record in m_rows, -1 when it is not there.
int Table::indexOf(qint64 rowid, const QVariantList& keys) const
{
    // Rowid 0 stands for having no record throughout this class.
    if (rowid == 0)
        return -1;
    const size_t lo = lowerBound(keys, rowid);
    if (lo < m_rows.size() && m_rows[lo] == rowid)
        return int(lo);
    // Keys that differ from those in m_keys lead the binary search to a wrong place, so a plain
    // scan has the last word before the record counts as absent.
    const auto it = std::find(m_rows.begin(), m_rows.end(), rowid);
    return it == m_rows.end() ? -1 : int(it - m_rows.begin());
}

// m_rows is what reading the order now would give, but for this cursor's own next write.
bool Table::orderInSync() const
{
    if (!isOpen() || m_stale || m_loadedGeneration != generation())
        return false;
    const Where w = filter();
    // The write counter does not cover the filter: a master that moved, or whose linked field was
    // edited, changes the parameters without any write to this table.
    return QVariantList{w.sql} + w.params == m_loadedParams;
}

void Table::orderRemove(qint64 rowid, int pos, const QVariantList& fields)
{
    // The position is only a hint and is used when it still holds this rowid. The search otherwise
    // needs the values from before the write, as m_keys still has the old keys.
    if (pos < 0 || pos >= int(m_rows.size()) || m_rows[size_t(pos)] != rowid)
        pos = indexOf(rowid, keysOf(fields));
    if (pos < 0)
        return;
    // m_rows and m_keys are parallel lists; each insertion or removal has to be made in both.
    m_rows.erase(m_rows.begin() + pos);
    m_keys.erase(m_keys.begin() + pos);
}

// Puts a stored record into m_rows where reading the order would put it, if it passes the filter.
void Table::orderAdd(qint64 rowid)
{
    const Where w = filter();
    QSqlQuery& q = exec(QStringLiteral("SELECT 1%1 FROM %2 WHERE rowid = ?%3")
                           .arg(keyColumns(), quoted(m_def->name), w.sql.isEmpty() ? QString() : " AND " + w.sql),
                       QVariantList{rowid} + w.params);
    // No row means the record does not pass the filter, for instance after its link field was
    // changed, so it stays out of the order.
    if (!q.next())
        return;
    QVariantList keys;
    // Column 0 is the constant 1 from the select list; the keys start at column 1.
    for (int i = 1; i < q.record().count(); ++i)
        keys << q.value(i);
    q.finish();
    const size_t lo = lowerBound(keys, rowid);
    m_rows.insert(m_rows.begin() + qsizetype(lo), rowid);
    m_keys.insert(m_keys.begin() + qsizetype(lo), std::move(keys));
}

// After this cursor's own write: when the order was current before it, it is mended in place (rereading it
// after every write made bulk edits quadratic); otherwise it is read again when the cursor next moves.
void Table::keepOrder(bool inSync, const std::function<void()>& mend)
{
    // Set first, so that both the early return and a failed mend leave the order marked for a full
    // read.
    m_stale = true;
    if (!inSync)
        return;
    try {
        mend();
    } catch (const DbError&) {
        return;
    }
    // Up to 64 queued records are merged one by one; the 65th makes the order stale and the queue
    // is given up.
    m_stale = m_pendingAdds.size() > 64;
    if (m_stale)
        m_pendingAdds.clear();
    // The caller's touch() has already raised the counter. Taking over the new value marks this
    // write as accounted for, so touch() has to run before keepOrder().
    m_loadedGeneration = generation();
    m_reposition = true;
}

// Records this cursor stored since the order was last used; many of them (a bulk read) are cheaper read anew.
void Table::queueAdd(qint64 rowid)
{
    // A record stored several times is queued once; otherwise it would later appear in the order
    // twice.
    std::erase(m_pendingAdds, rowid);
    m_pendingAdds.push_back(rowid);
}

void Table::addPending()
{
    // The queue is emptied before any work, so a failure halfway cannot leave rows behind that
    // would be added again.
    const std::vector<qint64> rows = std::exchange(m_pendingAdds, {});
    // The filter may have changed since the records were queued; merging them into an order read
    // under another filter would mix two selections.
    if (!orderInSync()) {
        m_stale = true;
        return;
    }
    try {
        for (const qint64 rowid : rows)
            orderAdd(rowid);
    } catch (const DbError&) {
        // A partly merged order does no harm, because the stale mark makes ensureOrder() read it
        // afresh.
        m_stale = true;
    }
}

// Makes a record current if it is in the order, taking its values from the row just fetched.
// Otherwise it falls back to a position: after the last of 5 rows (position 4) is gone, the clamp
// gives 3.
void Table::positionOn(qint64 rowid, int fallbackPos)
{
    if (rowid) {
        QVariantList row = fetchRow(rowid);
        const int pos = indexOf(rowid, keysOf(row));
        if (pos >= 0) {
            m_pos = pos;
            m_rowid = rowid;
            m_current = std::move(row);
            return;
        }
    }
    // The clamp needs at least one row, as its upper bound would be -1 for an empty list.
    if (!m_rows.empty())
        m_pos = std::clamp(fallbackPos, 0, int(m_rows.size()) - 1);
    if (m_rows.empty()) {
        m_pos = -1;
        m_bof = m_eof = true;
    }
    loadCurrent();
}

// Builds the statement on first use and keeps it. Its columns follow the definition's field order,
// so column i is field i for fetchRow().
const QString& Table::fetchSql() const
{
    if (m_fetchSql.isEmpty()) {
        QStringList cols;
        for (const FieldDef& f : m_def->fields)
            cols << quoted(f.name);
        const_cast<QString&>(m_fetchSql) =
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(", "), quoted(m_def->name));
    }
    return m_fetchSql;
}

// A record that is gone gives a row of nulls in full length, so callers may index it by field
// without asking whether it was found.
QVariantList Table::fetchRow(qint64 rowid) const
{
    QVariantList out;
    out.reserve(qsizetype(m_def->fields.size()));
    QSqlQuery& q = exec(fetchSql(), {rowid});
    const bool found = q.next();
    for (int i = 0; i < int(m_def->fields.size()); ++i)
        out << (found ? q.value(i) : QVariant());
    q.finish();
    return out;
}

// A walk (first, next, next ...) reads the rows ahead in growing blocks, each one statement over the cursor's
// own order from the current position; a cursor that writes between its moves reads one row at a time, as a
// block would be stale at once.
QVariantList Table::rowAt(int pos)
{
    const qint64 rowid = m_rows[size_t(pos)];
    // A counted write to the table makes the rows read ahead worthless and starts the block growth
    // over.
    if (m_aheadGeneration != generation()) {
        m_ahead.clear();
        m_aheadGeneration = generation();
        m_aheadStreak = 0;
    }
    if (const auto it = m_ahead.find(rowid); it != m_ahead.end())
        return it->second;
    // The streak counts misses, not moves. The first two misses read 1 row each, the third reads 1
    // << 3 = 8, the next 16, and so on up to 1 << 11 = 2048.
    const int block = m_aheadStreak < 2 ? 1 : 1 << std::min(m_aheadStreak + 1, 11);
    ++m_aheadStreak;
    // Only an order read at this write count matches the statement's rows position for position.
    if (block == 1 || m_stale || m_loadedGeneration != generation())
        return fetchRow(rowid);
    m_ahead.clear();
    QStringList cols{QStringLiteral("rowid")};
    for (const FieldDef& f : m_def->fields)
        cols << quoted(f.name);
    const Where w = filter();
    QSqlQuery& q = exec(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ? OFFSET ?")
                            .arg(cols.join(", "), quoted(m_def->name),
                                 w.sql.isEmpty() ? QString() : " WHERE " + w.sql, orderBy()),
                        w.params + QVariantList{block, pos});
    // The offset equals the position in m_rows because both come from the same filter and ORDER
    // BY. The rowid check in the loop confirms it row by row.
    const int n = int(m_def->fields.size());
    for (int i = pos; q.next() && i < int(m_rows.size()); ++i) {
        const qint64 id = q.value(0).toLongLong();
        if (id != m_rows[size_t(i)])
            break; // the order moved under us: what matches stays
        QVariantList row;
        row.reserve(n);
        for (int c = 1; c <= n; ++c)
            row << q.value(c);
        m_ahead.emplace(id, std::move(row));
    }
    q.finish();
    // If the block did not contain the wanted record, it is read alone.
    const auto it = m_ahead.find(rowid);
    return it != m_ahead.end() ? it->second : fetchRow(rowid);
}

// Takes rowid and values from m_pos. A position outside the list, such as -1 for an empty order,
// gives rowid 0 and a row of nulls in full length.
void Table::loadCurrent()
{
    if (m_pos >= 0 && m_pos < int(m_rows.size())) {
        m_rowid = m_rows[size_t(m_pos)];
        m_current = rowAt(m_pos);
    } else {
        m_rowid = 0;
        m_current = QVariantList(qsizetype(m_def->fields.size()));
    }
}

void Table::notify(Event e)
{
    if (m_disabled > 0)
        return;
    // Works on a copy, so a listener may add or remove listeners while it is being called.
    const auto listeners = m_listeners;
    for (const auto& [id, l] : listeners)
        l(e);
}

// Details come last: listeners and the hook see the new master record before the detail tables
// read their rows for it.
void Table::scrolled()
{
    notify(Event::Scrolled);
    if (afterScroll)
        afterScroll(*this);
    for (Table* d : m_details)
        d->masterMoved();
}

// Called when the master's record or link values may have changed. A pending edit is posted first,
// and if it is refused, by an error or by a hook, it is given up, because the cursor is about to
// leave its rows.
void Table::masterMoved()
{
    if (!isOpen())
        return;
    if (isEditing()) {
        bool posted = false;
        try {
            posted = post();
        } catch (const DbError&) {
        }
        if (!posted)
            cancelWithDetails(); // never the record alone: its rows would be stored without it
    }
    m_stale = true;
    // Clearing the rowid stops ensureOrder() from looking for the former record among the new
    // master's rows.
    m_rowid = 0;
    resetCursor();
}

// Starts over on the first row of the order and sends the details along, so one call renews the
// whole tree below this table.
void Table::resetCursor()
{
    ensureOrder();
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    loadCurrent();
    notify(Event::Reset);
    if (afterScroll)
        afterScroll(*this);
    for (Table* d : m_details)
        d->masterMoved();
}

void Table::open()
{
    if (isOpen())
        return;
    // Checks sqlite_master first, so a missing table is reported by its file name instead of by a
    // later SQL error.
    QSqlQuery& q = exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                       {m_def->name});
    const bool exists = q.next();
    q.finish();
    if (!exists)
        throw DbError(QStringLiteral("Table %1 does not exist.").arg(m_def->fileName).toStdString());
    // Has to precede resetCursor(), since ensureOrder() reads nothing while the table is not open.
    m_state = State::Browse;
    m_stale = true;
    m_rowid = 0;
    m_pos = -1;
    resetCursor();
}

// Ends the cursor without storing a pending edit; the buffer is simply dropped. Open details are
// told at the end and get no rows, because filter() sees a closed master.
void Table::close()
{
    if (!isOpen())
        return;
    m_state = State::Inactive;
    m_buffer.clear();
    m_rows.clear();
    m_keys.clear();
    m_pendingAdds.clear();
    m_reposition = false;
    m_rowid = 0;
    m_pos = -1;
    m_bof = m_eof = true;
    m_current.clear();
    m_rowCache.clear();
    m_ahead.clear();
    m_statements.clear(); // the database may be closed or made anew before the next open
    notify(Event::Reset);
    for (Table* d : m_details)
        d->masterMoved();
}

// Changes the order but not the record: m_rowid is kept, so ensureOrder() finds the same record at
// its new position. A pending edit stays pending.
void Table::setIndexName(const QString& name)
{
    if (m_index == name)
        return;
    m_index = name;
    m_stale = true;
    if (isOpen()) {
        ensureOrder();
        notify(Event::Reset);
    }
}

void Table::refresh()
{
    if (!isOpen())
        return;
    // Forces a full read even if the write counter has not moved, which also picks up changes that
    // were not made through touch().
    m_stale = true;
    m_rowCache.clear();
    ensureOrder();
    notify(Event::Reset);
}

// Navigation first stores a pending edit, its details' edits included, as the table windows expect; a refused
// edit keeps the cursor where it is. What a grid's open cell holds is part of the pending edit.
bool Table::browseMode()
{
    // Has to come first: a value handed over from an open cell may be what turns the record into a
    // pending edit.
    settleInput();
    return !hasPendingEdit() || post();
}

void Table::first()
{
    if (!isOpen() || !browseMode())
        return;
    // Comes after browseMode(), because posting the edit may itself change the order.
    ensureOrder();
    m_pos = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    loadCurrent();
    scrolled();
}

void Table::last()
{
    if (!isOpen() || !browseMode())
        return;
    ensureOrder();
    m_pos = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    loadCurrent();
    scrolled();
}

void Table::next()
{
    if (!isOpen() || !browseMode())
        return;
    ensureOrder();
    if (m_pos + 1 < int(m_rows.size())) {
        ++m_pos;
        m_bof = m_eof = false;
        loadCurrent();
        scrolled();
    } else {
        // On the last row the cursor stays put and only the flag changes, without any
        // notification. A loop that runs until the end flag is set therefore still gets to handle
        // the last row.
        m_eof = true;
    }
}

void Table::prior()
{
    if (!isOpen() || !browseMode())
        return;
    ensureOrder();
    if (m_pos > 0) {
        --m_pos;
        m_bof = m_eof = false;
        loadCurrent();
        scrolled();
    } else {
        m_bof = true;
    }
}

bool Table::moveTo(int row)
{
    if (!isOpen() || !browseMode())
        return false;
    ensureOrder();
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    // Asking for the row that is already current succeeds without a scroll event, so listeners and
    // details are left alone.
    if (row != m_pos) {
        m_pos = row;
        m_bof = m_eof = false;
        loadCurrent();
        scrolled();
    }
    return true;
}

bool Table::isEmpty()
{
    return recordCount() == 0;
}

int Table::recordCount()
{
    ensureOrder();
    return isOpen() ? int(m_rows.size()) : 0;
}

int Table::recNo()
{
    ensureOrder();
    // Counts from 1; 0 means there are no rows.
    return m_rows.empty() ? 0 : m_pos + 1;
}

QString Table::counterText()
{
    // An empty table gives "0/0", and position 2 of 10 rows gives "3/10".
    const int count = recordCount();
    return QStringLiteral("%1/%2").arg(count ? recNo() : 0).arg(count);
}

// The first record of the current order that meets all conds becomes current; false (cursor unchanged) when none.
bool Table::moveToFirstWhere(const QStringList& conds, const QVariantList& params)
{
    // SQLite does the search, in the cursor's own order. The caller must have called ensureOrder()
    // and included the filter's conditions, or positionOn() could not find the hit in m_rows.
    QSqlQuery& q = exec(QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3 LIMIT 1")
                           .arg(quoted(m_def->name), conds.isEmpty() ? QString() : " WHERE " + conds.join(" AND "),
                                orderBy()),
                       params);
    if (!q.next())
        return false;
    const qint64 rowid = q.value(0).toLongLong();
    q.finish();
    positionOn(rowid, m_pos);
    m_bof = m_eof = false;
    scrolled();
    return true;
}

// Fewer values than index fields search by the leading fields only, and surplus values are
// ignored. Text compares under the index's collation.
bool Table::findKey(const QVariantList& values)
{
    if (!isOpen() || !browseMode())
        return false;
    ensureOrder();
    const IndexDef* idx = currentIndex();
    Where w = filter();
    QStringList conds;
    if (!w.sql.isEmpty())
        conds << w.sql;
    for (qsizetype i = 0; idx && i < values.size() && i < idx->fields.size(); ++i) {
        conds << fieldExpr(idx->fields[i]) + " = ?";
        w.params << values[i];
    }
    return moveToFirstWhere(conds, w.params);
}

void Table::findNearest(const QVariantList& values)
{
    if (!isOpen() || !browseMode())
        return;
    ensureOrder();
    const IndexDef* idx = currentIndex();
    Where w = filter();
    QStringList exprs, marks;
    for (qsizetype i = 0; idx && i < values.size() && i < idx->fields.size(); ++i) {
        exprs << fieldExpr(idx->fields[i]);
        marks << QStringLiteral("?");
        w.params << values[i];
    }
    QStringList conds;
    if (!w.sql.isEmpty())
        conds << w.sql;
    // Compares the key as a whole, field by field from the left: for (1, 5) the records (1, 9) and
    // (2, 0) qualify and (1, 4) does not. This differs from a range, which bounds each field
    // separately.
    if (!exprs.isEmpty())
        conds << QStringLiteral("(%1) >= (%2)").arg(exprs.join(", "), marks.join(", "));
    // No key is as great as the one wanted, so the cursor goes to the last record.
    if (!moveToFirstWhere(conds, w.params))
        last();
}

bool Table::locate(const QString& field, const QVariant& value)
{
    if (!isOpen() || !browseMode())
        return false;
    ensureOrder();
    const int fi = m_def->fieldIndex(field);
    if (fi < 0)
        throw DbError(QStringLiteral("Field %1 not found.").arg(field).toStdString());
    Where w = filter();
    QStringList conds;
    if (!w.sql.isEmpty())
        conds << w.sql;
    // The field stands without a collation here, so text must match exactly, even if the current
    // index ignores case. The current order still decides which of several hits comes first.
    conds << quoted(m_def->fields[size_t(fi)].name) + " = ?";
    w.params << value;
    return moveToFirstWhere(conds, w.params);
}

bool Table::gotoBookmark(qint64 bookmark)
{
    if (!isOpen() || !browseMode())
        return false;
    ensureOrder();
    // A bookmark is a rowid. A record hidden by the range or the master link counts as not found,
    // and the cursor stays.
    if (std::find(m_rows.begin(), m_rows.end(), bookmark) == m_rows.end())
        return false;
    positionOn(bookmark, m_pos);
    m_bof = m_eof = false;
    scrolled();
    return true;
}

// While editing, reads see the buffer, otherwise the stored record. A closed table has an empty
// row and gives null.
QVariant Table::fieldValue(int index) const
{
    const QVariantList& row = isEditing() ? m_buffer : m_current;
    return index < row.size() ? row[index] : QVariant();
}

// Runs the lookup's query on each call with the values the record has now, so an edited key field
// shows its new match before posting. The order of keyFields must fit the question marks in the
// SQL.
QVariant Table::lookupValue(const LookupDef& l) const
{
    QVariantList params;
    for (const QString& k : l.keyFields)
        params << value(k);
    QSqlQuery& q = exec(l.sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

// The table's own fields win over a lookup of the same name. An unknown name throws, while a known
// one on a closed table gives null.
QVariant Table::value(const QString& field) const
{
    const int fi = m_def->fieldIndex(field);
    if (fi >= 0)
        return fieldValue(fi);
    for (const LookupDef& l : m_def->lookups)
        if (l.name.compare(field, Qt::CaseInsensitive) == 0)
            return isOpen() ? lookupValue(l) : QVariant();
    throw DbError(QStringLiteral("Field %1 not found.").arg(field).toStdString());
}

// The value before the edit began, as m_current is left alone until the record is written. A new
// record has no such value and gives null.
QVariant Table::storedValue(const QString& field) const
{
    const int fi = m_def->fieldIndex(field);
    if (fi < 0)
        throw DbError(QStringLiteral("Field %1 not found.").arg(field).toStdString());
    return m_state == State::Insert || fi >= m_current.size() ? QVariant() : m_current[fi];
}

bool Table::isNull(const QString& field) const
{
    return isEmptyValue(value(field));
}

std::optional<int> Table::fieldMax(const QString& field) const
{
    const int fi = m_def->fieldIndex(field);
    if (fi < 0)
        return std::nullopt;
    const FieldDef& f = m_def->fields[size_t(fi)];
    const auto it = m_maxOverride.find(f.name);
    // An override counts even when it is empty: it then lifts the definition's maximum, and
    // valueError() falls back to the limit of the field type.
    return it != m_maxOverride.end() ? it->second : f.max;
}

void Table::setFieldMax(const QString& field, std::optional<int> max)
{
    const int fi = m_def->fieldIndex(field);
    if (fi >= 0)
        m_maxOverride[m_def->fields[size_t(fi)].name] = max;
}

namespace {

// For numbers, text made only of spaces is blank too, and setValue() stores it as null.
bool isBlankNumber(const QVariant& v)
{
    return isEmptyValue(v) || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

} // namespace

// Checks a value without storing it and returns the message, or an empty string when the value is
// acceptable. Only the two integer types are checked; blank values pass, as required fields are
// checked on posting.
QString Table::valueError(const QString& field, const QVariant& v) const
{
    const int fi = m_def->fieldIndex(field);
    if (fi < 0)
        return QStringLiteral("Field %1 not found.").arg(field);
    const FieldDef& f = m_def->fields[size_t(fi)];
    if ((f.type != FieldType::Integer && f.type != FieldType::Small) || isBlankNumber(v))
        return {};
    bool ok = false;
    // The whole trimmed text has to be a number: " 12 " passes and "12a" does not.
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (!ok)
        return QStringLiteral("'%1' is not a valid integer value for field '%2'.").arg(v.toString(), f.name);
    // The definition's limits come first, then those of the type: a Small field without any takes
    // -32768 to 32767.
    const qint64 lo = f.min ? *f.min : (f.type == FieldType::Small ? -32768 : INT32_MIN);
    const std::optional<int> mx = fieldMax(f.name);
    const qint64 hi = mx ? *mx : (f.type == FieldType::Small ? 32767 : INT32_MAX);
    if (n < lo || n > hi)
        return QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4.")
            .arg(n)
            .arg(f.name)
            .arg(lo)
            .arg(hi);
    return {};
}

// Changes the edit buffer only; the database is written by postRecord(). The check runs before the
// buffer is touched, so a refused value leaves the old one in place.
void Table::setValue(const QString& field, const QVariant& v)
{
    if (!isEditing())
        throw DbError(QStringLiteral("%1 is not in edit or insert mode.").arg(m_def->fileName).toStdString());
    const QString error = valueError(field, v);
    if (!error.isEmpty())
        throw DbError(error.toStdString());
    const int fi = m_def->fieldIndex(field);
    const FieldDef& f = m_def->fields[size_t(fi)];
    QVariant stored;
    if (f.type == FieldType::Integer || f.type == FieldType::Small) {
        if (!isBlankNumber(v))
            stored = QVariant(v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong()
                                                               : v.toLongLong());
    } else {
        QString s = v.toString();
        // Text that is too long is cut without an error: with size 10, a text of 12 characters
        // keeps its first 10. Other text types are not cut.
        if (f.type == FieldType::Text && f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        // Empty text stays null, so one form of emptiness reaches the database.
        if (!s.isEmpty())
            stored = s;
    }
    m_buffer[fi] = stored;
    notify(Event::RecordChanged);
}

bool Table::edit()
{
    if (!isOpen())
        throw DbError(QStringLiteral("%1 is closed.").arg(m_def->fileName).toStdString());
    if (isEditing())
        return true;
    ensureOrder();
    // With no current record there is nothing to edit, so editing an empty table starts a new
    // record.
    if (m_rowid == 0)
        return insert();
    try {
        if (beforeEdit)
            beforeEdit(*this);
    } catch (const Abort&) {
        return false;
    }
    // The edit works on a copy. m_current keeps the stored values, which storedValue() returns and
    // orderRemove() needs to find the old place.
    m_buffer = m_current;
    m_state = State::Edit;
    notify(Event::StateChanged);
    return true;
}

bool Table::append()
{
    m_appending = true;
    // The destructor clears the flag on each way out, including an exception from insert().
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_appending};
    return insert();
}

bool Table::insert()
{
    if (!isOpen())
        throw DbError(QStringLiteral("%1 is closed.").arg(m_def->fileName).toStdString());
    if (!browseMode())
        return false;
    if (beforeInsert) {
        try {
            beforeInsert(*this);
        } catch (const Abort&) {
            return false;
        }
        // The hook may itself have started an edit on this table or a detail, so that is settled
        // before the buffer is overwritten.
        if (!browseMode())
            return false;
    }
    m_buffer = QVariantList(qsizetype(m_def->fields.size()));
    // Copies the link values from the master, so the new record belongs to it and passes the
    // detail's own filter once stored.
    if (m_master)
        for (qsizetype i = 0; i < m_detailFields.size() && i < m_masterFields.size(); ++i) {
            const int fi = m_def->fieldIndex(m_detailFields[i]);
            if (fi >= 0)
                m_buffer[fi] = m_master->value(m_masterFields[i]);
        }
    if (m_keyCounter) {
        const int fi = m_def->fieldIndex(m_keyField);
        // The counter is only read here. postRecord() advances it, so a cancelled insert uses up
        // no number.
        if (fi >= 0)
            m_buffer[fi] = *m_keyCounter;
    }
    // Set before the details are told, as filter() takes the link values of a master without a
    // stored record only in this state. It also lets onNewRecord fill in fields through
    // setValue().
    m_state = State::Insert;
    // The details follow the master onto its new record, which has none of theirs yet.
    for (Table* d : m_details)
        d->masterMoved();
    try {
        if (onNewRecord)
            onNewRecord(*this);
    } catch (const Abort&) {
        cancel();
        return false;
    }
    notify(Event::StateChanged);
    return true;
}

// Looks down the whole tree, since each detail asks its own details in turn.
bool Table::hasPendingEdit() const
{
    return isEditing() || hasPendingDetails();
}

bool Table::hasPendingDetails() const
{
    return std::any_of(m_details.begin(), m_details.end(), [](const Table* d) { return d->hasPendingEdit(); });
}

// Stores the edit of this record and of all details below it. False means a hook refused it, and
// errors are thrown.
bool Table::post()
{
    settleInput();
    // A single statement is atomic by itself, so without pending details no savepoint is needed.
    if (!hasPendingDetails())
        return postRecord({});
    // A record is stored with its rows or not at all: a row refused, or the record refused after its rows were
    // written, leaves the database as it was and the record and every row in edit as typed.
    std::vector<SavedCursor> saved;
    // Taken before the first write, since each detail that posts replaces its buffer and state.
    saveCursors(saved);
    QSqlQuery sp(database());
    if (!sp.exec(QStringLiteral("SAVEPOINT kezo_post")))
        throw DbError(sp.lastError().text().toStdString());
    bool released = false;
    // Handed to postRecord() to run after the record is written but before the cursor leaves edit
    // mode, so a failed release can still be rolled back with the edit intact.
    const auto release = [&] {
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("RELEASE kezo_post")))
            throw DbError(q.lastError().text().toStdString());
        released = true;
    };
    bool stored = false;
    try {
        // Details are written before the master, and the first refusal stops the rest. A detail
        // with pending details opens a savepoint of the same name; SQLite resolves the name to the
        // innermost one, so the levels nest.
        stored = std::all_of(m_details.begin(), m_details.end(),
                             [](Table* d) { return !d->hasPendingEdit() || d->post(); });
        if (stored && !isEditing())
            release();
        else if (stored)
            stored = postRecord(release);
    } catch (...) {
        // After the release the data is stored, so an error from a later hook must not undo the
        // cursors. An error in the rollback itself is dropped in favour of the one that caused it.
        if (!released) {
            try {
                rollBack(saved);
            } catch (const DbError&) {
            }
        }
        throw;
    }
    if (!stored && !released)
        rollBack(saved);
    return stored;
}

// Adds this cursor and then its details, so masters stand before their details in the list, which
// rollBack() relies on. m_current is not saved because the reread fetches it again.
void Table::saveCursors(std::vector<SavedCursor>& out) const
{
    out.push_back(SavedCursor{const_cast<Table*>(this), m_state, m_buffer, m_rowid, m_pos, m_bof, m_eof,
                              m_keyCounter ? std::optional<int>(*m_keyCounter) : std::nullopt});
    for (const Table* d : m_details)
        d->saveCursors(out);
}

void Table::rollBack(const std::vector<SavedCursor>& saved)
{
    {
        QSqlQuery q(database());
        // ROLLBACK TO undoes the changes but leaves the savepoint open, hence the RELEASE after
        // it. The error text is taken in between, before the next statement replaces it.
        const bool undone = q.exec(QStringLiteral("ROLLBACK TO kezo_post"));
        const QString error = q.lastError().text();
        q.exec(QStringLiteral("RELEASE kezo_post"));
        if (!undone)
            throw DbError(error.toStdString());
    }
    // All cursors get their state back before any is read again, because a detail's filter uses
    // its master's state and buffer.
    for (const SavedCursor& s : saved) {
        Table& t = *s.table;
        t.m_state = s.state;
        t.m_buffer = s.buffer;
        t.m_rowid = s.rowid;
        t.m_pos = s.pos;
        t.m_bof = s.bof;
        t.m_eof = s.eof;
        if (t.m_keyCounter && s.keyCounter)
            *t.m_keyCounter = *s.keyCounter;
        t.m_stale = true;
        t.m_reposition = false;
        t.m_pendingAdds.clear();
        t.m_rowCache.clear();
        t.touch(); // the other cursors on the table read it again too
    }
    // Masters first, as a detail's rows are those of its master's record.
    for (const SavedCursor& s : saved) {
        s.table->ensureOrder();
        s.table->notify(Event::Reset);
    }
}

// Writes this record alone. The order matters: hook, required fields, SQL, the callback, and only
// then the cursor's own state, so an exception up to that point leaves the record in edit.
bool Table::postRecord(const std::function<void()>& written)
{
    if (!isEditing())
        return true;
    try {
        if (beforePost)
            beforePost(*this);
    } catch (const Abort&) {
        return false;
    }
    // Checked after beforePost, which gives the hook the chance to fill in missing values.
    for (size_t i = 0; i < m_def->fields.size(); ++i)
        if (m_def->fields[i].required && isEmptyValue(m_buffer[qsizetype(i)]))
            throw DbError(QStringLiteral("Field '%1' must have a value.").arg(m_def->fields[i].name).toStdString());
    // Both statements list all fields in definition order, which is the order of m_buffer, so the
    // buffer can be bound as it is.
    if (m_insertSql.isEmpty()) {
        QStringList cols, marks, sets;
        for (const FieldDef& f : m_def->fields) {
            cols << quoted(f.name);
            marks << QStringLiteral("?");
            sets << quoted(f.name) + " = ?";
        }
        m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(quoted(m_def->name), cols.join(", "), marks.join(", "));
        m_updateSql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(m_def->name), sets.join(", "));
    }
    const bool inserting = m_state == State::Insert;
    // Has to be asked before the write, as touch() raises the counter and the answer would then be
    // false.
    const bool inSync = orderInSync();
    const QVariantList before = m_current;
    const int beforePos = m_pos;
    if (inserting) {
        QSqlQuery& q = exec(m_insertSql, m_buffer);
        m_rowid = q.lastInsertId().toLongLong();
        if (m_keyCounter) {
            const int fi = m_def->fieldIndex(m_keyField);
            // The key may have been changed by hand, and the counter must end up above it without
            // running backwards. At 7, a stored key of 12 makes it 13, while a key of 3 makes it
            // 8.
            const int key = fi >= 0 ? m_buffer[fi].toInt() : *m_keyCounter;
            *m_keyCounter = std::max(*m_keyCounter + 1, key + 1);
        }
    } else {
        QVariantList params = m_buffer;
        params << m_rowid;
        QSqlQuery& q = exec(m_updateSql, params);
        // An update that hits no row means the record was deleted in the meantime.
        if (q.numRowsAffected() == 0)
            throw DbError(QStringLiteral("The record of %1 no longer exists.").arg(m_def->fileName).toStdString());
    }
    if (written)
        written();
    touch();
    m_current = m_buffer;
    m_buffer.clear();
    m_state = State::Browse;
    // An update takes the record from its old place, found by the old values, and queues it for
    // its new one. The insertion waits for the next ensureOrder(), so several writes in a row do
    // not each pay for it.
    keepOrder(inSync, [&] {
        if (!inserting)
            orderRemove(m_rowid, beforePos, before);
        queueAdd(m_rowid);
    });
    m_rowCache.clear();
    if (afterPost)
        afterPost(*this);
    if (onModified)
        onModified();
    notify(Event::Reset);
    for (Table* d : m_details)
        d->masterMoved();
    return true;
}

void Table::cancel()
{
    // What an open cell holds is part of the edit given up, also before it reached the record.
    tellInputHolders(false);
    if (!isEditing())
        return;
    if (beforeCancel) {
        // A hook that refuses cannot keep the edit: cancel() is also how close() and delete end it.
        try {
            beforeCancel(*this);
        } catch (const Abort&) {
        }
        // The hook may have ended the edit itself, and then nothing is left to do.
        if (!isEditing())
            return;
    }
    const bool inserting = m_state == State::Insert;
    // insert() left m_rowid and m_current alone, so leaving Insert state shows the former record
    // again without a read.
    m_state = State::Browse;
    m_buffer.clear();
    notify(Event::StateChanged);
    // A new record given up takes what its details were typing; they follow the master back to its record.
    if (inserting)
        for (Table* d : m_details) {
            d->cancel();
            d->masterMoved();
        }
}

// Works from the deepest details upwards, so no detail edit remains when its master's edit ends.
void Table::cancelWithDetails()
{
    for (Table* d : m_details)
        d->cancelWithDetails();
    cancel();
}

bool Table::deleteRecord()
{
    if (!isOpen())
        throw DbError(QStringLiteral("%1 is closed.").arg(m_def->fileName).toStdString());
    // A new record was never stored, so deleting it means cancelling it, and the delete hooks are
    // not called.
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    ensureOrder();
    if (m_rowid == 0)
        return false;
    try {
        if (beforeDelete)
            beforeDelete(*this);
    } catch (const Abort&) {
        return false;
    }
    // Comes after the hook has agreed, so a refused delete keeps the edits.
    cancelWithDetails();
    const bool inSync = orderInSync();
    exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_def->name)), {m_rowid});
    touch();
    m_rowCache.clear();
    keepOrder(inSync, [&] {
        // m_current still has the deleted record's values, from which its place can be found if
        // m_pos no longer fits.
        orderRemove(m_rowid, m_pos, m_current);
        std::erase(m_pendingAdds, m_rowid);
    });
    // Without a rowid the cursor is placed by position. Deleting position 2 of 5 lands on the
    // record that followed it, and deleting position 4 lands on 3.
    m_rowid = 0;
    ensureOrder();
    if (afterDelete)
        afterDelete(*this);
    if (onModified)
        onModified();
    notify(Event::Reset);
    for (Table* d : m_details)
        d->masterMoved();
    return true;
}

// Deletes all rows of the table, also those outside the range or master link, and without the
// delete hooks. A pending edit is cancelled, not stored.
void Table::emptyTable()
{
    cancel();
    exec(QStringLiteral("DELETE FROM %1").arg(quoted(m_def->name)), {});
    touch();
    m_rowCache.clear();
    if (onModified)
        onModified();
    if (isOpen()) {
        m_stale = true;
        m_rowid = 0;
        resetCursor();
    }
}

// Limits the rows by the current index's fields and goes to the first one. If the pending edit is
// refused, the former range stays. On a closed table the range takes effect on opening.
void Table::setRange(const QVariantList& low, const QVariantList& high)
{
    if (!browseMode())
        return;
    m_rangeLow = low;
    m_rangeHigh = high;
    m_hasRange = true;
    m_stale = true;
    if (isOpen()) {
        m_rowid = 0;
        resetCursor();
    }
}

void Table::cancelRange()
{
    if (!m_hasRange || !browseMode())
        return;
    m_hasRange = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    m_stale = true;
    if (isOpen()) {
        // Unlike setRange(), this keeps the rowid, so the current record stays current in the
        // wider selection.
        ensureOrder();
        notify(Event::Reset);
    }
}

// Links fields pairwise by position in the two lists. The table leaves its former master first,
// and a null master only detaches it. The rows are read again at the next use, not here.
void Table::setMaster(Table* master, const QStringList& masterFields, const QStringList& detailFields)
{
    if (m_master)
        std::erase(m_master->m_details, this);
    m_master = master;
    m_masterFields = masterFields;
    m_detailFields = detailFields;
    if (m_master)
        m_master->m_details.push_back(this);
    m_stale = true;
}

// The counter belongs to the caller and must outlive its use here. insert() proposes its value as
// the key, and postRecord() moves it on.
void Table::setKeyCounter(const QString& field, int* counter)
{
    m_keyField = field;
    m_keyCounter = counter;
}

void Table::disableControls()
{
    ++m_disabled;
}

void Table::enableControls()
{
    // Calls may nest, and only the last one reports, with a single Reset for all that happened
    // meanwhile. A call without a matching disableControls() does nothing.
    if (m_disabled > 0 && --m_disabled == 0)
        notify(Event::Reset);
}

// Tells the listeners at once even while controls are disabled, which notify() would not do.
void Table::showCurrentNow()
{
    const auto listeners = m_listeners;
    for (const auto& [id, l] : listeners)
        l(Event::Reset);
}

int Table::addListener(Listener listener)
{
    // Listeners and input holders draw from the same number sequence, so an id is never given to
    // both.
    const int id = m_nextListener++;
    m_listeners[id] = std::move(listener);
    return id;
}

void Table::removeListener(int id)
{
    m_listeners.erase(id);
}

int Table::addInputHolder(InputHolder holder)
{
    const int id = m_nextListener++;
    m_inputHolders[id] = std::move(holder);
    return id;
}

void Table::removeInputHolder(int id)
{
    m_inputHolders.erase(id);
}

void Table::settleInput()
{
    tellInputHolders(true);
}

void Table::tellInputHolders(bool handOver)
{
    // A disabled table ends the walk for its whole branch: its details' holders are not asked
    // either.
    if (m_disabled > 0)
        return;
    if (!m_inputHolders.empty()) {
        // A copy again, since a holder may unregister while it is being called.
        const auto holders = m_inputHolders;
        for (const auto& [id, holder] : holders)
            holder(handOver);
    }
    for (Table* d : m_details)
        d->tellInputHolders(handOver);
}

int Table::columnCount() const
{
    return int(m_def->fields.size() + m_def->lookups.size());
}

QString Table::columnName(int column) const
{
    if (column < 0)
        return {};
    if (column < int(m_def->fields.size()))
        return m_def->fields[size_t(column)].name;
    // Lookups follow the fields: with 5 fields and 2 lookups, column 6 is the second lookup, and
    // column 7 has no name.
    column -= int(m_def->fields.size());
    return column < int(m_def->lookups.size()) ? m_def->lookups[size_t(column)].name : QString();
}

// Reads a cell of any row without moving the cursor. A row or column out of range gives null.
QVariant Table::rowValue(int row, int column)
{
    ensureOrder();
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= columnCount())
        return {};
    const qint64 rowid = m_rows[size_t(row)];
    // The cache is dropped after a counted write, and also when it has passed 4096 rows, which
    // bounds its memory during long scrolling.
    if (m_cacheGeneration != generation() || m_rowCache.size() > 4096) {
        m_rowCache.clear();
        m_cacheGeneration = generation();
    }
    auto it = m_rowCache.find(rowid);
    if (it == m_rowCache.end())
        it = m_rowCache.emplace(rowid, fetchRow(rowid)).first;
    // A record being inserted is not one of the rows yet: the current row keeps showing its own values.
    const QVariantList& values = (rowid == m_rowid && m_state == State::Edit) ? m_buffer : it->second;
    if (column < int(m_def->fields.size()))
        return values[column];
    const LookupDef& l = m_def->lookups[size_t(column) - m_def->fields.size()];
    QVariantList params;
    for (const QString& k : l.keyFields) {
        // The lookup keys come from the row asked for, not from the current record as in
        // lookupValue(); otherwise each row would show the same match.
        const int fi = m_def->fieldIndex(k);
        params << (fi >= 0 ? values[fi] : QVariant());
    }
    QSqlQuery& q = exec(l.sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

} // namespace kezo::dkezo
