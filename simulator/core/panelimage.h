#pragma once
// KEZ's panel images: its profile of the outer-family image (section names "…: KEZ - 0.02a", two banks, Intel HEX
// only, the type byte by firmware index, stops beyond the first bank only from firmware index 4, bank records
// "1000" only) and the panel window's save, open and section import over it.
#include "common/core/asker.h"
#include "common/core/itemlist.h"
#include "common/core/outerimage.h"
#include "simulator/core/paneldatabase.h"

#include <string>

namespace kezo::kez {

const OuterImageProfile& kezImageProfile();

// ".hex" appended unless the name ends in it (any case).
std::string withHexExtension(const std::string& path);

// The overwrite question of KEZ's imports (ConfirmReplace), one session per list kind.
class KezImportEditors : public OuterImportEditors {
public:
    KezImportEditors(PanelDatabase& db, Asker& asker, ProgressHost& host);
    void beginImport(ItemKind kind) override;
    bool ConfirmReplace(ItemKind kind, std::string_view key, bool ask) override;

private:
    PanelDatabase& m_db;
    ProgressHost& m_host;
    std::array<OverwriteSession, 3> m_sessions;
};

// WritePanelImageHex for "Databáze - uložit jako": the code-255 question (437, 438) for firmware index 0, the
// image written whole through QSaveFile. On success FileName and FileDir take the path and Modified is cleared;
// No to the question, 433, 435, 436 and 461 leave the database, its file name and any previous file as they
// were. The caller asks 423 before replacing a file (the dialog's part).
bool savePanelImage(PanelDatabase& db, const std::string& path, Asker& asker);

// OpenPanelDatabase, all or nothing: the image is read into a copy emptied as an open empties (fonts, built-in key
// table, lists, configuration reset). Only an image read whole and undamaged becomes the panel's database: the
// configuration from its part (the panel's firmware index and size stay), DisplayType from the commands, IsNew
// cleared, FileName, FileDir and the staged part taken, Modified cleared. Otherwise `db` is untouched; the
// messages (461, 418, 419, 415-417, the sections' errors) went through `asker`. Reading stops early when the host's
// StopImport is set (the frame sets it once it has begun to close).
bool openPanelDatabase(PanelDatabase& db, const std::string& path, ProgressHost& host, Asker& asker);

// ReadPanelImage for one section kind 1-9 (the editors' and the configuration dialog's imports). `flag`: kinds 2-5
// add to their list asking before a key is replaced, kinds 6-9 fill `dialog` instead of the database. True when
// the file was opened and its configuration part accepted.
struct DialogBuffers {
    PanelCodeTable* codeTable = nullptr;
    PanelFormatStrings* formatStrings = nullptr;
    TAutoformatTable* afc = nullptr;
    TAutoformatTable* afd = nullptr;
};
// `damaged` (when given) tells whether a section reported an error.
bool importImageSection(PanelDatabase& db, const std::string& path, OuterSection kind, bool flag, ProgressHost& host,
                        Asker& asker, const DialogBuffers& dialog = {}, bool* damaged = nullptr);

// The font editor's "Načíst" from an image: the fonts section (kind 1) read by the image reader into emptied fonts
// and the built-in key table. The panel's fonts and key table are replaced only once the file has opened and its
// configuration part checked out; a damaged section keeps what was read. True when they were replaced.
bool loadImageFonts(PanelDatabase& db, const std::string& path, ProgressHost& host, Asker& asker);

} // namespace kezo::kez
