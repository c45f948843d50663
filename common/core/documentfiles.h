#pragma once
// Document-file rules the panel editors share: the five recent files, the Save As name and form, and when the
// save-changes question is asked.
#include <QString>
#include <array>

namespace kezo {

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

} // namespace kezo
