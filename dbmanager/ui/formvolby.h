#pragma once
// The options dialog: destination digits, device code table, how inspectors are identified, GPS, the v16c check
// and the argument of the "hW" command. Accepted settings apply at once to the open windows.
#include "common/core/devicecodetable.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class TFormDKezo;

class TFormVolby : public QDialog {
    Q_OBJECT
public:
    explicit TFormVolby(TFormDKezo& main);

    // Fills the dialog from the current settings, shows it and applies the settings when accepted.
    bool ExecuteOptions();
    bool Accepted = false;

    // The Browse dialog, replaceable by tests: the chosen file or empty when cancelled.
    std::function<QString(const QString& current)> chooseCodeTable;

    void fill();
    void ButtonVYBERClick();
    void apply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void threeDigitsChosen();
    bool refuseThreeDigits(bool showDestination);

    TFormDKezo& m_main;
    QRadioButton* m_c3 = nullptr;
    QRadioButton* m_c4 = nullptr;
    QLineEdit* m_tbk = nullptr;
    QRadioButton* m_r1 = nullptr;
    QRadioButton* m_r2 = nullptr;
    QCheckBox* m_gps = nullptr;
    QCheckBox* m_v16c = nullptr;
    QRadioButton* m_hw1 = nullptr;
    QRadioButton* m_hw2 = nullptr;
    kezo::DeviceCodeTable m_table; // the chosen code table, read when the dialog was accepted
    bool m_restart = false;
};

// Windows that show something the options decide (the routes editor's GPS columns, the inspectors window's key
// controls) register here; they are told after every accepted options dialog, gpsChanged when the GPS switch
// changed.
void addOptionsListener(TFormDKezo& main, std::function<void(bool gpsChanged)> listener);

// Fills the main window's options hook.
void createOptionsDialog(TFormDKezo& main);
