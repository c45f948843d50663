#pragma once
// Rules of gKEZO1's main window that need no window: recent files, save names, the save-changes rule,
// which preview selectors a configuration enables, picker keys and command texts.
#include "inner/core/konf.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <string>

namespace kezo::inner {

// FN1..FN5, newest first; empty entries allowed.
using RecentPaths = std::array<QString, 5>;

// Puts `current` first: its entries are removed, gaps closed, the rest shifted down (the fifth dropped).
// Nothing happens for an empty name.
void updateRecentFiles(RecentPaths& fn, const QString& current);
// Takes entry i (1-5) out and moves the later entries up; returns it.
QString takeRecentFile(RecentPaths& fn, int i);
// 1-5 when `file` is in the list, else 0.
int findRecentFile(const RecentPaths& fn, const QString& file);
// Menu caption of entry i: "&i:   " + path.
QString recentFileCaption(int i, const QString& path);

// Save As: filter 1 appends ".hex" unless the name has it (any case), filter 2 ".bin".
QString saveAsFileName(const QString& chosen, int filterIndex);
// Save writes binary for ".bin" names (any case) and Intel HEX otherwise.
bool isBinaryImageName(const QString& name);

// The save-changes question is asked whenever the document or its fonts carry unsaved changes.
inline bool needsSaveQuestion(bool modified, bool fontsModified) { return modified || fontsModified; }

// The picker text of a number: lines "%3.3d"; destinations "%3.3d" or "%4.4d"; stops "%4.4d" and "XXXX";
// special information "%4.4d".
QString pickerKey(int kind, int number, bool fourDigitDestinations);
// Number of a picker text; "X".."XXXX" give 10000 for stops and special information; -1 when not a number.
int pickerNumber(int kind, const QString& text);
// The line window's text for a missing line: the key without leading zeros ("000" gives "").
QString lineNumberText(const QString& key);
// Index reached by one step of the up-down over existing records only.
int stepExisting(int count, int index, bool up);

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
