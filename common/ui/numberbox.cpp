#include "common/ui/numberbox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace kezo {

std::optional<char> typedCharacter(const QKeyEvent& key)
{
    // a Ctrl combination carries its letter as text on some platforms and in simulated input: it is a command
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const QString text = key.text();
    if (text.size() != 1)
        return std::nullopt;
    const char16_t c = text.at(0).unicode();
    if (c < 32 || c == 127) // Backspace, Delete, Enter, Tab and the other control characters
        return std::nullopt;
    return c < 127 ? char(c) : char(0x80);
}

NumberBoxValidator::NumberBoxValidator(Rule rule, QObject* parent) : QValidator(parent), m_rule(std::move(rule)) {}

QValidator::State NumberBoxValidator::validate(QString& input, int&) const
{
    input.replace(QLatin1Char('x'), QLatin1Char('X'));
    return m_rule(input.toStdString()) ? Acceptable : Invalid;
}

QString textLessSelection(const QLineEdit& box)
{
    QString rest = box.text();
    if (box.hasSelectedText())
        rest.remove(box.selectionStart(), box.selectedText().size());
    return rest;
}

} // namespace kezo
