#pragma once
// The frame the load and erase dialogs share: a grid of device lines under column heads, and the action and
// "Storno" buttons below it.
#include <QStringList>

class QDialog;
class QGridLayout;
class QPushButton;
class QWidget;

struct DeviceTableFrame {
    QWidget* panel = nullptr;
    QGridLayout* grid = nullptr;
    QPushButton* action = nullptr;
};

DeviceTableFrame buildDeviceTableFrame(QDialog& dialog, const QStringList& heads, const QString& actionText,
                                       const QString& actionName);
