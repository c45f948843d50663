#pragma once
// The configuration dialog of a type-210 panel without its window: the copies the dialog edits (display type,
// data version, the three fields' windows and presets, the command boxes, properties, code table, format strings
// and the two autoformat grids), its enabling rules by display type and firmware index, the command
// dependencies, the checks of typed numbers and NASTAVIT's checks and store.
#include "common/core/asker.h"
#include "common/core/autoformat.h"
#include "common/core/configfiles.h"
#include "common/core/itemlist.h"
#include "common/core/outerconfig.h"
#include "common/core/panelcodes.h"
#include "simulator/core/paneldatabase.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace kezo::kez {

// The dialog's pages in order.
enum KonfPage : int { PagePanel = 0, PageLine, PageDestination, PageStop, PageProperties, PageAutoformat };

// The fourteen command boxes: line (l, lA, aL, aSL), destination (z, zC, zA, zI, aA, aSZ, aSC), stop (zD, zN,
// aSD), each with the string of its caption.
struct KonfCommandBox {
    OuterCommand command;
    int field; // 0 line, 1 destination, 2 stop
    int caption;
};
inline constexpr std::array<KonfCommandBox, 14> kKonfCommandBoxes{{
    {OuterCommand::l, 0, 241}, {OuterCommand::lA, 0, 242}, {OuterCommand::aL, 0, 243}, {OuterCommand::aSL, 0, 253},
    {OuterCommand::z, 1, 244}, {OuterCommand::zC, 1, 245}, {OuterCommand::zA, 1, 247}, {OuterCommand::zI, 1, 248},
    {OuterCommand::aA, 1, 249}, {OuterCommand::aSZ, 1, 254}, {OuterCommand::aSC, 1, 252},
    {OuterCommand::zD, 2, 246}, {OuterCommand::zN, 2, 257}, {OuterCommand::aSD, 2, 255},
}};

// The edits of one field's page: window (Levý, Pravý, Horní, Dolní) then presets (Font, Mezera, Posun).
enum KonfEdit : int { EditLeft = 0, EditRight, EditTop, EditBottom, EditFont, EditSpacing, EditShift };
inline constexpr int kKonfEdits = 7;

struct KonfField {
    std::array<std::string, kKonfEdits> edits;
    int upDown = 2;           // 1-50, half seconds
    bool upDownMoved = false; // only a moved up-down changes the stored interval
    uint8_t interval = 10;    // the stored interval (tenths of a second)
};

// What the controls may do for the selected display type and the firmware index.
struct KonfEnabling {
    std::array<bool, 3> field{};                   // window and preset edits of line, destination, stop
    std::array<bool, kOuterCommandCount> command{}; // by OuterCommand
    bool codeTable = false;                        // group " Kódová tabulka "
    bool formatStrings = false;                    // group " Formátovací řetězce "
    bool autoformat = false;                       // both autoformat groups shown
};

// A refusal: the message (with its suffix), the page it concerns and, for a number, the field and edit.
struct KonfRefusal {
    int id = 0;
    std::string suffix;
    std::string arg; // the "$" of the message
    int page = PagePanel;
    int field = -1;
    int edit = -1;
    bool any() const { return id != 0; }
    std::string text() const;
};

class Konf210Model {
public:
    // ShowConfig: the copies from the panel. A new panel shows no display type; the window edits of the fields its
    // stored type has are empty, the others "1".
    void ShowConfig(const PanelDatabase& db);

    int typeCount() const { return firmwareIndex == 0 ? 3 : 5; }
    // UpdateEnabling's table; commands a control may not offer are cleared (a disabled box stays unticked).
    KonfEnabling enabling() const;
    void UpdateEnabling();

    // ComboBoxTypChange: the present fields' windows emptied, the others "1", the first command of each present
    // field ticked and its others cleared. Returns the page of the first present field.
    int ChooseDisplayType(int type);
    // A command box clicked so that it shows `checked`. Ticking `z` while `cile` holds a destination above 999
    // is refused with 427 (the box stays clear).
    int ClickCommand(OuterCommand command, bool checked, const ItemList& cile);

    // The range an edit is checked against: columns 1..PanelLength, rows 1..PanelHeight, font and spacing 0-15,
    // shift 0-31.
    std::pair<int, int> editRange(int edit) const;
    // CheckRange: empty 429, outside 430 with " <min,max>".
    static KonfRefusal CheckRange(const std::string& text, int min, int max);
    KonfRefusal checkEdit(int field, int edit) const;

    // The interval up-down of a field moved to `position`.
    void MoveUpDown(int field, int position);
    // The interval edit's text: the up-down's position as half seconds.
    std::string intervalText(int field) const;

    // Code table and format strings of the dialog. A table read from a file or an image takes its name only when
    // it holds anything (a byte not 0, a string 1-9 not empty).
    void clearCodeTable();
    void takeCodeTable(const std::array<uint8_t, 128>& codes, const std::string& name);
    void clearFormatStrings();
    void takeFormatStrings(const std::array<std::string, 10>& strings, const std::string& name);
    // The autoformat grids from the staging tables an image import filled.
    void takeAutoformatStaging(const TAutoformatTable& afc, const TAutoformatTable& afd);

    // "Procházet ...": the copy and its name change only once the chosen file has been read whole (a .kod of 128
    // bytes: 428; a format file without a bad record: 451; 461 when it cannot be opened); a refused file leaves
    // them as they were. The name is the file's (loadedTableName).
    KonfRefusal loadCodeTableFile(const QString& path);
    KonfRefusal loadFormatStringFile(const QString& path);
    // The same from a panel image's code-table or format-string section; the reader's messages went through
    // `asker`. False when the image was refused or its section damaged (the copy stays).
    bool loadCodeTableImage(PanelDatabase& db, const QString& path, ProgressHost& host, Asker& asker);
    bool loadFormatStringImage(PanelDatabase& db, const QString& path, ProgressHost& host, Asker& asker);
    // "Uložit jako": the extension completed (.kod; .aL for firmware index 0, else .LA), 423 before an existing
    // file is replaced, 461 when it cannot be written. True when written.
    bool saveCodeTable(const QString& chosen, Asker& asker) const;
    bool saveFormatStrings(const QString& chosen, Asker& asker) const;

    // ButtonNASTAVClick: a display type chosen (else 429 after the label "Informační pole:", on page PANEL),
    // every enabled window and preset edit against its range (429/430 on its page), the
    // windows (470-472), the autoformat grids while shown (473), and without zC no destination numbered 1000 or
    // more (427 naming it, on the destination's page or, for a type without one, PANEL); then the store. Nothing
    // is stored on a refusal.
    KonfRefusal Nastavit(PanelDatabase& db) const;

    // The copies.
    int displayType = -1; // -1: none selected
    int firmwareIndex = 0;
    int panelLength = 1;
    int panelHeight = 1;
    std::string version; // Windows-1250, at most 15 characters below 128
    std::array<KonfField, 3> fields;
    TIbisCommandSet commands;
    std::array<bool, 5> properties{};
    PanelCodeTable codeTable;
    PanelFormatStrings formatStrings;
    AutoformatGrid afc = emptyGrid(kAfcRows);
    AutoformatGrid afd = emptyGrid(kAfdRows);

private:
    bool fieldPresent(int field) const;
};

// The format-string file extension by firmware index.
inline FormatStringExt formatStringExtension(int firmwareIndex)
{
    return firmwareIndex == 0 ? FormatStringExt::aL : FormatStringExt::LA;
}
// The message of a refused code-table or format-string file.
int configFileMessage(ConfigFileError error);

// The autoformat tables of a panel image (AFC, then AFD) into staging tables emptied first: an image without
// them gives empty tables. False when the image was refused or a section damaged.
bool readAutoformatImage(PanelDatabase& db, const QString& path, ProgressHost& host, Asker& asker,
                         TAutoformatTable& afc, TAutoformatTable& afd);

// A field's window is edited as shown to the user (stored value + 1).
std::array<std::string, 4> windowEdits(const FieldWindow& w);

} // namespace kezo::kez
