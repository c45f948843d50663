#include "inner/ui/formmain.h"

TFormMAIN::TFormMAIN(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMAIN"));
    setWindowTitle(QStringLiteral("gKEZO1"));
    resize(800, 600);
}
