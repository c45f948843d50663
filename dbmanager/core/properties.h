#pragma once
// The rules of the options and database properties dialogs: the validity condition as memo lines and back, the
// code table choice and the destination digits guard.
#include "common/core/devicecodetable.h"
#include "dbmanager/core/datamod.h"

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kezo::dkezo {

// The dialogs' numbered texts, looked up before the program's common table.
const std::string& opText(int number);
std::string opFormat(int number, std::string_view argument);

// A condition text cut into lines of at most 56 characters, each ending after its last blank where it has one;
// joining the lines without a separator gives the text back.
inline constexpr size_t kValidityLineWidth = 56;
std::vector<std::string> wrapValidityText(std::string_view text);
// The data module's validity condition as memo lines (Windows-1250); none when it has no condition.
std::vector<std::string> validityMemoLines(const TDataMod& dm);
// Joins the memo lines without a separator and compiles them as the validity condition. A faulty condition
// gives false and its message and changes nothing; else the condition (empty memo: none) and the version are
// stored and the data set counts as modified.
bool setDatabaseProperties(TDataMod& dm, const QString& version, const std::vector<std::string>& memoLines,
                           std::string& message);

// The highest destination number; 0 when the table is closed or empty.
int highestDestination(TDataMod& dm);

// A chosen code table file name completed with ".tbk" when its extension is another one.
QString withTbkExtension(const QString& path);
// Reads a chosen code table file with the start-up's rule. False and a message when the file is missing
// (or cannot be read); `restart` tells that its name differs from the active one, which takes effect only at
// the next start.
bool readChosenCodeTable(const QString& path, const TDataMod& dm, DeviceCodeTable& table, bool& restart,
                         std::string& message);

} // namespace kezo::dkezo
