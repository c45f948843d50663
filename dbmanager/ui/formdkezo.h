#pragma once
#include <QMainWindow>

class TFormDKezo : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormDKezo(QWidget* parent = nullptr);
};
