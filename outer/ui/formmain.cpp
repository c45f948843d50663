#include "outer/ui/formmain.h"

#include "common/ui/notready.h"

TFormMAIN::TFormMAIN(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMAIN"));
    setWindowTitle(QStringLiteral("gKEZO0"));
    kezo::showNotReadyYet(*this, QStringLiteral("Editor vnějších panelů gKEZO0 se připravuje, zatím v něm nelze pracovat."));
}
