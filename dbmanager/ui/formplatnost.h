#pragma once
// The database properties dialog: the data version and the validity condition the data set's header carries.
#include "dbmanager/core/datamod.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class TFormDKezo;

class TFormPlatnost : public QDialog {
    Q_OBJECT
public:
    // Messages go through the data module's asker.
    explicit TFormPlatnost(kezo::dkezo::TDataMod& dm, QWidget* parent = nullptr);

    // Fills the fields from the data module (the dialog does it when shown).
    void fill();
    void ButtonVYBERClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    kezo::dkezo::TDataMod& m_dm;
    QLineEdit* m_version = nullptr;
    QPlainTextEdit* m_memo = nullptr;
};

// Fills the main window's database properties hook.
void createPropertiesDialog(TFormDKezo& main);
