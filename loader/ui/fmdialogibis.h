#pragma once
// "Vyslání povelu na sběrnici IBIS": one typed IBIS command sent by hand, with its answer.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kezo::loader {
class DeviceLink;
class Prompts;
} // namespace kezo::loader

class TfmDialogIbis : public QDialog {
    Q_OBJECT
public:
    explicit TfmDialogIbis(QWidget* parent = nullptr);
    // The link the commands go through and where "Bad format" is shown; without a link nothing is sent.
    void setLink(kezo::loader::DeviceLink* link, kezo::loader::Prompts* prompts);

    QLineEdit* commandEdit() const { return m_command; }
    QLineEdit* answerEdit() const { return m_answer; }
    QLabel* lengthLabel() const { return m_length; }
    QLabel* indicator() const { return m_indicator; }

public slots:
    void send();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    kezo::loader::DeviceLink* m_link = nullptr;
    kezo::loader::Prompts* m_prompts = nullptr;
    QLineEdit* m_command;
    QLineEdit* m_answer;
    QLabel* m_lengthCaption;
    QLabel* m_length;
    QLabel* m_indicator;
    QPushButton* m_send;
};
