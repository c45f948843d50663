#pragma once
// The options dialog without its window: the KZ100 coding table file (.tbk) and how its path is shown.
#include "inner/core/konf.h"

#include <QString>

namespace kezo::inner {

using TbkBytes = std::array<uint8_t, 128>;

// The path as the dialog shows it: up to 32 characters unchanged; a longer one is cut to its last 32 characters
// and the characters before the first folder separator in them (at least one) become dots.
inline QString shortenTbkPath(const QString& path) { return shortenPath(path); }

// Reads the first 128 bytes of a .tbk file. Errors: 420 (missing), 461 (cannot open), 428 (shorter than 128
// bytes). `out` is untouched on error.
inline KonfMsg readTbkFile(const QString& path, TbkBytes& out) { return konfFileMsg(readTableHead(path, out), path); }

// The options as the dialog edits them.
struct VolbyValues {
    QString tbkPath;
    TbkBytes tbkTable{};
    bool equivalents = false;
    bool saveWithoutConfirm = false;
};

class VolbyModel {
public:
    void load(const VolbyValues& v);
    // A chosen file: on success the working path and buffer change; otherwise nothing changes.
    KonfMsg choose(const QString& path);
    void clear(); // "žádná"
    // NASTAVIT: an empty path leaves the table in use as it is.
    void apply(VolbyValues& v) const;

    QString path;
    TbkBytes buffer{};
    bool equivalents = false;
    bool saveWithoutConfirm = false;
    QString shownPath() const { return shortenTbkPath(path); }
};

} // namespace kezo::inner
