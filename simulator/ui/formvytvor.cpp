/*
 * Asks in a modal dialog for the address, size and firmware of a new panel. execute() clears the
 * fields, runs the dialog and copies the entries into the request once it is accepted. Acceptance
 * goes through button1Click, which leaves the dialog open until checkPanelRequest finds nothing to
 * object to.
 */
#include "simulator/ui/formvytvor.h"

#include "common/core/asker.h"
#include "common/ui/messages.h"
#include "common/ui/updown.h"
#include "simulator/core/strings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace kezo::kez;

namespace {
QString res(int id)
{
    return QString::fromStdString(resText(id));
}
} // namespace

TFormVytvor::TFormVytvor(kezo::Asker& asker, QWidget* parent) : QDialog(parent), m_asker(asker)
{
    setObjectName(QStringLiteral("FormVytvor"));
    setWindowTitle(res(314));
    auto* grid = new QGridLayout(this);

    auto* labelAdr = new QLabel(res(207), this);
    labelAdr->setObjectName(QStringLiteral("LabelADR"));
    m_editAdr = new QLineEdit(QStringLiteral("0"), this);
    m_editAdr->setObjectName(QStringLiteral("EditADR"));
    m_editAdr->setReadOnly(true); // the address comes from the up-down
    m_editAdr->setMaximumWidth(40);
    m_upDownAdr = new TUpDown(this);
    m_upDownAdr->setObjectName(QStringLiteral("UpDownADR"));
    m_upDownAdr->setRange(0, kSlotCount - 1);
    // The edit only displays the address as a character; the number itself is the up-down's
    // position, which execute() reads.
    connect(m_upDownAdr, &TUpDown::clicked, this,
            [this] { m_editAdr->setText(QString(QChar(addressChar(m_upDownAdr->position())))); });
    auto* adrRow = new QHBoxLayout;
    adrRow->setSpacing(0);
    adrRow->addWidget(m_editAdr);
    adrRow->addWidget(m_upDownAdr);
    adrRow->addStretch();
    grid->addWidget(labelAdr, 0, 0);
    grid->addLayout(adrRow, 0, 1);

    // One validator serves both size edits. It lets digits through but also accepts an empty text,
    // and the lengths allow up to 99 for the height and 999 for the length; finer limits are left
    // to checkPanelRequest.
    const auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto* labelVyska = new QLabel(res(212), this);
    labelVyska->setObjectName(QStringLiteral("LabelVyska"));
    m_editVyska = new QLineEdit(this);
    m_editVyska->setObjectName(QStringLiteral("EditVYSKA"));
    m_editVyska->setMaxLength(2);
    m_editVyska->setValidator(digits);
    grid->addWidget(labelVyska, 1, 0);
    grid->addWidget(m_editVyska, 1, 1);

    auto* labelDelka = new QLabel(res(213), this);
    labelDelka->setObjectName(QStringLiteral("LabelDelka"));
    m_editDelka = new QLineEdit(this);
    m_editDelka->setObjectName(QStringLiteral("EditDELKA"));
    m_editDelka->setMaxLength(3);
    m_editDelka->setValidator(digits);
    grid->addWidget(labelDelka, 2, 0);
    grid->addWidget(m_editDelka, 2, 1);

    auto* labelFw = new QLabel(QStringLiteral("FW"), this);
    labelFw->setObjectName(QStringLiteral("LabelFW"));
    m_comboFw = new QComboBox(this);
    m_comboFw->setObjectName(QStringLiteral("ComboBoxFW"));
    for (const char* name : firmwareNames())
        m_comboFw->addItem(QString::fromUtf8(name));
    grid->addWidget(labelFw, 3, 0);
    grid->addWidget(m_comboFw, 3, 1);

    auto* button1 = new QPushButton(res(107), this);
    button1->setObjectName(QStringLiteral("Button1"));
    button1->setDefault(true);
    auto* button2 = new QPushButton(res(109), this);
    button2->setObjectName(QStringLiteral("Button2"));
    connect(button1, &QPushButton::clicked, this, &TFormVytvor::button1Click);
    connect(button2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button1);
    buttons->addWidget(button2);
    grid->addLayout(buttons, 4, 0, 1, 2);
    kezo::fitTitle(*this);
}

// A non-zero code is also the id of the message to show. The entries stay as typed, so the user
// can correct them and confirm again.
void TFormVytvor::button1Click()
{
    const int code = checkPanelRequest(m_comboFw->currentIndex(), m_editVyska->text().toStdString(),
                                       m_editDelka->text().toStdString());
    if (code != 0) {
        m_asker.inform(resText(code));
        return;
    }
    accept();
}

bool TFormVytvor::execute(PanelRequest& request)
{
    // The dialog object is reused, so entries of the last run are cleared first. The address text
    // is reset along with the position because it otherwise follows only the up-down's clicks.
    m_upDownAdr->setPosition(0);
    m_editAdr->setText(QStringLiteral("0"));
    m_editVyska->clear();
    m_editDelka->clear();
    // Index -1 leaves no firmware selected, so the user starts without a preset choice.
    m_comboFw->setCurrentIndex(-1);
    m_editVyska->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    // Reached only after acceptance; on cancel the caller's request stays untouched. The firmware
    // is passed on as its index in firmwareNames().
    request.address = m_upDownAdr->position();
    request.firmware = m_comboFw->currentIndex();
    request.height = m_editVyska->text().toInt();
    request.length = m_editDelka->text().toInt();
    return true;
}
