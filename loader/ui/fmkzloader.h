#pragma once
#include <QMainWindow>

class TfmKZLoader : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmKZLoader(QWidget* parent = nullptr);
};
