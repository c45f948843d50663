/*
 * Backs the editing of database properties: the validity condition, the data version and the
 * choice of code table. The condition is kept compiled in the data module; for editing it is
 * turned back into text and wrapped into lines, and on setting the lines are joined and compiled
 * again. Setting the properties and reading a code table return false with a message when they
 * fail.
 */
#include "dbmanager/core/properties.h"

#include "common/core/formatmsg.h"
#include "dbmanager/core/condition.h"
#include "dbmanager/core/conditionstrings.h"
#include "dbmanager/core/schema.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace kezo::dkezo {

namespace {

const StringTable& ownTexts()
{
    static const StringTable table{
        {112, "SET"},
        {113, "CANCEL"},
        {114, "KZ100 code table"},
        {115, "Browse ..."},
        {117, "none"},
        {206, "Inspectors"},
        {226, "Options"},
        {238, "Dallas"},
        {239, "Infra"},
        {413, "Destinations"},
        {414, "three-digit"},
        {415, "four-digit"},
        {420, "Data version:"},
        {429, "Database properties"},
        {430, "Database validity:"},
        {431, "GPS"},
        {526, "Database already contains destination (s) with number greater than 999"},
        {528, "For correct function in this language is neccesary to close dKEZO and start it again."},
        {571, "Database validity error"},
        {665, "File $ doesn't exist!"},
    };
    return table;
}

} // namespace

// A number in the own table hides the same number in the condition texts, which serve as the
// fallback.
const std::string& opText(int number)
{
    const StringTable& own = ownTexts();
    return own.contains(number) ? own.text(number) : cdText(number);
}

std::string opFormat(int number, std::string_view argument)
{
    return formatMsg(opText(number), argument);
}

// Each break falls after the last blank within the width, and that blank stays on its line, so
// joining the lines restores the text exactly. With a width of 10, "AAAA BBBB CCCC" gives "AAAA
// BBBB " and "CCCC". A word longer than the width is cut at the width.
std::vector<std::string> wrapValidityText(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        size_t n = std::min(text.size(), kValidityLineWidth);
        if (n < text.size()) {
            const size_t blank = text.substr(0, n).rfind(' ');
            if (blank != std::string_view::npos)
                n = blank + 1;
        }
        lines.emplace_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return lines;
}

std::vector<std::string> validityMemoLines(const TDataMod& dm)
{
    if (dm.validityCode.empty())
        return {};
    const ConditionText t = conditionCodeToText(kValidityCondition, dm.validityCode);
    return wrapValidityText(t.text);
}

bool setDatabaseProperties(TDataMod& dm, const QString& version, const std::vector<std::string>& memoLines,
                           std::string& message)
{
    std::string joined;
    // No separator is added, because wrapped lines carry their own blanks; a line typed without a
    // trailing blank runs into the next.
    for (const std::string& line : memoLines)
        joined += line;
    ConditionCode code;
    // An empty memo skips the compiler and clears the stored condition.
    if (!joined.empty()) {
        ConditionCompiler compiler;
        const CompiledCondition c = compiler.compile(kValidityCondition, joined);
        if (c.error != cdOk) {
            message = opText(571) + " [" + conditionErrorText(c.error) + "]";
            return false;
        }
        code = c.code;
    }
    // Assigned only after compiling has succeeded, so a rejected condition leaves the data module
    // unchanged.
    dm.validityCode = code;
    dm.dataVersion = version.left(20);
    dm.modified = true;
    return true;
}

int highestDestination(TDataMod& dm)
{
    if (!dm.TableCile.isOpen())
        return 0;
    QSqlQuery q(dm.database());
    if (!q.exec(QStringLiteral("SELECT MAX(\"Cislo\") FROM \"%1\"").arg(tableDef(TableId::Cile).name)) || !q.next())
        return 0;
    // MAX over an empty table is NULL, which toInt turns into 0.
    return q.value(0).toInt();
}

QString withTbkExtension(const QString& path)
{
    // Only the part after the last dot counts, in any case: "a.TBK" stays, "a.v2" becomes
    // "a.v2.tbk".
    return QFileInfo(path).suffix().toLower() == QLatin1String("tbk") ? path : path + QStringLiteral(".tbk");
}

bool readChosenCodeTable(const QString& path, const TDataMod& dm, DeviceCodeTable& table, bool& restart,
                         std::string& message)
{
    restart = false;
    if (!QFileInfo(path).isFile()) {
        message = opFormat(665, path.toStdString());
        return false;
    }
    if (!DeviceCodeTable::readTbk(path.toStdString(), table, message))
        return false;
    // The table is only handed back, not made active here; a nameless one never asks for a
    // restart.
    restart = !table.name().empty() && table.name() != dm.codeTableName;
    return true;
}

} // namespace kezo::dkezo
