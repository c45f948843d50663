#pragma once
// gKEZO0's configuration dialog without its window: the working copies the dialog edits, the enabling rules of its
// field boxes and command boxes, the display-type and firmware changes with the downgrade check, the range checks
// of the edits, NASTAVIT's validation and the configuration it stores, and the code-table and format-string files.
#include "common/core/autoformat.h"
#include "common/core/configfiles.h"
#include "outer/core/paneldatabase.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <array>
#include <string>

namespace kezo::outer {

// Pages of the dialog.
enum KonfPage : int { PagePanel = 0, PageLine = 1, PageDestination = 2, PageStop = 3, PageProperties = 4, PageAutoformat = 5 };

// A message (string-table number, its "$" argument, a text after it) and the page to bring forward (-1 none).
struct KonfMessage {
    int id = 0;
    std::string arg;
    std::string suffix;
    int page = -1;
    bool any() const { return id != 0; }
    std::string text() const;
};

// What an edit holds: window columns and rows, preset font, spacing and shift.
enum class KonfEdit { Column, Row, Font, Spacing, Shift };

// One field's edits: window as the user sees it (stored value + 1) and presets; the interval as its up-down.
struct KonfFieldEdits {
    std::array<std::string, 4> window; // FieldEdge order: bottom, top, left, right
    std::string font, spacing, shift;
    int intervalPosition = 2;          // UpDownT 1..50
    bool intervalMoved = false;        // only a moved up-down stores position x 5
    uint8_t storedInterval = 10;
};

// The state UpdateFieldControls gives the controls.
struct KonfControls {
    std::array<bool, 3> fieldOn{};                       // line, destination, stop boxes enabled and white
    std::array<bool, kOuterCommandCount> commandEnabled{};
    bool codeTable = false;                              // GroupBoxKOD enabled
    bool formatStrings = false;                          // GroupBoxSTRINGY enabled
    bool autoformat = false;                             // GroupBoxAFC and GroupBoxAFD shown
};

// What NASTAVIT tells the windows beside the database.
struct KonfStored {
    std::array<bool, 3> suspended{};     // preview field states: the type lacks the field
    std::array<bool, 3> pickerEnabled{}; // GroupBoxLINKA, GroupBoxCIL, GroupBoxZAST
    int destinationDigits = 3;           // 4 with zC
    bool destinationBlockLeft = true;    // the destination editor's block glyph on the left (line editor's right)
};

class KonfModel {
public:
    // Algorithm of filling: every control and copy from the database. `newDatabase`: the geometry of the fields
    // the type has is emptied, of the others "1".
    void load(const PanelDatabase& db, bool newDatabase);

    // Enabling by type, firmware and checked commands; unchecks what a disabled box may not keep.
    KonfControls UpdateFieldControls();
    KonfControls controls() const;

    // ComboBoxTypChange: returns the page to show.
    int changeDisplayType(int type);
    // ComboBoxFWChange: a lower firmware that cannot do what is checked or what the texts use is refused with the
    // message, firmwareIndex returning to the last accepted one.
    KonfMessage changeFirmware(int index);
    // A click that left box `c` showing `checked`; the message when the click is refused.
    KonfMessage clickCommand(OuterCommand c, bool checked);

    // The range of an edit (flags M and S widen rows and columns) and its check.
    std::pair<int, int> range(KonfEdit kind) const;
    KonfMessage checkRange(KonfEdit kind, const std::string& text) const;

    // Interval up-down moved to `position` (1..50).
    void moveInterval(int field, int position);
    static std::string intervalText(int position) { return kezo::intervalText(position); }

    // ButtonNASTAVClick: validation (every edit's range, the field windows, the autoformat grids; without zC, 427
    // naming the first destination numbered 1000 or more, on the destination's page or, for a type without one,
    // the panel's) and, when it passes, the sixteen storing steps that concern the database. Nothing is stored on
    // a message.
    KonfMessage apply(PanelDatabase& db, const AutoformatGrid& afc, const AutoformatGrid& afd, KonfStored* stored) const;

    // Code table and format strings. A load that fails leaves copy and name as they were.
    KonfMessage loadCodeTable(const QString& path);
    void setCodeTable(const CodeTableBytes& bytes, const std::string& name);
    void clearCodeTable();
    KonfMessage loadFormatStrings(const QString& path);
    void setFormatStrings(const FormatStringSet& strings, const std::string& name);
    void clearFormatStrings();
    bool codeTableMenus() const;
    bool formatStringMenus() const;
    // Proposed save names and the chosen names with their extensions (format strings: by the chosen filter).
    QString codeTableProposal() const { return saveNameFromLabel(codeLabel); }
    QString formatStringProposal() const { return saveNameFromLabel(stringsLabel, true); }
    static QString formatStringTarget(const QString& chosen, int filterIndex);

    // --- the controls' values ---
    int displayType = DisplayLineDestination;
    int firmwareIndex = 3;  // ComboBoxFW, FwVersion - 1
    int lastFirmwareIndex = 3;
    std::string dataVersion;
    std::array<KonfFieldEdits, 3> fields; // line, destination, stop
    TIbisCommandSet commands;
    std::array<bool, 5> properties{};     // CheckBoxP1..P5: bits 3..7
    int panelNumber = 0;
    int brightness = 0;
    CodeTableBytes codeTable{};
    std::string codeLabel;    // " " + name, or empty
    FormatStringSet strings;
    std::string stringsLabel; // " " + name, or empty
    bool cancelled = false;

    // --- from the database, read by the rules ---
    bool flagM = false, flagS = false, flagF = false;
    bool fourDigitDestinationInList = false; // CILE holds a number above 999
    std::array<std::vector<std::string>, 3> texts; // LINKY, CILE, ZASTAVKY entries for the firmware check

    // Display types offered by the firmware (3 for " 1.6", else 5).
    int displayTypeCount() const { return firmwareIndex > 0 ? 5 : 3; }

private:
    void setGeometryForType(int type);
};

// Fields of a display type: line, destination, stop.
std::array<bool, 3> fieldsOfType(int type);
// The firmware items " 1.6" .. " 3.18" and the display types "linka" .. "linka+cíl+zastávka".
extern const std::array<const char*, 6> kFirmwareItems;
extern const std::array<const char*, 5> kDisplayTypeItems;
// A destination picker item in the width of the destination numbers: "XXX"/"XXXX" become the unnumbered item of
// that width, any other item its number with leading zeros.
std::string destinationItemText(const std::string& item, int digits);
// The display name of a loaded table.
inline std::string tableName(const QString& path) { return loadedTableName(path, QFileInfo(path).lastModified()); }

} // namespace kezo::outer
