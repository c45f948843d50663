#pragma once
// The five-answer overwrite question of the panel editors (FormHlas): a two-line text and the answers
// 1 "Přepsat", 2 "Přeskočit", 3 "Storno", 4 "Přepsat vše", 5 "Přeskočit vše". Esc and closing give 3.
#include "common/core/asker.h"
#include "common/ui/messages.h"

#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QPushButton;

namespace kezo {

class OverwriteQuestion : public QDialog {
    Q_OBJECT
public:
    // gKEZO1 centres the dialog over its main window each time it is shown; gKEZO0 on the screen.
    enum class Placement { OverParent, ScreenCentre };

    // `buttonTexts` are the program's strings 321-325.
    OverwriteQuestion(const QString& caption, const std::array<QString, 5>& buttonTexts, QWidget* parent = nullptr,
                      Placement placement = Placement::OverParent);

    // TFormHlas.Ask: the text is split at its first line break into the two labels; returns 1-5.
    int Ask(const QString& text);
    int answer() const { return m_answer; }

    QLabel* Label1;
    QLabel* Label2;
    std::array<QPushButton*, 5> Buttons;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Placement m_placement;
    int m_answer = 3;
};

// 1-5 to the answer of the core question; anything else is Storno.
OverwriteReply overwriteReplyOf(int answer);

// A MessageBoxAsker overwrite dialog that shows OverwriteQuestion with the given button texts.
MessageBoxAsker::OverwriteDialog overwriteQuestionDialog(const std::array<QString, 5>& buttonTexts,
                                                         OverwriteQuestion::Placement placement =
                                                             OverwriteQuestion::Placement::OverParent);

} // namespace kezo
