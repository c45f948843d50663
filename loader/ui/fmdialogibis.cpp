/*
 * Sends a typed command over the device link and shows the answer beside it. send() converts the
 * text, waits for the link's reply and then selects the command again, ready for the next one. F9
 * and F10 first set a checksum test flag on the link's port and then take the same path. Showing
 * and hiding the dialog switch IbisDialogOpen on the link, so setLink has to come before the
 * dialog is shown.
 */
#include "loader/ui/fmdialogibis.h"

#include "common/ui/messages.h"
#include "common/ui/qtext.h"
#include "loader/core/devicelink.h"
#include "loader/core/devicelist.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmDialogIbis::TfmDialogIbis(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDialogIbis"));
    setWindowTitle(QStringLiteral("Vyslání povelu na sběrnici IBIS"));
    kezo::fitTitle(*this);
    auto* lay = new QGridLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Povel IBIS:"), this), 0, 0);
    m_command = new QLineEdit(this);
    m_command->setObjectName(QStringLiteral("EditPovel"));
    lay->addWidget(m_command, 0, 1);
    m_indicator = new QLabel(this);
    m_indicator->setObjectName(QStringLiteral("Shape1"));
    m_indicator->setFixedSize(12, 12);
    m_indicator->hide();
    lay->addWidget(m_indicator, 0, 2);
    lay->addWidget(new QLabel(QStringLiteral("Odpověď:"), this), 1, 0);
    m_answer = new QLineEdit(this);
    m_answer->setObjectName(QStringLiteral("EditOdpoved"));
    m_answer->setReadOnly(true);
    lay->addWidget(m_answer, 1, 1);
    m_lengthCaption = new QLabel(QStringLiteral("Délka zprávy:"), this);
    m_length = new QLabel(this);
    m_length->setObjectName(QStringLiteral("LabelDelka"));
    auto* lengthRow = new QHBoxLayout;
    lengthRow->setSpacing(5); // the value stands 5 pixels right of its caption
    lengthRow->addWidget(m_lengthCaption);
    lengthRow->addWidget(m_length);
    lengthRow->addStretch();
    lay->addLayout(lengthRow, 2, 0, 1, 2);
    m_send = new QPushButton(QStringLiteral("Vyslat"), this);
    m_send->setObjectName(QStringLiteral("ButtonVyslat"));
    m_send->setDefault(true);
    m_send->setAutoDefault(true);
    lay->addWidget(m_send, 3, 1, Qt::AlignRight);
    // Room for a whole telegram and a device's answer (version texts run to some sixty characters).
    const int textWidth = m_command->fontMetrics().horizontalAdvance(QString(64, QLatin1Char('0')));
    m_command->setMinimumWidth(textWidth);
    m_answer->setMinimumWidth(textWidth);
    connect(m_send, &QPushButton::clicked, this, &TfmDialogIbis::send);
    connect(m_command, &QLineEdit::returnPressed, this, &TfmDialogIbis::send);
}

void TfmDialogIbis::setLink(kezo::loader::DeviceLink* link, kezo::loader::Prompts* prompts)
{
    // Both pointers are borrowed: whoever replaces the link has to call this again before the
    // dialog is used.
    m_link = link;
    m_prompts = prompts;
}

void TfmDialogIbis::hideEvent(QHideEvent* e)
{
    // Done on hiding, so the flag is dropped whichever way the dialog is closed.
    if (m_link)
        m_link->IbisDialogOpen = false;
    QDialog::hideEvent(e);
}

void TfmDialogIbis::showEvent(QShowEvent* e)
{
    if (m_link)
        m_link->IbisDialogOpen = true; // commands typed here are tried twice only
    m_length->clear();
    // The last command stays in the box, selected, so it can be sent again or typed over; the old
    // answer and length are cleared.
    m_command->selectAll();
    m_command->setFocus();
    m_answer->clear();
    QDialog::showEvent(e);
}

void TfmDialogIbis::send()
{
    const QString typed = m_command->text();
    const kezo::loader::TypedIbis t = kezo::loader::convertTypedIbis(kezo::toCp1250(typed));
    // The message does not stop the command: t.text goes out in either case.
    if (t.badFormat && m_prompts)
        m_prompts->error("Bad format");
    // Counts the characters as typed, before the conversion; a text of 5 characters shows 5
    // whatever t.text holds.
    m_length->setText(QString::number(typed.size()));
    std::string answer;
    if (m_link)
        answer = m_link->sendIbisCommand(t.text);
    const QString shown = kezo::fromCp1250(answer);
    m_answer->setText(shown);
    // The hint gives the whole answer when it is wider than the box.
    m_answer->setToolTip(shown);
    m_indicator->hide();
    if (m_link) {
        // A checksum test holds for one command. The flags must outlast sendIbisCommand and be
        // dropped after it, or the next ordinary command would go out with them too.
        m_link->com().badChecksumTest = false;
        m_link->com().noChecksumTest = false;
    }
    m_command->selectAll();
    m_command->setFocus();
}

void TfmDialogIbis::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F9 || e->key() == Qt::Key_F10) {
        // F9 asks for a bad checksum and shows red, F10 for none and shows lime. The key ends here
        // and does not reach QDialog.
        const bool bad = e->key() == Qt::Key_F9;
        if (m_link) {
            if (bad)
                m_link->com().badChecksumTest = true;
            else
                m_link->com().noChecksumTest = true;
        }
        m_indicator->setStyleSheet(bad ? QStringLiteral("background: red; border-radius: 6px;")
                                       : QStringLiteral("background: lime; border-radius: 6px;"));
        m_indicator->show();
        send();
        return;
    }
    QDialog::keyPressEvent(e);
}
