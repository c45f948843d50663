/*
 * Runs the open dialog for a font source and turns the readers' results into texts for the user.
 * The wording comes from the FontTexts of the caller's profile, and format() puts a file name into
 * it. An empty string means there is nothing to report, so callers test for that before they show
 * a box.
 */
#include "common/ui/fontwindows.h"

#include "common/core/formatmsg.h"
#include "common/ui/qtext.h"

#include <QDir>
#include <QFileDialog>

using namespace kezo;

namespace {
QString format(const QString& tmpl, const QString& arg) { return fromUtf8(formatMsg(toUtf8(tmpl), toUtf8(arg))); }
} // namespace

QString fontStartFolder(const FontProfile& p)
{
    // Calling an empty std::function throws, so an unset callback is treated like an empty folder
    // and leads to the working directory.
    const QString dir = p.folder ? p.folder() : QString();
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

bool chooseFontSource(QWidget* parent, const FontProfile& p, QString& file, int& filter)
{
    const FontTexts& t = p.texts;
    QStringList filters{t.fontFiles + QStringLiteral(" (*.fnt)"), t.imageFiles + QStringLiteral(" (*.hex)")};
    if (p.binaryImages)
        filters << t.imageFiles + QStringLiteral(" (*.bin)");
    QString selected;
    file = QFileDialog::getOpenFileName(parent, p.dialogPrefix + t.loadTitle, fontStartFolder(p),
                                        filters.join(QStringLiteral(";;")), &selected);
    // The place in the list gives the filter number: the .bin entry has index 2 and yields 3. A
    // selection not found in the list gives -1 + 1 = 0, which the editor's load takes as a font
    // file.
    filter = int(filters.indexOf(selected)) + 1;
    return !file.isEmpty();
}

QString fontReadMessage(const FontTexts& t, FontReadStatus status, const QString& name)
{
    switch (status) {
    case FontReadStatus::CannotOpen: return format(t.accessDenied, name);
    case FontReadStatus::TooLarge: return format(t.tooBig, name);
    case FontReadStatus::Truncated: return t.readPastEnd + QLatin1Char('\r') + name;
    case FontReadStatus::BadFontByte: return format(t.fileError, name);
    default: return {};
    }
}

QString skippedGlyphsText(const FontTexts& t, const std::vector<int>& codes, const QString& name)
{
    return fromUtf8(skippedGlyphsMessage(toUtf8(t.skippedGlyphs), codes, toUtf8(name)));
}

QString imageFontMessage(const FontTexts& t, ImageFontStatus status, const QString& name)
{
    switch (status) {
    case ImageFontStatus::CannotOpen: return format(t.accessDenied, name);
    case ImageFontStatus::WrongType: return t.wrongType + QLatin1Char('\r') + name;
    case ImageFontStatus::HeaderGap: return format(t.fileError, name);
    case ImageFontStatus::ReadPastEnd: return t.readPastEnd;
    case ImageFontStatus::BadFormat: return t.badFormat;
    case ImageFontStatus::BadChecksum: return t.badChecksum;
    case ImageFontStatus::Damaged: return t.damagedFonts;
    case ImageFontStatus::Ok: break;
    }
    return {};
}
