#include "inner/ui/formmain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kezo"));
    QApplication::setApplicationName(QStringLiteral("gKEZO1"));
    TFormMAIN window;
    window.show();
    return app.exec();
}
