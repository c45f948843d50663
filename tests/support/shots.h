#pragma once
// Pictures of the windows to look at: a test makes them only when KEZO_SHOTS names a folder for them, and then
// nowhere else.
#include <QImage>
#include <QString>
#include <QWidget>

namespace kezo::test {

// The folder KEZO_SHOTS names, or "" when the run wants no pictures.
inline QString shotFolder()
{
    return qEnvironmentVariable("KEZO_SHOTS");
}

// Saves `picture` as <name>.png in that folder.
inline void saveShot(const QImage& picture, const QString& name)
{
    const QString dir = shotFolder();
    if (!dir.isEmpty())
        picture.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The same for a window as it is painted now; without the folder it is not even grabbed, as a grab paints it.
inline void saveShot(QWidget& window, const QString& name)
{
    if (!shotFolder().isEmpty())
        saveShot(window.grab().toImage(), name);
}

} // namespace kezo::test
