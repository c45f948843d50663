#include "simulator/ui/formmain.h"

#include "common/ui/notready.h"

TFormMAIN::TFormMAIN(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMAIN"));
    setWindowTitle(QStringLiteral("KEZ"));
    kezo::showNotReadyYet(*this, QStringLiteral("Simulátor sestavy panelů KEZ se připravuje, zatím v něm nelze pracovat."));
}
