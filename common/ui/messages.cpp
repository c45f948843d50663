#include "common/ui/messages.h"

#include "common/ui/qtext.h"

#include <QMessageBox>

namespace kezo {

namespace {

QMessageBox::StandardButtons toButtons(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return QMessageBox::Ok;
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon toIcon(Severity s)
{
    switch (s) {
    case Severity::Information: return QMessageBox::Information;
    case Severity::Warning: return QMessageBox::Warning;
    case Severity::Error: return QMessageBox::Critical;
    case Severity::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

Reply fromButton(int b, Buttons buttons)
{
    switch (b) {
    case QMessageBox::Ok: return Reply::Ok;
    case QMessageBox::Yes: return Reply::Yes;
    case QMessageBox::No: return Reply::No;
    case QMessageBox::Retry: return Reply::Retry;
    default: break;
    }
    // Closing a Yes/No box is a No; everything else a Cancel.
    return buttons == Buttons::YesNo ? Reply::No : Reply::Cancel;
}

} // namespace

Reply showMessage(QWidget* parent, const QString& caption, std::string_view utf8Text, Buttons buttons,
                  Severity severity)
{
    QMessageBox box(toIcon(severity), caption, messageText(utf8Text), toButtons(buttons), parent);
    box.setTextFormat(Qt::PlainText);
    return fromButton(box.exec(), buttons);
}

MessageBoxAsker::MessageBoxAsker(QString caption, QWidget* parent)
    : m_caption(std::move(caption)), m_parent(parent)
{
}

Reply MessageBoxAsker::ask(std::string_view text, Buttons buttons, Severity severity)
{
    return showMessage(m_parent, m_caption, text, buttons, severity);
}

OverwriteReply MessageBoxAsker::askOverwrite(std::string_view text)
{
    if (m_overwrite)
        return m_overwrite(m_parent, m_caption, messageText(text));
    switch (showMessage(m_parent, m_caption, text, Buttons::YesNoCancel, Severity::Question)) {
    case Reply::Yes: return OverwriteReply::Overwrite;
    case Reply::No: return OverwriteReply::Skip;
    default: return OverwriteReply::Storno;
    }
}

} // namespace kezo
