/*
 * Runs a modal dialog that the check of the data uses to ask and wait for an answer. Each of the
 * two show calls sets up the first three buttons and the check box, lays the text out through
 * setLines, presets m_answer and blocks in exec(). A button click stores its own number over the
 * preset and accepts, while Esc or a close request rejects and leaves the preset as the result.
 * Since the same widgets serve every call, each call must set all the state the other may have
 * changed.
 */
#include "dbmanager/ui/formhlas.h"

#include "common/ui/qtext.h"
#include "dbmanager/core/strings.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace kezo;
using namespace kezo::dkezo;

TFormHlas::TFormHlas(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormHlas"));
    setWindowTitle(QStringLiteral("dKEZO"));
    setModal(true);
    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* l : {m_label1, m_label2}) {
        // Plain text keeps characters such as "<" in a message from being read as markup.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
    }
    m_check = new QCheckBox(fromUtf8(text(417)), this);
    m_check->setObjectName(QStringLiteral("CheckBox1"));

    auto* row1 = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        // With auto-default off no button becomes the dialog's default, so QDialog does not click
        // one on Enter.
        b->setAutoDefault(false);
        // Answers count from 1: the third button, at index 2, stores 3.
        const int tag = i + 1;
        connect(b, &QPushButton::clicked, this, [this, tag] {
            m_answer = tag;
            accept();
        });
        (i < 3 ? row1 : row2)->addWidget(b);
        m_buttons[i] = b;
        if (i >= 3)
            b->hide(); // never used by dKEZO
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_label2);
    layout->addLayout(row1);
    layout->addWidget(m_check, 0, Qt::AlignHCenter);
    layout->addLayout(row2);
    setMinimumWidth(420);
}

void TFormHlas::setCheckCaption(const std::string& caption)
{
    setWindowTitle(fromUtf8(caption));
}

void TFormHlas::setLines(const std::string& line1, const std::string& line2)
{
    // As in message boxes, a CR (a "|" of the string table) breaks the line.
    m_label1->setText(messageText(line1));
    m_label2->setText(messageText(line2));
    // A fixed-size dialog, sized afresh for each message.
    setMinimumSize(0, 0);
    // The limits set by the previous message's setFixedSize must be lifted first, or adjustSize
    // could not leave the old size.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    setFixedSize(size());
    // Subtracting half the dialog centres it: 600x200 on a 1920x1040 area at the origin gives
    // 959-299 and 519-99, so it moves to 660,420.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

int TFormHlas::showCheckQuestion(const std::string& line1, const std::string& line2)
{
    m_buttons[0]->setText(fromUtf8(text(111)));
    // An earlier showCheckError may have left this button disabled.
    m_buttons[0]->setEnabled(true);
    m_buttons[0]->show();
    m_buttons[1]->hide();
    m_buttons[2]->setText(fromUtf8(text(107)));
    m_buttons[2]->show();
    m_check->hide();
    // Comes after the buttons are shown or hidden, because the size is computed from the visible
    // widgets.
    setLines(line1, line2);
    // Must be set before exec(), so that Esc counts as an interruption.
    m_answer = Interrupt;
    exec();
    return m_answer;
}

int TFormHlas::showCheckError(const std::string& line1, const std::string& line2, const std::string& caption1,
                              const std::string& caption2, bool firstEnabled, bool& answerForAll)
{
    m_buttons[0]->setText(fromUtf8(caption1));
    m_buttons[0]->setEnabled(firstEnabled);
    m_buttons[0]->show();
    m_buttons[1]->setText(fromUtf8(caption2));
    m_buttons[1]->show();
    m_buttons[2]->setText(fromUtf8(text(107)));
    m_buttons[2]->show();
    m_check->setChecked(answerForAll);
    m_check->show();
    setLines(line1, line2);
    // Here Esc gives a value of its own, apart from the preset used for a question.
    m_answer = Closed;
    exec();
    // The box is read back however the dialog ended, even after Esc.
    answerForAll = m_check->isChecked();
    return m_answer;
}

void TFormHlas::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        reject(); // the preset answer stays
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormHlas::closeEvent(QCloseEvent* event)
{
    event->ignore(); // no close box: the buttons or Esc end the dialog
    reject();
}
