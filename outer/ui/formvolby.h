#pragma once
// gKEZO0's options dialog (FormVolby): equivalents with the KZ100 and KZ230 code tables, the default autoformat
// tables, vertical centring, storing without asking and the side group of the flags M, F and S.
#include "outer/core/volby.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TFormMAIN;

namespace kezo {
class AutoformatGrids;
}

class TFormVolby : public QDialog {
    Q_OBJECT
public:
    explicit TFormVolby(TFormMAIN* main);

    kezo::outer::VolbyModel& model() { return m_model; }
    kezo::AutoformatGrids& grids() { return *m_grids; }

    // The file dialog of the two code tables: false when cancelled. Tests replace it.
    using FileDialog = std::function<bool(QString& file)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }

    void FormActivate();
    void ButtonVYBERClick();
    void ButtonZRUSClick() { reject(); }
    void ButtonTBKClick();
    void ButtonTBKclClick();
    void Button230Click();
    void Button230clClick();
    void SpeedButtonFIREMNIClick();
    void FlagClick(kezo::outer::VolbyFlag flag, bool checked);

    QTabWidget* PageControl1;
    QGroupBox* RadioGroupEKVIVALENTY;
    std::array<QRadioButton*, 3> RadioItems{};
    QGroupBox *GroupBox100, *GroupBox230;
    QLabel *PanelTBK, *Panel230;
    QPushButton *ButtonTBK, *ButtonTBKcl, *Button230, *Button230cl;
    QCheckBox *CheckBoxCENTR, *CheckBoxZMENY;
    QToolButton* SpeedButtonFIREMNI;
    QGroupBox* GroupBox2;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    QPushButton *ButtonVYBER, *ButtonZRUS;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();
    void toControls();
    void showMsg(const kezo::outer::KonfMessage& m);

    TFormMAIN* m_main;
    kezo::outer::VolbyModel m_model;
    kezo::AutoformatGrids* m_grids = nullptr;
    QButtonGroup* m_radio = nullptr;
    FileDialog m_openDialog;
    bool m_updating = false;
};
