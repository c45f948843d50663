#pragma once
// The panel configuration's own files, shared by the panel programs' configuration and options dialogs: the code
// table (.kod), the format strings (.aL/.LA), the first bytes of a device code table (.tbk, .230), and the names the
// dialogs show for them and propose when saving.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kezo {

using CodeTableBytes = std::array<uint8_t, 128>;
using FormatStringSet = std::array<std::string, 10>;

enum class ConfigFileError {
    None,
    Missing,    // the file does not exist
    CannotOpen, // it cannot be opened, created or written
    WrongSize,  // a .kod that is not 128 bytes
    TooShort,   // fewer bytes than the table needs
    BadRecord,  // a format-string record with another id than "1".."9", or cut by the file's end
    TooLarge,   // more than ten records of 255 characters, more than any writer makes
};

// .kod: exactly 128 bytes. `out` is untouched on error.
ConfigFileError readCodeTableFile(const QString& path, CodeTableBytes& out);
ConfigFileError writeCodeTableFile(const QString& path, const CodeTableBytes& table);

// .aL/.LA: records "1".."9", length, bytes, to the end of the file. All or nothing: on error `out` is untouched;
// on success strings 1-9 are replaced and string 0 kept. The writer writes the non-empty strings 1-9 in order.
inline constexpr qint64 kFormatStringFileLimit = 10 * (2 + 255);
ConfigFileError readFormatStrings(const QString& path, FormatStringSet& out);
ConfigFileError writeFormatStrings(const QString& path, const FormatStringSet& strings);

// The first out.size() bytes of a table file (.tbk: 128, .230: 512); what follows them is not read. `out` is
// untouched on error.
ConfigFileError readTableHead(const QString& path, std::span<uint8_t> out);

// Name of a loaded table: the file name without folder, with " dd.mm.yy hh:nn" when shorter than 18 characters,
// cut to 32 characters.
std::string loadedTableName(const QString& fileName, const QDateTime& modified);
// Proposed save name from a name label (" " + name): leading blanks removed, cut at the first blank, optionally
// without its extension.
QString saveNameFromLabel(const std::string& label, bool dropExtension = false);
// ".kod" appended unless the name already ends with it (any case).
QString codeTableSaveName(const QString& chosen);

// The format-string extension of a save: which one a program takes is its own rule (the chosen filter, the
// firmware). `replaceEither`: a name ending in either extension (any case) gets it replaced; otherwise only one
// ending in the same extension in another case is, and any other name gets the extension appended.
enum class FormatStringExt { aL, LA };
QString formatStringSaveName(const QString& chosen, FormatStringExt ext, bool replaceEither);

// A display interval's up-down position as seconds (position x 0.5, "%2.1f") with a decimal comma.
std::string intervalText(int position);

// A path as the options dialogs show it: up to 32 characters unchanged; a longer one is cut to its last 32
// characters and the characters before the first folder separator ("\" or "/") in them, at least one, become dots.
QString shortenPath(const QString& path);

} // namespace kezo
