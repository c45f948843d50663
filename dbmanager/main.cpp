#include "dbmanager/ui/formdkezo.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kezo"));
    QApplication::setApplicationName(QStringLiteral("dKEZO"));
    TFormDKezo window;
    window.show();
    return app.exec();
}
