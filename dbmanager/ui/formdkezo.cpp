#include "dbmanager/ui/formdkezo.h"

TFormDKezo::TFormDKezo(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormDKezo"));
    setWindowTitle(QStringLiteral("dKEZO"));
    resize(800, 600);
}
