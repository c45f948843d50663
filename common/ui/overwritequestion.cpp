/*
 * Shows a modal five-button question and hands the chosen number back to a caller that waits in
 * Ask. The constructor builds fixed-size widgets and gives each button a click handler that stores
 * its number and closes the dialog. Ask fills the labels, presets the answer and runs the dialog's
 * own event loop, during which showEvent places the window. At the end the stored number is mapped
 * to the core's reply, with Storno for whatever has no entry of its own.
 */
#include "common/ui/overwritequestion.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace kezo {

OverwriteQuestion::OverwriteQuestion(const QString& caption, const std::array<QString, 5>& buttonTexts,
                                     QWidget* parent, Placement placement)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_placement(placement)
{
    setObjectName(QStringLiteral("FormHlas"));
    setWindowTitle(caption);
    setModal(true);
    setFixedSize(351, 127);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(7, 14, 337, 18);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setGeometry(7, 38, 337, 18);

    // Three buttons in the upper row and two in the lower, in the order of the answers: index 3
    // (answer 4) stands at 7, 98.
    static constexpr int pos[5][2] = {{7, 69}, {121, 69}, {235, 69}, {7, 98}, {121, 98}};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(buttonTexts[size_t(i)], this);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        b->setGeometry(pos[i][0], pos[i][1], 110, 22);
        // Push buttons in a dialog are auto-default unless told otherwise; without this Enter
        // would press one of them and so pick an answer.
        b->setAutoDefault(false);
        b->setProperty("tag", i + 1);
        connect(b, &QPushButton::clicked, this, [this, i] {
            // The index counts from 0 and the answers from 1, so the last button stores 5. Ask
            // returns this field, not the result of exec.
            m_answer = i + 1;
            done(m_answer);
        });
        Buttons[size_t(i)] = b;
    }
}

int OverwriteQuestion::Ask(const QString& text)
{
    // The split happens at the first break: "A\r\nB" has cr 1 and rest 3, giving "A" and "B".
    // Later breaks stay in the second label's text.
    const qsizetype cr = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    if (cr < 0) {
        Label1->setText(text);
        Label2->clear();
    } else {
        // A CR LF pair counts as one break.
        qsizetype rest = cr + 1;
        if (text[cr] == QLatin1Char('\r') && rest < text.size() && text[rest] == QLatin1Char('\n'))
            ++rest;
        Label1->setText(text.left(cr));
        Label2->setText(text.mid(rest));
    }
    // Set before each run, because the dialog may be asked again and closing the window by its
    // title bar stores no answer of its own.
    m_answer = 3;
    exec();
    return m_answer;
}

void OverwriteQuestion::showEvent(QShowEvent* event)
{
    // A dialog meant for its parent but made without one falls through to the screen branch. The
    // sizes include the window frame, so a frame 357 wide over an area 1000 wide starts 321 from
    // its left edge.
    QDialog::showEvent(event);
    QRect area;
    if (m_placement == Placement::OverParent && parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid())
        move(area.left() + (area.width() - frameGeometry().width()) / 2,
             area.top() + (area.height() - frameGeometry().height()) / 2);
}

void OverwriteQuestion::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_answer = 3;
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

OverwriteReply overwriteReplyOf(int answer)
{
    switch (answer) {
    case 1: return OverwriteReply::Overwrite;
    case 2: return OverwriteReply::Skip;
    case 4: return OverwriteReply::OverwriteAll;
    case 5: return OverwriteReply::SkipAll;
    default: break;
    }
    return OverwriteReply::Storno;
}

MessageBoxAsker::OverwriteDialog overwriteQuestionDialog(const std::array<QString, 5>& buttonTexts,
                                                         OverwriteQuestion::Placement placement)
{
    return [buttonTexts, placement](QWidget* parent, const QString& caption, const QString& text) {
        // A new dialog is made for each question; the texts and the placement are captured by
        // value, so the returned function does not depend on the arguments' lifetime.
        OverwriteQuestion dialog(caption, buttonTexts, parent, placement);
        return overwriteReplyOf(dialog.Ask(text));
    };
}

} // namespace kezo
