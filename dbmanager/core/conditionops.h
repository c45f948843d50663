#pragma once
// The conditions table: its rules (the compile check before a post, what may be deleted or renumbered), the
// conditions section "PODMINKY" of the data set file, and the conditions text files (".pd", ".txt" with
// descriptions).
#include "common/core/bytes.h"
#include "dbmanager/core/condition.h"
#include "dbmanager/core/datamod.h"
#include "dbmanager/core/zpdio.h"

#include <functional>
#include <string>
#include <vector>

namespace kezo::dkezo {

// A compiler whose "does condition n exist" asks the conditions table without moving its cursor.
ConditionCompiler conditionCompiler(TDataMod& dm);

// The lines of a memo joined into one text, a blank before each line.
std::string memoToLine(const std::vector<std::string>& lines);
// A condition text cut into memo lines of at most 80 characters, each ending at a blank where it has one (the
// blank stays at its end). memoToLine of the lines compiles to the same code as the text.
std::vector<std::string> splitConditionText(std::string_view text);

// Trace rows: the condition in column Z or O of any row.
bool conditionUsedInTraces(TDataMod& dm, int number);
// Some trace row uses a Z condition (1..15) in Z or an O condition (16..30) in O.
bool usedZOConditions(TDataMod& dm);
// Another condition refers to this one by "$n".
bool conditionReferenced(TDataMod& dm, int number);

// The conditions editor's number box, which the renumbering check consults before an edit.
struct ConditionNumberBox {
    std::function<bool()> hasFocus;
    std::function<void(bool readOnly)> setReadOnly;
};
void setConditionNumberBox(TDataMod& dm, ConditionNumberBox box);

void writeConditionsSection(TDataMod& dm, ByteWriter& out);
void readConditionsSection(TDataMod& dm, const SectionInput& in);
// Reads dm.fileName.
void importConditionsText(TDataMod& dm);
// Writes dm.fileName; nothing when the table is empty.
void exportConditionsText(TDataMod& dm);
// The next conditions import empties the table first, once its file has opened (the editor's Read).
void emptyConditionsBeforeNextImport(TDataMod& dm);
// Empties the table (after the editor's question).
void deleteAllConditions(TDataMod& dm);

// Installs the table rules, the text import and the section (called when the data module is made).
void installConditions(TDataMod& dm);

} // namespace kezo::dkezo
