/*
 * Fills an empty dialog with a panel over a row of buttons. The column heads take grid row 0, so a
 * caller's device lines belong in row 1 and below. The cancel button is connected here, while the
 * action button is returned unconnected. The widgets belong to the dialog through their Qt
 * parents, so the returned pointers hold no longer than it lives.
 */
#include "loader/ui/devicetabledialog.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DeviceTableFrame buildDeviceTableFrame(QDialog& dialog, const QStringList& heads, const QString& actionText,
                                       const QString& actionName)
{
    DeviceTableFrame f;
    auto* lay = new QVBoxLayout(&dialog);
    f.panel = new QWidget(&dialog);
    f.panel->setObjectName(QStringLiteral("Panel1"));
    f.grid = new QGridLayout(f.panel);
    for (int c = 0; c < heads.size(); ++c)
        f.grid->addWidget(new QLabel(heads.at(c), f.panel), 0, c);
    lay->addWidget(f.panel);
    auto* buttons = new QHBoxLayout;
    f.action = new QPushButton(actionText, &dialog);
    f.action->setObjectName(actionName);
    f.action->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), &dialog);
    cancel->setObjectName(QStringLiteral("buStorno"));
    // Equal stretches on both sides keep the two buttons centred.
    buttons->addStretch();
    buttons->addWidget(f.action);
    buttons->addWidget(cancel);
    buttons->addStretch();
    lay->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return f;
}
