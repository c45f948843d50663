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

bool typesWithAltOrMeta(const QKeyEvent& key)
{
    const QString text = key.text();
    return (key.modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty() &&
           text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
}

namespace {

class AltAndMetaTypingDropped : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        return typesWithAltOrMeta(*static_cast<const QKeyEvent*>(event));
    }
};

// Whether `part` is `whole` with some characters left out, in their order.
bool onlyDeletedFrom(const QString& part, const QString& whole)
{
    qsizetype at = 0;
    for (const QChar c : part) {
        at = whole.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return part.size() < whole.size();
}

} // namespace

NumberBoxValidator::NumberBoxValidator(Rule rule, QLineEdit* box)
    : QValidator(box), m_rule(std::move(rule)), m_box(box), m_held(box->text())
{
    // A refused edit is undone before the box announces anything, so this always holds the last text shown.
    connect(box, &QLineEdit::textChanged, this, [this](const QString& text) { m_held = text; });
}

QValidator::State NumberBoxValidator::validate(QString& input, int&) const
{
    input.replace(QLatin1Char('x'), QLatin1Char('X'));
    if (m_rule(input.toStdString()))
        return Acceptable;
    // Qt undoes an edit only from a text judged at least Intermediate, so a refused text the box shows must be
    // one: the program's (setting a text leaves nothing to undo) and what undo brings back (Qt keeps it whatever
    // this says; only an undo leaves something to redo while its text is judged). From it the user may only
    // delete. Redo gives back a text judged so when it was made, from the text it was made from.
    if (!m_box->isUndoAvailable() || m_box->isRedoAvailable() || onlyDeletedFrom(input, m_held))
        return Intermediate;
    return Invalid;
}

QString textLessSelection(const QLineEdit& box)
{
    QString rest = box.text();
    if (box.hasSelectedText())
        rest.remove(box.selectionStart(), box.selectedText().size());
    return rest;
}

void dropAltAndMetaTyping(QLineEdit* box)
{
    box->installEventFilter(new AltAndMetaTypingDropped(box));
}

} // namespace kezo
