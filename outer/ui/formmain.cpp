#include "outer/ui/formmain.h"

TFormMAIN::TFormMAIN(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMAIN"));
    setWindowTitle(QStringLiteral("gKEZO0"));
    resize(800, 600);
}
