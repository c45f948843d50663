/*
 * Reads and writes a panel's Intel HEX image through the shared outer-image code, passing it the
 * one profile built here. Opening a whole image and loading its fonts read into a copy and move
 * the result to the panel's database only once the read is accepted, while a section import hands
 * the reader the live database. The three reading functions copy the panel's firmware index into
 * the reader and clear StopImport before ReadPanelImage runs. Replace questions arrive through
 * KezImportEditors, which sets StopImport when its session has been stopped.
 */
#include "simulator/core/panelimage.h"

#include "simulator/core/strings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace kezo::kez {

const OuterImageProfile& kezImageProfile()
{
    static const OuterImageProfile profile = [] {
        OuterImageProfile p;
        p.strings = &strings();
        p.title = kAppTitle;
        p.version = kProgramVersion;
        p.lastBank = 1;
        p.stopsFirstWhenSmaller = false;  // destinations, then stops
        p.stops24EveryW = false;          // bytes 66-68 only from firmware index 4
        p.stops16InEveryBank = true;
        p.stopsBeyondBank0Refused = true; // below index 4 the panel cannot reach them: 435
        p.typeFollowsFirmware = true;
        p.banks = ImageBankRule{1, 1, false};
        p.xOnlyAsUnnumbered = false;      // a destination key may mix digits and "X"
        p.keepStopEquivalents = false;    // KEZ keeps no equivalent
        p.afdRows = kAfcRows;
        p.formatStringsError = 451;
        p.fontsError = 416;
        return p;
    }();
    return profile;
}

std::string withHexExtension(const std::string& path)
{
    // A name shorter than four characters leaves the tail empty and so gets the extension. "A.HEX"
    // is kept as typed, "a.hex1" becomes "a.hex1.hex".
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".hex" ? path : path + ".hex";
}

KezImportEditors::KezImportEditors(PanelDatabase& db, Asker& asker, ProgressHost& host)
    : m_db(db), m_host(host), m_sessions{OverwriteSession(asker), OverwriteSession(asker), OverwriteSession(asker)}
{
}

void KezImportEditors::beginImport(ItemKind kind)
{
    // Kinds numbered above 2 share the last session, which keeps the index inside the array;
    // ConfirmReplace has to clamp the same way to find the session reset here.
    m_sessions[std::min<size_t>(size_t(kind), 2)].reset();
}

bool KezImportEditors::ConfirmReplace(ItemKind kind, std::string_view key, bool ask)
{
    OverwriteSession& s = m_sessions[std::min<size_t>(size_t(kind), 2)];
    // The qualifier is needed because the member of the same name hides the free function.
    const bool may = kez::ConfirmReplace(m_db, kind, key, ask, s);
    if (s.stopped())
        m_host.StopImport = true;
    return may;
}

bool savePanelImage(PanelDatabase& db, const std::string& path, Asker& asker)
{
    OuterWriteOptions options;
    options.tbk = &kezTbkTable();
    if (!writeOuterImage(db, path, ImageContainer::IntelHex, kezImageProfile(), options, asker))
        return false;
    db.FileName = path;
    // A bare file name has no parent folder and leaves FileDir empty.
    db.FileDir = std::filesystem::path(path).parent_path().string();
    db.Modified = false;
    return true;
}

bool openPanelDatabase(PanelDatabase& db, const std::string& path, ProgressHost& host, Asker& asker)
{
    auto fresh = std::make_unique<PanelDatabase>(db);
    fresh->clearForOpen();
    KezImportEditors editors(*fresh, asker, host);
    OuterImageReader reader(*fresh, editors, host, asker, kezImageProfile());
    reader.panelFirmware = db.Config.FwVersion;
    // A stop left set by an earlier import would make the check below reject this file.
    host.StopImport = false;
    // ReadPanelImage can return true although a section was damaged, so damage and a stop are
    // tested separately.
    if (!reader.ReadPanelImage(path, OuterSection::All, false, false) || reader.damaged() || host.StopImport)
        return false;
    TOuterPanelConfig& c = fresh->Config;
    applyConfigPart(c, reader.configBuffer(), reader.imageType(), &kezTbkTable());
    c.set(OuterCommand::kA, false); // bit 7 of byte 10 is no command of a type-210 panel
    // These three come after applyConfigPart so that the panel's own values win over the image's.
    c.FwVersion = db.Config.FwVersion;
    c.PanelHeight = db.Config.PanelHeight;
    c.PanelLength = db.Config.PanelLength;
    c.DisplayType = displayTypeFromCommands(c.IbisCommands);
    fresh->ConfigPart = reader.configBuffer();
    fresh->IsNew = false;
    fresh->Modified = false;
    fresh->FileName = path;
    fresh->FileDir = std::filesystem::path(path).parent_path().string();
    db = std::move(*fresh);
    return true;
}

bool importImageSection(PanelDatabase& db, const std::string& path, OuterSection kind, bool flag, ProgressHost& host,
                        Asker& asker, const DialogBuffers& dialog, bool* damaged)
{
    KezImportEditors editors(db, asker, host);
    OuterImageReader reader(db, editors, host, asker, kezImageProfile());
    reader.panelFirmware = db.Config.FwVersion;
    reader.dialogCodeTable = dialog.codeTable;
    reader.dialogFormatStrings = dialog.formatStrings;
    reader.dialogAfc = dialog.afc;
    reader.dialogAfd = dialog.afd;
    host.StopImport = false;
    const bool ok = reader.ReadPanelImage(path, kind, flag, false);
    // Set on failure too, so the caller can tell damage apart from a plain false.
    if (damaged)
        *damaged = reader.damaged();
    return ok;
}

bool loadImageFonts(PanelDatabase& db, const std::string& path, ProgressHost& host, Asker& asker)
{
    // Only the OuterPanelContent part is copied, and of it only the fonts and key table go back to
    // db at the end.
    OuterPanelContent fresh = db;
    fresh.Fonts.clear();
    fresh.KeyTable = DefaultKeyTable(PanelFamily::Outer);
    KezImportEditors editors(db, asker, host);
    OuterImageReader reader(fresh, editors, host, asker, kezImageProfile());
    reader.panelFirmware = db.Config.FwVersion;
    host.StopImport = false;
    const bool read = reader.ReadPanelImage(path, OuterSection::Fonts, false, false);
    // a refused file or a damaged configuration part leaves the fonts; damage after the part keeps what was read
    if (!read && !(reader.damaged() && reader.configRead()))
        return false;
    db.Fonts = std::move(fresh.Fonts);
    db.KeyTable = fresh.KeyTable;
    return true;
}

} // namespace kezo::kez
