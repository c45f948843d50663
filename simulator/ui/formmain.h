#pragma once
#include <QMainWindow>

class TFormMAIN : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMAIN(QWidget* parent = nullptr);
};
