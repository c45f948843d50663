/*
 * Edits the data version and the validity lines of the data module in a modal dialog. Showing it
 * loads both fields, and confirming passes them to setDatabaseProperties, which either takes them
 * or returns a message. The fields hold the user's input until then, so cancelling leaves the data
 * module alone.
 */
#include "dbmanager/ui/formplatnost.h"

#include "common/ui/qtext.h"
#include "dbmanager/core/properties.h"
#include "dbmanager/ui/formdkezo.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

using namespace kezo;
using namespace kezo::dkezo;

namespace {
QString qop(int number)
{
    return fromUtf8(opText(number));
}
} // namespace

TFormPlatnost::TFormPlatnost(TDataMod& dm, QWidget* parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FormPlatnost"));
    setWindowTitle(qop(429));
    auto* grid = new QGridLayout(this);
    auto* labelVerze = new QLabel(qop(420), this);
    labelVerze->setObjectName(QStringLiteral("LabelVerze"));
    m_version = new QLineEdit(this);
    m_version->setObjectName(QStringLiteral("EditVerze"));
    m_version->setMaxLength(20);
    labelVerze->setBuddy(m_version);
    auto* labelPlatnost = new QLabel(qop(430), this);
    labelPlatnost->setObjectName(QStringLiteral("LabelPlatnost"));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setTabChangesFocus(true);
    // The lines are cut at 56 characters: a fixed font shows them as cut.
    m_memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The same metrics size both boxes: the memo gets the line width plus four characters, the
    // version box 22 for its limit of 20.
    const QFontMetrics fm(m_memo->font());
    m_memo->setMinimumSize(fm.horizontalAdvance(QString(int(kValidityLineWidth) + 4, QLatin1Char('M'))),
                           fm.lineSpacing() * 7);
    labelPlatnost->setBuddy(m_memo);

    auto* set = new QPushButton(qop(112), this);
    set->setObjectName(QStringLiteral("ButtonVYBER"));
    set->setDefault(true);
    // Qt makes a focused auto-default button the default one. With that off for both buttons,
    // Enter in the version box means confirm, whichever button had the focus before.
    set->setAutoDefault(false);
    auto* cancel = new QPushButton(qop(113), this);
    cancel->setObjectName(QStringLiteral("ButtonZRUS"));
    cancel->setAutoDefault(false);
    connect(set, &QPushButton::clicked, this, &TFormPlatnost::ButtonVYBERClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    grid->addWidget(labelVerze, 0, 0);
    grid->addWidget(m_version, 0, 1, Qt::AlignLeft);
    m_version->setMinimumWidth(fm.horizontalAdvance(QString(22, QLatin1Char('M'))));
    grid->addWidget(labelPlatnost, 1, 0, 1, 2);
    grid->addWidget(m_memo, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(set);
    buttons->addWidget(cancel);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

void TFormPlatnost::fill()
{
    QStringList lines;
    for (const std::string& line : validityMemoLines(m_dm))
        lines << fromFileText(line);
    m_memo->setPlainText(lines.join(QLatin1Char('\n')));
    m_version->setText(m_dm.dataVersion);
}

// Filling before the base handles the event means the dialog appears with current values.
void TFormPlatnost::showEvent(QShowEvent* event)
{
    fill();
    QDialog::showEvent(event);
}

void TFormPlatnost::ButtonVYBERClick()
{
    std::vector<std::string> lines;
    // Walks the paragraphs of the document. A document has at least one, so an empty memo yields
    // one empty line, not an empty list.
    for (QTextBlock b = m_memo->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(toFileText(b.text()));
    std::string message;
    // On refusal the dialog stays open with the input as typed, and the focus goes to the memo.
    if (!setDatabaseProperties(m_dm, m_version->text(), lines, message)) {
        m_dm.asker().error(message);
        m_memo->setFocus();
        return;
    }
    accept();
}

void createPropertiesDialog(TFormDKezo& main)
{
    // A new dialog for each call, so nothing typed and cancelled earlier can come back.
    main.propertiesDialog = [&main] {
        TFormPlatnost dialog(main.dataMod(), &main);
        dialog.exec();
    };
    // Runs after the hook is set, so the menus are updated with it in place.
    main.updateMenus();
}
