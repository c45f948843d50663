/*
 * Makes a plain-text label the window's central widget, replacing an earlier one; the size comes
 * from the label's hint, margin included, plus fixed room.
 */
#include "common/ui/notready.h"

#include <QLabel>
#include <QMainWindow>

namespace kezo {

void showNotReadyYet(QMainWindow& window, const QString& line)
{
    auto* label = new QLabel(line, &window);
    label->setObjectName(QStringLiteral("LabelNotReady"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);
    label->setMargin(24);
    window.setCentralWidget(label);
    window.resize(label->sizeHint().width() + 40, label->sizeHint().height() + 60);
}

} // namespace kezo
