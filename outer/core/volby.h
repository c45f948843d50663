#pragma once
// gKEZO0's options dialog without its window: the equivalents mode with the KZ100 (.tbk) and KZ230 (.230) code
// table files, the flags M, F and S with their guards, storing without asking, vertical centring, and NASTAVIT.
#include "common/core/autoformat.h"
#include "common/core/configfiles.h"
#include "outer/core/konf.h"
#include "outer/core/paneldatabase.h"

#include <QString>
#include <array>

namespace kezo::outer {

enum class VolbyFlag { M, F, S };

// What NASTAVIT tells the windows: the equivalents mode for both editors' ShowEquivalent and Label2's caption.
struct VolbyApplied {
    uint8_t equivalentsMode = 0;
    std::string flagsCaption;
};

class VolbyModel {
public:
    void load(const PanelDatabase& db);

    // A chosen table file: its first bytes become the copy and the path is taken; a file that is missing,
    // unreadable or too short leaves path and copy as they were and names itself in the message.
    KonfMessage chooseTbk(const QString& path);
    KonfMessage choose230(const QString& path);
    // "žádná": the path is emptied, the copy kept (the table in use stays for the rest of the run).
    void clearTbk() { tbkPath.clear(); }
    void clear230() { path230.clear(); }

    // Unchecking a flag the configuration still needs is refused (the box stays checked) with the message.
    KonfMessage setFlag(VolbyFlag flag, bool on);
    // The side group with the flags is shown at once when one of them is on.
    bool sideGroupShown() const { return flagM || flagF || flagS; }

    // NASTAVIT: grids checked first (nothing applied on the message), then everything stored.
    KonfMessage apply(PanelDatabase& db, const AutoformatGrid& afc, const AutoformatGrid& afd,
                      VolbyApplied* applied) const;

    QString shownTbk() const { return shortenPath(tbkPath); }
    QString shown230() const { return shortenPath(path230); }

    int equivalentsMode = 0;
    QString tbkPath;
    std::array<uint8_t, 128> tbkBuffer{};
    QString path230;
    std::array<uint8_t, 512> buffer230{};
    bool flagM = false, flagF = false, flagS = false;
    bool saveWithoutConfirm = false;
    bool verticalCentre = true;

private:
    TOuterPanelConfig m_config; // the windows and panel number the guards look at
};

// Label2 of the main window: " M", " F", " S" for the flags that are on.
std::string flagsCaption(bool m, bool f, bool s);

} // namespace kezo::outer
