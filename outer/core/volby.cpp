/*
 * Holds a working copy of the panel options: load fills it from the database, the choose methods
 * and setFlag change only the copy, and apply writes it back in one go. Steps that can fail return
 * a KonfMessage, and an empty one means success. Until apply has passed its grid check the
 * database stays untouched, so dropping the model discards the changes.
 */
#include "outer/core/volby.h"

#include "outer/core/strings.h"

#include <algorithm>

namespace kezo::outer {

namespace {

// The empty message for None is what makes any() false in the callers, so they go on to take over
// the bytes they read.
KonfMessage tableMessage(ConfigFileError e, const QString& path)
{
    switch (e) {
    case ConfigFileError::None: return {};
    case ConfigFileError::Missing: return {TxtFileMissing, path.toStdString(), {}};
    case ConfigFileError::CannotOpen: return {461, path.toStdString(), {}};
    default: return {419, path.toStdString(), {}}; // "Chyba v souboru $": too short
    }
}

} // namespace

std::string flagsCaption(bool m, bool f, bool s)
{
    std::string caption;
    if (m)
        caption += " M";
    if (f)
        caption += " F";
    if (s)
        caption += " S";
    return caption;
}

void VolbyModel::load(const PanelDatabase& db)
{
    equivalentsMode = std::clamp(int(db.EquivalentsMode), 0, 2);
    tbkPath = QString::fromStdString(db.TbkFileName);
    tbkBuffer = db.TbkTable.codes();
    path230 = QString::fromStdString(db.Table230FileName);
    // buffer230 holds the 256 characters first and the 256 widths from offset 256 on; apply splits
    // it at the same place.
    std::copy(db.Table230Codes.Chars.begin(), db.Table230Codes.Chars.end(), buffer230.begin());
    std::copy(db.Table230Codes.Widths.begin(), db.Table230Codes.Widths.end(), buffer230.begin() + 256);
    flagM = db.FlagM;
    flagF = db.FlagF;
    flagS = db.FlagS;
    saveWithoutConfirm = db.SaveWithoutConfirm;
    verticalCentre = db.VerticalCentre;
    // setFlag judges by this copy, so a later change of the database's configuration counts only
    // after another load.
    m_config = db.Config;
}

KonfMessage VolbyModel::chooseTbk(const QString& path)
{
    // Reading into a local array keeps the current table whole when the read fails halfway.
    std::array<uint8_t, 128> read{};
    if (KonfMessage m = tableMessage(readTableHead(path, read), path); m.any())
        return m;
    tbkBuffer = read;
    tbkPath = path;
    return {};
}

KonfMessage VolbyModel::choose230(const QString& path)
{
    std::array<uint8_t, 512> read{};
    if (KonfMessage m = tableMessage(readTableHead(path, read), path); m.any())
        return m;
    buffer230 = read;
    path230 = path;
    return {};
}

KonfMessage VolbyModel::setFlag(VolbyFlag flag, bool on)
{
    const FieldWindow* windows[3] = {&m_config.LineWindow, &m_config.DestWindow, &m_config.StopWindow};
    bool needed = false;
    // M and S look at every field the configuration has a window for, not only the destination's.
    switch (flag) {
    case VolbyFlag::M:
        // One window is enough: a top edge of 27 lets M go off, 28 keeps it on.
        needed = std::any_of(std::begin(windows), std::end(windows), [](const FieldWindow* w) { return (*w)[EdgeTop] >= 28; });
        break;
    case VolbyFlag::S:
        // A right edge of 223 still lets S go off, 224 does not.
        needed = std::any_of(std::begin(windows), std::end(windows), [](const FieldWindow* w) { return (*w)[EdgeRight] > 223; });
        break;
    case VolbyFlag::F: needed = m_config.PanelNumber != 0; break;
    }
    bool& target = flag == VolbyFlag::M ? flagM : flag == VolbyFlag::F ? flagF : flagS;
    // Only switching off is guarded. A refusal also sets the flag to true, even if it was false
    // before.
    if (!on && needed) {
        target = true;
        return {TxtFlagNeeded, {}, {}};
    }
    target = on;
    return {};
}

KonfMessage VolbyModel::apply(PanelDatabase& db, const AutoformatGrid& afc, const AutoformatGrid& afd,
                              VolbyApplied* applied) const
{
    if (!gridValid(afc) || !gridValid(afd))
        return {TxtAutoformatInvalid, {}, {}};
    db.TbkFileName = tbkPath.toStdString();
    // With an empty path only the file name is cleared, and the codes already in the database stay
    // in use.
    if (!tbkPath.isEmpty())
        db.TbkTable.codes() = tbkBuffer;
    db.Table230FileName = path230.toStdString();
    if (!path230.isEmpty()) {
        std::copy(buffer230.begin(), buffer230.begin() + 256, db.Table230Codes.Chars.begin());
        std::copy(buffer230.begin() + 256, buffer230.end(), db.Table230Codes.Widths.begin());
    }
    db.DefaultAFC = tableFromGrid(afc);
    // Both destination tables receive the same grid.
    db.DefaultAFD = db.DefaultAFD2 = tableFromGrid(afd);
    db.EquivalentsMode = uint8_t(std::clamp(equivalentsMode, 0, 2));
    db.FlagM = flagM;
    db.FlagF = flagF;
    db.FlagS = flagS;
    db.SaveWithoutConfirm = saveWithoutConfirm;
    db.VerticalCentre = verticalCentre;
    if (applied) {
        applied->equivalentsMode = db.EquivalentsMode;
        applied->flagsCaption = flagsCaption(flagM, flagF, flagS);
    }
    return {};
}

} // namespace kezo::outer
