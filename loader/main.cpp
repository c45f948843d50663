#include "loader/ui/fmkzloader.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Kezo"));
    QApplication::setApplicationName(QStringLiteral("KZLoader"));
    TfmKZLoader window;
    window.show();
    return app.exec();
}
