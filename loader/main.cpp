/*
 * Starts the Qt application, sets the translation and the application names before the window is
 * built, and gives the window its link and device list before it is shown and the event loop runs.
 */
#include "common/ui/translation.h"
#include "loader/core/devicelist.h"
#include "loader/ui/fmkzloader.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kezo::installQtCzechTranslation();
    QApplication::setOrganizationName(QStringLiteral("Kezo"));
    QApplication::setApplicationName(QStringLiteral("KZLoader"));
    TfmKZLoader::Options options;
    options.title = QStringLiteral("KZLoader 3.65");
    TfmKZLoader window(options);
    window.useRealLink();
    window.useDeviceList(kezo::loader::deviceListUserPath(), kezo::loader::deviceListProgramPath());
    window.show();
    return app.exec();
}
