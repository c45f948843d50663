/*
 * Starts Qt, sets the translation and application names before the main window is built, then runs
 * the event loop.
 */
#include "inner/ui/formmain.h"

#include "common/ui/translation.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kezo::installQtCzechTranslation();
    QApplication::setOrganizationName(QStringLiteral("Kezo"));
    QApplication::setApplicationName(QStringLiteral("gKEZO1"));
    TFormMAIN window;
    window.show();
    return app.exec();
}
