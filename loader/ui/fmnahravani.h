#pragma once
// The load dialog: program, configuration and data of every chosen device, then one report.
#include "loader/core/loadplan.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QWidget;
class TfmKZLoader;

class TfmNahravani : public QDialog {
    Q_OBJECT
public:
    explicit TfmNahravani(TfmKZLoader& main);

    // Rebuilds the lines from the rows and shows the dialog modally.
    void Open();
    // Rebuilds the lines without showing the dialog.
    void prepare();
    void buNahratClick();

    const kzloader::LoadLines& lines() const { return m_lines; }
    // The closing report of the last load.
    const QString& lastReport() const { return m_report; }

private:
    struct LineWidgets {
        QCheckBox* device = nullptr;
        QLabel* address = nullptr;
        QCheckBox* file[3] = {};   // program, configuration, data
    };
    void enableLine(int k);

    TfmKZLoader& m_main;
    kzloader::LoadLines m_lines;
    QWidget* m_panel = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<LineWidgets> m_w;
    QString m_report;
};
