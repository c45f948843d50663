#pragma once
// The erase dialog: erases the flash of the chosen panels, stopping at the first that fails.
#include "loader/core/loadplan.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QWidget;
class TfmKZLoader;

class TfmMazani : public QDialog {
    Q_OBJECT
public:
    explicit TfmMazani(TfmKZLoader& main);

    void Open();
    void prepare();
    void buSmazatClick();

    const kzloader::EraseLines& lines() const { return m_lines; }

private:
    struct LineWidgets {
        QCheckBox* device = nullptr;
        QLabel* address = nullptr;
        QComboBox* memory = nullptr;
    };
    void enableLine(int k);

    TfmKZLoader& m_main;
    kzloader::EraseLines m_lines;
    QWidget* m_panel = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<LineWidgets> m_w;
};
