/*
 * Starts Qt, builds the main window and then the text editors, which are destroyed before it
 * because they refer to it.
 */
#include "outer/ui/formedtext.h"
#include "outer/ui/formmain.h"

#include "common/ui/translation.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kezo::installQtCzechTranslation();
    QApplication::setOrganizationName(QStringLiteral("Kezo"));
    QApplication::setApplicationName(QStringLiteral("gKEZO0"));
    TFormMAIN window;
    kezo::outer::TextEditorWindows editors(window);
    window.setTextEditors(&editors);
    window.show();
    return app.exec();
}
