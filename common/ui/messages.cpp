#include "common/ui/messages.h"

#include "common/ui/qtext.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QEvent>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

namespace kezo {

namespace {

constexpr int minimumBoxWidth = 280;
constexpr int titleBarRoom = 160;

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

int windowWidthForTitle(const QString& title)
{
    return QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + titleBarRoom;
}

namespace {

// Widens its window, when it is shown or retitled, so that the title shows whole; the layout keeps its own
// minimum, and the user may still make the window narrower.
class TitleFit : public QObject {
public:
    explicit TitleFit(QWidget& window) : QObject(&window), m_window(window) { window.installEventFilter(this); }
    void apply()
    {
        const int width = windowWidthForTitle(m_window.windowTitle());
        if (m_window.width() < width)
            m_window.resize(width, m_window.height());
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window
            && (event->type() == QEvent::Show
                || (event->type() == QEvent::WindowTitleChange && m_window.isVisible())))
            apply();
        return false;
    }

private:
    QWidget& m_window;
};

} // namespace

void fitTitle(QWidget& window)
{
    // TitleFit has no meta-object of its own, so findChild would take any child for it.
    TitleFit* fit = nullptr;
    for (QObject* c : window.children())
        if ((fit = dynamic_cast<TitleFit*>(c)))
            break;
    if (!fit)
        fit = new TitleFit(window);
    fit->apply();
}

Reply showMessage(QWidget* parent, const QString& caption, std::string_view utf8Text, Buttons buttons,
                  Severity severity)
{
    QMessageBox box(toIcon(severity), caption, messageText(utf8Text), toButtons(buttons), parent);
    box.setTextFormat(Qt::PlainText);
    // A short message makes a narrow box, and the window manager's title bar (icon, three buttons) would cut
    // the caption to "KZLo…3.65".
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = std::max(minimumBoxWidth, windowWidthForTitle(caption));
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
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
