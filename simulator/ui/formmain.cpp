#include "simulator/ui/formmain.h"

TFormMAIN::TFormMAIN(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMAIN"));
    setWindowTitle(QStringLiteral("KEZ"));
    resize(800, 600);
}
