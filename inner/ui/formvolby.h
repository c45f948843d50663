#pragma once
// The options dialog of gKEZO1 (FormVolby): the KZ100 coding table, the KZ100 equivalents and storing editor
// changes without asking.
#include "inner/core/volby.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TFormMAIN;

class TFormVolby : public QDialog {
    Q_OBJECT
public:
    explicit TFormVolby(TFormMAIN* main);

    kezo::inner::VolbyModel& model() { return m_model; }
    // File dialog: false when cancelled; `file` comes in as the working path. Tests replace it.
    using FileDialog = std::function<bool(QString& file)>;
    void setOpenDialog(FileDialog d) { m_openDialog = std::move(d); }

    void ButtonTBKClick();
    void ButtonTBKclClick();
    void ButtonVYBERClick();
    // Fills the dialog from the panel object (activation).
    void load();

protected:
    void showEvent(QShowEvent* e) override;

private:
    TFormMAIN* m_main;
    kezo::inner::VolbyModel m_model;
    FileDialog m_openDialog;
    QLabel* PanelTBK = nullptr;
    QCheckBox* CheckBoxEKVIVALENTY = nullptr;
    QCheckBox* CheckBoxZMENY = nullptr;
};
