#pragma once
// The check message dialog: a question ("Continue"/"Interrupt") or a choice between two answers and
// "Interrupt" with the "Next, don't report this error type" box. Created once and reused.
#include "dbmanager/core/checkdialog.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TFormHlas : public QDialog, public kezo::dkezo::CheckDialog {
    Q_OBJECT
public:
    explicit TFormHlas(QWidget* parent = nullptr);

    void setCheckCaption(const std::string& caption) override;
    int showCheckQuestion(const std::string& line1, const std::string& line2) override;
    int showCheckError(const std::string& line1, const std::string& line2, const std::string& caption1,
                       const std::string& caption2, bool firstEnabled, bool& answerForAll) override;

    int answer() const { return m_answer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setLines(const std::string& line1, const std::string& line2);
    QLabel* m_label1;
    QLabel* m_label2;
    QPushButton* m_buttons[6];
    QCheckBox* m_check;
    int m_answer = 0;
};
