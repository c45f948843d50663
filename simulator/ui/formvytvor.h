#pragma once
// The creation dialog of a panel: IBIS address, firmware generation and size in dots.
#include "simulator/core/panelslots.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class TUpDown;
namespace kezo {
class Asker;
}

class TFormVytvor : public QDialog {
    Q_OBJECT
public:
    TFormVytvor(kezo::Asker& asker, QWidget* parent = nullptr);

    // Runs the dialog modally; true with `request` filled when the user created the panel.
    bool execute(kezo::kez::PanelRequest& request);

private:
    void button1Click();

    kezo::Asker& m_asker;
    QLineEdit* m_editAdr;
    TUpDown* m_upDownAdr;
    QLineEdit* m_editVyska;
    QLineEdit* m_editDelka;
    QComboBox* m_comboFw;
};
