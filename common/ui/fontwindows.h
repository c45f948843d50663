#pragma once
// What the font editor and the font manager share: the open dialog for a font source, the messages of the
// readers, and the count of a window's own dialogs (while one is open, deactivation closes nothing).
#include "common/ui/fontprofile.h"

class QWidget;

// The open dialog of "Načíst" and "ZE SOUBORU": filter 1 font file, 2 Intel HEX image, 3 binary image.
bool chooseFontSource(QWidget* parent, const FontProfile& profile, QString& file, int& filter);
// The dialogs' starting folder: the program's folder, else the working directory.
QString fontStartFolder(const FontProfile& profile);

// The message of a reading's result; empty when there is nothing to say. `name` is the file's name.
QString fontReadMessage(const FontTexts& texts, kezo::FontReadStatus status, const QString& name);
QString imageFontMessage(const FontTexts& texts, kezo::ImageFontStatus status, const QString& name);
// The note on glyph records skipped at codes that hold none; empty when none was.
QString skippedGlyphsText(const FontTexts& texts, const std::vector<int>& codes, const QString& name);

// Runs `f` while counting one more own dialog in `counter`.
template <typename F>
auto whileOwnDialog(int& counter, F f)
{
    struct Scope {
        int& n;
        ~Scope() { --n; }
    } scope{++counter};
    return f();
}
