#pragma once
// gKEZO0's panel image: the outer-family image with gKEZO0's profile (its section names, six banks, both
// containers, the order rule of stops and destinations, the KZ110 warnings), its writers, the section imports and
// the open of a whole image with the configuration it derives.
#include "common/core/outerimage.h"
#include "outer/core/paneldatabase.h"

#include <string>

namespace kezo::outer {

const OuterImageProfile& imageProfile();

// WritePanelImageHex / WritePanelImageBin. True only when the file was written (see writeOuterImage).
bool WritePanelImage(const PanelDatabase& db, const std::string& fileName, ImageContainer container, Asker& asker);
OuterWriteOptions writeOptions(const PanelDatabase& db);

// What the configuration part and the commands give of the panel's fields (open, step 7).
struct DisplayDerivation {
    uint8_t displayType = DisplayLineDestination;
    uint16_t panelLength = 0;
    uint8_t panelHeight = 0;
    bool linePicker = false, destinationPicker = false, stopPicker = false; // enabled group boxes
    bool lineSuspended = false, destinationSuspended = false, stopSuspended = false;
};
DisplayDerivation deriveDisplay(const TOuterPanelConfig& config);
// Step 10: firmware from the commands, the escapes the texts use and how far the image reaches.
uint8_t deriveFirmware(const PanelDatabase& db, const OuterConfigBuffer& part, uint32_t lastBank);

// OpenPanelDatabase's core (steps 2-8 and 10 without the windows), all or nothing: the image is read into a copy
// of `db` with its document emptied; only a file read whole, without damage and without a stop request, becomes
// the document (configuration, lists, fonts, key table, code table, format strings, autoformat tables, flags M, F,
// S, field centres, block glyph font). Otherwise `db` is untouched and the result false.
bool openPanelDatabase(PanelDatabase& db, const std::string& fileName, bool binary, OuterImportEditors& editors,
                       ProgressHost& host, Asker& asker, DisplayDerivation* display = nullptr);

// What "new" and an open empty: the three lists, code-table and format-string names, database autoformat tables.
void clearDocument(PanelDatabase& db);

} // namespace kezo::outer
