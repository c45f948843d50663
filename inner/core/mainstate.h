#pragma once
// Rules of gKEZO1's main window that need no window: recent files, save names, the save-changes rule,
// which preview selectors a configuration enables, picker keys and command texts.
#include "common/core/documentfiles.h"
#include "common/core/pickerkeys.h"
#include "inner/core/konf.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <string>

namespace kezo::inner {

using kezo::findRecentFile;
using kezo::isBinaryImageName;
using kezo::needsSaveQuestion;
using kezo::recentFileCaption;
using kezo::RecentPaths;
using kezo::saveAsFileName;
using kezo::takeRecentFile;
using kezo::updateRecentFiles;

using kezo::PickerKeyFormat;
using kezo::lineNumberText;
using kezo::stepExisting;

// How gKEZO1's picker of a kind writes its numbers.
PickerKeyFormat pickerFormat(int kind, bool fourDigitDestinations);
// The picker text of a number: lines "%3.3d"; destinations "%3.3d" or "%4.4d"; stops "%4.4d" and "XXXX";
// special information "%4.4d".
QString pickerKey(int kind, int number, bool fourDigitDestinations);
// Number of a picker text; "X".."XXXX" give 10000 for stops and special information; -1 when not a number.
int pickerNumber(int kind, const QString& text);

// Which preview selectors a preview mode enables.
struct SelectorGroups {
    int mode = 0;               // may change: mode 1 without zone and time falls back to 2
    bool cycle = false;         // mode 3: captions and radio enabling stay as they were
    bool twoCaptions = false;   // "linka+cíl"/"pásmo+čas", else "cíl"/empty
    bool radioCil = false, radioCas = false, radioZast = false;
    bool line = false, dest = false, stop = false, mim = false;
    bool pasmo = false, cas = false;
};
SelectorGroups selectorGroups(int mode, int panelType, const CommandSet& cmds);
// The radio button to check (0 CIL, 1 CAS, 2 ZAST, -1 none) for the groups.
int checkedRadio(const SelectorGroups& g);

// Command text of the cycle preview to panel code: every character through `toPanel`; "#$hh" gives byte hh;
// "#" and another character a blank (that character dropped); "#$" without two hex digits a blank (two
// characters dropped); a final "#" is dropped.
std::string commandTextToPanelCode(const std::string& text, const std::function<uint8_t(uint8_t)>& toPanel);

} // namespace kezo::inner
