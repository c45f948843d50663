/*
 * Keeps the conditions table consistent and moves its rows between the database, the data set
 * file's section and text files. The table holds condition texts and the section holds byte code,
 * so writing compiles the rows, while reading converts code back to text and cuts it into memo
 * lines. Both importers read their input before storing a row, then go from number 255 down to 1,
 * because the compiler accepts "$n" only when condition n exists. Rules hooked to the table check
 * posts, deletes and edits; a flag kept per data module turns the compile check off during such
 * bulk reading.
 */
#include "dbmanager/core/conditionops.h"

#include "common/core/asker.h"
#include "common/core/textlines.h"
#include "dbmanager/core/conditionstrings.h"
#include "dbmanager/core/namedlist.h"
#include "dbmanager/core/namedlistops.h"
#include "dbmanager/core/tablewalk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

namespace kezo::dkezo {

namespace {

// Texts
constexpr int kAccessDenied = 500;
constexpr int kRow = 549;
constexpr int kNumberError = 565;
constexpr int kDamagedSection = 1403;
constexpr int kCannotWrite = 1405;
constexpr int kConditionsTitle = 203;
constexpr int kErrorInCondition = 1720;
constexpr int kUsedInRoutesNoDelete = 1721;
constexpr int kUsedInConditionNoDelete = 1722;
constexpr int kReallyDelete = 1723;
constexpr int kUsedInRoutesNoRenumber = 1724;
constexpr int kNumberExists = 1725;
constexpr int kSavingTitle = 1726;
constexpr int kNumberRange = 1790;
constexpr int kUsedInConditionNoRenumber = 1791;

constexpr size_t kSplitWidth = 80;
constexpr size_t kSectionDescriptionKept = 40;

// What the rules need to know about one data module beyond the table itself, found by the module's
// address.
struct State {
    bool readingConditions = false; // the post check is skipped: the reader and the import check themselves
    // A one-time request: importConditionsText takes it and clears it at once, so it can't reach a
    // later import.
    bool emptyBeforeImport = false;
    // While no box is set, beforeEdit lets every edit through unchecked.
    std::optional<ConditionNumberBox> numberBox;
};

// A std::map never moves its elements, so a reference from state() stays valid when another module
// is added. ReadingConditions and importConditionsText hold such references for a whole run.
std::map<const TDataMod*, State>& states()
{
    static std::map<const TDataMod*, State> m;
    return m;
}

State& state(const TDataMod& dm)
{
    return states()[&dm];
}

// A scope guard, so the flag is cleared on an early return or an exception too. The destructor
// sets false rather than the earlier value: two guards for one module must not be nested, or the
// inner one would switch the check on too soon.
class ReadingConditions {
public:
    explicit ReadingConditions(TDataMod& dm) : m_state(state(dm)) { m_state.readingConditions = true; }
    ~ReadingConditions() { m_state.readingConditions = false; }

private:
    State& m_state;
};

QString tableName()
{
    return tableDef(TableId::Podm).name;
}

// Pads with zeros to three digits for the messages: 7 gives "007".
std::string number3(int number)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3.3d", number);
    return buf;
}

// True when the query gives at least one row; a query that fails gives false, like one that finds
// nothing. The values are bound in the order of the question marks.
bool exists(TDataMod& dm, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(dm.database());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    return q.exec() && q.next();
}

// Uses a query of its own instead of locate, so the current record stays put: the compiler asks
// this in the middle of a post.
bool conditionExists(TDataMod& dm, int number)
{
    return exists(dm, QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Cislo\" = ? LIMIT 1").arg(tableName()), {number});
}

// Scales done out of total to 0..progressMax: with a maximum of 100, 3 of 12 gives 25. Multiplying
// comes first, since the integer quotient done / total would stay 0 until the end. A total of 0
// would divide by zero, so it is ignored.
void stepProgress(TDataMod& dm, long done, long total)
{
    if (total <= 0)
        return;
    dm.progress().progressStep(int(std::clamp<long>(done * dm.progressMax / total, 0, dm.progressMax)));
}

std::string errorLine(int number)
{
    return cdFormat(kErrorInCondition, std::to_string(number));
}

// The numbers this text refers to by "$": the digits right after each "$", read as the compiler reads them.
std::vector<int> referencedNumbers(std::string_view text)
{
    std::vector<int> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '$')
            continue;
        size_t j = i + 1;
        int value = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            // Growth stops once the value reaches 100000, so a long run of digits can't overflow
            // the int. The result is at most 999999 and, being above 255, still matches no
            // condition.
            if (value < 100000)
                value = value * 10 + (text[j] - '0');
            ++j;
        }
        // A "$" without digits gives no number; "$31 AND $40" gives 31 and 40.
        if (j > i + 1)
            out.push_back(value);
    }
    return out;
}

// The post check and the section writer both take the text from here, so they compile the same
// form of it.
std::string memoText(const QVariant& memo)
{
    return memoToLine(memoLines(memo));
}

// The hooks keep the module's address, so the module must stay where it is for as long as its
// table is used.
void installRules(TDataMod& dm)
{
    Table& t = dm.TablePodm;
    TDataMod* d = &dm;
    t.beforePost = [d](Table& tab) {
        const int number = tab.intValue("Cislo");
        // Number 0 would end the section's code list and lose every later condition.
        if (tab.isNull("Cislo") || number < 1 || number > kMaxConditionNumber) {
            d->asker().error(cdText(kNumberRange));
            abortSilently();
        }
        // The number check above holds during bulk reading as well; only what follows is skipped.
        if (state(*d).readingConditions)
            return;
        ConditionCompiler compiler = conditionCompiler(*d);
        // Compiled under the number being posted, because the number decides what is allowed: "$n"
        // may stand in conditions up to 30 but not in those above.
        const CompiledCondition c = compiler.compile(number, memoText(tab.value("Podminka")));
        if (c.error != cdOk) {
            d->asker().error(errorLine(number) + "\r" + conditionErrorText(c.error));
            abortSilently();
        }
        d->modified = true;
    };
    t.beforeDelete = [d](Table& tab) {
        // The stored number counts, since trace rows and other conditions refer to the saved
        // value, not to one typed but not yet posted.
        const int number = tab.storedValue("Cislo").toInt();
        // Both refusals come before the question, so nobody confirms a deletion that is then
        // turned down.
        if (conditionUsedInTraces(*d, number)) {
            d->asker().warn(cdFormat(kUsedInRoutesNoDelete, ""));
            abortSilently();
        }
        if (conditionReferenced(*d, number)) {
            d->asker().warn(cdFormat(kUsedInConditionNoDelete, ""));
            abortSilently();
        }
        if (!d->asker().confirm(cdFormat(kReallyDelete, number3(number))))
            abortSilently();
        d->modified = true;
    };
    t.beforeEdit = [d](Table& tab) {
        // storeCondition edits records as well, and those edits must not raise warnings meant for
        // a user at the number box.
        if (d->reading || state(*d).readingConditions)
            return;
        const std::optional<ConditionNumberBox>& box = state(*d).numberBox;
        // Only an edit begun in the number box can be a renumbering; one begun in another field
        // passes without a check.
        if (!box || !box->hasFocus || !box->hasFocus())
            return;
        const int number = tab.intValue("Cislo");
        // Renumbering would leave the trace rows, or the conditions that refer to this one, pointing elsewhere.
        int refusal = 0;
        if (conditionUsedInTraces(*d, number))
            refusal = kUsedInRoutesNoRenumber;
        else if (conditionReferenced(*d, number))
            refusal = kUsedInConditionNoRenumber;
        // The edit goes on after the warning: a condition in use may still get a new text or
        // description, only its number is locked.
        if (refusal != 0)
            d->asker().warn(cdFormat(refusal, ""));
        // Passing false matters too, as it unlocks a box left read-only by an earlier record.
        if (box->setReadOnly)
            box->setReadOnly(refusal != 0);
    };
}

} // namespace

// The compiler keeps a pointer to the module through its lookup, so it must not outlive the
// module.
ConditionCompiler conditionCompiler(TDataMod& dm)
{
    TDataMod* d = &dm;
    return ConditionCompiler([d](int number) { return conditionExists(*d, number); });
}

// The lines "=PO OR" and "=UT" give " =PO OR =UT". The added blank keeps the last token of one
// line apart from the first token of the next.
std::string memoToLine(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += " " + l;
    return out;
}

std::vector<std::string> splitConditionText(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t cut = text.size();
        // A rest of 80 characters or fewer is taken whole. For a longer one the cut lies between 1
        // and 80, so each round removes something and the loop ends.
        if (text.size() > kSplitWidth) {
            const std::string_view piece = text.substr(0, kSplitWidth);
            const size_t blank = piece.find_last_of(' ');
            // With the last blank at index 74 the line takes 75 characters, the blank included. A
            // blank at index 0 is passed over, as it would make a line of that blank alone.
            if (blank != std::string_view::npos && blank > 0)
                cut = blank + 1;
            else {
                // No blank: the line ends after a "(", where the blank that joining puts in changes nothing.
                const size_t paren = piece.find_last_of('(');
                cut = paren != std::string_view::npos ? paren + 1 : kSplitWidth;
            }
        }
        lines.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut);
    }
    return lines;
}

bool conditionUsedInTraces(TDataMod& dm, int number)
{
    return exists(dm,
                  QStringLiteral("SELECT 1 FROM \"%1\" WHERE \"Z\" = ? OR \"O\" = ? LIMIT 1")
                      .arg(tableDef(TableId::Trasy).name),
                  {number, number});
}

// The bound values are 15, 16 and 30, so a 0 or an auxiliary number from 31 up in either column
// doesn't count.
bool usedZOConditions(TDataMod& dm)
{
    return exists(dm,
                  QStringLiteral("SELECT 1 FROM \"%1\" WHERE (\"Z\" BETWEEN 1 AND ?) OR (\"O\" BETWEEN ? AND ?) "
                                 "LIMIT 1")
                      .arg(tableDef(TableId::Trasy).name),
                  {kLastZCondition, kLastZCondition + 1, kLastOCondition});
}

// The SQL only narrows the rows to texts with a "$"; the numbers are compared here, because a
// pattern for "$3" would also match "$31". The condition's own row is left out, and a query that
// fails counts as no reference.
bool conditionReferenced(TDataMod& dm, int number)
{
    QSqlQuery q(dm.database());
    q.prepare(QStringLiteral("SELECT \"Cislo\", \"Podminka\" FROM \"%1\" WHERE \"Podminka\" LIKE '%$%' AND "
                             "\"Cislo\" <> ?")
                  .arg(tableName()));
    q.addBindValue(number);
    if (!q.exec())
        return false;
    while (q.next()) {
        const std::vector<int> refs = referencedNumbers(toFileText(q.value(1)));
        if (std::find(refs.begin(), refs.end(), number) != refs.end())
            return true;
    }
    return false;
}

// Call this after installConditions, which resets the state and would drop the box.
void setConditionNumberBox(TDataMod& dm, ConditionNumberBox box)
{
    state(dm).numberBox = std::move(box);
}

// The layout is number, code length and code for each condition, then 0; number, length and text
// for each description, then 0. readConditionsSection relies on this order. An empty table writes
// nothing, not even the section name.
void writeConditionsSection(TDataMod& dm, ByteWriter& out)
{
    struct Row {
        int number;
        std::string text, description;
    };
    std::vector<Row> rows;
    {
        // The rows are copied out first, so this query is finished before the compiler looks up
        // references in the same table.
        QSqlQuery q(dm.database());
        if (!q.exec(QStringLiteral("SELECT \"Cislo\", \"Podminka\", \"Popis\" FROM \"%1\" ORDER BY \"Cislo\"")
                        .arg(tableName())))
            throw DbError(q.lastError().text().toStdString());
        while (q.next())
            rows.push_back({q.value(0).toInt(), memoText(q.value(1)), toFileText(q.value(2))});
    }
    if (rows.empty())
        return;
    writeSectionName(out, dm.tbkEncodeText(sectionInfo(Section::Conditions).name));
    ConditionCompiler compiler = conditionCompiler(dm);
    dm.checkDialog().setCheckCaption(dm.operationTitle);
    long done = 0;
    for (const Row& r : rows) {
        // The number is written as one byte and 0 ends the list, so a number out of range can't go
        // into the section.
        if (r.number < 1 || r.number > kMaxConditionNumber)
            continue;
        CompiledCondition c = compiler.compile(r.number, r.text);
        if (c.error != cdOk) {
            // Say which condition will be always true; Interrupt ends the generation, the file stays as it was.
            if (!dm.askCheckQuestion(errorLine(r.number), conditionErrorText(c.error)))
                return;
            c.code.clear();
        }
        out.u8(uint8_t(r.number));
        // The length fits into a byte because the compiler refuses code longer than 128 bytes.
        out.u8(uint8_t(c.code.size()));
        for (char b : c.code)
            out.u8(uint8_t(b));
        // Both loops share one progress bar, hence twice the number of rows.
        stepProgress(dm, ++done, long(rows.size()) * 2);
    }
    out.u8(0);
    for (const Row& r : rows) {
        if (r.number < 1 || r.number > kMaxConditionNumber)
            continue;
        std::string encoded = dm.tbkEncodeText(r.description);
        if (encoded.empty())
            continue;
        // The length byte holds 255 at most. The cut comes after the encoding, because it is the
        // encoded bytes that are counted.
        encoded.resize(std::min<size_t>(encoded.size(), 255));
        out.u8(uint8_t(r.number));
        out.u8(uint8_t(encoded.size()));
        for (char b : encoded)
            out.u8(uint8_t(b));
        stepProgress(dm, ++done, long(rows.size()) * 2);
    }
    out.u8(0);
}

namespace {

// Stores a condition into the table: edits the existing record or inserts a new one.
void storeCondition(Table& t, bool existing, int number, const std::vector<std::string>& memo,
                    const std::string& description)
{
    // Both ways leave the table ready to take the values below. If the record isn't found or the
    // table refuses, nothing is stored.
    if (existing) {
        if (!t.locate("Cislo", number) || !t.edit())
            return;
    } else if (!t.insert()) {
        return;
    }
    t.setValue("Cislo", number);
    t.setValue("Podminka", memoFromLines(memo));
    t.setValue("Popis", fromFileText(description));
    // A refused post would leave the record in editing when the caller goes on to the next
    // condition.
    if (!t.post())
        t.cancel();
}

// Asks about a number the table holds already (the record is shown first).
TDataMod::Duplicate askExisting(TDataMod& dm, Table& t, int number, const std::string& line2)
{
    // With an answer for all already given there is no question to show the record for.
    if (!dm.answerForAll(TableId::Podm).set && t.locate("Cislo", number))
        t.showCurrentNow();
    return dm.askDuplicate(TableId::Podm, 0, cdFormat(kNumberExists, number3(number)), line2);
}

} // namespace

void readConditionsSection(TDataMod& dm, const SectionInput& in)
{
    // Position 0 is taken as a file without this section, and the table stays untouched.
    if (in.filePos == 0)
        return;
    const std::string damaged = cdFormat(kDamagedSection, in.fileName.toStdString());
    struct Entry {
        bool present = false;
        std::string code, description;
    };
    // Indexed by a number read from one byte, so no value can fall outside; element 0 stays unused
    // because 0 ends a list.
    std::array<Entry, 256> entries;

    // The whole section is read before anything is stored: a damaged one leaves the table as it was.
    ByteReader r(in.file);
    if (!r.seek(in.filePos))
        throw DamagedFile(damaged);
    for (;;) {
        if (dm.storno)
            return;
        const uint8_t number = r.u8();
        // Checked before the number is used, so that a file ending too early isn't mistaken for
        // the closing 0.
        if (!r.ok())
            throw DamagedFile(damaged);
        if (number == 0)
            break;
        const uint8_t length = r.u8();
        std::string code;
        if (!r.ok() || !r.bytes(length, code))
            throw DamagedFile(damaged);
        // A number that occurs twice keeps its last code.
        entries[number] = {true, std::move(code), {}};
    }
    for (;;) {
        const uint8_t number = r.u8();
        if (!r.ok())
            throw DamagedFile(damaged);
        if (number == 0)
            break;
        const uint8_t length = r.u8();
        std::string bytes;
        if (!r.ok() || !r.bytes(length, bytes))
            throw DamagedFile(damaged);
        // The description's bytes are already read here, so the reader stands at the next number.
        if (!entries[number].present)
            continue; // a description without its condition
        std::string decoded;
        for (char b : bytes)
            decoded += char(dm.tbkDecode(uint8_t(b)));
        // The minimum keeps resize from padding a shorter description with zero bytes.
        decoded.resize(std::min(decoded.size(), kSectionDescriptionKept));
        entries[number].description = std::move(decoded);
    }

    Table& t = dm.TablePodm;
    TableWalk walk(t);
    // With the compile check on, a condition whose "$n" is neither in the file nor in the table
    // would be refused at the post.
    ReadingConditions reading(dm);
    dm.progress().progressStart(dm.operationTitle + "  -  " + cdText(kConditionsTitle));
    dm.checkDialog().setCheckCaption(dm.operationTitle);
    // Forgets an answer for all given in an earlier run.
    dm.answerForAll(TableId::Podm) = {};
    long done = 0;
    // From 255 down: a referenced condition (31 and above) is stored before the conditions that refer to it.
    for (int number = kMaxConditionNumber; number >= 1 && !dm.storno; --number) {
        const Entry& e = entries[size_t(number)];
        if (!e.present)
            continue;
        // TRUE is the text for empty code. It also remains when the code can't be converted, so
        // after the message the condition is stored as always true.
        std::string text = "TRUE";
        if (!e.code.empty()) {
            const ConditionText back = conditionCodeToText(number, e.code);
            if (back.error != cdOk)
                dm.asker().error(errorLine(number) + "\r" + conditionErrorText(back.error));
            else
                text = back.text;
        }
        const bool existing = conditionExists(dm, number);
        if (existing) {
            const TDataMod::Duplicate answer = askExisting(dm, t, number, "");
            // Interrupting keeps the conditions stored so far, those with higher numbers.
            if (answer == TDataMod::Duplicate::Interrupt)
                break;
            if (answer == TDataMod::Duplicate::Skip)
                continue;
        }
        storeCondition(t, existing, number, splitConditionText(text), e.description);
        stepProgress(dm, ++done, 255);
    }
}

void emptyConditionsBeforeNextImport(TDataMod& dm)
{
    state(dm).emptyBeforeImport = true;
}

void importConditionsText(TDataMod& dm)
{
    State& st = state(dm);
    const bool emptyFirst = st.emptyBeforeImport;
    st.emptyBeforeImport = false;

    QByteArray bytes;
    if (!readImportFile(dm, bytes))
        return;
    Table& t = dm.TablePodm;
    if (emptyFirst)
        t.emptyTable();
    // The suffix alone decides whether the lines have a description column, both here and in the
    // export.
    const bool withDescriptions = QFileInfo(dm.fileName).suffix().toLower() == QLatin1String("txt");

    // All lines are kept, because the first pass notes line indexes and the second jumps back to
    // them in order of number.
    std::vector<std::string> lines;
    {
        TextLineReader reader(std::string_view(bytes.constData(), size_t(bytes.size())));
        std::string line;
        while (reader.next(line))
            lines.push_back(line);
    }

    TableWalk walk(t);
    ReadingConditions reading(dm);
    // Ends the progress display on every return below.
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(dm.operationTitle + "  (" + QFileInfo(dm.fileName).fileName().toStdString() + ")");
    dm.checkDialog().setCheckCaption(dm.operationTitle);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto rowText = [](size_t index) { return cdFormat(kRow, std::to_string(index + 1)); };

    // First pass: where each condition starts (line index), numbers checked, a number met twice asked about.
    std::array<std::optional<size_t>, 256> first;
    for (size_t i = 0; i < lines.size() && !dm.storno; ++i) {
        const std::string& line = lines[i];
        if (line.empty() || !isDigit(line[0]))
            continue;
        size_t j = 0;
        int number = 0;
        while (j < line.size() && isDigit(line[j])) {
            if (number < 100000)
                number = number * 10 + (line[j] - '0');
            ++j;
        }
        // "12" before a blank, a tab or the line's end is a number; "12x" is an error.
        const bool separated = j == line.size() || line[j] == ' ' || line[j] == '\t';
        if (!separated || number < 1 || number > kMaxConditionNumber) {
            // Declining returns before any condition is stored. Going on drops this line along
            // with its continuation lines.
            if (!dm.askCheckQuestion(cdText(kNumberError), rowText(i)))
                return;
            continue;
        }
        std::optional<size_t>& slot = first[size_t(number)];
        if (!slot) {
            slot = i;
        } else {
            const TDataMod::Duplicate answer =
                dm.askDuplicate(TableId::Podm, 0, cdFormat(kNumberExists, number3(number)), rowText(*slot));
            if (answer == TDataMod::Duplicate::Interrupt)
                return;
            // Overwriting moves the start to the later line; skipping keeps the earlier one.
            if (answer == TDataMod::Duplicate::Overwrite)
                slot = i;
        }
        stepProgress(dm, long(i + 1), long(lines.size()) * 2);
    }

    // Second pass, from 255 down: a referenced condition (31 and above) is stored before those that refer to it.
    ConditionCompiler compiler = conditionCompiler(dm);
    long done = 0;
    for (int number = kMaxConditionNumber; number >= 1 && !dm.storno; --number) {
        if (!first[size_t(number)])
            continue;
        const size_t at = *first[size_t(number)];
        const std::string& line = lines[at];
        size_t pos = line.find_first_of(" \t");
        std::string rest = pos == std::string::npos ? std::string() : line.substr(pos + 1);
        std::string description;
        // Number 12, a tab, "Early", a tab and "=PO" give the description "Early" and the text
        // "=PO". Without the second tab the whole rest is the description and the text is empty.
        if (withDescriptions) {
            const size_t tab = rest.find('\t');
            description = rest.substr(0, std::min(tab, rest.size()));
            rest = tab == std::string::npos ? std::string() : rest.substr(tab + 1);
            description.resize(std::min<size_t>(description.size(), 12));
        }
        while (!rest.empty() && rest.back() == ' ')
            rest.pop_back();
        std::vector<std::string> memo{rest};
        for (size_t k = at + 1; k < lines.size(); ++k) {
            const std::string& next = lines[k];
            // A line starting with a digit ends the condition even if the first pass turned it
            // down, so its continuation lines aren't added here.
            if (!next.empty() && isDigit(next[0]))
                break;
            if (next.empty() || (next[0] != ' ' && next[0] != '\t'))
                continue; // comments and stray lines
            const size_t b = next.find_first_not_of(" \t");
            if (b == std::string::npos)
                continue;
            std::string piece = next.substr(b);
            while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
                piece.pop_back();
            memo.push_back(piece);
        }
        // When the number stands alone on its line, the text begins in the lines below and the
        // empty first one goes. One line is kept in any case.
        if (memo.front().empty() && memo.size() > 1)
            memo.erase(memo.begin());

        const bool existing = conditionExists(dm, number);
        if (existing) {
            const TDataMod::Duplicate answer = askExisting(dm, t, number, rowText(at));
            if (answer == TDataMod::Duplicate::Interrupt)
                break;
            if (answer == TDataMod::Duplicate::Skip)
                continue;
        }
        // Compiled here because the check at the post is switched off. The lookup already finds
        // the higher numbers stored in earlier rounds.
        const CompiledCondition c = compiler.compile(number, memoToLine(memo));
        if (c.error != cdOk) {
            if (!dm.askCheckQuestion(errorLine(number) + ":  " + conditionErrorText(c.error), rowText(at)))
                break;
            continue;
        }
        storeCondition(t, existing, number, memo, description);
        // Starts from the number of lines, as the first pass has filled the first half of the bar.
        stepProgress(dm, long(lines.size()) + ++done, long(lines.size()) * 2);
    }
}

void exportConditionsText(TDataMod& dm)
{
    Table& t = dm.TablePodm;
    if (!t.isOpen() || t.isEmpty())
        return;
    // QSaveFile collects the output in a temporary file and replaces the target only in commit().
    QSaveFile file(dm.fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        dm.asker().error(cdFormat(kAccessDenied, dm.fileName.toStdString()));
        return;
    }
    const bool withDescriptions = QFileInfo(dm.fileName).suffix().toLower() == QLatin1String("txt");
    struct End {
        TDataMod& dm;
        ~End() { dm.progress().progressEnd(); }
    } end{dm};
    dm.progress().progressStart(cdText(kSavingTitle) + "  (" + QFileInfo(dm.fileName).fileName().toStdString() +
                                ")");
    // Clears a cancellation left from an earlier operation, which would end the loop before its
    // first row.
    dm.storno = false;
    std::string out;
    {
        TableWalk walk(t);
        const long count = t.recordCount();
        long done = 0;
        for (t.first(); !t.eof() && !dm.storno; t.next()) {
            const std::vector<std::string> memo = memoLines(t.value("Podminka"));
            out += std::to_string(t.intValue("Cislo")) + "\t";
            if (withDescriptions)
                out += toFileText(t.value("Popis")) + "\t";
            if (!memo.empty())
                out += memo.front();
            out += "\r\n";
            // Continuation lines begin with a tab, by which the import tells them from a new
            // condition. The memo lines "=PO OR" and "=UT" so come back as two lines of one
            // condition.
            for (size_t i = 1; i < memo.size(); ++i)
                out += (withDescriptions ? "\t\t" : "\t") + memo[i] + "\r\n";
            stepProgress(dm, ++done, count);
        }
    }
    // A cancelled export leaves the previous file as it was.
    if (dm.storno) {
        file.cancelWriting();
        return;
    }
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false.
    file.write(out.data(), qint64(out.size()));
    if (!file.commit())
        dm.asker().error(cdFormat(kCannotWrite, dm.fileName.toStdString()));
}

void deleteAllConditions(TDataMod& dm)
{
    if (dm.TablePodm.isOpen())
        dm.TablePodm.emptyTable();
    dm.modified = true;
}

// The fresh State drops what an earlier module at the same address may have left behind.
void installConditions(TDataMod& dm)
{
    states()[&dm] = State();
    installRules(dm);
    // The registered functions receive the module as an argument and capture nothing, so they
    // aren't tied to this one.
    dm.registerTextImport(selConditions, [](TDataMod& d) { importConditionsText(d); });
    registerSection(
        Section::Conditions, [](TDataMod& d, ByteWriter& w) { writeConditionsSection(d, w); },
        [](TDataMod& d, const SectionInput& in) { readConditionsSection(d, in); });
}

} // namespace kezo::dkezo
